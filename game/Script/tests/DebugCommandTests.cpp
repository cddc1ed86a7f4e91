// The designers' debug and test commands as a level script calls them: the
// cheats refused without "QACheats", the world's switches they flip, the
// lists they write, the map scripts run by name and the bunny bit.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Script/TestCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Script/KZScript.h"
#include "kz/World/KZLayer.h"
#include "testsupport/DebugCapture.h"

namespace debug_command_tests {

using testsupport::DebugCapture;

// Runs its tests with the cheats allowed, since the commands would otherwise be refused; the test
// of the refusal switches them off itself. Players and groups that a test adds to the world are
// taken out again before the base fixture tears down, always at index 0 because the lists shrink.
class DebugCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    SetConsoleScriptsAllowed(true);
  }
  void TearDown() override {
    // The switch is not part of the fixture object, so it is put back for whatever test runs next.
    SetConsoleScriptsAllowed(false);
    while (world.players.GetCount() > 0) world.players.Remove(world.GetPlayer(0));
    while (world.groups.GetCount() > 0) world.groups.Remove(world.groups.GetEntity(0));
    ScriptCommandTest::TearDown();
  }
  static int32_t Count(const std::vector<std::string>& lines, const std::string& line) {
    // Matches whole lines, including the level in front: "4:..." and "3:..." with the same text
    // are different lines.
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(DebugCommandTest, CheatsChangeNothingWithoutTheSetting) {
  SetConsoleScriptsAllowed(false);
  auto* player = Make<TPlayerE>("PLAYER1");
  world.players.Add(player);
  auto* orc = Make<TCharacterE>("ORC");
  DebugCapture log;
  Run("ToggleGodMode() ToggleMinionGodMode() ToggleAI() GiveSkills() SpawnCharacter(1, 0) BeBunny('ORC')");
  EXPECT_EQ(0, world.playerInvulnerable);
  EXPECT_EQ(0, world.minionInvulnerable);
  EXPECT_EQ(1, world.aiEnabled);
  // GiveSkills would raise this to 1, as the god mode test shows with the cheats on.
  EXPECT_EQ(0, player->GetTower().tower.spellUpgradeLevels[0]);
  EXPECT_EQ(0u, orc->stateFlags & kCharacterStateBunny);
  const std::vector<std::string> lines = log.Messages();
  for (const char* command : {"ToggleGodMode", "ToggleMinionGodMode", "ToggleAI", "GiveSkills", "SpawnCharacter",
                              "BeBunny"})
    EXPECT_EQ(1, Count(lines, std::string("4:") + command + " refused: the setting \"QACheats\" is off.")) << command;
}

TEST_F(DebugCommandTest, ToggleAITwiceEndsAsItBegan) {
  DebugCapture log;
  Run("ToggleAI()");
  EXPECT_EQ(0, world.aiEnabled);
  Run("ToggleAI()");
  EXPECT_EQ(1, world.aiEnabled);
  const std::vector<std::string> lines = log.Messages();
  const auto disabled = std::find(lines.begin(), lines.end(), "3:AI: Disabled");
  ASSERT_NE(lines.end(), disabled);
  // The search starts at the "Disabled" line, so "Enabled" must come after it and not merely be
  // somewhere in the log.
  EXPECT_NE(lines.end(), std::find(disabled, lines.end(), "3:AI: Enabled"));
}

TEST_F(DebugCommandTest, MinionGodModeFlipsOncePerPlayer) {
  auto* first = Make<TPlayerE>("PLAYER1");
  auto* second = Make<TPlayerE>("PLAYER2");
  auto* imp = Make<TMinionE>("IMP");
  first->AddMember(imp);
  world.players.Add(first);
  world.players.Add(second);
  // Starts from a known 0, so that the 1 below can only come from the command.
  imp->lifeTracker.invulnerable = 0;
  DebugCapture log;
  // The world's switch is flipped for each player in turn. With two players it goes 0, 1, 0 and
  // ends where it began. The minion belongs to the first player and is marked while the switch is
  // on; the second player's turn does not reach it, so its mark stays.
  Run("ToggleMinionGodMode()");
  EXPECT_EQ(0, world.minionInvulnerable) << "on for the first player, off again for the second";
  EXPECT_EQ(1, imp->lifeTracker.invulnerable) << "the first player's minion was refilled";
  const std::vector<std::string> lines = log.Messages();
  EXPECT_EQ(1, Count(lines, "2:Minion God Mode Enabled"));
  EXPECT_EQ(1, Count(lines, "2:Minion God Mode Disabled"));
  world.players.Remove(second);
  // With one player left, the two calls go on and off, and the second one now reaches the minion
  // and clears its mark.
  Run("ToggleMinionGodMode() ToggleMinionGodMode()");
  EXPECT_EQ(0, imp->lifeTracker.invulnerable) << "switched off: the flag is cleared";
  first->RemoveMember(imp);
}

TEST_F(DebugCommandTest, GodModeRefillsTheAvatarAndClearsItAgain) {
  auto* player = Make<TPlayerE>("PLAYER1");
  auto* avatar = Make<TAvatarE>("VORTHANE");
  player->AddMember(avatar);
  world.players.Add(player);
  Run("ToggleGodMode()");
  EXPECT_EQ(1, world.playerInvulnerable);
  EXPECT_EQ(1, avatar->lifeTracker.invulnerable);
  Run("ToggleGodMode()");
  EXPECT_EQ(0, world.playerInvulnerable);
  EXPECT_EQ(0, avatar->lifeTracker.invulnerable);
  Run("GiveSkills()");
  // One call brings the first three spells to upgrade level 1.
  for (int32_t spell = 0; spell < 3; ++spell) EXPECT_EQ(1, player->GetTower().tower.spellUpgradeLevels[spell]);
  player->RemoveMember(avatar);
}

TEST_F(DebugCommandTest, ListsWriteNothingWhenEmptyAndOneEntryPerItemElse) {
  // The map's own layers stay aside while the list is empty.
  TKZLayerList& layers = map.GetLayerManager().GetLayers();
  // Holds a reference to each of the map's layers, so they survive the emptying of the list and
  // can be put back in the same order at the end.
  std::vector<TERef> own;
  for (int32_t i = 0; i < layers.GetCount(); ++i) own.emplace_back(layers.GetItem(i));
  layers.SetCount(0);
  DebugCapture empty;
  Run("ListGroups() ListLayers()");
  EXPECT_TRUE(empty.Messages().empty());
  auto* band = Make<TGroupE>("BAND");
  world.groups.Add(band);
  TERef layerHeld;
  TECreateObject<TKZLayer>(layerHeld);
  auto* layer = layerHeld.As<TKZLayer>();
  layer->name = "CAVE";
  ASSERT_GE(map.GetLayerManager().AddLayer(layer), 0);
  DebugCapture log;
  Run("ListGroups() ListLayers()");
  const std::vector<std::string> lines = log.Messages();
  // Both lists together write four rule lines, where the empty lists above did not write even
  // those.
  EXPECT_EQ(4, Count(lines, "3:------------------"));
  // The group was given just an alias, so its name and side are written as empty texts.
  EXPECT_EQ(1, Count(lines, "3:==0= Name: \"\" Alias: \"BAND\" Side: \"\"."));
  EXPECT_EQ(1, Count(lines, "3:ID: \"" + std::to_string(layer->id) + "\" Name: \"CAVE\" Count: \"0\"."));
  layers.SetCount(0);
  for (TERef& layerRef : own) layers.Add(layerRef.Get());
}

TEST_F(DebugCommandTest, GameSpeedIsStoredOffline) {
  TKZPropertyStore* store = GetEnginePropertyStore();
  // The property store is the engine's own and outlasts this test, so the old speed is kept here
  // and restored in the last line.
  const float before = store->GetFloat(TKZPropertyStore::KeyOf("GameSpeed"));
  Run("SetGameSpeed(2.5)");
  EXPECT_EQ(2.5f, store->GetFloat(TKZPropertyStore::KeyOf("GameSpeed")));
  Run("SetGameSpeed('fast')");
  EXPECT_EQ(0.0f, store->GetFloat(TKZPropertyStore::KeyOf("GameSpeed"))) << "a text reads as 0";
  store->SetFloat(before, TKZPropertyStore::KeyOf("GameSpeed"));
}

TEST_F(DebugCommandTest, SpawnCharacterOfNoCharacterResourceIsSilent) {
  DebugCapture log;
  // The cheats are allowed here, so the silence is not the refusal of the first test, which would
  // have left a line in the log.
  Run("SpawnCharacter(12345, 0)");
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(DebugCommandTest, ExecuteScriptRunsEveryMapScriptOfThatNameInOrder) {
  TERef held[3];
  const char* names[] = {"Boom", "Other", "BOOM"};
  // Each script adds its letter to one global, so the text at the end shows which scripts ran and
  // in what order: "ab" means Boom, then BOOM, without Other, and nothing for the empty name.
  const char* chunks[] = {"order = (order or '') .. 'a'", "order = (order or '') .. 'x'",
                          "order = (order or '') .. 'b'"};
  for (int32_t i = 0; i < 3; ++i) {
    TECreateObject<TKZScript>(held[i]);
    held[i].As<TKZScript>()->data.name = names[i];
    ASSERT_TRUE(held[i].As<TKZScript>()->data.SetChunk(chunks[i], static_cast<int32_t>(std::strlen(chunks[i]))));
    map.GetScripts().Add(held[i].Get());
  }
  DebugCapture log;
  Run("ExecuteScript('boom') ExecuteScript('')");
  lua_State* state = manager->GetState();
  lua_getglobal(state, "order");
  EXPECT_STREQ("ab", lua_tostring(state, -1));
  lua_pop(state, 1);
  EXPECT_TRUE(log.Contains(kDebugWarning, "ExecuteScript is not meant to be used in game scripts."));
  // Empties the map's list before the references held in this function go away.
  map.GetScripts().SetCount(0);
}

TEST_F(DebugCommandTest, TestProbesChangeNothing) {
  Run("TestFunc()");
  // Twenty arguments of mixed types, nil and a table among them, to show that neither number nor
  // type matters.
  Run("TestFunc(" + std::string("1, 'a', nil, true, {}, 2.5, '3', ") + "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)");
  Run("x = TestFunc(1)");
  lua_State* state = manager->GetState();
  lua_getglobal(state, "x");
  // The function returns nothing, which an assignment in Lua turns into nil.
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_pop(state, 1);
  Run("Test(0) Test(1) Test(7) Test('a')");
  Make<TLocalEntity>("SPOT");
  DebugCapture log;
  // The object exists, and the assertion is given false: neither call may write a line.
  Run("ShowDebugPerception('SPOT') DesignerAssert(false, 'message')");
  EXPECT_TRUE(log.Messages().empty());
  Run("ShowDebugPerception('NOBODY')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "NOBODY"));
}

TEST_F(DebugCommandTest, BeBunnyMarksCharactersAndGroupMembersOnly) {
  auto* band = Make<TGroupE>("BAND");
  auto* orc = Make<TCharacterE>("ORC");
  auto* imp = Make<TMinionE>("IMP");
  band->AddMember(orc);
  band->AddMember(imp);
  Make<TLocalEntity>("DOOR");
  Run("BeBunny('BAND')");
  EXPECT_NE(0u, orc->stateFlags & kCharacterStateBunny);
  EXPECT_NE(0u, imp->stateFlags & kCharacterStateBunny);
  const uint32_t before = orc->stateFlags;
  // The bit is set and not flipped, so a second call must leave the flags exactly as they were.
  Run("BeBunny('BAND')");
  EXPECT_EQ(before, orc->stateFlags) << "twice changes nothing more";
  DebugCapture log;
  Run("BeBunny('DOOR')");
  EXPECT_TRUE(log.Contains(kDebugError, "DOOR can't be a bunny :( Neither a character nor a group..."));
  // The members leave the group by hand before the fixture tears down.
  band->RemoveMember(orc);
  band->RemoveMember(imp);
}

}  // namespace debug_command_tests
