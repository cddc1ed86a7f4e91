// The GL executor against the recording one: the same frame of clears and
// copies gives the same shown pixels, read back from GL. Needs a display:
// ctest's platform_display test runs these under Xvfb with Mesa's software
// renderer and VT_DISPLAY_TESTS set; elsewhere they are skipped.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxExecutor.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/tests/GfxTestSupport.h"

namespace gfxtest {
namespace {

// Runs the same drawing and shader creation through the recording and GL executors and holds the
// recording result as the reference. Frame and the shader test build a device through the base
// fixture's Make, use it, then release device and adapter and null both members. That reset lets
// one test call Make several times, and it keeps TearDown from releasing either object again.
// Pixel comparisons are exact, with no tolerance for rounding.
class GlExecutorTest : public GfxTest {
 protected:
  void SetUp() override {
    // The skip returns before the base SetUp, so no window class or window is made and the test
    // body does not run.
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the platform_display test runs these under Xvfb";
    GfxTest::SetUp();
  }

  // A frame of clears (whole, and cut to rectangles) and point and linear
  // copies from a render target; the shown pixels.
  std::vector<uint32_t> Frame(uint32_t executor) {
    AdapterConfig config;
    config.executor = executor;
    Device* device = Make(config);
    EXPECT_NE(device, nullptr);
    if (!device) return {};
    // Confirms that the requested executor is in use. If the recording one ran both times, the
    // pixel comparison would pass without testing GL.
    EXPECT_STREQ(device->ExecutorName(), executor == kExecutorGl ? "gl" : "recording");
    Surface* back = nullptr;
    Surface* target = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, kBackBufferMono, &back), kOk);
    EXPECT_EQ(device->CreateRenderTarget(64, 32, kFormatX8R8G8B8, 0, 0, 0, &target), kOk);
    EXPECT_EQ(device->BeginScene(), kOk);
    EXPECT_EQ(device->SetRenderTarget(0, target), kOk);
    device->Clear(0, nullptr, kClearTarget, 0xFF204060u, 1.0f, 0);
    // Rectangles are left, top, right, bottom with the far edges excluded: columns 0 to 15 and 48
    // to 63 take the new colour, 16 to 47 keep the first.
    const Rect stripes[] = {{0, 0, 16, 32}, {48, 0, 64, 32}};
    device->Clear(2, stripes, kClearTarget, 0xFFF0C010u, 1.0f, 0);
    EXPECT_EQ(device->SetRenderTarget(0, back), kOk);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    const Rect corner = {600, 440, 640, 480};
    device->Clear(1, &corner, kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    // Both destinations are 128 by 64, twice the 64 by 32 source each way, so the linear copy has
    // stripe edges to blend.
    const Rect pointTo = {10, 10, 138, 74}, linearTo = {200, 100, 328, 164};
    EXPECT_EQ(device->StretchRect(target, nullptr, back, &pointTo, kFilterPoint), kOk);
    EXPECT_EQ(device->StretchRect(target, nullptr, back, &linearTo, kFilterLinear), kOk);
    EXPECT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    // The pixels are taken before the releases below, as the swap chain belongs to the device.
    std::vector<uint32_t> pixels = device->ImplicitSwapChain()->Front().pixels;
    // Both surfaces go first, so that the device's count can reach zero.
    back->Release();
    target->Release();
    EXPECT_EQ(device_->Release(), 0u);
    EXPECT_EQ(adapter_->Release(), 0u);
    device_ = nullptr;
    adapter_ = nullptr;
    return pixels;
  }
};

TEST_F(GlExecutorTest, AContextIsMadeOnADisplay) {
  std::unique_ptr<Executor> executor = MakeGlExecutor(window_);
  EXPECT_NE(executor, nullptr);
}

TEST_F(GlExecutorTest, ClearsAndCopiesShowTheSamePixelsAsRecorded) {
  const std::vector<uint32_t> recorded = Frame(kExecutorRecording);
  // Stops the test before the fixed indexes below could read past a short or empty result.
  ASSERT_EQ(recorded.size(), 640u * 480u);
  EXPECT_EQ(recorded[0], 0xFF0000FFu);
  // Pixels are indexed as y * 640 + x; this is (639, 479), the last pixel of the white corner.
  EXPECT_EQ(recorded[479 * 640 + 639], 0xFFFFFFFFu);
  EXPECT_EQ(recorded[10 * 640 + 10], 0xFFF0C010u);
  // At x = 80 the copy is 70 pixels in, which halves to source column 35, between the stripes. The
  // pixel at (10, 10) above comes from column 0, inside the first stripe.
  EXPECT_EQ(recorded[10 * 640 + 80], 0xFF204060u);

  const std::vector<uint32_t> offScreen = Frame(kExecutorGl);
  EXPECT_TRUE(offScreen == recorded) << "a window without a real one: drawn off screen";

  // With the desktop running the window is real and the frame is shown in it.
  plat::DestroyWindow(window_);
  // The first window was made before the desktop started, so a new one is created afterwards and
  // must have a desktop id.
  ASSERT_TRUE(plat::StartDesktop());
  window_ = plat::CreateWindow(0, "Gfx Test", "Test", plat::kWsOverlappedWindow, 0, 0, 640, 480, nullptr);
  ASSERT_NE(plat::DesktopWindowId(window_), 0u);
  plat::ShowWindow(window_, plat::kSwShow);
  const std::vector<uint32_t> shown = Frame(kExecutorGl);
  plat::StopDesktop();
  EXPECT_TRUE(shown == recorded);
}

std::vector<uint32_t> CompilePixel(const char* source) {
  Blob* code = nullptr;
  Blob* messages = nullptr;
  EXPECT_EQ(ext::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), nullptr, nullptr, "main", "ps_2_0",
                               0, &code, &messages, nullptr),
            kOk);
  std::vector<uint32_t> words;
  if (code) {
    // The size is in bytes and the vector holds 4-byte words; the copy outlives the blob released
    // below.
    words.resize(code->GetBufferSize() / 4);
    std::memcpy(words.data(), code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
  }
  if (messages) messages->Release();
  return words;
}

// The stand-in compiler takes both programs (it reads no language); the GL
// path translates them and refuses the one glslang refuses, saying why.
TEST_F(GlExecutorTest, AProgramThatDoesNotTranslateFailsCreationOnTheGlPathOnly) {
  const std::vector<uint32_t> good = CompilePixel(
      "sampler2D picture : register(s0);\nfloat Fade : register(c30);\n"
      "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * Fade; }\n");
  const std::vector<uint32_t> bad = CompilePixel("float4 main() : COLOR { return undefinedValue; }\n");
  // Five words are the 20 bytes passed to CreatePixelShader below.
  ASSERT_EQ(good.size(), 5u);
  ASSERT_EQ(bad.size(), 5u);
  for (uint32_t executor : {kExecutorRecording, kExecutorGl}) {
    AdapterConfig config;
    config.executor = executor;
    Device* device = Make(config);
    ASSERT_NE(device, nullptr);
    PixelShader* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(good.data(), 20, &shader), kOk);
    if (shader) shader->Release();
    // Cleared so that a failing call which leaves the pointer alone cannot cause a second release
    // of the good shader.
    shader = nullptr;
    // Output is switched on and captured only around the bad program, so the log checks see
    // nothing from the good one.
    setenv("VT_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device->CreatePixelShader(bad.data(), 20, &shader), executor == kExecutorGl ? kInvalidCall : kOk);
    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("VT_DEBUG_OUTPUT");
    if (shader) shader->Release();
    if (executor == kExecutorGl) {
      EXPECT_NE(log.find("does not translate for GL"), std::string::npos) << log;
      EXPECT_NE(log.find("undefinedValue"), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
    EXPECT_EQ(device_->Release(), 0u);
    EXPECT_EQ(adapter_->Release(), 0u);
    device_ = nullptr;
    adapter_ = nullptr;
  }
}

}  // namespace
}  // namespace gfxtest
