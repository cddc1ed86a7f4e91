#include "kz/Grid/KZMoveTarget.h"

#include "kz/Entity/KZEntity.h"

void ClearMoveTarget(TMoveTarget* target) {
  target->entity.ReleaseRef();
  target->node = TKZNode{};
  target->x = target->y = target->z = kMoveTargetUnset;
}

void AssignMoveTarget(TMoveTarget* target, const TMoveTarget& source) {
  if (target == &source) return;
  target->entity = source.entity;
  target->node = source.node;
  target->x = source.x;
  target->y = source.y;
  target->z = source.z;
}

bool IsMoveTargetSet(const TMoveTarget& target) {
  TEObject* entity = target.entity.Get();
  if (entity && entity->IsKindOf(TKZEntity::kClassId) && static_cast<TKZEntity*>(entity)->IsActive()) return true;
  return target.x != kMoveTargetUnset;
}

int32_t SetMoveTargetEntity(TEObject* entity, TMoveTarget* target) {
  if (!entity) return -1;
  target->entity = entity;
  target->x = target->y = target->z = kMoveTargetUnset;
  return 0;
}

int32_t SetMoveTargetPosition(const TEVector3& position, const TKZNode& node, TMoveTarget* target) {
  target->node = node;
  target->x = position.x;
  target->y = position.y;
  target->z = position.z;
  target->entity.ReleaseRef();
  return 0;
}

int32_t SetMoveTargetPosition(const TEVector3& position, TMoveTarget* target) {
  return SetMoveTargetPosition(position, TKZNode{}, target);
}
