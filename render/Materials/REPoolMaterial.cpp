/*
 * Carries a pool's water look from saved resource to draw call. The resource loads and edits the
 * values, CreateMaterial copies them into a live material, and CreateShaderInstance copies them
 * again into a shader object filed in row 13, whose DrawBucket13 uploads them. The published water
 * settings are shared state read at draw time, and they supply the values when the pool does not
 * use its own. SetupDefaultWaterShader goes through the same two upload helpers without a
 * material, so a change to the register layout affects both callers.
 */
#include "render/Materials/REPoolMaterial.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/REWaterSettings.h"

namespace {

namespace sm = surfacematerial;

constexpr int32_t kPoolVertexRegister = 140;
constexpr int32_t kPoolPixelRegister = 11;
constexpr int32_t kReflectionStage = 1;

// Lowest byte first, each byte over 256; w 1.
TEVector4 UnpackPoolColour(uint32_t packed) {
  // The top byte is ignored. Dividing by 256 keeps a channel just under 1: 0xc0 gives 192 / 256 =
  // 0.75, and 0xff gives 255 / 256, about 0.996.
  return {static_cast<float>(packed & 0xFFu) / 256.0f, static_cast<float>((packed >> 8) & 0xFFu) / 256.0f,
          static_cast<float>((packed >> 16) & 0xFFu) / 256.0f, 1.0f};
}

HRESULT UploadPoolObject(TREDevice* d, const float (*world)[4], const TEVector4& colour) {
  TEVector4 registers[5];
  // Twelve floats are three rows of four, so world must point to at least three rows; a fourth is
  // not read.
  std::memcpy(registers, world, sizeof(float) * 12);
  registers[3] = colour;
  registers[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  return d->SetVertexShaderConstants(kPoolVertexRegister, registers, 5);
}

}  // namespace

// Both branches must fill the same five entries, 0 to 3 and 5, because all seven are uploaded
// whichever branch ran. Entries 4 and 6 are common to both and are set after them.
HRESULT UploadPoolWaterConstants(TREDevice* d, const TREPoolWater* custom, const TREWaterSceneSettings& s) {
  TEVector4 registers[7];
  if (custom != nullptr) {
    const TREPoolWater& w = *custom;
    registers[0] = UnpackPoolColour(w.waterColour);
    registers[1] = {w.reflectiveness, w.waveStrength, w.waveDistortion, w.specularPower};
    registers[2] = {w.waveAScale, w.waveBScale, w.waveRatio, w.waveShading};
    registers[3] = {w.minAlpha, w.maxAlpha, w.alphaDelta, 1.0f};
    registers[5] = UnpackPoolColour(w.specularColour);
  } else {
    registers[0] = UnpackPoolColour(s.waterColour);
    // The reflectiveness is fixed here and equals the initial value in TREPoolWater, so an
    // untouched custom pool and a scene-driven one reflect alike.
    registers[1] = {0.8f, s.waveStrength, s.waveDistortion, s.specularPower};
    registers[2] = {s.waveAScale, s.waveBScale, s.waveRatio, s.waveShading};
    registers[3] = {s.minAlpha, s.maxAlpha, s.alphaDelta, 1.0f};
    registers[5] = UnpackPoolColour(s.specularColour);
  }
  // Taken from the scene even for a pool with custom settings, so such a pool still follows the
  // scene's wave values.
  registers[4] = s.waves;
  // The "Pool" program also draws the water plane's own values; c17.x 1
  // asks for a pool's.
  registers[6] = {1.0f, 0.0f, 0.0f, 0.0f};
  return d->SetPixelShaderConstants(kPoolPixelRegister, registers, 7);
}

// Only sets state: the mesh, the draw call and any reset of the programs afterwards are left to
// the caller. worldRows needs three rows. A null renderer is accepted and merely removes the
// fallback texture, in which case stage 1 may be given null.
HRESULT SetupDefaultWaterShader(TRERenderer* renderer, TREDevice* d, const float (*worldRows)[4]) {
  if (d == nullptr) return -1;
  const TREWaterSceneSettings& settings = PublishedWaterSettings();
  TRETexture* reflection = settings.reflections[1];
  if (reflection == nullptr && renderer != nullptr) reflection = renderer->GetSystemTexture(kDefaultReflection);
  VT_CHECKED(d->SetTexture(kReflectionStage, reflection));
  VT_CHECKED(UploadPoolObject(d, worldRows, {1.0f, 1.0f, 1.0f, 1.0f}));
  VT_CHECKED(UploadPoolWaterConstants(d, nullptr, settings));
  const TREReflectivePrograms& p = ReflectivePrograms();
  VT_CHECKED(d->SelectVertexShader(p.poolVertex, 1));
  return d->SelectPixelShader(p.poolPixel, 1);
}

// ---- Resource ------------------------------------------------------------------------------

TREPoolMR::TREPoolMR() { RegisterTextureLink(&reflectionMap, kTextureRoleReflection); }

void TREPoolMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  TREPoolWater& w = water;
  stream->SerializeEmbedded(&reflectionMap, this, 60);
  // The stream works on signed integers while the colour is unsigned, so the bits pass through a
  // local and are written back afterwards, which serves loading and saving alike.
  int32_t colour = static_cast<int32_t>(w.waterColour);
  stream->SerializeInt(colour, 61);
  w.waterColour = static_cast<uint32_t>(colour);
  stream->SerializeFloatDefault(w.waveDistortion, 1.0f, 62);
  int32_t specular = static_cast<int32_t>(w.specularColour);
  // As a 32-bit pattern, -1 is 0xffffffff, the same value TREPoolWater starts with. The float
  // defaults in this method match that struct's initial values too, so change them together.
  stream->SerializeIntDefault(specular, -1, 63);
  w.specularColour = static_cast<uint32_t>(specular);
  stream->SerializeFloatDefault(w.specularPower, 32.0f, 64);
  stream->SerializeFloatDefault(w.waveBSpeed, 1.0f, 65);
  stream->SerializeFloatDefault(w.waveShading, 0.05f, 66);
  stream->SerializeFloatDefault(w.waveStrength, 1.0f, 67);
  stream->SerializeFloatDefault(w.waveRatio, 0.5f, 68);
  stream->SerializeFloat(w.waveASpeed, 69);
  stream->SerializeFloatDefault(w.waveAScale, 1.0f, 70);
  stream->SerializeFloatDefault(w.waveBScale, 1.0f, 71);
  stream->SerializeFloatDefault(w.minAlpha, 0.0f, 74);
  stream->SerializeFloatDefault(w.maxAlpha, 1.0f, 75);
  stream->SerializeFloatDefault(w.alphaDelta, 7.5f, 76);
  stream->SerializeFloatDefault(w.reflectiveness, 0.8f, 77);
  stream->SerializeByteDefault(useCustom, 0, 80);
}

void TREPoolMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer a(request, value);
  TREPoolWater& w = water;
  a.Member("Reflection Map", "", kPropertyTypeTextureLink, &reflectionMap);
  a.Bool("Use custom water settings", "", &useCustom);
  a.Color("Water Color", "", &w.waterColour);
  sm::ClampedFloat(a, "Water Min Alpha (0.0-1.0)", &w.minAlpha, 0.0f, 1.0f);
  sm::ClampedFloat(a, "Water Max Alpha (0.0-1.0)", &w.maxAlpha, 0.0f, 1.0f);
  a.Float("Water Alpha Delta (> 0.0)", "", &w.alphaDelta);
  a.NonNegativeFloat("Wave Strength (>=0.0)", "", &w.waveStrength);
  sm::ClampedFloat(a, "Wave Ratio (0.0-1.0)", &w.waveRatio, 0.0f, 1.0f);
  a.NonNegativeFloat("Wave Distortion (>=0.0)", "", &w.waveDistortion);
  sm::ClampedFloat(a, "Wave Shading (0.0-1.0)", &w.waveShading, 0.0f, 1.0f);
  a.NonNegativeFloat("Wave A Speed (>=0.0)", "", &w.waveASpeed);
  a.NonNegativeFloat("Wave B Speed (>=0.0)", "", &w.waveBSpeed);
  a.NonNegativeFloat("Wave A Scale (>=0.0)", "", &w.waveAScale);
  a.NonNegativeFloat("Wave B Scale (>=0.0)", "", &w.waveBScale);
  a.Color("Specular Color", "", &w.specularColour);
  sm::ClampedFloat(a, "Specular Power (1.0-64.0)", &w.specularPower, 1.0f, 64.0f);
  sm::ClampedFloat(a, "Water Reflectiveness (0.0-1.0)", &w.reflectiveness, 0.0f, 1.0f);
}

HRESULT TREPoolMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  // Runs even when the base class failed; the value returned is the base class's alone.
  sm::AttachLinks(this, {&reflectionMap});
  return result;
}

HRESULT TREPoolMR::ReleaseLinks() {
  reflectionMap.Detach();
  return TRECustomMR::ReleaseLinks();
}

void TREPoolMR::NewMaterial(TERef& holder) { holder.Adopt(new TREPoolM); }

HRESULT TREPoolMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREPoolM>();
  if (m == nullptr) return result;
  m->useCustom = useCustom;
  m->water = water;
  // With no map linked, the material's reflection stays empty and the draw picks a fallback
  // texture.
  return reflectionMap.GetReference().IsEmpty() ? result : sm::TakeLinkTexture(reflectionMap, m->reflection);
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREPoolM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  auto* s = sm::Allocate<TREPoolS>(renderer);
  if (s == nullptr) return -1;
  // From here on the shader object is held by this method, so the failure path has to release it
  // as well as the normal one.
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, 1.0f, kMaterialBlendInterface)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  s->colour.w = 1.0f;
  s->useCustom = useCustom;
  s->water = water;
  // The shader object keeps a plain pointer, while the live material holds the reference.
  s->reflection = sm::TextureOf(reflection);
  // An immediate renderer draws it at once, which draws nothing.
  renderer->FileShader(s, 13);
  // Gives up this method's own hold once the object is filed; s must not be used after this.
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object -------------------------------------------------------------------------

HRESULT TREPoolS::DrawBucket13(TRERenderer* r, TREDevice* d) {
  const TREReflectivePrograms& p = ReflectivePrograms();
  const TREWaterSceneSettings& settings = PublishedWaterSettings();
  VT_CHECKED(BindMesh(d));
  // First non-null wins: the material's own map, scene reflection 0, scene reflection 1, then the
  // renderer's system texture. A pool without a map, in a scene where only reflection 1 is set,
  // gets reflection 1.
  TRETexture* stage1 = reflection;
  if (stage1 == nullptr) stage1 = settings.reflections[0];
  if (stage1 == nullptr) stage1 = settings.reflections[1];
  if (stage1 == nullptr && r != nullptr) stage1 = r->GetSystemTexture(kSecondReflection);
  VT_CHECKED(d->SetTexture(kReflectionStage, stage1));
  VT_CHECKED(UploadPoolObject(d, world, {colour.x, colour.y, colour.z, 1.0f}));
  // The choice is made per draw, so a pool without custom settings picks up scene changes without
  // being recreated.
  VT_CHECKED(UploadPoolWaterConstants(d, useCustom ? &water : nullptr, settings));
  VT_CHECKED(d->SelectVertexShader(p.poolVertex, 1));
  VT_CHECKED(d->SelectPixelShader(p.poolPixel, 1));
  // The result is kept rather than checked at once, so the programs are unset even after a failed
  // draw. If the unsetting itself fails, that error is returned instead.
  const HRESULT drawn = d->DrawIndexedPrimitives(mesh->strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList, 0,
                                                 mesh->vertexCount, 0, mesh->primitiveCount);
  VT_CHECKED(d->SetVertexShader(nullptr));
  VT_CHECKED(d->SelectPixelShader(-1, 0));
  return drawn;
}
