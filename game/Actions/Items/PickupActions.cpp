/*
 * Lets a character pick an item up from the world, hold still with its animation frozen, or carry
 * an item to a receiver and hand it over. Requests are filled in before Start, though a hold can
 * also be released or retimed through a later one. Pickup and give name their item by id and look
 * it up when it is needed. The pickup takes its item at a set moment of its animation, while the
 * give moves through phases: approaching, handing over, done. Stop undoes what Start set up on the
 * mixer, such as the freeze or the lift track.
 */
#include "game/Actions/Items/PickupActions.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

constexpr uint32_t kItemClass = 0x462000;   // TItemE
constexpr int32_t kItemLyingInWorld = 1;    // the item's state while it lies in the world
constexpr uint32_t kItemUnavailable = 0x800;  // the item's flag once it is no longer available
// Also the highest slot TakeItem accepts, and its fallback when there is no operation to name a
// slot.
constexpr int32_t kCarrySlot = 4;
constexpr int32_t kCarryMoveKind = 6;
constexpr int64_t kPickupActionsTrackFade = 200000;

float PickupActionsClamp01(float v) { return v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); }

// Does nothing when no action track plays. The action must have a character, so callers test for
// one first.
void PickupActionsFadeActionTrack(TCActionE* action) {
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    action->character->GetMixer()->animationMixer.FadeOutTrack(track, kPickupActionsTrackFade);
}

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pickup.

void TCPickupActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(triggerMoment, 0.5f, 30);
  stream->SerializeIntDefault(pickupType, 0, 31);
  stream->SerializeFloatDefault(touchOverride, -1.0f, 32);
}

void TCPickupActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Trigger Moment", "", &triggerMoment);
  answer.Enum("Type", "", 0x46212b, &pickupType);
  answer.Float("Override Touch Distance (< 0.0 will disable)",
               "This setting can be used to override the character's normal touch distance that is used to "
               "determine when to stop to pick up the target.",
               &touchOverride);
  // Any negative input becomes -1, the default, so -3 and -1 are the same disabled setting. 0 is
  // not disabled: it is an override that asks for no distance at all.
  if (IsSettingNamed(answer, request, "Override Touch Distance (< 0.0 will disable)") && touchOverride < 0.0f)
    touchOverride = -1.0f;
}

void TCPickupActionR::CreateActionEntity(TERef& out) { MakeAction<TCPickupAE>(out); }

// The query's direction word carries the pickup type here, and it has to be equal, with no
// wildcard.
bool TCPickupActionR::MatchesQuery(const TCActionQuery& query) const {
  return TCActionR::MatchesQuery(query) && pickupType == query.direction;
}

// Requests that hold no pickup record are ignored and still answer 0.
int32_t TCPickupAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCPickupRequest>(request, kActionRequestPickup);
  if (!record) return 0;
  itemId = record->itemId;
  forceCarrySlot = record->flag;
  return 0;
}

// Looks the id up on every call instead of keeping a pointer, so an item that has gone from the
// world's entities gives null. Negative ids mean no item.
TKZEntity* TCPickupAE::FindItem() const {
  TKZWorld* world = GetWorld();
  return world && itemId >= 0 ? world->GetEntityManager().FindEntityById(itemId) : nullptr;
}

// Used twice, by Start to refuse an item out of reach and by Update before the item is taken, as
// either side may have moved in between.
bool TCPickupAE::PassesTouchTest() const {
  TKZEntity* item = FindItem();
  if (!item || !character || !item->IsKindOf(TKZLocalEntity::kClassId)) return false;
  const TItemActionOperations& operations = GetItemActionOperations();
  if (operations.isBusy && operations.isBusy(item)) return false;
  const auto* pickup = dynamic_cast<const TCPickupActionR*>(resource);
  const float override = pickup ? pickup->touchOverride : -1.0f;
  // An override of 2.0 replaces the character's own range, so an item 1.8 away passes, as does one
  // at exactly 2.0. Distance includes the difference in height.
  const float range = override < 0.0f ? character->GetTouchRange() : override;
  return Distance(character->GetWorldTransform().position,
                  static_cast<TKZLocalEntity*>(item)->GetWorldTransform().position) <= range;
}

int32_t TCPickupAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  if (!PassesTouchTest()) return -1;
  auto* custom = resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource) : nullptr;
  if (!custom || PlayAnimation(&custom->animation, 0.0f, 0.0f) < 0) return -1;
  const auto* pickup = dynamic_cast<const TCPickupActionR*>(resource);
  const float moment = pickup ? pickup->triggerMoment : 0.0f;
  // A duration of 2000000 and a moment of 0.5 put the trigger 1000000 after the start. With a
  // resource that is not a pickup the moment is 0 and the first update may take the item.
  triggerTime = AddMicrosecondsSaturated(startTime, ShareOfTime(duration, moment));
  return 0;
}

void TCPickupAE::TakeItem(TKZEntity* item) {
  // Holds a reference for the whole method, so the item survives being taken out of the world's
  // entities while it is still in use.
  TERef keep(item);
  const TItemActionOperations& operations = GetItemActionOperations();
  // A forced carry slot outranks the slot the item itself would go to.
  const int32_t slot = forceCarrySlot ? kCarrySlot : (operations.equipSlot ? operations.equipSlot(item) : kCarrySlot);
  // The carry slot holds one item, so what is carried there is dropped before the new item is
  // added. Other slots leave the carried item alone.
  if (slot == kCarrySlot)
    if (TKZEntity* carried = character->items.GetEquipped(kCarrySlot)) character->DropItem(carried->id);
  if (slot >= 0 && slot <= kCarrySlot) {
    // Adding comes first, since both ways of equipping need the index it returns. Slot 4 is set
    // directly and is told whether the request forced it; slots 0 to 3 go through EquipItemInSlot.
    const int32_t index = character->items.AddItem(item);
    if (slot == kCarrySlot)
      character->items.SetEquipSlot(kCarrySlot, index, forceCarrySlot != 0);
    else
      character->items.EquipItemInSlot(index, slot);
  }
  if (const TCarriedItemOperations& carried = GetCarriedItemOperations(); carried.takeFromWorld)
    carried.takeFromWorld(item);
  if (item->manager) item->manager->GetRoot().RemoveEntity(item);
  character->UpdatePose(false);
  runningFlags |= kActionSucceeded;
  // Keeps Update from taking the item twice and switches off its test that the item still lies in
  // the world, which this method has just ended.
  done = 1;
}

bool TCPickupAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TKZEntity* item = FindItem();
  if (!item || (item->flags & kItemUnavailable) || !character) return false;
  // Before the taking, an item that no longer lies in the world, for example because someone else
  // took it, ends the action.
  if (!done && GetCarriedItemState(item) != kItemLyingInWorld) return false;
  if (runningFlags & kActionStopRequested) return false;
  // When the item is out of reach at the trigger time, the test is repeated at each update until
  // the duration has passed.
  if (*now >= triggerTime && !done && PassesTouchTest()) TakeItem(item);
  return *now - startTime < duration;
}

// Agreeing also sets the stop flag, so an update that still follows ends before it can take the
// item.
bool TCPickupAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags |= kActionStopRequested;
  return true;
}

void TCPickupAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  if (runningFlags & kActionStopRequested) PickupActionsFadeActionTrack(this);
  PickupActionsFadeActionTrack(this);
}

// ---------------------------------------------------------------------------
// Hold.

void TCHoldAR::CreateActionEntity(TERef& out) { MakeAction<TCHoldAE>(out); }

int32_t TCHoldAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  // Paired with the unfreeze in Stop. A base start that fails returns earlier and leaves the mixer
  // running.
  if (character) character->GetMixer()->FreezeAt(*now);
  return 0;
}

void TCHoldAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  if (runningFlags & kActionStopRequested) PickupActionsFadeActionTrack(this);
  character->GetMixer()->UnfreezeAt(*now);
}

// A negative holdTime has no end of its own and lasts until a release or the character's death.
// With a start at 10000000 and a holdTime of 3000000 the hold ends at 13000000.
bool TCHoldAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character || character->IsDead()) return false;
  if (holdTime < 0) return true;
  return *now < startTime + holdTime;
}

int32_t TCHoldAE::FillRequest(const TCActionRequest& request) {
  // A time of 0 makes the test in Update fail, so a release ends the hold at its next update, even
  // one that had no end.
  if (request.kind == kActionRequestHoldRelease) holdTime = 0;
  if (const auto* time = RequestRecord<TCEndTimeRequest>(request, kActionRequestHoldTime))
    holdTime = time->time < 0 ? -1 : time->time;
  return 0;
}

// ---------------------------------------------------------------------------
// Give.

void TCGiveAR::SerializeFields(TEStorageStream* stream) {
  TCCustomMoveAR::SerializeFields(stream);
  stream->SerializeEmbedded(&handoverAnimation, this, 50);
  stream->SerializeEmbedded(&liftAnimation, this, 51);
  stream->SerializeFloatDefault(giveDistance, 1.5f, 52);
  stream->SerializeFloatDefault(liftDistanceEnd, 2.0f, 53);
  stream->SerializeFloatDefault(liftDistanceStart, 7.0f, 54);
  stream->SerializeFloatDefault(handoverMoment, 1.0f, 55);
  stream->SerializeEmbedded(&handoverMultimedia, this, 56);
}

void TCGiveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The base is not asked here, so the properties it would offer are left out and "Name" has to be
  // answered in this method.
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  answer.Member("Handover Animation", "", 0x400203, &handoverAnimation);
  answer.Float("Handover Moment [0..1]", "Time character will wait after giving the item.", &handoverMoment);
  answer.Member("Handover MultiMedia", "Will be played the character start handing over the item", 0x460753,
                &handoverMultimedia);
  answer.Float("Give Distance", "", &giveDistance);
  answer.Member("Lift Animation", "", 0x400203, &liftAnimation);
  answer.Float("Lift Distance Start", "Start of lift animation distance", &liftDistanceStart);
  answer.Float("Lift Distance End", "End of low/high animation blend", &liftDistanceEnd);
}

void TCGiveAR::CreateActionEntity(TERef& out) { MakeAction<TCGiveAE>(out); }

// Calls TCActionR directly and then attaches the two animations the give itself adds. ReleaseLinks
// detaches the same two.
void TCGiveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  handoverAnimation.AttachAnimation(newOwner, table);
  liftAnimation.AttachAnimation(newOwner, table);
}

void TCGiveAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  handoverAnimation.DetachAnimation();
  liftAnimation.DetachAnimation();
}

void TCGiveAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Handover", 0);
  names->Add("Lift", 1);
}

// The weight grows as the receiver gets nearer. With the default distances of 7 and 2 it is 0 at 7
// or beyond, 1 - 2.5 / 5 = 0.5 at 4.5, and 1 at 2 or closer. The two distances must differ, as
// their difference is the divisor.
float TCGiveAR::LiftWeight(float distance) const {
  const float weight = PickupActionsClamp01(1.0f - (distance - liftDistanceEnd) / (liftDistanceStart - liftDistanceEnd));
  return weight < 0.00001f ? 0.0f : weight;
}

TCGiveAE::~TCGiveAE() { liftTrack.ReleaseRef(); }

TCGiveAR* TCGiveAE::Give() const {
  return resource && resource->IsKindOf(TCGiveAR::kClassId) ? static_cast<TCGiveAR*>(resource) : nullptr;
}

int32_t TCGiveAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCGiveRequest>(request, kActionRequestGive);
  // A give request without a usable record is an error, while other kinds are passed over with 0.
  if (!record) return request.kind == kActionRequestGive ? -1 : 0;
  AssignMoveTarget(&this->request.receiver, record->receiver);
  this->request.reach = record->reach;
  this->request.moveKind = record->moveKind;
  this->request.itemId = record->itemId;
  this->request.replanTimeout = record->replanTimeout;
  return 0;
}

// Finds the spot at the give distance from the receiver, on the flat line toward the giver and at
// the receiver's height. Receiver at 0, 0 and giver at x 6, z 8: length 10, direction 0.6, 0.8, so
// with 1.5 the spot is x 0.9, z 1.2. Point and node are written only when the receiver resolves.
int32_t TCGiveAE::ComputeHandoverPoint(TEVector3* point, TKZNode* node) {
  TKZMoveDestination receiver;
  InitMoveDestination(&receiver);
  if (!character || ResolveMoveTarget(&receiver, request.receiver, GetWorld()) < 0) return -1;
  const TEVector3& own = character->GetWorldTransform().position;
  const TEVector3& at = receiver.worldPosition;
  float dx = own.x - at.x, dz = own.z - at.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Both stand on the same spot, so there is no direction to divide out and the giver stays where
  // it is.
  if (length == 0.0f) {
    *point = own;
    *node = character->GetNode();
    return 0;
  }
  dx /= length;
  dz /= length;
  const float distance = Give() ? Give()->giveDistance : 1.5f;
  *point = {at.x + dx * distance, at.y, at.z + dz * distance};
  TKZNode nearest;
  TKZWorld* world = GetWorld();
  TKZNodeSphereQuery query;
  query.point = *point;
  // The search reaches no further than the give distance; when it finds no node, the receiver's
  // own is used.
  query.radius = distance;
  if (world && world->GetNodeManagerObject().SearchNearestNode(query, &nearest) >= 0)
    *node = nearest;
  else
    *node = TKZNode{receiver.nodeX, receiver.nodeZ, receiver.nodeLayer};
  return 0;
}

bool TCGiveAE::PlanToHandover(int64_t now) {
  // An x equal to kMoveTargetUnset means that no handover point has been computed yet.
  if (!character || handoverPoint.x == kMoveTargetUnset) return false;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetPoint target;
  InitMoveTargetPoint(&target);
  SetMoveTargetPointLocation(handoverPoint, handoverNode, &target);
  search.targets.Add(target);
  search.moveKind = request.moveKind;
  TCMoveTrack track;
  if (PlanPathMove(character, search, &track) < 0) return false;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = request.moveKind;
  BeginMoveMotion(track, character, motion);
  // Moves on only when a plan succeeds, so the replan interval in Update counts from the last good
  // plan.
  lastPlanTime = now;
  return true;
}

int32_t TCGiveAE::Start(const int64_t* now) {
  TCGiveAR* give = Give();
  if (!give || !character) return -1;
  const TCharacterR* kind = character->GetCharacterResource();
  // Found before the base start, together with its footsteps. A character without a carry move for
  // its weapon cannot give, and is refused before any track is touched.
  carryMove = kind ? kind->FindMoveAction(kCarryMoveKind, 0, character->GetWeaponKind()) : nullptr;
  if (!carryMove) return -1;
  footsteps = &carryMove->footsteps;
  const int32_t result = TCCustomMoveAE::Start(now);
  if (result < 0) return result;
  TREAnimationResource* lift = AnimationOfLink(give->liftAnimation);
  if (!lift) return -1;
  TREAnimationMixer& mixer = character->GetMixer()->animationMixer;
  if (TRETrackAM* posture = GetPlayingActionTrack()) mixer.FadeOutTrack(posture, kPickupActionsTrackFade);
  if (mixer.AddTrack(liftTrack, lift, kActionTrack) < 0) return -1;
  if (auto* track = liftTrack.As<TRETrackAM>()) {
    // The weight is set to 0 before the track starts, so the lift does not show until Update
    // blends it in by distance.
    track->SetWeightAtTime(mixer.GetCurrentTime(), 0.0f);
    mixer.StartTrack(track, 0);
  }
  if (TREAnimationResource* walk = carryMove->GetAnimation())
    character->GetMixer()->SetMotionAnimation({walk, carryMove->speed});
  // Phases are timed by the character's clock, not by now, and Update must measure them with the
  // same clock.
  phase = kApproaching;
  phaseStart = GetCharacterTime();
  // A receiver that does not resolve ends the give at its first update.
  if (ComputeHandoverPoint(&handoverPoint, &handoverNode) == 0 && !PlanToHandover(*now)) failingSince = *now;
  return result;
}

bool TCGiveAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCGiveAR* give = Give();
  if (!give || !character) return false;
  // Follows a receiver that moves, but not at every update: a new path is planned after the
  // interval, and only when the spot has shifted by more than the threshold. failingSince keeps
  // the time of the first failure in a row, so later failures do not extend the timeout.
  if (*now - lastPlanTime >= kReplanInterval) {
    TEVector3 point;
    TKZNode node;
    if (ComputeHandoverPoint(&point, &node) == 0) {
      const float dx = point.x - handoverPoint.x, dy = point.y - handoverPoint.y, dz = point.z - handoverPoint.z;
      if (dx * dx + dy * dy + dz * dz > kReplanMovedSquared) {
        handoverPoint = point;
        handoverNode = node;
        if (PlanToHandover(*now))
          failingSince = 0;
        else if (failingSince == 0)
          failingSince = *now;
      }
    }
  }
  TKZMoveDestination receiver;
  InitMoveDestination(&receiver);
  const bool resolved = ResolveMoveTarget(&receiver, request.receiver, GetWorld()) >= 0;
  // Checked before the phases, so a receiver that vanishes during the handover but before the set
  // moment ends the give with the item still in the giver's hands.
  if ((failingSince != 0 && *now - failingSince > request.replanTimeout) || !running || !resolved) phase = kDone;
  if (phase == kApproaching) {
    const float distance = Distance(character->GetWorldTransform().position, receiver.worldPosition);
    TREAnimationMixer& mixer = character->GetMixer()->animationMixer;
    if (auto* track = liftTrack.As<TRETrackAM>())
      track->SetWeightAtTime(mixer.GetCurrentTime(), give->LiftWeight(distance));
    if (distance < give->giveDistance) {
      phase = kHandingOver;
      phaseStart = GetCharacterTime();
      if (auto* track = liftTrack.As<TRETrackAM>()) mixer.FadeOutTrack(track, kLiftFadeOut);
      PlayAnimationWithMotion(&give->handoverAnimation, 0.0f, 0.0f, false);
      character->multimedia.StartMultimedia(&give->handoverMultimedia, character, 0);
      character->multimedia.Fire(&give->handoverMultimedia);
      character->multimedia.StopMultimedia(&give->handoverMultimedia, 0);
    }
  } else if (phase == kHandingOver) {
    const int64_t since = GetCharacterTime() - phaseStart;
    TREAnimationResource* handover = AnimationOfLink(give->handoverAnimation);
    const float length = handover ? static_cast<float>(handover->duration) : 0.0f;
    // With a length of 2000000 and a moment of 0.5 the item passes after 1000000 and the phase
    // ends after 2000000. At the default moment of 1.0 both limits are equal, so this test must
    // stand before the one that ends the phase.
    if (!given && static_cast<float>(since) > length * give->handoverMoment) {
      PassItem();
      given = 1;
    }
    if (static_cast<float>(since) > length) phase = kDone;
  }
  return phase != kDone;
}

void TCGiveAE::PassItem() {
  TKZEntity* item = character->items.FindItemById(request.itemId);
  TEObject* target = request.receiver.entity.Get();
  if (item && target && target->IsKindOf(TCharacterE::kClassId)) {
    auto* receiver = static_cast<TCharacterE*>(target);
    // The reference bridges the gap between leaving the giver's items and reaching the receiver's,
    // when neither list holds the item.
    TERef keep(item);
    character->items.RemoveItem(item);
    const TItemActionOperations& operations = GetItemActionOperations();
    // giveToPlayer has the first say; the item joins the receiver's items when that operation is
    // absent or declines, so it is not handed on twice.
    if (!operations.giveToPlayer || !operations.giveToPlayer(item, receiver)) receiver->items.AddItem(item);
  }
  // Swaps the carry animation that Start gave the mixer for the one of the requested move kind.
  const TCharacterR* kind = character->GetCharacterResource();
  if (TCMoveAR* move = kind ? kind->FindMoveAction(request.moveKind, 0, character->GetWeaponKind()) : nullptr)
    if (TREAnimationResource* walk = move->GetAnimation()) character->GetMixer()->SetMotionAnimation({walk, move->speed});
}

void TCGiveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  if (auto* track = liftTrack.As<TRETrackAM>()) character->GetMixer()->animationMixer.StopTrack(track, 0);
  liftTrack.ReleaseRef();
  if (runningFlags & kActionStopRequested) PickupActionsFadeActionTrack(this);
  // Ends a walk that may still be under way, as a give can stop before the handover spot is
  // reached.
  StopMoving(character, true);
  // Success depends on the handover step having run, so a give interrupted after it still
  // succeeds, and one that timed out on the way does not.
  if (given) runningFlags |= kActionSucceeded;
}
