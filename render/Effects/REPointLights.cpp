/*
 * Adds the light of a scene's visible point lights to the image, using a sphere mesh and a falloff
 * texture prepared once at set-up. Set-up fills a group of render state blocks that the drawing
 * later applies with few changes. Each frame, a light well clear of the near plane marks its
 * pixels in the stencil buffer with its sphere and then lights them through that sphere. Lights
 * close to the plane are gathered, marked together and lit by one rectangle. Nothing is drawn
 * until set-up has succeeded, and releasing puts the pass back to that state.
 */
#include "render/Effects/REPointLights.h"

#include <cmath>
#include <cstdio>

#include "base/Math/EMatrix.h"
#include "base/Resource/EResourceManager.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResource.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

namespace {

constexpr const char* kSphereMeshName = "[SYSTEM]MESH\\9";
constexpr int32_t kFalloffFormat = 24;  // one byte a texel
constexpr int32_t kFalloffUsage = 8;    // dynamic
constexpr int32_t kClearStencil = 4;

// Returns the first match over all mesh lists, or null. A list without the name, or whose item is
// of another kind, does not end the search.
TREMeshResource* FindSphereMesh(TEObject* manager) {
  if (!manager || !manager->IsKindOf(TEResourceManager::kClassId)) return nullptr;
  TEResourceSelectionList& lists = static_cast<TEResourceManager*>(manager)->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEResourceList* list = lists.GetList(i);
    if (!list || !list->IsKindOf(TREMeshResourceList::kClassId)) continue;
    const int32_t index = list->IndexOfName(kSphereMeshName);
    TEObject* item = index >= 0 ? list->GetItem(index) : nullptr;
    if (item && item->IsKindOf(TREMeshResource::kClassId)) return static_cast<TREMeshResource*>(item);
  }
  return nullptr;
}

// Limits only the top. The first texel of both falloff rows computes to 256, which the cast alone
// would wrap to 0, leaving the light dark at its centre. Callers must not pass negative values.
uint8_t FalloffByte(int32_t value) { return static_cast<uint8_t>(value > 255 ? 255 : value); }

// Stencil on with the comparison, reference, mask and the three operations.
void SetStencil(TRERenderStateRecord* block, int32_t function, int32_t reference, uint32_t mask,
                TREStencilOperations operations) {
  block->stencilEnable = 1;
  block->stencilFunction = {function, reference, mask};
  block->stencilOperations = operations;
}

}  // namespace

TREPointLightPass::TREPointLightPass(TRERenderer* owner, TREEffectTrace* trace)
    : TREEffectBase(trace), renderer(owner) {
  for (TRERenderStateRecord& block : blocks) InitRenderStateRecord(&block);
}

TRETexture* TREPointLightPass::GetFalloffTexture() const { return falloff_.As<TRETexture>(); }

// May be called again, since it releases the earlier set-up first. The steps depend on each other:
// the texture needs the device, and FillBlocks needs the mesh and the texture. False leaves the
// pass released, and RenderPointLights then draws nothing.
bool TREPointLightPass::SetupPointLights(TEObject* resourceManager) {
  Note("SetupPointLights");
  ReleasePointLights();
  TREDevice* d = renderer ? renderer->GetDevice() : nullptr;
  TREMeshResource* resource = FindSphereMesh(resourceManager);
  if (!d || !resource) {
    DebugWrite(2, "Point lights: no sphere mesh, point lights are off");
    return false;
  }
  device_ = d;
  meshResource_ = resource;
  // This use is given back by ReleasePointLights, which also runs on the failure path below, so
  // each AddUse has one ReleaseUse.
  resource->AddUse();
  TERef drawn;
  const auto* mesh = resource->GetMesh(drawn) >= 0 ? drawn.As<TREMesh>() : nullptr;
  if (!mesh || !mesh->vertexBuffer || !mesh->indexBuffer || !mesh->declaration || CreateFalloffTexture() < 0) {
    DebugWrite(2, "Point lights: the sphere mesh or the falloff texture is not ready, point lights are off");
    ReleasePointLights();
    return false;
  }
  mesh_ = drawn;
  sphereVertexCount_ = resource->vertices.GetCount();
  FillBlocks();
  return true;
}

// Row 0 falls off linearly, row 1 with the square of the distance. Halfway, at i = 128, the linear
// row holds 128 and the quadratic row 256 x (1 - 0.25) = 192. The member is set only after the
// unlock succeeds, so a half-written texture is never kept.
HRESULT TREPointLightPass::CreateFalloffTexture() {
  falloff_ = nullptr;
  TREDevice* d = GetDevice();
  if (!d) return -1;
  TRETextureRequest request;
  request.width = kFalloffWidth;
  request.height = 2;
  request.format = kFalloffFormat;
  request.levels = 1;
  request.usage = kFalloffUsage;
  TERef made;
  HRESULT result = d->CreateTexture(made, request);
  auto* texture = made.As<TRETexture>();
  if (result < 0 || !texture) return result < 0 ? result : -1;
  TRESurfaceRecord surface;
  result = texture->Lock(&surface, 0);
  if (result < 0) return result;
  const int32_t width = surface.width < kFalloffWidth ? surface.width : kFalloffWidth;
  // A surface smaller than requested would be overrun by the loop below. It is unlocked before
  // giving up, as the lock has already succeeded.
  if (!surface.pixels || surface.height < 2 || width < kFalloffWidth) {
    texture->Unlock(&surface, 0);
    return -1;
  }
  uint8_t* linear = surface.pixels;
  uint8_t* quadratic = surface.pixels + surface.pitch;
  for (int32_t i = 0; i < kFalloffWidth; ++i) {
    const float t = static_cast<float>(i) / 256.0f;
    linear[i] = FalloffByte(256 - i);
    quadratic[i] = FalloffByte(static_cast<int32_t>(256.0f * (1.0f - t * t)));
  }
  result = texture->Unlock(&surface, 0);
  if (result < 0) return result;
  falloff_ = texture;
  return 0;
}

// Needs mesh_ to be set, as it is read without a check. Every block gets the sphere's buffers, so
// DrawSphere works after any of them has been applied.
void TREPointLightPass::FillBlocks() {
  const auto* mesh = mesh_.As<TREMesh>();
  const int32_t vertexShader = FindVertexShaderName("PointLight");
  const int32_t empty = FindPixelShaderName("Empty");
  for (TRERenderStateRecord& block : blocks) {
    InitRenderStateRecord(&block);
    block.vertexBuffer = mesh->vertexBuffer.As<TREVertexBuffer>();
    block.indexBuffer = mesh->indexBuffer.As<TREIndexBuffer>();
    block.vertexDeclaration = mesh->declaration.As<TREVertexDeclaration>();
    block.vertexShaderId = vertexShader;
    block.depthWriteEnable = 0;
  }
  // Marking: the sphere's back faces lying behind the scene's surface mark
  // it (every other covered pixel is cleared), colour untouched.
  for (Block b : {kSphereMarking, kInsideMarking}) {
    TRERenderStateRecord& block = blocks[b];
    block.pixelShaderId = empty;
    block.colorWriteEnable = 0;
    block.cullMode = kCullClockwise;
    block.depthFunction = kCompareGreater;
  }
  // Zero on a failed depth test removes marks that earlier lights left under this sphere, so no
  // stencil clear is needed between lights.
  SetStencil(&blocks[kSphereMarking], kCompareAlways, 1, 0xFF, {kStencilKeep, kStencilZero, kStencilReplace});
  // A failed depth test keeps the old value here, because these spheres are marked one after
  // another and a later one must not erase an earlier one's pixels. The result is the union of all
  // their volumes.
  SetStencil(&blocks[kInsideMarking], kCompareAlways, 1, 0xFF, {kStencilKeep, kStencilKeep, kStencilReplace});

  // Lighting adds to the image; the surface buffers are read unfiltered.
  for (Block b : {kSphereLighting, kFullScreenLighting}) {
    TRERenderStateRecord& block = blocks[b];
    block.blendMode = kBlendAdd;
    block.textures[kFalloffStage] = GetFalloffTexture();
    block.addressModes[kFalloffStage] = kAddressClamp;
    for (int32_t stage : {0, 5, 6}) {
      block.filters[stage] = kFilterPoint;
      block.mipFilters[stage] = kMipNone;
    }
  }
  blocks[kSphereLighting].pixelShaderId = FindPixelShaderName("PointLight3D");
  // The mask of 1 is a starting value; DrawPointLightSphere replaces it with the bit of the light
  // being drawn.
  if (stencil)
    SetStencil(&blocks[kSphereLighting], kCompareNotEqual, 0, 1, {kStencilKeep, kStencilKeep, kStencilKeep});
  TRERenderStateRecord& fullScreen = blocks[kFullScreenLighting];
  fullScreen.pixelShaderId = -1;  // chosen by the light count
  fullScreen.depthEnable = 0;
  fullScreen.cullMode = kCullNone;
  SetStencil(&fullScreen, kCompareNotEqual, 0, 0xFF, {kStencilKeep, kStencilKeep, kStencilKeep});

  TRERenderStateRecord& debugBlock = blocks[kDebugBlock];
  debugBlock.pixelShaderId = FindPixelShaderName("PointLightDebug");
  debugBlock.cullMode = kCullNone;
}

// The blocks are reset before the mesh is dropped, so none still names its buffers. Harmless when
// nothing is set up, which lets SetupPointLights call it first.
void TREPointLightPass::ReleasePointLights() {
  if (mesh_ || meshResource_) Note("ReleasePointLights");
  for (TRERenderStateRecord& block : blocks) InitRenderStateRecord(&block);
  mesh_ = nullptr;
  falloff_ = nullptr;
  if (auto* resource = meshResource_.As<TREResource>()) resource->ReleaseUse();
  meshResource_ = nullptr;
  sphereVertexCount_ = 0;
  device_ = nullptr;
}

// Each light takes three registers: position with inverse range, colour, and falloff coordinates.
// All slots are sent on every call, so none keeps a light from an earlier draw. Lights past
// kFullScreenLights are ignored, and a range must not be zero because it is divided by.
HRESULT TREPointLightPass::SetPointLightConstants(ScenePointLight* const* lights, int32_t count) {
  TEVector4 registers[kLightRegisterCount] = {};
  for (int32_t i = 0; i < kFullScreenLights; ++i) {
    TEVector4* r = &registers[3 * i];
    if (i >= count) {
      // An unused slot stays zero except for this coordinate, which still points at the centre of
      // the first falloff row.
      r[2].y = 0.25f;
      continue;
    }
    const ScenePointLight& light = *lights[i];
    r[0] = {light.position.x, light.position.y, light.position.z, 1.0f / light.range};
    r[1] = {light.colour[0] * 4.0f, light.colour[1] * 4.0f, light.colour[2] * 4.0f, light.colour[3]};
    // The second value picks the falloff row: mode 0 gives 0.25 and mode 1 gives 0.75, the centres
    // of the texture's two rows.
    r[2] = {0.001953125f, 0.5f * static_cast<float>(light.attenuationMode) + 0.25f, 0.0f, 0.0f};
  }
  TREDevice* d = GetDevice();
  return d ? d->SetPixelShaderConstants(kLightRegister, registers, kLightRegisterCount) : -1;
}

// Scales the sphere by the range, moves it to the light, then applies the view and projection. The
// translation sits in the fourth row, so points are row vectors and the placement must be the left
// factor.
HRESULT TREPointLightPass::SetPointLightTransform(const ScenePointLight& light, const TEMatrix4x4& viewProjection) {
  TEMatrix4x4 place;
  MatrixIdentity(&place);
  place.m[0][0] = place.m[1][1] = place.m[2][2] = light.range;
  place.m[3][0] = light.position.x;
  place.m[3][1] = light.position.y;
  place.m[3][2] = light.position.z;
  TEMatrix4x4 transform;
  MatrixMultiply(place, viewProjection, &transform);
  TEVector4 registers[4];
  // Each register receives a column of the matrix, so one dot product with the point gives one
  // output coordinate.
  for (int32_t r = 0; r < 4; ++r)
    registers[r] = {transform.m[0][r], transform.m[1][r], transform.m[2][r], transform.m[3][r]};
  TREDevice* d = GetDevice();
  return d ? d->SetVertexShaderConstants(kTransformRegister, registers, 4) : -1;
}

// Stages 0, 5 and 6 are the ones FillBlocks sets to point filtering; change both together. Without
// a main target, 5 and 6 are bound to null.
HRESULT TREPointLightPass::BindSurfaces(TREDevice* d, TRETexture* sceneTexture) {
  TRERenderTarget* main = renderer ? renderer->MainTarget() : nullptr;
  VT_CHECKED(d->SetTexture(0, sceneTexture));
  VT_CHECKED(d->SetTexture(5, main ? main->GetAuxiliaryTexture1() : nullptr));
  return d->SetTexture(6, main ? main->GetAuxiliaryTexture3() : nullptr);
}

// Draws with the block applied last and the transform set last, so both must be in place before
// the call.
HRESULT TREPointLightPass::DrawSphere(TREDevice* d) {
  const auto* mesh = mesh_.As<TREMesh>();
  return d->DrawIndexedPrimitives(mesh->strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList, 0,
                                  sphereVertexCount_, 0, mesh->primitiveCount);
}

// The caller sets the light's transform and constants first. With stencil on, the sphere is drawn
// twice: once to write the reference, once to light the pixels that carry it.
HRESULT TREPointLightPass::DrawPointLightSphere(int32_t reference, TRETexture* sceneTexture) {
  TREDevice* d = GetDevice();
  if (!d || !IsSetUp()) return -1;
  if (stencil) {
    // The reference serves as the mask, so it must be a single bit. With 4, a pixel marked 4
    // passes, while one marked 2 by another light gives 2 & 4 = 0 and is skipped.
    blocks[kSphereLighting].stencilFunction = {kCompareNotEqual, 0, static_cast<uint32_t>(reference)};
    blocks[kSphereMarking].stencilFunction.reference = reference;
    VT_CHECKED(d->ApplyStateBlock(blocks[kSphereMarking]));
    VT_CHECKED(DrawSphere(d));
  }
  VT_CHECKED(d->ApplyStateBlock(blocks[kSphereLighting]));
  VT_CHECKED(BindSurfaces(d, sceneTexture));
  return DrawSphere(d);
}

HRESULT TREPointLightPass::RenderPointLights(TRECamera* camera, TRETexture* sceneTexture) {
  Note("RenderPointLights");
  TREDevice* d = GetDevice();
  TREPointLightList& lights = PointLightList();
  // Emptied before the early returns, so lights from the previous frame do not linger when the
  // pass is off.
  lights.Empty();
  if (!d || !IsSetUp() || !camera || !renderer || !renderer->scene) return 0;
  renderer->scene->CollectVisibleLights();
  const int32_t count = lights.GetCount();
  if (count == 0) return 0;

  HRESULT result = 0;
  // Keeps the first failure but lets the remaining steps run, so one failed light does not stop
  // the others.
  const auto step = [&result](HRESULT r) {
    if (result >= 0 && r < 0) result = r;
  };
  TEMatrix4x4 inverse;
  MatrixIdentity(&inverse);
  MatrixInverse(d->view.Get(), &inverse);
  TEVector4 rows[4];
  for (int32_t r = 0; r < 4; ++r) rows[r] = {inverse.m[r][0], inverse.m[r][1], inverse.m[r][2], inverse.m[r][3]};
  step(d->SetPixelShaderConstants(kCameraInverseRegister, rows, 4));

  const TREPlane& nearPlane = camera->GetFrustum().planes[0];
  const TEMatrix4x4& viewProjection = camera->GetViewProjectionMatrix();
  ScenePointLight* inside[kFullScreenLights];
  int32_t insideCount = 0;
  int32_t reference = 1;
  for (int32_t i = 0; i < count; ++i) {
    ScenePointLight* light = lights.GetLight(i);
    const TEVector3& p = light->position;
    const float distance =
        std::fabs(nearPlane.normal.x * p.x + nearPlane.normal.y * p.y + nearPlane.normal.z * p.z + nearPlane.d);
    // A sphere reaching the near plane would be cut open by it and miss pixels, so such a light
    // takes the full-screen path. The distance is absolute, so a centre on either side of the
    // plane counts. Once the array is full, further close lights go unlit this frame.
    if (distance < kInsideFactor * light->range) {
      if (insideCount < kFullScreenLights) inside[insideCount++] = light;
      continue;
    }
    step(SetPointLightTransform(*light, viewProjection));
    step(SetPointLightConstants(&light, 1));
    step(DrawPointLightSphere(reference, sceneTexture));
    // Neighbouring lights get different bits: 1, 2, 4 and so on up to the last, then 1 again.
    reference = reference >= kLastStencilReference ? 1 : reference * 2;
  }

  if (insideCount > 0) {
    char name[32];
    // The program depends on the number of lights; three give "PointLight2D 3".
    std::snprintf(name, sizeof name, "PointLight2D %d", insideCount);
    blocks[kFullScreenLighting].pixelShaderId = FindPixelShaderName(name);
    // Marks left by the spheres above would pass the full-screen test, which accepts any non-zero
    // value.
    step(d->Clear(kClearStencil, 0, 1.0f, 0));
    step(d->ApplyStateBlock(blocks[kInsideMarking]));
    for (int32_t i = 0; i < insideCount; ++i) {
      step(SetPointLightTransform(*inside[i], viewProjection));
      step(DrawSphere(d));
    }
    step(d->ApplyStateBlock(blocks[kFullScreenLighting]));
    step(SetPointLightConstants(inside, insideCount));
    step(BindSurfaces(d, sceneTexture));
    TRERectangleRecord rectangle;
    rectangle.right = d->viewport.right - d->viewport.left;
    rectangle.bottom = d->viewport.bottom - d->viewport.top;
    rectangle.vertexProgram = FindVertexShaderName("Overlay");
    step(d->DrawRectangle(rectangle));
  }

  // Outlines every collected light, including close ones that found no room in the array. The fill
  // mode returns to solid after each sphere, so later drawing is not left in wireframe.
  if (debug) {
    step(d->ApplyStateBlock(blocks[kDebugBlock]));
    for (int32_t i = 0; i < count; ++i) {
      ScenePointLight* light = lights.GetLight(i);
      step(SetPointLightTransform(*light, viewProjection));
      step(SetPointLightConstants(&light, 1));
      step(d->SetFillMode(kFillWireframe));
      step(DrawSphere(d));
      step(d->SetFillMode(kFillSolid));
    }
  }
  return result;
}
