// The renderer's screen passes: bloom and the two shadow-map views.
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"


// Of the names listed here, ShadowMapPreview is looked up again below, in RenderShadowMapPreview,
// so both places have to spell it the same way.
void RegisterRendererShaderNames() {
  for (const char* name :
       {"ShadowMapPreview", "BloomFade", "DirectionalAndAmbientLights", "PostProcessSpecularReflection", "Fog"})
    RegisterPixelShaderName(name);
  InitParticleShaderIds();
  InitLightningShaderIds();
  InitPointLightShaderIds();
  InitPostProcessShaderIds();
  for (const char* name : {"PostProcessShadowPS3", "PostProcessShadowInfoA", "PostProcessShadowInfoB",
                           "PostProcessShadow", "PostProcessShadowProjection", "PostProcessShadowTuning",
                           "PostProcessShadowNearOnly"})
    RegisterPixelShaderName(name);
}

namespace {

// Bright pass, blurs and composite; the first failure ends it.
HRESULT BloomSteps(TRERenderer* renderer, TREDevice* d, TRETexture* source, TRERenderTarget* final,
                   TRERenderTarget* halfA, TRERenderTarget* halfB, const TREBloomParameters& p) {
  // Tested before a target is begun, so a missing halfA or final ends the pass with nothing bound
  // or drawn.
  if (halfA == nullptr || final == nullptr) return -1;
  TREBindingRecord binding;
  binding.clearDepth = 1.0f;
  binding.resolve[0] = 1;
  VT_CHECKED(d->BeginRenderTarget(halfA, binding));

  d->SelectPixelShader(FindPixelShaderName("BloomClamp"), 1);
  d->SetTexture(0, source);
  // Register 0 carries the clamp scale for red, green and blue, register 1 the renderer's third
  // post-effect parameter in x.
  const TEVector4 clamp[2] = {{p.clampScale, p.clampScale, p.clampScale, 1.0f},
                              {renderer->postEffectParameters[2], 0.0f, 0.0f, 0.0f}};
  d->SetPixelShaderConstants(0, clamp, 2);
  // The source rectangle is the current view's share of a surface the size of final, and it is
  // drawn over the whole of halfA. In a split layout each view therefore fills halfA by itself.
  const TRERect from =
      GetSplitViewRect(d, final->width, final->height, renderer->appliedSplitLayout, renderer->viewIndex);
  DrawTextureRect(d, {0, 0, halfA->width, halfA->height}, from, 0);
  // The blur reads halfA's colour texture, so the drawing into halfA has to be finished first.
  d->ResolveCurrentTargetIfAny();

  TREBlurParameters blur;
  blur.size = p.blurSize;
  blur.unused = p.word;
  blur.horizontalOnly = p.horizontalOnly;
  TRETexture* noise = renderer->GetSystemTexture(kPerlinNoiseMap);
  // Starts at 1 because the last blur stands on its own below. A blurCount of 4 gives three passes
  // here and one after; 1, 0 or a negative count still gives that one.
  for (int32_t i = 1; i < p.blurCount; ++i) {
    blur.weightScale = 1.0f;
    d->BlurTexture(halfA->GetColorTexture(), halfA, halfB, blur, noise);
  }
  // The caller's weight scale goes into the last pass alone. The passes feed one another through
  // halfA, so applying it in each would compound it with blurCount.
  blur.weightScale = p.weightScale;
  VT_CHECKED(d->BlurTexture(halfA->GetColorTexture(), halfA, halfB, blur, noise));

  TRERenderTarget* back = d->GetBackBufferTarget();
  // The same record serves the second target, with clearDepth and resolve[0] still set from above.
  // It adds the back buffer's colour as copy source, or null without a back buffer.
  binding.copySource = back ? back->GetColorTexture() : nullptr;
  binding.splitLayout = renderer->appliedSplitLayout;
  binding.viewIndex = renderer->viewIndex;
  VT_CHECKED(d->BeginRenderTarget(final, binding));
  d->SelectPixelShader(FindPixelShaderName("Bloom"), 1);
  d->SetTexture(0, halfA->GetColorTexture());
  d->SetTexture(1, renderer->GetSystemTexture(kStereoNoiseMap));
  // Needed because TREScreenPassStates has switched blending off; its Restore puts the caller's
  // mode back after the composite.
  d->SetBlendMode(10);
  const TEVector4 scale = {p.bloomScale, p.bloomScale, p.bloomScale, 1.0f};
  d->SetPixelShaderConstants(0, &scale, 1);
  DrawStageTexture(d);
  d->ResolveCurrentTargetIfAny();
  return 0;
}

}  // namespace

// Wraps BloomSteps between saving and restoring the device states. A null renderer or a renderer
// without a device gives -1 before a state is touched.
HRESULT RenderBloomPass(TRERenderer* renderer, TRETexture* source, TRERenderTarget* final, TRERenderTarget* halfA,
                        TRERenderTarget* halfB, const TREBloomParameters& parameters) {
  TREDevice* d = renderer ? renderer->GetDevice() : nullptr;
  if (d == nullptr) return -1;
  TREScreenPassStates saved(d);
  d->SetTextureAddressMode(0, kAddressClamp);
  // VT_CHECKED returns from the function it stands in, so a failed step only leaves BloomSteps.
  // The result is kept here and returned after the states are restored.
  const HRESULT result = BloomSteps(renderer, d, source, final, halfA, halfB, parameters);
  // The address mode is not one of the four saved states, so stage 0 is left on clamp after the
  // pass.
  d->SetTextureAddressMode(0, kAddressClamp);
  saved.Restore();
  return result;
}

// Shows the far shadow map on the left of the back buffer and the near one on the right. With the
// device or either map missing it draws nothing and returns 0, so callers do not see that as an
// error.
HRESULT RenderShadowMapPreview(TRERenderer* renderer) {
  TREDevice* d = renderer->GetDevice();
  TREShadowMaps& maps = renderer->shadowMaps;
  TRERenderTarget* far = maps.GetShadowTarget(maps.farMap);
  TRERenderTarget* near = maps.GetShadowTarget(maps.nearMap);
  if (d == nullptr || far == nullptr || near == nullptr || maps.nearMap.device.Get() == nullptr ||
      maps.farMap.device.Get() == nullptr)
    return 0;
  TREBindingRecord binding;
  binding.clearFlags = 3;
  binding.clearColor = 0;
  binding.clearDepth = 1.0f;
  binding.resolve[0] = 1;
  binding.carried = 1;
  VT_CHECKED(d->BeginRenderTarget(d->GetBackBufferTarget(), binding));
  VT_CHECKED(d->SetBlendMode(kBlendOff));
  VT_CHECKED(d->SetAlphaTestEnable(0));

  const int32_t n = 2;
  const int32_t viewportWidth = d->viewport.right - d->viewport.left;
  const int32_t viewportHeight = d->viewport.bottom - d->viewport.top;
  const int32_t panelHeight = viewportHeight - 20;
  // Two panels need three gaps of 10 pixels. A 1280 x 720 viewport gives panels of 625 x 700: the
  // far map spans x 10 to 635, the near map 645 to 1270.
  const int32_t panelWidth = (viewportWidth - 10 * (n + 1)) / n;
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("ShadowMapPreview"), 1));
  VT_CHECKED(d->SetTextureFilter(0, kFilterPoint));
  int32_t x = 0;
  for (TRERenderTarget* target : {far, near}) {
    VT_CHECKED(d->SetTexture(0, target->GetColorTexture()));
    const TRERect destination = {x + 10, 10, x + 10 + panelWidth, panelHeight + 10};
    VT_CHECKED(DrawTextureRect(d, destination, {0, 0, target->width, target->height}, 0));
    // x holds the right edge of the last panel; the gap is added when the next rectangle is built.
    x = destination.right;
  }
  VT_CHECKED(d->SetTextureFilter(0, kFilterLinear));
  const HRESULT result = d->ResolveCurrentTargetIfAny();
  return result < 0 ? result : 0;
}

HRESULT RenderShadowDebugView(TRECamera* camera, TRERenderer* renderer) {
  TREDevice* d = renderer->GetDevice();
  if (d == nullptr || camera == nullptr) return -1;
  TREShadowMaps& maps = renderer->shadowMaps;
  // Entry 0 is the near map's slice of the camera frustum, entry 1 the far map's; the colours
  // below depend on this order.
  TREShadowPoints lists[2];
  SliceFrustumPoints(*camera, maps.nearMap.sliceNear, maps.nearMap.sliceFar, maps.nearMap.extensionFactor, &lists[0]);
  SliceFrustumPoints(*camera, maps.farMap.sliceNear, maps.farMap.sliceFar, maps.farMap.extensionFactor, &lists[1]);

  // Red sits in the lowest byte: 0xffff is red plus green, and 0xff0000 is blue.
  constexpr uint32_t kRed = 0xff, kYellow = 0xffff, kBlue = 0xff0000, kWhite = 0xffffff;
  const TEVector3& eye = camera->GetPosition();
  const TEVector3& view = camera->GetDirection();
  const auto along = [&](float distance) {
    return TEVector3{eye.x + view.x * distance, eye.y + view.y * distance, eye.z + view.z * distance};
  };
  VT_CHECKED(d->DrawDebugLine(eye, along(maps.farMap.sliceFar), kYellow, 0));
  VT_CHECKED(d->DrawDebugLine(eye, along(maps.nearMap.sliceFar), kRed, 0));

  TREBindingRecord binding;
  binding.clearFlags = 3;
  binding.clearColor = 0x707070;
  binding.clearDepth = 1.0f;
  binding.carried = 1;
  VT_CHECKED(d->BeginRenderTarget(d->GetBackBufferTarget(), binding));
  // The current transforms are pushed before the light's replace them, one push for each of the
  // two pops at the end.
  d->viewStack.Add(d->view.Get());
  d->projectionStack.Add(d->projection.Get());
  // With an identity projection the far map's light matrix alone takes world points to clip space.
  // The near slice is seen through it as well.
  const TEMatrix4x4 lightView = maps.farMap.orthographicLight.Get();
  VT_CHECKED(d->SetViewTransform(lightView));
  VT_CHECKED(d->SetProjectionTransform(IdentityMatrix()));
  VT_CHECKED(d->SelectVertexShader(FindVertexShaderName("Default"), 1));

  for (int32_t l = 0; l < 2; ++l) {
    const TREShadowPoints& points = lists[l];
    // The points lie in four runs of m, joined along each run and then across the runs. With 8
    // points m is 2: four lines along and two loops of four, the 12 edges of a box.
    const int32_t m = points.count / 4;
    const uint32_t colour = l == 0 ? kBlue : kRed;
    for (int32_t run = 0; run < 4; ++run)
      for (int32_t k = 0; k + 1 < m; ++k)
        VT_CHECKED(d->DrawDebugLine(points.points[run * m + k], points.points[run * m + k + 1], colour, 0));
    // Runs 2 and 3 change places so that the loop follows the rim instead of crossing it. With m 2
    // and k 1 it joins points 1, 3, 7, 5 and 1.
    static const int32_t kLoop[5] = {0, 1, 3, 2, 0};
    for (int32_t k = 0; k < m; ++k)
      for (int32_t s = 0; s < 4; ++s)
        VT_CHECKED(d->DrawDebugLine(points.points[kLoop[s] * m + k], points.points[kLoop[s + 1] * m + k], kBlue, 0));
  }
  VT_CHECKED(DrawRenderListBucket(6, 6, &renderer->GetRenderList(), renderer, d));
  // Flushed while the light's matrix is still set, since the quads below are drawn under identity
  // transforms.
  VT_CHECKED(d->FlushDebugGeometry());

  VT_CHECKED(d->SetViewTransform(IdentityMatrix()));
  VT_CHECKED(d->SetProjectionTransform(IdentityMatrix()));
  maps.debugRecordCount = 0;
  for (const TREShadowMapRecord* record : {&maps.nearMap, &maps.farMap}) {
    const TEVector2* c = record->quad.corners;
    for (int32_t i = 0; i < 4; ++i) VT_CHECKED(d->DrawDebugScreenLine(c[i], c[(i + 1) % 4], kWhite));
  }
  // Without the depth test the scene drawn above cannot hide the quads' outlines.
  VT_CHECKED(d->SetDepthEnable(0));
  VT_CHECKED(d->FlushDebugGeometry());
  VT_CHECKED(d->SetDepthEnable(1));
  VT_CHECKED(d->PopProjectionTransform());
  VT_CHECKED(d->PopViewTransform());
  d->ResolveCurrentTargetIfAny();
  return 0;
}
