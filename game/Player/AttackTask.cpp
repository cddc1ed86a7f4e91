/*
 * Carries out an attack order for a group of minions. Init decides whether idle minions are
 * dropped, AddMinion hands the task's target to the minion and changes its behaviour mode, and
 * RemoveMinion undoes both. IsTargetValid and KeepsMinion are the tests for whether the task and
 * each minion in it can go on.
 */
#include "game/Player/AttackTask.h"

#include "game/Characters/Minions/Minion.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Player/Player.h"

bool TAttackPT::IsTargetValid() {
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return false;
  TEObject* entity = target.entity.Get();
  // A place on the ground stays a valid attack target while it resolves.
  if (!entity) return true;
  if (entity->IsKindOf(TCharacterE::kClassId)) {
    TCharacterE::TaskRequest request;
    request.group = GetPlayer();
    TCharacterE::TaskDetail detail;
    // Characters answer with a single interaction for the asking player, so it must be the attack
    // itself; other local entities list several, and one match is enough.
    if (static_cast<TCharacterE*>(entity)->QueryComponentInteraction(request, &detail) < 0) return false;
    return detail.interaction == kKind;
  }
  if (!entity->IsKindOf(TLocalEntity::kClassId)) return false;
  TEIntList offered;
  if (static_cast<TLocalEntity*>(entity)->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

bool TAttackPT::KeepsMinion(TMinionE* minion, int64_t idleTime) {
  if (!TPlayerTask::KeepsMinion(minion, idleTime)) return false;
  // A target is either an entity or a place, so a minion counts as having none only when both are
  // unset.
  if (!minion->attackTarget.entity && minion->attackTarget.x == kMoveTargetUnset) return false;
  // Exactly 500,000 us idle still keeps the minion; 500,001 drops it.
  return !kickIdle || idleTime <= kKickIdleTime;
}

int32_t TAttackPT::Init(int32_t newId, const TMoveTarget& newTarget) {
  TEObject* entity = newTarget.entity.Get();
  if (entity && entity->IsKindOf(TDamageOE::kClassId))
    if (const TDamageOR* resource = static_cast<TDamageOE*>(entity)->GetDamageResource();
        resource && resource->kickIdleMinions)
      kickIdle = 1;
  return TPlayerTask::Init(newId, newTarget);
}

int32_t TAttackPT::AddMinion(TMinionE* minion) {
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  AssignMoveTarget(&minion->attackTarget, target);
  // The behaviour still running belongs to the earlier mode, so it is asked to stop once the
  // switch has succeeded. Without that mode the minion stays in the task and carries on.
  if (minion->behaviorManager.SetModeByName("ATTACK") >= 0)
    if (TCBehavior* running = minion->behaviorManager.GetRunning()) running->RequestStop(nullptr);
  return 0;
}

void TAttackPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  // Holds the minion until the base removal has returned, even if the task's reference was the
  // last one.
  TERef keep(minion);
  ClearMoveTarget(&minion->attackTarget);
  minion->behaviorManager.SetModeByName("DEFAULT");
  TPlayerTask::RemoveMinion(minion);
}

void RegisterAttackTaskClasses() { RegisterObjectClass<TAttackPT>(); }
