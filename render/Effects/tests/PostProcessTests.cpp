/*
 * Checks the post-process chain in two ways: alone, on a device whose textures hold real texels,
 * and inside whole frames of the renderer, judged from the calls the device recorded. Alone, the
 * tests work out the expected grain, colour tables and blur factors and compare them with what the
 * chain stored. In the frames, control runs from BeginScene() to EndScene(), and the shader
 * selected last shows which variant of the final image was chosen. The first frame merely records
 * the view, so tests of the final image render one before they look.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Math/ERandom.h"
#include "render/Device/REShaderProgram.h"
#include "render/Effects/REPostProcess.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/tests/MemoryTextureDevice.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// A post-process chain alone on a device whose textures hold their texels.
class PostProcessAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: initialising the chain draws its noise and phases from the generator, so
    // the module that provides it must be up and the seed set before that. With the seed the noise
    // is the same in each run.
    ASSERT_GE(InitRenderEngineModule(), 0);  // the thread's generator among it
    RegisterRendererShaderNames();
    SeedRandom(1234);
    ASSERT_TRUE(chain_.InitializePostProcess(&device_));
  }
  void TearDown() override { ShutdownRenderEngineModule(); }
  TMemoryTexture* Texture(TRETexture* t) { return static_cast<TMemoryTexture*>(t); }

  TMemoryTextureDevice device_;
  TREPostProcess chain_;
};

TEST_F(PostProcessAlone, InitialisationMakesItsTexturesAndGeometry) {
  ASSERT_EQ(device_.made.size(), 4u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(device_.made[i].width, 256);
    EXPECT_EQ(device_.made[i].height, 1);
    EXPECT_EQ(device_.made[i].format, 4);
  }
  EXPECT_EQ(device_.made[3].width, 32);
  EXPECT_EQ(device_.made[3].format, 24);
  EXPECT_EQ(chain_.finalBlock.textures[4], chain_.GetGrainTexture());
  EXPECT_EQ(chain_.finalBlock.filters[0], kFilterLinear);
  EXPECT_EQ(chain_.emissiveBlock.blendMode, kBlendAlpha);
  EXPECT_FLOAT_EQ(chain_.emissiveBlock.alphaReference, 0.01f);
  // Noise bytes and phases come from the generator.
  int32_t distinct = 0;
  for (int32_t i = 1; i < 64; ++i) distinct += chain_.GetNoise(0)[i] != chain_.GetNoise(0)[0];
  EXPECT_GT(distinct, 0);
  EXPECT_GE(chain_.GetPhase(7), 0.0f);
  EXPECT_LT(chain_.GetPhase(7), 1.0f);

  chain_.Release();
  EXPECT_EQ(chain_.GetGrainTexture(), nullptr);
  TMemoryTextureDevice failing;
  failing.failTextures = true;
  TREPostProcess other;
  EXPECT_FALSE(other.InitializePostProcess(&failing));
  EXPECT_FALSE(other.InitializePostProcess(nullptr));
}

TEST_F(PostProcessAlone, GrainRotatesItsNoiseEveryPeriod) {
  const float settings[4] = {0.5f, 0.02f, 1.0f, 1.0f};
  // Remembers the addresses, since a rotation changes which buffer stands at 0, 1 and 2 rather
  // than moving the bytes.
  const uint8_t* buffers[3] = {chain_.GetNoise(0), chain_.GetNoise(1), chain_.GetNoise(2)};
  chain_.AnimateGrain(settings, 0.5f);
  EXPECT_EQ(chain_.GetNoise(0), buffers[0]);
  EXPECT_FLOAT_EQ(chain_.grainTime, 0.5f);
  // Texel i cross-fades the first two buffers by (phase + time) / period.
  TMemoryTexture* grain = Texture(chain_.GetGrainTexture());
  for (int32_t i : {0, 33, 1023}) {
    // The period is 1, so m runs from 0.5 to just under 1.5. A phase of 0.3 gives m = 0.8: 0.2 of
    // buffer 0 and 0.8 of buffer 1. A phase of 0.7 gives 1.2: 0.8 of buffer 1 and 0.2 of buffer 2.
    // Both products are cut to whole numbers before they are added, which can come out one lower
    // than cutting the sum.
    const float m = chain_.GetPhase(i) + 0.5f;
    const int32_t expected =
        m <= 1.0f ? static_cast<int32_t>((1.0f - m) * buffers[0][i]) + static_cast<int32_t>(m * buffers[1][i])
                  : static_cast<int32_t>((2.0f - m) * buffers[1][i]) + static_cast<int32_t>((m - 1.0f) * buffers[2][i]);
    EXPECT_EQ(grain->At(i % 32, i / 32)[0], expected) << i;
  }
  // The time reaches the period of 1.0, so the buffers move up one place, the first goes to the
  // end and the time starts again at 0.
  chain_.AnimateGrain(settings, 0.5f);
  EXPECT_EQ(chain_.GetNoise(0), buffers[1]);
  EXPECT_EQ(chain_.GetNoise(1), buffers[2]);
  EXPECT_EQ(chain_.GetNoise(2), buffers[0]);
  EXPECT_EQ(chain_.grainTime, 0.0f);
  chain_.AnimateGrain(settings, 0.5f);
  EXPECT_EQ(chain_.GetNoise(0), buffers[1]);
  chain_.AnimateGrain(settings, 0.5f);
  EXPECT_EQ(chain_.GetNoise(0), buffers[2]);
  EXPECT_FLOAT_EQ(chain_.grainMix, 0.5f);
  EXPECT_FLOAT_EQ(chain_.grainStrength, 0.02f);
}

TEST_F(PostProcessAlone, AGrainPeriodOfZeroShowsTheFirstBuffer) {
  // The period is the divisor of the cross-fade, so zero and below are a special case: the texels
  // equal the first buffer, unblended.
  for (float period : {0.0f, -2.0f}) {
    const float settings[4] = {0.5f, 0.02f, 1.0f, period};
    chain_.AnimateGrain(settings, 0.0f);
    TMemoryTexture* grain = Texture(chain_.GetGrainTexture());
    for (int32_t i : {0, 500, 1023}) EXPECT_EQ(grain->At(i % 32, i / 32)[0], chain_.GetNoise(0)[i]);
  }
}

TEST_F(PostProcessAlone, ColourTablesAreCopiedOnlyWithAStrength) {
  static uint32_t tables[3][256];
  // Table g keeps its values in byte g, so a swap of two tables would show in the comparison
  // below.
  for (int32_t g = 0; g < 3; ++g)
    for (int32_t a = 0; a < 256; ++a) tables[g][a] = static_cast<uint32_t>(a << (8 * g));
  const uint32_t* pointers[3] = {tables[0], tables[1], tables[2]};
  chain_.SetColourCorrection(pointers, 0.0f);
  // With strength 0 the texture is not locked even once, so switching the effect off does not cost
  // a copy.
  EXPECT_EQ(Texture(chain_.GetColourTexture(1))->lockCount, 0);
  chain_.SetColourCorrection(pointers, 0.75f);
  EXPECT_FLOAT_EQ(chain_.colourStrength, 0.75f);
  for (int32_t g = 0; g < 3; ++g)
    EXPECT_EQ(std::memcmp(Texture(chain_.GetColourTexture(g))->texels.data(), tables[g], 1024), 0) << g;
}

TEST_F(PostProcessAlone, DepthOfFieldAndTheBlurFactor) {
  const float values[4] = {-1.0f, -30.0f, -0.5f, 2.0f};
  chain_.SetDepthOfField(values, 3);
  EXPECT_EQ(chain_.depthOfField[0], 0.0f);
  EXPECT_EQ(chain_.depthOfField[1], -30.0f);
  EXPECT_EQ(chain_.depthOfField[2], 0.0f);
  EXPECT_EQ(chain_.depthOfField[3], 2.0f);
  EXPECT_EQ(chain_.depthOfFieldMode, 3);
  // The product of the arguments is a length in pixels. The values fit (pixels - 40) / 90 up to 90
  // pixels and 1 above: 65 gives 25 / 90 = 0.2778, 89.9 gives 49.9 / 90 = 0.5544, 91 gives 1, and
  // 40 gives 0.
  EXPECT_NEAR(TREPostProcess::MotionBlurFactor(0.065f, 1000.0f), 0.2778f, 1e-4);
  EXPECT_EQ(TREPostProcess::MotionBlurFactor(0.091f, 1000.0f), 1.0f);
  EXPECT_NEAR(TREPostProcess::MotionBlurFactor(0.0899f, 1000.0f), 0.5544f, 1e-3);  // the jump at 90 pixels
  EXPECT_EQ(TREPostProcess::MotionBlurFactor(0.04f, 1000.0f), 0.0f);
}

// The chain driven by the renderer's frame.
struct PostProcessFrames : ::testing::Test {
  PostProcessFrames() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    auto* made = new TRECamera;
    made->SetPosition({0.0f, 10.0f, 0.0f});
    made->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    made->UpdateProjection();
    // The scene takes its own reference here; the plain pointer kept in camera relies on it after
    // the release below.
    scene.camera = made;
    camera = made;
    made->Release();
    scene.elapsed = 40000;
  }
  ~PostProcessFrames() override { renderer.Shutdown(); }
  void Start() {
    ASSERT_EQ(renderer.Initialize(nullptr, &device), 0);
    // A noise texture makes the motion blur possible.
    TRETextureRequest request;
    request.width = request.height = 4;
    request.format = 5;
    ASSERT_GE(device.CreateTexture(renderer.systemTextures[kPerlinNoiseMap], request), 0);
  }
  HRESULT Frame() {
    // Both records are emptied first, so what a test finds belongs to this frame alone. If
    // BeginScene() fails, EndScene() is not called and the failure is returned.
    device.Clear();
    renderer.effectTrace.Clear();
    const HRESULT begun = renderer.BeginScene(&scene);
    if (begun < 0) return begun;
    return renderer.EndScene();
  }
  // The final image's shader of the last frame: the last selected after the
  // post-process step began.
  std::string FinalShader() {
    // The Fog selection marks the start of the post-process step; without it the whole record is
    // searched. The 18 characters cut off below are "SelectPixelShader" and its space. An empty
    // result means that no post-process shader was selected.
    const int begin = device.Find("SelectPixelShader Fog");
    std::string last;
    for (size_t i = begin < 0 ? 0 : static_cast<size_t>(begin); i < device.calls.size(); ++i)
      if (device.calls[i].rfind("SelectPixelShader PostProcess", 0) == 0) last = device.calls[i].substr(18);
    return last;
  }

  TFrameDevice device;
  TREScene scene;
  TRECamera* camera = nullptr;
  TRERenderer renderer;
};

TEST_F(PostProcessFrames, TheFirstFrameOnlyRecordsTheViewThenTheImageIsDrawn) {
  Start();
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(renderer.effectTrace.Count("RenderPostProcess"), 1);
  EXPECT_EQ(renderer.postProcess.history[0].valid, 1);
  EXPECT_EQ(device.Find("DrawPrimitives"), -1);
  EXPECT_EQ(FinalShader(), "");
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "PostProcessSimple");  // still camera: no blur
  EXPECT_EQ(renderer.postProcess.gridReady, 1);
  EXPECT_EQ(renderer.postProcess.viewportWidth, 640);

  renderer.postProcess.plainImage = 1;
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "PostProcessOrg");
  // A cut of more than 10 units turns the blur off for that frame only.
  camera->SetPosition({0.0f, 10.0f, 10.5f});
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "PostProcessSimple");
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "PostProcessOrg");
}

TEST_F(PostProcessFrames, DepthOfFieldModesChooseTheirShader) {
  Start();
  renderer.depthOfField = 1;
  const float values[4] = {3.0f, 30.0f, 0.1f, 0.1f};
  renderer.SetDepthOfField(values, 2);
  ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "PostProcessDepthOfFieldSlow");
  // Mode 0 selects nothing: the previous pass's shader stays.
  renderer.SetDepthOfField(values, 0);
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(FinalShader(), "");
  const int fog = device.Find("SelectPixelShader Fog");
  ASSERT_GE(fog, 0);
  EXPECT_GE(device.Find("DrawPrimitives", static_cast<size_t>(fog)), 0) << "the grid is still drawn";
}

TEST_F(PostProcessFrames, NoStrengthsNoPostProcessStep) {
  Start();
  renderer.effectFlags[0] &= static_cast<uint8_t>(~(TRERenderer::kFirstCurveWeight | TRERenderer::kSecondCurveWeight));
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(renderer.effectTrace.Count("AnimateGrain"), 0);
  EXPECT_EQ(renderer.effectTrace.Count("RenderPostProcess"), 0);
  EXPECT_EQ(renderer.postProcess.history[0].valid, 0);
}

// The shadow pass reads the shadow maps' block (their matrices, strength
// and bias in registers 0-19, where the frame's lights are) and leaves the
// frame's registers to the passes after it.
TEST_F(PostProcessFrames, TheShadowPassReadsTheShadowBlockAndHandsTheFrameItsRegistersBack) {
  TRERenderSettings settings;
  settings.colourA = 0x00404040;
  TREShadowSettings& shadows = settings.shadows;
  shadows.enableBits = 3;
  shadows.strength = 1.0f;
  shadows.nearWidth = shadows.nearHeight = 256;
  shadows.farWidth = shadows.farHeight = 128;
  shadows.nearSliceFar = 10.0f;
  shadows.farSliceNear = 8.0f;
  shadows.farSliceFar = 50.0f;
  shadows.lightDirection[1] = -0.6f;
  shadows.lightDirection[2] = -0.8f;
  renderer.SetRenderSettings(settings);
  Start();
  ASSERT_EQ(renderer.shadowsActive, 1);
  ASSERT_EQ(Frame(), 0);
  // The uploads in call order, each with the call's index.
  std::vector<std::pair<int, const TRecordingDevice::Upload*>> uploads;
  // The recorded uploads carry no call index, so the n-th constants call is matched with the n-th
  // upload. This holds while such a call adds exactly one upload.
  size_t next = 0;
  int shadowPass = -1;
  for (size_t i = 0; i < device.calls.size(); ++i) {
    const std::string& call = device.calls[i];
    if (call == "SelectPixelShader PostProcessShadow") shadowPass = static_cast<int>(i);
    if ((call == "SetPixelShaderConstants" || call == "SetVertexShaderConstants") && next < device.uploads.size())
      uploads.push_back({static_cast<int>(i), &device.uploads[next++]});
  }
  ASSERT_GE(shadowPass, 0);
  const int draw = device.Find("Draw", static_cast<size_t>(shadowPass));
  ASSERT_GT(draw, shadowPass);
  const TRecordingDevice::Upload* block = nullptr;
  const TRecordingDevice::Upload* after = nullptr;
  // Looks at pixel uploads that start at register 0. The block pointer is overwritten until the
  // shadow pass, so it ends as the last one before it; the after pointer is set once, to the first
  // one behind the draw.
  for (const auto& [at, upload] : uploads) {
    if (!upload->pixel || upload->first != 0) continue;
    if (at < shadowPass) block = upload;
    if (at > draw && !after) after = upload;
  }
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->registers.size(), 20u);
  EXPECT_EQ(std::memcmp(block->registers.data(), renderer.shadowMaps.constants, sizeof(TEVector4) * 20), 0);
  ASSERT_NE(after, nullptr) << "the frame's registers again";
  ASSERT_GE(after->registers.size(), 1u);
  EXPECT_FLOAT_EQ(after->registers[0].x, 4.0f * 0x40 / 255.0f) << "the ambient colour of register 0";
}

TEST_F(PostProcessFrames, DebugViewsPickTheirShaders) {
  Start();
  // One frame for a mode is enough: even the first frame after Start() selects the debug shader,
  // without waiting for a recorded view.
  for (const auto& [mode, shader] : {std::pair{2, "PostProcessNormalMap"}, std::pair{6, "PostProcessEmissiveMap"},
                                     std::pair{1, "PostProcessAlbedo"}, std::pair{13, "PostProcessEdgeDebug"}}) {
    renderer.renderMode = mode;
    ASSERT_EQ(Frame(), 0);
    EXPECT_GE(device.Find(std::string("SelectPixelShader ") + shader), 0) << mode;
    EXPECT_EQ(device.Find("SelectPixelShader PostProcessShadowStencil"), -1) << "no stencil in a debug view";
  }
}

}  // namespace
