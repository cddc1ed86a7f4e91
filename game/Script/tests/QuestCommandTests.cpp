// The quest and task commands as level scripts call them in a game world:
// names looked up exactly, the tower of the first player changed, failures
// and the multiplayer guard.
#include <gtest/gtest.h>

#include <string>

#include "game/Script/GameScriptCommands.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::DebugCapture;

// Runs the quest commands as Lua text and checks them both through the scripts' own queries and
// through the records in the tower. SetUp links the chain the commands follow: the world knows the
// tower, the tower its campaign, and the campaign the gameplay settings that list the quests. Each
// test starts with the quest Rescue and its tasks Gate and Keep, with nothing enabled yet.
// TearDown also resets the network flags, which one test raises.
class QuestCommandTest : public ::testing::Test {
 protected:
  // Classes are registered before anything is created, and the map exists before it is attached.
  // The tower is given to the world directly, without a player entity, so world.players stays
  // empty.
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    campaigntest::RegisterCampaignClasses();
    RegisterObjectClass<TMap>();
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    tower.world = &campaign;
    campaign.gameplay = &gameplay;
    world.SetFirstPlayerTower(&tower);
    manager = world.GetScriptManager();
    manager->Open();
    quest = Quest("Rescue");
    quest->counterMax = 100;
    first = Task(quest, "Gate");
    second = Task(quest, "Keep");
    second->counterMax = 5;
  }
  // The network flags are set through a free function and outlive the fixture, so they are cleared
  // here, even when a test stops early.
  void TearDown() override {
    manager->Close();
    map.SetMapWorld(nullptr);
    SetNetworkGameFlags(false, false);
  }
  // The local reference ends with this function; the quest list keeps the object alive, so the
  // returned pointer is good while the quest stays listed. No id is set here, although State and
  // the tests use it to tell quests apart.
  TQuestSettings* Quest(const char* name) {
    TERef ref;
    ref.Adopt(new TQuestSettings);
    auto* made = ref.As<TQuestSettings>();
    gameplay.quests.AddItem(made);
    made->name = name;
    return made;
  }
  TTaskSettings* Task(TQuestSettings* owner, const char* name) {
    TERef ref;
    ref.Adopt(new TTaskSettings);
    auto* made = ref.As<TTaskSettings>();
    owner->tasks.AddItem(made);
    made->name = name;
    return made;
  }
  // Gives the script's returned value as a flag. It starts at 0, so a script that sets nothing
  // reads as false, and the text is printed if execution fails.
  bool Run(const std::string& text) {
    uint8_t flag = 0;
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
    return flag != 0;
  }
  // 0 means either that the tower has no record or that the record's state is 0. The tests see 1
  // for enabled, 2 for completed and 3 for failed.
  int32_t State(const TQuestSettings* q) {
    const TQuestData* record = tower.tower.FindQuest(q->id);
    return record ? record->state : 0;
  }

  TWorld world;
  TMap map;
  // Members are destroyed from the last to the first, so the tower goes before the campaign it
  // points to, and the campaign before these settings. Keep that order.
  TGameplayRS gameplay;
  campaigntest::RecordingWorld campaign;
  TPlayerTower tower;
  TKZScriptManager* manager = nullptr;
  TQuestSettings* quest = nullptr;
  TTaskSettings* first = nullptr;
  TTaskSettings* second = nullptr;
};

TEST_F(QuestCommandTest, QuestCounterAmountsBelowOneCountOne) {
  // The calls build on each other: a missing amount, 0 and -5 each add 1, giving 1, 2 and 3, and
  // then 3 gives 6. The text '4' is not converted and adds 1 as well, so the last value is 7 and
  // not 10.
  const struct {
    const char* call;
    int32_t counter;
  } cases[] = {{"IncreaseQuestCounter('Rescue')", 1},
               {"IncreaseQuestCounter('Rescue', 0)", 2},
               {"IncreaseQuestCounter('Rescue', -5)", 3},
               {"IncreaseQuestCounter('Rescue', 3)", 6},
               {"IncreaseQuestCounter('Rescue', '4')", 7}};
  Run("SetQuestEnabled('Rescue')");
  for (const auto& c : cases) {
    Run(c.call);
    EXPECT_TRUE(Run("return GetQuestCounter('Rescue') == " + std::to_string(c.counter))) << c.call;
  }
}

TEST_F(QuestCommandTest, EnablingSelectsOnlyForTrueAndTasksCompleteTheQuest) {
  const int32_t other = Quest("Other")->id;
  const int32_t third = Quest("Third")->id;
  Run("SetQuestEnabled('Third')");
  ASSERT_EQ(third, tower.GetActiveQuest()) << "the first quest enabled is selected";
  Run("SetQuestEnabled('Other', true)");
  ASSERT_EQ(other, tower.GetActiveQuest()) << "true as the second argument selects";
  // The quest is enabled all the same, but the active quest stays Other.
  Run("SetQuestEnabled('Rescue', 1)");
  EXPECT_EQ(1, State(quest));
  EXPECT_EQ(other, tower.GetActiveQuest()) << "only the value true selects";
  Run("SetQuestTaskEnabled('Rescue', 'Gate', true)");
  EXPECT_EQ(quest->id, tower.GetActiveQuest());
  EXPECT_TRUE(Run("return GetQuestEnabled('Rescue') and GetQuestTaskEnabled('Rescue', 'Gate')"));
  // One finished task is not enough: Keep is still open, so the quest is not completed yet.
  Run("SetQuestTaskCompleted('Rescue', 'Gate')");
  EXPECT_TRUE(Run("return GetQuestTaskCompleted('Rescue', 'Gate') and not GetQuestCompleted('Rescue')"));
  // Keep goes from 0 to 3 and then to 2, within its maximum of 5. The quest counter differs, as it
  // counts a negative amount as 1.
  Run("ChangeQuestTaskCounter('Rescue', 'Keep', 3, true) ChangeQuestTaskCounter('Rescue', 'Keep', -1)");
  EXPECT_TRUE(Run("return GetQuestTaskCounter('Rescue', 'Keep') == 2")) << "negative amounts lower it";
  // Failing the last unfinished task completes the quest.
  Run("SetQuestTaskFailed('Rescue', 'Keep')");
  EXPECT_EQ(2, State(quest));
  // A completed quest still reads as enabled, so GetQuestEnabled does not mean that the state is
  // exactly 1.
  EXPECT_TRUE(Run("return GetQuestCompleted('Rescue') and GetQuestEnabled('Rescue') and "
                  "GetQuestTaskFailed('Rescue', 'Keep')"));
}

TEST_F(QuestCommandTest, UnknownNamesPrintTheTraceAndQueriesGiveNothing) {
  Quest("Rescue");  // the later of two equal names answers
  DebugCapture capture;
  // Both calls fail: the first by the case of its name, the second because the later Rescue has no
  // task Gate, although the earlier one does.
  Run("SetQuestEnabled('rescue') SetQuestTaskEnabled('Rescue', 'Gate')");
  EXPECT_TRUE(capture.Contains(kDebugWarning, "]#[ Script stack trace:"));
  EXPECT_EQ(0, State(quest)) << "the earlier quest of the name is not the one";
  // What a failed query gives depends on its kind: 0 for counters, false for the enabled state,
  // nil for a map name.
  EXPECT_TRUE(Run("return GetQuestCounter('none') == 0 and GetQuestTaskCounter('Rescue', 'none') == 0 and "
                  "GetQuestEnabled() == false and GetQuestTaskMapName('Rescue', 'none') == nil"));
}

// A world whose player list is empty has no first player: the commands
// print the trace and change nothing, the queries answer nothing.
TEST_F(QuestCommandTest, AWorldWithoutPlayersHasNoTowerToChange) {
  world.SetFirstPlayerTower(nullptr);
  ASSERT_EQ(world.players.GetCount(), 0);
  DebugCapture capture;
  Run("SetQuestEnabled('Rescue') SetQuestTaskCompleted('Rescue', 'Gate')");
  EXPECT_TRUE(capture.Contains(kDebugWarning, "]#[ Script stack trace:"));
  // State reads the fixture's tower directly, though the world no longer points to it, so a stray
  // change would still show.
  EXPECT_EQ(0, State(quest));
  EXPECT_TRUE(Run("return GetQuestCounter('Rescue') == 0 and GetQuestEnabled('Rescue') == false"));
}

TEST_F(QuestCommandTest, CompletingDoesNothingDuringAMultiplayerGame) {
  Run("SetQuestEnabled('Rescue')");
  SetNetworkGameFlags(true, false);
  DebugCapture capture;
  // The name 'none' would normally leave a trace. Its absence shows that the multiplayer check
  // comes before any lookup.
  Run("SetQuestCompleted('Rescue') SetQuestCompletedSilent('none') SetQuestCompletedEvil('Rescue') "
      "SetQuestTaskCompleted('Rescue', 'Gate') SetQuestTaskCompletedEvilSilent('Rescue', 'Keep')");
  EXPECT_FALSE(capture.Contains(kDebugWarning, "stack trace")) << "not even the lookup";
  // The braces collect what a command returns, so a returned true or false would make the length
  // 1.
  EXPECT_TRUE(
      Run("return #{SetQuestCompleted('Rescue')} == 0 and "
          "#{SetQuestTaskCompletedSilent('Rescue', 'Gate')} == 0"))
      << "the commands answer nothing online";
  EXPECT_EQ(1, State(quest));
  Run("SetQuestFailed('Rescue')");
  EXPECT_EQ(3, State(quest)) << "failing acts in every game";
}

TEST_F(QuestCommandTest, TheTasksMapNameComesFromItsDomainsMapList) {
  TERef made;
  made.Adopt(new TMapSettings);
  made.As<TMapSettings>()->name = "Harbour";
  TDomainSettings* domain = gameplay.GetDomainSettings(2);
  domain->maps.AddItem(made.As<TMapSettings>());
  // The task stores positions, not names: the domain's number, then a place in that domain's map
  // list. With one map listed, 0 gives Harbour, while 1, just past the end, and -1 both give nil.
  first->domain.index = 2;
  first->map.index = 0;
  EXPECT_TRUE(Run("return GetQuestTaskMapName('Rescue', 'Gate') == 'Harbour'"));
  first->map.index = 1;
  EXPECT_TRUE(Run("return GetQuestTaskMapName('Rescue', 'Gate') == nil"));
  first->map.index = -1;
  EXPECT_TRUE(Run("return GetQuestTaskMapName('Rescue', 'Gate') == nil"));
}

}  // namespace
