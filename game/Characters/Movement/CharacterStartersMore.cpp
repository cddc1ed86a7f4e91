// The character's starters of posture, item, skill, machine, ship and
// reaction actions, and the jump over a movement link.
//
// Every starter follows one pattern: find the action resource, let it make
// the running action, fill the action from the caller's record and queue it
// with its (priority, flags) pair; the local TERef drops the starter's own
// reference on every path.
#include "game/Characters/Movement/CharacterStartersMore.h"

#include <cmath>

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/ItemActionRequests.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/View/Speech.h"
#include "game/Components/ForcedSlide.h"
#include "kz/Entity/KZNodePlacement.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

// Action resources the starters look up.
constexpr uint32_t kStandUpResource = 0x464441;
constexpr uint32_t kCharacterStartersMoreFallResource = 0x464439;
constexpr uint32_t kCharacterStartersMoreTumbleResource = 0x464437;
constexpr uint32_t kPickupResource = 0x464422;
constexpr uint32_t kEquipResource = 0x464446;
constexpr uint32_t kDanceOnObeliskResource = 0x46bc4a;
constexpr uint32_t kEnemySpottedResource = 0x46bc53;
constexpr uint32_t kDrinkResource = 0x464454;
constexpr uint32_t kEatResource = 0x46446a;
constexpr uint32_t kTransportResource = 0x464463;
constexpr uint32_t kAbsorbResource = 0x464420;
constexpr uint32_t kJumpResource = 0x464428;
constexpr uint32_t kTunnelResource = 0x46bc54;
constexpr uint32_t kPossessResource = 0x4644b3;
constexpr uint32_t kTalkResource = 0x46442f;
constexpr uint32_t kMoveResource = 0x46440b;
constexpr uint32_t kWarpResource = 0x46447b;
constexpr uint32_t kEnchantedResource = 0x464486;
constexpr uint32_t kBlueMinionResurrectResource = 0x46449b;
constexpr uint32_t kMinionResurrectedResource = 0x46449d;
constexpr uint32_t kBeingMountedResource = 0x4644a6;
constexpr uint32_t kHurtingToeResource = 0x464488;
constexpr uint32_t kStealthResource = 0x46448d;
constexpr uint32_t kSideStepResource = 0x464491;
constexpr uint32_t kParkMountResource = 0x4644b0;
constexpr uint32_t kSlideResource = 0x46445b;
constexpr uint32_t kPlummetResource = 0x46c009;
constexpr uint32_t kThrowResource = 0x46bca3;
constexpr uint32_t kThrownResource = 0x46bca5;
constexpr uint32_t kSubduedResource = 0x4644b8;
constexpr uint32_t kInteractionResource = 0x46be12;
constexpr uint32_t kSuckedIntoResource = 0x4644c6;
constexpr uint32_t kStumbleBackResource = 0x464767;
constexpr uint32_t kChargeResource = 0x46bced;
constexpr uint32_t kBullyResource = 0x46be01;
constexpr uint32_t kFormationCollisionResource = 0x46be28;
constexpr uint32_t kAttackMoveResource = 0x464495;
constexpr uint32_t kShipDrummerResource = 0x4644bc;
constexpr uint32_t kShipOarsmanResource = 0x4644be;
constexpr uint32_t kShipCrowsnestResource = 0x4644c1;
constexpr uint32_t kAvatarShipSteerResource = 0x4644c3;
constexpr uint32_t kMinionCatapultResource = 0x46be20;
constexpr uint32_t kMinionBallistaResource = 0x46be1e;
constexpr uint32_t kGiveResource = 0x464493;
constexpr uint32_t kAvatarCatapultResource = 0x46be22;
constexpr uint32_t kAvatarBallistaResource = 0x46be24;
// Running actions made directly.
constexpr uint32_t kCharacterStartersMoreSweepCommandAction = 0x4644ba;
constexpr uint32_t kSlideDirectableAction = 0x46c00a;
constexpr uint32_t kSlideForcedAction = 0x46bc8b;
// Items the pickup tells apart.
constexpr uint32_t kItemEntity = 0x462000;
constexpr uint32_t kCharacterStartersMoreFlagItem = 0x462047;
constexpr uint32_t kCharacterStartersMoreExplosiveItem = 0x46203e;
constexpr uint32_t kLifeForceItem = 0x462036;

// The ordinary flags, nearly always paired here with priority 1. Starters that use priority 2
// choose their flags separately, often 0.
constexpr uint8_t kCharacterStartersMoreOrdinary = kQueueSupersedes | kQueueYields;  // 9
// Added to localTime by StartHurtingToeAction, so it is in the same unit as that clock.
constexpr int64_t kHurtingToeLength = 1500000;
// Tested in a link's entityFlags by StartLinkJump: when set, the hop is ruled out and the jump
// uses context 4 instead of 3.
constexpr uint32_t kLinkJumpFlag = 0x100000;
constexpr int32_t kCarriedMoveKind = 6;

// Fills the made action (when a request is given) and queues it; a null
// action answers `nullAnswer`.
int32_t CharacterStartersMoreFillAndQueue(TCharacterE* character, const TERef& made, const TCActionRequest* request,
                     int32_t priority, uint8_t flags, int32_t nullAnswer = -1) {
  // `nullAnswer` covers just this case, where creation reported no error but left no action.
  // Starters that pass -2 let their caller tell it from the -1 of a missing resource.
  auto* action = made.As<TActionEntity>();
  if (!action) return nullAnswer;
  if (request)
    if (const int32_t filled = action->FillRequest(*request); filled < 0) return filled;
  return character->actionControl.QueueAction(action, priority, flags);
}

// The resource's running action filled and queued; -1 without a resource.
int32_t StartFrom(TCharacterE* character, TCActionR* resource, const TCActionRequest* request,
                  int32_t priority, uint8_t flags, int32_t nullAnswer = -1) {
  // A missing resource is always -1, even when the caller chose another `nullAnswer`, which is
  // handed on for the null action alone.
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  return CharacterStartersMoreFillAndQueue(character, made, request, priority, flags, nullAnswer);
}

// A uniformly random action of exactly the class in the resource's list.
TCActionR* Picked(TCharacterE* character, uint32_t classId) {
  // Looks in the character's own resource only, without a selection, a weapon kind or the running
  // behaviour's actions. Starters that need any of those go through Found instead.
  const TCharacterR* own = character->GetCharacterResource();
  TEObject* picked = own ? own->PickRandomAction(classId) : nullptr;
  return picked && picked->IsKindOf(TCActionR::kClassId) ? static_cast<TCActionR*>(picked) : nullptr;
}

// The query's search: the given selection, the running behaviour's, the
// mode's, then the resource's set. `variant` is the query's class-specific
// word (the pickup's variant, the stumble's value, the interaction's kind).
TCActionR* Found(TCharacterE* character, uint32_t classId, const TCActionSelection* selection,
                 int32_t weaponKind = 0, int32_t variant = 0) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = classId;
  query.weaponKind = weaponKind;
  // The variant travels in the query's direction field whatever it means for the class. Starters
  // that need a mode, a context or an exact match build their own query.
  query.direction = variant;
  return character->FindActionResource(selection, query);
}

template <class T>
TCActionRequest Request(int32_t kind, const T& record) {
  return MakeActionRequest(kind, record);
}

// The found resource's action filled with the record; -1 when none.
template <class T>
int32_t StartFound(TCharacterE* character, TCActionR* resource, int32_t kind, const T& record,
                   int32_t priority, uint8_t flags, int32_t nullAnswer = -1) {
  // The request only points at `record`, which the caller keeps alive until this returns. The fill
  // happens inside StartFrom, so a temporary or a local is enough. A null resource is allowed and
  // gives -1.
  const TCActionRequest request = Request(kind, record);
  return StartFrom(character, resource, &request, priority, flags, nullAnswer);
}

}  // namespace

// Maps an item to the variant that StartPickup searches with. No item and an item of none of the
// three classes share variant 0.
int32_t TCharacterE::PickupVariantOf(const TKZEntity* item) {
  if (!item) return 0;
  if (item->IsKindOf(kCharacterStartersMoreFlagItem)) return 1;
  if (item->IsKindOf(kCharacterStartersMoreExplosiveItem)) return 2;
  if (item->IsKindOf(kLifeForceItem)) return 3;
  return 0;
}

// ---- Posture, item and skill actions -------------------------------------------------

int32_t TCharacterE::StartStandUp() {
  // The one starter here that queues with kQueueProtected. It passes no request, so the action
  // runs as the resource created it.
  return StartFrom(this, Found(this, kStandUpResource, nullptr), nullptr, 2, kQueueProtected);
}

int32_t TCharacterE::StartFall(const TCFallRequest& request) {
  // kQueueReplacesEqual goes with priority 2 for both the fall and the tumble, the same pair
  // StartPushBack uses.
  return StartFound(this, Picked(this, kCharacterStartersMoreFallResource), kActionRequestFall, request, 2,
                    kQueueSupersedes | kQueueReplacesEqual);
}

int32_t TCharacterE::StartTumble(const TCTumbleRequest& request) {
  return StartFound(this, Picked(this, kCharacterStartersMoreTumbleResource), kActionRequestTumble, request, 2,
                    kQueueSupersedes | kQueueReplacesEqual);
}

// Skills are told apart by actionId, not by class, so the character's action list is walked by
// hand. The first entry with the id wins, and an unknown id leaves the resource null and ends in
// -1. An urgent request moves from priority 1 with no flags to priority 2 with kQueueSupersedes.
int32_t TCharacterE::StartGlobalSkillAction(const TCGlobalSkillRequest& request) {
  const TCharacterR* own = GetCharacterResource();
  TCActionR* resource = nullptr;
  // `own` is tested in the loop condition, so a character without a resource skips the loop
  // instead of reading its list.
  for (int32_t i = 0; own && !resource && i < own->actionList.GetCount(); ++i) {
    TEObject* item = own->actionList.GetItem(i);
    if (item && item->IsKindOf(TCActionR::kClassId) &&
        static_cast<TCActionR*>(item)->actionId == request.actionId)
      resource = static_cast<TCActionR*>(item);
  }
  return request.urgent ? StartFound(this, resource, kActionRequestGlobalSkill, request, 2, kQueueSupersedes)
                        : StartFound(this, resource, kActionRequestGlobalSkill, request, 1, 0);
}

// Takes a resource the caller has already found; StartTurnWheel ends here. A null resource gives
// -1 without a debug line.
int32_t TCharacterE::StartTargetedAction(TCActionR* resource, const TCLocation& target, int32_t value) {
  const TCTargetValueRequest record{target, value};
  return StartFound(this, resource, kActionRequestTargetValue, record, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartTurnWheel(const TCLocation& target, int32_t value, TCActionR* resource) {
  // The given resource is used when there is one, and the character's own turn wheel action is
  // only the fallback. The debug line is written when both are missing.
  if (!resource)
    if (const TCharacterR* own = GetCharacterResource()) resource = own->FindTurnWheelAction();
  if (!resource) {
    DebugWrite(1, "Resource is missing turn wheel animation!");
    return -1;
  }
  return StartTargetedAction(resource, target, value);
}

int32_t TCharacterE::StartPickup(TCActionR* resource, const TCActionSelection* selection,
                                 const TCLocation& item, uint8_t flag) {
  TKZEntity* entity = item.entity.As<TKZEntity>();
  // The item's kind steers the search: an explosive item asks for variant 2. A resource given by
  // the caller skips the search, so the variant then has no effect.
  if (!resource) resource = Found(this, kPickupResource, selection, 0, PickupVariantOf(entity));
  if (!resource) return -1;
  TERef made;
  const int32_t created = resource->CreateAction(made);
  if (created < 0 || !entity || !entity->IsKindOf(kItemEntity)) return created;
  // The record carries the entity's id, not a pointer to it, together with the caller's flag.
  const TCPickupRequest record{entity->id, flag};
  const TCActionRequest request = Request(kActionRequestPickup, record);
  return CharacterStartersMoreFillAndQueue(this, made, &request, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartEquip(TKZEntity* item) {
  TCEntityRequest record;
  record.entity = item;
  return StartFound(this, Picked(this, kEquipResource), kActionRequestEntity, record, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartDanceOnObelisk(const TCActionSelection* selection) {
  return StartFrom(this, Found(this, kDanceOnObeliskResource, selection), nullptr, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartEnemySpottedAction(const TCActionSelection* selection) {
  return StartFrom(this, Found(this, kEnemySpottedResource, selection), nullptr, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartDrink(const TCActionSelection* selection) {
  return StartFrom(this, Found(this, kDrinkResource, selection), nullptr, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartEat() { return StartFrom(this, Picked(this, kEatResource), nullptr, 1, kCharacterStartersMoreOrdinary); }

int32_t TCharacterE::StartTransport(const TCLocation& target, int32_t value) {
  // The search includes the weapon kind, so a character may have a transport action with one
  // weapon and none with another. The missing case is reported before StartFound could answer its
  // silent -1.
  TCActionR* resource = Found(this, kTransportResource, nullptr, GetWeaponKind());
  if (!resource) {
    DebugWrite(1, "Resource is missing for transport animation!");
    return -1;
  }
  const TCTargetValueRequest record{target, value};
  return StartFound(this, resource, kActionRequestTargetValue, record, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartAbsorb(const TCLocation& target) {
  // Shares the record of the targeted actions, with the value fixed at 0.
  const TCTargetValueRequest record{target, 0};
  return StartFound(this, Picked(this, kAbsorbResource), kActionRequestTargetValue, record, 1, kCharacterStartersMoreOrdinary);
}

// Searches by the request's context, the running behaviour and the given selection, then queues at
// priority 2 with no flags. The fill record holds the addresses of the request, this character and
// the caller's duration, so all of them are reached during the call itself.
int32_t TCharacterE::StartJumpAction(const TCMoveRequest& request, int64_t* outDuration) {
  // Cleared first, so a caller that gets a negative result reads 0 and not an old duration.
  if (outDuration) *outDuration = 0;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kJumpResource;
  // The jump resources compare their context type with this slot.
  query.context = reinterpret_cast<TEObject*>(static_cast<intptr_t>(request.context));
  const TCJumpFill fill{&request, this, outDuration};
  return StartFound(this, FindActionResource(request.actionSelection, query), kActionRequestJump, fill, 2, 0);
}

// The variant that goes to a target: edge and character keep the record's defaults. The other
// overload fills those two and leaves the target alone, which is how a fill can tell the two
// apart.
int32_t TCharacterE::StartTunnelAction(const TCActionSelection* selection, const TCLocation& target,
                                       int32_t value) {
  TCTunnelRequest record;
  record.value = value;
  record.target = target;
  return StartFound(this, Found(this, kTunnelResource, selection), kActionRequestTunnel, record, 2, 0);
}

int32_t TCharacterE::StartTunnelAction(const TCActionSelection* selection, TKZGoalEdge* const* edge, int32_t kind) {
  TCTunnelRequest record;
  record.value = kind;
  // The edge is handed over as a pointer to the caller's pointer, so the caller's variable must
  // stay in place for the length of the call.
  record.edge = edge;
  record.character = this;
  return StartFound(this, Found(this, kTunnelResource, selection), kActionRequestTunnel, record, 2, 0);
}

int32_t TCharacterE::StartTriggerAction(const TCLocation& source) {
  const auto* entity = source.entity.As<TKZEntity>();
  // A source that is gone, not active or already leaving is refused before any resource is looked
  // up.
  if (!entity || !entity->IsActive() || (entity->flags & kFlagLeaving)) return -1;
  const TCharacterR* own = GetCharacterResource();
  // The source's own trigger type comes with the world objects; type 0 is
  // every character's fallback.
  TCActionR* resource = own ? own->FindTriggerAction(0) : nullptr;
  return StartFound(this, resource, kActionRequestTrigger, source, 1, kQueueSupersedes);
}

int32_t TCharacterE::StartPossessAction() {
  return StartFrom(this, Picked(this, kPossessResource), nullptr, 2, 0);
}

int32_t TCharacterE::StartTalk(const TCTalkRequest& request) {
  const TCharacterR* own = GetCharacterResource();
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kTalkResource;
  // The match is exact, on the mood style of the request. Unlike a Picked action, the result is
  // not random: the first entry in list order that matches is taken, so the order of the
  // resource's list decides between equal candidates.
  query.exact = 1;
  query.mode = request.moodStyle;
  TCActionR* resource = nullptr;
  // Only the character's own list is searched here; FindActionResource and its selections are not
  // involved.
  for (int32_t i = 0; own && !resource && i < own->actionList.GetCount(); ++i) {
    TEObject* item = own->actionList.GetItem(i);
    if (item && item->IsKindOf(TCActionR::kClassId) && static_cast<TCActionR*>(item)->MatchesQuery(query))
      resource = static_cast<TCActionR*>(item);
  }
  const TCActionRequest filled = MakeActionRequest(kActionRequestTalk, request);
  // A forced line goes in at priority 2 and supersedes; an ordinary one uses priority 1 with no
  // flags, not the ordinary flags of the other starters.
  return request.forced ? StartFrom(this, resource, &filled, 2, kQueueSupersedes)
                        : StartFrom(this, resource, &filled, 1, 0);
}

int32_t TCharacterE::StartSweepCommand(const TCActionRequest& command) {
  TERef made;
  MakeDirectAction(kCharacterStartersMoreSweepCommandAction, made);
  // The caller's data and size are kept but its kind is replaced, so the action receives
  // kActionRequestSweepCommand whatever kind the command came with.
  const TCActionRequest request{kActionRequestSweepCommand, command.data, command.size};
  // Priority 0, below the 1 and 2 of nearly all other starters here.
  return CharacterStartersMoreFillAndQueue(this, made, &request, 0, kQueueSupersedes);
}

void TCharacterE::StopSweepCommand() {
  TActionEntity* running = actionControl.GetCurrentAction();
  // Does nothing unless the current action is a sweep command, so it can be called without
  // checking first.
  if (!running || !running->IsKindOf(kCharacterStartersMoreSweepCommandAction)) return;
  // Keeps the action alive during the call below, even if the call makes the action control let go
  // of it.
  TERef keep(running);
  running->CanBeInterruptedBy(nullptr, &localTime);
}

int32_t TCharacterE::StartMoveAction(const TKZMoveSearchRecord& search, int32_t moveDirection) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = kMoveResource;
  // Carrying an item overrides the kind that was searched for: a search with kind 2 asks for kind
  // 6 while the character carries something, and for 2 otherwise.
  query.mode = GetCarriedItem() ? kCarriedMoveKind : search.moveKind;
  query.direction = moveDirection;
  query.weaponKind = GetWeaponKind();
  const TEObject* set = search.actionSet;
  // The search stores its action set as a plain object. Anything that is not a TCActionSelection
  // is treated as no selection, and the lookup goes on without it.
  const auto* selection = set && set->IsKindOf(TCActionSelection::kClassId) ? static_cast<const TCActionSelection*>(set)
                                                                             : nullptr;
  const TCMoveActionFill fill{this, &search};
  return StartFound(this, FindActionResource(selection, query), kActionRequestMoveAction, fill, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartSmartMoveTo(const TCLocation& target, int32_t value) {
  TCSmartMoveRequest request;
  // The defaults must be set before the three fields below, which would otherwise be overwritten.
  InitSmartMoveRequest(&request);
  request.target = target;
  request.approachMode = 1;
  request.moveKind = value;
  return StartSmartMove(request);
}

int32_t TCharacterE::StartWarp(const TCActionRequest& request) {
  // The caller's request goes through unchanged, kind included, so the caller must already have
  // built it for the warp action. The hover, side step and resurrection starters work the same
  // way.
  return StartFrom(this, Picked(this, kWarpResource), &request, 2, 0);
}

int32_t TCharacterE::StartHover(const TCActionRequest& request) {
  const TCharacterR* own = GetCharacterResource();
  return StartFrom(this, own ? own->FindHoverAction() : nullptr, &request, 2, 0);
}

int32_t TCharacterE::StartEnchantedAction(TKZEntity* source) {
  TCEntityRequest record;
  record.entity = source;
  return StartFound(this, Picked(this, kEnchantedResource), kActionRequestEntity, record, 2, 0);
}

int32_t TCharacterE::StartBlueMinionResurrectAction(const TCActionRequest& request) {
  return StartFrom(this, Picked(this, kBlueMinionResurrectResource), &request, 2, 0);
}

int32_t TCharacterE::StartMinionResurrectedAction(const TCActionRequest& request) {
  return StartFrom(this, Picked(this, kMinionResurrectedResource), &request, 2, 0);
}

int32_t TCharacterE::StartBeingMountedAction() {
  return StartFrom(this, Picked(this, kBeingMountedResource), nullptr, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartHurtingToeAction() {
  // The record holds an absolute end time, not a length: started at localTime 2000000, the action
  // ends at 3500000.
  const TCEndTimeRequest record{localTime + kHurtingToeLength};
  return StartFound(this, Picked(this, kHurtingToeResource), kActionRequestEndTime, record, 2, 0);
}

int32_t TCharacterE::StartStealth() {
  // Queued with priority 0 and no flags. The weapon kind is part of the search, so the stance
  // found follows the weapon held.
  return StartFrom(this, Found(this, kStealthResource, nullptr, GetWeaponKind()), nullptr, 0, 0);
}

int32_t TCharacterE::StartTransitionAction() {
  const TCharacterR* own = GetCharacterResource();
  return StartFrom(this, own ? own->PickTransitionAction() : nullptr, nullptr, 2, 0);
}

int32_t TCharacterE::StartSideStep(const TCActionRequest& request) {
  return StartFrom(this, Picked(this, kSideStepResource), &request, 2, 0);
}

int32_t TCharacterE::StartParkMount(const TCActionRequest& request, const TCActionSelection* selection) {
  // Answers -2 when creation reports no error but yields no action, and -1 when no resource is
  // found.
  return StartFrom(this, Found(this, kParkMountResource, selection, GetWeaponKind()), &request, 2, 0, -2);
}

// ---- Reactions, machines and ships ---------------------------------------------------

int32_t TCharacterE::StartSlide(const TCActionSelection* selection, TEObject* source) {
  // Two actions are made on the way. The resource's own is created as a test and dropped when
  // `made` goes out of scope; the one that is queued is made directly, as its class depends on the
  // component and on who controls the character. A failure to create the first one still refuses
  // the slide.
  TCActionR* resource = Found(this, kSlideResource, selection);
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  // Only a TForcedSlideDWPCE can be slid on, and the cast below relies on this test.
  if (!source || !source->IsKindOf(TForcedSlideDWPCE::kClassId)) return -1;
  const auto* slide = static_cast<const TForcedSlideDWPCE*>(source);
  TERef action;
  MakeDirectAction(
      (stateFlags & kStateControlled) || slide->mode == 1 ? kSlideDirectableAction : kSlideForcedAction,
      action);
  auto* running = action.As<TActionEntity>();
  if (!running) return -1;
  // The resource is changed between withdrawing and posting the action's perception, so what is
  // posted afterwards reflects the new resource. Keep the assignment between the two calls.
  running->WithdrawPerception();
  running->resource = resource;
  running->PostPerception();
  TCSlideRequest fill;
  fill.component = source;
  // Repeats the test that chose the class above. The two must stay alike, or a directable action
  // would be filled as a forced one.
  fill.directable = (stateFlags & kStateControlled) || slide->mode == 1 ? 1 : 0;
  const TCActionRequest request = Request(kActionRequestSlide, fill);
  return CharacterStartersMoreFillAndQueue(this, action, &request, 2, 0);
}

int32_t TCharacterE::StartPlummet(const TCActionSelection* selection, const TCLaunchRecord& request) {
  return StartFound(this, Found(this, kPlummetResource, selection), kActionRequestLaunch, request, 2, 0);
}

int32_t TCharacterE::StartThrow(const TCActionSelection* selection, const TCLocation& target) {
  // Only the target's entity is passed on; a position or node in the location plays no part in the
  // throw's record.
  const TCThrowTarget thrown{target.entity.As<TKZEntity>()};
  return StartFound(this, Found(this, kThrowResource, selection), kActionRequestThrowTarget, thrown, 2, 0);
}

int32_t TCharacterE::StartThrown(const TCLaunchRecord& request) {
  // Fills the same launch record as StartPlummet, but searches another class and takes no
  // selection from the caller.
  return StartFound(this, Found(this, kThrownResource, nullptr), kActionRequestLaunch, request, 2, 0);
}

int32_t TCharacterE::StartSubduedAction(int32_t kind) {
  TCActionR* resource = Found(this, kSubduedResource, nullptr);
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  // Phase 0 is refused only after the resource was found and its action created, so an error from
  // creation is returned ahead of this -1. The unqueued action goes with `made`.
  if (kind == 0) return -1;
  const TCSubduedPhase record{kind};
  const TCActionRequest request = Request(kActionRequestSubduedPhase, record);
  return CharacterStartersMoreFillAndQueue(this, made, &request, 1, kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartInteraction(TCActionR* resource, const TCActionSelection* selection,
                                      int32_t interactionKind, const TCActionRequest& request) {
  // The interaction kind matters only for the search. With a resource given by the caller neither
  // the kind nor the selection is looked at.
  if (!resource) resource = Found(this, kInteractionResource, selection, GetWeaponKind(), interactionKind);
  return StartFrom(this, resource, &request, 2, 0, -2);
}

int32_t TCharacterE::StartSuckedInto(const TCActionSelection* selection, const TCActionRequest& request) {
  return StartFrom(this, Found(this, kSuckedIntoResource, selection, GetWeaponKind()), &request, 2, 0, -2);
}

int32_t TCharacterE::StartStumbleBack(const TCActionSelection* selection, int32_t value,
                                      const TCStumbleDescription& stumble) {
  // The value narrows the search as the query's variant and is not part of the record, which
  // carries only the push and its distance.
  return StartFound(this, Found(this, kStumbleBackResource, selection, 0, value), kActionRequestStumble,
                    stumble, 1, kQueueSupersedes | kQueueReplacesEqual | kQueueYields);
}

int32_t TCharacterE::StartCharge(const TCActionSelection* selection, const TCLocation& target) {
  const TCChargeActionRequest charge{target};
  // The record holds just the target. Unlike StartChargeMove, which takes the first class that
  // yields a resource out of three, this looks for one class through the selection.
  return StartFound(this, Found(this, kChargeResource, selection), kActionRequestCharge, charge, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartBully(const TCActionSelection* selection, const TCLocation& target) {
  // The location itself is the record here, with no wrapper, so the fill must read the request as
  // a TCLocation for the size to match.
  return StartFound(this, Found(this, kBullyResource, selection), kActionRequestMoveTarget, target, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartFormationCollision(const TCActionSelection* selection) {
  return StartFrom(this, Found(this, kFormationCollisionResource, selection), nullptr, 2, 0);
}

// Public on its own so that a caller can look up the resource first and hand it to
// StartAttackMove, which searches again only when given none.
TCActionR* TCharacterE::FindAttackMoveAction() {
  return Found(this, kAttackMoveResource, nullptr, GetWeaponKind());
}

int32_t TCharacterE::StartAttackMove(TCActionR* resource, const TCActionRequest& request) {
  if (!resource) resource = FindAttackMoveAction();
  return StartFrom(this, resource, &request, 2, 0, -2);
}

int32_t TCharacterE::StartShipDrummer(TKZEntity* ship) {
  // The oar side is left at the record's default; only StartShipOarsman sets it.
  TCShipRequest record;
  record.ship = ship;
  return StartFound(this, Found(this, kShipDrummerResource, nullptr), kActionRequestShip, record, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartShipOarsman(TKZEntity* ship, uint8_t oarSide) {
  TCShipRequest record;
  record.ship = ship;
  record.oarSide = oarSide;
  return StartFound(this, Found(this, kShipOarsmanResource, nullptr), kActionRequestShip, record, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartShipCrowsnest(TKZEntity* ship) {
  TCShipRequest record;
  record.ship = ship;
  return StartFound(this, Found(this, kShipCrowsnestResource, nullptr), kActionRequestShip, record, 1,
                    kCharacterStartersMoreOrdinary);
}

int32_t TCharacterE::StartAvatarShipSteer(TEObject* steering) {
  TCEntityRequest record;
  // Steering goes through the general entity record, not the ship record of the crew's starters.
  record.entity = steering;
  return StartFound(this, Found(this, kAvatarShipSteerResource, nullptr), kActionRequestEntity, record, 1,
                    kCharacterStartersMoreOrdinary);
}

namespace {

// Shared by the four catapult and ballista starters, which differ only in the resource class and
// the seat. The lookup uses no selection and no weapon kind.
int32_t StartMachine(TCharacterE* character, uint32_t classId, TKZEntity* machine, int32_t seat) {
  TCMachineRequest record;
  record.machine = machine;
  record.seat = seat;
  return StartFound(character, Found(character, classId, nullptr), kActionRequestMachine, record, 1,
                    kCharacterStartersMoreOrdinary);
}

}  // namespace

int32_t TCharacterE::StartMinionCatapult(TKZEntity* machine, int32_t seat) {
  return StartMachine(this, kMinionCatapultResource, machine, seat);
}

int32_t TCharacterE::StartMinionBallista(TKZEntity* machine, int32_t seat) {
  return StartMachine(this, kMinionBallistaResource, machine, seat);
}

int32_t TCharacterE::StartAvatarCatapult(TKZEntity* machine) {
  // The avatar's starters take no seat from their caller and pass -1 in its place; the minions'
  // pass on the seat they are given.
  return StartMachine(this, kAvatarCatapultResource, machine, -1);
}

int32_t TCharacterE::StartAvatarBallista(TKZEntity* machine) {
  return StartMachine(this, kAvatarBallistaResource, machine, -1);
}

// ---- The jump over a movement link -----------------------------------------------------

int32_t TCharacterE::StartLinkJump(const TCMovementLink& link, TCHopDescription* hop) {
  // Works in two stages: choose the nearest node of the link that the character can occupy, then
  // get there by a hop or a jump. The hop is for a link without kLinkJumpFlag between surfaces
  // with the same up direction, and needs a record from the caller. Everything else jumps.
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const TEVector3 here = GetWorldTransform().position;
  TKZNode chosen;
  TEVector3 chosenPosition = {0.0f, 0.0f, 0.0f};
  {
    // The occupancy tests below run inside this session, which covers the link's centre and
    // radius. The inner block closes it before any movement is started.
    TCFootprintSessionScope session(world, this, link.centre, link.radius);
    float best = __builtin_huge_valf();
    for (int32_t i = 0; i < link.nodeCount; ++i) {
      const TKZNode& node = link.nodes[i];
      // Inside the grid, passing the node masks and fitting the move node
      // radius.
      if (!CanOccupyNode(&nodes, node)) continue;
      TEVector3 position;
      if (nodes.GetNodePosition(node, &position) < 0) continue;
      // Squared distances are enough for a comparison. From the character, a node at offset (3, 0,
      // 0) gives 9 and one at (2, 2, 0) gives 8, so the second wins. The test is strict, so of two
      // equally near nodes the earlier one in the link is kept.
      const float dx = position.x - here.x, dy = position.y - here.y, dz = position.z - here.z;
      const float distance = dx * dx + dy * dy + dz * dz;
      if (distance < best) {
        best = distance;
        chosen = node;
        chosenPosition = position;
      }
    }
  }
  // No node was chosen: the link had none, or none passed the tests. The layer is still that of
  // the untouched node.
  if (chosen.layer == -1) return -1;
  if (!(link.entityFlags & kLinkJumpFlag) && hop) {
    TEVector3 ownUp, nodeUp;
    const TKZDynamicWalkPlaneManager* planes = &world->GetDynamicWalkPlanes();
    // Both up vectors must be known and nearly equal. If either lookup fails, or the surfaces are
    // tilted against each other, the code goes on to the jump.
    if (GetLayerUpVector(GetNode(), planes, &ownUp) >= 0 && GetLayerUpVector(chosen, planes, &nodeUp) >= 0 &&
        PointsNearlyEqual(ownUp, nodeUp)) {
      // Overwrites the node and target in the caller's record and keeps its other fields, such as
      // speed and move kind. The hop's result is final: a failed hop does not fall back to the
      // jump.
      hop->node = chosen;
      hop->target = chosenPosition;
      return StartHopMove(*hop);
    }
  }
  TCMoveRequest request;
  // Defaults first, then the fields that make this a jump to a node; the order matters because the
  // initialiser would undo the assignments.
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindNode;
  request.targetNode = chosen;
  request.arcMode = 3;
  request.orientationMode = 3;
  request.anticipate = 0;
  request.land = 0;
  // The context selects among the jump resources: 4 for a link with the flag, 3 for any other.
  request.context = (link.entityFlags & kLinkJumpFlag) ? 4 : 3;
  int32_t result = StartJumpAction(request, nullptr);
  // A character without a jump for this context gets a second try with the general context 0. The
  // retry follows any negative result, including a refused fill. If both fail, the caller sees the
  // second code.
  if (result < 0 && request.context != 0) {
    request.context = 0;
    result = StartJumpAction(request, nullptr);
  }
  // Runs after both tries, whether they succeeded or not, since the request's attach target is
  // needed until the last fill is done.
  ResetMoveRequestTarget(&request.attachTarget);
  return result;
}

// ---- Item actions ------------------------------------------------------------------------

int32_t TCharacterE::StartGive(TCActionR* resource, const TCGiveRequest& request) {
  // The resource given by the caller wins; the search is the fallback and uses neither a selection
  // nor the weapon kind.
  if (!resource) resource = Found(this, kGiveResource, nullptr);
  return StartFound(this, resource, kActionRequestGive, request, 1, kCharacterStartersMoreOrdinary);
}
