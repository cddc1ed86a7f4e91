// Models as the entity model tests them: the model resource that links to a
// collider (render/Models/REColliderResource.h) and forwards its queries with
// the model's placement, a rigid world matrix and a uniform scale.
//
// So far only the collider side of models is here; meshes, components and
// poses come with the models.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Resources/REResource.h"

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
  // Its components forget it.
  ~TREModelResource() override;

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

  // The frame set merged anew from the meshes of the components whose mesh
  // links resolve, then the matrix maps.
  void RebuildFrameSet();
  // One map per component, in component order; empty for a component
  // without a mesh.
  void RebuildMatrixMaps();

  float scale = 1.0f;
  TREModelComponentList components;  // each component's owner is this model
  TREModelFrameSet frameSet;
  TREModelMatrixMapSet matrixMaps;
  std::vector<TREModelNode> nodes;

 private:
  TERef collider_;
};
