// The sample's online menus in the running program, headless at a fixed
// frame step of 33 ms, with the lobby service on localhost (the service
// tools/vtlobby runs) named by the settings: the title's "MultiplayerBtn"
// signs in (a first start creates the account) and reaches the hub and the
// match menu; back at the title, a fresh connection signs in with the
// stored name.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "game/App/Display/OnlineSignIn.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/MultiplayerStates.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/FrontEnd/MultiplayerWindows.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/World/KZRenderer.h"
#include "platform/CallLog.h"
#include "platform/InputScript.h"
#include "platform/LobbyFlow.h"
#include "platform/LobbyService.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/TabControl.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleonlinemenu {

class ThreadedSampleOnlineMenuTest : public programtest::SampleGameTest {
 protected:
  static void Click(TPCRenderDisplay& display, const TintComponent* component) {
    ASSERT_NE(component, nullptr);
    TintManager* widgets = display.GetWidgetManager();
    const int32_t cx = component->GetScreenLeft() + component->GetWidth() / 2;
    const int32_t cy = component->GetScreenTop() + component->GetHeight() / 2;
    plat::Rect window;
    ASSERT_TRUE(plat::GetWindowRect(display.GetGameWindow(), &window));
    plat::SetCursorPos(window.left + cx * widgets->GetScreenWidth() / widgets->GetCanvasWidth(),
                       window.top + cy * widgets->GetScreenHeight() / widgets->GetCanvasHeight());
    Frame(display);
    PlayInput(display, "0 mouse left 1\n1 mouse left 0\n", 3);
  }
  // The settings name the service's port.
  void WriteOnlineSettings(uint16_t port) {
    WriteSettings(true);
    TKZRegistry settings;
    ASSERT_EQ(LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings), 0);
    settings.SetInt("OnlinePort", port);
    ASSERT_EQ(SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings), 0);
  }
  // Boots with a chosen profile up to the shown title menu; null when the
  // title did not show.
  TTitleGS* BootToTitle(TPCRenderDisplay& display) {
    TFrameHarnessOptions options;
    std::string error;
    EXPECT_TRUE(ParseFrameHarnessOptions("--fixed-frame-step 33", &options, &error)) << error;
    StartFrameHarness(options, &display);
    EXPECT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    int32_t index = -1;
    if (!display.GetProfileStore() || display.GetProfileStore()->CreateProfile("Ann", &index) != 0)
      return nullptr;
    display.SetMouseControl(true);
    auto* choice = static_cast<TChooseProfileSS*>(
        display.GetScreenStates()->FindState(KZStateNameHash("ChooseProfile")));
    EXPECT_TRUE(FramesUntil(display, [&] {
      return display.GetScreenStates()->IsCurrentState("ChooseProfile") && choice &&
             choice->GetPhase() == TChooseProfileSS::kChoosing && choice->GetWindow().IsListShown();
    }));
    if (!choice || !choice->GetWindow().GetRow(0)) return nullptr;
    Click(display, choice->GetWindow().GetRow(0));
    return WaitForTitle(display);
  }
  // Boots to the title and presses its multiplayer button: the game screen
  // state once the match menu is current, null when it is not reached.
  TGameSS* BootToMatchMenu(TPCRenderDisplay& display) {
    TTitleGS* title = BootToTitle(display);
    EXPECT_NE(title, nullptr) << "the title menu";
    TGameSS* game = display.GetGameScreenState();
    if (!title || !game) return nullptr;
    Click(display, title->GetWindow().GetButton("MultiplayerBtn"));
    const bool shown = FramesUntil(display, [&] { return game->IsCurrentGameState("MatchMenu"); });
    EXPECT_TRUE(shown) << "the match menu";
    return shown ? game : nullptr;
  }
  TTitleGS* WaitForTitle(TPCRenderDisplay& display) {
    TGameSS* game = display.GetGameScreenState();
    if (!game) return nullptr;
    auto* title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
    const bool shown = FramesUntil(display, [&] {
      return game->IsCurrentGameState("Title") && title && title->IsAtMainMenu() &&
             title->GetWindow().IsShown();
    });
    return shown ? title : nullptr;
  }
  static std::string StoredName(TRenderDisplay& display, int32_t store) {
    TEString name;
    display.GetOptionStore(store)->GetUserStore(0)->GetString(TKZPropertyStore::KeyOf("VexilLogin"), name);
    return name.CStr();
  }
};

TEST_F(ThreadedSampleOnlineMenuTest, TheTitleSignsInAndReachesTheMatchMenu) {
  plat::LobbyService service(0);
  ASSERT_TRUE(service.Listening());
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) service.Serve(5);
  });
  WriteOnlineSettings(service.Port());
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display);
  EXPECT_NE(title, nullptr) << "the title menu";
  TGameSS* game = display.GetGameScreenState();
  if (title && game) {
    // The title's multiplayer button: the login's please-wait status, the
    // hub, then the match menu on the kit's "Multiplayer" page.
    Click(display, title->GetWindow().GetButton("MultiplayerBtn"));
    auto* login = dynamic_cast<TLoginState*>(game->GetMachine().FindState(KZStateNameHash("Login")));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("Login"); })) << "the login";
    EXPECT_EQ(login->GetNext(), "MultiplayerMenu");
    ASSERT_NE(login->GetWindow(), nullptr);
    EXPECT_TRUE(login->GetWindow()->IsShown());
    ASSERT_NE(login->GetWindow()->GetRootComponent(), nullptr) << "the sample's multiplayer frame";
    EXPECT_TRUE(login->GetWindow()->GetStatusPanel()->IsVisible());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("MatchMenu"); }))
        << "the match menu; sign-in state " << display.GetOnlineSignIn().GetState() << " "
        << display.GetOnlineSignIn().GetFailureText();
    auto* match = dynamic_cast<TMatchMenuState*>(game->GetMachine().FindState(KZStateNameHash("MatchMenu")));
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(match->GetWindow()->IsShown());
    EXPECT_TRUE(match->GetWindow()->GetInnerPanel()->IsVisible());
    EXPECT_TRUE(match->GetWindow()->GetButton(0)->IsVisible()) << "CustomMatchBtn";
    const std::string name = display.GetOnlineSignIn().GetUserName();
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(service.BackEnd().HasAccount(name));
    for (int32_t store = 0; store < 3; ++store) EXPECT_EQ(StoredName(display, store), name) << store;

    // Back fades out and reloads the front end; a fresh connection signs in
    // with the stored name (no second account).
    Click(display, match->GetWindow()->GetBackButton());
    TTitleGS* again = WaitForTitle(display);
    ASSERT_NE(again, nullptr) << "the title again";
    display.ShutDownOnline();
    plat::CallLogClear();
    Click(display, again->GetWindow().GetButton("MultiplayerBtn"));
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("MatchMenu"); }))
        << "signed in again";
    EXPECT_EQ(display.GetOnlineSignIn().GetUserName(), name);
    EXPECT_GE(plat::CallLogFind("LobbyFlow.Fire 2003"), 0) << "the login with the stored name";
    EXPECT_LT(plat::CallLogFind("LobbyFlow.Fire 2008"), 0) << "no new account";
  }
  StopFrameHarness();
  CloseAndShutDown(display);
  stop = true;
  serving.join();
}

// The match menu's creation on the sample's versus map: the settings window
// on the sample's panel with its six durations; Accept creates the network
// layer's session (over the UDP kit the display installs) and the kit's match, and the lobby shows
// the settings and the one player beside the empty slot.
TEST_F(ThreadedSampleOnlineMenuTest, TheMatchMenuCreatesAVersusMatchAndOpensTheLobby) {
  plat::LobbyService service(0);
  ASSERT_TRUE(service.Listening());
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) service.Serve(5);
  });
  WriteOnlineSettings(service.Port());
  WriteSample();
  TPCRenderDisplay display;
  if (TGameSS* game = BootToMatchMenu(display)) {
    auto* match = dynamic_cast<TMatchMenuState*>(game->GetMachine().FindState(KZStateNameHash("MatchMenu")));
    ASSERT_NE(match, nullptr);
    Click(display, match->GetWindow()->GetButton(2));
    ASSERT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("CreateMatchChooseMap"); }));
    auto* choose = dynamic_cast<TCreateMatchChooseMapState*>(
        game->GetMachine().FindState(KZStateNameHash("CreateMatchChooseMap")));
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(choose->GetWindow()->GetList(), nullptr);
    choose->GetWindow()->GetList()->Select(1);  // the versus map
    Click(display, choose->GetWindow()->GetAcceptButton());
    ASSERT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("CreateMatch"); }));
    auto* create = dynamic_cast<TCreateMatchState*>(game->GetMachine().FindState(KZStateNameHash("CreateMatch")));
    ASSERT_NE(create, nullptr);
    TCreateMatchWindow* window = create->GetCreateMatchWindow();
    ASSERT_NE(window->GetTabControl(TCreateMatchWindow::kDurationTab), nullptr) << "the sample's panel";
    EXPECT_EQ(window->GetTabControl(TCreateMatchWindow::kDurationTab)->GetItemCount(), 6);
    EXPECT_TRUE(window->GetInnerPanel()->IsVisible());
    EXPECT_TRUE(window->GetAcceptButton()->IsVisible()) << "the legend's Accept";
    Click(display, window->GetAcceptButton());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("MatchLobby"); }))
        << "the lobby; now " << (game->GetMachine().GetCurrentState()
                                     ? static_cast<TGameState*>(game->GetMachine().GetCurrentState())->GetName()
                                     : "")
        << " "
        << dynamic_cast<TShowMessageAndGoBackState*>(
               game->GetMachine().FindState(KZStateNameHash("ShowMessageAndGoBackState")))
               ->GetText();
    auto* lobby = dynamic_cast<TMatchLobbyState*>(game->GetMachine().FindState(KZStateNameHash("MatchLobby")));
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->AreSettingsShown());
    EXPECT_EQ(service.BackEnd().FindMatches({}).size(), 1u) << "the kit registered the match";
    EXPECT_TRUE(FramesUntil(display, [&] { return lobby->GetPlayers() == 1; })) << "the player list";
    EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotText(1), "SYSTEM_RPK@MATCH_LOBBY@EMPTY_PLAYER");
    EXPECT_EQ(lobby->GetLobbyWindow()->GetSlotColourImage(0), "[INTERFACE]COLOURBLACK\\0")
        << "the host's own slot shows the settings' first colour picture";
  }
  StopFrameHarness();
  CloseAndShutDown(display);
  stop = true;
  serving.join();
}

// Another account's kit on the same service hosts a match and invites the
// signed-in player from its friends page: the program's invitations list
// shows the inviter; a second invitation arriving while the list is shown
// is added (the display hands the kit's notice to the menus); Accept leads
// to the join.
TEST_F(ThreadedSampleOnlineMenuTest, TheInvitationsListShowsAnotherAccountsInvitation) {
  plat::LobbyService service(0);
  ASSERT_TRUE(service.Listening());
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) service.Serve(5);
  });
  // A kit of another program: signs in as `name`, hosts, invites `whom`.
  struct Rival {
    plat::LobbyBackEndRemote remote;
    std::unique_ptr<plat::LobbyKit> kit;
    explicit Rival(uint16_t port) : remote("127.0.0.1", port) {
      plat::LobbySetup setup;
      setup.fields = plat::LobbyGameFields();
      setup.singleThreaded = true;
      setup.stationUrls = [] { return std::vector<std::string>{"udp://127.0.0.1:1"}; };
      kit = plat::CreateLobbyKit(setup, remote);
    }
    uint32_t Settle(uint32_t action) {
      kit->Flow().FireAction(action);
      kit->Flow().Step();
      return kit->Flow().CurrentPage()->Id();
    }
    bool HostAndInvite(const std::string& name, const std::string& whom) {
      plat::LobbyFlow& flow = kit->Flow();
      flow.CurrentPage()->SelectMenuItem(plat::kLobbyItemCreateAccount);
      Settle(plat::kLobbySelect);
      for (uint32_t field = plat::kLobbyFieldUsername; field <= plat::kLobbyFieldAnswer; ++field)
        flow.CurrentPage()->SetField(field, field == plat::kLobbyFieldUsername ? name : "same");
      if (Settle(plat::kLobbyCreate) != plat::kLobbyPageMultiplayer) return false;
      flow.CurrentPage()->SelectMenuItem(plat::kLobbyItemCreateMatch);
      Settle(plat::kLobbySelect);
      Settle(plat::kLobbyCreate);
      if (Settle(plat::kLobbySuccess) != plat::kLobbyPageWaitingForPlayers) return false;
      if (Settle(plat::kLobbyFriends) != plat::kLobbyPageFriends) return false;
      plat::LobbyPage& friends = *flow.CurrentPage();
      for (size_t i = 0; i < friends.RowCount(); ++i)
        if (friends.Cell(i, 0) == whom) friends.SelectRow(friends.Row(i)->id);
      if (Settle(plat::kLobbySelect) != plat::kLobbyPagePlayerActions) return false;
      flow.CurrentPage()->SelectMenuItem(plat::kLobbyItemInviteToGame);
      return Settle(plat::kLobbySelect) == plat::kLobbyPageInviteToGame;
    }
  };
  WriteOnlineSettings(service.Port());
  WriteSample();
  TPCRenderDisplay display;
  if (TGameSS* game = BootToMatchMenu(display)) {
    const std::string name = display.GetOnlineSignIn().GetUserName();
    Rival rival(service.Port());
    ASSERT_TRUE(rival.kit);
    ASSERT_TRUE(rival.HostAndInvite("rival", name));

    // The match menu's invitations entry (its button is hidden).
    auto* match = dynamic_cast<TMatchMenuState*>(game->GetMachine().FindState(KZStateNameHash("MatchMenu")));
    ASSERT_NE(match, nullptr);
    match->OpenInvites();
    auto* invites = dynamic_cast<TInvitesState*>(game->GetMachine().FindState(KZStateNameHash("Invites")));
    ASSERT_NE(invites, nullptr);
    ASSERT_TRUE(FramesUntil(display, [&] {
      return game->IsCurrentGameState("Invites") && invites->GetWindow()->GetLines() == std::vector<std::string>{"rival"};
    })) << "the invitation listed";
    EXPECT_TRUE(invites->GetWindow()->IsShown());

    Rival second(service.Port());
    ASSERT_TRUE(second.kit);
    ASSERT_TRUE(second.HostAndInvite("second", name));
    EXPECT_TRUE(FramesUntil(display, [&] {
      return invites->GetWindow()->GetLines() == std::vector<std::string>{"rival", "second"};
    })) << "the new invitation added to the shown list";

    plat::CallLogClear();
    invites->GetWindow()->Select(0);
    invites->OnAccept();
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("JoinFromInvite"); })) << "the join";
    EXPECT_GE(plat::CallLogFind("LobbyFlow.Page 4020"), 0);
  }
  StopFrameHarness();
  CloseAndShutDown(display);
  stop = true;
  serving.join();
}

// The title's split-screen button: the sample's two multiplayer maps in the
// map choice, the co-operative one described. The start asks for the second
// player's pad, which answers with its A (the display hands it the pad while
// it asks); Back with the pad known ends no split screen (the first player
// keeps the mouse) and, again, the known pad is not asked for until it is
// pulled out. Accept starts
// a split-screen match of kind 2 that loads and plays in two views.
TEST_F(ThreadedSampleOnlineMenuTest, SplitScreenStartsTheCooperativeSampleMap) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display);
  EXPECT_NE(title, nullptr) << "the title menu";
  TGameSS* game = display.GetGameScreenState();
  if (title && game) {
    Click(display, title->GetWindow().GetButton("SplitScreenBtn"));
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("SplitscreenChooseMap"); }));
    auto* choose = dynamic_cast<TSplitscreenChooseMapState*>(
        game->GetMachine().FindState(KZStateNameHash("SplitscreenChooseMap")));
    ASSERT_NE(choose, nullptr);
    TChooseMapMenuWindow* window = choose->GetWindow();
    ASSERT_NE(window->GetList(), nullptr) << "the sample's map list";
    EXPECT_EQ(window->GetList()->GetRowCount(), 2);
    EXPECT_EQ(window->GetSelectedIndex(), 0);
    EXPECT_STREQ(window->GetDescription().GetKey().CStr(), "SYSTEM_RPK@MP_MAPS@COOP_TEXT");
    Click(display, window->GetAcceptButton());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("CreateSplitscreenMatch"); }));
    auto* start = dynamic_cast<TCreateSplitscreenMatchState*>(
        game->GetMachine().FindState(KZStateNameHash("CreateSplitscreenMatch")));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->GetWindow(), nullptr);
    EXPECT_TRUE(start->IsWaitingForController()) << "no second pad known yet";
    EXPECT_TRUE(display.IsAskingForSecondPad());
    EXPECT_FALSE(start->GetWindow()->GetAcceptButton()->IsVisible()) << "the prompt's legend";
    // The first player plays with the mouse: the first pad is the second
    // player's. Plugged in, it is read from the next frame on.
    PlayInput(display, "0 pad connect 1\n2 pad a 1\n4 pad a 0\n", 6);
    EXPECT_FALSE(start->IsWaitingForController()) << "the second pad's A";
    EXPECT_FALSE(display.IsAskingForSecondPad());
    EXPECT_EQ(game->GetMenuSettings().secondDevice, 1);
    EXPECT_TRUE(start->GetWindow()->GetAcceptButton()->IsVisible());
    EXPECT_TRUE(game->IsCurrentGameState("CreateSplitscreenMatch")) << "the first player still decides";

    Click(display, start->GetWindow()->GetBackButton());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("SplitscreenChooseMap"); }));
    EXPECT_EQ(display.GetClientCount(), 1);
    EXPECT_TRUE(display.IsMouseControl()) << "no split screen was ended";
    Click(display, window->GetAcceptButton());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("CreateSplitscreenMatch"); }));
    EXPECT_FALSE(start->IsWaitingForController()) << "the known pad";
    EXPECT_FALSE(display.IsAskingForSecondPad());
    // Pulled out, it is asked for again; plugged in, its A answers.
    PlayInput(display, "0 pad connect 0\n", 2);
    EXPECT_TRUE(start->IsWaitingForController()) << "the pad went away";
    EXPECT_EQ(game->GetMenuSettings().secondDevice, -1);
    PlayInput(display, "0 pad connect 1\n2 pad a 1\n4 pad a 0\n", 6);
    EXPECT_FALSE(start->IsWaitingForController());
    EXPECT_EQ(game->GetMenuSettings().secondDevice, 1);

    Click(display, start->GetWindow()->GetAcceptButton());
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("Load"); })) << "the match loads";
    EXPECT_EQ(game->GetLoadRequest().splitScreen, 1);
    EXPECT_EQ(game->GetLoadRequest().matchMode, 2);
    EXPECT_NE(game->GetLoadRequest().mapPath.FindNoCase("Coop.vmp"), -1)
        << game->GetLoadRequest().mapPath.CStr();
    EXPECT_EQ(game->GetMenuSettings().splitScreenStarted, 1);
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("Play"); })) << "the match plays";
    EXPECT_EQ(display.GetClientCount(), 2) << "two views";
    EXPECT_EQ(display.GetSplitScreenMode(), 2) << "stacked";
    EXPECT_TRUE(FramesUntil(display, [&] { return display.GetRenderer()->appliedSplitLayout == 2; }));
  }
  StopFrameHarness();
  CloseAndShutDown(display);
}

}  // namespace sampleonlinemenu
#endif
