// The return to the tower: when a stray looks for a gate and which it takes,
// the walk's failure and the jump going on through the gate, the rider's
// dismount into it, and the gate's user count left even on every way out.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/MinionGates.h"
#include "game/Behaviors/Tasks/MountBehaviors.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/MinionGate.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

class TowerReturns : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    stray = PlaceKind<TMinionE>(&kind, 20, 20);
    leader = PlaceKind(&kind, 22, 20);
    group.Adopt(new TGroupE);
    group.As<TGroupE>()->id = 77;
    group.As<TGroupE>()->leader = leader;
    stray->group = group;
    stray->groupId = 77;
    here = stray->GetWorldTransform().position;
    leader->worldTransform.position = {here.x + 64.0f, here.y, here.z};
  }
  void TearDown() override {
    stray->group.ReleaseRef();
    group.As<TGroupE>()->leader.ReleaseRef();
    BehaviorWorldFixture::TearDown();
  }
  // An active gate object `distance` metres from the stray along x, perceived.
  TMinionGateOE* Gate(float distance) {
    TERef made;
    made.Adopt(new TMinionGateOE);
    auto* gate = made.As<TMinionGateOE>();
    gate->flags |= TKZEntity::kFlagActive;
    gate->worldTransform.position = {here.x + distance, here.y, here.z};
    gate->radius = 1.0f;
    gates.push_back(made);
    stray->interactionManager.partners.push_back({made, 0});
    return gate;
  }
  // A behaviour that chose its gate and started toward it.
  TTeleportToTowerB& Started(TTeleportToTowerB& behavior) {
    behavior.Reset(stray);
    EXPECT_TRUE(behavior.CanStart());
    EXPECT_EQ(behavior.Start(stray), 0);
    return behavior;
  }

  TCharacterR kind;
  TMinionE* stray = nullptr;
  TCharacterE* leader = nullptr;
  TERef group;
  std::vector<TERef> gates;
  TEVector3 here{};
};

TEST_F(TowerReturns, OnlyAStrayAtLeastSixtyFourMetresOutTakesAGateStrictlyNearerThanTen) {
  TTeleportToTowerB behavior;
  behavior.Reset(stray);
  struct Case {
    float leaderDistance;
    float gateDistance;  // < 0: no gate
    bool starts;
    int64_t delay;
  } const cases[] = {
      {63.9f, 1.0f, false, TTeleportToTowerB::kNearLeaderDelay},
      {64.0f, -1.0f, false, TTeleportToTowerB::kNoGateDelay},
      {64.0f, 10.0f, false, TTeleportToTowerB::kNoGateDelay},
      {64.0f, 9.9f, true, 0},
  };
  for (const Case& c : cases) {
    stray->interactionManager.partners.clear();
    leader->worldTransform.position = {here.x + c.leaderDistance, here.y, here.z};
    TMinionGateOE* gate = c.gateDistance >= 0.0f ? Gate(c.gateDistance) : nullptr;
    behavior.delay = 0;
    EXPECT_EQ(behavior.CanStart(), c.starts) << c.leaderDistance << " " << c.gateDistance;
    EXPECT_EQ(behavior.delay, c.delay) << c.leaderDistance << " " << c.gateDistance;
    if (c.starts) {
      EXPECT_EQ(behavior.gate.entity.Get(), gate);
    }
  }

  // The nearer of two, unless the behaviours failed to reach it before.
  stray->interactionManager.partners.clear();
  TMinionGateOE* far = Gate(6.0f);
  TMinionGateOE* near = Gate(3.0f);
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.gate.entity.Get(), near);
  RecordEntityFailure(near, &stray->behaviorManager.failures);
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.gate.entity.Get(), far);

  // Without a leader the stray is held back for 1,000 s.
  group.As<TGroupE>()->leader.ReleaseRef();
  EXPECT_FALSE(behavior.CanStart());
  EXPECT_EQ(behavior.delay, TTeleportToTowerB::kNoLeaderDelay);
}

TEST_F(TowerReturns, AFailedWalkGoesThroughTheGateOnTheNextUpdateAndLeavesItsCountEven) {
  TMinionGateOE* gate = Gate(5.0f);
  gate->userCount = 2;  // other minions on their way
  TTeleportToTowerB behavior;
  Started(behavior);
  EXPECT_EQ(gate->userCount, 3) << "held from the start";
  EXPECT_EQ(behavior.arrivalRadius, 1.0f);
  behavior.step = TTeleportToTowerB::kWalking;
  behavior.actionId = 41;
  // Only the walk's own failure counts.
  behavior.HandleEvent({TCBehaviorEvent::kActionFailed, 40, nullptr});
  behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, 41, nullptr});
  EXPECT_EQ(behavior.step, TTeleportToTowerB::kWalking);
  behavior.HandleEvent({TCBehaviorEvent::kActionFailed, 41, nullptr});
  ASSERT_EQ(behavior.step, TTeleportToTowerB::kWalkFailed);
  // The last retry still goes through the gate.
  behavior.retries = TTeleportToTowerB::kMaxRetries;
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.retries, TTeleportToTowerB::kMaxRetries + 1);
  EXPECT_EQ(gate->userCount, 2) << "given back by the entry";
  EXPECT_FALSE(stray->IsActive()) << "gone to the tower";
  behavior.Stop();
  EXPECT_EQ(gate->userCount, 2) << "not given back twice";
  EXPECT_EQ(behavior.retries, 0) << "a minion back from the tower starts with all its retries";
}

TEST_F(TowerReturns, EveryOtherEndGivesTheCountBackOnce) {
  TMinionGateOE* gate = Gate(5.0f);
  gate->userCount = 3;  // other minions on their way

  // A character that cannot enter the tower fails at once.
  TTeleportToTowerB failing;
  Started(failing);
  ASSERT_EQ(gate->userCount, 4);
  auto* plain = PlaceKind(&kind, 20, 20);
  failing.character = plain;
  failing.step = TTeleportToTowerB::kWalkFailed;
  failing.Update(0, 0);
  EXPECT_EQ(failing.step, TTeleportToTowerB::kFailed);
  failing.Update(0, 0);
  EXPECT_TRUE(failing.flags & TCBehavior::kFlagFinished);
  failing.Stop();
  EXPECT_EQ(gate->userCount, 3);

  // Three failed walks give up and release the count themselves.
  TTeleportToTowerB retried;
  Started(retried);
  retried.retries = 3;
  retried.step = TTeleportToTowerB::kWalkFailed;
  retried.Update(0, 0);
  EXPECT_EQ(retried.step, TTeleportToTowerB::kFailed);
  EXPECT_EQ(gate->userCount, 3);
  retried.Stop();
  EXPECT_EQ(gate->userCount, 3);

  // A stop while walking ends it.
  TTeleportToTowerB stopped;
  Started(stopped);
  stopped.step = TTeleportToTowerB::kWalking;
  stopped.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_EQ(stopped.step, TTeleportToTowerB::kDone);
  stopped.Stop();
  EXPECT_EQ(gate->userCount, 3);
}

TEST_F(TowerReturns, AGateGoneFromTheWorldEndsTheReturnAndGetsItsCountBack) {
  for (const int32_t step : {TTeleportToTowerB::kWalking, TTeleportToTowerB::kWalkFailed, TTeleportToTowerB::kJumping}) {
    stray->interactionManager.partners.clear();  // the gates before have gone
    TMinionGateOE* gate = Gate(5.0f);
    TTeleportToTowerB behavior;
    Started(behavior);
    ASSERT_EQ(gate->userCount, 1);
    behavior.step = step;
    gate->flags &= ~TKZEntity::kFlagActive;
    behavior.Update(0, 0);
    EXPECT_EQ(behavior.step, TTeleportToTowerB::kFailed) << step;
    EXPECT_EQ(gate->userCount, 0) << step;
    EXPECT_TRUE(stray->IsActive()) << "not entered: " << step;
    behavior.Update(0, 0);
    EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished) << step;
    behavior.Stop();
    EXPECT_EQ(gate->userCount, 0) << "given back once: " << step;
  }
}

TEST_F(TowerReturns, AStopDuringTheJumpStillEntersTheTower) {
  TMinionGateOE* gate = Gate(5.0f);
  TTeleportToTowerB behavior;
  Started(behavior);
  behavior.step = TTeleportToTowerB::kWalking;
  stray->worldTransform.position = {here.x + 5.0f, here.y + 3.0f, here.z + 0.9f};  // height does not count
  behavior.Update(0, 0);
  ASSERT_EQ(behavior.step, TTeleportToTowerB::kJumping);
  behavior.RequestStop(nullptr);
  EXPECT_EQ(behavior.step, TTeleportToTowerB::kJumping);
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.step, TTeleportToTowerB::kTeleported);
  EXPECT_FALSE(stray->IsActive());
  EXPECT_EQ(gate->userCount, 0);
  behavior.Update(0, 0);
  behavior.Update(0, 0);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

TEST_F(TowerReturns, ARiderHandsItsCountToTheJumpIntoTheGate) {
  TMinionGateOE* gate = Gate(5.0f);
  auto* mount = PlaceKind(&kind, 21, 21);
  stray->riddenCharacter = mount;
  TTeleportToTowerB behavior;
  Started(behavior);
  behavior.step = TTeleportToTowerB::kWalking;
  stray->worldTransform.position = gate->worldTransform.position;
  behavior.Update(0, 0);
  EXPECT_EQ(behavior.step, TTeleportToTowerB::kDone);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  auto* context = stray->dismountContext.As<TDismountBehaviorContext>();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->kind, 2);
  EXPECT_EQ(context->to.entity.Get(), gate);
  behavior.Stop();
  EXPECT_EQ(gate->userCount, 1) << "the dismount carries it";

  // The jump takes it over and gives it back when it ends.
  TDismountIntoGateB jump;
  BindDismountContext(&jump, context);
  EXPECT_EQ(jump.holdsGateCount, 1);
  stray->dismountContext.ReleaseRef();
  jump.context.ReleaseRef();
  EXPECT_EQ(gate->userCount, 1);
  jump.holdsGateCount = 0;
  gate->userCount = 0;

  // A context that goes without a jump gives it back itself.
  TERef orphan;
  orphan.Adopt(new TDismountBehaviorContext);
  orphan.As<TDismountBehaviorContext>()->to.entity = gate;
  orphan.As<TDismountBehaviorContext>()->carriesGateCount = 1;
  gate->userCount = 1;
  orphan.ReleaseRef();
  EXPECT_EQ(gate->userCount, 0);
  stray->riddenCharacter.ReleaseRef();
}

// A map restart deactivates the minions: the return it runs and a jump into
// the gate its dismount queued each give the gate's count back, once.
TEST_F(TowerReturns, DeactivationGivesTheGateCountBackFromTheRunningReturnAndAQueuedJump) {
  TMinionGateOE* gate = Gate(5.0f);
  TERef walk;
  walk.Adopt(new TTeleportToTowerB);
  Started(*walk.As<TTeleportToTowerB>());
  ASSERT_EQ(gate->userCount, 1);
  stray->behaviorManager.running = walk;
  stray->Deactivate();
  EXPECT_EQ(stray->behaviorManager.GetRunning(), nullptr);
  EXPECT_EQ(gate->userCount, 0) << "the running return";

  // The rider left its saddle for the gate, the jump still waits in its
  // queue when the map ends.
  auto* rider = PlaceKind<TMinionE>(&kind, 21, 20);
  TERef made;
  made.Adopt(new TDismountBehaviorContext);
  auto* parameters = made.As<TDismountBehaviorContext>();
  parameters->kind = 2;
  parameters->to.entity = gate;
  parameters->carriesGateCount = 1;
  gate->userCount = 1;
  rider->dismountContext = made;
  rider->mountMode = 2;
  rider->RunDismountStep();
  ASSERT_EQ(rider->behaviorManager.GetQueueCount(), 1);
  auto* jump = rider->behaviorManager.GetQueueEntry(0).behavior.As<TDismountIntoGateB>();
  ASSERT_TRUE(jump);
  ASSERT_EQ(jump->holdsGateCount, 1);
  made.ReleaseRef();
  rider->Deactivate();
  EXPECT_EQ(rider->behaviorManager.GetQueueCount(), 0);
  EXPECT_FALSE(rider->dismountContext);
  EXPECT_EQ(gate->userCount, 0) << "the queued jump";
}

}  // namespace
