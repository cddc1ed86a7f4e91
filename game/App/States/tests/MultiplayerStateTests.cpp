// The multiplayer menu states inside the game screen's machine, over a
// display whose online connection is the in-memory lobby back end in the
// kit's single-threaded mode: the login and the hub reaching the match
// menu, the match menu's buttons, the lost connection, the message state's
// way back and the map choice's once-only Accept and Back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/App/Display/OnlineSignIn.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/ScreenFade.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/MultiplayerStates.h"
#include "game/App/States/SystemState.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/Multiplayer/MatchSettings.h"
#include "input/InputManager.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/CallLog.h"
#include "platform/LobbyBackEnd.h"
#include "platform/LobbyFlow.h"

namespace multiplayerstatetests {

// A display whose online connection is the in-memory back end; it is its
// own sign-in host.
class MenuDisplay : public TRenderDisplay, public TOnlineSignInHost {
 public:
  MenuDisplay() { GetOnlineSignIn().SetHost(this); }
  ~MenuDisplay() override { GetOnlineSignIn().SetHost(nullptr); }

  plat::LobbyKit* GetLobbyKit() override { return kit.get(); }
  bool RunOnlineAction(int32_t action, bool wait) override {
    if (!kit) return false;
    if (!kit->Flow().FireAction(static_cast<uint32_t>(action))) return false;
    for (int i = 0; wait && i < 50 && kit->Flow().IsBusy(); ++i) kit->Flow().Step();
    return true;
  }
  plat::LobbyKit* SignInKit() override { return kit.get(); }
  bool ConnectOnline() override {
    if (!reachable) return false;
    plat::LobbySetup setup;
    setup.singleThreaded = true;
    setup.fields = plat::LobbyGameFields();
    kit = plat::CreateLobbyKit(setup, backEnd);
    return kit != nullptr;
  }
  void DisconnectOnline() override { kit.reset(); }
  void PostNetworkReset() override { ++resets; }
  std::string ReadLoginName() override { return stores[2]; }
  void WriteLoginName(const std::string& name, bool) override {
    for (auto& store : stores) store = name;
  }
  std::string AccountValue(const char*, const char* defaultValue) override { return defaultValue; }
  void PostNetworkCommand(int32_t number, const void*, int32_t) override {
    commands.push_back(number);
    if (!bound) unboundPosts.push_back(number);
  }
  // The name and the posts that came before the local players were bound.
  void SetNetworkPlayerName(const char* name) override {
    playerName = name ? name : "";
    if (!bound) unboundPosts.push_back(-1);
  }
  void BindNetworkPlayers() override { bound = true; }
  uint32_t GetNetworkPlayerIdentity() override { return identity; }

  plat::LobbyBackEndMemory backEnd;
  std::unique_ptr<plat::LobbyKit> kit;
  bool reachable = true;
  int resets = 0;
  std::string stores[3];
  std::vector<int32_t> commands;
  bool bound = false;
  std::vector<int32_t> unboundPosts;
  std::string playerName;
  uint32_t identity = 0;
};

class MultiplayerStates : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    TCampaignSettings::Get().Clear();
    TCampaignSettings::Get().AddMap("C:\\Maps\\Title.vmp", 1, 1, 0, false);
    display_ = std::make_unique<MenuDisplay>();
    screens_ = std::make_unique<TSystemStateMachine>(display_.get());
    game_ = new TGameSS;
    ASSERT_GE(screens_->AddState(game_), 0);
    screens_->Start();
    game_->BuildGameStates();
  }
  void TearDown() override {
    screens_.reset();
    display_.reset();
    DestroyMultiplayerMapList();
    TCampaignSettings::Get().Clear();
    ShutdownBaseLibrary();
  }
  TGameStateMachine& Machine() { return game_->GetMachine(); }
  std::string Current() {
    auto* state = static_cast<TGameState*>(Machine().GetCurrentState());
    return state ? state->GetName() : "";
  }
  std::string Pending() {
    auto* state = static_cast<TGameState*>(Machine().GetPendingState());
    return state ? state->GetName() : "";
  }
  template <class T>
  T* State(const char* name) {
    return dynamic_cast<T*>(Machine().FindState(KZStateNameHash(name)));
  }
  void Enter(const char* name) {
    Machine().ChangeState(name);
    Machine().Update();
    ASSERT_EQ(Current(), name);
  }
  // One frame: the display's sign-in flow, the reset it waits for, then the
  // machine (its change, then the current state's update).
  void Frame() {
    TOnlineSignIn& flow = display_->GetOnlineSignIn();
    if (flow.GetState() == TOnlineSignIn::kWaitingForReset) flow.OnNetworkReset();
    flow.Step();
    display_->GetDisplayFade().active = false;
    Machine().Step(0, 0);
  }
  void FrameUntil(const char* name, int frames = 40) {
    for (int i = 0; i < frames && Current() != name; ++i) Frame();
  }
  // Signed in on the kit's "Multiplayer" page, the match menu current.
  void ReachMatchMenu() {
    State<TLoginState>("Login")->SetLoginTargets("MultiplayerMenu", "ReturnToTitle", true);
    Enter("Login");
    FrameUntil("MatchMenu");
    ASSERT_EQ(Current(), "MatchMenu");
  }

  std::unique_ptr<MenuDisplay> display_;
  std::unique_ptr<TSystemStateMachine> screens_;
  TGameSS* game_ = nullptr;  // the screen machine owns it
};

// The title's way in: "Login" signs in (a first start creates the account
// and stores the name), the hub resets and signs in again, then the match
// menu with the non-ranked title; the second login uses the stored name.
TEST_F(MultiplayerStates, LoginAndTheHubReachTheMatchMenu) {
  game_->GetMenuSettings().ranked = 1;
  ReachMatchMenu();
  const std::string name = display_->stores[2];
  EXPECT_FALSE(name.empty());
  EXPECT_TRUE(display_->backEnd.HasAccount(name));
  // Login's reset and the hub's two (its own and the sign-in's).
  EXPECT_EQ(display_->resets, 3);
  EXPECT_EQ(game_->GetMenuSettings().ranked, 0) << "the hub clears the ranked flag";
  auto* match = State<TMatchMenuState>("MatchMenu");
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->GetCurrentPage(), plat::kLobbyPageMultiplayer);

  // Back in the hub, signed in already: it restarts the sign-in anyway.
  plat::CallLogClear();
  Enter("MultiplayerMenu");
  EXPECT_EQ(display_->GetOnlineSignIn().GetState(), TOnlineSignIn::kWaitingForReset);
  EXPECT_TRUE(State<TMultiplayerMenuState>("MultiplayerMenu")->IsWaiting());
  FrameUntil("MatchMenu");
  EXPECT_EQ(Current(), "MatchMenu");
}

// A failed sign-in shows its text and goes back to "ReturnToTitle".
TEST_F(MultiplayerStates, AFailedLoginShowsItsTextAndFallsBack) {
  display_->reachable = false;
  State<TLoginState>("Login")->SetLoginTargets("MultiplayerMenu", "ReturnToTitle", true);
  Enter("Login");
  FrameUntil("ShowMessageAndGoBackState");
  ASSERT_EQ(Current(), "ShowMessageAndGoBackState");
  auto* message = State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState");
  EXPECT_EQ(message->GetText(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NEED_ONLINE_PROFILE_PC");
  EXPECT_EQ(message->GetBackId(), KZStateNameHash("ReturnToTitle"));
  // Accept and Back in one frame: one change.
  message->OnAccept();
  message->OnBack();
  EXPECT_EQ(Pending(), "ReturnToTitle");

  // Without errors asked for, the login falls back silently.
  Machine().ClearStates();
  auto* login = State<TLoginState>("Login");
  login->SetLoginTargets("MultiplayerMenu", "RankedMenu", false);
  Enter("Login");
  FrameUntil("RankedMenu", 10);
  EXPECT_EQ(Current(), "RankedMenu");
}

// The message state without a stored back state returns whence it came;
// menu commands 256 and 257 reach it.
TEST_F(MultiplayerStates, TheMessageStateReturnsWhenceItCame) {
  Enter("RankedMenu");
  auto* message = State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState");
  message->SetMessage("SOME@KEY", 0);
  Enter("ShowMessageAndGoBackState");
  TInputEvent back;
  back.code = 257;
  back.kind = kInputPressed;
  message->OnInputAction(back);
  EXPECT_EQ(Pending(), "RankedMenu");
}

// The match menu's buttons act once per frame and fire the kit's item; a
// page other than 4005 is a lost connection.
TEST_F(MultiplayerStates, MatchMenuButtonsActOnceAndAnUnexpectedPageIsALostConnection) {
  ReachMatchMenu();
  auto* match = State<TMatchMenuState>("MatchMenu");
  match->OpenCreateMatch();
  match->OpenQuickMatch();
  EXPECT_EQ(Pending(), "CreateMatchChooseMap");
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageCreateMatch);
  Machine().Update();
  ASSERT_EQ(Current(), "CreateMatchChooseMap");
  // Back returns the kit to its menu and the state to the match menu.
  auto* choose = State<TCreateMatchChooseMapState>("CreateMatchChooseMap");
  choose->OnBack();
  choose->OnBack();
  EXPECT_EQ(Pending(), "MatchMenu");
  Machine().Update();
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageMultiplayer);

  // The kit leaves 4005 while the menu is up: the connection is lost.
  ASSERT_TRUE(display_->kit->Flow().FireAction(2002));
  for (int i = 0; i < 5; ++i) display_->kit->Flow().Step();
  Machine().Step(0, 0);
  ASSERT_EQ(Pending(), "ShowMessageAndGoBackState");
  EXPECT_EQ(State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState")->GetText(),
            kMenuConnectionLostText);
}

// Every lost-connection message in the match menu shows the text; 11 goes
// back to the title; the hub's own reset (2) is not a loss there.
TEST_F(MultiplayerStates, ConnectionMessagesEndTheOnlineSession) {
  ReachMatchMenu();
  struct Row {
    int32_t message;
    const char* pending;
  };
  const Row rows[] = {{3, "ShowMessageAndGoBackState"},
                      {22, "ShowMessageAndGoBackState"},
                      {11, "ReturnToTitle"},
                      {2, ""},
                      {5, ""}};
  for (const Row& row : rows) {
    Machine().ClearStates();
    Enter("MatchMenu");
    Machine().HandleMessage(row.message, nullptr, 0);
    EXPECT_EQ(Pending(), row.pending) << row.message;
  }
}

// The hub without a connection goes back to the title.
TEST_F(MultiplayerStates, TheHubWithoutAConnectionReturnsToTheTitle) {
  display_->reachable = false;
  Enter("MultiplayerMenu");
  FrameUntil("ReturnToTitle", 10);
  EXPECT_EQ(display_->GetOnlineSignIn().GetState(), TOnlineSignIn::kFailed);
  EXPECT_EQ(Current(), "ReturnToTitle");
}

// The split-screen map choice: Accept and Back act once between them; the
// chosen index is the list's; an empty list leaves no selection.
TEST_F(MultiplayerStates, SplitScreenMapChoiceActsOnce) {
  CreateMultiplayerMapList(nullptr);
  for (const char* name : {"coop.vmp", "versus.vmp"}) {
    auto entry = std::make_unique<MapListEntry>();
    entry->mapFile = name;
    entry->displayKey = name;
    GetMultiplayerMapList()->entries.push_back(std::move(entry));
  }
  Enter("SplitscreenChooseMap");
  auto* choose = State<TSplitscreenChooseMapState>("SplitscreenChooseMap");
  choose->OnAccept();
  choose->OnBack();
  EXPECT_EQ(Pending(), "CreateSplitscreenMatch");
  EXPECT_TRUE(choose->IsAccepted());
  EXPECT_LT(display_->GetDisplayFade().targetLevel, 0.5f) << "Back after Accept starts no fade out";

  Machine().ClearStates();
  Enter("SplitscreenChooseMap");
  EXPECT_FALSE(choose->IsAccepted());
  choose->OnBack();
  choose->OnAccept();
  EXPECT_EQ(Pending(), "");
  EXPECT_FLOAT_EQ(display_->GetDisplayFade().targetLevel, 1.0f);
}

// A page state with own page 0 sees every frame's page; one with its own
// page only the others.
TEST_F(MultiplayerStates, OwnPageZeroSeesEveryFrame) {
  ReachMatchMenu();
  struct Watcher : TVexilPageState {
    Watcher(uint32_t own) : TVexilPageState("Watcher", own) {}
    bool OnPageChanged(uint32_t page) override {
      pages.push_back(page);
      return true;
    }
    std::vector<uint32_t> pages;
  };
  for (const uint32_t own : {0u, static_cast<uint32_t>(plat::kLobbyPageMultiplayer)}) {
    Watcher watcher(own);
    watcher.SetOwner(&Machine());
    watcher.Enter(0);
    for (int i = 0; i < 3; ++i) watcher.Update(0, 0);
    if (own == 0) {
      EXPECT_EQ(watcher.pages,
                (std::vector<uint32_t>(3, static_cast<uint32_t>(plat::kLobbyPageMultiplayer))));
    } else {
      EXPECT_TRUE(watcher.pages.empty());
    }
    watcher.Exit(0);
  }
}

// The split-screen start: the map's mode and minutes give the match kind
// and its seconds (co-operative 2; versus with minutes 1; else 0); Accept
// and Back act once; entering from the title clears the started flag.
TEST_F(MultiplayerStates, TheSplitScreenMatchStartsItsKind) {
  game_->SetSetupTimeout(20);  // no network thread answers here
  CreateMultiplayerMapList(nullptr);
  struct Row {
    const char* file;
    int32_t mode, minutes, kind;
    float seconds;
  };
  const Row rows[] = {{"coop.vmp", 1, 0, 2, 0.0f},
                      {"versus.vmp", 2, 5, 1, 300.0f},
                      {"raid.vmp", 3, 0, 0, 0.0f},
                      {"last.vmp", 4, 5, 2, 300.0f}};
  for (const Row& row : rows) {
    auto entry = std::make_unique<MapListEntry>();
    entry->mapFile = row.file;
    entry->displayKey = row.file;
    entry->gameMode = row.mode;
    entry->timeLimit = row.minutes;
    GetMultiplayerMapList()->entries.push_back(std::move(entry));
  }
  auto* start = State<TCreateSplitscreenMatchState>("CreateSplitscreenMatch");
  ASSERT_NE(start, nullptr);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].file);
    game_->GetMenuSettings().chosenMap = i;
    Machine().ClearStates();
    Enter("CreateSplitscreenMatch");
    start->OnAccept();
    start->OnBack();  // starting: no cancel
    EXPECT_TRUE(start->IsStarting());
    Frame();
    const TLoadRequest& request = game_->GetLoadRequest();
    EXPECT_EQ(request.matchMode, rows[i].kind);
    EXPECT_FLOAT_EQ(request.timeLimit, rows[i].seconds);
    EXPECT_EQ(request.splitScreen, 1);
    // The match's mode is the map's: the score window it ends in.
    EXPECT_EQ(TMatchRecord::Get().mode, rows[i].mode);
    EXPECT_EQ(GetMatchRecord().map, GetMultiplayerMapList()->entries[static_cast<size_t>(i)].get());
    EXPECT_EQ(GetMatchRecord().timeLimit, rows[i].minutes);
  }
  // The started flag: cleared when entered from the title, kept from the
  // map choice.
  game_->GetMenuSettings().splitScreenStarted = 1;
  start->Enter(KZStateNameHash("SplitscreenChooseMap"));
  EXPECT_EQ(game_->GetMenuSettings().splitScreenStarted, 1);
  start->Enter(KZStateNameHash("Title"));
  EXPECT_EQ(game_->GetMenuSettings().splitScreenStarted, 0);
  // A second pad's accept answers the prompt; Back returns to the choice.
  start->PromptSecondPlayer();
  EXPECT_TRUE(start->IsWaitingForController());
  TInputEvent press;
  press.code = 256;
  press.kind = kInputPressed;
  start->OnSecondPadEvent(press, nullptr);
  EXPECT_FALSE(start->IsWaitingForController());
  EXPECT_EQ(game_->GetMenuSettings().secondDevice, 1);
  Machine().ClearStates();
  Enter("CreateSplitscreenMatch");
  start->OnBack();
  Frame();
  EXPECT_EQ(Pending(), "SplitscreenChooseMap");
}

// The sample's kinds of map: a co-operative one, a death match, a plunder
// map and a death match of a pack outside the six tables.
class MatchCreation : public MultiplayerStates {
 protected:
  void SetUp() override {
    MultiplayerStates::SetUp();
    CreateMultiplayerMapList(nullptr);
    struct Row {
      const char* file;
      int32_t mode, minutes, score, id, group;
    };
    const Row rows[] = {{"coop.vmp", 1, 0, 0, 11, 0},
                        {"versus.vmp", 3, 5, 1500, 22, 0},
                        {"plunder.vmp", 2, 10, 2000, 33, 3},
                        {"far.vmp", 3, 5, 1500, 44, 9}};
    for (const Row& row : rows) {
      auto entry = std::make_unique<MapListEntry>();
      entry->mapFile = row.file;
      entry->displayKey = row.file;
      entry->gameMode = row.mode;
      entry->timeLimit = row.minutes;
      entry->scoreLimit = row.score;
      entry->nameChecksum = row.id;
      entry->group = row.group;
      entry->minPlayers = 2;
      entry->maxPlayers = 2;
      GetMultiplayerMapList()->entries.push_back(std::move(entry));
    }
  }
  // From the match menu to "CreateMatch" on the map.
  void EnterCreation(int32_t map) {
    ReachMatchMenu();
    State<TMatchMenuState>("MatchMenu")->OpenCreateMatch();
    Machine().Update();
    game_->GetMenuSettings().chosenMap = map;
    Machine().ChangeState("CreateMatch");
    Machine().Update();
  }
  TMatchSettings StoredRecord() {
    const std::vector<uint8_t> bytes = ReadMatchSettingsBytes();
    TMatchSettings settings;
    EXPECT_EQ(DecodeMatchSettings(bytes.data(), bytes.size(), GetMultiplayerMapList(), &settings),
              TMatchSettingsCheck::kOk);
    return settings;
  }
  // The fields the back end registered for the match.
  std::map<uint32_t, std::string> RegisteredFields() {
    auto found = display_->backEnd.FindMatches({});
    return found.empty() ? std::map<uint32_t, std::string>{} : found.front().fields;
  }
};

// The record's bytes: eight little-endian values in their fixed order.
TEST(MatchSettingsRecord, EncodesTheFixedLayout) {
  TMatchSettings settings;
  settings.mode = 3;
  settings.mapId = 0x11223344;
  settings.ranked = 1;
  settings.publicSlots = 2;
  settings.privateSlots = 0;
  settings.scoreLimit = 1500;
  settings.minutes = 10;
  uint8_t bytes[kMatchSettingsSize];
  EncodeMatchSettings(settings, bytes);
  const uint8_t expected[kMatchSettingsSize] = {3, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0, 2,    0, 0, 0,
                                                0, 0, 0, 0, 0xDC, 5,    0,    0,    10, 0, 0, 0, 0x2F, 0x0A, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), std::vector<uint8_t>(expected, expected + 32));
}

// Peer data: only a whole record of this build, a known map and values the
// creation writes are taken.
TEST_F(MatchCreation, TheRecordReaderRefusesWhatTheCreationNeverWrites) {
  TMatchSettings good;
  good.mode = 3;
  good.mapId = 22;
  good.publicSlots = 2;
  good.scoreLimit = 2500;
  good.minutes = 15;
  struct Row {
    const char* what;
    void (*change)(TMatchSettings*);
    TMatchSettingsCheck check;
  };
  const Row rows[] = {
      {"good", [](TMatchSettings*) {}, TMatchSettingsCheck::kOk},
      {"build 2606", [](TMatchSettings* s) { s->build = 2606; }, TMatchSettingsCheck::kOtherBuild},
      {"unknown map", [](TMatchSettings* s) { s->mapId = 99; }, TMatchSettingsCheck::kMissingMap},
      {"mode 5", [](TMatchSettings* s) { s->mode = 5; }, TMatchSettingsCheck::kBadValues},
      {"mode other than the map's", [](TMatchSettings* s) { s->mode = 2; }, TMatchSettingsCheck::kBadValues},
      {"7 minutes", [](TMatchSettings* s) { s->minutes = 7; }, TMatchSettingsCheck::kBadValues},
      {"the map's 5 minutes", [](TMatchSettings* s) { s->minutes = 5; }, TMatchSettingsCheck::kOk},
      {"score off the step", [](TMatchSettings* s) { s->scoreLimit = 2501; }, TMatchSettingsCheck::kBadValues},
      {"score past the range", [](TMatchSettings* s) { s->scoreLimit = 5500; }, TMatchSettingsCheck::kBadValues},
      {"no score limit", [](TMatchSettings* s) { s->scoreLimit = 0; }, TMatchSettingsCheck::kOk},
      {"three slots", [](TMatchSettings* s) { s->publicSlots = 3; }, TMatchSettingsCheck::kBadValues},
      {"ranked 2", [](TMatchSettings* s) { s->ranked = 2; }, TMatchSettingsCheck::kBadValues},
  };
  for (const Row& row : rows) {
    TMatchSettings settings = good;
    row.change(&settings);
    uint8_t bytes[kMatchSettingsSize];
    EncodeMatchSettings(settings, bytes);
    EXPECT_EQ(DecodeMatchSettings(bytes, sizeof bytes, GetMultiplayerMapList(), nullptr), row.check) << row.what;
  }
  uint8_t bytes[kMatchSettingsSize + 1] = {};
  EncodeMatchSettings(good, bytes);
  EXPECT_EQ(DecodeMatchSettings(bytes, 31, GetMultiplayerMapList(), nullptr), TMatchSettingsCheck::kWrongSize);
  EXPECT_EQ(DecodeMatchSettings(bytes, 33, GetMultiplayerMapList(), nullptr), TMatchSettingsCheck::kWrongSize);
}

// A co-operative map goes on to the busy state with no input; the kit's
// fields and the record carry the map.
TEST_F(MatchCreation, ACooperativeMapIsCreatedWithoutInput) {
  EnterCreation(0);
  ASSERT_EQ(Pending(), "CreateMatchBusy");
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageCreatingGame);
  const TMatchSettings record = StoredRecord();
  EXPECT_EQ(record.mode, 1);
  EXPECT_EQ(record.mapId, 11);
  EXPECT_EQ(record.minutes, 5) << "the first duration";
  EXPECT_EQ(record.scoreLimit, 0);

  // The busy state names the player, creates the session; message 1 lets
  // the kit register the match, and its waiting page opens the lobby.
  Machine().Update();
  ASSERT_EQ(Current(), "CreateMatchBusy");
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{200}));
  EXPECT_TRUE(display_->unboundPosts.empty()) << "the local player is bound before its name and the creation";
  EXPECT_EQ(display_->playerName, display_->stores[2]);
  Machine().HandleMessage(1, nullptr, 0);
  Frame();
  EXPECT_EQ(Pending(), "MatchLobby");
  const auto fields = RegisteredFields();
  const std::map<uint32_t, std::string> expected = {
      {1013, "1"}, {1014, "0"}, {1015, "No"}, {1020, "1"}, {1100, "0"}, {1101, "0"}, {1102, "1"}, {1103, "1"}, {1104, "1"},
      {1105, "1"}, {1106, "1"}, {1107, "1"}, {1108, "8"}};
  EXPECT_EQ(fields, expected);
}

// Ranked: no window, the map's defaults and ranked 1.
TEST_F(MatchCreation, RankedTakesTheMapsDefaultsUnseen) {
  game_->GetMenuSettings().ranked = 1;
  ReachMatchMenu();
  game_->GetMenuSettings().ranked = 1;
  State<TMatchMenuState>("MatchMenu")->OpenCreateMatch();
  Machine().Update();
  game_->GetMenuSettings().chosenMap = 2;
  Machine().ChangeState("CreateMatch");
  Machine().Update();
  EXPECT_EQ(Pending(), "CreateMatchBusy");
  auto* create = State<TCreateMatchState>("CreateMatch");
  EXPECT_FALSE(create->GetCreateMatchWindow()->IsShown());
  const TMatchSettings record = StoredRecord();
  EXPECT_EQ(record.ranked, 1);
  EXPECT_EQ(record.scoreLimit, 2000);
  EXPECT_EQ(record.minutes, 10);
  EXPECT_EQ(record.publicSlots, 2);
}

// A versus map shows its settings: six durations with the first selected,
// the mode's score texts and range after the no-limit option; Accept
// writes the chosen values; a map outside the tables is "Map" 0.
TEST_F(MatchCreation, VersusSettingsOfferTheirOptions) {
  EnterCreation(1);
  ASSERT_EQ(Current(), "CreateMatch");
  EXPECT_EQ(Pending(), "");
  TCreateMatchWindow* window = State<TCreateMatchState>("CreateMatch")->GetCreateMatchWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetValues(TCreateMatchWindow::kDurationTab), (std::vector<int32_t>{5, 10, 15, 20, 25, 30}));
  EXPECT_EQ(window->GetSelected(TCreateMatchWindow::kDurationTab), 0);
  const std::vector<int32_t> scores = window->GetValues(TCreateMatchWindow::kScoreTab);
  ASSERT_EQ(scores.size(), 11u);
  EXPECT_EQ(scores.front(), 0);
  EXPECT_EQ(scores[1], 500);
  EXPECT_EQ(scores.back(), 5000);
  EXPECT_EQ(window->GetSelected(TCreateMatchWindow::kScoreTab), 3) << "the map's 1500";
  EXPECT_EQ(window->GetScoreTextKey(), "SYSTEM_RPK@CREATE_MATCH_MENU@POINTS");
  EXPECT_TRUE(window->IsTabShown(TCreateMatchWindow::kScoreTab));
  window->SetSelected(TCreateMatchWindow::kDurationTab, 2);
  window->SetSelected(TCreateMatchWindow::kScoreTab, 0);
  auto* create = State<TCreateMatchState>("CreateMatch");
  create->OnAccept();
  create->OnBack();
  EXPECT_EQ(Pending(), "CreateMatchBusy");
  const TMatchSettings record = StoredRecord();
  EXPECT_EQ(record.minutes, 15);
  EXPECT_EQ(record.scoreLimit, 0);
  EXPECT_EQ(record.ranked, 0);

  // The plunder map: gold texts and the plunder range; its pack's field.
  display_->backEnd = plat::LobbyBackEndMemory();
  Machine().ClearStates();
  GetMultiplayerMapList()->plunderLimits = {1000, 3000, 1000};
  EnterCreation(2);
  EXPECT_EQ(window->GetScoreTextKey(), "SYSTEM_RPK@CREATE_MATCH_MENU@GOLD");
  EXPECT_EQ(window->GetValues(TCreateMatchWindow::kScoreTab), (std::vector<int32_t>{0, 1000, 2000, 3000}));
  create->OnAccept();
  Machine().Update();
  Machine().HandleMessage(1, nullptr, 0);
  Frame();
  auto fields = RegisteredFields();
  EXPECT_EQ(fields[1104], "2") << "MapPack3";
  EXPECT_EQ(fields[1102], "1");
  EXPECT_EQ(fields[1107], "31") << "slot 0 of pack 3's table";

  display_->backEnd = plat::LobbyBackEndMemory();
  Machine().ClearStates();
  EnterCreation(3);
  create->OnAccept();
  Machine().Update();
  Machine().HandleMessage(1, nullptr, 0);
  Frame();
  EXPECT_EQ(RegisteredFields()[1107], "0");
}

class MatchSearch : public MatchCreation {
 protected:
  // A match on the back end, hosted by the name: the fields a host writes
  // (the versus map, no pack needed), some replaced.
  uint32_t HostMatch(const std::string& host, const std::map<uint32_t, std::string>& changed) {
    std::map<uint32_t, std::string> fields = {{1013, "1"}, {1014, "0"}, {1015, "No"}, {1020, "3"},
                                              {1100, "0"}, {1101, "0"}, {1107, "2"},  {1108, "8"}};
    for (uint32_t pack = 1102; pack <= 1106; ++pack) fields[pack] = "1";
    for (const auto& [field, value] : changed) fields[field] = value;
    uint32_t id = 0;
    display_->backEnd.CreateMatch(host, fields, {"vt2://127.0.0.1:4100", "vt2://127.0.0.1:4101"}, &id);
    return id;
  }
  void EnterSearch(const char* state) {
    ReachMatchMenu();
    if (std::string(state) == "CustomMatchBusy") {
      State<TMatchMenuState>("MatchMenu")->OpenCustomMatch();
      Machine().Update();
      ASSERT_EQ(Current(), "CustomMatch");
      game_->GetMenuSettings().chosenMap = 1;
      State<TCustomMatchState>("CustomMatch")->OnAccept();
    } else {
      State<TMatchMenuState>("MatchMenu")->OpenQuickMatch();
    }
    Machine().Update();
    ASSERT_EQ(Current(), state);
  }
  std::string StoredUrls() {
    char text[300] = {};
    int32_t size = sizeof text - 1;
    GetEnginePropertyStore()->GetData(text, &size, TKZPropertyStore::KeyOf("SessionURL"));
    return text;
  }
};

// Only the player's own match found: no result, refreshed up to the limit,
// then the search failed.
TEST_F(MatchSearch, OnlyTheOwnMatchCountsAsNone) {
  EnterSearch("CustomMatchBusy");
  HostMatch(display_->stores[2], {{1020, "3"}, {1107, "2"}});
  FrameUntil("ShowMessageAndGoBackState", 30);
  ASSERT_EQ(Current(), "ShowMessageAndGoBackState");
  EXPECT_EQ(State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState")->GetText(),
            "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@MATCH_SEARCH_FAILED");
  EXPECT_EQ(State<TCustomMatchBusyState>("CustomMatchBusy")->GetAttempts(), 5);
  EXPECT_TRUE(display_->commands.empty()) << "no join";
  EXPECT_EQ(ReadMatchSettingsBytes().size(), 0u) << "the search empties the record";
}

// Another host's match is joined: its URLs one per line, one join command
// however long the kit stays on "Joining Game"; message 5 opens the lobby.
TEST_F(MatchSearch, TheJoinIsPostedOncePerJoiningPage) {
  EnterSearch("CustomMatchBusy");
  HostMatch(display_->stores[2], {{1020, "3"}});
  HostMatch("other", {{1020, "3"}, {1015, "No"}, {1107, "2"}, {1108, "8"}});
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageJoiningGame);
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{205}));
  EXPECT_TRUE(display_->unboundPosts.empty()) << "the local player is bound before its name and the join";
  EXPECT_EQ(StoredUrls(), "vt2://127.0.0.1:4100\nvt2://127.0.0.1:4101\n");
  EXPECT_EQ(display_->playerName, display_->stores[2]);
  Machine().HandleMessage(5, nullptr, 0);
  EXPECT_EQ(Pending(), "MatchLobby");
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageWaitingForPlayers);
}

// Back while the kit joins cancels with its Error action, never joining.
TEST_F(MatchSearch, BackOnTheJoiningPageFiresError) {
  EnterSearch("CustomMatchBusy");
  HostMatch("other", {{1020, "3"}});
  // Until the Join is fired: the next frame reaches "Joining Game".
  plat::LobbyFlow& flow = display_->kit->Flow();
  for (int i = 0; i < 10 && !(flow.IsBusy() && flow.CurrentPage()->Id() == plat::kLobbyPageBrowseResult); ++i)
    Frame();
  ASSERT_TRUE(flow.IsBusy());
  plat::CallLogClear();
  State<TCustomMatchBusyState>("CustomMatchBusy")->OnBack();
  Frame();
  EXPECT_EQ(Pending(), "MultiplayerMenu");
  EXPECT_GE(plat::CallLogFind("LobbyFlow.Fire 2040"), 0);
  EXPECT_TRUE(display_->commands.empty());
}

// The quick match: a random first mode, then 1, 4, 2, 3, 1 on each retry;
// a pack the player lacks is searched as "1", so a match needing it is not
// found.
TEST_F(MatchSearch, TheQuickMatchTriesTheModesInItsOrder) {
  SetMenuRandomSeed(7);
  const double x = MenuRandom();
  const int32_t first = x < 0.25 ? 1 : x < 0.5 ? 3 : x < 0.75 ? 2 : 4;
  SetMenuRandomSeed(7);
  EnterSearch("QuickMatchBusy");
  auto* quick = State<TQuickMatchBusyState>("QuickMatchBusy");
  std::vector<int32_t> modes = {quick->GetMode()};
  for (int i = 0; i < 6; ++i) {
    Frame();
    modes.push_back(quick->GetMode());
  }
  std::vector<int32_t> expected = {first};
  for (int i = 0; i < 6; ++i) expected.push_back(TQuickMatchBusyState::NextMode(expected.back()));
  EXPECT_EQ(modes, expected);
  EXPECT_EQ(TQuickMatchBusyState::NextMode(1), 4);
  EXPECT_EQ(TQuickMatchBusyState::NextMode(4), 2);
  EXPECT_EQ(TQuickMatchBusyState::NextMode(2), 3);
  EXPECT_EQ(TQuickMatchBusyState::NextMode(3), 1);

  // Pack 3 owned (the plunder map): its match is found.
  for (int32_t mode = 1; mode <= 4; ++mode)
    HostMatch("packed" + std::to_string(mode), {{1020, std::to_string(mode)}, {1104, "2"}});
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{205}));
  EXPECT_TRUE(display_->unboundPosts.empty()) << "the local player is bound before its name and the join";

  // Without pack 3 the same matches stay unseen.
  display_->commands.clear();
  auto& entries = GetMultiplayerMapList()->entries;
  entries.erase(entries.begin() + 2);
  Machine().ClearStates();
  display_->kit.reset();
  EnterSearch("QuickMatchBusy");
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(display_->commands.empty());
}

class MatchLobby : public MatchCreation {
 protected:
  struct Player {
    std::string name;
    uint32_t identity;
  };
  static std::vector<uint8_t> Records(const std::vector<Player>& players) {
    std::vector<uint8_t> bytes(players.size() * kSessionPlayerRecordSize, 0);
    for (size_t i = 0; i < players.size(); ++i) {
      uint8_t* record = bytes.data() + i * kSessionPlayerRecordSize;
      std::memcpy(record, players[i].name.data(), std::min<size_t>(players[i].name.size(), 36));
      for (int32_t b = 0; b < 4; ++b) record[36 + b] = static_cast<uint8_t>(players[i].identity >> (8 * b));
    }
    return bytes;
  }
  void List(int32_t message, const std::vector<Player>& players) {
    const std::vector<uint8_t> bytes = Records(players);
    Machine().HandleMessage(message, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // The versus map's match created: the lobby current on the kit's
  // waiting page, with the record or (without) none stored yet.
  void ReachLobby(bool withRecord) {
    EnterCreation(1);
    State<TCreateMatchState>("CreateMatch")->OnAccept();
    Machine().Update();
    Machine().HandleMessage(1, nullptr, 0);
    Frame();
    ASSERT_EQ(Pending(), "MatchLobby");
    if (!withRecord) {
      saved_ = ReadMatchSettingsBytes();
      StoreMatchSettingsRecord(nullptr);
    }
    display_->commands.clear();
    Machine().Update();
    ASSERT_EQ(Current(), "MatchLobby");
    lobby_ = State<TMatchLobbyState>("MatchLobby");
    window_ = lobby_->GetLobbyWindow();
  }
  void Advance(int64_t microseconds) {
    display_->GetDisplayFade().active = false;
    Machine().Step(static_cast<uint32_t>(microseconds), static_cast<uint32_t>(microseconds >> 32));
  }
  std::vector<uint8_t> saved_;
  TMatchLobbyState* lobby_ = nullptr;
  TNewMatchLobbyWindow* window_ = nullptr;
};

// The countdown waits for the settings; then 10 for two seconds, 9 to 1,
// 0 at the deadline, when "StartGame" fires and Back no longer leaves; the
// kit's "Playing" page starts the game.
TEST_F(MatchLobby, TheCountdownStartsOnceTheSettingsAreShown) {
  ReachLobby(false);
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{2002}));
  List(16, {{"host", 5}, {"guest", 9}});
  EXPECT_EQ(lobby_->GetPlayers(), 2);
  for (int i = 0; i < 3; ++i) Advance(1000000);
  EXPECT_EQ(lobby_->GetDeadline(), 0);
  EXPECT_EQ(window_->GetTimerValue(), TNewMatchLobbyWindow::kTimerWaiting);

  // The settings arrive (message 6): the countdown starts.
  GetEnginePropertyStore()->SetData(saved_.data(), static_cast<int32_t>(saved_.size()),
                                    TKZPropertyStore::KeyOf("GameSettings"));
  Machine().HandleMessage(6, nullptr, 0);
  EXPECT_TRUE(lobby_->AreSettingsShown());
  EXPECT_EQ(window_->GetMapNameKey(), "versus.vmp");
  std::vector<int32_t> shown;
  plat::CallLogClear();
  Advance(0);  // the deadline: 11 s from now
  // Half a second into each second.
  for (int i = 0; i < 11; ++i) {
    Advance(i == 0 ? 500000 : 1000000);
    shown.push_back(window_->GetTimerValue());
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_LT(plat::CallLogFind("LobbyFlow.Fire 2042"), 0);
  Advance(500000);
  EXPECT_EQ(window_->GetTimerValue(), 0);
  EXPECT_GE(plat::CallLogFind("LobbyFlow.Fire 2042"), 0);
  lobby_->OnBack();
  EXPECT_EQ(Pending(), "") << "Back is ignored once the start fired";
  Advance(0);
  EXPECT_EQ(Pending(), "StartGameBusy");
  Machine().Update();
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{2002, 208}));
}

// A player leaving stops the countdown and shows the waiting text; one
// player leaves the empty slot's text and no colour; a list that is not
// whole records changes nothing.
TEST_F(MatchLobby, APlayerLeavingStopsTheCountdown) {
  ReachLobby(true);
  List(16, {{"host", 5}, {"guest", 9}});
  Advance(1000000);
  ASSERT_NE(lobby_->GetDeadline(), 0);
  ASSERT_EQ(window_->GetTimerValue(), 10);
  List(18, {{"host", 5}});
  Advance(1000000);
  EXPECT_EQ(lobby_->GetDeadline(), 0);
  EXPECT_EQ(window_->GetTimerValue(), TNewMatchLobbyWindow::kTimerWaiting);
  EXPECT_EQ(window_->GetSlotText(0), "host");
  EXPECT_EQ(window_->GetSlotText(1), "SYSTEM_RPK@MATCH_LOBBY@EMPTY_PLAYER");
  EXPECT_TRUE(window_->IsSlotShown(1));
  EXPECT_FALSE(window_->IsSlotColourShown(1));

  std::vector<uint8_t> torn = Records({{"host", 5}, {"guest", 9}});
  torn.pop_back();
  Machine().HandleMessage(17, torn.data(), static_cast<int32_t>(torn.size()));
  EXPECT_EQ(lobby_->GetPlayers(), 1);
  // A name filling its whole field ends at the field.
  List(17, {{"host", 5}, {std::string(40, 'n'), 9}});
  EXPECT_EQ(window_->GetSlotText(1), std::string(36, 'n'));
}

// A record of build 2606 and a map this station lacks are refused with
// their texts.
TEST_F(MatchLobby, ARecordFromAnotherBuildOrOfAMissingMapIsRefused) {
  struct Row {
    int32_t build, mapId;
    const char* text;
  };
  const Row rows[] = {{2606, 22, "Build version mismatch!"},
                      {2607, 77, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@MISSING_MAP"}};
  for (const Row& row : rows) {
    Machine().ClearStates();
    TMatchSettings settings;
    settings.mode = 3;
    settings.mapId = row.mapId;
    settings.publicSlots = 2;
    settings.minutes = 5;
    settings.build = row.build;
    StoreMatchSettingsRecord(&settings);
    Enter("MatchLobby");
    EXPECT_EQ(Pending(), "ShowMessageAndGoBackState") << row.text;
    EXPECT_EQ(State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState")->GetText(), row.text);
    EXPECT_FALSE(State<TMatchLobbyState>("MatchLobby")->AreSettingsShown());
  }
}

// Listed third: the player's own identity quits as a full match; a peer
// that only took the player's name does not.
TEST_F(MatchLobby, AThirdRecordQuitsOnlyWithTheOwnIdentity) {
  ReachLobby(true);
  display_->identity = 13;
  const std::string me = display_->stores[2];
  List(17, {{"host", 5}, {"guest", 9}, {me, 14}});
  EXPECT_EQ(Pending(), "");
  List(17, {{"host", 5}, {"guest", 9}, {"other", 13}});
  EXPECT_EQ(Pending(), "ShowMessageAndGoBackState");
  EXPECT_EQ(State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState")->GetText(),
            "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@SERVER_FULL");
}

// From the lobby, "InviteFriend" lists the back end's friends (every other
// account) off the kit's friends page; Accept on one invites that friend
// into the lobby's match and returns to the lobby on the kit's waiting page.
TEST_F(MatchLobby, AFriendChosenFromTheLobbyIsInvited) {
  ReachLobby(true);
  const std::string me = display_->stores[2];
  const uint32_t match = display_->backEnd.FindMatches({}).at(0).id;
  display_->backEnd.CreateAccount("zed", "pw", "e", "q", "a");
  display_->backEnd.CreateAccount("amy", "pw", "e", "q", "a");
  Enter("InviteFriend");
  auto* friends = State<TInviteFriendState>("InviteFriend");
  ASSERT_EQ(friends->GetWindow()->GetNames(), (std::vector<std::string>{"amy", "zed"}));
  friends->GetWindow()->Select(1);
  friends->OnAccept();
  EXPECT_TRUE(friends->IsCommitted());
  FrameUntil("MatchLobby");
  ASSERT_EQ(Current(), "MatchLobby");
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageWaitingForPlayers);
  EXPECT_EQ(display_->backEnd.Invitations("zed"), (std::vector<std::pair<uint32_t, std::string>>{{match, me}}));
  EXPECT_TRUE(display_->backEnd.Invitations("amy").empty());
}

// The invitations: listed on the kit's page; a new one rebuilds the list at
// the next idle frame; Accept joins the chosen match once, however long the
// kit stays on "Joining Game".
TEST_F(MatchSearch, InvitationsAreListedAndJoinedOnce) {
  ReachMatchMenu();
  const std::string me = display_->stores[2];
  const uint32_t first = HostMatch("alice", {});
  display_->backEnd.Invite("alice", me, first);
  State<TMatchMenuState>("MatchMenu")->OpenInvites();
  Machine().Update();
  ASSERT_EQ(Current(), "Invites");
  auto* invites = State<TInvitesState>("Invites");
  Frame();
  ASSERT_TRUE(invites->IsListed());
  EXPECT_EQ(invites->GetWindow()->GetLines(), (std::vector<std::string>{"alice"}));

  const uint32_t second = HostMatch("bob", {});
  display_->backEnd.Invite("bob", me, second);
  display_->kit->Flow().Step();  // the kit hears of it
  Machine().HandleMessage(60, nullptr, 0);
  EXPECT_FALSE(invites->IsListed());
  Frame();
  EXPECT_EQ(invites->GetWindow()->GetLines(), (std::vector<std::string>{"alice", "bob"}));

  invites->GetWindow()->Select(1);
  invites->OnAccept();
  invites->OnBack();
  FrameUntil("JoinFromInvite", 5);
  ASSERT_EQ(Current(), "JoinFromInvite");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(display_->commands, (std::vector<int32_t>{205}));
  EXPECT_TRUE(display_->unboundPosts.empty()) << "the local player is bound before its name and the join";
  EXPECT_EQ(display_->kit->Flow().CurrentPage()->Id(), plat::kLobbyPageJoiningGame);
  Machine().HandleMessage(5, nullptr, 0);
  EXPECT_EQ(Pending(), "MatchLobby");
}

// An invited match that fills or goes before its seat is taken, or a
// back end that fails the join: the kit's error page, whose first message
// chooses the text.
TEST_F(MatchSearch, AnInvitedJoinsErrorShowsItsReason) {
  struct Case {
    int meanwhile;  // 1 the host closes the match, 2 deletes it, 3 a back-end error
    const char* text;
  };
  const Case cases[] = {{1, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@SERVER_FULL"},
                        {2, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@FAILED_INVITE"},
                        {3, "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NOT_ALL_JOINED"}};
  for (const Case& c : cases) {
    Machine().ClearStates();
    display_->kit.reset();
    display_->backEnd = plat::LobbyBackEndMemory();
    display_->commands.clear();
    ReachMatchMenu();
    const uint32_t match = HostMatch("alice", {});
    display_->backEnd.Invite("alice", display_->stores[2], match);
    State<TMatchMenuState>("MatchMenu")->OpenInvites();
    Machine().Update();
    auto* invites = State<TInvitesState>("Invites");
    Frame();
    ASSERT_TRUE(invites->IsListed()) << c.text;
    invites->GetWindow()->Select(0);
    invites->OnAccept();
    Frame();  // the kit on "Joining Game": the invited join comes next
    ASSERT_EQ(Pending(), "JoinFromInvite") << c.text;
    if (c.meanwhile == 1) display_->backEnd.SetParticipation(match, false);
    if (c.meanwhile == 2) display_->backEnd.DeleteMatch(match);
    if (c.meanwhile == 3) display_->backEnd.failNext.push_back(plat::LobbyResult::kError);
    Frame();
    ASSERT_EQ(Pending(), "ShowMessageAndGoBackState") << c.text;
    EXPECT_EQ(State<TShowMessageAndGoBackState>("ShowMessageAndGoBackState")->GetText(), c.text);
    EXPECT_TRUE(display_->commands.empty()) << c.text << ": no join";
  }
}

// A table page of fixed rows.
class RowsPage : public plat::LobbyPage {
 public:
  explicit RowsPage(std::vector<std::string> names) {
    for (size_t i = 0; i < names.size(); ++i) rows_.push_back({static_cast<uint32_t>(i + 10), 0, {names[i]}});
  }
  uint32_t Id() const override { return 4031; }
  bool HasAction(uint32_t) const override { return false; }
  bool SelectMenuItem(uint32_t) override { return false; }
  bool SelectRow(uint32_t) override { return true; }
  bool SetField(uint32_t, std::string_view) override { return false; }
  size_t RowCount() const override { return rows_.size(); }
  const plat::LobbyRow* Row(size_t index) const override { return index < rows_.size() ? &rows_[index] : nullptr; }
  std::string Cell(size_t row, size_t column) const override {
    return row < rows_.size() && column < rows_[row].cells.size() ? rows_[row].cells[column] : std::string();
  }

 private:
  std::vector<plat::LobbyRow> rows_;
};

// Friends: two names differing in case find the first row; Accept with no
// friend chosen does nothing.
TEST_F(MultiplayerStates, FriendsAreFoundByNameLetterCaseAside) {
  RowsPage page({"carol", "Bob", "bob"});
  EXPECT_EQ(FindRowByName(page, 0, "BOB"), 1);
  EXPECT_EQ(FindRowByName(page, 0, "bob"), 1);
  EXPECT_EQ(FindRowByName(page, 0, "dave"), -1);

  ReachMatchMenu();
  Enter("InviteFriend");
  auto* friends = State<TInviteFriendState>("InviteFriend");
  friends->GetWindow()->AddFriendRow("Bob", true);
  friends->OnAccept();
  EXPECT_FALSE(friends->IsCommitted()) << "nobody selected";
  friends->GetWindow()->Select(0);
  friends->OnAccept();
  EXPECT_FALSE(friends->IsCommitted()) << "not on the kit's friends table";
}
}  // namespace multiplayerstatetests
