// The movement controller: escalation over the allowed methods, the retry
// timer, arrival, the optional flags, and a character sent across a walled
// map by the world's own ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Characters/MovementController.h"
#include "game/Characters/tests/LocomotionFixture.h"
#include "game/Characters/tests/PropertyHelpers.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZGoalGraph.h"

using namespace locomotiontest;

namespace {

// Starters that record each call and answer as told.
class FakeStarters : public TMovementStarters {
 public:
  // The test's own now is recorded, not a clock, and a refused call is recorded too, so moves
  // lists every try. A negative moveResult makes the call answer -1; otherwise the answer is a
  // fresh id.
  int32_t StartMoveAction(TCharacterE*, const TKZMoveSearchRecord&) override {
    moves.push_back(now);
    return moveResult < 0 ? -1 : nextId++;
  }
  int32_t StartDirectMove(TCharacterE*, const TCDirectMoveDescription&) override {
    ++directs;
    return directResult < 0 ? -1 : nextId++;
  }
  std::vector<int64_t> moves;
  int32_t directs = 0;
  // Both starters refuse until a test sets these to 0 or more.
  int32_t moveResult = -1;
  int32_t directResult = -1;
  // Shared by the two starters, so a direct move and a path move never carry the same id in one
  // test.
  int32_t nextId = 100;
  int64_t now = 0;
};

// Puts a controller on a real character of the locomotion world. Tests that call Make decide the
// outcome of each move themselves; tests that do not call it run the character's own starters
// through Tick.
class Controller : public LocomotionFixture {
 protected:
  TMovementController* Make(TCharacterE* c, FakeStarters* fake) {
    TMovementController* mc = c->GetMovementController();
    // The controller gets a plain pointer to the fake, which must therefore outlive any start the
    // controller makes.
    mc->starters = fake;
    return mc;
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    // A missing node is recorded as a failure here, but the test goes on with whatever p holds.
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // Durations are in microseconds, so the default is about a thirtieth of a second. The answer is
  // that of the world's tick, which the callers expect to be 0.
  int32_t Tick(int64_t duration = 33333) {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = duration;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
};

}  // namespace

TEST(RetrySettings, NegativeValuesAreStoredAsZeroAndTheTimerCountsDown) {
  TRetryControllerConfig config;
  EXPECT_TRUE(props::SetInt(&config, "Number Of Retries", -3));
  EXPECT_EQ(config.retries, 0);
  EXPECT_TRUE(props::SetFloat(&config, "Retry Delay", -1.0f));
  EXPECT_EQ(config.delay, 0.0f);
  config.retries = 1;
  config.delay = 0.25f;
  TRetryTimer timer;
  timer.Load(config);
  // A whole second passes here, four times the delay, and must take nothing off an unarmed timer.
  EXPECT_EQ(timer.Tick(1000000), 0) << "not armed";
  timer.armed = 1;
  // The delay of 0.25 s is 250,000 microseconds: this tick leaves 50,000, and the next one uses
  // them up exactly.
  EXPECT_EQ(timer.Tick(200000), 0);
  EXPECT_EQ(timer.Tick(50000), 1) << "reached 0";
  EXPECT_EQ(timer.armed, 0);
  // Firing has disarmed the timer and spent the only retry, so arming it again gives the answer 2
  // even after a tick of 1 microsecond.
  timer.armed = 1;
  EXPECT_EQ(timer.Tick(1), 2) << "no retries left";
}

TEST_F(Controller, DirectOnlyWithoutMoveActionsGoesIdleAtOnce) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  // Without kMoveMethodMoveActions the direct method may not start an action, so the starter is
  // not even asked and the controller gives up inside this call.
  SetMovementFlags(mc, kMoveMethodDirect, 0);
  EXPECT_EQ(fake.directs, 0);
  EXPECT_EQ(mc->stage, kMoveStageIdle);
  // A status of 1 means given up; the tests below also meet 0 for under way and 2 for arrived.
  EXPECT_EQ(GetMovementStatus(mc), 1);
  EXPECT_TRUE(mc->machine.IsCurrentState("Idle"));
  EXPECT_EQ(mc->search.targets.GetCount(), 0) << "the destination is dropped on giving up";
  // A node on layer -1 is refused as a destination.
  EXPECT_EQ(SetMovementDestination({20, 10, -1}, mc, At(20, 10)), -1);
}

TEST_F(Controller, PathFindRetriesAtTheDelayThenEscalates) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  mc->pathRetries.retries = 2;
  mc->pathRetries.delay = 0.5f;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  // The first try is made inside this call, while fake.now is still 0, which gives the 0 at the
  // head of the expected times.
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStagePath);
  EXPECT_EQ(GetMovementStatus(mc), 0);
  // Steps of 0.1 s bring the retries at ticks 5 and 10. The limit of 40 ticks ends the loop should
  // the controller never go idle.
  for (int32_t tick = 1; tick <= 40 && mc->stage != kMoveStageIdle; ++tick) {
    fake.now = tick * 100000;
    UpdateMovementController(mc, 100000);
  }
  const std::vector<int64_t> expected = {0, 500000, 1000000};
  EXPECT_EQ(fake.moves, expected) << "three tries, 500,000 microseconds apart";
  EXPECT_EQ(GetMovementStatus(mc), 1);

  // No retries: the first failure gives up on the next update.
  fake.moves.clear();
  mc->pathRetries.retries = 0;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  // The try made by SetMovementFlags has failed, but the controller leaves the stage only on an
  // update. A millisecond is enough, as no delay is waited for when there are no retries.
  UpdateMovementController(mc, 1000);
  EXPECT_EQ(fake.moves.size(), 1u);
  EXPECT_EQ(mc->stage, kMoveStageIdle);
}

TEST_F(Controller, ArrivalWithoutActionAndActionOutcomes) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination(c->GetNode(), mc, c->GetWorldTransform().position), 0);
  // The fake still refuses moves here, so the arrival can only come from comparing the character's
  // place with the destination.
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "standing on the target";
  EXPECT_TRUE(fake.moves.empty());

  // A move that completes arrives; one that aborts arms the retry.
  fake.moveResult = 0;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  ASSERT_EQ(fake.moves.size(), 1u);
  const int32_t id = mc->Current()->actionId;
  // The controller waits for the id its starter answered, and id + 7 belongs to no action started
  // here.
  OnMovementActionEnded(mc, id + 7, true);
  EXPECT_EQ(GetMovementStatus(mc), 0) << "another action's end is not heard";
  OnMovementActionEnded(mc, id, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);

  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  // The abort alone does not change the status to given up; the update that follows does.
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  UpdateMovementController(mc, 1000);
  EXPECT_EQ(GetMovementStatus(mc), 1) << "aborted with no retries: given up";
}

TEST_F(Controller, EscalationAndTheJumpFlagWithoutAJumpRequest) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  // Direct fails, path fails without retries: on to the goal graph.
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodPath | kMoveMethodGoalGraph | kMoveMethodMoveActions,
                   kMoveMethodJumps);
  // Both methods were tried within the one call: the direct move failed and the path was asked at
  // once. Leaving the path stage waits for the next update.
  EXPECT_EQ(fake.directs, 1);
  EXPECT_EQ(fake.moves.size(), 1u);
  EXPECT_EQ(mc->stage, kMoveStagePath);
  UpdateMovementController(mc, 1000);
  EXPECT_EQ(mc->stage, kMoveStageGoalGraph);
  EXPECT_EQ(mc->methodFlags & kMoveMethodJumps, 0u) << "no jump request: jumps stay forbidden";
  EXPECT_NE(mc->moverFlags & 0x1000u, 0u);
  EXPECT_NE(mc->moverFlags & 0x8000u, 0u);
  // The empty goal graph finds no route; no retries: idle.
  for (int32_t i = 0; i < 3 && mc->stage != kMoveStageIdle; ++i) ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(mc->stage, kMoveStageIdle);
  EXPECT_EQ(GetMovementStatus(mc), 1);

  // Direct success arrives when the move completes.
  fake.directResult = 0;
  // Only the direct starter succeeds now; moveResult is still -1, so a fall back to the path would
  // not start a move.
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStageDirect);
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);
}

TEST_F(Controller, ACharacterSentAcrossAWalledMapArrivesThroughTheWorldsTicks) {
  for (int32_t z = 8; z <= 40; ++z) Wall(32, z);
  // The connections are rebuilt after the last wall is set, so that they take the walls in. The
  // line from (20, 20) to (44, 20) crosses the wall at x = 32, which leaves only the way round an
  // end.
  MoveSystem().RebuildAllConnections();
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(20, 20);
  TMovementController* mc = c->GetMovementController();
  const TEVector3 goal = At(44, 20);
  ASSERT_EQ(SetMovementDestination({44, 20, kTerrain}, mc, goal), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStagePath) << "the wall stops the direct move";

  int32_t ticks = 0;
  // At 33,333 microseconds a tick, 1200 ticks are about 40 s of world time, the longest the walk
  // may take.
  for (; ticks < 1200 && GetMovementStatus(mc) == 0; ++ticks) ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_EQ(c->GetNode(), (TKZNode{44, 20, kTerrain}));
  // The character has to end on the exact goal position, to within a millimetre, and not merely
  // somewhere in the goal's cell.
  EXPECT_NEAR(c->GetWorldTransform().position.x, goal.x, 1e-3f);
  EXPECT_NEAR(c->GetWorldTransform().position.z, goal.z, 1e-3f);
  ExpectSessionClosed();
}

TEST_F(Controller, AnEntityDestinationTakesItsApproachNodesAndStopsWithinTouchRange) {
  kind.moveNodeRadius = 0;
  kind.touchRange = 0.75f;
  TCharacterE* c = Place(10, 10);
  TCharacterE* target = Place(20, 10);
  TMovementController* mc = c->GetMovementController();
  ASSERT_EQ(SetMovementDestinationEntity(mc, target), 0);
  // Strangers: the target's cell with its enemy ring and one more.
  ASSERT_EQ(mc->search.targets.GetCount(), 13);
  // Cells at most 2 steps away, counted along x and z, number 1 + 4 + 8 = 13, which is the count
  // above.
  for (int32_t i = 0; i < mc->search.targets.GetCount(); ++i) {
    const TKZMoveTargetPoint& point = mc->search.targets.points[i];
    EXPECT_EQ(point.primary, 1);
    EXPECT_LE(std::abs(point.node.x - 20) + std::abs(point.node.z - 10), 2);
  }
  // The search is steered toward the target's own node, though any of the 13 points will do as its
  // end.
  EXPECT_EQ(mc->search.search.heuristic, target->GetNode());
  EXPECT_FLOAT_EQ(mc->search.stopDistance, 0.75f);
  EXPECT_FLOAT_EQ(mc->destination.x, target->GetWorldTransform().position.x);
  EXPECT_FLOAT_EQ(mc->search.lookAt.z, target->GetWorldTransform().position.z);

  // Sent there by the world's ticks, it ends beside the target.
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  int32_t ticks = 0;
  for (; ticks < 600 && GetMovementStatus(mc) == 0; ++ticks) ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  // Within the touch range of an approach node, the nearest of which lies
  // 1 m from the target.
  const TEVector3& here = c->GetWorldTransform().position;
  const TEVector3& there = target->GetWorldTransform().position;
  EXPECT_LE(std::hypot(here.x - there.x, here.z - there.z), 1.0f + 0.75f + 1e-3f);
  EXPECT_LT(here.x, there.x) << "it came from the west";
  ExpectSessionClosed();

  target->nodeLayer = -1;  // off every node: no approach node
  EXPECT_EQ(SetMovementDestinationEntity(mc, target), -1);
  EXPECT_EQ(SetMovementDestinationEntity(mc, nullptr), -1);
}

TEST_F(Controller, ALegAbortedTwiceBlocksItsGoalEdgeForOneAndAHalfSeconds) {
  kind.moveNodeRadius = 0;
  TERef manager;
  manager.Adopt(new TKZGoalGraphManager);
  world.SetGoalGraphManager(manager);
  auto* goals = manager.As<TKZGoalGraphManager>();
  ASSERT_EQ(goals->Start(nullptr, &world, TKZGoalCollectionHooks{}), 0);
  TKZGoalGraph& graph = goals->GetGoalGraph();
  TKZGoalNode* from = graph.AddNode();
  TKZGoalNode* to = graph.AddNode();
  ASSERT_TRUE(from && to);
  from->covered.Push(10, 10, kTerrain);
  from->worldPosition = At(10, 10);
  from->radius = 1.0f;
  to->covered.Push(30, 10, kTerrain);
  to->worldPosition = At(30, 10);
  to->radius = 1.0f;
  // This is the only edge and it leads one way, so while it is blocked the graph offers no other
  // route.
  ASSERT_NE(graph.AddGoalEdge(from, to, TKZGoalLinkRecord(), ""), nullptr);

  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  // Twenty retries at 0.25 s last 5 s, well beyond the 1.5 s block, so the controller does not go
  // idle before the edge is free.
  mc->goalRetries.retries = 20;
  mc->goalRetries.delay = 0.25f;
  ASSERT_EQ(SetMovementDestination({34, 10, kTerrain}, mc, At(34, 10)), 0);
  SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, 0);
  ASSERT_EQ(mc->stage, kMoveStageGoalGraph);
  // A failed ASSERT in here leaves only the lambda, so the number of moves is checked again after
  // each call. The time is taken before the tick, so a move is stamped with the time its tick
  // began.
  auto runUntil = [&](size_t moves, int32_t limit) {
    for (int32_t i = 0; i < limit && fake.moves.size() < moves; ++i) {
      fake.now = c->GetEntityWorldTime();
      ASSERT_EQ(Tick(), 0);
    }
  };
  runUntil(1, 30);
  ASSERT_EQ(fake.moves.size(), 1u) << "the leg toward the far goal node";
  // The first abort tries the goal node's area again; the second gives the
  // edge up.
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  // The second try comes straight from the end of the first action, without a tick or a retry
  // delay.
  ASSERT_EQ(fake.moves.size(), 2u);
  const int64_t failed = c->GetEntityWorldTime();
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  ASSERT_EQ(fake.moves.size(), 2u);
  runUntil(3, 120);
  ASSERT_EQ(fake.moves.size(), 3u) << "the route again once the edge is free";
  EXPECT_GE(fake.moves[2], failed + 1500000) << "no route while the edge is blocked";
  // The extra 0.4 s has room for one retry delay of 0.25 s and about four ticks.
  EXPECT_LT(fake.moves[2], failed + 1500000 + 400000) << "the next retry after the block ends finds it";
  EXPECT_EQ(mc->stage, kMoveStageGoalGraph);

  // The controller drops its route before the goal graph is stopped, and the world gives up its
  // reference last.
  ResetMovementToIdle(mc);
  goals->Stop();
  world.SetGoalGraphManager(TERef());
}
