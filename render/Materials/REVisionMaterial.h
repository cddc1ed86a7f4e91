// The vision material: a magical water surface in which an image can
// appear. Two scrolling wave normal maps distort an image texture under a
// tinted, specular water layer; always drawn as a transparent object.
#pragma once
#include "render/Materials/REMaterialFamilies.h"

// The values from the animation vector to the specular power.
struct TREVisionValues {
  float animation[4] = {0, 0, 0, 0};
  uint32_t waterColour = 0xffc0c0c0u;
  float waterAlpha = 1.0f;
  float imagePreviewAlpha = 0.5f;
  float waveStrength = 1.0f;
  float waveRatio = 0.5f;
  float waveDistortion = 1.0f;
  float waveShading = 0.05f;
  float waveASpeed = 1.0f, waveBSpeed = 1.0f;
  float waveAScale = 1.0f, waveBScale = 1.0f;
  float lightDirection[3] = {0, 0, 0};
  uint32_t specularColour = 0xffffffffu;
  float specularPower = 32.0f;
};

class TREVisionS : public TRECustomS {
 public:
  explicit TREVisionS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  TREVisionValues values;
  TRETexture* waveA = nullptr;
  TRETexture* waveB = nullptr;
  TRETexture* image = nullptr;
};

class TREVisionM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREVisionM, TRECustomDefaultM, 0x410638)

 public:
  // Row 4 always (blend mode 1 for 0 and 127), row 5 with a glow, row 12
  // with pass bit 2; the fade and shadow bits decide nothing.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  // The resource leaves the animation vector and image texture cleared; the
  // vision block fills them.
  TREVisionValues values;
  TERef waveA, waveB, image;
};

class TREVisionMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREVisionMR, TRECustomDefaultMR, 0x410637)

 public:
  TREVisionMR();
  const char* GetDisplayName() const override { return "Vision"; }
  // The custom-default fields, then 50-64 (water colour, image preview
  // alpha, wave distortion, specular colour and power, wave B speed, wave
  // shading, strength, ratio, wave A speed and scale, wave B scale, the two
  // wave links, water alpha).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  uint32_t waterColour = 0xffc0c0c0u;
  float waterAlpha = 1.0f;
  float imagePreviewAlpha = 0.5f;
  float waveStrength = 1.0f;
  float waveRatio = 0.5f;
  float waveDistortion = 1.0f;
  float waveShading = 0.05f;
  float waveASpeed = 1.0f, waveBSpeed = 1.0f;
  float waveAScale = 1.0f, waveBScale = 1.0f;
  uint32_t specularColour = 0xffffffffu;
  float specularPower = 32.0f;
  TREMaterialTextureLink waveA, waveB;
};
