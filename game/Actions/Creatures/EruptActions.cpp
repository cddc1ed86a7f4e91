/*
 * Brings a creature up at a target node and lets it seize or hurt the characters around one of its
 * bones before it devours those it holds. FillRequest stores the target, Start checks the node and
 * places the creature, and Update compares the elapsed share of the animation with the resource's
 * moments to run grasp passes and the devouring. Victims held on the creature's attach tracker are
 * the state that passes between grasping and devouring. Stop devours if Update has not done so
 * yet.
 */
#include "game/Actions/Creatures/EruptActions.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int32_t kEruptActionsHibernating = 4;
constexpr int32_t kAnyColour = 254;

// Opens the creature's attach tracker for a grasp pass and closes it again
// however the pass ends.
class TrackerOpening {
 public:
  // The lock count goes down for the lifetime of this object and comes back to its earlier value
  // in the destructor, with the tracker told after each change. The tracker must outlive the
  // object.
  explicit TrackerOpening(TAttachTrackerParentE* tracker) : tracker_(tracker) {
    --tracker_->lockCount;
    tracker_->OnLockChanged();
  }
  ~TrackerOpening() {
    ++tracker_->lockCount;
    tracker_->OnLockChanged();
  }
  // A copy would raise the count a second time when destroyed.
  TrackerOpening(const TrackerOpening&) = delete;
  TrackerOpening& operator=(const TrackerOpening&) = delete;

 private:
  TAttachTrackerParentE* tracker_;
};

bool HoldsPointOf(const TAttachTrackerParentE& tracker, const TCharacterE* victim) {
  // Any state but free counts, so a mere reservation is found too, while a child left over in a
  // free point is ignored.
  for (const TAttachPointState& state : tracker.states)
    if (state.state != TAttachTrackerParentE::kStateFree && state.child.Get() == victim) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Resource.

void TCEruptAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(graspRadius, 3.0f, 31);
  stream->SerializeEmbedded(&graspBone, this, 32);
  stream->SerializeEmbedded(&graspDamage, this, 33);
  stream->SerializeFloatDefault(graspStart, 0.0f, 34);
  // This and the other two moments are shares of the action's duration: 0.3 of 2000000
  // microseconds is 600000.
  stream->SerializeFloatDefault(graspStop, 0.3f, 35);
  stream->SerializeFloatDefault(devourMoment, 0.5f, 36);
}

void TCEruptAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Grasp Radius", "", &graspRadius);
  answer.Member("Grasp Bone", "", 0x460079, &graspBone);
  answer.Member("Grasp Damage", "Damage done when grasping", 0x400203, &graspDamage);
  answer.Float("Grasp Start Moment", "", &graspStart);
  answer.Float("Grasp Stop Moment", "", &graspStop);
  answer.Float("Devour Moment", "", &devourMoment);
}

void TCEruptAR::CreateActionEntity(TERef& out) { MakeAction<TCEruptAE>(out); }

// ---------------------------------------------------------------------------
// Running action.

TCEruptAR* TCEruptAE::Erupt() const {
  return resource && resource->IsKindOf(TCEruptAR::kClassId) ? static_cast<TCEruptAR*>(resource) : nullptr;
}

int32_t TCEruptAE::FillRequest(const TCActionRequest& request) {
  const auto* erupt = RequestRecord<TCEruptRequest>(request, kActionRequestErupt);
  if (!erupt) return -1;
  TMoveTarget source;
  source.entity = erupt->target.entity;
  source.node = erupt->target.node;
  source.x = erupt->target.position.x;
  source.y = erupt->target.position.y;
  source.z = erupt->target.position.z;
  AssignMoveTarget(&target, source);
  canTarget = erupt->canTarget;
  return 0;
}

int32_t TCEruptAE::Start(const int64_t* now) {
  // Calls the general base and not the custom action's Start, because the animation is to be
  // played further down, once the character has been placed.
  const int32_t result = TCActionE::Start(now);
  devoured = 0;
  TCEruptAR* erupt = Erupt();
  if (!character || !erupt) return -1;
  TKZWorld* world = GetWorld();
  TKZMoveDestination destination;
  // A target that can't be resolved, or that has no node layer, is refused before the character is
  // touched.
  if (ResolveMoveTarget(&destination, target, world) < 0 || destination.nodeLayer == -1) return -1;
  const TKZNode node{destination.nodeX, destination.nodeZ, destination.nodeLayer};
  {
    // The braces end the session before the character is moved. A node radius of 1 gives (1 + 1) *
    // 0.707106 = 1.414212.
    const float radius = (static_cast<float>(character->GetMoveNodeRadius()) + 1.0f) * 0.707106f;
    TCFootprintSessionScope session(world, character, destination.worldPosition, radius);
    if (!character->CanStandAt(node)) return -1;
  }
  TKZMoveDestination placed;
  // The target is resolved afresh after the session has closed. If that fails now, the character
  // keeps its place and the start goes on.
  if (ResolveMoveTarget(&placed, target, world) >= 0 && placed.nodeLayer != -1) {
    character->SetNode({placed.nodeX, placed.nodeZ, placed.nodeLayer});
    character->SetLayerPosition(placed.layerPosition);
  }
  if (result < 0) return result;
  if (PlayAnimation(&erupt->animation, 0.0f, 0.0f) < 0) return -1;
  if (character->snapState != 0) {
    // The node read here is the one set above if the second lookup succeeded, so the character is
    // tied to its new place.
    character->MoveToNodeDeferred(character->GetNode());
    character->SnapToNode(false);
  }
  return 0;
}

bool TCEruptAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCEruptAR* erupt = Erupt();
  // Also guards the division below: with a duration of 0 or less there is no share to compute, and
  // neither grasping nor devouring happens in Update.
  if (!character || !erupt || duration <= 0) return running;
  const int64_t since = *now - startTime;
  const float fraction = static_cast<float>(since) / static_cast<float>(duration);
  // Both limits are exclusive. With 0.0 and 0.3 and a duration of 2000000, a pass runs at 500000
  // (0.25) but not at 0 or 600000. Each update inside the window runs another pass.
  if (erupt->graspStart < fraction && fraction < erupt->graspStop) GraspPass();
  // Placed after the grasp pass, so that both can happen in one update in that order.
  CheckDevourMoment(fraction);
  if (since > duration / 2 && character->posture == kEruptActionsHibernating) character->posture = 0;
  return running;
}

void TCEruptAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  // Covers an action that ends before its devour moment was passed.
  if (!devoured) Devour();
  runningFlags |= kActionSucceeded;
}

void TCEruptAE::CheckDevourMoment(float fraction) {
  TCEruptAR* erupt = Erupt();
  // Passes once, and only strictly beyond the moment: at exactly 0.5 with the default it still
  // waits.
  if (devourMomentReached || !erupt || !(fraction > erupt->devourMoment)) return;
  devourMomentReached = 1;
  Devour();
}

void TCEruptAE::GraspPass() {
  TCEruptAR* erupt = Erupt();
  // Opened before the first return so that each way out closes the tracker again. Update has
  // already checked the character and the resource used here.
  TrackerOpening open(&character->attachParent);
  const char* bone = erupt->graspBone.GetBoneName().CStr();
  if (!bone[0]) return;
  // -2: no model, so no bone to grasp around; -1: the model lacks it.
  const int32_t matrix = character->mixer.FindBoneMatrixIndex(bone);
  if (matrix < 0) return;
  TEVector3 centre;
  if (character->GetBonePosition(matrix | TCharacterMixer::kRawIndexBit, &centre) < 0) return;
  TKZEntityManager* manager = character->manager;
  if (!manager) return;
  TEObjectList candidates;
  TKZEntityQuery query;
  // The filter is what makes the cast to a character in the loop valid.
  query.test = [](TKZLocalEntity* entity, void*) { return entity->IsKindOf(TCharacterE::kClassId); };
  manager->CollectEntitiesInSphere(centre, erupt->graspRadius, query, &candidates);
  const TEVector3& at = character->GetWorldTransform().position;
  for (int32_t i = candidates.GetCount() - 1; i >= 0; --i) {
    auto* victim = static_cast<TCharacterE*>(candidates.GetItem(i));
    if (!victim || victim == character) continue;
    if (!character->CanTarget(victim, canTarget != 0)) continue;
    // Hanging here already, or reserved here with its hold not started yet:
    // grasping it again would take another point and queue a second hold.
    if (HoldsPointOf(character->attachParent, victim)) continue;
    const TCharacterR* kind = victim->GetCharacterResource();
    // A liftable victim that is grasped takes no damage. If the grasp fails, it falls through and
    // is hurt like one that can't be lifted.
    if (kind && kind->liftable && GraspCharacter(victim) == 0) continue;
    // Passes repeat on each update in the window; this list keeps a victim from being hurt again
    // by every one of them.
    if (damaged.IndexOf(victim) >= 0) continue;
    TDirectDamageRecord direct;
    direct.values = erupt->graspDamage;
    direct.hitOrigin = at;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    // The message carries the address of a local record, so it is valid only until Notify returns.
    message.words[0] = reinterpret_cast<intptr_t>(&direct);
    victim->Notify(&message);
    damaged.Add(victim);
  }
}

int32_t TCEruptAE::GraspCharacter(TCharacterE* victim) {
  if (!victim || !character) return -1;
  TAttachTrackerChildE& child = victim->attachChild;
  // The point is reserved first, and the key identifies that reservation for the hold or for
  // giving it back.
  const int32_t key = child.RequestAttach(kMouthPoint, 1, character, nullptr, nullptr, nullptr);
  if (key < 0) return -1;
  TERef made;
  MakeBehaviorById(TBoneAttachedB::kClassId, made);
  auto* hold = made.As<TBoneAttachedB>();
  if (!hold || !hold->CanBeAttached(victim)) {
    // Without this the point would stay taken by a victim that has no hold, and later passes would
    // skip it as already hanging here.
    child.Detach(key);
    return -1;
  }
  hold->Reset(victim);
  hold->attachKey = key;
  hold->holdMode = kHoldMode;
  if (const TCharacterR* kind = victim->GetCharacterResource())
    hold->holdAnimation = kind->FindAnimationAction(kHangingUsage, victim->GetWeaponKind());
  victim->behaviorManager.QueueBehavior(hold);
  return 0;
}

void TCEruptAE::Devour() {
  // Set before the character is checked, so Stop doesn't try again even when there was nothing to
  // devour with.
  devoured = 1;
  if (!character) return;
  TAttachTrackerParentE& tracker = character->attachParent;
  creature::DevourHeldCharacters(character, tracker, kMouthPoint, tracker.CountAttached(kAnyColour));
}
