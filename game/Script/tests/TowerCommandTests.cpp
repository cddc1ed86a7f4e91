// The tower commands as a level script calls them: the switches and levels
// they store, the minion records they add and remove, the spell names and
// the domain and map lookups with their messages.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "testsupport/DebugCapture.h"

namespace tower_command_tests {

using testsupport::DebugCapture;

// Runs the tower commands as Lua text and compares the result with the C++ state behind them. The
// fixture joins the avatar VORTHANE to PLAYER1 and puts that player into the world, and Tower()
// gives the tests the record the commands write. A test either runs a script and reads this
// record, or fills the record and asks a script for it. Lookups that fail are judged by their
// return value and by the messages a DebugCapture collects. TearDown undoes both links before the
// base fixture takes its own state down.
class TowerCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    player = Make<TPlayerE>("PLAYER1");
    avatar = Make<TAvatarE>("VORTHANE");
    player->AddMember(avatar);
    world.players.Add(player);
  }
  void TearDown() override {
    world.players.Remove(player);
    player->RemoveMember(avatar);
    ScriptCommandTest::TearDown();
  }
  // A reference to the player's own record, so a test sees what a command wrote without fetching
  // it again.
  TTower& Tower() { return player->GetTower().tower; }

  TPlayerE* player = nullptr;
  TAvatarE* avatar = nullptr;
};

TEST_F(TowerCommandTest, ResurrectionQueryReadsTheRedFlagAndItsSetterKeepsItsOwnByte) {
  EXPECT_FALSE(Returns("return IsResurrectionEnabled('PLAYER1')"));
  Tower().redMinionsAllowed = 1;
  EXPECT_TRUE(Returns("return IsResurrectionEnabled('PLAYER1')"));
  EXPECT_TRUE(Returns("return IsRedMinionsAllowed('PLAYER1')"));
  // redMinionsAllowed is still 1 from above, so the query stays true although the setter has just
  // stored 0 in its own field.
  Run("SetResurrectionEnabled('PLAYER1', false)");
  EXPECT_TRUE(Returns("return IsResurrectionEnabled('PLAYER1')"));
  EXPECT_EQ(0, Tower().resurrectionEnabled);
  Run("SetResurrectionEnabled('PLAYER1', 0)");
  EXPECT_EQ(1, Tower().resurrectionEnabled) << "Lua truth: 0 is true";
}

TEST_F(TowerCommandTest, UpgradeLevelsAreBytesHeldBetweenOneAndTen) {
  // The number is cut to a byte first and held to 1..10 afterwards: 257 becomes 1 and stays 1, -1
  // becomes 255 and ends at 10. Holding it first would give 10 and 1 instead. 5.9 loses its
  // fraction, while nil and NaN end at the lower bound just as 0 does.
  const struct {
    const char* level;
    int32_t stored;
  } cases[] = {{"0", 1}, {"12", 10}, {"257", 1}, {"5.9", 5}, {"-1", 10}, {"nil", 1}, {"0/0", 1}};
  for (const auto& c : cases) {
    Run(std::string("SetBrownMinionUpgradeLevel('PLAYER1', ") + c.level + ")");
    EXPECT_EQ(c.stored, Tower().minionUpgradeLevels[0]) << c.level;
    EXPECT_EQ(c.stored, Number("GetBrownMinionUpgradeLevel('PLAYER1')")) << c.level;
  }
  // Blue is slot 3 of the level array and brown is slot 0. An unknown player reads as 0, which no
  // stored level can be.
  Run("SetBlueMinionUpgradeLevel('PLAYER1', 7)");
  EXPECT_EQ(7, Tower().minionUpgradeLevels[3]);
  EXPECT_EQ(0, Number("GetRedMinionUpgradeLevel('NOBODY')"));
}

TEST_F(TowerCommandTest, NegativeAdjustRemovesUpToTheRecordsOfThatColour) {
  for (int32_t type : {TMinionData::kBlue, TMinionData::kBrown}) {
    // This handle ends with each pass, so the list has to keep the minion alive by itself for the
    // counts below.
    TERef record;
    record.Adopt(new TMinionData);
    record.As<TMinionData>()->minionType = type;
    Tower().minions.Add(record.As<TMinionData>());
  }
  EXPECT_EQ(1, Number("GetBlueTowerMinionCount('PLAYER1')"));
  // Three are asked for and one blue record exists: that one goes and the rest of the request is
  // dropped.
  Run("AdjustBlueTowerMinionCount('PLAYER1', -3)");
  EXPECT_EQ(0, Number("GetBlueTowerMinionCount('PLAYER1')"));
  EXPECT_EQ(1, Number("GetBrownTowerMinionCount('PLAYER1')")) << "other colours stay";
  // -2147483648 has no positive counterpart in 32 bits, and -1e300 lies far outside them. Neither
  // may turn into an addition: the first call removes the one brown record, the second meets an
  // empty list.
  Run("AdjustBrownTowerMinionCount('PLAYER1', -2147483648) AdjustBrownTowerMinionCount('PLAYER1', -1e300)");
  EXPECT_EQ(0, Tower().minions.GetCount());
  Run("AdjustBrownTowerMinionCount('PLAYER1', 0)");
  EXPECT_EQ(0, Tower().minions.GetCount());
}

TEST_F(TowerCommandTest, CountLookupsReportByColour) {
  DebugCapture silent;
  EXPECT_EQ(0, Number("GetGreenTowerMinionCount('NOBODY')"));
  EXPECT_EQ(0, Number("GetBlueDeadMinionCount('NOBODY')"));
  EXPECT_TRUE(silent.Messages().empty());
  // Of the three lookups here the brown tower count is the one that warns about an unknown player;
  // the green and the dead blue count return 0 without a message.
  DebugCapture reported;
  EXPECT_EQ(0, Number("GetBrownTowerMinionCount('NOBODY')"));
  EXPECT_TRUE(reported.Contains(kDebugWarning, "NOBODY"));
}

TEST_F(TowerCommandTest, SpellNamesSelectTheirLevelInAnyCase) {
  // Levels are held to 0..6, so 9 is stored as 6 and -4 as 0. The slots are target 0, halo 1 and
  // minion 2, and the tower is reached through the avatar's alias, not the player's.
  Run("SetSpellUpgradeLevel('VORTHANE', 'HALO', 9) SetSpellUpgradeLevel('VORTHANE', 'Target', -4)");
  EXPECT_EQ(6, Tower().spellUpgradeLevels[1]);
  EXPECT_EQ(0, Tower().spellUpgradeLevels[0]);
  Run("SetSpellUpgradeLevel('VORTHANE', 'minion', 3)");
  EXPECT_EQ(3, Number("GetSpellUpgradeLevel('VORTHANE', 'MINION')"));
  DebugCapture log;
  EXPECT_EQ(0, Number("GetSpellUpgradeLevel('VORTHANE', 'fire')"));
  Run("SetSpellUpgradeLevel('VORTHANE', 'fire', 2)");
  EXPECT_TRUE(log.Contains(kDebugWarning, "Unrecognized spell alias 'fire' in GetSpellUpgradeLevel, need HALO"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "Unrecognized spell alias 'fire' in SetSpellUpgradeLevel!"));
  // Still the 3 set through 'minion': the refused 'fire' wrote its level 2 nowhere.
  EXPECT_EQ(3, Tower().spellUpgradeLevels[2]);
  Run("SetSpellUpgrades('VORTHANE', 41.7)");
  EXPECT_EQ(41, Number("GetSpellUpgrades('VORTHANE')"));
  EXPECT_EQ(0, Number("GetSpellUpgrades('PLAYER1')")) << "a player is no avatar";
}

TEST_F(TowerCommandTest, MapLockLooksUpDomainAndMapOrLogs) {
  TERef packHeld;
  TECreateObject<TSystemResourcePack>(packHeld);
  auto* pack = packHeld.As<TSystemResourcePack>();
  // The domain names are looked up in the pack held here, so it has to be in place before the
  // first script runs.
  resources.HoldSystemPack(pack);
  TDomainSettings* domain = pack->GetGameplaySettings().GetDomainSettings(3);
  domain->name = "Marsh";
  TERef mapHeld;
  mapHeld.Adopt(new TMapSettings);
  mapHeld.As<TMapSettings>()->name = "Keep";
  // The map's place in this list is its index, so the lock tested below is domain 3, map 0.
  domain->maps.Add(mapHeld.Get());
  DebugCapture log;
  EXPECT_FALSE(Returns("return IsMapUnlocked('PLAYER1', 'Fen', 'Keep')"));
  EXPECT_TRUE(log.Contains(kDebugError, "Domain could not be found: Fen"));
  // 'marsh' does match "Marsh", so the error names the map and not the domain.
  Run("SetMapUnlocked('PLAYER1', 'marsh', 'Tower', true)");
  EXPECT_TRUE(log.Contains(kDebugError, "Map could not be found: Tower"));
  EXPECT_FALSE(Returns("return IsMapUnlocked('PLAYER1', 'MARSH', 'keep')"));
  Run("SetMapUnlocked('PLAYER1', 'marsh', 'KEEP', true)");
  EXPECT_TRUE(Tower().IsMapUnlocked(3, 0));
  EXPECT_TRUE(Returns("return IsMapUnlocked('PLAYER1', 'MARSH', 'keep')"));
  // Leaving out the last argument locks the map again, as false would.
  Run("SetMapUnlocked('PLAYER1', 'marsh', 'KEEP')");
  EXPECT_FALSE(Tower().IsMapUnlocked(3, 0));
  // Both names resolve here, which leaves the player as the one thing missing. The warnings repeat
  // the domain as the script spelled it, not as the settings do.
  Run("SetMapUnlocked('NOBODY', 'marsh', 'KEEP', 1) IsMapUnlocked('NOBODY', 'marsh', 'KEEP')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "Trying to unlock domain marsh for unknown player 'NOBODY'"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "Trying to get domain marsh lock status for unknown player 'NOBODY'"));
  // The resources belong to the fixture and outlive this test's handles, so they let go of the
  // pack first.
  resources.HoldSystemPack(nullptr);
}

TEST_F(TowerCommandTest, StartMapTypeAndCorruptionOverride) {
  Run("SetStartMapType(5)");
  EXPECT_EQ(5, Tower().startMapType);
  // Lua itself would convert '7' to a number; the command does not, and the 5 stored before is
  // overwritten with 0.
  Run("SetStartMapType('7')");
  EXPECT_EQ(0, Tower().startMapType) << "a text reads as 0";
  // A call without an alias reaches the leader, so one has to be set before the next script.
  player->SetLeader(avatar);
  // 3 is held to 1, but -0.25 below passes unchanged, so 0 is not the lower bound. NaN is stored
  // as 0.
  Run("SetCorruptionOverride(3)");
  EXPECT_FLOAT_EQ(1.0f, avatar->GetCorruption());
  Run("SetCorruptionOverride(-0.25, 'VORTHANE')");
  EXPECT_FLOAT_EQ(-0.25f, avatar->GetCorruption());
  Run("SetCorruptionOverride(0/0, 'VORTHANE')");
  EXPECT_FLOAT_EQ(0.0f, avatar->GetCorruption());
}

TEST_F(TowerCommandTest, DebugCommandsGiveTheManagerHandle) {
  lua_State* state = manager->GetState();
  DebugCapture log;
  for (const char* command : {"DI", "DIINFO", "KillTTY"}) {
    // The depth is compared after the pop, so a command that left a value on the Lua stack would
    // show up here.
    const int top = lua_gettop(state);
    // A global keeps the command's result after the chunk has ended. It is a light userdata, a
    // bare pointer, and can be compared with the manager directly.
    Run(std::string("handle = ") + command + "()");
    lua_getglobal(state, "handle");
    EXPECT_EQ(LUA_TLIGHTUSERDATA, lua_type(state, -1)) << command;
    EXPECT_EQ(static_cast<void*>(manager), lua_touserdata(state, -1)) << command;
    lua_pop(state, 1);
    EXPECT_EQ(top, lua_gettop(state));
  }
  EXPECT_TRUE(log.Contains(kDebugInfo, "Available Debug Channels:\n"));
  // The refusal is only a message: KillTTY has returned the handle in the loop like the other two.
  EXPECT_TRUE(log.Contains(kDebugWarning, "KillTTY refused: the setting \"QACheats\" is off."));
  EXPECT_FALSE(Returns("return GetIsGameMultiplayer()"));
}

}  // namespace tower_command_tests
