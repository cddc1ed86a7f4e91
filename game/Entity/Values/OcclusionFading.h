// Occlusion fading settings: whether an entity fades when it stands between
// the camera and what the camera looks at, which of its parts block the view
// (its hit volumes and extra spheres), an optional fade gradient overriding
// the game-wide one, and how far from the camera it is tested. Every entity
// resource embeds one in its global record.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TREDebugRenderer;
struct TEMatrix4x4;
struct TKZOcclusionParameters;

// A fade gradient. The setters keep the pairs ordered: the strongest alpha
// never above the weakest, the strong threshold never above the weak one.
class TOcclusionFadingGradientR : public TEObject {
  TE_CLASS_INFO(TOcclusionFadingGradientR, TEObject, 0x463073)

 public:
  // 40 strongest alpha, 41 weak threshold, 42 strong threshold, 43 fade-in
  // speed, 44 fade-out speed, 45 weakest alpha, 46 forced clamping.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Clamped to 0..1; raises the weakest alpha to it.
  void SetStrongestAlpha(float value);
  // Clamped to 0..1; lowers the strongest alpha to it.
  void SetWeakestAlpha(float value);
  // 0 and below become 0; lowers the strong threshold to it.
  void SetWeakThreshold(float value);
  // 0 and below become 0; raises the weak threshold to it.
  void SetStrongThreshold(float value);
  // 0 and below become 0.
  void SetFadeInSpeed(float value);
  void SetFadeOutSpeed(float value);
  // Copies the gradient into an occlusion test's parameters.
  void FillParameters(TKZOcclusionParameters* out) const;

  float strongestAlpha = 0.0f;
  float weakThreshold = 1.6f;
  float strongThreshold = 0.1f;
  float fadeInSpeed = 10.0f;
  float fadeOutSpeed = 1.5f;
  float weakestAlpha = 1.0f;
  uint8_t forcedClamping = 0;
};

// One extra volume: only spheres (type 0) are used.
class TOcclusionFadingVolumeR : public TEObject {
  TE_CLASS_INFO(TOcclusionFadingVolumeR, TEObject, 0x463070)

 public:
  static constexpr int32_t kSphere = 0;
  // 40 name, 41 type, 42 sphere centre (model space), 43 sphere radius.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Negative radii become 0.
  void SetRadius(float value);

  TEString name;
  int32_t type = kSphere;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 1.0f;
};

class TOcclusionFadingVolumeListR : public TEObjectList {
  TE_CLASS_INFO(TOcclusionFadingVolumeListR, TEObjectList, 0x463071)

 public:
  TOcclusionFadingVolumeR* GetVolume(int32_t i) const { return static_cast<TOcclusionFadingVolumeR*>(GetItem(i)); }
};

// What the editor preview draws with.
struct TOcclusionPreviewContext {
  TREDebugRenderer* renderer = nullptr;
  const TEMatrix4x4* transform = nullptr;  // null: model space as it is
  float scale = 1.0f;
  int32_t selected = -1;  // the volume drawn highlighted
};

class TOcclusionFadingR : public TEObject {
  TE_CLASS_INFO(TOcclusionFadingR, TEObject, 0x463072)

 public:
  static constexpr uint32_t kSelectedColour = 0xFFFF;
  static constexpr uint32_t kVolumeColour = 0xFF00;

  // 40 volumes, 41 use hit volumes, 42 override gradient enabled, 43 the
  // override gradient, 44 enabled, 45 maximum scan distance.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Every volume's sphere through the debug renderer.
  virtual void DrawEditorPreview(const TOcclusionPreviewContext& context);
  // Appends a volume (the list holds it); the volume, or null.
  TOcclusionFadingVolumeR* AddVolume(int32_t type, const TEVector3& centre, float radius);

  TOcclusionFadingVolumeListR volumes;
  uint8_t useHitVolumes = 1;
  uint8_t overrideGradientEnabled = 0;
  TOcclusionFadingGradientR overrideGradient;
  uint8_t enabled = 0;
  float maxScanDistance = -1.0f;
};

// The volume, the volume list and the settings record, in that order.
void RegisterOcclusionFadingClasses();
