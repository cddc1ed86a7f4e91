// The renderer's frame on a recording device: pass order, lifecycle, system
// textures, particles, bloom and the shadow-map views.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Frame/tests/ProbeShader.h"
#include "render/Resources/REShaderResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "testsupport/DebugCapture.h"

namespace {

// Fixture for whole frames on the recording device. A test usually calls Start, files probe
// shaders, runs Frame and then reads three records: the probes' log, the device's call list and
// the renderer's effect trace. The constructor does not initialise the renderer, so tests can also
// look at it before start-up.
struct FrameFixture : ::testing::Test {
  FrameFixture() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    RegisterPixelShaderName("Fill");
    auto* camera = new TRECamera;
    camera->SetPosition({0.0f, 10.0f, 0.0f});
    camera->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    camera->UpdateProjection();
    scene.camera = camera;
    camera->Release();
    scene.elapsed = 40000;
  }
  // Shutdown refuses with -1 when the renderer is not initialised, so tests may shut it down
  // themselves.
  ~FrameFixture() override { renderer.Shutdown(); }

  // The order matters: initialising and loading programs leave entries behind, and the clears come
  // last so that a test sees only its own frames. A failed ASSERT returns from here, but the test
  // goes on.
  void Start() {
    ASSERT_EQ(renderer.Initialize(nullptr, &device), 0);
    device.FakeVertexPrograms();
    device.Clear();
    renderer.effectTrace.Clear();
  }
  // The shader lives in the render list's memory and goes when the list is emptied, so use the
  // returned pointer before the frame ends. Null means the list could not supply memory, which the
  // restart test relies on.
  TProbeShader* File(const std::string& name, int32_t bucket) {
    void* memory = AllocateRenderListShader(&renderer.GetRenderList(), sizeof(TProbeShader));
    if (memory == nullptr) return nullptr;
    auto* shader = new (memory) TProbeShader(&renderer.GetRenderList(), name, &log);
    shader->first = false;
    AddToBucket(bucket, shader, &renderer.GetRenderList());
    ReleaseRenderListShader(shader);
    return shader;
  }
  // Shaders may be filed before this call, so BeginScene must leave the lists as they are. If it
  // fails, EndScene is not called.
  HRESULT Frame() {
    const HRESULT begun = renderer.BeginScene(&scene);
    if (begun < 0) return begun;
    return renderer.EndScene();
  }
  // Counts entries equal to the whole text. Pass draws are logged as the shader's name, an @ and a
  // number.
  int Count(const std::string& entry) const {
    int n = 0;
    for (const std::string& e : log) n += e == entry;
    return n;
  }
  // Both maps get different sizes, so a test can tell them apart. The near slice ends at 15 and
  // the far one starts at 13.5, an overlap of 1.5. The light direction has length 1, since 0.7071
  // squared is one half.
  TRERenderSettings ShadowSettings(uint32_t bits) {
    TRERenderSettings settings;
    settings.shadows.enableBits = bits;
    settings.shadows.strength = 1.0f;
    settings.shadows.nearWidth = settings.shadows.nearHeight = 256;
    settings.shadows.farWidth = settings.shadows.farHeight = 128;
    settings.shadows.nearSliceFar = 15.0f;
    settings.shadows.farSliceNear = 13.5f;
    settings.shadows.farSliceFar = 80.0f;
    settings.shadows.lightDirection[0] = 0.0f;
    settings.shadows.lightDirection[1] = -0.70710677f;
    settings.shadows.lightDirection[2] = -0.70710677f;
    return settings;
  }

  // Members are destroyed in reverse order, so the renderer goes before the scene, device and log
  // that its frames use.
  std::vector<std::string> log;
  TFrameDevice device;
  TREScene scene;
  TRERenderer renderer;
};

TEST_F(FrameFixture, NormalFrameRunsItsPassesInOrderAndEmptiesTheLists) {
  Start();
  File("opaque", 0);
  File("glow", 12);
  File("blend", 4);
  ASSERT_EQ(Frame(), 0);

  // Bucket 12 twice in render mode 0: before the post-processing and after
  // the point lights.
  EXPECT_EQ(Count("glow@12"), 2);
  EXPECT_EQ(Count("opaque@0"), 1);
  // Filed in bucket 4 but logged under 14, so the number in the log need not be the bucket it was
  // filed in.
  EXPECT_EQ(Count("blend@14"), 1);
  const int main = device.Find("BeginRenderTarget Scratch");
  const int copy = device.Find("CopyCurrentTargetToTexture 0 0");
  const int fog = device.Find("SelectPixelShader Fog");
  const int back = device.Find("BeginRenderTarget back");
  ASSERT_GE(main, 0);
  EXPECT_LT(main, copy);
  EXPECT_LT(copy, fog);
  EXPECT_LT(fog, back) << "the plain copy of the final pass comes last";
  // The bits for colour, depth and stencil together; the stencil starts at 1, not 0.
  EXPECT_EQ(device.bindings[0].clearFlags, 7u);
  EXPECT_EQ(device.bindings[0].clearStencil, 1);

  const TREEffectTrace& trace = renderer.effectTrace;
  const char* order[] = {"PrepareParticleVertices", "QueueParticleBatches", "RenderShadowStencil", "RenderShadows",
                         "RenderEmissive", "SetColourCorrection", "AnimateGrain", "RenderPostProcess"};
  // Each search starts where the previous step was found, so other steps may lie between but none
  // of these may come early. A missing step is reported and leaves the position alone, so the
  // later ones are still checked.
  int32_t at = 0;
  for (const char* step : order) {
    const int32_t found = trace.IndexOf(step, at);
    EXPECT_GE(found, at) << step;
    at = found < 0 ? at : found;
  }
  EXPECT_EQ(trace.Count("RenderDebugView"), 0);

  EXPECT_EQ(renderer.lastBucketCounts[12], 1);
  // Three shaders were filed. The second draw of the bucket 12 shader does not count.
  EXPECT_EQ(renderer.lastBufferCounts[0], 3);
  for (const TREShaderBucket& bucket : renderer.GetRenderList().buckets) EXPECT_EQ(bucket.count, 0);
  EXPECT_EQ(renderer.GetRenderList().objectUsed, 0);
  EXPECT_EQ(renderer.frameCount, 1u);
  // The frame lets go of its scene, so each BeginScene has to be given one.
  EXPECT_EQ(renderer.scene, nullptr);
}

TEST_F(FrameFixture, OtherRenderModesTakeTheAlternativeStepWithoutTheFinalPass) {
  Start();
  renderer.renderMode = 3;
  File("glow", 12);
  ASSERT_EQ(Frame(), 0);
  // Once here against twice in mode 0, because the later steps of a normal frame do not run.
  EXPECT_EQ(Count("glow@12"), 1);
  EXPECT_EQ(renderer.effectTrace.Count("RenderDebugView"), 1);
  EXPECT_EQ(renderer.effectTrace.Count("RenderShadows"), 0);
  EXPECT_EQ(renderer.effectTrace.Count("RenderPostProcess"), 0);
  EXPECT_EQ(device.Find("BeginRenderTarget back"), -1);
}

TEST_F(FrameFixture, AFailureInsideTheMainPassStillCompletesTheFrame) {
  Start();
  // Every target switch now fails with -7, and the probe adds a failure of its own inside the
  // pass.
  device.failCall = "BeginRenderTarget";
  TProbeShader* broken = File("broken", 0);
  broken->result = -5;
  File("blend", 4);
  // Created before the frame because the failure shows only as a debug message; the frame itself
  // answers 0.
  testsupport::DebugCapture capture;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Count("blend@14"), 1) << "the later passes still ran";
  EXPECT_GE(renderer.effectTrace.Count("RenderPostProcess"), 1);
  // Failed passes must not keep shaders back, or they would be drawn again in the next frame.
  EXPECT_EQ(renderer.GetRenderList().buckets[4].count, 0);
  EXPECT_EQ(renderer.GetRenderList().objectCount, 0);
  EXPECT_TRUE(capture.Contains(4, "main pass failed"));
}

// Every registered program on the device, as loaded programs leave it: one
// basic variant with a device shader each.
void LoadEveryProgram(TREDevice& device) {
  // Unlike the device's FakeVertexPrograms, this covers pixel programs too and replaces what a
  // slot already holds.
  for (bool pixel : {false, true}) {
    const int32_t count = pixel ? GetPixelShaderNameCount() : GetVertexShaderNameCount();
    for (int32_t id = 0; id < count; ++id) {
      TERef resource, shader;
      if (pixel) {
        // Adopt takes over the reference that new returns, so no Release follows. The shader code
        // below is added to a list instead, and its creator's reference is released afterwards.
        resource.Adopt(new TREPixelShaderResource);
        shader.Adopt(new TREPixelShader);
      } else {
        resource.Adopt(new TREVertexShaderResource);
        shader.Adopt(new TREVertexShader);
      }
      auto* program = resource.As<TREShaderResource>();
      TREShaderCode* code = CreateShaderCode();
      code->key = kVariantBasic;
      code->SetDeviceShader(shader.Get());
      program->variants.Add(code);
      code->Release();
      // Rebuilt after the add, so that the index covers the new variant.
      program->variants.RebuildIndex();
      (pixel ? static_cast<TEObjectList&>(device.defaultPixelShaders)
             : static_cast<TEObjectList&>(device.defaultVertexShaders))
          .SetItem(id, program);
    }
  }
}

TEST_F(FrameFixture, AMainTargetWithNothingToResolveIsNoFailure) {
  Start();
  LoadEveryProgram(device);
  {
    // Each frame gets a capture of its own, so a message from one cannot count for the next.
    testsupport::DebugCapture capture;
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(capture.Contains(4, "main pass failed"));
  }
  // The resolve now answers -1, the device's default for having nothing to resolve. The main pass
  // must let exactly this value through.
  device.failCall = "ResolveCurrentTarget";
  {
    testsupport::DebugCapture capture;
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(capture.Contains(4, "main pass failed"));
  }
  // Any other failure of the resolve is the pass's.
  device.resolveFailure = -3;
  testsupport::DebugCapture capture;
  EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(capture.Contains(4, "main pass failed"));
}

TEST_F(FrameFixture, LifecycleRefusesTwiceAndARestartedRendererStillFiles) {
  // Nothing has been initialised yet, so there is nothing to shut down.
  EXPECT_EQ(renderer.Shutdown(), -1);
  Start();
  EXPECT_EQ(renderer.Initialize(nullptr, &device), -1);
  EXPECT_EQ(renderer.mrtAvailable, 1);
  EXPECT_EQ(renderer.particlePools[0].pool.capacity, TREParticles::kParticleCount);
  EXPECT_EQ(renderer.particlePools[1].GetDevice(), nullptr) << "no split layout requested";
  // Filed but not drawn before the shutdown. The count of 0 at the end shows that it does not
  // survive the restart.
  File("left over", 0);
  ASSERT_EQ(renderer.Shutdown(), 0);
  EXPECT_EQ(renderer.GetDevice(), nullptr);
  EXPECT_EQ(renderer.MainTarget(), nullptr);
  // A device reset shuts the renderer down and initialises it again; the
  // lists must still take objects.
  ASSERT_EQ(renderer.Initialize(nullptr, &device), 0);
  // Null here would mean that the list did not get its memory back after the shutdown.
  EXPECT_NE(File("again", 0), nullptr);
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(Count("again@0"), 1);
  EXPECT_EQ(Count("left over@0"), 0);

  TRERenderer failing;
  // A failing post-process makes the whole start-up fail with -1.
  failing.postProcess.failInitialize = 1;
  EXPECT_EQ(failing.Initialize(nullptr, &device), -1);
}

TEST_F(FrameFixture, ShutdownTakesTheWhiteTextureBackFromTheDevice) {
  Start();
  // As the start-up leaves it with a white system texture: the device's
  // default texture is that texture.
  TERef white;
  white.Adopt(new TRETexture);
  // Set by hand, because this start-up loads no system textures. The renderer's slot and the
  // device's default must name the same texture for the shutdown to take it back.
  renderer.systemTextures[kWhiteTexture] = white.Get();
  device.defaultTexture = white.Get();
  ASSERT_EQ(renderer.Shutdown(), 0);
  EXPECT_EQ(device.defaultTexture.Get(), nullptr);
  EXPECT_EQ(renderer.GetSystemTexture(kWhiteTexture), nullptr);
  // Another default texture is not the renderer's to take.
  Start();
  device.defaultTexture = white.Get();
  ASSERT_EQ(renderer.Shutdown(), 0);
  EXPECT_EQ(device.defaultTexture.Get(), white.Get());
  // The renderer left the texture in place, so the test removes it before its own reference ends.
  device.defaultTexture = nullptr;
}

TEST_F(FrameFixture, MissingSystemTexturesAreLoggedOncePerAcquire) {
  testsupport::DebugCapture capture;
  for (int round = 1; round <= 2; ++round) {
    // Missing textures are no failure: the call answers 0 even with nothing to load from, and
    // without a started renderer.
    EXPECT_EQ(renderer.AcquireSystemTextures(nullptr), 0);
    int dither = 0, reflection = 0, white = 0, silent = 0;
    for (const std::string& m : capture.Messages()) {
      dither += m == "1:Missing dither map!";
      white += m == "4:Missing white texture!";
      reflection += m == "4:Missing default reflection!";
      // Looks for a texture name that must not appear in any message, since its absence goes
      // unreported.
      silent += m.find("TX\\26") != std::string::npos;
    }
    // The capture spans both rounds, so the totals grow by one per call: 1 and then 2.
    EXPECT_EQ(dither, round);
    EXPECT_EQ(white, round);
    EXPECT_EQ(reflection, round);
    EXPECT_EQ(silent, 0);
  }
  EXPECT_EQ(renderer.GetSystemTexture(kDitherMap), nullptr);
}

TEST_F(FrameFixture, ParticlesNeedTheParticleBitAndFollowTheView) {
  Start();
  TREParticleEmission emission = {};
  emission.frame = 3;
  emission.colour = 0xFF00FF00;
  renderer.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kParticles);
  // With the bit off the particle is dropped without an error, so the pool has to be checked as
  // well as the result.
  EXPECT_EQ(renderer.EmitParticle(emission), 0);
  EXPECT_EQ(renderer.particlePools[0].pool.usedCount, 0);

  renderer.effectFlags[1] |= TRERenderer::kParticles;
  // Layout 1 sets up the second view's pool at once. From then on viewIndex decides which pool a
  // particle joins.
  renderer.SetSplitLayout(1);
  ASSERT_NE(renderer.particlePools[1].GetDevice(), nullptr);
  renderer.viewIndex = 1;
  EXPECT_EQ(renderer.EmitParticle(emission), 0);
  ASSERT_EQ(renderer.particlePools[1].pool.usedCount, 1);
  // Minus three quarters of pi, the angle an emission gets when its other fields are zero.
  EXPECT_FLOAT_EQ(renderer.particlePools[1].pool.particles[0].shape[2], -2.356194f);
  EXPECT_EQ(renderer.particlePools[1].pool.particles[0].colour, 0xFF00FF00u);

  // A pool switched off by the settings is not prepared but still filed.
  TRERenderSettings settings;
  settings.particles = 0;
  renderer.SetRenderSettings(settings);
  renderer.viewIndex = 0;
  renderer.effectTrace.Clear();
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(renderer.effectTrace.Count("PrepareParticleVertices"), 0);
  EXPECT_EQ(renderer.effectTrace.Count("QueueParticleBatches"), 1);

  // Going back to a single view releases the second pool right away, without waiting for a frame.
  renderer.SetSplitLayout(0);
  EXPECT_EQ(renderer.particlePools[1].GetDevice(), nullptr);
  EXPECT_EQ(renderer.particlePools[1].enabled, 0);
}

TEST_F(FrameFixture, SpritesJoinTheViewsPoolAsOneBatchAndTheFrameEmptiesTheList) {
  Start();
  // Width 4 and height 2 are stored as the half sizes 2 and 1, checked below.
  EXPECT_TRUE(renderer.AddRendererSprite({1.0f, 2.0f, 3.0f}, 4.0f, 2.0f, 7, 0x80FF0000u));
  EXPECT_TRUE(renderer.AddRendererSprite({5.0f, 2.0f, 3.0f}, 1.0f, 1.0f, 2, 0xFFFFFFFFu));
  renderer.MoveSpritesToParticles();
  EXPECT_EQ(renderer.spriteCount, 0);
  TREParticleSubset& pool = renderer.particlePools[0].pool;
  ASSERT_EQ(pool.usedCount, 2);
  // One move makes one batch, however many sprites it carries.
  EXPECT_EQ(pool.batchCount, 1);
  const TREParticleRecord& first = pool.particles[0];
  EXPECT_EQ(first.frame, 7);
  EXPECT_EQ(first.oriented, 0);
  EXPECT_FLOAT_EQ(first.position[0], 1.0f);
  EXPECT_FLOAT_EQ(first.shape[0], 2.0f);  // half the width
  EXPECT_FLOAT_EQ(first.shape[1], 1.0f);  // half the height
  EXPECT_EQ(first.colour, 0x80FF0000u);

  // The list refuses beyond its size; a frame draws and empties it.
  for (int32_t i = 0; i < TRERenderer::kMaxSprites; ++i)
    EXPECT_TRUE(renderer.AddRendererSprite({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0, 0xFFFFFFFFu));
  EXPECT_FALSE(renderer.AddRendererSprite({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0, 0xFFFFFFFFu));
  // The frame moves the sprites into the particles itself; no explicit call is needed.
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(renderer.spriteCount, 0);
}

TEST_F(FrameFixture, ASplitLayoutChangeRecreatesTheTargetsBeforeTheFrame) {
  Start();
  renderer.SetPostEffectTargetSize(640, 480);
  device.Clear();
  renderer.SetSplitLayout(3);
  // Setting the layout only notes it. Targets are replaced at the start of the next frame, not
  // while one may be in use.
  EXPECT_TRUE(device.requests.empty()) << "the frame applies the layout";
  device.requests.clear();
  ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(device.requests.size(), 4u);
  // Half of 640: layout 3 gives each view a part of the full size.
  EXPECT_EQ(device.requests[0].width, 320);
  EXPECT_LT(device.Find("CreateRenderTarget Scratch"), device.Find("BeginRenderTarget Scratch"));
  EXPECT_GE(device.Find("CopyCurrentTargetToTexture 3 0"), 0);
  EXPECT_EQ(renderer.appliedSplitLayout, 3);
}

// The colour-curve post-process draws each view again from a copy: the one
// taken last, after the lighting and the fog, whole (the grid spans the
// copy); in split layouts, each view's own.
TEST_F(FrameFixture, ThePostProcessReadsTheFinishedViewInEveryLayout) {
  Start();
  renderer.SetPostEffectTargetSize(640, 480);
  // The zeroed tables are enough, because the test looks at which copy is read and not at the
  // colours.
  const uint32_t curve[256] = {};
  renderer.SetColorCurves(curve, curve, curve, 1.0f);
  for (int32_t layout : {0, 1, 2, 3}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    renderer.SetSplitLayout(layout);
    for (int32_t view : {0, 1}) {
      // The unsplit layout has no second view.
      if (layout == 0 && view == 1) continue;
      SCOPED_TRACE("view " + std::to_string(view));
      renderer.viewIndex = view;
      ASSERT_EQ(Frame(), 0);  // the first frame of a view only keeps its history
      // Clears away the first frame's calls, so the positions compared below all belong to the
      // second one.
      device.Clear();
      ASSERT_EQ(Frame(), 0);
      const int fog = device.Find("SelectPixelShader Fog");
      const TFrameDevice::ShaderRead* post = nullptr;
      // There is no break, so this ends on the last use of the program in the frame.
      for (const auto& read : device.shaderReads)
        if (read.shader == "PostProcessSimple") post = &read;
      ASSERT_NE(post, nullptr);
      ASSERT_GE(fog, 0);
      // The texture can be copied into several times in a frame. Only the last copy before the
      // draw decides what the draw reads, so later matches replace earlier ones.
      const TFrameDevice::Copy* last = nullptr;  // what the texture holds then
      for (const auto& copy : device.copies)
        if (copy.call < post->call && copy.texture == post->texture) last = &copy;
      ASSERT_NE(last, nullptr);
      EXPECT_GT(last->call, fog) << "a copy from before the lighting";
      EXPECT_EQ(last->layout, 0);
    }
  }
  renderer.viewIndex = 0;
}

TEST_F(FrameFixture, BloomBlursByItsCountAndRestoresTheStates) {
  Start();
  TRERenderTarget* back = device.GetBackBufferTarget();
  const struct {
    int32_t count;
    // Only the last blur uses the given weight, the ones before it use 1. A count of 0 still blurs
    // once.
    std::vector<float> weights;
  } cases[] = {{3, {1.0f, 1.0f, 0.25f}}, {1, {0.25f}}, {0, {0.25f}}};
  for (const auto& c : cases) {
    device.Clear();
    device.SetBlendMode(kBlendAlpha);
    TREBloomParameters parameters;
    parameters.blurCount = c.count;
    parameters.weightScale = 0.25f;
    parameters.clampScale = 0.7f;
    parameters.bloomScale = 2.8f;
    EXPECT_EQ(RenderBloomPass(&renderer, back->GetColorTexture(), back, renderer.halfTargetA.As<TRERenderTarget>(),
                              renderer.halfTargetB.As<TRERenderTarget>(), parameters),
              0);
    EXPECT_EQ(device.blurWeights, c.weights) << c.count;
    EXPECT_EQ(device.blendMode, kBlendAlpha);
    EXPECT_EQ(device.stages[0].addressMode, kAddressClamp);
    // The names are matched by prefix, so a search for Bloom would also find BloomClamp. Starting
    // at the blur skips that earlier call and finds the final draw.
    EXPECT_LT(device.Find("SelectPixelShader BloomClamp"), device.Find("SelectPixelShader Bloom", device.Find("BlurTexture")));
  }
  // A failed bind ends the pass but still restores what it changed.
  device.failCall = "BeginRenderTarget";
  // Set to 1 so that the check after the failed pass can tell whether it was put back. The blend
  // mode is still the one from the last case above.
  device.SetDepthEnable(1);
  TREBloomParameters parameters;
  EXPECT_EQ(RenderBloomPass(&renderer, back->GetColorTexture(), back, renderer.halfTargetA.As<TRERenderTarget>(),
                            renderer.halfTargetB.As<TRERenderTarget>(), parameters),
            -7);
  EXPECT_EQ(device.depthEnable, 1);
  EXPECT_EQ(device.blendMode, kBlendAlpha);
}

TEST_F(FrameFixture, ShadowMapPreviewShowsBothMapsSideBySide) {
  Start();
  renderer.renderMode = 8;
  // Shadows off: nothing is drawn and the frame answers 0.
  ASSERT_EQ(Frame(), 0);
  EXPECT_TRUE(device.rects.empty());
  EXPECT_EQ(device.Find("BeginRenderTarget back"), -1);

  renderer.SetRenderSettings(ShadowSettings(3));
  // A width of 810 leaves two rectangles of 390 after three margins of 10: (810 - 30) / 2. The
  // height of 620 less two margins gives 600. The right one starts at 10 + 390 + 10 = 410.
  device.viewport = {0, 810, 0, 620, 0.0f, 1.0f};
  device.Clear();
  ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(device.rects.size(), 2u);
  const TRERect left = device.rects[0].rect, right = device.rects[1].rect;
  EXPECT_EQ(left.left, 10);
  EXPECT_EQ(left.right - left.left, 390);
  EXPECT_EQ(left.bottom - left.top, 600);
  EXPECT_EQ(right.left, 410);
  // The far map is on the left.
  EXPECT_EQ(device.rects[0].texture, renderer.shadowMaps.GetShadowTarget(renderer.shadowMaps.farMap)->GetColorTexture());
  // Colour and depth are cleared for the preview, without the stencil bit that the main target
  // has.
  EXPECT_EQ(device.bindings.back().clearFlags, 3u);
}

TEST_F(FrameFixture, ShadowDebugViewDrawsTheSlicesAndTheNearCasters) {
  Start();
  renderer.SetRenderSettings(ShadowSettings(3));
  renderer.renderMode = 9;
  renderer.BeginScene(&scene);
  File("caster", 6);
  ASSERT_EQ(renderer.EndScene(), 0);
  // Once into the near map, once in the view.
  EXPECT_EQ(Count("caster caster 0"), 2);
  // Two view lines, then per slice of 8 points four segments and two loops
  // of four lines.
  ASSERT_GE(device.lineColours.size(), 2u + 2 * (4 + 8));
  EXPECT_EQ(device.lineColours[0], 0xffffu);
  EXPECT_EQ(device.lineColours[1], 0xffu);
  EXPECT_EQ(device.CountPrefix("DrawDebugScreenLine"), 8);
  // The view has to pop each matrix it pushes, or the next frame would draw with the debug camera.
  EXPECT_TRUE(device.viewStack.GetCount() == 0 && device.projectionStack.GetCount() == 0);
}

TEST_F(FrameFixture, FadeDrawsOnlyAboveItsThresholdAndRestoresStates) {
  Start();
  const int32_t rectangle[4] = {0, 0, 64, 32};
  // Below the threshold the fade answers 0 and sends nothing, so a zero result does not mean that
  // something was drawn.
  EXPECT_EQ(renderer.DrawFade(rectangle, 0xFF0000FF, 0.00005f), 0);
  EXPECT_TRUE(device.rects.empty());
  // Chosen before the fade so that the check below can see the caller's blend mode come back.
  device.SetBlendMode(kBlendAdd);
  EXPECT_EQ(renderer.DrawFade(rectangle, 0xFF0000FF, 0.5f), 0);
  ASSERT_EQ(device.rects.size(), 1u);
  EXPECT_EQ(device.rects[0].rect.right, 64);
  EXPECT_EQ(device.blendMode, kBlendAdd);
  bool colour = false;
  // Searches all the uploads, since others may be sent around the fade's own. The w is 0.5, the
  // alpha argument, although the colour's top byte is 0xFF.
  for (const auto& upload : device.uploads)
    colour = colour || (upload.pixel && upload.first == 0 && upload.registers[0].w == 0.5f);
  EXPECT_TRUE(colour) << "pixel register 0 carries the alpha";
}

}  // namespace
