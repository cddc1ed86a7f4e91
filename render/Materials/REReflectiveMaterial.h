// The reflective families: a textured surface with an environment
// reflection from a reflection map weighted by a reflection mask, drawn
// vertex-lit ("ReflectiveVL") or per pixel with a normal map
// ("ReflectivePPL"; without the renderer's per-pixel switch the plain
// vertex-lit default draw, without reflection).
//
// Stages: vertex-lit s0 diffuse, s1 mask, s2 reflection map; per-pixel s0
// diffuse, s1 normal map, s2 reflection map, s3 mask. A material whose
// reflection-map link names no texture draws with the current profile's
// reflection map, else the renderer's default reflection.
// Pixel registers: c10 the fade (vertex-lit only while fading; per-pixel
// always), per-pixel c11 (first, second reflection parameter).
#pragma once
#include <cstdint>

#include "render/Materials/REMaterialFamilies.h"

// ---- Shader objects ------------------------------------------------------------------

class TRECustomReflectiveS : public TRECustomS {
 public:
  explicit TRECustomReflectiveS(TREShaderBuffer* list) : TRECustomS(list) {}

  TRETexture* reflectionMap = nullptr;
  TRETexture* reflectionMask = nullptr;
};

class TREReflectiveVLS : public TRECustomReflectiveS {
 public:
  explicit TREReflectiveVLS(TREShaderBuffer* list) : TRECustomReflectiveS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
};

class TREReflectivePPLS : public TRECustomReflectiveS {
 public:
  explicit TREReflectivePPLS(TREShaderBuffer* list) : TRECustomReflectiveS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  // Opaque per-pixel draws go to row 2.
  bool UseRowTwoOverride() override { return true; }

  TRETexture* normalMap = nullptr;
  float firstParameter = 0.0f, secondParameter = 1.0f;
};

// ---- Live materials --------------------------------------------------------------------

class TRECustomReflectiveM : public TRECustomM {
  TE_CLASS_INFO(TRECustomReflectiveM, TRECustomM, 0x410613)

 public:
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  TERef reflectionMap;
  TERef reflectionMask;
};

class TREReflectiveVLM : public TRECustomReflectiveM {
  TE_CLASS_INFO(TREReflectiveVLM, TRECustomReflectiveM, 0x41060e)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

class TREReflectivePPLM : public TRECustomReflectiveM {
  TE_CLASS_INFO(TREReflectivePPLM, TRECustomReflectiveM, 0x410611)

 public:
  // With the renderer's per-pixel switch off, the plain vertex-lit default
  // draw (no reflection, no mask).
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  TERef normalMap;
  float firstParameter = 0.0f, secondParameter = 1.0f;
};

// ---- Resources -------------------------------------------------------------------------

class TRECustomReflectiveMR : public TRECustomMR {
  TE_CLASS_INFO(TRECustomReflectiveMR, TRECustomMR, 0x410614)

 public:
  TRECustomReflectiveMR();
  // The custom fields, 40 blend mode (one byte), 41 blend value, 42 the
  // reflection map link, 43 the reflection mask link.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // A bare reflective resource makes a TRECustomReflectiveM (no draw).
  void NewMaterial(TERef& holder) override;
  // The custom material, blend mode and value, the mask texture, then the
  // map texture (whose result is returned).
  HRESULT CreateMaterial(TERef& holder) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  TREMaterialTextureLink reflectionMap;
  TREMaterialTextureLink reflectionMask;
};

class TREReflectiveVLMR : public TRECustomReflectiveMR {
  TE_CLASS_INFO(TREReflectiveVLMR, TRECustomReflectiveMR, 0x41060f)

 public:
  const char* GetDisplayName() const override { return "Reflective Vertex Lighting"; }
  void NewMaterial(TERef& holder) override;
};

class TREReflectivePPLMR : public TRECustomReflectiveMR {
  TE_CLASS_INFO(TREReflectivePPLMR, TRECustomReflectiveMR, 0x410612)

 public:
  TREReflectivePPLMR();
  const char* GetDisplayName() const override { return "Reflective Per Pixel Lighting"; }
  // The reflective fields, 50 the normal map link, 51 and 52 the two
  // reflection parameters (each 1 when absent; a new resource's first is 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap;
  float firstParameter = 0.0f, secondParameter = 1.0f;
};

// The reflection map a draw binds: the material's, else the renderer's
// current profile's, else the renderer's default reflection.
TRETexture* ReflectionMapOrDefault(const TRERenderer* renderer, TRETexture* own);

// Program ids of the reflective, pool and Vorthane families; -1 until
// registered.
struct TREReflectivePrograms {
  int32_t reflectiveVLVertex = -1, reflectiveVLW2Vertex = -1, reflectivePPLVertex = -1, reflectivePPLW2Vertex = -1;
  int32_t reflectiveVLPixel = -1, reflectiveVLExPixel = -1, reflectivePPLPixel = -1;
  int32_t poolVertex = -1, poolPixel = -1;
  int32_t vorthaneVertex = -1, vorthaneW2Vertex = -1, vorthanePixel = -1;
};
const TREReflectivePrograms& ReflectivePrograms();

// The reflective, pool and Vorthane classes with factories and their
// program names; called by RegisterMaterialClasses.
void RegisterReflectiveMaterialClasses();
