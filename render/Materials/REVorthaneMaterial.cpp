/*
 * Carries a surface from its stored settings to the device in three stages. The resource reads and
 * edits the values and texture links, and CreateMaterial copies them into a live material. That
 * material's CreateShaderInstance allocates a shader object, fills it and files it into the
 * renderer's rows, or hands the mesh to the vertex-lit path when per-pixel lighting is off.
 * PrepareForBucket then gives the filed object its sort key, and Draw sends its textures,
 * constants and programs to the device. Both look their program numbers up in ReflectivePrograms,
 * so that table must be filled before either runs.
 */
#include "render/Materials/REVorthaneMaterial.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

// A glow at or below this strength gets no row 5 entry, which spares a draw that would add next to
// nothing.
constexpr float kVorthaneGlowThreshold = 0.001f;

}  // namespace

// ---- Resource ------------------------------------------------------------------------------

TREVorthaneMR::TREVorthaneMR() {
  RegisterTextureLink(&normalMap, kTextureRoleNormalMap);
  RegisterTextureLink(&reflectionMap, kTextureRoleReflection);
  RegisterTextureLink(&mask, kTextureRoleNone);
}

void TREVorthaneMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeEmbedded(&normalMap, this, 42);
  stream->SerializeEmbedded(&reflectionMap, this, 43);
  stream->SerializeEmbedded(&mask, this, 44);
  stream->SerializeFloat(specularSize, 47);
  // The stream call works on a signed integer while the field is unsigned, so the value passes
  // through a local. The copy back afterwards is what brings a loaded colour into the field.
  int32_t colour = static_cast<int32_t>(specularColour);
  stream->SerializeIntDefault(colour, 0xffffff, 48);
  specularColour = static_cast<uint32_t>(colour);
  stream->SerializeFloatDefault(specularStrength, 1.0f, 52);
  stream->SerializeFloatDefault(reflectionStrength, 1.0f, 53);
}

void TREVorthaneMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The shared custom properties are answered by this helper and not by the base AccessProperty;
  // the diffuse link is declared below with the other textures.
  AccessCustomProperties(request, value);
  TEPropertyAnswer a(request, value);
  a.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  a.Member("Normal Map", "", kPropertyTypeTextureLink, &normalMap);
  a.Member("Reflection Map", "", kPropertyTypeTextureLink, &reflectionMap);
  a.Member("Mask", "", kPropertyTypeTextureLink, &mask);
  a.Color("Specular Color", "", &specularColour);
  a.Float("Specular Size", "", &specularSize);
  a.Float("Specular Strength", "", &specularStrength);
  a.Float("Reflection Strength", "Multiplier over the reflection.", &reflectionStrength);
  if (a.Declare("Blend Mode", "", kPropertyTypeBlendMode)) {
    if (a.IsGet())
      a.SetWord(blendMode);
    else
      blendMode = static_cast<uint8_t>(a.Word() & 0xFFu);
    // The mode is stored in one byte, so a set keeps the low eight bits of the word: 0x104 would
    // be stored as 4.
    a.Answered();
  }
  a.Float("Blend Value", "", &blendValue);
}

HRESULT TREVorthaneMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  // The links are attached even when the base step failed, and the caller still gets the base
  // step's result.
  sm::AttachLinks(this, {&normalMap, &reflectionMap, &mask});
  return result;
}

HRESULT TREVorthaneMR::ReleaseLinks() {
  const HRESULT result = TRECustomMR::ReleaseLinks();
  normalMap.Detach();
  reflectionMap.Detach();
  mask.Detach();
  return result;
}

void TREVorthaneMR::NewMaterial(TERef& holder) { holder.Adopt(new TREVorthaneM); }

HRESULT TREVorthaneMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREVorthaneM>();
  // A holder with some other kind of material is not an error: the base result is returned and
  // none of the values below are copied.
  if (m == nullptr) return result;
  TREColor colour;
  UnpackColor(specularColour, &colour);
  m->blendMode = blendMode;
  m->blendValue = blendValue;
  m->specularSize = specularSize;
  m->specularColour[0] = colour.r;
  m->specularColour[1] = colour.g;
  m->specularColour[2] = colour.b;
  m->specularColour[3] = colour.a;
  m->specularStrength = specularStrength;
  m->reflectionStrength = reflectionStrength;
  for (auto [link, texture] :
       {std::pair{&normalMap, &m->normalMap}, {&reflectionMap, &m->reflectionMap}, {&mask, &m->mask}})
    if (!link->GetReference().IsEmpty()) result = sm::TakeLinkTexture(*link, *texture);
  return result;
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREVorthaneM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject,
                                           const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr || renderer == nullptr) return -1;
  // A draw without a world matrix is measured as if the mesh stood untransformed at the origin.
  const float distance =
      MaterialCameraDistance(renderer, *mesh, params.world ? *params.world : IdentityMatrix(), 0.0f);
  // The fallback builds its own instance, so this test comes before the allocation and leaves
  // nothing to release. Of the three extra textures it receives the mask alone.
  if (!(renderer->effectFlags[1] & TRERenderer::kLitMaterials))
    return CreateVertexLitInstance(renderer, meshObject, params, distance, blendValue, blendMode,
                                   sm::TextureOf(mask));
  auto* s = sm::Allocate<TREVorthaneS>(renderer);
  if (s == nullptr) return -1;
  // From the allocation on, this method holds a reference to the shader object, so the failure
  // path has to give it back before returning.
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // The shader object holds plain pointers; the counted references stay with the material.
  s->normalMap = sm::TextureOf(normalMap);
  s->reflectionMap = sm::TextureOf(reflectionMap);
  s->mask = sm::TextureOf(mask);
  s->specularSize = specularSize;
  for (int32_t i = 0; i < 4; ++i) s->specularColour[i] = specularColour[i];
  s->specularStrength = specularStrength;
  s->reflectionStrength = reflectionStrength;
  s->cameraDistance = params.distanceOffset + distance;
  // Never faded, always in both shadow maps.
  s->shadowFlags = 3;
  // Set after FillCustomPart so that a fade worked out there cannot survive; Draw passes this
  // value to ApplyAlphaMode.
  s->fade = 1.0f;
  // Always a colour row, whatever the pass flags.
  if (s->colour.w == 1.0f && (blendMode == kMaterialBlendOpaque || blendMode == kMaterialBlendAlphaTested)) {
    // Row 0 needs a colour alpha of exactly 1 as well as an opaque or alpha-tested mode. An opaque
    // material with alpha 0.5 goes to row 4 instead, and its mode becomes alpha blending there.
    // Only the shader object's mode changes, so the material is still opaque for its next draw.
    renderer->FileShader(s, 0);
  } else {
    if (blendMode == kMaterialBlendOpaque || blendMode == kMaterialBlendAlphaTested) s->blendMode = kMaterialBlendAlpha;
    renderer->FileShader(s, 4);
  }
  if (s->glow != nullptr && s->glowStrength > kVorthaneGlowThreshold) renderer->FileShader(s, 5);
  if (params.drawFlags & 4u) renderer->FileShader(s, 12);
  if (s->shadowFlags & 2) renderer->FileShader(s, 7);
  if (s->shadowFlags & 1) renderer->FileShader(s, 6);
  if (params.drawFlags & 2u) renderer->FileShader(s, 10);
  // Gives up this method's own reference, and so must follow the last use of the object.
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object -------------------------------------------------------------------------

void TREVorthaneS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  const TREReflectivePrograms& p = ReflectivePrograms();
  const int32_t vertex = VertexKind() != 0 ? p.vorthaneW2Vertex : p.vorthaneVertex;
  // Example: vertex program 0x12, pixel program 0x34 and declaration 5 give the key 0x12340500, so
  // objects that share programs and vertex layout get equal keys. Each number is cut to its low
  // byte.
  sortDepth = 0.0f;
  sortState = (static_cast<uint32_t>(vertex & 0xFF) << 24) | (static_cast<uint32_t>(p.vorthanePixel & 0xFF) << 16) |
              ((sm::DeclarationId(mesh) & 0xFFu) << 8);
}

HRESULT TREVorthaneS::Draw(TRERenderer* r, TREDevice* d) {
  const TREReflectivePrograms& p = ReflectivePrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(d->FlushPixelShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(1, normalMap));
  VT_CHECKED(d->SetTexture(2, ReflectionMapOrDefault(r, reflectionMap)));
  VT_CHECKED(d->SetTexture(3, mask));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  // Works on a copy because ApplyAlphaMode may change the colour, and the same object can be drawn
  // again from another row.
  TEVector4 c = colour;
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  TEVector4 registers[4];
  for (int32_t row = 0; row < 3; ++row) registers[row] = {world[row][0], world[row][1], world[row][2], world[row][3]};
  registers[3] = c;
  VT_CHECKED(d->SetVertexShaderConstants(16, registers, 4));
  const TEVector4 values = {specularSize, reflectionStrength, 0.0f, specularStrength};
  VT_CHECKED(d->SetPixelShaderConstants(10, &values, 1));
  VT_CHECKED(d->SelectVertexShader(VertexKind() != 0 ? p.vorthaneW2Vertex : p.vorthaneVertex, 1));
  // With colour writes off the lit result would not reach the target, so the plain texture program
  // takes its place.
  VT_CHECKED(d->SelectPixelShader(d->colorWriteEnable ? p.vorthanePixel : g_engineShaders.texturePixel, 1));
  return DrawMesh(d);
}
