// A minion's way into a minion gate and through it to the tower.
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"

int32_t TMinionE::JumpIntoGate(TKZEntity* gate) {
  if (!gate || !gate->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindPosition;
  request.targetPosition = static_cast<TKZLocalEntity*>(gate)->GetWorldTransform().position;
  return StartJumpAction(request, nullptr);
}

int32_t TMinionE::EnterTower(TKZEntity* gate) {
  if (!gate || !manager) return -1;
  // The root defers the removal while it runs its buckets.
  return manager->GetRoot().RemoveEntity(this) < 0 ? -1 : 0;
}
