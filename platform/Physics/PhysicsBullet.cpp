// The Bullet back end: a discrete dynamics world per scene, stepped at once
// inside Simulate, its reports buffered until FetchResults.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/Physics/Physics.h"

namespace plat::physics {

namespace bullet_detail {

// Both allocation hooks read this pointer without a null check, so they are installed only after
// BulletSdk has set it and removed before it is cleared.
Allocator* g_allocator = nullptr;
// True while a BulletSdk lives. The allocation hooks and the contact callback are globals of the
// Bullet library, so two SDKs at once would overwrite each other's.
bool g_sdkExists = false;

void* HookAllocate(size_t size) { return g_allocator->Allocate(size); }
void HookFree(void* block) { g_allocator->Free(block); }

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
btTransform ToBt(const Pose& pose) {
  btQuaternion q(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w);
  // A quaternion shorter than about 1e-6 (squared length under 1e-12), such as four zeros, becomes
  // the identity; normalising it would divide by a length near zero.
  if (q.length2() < 1e-12) q = btQuaternion::getIdentity();
  q.normalize();
  return btTransform(q, ToBt(pose.position));
}
Pose FromBt(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return {FromBt(t.getOrigin()),
          {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())}};
}

// Keeps the cooked points only. MakeShape copies them into each hull it builds, so a mesh may be
// released while bodies made from it live on.
class BulletMesh final : public ConvexMesh {
 public:
  explicit BulletMesh(std::vector<Vec3> points) : points_(std::move(points)) {}
  const std::vector<Vec3>& GetPoints() const override { return points_; }

 private:
  std::vector<Vec3> points_;
};

// Owns the height samples that Bullet's terrain shapes read in place: the shape keeps the pointer
// from Data() and copies nothing, so a field has to outlive every body built on it.
class BulletHeightField final : public HeightField {
 public:
  explicit BulletHeightField(const HeightFieldDesc& desc) : rows_(desc.rows), columns_(desc.columns) {
    // Bullet reads [z * width + x] with x along the rows: stored transposed.
    heights_.resize(static_cast<size_t>(rows_) * columns_);
    // With 2 rows and 3 columns, the sample at row 1, column 0 moves from index 3 of the
    // descriptor to index 1 here. Only the low 16 bits are kept, read as signed, so 0xFFFF becomes
    // -1; the material bits are dropped.
    for (uint32_t r = 0; r < rows_; ++r)
      for (uint32_t c = 0; c < columns_; ++c)
        heights_[static_cast<size_t>(c) * rows_ + r] =
            static_cast<int16_t>(desc.samples[static_cast<size_t>(r) * columns_ + c] & 0xFFFF);
    if (!heights_.empty()) {
      // The extremes bound the terrain shape in MakeShape and give the height its origin is
      // shifted by.
      lowest_ = *std::min_element(heights_.begin(), heights_.end());
      highest_ = *std::max_element(heights_.begin(), heights_.end());
    }
  }
  uint32_t GetRows() const override { return rows_; }
  uint32_t GetColumns() const override { return columns_; }
  // Uses the transposed layout of the constructor. The row and column are not checked, so the
  // caller keeps them below GetRows() and GetColumns().
  int16_t GetHeight(uint32_t row, uint32_t column) const override {
    return heights_[static_cast<size_t>(column) * rows_ + row];
  }
  const int16_t* Data() const { return heights_.data(); }
  int16_t Lowest() const { return lowest_; }
  int16_t Highest() const { return highest_; }

 private:
  uint32_t rows_, columns_;
  std::vector<int16_t> heights_;
  int16_t lowest_ = 0, highest_ = 0;
};

class BulletScene;

// Wraps one Bullet constraint, which it owns from CreateFixedJoint until Detach. The scene owns
// the joint itself and deletes it in ReleaseJoint or in its own destructor.
class BulletJoint final : public Joint {
 public:
  BulletJoint(btFixedConstraint* constraint, const btTransform& frameA, Body* a, Body* b, float fixedStep)
      : constraint_(constraint), frameA_(frameA), bodies_{a, b}, fixedStep_(fixedStep) {}
  void SetBreakable(float maxForce, float maxTorque) override {
    maxForce_ = maxForce;
    maxTorque_ = maxTorque;
    // Bullet compares impulses, not forces, so the limit is the force acting for one fixed step:
    // 600 at 1/60 s gives a threshold of 10. After Detach the values are only stored.
    if (constraint_) constraint_->setBreakingImpulseThreshold(maxForce * fixedStep_);
  }
  Vec3 GetGlobalAnchor() const override {
    // The anchor is fixed in body A's frame, so it follows that body as it moves. Once detached,
    // the joint answers the place it held last.
    return constraint_ ? FromBt(constraint_->getRigidBodyA().getWorldTransform() * frameA_.getOrigin()) : anchor_;
  }
  Body* GetBody(int side) const override { return side == 0 || side == 1 ? bodies_[side] : nullptr; }
  // The constraint goes with either of its bodies; the joint stays, holding
  // nothing, until it is released.
  void Detach(btDiscreteDynamicsWorld* world) {
    // Makes a second call harmless: the scene detaches a joint when a body goes and again when the
    // joint itself is released.
    if (!constraint_) return;
    // Has to come before the delete, since the anchor is computed from the constraint and its
    // body, both still alive here. The constraint then leaves the world before it is freed, so
    // neither the world nor the bodies keep a pointer to it.
    anchor_ = GetGlobalAnchor();
    world->removeConstraint(constraint_);
    delete constraint_;
    constraint_ = nullptr;
  }

  btFixedConstraint* constraint_;
  // The anchor as seen from Bullet's transform of body A, that is, from its centre of mass and not
  // from the pose the engine gave.
  btTransform frameA_;
  Vec3 anchor_;
  Body* bodies_[2];
  float fixedStep_;
  float maxForce_ = 3.402823466e+38f, maxTorque_ = 3.402823466e+38f;
  // Keeps a break from being reported again after each later Simulate, because a broken constraint
  // stays disabled.
  bool reportedBroken = false;
};

// One rigid body with the shapes it owns. CreateActor fills the fields directly and adds the body
// to the world; ReleaseActor takes it out before deleting it. The calls translate between the
// engine's pose and Bullet's centre-of-mass transform.
class BulletBody final : public Body {
 public:
  BulletBody(BulletScene* scene, uint64_t number) : scene_(scene), number_(number) {}
  ~BulletBody() override;

  void AddForce(const Vec3& force) override {
    // Static and kinematic bodies do not answer to forces, so the call is dropped. The same test
    // opens the other force calls.
    if (!dynamic_ || kinematic_) return;
    // A sleeping body is not moved by the solver, so it is woken before the force is added.
    body_->activate(true);
    body_->applyCentralForce(ToBt(force));
  }
  void AddForceAtPos(const Vec3& force, const Vec3& position) override {
    if (!dynamic_ || kinematic_) return;
    body_->activate(true);
    // Bullet wants the point relative to the centre of mass: a force at (1, 2, 0) on a body
    // centred at (1, 0, 0) gets the arm (0, 2, 0).
    body_->applyForce(ToBt(force), ToBt(position) - body_->getCenterOfMassPosition());
  }
  void AddTorque(const Vec3& torque) override {
    if (!dynamic_ || kinematic_) return;
    body_->activate(true);
    body_->applyTorque(ToBt(torque));
  }
  void PutToSleep() override {
    if (!dynamic_ || kinematic_) return;
    // The velocities are cleared first; otherwise the body would carry on with its old motion when
    // something wakes it.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
  }
  // The counter is ignored: how long the body stays awake is left to Bullet's own deactivation
  // timer.
  void WakeUp(float) override {
    if (dynamic_ && !kinematic_) body_->activate(true);
  }
  void RaiseBodyFlag(uint32_t flag) override {
    if (flag & kBodyKinematic) SetKinematic(true);
  }
  void ClearBodyFlag(uint32_t flag) override {
    if (flag & kBodyKinematic) SetKinematic(false);
  }
  void RaiseActorFlag(uint32_t flag) override {
    // Only the solver's answer to contacts is switched off. The contacts are still found, so
    // touches of this body are still reported.
    if (flag & kActorDisableResponse) {
      body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      responseOff_ = true;
    }
  }
  void ClearActorFlag(uint32_t flag) override {
    // A trigger keeps the flag whatever is asked, or it would start to push the bodies that enter
    // it.
    if ((flag & kActorDisableResponse) && !trigger_) {
      body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
      responseOff_ = false;
    }
  }
  void SetLinearDamping(float value) override {
    // Bullet sets both dampings in one call, so the other one is passed back unchanged.
    body_->setDamping(std::clamp(value, 0.0f, 1.0f), body_->getAngularDamping());
  }
  void SetAngularDamping(float value) override {
    body_->setDamping(body_->getLinearDamping(), std::clamp(value, 0.0f, 1.0f));
  }
  void MoveGlobalPose(const Pose& pose) override;
  // Takes the centre offset out again: with the centre at (0, 1, 0) in the body and the pose at
  // (5, 0, 0), Bullet holds (5, 1, 0) and this answers (5, 0, 0).
  Pose GetGlobalPose() const override { return FromBt(body_->getWorldTransform() * fromCentre_); }
  Vec3 GetLinearVelocity() const override { return FromBt(body_->getLinearVelocity()); }
  Vec3 GetAngularVelocity() const override { return FromBt(body_->getAngularVelocity()); }
  void SetLinearVelocity(const Vec3& value) override { body_->setLinearVelocity(ToBt(value)); }
  void SetAngularVelocity(const Vec3& value) override { body_->setAngularVelocity(ToBt(value)); }
  float ComputeKineticEnergy() const override {
    if (!dynamic_ || kinematic_ || mass_ <= 0.0f) return 0.0f;
    const btVector3 v = body_->getLinearVelocity();
    const btVector3 w = body_->getAngularVelocity();
    const btVector3 inertia = body_->getLocalInertia();
    // A vector times the basis applies its transpose, turning the world-space spin into the body's
    // frame, the only one in which the inertia is the three diagonal values used below. A body of
    // mass 2 moving at 3 without spin gives 0.5 * 2 * 9 = 9.
    const btVector3 local = w * body_->getWorldTransform().getBasis();
    return static_cast<float>(0.5 * mass_ * v.length2() +
                              0.5 * (inertia.x() * local.x() * local.x() + inertia.y() * local.y() * local.y() +
                                     inertia.z() * local.z() * local.z()));
  }
  // True for a static body too, which Bullet puts in this state when it joins the world. A
  // kinematic one is kept from deactivating and answers false.
  bool IsSleeping() const override { return body_->getActivationState() == ISLAND_SLEEPING; }
  bool IsDynamic() const override { return dynamic_; }
  void SetGroup(uint8_t group) override;
  int32_t GetShapeCount() const override { return shapeCount_; }
  // The stored mass, not Bullet's: a kinematic body still answers what it will weigh when it is
  // dynamic again.
  float GetMass() const override { return dynamic_ ? mass_ : 0.0f; }
  Vec3 GetCenterOfMass() const override { return FromBt(body_->getCenterOfMassPosition()); }

  void SetKinematic(bool on);

  BulletScene* scene_;
  // The creation number, from 1 upwards. It orders the two bodies of a pair and the reports, so
  // the order never depends on addresses.
  uint64_t number_;
  btRigidBody* body_ = nullptr;
  btMotionState* motion_ = nullptr;
  btCollisionShape* shape_ = nullptr;
  // Bullet's transform is the centre of mass's: the pose times `toCentre_`
  // (the centre in the body's frame); `fromCentre_` is its inverse.
  btTransform toCentre_ = btTransform::getIdentity();
  btTransform fromCentre_ = btTransform::getIdentity();
  // Everything the destructor deletes: the shapes made from the descriptors, plus the compound or
  // empty shape when there is one. `shape_` always points at one of them.
  std::vector<btCollisionShape*> ownedShapes_;
  std::vector<uint16_t> materials_;  // per child shape
  // Kept with `mass_` so that SetKinematic can give both back after it has zeroed Bullet's copy.
  btVector3 inertia_{0, 0, 0};
  float mass_ = 0.0f;
  bool dynamic_ = false;
  bool kinematic_ = false;
  // Set when any one shape carries a trigger flag; it then holds for the whole body, which reports
  // as a trigger and pushes nothing.
  bool trigger_ = false;
  bool responseOff_ = false;
  // Below 32 at all times, because it is used as a shift count. A body has one group: with several
  // shapes, that of the last one.
  uint8_t group_ = 0;
  uint16_t actorGroup_ = 0;
  int32_t shapeCount_ = 0;
};

// Two numbers, the lower in `a`. Callers order them before building a key, so a pair is found
// whichever body is named first. It serves for creation numbers and for actor groups.
struct PairKey {
  uint64_t a, b;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

// Decides whether the broadphase makes a pair at all; a pair refused here has no contacts and no
// reports. While it is installed, Bullet does not test its own filter groups and masks.
class GroupFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const auto* b0 = static_cast<const BulletBody*>(o0->getUserPointer());
    const auto* b1 = static_cast<const BulletBody*>(o1->getUserPointer());
    if (!b0 || !b1) return true;
    // One direction is enough to test, since SetGroupCollisionFlag writes both.
    return (off[b0->group_] & (1u << b1->group_)) == 0;
  }
  uint32_t off[32] = {};  // bit b of off[a]: groups a and b do not collide
};

bool CombinedMaterialCallback(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                              const btCollisionObjectWrapper* w1, int, int);

// Collects the world's bounding boxes as lines.
class LineCollector final : public btIDebugDraw {
 public:
  void drawLine(const btVector3& from, const btVector3& to, const btVector3&) override {
    out->lines.push_back({FromBt(from), FromBt(to), 0xFFFFFFFFu});
  }
  void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
  void reportErrorWarning(const char*) override {}
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int) override {}
  // Asking for boxes alone keeps debugDrawWorld from drawing shapes, contacts or constraints into
  // the lines.
  int getDebugMode() const override { return DBG_DrawAabb; }
  DebugRenderable* out = nullptr;
};

// Owns a Bullet world with its bodies and joints. Simulate steps the world and turns contacts and
// broken joints into pending reports; FetchResults hands these to the reporter. Bodies and joints
// sit in maps by creation number, which fixes the order in which they are visited.
class BulletScene final : public Scene {
 public:
  explicit BulletScene(const SceneDesc& desc)
      : reports_(desc.reports), fixedStep_(desc.maxTimeStep), maxSteps_(desc.maxIterations) {
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &configuration_);
    world_->setGravity(ToBt(desc.gravity));
    world_->getSolverInfo().m_numIterations = 8;
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    // With no mass the solver cannot move it. It is never added to the world and rests at the
    // origin, so a joint's frame on it is simply the anchor in world space.
    fixedBody_.setMassProps(0.0f, btVector3(0, 0, 0));
    // Slot 0 is the default material. It is the answer for unknown indices, and ReleaseMaterial
    // refuses to free it.
    materials_.push_back(MaterialDesc{});
    materialLive_.push_back(true);
  }
  ~BulletScene() override {
    // Joints go before bodies, because Detach reads the transform of a body the constraint refers
    // to.
    for (auto& [number, joint] : joints_) {
      joint->Detach(world_.get());
      delete joint;
    }
    // ReleaseActor walks this map, so the deleted joints have to be out of it before the bodies
    // are released.
    joints_.clear();
    while (!bodies_.empty()) ReleaseActor(bodies_.begin()->second);
  }

  void Simulate(float seconds) override {
    const auto start = std::chrono::steady_clock::now();
    // Bullet runs whole fixed steps and carries the rest over: at 1/60 s, a call with 0.04 s runs
    // two steps and keeps about 0.007 s. Steps beyond `maxSteps_` are dropped, not carried: 0.2 s
    // asks for about 12, of which 8 run.
    if (seconds > 0.0f) world_->stepSimulation(seconds, maxSteps_, fixedStep_);
    const auto took = std::chrono::steady_clock::now() - start;
    // A step too quick to measure counts as 1 microsecond.
    profile_ = std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    // Runs once per call, after all the fixed steps, so a touch that both begins and ends within
    // one call is not reported. It runs for zero seconds too, and lasting touches are then
    // reported again.
    CollectReports();
  }
  void FlushStream() override {}
  void FetchResults() override {
    // Delivered from a copy: a reporter may release what it is told of.
    std::vector<Pending>& pending = delivering_;
    // Clearing before the swap hands the emptied buffer, with its grown capacity, back for the
    // next Simulate. The points are swapped likewise, so the offsets in the reports still fit
    // them.
    pending.clear();
    pending.swap(pending_);
    deliveringPoints_.clear();
    deliveringPoints_.swap(pendingPoints_);
    for (const Pending& p : pending) {
      // Without a reporter the whole batch is discarded.
      if (!reports_) break;
      if (p.joint) {
        if (reports_->OnJointBreak(p.joint, p.impulse)) continue;
      } else if (p.trigger) {
        reports_->OnTrigger(p.a, p.b, p.events);
      } else {
        reports_->OnContact(p.a, p.b, p.events, p.count ? deliveringPoints_.data() + p.first : nullptr, p.count);
      }
    }
  }
  int64_t ReadProfileData() override {
    const int64_t value = profile_;
    profile_ = -1;
    return value;
  }
  void ShutdownWorkerThreads() override {}

  Body* CreateActor(const BodyDesc& desc) override;
  void ReleaseActor(Body* body) override {
    auto* b = static_cast<BulletBody*>(body);
    if (!b) return;
    // Joints of this body lose their constraint while both bodies still exist. They stay in the
    // map, with this side null, because the engine still holds them and releases them itself.
    for (auto& [number, joint] : joints_) {
      if (joint->bodies_[0] != b && joint->bodies_[1] != b) continue;
      joint->Detach(world_.get());
      for (Body*& side : joint->bodies_)
        if (side == b) side = nullptr;
    }
    for (auto it = pairFlags_.begin(); it != pairFlags_.end();)
      it = (it->first.a == b->number_ || it->first.b == b->number_) ? pairFlags_.erase(it) : std::next(it);
    // A remembered touch would be reported as ended at the next Simulate, with a pointer to the
    // deleted body. Releasing a body therefore produces no end or leave event.
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&](const Touch& t) { return t.key.a == b->number_ || t.key.b == b->number_; }),
                    touching_.end());
    // Reports still waiting go too. Their points stay in `pendingPoints_`, so the offsets of the
    // remaining reports do not shift.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.a == b || p.b == b; }),
                   pending_.end());
    // The number is read here, so the body may be deleted only afterwards, once it has also left
    // the world.
    bodies_.erase(b->number_);
    world_->removeRigidBody(b->body_);
    delete b;
  }
  Joint* CreateFixedJoint(Body* a, Body* b, const Vec3& anchor) override {
    auto* ba = static_cast<BulletBody*>(a);
    auto* bb = static_cast<BulletBody*>(b);
    // The second test also stops a body from being joined to itself.
    if ((!ba && !bb) || ba == bb) return nullptr;
    btRigidBody& bodyA = ba ? *ba->body_ : fixedBody_;
    btRigidBody& bodyB = bb ? *bb->body_ : fixedBody_;
    const btTransform at(btQuaternion::getIdentity(), ToBt(anchor));
    // Both frames are the same world-space anchor seen from each body, so the joint is satisfied
    // as the bodies stand now and nothing jumps. A body centred at (3, 0, 0), unrotated, with the
    // anchor at (5, 0, 0) gets the frame origin (2, 0, 0).
    const btTransform frameA = bodyA.getWorldTransform().inverse() * at;
    const btTransform frameB = bodyB.getWorldTransform().inverse() * at;
    auto* constraint = new btFixedConstraint(bodyA, bodyB, frameA, frameB);
    // The second argument stops the two joined bodies from colliding with each other.
    world_->addConstraint(constraint, true);
    auto* joint = new BulletJoint(constraint, frameA, a, b, fixedStep_);
    joints_[++jointNumber_] = joint;
    return joint;
  }
  void ReleaseJoint(Joint* joint) override {
    // The joint is looked up by address, so a pointer this scene does not hold is ignored without
    // being read.
    for (auto it = joints_.begin(); it != joints_.end(); ++it) {
      if (it->second != joint) continue;
      it->second->Detach(world_.get());
      delete it->second;
      // A break still waiting for FetchResults would name the freed joint.
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.joint == joint; }),
                     pending_.end());
      joints_.erase(it);
      return;
    }
  }

  uint16_t CreateMaterial(const MaterialDesc& desc) override {
    // The first released slot is used again before the list grows. Slot 0 is skipped, as it is
    // never free.
    for (size_t i = 1; i < materialLive_.size(); ++i) {
      if (materialLive_[i]) continue;
      materials_[i] = desc;
      materialLive_[i] = true;
      return static_cast<uint16_t>(i);
    }
    // When the list is full, the new material falls back to the default one, index 0.
    if (materials_.size() >= 0xFFFF) return 0;
    materials_.push_back(desc);
    materialLive_.push_back(true);
    return static_cast<uint16_t>(materials_.size() - 1);
  }
  void UpdateMaterial(uint16_t index, const MaterialDesc& desc) override {
    // Bodies store indices and look the values up per contact, so the change reaches existing
    // bodies as well.
    if (index < materials_.size()) materials_[index] = desc;
  }
  void ReleaseMaterial(uint16_t index) override {
    // Only marks the slot. A body still using the index reads the old values until CreateMaterial
    // fills the slot again.
    if (index > 0 && index < materials_.size()) materialLive_[index] = false;
  }
  MaterialDesc GetMaterial(uint16_t index) const override {
    return index < materials_.size() ? materials_[index] : materials_[0];
  }

  void SetActorPairFlags(Body* a, Body* b, uint32_t flags) override {
    if (!a || !b) return;
    // The new flags replace the pair's earlier ones. InterestOf adds the actor groups' flags to
    // them, so 0 here does not silence events the groups ask for.
    pairFlags_[Key(static_cast<BulletBody*>(a), static_cast<BulletBody*>(b))] = flags;
  }
  void SetActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags) override {
    groupPairFlags_[PairKey{std::min(a, b), std::max(a, b)}] = flags;
  }
  void SetGroupCollisionFlag(uint8_t a, uint8_t b, bool collide) override {
    // The table has 32 rows of 32 bits; a larger number would index past it or shift too far.
    if (a >= 32 || b >= 32) return;
    if (collide) {
      filter_.off[a] &= ~(1u << b);
      filter_.off[b] &= ~(1u << a);
    } else {
      filter_.off[a] |= 1u << b;
      filter_.off[b] |= 1u << a;
    }
  }
  std::vector<Body*> OverlapSphereShapes(const Vec3& centre, float radius, uint32_t groupMask) override {
    std::vector<Body*> found;
    btSphereShape sphere(radius);
    // The probe never joins the world: contactPairTest runs the exact test between it and one body
    // directly, so the query leaves no pairs or contacts behind.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    struct Hit : btCollisionWorld::ContactResultCallback {
      bool hit = false;
      btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        hit = true;
        return 0;
      }
    };
    // Walking the map gives creation order and names each body once, however many contacts it has.
    // Every dynamic body of the chosen groups is tested; distant ones are not sorted out
    // beforehand.
    for (auto& [number, body] : bodies_) {
      if (!body->dynamic_ || !(groupMask & (1u << body->group_))) continue;
      Hit hit;
      world_->contactPairTest(&probe, body->body_, hit);
      if (hit.hit) found.push_back(body);
    }
    return found;
  }

  void SetDebugRenderable(bool on) override { debug_ = on; }
  const DebugRenderable* GetDebugRenderable() override {
    if (!debug_) return nullptr;
    // The geometry is rebuilt on each call into the same object, so the pointer answered earlier
    // then shows the new contents.
    geometry_.points.clear();
    geometry_.lines.clear();
    geometry_.triangles.clear();
    drawer_.out = &geometry_;
    // The drawer is attached for this one drawing only.
    world_->setDebugDrawer(&drawer_);
    world_->debugDrawWorld();
    world_->setDebugDrawer(nullptr);
    return &geometry_;
  }

  static PairKey Key(const BulletBody* a, const BulletBody* b) {
    return {std::min(a->number_, b->number_), std::max(a->number_, b->number_)};
  }

  btDiscreteDynamicsWorld* World() { return world_.get(); }
  float FixedStep() const { return fixedStep_; }

 private:
  friend class BulletBody;
  friend bool CombinedMaterialCallback(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                       const btCollisionObjectWrapper*, int, int);
  // One manifold whose bodies touch. A pair can have several, for instance when a compound is
  // involved. `a` is always the body created first.
  struct Touch {
    PairKey key;
    BulletBody* a;
    BulletBody* b;
    btPersistentManifold* manifold;
    bool swapped;  // the manifold's body 0 is b
    int order;     // the dispatcher's
  };
  // One report waiting for delivery. A set `joint` makes it a break; otherwise `trigger` separates
  // trigger events from contacts.
  struct Pending {
    Body* a = nullptr;
    Body* b = nullptr;
    Joint* joint = nullptr;
    uint32_t events = 0;
    bool trigger = false;
    float impulse = 0.0f;
    // An offset, not a pointer, because the point list can move in memory while later reports add
    // to it.
    uint32_t first = 0, count = 0;  // in pendingPoints_
  };

  // The events asked for, by the pair itself or by its two actor groups. A pair nobody registered
  // yields 0 and gives no contact reports.
  uint32_t InterestOf(const Touch& t) const {
    uint32_t flags = 0;
    if (auto it = pairFlags_.find(t.key); it != pairFlags_.end()) flags |= it->second;
    const PairKey groups{std::min(t.a->actorGroup_, t.b->actorGroup_), std::max(t.a->actorGroup_, t.b->actorGroup_)};
    if (auto it = groupPairFlags_.find(groups); it != groupPairFlags_.end()) flags |= it->second;
    return flags;
  }

  void Report(const Touch& t, uint32_t contactEvent, uint32_t triggerEvent) {
    // Trigger events are sent whether or not the pair asked for contacts. If both bodies are
    // triggers, the one created first is reported as the trigger. A lasting touch brings a zero
    // event and sends nothing.
    if (t.a->trigger_ || t.b->trigger_) {
      BulletBody* trigger = t.a->trigger_ ? t.a : t.b;
      BulletBody* other = trigger == t.a ? t.b : t.a;
      if (triggerEvent) pending_.push_back({trigger, other, nullptr, triggerEvent, true});
      return;
    }
    // Drops what nobody asked for: with start and end wanted (0x2 | 0x4 = 0x6), a lasting touch
    // (0x8) gives 0 and ends here.
    const uint32_t events = InterestOf(t) & contactEvent;
    if (!events) return;
    Pending p{t.a, t.b, nullptr, events, false};
    p.first = static_cast<uint32_t>(pendingPoints_.size());
    // A touch that ended comes from the last step's list, and Bullet may have freed its manifold
    // since; it must not be read.
    if (contactEvent != kNotifyEndTouch) AddPoints(t);
    p.count = static_cast<uint32_t>(pendingPoints_.size()) - p.first;
    pending_.push_back(p);
  }

  // The points of every manifold of the pair, a patch each (the manifolds
  // of one pair follow each other in `next_`).
  void AddPoints(const Touch& t) {
    uint32_t patch = 0;
    // Starts at `t` and runs on within `next_`, so `t` has to be an element of that list and the
    // first of its pair. CollectReports passes it that way for starting and lasting touches.
    for (const Touch* m = &t; m != next_.data() + next_.size() && m->key == t.key; ++m, ++patch) {
      for (int c = 0; c < m->manifold->getNumContacts(); ++c) {
        const btManifoldPoint& point = m->manifold->getContactPoint(c);
        // The same limit that decides whether a manifold touches at all. Bullet also keeps points
        // that are slightly apart; those with a gap above 0.01 are not contacts here.
        if (point.getDistance() > 0.01f) continue;
        // Bullet's normal points from body 1 to body 0, its position on body 1.
        const btVector3 normal = m->swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
        // The position is taken on the report's `b`: when the order was swapped, `b` is the
        // manifold's body 0, whose points Bullet calls A's, and the normal is turned round to
        // match.
        const btVector3& onB = m->swapped ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
        pendingPoints_.push_back({patch, FromBt(normal), FromBt(onB)});
      }
    }
  }

  // Touching pairs from the persistent manifolds, compared with the last
  // step's: new ones start, kept ones touch, missing ones end.
  void CollectReports() {
    std::vector<Touch>& now = next_;  // kept from step to step: no allocation once grown
    now.clear();
    const int count = dispatcher_.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(i);
      bool touching = false;
      for (int c = 0; c < manifold->getNumContacts() && !touching; ++c)
        touching = manifold->getContactPoint(c).getDistance() <= 0.01f;
      if (!touching) continue;
      auto* a = static_cast<BulletBody*>(manifold->getBody0()->getUserPointer());
      auto* b = static_cast<BulletBody*>(manifold->getBody1()->getUserPointer());
      if (!a || !b) continue;
      // Bullet lists the two bodies in its own order; putting the older one first gives the pair
      // one key from step to step.
      const bool swapped = a->number_ > b->number_;
      if (swapped) std::swap(a, b);
      now.push_back({Key(a, b), a, b, manifold, swapped, i});
    }
    // A pair's manifolds keep the dispatcher's order (and no sort buffer is
    // taken: a step allocates nothing once grown).
    std::sort(now.begin(), now.end(), [](const Touch& x, const Touch& y) {
      return x.key == y.key ? x.order < y.order : x.key < y.key;
    });
    // Both lists are sorted by key, so one walk along the two compares them. With 1-2 and 1-3
    // before and 1-3 and 2-3 now, 1-2 ends, 1-3 goes on and 2-3 starts, in that order.
    size_t i = 0, j = 0;
    // The index after the last manifold of the pair at `k`. A pair is reported once, whatever
    // number of manifolds it has. `k` has to be inside the list.
    const auto nextPair = [&](size_t k) {
      const PairKey key = now[k].key;
      while (k < now.size() && now[k].key == key) ++k;
      return k;
    };
    while (i < touching_.size() || j < now.size()) {
      if (j == now.size() || (i < touching_.size() && touching_[i].key < now[j].key)) {
        Report(touching_[i++], kNotifyEndTouch, kTriggerLeave);
      } else if (i == touching_.size() || now[j].key < touching_[i].key) {
        Report(now[j], kNotifyStartTouch, kTriggerEnter);
        j = nextPair(j);
      } else {
        Report(now[j], kNotifyTouch, 0);
        ++i;
        j = nextPair(j);
      }
    }
    touching_.clear();
    // One entry per pair is enough to compare with next time, and taking them in order keeps this
    // list sorted, as the walk above needs.
    for (size_t k = 0; k < now.size(); k = nextPair(k)) touching_.push_back(now[k]);
    // Breaks are queued after the contacts, in the order the joints were created.
    for (auto& [number, joint] : joints_) {
      // Bullet disables a constraint when its threshold is exceeded, which is the sign of a break
      // looked for here.
      if (joint->reportedBroken || !joint->constraint_ || joint->constraint_->isEnabled()) continue;
      joint->reportedBroken = true;
      Pending p{nullptr, nullptr, joint, 0, false};
      // Bullet clears the row's impulse on the steps after the break; it was
      // at least the threshold.
      p.impulse = static_cast<float>(std::max(std::fabs(joint->constraint_->internalGetAppliedImpulse()),
                                              joint->constraint_->getBreakingImpulseThreshold()));
      pending_.push_back(p);
    }
  }

  Reports* reports_;
  float fixedStep_;
  int32_t maxSteps_;
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_{&configuration_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  GroupFilter filter_;
  // Holds pointers to the five members above it. Being declared after them, it is destroyed before
  // them.
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::map<uint64_t, BulletBody*> bodies_;  // by creation number
  std::map<uint64_t, BulletJoint*> joints_;
  uint64_t bodyNumber_ = 0;
  uint64_t jointNumber_ = 0;
  std::vector<MaterialDesc> materials_;
  std::vector<bool> materialLive_;
  std::map<PairKey, uint32_t> pairFlags_;
  std::map<PairKey, uint32_t> groupPairFlags_;
  // The pairs touching after the last Simulate, one entry each, sorted by key. The manifold
  // pointers in it may be out of date.
  std::vector<Touch> touching_;
  // All touching manifolds of the current step; AddPoints relies on the entries of one pair being
  // neighbours.
  std::vector<Touch> next_;
  std::vector<Pending> pending_;
  std::vector<Pending> delivering_;
  std::vector<ContactPoint> pendingPoints_;
  std::vector<ContactPoint> deliveringPoints_;
  btRigidBody fixedBody_{0.0f, nullptr, nullptr};  // the world side of a joint
  DebugRenderable geometry_;
  LineCollector drawer_;
  int64_t profile_ = -1;
  bool debug_ = false;
};

BulletBody::~BulletBody() {
  // The rigid body refers to the motion state and the shapes, so it goes first. A compound does
  // not own its children, which is why they are in the list beside it. For an actor refused
  // half-way the pointers are null and the list is empty.
  delete body_;
  delete motion_;
  for (btCollisionShape* shape : ownedShapes_) delete shape;
}

void BulletBody::MoveGlobalPose(const Pose& pose) {
  const btTransform t = ToBt(pose) * toCentre_;
  // A kinematic body is moved through its motion state: the next step reads the target from there
  // and derives a velocity from the distance, so bodies in the way are pushed. Until then
  // GetGlobalPose answers the old place.
  if (kinematic_ && motion_) {
    motion_->setWorldTransform(t);
    return;
  }
  // Any other body is placed at once and keeps its velocity. The motion state follows, and the
  // bounding box is updated so that the broadphase knows the new place.
  body_->setWorldTransform(t);
  if (motion_) motion_->setWorldTransform(t);
  scene_->World()->updateSingleAabb(body_);
}

void BulletBody::SetGroup(uint8_t group) {
  if (group >= 32 || group == group_) return;
  group_ = group;
  // The pair cache keeps pairs of the old group: out and in again.
  scene_->World()->removeRigidBody(body_);
  scene_->World()->addRigidBody(body_);
}

void BulletBody::SetKinematic(bool on) {
  // A static body never becomes kinematic. A repeated call changes nothing.
  if (!dynamic_ || on == kinematic_) return;
  kinematic_ = on;
  btDiscreteDynamicsWorld* world = scene_->World();
  // Taken out while its mass and flags change, because addRigidBody decides from them how the
  // world treats the body, gravity included.
  world->removeRigidBody(body_);
  if (on) {
    body_->setMassProps(0, btVector3(0, 0, 0));
    body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Set before the body goes back in. Without mass Bullet counts it as static and would put it
    // to sleep on adding; this state is the one it leaves alone.
    body_->setActivationState(DISABLE_DEACTIVATION);
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    // The next step takes the pose from the motion state, so that has to start from where the body
    // is now.
    if (motion_) motion_->setWorldTransform(body_->getWorldTransform());
  } else {
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body_->setMassProps(mass_, inertia_);
    // Forced, because the ordinary setter refuses to leave the state that disables deactivation.
    body_->forceActivationState(ACTIVE_TAG);
  }
  body_->updateInertiaTensor();
  world->addRigidBody(body_);
}

float VolumeOf(const ShapeDesc& shape) {
  constexpr float kPi = 3.14159265f;
  switch (shape.type) {
    case ShapeType::kBox:
      // The sizes are half extents, so each edge is twice the value: 1, 2, 3 gives 8 * 6 = 48.
      return 8.0f * shape.size[0] * shape.size[1] * shape.size[2];
    case ShapeType::kSphere:
      return 4.0f / 3.0f * kPi * shape.size[0] * shape.size[0] * shape.size[0];
    case ShapeType::kCapsule:
      // A cylinder of the given height plus two half spheres, with pi * r * r taken out of both
      // terms.
      return kPi * shape.size[0] * shape.size[0] * (shape.size[1] + 4.0f / 3.0f * shape.size[0]);
    case ShapeType::kConvex: {
      // The hull's bounding box, halved: a cheap stand-in for its volume.
      if (!shape.convex || shape.convex->GetPoints().empty()) return 0.0f;
      Vec3 lo = shape.convex->GetPoints()[0], hi = lo;
      for (const Vec3& p : shape.convex->GetPoints()) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      // A hull whose points span 2 by 2 by 2 counts as 4.
      return 0.5f * (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    }
    default:
      // Planes and height fields have no volume, so they add no mass.
      return 0.0f;
  }
}

// The shape's centre in its body's frame (a hull's: its bounding box's, as
// its volume is).
btVector3 CentreOf(const ShapeDesc& shape) {
  btVector3 centre(0, 0, 0);
  if (shape.type == ShapeType::kConvex && shape.convex && !shape.convex->GetPoints().empty()) {
    Vec3 lo = shape.convex->GetPoints()[0], hi = lo;
    for (const Vec3& p : shape.convex->GetPoints()) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Points from 0 to 2 along x give a centre at 1. The other shapes are centred on their own
    // origin and keep (0, 0, 0).
    centre = ToBt(Vec3{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)});
  }
  return ToBt(shape.local) * centre;
}

// Builds the Bullet shape, which then belongs to the caller, or answers null for one that cannot
// be made. `offset` receives what has to be added to the shape's local pose; it is the identity
// except for height fields.
btCollisionShape* MakeShape(const ShapeDesc& shape, btTransform* offset, bool dynamic) {
  *offset = btTransform::getIdentity();
  switch (shape.type) {
    case ShapeType::kPlane:
      // A plane is endless and has no mass, so only a static body can have one.
      if (dynamic) return nullptr;
      return new btStaticPlaneShape(btVector3(shape.size[0], shape.size[1], shape.size[2]), shape.size[3]);
    case ShapeType::kSphere:
      return new btSphereShape(shape.size[0]);
    case ShapeType::kBox:
      return new btBoxShape(btVector3(shape.size[0], shape.size[1], shape.size[2]));
    case ShapeType::kCapsule:
      return new btCapsuleShape(shape.size[0], shape.size[1]);
    case ShapeType::kConvex: {
      if (!shape.convex) return nullptr;
      auto* hull = new btConvexHullShape();
      // False puts off the bounding box, which is then computed once for all the points.
      for (const Vec3& p : shape.convex->GetPoints()) hull->addPoint(ToBt(p), false);
      hull->recalcLocalAabb();
      return hull;
    }
    case ShapeType::kHeightField: {
      auto* field = static_cast<BulletHeightField*>(shape.heightField);
      // Static bodies only, and at least one cell, which takes two rows and two columns.
      if (!field || dynamic || field->GetRows() < 2 || field->GetColumns() < 2) return nullptr;
      // Samples from -10 to 30 at a scale of 0.5 give -5 and 15, so the shape is raised by 5 below
      // to put height 0 back at the origin.
      const float lo = field->Lowest() * shape.heightScale;
      const float hi = field->Highest() * shape.heightScale;
      auto* terrain = new btHeightfieldTerrainShape(static_cast<int>(field->GetRows()),
                                                    static_cast<int>(field->GetColumns()), field->Data(),
                                                    shape.heightScale, lo, hi, 1, false);
      // The height factor stays 1 because heightScale was already given to the shape.
      terrain->setLocalScaling(btVector3(shape.rowScale, 1.0f, shape.columnScale));
      // Bullet centres the field on its bounds; the descriptor's origin is
      // its first sample at height 0.
      offset->setOrigin(btVector3((field->GetRows() - 1) * shape.rowScale * 0.5f, (lo + hi) * 0.5f,
                                  (field->GetColumns() - 1) * shape.columnScale * 0.5f));
      return terrain;
    }
  }
  return nullptr;
}

// Goes through the shapes once for mass and centre, builds the Bullet shape, then makes the body
// and adds it to the world. Answers null, leaving nothing behind, when one shape cannot be made.
Body* BulletScene::CreateActor(const BodyDesc& desc) {
  auto* body = new BulletBody(this, ++bodyNumber_);
  body->dynamic_ = desc.dynamic;
  body->actorGroup_ = desc.actorGroup;
  float volume = 0.0f, weighted = 0.0f;
  btVector3 moment(0, 0, 0);  // the shapes' centres weighed by their masses
  std::vector<std::pair<btCollisionShape*, btTransform>> children;
  for (const ShapeDesc& shape : desc.shapes) {
    btTransform offset;
    btCollisionShape* made = MakeShape(shape, &offset, desc.dynamic);
    if (!made) {
      // The shapes made so far do not belong to the body yet, so they are deleted here. The number
      // is handed back as well, so a refused actor leaves no gap.
      for (auto& child : children) delete child.first;
      delete body;
      --bodyNumber_;
      return nullptr;
    }
    if (shape.flags & (kShapeTriggerEnter | kShapeTriggerLeave)) body->trigger_ = true;
    children.push_back({made, ToBt(shape.local) * offset});
    // One entry per shape, in order, so that the contact callback can use a child's index. An
    // unknown material becomes the default.
    body->materials_.push_back(shape.material < materials_.size() ? shape.material : 0);
    body->group_ = shape.group < 32 ? shape.group : 0;
    const float shapeVolume = VolumeOf(shape);
    // The body's density overrides those of the shapes. `massOfShapes` makes the same choice, so
    // that `moment` divided by it is a true average: mass 1 at x = 0 and mass 2 at x = 3 give 6 /
    // 3 = 2.
    const float shapeMass = shapeVolume * (desc.density > 0.0f ? desc.density : shape.density);
    volume += shapeVolume;
    weighted += shapeVolume * shape.density;
    moment += CentreOf(shape) * shapeMass;
  }
  for (auto& child : children) body->ownedShapes_.push_back(child.first);
  // A moving body turns about its shapes' centre of mass: the shapes are
  // placed about it. One without mass keeps its origin.
  const float massOfShapes = desc.density > 0.0f ? desc.density * volume : weighted;
  if (desc.dynamic && massOfShapes > 0.0f) {
    // One shape's own centre exactly: its shape then needs no compound.
    body->toCentre_.setOrigin(children.size() == 1 ? CentreOf(desc.shapes[0]) : moment / massOfShapes);
    body->fromCentre_ = body->toCentre_.inverse();
    // Moves each shape back by the centre, so the shapes stay where the engine put them although
    // the body's origin has moved.
    for (auto& child : children) child.second = body->fromCentre_ * child.second;
  }
  if (children.empty()) {
    // No shape: a body that touches nothing.
    body->shape_ = new btEmptyShape();
    body->ownedShapes_.push_back(body->shape_);
    body->materials_.push_back(0);
  } else if (children.size() == 1 && children[0].second == btTransform::getIdentity()) {
    body->shape_ = children[0].first;
  } else {
    // Needed for several shapes, or for a single one that is shifted or turned against the body's
    // origin. Children are added in the order of `materials_`.
    auto* compound = new btCompoundShape(true, static_cast<int>(children.size()));
    for (auto& child : children) compound->addChildShape(child.second, child.first);
    body->ownedShapes_.push_back(compound);
    body->shape_ = compound;
  }
  body->shapeCount_ = static_cast<int32_t>(desc.shapes.size());
  const btTransform pose = ToBt(desc.pose) * body->toCentre_;
  if (desc.dynamic) {
    body->mass_ = massOfShapes;
    // Bullet takes a body of mass 0 for a static one, so a dynamic body whose shapes weigh nothing
    // gets mass 1.
    if (body->mass_ <= 0.0f) body->mass_ = 1.0f;
    body->shape_->calculateLocalInertia(body->mass_, body->inertia_);
  }
  body->motion_ = new btDefaultMotionState(pose);
  btRigidBody::btRigidBodyConstructionInfo info(desc.dynamic ? body->mass_ : 0.0f, body->motion_, body->shape_,
                                                 desc.dynamic ? body->inertia_ : btVector3(0, 0, 0));
  // Bullet holds one material per body, here the first shape's. CombinedMaterialCallback replaces
  // these values at each contact between two bodies of the scene.
  const MaterialDesc& material = materials_[body->materials_[0]];
  info.m_friction = material.dynamicFriction;
  info.m_restitution = material.restitution;
  info.m_linearDamping = std::clamp(desc.linearDamping, 0.0f, 1.0f);
  info.m_angularDamping = std::clamp(desc.angularDamping, 0.0f, 1.0f);
  body->body_ = new btRigidBody(info);
  // Has to be set before addRigidBody, which can call GroupFilter at once; without the pointer the
  // filter would let every pair through.
  body->body_->setUserPointer(body);
  // Bullet calls the contact callback only if one of the two bodies carries this flag.
  int flags = body->body_->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (!desc.dynamic) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (body->trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->body_->setCollisionFlags(flags);
  for (const ShapeDesc& shape : desc.shapes) {
    if (!(shape.flags & kShapeContinuous) || !desc.dynamic) continue;
    btVector3 centre;
    btScalar radius;
    body->shape_->getBoundingSphere(centre, radius);
    // One continuous shape switches the swept test on for the whole body, sized by its bounding
    // sphere: with a radius of 2, moves beyond 1 in a step are swept with a sphere of radius 0.8.
    body->body_->setCcdMotionThreshold(radius * 0.5f);
    body->body_->setCcdSweptSphereRadius(radius * 0.4f);
    break;
  }
  body->userData = desc.userData;
  world_->addRigidBody(body->body_);
  bodies_[body->number_] = body;
  // Comes last, as SetKinematic takes the body out of the world and puts it back, and relies on
  // the mass and inertia stored above.
  if (desc.dynamic && (desc.bodyFlags & kBodyKinematic)) body->SetKinematic(true);
  return body;
}

float Combined(Combine mode, float a, float b) {
  switch (mode) {
    case Combine::kMinimum:
      return std::min(a, b);
    case Combine::kMultiply:
      return a * b;
    case Combine::kMaximum:
      return std::max(a, b);
    case Combine::kAverage:
    default:
      // For 0.5 and 0.2 the average is 0.35, the minimum 0.2, the product 0.1 and the maximum 0.5.
      // An unknown mode is averaged.
      return 0.5f * (a + b);
  }
}

// Called by Bullet for each new or refreshed contact point, to replace the friction and
// restitution it worked out from the two bodies. Static friction takes no part.
bool CombinedMaterialCallback(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                              const btCollisionObjectWrapper* w1, int, int) {
  const auto* b0 = static_cast<const BulletBody*>(w0->getCollisionObject()->getUserPointer());
  const auto* b1 = static_cast<const BulletBody*>(w1->getCollisionObject()->getUserPointer());
  if (!b0 || !b1 || b0->scene_ != b1->scene_) return false;
  auto materialOf = [](const BulletBody* b, const btCollisionObjectWrapper* w) {
    // The body's own shape is asked, because inside a compound the wrapper shows the child. Its
    // index then picks the child's material; a body with a single shape uses entry 0.
    const bool compound = b->shape_->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    size_t index = compound && w->m_index >= 0 ? static_cast<size_t>(w->m_index) : 0;
    if (index >= b->materials_.size()) index = 0;
    return b->scene_->GetMaterial(b->materials_[index]);
  };
  const MaterialDesc m0 = materialOf(b0, w0), m1 = materialOf(b1, w1);
  // The stronger mode of the two wins (average < minimum < multiply < maximum).
  const Combine friction = std::max(m0.frictionCombine, m1.frictionCombine);
  const Combine restitution = std::max(m0.restitutionCombine, m1.restitutionCombine);
  point.m_combinedFriction = Combined(friction, m0.dynamicFriction, m1.dynamicFriction);
  point.m_combinedRestitution = Combined(restitution, m0.restitution, m1.restitution);
  return true;
}

class BulletSdk final : public Sdk {
 public:
  explicit BulletSdk(Allocator* allocator) {
    g_sdkExists = true;
    if (allocator) {
      // The hooks are installed before the SDK makes its first Bullet object, so that each block
      // is freed by the allocator it came from.
      g_allocator = allocator;
      btAlignedAllocSetCustom(HookAllocate, HookFree);
    }
    gContactAddedCallback = CombinedMaterialCallback;
  }
  ~BulletSdk() override {
    // Scenes go first: their terrain shapes still point into the height fields, and their Bullet
    // memory has to go back through the hooks removed further down.
    for (BulletScene* scene : scenes_) delete scene;
    for (BulletMesh* mesh : meshes_) delete mesh;
    for (BulletHeightField* field : fields_) delete field;
    gContactAddedCallback = nullptr;
    if (g_allocator) {
      btAlignedAllocSetCustom(nullptr, nullptr);
      g_allocator = nullptr;
    }
    g_sdkExists = false;
  }
  Backend GetBackend() const override { return Backend::kBullet; }
  // The parameters have no counterpart here and are ignored.
  void SetParameter(int32_t, float) override {}
  Scene* CreateScene(const SceneDesc& desc) override {
    if (desc.hardware) return nullptr;
    auto* scene = new BulletScene(desc);
    scenes_.push_back(scene);
    return scene;
  }
  void ReleaseScene(Scene* scene) override {
    auto it = std::find(scenes_.begin(), scenes_.end(), scene);
    if (it == scenes_.end()) return;
    // Takes all the scene's bodies and joints with it; pointers to them end here.
    delete *it;
    scenes_.erase(it);
  }
  ConvexMesh* CreateConvexMesh(ReadStream& stream) override {
    std::vector<Vec3> points;
    if (!ReadCookedPoints(stream, &points)) return nullptr;
    meshes_.push_back(new BulletMesh(std::move(points)));
    return meshes_.back();
  }
  void ReleaseConvexMesh(ConvexMesh* mesh) override {
    auto it = std::find(meshes_.begin(), meshes_.end(), mesh);
    if (it == meshes_.end()) return;
    delete *it;
    meshes_.erase(it);
  }
  HeightField* CreateHeightField(const HeightFieldDesc& desc) override {
    // The sample count has to match exactly, because BulletHeightField reads rows * columns
    // samples without checking.
    if (desc.rows < 2 || desc.columns < 2 || desc.samples.size() != static_cast<size_t>(desc.rows) * desc.columns)
      return nullptr;
    fields_.push_back(new BulletHeightField(desc));
    return fields_.back();
  }
  void ReleaseHeightField(HeightField* field) override {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end()) return;
    // Bodies standing on this field have to be released before it, as their shapes read its
    // samples.
    delete *it;
    fields_.erase(it);
  }
  bool CookConvexMesh(const std::vector<Vec3>& points, WriteStream& out) override {
    return WriteCookedPoints(points, out);
  }

 private:
  std::vector<BulletScene*> scenes_;
  std::vector<BulletMesh*> meshes_;
  std::vector<BulletHeightField*> fields_;
};

}  // namespace bullet_detail

std::unique_ptr<Sdk> CreateRecordingSdk(Allocator* allocator);

std::unique_ptr<Sdk> CreateSdk(Backend backend, Allocator* allocator) {
  // Answered before the test below, so a recording SDK can be made while a Bullet one exists.
  if (backend == Backend::kRecording) return CreateRecordingSdk(allocator);
  if (bullet_detail::g_sdkExists) return nullptr;
  return std::make_unique<bullet_detail::BulletSdk>(allocator);
}

}  // namespace plat::physics
