/*
 * Wraps SDK bodies as actors whose changes are delayed until the world processes them. A new actor
 * is pending: its setters and shape calls fill a description, which ActivateActor turns into a
 * body and then discards. Forces, poses and other run-time changes go as commands into the world's
 * buffer, and ReadBack copies results from the body into the wrapper. The manager owns the actors
 * through its lists, and released ones wait in toFree_ until Retire deletes them. The helpers at
 * the end turn oriented box records into box shapes for an actor.
 */
#include "physics/PhysicsActor.h"

#include <algorithm>
#include <cmath>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsCommands.h"
#include "physics/PhysicsMemory.h"
#include "physics/XWorld.h"
#include "render/Device/REBoxTests.h"
#include "render/Geometry/REGeometry.h"
#include "render/Geometry/REOrientedBox.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelLinks.h"

namespace pp = plat::physics;

pp::Vec3 ToSdk(const TEVector3& v) { return {v.x, v.y, v.z}; }
TEVector3 FromSdk(const pp::Vec3& v) { return {v.x, v.y, v.z}; }

// The rotation is copied component by component in x, y, z, w order, with no change of axes or
// units; FromSdkPose is the exact reverse.
pp::Pose ToSdkPose(const PhysicsPose& pose) {
  return {ToSdk(pose.position), {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w}};
}

PhysicsPose FromSdkPose(const pp::Pose& pose) {
  PhysicsPose out;
  out.position = FromSdk(pose.position);
  out.rotation = {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w};
  return out;
}

// ---------------------------------------------------------------------------
// The actor.

TXActor::TXActor(TXWorld* world)
    : heap_(GetThreadHeap()), world_(world), description_(std::make_unique<NewActorDescription>()) {
  // ActivateActor hands the address of this record to the body as userData, so the record leads
  // from a body back to its wrapper.
  userRecord_.owner = this;
}

TXActor::~TXActor() = default;

// The description exists from construction until ActivateActor resets it, so its presence is the
// test for pending. Setters that get false drop their change after this warning.
bool TXActor::IsPendingWithDescription(const char* operation) const {
  if (description_) return true;
  PhysicsWarn("Ignoring %s, actor %s is no longer pending!\n", operation, name_.c_str());
  return false;
}

void TXActor::MakeDynamic(float density, bool kinematic) {
  if (!IsPendingWithDescription("MakeDynamic")) return;
  description_->body.density = density;
  // kind_ and the description's kind change together, because activation copies the description's
  // kind over kind_. The last of MakeDynamic and MakeStaticTrigger wins.
  description_->kind = kind_ = kinematic ? kKinematic : kDynamic;
}

void TXActor::MakeStaticTrigger() {
  if (!IsPendingWithDescription("MakeStaticTrigger")) return;
  description_->kind = kind_ = kStaticTrigger;
}

// The typed shape calls end here, where pose, name and the pending check are handled once. Calls
// add up: each one appends another shape to the same body.
void TXActor::AddShape(pp::ShapeDesc shape, const PhysicsPose& local, const char* name) {
  if (!IsPendingWithDescription("AddShape")) return;
  // The vector may grow, so the push runs under the actor's own heap instead of whichever heap the
  // calling thread has in force.
  TEHeapScopeGuard scope(heap_);
  shape.local = ToSdkPose(local);
  shape.name = name;
  description_->body.shapes.push_back(shape);
}

void TXActor::AddPlaneShape(const TEVector4& plane, const char* name) {
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kPlane;
  shape.size[0] = plane.x;
  shape.size[1] = plane.y;
  shape.size[2] = plane.z;
  shape.size[3] = plane.w;
  AddShape(shape, PhysicsPose{}, name);
}

void TXActor::AddBoxShape(const TEVector3& dimensions, const PhysicsPose& local, const char* name) {
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kBox;
  // Callers pass full edge lengths while the shape description holds half sizes: 2 by 4 by 6 is
  // stored as 1, 2, 3.
  shape.size[0] = dimensions.x * 0.5f;
  shape.size[1] = dimensions.y * 0.5f;
  shape.size[2] = dimensions.z * 0.5f;
  AddShape(shape, local, name);
}

void TXActor::AddSphereShape(float radius, const PhysicsPose& local, const char* name) {
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kSphere;
  shape.size[0] = radius;
  AddShape(shape, local, name);
}

void TXActor::AddCapsuleShape(float radius, float height, const PhysicsPose& local, const char* name) {
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kCapsule;
  shape.size[0] = radius;
  shape.size[1] = height;
  AddShape(shape, local, name);
}

void TXActor::AddHeightFieldShape(const TXHeightMap& map, int32_t majorStart, int32_t minorStart, int32_t majorEnd,
                                  int32_t minorEnd, const char* name) {
  // Checked here as well as in AddShape, so that no height field is created for a description that
  // would then refuse the shape.
  if (!IsPendingWithDescription("AddHeightFieldShape")) return;
  pp::Sdk* sdk = PXCSystem::GetSdk();
  // Positive extents are needed for the clamps below, whose upper limit would otherwise be
  // negative. Ends above starts keep the row and column counts from wrapping when cast to
  // unsigned.
  if (!sdk || !map.cells || map.majorExtent <= 0 || map.minorExtent <= 0 || majorEnd <= majorStart ||
      minorEnd <= minorStart)
    return;
  pp::HeightFieldDesc desc;
  desc.rows = static_cast<uint32_t>(minorEnd - minorStart);
  desc.columns = static_cast<uint32_t>(majorEnd - majorStart);
  desc.samples.reserve(static_cast<size_t>(desc.rows) * desc.columns);
  // Rows along the minor index, columns along the major; a tile reaching past
  // the map repeats its last cells.
  for (int32_t n = minorStart; n < minorEnd; ++n) {
    for (int32_t m = majorStart; m < majorEnd; ++m) {
      // With a major extent of 64, index 66 reads cell 63 and index -1 reads cell 0.
      const int32_t mm = std::clamp(m, 0, map.majorExtent - 1);
      const int32_t nn = std::clamp(n, 0, map.minorExtent - 1);
      // Minor neighbours are adjacent and major neighbours lie one stride apart: major 2, minor 5
      // and stride 64 give cell 133.
      const uint32_t cell = map.cells[static_cast<size_t>(nn) + static_cast<size_t>(mm) * static_cast<size_t>(map.stride)];
      // Only the low 12 bits of the cell survive, so a height lies between 0 and 4095. The two
      // bits set above are the same for every sample.
      desc.samples.push_back((cell & 0x0FFFu) | (1u << 16) | (1u << 24));
    }
  }
  pp::HeightField* field = sdk->CreateHeightField(desc);
  if (!field) {
    PhysicsWarn("Couldn't create height field for actor %s!\n", name_.c_str());
    return;
  }
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kHeightField;
  shape.heightField = field;
  // Spreads the 12-bit range over 128 units: sample 4095 becomes 128 and sample 2048 about 64.02.
  shape.heightScale = 128.0f / 4095.0f;
  shape.rowScale = 1.0f;
  shape.columnScale = 1.0f;
  shape.flags = 0;
  shape.holeMaterial = 2;
  AddShape(shape, PhysicsPose{}, name);
  // The hold from creation is given up last, once the shape is in the description and the field is
  // registered.
  RegisterHeightField(field);
  ReleaseHeightFieldHold(field);
}

void TXActor::AddHeightFieldShapeFromDesc(const TXHeightMap& map, const char* name) {
  AddHeightFieldShape(map, 0, 0, map.majorExtent, map.minorExtent, name);
}

void TXActor::AddConvexShape(pp::ConvexMesh* mesh, const PhysicsPose&, const char* name) {
  pp::ShapeDesc shape;
  shape.type = pp::ShapeType::kConvex;
  shape.convex = mesh;
  // Placed at the actor's origin, as every caller gives the identity.
  AddShape(shape, PhysicsPose{}, name);
}

void TXActor::SetInitialPose(const PhysicsPose& pose) {
  if (!IsPendingWithDescription("SetInitialPose")) return;
  // Kept in the wrapper too, so pose_ matches the starting pose before any read-back has happened.
  pose_ = pose;
  description_->body.pose = ToSdkPose(pose);
}

void TXActor::EnableContinuousCollision() {
  if (IsPendingWithDescription("EnableContinuousCollision")) description_->continuousCollision = 1;
}

void TXActor::DetachAfterActivation() {
  if (IsPendingWithDescription("DetachAfterActivation")) description_->detachAfterActivation = 1;
}

void TXActor::SetInitialLinearVelocity(const TEVector3& velocity) {
  if (IsPendingWithDescription("SetInitialLinearVelocity")) description_->initialLinearVelocity = velocity;
}

void TXActor::SetInitialAngularVelocity(const TEVector3& velocity) {
  if (IsPendingWithDescription("SetInitialAngularVelocity")) description_->initialAngularVelocity = velocity;
}

void TXActor::SetShapeGroup(uint8_t group) {
  // Group 0 is the same as setting none, since activation calls SetGroup only for a nonzero value.
  if (IsPendingWithDescription("SetShapeGroup")) description_->shapeGroup = group;
}

void TXActor::SetMaterialIndex(uint16_t index) {
  if (IsPendingWithDescription("SetMaterialIndex")) description_->materialIndex = index;
}

void TXActor::SetActorGroup(uint16_t group) {
  if (IsPendingWithDescription("SetActorGroup")) description_->body.actorGroup = group;
}

void TXActor::TakeDescription(const NewActorDescription& description) {
  // Does nothing, and logs nothing, once the actor has been activated.
  if (!description_) return;
  *description_ = description;
  // The wrapper's own copies must follow the new description, or they would show the old kind and
  // pose until activation or read-back.
  kind_ = description.kind;
  pose_ = FromSdkPose(description.body.pose);
}

namespace {

// Builds a command in the world's buffer on the world's heap; a buffer that
// cannot grow drops it (logged).
template <class T, class... Args>
void Queue(TXWorld* world, Args&&... args) {
  // The buffer may grow while appending, so the append runs on the world's heap.
  TEHeapScopeGuard scope(world->GetHeap());
  if (!world->GetCommandBuffer().Append<T>(static_cast<Args&&>(args)...))
    PhysicsWarn("Physics command buffer full, a command was dropped!\n");
}

}  // namespace

// Works before and after activation. A pending actor's description must change as well, because
// ActivateActor would otherwise put the old kind back.
void TXActor::SetKinematic(bool kinematic) {
  kind_ = kinematic ? kKinematic : kDynamic;
  if (description_) description_->kind = kind_;
  Queue<TXActorSetKinematicCommand>(world_, this, kinematic);
}

void TXActor::RegisterContactInterest(TPXCActor* other, uint32_t flags) {
  // The static_cast is unchecked: other must be a TXActor or null.
  Queue<TXActorRegisterContactInterestCommand>(world_, this, static_cast<TXActor*>(other), flags);
}

void TXActor::SetHasPhysicalPresence(bool present) {
  Queue<TXActorSetHasPhysicalPresenceCommand>(world_, this, present);
}

void TXActor::ChangeCollisionGroup(uint8_t group) { Queue<TXActorChangeCollisionGroupCommand>(world_, this, group); }

// Counts the description's shapes while pending and asks the body afterwards. An actor whose body
// was refused, or whose body was detached, reports 0.
int32_t TXActor::GetShapeCount() const {
  if (description_) return static_cast<int32_t>(description_->body.shapes.size());
  return body_ ? body_->GetShapeCount() : 0;
}

// Zero until activation has produced a body, even if a density has been set.
float TXActor::GetMass() const { return body_ ? body_->GetMass() : 0.0f; }

// This and the calls below only record a command; nothing reaches the body at the time of the
// call.
void TXActor::ApplyForce(const TEVector3& force) { Queue<TXActorApplyForceCommand>(world_, this, force); }

void TXActor::ApplyForceAtWorldPos(const TEVector3& force, const TEVector3& position) {
  Queue<TXActorApplyForceAtWorldPosCommand>(world_, this, force, position);
}

void TXActor::ApplyTorque(const TEVector3& torque) { Queue<TXActorApplyTorqueCommand>(world_, this, torque); }

void TXActor::Sleep() { Queue<TXActorSleepCommand>(world_, this); }

void TXActor::Wake() { Queue<TXActorWakeCommand>(world_, this); }

void TXActor::SetLinearDamping(float damping) { Queue<TXActorSetLinearDampingCommand>(world_, this, damping); }

void TXActor::SetAngularDamping(float damping) { Queue<TXActorSetAngularDampingCommand>(world_, this, damping); }

void TXActor::SetGlobalPose(const PhysicsPose& pose) { Queue<TXActorSetGlobalPoseCommand>(world_, this, pose); }

void TXActor::ReadBack() {
  // Kinematic, static and trigger actors are skipped, and a sleeping body leaves the last values
  // in place. Values whose flag is not set in readBackFlags_ keep their old content too.
  if (!body_ || kind_ != kDynamic || body_->IsSleeping()) return;
  if (readBackFlags_ & kReadPose) pose_ = FromSdkPose(body_->GetGlobalPose());
  if (readBackFlags_ & kReadLinearVelocity) linearVelocity_ = FromSdk(body_->GetLinearVelocity());
  if (readBackFlags_ & kReadAngularVelocity) angularVelocity_ = FromSdk(body_->GetAngularVelocity());
  if (readBackFlags_ & kReadEnergy) kineticEnergy_ = body_->ComputeKineticEnergy();
}

// ---------------------------------------------------------------------------
// The manager.

TXActorManager::~TXActorManager() {
  // Pending actors here were never activated (a step retires the others).
  pp::Scene* scene = world_->GetScene();
  // An actor listed twice would be deleted twice. ActivateActor leaves its actor in pending_, so
  // this relies on Retire having cleared that list after the last activation.
  for (std::vector<TXActor*>* list : {&toFree_, &pending_, &static_, &simulated_}) {
    for (TXActor* actor : *list) {
      // The body goes first because its userData points into the actor deleted on the next line.
      if (scene && actor->body_) scene->ReleaseActor(actor->body_);
      delete actor;
    }
    list->clear();
  }
  for (pp::Body* body : detachedBodies_)
    if (scene) scene->ReleaseActor(body);
  detachedBodies_.clear();
  detachedRecords_.clear();
}

// Keeps the order of the others and does nothing if the actor is absent, which lets Release try
// both active lists without knowing which one applies.
void TXActorManager::Remove(std::vector<TXActor*>& list, TXActor* actor) {
  list.erase(std::remove(list.begin(), list.end(), actor), list.end());
}

// The manager owns the new actor; callers give it back through Release and must not delete it.
TXActor* TXActorManager::Create() {
  auto* actor = new TXActor(world_);
  pending_.push_back(actor);
  return actor;
}

// Creates the body from the description and moves the actor to its next list. A second call, or
// one for an actor released while pending, returns at once.
void TXActorManager::ActivateActor(TXActor* actor) {
  if (actor->state_ != TPXCActor::kPending || !actor->description_) return;
  pp::Scene* scene = world_->GetScene();
  NewActorDescription& d = *actor->description_;
  int32_t material = world_->GetSceneMaterial(d.materialIndex);
  // An undefined material falls back to index 0, so the actor is still created.
  if (material < 0) {
    PhysicsWarn("Actor %s names material %u, which is not defined!\n", actor->name_.c_str(), d.materialIndex);
    material = 0;
  }
  uint32_t addFlags = d.continuousCollision ? pp::kShapeContinuous : 0u;
  if (d.kind == TPXCActor::kStaticTrigger) addFlags |= pp::kShapeTriggerEnter | pp::kShapeTriggerLeave;
  // Flags are added to what a shape already has, but a nonzero actor material replaces the shape's
  // own. With no flags and material 0 the shapes stay as described.
  if (addFlags || material) {
    for (pp::ShapeDesc& shape : d.body.shapes) {
      shape.flags |= addFlags;
      shape.material = static_cast<uint16_t>(material);
    }
  }
  const bool moving = d.kind == TPXCActor::kKinematic || d.kind == TPXCActor::kDynamic;
  d.body.dynamic = moving;
  // These values overwrite whatever the description held for moving bodies. The others get density
  // 0, even if MakeDynamic set one before the kind changed.
  if (moving) {
    d.body.wakeCounter = 0.4f;
    d.body.linearDamping = 0.0f;
    d.body.angularDamping = 0.05f;
    d.body.solverIterations = 2;
  } else {
    d.body.density = 0.0f;
  }
  d.body.userData = &actor->userRecord_;
  pp::Body* body = scene ? scene->CreateActor(d.body) : nullptr;
  actor->kind_ = d.kind;
  // Set even if the scene refused the body, so the actor leaves the pending state and can still be
  // released in the normal way.
  actor->state_ = TPXCActor::kActive;
  const bool detach = d.detachAfterActivation != 0;
  if (!body) {
    // Refused: the actor stays without a body, skipped by commands and read-back.
    PhysicsWarn("Couldn't create actor %s!\n", actor->name_.c_str());
  } else {
    if (d.shapeGroup) body->SetGroup(d.shapeGroup);
    // Initial velocities reach dynamic bodies only. For those the kinematic flag is also cleared,
    // in case the description's body flags carry it.
    if (d.kind == TPXCActor::kKinematic) {
      body->RaiseBodyFlag(pp::kBodyKinematic);
    } else if (d.kind == TPXCActor::kDynamic) {
      body->ClearBodyFlag(pp::kBodyKinematic);
      body->SetLinearVelocity(ToSdk(d.initialLinearVelocity));
      body->SetAngularVelocity(ToSdk(d.initialAngularVelocity));
    }
  }
  // Copied out because d refers to the description destroyed on the next line; detach was read
  // earlier for the same reason.
  const int32_t kind = d.kind;
  actor->description_.reset();
  actor->body_ = body;
  // Only plain static actors go to static_. Triggers and kinematic actors join simulated_, where
  // ReadBack passes over them by kind.
  if (!detach) {
    (kind == TPXCActor::kStatic ? static_ : simulated_).push_back(actor);
    return;
  }
  // Detached: the world keeps the body with a record of its own; the wrapper
  // is freed with the step's released actors (commands queued for it in this
  // step find it released).
  if (body) {
    // The actor's own record dies with the wrapper, so the body is pointed at a new one with no
    // owner but the same entity. The body holds that record's address, so an entry must neither
    // move nor go away while its body lives.
    detachedBodies_.push_back(body);
    detachedRecords_.push_back({nullptr, actor->userRecord_.entity});
    body->userData = &detachedRecords_.back();
  }
  // Cleared before the actor enters toFree_; otherwise Retire would release the body that is meant
  // to stay.
  actor->body_ = nullptr;
  actor->MarkReleased();
  toFree_.push_back(actor);
}

void TXActorManager::Release(TXActor* actor) {
  // A second release would put the actor into toFree_ twice and have it deleted twice, so it is
  // ignored.
  if (!actor || actor->state_ == TPXCActor::kReleased) return;
  if (actor->state_ == TPXCActor::kPending) {
    Remove(pending_, actor);
  } else {
    Remove(static_, actor);
    Remove(simulated_, actor);
  }
  // Deletion waits for Retire because queued commands may still hold this pointer.
  actor->MarkReleased();
  toFree_.push_back(actor);
}

void TXActorManager::ReadBack() {
  for (TXActor* actor : simulated_) actor->ReadBack();
}

// Ends the life of released actors, bodies before wrappers, since a body's userData points into
// its wrapper.
void TXActorManager::Retire() {
  pp::Scene* scene = world_->GetScene();
  for (TXActor* actor : toFree_) {
    if (scene && actor->body_) scene->ReleaseActor(actor->body_);
    delete actor;
  }
  toFree_.clear();
  // Drops the entries, not the actors: activated ones are owned by other lists by now. An actor
  // not yet activated would lose its owner here, so activation has to come first.
  pending_.clear();
}

// Clears the entity in the records of detached bodies, so they do not keep a pointer to it after
// it is gone. Records inside actors are not touched.
void TXActorManager::ForgetEntity(void* entity) {
  if (!entity) return;
  for (ActorUserRecord& record : detachedRecords_)
    if (record.entity == entity) record.entity = nullptr;
}

// ---------------------------------------------------------------------------

void CloneNewActorDescription(const NewActorDescription& from, NewActorDescription* to) {
  to->continuousCollision = from.continuousCollision;
  to->detachAfterActivation = from.detachAfterActivation;
  to->initialLinearVelocity = from.initialLinearVelocity;
  to->initialAngularVelocity = from.initialAngularVelocity;
  to->shapeGroup = from.shapeGroup;
  to->materialIndex = from.materialIndex;
  to->kind = from.kind;
  // The body starts from defaults and takes over the members listed below. userData stays out, so
  // a clone never points at another actor's record; activation fills it in.
  to->body = pp::BodyDesc{};
  to->body.pose = from.body.pose;
  to->body.dynamic = from.body.dynamic;
  to->body.density = from.body.density;
  to->body.bodyFlags = from.body.bodyFlags;
  // Every shape kind the SDK layer has is one a clone keeps.
  to->body.shapes = from.body.shapes;
}

namespace {

// Accepts lengths from 0.999 to 1.001. A component that is not a number fails the comparison.
bool UnitLength(const TEVector3& v) {
  return std::fabs(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - 1.0f) <= 0.001f;
}

TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEVector3 Normalised(const TEVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back unchanged instead of being divided by zero.
  return length > 0.0f ? TEVector3{v.x / length, v.y / length, v.z / length} : v;
}

// The rotation whose matrix columns are the axes (trace method; the largest
// diagonal element when the trace is negative).
TEQuaternion RotationOfAxes(const TEVector3 axes[3]) {
  const float m00 = axes[0].x, m10 = axes[0].y, m20 = axes[0].z;
  const float m01 = axes[1].x, m11 = axes[1].y, m21 = axes[1].z;
  const float m02 = axes[2].x, m12 = axes[2].y, m22 = axes[2].z;
  const float trace = m00 + m11 + m22;
  TEQuaternion q;
  if (trace > 0.0f) {
    // Here s is four times w. The identity has trace 3, so s is 4, w is 1 and the rest are 0.
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // For a half turn about x the diagonal is 1, -1, -1 and the trace -1: s is 4, x is 1 and the
    // others are 0. Choosing the largest diagonal element keeps s well away from zero as a
    // divisor.
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

// Whether the axes are unit length with a right-handed triple product above
// 0.94 (0.94: a little slack for boxes exported with rounding).
bool AxesUsable(const TEVector3 axes[3]) {
  const TEVector3 c = Cross(axes[0], axes[1]);
  // Close to 1 for perpendicular right-handed unit axes and close to -1 for left-handed ones.
  // Skewed axes bring it nearer to 0, so the limit rejects them too.
  const float triple = c.x * axes[2].x + c.y * axes[2].y + c.z * axes[2].z;
  return UnitLength(axes[0]) && UnitLength(axes[1]) && UnitLength(axes[2]) && triple > 0.94f;
}

void AddOrientedBox(const TREOrientedBox& box, const TEVector3 axes[3], TPXCActor* actor, const char* name) {
  PhysicsPose local;
  // The record's centre becomes the shape's offset within the actor. Extents are half sizes and
  // AddBoxShape wants full ones, hence the doubling.
  local.position = box.centre;
  local.rotation = RotationOfAxes(axes);
  actor->AddBoxShape({box.extents[0] * 2.0f, box.extents[1] * 2.0f, box.extents[2] * 2.0f}, local, name);
}

}  // namespace

void AddBoxRecordShape(const TREOrientedBox& box, TPXCActor* actor, const char* name) {
  if (!actor) return;
  // Works on a copy, so the record keeps its axes. Mirrored axes are not a rotation and would give
  // RotationOfAxes a wrong quaternion; reversing one axis fixes the handedness and leaves the box
  // the same, as it is symmetric about its centre. Axes x, y, -z have triple product -1 and become
  // x, y, z.
  TEVector3 axes[3] = {box.axes[0], box.axes[1], box.axes[2]};
  // A box recognised from faces may come out left-handed.
  if (!AxesUsable(axes)) axes[2] = {-axes[2].x, -axes[2].y, -axes[2].z};
  AddOrientedBox(box, axes, actor, name);
}

// Adds one box shape per record and returns the number of records. A missing link, actor or
// resource, or a resource of another class, gives 0 and leaves bounds alone.
int32_t AddColliderBoxesToActor(TREColliderResourceLink* link, TPXCActor* actor, TREAABBox* bounds) {
  if (!link || !actor) return 0;
  TEResource* resource = link->GetResource();
  if (!resource || !resource->IsKindOf(link->GetTargetClassId())) return 0;
  const TREOBBoxDataList& list = static_cast<TREColliderResource*>(resource)->GetBoxList();
  const TREOrientedBox* boxes = list.GetItems();
  TEVector3 low{0, 0, 0}, high{0, 0, 0};
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TREOrientedBox& box = boxes[i];
    TEVector3 axes[3] = {box.axes[0], box.axes[1], box.axes[2]};
    // The first two axes are only rescaled; the third is rebuilt from their cross product, which
    // makes the set right-handed whatever the stored third axis was.
    if (!AxesUsable(axes)) {
      axes[0] = Normalised(axes[0]);
      axes[1] = Normalised(axes[1]);
      axes[2] = Normalised(Cross(axes[0], axes[1]));
    }
    AddOrientedBox(box, axes, actor, nullptr);
    if (!bounds) continue;
    TEVector3 corners[8];
    // Corners come from the stored record, not from the repaired axes used for the shape.
    OrientedBoxGetCorners(box, corners);
    for (int32_t k = 0; k < 8; ++k) {
      // The very first corner seeds both limits. Starting from the zero vectors would always
      // include the origin: a box from 5 to 7 would report 0 to 7.
      if (i == 0 && k == 0) {
        low = high = corners[0];
        continue;
      }
      low = {std::min(low.x, corners[k].x), std::min(low.y, corners[k].y), std::min(low.z, corners[k].z)};
      high = {std::max(high.x, corners[k].x), std::max(high.y, corners[k].y), std::max(high.z, corners[k].z)};
    }
  }
  // An empty list leaves the caller's bounds untouched instead of writing a zero-sized box at the
  // origin.
  if (bounds && list.GetCount() > 0) *bounds = TREAABBox(low, high);
  return list.GetCount();
}
