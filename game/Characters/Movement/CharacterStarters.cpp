// The character's action starters for locomotion and animation, the
// drive-back behaviour starter and the state-animation pick.
//
// Every starter follows one pattern: make the action (directly or from a
// resource of the character's), fill it, queue it with its pair, and let the
// starter's own reference go with the local TERef on every path.
#include "game/Characters/Movement/CharacterStarters.h"

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// Running actions made directly.
constexpr uint32_t kDirectionMoveAction = 0x46440c;
constexpr uint32_t kSmartMoveAction = 0x464459;
constexpr uint32_t kDirectMoveAction = 0x464443;
constexpr uint32_t kHopMoveAction = 0x46be10;
constexpr uint32_t kSkidAction = 0x4644c5;
constexpr uint32_t kPushBackAction = 0x464462;
constexpr uint32_t kSpawnAnimationAction = 0x4644a1;
constexpr uint32_t kStepAction = 0x464447;
// Running actions whose presence a starter tests.
constexpr uint32_t kSlideAction = 0x46445a;
constexpr uint32_t kSendAction = 0x4644c9;
constexpr uint32_t kTurnOldAction = 0x464410;
// Action resources the starters pick.
constexpr uint32_t kChargeMoveResources[] = {0x464458, 0x46445e, 0x464460};  // charge, roll, impale
constexpr uint32_t kWakeUpResource = 0x464470;
constexpr uint32_t kEruptResource = 0x46448b;
constexpr uint32_t kHibernateResource = 0x464474;
constexpr uint32_t kSendResource = 0x4644c8;
constexpr uint32_t kDevourResource = 0x464472;
// Behaviours and items the state-animation pick tests.
constexpr uint32_t kPushBehavior = 0x469010;
constexpr uint32_t kFlagItem = 0x462047;
constexpr uint32_t kExplosiveItem = 0x46203e;

// The ordinary pair is priority 1 with these flags. The starters here that pass another pair are
// the skid, the push back and a send that finds a kTurnOldAction running.
constexpr uint8_t kCharacterStartersOrdinary = kQueueSupersedes | kQueueYields;  // 9
// The ordinary flags without kQueueSupersedes, 9 - 1 = 8. StartSend alone uses it.
constexpr uint8_t kBehindTurn = kQueueYields;                  // 8
constexpr int32_t kGraspAttachPoint = 5;

// Fills the made action (when a request is given) and queues it.
int32_t FillAndQueue(TCharacterE* character, const TERef& made, const TCActionRequest* request, int32_t priority,
                     uint8_t flags) {
  // Callers pass `made` on without testing it, because a null action ends here in -1. A refused
  // fill returns its own negative code before the queue is touched; otherwise the answer is
  // whatever QueueAction returns.
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  if (request)
    if (const int32_t filled = action->FillRequest(*request); filled < 0) return filled;
  return character->actionControl.QueueAction(action, priority, flags);
}

// Makes the action from its class id alone, with no resource behind it. The fill runs before this
// returns, so callers can point the request at a record on their own stack.
int32_t StartMade(TCharacterE* character, uint32_t classId, const TCActionRequest* request, int32_t priority,
                  uint8_t flags) {
  TERef made;
  MakeDirectAction(classId, made);
  return FillAndQueue(character, made, request, priority, flags);
}

// The resource's running action filled and queued; -1 without a resource.
int32_t StartFromResource(TCharacterE* character, TCActionR* resource, const TCActionRequest* request,
                          int32_t priority, uint8_t flags) {
  // Callers hand their lookup's result straight in, null included, so this one test covers each
  // missing resource. A negative result of CreateAction is passed on unchanged.
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  return FillAndQueue(character, made, request, priority, flags);
}

// The pick comes back as a plain TEObject, so its class is tested before the cast. No character
// resource, nothing picked and an object of another class all end in null.
TCActionR* PickRandomAction(TCharacterE* character, uint32_t classId) {
  const TCharacterR* own = character->GetCharacterResource();
  TEObject* picked = own ? own->PickRandomAction(classId) : nullptr;
  return picked && picked->IsKindOf(TCActionR::kClassId) ? static_cast<TCActionR*>(picked) : nullptr;
}

// Only a TCCustomAR has the animation read here. Any other resource gives null, which
// StartAnimationResource still places in its start record.
TREAnimationResource* AnimationOf(TCActionR* resource) {
  return resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource)->GetAnimation()
                                                                : nullptr;
}

// The resource's animation, a flag 1 and zeros.
int32_t StartAnimationResource(TCharacterE* character, uint32_t classId) {
  // The pick is random, so it is made once and kept: the resource that supplies the animation must
  // also be the one that creates the action.
  TCActionR* resource = PickRandomAction(character, classId);
  if (!resource) return -1;
  TCAnimationStart start;
  start.animation = AnimationOf(resource);
  const TCActionRequest request = MakeActionRequest(kActionRequestAnimation, start);
  return StartFromResource(character, resource, &request, 1, kCharacterStartersOrdinary);
}

}  // namespace

int32_t TCharacterE::StartDirectionMove(const TCDirectionMoveDescription& description) {
  const TCActionRequest request = MakeActionRequest(kActionRequestDirectionMove, description);
  return StartMade(this, kDirectionMoveAction, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartSmartMove(const TCSmartMoveRequest& smart) {
  const TCActionRequest request = MakeActionRequest(kActionRequestSmartMove, smart);
  return StartMade(this, kSmartMoveAction, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartDirectMove(const TCDirectMoveDescription& description) {
  // The request is sized for this wrapper, not for the description inside it. A fill that reads it
  // through RequestRecord must ask for TCDirectMoveRequest, or the size test answers null.
  const TCDirectMoveRequest direct{&description, this};
  const TCActionRequest request = MakeActionRequest(kActionRequestDirectMove, direct);
  return StartMade(this, kDirectMoveAction, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartHopMove(const TCHopDescription& description) {
  const TCActionRequest request = MakeActionRequest(kActionRequestHopMove, description);
  return StartMade(this, kHopMoveAction, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartSkid(const TCSkidDescription& description) {
  // A skid is refused while a kSlideAction is the current action. The test comes first, so a
  // refused skid makes no action at all.
  if (const TActionEntity* running = actionControl.GetCurrentAction(); running && running->IsKindOf(kSlideAction))
    return -1;
  const TCActionRequest request = MakeActionRequest(kActionRequestSkid, description);
  return StartMade(this, kSkidAction, &request, 1, kQueueSupersedes);
}

// The only starter in this file with priority 2. kQueueReplacesEqual is added and kQueueYields
// left out, unlike the ordinary flags.
int32_t TCharacterE::StartPushBack(const TCPushBackDescription& description) {
  const TCActionRequest request = MakeActionRequest(kActionRequestPushBack, description);
  return StartMade(this, kPushBackAction, &request, 2, kQueueSupersedes | kQueueReplacesEqual);
}

int32_t TCharacterE::StartChargeMove(const TCChargeMoveRequest& charge) {
  TCActionR* resource = charge.resource;
  // The classes are tried in array order and the first that yields a resource wins. A character
  // with roll and impale actions but no charge action gets a roll: the random choice is made
  // within one class, never across the three. A resource given by the caller skips the search.
  for (uint32_t classId : kChargeMoveResources) {
    if (resource) break;
    resource = PickRandomAction(this, classId);
  }
  if (!resource) return -1;
  // The caller's request is const and may carry no resource, so a copy is filled in. That way the
  // record names the same resource that creates the action below.
  TCChargeMoveRequest kept;
  kept.target = charge.target;
  kept.resource = resource;
  const TCActionRequest request = MakeActionRequest(kActionRequestChargeMove, kept);
  return StartFromResource(this, resource, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartSpawnAnimation() {
  TCActionQuery query;
  InitStanceQuery(&query, TCAnimationAR::kClassId, 0x400000);
  TCActionR* found = FindActionResource(nullptr, query);
  // The class is tested again on the result because the static cast below relies on it.
  if (!found || !found->IsKindOf(TCAnimationAR::kClassId)) return -1;
  auto* animation = static_cast<TCAnimationAR*>(found);
  TERef made;
  // The action is made directly by class and then pointed at the found resource; the resource's
  // own CreateAction is not called. The link is set before the fill, so FillRequest already sees
  // the resource. If no action was made, FillAndQueue answers -1.
  MakeDirectAction(kSpawnAnimationAction, made);
  if (auto* action = made.As<TActionEntity>()) action->resource = found;
  TCAnimationStart start;
  start.animation = animation->GetAnimation();
  // The element is the address of the link inside the resource, not a copy, while `animation` and
  // `primary` both name the animation that link gives.
  start.element = &animation->animation;
  start.primary = animation->GetAnimation();
  const TCActionRequest request = MakeActionRequest(kActionRequestAnimation, start);
  return FillAndQueue(this, made, &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartWakeUp() { return StartAnimationResource(this, kWakeUpResource); }

int32_t TCharacterE::StartHibernate() { return StartAnimationResource(this, kHibernateResource); }

int32_t TCharacterE::StartErupt(const TCEruptRequest& erupt) {
  const TCActionRequest request = MakeActionRequest(kActionRequestErupt, erupt);
  return StartFromResource(this, PickRandomAction(this, kEruptResource), &request, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartGesture() {
  const TCharacterR* own = GetCharacterResource();
  // No request is passed, so the action is queued just as the resource created it. A character
  // without a resource ends in -1 like one without a gesture.
  return StartFromResource(this, own ? own->FindGestureAction() : nullptr, nullptr, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartSend(const TCSendRequest& send) {
  TCActionR* resource = PickRandomAction(this, kSendResource);
  if (!resource) return -1;
  const TCActionRequest request = MakeActionRequest(kActionRequestSend, send);
  TActionEntity* running = actionControl.GetCurrentAction();
  // A send already running from the same resource is refilled with the new target instead of being
  // restarted, and its existing sequence number is the answer. As the resource is picked at
  // random, a pick that differs from the running one starts a new action. A refused refill also
  // falls through to a new action.
  if (running && running->IsKindOf(kSendAction) && running->resource == resource) {
    // Holds a reference across FillRequest, so `running` is still valid when its sequence number
    // is read.
    TERef keep(running);
    if (running->FillRequest(request) >= 0) return running->sequenceNumber;
  }
  // With a kTurnOldAction running the send drops kQueueSupersedes and is queued with kBehindTurn,
  // 8 instead of 9.
  const bool turning = running && running->IsKindOf(kTurnOldAction);
  return StartFromResource(this, resource, &request, 1, turning ? kBehindTurn : kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartDevour(const TCActionSelection* selection) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kDevourResource;
  query.weaponKind = GetWeaponKind();
  // The weapon kind is part of the query, so the resource found depends on what the character
  // holds at this moment. Without a match StartFromResource answers -1.
  return StartFromResource(this, FindActionResource(selection, query), nullptr, 1, kCharacterStartersOrdinary);
}

int32_t TCharacterE::StartStep(const TCStepDescription& description) {
  const TCActionRequest request = MakeActionRequest(kActionRequestStep, description);
  return StartMade(this, kStepAction, &request, 1, kCharacterStartersOrdinary);
}

TCharacterE* TCharacterE::GetGroupLeader() {
  TGroupE* own = GetGroup();
  return own ? own->leader.As<TCharacterE>() : nullptr;
}

// Walks the character's states from the most specific to the plain type and returns the first
// animation found. A state that applies but has no animation in the resource falls through to the
// next test, so the order of the blocks is the order of precedence. Only the last pick can answer
// null to the caller.
TCAnimationAR* TCharacterE::PickStateAnimation(int32_t type) {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return nullptr;
  const int32_t weapon = GetWeaponKind();
  auto pick = [&](uint32_t flags) { return own->PickAnimationAction(flags, weapon); };
  TCBehavior* running = behaviorManager.GetRunning();
  if (running && running->IsKindOf(TBlueMinionResurrectB::kClassId)) {
    const auto* resurrect = static_cast<const TBlueMinionResurrectB*>(running);
    // Only states 5 to 8 of the resurrection count. In state 6 with modeValue 1 the pick uses
    // 0x10000000, with another mode 0x8000000; in state 4 or 9 the block is skipped.
    if (resurrect->resurrectState >= 5 && resurrect->resurrectState <= 8)
      if (TCAnimationAR* found = pick(resurrect->modeValue == 1 ? 0x10000000u : 0x8000000u)) return found;
  }
  if (stateFlags & 0x10000)
    if (TCAnimationAR* found = pick(0x8000)) return found;
  if ((stateFlags & kStateAttached) && !(running && running->IsKindOf(kPushBehavior)))
    if (TCAnimationAR* found = pick(0x3000)) return found;
  if (const TKZEntity* item = GetCarriedItem()) {
    // A flag item is tested first, then an explosive one, and any other carried entity takes
    // 0x100. There is no second try with 0x100 when a flag item has no 0x80 animation.
    const uint32_t flags = item->IsKindOf(kFlagItem) ? 0x80u : item->IsKindOf(kExplosiveItem) ? 0x40000u : 0x100u;
    if (TCAnimationAR* found = pick(flags)) return found;
  }
  if (stateFlags & 0x10)
    if (TCAnimationAR* found = pick(0x0c)) return found;
  // A timed alert replaces types 1 and 2 only. With type 2 the pick tries 4 first and falls back
  // to 2 below; type 8 goes straight to the last line.
  if ((type == 1 || type == 2) && HasTimedAlert())
    if (TCAnimationAR* found = pick(4)) return found;
  // The type doubles as the flag word of the pick, so its values share one number space with the
  // masks above.
  return pick(static_cast<uint32_t>(type));
}

int32_t TCharacterE::PlayPoseAnimation(TCCustomAR* pose) {
  TREAnimationResource* animation = pose ? pose->GetAnimation() : nullptr;
  if (!animation) return -1;
  TKZAnimationLink& link = pose->animation;
  TCTrackBlendParams params;
  params.animation = animation;
  params.fade = MicrosecondsFromSeconds(link.GetFadeIn());
  // The random factor keeps characters in the same pose from moving in step. A draw of 0.5 plays
  // at 0.8 + 0.25 = 1.05 times the link's speed.
  params.speed = link.GetSpeed() * (0.8f + 0.5f * RandomUnit());
  params.weight = 1.0f;
  params.loopStart = link.GetLoopStart();
  params.loopEnd = link.GetLoopEnd();
  if (params.loopStart == params.loopEnd) {
    // The loop flag: a window without length loops the whole animation.
    params.loopStart = 0.0f;
    params.loopEnd = 1.0f;
  }
  return mixer.BlendTrackAnimation(0, params, nullptr);
}


// Scans the attach points for one that is both occupied and of the grasp type. Without a tracker
// or its resource the answer is false, since the type of a point is known only to the resource.
bool TCharacterE::HasGraspAttachment() {
  TEObject* tracker = GetAttachTrackerParent();
  if (!tracker || !tracker->IsKindOf(TAttachTrackerParentE::kClassId)) return false;
  const auto* parent = static_cast<const TAttachTrackerParentE*>(tracker);
  if (!parent->resource) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(parent->states.size()); ++i) {
    const TAttachPointState& state = parent->states[static_cast<size_t>(i)];
    if (state.state != TAttachTrackerParentE::kStateAttached || !state.child) continue;
    // States and properties share the index: entry i of `states` is described by property i of the
    // resource. A point without a property is passed over.
    const TATRAttachPointProp* prop = parent->resource->GetAttachPointProp(i);
    if (prop && prop->type == kGraspAttachPoint) return true;
  }
  return false;
}
