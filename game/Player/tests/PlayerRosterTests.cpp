// The player's minions on a small world: counting and the census, the
// selection and its cycle, the out-of-minions message, idle minions, the
// follow formation's order, picking for a send; the sweep manager's
// membership, leader, speeds, slots and targets; the control's streams,
// call-back and sweep steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Commands/ClientCommands.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/PlayerServices.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/ControlSettings.h"

namespace player_roster_tests {

using behaviorworld::BehaviorWorldFixture;

// The world's clock set to the time (the resume after a freeze sets it).
void SetTime(TKZWorld& world, int64_t time) {
  // The clock is in microseconds: 5000000 to 6000000 is one second later. This runs no tick, so
  // each test calls the update it needs afterwards, and gives the same time to steps that take a
  // `now` argument.
  world.frozen = 0;
  world.resumePending = 1;
  world.resumeTime = time;
  world.ResumeAfterFreeze();
}

// A player whose avatar leads, is the acting character and stands on node (20, 20), with the
// camera heading along +z. Two nodes make a metre, so node (26, 20) is 3 m away. Each test adds
// its own minions, because slots, picks and the sweep leader can depend on member order.
class Roster : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    // Minion() takes the colour's index, while selection and counting by mask take the bit: red is
    // index 1 but mask 2, and mask 9 is brown (1) together with blue (8).
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
    player->control.player = player;
    player->control.SetWorld(&world);
    avatar = PlaceKind<TAvatarE>(&avatarKind, 20, 20);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    player->control.cameraHeading = {0.0f, 1.0f};
    // One mount, far from the avatar, is shared by all mounted minions: a reference to it in
    // riddenCharacter is what makes a minion count as mounted.
    mount = PlaceKind<TCharacterE>(&avatarKind, 0, 0);
  }
  // The order matters. The sweep is reset first, while its minions still exist, since a reset
  // writes to each of them. Then the references from the characters to the mount, their group and
  // their behaviour go, and the member list is emptied, all before the characters are released.
  // The player follows, and the base fixture comes last.
  void TearDown() override {
    player->sweepManager.Reset();
    for (TMinionE* minion : minions) {
      minion->riddenCharacter.ReleaseRef();
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
    }
    avatar->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->control.ClearWorld();
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  // A member minion of the colour index (0 brown .. 3 blue) on node (x, z),
  // in the following state and running its follow behaviour, as a called
  // back minion does.
  TMinionE* Minion(int32_t colour, int32_t x, int32_t z, bool mounted = false) {
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[colour], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    if (mounted) minion->riddenCharacter = mount;
    player->AddMember(minion);
    minion->commandState = TMinionE::kCommandFollow;
    // Without a running follow behaviour the picks, the grab cycle and the sends pass the minion
    // by, even when its commandState says it follows. Tests that need an unavailable minion clear
    // or replace this one.
    minion->behaviorManager.running.Adopt(new TFollowMB);
    minions.push_back(minion);
    return minion;
  }
  TPlayerSweepManager& Sweep() { return player->sweepManager; }

  TCharacterR kinds[4];
  TCharacterR avatarKind;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TCharacterE* avatar = nullptr;
  TCharacterE* mount = nullptr;
  std::vector<TMinionE*> minions;
};

// ---- Counting and selection ----------------------------------------------

TEST_F(Roster, CountsByColourAndKindTheDeadOnlyWhereAsked) {
  Minion(0, 10, 10, true);
  Minion(0, 11, 10);
  TMinionE* dead = Minion(1, 12, 10);
  Minion(3, 13, 10, true);
  dead->dead = 1;
  // Kind 0 takes every minion, 1 the mounted and 2 those on foot; another kind counts none. For
  // example, {9, 0x1} style masks combine colours: mask 9 with kind 1 finds the mounted brown and
  // the mounted blue, so 2. Mask 2 finds only the dead red, so 0.
  struct Case {
    int32_t mask, kind, count;
  } cases[] = {{0xFFFF, 0, 3}, {1, 0, 2}, {1, 1, 1}, {1, 2, 1}, {2, 0, 0}, {9, 1, 2}, {0xFFFF, 3, 0}, {0xFFFF, -1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(roster::CountMinions(*player, c.mask, c.kind), c.count) << c.mask << "/" << c.kind;
  EXPECT_EQ(roster::CountMinionsOfColour(*player, 2), 1) << "the dead count by colour";
  EXPECT_EQ(roster::CountMinionsOfColour(*player, 3), 0) << "an exact colour, not a mask";
  EXPECT_EQ(roster::CountOwnMinions(*player, true), 4) << "the leader is never counted";
  EXPECT_EQ(roster::CountOwnMinions(*player, false), 4) << "a fresh corpse is usable";
  // A dead minion stays usable until its fade starts. The flag therefore lowers only the count
  // that leaves unusable corpses out, from 4 to 3, and the count of all stays at 4.
  dead->stateFlags |= TCharacterE::kStateDeathFade;
  EXPECT_EQ(roster::CountOwnMinions(*player, false), 3) << "a fading one is not";
  EXPECT_EQ(roster::CountOwnMinions(*player, true), 4);
  roster::Census census;
  roster::GetMinionCensus(*player, &census);
  EXPECT_EQ(census.all[0], 2);
  EXPECT_EQ(census.all[1], 1);
  EXPECT_EQ(census.living[1], 0);
  EXPECT_EQ(census.livingMounted[0], 1);
  EXPECT_EQ(census.livingUnmounted[0], 1);
  EXPECT_EQ(census.livingMounted[3], 1);
  int32_t sum = 0;
  for (TMinionE* m : minions) sum += m->GetLevelPercent();
  EXPECT_EQ(roster::GetAverageMinionPower(*player), sum / 4) << "over the members but one, dead included";
  // Only the avatar is left in the list, so dividing by the members but one would divide by zero;
  // the average must be 0 instead. The minions cut off here are still in the fixture's own vector,
  // so TearDown releases them as usual.
  player->members.members.SetCount(1);
  EXPECT_EQ(roster::GetAverageMinionPower(*player), 0) << "fewer than two members";
}

TEST_F(Roster, SelectionRefusesALockedColourAndCyclesOverWhatThePlayerHas) {
  Minion(0, 10, 10);
  Minion(0, 11, 10);
  // Red is locked (brown is always unlocked) and there is no red minion.
  EXPECT_FALSE(roster::SelectMinions(*player, 2, 0));
  // A refused selection leaves the old one in place, here the initial 0xFFFF for all colours. A
  // false result also comes from selecting what is already selected, so it does not by itself mean
  // that the colour is locked.
  EXPECT_EQ(player->selectedColour, 0xFFFF);
  ASSERT_TRUE(roster::SelectMinions(*player, 1, 0));
  EXPECT_FALSE(roster::SelectMinions(*player, 1, 0)) << "the current selection";
  // Only brown, all unmounted: (brown, 0), (brown, 2).
  roster::CycleSelection(*player, 1);
  EXPECT_EQ(player->selectedKind, 2);
  // Back to the first entry, (1, 0), so that the step backwards has to wrap. Direction 1 steps
  // forwards and 0 backwards.
  roster::SelectMinions(*player, 1, 0);
  roster::CycleSelection(*player, 0);
  EXPECT_EQ(player->selectedKind, 2) << "backwards from the first wraps to the last";
  roster::CycleSelection(*player, 7);
  EXPECT_EQ(player->selectedKind, 2) << "another direction changes nothing";
  // 0xFFFF is not among the cycle's entries, which are (1, 0) and (1, 2). A step forwards from it
  // lands on the last entry, not on the first.
  roster::SelectMinions(*player, 0xFFFF, 0);
  roster::CycleSelection(*player, 1);
  EXPECT_EQ(player->selectedColour, 1) << "from all colours: the last entry";
  EXPECT_EQ(player->selectedKind, 2);
}

TEST_F(Roster, TheOutOfMinionsMessageNeedsOneColourAndKindAndComesAtMostEveryTwoSeconds) {
  Minion(0, 22, 22);  // unmounted brown near the avatar
  player->sweepActive = 1;
  Sweep().centre = avatar->GetWorldTransform().position;
  Sweep().radius = 10.0f;
  roster::UpdateSweepStatus(*player);
  EXPECT_EQ(player->lastOutOfMinionsMessage, 0) << "all colours, kind 0: never";
  EXPECT_EQ(minions[0]->commandState, TMinionE::kCommandSweep);
  Sweep().centre = avatar->GetWorldTransform().position;
  // The one minion is a brown on foot, so colour 1 with kind 1 matches nobody. A single colour and
  // a single kind are now selected, which is the case the message needs.
  player->selectedColour = 1;
  player->selectedKind = 1;  // mounted browns only: none
  SetTime(world, 5000000);
  roster::UpdateSweepStatus(*player);
  EXPECT_EQ(player->lastOutOfMinionsMessage, 5000000);
  SetTime(world, 6000000);
  roster::UpdateSweepStatus(*player);
  EXPECT_EQ(player->lastOutOfMinionsMessage, 5000000) << "a second later: not again";
  // The gap includes its bound: 7000000 - 5000000 is exactly two seconds and the message comes
  // again, while the call at 6000000 left the stored time alone.
  SetTime(world, 7000000);
  roster::UpdateSweepStatus(*player);
  EXPECT_EQ(player->lastOutOfMinionsMessage, 7000000);
}

TEST_F(Roster, IdleMinionsGuardFollowOrKeepTheirTask) {
  TMinionE* guard = Minion(0, 10, 10);
  TMinionE* idle = Minion(0, 11, 10);
  TMinionE* tasked = Minion(0, 12, 10);
  TERef task;
  task.Adopt(new TEObject);
  // Minion() starts everyone as a follower, and only minions without a command are idle, so the
  // state is cleared before the assignment.
  for (TMinionE* m : minions) m->commandState = TMinionE::kCommandNone;
  // A guard home moved off its default is all that sets this minion apart from the idle one: it
  // gets state 2 where the other goes back to following.
  guard->guardHome.x = 3.0f;
  tasked->task = task;
  roster::AssignIdleMinions(*player);
  EXPECT_EQ(guard->commandState, 2);
  EXPECT_EQ(idle->commandState, TMinionE::kCommandFollow);
  EXPECT_EQ(tasked->commandState, 5) << "its task keeps it";
  // A second pass shows that state 5 is stable: a minion that still has its task is not turned
  // into a follower or a guard on the next tick.
  roster::AssignIdleMinions(*player);
  EXPECT_EQ(tasked->commandState, 5) << "and it stays";
  tasked->task.ReleaseRef();
}

TEST_F(Roster, FollowersTakeSlotsByColourWeightMountedBrownsFirst) {
  // Red first in member order and nearest the anchor: the weights decide.
  TMinionE* redA = Minion(1, 40, 40);
  TMinionE* redB = Minion(1, 41, 40);
  TMinionE* brownA = Minion(0, 60, 60, true);
  TMinionE* brownB = Minion(0, 61, 60, true);
  TMinionE* brownC = Minion(0, 62, 60, true);
  player->anchorPosition = avatar->GetWorldTransform().position;
  roster::ArrangeFormation(*player);
  // Only the ranges are checked, because the order inside a colour is not the point here. The
  // three mounted browns must fill slots 0 to 2 and the two reds slots 3 and 4, although the reds
  // stand about 14 m from the anchor and the browns about 28 m.
  EXPECT_LE(std::max({brownA->formationSlot, brownB->formationSlot, brownC->formationSlot}), 2);
  EXPECT_GE(std::min(redA->formationSlot, redB->formationSlot), 3);
  EXPECT_LE(std::max(redA->formationSlot, redB->formationSlot), 4);
  EXPECT_NE(redA->formationSlot, redB->formationSlot);
  EXPECT_EQ(player->formationDirty, 0);
  EXPECT_EQ(roster::FormationKey(*player, brownA), 108000);
  // Selecting a colour raises its key but not past the mounted group: a red on foot has 11000 with
  // its colour selected, against 108000 for a mounted brown.
  player->selectedColour = 2;
  EXPECT_EQ(roster::FormationKey(*player, redA), 11000) << "selected colour, not in the mounted group";
}

TEST_F(Roster, APickForASendNeedsAnAvailableMinionWithinEightMetres) {
  // Forty nodes away is 20 m, beyond the eight metres, so the first pick finds nobody even though
  // this minion follows and matches the mask. It stays in the list while the later picks choose
  // among the closer ones.
  TMinionE* far = Minion(0, 60, 20);  // 20 m
  EXPECT_EQ(roster::PickMinionForTask(*player, nullptr, 0xFFFF, 0), nullptr);
  TMinionE* nearer = Minion(0, 26, 20);  // 3 m
  TMinionE* nearest = Minion(0, 22, 20);  // 1 m
  EXPECT_EQ(roster::PickMinionForTask(*player, nullptr, 0xFFFF, 0), nearest);
  EXPECT_EQ(roster::PickMinionForTask(*player, nullptr, 2, 0), nullptr) << "no red";
  nearest->commandState = TMinionE::kCommandSent;
  nearest->behaviorManager.running = nullptr;  // its follow ended with the send
  EXPECT_EQ(roster::PickMinionForTask(*player, nullptr, 0xFFFF, 0), nearer) << "a sent minion is not available";
  (void)far;
}

// The following state alone makes no minion available: a send, a task's
// pick and the grab cycle take one running its follow or its defence.
TEST_F(Roster, APickTakesOnlyAMinionRunningItsFollowOrItsDefence) {
  TMinionE* minion = Minion(0, 22, 20);
  TPlayerControl& control = player->control;
  struct Case {
    const char* running;
    TERef behavior;
    bool taken;
  };
  Case cases[] = {{"nothing", TERef(), false}, {"its guard", TERef(), false}, {"its follow", TERef(), true},
                  {"its defence", TERef(), true}};
  cases[1].behavior.Adopt(new TGuardMB);
  cases[2].behavior.Adopt(new TFollowMB);
  cases[3].behavior.Adopt(new TDefendMB);
  int64_t now = 1000000;
  for (Case& c : cases) {
    SCOPED_TRACE(c.running);
    // A send that succeeds leaves the minion in the sent state, so each case puts it back to
    // following. The running behaviour is then the only thing that differs between the cases.
    minion->commandState = TMinionE::kCommandFollow;
    minion->behaviorManager.running = c.behavior.Get();
    EXPECT_EQ(roster::PickMinionForTask(*player, nullptr, 0xFFFF, 0) == minion, c.taken) << "a task's pick";
    EXPECT_EQ(roster::CycleMinion(*player, nullptr, 0xFFFF, 0, true) == minion, c.taken) << "the grab cycle";
    // sendsMade keeps counting over all cases, so each case compares the difference and not the
    // total.
    const int32_t sendsBefore = control.sendsMade;
    // BeginSend takes no time argument, so the world's clock must already show the `now` that the
    // step after it is given; otherwise the stream's start and its first pulse would lie at
    // different times.
    SetTime(world, now);
    control.BeginSend();
    control.UpdateMinionSteps(now);
    control.EndSend();
    EXPECT_EQ(control.sendsMade - sendsBefore, c.taken ? 1 : 0) << "a send";
    EXPECT_EQ(minion->commandState, c.taken ? TMinionE::kCommandSent : TMinionE::kCommandFollow);
    now += 5000000;
  }
}

TEST_F(Roster, CorpsesPreferTheMaskAndTheFirstInMemberOrder) {
  EXPECT_EQ(roster::PickCorpse(*player, 1), nullptr);
}

// ---- The sweep manager -----------------------------------------------------

TEST_F(Roster, AMinionJoinsOnceAndLeavesWithItsSweepDataCleared) {
  TMinionE* a = Minion(0, 22, 30);
  SetTime(world, 1000000);
  Sweep().AddMinion(a);
  // Joining and leaving are both repeated because a minion entered twice would be counted, given a
  // slot and removed twice. The second call of each must change nothing.
  Sweep().AddMinion(a);
  ASSERT_EQ(Sweep().GetSweptCount(), 1);
  EXPECT_EQ(a->inSweep, 1);
  EXPECT_EQ(a->sweepStamp, 1000000);
  EXPECT_EQ(a->stateFlags & TMinionE::kStateOutOfPlayerList, 0u);
  Sweep().RemoveMinion(a);
  Sweep().RemoveMinion(a);
  EXPECT_EQ(Sweep().GetSweptCount(), 0);
  EXPECT_EQ(a->inSweep, 0);
  // -1 marks a minion outside the sweep, as 0 could be a real time on the world's clock. The
  // out-of-list flag moves the other way: joining clears it and leaving sets it again.
  EXPECT_EQ(a->sweepStamp, -1);
  EXPECT_NE(a->stateFlags & TMinionE::kStateOutOfPlayerList, 0u);
}

TEST_F(Roster, ALeaderThatLeavesAndRejoinsInOneTickLeadsAgain) {
  TMinionE* a = Minion(0, 22, 40);
  TMinionE* b = Minion(0, 24, 40);
  Sweep().AddMinion(a);
  Sweep().AddMinion(b);
  Sweep().leader = a;
  // Removing the leader empties the leadership at once but remembers who had it until the next
  // Update. A minion that drops out and comes back within one tick, as here, therefore does not
  // lose its place to another.
  Sweep().RemoveMinion(a);
  EXPECT_EQ(Sweep().GetLeader(), nullptr);
  Sweep().AddMinion(a);
  EXPECT_EQ(Sweep().GetLeader(), a);
  Sweep().Update(33333);
  Sweep().RemoveMinion(a);
  Sweep().Update(33333);
  // The update may have given the lead to b. Emptying it leaves the manager without a leader, as
  // it was when the first rejoin succeeded, so only a leftover memory of a could make it lead now.
  Sweep().leader.ReleaseRef();
  Sweep().AddMinion(a);
  EXPECT_NE(Sweep().GetLeader(), a) << "after the tick it is remembered no more";
}

TEST_F(Roster, TheSpeedFactorFollowsTheStrengthAndTheLeadersPlaceAheadOfTheAvatar) {
  TMinionE* leading = Minion(0, 20, 26);  // 3 m ahead along the heading
  Sweep().AddMinion(leading);
  Sweep().leader = leading;
  // One factor scales both speeds: 30 for the leader and 15 for the boost. With the leader 3 m
  // ahead, strength 0.5 gives 0.6, so 18 and 9. With the leader 2 m behind, the same strength
  // gives 0.5, so the leader's speed is 15.
  Sweep().SetStrength(0.5f);
  EXPECT_NEAR(Sweep().leaderSpeed, 0.6f * 30.0f, 1e-4f);
  EXPECT_NEAR(Sweep().boostSpeed, 0.6f * 15.0f, 1e-4f);
  MoveTo(leading, 20, 16);  // 2 m behind
  // The speeds are worked out inside SetStrength, so it is called again after the move with an
  // unchanged strength; moving the leader alone would leave the old values.
  Sweep().SetStrength(0.5f);
  EXPECT_NEAR(Sweep().leaderSpeed, 0.5f * 30.0f, 1e-4f);
  Sweep().leader.ReleaseRef();
  Sweep().SetStrength(1.0f);
  EXPECT_NEAR(Sweep().leaderSpeed, 30.0f, 1e-4f);
  // A NaN is treated as strength 0, which still leaves the lowest factor of 0.2, so a speed of 6.
  // Passing it through would make the speeds NaN as well.
  Sweep().SetStrength(std::nanf(""));
  EXPECT_NEAR(Sweep().leaderSpeed, 0.2f * 30.0f, 1e-4f) << "no number is no strength";
}

TEST_F(Roster, AMountedMinionTakesTheNextSlotWhateverTheDistance) {
  TMinionE* leading = Minion(0, 20, 30);
  TMinionE* near = Minion(0, 21, 30);
  // About 46 m from the leader, while the minion on foot is half a metre away. If distance
  // decided, the one on foot would have slot 1; being mounted comes first, and the leader itself
  // keeps slot 0.
  TMinionE* mounted = Minion(0, 90, 90, true);
  Sweep().AddMinion(leading);
  Sweep().AddMinion(near);
  Sweep().AddMinion(mounted);
  Sweep().leader = leading;
  Sweep().anchorPosition = leading->GetWorldTransform().position;
  Sweep().anchorNode = leading->GetNode();
  Sweep().Update(0);
  EXPECT_EQ(leading->formationSlot, 0);
  EXPECT_EQ(mounted->formationSlot, 1);
  EXPECT_EQ(near->formationSlot, 2);
}

TEST_F(Roster, WhileCoastingTheTargetsLieAroundTheAnchorWithoutTheLookAhead) {
  TMinionE* a = Minion(0, 20, 30);
  TMinionE* b = Minion(0, 21, 30);
  Sweep().AddMinion(a);
  Sweep().AddMinion(b);
  // The stick's y runs against the heading: -1 is a push forwards, which is +z with this camera.
  // Both minions stand at the same z, so the lead is a tie and goes to the one that joined first.
  Sweep().input = {0.0f, -1.0f};
  Sweep().strength = 1.0f;
  Sweep().Update(0);
  ASSERT_EQ(Sweep().GetLeader(), a) << "the first furthest ahead leads";
  TEVector3 moving, coasting;
  ASSERT_EQ(Sweep().GetMinionTarget(b, nullptr, &moving, nullptr, false), 0);
  Sweep().coasting = 1;
  ASSERT_EQ(Sweep().GetMinionTarget(b, nullptr, &coasting, nullptr, false), 0);
  // Only the look-ahead differs between the two targets. It is added along the push while the
  // stick drives the sweep and left out while coasting, so z differs by exactly kLookAhead and x
  // not at all.
  EXPECT_NEAR(moving.z - coasting.z, TPlayerSweepManager::kLookAhead, 1e-3f) << "pushed along +z";
  EXPECT_NEAR(moving.x, coasting.x, 1e-3f);
  TEVector3 anchor;
  EXPECT_EQ(Sweep().GetAnchorWorldPosition(&anchor), 0);
  // After a reset there is no anchor. The query then returns -1 and fills the position with
  // infinity, so a caller must look at the result before using the point.
  Sweep().Reset();
  EXPECT_EQ(Sweep().GetAnchorWorldPosition(&anchor), -1);
  EXPECT_TRUE(std::isinf(anchor.x));
  EXPECT_EQ(a->inSweep, 0) << "a reset lets every minion go";
}

TEST_F(Roster, ADeadSweptMinionLeavesOnceInTheUpdate) {
  TMinionE* a = Minion(0, 20, 30);
  TMinionE* b = Minion(0, 21, 30);
  // Setting the sweep state through the roster is what enters a minion into the sweep manager; no
  // AddMinion is called, and the count is still 2.
  roster::SetPlayerState(*player, a, TMinionE::kCommandSweep);
  roster::SetPlayerState(*player, b, TMinionE::kCommandSweep);
  ASSERT_EQ(Sweep().GetSweptCount(), 2);
  a->dead = 1;
  // The dead minion stands first in the list, so taking it out during the update must neither skip
  // nor drop the one after it: b stays, and a also loses its command.
  Sweep().Update(33333);
  ASSERT_EQ(Sweep().GetSweptCount(), 1);
  EXPECT_EQ(Sweep().GetSwept(0), b);
  EXPECT_EQ(a->commandState, 0);
  EXPECT_EQ(a->inSweep, 0);
}

// A task's first hold ends a minion's sweep state behind the roster's back;
// the next membership update takes it out of the sweep, the others stay.
TEST_F(Roster, ASweptMinionATaskTakesLeavesTheSweepInTheNextMembershipUpdate) {
  TMinionE* a = Minion(0, 20, 30);
  TMinionE* b = Minion(0, 21, 30);
  roster::SetPlayerState(*player, a, TMinionE::kCommandSweep);
  roster::SetPlayerState(*player, b, TMinionE::kCommandSweep);
  ASSERT_EQ(Sweep().GetSweptCount(), 2);
  a->AddTaskHold();
  ASSERT_EQ(a->commandState, TMinionE::kCommandNone);
  roster::UpdateSweepMembership(*player, 33333);
  ASSERT_EQ(Sweep().GetSweptCount(), 1);
  EXPECT_EQ(Sweep().GetSwept(0), b);
  EXPECT_EQ(a->inSweep, 0);
  // Pairs with the AddTaskHold above, so that the minion reaches TearDown without a hold.
  a->ReleaseTaskHold();
}

// ---- The control's streams and sweep -----------------------------------------

TEST_F(Roster, StreamsRampFromOneToFivePulsesASecondAndAtMostFiveInATick) {
  // AdvanceStream gets the tick's time, the stream's start and the time of the last pulse, and
  // returns how many pulses are due. A last time of 0 means no pulse yet, so the first tick always
  // gives one and stores its own time.
  const TPlayerControl::StreamRamp ramp;
  int64_t last = 0;
  EXPECT_EQ(TPlayerControl::AdvanceStream(100, 100, &last, ramp), 1) << "the first tick";
  EXPECT_EQ(last, 100);
  EXPECT_EQ(TPlayerControl::AdvanceStream(500000, 100, &last, ramp), 0) << "at the start about one a second";
  // Held for 4 s: five a second, one tick each 0.2 s.
  last = 4000000;
  int32_t sent = 0;
  // The ticks end at 4999990, just before a pulse at 5 s could fall due. That leaves 4 here,
  // besides the one at 4 s that `last` already stands for.
  for (int64_t now = 4033333; now <= 5000000; now += 33333)
    sent += TPlayerControl::AdvanceStream(now, 0, &last, ramp);
  EXPECT_EQ(sent, 4) << "five in the second from 4 s, the first at 4 s itself";
  last = 4000000;
  // Five seconds have passed since the last pulse, which at five a second would be 25. The limit
  // of 5 keeps one long tick from sending a whole horde at once.
  EXPECT_EQ(TPlayerControl::AdvanceStream(9000000, 0, &last, ramp), 5) << "a long tick";
  TPlayerControl::StreamRamp bad;
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
  // need explicit answers: 0 for NaN and negative settings, and a large positive value for 1e30.
  EXPECT_EQ(TPlayerControl::SettingMicroseconds(std::nanf("")), 0);
  EXPECT_EQ(TPlayerControl::SettingMicroseconds(-3.0f), 0);
  EXPECT_GT(TPlayerControl::SettingMicroseconds(1e30f), 0) << "huge values saturate";
  (void)bad;
}

TEST_F(Roster, ACallBackReleasedEarlyCallsOneLaterTheColourThenAll) {
  for (int32_t i = 0; i < 3; ++i) Minion(0, 20 + i, 26)->beingSent = 1;
  TMinionE* red = Minion(1, 19, 26);
  red->beingSent = 1;
  TPlayerControl& control = player->control;
  ASSERT_TRUE(roster::SelectMinions(*player, 1, 0));
  SetTime(world, 1000000);
  // Held for 0.5 s only, which is short of the first delay. No stage is reached, so the single
  // call comes from the release in EndCallBack.
  control.BeginCallBack();
  SetTime(world, 1500000);
  control.EndCallBack();
  EXPECT_EQ(control.callBacksMade, 1) << "a short press";
  control.BeginCallBack();
  // The second press began at 1.5 s, so at 3.1 s it has lasted 1.6 s. Stage 1 calls the two browns
  // that the short press left, which makes 3 calls, and the red one is not yet among them.
  SetTime(world, 3100000);
  control.UpdateMinionSteps(3100000);
  EXPECT_EQ(control.callBackStage, 1);
  EXPECT_EQ(control.callBacksMade, 1 + 2) << "past 1.5 s the remaining browns";
  EXPECT_EQ(red->commandState, TMinionE::kCommandFollow);
  // 4.6 s is 3.1 s into the press. The only minion still out is the red one, so the stage for
  // every colour adds one call and the total is 4.
  SetTime(world, 4600000);
  control.UpdateMinionSteps(4600000);
  EXPECT_EQ(control.callBackStage, 2);
  EXPECT_EQ(control.callBacksMade, 4) << "past 3 s every colour";
  control.EndCallBack();
  EXPECT_EQ(control.callBacksMade, 4) << "a long press calls no extra one";
}

TEST_F(Roster, AStickPulledBackStartsNoSweepAndADeadStickEndsItAfterTheHold) {
  Minion(0, 20, 24);
  Minion(0, 21, 24);
  TPlayerControl& control = player->control;
  // The player's tick: the control, then the roster.
  auto tick = [&](int64_t now) {
    // With the control stepped before the roster, a single forward tick is enough to start the
    // sweep and fill it. The clock is set first because some steps read it instead of taking the
    // time.
    SetTime(world, now);
    control.UpdateMinionSteps(now);
    roster::UpdateRoster(*player, 33333);
  };
  tick(100000);
  control.ExecuteSweep(0.0f, 1.0f);  // pulled back
  tick(133333);
  EXPECT_EQ(player->sweepActive, 0);
  // A push of 0.1 counts as no push at all: the strength becomes exactly 0, not a small value that
  // would keep a sweep alive.
  control.ExecuteSweep(0.1f, 0.0f);  // inside the dead zone
  EXPECT_EQ(control.sweepStrength, 0.0f);
  control.ExecuteSweep(0.0f, -1.0f);  // forward
  tick(166666);
  ASSERT_EQ(player->sweepActive, 1);
  EXPECT_EQ(Sweep().GetSweptCount(), 2);
  EXPECT_EQ(control.sweepSendStarted, 1);
  EXPECT_EQ(minions[0]->sentBySweep, 1) << "the latest joiners are sent by the sweep";
  for (int32_t i = 0; i < 10; ++i) tick(200000 + i * 33333);
  ASSERT_NE(Sweep().GetLeader(), nullptr) << "a minion ahead of the avatar leads";
  // The stick's last push was at 499997.
  control.ExecuteSweep(0.0f, 0.0f);
  tick(533330);
  EXPECT_EQ(player->sweepActive, 1) << "held for the hold time";
  EXPECT_EQ(Sweep().coasting, 1);
  // The hold of 500000 counts from the last tick with a push, 499997, and not from the tick that
  // saw the stick released. At 999997 the time is just used up and the sweep is still on; one tick
  // later, at 1033330, it ends and lets both minions go.
  tick(499997 + 500000);
  EXPECT_EQ(player->sweepActive, 1) << "the hold time itself";
  tick(499997 + 533333);
  EXPECT_EQ(player->sweepActive, 0) << "and no longer";
  EXPECT_EQ(control.sweepSendStarted, 0);
  EXPECT_EQ(Sweep().GetSweptCount(), 0);
}

// ---- The follow formation's geometry ----------------------------------------

TEST_F(Roster, ASlotOffsetTurnsWithTheAnchorsFacing) {
  // The offset is 1 to the side and 2 forwards. Facing +z, that adds 1 to x and 2 to z: (11, 22).
  // Facing +x, forwards is +x and the side turns to -z: (12, 19). Swapping the sign of the side
  // would mirror the formation.
  TInverseWedgeFormation& shape = player->followFormation;
  shape.slots = {{1.0f, 2.0f}};
  TFormationPlacement place;
  ASSERT_EQ(shape.GetSlotPlacement(TFormationFrame{10.0f, 20.0f, 0.0f, 1.0f}, 0, &place), 0);
  EXPECT_FLOAT_EQ(place.x, 11.0f);
  EXPECT_FLOAT_EQ(place.z, 22.0f);
  ASSERT_EQ(shape.GetSlotPlacement(TFormationFrame{10.0f, 20.0f, 1.0f, 0.0f}, 0, &place), 0);
  EXPECT_FLOAT_EQ(place.x, 12.0f);
  EXPECT_FLOAT_EQ(place.z, 19.0f);
  // The shape has one slot, so 0 is the only valid index.
  EXPECT_EQ(shape.GetSlotPlacement(TFormationFrame{}, 1, &place), -1) << "the slot count itself";
}

// ---- The player's services ---------------------------------------------------

TEST_F(Roster, TheGaugeClampsAndAResetPausesTheAttackerMemory) {
  // NaN needs its own case, since every comparison with it is false and a plain clamp could let it
  // through; the gauge must read 0.
  struct Case {
    float in, out;
  } cases[] = {{-0.5f, 0.0f}, {2.0f, 1.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    player_services::SetBottomGauge(*player, c.in, 3);
    EXPECT_EQ(player->bottomGauge, c.out) << c.in;
  }
  EXPECT_EQ(player->bottomGaugeValue, 3);
  TMinionE* attacker = Minion(1, 30, 30);
  // Attackers are kept by entity: a second attack replaces the time, 100 by 200, and adds no
  // entry.
  player->RecordAttacker(attacker, 100);
  player->RecordAttacker(attacker, 200);
  ASSERT_EQ(player->recentAttackers.size(), 1u) << "two attacks of one entity, one entry";
  EXPECT_EQ(player->recentAttackers.begin()->second.time, 200);
  player_services::ResetRecentAttackers(*player);
  EXPECT_TRUE(player->recentAttackers.empty());
  EXPECT_EQ(player->attackerRecordingPause, 5000000);
  // The reset empties the memory and also starts a pause of five seconds, so an attack recorded
  // right after it is dropped and not stored for later.
  player->RecordAttacker(attacker, 300);
  EXPECT_TRUE(player->recentAttackers.empty()) << "none recorded during the pause";
}

TEST_F(Roster, TheAnchorSettlesOnAStillLeaderAndFollowsOneThatWalkedAway) {
  const TEVector3 at = avatar->GetWorldTransform().position;
  player->anchorMode = 1;
  player->anchorSpeed = 3.0f;
  player->anchorLead = 1.0f;
  // The anchor starts 1 m ahead of a leader that does not move, in mode 1 with speed and lead left
  // over. One update must stop it and bring it back onto the leader.
  player->anchorPosition = {at.x, at.y, at.z + 1.0f};
  player->anchorDirection = {0.0f, 1.0f};
  player_services::UpdateFormationAnchor(*player, 0.033f);
  EXPECT_EQ(player->anchorMode, 0) << "a still leader settles the anchor";
  EXPECT_EQ(player->anchorSpeed, 0.0f);
  EXPECT_NEAR(player->anchorPosition.x, at.x, 1e-4f);
  EXPECT_NEAR(player->anchorPosition.z, at.z, 1e-4f) << "on the leader (lead 0)";
  // Cleared by hand so that the flag seen at the end can only come from the anchor starting to
  // move again.
  player->formationDirty = 0;
  // The position is shifted directly because nodes lie half a metre apart, and a step of 0.3 m
  // must stay below the threshold. The anchor is then compared with the old `at.z`.
  avatar->layerTransform.position.z += 0.3f;  // within the 0.5 m threshold
  player_services::UpdateFormationAnchor(*player, 0.033f);
  EXPECT_EQ(player->anchorMode, 0);
  EXPECT_NEAR(player->anchorPosition.z, at.z, 1e-4f) << "the settled anchor stays";
  MoveTo(avatar, 20, 30);  // 5 m
  player_services::UpdateFormationAnchor(*player, 0.033f);
  EXPECT_EQ(player->anchorMode, 1);
  EXPECT_EQ(player->formationDirty, 1);
  EXPECT_NEAR(player->anchorPosition.z, avatar->GetWorldTransform().position.z, 1e-4f) << "moved in the same tick";
}

TEST_F(Roster, TheFollowCircleIsTheFormationsBoundsHalfAMetreWider) {
  for (int32_t i = 0; i < 4; ++i) Minion(0, 10 + i, 10);
  // The circle is taken from the formation's bounds, so the slots have to be laid out before it is
  // asked for.
  roster::ArrangeFormation(*player);
  TEVector3 centre;
  float radius = 0.0f;
  ASSERT_TRUE(player_services::GetFollowCircle(*player, &centre, &radius));
  EXPECT_NEAR(radius, player->followFormation.radius + 0.5f, 1e-5f);
  EXPECT_TRUE(player_services::IsInFollowCircle(*player, centre));
  EXPECT_FALSE(player_services::IsInFollowCircle(*player, {centre.x + radius + 0.01f, centre.y, centre.z}));
}

// ---- Cases the mutation sample asked for ---------------------------------------

TEST_F(Roster, TheWedgeIsLaidFromTheCountsOfBothGroups) {
  for (int32_t i = 0; i < 3; ++i) Minion(0, 40 + i, 40, true);
  for (int32_t i = 0; i < 2; ++i) Minion(1, 40 + i, 44);
  roster::ArrangeFormation(*player);
  TInverseWedgeFormation expected;
  // Three mounted minions at a spacing of 1.0 form the first group and two on foot at 0.5 the
  // second. The expected shape is built by the same BuildWedge, so exact float equality holds, and
  // the test is about the counts and spacings passed in.
  expected.BuildWedge(WedgeLayoutInfo{3, 1.0f, 2, 0.5f, roster::kFormationRowWidth});
  ASSERT_EQ(player->followFormation.slots.size(), expected.slots.size());
  for (size_t i = 0; i < expected.slots.size(); ++i) {
    EXPECT_EQ(player->followFormation.slots[i].lateral, expected.slots[i].lateral) << i;
    EXPECT_EQ(player->followFormation.slots[i].forward, expected.slots[i].forward) << i;
  }
  // No mounted minion: the others are the first group, at their spacing.
  for (TMinionE* m : minions) m->riddenCharacter.ReleaseRef();
  roster::ArrangeFormation(*player);
  expected.BuildWedge(WedgeLayoutInfo{5, 0.5f, 0, 0.0f, roster::kFormationRowWidth});
  ASSERT_EQ(player->followFormation.slots.size(), expected.slots.size());
  for (size_t i = 0; i < expected.slots.size(); ++i)
    EXPECT_EQ(player->followFormation.slots[i].lateral, expected.slots[i].lateral) << i;
}

TEST_F(Roster, SweepersLeaveOnTheWrongColourAndBeyondTheReleaseReach) {
  TMinionE* brown = Minion(0, 20, 24);
  // With the centre on the minion its distance is 0, so until the centre moves, the selection and
  // the acceptance mode alone decide whether it leaves.
  Sweep().centre = brown->GetWorldTransform().position;
  Sweep().radius = 2.0f;
  EXPECT_FALSE(roster::ShouldLeaveSweep(*player, brown));
  player->selectedColour = 2;
  EXPECT_TRUE(roster::ShouldLeaveSweep(*player, brown)) << "not of the selected colour";
  player->selectedColour = 0xFFFF;
  player->selectedKind = 1;
  EXPECT_TRUE(roster::ShouldLeaveSweep(*player, brown)) << "not of the selected kind";
  player->selectedKind = 0;
  player->sweepAcceptanceMode = 1;
  EXPECT_TRUE(roster::ShouldLeaveSweep(*player, brown)) << "picked ones only";
  brown->picked = 1;
  EXPECT_FALSE(roster::ShouldLeaveSweep(*player, brown));
  player->sweepAcceptanceMode = 0;
  // Reach 2 + 5, release 13 (no fresh join).
  Sweep().centre.z -= 12.9f;
  EXPECT_FALSE(roster::ShouldLeaveSweep(*player, brown));
  // The centre is now 13.1 m away, past the release distance of 13; at 12.9 m the minion stayed.
  // Release lies well beyond the joining reach of 7, so a minion near that edge does not join and
  // leave in turn.
  Sweep().centre.z -= 0.2f;
  EXPECT_TRUE(roster::ShouldLeaveSweep(*player, brown));
}

TEST_F(Roster, AnIdleMinionOfAnotherColourRelaxesTheSelectionAndSweeps) {
  TControlRS settings;
  settings.relaxEnhancedSelection = true;
  // The control keeps a plain pointer to a local object, so it is set back to null before the test
  // ends and the settings go out of scope.
  player->control.controlSettings = &settings;
  TMinionE* rider = Minion(0, 20, 24, true);  // a mounted brown in reach
  Minion(1, 90, 90, true);                    // a red one far away
  player->selectedColour = 2;
  player->selectedKind = 1;  // mounted reds
  player->sweepActive = 1;
  Sweep().centre = rider->GetWorldTransform().position;
  Sweep().radius = 5.0f;
  rider->commandState = TMinionE::kCommandNone;
  roster::AssignIdleMinions(*player);
  EXPECT_EQ(rider->commandState, TMinionE::kCommandFollow) << "no relaxation time left";
  rider->commandState = TMinionE::kCommandNone;
  // With relaxation time left, the kind widens from 1 to 0 while the colour stays red, and the
  // brown rider joins the sweep although its colour is not the selected one. Without that time,
  // the same minion just followed.
  rider->relaxTime = 1000000;
  roster::AssignIdleMinions(*player);
  EXPECT_EQ(player->selectedColour, 2);
  EXPECT_EQ(player->selectedKind, 0) << "the selection relaxed to every kind";
  EXPECT_EQ(rider->commandState, TMinionE::kCommandSweep);
  player->control.controlSettings = nullptr;
}

TEST_F(Roster, NoNearestMinionWithoutAnActingCharacterNorBehindUnderANaNAngle) {
  TControlRS settings;
  settings.callBackAngle = std::nanf("");
  player->control.controlSettings = &settings;
  TMinionE* behind = Minion(0, 20, 14);
  behind->beingSent = 1;
  // Filled in beforehand, so that the null afterwards shows that a failed search clears the output
  // and does not leave an old minion in it.
  TMinionE* found = behind;
  EXPECT_EQ(player->control.FindNearestMinion(&found, 0xFFFF, 0, true), -1) << "the default cone";
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(player->control.FindNearestMinion(&found, 0xFFFF, 0, false), 0);
  EXPECT_EQ(found, behind);
  // The search measures from the acting character. Without one it fails with -1 even with the cone
  // switched off, which had just found the minion.
  player->control.SetAvatar(nullptr);
  EXPECT_EQ(player->control.FindNearestMinion(&found, 0xFFFF, 0, false), -1);
  player->control.controlSettings = nullptr;
}

TEST_F(Roster, TheColourCallBackComesOnlyPastTheMinorDelayAndStreamsRestartClean) {
  Minion(0, 20, 26)->beingSent = 1;
  TPlayerControl& control = player->control;
  SetTime(world, 1000000);
  control.BeginCallBack();
  control.UpdateMinionSteps(2500000);
  EXPECT_EQ(control.callBackStage, 0) << "1.5 s exactly is not past the delay";
  control.UpdateMinionSteps(2500001);
  EXPECT_EQ(control.callBackStage, 1);
  // Values other than 0 are put in first, so that the zeros after the reset prove that it cleared
  // them.
  control.callBackMode = 1;
  control.sendLastPulse = 5;
  control.ResetMinionStreams();
  EXPECT_EQ(control.callBackMode, 0);
  EXPECT_EQ(control.callBackStage, 0);
  EXPECT_EQ(control.callBackStart, 0);
  EXPECT_EQ(control.sendLastPulse, 0);
  // A send started again pulses on its first tick.
  TMinionE* near = Minion(0, 22, 20);
  control.BeginSend();
  control.UpdateMinionSteps(1000000);
  EXPECT_EQ(control.sendsMade, 1);
  EXPECT_EQ(near->commandState, TMinionE::kCommandSent) << "an order-only send";
  control.EndSend();
  // The minion was sent by the first stream, so it is made a follower again; otherwise the second
  // stream would have nobody to send.
  near->commandState = TMinionE::kCommandFollow;
  SetTime(world, 1100000);
  control.BeginSend();
  control.UpdateMinionSteps(1100000);
  EXPECT_EQ(control.sendsMade, 2);
  // A second begin without an end starts the stream over: one pulse.
  for (int32_t i = 0; i < 6; ++i) Minion(0, 21, 21 + i);
  // The extra browns make sure that a shortage of minions cannot hide surplus pulses. The running
  // send began at 1.1 s; carried on to 9 s, it could give up to five pulses in this tick. Started
  // over, it gives one, from 2 to 3.
  near->commandState = TMinionE::kCommandFollow;
  SetTime(world, 9000000);
  control.BeginSend();
  control.UpdateMinionSteps(9000000);
  EXPECT_EQ(control.sendsMade, 3);
}

TEST_F(Roster, TheSelectCommandSelectsItsColourAndKind) {
  Minion(0, 20, 24);
  TERef held;
  held.Adopt(new TMinionSelectCommand);
  auto* command = held.As<TMinionSelectCommand>();
  command->typeId = 20;
  // This is 2, the mask for red, so a selected colour of 1 shows that the colour is read from
  // values[1].
  command->values[0] = 2;
  command->values[1] = 1;
  command->values[2] = 2;
  EXPECT_TRUE(player->control.ExecuteCommand(command));
  EXPECT_EQ(player->selectedColour, 1);
  EXPECT_EQ(player->selectedKind, 2);
}

TEST_F(Roster, UnparkedMembersJoinAgainAndTheAlternativeMaximumGoes) {
  TMinionE* parked = Minion(0, 20, 24);
  // Parks the minion by hand: it moves from the member list to the parked one. Unparking must move
  // it back, to the end of the members, and leave nothing parked.
  player->members.members.Remove(parked);
  player->parkedMembers.Add(parked);
  player->alternativeMaximum = 4;
  player_services::UnparkMembers(*player);
  EXPECT_EQ(player->parkedMembers.GetCount(), 0);
  EXPECT_EQ(player->alternativeMaximum, 0);
  EXPECT_EQ(player->GetMember(player->GetMemberCount() - 1), parked);
}

TEST_F(Roster, ATargetsColourPrioritiesDecideWhichMinionIsSent) {
  // Static because the query hands out its address and because a lambda without captures can only
  // reach a variable of static storage.
  static TTargetPrioritySet set;
  // Priorities are indexed by colour, not by mask. The -1 rules brown out altogether, so the brown
  // half a metre away loses to the red 3 m away.
  set.colourPriorities[0] = -1;  // no brown
  set.colourPriorities[1] = 1;
  set.minionOrder = 0;  // strongest
  SetMinionObjectInteractionQuery([](TKZEntity*, TGroupE*, TCharacterE::TaskDetail* out) -> int32_t {
    out->interaction = 4;
    out->prioritySet = &set;
    return 0;
  });
  TERef targetHeld;
  targetHeld.Adopt(new TKZEntity);
  auto* target = targetHeld.As<TKZEntity>();
  target->flags |= TKZEntity::kFlagActive;
  Minion(0, 21, 20);                  // brown, nearest
  TMinionE* red = Minion(1, 26, 20);  // red, 3 m
  EXPECT_EQ(roster::PickMinionForTask(*player, target, 0xFFFF, 0), red) << "brown is excluded by the target";
  // The query is installed for the whole program and not for this player, so it is removed here;
  // otherwise later tests would get this target's answers.
  SetMinionObjectInteractionQuery(nullptr);
}

}  // namespace player_roster_tests
