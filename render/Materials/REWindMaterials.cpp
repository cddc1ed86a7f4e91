// The wind families: resources, live materials and the shader objects'
// colour and shadow draws with the wind registers.
#include "render/Materials/REWindMaterials.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REWindField.h"

namespace {

// First of up to seven registers, c90 to c96: two for the wind and the object, then one for each
// deformer slot.
constexpr int32_t kWindRegister = 90;
constexpr int32_t kDeformStrengthRegister = 100;
// Variant numbers passed to the select calls while an object is fading; a whole object uses
// variant 1.
constexpr int32_t kWindFadingVertex = 8;
constexpr int32_t kWindFadingPixel = 2;

// Filled once by RegisterSwayingMaterialClasses and read by the draws and sort keys below, so
// registration has to come first.
TRESwayingPrograms g_swaying;

// Gives null for a missing object and for one of another class, so callers need a single test.
TREMesh* WindMeshOf(TEObject* object) {
  return object && object->IsKindOf(TREMesh::kClassId) ? static_cast<TREMesh*>(object) : nullptr;
}

template <class S>
S* AllocateWindShader(TRERenderer* renderer) {
  // The memory belongs to the render list and the object is built in place there. It must
  // therefore be given back through ReleaseRenderListShader and not with delete.
  if (renderer == nullptr) return nullptr;
  TRERenderList* list = &renderer->GetRenderList();
  void* memory = AllocateRenderListShader(list, static_cast<int32_t>(sizeof(S)));
  return memory ? new (memory) S(list) : nullptr;
}

uint32_t WindDeclarationId(const TREMesh* mesh) {
  const auto* declaration = mesh ? mesh->declaration.As<TREVertexDeclaration>() : nullptr;
  return declaration ? static_cast<uint32_t>(declaration->number) : 0u;
}

// The device texture of the link's target; 0 with nothing to take.
HRESULT TakeWindTexture(TREMaterialTextureLink& link, TERef& out) {
  // An empty link, or one whose target is not a texture, counts as success and leaves the output
  // reference as it was.
  if (link.GetReference().IsEmpty()) return S_OK;
  TEResource* target = link.GetResource();
  if (target == nullptr || !target->IsKindOf(TRETextureResource::kClassId)) return S_OK;
  return static_cast<TRETextureResource*>(target)->GetTexture(out);
}

// A float property with a setter rule.
void RuledFloat(TEPropertyAnswer& answer, const char* name, float* field, float (*rule)(float)) {
  // The rule is applied on a set, before the value is stored; a get returns the field as it
  // stands. Setting the pulse power to 40 therefore reads back as 32.
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = rule(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

// The deformers of the object's wind cell into the shader object: the
// flag when the cell has a record, the active entries in their slots.
void FetchDeformers(TRECustomWindS* s, const SceneWindField* field) {
  if (field == nullptr) return;
  // The object's position is the last column of its world rows, so the world matrix must be filled
  // in before this runs.
  const TEVector3 position = {s->world[0][3], s->world[1][3], s->world[2][3]};
  WindGridCell cell;
  if (field->GridCellFromPoint(position, &cell) < 0) return;
  const WindCellRecord* record = field->CellRecordFor(cell.index);
  if (record == nullptr) return;
  // Raised as soon as the cell has a record, even if none of its entries is active. The flag
  // selects the Pulse5 programs and the longer register upload.
  s->hasDeformers = 1;
  for (int32_t i = 0; i < kWindCellEntries; ++i) {
    const WindDisturbance& entry = record->entries[i];
    // An entry without a source is skipped but keeps its place: with entries 0 and 2 active, slot
    // 1 keeps its initial values and nothing moves up.
    if (entry.source == nullptr) continue;
    s->deformerPositions[i][0] = entry.position.x;
    s->deformerPositions[i][1] = entry.position.y;
    s->deformerPositions[i][2] = entry.position.z;
    s->deformerRadii[i] = entry.currentRadius;
  }
}

template <class S>
HRESULT CreateWindObject(TRECustomWindM& m, TRERenderer* renderer, TEObject* meshObject,
                         const TREModelDrawInfo& params, S** made) {
  // Builds and fills a shader object of either wind type without filing it. On success the caller
  // holds the reference and must pass the object to EnterWindObject, which files and releases it;
  // on failure *made is left untouched.
  TREMesh* mesh = WindMeshOf(meshObject);
  if (mesh == nullptr) return -1;
  S* s = AllocateWindShader<S>(renderer);
  if (s == nullptr) return -1;
  if (!FillCustomShaderObject(s, m, mesh, params, renderer, m.blendValue, m.blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  s->pulseCurvePower = m.pulseCurvePower;
  s->deformStrength = m.deformStrength;
  // Has to follow FillCustomShaderObject, because the cell lookup reads the object's world matrix.
  FetchDeformers(s, RendererWindField(renderer));
  *made = s;
  return 0;
}

void EnterWindObject(TRECustomWindS* s, TRECustomWindM& m, TRERenderer* renderer, const TREModelDrawInfo& params) {
  // The rows are chosen by the shader object's blend mode, not the material's, so a mode changed
  // during filling is respected. The reference is dropped right after, so callers finish setting
  // fields before they come here.
  EnterCustomShaderRows(s, s->blendMode, renderer, m, m.blendValue, params);
  ReleaseRenderListShader(s);
}

}  // namespace

// ---- Shared by the swaying families ------------------------------------------------------

float ClampPulseCurvePower(float value) {
  // A negative power falls back to 1, not to the nearest bound. So -3 gives 1, 40 gives 32, and
  // values from 0 to 32 pass unchanged.
  if (value < 0.0f) return 1.0f;
  return value > 32.0f ? 32.0f : value;
}

float ClampDeformStrength(float value) {
  // Here a negative value does go to the nearest bound: -1 gives 0 and 3 gives 2.
  if (value < 0.0f) return 0.0f;
  return value > 2.0f ? 2.0f : value;
}

const SceneWindField* RendererWindField(const TRERenderer* renderer) {
  // The field is part of the scene, so the pointer must not be kept longer than the scene. Null
  // means there is no renderer or no scene, and the functions here that take the field accept
  // that.
  return renderer && renderer->scene ? &renderer->scene->windField : nullptr;
}

float SampleObjectGust(const SceneWindField* field, const float position[3], float none) {
  if (field == nullptr) return none;
  // The product of the coordinates picks the gust sample, so objects at different places mostly
  // sway out of step while one that stands still keeps its index. Position (2, 3, 4.5) gives 27; a
  // zero in any coordinate gives index 0.
  const float product = position[0] * position[1] * position[2];
  // Truncated toward zero; a product no 32-bit index holds reads sample 0.
  const int32_t index = std::fabs(product) < 2147483648.0f ? static_cast<int32_t>(product) : 0;
  return field->InterpolateCyclicSamples(index);
}

float MeshScaledExtent(const TREMesh* mesh, const float (*world)[4]) {
  if (mesh == nullptr) return 0.0f;
  // The mesh's bounding sphere as the half-extent of every axis, each
  // scaled by the length of that axis under the world matrix.
  TREScaledBounds bounds = {};
  for (int32_t axis = 0; axis < 3; ++axis) {
    // Reads a column, not a row: the column is where the matrix sends that axis. A column of (0,
    // 3, 4) gives a scale of 5, whichever way the object is turned.
    const float x = world[0][axis], y = world[1][axis], z = world[2][axis];
    bounds.scale[axis] = std::sqrt(x * x + y * y + z * z);
    bounds.halfExtent[axis] = mesh->radius;
  }
  return GetScaledMaxExtent(bounds);
}

const TRESwayingPrograms& SwayingPrograms() { return g_swaying; }

void RegisterSwayingMaterialClasses() {
  // Fills the program table through a reference to the shared global, then registers the material
  // and resource classes. The tree programs and classes are included, so the tree material depends
  // on this call too.
  TRESwayingPrograms& p = g_swaying;
  p.windVL = RegisterVertexShaderName("WindVL");
  p.windVLPulse5 = RegisterVertexShaderName("WindVL_Pulse5");
  p.shadowMapWindPulse5 = RegisterVertexShaderName("ShadowMapWind_Pulse5");
  p.shadowMapWind = RegisterVertexShaderName("ShadowMapWind");
  p.shadowMapWindPulse5T0 = RegisterVertexShaderName("ShadowMapWind_Pulse5T0");
  p.shadowMapWindT0 = RegisterVertexShaderName("ShadowMapWindT0");
  p.windPPL = RegisterVertexShaderName("WindPPL");
  p.windPPLPulse5 = RegisterVertexShaderName("WindPPL_Pulse5");
  p.deformShadowMap = RegisterVertexShaderName("DeformShadowMap");
  p.treeVertex = RegisterVertexShaderName("Tree");
  p.treeDVertex = RegisterVertexShaderName("TreeD");
  p.shadowMapTree = RegisterVertexShaderName("ShadowMapTree");
  p.shadowMapTreeT0 = RegisterVertexShaderName("ShadowMapTreeT0");
  p.treePixel = RegisterPixelShaderName("Tree");
  p.treeDPixel = RegisterPixelShaderName("TreeD");
  RegisterObjectClass<TRECustomWindM>();
  RegisterObjectClass<TREWindVLM>();
  RegisterObjectClass<TREWindPPLM>();
  RegisterObjectClass<TRECustomWindMR>();
  RegisterObjectClass<TREWindVLMR>();
  RegisterObjectClass<TREWindPPLMR>();
  RegisterObjectClass<TRETreeM>();
  RegisterObjectClass<TRETreeMR>();
}

// ---- TRECustomWindS ----------------------------------------------------------------------

HRESULT TRECustomWindS::SetWindConstants(TRERenderer* renderer, TREDevice* d) const {
  const TREPublishedWind& wind = PublishedWind();
  const float position[3] = {world[0][3], world[1][3], world[2][3]};
  TEVector4 registers[7] = {};
  // c90 holds the wind shared by the whole scene: direction, scaled strength and phase. A
  // published strength of 20 is sent as 0.3.
  registers[0] = {wind.directionX, wind.directionZ, wind.strength * 0.015f, wind.phase};
  // c91 holds what differs between objects: gust, height, scaled size and pulse curve power.
  // Without a wind field the gust is 1.
  registers[1] = {SampleObjectGust(RendererWindField(renderer), position, 1.0f), position[1],
                  MeshScaledExtent(mesh, world), pulseCurvePower};
  for (int32_t i = 0; i < kWindCellEntries; ++i)
    registers[2 + i] = {deformerPositions[i][0], deformerPositions[i][1], deformerPositions[i][2], deformerRadii[i]};
  // Without deformers just c90 and c91 are sent, and c92 to c96 keep whatever an earlier draw left
  // there. This works because the programs are chosen by the same flag, so the two choices must
  // stay in step.
  VT_CHECKED(d->SetVertexShaderConstants(kWindRegister, registers, hasDeformers ? 7 : 2));
  const TEVector4 strength = {deformStrength, 0.0f, 0.0f, 0.0f};
  return d->SetVertexShaderConstants(kDeformStrengthRegister, &strength, 1);
}

void TRECustomWindS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  // Only the shadow rows, 6 and 7, get a key of their own here.
  if (bucket != 6 && bucket != 7) return TRECustomS::PrepareForBucket(r, bucket);
  const TREMaterialPrograms& p = MaterialPrograms();
  sortDepth = 0.0f;
  // Any mode other than 0 takes the masked pixel program's number, so cut-out casters sort apart
  // from solid ones. The key affects order alone; the programs for the draw are chosen in
  // DrawWindShadow.
  const int32_t pixel = blendMode != 0 ? p.shadowMapMaskedPixel : p.shadowMapPixel;
  sortState = (static_cast<uint32_t>(g_swaying.deformShadowMap & 0xFF) << 24) |
              (static_cast<uint32_t>(pixel & 0xFF) << 16) | ((WindDeclarationId(mesh) & 0xFFu) << 8);
}

HRESULT TRECustomWindS::DrawWindShadow(TRERenderer* r, TREDevice* d, int32_t, bool stopOnWindFailure) {
  const HRESULT wind = SetWindConstants(r, d);
  // When the caller passes false, a failed upload does not cancel the shadow: it is drawn with
  // whatever the wind registers hold.
  if (stopOnWindFailure && wind < 0) return wind;
  const TREMaterialPrograms& p = MaterialPrograms();
  const TRESwayingPrograms& w = g_swaying;
  // The deformer flag picks between the two wind programs of each pair, matching the register
  // count sent by SetWindConstants. The W2 programs come from the common material table and do not
  // depend on the flag.
  return DrawCustomShadowWith(this, d, hasDeformers ? w.shadowMapWindPulse5 : w.shadowMapWind, p.shadowMapW2Vertex,
                              hasDeformers ? w.shadowMapWindPulse5T0 : w.shadowMapWindT0, p.shadowMapTex0W2Vertex,
                              0);
}

// ---- TREWindVLS / TREWindPPLS ------------------------------------------------------------

HRESULT TREWindVLS::Draw(TRERenderer* r, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  // ApplyAlphaMode may alter the colour, so it gets a copy, and the object's own colour is intact
  // when another row draws it.
  TEVector4 c = colour;
  VT_CHECKED(d->FlushVertexShaderConstants());
  BindMesh(d);
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(UploadObjectConstants(d, c, true));
  // Comes after the object constants and before the draw; the vertex program selected next reads
  // these registers.
  VT_CHECKED(SetWindConstants(r, d));
  const bool fading = fade < 1.0f;
  VT_CHECKED(d->SelectVertexShader(hasDeformers ? g_swaying.windVLPulse5 : g_swaying.windVL,
                                   fading ? kWindFadingVertex : 1));
  if (d->colorWriteEnable) {
    // The fade constant is needed by the fading pixel variant, so it is not sent for a whole
    // object or when colour writes are off.
    if (fading) VT_CHECKED(UploadFadeConstant(d));
    VT_CHECKED(d->SelectPixelShader(p.defaultVLPixel, fading ? kWindFadingPixel : 1));
  } else {
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  }
  const HRESULT drawn = DrawMesh(d);
  // The filter call on stage 0 waits until the mesh is drawn. The draw's result was saved first so
  // that this call cannot replace it.
  if (blendMode == kMaterialBlendAlpha) d->SetTextureFilter(0, 1);
  return drawn;
}

HRESULT TREWindVLS::DrawShadowCaster(TRERenderer* r, TREDevice* d, int32_t pass) {
  return DrawWindShadow(r, d, pass, true);
}

HRESULT TREWindPPLS::Draw(TRERenderer* r, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  TEVector4 c = colour;
  VT_CHECKED(d->FlushVertexShaderConstants());
  // Unlike the vertex-lit draw, this one also flushes the pixel constants before setting its own
  // state.
  VT_CHECKED(d->FlushPixelShaderConstants());
  BindMesh(d);
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  d->SetTexture(0, diffuse);
  d->SetTexture(1, normalMap);
  VT_CHECKED(UploadObjectConstants(d, c, true));
  VT_CHECKED(SetWindConstants(r, d));
  // For a fade between 0 and 1 this is the exact opposite of the test before the fade upload, so
  // the fading variants and their constant go together.
  const bool whole = fade == 1.0f;
  VT_CHECKED(d->SelectVertexShader(hasDeformers ? g_swaying.windPPLPulse5 : g_swaying.windPPL,
                                   whole ? 1 : kWindFadingVertex));
  if (fade < 1.0f) VT_CHECKED(UploadFadeConstant(d));
  if (d->colorWriteEnable)
    VT_CHECKED(d->SelectPixelShader(p.defaultPPLPixel, whole ? 1 : kWindFadingPixel));
  else
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  return DrawMesh(d);
}

HRESULT TREWindPPLS::DrawShadowCaster(TRERenderer* r, TREDevice* d, int32_t pass) {
  return DrawWindShadow(r, d, pass, false);
}

void TREWindPPLS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  // Rows outside this list go straight to TRECustomS, so the wind shadow key of TRECustomWindS is
  // not used for this type.
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  sortDepth = 0.0f;
  // Objects with deformers use another vertex program and so sort into a group of their own.
  const int32_t vertex = hasDeformers ? g_swaying.windPPLPulse5 : g_swaying.windPPL;
  sortState = (static_cast<uint32_t>(vertex & 0xFF) << 24) |
              (static_cast<uint32_t>(MaterialPrograms().defaultVLPixel & 0xFF) << 16);
}

// ---- Live materials ----------------------------------------------------------------------

HRESULT TRECustomWindM::CreateWindInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  TREWindVLS* s = nullptr;
  // A failure has to leave the method here, since the object pointer is still null and the next
  // call uses it.
  VT_CHECKED(CreateWindObject(*this, renderer, mesh, params, &s));
  EnterWindObject(s, *this, renderer, params);
  return 0;
}

HRESULT TREWindVLM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  return CreateWindInstance(renderer, mesh, params);
}

HRESULT TREWindPPLM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  // Without per-pixel lighting the mesh becomes a vertex-lit wind object, which uses neither the
  // normal map nor the bump weight. A null renderer also goes this way and fails with -1, because
  // nothing can be allocated.
  if (renderer == nullptr || !(renderer->effectFlags[1] & TRERenderer::kLitMaterials))
    return CreateWindInstance(renderer, mesh, params);
  TREWindPPLS* s = nullptr;
  VT_CHECKED(CreateWindObject(*this, renderer, mesh, params, &s));
  s->bumpWeight = bumpWeight;
  s->normalMap = normalMap.As<TRETexture>();
  // Keeps bits 3 to 5 of the draw flags, moved down to bits 0 to 2: flags of 0x28 give 5.
  s->flags = static_cast<uint8_t>((params.drawFlags >> 3) & 7u);
  EnterWindObject(s, *this, renderer, params);
  return 0;
}

// ---- Resources ---------------------------------------------------------------------------

void TRECustomWindMR::SerializeFields(TEStorageStream* stream) {
  // Fields 40 to 43 follow the custom ones; TREWindPPLMR continues from 50, so new numbers must
  // not clash with either group.
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeFloatDefault(pulseCurvePower, 1.6f, 42);
  stream->SerializeFloatDefault(deformStrength, 1.0f, 43);
}

void TRECustomWindMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  if (answer.Declare("Blend Mode", "", kPropertyTypeBlendMode)) {
    if (answer.IsGet())
      answer.SetWord(blendMode);
    else
      blendMode = static_cast<uint8_t>(answer.Word() & 0xFFu);
    answer.Answered();
  }
  answer.Float("Blend Value", "", &blendValue);
  // These two go through RuledFloat so that an edited value is clamped before it is stored; the
  // blend value above is taken as given.
  RuledFloat(answer, "Pulse Curve Power (1.0-32.0)", &pulseCurvePower, &ClampPulseCurvePower);
  RuledFloat(answer, "Character Deform Strength (0.0-1.0)", &deformStrength, &ClampDeformStrength);
}

void TRECustomWindMR::NewMaterial(TERef& holder) { holder.Adopt(new TREWindVLM); }

HRESULT TRECustomWindMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  // The cast is to the common wind base, so both the vertex-lit and the per-pixel material receive
  // these four values.
  if (auto* material = holder.As<TRECustomWindM>()) {
    material->blendMode = blendMode;
    material->blendValue = blendValue;
    material->pulseCurvePower = pulseCurvePower;
    material->deformStrength = deformStrength;
  }
  return result;
}

void TREWindVLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREWindVLM); }

TREWindPPLMR::TREWindPPLMR() { RegisterTextureLink(&normalMap, kTextureRoleNormalMap); }

void TREWindPPLMR::SerializeFields(TEStorageStream* stream) {
  TRECustomWindMR::SerializeFields(stream);
  stream->SerializeEmbedded(&normalMap, this, 50);
  stream->SerializeFloat(bumpWeight, 51);
}

void TREWindPPLMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TRECustomWindMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("NormalMap", "", kPropertyTypeTextureLink, &normalMap);
  answer.Float("Bump Weight", "", &bumpWeight);
}

HRESULT TREWindPPLMR::ResolveLinks() {
  const HRESULT result = TRECustomWindMR::ResolveLinks();
  // The owner is passed on as a manager only if it really is one; otherwise the link is attached
  // with a null manager. The base result is returned either way.
  auto* manager = GetOwner() && GetOwner()->IsKindOf(TEResourceManager::kClassId)
                      ? static_cast<TEResourceManager*>(GetOwner())
                      : nullptr;
  normalMap.Attach(this, manager, GetLibrary());
  return result;
}

HRESULT TREWindPPLMR::ReleaseLinks() {
  // The derived link is detached before the base releases its own, the reverse of the order in
  // ResolveLinks.
  normalMap.Detach();
  return TRECustomWindMR::ReleaseLinks();
}

void TREWindPPLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREWindPPLM); }

HRESULT TREWindPPLMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomWindMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* material = holder.As<TREWindPPLM>();
  if (material == nullptr) return result;
  material->bumpWeight = bumpWeight;
  // With no normal map linked the base result stands. Otherwise the texture fetch decides the
  // result, and the values copied above stay in the material even if it fails.
  return normalMap.GetReference().IsEmpty() ? result : TakeWindTexture(normalMap, material->normalMap);
}
