// Walk planes that follow their owner: the advanced dynamic walk plane,
// placed by the owner's transform or one of its bones, and the resource of
// the forced slide, on whose plane characters slide at a set speed in a set
// direction.
//
// Simulation thread only. Bones and footprints are asked of the owner
// through the component owner services.
#pragma once
#include <cstdint>

#include "game/Components/ForcedSlide.h"
#include "game/Components/OwnerPose.h"
#include "kz/World/KZHookUp.h"

class TDynamicWalkplaneCR : public TKZDynamicWalkPlaneCR {
  TE_CLASS_INFO(TDynamicWalkplaneCR, TKZDynamicWalkPlaneCR, 0x46bca8)

 public:
  static constexpr int32_t kLinkOwner = 0;
  static constexpr int32_t kLinkBone = 1;
  static constexpr uint32_t kPropertyTypeLinkType = 0x46bcaa;

  // The walk plane's fields, then 45 link type and 46 the bone.
  void SerializeFields(TEStorageStream* stream) override;
  // "Link Type" and "Bone".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Dynamic Walk Plane (Advanced)".
  void GetTypeText(TEString& out) override;

  int32_t linkType = kLinkOwner;
  TKZBoneSelection bone;
};

class TDynamicWalkplaneCE : public TKZDynamicWalkPlaneCE {
  TE_CLASS_INFO(TDynamicWalkplaneCE, TKZDynamicWalkPlaneCE, 0x46bca9)

 public:
  // Placed; a bone-linked plane asks for the owner's footprint at its
  // first tick.
  void EnterWorld() override;
  // Placed; the first tick of a bone-linked plane tells the owner's
  // footprint.
  void Tick(int64_t time, int64_t elapsed) override;
  void OnTransformChanged() override;

  TDynamicWalkplaneCR* GetAdvancedResource() const;
  // The hook-up (and the bone's matrix for link type 1) through the
  // owner's world transform into the plane: false when nothing was placed
  // (an inactive owner, an absent bone, an unknown link type).
  bool UpdatePlacement();
  // The bone's matrix, its index looked up once per owner model.
  bool GetBoneMatrix(TEMatrix4x4* out);

  const void* cachedModel = nullptr;
  int32_t boneIndex = -1;
  uint8_t firstUpdate = 0;
};

class TForcedSlideDWPCR : public TKZDynamicWalkPlaneCR {
  TE_CLASS_INFO(TForcedSlideDWPCR, TKZDynamicWalkPlaneCR, 0x46bc8c)

 public:
  static constexpr uint32_t kPropertyTypeDirection = 0x46c00b;

  // The walk plane's fields, then 50 slide speed and 51 direction.
  void SerializeFields(TEStorageStream* stream) override;
  // "Slide Speed" (below 0 sets 0), "Direction".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Forced Slide Dynamic Walk Plane".
  void GetTypeText(TEString& out) override;

  float slideSpeed = 5.0f;
  int32_t direction = 0;
};

void RegisterWalkPlaneClasses();
