// The tree family: resource, live material and the leaf-card draws.
#include "render/Materials/RETreeMaterial.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialFrame.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/REWindField.h"

namespace {

// Draw uploads twelve registers from 16 and DrawShadowCaster the last eight of the same block from
// 20, so entry n of the shadow array matches entry n + 4 of the colour array. A change of layout
// has to be made in both.
constexpr int32_t kTreeObjectRegister = 16;
constexpr int32_t kTreeBasisRegister = 20;
// Shader variants for a fade below 1. The vertex variant also serves draws with colour writes off.
constexpr int32_t kTreeFadingVertex = 8;
constexpr int32_t kTreeFadingPixel = 2;

// Rows k = x, y, z of the basis (s·a[k], s·b[k], s·c[k], 0).
void BasisRows(float s, const TEVector3& a, const TEVector3& b, const TEVector3& c, TEVector4 rows[3]) {
  // Each axis becomes a column, so a card offset (u, v, w) dotted with the three rows gives s·(u·a
  // + v·b + w·c).
  rows[0] = {s * a.x, s * b.x, s * c.x, 0.0f};
  rows[1] = {s * a.y, s * b.y, s * c.y, 0.0f};
  rows[2] = {s * a.z, s * b.z, s * c.z, 0.0f};
}

// The object's scale: the length of the world matrix's first row.
float TreeScale(const float (*world)[4]) {
  // The world rows are stored transposed, so the matrix's first row is read here as column 0. One
  // axis stands for all three: a first row of (2, 0, 0) gives 2, whatever the scale along the
  // others.
  return std::sqrt(world[0][0] * world[0][0] + world[1][0] * world[1][0] + world[2][0] * world[2][0]);
}

// c26 and c27: the scene wind and (gust, object height, mesh extent, pulse
// curve power), the gust `none` without a wind field.
void TreeWindRegisters(const TRETreeS& s, TRERenderer* r, float none, TEVector4* wind, TEVector4* object) {
  // Direction, strength and phase are the same for the whole scene, while the gust is sampled at
  // the tree's own position, taken from the fourth column of its world rows.
  const TREPublishedWind& w = PublishedWind();
  const float position[3] = {s.world[0][3], s.world[1][3], s.world[2][3]};
  *wind = {w.directionX, w.directionZ, w.strength * 0.015f, w.phase};
  *object = {SampleObjectGust(RendererWindField(r), position, none), position[1], MeshScaledExtent(s.mesh, s.world),
             s.pulseCurvePower};
}

// A float property whose setter passes the edited value through `rule` before storing it; a read
// returns the stored value as it is.
void TreeFloat(TEPropertyAnswer& answer, const char* name, float* field, float (*rule)(float)) {
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = rule(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

}  // namespace

// ---- TRETreeS ----------------------------------------------------------------------------

HRESULT TRETreeS::Draw(TRERenderer* r, TREDevice* d) {
  const TRESwayingPrograms& w = SwayingPrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(d->FlushPixelShaderConstants());
  if (mesh == nullptr) return -1;
  VT_CHECKED(d->SetVertexDeclaration(mesh->declaration.As<TREVertexDeclaration>()));
  VT_CHECKED(d->SetVertexBuffer(0, mesh->vertexBuffer.As<TREVertexBuffer>()));
  VT_CHECKED(d->SetIndexBuffer(mesh->indexBuffer.As<TREIndexBuffer>()));
  VT_CHECKED(d->SetCullMode(0));
  VT_CHECKED(d->SetTexture(0, diffuse));
  VT_CHECKED(d->SetDepthWriteEnable(flagByte & kWriteDepth));
  // ApplyAlphaMode gets a writable copy, so the object's own colour stays as filled for its draws
  // from other rows. The copy is what goes into the registers below.
  TEVector4 c = colour;
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  VT_CHECKED(UploadGlowConstant(d));
  VT_CHECKED(BindGlow(d));
  const bool blended = blendMode == kMaterialBlendAlpha;
  // Blended cards use other filter settings on stage 0 for this one draw; the matching block after
  // the draw sets 1 and 2 again.
  if (blended) {
    d->SetTextureFilter(0, 0);
    d->SetTextureMipFilter(0, 1);
  }
  TEVector4 registers[12] = {};
  // The world rows fill entries 0 to 2, which leaves entry 3 for the colour as ApplyAlphaMode left
  // it.
  std::memcpy(registers, world, sizeof world);
  registers[3] = c;
  TEVector3 side, direction, up;
  // The basis is built from the camera's axes, so the cards face the viewer whatever the object's
  // own rotation; only its scale is kept.
  MaterialCameraAxes(r, &side, &direction, &up);
  BasisRows(TreeScale(world), side, direction, up, &registers[4]);
  registers[7] = {mesh->centre[0], mesh->centre[1], mesh->centre[2], shadeStrength};
  const TEVector3& light = MaterialFrameParameters().lightDirection;
  registers[8] = {shadeVariation, light.x, light.y, light.z};
  // Entry 9 keeps the zeros of the initialiser when the tree is not fading.
  const bool fading = fade < 1.0f;
  if (fading) {
    // Only three rows are copied over the identity, so the fourth stays (0, 0, 0, 1) and the snap
    // gets a full matrix. The viewport's sides are held to at least 1, so an empty viewport is not
    // passed on as 0.
    TEMatrix4x4 rows = IdentityMatrix();
    std::memcpy(&rows, world, sizeof world);
    TEVector4 snapped;
    SnapToPixelCentre(rows, &snapped, std::max(1, d->viewport.right - d->viewport.left),
                      std::max(1, d->viewport.bottom - d->viewport.top), d->viewProjection.Get());
    registers[9] = {snapped.x, snapped.y, 0.0f, 0.0f};
  }
  TreeWindRegisters(*this, r, 0.0f, &registers[10], &registers[11]);
  VT_CHECKED(d->SetVertexShaderConstants(kTreeObjectRegister, registers, 12));
  int32_t bones = 0;
  const float* palette = GetBoneMatrices(this, &bones);
  // A bone takes three registers, so 2 bones upload 6. Without a palette the bone registers are
  // left alone.
  if (palette && bones > 0)
    VT_CHECKED(d->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(palette), bones * 3));
  // With colour writes off, the plain texture pixel program is used and the vertex variant is the
  // fading one whatever the fade. Both paths select their programs after the constants are
  // uploaded.
  if (d->colorWriteEnable) {
    if (fading) VT_CHECKED(UploadFadeConstant(d));
    VT_CHECKED(d->SelectPixelShader(w.treePixel, fading ? kTreeFadingPixel : 1));
    VT_CHECKED(d->SelectVertexShader(w.treeVertex, fading ? kTreeFadingVertex : 1));
  } else {
    VT_CHECKED(d->SelectPixelShader(g_engineShaders.texturePixel, 1));
    VT_CHECKED(d->SelectVertexShader(w.treeVertex, kTreeFadingVertex));
  }
  // The result is held back so that the filters are set again even when the draw call fails.
  const HRESULT drawn = d->DrawIndexedPrimitives(mesh->strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList, 0,
                                                 mesh->vertexCount, 0, mesh->primitiveCount);
  if (blended) {
    d->SetTextureFilter(0, 1);
    d->SetTextureMipFilter(0, 2);
  }
  return drawn;
}

HRESULT TRETreeS::DrawShadowCaster(TRERenderer* r, TREDevice* d, int32_t) {
  const TRESwayingPrograms& w = SwayingPrograms();
  if (mesh == nullptr) return -1;
  TEVector4 registers[8] = {};
  // The cards turn to the light instead of the camera. With x as (1, 0, 0) the cross product comes
  // to (0, -light.z, light.y), at right angles to both: a light of (0, -1, 0) gives (0, 0, -1).
  const TEVector3 x = {1.0f, 0.0f, 0.0f};
  const TEVector3 light = MaterialShadowLightDirection(r);
  const TEVector3 cross = {x.y * light.z - x.z * light.y, x.z * light.x - x.x * light.z,
                           x.x * light.y - x.y * light.x};
  BasisRows(TreeScale(world), x, light, cross, &registers[0]);
  registers[3] = {mesh->centre[0], mesh->centre[1], mesh->centre[2], shadeStrength};
  registers[4] = {shadeVariation, 0.0f, 0.0f, 0.0f};
  if (fade < 1.0f) {
    TEMatrix4x4 rows = IdentityMatrix();
    std::memcpy(&rows, world, sizeof world);
    TEVector4 snapped;
    SnapToPixelCentre(rows, &snapped, std::max(1, d->viewport.right - d->viewport.left),
                      std::max(1, d->viewport.bottom - d->viewport.top), d->viewProjection.Get());
    registers[5] = {snapped.x, snapped.y, 0.0f, 0.0f};
  }
  // Without a wind field the gust is 1 here, where Draw uses 0.
  TreeWindRegisters(*this, r, 1.0f, &registers[6], &registers[7]);
  // The upload starts at the basis, so c16 to c19, which hold the world rows and colour in Draw,
  // are not written by it.
  VT_CHECKED(d->SetVertexShaderConstants(kTreeBasisRegister, registers, 8));
  VT_CHECKED(d->SetCullMode(0));
  return DrawCustomShadowWith(this, d, w.shadowMapTree, w.shadowMapTree, w.shadowMapTreeT0, w.shadowMapTreeT0, 0);
}

// In the colour, reflection and shadow rows the depth is zero and the key holds only the programs:
// vertex id 0x12 and pixel id 0x05 give 0x12050000. Rows 6 and 7 use the shadow programs instead,
// since those are what DrawShadowCaster draws with. Other rows, the transparent ones 4 and 14
// among them, keep the base class's sorting.
void TRETreeS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  const TRESwayingPrograms& w = SwayingPrograms();
  if (bucket == 0 || bucket == 1 || bucket == 2 || bucket == 10) {
    sortDepth = 0.0f;
    sortState = (static_cast<uint32_t>(w.treeVertex & 0xFF) << 24) | (static_cast<uint32_t>(w.treePixel & 0xFF) << 16);
  } else if (bucket == 6 || bucket == 7) {
    sortDepth = 0.0f;
    sortState = (static_cast<uint32_t>(w.shadowMapTree & 0xFF) << 24) |
                (static_cast<uint32_t>(MaterialPrograms().shadowMapPixel & 0xFF) << 16);
  } else {
    TRECustomS::PrepareForBucket(r, bucket);
  }
}

// ---- TRETreeM ----------------------------------------------------------------------------

HRESULT TRETreeM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject, const TREModelDrawInfo& params) {
  // An object of another class is treated like a missing mesh, so the cast is made only after the
  // class check.
  TREMesh* mesh =
      meshObject && meshObject->IsKindOf(TREMesh::kClassId) ? static_cast<TREMesh*>(meshObject) : nullptr;
  if (renderer == nullptr || mesh == nullptr) return -1;
  TRERenderList* list = &renderer->GetRenderList();
  void* memory = AllocateRenderListShader(list, static_cast<int32_t>(sizeof(TRETreeS)));
  if (memory == nullptr) return -1;
  // From here on each path calls ReleaseRenderListShader once, after its last use of the object:
  // before the error return if the fill fails, otherwise after the rows are entered.
  auto* s = new (memory) TRETreeS(list);
  if (!FillCustomShaderObject(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  // Set after the shared fill and before filing. Without these lines the tree would draw with the
  // object's initial values of 1, 0 and 1.
  s->shadeStrength = shadeStrength;
  s->shadeVariation = shadeVariation;
  s->pulseCurvePower = pulseCurvePower;
  // Draw-flag bits 1 and 2 from pass-flag bits 4 and 5; bit 0 is not taken.
  s->flags = static_cast<uint8_t>((params.drawFlags >> 3) & 6u);
  EnterCustomShaderRows(s, s->blendMode, renderer, *this, blendValue, params);
  ReleaseRenderListShader(s);
  return 0;
}

// ---- TRETreeMR ---------------------------------------------------------------------------

void TRETreeMR::SerializeFields(TEStorageStream* stream) {
  TRECustomMR::SerializeFields(stream);
  stream->SerializeBytes(&blendMode, 1, 40);
  // The defaults equal the initial values in the class and have to change together with them.
  stream->SerializeFloatDefault(blendValue, 1.0f, 41);
  stream->SerializeFloatDefault(shadeStrength, 1.0f, 52);
  stream->SerializeFloatDefault(shadeVariation, 0.0f, 53);
}

void TRETreeMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  AccessCustomProperties(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Diffuse Texture", "", kPropertyTypeTextureLink, &diffuse);
  if (answer.Declare("Blend Mode", "", kPropertyTypeBlendMode)) {
    // The setter keeps the low byte only, so a word of 0x101 is stored as 1.
    if (answer.IsGet())
      answer.SetWord(blendMode);
    else
      blendMode = static_cast<uint8_t>(answer.Word() & 0xFFu);
    answer.Answered();
  }
  answer.Float("Blend Value", "", &blendValue);
  answer.Float("Shade Strength", "", &shadeStrength);
  answer.Float("Shade StrengthVar", "", &shadeVariation);
  TreeFloat(answer, "Pulse Curve Power (1.0-32.0)", &pulseCurvePower, &ClampPulseCurvePower);
}

void TRETreeMR::NewMaterial(TERef& holder) { holder.Adopt(new TRETreeM); }

// Carries the tree's values from the resource to the live material, from which
// CreateShaderInstance copies them into each draw's object. A new tree value needs a line in both
// places, or the draws keep its initial value. A material of another class is returned with just
// its base part set.
HRESULT TRETreeMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomMR::CreateMaterial(holder);
  if (result < 0) return result;
  if (auto* material = holder.As<TRETreeM>()) {
    material->blendMode = blendMode;
    material->blendValue = blendValue;
    material->shadeStrength = shadeStrength;
    material->shadeVariation = shadeVariation;
    material->pulseCurvePower = pulseCurvePower;
  }
  return result;
}
