// What the game information screen reads of the player's tower record: the
// three quest views with their tasks and the other-map mark, and the status
// numbers in the screen's order.
#include <gtest/gtest.h>

#include <vector>

#include "game/App/Engine/Core.h"
#include "game/App/States/GameInfoSource.h"
#include "game/Settings/Campaign/Tower.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"

namespace gameinfosourcetests {

class GameInfoSource : public ::testing::Test {
 protected:
  TQuestSettings* Quest(int32_t domain, int32_t map, bool townControl = false) {
    TERef ref;
    ref.Adopt(new TQuestSettings);
    auto* quest = ref.As<TQuestSettings>();
    gameplay.quests.AddItem(quest);
    quest->domain.index = domain;
    quest->map.index = map;
    quest->townControl = townControl;
    return quest;
  }
  TTaskSettings* Task(TQuestSettings* quest) {
    TERef ref;
    ref.Adopt(new TTaskSettings);
    auto* task = ref.As<TTaskSettings>();
    quest->tasks.AddItem(task);
    return task;
  }
  std::vector<int32_t> Ids(int32_t view) {
    quests.clear();
    ReadTowerQuests(tower, &gameplay.quests, view, here, &quests);
    std::vector<int32_t> ids;
    for (const TGameInfoQuest& quest : quests) ids.push_back(quest.id);
    return ids;
  }

  TGameplayRS gameplay;
  TTower tower;
  TLocationData here;
  std::vector<TGameInfoQuest> quests;
};

// All quests: the enabled ones; town control: the enabled town-control ones;
// the journal: the finished ones. A quest tied to another map than the
// player's is marked; one of this map, or of no map, is not. Only the tasks
// the player has been given are listed.
TEST_F(GameInfoSource, ViewsTasksAndTheOtherMapMark) {
  here.domain = 1;
  here.map = 3;
  TQuestSettings* local = Quest(1, 3);
  TQuestSettings* away = Quest(1, 2);
  TQuestSettings* anywhere = Quest(-1, -1, true);
  TQuestSettings* otherDomain = Quest(2, 3);
  TQuestSettings* done = Quest(1, 3);
  TTaskSettings* given = Task(local);
  TTaskSettings* notYet = Task(local);
  TQuestData* record = tower.quests.FindOrAdd(local);
  record->state = 1;
  record->tasks.FindOrAdd(given)->state = 1;
  record->tasks.FindOrAdd(notYet)->state = 0;
  tower.quests.FindOrAdd(away)->state = 1;
  tower.quests.FindOrAdd(anywhere)->state = 1;
  tower.quests.FindOrAdd(otherDomain)->state = 1;
  tower.quests.FindOrAdd(done)->state = 2;

  const std::vector<int32_t> all = Ids(IGameInfoSource::kViewAll);
  EXPECT_EQ(all.size(), 4u);
  for (const TGameInfoQuest& quest : quests) {
    SCOPED_TRACE(quest.id);
    EXPECT_EQ(quest.otherMap, quest.id == away->id || quest.id == otherDomain->id);
    EXPECT_EQ(quest.state, 1);
    EXPECT_EQ(quest.tasks.size(), quest.id == local->id ? 1u : 0u);
  }
  EXPECT_EQ(Ids(IGameInfoSource::kViewTownControl), std::vector<int32_t>{anywhere->id});
  EXPECT_EQ(Ids(IGameInfoSource::kViewJournal), std::vector<int32_t>{done->id});
  EXPECT_EQ(quests[0].state, 2);
}

// The tower's numbers: the roster's colours, the horde limit, the three
// currencies, the spells as target, minion, halo (the record keeps target,
// halo, minion), tyranny by the settings' bound of its sign, the followed
// quest.
TEST_F(GameInfoSource, StatusFromTheTowerRecord) {
  tower.maxMinions = 35;
  tower.gold = 900;
  tower.value2 = 7;
  tower.value3 = 8;
  tower.spellUpgradeLevels[0] = 1;
  tower.spellUpgradeLevels[1] = 2;
  tower.spellUpgradeLevels[2] = 3;
  tower.activeQuest = 42;
  gameplay.tyrannyMax = 1000;
  gameplay.tyrannyMin = -2000;
  tower.tyranny = -500;
  TGameInfoStatus status;
  ReadTowerStatus(tower, &gameplay, &status);
  EXPECT_EQ(status.hordeMax, 35);
  EXPECT_EQ(status.gold[0], 900);
  EXPECT_EQ(status.gold[1], 7);
  EXPECT_EQ(status.gold[2], 8);
  EXPECT_EQ(status.spellLevels[0], 1);
  EXPECT_EQ(status.spellLevels[1], 3);
  EXPECT_EQ(status.spellLevels[2], 2);
  EXPECT_FLOAT_EQ(status.tyrannyPercent, tower.CorruptionPercent(&gameplay));
  EXPECT_NE(status.tyrannyPercent, 0.0f);
  EXPECT_EQ(status.trackedQuest, 42);
}

// Without a game core (or a client) there is nothing to read: no status, no
// quests, and no crash.
TEST(GameInfoSourceWithoutGame, ReadsNothing) {
  ASSERT_EQ(TCore::GetGameCore(), nullptr);
  TGameInfoSource source;
  TGameInfoStatus status;
  status.hordeMax = 9;
  EXPECT_FALSE(source.ReadStatus(nullptr, &status));
  EXPECT_EQ(status.hordeMax, 9);
  std::vector<TGameInfoQuest> quests(2);
  source.ReadQuests(nullptr, IGameInfoSource::kViewAll, &quests);
  EXPECT_TRUE(quests.empty());
}

}  // namespace gameinfosourcetests
