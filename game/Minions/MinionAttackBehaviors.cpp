// The attack behaviours: the minion fights the target its attack task wrote
// into it, in a melee slot or on the ring around the fight.
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

TMinionE* AttackingMinion(TCharacterE* character) {
  // Null covers both a missing character and one of another kind, so callers need a single test.
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

bool IsAttackTask(TEObject* task) {
  return task && (task->IsKindOf(TAttackMB::kAttackTaskClassId) || task->IsKindOf(TAttackMB::kAttackFormationTaskClassId));
}

bool ResolveAttackTarget(const TMoveTarget& target, TCharacterE* minion, TEVector3* position) {
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  // A negative result means the target cannot be resolved, and position is then left untouched.
  // Callers that just want to know whether the target still exists pass null for position.
  if (ResolveMoveTarget(&resolved, target, minion ? minion->GetEntityWorld() : nullptr) < 0) return false;
  if (position) *position = resolved.worldPosition;
  return true;
}

// Stays squared to spare the root; compare it with other squares, such as reach * reach.
float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// ---- The attack base ---------------------------------------------------------------

void TAttackMB::BindAttackTask() {
  // The task is read from the minion afresh at the start and on each update, so a change to
  // another attack task is picked up. When the task is gone or of another kind, the behaviour
  // marks itself finished.
  TMinionE* minion = AttackingMinion(character);
  TEObject* task = minion ? minion->task.Get() : nullptr;
  if (IsAttackTask(task)) {
    attackTask = task;
    return;
  }
  attackTask = nullptr;
  RequestStop(nullptr);
}

int32_t TAttackMB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0) return started;
  BindAttackTask();
  // The binding above may have found no attack task, which makes the start fail although the base
  // has already started.
  if (!attackTask || !character || character->IsDead()) return -1;
  return started;
}

void TAttackMB::Update(int64_t now, int64_t elapsed) {
  TMinionBehavior::Update(now, elapsed);
  BindAttackTask();
}

void TAttackMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // Finishes at once, whatever behaviour is to come next.
  flags |= kFlagFinished;
}

// ---- Melee with the ring -----------------------------------------------------------

TMeleeAttackMB::TMeleeAttackMB() {
  // The helpers reach the minion through their owner. The first melee fights the victim, the
  // second a nearby enemy while the minion waits on the ring.
  melee.owner = this;
  encircle.owner = this;
  secondaryMelee.owner = this;
}
TMeleeAttackMB::~TMeleeAttackMB() = default;

int32_t TMeleeAttackMB::Start(TCharacterE* owner) {
  const int32_t started = TAttackMB::Start(owner);
  if (started < 0) return started;
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TERef record;
  // The surround record of the fight is required: no provider, a failed call or an empty record
  // ends the start.
  if (!calls.getRecord || calls.getRecord(character, Victim(), record) < 0 || !record) return -1;
  held = record.Get();
  melee.Reset();
  secondaryMelee.Reset();
  const int32_t meleeMode = chaseMode ? TMeleeMBC::kModeChase : TMeleeMBC::kModePlain;
  // Set after Reset, so that the reset cannot overwrite it.
  melee.mode = meleeMode;
  secondaryMelee.mode = meleeMode;
  encircle.Reset();
  // A melee slot is preferred and the ring is the second choice. If neither begins, the derived
  // class reacts in OnNoBegin and the start fails.
  if (melee.BeginAttack(Victim()) >= 0) {
    attackState = kMelee;
  } else if (encircle.Begin(Victim()) >= 0) {
    attackState = kEncircling;
  } else {
    OnNoBegin();
    return -1;
  }
  return started;
}

void TMeleeAttackMB::Stop() {
  held = nullptr;
  // Each attack is ended while its surroundRecord is still set, and the pointer is cleared
  // afterwards.
  melee.EndAttack();
  melee.surroundRecord = nullptr;
  encircle.Stop();
  secondaryMelee.EndAttack();
  secondaryMelee.surroundRecord = nullptr;
  TAttackMB::Stop();
}

void TMeleeAttackMB::Update(int64_t now, int64_t elapsed) {
  TAttackMB::Update(now, elapsed);
  // All three helpers are updated whatever the state, since a secondary melee can run while the
  // ring is suspended.
  melee.Update();
  encircle.Update();
  secondaryMelee.Update();
  // CheckVictim may finish the behaviour, and the base update may have dropped the task; in both
  // cases no new move is begun.
  if (!CheckVictim() || !attackTask) return;
  if (attackState == kEncircling) {
    EncirclingStep();
    AfterEncircling();
  } else if (attackState == kMelee && !melee.engaged) {
    (void)encircle.Begin(Victim());
    // A melee that has disengaged falls back to the ring, even if the ring could not begin. The
    // next update tries the melee again in EncirclingStep.
    attackState = kEncircling;
  }
}

void TMeleeAttackMB::EncirclingStep() {
  const TMoveTarget& victimTarget = Victim();
  // The victim comes first on every step: as soon as a melee with it can begin, both the ring and
  // the side fight end.
  if (melee.BeginAttack(victimTarget) >= 0) {
    encircle.Stop();
    // Written after Stop on purpose of order: Update still calls AfterEncircling in this tick, and
    // the blue minion's version takes kStopped as a lost victim.
    encircle.state = TEncircleMBC::kIdle;
    secondaryMelee.EndAttack();
    attackState = kMelee;
    return;
  }
  if (secondaryMelee.engaged) return;
  TBEntityFailureList* failures = character ? &character->behaviorManager.failures : nullptr;
  // The failed enemy is noted so that PickSecondaryEnemy passes over it, and then cleared so that
  // it is noted once.
  if (IsMoveTargetSet(secondaryEnemy) && secondaryMelee.state == TMeleeMBC::kFailed) {
    if (failures) RecordEntityFailure(secondaryEnemy.entity.Get(), failures);
    ClearMoveTarget(&secondaryEnemy);
  }
  TMoveTarget enemy;
  if (PickSecondaryEnemy(&enemy)) {
    if (secondaryMelee.BeginAttack(enemy) < 0) {
      if (failures) RecordEntityFailure(enemy.entity.Get(), failures);
      ClearMoveTarget(&secondaryEnemy);
    } else {
      // The ring is suspended only after the side fight has really begun, and not stopped, so that
      // it can be resumed below.
      encircle.Suspend();
      AssignMoveTarget(&secondaryEnemy, enemy);
    }
  }
  // Reached when the side fight is over and no new one has begun.
  if (!secondaryMelee.engaged && encircle.suspended) encircle.Resume();
}

bool TMeleeAttackMB::PickSecondaryEnemy(TMoveTarget* out) {
  if (!character || !out) return false;
  TEVector3 victimPosition;
  const TMoveTarget& victimTarget = Victim();
  // Resolved once before the loop; if it fails, no candidate is accepted and the result is false.
  const bool victimResolves = ResolveAttackTarget(victimTarget, character, &victimPosition);
  TEObject* victimEntity = victimTarget.entity.Get();
  const TEVector3 own = character->GetWorldTransform().position;
  TCharacterE* best = nullptr;
  float bestSquared = 0.0f;
  const auto& partners = character->interactionManager.partners;
  // The count read again after each entry: a check may change the list.
  for (size_t i = 0; i < partners.size(); ++i) {
    TEObject* entity = partners[i].entity.Get();
    if (!entity || entity == victimEntity) continue;
    // Leaves out enemies whose secondary attack failed, as recorded in EncirclingStep.
    if (FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
    if (!entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (!character->CanTarget(candidate, false) || !candidate->IsActive() || !victimResolves) continue;
    // The derived class draws the limit: brown measures from the victim, blue asks for strike
    // range.
    if (!IsSecondaryEligible(candidate, victimPosition)) continue;
    const float squared = SquaredDistance(candidate->GetWorldTransform().position, own);
    // The nearest candidate wins, and with equal distances the earlier one in the list stays:
    // squared distances of 9 and 9 keep the first.
    if (!best || squared < bestSquared) {
      best = candidate;
      bestSquared = squared;
    }
  }
  if (!best) return false;
  ClearMoveTarget(out);
  return SetMoveTargetEntity(best, out) >= 0;
}

int32_t TMeleeAttackMB::HandleEvent(const TCBehaviorEvent& event) {
  // The helpers still receive the stop request after the behaviour has been marked finished.
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  melee.OnActionEvent(event);
  secondaryMelee.OnActionEvent(event);
  return event.kind;
}

// ---- Brown ------------------------------------------------------------------------

TBrownAttackMB::TBrownAttackMB() { chaseMode = true; }
TBrownAttackMB::~TBrownAttackMB() = default;

int32_t TBrownAttackMB::Start(TCharacterE* owner) {
  // The victim is taken before the base reads it.
  TMinionE* minion = AttackingMinion(owner);
  // Cleared first, so that an owner that is no minion leaves no victim from an earlier run.
  ClearMoveTarget(&victim);
  if (minion) AssignMoveTarget(&victim, minion->attackTarget);
  return TMeleeAttackMB::Start(owner);
}

bool TBrownAttackMB::IsSecondaryEligible(TCharacterE* candidate, const TEVector3& victimPosition) {
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  const float radius = held && calls.recordRadius ? calls.recordRadius(held.Get()) : 0.0f;
  // A missing or negative radius counts as 0, which leaves kSecondaryReach alone. With a radius of
  // 3 the candidate may stand up to 3 plus that reach from the victim, wherever the minion itself
  // is.
  const float reach = (radius > 0.0f ? radius : 0.0f) + kSecondaryReach;
  return SquaredDistance(candidate->GetWorldTransform().position, victimPosition) <= reach * reach;
}

void TBrownAttackMB::OnNoBegin() {
  if (TMinionE* minion = AttackingMinion(character)) ClearMoveTarget(&minion->attackTarget);
}

bool TBrownAttackMB::CheckVictim() {
  if (ResolveAttackTarget(victim, character, nullptr)) return true;
  // The target is removed from the minion as well as given up here, and returning false keeps
  // Update from going on to the ring.
  if (TMinionE* minion = AttackingMinion(character)) ClearMoveTarget(&minion->attackTarget);
  flags |= kFlagFinished;
  attackState = kVictimLost;
  return false;
}

// ---- Blue and red -----------------------------------------------------------------

TBlueAttackMB::TBlueAttackMB() { attackState = 3; }
TBlueAttackMB::~TBlueAttackMB() = default;

const TMoveTarget& TBlueAttackMB::Victim() {
  // Lets the method return a reference even without a minion. Otherwise the minion's current
  // target is read on each call, so a change of target takes effect at once.
  static const TMoveTarget kNone;
  TMinionE* minion = AttackingMinion(character);
  return minion ? minion->attackTarget : kNone;
}

bool TBlueAttackMB::IsSecondaryEligible(TCharacterE* candidate, const TEVector3& victimPosition) {
  (void)victimPosition;
  TMoveTarget self;
  if (SetMoveTargetEntity(character, &self) < 0) return false;
  float distance = 0.0f;
  // The question is put to the candidate with this minion as the target; the distance it reports
  // is not used.
  return candidate->IsInStrikeRange(self, &distance, 0.0f);
}

void TBlueAttackMB::OnNoBegin() {
  TMinionE* minion = AttackingMinion(character);
  const auto remove = GetMinionTaskCalls().removeMinion;
  // The minion leaves its task only if its kind passes IsOwnMinionColour.
  if (minion && attackTask && remove && IsOwnMinionColour(minion->GetMinionKind())) remove(attackTask, minion);
}

void TBlueAttackMB::AfterEncircling() {
  if (encircle.state != TEncircleMBC::kStopped) return;
  // In this state neither branch of TMeleeAttackMB::Update applies, so no further ring or melee is
  // begun.
  attackState = kVictimLost;
  if (TMinionE* minion = AttackingMinion(character)) ClearMoveTarget(&minion->attackTarget);
}

void TBlueAttackMB::Stop() {
  // Movement is broken off before the base ends the attacks.
  if (character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  TMeleeAttackMB::Stop();
}

// ---- Green ------------------------------------------------------------------------

int32_t TGreenAttackMB::Start(TCharacterE* owner) {
  // Cleared before any early return, so that Stop after a failed start does not block attaching.
  started = attacking = 0;
  TMinionE* minion = AttackingMinion(owner);
  const auto taskId = GetMinionTaskCalls().taskId;
  // Remembered for Stop, which compares it with the task held then; -1 stands for no task.
  taskIdAtStart = minion && minion->task.Get() && taskId ? taskId(minion->task.Get()) : -1;
  const int32_t result = TAttackMB::Start(owner);
  if (result < 0) return result;
  minion = AttackingMinion(character);
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  TERef record;
  if (!minion || !calls.getRecord || calls.getRecord(minion, minion->attackTarget, record) < 0 || !record) return -1;
  held = record.Get();
  melee.Reset();
  melee.blockedGiveUpTime = kGiveUpTime;
  // There is no ring to fall back on here, so a melee that cannot begin fails the start.
  if (melee.BeginAttack(minion->attackTarget) < 0) return -1;
  attackState = 0;
  started = attacking = 1;
  return result;
}

int32_t TGreenAttackMB::GetIdlePriority() {
  TMinionE* minion = AttackingMinion(character);
  const TMinionTaskCalls& tasks = GetMinionTaskCalls();
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  if (!minion || !minion->task.Get() || !tasks.taskTarget || !calls.getRecord || !calls.hasFreeMeleeSlotFor)
    return 16;
  TMoveTarget target;
  TERef record;
  // Asks about the task's target and not minion->attackTarget, which Start uses. The high priority
  // of 81 needs a free melee slot there and IsApplicable; each other outcome gives 16.
  if (tasks.taskTarget(minion->task.Get(), &target) < 0 || calls.getRecord(minion, target, record) < 0 || !record)
    return 16;
  return calls.hasFreeMeleeSlotFor(record.Get(), minion) && IsApplicable() ? 81 : 16;
}

void TGreenAttackMB::Update(int64_t now, int64_t elapsed) {
  TAttackMB::Update(now, elapsed);
  melee.Update();
  if (melee.engaged) return;
  flags |= kFlagFinished;
  attackState = 1;
  // Tells Stop that the melee ended by itself, in contrast to a stop from outside.
  meleeEnded = 1;
}

int32_t TGreenAttackMB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  melee.OnActionEvent(event);
  return event.kind;
}

void TGreenAttackMB::Stop() {
  TMinionE* minion = AttackingMinion(character);
  if (character && !character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  held = nullptr;
  melee.EndAttack();
  melee.surroundRecord = nullptr;
  // Applies after a start that got as far as its melee. Without a resource of the expected class
  // the delay is 0.
  if (minion && started && attacking) {
    const auto* own = resource && resource->IsKindOf(TGreenAttackMBR::kClassId) ? static_cast<TGreenAttackMBR*>(resource)
                                                                                : nullptr;
    minion->BlockAttachFor(own ? own->encirclementAttachDelay : 0.0f);
  }
  if (minion && meleeEnded) {
    const auto taskId = GetMinionTaskCalls().taskId;
    const int32_t now = minion->task.Get() && taskId ? taskId(minion->task.Get()) : -1;
    // A player's newer order survives: if the task id was 7 at the start and is 9 now, the task
    // stays. It is cleared when the ids agree.
    if (now == taskIdAtStart) minion->ClearPlayerTask();
  }
  attackState = 1;
  // Reset after their last use above, so that the next run begins without old flags.
  started = attacking = meleeEnded = 0;
  taskIdAtStart = -1;
  TAttackMB::Stop();
}
