/*
 * Implements the physics interfaces in plain memory and writes commands down as text, so that a
 * test can compare what was asked for. The SDK holds the log and the body counter and lends both
 * to its scenes by pointer, and the scenes pass the log on to their bodies and joints, so none of
 * these may be used after the SDK is gone. Simulate moves the bodies; FetchResults empties the
 * queue that the Inject functions fill. The free functions at the end cast to the concrete classes
 * unchecked, so they must be given objects of this back end.
 */
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "platform/Physics/PhysicsRecording.h"

namespace plat::physics {

namespace recording_detail {

class RecSdk;
class RecScene;

// One log for the SDK and all its scenes: the simulation's world and the
// client's scene step on different threads.
struct Log {
  // Guards both entries and refusals. It is not recursive: code that holds it must not call Add or
  // Refused.
  std::mutex lock;
  std::vector<std::string> entries;
  // A multiset, so that an operation refused twice in advance is held twice.
  std::multiset<std::string> refusals;
  // The attribute counts `this` as argument 1, so the format is 2 and the values start at 3. The
  // text is built before the lock is taken, and an entry holds at most 255 characters.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> guard(lock);
    entries.emplace_back(text);
  }
  // Tells whether this attempt has to fail and uses up the request in doing so, so call it once
  // per attempt.
  bool Refused(const char* operation) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = refusals.find(operation);
    if (it == refusals.end()) return false;
    // Erasing by iterator takes out one request; erasing by name would take out all of them.
    refusals.erase(it);
    return true;
  }
};

// Keeps just enough state for a caller to read back what it set. Forces, torques, damping and
// actor flags are logged but change neither motion nor sleep.
class RecBody final : public Body {
 public:
  RecBody(Log* log, uint64_t number, const BodyDesc& desc)
      : log_(log), number_(number), pose_(desc.pose), dynamic_(desc.dynamic),
        kinematic_((desc.bodyFlags & kBodyKinematic) != 0), shapes_(static_cast<int32_t>(desc.shapes.size())) {
    // The density plays no part: a dynamic body weighs 1, a static one 0.
    mass_ = desc.dynamic ? 1.0f : 0.0f;
  }
  void AddForce(const Vec3& f) override { log_->Add("addForce #%" PRIu64 " %g %g %g", number_, f.x, f.y, f.z); }
  void AddForceAtPos(const Vec3& f, const Vec3& p) override {
    log_->Add("addForceAtPos #%" PRIu64 " %g %g %g at %g %g %g", number_, f.x, f.y, f.z, p.x, p.y, p.z);
  }
  void AddTorque(const Vec3& t) override { log_->Add("addTorque #%" PRIu64 " %g %g %g", number_, t.x, t.y, t.z); }
  void PutToSleep() override {
    log_->Add("putToSleep #%" PRIu64, number_);
    sleeping_ = true;
  }
  // The counter is only logged; the body then stays awake until PutToSleep.
  void WakeUp(float counter) override {
    log_->Add("wakeUp #%" PRIu64 " %g", number_, counter);
    sleeping_ = false;
  }
  void RaiseBodyFlag(uint32_t flag) override {
    log_->Add("raiseBodyFlag #%" PRIu64 " %u", number_, flag);
    // The argument is tested as a bit mask, and just the kinematic bit has an effect: it takes the
    // body out of Integrate.
    if (flag & kBodyKinematic) kinematic_ = true;
  }
  void ClearBodyFlag(uint32_t flag) override {
    log_->Add("clearBodyFlag #%" PRIu64 " %u", number_, flag);
    if (flag & kBodyKinematic) kinematic_ = false;
  }
  void RaiseActorFlag(uint32_t flag) override { log_->Add("raiseActorFlag #%" PRIu64 " %u", number_, flag); }
  void ClearActorFlag(uint32_t flag) override { log_->Add("clearActorFlag #%" PRIu64 " %u", number_, flag); }
  void SetLinearDamping(float value) override { log_->Add("setLinearDamping #%" PRIu64 " %g", number_, value); }
  void SetAngularDamping(float value) override { log_->Add("setAngularDamping #%" PRIu64 " %g", number_, value); }
  // Takes effect at once, for a kinematic body too, without waiting for Simulate. The entry shows
  // the position but not the rotation.
  void MoveGlobalPose(const Pose& pose) override {
    log_->Add("moveGlobalPose #%" PRIu64 " %g %g %g", number_, pose.position.x, pose.position.y, pose.position.z);
    pose_ = pose;
  }
  Pose GetGlobalPose() const override { return pose_; }
  Vec3 GetLinearVelocity() const override { return linear_; }
  Vec3 GetAngularVelocity() const override { return angular_; }
  void SetLinearVelocity(const Vec3& v) override {
    log_->Add("setLinearVelocity #%" PRIu64 " %g %g %g", number_, v.x, v.y, v.z);
    linear_ = v;
  }
  void SetAngularVelocity(const Vec3& v) override {
    log_->Add("setAngularVelocity #%" PRIu64 " %g %g %g", number_, v.x, v.y, v.z);
    angular_ = v;
  }
  // Counts linear motion only: mass 1 at velocity (3, 4, 0) gives 12.5.
  float ComputeKineticEnergy() const override {
    return 0.5f * mass_ * (linear_.x * linear_.x + linear_.y * linear_.y + linear_.z * linear_.z);
  }
  bool IsSleeping() const override { return sleeping_; }
  bool IsDynamic() const override { return dynamic_; }
  void SetGroup(uint8_t group) override {
    log_->Add("setGroup #%" PRIu64 " %u", number_, group);
    group_ = group;
  }
  int32_t GetShapeCount() const override { return shapes_; }
  float GetMass() const override { return mass_; }
  Vec3 GetCenterOfMass() const override { return pose_.position; }

  void Integrate(const Vec3& gravity, float dt) {
    // A sleeping or kinematic body keeps its velocity, and moves on with it once it is woken or
    // the flag is cleared.
    if (!dynamic_ || kinematic_ || sleeping_) return;
    // The velocity is updated first and the position uses the new one: from rest, with gravity -10
    // and dt 0.5, the speed becomes -5 and the body drops 2.5.
    linear_ = {linear_.x + gravity.x * dt, linear_.y + gravity.y * dt, linear_.z + gravity.z * dt};
    pose_.position = {pose_.position.x + linear_.x * dt, pose_.position.y + linear_.y * dt,
                      pose_.position.z + linear_.z * dt};
  }

  Log* log_;
  uint64_t number_;
  Pose pose_;
  Vec3 linear_, angular_;
  float mass_ = 0.0f;
  bool dynamic_;
  bool kinematic_;
  bool sleeping_ = false;
  uint8_t group_ = 0;
  int32_t shapes_;
};

// Remembers its bodies and anchor but constrains nothing, since Integrate never looks at joints.
// The anchor stays the point given at creation. A null side is the world, or a body released
// since.
class RecJoint final : public Joint {
 public:
  RecJoint(Log* log, uint64_t number, Body* a, Body* b, const Vec3& anchor)
      : log_(log), number_(number), anchor_(anchor), bodies_{a, b} {}
  void SetBreakable(float force, float torque) override {
    log_->Add("setBreakable joint%" PRIu64 " %g %g", number_, force, torque);
  }
  Vec3 GetGlobalAnchor() const override { return anchor_; }
  Body* GetBody(int side) const override { return side == 0 || side == 1 ? bodies_[side] : nullptr; }
  Log* log_;
  uint64_t number_;
  Vec3 anchor_;
  Body* bodies_[2];
};

// Owns its bodies and joints: those not released earlier are deleted with the scene, without an
// entry in the log.
class RecScene final : public Scene {
 public:
  RecScene(Log* log, const SceneDesc& desc, uint64_t* bodyNumbers)
      : log_(log), gravity_(desc.gravity), reports_(desc.reports), bodyNumbers_(bodyNumbers) {
    // Slot 0 holds the default material, so CreateMaterial hands out indexes from 1 and
    // GetMaterial has an answer for an unknown index.
    materials_.push_back(MaterialDesc{});
  }
  ~RecScene() override {
    for (auto& [n, body] : bodies_) delete body;
    for (RecJoint* joint : joints_) delete joint;
  }
  void Simulate(float seconds) override {
    log_->Add("simulate %.6f", seconds);
    for (auto& [n, body] : bodies_) body->Integrate(gravity_, seconds);
    // Makes one reading available: ReadProfileData gives 1 once, then -1 until the next Simulate.
    profile_ = 1;
  }
  void FlushStream() override { log_->Add("flushStream"); }
  void FetchResults() override {
    log_->Add("fetchResults");
    std::vector<Injected> due;
    // The queue is emptied before the first callback runs, so a report injected from inside a
    // callback waits for the next fetch and does not disturb this loop.
    due.swap(injected_);
    for (const Injected& i : due) {
      // Without a receiver the due reports are dropped, not kept for a later fetch.
      if (!reports_) break;
      if (i.kind == 0)
        reports_->OnContact(i.a, i.b, i.events, i.points.data(), static_cast<uint32_t>(i.points.size()));
      if (i.kind == 1) reports_->OnTrigger(i.a, i.b, i.events);
      // The callback's answer is not used; the joint stays in the scene either way.
      if (i.kind == 2) reports_->OnJointBreak(i.joint, i.impulse);
    }
  }
  int64_t ReadProfileData() override {
    const int64_t value = profile_;
    profile_ = -1;
    return value;
  }
  void ShutdownWorkerThreads() override { log_->Add("shutdownWorkerThreads"); }
  Body* CreateActor(const BodyDesc& desc) override {
    // Asked before a number is taken, so a refused creation leaves no gap in the numbering.
    if (log_->Refused("CreateActor")) {
      log_->Add("createActor refused");
      return nullptr;
    }
    // The counter is the SDK's, so numbers start at 1 and do not repeat between its scenes.
    auto* body = new RecBody(log_, ++*bodyNumbers_, desc);
    body->userData = desc.userData;
    std::string shapes;
    // All four sizes are printed whatever the shape's type, which keeps the layout of the entry
    // the same. The flags are in hexadecimal, group and material in decimal.
    for (const ShapeDesc& s : desc.shapes) {
      char text[96];
      std::snprintf(text, sizeof text, " %d(%g %g %g %g f%x g%u m%u)", static_cast<int>(s.type), s.size[0], s.size[1],
                    s.size[2], s.size[3], s.flags, s.group, s.material);
      shapes += text;
    }
    log_->Add("createActor #%" PRIu64 " %s density %g group %u flags %u at %g %g %g shapes%s", body->number_,
              desc.dynamic ? "dynamic" : "static", desc.density, desc.actorGroup, desc.bodyFlags,
              desc.pose.position.x, desc.pose.position.y, desc.pose.position.z, shapes.c_str());
    bodies_[body->number_] = body;
    return body;
  }
  void ReleaseActor(Body* body) override {
    auto* b = static_cast<RecBody*>(body);
    // A null body, or one of another scene, whose number is not in this map, is ignored without an
    // entry.
    if (!b || !bodies_.erase(b->number_)) return;
    log_->Add("releaseActor #%" PRIu64, b->number_);
    // Joints outlive their bodies, so each side that points at this one is cleared; GetBody would
    // otherwise return a deleted body.
    for (RecJoint* joint : joints_)
      for (Body*& side : joint->bodies_)
        if (side == b) side = nullptr;
    // Pending contacts and triggers that name the body go too, or the next fetch would pass a
    // dangling pointer to the callback.
    injected_.erase(std::remove_if(injected_.begin(), injected_.end(),
                                   [&](const Injected& i) { return i.a == b || i.b == b; }),
                    injected_.end());
    delete b;
  }
  Joint* CreateFixedJoint(Body* a, Body* b, const Vec3& anchor) override {
    // One side may be the world, but not both. The pair is checked first, so an impossible pair
    // does not use up a pending refusal.
    if ((!a && !b) || a == b || log_->Refused("CreateJoint")) {
      log_->Add("createJoint refused");
      return nullptr;
    }
    joints_.push_back(new RecJoint(log_, ++jointNumbers_, a, b, anchor));
    log_->Add("createJoint joint%" PRIu64 " %s %s at %g %g %g", jointNumbers_, Name(a).c_str(), Name(b).c_str(),
              anchor.x, anchor.y, anchor.z);
    return joints_.back();
  }
  static std::string Name(Body* body) {
    return body ? "#" + std::to_string(static_cast<RecBody*>(body)->number_) : std::string("world");
  }
  void ReleaseJoint(Joint* joint) override {
    // Looks the joint up by address alone, so null or a joint of another scene is ignored.
    auto it = std::find(joints_.begin(), joints_.end(), joint);
    if (it == joints_.end()) return;
    log_->Add("releaseJoint joint%" PRIu64, (*it)->number_);
    // A break still waiting for the fetch must not name a joint that is gone.
    injected_.erase(std::remove_if(injected_.begin(), injected_.end(), [&](const Injected& i) { return i.joint == joint; }),
                    injected_.end());
    delete *it;
    joints_.erase(it);
  }
  uint16_t CreateMaterial(const MaterialDesc& d) override {
    materials_.push_back(d);
    log_->Add("createMaterial %zu %g %g %g %u %u", materials_.size() - 1, d.restitution, d.staticFriction,
              d.dynamicFriction, static_cast<unsigned>(d.restitutionCombine), static_cast<unsigned>(d.frictionCombine));
    return static_cast<uint16_t>(materials_.size() - 1);
  }
  void UpdateMaterial(uint16_t index, const MaterialDesc& d) override {
    log_->Add("updateMaterial %u %g %g %g %u %u", index, d.restitution, d.staticFriction, d.dynamicFriction,
              static_cast<unsigned>(d.restitutionCombine), static_cast<unsigned>(d.frictionCombine));
    // An unknown index is logged but changes nothing.
    if (index < materials_.size()) materials_[index] = d;
  }
  // The slot keeps its values and is not handed out again, so later materials still get new
  // indexes.
  void ReleaseMaterial(uint16_t index) override { log_->Add("releaseMaterial %u", index); }
  MaterialDesc GetMaterial(uint16_t index) const override {
    return index < materials_.size() ? materials_[index] : materials_[0];
  }
  // Both bodies must be non-null, as their numbers are read for the entry.
  void SetActorPairFlags(Body* a, Body* b, uint32_t flags) override {
    log_->Add("setActorPairFlags #%" PRIu64 " #%" PRIu64 " %u", static_cast<RecBody*>(a)->number_,
              static_cast<RecBody*>(b)->number_, flags);
  }
  void SetActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags) override {
    log_->Add("setActorGroupPairFlags %u %u %u", a, b, flags);
  }
  void SetGroupCollisionFlag(uint8_t a, uint8_t b, bool collide) override {
    log_->Add("setGroupCollisionFlag %u %u %d", a, b, collide ? 1 : 0);
  }
  std::vector<Body*> OverlapSphereShapes(const Vec3& c, float radius, uint32_t mask) override {
    log_->Add("overlapSphereShapes %g %g %g r%g mask %u", c.x, c.y, c.z, radius, mask);
    std::vector<Body*> found;
    for (auto& [n, body] : bodies_) {
      // Bit n of the mask admits group n: a body in group 2 needs the value 4. Bodies are in group
      // 0 until SetGroup moves them, whatever the groups of their shapes.
      if (!body->dynamic_ || !(mask & (1u << body->group_))) continue;
      const Vec3& p = body->pose_.position;
      const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
      // Comparing squares saves the root: an offset of (3, 4, 0) gives 25 and is found at radius
      // 5.
      if (dx * dx + dy * dy + dz * dz <= radius * radius) found.push_back(body);
    }
    return found;
  }
  void SetDebugRenderable(bool on) override { log_->Add("setDebugRenderable %d", on ? 1 : 0); }
  // Points at the scene's own copy, which the next SetRecordingDebugRenderable overwrites in
  // place.
  const DebugRenderable* GetDebugRenderable() override { return offered_ ? &debug_ : nullptr; }

  // One report waiting for the fetch. Kind 0 is a contact, 1 a trigger, 2 a joint break; fields a
  // kind has no use for are null, zero or empty. The Inject functions fill it by position, so the
  // order of the fields matters.
  struct Injected {
    int kind;
    Body* a;
    Body* b;
    Joint* joint;
    uint32_t events;
    float impulse = 0.0f;
    std::vector<ContactPoint> points;
  };
  Log* log_;
  Vec3 gravity_;
  Reports* reports_;
  uint64_t* bodyNumbers_;
  uint64_t jointNumbers_ = 0;
  // Ordered by number, so Simulate and OverlapSphereShapes visit bodies in the order of creation.
  std::map<uint64_t, RecBody*> bodies_;
  std::vector<RecJoint*> joints_;
  std::vector<MaterialDesc> materials_;
  std::vector<Injected> injected_;
  DebugRenderable debug_;
  bool offered_ = false;
  int64_t profile_ = -1;
};

class RecMesh final : public ConvexMesh {
 public:
  explicit RecMesh(std::vector<Vec3> points) : points_(std::move(points)) {}
  const std::vector<Vec3>& GetPoints() const override { return points_; }
  std::vector<Vec3> points_;
};

class RecField final : public HeightField {
 public:
  explicit RecField(const HeightFieldDesc& desc) : desc_(desc) {}
  uint32_t GetRows() const override { return desc_.rows; }
  uint32_t GetColumns() const override { return desc_.columns; }
  int16_t GetHeight(uint32_t row, uint32_t column) const override {
    // The height is the sample's low 16 bits, read as signed: 0x0081FFFF gives -1. Samples lie row
    // by row, so with 64 columns row 2, column 3 is sample 131. Row and column must be inside the
    // field.
    return static_cast<int16_t>(desc_.samples[static_cast<size_t>(row) * desc_.columns + column] & 0xFFFF);
  }
  HeightFieldDesc desc_;
};

class RecSdk final : public Sdk {
 public:
  ~RecSdk() override {
    // Log and counter are members and so still exist while the scenes that point at them are
    // deleted.
    for (RecScene* s : scenes_) delete s;
    for (RecMesh* m : meshes_) delete m;
    for (RecField* f : fields_) delete f;
  }
  Backend GetBackend() const override { return Backend::kRecording; }
  void SetParameter(int32_t number, float value) override { log_.Add("setParameter %d %g", number, value); }
  Scene* CreateScene(const SceneDesc& desc) override {
    if (log_.Refused("CreateScene")) {
      log_.Add("createScene refused");
      return nullptr;
    }
    log_.Add("createScene %s gravity %g %g %g", desc.hardware ? "hardware" : "software", desc.gravity.x,
             desc.gravity.y, desc.gravity.z);
    scenes_.push_back(new RecScene(&log_, desc, &bodyNumbers_));
    return scenes_.back();
  }
  void ReleaseScene(Scene* scene) override {
    auto it = std::find(scenes_.begin(), scenes_.end(), scene);
    if (it == scenes_.end()) return;
    log_.Add("releaseScene");
    delete *it;
    scenes_.erase(it);
  }
  ConvexMesh* CreateConvexMesh(ReadStream& stream) override {
    std::vector<Vec3> points;
    // The stream is read first, so a mesh refused on request is consumed all the same and the next
    // one can be read. Unreadable data does not use up the request.
    if (!ReadCookedPoints(stream, &points) || log_.Refused("CreateConvexMesh")) {
      log_.Add("createConvexMesh refused");
      return nullptr;
    }
    // The size is logged before the points are moved into the mesh.
    log_.Add("createConvexMesh %zu", points.size());
    meshes_.push_back(new RecMesh(std::move(points)));
    return meshes_.back();
  }
  void ReleaseConvexMesh(ConvexMesh* mesh) override {
    auto it = std::find(meshes_.begin(), meshes_.end(), mesh);
    if (it == meshes_.end()) return;
    log_.Add("releaseConvexMesh %zu", (*it)->points_.size());
    delete *it;
    meshes_.erase(it);
  }
  HeightField* CreateHeightField(const HeightFieldDesc& desc) override {
    // Here the request is asked first, so it is used up even by a bad description. Fewer than two
    // rows or columns enclose no cell, and the sample count must match exactly: 2 x 3 needs 6.
    if (log_.Refused("CreateHeightField") || desc.rows < 2 || desc.columns < 2 ||
        desc.samples.size() != static_cast<size_t>(desc.rows) * desc.columns) {
      log_.Add("createHeightField refused");
      return nullptr;
    }
    log_.Add("createHeightField %u x %u", desc.rows, desc.columns);
    fields_.push_back(new RecField(desc));
    return fields_.back();
  }
  void ReleaseHeightField(HeightField* field) override {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end()) return;
    log_.Add("releaseHeightField %u x %u", (*it)->desc_.rows, (*it)->desc_.columns);
    delete *it;
    fields_.erase(it);
  }
  bool CookConvexMesh(const std::vector<Vec3>& points, WriteStream& out) override {
    // Logged before the points are checked, so a list that fails to cook leaves an entry too.
    // RefuseNext has no hold on this call.
    log_.Add("cookConvexMesh %zu", points.size());
    return WriteCookedPoints(points, out);
  }

  Log log_;
  uint64_t bodyNumbers_ = 0;
  std::vector<RecScene*> scenes_;
  std::vector<RecMesh*> meshes_;
  std::vector<RecField*> fields_;
};

}  // namespace recording_detail

using recording_detail::RecScene;
using recording_detail::RecSdk;

// The allocator is not used; objects come from plain new.
std::unique_ptr<Sdk> CreateRecordingSdk(Allocator*) { return std::make_unique<RecSdk>(); }

std::vector<std::string> RecordingLog(const Sdk* sdk) {
  // Locking changes the mutex, hence the cast away from const.
  auto& log = const_cast<RecSdk*>(static_cast<const RecSdk*>(sdk))->log_;
  std::lock_guard<std::mutex> guard(log.lock);
  return log.entries;
}

void ClearRecordingLog(Sdk* sdk) {
  auto& log = static_cast<RecSdk*>(sdk)->log_;
  std::lock_guard<std::mutex> guard(log.lock);
  // Only the entries go: pending refusals stay, and numbering carries on.
  log.entries.clear();
}

// An empty prefix matches every entry. "addForce" also matches "addForceAtPos"; "addForce #" tells
// them apart.
std::vector<std::string> RecordingLogOf(const Sdk* sdk, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : RecordingLog(sdk))
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  return out;
}

void InjectContact(Scene* scene, Body* a, Body* b, uint32_t events, std::vector<ContactPoint> points) {
  // Injecting writes nothing to the log.
  static_cast<RecScene*>(scene)->injected_.push_back({0, a, b, nullptr, events, 0.0f, std::move(points)});
}
void InjectTrigger(Scene* scene, Body* trigger, Body* other, uint32_t events) {
  static_cast<RecScene*>(scene)->injected_.push_back({1, trigger, other, nullptr, events, 0.0f, {}});
}
void InjectJointBreak(Scene* scene, Joint* joint, float impulse) {
  static_cast<RecScene*>(scene)->injected_.push_back({2, nullptr, nullptr, joint, 0, impulse, {}});
}

void SetRecordingDebugRenderable(Scene* scene, const DebugRenderable* geometry) {
  auto* rec = static_cast<RecScene*>(scene);
  // Null withdraws the offer, and the old geometry is dropped with it.
  rec->offered_ = geometry != nullptr;
  rec->debug_ = geometry ? *geometry : DebugRenderable{};
}

void RefuseNext(Sdk* sdk, const std::string& operation) {
  auto& log = static_cast<RecSdk*>(sdk)->log_;
  std::lock_guard<std::mutex> guard(log.lock);
  // The name is compared exactly, and one that no call asks about simply stays in the set. Fixed
  // joints go by "CreateJoint".
  log.refusals.insert(operation);
}

uint64_t RecordingBodyNumber(const Body* body) {
  return static_cast<const recording_detail::RecBody*>(body)->number_;
}

}  // namespace plat::physics
