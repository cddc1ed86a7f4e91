// The physics SDK object and its worlds, as a recording stand-in for the
// physics back end: one SDK per process, created at start-up and released at
// shut-down, handing out its two world places. A world records what is asked
// of it (materials defined, group pairs that do not collide, actors created
// and released, the steps it took) so that callers can be checked headless.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/System/ETypes.h"

class TXWorld;
class TPXCJointBreakReporter;

// What a world is initialised with.
struct TXSceneDescription {
  TEVector3 gravity = {0.0f, 0.0f, 0.0f};
};

// A height-field shape over a cell rectangle of a height field: rows
// [rowBegin, rowEnd) by columns [columnBegin, columnEnd).
struct TXHeightFieldShape {
  const void* heightField = nullptr;
  int32_t rowBegin = 0;
  int32_t rowEnd = 0;
  int32_t columnBegin = 0;
  int32_t columnEnd = 0;
  int32_t material = 0;
};

// A physics material's values, in the order the back end takes them.
struct TXMaterialBlock {
  float restitution = 0.5f;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
  int32_t restitutionCombine = 0;
  int32_t frictionCombine = 0;
};

// One material definition asked of a world, in the order asked.
struct TXMaterialCall {
  bool redefine = false;
  int32_t index = 0;
  TXMaterialBlock block;
};

// An actor of a recording world: what was asked of it, kept for checks.
class TXActor {
 public:
  explicit TXActor(int32_t number) : number_(number) {}

  int32_t GetNumber() const { return number_; }
  void AddHeightFieldShape(const TXHeightFieldShape& shape) { shapes.push_back(shape); }
  void SetInitialPose(const TEVector3& position, const TEQuaternion& rotation) {
    posePosition = position;
    poseRotation = rotation;
  }
  void SetName(const char* text) { name = text ? text : ""; }
  // The three description values (group, flags, kind as the wrapper reads
  // them); recorded as given.
  void SetDescriptionValue(int32_t slot, int32_t value) {
    if (slot >= 0 && slot < 3) description[slot] = value;
  }
  void SetUserData(void* data) { userData = data; }
  // A moving body of the mass, scaled, thrown with the velocities (radians
  // per second for the angular one).
  void MakeDynamic(float bodyMass, float bodyScale) {
    dynamic = true;
    mass = bodyMass;
    scale = bodyScale;
  }
  void SetVelocities(const TEVector3& linear, const TEVector3& angular) {
    linearVelocity = linear;
    angularVelocity = angular;
  }

  std::vector<TXHeightFieldShape> shapes;
  TEVector3 posePosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion poseRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  std::string name;
  int32_t description[3] = {-1, -1, -1};
  void* userData = nullptr;
  bool dynamic = false;
  float mass = 0.0f;
  float scale = 1.0f;
  TEVector3 linearVelocity = {0.0f, 0.0f, 0.0f};
  TEVector3 angularVelocity = {0.0f, 0.0f, 0.0f};

 private:
  int32_t number_;
};

// The actors a world creates for one hand-over to the core: filled, then
// closed; a closed batch takes no more actors.
class TPXCActorBatch {
 public:
  // False once closed or for null.
  bool Add(TXActor* actor);
  void Close() { closed_ = true; }
  bool IsClosed() const { return closed_; }
  const std::vector<TXActor*>& GetActors() const { return actors_; }

 private:
  std::vector<TXActor*> actors_;  // owned by their world
  bool closed_ = false;
};

struct TPhysicsSdk {
  static constexpr int32_t kWorldPlaces = 2;

  int32_t worldPlacesTaken = 0;
  TXWorld* places[kWorldPlaces] = {};

  // Creates a world in a free place; null when both places are taken.
  TXWorld* CreateWorld();
  // Gives the world's place back and destroys it (null does nothing).
  void ReleaseWorld(TXWorld* world);
  bool OwnsWorld(const TXWorld* world) const;
};

// Creates the SDK into `out` and makes it the process's SDK. E_FAIL when one
// exists already.
HRESULT CreatePhysicsSdk(TPhysicsSdk** out);
// Releases the SDK (null does nothing) and forgets it when it is the process's.
// Worlds still placed are destroyed with it.
void ReleasePhysicsSdk(TPhysicsSdk* sdk);
// The process's SDK, or null.
TPhysicsSdk* GetPhysicsSdk();

// A physics world. Actors are numbered from 1 in creation order.
class TXWorld {
 public:
  explicit TXWorld(int32_t place) : place_(place) {}
  ~TXWorld();
  TXWorld(const TXWorld&) = delete;
  TXWorld& operator=(const TXWorld&) = delete;

  int32_t GetPlace() const { return place_; }

  // The game world's set-up, recorded.
  void Initialize(const TXSceneDescription& description) {
    scene_ = description;
    initialized_ = true;
  }
  bool IsInitialized() const { return initialized_; }
  const TXSceneDescription& GetSceneDescription() const { return scene_; }
  void SetJointBreakReporter(TPXCJointBreakReporter* reporter) { jointBreakReporter_ = reporter; }
  TPXCJointBreakReporter* GetJointBreakReporter() const { return jointBreakReporter_; }
  void SetCollisionGroupFlags() { groupFlagsSet_ = true; }
  bool AreCollisionGroupFlagsSet() const { return groupFlagsSet_; }
  // Interest in contacts between actors of groups a and b.
  void RegisterGroupInterest(int32_t a, int32_t b, int32_t value) { interests_.push_back({a, b, value}); }
  struct GroupInterest {
    int32_t a, b, value;
  };
  const std::vector<GroupInterest>& GetGroupInterests() const { return interests_; }
  // Materials are numbered with 16 bits; a new world knows the default
  // material 0.
  static constexpr int32_t kMaxMaterials = 0x10000;
  uint16_t GetLastMaterialIndex() const { return static_cast<uint16_t>(materials_.size() - 1); }
  // A new material after the last one; ignored once 65,536 are defined.
  void DefineMaterial(const TXMaterialBlock& block);
  // New values for a material the world knows; ignored for any other index.
  void RedefineMaterial(int32_t index, const TXMaterialBlock& block);
  const TXMaterialBlock& GetMaterial(uint16_t index) const { return materials_[index]; }
  const std::vector<TXMaterialCall>& GetMaterialCalls() const { return materialCalls_; }
  int32_t GetMaterialCount() const { return materialCount_; }
  // A new recorded actor (owned by the world); null when the count cannot
  // grow.
  TXActor* NewActor();
  const std::vector<std::unique_ptr<TXActor>>& GetActors() const { return actorObjects_; }
  // Advances with each step.
  uint64_t GetStepStamp() const { return static_cast<uint64_t>(steps_.size()); }

  // Material definitions taken from the resource manager (count recorded).
  void DefineMaterials(int32_t count) {
    materialsDefined_ = true;
    materialCount_ = count;
  }
  bool AreMaterialsDefined() const { return materialsDefined_; }
  void SetGroupCollision(int32_t a, int32_t b, bool collide);
  // Whether actors of groups a and b collide (true unless switched off).
  bool GroupsCollide(int32_t a, int32_t b) const;

  // A new actor's number; -1 for an actor count that cannot grow.
  int32_t CreateActor();
  // False for an actor that is not live.
  bool ReleaseActor(int32_t actor);
  bool IsActorLive(int32_t actor) const;
  int32_t GetLiveActorCount() const { return liveActors_; }

  // Starts a step of `microseconds` (recorded).
  void Step(int64_t microseconds) { steps_.push_back(microseconds); }
  const std::vector<int64_t>& GetSteps() const { return steps_; }

 private:
  int32_t place_;
  bool materialsDefined_ = false;
  int32_t materialCount_ = 0;
  std::vector<uint8_t> noCollision_;  // 8 x 8 group matrix, 1 = off
  std::vector<uint8_t> actors_;       // 1 = live, by number - 1
  int32_t liveActors_ = 0;
  std::vector<int64_t> steps_;
  TXSceneDescription scene_;
  bool initialized_ = false;
  TPXCJointBreakReporter* jointBreakReporter_ = nullptr;
  bool groupFlagsSet_ = false;
  std::vector<GroupInterest> interests_;
  std::vector<TXMaterialBlock> materials_{TXMaterialBlock{}};
  std::vector<TXMaterialCall> materialCalls_;
  std::vector<std::unique_ptr<TXActor>> actorObjects_;
};

// Told of a joint that breaks; answers whether it handled the break.
class TPXCJointBreakReporter {
 public:
  virtual ~TPXCJointBreakReporter() = default;
  virtual bool OnJointBreak(void* joint) = 0;
};
