/*
 * Takes a fixed joint from a pending description to an SDK joint and finally to its release. The
 * manager keeps each joint in one list matching its state, and ActivateJoint moves it from pending
 * to active or failed. Release only marks and queues a joint; Retire frees it, so commands still
 * holding its pointer must run before that.
 */
#include "physics/PhysicsJoint.h"

#include <algorithm>

#include "physics/PhysicsCommands.h"
#include "physics/XWorld.h"

namespace pp = plat::physics;

namespace {

void Remove(std::vector<TXJoint*>& list, TXJoint* joint) {
  list.erase(std::remove(list.begin(), list.end(), joint), list.end());
}

}  // namespace

TXJoint::TXJoint(TXWorld* world) : description_(std::make_unique<JointDescription>()), world_(world) {}

TXJoint::~TXJoint() = default;

void TXJoint::DefineFixed(TPXCActor* a, TPXCActor* b, const TEVector3& globalAnchor) {
  if (state_ != kPending || !description_) {
    PhysicsWarn("Can't define a joint that is not pending!\n");
    return;
  }
  TEHeapScopeGuard scope(world_->GetHeap());
  description_->defined = true;
  description_->actorA = static_cast<TXActor*>(a);
  description_->actorB = static_cast<TXActor*>(b);
  description_->globalAnchor = globalAnchor;
}

void TXJoint::SetBreakable(float maxForce, float maxTorque) {
  TEHeapScopeGuard scope(world_->GetHeap());
  if (!world_->GetCommandBuffer().Append<TXJointSetBreakableCommand>(this, maxForce, maxTorque))
    PhysicsWarn("Physics command buffer full, a command was dropped!\n");
}

// Pending joints answer from the description, active ones from the SDK bodies' user data. A static
// actor is therefore reported while pending but reads as null once active, because its side was
// joined without a body. Failed and released joints give null for both, and either output pointer
// may be null.
void TXJoint::GetActors(TPXCActor** a, TPXCActor** b) const {
  TPXCActor* sides[2] = {nullptr, nullptr};
  if (state_ == kPending && description_) {
    sides[0] = description_->actorA;
    sides[1] = description_->actorB;
  } else if (state_ == kActive && sdkJoint_) {
    for (int side = 0; side < 2; ++side) {
      const pp::Body* body = sdkJoint_->GetBody(side);
      const auto* record = body ? static_cast<const ActorUserRecord*>(body->userData) : nullptr;
      sides[side] = record ? record->owner : nullptr;
    }
  }
  if (a) *a = sides[0];
  if (b) *b = sides[1];
}

// ---------------------------------------------------------------------------

TXJointManager::~TXJointManager() {
  // Joints the callers never released are freed here as well. The world's scene must still be
  // usable, as Retire() asks for it.
  for (std::vector<TXJoint*>* list : {&pending_, &active_, &failed_}) {
    for (TXJoint* joint : *list) {
      joint->state_ = TPXCJoint::kReleased;
      toFree_.push_back(joint);
    }
    list->clear();
  }
  Retire();
}

TXJoint* TXJointManager::Create() {
  auto* joint = new TXJoint(world_);
  pending_.push_back(joint);
  return joint;
}

namespace {

// The body a side of a joint takes: none for a static actor (that side is
// the world); false when the side cannot be joined.
bool SideBody(const TXActor* actor, pp::Body** body) {
  *body = nullptr;
  if (!actor || actor->GetState() == TPXCActor::kReleased) return false;
  // True with a null body is a valid answer, so callers must test the result and not the pointer.
  if (actor->GetKind() == TPXCActor::kStatic) return true;
  *body = actor->GetBody();
  // A non-static actor has to be activated before the joint, or the joint fails for good.
  return *body != nullptr;
}

}  // namespace

// Acts on a pending joint once; a second call returns at the state check.
void TXJointManager::ActivateJoint(TXJoint* joint) {
  if (!joint || joint->state_ != TPXCJoint::kPending) return;
  Remove(pending_, joint);
  const JointDescription* d = joint->description_.get();
  pp::Body* bodies[2] = {nullptr, nullptr};
  pp::Joint* made = nullptr;
  pp::Scene* scene = world_->GetScene();
  if (!d || !d->defined) {
    PhysicsWarn("Joint activated without DefineFixed, it will never hold!\n");
  } else if (!SideBody(d->actorA, &bodies[0]) || !SideBody(d->actorB, &bodies[1])) {
    PhysicsWarn("Joint names an actor without a body, it will never hold!\n");
  } else if (scene) {
    made = scene->CreateFixedJoint(bodies[0], bodies[1], ToSdk(d->globalAnchor));
    if (!made) PhysicsWarn("Failed to create joint!\n");
  }
  // Dropped on success and failure alike, since nothing reads it once the joint has left the
  // pending state.
  joint->description_.reset();
  if (!made) {
    joint->state_ = TPXCJoint::kFailed;
    // A failed joint stays owned by the manager, so the caller's pointer remains valid until it is
    // released.
    failed_.push_back(joint);
    return;
  }
  made->userData = joint;
  joint->sdkJoint_ = made;
  joint->state_ = TPXCJoint::kActive;
  active_.push_back(joint);
}

void TXJointManager::Release(TXJoint* joint) {
  if (!joint || joint->state_ == TPXCJoint::kReleased) return;
  // Removing from a list that does not hold the joint changes nothing, so all three are tried
  // without looking at the state.
  Remove(pending_, joint);
  Remove(active_, joint);
  Remove(failed_, joint);
  joint->state_ = TPXCJoint::kReleased;
  toFree_.push_back(joint);
}

void TXJointManager::Retire() {
  pp::Scene* scene = world_->GetScene();
  for (TXJoint* joint : toFree_) {
    // The SDK joint goes first, while the wrapper that holds its pointer still exists. Pending and
    // failed joints have none, and only the wrapper is deleted.
    if (scene && joint->sdkJoint_) scene->ReleaseJoint(joint->sdkJoint_);
    delete joint;
  }
  toFree_.clear();
}
