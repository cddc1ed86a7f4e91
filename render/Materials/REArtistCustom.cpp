// Artist custom materials: options, variant lists and the material resource
// with its stored fields, properties, links and variant bookkeeping.
#include "render/Materials/REArtistCustom.h"

#include <algorithm>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Materials/REArtistShaderSource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"

namespace {

// Attaches a material link for its owner, with the resource's manager (when
// its owner is one) and library.
void AttachArtistLink(TREMaterialTextureLink& link, TEObject* linkOwner, const TEResource* resource) {
  TEObject* owner = resource ? resource->GetOwner() : nullptr;
  auto* manager = owner && owner->IsKindOf(TEResourceManager::kClassId) ? static_cast<TEResourceManager*>(owner)
                                                                          : nullptr;
  link.Attach(linkOwner, manager, resource ? resource->GetLibrary() : nullptr);
}

// The device texture of the link's target into the holder; a link without a
// target, a missing or failing target releases what the holder held.
void AcquireLinkTexture(TREMaterialTextureLink& link, TERef& holder) {
  TEResource* target = link.GetReference().IsEmpty() ? nullptr : link.GetResource();
  if (target != nullptr && target->IsKindOf(TRETextureResource::kClassId) &&
      static_cast<TRETextureResource*>(target)->GetTexture(holder) >= 0)
    return;
  holder = nullptr;
}

// The texture options (specular and reflection) share their link handling.
template <class Option>
HRESULT ResolveOptionLink(Option& option) {
  AttachArtistLink(option.link, &option, option.owner);
  return 0;
}

void ClampCount(int32_t& count) {
  if (count < 0) count = 0;
  if (count > 1) count = 2;
}

// A light count: reads 0 while its switch is off, set values clamped.
void LightCount(TEPropertyAnswer& answer, const char* name, const char* description, const uint8_t& use,
                int32_t* count) {
  if (!answer.Declare(name, description, kPropertyTypeInt)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromInt(use ? *count : 0));
  } else {
    *count = IntFromPropertyWord(answer.Word());
    ClampCount(*count);
  }
  answer.Answered();
}

// The compiled program of a variant: the item's own handle, else the device
// shader of the program's first compiled variant.
TEObject* VariantProgram(const TERef& compiled, const TREShaderResource& shader) {
  if (compiled.Get() != nullptr) return compiled.Get();
  for (int32_t i = 0; i < shader.variants.GetCount(); ++i)
    if (auto* code = static_cast<TREShaderCode*>(shader.variants.GetItem(i)))
      if (code->GetDeviceShader() != nullptr) return code->GetDeviceShader();
  return nullptr;
}

// Every key made of the given bits (0 entries are not positions), in
// counting order: the lowest bit of the count goes to the lowest position.
std::vector<int32_t> SpreadKeys(const int32_t (&positions)[2]) {
  std::vector<int32_t> used;
  for (int32_t bit : positions)
    if (bit != 0) used.push_back(bit);
  std::vector<int32_t> keys;
  for (int32_t v = 0; v < (1 << used.size()); ++v) {
    int32_t key = 0;
    for (size_t i = 0; i < used.size(); ++i)
      if (v & (1 << i)) key |= used[i];
    keys.push_back(key);
  }
  return keys;
}

constexpr const char* kUseDescription = "True, if this is turned on; false otherwise.";

// Saved variants carry their code but no device shader: each code without
// one gets it from the device (a code the device refuses is logged and left
// without).
void MakeSavedVariantShaders(TREShaderResource& shader, bool vertex, TREDevice* device) {
  for (int32_t i = 0; i < shader.variants.GetCount(); ++i) {
    TREShaderCode* code = shader.variants.GetCode(i);
    if (code == nullptr || code->GetDeviceShader() != nullptr || code->GetCodeSize(0) <= 0) continue;
    TERef made;
    const HRESULT result = vertex ? device->CreateVertexShader(made, code->GetCode(0), code->GetCodeSize(0))
                                  : device->CreatePixelShader(made, code->GetCode(0), code->GetCodeSize(0));
    if (result < 0 || made.Get() == nullptr) {
      DebugPrintf("ArtistCustom: the saved variant \"%s\" cannot be made on the device\n", 4,
                  shader.GetSecondName().CStr() ? shader.GetSecondName().CStr() : "");
      continue;
    }
    code->SetDeviceShader(made.Get());
  }
}

}  // namespace

// ---- Options -------------------------------------------------------------------------------

void TREArtistCustomMOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue*) {
  if (request->operation == kPropertySet && owner != nullptr) owner->refresh = 1;
}

void TREArtistCustomMReflectionOption::AttachToMaterial(TREArtistCustomMR* resource) {
  TREArtistCustomMOption::AttachToMaterial(resource);
  resource->RegisterOptionLink(&link, kTextureRoleReflection);
}

HRESULT TREArtistCustomMReflectionOption::ResolveLinks() { return ResolveOptionLink(*this); }

HRESULT TREArtistCustomMReflectionOption::ReleaseLinks() {
  link.Detach();
  return 0;
}

void TREArtistCustomMReflectionOption::AcquireTextures() { AcquireLinkTexture(link, texture); }

void TREArtistCustomMReflectionOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeByteDefault(use, 0, 30);
  stream->SerializeEmbedded(&link, this, 31);
  stream->SerializeByteDefault(multiplier, 0, 32);
  stream->SerializeFloatDefault(fresnelMin, 0.0f, 33);
  stream->SerializeFloatDefault(fresnelMax, 1.0f, 34);
}

void TREArtistCustomMReflectionOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Use", kUseDescription, &use);
  answer.Bool("Multiplier", "True, if we're going to use the mask's r channel as a multiplier for the reflection.",
              &multiplier);
  answer.Member("Reflection map", "Link to the reflection texture we're going to use.", kPropertyTypeTextureLink,
                &link);
  answer.Float("Fresnel Min",
               "Minimum value in the fresnel calculation, indicating how dark the reflection can get.", &fresnelMin);
  answer.Float("Fresnel Max",
               "Minimum value in the fresnel calculation, indicating how bright the reflection can get.",
               &fresnelMax);
}

void TREArtistCustomMSpecularOption::AttachToMaterial(TREArtistCustomMR* resource) {
  TREArtistCustomMOption::AttachToMaterial(resource);
  resource->RegisterOptionLink(&link, kTextureRoleSpecular);
}

HRESULT TREArtistCustomMSpecularOption::ResolveLinks() { return ResolveOptionLink(*this); }

HRESULT TREArtistCustomMSpecularOption::ReleaseLinks() {
  link.Detach();
  return 0;
}

void TREArtistCustomMSpecularOption::AcquireTextures() { AcquireLinkTexture(link, texture); }

void TREArtistCustomMSpecularOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeByteDefault(use, 0, 30);
  stream->SerializeEmbedded(&link, this, 31);
  // Always written; an absent size leaves the value as it was.
  stream->SerializeBytes(&size, 4, 32, "i");
  stream->SerializeFloatDefault(strength, 1.0f, 33);
  stream->SerializeByteDefault(multiplier, 0, 34);
}

void TREArtistCustomMSpecularOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Use", kUseDescription, &use);
  answer.Float("Specular Size",
               "True, if we're going to use the mask's g channel as a multiplier for the specular highlight.", &size);
  answer.Member("Specular map", "Link to the specular texture we're going to use.", kPropertyTypeTextureLink, &link);
  answer.Float("Specular Strength", "Strength of the specular (1 is cheaper).", &strength);
  answer.Bool("SpecularMultiplier", "Power of the specular light.", &multiplier);
}

void TREArtistCustomMLODOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeByteDefault(use, 0, 30);
  stream->SerializeFloatDefault(fadeStart, 10.0f, 31);
  stream->SerializeFloatDefault(fadeRange, 10.0f, 32);
}

void TREArtistCustomMLODOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Use", kUseDescription, &use);
  answer.Float("Material Fade Start",
               "Distance at which the normal shader will start to fade towards the default shader.", &fadeStart);
  answer.Float("Material Fade Range", "Distance over which the normal shader is faded out.", &fadeRange);
  if (answer.IsSet()) {
    fadeStart = std::max(fadeStart, 0.0f);
    fadeRange = std::max(fadeRange, 0.0f);
  }
}

void TREArtistCustomMReliefOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeFloatDefault(strength, 1.0f, 30);
  stream->SerializeByteDefault(use, 0, 31);
}

void TREArtistCustomMReliefOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Relief", kUseDescription, &use);
  answer.Float("Relief Strength", "The strength of the relief (1 is cheaper).", &strength);
}

void TREArtistCustomMLightingOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeByteDefault(usePointLights, 1, 30);
  stream->SerializeByteDefault(useDirectionalLights, 1, 31);
  stream->SerializeIntDefault(pointLightCount, 2, 32);
  stream->SerializeIntDefault(directionalLightCount, 2, 33);
}

void TREArtistCustomMLightingOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Use Point Lights", "True, if point lights are to be used; false otherwise", &usePointLights);
  answer.Bool("Use Directional Lights", "True, if directional lights are to be used; false otherwise",
              &useDirectionalLights);
  LightCount(answer, "N.o. of per-pixel point lights",
             "The number directional lights that need to be calculated per-pixel (2 max).", usePointLights,
             &pointLightCount);
  LightCount(answer, "N.o. per-pixel directional lights",
             "The number point lights that need to be calculated per-pixel (2 max).", useDirectionalLights,
             &directionalLightCount);
}

void TREArtistCustomMWindOption::SerializeFields(TEStorageStream* stream) {
  TREArtistCustomMOption::SerializeFields(stream);
  stream->SerializeByteDefault(use, 0, 30);
  stream->SerializeFloatDefault(pulseCurvePower, 1.6f, 31);
}

void TREArtistCustomMWindOption::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREArtistCustomMOption::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Use", kUseDescription, &use);
  if (answer.Declare("Pulse Curve Power (1.0 - 32.0)", "", kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(pulseCurvePower));
    } else {
      const float power = FloatFromPropertyWord(answer.Word());
      // A NaN keeps the lower bound.
      pulseCurvePower = power > 32.0f ? 32.0f : (power >= 1.0f ? power : 1.0f);
    }
    answer.Answered();
  }
}

// ---- Variant lists -------------------------------------------------------------------------

void TREACVSListItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&shader, this, 10);
  stream->SerializeIntDefault(bits, 0, 11);
  stream->SerializeIntDefault(flags, 0, 12);
}

void TREACVSList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREACVSListItem::kClassId, this, 1);
}

void TREACPSListItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&shader, this, 10);
  stream->SerializeIntDefault(bits, 0, 11);
}

void TREACPSList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREACPSListItem::kClassId, this, 1);
}

// ---- TREArtistCustomMR ---------------------------------------------------------------------

TREArtistCustomMR::TREArtistCustomMR() {
  RegisterTextureLink(&diffuseLink, kTextureRoleDiffuse);
  RegisterTextureLink(&normalMapLink, kTextureRoleNormalMap);
  RegisterTextureLink(&maskLink, kTextureRoleMask);
  RegisterTextureLink(&glowLink, kTextureRoleGlow);
  TREArtistCustomMOption* const order[kOptionCount] = {&specular, &reflection,
                                                       &levelOfDetail, &relief, &lighting, &wind};
  for (TREArtistCustomMOption* option : order) options.Add(option);
  for (TREArtistCustomMOption* option : order) option->AttachToMaterial(this);
}

TREArtistCustomMR::~TREArtistCustomMR() {
  // The list holds references to embedded members: drop them first.
  options.SetCount(0);
  if (IsAttached()) DetachOwner(GetOwner());
}

void TREArtistCustomMR::SerializeFields(TEStorageStream* stream) {
  TREMaterialResource::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 30);
  stream->SerializeFloatDefault(blendValue, 1.0f, 31);
  stream->SerializeEnum(&depthWriteMode, 4, 32);
  stream->SerializeEmbedded(&diffuseLink, this, 33);
  stream->SerializeEmbedded(&normalMapLink, this, 34);
  stream->SerializeEmbedded(&maskLink, this, 35);
  stream->SerializeEmbedded(&vertexVariants, this, 36);
  stream->SerializeEmbedded(&pixelVariants, this, 37);
  stream->SerializeByteDefault(fog, 1, 38);
  stream->SerializeByteDefault(maskAlpha, 0, 39);
  // One id for two switches: the archive keeps the first value written and
  // a reader hands the stored byte to both.
  stream->SerializeByteDefault(weightsNeeded, 1, 40);
  stream->SerializeByteDefault(dither, 0, 40);
  stream->SerializeEmbedded(&glowLink, this, 41);
  stream->SerializeFloatDefault(glowStrength, 10.0f, 42);
  stream->SerializeByte(glowSelfIllumination, 43);
  for (int32_t i = 0; i < options.GetCount(); ++i) stream->SerializeEmbedded(Option(i), this, 100 + i);
}

void TREArtistCustomMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Diffuse Texture", "Texture link for the diffuse texture.", kPropertyTypeTextureLink, &diffuseLink);
  answer.Member("Normal map", "Texture link for the normal map texture.", kPropertyTypeTextureLink, &normalMapLink);
  answer.Member("Mask (Alpha/Spec/Relief)",
                "Texture link for the normal map texture (r = reflection multiplier; g = specular multiplier; b = "
                "relief height; a = mask alpha).",
                kPropertyTypeTextureLink, &maskLink);
  for (int32_t i = 0; i < options.GetCount(); ++i) {
    TREArtistCustomMOption* option = Option(i);
    answer.Member(option->GetDisplayName(), option->GetDescription(), kPropertyTypeArtistOption, option);
  }
  answer.Enum("Depth write mode", "Depth mode in which to write this material.", kPropertyTypeDepthWriteMode,
              &depthWriteMode);
  if (answer.Declare("Blend Mode", "Blend mode in which this material is rendered.", kPropertyTypeBlendMode)) {
    if (answer.IsGet())
      answer.SetWord(blendMode);
    else
      blendMode = static_cast<uint8_t>(answer.Word() & 0xFFu);
    answer.Answered();
  }
  answer.Float("Blend Value", "Blend value with which the material color alpha is multiplied.", &blendValue);
  answer.Bool("Fog", "True, if fog needs to be enabled during rendering; false otherwise.", &fog);
  answer.Bool("MaskAlpha", "True if we use the mask alpha to mask the alpha in the pixel shader; false otherwise.",
              &maskAlpha);
  answer.Bool("Dither", "True, if dithering is allowed in this shader; false otherwise.", &dither);
  answer.Bool("Weights needed",
              "True, if rigged meshes are to be rendered with this material; false otherwise. Only used for "
              "optimization purposes to save memory.",
              &weightsNeeded);
  answer.Bool("Refresh", "Set this to true if you want force a recompile of the material!", &refresh);
  answer.Member("Glow Map", "", kPropertyTypeTextureLink, &glowLink);
  answer.Float("Glow Strength (0-10)", "Glow Strenth (0=none 10=max)", &glowStrength);
  answer.Bool("Glow Self-Illumination", "Set to True to create self-illumination using the glow map.",
              &glowSelfIllumination);
  if (answer.IsSet()) refresh = 1;
}

HRESULT TREArtistCustomMR::AttachOwner(TEObject* owner) {
  if (IsAttached()) return E_FAIL;
  TREMaterialResource::AttachOwner(owner);
  for (int32_t i = 0; i < pixelVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i))) item->shader.AttachOwner(owner);
  for (int32_t i = 0; i < vertexVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i))) item->shader.AttachOwner(owner);
  return S_OK;
}

HRESULT TREArtistCustomMR::DetachOwner(TEObject* owner) {
  if (!IsAttached()) return E_FAIL;
  TREMaterialResource::DetachOwner(owner);
  for (int32_t i = 0; i < pixelVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i))) item->shader.DetachOwner(owner);
  for (int32_t i = 0; i < vertexVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i))) item->shader.DetachOwner(owner);
  return S_OK;
}

HRESULT TREArtistCustomMR::ResolveLinks() {
  const HRESULT result = TREMaterialResource::ResolveLinks();
  AttachArtistLink(diffuseLink, this, this);
  AttachArtistLink(normalMapLink, this, this);
  AttachArtistLink(maskLink, this, this);
  for (int32_t i = 0; i < options.GetCount(); ++i) Option(i)->ResolveLinks();
  return result;
}

HRESULT TREArtistCustomMR::ReleaseLinks() {
  diffuseLink.Detach();
  normalMapLink.Detach();
  maskLink.Detach();
  for (int32_t i = 0; i < options.GetCount(); ++i) Option(i)->ReleaseLinks();
  return TREMaterialResource::ReleaseLinks();
}

void TREArtistCustomMR::NewMaterial(TERef& holder) { holder.Adopt(new TREArtistCustomM); }

void TREArtistCustomMR::ReleaseDrawObjects() {
  for (TERef* texture : {&diffuseTexture, &normalMapTexture, &maskTexture, &glowTexture, &reflection.texture,
                         &specular.texture})
    *texture = nullptr;
  const auto release = [](TREShaderResource& shader) {
    for (int32_t i = 0; i < shader.variants.GetCount(); ++i)
      if (TREShaderCode* code = shader.variants.GetCode(i)) code->SetDeviceShader(nullptr);
  };
  for (int32_t i = 0; i < vertexVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i))) release(item->shader);
  for (int32_t i = 0; i < pixelVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i))) release(item->shader);
}

void TREArtistCustomM::Bind(TREArtistCustomMR* made) {
  resource = made;
  heldResource_ = made;
  ++made->liveMaterials;
}

TREArtistCustomM::~TREArtistCustomM() {
  auto* held = heldResource_.As<TREArtistCustomMR>();
  if (held && --held->liveMaterials == 0) held->ReleaseDrawObjects();
}

HRESULT TREArtistCustomMR::CreateMaterial(TERef& holder) {
  NewMaterial(holder);
  AcquireLinkTexture(diffuseLink, diffuseTexture);
  AcquireLinkTexture(normalMapLink, normalMapTexture);
  AcquireLinkTexture(maskLink, maskTexture);
  // The glow-map link stays unattached between creations: it is attached
  // only for this lookup.
  AttachArtistLink(glowLink, this, this);
  AcquireLinkTexture(glowLink, glowTexture);
  glowLink.Detach();
  if (auto* material = holder.As<TREArtistCustomM>()) material->Bind(this);
  for (int32_t i = 0; i < options.GetCount(); ++i) Option(i)->AcquireTextures();
  if (vertexVariants.GetCount() > 0 && pixelVariants.GetCount() > 0 && !refresh) {
    TREResourceManager* manager = IsAttached() ? dynamic_cast<TREResourceManager*>(GetOwner()) : nullptr;
    if (TREDevice* device = manager ? manager->GetDevice() : nullptr) {
      for (int32_t i = 0; i < vertexVariants.GetCount(); ++i)
        if (auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i)))
          MakeSavedVariantShaders(item->shader, true, device);
      for (int32_t i = 0; i < pixelVariants.GetCount(); ++i)
        if (auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i)))
          MakeSavedVariantShaders(item->shader, false, device);
    }
    return S_OK;
  }

  refresh = 0;
  TEObject* owner = GetOwner();
  for (int32_t i = 0; i < pixelVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i))) item->shader.DetachOwner(owner);
  for (int32_t i = 0; i < vertexVariants.GetCount(); ++i)
    if (auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i))) item->shader.DetachOwner(owner);
  pixelVariants.SetCapacity(0);
  vertexVariants.SetCapacity(0);
  const int32_t positions[2] = {weightsNeeded ? kArtistVariantWeight : 0, wind.use ? kArtistVariantWindPulse : 0};
  for (int32_t flags : SpreadKeys(positions)) BuildShaderVariants(true, flags);
  BuildShaderVariants(false, 0);
  return S_OK;
}

void TREArtistCustomMR::BuildShaderVariants(bool vertex, int32_t flags) {
  const bool pointLights = vertex ? lighting.usePointLights != 0 : lighting.PointLightCount() > 0;
  const int32_t positions[2] = {pointLights ? kArtistVariantPointLight : 0, dither ? kArtistVariantDither : 0};
  TEObject* owner = IsAttached() ? GetOwner() : nullptr;
  for (int32_t bits : SpreadKeys(positions)) {
    TERef hold;
    if (vertex) {
      auto* item = new TREACVSListItem;
      hold.Adopt(item);
      GenerateVertexShaderSource(this, &item->shader, bits, flags);
      if (owner != nullptr) item->shader.AttachOwner(owner);
      item->bits = bits;
      item->flags = flags;
      vertexVariants.Add(item);
    } else {
      auto* item = new TREACPSListItem;
      hold.Adopt(item);
      GeneratePixelShaderSource(this, &item->shader, bits);
      item->bits = bits;
      if (owner != nullptr) item->shader.AttachOwner(owner);
      pixelVariants.Add(item);
    }
  }
}

TEObject* TREArtistCustomMR::FindVertexShaderVariant(int32_t flags, int32_t bits) const {
  for (int32_t i = 0; i < vertexVariants.GetCount(); ++i) {
    auto* item = static_cast<TREACVSListItem*>(vertexVariants.GetItem(i));
    if (item != nullptr && item->flags == flags && item->bits == bits) return VariantProgram(item->compiledShader, item->shader);
  }
  return nullptr;
}

TEObject* TREArtistCustomMR::FindPixelShaderVariant(int32_t bits) const {
  for (int32_t i = 0; i < pixelVariants.GetCount(); ++i) {
    auto* item = static_cast<TREACPSListItem*>(pixelVariants.GetItem(i));
    if (item != nullptr && item->bits == bits) return VariantProgram(item->compiledShader, item->shader);
  }
  return nullptr;
}

void RegisterArtistCustomClasses() {
  RegisterObjectClass<TREArtistCustomMR>();
  RegisterObjectClass<TREACVSListItem>();
  RegisterObjectClass<TREACVSList>();
  RegisterObjectClass<TREACPSListItem>();
  RegisterObjectClass<TREACPSList>();
}
