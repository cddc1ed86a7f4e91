#include "kz/Grid/KZMoveTarget.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"

namespace {

// The target's entity when it is an active local entity.
TKZLocalEntity* ActiveEntity(const TMoveTarget& target) {
  TEObject* entity = target.entity.Get();
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return nullptr;
  auto* local = static_cast<TKZLocalEntity*>(entity);
  return local->IsActive() ? local : nullptr;
}

}  // namespace

void InitMoveDestination(TKZMoveDestination* destination) {
  if (destination) *destination = TKZMoveDestination{};
}

int32_t ResolveMoveTarget(TKZMoveDestination* out, const TMoveTarget& target, TKZWorld* world) {
  if (TKZLocalEntity* entity = ActiveEntity(target)) return entity->GetCenterLocation(out);
  if (target.x == kMoveTargetUnset) return -1;
  out->entity = nullptr;
  out->nodeX = target.node.x;
  out->nodeZ = target.node.z;
  out->nodeLayer = target.node.layer;
  const TEVector3 position = {target.x, target.y, target.z};
  out->layerPosition = position;
  if (target.node.layer == -1) {
    out->worldPosition = position;
    return 0;
  }
  if (!world) return -1;
  return world->GetNodeManagerObject().PlaneLocalToWorld(target.node.layer, &out->worldPosition, position);
}

int32_t GetMoveTargetClosestPoint(const TEVector3& query, const TMoveTarget& target, TEVector3* point,
                                  float* distance) {
  if (TKZLocalEntity* entity = ActiveEntity(target)) return entity->GetClosestPoint(query, point, distance);
  *point = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  *distance = kMoveTargetUnset;
  return -1;
}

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
