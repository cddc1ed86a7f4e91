// The tower interface, gate and dungeon commands as a level script calls
// them: the world's location, gates by names on a campaign map and in the
// tower, the forge selection before and after forging, the minion
// selections, the single player's windows and the dungeon enemy records.
#include <gtest/gtest.h>

#include "game/Player/PlayerMessages.h"
#include "game/Script/tests/CampaignCommandFixture.h"
#include "game/Settings/System/CombatSettings.h"
#include "testsupport/DebugCapture.h"

namespace tower_interface_command_tests {

using campaign_command_fixture::CampaignCommandTest;
using script_command_fixture::g_posted;
using testsupport::DebugCapture;

class TowerInterfaceTest : public CampaignCommandTest {
 protected:
  void SetUp() override {
    CampaignCommandTest::SetUp();
    // Domain 2 "Woods" with the maps "Edge" and "Glade"; the glade's gates
    // "West" and "North".
    TDomainSettings& woods = gameplay.domains[1];
    woods.name = "Woods";
    for (const char* name : {"Edge", "Glade"}) {
      TERef ref;
      ref.Adopt(new TMapSettings);
      ref.As<TMapSettings>()->name = name;
      woods.maps.AddItem(ref.As<TMapSettings>());
    }
    for (const char* name : {"West", "North"}) {
      TERef ref;
      ref.Adopt(new TGateSettings);
      ref.As<TGateSettings>()->name = name;
      woods.GetMap(1)->gates.AddItem(ref.As<TGateSettings>());
    }
  }
  TMinionData* Minion(TMinionDataList& list, int32_t type) {
    TERef ref;
    ref.Adopt(new TMinionData);
    ref.As<TMinionData>()->minionType = type;
    list.Add(ref.As<TMinionData>());
    return ref.As<TMinionData>();
  }
};

// Without a transition record the world is nowhere.
TEST_F(TowerInterfaceTest, CurrentDomainWithoutATransitionIsMinusOne) {
  EXPECT_EQ(-1, Number("GetCurrentDomain()"));
  EXPECT_EQ(-1, Number("GetCurrentMap()"));
  world.location.kind = 2;
  world.location.domain = 2;
  world.location.map = 1;
  EXPECT_EQ(2, Number("GetCurrentDomain()"));
  EXPECT_EQ(1, Number("GetCurrentMap()"));
  EXPECT_EQ(-1, Number("GetSelectedThroneGate()"));
  State().selectedLocation.kind = 2;
  State().selectedLocation.domain = 4;
  State().selectedLocation.index = 3;
  EXPECT_EQ(4, Number("GetSelectedThroneDomain()"));
  EXPECT_EQ(3, Number("GetSelectedThroneGate()"));
}

// A recorded gate counts on a campaign map and not in the tower; recording
// twice keeps one entry; names ignore case and a miss logs its line.
TEST_F(TowerInterfaceTest, GatesCountOnCampaignMapsOnly) {
  campaign.location.kind = 2;
  campaign.location.domain = 2;
  campaign.location.map = 0;
  Run("SetGateActivated('PLAYER1', 'woods', 'GLADE', 'north', true)"
      " SetGateActivated('PLAYER1', 'Woods', 'Glade', 'North', true)");
  const TMapStatus* status = State().FindMapStatus(2, 1);
  ASSERT_NE(nullptr, status);
  EXPECT_EQ(1, status->activatedGates.GetCount());
  EXPECT_EQ(0, status->activatedGates.IndexOf(1));
  EXPECT_EQ("true", Value("IsGateActivated('PLAYER1', 'Woods', 'Glade', 'North')"));
  EXPECT_EQ("false", Value("IsGateActivated('PLAYER1', 'Woods', 'Glade', 'West')"));
  campaign.location.kind = 1;
  EXPECT_EQ("false", Value("IsGateActivated('PLAYER1', 'Woods', 'Glade', 'North')"));
  Run("SetGateActivated('PLAYER1', 'Woods', 'Glade', 'North', 1)");
  EXPECT_EQ(0, status->activatedGates.GetCount()) << "only the boolean true activates";
  DebugCapture capture;
  const struct {
    const char* names;
    const char* line;
  } misses[] = {{"'Hills', 'Glade', 'North'", "Domain could not be found: Hills"},
                {"'Woods', 'Lake', 'North'", "Map could not be found: Lake"},
                {"'Woods', 'Glade', 'South'", "Gate could not be found: South"},
                {"nil, 'Glade', 'South'", "Domain could not be found: "}};
  for (const auto& miss : misses) {
    Run(std::string("SetGateActivated('PLAYER1', ") + miss.names + ", true)");
    EXPECT_TRUE(capture.Contains(1, miss.line)) << miss.names;
  }
  EXPECT_EQ(0, status->activatedGates.GetCount());
}

// The forge reads the selected item's costs until it forges it.
TEST_F(TowerInterfaceTest, ForgingClearsTheSelection) {
  TItemResourceInfo sword;
  sword.id = 31;
  sword.itemKind = 2;
  sword.gold = 40;
  sword.value2 = 5;
  sword.minions[2] = 3;
  sword.name = "Cleaver";
  campaign.itemResources[31] = sword;
  State().gold = 100;
  EXPECT_EQ("false", Value("IsForgeActive()"));
  EXPECT_EQ("nil", Value("GetSelectedForgeItemName()"));
  State().selectedForgeItem = 31;
  EXPECT_EQ("true", Value("IsForgeActive()"));
  EXPECT_EQ(40, Number("GetSelectedForgeGold()"));
  EXPECT_EQ(5, Number("GetSelectedForgeValue2()"));
  EXPECT_EQ(3, Number("GetSelectedForgeGreenMinions()"));
  EXPECT_EQ(1, Number("GetSelectedForgeItemType()"));
  EXPECT_EQ("Cleaver", Value("GetSelectedForgeItemName()"));
  Run("ForgeItem()");
  EXPECT_EQ(0, Number("GetSelectedForgeGold()"));
  EXPECT_EQ("false", Value("IsForgeActive()"));
  EXPECT_EQ(60, State().gold);
  State().selectedForgeItem = 99;  // names no item
  EXPECT_EQ(0, Number("GetSelectedForgeGold()"));
  EXPECT_EQ(0, Number("GetSelectedForgeItemType()"));
}

// The barracks selection answers under both names; none, or an index past
// the list, is 0.
TEST_F(TowerInterfaceTest, BarracksAndLastResurrectedAreOne) {
  Minion(State().minions, 1);
  Minion(State().minions, 4);
  Minion(State().deadMinions, 8);
  EXPECT_EQ(0, Number("GetSelectedBarracksMinionType()"));
  State().selectedBarracksMinion = 1;
  State().selectedGraveyardMinion = 0;
  EXPECT_EQ(4, Number("GetSelectedBarracksMinionType()"));
  EXPECT_EQ(4, Number("GetLastResurrectedMinionType()"));
  EXPECT_EQ(8, Number("GetSelectedGraveyardMinionType()"));
  State().selectedBarracksMinion = 7;
  EXPECT_EQ(0, Number("GetLastResurrectedMinionType()"));
}

// The dungeon, portal and quest-message windows open for a lone player only.
TEST_F(TowerInterfaceTest, DungeonWindowsNeedASinglePlayer) {
  Run("DungeonPortal(3) ShowDungeonInterface() ClearQuestMessages()");
  ASSERT_EQ(3u, g_posted.size());
  EXPECT_EQ(player_messages::kDungeonPortal, g_posted[0].command);
  EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0}), g_posted[0].data);
  EXPECT_EQ(8244, g_posted[1].command);
  EXPECT_EQ(8314, g_posted[2].command);
  g_posted.clear();
  world.players.Add(Make<TPlayerE>("PLAYER2"));
  Run("DungeonPortal(3) ShowDungeonInterface() ClearQuestMessages()");
  EXPECT_TRUE(g_posted.empty());
}

// A type without a record gets one when enabled: enabled, not defeated;
// names that no type has change nothing.
TEST_F(TowerInterfaceTest, EnablingAnEnemyTypeCreatesItsRecord) {
  for (const char* name : {"Troll", "Spider"}) {
    TERef ref;
    ref.Adopt(new TDungeonEnemySettings);
    ref.As<TDungeonEnemySettings>()->name = name;
    gameplay.dungeonEnemies.AddItem(ref.As<TDungeonEnemySettings>());
  }
  Run("EnableDungeonEnemyType('PLAYER1', 'Spider') EnableDungeonEnemyType('PLAYER1', 'Ghost')"
      " DefeatDungeonEnemyType('PLAYER1')");
  ASSERT_EQ(1, State().dungeonEnemies.GetCount());
  EXPECT_EQ("true", Value("IsDungeonEnemyTypeEnabled('PLAYER1', 'Spider')"));
  EXPECT_EQ("false", Value("IsDungeonEnemyTypeDefeated('PLAYER1', 'Spider')"));
  EXPECT_EQ("false", Value("IsDungeonEnemyTypeEnabled('PLAYER1', 'Troll')"));
  Run("DefeatDungeonEnemyType('PLAYER1', 'Spider') DisableDungeonEnemyType('PLAYER1', 'Spider')");
  EXPECT_EQ("true", Value("IsDungeonEnemyTypeDefeated('PLAYER1', 'Spider')"));
  EXPECT_EQ("false", Value("IsDungeonEnemyTypeEnabled('PLAYER1', 'Spider')"));
  EXPECT_EQ("false", Value("IsDungeonEnemyTypeEnabled('NOBODY', 'Spider')"));
}

// The markers are the active quest's task scripts: deselected, then
// selected again.
TEST_F(TowerInterfaceTest, RefreshingMarkersRunsTheTaskScripts) {
  TERef questRef;
  questRef.Adopt(new TQuestSettings);
  auto* quest = questRef.As<TQuestSettings>();
  quest->name = "Rescue";
  gameplay.quests.AddItem(quest);
  TERef taskRef;
  taskRef.Adopt(new TTaskSettings);
  auto* task = taskRef.As<TTaskSettings>();
  task->name = "Gate";
  quest->tasks.AddItem(task);
  campaigntest::SetScript(task->onSelected, "select");
  campaigntest::SetScript(task->onSelectedWrongMap, "select elsewhere");
  campaigntest::SetScript(task->onDeselectedWrongMap, "deselect elsewhere");
  Tower().SetQuestTaskEnabled(quest, task);
  Tower().SetActiveQuest(quest->id);
  campaign.Take();
  Run("RefreshQuestMarkers()");
  EXPECT_EQ((std::vector<std::string>{"script deselect elsewhere (PlayerTower q" + std::to_string(quest->id) +
                                          " t" + std::to_string(task->id) + ")",
                                      "script select elsewhere (PlayerTower q" + std::to_string(quest->id) +
                                          " t" + std::to_string(task->id) + ")"}),
            campaign.Take());
}

}  // namespace tower_interface_command_tests
