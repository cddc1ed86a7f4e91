// A physics world whose actors only remember what they were told and give
// back the velocity and pose a test sets: the debris code's decisions
// without a simulation.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "physics/PhysicsWorld.h"

namespace physicsfake {

// Stands in for the physics library by writing what the code under test asks for into public
// fields, which a test then reads or sets directly. The world owns its actors and joints and hands
// out raw pointers; releasing one merely marks it, so a test can still inspect it afterwards.
// Stepping the world does nothing, so poses and velocities change solely through a setter or a
// test's own write. Joint breaks are not reported from here either: a test that wants one calls
// the handler itself.
class FakeActor final : public TPXCActor {
 public:
  int32_t GetKind() const override { return kind; }
  // Pending until the world releases the actor; no activation is modelled, so code that waited for
  // some other state would wait for ever.
  int32_t GetState() const override { return released ? kReleased : kPending; }
  // A later call replaces both kind and density, while MakeStaticTrigger changes the kind alone
  // and leaves the old density standing.
  void MakeDynamic(float d, bool k) override {
    kind = k ? kKinematic : kDynamic;
    density = d;
  }
  void MakeStaticTrigger() override { kind = kStaticTrigger; }
  // The plain shapes share one counter and their dimensions are dropped, so a test can check how
  // many were added but not their size or place.
  void AddPlaneShape(const TEVector4&, const char*) override { ++shapes; }
  void AddBoxShape(const TEVector3&, const PhysicsPose&, const char*) override { ++shapes; }
  void AddSphereShape(float, const PhysicsPose&, const char*) override { ++shapes; }
  void AddCapsuleShape(float, float, const PhysicsPose&, const char*) override { ++shapes; }
  void AddHeightFieldShape(const TXHeightMap&, int32_t, int32_t, int32_t, int32_t, const char*) override { ++shapes; }
  void AddHeightFieldShapeFromDesc(const TXHeightMap&, const char*) override { ++shapes; }
  // Counted apart from the plain shapes, so a test can tell a convex hull from a box. The mesh
  // pointer is not kept.
  void AddConvexShape(plat::physics::ConvexMesh*, const PhysicsPose&, const char*) override { ++convexShapes; }
  // Writes the same field as SetGlobalPose, and GetPose reads it back: a test that assigns pose
  // directly plays the part of the simulation.
  void SetInitialPose(const PhysicsPose& p) override { pose = p; }
  void EnableContinuousCollision() override {}
  void SetName(const char*) override {}
  void DetachAfterActivation() override {}
  void SetInitialLinearVelocity(const TEVector3& v) override { initialLinear = v; }
  void SetInitialAngularVelocity(const TEVector3& v) override { initialAngular = v; }
  void SetShapeGroup(uint8_t g) override { shapeGroup = g; }
  void SetMaterialIndex(uint16_t i) override { material = i; }
  void SetActorGroup(uint16_t g) override { actorGroup = g; }
  const char* GetName() const override { return "fake"; }
  PhysicsPose GetPose() const override { return pose; }
  void SetKinematic(bool) override {}
  void SetContactReporter(TPXCContactReporter* r) override { reporter = r; }
  void RegisterContactInterest(TPXCActor*, uint32_t) override {}
  void SetHasPhysicalPresence(bool) override {}
  // Overwrites what SetShapeGroup stored, so a test sees whichever group was set last.
  void ChangeCollisionGroup(uint8_t g) override { shapeGroup = g; }
  int32_t GetShapeCount() const override { return shapes + convexShapes; }
  // A fixed mass keeps expected forces easy to work out: a push of mass times 300 must come to
  // 3,000.
  float GetMass() const override { return 10.0f; }
  // Both force calls raise the same counter, but this one leaves forceAt as an earlier call set
  // it.
  void ApplyForce(const TEVector3& f) override {
    ++pushes;
    force = f;
  }
  void ApplyForceAtWorldPos(const TEVector3& f, const TEVector3& at) override {
    ++pushes;
    force = f;
    forceAt = at;
  }
  void ApplyTorque(const TEVector3&) override {}
  void Sleep() override { asleep = true; }
  void Wake() override { asleep = false; }
  void* GetEntity() const override { return entity; }
  void SetEntity(void* e) override { entity = e; }
  void SetReadBackFlags(uint32_t f) override { readBack = f; }
  uint32_t GetReadBackFlags() const override { return readBack; }
  // Gives the test's velocity, not the initial one: a piece launched at speed still reads as
  // motionless until a test sets this field, which lets pieces come to rest under repeated
  // updates.
  TEVector3 GetLinearVelocity() const override { return velocity; }
  TEVector3 GetAngularVelocity() const override { return {0.0f, 0.0f, 0.0f}; }
  float GetKineticEnergy() const override { return 0.0f; }
  void SetLinearDamping(float) override {}
  void SetAngularDamping(float) override {}
  void SetGlobalPose(const PhysicsPose& p) override { pose = p; }

  int32_t kind = kStatic;
  float density = 0.0f;
  int32_t shapes = 0;
  int32_t convexShapes = 0;
  PhysicsPose pose;
  TEVector3 initialLinear = {0.0f, 0.0f, 0.0f};
  TEVector3 initialAngular = {0.0f, 0.0f, 0.0f};
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  uint8_t shapeGroup = 0;
  uint16_t material = 0;
  uint16_t actorGroup = 0;
  TPXCContactReporter* reporter = nullptr;
  bool asleep = false;
  void* entity = nullptr;
  uint32_t readBack = 0;
  bool released = false;
  int32_t pushes = 0;
  TEVector3 force = {0.0f, 0.0f, 0.0f};
  TEVector3 forceAt = {0.0f, 0.0f, 0.0f};
};

class FakeJoint final : public TPXCJoint {
 public:
  int32_t GetState() const override { return released ? kReleased : kPending; }
  // The parameter hides the field of the same name, hence the explicit this. The actors are
  // borrowed, not owned.
  void DefineFixed(TPXCActor* a, TPXCActor* b, const TEVector3& anchor) override {
    actorA = a;
    actorB = b;
    this->anchor = anchor;
  }
  void SetBreakable(float f, float t) override {
    maxForce = f;
    maxTorque = t;
    breakable = true;
  }
  // Either output may be null when the caller wants just one of the two actors.
  void GetActors(TPXCActor** a, TPXCActor** b) const override {
    if (a) *a = actorA;
    if (b) *b = actorB;
  }
  uintptr_t GetUserValue() const override { return user; }
  void SetUserValue(uintptr_t v) override { user = v; }

  TPXCActor* actorA = nullptr;
  TPXCActor* actorB = nullptr;
  TEVector3 anchor = {0.0f, 0.0f, 0.0f};
  float maxForce = 0.0f;
  float maxTorque = 0.0f;
  // Kept beside the limits because a limit of zero could not be told from one that was not set.
  bool breakable = false;
  uintptr_t user = 0;
  bool released = false;
};

class FakeWorld final : public TPXCWorld {
 public:
  HRESULT Init(const PhysicsWorldDesc&) override { return 0; }
  void Shutdown() override {}
  void Step(int64_t) override {}
  void WaitForStep() override {}
  // The vector holds pointers to separately allocated actors, so its growth does not move the
  // actors handed out earlier.
  TPXCActor* CreateActor() override {
    actors.push_back(std::make_unique<FakeActor>());
    return actors.back().get();
  }
  // The cast is unchecked: the actor must be non-null and come from a FakeWorld. Releasing the
  // same actor twice counts twice.
  void ReleaseActor(TPXCActor* actor) override {
    static_cast<FakeActor*>(actor)->released = true;
    ++releasedActors;
  }
  void CreateActorsFromDescriptions(TPXCNewActorCloneBuffer*) override {}
  void RegisterActorGroupCollisionInterest(uint16_t, uint16_t, uint32_t) override {}
  uint16_t DefineMaterial(const PhysicsMaterialDesc&) override { return 0; }
  void RedefineMaterial(uint16_t, const PhysicsMaterialDesc&) override {}
  int32_t GetLastMaterialIndex() const override { return 0; }
  TPXCJoint* CreateJoint() override {
    joints.push_back(std::make_unique<FakeJoint>());
    return joints.back().get();
  }
  void ReleaseJoint(TPXCJoint* joint) override { static_cast<FakeJoint*>(joint)->released = true; }
  // Stored as a row of five numbers in the order x, y, z, strength, radius; the last argument is
  // dropped.
  void AddExplosion(const TEVector3& centre, float strength, float radius, uint32_t) override {
    explosions.push_back({centre.x, centre.y, centre.z, strength, radius});
  }
  int64_t GetLastSimulateTime() const override { return 0; }
  // Kept as text in call order: groups 4 and 5 with collide false become "4,5-", with collide true
  // "4,5+".
  void SetCollisionGroupFlag(uint8_t a, uint8_t b, bool collide) override {
    groupFlags.push_back(std::to_string(a) + "," + std::to_string(b) + (collide ? "+" : "-"));
  }
  void SetJointBreakReporter(TPXCJointBreakReporter*) override {}
  void ForgetEntity(void* entity) override { forgotten.push_back(entity); }

  // Indexed by order of creation without a bounds check; released actors keep their index.
  FakeActor* Actor(size_t i) const { return actors[i].get(); }

  std::vector<std::unique_ptr<FakeActor>> actors;
  std::vector<std::unique_ptr<FakeJoint>> joints;
  std::vector<std::vector<float>> explosions;
  std::vector<std::string> groupFlags;
  int32_t releasedActors = 0;
  std::vector<void*> forgotten;
};

}  // namespace physicsfake
