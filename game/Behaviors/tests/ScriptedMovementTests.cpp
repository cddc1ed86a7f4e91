// The scripted move: its priority by the request's mode, arrival within the
// arrival radius when the path finder gave up, the retries, and the end of
// the move (the request deleted; a failure logged).
#include <gtest/gtest.h>

#include "game/Behaviors/ScriptedMovementBehavior.h"
#include "game/Behaviors/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Objects/WaypointMarkers.h"
#include "testsupport/DebugCapture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The tests drive one behaviour by hand: Ask puts a request on the mover, Start and Update run the
// move, and PathGaveUp plays the part of a path finder that stopped short. The mover and the
// targets share one kind, and the base SetUp has to run before anything is placed.
class ScriptedMoves : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    mover = PlaceKind(&kind, 20, 20);
    mover->GetMovementController();
    move.Reset(mover);
  }
  void Ask(TKZLocalEntity* target, int32_t mode = 0) {
    TCScriptedMoveRequest request;
    request.target = target;
    request.fourthParameter = mode;
    mover->SetScriptedMove(request);
  }
  // The controller stopped without arriving, as after a failed path.
  void PathGaveUp() {
    TMovementController* controller = mover->GetMovementController();
    ResetMovementToIdle(controller);
    // Cleared after the reset, so the behaviour sees no arrival whatever the reset left here.
    controller->arrived = 0;
  }
  TCharacterR kind;
  TCharacterE* mover = nullptr;
  TScriptedMovementBE move;
};

TEST_F(ScriptedMoves, ThePriorityFollowsTheModeAndAHitMakesAPassiveMoverActive) {
  auto* target = PlaceKind(&kind, 30, 20);
  struct Case {
    int32_t mode;
    int32_t before;
    int32_t afterHit;
  };
  // One behaviour object serves all three cases in turn. The hit taken under mode 0 must therefore
  // not lower the 87 that mode 1 expects before its own hit.
  for (const Case& c : {Case{0, 37, 37}, Case{1, 87, 37}, Case{2, 87, 87}}) {
    Ask(target, c.mode);
    EXPECT_TRUE(move.IsApplicable());
    move.UpdatePriority(0, 0);
    EXPECT_EQ(move.GetRunningPriority(), c.before) << c.mode;
    move.HandleEvent({TCBehaviorEvent::kHit, -1, nullptr});
    move.UpdatePriority(0, 0);
    EXPECT_EQ(move.GetIdlePriority(), c.afterHit) << c.mode;
  }
  mover->FreeScriptedMove();
  // The priority drops to 0 only once it is updated again after the request is gone.
  move.UpdatePriority(0, 0);
  EXPECT_EQ(move.GetRunningPriority(), 0);
  EXPECT_FALSE(move.IsApplicable());
}

TEST_F(ScriptedMoves, WithinTheArrivalRadiusCountsAsArrived) {
  testsupport::DebugCapture log;
  // The target stands on the mover's own spot, so the distance alone can make the move succeed
  // once the controller reports no arrival.
  auto* target = PlaceKind(&kind, 20, 20);
  Ask(target);
  ASSERT_EQ(move.Start(mover), 0);
  EXPECT_EQ(move.moveState, TScriptedMovementBE::kMoving);
  PathGaveUp();
  move.Update(0, 33333);
  EXPECT_FALSE(mover->scriptedMove) << "the move succeeded: the request is deleted";
  EXPECT_TRUE(move.flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(log.Contains(4, "failed to reach scripted destination"));
}

TEST_F(ScriptedMoves, AFailedPathIsRetriedAtOnceThenAfterTheDelayUntilNoRetriesAreLeft) {
  testsupport::DebugCapture log;
  auto* target = PlaceKind(&kind, 50, 50);
  Ask(target);
  mover->scriptedMove->thirdParameter = 1;
  ASSERT_EQ(move.Start(mover), 0);
  // Starts at 1 because Start has already made the first attempt.
  int32_t attempts = 1;
  // The bound of 20 keeps a move that never gives up from hanging the test.
  for (int32_t i = 0; i < 20 && mover->scriptedMove; ++i) {
    PathGaveUp();
    const int32_t before = move.moveState;
    // A longer step than the 33333 used elsewhere, so that the delay between the rounds passes
    // within the 20 turns.
    move.Update(0, 250000);
    // Only a change into a moving state is an attempt; turns spent waiting leave the count alone.
    // The expected 4 are the first try, its retry, a fresh try after the delay and that one's
    // retry.
    if (move.moveState != before && (move.moveState == TScriptedMovementBE::kMoving ||
                                     move.moveState == TScriptedMovementBE::kMovingAsRetry))
      ++attempts;
  }
  EXPECT_FALSE(mover->scriptedMove);
  EXPECT_EQ(attempts, 4) << "a fresh attempt and its retry, twice";
  EXPECT_TRUE(log.Contains(4, "failed to reach scripted destination, canceling..."));
}

TEST_F(ScriptedMoves, ATargetWithoutAPositionFailsTheStart) {
  testsupport::DebugCapture log;
  Ask(nullptr);
  // Start itself ends the request here, without any Update.
  EXPECT_EQ(move.Start(mover), -1);
  EXPECT_FALSE(mover->scriptedMove);
  EXPECT_TRUE(log.Contains(4, "failed to reach scripted destination"));
}

// A chain's next waypoint that cannot be walked to (no position) ends the
// move as failed instead of leaving the mover in its state.
TEST_F(ScriptedMoves, ANextWaypointWithoutAPositionFailsTheMove) {
  testsupport::DebugCapture log;
  TERef first, second;
  first.Adopt(new TWaypointMarkerOE);
  second.Adopt(new TWaypointMarkerOE);
  auto* reached = first.As<TWaypointMarkerOE>();
  auto* next = second.As<TWaypointMarkerOE>();
  // Placed where the mover stands, so this waypoint counts as reached and the move turns to the
  // next one.
  reached->SetWorldTransform({mover->GetWorldTransform().position, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  const float inf = __builtin_huge_valf();
  // Infinite coordinates make this a marker without a usable position.
  next->SetWorldTransform({{inf, inf, inf}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  next->flags |= TKZEntity::kFlagOwned;
  reached->nextWaypoints[0] = next;
  Ask(reached);
  mover->scriptedMove->flags[1] = 1;  // follow the waypoints
  ASSERT_EQ(move.Start(mover), 0);
  PathGaveUp();
  // A single update both takes the first waypoint as reached and fails on the second.
  move.Update(0, 33333);
  EXPECT_FALSE(mover->scriptedMove) << "the request is deleted";
  EXPECT_TRUE(move.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(log.Contains(4, "failed to reach scripted destination"));
  reached->nextWaypoints[0].ReleaseRef();
}

}  // namespace
