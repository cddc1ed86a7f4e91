/*
 * Carries the fur settings from the saved resource through the live material to a shader object
 * that draws the shells. TREFurMR reads and edits the fields, CreateMaterial copies them into a
 * TREFurM, and CreateShaderInstance copies them again into a TREFurS for each draw it queues. Draw
 * asks ShellCount how many shells the camera distance allows, then runs over them twice, first for
 * colour and then for depth. Both runs share one block of vertex constants that is changed and
 * uploaded again for each shell.
 */
#include "render/Materials/REFurMaterial.h"

#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

// Draw uploads its block of six vectors here: the world rows, then the colour in c19, the snapped
// position and fur map scale in c20, and the shell offset and wind in c21.
constexpr int32_t kFurRegister = 16;  // c16-c21
constexpr int32_t kFurRow = 3;
// Used when there is no renderer to ask or its fur distance is NaN.
constexpr float kFurDefaultDistance = 30.0f;

// The ten fur properties take no description but their own.
void FurProperties(TEPropertyAnswer& a, TREFurMR& r) {
  a.Member("ColorMap", "Color texture where color channels modulate hair color", kPropertyTypeTextureLink,
           &r.colourMap);
  a.Member("FurMap",
           "Fur texture where  color channels modulate hair color for variation (alpha channel indicates hair/bald)",
           kPropertyTypeTextureLink, &r.furMap);
  a.Member("MaskMap", "Mask texture where red channel indicates hair transparency", kPropertyTypeTextureLink,
           &r.maskMap);
  a.Float("FurMap Scale", "Scale of the fur map on UV mapping", &r.furMapScale);
  a.Color("Hair Root Color", "Generic color at the bottom (root) of the hairs", &r.rootColour);
  a.Color("Hair End Color", "Generic color at the end (outside) of the hairs", &r.endColour);
  a.Float("Wind Factor", "Amount of wind to apply to the hairs", &r.windFactor);
  a.Float("Wind Pertubation", "Amount of distortion in hairs waves", &r.windPerturbation);
  a.Float("Hair Length", "Length of hair", &r.hairLength);
  a.Int("Detail Level", "Detail level in number of passes to render", &r.detailLevel);
}

// Pixel program "Fur": variant 1 at full fade, else 2 with the fade
// constant.
HRESULT SelectFurPixel(const TRECustomS& s, TREDevice* d) {
  const int32_t pixel = SurfacePrograms().furPixel;
  if (s.fade >= 1.0f) return d->SelectPixelShader(pixel, 1);
  // The sign of the fade picks the constant: 0.4 uploads (0.4, 1, -0.01, 0) and -0.4 uploads (0.4,
  // -1, 0.99, 0).
  const TEVector4 value =
      s.fade >= 0.0f ? TEVector4{s.fade, 1.0f, -0.01f, 0.0f} : TEVector4{-s.fade, -1.0f, 0.99f, 0.0f};
  VT_CHECKED(d->SetPixelShaderConstants(10, &value, 1));
  return d->SelectPixelShader(pixel, 2);
}

}  // namespace

// ---- Resource ----------------------------------------------------------------------------

TREFurMR::TREFurMR() {
  RegisterTextureLink(&furMap, kTextureRoleDiffuse);
  RegisterTextureLink(&colourMap, kTextureRoleDiffuse);
  blendMode = kMaterialBlendAlpha;
}

void TREFurMR::SerializeFields(TEStorageStream* stream) {
  TRECustomDefaultMR::SerializeFields(stream);
  stream->SerializeUInt(rootColour, 51);
  stream->SerializeUInt(endColour, 52);
  stream->SerializeEmbedded(&furMap, this, 53);
  stream->SerializeFloat(windFactor, 54);
  stream->SerializeFloat(windPerturbation, 55);
  stream->SerializeFloatDefault(hairLength, 1.0f, 56);
  stream->SerializeIntDefault(detailLevel, 10, 57);
  stream->SerializeFloatDefault(furMapScale, 1.0f, 58);
  stream->SerializeEmbedded(&colourMap, this, 59);
  stream->SerializeEmbedded(&maskMap, this, 60);
  // A stored NaN length reads as the field's default.
  if (std::isnan(hairLength)) hairLength = 1.0f;
  // The base has just handled its own blend mode and diffuse link, so both are set again after it.
  // This runs on writing as well as on reading.
  blendMode = kMaterialBlendAlpha;
  diffuse.SetTargetByName("");
}

void TREFurMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The base is not called, which keeps the inherited custom properties out of the answer.
  TEPropertyAnswer answer(request, value);
  FurProperties(answer, *this);
}

HRESULT TREFurMR::ResolveLinks() {
  const HRESULT result = TRECustomDefaultMR::ResolveLinks();
  // The fur textures are attached whatever the base reports; the returned code is the base's
  // alone.
  sm::AttachLinks(this, {&furMap, &colourMap, &maskMap});
  return result;
}

HRESULT TREFurMR::ReleaseLinks() {
  furMap.Detach();
  colourMap.Detach();
  maskMap.Detach();
  return TRECustomDefaultMR::ReleaseLinks();
}

void TREFurMR::NewMaterial(TERef& holder) { holder.Adopt(new TREFurM); }

HRESULT TREFurMR::CreateMaterial(TERef& holder) {
  HRESULT result = TRECustomDefaultMR::CreateMaterial(holder);
  if (result < 0) return result;
  auto* m = holder.As<TREFurM>();
  // A holder with another class of material is left as the base filled it.
  if (m == nullptr) return result;
  m->detailLevel = detailLevel;
  m->rootColour = rootColour;
  m->endColour = endColour;
  // Checked here as well as on reading, because the length can also be set as a property; a NaN
  // would pass into the shell height.
  m->hairLength = std::isnan(hairLength) ? 1.0f : hairLength;
  m->windFactor = windFactor;
  m->windPerturbation = windPerturbation;
  m->furMapScale = furMapScale;
  // A link with an empty reference is skipped and its texture is left as it was.
  for (auto [link, texture] : {std::pair{&furMap, &m->furMap}, {&colourMap, &m->colourMap}, {&maskMap, &m->maskMap}})
    if (!link->GetReference().IsEmpty()) result = sm::TakeLinkTexture(*link, *texture);
  return result;
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREFurM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  // A draw with nothing to show is no error, hence 0 and not -1.
  if (params.opacity == 0.0f || !(params.drawFlags & 1u)) return 0;
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  auto* s = sm::Allocate<TREFurS>(renderer);
  if (s == nullptr) return -1;
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, 1.0f, kMaterialBlendAlpha)) {
    // The shader object is released on both ways out: here when it could not be filled, and below
    // once it has been filed.
    ReleaseRenderListShader(s);
    return -1;
  }
  s->diffuse = nullptr;
  s->blendValue = blendValue;
  s->rootColour = rootColour;
  s->endColour = endColour;
  s->furMap = sm::TextureOf(furMap);
  s->colourMap = sm::TextureOf(colourMap);
  s->maskMap = sm::TextureOf(maskMap);
  s->furMapScale = furMapScale;
  s->windFactor = windFactor;
  s->windPerturbation = windPerturbation;
  // A hair length of 1 puts the outermost shell 0.1 out at full coverage.
  s->shellHeight = hairLength * 0.1f;
  s->detailLevel = detailLevel;
  renderer->FileShader(s, kFurRow);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object ---------------------------------------------------------------------------

int32_t TREFurS::ShellCount(float d, float furDistance, int32_t detailLevel, float* coverage) {
  *coverage = 0.0f;
  if (std::isnan(furDistance)) furDistance = kFurDefaultDistance;
  // Written as a negated comparison to refuse zero and negative distances before the division
  // below; coverage is already 0.
  if (!(furDistance > 0.0f) || detailLevel <= 0) return 0;
  // Coverage is full up to a quarter of the fur distance and falls evenly to 0 at the whole of it.
  // With distance 30 and level 10, d = 7.5 gives 10 shells, d = 18.75 gives t = 0.5 and 5 shells,
  // and d = 30 gives none.
  float t = (d - 0.25f * furDistance) / (0.75f * furDistance);
  t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : (t <= 0.0f ? 0.0f : 1.0f);  // a NaN distance draws none
  *coverage = 1.0f - t;
  int32_t level = detailLevel;
  if (level > kMaxFurShells) {
    static bool logged = false;
    if (!logged) DebugPrintf("Fur: detail level %d held to %d shells\n", 2, detailLevel, kMaxFurShells);
    logged = true;
    level = kMaxFurShells;
  }
  // Truncation ends the fur slightly before the fur distance: coverage 0.09 at level 10 gives 0
  // shells.
  return static_cast<int32_t>(*coverage * static_cast<float>(level));
}

HRESULT TREFurS::Draw(TRERenderer* renderer, TREDevice* d) {
  const TRESurfacePrograms& p = SurfacePrograms();
  TREColor root, end;
  UnpackColor(rootColour, &root);
  UnpackColor(endColour, &end);
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, furMap));
  VT_CHECKED(d->SetTexture(1, colourMap));
  VT_CHECKED(d->SetTexture(2, maskMap));
  VT_CHECKED(d->SetBlendMode(kMaterialBlendAlpha));
  VT_CHECKED(d->SetAlphaTestEnable(1));
  VT_CHECKED(d->SetAlphaReference(0.25f));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  d->SetRenderTargetMask(0);
  // Depth stays unwritten while the colour layers blend, so that no shell hides another; the
  // second run writes it.
  VT_CHECKED(d->SetDepthWriteEnable(0));

  TEVector4 block[6];
  std::memcpy(block, world, sizeof world);
  block[3] = colour;
  block[4] = {0.0f, 0.0f, 0.0f, furMapScale};
  // Only a fading draw needs the snapped position, and it goes with vertex variant 8 chosen below.
  // The viewport size is held to at least 1.
  if (fade < 1.0f) {
    TEMatrix4x4 rows = IdentityMatrix();
    std::memcpy(&rows, world, sizeof world);
    const int32_t width = std::max(1, d->viewport.right - d->viewport.left);
    const int32_t height = std::max(1, d->viewport.bottom - d->viewport.top);
    TEVector4 snapped;
    SnapToPixelCentre(rows, &snapped, width, height, d->viewProjection.Get());
    block[4].x = snapped.x;
    block[4].y = snapped.y;
  }
  block[5] = {0.0f, windPerturbation, 10.0f * surfacematerial::WindRingValue(renderer, 4), 0.0f};
  VT_CHECKED(d->SetVertexShaderConstants(kFurRegister, block, 6));
  const int32_t kind = VertexKind();
  VT_CHECKED(surfacematerial::SelectVertexByKind(d, kind, p.furVertex, p.furW2Vertex, fade < 1.0f ? 8 : 1));
  VT_CHECKED(SelectFurPixel(*this, d));
  int32_t bones = 0;
  const float* palette = GetBoneMatrices(this, &bones);
  // Each bone takes three constant vectors; a mesh without a palette skips the upload.
  if (palette && bones > 0)
    VT_CHECKED(d->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(palette), bones * 3));

  float u = 0.0f;
  const float furDistance = renderer ? renderer->furDistance : kFurDefaultDistance;
  // With n = 0 neither loop runs, so the divisions by n are not reached and the result stays 0.
  const int32_t n = ShellCount(cameraDistance, furDistance, detailLevel, &u);
  const int32_t primitive = mesh->strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList;
  HRESULT drawn = 0;
  // One shell: its alpha, offset and wind share; then the upload and draw.
  auto shell = [&](int32_t i) -> HRESULT {
    const float a = static_cast<float>(i) / static_cast<float>(n);
    // The two outermost shells are thinned: with n = 5, shells 1 to 3 keep the full alpha, shell 4
    // has 70% and shell 5 has 30%.
    block[3].w = i == n ? colour.w * 0.3f : (i == n - 1 ? colour.w * 0.7f : colour.w);
    // Coverage scales the offset too, so the hair gets shorter as shells drop out: at coverage 0.5
    // and height 0.1 the last shell sits at 0.05.
    block[5].x = u * a * shellHeight;
    block[5].w = a * windFactor;
    VT_CHECKED(d->SetVertexShaderConstants(kFurRegister, block, 6));
    // The result is stored and not returned, so a failed draw does not end the loop; Draw reports
    // the last shell's result.
    drawn = d->DrawIndexedPrimitives(primitive, 0, mesh->vertexCount, 0, mesh->primitiveCount);
    return 0;
  };
  for (int32_t i = 1; i <= n; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(n);
    // Shell 1 of 5 mixes 0.2 of the end colour with 0.8 of the root colour; the last shell has the
    // end colour alone.
    block[3].x = (a * end.r + (1.0f - a) * root.r) * colour.x;
    block[3].y = (a * end.g + (1.0f - a) * root.g) * colour.y;
    block[3].z = (a * end.b + (1.0f - a) * root.b) * colour.z;
    VT_CHECKED(shell(i));
  }
  VT_CHECKED(d->SetAlphaReference(0.35f));
  VT_CHECKED(d->SetBlendMode(kMaterialBlendOpaque));
  d->SetColorWriteEnable(0);
  d->SetRenderTargetMask(7);
  VT_CHECKED(d->SetDepthWriteEnable(1));
  VT_CHECKED(SelectFurPixel(*this, d));
  // The colour in the block is still that of the last shell, which does not matter with colour
  // writes off.
  for (int32_t i = 1; i <= n; ++i) VT_CHECKED(shell(i));
  d->SetColorWriteEnable(1);
  VT_CHECKED(d->SetAlphaReference(0.7f));
  return drawn;
}

void TREFurS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  // Other buckets keep the base's sorting. In these four all fur gets the same depth, leaving the
  // state key of its vertex and pixel programs to tell the draws apart.
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  const TRESurfacePrograms& p = SurfacePrograms();
  sortDepth = 0.0f;
  sortState = surfacematerial::StateKey(VertexKind() > 1 ? p.furW2Vertex : p.furVertex, p.furPixel, 0);
}
