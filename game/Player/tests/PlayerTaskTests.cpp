// Player tasks on a small world: the manager's one-task-per-target rule and
// kind table, the orderly release and its stops, dropping done tasks, the
// lost-task reach, champion levels; the task behaviour base; the guard task's
// slots, bearer, timers and fade; the obelisk's activation; the status list;
// surround slots and queue slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Commands/ClientCommands.h"
#include "game/Components/PackSeconds.h"
#include "game/Items/Flags.h"
#include "game/Machines/WorkObjects.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Objects.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/AttackTask.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "base/Object/EList.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Entity/KZLocalEntity.h"
#include "game/Settings/System/ControlSettings.h"
#include "render/Models/REModelResource.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// A task whose orderly release can refuse, keep its minion while answering
// 0, or kill the minion (which leaves the task from its own deactivation).
class ScriptedTask : public TPlayerTask {
  TE_CLASS_INFO(ScriptedTask, TPlayerTask, 0x46ff01)

 public:
  // kRemove and kDie both end in the base's ReleaseMinion, kRefuseSecond answers -1 on the second
  // call only, and kKeepAnswerZero claims success with the minion still in its slot. The second
  // call is told by the releases counter, so a test that changes mode on a used task has to set
  // releases back to 0 when it wants to count from there.
  enum Mode { kRemove, kRefuseSecond, kKeepAnswerZero, kDie };
  int32_t GetKind() override { return 29; }
  int32_t ReleaseMinion(TMinionE* minion) override {
    // Counted before the mode is looked at, so refused and kept releases count as well; the tests
    // read the counter to prove how often the manager asked.
    ++releases;
    switch (mode) {
      case kRefuseSecond:
        if (releases == 2) return -1;
        break;
      case kKeepAnswerZero:
        return 0;
      // The minion leaves through its own deactivation, and the break then still runs the base's
      // release for it. One minion thus meets two removals, and the second must find nothing left
      // to undo.
      case kDie:
        minion->Deactivate();
        break;
      default:
        break;
    }
    return TPlayerTask::ReleaseMinion(minion);
  }
  // The marker for "ask the base" is -2 because -1 and 0 are answers the tests need themselves: -1
  // hides the status bar, while 0 is not below zero and would still be reported.
  int32_t GetStatusValue() override { return statusValue == -2 ? TPlayerTask::GetStatusValue() : statusValue; }
  Mode mode = kRemove;
  int32_t releases = 0;
  int32_t statusValue = -2;  // the base's
};

// Behaviours known to the guard task by their class ids.
class FlagStandIn : public TCBehavior {
  // Carries the class id the guard task looks for among a bearer's behaviours, so a test can have
  // a flag behaviour in the minion's list without running a real one.
  TE_CLASS_INFO(FlagStandIn, TCBehavior, TGuardPT::kFlagBehaviorClassId)
};
class GreenGuardStandIn : public TCBehavior {
  TE_CLASS_INFO(GreenGuardStandIn, TCBehavior, TGuardPT::kGreenGuardBehaviorClassId)

 public:
  // 50 lies well under the limit of 82 for a bearer's running behaviour, so when this one costs a
  // minion the flag it is because of its class and not its priority.
  int32_t GetPriority() override { return 50; }
};

// A running behaviour of a fixed priority.
class FixedPriority : public TCBehavior {
  TE_CLASS_INFO(FixedPriority, TCBehavior, 0x46ff02)

 public:
  int32_t GetPriority() override { return priority; }
  // The default is the lowest priority that bars a minion from bearing the flag; the bearer test
  // steps it to 82 and back to 83 to pin the limit from both sides.
  int32_t priority = 83;
};

// The player built here has minions but is not placed in the world's entity tree; fixtures whose
// tasks must resolve targets or plant flags add it themselves. Minions are collected as they are
// made, because the tear-down has to undo on each one whatever a test left on it: its task, its
// group reference, its running and its forced behaviours.
class PlayerTasks : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // Read before the player's services are installed, so that the tear-down puts back the calls
    // that stood before this test and later tests do not see these.
    savedCalls = GetMinionTaskCalls();
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    // Colours are bits while the helpers take indexes: index 0 (brown) gets 1, index 1 (red) 2,
    // index 2 (green) 4 and index 3 (blue) 8. Passing a bit where an index is expected would pick
    // another kind or run past the array.
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
  }
  // The order matters. Minions leave their tasks while the player and its manager still exist,
  // then the manager drops its tasks and its two extra references to them, and only after the
  // characters are released does the player go. The saved calls return last before the base
  // fixture, since the minions' leaving may still go through the installed ones.
  void TearDown() override {
    for (TMinionE* minion : minions) {
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->taskManager.focusedTask = nullptr;
    player->taskManager.avatarGuardTask = nullptr;
    ReleaseCharacters();
    playerHeld = nullptr;
    SetMinionTaskCalls(savedCalls);
    BehaviorWorldFixture::TearDown();
  }
  // A minion of the colour index (0 brown .. 3 blue) on node (x, z), the
  // player's.
  TMinionE* Minion(int32_t colour, int32_t x, int32_t z) {
    // The group is set by hand and the minion is not entered in the player's member list. That is
    // enough for tasks and surround slots; tests of commands or of the avatar guard, which go
    // through the members, call AddMember as well.
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[colour], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minions.push_back(minion);
    return minion;
  }
  static TMoveTarget At(float x, float z) {
    TMoveTarget target;
    // Two nodes make a metre and the cast cuts off the fraction: x = 8.0 gives node 16, and so
    // would 8.3, while the position keeps the exact value. Targets half a metre apart, such as z =
    // 3.0 and z = 3.5, therefore lie on the neighbouring nodes 6 and 7.
    TKZNode node{static_cast<int32_t>(x * 2), static_cast<int32_t>(z * 2), 127};
    SetMoveTargetPosition(TEVector3{x, 0.0f, z}, node, &target);
    return target;
  }
  // A task of the test class, listed and attached.
  ScriptedTask* Scripted(const TMoveTarget& target) {
    // Does by hand what the manager does for its own kinds: takes the next id from the manager's
    // counter, so ids stay unique beside tasks made the usual way, then lists the task and
    // attaches it. The local reference ends with this function, and from then on the manager's
    // list keeps the returned task alive.
    TERef made;
    made.Adopt(new ScriptedTask);
    auto* task = made.As<ScriptedTask>();
    task->Init(++player->taskManager.lastTaskId, target);
    player->taskManager.tasks.Add(task);
    task->Attach(&player->taskManager);
    return task;
  }
  TPlayerTaskManager& Tasks() { return player->taskManager; }

  TCharacterR kinds[4];
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TMinionE*> minions;
  TMinionTaskCalls savedCalls;
};

// ---- Manager ----------------------------------------------------------------------------

TEST_F(PlayerTasks, OneTargetCarriesOneLiveTaskAndAnotherKindIsRefusedChangingNothing) {
  // Three minions, since the test needs two that share the task and one that is turned away from
  // it.
  TMinionE* first = Minion(0, 10, 10);
  TMinionE* second = Minion(1, 11, 10);
  TMinionE* third = Minion(1, 12, 10);
  const TMoveTarget spot = At(8.0f, 8.0f);
  ASSERT_EQ(Tasks().AssignMinion(spot, 33, first, 1), 0);
  ASSERT_EQ(Tasks().AssignMinion(spot, 33, second, 0), 0);
  ASSERT_EQ(Tasks().GetTaskCount(), 1) << "one target and kind share a task";
  TPlayerTask* task = Tasks().GetTask(0);
  EXPECT_EQ(task->GetMinionCount(), 2);
  // The counter starts at 0 and is raised before use, so the first task of a player is number 1.
  EXPECT_EQ(task->id, 1);
  EXPECT_EQ(task->statusReport, 0) << "the last assignment's flag";
  EXPECT_EQ(first->GetPlayerTaskId(), 1);
  EXPECT_EQ(first->commandState, 5);

  // A second kind on an occupied target is refused before anything is touched. The checks below
  // look at each thing an early change would have left behind: a listed task, an extra slot, the
  // third minion's task and hold, and a used-up id.
  EXPECT_EQ(Tasks().AssignMinion(spot, 41, third, 1), -1);
  EXPECT_EQ(Tasks().GetTaskCount(), 1);
  EXPECT_EQ(task->GetMinionCount(), 2);
  EXPECT_EQ(third->task.Get(), nullptr);
  EXPECT_EQ(third->taskHolds, 0);
  EXPECT_EQ(Tasks().lastTaskId, 1);
}

TEST_F(PlayerTasks, KindsWithoutALandedClassMakeNoTaskAndUseNoId) {
  // The list mixes numbers inside the range that make no task, such as 6 and 40, with numbers
  // outside it, such as -5, 0 and 42. All must answer null before the id counter is raised, which
  // is why the counter is read after each one.
  for (int32_t kind : {6, 7, 12, 21, 40, 0, 1, 42, -5, 3}) {
    EXPECT_EQ(Tasks().FindOrCreateTask(kind, At(1.0f, 1.0f)), nullptr) << kind;
    EXPECT_EQ(Tasks().lastTaskId, 0) << kind;
  }
  for (int32_t kind : {2, 10, 15, 23, 25, 29, 31, 33, 34, 38, 39, 41}) {
    // The kind doubles as the x coordinate, so each task gets its own target. On one shared place
    // the one-task-per-target rule would refuse every kind after the first.
    TPlayerTask* task = Tasks().FindOrCreateTask(kind, At(static_cast<float>(kind), 1.0f));
    ASSERT_NE(task, nullptr) << kind;
    EXPECT_EQ(task->GetKind(), kind);
  }
  // Twelve kinds were made and the ten refused ones before them used nothing, so the counter
  // stands at exactly 12.
  EXPECT_EQ(Tasks().lastTaskId, 12);
}

TEST_F(PlayerTasks, ATaskWhoseMinionsAllDieGoesInThatUpdateAndIdsNeverRepeat) {
  TMinionE* a = Minion(0, 10, 10);
  TMinionE* b = Minion(0, 12, 10);
  const TMoveTarget spot = At(8.0f, 8.0f);
  ASSERT_EQ(Tasks().AssignMinion(spot, 33, a, 1), 0);
  ASSERT_EQ(Tasks().AssignMinion(spot, 33, b, 1), 0);
  // Only the flag is set; the minions are not deactivated and so are still in their slots. The
  // update itself has to notice the dead, let both go and then drop the emptied task, all in one
  // call.
  a->dead = 1;
  b->dead = 1;
  Tasks().UpdateTasks(33333);
  EXPECT_EQ(Tasks().GetTaskCount(), 0);
  EXPECT_EQ(a->taskHolds, 0);
  EXPECT_EQ(a->task.Get(), nullptr);
  // Brought back to life so that it can be assigned again. The list is empty by now, yet the new
  // task gets id 2: the counter does not restart when the tasks are gone.
  b->dead = 0;
  ASSERT_EQ(Tasks().AssignMinion(spot, 33, b, 1), 0);
  EXPECT_EQ(Tasks().GetTask(0)->id, 2) << "a fresh task on the same target";
}

// ReleaseTask works from the last slot to the first and has three ways to end: no minion left (0),
// a refusal (-1), or an answer of 0 that did not lower the minion count (-1). The third keeps the
// loop finite, since it would otherwise ask for the same last minion again and again.
TEST_F(PlayerTasks, OrderlyReleaseStopsAtARefusalAndAtAReleaseThatKeepsItsMinion) {
  std::vector<TMinionE*> three = {Minion(0, 10, 10), Minion(0, 11, 10), Minion(0, 12, 10)};
  ScriptedTask* task = Scripted(At(5.0f, 5.0f));
  for (TMinionE* minion : three) ASSERT_EQ(task->AddMinion(minion), 0);
  // Call one lets three[2] go, call two is refused for three[1]. Two minions stay, and the one
  // already released is not put back.
  task->mode = ScriptedTask::kRefuseSecond;
  EXPECT_EQ(Tasks().ReleaseTask(task, false), -1);
  EXPECT_EQ(task->GetMinionCount(), 2) << "the last went, the second refused";
  EXPECT_EQ(three[2]->task.Get(), nullptr);

  task->mode = ScriptedTask::kKeepAnswerZero;
  // Back to 0 so that the count below is this release's own; one call means the manager saw the
  // unchanged minion count at once.
  task->releases = 0;
  EXPECT_EQ(Tasks().ReleaseTask(task, false), -1) << "ends instead of looping for ever";
  EXPECT_EQ(task->releases, 1);
  EXPECT_EQ(task->GetMinionCount(), 2);

  // The mode is still kKeepAnswerZero, so the task empties only because the forced form does not
  // depend on what ReleaseMinion does.
  EXPECT_EQ(Tasks().ReleaseTask(task, true), 0);
  EXPECT_EQ(task->GetMinionCount(), 0);
  TERef stray;
  // Never listed in this manager, and that alone makes the release fail, forced or not.
  stray.Adopt(new ScriptedTask);
  EXPECT_EQ(Tasks().ReleaseTask(stray.As<ScriptedTask>(), true), -1) << "not listed";
}

TEST_F(PlayerTasks, AMinionDyingInsideTheReleaseLeavesOnce) {
  TMinionE* a = Minion(0, 10, 10);
  TMinionE* b = Minion(0, 11, 10);
  ScriptedTask* task = Scripted(At(5.0f, 5.0f));
  ASSERT_EQ(task->AddMinion(a), 0);
  ASSERT_EQ(task->AddMinion(b), 0);
  // Each of the two minions is taken off by its own death and then asked for again by the base's
  // release. The holds must end at exactly 0: a second removal that still counted would bring them
  // to -1, and one that was skipped altogether would leave 1.
  task->mode = ScriptedTask::kDie;
  EXPECT_EQ(Tasks().ReleaseTask(task, false), 0);
  EXPECT_EQ(task->GetMinionCount(), 0);
  EXPECT_EQ(task->releases, 2);
  EXPECT_EQ(a->taskHolds, 0);
  EXPECT_EQ(b->taskHolds, 0);
}

TEST_F(PlayerTasks, ALostTaskExactlySevenMetresAwayIsNotFound) {
  TMinionE* a = Minion(0, 10, 10);
  // The place lies at x = 7 on the same z as the searching points, so the distance is just the
  // difference in x: 7.0 from x = 0, which is refused, and 6.99 from x = 0.01, which is found. The
  // reach is a strict less-than.
  ASSERT_EQ(Tasks().AssignMinion(At(7.0f, 3.0f), 33, a, 1), 0);
  EXPECT_EQ(Tasks().FindNearestLostTask(TEVector3{0.0f, 0.0f, 3.0f}), nullptr);
  EXPECT_EQ(Tasks().FindNearestLostTask(TEVector3{0.01f, 0.0f, 3.0f}), Tasks().GetTask(0));
  // Counting goes by the target itself and not by nearness: half a metre along z is another node,
  // and the minion is not counted there.
  EXPECT_EQ(Tasks().CountMinionsOnTarget(At(7.0f, 3.0f)), 1);
  EXPECT_EQ(Tasks().CountMinionsOnTarget(At(7.0f, 3.5f)), 0);
}

TEST_F(PlayerTasks, ChampionLevelsFollowTheDefaultCounts) {
  TMinionE* red = Minion(1, 10, 10);
  ScriptedTask* task = Scripted(At(5.0f, 5.0f));
  struct Case {
    int32_t count;
    uint8_t level;
  };
  // The steps lie at 10, 20 and 40 minions of a colour. Each is tried from just below and on it,
  // as 9 gives level 0 and 10 gives level 1, and 60 shows that the level stops at 3.
  for (const Case& c : {Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{20, 2}, Case{39, 2}, Case{40, 3}, Case{60, 3}}) {
    // The same red fills all the slots, written straight into the list. Nothing is counted on the
    // minion itself, which is why the slots are cleared at the end: releasing them one by one
    // would take off holds that were never added.
    task->slots.assign(static_cast<size_t>(c.count), TPlayerTask::Slot{TERef(red), 0});
    task->UpdateChampionLevels();
    EXPECT_EQ(task->championLevels[1], c.level) << c.count;
    // Levels are kept by colour index, and reds must not raise the browns' level.
    EXPECT_EQ(task->championLevels[0], 0);
  }
  task->slots.clear();
}

// ---- Task behaviour -----------------------------------------------------------------------

TEST_F(PlayerTasks, ATaskBehaviourFinishesWhenItsMinionMovesOnWithoutReleasingItThere) {
  TMinionE* minion = Minion(0, 10, 10);
  ASSERT_EQ(Tasks().AssignMinion(At(5.0f, 5.0f), 33, minion, 1), 0);
  TPlayerTaskB behavior;
  // Start records the id of the task the minion is on. Later calls compare that number with the
  // minion's present task, so a behaviour can tell its own task from one the minion was given
  // since.
  behavior.Start(minion);
  EXPECT_EQ(behavior.taskId, 1);
  EXPECT_EQ(behavior.GetPriority(), 80);
  behavior.Update(0, 0);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);

  // The minion goes from task 1 to task 2 while the behaviour still remembers 1.
  Tasks().GetTask(0)->RemoveMinion(minion);
  ASSERT_EQ(Tasks().AssignMinion(At(6.0f, 5.0f), 33, minion, 1), 0);
  // With release set, Stop lets the minion go, but only from the recorded task. The ids are 1 and
  // 2, so the update finishes the behaviour and the stop leaves the new task alone.
  behavior.release = 1;
  behavior.Update(0, 0);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  behavior.Stop();
  EXPECT_EQ(minion->GetPlayerTaskId(), 2) << "still on the new task";
  EXPECT_EQ(behavior.taskId, -1) << "the old id is forgotten";

  // The opposite case: this one starts while the minion is on task 2, so the recorded id matches
  // at Stop and the minion is let go.
  TPlayerTaskB onOwn;
  onOwn.Start(minion);
  onOwn.release = 1;
  onOwn.Stop();
  EXPECT_EQ(minion->task.Get(), nullptr) << "released from the recorded task";
  TPlayerTaskB free;
  // The minion has no task any more, so nothing is recorded and the first update already finds the
  // behaviour out of work.
  free.Start(minion);
  free.Update(0, 0);
  EXPECT_TRUE(free.flags & TCBehavior::kFlagFinished) << "started without a task";
  free.Stop();
  TPlayerTaskB other;
  other.Start(PlaceKind(&kinds[0], 20, 20));
  EXPECT_EQ(other.taskId, -1) << "a character that is no minion has no task";
  other.Stop();
}

TEST_F(PlayerTasks, ATaskReportsItsTargetsStatusBarUnlessItsValueIsBelowZero) {
  TStatusBarSettings bar;
  // Reporting needs a bar on the target character's resource. The resource outlives this local, so
  // the pointer is taken out again at the end of the test.
  kinds[3].statusBar = &bar;
  TCharacterE* shown = PlaceKind(&kinds[3], 20, 20);
  TMoveTarget onIt;
  SetMoveTargetEntity(shown, &onIt);
  ScriptedTask* task = Scripted(onIt);
  TMinionE* minion = Minion(0, 10, 10);
  ASSERT_EQ(task->AddMinion(minion), 0);
  // The report depends on the target's place being found, so that is made sure of before an update
  // is expected to list anything.
  TKZNode node;
  TEVector3 at;
  EXPECT_EQ(task->GetTargetPlacement(&node, &at), 0);
  Tasks().UpdateTasks(1000);
  ASSERT_EQ(player->taskIcons.entries.size(), 1u);
  EXPECT_EQ(player->taskIcons.entries[0].record.entityId, shown->id);
  EXPECT_EQ(player->taskIcons.entries[0].record.value, 1);
  EXPECT_EQ(player->taskIcons.entries[0].priority, 3);
  // Emptied by hand so that an entry found after the next update could only come from that update.
  player->taskIcons.entries.clear();
  task->statusValue = -1;
  Tasks().UpdateTasks(1000);
  EXPECT_TRUE(player->taskIcons.entries.empty());
  // Zero is not below zero and would be reported, so with this value the missing entry is owed to
  // statusReport alone.
  task->statusValue = 0;
  task->statusReport = 0;
  Tasks().UpdateTasks(1000);
  EXPECT_TRUE(player->taskIcons.entries.empty()) << "reporting off";
  kinds[3].statusBar = nullptr;
}

TEST_F(PlayerTasks, PlayersStatusListsJoinTheirWorldInPlayerOrder) {
  TERef secondHeld;
  secondHeld.Adopt(new TPlayerE);
  auto* second = secondHeld.As<TPlayerE>();
  second->playerNumber = 1;
  player->playerNumber = 0;
  // The second player joins first on purpose: the list must come out ordered by playerNumber, 0
  // before 1, and not by who joined first.
  JoinWorldStatusLists(&world, second);
  JoinWorldStatusLists(&world, player);
  std::vector<TPlayerStatusList*>* lists = GetWorldPlayerStatusLists(&world);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->size(), 2u);
  EXPECT_EQ((*lists)[0], &player->taskIcons);
  EXPECT_EQ((*lists)[1], &second->taskIcons);
  LeaveWorldStatusLists(player);
  ASSERT_EQ(GetWorldPlayerStatusLists(&world)->size(), 1u);
  // The last list leaves with its player, after which the world answers null and not an empty
  // vector. Callers have to test the pointer before they read the size.
  secondHeld = nullptr;  // a player that goes leaves too
  EXPECT_EQ(GetWorldPlayerStatusLists(&world), nullptr);
  // Without a world nothing is joined, and the player records no world that it would later have to
  // leave.
  JoinWorldStatusLists(nullptr, player);
  EXPECT_EQ(GetWorldPlayerStatusLists(nullptr), nullptr);
  EXPECT_EQ(player->statusListWorld, nullptr);
}

// ---- Guard ----------------------------------------------------------------------------------

class GuardTasks : public PlayerTasks {
 protected:
  // Adds what a guard needs on top of the plain player: a flag resource in the player's list, from
  // which the task takes its flag, and fixed times of 2 s until the flag starts to go and 1 s of
  // fading. The timing tests are worked out from these two numbers.
  void SetUp() override {
    PlayerTasks::SetUp();
    flagResource.Adopt(new TFlagIR);
    flagResource.As<TFlagIR>()->model = &model;
    player->resourceList.Add(flagResource.Get());
    control.flagRemoveTime = 2.0f;
    control.flagFadeTime = 1.0f;
    // In the world, so that its tasks resolve their targets and plant flags.
    ASSERT_GE(world.GetEntityManager().GetRoot().AddEntity(player), 0);
  }
  void TearDown() override {
    player->resourceList.SetCount(0);
    // The tasks go before the player leaves the world, the reverse of the set-up: their flags
    // stand in that world and have to be taken out while it can still be reached through the
    // player.
    Tasks().DetachAll();
    Tasks().tasks.SetCount(0);
    flagResource.As<TFlagIR>()->model = nullptr;
    world.GetEntityManager().GetRoot().RemoveEntity(player);
    PlayerTasks::TearDown();
  }
  TGuardPT* Guard(const TMoveTarget& target) {
    // Kind 2 makes a guard task, which is what allows the cast. The fixture's settings are put in
    // straight away so that no test depends on default times; a task made through AssignMinion
    // instead has to be given them by the test.
    auto* task = static_cast<TGuardPT*>(Tasks().FindOrCreateTask(2, target));
    if (task) task->controlSettings = &control;
    return task;
  }
  TREModelResource model;
  TERef flagResource;
  TControlRS control;
};

TEST_F(GuardTasks, ASingleMinionIsTheBearerInSlotZeroAtTheCentre) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(guard->GetFlag(), nullptr) << "the player's first flag resource";
  TMinionE* minion = Minion(2, 10, 10);
  // The first minion to join gets the flag at once, without an update, and becomes the control
  // reference with it.
  ASSERT_EQ(guard->AddMinion(minion), 0);
  EXPECT_EQ(guard->bearer.Get(), minion);
  EXPECT_EQ(guard->controlReference.Get(), minion);
  EXPECT_EQ(minion->guarding, 1);
  EXPECT_EQ(minion->guardHome.x, 8.0f) << "the guard home is the target";
  EXPECT_EQ(minion->guardHome.node, guard->target.node);
  // Slots are given out by the rebuild and not by joining, so it has to run before guardSlot or a
  // placement is read.
  guard->RebuildFormation();
  EXPECT_EQ(minion->guardSlot, 0);
  EXPECT_EQ(guard->formation.definition.secondCount, 1);
  TKZNode node;
  TEVector3 at;
  ASSERT_EQ(guard->GetMinionPlacement(minion, &node, &at), 0);
  EXPECT_NEAR(at.x, 8.0f, 1e-3f);
  EXPECT_NEAR(at.z, 8.0f, 1e-3f);
  // A guard task answers to two targets, the place it was made for and the flag that stands on it.
  // The lambda builds the second one from the flag entity.
  EXPECT_TRUE(guard->HasTarget([&] {
    TMoveTarget onFlag;
    SetMoveTargetEntity(guard->GetFlag(), &onFlag);
    return onFlag;
  }()));
}

TEST_F(GuardTasks, MarkerSlotsGoRedBlueGreenBrownAndTheMarkerHoldsThePlayer) {
  TERef marker;
  marker.Adopt(new TGuardMarkerOE);
  TMoveTarget onMarker;
  // Only the entity is set. A marker takes the flag's place, so the task plants none and writes
  // its player into the marker instead, as the claim on it.
  onMarker.entity = marker;
  TGuardPT* guard = Guard(onMarker);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->GetFlag(), nullptr);
  EXPECT_EQ(guard->flagless, 1);
  EXPECT_EQ(marker.As<TGuardMarkerOE>()->player.Get(), player);
  EXPECT_EQ(guard->GetTargetCharacter(), marker.Get());
  TMinionE* brown = Minion(0, 10, 10);
  TMinionE* red = Minion(1, 11, 10);
  TMinionE* green = Minion(2, 12, 10);
  TMinionE* blue = Minion(3, 13, 10);
  TMinionE* brown2 = Minion(0, 14, 10);
  // Joined as brown, red, green, blue, brown and sorted into red 0, blue 1, green 2, brown 3,
  // brown 4. The sort has to be stable, or the two browns could change places whenever the
  // formation is rebuilt.
  for (TMinionE* m : {brown, red, green, blue, brown2}) ASSERT_EQ(guard->AddMinion(m), 0);
  guard->RebuildFormation();
  EXPECT_EQ(red->guardSlot, 0);
  EXPECT_EQ(blue->guardSlot, 1);
  EXPECT_EQ(green->guardSlot, 2);
  EXPECT_EQ(brown->guardSlot, 3);
  EXPECT_EQ(brown2->guardSlot, 4) << "equal kinds keep their list order";
  // Detaching gives the claim back; a marker that kept it would go on refusing the other players.
  guard->Detach();
  EXPECT_EQ(marker.As<TGuardMarkerOE>()->player.Get(), nullptr);
}

// A guard marker placed from its resource, with a priority set.
class GuardMarkers : public GuardTasks {
 protected:
  void SetUp() override {
    GuardTasks::SetUp();
    // These three values differ from plain defaults so that Query can tell that an offer was
    // really filled from the marker's resource.
    guard.task.priorityLink.target = &set;
    guard.task.spawnRadius = 3.5f;
    guard.task.sweepEnabled = 0;
    ASSERT_EQ(guard.CreateEntity(marker), S_OK);
    Marker()->resource = &guard;
    // A second player outside the world, whose minions play the strangers. It has a task manager
    // of its own, so a guard task it gets is found there and not in the first player's list.
    otherHeld.Adopt(new TPlayerE);
    other = otherHeld.As<TPlayerE>();
  }
  // A test may leave the other player with a guard task on the marker, so its tasks end while the
  // marker still exists. The marker's resource is a member of this fixture and is unhooked before
  // the marker goes. The other player is released after the base's tear-down, because that still
  // lets go of the group references of its minions.
  void TearDown() override {
    other->taskManager.DetachAll();
    other->taskManager.tasks.SetCount(0);
    Marker()->resource = nullptr;
    marker = nullptr;
    GuardTasks::TearDown();
    otherHeld = nullptr;
  }
  TGuardMarkerOE* Marker() { return marker.As<TGuardMarkerOE>(); }
  // The query of a character of the player.
  int32_t Query(TMinionE* asking) {
    TInteractionQuery query;
    query.asking = asking;
    InteractionMatch match;
    const int32_t answer = Marker()->QueryComponentInteraction(&query, &match);
    // The record is looked at only for an answer of 0 or more, as a refusal need not have filled
    // it in.
    if (answer >= 0) {
      auto* offer = static_cast<TGuardMarkerOffer*>(match.record);
      EXPECT_EQ(offer->kind, 2);
      EXPECT_EQ(offer->prioritySet, &set);
      EXPECT_EQ(offer->spawnRadius, 3.5f);
      EXPECT_EQ(offer->sweepEnabled, 0);
    }
    return answer;
  }
  TTargetPrioritySet set;
  TGuardMarkerOR guard;
  TERef marker;
  TERef otherHeld;
  TPlayerE* other = nullptr;
};

TEST_F(GuardMarkers, AClaimedMarkerRefusesTheOtherPlayerUntilTheGuardTaskEnds) {
  TMinionE* own = Minion(3, 9, 12);
  TMinionE* stranger = Minion(1, 12, 12);
  // Minion() gives every minion to the first player, so the stranger is handed over by changing
  // its group.
  stranger->group = other;
  EXPECT_FALSE(Marker()->IsHiddenMarker());
  EXPECT_EQ(Query(stranger), 0) << "unclaimed: anyone";
  TMoveTarget onMarker;
  SetMoveTargetEntity(Marker(), &onMarker);
  TGuardPT* task = Guard(onMarker);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(Marker()->player.Get(), player);
  EXPECT_EQ(Query(own), 0);
  EXPECT_EQ(Query(stranger), -1);
  // The claimant is compared with the minion's group. The refusal comes before a task is made, so
  // the stranger is left without one.
  EXPECT_FALSE(Marker()->AssignGuard(stranger, false)) << "the claimant is not the minion's player";
  EXPECT_EQ(stranger->task.Get(), nullptr);

  task->Detach();
  EXPECT_EQ(Marker()->player.Get(), nullptr);
  EXPECT_EQ(Query(stranger), 0);
  // With the claim gone the same call succeeds and makes a guard task in the other player's
  // manager, whose attaching claims the marker anew.
  EXPECT_TRUE(Marker()->AssignGuard(stranger, false));
  ASSERT_NE(stranger->task.Get(), nullptr);
  EXPECT_EQ(stranger->task.Get(), other->taskManager.tasks.GetTask(0));
  EXPECT_EQ(Marker()->player.Get(), other) << "the other player's guard task claims it now";
  Marker()->Deactivate();
  EXPECT_EQ(Marker()->player.Get(), nullptr) << "deactivation lets the claimant go";

  // Without a priority set the marker hides and refuses even its own player's minions. Listing its
  // interaction types still gives the guard kind, so that list alone does not say whether the
  // marker can be used.
  guard.task.priorityLink.target = nullptr;
  EXPECT_TRUE(Marker()->IsHiddenMarker());
  EXPECT_EQ(Marker()->GetPresenceFlags(), 1u);
  EXPECT_EQ(Query(own), -1) << "no priority set: unusable";
  TEIntList kinds;
  EXPECT_EQ(Marker()->ListInteractionTypes(nullptr, &kinds), 0);
  ASSERT_EQ(kinds.GetCount(), 1);
  EXPECT_EQ(kinds.GetAt(0), 2);
}

TEST_F(GuardMarkers, TheKeepFlagLeavesABusyMinionAndTwoMinionsShareOneGuardTask) {
  ScriptedTask* busy = Scripted(At(20.0f, 20.0f));
  TMinionE* worker = Minion(0, 10, 10);
  TMinionE* second = Minion(2, 11, 10);
  ASSERT_EQ(busy->AddMinion(worker), 0);
  // The keep flag only protects a minion that already has a task. It answers false and makes
  // nothing, so the list still holds just the busy task.
  EXPECT_FALSE(Marker()->AssignGuard(worker, true));
  EXPECT_EQ(worker->task.Get(), busy) << "kept where it works";
  EXPECT_EQ(Tasks().tasks.GetCount(), 1);

  // Without the flag the worker is taken off its task, which stays listed but empty. The guard
  // task made for it is therefore at index 1.
  EXPECT_TRUE(Marker()->AssignGuard(worker, false));
  EXPECT_TRUE(Marker()->AssignGuard(second, true)) << "an idle minion is not kept";
  ASSERT_EQ(Tasks().tasks.GetCount(), 2);
  TPlayerTask* task = Tasks().tasks.GetTask(1);
  EXPECT_EQ(worker->task.Get(), task);
  EXPECT_EQ(second->task.Get(), task) << "one guard task per marker";
  EXPECT_EQ(task->GetMinionCount(), 2);
  EXPECT_EQ(busy->GetMinionCount(), 0);
  EXPECT_EQ(Marker()->player.Get(), player);
}

// The bearer is the minion with the lowest score, built from the squared distance and penalties of
// 1000. Seen from (4, 4), the busy one at (4.75, 4.75) scores 2 x 0.75 squared, about 1.1, and the
// far one at (30.25, 30.25) scores 2 x 26.25 squared, about 1378. The far minion thus wins only
// when the near one is barred or carries two penalties.
TEST_F(GuardTasks, AHighPriorityOtherBehaviourBarsTheBearerOutsideTheCountdown) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  TMinionE* busy = Minion(0, 9, 9);
  TMinionE* far = Minion(0, 60, 60);
  ASSERT_EQ(guard->AddMinion(busy), 0);
  ASSERT_EQ(guard->AddMinion(far), 0);
  TERef running;
  running.Adopt(new FixedPriority);
  busy->behaviorManager.running = running;
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), far);
  // The limit is tried on both sides: at 82 the near minion may bear the flag, at 83 it may not,
  // unless the countdown runs.
  running.As<FixedPriority>()->priority = 82;
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), busy) << "82 is allowed";
  running.As<FixedPriority>()->priority = 83;
  guard->countdownMode = 1;
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), busy) << "in countdown";
  guard->countdownMode = 0;
  // A green guard behaviour scores another 1000: the far minion wins then.
  TERef green;
  green.Adopt(new GreenGuardStandIn);
  busy->behaviorManager.running = green;
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), far) << "1378 beats 1 + 1000 + 1000";
  busy->behaviorManager.running = nullptr;
  // The new bearer's flag behaviours are remembered.
  TERef flagBehavior;
  flagBehavior.Adopt(new FlagStandIn);
  // The busy minion has been the bearer since it joined, and a bearer's flag behaviours are
  // gathered when the flag is given to it. This one arrives later, so the bearer is unset and set
  // again to have it noticed.
  busy->behaviorManager.behaviors.Add(flagBehavior.Get());
  guard->SetFlagBearer(nullptr);

  // A failure record bars the minion until 1 s remains.
  guard->SetFlagBearer(busy);
  ASSERT_EQ(guard->bearerBehaviors.GetCount(), 1);
  EXPECT_EQ(guard->bearerBehaviors.GetItem(0), flagBehavior.Get());
  // Taken out once it has been checked, so that the failure below works on a minion without listed
  // behaviours.
  busy->behaviorManager.behaviors.SetCount(0);
  // Takes the flag away and writes a failure record for the minion. The near minion loses to the
  // far one only because of that record, as nothing is running on it now.
  guard->OnBearerFailure();
  EXPECT_EQ(guard->bearer.Get(), nullptr);
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), far);
  // Set to exactly the limit, at which the minion may be chosen again; the bound belongs to the
  // allowed side.
  guard->failures.GetFailure(0)->remaining = TGuardPT::kFailureEligible;
  EXPECT_EQ(guard->ChooseFlagBearer(TEVector3{4.0f, 0.0f, 4.0f}), busy);
}

TEST_F(GuardTasks, DoneOnlyAfterRemoveAndFadeTimesAndPackSecondsNeverOverflow) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  // The task is done once more than remove time plus fade time has passed since this moment: 2 s +
  // 1 s after 1000 is 3001000, still not done, and one microsecond later it is.
  guard->lastActiveTime = 1000;
  EXPECT_FALSE(guard->IsDoneAt(1000 + 3000000));
  EXPECT_TRUE(guard->IsDoneAt(1000 + 3000001));
  // The flag stays fully visible for the 2 s of the remove time, then fades evenly over the 1 s of
  // the fade time: 0.5 s into the fade leaves 0.5, and its end leaves 0.
  EXPECT_EQ(guard->FadeValueAt(1000 + 2000000), 1.0f);
  EXPECT_NEAR(guard->FadeValueAt(1000 + 2500000), 0.5f, 1e-6f);
  EXPECT_EQ(guard->FadeValueAt(1000 + 3000000), 0.0f);
  // A focus keeps the task however long ago it was last active, here 9 s against the 3 s allowed.
  guard->focusCount = 1;
  EXPECT_FALSE(guard->IsDoneAt(1000 + 9000000)) << "while focused";
  guard->focusCount = 0;

  struct Case {
    float seconds;
    int64_t micros;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN and negative seconds count as 0, and anything too large, infinity included, is cut to
  // kLongestPackSpan. Casting such floats straight to an integer would be undefined, so the bounds
  // have to be applied before the conversion.
  for (const Case& c : {Case{nan, 0}, Case{-1.0f, 0}, Case{1e30f, kLongestPackSpan}, Case{inf, kLongestPackSpan},
                        Case{2.5f, 2500000}}) {
    EXPECT_EQ(PackSpanMicroseconds(c.seconds), c.micros) << c.seconds;
    control.flagRemoveTime = c.seconds;
    control.flagFadeTime = c.seconds;
    // With both times at the longest span the sum must still fit in 64 bits; an overflow would
    // turn it negative and make the task done at once. The shorter cases are long over at this
    // moment too.
    EXPECT_TRUE(guard->IsDoneAt(1000 + 2 * kLongestPackSpan + 1)) << c.seconds;
    // A time before the last activity gives -1, which is not above even a span of 0, so a clock
    // running behind does not end the task.
    EXPECT_FALSE(guard->IsDoneAt(1000 - 1)) << c.seconds;
  }
}

TEST_F(GuardTasks, SettledTwoSecondsItCountsDownAndReleasesItsMinionsAfterTen) {
  const TMoveTarget spot = At(8.0f, 8.0f);
  TMinionE* a = Minion(0, 10, 10);
  TMinionE* b = Minion(1, 11, 10);
  ASSERT_EQ(Tasks().AssignMinion(spot, 2, a, 1), 0);
  auto* guard = static_cast<TGuardPT*>(Tasks().GetTask(0));
  // This task was made by the assignment and not by Guard(), so the fixture's settings have to be
  // put in here.
  guard->controlSettings = &control;
  ASSERT_EQ(Tasks().AssignMinion(spot, 2, b, 1), 0);
  ASSERT_NE(guard->GetFlag(), nullptr);
  // The mode is read before each step, so it is still 0 after 0, 1 and 2 seconds; the third step
  // goes past the settle time and starts the countdown, which also makes the flag wobble.
  for (int32_t tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(guard->countdownMode, 0) << tick;
    Tasks().UpdateTasks(1000000);
  }
  EXPECT_EQ(guard->countdownMode, 1);
  EXPECT_EQ(guard->GetFlag()->wobble, 1);
  guard->GetFlag()->state = kItemEquipped;  // taken up: back to normal
  Tasks().UpdateTasks(1000);
  EXPECT_EQ(guard->countdownMode, 0);
  // Placed again after having been taken up. Even an update of no length is then enough to start
  // the countdown, because the settle time already used up is not given back.
  guard->GetFlag()->state = kItemPlaced;
  // The spent settle timer stays spent: the next settled tick counts down
  // again from 10 s.
  Tasks().UpdateTasks(0);
  ASSERT_EQ(guard->countdownMode, 1);
  // Ten steps of a second bring the 10 s to exactly 0, and the minions are let go only below 0, so
  // a single further microsecond does it.
  for (int32_t tick = 0; tick < 10; ++tick) Tasks().UpdateTasks(1000000);
  EXPECT_EQ(guard->GetMinionCount(), 2) << "exactly 10 s is not yet below 0";
  Tasks().UpdateTasks(1);
  EXPECT_EQ(guard->GetMinionCount(), 0);
  EXPECT_EQ(a->task.Get(), nullptr);
  EXPECT_EQ(guard->GetFlag()->wobble, 0);

  // Steering above 0.1 counts; exactly 0.1 clears the direction.
  bool handled = false;
  // The strength is compared with a strict greater-than. At 0.1 the call is still reported as
  // handled but leaves no direction, while at 0.2 the direction is stored with length 1: (0, 0, 2)
  // becomes (0, 0, 1).
  guard->Steer(TEVector3{0.0f, 0.0f, 2.0f}, TEVector3{}, 0.1f, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(guard->steerDirection.z, 0.0f);
  guard->Steer(TEVector3{0.0f, 0.0f, 2.0f}, TEVector3{}, 0.2f, &handled);
  EXPECT_EQ(guard->steerDirection.z, 1.0f);
}

TEST_F(GuardTasks, TheAvatarGuardRefusesMinionsChangingNothing) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  // Set by hand to get the refusal without a real avatar guard. The minion starts in the sweep
  // state and the assignment passes a report flag of 0, so that a change made before the refusal
  // would show in commandState or statusReport.
  guard->avatarGuard = 1;
  TMinionE* minion = Minion(0, 10, 10);
  minion->commandState = TMinionE::kCommandSweep;
  EXPECT_EQ(Tasks().AssignMinion(At(8.0f, 8.0f), 2, minion, 0), -1);
  EXPECT_EQ(guard->GetMinionCount(), 0);
  EXPECT_EQ(minion->task.Get(), nullptr);
  EXPECT_EQ(minion->commandState, TMinionE::kCommandSweep);
  EXPECT_EQ(guard->statusReport, 1);
  // Besides the highlights this call takes the avatar mark off the guard tasks, after which this
  // task would accept minions again.
  Tasks().ClearGuardHighlights();
  EXPECT_EQ(guard->avatarGuard, 0);
}

// ---- Obelisk, bully, lost, status list --------------------------------------------------------

TEST_F(PlayerTasks, AnObeliskActivatesAtItsThirdMinionAndDeactivatesWhenOneLeaves) {
  TERef obelisk;
  obelisk.Adopt(new TPossessionObeliskOE);
  auto* stone = obelisk.As<TPossessionObeliskOE>();
  // The threshold is written into the obelisk, and the loop adds one minion and one update at a
  // time to show that it stays inactive at one and two.
  stone->minionsToActivate = 3;
  TMoveTarget onIt;
  onIt.entity = obelisk;
  std::vector<TMinionE*> three = {Minion(0, 10, 10), Minion(0, 11, 10), Minion(0, 12, 10)};
  for (size_t i = 0; i < three.size(); ++i) {
    ASSERT_EQ(Tasks().AssignMinion(onIt, 38, three[i], 1), 0);
    Tasks().UpdateTasks(1000);
    EXPECT_EQ(stone->active, i == 2 ? 1 : 0) << i;
  }
  // The first to join is the one that stands at the stone, and it stays so while the others
  // arrive.
  EXPECT_EQ(stone->standingMinion.Get(), three[0]);
  EXPECT_EQ(stone->activations, 1);
  EXPECT_EQ(Tasks().FindPossessionObeliskTask(), Tasks().GetTask(0));
  EXPECT_EQ(static_cast<TPossessionObeliskPT*>(Tasks().GetTask(0))->GetObelisk(), stone);
  // One minion fewer than needed ends the activation at once, with no update in between.
  Tasks().GetTask(0)->RemoveMinion(three[1]);
  EXPECT_EQ(stone->active, 0);
  Tasks().ReleaseTask(Tasks().GetTask(0), true);
  // All three minions have left by now, yet leaves counts 1: it does not count every minion that
  // goes.
  EXPECT_EQ(stone->leaves, 1);
  EXPECT_EQ(stone->standingMinion.Get(), nullptr);
}

TEST_F(PlayerTasks, LostMinionsSortByKindAndBullyMinionsWithoutATargetLeave) {
  TMinionE* brown = Minion(0, 10, 10);
  TMinionE* red = Minion(1, 11, 10);
  ASSERT_EQ(Tasks().AssignMinion(At(3.0f, 3.0f), 33, brown, 1), 0);
  ASSERT_EQ(Tasks().AssignMinion(At(3.0f, 3.0f), 33, red, 1), 0);
  // Until an update has sorted them, the brown keeps the slot it got as the first to join. The
  // update then puts the red before it, the same order the guard's slots start and end with.
  EXPECT_EQ(brown->guardSlot, 0);
  Tasks().UpdateTasks(1000);
  EXPECT_EQ(red->guardSlot, 0);
  EXPECT_EQ(brown->guardSlot, 1);
  EXPECT_EQ(brown->guarding, 1);

  TBullyPT bully;
  // This task lives on the stack and is attached without being listed. The minion must be removed
  // before the function ends, or it would go on pointing to a task that no longer exists.
  bully.Attach(&Tasks());
  TMinionE* bullying = Minion(2, 12, 10);
  ASSERT_EQ(bully.AddMinion(bullying), 0);
  EXPECT_TRUE(bully.KeepsMinion(bullying, 0) == false) << "the task's target is unset: no attack target";
  bully.RemoveMinion(bullying);
}

TEST(PlayerStatusList, AHigherPriorityReplacesAnEqualOneKeepsTheOlderAndAppendKeepsOrder) {
  TPlayerTaskIconList list;
  StatusBarRecord record;
  record.entityId = 7;
  record.value = 1;
  // Entries go by entity id. The second insert has the same priority of 3 and is dropped, so value
  // 1 stays; the third comes with 4 and replaces it with value 3.
  list.InsertStatus(record, 3);
  record.value = 2;
  list.InsertStatus(record, 3);
  EXPECT_EQ(list.entries[0].record.value, 1);
  record.value = 3;
  list.InsertStatus(record, 4);
  EXPECT_EQ(list.entries[0].record.value, 3);
  TPlayerTaskIconList other;
  record.entityId = 9;
  other.InsertStatus(record, 1);
  record.entityId = 7;
  other.InsertStatus(record, 9);
  // Appending does not look at ids or priorities: entity 7 is now listed twice, with its own entry
  // of priority 4 first and the appended one of priority 9 last.
  list.AppendAll(other);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[1].record.entityId, 9);
  EXPECT_EQ(list.entries[2].priority, 9);
}

// ---- Surround ---------------------------------------------------------------------------

TEST(SurroundSlots, SlotCountsAndQueueSpacingsFromDataAreBounded) {
  // Settings come from data, so the layout has to bear any number. Surround slots are cut to 0 to
  // 256. Queue slots are the whole spacings that fit the circle: 2 x 3.14159 x 5 / 0.7 is 44.9,
  // hence 44, and a radius of 5000 is cut to 256. A spacing of 0 or less, or a radius that is
  // negative, infinite or NaN, gives none.
  struct Case {
    int32_t slots;
    float radius;
    float spacing;
    int32_t surround;
    int32_t queue;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{6, 5.0f, 0.7f, 6, 44}, Case{0, 5.0f, 0.7f, 0, 44}, Case{-1, 5.0f, 0.7f, 0, 44},
                        Case{1000000, 5.0f, 0.0f, 256, 0}, Case{6, -1.0f, 0.7f, 6, 0}, Case{6, 5.0f, -0.7f, 6, 0},
                        Case{6, inf, 0.7f, 6, 0}, Case{6, nan, 0.7f, 6, 0}, Case{6, 5000.0f, 0.7f, 6, 256}}) {
    TSurroundTarget target;
    TSurroundSettings settings;
    settings.slots = c.slots;
    settings.radius = c.radius;
    target.LaySlots(settings, c.spacing);
    EXPECT_EQ(target.surroundSlots.GetCount(), c.surround) << c.slots << " " << c.radius << " " << c.spacing;
    EXPECT_EQ(target.queueSlots.GetCount(), c.queue) << c.slots << " " << c.radius << " " << c.spacing;
  }
  TSurroundTarget six;
  TSurroundSettings settings;
  six.LaySlots(settings, 0.7f);
  // By default there are six slots on a circle of 5 m, each in the middle of its sixth of the
  // circle. The angle is measured from the z axis, hence sine for x and cosine for z: slot 0 at 30
  // degrees lies at (2.5, 4.33).
  const float degrees[] = {30, 90, 150, 210, 270, 330};
  for (int32_t i = 0; i < 6; ++i) {
    const float angle = degrees[i] * 3.14159265f / 180.0f;
    EXPECT_NEAR(six.surroundSlots.GetSlot(i)->offsetX, 5.0f * std::sin(angle), 1e-4f) << i;
    EXPECT_NEAR(six.surroundSlots.GetSlot(i)->offsetZ, 5.0f * std::cos(angle), 1e-4f) << i;
  }
  TSurroundTarget custom;
  // Custom settings lay no surround slots at all, although the slot count is unchanged.
  settings.custom = 1;
  custom.LaySlots(settings, 0.7f);
  EXPECT_EQ(custom.surroundSlots.GetCount(), 0);
}

class SurroundTaking : public PlayerTasks {
 protected:
  void SetUp() override {
    PlayerTasks::SetUp();
    victim = PlaceKind(&victimKind, 20, 20);
    // The victim needs an event script, even one that does nothing, because the hook below sees an
    // event only when a script is run for it.
    ASSERT_TRUE(victimKind.globalOnEventScript.SetChunk("return true", 11));
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
    // This record is held by the fixture and is not in the manager's list. A test or behaviour
    // that asks the manager for the victim's record gets a different one, with slots of its own.
    surround.Adopt(new TSurroundTarget);
    TMoveTarget onVictim;
    SetMoveTargetEntity(victim, &onVictim);
    ASSERT_EQ(surround.As<TSurroundTarget>()->SetUp(&player->surroundManager, onVictim), 0);
  }
  void TearDown() override {
    // The hook refers to this fixture and so is removed first. Then the slots are emptied while
    // the minions in them still exist, before the record goes.
    world.Scripts()->onRun = nullptr;
    for (int32_t i = 0; i < Target()->surroundSlots.GetCount(); ++i) Target()->surroundSlots.GetSlot(i)->SetOccupant(nullptr);
    surround = nullptr;
    PlayerTasks::TearDown();
  }
  TSurroundTarget* Target() { return surround.As<TSurroundTarget>(); }
  // Event 47 is the one the victim's script gets when its last free surround slot is taken; the
  // other events the hook may have seen are left out of the count.
  int32_t Count47() const {
    int32_t n = 0;
    for (int32_t event : events) n += event == 47 ? 1 : 0;
    return n;
  }
  TCharacterR victimKind;
  TCharacterE* victim = nullptr;
  TERef surround;
  std::vector<int32_t> events;
};

TEST_F(SurroundTaking, TheManagerKeepsOneTargetPerMoveTargetEvenWhenItsSetUpFails) {
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  TSurroundTarget* first = nullptr;
  TSurroundTarget* again = nullptr;
  EXPECT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &first), 0);
  EXPECT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &again), 0);
  EXPECT_EQ(first, again);
  EXPECT_GT(first->surroundSlots.GetCount(), 0);
  // A bare place has no entity to surround. The call still answers 0 and the record is listed, but
  // it has no slots, so callers learn of the failure from the slot count and not from the answer.
  TMoveTarget place = At(3.0f, 3.0f);
  TSurroundTarget* none = nullptr;
  EXPECT_EQ(player->surroundManager.FindOrCreateTarget(place, &none), 0);
  EXPECT_EQ(none->surroundSlots.GetCount(), 0) << "no entity: set-up fails, kept anyway";
  EXPECT_EQ(player->surroundManager.targets.GetCount(), 2);
  player->surroundManager.targets.ReleaseAll();
}

TEST_F(SurroundTaking, BrownPutsRedsOutRedCannotTakeBrownsAndMixedKeepsAll) {
  TSurroundTarget* target = Target();
  const int32_t count = target->surroundSlots.GetCount();
  ASSERT_GT(count, 1);
  TMinionE* red = Minion(1, 10, 10);
  TMinionE* red2 = Minion(1, 11, 10);
  TMinionE* brown = Minion(0, 12, 10);
  int32_t index = -1;
  ASSERT_EQ(target->TakeNearestSlot(red, &index), 0);
  ASSERT_EQ(target->TakeNearestSlot(red2, &index), 0);
  // The victim counts its taken slots itself, and the number has to follow each taking, putting
  // out and leaving.
  EXPECT_EQ(victim->occupiedSurroundSlots, 2);
  // A slot was still free, yet taking one as a brown clears both reds: 2 + 1 - 2 leaves 1. A
  // record that is not mixed holds only its lowest kind, and brown is lower than red.
  ASSERT_EQ(target->TakeNearestSlot(brown, &index), 0);
  EXPECT_EQ(target->lowestKind, TMinionE::kBrown);
  EXPECT_EQ(victim->occupiedSurroundSlots, 1) << "the reds are put out";
  TMinionE* red3 = Minion(1, 13, 10);
  EXPECT_FALSE(target->CanTakeSlot(red3));
  EXPECT_EQ(target->TakeNearestSlot(red3, &index), -1);

  target->mixed = 1;
  // Changing the flag does not change the kind already worked out, so it is computed again. A
  // mixed record has no lowest kind, which opens the slots to the reds beside the brown: 1 + 2 =
  // 3.
  target->RecomputeLowestKind();
  ASSERT_EQ(target->TakeNearestSlot(red3, &index), 0);
  ASSERT_EQ(target->TakeNearestSlot(red, &index), 0);
  EXPECT_EQ(victim->occupiedSurroundSlots, 3) << "nobody put out";
  EXPECT_EQ(target->lowestKind, TSurroundTarget::kNoKind);
  // The index belongs to the red that took a slot last. Leaving frees that slot and sets the
  // caller's index to -1, so the same slot cannot be left twice through it.
  target->LeaveSlot(&index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(victim->occupiedSurroundSlots, 2);
}

TEST_F(SurroundTaking, TheLastFreeSlotRaisesEvent47OnceAndAFreshLockOutBarsASlot) {
  TSurroundTarget* target = Target();
  const int32_t count = target->surroundSlots.GetCount();
  std::vector<TMinionE*> browns;
  for (int32_t i = 0; i < count; ++i) browns.push_back(Minion(0, 5 + i, 5));
  int32_t index = -1;
  // Stops one short, so that the event can be tied to the very last slot and not to any earlier
  // one.
  for (int32_t i = 0; i < count - 1; ++i) ASSERT_EQ(target->TakeNearestSlot(browns[i], &index), 0) << i;
  EXPECT_EQ(Count47(), 0);
  ASSERT_EQ(target->TakeNearestSlot(browns[count - 1], &index), 0);
  EXPECT_EQ(Count47(), 1);
  TMinionE* extra = Minion(0, 30, 5);
  EXPECT_EQ(target->TakeNearestSlot(extra, &index), -1) << "every slot held by its own kind";
  EXPECT_EQ(Count47(), 1);

  target->LeaveSlot(&index);
  // Marks whichever slots are empty as just freed. The time written is at least 1, also when the
  // world's clock still stands at 0.
  for (int32_t i = 0; i < count; ++i)
    if (!target->surroundSlots.GetSlot(i)->occupant)
      target->surroundSlots.GetSlot(i)->lockOutTime = std::max<int64_t>(1, target->Now());  // just now
  EXPECT_FALSE(target->CanTakeSlot(extra)) << "freed less than 0.5 s ago";
}

// A melee part claims a slot of the victim's record in the player's
// surround manager and moves there; ending releases it. A record without
// slots refuses the claim, and the part keeps nothing.
TEST_F(SurroundTaking, AMeleePartClaimsASlotOfThePlayersRecordMovesThereAndReleasesItOnEnd) {
  // Connects the behaviours to the player's surround manager; the melee part finds its record and
  // its slots through these calls.
  InstallPlayerSurroundCalls();
  TMinionE* brown = Minion(0, 12, 10);
  ASSERT_NE(brown->GetMovementController(), nullptr);
  TMinionBehavior owner;
  owner.character = brown;
  TMeleeMBC melee;
  melee.owner = &owner;
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  ASSERT_EQ(melee.BeginAttack(onVictim), 0);
  EXPECT_EQ(melee.state, TMeleeMBC::kApproaching);
  EXPECT_EQ(melee.engaged, 1);
  TSurroundTarget* record = nullptr;
  // Asking again for the same target gives the very record the part is using, which lets the test
  // look at its slots from outside.
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  EXPECT_EQ(melee.surroundRecord.Get(), record);
  ASSERT_GE(melee.slotIndex, 0);
  EXPECT_EQ(record->surroundSlots.GetSlot(melee.slotIndex)->occupant, brown);
  EXPECT_EQ(record->mixed, 0);
  EXPECT_FALSE(brown->IsMovementIdle()) << "on its way to the slot";
  EXPECT_EQ(melee.lastTargetPosition.x, victim->GetWorldTransform().position.x);
  // The slot's place lies on its side of the victim within an ordinary
  // minion's reach, not at the 5 m side point.
  const TSurroundSlot* slot = record->surroundSlots.GetSlot(melee.slotIndex);
  TEVector3 closest;
  // Two things are checked: the slot's place is within strike reach of the victim's nearest point,
  // and it lies on the right side. The sign of the product of the way from that point to the place
  // with the slot's own offset tells the side, and above 0 means the same one.
  float distance = 0.0f;
  ASSERT_GE(GetMoveTargetClosestPoint(slot->position, onVictim, &closest, &distance), 0);
  EXPECT_LT(distance, brown->GetStrikeReach());
  EXPECT_GT((slot->position.x - closest.x) * slot->offsetX + (slot->position.z - closest.z) * slot->offsetZ, 0.0f);

  const int32_t held = melee.slotIndex;
  // Put out of its slot (here by hand), the part takes another; events of
  // other actions change nothing.
  TMinionE* other = Minion(0, 30, 30);
  // Another minion is written over this one without the part being told. It finds out at its next
  // update by comparing the occupant with its own character, and must not empty a slot that is no
  // longer its own.
  record->surroundSlots.GetSlot(held)->SetOccupant(other);
  melee.Update();
  EXPECT_EQ(melee.state, TMeleeMBC::kApproaching);
  ASSERT_GE(melee.slotIndex, 0);
  EXPECT_NE(melee.slotIndex, held);
  EXPECT_EQ(record->surroundSlots.GetSlot(melee.slotIndex)->occupant, brown);
  EXPECT_EQ(record->surroundSlots.GetSlot(held)->occupant, other) << "not its slot to leave";
  record->surroundSlots.GetSlot(held)->SetOccupant(nullptr);
  // The strike's id is set by hand so that an event with another id, 78, can be shown to pass
  // without effect before the matching 77 ends the leap.
  melee.strikeActionId = 77;
  melee.state = TMeleeMBC::kLeaping;
  TCBehaviorEvent foreign;
  foreign.kind = TCBehaviorEvent::kActionSucceeded;
  foreign.actionId = 78;
  melee.OnActionEvent(foreign);
  EXPECT_EQ(melee.state, TMeleeMBC::kLeaping);
  foreign.actionId = 77;
  melee.OnActionEvent(foreign);
  EXPECT_EQ(melee.state, TMeleeMBC::kApproaching) << "a leap strike's end claims a slot again";
  // Each beginning sets the record's mixed flag from the part's mode: 1 for a selected action, 0
  // again for a chase. The part gives up its old slot on the way, and since the first slot has
  // been emptied above, it gets that one back as the nearest.
  melee.mode = TMeleeMBC::kModeSelectedAction;
  ASSERT_EQ(melee.BeginAttack(onVictim), 0);
  EXPECT_EQ(record->mixed, 1) << "a selected-action attack makes the record exclusive";
  melee.mode = TMeleeMBC::kModeChase;
  ASSERT_EQ(melee.BeginAttack(onVictim), 0);
  EXPECT_EQ(melee.state, TMeleeMBC::kChasing);
  EXPECT_EQ(record->mixed, 0);
  EXPECT_EQ(melee.slotIndex, held) << "the nearest slot again";

  melee.EndAttack();
  EXPECT_EQ(melee.slotIndex, -1);
  EXPECT_EQ(record->surroundSlots.GetSlot(held)->occupant, nullptr);
  EXPECT_EQ(melee.surroundRecord.Get(), nullptr);
  EXPECT_TRUE(brown->IsMovementIdle());

  // A refused beginning must leave the part as if it had never been asked: not engaged, no record
  // and an unset target, so that a later end has nothing to undo.
  EXPECT_EQ(melee.BeginAttack(At(3.0f, 3.0f)), -1) << "a place has no slots";
  EXPECT_EQ(melee.engaged, 0);
  EXPECT_EQ(melee.surroundRecord.Get(), nullptr);
  EXPECT_EQ(melee.target.x, kMoveTargetUnset);

  // A red without reach finds no slot it can stand in: each is tried and
  // left, and the attack fails with nothing held (also while the world's
  // clock stands at the failure time, so that no slot is barred).
  kinds[1].defaultWeaponRange = 0.0f;
  // With both ranges at 0 no place near the victim is within the red's reach, so every claimed
  // slot has to be given back in turn.
  kinds[1].strikeRange = 0.0f;
  TMinionE* red = Minion(1, 14, 10);
  owner.character = red;
  melee.mode = TMeleeMBC::kModePlain;
  EXPECT_EQ(melee.BeginAttack(onVictim), -1);
  EXPECT_EQ(melee.slotIndex, -1);
  EXPECT_EQ(melee.state, TMeleeMBC::kIdle);
  for (int32_t i = 0; i < record->surroundSlots.GetCount(); ++i)
    EXPECT_EQ(record->surroundSlots.GetSlot(i)->occupant, nullptr) << i;
  // Later on the clock, each slot whose move could not be planned is
  // barred from the time it failed.
  world.SimulateTick(world.GetCurrentTime() + 1000000);
  // The clock has to be past 0 before a lock-out time can be told from a slot that was never
  // locked. The failed attack then leaves this very time on all the slots.
  const int64_t failedAt = world.GetCurrentTime();
  ASSERT_GT(failedAt, 0);
  EXPECT_EQ(melee.BeginAttack(onVictim), -1);
  for (int32_t i = 0; i < record->surroundSlots.GetCount(); ++i)
    EXPECT_EQ(record->surroundSlots.GetSlot(i)->lockOutTime, failedAt) << i;
  player->surroundManager.targets.ReleaseAll();
}

// In chase mode a melee part on its way strikes a fleeing victim with the
// leap flags once the victim's place 0.4 s ahead lies within 3.5 m; a
// victim that stands, or runs too slowly, is not leapt at. After the leap
// the part claims a slot again and, the victim still moving, chases.
TEST_F(SurroundTaking, AChasingMeleePartLeapStrikesAFleeingVictimWithinReach) {
  InstallPlayerSurroundCalls();
  RegisterActionClasses();
  TERef strikeHeld;
  strikeHeld.Adopt(new TCStrikeActionR);
  // All weapon bits are set, so the strike suits a brown whatever it holds and the leap cannot
  // fail for want of an action.
  strikeHeld.As<TCStrikeActionR>()->weapons = 0xffffffffu;
  kinds[0].actionList.Add(strikeHeld.Get());
  TMinionE* brown = Minion(0, 12, 10);
  TMinionBehavior owner;
  owner.character = brown;
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  const TEVector3 from = victim->GetWorldTransform().position;
  const TEVector3 to = brown->GetWorldTransform().position;
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float apart = std::sqrt(dx * dx + dz * dz);
  // The two stand 4 m and 5 m apart along the axes, about 6.4 m. They must begin outside the leap
  // range, or the speed would decide nothing and the slower cases would leap as well.
  ASSERT_GT(apart, TMeleeMBC::kDefaultLeapRange);
  struct Case {
    bool moving;
    float speed;  // toward the minion
    bool leaps;
  };
  // 0.4 s at the speed brings the victim this much nearer.
  const float enough = (apart - TMeleeMBC::kDefaultLeapRange) / TMeleeMBC::kDefaultLeapDuration;
  // With 6.4 m between them and a range of 3.5 m, the victim has to come about 2.9 m nearer in 0.4
  // s, which takes some 7.26 m/s. Five per cent more leaves 3.36 m and leaps, five per cent less
  // leaves 3.64 m and does not. The last case is fast enough but has no move track, so its speed
  // is ignored.
  for (const Case& c : {Case{true, enough * 1.05f, true}, Case{true, enough * 0.95f, false},
                        Case{false, enough * 2.0f, false}}) {
    SCOPED_TRACE(::testing::Message() << c.moving << " " << c.speed);
    TMeleeMBC melee;
    melee.owner = &owner;
    melee.mode = TMeleeMBC::kModeChase;
    victim->moveTrack.SetCount(c.moving ? 1 : 0);
    // Faces the minion, so the predicted place comes nearer with speed; facing away, no speed
    // would ever bring it within range.
    victim->motion.worldFacing = {dx / apart, 0.0f, dz / apart};
    victim->motion.currentSpeed = c.speed;
    ASSERT_EQ(melee.BeginAttack(onVictim), 0);
    ASSERT_EQ(melee.state, TMeleeMBC::kChasing);
    ASSERT_FALSE(brown->IsMovementIdle());
    melee.Update();
    if (!c.leaps) {
      EXPECT_EQ(melee.state, TMeleeMBC::kChasing);
      EXPECT_FALSE(brown->IsMovementIdle()) << "still on its way";
      // Each case has a part of its own, so the slot must be given back here or the next one would
      // find it taken.
      melee.EndAttack();
      continue;
    }
    ASSERT_EQ(melee.state, TMeleeMBC::kLeaping);
    EXPECT_TRUE(brown->IsMovementIdle()) << "the approach stopped for the leap";
    ASSERT_GE(melee.strikeActionId, 0);
    TCStrikeAE* strike = nullptr;
    // The queue may hold other actions too, so the strike is looked for by its type, and then the
    // flags it was started with are read from it.
    for (int32_t i = 0; i < brown->actionControl.GetQueueCount() && !strike; ++i)
      strike = dynamic_cast<TCStrikeAE*>(brown->actionControl.GetQueuedAction(i));
    ASSERT_NE(strike, nullptr) << "the strike queued";
    EXPECT_EQ(strike->callerValue, TMeleeMBC::kLeapStrikeFlags);
    TCBehaviorEvent ended{TCBehaviorEvent::kActionSucceeded, melee.strikeActionId, nullptr};
    melee.OnActionEvent(ended);
    EXPECT_EQ(melee.state, TMeleeMBC::kApproaching) << "a slot claimed again";
    // At speed 0 the predicted place is where the victim stands, which is out of range again, so
    // no second leap follows. The move track still has its entry, and that alone counts as moving
    // and turns the approach into a chase.
    victim->motion.currentSpeed = 0.0f;
    melee.Update();
    EXPECT_EQ(melee.state, TMeleeMBC::kChasing) << "the victim still on its track is chased";
    // Clears the strike left in the queue, so that a later case cannot find it and take it for its
    // own.
    brown->actionControl.Reset();
    melee.EndAttack();
  }
  victim->moveTrack.SetCount(0);
  kinds[0].actionList.Remove(strikeHeld.Get());
  player->surroundManager.targets.ReleaseAll();
}

// A striking melee part keeps its slot's place on the victim: standing in
// it, it strikes on; when the victim moves off, the place moves with it and
// the part, now outside, plans its way back to the slot.
TEST_F(SurroundTaking, AStrikingMeleePartWhoseVictimMovesOffGoesBackToItsSlot) {
  InstallPlayerSurroundCalls();
  TMinionE* brown = Minion(0, 12, 10);
  TMinionBehavior owner;
  owner.character = brown;
  TMeleeMBC melee;
  melee.owner = &owner;
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  ASSERT_EQ(melee.BeginAttack(onVictim), 0);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  ASSERT_GE(melee.slotIndex, 0);
  TSurroundSlot* slot = record->surroundSlots.GetSlot(melee.slotIndex);
  const int32_t held = melee.slotIndex;
  // A copy, because the slot's own position changes when the victim moves and the test compares
  // the two.
  const TEVector3 place = slot->position;
  TKZTransform standing = brown->GetWorldTransform();
  standing.position = place;
  brown->SetWorldTransform(standing, true);
  // The minion was set down in its slot by hand; its planned move is dropped too, or it would
  // still count as being on its way.
  ResetMovementToIdle(brown->GetMovementController());
  melee.state = TMeleeMBC::kStriking;
  melee.Update();
  EXPECT_EQ(melee.state, TMeleeMBC::kStriking) << "in its slot it strikes on";
  EXPECT_TRUE(brown->IsMovementIdle());

  TKZTransform moved = victim->GetWorldTransform();
  moved.position.x += 3.0f;
  // The part is not told of the move. Its update compares the victim's place, moves the slot along
  // and finds the minion some 3 m outside, so it goes from striking back to approaching with the
  // same slot index.
  victim->SetWorldTransform(moved, true);
  melee.Update();
  EXPECT_GT(slot->position.x, place.x + 2.0f) << "the place follows the victim";
  EXPECT_EQ(melee.state, TMeleeMBC::kApproaching);
  EXPECT_EQ(melee.slotIndex, held) << "its own slot, planned again";
  EXPECT_FALSE(brown->IsMovementIdle()) << "on its way back";
  melee.EndAttack();
  player->surroundManager.targets.ReleaseAll();
}

// A melee part put out of its slot with no other slot to take ends its
// attack as failed (state 5, nothing held), and the brown attack goes to
// the ring.
TEST_F(SurroundTaking, AMeleePartPutOutWithNoSlotLeftFailsAndTheAttackGoesToTheRing) {
  InstallPlayerSurroundCalls();
  // Gives the victim's record a ring, so the attack has somewhere to go when no melee slot is
  // left.
  victimKind.task.surroundQueueRadius = 4.0f;
  TMinionE* brown = Minion(0, 12, 10);
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  auto* attack = static_cast<TAttackPT*>(Tasks().FindOrCreateTask(TAttackPT::kKind, onVictim));
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->AddMinion(brown), 0);
  TBrownAttackMB behavior;
  // The behaviour takes its character at Reset, before Start claims anything for it.
  behavior.Reset(brown);
  ASSERT_EQ(behavior.Start(brown), 0);
  ASSERT_EQ(behavior.attackState, TBrownAttackMB::kMelee);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  const int32_t held = behavior.melee.slotIndex;
  ASSERT_GE(held, 0);
  // The clock is moved on so that the lock-out times written next are real moments and do bar
  // their slots.
  world.SimulateTick(world.GetCurrentTime() + 1000000);
  for (int32_t i = 0; i < record->surroundSlots.GetCount(); ++i)
    if (i != held) record->surroundSlots.GetSlot(i)->lockOutTime = record->Now();
  TMinionE* other = Minion(0, 30, 30);
  // The only slot not locked now belongs to another minion. The part has lost its own and can take
  // no other, which is the one way to the failed state tried here.
  record->surroundSlots.GetSlot(held)->SetOccupant(other);
  behavior.melee.Update();
  EXPECT_EQ(behavior.melee.state, TMeleeMBC::kFailed);
  EXPECT_EQ(behavior.melee.engaged, 0);
  EXPECT_EQ(behavior.melee.slotIndex, -1);
  EXPECT_EQ(behavior.melee.surroundRecord.Get(), nullptr);
  // The failure becomes visible to the attack at its next update: it finds the melee part not
  // engaged and begins the ring part in its place.
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.attackState, TBrownAttackMB::kEncircling);
  EXPECT_TRUE(behavior.encircle.engaged) << "on the ring";
  // Emptied by hand, since the slot was also filled by hand and nothing else would let the other
  // minion go.
  record->surroundSlots.GetSlot(held)->SetOccupant(nullptr);
  behavior.Stop();
  attack->RemoveMinion(brown);
  player->surroundManager.targets.ReleaseAll();
}

// A ring part runs to a ring slot of the victim's record at half the run
// speed with a short search; arrived, it turns to the victim when facing
// more than 0.2 rad off it and else idles; standing, it stays within half a
// metre of its slot and moves again beyond. An unreachable slot is left,
// barred for a while, for another; suspended it does nothing, resumed it
// moves again, and a resume without a slot to take ends it.
TEST_F(SurroundTaking, ARingPartRunsToItsSlotFacesTheVictimAndKeepsToTheSlot) {
  InstallPlayerSurroundCalls();
  RegisterActionClasses();
  TMinionE* brown = Minion(0, 12, 10);
  TMinionBehavior owner;
  owner.character = brown;
  TEncircleMBC ring;
  ring.owner = &owner;
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  // Beginning claims a slot from the record's queue slots, not from the surround slots the melee
  // part uses, so the two kinds of places are counted separately.
  ASSERT_EQ(ring.Begin(onVictim), 0);
  EXPECT_EQ(ring.state, TEncircleMBC::kMoving);
  EXPECT_EQ(ring.engaged, 1);
  ASSERT_GE(ring.slotIndex, 0);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  EXPECT_EQ(record->queueSlots.GetSlot(ring.slotIndex)->occupant, brown);
  TMovementController* controller = brown->GetMovementController();
  ASSERT_FALSE(brown->IsMovementIdle());
  // Speed and both search limits are set with the move itself, so they are read from the
  // controller while the move is planned.
  EXPECT_EQ(controller->direct.speed, kinds[0].runSpeed * 0.5f);
  EXPECT_EQ(controller->search.search.maximumCost, TEncircleMBC::kSearchCostLimit);
  EXPECT_EQ(controller->search.search.otherGoalLimit, TEncircleMBC::kSearchOtherNodeLimit);
  // On its way, a victim that moves along one axis only re-plans the move.
  {
    TKZTransform moved = victim->GetWorldTransform();
    moved.position.x += 0.5f;
    victim->SetWorldTransform(moved, true);
    ring.Update();
    EXPECT_EQ(ring.state, TEncircleMBC::kMoving) << "planned again, not stopped";
    EXPECT_EQ(ring.lastTargetPosition.x, moved.position.x);
    EXPECT_FALSE(brown->IsMovementIdle());
  }

  // Arrived at the slot, facing the victim by the angle off it.
  TQueueSlot* slot = record->queueSlots.GetSlot(ring.slotIndex);
  const TEVector3 at = victim->GetWorldTransform().position;
  // Both transforms are written, as the places of a character are read from either one; changing
  // only one would leave the minion half moved.
  brown->worldTransform.position = brown->layerTransform.position = slot->position;
  // The angle from the slot to the victim in the ground plane. Adding the case's offset turns the
  // minion that far off it: 0.1 rad is within the allowed 0.2 and queues nothing, 0.3 is beyond
  // and queues a turn.
  const float toward = std::atan2(at.z - slot->position.z, at.x - slot->position.x);
  struct Facing {
    float off;
    bool turns;
  };
  for (const Facing& f : {Facing{0.1f, false}, Facing{0.3f, true}}) {
    SCOPED_TRACE(f.off);
    ring.state = TEncircleMBC::kMoving;
    brown->actionControl.Reset();
    brown->motion.worldFacing = {std::cos(toward + f.off), 0.0f, std::sin(toward + f.off)};
    ResetMovementToIdle(controller);
    // Set after the reset, since an idle controller means two different things: with arrived set
    // the slot was reached, without it the move failed. The later part of this test relies on the
    // second.
    controller->arrived = 1;
    ring.Update();
    EXPECT_EQ(ring.state, TEncircleMBC::kStanding);
    EXPECT_EQ(brown->actionControl.GetQueueCount() > 0, f.turns);
  }
  brown->actionControl.Reset();
  ring.Update();
  EXPECT_EQ(ring.state, TEncircleMBC::kStanding) << "in its slot";
  EXPECT_TRUE(brown->IsMovementIdle());
  // Moved along x only, so the distance to the slot is the number itself: 0.49 m is tolerated and
  // 0.51 m starts a new move.
  brown->worldTransform.position.x = brown->layerTransform.position.x = slot->position.x + 0.49f;
  ring.Update();
  EXPECT_EQ(ring.state, TEncircleMBC::kStanding) << "within half a metre";
  brown->worldTransform.position.x = brown->layerTransform.position.x = slot->position.x + 0.51f;
  ring.Update();
  EXPECT_EQ(ring.state, TEncircleMBC::kMoving) << "beyond half a metre it moves again";
  EXPECT_FALSE(brown->IsMovementIdle());

  // The move ends without arriving: the slot is left, barred, for another.
  world.SimulateTick(world.GetCurrentTime() + 1000000);
  ASSERT_GT(record->Now(), 0);
  const int32_t first = ring.slotIndex;
  // Idle and not arrived, which an active part would take for a failed move. Suspended, it must
  // keep its slot and leave that for later.
  ResetMovementToIdle(controller);
  ring.Suspend();
  ring.Update();
  EXPECT_EQ(ring.slotIndex, first) << "suspended it does nothing";
  ring.Resume();
  EXPECT_EQ(ring.state, TEncircleMBC::kMoving);
  EXPECT_FALSE(brown->IsMovementIdle()) << "resumed it moves again";
  // Once more idle without arriving, now with the part active: it leaves the slot, blocks it from
  // the present time and claims another one.
  ResetMovementToIdle(controller);
  ring.Update();
  ASSERT_GE(ring.slotIndex, 0);
  EXPECT_NE(ring.slotIndex, first);
  EXPECT_EQ(record->queueSlots.GetSlot(first)->occupant, nullptr);
  EXPECT_FALSE(record->queueSlots.GetSlot(first)->IsAvailable(record->Now()));
  EXPECT_EQ(ring.state, TEncircleMBC::kMoving);

  // Suspended while its slot is taken from it and none is left: the resume
  // ends it with nothing held.
  ring.Suspend();
  const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
  // Leaves the slot through the same call the part uses, which also resets the part's own index.
  // Then every slot is blocked, so the resume has nothing to claim.
  calls.leaveRingSlot(record, &ring.slotIndex);
  for (int32_t i = 0; i < record->queueSlots.GetCount(); ++i)
    record->queueSlots.GetSlot(i)->blockedTime = std::max<int64_t>(1, record->Now());
  TMinionE* other = Minion(0, 30, 30);
  // Slot 0 is given to another minion to show that a refused claim is not mistaken for index 0; a
  // part that left that slot on its way out would throw the other minion off.
  record->queueSlots.GetSlot(0)->occupant = other;
  ring.Resume();
  EXPECT_EQ(ring.state, TEncircleMBC::kIdle);
  EXPECT_EQ(ring.slotIndex, -1) << "a claim refused holds no slot";
  EXPECT_EQ(record->queueSlots.GetSlot(0)->occupant, other) << "and leaves no other minion's";
  record->queueSlots.GetSlot(0)->occupant = nullptr;
  EXPECT_EQ(ring.engaged, 0);
  EXPECT_EQ(ring.surroundRecord.Get(), nullptr);
  EXPECT_EQ(ring.target.entity.Get(), nullptr);
  EXPECT_TRUE(brown->IsMovementIdle());
  brown->actionControl.Reset();
  player->surroundManager.targets.ReleaseAll();
}

}  // namespace

namespace {

// The flag button's command, as the control's tick executes it: a guard task
// ahead of the avatar with the following minions, none while flags are off.
TEST_F(GuardTasks, TheFlagButtonPlantsAGuardTaskWithTheFollowingMinions) {
  // The avatar is made the leader because the command places the guard task ahead of it.
  auto* avatar = PlaceKind<TAvatarE>(&kinds[0], 16, 16);
  player->SetLeader(avatar);
  TMinionE* following = Minion(0, 10, 10);
  TMinionE* idle = Minion(1, 11, 10);
  for (TMinionE* m : {following, idle}) player->AddMember(m);
  // Only the command state separates the two minions: the button takes those that follow, and the
  // one with no command stays where it is.
  following->commandState = TMinionE::kCommandFollow;
  idle->commandState = TMinionE::kCommandNone;
  RegisterClientCommandClasses();
  TERef press;
  NewClientCommand<TSpawnFlagCommand>(press);
  // The command is still answered with true when flags are not allowed. It counts as dealt with,
  // so the answer does not tell whether a task was made.
  player->permissions[2] = 0;
  EXPECT_TRUE(player->control.ExecuteCommand(static_cast<TKZClientCommand*>(press.Get())));
  EXPECT_EQ(Tasks().GetTaskCount(), 0) << "flags not allowed";
  player->permissions[2] = 1;
  EXPECT_TRUE(player->control.ExecuteCommand(static_cast<TKZClientCommand*>(press.Get())));
  ASSERT_EQ(Tasks().GetTaskCount(), 1);
  TPlayerTask* task = Tasks().GetTask(0);
  EXPECT_EQ(task->GetKind(), 2);
  EXPECT_EQ(task->GetMinionCount(), 1);
  EXPECT_EQ(following->task.Get(), task);
  EXPECT_EQ(idle->task.Get(), nullptr);
  EXPECT_EQ(task->statusReport, 1);
  // A reference of the test's own, so the flag can still be looked at after the tasks have let it
  // go.
  TERef flag(static_cast<TGuardPT*>(task)->GetFlag());
  ASSERT_NE(flag.Get(), nullptr);
  EXPECT_EQ(flag.As<TFlagIE>()->task.Get(), task);
  EXPECT_TRUE(flag.As<TFlagIE>()->IsActive()) << "planted in the world";

  // Let go while the sweep stick steers it, the flag hands its minions back
  // to the sweep; with the stick at rest nothing happens.
  player->control.focusTarget = flag;
  // The stick's squared length is what is compared with 0.1: 0.2 x 0.2 + 0.2 x 0.2 = 0.08 is too
  // little, and (1, 0) gives 1.
  player->control.sweepStick = {0.2f, 0.2f};
  player->control.ReleaseFocus();
  EXPECT_EQ(following->task.Get(), task) << "0.08 is not above 0.1";
  player->control.focusTarget = flag;
  player->control.sweepStick = {1.0f, 0.0f};
  // Set so that its return to 0 shows that letting go also lifts the suppression of the sweep.
  player->control.sweepSuppressed = 1;
  player->control.ReleaseFocus();
  EXPECT_EQ(following->task.Get(), nullptr);
  EXPECT_EQ(following->commandState, TMinionE::kCommandSweep);
  EXPECT_EQ(player->sweepActive, 1);
  EXPECT_EQ(player->control.sweepSuppressed, 0);
  // The minion goes back on a guard task so that the detaching below has a minion and a flag to
  // let go.
  ASSERT_EQ(Tasks().AssignMinion(task->target, 2, following, 1), 0);

  // Leaving the world, the player's tasks let their minions and flags go:
  // nothing holds the player or its tasks in a circle.
  Tasks().DetachAll();
  EXPECT_EQ(Tasks().GetTaskCount(), 0);
  EXPECT_EQ(following->task.Get(), nullptr);
  EXPECT_EQ(flag.As<TFlagIE>()->task.Get(), nullptr);
  EXPECT_EQ(flag.As<TFlagIE>()->owner.Get(), nullptr);
  EXPECT_FALSE(flag.As<TFlagIE>()->IsActive());
  // Members point to the player through their group and the player lists its members, so both
  // sides are cleared by hand, and the leader with them; otherwise they would keep each other
  // alive after the test.
  ClearEntityMembers(&player->members);
  player->leader.ReleaseRef();
}

}  // namespace

namespace {

// Each minion's forced list holds its task's one behaviour, made by its
// class id: the first at an obelisk stands, the later ones dance; leaving
// empties it.
TEST_F(PlayerTasks, TasksForceTheirBehavioursByClass) {
  // The tasks create their behaviours from a class id alone, so the classes have to be registered
  // first or there would be nothing to force.
  RegisterMinionBehaviorClassTable();
  TMinionE* idle = Minion(0, 10, 10);
  ASSERT_EQ(Tasks().AssignMinion(At(2.0f, 2.0f), 39, idle, 1), 0);
  ASSERT_EQ(idle->behaviorManager.forced.GetCount(), 1);
  EXPECT_EQ(idle->behaviorManager.forced.GetItem(0)->GetClassId(), TLockIdlePT::kLockIdleBehaviorClassId);
  Tasks().GetTask(0)->RemoveMinion(idle);
  EXPECT_EQ(idle->behaviorManager.forced.GetCount(), 0);

  TERef obelisk;
  obelisk.Adopt(new TPossessionObeliskOE);
  TMoveTarget onIt;
  onIt.entity = obelisk;
  // Two minions on the obelisk, well below any activation: which behaviour each gets depends on
  // the order of joining and not on the stone being active.
  TMinionE* first = Minion(0, 11, 10);
  TMinionE* second = Minion(0, 12, 10);
  ASSERT_EQ(Tasks().AssignMinion(onIt, 38, first, 1), 0);
  ASSERT_EQ(Tasks().AssignMinion(onIt, 38, second, 1), 0);
  ASSERT_EQ(first->behaviorManager.forced.GetCount(), 1);
  EXPECT_EQ(first->behaviorManager.forced.GetItem(0)->GetClassId(), TPossessionObeliskPT::kStandBehaviorClassId);
  ASSERT_EQ(second->behaviorManager.forced.GetCount(), 1);
  EXPECT_EQ(second->behaviorManager.forced.GetItem(0)->GetClassId(), TPossessionObeliskPT::kDanceBehaviorClassId);
  // The forced behaviour is tied to its minion as soon as it is listed, before it ever runs.
  EXPECT_EQ(static_cast<TCBehavior*>(second->behaviorManager.forced.GetItem(0))->character, second);
}

}  // namespace

namespace {

// Guarding the avatar: every free minion on a flagless guard task around the
// avatar, which then refuses others; asked again, the old task lets them go
// and a new one around the avatar takes them.
TEST_F(GuardTasks, GuardingTheAvatarTakesTheFreeMinionsOnAFlaglessTask) {
  auto* avatar = PlaceKind<TAvatarE>(&kinds[0], 16, 16);
  player->SetLeader(avatar);
  TMinionE* free = Minion(0, 10, 10);
  TMinionE* busy = Minion(1, 11, 10);
  for (TMinionE* m : {free, busy}) player->AddMember(m);
  // Gives one member work beforehand, since the avatar guard collects only members without a task.
  ASSERT_EQ(Tasks().AssignMinion(At(3.0f, 3.0f), 33, busy, 1), 0);
  Tasks().GuardAvatar();
  auto* guard = Tasks().avatarGuardTask.As<TGuardPT>();
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->flagless, 1);
  EXPECT_EQ(guard->GetFlag(), nullptr);
  EXPECT_EQ(guard->avatarGuard, 1);
  EXPECT_EQ(free->task.Get(), guard);
  EXPECT_EQ(busy->GetPlayerTaskId(), 1) << "a minion on a task stays there";
  EXPECT_EQ(guard->target.x, avatar->GetWorldTransform().position.x);
  EXPECT_EQ(Tasks().AssignMinion(guard->target, 2, busy, 1), -1) << "the avatar guard takes no others";
  // The id is kept because the pointer will not do: the second call makes a new task, while the
  // first one, now empty, can still be read through guard.
  const int32_t first = guard->id;
  Tasks().GuardAvatar();
  EXPECT_EQ(guard->GetMinionCount(), 0);
  ASSERT_NE(Tasks().avatarGuardTask.Get(), nullptr);
  EXPECT_NE(Tasks().avatarGuardTask.As<TGuardPT>()->id, first);
  EXPECT_EQ(free->task.Get(), Tasks().avatarGuardTask.Get());
  ClearEntityMembers(&player->members);
  player->leader.ReleaseRef();
}

}  // namespace

namespace {

// What a minion asks of its task: nothing of what is no task.
TEST_F(PlayerTasks, TheMinionsTaskCallsAnswerNothingForWhatIsNoTask) {
  const TMinionTaskCalls& calls = GetMinionTaskCalls();
  TERef plain;
  // An object that is no task at all. The minion holds its task as a plain object, so each call
  // has to check the type itself and answer -1, or level 0 for the champion.
  plain.Adopt(new TEObject);
  EXPECT_EQ(calls.kind(nullptr), -1);
  EXPECT_EQ(calls.kind(plain.Get()), -1);
  EXPECT_EQ(calls.taskId(plain.Get()), -1);
  EXPECT_EQ(calls.releaseMinion(plain.Get(), nullptr), -1);
  EXPECT_EQ(calls.championLevel(plain.Get(), 0), 0);
  ScriptedTask* task = Scripted(At(1.0f, 1.0f));
  task->championLevels[2] = 3;
  EXPECT_EQ(calls.kind(task), 29);
  EXPECT_EQ(calls.taskId(task), task->id);
  EXPECT_EQ(calls.championLevel(task, 2), 3);
  // There are four colours with indexes 0 to 3, so 4 is past the end and must answer 0 without
  // reading the levels.
  EXPECT_EQ(calls.championLevel(task, 4), 0);
}

// A bully task holds only while its target still asks the player for the
// bully kind: a character that offers nothing ends it.
TEST_F(PlayerTasks, ABullyTaskOnACharacterThatOffersNothingIsNoLongerValid) {
  TCharacterE* target = PlaceKind(&kinds[3], 20, 20);
  TMoveTarget onIt;
  SetMoveTargetEntity(target, &onIt);
  TMinionE* minion = Minion(0, 10, 10);
  // The assignment succeeds although the character offers nothing; whether the target still holds
  // is asked by the update, which then removes the minion and drops the task in the same call.
  ASSERT_EQ(Tasks().AssignMinion(onIt, 41, minion, 1), 0);
  EXPECT_FALSE(Tasks().GetTask(0)->IsTargetValid());
  Tasks().UpdateTasks(1000);
  EXPECT_EQ(Tasks().GetTaskCount(), 0) << "its minion removed, the task done";
  EXPECT_EQ(minion->task.Get(), nullptr);
}

// The lowest kind is looked for in every slot, the first one too.
TEST(SurroundSlots, TheLowestKindCountsEverySlotAndPutsHigherKindsOut) {
  TCharacterR brownKind, redKind;
  brownKind.minionColour = TMinionE::kBrown;
  redKind.minionColour = TMinionE::kRed;
  TERef brown, red;
  brown.Adopt(new TMinionE);
  red.Adopt(new TMinionE);
  ASSERT_EQ(brown.As<TMinionE>()->BindResource(&brownKind), 0);
  ASSERT_EQ(red.As<TMinionE>()->BindResource(&redKind), 0);
  TSurroundTarget target;
  TSurroundSettings settings;
  settings.slots = 2;
  target.LaySlots(settings, 0.7f);
  // The brown sits in slot 0 on purpose. A search that began at slot 1 would see only the red,
  // take red for the lowest kind and keep it.
  target.surroundSlots.GetSlot(0)->SetOccupant(brown.As<TMinionE>());
  target.surroundSlots.GetSlot(1)->SetOccupant(red.As<TMinionE>());
  // Working out the lowest kind also puts out every occupant of a higher one, so this is more than
  // a read: the red loses its slot here.
  target.RecomputeLowestKind();
  EXPECT_EQ(target.lowestKind, TMinionE::kBrown);
  EXPECT_EQ(target.surroundSlots.GetSlot(1)->occupant, nullptr);
  EXPECT_EQ(target.surroundSlots.GetSlot(0)->occupant, brown.As<TMinionE>());
  target.surroundSlots.GetSlot(0)->SetOccupant(nullptr);
}

}  // namespace

namespace {

// A derived flag behaviour, known through its registered base.
class BrownFlagStandIn : public FlagStandIn {
  // Has an id of its own, so a search for the exact flag behaviour id would miss it; it can be
  // recognised only through its base class.
  TE_CLASS_INFO(BrownFlagStandIn, FlagStandIn, 0x46a014)
};

TEST_F(PlayerTasks, CreatingAKindAnswersZeroWithTheTaskOrMinusOneLeavingTheSlot) {
  TERef out;
  // The kind's class decides the object, and kind 2 gives the guard task. The second call has no
  // class to make, and it must not clear the caller's reference on its way out.
  EXPECT_EQ(TPlayerTaskManager::CreateTaskOfKind(2, out), 0);
  ASSERT_NE(out.Get(), nullptr);
  EXPECT_EQ(out->GetClassId(), TGuardPT::kClassId);
  EXPECT_EQ(TPlayerTaskManager::CreateTaskOfKind(6, out), -1);
  EXPECT_EQ(out->GetClassId(), TGuardPT::kClassId) << "left as it was";
}

// The attack task is made by its id; a joining minion takes the task's
// target as its attack target, a leaving one loses it; a kicking task drops
// a minion idle for more than half a second.
TEST_F(PlayerTasks, AnAttackTaskHandsItsTargetToItsMinionsAndKicksIdleOnesWhenArmed) {
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(TAttackPT::kClassId, made), 0);
  auto* attack = made.As<TAttackPT>();
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->GetKind(), 4);
  TERef byKind;
  ASSERT_EQ(TPlayerTaskManager::CreateTaskOfKind(4, byKind), 0) << "the attack kind makes the attack task";
  EXPECT_STREQ(byKind->GetClassName(), "TAttackPT");
  {
    // A damage object of no resource does not arm the kick.
    TERef object;
    object.Adopt(new TDamageOE);
    TERef other;
    ASSERT_EQ(CreateObjectByClassId(TAttackPT::kClassId, other), 0);
    TMoveTarget atObject;
    atObject.entity = object.Get();
    // Initialised on the object without being attached or listed, as whether idle minions are
    // kicked is settled at Init from the target alone.
    other.As<TAttackPT>()->Init(6, atObject);
    EXPECT_EQ(other.As<TAttackPT>()->kickIdle, 0);
  }
  ASSERT_EQ(attack->Init(5, At(4.0f, 6.0f)), 0);
  EXPECT_EQ(attack->kickIdle, 0) << "a place kicks no one";
  attack->Attach(&Tasks());
  TMinionE* minion = Minion(0, 10, 10);
  ASSERT_EQ(attack->AddMinion(minion), 0);
  EXPECT_EQ(minion->task.Get(), attack);
  EXPECT_EQ(minion->attackTarget.x, 4.0f);
  EXPECT_EQ(minion->attackTarget.z, 6.0f);
  // 600000 is longer than the half second allowed, so the minion is kept only because kicking is
  // off.
  EXPECT_TRUE(attack->KeepsMinion(minion, 600000)) << "not kicking";
  attack->kickIdle = 1;
  // Exactly the allowed time still keeps the minion; one microsecond more does not.
  EXPECT_TRUE(attack->KeepsMinion(minion, TAttackPT::kKickIdleTime));
  EXPECT_FALSE(attack->KeepsMinion(minion, TAttackPT::kKickIdleTime + 1));
  attack->RemoveMinion(minion);
  EXPECT_EQ(minion->task.Get(), nullptr);
  EXPECT_EQ(minion->attackTarget.entity.Get(), nullptr);
  EXPECT_EQ(minion->attackTarget.x, kMoveTargetUnset);
  EXPECT_EQ(attack->GetMinionCount(), 0);
  // The task was attached but never listed, so the manager's own clean-up would not reach it.
  attack->Detach();
}

// Removing a minion a task does not hold changes nothing of the minion: its
// own task, command state and task target stay (a minion that died while
// being let go is removed once).
TEST_F(PlayerTasks, RemovingAMinionATaskDoesNotHoldLeavesTheMinionAsItWas) {
  TMinionE* minion = Minion(0, 10, 10);
  ScriptedTask* other = Scripted(At(1.0f, 1.0f));
  ScriptedTask* own = Scripted(At(2.0f, 2.0f));
  ASSERT_EQ(own->AddMinion(minion), 0);
  // Written by hand so that a wrongly thorough removal would be seen clearing it.
  AssignMoveTarget(&minion->taskTarget, own->target);
  // The other task has no slot for this minion and must stop there. Going on would clear the task,
  // the state and the target that belong to the minion's own task.
  other->RemoveMinion(minion);
  EXPECT_EQ(minion->task.Get(), own);
  EXPECT_EQ(minion->commandState, TMinionE::kCommandRefollow);
  EXPECT_EQ(minion->taskTarget.x, 2.0f);
}

TEST_F(GuardTasks, ABearersDerivedFlagBehavioursAreRememberedToo) {
  // Registration is what makes the base known for the class id, and the guard's search asks for
  // the base.
  RegisterObjectClass<BrownFlagStandIn>();
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  TMinionE* minion = Minion(0, 9, 9);
  TERef brown;
  brown.Adopt(new BrownFlagStandIn);
  // Listed before the minion joins, since joining makes it the bearer and its flag behaviours are
  // gathered at that moment.
  minion->behaviorManager.behaviors.Add(brown.Get());
  ASSERT_EQ(guard->AddMinion(minion), 0);
  ASSERT_EQ(guard->bearer.Get(), minion);
  ASSERT_EQ(guard->bearerBehaviors.GetCount(), 1);
  EXPECT_EQ(guard->bearerBehaviors.GetItem(0), brown.Get());
  minion->behaviorManager.behaviors.SetCount(0);
  guard->ReleaseBearer();
}

TEST_F(SurroundTaking, OfTwoQueueSlotsAsNearTheFirstIsTaken) {
  TSurroundTarget* target = Target();
  ASSERT_GT(target->queueSlots.GetCount(), 2);
  // Straight along +z from the target: the first and the last slot lie
  // mirrored about the z axis, as near as each other.
  TMinionE* waiting = Minion(0, 20, 60);
  // On a tie the lower index stays: a later slot replaces the best so far only when it is strictly
  // nearer.
  EXPECT_EQ(target->FindNearestQueueSlot(waiting), 0);
}

// ---- Attack behaviours --------------------------------------------------------------

// A brown minion on an attack task at the victim: its attack claims a melee
// slot; the victim leaving the world ends it within the tick.
TEST_F(SurroundTaking, ABrownAttackHoldsAMeleeSlotAndEndsWithinATickOnceItsVictimIsGone) {
  InstallPlayerSurroundCalls();
  kinds[0].defaultWeaponRange = 6.0f;  // reaches the victim from its 5 m slots
  TMinionE* brown = Minion(0, 12, 10);
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  TAttackPT* attack = static_cast<TAttackPT*>(Tasks().FindOrCreateTask(TAttackPT::kKind, onVictim));
  ASSERT_NE(attack, nullptr) << "the attack kind makes its task";
  ASSERT_EQ(attack->AddMinion(brown), 0);
  // Joining the task has already given the minion its attack target, which the behaviour starts
  // from.
  ASSERT_EQ(brown->attackTarget.entity.Get(), victim);

  TBrownAttackMB behavior;
  behavior.Reset(brown);
  ASSERT_EQ(behavior.Start(brown), 0);
  EXPECT_EQ(behavior.attackTask, attack);
  EXPECT_EQ(behavior.attackState, TBrownAttackMB::kMelee);
  // A brown chases a victim that moves off; the red attack starts its melee part in the plain
  // mode.
  EXPECT_EQ(behavior.melee.mode, TMeleeMBC::kModeChase);
  ASSERT_GE(behavior.melee.slotIndex, 0);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  EXPECT_EQ(record->surroundSlots.GetSlot(behavior.melee.slotIndex)->occupant, brown);
  EXPECT_EQ(behavior.GetIdlePriority(), 64);

  behavior.Update(0, 0);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  // Ended behind the attack's back, which the next update must take as a reason to go to the ring
  // and not to finish.
  behavior.melee.EndAttack();
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.attackState, TBrownAttackMB::kEncircling) << "an ended melee goes back to the ring";
  ASSERT_TRUE(behavior.encircle.engaged);
  ASSERT_EQ(behavior.encircle.state, TEncircleMBC::kMoving);
  ASSERT_FALSE(brown->IsMovementIdle()) << "moving to its ring slot";
  // Updates the ring part alone, so that the attack has no chance to go back to the melee in the
  // same step.
  behavior.encircle.Update();
  EXPECT_TRUE(behavior.encircle.engaged) << "a ring move under way goes on";
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.attackState, TBrownAttackMB::kMelee) << "from the ring the melee begins again";
  // Clearing the active flag is how the victim leaves the world here. One update has to finish the
  // attack and clear the minion's target, and the flag is set again afterwards for the clean-up.
  victim->flags &= ~TKZEntity::kFlagActive;
  behavior.Update(0, 0);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.attackState, TBrownAttackMB::kVictimLost);
  EXPECT_EQ(brown->attackTarget.entity.Get(), nullptr) << "the forced target cleared";
  victim->flags |= TKZEntity::kFlagActive;
  behavior.Stop();
  EXPECT_EQ(behavior.held.Get(), nullptr);
  EXPECT_EQ(behavior.melee.slotIndex, -1);
  attack->RemoveMinion(brown);
}

// Without an attack task no attack starts; a task taken away ends a
// running one on its next update.
TEST_F(SurroundTaking, AnAttackNeedsItsAttackTaskAndEndsWhenItGoes) {
  InstallPlayerSurroundCalls();
  kinds[1].defaultWeaponRange = 6.0f;
  TMinionE* red = Minion(1, 12, 10);
  TRedAttackMB behavior;
  behavior.Reset(red);
  EXPECT_EQ(behavior.Start(red), -1);
  // Stop is called after a refused start as well and has to cope with having nothing to release.
  behavior.Stop();
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  auto* attack = static_cast<TAttackPT*>(Tasks().FindOrCreateTask(TAttackPT::kKind, onVictim));
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->AddMinion(red), 0);
  TRedAttackMB again;
  again.Reset(red);
  ASSERT_EQ(again.Start(red), 0);
  EXPECT_EQ(again.melee.mode, TMeleeMBC::kModePlain);
  EXPECT_EQ(again.attackState, TBrownAttackMB::kMelee);
  // The behaviour keeps its attack task from the start, so the update has to see that the minion
  // no longer belongs to it; both the finished and the stop-requested flag come with that.
  attack->RemoveMinion(red);
  again.Update(0, 0);
  EXPECT_TRUE(again.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(again.flags & TCBehavior::kFlagStopRequested);
  again.Stop();
}

// The green slot attack bids over the green's own attack while the task's
// target has a melee slot the green could take: not without a task, not
// while other greens hold every slot, nor while a brown holds one.
TEST_F(SurroundTaking, AGreenSlotAttackBidsWhileASlotIsFreeForIt) {
  InstallPlayerSurroundCalls();
  TMinionE* green = Minion(2, 12, 10);
  TGreenAttackMB behavior;
  behavior.Reset(green);
  EXPECT_EQ(behavior.GetIdlePriority(), 16) << "no task";
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  auto* attack = static_cast<TAttackPT*>(Tasks().FindOrCreateTask(TAttackPT::kKind, onVictim));
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->AddMinion(green), 0);
  // The bid rises from 16 to 81 although the behaviour was never started: it is worked out from
  // the minion's task and the record's slots each time it is asked.
  EXPECT_EQ(behavior.GetIdlePriority(), 81);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  // The slots taken are remembered so that exactly one of them can be freed again below.
  std::vector<int32_t> held;
  for (int32_t i = 0; i < record->surroundSlots.GetCount(); ++i) {
    int32_t index = -1;
    ASSERT_EQ(record->TakeNearestSlot(Minion(2, 30 + i, 30), &index), 0) << i;
    held.push_back(index);
  }
  EXPECT_EQ(behavior.GetIdlePriority(), 16) << "every slot held by its own colour";
  record->LeaveSlot(&held.back());
  EXPECT_EQ(behavior.GetIdlePriority(), 81) << "one slot free again";
  int32_t brownSlot = -1;
  // There is one free slot, and the brown takes it. That puts all the greens out and leaves most
  // slots empty, yet the bid falls to 16, because a green may not join a record whose lowest kind
  // is brown.
  ASSERT_EQ(record->TakeNearestSlot(Minion(0, 40, 30), &brownSlot), 0);
  EXPECT_EQ(behavior.GetIdlePriority(), 16) << "a brown puts the greens out and bars them";
  record->LeaveSlot(&brownSlot);
  EXPECT_EQ(behavior.GetRunningPriority(), 16) << "not engaged";
  attack->RemoveMinion(green);
}

// While encircling, a brown minion fights a second enemy at most the
// record's radius + 5 m from the victim; of two as near, the one perceived
// first.
TEST_F(SurroundTaking, ABrownSecondaryEnemyLiesWithinTheRecordRadiusAndFiveMetresOfTheVictim) {
  InstallPlayerSurroundCalls();
  TMinionE* brown = Minion(0, 12, 10);
  TMoveTarget onVictim;
  SetMoveTargetEntity(victim, &onVictim);
  auto* attack = static_cast<TAttackPT*>(Tasks().FindOrCreateTask(TAttackPT::kKind, onVictim));
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->AddMinion(brown), 0);
  TBrownAttackMB behavior;
  behavior.Reset(brown);
  ASSERT_EQ(behavior.Start(brown), 0);
  TSurroundTarget* record = nullptr;
  ASSERT_EQ(player->surroundManager.FindOrCreateTarget(onVictim, &record), 0);
  const float reach = record->radius + TBrownAttackMB::kSecondaryReach;
  const TEVector3 at = victim->GetWorldTransform().position;
  struct Case {
    float offset;
    bool eligible;
  };
  for (const Case& c : {Case{0.0f, true}, Case{0.01f, false}}) {
    SCOPED_TRACE(c.offset);
    TCharacterE* enemy = PlaceKind(&victimKind, 20, 20);
    // Set straight to a place on the z axis so that the distance to the victim is the reach
    // itself, or 0.01 m more. The bound is included: exactly at the reach the enemy is picked.
    enemy->worldTransform.position = {at.x, at.y, at.z + reach + c.offset};
    enemy->layerTransform.position = enemy->worldTransform.position;
    brown->interactionManager.partners.clear();
    // The victim is listed first and is nearest to itself, yet must not come out as its own second
    // enemy.
    brown->interactionManager.partners.push_back({TERef(victim), 0});
    brown->interactionManager.partners.push_back({TERef(enemy), 0});
    TMoveTarget picked;
    EXPECT_EQ(behavior.PickSecondaryEnemy(&picked), c.eligible);
    if (c.eligible) {
      EXPECT_EQ(picked.entity.Get(), enemy);
    }
  }
  brown->interactionManager.partners.clear();
  behavior.Stop();
  attack->RemoveMinion(brown);
}

// ---- Send behaviour ----------------------------------------------------------------

class SendRuns : public PlayerTasks {
 protected:
  void SetUp() override {
    PlayerTasks::SetUp();
    InstallMinionSendCalls();
    sendResource.Adopt(new TSendMBR);
    // A send is started only for a kind with this resource among its behaviour resources, and it
    // is taken out again before the kinds go.
    kinds[0].behaviorResources.resources.Add(sendResource.Get());
    minion = Minion(0, 12, 10);
  }
  void TearDown() override {
    kinds[0].behaviorResources.resources.SetCount(0);
    PlayerTasks::TearDown();
  }
  // A send from the origin along +x, with no aimed target, started.
  TSendMB* Started(const TEVector3& origin) {
    TMinionSendData data;
    data.origin = origin;
    data.direction = {1.0f, 0.0f, 0.0f};
    TERef made;
    EXPECT_EQ(GetMinionSendCalls().make(minion, data, made), 0);
    // The fixture keeps the send alive; the pointer returned is good until the next call replaces
    // it.
    send = made.Get();
    auto* behavior = send.As<TSendMB>();
    behavior->Reset(minion);
    EXPECT_EQ(behavior->Start(minion), 0);
    return behavior;
  }
  // Hides the base fixture's At(x, z) inside these tests: without arguments it gives the minion's
  // present place.
  TEVector3 At() const { return minion->GetWorldTransform().position; }
  TERef sendResource;
  TERef send;
  TMinionE* minion = nullptr;
};

// A line-up ending 2 m or more from the origin gives up; nearer, the
// minion runs out (no target aimed at).
TEST_F(SendRuns, ALineUpEndingTwoMetresFromTheOriginGivesUpNearerItRunsOut) {
  struct Case {
    float drift;
    int32_t step;
    bool finished;
  };
  for (const Case& c : {Case{2.0f, TSendMB::kDone, true}, Case{1.99f, TSendMB::kRunOut, false}}) {
    SCOPED_TRACE(c.drift);
    const TEVector3 at = At();
    // The minion stays where it is, as its movement is reset before the update. The distance to
    // the origin at the end of the line-up is therefore exactly the drift: 2.0 m gives up, 1.99 m
    // goes on.
    TSendMB* behavior = Started({at.x, at.y, at.z - c.drift});
    EXPECT_EQ(behavior->step, TSendMB::kLineUp);
    EXPECT_FALSE(minion->IsMovementIdle()) << "lining up beside the origin";
    EXPECT_EQ(minion->beingSent, 1);
    minion->ResetMovementToIdle();
    behavior->Update(0, 0);
    EXPECT_EQ(behavior->step, c.step);
    EXPECT_EQ((behavior->flags & TCBehavior::kFlagFinished) != 0, c.finished);
    if (c.step == TSendMB::kRunOut) {
      // The run's end is kept inside the world, so its x lies between 0 and the world's extent
      // however far the direction would lead.
      EXPECT_GE(behavior->runDestination.x, 0.0f);
      EXPECT_LE(behavior->runDestination.x, TSendMB::kWorldExtent);
      EXPECT_EQ(minion->sendBoostCount, 0) << "an unmounted minion is never boosted";
    }
    // Stop has to undo what the start did to the minion, both the being-sent mark and the hold,
    // also when the send had already given up.
    behavior->Stop();
    EXPECT_EQ(minion->beingSent, 0);
    EXPECT_EQ(minion->taskHolds, 0) << "the start's hold released";
    minion->ResetMovementToIdle();
  }
}

// The finish waits more than half a second of the minion's clock; a
// call-back finishes the send at the next update.
TEST_F(SendRuns, TheFinishTakesMoreThanHalfASecondAndACallBackEndsTheSendNextUpdate) {
  const TEVector3 at = At();
  TSendMB* behavior = Started({at.x, at.y, at.z - 1.0f});
  // The step and its start time are set by hand to look at the wait alone. Both updates pass a
  // time of 0, so only the minion's own clock counts: exactly the finish time is not enough, one
  // more is.
  behavior->step = TSendMB::kFinish;
  behavior->finishTime = minion->localTime;
  minion->localTime += TSendMB::kFinishTime;
  behavior->Update(0, 0);
  EXPECT_EQ(behavior->step, TSendMB::kFinish);
  minion->localTime += 1;
  behavior->Update(0, 0);
  EXPECT_EQ(behavior->step, TSendMB::kDone);
  behavior->Stop();

  TSendMB* again = Started({at.x, at.y, at.z - 1.0f});
  minion->commandState = TMinionE::kCommandSent;
  // The call-back only sets the step to done. The finished flag follows at the next update, by
  // which time the minion's sent state is cleared too.
  GetMinionSendCalls().abort(again);
  EXPECT_EQ(again->step, TSendMB::kDone);
  again->Update(0, 0);
  EXPECT_TRUE(again->flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(minion->commandState, TMinionE::kCommandNone);
  again->Stop();
  minion->ResetMovementToIdle();
}

// A dead minion, one on a task, or one without a send resource is never
// sent.
TEST_F(SendRuns, NoSendStartsForADeadMinionOrWithoutASendResource) {
  TMinionSendData data;
  TERef made;
  ASSERT_EQ(GetMinionSendCalls().make(minion, data, made), 0);
  auto* behavior = made.As<TSendMB>();
  behavior->Reset(minion);
  minion->dead = 1;
  EXPECT_EQ(behavior->Start(minion), -1);
  behavior->Stop();
  minion->dead = 0;
  // Removed after the send was made, so it is the start that looks for the resource again and
  // refuses.
  kinds[0].behaviorResources.resources.SetCount(0);
  EXPECT_EQ(behavior->Start(minion), -1);
  behavior->Stop();
  // Two refused starts, each followed by a stop, and still no hold: a start that took one before
  // refusing, or a stop that gave back one never taken, would show here.
  EXPECT_EQ(minion->taskHolds, 0);
}

// An aimed target the player does not take is still the send's: the
// approach does not drop it to run out looking for another.
TEST_F(SendRuns, AnAimedTargetIsKeptByTheApproach) {
  const TEVector3 at = At();
  TMinionSendData data;
  data.origin = {at.x, at.y, at.z - 1.0f};
  data.direction = {1.0f, 0.0f, 0.0f};
  // A bare place 6 m along x with no entity. It still counts as an explicit target, so the line-up
  // leads to the approach and not to the free run.
  data.target.position = {at.x + 6.0f, at.y, at.z};
  TERef made;
  ASSERT_EQ(GetMinionSendCalls().make(minion, data, made), 0);
  auto* behavior = made.As<TSendMB>();
  behavior->Reset(minion);
  ASSERT_EQ(behavior->Start(minion), 0);
  EXPECT_EQ(behavior->hasExplicitTarget, 1);
  minion->ResetMovementToIdle();
  behavior->Update(0, 0);
  ASSERT_EQ(behavior->step, TSendMB::kApproach);
  // Ends the approach short of the target. A send that forgot it had one would now fall back to
  // running out.
  minion->ResetMovementToIdle();
  behavior->Update(0, 0);
  EXPECT_NE(behavior->step, TSendMB::kRunOut);
  behavior->Stop();
  minion->ResetMovementToIdle();
}

// Without the player's send calls the send runs at its default speed; a
// dequeue that is not a start clears only a sent minion's command state.
TEST_F(SendRuns, ASendWithoutThePlayersCallsAndADequeueLeaveOtherStatesAlone) {
  const TMinionSendTargetCalls kept = GetMinionSendTargetCalls();
  SetMinionSendTargetCalls(TMinionSendTargetCalls{});
  const TEVector3 at = At();
  TSendMB* behavior = Started({at.x, at.y, at.z - 1.0f});
  ASSERT_NE(minion->GetMovementController(), nullptr);
  EXPECT_EQ(minion->GetMovementController()->direct.speed, 25.0f) << "the line-up at the default send speed";
  // Put back at once, since these calls are shared by everything that sends minions and are needed
  // only for the start just checked.
  SetMinionSendTargetCalls(kept);
  struct Case {
    int32_t state;
    int32_t reason;
    int32_t after;
  };
  // Both conditions have to hold for the state to change. A minion that refollows is left alone
  // for any reason, a sent one is left alone when the dequeue means that its behaviour starts, and
  // only a sent one dequeued for another reason goes back to no command.
  for (const Case& c : {Case{TMinionE::kCommandRefollow, 1, TMinionE::kCommandRefollow},
                        Case{TMinionE::kCommandSent, TCBehavior::kDequeuedStarted, TMinionE::kCommandSent},
                        Case{TMinionE::kCommandSent, 1, TMinionE::kCommandNone}}) {
    minion->commandState = c.state;
    behavior->OnDequeued(c.reason);
    EXPECT_EQ(minion->commandState, c.after) << c.state << " " << c.reason;
  }
  minion->commandState = TMinionE::kCommandNone;
  behavior->Stop();
  minion->ResetMovementToIdle();
}

// What a missile's blast dealt, and the minion's last multimedia event when
// it was dealt.
struct BlastSeen {
  // eventBefore is read at the moment of the blast, so it proves the order of impact and blast;
  // looking at the event list afterwards could not.
  int32_t calls = 0;
  int32_t eventBefore = -1;
  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  TEObject* source = nullptr;
  float fire = 0.0f;
};
// The damage dealer is set as a plain function with no object to carry along, so what it saw and
// which minion to look at pass through these globals. They are reset for each case and at the end
// of the test.
BlastSeen g_blast;
TMinionE* g_blastMinion = nullptr;
int32_t SeeBlast(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  ++g_blast.calls;
  const auto& events = g_blastMinion->multimedia.events;
  g_blast.eventBefore = events.empty() ? -1 : events.back().id;
  g_blast.sphere = *sphere;
  g_blast.source = event->source.Get();
  g_blast.fire = event->damage.channels[kChannelFire];
  return 0;
}
// The aimed object answers an attack with the set.
TTargetPrioritySet g_aimedSet;
TKZEntity* g_aimed = nullptr;
int32_t AnswerAimed(TKZEntity* target, TGroupE*, TCharacterE::TaskDetail* out) {
  // Only the one aimed object answers; anything else met on the way gives -1 and cannot draw the
  // minion to it. Interaction 4 is the attack task's kind.
  if (target != g_aimed) return -1;
  out->interaction = 4;
  out->prioritySet = &g_aimedSet;
  out->spawnRadius = 2.0f;
  return 0;
}

// A minion sent as a missile at an object it can attack is handed to the
// attack task there, shows its impact by the player's spell bracket (the
// avatar's tyranny class: 83 above the neutral band, 94 below, 93 within)
// and then blasts with its missile's radius and damage; a plain send at it
// neither shows the impact nor blasts.
TEST_F(SendRuns, AMissileShowsItsImpactByTheSpellBracketThenBlasts) {
  TERef aimedHeld;
  aimedHeld.Adopt(new TKZLocalEntity);
  auto* aimed = aimedHeld.As<TKZLocalEntity>();
  aimed->flags |= TKZEntity::kFlagActive;
  const TEVector3 at = At();
  aimed->worldTransform.position = {at.x + 1.0f, at.y, at.z};
  aimed->layerTransform.position = aimed->worldTransform.position;
  g_aimed = aimed;
  g_aimedSet.colourPriorities[0] = 2;
  // The earlier cases leave their attack task behind, and with several minions allowed the target
  // goes on accepting the next send.
  g_aimedSet.multipleMinions = 1;
  SetMinionObjectInteractionQuery(&AnswerAimed);
  g_blastMinion = minion;
  TCharacterE::SetAreaDamageDealer(&SeeBlast);
  auto* avatar = PlaceKind<TAvatarE>(&kinds[3], 30, 30);
  player->control.player = player;
  player->control.SetAvatar(avatar);
  TPlayerSpellSettingsLibrary library;
  struct Case {
    bool missile;
    bool library;
    float corruption;
    int32_t event;
  };
  // The plain send first: a missile's effect, once ended, stays listed until
  // the effect list's next update.
  for (const Case& c : {Case{false, true, 0.5f, -1}, Case{true, false, 0.0f, 93}, Case{true, true, 0.5f, 83},
                        Case{true, true, -0.5f, 94}, Case{true, true, 0.0f, 93}}) {
    SCOPED_TRACE(::testing::Message() << c.missile << " " << c.library << " " << c.corruption);
    player->control.spellManager.Bind(&player->control, c.library ? &library : nullptr);
    avatar->SetCorruptionOverride(c.corruption);
    minion->multimedia.events.clear();
    g_blast = BlastSeen{};
    if (c.missile) {
      TERef made(new TCMinionMissileEffect);
      // The reference built from the pointer adds its own to the one the new object starts with;
      // this gives the first one back, so that made holds the only one.
      made->Release();
      TDamageValues damage;
      damage.channels[kChannelFire] = 7.0f;
      // The damage values end with this block, while the blast comes later and still deals 7, so
      // the effect has to keep a copy and not the pointer.
      made.As<TCMinionMissileEffect>()->SetUpMissile({1.0f, 4.0f, &damage});
      TCEffectSetup setup;
      setup.count = -1;
      made.As<TCEffect>()->Setup(setup);
      minion->effects.AddEffect(made.As<TCEffect>());
    }
    TMinionSendData data;
    data.origin = {at.x, at.y, at.z - 1.0f};
    data.direction = {1.0f, 0.0f, 0.0f};
    data.target.entity = aimed;
    TERef made;
    ASSERT_EQ(GetMinionSendCalls().make(minion, data, made), 0);
    auto* behavior = made.As<TSendMB>();
    behavior->Reset(minion);
    ASSERT_EQ(behavior->Start(minion), 0);
    EXPECT_EQ(behavior->missile != nullptr, c.missile);
    minion->ResetMovementToIdle();
    behavior->Update(0, 0);
    ASSERT_EQ(behavior->step, TSendMB::kApproach);
    behavior->Update(0, 0);
    EXPECT_EQ(behavior->step, TSendMB::kDone) << "handed over at the object";
    ASSERT_NE(minion->task.Get(), nullptr);
    EXPECT_TRUE(minion->task->IsKindOf(TAttackPT::kClassId));
    bool shown = false;
    for (const auto& event : minion->multimedia.events) shown = shown || event.id == 83 || event.id == 93 || event.id == 94;
    if (c.missile) {
      EXPECT_EQ(g_blast.calls, 1);
      EXPECT_EQ(g_blast.eventBefore, c.event) << "the impact shows before the blast";
      EXPECT_EQ(g_blast.sphere.radius, 4.0f);
      EXPECT_EQ(g_blast.sphere.centre.x, minion->GetWorldTransform().position.x);
      EXPECT_EQ(g_blast.source, minion);
      EXPECT_EQ(g_blast.fire, 7.0f);
    } else {
      EXPECT_FALSE(shown);
      EXPECT_EQ(g_blast.calls, 0);
    }
    // Looked up before the stop. The effect remains in the list after it has ended, so the pointer
    // can still be read to see that the stop ended it.
    TCEffect* effect = static_cast<TCEffect*>(minion->effects.FindExact(TCMinionMissileEffect::kClassId));
    behavior->Stop();
    if (c.missile) {
      ASSERT_NE(effect, nullptr);
      EXPECT_TRUE(effect->ended) << "the stop ends the missile";
    }
    // The hand-over put the minion on the attack task, and a minion on a task cannot be sent, so
    // it is taken off before the next case.
    minion->SetPlayerTask(nullptr);
    minion->ResetMovementToIdle();
  }
  // The dealer and the query are shared by all characters and would otherwise stay in force for
  // later tests, pointing at an object that is gone.
  TCharacterE::SetAreaDamageDealer(nullptr);
  SetMinionObjectInteractionQuery(nullptr);
  player->control.spellManager.Bind(nullptr, nullptr);
  player->control.SetAvatar(nullptr);
  g_aimed = nullptr;
  g_blastMinion = nullptr;
}

// A ring part that was never begun does nothing on update; a green attack
// ends on a stop request only.
TEST_F(SendRuns, AnIdleRingStaysIdleAndAGreenAttackStopsOnlyWhenAsked) {
  TERef blueHeld;
  blueHeld.Adopt(new TBlueAttackMB);
  auto* blue = blueHeld.As<TBlueAttackMB>();
  blue->Reset(minion);
  // Reset ties the ring part to its minion but begins nothing, so an update has no record to look
  // at and must return while idle.
  blue->encircle.Update();
  EXPECT_EQ(blue->encircle.state, TEncircleMBC::kIdle);
  TERef greenHeld;
  greenHeld.Adopt(new TGreenAttackMB);
  auto* green = greenHeld.As<TGreenAttackMB>();
  green->Reset(minion);
  // An ordinary event such as a hit must not finish the attack; of the two events tried, only the
  // stop request does.
  green->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kHit, -1, nullptr});
  EXPECT_FALSE(green->flags & TCBehavior::kFlagFinished);
  green->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_TRUE(green->flags & TCBehavior::kFlagFinished);
  // A melee part that started no strike takes no action's end for its own
  // (the character's first action is number 0).
  green->melee.Reset();
  green->melee.state = TMeleeMBC::kLeaping;
  // After Reset the part holds no strike's id. That empty mark must differ from 0, or the end of
  // the character's very first action would be taken for the end of a leap.
  green->melee.OnActionEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, 0, nullptr});
  EXPECT_EQ(green->melee.state, TMeleeMBC::kLeaping);
}

}  // namespace
