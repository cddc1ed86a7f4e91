// The Vorthane material: the player character's per-pixel lit surface with
// a normal map, a specular highlight and a reflection weighted by a mask,
// drawn by the "Vorthane" programs ("VorthaneW2" for skinned meshes). It
// never fades, always casts into both shadow maps and always enters a
// colour row, whatever the draw's pass flags say; without the renderer's
// per-pixel switch it draws through the custom vertex-lit fallback with its
// mask.
//
// Stages s0 diffuse, s1 normal map, s2 reflection map (the current
// profile's, else the renderer's default, when the material has none), s3
// mask. Vertex registers c16-c19 the world rows and colour; pixel register
// c10 (specular size, reflection strength, 0, specular strength). The
// specular colour is carried but not passed to the programs.
#pragma once
#include <cstdint>

#include "render/Materials/REMaterialFamilies.h"

class TREVorthaneS : public TRECustomS {
 public:
  explicit TREVorthaneS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  // Rows 0, 1, 2 and 10: the vertex program in the highest byte, the pixel
  // program in the second, the declaration in the third; others as custom.
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  TRETexture* normalMap = nullptr;
  TRETexture* reflectionMap = nullptr;
  TRETexture* mask = nullptr;
  float specularSize = 1.0f;
  float specularColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
};

class TREVorthaneM : public TRECustomM {
  TE_CLASS_INFO(TREVorthaneM, TRECustomM, 0x410635)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  TERef normalMap, reflectionMap, mask;
  float specularSize = 1.0f;
  float specularColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
};

class TREVorthaneMR : public TRECustomMR {
  TE_CLASS_INFO(TREVorthaneMR, TRECustomMR, 0x410636)

 public:
  TREVorthaneMR();
  const char* GetDisplayName() const override { return "Vorthane"; }
  // The custom fields, 40 blend mode (one byte), 41 blend value, 42 normal
  // map, 43 reflection map, 44 mask, 47 specular size, 48 specular colour,
  // 52 specular strength, 53 reflection strength.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  // The custom material, the values, then the normal map, reflection map
  // and mask textures; the last fetch's result, or the first step's.
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap, reflectionMap, mask;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  uint32_t specularColour = 0xffffff;
  float specularSize = 8.0f;
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
};
