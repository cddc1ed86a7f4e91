// The scripted move: its priority by the request's mode, arrival within the
// arrival radius when the path finder gave up, the retries, and the end of
// the move (the request deleted; a failure logged).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "base/Math/EMatrix.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "testsupport/DebugCapture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The old-style turn as the character makes it by class: it holds a turn
// direction on the character's motion for three updates, as a turn does
// until the character faces that way.
class HeldTurn : public TActionEntity {
 public:
  static constexpr uint32_t kClassId = 0x464410;
  int32_t FillRequest(const TCActionRequest&) override { return 0; }
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override {
    character->motion.finalFacing = {1.0f, 0.0f, 0.0f};
    return 0;
  }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override {
    if (++updates < 3) return true;
    character->motion.finalFacing = {0.0f, 0.0f, 0.0f};
    return false;
  }
  void BindToCharacter(TCharacterE* owner) override { character = owner; }
  void End() override {}
  int32_t updates = 0;
};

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
  move.UpdatePriority(0, 0);
  EXPECT_EQ(move.GetRunningPriority(), 0);
  EXPECT_FALSE(move.IsApplicable());
}

TEST_F(ScriptedMoves, WithinTheArrivalRadiusCountsAsArrived) {
  testsupport::DebugCapture log;
  auto* target = PlaceKind(&kind, 20, 20);
  TScriptedMovementBR own;
  move.resource = &own;
  Ask(target);
  mover->scriptedMove->movementKind = kMoveKindWalk;
  ASSERT_EQ(move.Start(mover), 0);
  EXPECT_EQ(move.moveState, TScriptedMovementBE::kMoving);
  // It walks with the resource's actions at the request's move kind.
  const TMovementController* controller = mover->GetMovementController();
  EXPECT_EQ(controller->search.moveKind, kMoveKindWalk);
  EXPECT_EQ(controller->direct.moveKind, kMoveKindWalk);
  EXPECT_EQ(controller->search.actionSet, move.GetActionSelection());
  EXPECT_NE(controller->search.actionSet, nullptr);
  PathGaveUp();
  move.Update(0, 33333);
  EXPECT_FALSE(mover->scriptedMove) << "the move succeeded: the request is deleted";
  EXPECT_TRUE(move.flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(log.Contains(4, "failed to reach scripted destination"));
  move.resource = nullptr;
  mover->GetMovementController()->search.actionSet = nullptr;
}

TEST_F(ScriptedMoves, AFailedPathIsRetriedAtOnceThenAfterTheDelayUntilNoRetriesAreLeft) {
  auto* target = PlaceKind(&kind, 50, 50);
  // A fresh attempt and its retry, once more than the retries left.
  for (const auto& [retries, expected] : {std::pair<int32_t, int32_t>{1, 4}, {5, 12}}) {
    testsupport::DebugCapture log;
    Ask(target);
    mover->scriptedMove->thirdParameter = retries;
    ASSERT_EQ(move.Start(mover), 0);
    int32_t attempts = 1;
    for (int32_t i = 0; i < 60 && mover->scriptedMove; ++i) {
      PathGaveUp();
      const int32_t before = move.moveState;
      move.Update(0, 250000);
      if (move.moveState != before && (move.moveState == TScriptedMovementBE::kMoving ||
                                       move.moveState == TScriptedMovementBE::kMovingAsRetry))
        ++attempts;
    }
    EXPECT_FALSE(mover->scriptedMove);
    EXPECT_EQ(attempts, expected) << retries << " retries";
    EXPECT_TRUE(log.Contains(4, "failed to reach scripted destination, canceling..."));
    move.Stop();
  }
}

TEST_F(ScriptedMoves, ATargetWithoutAPositionFailsTheStart) {
  testsupport::DebugCapture log;
  Ask(nullptr);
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
  reached->SetWorldTransform({mover->GetWorldTransform().position, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  const float inf = __builtin_huge_valf();
  next->SetWorldTransform({{inf, inf, inf}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  next->flags |= TKZEntity::kFlagOwned;
  reached->nextWaypoints[0].target = next;
  Ask(reached);
  mover->scriptedMove->flags[1] = 1;  // follow the waypoints
  ASSERT_EQ(move.Start(mover), 0);
  PathGaveUp();
  move.Update(0, 33333);
  EXPECT_FALSE(mover->scriptedMove) << "the request is deleted";
  EXPECT_TRUE(move.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(log.Contains(4, "failed to reach scripted destination"));
  reached->nextWaypoints[0].target.ReleaseRef();
}

// Three waypoints in a chain, the last asking for the turn: the waypoint
// event for each, the success once, and only after the mover has turned to
// the last waypoint's facing.
TEST_F(ScriptedMoves, AChainRaisesTheWaypointEventAtEachAndSucceedsOnceAfterTheTurn) {
  std::vector<int32_t> events;
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  RegisterObjectClass(HeldTurn::kClassId, TActionEntity::kClassId, &TECreateObject<HeldTurn>);
  world.Scripts()->onRun = [&](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  TERef markers[3];
  const TEVector3 here = mover->GetWorldTransform().position;
  for (int32_t i = 0; i < 3; ++i) {
    markers[i].Adopt(new TWaypointMarkerOE);
    auto* marker = markers[i].As<TWaypointMarkerOE>();
    // Within the arrival radius; the last one faces a quarter turn away.
    TEQuaternion facing = {0.0f, 0.0f, 0.0f, 1.0f};
    if (i == 2) QuaternionFromAxisAngle(&facing, {0.0f, 1.0f, 0.0f}, 1.5707964f);
    marker->SetWorldTransform({{here.x + 0.3f * static_cast<float>(i), here.y, here.z}, facing}, true);
    marker->flags |= TKZEntity::kFlagOwned | TKZEntity::kFlagActive;
    if (i > 0) markers[i - 1].As<TWaypointMarkerOE>()->nextWaypoints[0].target = marker;
  }
  Ask(markers[0].As<TWaypointMarkerOE>());
  mover->scriptedMove->flags[0] = 1;  // turn to face at the end
  mover->scriptedMove->flags[1] = 1;  // follow the waypoints
  ASSERT_EQ(move.Start(mover), 0);
  const auto count = [&](int32_t event) { return std::count(events.begin(), events.end(), event); };
  int64_t now = 0;
  bool turned = false;
  for (int32_t i = 0; i < 200 && mover->scriptedMove; ++i) {
    if (move.moveState != TScriptedMovementBE::kTurning) PathGaveUp();
    move.Update(now, 33333);
    if (move.moveState == TScriptedMovementBE::kTurning && mover->scriptedMove) {
      turned = turned || mover->IsTurning();
      EXPECT_EQ(count(TScriptedMovementBE::kEventSuccess), 0) << "no success while turning";
    }
    now += 33333;
    mover->Update(now, 33333);

  }
  EXPECT_TRUE(turned) << "the turn ran before the success";
  EXPECT_FALSE(mover->IsTurning());
  EXPECT_EQ(count(TScriptedMovementBE::kEventWaypoint), 3);
  EXPECT_EQ(count(TScriptedMovementBE::kEventSuccess), 1);
  EXPECT_EQ(count(TScriptedMovementBE::kEventFailure), 0);
  world.Scripts()->onRun = nullptr;
  for (TERef& marker : markers) marker.As<TWaypointMarkerOE>()->nextWaypoints[0].target.ReleaseRef();
}

// A script that orders a new move while one runs: the running move ends at
// the manager's next step, so that it starts over on the new request,
// which stays with the character.
TEST_F(ScriptedMoves, ANewRequestWhileOneRunsEndsTheRunningMove) {
  auto* first = PlaceKind(&kind, 30, 20);
  auto* second = PlaceKind(&kind, 20, 30);
  Ask(first);
  TERef made;
  made.Adopt(new TScriptedMovementBE);
  auto* running = made.As<TScriptedMovementBE>();
  running->Reset(mover);
  ASSERT_EQ(running->Start(mover), 0);
  mover->behaviorManager.running = made;
  Ask(second);
  mover->behaviorManager.Update(mover->localTime + 33333, 33333);
  EXPECT_EQ(mover->behaviorManager.GetRunning(), nullptr);
  ASSERT_TRUE(mover->scriptedMove);
  EXPECT_EQ(mover->scriptedMove->target.Get(), second);
}

}  // namespace