// The waterfall material: a diffuse-textured surface whose texture the
// vertex program scrolls by the wall-clock time in seconds times a speed.
// Meshes of vertex kind 1 are not drawn with it.
#pragma once
#include "render/Materials/REMaterialFamilies.h"

class TREWaterfallS : public TRECustomS {
 public:
  explicit TREWaterfallS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  // Seconds of the whole microsecond counter: the scroll never jumps back.
  static double ClockSeconds();

  float speed = 1.0f;
};

class TREWaterfallM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREWaterfallM, TRECustomDefaultM, 0x410633)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  float speed = 1.0f;
};

class TREWaterfallMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREWaterfallMR, TRECustomDefaultMR, 0x410632)

 public:
  const char* GetDisplayName() const override { return "Waterfall"; }
  // The custom-default fields, 50 speed.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  float speed = 1.0f;
};
