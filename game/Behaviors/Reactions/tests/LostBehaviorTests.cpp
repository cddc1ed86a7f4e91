// The lost minion: its resource's durations (absent ones 10 s), the panic
// levels from the minion's lost-since time, when the search starts again,
// the arrival taking it off its lost task, the give-up with and without
// event 34, and which next behaviours end it at once.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <vector>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Reactions/LostBehavior.h"
#include "game/Behaviors/Core/SuckedIntoBehavior.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveIO.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// A player group as the lost behaviour tells it apart.
class PlayerGroup : public TGroupE {
  // The class id is what counts: a plain TGroupE with the same group id does not make the minion a
  // player's.
  TE_CLASS_INFO(PlayerGroup, TGroupE, 0x46001f)
};

using behaviorworld::ResetStandIn;

// The drowning behaviour, known by its class.
class DrownStandIn : public TCBehavior {
  TE_CLASS_INFO(DrownStandIn, TCBehavior, TMinionE::kDrownBehaviorClassId)
};

// The task that holds the minion: its kind and the minions it let go.
int32_t g_taskKind = -1;
// Globals, because the service lambdas capture nothing; values carry over between tests unless
// SetUp or the test resets them.
std::vector<TMinionE*> g_removed;
bool g_unlocked = true;

// Sets up a red minion in a player's group whose leader stands ten nodes away, and a lost
// behaviour that the tests call directly instead of through the manager. The minion's lost-since
// time and the movement controller's stage are set by hand, so no path search has to run.
class LostMinions : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterObjectClass(PlayerGroup::kClassId, TGroupE::kClassId, [](TERef& out) { TECreateObject<PlayerGroup>(out); });
    kind.minionColour = TMinionE::kRed;
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    minion = PlaceKind<TMinionE>(&kind, 20, 20);
    leader = PlaceKind(&kind, 30, 20);
    player.Adopt(new PlayerGroup);
    player.As<TGroupE>()->id = 78;
    player.As<TGroupE>()->leader = leader;
    // The links are set directly instead of through AddMember, so the reference and the id must be
    // kept in step here and undone in TearDown.
    minion->group = player;
    minion->groupId = 78;
    minion->GetMovementController();
    lost.resource = &own;
    lost.Reset(minion);
    // The task calls and player services are process-wide, so the previous ones are kept and put
    // back in TearDown.
    savedTasks = GetMinionTaskCalls();
    TMinionTaskCalls tasks;
    tasks.kind = [](TEObject*) { return g_taskKind; };
    tasks.removeMinion = [](TEObject*, TMinionE* m) { g_removed.push_back(m); };
    SetMinionTaskCalls(tasks);
    savedPlayers = GetBehaviorPlayerServices();
    TBehaviorPlayerServices players;
    players.minionTypeUnlocked = [](TKZEntity*, int32_t) { return g_unlocked; };
    SetBehaviorPlayerServices(players);
    g_removed.clear();
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  }
  void TearDown() override {
    // Stops the behaviour while the minion, its group and the controller still exist, since
    // stopping also clears the minion's panic actions.
    lost.Stop();
    world.Scripts()->onRun = nullptr;
    SetMinionTaskCalls(savedTasks);
    SetBehaviorPlayerServices(savedPlayers);
    // Breaks the chain from minion to group to leader before the base fixture removes the
    // characters.
    minion->group.ReleaseRef();
    player.As<TGroupE>()->leader.ReleaseRef();
    BehaviorWorldFixture::TearDown();
  }
  // Lost for the seconds given.
  void LostFor(double seconds) {
    // Moves the start of the loss back from the present world time, in microseconds, instead of
    // advancing the clock: 2.5 s sets it 2500000 earlier. Repeated calls do not add up.
    minion->lostSince = minion->GetEntityWorldTime() - static_cast<int64_t>(seconds * 1000000.0);
  }
  // The controller stopped, arrived or not.
  void Halt(bool arrived) {
    TMovementController* controller = minion->GetMovementController();
    ResetMovementToIdle(controller);
    // Written after the reset, so that the reset cannot overwrite it.
    controller->arrived = arrived ? 1 : 0;
  }

  TCharacterR kind;
  TGoalGraphLostBR own;
  TMinionE* minion = nullptr;
  TCharacterE* leader = nullptr;
  TERef player;
  TGoalGraphLostB lost;
  std::vector<int32_t> events;
  TMinionTaskCalls savedTasks;
  TBehaviorPlayerServices savedPlayers;
};

TEST(LostResource, DurationsAbsentFromStoredDataAreTenSecondsAndStoredOnesUnclamped) {
  TGoalGraphLostBR made;
  EXPECT_EQ(made.durations[0], 1.0f);
  EXPECT_STREQ(made.GetDisplayName(), "Lost(Goal Graph)");
  made.durations[0] = -2.0f;
  // One round trip covers three cases: a negative duration comes back as it was, this marker is
  // left out and reads as 10, and the untouched third keeps its 1.
  made.durations[1] = TGoalGraphLostBR::kAbsentDuration;  // left out of the data
  TGoalGraphLostBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(made)));
  EXPECT_EQ(back.durations[0], -2.0f);
  EXPECT_EQ(back.durations[1], 10.0f);
  EXPECT_EQ(back.durations[2], 1.0f);
  // The editor counts stages from 1, so this name reaches index 2.
  ASSERT_TRUE(props::SetFloat(&back, "Panic Duration 3", 0.5f));
  EXPECT_EQ(back.durations[2], 0.5f);
  // The editor lists each stage's actions before its duration.
  TEPropertyInfoList list;
  EnumerateObjectProperties(&back, &list);
  const int32_t first = list.IndexOf("Panic Actions 1");
  ASSERT_GE(first, 0);
  const char* const order[] = {"Panic Actions 1", "Panic Duration 1", "Panic Actions 2",
                               "Panic Duration 2", "Panic Actions 3", "Panic Duration 3"};
  // Checks the six entries as one unbroken run, so a property slipped in between stages fails
  // here.
  for (int32_t i = 0; i < 6; ++i) {
    ASSERT_LT(first + i, list.count);
    EXPECT_STREQ(list.items[first + i].name, order[i]);
  }
  EXPECT_STREQ(list.items[first + 3].description, "Duration of the second stage of panick (seconds, default 1).");
}

TEST_F(LostMinions, ThePanicLevelGrowsWithTheTimeLostAndSetsThePriority) {
  struct Case {
    double seconds;
    int32_t level;
    int32_t priority;
  } const cases[] = {{0.0, 1, 18}, {0.99, 1, 18}, {1.0, 2, 18}, {2.0, 3, 88}, {2.99, 3, 88}, {3.0, 4, 88}};
  // The three durations are 1 s each and their sums are the limits, a limit itself belonging to
  // the next level: 0.99 is level 1, 1.0 is level 2, and 3.0 has used up all three stages. The
  // priority rises from 18 to 88 at level 3, not at level 2.
  for (const Case& c : cases) {
    LostFor(c.seconds);
    EXPECT_EQ(lost.PanicLevel(), c.level) << c.seconds;
    // The priority is worked out here from the level, so it must run after the loss time changes
    // and before the priority is read.
    lost.UpdatePriority(0, 0);
    EXPECT_EQ(lost.GetRunningPriority(), c.priority) << c.seconds;
  }
  LostFor(2.0);
  TEString text = lost.GetDebugStateName();
  EXPECT_STREQ(text.CStr(), "Time 2.00, Panic Level 3");
  // A duration that is no number counts as none.
  own.durations[0] = __builtin_nanf("");
  // The first stage now lasts 0 s, so half a second already falls in the second.
  LostFor(0.5);
  EXPECT_EQ(lost.PanicLevel(), 2);
}

TEST_F(LostMinions, OnlyAPlayersMinionOnItsNodeIsLost) {
  EXPECT_TRUE(lost.IsApplicable());
  minion->snapState = 2;
  EXPECT_FALSE(lost.IsApplicable());
  // Each condition is restored before the next is broken, so that every refusal has a single
  // cause.
  minion->snapState = 0;
  TERef plain;
  plain.Adopt(new TGroupE);
  // The same id as the player's group, so the refusal can come only from the group's class.
  plain.As<TGroupE>()->id = 78;
  minion->group = plain;
  EXPECT_FALSE(lost.IsApplicable()) << "a group that is no player";
  minion->group = player;
  minion->dead = 1;
  EXPECT_FALSE(lost.IsApplicable()) << "a dead minion";
  minion->dead = 0;
  TERef drown;
  drown.Adopt(new DrownStandIn);
  // Being queued is enough; the drowning behaviour does not have to be running yet.
  ASSERT_EQ(minion->behaviorManager.QueueBehavior(drown.As<TCBehavior>()), 0);
  EXPECT_FALSE(lost.IsApplicable()) << "a drowning minion";
  minion->behaviorManager.FlushQueue();
  EXPECT_TRUE(lost.IsApplicable());
  ASSERT_EQ(lost.Start(minion), 0);
  EXPECT_EQ(lost.result, TGoalGraphLostB::kSearching);
  EXPECT_EQ(events, std::vector<int32_t>{TGoalGraphLostB::kEventLost});
}

TEST_F(LostMinions, TheSearchStartsAgainOnlyWhenTheLeaderMovedMoreThanTenMetres) {
  ASSERT_EQ(lost.Start(minion), 0);
  const TEVector3 start = lost.leaderAtSearch;
  TMovementController* controller = minion->GetMovementController();
  // Makes the controller look busy with a path, so that the leader's distance is what decides, not
  // the idle rule tested below.
  controller->stage = kMoveStagePath;  // searching
  const int64_t began = lost.searchStart;
  // The limit is exclusive: at 10 m the remembered leader position stays, and at 10.01 m it is
  // replaced.
  leader->worldTransform.position = {start.x + 10.0f, start.y, start.z};
  lost.Update(0, 0);
  EXPECT_EQ(lost.leaderAtSearch.x, start.x) << "exactly 10 m restarts nothing";
  leader->worldTransform.position = {start.x + 10.01f, start.y, start.z};
  controller->stage = kMoveStagePath;
  lost.Update(0, 0);
  EXPECT_EQ(lost.leaderAtSearch.x, start.x + 10.01f);
  EXPECT_EQ(lost.searchStart, began);
  // Idle without arriving: again once 5 s have passed since the search began.
  const int64_t now = minion->GetEntityWorldTime();
  // Here the limit is inclusive: 4999999 microseconds is too early and 5000000 restarts. A restart
  // stamps searchStart with the present world time, which is how it is recognised.
  for (const auto& [since, again] : {std::pair<int64_t, bool>{4999999, false}, {5000000, true}}) {
    lost.searchStart = now - since;
    Halt(false);
    lost.Update(0, 0);
    EXPECT_EQ(lost.searchStart == now, again) << since;
  }
}

TEST_F(LostMinions, ReachingTheLeaderLeavesTheLostTaskOnly) {
  TERef task;
  task.Adopt(new TEObject);
  // The second kind is some other task, which the minion must keep when it arrives.
  for (int32_t taskKind : {TGoalGraphLostB::kLostTaskKind, 2}) {
    g_taskKind = taskKind;
    g_removed.clear();
    minion->task = task;
    ASSERT_EQ(lost.Start(minion), 0);
    Halt(true);
    lost.Update(0, 0);
    EXPECT_EQ(lost.result, TGoalGraphLostB::kArrived);
    EXPECT_TRUE(lost.flags & TCBehavior::kFlagFinished);
    EXPECT_EQ(g_removed.size(), taskKind == TGoalGraphLostB::kLostTaskKind ? 1u : 0u) << taskKind;
    lost.Stop();
    // Dropped by hand, since the removal call is a fake that only records the minion.
    minion->task.ReleaseRef();
  }
}

TEST_F(LostMinions, PastTheThirdStageAStoppedSearchGivesUpAndOnlyAnUnlockedColourTellsIt) {
  for (bool unlocked : {true, false}) {
    g_unlocked = unlocked;
    events.clear();
    // The first round ends in the minion's death, so the flag, the state bit and the life are all
    // put back before the next start.
    minion->dead = 0;
    minion->stateFlags &= ~TCharacterE::kStateDead;
    minion->lifeTracker.life = 10.0f;
    ASSERT_EQ(lost.Start(minion), 0) << unlocked;
    // Level 3 with an idle controller that has not arrived: the third stage's actions apply, but
    // the minion does not give up yet.
    LostFor(2.5);
    Halt(false);
    lost.Update(0, 0);
    EXPECT_EQ(lost.stage, 3);
    EXPECT_EQ(minion->panicActions, &own.panicActions[2]);
    EXPECT_FALSE(minion->IsDead()) << "stage 3 waits";
    // The time is now used up, yet the busy path holds the give-up off. It takes both a loss past
    // the third stage and a stopped search.
    LostFor(3.0);
    minion->GetMovementController()->stage = kMoveStagePath;
    lost.Update(0, 0);
    EXPECT_FALSE(minion->IsDead()) << "still searching";
    Halt(false);
    lost.Update(0, 0);
    EXPECT_EQ(lost.result, TGoalGraphLostB::kGaveUp);
    EXPECT_TRUE(minion->IsDead());
    // Searches the list instead of comparing it, because the start has sent its own event as well.
    const bool told = std::find(events.begin(), events.end(), TGoalGraphLostB::kEventGaveUp) != events.end();
    EXPECT_EQ(told, unlocked);
    lost.Stop();
    EXPECT_EQ(minion->panicActions, nullptr) << "the stop clears the panic actions";
  }
  // The flag is global and the last round left it false.
  g_unlocked = true;
}

TEST_F(LostMinions, OnlyResetDeathAndAttachmentsEndItAtOnce) {
  TDeadB dead;
  TSuckedIntoB sucked;
  TBoneAttachedB attached;
  ResetStandIn reset;
  TCBehavior other;
  TTeleportToTowerB tower;
  struct Case {
    TCBehavior* next;
    bool endsAtOnce;
  } const cases[] = {{nullptr, false}, {&other, false}, {&tower, false}, {&dead, true},
                     {&sucked, true},  {&attached, true}, {&reset, true}};
  for (const Case& c : cases) {
    // Started and stopped around each case, so the finished flag from one does not carry into the
    // next.
    ASSERT_EQ(lost.Start(minion), 0);
    lost.RequestStop(c.next);
    // The request is recorded whatever comes next; the next behaviour decides only whether the
    // search also finishes at once.
    EXPECT_TRUE(lost.flags & TCBehavior::kFlagStopRequested);
    EXPECT_EQ((lost.flags & TCBehavior::kFlagFinished) != 0, c.endsAtOnce)
        << (c.next ? c.next->GetClassName() : "none");
    lost.Stop();
  }
}

// A map restart deactivates the minion: the running search stops, its
// goal-graph walk is given up and the panic override goes.
TEST_F(LostMinions, DeactivationEndsTheSearchAndThePanic) {
  // A separate counted object instead of the fixture's member, because the manager's running slot
  // takes a reference to it.
  TERef made;
  made.Adopt(new TGoalGraphLostB);
  auto* running = made.As<TGoalGraphLostB>();
  running->resource = &own;
  running->Reset(minion);
  ASSERT_EQ(running->Start(minion), 0);
  LostFor(0.5);
  running->Update(0, 0);
  // Half a second is within the first stage, so the override points at the first action list; this
  // proves there is something for the deactivation to clear.
  ASSERT_EQ(minion->panicActions, &own.panicActions[0]);
  TMovementController* controller = minion->GetMovementController();
  controller->stage = kMoveStagePath;  // searching
  // Put straight into the running slot, so the test does not depend on the manager picking it.
  minion->behaviorManager.running = made;
  minion->Deactivate();
  EXPECT_EQ(minion->behaviorManager.GetRunning(), nullptr);
  EXPECT_EQ(minion->panicActions, nullptr);
  EXPECT_EQ(controller->stage, kMoveStageIdle);
  // The controller must let go of the character as well as turn idle.
  EXPECT_EQ(controller->character, nullptr);
}

}  // namespace
