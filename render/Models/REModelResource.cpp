/*
 * Serializes a shared model, binds and releases its links, and rebuilds what is derived from its
 * components: the meshes' frames are merged into the frame set, the matrix maps are filled from
 * that set, and the box is fitted to the vertices. A map holds matrix indices of the current frame
 * set, so it is stale once the frames are merged anew. The free functions turn a model into
 * matrices in a caller's list, straight from the frames, through a mixer, or picked out by a map.
 * A pose points into that list and does not own it.
 */
#include "render/Models/REModelResource.h"

#include <cmath>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Models/REComposedModel.h"
#include "render/Models/REMixer.h"
#include "render/Resources/REMeshResource.h"

namespace {

// The class id is tested before the cast because an owner is a plain object pointer; with no
// owner, or one of another class, the links are attached with a null table.
TEResourceManager* OwnerTable(const TEResource* resource) {
  TEObject* owner = resource->GetOwner();
  return owner && owner->IsKindOf(TEResourceManager::kClassId) ? static_cast<TEResourceManager*>(owner) : nullptr;
}

// The library has to be set before the expansion, which puts its name in place of a "[]"
// reference.
void ExpandInLibrary(TEResourceLink& link, TELibrary* library) {
  link.SetLibrary(library);
  link.ExpandOwnLibrary();
}

}  // namespace

// The component list is still intact here, since members are destroyed after this body. A
// component that something else keeps alive must not be left with a pointer to a dead model.
TREModelResource::~TREModelResource() {
  for (int32_t i = 0; i < components.GetCount(); ++i)
    if (TREModelComponent* component = components.GetComponent(i)) component->SetOwner(nullptr);
}

void TREModelResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&components, this, 30);
  stream->SerializeFloatDefault(scale, 1.0f, 32);
  stream->SerializeEmbedded(&frameSet, this, 33);
  stream->SerializeBytes(&box, static_cast<int32_t>(sizeof box), 34, "15f");
  stream->SerializeEmbedded(&matrixMaps, this, 35);
  stream->SerializeEmbedded(&animation, this, 36);
  stream->SerializeEmbedded(&collider, this, 38);
  // The owner is a plain back pointer that is not among the fields above, so it is set again once
  // the components have been read.
  if (stream->GetMode() & kStorageModeRead)
    for (int32_t i = 0; i < components.GetCount(); ++i)
      if (TREModelComponent* component = components.GetComponent(i)) component->SetOwner(this);
}

HRESULT TREModelResource::ResolveLinks() {
  HRESULT result = TREResource::ResolveLinks();
  if (Failed(result)) return result;
  TEResourceManager* table = OwnerTable(this);
  TELibrary* library = GetLibrary();
  // All three attachments are tried even when an earlier one fails. If the components fail and the
  // collider attaches, the collider stays attached and the components' failure is returned.
  result = components.AttachAll(this, table, library);
  const HRESULT animationResult = animation.Attach(this, table, library);
  if (Succeeded(result)) result = animationResult;
  const HRESULT colliderResult = collider.Attach(this, table, library);
  if (Succeeded(result)) result = colliderResult;
  return result;
}

HRESULT TREModelResource::ReleaseLinks() {
  HRESULT result = TREResource::ReleaseLinks();
  if (Failed(result)) return result;
  result = animation.Detach();
  if (Failed(result)) return result;
  components.DetachAll();
  return collider.Detach();
}

void TREModelResource::ExpandLinkReferences() {
  TELibrary* library = GetLibrary();
  for (int32_t i = 0; i < components.GetCount(); ++i) {
    if (TREModelComponent* component = components.GetComponent(i)) {
      ExpandInLibrary(component->meshLink, library);
      ExpandInLibrary(component->materialLink, library);
    }
  }
  ExpandInLibrary(collider, library);
}

// The returned count is the model's own; the components' counts are not reported. ReleaseUse runs
// in the opposite order, so the components are let go before the base.
int32_t TREModelResource::AddUse() {
  const int32_t count = TREResource::AddUse();
  components.AddUseAll();
  return count;
}

int32_t TREModelResource::ReleaseUse() {
  components.ReleaseUseAll();
  return TREResource::ReleaseUse();
}

HRESULT TREModelResource::AttachDevice(TREDevice* device) {
  const HRESULT result = TREResource::AttachDevice(device);
  components.EnableDeviceObjectsAll();
  return result;
}

HRESULT TREModelResource::DetachDevice() {
  components.DisableDeviceObjectsAll();
  return TREResource::DetachDevice();
}

// Frames are numbered in merge order, so component order decides frame and matrix indices, and
// indices or poses taken before this call no longer fit. The use held across the rebuild covers
// the components too. The maps come last because they are looked up in the finished frame set.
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
  // The list is first brought to one map per component, by trimming or padding, so that index i
  // below means the same component in both lists.
  if (matrixMaps.GetCount() > count) matrixMaps.SetCount(count);
  while (matrixMaps.GetCount() < count) {
    auto* map = new TREModelMatrixMap;
    if (!map) return;
    matrixMaps.Add(map);
    // The list keeps its own reference, so the one from creation is given up.
    map->Release();
  }
  for (int32_t i = 0; i < count; ++i) {
    TREModelComponent* component = components.GetComponent(i);
    TREMeshResource* mesh = component ? component->ResolveMeshLink() : nullptr;
    TEObject* item = matrixMaps.GetItem(i);
    // A component without a mesh gets a fresh empty map (the old storage goes).
    if (!mesh || !item || !item->IsKindOf(TREModelMatrixMap::kClassId)) {
      // This also replaces an entry that is null or of another class, which the cast below depends
      // on.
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

void TREModelResource::RebuildBounds() {
  AddUse();
  TEVectorList3 points;
  for (int32_t i = 0; i < components.GetCount(); ++i) {
    TREModelComponent* component = components.GetComponent(i);
    TREMeshResource* mesh = component ? component->ResolveMeshLink() : nullptr;
    if (!mesh) continue;
    // Marks where this mesh's points begin, so that its attach frame moves no others. With 8
    // points collected earlier and 24 added here, the loop below covers 8 to 31.
    const int32_t first = points.GetCount();
    CollectPositions(mesh->vertices, &points);
    TEMatrix4x4 attach;
    // Without an attach frame, or when its matrix cannot be computed, the points stay as the mesh
    // stores them and still count towards the box.
    if (mesh->frameSet.frameIndexB < 0 || mesh->frameSet.GetFrameWorldMatrix(mesh->frameSet.frameIndexB, &attach) < 0)
      continue;
    for (int32_t p = first; p < points.GetCount(); ++p) {
      TEVector3 placed;
      TransformPoint(attach, points.GetItems()[p], &placed);
      points.GetItems()[p] = placed;
    }
  }
  TREOBBox bounds;
  if (OrientedBoxFromPoints(&bounds, points) >= 0) {
    // The scale is applied once to the fitted box, not to the points. The stored box therefore
    // already contains it, and a later change of scale needs another rebuild to show up here.
    TEMatrix4x4 scaling = IdentityMatrix();
    MatrixScale(&scaling, scale, scale, scale);
    OrientedBoxTransform(&bounds.box, scaling);
    box = bounds.box;
  } else {
    box = TREOrientedBox{};
  }
  ReleaseUse();
}

// Either output may be null. The radius is half the box's diagonal, so the sphere reaches the
// corners: half extents 1, 2, 2 give sqrt(1 + 4 + 4) = 3. The model's scale is already in the box
// and must not be applied again.
int32_t TREModelResource::GetBoundingSphere(TEVector3* centre, float* radius) const {
  if (centre) *centre = box.centre;
  if (radius)
    *radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                        box.extents[2] * box.extents[2]);
  return 0;
}

void TREModelResource::GetBoundingSphereRecord(TRESphere* out) const {
  if (out) GetBoundingSphere(&out->centre, &out->radius);
}

const TREModelMatrixMap* TREModelResource::GetMatrixMap(int32_t i) const {
  if (i < 0 || i >= matrixMaps.GetCount()) return nullptr;
  const TEObject* item = matrixMaps.GetItem(i);
  return item && item->IsKindOf(TREModelMatrixMap::kClassId) ? static_cast<const TREModelMatrixMap*>(item) : nullptr;
}

// The pose borrows both the root and the list's storage: they must outlive it, and resizing the
// list can leave its matrices dangling. A null model, list or pose changes nothing, whereas a
// model without matrix indices still sets the root.
TREModelPose* BuildPose(const TEMatrix4x4* root, const TREModelResource* model, TEMatrixList4x4* list,
                        TREModelPose* pose) {
  if (!model || !list || !pose) return nullptr;
  pose->root = root;
  const int32_t count = model->frameSet.GetMatrixCount();
  if (count <= 0) {
    pose->matrices = nullptr;
    pose->matrixCount = 0;
    return nullptr;
  }
  if (list->GetCapacity() < count) list->SetCapacity(count);
  list->SetCount(count);
  if (list->GetCount() != count) {  // no memory: the pose stays without matrices
    pose->matrices = nullptr;
    pose->matrixCount = 0;
    return nullptr;
  }
  model->frameSet.ComputeAllFrameMatrices(list->GetMatrices());
  pose->matrices = list->GetMatrices();
  pose->matrixCount = count;
  return pose;
}

int32_t BuildAnimatedPose(TEMatrixList4x4* list, const TREModelResource* model, TREAnimationMixer* mixer) {
  if (!list || !model) return -1;
  const int32_t count = model->frameSet.GetMatrixCount();
  if (list->GetCapacity() < count) list->SetCapacity(count);
  list->SetCount(count);
  if (!mixer || list->GetCount() != count) return -1;
  return mixer->ComputeFrameMatrices(nullptr, list->GetMatrices(), count, &model->frameSet);
}

// The pose is filled whatever the mixer answered, so the return value, not the pose, tells whether
// the matrices were computed.
int32_t BuildAnimatedPoseRecord(const TEMatrix4x4* root, TREAnimationMixer* mixer, TREModelPose* pose,
                                const TREModelResource* model, TEMatrixList4x4* list) {
  const int32_t result = BuildAnimatedPose(list, model, mixer);
  if (pose && list) {
    pose->root = root;
    pose->matrices = list->GetCount() > 0 ? list->GetMatrices() : nullptr;
    pose->matrixCount = list->GetCount();
  }
  return result;
}

// The list must not be the one behind the source's matrices, and out must not be the source,
// because both are overwritten while the source is still being read. With two source matrices, the
// map {2, -1, 0} gives identity, identity and a copy of matrix 0.
int32_t BuildMappedPose(TREModelPose* out, TEMatrixList4x4* list, const TREModelPose* source, const TEIntList* map) {
  if (!out) return -1;
  if (!list || !source || !map) {
    *out = TREModelPose{};
    return -1;
  }
  const int32_t count = map->GetCount();
  if (list->GetCapacity() < count) list->SetCapacity(count);
  list->SetCount(count);
  out->scale = source->scale;
  out->root = source->root;
  // The count is read back from the list, so the loop stays within what the list really holds if
  // it could not grow.
  out->matrixCount = list->GetCount();
  out->matrices = out->matrixCount > 0 ? list->GetMatrices() : nullptr;
  for (int32_t i = 0; i < out->matrixCount; ++i) {
    const int32_t k = map->GetAt(i);
    const bool inside = source->matrices && k >= 0 && k < source->matrixCount;
    list->GetMatrices()[i] = inside ? source->matrices[k] : IdentityMatrix();
  }
  return 0;
}

// The test is one-sided: if A has 3 frames and B has 5 with the same first 3, A fits B but B does
// not fit A. Unlike frame lookup, the name comparison is case-sensitive; it is bounded by the
// field size, so a name filling all 32 bytes is handled.
bool FrameSetsCompatible(const TREModelResource* a, const TREModelResource* b) {
  if (!a || !b) return false;
  const TREModelFrameSet& fa = a->frameSet;
  const TREModelFrameSet& fb = b->frameSet;
  if (fb.GetCount() < fa.GetCount()) return false;
  for (int32_t i = 0; i < fa.GetCount(); ++i) {
    const TREModelFrame& x = fa.GetFrame(i);
    const TREModelFrame& y = fb.GetFrame(i);
    if (x.matrixIndex != y.matrixIndex || x.parent != y.parent ||
        std::strncmp(x.name, y.name, sizeof x.name) != 0)
      return false;
  }
  return true;
}

void RegisterModelResourceClasses() {
  RegisterObjectClass<TREModelResource>();
  RegisterComposedModelClasses();
}

// From {A, B} to {B, null}, B goes up by one use and back down while A loses one, so B's count
// never touches zero in between. The same model in both places is counted twice.
void HoldModelUses(TERef (&held)[2], TREModelResource* first, TREModelResource* second) {
  TERef wanted[2] = {TERef(first), TERef(second)};
  TEHeapScopeGuard generalHeap(nullptr);
  for (TERef& model : wanted)
    if (model.Get()) model.As<TREModelResource>()->AddUse();
  for (TERef& model : held)
    if (model.Get()) model.As<TREModelResource>()->ReleaseUse();
  held[0] = wanted[0];
  held[1] = wanted[1];
}
