/*
 * Draws a posed model component by component, and answers ray picking and collider queries against
 * the same pose. Drawing and picking first settle on a pose whose matrices fit the model's frames,
 * then use the model's stored matrix map to choose the pose matrices a component needs. Drawing
 * fills one draw record from the caller's parameters, the world matrix and the component's
 * settings, and hands it to the component's material; picking passes the chosen matrices to the
 * mesh's hit boxes and keeps the nearest hit. The collider queries use only the pose's root and
 * scale, and without a collider resource they report nothing found.
 */
#include "render/Models/REModelDraw.h"

#include <cstring>
#include <vector>

#include "base/System/EDebug.h"
#include "render/Frame/RERenderList.h"
#include "render/Materials/REMaterial.h"
#include "render/Resources/REMeshResource.h"

namespace {

// Stands for "no hit" while picking: a finite hit distance compares less, so the first one found
// replaces it.
constexpr float kREModelDrawInfinity = __builtin_huge_valf();

// Returns a reference, to the pose's own root or to the shared identity, so callers can also take
// its address when the pose has no root.
const TEMatrix4x4& RootOf(const TREModelPose& pose) { return pose.root ? *pose.root : IdentityMatrix(); }

// The caller's pose when it is current for the model; else one completed from
// its root (its scale kept) into the scratch list.
const TREModelPose& CurrentPose(const TREModelPose& pose, const TREModelResource& model, TEMatrixList4x4* scratch,
                                TREModelPose* built) {
  // Only the matrix count and the pointer are compared, not the matrix values: a pose with the
  // right count is used as it stands even if its frames have moved since. A model without frame
  // matrices accepts a pose whose matrix pointer is null.
  if (pose.matrixCount == model.frameSet.GetMatrixCount() && (pose.matrixCount == 0 || pose.matrices))
    return pose;
  *built = pose;
  // The copy made above carries the scale over. The completed pose may refer to the scratch list,
  // so the caller has to keep both scratch and built alive for as long as it uses the returned
  // reference.
  BuildPose(pose.root, &model, scratch, built);
  return *built;
}

// Matrix k of the pose; the identity for an entry outside its matrices (a
// stored map that no longer fits the frames).
const TEMatrix4x4* PoseMatrix(const TREModelPose& pose, int32_t k) {
  // Map entries can be -1, since BuildMatrixMap stores that for a frame the model does not have or
  // that has no matrix; the lower bound catches them.
  return pose.matrices && k >= 0 && k < pose.matrixCount ? &pose.matrices[k] : &IdentityMatrix();
}

// A map with more bone matrices than a draw takes: the component is left
// out, and the model says so once.
bool MapTooLarge(const TREModelResource& model, int32_t entries) {
  // The limit itself is allowed: 60 entries pass and 61 are refused. Callers must ask before
  // filling their arrays, which hold exactly kModelMaxBones elements.
  if (entries <= kModelMaxBones) return false;
  if (model.NoteOversizedMap())
    DebugPrintf("Model '%s': a component's matrix map holds %d bone matrices (at most %d); the component is "
                "skipped.\n",
                2, model.GetName().CStr(), entries, kModelMaxBones);
  return true;
}

}  // namespace

// Components are drawn in list order, and one that lacks a mesh or a usable material is passed
// over without failing the call. The result is therefore 0 even when nothing was drawn.
int32_t RenderModelPose(const TREModelPose* pose, const TREModelResource* model, TRERenderList* list,
                        const TREModelRenderParams* params) {
  if (!pose || !model || !params) return -1;
  TEMatrixList4x4 scratch;
  TREModelPose built;
  const TREModelPose& current = CurrentPose(*pose, *model, &scratch, &built);

  TEMatrix4x4 world = RootOf(*pose);
  if (pose->scale != 1.0f) {
    const float s = model->scale * pose->scale;
    TEMatrix4x4 scaling = IdentityMatrix();
    MatrixScale(&scaling, s, s, s);
    // The scale is the left factor, so it acts in model space before the root does, and the root's
    // translation is not scaled.
    MatrixMultiply(scaling, RootOf(*pose), &world);
  }

  TREModelDrawInfo info;
  const uint32_t flags = params->flags;
  const uint8_t options = params->options;
  // Moves the caller's bits to their places in the draw flags: flags bits 0 and 2 go to bits 0 and
  // 1, options bits 1 and 0 to bits 3 and 4. For example flags 5 with options 3 give 1 + 2 + 8 +
  // 16 = 27, while the defaults, 3 and 0, give 1.
  const uint8_t baseFlags = static_cast<uint8_t>((flags & 1u) | ((flags >> 2) & 1u) << 1 | ((options >> 1) & 1u) << 3 |
                                                 (options & 1u) << 4);
  for (int c = 0; c < 4; ++c) info.tint[c] = params->tint[c];
  info.opacity = params->opacity;

  // These arrays and rigidWorld are shared by all components of the call, and the draw record only
  // points at them. The next component overwrites them, so a material must not keep the pointers
  // after its call returns.
  const TEMatrix4x4* bones[kModelMaxBones];
  const TEMatrix4x4* offsets[kModelMaxBones];
  TEMatrix4x4 rigidWorld;
  bool drawnOne = false;
  for (int32_t i = 0; i < model->components.GetCount(); ++i) {
    const TREModelComponent* component = model->components.GetComponent(i);
    TEObject* material = component ? component->GetMaterialInstance() : nullptr;
    const TREMeshResource* mesh = component ? component->GetMesh() : nullptr;
    // The kind is checked here because the instance is cast to TREMaterial without a further test
    // below.
    if (!mesh || !material || !material->IsKindOf(TREMaterial::kClassId)) continue;

    // A component past the stored maps draws as with an empty map.
    const TREModelMatrixMap* map = model->GetMatrixMap(i);
    const int32_t entries = map ? map->GetCount() : 0;
    const int32_t slots = mesh->frameSet.GetBoneSlotCount();
    // The record is reused from one component to the next, so the world and bone fields are reset
    // here; otherwise a rigid component would inherit the bones of a skinned one before it.
    info.world = &world;
    info.boneCount = 0;
    info.boneMatrices = nullptr;
    info.boneOffsets = nullptr;
    if (slots > 0) {
      if (MapTooLarge(*model, entries)) continue;
      const TEMatrix4x4* slotMatrices = mesh->frameSet.boneOffsets.GetMatrices();
      for (int32_t j = 0; j < entries; ++j) {
        bones[j] = PoseMatrix(current, map->GetAt(j));
        // A map can be longer than the mesh's slots, because BuildMatrixMap grows it for slot
        // numbers past the offsets. With 4 slots and 6 entries, offsets 4 and 5 are null.
        offsets[j] = j < slots ? &slotMatrices[j] : nullptr;
      }
      info.boneCount = entries;
      info.boneMatrices = bones;
      info.boneOffsets = offsets;
    } else if (entries == 1) {
      // A rigid mesh with one map entry follows that frame: the frame's matrix is applied first,
      // then the world matrix. With any other number of entries it is drawn at the world matrix
      // alone.
      MatrixMultiply(*PoseMatrix(current, map->GetAt(0)), world, &rigidWorld);
      info.world = &rigidWorld;
    }

    const TREModelComponentSettings* settings = component->GetSettings();
    // Without settings a component behaves as with the default ones: it casts, receives and
    // shadows itself, with no mask and no shimmer.
    const bool casts = !settings || settings->castShadow;
    const bool receives = !settings || settings->receiveShadow;
    const bool selfShadows = !settings || settings->selfShadowing;
    const bool shadowMask = settings && settings->useShadowMask;
    const bool shimmer = settings && settings->shimmer && (options & 4u);
    info.shadowValue = casts ? params->shadowValue : 0;
    info.shadowFlags = 0;
    // Receiving needs the consent of both the caller and the component, and either can forbid self
    // shadowing. Default parameters and default settings leave the shadow flags at 0.
    if (!(flags & 2u) || !receives) info.shadowFlags |= TREModelDrawInfo::kNoReceive;
    if (!selfShadows || (flags & 8u)) info.shadowFlags |= TREModelDrawInfo::kNoSelfShadow;
    if (shadowMask) info.shadowFlags |= TREModelDrawInfo::kShadowMask;
    info.drawFlags = static_cast<uint8_t>(baseFlags | (shimmer ? TREModelDrawInfo::kShimmer : 0) |
                                          (drawnOne && (options & 1u) ? TREModelDrawInfo::kNotFirst : 0));

    static_cast<TREMaterial*>(material)->CreateShaderInstance(list ? list->renderer : nullptr,
                                                              component->GetMeshInstance(), info);
    // Set only after a real draw, so skipped components do not count. If component 0 has no
    // material, component 1 is still the first one drawn and component 2 is the first that can
    // carry kNotFirst.
    drawnOne = true;
  }
  return 0;
}

int32_t RenderModelPoseDefault(TRERenderList* list, const TREModelResource* model, const TREModelPose* pose) {
  const TREModelRenderParams params;
  return RenderModelPose(pose, model, list, &params);
}

int32_t RenderModelPoseWithColor(uint32_t, const TREModelResource* model, TRERenderList* list,
                                 const TREModelPose* pose, const TREModelRenderParams* params) {
  if (!params) return -1;
  TREModelRenderParams copy = *params;
  // Changed in a copy, so the caller's parameters stay as they were. Only the tint's alpha is
  // replaced; the opacity still passes through.
  copy.tint[3] = 1.0f;
  const int32_t result = RenderModelPose(pose, model, list, &copy);
  return result < 0 ? result : 0;
}

int32_t RenderModelPoseBlack(const TREModelPose* pose, TRERenderList* list, const TREModelResource* model) {
  TREModelRenderParams params;
  params.tint[0] = params.tint[1] = params.tint[2] = 0.0f;
  return RenderModelPoseWithColor(0xFF000000u, model, list, pose, &params);
}

// ---- Picking -----------------------------------------------------------------------

bool TREModelResource::IntersectRayModelPose(const TREModelPose& pose, const TEVector3& origin,
                                             const TEVector3& direction, float* distance) const {
  // Written before the early return, so a caller that passes a pointer reads infinity after a miss
  // as well. A null pointer is accepted.
  if (distance) *distance = kREModelDrawInfinity;
  if (components.GetCount() == 0) return false;
  TEMatrixList4x4 scratch;
  TREModelPose built;
  const TREModelPose& current = CurrentPose(pose, *this, &scratch, &built);
  // Unlike drawing, which collects pointers, the hit box test takes the matrices as one contiguous
  // array, so they are copied.
  TEMatrix4x4 selected[kModelMaxBones];
  float best = kREModelDrawInfinity;
  for (int32_t i = 0; i < components.GetCount(); ++i) {
    const TREModelComponent* component = components.GetComponent(i);
    const TREMeshResource* mesh = component ? component->GetMesh() : nullptr;
    const TREModelMatrixMap* map = GetMatrixMap(i);
    // A component without a stored map is not picked, although drawing would still show it.
    if (!mesh || !map || MapTooLarge(*this, map->GetCount())) continue;
    const int32_t entries = map->GetCount();
    for (int32_t j = 0; j < entries; ++j) selected[j] = *PoseMatrix(current, map->GetAt(j));
    float hit;
    // The distance in hit is read only after the call returned true; on a miss it may never have
    // been written.
    if (mesh->IntersectRayHitBoxes(direction, origin, RootOf(pose), pose.scale, selected, entries, &hit) &&
        hit < best)
      best = hit;
  }
  if (distance) *distance = best;
  return best < kREModelDrawInfinity;
}

// ---- Collider queries ---------------------------------------------------------------

TREColliderResource* TREModelResource::GetColliderResource() const {
  if (collider.GetReference().IsEmpty()) return nullptr;
  // GetResource cannot be called on a const link, hence the cast in this const method.
  TEResource* resource = const_cast<TREColliderResourceLink&>(collider).GetResource();
  return resource && resource->IsKindOf(TREColliderResource::kClassId) ? static_cast<TREColliderResource*>(resource)
                                                                       : nullptr;
}

// The pointer leads into the collider resource itself, so it must not be used beyond the
// resource's life.
const TRESphere* TREModelResource::GetColliderSphere() const {
  const TREColliderResource* resource = GetColliderResource();
  return resource ? &resource->GetBoundingSphere() : nullptr;
}

// Without a collider the distance is left untouched, unlike IntersectRayModelPose, which writes
// infinity. The frame matrices play no part, so a pose with only a root and scale is enough.
bool TREModelResource::IntersectColliderRay(const TREModelPose& pose, const TEVector3& origin,
                                            const TEVector3& direction, float* distance) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->IntersectRay(distance, direction, RootOf(pose), origin, pose.scale);
}

// The result is meaningful only when true is returned; without a collider it is not written.
bool TREModelResource::IntersectColliderSegment(const TREModelPose& pose, const Segment& segment,
                                                ClosestPointResult* result) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->IntersectSegment(segment, result, RootOf(pose), pose.scale);
}

bool TREModelResource::IntersectColliderPlane(const TREModelPose& pose, const Plane& plane,
                                              ClosestPointResult* result) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->IntersectPlane(plane, result, RootOf(pose), pose.scale);
}

// Fills the same result type as the segment and plane queries, whereas FindColliderClosestPoint
// reports a SurfacePoint.
bool TREModelResource::QueryColliderClosestPoint(const TREModelPose& pose, const TEVector3& point,
                                                 ClosestPointResult* result) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->FindClosestPoint(point, result, RootOf(pose), pose.scale);
}

bool TREModelResource::FindColliderClosestPoint(const TREModelPose& pose, const TEVector3& point,
                                                SurfacePoint* result) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->FindSurfacePoint(point, result, RootOf(pose), pose.scale);
}

// The sphere is passed on unchanged, with the root and scale beside it to place the collider.
bool TREModelResource::OverlapColliderSphere(const TREModelPose& pose, const TRESphere& sphere) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->OverlapsSphere(sphere, RootOf(pose), pose.scale);
}

bool TREModelResource::OverlapColliderCapsule(const TREModelPose& pose, const TRECapsule& capsule) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->OverlapsCapsule(capsule, RootOf(pose), pose.scale);
}

bool TREModelResource::OverlapColliderBox(const TREModelPose& pose, const TREOrientedBox& shape) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->OverlapsBox(RootOf(pose), shape, pose.scale);
}

bool TREModelResource::OverlapColliderBoxes(const TREModelPose& pose, const TREOrientedBox& shape) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->OverlapsPlacedShape(shape, RootOf(pose), pose.scale);
}

// A pose without a root still passes a valid address here, that of the identity, so the bounds are
// those of the collider unmoved but scaled.
bool TREModelResource::GetColliderWorldBounds(const TREModelPose& pose, TREAABox* bounds) const {
  const TREColliderResource* resource = GetColliderResource();
  return resource && resource->GetWorldBounds(bounds, &RootOf(pose), pose.scale);
}

int32_t TREModelResource::DrawColliderBoxes(const TREModelPose& pose) const {
  const TREColliderResource* resource = GetColliderResource();
  if (!resource || resource->GetBoxCount() == 0) return 0;
  std::vector<TEVector3> corners(static_cast<size_t>(resource->GetBoxCount()) * 8);
  resource->GetBoxCorners(&RootOf(pose), pose.scale, corners.data());
  return 0;
}

int32_t TREModelResource::DrawComponentBoxes(const TREModelPose& pose) const {
  if (!pose.root) return -1;
  for (int32_t i = 0; i < components.GetCount(); ++i) {
    const TREModelComponent* component = components.GetComponent(i);
    const TREMeshResource* mesh = component ? component->GetMesh() : nullptr;
    if (!mesh) continue;
    TREOrientedBox placed;
    static_assert(sizeof placed == sizeof mesh->box, "the mesh box is one oriented box");
    std::memcpy(&placed, mesh->box, sizeof placed);
    OrientedBoxTransform(&placed, *pose.root);
  }
  return 0;
}
