// The renderer's frame on the Direct3D 9 device over the headless graphics
// stand-in: the target switches, clears and copies a frame sends.
#include <gtest/gtest.h>

#include "platform/Graphics/tests/GfxTestSupport.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Module/RenderModule.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "testsupport/GfxTrace.h"

namespace {

class FrameOnDevice : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    ASSERT_GE(InitRenderEngineModule(), 0);
    dx_ = new TPCDXDevice;
    ASSERT_EQ(dx_->InitializeAdapter(), 0);
    ASSERT_EQ(dx_->CreateDevice(window_), 0);
    TREDisplaySurfaceRequest request;
    request.format = 4;
    request.window = window_;
    ASSERT_EQ(dx_->CreateDisplaySurface(surface_, request), 0);
    ASSERT_EQ(dx_->SetDisplaySurface(surface_.As<TREDisplaySurface>()), 0);
    auto* camera = new TRECamera;
    camera->UpdateProjection();
    scene_.camera = camera;
    camera->Release();
  }
  void TearDown() override {
    surface_ = nullptr;
    dx_->Release();
    ShutdownRenderEngineModule();
    gfxtest::GfxTest::TearDown();
  }

  TPCDXDevice* dx_ = nullptr;
  TERef surface_;
  TREScene scene_;
};

TEST_F(FrameOnDevice, AFrameBindsItsTargetsInPassOrder) {
  {
    TRERenderer renderer;
    TRERenderSettings settings;
    settings.clearColour = 0xFF123456;  // the alpha byte is not cleared with
    renderer.SetRenderSettings(settings);
    ASSERT_EQ(renderer.Initialize(nullptr, dx_), 0);
    ASSERT_NE(renderer.MainTarget(), nullptr);
    ASSERT_EQ(dx_->BeginScene(), 0);
    const size_t from = dx_->direct3DDevice->CallLog().size();
    ASSERT_EQ(renderer.BeginScene(&scene_), 0);
    EXPECT_EQ(renderer.EndScene(), 0);
    const auto trace = testsupport::GfxTrace(*dx_->direct3DDevice, from, {"Clear", "StretchRect"});
    // The main target's extra outputs and then the target itself are cleared
    // (its depth buffer has a stencil); the scene is copied out once before
    // the post-processing, whose shadow stencil is cleared, and once at the
    // end of the main pass; the final pass binds the back buffer without a
    // clear.
    EXPECT_TRUE(
        testsupport::GfxTraceMatches(trace, {
                                                "Clear(0, 0x1, 0xFFFFFFFF, 1, 0)",
                                                "Clear(0, 0x1, 0xF07FFF7F, 1, 0)",
                                                "Clear(0, 0x1, 0x77000000, 1, 0)",
                                                "Clear(0, 0x7, 0x563412, 1, 1)",
                                                "StretchRect(#20, {0, 0, 64, 64}, #17, {0, 0, 640, 480}, 1)",
                                                "Clear(0, 0x4, 0x0, 1, 0)",
                                                "StretchRect(#20, {0, 0, 64, 64}, #17, {0, 0, 640, 480}, 1)",
                                            }));
    EXPECT_EQ(dx_->EndScene(), 0);
    EXPECT_EQ(renderer.Shutdown(), 0);
  }
}

TEST_F(FrameOnDevice, StartUpTakesTheRenderTargetCountFromTheAdapter) {
  EXPECT_EQ(dx_->simultaneousRenderTargets, 4);  // the stand-in adapter's count
  TRERenderer renderer;
  TRERenderSettings settings;
  settings.shadows.enableBits = 3;
  settings.shadows.nearWidth = settings.shadows.nearHeight = 256;
  settings.shadows.farWidth = settings.shadows.farHeight = 128;
  renderer.SetRenderSettings(settings);
  ASSERT_EQ(renderer.Initialize(nullptr, dx_), 0);
  EXPECT_EQ(renderer.mrtAvailable, 1);
  EXPECT_EQ(renderer.shadowsActive, 1);
  ASSERT_NE(renderer.shadowMaps.GetShadowTarget(renderer.shadowMaps.nearMap), nullptr);
  ASSERT_NE(renderer.shadowMaps.GetShadowTarget(renderer.shadowMaps.farMap), nullptr);
  EXPECT_EQ(renderer.shadowMaps.GetShadowTarget(renderer.shadowMaps.farMap)->width, 128);
  EXPECT_EQ(renderer.Shutdown(), 0);
}

}  // namespace
