// The model resource: a list of components (mesh plus material), the frame
// hierarchy merged from the components' meshes, one matrix map per
// component, a uniform scale, a bounding box, an animation link and a
// collider link. A model is shared by all its instances and keeps no
// placement or animation state: the caller describes one drawn instance by a
// pose (a root matrix, the model-space frame matrices and a scale).
//
// Drawing, picking and the collider queries of a posed model are in
// render/Models/REModelDraw.cpp.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Resources/REResource.h"

class TREAnimationMixer;
class TRERenderList;
struct TREModelRenderParams;

// One drawn or picked instance of a model. The pose is current for a model
// when its matrix count equals the model's; one that is not is completed
// from its root at use.
struct TREModelPose {
  float scale = 1.0f;                    // 1: none
  const TEMatrix4x4* root = nullptr;     // model to world
  const TEMatrix4x4* matrices = nullptr;  // model space, one per matrix index
  int32_t matrixCount = 0;
};

// A pose of a root matrix and a scale alone (completed from the frames at
// use).
inline TREModelPose PlacedModelPose(const TEMatrix4x4& root, float scale) {
  TREModelPose pose;
  pose.scale = scale;
  pose.root = &root;
  return pose;
}

class TREModelResource : public TREResource {
  TE_CLASS_INFO(TREModelResource, TREResource, 0x41004B)

 public:
  TREModelResource() = default;
  // Its components forget it.
  ~TREModelResource() override;

  // The resource fields, 30 components, 32 scale, 33 frame set, 34 the box
  // (60 bytes, "15f"), 35 matrix maps, 36 animation link, 38 collider link.
  // Components read back have this model as their owner.
  void SerializeFields(TEStorageStream* stream) override;
  // E_FAIL when resolved; else the components, the animation link and the
  // collider link are attached to the model's resource table and library;
  // the first failure.
  HRESULT ResolveLinks() override;
  // E_FAIL when not resolved; else the animation link, the components and
  // the collider link are detached.
  HRESULT ReleaseLinks() override;
  // "[]" references of the components' links and the collider link name the
  // model's library.
  void ExpandLinkReferences() override;
  // The base's use, then one of every component; releasing mirrors it.
  int32_t AddUse() override;
  int32_t ReleaseUse() override;
  const char* GetTypeTag() override { return "OBJ"; }
  // The base's rule (-1 when attached already), and in both cases the
  // components' device objects are enabled.
  HRESULT AttachDevice(TREDevice* device) override;
  // The components' device objects are disabled, then the base's rule.
  HRESULT DetachDevice() override;

  // The frame set merged anew from the meshes of the components whose mesh
  // links resolve, then the matrix maps.
  void RebuildFrameSet();
  // One map per component, in component order; empty for a component
  // without a mesh.
  void RebuildMatrixMaps();
  // The box around every component's vertex positions (a mesh hanging from
  // an attach frame placed by that frame), scaled by the model's scale. No
  // vertices at all leave a zero box.
  void RebuildBounds();
  // Centre of the box and length of its half extents; 0.
  int32_t GetBoundingSphere(TEVector3* centre, float* radius) const;
  void GetBoundingSphereRecord(TRESphere* out) const;

  // The matrix map of component i; null past the stored maps.
  const TREModelMatrixMap* GetMatrixMap(int32_t i) const;

  // The collider link's resource when it has a reference and resolves to a
  // collider; null otherwise.
  TREColliderResource* GetColliderResource() const;
  bool HasCollider() const { return GetColliderResource() != nullptr; }
  // The collider's bounding sphere in model space, null without a collider.
  const TRESphere* GetColliderSphere() const;

  // The collider family: the query forwarded to the collider with the pose's
  // root (identity when none) and scale; false without a collider.
  bool IntersectColliderRay(const TREModelPose& pose, const TEVector3& origin, const TEVector3& direction,
                            float* distance) const;
  bool IntersectColliderSegment(const TREModelPose& pose, const Segment& segment, ClosestPointResult* result) const;
  bool IntersectColliderPlane(const TREModelPose& pose, const Plane& plane, ClosestPointResult* result) const;
  bool QueryColliderClosestPoint(const TREModelPose& pose, const TEVector3& point, ClosestPointResult* result) const;
  bool FindColliderClosestPoint(const TREModelPose& pose, const TEVector3& point, SurfacePoint* result) const;
  bool OverlapColliderSphere(const TREModelPose& pose, const TRESphere& sphere) const;
  bool OverlapColliderCapsule(const TREModelPose& pose, const TRECapsule& capsule) const;
  bool OverlapColliderBox(const TREModelPose& pose, const TREOrientedBox& box) const;
  bool OverlapColliderBoxes(const TREModelPose& pose, const TREOrientedBox& shape) const;
  // The collider's boxes' scaled and placed corners bound, false without.
  bool GetColliderWorldBounds(const TREModelPose& pose, TREAABox* bounds) const;

  // Debug hooks: the placed corners of the collider's boxes, the component
  // meshes' boxes under the root; nothing is drawn. 0, or -1 from
  // DrawComponentBoxes for a pose without a root.
  int32_t DrawColliderBoxes(const TREModelPose& pose) const;
  int32_t DrawComponentBoxes(const TREModelPose& pose) const;

  // The ray against every component's mesh (hit volumes in bone space):
  // true with the nearest distance, +infinity when nothing is hit.
  bool IntersectRayModelPose(const TREModelPose& pose, const TEVector3& origin, const TEVector3& direction,
                             float* distance) const;

  // Logs once per model that a skinned component's map holds more bone
  // matrices than a draw takes; true the first time.
  bool NoteOversizedMap() const { return !oversizedMapLogged_.exchange(true, std::memory_order_relaxed); }

  TREModelFrameSet frameSet;
  TREModelComponentList components;  // each component's owner is this model
  TREModelMatrixMapSet matrixMaps;
  TREAnimationLink animation;
  float scale = 1.0f;
  TREOrientedBox box{};  // scaled model space; zero until read or rebuilt
  TREColliderResourceLink collider;

 private:
  mutable std::atomic<bool> oversizedMapLogged_{false};
};

// Sizes the list to the model's matrix count, computes every root chain's
// frame matrices into it and fills the pose (its scale untouched). Without
// matrix indices the pose gets none and the answer is null; else the pose.
TREModelPose* BuildPose(const TEMatrix4x4* root, const TREModelResource* model, TEMatrixList4x4* list,
                        TREModelPose* pose);
// Sizes the list to the model's matrix count and lets the mixer write the
// matrices: the mixer's result, -1 without a list or model.
int32_t BuildAnimatedPose(TEMatrixList4x4* list, const TREModelResource* model, TREAnimationMixer* mixer);
// BuildAnimatedPose, then the pose takes the root and the list's matrices.
int32_t BuildAnimatedPoseRecord(const TEMatrix4x4* root, TREAnimationMixer* mixer, TREModelPose* pose,
                                const TREModelResource* model, TEMatrixList4x4* list);
// The source pose seen through a map: the source's scale and root, one
// matrix per map entry, a copy of source matrix map[i] or the identity when
// the entry lies outside the source's matrices. -1 (the pose scale 1 and
// empty) when an argument is null.
int32_t BuildMappedPose(TREModelPose* out, TEMatrixList4x4* list, const TREModelPose* source,
                        const TEIntList* map);
// B has at least A's frames, and each of A's frames has B's frame at the same
// index with the same matrix index, parent and exactly the same name.
bool FrameSetsCompatible(const TREModelResource* a, const TREModelResource* b);

// An image's hold on the models it draws: a use of each wanted model
// (either may be null) in `held`, what it held before let go; a use makes
// the model's device objects, without which it draws nothing. The new uses
// come first, so a model kept across the change keeps its objects. The
// objects belong to the models, which outlive the caller's heap scope: they
// come from the general heap.
void HoldModelUses(TERef (&held)[2], TREModelResource* first, TREModelResource* second);

void RegisterModelResourceClasses();
