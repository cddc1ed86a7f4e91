// The physics actor: a description while pending, an SDK body from the
// world's next step on (or a detached body the world keeps), read back after
// every simulation.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "physics/PhysicsWorld.h"

class TXActor;
class TXWorld;
struct OrientedBox;
using TREOrientedBox = OrientedBox;

// What every body the wrapper makes carries as its user data.
struct ActorUserRecord {
  TXActor* owner = nullptr;
  void* entity = nullptr;
};

// A pending actor's description (also stored by clone buffers).
struct NewActorDescription {
  uint8_t continuousCollision = 0;
  plat::physics::BodyDesc body;
  uint8_t detachAfterActivation = 0;
  TEVector3 initialLinearVelocity = {0.0f, 0.0f, 0.0f};
  TEVector3 initialAngularVelocity = {0.0f, 0.0f, 0.0f};
  uint8_t shapeGroup = 0;
  uint16_t materialIndex = 0;
  int32_t kind = TPXCActor::kStatic;
};

class TXActor final : public TPXCActor {
 public:
  explicit TXActor(TXWorld* world);
  ~TXActor() override;

  int32_t GetKind() const override { return kind_; }
  int32_t GetState() const override { return state_; }
  void MakeDynamic(float density, bool kinematic) override;
  void MakeStaticTrigger() override;
  void AddPlaneShape(const TEVector4& plane, const char* name) override;
  void AddBoxShape(const TEVector3& dimensions, const PhysicsPose& local, const char* name) override;
  void AddSphereShape(float radius, const PhysicsPose& local, const char* name) override;
  void AddCapsuleShape(float radius, float height, const PhysicsPose& local, const char* name) override;
  void AddHeightFieldShape(const TXHeightMap& map, int32_t majorStart, int32_t minorStart, int32_t majorEnd,
                           int32_t minorEnd, const char* name) override;
  void AddHeightFieldShapeFromDesc(const TXHeightMap& map, const char* name) override;
  void AddConvexShape(plat::physics::ConvexMesh* mesh, const PhysicsPose& local, const char* name) override;
  void SetInitialPose(const PhysicsPose& pose) override;
  void EnableContinuousCollision() override;
  void SetName(const char* name) override { name_ = name ? name : ""; }
  void DetachAfterActivation() override;
  void SetInitialLinearVelocity(const TEVector3& velocity) override;
  void SetInitialAngularVelocity(const TEVector3& velocity) override;
  void SetShapeGroup(uint8_t group) override;
  void SetMaterialIndex(uint16_t index) override;
  void SetActorGroup(uint16_t group) override;
  const char* GetName() const override { return name_.c_str(); }
  PhysicsPose GetPose() const override { return pose_; }
  void SetKinematic(bool kinematic) override;
  void SetContactReporter(TPXCContactReporter* reporter) override { contactReporter_ = reporter; }
  void RegisterContactInterest(TPXCActor* other, uint32_t flags) override;
  void SetHasPhysicalPresence(bool present) override;
  void ChangeCollisionGroup(uint8_t group) override;
  int32_t GetShapeCount() const override;
  float GetMass() const override;
  void ApplyForce(const TEVector3& force) override;
  void ApplyForceAtWorldPos(const TEVector3& force, const TEVector3& position) override;
  void ApplyTorque(const TEVector3& torque) override;
  void Sleep() override;
  void Wake() override;
  void* GetEntity() const override { return userRecord_.entity; }
  void SetEntity(void* entity) override { userRecord_.entity = entity; }
  void SetReadBackFlags(uint32_t flags) override { readBackFlags_ = flags; }
  uint32_t GetReadBackFlags() const override { return readBackFlags_; }
  TEVector3 GetLinearVelocity() const override { return linearVelocity_; }
  TEVector3 GetAngularVelocity() const override { return angularVelocity_; }
  float GetKineticEnergy() const override { return kineticEnergy_; }
  void SetLinearDamping(float damping) override;
  void SetAngularDamping(float damping) override;
  void SetGlobalPose(const PhysicsPose& pose) override;

  // The wrapper's side.
  plat::physics::Body* GetBody() const { return body_; }
  TXWorld* GetWorld() const { return world_; }
  TPXCContactReporter* GetContactReporter() const { return contactReporter_; }
  const NewActorDescription* GetDescription() const { return description_.get(); }
  // Replaces the description (clone buffers); the kind follows it.
  void TakeDescription(const NewActorDescription& description);
  // Read-back of one simulated actor (dynamic and awake only).
  void ReadBack();
  // Kind and state changes the commands make.
  void SetKindFromCommand(int32_t kind) { kind_ = kind; }
  void CachePose(const PhysicsPose& pose) { pose_ = pose; }
  void MarkReleased() {
    state_ = kReleased;
    contactReporter_ = nullptr;
  }

 private:
  friend class TXActorManager;
  void AddShape(plat::physics::ShapeDesc shape, const PhysicsPose& local, const char* name);
  bool IsPendingWithDescription(const char* operation) const;

  int32_t kind_ = kStatic;
  int32_t state_ = kPending;
  TEHeap* heap_ = nullptr;
  TXWorld* world_;
  std::unique_ptr<NewActorDescription> description_;
  std::string name_ = "NO NAME";
  plat::physics::Body* body_ = nullptr;
  TPXCContactReporter* contactReporter_ = nullptr;
  ActorUserRecord userRecord_;
  uint32_t readBackFlags_ = kReadPose;
  PhysicsPose pose_;
  TEVector3 linearVelocity_ = {0.0f, 0.0f, 0.0f};
  TEVector3 angularVelocity_ = {0.0f, 0.0f, 0.0f};
  float kineticEnergy_ = 0.0f;
};

// A world's actors by state, and the bodies it keeps for detached ones.
class TXActorManager {
 public:
  explicit TXActorManager(TXWorld* world) : world_(world) {}
  ~TXActorManager();

  TXActor* Create();
  // Turns a pending actor's description into a body (the activation
  // command). A body the SDK refuses leaves the actor active without one:
  // later commands and read-back skip it.
  void ActivateActor(TXActor* actor);
  void Release(TXActor* actor);
  void ReadBack();
  // Frees the actors released since the last step (their bodies too) and
  // empties the pending list.
  void Retire();
  void ForgetEntity(void* entity);

  const std::vector<TXActor*>& GetPending() const { return pending_; }
  const std::vector<TXActor*>& GetSimulated() const { return simulated_; }
  const std::vector<TXActor*>& GetStatic() const { return static_; }
  const std::vector<TXActor*>& GetToFree() const { return toFree_; }
  const std::vector<plat::physics::Body*>& GetDetachedBodies() const { return detachedBodies_; }
  const std::list<ActorUserRecord>& GetDetachedRecords() const { return detachedRecords_; }

 private:
  static void Remove(std::vector<TXActor*>& list, TXActor* actor);

  TXWorld* world_;
  std::vector<TXActor*> pending_;
  std::vector<TXActor*> simulated_;
  std::vector<TXActor*> static_;
  std::vector<TXActor*> toFree_;
  std::vector<plat::physics::Body*> detachedBodies_;
  std::list<ActorUserRecord> detachedRecords_;
};

// Copies of pending actors' descriptions, kept to make the same actors again
// in another world (the level's static collision for the visual world),
// each a detached actor there. The copies live on the buffer's own heaps, so
// it may be filled on one thread and used and destroyed on another.
class TPXCNewActorCloneBuffer {
 public:
  virtual ~TPXCNewActorCloneBuffer() = default;
  // Copies a pending actor's description; false for one that is not pending.
  virtual bool AddActor(const TPXCActor* actor) = 0;
  // Destroys every copy and rewinds the arena; the next AddActor starts a new
  // list.
  virtual void Clear() = 0;
  virtual void CheckArena() = 0;
  virtual const std::vector<NewActorDescription*>& GetDescriptions() const = 0;
};

// A new, empty buffer (on the general heap).
std::unique_ptr<TPXCNewActorCloneBuffer> CreateNewActorCloneBuffer();
// What a clone keeps of a description: the flags, velocities, groups,
// material and kind, the body's pose, density and flags, and its shapes (its
// actor group and other body fields take their defaults).
void CloneNewActorDescription(const NewActorDescription& from, NewActorDescription* to);

// Converts between the wrapper's pose and the SDK's.
plat::physics::Pose ToSdkPose(const PhysicsPose& pose);
PhysicsPose FromSdkPose(const plat::physics::Pose& pose);
plat::physics::Vec3 ToSdk(const TEVector3& v);
TEVector3 FromSdk(const plat::physics::Vec3& v);

// Box shapes from the oriented boxes of a collider resource: dimensions
// twice the half extents, placed at the centre and turned by the axes (made
// orthonormal first when they are not). `bounds`, when given, becomes the
// axis-aligned box around every box's corners. The number of boxes; 0 when
// the link does not resolve.
int32_t AddColliderBoxesToActor(TREColliderResourceLink* link, TPXCActor* actor, TREAABBox* bounds);
// One box shape from an oriented box record (an OBJ group recognised as a
// box, a model's bounding box), named `name`: the same as a collider's box,
// except that axes failing the test get their third axis negated.
void AddBoxRecordShape(const TREOrientedBox& box, TPXCActor* actor, const char* name);
