/*
 * Draws surfaces with two moving wave textures, an image and a specular colour, always as
 * transparent objects. The resource stores and edits the values and links, and CreateMaterial
 * copies them into a live material together with the wave textures. For a draw,
 * CreateShaderInstance copies that material's values into a shader object and files it in the
 * transparent row, plus the glow row and row 12 when they apply. Draw later packs the copied
 * values into shader constants. The links have to be attached by ResolveLinks before
 * CreateMaterial can find their textures.
 */
#include "render/Materials/REVisionMaterial.h"

#include <cstring>
#include <limits>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

// The upper limit for properties that have only a lower one: ClampedFloat then changes nothing but
// negative values and NaN, which become 0.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Bytes 0-2 of a packed colour over 256 (not 255), then w.
TEVector4 ColourOver256(uint32_t packed, float w) {
  // The lowest byte comes first and the top byte is ignored: 0x00FF8040 gives 0.25, 0.5 and about
  // 0.996, so a full byte stays just below 1.
  return {static_cast<float>(packed & 0xFFu) / 256.0f, static_cast<float>((packed >> 8) & 0xFFu) / 256.0f,
          static_cast<float>((packed >> 16) & 0xFFu) / 256.0f, w};
}

}  // namespace

// ---- Resource ----------------------------------------------------------------------------

TREVisionMR::TREVisionMR() {
  // Both wave textures are registered in the normal map role.
  RegisterTextureLink(&waveA, kTextureRoleNormalMap);
  RegisterTextureLink(&waveB, kTextureRoleNormalMap);
}

// Values are stored and read as they are; the ranges are applied by the setters in AccessProperty.
// The numbers identify the stored fields, so a new value needs a number of its own.
void TREVisionMR::SerializeFields(TEStorageStream* stream) {
  TRECustomDefaultMR::SerializeFields(stream);
  stream->SerializeUInt(waterColour, 50);
  stream->SerializeFloat(imagePreviewAlpha, 51);
  stream->SerializeFloatDefault(waveDistortion, 1.0f, 52);
  stream->SerializeUIntDefault(specularColour, 0xffffffffu, 53);
  stream->SerializeFloatDefault(specularPower, 32.0f, 54);
  stream->SerializeFloatDefault(waveBSpeed, 1.0f, 55);
  stream->SerializeFloatDefault(waveShading, 0.05f, 56);
  stream->SerializeFloatDefault(waveStrength, 1.0f, 57);
  stream->SerializeFloatDefault(waveRatio, 0.5f, 58);
  stream->SerializeFloat(waveASpeed, 59);
  stream->SerializeFloatDefault(waveAScale, 1.0f, 60);
  stream->SerializeFloatDefault(waveBScale, 1.0f, 61);
  stream->SerializeEmbedded(&waveA, this, 62);
  stream->SerializeEmbedded(&waveB, this, 63);
  stream->SerializeFloatDefault(waterAlpha, 1.0f, 64);
}

void TREVisionMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TRECustomDefaultMR::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  a.Color("Water Color", "", &waterColour);
  // The range in a property's name is only its label; the last two arguments are what holds the
  // value, so the two must be changed together.
  sm::ClampedFloat(a, "Water Alpha (0.0-1.0)", &waterAlpha, 0.0f, 1.0f);
  sm::ClampedFloat(a, "Image Preview Alpha (0.0-1.0)", &imagePreviewAlpha, 0.0f, 1.0f);
  sm::ClampedFloat(a, "Wave Strength (>=0.0)", &waveStrength, 0.0f, kUnbounded);
  sm::ClampedFloat(a, "Wave Ratio (0.0-1.0)", &waveRatio, 0.0f, 1.0f);
  sm::ClampedFloat(a, "Wave Distortion (>=0.0)", &waveDistortion, 0.0f, kUnbounded);
  sm::ClampedFloat(a, "Wave Shading (0.0-1.0)", &waveShading, 0.0f, 1.0f);
  sm::ClampedFloat(a, "Wave A Speed (>=0.0)", &waveASpeed, 0.0f, kUnbounded);
  sm::ClampedFloat(a, "Wave B Speed (>=0.0)", &waveBSpeed, 0.0f, kUnbounded);
  sm::ClampedFloat(a, "Wave A Scale (>=0.0)", &waveAScale, 0.0f, kUnbounded);
  sm::ClampedFloat(a, "Wave B Scale (>=0.0)", &waveBScale, 0.0f, kUnbounded);
  a.Color("Specular Color", "", &specularColour);
  sm::ClampedFloat(a, "Specular Power (1.0-64.0)", &specularPower, 1.0f, 64.0f);
}

// The wave links are attached even if the base class reports a failure, and that result is still
// the one returned.
HRESULT TREVisionMR::ResolveLinks() {
  const HRESULT result = TRECustomDefaultMR::ResolveLinks();
  sm::AttachLinks(this, {&waveA, &waveB});
  return result;
}

// Undoes ResolveLinks in the opposite order: the wave links are detached first, then the base
// class releases its own.
HRESULT TREVisionMR::ReleaseLinks() {
  waveA.Detach();
  waveB.Detach();
  return TRECustomDefaultMR::ReleaseLinks();
}

void TREVisionMR::NewMaterial(TERef& holder) { holder.Adopt(new TREVisionM); }

HRESULT TREVisionMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomDefaultMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREVisionM>();
  // A material of another class is passed back with only its base part filled.
  if (m == nullptr) return result;
  TREVisionValues& v = m->values;
  v.waterColour = waterColour;
  v.waterAlpha = waterAlpha;
  v.imagePreviewAlpha = imagePreviewAlpha;
  v.waveStrength = waveStrength;
  v.waveRatio = waveRatio;
  v.waveDistortion = waveDistortion;
  v.waveShading = waveShading;
  v.waveASpeed = waveASpeed;
  v.waveBSpeed = waveBSpeed;
  v.waveAScale = waveAScale;
  v.waveBScale = waveBScale;
  v.specularColour = specularColour;
  v.specularPower = specularPower;
  // A unit vector with three equal parts, since 3 · 0.57735026² is 1. Draw passes it on without
  // normalising it.
  for (float& c : v.lightDirection) c = -0.57735026f;
  // The animation vector and the image texture stay cleared: the vision
  // block fills them.
  for (auto [link, texture] : {std::pair{&waveA, &m->waveA}, {&waveB, &m->waveB}})
    if (!link->GetReference().IsEmpty()) result = sm::TakeLinkTexture(*link, *texture);
  return result;
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREVisionM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  // The mesh is checked before allocation, so this failure has nothing to release. Allocate
  // returns null for a null renderer, which ends in -1 as well.
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  auto* s = sm::Allocate<TREVisionS>(renderer);
  if (s == nullptr) return -1;
  // A failed fill must release the object here, because it has not been filed in a row yet.
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // The draw's fade and shadow bits are not taken over.
  s->fade = 1.0f;
  // Clears what FillCustomPart took from the draw, as the fade above does, so Draw hands
  // ApplyAlphaMode a fade of 1 whatever the draw's opacity.
  s->shadowFlags = 0;
  // The values are copied, so later changes to the material, such as a new animation vector, do
  // not reach an object already filed.
  s->values = values;
  s->waveA = sm::TextureOf(waveA);
  s->waveB = sm::TextureOf(waveB);
  s->image = sm::TextureOf(image);
  // The object goes to the transparent row in every case, so the two modes that do not blend are
  // replaced by alpha; other modes are kept.
  if (s->blendMode == kMaterialBlendOpaque || s->blendMode == kMaterialBlendAlphaTested)
    s->blendMode = kMaterialBlendAlpha;
  // The glow row needs both a texture and a strength above 0.001. The rows are filed directly,
  // without EnterCustomRows, so bit 0 of the draw flags and the opacity do not decide whether row
  // 4 is entered.
  if (s->glow != nullptr && s->glowStrength > 0.001f) renderer->FileShader(s, 5);
  if (params.drawFlags & 4u) renderer->FileShader(s, 12);
  renderer->FileShader(s, 4);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object ---------------------------------------------------------------------------

HRESULT TREVisionS::Draw(TRERenderer*, TREDevice* d) {
  const TRESurfacePrograms& p = SurfacePrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(d->FlushPixelShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  // Stages 0 and 1 hold the waves and stage 2 the image, an order the pixel program depends on.
  VT_CHECKED(d->SetTexture(0, waveA));
  VT_CHECKED(d->SetTexture(1, waveB));
  VT_CHECKED(d->SetTexture(2, image));
  // A copy, because ApplyAlphaMode takes a writable pointer and the same object can be filed in
  // several rows.
  TEVector4 c = colour;
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  UploadGlowConstant(d);
  BindGlow(d);
  // The same program is given for rigid and skinned meshes, so the kind only decides whether a
  // program is selected at all.
  VT_CHECKED(surfacematerial::SelectVertexByKind(d, VertexKind(), p.visionVertex, p.visionVertex, 1));
  VT_CHECKED(d->SelectPixelShader(p.visionPixel, 1));
  TEVector4 rows[3];
  std::memcpy(rows, world, sizeof world);
  VT_CHECKED(d->SetVertexShaderConstants(16, rows, 3));
  const TEVector4 animation = {values.animation[0], values.animation[1], values.animation[2], values.animation[3]};
  VT_CHECKED(d->SetVertexShaderConstants(46, &animation, 1));
  // Five registers, c11 to c15, whose order is fixed by the pixel program. The water colour
  // carries the water alpha in w, while the light direction and the specular colour carry a plain
  // 1.
  const TEVector4 pixel[5] = {
      ColourOver256(values.waterColour, values.waterAlpha),
      {values.imagePreviewAlpha, values.waveStrength, values.waveDistortion, values.specularPower},
      {values.waveAScale, values.waveBScale, values.waveRatio, values.waveShading},
      {values.lightDirection[0], values.lightDirection[1], values.lightDirection[2], 1.0f},
      ColourOver256(values.specularColour, 1.0f)};
  VT_CHECKED(d->SetPixelShaderConstants(11, pixel, 5));
  return DrawMesh(d);
}

void TREVisionS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  // Rows other than these four, among them the transparent row 4, are sorted by the base class.
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  const TRESurfacePrograms& p = SurfacePrograms();
  sortDepth = 0.0f;
  // The declaration is part of the key, so meshes with different vertex layouts get different keys
  // under the same programs, as long as the low bytes of their numbers differ.
  sortState = surfacematerial::StateKey(p.visionVertex, p.visionPixel, surfacematerial::DeclarationId(mesh));
}
