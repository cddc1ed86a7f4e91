// The game's door to the physics SDK (platform/Physics): the physics system
// with its two world slots, and the interfaces of a world and its actors.
//
// A world belongs to one thread. Every change to its scene is a command
// queued for the next `Step` (PhysicsCommands.h), which fetches the last
// simulation's results, reads dynamic actors back, applies explosions, runs
// the commands in queue order, retires released actors and starts the next
// simulation. Bullet steps inside that call in fixed 1/60 s steps, so a
// world fed the same calls gives the same poses on every run.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/System/ETypes.h"
#include "platform/Physics/Physics.h"

class TEString;
class TEHeap;
class TPXCWorld;
class TPXCJoint;
class TPXCNewActorCloneBuffer;
class TREColliderResourceLink;
class TREAABBox;

// Position, then rotation: seven floats.
struct PhysicsPose {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct PhysicsWorldDesc {
  uint8_t hardware = 0;
  TEVector3 gravity = {0.0f, 0.0f, 0.0f};
  uint8_t debugDraw = 0;
  uint32_t threadMask = 0;
};

// Combine modes: 0 average, 1 minimum, 2 multiply, 3 maximum.
struct PhysicsMaterialDesc {
  float restitution = 0.5f;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
  uint32_t restitutionCombine = 0;
  uint32_t frictionCombine = 0;
};

// The receiver of one actor's contacts, called during the world's step on
// its thread. It gets one kind of call, the one of its level: 0 none, 1
// `OnContact` once per touching pair, 2 `OnContactPatch` per patch, 3
// `OnContactPoint` per point. `other` is the other side's actor (null for a
// detached body, whose entity still comes); events 2 start of touch, 4 end.
// Both sides get the same normal: from the pair's second body towards its
// first.
class TPXCContactReporter {
 public:
  virtual ~TPXCContactReporter() = default;
  virtual void OnContact(class TPXCActor* other, void* otherEntity, uint32_t events) {
    (void)other, (void)otherEntity, (void)events;
  }
  virtual void OnContactPatch(class TPXCActor* other, void* otherEntity, uint32_t events, const TEVector3& normal) {
    (void)other, (void)otherEntity, (void)events, (void)normal;
  }
  virtual void OnContactPoint(class TPXCActor* other, void* otherEntity, uint32_t events, const TEVector3& normal,
                              const TEVector3& point) {
    (void)other, (void)otherEntity, (void)events, (void)normal, (void)point;
  }
  int32_t reportLevel = 1;
};

// Told of a joint that broke, with where it held and the impulse that broke
// it; true asks the world to release it. Unanswered (false), the joint stays
// active with its broken SDK joint.
class TPXCJointBreakReporter {
 public:
  virtual ~TPXCJointBreakReporter() = default;
  virtual bool OnJointBreak(TPXCJoint* joint, const TEVector3& globalAnchor, float impulse) = 0;
};

// The height map an actor's height-field shape is cooked from: cell (major
// m, minor n) at cells[n + m * stride]; the low 12 bits of a cell's first
// 16-bit half are its height.
struct TXHeightMap {
  const uint32_t* cells = nullptr;
  int32_t stride = 0;
  int32_t majorExtent = 0;
  int32_t minorExtent = 0;
};

class TPXCActor {
 public:
  static constexpr int32_t kStatic = 1, kKinematic = 2, kDynamic = 3, kStaticTrigger = 4;
  static constexpr int32_t kPending = 1, kActive = 2, kReleased = 3;
  // Read-back flags.
  static constexpr uint32_t kReadPose = 1, kReadLinearVelocity = 2, kReadAngularVelocity = 4, kReadEnergy = 8;

  virtual ~TPXCActor() = default;
  virtual int32_t GetKind() const = 0;
  virtual int32_t GetState() const = 0;
  virtual void MakeDynamic(float density, bool kinematic) = 0;
  virtual void MakeStaticTrigger() = 0;
  virtual void AddPlaneShape(const TEVector4& plane, const char* name) = 0;
  virtual void AddBoxShape(const TEVector3& dimensions, const PhysicsPose& local, const char* name) = 0;
  virtual void AddSphereShape(float radius, const PhysicsPose& local, const char* name) = 0;
  virtual void AddCapsuleShape(float radius, float height, const PhysicsPose& local, const char* name) = 0;
  virtual void AddHeightFieldShape(const TXHeightMap& map, int32_t majorStart, int32_t minorStart, int32_t majorEnd,
                                   int32_t minorEnd, const char* name) = 0;
  virtual void AddHeightFieldShapeFromDesc(const TXHeightMap& map, const char* name) = 0;
  virtual void AddConvexShape(plat::physics::ConvexMesh* mesh, const PhysicsPose& local, const char* name) = 0;
  virtual void SetInitialPose(const PhysicsPose& pose) = 0;
  virtual void EnableContinuousCollision() = 0;
  virtual void SetName(const char* name) = 0;
  virtual void DetachAfterActivation() = 0;
  virtual void SetInitialLinearVelocity(const TEVector3& velocity) = 0;
  virtual void SetInitialAngularVelocity(const TEVector3& velocity) = 0;
  virtual void SetShapeGroup(uint8_t group) = 0;
  virtual void SetMaterialIndex(uint16_t index) = 0;
  virtual void SetActorGroup(uint16_t group) = 0;
  virtual const char* GetName() const = 0;
  virtual PhysicsPose GetPose() const = 0;
  virtual void SetKinematic(bool kinematic) = 0;
  virtual void SetContactReporter(TPXCContactReporter* reporter) = 0;
  virtual void RegisterContactInterest(TPXCActor* other, uint32_t flags) = 0;
  virtual void SetHasPhysicalPresence(bool present) = 0;
  virtual void ChangeCollisionGroup(uint8_t group) = 0;
  virtual int32_t GetShapeCount() const = 0;
  virtual float GetMass() const = 0;
  virtual void ApplyForce(const TEVector3& force) = 0;
  virtual void ApplyForceAtWorldPos(const TEVector3& force, const TEVector3& position) = 0;
  virtual void ApplyTorque(const TEVector3& torque) = 0;
  virtual void Sleep() = 0;
  virtual void Wake() = 0;
  virtual void* GetEntity() const = 0;
  virtual void SetEntity(void* entity) = 0;
  virtual void SetReadBackFlags(uint32_t flags) = 0;
  virtual uint32_t GetReadBackFlags() const = 0;
  virtual TEVector3 GetLinearVelocity() const = 0;
  virtual TEVector3 GetAngularVelocity() const = 0;
  virtual float GetKineticEnergy() const = 0;
  virtual void SetLinearDamping(float damping) = 0;
  virtual void SetAngularDamping(float damping) = 0;
  virtual void SetGlobalPose(const PhysicsPose& pose) = 0;
};

// A fixed joint between two actors of one world: a description while
// pending, an SDK joint from the world's next step on.
class TPXCJoint {
 public:
  static constexpr int32_t kPending = 1, kActive = 2, kReleased = 3;
  // Pending joints that cannot become SDK joints (an actor missing, the SDK
  // refusing) end in this state and are freed when released.
  static constexpr int32_t kFailed = 4;

  virtual ~TPXCJoint() = default;
  virtual int32_t GetState() const = 0;
  // Pending only: joins `a` and `b` at `globalAnchor`; a static actor's
  // side is fixed to the world.
  virtual void DefineFixed(TPXCActor* a, TPXCActor* b, const TEVector3& globalAnchor) = 0;
  // Queued: acts at the next step on an active joint only.
  virtual void SetBreakable(float maxForce, float maxTorque) = 0;
  // Pending: the described actors. Active: the owners of the SDK joint's
  // bodies (null for the world side, a detached body or a body released).
  virtual void GetActors(TPXCActor** a, TPXCActor** b) const = 0;
  virtual uintptr_t GetUserValue() const = 0;
  virtual void SetUserValue(uintptr_t value) = 0;
};

class TPXCWorld {
 public:
  virtual ~TPXCWorld() = default;
  virtual HRESULT Init(const PhysicsWorldDesc& desc) = 0;
  virtual void Shutdown() = 0;
  virtual void Step(int64_t elapsedMicroseconds) = 0;
  virtual void WaitForStep() = 0;
  virtual TPXCActor* CreateActor() = 0;
  virtual void ReleaseActor(TPXCActor* actor) = 0;
  virtual void CreateActorsFromDescriptions(TPXCNewActorCloneBuffer* buffer) = 0;
  virtual void RegisterActorGroupCollisionInterest(uint16_t a, uint16_t b, uint32_t flags) = 0;
  virtual uint16_t DefineMaterial(const PhysicsMaterialDesc& desc) = 0;
  virtual void RedefineMaterial(uint16_t index, const PhysicsMaterialDesc& desc) = 0;
  virtual int32_t GetLastMaterialIndex() const = 0;
  virtual TPXCJoint* CreateJoint() = 0;
  virtual void ReleaseJoint(TPXCJoint* joint) = 0;
  virtual void AddExplosion(const TEVector3& centre, float strength, float radius, uint32_t activeGroups) = 0;
  virtual int64_t GetLastSimulateTime() const = 0;
  virtual void SetCollisionGroupFlag(uint8_t a, uint8_t b, bool collide) = 0;
  virtual void SetJointBreakReporter(TPXCJointBreakReporter* reporter) = 0;
  virtual void ForgetEntity(void* entity) = 0;
};

// The physics system, one per process.
namespace PXCSystem {
// Creates the SDK (Bullet unless a test asks for the recording back end),
// its heap "PXC PhysX" and the debug channels. 0, or E_FAIL when the SDK
// cannot be made or exists already.
HRESULT InitializePXC(plat::physics::Backend backend = plat::physics::Backend::kBullet);
// Releases every world left, then the SDK.
void ShutdownPXC();
bool IsInitialized();
// The SDK; null before InitializePXC.
plat::physics::Sdk* GetSdk();
// An uninitialised world in the first free slot; null when both are taken.
TPXCWorld* CreateWorld();
// Shuts the world down and frees its slot; with no world left, unheld meshes
// and height fields are released. 0.
HRESULT ReleaseWorld(TPXCWorld* world);
// The release of ReleaseWorld's last world, when no world exists.
void PurgeIfNoWorlds();
int32_t GetWorldCount();
// Whether the world is in one of the slots.
bool OwnsWorld(const TPXCWorld* world);
}  // namespace PXCSystem

// The channels refusals are written to.
inline constexpr const char* kPhysicsInfoChannel = "PhysicsInfo";
inline constexpr const char* kPhysicsWarnChannel = "PhysicsWarn";
