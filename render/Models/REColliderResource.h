// The collider of a model: oriented boxes in the model's own space with one
// bounding sphere around them. Every query takes the model's placement, a
// rigid world matrix and a uniform scale: the query shape is brought into
// collider space, tested against the bounding sphere where that allows an
// early answer, then against the boxes; distances and points go back to
// world space. A scale of exactly 1 divides and multiplies nothing.
//
// Read-only after loading: the simulation and main threads query one collider
// at once, and the queries write only their outputs.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "render/Geometry/REGeometry.h"
#include "render/Geometry/REOrientedBox.h"
#include "render/Resources/REResource.h"

// A collider-space point into the world: scaled, then placed.
TEVector3 ColliderPointToWorld(const TEMatrix4x4& placement, TEVector3 point, float scale);

class TREColliderResource : public TREResource {
  TE_CLASS_INFO(TREColliderResource, TREResource, 0x410111)

 public:
  TREColliderResource() = default;
  ~TREColliderResource() override = default;

  // The resource fields, 30 the box list, 31 the bounding sphere (16 bytes).
  // A stored collider without 31 reads with the sphere around its boxes.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "COL"; }
  // 60 bytes a box plus 8.
  int32_t GetMemoryUsage() override { return 60 * GetBoxCount() + 8; }

  // Replaces the boxes and sets the bounding sphere around them.
  void SetBoxes(const TREOrientedBox* boxes, int32_t count);
  int32_t GetBoxCount() const { return boxes_.GetCount(); }
  const TREOrientedBox* GetBoxes() const { return boxes_.GetItems(); }
  const TREOBBoxDataList& GetBoxList() const { return boxes_; }
  const TRESphere& GetBoundingSphere() const { return sphere_; }

  // Eight corners a box into `out` (8 x the box count), each scaled and
  // placed when a placement is given; the box count. Debug drawing uses them
  // and draws nothing in this build.
  int32_t GetBoxCorners(const TEMatrix4x4* placement, float scale, TEVector3* out) const;
  // Each false without boxes.
  bool ContainsPoint(const TEVector3& point, const TEMatrix4x4& placement, float scale) const;
  // Bounds of every box's eight scaled and placed corners.
  bool GetWorldBounds(TREAABox* bounds, const TEMatrix4x4* placement, float scale) const;
  bool OverlapsSphere(const TRESphere& sphere, const TEMatrix4x4& placement, float scale) const;
  bool OverlapsCapsule(const TRECapsule& capsule, const TEMatrix4x4& placement, float scale) const;
  bool OverlapsBox(const TEMatrix4x4& placement, const TREOrientedBox& box, float scale) const;
  // A world box against the placed boxes, after the placed bounding sphere
  // against the box's own.
  bool OverlapsPlacedShape(const TREOrientedBox& shape, const TEMatrix4x4& placement, float scale) const;
  // Nearest hit distance along the unit direction over every box, in world
  // units (+infinity without a hit).
  bool IntersectRay(float* distance, const TEVector3& direction, const TEMatrix4x4& placement,
                    const TEVector3& origin, float scale) const;
  // Closest points between the placed boxes and the plane; in world space
  // when apart.
  bool IntersectPlane(const Plane& plane, ClosestPointResult* result, const TEMatrix4x4& placement,
                      float scale) const;
  // Closest points between the placed boxes and the segment's line; in world
  // space when apart.
  bool IntersectSegment(const Segment& segment, ClosestPointResult* result, const TEMatrix4x4& placement,
                        float scale) const;
  // The nearest box point in collider space, the distance in world units.
  bool FindClosestPoint(const TEVector3& point, ClosestPointResult* result, const TEMatrix4x4& placement,
                        float scale) const;
  // The nearest surface point in collider space, the signed distance in
  // world units.
  bool FindSurfacePoint(const TEVector3& point, SurfacePoint* result, const TEMatrix4x4& placement,
                        float scale) const;

 private:
  // The sphere around every box (all zero without boxes).
  void EncloseBoxes();

  TREOBBoxDataList boxes_;
  TRESphere sphere_ = {{0.0f, 0.0f, 0.0f}, 0.0f};
};
