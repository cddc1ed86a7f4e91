/*
 * Runs a dead minion's body as a state machine that other code steers through the public calls.
 * Nearly all of those calls check that the body is usable and then go through SetState, which runs
 * the new state's entry work and starts its animation or fall. The id of the started action is
 * kept in actionId, and HandleEvent uses it to tell when that action ended and which state
 * follows. Update watches the claim and the revive between events. Finish and Abort both lead to
 * kDone with the finished flag set, and Stop unlinks the carrier and resets the fields.
 */
#include "game/Minions/MinionResurrectedBehavior.h"

#include <cmath>
#include <string>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "kz/Entity/KZEntity.h"

namespace {

bool IsMinionBody(const TCharacterE* character) { return character && character->IsKindOf(TMinionE::kClassId); }

}  // namespace

TMinionResurrectedB::TMinionResurrectedB() { ResetMembers(); }
TMinionResurrectedB::~TMinionResurrectedB() = default;

void TMinionResurrectedB::ResetMembers() {
  resurrectState = kReset;
  actionId = -1;
  priority = kLowPriority;
  // Layer -1 means no node is chosen, which makes MoveToLandingNode search for one.
  landingNode = TKZNode{-1, -1, -1};
  fall = TCFallRequest{};
  fall.gravity = 9.81f;
  fall.turnTime = 1.0f;
  fall.side = 2;
  carrier = nullptr;
  carryVariant = 0;
  resurrector = nullptr;
}

bool TMinionResurrectedB::Claimed() const { return character && character->resurrectClaimCount > 0; }

bool TMinionResurrectedB::CanRunOn(TCharacterE* owner) {
  return owner && owner->IsDead() && owner->resurrectClaimCount > 0;
}

bool TMinionResurrectedB::CanStart() {
  if (!TestCondition()) {
    delay = kConditionDelay;
    return false;
  }
  if (character && IsMinionBody(character) && character->IsDead() && character->resurrectClaimCount > 0) return true;
  delay = kUnclaimedDelay;
  return false;
}

int32_t TMinionResurrectedB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (!character) return started;
  if (!IsMinionBody(character)) character->behaviorManager.picking = 0;
  character->interactionManager.enabled = 0;
  character->interactionManager.Clear();
  // The next line sets the state directly instead of through SetState, so a revive still in
  // progress has to be ended by hand here.
  if (resurrectState == kReviving) EndRevive();
  resurrectState = kWaiting;
  return started;
}

void TMinionResurrectedB::Stop() {
  // The body leaves the carrier's member list before the reference is cleared, because carrier is
  // the only handle kept to that entity.
  if (auto* held = carrier.As<TKZEntity>(); held && character) {
    RemoveEntityMember(character, held);
    held->OnMembersChanged();
  }
  carrier = nullptr;
  // Only a revived character gets its interactions back; a body that is still dead keeps them
  // switched off after the behaviour ends.
  if (character && !character->IsDead()) {
    if (!IsMinionBody(character)) character->behaviorManager.picking = 1;
    character->interactionManager.enabled = 1;
  }
  TCBehavior::Stop();
  ResetMembers();
}

void TMinionResurrectedB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  // States 0 to 8 ignore the request and set no flag, so a carried body (3) goes on until its
  // claim is lost or one of the outside calls ends it.
  if (resurrectState >= kWaiting && resurrectState <= kFallingBack) return;
  if (resurrectState == kDone) {
    TCBehavior::RequestStop(next);
    return;
  }
  Abort();
}

void TMinionResurrectedB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // The claim alone does not cover a throw or a fall back, so those states keep the high priority
  // even when the claim is dropped or the minion is no longer dead.
  const bool claimedBody = character && character->IsDead() && character->resurrectClaimCount > 0;
  const bool airborne =
      resurrectState == kThrown || resurrectState == kReviveFinished || resurrectState == kFallingBack;
  priority = claimedBody || airborne ? kHighPriority : kLowPriority;
}

void TMinionResurrectedB::Update(int64_t now, int64_t elapsed) {
  UpdatePriority(now, elapsed);
  if (!character) return;
  switch (resurrectState) {
    case kWaiting:
      if (!Claimed()) Abort();
      break;
    // Losing the claim in a carrier's hands is treated as abnormal: it is logged and the minion is
    // made to die again, while a body still waiting on the ground just aborts.
    case kPickedUp:
    case kCarried:
      if (!Claimed()) AbnormalAbort();
      break;
    case kLying:
      // Nobody claims the body any more: it stays where it lies.
      if (!Claimed()) {
        character->QueueInterruptAction();
        Finish();
      }
      break;
    // Leaving kReviving through SetState also runs EndRevive, so the revive animation is
    // interrupted on the way back to lying.
    case kReviving:
      if (!character->IsBeingResurrected()) SetState(kLying);
      break;
    // A thrown or falling body is not checked for its claim here; the fall runs to its end,
    // HandleEvent puts the body in kLying, and the check above applies from then on.
    default:
      break;
  }
}

int32_t TMinionResurrectedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  const bool ended = event.kind == TCBehaviorEvent::kActionSucceeded;
  const bool failed = event.kind == TCBehaviorEvent::kActionFailed;
  // Only the latest started action counts. Events of an action that was since replaced carry
  // another id and are ignored.
  if ((!ended && !failed) || actionId < 0 || event.actionId != actionId) return event.kind;
  // Cleared before the switch because SetState may start a new action and store its id, which a
  // later reset would wipe out.
  actionId = -1;
  if (ended && (flags & kFlagStopRequested)) {
    flags |= kFlagFinished;
    return event.kind;
  }
  // A fall leads to kLying whether it succeeded or failed, so the body does not hang in a falling
  // state.
  switch (resurrectState) {
    case kFallingInPlace:
    case kThrown:
    case kFallingBack:
      SetState(kLying);
      break;
    case kReviveFinished:
      if (ended)
        Finish();
      else
        Abort();
      break;
    case kWaiting:
    case kPickedUp:
    case kCarried:
    case kLying:
    case kReviving:
    case kDone:
      break;
    default:
      if (ended) Abort();
      break;
  }
  return event.kind;
}

// ---- The resurrect behaviour's calls ---------------------------------------------------

bool TMinionResurrectedB::IsBodyUsable() const {
  // Dissolve sets the gibbed flag, so after it the calls that test this take their abort path.
  return character && character->IsActive() && !(character->stateFlags & TCharacterE::kStateGibbed);
}

void TMinionResurrectedB::SetResurrector(TEObject* task) {
  resurrector = task;
  SetState(kLying);
}

void TMinionResurrectedB::AttachToCarrier(TKZEntity* carrierEntity) {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  carrier = carrierEntity;
  if (!carrierEntity) return;
  if (TKZEntityMemberList* list = carrierEntity->GetMemberList()) AddEntityMember(list, character);
  carrierEntity->OnMembersChanged();
}

void TMinionResurrectedB::DetachFromCarrier() {
  // An unusable body keeps its carrier reference here, and Stop does the unlinking later.
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  if (auto* held = carrier.As<TKZEntity>()) {
    RemoveEntityMember(character, held);
    held->OnMembersChanged();
  }
  carrier = nullptr;
}

void TMinionResurrectedB::LeaveNode() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  character->LeaveNode();
}

void TMinionResurrectedB::StartPickUp(int32_t kind) {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  // Stored before SetState, because the pick-up animation started on entry already reads it. Kinds
  // other than 1 give variant 0.
  carryVariant = kind == 1 ? 1 : 0;
  SetState(kPickedUp);
}

void TMinionResurrectedB::StartCarriedMoving() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  // kCarried has no entry work and re-entering it does nothing, so the animation is started
  // separately. That lets the body switch between the moving and waiting animations while its
  // state stays the same.
  SetState(kCarried);
  if (PlayPhase(kPhaseCarriedMoving, 1, "MasterControlBeingCarriedIdling(): Minion Resurrected") < 0) Abort();
}

void TMinionResurrectedB::StartCarriedWaiting() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  SetState(kCarried);
  if (PlayPhase(kPhaseCarriedWaiting, 1, "MasterControlBeingCarriedIdling(): Minion Resurrected") < 0) Abort();
}

void TMinionResurrectedB::ThrowToSpot(const TKZNode& node, const TEVector3& direction, float speed, float lift) {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  landingNode = node;
  TEVector3 along = direction;
  const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
  // NaN lengths count as too short as well.
  if (!(length >= kShortestDirection)) RandomUnitVector3(&along);
  // The sign moves into the direction: direction (0, 0, 1) with speed -4 becomes push (0, 0, -1)
  // with distance 4.
  if (speed < 0.0f) {
    along = {-along.x, -along.y, -along.z};
    speed = -speed;
  }
  fall.push = along;
  fall.distance = std::isfinite(speed) ? speed : 0.0f;
  // A NaN lift fails the comparison and so also becomes kLeastLift.
  fall.speed = lift >= kLeastLift ? lift : kLeastLift;
  fall.turnTime = 1.0f;
  fall.turnToPush = 1;
  fall.side = 1;
  // The node and the fall request must be complete by now, since entering kThrown uses both at
  // once.
  SetState(kThrown);
}

void TMinionResurrectedB::OnDropped() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  // Only a body in a carrier's hands has a height to fall from; from other states it goes straight
  // to lying.
  SetState(resurrectState == kPickedUp || resurrectState == kCarried ? kFallingInPlace : kLying);
}

void TMinionResurrectedB::BeginRevive() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  SetState(kReviving);
}

void TMinionResurrectedB::FinishRevive() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  SetState(kReviveFinished);
}

void TMinionResurrectedB::FallBack() {
  if (!IsBodyUsable()) {
    Abort();
    return;
  }
  SetState(kFallingBack);
}

void TMinionResurrectedB::Dissolve() {
  if (IsBodyUsable()) {
    // Setting the flag makes the body unusable, so a second call skips the multimedia event and
    // only aborts.
    character->stateFlags |= TCharacterE::kStateGibbed;
    character->TriggerMultimediaEvent(kDissolveMultimediaEvent, nullptr);
  }
  Abort();
}

// ---- States ------------------------------------------------------------------------------

void TMinionResurrectedB::EndRevive() {
  if (!character) return;
  character->QueueInterruptAction();
}

void TMinionResurrectedB::Finish() {
  flags |= kFlagFinished;
  SetState(kDone);
}

void TMinionResurrectedB::Abort() {
  // Set even when SetState does nothing for lack of a character, so the behaviour still counts as
  // finished.
  flags |= kFlagFinished;
  if (resurrectState == kDone) return;
  SetState(kDone);
}

void TMinionResurrectedB::AbnormalAbort() {
  // Runs before Die so that the state is already kDone when the death is handled.
  Abort();
  if (!character) return;
  std::string line = "TMinionResurrectedB::AbnormalAbort() called for entity '";
  TEString name;
  character->Describe(name);
  line += name.CStr();
  line += "'!\n";
  DebugWrite(4, line.c_str());
  character->Die(nullptr, 1, false, false, nullptr);
}

void TMinionResurrectedB::ReportFailedAction(const char* what) {
  std::string line = "TMinionResurrectedB::ReportErrorFailedAction(): ";
  line += what;
  line += " failed or is missing!";
  DebugWrite(4, line.c_str());
}

int32_t TMinionResurrectedB::PlayPhase(int32_t phase, int32_t durationMode, const char* what) {
  TCPhaseRequest request;
  // Phase 2 with variant 0 gives 2 x 1 + 1 = 3, and phase 5 with variant 1 gives 8.
  request.phase = 2 * (phase - 1) + (carryVariant ? 0 : 1);
  request.durationMode = durationMode;
  const int32_t id = character->StartMinionResurrectedAction(MakeActionRequest(kActionRequestPhase, request));
  if (id < 0) {
    ReportFailedAction(what);
    return id;
  }
  actionId = id;
  return id;
}

bool TMinionResurrectedB::MoveToLandingNode(TKZNode node) {
  // A node with a set layer is used as given; the search runs only for layer -1 and fills in the
  // local copy.
  if (node.layer == -1 && character->FindNearbyNode(&node, nullptr, kLandingRadius) < 0) return false;
  if (node.layer == -1) return false;
  character->MoveToNode(node);
  character->SnapToNode(false);
  return true;
}

int32_t TMinionResurrectedB::StartFallWith(const TCFallRequest& request, const char* what) {
  const int32_t id = character->StartFall(request);
  if (id < 0) {
    ReportFailedAction(what);
    return id;
  }
  actionId = id;
  return id;
}

// Entering the current state again is a no-op, so its animation does not restart. The state is
// stored before the entry work, because that work can fail and call Abort, which enters this
// method again and must find the new state to leave.
void TMinionResurrectedB::SetState(int32_t next) {
  if (next == resurrectState || !character) return;
  if (resurrectState == kReviving) EndRevive();
  resurrectState = next;
  switch (next) {
    case kFallingInPlace: {
      if (!MoveToLandingNode(TKZNode{-1, -1, -1})) {
        AbnormalAbort();
        return;
      }
      TCFallRequest drop;
      RandomUnitVector3(&drop.push);
      // With no throw speed the random push only gives a direction, and the body comes down on the
      // node it was just snapped to.
      drop.distance = 0.0f;
      drop.speed = 1.0f;
      drop.turnToPush = 1;
      drop.turnTime = 100.0f;
      if (StartFallWith(drop, "Fall") < 0) AbnormalAbort();
      break;
    }
    case kPickedUp:
      character->QueueInterruptAction();
      if (PlayPhase(kPhasePickUp, 0, "StartBeingPickedUp(): Minion Resurrected") < 0) Abort();
      break;
    case kThrown:
      if (!MoveToLandingNode(landingNode)) {
        AbnormalAbort();
        return;
      }
      if (StartFallWith(fall, "StartThrownToResurrectionSpot(): Fall") < 0) Abort();
      break;
    case kLying:
      character->QueueInterruptAction();
      break;
    case kReviving:
      character->QueueInterruptAction();
      if (PlayPhase(kPhaseBeingRevived, 1, "StartBeingResurrected(): Minion Resurrected") < 0) Abort();
      break;
    case kReviveFinished:
      character->characterState = 0;
      flags |= kFlagFinished;
      // Moves on within the same call, so the behaviour is done as soon as the revive is reported
      // finished.
      SetState(kDone);
      break;
    case kFallingBack: {
      TEVector3 forward;
      // The body's local z axis turned into world space. With no rotation this is (0, 0, 1), and
      // the fall pushes along (0, 0, -1).
      QuaternionRotateVector(character->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
      TCFallRequest back;
      back.push = {-forward.x, -forward.y, -forward.z};
      back.distance = 0.5f;
      back.speed = 1.0f;
      back.gravity = 9.81f;
      back.turnToPush = 1;
      back.side = 1;
      if (StartFallWith(back, "Fall") < 0) AbnormalAbort();
      break;
    }
    default:
      break;
  }
}

void TMinionResurrectedBR::CreateBehavior(TERef& out) { TECreateObject<TMinionResurrectedB>(out); }
