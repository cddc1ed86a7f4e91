/*
 * Implements scene images and the manager that holds them by entity ID, updates them, culls them
 * and renders them. Adding an image puts it in the map, the octree and the selections that accept
 * it, and in an active manager also into the scene; removal undoes these steps. Bits in each image
 * record whether it wants updates, is in view or casts a shadow, and the update set and render
 * list must agree with them. While images are being updated or rendered, changes to those lists
 * wait in two shared vectors and are applied afterwards. Links name an image by entity ID and wait
 * in a list of the manager until that image is there.
 */
#include "kz/Entity/KZImage.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Memory/EHeap.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelResource.h"

namespace {

// Left squared to save the root; the view tests compare it with the squared view distance.
float DistanceSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool SameTransform(const TKZLocalImage::Transform& a, const TKZLocalImage::Transform& b) {
  // Exact comparison without tolerance, so the smallest change counts. A NaN component never
  // equals itself and makes the transforms differ.
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
         a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
         a.rotation.w == b.rotation.w;
}

// Deferred vectors hold a reference, so an image taken out of its manager
// during an iteration lives until the iteration has settled it.
void PushHeld(std::vector<TKZImage*>& vector, TKZImage* image) {
  image->AddRef();
  vector.push_back(image);
}

void ReleaseAll(std::vector<TKZImage*>& vector) {
  // The vector is emptied before the first Release, since a release may destroy an image and lead
  // back to the same vector.
  std::vector<TKZImage*> held;
  held.swap(vector);
  for (TKZImage* image : held) image->Release();
}

TKZLocalImage* AsLocal(TKZImage* image) {
  // The class ID is checked before the cast. Null gives null, so callers need one test for both
  // cases.
  return image && image->IsKindOf(TKZLocalImage::kClassId) ? static_cast<TKZLocalImage*>(image) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Images.

bool TKZImage::IsSpatial() { return false; }

void TKZImage::AttachToManager(TKZImageManager* newManager) {
  sceneBits |= kSceneAttached;
  manager = newManager;
  // Must come after the manager is set, as SettleUpdateSet does nothing without one. It picks up
  // update bits that were set before the image was attached.
  SettleUpdateSet();
}

void TKZImage::DetachFromManager(TKZImageManager*) {
  sceneBits &= static_cast<uint8_t>(~kSceneAttached);
  // The update set holds only images of its manager.
  if (manager) manager->RemoveUpdatedImage(this);
  manager = nullptr;
}

void TKZImage::EnterScene(TKZScene*) { sceneBits |= kSceneInScene; }
void TKZImage::LeaveScene() { sceneBits &= static_cast<uint8_t>(~kSceneInScene); }
void TKZImage::EnterSceneAndPlace(TKZScene* scene) { EnterScene(scene); }
void TKZImage::LeaveSceneFully() { LeaveScene(); }
void TKZImage::Mark() { sceneBits |= kSceneMarked; }
void TKZImage::Unmark() { sceneBits &= static_cast<uint8_t>(~kSceneMarked); }

void TKZImage::UpdateFrame(const TKZImageFrameRecord&) {
  // Ends a one-shot request once it has been served. UpdateImages calls this while its loop runs,
  // so the change to the update set is deferred. Invisible images are not called, so their request
  // stays until they are visible.
  if (!(sceneBits & kSceneOneShotUpdate)) return;
  sceneBits &= static_cast<uint8_t>(~kSceneOneShotUpdate);
  SettleUpdateSet();
}

void TKZImage::SetResource(TKZEntityResource* newResource) { resource = newResource; }
void TKZImage::HandleCommand(int32_t, const void*, int32_t) {}
void TKZImage::OnResourceChanged(TKZEntityResource*) {}
bool TKZImage::AuxiliaryImageQuery() { return true; }

// Brings membership of the update set in line with the image's bits. Whoever changes an update bit
// calls this afterwards; without a manager the bits just wait for AttachToManager.
void TKZImage::SettleUpdateSet() {
  if (!manager) return;
  if (sceneBits & kSceneUpdate) {
    manager->InsertUpdatedImage(this);
  } else {
    manager->RemoveUpdatedImage(this);
  }
}

void TKZImage::SetWantsFrameUpdate(bool on) {
  // The bit is turned into a bool before it is compared, and a repeated call leaves the set alone.
  if (((sceneBits & kScenePersistentUpdate) != 0) == on) return;
  if (on) {
    sceneBits |= kScenePersistentUpdate;
  } else {
    sceneBits &= static_cast<uint8_t>(~kScenePersistentUpdate);
  }
  SettleUpdateSet();
}

void TKZImage::RequestOneUpdate() {
  sceneBits |= kSceneOneShotUpdate;
  SettleUpdateSet();
}

int64_t TKZImage::GetSceneTime() const {
  // Zero stands for an image without a manager or a manager without a scene.
  return manager && manager->GetScene() ? manager->GetScene()->currentTime : 0;
}

void TKZImage::SetVisible(bool visible) {
  // Changes the bit and no list; Cull and UpdateImages ask for visibility when they next run.
  if (visible) {
    state |= kStateVisible;
  } else {
    state &= static_cast<uint8_t>(~kStateVisible);
  }
}

TKZLocalImage::TKZLocalImage() {
  // No finite position equals infinity, so the first real SetTransform always counts as a change
  // and sets the bounds. The rotation starts as identity.
  const float inf = std::numeric_limits<float>::infinity();
  transform.position = {inf, inf, inf};
  transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
}

void TKZLocalImage::EnterSceneAndPlace(TKZScene* scene) {
  EnterScene(scene);
  UpdateVisibility();
}

// The sphere follows the position and keeps its radius. A class whose sphere is not centred on the
// position has to override this.
void TKZLocalImage::UpdateBoundingSphere() { SetBoundingSphere(transform.position, boundingSphere.radius); }
void TKZLocalImage::UpdateBounds() { UpdateBoundingSphere(); }

void TKZLocalImage::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  // An image without collision meshes cannot be picked, even in mode 2, because this count drives
  // the loop for both kinds of mesh.
  const int32_t count = GetCollisionMeshCount();
  if (!result || count <= 0) return;
  Transform placed;
  float scale = 1.0f;
  if (GetTransform(&placed, &scale) < 0) return;
  if (probe.mode != 1 && probe.mode != 2) return;
  TEMatrix4x4 matrix;
  MatrixFromQuaternionTranslation(placed.rotation, placed.position, &matrix);
  for (int32_t i = 0; i < count; ++i) {
    // Mode 2 prefers the pick mesh and places it with the image's scale; where there is none it
    // falls back to the collision mesh. Mode 1 goes straight to the collision mesh. Collision
    // meshes are placed here at scale 1.
    TREModelResource* mesh = probe.mode == 2 ? GetPickMesh(i) : nullptr;
    const float meshScale = mesh ? scale : 1.0f;
    if (!mesh) mesh = GetCollisionMesh(i);
    float distance;
    // The distance is read only after the intersection has succeeded and filled it. A hit must be
    // strictly nearer, so of two equal hits the first stays.
    if (mesh && mesh->IntersectRayModelPose(PlacedModelPose(matrix, meshScale), probe.origin, probe.direction, &distance) &&
        distance < result->distance) {
      result->object = this;
      result->distance = distance;
    }
  }
}

void TKZLocalImage::Render(void*) {}
void TKZLocalImage::RenderFrame(void* argument) { Render(argument); }
float TKZLocalImage::GetViewDistance() { return viewDistance; }

void TKZLocalImage::UpdateVisibility() {
  if (manager && IsAttached()) manager->UpdateVisibility(this);
}

int32_t TKZLocalImage::GetCollisionMeshCount() { return 0; }
TREModelResource* TKZLocalImage::GetCollisionMesh(int32_t) { return nullptr; }
TREModelResource* TKZLocalImage::GetPickMesh(int32_t) { return nullptr; }

// Both outputs are optional. An override returns a negative value when it has no placement to
// give, and PickTest then gives up.
int32_t TKZLocalImage::GetTransform(Transform* out, float* scale) {
  if (out) *out = transform;
  if (scale) *scale = 1.0f;
  return 0;
}

bool TKZLocalImage::AcceptsQuery(uint32_t) { return true; }

// One overlapping collision mesh is enough. An image without collision meshes never matches, so
// FindImage passes over it even when its bounding sphere overlaps.
bool TKZLocalImage::IntersectsQuery(const TRESphere& query) {
  const int32_t count = GetCollisionMeshCount();
  if (count <= 0) return false;
  TEMatrix4x4 matrix;
  GetMatrix(&matrix);
  for (int32_t i = 0; i < count; ++i) {
    TREModelResource* mesh = GetCollisionMesh(i);
    if (mesh && mesh->OverlapColliderSphere(PlacedModelPose(matrix, GetScale()), query)) return true;
  }
  return false;
}

void TKZLocalImage::SetTransform(const Transform& newTransform) {
  if (SameTransform(newTransform, transform)) {
    // Setting the same transform again clears the flag, so it tells whether the latest call
    // changed something.
    visibility &= static_cast<uint8_t>(~kTransformChanged);
    return;
  }
  // Stored before UpdateBounds, which reads the new position from here.
  transform = newTransform;
  visibility |= kTransformChanged;
  UpdateBounds();
}

float TKZLocalImage::GetScale() { return 1.0f; }

void TKZLocalImage::SetDisplayFlag(uint8_t flag) {
  displayFlag = flag;
  // Takes effect at once: with a flag of 0 the image counts as neither in view nor shadow casting,
  // and UpdateVisibility drops it from the render list.
  UpdateVisibility();
}

uint8_t TKZLocalImage::GetDisplayFlag() { return displayFlag; }
int32_t TKZLocalImage::VisitModel(void*, void*) { return 0; }
int32_t TKZLocalImage::ForEachCollisionPart(void*, void*) { return 0; }

void TKZLocalImage::SetBoundingSphere(const TEVector3& centre, float radius) {
  const TEVector3& c = boundingSphere.centre;
  // An unchanged sphere costs no octree work. The new one is stored before MoveImage, which reads
  // it to find the node.
  if (c.x == centre.x && c.y == centre.y && c.z == centre.z && boundingSphere.radius == radius) return;
  boundingSphere = {centre, radius};
  if (octreeNode && manager) manager->GetOctree().MoveImage(this);
}

void TKZLocalImage::GetMatrix(TEMatrix4x4* out) const {
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, out);
}

bool TKZImageSelection::AcceptsImage(TKZImage*) { return false; }

// ---------------------------------------------------------------------------
// Image map.

void TKZImageHashMap::Insert(TKZImage* image) {
  // The map holds a reference to the image. An image with the same ID is replaced, and RemoveImage
  // allows for that by comparing pointers.
  if (image) map_[image->entityId] = TERef(image);
}

HRESULT TKZImageHashMap::Remove(int32_t entityId) {
  auto found = map_.find(entityId);
  if (found == map_.end()) return E_FAIL;
  // Keeps the image alive until the entry is gone. If this was the last reference, its destructor
  // runs when the map no longer lists it.
  TERef hold = found->second;
  map_.erase(found);
  return S_OK;
}

// The pointer is borrowed: no reference is added for the caller.
TKZImage* TKZImageHashMap::Find(int32_t entityId) const {
  auto found = map_.find(entityId);
  return found == map_.end() ? nullptr : static_cast<TKZImage*>(found->second.Get());
}

// ---------------------------------------------------------------------------
// Image manager.

TKZImageManager::~TKZImageManager() {
  if (IsActive()) Deactivate();
  // Takes out one image at a time instead of iterating, since each removal changes the map. The
  // hold keeps the image usable for the detach after the map has dropped its reference.
  while (TKZImage* image = imageMap_.Any()) {
    TERef hold(image);
    RemoveImage(image);
    if (image->manager == this) image->DetachFromManager(this);
  }
  ReleaseAll(deferredAdditions_);
  ReleaseAll(deferredRemovals_);
  while (unresolved_) UnlinkUnresolved(unresolved_);
}

HRESULT TKZImageManager::Activate(TKZScene* scene) {
  // A second activation fails and leaves the scene as it is. Images added while inactive enter the
  // scene in the loop below, and links waiting for them are resolved.
  if (IsActive()) return -1;
  flags_ |= kFlagActive;
  scene_ = scene;
  imageMap_.ForEach([&](TKZImage* image) {
    image->EnterSceneAndPlace(scene);
    ResolveLinks(image);
  });
  return 0;
}

HRESULT TKZImageManager::Deactivate() {
  if (!IsActive()) return -1;
  // Cleared before the images leave. RemoveImage below then sees an inactive manager and does not
  // call LeaveScene a second time for the same image.
  flags_ &= ~kFlagActive;
  imageMap_.ForEach([&](TKZImage* image) { LeaveScene(image); });
  while (TKZImage* image = imageMap_.Any()) {
    TERef hold(image);
    RemoveImage(image);
    if (image->manager == this) image->DetachFromManager(this);
  }
  return 0;
}

void TKZImageManager::LeaveScene(TKZImage* image) {
  // Links to the image return to the waiting list, so an image added later under the same ID can
  // take them over.
  UnlinkImageLinks(image);
  if (image->sceneBits & TKZImage::kSceneUpdate) {
    // The bits are cleared before the removal. If that is deferred, UpdateImages settles it by the
    // bits, and a bit still set could put the image back into the set.
    image->sceneBits &= static_cast<uint8_t>(~TKZImage::kSceneUpdate);
    RemoveUpdatedImage(image);
  }
  if (image->sceneBits & TKZImage::kSceneRendered) {
    image->sceneBits &= static_cast<uint8_t>(~TKZImage::kSceneRendered);
    RemoveFromRenderList(image);
  }
  image->LeaveSceneFully();
}

void TKZImageManager::AddImage(TKZImage* image) {
  if (!image) return;
  // The map, octree and selections belong to the scene, which outlives the
  // view heap the hand-off keeps in scope: they grow on the general heap.
  TEHeapScopeGuard sceneHeap(nullptr);
  imageMap_.Insert(image);
  TKZLocalImage* local = AsLocal(image);
  // Needs a local image that calls itself spatial and has no node yet, so adding it again does not
  // link it twice.
  if (local && image->IsSpatial() && !local->octreeNode) octree_.InsertImage(local);
  for (int32_t i = 0; i < selections_.GetCount(); ++i) {
    auto* selection = static_cast<TKZImageSelection*>(selections_.GetItem(i));
    if (selection->AcceptsImage(image)) selection->Add(image);
  }
  if (IsActive()) {
    image->EnterSceneAndPlace(scene_);
    ResolveLinks(image);
  }
}

void TKZImageManager::RemoveImage(TKZImage* image) {
  if (!image) return;
  // The map may own the last reference; the image must outlive the steps that follow its removal.
  TERef hold(image);
  for (int32_t i = 0; i < selections_.GetCount(); ++i) {
    auto* selection = static_cast<TKZImageSelection*>(selections_.GetItem(i));
    // AcceptsImage has to answer as it did when the image was added. If the answer has changed
    // since, the image stays in the selection.
    if (selection->AcceptsImage(image)) selection->Remove(image);
  }
  if (IsActive()) {
    LeaveScene(image);
  } else {
    // Attached while inactive, it joined the update set all the same.
    RemoveUpdatedImage(image);
  }
  TKZLocalImage* local = AsLocal(image);
  if (local && image->IsSpatial() && local->octreeNode) octree_.RemoveImage(local);
  // Another image may hold the ID meanwhile (a replaced image).
  if (imageMap_.Find(image->entityId) == image) imageMap_.Remove(image->entityId);
}

void TKZImageManager::InsertUpdatedImage(TKZImage* image) {
  // The set stays as it is while updates run. The vector records that the image needs settling,
  // and its bits decide the outcome later.
  if (updating_) {
    PushHeld(deferredAdditions_, image);
    return;
  }
  // The state bit mirrors membership, so a repeated insert ends here without a search. It must
  // change together with the set.
  if (image->state & TKZImage::kStateInUpdateSet) return;
  image->state |= TKZImage::kStateInUpdateSet;
  updateSet_.insert(image);
}

void TKZImageManager::RemoveUpdatedImage(TKZImage* image) {
  if (updating_) {
    PushHeld(deferredRemovals_, image);
    return;
  }
  if (!(image->state & TKZImage::kStateInUpdateSet)) return;
  image->state &= static_cast<uint8_t>(~TKZImage::kStateInUpdateSet);
  updateSet_.erase(image);
}

void TKZImageManager::UpdateImages(const TKZImageFrameRecord& frame) {
  // In entity order, not the set's (which follows the images' addresses):
  // what an update adds to shared state, such as the wind field's first
  // pulses in a cell or the ripples' draws from the generator, must not
  // hang on where the heap put each image.
  std::vector<TKZImage*> order(updateSet_.begin(), updateSet_.end());
  std::sort(order.begin(), order.end(), [](const TKZImage* a, const TKZImage* b) {
    // Equal IDs, such as several images without an ID of their own, are ordered by address, so
    // that two distinct images never compare as equal.
    return a->entityId != b->entityId ? a->entityId < b->entityId : std::less<const TKZImage*>()(a, b);
  });
  updating_ = 1;
  for (TKZImage* image : order)
    if (image->IsVisible()) image->UpdateFrame(frame);
  updating_ = 0;
  // Both vectors are settled by the same rule, which looks at the image's present bits and not at
  // what was asked. An image that requested an update and then dropped it is in both vectors, and
  // both passes leave it out. The updating flag must be off by now, or the calls below would defer
  // again.
  auto settle = [this](std::vector<TKZImage*>& deferred) {
    std::vector<TKZImage*> work;
    work.swap(deferred);
    for (TKZImage* image : work) {
      // An image taken out or detached meanwhile does not come back.
      const bool held = image->manager == this && imageMap_.Find(image->entityId) == image;
      if (held && (image->sceneBits & TKZImage::kSceneUpdate)) {
        InsertUpdatedImage(image);
      } else {
        RemoveUpdatedImage(image);
      }
      // Comes last, because this may be the final reference and the set must not keep a pointer to
      // a destroyed image.
      image->Release();
    }
  };
  settle(deferredAdditions_);
  settle(deferredRemovals_);
}

void TKZImageManager::AddToRenderList(TKZImage* image) {
  if (rendering_) {
    PushHeld(deferredAdditions_, image);
    return;
  }
  // Does not look for duplicates: callers add an image when its first reason to be drawn appears,
  // be it view or shadow.
  renderList_.push_back(image);
}

void TKZImageManager::RemoveFromRenderList(TKZImage* image) {
  if (rendering_) {
    PushHeld(deferredRemovals_, image);
    return;
  }
  auto found = std::find(renderList_.begin(), renderList_.end(), image);
  if (found != renderList_.end()) renderList_.erase(found);
}

void TKZImageManager::Cull() {
  // Copies the camera for this pass and for UpdateVisibility calls until the next one. Without a
  // scene the previous camera stays in use.
  if (scene_) {
    cameraPosition_ = scene_->cameraPosition;
    cameraFrustum_ = scene_->cameraFrustum;
  }
  // List and bits are reset together, before the walk, so the list is built up again from nothing.
  for (TKZImage* image : renderList_) image->sceneBits &= static_cast<uint8_t>(~TKZImage::kSceneRendered);
  renderList_.clear();

  // The callback is a plain function pointer and can capture nothing, so the manager travels as
  // user data.
  octree_.VisitFrustum(
      cameraFrustum_,
      [](TKZIOctreeImage* entry, void* user, bool*) {
        auto* self = static_cast<TKZImageManager*>(user);
        auto* image = static_cast<TKZLocalImage*>(entry);
        const float distance = image->GetViewDistance();
        // Written as a negated comparison so that a NaN distance rejects the image too. The limit
        // itself is outside: at a view distance of 50, an image at exactly 50 is not drawn.
        if (!image->displayFlag || !image->IsVisible() ||
            !(DistanceSquared(self->cameraPosition_, image->boundingSphere.centre) < distance * distance))
          return;
        if (image->sceneBits & TKZImage::kSceneInView) return;
        const bool shadowed = (image->sceneBits & (TKZImage::kSceneShadow0 | TKZImage::kSceneShadow1)) != 0;
        image->sceneBits |= TKZImage::kSceneInView;
        if (!shadowed || image->displayFlag) self->AddToRenderList(image);
      },
      this);

  if (!scene_ || scene_->GetShadowSwitch() == 0.0f || !(scene_->shadowDistance > 0.0f)) return;
  const float d = scene_->shadowDistance;
  shadowFrustum_ = cameraFrustum_;
  ViewFrustumSetFarDistance(&shadowFrustum_, d);
  lightDirection_ = scene_->lightDirection;
  TRESphere bounds;
  ViewFrustumBoundingSphere(shadowFrustum_, &bounds);
  // The sphere around the shadowed part of the view is stretched towards the light, to catch
  // casters outside the view. With d = 100 and a bounding radius of 60, the centre moves 50
  // against a unit light direction and the radius becomes 110. Along the light the sphere then
  // spans from 160 before the old centre to 60 behind it, which is the old sphere swept back by
  // 100.
  const TRESphere reach = {{bounds.centre.x - lightDirection_.x * d * 0.5f, bounds.centre.y - lightDirection_.y * d * 0.5f,
                            bounds.centre.z - lightDirection_.z * d * 0.5f},
                           bounds.radius + d * 0.5f};
  octree_.VisitSphere(
      reach,
      [](TKZIOctreeImage* entry, void* user, bool*) {
        auto* self = static_cast<TKZImageManager*>(user);
        auto* image = static_cast<TKZLocalImage*>(entry);
        // An image in view just gets its shadow bits here; one out of view is added to the render
        // list when its level is not 0.
        if (image->displayFlag && image->IsVisible()) self->ApplyShadowLevel(image, self->ShadowTest(image));
      },
      this);
}

int32_t TKZImageManager::ShadowTest(TKZImage* image) {
  TKZLocalImage* local = AsLocal(image);
  // These conditions match those under which Cull looks for casters, so UpdateVisibility gives no
  // shadow level when shadows are off.
  if (!local || !local->displayFlag || !local->IsVisible() || !scene_ || scene_->GetShadowSwitch() == 0.0f || !(scene_->shadowDistance > 0.0f)) return 0;
  return scene_->ShadowTest(local->boundingSphere) & 3;
}

void TKZImageManager::SetShadowLevel(TKZImage* image, int32_t level) { ApplyShadowLevel(image, level); }

void TKZImageManager::ApplyShadowLevel(TKZImage* image, int32_t level) {
  const uint8_t shadowBits = TKZImage::kSceneShadow0 | TKZImage::kSceneShadow1;
  const uint8_t had = image->sceneBits & shadowBits;
  // The two low bits of the level map to the two shadow bits: level 3 sets both, level 2 the
  // second alone.
  const uint8_t bits = static_cast<uint8_t>(((level & 1) ? TKZImage::kSceneShadow0 : 0) |
                                            ((level & 2) ? TKZImage::kSceneShadow1 : 0));
  image->sceneBits = static_cast<uint8_t>((image->sceneBits & ~shadowBits) | bits);
  // While the image is in view, the view keeps it in the list and the shadow bits have no say.
  // Otherwise the list changes when the level goes from zero to nonzero or back; from 1 to 2
  // nothing moves.
  if (image->sceneBits & TKZImage::kSceneInView) return;
  if (!had && bits) {
    AddToRenderList(image);
  } else if (had && !bits) {
    RemoveFromRenderList(image);
  }
}

// Does for one image what Cull does for all, against the camera of the last Cull. It runs when an
// image is placed or its display flag changes, so neither has to wait for the next pass.
void TKZImageManager::UpdateVisibility(TKZLocalImage* image) {
  const float distance = image->GetViewDistance();
  const bool inView = image->displayFlag &&
                      ViewFrustumTestSphere(cameraFrustum_, image->boundingSphere.centre, image->boundingSphere.radius) &&
                      DistanceSquared(cameraPosition_, image->boundingSphere.centre) < distance * distance;
  // Read before the shadow level is renewed, since it tells whether the image is already listed as
  // a caster. Take an unshadowed image that leaves the view but now casts a shadow: it is removed
  // below, and ApplyShadowLevel adds it again.
  const bool shadowed = (image->sceneBits & (TKZImage::kSceneShadow0 | TKZImage::kSceneShadow1)) != 0;
  if (inView && !(image->sceneBits & TKZImage::kSceneInView)) {
    image->sceneBits |= TKZImage::kSceneInView;
    // A shadow caster is in the render list already: it is listed once.
    if (!shadowed) AddToRenderList(image);
  } else if (!inView && (image->sceneBits & TKZImage::kSceneInView)) {
    image->sceneBits &= static_cast<uint8_t>(~TKZImage::kSceneInView);
    if (!shadowed) RemoveFromRenderList(image);
  }
  ApplyShadowLevel(image, ShadowTest(image));
}

void TKZImageManager::RenderImages(void* argument) {
  // Keeps the list fixed during the loop: RenderFrame may change visibility, and such changes go
  // to the deferred vectors.
  rendering_ = 1;
  for (size_t i = 0; i < renderList_.size(); ++i)
    if (TKZLocalImage* local = AsLocal(renderList_[i])) local->RenderFrame(argument);
  rendering_ = 0;
  std::vector<TKZImage*> additions, removals;
  additions.swap(deferredAdditions_);
  removals.swap(deferredRemovals_);
  // Additions go first, then each removal takes out one entry. An image removed and added again in
  // the same pass is briefly listed twice; the removal erases the first entry and one remains. The
  // references are dropped after both steps.
  for (TKZImage* image : additions) renderList_.push_back(image);
  for (TKZImage* image : removals) RemoveFromRenderList(image);
  ReleaseAll(additions);
  ReleaseAll(removals);
}

// ---------------------------------------------------------------------------
// Image links.

void TKZImageManager::PushUnresolved(TKZImageLink* link) {
  // Overwrites the link's neighbours, so it must be in no other list by now, and a caller walking
  // a list has to save the next link first.
  link->previous = nullptr;
  link->next = unresolved_;
  if (unresolved_) unresolved_->previous = link;
  unresolved_ = link;
  link->waiting = 1;
}

void TKZImageManager::UnlinkUnresolved(TKZImageLink* link) {
  // A link without a previous one is the head, so the manager's own pointer has to move on.
  if (link->previous) {
    link->previous->next = link->next;
  } else {
    unresolved_ = link->next;
  }
  if (link->next) link->next->previous = link->previous;
  link->next = link->previous = nullptr;
  link->waiting = 0;
}

void TKZImageManager::BindLink(TKZImageLink* link) {
  // An ID of -1 names no image, and a link already bound is left alone. To aim a link at another
  // ID, unbind it first.
  if (!link || link->entityId == -1 || link->image) return;
  if (TKZImage* image = imageMap_.Find(link->entityId)) {
    if (link->waiting) UnlinkUnresolved(link);
    link->image = image;
    // The list of links on an image runs through next alone; previous serves the waiting list.
    link->previous = nullptr;
    link->next = image->firstLink;
    image->firstLink = link;
  } else if (!link->waiting) {
    PushUnresolved(link);
  }
}

void TKZImageManager::UnbindLink(TKZImageLink* link) {
  if (!link) return;
  if (TKZImage* image = link->image) {
    // The slot points to the pointer that leads to the link, so the head and later links are
    // unhooked in the same way. The lists store bare pointers, so a link has to be unbound before
    // its memory goes away.
    for (TKZImageLink** slot = &image->firstLink; *slot; slot = &(*slot)->next) {
      if (*slot == link) {
        *slot = link->next;
        break;
      }
    }
    link->image = nullptr;
    link->next = nullptr;
  } else if (link->waiting) {
    UnlinkUnresolved(link);
  }
}

void TKZImageManager::ResolveLinks(TKZImage* image) {
  if (!image || image->entityId == -1) return;
  for (TKZImageLink* link = unresolved_; link;) {
    // Saved first, because binding the link points its next into the image's own list.
    TKZImageLink* next = link->next;
    if (link->entityId == image->entityId) {
      UnlinkUnresolved(link);
      link->image = image;
      link->next = image->firstLink;
      image->firstLink = link;
    }
    link = next;
  }
}

void TKZImageManager::UnlinkImageLinks(TKZImage* image) {
  TKZImageLink* link = image->firstLink;
  // The image's list is detached first. The links keep their entity ID while waiting, which is
  // what lets ResolveLinks match them to a successor.
  image->firstLink = nullptr;
  while (link) {
    TKZImageLink* next = link->next;
    link->image = nullptr;
    PushUnresolved(link);
    link = next;
  }
}

bool TKZImageManager::FindImage(const TRESphere& sphere, uint32_t filter, TKZImage** out) {
  struct Search {
    const TRESphere* sphere;
    uint32_t filter;
    TKZImage* found;
  } search{&sphere, filter, nullptr};
  // Stops at the first match in walk order, which need not be the nearest image. The filter is
  // asked before the costlier mesh test.
  octree_.VisitSphere(
      sphere,
      [](TKZIOctreeImage* entry, void* user, bool* stop) {
        auto* s = static_cast<Search*>(user);
        auto* image = static_cast<TKZLocalImage*>(entry);
        if (image->AcceptsQuery(s->filter) && image->IntersectsQuery(*s->sphere)) {
          s->found = image;
          *stop = true;
        }
      },
      &search);
  // Written on failure too, as null. The image is borrowed, without an added reference.
  if (out) *out = search.found;
  return search.found != nullptr;
}

bool TKZImageManager::InitOctree(const TEVector3& minimum, const TEVector3& maximum) {
  return octree_.SetupGrid(TKZIOctree::kCellSize, TKZIOctree::kSmallestNodeSize, minimum, maximum);
}
