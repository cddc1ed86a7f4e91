// The follow and sweep behaviours of a player's minions in a small world:
// the follower's priority by its distance from its slot, the slot check's
// tolerances and delays, the lost gathering point of a stuck run, the
// staggered re-checks; the sweep's leader goal, its applicability and
// priority, the formation member's re-plan throttle and its single leave.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/Maps/Sides.h"

namespace {

void SetSweepWorldTime(TKZWorld& world, int64_t time) {
  world.frozen = 0;
  world.resumePending = 1;
  world.resumeTime = time;
  world.ResumeAfterFreeze();
}

class FollowSweep : public behaviorworld::BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    savedCalls = GetMinionPlayerCalls();
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    InstallMinionGroundWalk();
    kind.minionColour = TMinionE::kBrown;
    defaultMode.name = "DEFAULT";
    luredMode.name = "LURED";
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
    // Its side makes its characters friends, whose footprints let each
    // other through.
    side.Adopt(new TSideE);
    side.As<TSideE>()->id = 1;
    player->TGroupE::SetSide(side.As<TSideE>());
    ASSERT_GE(world.GetEntityManager().GetRoot().AddEntity(player), 0);
    player->control.player = player;
    player->control.SetWorld(&world);
    avatar = PlaceKind<TAvatarE>(&avatarKind, 40, 40);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    player->control.cameraHeading = {0.0f, 1.0f};
    player->anchorPosition = avatar->GetWorldTransform().position;
    player->anchorDirection = {0.0f, 1.0f};
    player->anchorNode = avatar->GetNode();
  }
  void TearDown() override {
    player->sweepManager.Reset();
    for (TMinionE* minion : minions) {
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      minion->behaviorManager.mode = nullptr;
    }
    avatar->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->control.ClearWorld();
    world.GetEntityManager().GetRoot().RemoveEntity(player);
    player->TGroupE::SetSide(nullptr);
    ReleaseCharacters();
    playerHeld = nullptr;
    SetMinionPlayerCalls(savedCalls);
    BehaviorWorldFixture::TearDown();
  }
  // A following minion of the player on node (x, z), in mode "DEFAULT".
  TMinionE* Minion(int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    player->AddMember(minion);
    minion->commandState = TMinionE::kCommandFollow;
    minion->behaviorManager.mode = &defaultMode;
    minions.push_back(minion);
    return minion;
  }
  static void Place(TCharacterE* character, const TEVector3& at) {
    character->worldTransform.position = at;
    character->layerTransform.position = at;
  }
  static TMoveTarget At(const TEVector3& p) {
    TMoveTarget target;
    SetMoveTargetPosition(p, TKZNode{static_cast<int32_t>(p.x * 2), static_cast<int32_t>(p.z * 2), 127}, &target);
    return target;
  }

  TCharacterR kind;
  TCharacterR avatarKind;
  TCharacterR strangerKind;  // of no side
  TERef side;
  TCBehaviorMode defaultMode;
  TCBehaviorMode luredMode;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TCharacterE* avatar = nullptr;
  std::vector<TMinionE*> minions;
  TMinionPlayerCalls savedCalls;
};

// ---- Follow ---------------------------------------------------------------------------

// Beyond 4 m (strictly) from its wedge slot a follower hurries (81) while
// the leading character moves in mode "DEFAULT"; otherwise 32 there, 16
// within 4 m, on its way to a remembered target and outside command state 1.
TEST_F(FollowSweep, TheFollowPriorityByTheSlotDistanceTheLeadersMoveAndTheMode) {
  TMinionE* minion = Minion(40, 30);
  player->SortFollowers();
  TEVector3 slot;
  ASSERT_EQ(player->GetMemberSlot(minion, &slot), 0);
  TFollowMB follow;
  follow.Reset(minion);
  struct Case {
    float off;
    int32_t state;
    bool moving;
    bool lured;
    bool remembered;
    int32_t wanted;
  };
  for (const Case& c : {Case{3.9f, 1, true, false, false, 16}, Case{4.0f, 1, true, false, false, 16},
                        Case{4.1f, 1, true, false, false, 81}, Case{4.1f, 1, false, false, false, 32},
                        Case{4.1f, 1, true, true, false, 32}, Case{4.1f, 1, true, false, true, 16},
                        Case{4.1f, 0, true, false, false, 16}, Case{9.0f, 4, true, false, false, 16}}) {
    SCOPED_TRACE(testing::Message() << c.off << " m, state " << c.state << " moving " << c.moving << " lured "
                                    << c.lured << " remembered " << c.remembered);
    Place(minion, {slot.x + c.off, slot.y, slot.z});
    minion->commandState = c.state;
    minion->behaviorManager.mode = c.lured ? &luredMode : &defaultMode;
    minion->rememberedDestination = c.remembered ? slot : TEVector3{kMoveTargetUnset, 0.0f, 0.0f};
    avatar->motion.currentSpeed = c.moving ? 3.0f : 0.0f;
    follow.UpdatePriority(0, 0);
    EXPECT_EQ(follow.GetIdlePriority(), c.wanted);
    EXPECT_EQ(follow.GetRunningPriority(), c.wanted);
  }
  avatar->motion.currentSpeed = 0.0f;
}

// The slot check by step: a run re-plans only for drift beyond 3.0 m and
// 3 s after its last order; a path walk beyond 2.0 m after 1 s; standing
// at the slot beyond 0.05 m at once. The slot is the follower's wedge slot
// walked to from the leader.
TEST_F(FollowSweep, TheSlotCheckKeepsEachStepsToleranceAndDelay) {
  TMinionE* minion = Minion(40, 30);
  player->SortFollowers();
  TEVector3 wedge;
  ASSERT_EQ(player->GetMemberSlot(minion, &wedge), 0);
  TFollowMB follow;
  follow.Reset(minion);
  constexpr int64_t kOrdered = 10000000;
  struct Case {
    int32_t step;
    float drift;
    int64_t since;
    bool replanned;
  };
  for (const Case& c : {Case{TFollowMB::kRun, 2.9f, 5000000, false}, Case{TFollowMB::kRun, 3.1f, 2999999, false},
                        Case{TFollowMB::kRun, 3.1f, 3000000, true}, Case{TFollowMB::kPath, 1.9f, 5000000, false},
                        Case{TFollowMB::kPath, 2.1f, 999999, false}, Case{TFollowMB::kPath, 2.1f, 1000000, true},
                        Case{TFollowMB::kIdle, 0.04f, 100000, false}, Case{TFollowMB::kIdle, 0.06f, 100000, true}}) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " drift " << c.drift << " after " << c.since);
    follow.step = c.step;
    follow.plannedSlotPosition = {wedge.x + c.drift, wedge.y, wedge.z};
    follow.planTime = kOrdered;
    follow.checkTime = 0;
    minion->localTime = kOrdered + c.since;
    follow.CheckSlot(minion->localTime);
    ASSERT_NEAR(follow.slotPosition.x, wedge.x, 0.3f) << "the slot walked to from the leader";
    EXPECT_NEAR(follow.slotPosition.z, wedge.z, 0.3f);
    const int64_t delay = c.step == TFollowMB::kRun ? 3000000 : c.step == TFollowMB::kPath ? 1000000 : 0;
    EXPECT_EQ(follow.checkTime, c.since >= delay ? minion->localTime : 0) << "a check within the delay is not one";
    const bool replanned = follow.planTime != kOrdered;
    EXPECT_EQ(replanned, c.replanned);
    if (replanned) {
      EXPECT_EQ(follow.plannedSlotPosition.x, follow.slotPosition.x);
    }
    if (c.step == TFollowMB::kRun) {
      EXPECT_EQ(follow.step, TFollowMB::kRun) << "a run stays a run";
    }
    follow.Stop();
  }
}

// A run that stops short joins the lost gathering point within 7 m of the
// minion, or makes one at its place; either way the behaviour ends and its
// move with it.
TEST_F(FollowSweep, AStuckRunJoinsALostPointWithinSevenMetresOrMakesOne) {
  struct Case {
    float existingAt;  // metres east of the minion
    bool joinsExisting;
  };
  for (const Case& c : {Case{6.0f, true}, Case{8.0f, false}}) {
    SCOPED_TRACE(c.existingAt);
    TMinionE* minion = Minion(20, 20 + static_cast<int32_t>(minions.size()) * 10);
    const TEVector3 own = minion->GetWorldTransform().position;
    TPlayerTask* existing =
        player->taskManager.FindOrCreateTask(TPlayerTaskManager::kKindLost, At({own.x + c.existingAt, own.y, own.z}));
    ASSERT_NE(existing, nullptr);
    const int32_t before = player->taskManager.GetTaskCount();
    TFollowMB follow;
    follow.Reset(minion);
    follow.flags |= TCBehavior::kFlagRunning;
    follow.step = TFollowMB::kRun;
    ASSERT_TRUE(minion->IsMovementIdle());
    follow.Update(minion->localTime, 0);
    EXPECT_EQ(follow.step, TFollowMB::kLost);
    EXPECT_NE(follow.flags & TCBehavior::kFlagFinished, 0) << "it stops itself";
    ASSERT_NE(minion->task.Get(), nullptr);
    if (c.joinsExisting) {
      EXPECT_EQ(minion->task.Get(), existing);
      EXPECT_EQ(player->taskManager.GetTaskCount(), before);
    } else {
      EXPECT_NE(minion->task.Get(), existing);
      EXPECT_EQ(player->taskManager.GetTaskCount(), before + 1);
      auto* made = static_cast<TPlayerTask*>(minion->task.Get());
      EXPECT_EQ(made->GetKind(), TPlayerTaskManager::kKindLost);
      TEVector3 at;
      ASSERT_EQ(made->GetTargetRawPosition(&at), 0);
      EXPECT_NEAR(std::hypot(at.x - own.x, at.z - own.z), 0.0f, 0.5f) << "at the minion's place";
    }
    follow.Stop();
    EXPECT_TRUE(minion->IsMovementIdle()) << "no move outlives the behaviour";
    EXPECT_EQ(follow.actionId, -1);
  }
}

// With the avatar on a node corner every wedge slot lies on an edge or a
// corner of the node squares, as near to two or four nodes: the slot's
// node is the one whose square holds the slot, the node a minion standing
// there reports, so that its path's goal is the node it arrives on.
TEST_F(FollowSweep, AWedgeSlotOnANodeCornerGetsTheNodeWhoseSquareHoldsIt) {
  const TEVector3 corner = {20.0f, avatar->GetWorldTransform().position.y, 20.0f};
  Place(avatar, corner);
  player->anchorPosition = corner;
  for (int32_t i = 0; i < 7; ++i) Minion(30 + 2 * i, 30);
  player->SortFollowers();
  const TKZNodeManager& nodes = world.GetNodeManagerObject();
  int32_t onEdges = 0;
  for (TMinionE* minion : minions) {
    TEVector3 wedge;
    ASSERT_EQ(player->GetMemberSlot(minion, &wedge), 0);
    SCOPED_TRACE(testing::Message() << "slot " << wedge.x << "," << wedge.z);
    onEdges += std::fmod(wedge.x * 2.0f, 1.0f) == 0.0f || std::fmod(wedge.z * 2.0f, 1.0f) == 0.0f ? 1 : 0;
    TKZNode node;
    TEVector3 point;
    ASSERT_EQ(minion->FindFollowDestination(&node, &point, false), 0);
    ASSERT_NEAR(std::hypot(point.x - wedge.x, point.z - wedge.z), 0.0f, 0.01f) << "walked there from the avatar";
    TKZNode holding;
    ASSERT_TRUE(nodes.WorldToNode(&holding, point, node.layer));
    EXPECT_EQ(node, holding);
  }
  EXPECT_EQ(onEdges, 7) << "every slot on an edge";
}

// Only a tie goes to the node whose square holds the step: beside a rise
// the walk keeps to the rise's nearer node (0.3 m up, 0.26 m across)
// rather than the level one under the line (0.24 m across).
TEST_F(FollowSweep, AFollowWalkBesideARiseKeepsToTheNearestNodeNotTheSquareUnderIt) {
  // Sample column 19 at 1.2 m: node column 39 lies at 0.3 m, 40 at 0.
  for (int32_t z = 0; z < 32; ++z) map.GetTerrainData().SetSample(19, z, 1.2f, true);
  const TKZNodeManager& nodes = world.GetNodeManagerObject();
  TEVector3 rise, level;
  ASSERT_GE(nodes.GetNodePosition({39, 38, 127}, &rise), 0);
  ASSERT_GE(nodes.GetNodePosition({40, 38, 127}, &level), 0);
  ASSERT_NEAR(rise.y, 0.3f, 0.01f);
  ASSERT_EQ(level.y, 0.0f);
  const TEVector3 start = {20.01f, 0.0f, 20.0f};
  Place(avatar, start);
  player->anchorPosition = start;
  for (int32_t i = 0; i < 8; ++i) Minion(30 + 2 * i, 30);
  player->SortFollowers();
  // Of eight wedge slots one lies 1.5 m straight behind the avatar.
  TMinionE* minion = nullptr;
  TEVector3 wedge;
  for (TMinionE* one : minions) {
    ASSERT_EQ(player->GetMemberSlot(one, &wedge), 0);
    if (wedge.x == start.x && std::fabs(wedge.z - start.z) > 1.0f) {
      minion = one;
      break;
    }
  }
  ASSERT_NE(minion, nullptr);
  TKZNode node;
  TEVector3 point;
  ASSERT_EQ(minion->FindFollowDestination(&node, &point, false), 0);
  EXPECT_NEAR(std::hypot(point.x - wedge.x, point.z - wedge.z), 0.0f, 0.01f);
  EXPECT_EQ(node.x, 39) << "on the rise";
  EXPECT_NEAR(point.y, 0.3f, 0.01f);
}

// The walk to the follow point keeps out of a stranger's footprint only
// when asked to (the re-planning slot checks of a run): it stops short of
// the stranger standing on the slot, and reaches the slot once the
// stranger leaves the grid. The player's own avatar, a friend, stands in
// no follower's way.
TEST_F(FollowSweep, TheFollowWalkStopsShortOfAStrangersFootprintOnlyWhenAskedTo) {
  TMinionE* minion = Minion(40, 30);
  player->SortFollowers();
  TEVector3 wedge;
  ASSERT_EQ(player->GetMemberSlot(minion, &wedge), 0);
  const TKZNodeManager& nodes = world.GetNodeManagerObject();
  TKZNode slotNode;
  ASSERT_TRUE(nodes.WorldToNode(&slotNode, wedge, TKZNodeManager::kTerrainLayer));
  TCharacterE* stranger = PlaceKind<TCharacterE>(&strangerKind, slotNode.x, slotNode.z);
  ASSERT_EQ(stranger->GetHostility(minion), TCharacterE::kHostile) << "of no side";
  ASSERT_EQ(avatar->GetHostility(minion), TCharacterE::kFriendly);
  const auto walked = [&](bool useFootprints) {
    TKZNode node;
    TEVector3 point;
    EXPECT_EQ(minion->FindFollowDestination(&node, &point, useFootprints), 0);
    return std::hypot(point.x - wedge.x, point.z - wedge.z);
  };
  EXPECT_LT(walked(false), 0.01f) << "the grid alone lets it through";
  const float short_ = walked(true);
  EXPECT_GT(short_, 0.5f) << "short of the stranger's footprint";
  EXPECT_LT(short_, std::hypot(wedge.x - avatar->GetWorldTransform().position.x,
                               wedge.z - avatar->GetWorldTransform().position.z))
      << "past the avatar's own node";
  stranger->stateFlags &= ~TCharacterE::kStateActive;
  EXPECT_LT(walked(true), 0.01f) << "the stranger off the grid";
}

// A follow whose minion a task took (command state 5) ends on its next
// update without moving it and without handing it to a lost point, even
// with its run stopped short.
TEST_F(FollowSweep, AFollowEndsOnceATaskTookItsMinion) {
  TMinionE* minion = Minion(20, 20);
  TPlayerTask* guard = player->taskManager.FindOrCreateTask(TPlayerTaskManager::kKindGuard, At({12.0f, 0.0f, 12.0f}));
  ASSERT_NE(guard, nullptr);
  TFollowMB follow;
  follow.Reset(minion);
  follow.flags |= TCBehavior::kFlagRunning;
  follow.step = TFollowMB::kRun;
  ASSERT_EQ(guard->AddMinion(minion), 0);
  ASSERT_NE(minion->commandState, TMinionE::kCommandFollow);
  ASSERT_TRUE(minion->IsMovementIdle());
  const int32_t tasks = player->taskManager.GetTaskCount();
  follow.Update(minion->localTime, 0);
  EXPECT_NE(follow.flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(follow.step, TFollowMB::kRun);
  EXPECT_EQ(minion->task.Get(), guard) << "still the guard's";
  EXPECT_EQ(player->taskManager.GetTaskCount(), tasks) << "no lost point";
  follow.Stop();
}

// Re-checks are staggered by the formation slot number from a generator of
// the check's own: equal check times give different times for different
// numbers, the same inputs the same time, and the simulation's generator
// does not move.
TEST(FollowRecheck, StaggeredBySlotNumberWithoutTouchingTheSimulationsGenerator) {
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  SeedRandom(4321);
  const uint32_t before = GetRandomState();
  std::set<int64_t> times;
  constexpr int64_t kChecked = 123456789;
  for (int32_t i = 0; i < 8; ++i) {
    const int64_t at = TFollowMB::NextCheckTime(kChecked, i);
    EXPECT_GE(at, kChecked);
    EXPECT_LE(at, kChecked + static_cast<int64_t>((0.2 + 0.01 * i) * 1000000.0) + 1) << i;
    EXPECT_EQ(at, TFollowMB::NextCheckTime(kChecked, i));
    times.insert(at);
  }
  EXPECT_GT(times.size(), 4u);
  EXPECT_EQ(GetRandomState(), before);
}

// ---- Sweep ----------------------------------------------------------------------------

// The leader heads 7 m along the sweep, never beyond the sweep radius
// around the central character.
TEST(SweepLeaderGoal, NeverBeyondTheSweepRadius) {
  const TEVector3 centre = {10.0f, 0.0f, 10.0f};
  const TEVector3 east = {1.0f, 0.0f, 0.0f};
  struct Case {
    TEVector3 leader;
    float radius;
    TEVector3 wanted;
  };
  for (const Case& c : {Case{centre, 5.0f, {15.0f, 0.0f, 10.0f}}, Case{{6.0f, 0.0f, 10.0f}, 5.0f, {13.0f, 0.0f, 10.0f}},
                        Case{{20.0f, 0.0f, 10.0f}, 5.0f, {15.0f, 0.0f, 10.0f}},
                        Case{{10.0f, 0.0f, 16.0f}, 5.0f, {13.7963f, 0.0f, 13.2540f}}, Case{centre, 0.0f, centre}}) {
    const TEVector3 goal = TSweepMB::LeaderGoal(c.leader, east, centre, c.radius);
    const float distance = std::hypot(goal.x - centre.x, goal.z - centre.z);
    EXPECT_LE(distance, c.radius + 1e-4f);
    EXPECT_NEAR(goal.x, c.wanted.x, 1e-4f) << c.leader.x << ", " << c.leader.z;
    EXPECT_NEAR(goal.z, c.wanted.z, 1e-4f) << c.leader.x << ", " << c.leader.z;
  }
}

// A swept minion sweeps only in mode "DEFAULT"; its priority is 81 while
// the player sweeps and does not hold, 64 otherwise, 16 out of the sweep.
TEST_F(FollowSweep, TheSweepAppliesOnlyInDefaultAndRanksByTheSweepsState) {
  TMinionE* minion = Minion(40, 30);
  TSweepMB sweep;
  sweep.Reset(minion);
  TCBehaviorMode corrupt;
  corrupt.name = "CORRUPT";
  struct Case {
    int32_t state;
    TCBehaviorMode* mode;
    bool applies;
  };
  for (const Case& c : {Case{4, &defaultMode, true}, Case{4, &luredMode, false}, Case{4, &corrupt, false},
                        Case{1, &defaultMode, false}}) {
    minion->commandState = c.state;
    minion->behaviorManager.mode = c.mode;
    EXPECT_EQ(sweep.IsApplicable(), c.applies) << c.state << " " << c.mode->name.CStr();
  }
  minion->behaviorManager.mode = &defaultMode;
  struct Rank {
    int32_t state;
    bool sweeping;
    bool held;
    int32_t wanted;
  };
  for (const Rank& r : {Rank{4, true, false, 81}, Rank{4, true, true, 64}, Rank{4, false, false, 64},
                        Rank{1, true, false, 16}}) {
    minion->commandState = r.state;
    player->sweepActive = r.sweeping ? 1 : 0;
    player->sweepManager.coasting = r.held ? 1 : 0;
    sweep.UpdatePriority(0, 0);
    EXPECT_EQ(sweep.GetIdlePriority(), r.wanted) << r.state << r.sweeping << r.held;
  }
  player->sweepActive = 0;
  player->sweepManager.coasting = 0;
}

// A formation member in the player's sweep: held at start, it moves once
// the player lets go; its slot re-plan waits 90 ms since the last order and
// a slot move beyond 0.05 m. Stopped, it leaves the sweep once even when
// its leave reaches its Stop again.
TEST_F(FollowSweep, AFormationMemberReplansAtMostEvery90msBeyondFiveCentimetresAndLeavesOnce) {
  TMinionE* minion = Minion(40, 30);  // behind the avatar: no leader
  minion->commandState = TMinionE::kCommandSweep;
  player->sweepActive = 1;
  SetSweepWorldTime(world, 1000000);
  TSweepMB sweep;
  ASSERT_EQ(sweep.Start(minion), 0);
  sweep.flags |= TCBehavior::kFlagRunning;
  EXPECT_EQ(sweep.state, TSweepMB::kHold);
  ASSERT_EQ(player->sweepManager.GetSweptCount(), 1);
  player->sweepManager.Update(33333);
  ASSERT_EQ(player->sweepManager.GetLeader(), nullptr);
  minion->localTime = 2000000;
  sweep.Update(minion->localTime, 33333);
  ASSERT_EQ(sweep.state, TSweepMB::kMoveFormation) << "the player does not hold";
  EXPECT_EQ(sweep.orderTime, 2000000);
  const TEVector3 slot = sweep.slotPosition;
  ASSERT_TRUE(std::isfinite(slot.x));
  // A metre from its slot: the slot's moves count unshortened.
  Place(minion, {slot.x, slot.y, slot.z - 1.0f});
  struct Case {
    float drift;
    int64_t since;
    bool replanned;
  };
  for (const Case& c : {Case{0.1f, TSweepMB::kReplanInterval - 1, false}, Case{0.04f, 500000, false},
                        Case{0.06f, TSweepMB::kReplanInterval, true}}) {
    SCOPED_TRACE(testing::Message() << c.drift << " after " << c.since);
    const int64_t ordered = sweep.orderTime;
    sweep.state = TSweepMB::kMoveFormation;
    sweep.lastLayer = minion->GetNode().layer;
    sweep.lastDestination = {slot.x + c.drift, slot.y, slot.z};
    minion->localTime = ordered + c.since;
    sweep.Update(minion->localTime, 33333);
    EXPECT_EQ(sweep.orderTime != ordered, c.replanned);
    if (c.replanned) {
      EXPECT_EQ(sweep.lastDestination.x, sweep.slotPosition.x);
    }
    if (!c.replanned) sweep.orderTime = ordered;
  }
  // The leave reaches the behaviour's stop again, as a minion's state
  // change can.
  static int32_t leaves = 0;
  static TSweepMB* stopping = nullptr;
  static TMinionPlayerCalls real;
  leaves = 0;
  stopping = &sweep;
  real = GetMinionPlayerCalls();
  TMinionPlayerCalls wrapped = real;
  wrapped.leaveSweep = [](TEObject* owner, TCharacterE* member) {
    ++leaves;
    real.leaveSweep(owner, member);
    stopping->Stop();
  };
  SetMinionPlayerCalls(wrapped);
  sweep.Stop();
  sweep.Stop();
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(player->sweepManager.GetSweptCount(), 0);
  EXPECT_EQ(minion->commandState, TMinionE::kCommandNone);
  EXPECT_TRUE(minion->IsMovementIdle()) << "no move outlives the sweep";
  SetMinionPlayerCalls(real);
}

}  // namespace
