// The relief material: per-pixel lit surfaces with a normal map, a
// specular colour map and a mask, with a parallax relief scaled by a
// strength. Without the renderer's per-pixel switch it draws through the
// custom vertex-lit fallback with its mask. Its shader object applies the
// blend mode itself and always passes the fade constants.
#pragma once
#include "render/Materials/REMaterialFamilies.h"

class TREReliefS : public TRECustomS {
 public:
  explicit TREReliefS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
  // Row 2 when the third constant and the specular size exceed 0.00001.
  bool UseRowTwoOverride() override;

  TRETexture* normalMap = nullptr;
  TRETexture* mask = nullptr;
  TRETexture* specularMap = nullptr;
  float specularSize = 8.0f;
  float reliefStrength = 1.0f;
  float third = 1.0f;
  uint8_t faded = 0;  // an opaque draw below full fade switched to mode 127
};

class TREReliefM : public TRECustomM {
  TE_CLASS_INFO(TREReliefM, TRECustomM, 0x410625)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  TERef normalMap, mask, specularMap;
  float specularSize = 8.0f;
  float reliefStrength = 1.0f;
  // Reach the material; no draw reads them.
  float fadeStart = -1.0f, fadeRange = -1.0f;
};

class TREReliefMR : public TRECustomMR {
  TE_CLASS_INFO(TREReliefMR, TRECustomMR, 0x410626)

 public:
  TREReliefMR();
  const char* GetDisplayName() const override { return "Relief"; }
  // The custom fields, 40 blend mode, 41 blend value, 42 normal map, 43 the
  // role-4 link, 44 mask, 45 relief strength, 47 specular size, 49 specular
  // map, 50 and 51 both the fade start. The fade range is not stored: it is
  // -1 after every reading.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap, unusedRole4, mask, specularMap;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float specularSize = 8.0f;
  float reliefStrength = 1.0f;
  float fadeStart = -1.0f, fadeRange = -1.0f;
};
