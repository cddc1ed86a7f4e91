/*
 * Runs two tasks that send minions through an object: a gate back to the tower, or a changing
 * room. Both follow one path: the base class adds the minion, a new behaviour is forced onto it,
 * and that behaviour is bound to the task's target. Removal goes through one shared helper that
 * undoes both halves.
 */
#include "game/Player/GateTasks.h"

#include "game/Behaviors/Tasks/GateTaskBehaviors.h"
#include "game/Behaviors/Core/MinionGates.h"
#include "game/Behaviors/Tasks/PlungeInSmelterBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/MoveCharacterTask.h"

namespace {

// The base version is named in full because a plain virtual call would land in the override, which
// calls this helper again without end. The reference keeps the minion alive through both steps.
void RemoveForcedMinion(TPlayerTask* task, TMinionE* minion) {
  if (!task || !minion) return;
  TERef keep(minion);
  if (minion->behaviorManager.forced.GetCount() > 0) minion->behaviorManager.ClearForced();
  task->TPlayerTask::RemoveMinion(minion);
}

TMinionChangingRoomOE* RoomOf(const TMoveTarget& target) {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TMinionChangingRoomOE::kClassId) ? static_cast<TMinionChangingRoomOE*>(entity)
                                                                     : nullptr;
}

}  // namespace

bool TTeleportToTowerPT::IsTargetValid() {
  auto* gate = target.entity.As<TKZEntity>();
  return gate && IsMinionGate(gate) && gate->IsActive();
}

int32_t TTeleportToTowerPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  if (TCBehavior* made = ForceNewBehavior(minion, TTeleportToTowerPB::kClassId);
      made && made->IsKindOf(TTeleportToTowerPB::kClassId))
    static_cast<TTeleportToTowerPB*>(made)->Bind(target);
  return 0;
}

void TTeleportToTowerPT::RemoveMinion(TMinionE* minion) { RemoveForcedMinion(this, minion); }

bool TChangeOutfitPT::IsTargetValid() {
  TEObject* entity = target.entity.Get();
  // A target without an entity is valid; only an entity that is there must be an active changing
  // room.
  if (!entity) return true;
  TMinionChangingRoomOE* room = RoomOf(target);
  return room && room->IsActive();
}

int32_t TChangeOutfitPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  // Without a room both tests are skipped and the minion is added.
  if (TMinionChangingRoomOE* room = RoomOf(target); room && (room->charges <= 0 || room->outfitType == minion->outfitKey))
    return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  if (TCBehavior* made = ForceNewBehavior(minion, TChangeOutfitPB::kClassId);
      made && made->IsKindOf(TChangeOutfitPB::kClassId))
    static_cast<TChangeOutfitPB*>(made)->Bind(target);
  return 0;
}

void TChangeOutfitPT::RemoveMinion(TMinionE* minion) { RemoveForcedMinion(this, minion); }

void RegisterGateTaskClasses() {
  RegisterObjectClass<TTeleportToTowerPT>();
  RegisterObjectClass<TChangeOutfitPT>();
  RegisterGateTaskBehaviorClasses();
  RegisterPlungeInSmelterClasses();
  RegisterMoveCharacterTaskClasses();
}
