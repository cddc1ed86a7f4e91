/*
 * Turns stored metal, waterfall and specular settings into live materials, and those into shader
 * objects that draw one mesh. A resource's CreateMaterial copies its settings and textures into a
 * TREMetalM or TREWaterfallV2M. For each draw, CreateShaderInstance picks a detail level from the
 * camera distance, fills a shader object and enters it in the renderer's rows. Draw and
 * DrawBucket5 later upload its constants and select program variants from its two fades. The
 * program ids live in one shared record, so RegisterMetalMaterialClasses must run before anything
 * is drawn.
 */
#include "render/Materials/REMetalMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"

namespace metalmaterial {
namespace {

namespace sm = surfacematerial;

// Strengths at or below this count as zero in UseRowTwoOverride.
constexpr float kRowTwoFloor = 0.00001f;
constexpr int32_t kGlowStage = 6;
constexpr int32_t kObjectRegister = 16;
constexpr int32_t kMetalPixelRegister = 10;
// Variant numbers are sums of these bits, and 1 stands for no bit set. Vertex and pixel variants
// are numbered separately: 4 means skinned for a vertex program but lodding for a pixel program.
constexpr int32_t kVariantSkinnedVertex = 4;
constexpr int32_t kVariantFadingVertex = 8;
constexpr int32_t kVariantFadingPixel = 2;
constexpr int32_t kVariantLoddingPixel = 4;

// A material fade scale is never below 1; NaN reads as 1.
float RaisedFadeScale(float scale) { return scale >= 1.0f ? scale : 1.0f; }

void BlendModeProperty(TEPropertyAnswer& answer, uint8_t* mode) {
  if (!answer.Declare("Blend Mode", "", kPropertyTypeBlendMode)) return;
  if (answer.IsGet())
    answer.SetWord(*mode);
  else
    *mode = static_cast<uint8_t>(answer.Word() & 0xFFu);
  answer.Answered();
}

void FadeScaleProperty(TEPropertyAnswer& answer, float* scale) {
  // A set goes through RaisedFadeScale, so writing 0.5 stores 1 and a later get answers 1.
  if (!answer.Declare("Material fade scale", "", kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*scale));
  else
    *scale = RaisedFadeScale(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

// The texture of each named link into the material, in order; the result
// of the last fetch made, else `result`.
HRESULT TakeTextures(std::initializer_list<std::pair<TREMaterialTextureLink*, TERef*>> links, HRESULT result) {
  for (auto [link, texture] : links)
    if (!link->GetReference().IsEmpty()) result = sm::TakeLinkTexture(*link, *texture);
  return result;
}

}  // namespace
}  // namespace metalmaterial

namespace {

// Filled at registration and read by the live materials and shader objects, both to select
// programs and to recognise the naked level by its id.
TREMetalPrograms g_metalPrograms;

}  // namespace

namespace mm = metalmaterial;
namespace sm = surfacematerial;

const TREMetalPrograms& MetalPrograms() { return g_metalPrograms; }

// ---- Fade record -------------------------------------------------------------------------

void TREShaderFadeValues::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(distance, -1.0f, 10);
  stream->SerializeFloatDefault(range, -1.0f, 11);
}

void TREShaderFadeValues::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Distance", "Starting distance to start fading from.", &distance);
  answer.Float("Range", "Range over which to range.", &range);
}

float TREShaderFadeValues::Compute(float x) const {
  if (x <= distance) return 1.0f;
  // Falls in a straight line from 1 at distance to 0 at distance + range: with 20 and 10, x = 25
  // gives 0.5. There is no upper limit, so a negative range can give more than 1: with both values
  // at -1, x = 0 gives 2. CreateShaderInstance caps the weight for that reason.
  return std::max(0.0f, 1.0f - (x - distance) / range);
}

// ---- Metal resource ----------------------------------------------------------------------

TREMetalMR::TREMetalMR() {
  RegisterTextureLink(&normalMap, kTextureRoleNormalMap);
  RegisterTextureLink(&reflection, kTextureRoleReflection);
  RegisterTextureLink(&mask, kTextureRoleMask);
  RegisterTextureLink(&specularMap, kTextureRoleSpecular);
}

void TREMetalMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeEmbedded(&normalMap, this, 42);
  stream->SerializeEmbedded(&reflection, this, 43);
  stream->SerializeEmbedded(&mask, this, 44);
  stream->SerializeFloat(spare[0], 45);
  stream->SerializeFloat(spare[1], 46);
  stream->SerializeFloat(specularSize, 47);
  stream->SerializeEmbedded(&specularMap, this, 49);
  stream->SerializeFloatDefault(specularStrength, 1.0f, 52);
  stream->SerializeFloatDefault(fadeScale, 1.0f, 53);
  stream->SerializeFloatDefault(reflectionStrength, 1.0f, 54);
  // Stored scales below 1 are raised on reading only; writing leaves the field as it is.
  // CreateMaterial raises the value once more, which covers a scale set on the field directly.
  if (stream->HasMode(kStorageModeRead)) fadeScale = mm::RaisedFadeScale(fadeScale);
}

void TREMetalMR::AccessMetalProperties(TEPropertyAnswer& a) {
  a.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  a.Member("NormalMap", "", kPropertyTypeTextureLink, &normalMap);
  a.Member("Mask (Alpha/Spec/Refl)", "", kPropertyTypeTextureLink, &mask);
  a.Member("Reflection Cubemap [forward only]", "", kPropertyTypeTextureLink, &reflection);
  a.Float("Specular Size", "", &specularSize);
  a.Float("Specular Strength", "", &specularStrength);
  a.Float("Reflection Strength", "Multiplier over the reflection.", &reflectionStrength);
  mm::BlendModeProperty(a, &blendMode);
  a.Float("Blend Value", "", &blendValue);
  mm::FadeScaleProperty(a, &fadeScale);
}

void TREMetalMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The shared custom properties are answered first. The metal ones sit in a method of their own
  // that takes the answer object.
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  AccessMetalProperties(answer);
}

HRESULT TREMetalMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  sm::AttachLinks(this, {&normalMap, &reflection, &mask});
  return result;
}

HRESULT TREMetalMR::ReleaseLinks() {
  normalMap.Detach();
  reflection.Detach();
  mask.Detach();
  return TRECustomMR::ReleaseLinks();
}

void TREMetalMR::NewMaterial(TERef& holder) { holder.Adopt(new TREMetalM); }

HRESULT TREMetalMR::CreateMaterial(TERef& holder) {
  // The base call creates the object through this class's NewMaterial and fetches diffuse and
  // glow; what follows adds the metal part to that same object.
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREMetalM>();
  if (m == nullptr) return result;
  m->blendMode = blendMode;
  m->blendValue = blendValue;
  m->specularSize = specularSize;
  m->reflectionStrength = reflectionStrength;
  m->specularStrength = specularStrength;
  m->fadeScale = mm::RaisedFadeScale(fadeScale);
  // The order decides the return value: the mask is fetched last, so when a mask is linked its
  // result is the one returned.
  return mm::TakeTextures({{&normalMap, &m->normalMap},
                       {&reflection, &m->reflection},
                       {&specularMap, &m->specularMap},
                       {&mask, &m->mask}},
                      result);
}

// ---- WaterfallV2 resource ----------------------------------------------------------------

void TREWaterfallV2MR::SerializeFields(TEStorageStream* stream) {
  TREMetalMR::SerializeFields(stream);
  const TEVector2 still = {0.0f, 0.0f};
  stream->SerializeVector2Default(diffuseScroll, &still, 55);
  stream->SerializeVector2Default(normalScroll, &still, 56);
}

void TREWaterfallV2MR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREMetalMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector2("Scroll Speed diffuse", "where and how fast should the colors scroll?", &diffuseScroll);
  answer.Vector2("Scroll Speed normalmap", "where and how fast should the bumpamap scroll?", &normalScroll);
}

void TREWaterfallV2MR::NewMaterial(TERef& holder) { holder.Adopt(new TREWaterfallV2M); }

HRESULT TREWaterfallV2MR::CreateMaterial(TERef& holder) {
  const HRESULT result = TREMetalMR::CreateMaterial(holder);
  auto* m = holder.As<TREWaterfallV2M>();
  if (result < 0 || m == nullptr) {
    // A half-filled material would draw without its maps: none is kept.
    DebugPrintf("WaterfallV2 material %s not made (%d)", kDebugWarning, GetName().CStr(), static_cast<int>(result));
    holder = nullptr;
    // The base may have succeeded while the holder's object is not a TREWaterfallV2M. That case
    // has no failure code of its own, so -1 is returned.
    return result < 0 ? result : -1;
  }
  // The order is fixed by TREWaterfallV2S::SetMetalConstants, which uploads the four values as one
  // vector: diffuse scroll in x and y, normal map scroll in z and w.
  m->scroll[0] = diffuseScroll.x;
  m->scroll[1] = diffuseScroll.y;
  m->scroll[2] = normalScroll.x;
  m->scroll[3] = normalScroll.y;
  // Replaces the depth write mode that TRECustomMR::CreateMaterial copied from the resource: for a
  // waterfall the blend mode alone decides it.
  m->depthWriteMode = blendMode == kMaterialBlendAlpha ? 1 : 0;
  return result;
}

// ---- Default specular resource -----------------------------------------------------------

TREDefaultSpecularMR::TREDefaultSpecularMR() {
  RegisterTextureLink(&normalMap, kTextureRoleNormalMap);
  RegisterTextureLink(&mask, kTextureRoleMask);
}

void TREDefaultSpecularMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeEmbedded(&normalMap, this, 42);
  stream->SerializeEmbedded(&mask, this, 44);
  stream->SerializeFloatDefault(specularStrength, 1.0f, 52);
  // Field 54 is the fade scale here, while TREMetalMR keeps its fade scale in 53 and its
  // reflection strength in 54. The two field layouts are not interchangeable.
  stream->SerializeFloatDefault(fadeScale, 1.0f, 54);
  if (!stream->HasMode(kStorageModeRead)) return;
  fadeScale = mm::RaisedFadeScale(fadeScale);
  // The specular size is not among the stored fields, so each read sets it to 8, whatever the
  // property held before.
  specularSize = 8.0f;
}

void TREDefaultSpecularMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer a(request, value);
  a.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  a.Member("Normal Map", "", kPropertyTypeTextureLink, &normalMap);
  a.Member("Mask (Alpha/Spec)", "", kPropertyTypeTextureLink, &mask);
  a.Float("Specular Size", "", &specularSize);
  a.Float("Specular Strength", "", &specularStrength);
  mm::BlendModeProperty(a, &blendMode);
  a.Float("Blend Value", "", &blendValue);
  mm::FadeScaleProperty(a, &fadeScale);
}

HRESULT TREDefaultSpecularMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  sm::AttachLinks(this, {&normalMap, &mask});
  return result;
}

HRESULT TREDefaultSpecularMR::ReleaseLinks() {
  normalMap.Detach();
  mask.Detach();
  return TRECustomMR::ReleaseLinks();
}

// Uses the metal live class instead of one of its own; CreateMaterial then switches the reflection
// off on it.
void TREDefaultSpecularMR::NewMaterial(TERef& holder) { holder.Adopt(new TREMetalM); }

HRESULT TREDefaultSpecularMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREMetalM>();
  if (m == nullptr) return result;
  m->blendMode = blendMode;
  m->blendValue = blendValue;
  m->specularSize = specularSize;
  m->specularStrength = specularStrength;
  m->reflectionStrength = 0.0f;
  // With reflects at 0, CreateShaderInstance leaves the shader's reflection null and skips the
  // profile and default cube maps. The zero strength above also leaves UseRowTwoOverride to depend
  // on the specular strength alone.
  m->reflects = 0;
  m->fadeScale = mm::RaisedFadeScale(fadeScale);
  return mm::TakeTextures({{&normalMap, &m->normalMap}, {&mask, &m->mask}}, result);
}

// ---- Live materials ----------------------------------------------------------------------

int32_t TREMetalM::GetPixelShaderId(int32_t level) const {
  const TREMetalPrograms& p = g_metalPrograms;
  // A level outside 1 to 6 gets the full program, so a stray value such as 9 never indexes past
  // the seven entries filled at registration.
  return level >= 1 && level <= 6 ? p.metalPixel[level] : p.metalPixel[kMetalLevelFull];
}

int32_t TREWaterfallV2M::GetPixelShaderId(int32_t level) const {
  const TREMetalPrograms& p = g_metalPrograms;
  // An alpha-blended waterfall has one program for every level except glow only, which still needs
  // the metal glow program for DrawBucket5. Otherwise levels 1 to 5 share the metal programs, and
  // the rest get the waterfall's own.
  if (blendMode == kMaterialBlendAlpha && level != kMetalLevelGlowOnly) return p.waterfallForwardPixel;
  return level >= 1 && level <= 5 ? p.metalPixel[level] : p.waterfallPixel;
}

TREMetalS* TREMetalM::AllocateMetalShader(TRERenderer* renderer) { return sm::Allocate<TREMetalS>(renderer); }

TREMetalS* TREWaterfallV2M::AllocateMetalShader(TRERenderer* renderer) {
  TREWaterfallV2S* s = sm::Allocate<TREWaterfallV2S>(renderer);
  // The copy is sized by the material's array, so the shader's scroll array must be at least as
  // large. CreateShaderInstance reaches this override through AllocateMetalShader and fills the
  // rest of the object itself.
  if (s != nullptr) std::memcpy(s->scroll, scroll, sizeof scroll);
  return s;
}

HRESULT TREMetalM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr || renderer == nullptr) return -1;
  // Either the renderer draws at once or the material is alpha blended. Both keep the forward
  // level with a weight of 1, whatever the distance.
  const bool forward = renderer->drawAtOnce != 0 || blendMode == kMaterialBlendAlpha;
  const TEMatrix4x4& world = params.world ? *params.world : IdentityMatrix();

  // The object's distance: from the camera to its bounding sphere.
  float objectDistance = 0.0f;
  if (renderer->camera != nullptr) {
    TEVector3 centre;
    TransformPoint(world, {mesh->centre[0], mesh->centre[1], mesh->centre[2]}, &centre);
    const TEVector3& eye = renderer->camera->GetPosition();
    const float dx = centre.x - eye.x, dy = centre.y - eye.y, dz = centre.z - eye.z;
    // Measured to the sphere's surface: a centre 50 away with radius 8 gives 42, and a camera
    // inside the sphere gives 0 rather than a negative distance. Without a camera the distance
    // stays 0.
    objectDistance = std::max(0.0f, std::sqrt(dx * dx + dy * dy + dz * dz) - mesh->radius);
  }

  int32_t level = forward ? kMetalLevelForward : kMetalLevelFull;
  float weight = 1.0f;
  if ((renderer->effectFlags[1] & TRERenderer::kMetalFlag) && !forward) {
    const float s = fadeScale;
    const float d = objectDistance;
    // The scale stretches both fade bands, and dividing d by it brings the distance back to the
    // record's own units. With distance 20, range 10 and scale 2, the near band ends at 60, and d
    // = 50 gives Compute(25) = 0.5. A scale of at least 1 keeps the division well defined.
    if (d <= (nearFade.range + nearFade.distance) * s) {
      level = kMetalLevelFull;
      weight = nearFade.Compute(d / s);
    } else if (d <= (farFade.range + farFade.distance) * s) {
      level = kMetalLevelNoTexNormals;
      weight = farFade.Compute(d / s);
    } else {
      // Beyond both bands nothing is left to fade, so the weight stays 1 and no lodding variant is
      // selected.
      level = kMetalLevelNaked;
    }
  }

  TREMetalS* s = AllocateMetalShader(renderer);
  if (s == nullptr) return -1;
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    // The shader has already been allocated, so this early exit has to release it as well.
    ReleaseRenderListShader(s);
    return -1;
  }
  s->normalMap = sm::TextureOf(normalMap);
  // The material's cube map, else the current profile's, else the
  // renderer's default.
  s->reflection = reflects ? sm::TextureOf(reflection) : nullptr;
  if (reflects && s->reflection == nullptr && renderer->GetActiveProfile() != nullptr)
    s->reflection = renderer->GetActiveProfile()->GetReflectionMap();
  if (reflects && s->reflection == nullptr) s->reflection = renderer->GetSystemTexture(kDefaultReflection);
  s->mask = sm::TextureOf(mask);
  s->specularSize = specularSize;
  s->specularStrength = specularStrength;
  s->reflectionStrength = reflectionStrength;
  // The offset shifts only the stored distance; the level and weight above were chosen from the
  // plain one.
  s->cameraDistance = params.distanceOffset + objectDistance;
  s->detailFade = std::min(weight, 1.0f);
  // Moves bits 3 to 5 of the draw flags down to bits 0 to 2: 0x28 becomes 5.
  s->flags = static_cast<uint8_t>((params.drawFlags >> 3) & 7u);
  s->pixelShader = GetPixelShaderId(level);
  s->glowPixelShader = 0;
  s->forward = forward ? 1 : 0;
  s->skinnedDraw = params.boneCount > 0 ? 1 : 0;
  // The program, fades and strengths are set before the shader is entered in the rows, because
  // PrepareForBucket builds its sort key from some of them.
  sm::EnterCustomRows(s, blendMode, renderer, *this, blendValue, params);
  // A forward draw with a glow map is filed a second time, for the alpha-only glow pass. In other
  // cases glowPixelShader stays 0.
  if (forward && s->glow != nullptr) {
    s->glowPixelShader = GetPixelShaderId(kMetalLevelGlowOnly);
    renderer->FileShader(s, 5);
  }
  // The local hold is given up on success too, so nothing may touch s after this line.
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader objects ----------------------------------------------------------------------

bool TREMetalS::UseRowTwoOverride() {
  // The naked level is recognised by comparing program ids, so pixelShader must be set before this
  // is asked.
  if (pixelShader == g_metalPrograms.metalPixel[kMetalLevelNaked]) return false;
  return specularStrength > mm::kRowTwoFloor || reflectionStrength > mm::kRowTwoFloor;
}

int32_t TREMetalS::GetVertexShaderId(int32_t level) const {
  return level == kMetalLevelForward ? g_metalPrograms.metalForwardVertex : g_metalPrograms.metalVertex;
}

int32_t TREWaterfallV2S::GetVertexShaderId(int32_t level) const {
  return level == kMetalLevelForward ? g_metalPrograms.waterfallForwardVertex : g_metalPrograms.waterfallVertex;
}

HRESULT TREMetalS::SetMetalConstants(TREDevice* d, TRERenderer*) {
  UploadObjectConstants(d, colour, true);
  // The object constants above go up for every draw. The pixel constants are skipped while colour
  // writes are off, when Draw selects a plain texture program instead.
  if (!d->colorWriteEnable) return 0;
  if (fade < 1.0f) {
    // The first component is the size of the fade and its sign picks the other values: 0.25 gives
    // (0.25, 1, -0.01, 0) and -0.25 gives (0.25, -1, 0.99, 0). At 1 or more the register is left
    // alone, matching the fade test in SelectLevelPixelShader.
    const TEVector4 c10 = fade >= 0.0f ? TEVector4{fade, 1.0f, -0.01f, 0.0f} : TEVector4{-fade, -1.0f, 0.99f, 0.0f};
    d->SetPixelShaderConstants(mm::kMetalPixelRegister, &c10, 1);
  }
  const TEVector4 c11 = {specularSize, reflectionStrength, specularStrength, detailFade};
  return d->SetPixelShaderConstants(mm::kMetalPixelRegister + 1, &c11, 1);
}

HRESULT TREWaterfallV2S::SetMetalConstants(TREDevice* d, TRERenderer* r) {
  const HRESULT result = TREMetalS::SetMetalConstants(d, r);
  const TEVector4 c21 = {scroll[0], scroll[1], scroll[2], scroll[3]};
  // Lands in vertex register 16 + 5 = 21, and is uploaded even when the base stopped early because
  // colour writes are off. The result returned is the base's.
  d->SetVertexShaderConstants(mm::kObjectRegister + 5, &c21, 1);
  return result;
}

HRESULT TREMetalS::BindTextures(TREDevice* d) const {
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(1, normalMap));
  VT_CHECKED(d->SetTexture(2, mask));
  return d->SetTexture(3, reflection);
}

HRESULT TREMetalS::SelectLevelPixelShader(TREDevice* d) const {
  // Both fades below 1 give 4 + 2 = 6; neither gives 1. A negative fade also counts as fading.
  int32_t variant = (detailFade < 1.0f ? mm::kVariantLoddingPixel : 0) + (fade < 1.0f ? mm::kVariantFadingPixel : 0);
  return d->SelectPixelShader(pixelShader, variant != 0 ? variant : 1);
}

HRESULT TREMetalS::Draw(TRERenderer* r, TREDevice* d) {
  const TREMaterialPrograms& common = MaterialPrograms();
  // Set-up failures do not stop the draw.
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  BindMesh(d);
  BindTextures(d);
  d->SetDepthWriteEnable(flagByte & kWriteDepth);
  // The blend mode's colour (alpha 1 where it draws opaque) is the one
  // uploaded.
  ApplyAlphaMode(blendMode, d, &colour, fade);
  UploadGlowConstant(d);
  BindGlow(d);
  SetMetalConstants(d, r);
  // Bones in the draw are not enough: a mesh whose vertex kind is 0 is drawn with the unskinned
  // variant.
  const bool skinned = skinnedDraw && VertexKind() != 0;
  if (d->colorWriteEnable) {
    SelectLevelPixelShader(d);
    // A skinned mesh that is fading gets 8 + 4 = 12. The vertex side has no lodding bit, since the
    // detail fade only changes the pixel variant.
    const int32_t variant = (fade < 1.0f ? mm::kVariantFadingVertex : 0) + (skinned ? mm::kVariantSkinnedVertex : 0);
    d->SelectVertexShader(GetVertexShaderId(forward ? kMetalLevelForward : kMetalLevelFull), variant ? variant : 1);
  } else {
    d->SelectPixelShader(g_engineShaders.texturePixel, 1);
    d->SelectVertexShader(skinned ? common.defaultVLW2Vertex : common.defaultVLVertex, 1);
  }
  // Stage 6 lies beyond the four stages BindTextures fills, so the glow map displaces none of
  // them.
  if (forward && glow != nullptr) d->SetTexture(mm::kGlowStage, glow);
  return DrawMesh(d);
}

HRESULT TREMetalS::DrawBucket5(TRERenderer* r, TREDevice* d) {
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(BindTextures(d));
  VT_CHECKED(d->SetTexture(mm::kGlowStage, glow));
  UploadGlowConstant(d);
  // Must run before colour writes are turned off below, since SetMetalConstants skips the pixel
  // constants while they are off.
  SetMetalConstants(d, r);
  SelectLevelPixelShader(d);
  const bool skinned = skinnedDraw && VertexKind() != 0;
  VT_CHECKED(d->SelectVertexShader(GetVertexShaderId(kMetalLevelFull), skinned ? mm::kVariantSkinnedVertex : 1));
  d->SelectPixelShader(glowPixelShader, 1);
  VT_CHECKED(d->SetBlendMode(0));
  VT_CHECKED(d->SetDepthWriteEnable(0));
  const int32_t depthFunction = d->depthFunction;
  // Only alpha is written in this pass. Colour writes and the depth function are set again after
  // the draw, while depth writes stay off and alpha writes stay on; Draw sets its own depth write
  // state.
  d->SetColorWriteEnable(0);
  d->SetAlphaWriteEnable(1);
  const HRESULT result = DrawMesh(d);
  d->SetColorWriteEnable(1);
  d->SetDepthFunction(depthFunction);
  return result;
}

void TREMetalS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  // A constant depth makes these buckets order by the state key alone; other buckets keep the
  // base's ordering.
  sortDepth = 0.0f;
  const int32_t factor = 10 + (detailFade < 1.0f ? 1 : 0) + (fade < 1.0f ? 1 : 0);
  // The factor runs from 10 to 12, so fading variants of one program get different keys. Program
  // 30 with both fades gives 360 - 24 = 336, cut to 80. As only the low byte is kept, different
  // programs may share a value: it groups draws but does not identify them.
  const uint32_t byte1 = static_cast<uint32_t>(pixelShader * factor - 24) & 0xFFu;
  sortState = sm::StateKey(GetVertexShaderId(kMetalLevelFull), static_cast<int32_t>(byte1), sm::DeclarationId(mesh));
}

// ---- Registration ------------------------------------------------------------------------

void RegisterMetalMaterialClasses() {
  TREMetalPrograms& p = g_metalPrograms;
  p.metalVertex = RegisterVertexShaderName("Metal");
  p.metalForwardVertex = RegisterVertexShaderName("MetalForward");
  // The position in this table is the level number that GetPixelShaderId indexes with, so the
  // order must match the kMetalLevel constants.
  static const char* const kLevels[7] = {"Metal",        "MetalNoTexNormals", "MetalNoReflection",
                                         "MetalNoReflectionNoSpecular", "MetalNaked", "MetalGlowOnly",
                                         "MetalForward"};
  for (int32_t level = 0; level < 7; ++level) p.metalPixel[level] = RegisterPixelShaderName(kLevels[level]);
  RegisterObjectClass<TREMetalMR>();
  RegisterObjectClass<TREShaderFadeValues>();
  p.waterfallVertex = RegisterVertexShaderName("WaterfallV2");
  p.waterfallForwardVertex = RegisterVertexShaderName("WaterfallV2ForwardRender");
  p.waterfallPixel = RegisterPixelShaderName("WaterfallV2");
  p.waterfallForwardPixel = RegisterPixelShaderName("WaterfallV2ForwardRender");
  RegisterObjectClass<TREWaterfallV2MR>();
  RegisterObjectClass<TREDefaultSpecularMR>();
}
