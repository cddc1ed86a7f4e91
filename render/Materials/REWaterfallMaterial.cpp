/*
 * Draws a textured surface whose motion comes from a clock value sent to the vertex program at
 * each draw. The resource stores one value of its own, the speed, which CreateMaterial copies to
 * the live material and CreateShaderInstance copies on to the shader object. Draw multiplies it by
 * the clock, so no scroll position is kept between frames. Program numbers come from the shared
 * surface and material tables, which must be filled before a draw or a sort.
 */
#include "render/Materials/REWaterfallMaterial.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/ETime.h"
#include "render/Device/REDevice.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"

namespace {

namespace sm = surfacematerial;

constexpr int32_t kWaterfallVertexKindNotDrawn = 1;
constexpr int32_t kWaterfallTimeRegister = 30;

}  // namespace

// ---- Resource ----------------------------------------------------------------------------

void TREWaterfallMR::SerializeFields(TEStorageStream* stream) {
  TRECustomDefaultMR::SerializeFields(stream);
  stream->SerializeFloat(speed, 50);
}

void TREWaterfallMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TRECustomDefaultMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Speed", "", &speed);
}

void TREWaterfallMR::NewMaterial(TERef& holder) { holder.Adopt(new TREWaterfallM); }

HRESULT TREWaterfallMR::CreateMaterial(TERef& holder) {
  const HRESULT result = TRECustomDefaultMR::CreateMaterial(holder);
  if (result < 0) return result;
  if (auto* m = holder.As<TREWaterfallM>()) m->speed = speed;
  return result;
}

// ---- Live material -------------------------------------------------------------------------

HRESULT TREWaterfallM::CreateShaderInstance(TRERenderer* renderer, TEObject* meshObject,
                                            const TREModelDrawInfo& params) {
  TREMesh* mesh = sm::MeshOf(meshObject);
  if (mesh == nullptr) return -1;
  // Returns success, not an error, with nothing filed. The test stands before the allocation, so
  // there is no shader object to release.
  if (sm::KindOf(mesh) == kWaterfallVertexKindNotDrawn) return 0;
  auto* s = sm::Allocate<TREWaterfallS>(renderer);
  if (s == nullptr) return -1;
  if (!sm::FillCustomPart(s, *this, mesh, params, renderer, blendValue, blendMode)) {
    ReleaseRenderListShader(s);
    return -1;
  }
  s->speed = speed;
  sm::EnterCustomRows(s, blendMode, renderer, *this, blendValue, params);
  // EnterCustomRows has filed the object by now, and the reference held since the allocation is
  // dropped.
  ReleaseRenderListShader(s);
  return 0;
}

// ---- Shader object ---------------------------------------------------------------------------

double TREWaterfallS::ClockSeconds() { return static_cast<double>(GetMicroseconds()) * 0.000001; }

HRESULT TREWaterfallS::Draw(TRERenderer*, TREDevice* d) {
  const TRESurfacePrograms& p = SurfacePrograms();
  const TREMaterialPrograms& common = MaterialPrograms();
  VT_CHECKED(d->FlushVertexShaderConstants());
  VT_CHECKED(BindMesh(d));
  VT_CHECKED(d->SetTexture(0, diffuse));
  // Depth is written just for the opaque and alpha-tested modes, so blended water does not hide
  // what is drawn behind it later.
  VT_CHECKED(d->SetDepthWriteEnable(blendMode == kMaterialBlendOpaque || blendMode == kMaterialBlendAlphaTested));
  TEVector4 c = colour;
  VT_CHECKED(ApplyAlphaMode(blendMode, d, &c, fade));
  UploadGlowConstant(d);
  BindGlow(d);
  TEVector4 registers[4];
  std::memcpy(registers, world, sizeof world);
  // The colour goes in after the matrix copy and takes the fourth register, c19.
  registers[3] = c;
  VT_CHECKED(d->SetVertexShaderConstants(16, registers, 4));
  // The wall clock, whole: independent of game speed and pause.
  const TEVector4 time = {static_cast<float>(ClockSeconds() * speed), 0.0f, 0.0f, 0.0f};
  // Example: 12.5 seconds on the clock at speed 2 sends 25.0 in the first component. The product
  // is formed in double precision and narrowed to float last.
  VT_CHECKED(d->SetVertexShaderConstants(kWaterfallTimeRegister, &time, 1));
  const int32_t kind = VertexKind();
  // With colour writes on, any nonzero vertex kind takes variant 4 of the waterfall program. With
  // them off, the default vertex programs stand in and the time register has no part in the
  // choice.
  if (d->colorWriteEnable)
    VT_CHECKED(d->SelectVertexShader(p.waterfallVertex, kind != 0 ? 4 : 1));
  else
    VT_CHECKED(d->SelectVertexShader(kind != 0 ? common.defaultVLW2Vertex : common.defaultVLVertex, 1));
  VT_CHECKED(d->SelectPixelShader(p.waterfallPixel, 1));
  return DrawMesh(d);
}

void TREWaterfallS::PrepareForBucket(TRERenderer* r, int32_t bucket) {
  if (bucket != 0 && bucket != 1 && bucket != 2 && bucket != 10) return TRECustomS::PrepareForBucket(r, bucket);
  const TRESurfacePrograms& p = SurfacePrograms();
  sortDepth = 0.0f;
  // Kinds 2 and up get a different vertex byte, so they sort apart from kind 0 although both use
  // one program number. The mask keeps the result in a byte: program 30 gives 6, and program 10
  // gives -14, which becomes 242.
  const int32_t vertex = VertexKind() < 2 ? p.waterfallVertex : ((p.waterfallVertex - 24) & 0xFF);
  sortState = surfacematerial::StateKey(vertex, p.waterfallPixel, surfacematerial::DeclarationId(mesh));
}
