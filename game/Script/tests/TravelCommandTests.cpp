// The travel and presentation commands as a level script calls them:
// map transitions once per world, the avatar's
// life drain, stopped scripted moves and the posts to the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Script/TravelCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace travel_command_tests {

// Checks two plain conversions directly and the travel commands through scripts, whose effect is
// read either from the entities or from the messages they post. For messages, a test creates a
// MainThread before its script, since that is what gives the world a core; the script's posts wait
// in the core's rings until Drain handles them and returns the log. Depth of field takes another
// way, to the scene dispatcher, and is recorded through a world clock hook.
TEST(TravelCommandValues, HealthTimerRatesAndTransitionKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rate follows -100 / seconds but never gets steeper than -100: 10 seconds give -10, while
  // 0.5 would give -200 and stays at -100. Zero, negative and NaN times mean no drain. 1e300 is
  // too small a rate for a float and becomes -0, which compares equal to 0.
  const struct {
    double seconds;
    float rate;
  } rates[] = {{0.0, 0.0f}, {0.5, -100.0f}, {10.0, -10.0f}, {-4.0, 0.0f}, {nan, 0.0f}, {1e300, -0.0f}};
  for (const auto& c : rates) EXPECT_EQ(c.rate, HealthTimerRate(c.seconds)) << c.seconds;
  // Pairs of map type and transition kind. The types without a kind of their own, 0, 3 and -1
  // here, fall back to 2.
  const int32_t kinds[][2] = {{1, 1}, {2, 3}, {4, 4}, {17, 5}, {18, 6}, {0, 2}, {3, 2}, {-1, 2}};
  for (const auto& k : kinds) EXPECT_EQ(k[1], TransitionKindOfMapType(k[0])) << k[0];
}

// Collects what reaches the main thread.
struct MainThreadLog {
  // Static because the rings call a plain function; the context pointer brings back the log it was
  // registered with. Code and payload are added together, so the same index in both vectors
  // belongs to one message, and the kept reference lets a test read the payload after the message
  // has been handled.
  static void Keep(TKZCoreMessage* message, void* context) {
    auto* log = static_cast<MainThreadLog*>(context);
    log->codes.push_back(message->code);
    log->payloads.push_back(message->payload);
  }
  std::vector<int32_t> codes;
  std::vector<TERef> payloads;
};

// A core whose main-thread messages are collected; the core runs its own
// simulation thread, so tests that move entities do without one.
class MainThread {
 public:
  explicit MainThread(TWorld& world) : world_(world) {
    // The handler is registered before the world gets the core, so no post can come before there
    // is a log for it.
    core.GetRings().AddMessageHandler(&MainThreadLog::Keep, &posted);
    world_.SetCore(&core);
  }
  ~MainThread() {
    // Taken down in reverse: the world loses the core first and can post nothing more, then the
    // handler goes while the log it points to still exists.
    world_.SetCore(nullptr);
    core.GetRings().RemoveMessageHandler(&MainThreadLog::Keep, &posted);
  }
  // The log is not emptied between calls, so it holds everything since construction, not just what
  // this call handled.
  MainThreadLog& Drain() {
    core.GetRings().ProcessMainThreadMessages();
    return posted;
  }
  TKZCore core;
  MainThreadLog posted;

 private:
  TWorld& world_;
};

class TravelCommandTest : public script_command_fixture::ScriptCommandTest {};

TEST_F(TravelCommandTest, OnlyTheFirstTransitionRequestOfAWorldTakesEffect) {
  MainThread main(world);
  // The later two requests are dropped, not queued, and do not replace the first: one message
  // arrives and it still names 'Throne'.
  Run("ReturnToTower('Throne') ReturnToTower('Gate') TeleportToMap('Nowhere', 'Map', 'x')");
  MainThreadLog& log = main.Drain();
  ASSERT_EQ(1u, log.codes.size());
  EXPECT_EQ(TWorld::kMessageTransition, log.codes[0]);
  auto* info = log.payloads[0].As<TGameTransitionInfo>();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(1, info->location.kind);
  EXPECT_STREQ("Throne", info->location.name.CStr());
}

TEST_F(TravelCommandTest, TeleportToMapResolvesNamesOrLogsTheOneMissing) {
  TERef packHeld;
  TECreateObject<TSystemResourcePack>(packHeld);
  auto* pack = packHeld.As<TSystemResourcePack>();
  // The domain and map names resolve against this pack, so it is held before the scripts run and
  // let go at the end, ahead of the handles declared here.
  resources.HoldSystemPack(pack);
  MainThread main(world);
  TGameplayRS& settings = pack->GetGameplaySettings();
  TDomainSettings* domain = settings.GetDomainSettings(3);
  domain->name = "Marsh";
  TERef mapHeld[2];
  // "Keep" is second on purpose for the check: its index 1 cannot be mistaken for a field left at
  // 0.
  const char* names[2] = {"Village", "Keep"};
  for (int32_t i = 0; i < 2; ++i) {
    mapHeld[i].Adopt(new TMapSettings);
    mapHeld[i].As<TMapSettings>()->name = names[i];
    // Map type 17 is what becomes transition kind 5 in the check below.
    mapHeld[i].As<TMapSettings>()->type = 17;
    domain->maps.Add(mapHeld[i].Get());
  }
  testsupport::DebugCapture log;
  Run("TeleportToMap('Fen', 'Keep', 'a') TeleportToMap('MARSH', 'Tower', 'b')");
  EXPECT_TRUE(log.Contains(kDebugError, "Domain could not be found: Fen"));
  EXPECT_TRUE(log.Contains(kDebugError, "Map could not be found: Tower"));
  EXPECT_TRUE(main.Drain().codes.empty());
  // The two failed requests posted nothing and did not use up the world's single transition, so
  // this one still goes through.
  Run("TeleportToMap('marsh', 'KEEP', 'Bridge')");
  MainThreadLog& posts = main.Drain();
  ASSERT_EQ(1u, posts.codes.size());
  auto* info = posts.payloads[0].As<TGameTransitionInfo>();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(5, info->location.kind);
  EXPECT_EQ(3, info->location.domain);
  EXPECT_EQ(1, info->location.map);
  EXPECT_STREQ("Bridge", info->location.name.CStr());
  resources.HoldSystemPack(nullptr);
}

TEST_F(TravelCommandTest, TheHealthTimerDrainsEveryPlayersAvatar) {
  auto* player = Make<TPlayerE>("PLAYER1");
  auto* avatar = Make<TAvatarE>("VORTHANE");
  player->AddMember(avatar);
  world.players.Add(player);
  const struct {
    const char* script;
    float rate;
  } cases[] = {{"SetVorthaneHealthTimer(0.5)", -100.0f}, {"SetVorthaneHealthTimer(10)", -10.0f},
               {"SetVorthaneHealthTimer(0)", 0.0f}, {"SetVorthaneHealthTimer(0/0)", 0.0f}};
  for (const auto& c : cases) {
    // Starts each case from a rate no case expects, so an expected 0 proves that the command wrote
    // it.
    avatar->lifeTracker.regenerationRate = 55.0f;
    Run(c.script);
    EXPECT_EQ(c.rate, avatar->lifeTracker.regenerationRate) << c.script;
  }
  world.players.Remove(player);
  player->RemoveMember(avatar);
}

TEST_F(TravelCommandTest, StoppingScriptedMovesReachesACharacterAndAGroupsMembers) {
  auto* walker = Make<TCharacterE>("WALKER");
  // Without an alias the member cannot be named by a script; the stop can reach it only through
  // its group.
  auto* member = Make<TCharacterE>(nullptr);
  auto* band = Make<TGroupE>("BAND");
  band->AddMember(member);
  walker->scriptedMove = std::make_unique<TCScriptedMoveRequest>();
  member->scriptedMove = std::make_unique<TCScriptedMoveRequest>();
  // Stopping the walker must leave the member's request alone, which gives the group command below
  // something to clear.
  Run("StopMoveCharacterToTarget('WALKER')");
  EXPECT_EQ(nullptr, walker->scriptedMove);
  EXPECT_NE(nullptr, member->scriptedMove);
  Run("StopMoveGroupToTarget('BAND')");
  EXPECT_EQ(nullptr, member->scriptedMove);
  testsupport::DebugCapture log;
  // The group command reports an unknown name with the same "Character not found" line.
  Run("StopMoveGroupToTarget('NOBODY')");
  EXPECT_TRUE(log.Contains(kDebugError, "StopMoveToTarget - Character not found"));
  band->RemoveMember(member);
}

TEST_F(TravelCommandTest, PresentationCommandsPostToTheMainThreadAndFadesChangeNothing) {
  MainThread main(world);
  Run("FadeOut('black', 1, 2, 3, 4) FadeIn('black', 1) StartEndingCredits() ToggleNexusWindow()");
  // The list is compared whole and in script order, so a message from either fade would fail it.
  EXPECT_EQ((std::vector<int32_t>{kCoreMessageEndingCredits, kCoreMessageNexusWindow}), main.Drain().codes);
}

// The focus record's fifth word carries 2, as the play state's preset does;
// missing or NaN numbers give 0.
TEST_F(TravelCommandTest, DepthOfFieldIsPostedToTheSceneWithThePresetsFifthWord) {
  // The hooks are global to the process. The copy changes only the posting hook and leaves the
  // others as they were.
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = &worldtest::RecordPost;
  SetWorldClockHooks(&hooks);
  worldtest::PostLog().clear();
  TERef dispatcher = worldtest::LoggingEntity::Make("scene");
  TECreateObject<TEObject>(worldtest::AsLogging(dispatcher)->view);
  world.SetSceneDispatcher(worldtest::AsLogging(dispatcher));
  Run("SetDepthOfField(true) SetDepthOfField(1) SetDepthOfFieldFocus(3, 0/0, 7)");
  // Dispatcher and hooks are put back before the first ASSERT, because a failing ASSERT returns at
  // once and would leave the replaced hook to the tests that follow.
  world.SetSceneDispatcher(nullptr);
  SetWorldClockHooks(&saved);
  ASSERT_EQ(3u, worldtest::PostLog().size());
  EXPECT_EQ(kSceneDepthOfField, worldtest::PostLog()[0].type);
  EXPECT_EQ((std::vector<uint8_t>{1}), worldtest::PostLog()[0].bytes);
  EXPECT_EQ((std::vector<uint8_t>{0}), worldtest::PostLog()[1].bytes) << "only the boolean true turns it on";
  EXPECT_EQ(kSceneDepthOfFieldFocus, worldtest::PostLog()[2].type);
  // The size has to match before the bytes are copied into the record, or memcpy could read past
  // the end of the logged data.
  ASSERT_EQ(sizeof(TKZSceneDepthOfFieldRecord), worldtest::PostLog()[2].bytes.size());
  TKZSceneDepthOfFieldRecord record;
  std::memcpy(&record, worldtest::PostLog()[2].bytes.data(), sizeof record);
  EXPECT_EQ(3.0f, record.values[0]);
  // 0/0 was the second number. The fourth, checked below, was not passed at all, and both arrive
  // as 0.
  EXPECT_EQ(0.0f, record.values[1]);
  EXPECT_EQ(7.0f, record.values[2]);
  EXPECT_EQ(0.0f, record.values[3]);
  EXPECT_EQ(2, record.mode);
}

}  // namespace travel_command_tests
