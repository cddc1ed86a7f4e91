// The GL executor against the recording one: the same frame of clears and
// copies gives the same shown pixels, read back from GL. Needs a display:
// ctest's display test runs these (in the display test binary) under Xvfb
// with Mesa's software renderer and VT_DISPLAY_TESTS set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxExecutor.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "platform/Graphics/tests/GfxTestSupport.h"
#include "testsupport/ReferencePicture.h"

namespace gfxtest {
namespace {

// A presented 640 x 480 frame read by pixel.
struct FramePixels {
  const std::vector<uint32_t>& frame;
  uint32_t operator()(int x, int y) const { return frame[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]; }
};

class GlExecutorTest : public GfxTest {
 protected:
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    GfxTest::SetUp();
  }

  // A device of the GL executor (the test's window size).
  Device* MakeGl(AdapterConfig config = {}) {
    config.executor = kExecutorGl;
    return Make(config);
  }

  // Releases the device and the adapter before the test ends (to make
  // another).
  void Unmake() {
    EXPECT_EQ(device_->Release(), 0u);
    EXPECT_EQ(adapter_->Release(), 0u);
    device_ = nullptr;
    adapter_ = nullptr;
  }

  // A managed vertex buffer holding `bytes`.
  VertexBuffer* Vertices(const void* bytes, uint32_t size) {
    VertexBuffer* buffer = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(size, kUsageWriteOnly, 0, kPoolManaged, &buffer), kOk);
    void* data = nullptr;
    if (buffer && buffer->Lock(0, 0, &data, 0) == kOk) {
      std::memcpy(data, bytes, size);
      buffer->Unlock();
    }
    return buffer;
  }

  // Draws a fan of two triangles from the bound stream, ends the scene and
  // presents it; the shown frame.
  const std::vector<uint32_t>& DrawFanAndShow() {
    EXPECT_EQ(device_->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    EXPECT_EQ(device_->EndScene(), kOk);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    return device_->ImplicitSwapChain()->Front().pixels;
  }

  // A managed one-level texture whose rows are `rowBytes` of `texels` each.
  Texture* TextureOf(uint32_t width, uint32_t height, uint32_t format, const void* texels, uint32_t rowBytes) {
    Texture* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, kPoolManaged, &texture), kOk);
    LockedRect locked;
    if (texture && texture->LockRect(0, &locked, nullptr, 0) == kOk) {
      for (uint32_t row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + row * locked.pitch,
                    static_cast<const uint8_t*>(texels) + row * rowBytes, rowBytes);
      texture->UnlockRect(0);
    }
    return texture;
  }

  // A frame of clears (whole, and cut to rectangles) and point and linear
  // copies from a render target; the shown pixels.
  std::vector<uint32_t> Frame(uint32_t executor) {
    AdapterConfig config;
    config.executor = executor;
    Device* device = Make(config);
    EXPECT_NE(device, nullptr);
    if (!device) return {};
    EXPECT_STREQ(device->ExecutorName(), executor == kExecutorGl ? "gl" : "recording");
    Surface* back = nullptr;
    Surface* target = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, kBackBufferMono, &back), kOk);
    EXPECT_EQ(device->CreateRenderTarget(64, 32, kFormatX8R8G8B8, 0, 0, 0, &target), kOk);
    EXPECT_EQ(device->BeginScene(), kOk);
    EXPECT_EQ(device->SetRenderTarget(0, target), kOk);
    device->Clear(0, nullptr, kClearTarget, 0xFF204060u, 1.0f, 0);
    const Rect stripes[] = {{0, 0, 16, 32}, {48, 0, 64, 32}};
    device->Clear(2, stripes, kClearTarget, 0xFFF0C010u, 1.0f, 0);
    EXPECT_EQ(device->SetRenderTarget(0, back), kOk);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    const Rect corner = {600, 440, 640, 480};
    device->Clear(1, &corner, kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
    const Rect pointTo = {10, 10, 138, 74}, linearTo = {200, 100, 328, 164};
    EXPECT_EQ(device->StretchRect(target, nullptr, back, &pointTo, kFilterPoint), kOk);
    EXPECT_EQ(device->StretchRect(target, nullptr, back, &linearTo, kFilterLinear), kOk);
    EXPECT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    std::vector<uint32_t> pixels = device->ImplicitSwapChain()->Front().pixels;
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
  ASSERT_EQ(recorded.size(), 640u * 480u);
  EXPECT_EQ(recorded[0], 0xFF0000FFu);
  EXPECT_EQ(recorded[479 * 640 + 639], 0xFFFFFFFFu);
  EXPECT_EQ(recorded[10 * 640 + 10], 0xFFF0C010u);
  EXPECT_EQ(recorded[10 * 640 + 80], 0xFF204060u);

  const std::vector<uint32_t> offScreen = Frame(kExecutorGl);
  EXPECT_TRUE(offScreen == recorded) << "a window without a real one: drawn off screen";

  // With the desktop running the window is real and the frame is shown in it.
  plat::DestroyWindow(window_);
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
  ASSERT_FALSE(good.empty());
  ASSERT_FALSE(bad.empty());
  const uint32_t goodSize = static_cast<uint32_t>(good.size() * 4), badSize = static_cast<uint32_t>(bad.size() * 4);
  for (uint32_t executor : {kExecutorRecording, kExecutorGl}) {
    AdapterConfig config;
    config.executor = executor;
    Device* device = Make(config);
    ASSERT_NE(device, nullptr);
    PixelShader* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(good.data(), goodSize, &shader), kOk);
    if (shader) shader->Release();
    shader = nullptr;
    setenv("VT_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device->CreatePixelShader(bad.data(), badSize, &shader), executor == kExecutorGl ? kInvalidCall : kOk);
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


std::vector<uint32_t> Compile(const char* source, const char* profile) {
  Blob* code = nullptr;
  Blob* messages = nullptr;
  EXPECT_EQ(ext::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), nullptr, nullptr, "main", profile,
                               0, &code, &messages, nullptr),
            kOk);
  std::vector<uint32_t> words;
  if (code) {
    words.resize(code->GetBufferSize() / 4);
    std::memcpy(words.data(), code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
  }
  if (messages) messages->Release();
  return words;
}

// Vertices of the programmed draws: position, colour, coordinates.
struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
// Vertices already on screen (fixed function): position, 1/w, colour,
// coordinates.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kScreenFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

// A vertex program passing positions on with the fog value 0.25, a pixel
// program drawing white.
constexpr const char* kFogQuarterProgram =
    "struct Out { float4 position : POSITION; float fog : FOG; };\n"
    "Out main(float4 position : POSITION) { Out o; o.position = position; o.fog = 0.25; return o; }\n";
constexpr const char* kWhiteProgram = "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n";

// A small scene through every part of the draw path: programs translated
// from the compiler's source with their constants, a texture, vertex and
// index buffers of a declaration, depth, culling, blending, alpha test,
// a block-compressed texture, a render target texture drawn into and then
// sampled, and fixed-function vertices already on screen sampled texel for
// texel. Drawn into a 160 x 120 back buffer.
class GlExecutorSceneTest : public GlExecutorTest {
 protected:
  // The programs of these sources.
  VertexShader* VertexProgram(const char* source, const char* profile = "vs_2_0") {
    const std::vector<uint32_t> code = Compile(source, profile);
    VertexShader* shader = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(code.data(), static_cast<uint32_t>(code.size() * 4), &shader), kOk);
    return shader;
  }
  PixelShader* PixelProgram(const char* source, const char* profile = "ps_2_0") {
    const std::vector<uint32_t> code = Compile(source, profile);
    PixelShader* shader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(code.data(), static_cast<uint32_t>(code.size() * 4), &shader), kOk);
    return shader;
  }
  // A quad over the whole frame (clip-space positions) through the programs
  // (released after), with the constants `setConstants` gives the device;
  // the shown colour at the frame's centre against `expected`, each channel
  // within 2.
  void ExpectProgramsCentre(VertexShader* vs, PixelShader* ps, const std::function<void(Device*)>& setConstants,
                            uint32_t expected) {
    Device* d = device_;
    const float quad[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};
    VertexBuffer* vb = Vertices(quad, sizeof quad);
    const VertexElement elements[] = {{0, 0, kDeclFloat4, 0, kUsagePosition, 0}, kDeclEnd};
    VertexDeclaration* declaration = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(elements, 2, &declaration), kOk);
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetVertexDeclaration(declaration);
    d->SetVertexShader(vs);
    d->SetPixelShader(ps);
    setConstants(d);
    d->SetStreamSource(0, vb, 0, sizeof quad[0]);
    const uint32_t shown = DrawFanAndShow()[240 * 640 + 320];
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>(shown >> shift & 255), static_cast<int>(expected >> shift & 255), 2)
          << std::hex << shown;
    for (Object* object : std::initializer_list<Object*>{vs, ps, vb, declaration}) object->Release();
  }

  // The shown frame, and the pixels of a lockable render target read after
  // a draw into it.
  std::vector<uint32_t> Scene(uint32_t executor, std::vector<uint32_t>* lockedTarget = nullptr) {
    AdapterConfig config;
    config.executor = executor;
    SetAdapterConfig(config);
    adapter_ = CreateAdapter(kSdkVersion);
    PresentParameters parameters;
    parameters.backBufferWidth = 160;
    parameters.backBufferHeight = 120;
    parameters.backBufferFormat = kFormatX8R8G8B8;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = kFormatD24S8;
    EXPECT_EQ(adapter_->CreateDevice(kDefaultAdapter, kDeviceHal, window_, kCreateHardwareVertexProcessing,
                                     &parameters, &device_),
              kOk);
    Device* d = device_;
    if (!d) return {};
    const std::vector<uint32_t> vsCode = Compile(kSceneVertexProgram, "vs_2_0");
    const std::vector<uint32_t> psCode = Compile(kScenePixelProgram, "ps_2_0");
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    EXPECT_EQ(d->CreateVertexShader(vsCode.data(), static_cast<uint32_t>(vsCode.size() * 4), &vs), kOk);
    EXPECT_EQ(d->CreatePixelShader(psCode.data(), static_cast<uint32_t>(psCode.size() * 4), &ps), kOk);
    const VertexElement elements[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0},
                                      {0, 12, kDeclColor, 0, kUsageColor, 0},
                                      {0, 16, kDeclFloat2, 0, kUsageTexCoord, 0},
                                      kDeclEnd};
    VertexDeclaration* declaration = nullptr;
    EXPECT_EQ(d->CreateVertexDeclaration(elements, 4, &declaration), kOk);

    // Textures: white, a 2 x 2 checker (red, green / blue, white), a
    // block-compressed one of one colour (pure yellow), a 4 x 1 row of
    // colours for the texel-for-texel draw.
    const auto makeTexture = [&](uint32_t width, uint32_t height, uint32_t format, const void* bytes, size_t size) {
      Texture* texture = nullptr;
      EXPECT_EQ(d->CreateTexture(width, height, 1, 0, format, kPoolManaged, &texture), kOk);
      LockedRect locked;
      EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
      std::memcpy(locked.bits, bytes, size);
      texture->UnlockRect(0);
      return texture;
    };
    const uint32_t white[1] = {0xFFFFFFFFu};
    const uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const uint32_t row[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    // One DXT1 block: both end colours 0xFFE0 (yellow), every index 0.
    const uint8_t block[8] = {0xE0, 0xFF, 0xE0, 0xFF, 0, 0, 0, 0};
    Texture* whiteTexture = makeTexture(1, 1, kFormatA8R8G8B8, white, sizeof white);
    Texture* checkerTexture = makeTexture(2, 2, kFormatA8R8G8B8, checker, sizeof checker);
    Texture* rowTexture = makeTexture(4, 1, kFormatA8R8G8B8, row, sizeof row);
    Texture* blockTexture = makeTexture(4, 4, kFormatDXT1, block, sizeof block);
    Texture* targetTexture = nullptr;
    EXPECT_EQ(d->CreateTexture(16, 16, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault, &targetTexture), kOk);
    Surface* lockable = nullptr;
    EXPECT_EQ(d->CreateRenderTarget(8, 8, kFormatA8R8G8B8, 0, 0, 1, &lockable), kOk);

    // Quads in clip space (x, y from the top-left corner, sizes), as two
    // triangles of an index list; depth z; clockwise on screen.
    std::vector<Vertex> vertices;
    const auto quad = [&](float left, float top, float right, float bottom, float z, uint32_t color) {
      vertices.push_back({left, top, z, color, 0.0f, 0.0f});
      vertices.push_back({right, top, z, color, 1.0f, 0.0f});
      vertices.push_back({right, bottom, z, color, 1.0f, 1.0f});
      vertices.push_back({left, bottom, z, color, 0.0f, 1.0f});
    };
    quad(-1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0xFFFFFFFFu);         // 0: checker, top-left quarter
    quad(0.1f, 0.9f, 0.5f, 0.1f, 0.2f, 0xFFFF0000u);          // 4: near red
    quad(0.3f, 0.7f, 0.9f, -0.1f, 0.8f, 0xFF00FF00u);         // 8: far green, behind the red
    quad(-0.9f, -0.1f, -0.5f, -0.5f, 0.5f, 0x80FFFFFFu);      // 12: half-transparent white
    quad(-0.4f, -0.1f, -0.1f, -0.5f, 0.5f, 0x40FFFFFFu);      // 16: alpha below the test's reference
    quad(0.1f, -0.2f, 0.4f, -0.5f, 0.5f, 0xFFFFFFFFu);        // 20: block-compressed yellow
    quad(0.5f, -0.2f, 0.9f, -0.9f, 0.5f, 0xFFFFFFFFu);        // 24: the render target texture
    quad(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, 0xFF00FFFFu);        // 28: whole target, cyan
    // 32: a counter-clockwise triangle, culled by default.
    vertices.push_back({-0.9f, -0.6f, 0.5f, 0xFFFF00FFu, 0, 0});
    vertices.push_back({-0.9f, -0.95f, 0.5f, 0xFFFF00FFu, 0, 0});
    vertices.push_back({-0.5f, -0.6f, 0.5f, 0xFFFF00FFu, 0, 0});
    std::vector<uint16_t> indices;
    for (uint16_t first = 0; first < 32; first = static_cast<uint16_t>(first + 4))
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(first + i));
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(Vertex)), kUsageWriteOnly, 0,
                                    kPoolManaged, &vb),
              kOk);
    EXPECT_EQ(d->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), kUsageWriteOnly, kFormatIndex16,
                                   kPoolManaged, &ib),
              kOk);
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    EXPECT_EQ(ib->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const auto drawQuad = [&](uint32_t first, BaseTexture* texture) {
      d->SetTexture(0, texture);
      EXPECT_EQ(d->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, first, 4, first / 4 * 6, 2), kOk);
    };
    EXPECT_EQ(d->BeginScene(), kOk);
    d->SetVertexDeclaration(declaration);
    d->SetVertexShader(vs);
    d->SetPixelShader(ps);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    d->SetIndices(ib);
    d->SetVertexShaderConstantF(0, identity, 4);
    d->SetPixelShaderConstantF(3, tint, 1);

    // The render target texture: cleared blue, a cyan draw over its left
    // half (viewport), the halved tint making it (0, 128, 128).
    Surface* targetLevel = nullptr;
    EXPECT_EQ(targetTexture->GetSurfaceLevel(0, &targetLevel), kOk);
    Surface* back = nullptr;
    EXPECT_EQ(d->GetBackBuffer(0, 0, kBackBufferMono, &back), kOk);
    Surface* autoDepth = nullptr;
    EXPECT_EQ(d->GetDepthStencilSurface(&autoDepth), kOk);
    d->SetRenderTarget(0, targetLevel);
    d->SetDepthStencilSurface(nullptr);
    d->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0);
    const Viewport left = {0, 0, 8, 16, 0.0f, 1.0f};
    d->SetViewport(&left);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    d->SetPixelShaderConstantF(3, half, 1);
    drawQuad(28, whiteTexture);
    d->SetPixelShaderConstantF(3, tint, 1);
    // The lockable target: cleared black, drawn cyan over all.
    d->SetRenderTarget(0, lockable);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    drawQuad(28, whiteTexture);

    d->SetRenderTarget(0, back);
    d->SetDepthStencilSurface(autoDepth);
    d->SetRenderState(kRsZEnable, 1);
    d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF202040u, 1.0f, 0);
    drawQuad(0, checkerTexture);
    drawQuad(24, targetTexture);
    drawQuad(20, blockTexture);
    drawQuad(4, whiteTexture);
    drawQuad(8, whiteTexture);
    d->SetRenderState(kRsAlphaBlendEnable, 1);
    d->SetRenderState(kRsSrcBlend, 5);   // source alpha
    d->SetRenderState(kRsDestBlend, 6);  // one minus source alpha
    drawQuad(12, whiteTexture);
    d->SetRenderState(kRsAlphaBlendEnable, 0);
    d->SetRenderState(kRsAlphaTestEnable, 1);
    d->SetRenderState(kRsAlphaRef, 0x80);
    d->SetRenderState(kRsAlphaFunc, 5);  // greater
    drawQuad(16, whiteTexture);
    d->SetRenderState(kRsAlphaTestEnable, 0);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleList, 32, 1), kOk);

    // Fixed function, vertices on screen: the 4 x 1 row over pixels 8-11 of
    // row 100, filtered linearly: each pixel its texel exactly.
    const ScreenVertex screen[4] = {{7.5f, 99.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                    {11.5f, 99.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                    {11.5f, 103.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
                                    {7.5f, 103.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f}};
    VertexBuffer* screenVb = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(sizeof screen, kUsageWriteOnly, kScreenFvf, kPoolManaged, &screenVb), kOk);
    EXPECT_EQ(screenVb->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, screen, sizeof screen);
    screenVb->Unlock();
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, screenVb, 0, sizeof(ScreenVertex));
    d->SetTexture(0, rowTexture);
    d->SetSamplerState(0, kSampMinFilter, kFilterLinear);
    d->SetSamplerState(0, kSampMagFilter, kFilterLinear);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    EXPECT_EQ(d->EndScene(), kOk);
    EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);

    if (lockedTarget) {
      LockedRect locked;
      EXPECT_EQ(lockable->LockRect(&locked, nullptr, kLockReadOnly), kOk);
      lockedTarget->assign(static_cast<const uint32_t*>(locked.bits), static_cast<const uint32_t*>(locked.bits) + 8);
      lockable->UnlockRect();
    }
    std::vector<uint32_t> pixels = d->ImplicitSwapChain()->Front().pixels;
    for (Object* object : std::initializer_list<Object*>{vs, ps, declaration, whiteTexture, checkerTexture, rowTexture,
                                                         blockTexture, targetTexture, targetLevel, lockable, vb, ib,
                                                         back, autoDepth, screenVb})
      object->Release();
    return pixels;
  }
};

uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[static_cast<size_t>(y) * 160 + x]; }

TEST_F(GlExecutorSceneTest, TheGlExecutorDrawsWhatTheStatesSay) {
  std::vector<uint32_t> locked;
  const std::vector<uint32_t> frame = Scene(kExecutorGl, &locked);
  ASSERT_EQ(frame.size(), 160u * 120u);
  // Checker quad over the top-left quarter (80 x 60): texels by quarter.
  EXPECT_EQ(At(frame, 20, 15), 0xFFFF0000u);
  EXPECT_EQ(At(frame, 60, 15), 0xFF00FF00u);
  EXPECT_EQ(At(frame, 20, 45), 0xFF0000FFu);
  EXPECT_EQ(At(frame, 60, 45), 0xFFFFFFFFu);
  // Clear colour where nothing was drawn.
  EXPECT_EQ(At(frame, 100, 2), 0xFF202040u);
  // Near red in front of far green; green where only it lies.
  EXPECT_EQ(At(frame, 100, 20), 0xFFFF0000u);
  EXPECT_EQ(At(frame, 110, 35), 0xFFFF0000u);
  EXPECT_EQ(At(frame, 150, 55), 0xFF00FF00u);
  // Half-transparent white over the clear colour.
  const uint32_t blended = At(frame, 15, 75);
  EXPECT_NEAR(static_cast<int>(blended >> 16 & 255), (0x20 + 255) / 2, 2);
  EXPECT_NEAR(static_cast<int>(blended & 255), (0x40 + 255) / 2, 2);
  // The alpha test left the quad out; the culled triangle is not there.
  EXPECT_EQ(At(frame, 60, 75), 0xFF202040u);
  EXPECT_EQ(At(frame, 10, 110), 0xFF202040u);
  // Block-compressed yellow.
  EXPECT_EQ(At(frame, 100, 80), 0xFFFFFF00u);
  // The render target texture: its left half drawn (0, 128, 128), its right
  // half the clear's blue.
  const uint32_t drawnHalf = At(frame, 126, 100), clearedHalf = At(frame, 148, 100);
  EXPECT_NEAR(static_cast<int>(drawnHalf >> 8 & 255), 128, 2) << std::hex << drawnHalf;
  EXPECT_NEAR(static_cast<int>(drawnHalf & 255), 128, 2) << std::hex << drawnHalf;
  EXPECT_EQ(drawnHalf >> 16 & 255, 0u);
  EXPECT_EQ(clearedHalf, 0xFF0000FFu);
  // Texel for texel, filtered linearly: the row exactly.
  EXPECT_EQ(At(frame, 8, 100) & 0xFFFFFFu, 0x102030u);
  EXPECT_EQ(At(frame, 9, 101) & 0xFFFFFFu, 0x405060u);
  EXPECT_EQ(At(frame, 10, 102) & 0xFFFFFFu, 0x708090u);
  EXPECT_EQ(At(frame, 11, 103) & 0xFFFFFFu, 0xA0B0C0u);
  EXPECT_EQ(At(frame, 12, 100), 0xFF202040u);
  EXPECT_EQ(At(frame, 8, 99), 0xFF202040u);
  // The lockable target reads what GL drew into it.
  ASSERT_EQ(locked.size(), 8u);
  for (uint32_t pixel : locked) EXPECT_EQ(pixel, 0xFF00FFFFu);
}

// The recording executor draws nothing: the frame is the clears' alone.
TEST_F(GlExecutorSceneTest, TheRecordingExecutorKeepsTheClearsOnly) {
  const std::vector<uint32_t> frame = Scene(kExecutorRecording);
  ASSERT_EQ(frame.size(), 160u * 120u);
  EXPECT_EQ(At(frame, 20, 15), 0xFF202040u);
  EXPECT_EQ(At(frame, 100, 20), 0xFF202040u);
}

// GL's copies and the memory stay in step: what GL drew survives a clear
// of part of the target (read back first), a texture and a vertex buffer
// written through locks between draws are drawn with their new contents.
TEST_F(GlExecutorSceneTest, LocksClearsAndDrawsMeetInOrder) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  ASSERT_STREQ(d->ExecutorName(), "gl");
  Texture* texture = nullptr;
  ASSERT_EQ(d->CreateTexture(1, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(ScreenVertex), kUsageDynamic | kUsageWriteOnly, kScreenFvf,
                                  kPoolDefault, &vb),
            kOk);
  const auto fill = [&](float left, float top, float right, float bottom, uint32_t diffuse, uint32_t texel) {
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    std::memcpy(locked.bits, &texel, 4);
    texture->UnlockRect(0);
    const ScreenVertex quad[4] = {{left, top, 0.5f, 1.0f, diffuse, 0, 0}, {right, top, 0.5f, 1.0f, diffuse, 1, 0},
                                  {right, bottom, 0.5f, 1.0f, diffuse, 1, 1}, {left, bottom, 0.5f, 1.0f, diffuse, 0, 1}};
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, kLockDiscard), kOk);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  };
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetFVF(kScreenFvf);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  d->SetTexture(0, texture);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  fill(-0.5f, -0.5f, 639.5f, 479.5f, 0xFFFFFFFFu, 0xFF808080u);  // grey over all
  const Rect cut = {0, 0, 100, 100};
  d->Clear(1, &cut, kClearTarget, 0xFF0000FFu, 1.0f, 0);         // blue corner, in memory
  fill(199.5f, 199.5f, 299.5f, 299.5f, 0xFFFFFFFFu, 0xFFFF0000u);  // red: new texel
  fill(399.5f, 199.5f, 499.5f, 299.5f, 0xFF00FF00u, 0xFFFFFFFFu);  // green: new vertices
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  const FramePixels at{frame};
  EXPECT_EQ(at(50, 50), 0xFF0000FFu);
  EXPECT_EQ(at(150, 50), 0xFF808080u);
  EXPECT_EQ(at(600, 400), 0xFF808080u);
  EXPECT_EQ(at(250, 250), 0xFFFF0000u);
  EXPECT_EQ(at(450, 250), 0xFF00FF00u);
  texture->Release();
  vb->Release();
}

// The stages meet by semantic whatever the sizes: a vertex program writing
// four coordinates feeds a pixel program reading two, and a colour the
// vertex program does not write reads as 0.
TEST_F(GlExecutorSceneTest, StagesMeetBySemanticWhateverTheirSizes) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  const std::vector<uint32_t> vsCode = Compile(
      "struct Out { float4 position : POSITION; float4 uv : TEXCOORD0; };\n"
      "Out main(float3 position : POSITION, float2 uv : TEXCOORD0) {\n"
      "  Out o; o.position = float4(position, 1.0); o.uv = float4(uv, 0.5, 0.5); return o;\n"
      "}\n",
      "vs_2_0");
  const std::vector<uint32_t> psCode = Compile(
      "sampler2D picture : register(s0);\n"
      "float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR { return tex2D(picture, uv) + color; }\n",
      "ps_2_0");
  VertexShader* vs = nullptr;
  PixelShader* ps = nullptr;
  ASSERT_EQ(d->CreateVertexShader(vsCode.data(), static_cast<uint32_t>(vsCode.size() * 4), &vs), kOk);
  ASSERT_EQ(d->CreatePixelShader(psCode.data(), static_cast<uint32_t>(psCode.size() * 4), &ps), kOk);
  const VertexElement elements[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0},
                                    {0, 16, kDeclFloat2, 0, kUsageTexCoord, 0},
                                    kDeclEnd};
  VertexDeclaration* declaration = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, 3, &declaration), kOk);
  const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 1, 0}, {1, -1, 0.5f, 0, 1, 1}, {-1, -1, 0.5f, 0, 0, 1}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof quad, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, quad, sizeof quad);
  vb->Unlock();
  Texture* texture = nullptr;
  ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
  LockedRect locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
  const uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  std::memcpy(locked.bits, checker, 8);
  std::memcpy(static_cast<uint8_t*>(locked.bits) + locked.pitch, checker + 2, 8);
  texture->UnlockRect(0);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetVertexShader(vs);
  d->SetPixelShader(ps);
  d->SetVertexDeclaration(declaration);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  d->SetTexture(0, texture);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  EXPECT_EQ(frame[100 * 640 + 100], 0xFFFF0000u);
  EXPECT_EQ(frame[100 * 640 + 500], 0xFF00FF00u);
  EXPECT_EQ(frame[400 * 640 + 100], 0xFF0000FFu);
  EXPECT_EQ(frame[400 * 640 + 500], 0xFFFFFFFFu);
  for (Object* object : std::initializer_list<Object*>{vs, ps, declaration, vb, texture}) object->Release();
}

// Depth bias moves a draw in depth units: a quad a little behind another
// comes in front with a bias that outweighs the distance, not without.
TEST_F(GlExecutorSceneTest, DepthBiasMovesADrawInDepthUnits) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(8 * sizeof(ScreenVertex), kUsageWriteOnly, kScreenFvf, kPoolManaged, &vb), kOk);
  const auto quad = [](float left, float z, uint32_t color, ScreenVertex* out) {
    out[0] = {left, 0, z, 1, color, 0, 0};
    out[1] = {left + 100, 0, z, 1, color, 0, 0};
    out[2] = {left + 100, 100, z, 1, color, 0, 0};
    out[3] = {left, 100, z, 1, color, 0, 0};
  };
  ScreenVertex vertices[8];
  quad(0, 0.5f, 0xFF00FF00u, vertices);        // green, in front
  quad(0, 0.51f, 0xFFFF0000u, vertices + 4);   // red, a little behind
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  const auto frame = [&](float bias) {
    EXPECT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 1);
    d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    d->SetRenderState(kRsDepthBias, 0);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    uint32_t bits;
    std::memcpy(&bits, &bias, sizeof bits);
    d->SetRenderState(kRsDepthBias, bits);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 4, 2), kOk);
    EXPECT_EQ(d->EndScene(), kOk);
    EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    return d->ImplicitSwapChain()->Front().pixels[50 * 640 + 50];
  };
  EXPECT_EQ(frame(0.0f), 0xFF00FF00u);
  EXPECT_EQ(frame(-0.02f), 0xFFFF0000u);
  EXPECT_EQ(frame(-0.005f), 0xFF00FF00u);
  vb->Release();
}

// Fixed function reads what a declaration says as it reads an FVF code:
// pre-transformed positions are on screen, the diffuse colour is taken; a
// declaration without colour draws white.
TEST_F(GlExecutorSceneTest, FixedFunctionReadsDeclarationsLikeFvfCodes) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  const VertexElement coloured[] = {{0, 0, kDeclFloat4, 0, kUsagePositionT, 0},
                                    {0, 16, kDeclColor, 0, kUsageColor, 0},
                                    kDeclEnd};
  const VertexElement plain[] = {{0, 0, kDeclFloat4, 0, kUsagePositionT, 0}, kDeclEnd};
  VertexDeclaration* withColour = nullptr;
  VertexDeclaration* withoutColour = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(coloured, 3, &withColour), kOk);
  ASSERT_EQ(d->CreateVertexDeclaration(plain, 2, &withoutColour), kOk);
  ScreenVertex vertices[8] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF3060A0u, 0, 0}, {99.5f, -0.5f, 0.5f, 1, 0xFF3060A0u, 0, 0},
                              {99.5f, 99.5f, 0.5f, 1, 0xFF3060A0u, 0, 0},  {-0.5f, 99.5f, 0.5f, 1, 0xFF3060A0u, 0, 0},
                              {199.5f, -0.5f, 0.5f, 1, 0, 0, 0},         {299.5f, -0.5f, 0.5f, 1, 0, 0, 0},
                              {299.5f, 99.5f, 0.5f, 1, 0, 0, 0},         {199.5f, 99.5f, 0.5f, 1, 0, 0, 0}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  d->SetVertexDeclaration(withColour);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  d->SetVertexDeclaration(withoutColour);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 4, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  EXPECT_EQ(frame[50 * 640 + 50], 0xFF3060A0u);
  EXPECT_EQ(frame[50 * 640 + 250], 0xFFFFFFFFu);
  EXPECT_EQ(frame[50 * 640 + 150], 0xFF000000u);
  for (Object* object : std::initializer_list<Object*>{withColour, withoutColour, vb}) object->Release();
}

// The device's fog after the pixel stage (programs of model 2 and fixed
// function): table fog by depth, and the vertex program's fog value.
TEST_F(GlExecutorSceneTest, FogBlendsTowardsTheFogColour) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(kFogQuarterProgram);
  PixelShader* ps = PixelProgram(kWhiteProgram);
  // Two quads in clip space at depth 0.5: left and right halves.
  const Vertex vertices[8] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                              {0, -1, 0.5f, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 0},
                              {0, 1, 0.5f, 0xFFFFFFFFu, 0, 0},  {1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                              {1, -1, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, -1, 0.5f, 0xFFFFFFFFu, 0, 0}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  const auto bits = [](float value) {
    uint32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
  };
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsLighting, 0);  // the vertices' own colours
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  d->SetRenderState(kRsFogEnable, 1);
  d->SetRenderState(kRsFogColor, 0xFFFF0000u);
  d->SetRenderState(36, bits(0.0f));  // start
  d->SetRenderState(37, bits(1.0f));  // end
  // Left: fixed function, table fog, linear: depth 0.5 halfway to red.
  d->SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
  d->SetRenderState(kRsFogTableMode, 3);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  // Right: the programs, vertex fog: the program's 0.25 keeps a quarter.
  d->SetRenderState(kRsFogTableMode, 0);
  d->SetRenderState(kRsFogVertexMode, 3);
  d->SetVertexShader(vs);
  d->SetPixelShader(ps);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 4, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  const uint32_t left = frame[240 * 640 + 160], right = frame[240 * 640 + 480];
  EXPECT_EQ(left >> 16 & 255, 255u) << std::hex << left;
  EXPECT_NEAR(static_cast<int>(left >> 8 & 255), 128, 2) << std::hex << left;
  EXPECT_NEAR(static_cast<int>(left & 255), 128, 2) << std::hex << left;
  EXPECT_EQ(right >> 16 & 255, 255u) << std::hex << right;
  EXPECT_NEAR(static_cast<int>(right >> 8 & 255), 64, 2) << std::hex << right;
  for (Object* object : std::initializer_list<Object*>{vs, ps, vb}) object->Release();
}

// Without table fog the vertex stage gives the fog value: fixed function
// takes the specular alpha for vertices on screen or without a vertex fog
// mode, else the mode's function of the camera depth (the distance with
// range fog); a program's fog value counts whatever the vertex mode.
TEST_F(GlExecutorSceneTest, VertexFogComesFromTheModeTheSpecularAlphaOrTheProgram) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(kFogQuarterProgram);
  PixelShader* ps = PixelProgram(kWhiteProgram);
  struct SpecularVertex {
    float x, y, z;
    uint32_t diffuse, specular;
  };
  struct ScreenSpecularVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  // A whole-screen quad at camera depth 1, specular alpha 0x40; on screen,
  // specular alpha 0xC0.
  const SpecularVertex world[4] = {{-1, 1, 1, 0xFFFFFFFFu, 0x40000000u}, {1, 1, 1, 0xFFFFFFFFu, 0x40000000u},
                                   {1, -1, 1, 0xFFFFFFFFu, 0x40000000u}, {-1, -1, 1, 0xFFFFFFFFu, 0x40000000u}};
  const ScreenSpecularVertex screen[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0xC0000000u},
                                          {639.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0xC0000000u},
                                          {639.5f, 479.5f, 0.5f, 1, 0xFFFFFFFFu, 0xC0000000u},
                                          {-0.5f, 479.5f, 0.5f, 1, 0xFFFFFFFFu, 0xC0000000u}};
  VertexBuffer* worldVb = Vertices(world, sizeof world);
  VertexBuffer* screenVb = Vertices(screen, sizeof screen);
  const auto bits = [](float value) {
    uint32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
  };
  // The projection halves the depth (so that it lies inside the clip
  // volume); the camera depth stays 1.
  Matrix projection{};
  projection.m[0][0] = projection.m[1][1] = projection.m[3][3] = 1.0f;
  projection.m[2][2] = 0.5f;
  enum Source { kWorld, kScreen, kProgram };
  const struct {
    const char* name;
    Source source;
    uint32_t vertexMode;  // 1 exponential, 2 squared, 3 linear
    bool range;
    float density;
    int green;  // kept of the white (fog by vertex)
  } cases[] = {
      {"no vertex mode: the specular alpha", kWorld, 0, false, 1, 64},
      {"on screen: the specular alpha", kScreen, 3, false, 1, 191},
      {"linear by depth", kWorld, 3, false, 1, 128},
      // The value is the vertices' (the corners' distance is the root of 3).
      {"linear by distance", kWorld, 3, true, 1, 34},
      {"exponential", kWorld, 1, false, 0.5f, 155},
      {"squared exponential", kWorld, 2, false, 0.5f, 199},
      {"a program without a vertex mode", kProgram, 0, false, 1, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsLighting, 0);  // the vertices' own colours
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetTransform(kTransformProjection, &projection);
    d->SetRenderState(kRsFogEnable, 1);
    d->SetRenderState(kRsFogColor, 0xFFFF0000u);
    d->SetRenderState(kRsFogStart, bits(0.0f));
    d->SetRenderState(kRsFogEnd, bits(2.0f));
    d->SetRenderState(kRsFogDensity, bits(c.density));
    d->SetRenderState(kRsFogVertexMode, c.vertexMode);
    d->SetRenderState(kRsRangeFogEnable, c.range);
    d->SetVertexShader(c.source == kProgram ? vs : nullptr);
    d->SetPixelShader(c.source == kProgram ? ps : nullptr);
    d->SetFVF((c.source == kScreen ? kFvfXyzRhw : kFvfXyz) | kFvfDiffuse | 0x80 /* specular */);
    if (c.source == kScreen)
      d->SetStreamSource(0, screenVb, 0, sizeof(ScreenSpecularVertex));
    else
      d->SetStreamSource(0, worldVb, 0, sizeof(SpecularVertex));
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    ASSERT_EQ(d->EndScene(), kOk);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
    ASSERT_EQ(frame.size(), 640u * 480u);
    const uint32_t middle = frame[240 * 640 + 320];
    EXPECT_EQ(middle >> 16 & 255, 255u) << std::hex << middle;
    EXPECT_NEAR(static_cast<int>(middle >> 8 & 255), c.green, 3) << std::hex << middle;
  }
  for (Object* object : std::initializer_list<Object*>{vs, ps, worldVb, screenVb}) object->Release();
}

// User clip planes of a program, in its clip space: an enabled plane keeps
// what lies on its positive side; a plane set but not enabled clips nothing.
TEST_F(GlExecutorSceneTest, ClipPlanesCutProgrammedDraws) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  const std::vector<uint32_t> vsCode = Compile(
      "float4 main(float4 position : POSITION) : POSITION { return position; }\n", "vs_2_0");
  const std::vector<uint32_t> psCode = Compile("float4 main() : COLOR { return float4(1, 1, 1, 1); }\n", "ps_2_0");
  VertexShader* vs = nullptr;
  PixelShader* ps = nullptr;
  ASSERT_EQ(d->CreateVertexShader(vsCode.data(), static_cast<uint32_t>(vsCode.size() * 4), &vs), kOk);
  ASSERT_EQ(d->CreatePixelShader(psCode.data(), static_cast<uint32_t>(psCode.size() * 4), &ps), kOk);
  const Vertex vertices[4] = {{-1, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0}, {1, -1, 0.5f, 0, 0, 0},
                              {-1, -1, 0.5f, 0, 0, 0}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  const float leftHalf[4] = {-1.0f, 0.0f, 0.0f, 0.0f};  // keeps x <= 0
  const float topHalf[4] = {0.0f, 1.0f, 0.0f, 0.0f};    // keeps y >= 0 (the top)
  ASSERT_EQ(d->SetClipPlane(0, leftHalf), kOk);
  ASSERT_EQ(d->SetClipPlane(1, topHalf), kOk);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
  d->SetVertexShader(vs);
  d->SetPixelShader(ps);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  d->SetRenderState(kRsClipPlaneEnable, 1);  // the first plane only
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  EXPECT_EQ(frame[100 * 640 + 100], 0xFFFFFFFFu);
  EXPECT_EQ(frame[400 * 640 + 100], 0xFFFFFFFFu);
  EXPECT_EQ(frame[100 * 640 + 500], 0xFF000000u);
  EXPECT_EQ(frame[400 * 640 + 500], 0xFF000000u);
  for (Object* object : std::initializer_list<Object*>{vs, ps, vb}) object->Release();
}

// Fixed function's texture stages run in turn to the first disabled one,
// each sampling the coordinate set it names; the arguments' modifiers, the
// texture factor and a stage's constant take part.
TEST_F(GlExecutorSceneTest, FixedFunctionRunsTheTextureStagesInTurn) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  struct TwoSetVertex {
    float x, y, z;
    uint32_t color;
    float u0, v0, u1, v1;
  };
  // Set 0 names the 2 x 1 texture's left (black) texel, set 1 its right
  // (blue) one.
  TwoSetVertex vertices[4] = {{-1, 1, 0.5f, 0xFF000080u, 0.25f, 0.5f, 0.75f, 0.5f},
                              {1, 1, 0.5f, 0xFF000080u, 0.25f, 0.5f, 0.75f, 0.5f},
                              {1, -1, 0.5f, 0xFF000080u, 0.25f, 0.5f, 0.75f, 0.5f},
                              {-1, -1, 0.5f, 0xFF000080u, 0.25f, 0.5f, 0.75f, 0.5f}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  const auto makeTexture = [&](uint32_t width, const uint32_t* texels) {
    Texture* texture = nullptr;
    EXPECT_EQ(d->CreateTexture(width, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    std::memcpy(locked.bits, texels, width * 4);
    texture->UnlockRect(0);
    return texture;
  };
  const uint32_t red[1] = {0xFFFF0000u}, blackBlue[2] = {0xFF000000u, 0xFF0000FFu};
  Texture* redTexture = makeTexture(1, red);
  Texture* pairTexture = makeTexture(2, blackBlue);
  enum : uint32_t { kDisable = 1, kSelect1 = 2, kModulate = 4, kAdd = 7, kMultiplyAdd = 25 };
  enum : uint32_t { kDiffuse = 0, kCurrent = 1, kTexture = 2, kFactor = 3, kConstant = 6, kComplement = 0x10 };
  const struct {
    const char* name;
    bool fourthStage;  // a fourth stage: constant + current x diffuse
    uint32_t expected;
  } cases[] = {
      // red, + blue of set 1, x complement of the red factor (0, 1, 1):
      // blue; the fifth stage (after the disabled fourth) does not count.
      {"three stages", false, 0x0000FFu},
      // (0.25, 0, 0) + blue x diffuse (0, 0, 0.5).
      {"four stages", true, 0x400080u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsLighting, 0);  // the vertices' own colours
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetFVF(kFvfXyz | kFvfDiffuse | 0x200 /* two coordinate sets */);
    d->SetStreamSource(0, vb, 0, sizeof(TwoSetVertex));
    d->SetTexture(0, redTexture);
    d->SetTexture(1, pairTexture);
    d->SetRenderState(60, 0x00FF0000u);  // texture factor: red, alpha 0
    d->SetTextureStageState(0, 1, kSelect1);
    d->SetTextureStageState(0, 2, kTexture);
    d->SetTextureStageState(1, 1, kAdd);
    d->SetTextureStageState(1, 2, kCurrent);
    d->SetTextureStageState(1, 3, kTexture);
    d->SetTextureStageState(1, kTssTexCoordIndex, 1);
    d->SetTextureStageState(2, 1, kModulate);
    d->SetTextureStageState(2, 2, kCurrent);
    d->SetTextureStageState(2, 3, kFactor | kComplement);
    d->SetTextureStageState(3, 1, c.fourthStage ? kMultiplyAdd : kDisable);
    d->SetTextureStageState(3, 26, kConstant);
    d->SetTextureStageState(3, 32, 0x00400000u);
    d->SetTextureStageState(3, 2, kCurrent);
    d->SetTextureStageState(3, 3, kDiffuse);
    d->SetTextureStageState(4, 1, c.fourthStage ? kDisable : kSelect1);
    d->SetTextureStageState(4, 2, kFactor);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    ASSERT_EQ(d->EndScene(), kOk);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    const uint32_t shown = d->ImplicitSwapChain()->Front().pixels[240 * 640 + 320] & 0xFFFFFFu;
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>(shown >> shift & 255), static_cast<int>(c.expected >> shift & 255), 2)
          << std::hex << shown;
  }
  for (Object* object : std::initializer_list<Object*>{redTexture, pairTexture, vb}) object->Release();
}

// Fixed function's coordinates per stage: a set through the texture matrix
// (a pair taken as (u, v, 1, 0), so its translation is the third row),
// projected by the count's last component; or generated in camera space
// (position, normal through the inverse transpose of world and view, the
// reflection of the view, local or along z, into a cube texture).
TEST_F(GlExecutorSceneTest, FixedFunctionTransformsAndGeneratesCoordinates) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  struct NormalVertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
  };
  // Red, green / blue, white; cube faces +x red, -x cyan, +y green, -y
  // magenta, +z blue, -z yellow.
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  Texture* checker = TextureOf(2, 2, kFormatA8R8G8B8, texels, 8);
  const uint32_t faces[6] = {0xFFFF0000u, 0xFF00FFFFu, 0xFF00FF00u, 0xFFFF00FFu, 0xFF0000FFu, 0xFFFFFF00u};
  CubeTexture* cube = nullptr;
  ASSERT_EQ(d->CreateCubeTexture(1, 1, 0, kFormatA8R8G8B8, kPoolManaged, &cube), kOk);
  for (uint32_t face = 0; face < 6; ++face) {
    LockedRect locked;
    ASSERT_EQ(cube->LockRect(face, 0, &locked, nullptr, 0), kOk);
    std::memcpy(locked.bits, &faces[face], 4);
    cube->UnlockRect(face, 0);
  }
  const auto matrix = [](std::initializer_list<std::pair<int, float>> entries) {
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    for (const auto& [at, value] : entries) m.m[at / 4][at % 4] = value;
    return m;
  };
  const Matrix identity = matrix({});
  const struct {
    const char* name;
    float normal[3];
    float u, v;
    uint32_t index;  // coordinate index (set and generation)
    uint32_t flags;  // transform flags
    Matrix texture;
    float viewScaleX;
    bool localViewer;
    bool cube;
    // Probes: screen x, y and the colour there.
    struct { int x, y; uint32_t colour; } probes[2];
  } cases[] = {
      {"a pair's translation lies in the third row", {0, 0, -1}, 0.25f, 0.25f, 0, 2, matrix({{8, 0.5f}, {13, 0.5f}}), 1,
       true, false, {{320, 240, 0xFF00FF00u}, {100, 400, 0xFF00FF00u}}},
      {"projected by the third component", {0, 0, -1}, 1.2f, 0.4f, 0, 3 | kTtffProjected, matrix({{10, 2.0f}}), 1, true,
       false, {{320, 240, 0xFF00FF00u}, {100, 400, 0xFF00FF00u}}},
      {"not transformed without a count", {0, 0, -1}, 0.25f, 0.75f, 0, 0, matrix({{8, 0.5f}}), 1, true, false,
       {{320, 240, 0xFF0000FFu}, {100, 400, 0xFF0000FFu}}},
      {"camera-space position, w 1", {0, 0, -1}, 0.25f, 0.25f, kTciCameraSpacePosition, 2,
       matrix({{0, 0.5f}, {5, 0.5f}, {12, 0.5f}, {13, 0.5f}}), 1, true, false,
       {{480, 120, 0xFFFFFFFFu}, {160, 120, 0xFF0000FFu}}},
      {"camera-space normal, by the inverse transpose", {0.3f, 0.25f, 0}, 0, 0, kTciCameraSpaceNormal, 0, identity, 2,
       true, false, {{320, 240, 0xFFFF0000u}, {100, 400, 0xFFFF0000u}}},
      {"reflection of the local view into a cube", {0, 0, -1}, 0, 0, kTciCameraSpaceReflection, 0, identity, 1, true,
       true, {{320, 240, 0xFFFFFF00u}, {630, 240, 0xFFFF0000u}}},
      {"reflection of the view along z", {0, 0, -1}, 0, 0, kTciCameraSpaceReflection, 0, identity, 1, false, true,
       {{320, 240, 0xFFFFFF00u}, {630, 240, 0xFFFFFF00u}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NormalVertex quad[4] = {{-1, 1, 0.5f, 0, 0, 0, 0xFFFFFFFFu, c.u, c.v},
                            {1, 1, 0.5f, 0, 0, 0, 0xFFFFFFFFu, c.u, c.v},
                            {1, -1, 0.5f, 0, 0, 0, 0xFFFFFFFFu, c.u, c.v},
                            {-1, -1, 0.5f, 0, 0, 0, 0xFFFFFFFFu, c.u, c.v}};
    for (NormalVertex& vertex : quad) std::memcpy(&vertex.nx, c.normal, sizeof c.normal);
    VertexBuffer* vb = Vertices(quad, sizeof quad);
    // The view scales x (undone by the projection), so that normals are
    // seen to go through its inverse transpose.
    const Matrix view = matrix({{0, c.viewScaleX}}), projection = matrix({{0, 1.0f / c.viewScaleX}});
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetTransform(kTransformView, &view);
    d->SetTransform(kTransformProjection, &projection);
    d->SetTransform(kTransformTexture0, &c.texture);
    d->SetFVF(kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1);
    d->SetStreamSource(0, vb, 0, sizeof(NormalVertex));
    d->SetTexture(0, c.cube ? static_cast<BaseTexture*>(cube) : checker);
    d->SetTextureStageState(0, 1, 2);  // select the texture
    d->SetTextureStageState(0, kTssTexCoordIndex, c.index);
    d->SetTextureStageState(0, kTssTextureTransformFlags, c.flags);
    d->SetRenderState(kRsLocalViewer, c.localViewer);
    const std::vector<uint32_t>& frame = DrawFanAndShow();
    ASSERT_EQ(frame.size(), 640u * 480u);
    for (const auto& probe : c.probes)
      EXPECT_EQ(frame[static_cast<size_t>(probe.y) * 640 + static_cast<size_t>(probe.x)], probe.colour)
          << std::hex << "at " << std::dec << probe.x << ", " << probe.y;
    vb->Release();
  }
  checker->Release();
  cube->Release();
}

// A sphere map's pair from the reflection R of the view about the camera-space
// normal: u = Rx / m + 0.5, v = -Ry / m + 0.5, m = 2 |R - (0, 0, 1)|. The
// texture's texels carry their own column in red and row in green, so the
// shown colour reads back the coordinates (to a texel).
TEST_F(GlExecutorSceneTest, SphereMapCoordinatesComeFromTheReflectedView) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  struct NormalVertex {
    float x, y, z, nx, ny, nz;
  };
  std::vector<uint32_t> texels(256 * 256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) texels[y * 256 + x] = 0xFF000000u | x << 16 | y << 8;
  Texture* ramp = TextureOf(256, 256, kFormatA8R8G8B8, texels.data(), 256 * 4);
  ASSERT_NE(ramp, nullptr);
  Matrix shift{};
  for (int i = 0; i < 4; ++i) shift.m[i][i] = 1.0f;
  shift.m[2][0] = 0.25f;
  shift.m[2][1] = 0.125f;
  Matrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  const struct {
    const char* name;
    float normal[3];
    uint32_t flags;  // transform flags
    const Matrix* texture;
    bool localViewer;
    // Probes: screen x, y and the coordinates expected there.
    struct { int x, y; float u, v; } probes[2];
  } cases[] = {
      {"a normal facing the camera gives the centre", {0, 0, -1}, 0, &identity, false,
       {{320, 240, 0.5f, 0.5f}, {100, 400, 0.5f, 0.5f}}},
      {"tilted toward +x, u grows", {0.3f, 0, -1}, 0, &identity, false,
       {{320, 240, 0.6437f, 0.5f}, {100, 400, 0.6437f, 0.5f}}},
      {"tilted toward +y, v shrinks", {0, 0.3f, -1}, 0, &identity, false,
       {{320, 240, 0.5f, 0.3563f}, {100, 400, 0.5f, 0.3563f}}},
      {"no normal: the reflection is the view, the centre", {0, 0, 0}, 0, &identity, false,
       {{320, 240, 0.5f, 0.5f}, {100, 400, 0.5f, 0.5f}}},
      {"a pair: the matrix's translation lies in the third row", {0, 0, -1}, 2, &shift, false,
       {{320, 240, 0.75f, 0.625f}, {100, 400, 0.75f, 0.625f}}},
      {"the local viewer's view goes through each vertex", {0, 0, -1}, 0, &identity, true,
       {{600, 60, 0.6789f, 0.3473f}, {320, 240, 0.5003f, 0.5004f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NormalVertex quad[4] = {{-1, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0}, {1, -1, 0.5f, 0, 0, 0}, {-1, -1, 0.5f, 0, 0, 0}};
    for (NormalVertex& vertex : quad) std::memcpy(&vertex.nx, c.normal, sizeof c.normal);
    VertexBuffer* vb = Vertices(quad, sizeof quad);
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->SetRenderState(kRsLighting, 0);
    d->SetRenderState(kRsCullMode, 1);
    d->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0);
    d->SetTransform(kTransformTexture0, c.texture);
    d->SetFVF(kFvfXyz | kFvfNormal);
    d->SetStreamSource(0, vb, 0, sizeof(NormalVertex));
    d->SetTexture(0, ramp);
    d->SetTextureStageState(0, 1, 2);  // select the texture
    d->SetTextureStageState(0, kTssTexCoordIndex, kTciSphereMap);
    d->SetTextureStageState(0, kTssTextureTransformFlags, c.flags);
    d->SetRenderState(kRsLocalViewer, c.localViewer);
    const std::vector<uint32_t>& frame = DrawFanAndShow();
    ASSERT_EQ(frame.size(), 640u * 480u);
    for (const auto& probe : c.probes) {
      SCOPED_TRACE(testing::Message() << "at " << probe.x << ", " << probe.y);
      const uint32_t shown = frame[static_cast<size_t>(probe.y) * 640 + static_cast<size_t>(probe.x)];
      EXPECT_EQ(shown & 0xFFu, 0u) << std::hex << shown;  // drawn over the clear
      // The texel holding a coordinate lies within one of it times 256.
      EXPECT_NEAR(static_cast<float>(shown >> 16 & 255), probe.u * 256.0f, 1.0f);
      EXPECT_NEAR(static_cast<float>(shown >> 8 & 255), probe.v * 256.0f, 1.0f);
    }
    vb->Release();
  }
  ramp->Release();
}

// Fixed function lights untransformed vertices (by vertex): emissive, the
// ambient state and the lights' ambient times the material's ambient, each
// light's diffuse by the angle to the normal, attenuation, range and spot
// cones, specular by the half vector (local viewer or along z) to the
// material's power; material colours from the vertex where the
// colour-vertex state says so.
TEST_F(GlExecutorSceneTest, FixedFunctionLightsUntransformedVertices) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
  };
  const auto directional = [](float r, float g, float b) {
    Light light;
    light.type = kLightDirectional;
    light.diffuse = {r, g, b, 1};
    light.direction = {0, 0, 1};
    return light;
  };
  Light point;
  point.type = kLightPoint;
  point.diffuse = {1, 1, 1, 1};
  point.position = {0, 0, -1.5f};
  point.range = 10;
  point.attenuation1 = 0.5f;
  Light outOfRange = point;
  outOfRange.range = 2;
  Light spot;
  spot.type = kLightSpot;
  spot.diffuse = {1, 1, 1, 1};
  spot.position = {0, 0, -1};
  spot.direction = {0, 0, 2};
  spot.range = 10;
  spot.attenuation0 = 1;
  spot.falloff = 1;
  spot.theta = spot.phi = 100.0f * 3.14159265f / 180.0f;
  Light narrowSpot = spot;
  narrowSpot.theta = 30.0f * 3.14159265f / 180.0f;
  narrowSpot.phi = 60.0f * 3.14159265f / 180.0f;
  Light shining = directional(0, 0, 0);
  shining.specular = {1, 1, 1, 1};
  Material plain;
  plain.emissive = {0.25f, 0, 0, 1};
  plain.ambient = {0, 1, 0, 1};
  plain.diffuse = {1, 0, 0, 1};
  plain.specular = {0.5f, 0.5f, 0.5f, 1};
  plain.power = 10;
  Material dark;
  dark.diffuse = {1, 0, 0, 1};
  dark.specular = {0.5f, 0.5f, 0.5f, 1};
  dark.power = 10;
  const struct {
    const char* name;
    std::vector<Light> lights;
    Material material;
    float normal[3];
    uint32_t vertexColour;
    uint32_t ambient;  // the ambient state
    bool colourVertex, localViewer;
    uint32_t expected;
  } cases[] = {
      {"no lights: emissive and ambient", {}, plain, {0, 0, -1}, 0xFF4080C0u, 0xFF008000u, true, false, 0x408000u},
      {"the vertex's diffuse by the angle", {directional(1, 1, 1)}, dark, {0, 0.8f, -0.6f}, 0xFF4080C0u, 0, true, false,
       0x264D73u},
      {"the material's diffuse", {directional(1, 1, 1)}, dark, {0, 0.8f, -0.6f}, 0xFF4080C0u, 0, false, false,
       0x990000u},
      {"two lights add", {directional(0.5f, 0, 0), directional(0, 0, 1)}, dark, {0, 0, -1}, 0xFFFFFFFFu, 0, true, false,
       0x8000FFu},
      {"a point light, attenuated", {point}, dark, {0, 0, -1}, 0xFFFFFFFFu, 0, true, false, 0xAAAAAAu},
      {"a point light out of range", {outOfRange}, dark, {0, 0, -1}, 0xFFFFFFFFu, 0, true, false, 0},
      {"inside a spot's cone", {spot}, dark, {0, 0, -1}, 0xFFFFFFFFu, 0, true, false, 0xBABABAu},
      {"outside a spot's cone", {narrowSpot}, dark, {0, 0, -1}, 0xFFFFFFFFu, 0, true, false, 0},
      {"specular along z", {shining}, dark, {0, 0, -1}, 0xFF000000u, 0, true, false, 0x808080u},
      {"specular of the local viewer", {shining}, dark, {0, 0, -1}, 0xFF000000u, 0, true, true, 0x111111u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, 0, c.vertexColour},
                         {1, 1, 0.5f, 0, 0, 0, c.vertexColour},
                         {1, -1, 0.5f, 0, 0, 0, c.vertexColour},
                         {-1, -1, 0.5f, 0, 0, 0, c.vertexColour}};
    for (LitVertex& vertex : quad) std::memcpy(&vertex.nx, c.normal, sizeof c.normal);
    VertexBuffer* vb = Vertices(quad, sizeof quad);
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetFVF(kFvfXyz | kFvfNormal | kFvfDiffuse);
    d->SetStreamSource(0, vb, 0, sizeof(LitVertex));
    for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(d->LightEnable(i, 0), kOk);
    for (uint32_t i = 0; i < c.lights.size(); ++i) {
      ASSERT_EQ(d->SetLight(i * 2, &c.lights[i]), kOk);  // any indices
      ASSERT_EQ(d->LightEnable(i * 2, 1), kOk);
    }
    ASSERT_EQ(d->SetMaterial(&c.material), kOk);
    d->SetRenderState(kRsAmbient, c.ambient);
    d->SetRenderState(kRsColorVertex, c.colourVertex);
    d->SetRenderState(kRsLocalViewer, c.localViewer);
    d->SetRenderState(kRsSpecularEnable, 1);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    ASSERT_EQ(d->EndScene(), kOk);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    const uint32_t shown = d->ImplicitSwapChain()->Front().pixels[240 * 640 + 320];
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>(shown >> shift & 255), static_cast<int>(c.expected >> shift & 255), 3)
          << std::hex << shown;
    vb->Release();
  }
}

// Fixed function's user clip planes cut in world space (programs' cut in
// their clip space); vertices already on screen are not cut.
TEST_F(GlExecutorSceneTest, FixedFunctionClipPlanesCutInWorldSpace) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  const Vertex vertices[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                              {1, -1, 0.5f, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 0}};
  const ScreenVertex onScreen[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF00FF00u, 0, 0},
                                    {639.5f, -0.5f, 0.5f, 1, 0xFF00FF00u, 0, 0},
                                    {639.5f, 99.5f, 0.5f, 1, 0xFF00FF00u, 0, 0},
                                    {-0.5f, 99.5f, 0.5f, 1, 0xFF00FF00u, 0, 0}};
  VertexBuffer* vb = nullptr;
  VertexBuffer* screenVb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  ASSERT_EQ(d->CreateVertexBuffer(sizeof onScreen, kUsageWriteOnly, 0, kPoolManaged, &screenVb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, vertices, sizeof vertices);
  vb->Unlock();
  ASSERT_EQ(screenVb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, onScreen, sizeof onScreen);
  screenVb->Unlock();
  // The projection halves x: world x in -1..1 lies in the screen's middle
  // half. The plane keeps world x <= 0.5, which is screen x <= 0.25.
  Matrix projection{};
  projection.m[0][0] = 0.5f;
  projection.m[1][1] = projection.m[2][2] = projection.m[3][3] = 1.0f;
  const float plane[4] = {-1.0f, 0.0f, 0.0f, 0.5f};
  ASSERT_EQ(d->SetClipPlane(0, plane), kOk);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsLighting, 0);  // the vertices' own colours
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetTransform(kTransformProjection, &projection);
  d->SetRenderState(kRsClipPlaneEnable, 1);
  d->SetFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  d->SetFVF(kScreenFvf);
  d->SetStreamSource(0, screenVb, 0, sizeof(ScreenVertex));
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  EXPECT_EQ(frame[300 * 640 + 240], 0xFFFFFFFFu);  // world x -0.5
  EXPECT_EQ(frame[300 * 640 + 440], 0xFF000000u);  // world x 0.75: cut
  EXPECT_EQ(frame[300 * 640 + 600], 0xFF000000u);  // outside the quad
  EXPECT_EQ(frame[50 * 640 + 600], 0xFF00FF00u);   // on screen: not cut
  for (Object* object : std::initializer_list<Object*>{vb, screenVb}) object->Release();
}

// Block-compressed textures sample alike whether GL takes them as they lie
// (its S3TC extension) or our decoder expands them: DXT1's transparent
// texel of a three-colour block, DXT3's explicit and DXT5's interpolated
// alpha. Each 4 x 4 texture is drawn texel for texel, once as it is and once
// with its alpha replicated into the colour.
TEST_F(GlExecutorSceneTest, BlockCompressedTexturesSampleAlikeTakenOrDecoded) {
  // Row after row the same: DXT1 blue, red, their middle, transparent;
  // DXT3 white with alpha 0, 5, 10, 15 (of 15); DXT5 green with alpha 255,
  // 0, 6/7 and 1/7 of the way in the first row, 255 below.
  const uint8_t dxt1[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
  const uint8_t dxt3[16] = {0x50, 0xFA, 0x50, 0xFA, 0x50, 0xFA, 0x50, 0xFA,
                            0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
  const uint8_t dxt5[16] = {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
  const struct {
    uint32_t format;
    const uint8_t* block;
    size_t size;
    uint32_t colours[4];
    uint32_t alphas[4];
  } textures[] = {
      {kFormatDXT1, dxt1, sizeof dxt1, {0x0000FFu, 0xFF0000u, 0x800080u, 0}, {255, 255, 255, 0}},
      {kFormatDXT3, dxt3, sizeof dxt3, {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu}, {0, 0x55, 0xAA, 0xFF}},
      {kFormatDXT5, dxt5, sizeof dxt5, {0x00FF00u, 0x00FF00u, 0x00FF00u, 0x00FF00u}, {255, 0, 219, 36}},
  };
  for (const bool decode : {false, true}) {
    SCOPED_TRACE(decode ? "decoded" : "taken as they lie");
    if (decode) setenv("VT_GL_DECODE_BLOCKS", "1", 1);
    AdapterConfig config;
    config.executor = kExecutorGl;
    Device* d = Make(config);
    ASSERT_NE(d, nullptr);
    std::vector<Texture*> made;
    for (const auto& t : textures) {
      Texture* texture = nullptr;
      ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, t.format, kPoolManaged, &texture), kOk);
      LockedRect locked;
      ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
      std::memcpy(locked.bits, t.block, t.size);
      texture->UnlockRect(0);
      made.push_back(texture);
    }
    // Quads at x 0, 10, 20: the texture in the top row, its alpha at y 10.
    std::vector<ScreenVertex> quads;
    for (float x : {-0.5f, 9.5f, 19.5f})
      for (float y : {-0.5f, 9.5f}) {
        quads.push_back({x, y, 0.5f, 1, 0xFFFFFFFFu, 0, 0});
        quads.push_back({x + 4, y, 0.5f, 1, 0xFFFFFFFFu, 1, 0});
        quads.push_back({x + 4, y + 4, 0.5f, 1, 0xFFFFFFFFu, 1, 1});
        quads.push_back({x, y + 4, 0.5f, 1, 0xFFFFFFFFu, 0, 1});
      }
    VertexBuffer* vb = nullptr;
    const uint32_t bytes = static_cast<uint32_t>(quads.size() * sizeof(ScreenVertex));
    ASSERT_EQ(d->CreateVertexBuffer(bytes, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, quads.data(), bytes);
    vb->Unlock();
    setenv("VT_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF404040u, 1.0f, 0);
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    d->SetTextureStageState(0, 1, 2);  // select the first argument
    for (uint32_t i = 0; i < made.size(); ++i) {
      d->SetTexture(0, made[i]);
      for (const uint32_t argument : {2u, 0x22u}) {  // the texture; its alpha replicated
        d->SetTextureStageState(0, 2, argument);
        EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, i * 8 + (argument == 2 ? 0 : 4), 2), kOk);
      }
    }
    ASSERT_EQ(d->EndScene(), kOk);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("VT_DEBUG_OUTPUT");
    unsetenv("VT_GL_DECODE_BLOCKS");
    EXPECT_NE(log.find(decode ? "decodes block-compressed" : "as they lie"), std::string::npos) << log;
    const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
    for (size_t i = 0; i < made.size(); ++i) {
      for (int texel = 0; texel < 4; ++texel) {
        const uint32_t colour = frame[10 * i + texel] & 0xFFFFFFu, alpha = frame[10 * 640 + 10 * i + texel] & 255u;
        SCOPED_TRACE(testing::Message() << "texture " << i << " texel " << texel << std::hex << " colour " << colour);
        for (int shift : {0, 8, 16})
          EXPECT_NEAR(static_cast<int>(colour >> shift & 255), static_cast<int>(textures[i].colours[texel] >> shift & 255),
                      2);
        EXPECT_NEAR(static_cast<int>(alpha), static_cast<int>(textures[i].alphas[texel]), 2);
      }
    }
    for (Texture* texture : made) texture->Release();
    vb->Release();
    EXPECT_EQ(device_->Release(), 0u);
    EXPECT_EQ(adapter_->Release(), 0u);
    device_ = nullptr;
    adapter_ = nullptr;
  }
}

// Points take their size from the vertices or the size state, clamped to
// its least and greatest; as sprites their texture coordinates run across
// the square from its top left.
TEST_F(GlExecutorSceneTest, PointsHaveSizesAndSpritesTheirOwnCoordinates) {
  AdapterConfig config;
  config.executor = kExecutorGl;
  Device* d = Make(config);
  ASSERT_NE(d, nullptr);
  struct PointVertex {
    float x, y, z, rhw, size;
    uint32_t color;
    float u, v;
  };
  const PointVertex points[2] = {{100, 100, 0.5f, 1, 8, 0xFFFFFFFFu, 0, 0}, {300, 100, 0.5f, 1, 8, 0xFFFFFFFFu, 0, 0}};
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof points, kUsageWriteOnly, 0, kPoolManaged, &vb), kOk);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
  std::memcpy(data, points, sizeof points);
  vb->Unlock();
  // Red, green / blue, white.
  Texture* checker = nullptr;
  ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, &checker), kOk);
  LockedRect locked;
  ASSERT_EQ(checker->LockRect(0, &locked, nullptr, 0), kOk);
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (int row = 0; row < 2; ++row)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, texels + 2 * row, 8);
  checker->UnlockRect(0);
  const auto bits = [](float value) {
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
  };
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetFVF(kFvfXyzRhw | 0x20 /* point size */ | kFvfDiffuse | kFvfTex1);
  d->SetStreamSource(0, vb, 0, sizeof(PointVertex));
  d->SetTexture(0, checker);
  d->SetRenderState(kRsPointSpriteEnable, 1);
  EXPECT_EQ(d->DrawPrimitive(kPrimitivePointList, 0, 1), kOk);
  // Not a sprite, and no larger than 2: the coordinates' texel (red).
  d->SetRenderState(kRsPointSpriteEnable, 0);
  d->SetRenderState(kRsPointSizeMax, bits(2.0f));
  EXPECT_EQ(d->DrawPrimitive(kPrimitivePointList, 1, 1), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
  ASSERT_EQ(frame.size(), 640u * 480u);
  const FramePixels at{frame};
  EXPECT_EQ(at(98, 98), 0xFFFF0000u);
  EXPECT_EQ(at(102, 98), 0xFF00FF00u);
  EXPECT_EQ(at(98, 102), 0xFF0000FFu);
  EXPECT_EQ(at(102, 102), 0xFFFFFFFFu);
  EXPECT_EQ(at(106, 100), 0xFF000000u);
  EXPECT_EQ(at(300, 100), 0xFFFF0000u);
  EXPECT_EQ(at(302, 100), 0xFF000000u);
  EXPECT_EQ(at(300, 102), 0xFF000000u);
  checker->Release();
  vb->Release();
}

// A pixel program's coordinate sets are a sprite's own coordinates too,
// whether fixed function or a program transforms the points (sized by the
// state), and whatever size the program reads them in; a point that is no
// sprite samples at its vertex's coordinates.
TEST_F(GlExecutorSceneTest, SpritesGivePixelProgramsTheirCoordinates) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(
      "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
      "Out main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
      "  Out o; o.position = position; o.uv = uv; return o;\n"
      "}\n");
  PixelShader* ps = PixelProgram(
      "sampler2D picture : register(s0);\n"
      "float4 main(float4 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv.xy); }\n");
  // Points at pixels (100, 100) and (300, 100) on screen; the same in clip
  // space for the program. Coordinates name the checker's red texel.
  const ScreenVertex onScreen[2] = {{100, 100, 0.5f, 1, 0xFFFFFFFFu, 0.25f, 0.25f},
                                    {300, 100, 0.5f, 1, 0xFFFFFFFFu, 0.25f, 0.25f}};
  const float toClip[2][6] = {{100.0f / 320 - 1, 1 - 100.0f / 240, 0.5f, 1, 0.25f, 0.25f},
                              {300.0f / 320 - 1, 1 - 100.0f / 240, 0.5f, 1, 0.25f, 0.25f}};
  VertexBuffer* screenVb = Vertices(onScreen, sizeof onScreen);
  VertexBuffer* clipVb = Vertices(toClip, sizeof toClip);
  const VertexElement elements[] = {{0, 0, kDeclFloat4, 0, kUsagePosition, 0},
                                    {0, 16, kDeclFloat2, 0, kUsageTexCoord, 0}, kDeclEnd};
  VertexDeclaration* declaration = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, 3, &declaration), kOk);
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  Texture* checker = TextureOf(2, 2, kFormatA8R8G8B8, texels, 8);
  float size = 8.0f;
  uint32_t sizeBits;
  std::memcpy(&sizeBits, &size, sizeof sizeBits);
  for (const bool programmed : {false, true}) {
    SCOPED_TRACE(programmed ? "vertex program" : "fixed-function vertices");
    ASSERT_EQ(d->BeginScene(), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    if (programmed) {
      d->SetVertexDeclaration(declaration);
      d->SetVertexShader(vs);
      d->SetStreamSource(0, clipVb, 0, sizeof toClip[0]);
    } else {
      d->SetFVF(kScreenFvf);
      d->SetVertexShader(nullptr);
      d->SetStreamSource(0, screenVb, 0, sizeof(ScreenVertex));
    }
    d->SetPixelShader(ps);
    d->SetTexture(0, checker);
    d->SetRenderState(kRsPointSize, sizeBits);
    d->SetRenderState(kRsPointSpriteEnable, 1);
    EXPECT_EQ(d->DrawPrimitive(kPrimitivePointList, 0, 1), kOk);
    d->SetRenderState(kRsPointSpriteEnable, 0);
    EXPECT_EQ(d->DrawPrimitive(kPrimitivePointList, 1, 1), kOk);
    ASSERT_EQ(d->EndScene(), kOk);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
    ASSERT_EQ(frame.size(), 640u * 480u);
    const FramePixels at{frame};
    EXPECT_EQ(at(98, 98), 0xFFFF0000u);
    EXPECT_EQ(at(102, 98), 0xFF00FF00u);
    EXPECT_EQ(at(98, 102), 0xFF0000FFu);
    EXPECT_EQ(at(102, 102), 0xFFFFFFFFu);
    EXPECT_EQ(at(298, 98), 0xFFFF0000u);
    EXPECT_EQ(at(302, 102), 0xFFFF0000u);
  }
  for (Object* object : std::initializer_list<Object*>{vs, ps, declaration, checker, screenVb, clipVb})
    object->Release();
}

// Shader model 3 vertex programs sample their own samplers (device
// samplers 257-260) on units apart from the pixel program's.
TEST_F(GlExecutorSceneTest, VertexProgramsSampleTheVertexSamplers) {
  AdapterConfig config;
  config.shaderMajor = 3;
  Device* d = MakeGl(config);
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(
      "sampler2D tint : register(s0);\n"
      "struct Out { float4 position : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };\n"
      "Out main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
      "  Out o; o.position = position; o.color = tex2Dlod(tint, float4(uv, 0, 0)); o.uv = uv; return o;\n"
      "}\n",
      "vs_3_0");
  PixelShader* ps = PixelProgram(
      "sampler2D picture : register(s0);\n"
      "float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR { return color * tex2D(picture, uv); }\n",
      "ps_3_0");
  const float quad[4][6] = {{-1, 1, 0.5f, 1, 0.5f, 0.5f}, {1, 1, 0.5f, 1, 0.5f, 0.5f},
                            {1, -1, 0.5f, 1, 0.5f, 0.5f}, {-1, -1, 0.5f, 1, 0.5f, 0.5f}};
  VertexBuffer* vb = Vertices(quad, sizeof quad);
  const VertexElement elements[] = {{0, 0, kDeclFloat4, 0, kUsagePosition, 0},
                                    {0, 16, kDeclFloat2, 0, kUsageTexCoord, 0}, kDeclEnd};
  VertexDeclaration* declaration = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, 3, &declaration), kOk);
  const uint32_t tint = 0xFF80FF40u, picture = 0xFFFF80FFu;
  Texture* tintTexture = TextureOf(1, 1, kFormatA8R8G8B8, &tint, 4);
  Texture* pictureTexture = TextureOf(1, 1, kFormatA8R8G8B8, &picture, 4);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetVertexDeclaration(declaration);
  d->SetVertexShader(vs);
  d->SetPixelShader(ps);
  d->SetStreamSource(0, vb, 0, sizeof quad[0]);
  ASSERT_EQ(d->SetTexture(kVertexSampler0, tintTexture), kOk);
  ASSERT_EQ(d->SetTexture(0, pictureTexture), kOk);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  const uint32_t shown = d->ImplicitSwapChain()->Front().pixels[240 * 640 + 320];
  const uint32_t expected = 0x808040u;  // the two texels' product
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>(shown >> shift & 255), static_cast<int>(expected >> shift & 255), 2) << std::hex << shown;
  for (Object* object : std::initializer_list<Object*>{vs, ps, vb, declaration, tintTexture, pictureTexture})
    object->Release();
}

// Constants are declared in any order and may share registers (a shared
// file's constant and a program's own at the same register): each reads
// its register's value. Both stages declare theirs out of register order,
// with one register named twice.
TEST_F(GlExecutorSceneTest, ConstantsReadTheirRegistersWhateverTheirOrderOrSharing) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(
      "float4 Lift : register(c6);\n"
      "float4 Place[2] : register(c1);\n"
      "float4 Same : register(c1);\n"
      "struct Out { float4 position : POSITION; float4 color : COLOR0; };\n"
      "Out main(float4 position : POSITION) { Out o; o.position = position; o.color = Lift + Place[1] + Same; return o; }\n");
  PixelShader* ps = PixelProgram(
      "float4 Tint : register(c3);\n"
      "float4 Base : register(c0);\n"
      "float4 Also : register(c3);\n"
      "float4 main(float4 color : COLOR0) : COLOR { return color * Tint + Base * Also.a; }\n");
  const float vertexConstants[6][4] = {{9, 9, 9, 9}, {0.25f, 0, 0, 0}, {0, 0.25f, 0, 0},
                                       {9, 9, 9, 9}, {9, 9, 9, 9},    {9, 9, 9, 9}};
  const float lift[4] = {0, 0, 0.25f, 1};
  const float pixelConstants[4][4] = {{0, 0.25f, 0.5f, 0}, {9, 9, 9, 9}, {9, 9, 9, 9}, {1, 1, 1, 1}};
  // (0.25, 0.25, 0.25) from the vertex stage, plus (0, 0.25, 0.5) in the
  // pixel stage.
  ExpectProgramsCentre(vs, ps, [&](Device* device) {
    device->SetVertexShaderConstantF(0, &vertexConstants[0][0], 6);
    device->SetVertexShaderConstantF(6, lift, 1);
    device->SetPixelShaderConstantF(0, &pixelConstants[0][0], 4);
  }, 0x4080C0u);
}

// Programs as the artist materials generate them: a matrix constant takes
// a register per row (the compilers pack matrices by row), and a pixel
// program of profile 2 may read the fog value itself (the device's fog
// reads it too). The colour is the matrix's first column (rows 0.25, 0.5,
// 0.75), the fog value 0.5 goes to blue.
TEST_F(GlExecutorSceneTest, MatricesTakeARegisterPerRowAndPixelProgramsMayReadTheFog) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  VertexShader* vs = VertexProgram(
      "float3x4 Rows : register(c0);\n"
      "struct Out { float4 position : POSITION; float4 color : COLOR0; float fog : FOG; };\n"
      "Out main(float4 position : POSITION) {\n"
      "  Out o; o.position = position; o.color = float4(mul(Rows, float4(1, 0, 0, 0)), 1); o.fog = 0.5; return o;\n"
      "}\n");
  PixelShader* ps = PixelProgram("float4 main(float4 color : COLOR0, float fog : FOG) : COLOR { return float4(color.rg, fog, 1); }\n");
  // Read by columns, the first column would be (0.25, 9, 9).
  const float rows[4][4] = {{0.25f, 9, 9, 9}, {0.5f, 9, 9, 9}, {0.75f, 9, 9, 9}, {9, 9, 9, 9}};
  ExpectProgramsCentre(vs, ps, [&](Device* device) { device->SetVertexShaderConstantF(0, &rows[0][0], 4); },
                       0x408080u);
}

// A second render target that the pixel program does not write keeps what
// it held (GL would leave it undefined): the G-buffer beside a draw whose
// program writes only its colour.
TEST_F(GlExecutorSceneTest, ATargetThePixelProgramDoesNotWriteKeepsItsContents) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1}, {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1}};
  VertexBuffer* vb = Vertices(quad, sizeof quad);
  PixelShader* ps = PixelProgram("float4 main() : COLOR { return float4(1, 0, 0, 1); }\n");
  Surface* colour = nullptr;
  Surface* second = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(64, 64, kFormatA8R8G8B8, 0, 0, 1, &colour), kOk);
  ASSERT_EQ(d->CreateRenderTarget(64, 64, kFormatA8R8G8B8, 0, 0, 1, &second), kOk);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  ASSERT_EQ(d->SetRenderTarget(0, second), kOk);
  d->Clear(0, nullptr, kClearTarget, 0xFF204060u, 1.0f, 0);
  ASSERT_EQ(d->SetRenderTarget(0, colour), kOk);
  ASSERT_EQ(d->SetRenderTarget(1, second), kOk);
  d->SetFVF(kScreenFvf);
  d->SetPixelShader(ps);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  for (Surface* target : {colour, second}) {
    LockedRect locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    const uint32_t pixel = static_cast<const uint32_t*>(locked.bits)[32 * (locked.pitch / 4) + 32];
    EXPECT_EQ(pixel, target == colour ? 0xFFFF0000u : 0xFF204060u) << std::hex << pixel;
    target->UnlockRect();
  }
  for (Object* object : std::initializer_list<Object*>{colour, second, ps, vb}) object->Release();
}

// A multisampled target (with its multisampled depth) is drawn with its
// samples and resolved when read: an edge across pixels gives them shares
// of both colours; pixels inside and outside keep theirs, and the cleared
// pixels taken to the samples first stay as cleared.
TEST_F(GlExecutorSceneTest, MultisampledTargetsResolveTheirEdges) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  // A triangle over the top-left half of a 64 x 64 target (the diagonal
  // x + y = 64).
  const ScreenVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                    {0, 64, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
  VertexBuffer* vb = Vertices(triangle, sizeof triangle);
  Surface* target = nullptr;
  Surface* depth = nullptr;
  Surface* copy = nullptr;
  ASSERT_EQ(d->CreateRenderTarget(64, 64, kFormatA8R8G8B8, 4, 0, 0, &target), kOk);
  ASSERT_EQ(d->CreateDepthStencilSurface(64, 64, kFormatD24S8, 4, 0, 0, &depth), kOk);
  ASSERT_EQ(d->CreateRenderTarget(64, 64, kFormatA8R8G8B8, 0, 0, 1, &copy), kOk);
  ASSERT_EQ(d->BeginScene(), kOk);
  ASSERT_EQ(d->SetRenderTarget(0, target), kOk);
  ASSERT_EQ(d->SetDepthStencilSurface(depth), kOk);
  d->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0);
  const Rect corner = {48, 0, 64, 8};
  d->Clear(1, &corner, kClearTarget, 0xFF0000FFu, 1.0f, 0);
  d->SetRenderState(kRsZEnable, 1);
  d->SetRenderState(kRsCullMode, 1);  // none
  d->SetFVF(kScreenFvf);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  d->SetTextureStageState(0, 1, 2);  // the diffuse colour
  d->SetTextureStageState(0, 2, 0);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->StretchRect(target, nullptr, copy, nullptr, kFilterPoint), kOk);
  LockedRect locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, kLockReadOnly), kOk);
  const auto at = [&](int x, int y) {
    return static_cast<const uint32_t*>(locked.bits)[y * (locked.pitch / 4) + x] & 0xFFFFFFu;
  };
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  EXPECT_EQ(at(60, 60), 0u);
  EXPECT_EQ(at(62, 6), 0x0000FFu);  // the cleared corner, beyond the edge
  int shared = 0;
  for (int x = 0; x < 64; ++x) {
    const uint32_t green = at(x, 32) >> 8 & 255;
    if (green > 16 && green < 239) ++shared;
  }
  EXPECT_GE(shared, 1) << "no pixel of row 32 shares the two colours";
  copy->UnlockRect();
  for (Object* object : std::initializer_list<Object*>{target, depth, copy, vb}) object->Release();
}

// Formats without alpha (X8R8G8B8, X1R5G5B5) read alpha 1, whatever their
// unused bits hold: a target blends with destination alpha 1 after a draw
// wrote alpha 0 there, and a texture whose unused bits are 0 samples alpha 1.
TEST_F(GlExecutorSceneTest, FormatsWithoutAlphaReadAlphaOne) {
  const struct {
    uint32_t format;
    uint32_t bytes;
    uint32_t colourMask;   // the colour bits of a pixel
    uint32_t texel;        // black, unused bits 0
  } formats[] = {{kFormatX8R8G8B8, 4, 0xFFFFFFu, 0x00000000u}, {kFormatX1R5G5B5, 2, 0x7FFFu, 0x0000u}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    AdapterConfig config;
    config.renderTargetFormats.push_back(kFormatX1R5G5B5);
    Device* d = MakeGl(config);
    ASSERT_NE(d, nullptr);
    // The whole 100 x 100 target, then its left half.
    const ScreenVertex quads[8] = {
        {-0.5f, -0.5f, 0.5f, 1, 0x00FFFFFFu, 0, 0}, {99.5f, -0.5f, 0.5f, 1, 0x00FFFFFFu, 1, 0},
        {99.5f, 99.5f, 0.5f, 1, 0x00FFFFFFu, 1, 1}, {-0.5f, 99.5f, 0.5f, 1, 0x00FFFFFFu, 0, 1},
        {-0.5f, -0.5f, 0.5f, 1, 0x00FFFFFFu, 0, 0}, {49.5f, -0.5f, 0.5f, 1, 0x00FFFFFFu, 1, 0},
        {49.5f, 99.5f, 0.5f, 1, 0x00FFFFFFu, 1, 1}, {-0.5f, 99.5f, 0.5f, 1, 0x00FFFFFFu, 0, 1}};
    VertexBuffer* vb = Vertices(quads, sizeof quads);
    Texture* texture = TextureOf(1, 1, f.format, &f.texel, f.bytes);
    Surface* target = nullptr;
    ASSERT_EQ(d->CreateRenderTarget(100, 100, f.format, 0, 0, 1, &target), kOk);
    ASSERT_EQ(d->BeginScene(), kOk);
    ASSERT_EQ(d->SetRenderTarget(0, target), kOk);
    d->SetRenderState(kRsZEnable, 0);
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    // White with alpha 0 written, then white blended by the target's alpha.
    d->SetTextureStageState(0, 1, 2);  // colour: the diffuse colour
    d->SetTextureStageState(0, 2, 0);
    d->SetTextureStageState(0, 4, 2);  // alpha: the diffuse alpha
    d->SetTextureStageState(0, 5, 0);
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    d->SetRenderState(kRsAlphaBlendEnable, 1);
    d->SetRenderState(kRsSrcBlend, 7);   // destination alpha
    d->SetRenderState(kRsDestBlend, 1);  // zero
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
    // The left half: the complement of the texture's alpha (black if it
    // reads 1).
    d->SetRenderState(kRsAlphaBlendEnable, 0);
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, 2, 0x32);  // the texture, alpha replicated, complemented
    EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 4, 2), kOk);
    ASSERT_EQ(d->EndScene(), kOk);
    LockedRect locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    const auto pixel = [&](int x) {
      uint32_t value = 0;
      std::memcpy(&value, static_cast<const uint8_t*>(locked.bits) + 50 * locked.pitch + x * f.bytes, f.bytes);
      return value & f.colourMask;
    };
    EXPECT_EQ(pixel(75), f.colourMask);  // blended white
    EXPECT_EQ(pixel(25), 0u);            // the texture's alpha read 1
    target->UnlockRect();
    for (Object* object : std::initializer_list<Object*>{target, texture, vb}) object->Release();
    Unmake();
  }
}

// The scissor test keeps draws and clears inside its rectangle; binding
// render target 0 sets the rectangle to the whole target, and an empty
// rectangle keeps nothing.
TEST_F(GlExecutorSceneTest, TheScissorTestKeepsDrawsAndClearsInItsRectangle) {
  Device* d = MakeGl();
  ASSERT_NE(d, nullptr);
  const ScreenVertex screen[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {639.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                  {639.5f, 479.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {-0.5f, 479.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
  VertexBuffer* vb = Vertices(screen, sizeof screen);
  Surface* back = nullptr;
  ASSERT_EQ(d->GetBackBuffer(0, 0, kBackBufferMono, &back), kOk);
  ASSERT_EQ(d->BeginScene(), kOk);
  d->SetRenderState(kRsZEnable, 0);
  d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetFVF(kScreenFvf);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  d->SetRenderState(kRsScissorTestEnable, 1);
  const Rect clearRect = {10, 10, 50, 50}, drawRect = {100, 200, 300, 220}, inverted = {400, 400, 300, 300};
  ASSERT_EQ(d->SetScissorRect(&clearRect), kOk);
  d->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0);
  ASSERT_EQ(d->SetScissorRect(&drawRect), kOk);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->SetScissorRect(&inverted), kOk);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  {
    const std::vector<uint32_t>& frame = d->ImplicitSwapChain()->Front().pixels;
    ASSERT_EQ(frame.size(), 640u * 480u);
    const FramePixels at{frame};
    EXPECT_EQ(at(10, 10), 0xFFFF0000u);
    EXPECT_EQ(at(49, 49), 0xFFFF0000u);
    EXPECT_EQ(at(50, 30), 0xFF000000u);
    EXPECT_EQ(at(100, 200), 0xFFFFFFFFu);
    EXPECT_EQ(at(299, 219), 0xFFFFFFFFu);
    EXPECT_EQ(at(300, 210), 0xFF000000u);
    EXPECT_EQ(at(200, 220), 0xFF000000u);
    EXPECT_EQ(at(99, 210), 0xFF000000u);
    EXPECT_EQ(at(350, 350), 0xFF000000u);
  }
  // Binding the target again takes the whole of it.
  ASSERT_EQ(d->BeginScene(), kOk);
  ASSERT_EQ(d->SetRenderTarget(0, back), kOk);
  EXPECT_EQ(d->DrawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  ASSERT_EQ(d->EndScene(), kOk);
  ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(d->ImplicitSwapChain()->Front().pixels[479 * 640 + 639], 0xFFFFFFFFu);
  back->Release();
  vb->Release();
}

// The scene against the picture kept in the repository
// (platform/Graphics/tests/display/data/GlScene.png), within the reference
// tolerance (testsupport/ReferencePicture.h); VT_UPDATE_REFERENCES=1 writes
// it anew (see the README).
TEST_F(GlExecutorSceneTest, TheSceneMatchesItsReferencePicture) {
  std::vector<uint32_t> frame = Scene(kExecutorGl);
  ASSERT_EQ(frame.size(), 160u * 120u);
  EXPECT_TRUE(testsupport::MatchesReference(
      {160, 120, kFormatX8R8G8B8, 160 * 4, reinterpret_cast<uint8_t*>(frame.data())},
      std::string(VT_GFX_TEST_DATA) + "/GlScene.png"));
}

}  // namespace
}  // namespace gfxtest
