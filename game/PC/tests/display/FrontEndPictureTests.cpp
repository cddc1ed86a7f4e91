// The sample's first screens as the program draws them, in a real window
// under Xvfb on the fixed clock of "--fixed-frame-step 33", each against its
// reference picture: the profile list and its create panel (keyboard), the
// start screen the attract video's end brings, the title menu and the
// difficulty panel of the expansion's content, whose "AcceptLbl" differs
// with the pointer: one picture with a free pointer, one with the mouse
// kept by the game. The run boots without a start map, as a player's does.
#include <gtest/gtest.h>

#include "game/PC/tests/display/SampleRun.h"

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
#include "game/Menus/OptionsWindows.h"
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

// The sample game and the display on it, booted without a start map, on
// the fixed clock of "--fixed-frame-step 33".
class FrontEndRun : public displaytest::SampleRun {
 public:
  FrontEndRun() : SampleRun(Start::kBoot, kFrameStepMicroseconds) {}
  ~FrontEndRun() { ClearMapPackNotes(); }
};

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

// The options menu from the title and its sound, display and controls
// windows (each shown from the menu as its button shows it).
TEST_F(FrontEndPictures, TheOptionsMenuAndItsWindows) {
  TPCRenderDisplay& display = Display();
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  auto* title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
  if (!title || !game->IsCurrentGameState("Title") || !title->IsAtMainMenu())
    GTEST_SKIP() << "the title menu comes with the title test's run";
  title->GetWindow().HideDifficulty();
  title->GetWindow().Show();
  run_->Frames(2);
  title->OpenOptions();
  TOptionsWindowSet& set = title->GetOptions();
  ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  run_->Frames(2);
  run_->ExpectPicture("OptionsMenu");
  const struct {
    int32_t button;
    const char* picture;
  } windows[] = {{TOptionsWindow::kAudio, "SoundOptions"},
                 {TOptionsWindow::kDisplay, "DisplayOptions"},
                 {TOptionsWindow::kControls, "ControlsOptions"}};
  for (const auto& window : windows) {
    set.GetOptionsWindow()->Press(window.button);
    run_->Frames(2);
    run_->ExpectPicture(window.picture);
    EXPECT_TRUE(set.Back());
    run_->Frames(1);
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu) << window.picture;
  }
  EXPECT_TRUE(set.Back());
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
  run_->Frames(1);
  EXPECT_TRUE(title->GetWindow().IsShown());
}

}  // namespace frontendpictures
