/*
 * Answers overlap, ray and closest-point queries against a set of oriented boxes stored in
 * collider space. Most queries bring the world shape into that space, by the inverse placement and
 * a division by the scale, and take distances back by multiplying; the scale must therefore not be
 * zero. Several overlap tests first reject against sphere_, which has to enclose all boxes, so
 * whatever changes the boxes must renew it. GetWorldBounds and OverlapsPlacedShape work the other
 * way and carry copies of the boxes into the world.
 */
#include "render/Models/REColliderResource.h"

#include "base/Storage/EStorageStream.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

// World point into collider space: the inverse of the rigid placement, then
// the scale.
TEVector3 PointToLocal(const TEMatrix4x4& m, const TEVector3& p, float scale) {
  TEVector3 local;
  InverseTransformPoint(m, p, &local);
  // Undoes ColliderPointToWorld in reverse order. With a placement that only moves by (10, 0, 0)
  // and scale 2, world (14, 0, 0) becomes (4, 0, 0), then (2, 0, 0).
  if (scale != 1.0f) local = {local.x / scale, local.y / scale, local.z / scale};
  return local;
}

// Both points of an answer back into the world, the distance in world units.
void ResultToWorld(const TEMatrix4x4& m, float scale, ClosestPointResult* result) {
  if (!(result->distance > 0.0f) || result->distance == kInfinity) return;
  result->first = ColliderPointToWorld(m, result->first, scale);
  result->second = ColliderPointToWorld(m, result->second, scale);
  if (scale != 1.0f) result->distance *= scale;
}

}  // namespace

TEVector3 ColliderPointToWorld(const TEMatrix4x4& placement, TEVector3 point, float scale) {
  // Scaling comes before the placement; the other way round, the placement's translation would be
  // scaled too.
  if (scale != 1.0f) point = {point.x * scale, point.y * scale, point.z * scale};
  TEVector3 world;
  TransformPoint(placement, point, &world);
  return world;
}

void TREColliderResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&boxes_, this, 30);
  // A local copy, so that reading a collider without field 31 cannot put a half-filled sphere into
  // the member.
  float sphere[4] = {sphere_.centre.x, sphere_.centre.y, sphere_.centre.z, sphere_.radius};
  const bool reading = stream->HasMode(kStorageModeRead);
  // A stored collider without its sphere gets the one around its boxes, or
  // the early rejections would miss every box.
  const bool storedSphere = !reading || stream->HasValue(31);
  stream->SerializeBytes(sphere, 16, 31, "ffff");
  if (!reading) return;
  if (storedSphere)
    sphere_ = {{sphere[0], sphere[1], sphere[2]}, sphere[3]};
  else
    EncloseBoxes();
}

void TREColliderResource::EncloseBoxes() {
  // Without boxes the sphere stays a point at the origin, which is why the queries using it test
  // the box count first.
  sphere_ = {{0.0f, 0.0f, 0.0f}, 0.0f};
  for (int32_t i = 0; i < boxes_.GetCount(); ++i) {
    TRESphere around;
    OrientedBoxBoundingSphere(boxes_.GetItems()[i], &around);
    // The first sphere replaces the initial one instead of being merged. Merging a sphere of
    // radius 1 at (10, 0, 0) with the origin would need a radius of at least 5.5 and weaken the
    // early rejection.
    if (i == 0)
      sphere_ = around;
    else
      SphereEnclose(&sphere_, around);
  }
}

void TREColliderResource::SetBoxes(const TREOrientedBox* boxes, int32_t count) {
  boxes_.SetItems(boxes, count);
  EncloseBoxes();
}

// The caller provides room for 8 corners per box; box 2 starts at out[16]. Without a placement the
// corners stay in collider space and the scale is not applied.
int32_t TREColliderResource::GetBoxCorners(const TEMatrix4x4* placement, float scale, TEVector3* out) const {
  const int32_t count = GetBoxCount();
  for (int32_t i = 0; i < count; ++i) {
    TEVector3* corners = out + 8 * i;
    OrientedBoxGetCorners(GetBoxes()[i], corners);
    if (placement)
      for (int k = 0; k < 8; ++k) corners[k] = ColliderPointToWorld(*placement, corners[k], scale);
  }
  return count;
}

bool TREColliderResource::ContainsPoint(const TEVector3& point, const TEMatrix4x4& placement, float scale) const {
  if (GetBoxCount() == 0) return false;
  const TEVector3 local = PointToLocal(placement, point, scale);
  // Squared lengths avoid a square root. A point exactly on the sphere still goes on to the box
  // tests.
  if (DistanceSquared3(local, sphere_.centre) > sphere_.radius * sphere_.radius) return false;
  for (int32_t i = 0; i < GetBoxCount(); ++i)
    if (OrientedBoxContainsPoint(GetBoxes()[i], local)) return true;
  return false;
}

bool TREColliderResource::GetWorldBounds(TREAABox* bounds, const TEMatrix4x4* placement, float scale) const {
  if (GetBoxCount() == 0 || !bounds) return false;
  for (int32_t i = 0; i < GetBoxCount(); ++i) {
    TREOrientedBox box = GetBoxes()[i];
    if (scale != 1.0f) OrientedBoxScale(&box, scale);
    // Each box is turned before its corners are measured; bounds taken in collider space and
    // turned afterwards would come out looser.
    if (placement) OrientedBoxTransform(&box, *placement);
    TEVector3 corners[8];
    OrientedBoxGetCorners(box, corners);
    // The first box sets the bounds outright, so whatever the caller left in them has no
    // influence.
    if (i == 0) {
      AABoxFromCorners(corners, bounds);
      continue;
    }
    for (const TEVector3& c : corners) AABoxExtendPoint(bounds, c);
  }
  return true;
}

bool TREColliderResource::OverlapsSphere(const TRESphere& sphere, const TEMatrix4x4& placement, float scale) const {
  if (GetBoxCount() == 0) return false;
  const TRESphere local = {PointToLocal(placement, sphere.centre, scale),
                           scale != 1.0f ? sphere.radius / scale : sphere.radius};
  // Both radii are in collider units here: a world radius of 4 at scale 2 counts as 2. Touching
  // spheres are not rejected.
  const float reach = local.radius + sphere_.radius;
  if (reach * reach < DistanceSquared3(local.centre, sphere_.centre)) return false;
  return boxes_.IntersectsSphere(local);
}

bool TREColliderResource::OverlapsCapsule(const TRECapsule& capsule, const TEMatrix4x4& placement,
                                          float scale) const {
  if (GetBoxCount() == 0) return false;
  TRECapsule local;
  CapsuleToLocal(capsule, placement, &local);
  // The capsule is scaled by the reciprocal because it moves from world size to collider size.
  if (scale != 1.0f) CapsuleScale(&local, 1.0f / scale);
  if (!CapsuleIntersectsSphere(local, sphere_.centre, sphere_.radius)) return false;
  return boxes_.IntersectsCapsule(local);
}

bool TREColliderResource::OverlapsBox(const TEMatrix4x4& placement, const TREOrientedBox& box, float scale) const {
  if (GetBoxCount() == 0) return false;
  TREOrientedBox local = box;
  // Axes are directions: they take the placement's rotation but neither its translation nor the
  // scale. The size change goes into the extents below.
  for (TEVector3& axis : local.axes) axis = DirectionToLocal(placement, axis);
  local.centre = PointToLocal(placement, box.centre, scale);
  if (scale != 1.0f)
    for (float& e : local.extents) e /= scale;
  if (!OrientedBoxIntersectsSphere(local, sphere_)) return false;
  return boxes_.IntersectsOrientedBox(local);
}

bool TREColliderResource::OverlapsPlacedShape(const TREOrientedBox& shape, const TEMatrix4x4& placement,
                                              float scale) const {
  if (GetBoxCount() == 0) return false;
  // The stored sphere is copied, scaled and placed like the boxes below, so it still encloses them
  // in the world.
  TRESphere placed = sphere_;
  if (scale != 1.0f) SphereScale(&placed, scale);
  SphereTransform(&placed, &placement);
  TRESphere around;
  OrientedBoxBoundingSphere(shape, &around);
  if (!SpheresOverlap(placed, around)) return false;
  for (int32_t i = 0; i < GetBoxCount(); ++i) {
    TREOrientedBox box = GetBoxes()[i];
    if (scale != 1.0f) OrientedBoxScale(&box, scale);
    OrientedBoxTransform(&box, placement);
    if (OrientedBoxOverlap(box, shape)) return true;
  }
  return false;
}

bool TREColliderResource::IntersectRay(float* distance, const TEVector3& direction, const TEMatrix4x4& placement,
                                       const TEVector3& origin, float scale) const {
  // The direction keeps its length: the distance comes out in collider units
  // and the scale takes it back to the world once.
  float best = kInfinity;
  // For example, with scale 2 and no placement offset, a ray from world x = 10 towards a face at
  // collider x = 2 starts at 5, travels 3 and reports 6.
  const bool hit = boxes_.IntersectRay(&best, PointToLocal(placement, origin, scale), DirectionToLocal(placement, direction));
  if (distance) *distance = hit && scale != 1.0f ? best * scale : best;
  return hit;
}

bool TREColliderResource::IntersectPlane(const Plane& plane, ClosestPointResult* result, const TEMatrix4x4& placement,
                                         float scale) const {
  Plane local;
  PlaneToLocal(placement, plane, &local);
  // The normal keeps its length, so only the offset shrinks: 6 at scale 2 becomes 3.
  if (scale != 1.0f) local.d /= scale;
  if (!boxes_.ClosestPointToPlane(local, result)) return false;
  ResultToWorld(placement, scale, result);
  return true;
}

bool TREColliderResource::IntersectSegment(const Segment& segment, ClosestPointResult* result,
                                           const TEMatrix4x4& placement, float scale) const {
  const TEVector3 start = PointToLocal(placement, segment.start, scale);
  // The end is converted as a point, so the difference below already includes rotation and scale:
  // without rotation, a vector (4, 0, 0) at scale 2 becomes (2, 0, 0).
  const TEVector3 end = PointToLocal(
      placement, {segment.start.x + segment.vector.x, segment.start.y + segment.vector.y,
                  segment.start.z + segment.vector.z},
      scale);
  const Line line = {start, {end.x - start.x, end.y - start.y, end.z - start.z}};
  if (!boxes_.ClosestPointToLine(line, result)) return false;
  ResultToWorld(placement, scale, result);
  return true;
}

bool TREColliderResource::FindClosestPoint(const TEVector3& point, ClosestPointResult* result,
                                           const TEMatrix4x4& placement, float scale) const {
  // There is no sphere rejection, since the nearest point is wanted however far away the boxes
  // are.
  if (!boxes_.ClosestPointToPoint(PointToLocal(placement, point, scale), result)) return false;
  if (scale != 1.0f) result->distance *= scale;
  return true;
}

bool TREColliderResource::FindSurfacePoint(const TEVector3& point, SurfacePoint* result,
                                           const TEMatrix4x4& placement, float scale) const {
  if (!boxes_.SurfacePointOf(PointToLocal(placement, point, scale), result)) return false;
  // A uniform scale stretches all lengths alike, so one multiplication brings the distance to
  // world units.
  if (scale != 1.0f) result->distance *= scale;
  return true;
}
