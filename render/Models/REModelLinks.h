// Animation resources and the links through which models reach their
// colliders and animations and other objects reach models. Each link accepts
// one resource class and offers the render resource manager's list of it.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

// One animation as the animation resource summarises it: its three key
// counts and its duration (the keys themselves come with the models).
class TREAnimation : public TEObject {
  TE_CLASS_INFO(TREAnimation, TEObject, 0x410007)

 public:
  int32_t keyCounts[3] = {0, 0, 0};
  int64_t duration = 0;  // microseconds
};

class TREAnimationList : public TEObjectList {
  TE_CLASS_INFO(TREAnimationList, TEObjectList, 0x410029)
};

class TREAnimationResource : public TREResource {
  TE_CLASS_INFO(TREAnimationResource, TREResource, 0x410005)

 public:
  ~TREAnimationResource() override;
  // The resource fields, 30 key rate, 31 longest duration, 32 compression.
  void SerializeFields(TEStorageStream* stream) override;
  // "Compression".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Marks the links resolved (E_FAIL when they were); the summary runs
  // while the key rate is 0 either way.
  HRESULT ResolveLinks() override;
  // 9 data object, 10 the animations.
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "ANIM"; }
  int32_t GetMemoryUsage() override { return GetDataSize() + 112; }
  // The largest rate (n - 1) x 1,000,000 / d over the animations, n the
  // largest key count and d the duration; an animation without keys or
  // duration counts -1. Also the longest duration.
  void Summarise();

  float keyRate = 0.0f;
  int64_t longestDuration = 0;
  uint32_t compression = 0;
  TREAnimationList animations;
};

class TREModelMatrixMap : public TEIntList {
  TE_CLASS_INFO_WITH_BASE_ID(TREModelMatrixMap, TEIntList, 0x4100A0, 0x40000D)
};

// One matrix map per component of a model, in component order.
class TREModelMatrixMapSet : public TEObjectList {
  TE_CLASS_INFO(TREModelMatrixMapSet, TEObjectList, 0x4100A1)
};

// A link to one render resource class, offering the manager's list of it.
class TRETypedRenderLink : public TREResourceLink {
 public:
  // The manager's list of the class appended; its count (0 without one).
  int32_t CollectCandidates(TEResourceList* list) override;
  // Resources of the link's class only.
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(GetTargetClassId());
  }

 protected:
  virtual uint32_t GetListClassId() const = 0;
};

class TREColliderResourceLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREColliderResourceLink, TREResourceLink, 0x410113)

 public:
  uint32_t GetTargetClassId() override { return 0x410111; }

 protected:
  uint32_t GetListClassId() const override { return 0x410112; }
};

class TREModelLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREModelLink, TREResourceLink, 0x410071)

 public:
  uint32_t GetTargetClassId() override { return 0x41004B; }

 protected:
  uint32_t GetListClassId() const override { return 0x41004c; }
};

class TREAnimationLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREAnimationLink, TREResourceLink, 0x41006D)

 public:
  uint32_t GetTargetClassId() override { return 0x410005; }

 protected:
  uint32_t GetListClassId() const override { return 0x41002a; }
};

void RegisterModelLinkClasses();
