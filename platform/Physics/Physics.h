// The rigid-body physics SDK the physics wrapper (physics/) is written
// against: exactly the operations it calls. Two back ends: Bullet (the
// program's), and a recording one for tests that integrates gravity only,
// logs every call and delivers the reports a test injects.
//
// A scene steps in fixed steps of 1/60 s (at most 8 per `Simulate`, the
// remainder carried to the next), solving with 8 iterations. `Simulate`
// steps at once and buffers the reports; `FetchResults` delivers them to the
// scene's report interface, in a fixed order (by the bodies' creation
// numbers), so two runs with the same calls report the same.
//
// Cooked convex meshes are this program's own form, the points the hull is
// rebuilt from (all numbers little-endian):
//
//   0  4  tag "VCVX"
//   4  4  point count n (4-256)
//   8  12n  points: x, y, z as 32-bit floats, finite
//
// A mesh whose tag, count or points are refused is still consumed when its
// count could be read, so the next mesh of a stream is found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::physics {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
// Position, then rotation: seven floats.
struct Pose {
  Vec3 position;
  Quat rotation;
};

// The memory the SDK takes, all of it (Bullet's aligned-allocation hooks).
class Allocator {
 public:
  virtual ~Allocator() = default;
  virtual void* Allocate(size_t size) = 0;
  virtual void* Reallocate(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
};

// Streams the SDK cooks into and reads cooked meshes from.
class WriteStream {
 public:
  virtual ~WriteStream() = default;
  virtual void StoreBuffer(const void* data, uint32_t size) = 0;
};
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  // False, copying nothing, when fewer than `size` bytes are left.
  virtual bool ReadBuffer(void* out, uint32_t size) = 0;
};

enum class Combine : uint32_t { kAverage = 0, kMinimum = 1, kMultiply = 2, kMaximum = 3 };

struct MaterialDesc {
  float restitution = 0.5f;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
  Combine restitutionCombine = Combine::kAverage;
  Combine frictionCombine = Combine::kAverage;
};

class ConvexMesh;
class HeightField;
class Body;
class Joint;

// Shape flags.
constexpr uint32_t kShapeTriggerEnter = 0x1;
constexpr uint32_t kShapeTriggerLeave = 0x2;
constexpr uint32_t kShapeDefaultFlags = 0x120008;
constexpr uint32_t kShapeContinuous = 0x2000;

enum class ShapeType : int32_t { kPlane, kSphere, kBox, kCapsule, kConvex, kHeightField };

struct ShapeDesc {
  ShapeType type = ShapeType::kBox;
  Pose local;
  // Plane: normal x, y, z and distance; box: half extents; sphere: radius;
  // capsule: radius and height (between the caps' centres, along y).
  float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ConvexMesh* convex = nullptr;
  HeightField* heightField = nullptr;
  float heightScale = 1.0f;
  float rowScale = 1.0f;
  float columnScale = 1.0f;
  uint16_t holeMaterial = 0;
  uint32_t flags = kShapeDefaultFlags;
  uint8_t group = 0;
  uint16_t material = 0;  // the scene's material index
  float density = 1.0f;
  const char* name = nullptr;
};

// Body flags.
constexpr uint32_t kBodyKinematic = 128;
// Actor flags.
constexpr uint32_t kActorDisableResponse = 2;

struct BodyDesc {
  Pose pose;
  // Static when false (no mass, never moves).
  bool dynamic = false;
  float density = 0.0f;
  uint16_t actorGroup = 0;
  uint32_t bodyFlags = 0;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  float wakeCounter = 0.4f;
  int32_t solverIterations = 2;
  std::vector<ShapeDesc> shapes;
  void* userData = nullptr;
};

// Contact events (pair and group-pair flags).
constexpr uint32_t kNotifyStartTouch = 0x2;
constexpr uint32_t kNotifyEndTouch = 0x4;
constexpr uint32_t kNotifyTouch = 0x8;
// Trigger events.
constexpr uint32_t kTriggerEnter = 0x1;
constexpr uint32_t kTriggerLeave = 0x2;

// One point of a touching pair: the patch it belongs to (a patch's points
// follow each other), the patch's normal (pointing from `b` towards `a` of
// the report) and the point in world space.
struct ContactPoint {
  uint32_t patch = 0;
  Vec3 normal;
  Vec3 position;
};

// What a scene reports inside `FetchResults`.
class Reports {
 public:
  virtual ~Reports() = default;
  // `points` lists the pair's contact points at this step (none when the
  // touch ended).
  virtual void OnContact(Body* a, Body* b, uint32_t events, const ContactPoint* points, uint32_t count) = 0;
  virtual void OnTrigger(Body* trigger, Body* other, uint32_t events) = 0;
  // `impulse` is the one that broke it. True when the reporter takes the
  // broken joint over (it then releases it).
  virtual bool OnJointBreak(Joint* joint, float impulse) = 0;
};

struct SceneDesc {
  Vec3 gravity;
  bool hardware = false;  // refused: only software scenes exist
  Reports* reports = nullptr;
  float maxTimeStep = 1.0f / 60.0f;
  int32_t maxIterations = 8;
};

struct DebugPoint {
  Vec3 position;
  uint32_t colour = 0;
};
struct DebugLine {
  Vec3 from, to;
  uint32_t colour = 0;
};
struct DebugTriangle {
  Vec3 corners[3];
  uint32_t colour = 0;
};
// A scene's debug geometry after a simulation.
struct DebugRenderable {
  std::vector<DebugPoint> points;
  std::vector<DebugLine> lines;
  std::vector<DebugTriangle> triangles;
};

class Body {
 public:
  virtual ~Body() = default;
  virtual void AddForce(const Vec3& force) = 0;
  virtual void AddForceAtPos(const Vec3& force, const Vec3& position) = 0;
  virtual void AddTorque(const Vec3& torque) = 0;
  virtual void PutToSleep() = 0;
  virtual void WakeUp(float counter) = 0;
  virtual void RaiseBodyFlag(uint32_t flag) = 0;
  virtual void ClearBodyFlag(uint32_t flag) = 0;
  virtual void RaiseActorFlag(uint32_t flag) = 0;
  virtual void ClearActorFlag(uint32_t flag) = 0;
  virtual void SetLinearDamping(float value) = 0;
  virtual void SetAngularDamping(float value) = 0;
  virtual void MoveGlobalPose(const Pose& pose) = 0;
  virtual Pose GetGlobalPose() const = 0;
  virtual Vec3 GetLinearVelocity() const = 0;
  virtual Vec3 GetAngularVelocity() const = 0;
  virtual void SetLinearVelocity(const Vec3& value) = 0;
  virtual void SetAngularVelocity(const Vec3& value) = 0;
  virtual float ComputeKineticEnergy() const = 0;
  virtual bool IsSleeping() const = 0;
  virtual bool IsDynamic() const = 0;
  virtual void SetGroup(uint8_t group) = 0;  // every shape
  virtual int32_t GetShapeCount() const = 0;
  virtual float GetMass() const = 0;
  virtual Vec3 GetCenterOfMass() const = 0;  // world space
  void* userData = nullptr;
};

// A fixed joint. Bullet has one breaking limit: the force limit times the
// fixed step, as an impulse; the torque limit is kept but not enforced.
class Joint {
 public:
  virtual ~Joint() = default;
  virtual void SetBreakable(float maxForce, float maxTorque) = 0;
  // Where the joint holds its bodies now, in world space.
  virtual Vec3 GetGlobalAnchor() const = 0;
  // The joint's bodies; null for a side fixed to the world, or a body that
  // was released.
  virtual Body* GetBody(int side) const = 0;
  void* userData = nullptr;
};

class Scene {
 public:
  virtual ~Scene() = default;
  // Steps the scene by `seconds`; reports wait for `FetchResults`.
  virtual void Simulate(float seconds) = 0;
  virtual void FlushStream() = 0;
  virtual void FetchResults() = 0;
  // Microseconds the last `Simulate` took; -1 without profile data. Clears it.
  virtual int64_t ReadProfileData() = 0;
  virtual void ShutdownWorkerThreads() = 0;

  virtual Body* CreateActor(const BodyDesc& desc) = 0;
  virtual void ReleaseActor(Body* body) = 0;
  // Holds `a` and `b` together at `globalAnchor` as they are now; a null
  // side is fixed to the world. Null when both are null or the same body.
  // Releasing a body leaves its joints holding nothing until they are
  // released.
  virtual Joint* CreateFixedJoint(Body* a, Body* b, const Vec3& globalAnchor) = 0;
  virtual void ReleaseJoint(Joint* joint) = 0;

  // Index 0 is the default material; others from `CreateMaterial`.
  virtual uint16_t CreateMaterial(const MaterialDesc& desc) = 0;
  virtual void UpdateMaterial(uint16_t index, const MaterialDesc& desc) = 0;
  virtual void ReleaseMaterial(uint16_t index) = 0;
  virtual MaterialDesc GetMaterial(uint16_t index) const = 0;

  virtual void SetActorPairFlags(Body* a, Body* b, uint32_t flags) = 0;
  virtual void SetActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags) = 0;
  // Shape groups 0-31; every pair collides until switched off.
  virtual void SetGroupCollisionFlag(uint8_t a, uint8_t b, bool collide) = 0;
  // Bodies owning a dynamic shape of the mask's groups that touches the
  // sphere, each once, in creation order.
  virtual std::vector<Body*> OverlapSphereShapes(const Vec3& centre, float radius, uint32_t groupMask) = 0;

  // The scene's debug geometry (on Bullet the bounding boxes of its bodies,
  // white); null unless asked for or when the scene offers none.
  virtual void SetDebugRenderable(bool on) = 0;
  virtual const DebugRenderable* GetDebugRenderable() = 0;
};

class ConvexMesh {
 public:
  virtual ~ConvexMesh() = default;
  virtual const std::vector<Vec3>& GetPoints() const = 0;
};

// Samples row by row (row r, column c at r * columns + c): the low 16 bits
// a signed height, then material 0 (7 bits), the tessellation flag, material
// 1 (7 bits), one bit unused.
struct HeightFieldDesc {
  uint32_t rows = 0;
  uint32_t columns = 0;
  std::vector<uint32_t> samples;
  float thickness = -1000.0f;
};

class HeightField {
 public:
  virtual ~HeightField() = default;
  virtual uint32_t GetRows() const = 0;
  virtual uint32_t GetColumns() const = 0;
  virtual int16_t GetHeight(uint32_t row, uint32_t column) const = 0;
};

enum class Backend { kBullet, kRecording };

class Sdk {
 public:
  virtual ~Sdk() = default;
  virtual Backend GetBackend() const = 0;
  virtual void SetParameter(int32_t number, float value) = 0;
  virtual Scene* CreateScene(const SceneDesc& desc) = 0;
  virtual void ReleaseScene(Scene* scene) = 0;
  // Reads one cooked mesh; null when it is refused (see the top).
  virtual ConvexMesh* CreateConvexMesh(ReadStream& stream) = 0;
  virtual void ReleaseConvexMesh(ConvexMesh* mesh) = 0;
  virtual HeightField* CreateHeightField(const HeightFieldDesc& desc) = 0;
  virtual void ReleaseHeightField(HeightField* field) = 0;
  // Cooks the points' hull into `out`; false for fewer than 4 or more than
  // 256 points, or any that is not finite.
  virtual bool CookConvexMesh(const std::vector<Vec3>& points, WriteStream& out) = 0;
};

// The SDK of the back end; null when it cannot be made (one Bullet SDK per
// process). `allocator` takes all the SDK's memory while it exists; null
// leaves the C runtime's.
std::unique_ptr<Sdk> CreateSdk(Backend backend, Allocator* allocator);

// Cooked-form helpers shared by the back ends.
constexpr uint32_t kCookedTag = 0x58564356;  // "VCVX"
constexpr uint32_t kCookedMinPoints = 4;
constexpr uint32_t kCookedMaxPoints = 256;
bool WriteCookedPoints(const std::vector<Vec3>& points, WriteStream& out);
// False when refused; consumes the mesh when its count was read.
bool ReadCookedPoints(ReadStream& stream, std::vector<Vec3>* points);

}  // namespace plat::physics
