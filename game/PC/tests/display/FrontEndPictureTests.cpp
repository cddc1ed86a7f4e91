// The sample's first screens as the program draws them, in a real window
// under Xvfb on the fixed clock of "--fixed-frame-step 33", each against its
// reference picture: the profile list and its create panel (keyboard), the
// start screen the attract video's end brings, the title menu and the
// difficulty panel of the expansion's content, whose "AcceptLbl" differs
// with the pointer: one picture with a free pointer, one with the mouse
// kept by the game. The run boots without a start map, as a player's does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/TitleWindows.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "input/InputManager.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "testsupport/ReferencePicture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"

namespace frontendpictures {

constexpr int64_t kFrameStepMicroseconds = 33000;

std::string Reference(const char* name) { return std::string(VT_DISPLAY_TEST_DATA) + "/" + name + ".bmp"; }

// The sample game written by the pack tool and the display on it, booted
// without a start map.
class FrontEndRun {
 public:
  FrontEndRun();
  ~FrontEndRun();
  FrontEndRun(const FrontEndRun&) = delete;
  FrontEndRun& operator=(const FrontEndRun&) = delete;
  const std::string& Failure() const { return failure_; }
  TPCRenderDisplay& Display() { return *display_; }

  void Frame() {
    display_->RunFrame(false);
    TKZNetworkControlThread& network = GetNetworkControlThread();
    const uint64_t passes = network.GetPassCount();
    plat::FrameTick();
    const auto start = std::chrono::steady_clock::now();
    while (network.IsRunning() && network.GetPassCount() < passes + 3 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    DispatchWindowMessages();
  }
  template <class Condition>
  bool FramesUntil(Condition condition) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) Frame();
    return condition();
  }
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
  }
  void ExpectPicture(const char* name) {
    auto* device = dynamic_cast<TPCDXDevice*>(display_->GetDevice());
    ASSERT_TRUE(device && device->SaveScreenshot(name) >= 0) << name;
    const std::string file = game_ + "/" + name + " 0000.bmp";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    plat::gfx::Image shot;
    ASSERT_EQ(plat::gfx::DecodeImage(bytes.data(), bytes.size(), &shot), plat::gfx::kOk) << name;
    ASSERT_FALSE(shot.levels.empty());
    const plat::gfx::SurfaceView view = shot.levels[0].View(shot.format);
    EXPECT_TRUE(testsupport::HasMoreThanOneColour(view)) << name;
    testsupport::PictureTolerance tolerance;
    tolerance.beyondShare = 0.001;
    EXPECT_TRUE(testsupport::MatchesReference(view, Reference(name), tolerance)) << name;
  }

 private:
  std::string root_, game_, failure_;
  std::unique_ptr<TPCRenderDisplay> display_;
};

FrontEndRun::~FrontEndRun() {
  if (display_) {
    if (!display_->IsExitRequested()) {
      plat::SetCloseAfterFrames(1);
      FramesUntil([&] { return display_->IsExitRequested(); });
    }
    display_->TRenderDisplay::StopGame();
    display_->TRenderDisplay::Shutdown();
    display_.reset();
  }
  ClearMapPackNotes();
  plat::StopFixedClock();
  plat::StopDesktop();
  plat::gfx::ResetAdapterConfig();
  plat::ReleaseSingleInstance(kSingleInstanceName);
  plat::SetDocumentsFolderOverride(nullptr);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

FrontEndRun::FrontEndRun() {
  char pattern[] = "/tmp/vt-frontend-XXXXXX";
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
  if (display_->Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0)
    failure_ = "the display";
}

class FrontEndPictures : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<FrontEndRun>();
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  TPCRenderDisplay& Display() { return run_->Display(); }
  TChooseProfileSS* Choice() {
    return static_cast<TChooseProfileSS*>(Display().GetScreenStates()->FindState(KZStateNameHash("ChooseProfile")));
  }
  // The first-time fade is over.
  bool Settled() { return !Display().GetDisplayFade().active; }
  // The boot has come to the profile choice (or past it): the screens the
  // attract video's end brings may come now.
  bool BootDone() {
    return run_->FramesUntil([&] {
      TKZStateMachine* states = Display().GetScreenStates();
      return states->IsCurrentState("ChooseProfile") || states->IsCurrentState("Start") ||
             states->IsCurrentState("Game");
    });
  }
  static std::unique_ptr<FrontEndRun> run_;
};

std::unique_ptr<FrontEndRun> FrontEndPictures::run_;

TEST_F(FrontEndPictures, TheProfileListAndItsCreatePanel) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] {
    TChooseProfileSS* choice = Choice();
    return display.GetScreenStates()->IsCurrentState("ChooseProfile") && choice && choice->GetWindow().IsListShown() &&
           Settled();
  }));
  run_->Frames(2);
  run_->ExpectPicture("ProfileList");
  TChooseProfileWindow& window = Choice()->GetWindow();
  window.Press(window.GetButton("CreateProfileButton"));
  run_->Frames(2);
  ASSERT_TRUE(window.IsCreateMode());
  run_->ExpectPicture("ProfileCreate");
  window.Press(window.GetButton("CreateCancelButton"));
  run_->Frames(1);
  EXPECT_TRUE(window.IsListShown());
}

TEST_F(FrontEndPictures, TheStartScreenTheAttractVideoBrings) {
  TPCRenderDisplay& display = Display();
  auto* start = static_cast<TStartSS*>(display.GetScreenStates()->FindState(KZStateNameHash("Start")));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(BootDone());
  display.GetScreenStates()->ChangeState("Start");
  ASSERT_TRUE(run_->FramesUntil([&] {
    return display.GetScreenStates()->IsCurrentState("Start") && start->GetPhase() == TStartSS::kWaiting && Settled();
  }));
  ASSERT_NE(start->GetWindow().GetRootComponent(), nullptr) << "the sample's start screen";
  run_->Frames(2);
  run_->ExpectPicture("StartScreen");
}

// The title after the start screen's press, once with a free pointer
// ("AcceptLbl" shown) and once with the mouse kept by the game; then the
// difficulty panel the expansion's content brings (set for the test as the
// expansion loader sets it for a map pack of universal id 1).
TEST_F(FrontEndPictures, TheTitleMenuAndItsDifficultyPanel) {
  TPCRenderDisplay& display = Display();
  auto* start = static_cast<TStartSS*>(display.GetScreenStates()->FindState(KZStateNameHash("Start")));
  ASSERT_NE(start, nullptr);
  // The start screen's press leads to the game screen and its title.
  if (!display.GetScreenStates()->IsCurrentState("Start")) {
    ASSERT_TRUE(BootDone());
    display.GetScreenStates()->ChangeState("Start");
  }
  ASSERT_TRUE(run_->FramesUntil([&] {
    return display.GetScreenStates()->IsCurrentState("Start") && start->GetPhase() == TStartSS::kWaiting;
  }));
  start->Proceed();
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  TTitleGS* title = nullptr;
  int32_t waiting = 0;
  const bool shown = run_->FramesUntil([&] {
    if (game->IsCurrentGameState("Load") && game->GetPhase() == TGameSS::kLoadWindow) ++waiting;
    title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
    return (title && game->IsCurrentGameState("Title") && title->IsAtMainMenu() && title->GetWindow().IsShown() &&
            Settled()) ||
           waiting > 90;
  }) && waiting <= 90;
  if (!shown && waiting > 90)
    GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_TRUE(shown);
  run_->Frames(2);
  TTitleWindow& menu = title->GetWindow();
  EXPECT_TRUE(menu.GetAcceptLabel()->IsVisible());
  run_->ExpectPicture("TitlePointer");
  TInputManager* input = display.GetInputManager();
  ASSERT_NE(input, nullptr);
  input->SetMouseExclusive(true);
  menu.Hide();
  menu.Show();
  run_->Frames(2);
  EXPECT_FALSE(menu.GetAcceptLabel()->IsVisible());
  run_->ExpectPicture("TitlePad");
  input->SetMouseExclusive(false);
  NoteMapPack(1, 0);
  menu.PressNewGame();
  run_->Frames(2);
  ASSERT_TRUE(menu.IsDifficultyShown());
  run_->ExpectPicture("Difficulty");
  menu.PressDifficultyBack();
  ClearMapPackNotes();
}

}  // namespace frontendpictures
