// The tree family: foliage whose leaf cards turn to the viewer (the "Tree"
// vertex program's basis of camera axes scaled by the object's scale) and
// sway with the wind materials' wind state and gust. Tree draws are
// two-sided in the colour and shadow passes; opaque ones stay in row 0.
//
// Vertex registers: c16-c18 world rows, c19 colour, c20-c22 the billboard
// basis, c23 (mesh centre, shade strength), c24 (shade strength variation,
// frame light direction), c25 the snapped screen origin, c26 the scene wind,
// c27 (gust, object height, mesh extent, pulse curve power).
#pragma once
#include <cstdint>

#include "render/Materials/REMaterialFamilies.h"

class TRETreeS : public TRECustomS {
 public:
  explicit TRETreeS(TREShaderBuffer* list) : TRECustomS(list) {}

  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  // A tree in the reflection row draws as in a colour row.
  HRESULT DrawBucket10(TRERenderer* renderer, TREDevice* device) override { return Draw(renderer, device); }
  // Leaf cards turned towards the shadow light.
  HRESULT DrawShadowCaster(TRERenderer* renderer, TREDevice* device, int32_t pass) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
  // Opaque trees stay in row 0.
  bool WritesExtraOutput() override { return false; }

  float shadeStrength = 1.0f;
  float shadeVariation = 0.0f;
  float pulseCurvePower = 1.0f;
};

class TRETreeM : public TRECustomM {
  TE_CLASS_INFO(TRETreeM, TRECustomM, 0x410627)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float shadeStrength = 1.0f;
  float shadeVariation = 0.0f;
  float pulseCurvePower = 1.0f;
};

// The material resource of trees, under the display name "Tree" (which the
// tree object resource shares).
class TRETreeMR : public TRECustomMR {
  TE_CLASS_INFO(TRETreeMR, TRECustomMR, 0x410628)

 public:
  const char* GetTypeTag() override { return "Tree"; }
  const char* GetDisplayName() const override { return "Tree"; }
  // The custom fields, 40 blend mode (one byte), 41 blend value, 52 shade
  // strength, 53 its variation. The pulse curve power is not stored: a
  // loaded tree has 1.0 until edited.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  float shadeStrength = 1.0f;
  float shadeVariation = 0.0f;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float pulseCurvePower = 1.0f;
};
