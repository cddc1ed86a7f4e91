// Artist custom materials: a material family whose vertex and pixel shaders
// are generated from an artist's choices instead of written by hand. The
// resource holds four texture links, a few switches and six option objects
// (specular, reflection, level of detail, relief, lighting, wind); from them
// it builds a set of shader variants, keeps the compiled variants in two
// lists saved with it, and its live material queues one per-draw object that
// picks the variants matching the draw.
//
// Variant keys: bits 0 "PointLight" (per-pixel point lights), 1 "soDither"
// (dithered draw); vertex flags 0 "Weight" (skinned mesh), 1 "WindPulse".
//
// Main (rendering) thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Resources/REShaderResource.h"

class TREArtistCustomMR;

// Property type of an option row in the resource's properties.
constexpr uint32_t kPropertyTypeArtistOption = 0x410644;

constexpr int32_t kArtistVariantPointLight = 1;  // bits
constexpr int32_t kArtistVariantDither = 2;      // bits
constexpr int32_t kArtistVariantWeight = 1;      // vertex flags
constexpr int32_t kArtistVariantWindPulse = 2;   // vertex flags

// ---- Options -----------------------------------------------------------------------------

// The base of the six options. An option is embedded in its resource and
// saved in place; a set request on any option property marks the resource
// for a rebuild of its variants.
class TREArtistCustomMOption : public TEObject {
  TE_CLASS_INFO(TREArtistCustomMOption, TEObject, 0x41063f)

 public:
  // Remembers the owning resource (not counted).
  virtual void AttachToMaterial(TREArtistCustomMR* resource) { owner = resource; }
  virtual HRESULT ResolveLinks() { return 0; }
  virtual HRESULT ReleaseLinks() { return 0; }
  // The device textures of the option's links; nothing here.
  virtual void AcquireTextures() {}
  virtual const char* GetDisplayName() const { return ""; }
  virtual const char* GetDescription() const { return ""; }
  // A set request sets the owner's Refresh flag, whatever the name.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TREArtistCustomMR* owner = nullptr;
};

// The option list: counted references to the resource's embedded options.
class TREArtistCustomMOptionList : public TEObjectList {
  TE_CLASS_INFO(TREArtistCustomMOptionList, TEObjectList, 0x410640)
};

class TREArtistCustomMReflectionOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMReflectionOption, TREArtistCustomMOption, 0x410641)

 public:
  // Appends the reflection-map link to the resource's texture register.
  void AttachToMaterial(TREArtistCustomMR* resource) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void AcquireTextures() override;
  const char* GetDisplayName() const override { return "Reflection"; }
  const char* GetDescription() const override { return "All options concerning light reflection."; }
  // 30 Use, 31 the link, 32 Multiplier, 33 Fresnel Min, 34 Fresnel Max.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t use = 0;
  uint8_t multiplier = 0;
  TREMaterialTextureLink link;  // a cube texture
  TERef texture;
  float fresnelMin = 0.0f;
  float fresnelMax = 1.0f;
};

class TREArtistCustomMSpecularOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMSpecularOption, TREArtistCustomMOption, 0x410642)

 public:
  // Appends the specular-map link to the resource's texture register.
  void AttachToMaterial(TREArtistCustomMR* resource) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void AcquireTextures() override;
  const char* GetDisplayName() const override { return "Specular"; }
  const char* GetDescription() const override { return "All options concerning specular highlights."; }
  // 30 Use, 31 the link, 32 Specular Size (absent: unchanged), 33 Specular
  // Strength, 34 SpecularMultiplier.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t use = 0;
  uint8_t multiplier = 0;  // the mask's green channel scales the highlight
  TREMaterialTextureLink link;
  TERef texture;
  float strength = 1.0f;
  float size = 8.0f;  // the specular power
};

class TREArtistCustomMLODOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMLODOption, TREArtistCustomMOption, 0x410643)

 public:
  const char* GetDisplayName() const override { return "Level of Detail"; }
  const char* GetDescription() const override { return "Options concerning fading out to a cheap shader set."; }
  // 30 Use, 31 Material Fade Start, 32 Material Fade Range.
  void SerializeFields(TEStorageStream* stream) override;
  // Negative distances are stored as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t use = 0;
  float fadeStart = 10.0f;
  float fadeRange = 10.0f;
};

class TREArtistCustomMReliefOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMReliefOption, TREArtistCustomMOption, 0x410645)

 public:
  const char* GetDisplayName() const override { return "Relief"; }
  const char* GetDescription() const override { return "Options concerning relief mapping."; }
  // 30 Relief Strength, 31 Relief.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t use = 0;
  float strength = 1.0f;
};

class TREArtistCustomMLightingOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMLightingOption, TREArtistCustomMOption, 0x410646)

 public:
  const char* GetDisplayName() const override { return "Lighting"; }
  const char* GetDescription() const override { return "Options concerning directional- & point lights."; }
  // 30 Use Point Lights, 31 Use Directional Lights, 32 per-pixel point light
  // count (default 2), 33 per-pixel directional light count (default 2).
  void SerializeFields(TEStorageStream* stream) override;
  // The counts read 0 while their switch is off; a set count below 0 gives
  // 0, above 1 gives 2.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The counts as the generators and the draw use them: 0 while the switch
  // is off.
  int32_t PointLightCount() const { return usePointLights ? pointLightCount : 0; }
  int32_t DirectionalLightCount() const { return useDirectionalLights ? directionalLightCount : 0; }

  uint8_t useDirectionalLights = 1;
  int32_t directionalLightCount = 0;
  uint8_t usePointLights = 1;
  int32_t pointLightCount = 0;
};

class TREArtistCustomMWindOption : public TREArtistCustomMOption {
  TE_CLASS_INFO(TREArtistCustomMWindOption, TREArtistCustomMOption, 0x410647)

 public:
  const char* GetDisplayName() const override { return "Wind"; }
  const char* GetDescription() const override { return "Options concerning Wind mapping."; }
  // 30 Use, 31 Pulse Curve Power.
  void SerializeFields(TEStorageStream* stream) override;
  // A set pulse curve power is clamped to 1..32.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t use = 0;
  float pulseCurvePower = 1.6f;
};

// ---- Variant lists -------------------------------------------------------------------------

// One vertex-shader variant: the program resource with its name, source
// file names and compiled code, and the key it was built for.
class TREACVSListItem : public TEObject {
  TE_CLASS_INFO(TREACVSListItem, TEObject, 0x410648)

 public:
  // 10 the shader resource, 11 bits, 12 flags.
  void SerializeFields(TEStorageStream* stream) override;

  TERef compiledShader;  // the device shader the draw sets
  TREVertexShaderResource shader;
  int32_t bits = 0;
  int32_t flags = 0;
};

class TREACVSList : public TEObjectList {
  TE_CLASS_INFO(TREACVSList, TEObjectList, 0x410649)

 public:
  // Only vertex-shader variant items are read.
  void SerializeItems(TEStorageStream* stream) override;
};

class TREACPSListItem : public TEObject {
  TE_CLASS_INFO(TREACPSListItem, TEObject, 0x41065a)

 public:
  // 10 the shader resource, 11 bits.
  void SerializeFields(TEStorageStream* stream) override;

  TERef compiledShader;
  TREPixelShaderResource shader;
  int32_t bits = 0;
};

class TREACPSList : public TEObjectList {
  TE_CLASS_INFO(TREACPSList, TEObjectList, 0x41064b)

 public:
  // Only pixel-shader variant items are read.
  void SerializeItems(TEStorageStream* stream) override;
};

// ---- Live material and resource ------------------------------------------------------------

class TREArtistCustomM : public TREMaterial {
  TE_CLASS_INFO(TREArtistCustomM, TREMaterial, 0x41063d)

 public:
  // Nearer than the level-of-detail fade end and with per-pixel lighting
  // on: a TREArtistCustomS into the colour row (unless dithered out at fade
  // 0), the glow row 5 with a glow texture and the reflection row 10 with
  // pass bit 1. Otherwise the default family's vertex-lit draw. -1 when
  // nothing was queued.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;
  // The vertex-lit draw beyond the fade distance or without per-pixel
  // lighting; `distance` is the camera distance without the draw's bias.
  HRESULT CreateFallbackInstance(TRERenderer* renderer, TREMesh* mesh, const TREModelDrawInfo& params,
                                 float distance);
  // Holds the resource while the material lives; the resource's last live
  // material gives its draw objects back.
  void Bind(TREArtistCustomMR* made);
  ~TREArtistCustomM() override;

  TREArtistCustomMR* resource = nullptr;

 private:
  TERef heldResource_;
};

// The per-draw object: reads the resource at draw time and picks the
// variants of the draw's keys.
class TREArtistCustomS : public TREShader {
 public:
  explicit TREArtistCustomS(TREShaderBuffer* list) : TREShader(list) {}

  // The colour draw: textures on stages 0-4, vertex registers 16-35 (20,
  // the registers after 20 zero), the wind registers from 220, pixel
  // registers 10-12 (the point-light colours zero), the variants of the
  // draw's keys. Failing device calls do not stop it; the draw's result.
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  // The glow pass; -1 without a glow texture, else stops at the first
  // failing device call.
  HRESULT DrawBucket5(TRERenderer* renderer, TREDevice* device) override;
  // The reflection pass: clip plane 0 at height 14.9, then the colour draw.
  HRESULT DrawBucket10(TRERenderer* renderer, TREDevice* device) override;
  // Opaque draws go to row 1.
  bool WritesExtraOutput() override { return true; }
  bool WritesSecondExtraOutput() override { return false; }

  // The variant keys of this draw: bits 2 while dithering (a below
  // 0.99999), flags 1 for a skinned mesh plus 2 in a wind region.
  int32_t VariantBits() const;
  int32_t VariantFlags() const;
  // The dither fade when Dither is on, else 1.
  float DitherAlpha() const;
  TREMesh* Mesh() const;

  TREArtistCustomMR* resource = nullptr;
  TERef mesh;
  float ditherFade = 1.0f;
  float world[3][4] = {};
  TEVector4 colour = {1, 1, 1, 1};
  uint32_t shadowFlags = 0;
  float sortDistance = 0.0f;
  float lodFade = 1.0f;
  uint8_t windFlag = 0;
  float pulses[5][3] = {};
  float pulseWeights[5] = {};
  float pulseCurvePower = 1.0f;
  float pulseScale = 1.0f;
};

// The scene's wind as artist draws read it, filled by the wind materials
// (their wind regions and the scene's global wind) at start-up. Unset: no
// wind regions and no global wind.
struct TREArtistWindServices {
  // Sets the shader's wind flag, pulses and pulse weights when its object
  // stands in a wind region.
  void (*findRegion)(TREArtistCustomS* shader, TRERenderer* renderer) = nullptr;
  // The global wind register (DeformSettings1: direction x and z, strength,
  // time).
  void (*globalWind)(TRERenderer* renderer, TEVector4* settings) = nullptr;
};
void SetArtistWindServices(const TREArtistWindServices& services);

// The wind set-up of an artist draw: clears the wind flag, pulses and
// weights, takes the pulse curve power from the wind option and a pulse
// scale of 1, then asks the wind services for the object's region.
void SetupArtistWind(TREArtistCustomS* shader, TRERenderer* renderer);
// Vertex registers from 220: the global wind and the object's amplitude,
// height, mesh height and pulse curve power (2 registers), plus the five
// pulses (7 in all) when the wind flag is set.
HRESULT UploadArtistWindConstants(TRERenderer* renderer, const TREArtistCustomS* shader, TREDevice* device);

class TREArtistCustomMR : public TREMaterialResource {
  TE_CLASS_INFO(TREArtistCustomMR, TREMaterialResource, 0x41063e)

 public:
  static constexpr int32_t kOptionCount = 6;

  TREArtistCustomMR();
  ~TREArtistCustomMR() override;

  // 30 Blend Mode (raw byte), 31 Blend Value, 32 Depth write mode, 33-35 the
  // diffuse, normal-map and mask links, 36 and 37 the variant lists, 38 Fog,
  // 39 MaskAlpha, 40 Weights needed and Dither (one id: the first that
  // differs from its default is written, and both read the stored byte), 41
  // the glow-map link, 42 Glow Strength, 43 Glow Self-Illumination, 100 + i
  // option i.
  void SerializeFields(TEStorageStream* stream) override;
  // Every set request ends by setting Refresh.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Carries the owner to every variant's shader resource (pixel variants
  // first); E_FAIL when attached already.
  HRESULT AttachOwner(TEObject* owner) override;
  HRESULT DetachOwner(TEObject* owner) override;
  // The diffuse, normal-map and mask links and the options' links; E_FAIL
  // when resolved already (attached again all the same). The glow-map link
  // is looked up when the material is created.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetDisplayName() const override { return "ArtistCustom"; }
  void NewMaterial(TERef& holder) override;
  // The textures from the links and options; the saved variants are used
  // (codes without a device shader get one on the owner's device) unless
  // Refresh is set or a list is empty, else every variant is built again:
  // vertex variants flags-major over (Weights needed, wind) x bits, then the
  // pixel variants over bits.
  HRESULT CreateMaterial(TERef& holder) override;
  // Appends the variants of one kind for one flags word, over the bits
  // (PointLight: vertex with Use Point Lights, pixel with per-pixel point
  // lights; soDither with Dither), each generated, written and attached to
  // the owner.
  void BuildShaderVariants(bool vertex, int32_t flags);

  // The compiled shader of the first vertex-shader variant with both keys
  // (the item's handle, else the device shader of its program's first
  // compiled variant); null when there is none.
  TEObject* FindVertexShaderVariant(int32_t flags, int32_t bits) const;
  TEObject* FindPixelShaderVariant(int32_t bits) const;

  TREArtistCustomMOption* Option(int32_t index) const {
    return static_cast<TREArtistCustomMOption*>(options.GetItem(index));
  }
  // The device objects the live materials draw with, given back when the
  // last of them goes (on the thread that draws, not when a pack's
  // resources go on another): the textures of the links and options and
  // every variant's device shader. The next CreateMaterial takes them again.
  void ReleaseDrawObjects();

  TREACVSList vertexVariants;
  TREACPSList pixelVariants;
  TREArtistCustomMOptionList options;
  TREArtistCustomMSpecularOption specular;
  TREArtistCustomMReflectionOption reflection;
  TREArtistCustomMLODOption levelOfDetail;
  TREArtistCustomMReliefOption relief;
  TREArtistCustomMLightingOption lighting;
  TREArtistCustomMWindOption wind;
  uint8_t dither = 0;
  uint8_t refresh = 0;
  uint8_t fog = 1;
  uint8_t maskAlpha = 0;
  TREMaterialTextureLink diffuseLink;
  TREMaterialTextureLink normalMapLink;
  TREMaterialTextureLink maskLink;  // r reflection, g specular, b relief height, a mask alpha
  TERef diffuseTexture;
  TERef normalMapTexture;
  TERef maskTexture;
  TERef glowTexture;
  int32_t depthWriteMode = 0;
  uint8_t blendMode = 0;
  float blendValue = 1.0f;
  uint8_t weightsNeeded = 1;
  TREMaterialTextureLink glowLink;
  float glowStrength = 10.0f;
  uint8_t glowSelfIllumination = 0;
  int32_t liveMaterials = 0;  // the live materials bound to it (not saved)

  // Registers the texture link of an option in the resource's register.
  void RegisterOptionLink(TREMaterialTextureLink* link, int32_t role) { RegisterTextureLink(link, role); }
};

// The family's classes with factories; called by RegisterMaterialClasses.
void RegisterArtistCustomClasses();
