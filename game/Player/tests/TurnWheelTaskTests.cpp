// The turn-wheel task through the player's task manager: the 1 m reach,
// waiting for and following the axle's turning, an axle done from the start
// and a kind without a turn-wheel action.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Tasks/TurnWheelTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"
#include "game/Player/TurnWheelTask.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "render/Models/REAttachPoint.h"

namespace turnwheeltasktests {

using behaviorworld::HeldAction;

// SetUp registers HeldAction under this id as a kind of TActionEntity, so the turn action has an
// entity class to be created from.
constexpr uint32_t kTurnWheelActionClass = 0x464449;
using worktaskworld::kStep;

// One kind, one player and one axle with a single attach point serve each test. Because there is
// only that one point, index 0 of the tracker is the place every turner competes for.
class TurnWheelTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    RegisterObjectClass(kTurnWheelActionClass, TActionEntity::kClassId, &TECreateObject<HeldAction>);
    turn.Adopt(new TCTurnWheelAR);
    SetUpWorkKind(turn, nullptr);
    // A failed ASSERT inside SetUpWorkKind returns only from that function, so SetUp has to ask
    // for the failure itself before it builds on a half-made kind.
    if (HasFatalFailure()) return;

    axleHeld.Adopt(new TWheelAxleOE);
    axle = axleHeld.As<TWheelAxleOE>();
    auto* point = new TAttachPoint;
    point->direction = {1.0f, 0.0f, 0.0f};
    trackerResource.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = 2;
    trackerResource.props.Add(prop);
    prop->Release();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(axle), 0);
    axle->flags |= TKZEntity::kFlagActive;
    axle->enabled = 1;
    // The tests measure progress against these 5 turns: a turnPosition of 2 is still short, 5 is
    // done.
    axle->turnAmount = 5.0f;
    // The resource must hold its point and prop by now, since the tracker is bound from it here.
    ASSERT_EQ(axle->BindAttachPoints(&trackerResource), 0);
    target.entity = axle;
  }
  // Takes things apart from the outside in: first what ties the minions to tasks, behaviours and
  // the player, then the player's tasks, the axle's tracker, the characters and at last the base
  // world.
  void TearDown() override {
    for (TMinionE* minion : minions) {
      minion->attachChild.DetachAll();
      if (minion->task) minion->SetPlayerTask(nullptr);
      // Turner points the minion's group at the player, so this reference has to go before the
      // characters are released.
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    axle->tracker.Unbind();
    ReleaseCharacters();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    // SetUpWorkKind kept the task calls that were installed before the test. Putting them back
    // stops this test's set from reaching the next one.
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  // A minion on the task, the axle's point `distance` metres east of it.
  TTurnWheelPB* Turner(float distance) {
    // Each further minion stands 4 further along the first coordinate, 10 and then 14, so that two
    // never share a place.
    TMinionE* minion = PlaceKind<TMinionE>(&kind, 10 + 4 * static_cast<int32_t>(minions.size()), 10);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    minions.push_back(minion);
    // The point is placed from the minion's real world position, after it was put down, so
    // `distance` is the gap the behaviour will measure along x.
    const TEVector3 at = minion->GetWorldTransform().position;
    axle->tracker.points.GetPoint(0)->position = {at.x + distance, at.y, at.z};
    EXPECT_EQ(player->taskManager.AssignMinion(target, TTurnWheelPT::kKind, minion, 1), 0);
    EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 1);
    // Null when the assignment did not leave exactly one forced behaviour, which lets a test stop
    // with an ASSERT and not read a wrong item.
    return minion->behaviorManager.forced.GetCount() == 1
               ? static_cast<TTurnWheelPB*>(minion->behaviorManager.forced.GetItem(0))
               : nullptr;
  }
  // All minions see the same time, and the clock moves one step only afterwards. The first call
  // after Turner is the one that brings the forced behaviour to its walking state.
  void Think() {
    for (TMinionE* minion : minions) minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }
  static void Arrive(TTurnWheelPB* turner) {
    // Reports success for the action the turner is running now. Nobody moves the minion, so the
    // distance given to Turner is still the distance on arrival.
    turner->HandleEvent({TCBehaviorEvent::kActionSucceeded, turner->actionId, nullptr});
  }

  TERef turn;
  TERef axleHeld;
  TWheelAxleOE* axle = nullptr;
  std::vector<TMinionE*> minions;
};

TEST_F(TurnWheelTasks, ATurnerExactly1MetreAwayAttachesWaitsAndTurnsWithTheAxle) {
  TTurnWheelPB* turner = Turner(1.0f);
  ASSERT_NE(turner, nullptr);
  EXPECT_TRUE(player->taskManager.FindTaskByTarget(target)->IsTargetValid());
  Think();
  ASSERT_EQ(turner->state, TTurnWheelPB::kWalking);
  ASSERT_NE(turner->actionId, -1);
  Arrive(turner);
  EXPECT_EQ(turner->state, TTurnWheelPB::kWaiting) << "near at exactly 1 m; the axle is still";
  EXPECT_EQ(turner->attached, 1);
  EXPECT_EQ(axle->tracker.GetState(0)->state, TAttachTrackerParentE::kStateAttached);
  // The test moves the axle by hand through `turning` and `turnPosition`; the turner only reads
  // them at its next Think.
  axle->turning = 1;
  Think();
  EXPECT_EQ(turner->state, TTurnWheelPB::kTurning);
  // The axle stops before it has done its turns: back to waiting.
  axle->turning = 0;
  // 2 of 5 turns, so a standing axle means an interruption and not the end.
  axle->turnPosition = 2.0f;
  Think();
  EXPECT_EQ(turner->state, TTurnWheelPB::kWaiting);
  axle->turning = 1;
  Think();
  ASSERT_EQ(turner->state, TTurnWheelPB::kTurning);
  // Done: it stays.
  axle->turning = 0;
  // With 5 of 5 turns the same standing axle counts as finished, and the turner does not fall back
  // to waiting.
  axle->turnPosition = 5.0f;
  Think();
  EXPECT_EQ(turner->state, TTurnWheelPB::kTurning);
}

// A centimetre over the reach shows that the limit is 1 m inclusive: arriving starts another walk
// with the retry count set for it, and the point stays reserved for this turner and is not given
// back.
TEST_F(TurnWheelTasks, JustBeyond1MetreTheTurnerWalksAgain) {
  TTurnWheelPB* turner = Turner(1.01f);
  Think();
  ASSERT_EQ(turner->state, TTurnWheelPB::kWalking);
  Arrive(turner);
  EXPECT_EQ(turner->state, TTurnWheelPB::kWalking);
  EXPECT_EQ(turner->retries, TTurnWheelPB::kRetriesAfterArrival);
  EXPECT_EQ(turner->attached, 0);
  EXPECT_EQ(axle->tracker.GetState(0)->state, TAttachTrackerParentE::kStateReserved);
}

TEST_F(TurnWheelTasks, AnAxleOfNoTurnsIsDoneFromTheStart) {
  axle->turnAmount = 0.0f;
  TTurnWheelPB* turner = Turner(3.0f);
  Think();
  ASSERT_EQ(turner->state, TTurnWheelPB::kWalking) << "it walks";
  // Calls the behaviour directly and not through Think, so the manager does not act on the
  // finished behaviour before the checks read it.
  turner->Update(now, kStep);
  EXPECT_EQ(turner->state, TTurnWheelPB::kEnded) << "and ends at its first update";
  EXPECT_NE(turner->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(axle->tracker.GetState(0)->state, TAttachTrackerParentE::kStateFree) << "its point given back";
}

TEST_F(TurnWheelTasks, AKindWithoutATurnWheelActionCannotStartAndIsReleased) {
  // Emptied before the assignment, which still succeeds: the missing action only shows when the
  // behaviour starts.
  kind.actionList.SetCount(0);
  TTurnWheelPB* turner = Turner(1.0f);
  ASSERT_NE(turner, nullptr);
  TMinionE* minion = minions.back();
  EXPECT_LT(turner->Start(minion), 0);
  EXPECT_EQ(turner->release, 1);
  EXPECT_EQ(axle->tracker.GetState(0)->state, TAttachTrackerParentE::kStateFree);
  // A second turner finds no free point while the first holds it.
  kind.actionList.Add(turn.Get());
  // Only the turn action went back into the list, not the walk, and the same behaviour can now
  // start and take the point.
  EXPECT_GE(turner->Start(minion), 0);
  // Set up by hand because Turner would expect the assignment to succeed and would also move the
  // axle's point.
  TMinionE* other = PlaceKind<TMinionE>(&kind, 30, 10);
  other->group = player;
  minions.push_back(other);
  EXPECT_EQ(player->taskManager.FindTaskByTarget(target)->AddMinion(other), -1);
}

}  // namespace turnwheeltasktests
