// The sample's first screens as the program draws them, in a real window
// under Xvfb on the fixed clock of "--fixed-frame-step 33", each against its
// reference picture: the profile list and its create panel (keyboard), the
// start screen the attract video's end brings, the title menu and the
// difficulty panel of the expansion's content, whose "AcceptLbl" differs
// with the pointer: one picture with a free pointer, one with the mouse
// kept by the game. The run boots without a start map, as a player's does.
// The online menus and the split-screen match come last, in a run of their
// own with a lobby service on localhost.
#include <gtest/gtest.h>

#include "game/PC/tests/display/SampleRun.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/MultiplayerStates.h"
#include "game/App/States/PlayState.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/FrontEnd/MultiplayerWindows.h"
#include "game/Menus/FrontEnd/OptionsWindows.h"
#include "game/Menus/FrontEnd/TitleWindows.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "input/InputManager.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZScene.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/InputScript.h"
#include "platform/LobbyService.h"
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
#include "ui/Widgets/ListBox.h"

namespace frontendpictures {

constexpr int64_t kFrameStepMicroseconds = 33000;

// The sample game and the display on it, booted without a start map, on
// the fixed clock of "--fixed-frame-step 33".
class FrontEndRun : public displaytest::SampleRun {
 public:
  explicit FrontEndRun(int32_t onlinePort = 0) : SampleRun(Start::kBoot, kFrameStepMicroseconds, onlinePort) {}
  ~FrontEndRun() { ClearMapPackNotes(); }
};

// The online pictures' runs: they make their own.
constexpr const char* kOwnRunTest = "TheOnlineMenusAndTheSplitScreenMatch";
constexpr const char* kOwnRunCreationTest = "TheMatchCreationWindowAndTheHostsLobby";
constexpr const char* kOwnRunSearchTest = "TheQuickMatchShowsItsSearchStatus";
constexpr const char* kOwnRunScoreTest = "TheSplitScreenDeathMatchEndsInItsScoreWindow";
constexpr const char* kOwnRunGuestTest = "TheGuestsLobbyBesideAHostProgram";
constexpr const char* kOwnRunGuestScoreTest = "TheGuestsDeathMatchEndsInItsScoreWindow";

struct OnlineRun;

class FrontEndPictures : public ::testing::Test {
  friend struct OnlineRun;

 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (test == kOwnRunTest || test == kOwnRunCreationTest || test == kOwnRunSearchTest || test == kOwnRunScoreTest ||
        test == kOwnRunGuestTest || test == kOwnRunGuestScoreTest)
      return;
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
  // From the boot through the start screen's press to the shown title menu
  // once the fade is over; null when it did not show (*loadWaits: the boot's
  // title map waited on its load window instead).
  TTitleGS* ShowTitle(bool* loadWaits) {
    *loadWaits = false;
    TPCRenderDisplay& display = Display();
    auto* start = static_cast<TStartSS*>(display.GetScreenStates()->FindState(KZStateNameHash("Start")));
    if (!start) return nullptr;
    if (!display.GetScreenStates()->IsCurrentState("Start")) {
      if (!BootDone()) return nullptr;
      display.GetScreenStates()->ChangeState("Start");
    }
    if (!run_->FramesUntil([&] {
          return display.GetScreenStates()->IsCurrentState("Start") && start->GetPhase() == TStartSS::kWaiting;
        }))
      return nullptr;
    start->Proceed();
    TGameSS* game = display.GetGameScreenState();
    if (!game) return nullptr;
    TTitleGS* title = nullptr;
    int32_t waiting = 0;
    const bool shown = run_->FramesUntil([&] {
      if (game->IsCurrentGameState("Load") && game->GetPhase() == TGameSS::kLoadWindow) ++waiting;
      title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
      return (title && game->IsCurrentGameState("Title") && title->IsAtMainMenu() && title->GetWindow().IsShown() &&
              Settled()) ||
             waiting > 90;
    }) && waiting <= 90;
    *loadWaits = waiting > 90;
    return shown ? title : nullptr;
  }
  // The split-screen start's second pad: the first one when the first
  // player plays with the mouse; plugged in, it is read from the next frame
  // on, and it presses A.
  void AnswerWithTheSecondPad(TCreateSplitscreenMatchState* start) {
    const std::string pad = Display().IsMouseControl() ? "pad" : "pad1";
    const int64_t now = plat::FrameCount();
    std::vector<plat::InputScriptEntry> entries;
    int32_t badLine = 0;
    ASSERT_TRUE(plat::ParseInputScript(std::to_string(now) + " " + pad + " connect 1\n" + std::to_string(now + 2) +
                                           " " + pad + " a 1\n" + std::to_string(now + 4) + " " + pad + " a 0\n",
                                       &entries, &badLine));
    plat::InputScriptPlayer script(std::move(entries));
    for (int32_t frame = 0; frame < 8; ++frame) {
      script.Feed(plat::FrameCount());
      run_->Frame();
    }
    ASSERT_FALSE(start->IsWaitingForController()) << "the second pad answered";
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
  // The start screen's press leads to the game screen and its title.
  bool loadWaits = false;
  TTitleGS* title = ShowTitle(&loadWaits);
  if (!title && loadWaits) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_NE(title, nullptr);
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

// The online menus and the split-screen match, in a program run of their
// own (the pictures before keep theirs) with the lobby service on localhost:
// the title's multiplayer button signs in (a first start: the account made)
// behind the please-wait status and shows the match menu; back at the
// title, its split-screen button shows the map choice; the second player's
// pad answers the start's prompt and the co-operative map plays in two
// stacked views, each the map seen by its own player.
TEST_F(FrontEndPictures, TheOnlineMenusAndTheSplitScreenMatch) {
  run_.reset();
  plat::LobbyService service(0);
  ASSERT_TRUE(service.Listening());
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) service.Serve(5);
  });
  // The run goes before the service, whatever ends the test.
  struct Ending {
    std::atomic<bool>& stop;
    std::thread& serving;
    ~Ending() {
      run_.reset();
      plat::ResetInput();  // the second pad goes with the run
      stop = true;
      serving.join();
    }
  } ending{stop, serving};
  run_ = std::make_unique<FrontEndRun>(service.Port());
  ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  TPCRenderDisplay& display = Display();
  bool loadWaits = false;
  TTitleGS* title = ShowTitle(&loadWaits);
  if (!title && loadWaits) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_NE(title, nullptr);
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  run_->Frames(2);

  title->OpenMultiplayer();
  auto* login = dynamic_cast<TLoginState*>(game->GetMachine().FindState(KZStateNameHash("Login")));
  ASSERT_NE(login, nullptr);
  // The login's first frame: the please-wait status as its fade-in begins
  // (how many frames the sign-in takes follows the service's timing).
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("Login"); }));
  ASSERT_TRUE(login->GetWindow()->GetStatusPanel()->IsVisible());
  run_->ExpectPicture("PleaseWait");
  auto* match = dynamic_cast<TMatchMenuState*>(game->GetMachine().FindState(KZStateNameHash("MatchMenu")));
  ASSERT_NE(match, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("MatchMenu") && Settled(); }))
      << "the match menu; sign-in state " << display.GetOnlineSignIn().GetState() << " "
      << display.GetOnlineSignIn().GetFailureText();
  EXPECT_TRUE(service.BackEnd().HasAccount(display.GetOnlineSignIn().GetUserName()));
  run_->Frames(2);
  run_->ExpectPicture("MatchMenu");

  match->GetWindow()->OnBackPressed();
  title = nullptr;
  ASSERT_TRUE(run_->FramesUntil([&] {
    title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
    return game->IsCurrentGameState("Title") && title && title->IsAtMainMenu() && title->GetWindow().IsShown() &&
           Settled();
  })) << "the title again";
  title->StartSplitScreen();
  auto* choose =
      dynamic_cast<TSplitscreenChooseMapState*>(game->GetMachine().FindState(KZStateNameHash("SplitscreenChooseMap")));
  ASSERT_NE(choose, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("SplitscreenChooseMap") && Settled(); }));
  EXPECT_EQ(choose->GetWindow()->GetSelectedIndex(), 0) << "the co-operative map";
  run_->Frames(2);
  run_->ExpectPicture("SplitScreenMapChoice");

  choose->GetWindow()->OnAcceptPressed();
  auto* start =
      dynamic_cast<TCreateSplitscreenMatchState*>(game->GetMachine().FindState(KZStateNameHash("CreateSplitscreenMatch")));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("CreateSplitscreenMatch"); }));
  EXPECT_TRUE(start->IsWaitingForController());
  ASSERT_NO_FATAL_FAILURE(AnswerWithTheSecondPad(start));

  start->GetWindow()->OnAcceptPressed();
  ASSERT_TRUE(run_->FramesUntil([&] {
    return display.GetCurrentPlay() && display.GetClientCount() == 2 && display.GetDisplayFade().level <= 0.0f;
  })) << "the match plays";
  // The second view's clouds turn with every frame, the load's among them
  // (the run starts the first's unturned each frame): so do they here.
  auto frame = [&] {
    if (auto* scene = dynamic_cast<TKZScene*>(display.GetClient(1)->GetScene())) {
      TKZSkydome& sky = scene->GetSkydome();
      sky.farCloudsRotation = sky.nearCloudsRotation = 0.0f;
    }
    run_->Frame();
  };
  for (int32_t i = 0; i < 5; ++i) frame();
  EXPECT_EQ(display.GetRenderer()->appliedSplitLayout, 2) << "two views, stacked";
  run_->ExpectPicture("SplitScreenMatch", true, 0.01);
}

// A run of its own on a lobby service of its own, brought to the match menu
// (match null when it did not come) signed in as the fixed account; the run
// goes before the service.
struct OnlineRun {
  // `beside` runs once the service serves, before the run starts.
  explicit OnlineRun(FrontEndPictures& test, const std::function<void(uint16_t port)>& beside = {})
      : test(test), service(0) {
    service.BackEnd().CreateAccount(displaytest::kOnlineLogin, displaytest::kOnlinePassword, "run@vorthane2.invalid",
                                    "Question?", "Answer");
    serving = std::thread([this] {
      while (!stop) service.Serve(5);
    });
    if (beside) beside(service.Port());
    test.run_ = std::make_unique<FrontEndRun>(service.Port());
    if (test.run_->Failure() != "") return;
    bool loadWaits = false;
    TTitleGS* title = test.ShowTitle(&loadWaits);
    skipped = !title && loadWaits;
    TGameSS* game = test.Display().GetGameScreenState();
    if (!title || !game) return;
    test.run_->Frames(2);
    test.Display().WriteLoginName(displaytest::kOnlineLogin, false);
    title->OpenMultiplayer();
    auto* menu = dynamic_cast<TMatchMenuState*>(game->GetMachine().FindState(KZStateNameHash("MatchMenu")));
    if (menu && test.run_->FramesUntil([&] { return game->IsCurrentGameState("MatchMenu") && test.Settled(); }))
      match = menu;
  }
  ~OnlineRun() {
    test.run_.reset();
    stop = true;
    serving.join();
  }
  FrontEndPictures& test;
  plat::LobbyService service;
  std::atomic<bool> stop{false};
  std::thread serving;
  bool skipped = false;
  TMatchMenuState* match = nullptr;
};

// The match menu's create button, the versus map of the map choice and its
// Accept: the creation window with its duration and score choices; its
// Accept creates the match on the lobby service and opens the host's lobby,
// its settings shown and the second place empty.
TEST_F(FrontEndPictures, TheMatchCreationWindowAndTheHostsLobby) {
  run_.reset();
  OnlineRun online(*this);
  if (online.skipped) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_NE(online.match, nullptr) << "the match menu";
  TGameSS* game = Display().GetGameScreenState();
  TMatchMenuState* match = online.match;
  match->OpenCreateMatch();
  auto* choose =
      dynamic_cast<TCreateMatchChooseMapState*>(game->GetMachine().FindState(KZStateNameHash("CreateMatchChooseMap")));
  ASSERT_NE(choose, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("CreateMatchChooseMap") && Settled(); }));
  ASSERT_NE(choose->GetWindow()->GetList(), nullptr);
  choose->GetWindow()->GetList()->Select(1);  // the versus map
  choose->OnAccept();
  auto* create = dynamic_cast<TCreateMatchState*>(game->GetMachine().FindState(KZStateNameHash("CreateMatch")));
  ASSERT_NE(create, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("CreateMatch") && Settled(); }));
  run_->Frames(2);
  run_->ExpectPicture("CreateMatch");

  create->OnAccept();
  auto* lobby = dynamic_cast<TMatchLobbyState*>(game->GetMachine().FindState(KZStateNameHash("MatchLobby")));
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] {
    return game->IsCurrentGameState("MatchLobby") && lobby->AreSettingsShown() && lobby->GetPlayers() == 1 &&
           Settled();
  })) << "the host's lobby";
  run_->Frames(2);
  EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotText(0), displaytest::kOnlineLogin) << "the host's own name";
  EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotText(1), "SYSTEM_RPK@MATCH_LOBBY@EMPTY_PLAYER");
  run_->ExpectPicture("HostLobby");
}

// The match menu's quick match with no match on the service: the search
// status over the match search window as its search starts.
TEST_F(FrontEndPictures, TheQuickMatchShowsItsSearchStatus) {
  run_.reset();
  OnlineRun online(*this);
  if (online.skipped) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_NE(online.match, nullptr) << "the match menu";
  TGameSS* game = Display().GetGameScreenState();
  online.match->OpenQuickMatch();
  auto* search = dynamic_cast<TQuickMatchBusyState*>(game->GetMachine().FindState(KZStateNameHash("QuickMatchBusy")));
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("QuickMatchBusy"); }));
  run_->Frames(2);
  ASSERT_TRUE(game->IsCurrentGameState("QuickMatchBusy")) << "still searching";
  run_->ExpectPicture("SearchStatus");
}

// The title's split screen on the versus map: the death match plays with
// the session clock at twenty times its pace until its 5-minute limit runs
// out, and ends in the death-match score window of both players.
TEST_F(FrontEndPictures, TheSplitScreenDeathMatchEndsInItsScoreWindow) {
  run_.reset();
  struct Ending {
    ~Ending() {
      run_.reset();
      plat::ResetInput();  // the second pad goes with the run
      GetNetworkControlThread().SetSessionClockScale(1);
    }
  } ending;
  GetNetworkControlThread().SetSessionClockScale(20);
  run_ = std::make_unique<FrontEndRun>();
  ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  TPCRenderDisplay& display = Display();
  bool loadWaits = false;
  TTitleGS* title = ShowTitle(&loadWaits);
  if (!title && loadWaits) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_NE(title, nullptr);
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  run_->Frames(2);
  title->StartSplitScreen();
  auto* choose =
      dynamic_cast<TSplitscreenChooseMapState*>(game->GetMachine().FindState(KZStateNameHash("SplitscreenChooseMap")));
  ASSERT_NE(choose, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("SplitscreenChooseMap") && Settled(); }));
  ASSERT_NE(choose->GetWindow()->GetList(), nullptr);
  choose->GetWindow()->GetList()->Select(1);  // the versus map
  choose->GetWindow()->OnAcceptPressed();
  auto* start =
      dynamic_cast<TCreateSplitscreenMatchState*>(game->GetMachine().FindState(KZStateNameHash("CreateSplitscreenMatch")));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return game->IsCurrentGameState("CreateSplitscreenMatch"); }));
  ASSERT_NO_FATAL_FAILURE(AnswerWithTheSecondPad(start));
  start->GetWindow()->OnAcceptPressed();
  ASSERT_TRUE(run_->FramesUntil([&] { return display.GetCurrentPlay() && display.GetClientCount() == 2; }))
      << "the match plays";
  TMultiplayerMatchScoreState* score = nullptr;
  ASSERT_TRUE(run_->FramesUntil([&] {
    TPlayGS* play = display.GetCurrentPlay();
    if (!play || !play->IsCurrentPlayState("DominateResults")) return false;
    score = dynamic_cast<TMultiplayerMatchScoreState*>(play->GetMachine().GetCurrentState());
    return score && score->GetResultsWindow().IsShown();
  }, std::chrono::minutes(5))) << "the time limit ends the match in its score window";
  // The score's own fade in.
  ASSERT_TRUE(run_->FramesUntil([&] { return Settled(); }));
  run_->Frames(2);
  ASSERT_TRUE(score->GetResultsWindow().IsShown());
  ASSERT_NE(score->GetResultsWindow().GetRootComponent(), nullptr) << "the window found its panel";
  EXPECT_EQ(score->GetScoreTable().rows.size(), 2u) << "both players";
  run_->ExpectPicture("SplitScreenDeathMatchScore");
}

// The program itself, headless beside the run on the same lobby service, as
// a player would make a match: a profile, the multiplayer menu, the match
// menu's create button, the versus map and the creation window's Accept.
class HostProgram {
 public:
  // `options`: more of the program's command line.
  explicit HostProgram(uint16_t port, const std::string& options = "") {
    char pattern[] = "/tmp/vt-host-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    auto click = [](int32_t frame, int32_t x, int32_t y) {
      return std::to_string(frame) + " cursor " + std::to_string(x) + " " + std::to_string(y) + "\n" +
             std::to_string(frame + 1) + " mouse left 1\n" + std::to_string(frame + 2) + " mouse left 0\n";
    };
    std::filesystem::create_directories(root_ + "/docs");
    std::filesystem::create_directories(root_ + "/run");
    std::ofstream(root_ + "/host.txt") << click(100, 400, 430) << click(140, 322, 330) << click(300, 400, 243)
                                       << click(500, 400, 322) << click(600, 194, 167) << click(660, 550, 555)
                                       << click(760, 550, 555);
    const std::string env = "XDG_DOCUMENTS_DIR='" + root_ + "/docs' XDG_RUNTIME_DIR='" + root_ + "/run' ";
    const std::string script = "cd '" + root_ + "' && '" VT_VTPACK_PROGRAM "' --game game sample >/dev/null && " + env +
                               "'" VT_SETTINGS_PROGRAM "' --windowed --online-port " + std::to_string(port) +
                               " >/dev/null && cp host.txt game/ && cd game && " + env +
                               "VT_DEBUG_OUTPUT=1 exec timeout 600 '" VT_PROGRAM
                               "' --headless --fixed-frame-step 33 --input-script host.txt " + options +
                               " >../host.out 2>../host.err";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
  }
  ~HostProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool Started() const { return pid_ > 0; }
  // The program's log, and whether it holds the text.
  std::string Log() const {
    std::ifstream in(root_ + "/host.err");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Logged(const char* text) const { return Log().find(text) != std::string::npos; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  std::string root_;
  pid_t pid_ = -1;
};

// The run's frame matches the named reference once the box [left, right) x
// [top, bottom) holding the host program's freshly made account name is
// painted over.
void ExpectPictureWithHostNamePaintedOver(displaytest::SampleRun& run, const char* name, int32_t left, int32_t top,
                                          int32_t right, int32_t bottom) {
  plat::gfx::Image shot;
  ASSERT_TRUE(run.Screenshot(name, &shot));
  const plat::gfx::SurfaceView view = shot.levels[0].View(shot.format);
  ASSERT_EQ(view.width, 800);
  ASSERT_EQ(view.height, 600);
  const int32_t bytes = view.pitch / view.width;
  for (int32_t y = top; y < bottom; ++y)
    std::memset(view.bits + static_cast<ptrdiff_t>(y) * view.pitch + left * bytes, 0x30,
                static_cast<size_t>((right - left) * bytes));
  EXPECT_TRUE(testsupport::HasMoreThanOneColour(view));
  testsupport::PictureTolerance tolerance;
  tolerance.beyondShare = 0.001;
  EXPECT_TRUE(testsupport::MatchesReference(view, displaytest::Reference(name), tolerance));
}

// The match menu's quick match finds the match the program beside the run
// made and joins it: the guest's lobby with both players, the host's
// settings and the countdown begun.
TEST_F(FrontEndPictures, TheGuestsLobbyBesideAHostProgram) {
  run_.reset();
  std::unique_ptr<HostProgram> host;
  OnlineRun online(*this, [&](uint16_t port) { host = std::make_unique<HostProgram>(port); });
  if (online.skipped) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_TRUE(host && host->Started());
  ASSERT_NE(online.match, nullptr) << "the match menu";
  // The host program boots the sample and clicks through its menus on its
  // own: on a loaded machine that takes longer than the run's own steps.
  ASSERT_TRUE(run_->FramesUntil([&] { return host->Logged("Game state MatchLobby") || !host->Running(); },
                                std::chrono::minutes(5)));
  ASSERT_TRUE(host->Logged("Game state MatchLobby")) << "the host's lobby; its log ends:\n"
                                                     << host->Log().substr(host->Log().size() > 3000 ? host->Log().size() - 3000 : 0);
  TGameSS* game = Display().GetGameScreenState();
  online.match->OpenQuickMatch();
  auto* lobby = dynamic_cast<TMatchLobbyState*>(game->GetMachine().FindState(KZStateNameHash("MatchLobby")));
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] {
    return game->IsCurrentGameState("MatchLobby") && lobby->AreSettingsShown() && lobby->GetPlayers() == 2 &&
           Settled();
  })) << "the guest's lobby";
  run_->Frames(2);
  // The guest's records list it first.
  EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotText(0), displaytest::kOnlineLogin) << "the guest's own name";
  const std::string hostName = lobby->GetLobbyWindow()->GetSlotText(1);
  EXPECT_FALSE(hostName.empty());
  EXPECT_NE(hostName, "SYSTEM_RPK@MATCH_LOBBY@EMPTY_PLAYER") << "the host";
  EXPECT_NE(hostName, displaytest::kOnlineLogin);
  EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotColourImage(0), "[INTERFACE]COLOURWHITE\\0") << "the guest's colour";
  EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotColourImage(1), "[INTERFACE]COLOURBLACK\\0") << "the host's colour";
  // The host program's account name is made afresh by its sign-in: the
  // inside of its name box (at most 28 characters: the box and its frame
  // hold any) is painted over before the comparison.
  ExpectPictureWithHostNamePaintedOver(*run_, "GuestLobby", 155, 228, 469, 274);
}


// The guest's quick match into the host program's match, both stations'
// session clocks at twenty times their pace: the countdown starts the
// death match, both play it until its 5-minute limit runs out (a tick a
// frame), and the guest shows the death-match score window of both players,
// also when the host's limit runs out a tick sooner and the host leaves.
TEST_F(FrontEndPictures, TheGuestsDeathMatchEndsInItsScoreWindow) {
  run_.reset();
  struct Ending {
    ~Ending() {
      SetOnlineClockScale(1);
      GetNetworkControlThread().SetSessionClockScale(1);
    }
  } ending;
  SetOnlineClockScale(20);
  GetNetworkControlThread().SetSessionClockScale(20);
  std::unique_ptr<HostProgram> host;
  OnlineRun online(*this, [&](uint16_t port) { host = std::make_unique<HostProgram>(port, "--net-time-scale 20"); });
  if (online.skipped) GTEST_SKIP() << "the boot's title map waits on its load window for a save or a fresh game";
  ASSERT_TRUE(host && host->Started());
  ASSERT_NE(online.match, nullptr) << "the match menu";
  // The host program boots the sample and clicks through its menus on its
  // own: on a loaded machine that takes longer than the run's own steps.
  ASSERT_TRUE(run_->FramesUntil([&] { return host->Logged("Game state MatchLobby") || !host->Running(); },
                                std::chrono::minutes(5)));
  ASSERT_TRUE(host->Logged("Game state MatchLobby")) << "the host's lobby";
  TPCRenderDisplay& display = Display();
  online.match->OpenQuickMatch();
  ASSERT_TRUE(run_->FramesUntil([&] { return display.GetCurrentPlay() != nullptr; })) << "the countdown starts the match";
  // 450 ticks of 2/3 s each on the session clock.
  int32_t frames = 0;
  TMultiplayerMatchScoreState* score = nullptr;
  ASSERT_TRUE(run_->FramesUntil([&] {
    ++frames;
    TPlayGS* play = display.GetCurrentPlay();
    if (!play || !play->IsCurrentPlayState("DominateResults")) return false;
    score = dynamic_cast<TMultiplayerMatchScoreState*>(play->GetMachine().GetCurrentState());
    return score && score->GetResultsWindow().IsShown();
  }, std::chrono::minutes(5))) << "the time limit ends the match in its score window; " << frames << " frames, "
      << GetNetworkControlThread().GetSubmittedTickCount() << " ticks, the abort message: " << [] {
           TEString text;
           GetEnginePropertyStore()->GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
           return std::string(text.CStr() ? text.CStr() : "");
         }();
  EXPECT_LT(frames, 600) << "the lock-step match closes about a tick a frame";
  ASSERT_TRUE(run_->FramesUntil([&] { return Settled(); }));
  run_->Frames(2);
  EXPECT_EQ(score->GetScoreTable().rows.size(), 2u) << "both players";
  EXPECT_EQ(score->GetResultsWindow().GetRow(1).nameText, displaytest::kOnlineLogin) << "the guest second";
  // The host's name (up to 28 characters, centred on its box) is painted
  // over, as the lobby's is.
  ExpectPictureWithHostNamePaintedOver(*run_, "GuestDeathMatchScore", 40, 126, 334, 180);
}

}  // namespace frontendpictures
