// The behaviours that serve one player task each: standing and dancing on
// and round a possession obelisk, idling while locked, and bullying a
// victim.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Machines/WorkObjects.h"
#include "game/Minions/MinionBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

TMinionE* TaskMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

TEObject* TaskOf(TCharacterE* character) {
  TMinionE* minion = TaskMinion(character);
  return minion ? minion->task.Get() : nullptr;
}

bool HasTaskOfClass(TCharacterE* character, uint32_t classId) {
  TEObject* task = TaskOf(character);
  return task && task->IsKindOf(classId);
}

// Ends a behaviour that has no closing action to wait for, by noting the request and marking it
// finished in the same call.
void StopAtOnce(TCBehavior* behavior) {
  behavior->NoteStopRequest();
  behavior->flags |= TCBehavior::kFlagFinished;
}

}  // namespace

// Finds the obelisk through the target of the minion's task, not by searching the world. Returns
// null if the task is missing or of another class, no target call is registered, the lookup fails
// or the target is something else.
TPossessionObeliskOE* TaskObelisk(TCharacterE* minion) {
  TEObject* task = TaskOf(minion);
  const auto target = GetMinionTaskCalls().taskTarget;
  if (!task || !task->IsKindOf(kPossessionObeliskTaskClassId) || !target) return nullptr;
  TMoveTarget aim;
  if (target(task, &aim) < 0) return nullptr;
  TEObject* entity = aim.entity.Get();
  return entity && entity->IsKindOf(TPossessionObeliskOE::kClassId) ? static_cast<TPossessionObeliskOE*>(entity)
                                                                     : nullptr;
}

// ---- Lock idle -----------------------------------------------------------------------------

void TLockIdleMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  // The behaviour lasts as long as the task does: losing or changing the task ends it on the next
  // Update.
  if (!HasTaskOfClass(character, kLockIdleTaskClassId)) RequestStop(nullptr);
}

void TLockIdleMB::RequestStop(TCBehavior* next) {
  (void)next;
  StopAtOnce(this);
}

// ---- Standing on the obelisk ---------------------------------------------------------------

int32_t TStandOnPossessionObeliskMB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0 || !character || character->IsDead()) return -1;
  TPossessionObeliskOE* on = TaskObelisk(character);
  if (!on) return -1;
  obelisk = on;
  TEVector3 top = on->GetWorldTransform().position;
  top.y += on->GetTopHeight();
  // Facing from the leader toward the obelisk; the minion's own facing
  // when the two stand in one column.
  TEQuaternion facing = character->GetWorldTransform().rotation;
  TGroupE* group = character->GetGroup();
  if (TCharacterE* leader = group ? group->GetLeader() : nullptr) {
    const TEVector3 from = leader->GetWorldTransform().position;
    const float dx = top.x - from.x, dz = top.z - from.z;
    // With dx first, the angle is measured from the z axis: an obelisk 5 units along z from the
    // leader gives 0, one 5 units along x gives a quarter turn.
    if (dx != 0.0f || dz != 0.0f) QuaternionRotationY(&facing, std::atan2(dx, dz));
  }
  TCMoveRequest jump;
  InitMoveRequest(&jump);
  jump.actionSelection = GetActionSelection();
  jump.targetKind = kJumpOnKind;
  jump.targetPosition = top;
  jump.targetNode = on->GetNode();
  // Position first, then the quaternion with w last.
  const float pose[7] = {top.x, top.y, top.z, facing.x, facing.y, facing.z, facing.w};
  SetAttachTargetWorldPose(&jump.attachTarget, pose, &jumpRecord);
  actionId = character->StartJumpAction(jump, nullptr);
  if (actionId < 0) {
    actionId = -1;
    jumpRecord = nullptr;
    return -1;
  }
  // Set after the jump is accepted, so a failed start does not leave the state at kJumpingOn.
  obeliskState = kJumpingOn;
  return started;
}

// Jumps to the prepared landing if there is a valid one, otherwise simply away. The state changes
// first, so that the success of either jump is read by HandleEvent as the end of the behaviour.
void TStandOnPossessionObeliskMB::JumpOff() {
  auto* on = obelisk.As<TPossessionObeliskOE>();
  obeliskState = kJumpingOff;
  if (on && on->landing.valid) {
    TCMoveRequest jump;
    InitMoveRequest(&jump);
    jump.actionSelection = GetActionSelection();
    jump.targetKind = kMoveTargetKindNode;
    jump.targetPosition = on->landing.position;
    jump.targetNode = on->landing.node;
    actionId = character->StartJumpAction(jump, nullptr);
  } else {
    jumpRecord = nullptr;
    actionId = character->JumpAwayFrom(nullptr, 0);
  }
  // A jump that cannot start would leave the minion on top for good.
  if (actionId < 0) {
    actionId = -1;
    flags |= kFlagFinished;
  }
}

// Steps the sequence on when the behaviour's own action succeeds: jump on, dance, dance again for
// as long as no stop is asked, jump off, finished. Events of other actions are passed over, and
// the check for a negative id keeps an event with id -1 from matching when no action is running.
int32_t TStandOnPossessionObeliskMB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded || actionId < 0 || event.actionId != actionId) return event.kind;
  actionId = -1;
  if (obeliskState == kJumpingOn || obeliskState == kDancing) {
    // A stop asked for during the jump up is carried out here, once the minion is on top.
    if (flags & kFlagStopRequested) {
      JumpOff();
      return event.kind;
    }
    obeliskState = kDancing;
    const int32_t id = character->StartDanceOnObelisk(GetActionSelection());
    if (id < 0) return -1;
    actionId = id;
  } else if (obeliskState == kJumpingOff) {
    flags |= kFlagFinished;
  }
  return event.kind;
}

// Does not finish at once, because the minion must first get down. While dancing it jumps off now;
// during the jump up the request waits for HandleEvent; during the jump off nothing is started
// twice, which matters because Update repeats the request while the task is gone.
void TStandOnPossessionObeliskMB::RequestStop(TCBehavior* next) {
  TMinionBehavior::RequestStop(next);
  if (obeliskState == kDancing && character) JumpOff();
}

void TStandOnPossessionObeliskMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  if (!HasTaskOfClass(character, kPossessionObeliskTaskClassId)) RequestStop(nullptr);
}

void TStandOnPossessionObeliskMB::Stop() {
  TMinionBehavior::Stop();
  obeliskState = kNone;
  actionId = -1;
  jumpRecord = nullptr;
  obelisk = nullptr;
}

// ---- Dancing round the obelisk -------------------------------------------------------------

int32_t TDanceRoundPossessionObeliskMB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0 || !character || character->IsDead()) return -1;
  if (!HasTaskOfClass(character, kPossessionObeliskTaskClassId)) return -1;
  TPossessionObeliskOE* on = TaskObelisk(character);
  if (!on) return -1;
  retargetIn = kRetargetInterval;
  centre = on->GetWorldTransform().position;
  const TEVector3 own = character->GetWorldTransform().position;
  const float width = on->danceRingWidth > 0.0f ? on->danceRingWidth : 0.0f;
  // Each dancer picks its own distance within the ring, so a radius of 3 and a width of 1 give 3
  // to 4. Negative or NaN settings count as 0.
  ringRadius = (on->danceRingRadius > 0.0f ? on->danceRingRadius : 0.0f) + RandomRangeFloat(0.0f, width);
  // Gives the angle of the ring point on the minion's own side, so it does not cross the centre to
  // begin. With the centre at the origin and the minion at x = 5, atan2 gives pi and the angle is
  // -1.5 pi; its sine is 1 and its cosine 0, which is the point on the positive x side.
  ringAngle = -std::atan2(centre.z - own.z, centre.x - own.x) - 0.5f * kPi;
  const TCharacterR* kind = character->GetCharacterResource();
  const float runSpeed = kind && std::isfinite(kind->runSpeed) ? kind->runSpeed : 4.5f;
  // One round (2 pi r) at the run speed takes 2 pi r / v seconds.
  angularSpeed = ringRadius > 0.0f ? 2.0f * kPi / (2.0f * kPi * ringRadius / runSpeed) : 0.0f;
  if (!std::isfinite(angularSpeed)) angularSpeed = 0.0f;
  TMovementController* controller = character->GetMovementController();
  if (!controller) return -1;
  InitMovementController(controller);
  controller->search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  controller->direct.actionSelection = GetActionSelection();
  controller->direct.speed = runSpeed;
  NextPoint();
  return started;
}

// Sends the minion toward the ring point for the current angle, at the height of the obelisk's
// base position.
void TDanceRoundPossessionObeliskMB::NextPoint() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  if (!controller) return;
  TEVector3 point = {centre.x + ringRadius * std::sin(ringAngle), centre.y, centre.z + ringRadius * std::cos(ringAngle)};
  const TEVector3 own = character->GetWorldTransform().position;
  const float dx = point.x - own.x, dz = point.z - own.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // The aim is moved kLeadDistance past the point, along the line from the minion, so it keeps
  // running instead of stopping there between retargets. For a point 3 and 4 units away on x and z
  // the length is 5, and 0.6 and 0.8 of the lead are added. A minion exactly on the point has no
  // direction, so nothing is added.
  if (length > 0.0f) {
    point.x += kLeadDistance * dx / length;
    point.z += kLeadDistance * dz / length;
  }
  controller->direct.destination = point;
  if (SetMovementDestinationAtPoint(controller, point) < 0) return;
  SetMovementFlags(controller, kMoveMethodDirect, kMoveMethodMoveActions);
}

void TDanceRoundPossessionObeliskMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  if (!HasTaskOfClass(character, kPossessionObeliskTaskClassId)) {
    RequestStop(nullptr);
    return;
  }
  // elapsed is scaled from microseconds to seconds: 20000 at 1.5 radians a second adds 0.03. The
  // angle advances on every update, even when no new point is ordered.
  ringAngle += static_cast<float>(static_cast<double>(elapsed) * 1e-6) * angularSpeed;
  retargetIn -= elapsed;
  // An idle minion gets its next point early instead of standing until the interval ends.
  if (retargetIn <= 0 || character->IsMovementIdle()) {
    retargetIn = kRetargetInterval;
    NextPoint();
  }
}

void TDanceRoundPossessionObeliskMB::RequestStop(TCBehavior* next) {
  (void)next;
  StopAtOnce(this);
}

// ---- Bully ---------------------------------------------------------------------------------

int32_t TBullyMB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0 || !character) return -1;
  ClearMoveTarget(&victim);
  if (TMinionE* minion = TaskMinion(character)) AssignMoveTarget(&victim, minion->attackTarget);
  melee.Reset();
  melee.mode = TMeleeMBC::kModeSelectedAction;
  encircle.Reset();
  encircle.idleActionSet = nullptr;
  if (melee.BeginAttack(victim) >= 0) {
    bullyMode = kSurround;
  } else if (encircle.Begin(victim) >= 0) {
    bullyMode = kEncircle;
  } else {
    DropVictim();
    return -1;
  }
  return started;
}

void TBullyMB::DropVictim() {
  // Clears the minion's target, not this behaviour's copy in victim.
  if (TMinionE* minion = TaskMinion(character)) ClearMoveTarget(&minion->attackTarget);
}

// Moves between the two modes: a circling minion tries on every update to get into the melee, and
// one that has lost its melee place goes back to circling. When neither works, the victim is
// dropped and the behaviour ends.
void TBullyMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  melee.Update();
  encircle.Update();
  if (!HasTaskOfClass(character, kBullyTaskClassId)) {
    RequestStop(nullptr);
    return;
  }
  if (bullyMode == kEncircle) {
    if (melee.BeginAttack(victim) >= 0) {
      bullyMode = kSurround;
      // Circling is ended only after the melee has accepted the minion, so a failed try leaves it
      // circling.
      encircle.End(false);
    }
    return;
  }
  if (bullyMode == kSurround && melee.engaged) return;
  if (encircle.Begin(victim) >= 0) {
    bullyMode = kEncircle;
    return;
  }
  DropVictim();
  RequestStop(nullptr);
}

int32_t TBullyMB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  // Read before the melee handles the event, so the comparison below uses the idle action that was
  // current when the event arrived.
  const int32_t idleAction = encircle.currentActionId;
  melee.OnActionEvent(event);
  // A failed idle action is followed by the next one just as a finished one is, so one failure
  // does not stop the circling.
  if ((event.kind == TCBehaviorEvent::kActionSucceeded || event.kind == TCBehaviorEvent::kActionFailed) &&
      idleAction >= 0 && event.actionId == idleAction && encircle.engaged)
    encircle.ContinueIdle();
  return event.kind;
}

void TBullyMB::RequestStop(TCBehavior* next) {
  (void)next;
  StopAtOnce(this);
}

void TBullyMB::Stop() {
  // The attack is ended before its record and engaged mark are cleared, and both helpers are shut
  // down before the base class stops.
  melee.EndAttack();
  melee.surroundRecord = nullptr;
  melee.engaged = 0;
  encircle.Stop();
  bullyMode = kNone;
  TMinionBehavior::Stop();
}

TEString TBullyMB::GetDebugStateName() {
  if (bullyMode == kSurround) return TEString("Surround Mode");
  if (bullyMode == kEncircle) return TEString("Encircle Mode");
  return TEString();
}
