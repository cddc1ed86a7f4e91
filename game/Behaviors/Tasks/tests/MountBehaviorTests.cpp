// The rider's dismount behaviours and the catch-mount victim: their state
// rules, the jump off with its fall-backs, and the class table's makers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Behaviors/Tasks/MountBehaviors.h"
#include "game/Behaviors/Tasks/ParkedMountBehavior.h"
#include "game/Machines/MinionGate.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/Machine.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveIO.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

class Dismounting : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    rider = PlaceKind<TMinionE>(&riderKind, 20, 20);
    mount = PlaceKind(&riderKind, 20, 21);
    rider->riddenCharacter = mount;
  }
  void TearDown() override {
    rider->riddenCharacter.ReleaseRef();
    BehaviorWorldFixture::TearDown();
  }
  TCharacterR riderKind;
  TMinionE* rider = nullptr;
  TCharacterE* mount = nullptr;
};

TEST_F(Dismounting, TheProgramsMakerHandsTheFollowUpItsContext) {
  TERef made;
  MakeBehaviorById(kDismountIntoGateBehaviorClassId, made);
  ASSERT_TRUE(made.As<TDismountIntoGateB>());
  GetBehaviorServices().bindDismountContext(made.Get(), nullptr);
  EXPECT_EQ(made.As<TDismountIntoGateB>()->holdsGateCount, 0) << "no context, no count";
  TERef context;
  context.Adopt(new TDismountBehaviorContext);
  GetBehaviorServices().bindDismountContext(made.Get(), context.Get());
  EXPECT_EQ(made.As<TDismountIntoGateB>()->context.Get(), context.Get());
  TDismountBR resource;
  TERef plain;
  ASSERT_GE(resource.Instantiate(plain), 0);
  EXPECT_TRUE(plain.As<TDismountB>());
  MakeBehaviorById(kPreDismountBehaviorClassId, made);
  EXPECT_TRUE(made.As<TPreDismountB>());
}

// A mount whose resource lists the parked mount, beside the rider.
class ParkingMounts : public Dismounting {
 protected:
  void SetUp() override {
    Dismounting::SetUp();
    listed.Adopt(new TParkedMountBR);
    mountKind.behaviorResources.resources.Add(listed.Get());
    parked = PlaceKind<TMountableCharacterE>(&mountKind, 22, 22);
  }
  TCharacterR mountKind;
  TERef listed;
  TMountableCharacterE* parked = nullptr;
};

// The left mount's park waits in its queue, the forced list emptied; the
// count and the rider's reference are held from then on.
TEST_F(ParkingMounts, ALeftMountQueuesItsPark) {
  // A dead mount's queue refuses the park: nothing is held.
  parked->dead = 1;
  EXPECT_LT(parked->ParkAfterDismount(rider, 1000000), 0);
  EXPECT_EQ(parked->parkedCount, 0);
  EXPECT_FALSE(rider->parkedMount);
  parked->dead = 0;
  TERef other;
  other.Adopt(new TDismountB);
  parked->behaviorManager.forced.Add(other.Get());
  ASSERT_EQ(parked->ParkAfterDismount(rider, 1000000), 0);
  TCBehaviorManager& manager = parked->behaviorManager;
  EXPECT_EQ(manager.forced.GetCount(), 0);
  ASSERT_EQ(manager.GetQueueCount(), 1);
  EXPECT_TRUE(manager.GetQueueEntry(0).behavior.Get()->IsKindOf(TParkedMountB::kClassId));
  EXPECT_EQ(parked->parkedCount, 1);
  EXPECT_EQ(rider->parkedMount.Get(), parked);
  parked->Deactivate();
}

// A park that deactivation drops before it started, queued or forced,
// gives the parked count and the rider's reference back.
TEST_F(ParkingMounts, DeactivationGivesBackAParkThatNeverStarted) {
  for (const bool forced : {false, true}) {
    ASSERT_EQ(parked->behaviorManager.GetQueueCount(), 0);
    if (forced) {
      TERef made;
      made.Adopt(new TParkedMountB);
      auto* park = made.As<TParkedMountB>();
      park->Reset(parked);
      ASSERT_EQ(park->SetParking(rider, 1000000), 0);
      parked->behaviorManager.ForceBehavior(park);
      rider->parkedMount = parked;
    } else {
      ASSERT_EQ(parked->ParkAfterDismount(rider, 1000000), 0);
    }
    ASSERT_EQ(parked->parkedCount, 1) << forced;
    parked->Deactivate();
    EXPECT_EQ(parked->parkedCount, 0) << forced;
    EXPECT_FALSE(rider->parkedMount) << forced;
    parked->ResetBehaviors();
  }
}

// The speakers whose speech the world was asked to stop.
std::vector<TCharacterE*> g_silenced;

TEST_F(Dismounting, ThePreDismountStepEndsTheRequestAndMarksTheDismountPending) {
  g_silenced.clear();
  SetEffectSpeechStopper([](TCharacterE* speaker) { g_silenced.push_back(speaker); });
  TPreDismountB pre;
  pre.Reset(rider);
  EXPECT_FALSE(pre.CanStart()) << "no dismount asked for";
  EXPECT_TRUE(pre.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(pre.delay, TCBehavior::kFailedStartDelay);
  EXPECT_TRUE(g_silenced.empty());
  rider->mountMode = 1;
  pre.flags = 0;
  ASSERT_TRUE(pre.CanStart());
  EXPECT_EQ(g_silenced, std::vector<TCharacterE*>{rider}) << "the rider's speech broken off";
  SetEffectSpeechStopper(nullptr);
  EXPECT_EQ(pre.Start(rider), 0);
  EXPECT_EQ(rider->mountMode, 0);
  EXPECT_EQ(rider->dismountPending, 1);
  pre.RequestStop(nullptr);
  EXPECT_FALSE(pre.flags & TCBehavior::kFlagStopRequested) << "runs until replaced";
  rider->dismountPending = 0;
}

// One table over the jump off: who jumps, when a stop counts, what a failure
// does.
TEST_F(Dismounting, TheJumpOffFollowsItsStateTable) {
  TDismountBR resource;
  TERef made;
  ASSERT_GE(resource.Instantiate(made), 0);
  auto* jump = made.As<TDismountB>();
  jump->resource = &resource;
  jump->Reset(rider);

  // A stop while in the air is ignored.
  jump->dismountState = TDismountB::kJumping;
  jump->RequestStop(nullptr);
  EXPECT_FALSE(jump->flags & TCBehavior::kFlagStopRequested);
  jump->dismountState = -1;

  // An inert corpse leaves at once without jumping.
  rider->dead = 1;
  rider->stateFlags |= TCharacterE::kStateGibbed;
  ASSERT_TRUE(rider->IsInertCorpse());
  EXPECT_EQ(jump->Start(rider), 0);
  EXPECT_EQ(jump->dismountState, TDismountB::kDone);
  EXPECT_TRUE(jump->flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(jump->failed, 0);
  jump->RequestStop(nullptr);
  EXPECT_FALSE(jump->flags & TCBehavior::kFlagStopRequested) << "finished: the stop is ignored";
  jump->Stop();

  // A dead rider that is no inert corpse still tries; here neither jump
  // finds a landing (no jump action), so it is killed.
  rider->stateFlags &= ~TCharacterE::kStateGibbed;
  ASSERT_FALSE(rider->IsInertCorpse());
  rider->dead = 0;
  ASSERT_FALSE(rider->IsDead());
  EXPECT_EQ(jump->Start(rider), 0);
  EXPECT_EQ(jump->dismountState, TDismountB::kDone);
  EXPECT_EQ(jump->failed, 1);
  EXPECT_TRUE(rider->IsDead()) << "two failed jumps kill the rider";

  // Out of range states are failures.
  jump->Stop();
  jump->SetDismountState(7);
  EXPECT_EQ(jump->dismountState, TDismountB::kDone);
  EXPECT_EQ(jump->failed, 1);
  // Stopped, it is as made, ready for the next dismount.
  jump->Stop();
  EXPECT_EQ(jump->dismountState, -1);
  EXPECT_EQ(jump->failed, 0);
}

// The rider off the saddle (mount state 2): by its context's kind the jump
// off of its resource's list (1, and any kind outside 1 to 4), the jump into
// the gate (2) or nothing (4), each handed the context; nothing more while
// one is queued.
TEST_F(Dismounting, TheDismountStepQueuesTheFollowUpOfTheContextsKind) {
  TERef listed;
  listed.Adopt(new TDismountBR);
  riderKind.behaviorResources.resources.Add(listed.Get());
  struct Case {
    int32_t kind;
    uint32_t queued;  // 0: nothing
  };
  for (const Case& c : {Case{1, TDismountB::kClassId}, Case{7, TDismountB::kClassId},
                        Case{2, TDismountIntoGateB::kClassId}, Case{4, 0}}) {
    rider->behaviorManager.FlushQueue();
    TERef context;
    context.Adopt(new TDismountBehaviorContext);
    context.As<TDismountBehaviorContext>()->kind = c.kind;
    rider->dismountContext = context;
    rider->mountMode = 2;
    rider->RunDismountStep();
    rider->RunDismountStep();
    TCBehaviorManager& manager = rider->behaviorManager;
    ASSERT_EQ(manager.GetQueueCount(), c.queued ? 1 : 0) << c.kind;
    if (!c.queued) continue;
    TEObject* behavior = manager.GetQueueEntry(0).behavior.Get();
    ASSERT_TRUE(behavior && behavior->IsKindOf(c.queued)) << c.kind;
    const TERef& handed = c.queued == TDismountB::kClassId ? static_cast<TDismountB*>(behavior)->context
                                                           : static_cast<TDismountIntoGateB*>(behavior)->context;
    EXPECT_EQ(handed.Get(), context.Get()) << c.kind;
  }
  rider->behaviorManager.FlushQueue();
  rider->dismountContext.ReleaseRef();
  rider->mountMode = 0;
  riderKind.behaviorResources.resources.SetCount(0);
}

TEST_F(Dismounting, AJumpReportedFailedKillsTheRiderAndACompletedOneFinishes) {
  struct Case {
    int32_t kind;
    bool stopRequested;
    bool killed;
    bool finished;
  };
  for (const Case& c : {Case{TCBehaviorEvent::kActionFailed, false, true, true},
                        Case{TCBehaviorEvent::kActionSucceeded, false, false, true},
                        Case{TCBehaviorEvent::kActionSucceeded, true, false, false}}) {
    TDismountB jump;
    jump.Reset(rider);
    rider->dead = 0;
    rider->lifeTracker.life = 10.0f;
    jump.dismountState = TDismountB::kJumping;
    jump.actionId = 5;
    if (c.stopRequested) jump.flags |= TCBehavior::kFlagStopRequested;
    TCBehaviorEvent other{c.kind, 4, nullptr};
    jump.HandleEvent(other);
    EXPECT_EQ(jump.actionId, 5) << "another action's end";
    jump.HandleEvent({c.kind, 5, nullptr});
    EXPECT_EQ(jump.actionId, -1);
    EXPECT_EQ(rider->IsDead(), c.killed) << c.kind;
    EXPECT_EQ((jump.flags & TCBehavior::kFlagFinished) != 0, c.finished) << c.kind << c.stopRequested;
  }
}

TEST_F(Dismounting, AMissingMountRefusesTheStart) {
  TDismountB jump;
  jump.Reset(rider);
  rider->riddenCharacter.ReleaseRef();
  EXPECT_FALSE(jump.CanStart());
  EXPECT_EQ(jump.failed, 1);
  EXPECT_EQ(jump.dismountState, TDismountB::kDone);
  TDismountIntoGateB gate;
  gate.Reset(rider);
  EXPECT_FALSE(gate.CanStart());
  EXPECT_EQ(gate.gateState, TDismountIntoGateB::kDone);
}

TEST_F(Dismounting, AJumpIntoAGateThatCannotStartKillsTheRider) {
  TDismountIntoGateB gate;
  gate.Reset(rider);
  EXPECT_EQ(gate.Start(rider), 0);
  EXPECT_EQ(gate.gateState, TDismountIntoGateB::kDone);
  EXPECT_EQ(gate.failed, 1);
  EXPECT_TRUE(rider->IsDead());

  // A refused jump into a named gate leaves the count it holds; the stop
  // gives it back.
  TERef target;
  target.Adopt(new TMinionGateOE);
  auto* minionGate = target.As<TMinionGateOE>();
  minionGate->userCount = 2;
  TERef made;
  made.Adopt(new TDismountBehaviorContext);
  made.As<TDismountBehaviorContext>()->kind = 2;
  made.As<TDismountBehaviorContext>()->to.entity = minionGate;
  made.As<TDismountBehaviorContext>()->carriesGateCount = 1;
  TDismountIntoGateB named;
  BindDismountContext(&named, made.Get());
  named.Reset(rider);
  EXPECT_EQ(named.Start(rider), 0);
  EXPECT_EQ(named.failed, 1);
  EXPECT_EQ(named.holdsGateCount, 1);
  EXPECT_EQ(minionGate->userCount, 2);
  named.Stop();
  EXPECT_EQ(minionGate->userCount, 1);
}

TEST(DismountResource, StoresItsTwoDistancesAndTheEditorStoresZeroOrLessAsZero) {
  TDismountBR resource;
  EXPECT_EQ(resource.minLandDistance, 5.0f);
  EXPECT_EQ(resource.minLandDistanceToMachines, 1.0f);
  EXPECT_STREQ(resource.GetDisplayName(), "Dismount");
  resource.minLandDistance = 7.5f;
  resource.minLandDistanceToMachines = 0.25f;
  TDismountBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(resource)));
  EXPECT_EQ(back.minLandDistance, 7.5f);
  EXPECT_EQ(back.minLandDistanceToMachines, 0.25f);
  ASSERT_TRUE(props::SetFloat(&back, "Min. Jump-Off Land Distance (>= 0.0) (m)", -2.0f));
  // -0.0 is stored as 0.0 too: the stored bytes are those of 0.
  ASSERT_TRUE(props::SetFloat(&back, "Min. Jump-Off Land Distance (To Machines) (>= 0.0) (m)", -0.0f));
  EXPECT_EQ(back.minLandDistance, 0.0f);
  EXPECT_FALSE(std::signbit(back.minLandDistanceToMachines));
  EXPECT_EQ(back.minLandDistanceToMachines, 0.0f);
}

TEST(CatchMountVictim, StopRequestsAreIgnoredAndAReleaseEndsIt) {
  TCatchMountVictimB victim;
  EXPECT_EQ(victim.GetRunningPriority(), 96);
  EXPECT_FALSE(victim.AllowsStumbleInterrupt());
  victim.RequestStop(nullptr);
  EXPECT_FALSE(victim.flags & TCBehavior::kFlagStopRequested);
  EXPECT_TRUE(victim.CanStart());
  victim.catchState = TCatchMountVictimB::kHeld;
  victim.actionId = 3;
  // A failed being-mounted action is forgotten: the next update starts it
  // again.
  victim.HandleEvent({TCBehaviorEvent::kActionFailed, 3, nullptr});
  EXPECT_EQ(victim.actionId, -1);
  EXPECT_FALSE(victim.flags & TCBehavior::kFlagFinished);
  victim.ReleaseHold();
  EXPECT_EQ(victim.catchState, TCatchMountVictimB::kReleased);
  EXPECT_TRUE(victim.flags & TCBehavior::kFlagFinished);
  victim.flags = 0;
  EXPECT_FALSE(victim.CanStart()) << "released: not again";
  EXPECT_EQ(victim.delay, TCatchMountVictimB::kReleasedDelay);
}

}  // namespace
