// The families' material resources: stored fields, properties, links and
// the live materials they create.
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REShaderProgram.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Resources/RETextureResource.h"

namespace {

// RegisterMaterialProgramNames fills this one record and MaterialPrograms() hands it out by const
// reference, so a caller that keeps the reference also sees ids registered afterwards.
TREMaterialPrograms g_programs;

// The device texture of the link's target into the holder: 0 with nothing
// to take; the texture resource's failure otherwise.
HRESULT TakeTexture(TREMaterialTextureLink& link, TERef& out) {
  if (link.GetReference().IsEmpty()) return S_OK;
  TEResource* target = link.GetResource();
  // This class check is what permits the static_cast below. A link to a resource of another class
  // counts as nothing to take: the holder keeps what it had and the caller sees success.
  if (target == nullptr || !target->IsKindOf(TRETextureResource::kClassId)) return S_OK;
  return static_cast<TRETextureResource*>(target)->GetTexture(out);
}

void AttachLinks(TEResource* owner, std::initializer_list<TEResourceLink*> links) {
  // The owner's own owner is used as the manager only when its class id says it is one, which the
  // cast relies on. Otherwise the links are still attached, with a null manager and the owner's
  // library.
  auto* manager = owner->GetOwner() && owner->GetOwner()->IsKindOf(TEResourceManager::kClassId)
                      ? static_cast<TEResourceManager*>(owner->GetOwner())
                      : nullptr;
  for (TEResourceLink* link : links) link->Attach(owner, manager, owner->GetLibrary());
}

// A written blend mode keeps its low byte.
void BlendModeProperty(TEPropertyAnswer& answer, uint8_t* mode) {
  // When Declare returns false the mode is left untouched and nothing is marked as answered. A
  // written word of 0x102 is stored as 2.
  if (!answer.Declare("Blend Mode", "", kPropertyTypeBlendMode)) return;
  if (answer.IsGet())
    answer.SetWord(*mode);
  else
    *mode = static_cast<uint8_t>(answer.Word() & 0xFFu);
  answer.Answered();
}

}  // namespace

const TREMaterialPrograms& MaterialPrograms() { return g_programs; }

void RegisterMaterialProgramNames() {
  // Vertex and pixel names go through separate registration calls, so "Default" or "Shimmer" can
  // stand in both. The spelling matters: the default programs' second variants end in "_W2", while
  // the shadow map ones end in plain "W2".
  TREMaterialPrograms& p = g_programs;
  p.defaultVertex = RegisterVertexShaderName("Default");
  p.defaultW2Vertex = RegisterVertexShaderName("Default_W2");
  p.defaultVLVertex = RegisterVertexShaderName("DefaultVL");
  p.defaultVLW2Vertex = RegisterVertexShaderName("DefaultVL_W2");
  p.defaultPPLVertex = RegisterVertexShaderName("DefaultPPL");
  p.defaultPPLW2Vertex = RegisterVertexShaderName("DefaultPPL_W2");
  p.interfaceCustomBlendVertex = RegisterVertexShaderName("InterfaceCustomBlend");
  p.shimmerVertex = RegisterVertexShaderName("Shimmer");
  p.shadowMapVertex = RegisterVertexShaderName("ShadowMap");
  p.shadowMapW2Vertex = RegisterVertexShaderName("ShadowMapW2");
  p.shadowMapTex0Vertex = RegisterVertexShaderName("ShadowMapTex0");
  p.shadowMapTex0W2Vertex = RegisterVertexShaderName("ShadowMapTex0W2");
  p.defaultPixel = RegisterPixelShaderName("Default");
  p.defaultVLPixel = RegisterPixelShaderName("DefaultVL");
  p.defaultVLMaskedPixel = RegisterPixelShaderName("DefaultVL_Masked");
  p.defaultPPLPixel = RegisterPixelShaderName("DefaultPPL");
  p.waterReflectivePixel = RegisterPixelShaderName("WaterReflective");
  p.shimmerPixel = RegisterPixelShaderName("Shimmer");
  p.interfaceCustomBlendPixel = RegisterPixelShaderName("InterfaceCustomBlend");
  p.fillPixel = RegisterPixelShaderName("Fill");
  p.fillMaskedPixel = RegisterPixelShaderName("FillMasked");
  p.shadowMapPixel = RegisterPixelShaderName("ShadowMap");
  p.shadowMapMaskedPixel = RegisterPixelShaderName("ShadowMapMasked");
  p.shadowMapDPixel = RegisterPixelShaderName("ShadowMapD");
  p.shadowMapMaskedDPixel = RegisterPixelShaderName("ShadowMapMaskedD");
}

// ---- TRECustomMR ---------------------------------------------------------------------

TRECustomMR::TRECustomMR() {
  // Base constructors run first, so these two links are registered ahead of those a derived
  // resource adds in its own constructor.
  RegisterTextureLink(&diffuse, kTextureRoleDiffuse);
  RegisterTextureLink(&glow, kTextureRoleGlow);
}

void TRECustomMR::SerializeFields(TEStorageStream* stream) {
  // The base's fields go first, then 30 to 35 here; the derived resources number theirs from 40. A
  // number has a meaning only within its class: 42 is a colour component in TREFillMR but the
  // normal map link in TREMetalMR.
  TREMaterialResource::SerializeFields(stream);
  stream->SerializeEmbedded(&diffuse, this, 30);
  stream->SerializeEnum(&depthWriteMode, 4, 31);
  stream->SerializeEmbedded(&glow, this, 32);
  stream->SerializeFloatDefault(glowStrength, 0.0f, 33);
  stream->SerializeByte(glowSelfIllumination, 34);
  stream->SerializeByte(earlyTransparent, 35);
}

void TRECustomMR::AccessCustomProperties(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  // The diffuse link is not answered here. Derived resources answer these shared properties first
  // and then offer diffuse under their own label, "Diffuse Texture" or "Alpha Mask".
  answer.Enum("Depth write mode", "Depth mode on which to write this material.", kPropertyTypeDepthWriteMode,
              &depthWriteMode);
  answer.Member("Glow Map", "", kPropertyTypeTextureLink, &glow);
  answer.Float("Glow Strength",
               "Glow Strenth where 0 - 3 = amount of shadow override and higher is more intensity)", &glowStrength);
  answer.Bool("Glow Self-Illumination", "Set to True to create self-illumination using the glow map.",
              &glowSelfIllumination);
  answer.Bool("Early Transparent", "Set to True to render the material BEHIND all other transparents.",
              &earlyTransparent);
}

void TRECustomMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
}

HRESULT TRECustomMR::ResolveLinks() {
  // The base's result is only kept for the return: this class's links are attached even when the
  // base reports a failure.
  const HRESULT result = TREMaterialResource::ResolveLinks();
  AttachLinks(this, {&diffuse, &glow});
  return result;
}

HRESULT TRECustomMR::ReleaseLinks() {
  // Release runs in the reverse order of ResolveLinks: the links of this class are detached before
  // the base lets go of its own.
  diffuse.Detach();
  glow.Detach();
  return TREMaterialResource::ReleaseLinks();
}

// Derived resources override this to choose the live class. CreateMaterial calls it and then fills
// the shared part through TRECustomM, so an override must adopt something that answers to that
// class.
void TRECustomMR::NewMaterial(TERef& holder) { holder.Adopt(new TRECustomM); }

HRESULT TRECustomMR::CreateMaterial(TERef& holder) {
  NewMaterial(holder);
  auto* material = holder.As<TRECustomM>();
  if (material == nullptr) return -1;
  // The result is held back until the plain fields are copied. After a failed diffuse fetch the
  // holder therefore still has a material with its settings but without a glow map, and it is up
  // to the caller to drop it.
  const HRESULT result = TakeTexture(diffuse, material->diffuse);
  material->depthWriteMode = depthWriteMode;
  material->glowStrength = glowStrength;
  material->glowSelfIllumination = glowSelfIllumination;
  material->earlyTransparent = earlyTransparent;
  if (result < 0) return result;
  // Without a glow link the diffuse fetch's own result goes back; TakeTexture would replace it
  // with S_OK.
  return glow.GetReference().IsEmpty() ? result : TakeTexture(glow, material->glow);
}

// ---- TRECustomDefaultMR --------------------------------------------------------------

void TRECustomDefaultMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  // The blend mode is stored as a single byte, and the blend value defaults to 1. TREFillMR and
  // the metal resources use the same numbers, 40 and 41, for this pair.
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
}

void TRECustomDefaultMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  BlendModeProperty(answer, &blendMode);
  answer.Float("Blend Value", "", &blendValue);
}

void TRECustomDefaultMR::NewMaterial(TERef& holder) { holder.Adopt(new TRECustomDefaultM); }

HRESULT TRECustomDefaultMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  // The base has already made the material through the overridden NewMaterial. A live class that
  // does not answer to TRECustomDefaultM goes without the blend settings, and the base's result is
  // still returned.
  if (auto* material = holder.As<TRECustomDefaultM>()) {
    material->blendMode = blendMode;
    material->blendValue = blendValue;
  }
  return result;
}

void TREDefaultMR::NewMaterial(TERef& holder) { holder.Adopt(new TREDefaultM); }
void TREDefaultVLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREDefaultVLM); }
void TRECustomBlendMR::NewMaterial(TERef& holder) { holder.Adopt(new TRECustomBlendM); }

// ---- TREDefaultPPLMR -----------------------------------------------------------------

TREDefaultPPLMR::TREDefaultPPLMR() { RegisterTextureLink(&normalMap, kTextureRoleNormalMap); }

void TREDefaultPPLMR::SerializeFields(TEStorageStream* stream) {
  TRECustomDefaultMR::SerializeFields(stream);
  stream->SerializeEmbedded(&normalMap, this, 50);
}

void TREDefaultPPLMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TRECustomDefaultMR::AccessProperty(request, value);
  // The parent has already handled the request with an answer object of its own; this second one
  // works on the same request and value to add the normal map.
  TEPropertyAnswer answer(request, value);
  answer.Member("NormalMap", "", kPropertyTypeTextureLink, &normalMap);
}

HRESULT TREDefaultPPLMR::ResolveLinks() {
  // The parent call attaches diffuse and glow, so only the link this class adds is listed here.
  const HRESULT result = TRECustomDefaultMR::ResolveLinks();
  AttachLinks(this, {&normalMap});
  return result;
}

HRESULT TREDefaultPPLMR::ReleaseLinks() {
  normalMap.Detach();
  return TRECustomDefaultMR::ReleaseLinks();
}

void TREDefaultPPLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREDefaultPPLM); }

HRESULT TREDefaultPPLMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomDefaultMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* material = holder.As<TREDefaultPPLM>();
  // The normal map is optional: without a link the parent's result stands. A failed fetch below is
  // returned with the material still in the holder.
  if (material == nullptr || normalMap.GetReference().IsEmpty()) return result;
  return TakeTexture(normalMap, material->normalMap);
}

// ---- TREFillMR -----------------------------------------------------------------------

void TREFillMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  // The three colour components are separate fields, each defaulting to 1, so a stream that leaves
  // them at their defaults gives white.
  stream->SerializeFloatDefault(fillColour[0], 1.0f, 42);
  stream->SerializeFloatDefault(fillColour[1], 1.0f, 43);
  stream->SerializeFloatDefault(fillColour[2], 1.0f, 44);
}

void TREFillMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  // The inherited diffuse link serves as the alpha mask here; it is stored under the base's field
  // 30 and fetched by TRECustomMR::CreateMaterial like a diffuse texture.
  answer.Member("Alpha Mask", "", kPropertyTypeTextureLink, &diffuse);
  BlendModeProperty(answer, &blendMode);
  answer.Float("Blend Value", "", &blendValue);
  answer.Float("FillColorR", "", &fillColour[0]);
  answer.Float("FillColorG", "", &fillColour[1]);
  answer.Float("FillColorB", "", &fillColour[2]);
}

void TREFillMR::NewMaterial(TERef& holder) { holder.Adopt(new TREFillM); }

HRESULT TREFillMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  if (auto* material = holder.As<TREFillM>()) {
    material->blendMode = blendMode;
    material->blendValue = blendValue;
    for (int32_t i = 0; i < 3; ++i) material->fillColour[i] = fillColour[i];
  }
  return result;
}

// ---- TREShadowMR ---------------------------------------------------------------------

void TREShadowMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // Only the shared properties and the mask are offered: unlike TREFillMR, there is no blend mode,
  // blend value or colour.
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Alpha Mask", "", kPropertyTypeTextureLink, &diffuse);
}

void TREShadowMR::NewMaterial(TERef& holder) { holder.Adopt(new TREShadowM); }

void RegisterMaterialFamilyClasses() {
  // The program names come first, so the ids in MaterialPrograms() are set before any of these
  // classes is registered. Each live class is registered together with the resource that creates
  // it.
  RegisterMaterialProgramNames();
  RegisterObjectClass<TRECustomM>();
  RegisterObjectClass<TRECustomMR>();
  RegisterObjectClass<TRECustomDefaultM>();
  RegisterObjectClass<TRECustomDefaultMR>();
  RegisterObjectClass<TREDefaultM>();
  RegisterObjectClass<TREDefaultMR>();
  RegisterObjectClass<TREDefaultVLM>();
  RegisterObjectClass<TREDefaultVLMR>();
  RegisterObjectClass<TREDefaultPPLM>();
  RegisterObjectClass<TREDefaultPPLMR>();
  RegisterObjectClass<TRECustomBlendM>();
  RegisterObjectClass<TRECustomBlendMR>();
  RegisterObjectClass<TREFillM>();
  RegisterObjectClass<TREFillMR>();
  RegisterObjectClass<TREShadowM>();
  RegisterObjectClass<TREShadowMR>();
}
