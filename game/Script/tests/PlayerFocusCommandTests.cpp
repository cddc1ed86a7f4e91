// The permission, focus, interface and time commands as a level script
// calls them: the bytes they set, the forced lock, the notices and image
// commands they send and the times they read.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <string>
#include <vector>

#include "game/Player/Player.h"
#include "game/Script/PlayerFocusCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace player_focus_command_tests {

using script_command_fixture::g_posted;
using testsupport::DebugCapture;

// 4294967296 is 2 to the 32nd, one more than an unsigned 32-bit count can hold; getting
// 4294.967296 shows that neither the high bits nor the fraction are lost.
TEST(PlayerFocusCommandValues, TheWholeMicrosecondCountBecomesSeconds) {
  const struct {
    int64_t microseconds;
    double seconds;
  } cases[] = {{0, 0.0}, {3600LL * 1000000, 3600.0}, {4800LL * 1000000, 4800.0}, {4294967296LL, 4294.967296},
               {-2000000, -2.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.seconds, ScriptMicrosecondsToSeconds(c.microseconds));
}

class PlayerFocusCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  // The player is also put in the world's player list, since commands such as GetDifficultyLevel
  // and ShowEndDemoInterface take no alias and have to find the player there.
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &script_command_fixture::RecordPost;
    SetWorldClockHooks(&hooks);
    g_posted.clear();
    player = Make<TPlayerE>("PLAYER1");
    TECreateObject<TEObject>(player->view);
    world.players.Add(player);
    orc = Make<TLocalEntity>("ORC");
    gate = Make<TLocalEntity>("GATE");
  }
  // The focus reference goes first, while the entity it names still exists. The list is then
  // emptied from the front, however many players a test has added, before the base class tears
  // down.
  void TearDown() override {
    player->control.focusTarget = nullptr;
    while (world.players.GetCount() > 0) world.players.Remove(world.GetPlayer(0));
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    ScriptCommandTest::TearDown();
  }
  TPlayerE* player = nullptr;
  TLocalEntity* orc = nullptr;
  TLocalEntity* gate = nullptr;
};

TEST_F(PlayerFocusCommandTest, OnlyTrueSetsAPermission) {
  // Each index is the byte in permissions that the command writes.
  const struct {
    const char* command;
    int32_t index;
  } rows[] = {{"SetAllowSweep", 0}, {"SetAllowTargetLocking", 1}, {"SetAllowSpawnFlag", 2}, {"SetAllowCallback", 3}};
  for (const auto& row : rows) {
    Run(std::string(row.command) + "('PLAYER1', 1)");
    EXPECT_EQ(0, player->permissions[row.index]) << row.command << ": the number 1 clears";
    Run(std::string(row.command) + "('PLAYER1', true)");
    EXPECT_EQ(1, player->permissions[row.index]) << row.command;
    // The byte is 1 from the call before, so this shows that leaving the argument out clears it
    // and does not merely keep it.
    Run(std::string(row.command) + "('PLAYER1')");
    EXPECT_EQ(0, player->permissions[row.index]) << row.command;
  }
}

TEST_F(PlayerFocusCommandTest, TheScriptsFocusLocksEvenWithoutThePermission) {
  // Index 1 is the byte SetAllowTargetLocking writes. It stays 0 throughout, so the lock below is
  // the script's own doing.
  player->permissions[1] = 0;
  EXPECT_FALSE(Returns("return IsPlayerTargetLocking('PLAYER1')"));
  Run("SetPlayerFocus('PLAYER1', 'ORC')");
  EXPECT_EQ(orc, player->control.focusTarget.Get());
  EXPECT_EQ(1, player->control.focusLocked);
  EXPECT_TRUE(Returns("return IsPlayerTargetLocking('PLAYER1')"));
  EXPECT_TRUE(Returns("return IsPlayerLockedOnTo('PLAYER1', 'ORC')"));
  EXPECT_FALSE(Returns("return IsPlayerLockedOnTo('PLAYER1', 'GATE')"));
  EXPECT_FALSE(Returns("return IsPlayerLockedOnTo('NOBODY', 'ORC')"));
  Run("ResetPlayerFocus('PLAYER1')");
  EXPECT_EQ(nullptr, player->control.focusTarget.Get());
  EXPECT_FALSE(Returns("return IsPlayerTargetLocking('PLAYER1')"));
  DebugCapture log;
  // GATE exists but is not a player, so the answer is false and, unlike a plain no, it comes with
  // a message.
  EXPECT_FALSE(Returns("return IsPlayerTargetLocking('GATE')"));
  EXPECT_FALSE(log.Messages().empty()) << "the lookup reports the entity of another class";
}

TEST_F(PlayerFocusCommandTest, TimesAreWholeSecondsOfTheWorldAndThePlayer) {
  EXPECT_EQ(0, Number("GetPlayerIdleTime('NOBODY')"));
  // 60 minutes are 3,600,000,000 microseconds, past the signed 32-bit limit, and 80 minutes are
  // 4,800,000,000, past the unsigned one. The second round also shows that the times are read
  // afresh.
  for (int64_t minutes : {60, 80}) {
    player->control.idleTime = minutes * 60 * 1000000;
    // The world's clock is moved by staging a pending resume and carrying it out, after which
    // GetWorldTime reads resumeTime in seconds.
    world.resumePending = 1;
    world.resumeTime = minutes * 60 * 1000000;
    world.ResumeAfterFreeze();
    EXPECT_DOUBLE_EQ(minutes * 60.0, Number("GetPlayerIdleTime('PLAYER1')")) << minutes;
    EXPECT_DOUBLE_EQ(minutes * 60.0, Number("GetWorldTime()")) << minutes;
  }
  EXPECT_EQ(0, Number("GetPlatform()"));
  EXPECT_EQ(0, Number("GetSessionTime()")) << "no network layer";
  // GetDifficultyLevel has no alias argument and reads the value from the tower of the player in
  // the world's list.
  player->GetTower().tower.difficultyLevel = 2;
  EXPECT_EQ(2, Number("GetDifficultyLevel()"));
  // Device type 0 reads as false and 1 as true.
  player->control.inputDeviceType = 0;
  EXPECT_FALSE(Returns("return GetControlScheme()"));
  player->control.inputDeviceType = 1;
  EXPECT_TRUE(Returns("return GetControlScheme()"));
}

TEST_F(PlayerFocusCommandTest, TheEndDemoScreenIsForASinglePlayerOnly) {
  Run("ShowEndDemoInterface()");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(0x2043, g_posted[0].command);
  EXPECT_EQ(player->id, g_posted[0].entity);
  g_posted.clear();
  // A second entry in the player list is enough to hold the screen back, even though PLAYER1 is
  // unchanged. TearDown removes both.
  world.players.Add(Make<TPlayerE>("PLAYER2"));
  Run("ShowEndDemoInterface()");
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(PlayerFocusCommandTest, StopVideoGoesThroughTheSceneOnly) {
  Run("StopVideo()");
  EXPECT_TRUE(g_posted.empty()) << "no scene entity";
  // The entity has no alias, so the command can reach it only through the world's scene
  // dispatcher.
  TKZEntity* scene = Make<TLocalEntity>(nullptr);
  TECreateObject<TEObject>(scene->view);
  world.SetSceneDispatcher(scene);
  Run("StopVideo()");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(0x2047, g_posted[0].command);
  EXPECT_EQ(scene->id, g_posted[0].entity);
  // Cleared here because this class's TearDown does not touch the dispatcher.
  world.SetSceneDispatcher(nullptr);
}

// Collects the codes that reach the main thread.
void KeepCode(TKZCoreMessage* message, void* context) {
  // The context has to be the vector of codes that was registered together with this handler.
  static_cast<std::vector<int32_t>*>(context)->push_back(message->code);
}

TEST_F(PlayerFocusCommandTest, ScreenNoticesGoToTheMainThread) {
  TKZCore core;
  std::vector<int32_t> codes;
  // Registered before the script runs, so the handler is in place when the ring is emptied.
  core.GetRings().AddMessageHandler(&KeepCode, &codes);
  world.SetCore(&core);
  Run("ShowControlsScreen() HideControlsScreen() ExitDemo()");
  // The notices wait in the ring until this call delivers them, in the order the script sent them.
  core.GetRings().ProcessMainThreadMessages();
  // The core and the codes are locals, so the world and the handler list let go of them before the
  // test ends. Removal names the same function and context as registration.
  world.SetCore(nullptr);
  core.GetRings().RemoveMessageHandler(&KeepCode, &codes);
  EXPECT_EQ((std::vector<int32_t>{0x10006, 0x10007, 0x10008}), codes);
  EXPECT_TRUE(g_posted.empty()) << "nothing to the player's image";
}

}  // namespace player_focus_command_tests
