// Models as the entity model tests them: a collider (oriented boxes in model
// space with one bounding sphere around them) and the model resource that
// links to it. Every query takes the model's placement: a rigid world matrix
// and a uniform scale; the query shape is brought into collider space, tested
// against the bounding sphere where that allows an early answer, then against
// the boxes.
//
// Both are render resources. So far only the collider side of models is
// here; meshes, components and poses come with the models.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "render/Geometry/REGeometry.h"
#include "render/Resources/REResource.h"

class TREColliderResource : public TREResource {
  TE_CLASS_INFO(TREColliderResource, TREResource, 0x410111)

 public:
  TREColliderResource() = default;
  ~TREColliderResource() override = default;

  // The resource fields, then 31 the bounding sphere (16 bytes).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "COL"; }
  // 60 bytes a box plus 8.
  int32_t GetMemoryUsage() override { return 60 * GetBoxCount() + 8; }

  // Replaces the boxes and sets the bounding sphere around their corners.
  void SetBoxes(const TREOrientedBox* boxes, int32_t count);
  int32_t GetBoxCount() const { return static_cast<int32_t>(boxes_.size()); }
  const TREOrientedBox* GetBoxes() const { return boxes_.data(); }
  const TRESphere& GetBoundingSphere() const { return sphere_; }

  // Each false without boxes.
  bool OverlapsSphere(const TRESphere& sphere, const TEMatrix4x4& placement, float scale) const;
  bool OverlapsBox(const TEMatrix4x4& placement, const TREOrientedBox& box, float scale) const;
  // Nearest hit distance along the unit direction over every box, in world
  // units.
  bool IntersectRay(float* distance, const TEVector3& direction, const TEMatrix4x4& placement,
                    const TEVector3& origin, float scale) const;
  // The point of the boxes nearest to the world point, with its distance (0
  // inside).
  bool FindClosestPoint(const TEVector3& point, TEVector3* closest, float* distance,
                        const TEMatrix4x4& placement, float scale) const;
  // The world bounds of every box's eight placed corners.
  bool GetWorldBounds(TREAABox* bounds, const TEMatrix4x4* placement, float scale) const;

 private:
  std::vector<TREOrientedBox> boxes_;
  TRESphere sphere_ = {{0.0f, 0.0f, 0.0f}, 0.0f};
};

// A node of a model as attach points read it: its name and its matrix in
// model space.
struct TREModelNode {
  TEString name;
  TEMatrix4x4 matrix;
};

class TREModelResource : public TREResource {
  TE_CLASS_INFO(TREModelResource, TREResource, 0x41004B)

 public:
  TREModelResource() = default;
  ~TREModelResource() override = default;

  void SetCollider(TREColliderResource* collider) { collider_ = collider; }
  TREColliderResource* GetColliderResource() const { return collider_.As<TREColliderResource>(); }
  // The collider exists and has boxes.
  bool HasCollider() const;
  // The collider's bounding sphere in model space, null without a collider.
  const TRESphere* GetColliderSphere() const;
  // The model's bound in model space (the collider's until meshes come);
  // -1 without one.
  int32_t GetBoundingSphere(TEVector3* centre, float* radius) const;

  // The collider family: the query forwarded to the collider with the
  // placement and scale; false without a collider.
  bool OverlapColliderSphere(const TEMatrix4x4& placement, float scale, const TRESphere& sphere) const;
  bool OverlapColliderBox(const TEMatrix4x4& placement, float scale, const TREOrientedBox& box) const;
  bool IntersectColliderRay(const TEMatrix4x4& placement, float scale, const TEVector3& origin,
                            const TEVector3& direction, float* distance) const;
  bool FindColliderClosestPoint(const TEMatrix4x4& placement, float scale, const TEVector3& point,
                                TEVector3* closest, float* distance) const;
  bool GetColliderWorldBounds(const TEMatrix4x4& placement, float scale, TREAABox* bounds) const;
  // Mesh picking: no meshes yet, so never a hit (+infinity).
  bool IntersectRayModelPose(const TEMatrix4x4& placement, float scale, const TEVector3& origin,
                             const TEVector3& direction, float* distance) const;

  float scale = 1.0f;
  std::vector<TREModelNode> nodes;

 private:
  TERef collider_;
};
