// The player, world and match commands as a level script calls them: the
// records they post to the scene and the player's image, what they keep in
// the world and the tower, and their messages.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerServices.h"
#include "game/Script/PlayerWorldCommands.h"
#include "game/Script/ScriptNumbers.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZContentPack.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZWorldClock.h"
#include "render/Materials/RERenderProfile.h"
#include "testsupport/DebugCapture.h"

namespace player_world_command_tests {

using script_command_fixture::g_posted;
using testsupport::DebugCapture;

// Most tests here run Lua text through the fixture's manager and then look in up to three places:
// g_posted, which the world clock's post hook fills, the fields of the world or the player's
// tower, and the debug lines captured meanwhile. This first test instead calls the function that
// builds the fade record directly. The shared fixture installs the hook and adds one player,
// PLAYER1, before any script runs. Settings packs, the scene dispatcher and the content pack
// manager are lent by single tests, which take them back at their end because TearDown does not.
TEST(PlayerWorldCommandValues, SecondsSaturateAndTheMaskZeroMeansEveryGroup) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TKZEnvironmentFadeRequest request;
  // Seconds become whole microseconds, so 2.0 gives 2000000 and -1.0 keeps its sign as -1000000.
  // 1e300 does not fit in 64 bits and stops at INT64_MAX, while NaN, which no range check can
  // order, becomes 0.
  BuildEnvironmentFadeRequest("Dusk", 9, 0.5, 2.0, -1.0, 1e300, nan, 0, &request);
  EXPECT_STREQ("Dusk", request.name);
  EXPECT_EQ(9u, request.set);
  EXPECT_EQ(2000000, request.delay);
  EXPECT_EQ(-1000000, request.fadeIn) << "negative: the target applies at once";
  EXPECT_EQ(INT64_MAX, request.hold);
  EXPECT_EQ(0, request.fadeOut);
  EXPECT_FLOAT_EQ(0.5f, request.strength);
  EXPECT_EQ(2147483647, request.mask);
  // No position is passed in, so the builder has to fill this component itself.
  EXPECT_EQ(std::numeric_limits<float>::infinity(), request.position[1]);
  // The same record is used again with a 400 character name: 255 characters are kept and the
  // terminator follows them. A mask other than 0 passes through unchanged.
  BuildEnvironmentFadeRequest(std::string(400, 'a').c_str(), 0, 0, 0, 0, 0, 0, 6, &request);
  EXPECT_EQ(6, request.mask);
  EXPECT_EQ(255u, std::strlen(request.name)) << "the name stays terminated";
}

class PlayerWorldCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  // The base goes first because it creates the world and the open manager that the rest needs. The
  // hook is in place before a test runs its first script, so no post of that script is missed.
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &script_command_fixture::RecordPost;
    SetWorldClockHooks(&hooks);
    // g_posted is a global that outlives each test; without this, records of an earlier test would
    // upset the exact counts below.
    g_posted.clear();
    // The fixture's held list keeps the player alive, so this raw pointer stays good for the whole
    // test.
    player = Make<TPlayerE>("PLAYER1");
    TECreateObject<TEObject>(player->view);
    world.players.Add(player);
  }
  // Undoes SetUp in reverse and leaves the base for last, since that closes the manager and
  // detaches the map. The clock hooks are set through a free function and not on this world, so an
  // empty set replaces them here; otherwise later tests would go on recording.
  void TearDown() override {
    world.players.Remove(player);
    map.GetRenderProfiles().SetCount(0);
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    ScriptCommandTest::TearDown();
  }
  TPlayerE* player = nullptr;
};

TEST_F(PlayerWorldCommandTest, FadeEnvironmentSetPostsItsRecordForAKnownSetOnly) {
  // The scene has no alias: the command reaches it through the world's dispatcher and not by name.
  TKZEntity* scene = Make<TLocalEntity>(nullptr);
  TECreateObject<TEObject>(scene->view);
  world.SetSceneDispatcher(scene);
  TERef setHeld;
  TECreateObject<TKZEnvironmentSetResource>(setHeld);
  setHeld.As<TKZEnvironmentSetResource>()->SetSecondName("Dusk");
  resources.GetEnvironmentSets().Add(setHeld.Get());
  Run("FadeEnvironmentSet('Dawn', 1, 0, 1, 1, 1, 0)");
  EXPECT_TRUE(g_posted.empty()) << "an unknown set is silent";
  // The arguments are name, strength, delay, fade in, hold and fade out, with the mask left out,
  // which then counts as every group. The set is found although its name is written 'Dusk', and
  // the record carries the text as the script spelled it.
  Run("FadeEnvironmentSet('dusk', 0.75, 0.5, -1, 2, 3)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kSceneEnvironmentFade, g_posted[0].command);
  // This must stop the test on a wrong size, because the memcpy below would otherwise read past
  // the end of the recorded bytes.
  ASSERT_EQ(sizeof(TKZEnvironmentFadeRequest), g_posted[0].data.size());
  TKZEnvironmentFadeRequest request;
  std::memcpy(&request, g_posted[0].data.data(), sizeof request);
  EXPECT_STREQ("dusk", request.name);
  EXPECT_EQ(500000, request.delay);
  EXPECT_EQ(-1000000, request.fadeIn);
  EXPECT_EQ(2000000, request.hold);
  EXPECT_EQ(3000000, request.fadeOut);
  EXPECT_FLOAT_EQ(0.75f, request.strength);
  EXPECT_EQ(2147483647, request.mask);
  EXPECT_NE(0u, request.set);
  world.SetSceneDispatcher(nullptr);
  resources.GetEnvironmentSets().SetCount(0);
}

TEST_F(PlayerWorldCommandTest, RenderProfilesAreSelectedByAliasAndPostedToTheImage) {
  // Text turns nil into "<not text>", so the command answers with a string even while the map has
  // no profiles.
  EXPECT_EQ("", Text("GetCurrentRenderProfile('PLAYER1')")) << "no profiles";
  TRERenderProfileList& profiles = map.GetRenderProfiles();
  profiles.EnsureDefaultProfiles();
  TERef nearHeld;
  nearHeld.Adopt(new TRERenderProfile);
  nearHeld.As<TRERenderProfile>()->SetAlias("NEAR");
  nearHeld.As<TRERenderProfile>()->name = "Near";
  profiles.Add(nearHeld.Get());
  // This call posts nothing, so the single record counted after the next one belongs to 'near'
  // alone, whose lower case still finds the alias NEAR.
  Run("SelectRenderProfile('FAR', 'PLAYER1')");
  EXPECT_TRUE(g_posted.empty());
  Run("SelectRenderProfile('near', 'PLAYER1')");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(player_services::kRenderProfileMessage, g_posted[0].command);
  // The payload is one 32-bit integer, 2, with its low byte first.
  EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0}), g_posted[0].data);
  EXPECT_EQ("NEAR", Text("GetCurrentRenderProfile('PLAYER1')")) << "the alias, not the name";
  DebugCapture log;
  // An unknown player gets the same answer as a map without profiles; only the error line tells
  // the two apart.
  EXPECT_EQ("", Text("GetCurrentRenderProfile('NOBODY')"));
  EXPECT_TRUE(log.Contains(kDebugError, "Player was not found"));
}

TEST_F(PlayerWorldCommandTest, LoadingTipsAreKeptOnceByTheirId) {
  TERef packHeld;
  TECreateObject<TSystemResourcePack>(packHeld);
  auto* pack = packHeld.As<TSystemResourcePack>();
  resources.HoldSystemPack(pack);
  TERef tipHeld;
  tipHeld.Adopt(new TLoadingHintSettings);
  tipHeld.As<TLoadingHintSettings>()->name = "Sweep";
  tipHeld.As<TLoadingHintSettings>()->id = 12;
  pack->GetInterfaceSettings().loadingWindow.tips.Add(tipHeld.Get());
  // A reference to the tower's own list, so the counts below show what the commands did. It is
  // emptied first so that they start from 0.
  TEIntList& enabled = player->GetTower().tower.enabledLoadingTips;
  enabled.SetCount(0);
  EXPECT_FALSE(Returns("return GetLoadingTipEnabled('PLAYER1', 'Sweep')"));
  // The second call finds id 12 already in the list and adds nothing, so the count is 1 and not 2.
  Run("SetLoadingTipEnabled('PLAYER1', 'Sweep', true) SetLoadingTipEnabled('PLAYER1', 'Sweep', true)");
  EXPECT_EQ(1, enabled.GetCount());
  EXPECT_TRUE(Returns("return GetLoadingTipEnabled('PLAYER1', 'Sweep')"));
  // Lua treats 1 as true in a condition, but the command wants the boolean itself. Anything else
  // disables, so the id is taken out and the count goes from 1 to 0.
  Run("SetLoadingTipEnabled('PLAYER1', 'Sweep', 1)");
  EXPECT_EQ(0, enabled.GetCount()) << "only true enables";
  DebugCapture log;
  // Tip names are compared with their case, unlike the aliases of render profiles. The tip is
  // disabled by now, so false alone would prove little; the logged line shows that the lookup
  // failed.
  EXPECT_FALSE(Returns("return GetLoadingTipEnabled('PLAYER1', 'sweep')"));
  EXPECT_TRUE(log.Contains(kDebugError, "Tip could not be found: sweep"));
  resources.HoldSystemPack(nullptr);
}

TEST_F(PlayerWorldCommandTest, WorldSwitchesAndTheTowerValues) {
  Run("AllowGlobalSubduedCarrying()");
  EXPECT_EQ(1, world.globalSubduedCarrying);
  EXPECT_TRUE(Returns("return IsGlobalSubduedCarryingAllowed()"));
  Run("DisallowGlobalSubduedCarrying()");
  EXPECT_FALSE(Returns("return IsGlobalSubduedCarryingAllowed()"));
  Run("LockMapTransition()");
  EXPECT_EQ(1, world.transitionDeferred);
  // Unlocking does more than clear the deferral: it also marks the transition as started, even
  // though this script asked for none.
  Run("UnlockMapTransition()");
  EXPECT_EQ(0, world.transitionDeferred);
  EXPECT_EQ(1, world.transitionStarted);
  // Fractions are cut off and not rounded, so 3.7 is kept as 3.
  Run("SetSelectedMistress(3.7)");
  EXPECT_EQ(3, player->GetTower().tower.selectedMistress);
  EXPECT_EQ(3, Number("GetSelectedMistress()"));
  // Lua would convert the text '2' to a number by itself; the command does not, and the 3 kept
  // before is overwritten with 0.
  Run("SetSelectedMistress('2')");
  EXPECT_EQ(0, Number("GetSelectedMistress()")) << "a text reads as 0";
  player->GetTower().tower.lastGateAccessed = 4;
  EXPECT_EQ(4, Number("GetLastGateAccessed()"));
  EXPECT_EQ(0, Number("GetCocoonedMinionsInTowerAmount('PLAYER1')"));
  EXPECT_FALSE(Returns("return IsDemo()"));
  EXPECT_FALSE(Returns("return IsOKCancelSwapped()"));
  EXPECT_FALSE(Returns("return IsDLContentInstalled('Pack')"));
  // A missing argument is answered with false and raises no script error, which Returns would
  // report.
  EXPECT_FALSE(Returns("return IsDLContentInstalled()"));
}

TEST_F(PlayerWorldCommandTest, ContentPacksAreFoundByTheirAliasInAnyCase) {
  TKZSPContentPackManager* packs = CreateContentPackManager();
  ASSERT_NE(nullptr, packs);
  TEKeyValueFile settings;
  // The alias the script asks for comes from this settings line, not from the display name or the
  // folder given to the record below.
  settings.ParseLine("PackAlias = Northmen");
  auto* record = new TKZContentPackRecord;
  TKZSPContentPackManager::InitRecord(record, 7, TELocalizedString::FromUtf8("Pack"), settings);
  record->folder = "EXPANSION\\Northmen\\";
  ASSERT_EQ(S_OK, packs->InsertRecord(record));
  // Inserting a record is not enough: the same question turns true only after ActivateAll.
  EXPECT_FALSE(Returns("return IsDLContentInstalled('NORTHMEN')")) << "not active yet";
  packs->ActivateAll();
  EXPECT_TRUE(Returns("return IsDLContentInstalled('NORTHMEN')"));
  // The whole alias has to match, so the leading part 'North' does not find 'Northmen'.
  EXPECT_FALSE(Returns("return IsDLContentInstalled('North')"));
  EXPECT_FALSE(Returns("return IsDLContentInstalled()"));
  DestroyContentPackManager();
}

TEST_F(PlayerWorldCommandTest, CocoonCommandsTraceWhatTheyCannotDo) {
  Make<TLocalEntity>("SPOT");
  DebugCapture log;
  // The command leaves a trace and goes no further. Had it looked for the player, a line naming
  // NOBODY would be expected, so the check below searches every captured line for it.
  Run("ReturnBestMinionsAsCocoonsToTower('NOBODY', 0)");
  std::vector<std::string> lines = log.Messages();
  EXPECT_FALSE(lines.empty()) << "the stack trace";
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("NOBODY") != std::string::npos; }))
      << "the player is not looked up";
  EXPECT_EQ("", Text("RespawnStrongestCocoonedMinionFromTower('PLAYER1', 'SPOT', 1, 2)")) << "an empty tower";
  EXPECT_EQ("", Text("RespawnStrongestCocoonedMinionFromTower('PLAYER1', 'NOWHERE', 1, 2)"));
}

TEST_F(PlayerWorldCommandTest, QuestNamesComeFromTheRunningScriptsOrigin) {
  TERef packHeld;
  TECreateObject<TSystemResourcePack>(packHeld);
  auto* pack = packHeld.As<TSystemResourcePack>();
  resources.HoldSystemPack(pack);
  TERef questHeld, taskHeld;
  questHeld.Adopt(new TQuestSettings);
  auto* quest = questHeld.As<TQuestSettings>();
  quest->name = "Rescue";
  quest->id = 5;
  taskHeld.Adopt(new TTaskSettings);
  taskHeld.As<TTaskSettings>()->name = "Find";
  taskHeld.As<TTaskSettings>()->id = 2;
  quest->tasks.Add(taskHeld.Get());
  pack->GetGameplaySettings().quests.Add(quest);
  // The answers go into globals because this test must pass an origin, which the fixture's Text
  // helper does not. Each run assigns both again, so nothing is left over from the run before.
  const char* probe = "q = GetCurrentQuest() t = GetCurrentQuestTask()";
  // Runs the probe under the given origin and joins both answers as "quest/task". lua_tostring
  // gives a null pointer for nil, from which no std::string may be built, so this relies on both
  // commands returning text even when there is no quest. The pop of 2 keeps the Lua stack level
  // between runs.
  auto Ran = [&](const TKZScriptOrigin* origin) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, probe, nullptr, origin));
    lua_State* state = manager->GetState();
    lua_getglobal(state, "q");
    lua_getglobal(state, "t");
    std::string both = std::string(lua_tostring(state, -2)) + "/" + lua_tostring(state, -1);
    lua_pop(state, 2);
    return both;
  };
  TKZScriptOrigin tower;
  tower.kind = TKZScriptOrigin::kGame;
  tower.name = kQuestScriptOriginName;
  // The first word is the quest's id and the second the task's, so 5 and 2 lead to "Rescue/Find".
  // With -1 as the second word the quest is still named and the task part stays blank.
  tower.words[0] = 5;
  tower.words[1] = 2;
  EXPECT_EQ("Rescue/Find", Ran(&tower));
  tower.words[1] = -1;
  EXPECT_EQ("Rescue/", Ran(&tower));
  TKZScriptOrigin trigger;
  trigger.kind = TKZScriptOrigin::kMap;
  trigger.name = "Trigger: OnEnter";
  // The same 5 that named Rescue above means nothing here: the origin's kind and name decide
  // whether the words are read as ids.
  trigger.words[0] = 5;
  EXPECT_EQ("/", Ran(&trigger)) << "a trigger's script names no quest";
  EXPECT_EQ("/", Ran(nullptr));
  resources.HoldSystemPack(nullptr);
}

TEST_F(PlayerWorldCommandTest, EndMultiplayerGameOfflineOnlyLogs) {
  DebugCapture log;
  // The script itself still succeeds, as Run checks; the refusal shows only as a warning, and
  // nothing is posted.
  Run("EndMultiplayerGame()");
  EXPECT_TRUE(log.Contains(kDebugWarning, "EndMultiplayerGame failed! Not in a multiplayer game..."));
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(PlayerWorldCommandTest, CheatPossessionNeedsTheSettingAndDefaultsToThePlayerOne) {
  auto* minion = Make<TMinionE>("IMP");
  // The minion has to belong to the player, as it is the one the cheat is expected to possess.
  player->AddMember(minion);
  {
    // The inner block ends this capture before the next one opens, so the silence checked here
    // concerns TriggerPossession alone.
    DebugCapture quiet;
    Run("TriggerPossession('PLAYER1')");
    EXPECT_TRUE(quiet.Messages().empty()) << "no obelisk task: nothing, silently";
    EXPECT_EQ(nullptr, player->control.possessedCharacter.Get());
  }
  DebugCapture log;
  Run("CheatPossession('')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "CheatPossession refused: the setting \"QACheats\" is off."));
  EXPECT_EQ(nullptr, player->control.possessedCharacter.Get());
  // The permission is not part of the fixture, so it is switched off again straight after the one
  // script that needs it.
  SetConsoleScriptsAllowed(true);
  // Without an argument the command acts for player one, whose only member added here is the
  // minion.
  Run("CheatPossession()");
  SetConsoleScriptsAllowed(false);
  EXPECT_EQ(minion, player->control.possessedCharacter.Get());
  Run("CancelPossession('PLAYER1')");
  EXPECT_EQ(nullptr, player->control.possessedCharacter.Get());
  player->RemoveMember(minion);
}

TEST_F(PlayerWorldCommandTest, CancelTaskOnEntityWithoutATaskLogs) {
  Make<TLocalEntity>("GATE");
  DebugCapture log;
  // Both aliases exist, so the warning is about the missing task and not about a failed lookup. It
  // names the entity before the player, the reverse of the argument order.
  Run("CancelTaskOnEntity('PLAYER1', 'GATE')");
  EXPECT_TRUE(log.Contains(kDebugWarning,
                           "CancelTaskOnEntity couldn't cancel task on GATE for player PLAYER1, no task was found!"));
}

}  // namespace player_world_command_tests
