// The families' live materials and shader objects: filling a shader object
// from a draw, entering it into its rows, and the draws of every row.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"

namespace {

// The object block starts here: three world rows, the colour in register 19 and the snapped origin
// in register 20. The fill draw writes only the first four and leaves register 20 as it was.
constexpr int32_t kObjectRegister = 16;
constexpr int32_t kColourPixelRegister = 0;
// Register 10 has several uses. Fading draws put the fade constant here, the plain and interface
// draws put their colour here, and row 12 starts its view block here. A draw must therefore write
// it itself and not count on what an earlier object left.
constexpr int32_t kFadePixelRegister = 10;
constexpr int32_t kGlowPixelRegister = 30;
constexpr int32_t kGlowStage = 6;
// The fading variants go together: draws that pick vertex variant 8 for a fade below 1 pick pixel
// variant 2 with it, unless colour writing is off. Variant 1 is the ordinary one on both sides.
constexpr int32_t kVariantFadingVertex = 8;
constexpr int32_t kVariantFadingPixel = 2;
constexpr float kGlowThreshold = 0.001f;
constexpr float kMaskedReference = 0.7f;
constexpr float kBlendReference = 0.003937008f;

// Null and objects of another class both give null, which the creators turn into -1 before
// anything is allocated.
TREMesh* MeshOf(TEObject* object) {
  return object && object->IsKindOf(TREMesh::kClassId) ? static_cast<TREMesh*>(object) : nullptr;
}

TRETexture* TextureOf(const TERef& ref) { return ref.As<TRETexture>(); }

// The camera distance of the mesh's bounding-sphere centre, the draw's bias
// added.
float CameraDistance(const TRERenderer* renderer, const TREMesh& mesh, const TEMatrix4x4& world, float bias) {
  // Without a renderer or camera the distance stays 0, so the result is the bias alone.
  float distance = 0.0f;
  if (renderer && renderer->camera) {
    TEVector3 centre;
    // The centre is stored in mesh space, so it has to go through the world matrix before it can
    // be compared with the camera position. Bone movement is not taken into account.
    TransformPoint(world, {mesh.centre[0], mesh.centre[1], mesh.centre[2]}, &centre);
    const TEVector3& eye = renderer->camera->GetPosition();
    const float dx = centre.x - eye.x, dy = centre.y - eye.y, dz = centre.z - eye.z;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // A negative bias can push the result below zero: distance 3 with bias -5 gives -2.
  // PrepareForBucket keeps that sign when it squares the value.
  return bias != 0.0f ? distance + bias : distance;
}

// One bone matrix per bone (offset × bone, three transposed rows) in the
// object's record. False, logged once, when the draw carries more bones than
// the palette has room for.
bool FillBonePalette(TREShader* shader, const TREModelDrawInfo& params) {
  // A draw without bones is a success, not a failure: no palette is reserved, and DrawMesh uploads
  // bones only when it finds one.
  if (params.boneCount <= 0 || params.boneMatrices == nullptr) return true;
  // One flag serves all draws, so after the first message later failures are silent, whichever
  // mesh causes them. They still return false.
  static bool logged = false;
  // A count above the limit and a reservation that fails both end as a null palette and share the
  // failure path below.
  float* palette = params.boneCount <= kModelMaxBones ? ReserveBoneMatrices(shader, params.boneCount) : nullptr;
  if (palette == nullptr) {
    if (!logged) DebugPrintf("Material: a draw with %d bones exceeds the bone palette; not drawn\n", 2, params.boneCount);
    logged = true;
    return false;
  }
  for (int32_t j = 0; j < params.boneCount; ++j) {
    const TEMatrix4x4* bone = params.boneMatrices[j];
    const TEMatrix4x4* offset = params.boneOffsets ? params.boneOffsets[j] : nullptr;
    // A missing bone becomes the identity and its offset is then ignored as well. A bone without
    // an offset is used as it is.
    TEMatrix4x4 product = bone ? *bone : IdentityMatrix();
    if (offset && bone) MatrixMultiply(*offset, *bone, &product);
    TEMatrix3x4 rows;
    MatrixTo3x4Transposed(&rows, product);
    // Each bone takes twelve floats, which is three registers, so bone 5 starts at float 60.
    // DrawMesh uploads bones * 3 registers and depends on this packing.
    std::memcpy(palette + j * 12, &rows, sizeof rows);
  }
  return true;
}

// The custom part of an object: mesh, textures, glow, colour (alpha times
// the blend value), world rows, bone palette, blend mode, camera distance,
// fade, shadow flags and the flag byte. False when the palette has no room.
bool FillCustom(TRECustomS* s, const TRECustomM& m, TREMesh* mesh, const TREModelDrawInfo& p, TRERenderer* r,
                float blendValue, uint8_t blendMode) {
  // The object stores plain pointers to the mesh and the textures and takes no reference here, so
  // they have to outlive its draws.
  s->mesh = mesh;
  s->diffuse = TextureOf(m.diffuse);
  s->glow = TextureOf(m.glow);
  s->glowStrength = m.glowStrength;
  // EnterRows tests this same product to choose between the opaque and transparent rows: a tint
  // alpha of 0.8 with a blend value of 0.5 gives 0.4 and a transparent object.
  s->colour = {p.tint[0], p.tint[1], p.tint[2], p.tint[3] * blendValue};
  // A draw without a world matrix uses the identity. Where the conditional yields a temporary,
  // binding it to the const reference keeps it alive to the end of the function.
  const TEMatrix4x4& world = p.world ? *p.world : IdentityMatrix();
  TEMatrix3x4 rows;
  MatrixTo3x4Transposed(&rows, world);
  std::memcpy(s->world, &rows, sizeof s->world);
  s->blendMode = blendMode;
  s->cameraDistance = CameraDistance(r, *mesh, world, p.distanceOffset);
  s->fade = p.opacity;
  // Mind the names: the object's shadowFlags takes the record's shadowValue (the row bits), while
  // the record's shadowFlags goes into flagByte below.
  s->shadowFlags = static_cast<uint32_t>(p.shadowValue);
  // The three shader flags move up one bit to make room for the depth-write bit. For example,
  // shadowFlags 5 becomes 0x0A (no receiving, masked shadow), and a depthWriteMode of 0 adds 0x01,
  // giving 0x0B.
  s->flagByte = static_cast<uint8_t>((m.depthWriteMode == 0 ? TRECustomS::kWriteDepth : 0) |
                                     ((p.shadowFlags & 7u) << 1) |
                                     (m.glowSelfIllumination ? TRECustomS::kSelfIlluminated : 0));
  // The palette comes last, so on false the other fields are already filled. The caller must
  // release the object without entering it into a row.
  return FillBonePalette(s, p);
}

// Pass-flag bits 3-5 become the object's flags 0-2.
void CopyPassFlags(TREShader* s, const TREModelDrawInfo& p) {
  // With drawFlags 0x29, the shift gives 5, so object flags 0 and 2 are set. The mask drops the
  // higher pass bits.
  s->flags = static_cast<uint8_t>((p.drawFlags >> 3) & 7u);
}

// The rows of a custom object: nothing at fade 0; with pass bit 0 a
// transparent row (alpha times blend value not 1, or a mode other than 0
// and 127, which then draw as 1) or the opaque row, and row 12 with pass
// bit 2; row 10 with pass bit 1; rows 7 and 6 by the shadow bits.
void EnterRows(TRECustomS* s, uint8_t blendMode, TRERenderer* r, const TRECustomM& m, float blendValue,
               const TREModelDrawInfo& p) {
  // Only an exact 0 is skipped, and the shadow rows are skipped with it. A negative fade goes on
  // and is drawn with the second form of the fade constant.
  if (p.opacity == 0.0f) return;
  if (p.drawFlags & 1u) {
    // The comparison with 1 is exact, so an alpha of 0.999 already makes the object transparent.
    // Mode 6 at alpha 1 is transparent too, while mode 127 at alpha 1 stays in the opaque row and
    // keeps its mode.
    const bool transparent = p.tint[3] * blendValue != 1.0f || (blendMode != 0 && blendMode != 127);
    if (transparent) {
      // Modes 0 and 127 are replaced so that the reduced alpha blends. The object is shared by all
      // its rows, so the change also reaches the shadow rows: a mode 0 object at alpha 0.5 now has
      // a nonzero mode and casts its shadow through the diffuse texture.
      if (blendMode == 0 || blendMode == 127) s->blendMode = kMaterialBlendAlpha;
      // Rows 4 and 14 both sort by camera distance; the material's switch only decides which of
      // the two takes the object.
      r->FileShader(s, m.earlyTransparent ? 14 : 4);
    } else {
      r->FileShader(s, 0);
    }
    if (p.drawFlags & 4u) r->FileShader(s, 12);
  }
  if (p.drawFlags & 2u) r->FileShader(s, 10);
  if (p.shadowValue & 2) r->FileShader(s, 7);
  if (p.shadowValue & 1) r->FileShader(s, 6);
}

// The object is constructed in place in the render list's memory, so it is given back with
// ReleaseRenderListShader and not with delete. Null means there is no renderer or no room.
template <class S>
S* AllocateShader(TRERenderer* renderer) {
  if (renderer == nullptr) return nullptr;
  TRERenderList* list = &renderer->GetRenderList();
  void* memory = AllocateRenderListShader(list, static_cast<int32_t>(sizeof(S)));
  return memory ? new (memory) S(list) : nullptr;
}

// Fills and enters a custom-family object, then drops the creator's
// reference. -1 when the list is full or the palette has no room.
template <class S, class Fill>
HRESULT CreateCustom(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params,
                     const TRECustomM& material, float blendValue, uint8_t blendMode, Fill fill) {
  TREMesh* mesh = MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  S* s = AllocateShader<S>(renderer);
  if (s == nullptr) return -1;
  if (!FillCustom(s, material, mesh, params, renderer, blendValue, blendMode)) {
    // Nothing has been filed yet, so the creator's reference is the one to drop on this path.
    ReleaseRenderListShader(s);
    return -1;
  }
  // The family's step runs after the common fill, so it can overwrite common values, as the fill
  // family does with the colour, and before the rows, so the object is complete when it is filed.
  fill(s);
  // The mode is read back from the object after the family step, but the alpha test uses the
  // draw's tint and blendValue, not the object's colour. An object that enters no row, for example
  // at fade 0, still ends in a result of 0.
  EnterRows(s, s->blendMode, renderer, material, blendValue, params);
  ReleaseRenderListShader(s);
  return 0;
}

// The rigid or skinned program of the mesh's kind; other kinds keep the
// current one.
HRESULT SelectVertexByKind(TREDevice* d, int32_t kind, int32_t rigid, int32_t skinned, int32_t variant) {
  // KindOf yields 0 or 2 to 4, so meshes measured by it get one of the two programs here.
  if (kind == 0) return d->SelectVertexShader(rigid, variant);
  if (kind >= 2 && kind <= 4) return d->SelectVertexShader(skinned, variant);
  return 0;
}

// The vertex program goes into the top byte, then the declaration, then the pixel program, with
// the low byte 0: vertex 3, pixel 5 and declaration 2 give 0x03020500. Each number is cut to eight
// bits, so numbers 256 apart share a key. The draws here choose their programs themselves and do
// not read the key.
uint32_t StateKey(int32_t vertexShader, int32_t pixelShader, uint32_t declaration) {
  return (static_cast<uint32_t>(vertexShader & 0xFF) << 24) | ((declaration & 0xFFu) << 16) |
         (static_cast<uint32_t>(pixelShader & 0xFF) << 8);
}

// A missing mesh or declaration gives 0, the same value some families pass on purpose to leave the
// declaration out of their key.
uint32_t DeclarationId(const TREMesh* mesh) {
  const auto* declaration = mesh ? mesh->declaration.As<TREVertexDeclaration>() : nullptr;
  return declaration ? static_cast<uint32_t>(declaration->number) : 0u;
}

// Collects the mesh's buffers and counts for DrawMeshPart, so the shadow draw does not go through
// BindMesh. The kind is passed in because the mesh and its substitute can differ in it.
TREMeshPart PartOf(const TREMesh& mesh, int32_t kind) {
  TREMeshPart part;
  part.indexBuffer = mesh.indexBuffer.As<TREIndexBuffer>();
  part.vertexBuffer = mesh.vertexBuffer.As<TREVertexBuffer>();
  part.vertexCount = mesh.vertexCount;
  part.declaration = mesh.declaration.As<TREVertexDeclaration>();
  part.kind = kind;
  part.primitiveType = mesh.strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList;
  part.primitiveCount = mesh.primitiveCount;
  return part;
}

// The kind is one more than the weight count, capped at 4: one weight gives 2, three give 4, and
// seven still give 4. Zero or negative counts are rigid, and 1 does not occur.
int32_t KindOf(const TREMesh* mesh) {
  if (mesh == nullptr || mesh->weightCount <= 0) return 0;
  return std::min(mesh->weightCount + 1, 4);
}

}  // namespace

// The custom fill and rows for the families in their own files.
bool FillCustomShaderObject(TRECustomS* s, const TRECustomM& m, TREMesh* mesh, const TREModelDrawInfo& p,
                            TRERenderer* r, float blendValue, uint8_t blendMode) {
  // The mesh must not be null, since the distance step dereferences it. On false the caller
  // releases the object and files nothing.
  return FillCustom(s, m, mesh, p, r, blendValue, blendMode);
}

// Call this after the fill: it can change the object's blend mode, and the object has to be
// complete when it is filed.
void EnterCustomShaderRows(TRECustomS* s, uint8_t blendMode, TRERenderer* r, const TRECustomM& m, float blendValue,
                           const TREModelDrawInfo& p) {
  EnterRows(s, blendMode, r, m, blendValue, p);
}

// ---- TRECustomS ----------------------------------------------------------------------

int32_t TRECustomS::VertexKind() const { return KindOf(mesh); }

HRESULT TRECustomS::BindMesh(TREDevice* d) const {
  if (mesh == nullptr) return -1;
  VT_CHECKED(d->SetVertexDeclaration(mesh->declaration.As<TREVertexDeclaration>()));
  VT_CHECKED(d->SetVertexBuffer(0, mesh->vertexBuffer.As<TREVertexBuffer>()));
  VT_CHECKED(d->SetIndexBuffer(mesh->indexBuffer.As<TREIndexBuffer>()));
  return d->SetCullMode(mesh->cullMode);
}

// Skipping counts as success and leaves stage 6 untouched. The comparison is written as a negation
// so that a NaN strength is skipped too.
HRESULT TRECustomS::BindGlow(TREDevice* d) const {
  if (!d->glowPassActive || glow == nullptr || !(glowStrength > kGlowThreshold)) return 0;
  VT_CHECKED(d->SetTexture(kGlowStage, glow));
  d->glowEnabledOnce = 1;
  return 0;
}

// This is uploaded even when no glow texture is bound, because the first three values carry the
// object's shadow and self-illumination flags. The glow part uses the object's own alpha, not the
// one adjusted for blending: strength 5 at alpha 0.5 gives 0.25.
HRESULT TRECustomS::UploadGlowConstant(TREDevice* d) const {
  const TEVector4 value = {(flagByte & kNoReceive) ? 1.0f : 0.0f, (flagByte & kNoSelfShadow) ? 1.0f : 0.0f,
                           (flagByte & kSelfIlluminated) ? 0.501f : 0.0f, glowStrength * 0.1f * colour.w};
  return d->SetPixelShaderConstants(kGlowPixelRegister, &value, 1);
}

HRESULT TRECustomS::UploadObjectConstants(TREDevice* d, const TEVector4& drawColour, bool snapWhileFading) const {
  TEVector4 registers[5];
  // The world rows are twelve floats and fill registers 0 to 2 of the array exactly, so the colour
  // has to go into the fourth.
  std::memcpy(registers, world, sizeof world);
  registers[3] = drawColour;
  registers[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // A negative fade also counts as below 1 and gets the snapped origin.
  if (snapWhileFading && fade < 1.0f) {
    TEMatrix4x4 rows = IdentityMatrix();
    // Only three rows are copied over, so the identity's fourth row (0, 0, 0, 1) completes the
    // matrix.
    std::memcpy(&rows, world, sizeof world);
    // The lower limit of 1 keeps an empty or inverted viewport from passing on a zero or negative
    // size.
    const int32_t width = std::max(1, d->viewport.right - d->viewport.left);
    const int32_t height = std::max(1, d->viewport.bottom - d->viewport.top);
    TEVector4 snapped;
    SnapToPixelCentre(rows, &snapped, width, height, d->viewProjection.Get());
    registers[4] = {snapped.x, snapped.y, 0.0f, 0.0f};
  }
  return d->SetVertexShaderConstants(kObjectRegister, registers, 5);
}

HRESULT TRECustomS::UploadFadeConstant(TREDevice* d) const {
  // The first value is the size of the fade and the others carry its sign: 0.3 and -0.3 both
  // upload 0.3 in x and differ only in y and z.
  const TEVector4 value = fade >= 0.0f ? TEVector4{fade, 1.0f, -0.01f, 0.0f} : TEVector4{-fade, -1.0f, 0.99f, 0.0f};
  return d->SetPixelShaderConstants(kFadePixelRegister, &value, 1);
}

// Expects a successful BindMesh and the chosen programs, because the mesh is dereferenced here
// without a check. A palette of 12 bones uploads 36 registers.
HRESULT TRECustomS::DrawMesh(TREDevice* d) {
  int32_t bones = 0;
  const float* palette = GetBoneMatrices(this, &bones);
  if (palette && bones > 0)
    VT_CHECKED(d->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(palette), bones * 3));
  return d->DrawIndexedPrimitives(mesh->strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList, 0, mesh->vertexCount,
                                  0, mesh->primitiveCount);
}

void TRECustomS::PrepareForBucket(TRERenderer*, int32_t bucket) {
  // An object can sit in several rows but has just one pair of keys, so both are cleared before
  // the row's own key is set.
  sortDepth = 0.0f;
  sortState = 0;
  if (bucket == 4 || bucket == 14) {
    // Multiplying by the absolute value keeps the order of negative distances: 3 gives 9 and -2
    // gives -4, where a plain square would put -2 level with 2.
    sortDepth = cameraDistance * std::fabs(cameraDistance);
  } else if (bucket == 6 || bucket == 7) {
    const TREMaterialPrograms& p = MaterialPrograms();
    // Any nonzero blend mode counts as masked here, including a mode that EnterRows has changed.
    // The partial-fade programs are not reflected in the key.
    sortState = StateKey(VertexKind() != 0 ? p.shadowMapW2Vertex : p.shadowMapVertex,
                         blendMode != 0 ? p.shadowMapMaskedPixel : p.shadowMapPixel, DeclarationId(mesh));
  }
}

HRESULT TRECustomS::DrawShadowCaster(TRERenderer*, TREDevice* d, int32_t) {
  const TREMaterialPrograms& p = MaterialPrograms();
  // The cull mode is read with a null check because the callee is the one that rejects a missing
  // mesh.
  return DrawCustomShadowWith(this, d, p.shadowMapVertex, p.shadowMapW2Vertex, p.shadowMapTex0Vertex,
                              p.shadowMapTex0W2Vertex, mesh ? mesh->cullMode : 0);
}

HRESULT DrawCustomShadowWith(TRECustomS* s, TREDevice* d, int32_t rigidVertex, int32_t skinnedVertex,
                             int32_t rigidTextured, int32_t skinnedTextured, int32_t cullMode) {
  TREMesh* mesh = s->mesh;
  if (mesh == nullptr) return -1;
  const TREMaterialPrograms& p = MaterialPrograms();
  const TREMeshPart part = PartOf(*mesh, s->VertexKind());
  TREMeshPart main = part;
  TREMeshPart substitute;
  const auto* substituteMesh = mesh->shadow.As<TREMesh>();
  // The owner's class is checked before the cast, since an owner of another kind has no bone map
  // to read.
  const auto* owner = mesh->owner && mesh->owner->IsKindOf(TREMeshResource::kClassId)
                          ? static_cast<const TREMeshResource*>(mesh->owner)
                          : nullptr;
  // Without a valid bone map the substitute is ignored and the mesh casts its own shadow.
  if (substituteMesh && owner && owner->shadowBoneMapValid) {
    // The substitute draws with the palette remapped through the mesh's
    // bone list; an index beyond the palette ends the draw.
    substitute = PartOf(*substituteMesh, KindOf(substituteMesh));
    // The link points at a local and the remap list still belongs to the owner, so both are valid
    // only for the DrawMeshPart call at the end.
    main.linked = &substitute;
    main.boneRemap = owner->shadowBoneMap.GetItems();
    main.boneRemapCount = owner->shadowBoneMap.GetCount();
  }
  // The sign is ignored, so a fade of -1 is whole here, although the colour draws with a fading
  // variant treat it as fading.
  const bool whole = std::fabs(s->fade) >= 1.0f;
  TREMeshPartDraw draw;
  draw.part = &main;
  // Mode 0 casts without a texture. Any other mode brings the diffuse texture along for the alpha
  // programs.
  draw.texture = s->blendMode != 0 ? s->diffuse : nullptr;
  std::memcpy(&draw.world, s->world, sizeof s->world);
  int32_t bones = 0;
  draw.boneMatrices = GetBoneMatrices(s, &bones);
  draw.boneCount = bones;
  draw.rigidVertexShader = rigidVertex;
  draw.skinnedVertexShader = skinnedVertex;
  draw.rigidAlphaVertexShader = rigidTextured;
  draw.skinnedAlphaVertexShader = skinnedTextured;
  draw.pixelShader = whole ? p.shadowMapPixel : p.shadowMapDPixel;
  draw.texturedAlphaPixelShader = whole ? p.shadowMapMaskedPixel : p.shadowMapMaskedDPixel;
  draw.cullMode = cullMode;
  draw.textureAlpha = (s->flagByte & TRECustomS::kMaskedShadow) ? 1 : 0;
  // A partial fade is passed with its sign, so -0.4 arrives as -0.4.
  draw.alpha = whole ? 1.0f : s->fade;
  return DrawMeshPart(d, draw);
}

HRESULT TRECustomS::DrawBucket10(TRERenderer* r, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetTexture(TRERenderer::kDitherStage, r ? r->GetSystemTexture(kDitherMap) : nullptr));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  // The blend step works on a copy, because the object's own colour is still needed by its other
  // rows.
  TEVector4 c = colour;
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  // This has to follow ApplyAlphaMode so that the adjusted colour is the one uploaded.
  VT_CHECKED(UploadObjectConstants(d, c, true));
  const bool fading = fade < 1.0f;
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.defaultVLVertex, p.defaultVLW2Vertex,
                                fading ? kVariantFadingVertex : 1));
  // With colour writing off the plain texture program is enough, whatever the fade. The fade
  // constant is uploaded only for the fading program.
  if (!d->colorWriteEnable) {
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  } else if (fading) {
    VT_CHECKED(UploadFadeConstant(d));
    VT_CHECKED(d->SelectPixelShader(p.waterReflectivePixel, kVariantFadingPixel));
  } else {
    VT_CHECKED(d->SelectPixelShader(p.waterReflectivePixel, 1));
  }
  return DrawMesh(d);
}

HRESULT TRECustomS::DrawBucket12(TRERenderer* r, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, r ? r->GetSystemTexture(kThirdReflection) : nullptr));
  VT_CHECKED(UploadObjectConstants(d, colour, false));
  // Without a camera the view looks along +Z from the origin.
  const TRECamera* camera = r ? r->camera : nullptr;
  const TEVector3 direction = camera ? camera->GetDirection() : TEVector3{0, 0, 1};
  const TEVector3 eye = camera ? camera->GetPosition() : TEVector3{0, 0, 0};
  // The time scale is one millionth: a scene time of 2,000,000 gives t = 2, and the rotation below
  // then stands at 10 radians.
  const float t = r ? static_cast<float>(r->sceneTime) * 0.000001f : 0.0f;
  const TEVector4 view[3] = {{direction.x, direction.y, direction.z, 1.0f}, {0, 1, 0, 0}, {eye.x, eye.y, eye.z, 1.0f}};
  VT_CHECKED(d->SetPixelShaderConstants(10, view, 3));
  const float c = std::cos(5.0f * t), s = std::sin(5.0f * t);
  // The first four registers are a rotation about the Y axis, and the fifth repeats t in every
  // component. Together they fill pixel registers 123 to 127.
  const TEVector4 rotation[5] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}, {t, t, t, t}};
  VT_CHECKED(d->SetPixelShaderConstants(123, rotation, 5));
  VT_CHECKED(d->SelectPixelShader(p.shimmerPixel, 1));
  int32_t bones = 0;
  GetBoneMatrices(this, &bones);
  // The skinned variant needs both a palette and a skinned mesh; otherwise variant 1 is used.
  VT_CHECKED(d->SelectVertexShader(p.shimmerVertex, bones > 0 && VertexKind() != 0 ? 4 : 1));
  // The result is held back so that the programs are unbound below even when the draw itself
  // fails.
  const HRESULT drawn = DrawMesh(d);
  VT_CHECKED(d->SetVertexShader(nullptr));
  VT_CHECKED(d->SelectPixelShader(-1, 0));
  return drawn;
}

HRESULT TRECustomS::DrawBucket13(TRERenderer*, TREDevice* d) {
  VT_CHECKED(BindMesh(d));
  // Both programs are looked up by name on each draw. Besides them and the mesh, this draw uploads
  // only the bone palette, if there is one.
  VT_CHECKED(d->SelectVertexShader(FindVertexShaderName("Pool"), 1));
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("Pool"), 1));
  const HRESULT drawn = DrawMesh(d);
  VT_CHECKED(d->SetVertexShader(nullptr));
  VT_CHECKED(d->SelectPixelShader(-1, 0));
  return drawn;
}

// ---- Colour draws of the families ------------------------------------------------------

namespace {

// The first steps of the colour draws: frame constants, mesh, diffuse
// texture, depth writing; `colour` starts as the object's.
HRESULT BeginColourDraw(TRECustomS& s, TREDevice* d, bool pixelFrameConstants, TEVector4* colour) {
  *colour = s.colour;
  VT_CHECKED(d->FlushVertexShaderConstants());
  // Only the vertex-lit and per-pixel draws ask for the pixel frame constants; the plain and
  // interface draws leave them alone.
  if (pixelFrameConstants) VT_CHECKED(d->FlushPixelShaderConstants());
  VT_CHECKED(s.BindMesh(d));
  VT_CHECKED(d->SetTexture(0, s.diffuse));
  // The depth-write bit is 0x01, so the masked value is already 0 or 1.
  return d->SetDepthWriteEnable(s.flagByte & TRECustomS::kWriteDepth);
}

// Glow constant and binding, then the blend mode (on `colour`).

HRESULT GlowAndBlend(const TRECustomS& s, TREDevice* d, TEVector4* colour) {
  // Callers upload the object constants after this, because the blend step may change the colour
  // they carry.
  VT_CHECKED(s.UploadGlowConstant(d));
  VT_CHECKED(s.BindGlow(d));
  return ApplyAlphaMode(s.blendMode, d, colour, s.fade);
}

}  // namespace

HRESULT TREDefaultS::Draw(TRERenderer*, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  TEVector4 c;
  VT_CHECKED(BeginColourDraw(*this, d, false, &c));
  VT_CHECKED(GlowAndBlend(*this, d, &c));
  VT_CHECKED(UploadObjectConstants(d, c, false));
  // The pixel program gets the blended colour in the register that fading draws use for the fade.
  // This family has no fading variant; its fade goes only into the blend step.
  VT_CHECKED(d->SetPixelShaderConstants(kFadePixelRegister, &c, 1));
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.defaultVertex, p.defaultW2Vertex, 1));
  VT_CHECKED(d->SelectPixelShader(p.defaultPixel, 1));
  return DrawMesh(d);
}

HRESULT TREDefaultVLS::Draw(TRERenderer*, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  TEVector4 c;
  VT_CHECKED(BeginColourDraw(*this, d, true, &c));
  VT_CHECKED(GlowAndBlend(*this, d, &c));
  VT_CHECKED(UploadObjectConstants(d, c, true));
  const bool fading = fade < 1.0f;
  if (fading) VT_CHECKED(UploadFadeConstant(d));
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.defaultVLVertex, p.defaultVLW2Vertex,
                                fading ? kVariantFadingVertex : 1));
  // The order of the cases matters: colour writing off comes first, then fading, then the mask. A
  // fading object would lose its mask, which is why CreateVertexLitInstance sets the fade to 1
  // when it is given one.
  if (!d->colorWriteEnable) {
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  } else if (fading) {
    VT_CHECKED(d->SelectPixelShader(p.defaultVLPixel, kVariantFadingPixel));
  } else if (mask != nullptr) {
    VT_CHECKED(d->SetTexture(1, mask));
    VT_CHECKED(d->SelectPixelShader(p.defaultVLMaskedPixel, 1));
  } else {
    VT_CHECKED(d->SelectPixelShader(p.defaultVLPixel, 1));
  }
  return DrawMesh(d);
}

HRESULT TREDefaultPPLS::Draw(TRERenderer*, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  TEVector4 c;
  VT_CHECKED(BeginColourDraw(*this, d, true, &c));
  // The normal map uses stage 1, the stage that the vertex-lit draw gives to its mask.
  VT_CHECKED(d->SetTexture(1, normalMap));
  VT_CHECKED(GlowAndBlend(*this, d, &c));
  VT_CHECKED(UploadObjectConstants(d, c, true));
  const bool fading = fade < 1.0f;
  if (fading) VT_CHECKED(UploadFadeConstant(d));
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.defaultPPLVertex, p.defaultPPLW2Vertex,
                                fading ? kVariantFadingVertex : 1));
  if (!d->colorWriteEnable)
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  else
    VT_CHECKED(d->SelectPixelShader(p.defaultPPLPixel, fade != 1.0f ? kVariantFadingPixel : 1));
  return DrawMesh(d);
}

HRESULT TRECustomBlendS::Draw(TRERenderer*, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  TEVector4 c;
  VT_CHECKED(BeginColourDraw(*this, d, false, &c));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  VT_CHECKED(ApplyAlphaMode(kMaterialBlendInterface, d, &c, fade));
  // This follows ApplyAlphaMode so that mode 12 is in force at the draw, whatever blend mode that
  // call set.
  VT_CHECKED(d->SetBlendMode(12));
  VT_CHECKED(UploadObjectConstants(d, c, false));
  VT_CHECKED(d->SetPixelShaderConstants(kFadePixelRegister, &c, 1));
  // Rigid and skinned meshes share one program here.
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.interfaceCustomBlendVertex, p.interfaceCustomBlendVertex, 1));
  VT_CHECKED(d->SelectPixelShader(p.interfaceCustomBlendPixel, 1));
  return DrawMesh(d);
}

HRESULT TREFillS::Draw(TRERenderer*, TREDevice* d) {
  const TREMaterialPrograms& p = MaterialPrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  // Fill sets the blend and alpha-test states itself instead of going through ApplyAlphaMode, so
  // both branches below have to set the test and its reference.
  VT_CHECKED(d->SetBlendMode(deviceBlendMode));
  TEVector4 c = colour;
  if (deviceBlendMode == 0) {
    VT_CHECKED(d->SetAlphaTestEnable(1));
    VT_CHECKED(d->SetAlphaReference(kMaskedReference));
    // In mode 0 the uploaded alpha is fixed at 1, so neither the tint's alpha nor the blend value
    // reaches the registers.
    c.w = 1.0f;
  } else {
    VT_CHECKED(d->SetAlphaTestEnable(0));
    VT_CHECKED(d->SetAlphaReference(kBlendReference));
  }
  TEVector4 registers[4];
  std::memcpy(registers, world, sizeof world);
  registers[3] = c;
  VT_CHECKED(d->SetVertexShaderConstants(kObjectRegister, registers, 4));
  VT_CHECKED(SelectVertexByKind(d, VertexKind(), p.defaultVLVertex, p.defaultVLW2Vertex, 1));
  // The colour goes to the pixel stage too, in register 0 and not in 10 as in the plain draw.
  VT_CHECKED(d->SetPixelShaderConstants(kColourPixelRegister, &c, 1));
  // With colour writing on, the masked program is used when there is a diffuse texture, and the
  // plain fill program when there is none.
  if (!d->colorWriteEnable)
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
  else
    VT_CHECKED(d->SelectPixelShader(diffuse ? p.fillMaskedPixel : p.fillPixel, 1));
  return DrawMesh(d);
}

// ---- Sort keys of the colour rows ------------------------------------------------------

namespace {

// These rows sort by state. Rows 4 and 14 are left out so that they reach the base class and its
// distance key. A family without its own override, such as fill, keeps both keys 0 on the rows
// listed here.
bool ColourRow(int32_t bucket) { return bucket == 0 || bucket == 1 || bucket == 2 || bucket == 10; }

}  // namespace

void TREDefaultS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (!ColourRow(bucket)) return TRECustomS::PrepareForBucket(r, bucket);
  const TREMaterialPrograms& p = MaterialPrograms();
  sortDepth = 0.0f;
  // The declaration is part of this key, so meshes with the same programs are grouped by vertex
  // layout as well.
  sortState = StateKey(VertexKind() >= 2 ? p.defaultW2Vertex : p.defaultVertex, p.defaultPixel, DeclarationId(mesh));
}

void TREDefaultVLS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (!ColourRow(bucket)) return TRECustomS::PrepareForBucket(r, bucket);
  const TREMaterialPrograms& p = MaterialPrograms();
  sortDepth = 0.0f;
  // The declaration is left at 0, so objects with the same programs get equal keys whatever their
  // vertex layout.
  sortState = StateKey(VertexKind() >= 2 ? p.defaultVLW2Vertex : p.defaultVLVertex, p.defaultVLPixel, 0);
}

void TREDefaultPPLS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (!ColourRow(bucket)) return TRECustomS::PrepareForBucket(r, bucket);
  const TREMaterialPrograms& p = MaterialPrograms();
  sortDepth = 0.0f;
  sortState = StateKey(VertexKind() >= 2 ? p.defaultPPLW2Vertex : p.defaultPPLVertex, p.defaultVLPixel, 0);
}

void TRECustomBlendS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (!ColourRow(bucket)) return TRECustomS::PrepareForBucket(r, bucket);
  const TREMaterialPrograms& p = MaterialPrograms();
  sortDepth = 0.0f;
  // One vertex program serves all kinds, so every object of this family has the same key on these
  // rows.
  sortState = StateKey(p.interfaceCustomBlendVertex, p.interfaceCustomBlendPixel, 0);
}

// ---- Live materials ----------------------------------------------------------------------

HRESULT TRECustomM::CreateVertexLitInstance(TRERenderer* renderer, TEObject* meshObject,
                                            const TREModelDrawInfo& params, float distance, float blendValue,
                                            uint8_t mode, TRETexture* maskTexture) {
  TREMesh* mesh = MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  auto* s = AllocateShader<TREDefaultVLS>(renderer);
  if (s == nullptr) return -1;
  if (!FillCustom(s, *this, mesh, params, renderer, blendValue, mode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // This replaces the distance that FillCustom worked out. The bias is added here, so the caller
  // must pass a distance without it: 10 with a bias of 2 gives 12, but a value already biased
  // would give 14.
  s->cameraDistance = params.distanceOffset + distance;
  // The object's fade changes, not the draw's opacity, so EnterRows still skips a draw with
  // opacity 0.
  if (maskTexture) s->fade = 1.0f;
  s->mask = maskTexture;
  EnterRows(s, mode, renderer, *this, blendValue, params);
  ReleaseRenderListShader(s);
  return 0;
}

HRESULT TREDefaultM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  return CreateCustom<TREDefaultS>(renderer, mesh, params, *this, blendValue, blendMode, [](TREDefaultS*) {});
}

HRESULT TREDefaultVLM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  // The lambda can capture params by reference because it runs before CreateCustom returns.
  return CreateCustom<TREDefaultVLS>(renderer, mesh, params, *this, blendValue, blendMode,
                                     [&params](TREDefaultVLS* s) { CopyPassFlags(s, params); });
}

HRESULT TREDefaultPPLM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject,
                                             const TREModelDrawInfo& params) {
  // Checking the renderer first also sends a null one to the fallback, where the allocation fails
  // and -1 comes back.
  if (renderer && (renderer->effectFlags[1] & TRERenderer::kLitMaterials)) {
    TRETexture* normal = TextureOf(normalMap);
    return CreateCustom<TREDefaultPPLS>(renderer, meshObject, params, *this, blendValue, blendMode,
                                        [&params, normal](TREDefaultPPLS* s) {
                                          CopyPassFlags(s, params);
                                          s->normalMap = normal;
                                        });
  }
  TREMesh* mesh = MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  // The bias is 0 here because CreateVertexLitInstance adds the draw's own.
  const float distance =
      CameraDistance(renderer, *mesh, params.world ? *params.world : IdentityMatrix(), 0.0f);
  return CreateVertexLitInstance(renderer, meshObject, params, distance, blendValue, blendMode, nullptr);
}

HRESULT TRECustomBlendM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  // The material's own blend mode is ignored. The interface mode is neither 0 nor 127, so with
  // pass bit 0 the object goes to a transparent row even at alpha 1.
  return CreateCustom<TRECustomBlendS>(renderer, mesh, params, *this, blendValue, kMaterialBlendInterface,
                                       [](TRECustomBlendS*) {});
}

HRESULT TREFillM::CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) {
  const float* fill = fillColour;
  const uint8_t mode = blendMode;
  return CreateCustom<TREFillS>(renderer, mesh, params, *this, blendValue, blendMode,
                                [&params, fill, mode](TREFillS* s) {
                                  // Only red, green and blue are scaled, so a tint of 0.5 and a
                                  // fill of 0.4 give 0.2. The alpha stays as FillCustom set it.
                                  s->colour.x = params.tint[0] * fill[0];
                                  s->colour.y = params.tint[1] * fill[1];
                                  s->colour.z = params.tint[2] * fill[2];
                                  // The material's mode is kept separately because EnterRows may
                                  // change the object's blendMode afterwards, while the draw reads
                                  // this one.
                                  s->deviceBlendMode = mode;
                                  CopyPassFlags(s, params);
                                });
}

// The object goes only into the shadow rows; the pass flags are not read and EnterRows is not
// used. A diffuse texture gives it mode 127, which makes the shadow draw bind the texture, and
// without one the mode is 0.
HRESULT TREShadowM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  TREMesh* mesh = MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  auto* s = AllocateShader<TREShadowS>(renderer);
  if (s == nullptr) return -1;
  // The fade, colour and shader flags are the draw's as in the other
  // families: the shadow passes read the fade and the masked switch.
  if (!FillCustom(s, *this, mesh, params, renderer, 1.0f, diffuse ? kMaterialBlendAlphaTested : 0)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // The renderer cannot be null here, because AllocateShader would already have returned null.
  if (params.shadowValue & 2) renderer->FileShader(s, 7);
  if (params.shadowValue & 1) renderer->FileShader(s, 6);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shared with the families in other files ---------------------------------------------

float MaterialCameraDistance(const TRERenderer* renderer, const TREMesh& mesh, const TEMatrix4x4& world, float bias) {
  return CameraDistance(renderer, mesh, world, bias);
}

// A draw without bones returns true and reserves nothing. After false, release the object and
// leave it out of the rows, as CreateCustom does.
bool FillMaterialBonePalette(TREShader* shader, const TREModelDrawInfo& params) {
  return FillBonePalette(shader, params);
}
