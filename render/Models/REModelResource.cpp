#include "render/Models/REModelResource.h"

#include "base/Storage/EStorageStream.h"
#include "render/Resources/REMeshResource.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// World direction into the rigid placement's frame.
TEVector3 RotateToLocal(const TEMatrix4x4& m, const TEVector3& v) {
  return {v.x * m.m[0][0] + v.y * m.m[0][1] + v.z * m.m[0][2], v.x * m.m[1][0] + v.y * m.m[1][1] + v.z * m.m[1][2],
          v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2]};
}

// World point into collider space: the inverse of the rigid placement, then
// the scale (skipped when exactly 1).
TEVector3 PointToLocal(const TEMatrix4x4& m, const TEVector3& p, float scale) {
  TEVector3 local;
  InverseTransformPoint(m, p, &local);
  if (scale != 1.0f) local = {local.x / scale, local.y / scale, local.z / scale};
  return local;
}

TEVector3 PointToWorld(const TEMatrix4x4& m, TEVector3 p, float scale) {
  if (scale != 1.0f) p = {p.x * scale, p.y * scale, p.z * scale};
  TEVector3 world;
  TransformPoint(m, p, &world);
  return world;
}

}  // namespace

void TREColliderResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  float sphere[4] = {sphere_.centre.x, sphere_.centre.y, sphere_.centre.z, sphere_.radius};
  stream->SerializeBytes(sphere, 16, 31, "ffff");
  if (stream->HasMode(kStorageModeRead)) sphere_ = {{sphere[0], sphere[1], sphere[2]}, sphere[3]};
}

void TREColliderResource::SetBoxes(const TREOrientedBox* boxes, int32_t count) {
  boxes_.assign(boxes, boxes + (count > 0 && boxes ? count : 0));
  sphere_ = {{0.0f, 0.0f, 0.0f}, 0.0f};
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const TREOrientedBox& box = boxes_[i];
    const float* e = box.extents;
    const TRESphere around = {box.centre, FloatSqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2])};
    if (i == 0)
      sphere_ = around;
    else
      SphereEnclose(&sphere_, around);
  }
}

bool TREColliderResource::OverlapsSphere(const TRESphere& sphere, const TEMatrix4x4& placement, float scale) const {
  if (boxes_.empty()) return false;
  TRESphere local = {PointToLocal(placement, sphere.centre, scale), scale != 1.0f ? sphere.radius / scale : sphere.radius};
  if (!SpheresOverlap(local, sphere_)) return false;
  for (const TREOrientedBox& box : boxes_)
    if (OrientedBoxIntersectsSphere(box, local)) return true;
  return false;
}

bool TREColliderResource::OverlapsBox(const TEMatrix4x4& placement, const TREOrientedBox& box, float scale) const {
  if (boxes_.empty()) return false;
  TREOrientedBox local = box;
  for (TEVector3& axis : local.axes) axis = RotateToLocal(placement, axis);
  local.centre = PointToLocal(placement, box.centre, scale);
  if (scale != 1.0f)
    for (float& e : local.extents) e /= scale;
  if (!OrientedBoxIntersectsSphere(local, sphere_)) return false;
  for (const TREOrientedBox& mine : boxes_)
    if (OrientedBoxOverlap(mine, local)) return true;
  return false;
}

bool TREColliderResource::IntersectRay(float* distance, const TEVector3& direction, const TEMatrix4x4& placement,
                                       const TEVector3& origin, float scale) const {
  const TEVector3 o = PointToLocal(placement, origin, scale);
  const TEVector3 d = RotateToLocal(placement, direction);
  float best = kInfinity;
  for (const TREOrientedBox& box : boxes_) {
    float t;
    if (OrientedBoxRayDistance(box, o, d, &t) && t < best) best = t;
  }
  if (best == kInfinity) return false;
  if (distance) *distance = scale != 1.0f ? best * scale : best;
  return true;
}

bool TREColliderResource::FindClosestPoint(const TEVector3& point, TEVector3* closest, float* distance,
                                           const TEMatrix4x4& placement, float scale) const {
  const TEVector3 q = PointToLocal(placement, point, scale);
  float best = kInfinity;
  TEVector3 bestPoint = q;
  for (const TREOrientedBox& box : boxes_) {
    const TEVector3 offset = {q.x - box.centre.x, q.y - box.centre.y, q.z - box.centre.z};
    TEVector3 p = box.centre;
    for (int k = 0; k < 3; ++k) {
      float u = Dot(offset, box.axes[k]);
      if (u > box.extents[k]) u = box.extents[k];
      if (u < -box.extents[k]) u = -box.extents[k];
      p = {p.x + box.axes[k].x * u, p.y + box.axes[k].y * u, p.z + box.axes[k].z * u};
    }
    const float d = Distance3(p, q);
    if (d < best) {
      best = d;
      bestPoint = p;
    }
  }
  if (best == kInfinity) return false;
  if (closest) *closest = PointToWorld(placement, bestPoint, scale);
  if (distance) *distance = scale != 1.0f ? best * scale : best;
  return true;
}

bool TREColliderResource::GetWorldBounds(TREAABox* bounds, const TEMatrix4x4* placement, float scale) const {
  if (boxes_.empty() || !bounds) return false;
  AABoxReset(bounds);
  for (TREOrientedBox box : boxes_) {
    if (scale != 1.0f) OrientedBoxScale(&box, scale);
    if (placement) OrientedBoxTransform(&box, *placement);
    TEVector3 corners[8];
    OrientedBoxGetCorners(box, corners);
    for (const TEVector3& c : corners) AABoxExtendPoint(bounds, c);
  }
  return true;
}

// ---------------------------------------------------------------------------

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
  return collider && collider->FindClosestPoint(point, closest, distance, placement, s);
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
