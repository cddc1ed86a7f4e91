// The swaying families: wind materials (custom wind, vertex-lit and
// per-pixel) whose vertex programs bend vegetation and cloth in the scene's
// wind and away from nearby characters. The material hands the programs the
// scene's wind state, a gust sampled per object from the renderer's wind
// ring, the object's height and size, a pulse curve power and up to five
// deformers (character positions with radii) of the object's wind cell.
//
// Vertex registers: c90 the scene wind (direction x, z, strength × 0.015,
// phase), c91 (gust, object height, mesh extent, pulse curve power), c92-c96
// the five deformers (x, y, z, radius; only with deformers), c100.x the
// character deform strength. Main (rendering) thread only.
#pragma once
#include <cstdint>

#include "render/Materials/REMaterialFamilies.h"

class SceneWindField;

// ---- Shader objects ------------------------------------------------------------------

class TRECustomWindS : public TRECustomS {
 public:
  explicit TRECustomWindS(TREShaderBuffer* list) : TRECustomS(list) {}

  // The wind registers of the object (see the file comment); stops with a
  // failing upload's result.
  HRESULT SetWindConstants(TRERenderer* renderer, TREDevice* device) const;
  // Rows 6 and 7: the deform shadow program and the shadow pixel program in
  // the second key; other rows as TRECustomS.
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
  // The custom shadow draw with no culling and the wind shadow programs,
  // the wind registers first (`stopOnWindFailure`: a failing upload ends it).
  HRESULT DrawWindShadow(TRERenderer* renderer, TREDevice* device, int32_t pass, bool stopOnWindFailure);

  uint8_t hasDeformers = 0;
  float deformerPositions[5][3] = {};
  float deformerRadii[5] = {};
  float pulseCurvePower = 1.0f;
  float deformStrength = 1.0f;
};

class TREWindVLS : public TRECustomWindS {
 public:
  explicit TREWindVLS(TREShaderBuffer* list) : TRECustomWindS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  HRESULT DrawShadowCaster(TRERenderer* renderer, TREDevice* device, int32_t pass) override;
};

class TREWindPPLS : public TRECustomWindS {
 public:
  explicit TREWindPPLS(TREShaderBuffer* list) : TRECustomWindS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  HRESULT DrawShadowCaster(TRERenderer* renderer, TREDevice* device, int32_t pass) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  float bumpWeight = 1.0f;
  TRETexture* normalMap = nullptr;
};

// ---- Live materials --------------------------------------------------------------------

class TRECustomWindM : public TRECustomM {
  TE_CLASS_INFO(TRECustomWindM, TRECustomM, 0x410618)

 public:
  // A vertex-lit wind draw (TREWindVLS) with the object's deformers; -1
  // when nothing was queued.
  HRESULT CreateWindInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params);

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float pulseCurvePower = 1.6f;
  float deformStrength = 1.0f;
};

class TREWindVLM : public TRECustomWindM {
  TE_CLASS_INFO(TREWindVLM, TRECustomWindM, 0x41061a)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

class TREWindPPLM : public TRECustomWindM {
  TE_CLASS_INFO(TREWindPPLM, TRECustomWindM, 0x410629)

 public:
  // With the renderer's per-pixel switch off, the vertex-lit wind draw.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  float bumpWeight = 1.0f;
  TERef normalMap;
};

// ---- Resources -------------------------------------------------------------------------

class TRECustomWindMR : public TRECustomMR {
  TE_CLASS_INFO(TRECustomWindMR, TRECustomMR, 0x410619)

 public:
  // The custom fields, 40 blend mode (one byte), 41 blend value, 42 pulse
  // curve power, 43 character deform strength.
  void SerializeFields(TEStorageStream* stream) override;
  // "Pulse Curve Power (1.0-32.0)": a negative value becomes 1, above 32
  // becomes 32. "Character Deform Strength (0.0-1.0)": clamped to 0..2.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A bare wind resource makes the family's vertex-lit form, which holds
  // every field CreateMaterial fills.
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float pulseCurvePower = 1.6f;
  float deformStrength = 1.0f;
};

class TREWindVLMR : public TRECustomWindMR {
  TE_CLASS_INFO(TREWindVLMR, TRECustomWindMR, 0x41061b)

 public:
  const char* GetDisplayName() const override { return "Wind Vertex Lighting"; }
  void NewMaterial(TERef& holder) override;
};

class TREWindPPLMR : public TRECustomWindMR {
  TE_CLASS_INFO(TREWindPPLMR, TRECustomWindMR, 0x41062a)

 public:
  TREWindPPLMR();
  const char* GetDisplayName() const override { return "Wind Per Pixel Lighting"; }
  // The wind fields, 50 the normal map link, 51 the bump weight.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap;
  float bumpWeight = 1.0f;
};

// ---- Shared by the swaying families ----------------------------------------------------

// The setter rules of the swaying properties.
float ClampPulseCurvePower(float value);
float ClampDeformStrength(float value);
// The renderer's wind field, null without a scene.
const SceneWindField* RendererWindField(const TRERenderer* renderer);
// The gust of an object at `position`: the ring sampled at the integer part
// of x·y·z (a product beyond 32 bits or NaN samples 0), or `none` without a
// wind field.
float SampleObjectGust(const SceneWindField* field, const float position[3], float none);
// The mesh's largest scaled extent under the world rows.
float MeshScaledExtent(const TREMesh* mesh, const float (*world)[4]);

// Registers the wind and tree families' classes and program names.
void RegisterSwayingMaterialClasses();

// Program ids of the swaying families; -1 until registered.
struct TRESwayingPrograms {
  int32_t windVL = -1, windVLPulse5 = -1, windPPL = -1, windPPLPulse5 = -1;
  int32_t shadowMapWind = -1, shadowMapWindPulse5 = -1, shadowMapWindT0 = -1, shadowMapWindPulse5T0 = -1;
  int32_t deformShadowMap = -1;
  int32_t treeVertex = -1, treeDVertex = -1, shadowMapTree = -1, shadowMapTreeT0 = -1;
  int32_t treePixel = -1, treeDPixel = -1;
};
const TRESwayingPrograms& SwayingPrograms();

// The custom part of a family object and its rows, as the families of
// REMaterialDraws.cpp fill and enter theirs.
bool FillCustomShaderObject(TRECustomS* shader, const TRECustomM& material, TREMesh* mesh,
                            const TREModelDrawInfo& params, TRERenderer* renderer, float blendValue,
                            uint8_t blendMode);
void EnterCustomShaderRows(TRECustomS* shader, uint8_t blendMode, TRERenderer* renderer, const TRECustomM& material,
                           float blendValue, const TREModelDrawInfo& params);
// The custom shadow record of the object with the given programs and cull
// mode, drawn through DrawMeshPart.
HRESULT DrawCustomShadowWith(TRECustomS* shader, TREDevice* device, int32_t rigidVertex, int32_t skinnedVertex,
                             int32_t rigidTextured, int32_t skinnedTextured, int32_t cullMode);
