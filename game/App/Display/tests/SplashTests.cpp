// Splash items: loaded on the splash loader's thread, shown one after the
// other with the last one repeating, fitted to the viewport and faded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/Splash.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/App/Display/tests/BootFixture.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/Video/Video.h"
#include "render/D3D9/DXDevice.h"
#include "render/D3D9/DXResources.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"

namespace {

// A DDS picture of the size (8-bit grey).
std::string PictureBytes(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0x80);
  plat::gfx::SurfaceView view{width, height, plat::gfx::kFormatL8, width, pixels.data()};
  std::vector<uint8_t> file;
  EXPECT_TRUE(plat::gfx::EncodeDds(plat::gfx::kFormatL8, {view}, &file));
  return std::string(file.begin(), file.end());
}

class ThreadedSplash : public bootfixture::BootFixture {
 protected:
  // A booted display without the boot's own items.
  TRenderDisplay& Display() {
    TRenderDisplay& display = Boot();
    ClearSplashItems(&display);
    return display;
  }
  // Loads the queued items on the loader's thread and collects them.
  size_t LoadQueued(TRenderDisplay& display) {
    display.GetSplashLoader().StartLoading();
    EXPECT_TRUE(display.GetSplashLoader().GetBatchLoadedEvent().Wait(10000));
    CollectLoadedSplashItems(&display);
    return display.GetSplashItems().size();
  }
};

TEST(SplashFitting, PicturesFillTheWidthOrTheHeightOrKeepTheirSize) {
  const struct {
    int32_t width, height, vw, vh;
    float aspect;
    int32_t x, y, w, h;
  } cases[] = {
      // Wide pictures fill the width.
      {1920, 1080, 1280, 1024, 1.25f, 0, 152, 1280, 720},
      // Others fill the height; 1365 wide is limited to the viewport.
      {1600, 1200, 1280, 1024, 1.25f, 0, 0, 1280, 1024},
      // Up to 1000 high: drawn at its own size, centred.
      {1024, 768, 1280, 1024, 1.25f, 128, 128, 1024, 768},
      {640, 1000, 1280, 1024, 1.25f, 320, 12, 640, 1000},
      // A device without a usable aspect scales as one of aspect 1.
      {1600, 1200, 1280, 1024, 0.0f, 0, 0, 1280, 1024},
      {1600, 1200, 1280, 1024, -1.0f, 0, 0, 1280, 1024},
      {1600, 1200, 1280, 1024, std::nanf(""), 0, 0, 1280, 1024},
      {1920, 1080, 1280, 1024, 0.0f, 0, 224, 1280, 576},
  };
  for (const auto& c : cases) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    FitSplashPicture(c.width, c.height, c.vw, c.vh, c.aspect, &x, &y, &w, &h);
    EXPECT_EQ(w, c.w) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.h) << c.width << "x" << c.height;
    EXPECT_EQ(x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(y, c.y) << c.width << "x" << c.height;
  }
}

TEST_F(ThreadedSplash, TheFirstPictureShowsFiveSecondsThenTheLastRepeats) {
  TRenderDisplay& display = Display();
  folder_.MakeFile("One.dds", PictureBytes(64, 32));
  folder_.MakeFile("Two.dds", PictureBytes(32, 64));
  AddSplashTexture(&display, "One.tga");  // the device's extension replaces the file's
  AddSplashTexture(&display, "Missing.tga");
  AddSplashTexture(&display, "Two");
  ASSERT_EQ(LoadQueued(display), 2u);
  auto* first = static_cast<TSplashTextureItem*>(display.GetSplashItems()[0]);
  auto* second = static_cast<TSplashTextureItem*>(display.GetSplashItems()[1]);
  EXPECT_STREQ(first->GetPicturePath().CStr(), "C:\\One.dds");
  ASSERT_NE(first->GetTexture(), nullptr);
  EXPECT_EQ(first->GetTexture()->width, 64);

  AdvanceSplash(&display, 2.5f);
  EXPECT_EQ(display.GetSplashIndex(), 0);
  AdvanceSplash(&display, 2.5f);
  EXPECT_EQ(display.GetSplashIndex(), 0) << "shown for 5.0 s";
  AdvanceSplash(&display, 0.01f);
  EXPECT_EQ(display.GetSplashIndex(), 1);
  EXPECT_FLOAT_EQ(second->GetRemaining(), 5.0f);
  // The last one starts again every 5.0 s.
  AdvanceSplash(&display, 4.0f);
  EXPECT_FLOAT_EQ(second->GetRemaining(), 1.0f);
  AdvanceSplash(&display, 1.5f);
  EXPECT_EQ(display.GetSplashIndex(), 1);
  EXPECT_FLOAT_EQ(second->GetRemaining(), 5.0f);

  ClearSplashItems(&display);
  EXPECT_TRUE(display.GetSplashItems().empty());
  EXPECT_EQ(display.GetSplashIndex(), -1);
  EXPECT_FLOAT_EQ(display.GetSplashFadeDuration(), -1.0f);
}

TEST_F(ThreadedSplash, AFadeRunsFromOneToZeroAndStays) {
  TRenderDisplay& display = Display();
  folder_.MakeFile("One.dds", PictureBytes(16, 16));
  AddSplashTexture(&display, "One.dds");
  ASSERT_EQ(LoadQueued(display), 1u);
  display.SetSplashFade(2.0f, 2.0f);
  const float steps[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  const float fades[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) {
    AdvanceSplash(&display, steps[i]);
    EXPECT_FLOAT_EQ(display.GetSplashFadeRemaining() / display.GetSplashFadeDuration(), fades[i]) << i;
  }
}

// Before the game starts the splash is the whole frame: it is drawn where
// the present takes the frame from (the device's back-buffer target), so the
// window shows it.
TEST_F(ThreadedSplash, TheSplashAloneIsDrawnWhereThePresentTakesTheFrameFrom) {
  TRenderDisplay& display = Display();
  folder_.MakeFile("One.dds", PictureBytes(64, 64));
  AddSplashTexture(&display, "One.dds");
  ASSERT_EQ(LoadQueued(display), 1u);
  ASSERT_GE(display.Render(0, 33333), 0);
  auto* device = dynamic_cast<TDXDevice*>(display.GetDevice());
  ASSERT_NE(device, nullptr);
  TRERenderTarget* back = device->GetBackBufferTarget();
  ASSERT_NE(back, nullptr);
  auto* texture = dynamic_cast<TDXTexture*>(back->GetColorTexture());
  ASSERT_NE(texture, nullptr);
  plat::gfx::Surface* level = nullptr;
  ASSERT_EQ(texture->GetDirect3DTexture()->GetSurfaceLevel(0, &level), plat::gfx::kOk);
  const uint32_t shown = level->Id();
  level->Release();
  const auto& draws = device->direct3DDevice->DrawRecords();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().renderTargets[0], shown);
}

TEST_F(ThreadedSplash, WithoutShadersNothingIsShown) {
  TRenderDisplay& display = Display();
  folder_.MakeFile("One.dds", PictureBytes(16, 16));
  AddSplashTexture(&display, "One.dds");
  ASSERT_EQ(LoadQueued(display), 1u);
  display.ReleaseSplashShaders();
  AdvanceSplash(&display, 1.0f);
  EXPECT_EQ(display.GetSplashIndex(), -1);
  // A lost device does not keep the items from being drawn later: the
  // restore makes the shaders again.
  ASSERT_EQ(display.CreateSplashShaders(), 0);
  AdvanceSplash(&display, 1.0f);
  EXPECT_EQ(display.GetSplashIndex(), 0);
}

TEST_F(ThreadedSplash, TheLoadingVideoPlaysFromItsMemoryAndRepeatsAsTheLastItem) {
  TRenderDisplay& display = Display();
  plat::video::ContainerSpec spec;
  spec.frames.resize(3);
  const std::vector<uint8_t> video = plat::video::BuildContainer(spec);
  folder_.MakeFile("Video/Loading_Loop.bik", std::string(video.begin(), video.end()));
  folder_.MakeFile("Loading.dds", PictureBytes(8, 8));
  AddSplashVideo(&display, "Loading.tga");
  ASSERT_EQ(LoadQueued(display), 1u);
  auto* item = static_cast<TSplashVideoItem*>(display.GetSplashItems()[0]);
  EXPECT_STREQ(item->GetVideoPath().CStr(), "C:\\Video\\Loading_Loop.bik");
  TVideoPlayer* player = display.GetVideoPlayer();
  AdvanceSplash(&display, 0.0f);
  EXPECT_TRUE(item->IsPlaying());
  EXPECT_EQ(player->GetState(), TVideoPlayer::kPlaying);
  EXPECT_STREQ(player->GetVideoPath().CStr(), "C:\\Video\\Loading_Loop.bik");
  // Three frames at 30 a second; at its end the item is started again.
  plat::video::Video* decoder = static_cast<TBinkVideoPlayer*>(player)->GetVideo();
  const auto start = std::chrono::steady_clock::now();
  while (decoder->DecodeCount() < 5 && InTime(start)) {
    plat::SleepMs(10);
    AdvanceSplash(&display, 0.01f);
  }
  EXPECT_GE(decoder->DecodeCount(), 5);
  EXPECT_EQ(player->GetState(), TVideoPlayer::kPlaying);
  EXPECT_EQ(display.GetSplashIndex(), 0);
  // Clearing the items closes the video.
  ClearSplashItems(&display);
  EXPECT_EQ(player->GetState(), TVideoPlayer::kClosed);
}

}  // namespace
