// The game flow: the game screen state with its game states (title, load,
// play) and the play states, driven through the display's frame over the
// real core, its threads and a map in the game folder; and the game-state
// rules that need no engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/SoundProbe.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/App/Client/SaveGameManager.h"
#include "kz/Sound/KZSoundEngine.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/States/GameStates.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/InputControl.h"
#include "game/App/States/LoadState.h"
#include "game/App/States/PlayState.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/App/Display/tests/BootFixture.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "game/Settings/System/ResourceManager.h"
#include "input/InputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "sound/SoundModule.h"

namespace {

using bootfixture::BootFixture;

// A map file as the sample game's: the game's map class, 32 x 32.
std::string MapBytes() {
  TERef map;
  auto* game = new TMap;
  map.Adopt(game);
  game->Create(32, 32);
  TEMemoryStream image;
  EXPECT_EQ(WriteMapImage(game, &image), 0);
  return std::string(reinterpret_cast<const char*>(image.GetBuffer()), static_cast<size_t>(image.GetSize()));
}

// ---------------------------------------------------------------------------
// Rules of the game states that need no engine: a game screen state whose
// game states are built but not entered.

class GameStates : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    TCampaignSettings::Get().Clear();
    TCampaignSettings::Get().AddMap("C:\\Maps\\Title.vmp", 1, 1, 0, false);
    TCampaignSettings::Get().AddMap("C:\\Maps\\First.vmp", 2, 1, 1, true);
    game_ = std::make_unique<TGameSS>();
    game_->BuildGameStates();
  }
  void TearDown() override {
    game_.reset();
    TCampaignSettings::Get().Clear();
    ShutdownBaseLibrary();
  }
  std::string Pending() {
    TKZBaseState* pending = game_->GetMachine().GetPendingState();
    return pending ? static_cast<TGameState*>(pending)->GetName() : "";
  }
  std::unique_ptr<TGameSS> game_;
};

TEST_F(GameStates, ASplitScreenStartWhoseNetworkSetUpNeverFinishesGoesBackWithAMessage) {
  // No network thread answers the set-up here.
  game_->SetSetupTimeout(50);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(game_->StartSplitScreenMap("C:\\Maps\\Arena.vmp", true, 0, 0.0f));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Pending(), "ShowMessageAndGoBackState");
  EXPECT_EQ(game_->GetPhase(), TGameSS::kIdle);
}

TEST_F(GameStates, TheMachineHoldsItsStatesInOrderUnderTheFirstRequestPolicy) {
  TGameStateMachine& machine = game_->GetMachine();
  ASSERT_EQ(machine.GetStateCount(), 22);
  const char* names[] = {"Title", "Load", "Play", "ShowMessageAndGoBackState", "MultiplayerMenu", "RankedMenu",
                         "MatchMenu", "CreateMatch", "CreateMatchBusy", "MatchLobby", "QuickMatchBusy",
                         "CustomMatch", "CustomMatchBusy", "StartGameBusy", "CreateSplitscreenMatch",
                         "InviteFriend", "Invites", "ReturnToTitle", "Login", "JoinFromInvite",
                         "CreateMatchChooseMap", "SplitscreenChooseMap"};
  for (int32_t i = 0; i < 22; ++i)
    EXPECT_STREQ(static_cast<TGameState*>(machine.GetState(i))->GetName(), names[i]) << i;
  EXPECT_EQ(machine.GetChangePolicy(), kStateChangeFirstWins);
  EXPECT_EQ(machine.GetCurrentState(), nullptr);
  ASSERT_NE(machine.GetMessageRing(), nullptr);
  // The ring takes messages under 2,768 bytes only.
  EXPECT_FALSE(machine.GetState(0)->DeferMessage(5, std::string(2768, 'x').data(), 2768));
  EXPECT_TRUE(machine.GetState(0)->DeferMessage(5, std::string(2767, 'x').data(), 2767));
  TPlayStateMachine& play = game_->GetPlayState()->GetMachine();
  ASSERT_EQ(play.GetStateCount(), 11);
  EXPECT_EQ(play.GetChangePolicy(), kStateChangeFirstWins);
}

TEST_F(GameStates, AGoToLocationWhileAChangeIsPendingKeepsTheFirstTarget) {
  game_->GoToTitle();
  TLocationData first;
  first.domain = 1;
  first.map = 1;
  game_->GoToLocation(first);
  EXPECT_EQ(Pending(), "Title");
  EXPECT_EQ(game_->GetPhase(), TGameSS::kGoingToLocation);
  // A location without a map is ignored altogether.
  game_->SetPhase(TGameSS::kAtTitle);
  TLocationData nowhere;
  nowhere.domain = 9;
  game_->GoToLocation(nowhere);
  EXPECT_EQ(game_->GetPhase(), TGameSS::kAtTitle);
}

TEST_F(GameStates, ASessionMatchStartsTheMapOfItsGameSettingsWithItsModeAndTimeLimit) {
  CreateMultiplayerMapList(nullptr);
  auto entry = std::make_unique<MapListEntry>();
  entry->mapFile = "arena.vmp";
  entry->nameChecksum = 777;
  MapListEntry* arena = entry.get();
  GetMultiplayerMapList()->entries.push_back(std::move(entry));
  TKZPropertyStore* store = GetEnginePropertyStore();
  const uint32_t key = TKZPropertyStore::KeyOf("GameSettings");
  struct Case {
    int32_t type;
    int32_t mapId;
    int32_t mode;
    bool found;
  };
  // A map id the list does not hold keeps the map the game holds (none yet).
  for (const Case& c : {Case{5, 12, 0, false}, Case{3, 777, 1, true}, Case{4, 777, 2, true}}) {
    uint8_t bytes[32] = {};
    const int32_t values[8] = {c.type, c.mapId, 0, 2, 0, 1500, 12, 2607};
    for (int32_t i = 0; i < 8; ++i) std::memcpy(bytes + 4 * i, &values[i], 4);
    store->SetData(bytes, 32, key);
    game_->SetPhase(TGameSS::kWaitingForMatch);
    EXPECT_TRUE(game_->HandleMessage(c.type == 4 ? 50 : 9, nullptr, 0));
    const TLoadRequest& request = game_->GetLoadRequest();
    EXPECT_EQ(c.mode, request.matchMode) << c.type;
    EXPECT_EQ(720.0f, request.timeLimit) << c.type;
    EXPECT_EQ(1, request.multiplayer);
    EXPECT_EQ(c.found, std::string(request.mapPath.CStr()).find("arena") != std::string::npos) << c.type;
    EXPECT_EQ(c.found ? arena : nullptr, GetMatchRecord().map);
    EXPECT_EQ(1500, GetMatchRecord().scoreLimit);
    EXPECT_EQ(c.type, TMatchRecord::Get().mode);
  }
  // Without game settings: mode 0 and no time limit.
  store->SetData(nullptr, 0, key);
  game_->SetPhase(TGameSS::kWaitingForMatch);
  EXPECT_TRUE(game_->HandleMessage(9, nullptr, 0));
  EXPECT_EQ(0, game_->GetLoadRequest().matchMode);
  EXPECT_EQ(0.0f, game_->GetLoadRequest().timeLimit);
  DestroyMultiplayerMapList();
}

TEST_F(GameStates, AQuickMatchWaitsForTheMatchOnItsMapInsteadOfStarting) {
  game_->SetQuickMatch("Sample.vmp", kNetworkCommandQuickHost);
  game_->StartFromPendingMap();
  EXPECT_EQ(TGameSS::kWaitingForMatch, game_->GetPhase());
  EXPECT_STREQ("Sample.vmp", game_->GetMultiplayerMapName().CStr());
  EXPECT_EQ("", Pending());
  // Once: a later start goes the usual way.
  game_->SetPhase(TGameSS::kIdle);
  game_->StartFromPendingMap();
  EXPECT_NE(TGameSS::kWaitingForMatch, game_->GetPhase());
}

// The network layer's first local player, by its name alone.
class NamedLocalPlayer : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand*) override { return E_FAIL; }
  bool SetFirstPlayerName(const char* text, int32_t length) override {
    name.assign(text, static_cast<size_t>(length));
    return true;
  }
  bool GetFirstPlayerName(TEString& out) override {
    out = name.c_str();
    return true;
  }
  std::string name;
};

TEST_F(GameStates, AQuickMatchNamesItsLocalPlayerBeforeItPublishesIt) {
  // The name the network layer publishes with the player (its chat lines and
  // score row on the other station): the one given, else a default.
  NamedLocalPlayer player;
  SetLocalPlayers(&player);
  game_->SetQuickMatch("Sample.vmp", kNetworkCommandQuickHost, "Mira");
  game_->StartFromPendingMap();
  EXPECT_EQ("Mira", player.name);
  game_->SetPhase(TGameSS::kIdle);
  game_->SetQuickMatch("Sample.vmp", kNetworkCommandQuickJoin);
  game_->StartFromPendingMap();
  EXPECT_EQ("SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER1", player.name)
      << "the first player's label, untranslated here";
  SetLocalPlayers(nullptr);
}

TEST_F(GameStates, PlaylistsLoopRandomiseOrPlayOnceInOrder) {
  auto names = [](std::initializer_list<const char*> list) {
    std::vector<TEString> paths;
    for (const char* name : list) paths.emplace_back(name);
    return paths;
  };
  // "\LOOP": entries 1 to count-1 by the maps loaded by name.
  game_->SetPlaylist(names({"C:\\LOOP", "A", "B", "C"}));
  std::vector<std::string> chosen;
  for (int32_t i = 0; i < 6; ++i) {
    game_->NextPlaylistMap();
    chosen.push_back(game_->GetPendingMapName().CStr());
    game_->LoadMapByName(game_->GetPendingMapName().CStr());
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
  EXPECT_EQ(game_->GetPlaylistTimer(), 10.0f);

  // "\RANDOM" never picks its first entry; alone it picks nothing.
  game_->SetPlaylist(names({"C:\\Random", "A", "B"}));
  for (int32_t i = 0; i < 40; ++i) {
    game_->SetPendingMapName("");
    game_->NextPlaylistMap();
    EXPECT_TRUE(game_->GetPendingMapName() == TEString("A") || game_->GetPendingMapName() == TEString("B"));
  }
  game_->SetPendingMapName("");
  game_->SetPlaylist(names({"C:\\RANDOM"}));
  game_->NextPlaylistMap();
  EXPECT_EQ(game_->GetPendingMapName().Length(), 0);

  // A plain list is consumed in order and then stops.
  game_->SetPlaylist(names({"X", "Y"}));
  game_->NextPlaylistMap();
  EXPECT_STREQ(game_->GetPendingMapName().CStr(), "X");
  game_->NextPlaylistMap();
  EXPECT_STREQ(game_->GetPendingMapName().CStr(), "Y");
  EXPECT_TRUE(game_->GetPlaylist().empty());
  game_->SetPendingMapName("");
  game_->NextPlaylistMap();
  EXPECT_EQ(game_->GetPendingMapName().Length(), 0);
}

TEST_F(GameStates, ResettingTheGameRecordKeepsTheEngineFieldsAndTheSavedText) {
  TGame game;
  game.name = "Kept";
  game.savedText29 = "Also kept";
  game.newGame = 1;
  game.playTime = 5.0f;
  game.savedMode26 = 4;
  game.tower.difficultyLevel = 1;
  game.tower.startMapType = 7;
  game.nextLocation.kind = 3;
  game.nextLocation.index = 2;
  game.nextLocation.name = "Somewhere";
  auto* minion = new TMinionData;
  game.travellingMinions.Add(minion);
  minion->Release();
  game.Reset();
  EXPECT_STREQ(game.name.CStr(), "Kept");
  EXPECT_STREQ(game.savedText29.CStr(), "Also kept");
  EXPECT_EQ(game.newGame, 0);
  EXPECT_EQ(game.playTime, 0.0f);
  EXPECT_EQ(game.savedMode26, 1);
  EXPECT_EQ(game.tower.difficultyLevel, 0);
  EXPECT_EQ(game.tower.startMapType, 2);
  EXPECT_EQ(game.nextLocation.kind, 0);
  EXPECT_EQ(game.nextLocation.index, -1);
  EXPECT_EQ(game.nextLocation.name.Length(), 0);
  EXPECT_EQ(game.travellingMinions.GetCount(), 0);
  EXPECT_EQ(game.travellingMinions.GetCapacity(), 0);

  // A new game starts at the campaign's map of type 2 with its difficulty.
  game.InitNewGame(nullptr, 1);
  EXPECT_EQ(game.nextLocation.map, 1);
  EXPECT_EQ(game.tower.difficultyLevel, 1);
}

TEST_F(GameStates, MinionCountsMissingFromAListAreCountedAgain) {
  RegisterCampaignStateClasses();
  TMinionDataList list;
  const int32_t kinds[] = {1, 2, 2, 4, 8, 8, 8, 16};
  for (int32_t kind : kinds) {
    auto* minion = new TMinionData;
    minion->minionType = kind;
    list.Add(minion);
    minion->Release();
  }
  list.Recount();
  EXPECT_EQ(std::vector<int32_t>(list.counts, list.counts + 4), (std::vector<int32_t>{1, 2, 1, 3}));

  // A game record written and read back keeps its own fields.
  TGame written;
  written.tower.difficultyLevel = 1;
  written.nextLocation.domain = 3;
  written.playTime = 2.5f;
  written.savedMode26 = 5;
  written.savedText29 = "Tower";
  written.travellingMinions.counts[2] = 4;  // not what the list holds: counted again on reading
  auto* green = new TMinionData;
  green->minionType = TMinionData::kGreen;
  written.travellingMinions.Add(green);
  green->Release();
  TGame read;
  ASSERT_GE(CopyObject(&read, &written), 0);
  EXPECT_EQ(read.tower.difficultyLevel, 1);
  EXPECT_EQ(read.nextLocation.domain, 3);
  EXPECT_EQ(read.playTime, 2.5f);
  EXPECT_EQ(read.savedMode26, 5);
  EXPECT_STREQ(read.savedText29.CStr(), "Tower");
  EXPECT_EQ(read.travellingMinions.counts[2], 1);
  EXPECT_EQ(read.travellingMinions.GetCount(), 1);
}

TEST_F(GameStates, LoadingScreenTimesAndPacks) {
  auto words = [](int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += i ? "  word" : "word";
    return text;
  };
  EXPECT_EQ(TLoadGS::ScreenTimeOfText(words(30).c_str()), 10000000);
  EXPECT_EQ(TLoadGS::ScreenTimeOfText(words(80).c_str()), 16000000);
  EXPECT_EQ(TLoadGS::ScreenTimeOfText(" lead"), 10000000);
  EXPECT_EQ(TLoadGS::ArmourPack(0), nullptr);
  EXPECT_STREQ(TLoadGS::ArmourPack(4), "Exp - Vorthane - Armor - 04.rpk");
  EXPECT_EQ(TLoadGS::ArmourPack(5), nullptr);
  const struct {
    int32_t kind;
    const char* pack;
  } mounts[] = {{2, "Character Mount Spider.rpk"}, {3, "Character Mount Lizard.rpk"},
                {4, "Character Mount Lizard.rpk"}, {0, "Character Mount Wolf.rpk"},
                {1, "Character Mount Wolf.rpk"}, {9, "Character Mount Wolf.rpk"}};
  for (const auto& mount : mounts) EXPECT_STREQ(TLoadGS::MountPack(mount.kind), mount.pack) << mount.kind;
}

TEST_F(GameStates, LeavingWhileLoadingWithASaveWantedWaitsForTheLoadState) {
  game_->GetMachine().ChangeState("Load");
  game_->GetMachine().Update();
  game_->LeaveGame(true, false);
  EXPECT_EQ(game_->GetPhase(), TGameSS::kLeaving);
  EXPECT_FALSE(game_->GetLoadState()->IsCancelRequested());
  // Without a save the load state is asked to stop.
  game_->SetPhase(TGameSS::kIdle);
  game_->LeaveGame(false, false);
  EXPECT_TRUE(game_->GetLoadState()->IsCancelRequested());
  game_->GetMachine().GetCurrentState()->Exit(kKZNoStateId);
  game_->GetMachine().ClearStates();
}

TEST_F(GameStates, EndOfMatchPicksTheScreenOfTheModeAndNeverReplacesAResult) {
  EXPECT_STREQ(ResultsStateOfMode(1), "SurvivalResults");
  EXPECT_STREQ(ResultsStateOfMode(4), "SurvivalResults");
  EXPECT_STREQ(ResultsStateOfMode(2), "PillageResults");
  EXPECT_STREQ(ResultsStateOfMode(3), "DominateResults");
  EXPECT_EQ(ResultsStateOfMode(0), nullptr);
  EXPECT_EQ(ResultsStateOfMode(5), nullptr);

  TPlayGS* play = game_->GetPlayState();
  TPlayStateMachine& machine = play->GetMachine();
  TMatchRecord& match = TMatchRecord::Get();
  match.Reset();
  match.active = true;
  match.mode = 2;
  // Message 22 comes without data: the match ends without reading past it.
  EXPECT_TRUE(play->HandleMessage(22, nullptr, 0));
  EXPECT_EQ(play->GetPhase(), TPlayGS::kMatchEnding);
  EXPECT_TRUE(match.hasResult);
  EXPECT_EQ(match.result, 0);
  machine.Update();
  EXPECT_TRUE(play->IsCurrentPlayState("PillageResults"));
  // A current results screen stays whatever follows.
  match.hasResult = false;
  EXPECT_TRUE(play->HandleMessage(18, "\x05\x00\x00\x00", 4));
  EXPECT_FALSE(match.hasResult);
  play->EndMatch(4);
  play->CloseMatch();
  machine.Update();
  EXPECT_TRUE(play->IsCurrentPlayState("PillageResults"));
  machine.GetCurrentState()->Exit(kKZNoStateId);
  machine.ClearStates();

  // Without an abort message the results show at once, and with everything
  // done the wait notice never comes.
  SetAbortGameMessage("");
  match.mode = 3;
  machine.ChangeState("DominateResults");
  machine.Update();
  auto* results = static_cast<TMultiplayerMatchScoreState*>(play->GetCurrentPlayState());
  EXPECT_TRUE(results->GetResultsWindow().IsShown());
  EXPECT_FALSE(results->IsMessageShown());
  results->ShowWaitNotice();
  EXPECT_FALSE(results->IsWaitingShown());
  machine.GetCurrentState()->Exit(kKZNoStateId);
  machine.ClearStates();

  // "MultiplayerCloseMap" with a mode outside 1-4 stays.
  match.mode = 7;
  machine.ChangeState("MultiplayerCloseMap");
  machine.Update();
  machine.Step(0, 0);
  machine.Step(0, 0);
  EXPECT_TRUE(play->IsCurrentPlayState("MultiplayerCloseMap"));
  match.mode = 1;
  machine.Step(0, 0);
  machine.Update();
  EXPECT_TRUE(play->IsCurrentPlayState("SurvivalResults"));
  machine.GetCurrentState()->Exit(kKZNoStateId);
  machine.ClearStates();
  match.Reset();
}

// The online match's players come from the network's loading record, by
// their id (the world's player index), whatever the station; they head the
// score rows and stay when a player leaves. A record of another size
// changes nothing.
TEST_F(GameStates, TheLoadingRecordNamesTheOnlineMatchsScoreRows) {
  std::vector<uint8_t> record(kLoadingRecordSize, 0);
  record[0] = 2;
  for (int32_t i = 0; i < 4; ++i) record[4 + 4 * i] = static_cast<uint8_t>(i);
  auto name = [&](int32_t id, const std::string& text) {
    std::memcpy(record.data() + 20 + kLoadingNameField * id, text.data(), std::min<size_t>(text.size(), 32));
  };
  name(0, "host");
  name(1, std::string(40, 'g'));  // a name filling its field ends there
  TEStringList& names = SessionPlayerNames();
  names.SetCount(0);
  names.Add("stale", 0);
  game_->HandleMessage(kNetNotifyLoadMatch, record.data(), kLoadingRecordSize - 1);
  ASSERT_EQ(names.GetCount(), 1);
  game_->HandleMessage(kNetNotifyLoadMatch, record.data(), kLoadingRecordSize);
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_STREQ(names.GetItem(0)->CStr(), "host");
  EXPECT_STREQ(names.GetItem(1)->CStr(), std::string(32, 'g').c_str());

  // The second player scores more: its row comes first, under its name,
  // also after the first one left.
  TPlayGS* play = game_->GetPlayState();
  TPlayStateMachine& machine = play->GetMachine();
  TMatchRecord& match = TMatchRecord::Get();
  match.Reset();
  match.active = true;
  match.mode = 3;
  SetAbortGameMessage("");
  game_->HandleMessage(kNetNotifyPlayerLeft, nullptr, 0);
  ASSERT_EQ(names.GetCount(), 2);
  // The scores as the closed map left them (no world here to take them from).
  machine.ChangeState("MultiplayerCloseMap");
  machine.Update();
  MatchRecord& info = GetMatchRecord();
  info.scores[0][kScoreColumnScore] = 3;
  info.scores[1][kScoreColumnScore] = 7;
  machine.Step(0, 0);
  machine.Update();
  ASSERT_TRUE(play->IsCurrentPlayState("DominateResults"));
  auto* results = static_cast<TMultiplayerMatchScoreState*>(play->GetCurrentPlayState());
  const TMultiplayerMatchScoreWindow& window = results->GetResultsWindow();
  EXPECT_EQ(window.GetRow(0).nameText, std::string(32, 'g'));
  EXPECT_EQ(window.GetRow(1).nameText, "host");
  EXPECT_FALSE(window.GetRow(2).shown);

  // A gap keeps the later player at its own index.
  std::fill(record.begin() + 20, record.end(), 0);
  name(1, "second");
  game_->HandleMessage(kNetNotifyLoadMatch, record.data(), kLoadingRecordSize);
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_STREQ(names.GetItem(0)->CStr(), "");
  EXPECT_STREQ(names.GetItem(1)->CStr(), "second");
  machine.GetCurrentState()->Exit(kKZNoStateId);
  machine.ClearStates();
  match.Reset();
  names.SetCount(0);
}

// ---------------------------------------------------------------------------
// The flow through the display, the core and its threads.

// Counts the frames the ambient-effects manager is given and the effects it
// is asked to play.
class CountingAmbient : public TamBXManagerDummy {
 public:
  void PlayAmbientEffect(const TAmbientEffectRequest& request) override { played.push_back(request.scriptPath); }
  void UpdateAmbientFrame(const TAmbientFrame& frame) override {
    ++frames;
    elapsed += frame.elapsed;
  }
  int32_t frames = 0;
  int64_t elapsed = 0;
  std::vector<std::string> played;
};

// A game core that cannot register a map: it reports the failure (core
// message 18) as the engine's own does.
class RefusingCore : public TCore {
 public:
  int32_t RegisterMap(TKZRegisterMapTCD*) override {
    PostStatus(kCoreStatusMapRegisterFailed);
    return -1;
  }
};

class FlowDisplay : public bootfixture::BootDisplay {
 public:
  ~FlowDisplay() override { ambient->Release(); }
  HRESULT CreateGameCore(TCore** out) override {
    if (!refuseRegistration) return TRenderDisplay::CreateGameCore(out);
    *out = new RefusingCore;
    return 0;
  }
  bool refuseRegistration = false;
  TamBXManagerBase* GetAmbientEffectsManager() override { return ambient; }
  CountingAmbient* ambient = new CountingAmbient;
};

class ThreadedGameFlow : public BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    TCampaignSettings::Get().Clear();
    TMatchRecord::Get().Reset();
    MakeSystemPacks();
    WriteGameFolder();
    folder_.MakeFile("Maps/Sample.vmp", MapBytes());
    auto display = std::make_unique<FlowDisplay>();
    display->refuseRegistration = refuseRegistration_;
    display_ = std::move(display);
    ASSERT_EQ(display_->Initialize(bootfixture::kPCDevice, bootfixture::kPCInput, "C:\\", nullptr), 0);
    ASSERT_EQ(RunUntil("Intro").back(), "Intro");
  }
  // Files a fixture adds to the game folder before the display starts.
  virtual void WriteGameFolder() {}
  bool refuseRegistration_ = false;  // the display's core cannot register maps
  CountingAmbient& Ambient() { return *static_cast<FlowDisplay&>(*display_).ambient; }
  void TearDown() override {
    BootFixture::TearDown();
    TCampaignSettings::Get().Clear();
  }
  TGameSS* Game() { return State<TGameSS>("Game"); }
  TClient* Client() { return static_cast<TClient*>(display_->GetClient(0)); }
  std::string GameState() {
    TGameState* state = Game()->GetCurrentGameState();
    return state ? state->GetName() : "";
  }
  std::string PlayState() {
    TPlayState* state = Game()->GetPlayState()->GetCurrentPlayState();
    return state ? state->GetName() : "";
  }
  // Frames until the game state is current; the player answers the save a
  // new game asks for on the way.
  bool UntilGameState(const char* name) {
    return FramesUntil([&] {
      TAutoSaveSaveGameWindow& save = Game()->GetLoadState()->GetAutoSaveWindow();
      if (save.IsOpen() && !save.IsFinished()) save.Finish(1);
      return GameState() == name && !Game()->GetMachine().HasPendingChange();
    });
  }
  // "Game" from the start: the load window opens on the first client, finds
  // no save to continue and ends without a slot, so a fresh game loads the
  // title map and the title menu opens over it.
  void ToTitle() {
    Enter("Game");
    ASSERT_TRUE(UntilGameState("Title")) << GameState() << " step " << Game()->GetLoadState()->GetStep();
    const std::vector<int32_t>& log = Game()->GetLoadState()->GetStepLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(log.begin(), log.begin() + 3), (std::vector<int32_t>{20, 19, 0}));
    EXPECT_EQ(Game()->GetLoadWindow().answer, TSaveWindow::kResultNoSlot);
  }
  // From the title into the play game state on the campaign's first map.
  void StartPlay() {
    ToTitle();
    if (HasFatalFailure()) return;
    auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
    ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
    title->NewGame(0, false);
    ASSERT_TRUE(UntilGameState("Play")) << GameState() << " step " << Game()->GetLoadState()->GetStep();
  }
  // From the title into play on the campaign's first map.
  void ToPlay() {
    StartPlay();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FramesUntil([&] { return PlayState() == "Default"; })) << PlayState();
  }
  // A key as the display hands it to the current screen state (the input
  // manager of this build has no keyboard of its own).
  void Key(int32_t code, int32_t kind) {
    TInputEvent event;
    event.code = code;
    event.kind = kind;
    Game()->OnKeyEvent(event, &keyboard_);
  }
  TKeyboard keyboard_;
};

TEST_F(ThreadedGameFlow, ANewGameLoadsTheTitleMapThenTheFirstMapInTheLogsOrder) {
  ToTitle();
  // The loading screen played its ambient effect and ran the ambient frames
  // with the frames' elapsed time.
  ASSERT_FALSE(Ambient().played.empty());
  EXPECT_STREQ(Ambient().played[0].c_str(), "C:\\amBXData\\LoadScreen.xml");
  EXPECT_GT(Ambient().frames, 0);
  EXPECT_EQ(Ambient().elapsed, static_cast<int64_t>(Ambient().frames) * 33333);
  // The title map's load: no save first, so every step in order.
  const std::vector<int32_t> titleSteps = {20, 19, 0, 3, 22, 4, 5, 6, 23, 7, 8, 9, 10, 11, 13, 12, 14, 15, 16};
  EXPECT_EQ(Game()->GetLoadState()->GetStepLog(), titleSteps);
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  EXPECT_EQ(title->GetPhase(), 2);
  EXPECT_TRUE(title->GetWindow().IsShown());
  EXPECT_EQ(display_->GetCore()->GetMainStringValue(), 7);
  EXPECT_TRUE(title->IsListening());
  // Entered again without leaving, it listens to the core once.
  title->Enter(kKZNoStateId);
  title->Exit(kKZNoStateId);
  EXPECT_FALSE(title->IsListening());
  title->Enter(kKZNoStateId);

  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
  title->NewGame(0, false);
  title->NewGame(1, false);  // a second press during the fade starts nothing
  EXPECT_EQ(title->GetChosenDifficulty(), 0);
  ASSERT_TRUE(UntilGameState("Play")) << GameState();
  const std::vector<int32_t> steps = {20, 19, 3, 22, 4, 5, 6, 23, 7, 9, 10, 11, 13, 12, 14};
  const std::vector<int32_t>& log = Game()->GetLoadState()->GetStepLog();
  ASSERT_GE(log.size(), steps.size());
  EXPECT_EQ(std::vector<int32_t>(log.begin(), log.begin() + steps.size()), steps);
  // The first map is a starting location: the new game is saved before play.
  EXPECT_EQ(log.back(), 16);
  EXPECT_EQ(Game()->GetGame()->tower.difficultyLevel, 0);
  EXPECT_TRUE(display_->GetCore()->HasWorld());
}

TEST_F(ThreadedGameFlow, TheTitleMenuCommandsActInTheirPhasesOnly) {
  folder_.MakeFile("PREVIEWSCRIPTS/A_Pressed.txt", "-- A\n");
  folder_.MakeFile("PREVIEWSCRIPTS/B_Pressed.txt", "-- B\n");
  ToTitle();
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));

  // Escape (released) returns from the credits only.
  TInputEvent escape;
  escape.code = 27;
  escape.kind = kInputReleased;
  title->OnKeyEvent(escape, nullptr);
  EXPECT_EQ(title->GetPhase(), 2);
  title->OpenExtras();
  EXPECT_EQ(title->GetPhase(), 17);
  EXPECT_TRUE(title->GetCreditsWindow().IsShown());
  title->LoadGame();  // not in phase 17
  EXPECT_EQ(title->GetPhase(), 17);
  title->OnKeyEvent(escape, nullptr);
  EXPECT_EQ(title->GetPhase(), 2);
  EXPECT_FALSE(title->GetCreditsWindow().IsShown());
  EXPECT_STREQ(display_->GetCurrentSongName().CStr(), "Vorthane_Title.mp3");
  // The credits also end with their memo's roll: this folder's interface
  // has no credits panel, so nothing rolls and the next update ends them.
  title->OpenExtras();
  EXPECT_EQ(title->GetPhase(), 17);
  Frame();
  EXPECT_EQ(title->GetPhase(), 2);
  EXPECT_FALSE(title->GetCreditsWindow().IsShown());

  // Without a save to continue, continuing opens the load window. The
  // manager keeps the cleared slot as its previous one.
  ASSERT_NE(Client()->GetSaveGames(), nullptr);
  const int32_t current = Client()->CurrentSaveSlot();
  Client()->ClearCurrentSaveSlot();
  EXPECT_EQ(Client()->CurrentSaveSlot(), -1);
  EXPECT_EQ(Client()->GetSaveGames()->GetPreviousSlot(), current);
  title->Continue();
  EXPECT_EQ(title->GetPhase(), 10);
  EXPECT_TRUE(title->GetLoadWindow().IsOpen());
  title->GetLoadWindow().Finish(1);
  Frame();
  EXPECT_EQ(title->GetPhase(), 2);

  // The preview shortcut needs both shoulders; A wins over B.
  auto pad = [&](int32_t code, int32_t kind) {
    TInputEvent event;
    event.code = code;
    event.kind = kind;
    Game()->OnPadButtonEvent(event, nullptr);
  };
  pad(257, kInputPressed);
  pad(256, kInputPressed);
  pad(268, kInputPressed);
  EXPECT_EQ(Game()->GetPreviewScript().Length(), 0);
  pad(269, kInputPressed);
  EXPECT_GE(Game()->GetPreviewScript().FindNoCase("PREVIEWSCRIPTS\\A_Pressed.txt"), 0);
  EXPECT_EQ(Game()->GetGame()->tower.startMapType, 1);
}

// With the index read and a slot current in the client's save-game manager,
// continuing at the title fades out to that save.
TEST_F(ThreadedGameFlow, ContinueAtTheTitleTakesTheManagersCurrentSlot) {
  ToTitle();
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
  ASSERT_EQ(title->GetPhase(), 2);
  EXPECT_EQ(Client()->SaveState(), 0) << "no index asked for yet";
  Client()->GetSaveGames()->LoadSaveIndex(TSaveGameManager::kIndexFileName);
  ASSERT_TRUE(FramesUntil([&] { return Client()->SaveState() == 2; })) << "the index read ends";
  Client()->GetSaveGames()->SelectSlot(nullptr, 4, false, nullptr);
  EXPECT_EQ(Client()->CurrentSaveSlot(), 4);
  title->Continue();
  EXPECT_EQ(title->GetPhase(), 7);
}

// The title's load window runs on the client's save-game manager: with the
// last slot used it takes that slot; the game screen then opens its own load
// window in loading mode, which loads the slot, and the game continues from
// the loaded record.
TEST_F(ThreadedGameFlow, TheTitlesLoadWindowTakesTheLastSlotAndTheGameScreenLoadsIt) {
  ToTitle();
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
  TSaveGameManager* saves = Client()->GetSaveGames();
  folder_.MakeFolder("Saves");  // the save folder a chosen profile makes
  saves->LoadSaveIndex(TSaveGameManager::kIndexFileName);
  ASSERT_TRUE(FramesUntil([&] { return Client()->SaveState() == 2; }));
  saves->SelectSlot(nullptr, 3, false, nullptr);
  TERef saved;
  saved.Adopt(new TGame);
  static_cast<TGame*>(saved.Get())->value = 2024;
  int32_t code = -1;
  saves->SaveGameToSlot(static_cast<TGame*>(saved.Get()), [](int32_t c, void* out) { *static_cast<int32_t*>(out) = c; },
                        &code);
  ASSERT_TRUE(FramesUntil([&] { return code != -1; }));
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(saves->HasSlotEntry(3));

  title->LoadGame();
  ASSERT_TRUE(FramesUntil([&] { return title->GetPhase() == 6 || title->GetPhase() == 2; }));
  ASSERT_EQ(title->GetPhase(), 6) << "the window took the last slot without the list";
  EXPECT_EQ(title->GetLoadWindow().listShows, 0);
  ASSERT_TRUE(FramesUntil([&] { return Game()->IsSaveLoaded(); })) << "the game screen's window loads the slot";
  EXPECT_EQ(Game()->GetGame()->value, 2024);
  EXPECT_FALSE(Game()->GetLoadWindow().IsOpen());
  EXPECT_EQ(Client()->CurrentSaveSlot(), 3);
}

// Counts the global reverb reset to (0, 0, 0) and passes every call on to
// the program's sound engine.
class ReverbRecorder : public ISESoundEngine {
 public:
  explicit ReverbRecorder(ISESoundEngine* engine) : next(engine) {}
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override { return next ? next->QueuePlaySample(record) : 1; }
  void QueueStopSound(int32_t playId) override {
    if (next) next->QueueStopSound(playId);
  }
  void PlayStream(uint32_t listener, const TSEStreamPlayInfo& record) override {
    if (next) next->PlayStream(listener, record);
  }
  void StopMusic(int64_t fadeTime) override {
    if (next) next->StopMusic(fadeTime);
  }
  void FadeMusic(float volume, int64_t fadeTime) override {
    if (next) next->FadeMusic(volume, fadeTime);
  }
  void StopAmbient(int64_t fadeTime) override {
    if (next) next->StopAmbient(fadeTime);
  }
  void FadeAmbient(float volume, int64_t fadeTime) override {
    if (next) next->FadeAmbient(volume, fadeTime);
  }
  void SetGlobalReverb(float time, float delay, float damping) override {
    if (time == 0.0f && delay == 0.0f && damping == 0.0f) ++resets;
    if (next) next->SetGlobalReverb(time, delay, damping);
  }
  void SetListenerInformation(uint32_t listener, const TEVector3& position, const TEVector3& forward,
                              const TEVector3& up) override {
    if (next) next->SetListenerInformation(listener, position, forward, up);
  }
  int32_t QueryStreamLength(const char* fileName, int64_t* length) override {
    return next ? next->QueryStreamLength(fileName, length) : -1;
  }
  void StopListenerSounds(uint32_t listener) override {
    if (next) next->StopListenerSounds(listener);
  }
  void DeliverListenerCallbacks(uint32_t listener) override {
    if (next) next->DeliverListenerCallbacks(listener);
  }
  int32_t NextPlayId() override { return next ? next->NextPlayId() : 1; }
  ISESoundEngine* next;
  int32_t resets = 0;
};

TEST_F(ThreadedGameFlow, PlayBeginsOnTheThirdUpdateAndRunsThePlayStateTwiceAFrame) {
  StartPlay();
  if (HasFatalFailure()) return;
  TPlayGS* play = Game()->GetPlayState();
  std::vector<int64_t> counts;
  ASSERT_TRUE(FramesUntil([&] {
    const int64_t count = play->GetSettleCountdown();
    if (play->GetPhase() >= TPlayGS::kSettling && (counts.empty() || counts.back() != count)) counts.push_back(count);
    return play->GetPhase() == TPlayGS::kPlaying;
  }));
  EXPECT_EQ(counts, (std::vector<int64_t>{3, 2, 1, 0}));
  Frame();
  EXPECT_EQ(PlayState(), "Default");
  EXPECT_EQ(play->GetLastPlayUpdates(), 2);

  // Play events: 1 resets the global reverb (the engine's other calls pass
  // through); events added while the queue is handled wait for the next
  // update.
  ReverbRecorder reverb(GetSoundEngine());
  SetSoundEngine(&reverb);
  Client()->playEvents = {1};
  Frame();
  SetSoundEngine(reverb.next);
  EXPECT_TRUE(Client()->playEvents.empty());
  EXPECT_EQ(reverb.resets, 1);
}

// The client's play-state requests, taken by the default play state in
// order at its update: 3 takes the active control's input and pauses the
// game, 4 gives both back, 2 asks for "EndDemo" (no such state here: play
// stays), 0 opens "Death".
TEST_F(ThreadedGameFlow, TheDefaultPlayStateTakesTheClientsRequestsInOrder) {
  ToPlay();
  if (HasFatalFailure()) return;
  // This display makes no controls of its own: the client gets a pad control.
  TERef held;
  TECreateObject<TGamepadInputControl>(held);
  Client()->SetActiveControl(held.Get());
  TInputControl* control = Client()->GetInputControl();
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(control->IsInputEnabled());
  Client()->AddPlayRequest(TClient::kRequestTakeInput);
  Frame();
  EXPECT_FALSE(control->IsInputEnabled());
  EXPECT_TRUE(display_->IsPaused());
  Client()->AddPlayRequest(TClient::kRequestGiveInput);
  Frame();
  EXPECT_TRUE(control->IsInputEnabled());
  EXPECT_FALSE(display_->IsPaused());
  Client()->AddPlayRequest(TClient::kRequestEndDemo);
  Frame();
  Frame();
  EXPECT_EQ(PlayState(), "Default");
  Client()->AddPlayRequest(TClient::kRequestDeath);
  EXPECT_TRUE(FramesUntil([&] { return PlayState() == "Death"; })) << PlayState();
}

// The player image's event 2 (a map transition) reaches the game screen as
// core message 65540, posted through the core to the main thread with the
// location: a location without an index ends play.
TEST_F(ThreadedGameFlow, AMapTransitionOfThePlayerImageReachesTheGameScreenThroughTheCore) {
  ToPlay();
  if (HasFatalFailure()) return;
  TLocationData location;
  location.kind = 2;
  location.domain = 3;
  location.map = 4;
  location.name = "Harbour";
  location.index = -1;
  TPlayerImageEvent event;
  event.location = &location;
  Client()->OnPlayerImageEvent(2, event);
  ASSERT_TRUE(FramesUntil([&] { return PlayState() == "Exit"; })) << PlayState();
  const TLocationData& heard = Game()->GetTransition().location;
  EXPECT_EQ(heard.domain, 3);
  EXPECT_EQ(heard.map, 4);
  EXPECT_STREQ(heard.name.CStr(), "Harbour");
}

// A leave asked for while play is still settling (a window closed as the map
// starts) runs to its end: play's begin does not replace the "Exit" state.
TEST_F(ThreadedGameFlow, ALeaveWhilePlaySettlesIsNotUndoneWhenPlayBegins) {
  StartPlay();
  if (HasFatalFailure()) return;
  TPlayGS* play = Game()->GetPlayState();
  ASSERT_TRUE(FramesUntil([&] { return play->GetPhase() >= TPlayGS::kSettling; }));
  ASSERT_EQ(play->GetPhase(), TPlayGS::kSettling);
  Game()->LeaveGame(false, false);
  ASSERT_TRUE(FramesUntil([&] { return play->GetPhase() == TPlayGS::kPlaying || PlayState() != "Exit"; }));
  EXPECT_NE(PlayState(), "Default");
  EXPECT_EQ(RunUntil("ChooseProfile").back(), "ChooseProfile");
}

// A network match's load waits for the other players behind "Please wait...";
// the box goes once all are ready. (Alone in the match, the network thread
// reports every player ready at once, the connection having failed.)
class ThreadedNetworkLoad : public ThreadedGameFlow {
 protected:
  void TearDown() override {
    SetNetworkGameFlags(false, false);
    ThreadedGameFlow::TearDown();
  }
  // A new game's load from the title, networked from its step 14 on when
  // asked, through its last two steps (15, 16).
  void LoadThroughTheLastSteps(bool networked) {
    ToTitle();
    if (HasFatalFailure()) return;
    auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
    ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
    title->NewGame(0, false);
    TLoadGS* load = Game()->GetLoadState();
    ASSERT_TRUE(FramesUntil([&] { return GameState() == "Load" && load->GetStep() == 14; }));
    SetNetworkGameFlags(networked, false);
    ASSERT_TRUE(FramesUntil([&] {
      TAutoSaveSaveGameWindow& save = load->GetAutoSaveWindow();
      if (save.IsOpen() && !save.IsFinished()) save.Finish(1);
      return load->GetStep() == 16;
    })) << load->GetStep();
    const std::vector<int32_t>& log = load->GetStepLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(log.end() - 2, log.end()), (std::vector<int32_t>{15, 16}));
  }
};

TEST_F(ThreadedNetworkLoad, TheWaitBoxClosesWhenAllPlayersAreReady) {
  LoadThroughTheLastSteps(true);
  if (HasFatalFailure()) return;
  // The box the wait opened, no longer on screen.
  TMessageBoxWindow& box = Client()->messageBox;
  EXPECT_STREQ(box.GetText().GetKey().CStr(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT");
  EXPECT_FALSE(box.IsShown());
}

TEST_F(ThreadedNetworkLoad, AGameAloneOpensNoWaitBox) {
  LoadThroughTheLastSteps(false);
  if (HasFatalFailure()) return;
  EXPECT_STRNE(Client()->messageBox.GetText().GetKey().CStr(), "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT");
}

// Stick events reach the client's control with the stick's index, 0 for
// the left stick (266) and 1 for the right (267); other codes, a client whose
// input is blocked and the second pad's handler without a second client
// change nothing. A and B go to a shown prompt window first.
TEST_F(ThreadedGameFlow, TheDefaultPlayStateGivesEachStickItsIndex) {
  ToPlay();
  // This display makes no controls of its own: the client gets a pad control.
  TERef held;
  TECreateObject<TGamepadInputControl>(held);
  Client()->SetActiveControl(held.Get());
  TInputControl* control = Client()->GetInputControl();
  ASSERT_NE(control, nullptr);
  auto stick = [&](int32_t code, float x, bool second = false) {
    TInputEvent event;
    event.code = code;
    event.kind = kInputStickChange;
    event.x = x;
    event.y = -0.25f;
    if (second)
      Game()->OnSecondPadEvent(event, nullptr);
    else
      Game()->OnPadEvent(event, nullptr);
  };
  auto sticks = [&] {
    return std::vector<float>{control->sticks[0].x, control->sticks[0].y, control->sticks[1].x,
                              control->sticks[1].y};
  };
  control->ResetInput();
  stick(266, 0.5f);
  stick(267, 0.75f);
  EXPECT_EQ(sticks(), (std::vector<float>{0.5f, -0.25f, 0.75f, -0.25f}));
  stick(268, 0.125f);
  stick(265, 0.125f);
  EXPECT_EQ(sticks(), (std::vector<float>{0.5f, -0.25f, 0.75f, -0.25f})) << "not a stick";
  stick(266, 0.125f, true);
  EXPECT_EQ(control->sticks[0].x, 0.5f) << "one local player";
  Client()->gameFlags |= TClient::kInputBlocked;
  stick(266, 0.125f);
  Client()->gameFlags &= ~TClient::kInputBlocked;
  EXPECT_EQ(control->sticks[0].x, 0.5f);
  EXPECT_EQ(PlayState(), "Default");

  // A and B presses answer the client's shown prompt window; a hidden one
  // and other buttons take nothing.
  auto press = [&](int32_t code) {
    TInputEvent event;
    event.code = code;
    event.kind = kInputPressed;
    Game()->OnPadEvent(event, nullptr);
  };
  struct CountingPrompt : TGameWindow {
    void Accept() override { ++accepts; }
    void Cancel() override { ++cancels; }
    int32_t accepts = 0, cancels = 0;
  } prompt;
  Client()->promptWindow = &prompt;
  prompt.Show();
  press(258);
  press(256);
  press(257);
  EXPECT_EQ(prompt.accepts, 1);
  EXPECT_EQ(prompt.cancels, 1);
  prompt.Hide();
  press(256);
  EXPECT_EQ(prompt.accepts, 1);
  Client()->promptWindow = nullptr;
  Client()->SetActiveControl(nullptr);
}

// Status event 2 at the title gives its value to the first client as the
// game mode; other kinds change nothing.
TEST_F(ThreadedGameFlow, TheTitleStoresTheGameModeOfStatusEventTwo) {
  ToTitle();
  TGameState* title = Game()->GetCurrentGameState();
  ASSERT_STREQ(title->GetName(), "Title");
  Client()->gameMode = 0;
  title->OnStatusEvent(1, 4);
  title->OnStatusEvent(3, 4);
  EXPECT_EQ(Client()->gameMode, 0);
  title->OnStatusEvent(2, 3);
  EXPECT_EQ(Client()->gameMode, 3);
  title->OnStatusEvent(2, 0);
  EXPECT_EQ(Client()->gameMode, 0);
}

TEST_F(ThreadedGameFlow, GameInfoOpensOnTabAloneAndPauseOnEscape) {
  ToPlay();
  TKeyboard* keyboard = &keyboard_;
  const struct {
    int32_t modifier;
    bool opens;
  } cases[] = {{0xA4, false}, {0xA2, false}, {0xA0, true}, {0, true}};
  for (const auto& c : cases) {
    if (c.modifier) keyboard->SetKeyState(c.modifier, true);
    Key(9, kInputPressed);
    Frame();
    EXPECT_EQ(PlayState() == "Game Info", c.opens) << c.modifier;
    if (c.modifier) keyboard->SetKeyState(c.modifier, false);
    if (PlayState() == "Game Info") {
      Key(27, kInputPressed);
      Frame();
    }
    EXPECT_EQ(PlayState(), "Default");
  }
  // Escape pauses the game; "ReallyQuit" from there keeps the sound muted and
  // returns to "Pause" on "back".
  Key(27, kInputPressed);
  Frame();
  EXPECT_EQ(PlayState(), "Pause");
  EXPECT_TRUE(display_->IsPaused());
  // The paused game submits no ticks: the core holds them rather than
  // making each frame wait for one.
  EXPECT_TRUE(display_->GetCore()->IsTickHeld());
  Game()->HandleMessage(19, nullptr, 0);
  Frame();
  EXPECT_EQ(PlayState(), "ReallyQuit");
  static_cast<TReallyQuitPS*>(Game()->GetPlayState()->GetCurrentPlayState())->Close();
  Frame();
  EXPECT_EQ(PlayState(), "Pause");
  EXPECT_TRUE(soundtest::Settle().muted);
  Key(27, kInputPressed);
  Frame();
  EXPECT_EQ(PlayState(), "Default");
  EXPECT_FALSE(display_->IsPaused());
  EXPECT_FALSE(display_->GetCore()->IsTickHeld());
  EXPECT_FALSE(soundtest::Settle().muted);
}

TEST_F(ThreadedGameFlow, PauseGameOpensPauseOnlyFromDefaultAndResumeClosesIt) {
  ToPlay();
  display_->PauseGame(true, 7);
  Frame();
  ASSERT_EQ(PlayState(), "Pause");
  auto* pause = static_cast<TPausePS*>(Game()->GetPlayState()->GetCurrentPlayState());
  EXPECT_TRUE(pause->IsOpenedFromOutside());
  EXPECT_EQ(pause->GetOutsideValue(), 7);
  // Outside "Default" nothing happens.
  display_->PauseGame(false, 0);
  Frame();
  EXPECT_EQ(PlayState(), "Pause");
  display_->ResumeFromPause();
  Frame();
  EXPECT_EQ(PlayState(), "Default");
}

TEST_F(ThreadedGameFlow, AClientScenesPauseRequestOpensPauseWithItsValue) {
  ToPlay();
  TEObject* scene = Client()->GetScene();
  ASSERT_TRUE(scene && scene->IsKindOf(TScene::kClassId));
  static_cast<TScene*>(scene)->RequestPause(9);
  Frame();
  ASSERT_EQ(PlayState(), "Pause");
  auto* pause = static_cast<TPausePS*>(Game()->GetPlayState()->GetCurrentPlayState());
  EXPECT_TRUE(pause->IsOpenedFromOutside());
  EXPECT_EQ(pause->GetOutsideValue(), 9);
}

TEST_F(ThreadedGameFlow, MessagesArrivingDuringALoadAreAllDeliveredAfterwardsInOrder) {
  ToTitle();
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
  title->NewGame(0, false);
  ASSERT_TRUE(FramesUntil([&] { return GameState() == "Load"; }));
  // 25 chat lines reach the load state (a few a frame, as the display's ring
  // allows) and wait there.
  int32_t posted = 0;
  while (posted < 25 && GameState() == "Load") {
    for (int32_t i = 0; i < 3 && posted < 25; ++i) {
      std::string chat(17 + 8, '\0');
      std::memcpy(chat.data(), "Peer", 4);
      const std::string text = "line " + std::to_string(posted);
      std::memcpy(chat.data() + 17, text.data(), text.size());
      ASSERT_GE(display_->PostDisplayMessage(24, chat.data(), static_cast<int32_t>(chat.size())), 0);
      ++posted;
    }
    Frame();
  }
  ASSERT_EQ(posted, 25);
  ASSERT_TRUE(UntilGameState("Play"));
  Frame();
  ASSERT_EQ(Client()->chatLines.size(), 25u);
  for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(Client()->chatLines[i], "Peer: line " + std::to_string(i));
}

// A match's scores are the players' towers as the match ends: online the
// results screen takes them before it stops the play, a split screen as it
// closes the map; both show the kills, deaths and gold the world counted.
class ThreadedMatchScores : public ThreadedGameFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(ThreadedMatchScores, TheTowersCountsReachTheScoreRows) {
  const bool split = GetParam();
  // The map again, now that the program's classes give it its player.
  folder_.MakeFile("Maps/Sample.vmp", MapBytes());
  ToPlay();
  if (HasFatalFailure()) return;
  TEStringList& names = SessionPlayerNames();
  names.SetCount(0);
  names.Add("host", 0);
  TMatchRecord& match = TMatchRecord::Get();
  {
    TMatchRecord::Guard guard;
    match.active = true;
    match.mode = split ? 2 : 3;  // pillage shows the gold, deathmatch the score
    match.playerCount = 1;
  }
  TGameFlowGlobals::Get().splitScreen = split ? 1 : 0;
  std::memset(GetMatchRecord().scores, 0, sizeof GetMatchRecord().scores);
  {
    TECriticalSectionGuard core(display_->GetCore()->GetCoreLock());
    auto* world = static_cast<TWorld*>(display_->GetCore()->GetWorld());
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->GetPlayer(0), nullptr);
    TPlayerTower& tower = world->GetPlayer(0)->GetTower();
    TPlayerTower::WriteSection write(tower);
    tower.tower.gold = 300;
    tower.tower.statistics.playerScore = 12;
    tower.tower.statistics.deaths = 2;
    tower.tower.statistics.kills.AddKill("Vorthane", 1)->count = 3;
    tower.tower.statistics.kills.AddKill("Gnome", 2)->count = 5;
  }
  const char* results = split ? "PillageResults" : "DominateResults";
  // The end-of-match countdown ran out.
  Game()->GetPlayState()->HandleMessage(12, nullptr, 0);
  ASSERT_TRUE(FramesUntil([&] { return PlayState() == results; })) << PlayState();
  auto* state = static_cast<TMultiplayerMatchScoreState*>(Game()->GetPlayState()->GetCurrentPlayState());
  const auto& texts = state->GetResultsWindow().GetRow(0).texts;
  auto shown = [&](const char* column) {
    auto it = texts.find(column);
    return it == texts.end() ? std::string("none") : it->second;
  };
  EXPECT_EQ(shown("VorthanesKilled"), "3");
  EXPECT_EQ(shown("CreaturesKilled"), "5");
  EXPECT_EQ(shown("Deaths"), "2");
  EXPECT_EQ(shown(split ? "Gold" : "Score"), split ? "300" : "12");
  TGameFlowGlobals::Get().splitScreen = 0;
  names.SetCount(0);
}

INSTANTIATE_TEST_SUITE_P(OnlineAndSplit, ThreadedMatchScores, ::testing::Bool());

class ThreadedRefusedRegistration : public ThreadedGameFlow {
 protected:
  ThreadedRefusedRegistration() { refuseRegistration_ = true; }
};

TEST_F(ThreadedRefusedRegistration, AMapTheCoreCannotRegisterFailsTheLoadAndLeavesTheGame) {
  Enter("Game");
  // Without saves the load window ends at once and a fresh game loads.
  ASSERT_EQ(RunUntil("ChooseProfile").back(), "ChooseProfile");
  const std::vector<int32_t>& log = Game()->GetLoadState()->GetStepLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(log.end() - 3, log.end()), (std::vector<int32_t>{6, 17, 18}));
}

TEST_F(ThreadedGameFlow, ChatLinesInPlayKeepTheCommandWindowsBound) {
  ToPlay();
  const int32_t total = static_cast<int32_t>(TCommandWindow::kMaxLines) + 40;
  for (int32_t posted = 0; posted < total;) {
    for (int32_t i = 0; i < 3 && posted < total; ++i, ++posted) {
      std::string chat(17 + 12, '\0');
      std::memcpy(chat.data(), "Peer", 4);
      const std::string text = "line " + std::to_string(posted);
      std::memcpy(chat.data() + 17, text.data(), text.size());
      ASSERT_GE(display_->PostDisplayMessage(24, chat.data(), static_cast<int32_t>(chat.size())), 0);
    }
    Frame();
  }
  Frame();
  // The newest lines stay, in order; the oldest went.
  ASSERT_EQ(Client()->chatLines.size(), TCommandWindow::kMaxLines);
  EXPECT_EQ(Client()->chatLines.front(), "Peer: line 40");
  EXPECT_EQ(Client()->chatLines.back(), "Peer: line " + std::to_string(total - 1));
}

TEST_F(ThreadedGameFlow, ADamagedStartMapGoesBackToTheProfilesAndSaysWhy) {
  folder_.MakeFile("Maps/Broken.vmp", std::string(200, 'x'));
  display_->SetHeadless(true);
  display_->SetStartMapText("Broken.vmp");
  ASSERT_TRUE(FramesUntil([&] { return display_->GetBootFailureCode() != kBootFailureNone; }));
  EXPECT_EQ(Current(), "ChooseProfile");
  EXPECT_EQ(display_->GetBootFailureCode(), kBootFailureStartMap);
  EXPECT_STREQ(display_->GetBootFailureText().CStr(),
               "Map \"C:\\Maps\\Broken.vmp\" not loaded: the file is damaged, truncated or not a map");
  EXPECT_TRUE(display_->IsExitRequested());
}

TEST_F(ThreadedGameFlow, AStartMapThatLoadsIsNoFailure) {
  display_->SetHeadless(true);
  display_->SetStartMapText("Sample.vmp");
  ASSERT_TRUE(UntilGameState("Play"));
  Frame();
  EXPECT_FALSE(display_->IsStartMapLoading());
  EXPECT_EQ(display_->GetBootFailureCode(), kBootFailureNone);
  EXPECT_FALSE(display_->IsExitRequested());
}

TEST_F(ThreadedGameFlow, TheWindowsCloseQuitsThroughExitAndLeavesTheGame) {
  ToPlay();
  display_->RequestExit();
  ASSERT_TRUE(FramesUntil([&] { return PlayState() == "Exit" || Current() != "Game"; }));
  ASSERT_EQ(RunUntil("Exit").back(), "Exit");
  EXPECT_FALSE(display_->GetCore()->HasWorld());
}

TEST_F(ThreadedGameFlow, AFailedMapLoadLeavesTheGame) {
  // The campaign's first map is damaged: the load fails and the game goes
  // back to the profile choice instead of waiting for ever.
  folder_.MakeFile("Maps/Broken.vmp", std::string(200, 'x'));
  TCampaignSettings::Get().AddMap("C:\\Maps\\Broken.vmp", 1, 1, 0, false);
  Enter("Game");
  // Without saves the load window ends at once and a fresh game loads.
  ASSERT_EQ(RunUntil("ChooseProfile").back(), "ChooseProfile");
  const std::vector<int32_t>& log = Game()->GetLoadState()->GetStepLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<int32_t>(log.end() - 2, log.end()), (std::vector<int32_t>{17, 18}));
}

// ---------------------------------------------------------------------------
// The loading screen: what the game's system pack says of the map loading.

// The system pack "Resources\System.spk" written by the game's resource
// manager, over the plain one of the boot fixture. Domain 1 holds the maps
// the campaign list of the flow names (map 0 behind the title menu, map 1
// the first location).
class ThreadedLoadingScreen : public ThreadedGameFlow {
 protected:
  template <class T>
  static T* Add(TESettingsList& list) {
    TERef made;
    made.Adopt(new T);
    list.AddItem(made.As<TESettings>());
    return made.As<T>();
  }
  static TMapSettings* AddMap(TDomainSettings& domain, const char* file, int32_t type) {
    TMapSettings* map = Add<TMapSettings>(domain.maps);
    map->map = file;
    map->type = type;
    return map;
  }
  void WriteGameFolder() override {
    TERef managerRef, packRef;
    auto* manager = new TResourceManager;
    managerRef.Adopt(manager);
    ASSERT_EQ(manager->CreateSystemPack(packRef), 0);
    TGameplayRS& gameplay = packRef.As<TSystemResourcePack>()->GetGameplaySettings();
    TDomainSettings& domain = gameplay.domains[0];
    AddMap(domain, "Maps\\Sample.vmp", 1);
    TMapSettings* first = AddMap(domain, "Maps\\Sample.vmp", 2);
    Add<TLoadingScreenSettings>(first->loadingScreens)->image = "First_Loading.dds";
    Add<TLoadingSoundSettings>(first->loadingSounds)->musicFile = "First_Loading.mp3";
    first->useCustomMounts = true;
    // Hints: two shown, one kept for tower maps, one disabled.
    TLoadingWindowSettings& window = packRef.As<TSystemResourcePack>()->GetInterfaceSettings().loadingWindow;
    const struct {
      const char* text;
      bool enabled, towerOnly;
    } hints[] = {{"Tower hint", true, true}, {"Hint one", true, false}, {"Disabled hint", false, false},
                 {"Hint two", true, false}};
    for (const auto& h : hints) {
      TLoadingHintSettings* hint = Add<TLoadingHintSettings>(window.tips);
      hint->tip.SetKey(h.text);  // no dictionary holds it: the key is the text
      hint->defaultEnabled = h.enabled;
      hint->towerOnly = h.towerOnly;
    }
    ASSERT_EQ(manager->SaveSystemPack("C:\\Resources\\System.spk"), 0);
    // The mount pack the first location asks for.
    folder_.MakeFile(std::string("Resources/") + TLoadGS::MountPack(0), bootfixture::PackBytes(9, "Mount"));
  }
  TLoadGS* Load() { return Game()->GetLoadState(); }
};

TEST_F(ThreadedLoadingScreen, TheMapsLoadingScreenSongAndMountPackComeFromItsMapSettings) {
  // The title map's settings list no loading screen: the default picture,
  // no song, no mount pack.
  ToTitle();
  EXPECT_EQ(Load()->GetLoadingWindow().picture, "Vorthane_Legal_ENG.dds");
  EXPECT_STREQ(Load()->GetSongName().CStr(), "");
  const std::vector<TEString>& titlePacks = Load()->GetRequestedPacks();
  EXPECT_TRUE(std::none_of(titlePacks.begin(), titlePacks.end(),
                           [](const TEString& name) { return std::strstr(name.CStr(), "Mount") != nullptr; }));

  // The first location (domain 1, map 1): its only loading screen and sound,
  // and the mount pack of the record's mount kind.
  auto* title = static_cast<TTitleGS*>(Game()->GetCurrentGameState());
  ASSERT_TRUE(FramesUntil([&] { return !display_->GetDisplayFade().active; }));
  title->NewGame(0, false);
  ASSERT_TRUE(UntilGameState("Play")) << GameState();
  EXPECT_EQ(Game()->GetGame()->nextLocation.domain, 1);
  EXPECT_EQ(Game()->GetGame()->nextLocation.map, 1);
  EXPECT_EQ(Load()->GetLoadingWindow().picture, "First_Loading.dds");
  // The two hints that may show, one first, the other as the tip; the first
  // stays its reading time (at least 10 s), so the tip is not shown yet.
  const TLoadingWindow& window = Load()->GetLoadingWindow();
  EXPECT_TRUE(window.textShown);
  const std::string tip = Load()->GetTipText().CStr();
  EXPECT_TRUE((window.firstText == "Hint one" && tip == "Hint two") ||
              (window.firstText == "Hint two" && tip == "Hint one"))
      << window.firstText << " / " << tip;
  EXPECT_TRUE(window.tipText.empty());
  EXPECT_STREQ(Load()->GetSongName().CStr(), "First_Loading.mp3");
  const std::vector<TEString>& packs = Load()->GetRequestedPacks();
  EXPECT_TRUE(std::any_of(packs.begin(), packs.end(), [](const TEString& name) {
    return std::strcmp(name.CStr(), TLoadGS::MountPack(0)) == 0;
  }));
}

TEST(LoadingScreenMap, EachLocationKindFindsItsMapSettings) {
  TGameplayRS settings;  // domains[i] is domain i + 1
  auto add = [](TDomainSettings& domain, int32_t type) {
    TERef made;
    made.Adopt(new TMapSettings);
    made.As<TMapSettings>()->type = type;
    domain.maps.AddItem(made.As<TESettings>());
    return made.As<TMapSettings>();
  };
  TMapSettings* towerStart = add(settings.tower, 2);
  TMapSettings* title = add(settings.domains[1], 1);
  TMapSettings* lair = add(settings.domains[1], 4);
  TMapSettings* arena = add(settings.domains[2], 17);
  TMapSettings* plain = add(settings.domains[2], 3);
  add(settings.domains[3], 2);  // a later map of type 2
  TERef recordRef;
  recordRef.Adopt(new TGame);
  TGame* record = recordRef.As<TGame>();
  record->tower.startMapType = 1;
  struct Case {
    int32_t kind, domain, map;
    const TMapSettings* expected;
  } cases[] = {
      {1, 0, 0, title},        // the kept start type, in any domain
      {3, 9, 9, towerStart},   // the campaign's first map of type 2
      {4, 2, 0, lair},         // type 4 of the location's domain
      {4, 3, 0, nullptr},
      {5, 3, 0, arena},
      {6, 3, 0, nullptr},
      {2, 3, 1, plain},        // domain and map index
      {0, 3, 1, plain},
      {2, 3, 2, nullptr},
      {2, 0, 0, towerStart},
      {2, 12, 0, towerStart},  // outside 1-10: the tower
  };
  for (const Case& c : cases) {
    record->nextLocation.kind = c.kind;
    record->nextLocation.domain = c.domain;
    record->nextLocation.map = c.map;
    EXPECT_EQ(TLoadGS::FindLoadingMap(settings, record), c.expected) << c.kind << " " << c.domain << " " << c.map;
  }
  // Without a record: the tower's map of type 2, not the later one.
  EXPECT_EQ(TLoadGS::FindLoadingMap(settings, nullptr), towerStart);
}

// The lobby turns the core's "MAIN_STRING" switch on while it is current
// and off when it is left.
TEST_F(ThreadedGameFlow, TheLobbySwitchesTheCoresMainStringOnWhileShown) {
  ToTitle();
  ASSERT_EQ(display_->GetCore()->GetMainStringValue(), 7);
  Game()->GetMachine().ChangeState("MatchLobby");
  ASSERT_TRUE(UntilGameState("MatchLobby"));
  EXPECT_EQ(display_->GetCore()->GetMainStringValue(), 1);
  Game()->GetMachine().ChangeState("MultiplayerMenu");
  ASSERT_TRUE(FramesUntil([&] { return GameState() != "MatchLobby"; }));
  EXPECT_EQ(display_->GetCore()->GetMainStringValue(), 0);
}

class ThreadedOptionsDisplay : public BootFixture {};

// The options menu's accept hint follows the input's mouse exclusivity; an
// unbound display has no mouse to hold.
TEST_F(ThreadedOptionsDisplay, TheMouseIsExclusiveOnlyWhileTheInputHoldsIt) {
  TGameOptionsDisplay options;
  EXPECT_FALSE(options.IsMouseExclusive());
  TRenderDisplay& display = Boot();
  options.Bind(&display, static_cast<TClient*>(display.GetClient(0)));
  TInputManager* input = display.GetInputManager();
  ASSERT_NE(input, nullptr);
  for (const bool on : {false, true, false}) {
    input->SetMouseExclusive(on);
    EXPECT_EQ(options.IsMouseExclusive(), on) << on;
  }
}

}  // namespace
