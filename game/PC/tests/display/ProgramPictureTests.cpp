// The program's own frames in a real window under Xvfb with Mesa's software
// renderer, on the sample game folder the pack tool writes: the boot's legal
// screen, the sample map's loading screen and the play state, each against
// its reference picture (testsupport/ReferencePicture.h), and the window
// closed by the desktop's quit, which the program leaves through the play
// state's exit. The display is started as the program starts it (desktop,
// GL executor, the PC display's initialisation with the start map) and
// driven frame by frame on the fixed clock of "--fixed-frame-step"; each
// picture is taken in the frame its state shows, whatever the machine's
// speed. The suites run in order on one display (one GL context): a later
// state cannot go back to an earlier one. The sample's fire, started in the
// play state, is pictured after 60 frames of 33 milliseconds.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/LoadState.h"
#include "game/PC/tests/SampleFire.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Entity/KZDebugRender.h"
#include "kz/World/KZScene.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ReferencePicture.h"

namespace {

constexpr int64_t kFrameStepMicroseconds = 100000;
constexpr int64_t kEffectFrameStepMicroseconds = 33000;

std::string Reference(const char* name) { return std::string(VT_DISPLAY_TEST_DATA) + "/" + name + ".bmp"; }

// The sample game, its documents and runtime folders, and the display on
// it, for the suite's tests in turn.
class SampleRun {
 public:
  SampleRun();
  ~SampleRun();
  SampleRun(const SampleRun&) = delete;
  SampleRun& operator=(const SampleRun&) = delete;

  const std::string& Failure() const { return failure_; }
  TPCRenderDisplay& Display() { return *display_; }

  // One frame of the program's loop.
  void Frame() {
    display_->RunFrame(false);
    plat::FrameTick();
    DispatchWindowMessages();
  }
  // Frames until the condition holds (two minutes at most); whether it holds.
  template <class Condition>
  bool FramesUntil(Condition condition) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) Frame();
    return condition();
  }
  // The shown frame: the device's screenshot, read back.
  bool Screenshot(const char* name, plat::gfx::Image* out) {
    auto* device = dynamic_cast<TPCDXDevice*>(display_->GetDevice());
    if (!device || device->SaveScreenshot(name) < 0) return false;
    const std::string file = game_ + "/" + name + " 0000.bmp";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    return plat::gfx::DecodeImage(bytes.data(), bytes.size(), out) == plat::gfx::kOk && !out->levels.empty();
  }
  // The screenshot against the reference picture of that name; the
  // picture is also told to have more than one colour when asked.
  void ExpectPicture(const char* name, bool severalColours, double beyondShare = 0.001) {
    plat::gfx::Image shot;
    ASSERT_TRUE(Screenshot(name, &shot));
    const plat::gfx::SurfaceView view = shot.levels[0].View(shot.format);
    if (severalColours) {
      EXPECT_TRUE(testsupport::HasMoreThanOneColour(view)) << name;
    }
    // Pictures blitted at their size: a tighter share than a scene's edges
    // need, so that a changed line of text shows.
    testsupport::PictureTolerance tolerance;
    tolerance.beyondShare = beyondShare;
    EXPECT_TRUE(testsupport::MatchesReference(view, Reference(name), tolerance));
  }

  std::string root_, game_, failure_;
  // The program's log from the start (before the display).
  testsupport::DebugCapture log_;
  std::unique_ptr<TPCRenderDisplay> display_;
};

SampleRun::~SampleRun() {
  if (display_) {
    if (!display_->IsExitRequested()) {
      plat::SetCloseAfterFrames(1);
      FramesUntil([&] { return display_->IsExitRequested(); });
    }
    display_->TRenderDisplay::StopGame();
    display_->TRenderDisplay::Shutdown();
    display_.reset();
  }
  plat::StopFixedClock();
  plat::StopDesktop();
  plat::gfx::ResetAdapterConfig();
  plat::ReleaseSingleInstance(kSingleInstanceName);
  plat::SetDocumentsFolderOverride(nullptr);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

SampleRun::SampleRun() {
  char pattern[] = "/tmp/vt-display-XXXXXX";
  if (!mkdtemp(pattern)) {
    failure_ = "mkdtemp";
    return;
  }
  root_ = pattern;
  game_ = root_ + "/game";
  const std::string documents = root_ + "/Documents";
  std::filesystem::create_directories(documents + "/My Games/Vorthane II");
  std::filesystem::create_directories(root_ + "/run");
  plat::ProcessRun write;
  write.program = VT_VTPACK_PROGRAM;
  write.args = {"--game", game_, "sample"};
  write.standardOutput = "/dev/null";
  write.timeoutMs = 300000;
  int32_t exitCode = -1;
  if (plat::RunHostProcess(write, &exitCode) != plat::ProcessResult::kExited || exitCode != 0) {
    failure_ = "the pack tool did not write the sample";
    return;
  }
  setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
  plat::SetDocumentsFolderOverride(documents.c_str());
  std::string documentsPath;
  TKZRegistry settings;
  if (!plat::SetDriveMapping('C', game_.c_str()) || !plat::SetCurrentDirectory("C:\\") ||
      !plat::GetDocumentsFolder(&documentsPath) ||
      WriteDefaultSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", "ENGLISH") != 0 ||
      LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings) != 0) {
    failure_ = "the settings";
    return;
  }
  settings.SetBool("DisplayWindowed", true);
  if (SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings) != 0) {
    failure_ = "the settings";
    return;
  }
  // As the program starts: the desktop, the GL executor, then the display
  // on the fixed clock.
  plat::ResetWindowing();
  if (!plat::StartDesktop()) {
    failure_ = "the desktop";
    return;
  }
  plat::gfx::AdapterConfig config = plat::gfx::GetAdapterConfig();
  config.executor = plat::gfx::kExecutorGl;
  plat::gfx::SetAdapterConfig(config);
  plat::StartFixedClock(kFrameStepMicroseconds);
  display_ = std::make_unique<TPCRenderDisplay>();
  display_->SetFrameYield([](void*) { plat::StepFixedClock(); }, nullptr);
  display_->SetStartMapText("Sample.vmp");
  if (display_->Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0)
    failure_ = "the display";
}

class ProgramPictures : public ::testing::Test {
 protected:
  // One run for the suite, gone with it: the desktop, the fixed clock and
  // the adapter's settings are the process's.
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>();
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  TPCRenderDisplay& Display() { return run_->Display(); }

  static std::unique_ptr<SampleRun> run_;
};

std::unique_ptr<SampleRun> ProgramPictures::run_;

// Before the engine starts the boot shows the legal picture, unfaded, until
// the packs are loaded.
bool ShowsLegalScreen(TPCRenderDisplay& display) {
  return !display.IsEngineStarted() && !display.GetSplashItems().empty() && display.GetSplashIndex() == 0 &&
         display.GetSplashFadeDuration() < 0.0f;
}

TEST_F(ProgramPictures, TheBootShowsTheLegalScreen) {
  TPCRenderDisplay& display = Display();
  if (display.IsEngineStarted()) GTEST_SKIP() << "the boot has passed (the suites run in order)";
  ASSERT_TRUE(run_->FramesUntil([&] { return ShowsLegalScreen(display); }));
  run_->Frame();
  ASSERT_TRUE(ShowsLegalScreen(display)) << "the legal screen was left in the frame shown";
  run_->ExpectPicture("Legal", true);
}

// The loading screen: the map's picture, shown while the load state loads.
bool ShowsLoadingScreen(TPCRenderDisplay& display) {
  TGameSS* game = display.GetGameScreenState();
  return game && game->IsCurrentGameState("Load") && !display.GetSplashItems().empty() &&
         display.GetSplashIndex() == 0;
}

TEST_F(ProgramPictures, TheSampleMapLoadsBehindItsLoadingScreen) {
  TPCRenderDisplay& display = Display();
  if (display.GetCurrentPlay()) GTEST_SKIP() << "the load has passed (the suites run in order)";
  ASSERT_TRUE(run_->FramesUntil([&] { return ShowsLoadingScreen(display); }));
  run_->Frame();
  ASSERT_TRUE(ShowsLoadingScreen(display)) << "the loading screen was left in the frame shown";
  EXPECT_EQ(display.GetGameScreenState()->GetLoadState()->GetLoadingWindow().picture, "Sample_Loading.dds");
  run_->ExpectPicture("Loading", true);
}

// The play state once the screen's fade is over: the soil of the sample
// map's terrain around the start camera under the terrain set's sky (its
// characters have no images on the client yet); every sky layer found its
// texture.
TEST_F(ProgramPictures, ThePlayStateShowsTheSampleMap) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(
      run_->FramesUntil([&] { return display.GetCurrentPlay() && display.GetDisplayFade().level <= 0.0f; }));
  for (int i = 0; i < 5; ++i) run_->Frame();
  ASSERT_NE(display.GetCurrentPlay(), nullptr);
  run_->ExpectPicture("Play", false);
  for (const std::string& message : run_->log_.Messages())
    EXPECT_FALSE(message.find("Sky") != std::string::npos && message.find("missing!") != std::string::npos)
        << message;
}

// The sample's fire ten metres ahead of the start camera, on the ground,
// started through the client scene's effects manager as the program starts
// its effects, 60 frames of 33 milliseconds later: flames and sparks drawn
// over the map.
TEST_F(ProgramPictures, TheSampleFireBurnsAheadOfTheStartCamera) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(
      run_->FramesUntil([&] { return display.GetCurrentPlay() && display.GetDisplayFade().level <= 0.0f; }));
  auto* scene = dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
  ASSERT_NE(scene, nullptr);
  TFXEffect* fire = programtest::StartSampleFireAhead(display, scene);
  ASSERT_NE(fire, nullptr);
  const int32_t id = fire->id;
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 60; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  TFXManager* manager = SceneEffectsOf(scene);
  ASSERT_EQ(manager->FindEffect(-1, id), fire);
  run_->ExpectPicture("Fire", true, 0.01);
  manager->StopEffect(-1, id);
}

// The scene's debug render selection asking for physics: the main thread's
// physics world draws its bodies, the terrain tiles the game world handed it,
// as outlines over the play state's frame, thirty frames on.
TEST_F(ProgramPictures, ThePhysicsDebugDrawingOutlinesTheTerrainTiles) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(
      run_->FramesUntil([&] { return display.GetCurrentPlay() && display.GetDisplayFade().level <= 0.0f; }));
  auto* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
  ASSERT_NE(scene, nullptr);
  scene->GetDebugRenderSelection().showPhysics = 1;
  for (int i = 0; i < 30; ++i) run_->Frame();
  run_->ExpectPicture("PhysicsDebug", true);
  scene->GetDebugRenderSelection().showPhysics = 0;
}

// The desktop's quit (the window closed, or the session ending) reaches the
// game window through the window layer; the program leaves the play state
// through its exit, then the screen states end it.
TEST_F(ProgramPictures, TheDesktopsQuitLeavesThePlayStateThroughItsExit) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return display.GetCurrentPlay() != nullptr; }));
  TGameSS* game = display.GetGameScreenState();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  ASSERT_TRUE(run_->FramesUntil([&] { return display.IsExitRequested(); }));
  EXPECT_FALSE(game->IsCurrentGameState("Play"));
  EXPECT_TRUE(display.GetScreenStates()->IsCurrentState("Exit"));
}

}  // namespace
