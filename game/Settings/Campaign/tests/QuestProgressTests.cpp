// Quest progress: the state machine with its scripts, notifications and
// sounds in order, the active quest and its task selection, the journal.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"

namespace {

using campaigntest::RecordingWorld;
using campaigntest::SetScript;
using Lines = std::vector<std::string>;

// Moves quests and tasks through their states on a TPlayerTower and compares the exact sequence of
// scripts, image notifications and sounds. Quest and Task build settings inside the gameplay
// object, and Name gives each a script per event that carries its own id, so a log line tells who
// ran what. States seen here are 0 untouched, 1 enabled, 2 completed and 3 failed; an image line
// ends with state, counter and id. Several tests set the active quest to an id that no quest has,
// which keeps a newly enabled quest from becoming active and adding selection lines.
class QuestProgress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { campaigntest::RegisterCampaignClasses(); }
  void SetUp() override {
    tower.world = &world;
    world.gameplay = &gameplay;
  }

  // A quest whose scripts are named after it ("Q1 OnEnabled", ...).
  TQuestSettings* Quest(int32_t priority = 0, int32_t counterMax = 0) {
    TERef ref;
    ref.Adopt(new TQuestSettings);
    auto* quest = ref.As<TQuestSettings>();
    // AddItem comes before Name because the scripts are named after the id, which counts from 1
    // within the list. The returned pointer is good only while the gameplay list holds the quest.
    gameplay.quests.AddItem(quest);
    quest->priority = priority;
    quest->counterMax = counterMax;
    Name(*quest, "Q" + std::to_string(quest->id));
    return quest;
  }
  TTaskSettings* Task(TQuestSettings* quest, int32_t counterMax = 0) {
    TERef ref;
    ref.Adopt(new TTaskSettings);
    auto* task = ref.As<TTaskSettings>();
    // Tasks are numbered within their own quest, so T1 exists once per quest.
    quest->tasks.AddItem(task);
    task->counterMax = counterMax;
    Name(*task, "T" + std::to_string(task->id));
    return task;
  }
  static void Name(TAbstractQuestSettings& s, const std::string& n) {
    SetScript(s.onEnabled, (n + " OnEnabled").c_str());
    SetScript(s.onCompleted, (n + " OnCompleted").c_str());
    SetScript(s.onCounterChanged, (n + " OnCounterChanged").c_str());
    SetScript(s.onSelected, (n + " OnSelected").c_str());
    SetScript(s.onSelectedWrongMap, (n + " OnSelectedWrongMap").c_str());
    SetScript(s.onDeselected, (n + " OnDeselected").c_str());
    SetScript(s.onDeselectedWrongMap, (n + " OnDeselectedWrongMap").c_str());
    SetScript(s.onActivated, (n + " OnActivated").c_str());
  }
  TQuestData* Record(const TQuestSettings* quest) { return tower.tower.FindQuest(quest->id); }

  TGameplayRS gameplay;
  RecordingWorld world;
  TPlayerTower tower;
};

// Failing the quest sends nothing. Enabling it afterwards runs the script and sends state 3, and
// does so on each call, because the state never becomes 1, the value that makes a repeated call do
// nothing.
TEST_F(QuestProgress, EnablingAFailedQuestNotifiesButKeepsItFailed) {
  TQuestSettings* quest = Quest();
  tower.tower.activeQuest = 9;  // some other quest is active
  tower.SetQuestFailed(quest);
  tower.SetQuestEnabled(quest);
  EXPECT_EQ(Record(quest)->state, 3);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnEnabled", "image 8255 3 0 #1"}));
  tower.SetQuestEnabled(quest);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnEnabled", "image 8255 3 0 #1"}));
}

// No active quest is set beforehand, so the new quest takes that place.
TEST_F(QuestProgress, EnablingANewQuestMakesItActive) {
  TQuestSettings* quest = Quest();
  tower.SetQuestEnabled(quest);
  EXPECT_EQ(Record(quest)->state, 1);
  EXPECT_EQ(tower.GetActiveQuest(), quest->id);
  tower.SetQuestEnabled(quest);  // already enabled: nothing
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnEnabled", "image 8255 1 0 #1"}));
}

TEST_F(QuestProgress, CounterCompletesAtItsMaximum) {
  TQuestSettings* quest = Quest(0, 3);
  tower.tower.activeQuest = 9;
  tower.SetQuestEnabled(quest);
  world.Take();
  tower.IncreaseQuestCounter(quest, 1);
  // 1 + 5 is cut to the maximum of 3. The counter's image line already carries state 2, so the
  // state changes before that notification, while the completion script runs after it.
  tower.IncreaseQuestCounter(quest, 5);
  EXPECT_EQ(Record(quest)->counter, 3);
  EXPECT_EQ(Record(quest)->state, 2);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnCounterChanged", "image 8287 1 1 #1", "script Q1 OnCounterChanged",
                                 "image 8287 2 3 #1", "script Q1 OnCompleted", "image 8255 2 3 #1", "sound 5"}));
  tower.IncreaseQuestCounter(quest, 1);  // done: nothing
  EXPECT_EQ(world.Take(), Lines{});
}

// With a maximum of 0 the counter stays at 0, with -1 it moves freely, even to -4. Neither quest
// completes, yet script and notification go out both times.
TEST_F(QuestProgress, CounterWithoutMaximumStaysButRunsTheScript) {
  TQuestSettings* quest = Quest(0, 0);
  TQuestSettings* free = Quest(0, -1);
  tower.tower.activeQuest = 9;
  tower.SetQuestEnabled(quest);
  tower.SetQuestEnabled(free);
  world.Take();
  tower.IncreaseQuestCounter(quest, 4);
  tower.IncreaseQuestCounter(free, -4);
  EXPECT_EQ(Record(quest)->counter, 0);
  EXPECT_EQ(Record(free)->counter, -4);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnCounterChanged", "image 8287 1 0 #1", "script Q2 OnCounterChanged",
                                 "image 8287 1 -4 #2"}));
}

TEST_F(QuestProgress, LastTaskCompletesTheQuestLoudlyEvenWhenSilent) {
  TQuestSettings* quest = Quest();
  TTaskSettings* first = Task(quest);
  TTaskSettings* second = Task(quest);
  tower.tower.activeQuest = 9;
  tower.SetQuestTaskEnabled(quest, first);
  // A failed task is no longer open, so completing the first one leaves nothing to do and
  // completes the quest.
  tower.SetQuestTaskFailed(quest, second);
  world.Take();
  tower.SetQuestTaskCompleted(quest, first, true);
  EXPECT_EQ(Record(quest)->state, 2);
  EXPECT_EQ(Record(quest)->tasks.Find(first->id)->hidden, 1);
  EXPECT_EQ(Record(quest)->hidden, 0);
  // Silence covers the task alone: its script runs without image or sound and its record is
  // hidden. The quest completed by it is announced in full.
  EXPECT_EQ(world.Take(), (Lines{"script T1 OnCompleted", "script Q1 OnCompleted", "image 8255 2 0 #1", "sound 3"}));
}

TEST_F(QuestProgress, OpenTaskKeepsTheQuestOpenAndMissingRecordsAreAdded) {
  TQuestSettings* quest = Quest();
  TTaskSettings* first = Task(quest);
  TTaskSettings* second = Task(quest);
  tower.tower.activeQuest = 9;
  // The second task has no record yet. The check for open tasks adds one with state 0, which
  // counts as open and keeps the quest from completing.
  tower.SetQuestTaskCompleted(quest, first, false);
  EXPECT_EQ(Record(quest)->state, 0);
  ASSERT_NE(Record(quest)->tasks.Find(second->id), nullptr);
  EXPECT_EQ(Record(quest)->tasks.Find(second->id)->state, 0);
}

TEST_F(QuestProgress, ActiveQuestSelectsItsTasksByMap) {
  TQuestSettings* quest = Quest(1);
  TTaskSettings* here = Task(quest);
  TTaskSettings* elsewhere = Task(quest);
  // This task lies where the world's location is, domain 2 and map 3. The other one keeps its
  // default place and gets the wrong-map scripts.
  here->domain.index = 2;
  here->map.index = 3;
  world.location.domain = 2;
  world.location.map = 3;
  tower.tower.activeQuest = 0;
  // Enabling a task enables its quest first. The task's selection script comes last here, as the
  // quest becomes active only after the task is enabled.
  tower.SetQuestTaskEnabled(quest, here);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnEnabled", "image 8255 1 0 #1", "sound 0", "script T1 OnEnabled",
                                 "image 8255 1 0 #1", "sound 0", "script T1 OnSelected (PlayerTower q1 t1)"}));
  // Now the quest is already active, so the selection script runs before the notification and the
  // sound.
  tower.SetQuestTaskEnabled(quest, elsewhere);
  EXPECT_EQ(world.Take(), (Lines{"script T2 OnEnabled", "script T2 OnSelectedWrongMap (PlayerTower q1 t2)",
                                 "image 8255 1 0 #2", "sound 0"}));
  tower.SetActiveQuest(-1);
  EXPECT_EQ(world.Take(), (Lines{"script T1 OnDeselected (PlayerTower q1 t1)",
                                 "script T2 OnDeselectedWrongMap (PlayerTower q1 t2)"}));
  // No quest is active any more, so there is nothing to deselect.
  tower.SetActiveQuest(-1);
  EXPECT_EQ(world.Take(), Lines{});
}

TEST_F(QuestProgress, MutedTowerPlaysNoSound) {
  TQuestSettings* quest = Quest();
  tower.muted = 1;
  tower.tower.activeQuest = 9;
  // A quest can be completed without having been enabled. Muting drops the sound but neither the
  // script nor the notification.
  tower.SetQuestCompleted(quest, false);
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnCompleted", "image 8255 2 0 #1"}));
}

TEST_F(QuestProgress, PickActiveQuestTakesTheFirstOfTheHighest) {
  TQuestSettings* a = Quest(5);
  TQuestSettings* b = Quest(5);
  TQuestSettings* low = Quest(-1);
  // States are written straight into the records, since SetQuestEnabled could also change the
  // active quest.
  tower.tower.quests.FindOrAdd(low)->state = 1;
  // Priority -1 keeps a quest from being picked even when it is the only open one.
  EXPECT_EQ(tower.tower.PickActiveQuest(&gameplay.quests), -1);
  tower.tower.quests.FindOrAdd(a)->state = 1;
  tower.tower.quests.FindOrAdd(b)->state = 1;
  EXPECT_EQ(tower.tower.PickActiveQuest(&gameplay.quests), a->id);
  tower.tower.activeQuest = a->id;
  // Disabling the active quest picks a successor at once, here the other quest with priority 5.
  tower.SetQuestDisabled(a);
  EXPECT_EQ(tower.GetActiveQuest(), b->id);
}

TEST_F(QuestProgress, JournalListsByPriorityWithoutHiddenOrLostQuests) {
  TQuestSettings* a = Quest(5);
  TQuestSettings* b = Quest(9);
  TQuestSettings* c = Quest(5);
  TQuestSettings* silent = Quest(7);
  tower.tower.activeQuest = 99;
  for (TQuestSettings* q : {a, b, c}) tower.SetQuestCompleted(q, false);
  // Completing silently hides the record, so this quest is missing from the journal despite its
  // priority 7.
  tower.SetQuestCompleted(silent, true);
  // A record whose settings are gone (an older save) is skipped.
  TERef lost;
  lost.Adopt(new TQuestData);
  lost.As<TQuestData>()->id = 500;
  lost.As<TQuestData>()->state = 2;
  tower.tower.quests.Add(lost.Get());
  TEObjectList done;
  tower.tower.CollectDoneQuests(&gameplay.quests, &done);
  ASSERT_EQ(done.GetCount(), 3);
  EXPECT_EQ(static_cast<TQuestData*>(done.GetItem(0))->id, b->id);
  EXPECT_EQ(static_cast<TQuestData*>(done.GetItem(1))->id, c->id);  // equal priorities: reverse list order
  EXPECT_EQ(static_cast<TQuestData*>(done.GetItem(2))->id, a->id);

  TQuestSettings* open = Quest(1);
  TQuestSettings* audience = Quest(0);
  tower.tower.quests.FindOrAdd(open)->state = 1;
  tower.AddQuestAsAudience(audience);
  TEObjectList openList;
  tower.tower.CollectOpenQuests(&gameplay.quests, &openList, true);
  ASSERT_EQ(openList.GetCount(), 2);
  // The audience quest leads the list although its priority 0 is below the other's 1. It is listed
  // only when the last argument is true.
  EXPECT_EQ(static_cast<TQuestData*>(openList.GetItem(0))->id, audience->id);
  openList.SetCount(0);
  tower.tower.CollectOpenQuests(&gameplay.quests, &openList, false);
  EXPECT_EQ(openList.GetCount(), 1);
}

// Open quests come highest priority first, equal priorities in the reverse of
// the list order, whether the priorities span a few values or the whole range.
TEST_F(QuestProgress, OpenQuestsOrderByPriorityOverNarrowAndWideRanges) {
  std::vector<TQuestSettings*> quests;
  for (int32_t priority : {3, 7, 3, -2, 7, 0, 3}) quests.push_back(Quest(priority));
  for (TQuestSettings* quest : quests) tower.tower.quests.FindOrAdd(quest)->state = 1;
  auto collect = [&] {
    TEObjectList open;
    tower.tower.CollectOpenQuests(&gameplay.quests, &open, false);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < open.GetCount(); ++i) ids.push_back(static_cast<TQuestData*>(open.GetItem(i))->id);
    return ids;
  };
  auto id = [&](size_t i) { return quests[i]->id; };
  // The 7s stand at positions 1 and 4 and come out as 4, 1; the 3s at 0, 2 and 6 come out as 6, 2,
  // 0; then follow 0 and -2.
  const std::vector<int32_t> narrow = {id(4), id(1), id(6), id(2), id(0), id(5), id(3)};
  EXPECT_EQ(collect(), narrow);

  // The distance between these two priorities does not fit into int32, so an order found by
  // subtracting them in 32 bits would go wrong.
  TQuestSettings* highest = Quest(INT32_MAX);
  TQuestSettings* lowest = Quest(INT32_MIN);
  tower.tower.quests.FindOrAdd(lowest)->state = 1;
  tower.tower.quests.FindOrAdd(highest)->state = 1;
  std::vector<int32_t> wide = {highest->id};
  wide.insert(wide.end(), narrow.begin(), narrow.end());
  wide.push_back(lowest->id);
  EXPECT_EQ(collect(), wide);
}

TEST_F(QuestProgress, LostQuestSettingsRunNoScripts) {
  TQuestSettings* quest = Quest();
  TTaskSettings* task = Task(quest);
  tower.tower.quests.FindOrAdd(quest)->tasks.FindOrAdd(task)->state = 1;
  tower.tower.activeQuest = 500;  // a quest the settings no longer have
  TERef lost;
  lost.Adopt(new TQuestData);
  lost.As<TQuestData>()->id = 500;
  lost.As<TQuestData>()->tasks.FindOrAdd(task)->state = 1;
  tower.tower.quests.Add(lost.Get());
  tower.SelectActiveQuestTasks();
  tower.DeselectActiveQuestTasks();
  // The refresh gives up the lost quest. The other quest does not replace it: its task is open,
  // but its own state is still 0.
  tower.RefreshActiveQuest();
  EXPECT_EQ(world.Take(), Lines{});
  EXPECT_EQ(tower.tower.activeQuest, -1);
}

TEST_F(QuestProgress, JournalText) {
  TQuestSettings* quest = Quest(0, 5);
  TQuestData record;
  struct Case {
    int32_t state, type;
    bool redemption;
    const char* text;
  } cases[] = {{2, 0, false, "<I=17>"}, {2, 1, false, "<I=19>"}, {2, 0, true, "<I=20>"}, {4, 0, false, "<I=18>"},
               {5, 0, false, "<I=23>"}, {1, 0, false, "<I=15> (2/5)"}, {3, 1, false, "<I=16> (2/5)"}};
  for (const Case& c : cases) {
    record.state = c.state;
    record.counter = 2;
    quest->type = c.type;
    quest->redemption = c.redemption;
    TELocalizedString text;
    BuildQuestJournalText(quest, &record, &text);
    EXPECT_STREQ(text.GetText().CStr(), c.text) << c.state;
  }
  // Without a maximum the counter stands alone, as (2).
  quest->counterMax = -1;
  quest->type = 0;
  record.state = 1;
  TELocalizedString text;
  BuildQuestJournalText(quest, &record, &text);
  EXPECT_STREQ(text.GetText().CStr(), "<I=15> (2)");
}

TEST_F(QuestProgress, QuestCommands) {
  TQuestSettings* quest = Quest();
  tower.tower.quests.FindOrAdd(quest)->state = 1;
  // Command 0 makes the quest active and leaves its state at 0. Command 1 runs the activation
  // script.
  tower.ExecuteQuestCommand(0, quest->id);
  EXPECT_EQ(tower.GetActiveQuest(), quest->id);
  EXPECT_EQ(Record(quest)->state, 0);
  tower.ExecuteQuestCommand(1, quest->id);
  // The quest has no tasks, so its own selection script runs, with -1 in place of a task id.
  EXPECT_EQ(world.Take(), (Lines{"script Q1 OnSelected (PlayerTower q1 t-1)", "script Q1 OnActivated"}));
}

TEST_F(QuestProgress, TaskCounterCompletesTaskThenQuest) {
  TQuestSettings* quest = Quest();
  TTaskSettings* task = Task(quest, 2);
  tower.tower.activeQuest = 9;
  tower.SetQuestTaskEnabled(quest, task);
  world.Take();
  // 0 + 3 is cut to 2, which completes the task and, as it is the only one, the quest. Both image
  // lines end in #1; the counter tells them apart, 2 for the task and 0 for the quest.
  tower.ChangeQuestTaskCounter(quest, task, 3, false);
  EXPECT_EQ(Record(quest)->tasks.Find(task->id)->counter, 2);
  EXPECT_EQ(Record(quest)->state, 2);
  EXPECT_EQ(world.Take(), (Lines{"script T1 OnCounterChanged", "image 8287 2 2 #1", "script T1 OnCompleted",
                                 "image 8255 2 2 #1", "sound 3", "script Q1 OnCompleted", "image 8255 2 0 #1",
                                 "sound 3"}));
}

}  // namespace
