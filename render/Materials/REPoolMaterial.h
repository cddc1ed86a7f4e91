// The pool material: water surfaces placed as models (pools, ponds), drawn
// only in the water row (13) with the "Pool" programs. Its look is the
// material's own water settings when it uses them, else the water scene's
// current ones (render/Scene/REWaterSettings.h), so that placed water
// matches the level's water. SetupDefaultWaterShader offers the same set-up
// to the water scene for its own surfaces.
//
// Stage 1 the reflection. Vertex registers c140-c142 the world rows, c143
// the colour (alpha 1), c144 (0, 0). Pixel registers: c11 the water colour,
// c12 (reflectiveness, wave strength, wave distortion, specular power), c13
// (wave A scale, wave B scale, wave ratio, wave shading), c14 (min alpha,
// max alpha, alpha delta, 1), c15 the water scene's four wave values, c16
// the specular colour, c17 (1, 0, 0, 0): the "Pool" program's pool layout
// (the water plane draws it with 0 and values of its own).
#pragma once
#include <cstdint>

#include "render/Materials/REMaterialFamilies.h"

struct TREWaterSceneSettings;

// The water values of a pool, as the material and its draws carry them.
struct TREPoolWater {
  uint32_t waterColour = 0xffc0c0c0;
  float minAlpha = 0.0f, maxAlpha = 1.0f, alphaDelta = 7.5f;
  float waveStrength = 1.0f, waveRatio = 0.5f, waveDistortion = 1.0f, waveShading = 0.05f;
  // Saved, edited and carried; no draw reads them.
  float waveASpeed = 1.0f, waveBSpeed = 1.0f;
  float waveAScale = 1.0f, waveBScale = 1.0f;
  uint32_t specularColour = 0xffffffff;
  float specularPower = 32.0f;
  float reflectiveness = 0.8f;
};

class TREPoolS : public TRECustomS {
 public:
  explicit TREPoolS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer*, TREDevice*) override { return 0; }
  HRESULT DrawBucket10(TRERenderer*, TREDevice*) override { return 0; }
  HRESULT DrawBucket13(TRERenderer* renderer, TREDevice* device) override;
  bool UseRowTwoOverride() override { return true; }

  uint8_t useCustom = 0;
  TREPoolWater water;
  TRETexture* reflection = nullptr;
};

class TREPoolM : public TRECustomM {
  TE_CLASS_INFO(TREPoolM, TRECustomM, 0x410630)

 public:
  // Row 13 only (drawn at once, which draws nothing, with an immediate
  // renderer); the colour's alpha is 1 whatever the draw's.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  TERef reflection;
  uint8_t useCustom = 0;
  TREPoolWater water;
};

class TREPoolMR : public TRECustomMR {
  TE_CLASS_INFO(TREPoolMR, TRECustomMR, 0x410631)

 public:
  TREPoolMR();
  const char* GetDisplayName() const override { return "Pool"; }
  // The custom fields, then 60 the reflection map link, 61 water colour,
  // 62 wave distortion, 63 specular colour, 64 specular power, 65 wave B
  // speed, 66 wave shading, 67 wave strength, 68 wave ratio, 69 wave A
  // speed, 70 and 71 the wave scales, 74 min alpha, 75 max alpha, 76 alpha
  // delta, 77 reflectiveness, 80 the use-custom switch.
  void SerializeFields(TEStorageStream* stream) override;
  // The water values' setters hold them to the ranges their names give.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink reflectionMap;
  uint8_t useCustom = 0;
  TREPoolWater water;
};

// The water scene's own surfaces drawn as pools: stage 1 the water's second
// reflection texture (else the renderer's default reflection), vertex
// registers c140-c144 (the world rows, colour (1, 1, 1, 1), (0, 0)), the
// water pixel registers from the water scene's settings (reflectiveness
// 0.8), the "Pool" programs. The first failing device result, else 0.
HRESULT SetupDefaultWaterShader(TRERenderer* renderer, TREDevice* device, const float (*worldRows)[4]);
// The water pixel registers c11-c17 of the values (from `settings` when
// `custom` is null); the device's result.
HRESULT UploadPoolWaterConstants(TREDevice* device, const TREPoolWater* custom,
                                 const TREWaterSceneSettings& settings);
