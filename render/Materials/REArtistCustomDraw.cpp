// Artist custom materials at draw time: the live material's choice between
// the artist object and the vertex-lit fallback, the rows they enter, and
// the artist object's colour, glow and reflection draws with the wind
// registers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/System/EHooks.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

// The vertex registers follow the layout that the generated shader texts declare, so a change here
// needs the same change in those texts: c16 to c18 world rows, c19 colour, c20 options, c21 to c35
// point lights, c36 to c39 directional lights.
constexpr int32_t kArtistObjectRegister = 16;
// Adds up to 3 world rows, 1 colour, 1 options register, 15 for five point lights and 4 for two
// directional lights. One more register would run into the bone palette at c40.
constexpr int32_t kArtistObjectBlock = 24;  // c16-c39
// c36-c39 in the block: the frame's two lights (colour, direction) for the
// per-vertex lighting of the vertex programs.
constexpr int32_t kArtistFrameLights = 20;
// The pixel side's frame constants end at c5 in the shared header, so the material's own values
// start clear of them.
constexpr int32_t kArtistPixelRegister = 10;
// The shared vertex header declares 180 bone registers from c40, which end at c219, so wind starts
// on the first register after the palette.
constexpr int32_t kArtistWindRegister = 220;
// A fade at or above this limit counts as fully visible and selects the variant without dithering,
// so rounding just below 1 does not switch shaders.
constexpr float kArtistDitherLimit = 0.99999f;

// Builds a shader object in memory taken from the renderer's render list. The object must go back
// through ReleaseRenderListShader and not through delete. A failed allocation gives null, which
// both callers turn into -1.
template <class S>
S* AllocateArtistShader(TRERenderer* renderer) {
  TRERenderList* list = &renderer->GetRenderList();
  void* memory = AllocateRenderListShader(list, static_cast<int32_t>(sizeof(S)));
  return memory ? new (memory) S(list) : nullptr;
}

// The draw's world matrix as three rows of four.
void ArtistWorldRows(const TREModelDrawInfo& params, float (*rows)[4]) {
  // Without a world matrix the draw uses identity. In the transposed form each row carries its
  // translation in the fourth element, which is why the wind code reads the object's height from
  // world[1][3].
  TEMatrix3x4 transposed;
  MatrixTo3x4Transposed(&transposed, params.world ? *params.world : IdentityMatrix());
  std::memcpy(rows, &transposed, sizeof transposed);
}

// The alpha test is exact: 1.0 in an opaque or alpha-tested mode goes to row 0, while 0.999 in the
// same mode goes to row 4 with the blended draws.
bool Opaque(float alpha, uint8_t mode) {
  return alpha == 1.0f && (mode == kMaterialBlendOpaque || mode == kMaterialBlendAlphaTested);
}

TRETexture* ArtistTexture(const TERef& ref) { return ref.As<TRETexture>(); }

// Gives 0 for a rigid or missing mesh, otherwise the weight count plus one, capped at 4: one
// weight gives 2, three give 4, and five still give 4. The extra influence is the one whose weight
// is what the stored ones leave over.
int32_t ArtistVertexKind(const TREMesh* mesh) {
  if (mesh == nullptr || mesh->weightCount <= 0) return 0;
  return std::min(mesh->weightCount + 1, 4);
}

}  // namespace

// ---- Live material -------------------------------------------------------------------------

HRESULT TREArtistCustomM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject,
                                               const TREModelDrawInfo& params) {
  // The class check comes before the cast, so an object of another class ends as a null mesh and
  // the call fails with -1.
  TREMesh* mesh = meshObject && meshObject->IsKindOf(TREMesh::kClassId) ? static_cast<TREMesh*>(meshObject) : nullptr;
  if (renderer == nullptr || mesh == nullptr || resource == nullptr) return -1;
  const TREArtistCustomMR& r = *resource;
  // Measured before the choice of shader object because both paths need it: the level-of-detail
  // test here and the sort distance in either object.
  const float distance =
      MaterialCameraDistance(renderer, *mesh, params.world ? *params.world : IdentityMatrix(), 0.0f);
  float lodFade = 1.0f;
  if (r.levelOfDetail.use) {
    // With fadeStart 100 and fadeRange 50, a distance of 120 gives t = 0.4 and a fade of 0.6.
    // Distances before the start clamp to a full fade of 1, and at 150 the fade reaches 0 and the
    // vertex-lit fallback takes over.
    float t = (distance - r.levelOfDetail.fadeStart) / r.levelOfDetail.fadeRange;
    if (t < 0.0f) t = 0.0f;
    lodFade = 1.0f - t;
    // A NaN fraction (range 0 at the start distance) falls back as well.
    if (!(lodFade > 0.0f)) return CreateFallbackInstance(renderer, mesh, params, distance);
  }
  // With lit materials switched off the fallback is used at each distance, whatever the
  // level-of-detail result was.
  if (!(renderer->effectFlags[1] & TRERenderer::kLitMaterials))
    return CreateFallbackInstance(renderer, mesh, params, distance);

  auto* s = AllocateArtistShader<TREArtistCustomS>(renderer);
  if (s == nullptr) return -1;
  s->resource = resource;
  // The alpha already includes the material's blend value here, because the opaque test further
  // down reads it to pick the row.
  s->colour = {params.tint[0], params.tint[1], params.tint[2], params.tint[3] * r.blendValue};
  s->mesh = mesh;
  s->sortDistance = params.distanceOffset + distance;
  s->lodFade = lodFade;
  // The opacity drives the screen-door fade and is kept apart from the colour's alpha, so a fading
  // opaque object can stay in the opaque row.
  s->ditherFade = r.dither ? params.opacity : 1.0f;
  s->shadowFlags = static_cast<uint32_t>(params.shadowValue);
  ArtistWorldRows(params, s->world);
  // From the allocation on, each way out has to release the object; this failure path does so
  // before anything has been filed.
  if (!FillMaterialBonePalette(s, params)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // A dithered object at opacity 0 would draw no visible pixels, so its colour draw is left out.
  // The glow and reflection entries below are decided separately and can still be filed.
  if (!(r.dither && params.opacity == 0.0f))
    renderer->FileShader(s, Opaque(s->colour.w, r.blendMode) ? 0 : 4);
  // Uses the same condition that DrawBucket5 checks first, so a material without a glow texture
  // does not enter a row where its draw would return -1.
  if (r.glowTexture.Get() != nullptr) renderer->FileShader(s, 5);
  if (params.drawFlags & 2u) renderer->FileShader(s, 10);
  ReleaseRenderListShader(s);
  return 0;
}

// Fills the vertex-lit object from the same material and files it in the same rows as the full
// one. The distance is passed in so that it isn't computed twice.
HRESULT TREArtistCustomM::CreateFallbackInstance(TRERenderer* renderer, TREMesh* mesh, const TREModelDrawInfo& params,
                                                 float distance) {
  const TREArtistCustomMR& r = *resource;
  auto* s = AllocateArtistShader<TREDefaultVLS>(renderer);
  if (s == nullptr) return -1;
  s->mesh = mesh;
  s->diffuse = ArtistTexture(r.diffuseTexture);
  s->colour = {params.tint[0], params.tint[1], params.tint[2], params.tint[3] * r.blendValue};
  ArtistWorldRows(params, s->world);
  if (!FillMaterialBonePalette(s, params)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  s->blendMode = r.blendMode;
  s->cameraDistance = params.distanceOffset + distance;
  // The condition groups as mask and dither together: without a mask texture, or with dithering
  // off, the fade is 1 whatever the opacity.
  s->fade = r.maskTexture.Get() != nullptr && r.dither ? params.opacity : 1.0f;
  s->shadowFlags = static_cast<uint32_t>(params.shadowValue);
  s->flagByte = r.depthWriteMode == 0 ? TRECustomS::kWriteDepth : 0;
  s->mask = ArtistTexture(r.maskTexture);
  if (!(r.dither && params.opacity == 0.0f)) {
    if (Opaque(s->colour.w, r.blendMode)) {
      renderer->FileShader(s, 0);
    } else {
      // An opaque or alpha-tested mode can arrive here only with an alpha other than 1, for
      // instance a tint alpha of 0.5. It becomes alpha blending, as the old mode would ignore the
      // partial alpha.
      if (s->blendMode == kMaterialBlendOpaque || s->blendMode == kMaterialBlendAlphaTested)
        s->blendMode = kMaterialBlendAlpha;
      renderer->FileShader(s, 4);
    }
  }
  if (r.glowTexture.Get() != nullptr) renderer->FileShader(s, 5);
  if (params.drawFlags & 2u) renderer->FileShader(s, 10);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object -------------------------------------------------------------------------

TREMesh* TREArtistCustomS::Mesh() const { return mesh.As<TREMesh>(); }

// Reads the switch from the resource at draw time, so turning dithering off there takes effect
// even on an object that stored a lower fade.
float TREArtistCustomS::DitherAlpha() const { return resource->dither ? ditherFade : 1.0f; }

// Returns either 0 or the dither bit, so these draws ask for variants without the point-light bit.
int32_t TREArtistCustomS::VariantBits() const {
  return DitherAlpha() < kArtistDitherLimit ? kArtistVariantDither : 0;
}

// The wind part depends on windFlag, which SetupArtistWind resets and may let the region service
// set. Draw therefore has to run the wind setup before it looks up the vertex variant.
int32_t TREArtistCustomS::VariantFlags() const {
  return (ArtistVertexKind(Mesh()) != 0 ? kArtistVariantWeight : 0) | (windFlag ? kArtistVariantWindPulse : 0);
}

// Sets mesh streams, textures and blend state, uploads the object, wind and dither registers, then
// picks the shader variants that match them and draws. A missing mesh or resource returns -1
// before any device state changes.
HRESULT TREArtistCustomS::Draw(TRERenderer* renderer, TREDevice* d) {
  TREMesh* m = Mesh();
  if (m == nullptr || resource == nullptr) return -1;
  const TREArtistCustomMR& r = *resource;
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  d->SetVertexDeclaration(m->declaration.As<TREVertexDeclaration>());
  d->SetVertexBuffer(0, m->vertexBuffer.As<TREVertexBuffer>());
  d->SetIndexBuffer(m->indexBuffer.As<TREIndexBuffer>());
  d->SetCullMode(m->cullMode);
  // Slots 0 to 4 match the generated pixel text's samplers s0 to s4: diffuse, normal map, mask,
  // reflection, specular. Reordering one side alone would feed a sampler the wrong map.
  d->SetTexture(0, ArtistTexture(r.diffuseTexture));
  d->SetTexture(1, ArtistTexture(r.normalMapTexture));
  d->SetTexture(2, ArtistTexture(r.maskTexture));
  d->SetTexture(3, ArtistTexture(r.reflection.texture));
  d->SetTexture(4, ArtistTexture(r.specular.texture));
  d->SetDepthWriteEnable(r.depthWriteMode == 0 ? 1 : 0);
  const float a = DitherAlpha();
  // ApplyAlphaMode gets a copy to work on, so the stored colour stays as it was for the object's
  // other draws, such as the glow.
  TEVector4 c = colour;
  ApplyAlphaMode(r.blendMode, d, &c, a);

  // The registers from c21 to c35 have no source: zeros, so no variant reads
  // a stale value.
  TEVector4 object[kArtistObjectBlock] = {};
  std::memcpy(object, world, sizeof world);
  object[3] = c;
  // The generated vertex text reads x and y as the dither offset and z as the level-of-detail
  // value. The offset stays 0 unless the fade below fills it in.
  object[4] = {0.0f, 0.0f, lodFade, 0.0f};
  const TREConstantList& frame = d->pixelConstants.registers;
  // Pixel registers c0 to c3 hold the two lights, two registers each, and go to c36 to c39. The
  // count check leaves zeros if fewer are stored.
  for (int32_t i = 0; i < 4 && i < frame.GetCount(); ++i) object[kArtistFrameLights + i] = frame.GetRegisters()[i];
  if (a < 1.0f) {
    // Starting from identity leaves the fourth row at 0, 0, 0, 1 when the three world rows are
    // copied over the rest.
    TEMatrix4x4 rows = IdentityMatrix();
    std::memcpy(&rows, world, sizeof world);
    // An empty or inverted viewport becomes one pixel wide and high, so the snapping never
    // receives a zero size.
    const int32_t width = std::max(1, d->viewport.right - d->viewport.left);
    const int32_t height = std::max(1, d->viewport.bottom - d->viewport.top);
    TEVector4 snapped;
    SnapToPixelCentre(rows, &snapped, width, height, d->viewProjection.Get());
    object[4].x = snapped.x;
    object[4].y = snapped.y;
  }
  d->SetVertexShaderConstants(kArtistObjectRegister, object, kArtistObjectBlock);
  if (r.wind.use) {
    // Setup comes first because the upload reads the pulses and the flag it leaves, and the flag
    // also decides the vertex variant chosen below.
    SetupArtistWind(this, renderer);
    UploadArtistWindConstants(renderer, this, d);
  }
  // c10 the dither settings and the LOD value; c11 and c12 the point-light
  // colours, zero (the draw has no source for them).
  TEVector4 options[3] = {};
  // The register holds fade, sign, bias and level of detail. With fade 0.5, a dither threshold of
  // 0.3 gives 0.5 - 0.3 - 0.01 = 0.19 and the pixel stays; a threshold of 0.495 gives -0.005 and
  // it goes.
  options[0] = a >= 0.0f ? TEVector4{a, 1.0f, -0.01f, lodFade} : TEVector4{-a, -1.0f, 0.99f, lodFade};
  d->SetPixelShaderConstants(kArtistPixelRegister, options, 3);

  const int32_t bits = VariantBits();
  // The same bits select both programs, so the vertex outputs and pixel inputs agree on dithering.
  // A result of another class is treated as no shader.
  TEObject* vertex = r.FindVertexShaderVariant(VariantFlags(), bits);
  d->SetVertexShader(vertex && vertex->IsKindOf(TREVertexShader::kClassId) ? static_cast<TREVertexShader*>(vertex)
                                                                             : nullptr);
  // With colour writes off, the material's pixel program is replaced by the engine's plain texture
  // program.
  if (d->colorWriteEnable) {
    TEObject* pixel = r.FindPixelShaderVariant(bits);
    d->SetPixelShader(pixel && pixel->IsKindOf(TREPixelShader::kClassId) ? static_cast<TREPixelShader*>(pixel)
                                                                           : nullptr);
  } else {
    d->SelectPixelShader(g_engineShaders.texturePixel, 1);
  }
  int32_t bones = 0;
  const float* palette = GetBoneMatrices(this, &bones);
  // Each bone takes three registers, so the 180 that the header declares hold 60 bones.
  if (palette && bones > 0)
    d->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(palette), bones * 3);
  // Fog mode is device state shared with later draws, so a material without fog saves it, switches
  // it off for this draw and puts it back even if the draw fails.
  const int32_t fogMode = d->fogMode;
  if (!r.fog) d->SetFogMode(kFogOff);
  const HRESULT drawn = d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, m->vertexCount, 0, m->primitiveCount);
  if (!r.fog) d->SetFogMode(fogMode);
  return drawn;
}

// Adds the glow with named engine programs instead of generated variants, so it uploads only the
// five registers c16 to c20 and no wind.
HRESULT TREArtistCustomS::DrawBucket5(TRERenderer* renderer, TREDevice* d) {
  TREMesh* m = Mesh();
  if (m == nullptr || resource == nullptr || resource->glowTexture.Get() == nullptr) return -1;
  const TREArtistCustomMR& r = *resource;
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(d->SetVertexDeclaration(m->declaration.As<TREVertexDeclaration>()));
  VT_CHECKED(d->SetVertexBuffer(0, m->vertexBuffer.As<TREVertexBuffer>()));
  VT_CHECKED(d->SetIndexBuffer(m->indexBuffer.As<TREIndexBuffer>()));
  VT_CHECKED(d->SetCullMode(m->cullMode));
  VT_CHECKED(d->SetTexture(1, ArtistTexture(r.glowTexture)));
  // Without self-illumination a black texture takes the diffuse slot, so no texture from an
  // earlier draw stays bound there.
  VT_CHECKED(d->SetTexture(0, r.glowSelfIllumination ? ArtistTexture(r.diffuseTexture)
                                                     : (renderer ? renderer->GetSystemTexture(kBlackTexture) : nullptr)));
  TEVector4 object[5] = {};
  std::memcpy(object, world, sizeof world);
  object[3] = colour;
  VT_CHECKED(d->SetVertexShaderConstants(kArtistObjectRegister, object, 5));
  // The object's alpha also scales the glow: a strength of 5 at alpha 0.5 gives 5 * 0.1 * 0.5 =
  // 0.25.
  const TEVector4 glow = {colour.x, colour.y, colour.z, r.glowStrength * 0.1f * colour.w};
  VT_CHECKED(d->SetPixelShaderConstants(kArtistPixelRegister, &glow, 1));
  const int32_t kind = ArtistVertexKind(m);
  if (kind == 0) {
    VT_CHECKED(d->SelectVertexShader(FindVertexShaderName("Default"), 1));
  } else if (kind >= 2 && kind <= 4) {
    VT_CHECKED(d->SelectVertexShader(FindVertexShaderName("Default_W2"), 1));
  } else {
    VT_CHECKED(d->SetVertexShader(nullptr));
  }
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("Glow"), 1));
  int32_t bones = 0;
  const float* palette = GetBoneMatrices(this, &bones);
  if (palette && bones > 0)
    VT_CHECKED(d->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(palette), bones * 3));
  return d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, m->vertexCount, 0, m->primitiveCount);
}

HRESULT TREArtistCustomS::DrawBucket10(TRERenderer* renderer, TREDevice* d) {
  // The water plane in clip space.
  TEVector4 plane;
  // The plane keeps what lies above height 14.9: a point at 20 gives 5.1 and stays, one at 10
  // gives -4.9 and is cut. Planes transform by the inverse transpose, not by the matrix that moves
  // points.
  TransformVector4(d->viewProjectionInverseTransposed.Get(), {0.0f, 1.0f, 0.0f, -14.9f}, &plane);
  const float values[4] = {plane.x, plane.y, plane.z, plane.w};
  d->SetClipPlane(0, values);
  return Draw(renderer, d);
}

// ---- Wind ------------------------------------------------------------------------------------

namespace {
// Shared by the wind setup and the upload. Either service may be unset, so each is tested before
// it is called.
TREArtistWindServices g_windServices;
}  // namespace
VT_HOOK("SetArtistWindServices", IsSetRecord(g_windServices))

void SetArtistWindServices(const TREArtistWindServices& services) { g_windServices = services; }

// Resets the wind state before asking for a region, so pulses from an earlier draw don't linger.
// The flag stays 0 unless the region service sets it, and the curve power falls back to 1 without
// a resource.
void SetupArtistWind(TREArtistCustomS* shader, TRERenderer* renderer) {
  shader->windFlag = 0;
  std::memset(shader->pulses, 0, sizeof shader->pulses);
  std::memset(shader->pulseWeights, 0, sizeof shader->pulseWeights);
  shader->pulseCurvePower = shader->resource ? shader->resource->wind.pulseCurvePower : 1.0f;
  shader->pulseScale = 1.0f;
  if (g_windServices.findRegion) g_windServices.findRegion(shader, renderer);
}

HRESULT UploadArtistWindConstants(TRERenderer* renderer, const TREArtistCustomS* shader, TREDevice* device) {
  TEVector4 registers[7] = {};
  // DeformSettings1: the scene's global wind, none without the wind
  // services. DeformSettings2: amplitude 1 without wind data, the object's
  // height, the mesh's height, the curve power.
  if (g_windServices.globalWind) g_windServices.globalWind(renderer, &registers[0]);
  const TREMesh* mesh = shader->Mesh();
  registers[1] = {1.0f, shader->world[1][3], mesh ? mesh->radius * 2.0f : 0.0f, shader->pulseCurvePower};
  // Without pulses the chosen variant declares only c220 and c221, so two registers are enough.
  // With the flag set, c222 to c226 carry five pulses, each with its centre in xyz and its weight
  // in w.
  if (!shader->windFlag) return device->SetVertexShaderConstants(kArtistWindRegister, registers, 2);
  for (int32_t i = 0; i < 5; ++i)
    registers[2 + i] = {shader->pulses[i][0], shader->pulses[i][1], shader->pulses[i][2], shader->pulseWeights[i]};
  return device->SetVertexShaderConstants(kArtistWindRegister, registers, 7);
}
