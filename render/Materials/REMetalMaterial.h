// The metal family: normal-mapped, specular surfaces that reflect a cube
// map, masked per texel (alpha, specular, reflection). The farther the
// object, the cheaper the pixel program: full metal up to the near fade's
// end, without the normal map up to the far fade's end, bare beyond, each
// with the cross-fade weight of its fade record, while the renderer's
// distance-detail switch is on. Alpha-blended metal and any metal drawn at
// once use the forward programs; those with a glow map add a glow-only
// pass (row 5) that writes the glow into the alpha channel.
//
// WaterfallV2 is metal whose diffuse and normal maps scroll by two speeds
// (vertex register 21); the default-specular resource makes a metal
// material without reflection.
#pragma once
#include "render/Materials/REMaterialFamilies.h"

class TEPropertyAnswer;

// A distance fade: weight 1 up to Distance, falling to 0 over Range.
class TREShaderFadeValues : public TEObject {
  TE_CLASS_INFO(TREShaderFadeValues, TEObject, 0x410653)

 public:
  TREShaderFadeValues() = default;
  TREShaderFadeValues(float d, float r) : distance(d), range(r) {}
  // 10 Distance, 11 Range.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // 1 up to Distance, else 1 - (x - Distance) / Range, not below 0.
  float Compute(float x) const;

  float distance = 0.0f;
  float range = 0.0f;
};

// Pixel program levels of a metal draw.
enum TREMetalLevel : int32_t {
  kMetalLevelFull = 0,
  kMetalLevelNoTexNormals = 1,
  kMetalLevelNoReflection = 2,
  kMetalLevelNoReflectionNoSpecular = 3,
  kMetalLevelNaked = 4,
  kMetalLevelGlowOnly = 5,
  kMetalLevelForward = 6,
};

class TREMetalS : public TRECustomS {
 public:
  explicit TREMetalS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  // The glow-only pass of row 5: alpha written, colour not.
  HRESULT DrawBucket5(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;
  // Sorted opaque rows unless alpha-blended; row 2 for shiny metal.
  bool WritesExtraOutput() override { return blendMode != kMaterialBlendAlpha; }
  bool WritesSecondExtraOutput() override { return blendMode != kMaterialBlendAlpha && UseRowTwoOverride(); }
  // Above 0.00001 specular or reflection strength, unless bare.
  bool UseRowTwoOverride() override;

  // Vertex registers 16-20, pixel registers 10 and 11 while colour is
  // written.
  virtual HRESULT SetMetalConstants(TREDevice* device, TRERenderer* renderer);
  // The forward program for level 6, else the plain one.
  virtual int32_t GetVertexShaderId(int32_t level) const;

  TRETexture* normalMap = nullptr;
  TRETexture* reflection = nullptr;
  TRETexture* mask = nullptr;
  float specularSize = 8.0f;
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
  float detailFade = 1.0f;
  int32_t pixelShader = -1;
  int32_t glowPixelShader = 0;  // 0: no glow pass
  uint8_t forward = 0;
  uint8_t skinnedDraw = 0;  // the draw carries bones

 protected:
  // The level's pixel program with its fading and lodding variant.
  HRESULT SelectLevelPixelShader(TREDevice* device) const;
  HRESULT BindTextures(TREDevice* device) const;
};

class TREWaterfallV2S : public TREMetalS {
 public:
  explicit TREWaterfallV2S(TREShaderBuffer* list) : TREMetalS(list) {}
  HRESULT SetMetalConstants(TREDevice* device, TRERenderer* renderer) override;
  int32_t GetVertexShaderId(int32_t level) const override;

  float scroll[4] = {};  // diffuse u, v, normal map u, v
};

class TREMetalM : public TRECustomM {
  TE_CLASS_INFO(TREMetalM, TRECustomM, 0x410623)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
  virtual int32_t GetPixelShaderId(int32_t level) const;
  // A new shader object in the renderer's list; null when it is full.
  virtual TREMetalS* AllocateMetalShader(TRERenderer* renderer);

  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  TERef normalMap, mask, reflection, specularMap;
  float specularSize = 8.0f;
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
  float fadeScale = 1.0f;
  // Without it (the default-specular material) no cube map is bound, not
  // even the profile's or the renderer's.
  uint8_t reflects = 1;
  TREShaderFadeValues nearFade{10.0f, 5.0f};
  TREShaderFadeValues farFade{30.0f, 5.0f};
};

class TREWaterfallV2M : public TREMetalM {
  TE_CLASS_INFO(TREWaterfallV2M, TREMetalM, 0x410657)

 public:
  int32_t GetPixelShaderId(int32_t level) const override;
  TREMetalS* AllocateMetalShader(TRERenderer* renderer) override;

  float scroll[4] = {};
};

class TREMetalMR : public TRECustomMR {
  TE_CLASS_INFO(TREMetalMR, TRECustomMR, 0x410624)

 public:
  TREMetalMR();
  const char* GetDisplayName() const override { return "Metal"; }
  // The custom fields, 40 blend mode, 41 blend value, 42 normal map, 43
  // reflection cube map, 44 mask, 45 and 46 the spare floats, 47 specular
  // size, 49 specular colour map, 52 specular strength, 53 material fade
  // scale (raised to 1), 54 reflection strength.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap, reflection, mask, specularMap;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float specularSize = 8.0f;
  float specularStrength = 1.0f;
  float reflectionStrength = 1.0f;
  float fadeScale = 1.0f;
  float spare[2] = {0.0f, 0.0f};

 protected:
  // The metal properties after the custom ones.
  void AccessMetalProperties(TEPropertyAnswer& answer);
};

class TREWaterfallV2MR : public TREMetalMR {
  TE_CLASS_INFO(TREWaterfallV2MR, TREMetalMR, 0x410656)

 public:
  const char* GetDisplayName() const override { return "WaterfallV2 V2.0"; }
  // The metal fields, 55 diffuse scroll, 56 normal-map scroll.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void NewMaterial(TERef& holder) override;
  // Metal's, then the scroll speeds and depth writing for blend mode 1. A
  // failure of the metal part is returned.
  HRESULT CreateMaterial(TERef& holder) override;

  TEVector2 diffuseScroll = {0.0f, 0.0f};
  TEVector2 normalScroll = {0.0f, 0.0f};
};

// A reduced face of metal: normal map, mask and specular, no reflection.
class TREDefaultSpecularMR : public TRECustomMR {
  TE_CLASS_INFO(TREDefaultSpecularMR, TRECustomMR, 0x410652)

 public:
  TREDefaultSpecularMR();
  const char* GetDisplayName() const override { return "Default Per Pixel Specular"; }
  // The custom fields, 40 blend mode, 41 blend value, 42 normal map, 44
  // mask, 52 specular strength, 54 material fade scale; the specular size
  // is not stored and reads back as 8.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  TREMaterialTextureLink normalMap, mask;
  float fadeScale = 1.0f;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  float specularSize = 8.0f;
  float specularStrength = 1.0f;
};

struct TREMetalPrograms {
  int32_t metalVertex = -1, metalForwardVertex = -1;
  int32_t metalPixel[7] = {-1, -1, -1, -1, -1, -1, -1};  // by level
  int32_t waterfallVertex = -1, waterfallForwardVertex = -1;
  int32_t waterfallPixel = -1, waterfallForwardPixel = -1;
};
const TREMetalPrograms& MetalPrograms();

// The metal, WaterfallV2 and default-specular resources, the fade record
// and the programs' names; called by RegisterMaterialClasses.
void RegisterMetalMaterialClasses();
