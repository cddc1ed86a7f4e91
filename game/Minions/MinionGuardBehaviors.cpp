// The guard behaviours (to the guard point, facing out, idle, engaging and
// back) and the flag bearers (to the flag, the pickup, carrying it to the
// guard centre, standing there, steered by the player, engaging and back).
#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPlayerGroupClassId = 0x46001f;  // TPlayerE
constexpr float kDefaultGuardRange = 3.0f;
constexpr float kDefaultFlagSpeed = 4.5f;
constexpr float kDefaultReorderDelay = 0.3f;
constexpr float kReturnSpeedShare = 0.9f;
// The return's far-speed multiplier, its start distance and its range.
constexpr float kReturnFarSpeed = 2.0f;
constexpr float kReturnFarStart = 0.2f;
constexpr float kReturnFarRange = 2.0f;
constexpr int32_t kIdleAnimationKind = 3;

TMinionE* GuardMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

bool GuardInPlayerGroup(TCharacterE* character) {
  TEObject* group = character ? character->group.Get() : nullptr;
  return group && (group->GetClassId() == kPlayerGroupClassId || IsClassDerivedFrom(group->GetClassId(), kPlayerGroupClassId));
}

// Null without a provider or for a character that is no minion; callers then use the defaults
// above.
const TControlRS* GuardControlSettings(TCharacterE* character) {
  const auto settings = GetMinionSendTargetCalls().controlSettings;
  TMinionE* minion = GuardMinion(character);
  return settings && minion ? settings(minion) : nullptr;
}

float GuardFiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float GuardHorizontalSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

float GuardSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The horizontal facing of a rotation.
TEVector3 GuardFacingOf(const TEQuaternion& q) {
  // The z axis turned by q, with its height dropped. The identity gives {0, 0, 1}; a quarter turn
  // about y (y and w about 0.707) gives {1, 0, 0}. A tilted rotation gives less than unit length,
  // so callers normalise the result.
  return {2.0f * (q.x * q.z + q.w * q.y), 0.0f, 1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

// Works in the horizontal plane: {3, 7, 4} becomes {0.6, 0, 0.8}. A zero or non-finite length
// returns false and leaves v unchanged, which lets callers choose another direction.
bool GuardNormalise(TEVector3* v) {
  const float length = std::sqrt(v->x * v->x + v->z * v->z);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v->x /= length;
  v->y = 0.0f;
  v->z /= length;
  return true;
}

void GuardStopMoving(TCharacterE* minion) {
  if (minion && !minion->IsMovementIdle()) {
    minion->ResetMovementToIdle();
    minion->QueueInterruptAction();
  }
}

// The result is written only on success, so UpdatePriority can preset it with a fallback position.
// The minion must not be null.
bool GuardResolve(const TMoveTarget& target, TCharacterE* minion, TEVector3* out) {
  if (!target.entity.Get() && !std::isfinite(target.x)) return false;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, minion->GetEntityWorld()) < 0 || !std::isfinite(resolved.worldPosition.x))
    return false;
  *out = resolved.worldPosition;
  return true;
}

}  // namespace

// Adds the weapon's range, the strike range scaled by size, and the guard range of the settings.
// Weapon range 1.5, scale 1.2, strike range 0.5 and the default 3 give 1.5 + 0.6 + 3 = 5.1.
float GuardReachRadius(TCharacterE* minion) {
  if (!minion) return 0.0f;
  const TCharacterR* own = minion->GetCharacterResource();
  const float strike = own ? own->strikeRange : 0.0f;
  const TControlRS* settings = GuardControlSettings(minion);
  const float range = settings ? GuardFiniteOr(settings->flagGuardRange, kDefaultGuardRange) : kDefaultGuardRange;
  return minion->GetWeaponRange() + minion->GetScale() * strike + range;
}

// ---- The guard ----------------------------------------------------------------------

TGuardMB::TGuardMB() { melee.owner = this; }
TGuardMB::~TGuardMB() = default;

// The minion's current task, but only if the task calls recognise it as a guard task. The guard's
// centre and guard point are both asked for through this check.
TEObject* TGuardMB::GuardTask() const {
  TMinionE* minion = GuardMinion(character);
  TEObject* task = minion ? minion->task.Get() : nullptr;
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  return task && calls.isGuard && calls.isGuard(task) ? task : nullptr;
}

bool TGuardMB::GuardCentre(TEVector3* out) const {
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  return task && calls.centre && calls.centre(task, out) >= 0;
}

// Runs at the start and again in Update, so a shifting point is noticed. A failed call keeps the
// last node and position together as a pair.
bool TGuardMB::RefreshGuardPoint() {
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  TKZNode node{-1, -1, -1};
  TEVector3 at;
  if (!task || !calls.guardPoint || calls.guardPoint(task, character, &node, &at) < 0) return false;
  guardNode = node;
  guardPosition = at;
  return true;
}

// Sets state directly, without LeaveState, so it suits the start and not a guard already at work.
// mayEngage ends at 0; a derived class that is to fight must set it after this.
void TGuardMB::ResetGuardState() {
  state = kNone;
  turnActionId = -1;
  guardNode = TKZNode{-1, -1, -1};
  guardPosition = orderedPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  idlePriority = 16;
  mayEngage = 0;
  idleLeft = 0;
  returnOrderTime = 0;
  forceReturn = 0;
}

// Without a guard point the start fails. GetInitialGuardState then chooses: 0 walks to the point
// first, 1 idles on the spot, any other value refuses.
int32_t TGuardMB::Start(TCharacterE* owner) {
  (void)TCBehavior::Start(owner);
  forceReturn = 0;
  melee.Reset();
  ResetGuardState();
  if (!character || character->IsDead() || !GuardInPlayerGroup(character) || !GuardMinion(character)) return -1;
  if (!RefreshGuardPoint()) return -1;
  if (TMovementController* controller = character->GetMovementController()) InitMovementController(controller);
  const int32_t initial = GetInitialGuardState();
  if (initial == 0)
    EnterState(kReturning);
  else if (initial == 1)
    EnterState(kIdle);
  else
    return -1;
  return 0;
}

// LeaveState comes first, while state still tells what has to be undone; kNone then keeps a second
// call from undoing it again.
void TGuardMB::Stop() {
  LeaveState();
  state = kNone;
  melee.EndAttack();
  TMinionBehavior::Stop();
}

// Undoes what EnterState set up for the current state but does not change state; the caller does
// that.
void TGuardMB::LeaveState() {
  switch (state) {
    case kIdle: EndGuardIdle(); break;
    case kEngaging:
      ClearMoveTarget(&target);
      melee.EndAttack();
      if (character) ClearMoveTarget(&character->forcedTarget);
      break;
    case kReturning: GuardStopMoving(character); break;
    case kWaiting: waitLeft = 0; break;
    default: break;
  }
}

// The old state is left before the new one is stored, since LeaveState goes by state. For
// kEngaging the caller must have filled in target beforehand.
void TGuardMB::EnterState(int32_t next) {
  LeaveState();
  state = next;
  switch (next) {
    case kIdle:
      idleLeft = 0;
      (void)BeginGuardIdle();
      break;
    case kEngaging:
      if (melee.BeginAttack(target) < 0) {
        // Noted as a failure so that FindGuardTarget passes over it. The state stays kEngaging
        // with no target, and the next update looks for another or leaves the state.
        if (target.entity.Get()) RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
        ClearMoveTarget(&target);
      } else {
        AssignMoveTarget(&character->forcedTarget, target);
      }
      break;
    case kReturning:
      forceReturn = 0;
      OrderReturn();
      break;
    case kTurning: turnActionId = -1; break;
    case kWaiting: waitLeft = static_cast<int32_t>(kFailedReturnWait); break;
    default: break;
  }
}

// Orders the way back to the guard point. A missing controller or world, or a point that cannot be
// used, ends in kWaiting, whose timer leads back to kReturning, so the attempt repeats at
// intervals rather than on every update.
void TGuardMB::OrderReturn() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (controller) InitMovementController(controller);
  // The guard point lies in its walk layer's frame.
  TEVector3 destination;
  if (!controller || !world || !std::isfinite(guardPosition.x) || !std::isfinite(guardPosition.z) ||
      world->GetNodeManagerObject().PlaneLocalToWorld(guardNode.layer, &destination, guardPosition) < 0 ||
      SetMovementDestination(guardNode, controller, destination) < 0) {
    EnterState(kWaiting);
    return;
  }
  orderedPosition = guardPosition;
  TCDirectMoveDescription& move = controller->direct;
  move.factors[0] = kReturnFarSpeed;
  move.factors[1] = kReturnFarStart;
  move.factors[2] = kReturnFarRange;
  const TControlRS* settings = GuardControlSettings(character);
  const float speed = settings ? GuardFiniteOr(settings->flagSpeed, kDefaultFlagSpeed) : kDefaultFlagSpeed;
  move.speed = kReturnSpeedShare * speed;
  // It walks round what stands between it and its point.
  move.pointAllowed = 1;
  move.actionSelection = GetActionSelection();
  move.layer = guardNode.layer;
  // A direct move under way takes the new point at once.
  if (controller->stage == kMoveStageDirect && controller->Current())
    controller->Current()->Restart();
  else
    SetMovementFlags(controller, 14u, 112u);
  returnOrderTime = character->localTime;
}

// The centre is compared exactly with markerPosition, which is noted as a return ends. Any shift
// of the task therefore asks for a return until one has ended.
bool TGuardMB::NeedsRelocation() {
  TEObject* task = GuardTask();
  if (!task) return false;
  if (forceReturn) return true;
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (calls.state && calls.state(task) == 1) return true;
  TEVector3 centre;
  if (!GuardCentre(&centre)) return false;
  return centre.x != markerPosition.x || centre.y != markerPosition.y || centre.z != markerPosition.z;
}

float TGuardMB::GetGuardRadius() { return GuardReachRadius(character); }

// Picks the partner nearest to the guard centre, not to the minion. Entities with a recorded
// failure are skipped, and the first of two equally near candidates is kept. The result is changed
// only when somebody was found.
int32_t TGuardMB::FindGuardTarget(TMoveTarget* out) {
  TEVector3 centre;
  if (!character || !out || !GuardCentre(&centre)) return -1;
  const float radius = GetGuardRadius();
  const float reach = radius * radius;
  // A trial query with 1 physical damage, friends excluded, to ask each candidate whether it can
  // be targeted.
  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = character;
  query.askerSide = character->GetSide();
  query.damage.SetPhysical(1.0f);
  query.friendlyAllowed = 0;
  const auto* own = dynamic_cast<const TGuardMBR*>(resource);
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  TCharacterE* best = nullptr;
  float bestSquared = 0.0f;
  const auto& partners = character->interactionManager.partners;
  for (size_t i = 0; i < partners.size(); ++i) {
    TEObject* entity = partners[i].entity.Get();
    if (!entity || FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
    if (!entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (candidate == character || !candidate->CanBeTargetedBy(&query) || !candidate->IsActive()) continue;
    const float squared = GuardSquared(candidate->GetWorldTransform().position, centre);
    if (squared > reach) continue;
    if (!best || squared < bestSquared) {
      best = candidate;
      bestSquared = squared;
    }
  }
  if (!best) return -1;
  ClearMoveTarget(out);
  return SetMoveTargetEntity(best, out) >= 0 ? 0 : -1;
}

// The melee part is updated first because the engaging case reads its engaged flag. The guard
// point is refreshed next, so the returning case compares a current point with the ordered one.
void TGuardMB::Update(int64_t now, int64_t elapsed) {
  if ((flags & kFlagFinished) || !character) return;
  melee.Update();
  (void)RefreshGuardPoint();
  switch (state) {
    case kIdle: {
      // A stop asked for in idle waits for the idle to wind down: LeaveGuardIdle is called on each
      // update until idleLeft is set, and only then does the behaviour finish.
      if (flags & kFlagStopRequested) {
        LeaveGuardIdle();
        if (idleLeft) flags |= kFlagFinished;
        return;
      }
      if (NeedsRelocation() && ShouldReturnToGuardPoint()) {
        LeaveGuardIdle();
        if (idleLeft) {
          EnterState(kReturning);
          return;
        }
      }
      TMoveTarget found;
      if (mayEngage && FindGuardTarget(&found) >= 0) {
        // Stored before the state changes, because EnterState(kEngaging) attacks whatever target
        // holds.
        AssignMoveTarget(&target, found);
        LeaveGuardIdle();
        if (idleLeft) {
          EnterState(kEngaging);
          return;
        }
      }
      UpdateGuardIdle(now, elapsed);
      return;
    }
    case kEngaging: {
      if (!mayEngage) {
        EnterState(ShouldReturnToGuardPoint() ? kReturning : kIdle);
        return;
      }
      if (NeedsRelocation() && ShouldReturnToGuardPoint()) {
        EnterState(kReturning);
        return;
      }
      // The attack goes on while the melee part is engaged and the target can still be targeted,
      // is active and stands inside the guard radius round the centre, however near to the minion
      // it may be.
      bool keep = target.entity.Get() && melee.engaged;
      if (keep) {
        TEObject* entity = target.entity.Get();
        const auto* own = dynamic_cast<const TGuardMBR*>(resource);
        TEVector3 centre;
        const float radius = GetGuardRadius();
        keep = entity->IsKindOf(TCharacterE::kClassId) &&
               character->CanTarget(static_cast<TCharacterE*>(entity), own ? own->attackImmuneTargets != 0 : true) &&
               static_cast<TCharacterE*>(entity)->IsActive() && GuardCentre(&centre) &&
               GuardSquared(static_cast<TCharacterE*>(entity)->GetWorldTransform().position, centre) < radius * radius;
      }
      // Dropping a target takes three steps together: the target, the attack and the character's
      // forced target, which was set when the attack began.
      if (!keep && target.entity.Get()) {
        ClearMoveTarget(&target);
        melee.EndAttack();
        ClearMoveTarget(&character->forcedTarget);
      }
      if (target.entity.Get()) return;
      TMoveTarget found;
      // A replacement is attacked without leaving the state. If the attack is refused, the failure
      // record makes the next search choose another.
      if (FindGuardTarget(&found) >= 0) {
        AssignMoveTarget(&target, found);
        if (melee.BeginAttack(target) < 0) {
          RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
          ClearMoveTarget(&target);
        } else {
          AssignMoveTarget(&character->forcedTarget, target);
        }
        return;
      }
      EnterState(ShouldReturnToGuardPoint() ? kReturning : kIdle);
      return;
    }
    case kReturning: {
      TMovementController* controller = character->GetMovementController();
      if (!controller) {
        EnterState(kWaiting);
        return;
      }
      // The shortest time between two orders for a moving guard point: half a second on a node
      // path, one second on the goal graph, otherwise the setting, where 0.3 gives 300000
      // microseconds.
      int64_t delay;
      if (controller->stage == kMoveStagePath) {
        delay = 500000;
      } else if (controller->stage == kMoveStageGoalGraph) {
        delay = 1000000;
      } else {
        const TControlRS* settings = GuardControlSettings(character);
        const float seconds = settings ? settings->guardFormation.pathFinderUpdateDelay : kDefaultReorderDelay;
        // Capped at 1e6 seconds so the product fits; a non-finite, zero or negative setting means
        // no wait.
        delay = std::isfinite(seconds) && seconds > 0.0f ? static_cast<int64_t>(std::min(seconds, 1e6f) * 1e6f) : 0;
      }
      if (GuardSquared(guardPosition, orderedPosition) > kReorderDrift * kReorderDrift &&
          character->localTime - returnOrderTime >= delay) {
        OrderReturn();
        return;
      }
      // 0 is still under way, 2 is arrived, and anything else counts as failed and waits before a
      // new try.
      const int32_t status = GetMovementStatus(controller);
      if (status == 0) return;
      TEVector3 centre;
      // Noted on failure too, so a centre already tried no longer counts as a shift in
      // NeedsRelocation.
      if (GuardCentre(&centre)) markerPosition = centre;
      if (status == 2)
        EnterState(ShouldFaceOutward() ? kTurning : kIdle);
      else
        EnterState(kWaiting);
      return;
    }
    case kTurning: {
      if (turnActionId >= 0) return;
      TEVector3 outward = character->GetWorldTransform().position;
      outward.x -= markerPosition.x;
      outward.z -= markerPosition.z;
      TEVector3 facing = GuardFacingOf(character->GetWorldTransform().rotation);
      // At the centre itself there is no outward direction, so the normalising fails and the
      // minion goes straight to idle. It turns only if the cosine between outward and facing lies
      // below kFacingTolerance.
      if (GuardNormalise(&outward) && GuardNormalise(&facing) && outward.x * facing.x + outward.z * facing.z < kFacingTolerance) {
        TCStrikeTurnRequest turn;
        InitStrikeTurnRequest(&turn);
        turn.direction = outward;
        turnActionId = character->QueueTurnAction(turn);
        if (turnActionId >= 0) return;
      }
      EnterState(kIdle);
      return;
    }
    case kWaiting:
      // Widened to 64 bits and clamped so a long elapsed time cannot wrap the 32-bit counter.
      waitLeft = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(waitLeft) - elapsed, INT32_MIN, INT32_MAX));
      if (waitLeft <= 0) EnterState(kReturning);
      return;
    default: return;
  }
}

int32_t TGuardMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TMinionBehavior::HandleEvent(event);
  melee.OnActionEvent(event);
  if (state == kTurning && turnActionId >= 0 && event.actionId == turnActionId) {
    // A failed turn only clears the id, so the next update tests the facing again and may turn
    // once more.
    if (event.kind == TCBehaviorEvent::kActionFailed) {
      turnActionId = -1;
    } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
      turnActionId = -1;
      EnterState(kIdle);
    }
  }
  return result;
}

void TGuardMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // In idle the finish is left to Update, which ends the idle first.
  if (state != kIdle) flags |= kFlagFinished;
}

// Gives 0 without a task, 81 when the task's state is 1, the minion is too far out or a return is
// due, and 32 otherwise.
void TGuardMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TEObject* task = GuardTask();
  if (!task || !character) {
    idlePriority = 0;
    return;
  }
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (calls.state && calls.state(task) == 1) {
    idlePriority = 81;
    return;
  }
  bool far = false;
  TEVector3 centre;
  if (GuardCentre(&centre)) {
    TEVector3 at = character->GetWorldTransform().position;
    // With a target the distance is taken from the target's place; if that cannot be resolved, the
    // minion's own position remains.
    if (target.entity.Get()) (void)GuardResolve(target, character, &at);
    TCBehavior* running = character->behaviorManager.GetRunning();
    // The radius is that of the behaviour now running, which may be another than this one; without
    // one it is 3.
    const float radius = running ? running->GetGuardRadius() : 3.0f;
    far = GuardSquared(at, centre) > radius * radius;
  }
  idlePriority = far || NeedsRelocation() ? 81 : 32;
}

// ---- The brown and blue guards ------------------------------------------------------

int32_t TBrownGuardMB::Start(TCharacterE* owner) {
  // Cleared before the base start, which may enter kIdle at once: a leftover kIdleWaiting would
  // make BeginGuardIdle keep the old wait.
  idleState = kIdleNone;
  idleActionId = -1;
  idleWait = 0;
  const int32_t result = TGuardMB::Start(owner);
  // Set after the base start, since that resets mayEngage to 0.
  if (result >= 0) mayEngage = 1;
  return result;
}

void TBrownGuardMB::Stop() {
  mayEngage = 0;
  TGuardMB::Stop();
}

void TBrownGuardMB::BeginIdleWait() {
  idleState = kIdleWaiting;
  idleWait = RandomRange64(0, kIdleWaitSpan - 1);
}

int32_t TBrownGuardMB::BeginGuardIdle() {
  // A wait already running is kept instead of being drawn again.
  if (idleState != kIdleWaiting) {
    idleActionId = -1;
    BeginIdleWait();
  }
  return 0;
}

int32_t TBrownGuardMB::PlayGuardIdleAnimation() {
  idleActionId = character ? character->PlayAnimationAction(kIdleAnimationKind, GetActionSelection()) : -1;
  return idleActionId;
}

// Counts down only while waiting; the end of an animation comes through HandleEvent, which draws
// the next wait. A refused animation also goes back to a new random wait.
void TBrownGuardMB::UpdateGuardIdle(int64_t now, int64_t elapsed) {
  (void)now;
  if (idleState != kIdleWaiting) return;
  idleWait -= elapsed;
  if (idleWait >= 0) return;
  idleState = kIdleAnimating;
  if (PlayGuardIdleAnimation() < 0) BeginIdleWait();
}

int32_t TBrownGuardMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TGuardMB::HandleEvent(event);
  if (state == kIdle && idleActionId >= 0 && event.actionId == idleActionId &&
      (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded))
    BeginIdleWait();
  return result;
}

// ---- The flag bearer ----------------------------------------------------------------

TFlagMB::TFlagMB() { melee.owner = this; }
TFlagMB::~TFlagMB() = default;

// Moves current towards wanted by kSpeedFactorRate per second and stops there exactly. An update
// of 500000 microseconds makes half that step; a negative elapsed time makes none.
float TFlagMB::StepSpeedFactor(float current, float wanted, int64_t elapsed) {
  const float step = kSpeedFactorRate * static_cast<float>(std::max<int64_t>(elapsed, 0)) * 1e-6f;
  if (current < wanted) return std::min(current + step, wanted);
  return std::max(current - step, wanted);
}

bool TFlagMB::GuardCentre(TEVector3* out) const {
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  return guardTask && calls.centre && calls.centre(guardTask, out) >= 0;
}

TKZLocalEntity* TFlagMB::Flag() const {
  return flagObject && flagObject->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(flagObject)
                                                                        : nullptr;
}

// Has to come before Start, which fails without a flag. UpdatePriority gives 0 until a task is
// assigned.
void TFlagMB::AssignGuardTask(TEObject* task, TEObject* flag) {
  guardTask = task;
  flagObject = flag;
  assigned = 1;
}

// A running bearer is finished and its state undone while task and flag are still set. kReleased
// then leaves LeaveState nothing to undo in a later Stop, and with guardTask null Stop does not
// release the bearer's place either.
void TFlagMB::ReleaseGuardTask() {
  if ((flags & kFlagRunning) && character) {
    character->QueueInterruptAction();
    GuardStopMoving(character);
    flags |= kFlagFinished;
    LeaveState();
    state = kReleased;
  }
  guardTask = nullptr;
  flagObject = nullptr;
  assigned = 0;
}

int32_t TFlagMB::PlayFlagAnimation() { return character ? character->StartSelectedAction(GetActionSelection()) : -1; }

bool TFlagMB::IsFlagTargetValid(const TEVector3& point, TCharacterE* candidate) {
  if (!character || !candidate || !character->CanTarget(candidate, false) || !candidate->IsActive()) return false;
  const float radius = GetFlagAttackRadius();
  return GuardSquared(candidate->GetWorldTransform().position, point) <= radius * radius;
}

int32_t TFlagMB::FindFlagTarget(TMoveTarget* out) {
  TEVector3 point;
  if (!character || !out || !GuardCentre(&point)) return -1;
  TCharacterE* best = nullptr;
  float bestSquared = 0.0f;
  const auto& partners = character->interactionManager.partners;
  for (size_t i = 0; i < partners.size(); ++i) {
    TEObject* entity = partners[i].entity.Get();
    if (!entity || FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
    if (!entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (!IsFlagTargetValid(point, candidate)) continue;
    const float squared = GuardSquared(candidate->GetWorldTransform().position, point);
    if (!best || squared < bestSquared) {
      best = candidate;
      bestSquared = squared;
    }
  }
  if (!best) return -1;
  ClearMoveTarget(out);
  return SetMoveTargetEntity(best, out) >= 0 ? 0 : -1;
}

// Needs a living minion with a task in a player's group, a matching pickup action and a flag. A
// flag already in the carried slot skips the walk and the pickup.
int32_t TFlagMB::Start(TCharacterE* owner) {
  if (TMinionBehavior::Start(owner) < 0) return -1;
  actionId = -1;
  state = kNone;
  idlePriority = 16;
  steerDirection = {0.0f, 0.0f, 0.0f};
  linkAction = 0;
  carrying = 0;
  TMinionE* minion = GuardMinion(character);
  // A start refused below gives the bearer's place back, but only if the task names this
  // character, so another bearer's claim is not dropped.
  const auto fail = [&]() {
    const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
    if (guardTask && calls.bearer && calls.releaseBearer && calls.bearer(guardTask) == character)
      calls.releaseBearer(guardTask);
    return -1;
  };
  if (!minion || !minion->task.Get() || minion->IsDead() || !GuardInPlayerGroup(minion)) return fail();
  melee.Reset();
  melee.approachMoveMode = 1;
  pickupAction = nullptr;
  if (const TCharacterR* own = minion->GetCharacterResource())
    for (int32_t i = 0; i < own->actionList.GetCount() && !pickupAction; ++i)
      if (auto* action = dynamic_cast<TCPickupAR*>(own->actionList.GetItem(i)); action && action->pickupType == kPickupVariant)
        pickupAction = action;
  if (!pickupAction) return fail();
  TKZLocalEntity* flag = Flag();
  if (flag && minion->items.GetEquipped(TCItems::kSlotCarried) == flag)
    EnterState(kCarrying);
  else if (flag)
    EnterState(kToFlag);
  else
    return fail();
  return 0;
}

void TFlagMB::LeaveState() {
  switch (state) {
    case kToFlag:
    case kReturning: GuardStopMoving(character); break;
    case kPickingUp:
      if (character) character->QueueInterruptAction();
      break;
    case kCarrying:
      if (character) character->QueueInterruptAction();
      // Cleared so that the end event of the interrupted carry is not matched later.
      actionId = -1;
      break;
    case kSteered:
      GuardStopMoving(character);
      if (character && actionId >= 0) character->QueueInterruptAction();
      linkAction = 0;
      break;
    case kAtFlag: EndFlagIdle(); break;
    case kEngaging: melee.EndAttack(); break;
    default: break;
  }
}

void TFlagMB::MoveToFlag() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  TKZLocalEntity* flag = Flag();
  if (!controller || !flag) return;
  InitMovementController(controller);
  // By the point: the flag's node may be the planting character's.
  const int32_t set = SetMovementDestinationAtPoint(controller, flag->GetWorldTransform().position);
  if (set < 0) return;
  // The node path and the goal graph, with the optional jumps, move actions
  // and tunnels.
  SetMovementFlags(controller, 12u, 112u);
}

// Takes the flag to the guard centre as a direct move, whose end arrives in HandleEvent. If there
// is no centre or the move is refused, the minion counts as arrived and stands where it is.
void TFlagMB::Carry() {
  TEVector3 centre;
  TCDirectMoveDescription move;
  move.moveKind = 1;
  if (GuardCentre(&centre)) {
    move.destination = centre;
    actionId = character->StartDirectMove(move);
  } else {
    actionId = -1;
  }
  if (actionId < 0) {
    carrying = 1;
    EnterState(kAtFlag);
  }
}

// The target is checked again before the attack. Only a valid one whose attack is refused is
// recorded as a failure; either way target ends up empty, which makes Update search again or
// return.
void TFlagMB::Engage() {
  TEVector3 centre;
  const bool valid = target.entity.Get() && target.entity->IsKindOf(TCharacterE::kClassId) && GuardCentre(&centre) &&
                     IsFlagTargetValid(centre, target.entity.As<TCharacterE>());
  if (valid && melee.BeginAttack(target) >= 0) return;
  if (valid) RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
  ClearMoveTarget(&target);
}

void TFlagMB::Return() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  TEVector3 centre;
  if (!controller || !GuardCentre(&centre)) return;
  InitMovementController(controller);
  const TControlRS* settings = GuardControlSettings(character);
  const float speed = settings ? GuardFiniteOr(settings->flagSpeed, kDefaultFlagSpeed) : kDefaultFlagSpeed;
  controller->direct.speed = kReturnSpeedShare * speed;
  if (SetMovementDestinationAtPoint(controller, centre) < 0) return;
  SetMovementFlags(controller, 14u, 112u);
}

void TFlagMB::EnterState(int32_t next) {
  LeaveState();
  state = next;
  switch (next) {
    case kToFlag: MoveToFlag(); break;
    case kPickingUp: {
      TCLocation item;
      item.entity = flagObject;
      actionId = character->StartPickup(pickupAction, GetActionSelection(), item, 0);
      break;
    }
    case kCarrying: Carry(); break;
    case kSteered: linkAction = 0; break;
    case kAtFlag: BeginFlagIdle(); break;
    case kEngaging: Engage(); break;
    case kReturning: Return(); break;
    case kFinished: flags |= kFlagFinished; break;
    default: break;
  }
}

// Keeps the task's target where the flag is: at the bearer once carrying is set, else at the flag
// itself.
void TFlagMB::PointTaskAtBearer() {
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (!guardTask || !calls.setTarget) return;
  if (carrying) {
    calls.setTarget(guardTask, character->GetNode(), character->GetWorldTransform().position);
  } else if (TKZLocalEntity* flag = Flag()) {
    calls.setTarget(guardTask, flag->GetNode(), flag->GetWorldTransform().position);
  }
}

void TFlagMB::Update(int64_t now, int64_t elapsed) {
  melee.Update();
  if ((flags & kFlagFinished) || !character) return;
  switch (state) {
    case kToFlag: {
      TKZLocalEntity* flag = Flag();
      if (!flag) {
        EnterState(kFinished);
        break;
      }
      const TEVector3 own = character->GetWorldTransform().position;
      TKZTransform placed = flag->GetWorldTransform();
      // A flag closer than kSetDownReach is moved out to that distance in the same direction, at
      // the minion's height. If both share a spot, the minion's facing gives the direction.
      if (GuardHorizontalSquared(placed.position, own) < kSetDownReach * kSetDownReach) {
        TEVector3 ahead = {placed.position.x - own.x, 0.0f, placed.position.z - own.z};
        if (!GuardNormalise(&ahead)) ahead = GuardFacingOf(character->GetWorldTransform().rotation);
        if (GuardNormalise(&ahead)) {
          placed.position = {own.x + ahead.x * kSetDownReach, own.y, own.z + ahead.z * kSetDownReach};
          flag->SetWorldTransform(placed, true);
        }
      }
      if (GuardSquared(flag->GetWorldTransform().position, own) <=
          character->GetTouchRange() * character->GetTouchRange()) {
        EnterState(kPickingUp);
        break;
      }
      TMovementController* controller = character->GetMovementController();
      const int32_t status = controller ? GetMovementStatus(controller) : 1;
      // An arrival counts even outside the touch range; a failed walk, or no controller at all,
      // ends the behaviour.
      if (status == 2)
        EnterState(kPickingUp);
      else if (status == 1)
        EnterState(kFinished);
      break;
    }
    case kPickingUp:
      if (actionId < 0) EnterState(kToFlag);
      break;
    case kSteered:
      PointTaskAtBearer();
      break;
    case kAtFlag: {
      TMoveTarget found;
      if (MayEngageFromFlag() && FindFlagTarget(&found) >= 0) {
        AssignMoveTarget(&target, found);
        EnterState(kEngaging);
      }
      // Tested again because the engagement above may just have ended the idle.
      if (state == kAtFlag) UpdateFlagIdle(now, elapsed);
      break;
    }
    case kEngaging: {
      // A failed melee is recorded before the target is cleared, so the search below does not
      // choose it again.
      if (target.entity.Get() && melee.state == TMeleeMBC::kFailed) {
        RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
        ClearMoveTarget(&target);
      }
      TEVector3 centre;
      if (target.entity.Get() &&
          (!melee.engaged || !target.entity->IsKindOf(TCharacterE::kClassId) || !GuardCentre(&centre) ||
           !IsFlagTargetValid(centre, target.entity.As<TCharacterE>())))
        ClearMoveTarget(&target);
      if (!target.entity.Get()) {
        TMoveTarget found;
        if (FindFlagTarget(&found) >= 0) {
          AssignMoveTarget(&target, found);
          Engage();
        }
      }
      // Engage may have emptied target again, so this is tested after the search.
      if (!target.entity.Get() || !MayEngageFromFlag()) EnterState(kReturning);
      break;
    }
    case kReturning: {
      TMovementController* controller = character->GetMovementController();
      const int32_t status = controller ? GetMovementStatus(controller) : 1;
      if (status == 0) break;
      // When the way back fails, the task is moved to the bearer instead, which then stands there
      // as if it had arrived.
      if (status != 2) PointTaskAtBearer();
      EnterState(kAtFlag);
      break;
    }
    default: break;
  }
  // The carry factor applies from the arrival at the centre, as carrying is still 0 on the way
  // there. StepSpeedFactor blends it in over several updates.
  const float wanted = carrying ? GetFlagCarrySpeedFactor() : 1.0f;
  if (TMinionE* minion = GuardMinion(character)) minion->speedFactor = StepSpeedFactor(minion->speedFactor, wanted, elapsed);
}

void TFlagMB::SteerBearer(const TEVector3& direction, float magnitude) {
  if (!carrying || !character || (flags & kFlagFinished)) return;
  // NaN fails the comparison too and counts as no steering, which puts a steered bearer back to
  // kAtFlag.
  if (!(magnitude > kSteerThreshold)) {
    if (state == kSteered) EnterState(kAtFlag);
    return;
  }
  if (linkAction) return;
  steerDirection = direction;
  // Entered once; later calls only renew the order, as entering again would stop the move each
  // time.
  if (state != kSteered) EnterState(kSteered);
  TCDirectionMoveDescription move;
  move.direction = direction;
  const auto* own = dynamic_cast<const TFlagMBR*>(resource);
  move.moveKind = own ? own->moveMode : 1;
  move.distance = 3.0f;
  move.selection = GetActionSelection();
  actionId = character->StartDirectionMove(move);
}

int32_t TFlagMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TMinionBehavior::HandleEvent(event);
  melee.OnActionEvent(event);
  if (actionId < 0 || event.actionId != actionId) return result;
  const bool ended = event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded;
  if (!ended) return result;
  // The id is cleared before EnterState, because the new state may store an id of its own.
  if (state == kPickingUp) {
    actionId = -1;
    EnterState(event.kind == TCBehaviorEvent::kActionSucceeded ? kCarrying : kToFlag);
  } else if (state == kCarrying) {
    actionId = -1;
    // A carry that fails on the way also counts as arrived.
    carrying = 1;
    EnterState(kAtFlag);
  } else if (state == kSteered) {
    actionId = -1;
    linkAction = 0;
  }
  return result;
}

void TFlagMB::RequestStop(TCBehavior* next) {
  NoteStopRequest();
  flags |= kFlagFinished;
  // Remembered for Stop, which keeps the bearer's place when another flag behaviour takes over.
  nextIsFlag = next && next->IsKindOf(TFlagMB::kClassId) ? 1 : 0;
}

// Gives 84 while the task's state is 1 or the bearer is in any state but kAtFlag, 82 while it
// stands at the flag, and 0 without an assigned task.
void TFlagMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!assigned || !guardTask) {
    idlePriority = 0;
    return;
  }
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  const bool settled = calls.state && calls.state(guardTask) == 1;
  idlePriority = settled || state != kAtFlag ? 84 : 82;
}

// Gives the bearer's place back unless a flag behaviour follows, then undoes the state before the
// base stop. The speed factor returns to 1 in one step, since Update no longer blends it.
void TFlagMB::Stop() {
  carrying = 0;
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (guardTask && !nextIsFlag && calls.bearer && calls.releaseBearer && calls.bearer(guardTask) == character)
    calls.releaseBearer(guardTask);
  ClearMoveTarget(&target);
  melee.EndAttack();
  LeaveState();
  state = kNone;
  nextIsFlag = 0;
  if (TMinionE* minion = GuardMinion(character)) minion->speedFactor = 1.0f;
  TMinionBehavior::Stop();
}

// ---- The brown and blue flag bearers ------------------------------------------------

void TBrownFlagMB::Animate() {
  lookState = kLookAnimating;
  lookActionId = PlayFlagAnimation();
  // A refused animation is tried again after kRetryWait. After a started one, retryLeft runs below
  // 0 while it plays, so UpdateFlagIdle restarts it once its end has cleared the id.
  retryLeft = lookActionId >= 0 ? 0 : kRetryWait;
}

void TBrownFlagMB::BeginFlagIdle() {
  actionId = -1;
  lookActionId = -1;
  lookWait = RandomRange64(0, kFirstLookSpan - 1);
  Animate();
}

// Turns towards the nearest hostile partner, measured horizontally, or goes straight back to
// animating when there is none or when no turn is needed or accepted.
void TBrownFlagMB::LookAtHostile() {
  lookState = kLookTurned;
  lookWait = kLookWait + RandomRange64(0, kLookWait - 1);
  TCharacterE* nearest = nullptr;
  float nearestSquared = 0.0f;
  const TEVector3 own = character->GetWorldTransform().position;
  const auto& partners = character->interactionManager.partners;
  for (size_t i = 0; i < partners.size(); ++i) {
    TEObject* entity = partners[i].entity.Get();
    if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (character->GetHostility(candidate) != 2) continue;
    const float squared = GuardHorizontalSquared(candidate->GetWorldTransform().position, own);
    if (!nearest || squared < nearestSquared) {
      nearest = candidate;
      nearestSquared = squared;
    }
  }
  lookActionId = -1;
  if (nearest) {
    TEVector3 toward = nearest->GetWorldTransform().position;
    toward.x -= own.x;
    toward.z -= own.z;
    TEVector3 facing = GuardFacingOf(character->GetWorldTransform().rotation);
    // Taken before GuardNormalise overwrites toward. The clamp below keeps a product rounded just
    // past 1 from making acos return NaN. Turning needs more than 0.2 radians, about 11 degrees:
    // at 0.1 the minion stays as it is, at 1.57 it turns.
    const float length = std::sqrt(toward.x * toward.x + toward.z * toward.z);
    if (length > 0.01f && GuardNormalise(&toward) && GuardNormalise(&facing) &&
        std::acos(std::clamp(toward.x * facing.x + toward.z * facing.z, -1.0f, 1.0f)) > 0.2f) {
      TCStrikeTurnRequest turn;
      InitStrikeTurnRequest(&turn);
      turn.direction = toward;
      turn.speedFactor = 0.2f;
      lookActionId = character->QueueTurnAction(turn);
    }
  }
  if (lookActionId < 0) Animate();
}

void TBrownFlagMB::UpdateFlagIdle(int64_t now, int64_t elapsed) {
  (void)now;
  // Runs on during a turn as well, but is acted on only once the animation is back.
  lookWait -= elapsed;
  if (lookState != kLookAnimating) return;
  if (lookWait >= 0) {
    retryLeft -= elapsed;
    if (lookActionId < 0 && retryLeft < 0) Animate();
    return;
  }
  if (lookActionId >= 0) character->QueueInterruptAction();
  LookAtHostile();
}

void TBrownFlagMB::EndFlagIdle() {
  if ((lookState == kLookAnimating || lookState == kLookTurned) && character) character->QueueInterruptAction();
  lookState = kLookNone;
  lookStartTime = character ? character->localTime : 0;
}

int32_t TBrownFlagMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TFlagMB::HandleEvent(event);
  if (lookActionId >= 0 && event.actionId == lookActionId &&
      (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)) {
    lookActionId = -1;
    // Both a finished and a failed turn lead back to the animation; an ended animation only clears
    // its id and is restarted by UpdateFlagIdle.
    if (lookState == kLookTurned) Animate();
  }
  return result;
}
