// The Direct3D 9 device over the headless graphics device: its lifecycle,
// loss and reset, display surfaces and modes, render states, device objects,
// draws and shader compilation, and the golden trace of a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Resource/EResource.h"
#include "base/System/ETime.h"
#include "base/Text/EStrings.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FloatControl.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/tests/GfxTestSupport.h"
#include "render/D3D9/DXResources.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Device/REFormatLists.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/GfxTrace.h"
#include "testsupport/TempGameFolder.h"

namespace {

using namespace plat::gfx;

// The adapter's modes: 32-bit 1024 x 768 and 800 x 600, a 16-bit and a
// 15-bit mode.
AdapterConfig Modes() {
  AdapterConfig config;
  config.modes = {{1024, 768, 60, kFormatX8R8G8B8},
                  {800, 600, 75, kFormatX8R8G8B8},
                  {640, 480, 60, kFormatR5G6B5},
                  {640, 480, 60, kFormatA1R5G5B5}};
  return config;
}

class DXDeviceTest : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    plat::SetDesktopSize(320, 200);
    ASSERT_GE(InitRenderEngineModule(), 0);
    dx_ = new TPCDXDevice;
  }
  void TearDown() override {
    if (dx_) {
      dx_->Release();
      EXPECT_EQ(LastLiveObjectReport().liveObjects, 0) << LastLiveObjectReport().text;
    }
    ShutdownRenderEngineModule();
    gfxtest::GfxTest::TearDown();
  }

  // Adapter, device and a current windowed display surface of the window.
  void Create(const AdapterConfig& config = Modes()) {
    SetAdapterConfig(config);
    ASSERT_EQ(dx_->InitializeAdapter(), 0);
    ASSERT_EQ(dx_->CreateDevice(window_), 0);
    ASSERT_NE(gfx(), nullptr);
    TREDisplaySurfaceRequest request;
    request.format = 4;
    request.window = window_;
    request.vsync = 1;
    ASSERT_EQ(dx_->CreateDisplaySurface(surface_, request), 0);
    ASSERT_EQ(dx_->SetDisplaySurface(Surface()), 0);
  }
  Device* gfx() const { return dx_->direct3DDevice; }
  TPCDXDisplaySurface* Surface() const { return surface_.As<TPCDXDisplaySurface>(); }
  size_t LogSize() const { return gfx()->CallLog().size(); }

  TPCDXDevice* dx_ = nullptr;
  TERef surface_;
};

void CountCall(void* counter, void*) { ++*static_cast<int*>(counter); }

TEST_F(DXDeviceTest, AdapterListsTheDesktopFirstAndCreationHappensOnce) {
  // Before the device exists a scene is refused and counts nothing.
  dx_->sceneDrawCount = 5;
  EXPECT_EQ(dx_->BeginScene(), kDeviceNotCreated);
  EXPECT_EQ(dx_->GetSceneDrawCount(), 0);
  Create();
  const std::vector<std::vector<int32_t>> listed = {
      {0, 0, 4, 60}, {1024, 768, 4, 60}, {800, 600, 4, 75}, {640, 480, 1, 60}, {640, 480, 6, 60}};
  auto modes = [&] {
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < dx_->displayModes.GetCount(); ++i) {
      const TREDisplayMode* m = dx_->displayModes.GetMode(i);
      out.push_back({m->width, m->height, m->format, m->refreshRate});
    }
    return out;
  };
  EXPECT_EQ(modes(), listed);
  EXPECT_EQ(dx_->InitializeAdapter(), kDeviceFailed);
  EXPECT_EQ(modes(), listed);

  // The device: windowed, 64 x 64, the desktop's format, hardware vertex
  // processing; the formats it takes discovered in their order.
  EXPECT_EQ(gfx()->Parameters().backBufferWidth, 64u);
  EXPECT_EQ(gfx()->Parameters().backBufferFormat, kFormatX8R8G8B8);
  EXPECT_EQ(gfx()->FocusWindow(), window_);
  std::vector<int32_t> textures;
  for (int32_t i = 0; i < dx_->textureFormats.GetCount(); ++i)
    textures.push_back(static_cast<TRETextureFormat*>(dx_->textureFormats.GetItem(i))->format);
  EXPECT_EQ(textures, (std::vector<int32_t>{1, 6, 4, 5, 13, 7, 8, 9, 10, 11, 18, 17, 23, 24}));
  std::vector<int32_t> depths(dx_->depthBufferFormats.GetItems(),
                              dx_->depthBufferFormats.GetItems() + dx_->depthBufferFormats.GetCount());
  EXPECT_EQ(depths, (std::vector<int32_t>{2, 3, 5, 6}));
  // Two and four samples, windowed and not, for each depth format.
  EXPECT_EQ(dx_->multiSampleFormats.GetCount(), 4 * 4);
  EXPECT_EQ(FindMultiSampleFormat(dx_->multiSampleFormats, 1, 2, 5), 2 * 4 + 3);  // depth 5 is the third
  EXPECT_EQ(dx_->vertexShaderMajor, 3);
  EXPECT_NE(dx_->eventQuery, nullptr);

  // A second creation only records the focus window.
  plat::WindowHandle other =
      plat::CreateWindow(0, "Gfx Test", "Other", plat::kWsOverlappedWindow, 0, 0, 10, 10, nullptr);
  Device* before = gfx();
  EXPECT_EQ(dx_->CreateDevice(other), kDeviceFailed);
  EXPECT_EQ(dx_->focusWindow, other);
  EXPECT_EQ(dx_->window, window_);
  EXPECT_EQ(gfx(), before);
}

TEST_F(DXDeviceTest, ScenesMaskFloatingPointExceptionsOnlyInTheOutermost) {
  Create();
  const uint16_t saved = GetSavedFloatControlWord();
  plat::SetFloatControlWord(saved & ~plat::kFloatExceptionMasks);
  ASSERT_EQ(dx_->BeginScene(), 0);
  EXPECT_EQ(plat::GetFloatControlWord() & plat::kFloatExceptionMasks, plat::kFloatExceptionMasks);
  // A nested scene is refused by the graphics device but still nests.
  dx_->BeginScene();
  dx_->EndScene();
  EXPECT_EQ(plat::GetFloatControlWord() & plat::kFloatExceptionMasks, plat::kFloatExceptionMasks);
  EXPECT_EQ(dx_->sceneDepth, 1);
  dx_->EndScene();
  EXPECT_EQ(dx_->sceneDepth, 0);
  EXPECT_EQ(plat::GetFloatControlWord() & plat::kFloatExceptionMasks, saved & plat::kFloatExceptionMasks);
  // An end without a scene changes nothing.
  plat::SetFloatControlWord(0x0200);
  dx_->EndScene();
  EXPECT_EQ(plat::GetFloatControlWord(), 0x0200);
  EXPECT_EQ(dx_->sceneDepth, 0);
  plat::SetFloatControlWord(saved);
}

TEST_F(DXDeviceTest, LossReleasesOnceResetRestoresAndTheSurfaceComesBack) {
  Create();
  int releases = 0;
  dx_->releaseCallbacks.Add(&releases, &CountCall);
  TREDisplaySurface* surface = Surface();
  gfx()->LoseDevice();
  // The graphics device reports the loss at the present: -4.
  EXPECT_EQ(dx_->Present(), ::kDeviceLost);
  EXPECT_EQ(dx_->TestDeviceLost(), plat::gfx::kDeviceLost);
  EXPECT_TRUE(dx_->IsReleased());
  // Known lost, a present answers -4 without presenting.
  const int64_t presents = gfx()->CallCount("SwapChain::Present");
  EXPECT_EQ(dx_->Present(), ::kDeviceLost);
  EXPECT_EQ(gfx()->CallCount("SwapChain::Present"), presents);
  EXPECT_EQ(dx_->TestDeviceLost(), plat::gfx::kDeviceLost);
  EXPECT_EQ(releases, 1);
  dx_->sceneDrawCount = 3;
  EXPECT_EQ(dx_->BeginScene(), ::kDeviceLost);
  EXPECT_EQ(dx_->GetSceneDrawCount(), 0);
  // Everything in device memory went: the swap chain, the quad and
  // immediate buffers, the back-buffer target, the event query.
  EXPECT_EQ(Surface()->swapChain, nullptr);
  EXPECT_FALSE(dx_->quadBuffer);
  EXPECT_EQ(dx_->GetBackBufferTarget(), nullptr);
  EXPECT_EQ(gfx()->LiveDeviceMemoryObjects(), 0);

  // Making the surface current while lost makes no device memory, which
  // would only keep the reset from succeeding.
  EXPECT_EQ(dx_->SetDisplaySurface(surface), 0);
  EXPECT_EQ(dx_->GetBackBufferTarget(), nullptr);
  // The reset succeeds only because nothing in device memory is held.
  gfx()->AllowReset();
  EXPECT_EQ(dx_->TestDeviceLost(), 0);
  EXPECT_FALSE(dx_->IsReleased());
  EXPECT_EQ(dx_->currentDisplaySurface, surface);
  ASSERT_NE(Surface()->swapChain, nullptr);
  EXPECT_TRUE(dx_->quadBuffer);
  ASSERT_NE(dx_->GetBackBufferTarget(), nullptr);
  EXPECT_EQ(dx_->GetBackBufferTarget()->width, 640);
  EXPECT_EQ(gfx()->RenderStateAt(kRsAlphaFunc), 7u);  // the states went up again
  EXPECT_EQ(dx_->Present(), 0);
  EXPECT_EQ(gfx()->CallCount("SwapChain::Present"), presents + 1);
}

TEST_F(DXDeviceTest, DisplaySurfacesModesGammaAndScreenshots) {
  Create();
  // Width 0: the window's size, from the swap chain.
  EXPECT_EQ(Surface()->width, 640);
  EXPECT_EQ(Surface()->height, 480);
  EXPECT_FLOAT_EQ(dx_->aspect, 640.0f / 480.0f);
  EXPECT_EQ(Surface()->refreshRate, 0);
  // A request no mode matches makes nothing.
  TREDisplaySurfaceRequest odd;
  odd.width = 1000;
  odd.height = 700;
  odd.format = 4;
  odd.window = window_;
  TERef none;
  const int32_t surfaces = dx_->displaySurfaces.GetCount();
  EXPECT_EQ(dx_->CreateDisplaySurface(none, odd), kDeviceFailed);
  EXPECT_EQ(dx_->displaySurfaces.GetCount(), surfaces);
  EXPECT_FALSE(none);

  // Gamma 1.0 is the identity: i x 65535 / 255.
  dx_->ApplyGammaRamp();
  EXPECT_EQ(gfx()->Gamma().red[255], 65535);
  EXPECT_EQ(gfx()->Gamma().green[1], 257);
  EXPECT_EQ(gfx()->Gamma().blue[128], 32896);

  // Screenshots take the first free number, a real bitmap of the screen.
  testsupport::TempGameFolder folder;
  for (const char* name : {"C:\\Shot 0000.bmp", "C:\\Shot 0001.bmp"}) {
    const plat::FileHandle file =
        plat::OpenFile(name, plat::kAccessWrite, 0, plat::FileCreation::CreateAlways);
    ASSERT_NE(file, plat::kInvalidFile);
    plat::CloseFile(file);
  }
  ASSERT_EQ(dx_->BeginScene(), 0);
  ASSERT_EQ(dx_->SetRenderTargetMask(0), 0);
  ASSERT_EQ(dx_->BeginRenderTarget(dx_->GetBackBufferTarget(), TREBindingRecord{1, 0xFF0000FFu}), 0);
  dx_->EndScene();
  ASSERT_EQ(dx_->Present(), 0);
  ASSERT_EQ(dx_->SaveScreenshot("C:\\Shot"), 0);
  const plat::FileHandle file =
      plat::OpenFile("C:\\Shot 0002.bmp", plat::kAccessRead, plat::kShareRead, plat::FileCreation::OpenExisting);
  ASSERT_NE(file, plat::kInvalidFile);
  std::vector<uint8_t> bytes(plat::GetFileSize(file));
  uint32_t read = 0;
  plat::ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &read);
  plat::CloseFile(file);
  Image image;
  ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), &image), kOk);
  EXPECT_EQ(image.levels[0].width, 320);  // the desktop's size
  EXPECT_EQ(image.levels[0].height, 200);
  uint32_t pixel;
  std::memcpy(&pixel, image.levels[0].bytes.data(), 4);
  EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);  // the cleared red frame, as the screen shows it

  // Full screen: listed modes only; no display surface can be made current.
  TREDisplayMode unlisted(1024, 768, 4, 75);
  EXPECT_EQ(dx_->SetFullScreenMode(&unlisted, window_), kDeviceFailed);
  TREDisplayMode* listed = dx_->displayModes.GetMode(1);
  ASSERT_EQ(dx_->SetFullScreenMode(listed, window_), 0);
  EXPECT_EQ(dx_->GetFullScreenMode(), listed);
  EXPECT_EQ(dx_->currentDisplaySurface, nullptr);
  EXPECT_EQ(Surface()->swapChain, nullptr);  // none while full-screen
  EXPECT_EQ(gfx()->Parameters().windowed, 0u);
  EXPECT_EQ(dx_->viewport.bottom, 768);
  EXPECT_EQ(dx_->GetBackBufferTarget()->width, 1024);
  EXPECT_EQ(dx_->SetDisplaySurface(Surface()), kDeviceFailed);
  EXPECT_EQ(dx_->Present(), 0);
  // Back to windowed operation: the swap chain returns.
  ASSERT_EQ(dx_->SetWindowedMode(), 0);
  EXPECT_EQ(dx_->GetFullScreenMode(), nullptr);
  EXPECT_NE(Surface()->swapChain, nullptr);
  EXPECT_EQ(dx_->SetDisplaySurface(Surface()), 0);
}

TEST_F(DXDeviceTest, PresentWaitsForThePreviousFrameAtMostASecond) {
  static plat::FakeClock clock;
  clock = plat::FakeClock{};
  plat::InstallFakeClock(&clock);
  QueryClockFrequency();
  AdapterConfig config = Modes();
  config.queryLatencyMicroseconds = 5000000;
  // Every look at the clock lets 100 ms pass.
  config.clock = [] { return static_cast<uint64_t>(clock.count += 100000); };
  Create(config);
  const int64_t start = clock.count;
  EXPECT_EQ(dx_->Present(), 0);
  EXPECT_GT(clock.count - start, 1000000);
  EXPECT_LT(clock.count - start, 1500000);
  EXPECT_EQ(dx_->queryPending, 1);
  plat::InstallFakeClock(nullptr);
  QueryClockFrequency();
}

TEST_F(DXDeviceTest, WithoutAClockThePresentAsksThePreviousFrameOnce) {
  static plat::FakeClock none;
  none = plat::FakeClock{};
  none.frequency = 0;  // no performance counter
  plat::InstallFakeClock(&none);
  QueryClockFrequency();
  AdapterConfig config = Modes();
  config.queryLatencyMicroseconds = 5000000;
  config.clock = [] { return uint64_t{0}; };  // the query never answers
  Create(config);
  EXPECT_EQ(dx_->Present(), 0);
  EXPECT_EQ(dx_->queryPending, 1);
  plat::InstallFakeClock(nullptr);
  QueryClockFrequency();
}

TEST_F(DXDeviceTest, StatesReachTheDeviceThroughTheirTables) {
  Create();
  size_t from = LogSize();
  EXPECT_EQ(dx_->SetBlendMode(7), 0);
  EXPECT_EQ(dx_->SetBlendMode(7), 0);
  EXPECT_TRUE(testsupport::GfxTraceMatches(testsupport::GfxTrace(*gfx(), from),
                                           {"SetRenderState(27, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 4)"}));
  from = LogSize();
  EXPECT_EQ(dx_->SetBlendMode(13), kDeviceNotSupported);
  EXPECT_EQ(dx_->blendMode, 7);
  EXPECT_EQ(dx_->SetCullMode(3), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetFillMode(-1), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetTextureFilter(0, 4), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetTextureAddressMode(0, 3), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetTextureMipFilter(0, 3), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetFogMode(3), kDeviceNotSupported);
  EXPECT_EQ(dx_->SetTextureFilter(8, 0), kDeviceFailed);
  EXPECT_TRUE(testsupport::GfxTrace(*gfx(), from).empty());

  // Each value as its table gives it.
  dx_->SetCullMode(kCullClockwise);
  dx_->SetTextureFilter(2, kFilterLinearMagAnisotropicMin);
  dx_->SetTextureAddressMode(1, kAddressBorder);
  dx_->SetAlphaReference(0.5f);
  dx_->SetDepthWriteEnable(0);
  dx_->SetDepthFunction(kCompareGreater);
  dx_->SetDepthWriteEnable(1);
  dx_->SetColorWriteMaskOfTarget(2, 0x3);  // alpha and red
  dx_->SetTextureLodBias(0, -1.0f);
  EXPECT_EQ(gfx()->RenderStateAt(kRsCullMode), 2u);
  uint32_t value = 0;
  gfx()->GetSamplerState(2, kSampMinFilter, &value);
  EXPECT_EQ(value, 3u);
  gfx()->GetSamplerState(1, kSampAddressV, &value);
  EXPECT_EQ(value, 4u);
  gfx()->GetSamplerState(0, kSampMipMapLodBias, &value);
  EXPECT_EQ(value, 0xBF800000u);
  EXPECT_EQ(gfx()->RenderStateAt(kRsAlphaRef), 127u);
  EXPECT_EQ(gfx()->RenderStateAt(kRsZFunc), 5u);
  EXPECT_EQ(gfx()->RenderStateAt(kRsColorWriteEnable3), 9u);
  // Without alpha writes the target's alpha is blended away.
  dx_->SetAlphaWriteEnable(0);
  EXPECT_EQ(gfx()->RenderStateAt(kRsColorWriteEnable), 7u);
  EXPECT_EQ(gfx()->RenderStateAt(kRsSeparateAlphaBlendEnable), 1u);
  EXPECT_EQ(gfx()->RenderStateAt(kRsDestBlendAlpha), 1u);
  // The fog colour reaches the device with red and blue exchanged.
  dx_->SetFogColor(0x00332211);
  EXPECT_EQ(gfx()->RenderStateAt(kRsFogColor), 0x00112233u);
  EXPECT_FLOAT_EQ(gfx()->PixelConstants()[200 * 4 + 3], 1.0f);

  // One user clip plane at a time; planes beyond the device's are refused.
  dx_->EnableClipPlane(2, 1);
  dx_->EnableClipPlane(0, 1);
  EXPECT_EQ(gfx()->RenderStateAt(kRsClipPlaneEnable), 1u);
  EXPECT_EQ(dx_->EnableClipPlane(40, 1), kDeviceFailed);
  EXPECT_EQ(gfx()->RenderStateAt(kRsClipPlaneEnable), 1u);
}

TEST_F(DXDeviceTest, ClearsAskOnlyForWhatTheTargetHas) {
  Create();
  TERef depth;
  ASSERT_EQ(dx_->CreateDepthBuffer(depth, {640, 480, 3, 0}), 0);
  ASSERT_EQ(dx_->SetDepthBuffer(depth.As<TREDepthBuffer>()), 0);
  size_t from = LogSize();
  EXPECT_EQ(dx_->Clear(6, 0, 1.0f, 0), 0);  // depth code 3 has no stencil
  EXPECT_TRUE(testsupport::GfxTraceMatches(testsupport::GfxTrace(*gfx(), from, {"Clear"}),
                                           {"Clear(0, 0x2, 0x0, 1, 0)"}));
  ASSERT_EQ(dx_->SetDepthBuffer(nullptr), 0);
  from = LogSize();
  EXPECT_EQ(dx_->Clear(7, 0xFF0000FFu, 1.0f, 0), 0);
  EXPECT_EQ(dx_->Clear(6, 0, 1.0f, 0), kDeviceFailed);
  EXPECT_TRUE(testsupport::GfxTraceMatches(testsupport::GfxTrace(*gfx(), from, {"Clear"}),
                                           {"Clear(0, 0x1, 0xFFFF0000, 1, 0)"}));
  TPCDXDevice uncreated;
  EXPECT_EQ(uncreated.Clear(1, 0, 1.0f, 0), kDeviceNotCreated);
  EXPECT_EQ(uncreated.SetViewport({0, 1, 0, 1, 0.0f, 1.0f}), kDeviceNotCreated);
}

TEST_F(DXDeviceTest, ObjectsAreMadeOnlyInWhatTheDeviceTakes) {
  Create();
  TERef out;
  EXPECT_EQ(dx_->CreateCubeTexture(out, 128, 64, 1, 5), kDeviceNotSupported);
  EXPECT_FALSE(out);
  ASSERT_EQ(dx_->CreateCubeTexture(out, 4, 4, 1, 5), 0);
  CubeTexture* cube = out.As<TDXCubeTexture>()->GetDirect3DTexture();
  uint32_t face2, face1;
  std::memcpy(&face2, cube->FaceSurface(2, 0)->Bits(), 4);
  std::memcpy(&face1, cube->FaceSurface(1, 0)->Bits(), 4);
  EXPECT_EQ(face2 & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(face1 & 0xFFFFFF, 0x800080u);

  // Texture formats: listed ones, or 0.
  dx_->textureFormats.SetCount(0);
  TRETextureFormat* listed = new TRETextureFormat(5);
  dx_->textureFormats.Add(listed);
  listed->Release();
  EXPECT_EQ(dx_->CreateTexture(out, {8, 8, 1, 1}), kDeviceNotSupported);
  EXPECT_NE(dx_->CreateTexture(out, {8, 8, 0, 1}), kDeviceNotSupported);
  ASSERT_EQ(dx_->CreateTexture(out, {8, 8, 5, 1}), 0);
  EXPECT_EQ(out.As<TDXTexture>()->GetDirect3DTexture()->GetPool(), kPoolManaged);

  // A render target with a key already made is handed out as it is.
  TRERenderTargetRequest request;
  request.name = "Shared";
  request.width = 32;
  request.height = 32;
  request.colorFormat = 5;
  request.depthFormat = 2;
  request.extraColorOutputs = 1;
  request.sharing = 1;
  TERef first, second;
  ASSERT_EQ(dx_->CreateRenderTarget(first, request), 0);
  const TRERenderTarget* target = first.As<TRERenderTarget>();
  ASSERT_NE(target->GetAuxiliaryTexture3(), nullptr);
  EXPECT_EQ(target->GetDepthBuffer()->format, 2);
  const int32_t textures = dx_->textures.GetCount();
  const size_t from = LogSize();
  ASSERT_EQ(dx_->CreateRenderTarget(second, request), 0);
  EXPECT_EQ(second.Get(), first.Get());
  EXPECT_EQ(dx_->textures.GetCount(), textures);
  EXPECT_TRUE(testsupport::GfxTrace(*gfx(), from).empty());
  // Multisampled: a render surface and no colour texture.
  request.multiSample = 1;
  request.sharing = -1;
  ASSERT_EQ(dx_->CreateRenderTarget(second, request), 0);
  EXPECT_NE(second.As<TRERenderTarget>()->GetRenderSurface(), nullptr);
  EXPECT_EQ(second.As<TRERenderTarget>()->GetColorTexture(), nullptr);

  // A depth code the device does not list.
  EXPECT_EQ(dx_->CreateDepthBuffer(out, {16, 16, 7, 0}), kDeviceFailed);
  EXPECT_FALSE(out);
}

TEST_F(DXDeviceTest, QuadsWrapTheirBufferWithADiscard) {
  Create();
  TERef texture;
  ASSERT_EQ(dx_->CreateTexture(texture, {16, 16, 5, 1}), 0);
  ASSERT_EQ(dx_->SetTexture(0, texture.As<TRETexture>()), 0);
  ASSERT_EQ(dx_->BeginScene(), 0);
  const TRERectF source = {0, 0, 16, 16}, target = {0, 0, 100, 50};
  const std::string id = "#" + std::to_string(dx_->quadBuffer.As<TDXVertexBuffer>()->GetDirect3DBuffer()->Id());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(dx_->DrawScreenQuad(source, target, 0.5f), 0);
  EXPECT_GE(gfx()->FindCall("Lock(" + id + ", 6048, 96, 0x1000)"), 0);  // position 252
  EXPECT_EQ(gfx()->FindCall("Lock(" + id + ", 0, 96, 0x2800)"), -1);
  EXPECT_EQ(dx_->quadPosition, 256);
  ASSERT_EQ(dx_->DrawScreenQuad(source, target, 0.5f), 0);
  EXPECT_GE(gfx()->FindCall("Lock(" + id + ", 0, 96, 0x2800)"), 0);
  EXPECT_EQ(dx_->quadPosition, 4);
  EXPECT_EQ(dx_->GetSceneDrawCount(), 65);
  // The last quad: a strip of two from 0, pre-transformed, half a pixel in.
  const DrawRecord& draw = gfx()->DrawRecords().back();
  EXPECT_EQ(draw.primitiveType, plat::gfx::kPrimitiveTriangleStrip);
  EXPECT_EQ(draw.startVertex, 0u);
  EXPECT_EQ(draw.fvf, kFvfXyzRhw | kFvfTex1);
  float corner[6];
  std::memcpy(corner, dx_->quadBuffer.As<TDXVertexBuffer>()->GetDirect3DBuffer()->Bytes() + 3 * 24, sizeof corner);
  EXPECT_FLOAT_EQ(corner[0], 99.5f);
  EXPECT_FLOAT_EQ(corner[1], 49.5f);
  EXPECT_FLOAT_EQ(corner[4], 1.0f);
  dx_->EndScene();
  // Without a stage-0 texture nothing is drawn.
  dx_->SetTexture(0, nullptr);
  EXPECT_EQ(dx_->DrawScreenQuad(source, target, 0.5f), kDeviceFailed);
}

TEST_F(DXDeviceTest, TheFixedFunctionPathDoesNotHideALaterDeclaration) {
  Create();
  TERef declaration;
  ASSERT_EQ(CreateVertexDeclarationFromCodes(dx_, declaration, dx_->dynamicFormat.GetCodes(),
                                             dx_->dynamicFormat.GetCount()),
            0);
  auto* dxDeclaration = declaration.As<TDXVertexDeclaration>();
  ASSERT_NE(dxDeclaration, nullptr);
  // Position, texture coordinates and a colour.
  const std::vector<VertexElement> elements = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0},
                                               {0, 12, kDeclFloat2, 0, kUsageTexCoord, 0},
                                               {0, 20, kDeclColor, 0, kUsageColor, 0}};
  EXPECT_EQ(dxDeclaration->declaration->Elements(), elements);
  ASSERT_EQ(dx_->SetVertexDeclaration(dxDeclaration), 0);
  EXPECT_EQ(gfx()->Declaration(), dxDeclaration->declaration);
  // A pre-transformed buffer without a vertex shader takes the fixed path.
  ASSERT_EQ(dx_->SetVertexBuffer(0, dx_->quadBuffer.As<TREVertexBuffer>()), 0);
  EXPECT_EQ(gfx()->Fvf(), kFvfXyzRhw | kFvfTex1);
  ASSERT_EQ(dx_->SetVertexDeclaration(dxDeclaration), 0);
  EXPECT_EQ(gfx()->Declaration(), dxDeclaration->declaration);
}

TEST_F(DXDeviceTest, ShaderSourceCompilesWithItsIncludes) {
  Create();
  TEResourceList includes;
  auto include = [&](const char* name, const char* text) {
    auto* resource = new TREIncludeShaderResource;
    resource->SetSecondName(name);
    resource->includeText = text;
    includes.Add(resource);
    resource->Release();
  };
  include("common.h", "#error the first one\n");
  include("Common.H", "float4 Tint;\n");
  TEStringList sink;
  TERef shader;
  // The later resource of a name is used, in any letter case.
  ASSERT_EQ(dx_->CompileVertexShader(shader, "#include \"COMMON.h\"\nfloat4 main() : POSITION { return Tint; }\n",
                                     &includes, &sink),
            0);
  EXPECT_EQ(sink.GetCount(), 0);
  ASSERT_NE(shader.As<TDXVertexShader>(), nullptr);
  EXPECT_EQ(shader.As<TDXVertexShader>()->shader->Version(), VertexShaderVersion(2, 0));
  EXPECT_EQ(dx_->vertexShaders.GetCount(), 1);

  // A warning fails the compile; its line reaches the sink.
  Blob* code = nullptr;
  EXPECT_EQ(dx_->CompileShader("#warning careful\r\nfloat4 main() { return 0; }", &includes, &code, 0, &sink),
            kDeviceFailed);
  ASSERT_EQ(sink.GetCount(), 1);
  EXPECT_STREQ(sink.GetItem(0)->CStr(), "memory(1): warning: careful");
  ASSERT_NE(code, nullptr);  // the code the compiler made stays the caller's
  plat::gfx::ext::ShaderSource carried;
  EXPECT_TRUE(plat::gfx::ext::FindShaderSource(code->GetBufferPointer(), code->GetBufferSize(), &carried));
  code->Release();
  // A missing include is the compiler's message.
  sink.SetCount(0);
  EXPECT_EQ(dx_->CompilePixelShader(shader, "#include \"none.h\"\nfloat4 main() { return 0; }", &includes, &sink),
            kDeviceFailed);
  EXPECT_FALSE(shader);
  ASSERT_EQ(sink.GetCount(), 1);
  EXPECT_NE(std::string(sink.GetItem(0)->CStr()).find("none.h"), std::string::npos);

  // An include resource that names itself twice ends the compile at the
  // compiler's bound on includes.
  include("twice.h", "#include \"twice.h\"\n#include \"twice.h\"\n");
  sink.SetCount(0);
  EXPECT_EQ(dx_->CompilePixelShader(shader, "#include \"twice.h\"\nfloat4 main() { return 0; }", &includes, &sink),
            kDeviceFailed);
  bool bounded = false;
  for (int32_t i = 0; i < sink.GetCount(); ++i)
    bounded = bounded || std::string(sink.GetItem(i)->CStr()).find("too many includes") != std::string::npos;
  EXPECT_TRUE(bounded);

  // No include list, or no source.
  sink.SetCount(0);
  EXPECT_EQ(dx_->CompileShader("float4 main() { return 0; }", nullptr, &code, 1, &sink), kDeviceFailed);
  EXPECT_EQ(dx_->CompileShader(nullptr, &includes, &code, 1, nullptr), kDeviceFailed);
  ASSERT_EQ(sink.GetCount(), 1);
  EXPECT_STREQ(sink.GetItem(0)->CStr(), "Internal error: Invalid parameter!");
  // The second compiler does not exist here.
  EXPECT_EQ(dx_->CompileVertexShaderAlternate(shader, "float4 main() { return 0; }", &includes, &sink),
            kDeviceFailed);

  // Versions as the device reported them.
  dx_->vertexShaderMajor = 2;
  dx_->vertexShaderMinor = 0;
  dx_->pixelShaderMajor = 3;
  dx_->pixelShaderMinor = 0;
  sink.SetCount(0);
  EXPECT_EQ(dx_->ReportShaderVersions(&sink), 0);
  ASSERT_EQ(sink.GetCount(), 2);
  EXPECT_STREQ(sink.GetItem(0)->CStr(), "Vertex Shader Version: 2.0");
  EXPECT_STREQ(sink.GetItem(1)->CStr(), "Pixel Shader Version: 3.0");
}

// A frame as the renderer draws one: scene, target, clear, states, an
// indexed and a plain draw, the end and the present.
TEST_F(DXDeviceTest, AFrameSendsItsGoldenTrace) {
  Create();
  TERef vertices, indices;
  TREVertexBufferRequest request;
  request.format = &dx_->quadFormat;
  request.vertexCount = 4;
  request.usage = kBufferManaged;
  ASSERT_EQ(dx_->CreateVertexBuffer(vertices, request), 0);
  ASSERT_EQ(dx_->CreateIndexBuffer(indices, {kBufferManaged, 1, 6}), 0);
  const size_t from = LogSize();
  ASSERT_EQ(dx_->BeginScene(), 0);
  TREBindingRecord binding;
  binding.clearFlags = 3;
  binding.clearColor = 0xFF102030u;
  ASSERT_EQ(dx_->BeginRenderTarget(dx_->GetBackBufferTarget(), binding), 0);
  dx_->SetBlendMode(kBlendAlpha);
  dx_->SetDepthEnable(0);
  ASSERT_EQ(dx_->SetVertexBuffer(0, vertices.As<TREVertexBuffer>()), 0);
  ASSERT_EQ(dx_->SetIndexBuffer(indices.As<TREIndexBuffer>()), 0);
  ASSERT_EQ(dx_->DrawIndexedPrimitives(::kPrimitiveTriangleList, 0, 4, 0, 2), 0);
  ASSERT_EQ(dx_->DrawPrimitives(::kPrimitiveTriangleStrip, 0, 2), 0);
  EXPECT_EQ(dx_->DrawPrimitives(9, 0, 2), kDeviceNotSupported);
  ASSERT_EQ(dx_->EndScene(), 0);
  ASSERT_EQ(dx_->Present(), 0);
  EXPECT_EQ(dx_->GetSceneDrawCount(), 2);
  EXPECT_EQ(dx_->scenePrimitiveCount, 2);
  EXPECT_EQ(dx_->sceneVertexCount, 4);

  const TRERenderTarget* target = dx_->GetBackBufferTarget();
  const std::string colour =
      "#" + std::to_string(
                static_cast<TDXTexture*>(target->GetColorTexture())->GetDirect3DTexture()->LevelSurface(0)->Id());
  const std::string depth = "#" + std::to_string(static_cast<TDXDepthBuffer*>(target->GetDepthBuffer())->surface->Id());
  const std::string vb = "#" + std::to_string(vertices.As<TDXVertexBuffer>()->GetDirect3DBuffer()->Id());
  const std::string ib = "#" + std::to_string(indices.As<TDXIndexBuffer>()->GetDirect3DBuffer()->Id());
  const std::string chain = "#" + std::to_string(Surface()->swapChain->Id());
  const std::string query = "#" + std::to_string(dx_->eventQuery->Id());
  EXPECT_TRUE(testsupport::GfxTraceMatches(
      testsupport::GfxTrace(*gfx(), from),
      {"BeginScene()",
       // Clearing: the auxiliary outputs (none here) with no depth buffer.
       "SetDepthStencilSurface(null)",
       "SetDepthStencilSurface(null)",
       "SetRenderTarget(0, " + colour + ")",
       "SetViewport(0, 0, 640, 480, 0, 1)",
       "SetDepthStencilSurface(" + depth + ")",
       "SetViewport(0, 0, 640, 480, 0, 1)",
       "SetRenderState(168, 15)",
       "Clear(0, 0x3, 0xFF302010, 1, 0)",
       "SetRenderTarget(1, null)",
       "SetRenderTarget(2, null)",
       "SetRenderTarget(3, null)",
       "SetRenderTarget(2, null)",
       "SetRenderTarget(3, null)",
       "SetRenderTarget(1, null)",
       "SetRenderState(27, 1)",
       "SetRenderState(19, 5)",
       "SetRenderState(20, 6)",
       "SetRenderState(7, 0)",
       "SetVertexShader(null)",
       "SetFVF(0x104)",
       "SetStreamSource(0, " + vb + ", 0, 24)",
       "SetIndices(" + ib + ")",
       "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)",
       "DrawPrimitive(5, 0, 2)",
       "EndScene()",
       "Query::Issue(" + query + ", 1)",
       "StretchRect(" + colour + ", null, #" +
           std::to_string(Surface()->swapChain->BackBuffer(0)->Id()) + ", null, 1)",
       "SwapChain::Present(" + chain + ")"}));
}

TEST(DXDeviceClassesTest, DevicesAreMadeByClassIdWithTheirDefaults) {
  ASSERT_EQ(RegisterDirect3DDeviceClasses(), 0);
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x411301, made), S_OK);
  TPCDXDevice* device = made.As<TPCDXDevice>();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetVSync(), 1);
  EXPECT_EQ(device->maxAnisotropy, 1);
  EXPECT_EQ(device->quadFormat.GetVertexSize(), 24);
  EXPECT_EQ(device->GetSceneDrawCount(), 0);
  EXPECT_STREQ(device->GetTextureFileExtension(), ".dds");
  int32_t format = 0;
  device->AdjustTextureFormat(&format, 3);
  EXPECT_EQ(format, 4);
  made.ReleaseRef();
  ReleaseDirect3DDeviceClasses();
}

}  // namespace
