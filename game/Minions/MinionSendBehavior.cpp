// The send behaviour: the minion's run from beside the sending character
// out along the send, to the target it finds or was aimed at, where the
// player's task takes it over.
#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"

namespace {

// Start clears this bit and Stop sets it again, so it is off while the send runs.
constexpr uint32_t kSentStateFlag = 0x100;
constexpr float kDefaultSendSpeed = 25.0f;
constexpr float kDefaultSendRange = 30.0f;
constexpr float kDefaultResolveRadius = 4.0f;
constexpr float kApproachSpeed = 15.0f;
constexpr int32_t kMissileMoveMode = 18;
constexpr int32_t kSendMoveMode = 3;

TMinionE* SentMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TEVector3 SendPositionOf(TCharacterE* character) { return character->GetWorldTransform().position; }

// Height is left out, so a target straight above or below counts as distance 0.
float HorizontalDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

float ClampToWorld(float value) { return std::clamp(value, 0.0f, TSendMB::kWorldExtent); }

// Without an entity, a finite x is what marks a position as present.
bool IsSetTarget(const TMoveTarget& target) { return target.entity.Get() || std::isfinite(target.x); }

// Coordinates are compared exactly, and a NaN on either side makes the targets differ.
bool SameTarget(const TMoveTarget& a, const TMoveTarget& b) {
  return a.entity.Get() == b.entity.Get() && a.node == b.node && a.x == b.x && a.y == b.y && a.z == b.z;
}

bool ResolveSendTarget(const TMoveTarget& target, TCharacterE* minion, TEVector3* position) {
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  // A target that resolves without an error but has no finite position counts as unresolved, and
  // the caller's position is then left untouched.
  if (ResolveMoveTarget(&resolved, target, minion->GetEntityWorld()) < 0 || !std::isfinite(resolved.worldPosition.x))
    return false;
  if (position) *position = resolved.worldPosition;
  return true;
}

TCLocation LocationOf(const TMoveTarget& target) {
  TCLocation location;
  location.entity = target.entity.Get();
  location.node = target.node;
  location.position = {target.x, target.y, target.z};
  return location;
}

const TControlRS* SendSettings(TMinionE* minion) {
  const auto settings = GetMinionSendTargetCalls().controlSettings;
  // Null when no settings call is installed or there is no minion; callers then use the default
  // constants above.
  return settings && minion ? settings(minion) : nullptr;
}

// Zero, negative, NaN and infinite settings all give the fallback, so speeds and ranges taken
// through here are positive and finite.
float PositiveOr(float value, float fallback) { return value > 0.0f && std::isfinite(value) ? value : fallback; }

// The multimedia event of a missile's impact: 83, 94 and 93 for the spell
// brackets 0, 1 and 2 (any other bracket counts as 0).
int32_t MissileImpactEvent(int32_t bracket) {
  constexpr int32_t kEvents[3] = {83, 94, 93};
  return kEvents[bracket >= 0 && bracket < 3 ? bracket : 0];
}

int64_t WorldNow(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world ? world->GetCurrentTime() : 0;
}

}  // namespace

void TSendMB::SetUp(const TMinionSendData& data) {
  sendOrigin = data.origin;
  sendDirection = data.direction;
  ClearMoveTarget(&explicitTarget);
  // An entity wins over a position. With neither, the explicit target stays cleared and the run
  // searches for a target on its way.
  if (data.target.entity.Get()) SetMoveTargetEntity(data.target.entity.Get(), &explicitTarget);
  else if (std::isfinite(data.target.position.x))
    SetMoveTargetPosition(data.target.position, data.target.node, &explicitTarget);
}

TCBehaviorResource* TSendMB::FindSendResource() const {
  const TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  return own ? own->behaviorResources.FindResourceOfClass(kSendResourceClassId, character) : nullptr;
}

int32_t TSendMB::Start(TCharacterE* owner) {
  TMinionE* minion = SentMinion(owner);
  if (!minion) return -1;
  // Stop gives this hold back.
  minion->AddTaskHold();
  if (minion->task.Get()) return -1;
  TCBehaviorResource* found = nullptr;
  if (const TCharacterR* own = minion->GetCharacterResource())
    found = own->behaviorResources.FindResourceOfClass(kSendResourceClassId, minion);
  if (!found) return -1;
  // Remembered so that Update can notice when the character's resource changes and enter the
  // current step again.
  resource = found;
  // A dead minion is never sent.
  if (TMinionBehavior::Start(owner) < 0) return -1;
  // A minion already marked as sent keeps its first start time.
  if (!minion->beingSent) {
    minion->beingSent = 1;
    minion->sendStartTime = WorldNow(minion);
  }
  minion->stateFlags &= ~kSentStateFlag;
  // The heading starts as the send direction and is replaced below when an explicit target can be
  // resolved. IssueApproach later bends its curve away from this heading.
  headingX = sendDirection.x;
  headingZ = sendDirection.z;
  ClearMoveTarget(&currentTarget);
  hasExplicitTarget = 0;
  if (IsSetTarget(explicitTarget)) {
    AssignMoveTarget(&currentTarget, explicitTarget);
    hasExplicitTarget = 1;
    TEVector3 at;
    if (ResolveSendTarget(explicitTarget, minion, &at)) {
      const TEVector3 own = SendPositionOf(minion);
      const float dx = at.x - own.x, dz = at.z - own.z;
      const float length = std::sqrt(dx * dx + dz * dz);
      // A minion at (10, 10) with its target at (13, 14) gets length 5 and heading (0.6, 0.8).
      // Standing exactly on the target, it keeps the send direction rather than dividing by zero.
      if (length > 0.0f) {
        headingX = dx / length;
        headingZ = dz / length;
      }
    }
  }
  if (TMovementController* controller = minion->GetMovementController()) InitMovementController(controller);
  // Looked up before the first step is entered, because SendSpeed and MoveMode depend on it and
  // the line-up move uses both.
  missile = static_cast<TCMinionMissileEffect*>(minion->effects.FindExact(TCMinionMissileEffect::kClassId));
  minion->sendTimer = WorldNow(minion);
  EnterStep(kLineUp);
  if (!missile && minion->GetMinionKind() == TMinionE::kBlue) minion->blinkWanted = 1;
  return 0;
}

void TSendMB::Stop() {
  if (TMinionE* minion = SentMinion(character)) {
    if (minion->commandState == TMinionE::kCommandSent) minion->ClearCommandState();
    minion->stateFlags |= kSentStateFlag;
    if (minion->beingSent) {
      minion->beingSent = 0;
      minion->sendStartTime = 0;
    }
    // The count is checked first so that it is not released below zero.
    if (minion->taskHolds > 0) minion->ReleaseTaskHold();
    targetPoint = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
    step = kNone;
    minion->sendTimer = WorldNow(minion);
    // Needed here for a send stopped in the middle of its run; it does nothing when the boost was
    // already given back.
    EndBoost();
    // The blink was only requested for a blue minion without a missile, so it is only withdrawn in
    // that case, and missile must still hold its value for this test.
    if (!missile) {
      if (minion->GetMinionKind() == TMinionE::kBlue) minion->blinkWanted = 0;
    } else {
      minion->effects.EndEffectsOfClass(TCMinionMissileEffect::kClassId);
      missile = nullptr;
    }
  }
  TMinionBehavior::Stop();
}

void TSendMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // Unlike a behaviour that winds down first, the send counts as finished at once, whatever its
  // step.
  flags |= kFlagFinished;
}

void TSendMB::OnDequeued(int32_t reason) {
  // A send that left the queue because it started keeps its command state, which Stop or the done
  // step clears later.
  if (reason == kDequeuedStarted) return;
  if (TMinionE* minion = SentMinion(character); minion && minion->commandState == TMinionE::kCommandSent)
    minion->ClearCommandState();
}

bool TSendMB::CanStart() {
  // A send that is already running answers yes without going through the base class's conditions
  // again.
  if (flags & kFlagRunning) return true;
  return TMinionBehavior::CanStart();
}

void TSendMB::Abort() {
  if (!character) return;
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  character->QueueInterruptAction();
  // Only the step changes here; the next Update sees kDone and sets the finished flag.
  step = kDone;
}

float TSendMB::SendSpeed() const {
  TMinionE* minion = SentMinion(character);
  const TControlRS* settings = SendSettings(minion);
  float speed = kDefaultSendSpeed;
  if (settings)
    speed = minion->IsMounted() ? PositiveOr(settings->sendMountedMinionSpeed, kDefaultSendSpeed)
                                : PositiveOr(settings->sendMinionSpeed, kDefaultSendSpeed);
  // The missile's factor scales whichever speed was picked: 25 with a factor of 2 gives 50.
  if (missile) speed *= missile->speedFactor;
  return speed;
}

int32_t TSendMB::MoveMode() const { return missile ? kMissileMoveMode : kSendMoveMode; }

int32_t TSendMB::MoveTo(const TEVector3& destination, float speed, uint32_t fixed, uint32_t optional) {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  // Callers in EnterStep ignore a failure. The minion then stays idle, and the next Update decides
  // what follows from its position.
  if (!controller) return -1;
  InitMovementController(controller);
  controller->direct.moveKind = MoveMode();
  controller->direct.speed = speed;
  controller->direct.destination = destination;
  if (SetMovementDestinationAtPoint(controller, destination) < 0) return -1;
  // A straight walk the character's moves cannot make falls back to the
  // node path.
  return SetMovementFlags(controller, fixed | kMoveMethodPath, optional);
}

void TSendMB::StopAndInterrupt() {
  if (character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
}

void TSendMB::CountBoost() {
  TMinionE* minion = SentMinion(character);
  // The run out and the approach both call this; boostCounted makes one send count once.
  if (!minion || !minion->IsMounted() || boostCounted) return;
  boostCounted = 1;
  // The second counter moves only when the first goes from 0 to 1, so all sends together form one
  // boost source. The boost starts only if no other source is active: going from 1 to 2 sources
  // starts nothing.
  if (++minion->sendBoostCount == 1 && ++minion->boostSourceCount == 1) minion->StartSpeedBoost();
}

void TSendMB::EndBoost() {
  TMinionE* minion = SentMinion(character);
  // Being mounted is not tested here, so a minion that dismounted during the run still gives its
  // count back.
  if (!minion || !boostCounted) return;
  boostCounted = 0;
  if (--minion->sendBoostCount == 0 && --minion->boostSourceCount == 0) minion->BeginBoostDecay();
}

bool TSendMB::IsUsable(const TMoveTarget& target) {
  TMinionE* minion = SentMinion(character);
  const auto usable = GetMinionSendTargetCalls().isUsable;
  // Without the installed query, no target counts as usable.
  if (!minion || !usable) return false;
  // The target's query learns whether it is the aimed one.
  AssignMoveTarget(&minion->forcedTarget, explicitTarget);
  const bool result = usable(minion, target);
  ClearMoveTarget(&minion->forcedTarget);
  return result;
}

void TSendMB::Finish() {
  StopAndInterrupt();
  step = kFinish;
  finishTime = character ? character->localTime : 0;
  EndBoost();
  finishActionId = character ? character->StartSelectedAction(GetActionSelection()) : -1;
  // When no closing action can be started there is nothing to wait for, so the step skips ahead to
  // kDone.
  if (finishActionId < 0) step = kDone;
}

void TSendMB::EnterStep(int32_t next) {
  TMinionE* minion = SentMinion(character);
  if (!minion) return;
  const TEVector3 own = SendPositionOf(minion);
  switch (next) {
    case kLineUp: {
      step = kLineUp;
      const float dx = sendDirection.x, dz = sendDirection.z;
      // The sign of this cross product tells on which side of the send line the minion stands, so
      // it lines up there without crossing the line. With origin (50, 50), direction (0, 1) and
      // the minion at x 48, it is 2, and the destination is (49, 50). A minion exactly on the line
      // takes the other side.
      const bool left = dx * (own.z - sendOrigin.z) - dz * (own.x - sendOrigin.x) > 0.0f;
      TEVector3 destination = left ? TEVector3{sendOrigin.x - dz, sendOrigin.y, sendOrigin.z + dx}
                                   : TEVector3{sendOrigin.x + dz, sendOrigin.y, sendOrigin.z - dx};
      destination.x = ClampToWorld(destination.x);
      destination.z = ClampToWorld(destination.z);
      (void)MoveTo(destination, SendSpeed(), 2u, 32u);
      return;
    }
    case kRunOut: {
      step = kRunOut;
      CountBoost();
      // Worked out once and then kept, so a minion that loses its target and returns to this step
      // runs on to the same point instead of getting a new stretch.
      if (!std::isfinite(runDestination.x) || !std::isfinite(runDestination.y) || !std::isfinite(runDestination.z)) {
        const TControlRS* settings = SendSettings(minion);
        const float range = settings ? PositiveOr(settings->sendRange, kDefaultSendRange) : kDefaultSendRange;
        const float from = std::isfinite(lineUpEnd.x) ? HorizontalDistance(lineUpEnd, own) : 0.0f;
        // Half of what is left of the range: with 30 and a minion still at its line-up end, the
        // run goes 15 ahead.
        const float half = std::max(0.0f, range - from) * 0.5f;
        runDestination = {ClampToWorld(own.x + headingX * half), own.y, ClampToWorld(own.z + headingZ * half)};
      }
      (void)MoveTo(runDestination, SendSpeed(), 2u, 112u);
      return;
    }
    case kApproach:
      step = kApproach;
      CountBoost();
      StopAndInterrupt();
      // No move is issued here. The next Update sends the first one, and until then an idle minion
      // must not be taken for one whose approach got stuck.
      approachStarted = 0;
      return;
    case kCloseIn: {
      step = kCloseIn;
      EndBoost();
      const TControlRS* settings = SendSettings(minion);
      const float radius =
          settings ? PositiveOr(settings->sendResolveRadius, kDefaultResolveRadius) : kDefaultResolveRadius;
      TEVector3 at;
      TMovementController* controller = minion->GetMovementController();
      if (!controller || !ResolveSendTarget(currentTarget, minion, &at)) {
        Finish();
        return;
      }
      const float dx = at.x - own.x, dy = at.y - own.y, dz = at.z - own.z;
      // Height counts here, unlike in HorizontalDistance. With radius 4, an offset of (3, 0, 2)
      // passes with 13 against 16, while (3, 2, 2) gives 17 and ends the send.
      if (dx * dx + dy * dy + dz * dz > radius * radius) {
        Finish();
        return;
      }
      StopAndInterrupt();
      InitMovementController(controller);
      controller->direct.moveKind = 2;
      const float reach = minion->GetInteractionReach(currentTarget.entity.As<TKZEntity>()) + 0.2f;
      // The interaction reach plus 0.2 is the stopping distance; a reach that is not finite leaves
      // just 0.2.
      if (SetMovementDestinationByPosition(controller, at, std::isfinite(reach) ? reach : 0.2f, &currentTarget.node) <
          0) {
        Finish();
        return;
      }
      SetMovementFlags(controller, 4u, 112u);
      return;
    }
    case kFinish:
      Finish();
      return;
    default:
      step = next;
      return;
  }
}

int32_t TSendMB::IssueApproach() {
  TMinionE* minion = SentMinion(character);
  if (!minion) return -1;
  const TEVector3 own = SendPositionOf(minion);
  const float d = HorizontalDistance(own, targetPoint);
  // Aims half a unit inside the target's reach: at distance 10 with radius 2 the move is 8.5 long.
  // A radius of 0.5 or less shortens nothing.
  const float length = d - std::max(0.0f, targetRadius - 0.5f);
  // Written as a negation so that a NaN length is refused too.
  if (!(length > 0.0001f)) return -1;
  TEVector2 direction = {targetPoint.x - own.x, targetPoint.z - own.z};
  const float norm = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!(norm > 0.0f)) return -1;
  direction.x /= norm;
  direction.y /= norm;
  // Both distances are squared, which is enough to compare them. The curve applies only while the
  // target is farther from the origin than the minion. The allowed turn grows as the target gets
  // near: at length 10 it is about 0.126 radians, or 7 degrees, and at length 2 about 3.11, nearly
  // a half turn.
  const float toOrigin = (own.x - sendOrigin.x) * (own.x - sendOrigin.x) + (own.z - sendOrigin.z) * (own.z - sendOrigin.z);
  const float targetToOrigin = (targetPoint.x - sendOrigin.x) * (targetPoint.x - sendOrigin.x) +
                               (targetPoint.z - sendOrigin.z) * (targetPoint.z - sendOrigin.z);
  // A far target is reached on a curve from the current heading.
  if (toOrigin < targetToOrigin && std::isfinite(headingX))
    ClampDirectionToAngle2D(&direction, TEVector2{headingX, headingZ},
                            3.14159265f / (length * length / 4.0f + 0.01f));
  // Kept for the next call. Update issues the approach again each time, so the small turns add up
  // to the curve.
  headingX = direction.x;
  headingZ = direction.y;
  const TEVector3 destination = {ClampToWorld(own.x + headingX * length), own.y, ClampToWorld(own.z + headingZ * length)};
  TMovementController* controller = minion->GetMovementController();
  if (!controller) return -1;
  InitMovementController(controller);
  controller->direct.moveKind = MoveMode();
  controller->direct.speed = kApproachSpeed;
  controller->direct.destination = destination;
  if (SetMovementDestinationAtPoint(controller, destination) < 0) return -1;
  return SetMovementFlags(controller, 2u | kMoveMethodPath, 112u);
}

int32_t TSendMB::Interact() {
  TMinionE* minion = SentMinion(character);
  const TMinionSendTargetCalls& calls = GetMinionSendTargetCalls();
  auto* entity = currentTarget.entity.As<TKZEntity>();
  // A bare position cannot be interacted with, so an entity is required besides a usable target.
  if (!minion || !IsUsable(currentTarget) || !entity) return -1;
  TCharacterE::TaskDetail detail;
  if (minion->QueryTargetInteraction(entity, &detail) < 0) return -1;
  // The task must take the target before anything else happens; on failure the target is still
  // remembered, no impact or blast occurs, and Update ends the send.
  if (!calls.assign || calls.assign(minion, currentTarget, detail.interaction, detail.sweepEnabled) < 0) {
    (void)minion->RememberTarget(LocationOf(currentTarget));
    return -1;
  }
  if (missile) {
    // The impact shows first, by the player's spell bracket; then the blast.
    const int32_t bracket = calls.spellBracket ? calls.spellBracket(minion) : 0;
    minion->TriggerMultimediaEvent(MissileImpactEvent(bracket), nullptr);
    if (calls.blast) calls.blast(minion, missile->blastRadius, missile->damage);
  }
  (void)minion->RememberTarget(LocationOf(currentTarget));
  // The send is over for the minion as soon as the task has it, without waiting for Stop.
  if (minion->beingSent) {
    minion->beingSent = 0;
    minion->sendStartTime = 0;
  }
  flags |= kFlagFinished;
  step = kDone;
  return 0;
}

void TSendMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  TMinionE* minion = SentMinion(character);
  if (!minion) return;
  minion->sendTimer = WorldNow(minion);
  TCBehaviorResource* found = FindSendResource();
  if (!found) {
    RequestStop(nullptr);
    return;
  }
  // The step is entered again under the new resource, and the rest of the work waits for the next
  // Update.
  if (found != resource) {
    resource = found;
    if (step >= kLineUp && step <= kFinish) EnterStep(step);
    return;
  }
  TMovementController* controller = minion->GetMovementController();
  const bool idle = minion->IsMovementIdle();
  const TEVector3 own = SendPositionOf(minion);
  switch (step) {
    case kLineUp:
      if (!idle) return;
      // Line-up has no success result of its own: once the minion is idle, its distance from the
      // origin decides. Too far away means it could not get there, and the send ends without a
      // run.
      if (HorizontalDistance(own, sendOrigin) < kLineUpDrift) {
        lineUpEnd = own;
        EnterStep(IsSetTarget(currentTarget) ? kApproach : kRunOut);
      } else {
        flags |= kFlagFinished;
        step = kDone;
      }
      return;
    case kRunOut: {
      const auto find = GetMinionSendTargetCalls().findTarget;
      TMoveTarget found;
      // The search runs on each Update of the run, so a target can be picked up at any point on
      // the way. Only when none is found and the move has ended does the send finish.
      if (find && find(minion, sendOrigin, sendDirection.x, sendDirection.z, missile != nullptr, &found) >= 0) {
        if (!SameTarget(found, currentTarget)) {
          AssignMoveTarget(&currentTarget, found);
          (void)minion->RememberTarget(LocationOf(found));
        }
        EnterStep(kApproach);
      } else if (idle) {
        Finish();
      }
      return;
    }
    case kApproach: {
      // An aimed target is not given up when it turns unusable; the minion heads on for the last
      // point that was resolved. A target found on the way is dropped and the run continues.
      if (!hasExplicitTarget && !IsUsable(currentTarget)) {
        ClearMoveTarget(&currentTarget);
        EnterStep(kRunOut);
        return;
      }
      auto* entity = currentTarget.entity.As<TKZEntity>();
      // A minion without a missile may interact from 3 units further out; a missile has to reach
      // the target itself.
      if (entity && minion->IsTargetInReach(entity, missile ? 0.0f : 3.0f)) {
        if (Interact() < 0) Finish();
        return;
      }
      // The approach move ended without arriving, so the close-in step tries once more with a
      // different kind of move.
      if (approachStarted && idle && !(controller && controller->arrived)) {
        EnterStep(kCloseIn);
        return;
      }
      TEVector3 at;
      // When this fails, targetPoint and targetRadius keep their last values. If the target was
      // never resolved they are not finite, and the check below ends the send.
      if (IsUsable(currentTarget) && ResolveSendTarget(currentTarget, minion, &at)) {
        targetPoint = at;
        targetRadius = minion->GetInteractionReach(entity);
      }
      if (!std::isfinite(targetRadius) || !std::isfinite(targetPoint.x)) {
        Finish();
        return;
      }
      approachStarted = 1;
      if (IssueApproach() < 0) Finish();
      return;
    }
    case kCloseIn: {
      // Here an aimed target gets no exception: once unusable, it ends the send.
      if (!IsUsable(currentTarget)) {
        StopAndInterrupt();
        Finish();
        return;
      }
      auto* entity = currentTarget.entity.As<TKZEntity>();
      if (entity && minion->IsTargetInReach(entity, 0.0f)) {
        if (Interact() < 0) Finish();
        return;
      }
      // The close-in move is issued once on entry, so being idle out of reach means it fell short.
      if (idle) Finish();
      return;
    }
    case kFinish:
      // The closing action is given a fixed time on the minion's own clock; its end event is not
      // waited for.
      if (minion->localTime - finishTime > kFinishTime) step = kDone;
      return;
    case kDone:
      // Finish and Abort only set the step, so the finished flag for them is raised here, on a
      // later Update.
      flags |= kFlagFinished;
      if (minion->commandState == TMinionE::kCommandSent) minion->ClearCommandState();
      return;
    default:
      return;
  }
}

void InstallMinionSendCalls() {
  TMinionSendCalls calls;
  calls.make = [](TMinionE* minion, const TMinionSendData& data, TERef& out) {
    if (!minion) return -1;
    TERef made;
    made.Adopt(new TSendMB);
    // Set up before it is handed out, so the caller receives a send that already knows its origin,
    // direction and target.
    made.As<TSendMB>()->SetUp(data);
    out = made.Get();
    return 0;
  };
  calls.abort = [](TCBehavior* send) {
    // The class is checked before the cast, so null or a behaviour of another kind is ignored.
    if (send && send->IsKindOf(TSendMB::kClassId)) static_cast<TSendMB*>(send)->Abort();
  };
  SetMinionSendCalls(calls);
}
