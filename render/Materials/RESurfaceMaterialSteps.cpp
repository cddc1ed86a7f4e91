/*
 * Builds and files the shader objects that surface materials draw with, and gives their resources
 * common code for links and clamped properties. A live material finds its mesh, allocates an
 * object, lets FillCustomPart copy the draw into it and files it in the renderer's rows, through
 * EnterCustomRows or by its own calls. When such an object is drawn or sorted, it reads its
 * program ids from one table shared by the families. RegisterSurfaceMaterialClasses fills that
 * table, so it has to run before the first draw.
 */
#include "render/Materials/RESurfaceMaterialSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace surfacematerial {

TREMesh* MeshOf(TEObject* object) {
  return object && object->IsKindOf(TREMesh::kClassId) ? static_cast<TREMesh*>(object) : nullptr;
}

TRETexture* TextureOf(const TERef& ref) { return ref.As<TRETexture>(); }

// Weight counts of 1, 2 and 3 give kinds 2, 3 and 4, and larger counts stay at 4; kind 1 is never
// returned. A null mesh counts as rigid.
int32_t KindOf(const TREMesh* mesh) {
  if (mesh == nullptr || mesh->weightCount <= 0) return 0;
  return std::min(mesh->weightCount + 1, 4);
}

uint32_t DeclarationId(const TREMesh* mesh) {
  const auto* declaration = mesh ? mesh->declaration.As<TREVertexDeclaration>() : nullptr;
  return declaration ? static_cast<uint32_t>(declaration->number) : 0u;
}

// Each id is cut to its low byte so that it cannot spill into its neighbour: vertex 3, declaration
// 5 and pixel 7 give 0x03050700, while declaration 0x12C is packed as 0x2C.
uint32_t StateKey(int32_t vertexShader, int32_t pixelShader, uint32_t declaration) {
  return (static_cast<uint32_t>(vertexShader & 0xFF) << 24) | ((declaration & 0xFFu) << 16) |
         (static_cast<uint32_t>(pixelShader & 0xFF) << 8);
}

HRESULT SelectVertexByKind(TREDevice* d, int32_t kind, int32_t rigid, int32_t skinned, int32_t variant) {
  if (kind == 0) return d->SelectVertexShader(rigid, variant);
  if (kind >= 2 && kind <= 4) return d->SelectVertexShader(skinned, variant);
  return 0;
}

// The palette comes last, so on a false return the object is filled but still allocated: the
// caller must release it and file it in no row.
bool FillCustomPart(TRECustomS* s, const TRECustomM& m, TREMesh* mesh, const TREModelDrawInfo& p, TRERenderer* r,
                    float blendValue, uint8_t blendMode) {
  s->mesh = mesh;
  s->diffuse = TextureOf(m.diffuse);
  s->glow = TextureOf(m.glow);
  s->glowStrength = m.glowStrength;
  s->colour = {p.tint[0], p.tint[1], p.tint[2], p.tint[3] * blendValue};
  // A draw without a world matrix gets the identity. The transposed rows hold the translation in
  // their fourth column.
  const TEMatrix4x4& world = p.world ? *p.world : IdentityMatrix();
  TEMatrix3x4 rows;
  MatrixTo3x4Transposed(&rows, world);
  std::memcpy(s->world, &rows, sizeof s->world);
  s->blendMode = blendMode;
  s->cameraDistance = MaterialCameraDistance(r, *mesh, world, p.distanceOffset);
  s->fade = p.opacity;
  s->shadowFlags = static_cast<uint32_t>(p.shadowValue);
  // The low three shadow flags move up one bit: a value of 5 adds 10 to the flag byte.
  s->flagByte = static_cast<uint8_t>((m.depthWriteMode == 0 ? TRECustomS::kWriteDepth : 0) |
                                     ((p.shadowFlags & 7u) << 1) |
                                     (m.glowSelfIllumination ? TRECustomS::kSelfIlluminated : 0));
  return FillMaterialBonePalette(s, p);
}

void EnterCustomRows(TRECustomS* s, uint8_t blendMode, TRERenderer* r, const TRECustomM& m, float blendValue,
                     const TREModelDrawInfo& p) {
  if (p.opacity == 0.0f) return;
  if (p.drawFlags & 1u) {
    // The comparison is with exactly 1: tint alpha 1 and blend value 0.5 give 0.5, so even a mode
    // 0 material goes to row 4 or 14. Its mode is switched to alpha there, or it would be drawn as
    // opaque in a transparent row.
    const bool transparent = p.tint[3] * blendValue != 1.0f || (blendMode != 0 && blendMode != 127);
    if (transparent) {
      if (blendMode == 0 || blendMode == 127) s->blendMode = kMaterialBlendAlpha;
      r->FileShader(s, m.earlyTransparent ? 14 : 4);
    } else {
      r->FileShader(s, 0);
    }
    if (p.drawFlags & 4u) r->FileShader(s, 12);
  }
  // These rows do not depend on bit 0, so a draw can be filed for them without appearing in a
  // colour row.
  if (p.drawFlags & 2u) r->FileShader(s, 10);
  if (p.shadowValue & 2) r->FileShader(s, 7);
  if (p.shadowValue & 1) r->FileShader(s, 6);
}

// An empty link, a missing target and a target of another class all return S_OK with the holder
// untouched, so success alone does not mean that a texture was stored.
HRESULT TakeLinkTexture(TREMaterialTextureLink& link, TERef& out) {
  if (link.GetReference().IsEmpty()) return S_OK;
  TEResource* target = link.GetResource();
  if (target == nullptr || !target->IsKindOf(TRETextureResource::kClassId)) return S_OK;
  return static_cast<TRETextureResource*>(target)->GetTexture(out);
}

// The manager is the owner's own owner if that is a resource manager; otherwise the links are
// attached with a null one.
void AttachLinks(TEResource* owner, std::initializer_list<TEResourceLink*> links) {
  auto* manager = owner->GetOwner() && owner->GetOwner()->IsKindOf(TEResourceManager::kClassId)
                      ? static_cast<TEResourceManager*>(owner->GetOwner())
                      : nullptr;
  for (TEResourceLink* link : links) link->Attach(owner, manager, owner->GetLibrary());
}

void ClampedFloat(TEPropertyAnswer& answer, const char* name, float* field, float low, float high) {
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(*field));
  } else {
    // NaN fails the first comparison and so ends as low; with a range of 0 to 1, 1.5 becomes 1.
    const float v = FloatFromPropertyWord(answer.Word());
    *field = v > low ? (v < high ? v : high) : low;
  }
  answer.Answered();
}

float WindRingValue(const TRERenderer* renderer, int32_t index) {
  if (renderer == nullptr || renderer->scene == nullptr) return 0.0f;
  return renderer->scene->windField.InterpolateCyclicSamples(index);
}

}  // namespace surfacematerial

// ---- Registration --------------------------------------------------------------------------

#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REReliefMaterial.h"
#include "render/Materials/REVisionMaterial.h"
#include "render/Materials/REWaterfallMaterial.h"

namespace {

TRESurfacePrograms g_surfacePrograms;

}  // namespace

const TRESurfacePrograms& SurfacePrograms() { return g_surfacePrograms; }

// Until this has run the ids are -1, which StateKey would pack as 0xFF.
void RegisterSurfaceMaterialClasses() {
  TRESurfacePrograms& p = g_surfacePrograms;
  p.furVertex = RegisterVertexShaderName("Fur");
  p.furW2Vertex = RegisterVertexShaderName("Fur_W2");
  p.furPixel = RegisterPixelShaderName("Fur");
  // Rigid and skinned meshes share the one vision program.
  p.visionVertex = RegisterVertexShaderName("Vision");
  p.visionPixel = RegisterPixelShaderName("Vision");
  p.reliefVertex = RegisterVertexShaderName("Relief");
  p.reliefPixel = RegisterPixelShaderName("Relief");
  p.waterfallVertex = RegisterVertexShaderName("Waterfall");
  p.waterfallPixel = RegisterPixelShaderName("Waterfall");
  RegisterObjectClass<TREFurM>();
  RegisterObjectClass<TREFurMR>();
  RegisterObjectClass<TREVisionM>();
  RegisterObjectClass<TREVisionMR>();
  RegisterObjectClass<TREReliefM>();
  RegisterObjectClass<TREReliefMR>();
  RegisterObjectClass<TREWaterfallM>();
  RegisterObjectClass<TREWaterfallMR>();
}
