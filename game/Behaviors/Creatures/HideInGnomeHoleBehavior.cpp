/*
 * Takes a character through one hide. CanStart picks a hole and keeps a counted reference, Start
 * sends the character walking to its nodes, Update begins the dig-in on arrival and later watches
 * the timer and the minion counts, and HandleEvent moves the chain on when the tunnel action named
 * by actionId ends. What an update, an event or a stop request does depends on hideState, so the
 * order in which it is set around those calls matters. SetHidden keeps the character's flags and
 * protection count in step with hidden.
 */
#include "game/Behaviors/Creatures/HideInGnomeHoleBehavior.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Items/Item.h"
#include "game/Machines/GnomeHole.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorldClock.h"

// ---------------------------------------------------------------------------
// The resource.

void THideInGnomeHoleBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The stream takes an unsigned value, so the time passes through one both ways; a negative time
  // keeps its bits and comes back negative.
  uint64_t stored = static_cast<uint64_t>(timeToHide);
  stream->Serialize8Bytes(stored, 31);
  timeToHide = static_cast<int64_t>(stored);
  stream->SerializeFloatDefault(searchRange, 30.0f, 32);
  stream->SerializeEmbedded(&carryActions, this, 33);
}

void THideInGnomeHoleBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The property works on a copy in seconds: 3000000 is shown as 3.0. The field is written back
  // just when this property is set, so a mere read does not round the stored microseconds through
  // a float.
  float seconds = static_cast<float>(static_cast<double>(timeToHide) * 1e-6);
  answer.Float("Time To Hide", "Number of seconds to hide in the whole, negative is no time limit", &seconds);
  // Saturated, NaN 0: a huge or meaningless value never wraps.
  if (answer.IsSetOf("Time To Hide")) timeToHide = MicrosecondsFromSeconds(seconds);
  answer.Float("Search Range", "Max range to look for gnome holes in", &searchRange);
  answer.Object("Actions While Carrying", "Action set to use while carrying an object", &carryActions);
}

void THideInGnomeHoleBR::CreateBehavior(TERef& out) { TECreateObject<THideInGnomeHoleB>(out); }

void THideInGnomeHoleBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  if (kind) carryActions.Resolve(&kind->actionManager);
}

void THideInGnomeHoleBR::ReleaseLinks() {
  carryActions.ReleaseLinks();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The behaviour.

const THideInGnomeHoleBR* THideInGnomeHoleB::Own() const {
  return resource && resource->IsKindOf(THideInGnomeHoleBR::kClassId)
             ? static_cast<const THideInGnomeHoleBR*>(resource)
             : nullptr;
}

TGnomeHoleOE* THideInGnomeHoleB::Hole() const {
  auto* held = hole.As<TGnomeHoleOE>();
  return held && held->IsActive() ? held : nullptr;
}

const TCActionSelection* THideInGnomeHoleB::Selection() const {
  const THideInGnomeHoleBR* own = Own();
  // Evaluated at each tunnel start, so digging in and digging out can use different sets if the
  // character gains or loses its item in between.
  if (own && character && character->GetCarriedItem()) return &own->carryActions;
  return GetActionSelection();
}

bool THideInGnomeHoleB::IsUsable(const TGnomeHoleOE* candidate) {
  // A minion count above zero rules a hole out, since UpdateHiding would send the character
  // straight out again.
  return candidate && candidate->IsActiveHole() && candidate->IsFullyOpen() && candidate->GetExitCount() > 0 &&
         candidate->minionCounts[0] == 0 && candidate->minionCounts[1] == 0;
}

bool THideInGnomeHoleB::IsApplicable() {
  const TBehaviorWorldServices& world = GetBehaviorWorldServices();
  TKZWorld* at = character ? character->GetEntityWorld() : nullptr;
  return at && world.gnomeHoleCount && world.gnomeHoleCount(at) > 0 && character->CanTunnel();
}

bool THideInGnomeHoleB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  // Dropped before the search, so that a start refused further down keeps no hole from an earlier
  // run.
  hole.ReleaseRef();
  const THideInGnomeHoleBR* own = Own();
  const TBehaviorWorldServices& world = GetBehaviorWorldServices();
  TKZWorld* at = character ? character->GetEntityWorld() : nullptr;
  if (!own || !at || !world.gnomeHoleCount || !world.gnomeHole) return false;
  const TEVector3 from = character->GetWorldTransform().position;
  const float range = own->searchRange;
  // Squared distances are compared, which spares the root: a range of 30 gives 900, so a hole
  // exactly 30 away fails the strict test, while one 29 away (841) passes and becomes the new
  // limit. Of holes equally near, the first listed wins.
  float best = range * range;
  TGnomeHoleOE* chosen = nullptr;
  const int32_t count = world.gnomeHoleCount(at);
  for (int32_t i = 0; i < count; ++i) {
    TKZEntity* entity = world.gnomeHole(at, i);
    if (!entity || !entity->IsKindOf(TGnomeHoleOE::kClassId)) continue;
    auto* candidate = static_cast<TGnomeHoleOE*>(entity);
    if (!IsUsable(candidate)) continue;
    const TEVector3 p = candidate->GetWorldTransform().position;
    const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < best) {
      best = distance;
      chosen = candidate;
    }
  }
  hole = chosen;
  return chosen != nullptr;
}

int32_t THideInGnomeHoleB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  // Asked again here because the hole chosen by CanStart may have turned inactive since.
  TGnomeHoleOE* target = Hole();
  if (!target) return -1;
  TMovementController* controller = character->GetMovementController();
  if (!controller) return -1;
  InitMovementController(controller);
  TKZNodeList nodes;
  target->AppendNodes(&nodes);
  SetMovementDestinationNodes(controller, nodes);  // a failure here is the walk's
  SetMovementFlags(controller, 14, 0x30);
  hideState = kGoingToHole;
  return 0;
}

void THideInGnomeHoleB::Stop() {
  TCBehavior::Stop();
  hole.ReleaseRef();
  hideState = kInactive;
  actionId = -1;
  SetHidden(false);
}

void THideInGnomeHoleB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // While walking or already leaving there is no dig-out to start, so the behaviour finishes at
  // once; from hiding, it must dig out first. During the dig-in nothing more happens here: the
  // action runs to its end and FinishDigIn then acts on the stop request.
  if (hideState == kInactive || hideState == kGoingToHole || hideState == kLeaving)
    flags |= kFlagFinished;
  else if (hideState == kHiding)
    LeaveHole(kDigOutFirst);
}

void THideInGnomeHoleB::EndUnhidden() {
  SetHidden(false);
  // Makes RequestStop take its finishing branch; from kHiding it would try to dig out of a hole
  // that is gone.
  hideState = kLeaving;
  RequestStop(nullptr);
}

void THideInGnomeHoleB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (hideState == kInactive) return;
  // A hole gone from the world (a map restart, a removal) ends the hide.
  if (!Hole() && hideState != kLeaving) {
    EndUnhidden();
    return;
  }
  if (hideState == kGoingToHole)
    UpdateGoToHole();
  else if (hideState == kHiding)
    UpdateHiding(elapsed);
}

int32_t THideInGnomeHoleB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // An actionId of -1 means no action is awaited; without the first test an event carrying -1
  // would match it.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (hideState == kDiggingIn)
      FinishDigIn();
    else if (hideState == kLeaving)
      RequestStop(nullptr);
  } else if (event.kind == TCBehaviorEvent::kActionFailed &&
             (hideState == kDiggingIn || hideState == kLeaving)) {
    // Set before the request, because RequestStop does not finish from kDiggingIn.
    hideState = kLeaving;
    RequestStop(nullptr);
  }
  return event.kind;
}

void THideInGnomeHoleB::UpdateGoToHole() {
  TMovementController* controller = character->movementController.get();
  // A missing controller is treated like status 1 and ends the behaviour. A status other than 1 or
  // 2 leaves the walk going until the next update.
  const int32_t status = controller ? GetMovementStatus(controller) : 1;
  if (status == 2)
    DigIn();
  else if (status == 1)
    RequestStop(nullptr);
}

int32_t THideInGnomeHoleB::StartTunnel(int32_t mode) {
  TGnomeHoleOE* target = Hole();
  // Drawn anew on each call, so the character may come out at another exit than the one it went in
  // by.
  TKZEntity* exit = target ? target->PickRandomExit() : nullptr;
  if (!exit) return -1;  // no exit: no dig-out
  TCLocation at;
  at.entity = exit;
  const int32_t id = character->StartTunnelAction(Selection(), at, mode);
  return id < 0 ? -1 : id;
}

void THideInGnomeHoleB::DigIn() {
  actionId = StartTunnel(kDigIn);
  // The state is still kGoingToHole, so RequestStop finishes. Moving to kDiggingIn before this
  // test would leave the behaviour waiting for an action that never started.
  if (actionId < 0) {
    RequestStop(nullptr);
    return;
  }
  hideState = kDiggingIn;
}

void THideInGnomeHoleB::FinishDigIn() {
  actionId = -1;
  if (flags & kFlagStopRequested) {
    LeaveHole(kDigOutFirst);
    return;
  }
  const THideInGnomeHoleBR* own = Own();
  if (own && own->timeToHide >= 0) hideTimer = own->timeToHide;
  SetHidden(true);
  hideState = kHiding;
}

void THideInGnomeHoleB::UpdateHiding(int64_t elapsed) {
  const THideInGnomeHoleBR* own = Own();
  if (own && own->timeToHide >= 0) {
    hideTimer = AddMicrosecondsSaturated(hideTimer, -elapsed);
    // Ends below zero, not at it: 3000000 with updates of 1000000 reaches 0 on the third and
    // leaves on the fourth. The low random bit then picks one of the two dig-out modes.
    if (hideTimer < 0) {
      LeaveHole((RandomInt() & 1) == 0 ? kDigOutFirst : kDigOutSecond);
      return;
    }
  }
  TGnomeHoleOE* target = Hole();
  if (!target) return;
  // Checked with or without a time limit. When both counts are above zero, the first decides.
  if (target->minionCounts[0] > 0)
    LeaveHole(kDigOutFirst);
  else if (target->minionCounts[1] > 0)
    LeaveHole(kDigOutSecond);
}

void THideInGnomeHoleB::LeaveHole(int32_t mode) {
  if (auto* carried = character->GetCarriedItem(); carried && carried->IsKindOf(TItemE::kClassId)) {
    auto* item = static_cast<TItemE*>(carried);
    if (item->state != kItemCarried) {
      item->state = kItemCarried;
      QueueViewUpdate(item);
    }
  }
  // Must come before the RequestStop below: in kHiding that call would come back into LeaveHole,
  // and with no exit to be had the two would call each other without end.
  hideState = kLeaving;
  SetHidden(false);
  actionId = StartTunnel(mode);
  if (actionId < 0) RequestStop(nullptr);
}

void THideInGnomeHoleB::SetHidden(bool hide) {
  // The test against hidden lets repeated calls through just once. LeaveHole and then Stop both
  // unhide, yet the protection count drops by one, matching the single increment.
  if (!character || (character->flags & 0x100000u) || (hidden != 0) == hide) return;
  hidden = hide ? 1 : 0;
  if (hide) {
    character->stateFlags |= kStateUnderground;
    character->stateFlags &= ~TCharacterE::kStateInPlay;
    ++character->lifeTracker.protectionCount;
    character->footprint.flags &= ~kFootprintShown;
  } else {
    character->stateFlags &= ~kStateUnderground;
    character->stateFlags |= TCharacterE::kStateInPlay;
    --character->lifeTracker.protectionCount;
    character->footprint.flags |= kFootprintShown;
  }
  character->UpdateFootprints();
}

TEString THideInGnomeHoleB::GetDebugStateName() {
  switch (hideState) {
    case kInactive:
      return "INACTIVE!";
    case kGoingToHole:
      return "Go To Hole";
    case kDiggingIn:
      return "Digging In";
    case kHiding: {
      TEString text;
      // The timer is in microseconds: 2500000 reads "Hiding (2.50s)".
      text.Format("Hiding (%.2fs)", static_cast<double>(hideTimer) * 1e-6);
      return text;
    }
    case kLeaving:
      return "Hiding";
    default:
      return TEString();
  }
}
