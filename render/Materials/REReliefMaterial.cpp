/*
 * Loads the settings of a relief surface, makes its live material and draws it per pixel, or hands
 * it to the vertex-lit fallback. The resource copies values and textures into the material, whose
 * CreateShaderInstance fills a shader object and enters it in the render rows. Draw then sets
 * blend and alpha test states itself, and may change the object's own blend mode when an opaque
 * surface is fading. Program ids come from SurfacePrograms and must be registered before drawing
 * or sorting.
 */
#include "render/Materials/REReliefMaterial.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

constexpr float kReliefRowTwoFloor = 0.00001f;
// Alpha reference for the alpha-tested mode, which includes opaque surfaces while they fade. The
// smaller value below serves the alpha and additive modes.
constexpr float kReliefMaskedReference = 0.7f;
constexpr float kReliefBlendReference = 0.003937008f;

}  // namespace

// ---- Resource ----------------------------------------------------------------------------

TREReliefMR::TREReliefMR() {
  RegisterTextureLink(&normalMap, kTextureRoleNormalMap);
  // This link is registered, stored, attached and detached like the others, but CreateMaterial
  // does not pass it on, so it has no effect on the drawn surface.
  RegisterTextureLink(&unusedRole4, kTextureRoleReflection);
  RegisterTextureLink(&mask, kTextureRoleMask);
  RegisterTextureLink(&specularMap, kTextureRoleSpecular);
}

void TREReliefMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeEmbedded(&normalMap, this, 42);
  stream->SerializeEmbedded(&unusedRole4, this, 43);
  stream->SerializeEmbedded(&mask, this, 44);
  stream->SerializeFloat(reliefStrength, 45);
  stream->SerializeFloat(specularSize, 47);
  stream->SerializeEmbedded(&specularMap, this, 49);
  // Both fields carry the fade start; the range is not stored and reads
  // back as -1.
  stream->SerializeFloatDefault(fadeStart, -1.0f, 50);
  stream->SerializeFloatDefault(fadeStart, -1.0f, 51);
  // Writing leaves the range in memory untouched; only a read resets it.
  if (stream->HasMode(kStorageModeRead)) fadeRange = -1.0f;
}

void TREReliefMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer a(request, value);
  a.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  a.Member("NormalMap", "", kPropertyTypeTextureLink, &normalMap);
  a.Member("Specular Color", "", kPropertyTypeTextureLink, &specularMap);
  a.Member("Mask (Alpha/Spec/Relief)", "", kPropertyTypeTextureLink, &mask);
  a.Float("Specular Size", "", &specularSize);
  a.Float("Relief Strength", "", &reliefStrength);
  if (a.Declare("Blend Mode", "", kPropertyTypeBlendMode)) {
    if (a.IsGet())
      a.SetWord(blendMode);
    else
      blendMode = static_cast<uint8_t>(a.Word() & 0xFFu);
    a.Answered();
  }
  a.Float("Blend Value", "", &blendValue);
  a.Float("Material Fade Start", "", &fadeStart);
  a.Float("Material Fade Range", "", &fadeRange);
}

HRESULT TREReliefMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  sm::AttachLinks(this, {&normalMap, &unusedRole4, &specularMap, &mask});
  return result;
}

HRESULT TREReliefMR::ReleaseLinks() {
  normalMap.Detach();
  unusedRole4.Detach();
  specularMap.Detach();
  mask.Detach();
  return TRECustomMR::ReleaseLinks();
}

void TREReliefMR::NewMaterial(TERef& holder) { holder.Adopt(new TREReliefM); }

HRESULT TREReliefMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREReliefM>();
  if (m == nullptr) return result;
  m->blendMode = blendMode;
  m->blendValue = blendValue;
  m->specularSize = specularSize;
  m->reliefStrength = reliefStrength;
  m->fadeStart = fadeStart;
  m->fadeRange = fadeRange;
  // The value returned is that of the last link that names a texture, in the order normal,
  // specular, mask. With a normal map and a mask set, the mask's result is reported; with all
  // three empty, the base's result stands.
  for (auto [link, texture] :
       {std::pair{&normalMap, &m->normalMap}, {&specularMap, &m->specularMap}, {&mask, &m->mask}})
    if (!link->GetReference().IsEmpty()) result = sm::TakeLinkTexture(*link, *texture);
  return result;
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREReliefM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr || renderer == nullptr) return -1;
  // Only the vertex-lit fallback uses this distance. A missing world matrix is treated as
  // identity.
  const float distance =
      MaterialCameraDistance(renderer, *mesh, params.world ? *params.world : IdentityMatrix(), 0.0f);
  if (!(renderer->effectFlags[1] & TRERenderer::kLitMaterials))
    return CreateVertexLitInstance(renderer, meshObject, params, distance, blendValue, blendMode,
                                   sm::TextureOf(mask));
  auto* s = sm::Allocate<TREReliefS>(renderer);
  if (s == nullptr) return -1;
  // From here on the object has to be released on every way out, on failure as well as after it
  // has been entered.
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  s->normalMap = sm::TextureOf(normalMap);
  s->mask = sm::TextureOf(mask);
  s->specularMap = sm::TextureOf(specularMap);
  s->specularSize = specularSize;
  s->reliefStrength = reliefStrength;
  // With this fixed at 1, UseRowTwoOverride depends on the specular size alone: 8 passes the floor
  // and 0 does not.
  s->third = 1.0f;
  // The object's fields are complete before this call because the release that follows ends this
  // function's hold on it.
  sm::EnterCustomRows(s, blendMode, renderer, *this, blendValue, params);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object ---------------------------------------------------------------------------

bool TREReliefS::UseRowTwoOverride() { return third > kReliefRowTwoFloor && specularSize > kReliefRowTwoFloor; }

HRESULT TREReliefS::Draw(TRERenderer*, TREDevice* d) {
  const TRESurfacePrograms& p = SurfacePrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(d->FlushPixelShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(1, normalMap));
  VT_CHECKED(d->SetTexture(2, mask));
  // Stage 3 is not set by this draw; the specular map goes to stage 4.
  VT_CHECKED(d->SetTexture(4, specularMap));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  VT_CHECKED(UploadGlowConstant(d));
  // An opaque surface at fade 0.5 is drawn alpha-tested instead. Both writes stay on the object,
  // so drawing it again skips this test but still finds faded set.
  if (blendMode == kMaterialBlendOpaque && fade < 1.0f) {
    blendMode = kMaterialBlendAlphaTested;
    faded = 1;
  }
  // The switch may force alpha to 1 in this copy, so it has to run before UploadObjectConstants;
  // the object's own colour is kept.
  TEVector4 c = colour;
  switch (blendMode) {
    case kMaterialBlendOpaque:
      VT_CHECKED(d->SetBlendMode(0));
      VT_CHECKED(d->SetAlphaTestEnable(0));
      c.w = 1.0f;
      break;
    case kMaterialBlendAlphaTested:
      VT_CHECKED(d->SetBlendMode(0));
      VT_CHECKED(d->SetAlphaTestEnable(1));
      d->SetAlphaReference(kReliefMaskedReference);
      c.w = 1.0f;
      break;
    // The mode number goes straight to the device, and the colour keeps its own alpha, unlike in
    // the two modes above.
    case kMaterialBlendAlpha:
    case kMaterialBlendAdditive:
      VT_CHECKED(d->SetBlendMode(blendMode));
      VT_CHECKED(d->SetAlphaTestEnable(1));
      d->SetAlphaReference(kReliefBlendReference);
      break;
    // Other modes set neither blending nor alpha test here and draw with whatever the device
    // already has.
    default:
      break;
  }
  VT_CHECKED(UploadObjectConstants(d, c, faded != 0));
  // The order is the reverse of the reflective per-pixel draw: c10 holds the surface values and
  // c11 the fade. A fade of -0.4 is sent as (0.4, -1, 0.99, 0).
  const TEVector4 pixel[2] = {
      {specularSize, reliefStrength, third, 0.0f},
      fade >= 0.0f ? TEVector4{fade, 1.0f, -0.01f, 0.0f} : TEVector4{-fade, -1.0f, 0.99f, 0.0f}};
  d->SetPixelShaderConstants(10, pixel, 2);
  // One program id serves both vertex kinds, and the second argument tells them apart: 4 for a
  // nonzero kind, 1 for zero.
  VT_CHECKED(d->SelectVertexShader(p.reliefVertex, VertexKind() != 0 ? 4 : 1));
  if (d->colorWriteEnable)
    d->SelectPixelShader(p.reliefPixel, faded ? 2 : 1);
  else
    d->SelectPixelShader(g_engineShaders.texturePixel, 1);
  return DrawMesh(d);
}

void TREReliefS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  // These four buckets are keyed by state; all others keep the base class's sorting.
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  const TRESurfacePrograms& p = SurfacePrograms();
  // A constant depth makes distance equal among these objects. The key is built from the program
  // pair and the vertex declaration, so surfaces sharing a declaration get the same key whatever
  // their textures.
  sortDepth = 0.0f;
  sortState = surfacematerial::StateKey(p.reliefVertex, p.reliefPixel, surfacematerial::DeclarationId(mesh));
}
