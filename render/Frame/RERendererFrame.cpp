// The renderer's lifecycle, scene bracket and frame.
#include <cmath>
#include <cstring>

#include "base/Resource/EResourceManager.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "render/Device/REDisplayMode.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"


namespace {

// One bit per output of the bound target: 7 opens outputs 0 to 2, 4 opens output 2 alone, and 5
// opens outputs 0 and 2. A mask of 0, set after the buckets are drawn, closes them again.
constexpr uint32_t kRERendererFrameMaskAll = 7;
constexpr uint32_t kMaskThirdOutput = 4;
constexpr uint32_t kRERendererFrameMaskGBuffer1AndThird = 5;

// An entry's index is its TRESystemTexture value, so the table and the enum must change together.
// A null message makes a missing texture silent; the slot stays empty without a log line.
struct TSystemTextureEntry {
  const char* name;
  const char* message;  // null: none
  int32_t level;
};

// In the order they are looked up; the default reflection is reported after
// the two reflections that follow it.
const TSystemTextureEntry kSystemTextures[kSystemTextureCount] = {
    {"[SYSTEM]TX\\1", "Missing perlin noise map!", 4},
    {"[SYSTEM]TX\\18", "Missing stereo noise map!", 4},
    {"[SYSTEM]TX\\17", "Missing heat distortion map!", 4},
    {"[SYSTEM]TX\\3", "Missing dither map!", 1},
    {"[PARTICLES]TX\\0", "Missing particle map!", 4},
    {"[LIGHTNINGSPELL]TX\\5", "Missing lightning map!", 4},
    {"[SWORDTRAILS]TX\\0", "Missing swordtrail map!", 4},
    {"[SYSTEM]TX\\4", "Missing black texture!", 4},
    {"[SYSTEM]TX\\5", "Missing white texture!", 4},
    {"[REFLECTIONMAPS]TX\\15", "Missing default reflection!", 4},
    {"[REFLECTIONMAPS]TX\\18", nullptr, 0},
    {"[REFLECTIONMAPS]TX\\16", nullptr, 0},
    {"[SYSTEM]TX\\26", nullptr, 0},
};

// Returns the first texture list of the manager's selection set, or null when the object is null,
// is no resource manager or holds no such list. AcquireSystemTextures treats null as every texture
// missing rather than as an error.
TEResourceList* TextureList(TEObject* manager) {
  if (manager == nullptr || !manager->IsKindOf(TEResourceManager::kClassId)) return nullptr;
  TEResourceSelectionList& lists = static_cast<TEResourceManager*>(manager)->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEResourceList* list = lists.GetList(i);
    if (list && list->IsKindOf(TRETextureResourceList::kClassId)) return list;
  }
  return nullptr;
}

TEVector4 Vector4(float x, float y, float z, float w) { return {x, y, z, w}; }

// The scale reaches alpha as well as the three colours, so a caller that needs its own alpha
// overwrites w afterwards, as DrawFade does.
TEVector4 ColourTimes(uint32_t colour, float scale) {
  TREColor c;
  UnpackColor(colour, &c);
  return {c.r * scale, c.g * scale, c.b * scale, c.a * scale};
}

// Four registers: the matrix transposed.
void WriteTransposed(TEVector4* out, const TEMatrix4x4& m) {
  // Register r receives column r of the matrix, which lets a program transform a row vector with
  // one dot product per register.
  for (int32_t r = 0; r < 4; ++r) out[r] = {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]};
}

// A zero fog range gives a factor of 0 instead of an infinity that would spread through the
// shader's arithmetic. A range of 200 gives 0.005.
float InverseOrZero(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

}  // namespace

// ---- Lifecycle ---------------------------------------------------------------------

HRESULT TRERenderer::AcquireSystemTextures(TEObject* resourceManager) {
  TEResourceList* list = TextureList(resourceManager);
  bool missing[kSystemTextureCount] = {};
  for (int32_t i = 0; i < kSystemTextureCount; ++i) {
    // The slot is cleared before the lookup, so a texture from an earlier resource manager cannot
    // remain when the new one lacks it.
    systemTextures[i] = nullptr;
    const int32_t index = list ? list->IndexOfName(kSystemTextures[i].name) : -1;
    TEObject* item = index >= 0 ? list->GetItem(index) : nullptr;
    if (item && item->IsKindOf(TRETextureResource::kClassId))
      static_cast<TRETextureResource*>(item)->GetTexture(systemTextures[i]);
    // Judged by the slot and not by the lookup: a resource that is found but yields no texture
    // counts as missing too.
    missing[i] = systemTextures[i].Get() == nullptr;
  }
  for (int32_t i = 0; i < kSystemTextureCount; ++i) {
    if (i == kDefaultReflection) continue;
    if (missing[i] && kSystemTextures[i].message) DebugWrite(kSystemTextures[i].level, kSystemTextures[i].message);
  }
  if (missing[kDefaultReflection])
    DebugWrite(kSystemTextures[kDefaultReflection].level, kSystemTextures[kDefaultReflection].message);
  return 0;
}

void TRERenderer::ReleaseSystemTextures() {
  for (TERef& texture : systemTextures) texture = nullptr;
}

HRESULT TRERenderer::Initialize(TEObject* resourceManager, TREDevice* newDevice) {
  // A bound renderer must go through Shutdown first. The device is bound before the steps that can
  // fail, so after a failed start a second call also returns -1 until Shutdown has run.
  if (GetDevice() != nullptr) return -1;
  if (newDevice == nullptr) return -1;
  device = newDevice;
  TREDevice* d = newDevice;

  TEStringList report;
  LoadRegisteredShaders(&report, d);
  for (int32_t i = 0; i < report.GetCount(); ++i) DebugWrite(3, report.GetItem(i)->CStr());

  // One listed format numbered 17 or 18 is enough, and null entries are skipped. Both conditions
  // are needed for mrtAvailable: a device with four simultaneous targets but neither format still
  // gets 0.
  bool floatFormat = false;
  for (int32_t i = 0; i < d->textureFormats.GetCount(); ++i) {
    const auto* format = static_cast<const TRETextureFormat*>(d->textureFormats.GetItem(i));
    floatFormat = floatFormat || (format && (format->format == 17 || format->format == 18));
  }
  mrtAvailable = d->simultaneousRenderTargets > 1 && floatFormat ? 1 : 0;
  // Without multiple targets the shadow maps get no device here. BeginScene then skips fitting
  // them, and RunMainPass uploads no light vector while their device is null.
  if (mrtAvailable) shadowMaps.SetShadowDevice(d);
  shadowsActive = settings.shadows.enableBits != 0 && mrtAvailable ? 1 : 0;
  VT_CHECKED(CreatePostEffectTargets());

  // The effect buffers' results do not end the start-up (a missing particle
  // map among them): what failed draws nothing.
  particlePools[0].Initialize(d, TREParticles::kPieCount, TREParticles::kParticleCount, nullptr);
  // The second pool is given the first one, so pool 0 has to be initialised before it. It is set
  // up only when a split layout has already been requested.
  if (requestedSplitLayout != 0)
    particlePools[1].Initialize(d, TREParticles::kPieCount, TREParticles::kParticleCount, &particlePools[0]);
  lightning.Initialize(d);
  swordTrails.Initialize(d);
  d->drawingEnabled = settings.drawingEnabled;
  VT_CHECKED(CreateDistortionDeviceObjects(&distortion, d));
  // Starting counts only: SetFrameConstants sets 16 and 10 before it writes a frame's registers.
  VT_CHECKED(d->SetVertexShaderConstantCount(15));
  VT_CHECKED(d->SetPixelShaderConstantCount(5));
  VT_CHECKED(AcquireSystemTextures(resourceManager));
  d->SetMaxAnisotropy(2);
  // Must follow AcquireSystemTextures, which fills the slot. If the white texture was missing, the
  // default is null.
  d->defaultTexture = GetSystemTexture(kWhiteTexture);
  pointLights.SetupPointLights(resourceManager);
  postProcess.renderer = this;
  if (!postProcess.InitializePostProcess(d)) return -1;
  renderProfile.InitRenderProfile(resourceManager);
  // The first ApplyColorCurves after a start must hand over the curve tables again. An earlier run
  // may have cleared this bit, while the post-process has been released and initialised anew
  // since.
  effectFlags[1] |= kCurvesChanged;
  return 0;
}

HRESULT TRERenderer::Shutdown() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  renderProfile.ReleaseRenderProfile();
  pointLights.ReleasePointLights();
  postProcess.Release();
  UnloadShaderPrograms(d);
  // The lists are emptied but keep their storage, so a renderer initialised
  // again (after a device reset) can file objects.
  ResetRenderList(&renderList);
  ReleaseDistortionDeviceObjects(&distortion);
  particlePools[0].Release();
  particlePools[1].Release();
  swordTrails.ReleaseSwordTrailBuffer();
  lightning.ReleaseLightningBuffer();
  shadowMaps.ReleaseTargets();
  ReleasePostEffectTargets();
  // The device's default texture is the white one the start-up gave it:
  // taken back while the white texture is still known, else it outlives the
  // renderer and is held when the device goes.
  if (d->defaultTexture.Get() == GetSystemTexture(kWhiteTexture)) d->defaultTexture = nullptr;
  ReleaseSystemTextures();
  // Released last, because d is only a borrowed pointer and the steps above work through it. Once
  // it is null, Initialize accepts a device again.
  device = nullptr;
  return 0;
}

// ---- Scene bracket -------------------------------------------------------------------

HRESULT TRERenderer::BeginScene(TREScene* newScene) {
  // Checked before anything is stored, so a refused call leaves the scene, camera and time as they
  // were.
  TREDevice* d = GetDevice();
  if (d == nullptr || newScene == nullptr || newScene->GetCamera() == nullptr) return -1;
  sceneTime = newScene->lastUpdateTime;
  scene = newScene;
  scene->PrepareRender(this);
  // Read after PrepareRender, so the frame uses the camera the scene holds at that point. The
  // pointer is borrowed and is valid for use only until EndScene clears it.
  camera = scene->GetCamera();
  d->ClearDebugGeometry();
  // From here on a failure does not stop the bracket: the remaining steps still run and the first
  // negative result is returned.
  HRESULT result = d->SetViewTransform(camera->GetViewMatrix());
  const HRESULT projection = d->SetProjectionTransform(camera->GetProjectionMatrix());
  if (result >= 0) result = projection;
  if (mrtAvailable) {
    shadowMaps.FitShadowMaps(*camera);
    shadowMaps.ComputeShadowMatrices(*camera);
    // Drops whatever buckets 6 and 7 hold by now, including anything filed during PrepareRender
    // above. Only the counts are reset; the list's object and parameter storage stays in use until
    // the frame resets it.
    renderList.buckets[6].count = 0;
    renderList.buckets[7].count = 0;
  }
  const HRESULT fog = d->SetFogMode(settings.fogMode);
  if (result >= 0) result = fog;
  const HRESULT blend = d->SetBlendMode(kBlendOff);
  if (result >= 0) result = blend;
  return result < 0 ? result : 0;
}

HRESULT TRERenderer::EndScene() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  HRESULT result = RenderFrame();
  // With the depth test off, the debug geometry shows on top of the finished frame. The lines are
  // flushed only if the triangles succeeded.
  d->SetDepthEnable(0);
  if (TREDebugRenderer* debug = d->GetDebugRenderer(1)) {
    if (debug->FlushTriangles() >= 0) debug->FlushLines();
  }
  // The initialiser makes all these calls, in the order written, before the loop looks at a
  // result. A failed step therefore never keeps the later states from being set, and a failure of
  // the frame itself takes precedence.
  const HRESULT steps[] = {d->SetDepthEnable(1), d->SetAlphaTestEnable(1), d->SetAlphaReference(0.7f),
                           d->SetBlendMode(kBlendOff), d->SetTexture(0, nullptr), d->SetTexture(1, nullptr),
                           d->SetTexture(2, nullptr), d->SetTexture(3, nullptr)};
  for (HRESULT step : steps)
    if (result >= 0 && step < 0) result = step;
  // The scene may outlive this bracket, so its link back to the renderer is cut and both borrowed
  // pointers are cleared. RenderFrame then returns -1 until BeginScene has succeeded again.
  if (scene) scene->SetRenderer(nullptr);
  scene = nullptr;
  camera = nullptr;
  return result;
}

// ---- Frame -------------------------------------------------------------------------

HRESULT TRERenderer::PrepareFrame() {
  // No camera means there is nothing to prepare, which counts as success.
  if (camera == nullptr) return 0;
  return shadowMaps.PrepareShadowMaps(*camera);
}

HRESULT TRERenderer::SetFrameConstants(TRECamera* frameCamera) {
  TREDevice* d = GetDevice();
  if (d == nullptr || frameCamera == nullptr) return -1;
  // The counts are set before the writes below, which fill registers 0 to 15 and 0 to 9 in one go
  // each.
  VT_CHECKED(d->SetVertexShaderConstantCount(kVertexConstantCount));
  VT_CHECKED(d->SetPixelShaderConstantCount(kPixelConstantCount));

  const float inverseFogRange = InverseOrZero(settings.fogRange);
  const float fresnelMin = activeProfile ? activeProfile->fresnelMin : 0.0f;
  const float fresnelMax = activeProfile ? activeProfile->fresnelMax : 0.0f;
  const TEVector3& position = frameCamera->GetPosition();
  const TEVector3& forward = frameCamera->GetDirection();
  TEVector4 v[kVertexConstantCount];
  v[0] = ColourTimes(settings.colourA, 4.0f);
  WriteTransposed(&v[1], frameCamera->GetViewMatrix());
  // The last component is the scene time scaled by one millionth: a sceneTime of 2500000 arrives
  // as 2.5. The matching pixel register 7 carries 0 there.
  v[5] = {settings.fogStart, inverseFogRange, settings.fogThird, static_cast<float>(sceneTime) * 0.000001f};
  WriteTransposed(&v[6], frameCamera->GetViewProjectionMatrix());
  v[10] = {position.x, position.y, position.z, fresnelMax};
  // Layout 2 halves the height term. For a 1280 by 720 target the 1/32 parts are 40 and 22.5, so
  // v[11] is 20, 11.25, 5, 2.8125, and with layout 2 its second value is 5.625.
  const float heightTerm = requestedSplitLayout == 2 ? 0.25f : 0.5f;
  v[11] = {0.5f * postEffectWidth32, heightTerm * postEffectHeight32, postEffectWidth32 / 8.0f,
           postEffectHeight32 / 8.0f};
  v[12] = {forward.x, forward.y, forward.z, fresnelMin};
  // Registers 13 to 15 together hold three rows of an identity transform without translation.
  v[13] = Vector4(1, 0, 0, 0);
  v[14] = Vector4(0, 1, 0, 0);
  v[15] = Vector4(0, 0, 1, 0);
  VT_CHECKED(d->WriteVertexShaderConstants(0, v, kVertexConstantCount));

  // Zero-initialised because registers 6 and 9 are given no value below but are still uploaded
  // with the rest.
  TEVector4 p[kPixelConstantCount] = {};
  p[0] = ColourTimes(settings.colourA, 4.0f);
  // The settings' directions are uploaded reversed: a record direction of (0, -1, 0) reaches the
  // program as (0, 1, 0).
  p[1] = {-settings.directionA[0], -settings.directionA[1], -settings.directionA[2], 0.0f};
  p[2] = ColourTimes(settings.colourB, 4.0f);
  p[3] = {-settings.directionB[0], -settings.directionB[1], -settings.directionB[2], 0.0f};
  p[4] = ColourTimes(settings.colourC, 4.0f);
  p[5] = ColourTimes(settings.fogColour, 1.0f);
  p[7] = {settings.fogStart, inverseFogRange, settings.fogThird, 0.0f};
  p[8] = {fresnelMin, fresnelMax, 0.0f, 0.0f};
  VT_CHECKED(d->WritePixelShaderConstants(0, p, kPixelConstantCount));
  VT_CHECKED(d->SetFogColor(settings.fogColour));
  return d->SetFogMode(settings.fogMode);
}

HRESULT TRERenderer::RenderFrame() {
  TREDevice* d = GetDevice();
  if (d == nullptr || camera == nullptr) return -1;
  ++frameCount;
  // Runs before anything reads the post-effect targets, since it can re-create them. Its result,
  // like that of SetFrameConstants, does not stop the frame.
  ApplySplitLayout();
  // Taken before the effects below file their batches, so those are not in these statistics;
  // lastBucketCounts at the end of the frame does include them.
  GatherStatistics();
  SetFrameConstants(camera);

  // The sprites have to be in the pool before it is prepared and its batches are queued, or they
  // would miss this frame. Both steps use the pool chosen by viewIndex.
  MoveSpritesToParticles();
  TREParticles& pool = CurrentParticlePool();
  const float white[3] = {1.0f, 1.0f, 1.0f};
  if (pool.enabled) pool.PrepareFrame(camera, white);
  pool.QueueParticleBatches(this);
  // Vertices are filled first, then the batches that draw them are filed into the render list.
  if (lightning.enabled) {
    lightning.FillLightningVertices();
    lightning.QueueLightningBatches(this);
  }
  if (swordTrails.enabled) {
    swordTrails.FillSwordTrailVertices();
    swordTrails.QueueSwordTrailBatches(this);
  }

  // Resets the device to default states so that nothing left over from the previous frame affects
  // the shadow map drawing in PrepareFrame.
  TRERenderStateRecord defaults;
  InitRenderStateRecord(&defaults);
  d->ApplyStateBlock(defaults);
  PrepareFrame();

  if (renderMode == 8 || renderMode == 9) {
    const HRESULT result = renderMode == 8 ? RenderShadowMapPreview(this) : RenderShadowDebugView(camera, this);
    if (result < 0) return result;
  } else {
    if (RunMainPass() < 0) DebugWrite(4, "Renderer: a pass of the main pass failed");
    // The other modes stop after the main pass, so their debug view reaches the screen without
    // bloom or colour curves.
    if (renderMode == 0) {
      RunFinalPass();
      ApplyColorCurves(static_cast<float>(scene ? scene->elapsed : 0) * 0.000001f);
    }
    // Needed in every mode that gets here: with a nonzero mode the main pass skips the distortion
    // draw, and the particles collected for it would otherwise pile up into the next frame.
    distortion.Clear();
  }

  pool.ResetCounters();
  lightning.ResetCounters();
  swordTrails.ResetCounters();
  // The counts are copied before ResetRenderList empties the list, so they can still be read after
  // the frame.
  for (int32_t b = 0; b < kRenderBucketCount; ++b) lastBucketCounts[b] = renderList.buckets[b].count;
  lastBufferCounts[0] = renderList.objectCount;
  lastBufferCounts[1] = renderList.objectUsed;
  lastBufferCounts[2] = renderList.objectCapacity;
  lastBufferCounts[3] = renderList.parameterUsed;
  lastBufferCounts[4] = renderList.parameterCapacity;
  ResetRenderList(&renderList);
  return 0;
}

// Every step runs; the first failure is the pass's result.
HRESULT TRERenderer::RunMainPass() {
  TREDevice* d = GetDevice();
  HRESULT result = 0;
  // Keeps the first failure only; a later one does not overwrite it, and no step is skipped
  // because an earlier one failed.
  auto step = [&result](HRESULT r) {
    if (result >= 0 && r < 0) result = r;
  };
  TRERenderStateRecord defaults;
  InitRenderStateRecord(&defaults);
  step(d->ApplyStateBlock(defaults));
  TREBindingRecord binding;
  binding.clearFlags = TREDevice::kClearAll;
  // The mask drops the top byte, so a setting of 0xFF204060 clears to 0x00204060.
  binding.clearColor = settings.clearColour & 0x00FFFFFFu;
  binding.clearDepth = 1.0f;
  // The lighting and specular passes draw where the stencil is not 0. Clearing to 1 lets a pixel
  // through unless something drawn in between sets it to 0.
  binding.clearStencil = 1;
  binding.resolve[0] = 1;
  binding.carried = 1;
  step(d->BeginRenderTarget(MainTarget(), binding));
  step(RenderBucket11());
  if (shadowMaps.GetDevice() != nullptr) step(shadowMaps.UploadShadowLightVector());

  step(d->SetRenderTargetMask(kRERendererFrameMaskAll));
  // Pairs a bucket with the outputs it may write. FileShader sorts objects by the outputs they
  // write, so bucket 0 gets output 2 alone, bucket 1 gets outputs 0 and 2, and bucket 2 is drawn
  // below with all three.
  const struct {
    int32_t bucket;
    uint32_t mask;
  } opaque[] = {{0, kMaskThirdOutput}, {1, kRERendererFrameMaskGBuffer1AndThird}};
  for (const auto& o : opaque) {
    currentBucket = o.bucket;
    // Applied again for each of the two buckets, since the draws of the first may have changed
    // states. The single states below come after the record because it would overwrite them.
    step(d->ApplyStateBlock(opaqueRecord));
    step(d->SetColorWriteEnable(1));
    step(d->SetAlphaWriteEnable(0));
    step(d->SetTexture(kDitherStage, DitherTexture()));
    d->FlushDebugGeometry();
    step(d->SetRenderTargetMask(o.mask));
    step(o.bucket == 0 ? RenderBucket0() : RenderBucket1());
    step(d->SetRenderTargetMask(0));
    currentBucket = kNoRenderBucket;
  }
  currentBucket = 2;
  d->FlushDebugGeometry();
  step(d->SetRenderTargetMask(kRERendererFrameMaskAll));
  step(RenderBucket2());
  step(d->SetRenderTargetMask(0));
  currentBucket = kNoRenderBucket;

  step(RenderBucket5());
  step(RenderBucket12Pass());
  step(d->SetRenderTargetMask(0));

  // With a split layout the view has its own copy target; otherwise the back buffer's texture
  // serves. The passes below sample this copy because a target cannot be read while it is being
  // drawn to.
  TRERenderTarget* copy = viewCopyTarget.As<TRERenderTarget>();
  if (copy == nullptr) copy = d->GetBackBufferTarget();
  sceneTexture = copy ? copy->GetColorTexture() : nullptr;
  step(d->CopyCurrentTargetToTexture(sceneTexture, 0, 0));
  // The PC device gives a main target either a multisampled render surface
  // or a colour texture, never both: then there is nothing to resolve (-1),
  // which is not the pass failing.
  const HRESULT resolved = d->ResolveCurrentTarget();
  step(resolved == kDeviceFailed ? 0 : resolved);

  step(postProcess.RenderShadowStencil());
  step(RunLightingPass());
  // A nonzero mode replaces all the remaining shading steps with the debug view, but the copies
  // and the resolve after this block still run.
  if (renderMode != 0) {
    step(postProcess.RenderDebugView());
  } else {
    step(postProcess.RenderShadows());
    if (effectFlags[0] & kSpecularPass) step(RunSpecularPass());
    if (settings.pointLights) step(pointLights.RenderPointLights(camera, sceneTexture));
    if (effectFlags[0] & kThirdStep) step(postProcess.RenderEmissive(sceneTexture));
    // The second run of this pass in a mode 0 frame; the first came before the scene was copied
    // and lit.
    step(RenderBucket12Pass());
    // Fog is a full-screen blend over the image, so the translucent buckets are drawn after it and
    // are not covered by it. The distortion comes last and so acts on both.
    step(RunFogPass());
    step(RenderBuckets14And4());
    step(RenderDistortionPass(this));
  }

  TRERenderTarget* back = d->GetBackBufferTarget();
  // The layout and view index select the place of this view in the back buffer, so the views of a
  // split screen land side by side without overwriting each other.
  step(d->CopyCurrentTargetToTexture(back ? back->GetColorTexture() : nullptr, appliedSplitLayout, viewIndex));
  // The post-process and the edges read the finished view. A split view's
  // copy still holds the scene from before the lighting (the back buffer
  // holds every view, in its place): it takes the finished view too.
  if (sceneTexture != nullptr && (back == nullptr || sceneTexture != back->GetColorTexture()))
    step(d->CopyCurrentTargetToTexture(sceneTexture, 0, 0));
  step(FinishFrame());
  step(d->ResolveCurrentTargetIfAny());
  return result;
}

HRESULT TRERenderer::RunLightingPass() {
  TREDevice* d = GetDevice();
  if (!(effectFlags[0] & kLightingPass)) return 0;
  // With neither a profile map nor the default reflection the lighting is skipped as a whole, and
  // that counts as success.
  if (activeProfile->GetReflectionMap() == nullptr && GetSystemTexture(kDefaultReflection) == nullptr) return 0;
  TRERenderTarget* main = MainTarget();
  VT_CHECKED(d->ApplyStateBlock(lightingRecord));
  VT_CHECKED(d->SetTexture(0, sceneTexture));
  VT_CHECKED(d->SetTexture(6, main ? main->GetAuxiliaryTexture3() : nullptr));
  // Constants still marked as not uploaded are sent now, so the full-screen draw does not run with
  // stale registers.
  if (!d->pixelConstants.uploaded) VT_CHECKED(d->FlushPixelShaderConstants());
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("DirectionalAndAmbientLights"), 1));
  // Set after the state record, which would otherwise replace them. Reference 0 with not-equal
  // limits the draw to pixels whose stencil is nonzero.
  d->SetStencilFunction({kCompareNotEqual, 0, 255});
  d->SetStencilEnable(1);
  return DrawStageTexture(d);
}

HRESULT TRERenderer::RunSpecularPass() {
  TREDevice* d = GetDevice();
  TRERenderTarget* main = MainTarget();
  TRERenderStateRecord defaults;
  InitRenderStateRecord(&defaults);
  VT_CHECKED(d->ApplyStateBlock(defaults));
  d->SetStencilFunction({kCompareNotEqual, 0, 255});
  d->SetStencilEnable(1);
  // The reflection is added on top of the lit image already in the target, so this pass has to
  // follow RunLightingPass.
  VT_CHECKED(d->SetBlendMode(kBlendAdd));
  VT_CHECKED(d->SetTexture(0, main ? main->GetAuxiliaryTexture2() : nullptr));
  TRETexture* reflection = activeProfile->GetReflectionMap();
  VT_CHECKED(d->SetTexture(3, reflection ? reflection : GetSystemTexture(kDefaultReflection)));
  VT_CHECKED(d->SetTexture(6, main ? main->GetAuxiliaryTexture3() : nullptr));
  VT_CHECKED(d->SetTexture(7, main ? main->GetAuxiliaryTexture1() : nullptr));
  // Point sampling without mip levels gives the program the stored value of a single texel instead
  // of a mix of neighbours.
  VT_CHECKED(d->SetTextureFilter(0, kFilterPoint));
  VT_CHECKED(d->SetTextureMipFilter(0, 0));
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("PostProcessSpecularReflection"), 1));
  // Six registers from 20 on: 20 to 23 the inverse view-projection, 24 the camera position, 25 the
  // Fresnel limits.
  TEVector4 registers[6];
  WriteTransposed(registers, d->viewProjectionInverse.Get());
  const TEVector3& position = camera->GetPosition();
  registers[4] = {position.x, position.y, position.z, 0.0f};
  registers[5] = {activeProfile->fresnelMin, activeProfile->fresnelMax, 0.0f, 0.0f};
  VT_CHECKED(d->SetPixelShaderConstants(20, registers, 6));
  return DrawStageTexture(d);
}

HRESULT TRERenderer::RunFogPass() {
  TREDevice* d = GetDevice();
  TRERenderTarget* main = MainTarget();
  TRERenderStateRecord defaults;
  InitRenderStateRecord(&defaults);
  VT_CHECKED(d->ApplyStateBlock(defaults));
  VT_CHECKED(d->SetBlendMode(kBlendAlpha));
  VT_CHECKED(d->SetTexture(0, main ? main->GetAuxiliaryTexture2() : nullptr));
  VT_CHECKED(d->SetTextureFilter(0, kFilterPoint));
  VT_CHECKED(d->SetTextureMipFilter(0, 0));
  const TEMatrix4x4& inverse = d->projectionInverseTransposed.Get();
  // Register 16 holds the fog terms. Register 17 is the last row of the transposed inverse
  // projection, which is the fourth column of the inverse: a dot product with it gives the w
  // needed to undo the projection. UploadFogConstants uses 18 and 19, so the two do not collide.
  const TEVector4 registers[2] = {
      {settings.fogStart, InverseOrZero(settings.fogRange), settings.fogThird, 0.0f},
      {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], inverse.m[3][3]}};
  VT_CHECKED(d->SetPixelShaderConstants(16, registers, 2));
  VT_CHECKED(d->SelectPixelShader(FindPixelShaderName("Fog"), 1));
  return DrawStageTexture(d);
}

HRESULT TRERenderer::RunFinalPass() {
  TREDevice* d = GetDevice();
  TRERenderTarget* back = d->GetBackBufferTarget();
  if (settings.bloom) {
    TREBloomParameters parameters;
    // One hundredth of the target width, capped at 12.8: a width of 640 gives 6.4, while 1280 and
    // anything wider give 12.8.
    parameters.blurSize = std::fmin(0.01f * static_cast<float>(postEffectWidth), 12.8f);
    parameters.weightScale = settings.bloomWeightScale;
    parameters.clampScale = postEffectParameters[0];
    // Only a positive exposure raises the value. With the default parameters 0.7 and 0.5, an
    // exposure of 0.4 gives 0.7 + 0.4 * 0.5 = 0.9.
    if (camera && camera->exposure > 0.0f) parameters.clampScale += camera->exposure * postEffectParameters[3];
    parameters.bloomScale = postEffectParameters[1];
    parameters.blurCount = settings.bloomBlurCount;
    // The back buffer is both source and final target. This works because the main pass has
    // already copied the view there, and the bloom goes through the two half targets before it is
    // composited.
    return RenderBloomPass(this, back ? back->GetColorTexture() : nullptr, back, halfTargetA.As<TRERenderTarget>(),
                           halfTargetB.As<TRERenderTarget>(), parameters);
  }
  // Without bloom nothing is drawn: the back buffer already holds the finished view, so it is only
  // bound and resolved. The resolve is attempted even if the binding failed.
  TREBindingRecord binding;
  binding.resolve[0] = 1;
  HRESULT result = d->BeginRenderTarget(back, binding);
  const HRESULT resolve = d->ResolveCurrentTargetIfAny();
  return result < 0 ? result : resolve;
}

void TRERenderer::ApplyColorCurves(float seconds) {
  if (!(effectFlags[0] & kColorCurves)) return;
  // A cleared flag turns its weight into 0. With the default flag byte 0xFA both flags are set, so
  // the weights are 1.0 and 0.04. When neither is above 0 the pass is skipped.
  const float weight1 = (effectFlags[0] & kFirstCurveWeight) ? curveWeight : 0.0f;
  const float weight2 = (effectFlags[0] & kSecondCurveWeight) ? curveUpdate[1] : 0.0f;
  if (!(weight1 > 0.0f) && !(weight2 > 0.0f)) return;
  // The tables and weight1 are handed over only when this bit is set, which is then cleared. Code
  // that changes curveWeight directly must raise the bit too, or the post-process keeps the old
  // weight.
  if (effectFlags[1] & kCurvesChanged) {
    postProcess.SetColourCorrection(curvePointers, weight1);
    effectFlags[1] &= static_cast<uint8_t>(~kCurvesChanged);
  }
  const float update[4] = {curveUpdate[0], weight2, curveUpdate[2], curveUpdate[3]};
  postProcess.AnimateGrain(update, seconds);
  postProcess.RenderPostProcess(viewIndex);
}

// ---- Smaller operations ------------------------------------------------------------

HRESULT TRERenderer::UploadFogConstants() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  const TEVector4 registers[2] = {
      {settings.fogStart, InverseOrZero(settings.fogRange), settings.fogThird, 0.0f},
      ColourTimes(settings.fogColour, 1.0f)};
  return d->SetPixelShaderConstants(18, registers, 2);
}

HRESULT TRERenderer::DrawFade(const int32_t* rectangle, uint32_t colour, float alpha) {
  TREDevice* d = GetDevice();
  // Tested before the device, so an invisible fade succeeds even without one. Written as a negated
  // comparison, it also turns away a NaN alpha.
  if (!(alpha > 0.0001f)) return 0;
  if (d == nullptr || rectangle == nullptr) return -1;
  // From here on there must be a single way out: the steps are chained through result instead of
  // returning early, so that Restore runs after a failure too.
  TREScreenPassStates saved(d);
  TEVector4 c = ColourTimes(colour, 1.0f);
  // The alpha argument replaces the one packed in the colour.
  c.w = alpha;
  HRESULT result = d->SetPixelShaderConstants(0, &c, 1);
  if (result >= 0) result = d->SetBlendMode(kBlendAlpha);
  if (result >= 0) result = d->SelectPixelShader(FindPixelShaderName("Fill"), 1);
  if (result >= 0) {
    TRERectangleRecord record;
    record.left = rectangle[0];
    record.top = rectangle[1];
    record.right = rectangle[2];
    record.bottom = rectangle[3];
    record.vertexProgram = FindVertexShaderName("Overlay");
    result = d->DrawRectangle(record);
  }
  saved.Restore();
  return result;
}

HRESULT TRERenderer::EmitParticle(const TREParticleEmission& record) {
  // With particles disabled the record is dropped and the call still succeeds, so callers need not
  // check the flag.
  if (!(effectFlags[1] & kParticles)) return 0;
  TREParticleDescription description;
  description.frame = record.frame;
  std::memcpy(description.position, record.position, sizeof(description.position));
  description.halfWidth = record.halfWidth;
  description.halfHeight = record.halfHeight;
  description.angle = -2.356194f;
  description.colour = record.colour;
  description.end = record.end;
  CurrentParticlePool().pool.AddParticleRecord(description);
  return 0;
}

void TRERenderer::SetDepthOfField(const float* values, int32_t mode) {
  if (values) postProcess.SetDepthOfField(values, mode);
}

// The profile's pool map comes first, then its own reflection map, then the second system
// reflection. The result can be null, and AcquireSystemTextures logs nothing when that last
// texture is missing.
TRETexture* TRERenderer::GetReflectionTexture() const {
  if (TRETexture* pool = activeProfile->GetPoolReflectionMap()) return pool;
  if (TRETexture* reflection = activeProfile->GetReflectionMap()) return reflection;
  return GetSystemTexture(kSecondReflection);
}

void TRERenderer::SetStencilTest(int32_t function, int32_t reference) {
  TREDevice* d = GetDevice();
  if (d == nullptr) return;
  // Compared with the device's current stencil function to avoid a redundant state change. A mask
  // other than 255 left by other code also forces the call.
  const TREStencilFunction& cached = d->stencilFunction;
  if (cached.function != function || cached.reference != reference || cached.mask != 255)
    d->SetStencilFunction({function, reference, 255});
}

HRESULT TRERenderer::DrawDebugSegment(const TEVector3& from, const TEVector3& to, uint32_t colour) {
  TREDevice* d = GetDevice();
  return d ? d->DrawDebugLine(from, to, colour, 0) : -1;
}

HRESULT TRERenderer::DrawArrow(const TEVector3& origin, const TEVector3& vector, uint32_t colour) {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  const TEVector3 tip = {origin.x + vector.x, origin.y + vector.y, origin.z + vector.z};
  VT_CHECKED(d->DrawDebugLine(origin, tip, colour, 0));
  // Two perpendiculars of a quarter of the vector's length: one built with
  // the up axis, or the x axis when the vector is vertical.
  const float length = Vector3Length(vector);
  // A zero vector has no direction to normalise, so only the degenerate shaft line is issued.
  if (length == 0.0f) return 0;
  // The cross product of a vertical vector with the up axis would be zero, hence the switch to the
  // x axis.
  const TEVector3 axis = vector.x == 0.0f && vector.z == 0.0f ? TEVector3{1.0f, 0.0f, 0.0f} : TEVector3{0.0f, 1.0f, 0.0f};
  TEVector3 side, other;
  CrossProductNormalized(vector, axis, &side);
  CrossProductNormalized(vector, side, &other);
  const float quarter = length * 0.25f;
  // The base of the head lies a quarter of the way back from the tip. For an origin of 0 and the
  // vector (0, 0, 4) it is at z = 3, and the four head lines run from the tip to points 1 unit to
  // either side of it.
  const TEVector3 back = {tip.x - vector.x * 0.25f, tip.y - vector.y * 0.25f, tip.z - vector.z * 0.25f};
  for (const TEVector3* dir : {&side, &other}) {
    for (float sign : {1.0f, -1.0f}) {
      const TEVector3 head = {back.x + dir->x * quarter * sign, back.y + dir->y * quarter * sign,
                              back.z + dir->z * quarter * sign};
      VT_CHECKED(d->DrawDebugLine(tip, head, colour, 0));
    }
  }
  return 0;
}

HRESULT TRERenderer::DrawBox(const TEVector3* c, uint32_t colour) {
  TREDevice* d = GetDevice();
  if (d == nullptr || c == nullptr) return -1;
  // Corners 0-3 the bottom face, 4-7 the top face, in the same order.
  static const int32_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                       {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  // Two triangles per face, split along the diagonal from its first to its third corner, 12 in
  // all. The corner order runs every shared edge in opposite directions on its two faces, so the
  // winding is the same all round; keep that when editing the table.
  for (const auto& f : kFaces) {
    VT_CHECKED(d->DrawDebugTriangle(c[f[0]], c[f[1]], c[f[2]], colour));
    VT_CHECKED(d->DrawDebugTriangle(c[f[0]], c[f[2]], c[f[3]], colour));
  }
  return 0;
}

bool TRERenderer::AddRendererSprite(const TEVector3& position, float width, float height, int32_t frame,
                                    uint32_t colour) {
  // A full list refuses the sprite and keeps those already stored.
  if (spriteCount >= kMaxSprites) return false;
  sprites[spriteCount++] = {position, width, height, frame, colour};
  return true;
}

void TRERenderer::MoveSpritesToParticles() {
  // The count is reset before anything else, so the list is empty on every path. The array entries
  // stay in place and are still read below.
  const int32_t count = spriteCount;
  spriteCount = 0;
  // An empty list opens no batch, and sprites[0] below is then known to be a sprite of this frame.
  if (count == 0) return;
  TREParticleSubset& pool = CurrentParticlePool().pool;
  pool.BeginParticleBatch(sprites[0].position);
  for (int32_t i = 0; i < count; ++i) {
    const TRERendererSprite& sprite = sprites[i];
    // Sprites store full sizes but the pool takes half sizes: a width of 3 becomes 1.5.
    const float half[2] = {sprite.width * 0.5f, sprite.height * 0.5f};
    pool.AddBillboardParticle(sprite.position, 0, sprite.frame, half, 0.0f, sprite.colour);
  }
  pool.EndParticleBatch();
}
