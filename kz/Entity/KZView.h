// Views: the snapshot of an entity's visible state that crosses from the
// simulation thread to the main thread. The simulation side refreshes it from
// its entity; the main thread writes it into the entity's images, one image
// per local player view (at most two).
//
// A view is a node of the shared view manager's live or removed list (next
// counted, previous plain). Its fields are written by the simulation thread
// and read by the main thread only under the view-list lock; its images are
// the main thread's alone.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TKZEntity;
class TKZEntityResource;
class TKZImage;
class TKZLocalEntity;
class TKZLocalImage;

class TKZView : public TEObject {
  TE_CLASS_INFO(TKZView, TEObject, 0x4000043)

 public:
  // State byte: written under the view-list lock only.
  static constexpr uint8_t kStateRemoved = 0x1;
  static constexpr int32_t kPlayerViews = 2;

  TKZView() = default;
  ~TKZView() override = default;

  // The image class of the view; none here.
  virtual void CreateImage(TERef& out);
  // The snapshot (refresh 0 right after creation, 1 afterwards).
  virtual void CopyFromEntity(int32_t refresh, TKZEntity* entity);
  // The snapshot into the image (update 0 right after its creation).
  virtual void ApplyToImage(int32_t update, TKZImage* image);
  // CreateImage with the view's entity ID, layer ID and resource.
  virtual void CreateAndInitImage(TERef& out);

  bool IsRemoved() const { return (state & kStateRemoved) != 0; }
  TKZImage* GetImage(int32_t index) const;

  TERef next;
  TKZView* previous = nullptr;
  TKZEntityResource* resource = nullptr;
  int32_t entityId = -1;
  int32_t layerId = 255;
  uint8_t playerMask = 0;
  uint8_t dirty = 0;
  uint8_t state = 0;
  // In the changed list. Simulation thread only, so it has a byte of its
  // own: the main thread reads the state byte meanwhile.
  uint8_t queued = 0;
  uint8_t visibilityA = 0;
  uint8_t visibilityB = 1;
  TKZEntity* entity = nullptr;
  TERef images[kPlayerViews];
};

// The view of a local entity: adds its two display bits; its image is a
// local image.
class TKZLocalView : public TKZView {
  TE_CLASS_INFO(TKZLocalView, TKZView, 0x400A00B)

 public:
  void CreateImage(TERef& out) override;
  // The base's, then from a local entity its visibility bits, layer and
  // display bits (one kind test).
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The base's, then into a local image the visibility bits, layer and
  // display bits.
  void ApplyToImage(int32_t update, TKZImage* image) override;

  uint8_t displayBit1 = 0;
  uint8_t displayBit2 = 0;

 protected:
  // The local parts alone, for views whose own kind test already knows the
  // entity or image is local.
  void CopyLocalParts(const TKZLocalEntity& local);
  void ApplyLocalParts(TKZLocalImage& local) const;
};

class TKZViewList : public TEObjectList {
  TE_CLASS_INFO(TKZViewList, TEObjectList, 0x400A00A)

 public:
  TKZView* GetView(int32_t index) const { return static_cast<TKZView*>(GetItem(index)); }
};
