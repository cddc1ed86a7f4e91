// The video player over the headless codec: opening (with the localised
// look-up), frame stepping, looping, letterboxing, and the frame textures
// with their changed rectangles and blending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/ScreenStates.h"
#include "game/App/Display/VideoFrames.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/App/Display/tests/BootFixture.h"
#include "input/InputManager.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Video/Video.h"
#include "render/D3D9/DXDevice.h"
#include "render/Device/REDevice.h"

namespace {

using plat::video::Rect;

// Needs at least one frame, since frame 0 is written unchecked. Frame 0 changes the whole 16x8
// picture and frame 1 only the rectangle from (3, 2) to (9, 7); later frames list no changed
// rectangle. The rectangle's odd edges matter to the halved chroma test.
std::string Container(int32_t frames, bool alpha = false) {
  plat::video::ContainerSpec spec;
  spec.width = 16;
  spec.height = 8;
  spec.rate = 1000;  // a frame every millisecond
  spec.alpha = alpha;
  spec.frames.resize(static_cast<size_t>(frames));
  spec.frames[0] = {Rect{0, 0, 16, 8}};
  if (frames > 1) spec.frames[1] = {Rect{3, 2, 9, 7}};
  const std::vector<uint8_t> bytes = plat::video::BuildContainer(spec);
  return std::string(bytes.begin(), bytes.end());
}

class ThreadedVideo : public bootfixture::BootFixture {
 protected:
  TVideoPlayer* Player() { return display_->GetVideoPlayer(); }
  // Works only after Boot, as both the player and the device come from the display. The player is
  // not closed first, so a test may open one video straight after another.
  bool Open(const char* path) {
    TVideoOpenRecord record;
    record.fileName = path;
    record.device = display_->GetDevice();
    return Player()->OpenVideo(record);
  }
  // Pumps until the predicate holds (or the time is up).
  template <class Pred>
  bool PumpUntil(Pred pred) {
    // The predicate is asked before each pump, so a condition that already holds pumps nothing and
    // a count cannot be stepped past between two looks, unless one pump decodes several frames.
    const auto start = std::chrono::steady_clock::now();
    while (!pred() && InTime(start)) {
      Player()->Pump();
      plat::SleepMs(1);
    }
    // Asked once more after the loop, so running out of time gives false and the caller's
    // assertion fails rather than the test hanging.
    return pred();
  }
  // The cast is unchecked: it relies on the booted display's player being a TBinkVideoPlayer.
  plat::video::Video* Decoder() { return static_cast<TBinkVideoPlayer*>(Player())->GetVideo(); }
  plat::gfx::Device* Gfx() { return AsDXDevice(display_->GetDevice())->direct3DDevice; }
};

// Records where the player would draw.
class DrawRecorder : public TVideoPlayer {
 public:
  // The device has to be kept in the base's field, because the base's Render takes the viewport to
  // fit the picture into from it.
  bool Open(const TVideoOpenRecord& record) override {
    device_ = record.device;
    return true;
  }
  void Close() override {}
  bool IsFrameDue() override { return false; }
  void DecodeFrame(bool* skipped, bool* atEnd) override { *skipped = *atEnd = false; }
  void Draw(int32_t x, int32_t y, int32_t width, int32_t height, float) override {
    drawn = {x, y, width, height};
  }
  void GetInfo(TVideoInfo*) override {}
  std::vector<int32_t> drawn;
};

// The box keeps the full width and takes 9/16 of it as height, with the rest split above and
// below. For 1024x768 that is 1024 * 9 / 16 = 576 high and (768 - 576) / 2 = 96 down; a 16:9
// viewport leaves no bars.
TEST(VideoLetterbox, FourToThreeIsBoxedToSixteenToNineAndCentred) {
  TREDevice device;
  DrawRecorder player;
  TVideoOpenRecord record;
  record.device = &device;
  ASSERT_TRUE(player.OpenVideo(record));
  const struct {
    int32_t width, height;
    std::vector<int32_t> drawn;
  } cases[] = {
      {1024, 768, {0, 96, 1024, 576}},
      {1280, 720, {0, 0, 1280, 720}},
      {1920, 1080, {0, 0, 1920, 1080}},
      {1280, 1024, {0, 152, 1280, 720}},
  };
  for (const auto& c : cases) {
    device.viewport = {0, c.width, 0, c.height, 0.0f, 1.0f};
    player.Render(TVideoDrawRecord());
    EXPECT_EQ(player.drawn, c.drawn) << c.width << "x" << c.height;
  }
  // With fitToScreen at 0 the record's own rectangle reaches Draw unchanged, although the
  // 1280x1024 viewport of the last case is still set.
  TVideoDrawRecord own;
  own.fitToScreen = 0;
  own.x = 5;
  own.y = 6;
  own.width = 7;
  own.height = 8;
  player.Render(own);
  EXPECT_EQ(player.drawn, (std::vector<int32_t>{5, 6, 7, 8}));
}

TEST_F(ThreadedVideo, LocalisedVideosAreLookedUpInTheLanguageFolderThenEnglish) {
  Boot();
  folder_.MakeFile("VIDEO/ENGLISH/Intro.bik", Container(1));
  folder_.MakeFile("VIDEO/Plain.bik", Container(1));
  folder_.MakeFile("Video/Attract.bik", Container(1));
  TEString found;
  EXPECT_TRUE(TVideoPlayer::FindLocalizedVideo("C:\\", "C:\\VIDEO\\Intro.bik", &found));
  EXPECT_STREQ(found.CStr(), "C:\\VIDEO\\ENGLISH\\Intro.bik");
  // The path differs in case from the file made above and is still found; the result keeps the
  // caller's spelling.
  EXPECT_TRUE(TVideoPlayer::FindLocalizedVideo("C:\\", "c:\\video\\Plain.bik", &found));
  EXPECT_STREQ(found.CStr(), "c:\\video\\Plain.bik");
  EXPECT_FALSE(TVideoPlayer::FindLocalizedVideo("C:\\", "C:\\VIDEO\\Missing.bik", &found));
  // Outside the videos folder the name is used unchanged.
  EXPECT_FALSE(TVideoPlayer::FindLocalizedVideo("C:\\", "Video\\Attract.bik", &found));
  // A false look-up is no failure to open: the relative name is opened as given. An opened video
  // stays stopped until Play.
  ASSERT_TRUE(Open("Video\\Attract.bik"));
  EXPECT_STREQ(Player()->GetVideoPath().CStr(), "Video\\Attract.bik");
  EXPECT_EQ(Player()->GetState(), TVideoPlayer::kStopped);
}

TEST_F(ThreadedVideo, PlayOnAStoppedVideoStartsAgainAtFrameOne) {
  Boot();
  folder_.MakeFile("VIDEO/Three.bik", Container(3));
  ASSERT_TRUE(Open("C:\\VIDEO\\Three.bik"));
  Player()->Play(false);
  ASSERT_TRUE(PumpUntil([&] { return Player()->GetState() == TVideoPlayer::kStopped; }));
  // Stopping rewinds the frame but not the decode count, which runs on over the restart; the
  // subtraction of 3 further down depends on that.
  EXPECT_EQ(Decoder()->DecodeCount(), 3);
  EXPECT_EQ(Decoder()->CurrentFrame(), 1u) << "stopping rewinds";
  Player()->Play(false);
  EXPECT_EQ(Decoder()->CurrentFrame(), 1u);
  // A pump late by more than a frame's time skips on at once (a loaded
  // machine), so the decodes since the restart are counted: the n-th of
  // them is frame n.
  ASSERT_TRUE(PumpUntil([&] { return Decoder()->DecodeCount() >= 4; }));
  // At 4 decodes this expects frame 4 - 3 = 1; if one late pump took the count to 5, it expects
  // frame 2.
  EXPECT_EQ(Decoder()->LastDecodedFrame(), static_cast<uint32_t>(Decoder()->DecodeCount() - 3));
  TVideoInfo info;
  Player()->GetInfo(&info);
  EXPECT_EQ(info.frameCount, 3);
  EXPECT_FLOAT_EQ(info.frameRate, 1000.0f);
}

TEST_F(ThreadedVideo, ALoopingVideoNeverStops) {
  Boot();
  folder_.MakeFile("VIDEO/Two.bik", Container(2));
  ASSERT_TRUE(Open("C:\\VIDEO\\Two.bik"));
  Player()->Play(true);
  bool stopped = false;
  PumpUntil([&] {
    // Latched on every look, so a stop followed by a restart is not missed. Seven decodes of a
    // two-frame video are three full passes and the start of a fourth.
    stopped = stopped || Player()->GetState() != TVideoPlayer::kPlaying;
    return Decoder()->DecodeCount() >= 7;
  });
  EXPECT_FALSE(stopped);
  EXPECT_GE(Decoder()->DecodeCount(), 7);
}

TEST_F(ThreadedVideo, ChangedRectanglesReachTheDrawnPlanesWithHalvedChroma) {
  Boot();
  folder_.MakeFile("VIDEO/Alpha.bik", Container(2, true));
  ASSERT_TRUE(Open("C:\\VIDEO\\Alpha.bik"));
  TVideoTextureSet* set = static_cast<TBinkVideoPlayer*>(Player())->GetTextureSet();
  ASSERT_NE(set->drawn[plat::video::kPlaneAlpha], nullptr);
  Player()->Play(false);
  // Waiting for exactly 2 is sound because the video does not loop: it has no third frame to
  // decode.
  ASSERT_TRUE(PumpUntil([&] { return Decoder()->DecodeCount() == 2; }));
  // The list holds the latest frame's rectangles only; the first frame's full-picture rectangle is
  // no longer in it.
  ASSERT_EQ(set->uploaded[plat::video::kPlaneY].size(), 1u);
  const Rect y = set->uploaded[plat::video::kPlaneY][0];
  EXPECT_EQ(std::vector<int32_t>({y.left, y.top, y.right, y.bottom}), (std::vector<int32_t>{3, 2, 9, 7}));
  const Rect a = set->uploaded[plat::video::kPlaneAlpha][0];
  EXPECT_EQ(std::vector<int32_t>({a.left, a.top, a.right, a.bottom}), (std::vector<int32_t>{3, 2, 9, 7}));
  for (int32_t plane : {plat::video::kPlaneCr, plat::video::kPlaneCb}) {
    ASSERT_EQ(set->uploaded[plane].size(), 1u);
    const Rect c = set->uploaded[plane][0];
    // Each edge is halved and rounded down: 3, 2, 9, 7 become 1, 1, 4, 3.
    EXPECT_EQ(std::vector<int32_t>({c.left, c.top, c.right, c.bottom}), (std::vector<int32_t>{1, 1, 4, 3}));
  }
}

// Also: a video opened after another, whose set is awaiting release, gets a
// set of its own planes (the alpha one here) instead of the other's.
TEST_F(ThreadedVideo, OnlyAnAlphaPlaneOrAPartialAlphaBlends) {
  Boot();
  folder_.MakeFile("VIDEO/Plain.bik", Container(1));
  folder_.MakeFile("VIDEO/Alpha.bik", Container(1, true));
  const struct {
    const char* path;
    float alpha;
    bool blended;
  } cases[] = {
      {"C:\\VIDEO\\Plain.bik", 1.0f, false},
      {"C:\\VIDEO\\Plain.bik", 0.5f, true},
      {"C:\\VIDEO\\Alpha.bik", 1.0f, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Open(c.path));
    // Cleared for each case, or a blend call logged by an earlier case would be found again.
    // FindCall gives a negative index when nothing matches.
    Gfx()->ClearCallLog();
    TVideoDrawRecord record;
    record.alpha = c.alpha;
    Player()->Render(record);
    EXPECT_EQ(Gfx()->FindCall("SetRenderState(27, 1)") >= 0, c.blended) << c.path << " " << c.alpha;
    EXPECT_GE(Gfx()->FindCall("DrawPrimitive(5, 0, 2)"), 0);
    // The states the draw changed are put back.
    uint32_t blend = 1;
    // The variable starts at 1, so a query that wrote nothing would fail the check below.
    Gfx()->GetRenderState(plat::gfx::kRsAlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u);
  }
}

TEST_F(ThreadedVideo, ARealVideoFileIsRefusedAndTheIntroGoesOn) {
  Boot();
  folder_.MakeFile("VIDEO/Title_Publisher.bik", "BIKi\x10\x00\x00\x00 real video data");
  folder_.MakeFile("VIDEO/Title_Developer.bik", Container(2));
  States()->ChangeState("Intro");
  States()->Update();
  auto* intro = State<TIntroSS>("Intro");
  // The publisher's file is refused, so a single update already leaves the intro on step 1 with
  // the developer's video playing.
  EXPECT_EQ(intro->GetStep(), 1);
  EXPECT_EQ(Player()->GetState(), TVideoPlayer::kPlaying);
  EXPECT_TRUE(intro->IsVideoStarted());
  // Skipping moves on; with no further video, to the profile choice.
  TInputEvent enter;
  enter.kind = kInputPressed;
  enter.code = 13;
  intro->OnKeyEvent(enter, nullptr);
  EXPECT_EQ(intro->GetStep(), 4);
  States()->Update();
  EXPECT_EQ(Current(), "ChooseProfile");
  EXPECT_EQ(Player()->GetState(), TVideoPlayer::kClosed) << "the state's video closes with it";
}

}  // namespace
