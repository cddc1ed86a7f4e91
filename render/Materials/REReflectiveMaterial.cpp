/*
 * Turns stored reflective settings into draws with an environment reflection. A resource reads its
 * fields and texture links, and CreateMaterial copies them into a live material. For a mesh, that
 * material's CreateShaderInstance fills a shader object and enters it in the render rows, and the
 * object's Draw later binds textures, states and programs. Draws take their program ids from one
 * shared table, so RegisterReflectiveMaterialClasses has to run before any of them. The same
 * registration also covers the pool and Vorthane families.
 */
#include "render/Materials/REReflectiveMaterial.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/REPoolMaterial.h"
#include "render/Materials/RERenderProfile.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Materials/REVorthaneMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

// Passed along with the vertex program when fade is below 1; a whole surface passes 1 instead. The
// pixel value below plays the same part for the pixel programs.
constexpr int32_t kReflectiveFadingVertex = 8;
constexpr int32_t kReflectiveFadingPixel = 2;

// Written by RegisterReflectiveMaterialClasses and read at draw time. Until then each id is -1,
// which names no registered program.
TREReflectivePrograms g_reflective;

// The mode is one byte but travels as a word, so a set keeps the low eight bits: a word of 0x17F
// stores 0x7F, which is 127.
void ReflectiveBlendModeProperty(TEPropertyAnswer& answer, uint8_t* mode) {
  if (!answer.Declare("Blend Mode", "", kPropertyTypeBlendMode)) return;
  if (answer.IsGet())
    answer.SetWord(*mode);
  else
    *mode = static_cast<uint8_t>(answer.Word() & 0xFFu);
  answer.Answered();
}

// Allocates, fills (as the default families: the custom part and the pass
// flags) and hands back a reflective object; null when nothing was made.
template <class S>
S* MakeReflective(TRECustomReflectiveM& m, TRERenderer* renderer, TEObject* meshObject,
                  const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr) return nullptr;
  S* s = sm::Allocate<S>(renderer);
  if (s == nullptr) return nullptr;
  // The object already exists here, so a failed fill has to release it before reporting null; the
  // earlier exits have nothing to give back.
  if (!sm::FillCustomPart(s, m, mesh, params, renderer, m.blendValue, m.blendMode)) {
    ReleaseRenderListShader(s);
    return nullptr;
  }
  // Bits 3 to 5 of the draw flags become bits 0 to 2: drawFlags 0x28 shifted right by 3 gives 5,
  // and the mask keeps 5.
  s->flags = static_cast<uint8_t>((params.drawFlags >> 3) & 7u);
  s->reflectionMap = sm::TextureOf(m.reflectionMap);
  s->reflectionMask = sm::TextureOf(m.reflectionMask);
  return s;
}

// Rows are chosen by the mode held in the shader object, not by the material's own field. The
// object is released at the end, so a caller must set its fields before calling and must not touch
// it afterwards.
void EnterReflective(TRECustomReflectiveS* s, TRECustomReflectiveM& m, TRERenderer* renderer,
                     const TREModelDrawInfo& params) {
  sm::EnterCustomRows(s, s->blendMode, renderer, m, m.blendValue, params);
  ReleaseRenderListShader(s);
}

// The steps both colour draws share before their textures: frame
// constants, the mesh.
HRESULT BeginReflectiveDraw(TRECustomS& s, TREDevice* d, bool pixelFrameConstants) {
  VT_CHECKED(d->FlushVertexShaderConstants());
  if (pixelFrameConstants) VT_CHECKED(d->FlushPixelShaderConstants());
  return s.BindMesh(d);
}

// Depth writing, blend mode, glow constant and binding, the object
// registers (snapped while fading), the vertex program by the mesh's kind.
HRESULT ReflectiveStates(TRECustomS& s, TREDevice* d, int32_t rigid, int32_t skinned) {
  // ApplyAlphaMode receives a pointer to this copy, so a change it makes reaches the object
  // constants uploaded below while s.colour stays as it was. That is why the blend mode has to be
  // applied before the upload.
  TEVector4 c = s.colour;
  VT_CHECKED(d->SetDepthWriteEnable(s.flagByte & TRECustomS::kWriteDepth));
  VT_CHECKED(ApplyAlphaMode(s.blendMode, d, &c, s.fade));
  VT_CHECKED(s.UploadGlowConstant(d));
  VT_CHECKED(s.BindGlow(d));
  VT_CHECKED(s.UploadObjectConstants(d, c, true));
  // A negative fade counts as fading too: 0.5 and -0.5 both pass 8, and 1.0 passes 1.
  return sm::SelectVertexByKind(d, s.VertexKind(), rigid, skinned, s.fade < 1.0f ? kReflectiveFadingVertex : 1);
}

}  // namespace

TRETexture* ReflectionMapOrDefault(const TRERenderer* renderer, TRETexture* own) {
  // Without a renderer there is nothing to fall back on, so the result is the material's own map
  // even when that is null.
  if (own != nullptr || renderer == nullptr) return own;
  // A profile that holds no map falls through to the system texture, just as having no active
  // profile does.
  if (const TRERenderProfile* profile = renderer->GetActiveProfile())
    if (TRETexture* map = profile->GetReflectionMap()) return map;
  return renderer->GetSystemTexture(kDefaultReflection);
}

const TREReflectivePrograms& ReflectivePrograms() { return g_reflective; }

// Ids are stored before the classes become creatable by their factories, so a material made
// through one finds the table filled.
void RegisterReflectiveMaterialClasses() {
  TREReflectivePrograms& p = g_reflective;
  p.reflectiveVLVertex = RegisterVertexShaderName("ReflectiveVL");
  p.reflectiveVLW2Vertex = RegisterVertexShaderName("ReflectiveVL_W2");
  p.reflectivePPLVertex = RegisterVertexShaderName("ReflectivePPL");
  p.reflectivePPLW2Vertex = RegisterVertexShaderName("ReflectivePPL_W2");
  p.reflectiveVLPixel = RegisterPixelShaderName("ReflectiveVL");
  p.reflectiveVLExPixel = RegisterPixelShaderName("ReflectiveVLEx");
  p.reflectivePPLPixel = RegisterPixelShaderName("ReflectivePPL");
  p.poolVertex = RegisterVertexShaderName("Pool");
  p.poolPixel = RegisterPixelShaderName("Pool");
  p.vorthaneVertex = RegisterVertexShaderName("Vorthane");
  p.vorthaneW2Vertex = RegisterVertexShaderName("VorthaneW2");
  p.vorthanePixel = RegisterPixelShaderName("Vorthane");
  RegisterObjectClass<TRECustomReflectiveM>();
  RegisterObjectClass<TRECustomReflectiveMR>();
  RegisterObjectClass<TREReflectiveVLM>();
  RegisterObjectClass<TREReflectiveVLMR>();
  RegisterObjectClass<TREReflectivePPLM>();
  RegisterObjectClass<TREReflectivePPLMR>();
  RegisterObjectClass<TREPoolM>();
  RegisterObjectClass<TREPoolMR>();
  RegisterObjectClass<TREVorthaneM>();
  RegisterObjectClass<TREVorthaneMR>();
}

// ---- Resources ---------------------------------------------------------------------------

TRECustomReflectiveMR::TRECustomReflectiveMR() {
  RegisterTextureLink(&reflectionMap, kTextureRoleReflection);
  RegisterTextureLink(&reflectionMask, kTextureRoleNone);
}

void TRECustomReflectiveMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  // The numbers identify fields in storage, so existing ones must keep their meaning. This class
  // uses 40 to 43, and the per-pixel resource continues at 50.
  stream->SerializeBytes(&blendMode, 1, 40);
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeEmbedded(&reflectionMap, this, 42);
  stream->SerializeEmbedded(&reflectionMask, this, 43);
}

void TRECustomReflectiveMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The shared custom properties are answered by this helper rather than by the base class's
  // AccessProperty, and the inherited diffuse link is declared here together with the reflective
  // entries.
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  answer.Member("Reflection Mask", "", kPropertyTypeTextureLink, &reflectionMask);
  ReflectiveBlendModeProperty(answer, &blendMode);
  answer.Float("Blend Value", "", &blendValue);
  answer.Member("Reflection Map", "", kPropertyTypeTextureLink, &reflectionMap);
}

HRESULT TRECustomReflectiveMR::ResolveLinks() {
  const HRESULT result = TRECustomMR::ResolveLinks();
  // Own links are attached whatever the base reported, and the value returned is the base's alone.
  sm::AttachLinks(this, {&reflectionMap, &reflectionMask});
  return result;
}

HRESULT TRECustomReflectiveMR::ReleaseLinks() {
  reflectionMap.Detach();
  reflectionMask.Detach();
  return TRECustomMR::ReleaseLinks();
}

void TRECustomReflectiveMR::NewMaterial(TERef& holder) { holder.Adopt(new TRECustomReflectiveM); }

HRESULT TRECustomReflectiveMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  // A holder with a different material class yields null here; the material is then left as the
  // base made it and the base's result is passed on.
  auto* m = holder.As<TRECustomReflectiveM>();
  if (m == nullptr) return result;
  m->blendMode = blendMode;
  m->blendValue = blendValue;
  // An empty link is skipped and leaves the material's reference null. For the reflection map,
  // that null is what makes the draw use ReflectionMapOrDefault's fallback.
  if (!reflectionMask.GetReference().IsEmpty()) sm::TakeLinkTexture(reflectionMask, m->reflectionMask);
  if (!reflectionMap.GetReference().IsEmpty()) result = sm::TakeLinkTexture(reflectionMap, m->reflectionMap);
  return result;
}

void TREReflectiveVLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREReflectiveVLM); }

TREReflectivePPLMR::TREReflectivePPLMR() { RegisterTextureLink(&normalMap, kTextureRoleNormalMap); }

void TREReflectivePPLMR::SerializeFields(TEStorageStream* stream) {
  TRECustomReflectiveMR::SerializeFields(stream);
  stream->SerializeEmbedded(&normalMap, this, 50);
  stream->SerializeFloatDefault(firstParameter, 1.0f, 51);
  stream->SerializeFloatDefault(secondParameter, 1.0f, 52);
}

void TREReflectivePPLMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TRECustomReflectiveMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("NormalMap", "", kPropertyTypeTextureLink, &normalMap);
}

HRESULT TREReflectivePPLMR::ResolveLinks() {
  const HRESULT result = TRECustomReflectiveMR::ResolveLinks();
  sm::AttachLinks(this, {&normalMap});
  return result;
}

HRESULT TREReflectivePPLMR::ReleaseLinks() {
  normalMap.Detach();
  return TRECustomReflectiveMR::ReleaseLinks();
}

void TREReflectivePPLMR::NewMaterial(TERef& holder) { holder.Adopt(new TREReflectivePPLM); }

HRESULT TREReflectivePPLMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomReflectiveMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREReflectivePPLM>();
  if (m == nullptr) return result;
  // With an empty link the result of the reflective part stands; otherwise the normal map's result
  // replaces it. Both parameters are copied in either case.
  if (!normalMap.GetReference().IsEmpty()) result = sm::TakeLinkTexture(normalMap, m->normalMap);
  m->firstParameter = firstParameter;
  m->secondParameter = secondParameter;
  return result;
}

// ---- Live materials ------------------------------------------------------------------------

HRESULT TREReflectiveVLM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  auto* s = MakeReflective<TREReflectiveVLS>(*this, renderer, mesh, params);
  if (s == nullptr) return -1;
  EnterReflective(s, *this, renderer, params);
  return 0;
}

HRESULT TREReflectivePPLM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject,
                                                const TREModelDrawInfo& params) {
  // A null renderer takes this branch as well as one whose per-pixel switch is off.
  if (renderer == nullptr || !(renderer->effectFlags[1] & TRERenderer::kLitMaterials)) {
    TREMesh* mesh = sm::MeshOf(meshObject);
    if (mesh == nullptr) return -1;
    // The vertex-lit path needs the camera distance supplied by its caller. A missing world matrix
    // is read as identity, so the mesh is measured as if its own space were world space.
    const float distance =
        MaterialCameraDistance(renderer, *mesh, params.world ? *params.world : IdentityMatrix(), 0.0f);
    // The last argument is where the relief material hands over its mask; null here means the
    // reflection mask has no part in this draw.
    return CreateVertexLitInstance(renderer, meshObject, params, distance, blendValue, blendMode, nullptr);
  }
  auto* s = MakeReflective<TREReflectivePPLS>(*this, renderer, meshObject, params);
  if (s == nullptr) return -1;
  // These three belong to the per-pixel object alone, so MakeReflective does not fill them. They
  // must be in place before EnterReflective, which releases the object.
  s->normalMap = sm::TextureOf(normalMap);
  s->firstParameter = firstParameter;
  s->secondParameter = secondParameter;
  EnterReflective(s, *this, renderer, params);
  return 0;
}

// ---- Shader objects ------------------------------------------------------------------------

HRESULT TREReflectiveVLS::Draw(TRERenderer* r, TREDevice* d) {
  const TREReflectivePrograms& p = g_reflective;
  // This draw skips flushing pixel constants; the per-pixel one asks for it.
  VT_CHECKED(BeginReflectiveDraw(*this, d, false));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(1, reflectionMask));
  VT_CHECKED(d->SetTexture(2, ReflectionMapOrDefault(r, reflectionMap)));
  VT_CHECKED(ReflectiveStates(*this, d, p.reflectiveVLVertex, p.reflectiveVLW2Vertex));
  // Only exactly 1 counts as whole. A fade of 0.5 or -0.5 selects the fading variant and uploads
  // the fade constant further down.
  const bool whole = fade == 1.0f;
  // While colour writes are off the reflection would not be visible, so the engine's texture
  // program replaces the family's own.
  if (!d->colorWriteEnable)
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  else
    VT_CHECKED(d->SelectPixelShader(reflectionMask ? p.reflectiveVLExPixel : p.reflectiveVLPixel,
                                    whole ? 1 : kReflectiveFadingPixel));
  if (!whole) VT_CHECKED(UploadFadeConstant(d));
  return DrawMesh(d);
}

HRESULT TREReflectivePPLS::Draw(TRERenderer* r, TREDevice* d) {
  const TREReflectivePrograms& p = g_reflective;
  VT_CHECKED(BeginReflectiveDraw(*this, d, true));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(1, normalMap));
  VT_CHECKED(d->SetTexture(2, ReflectionMapOrDefault(r, reflectionMap)));
  VT_CHECKED(d->SetTexture(3, reflectionMask));
  VT_CHECKED(ReflectiveStates(*this, d, p.reflectivePPLVertex, p.reflectivePPLW2Vertex));
  const bool whole = fade == 1.0f;
  if (!d->colorWriteEnable)
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  else
    VT_CHECKED(d->SelectPixelShader(p.reflectivePPLPixel, whole ? 1 : kReflectiveFadingPixel));
  // The first component is the size of the fade and the second its sign: 0.25 gives (0.25, 1,
  // -0.01, 0) and -0.25 gives (0.25, -1, 0.99, 0). A fade of 0 takes the positive form.
  const TEVector4 pixel[2] = {
      fade >= 0.0f ? TEVector4{fade, 1.0f, -0.01f, 0.0f} : TEVector4{-fade, -1.0f, 0.99f, 0.0f},
      {firstParameter, secondParameter, 0.0f, 0.0f}};
  VT_CHECKED(d->SetPixelShaderConstants(10, pixel, 2));
  return DrawMesh(d);
}
