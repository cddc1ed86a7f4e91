// The material families on the custom ground: the custom resource, live
// material and shader object that hold the diffuse texture, glow, depth
// writing and the early-transparent switch and draw the shared passes
// (shadow maps, reflection, shimmer, water); the custom-default part with
// blend mode and blend value; and the families built on them: default
// (plain, vertex-lit, per-pixel), interface custom blend, fill and shadow.
//
// Each family is a triple: resource (MR) → live material (M, one per model
// component) → shader object (S, one per draw and frame, placed in the
// render list's arena, render/Frame/RERenderList.h).
//
// Shader objects read the draw record (render/Models/REModelDraw.h) as:
// drawFlags the pass flags (bit 0 colour rows, bit 1 reflection row 10,
// bit 2 shimmer row 12, bits 3-5 the object's flags 0-2 for the families
// that copy them), opacity the fade, shadowValue the shadow-map bits (bit 0
// row 6, bit 1 row 7), shadowFlags the shader flags (bit 0 no shadow
// receiving, bit 1 no self-shadowing, bit 2 masked shadow), distanceOffset
// the bias added to the camera distance.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "render/Frame/RERenderList.h"
#include "render/Materials/REMaterial.h"

class TREMesh;
class TRETexture;

// Material blend modes.
constexpr uint8_t kMaterialBlendOpaque = 0;
constexpr uint8_t kMaterialBlendAlpha = 1;
constexpr uint8_t kMaterialBlendAdditive = 6;
constexpr uint8_t kMaterialBlendInterface = 11;
constexpr uint8_t kMaterialBlendAlphaTested = 127;

// Property types of the material properties.
constexpr uint32_t kPropertyTypeTextureLink = 0x410801;
constexpr uint32_t kPropertyTypeBlendMode = 0x410804;
constexpr uint32_t kPropertyTypeDepthWriteMode = 0x410807;

// ---- Shader objects ------------------------------------------------------------------

class TRECustomS : public TREShader {
 public:
  // Flag byte.
  static constexpr uint8_t kWriteDepth = 0x01;
  static constexpr uint8_t kNoReceive = 0x02;     // shader flag 0
  static constexpr uint8_t kNoSelfShadow = 0x04;  // shader flag 1
  static constexpr uint8_t kMaskedShadow = 0x08;  // shader flag 2
  static constexpr uint8_t kSelfIlluminated = 0x10;

  explicit TRECustomS(TREShaderBuffer* list) : TREShader(list) {}

  HRESULT DrawShadowCaster(TRERenderer* renderer, TREDevice* device, int32_t pass) override;
  HRESULT DrawBucket10(TRERenderer* renderer, TREDevice* device) override;
  HRESULT Draw(TRERenderer*, TREDevice*) override { return 0; }
  HRESULT DrawBucket5(TRERenderer*, TREDevice*) override { return -1; }
  HRESULT DrawBucket12(TRERenderer* renderer, TREDevice* device) override;
  HRESULT DrawBucket13(TRERenderer* renderer, TREDevice* device) override;
  // Rows 4 and 14: the signed square of the camera distance; rows 6 and 7
  // the shadow programs; other rows both keys 0.
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
  bool WritesSecondExtraOutput() override { return UseRowTwoOverride(); }
  virtual bool UseRowTwoOverride() { return false; }

  // Shared steps of the families' draws.
  // Mesh buffers and cull mode; -1 without a mesh.
  HRESULT BindMesh(TREDevice* device) const;
  // Stage 6 takes the glow texture while the device draws a glow pass, the
  // object has one and its strength is above 0.001; the device then notes a
  // glow was bound.
  HRESULT BindGlow(TREDevice* device) const;
  // Pixel register 30.
  HRESULT UploadGlowConstant(TREDevice* device) const;
  // Vertex registers 16-20: world rows, colour, the pixel-snapped screen
  // origin while fading (when asked), else (0, 0).
  HRESULT UploadObjectConstants(TREDevice* device, const TEVector4& drawColour, bool snapWhileFading) const;
  // Pixel register 10: (fade, 1, -0.01), or (-fade, -1, 0.99) for a
  // negative fade.
  HRESULT UploadFadeConstant(TREDevice* device) const;
  // The bone palette from vertex register 40, then the indexed draw.
  HRESULT DrawMesh(TREDevice* device);
  // The mesh's vertex kind: 0 rigid, 2-4 skinned.
  int32_t VertexKind() const;

  float world[3][4] = {};
  TEVector4 colour = {1, 1, 1, 1};
  TREMesh* mesh = nullptr;
  TRETexture* diffuse = nullptr;
  TRETexture* glow = nullptr;
  float glowStrength = 0.0f;
  float cameraDistance = 0.0f;
  uint8_t blendMode = 0;
  float fade = 1.0f;
  uint32_t shadowFlags = 0;
  uint8_t flagByte = 0;
};

// Both the vertex-lit draw and every custom material's vertex-lit fallback.
class TREDefaultVLS : public TRECustomS {
 public:
  explicit TREDefaultVLS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  TRETexture* mask = nullptr;
};

class TREDefaultS : public TRECustomS {
 public:
  explicit TREDefaultS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
};

class TREDefaultPPLS : public TRECustomS {
 public:
  explicit TREDefaultPPLS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  TRETexture* normalMap = nullptr;
};

class TRECustomBlendS : public TRECustomS {
 public:
  explicit TRECustomBlendS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
};

class TREFillS : public TRECustomS {
 public:
  explicit TREFillS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;

  int32_t deviceBlendMode = 0;
};

class TREShadowS : public TRECustomS {
 public:
  explicit TREShadowS(TREShaderBuffer* list) : TRECustomS(list) {}
};

// ---- Live materials --------------------------------------------------------------------

class TRECustomM : public TREMaterial {
  TE_CLASS_INFO(TRECustomM, TREMaterial, 0x410603)

 public:
  // The vertex-lit draw of any custom material: a TREDefaultVLS with the
  // given distance (the draw's bias added), blend value, blend mode and
  // mask (a mask makes the fade 1). -1 when nothing was queued.
  HRESULT CreateVertexLitInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params,
                                  float distance, float blendValue, uint8_t blendMode, TRETexture* maskTexture);

  TERef diffuse;
  int32_t depthWriteMode = 0;
  TERef glow;
  float glowStrength = 0.0f;
  uint8_t glowSelfIllumination = 0;
  uint8_t earlyTransparent = 0;
};

class TRECustomDefaultM : public TRECustomM {
  TE_CLASS_INFO(TRECustomDefaultM, TRECustomM, 0x410605)

 public:
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
};

class TREDefaultM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREDefaultM, TRECustomDefaultM, 0x41061f)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

class TREDefaultVLM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREDefaultVLM, TRECustomDefaultM, 0x410607)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

class TREDefaultPPLM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREDefaultPPLM, TRECustomDefaultM, 0x410609)

 public:
  // With the renderer's per-pixel switch off, the vertex-lit fallback.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  TERef normalMap;
};

class TRECustomBlendM : public TRECustomDefaultM {
  TE_CLASS_INFO(TRECustomBlendM, TRECustomDefaultM, 0x410658)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

class TREFillM : public TRECustomM {
  TE_CLASS_INFO(TREFillM, TRECustomM, 0x410617)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float fillColour[3] = {1.0f, 1.0f, 1.0f};
};

class TREShadowM : public TRECustomM {
  TE_CLASS_INFO(TREShadowM, TRECustomM, 0x410621)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
};

// ---- Resources -------------------------------------------------------------------------

class TRECustomMR : public TREMaterialResource {
  TE_CLASS_INFO(TRECustomMR, TREMaterialResource, 0x410604)

 public:
  TRECustomMR();

  // 30 diffuse link, 31 depth write mode, 32 glow link, 33 glow strength,
  // 34 self-illumination, 35 early transparent.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // A bare custom resource makes a TRECustomM, which draws nothing.
  void NewMaterial(TERef& holder) override;
  // Diffuse texture, the values, then the glow texture; the first failing
  // texture's result.
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink diffuse;
  int32_t depthWriteMode = 0;
  TREMaterialTextureLink glow;
  float glowStrength = 0.0f;
  uint8_t glowSelfIllumination = 0;
  uint8_t earlyTransparent = 0;

 protected:
  // The five custom properties.
  void AccessCustomProperties(TEPropertyRequest* request, TEPropertyValue* value);
};

class TRECustomDefaultMR : public TRECustomMR {
  TE_CLASS_INFO(TRECustomDefaultMR, TRECustomMR, 0x410606)

 public:
  // The custom fields, 40 blend mode (one byte), 41 blend value.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A bare custom-default resource makes a TRECustomDefaultM (no draw).
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
};

class TREDefaultMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREDefaultMR, TRECustomDefaultMR, 0x410620)

 public:
  const char* GetDisplayName() const override { return "Default"; }
  void NewMaterial(TERef& holder) override;
};

class TREDefaultVLMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREDefaultVLMR, TRECustomDefaultMR, 0x410608)

 public:
  const char* GetDisplayName() const override { return "Default Vertex Lighting"; }
  void NewMaterial(TERef& holder) override;
};

class TREDefaultPPLMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREDefaultPPLMR, TRECustomDefaultMR, 0x41060a)

 public:
  TREDefaultPPLMR();
  const char* GetDisplayName() const override { return "Default Per Pixel Lighting"; }
  // The custom-default fields, 50 the normal map link.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap;
};

class TRECustomBlendMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TRECustomBlendMR, TRECustomDefaultMR, 0x410659)

 public:
  const char* GetDisplayName() const override { return "Interface Custom Blend"; }
  void NewMaterial(TERef& holder) override;
};

class TREFillMR : public TRECustomMR {
  TE_CLASS_INFO(TREFillMR, TRECustomMR, 0x410616)

 public:
  const char* GetDisplayName() const override { return "Fill"; }
  // The custom fields, 40 blend mode (one byte), 41 blend value, 42-44 the
  // fill colour.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float fillColour[3] = {1.0f, 1.0f, 1.0f};
};

class TREShadowMR : public TRECustomMR {
  TE_CLASS_INFO(TREShadowMR, TRECustomMR, 0x410622)

 public:
  const char* GetDisplayName() const override { return "Shadow"; }
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void NewMaterial(TERef& holder) override;
};

// Registers the families' resource classes and program names.
void RegisterMaterialFamilyClasses();

// Shared steps of the families' draws.
// The camera distance of the mesh's bounding-sphere centre under the world
// matrix, the bias added (0 without a camera).
float MaterialCameraDistance(const TRERenderer* renderer, const TREMesh& mesh, const TEMatrix4x4& world, float bias);
// The draw's bone palette into the object's record; false (logged once)
// when the palette has no room for the draw's bones.
bool FillMaterialBonePalette(TREShader* shader, const TREModelDrawInfo& params);
