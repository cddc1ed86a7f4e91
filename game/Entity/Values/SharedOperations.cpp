/*
 * Stateless helpers for transforms, grid nodes, object lists and entities. A null list, entity or
 * output pointer makes a helper do nothing or return null. The item state setter goes through the
 * operations installed in WornItems, so without them it has no effect.
 */
#include "game/Entity/Values/SharedOperations.h"

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZLocalEntity.h"

// The test has no tolerance, and (0, 0, 0, -1), which is the same rotation, does not pass.
bool IsIdentityTransform(const TKZTransform& placement) {
  const TEVector3& p = placement.position;
  const TEQuaternion& r = placement.rotation;
  return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && r.x == 0.0f && r.y == 0.0f && r.z == 0.0f && r.w == 1.0f;
}

bool NodeAddressDiffers(const TKZNode& a, const TKZNode& b) { return a.x != b.x || a.z != b.z || a.layer != b.layer; }

TKZEntity* FindEntityOfClass(const TEObjectList* list, uint32_t classId) {
  if (!list) return nullptr;
  // Walking from the end makes the last match win when several entities share the class.
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEObject* item = list->GetItem(i);
    if (item && item->GetClassId() == classId && item->IsKindOf(TKZEntity::kClassId)) return static_cast<TKZEntity*>(item);
  }
  return nullptr;
}

void AlignedMatrixRotatePoint(const TEVector3& point, TEVector3* out, const TEMatrix4x4& matrix) {
  if (!out) return;
  const auto& m = matrix.m;
  // x is written before y and z read point.x, hence the ban on passing the same vector twice.
  out->x = point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0];
  out->y = point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1];
  out->z = point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2];
}

void FreeListItemBuffer(TEList* list) {
  if (list) list->Clear();
}

void SetEntityWorldPosition(TKZLocalEntity* entity, const TEVector3& position) {
  if (!entity) return;
  TKZTransform moved = entity->GetWorldTransform();
  moved.position = position;
  entity->SetWorldTransform(moved, true);
}

void SetObjectStateAndMarkDirty(TKZEntity* entity, int32_t value) {
  if (entity && GetCarriedItemState(entity) != value) SetCarriedItemState(entity, value);
}
