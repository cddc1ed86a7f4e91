#include "render/Models/REModelResource.h"

#include "base/Storage/EStorageStream.h"
#include "render/Resources/REMeshResource.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

}  // namespace

bool TREModelResource::HasCollider() const {
  const TREColliderResource* collider = GetColliderResource();
  return collider && collider->GetBoxCount() > 0;
}

const TRESphere* TREModelResource::GetColliderSphere() const {
  const TREColliderResource* collider = GetColliderResource();
  return collider ? &collider->GetBoundingSphere() : nullptr;
}

int32_t TREModelResource::GetBoundingSphere(TEVector3* centre, float* radius) const {
  const TRESphere* sphere = HasCollider() ? GetColliderSphere() : nullptr;
  if (!sphere) return -1;
  if (centre) *centre = sphere->centre;
  if (radius) *radius = sphere->radius;
  return 0;
}

bool TREModelResource::OverlapColliderSphere(const TEMatrix4x4& placement, float s, const TRESphere& sphere) const {
  const TREColliderResource* collider = GetColliderResource();
  return collider && collider->OverlapsSphere(sphere, placement, s);
}

bool TREModelResource::OverlapColliderBox(const TEMatrix4x4& placement, float s, const TREOrientedBox& box) const {
  const TREColliderResource* collider = GetColliderResource();
  return collider && collider->OverlapsBox(placement, box, s);
}

bool TREModelResource::IntersectColliderRay(const TEMatrix4x4& placement, float s, const TEVector3& origin,
                                            const TEVector3& direction, float* distance) const {
  const TREColliderResource* collider = GetColliderResource();
  return collider && collider->IntersectRay(distance, direction, placement, origin, s);
}

bool TREModelResource::FindColliderClosestPoint(const TEMatrix4x4& placement, float s, const TEVector3& point,
                                                TEVector3* closest, float* distance) const {
  const TREColliderResource* collider = GetColliderResource();
  ClosestPointResult result;
  if (!collider || !collider->FindClosestPoint(point, &result, placement, s)) return false;
  // Inside or on a box the point is its own closest point.
  if (closest) *closest = result.distance > 0.0f ? ColliderPointToWorld(placement, result.second, s) : point;
  if (distance) *distance = result.distance;
  return true;
}

bool TREModelResource::GetColliderWorldBounds(const TEMatrix4x4& placement, float s, TREAABox* bounds) const {
  const TREColliderResource* collider = GetColliderResource();
  return collider && collider->GetWorldBounds(bounds, &placement, s);
}

bool TREModelResource::IntersectRayModelPose(const TEMatrix4x4&, float, const TEVector3&, const TEVector3&,
                                             float* distance) const {
  if (distance) *distance = kInfinity;
  return false;
}

TREModelResource::~TREModelResource() {
  for (int32_t i = 0; i < components.GetCount(); ++i)
    if (TREModelComponent* component = components.GetComponent(i)) component->SetOwner(nullptr);
}

void TREModelResource::RebuildFrameSet() {
  AddUse();
  frameSet.Clear();
  for (int32_t i = 0; i < components.GetCount(); ++i) {
    TREModelComponent* component = components.GetComponent(i);
    if (TREMeshResource* mesh = component ? component->ResolveMeshLink() : nullptr)
      frameSet.MergeMeshFrameSet(mesh->frameSet);
  }
  RebuildMatrixMaps();
  ReleaseUse();
}

void TREModelResource::RebuildMatrixMaps() {
  const int32_t count = components.GetCount();
  if (matrixMaps.GetCount() > count) matrixMaps.SetCount(count);
  while (matrixMaps.GetCount() < count) {
    auto* map = new TREModelMatrixMap;
    if (!map) return;
    matrixMaps.Add(map);
    map->Release();
  }
  for (int32_t i = 0; i < count; ++i) {
    TREModelComponent* component = components.GetComponent(i);
    TREMeshResource* mesh = component ? component->ResolveMeshLink() : nullptr;
    TEObject* item = matrixMaps.GetItem(i);
    // A component without a mesh gets a fresh empty map (the old storage goes).
    if (!mesh || !item || !item->IsKindOf(TREModelMatrixMap::kClassId)) {
      auto* fresh = new TREModelMatrixMap;
      if (!fresh) continue;
      matrixMaps.SetItem(i, fresh);
      fresh->Release();
      item = fresh;
    }
    if (!mesh) continue;
    auto* map = static_cast<TREModelMatrixMap*>(item);
    mesh->AddUse();
    BuildMatrixMap(map, mesh->frameSet, frameSet);
    mesh->ReleaseUse();
  }
}
