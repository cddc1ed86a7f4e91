// Images: the render-side objects of entities. An image lives on the main
// thread, takes the snapshot of its entity's view and the commands its entity
// posts, and is drawn by the render engine. Each scene (one per local player
// view) owns an image manager, which finds images by entity ID, keeps the
// spatial ones in an image octree, builds the render list once a frame
// (camera pass and shadow pass), runs a per-frame update for the images that
// ask for it, keeps typed image selections current and binds image links
// (references to an image by entity ID) as images come and go.
//
// Main thread only; no locks. Iterations over the update set and the render
// list defer the changes made meanwhile until they end.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Entity/KZIOctree.h"
#include "render/Geometry/REGeometry.h"

class TKZEntityResource;
class TKZImage;
class TKZImageManager;
class TKZScene;
class TREModelResource;

// What the scene hands to every image update once a frame.
struct TKZImageFrameRecord {
  int32_t frameTime[2] = {0, 0};
  int64_t elapsed = 0;  // microseconds
};

// A reference to an image by entity ID, owned by its user.
struct TKZImageLink {
  uint8_t waiting = 0;  // in the manager's unresolved list
  int32_t entityId = -1;
  TKZImage* image = nullptr;
  uintptr_t user = 0;
  TKZImageLink* next = nullptr;
  TKZImageLink* previous = nullptr;  // used in the unresolved list only
};

class TKZImage : public TEObject {
  TE_CLASS_INFO(TKZImage, TEObject, 0x4000046)

 public:
  // State byte.
  static constexpr uint8_t kStateVisible = 0x1;
  static constexpr uint8_t kStateInUpdateSet = 0x2;
  // Scene byte.
  static constexpr uint8_t kSceneAttached = 0x1;
  static constexpr uint8_t kSceneInScene = 0x2;
  static constexpr uint8_t kSceneInView = 0x4;
  static constexpr uint8_t kSceneShadow0 = 0x8;
  static constexpr uint8_t kSceneMarked = 0x10;
  static constexpr uint8_t kScenePersistentUpdate = 0x20;
  static constexpr uint8_t kSceneOneShotUpdate = 0x40;
  static constexpr uint8_t kSceneShadow1 = 0x80;
  static constexpr uint8_t kSceneRendered = kSceneInView | kSceneShadow0 | kSceneShadow1;
  static constexpr uint8_t kSceneUpdate = kScenePersistentUpdate | kSceneOneShotUpdate;

  TKZImage() = default;
  ~TKZImage() override = default;

  virtual bool IsSpatial();
  virtual void AttachToManager(TKZImageManager* manager);
  virtual void DetachFromManager(TKZImageManager* manager);
  virtual void EnterScene(TKZScene* scene);
  virtual void LeaveScene();
  virtual void EnterSceneAndPlace(TKZScene* scene);
  virtual void LeaveSceneFully();
  virtual void Mark();
  virtual void Unmark();
  // Base: a one-shot request is used up; the image then stays in the update
  // set only while it asks to persistently.
  virtual void UpdateFrame(const TKZImageFrameRecord& frame);
  virtual void SetResource(TKZEntityResource* resource);
  virtual void HandleCommand(int32_t command, const void* data, int32_t length);
  virtual void OnResourceChanged(TKZEntityResource* previous);
  virtual bool AuxiliaryImageQuery();

  // Sets or clears the persistent update request.
  void SetWantsFrameUpdate(bool on);
  // Asks for one more UpdateFrame.
  void RequestOneUpdate();
  // The current time of the manager's scene; 0 when detached or sceneless.
  int64_t GetSceneTime() const;

  bool IsVisible() const { return (state & kStateVisible) != 0; }
  void SetVisible(bool visible);
  bool IsAttached() const { return (sceneBits & kSceneAttached) != 0; }
  bool IsRendered() const { return (sceneBits & kSceneRendered) != 0; }

  TKZImageManager* manager = nullptr;
  int32_t entityId = -1;
  int32_t layerId = -1;
  TKZEntityResource* resource = nullptr;
  TKZImageLink* firstLink = nullptr;
  uint8_t state = kStateVisible;
  uint8_t sceneBits = 0;

 protected:
  // Enters or leaves the manager's update set by the request bits.
  void SettleUpdateSet();
};

// What an occlusion test fades by: the scan step along the line of sight,
// the alphas at the weakest and strongest fade, the two screen distances from
// the look-at line where the fade starts and is strongest, the smoothing
// speeds, forced clamping and how far from the camera to scan (-1 no limit).
struct TKZOcclusionParameters {
  float scanStep = 1.0f;
  float weakestAlpha = 1.0f;
  float strongestAlpha = 0.0f;
  float weakThreshold = 2.0f;
  float strongThreshold = 1.0f;
  float fadeInSpeed = 10.0f;
  float fadeOutSpeed = 1.5f;
  uint8_t forcedClamping = 0;
  float maxScanDistance = -1.0f;
};

class TRECamera;

class TKZLocalImage : public TKZImage, public TKZIOctreeImage {
  TE_CLASS_INFO(TKZLocalImage, TKZImage, 0x4000075)

 public:
  static constexpr uint8_t kVisibilityA = 0x1;
  static constexpr uint8_t kVisibilityB = 0x2;
  static constexpr uint8_t kTransformChanged = 0x4;
  static constexpr float kDefaultViewDistance = 80.0f;

  struct Transform {
    TEVector3 position;
    TEQuaternion rotation;
  };

  TKZLocalImage();
  ~TKZLocalImage() override = default;

  bool IsSpatial() override { return true; }
  void EnterSceneAndPlace(TKZScene* scene) override;

  virtual void UpdateBoundingSphere();
  virtual void UpdateBounds();
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;
  virtual void Render(void* argument);
  virtual void RenderFrame(void* argument);
  virtual float GetViewDistance();
  virtual void UpdateVisibility();
  virtual int32_t GetCollisionMeshCount();
  virtual TREModelResource* GetCollisionMesh(int32_t index);
  virtual TREModelResource* GetPickMesh(int32_t index);
  virtual int32_t GetTransform(Transform* out, float* scale);
  bool AcceptsQuery(uint32_t filter) override;
  virtual bool IntersectsQuery(const TRESphere& query);
  virtual void SetTransform(const Transform& transform);
  virtual float GetScale();
  virtual void SetDisplayFlag(uint8_t flag);
  virtual uint8_t GetDisplayFlag();
  virtual int32_t VisitModel(void* visitor, void* argument);
  // The fade alpha of an image standing between the camera and the target
  // (1.0 opaque): how squarely its collision parts cover the line of sight,
  // mapped between the parameters' alphas and smoothed over scene time.
  // 1.0 without a scene, camera, parameters or target, or with the scene's
  // no-occlusion flag.
  virtual float GetOcclusionFactor(TRECamera* camera, const TKZOcclusionParameters* parameters,
                                   const TEVector3* target);
  virtual int32_t ForEachCollisionPart(void* callback, void* argument);

  TEObject* GetImageObject() override { return this; }
  // Stores the sphere and moves the image in its octree when any value
  // changed.
  void SetBoundingSphere(const TEVector3& centre, float radius);
  // The matrix of the transform.
  void GetMatrix(TEMatrix4x4* out) const;

  int64_t lastOcclusionTime = -1;
  float lastOcclusionFactor = -1.0f;
  uint8_t visibility = kVisibilityB;
  Transform transform;
  float viewDistance = kDefaultViewDistance;
  uint8_t displayFlag = 1;
  uint8_t secondDisplay = 1;
};

class TKZImageList : public TEObjectList {
  TE_CLASS_INFO(TKZImageList, TEObjectList, 0x4000047)
};

class TKZLocalImageList : public TKZImageList {
  TE_CLASS_INFO(TKZLocalImageList, TKZImageList, 0x4000076)
};

// The images of one kind, kept current by the image manager.
class TKZImageSelection : public TEList {
  TE_CLASS_INFO(TKZImageSelection, TEList, 0x400004B)

 public:
  virtual bool AcceptsImage(TKZImage* image);
  TKZImage* GetImage(int32_t index) const { return reinterpret_cast<TKZImage*>(GetAt(index)); }
};

class TKZImageSelectionList : public TEObjectList {
  TE_CLASS_INFO(TKZImageSelectionList, TEObjectList, 0x400004C)
};

// Entity ID -> counted image reference.
class TKZImageHashMap : public TEObject {
  TE_CLASS_INFO(TKZImageHashMap, TEObject, 0x4000077)

 public:
  void Insert(TKZImage* image);
  // 0 when removed, E_FAIL when absent.
  HRESULT Remove(int32_t entityId);
  TKZImage* Find(int32_t entityId) const;
  int32_t GetCount() const { return static_cast<int32_t>(map_.size()); }
  // Any image of the map, null when empty.
  TKZImage* Any() const { return map_.empty() ? nullptr : static_cast<TKZImage*>(map_.begin()->second.Get()); }
  template <class Fn>
  void ForEach(Fn&& fn) const {
    std::vector<TKZImage*> images;
    images.reserve(map_.size());
    for (const auto& pair : map_) images.push_back(static_cast<TKZImage*>(pair.second.Get()));
    for (TKZImage* image : images) fn(image);
  }

 private:
  std::unordered_map<int32_t, TERef> map_;
};

class TKZImageManager : public TEObject {
  TE_CLASS_INFO(TKZImageManager, TEObject, 0x400004D)

 public:
  static constexpr uint32_t kFlagActive = 0x1;

  TKZImageManager() = default;
  ~TKZImageManager() override;

  // -1 when already active.
  virtual HRESULT Activate(TKZScene* scene);
  // -1 when not active; empties the manager.
  virtual HRESULT Deactivate();
  virtual void UpdateImages(const TKZImageFrameRecord& frame);
  virtual void Cull();
  virtual void RenderImages(void* argument);

  void AddImage(TKZImage* image);
  void RemoveImage(TKZImage* image);
  void InsertUpdatedImage(TKZImage* image);
  void RemoveUpdatedImage(TKZImage* image);
  void BindLink(TKZImageLink* link);
  void UnbindLink(TKZImageLink* link);
  void ResolveLinks(TKZImage* image);
  void UnlinkImageLinks(TKZImage* image);
  // The first image in the sphere that accepts the filter and meets the
  // sphere.
  bool FindImage(const TRESphere& sphere, uint32_t filter, TKZImage** out);
  // Cells of 128, smallest node 4.
  bool InitOctree(const TEVector3& minimum, const TEVector3& maximum);
  // Re-evaluates one image against the current frusta.
  void UpdateVisibility(TKZLocalImage* image);
  // Stores a shadow level (0-3) and moves the image in or out of the render
  // list accordingly.
  void SetShadowLevel(TKZImage* image, int32_t level);

  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  TKZScene* GetScene() const { return scene_; }
  TKZIOctree& GetOctree() { return octree_; }
  TKZImageSelectionList& GetSelections() { return selections_; }
  TKZImageHashMap& GetImageMap() { return imageMap_; }
  TKZImage* FindImageById(int32_t entityId) const { return imageMap_.Find(entityId); }
  const std::vector<TKZImage*>& GetRenderList() const { return renderList_; }
  bool IsInUpdateSet(TKZImage* image) const { return updateSet_.count(image) != 0; }
  int32_t GetUpdateSetSize() const { return static_cast<int32_t>(updateSet_.size()); }
  TKZImageLink* GetUnresolvedLinks() const { return unresolved_; }

 private:
  void LeaveScene(TKZImage* image);
  void AddToRenderList(TKZImage* image);
  void RemoveFromRenderList(TKZImage* image);
  void ApplyShadowLevel(TKZImage* image, int32_t level);
  void UnlinkUnresolved(TKZImageLink* link);
  void PushUnresolved(TKZImageLink* link);
  int32_t ShadowTest(TKZImage* image);

  uint32_t flags_ = 0;
  TKZScene* scene_ = nullptr;
  TKZIOctree octree_;
  TKZImageSelectionList selections_;
  TKZImageHashMap imageMap_;
  uint8_t updating_ = 0;
  uint8_t rendering_ = 0;
  TKZImageLink* unresolved_ = nullptr;
  std::unordered_set<TKZImage*> updateSet_;
  std::vector<TKZImage*> renderList_;
  std::vector<TKZImage*> deferredAdditions_;
  std::vector<TKZImage*> deferredRemovals_;
  TREViewFrustum cameraFrustum_{};
  TEVector3 cameraPosition_ = {0.0f, 0.0f, 0.0f};
  TREViewFrustum shadowFrustum_{};
  TEVector3 lightDirection_ = {0.0f, -1.0f, 0.0f};
};
