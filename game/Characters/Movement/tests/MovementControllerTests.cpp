// The movement controller: escalation over the allowed methods, the retry
// timer, arrival, the optional flags, goal-graph legs, jumps and tunnels,
// with starters that answer as told (the moves themselves run as the
// character's actions in the action tests).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Entity/Values/DebugLineList.h"
#include "game/Grid/GoalData.h"
#include "game/Grid/GoalSearch.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZGoalGraph.h"

using namespace locomotiontest;

namespace {

// What a jump over a link was asked with.
struct JumpSeen {
  // Copied out of the link, which hands over a bare pointer and a count, so a test can compare the
  // landing nodes long after the call has returned.
  std::vector<TKZNode> nodes;
  uint32_t flags;
  TCHopDescription request;
};

// Starters that record each call and answer as told.
class FakeStarters : public TMovementStarters {
 public:
  // Stores the test's own clock, not a measured time: a test that cares when a move was tried sets
  // now before each update, the others only count the entries. A refused try is recorded too.
  int32_t StartMoveAction(TCharacterE*, const TKZMoveSearchRecord&) override {
    moves.push_back(now);
    // Only the sign of the result field matters: a negative one refuses with -1, anything else
    // hands out the next id, so successive actions have different ids.
    return moveResult < 0 ? -1 : nextId++;
  }
  int32_t StartDirectMove(TCharacterE*, const TCDirectMoveDescription&) override {
    ++directs;
    return directResult < 0 ? -1 : nextId++;
  }
  int32_t StartLinkJump(TCharacterE*, const TCMovementLink& link, TCHopDescription* request) override {
    jumps.push_back({std::vector<TKZNode>(link.nodes, link.nodes + link.nodeCount), link.entityFlags, *request});
    return jumpResult < 0 ? -1 : nextId++;
  }
  // Has no result field, so a tunnel starts whenever it is asked for. Both the slot's address and
  // the edge it holds at this moment are kept, since the slot belongs to the controller and may
  // hold something else later.
  int32_t StartTunnelAction(TCharacterE*, TKZGoalEdge* const* edge) override {
    tunnels.push_back(edge);
    tunnelled.push_back(edge ? *edge : nullptr);
    return nextId++;
  }
  std::vector<int64_t> moves;
  int32_t directs = 0;
  std::vector<JumpSeen> jumps;
  std::vector<TKZGoalEdge* const*> tunnels;
  std::vector<TKZGoalEdge*> tunnelled;
  // By default moves and direct moves are refused while jumps succeed, so a test that sets nothing
  // sees the controller fall through its walking methods.
  int32_t moveResult = -1;
  int32_t directResult = -1;
  int32_t jumpResult = 0;
  int32_t nextId = 100;
  int64_t now = 0;
};

// The world's movement links as the game world would give them.
TWorldGoalRecords g_records;
// The lookup is installed as a plain function pointer, which cannot carry the fixture along; the
// records therefore sit in a file-wide variable that LinkFrom fills and TearDown empties.
TWorldGoalRecords RecordsOfTest(TKZWorld*) { return g_records; }

// Records what the footprint sessions it is asked into saw of the searcher.
class Witness : public TCharacterE {
 public:
  // Samples the searcher's mark at the moment of stamping, because it is cleared again once the
  // search is done. The witness blocks its own node whoever asks, but notes the mark just for
  // requests made on behalf of the searcher.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override {
    if (request.entity == searcher) seenUnnoticed.push_back(searcher->IsUnnoticed());
    TKZNodeList nodes;
    nodes.Add(GetNode());
    session->MarkNodesBlocked(nodes);
  }
  TCharacterE* searcher = nullptr;
  std::vector<bool> seenUnnoticed;
};

// Shared setup for the controller tests. StartGoals has to run before GoalAt, Join and LinkFrom,
// which work on the manager it creates; Make puts the fake in place of the starters that would run
// real actions.
class Controller : public LocomotionFixture {
 protected:
  TMovementController* Make(TCharacterE* c, FakeStarters* fake) {
    TMovementController* mc = c->GetMovementController();
    // The controller keeps the pointer, so a test can change the fake's answers between two
    // requests and the controller follows them.
    mc->starters = fake;
    return mc;
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    // A missing node is reported here, at the helper, and not later as an odd coordinate in some
    // unrelated check.
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // Goal nodes over single cells, joined by edges carrying the flags.
  TKZGoalGraphManager* StartGoals() {
    // The fixture keeps its own reference next to the world's, so that StopGoals can still reach
    // the manager to stop it.
    managerHeld.Adopt(new TKZGoalGraphManager);
    world.SetGoalGraphManager(managerHeld);
    auto* goals = managerHeld.As<TKZGoalGraphManager>();
    EXPECT_EQ(goals->Start(nullptr, &world, TKZGoalCollectionHooks{}), 0);
    return goals;
  }
  // Each area is two cells wide: GoalAt(20, 10) covers (20, 10) and (21, 10). That is why jumps
  // below expect exactly these two landing nodes, and why a destination such as (21, 10) still
  // lies in the last area.
  TKZGoalNode* GoalAt(int32_t x, int32_t z) {
    TKZGoalNode* node = managerHeld.As<TKZGoalGraphManager>()->GetGoalGraph().AddNode();
    node->covered.Push(x, z, kTerrain);
    node->covered.Push(x + 1, z, kTerrain);
    node->worldPosition = At(x, z);
    node->anchor = {x, z, kTerrain};
    node->radius = 1.0f;
    return node;
  }
  // Returns the graph's own edge, so tests can compare it by address and change its flags after a
  // link has been made from it.
  TKZGoalEdge* Join(TKZGoalNode* from, TKZGoalNode* to, uint32_t flags) {
    TKZGoalLinkRecord link;
    link.flags = flags;
    link.maxCreatureSize = 4;
    return managerHeld.As<TKZGoalGraphManager>()->GetGoalGraph().AddGoalEdge(from, to, link, "");
  }
  // Runs after each test of this fixture and also inside loops, so it has to cope with no manager
  // being held. The manager is stopped while the world still refers to it, then both references
  // are dropped.
  void StopGoals() {
    if (auto* goals = managerHeld.As<TKZGoalGraphManager>()) goals->Stop();
    world.SetGoalGraphManager(TERef());
    managerHeld = TERef();
  }
  // A jump or tunnel link whose start is the sphere around (x, z).
  void LinkFrom(int32_t x, int32_t z, TKZGoalEdge* edge) {
    // The edge's flags pick the list: with the jump-only bit the link goes among the jumps, any
    // other edge counts as a tunnel.
    TMoveLink link;
    link.edge = edge;
    link.layer = kTerrain;
    link.centre = At(x, z);
    link.radius = 2.0f;
    ((edge->flags & kGoalEdgeJumpOnly) ? links.jumpLinks : links.tunnelLinks).push_back(link);
    // The global records point at the fixture's own member, so they must not outlive the test;
    // TearDown takes the lookup away and empties them.
    links.nodes = &Nodes();
    g_records = {&links, nullptr};
    SetWorldGoalRecordsLookup(&RecordsOfTest);
  }
  void TearDown() override {
    // The lookup goes first, so nothing can ask for the records while they are being emptied. The
    // base class comes last because StopGoals still works on the world.
    SetWorldGoalRecordsLookup(nullptr);
    g_records = {};
    StopGoals();
    LocomotionFixture::TearDown();
  }
  // Runs one whole world tick, by default 33,333 microseconds or about a thirtieth of a second.
  // Tests of the goal graph use it in a bounded loop, as a route may take several ticks to come.
  int32_t Tick(int64_t duration = 33333) {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = duration;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  // Empty unless StartGoals ran; a test that makes a manager of its own has to stop that one
  // itself.
  TERef managerHeld;
  TMoveLinks links;
};

}  // namespace

// The timer answers 0 for keep waiting, 1 for try again now and 2 for give up; the controller's
// retries and escalation below follow from these three answers.
TEST(RetrySettings, NegativeValuesAreStoredAsZeroAndTheTimerCountsDown) {
  TRetryControllerConfig config;
  EXPECT_TRUE(props::SetInt(&config, "Number Of Retries", -3));
  EXPECT_EQ(config.retries, 0);
  EXPECT_TRUE(props::SetFloat(&config, "Retry Delay", -1.0f));
  EXPECT_EQ(config.delay, 0.0f);
  // Writing the fields directly goes round the property setters, which is how the next test gets
  // negative delays into a config.
  config.retries = 1;
  config.delay = 0.25f;
  TRetryTimer timer;
  timer.Load(config);
  // An unarmed timer does not count down either: the 1,000,000 microseconds passed here exceed the
  // whole delay of 250,000, yet the armed tick of 200,000 that follows still has to wait.
  EXPECT_EQ(timer.Tick(1000000), 0) << "not armed";
  timer.armed = 1;
  EXPECT_EQ(timer.Tick(200000), 0);
  // 0.25 s is 250,000 microseconds; 200,000 are already gone, so these 50,000 bring it to exactly
  // 0. That counts as expired, uses up the single retry and disarms the timer.
  EXPECT_EQ(timer.Tick(50000), 1) << "reached 0";
  EXPECT_EQ(timer.armed, 0);
  timer.armed = 1;
  // With the retries used up the answer comes at once, after a single microsecond, without waiting
  // for the delay again.
  EXPECT_EQ(timer.Tick(1), 2) << "no retries left";
}

// An archive holds what the property refuses: a delay below 0 or no number
// is none, a delay far too long saturates, and the countdown never wraps.
TEST(RetrySettings, AStoredDelayOutsideTheRangeSaturates) {
  // The fields are set directly, as the property setter would turn the negative ones into 0 before
  // the timer saw them.
  const struct {
    float delay;
    int64_t reload;
  } cases[] = {{-1e30f, 0}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, INT64_MAX}};
  for (const auto& c : cases) {
    TRetryControllerConfig config;
    // Two retries, because a reload of 0 spends one on each of the two ticks below; with one, the
    // second tick would answer 2.
    config.retries = 2;
    config.delay = c.delay;
    TRetryTimer timer;
    timer.Load(config);
    EXPECT_EQ(timer.reload, c.reload) << c.delay;
    timer.armed = 1;
    // A reload of 0 expires on the first tick. The saturated one has INT64_MAX - 1 left and goes
    // on waiting.
    EXPECT_EQ(timer.Tick(1), c.reload > 1 ? 0 : 1) << c.delay;
    timer.armed = 1;
    // The longest possible step finishes even the saturated countdown, and taking it from a
    // countdown of 0 must not wrap round to a long wait.
    EXPECT_EQ(timer.Tick(INT64_MAX), 1) << c.delay;
  }
}

// A destination given by a point keeps it as its target's place, clamped
// into the node it snaps to: a walk's last track point is that place.
TEST_F(Controller, ADestinationAtAPointKeepsThePointInItsNodeAsTheTargetsPlace) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  const TEVector3 point = At(20, 10);
  ASSERT_EQ(SetMovementDestinationAtPoint(mc, point), 0);
  ASSERT_EQ(mc->search.targets.GetCount(), 1);
  const TKZMoveTargetPoint& target = mc->search.targets.points[0];
  EXPECT_EQ(target.node, (TKZNode{20, 10, kTerrain}));
  // The point is the position of the node itself, so clamping it into that node leaves x and z as
  // they were.
  EXPECT_NEAR(target.x, point.x, 1e-4f);
  EXPECT_NEAR(target.z, point.z, 1e-4f);
  EXPECT_TRUE(std::isfinite(target.y));
}

// Status 0 means under way, 1 given up and 2 arrived, here and in the tests below.
TEST_F(Controller, DirectOnlyWithoutMoveActionsGoesIdleAtOnce) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  // Setting the flags is what starts the attempt, inside this very call, so the destination has to
  // be set before. Without the move-actions flag the starters are not asked, and no method is left
  // to try.
  SetMovementFlags(mc, kMoveMethodDirect, 0);
  EXPECT_EQ(fake.directs, 0);
  EXPECT_EQ(mc->stage, kMoveStageIdle);
  EXPECT_EQ(GetMovementStatus(mc), 1);
  EXPECT_TRUE(mc->machine.IsCurrentState("Idle"));
  EXPECT_EQ(mc->search.targets.GetCount(), 0) << "the destination is dropped on giving up";
  // Layer -1 names no node, so the destination is refused even though the position given with it
  // is fine.
  EXPECT_EQ(SetMovementDestination({20, 10, -1}, mc, At(20, 10)), -1);
}

TEST_F(Controller, PathFindRetriesAtTheDelayThenEscalates) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  // Two retries come on top of the first try, which makes three moves in all.
  mc->pathRetries.retries = 2;
  mc->pathRetries.delay = 0.5f;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStagePath);
  EXPECT_EQ(GetMovementStatus(mc), 0);
  // The first try already happened at time 0 inside SetMovementFlags. The delay of 500,000 takes
  // five updates of 100,000, so the retries fall on updates 5 and 10. The limit of 40 merely ends
  // the test if the controller does not give up.
  for (int32_t tick = 1; tick <= 40 && mc->stage != kMoveStageIdle; ++tick) {
    // Set before the update, since a retry that falls due starts its move inside that update and
    // records this value.
    fake.now = tick * 100000;
    UpdateMovementController(mc, 100000);
  }
  const std::vector<int64_t> expected = {0, 500000, 1000000};
  EXPECT_EQ(fake.moves, expected) << "three tries, 500,000 microseconds apart";
  EXPECT_EQ(GetMovementStatus(mc), 1);

  // No retries: the first failure gives up on the next update.
  fake.moves.clear();
  mc->pathRetries.retries = 0;
  // Giving up dropped the old destination, so it has to be set again before the flags can start
  // anything.
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  // 1,000 microseconds are enough although the delay is still half a second: a timer without
  // retries does not wait for it.
  UpdateMovementController(mc, 1000);
  EXPECT_EQ(fake.moves.size(), 1u);
  EXPECT_EQ(mc->stage, kMoveStageIdle);
}

TEST_F(Controller, ArrivalWithoutActionAndActionOutcomes) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination(c->GetNode(), mc, c->GetWorldTransform().position), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  // The fake would refuse a move at this point, so status 2 shows that the arrival was found
  // before any starter was asked.
  EXPECT_EQ(GetMovementStatus(mc), 2) << "standing on the target";
  EXPECT_TRUE(fake.moves.empty());

  // A move that completes arrives; one that aborts arms the retry.
  fake.moveResult = 0;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  ASSERT_EQ(fake.moves.size(), 1u);
  // Read while the waiting state is current; once the action's end is heard, Current() may be
  // another state.
  const int32_t id = mc->Current()->actionId;
  OnMovementActionEnded(mc, id + 7, true);
  EXPECT_EQ(GetMovementStatus(mc), 0) << "another action's end is not heard";
  OnMovementActionEnded(mc, id, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);

  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  // An abort does not give up by itself, it arms the retry timer. The update is needed for the
  // timer to find that no retry is left.
  UpdateMovementController(mc, 1000);
  EXPECT_EQ(GetMovementStatus(mc), 1) << "aborted with no retries: given up";
}

TEST_F(Controller, EscalationAndTheJumpFlagWithoutAJumpRequest) {
  // Set before the character is placed, because the jump request is decided when the controller is
  // bound to its character.
  kind.jumpAbility = 0;  // cannot jump: no jump request
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  // Direct fails, path fails without retries: on to the goal graph.
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodPath | kMoveMethodGoalGraph | kMoveMethodMoveActions,
                   kMoveMethodJumps);
  // Both counts are reached inside the one SetMovementFlags call: a refused direct move passes
  // straight on to the path stage, while a refused path move waits for the timer and so needs an
  // update before the goal graph is tried.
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
  // The destination was dropped when the goal graph gave up, so a new attempt starts from a new
  // one.
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStageDirect);
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);
}

TEST_F(Controller, AnEntityDestinationTakesItsApproachNodesAndTheTouchRange) {
  kind.moveNodeRadius = 0;
  // The touch range comes back below as the search's stop distance: the character may stop this
  // far from an entity instead of standing on its node.
  kind.touchRange = 0.75f;
  TCharacterE* c = Place(10, 10);
  TCharacterE* target = Place(20, 10);
  TMovementController* mc = c->GetMovementController();
  ASSERT_EQ(SetMovementDestinationEntity(mc, target), 0);
  // Strangers: the target's cell with its enemy ring and one more.
  ASSERT_EQ(mc->search.targets.GetCount(), 13);
  // The 13 targets are the cells at most two steps away, counted along x plus z: the target's own
  // cell, 4 at one step and 8 at two, 1 + 4 + 8 = 13.
  for (int32_t i = 0; i < mc->search.targets.GetCount(); ++i) {
    const TKZMoveTargetPoint& point = mc->search.targets.points[i];
    EXPECT_EQ(point.primary, 1);
    EXPECT_LE(std::abs(point.node.x - 20) + std::abs(point.node.z - 10), 2);
  }
  // The heuristic aims at the entity's own node, although each of the approach nodes would do as
  // the end of the way.
  EXPECT_EQ(mc->search.search.heuristic, target->GetNode());
  EXPECT_FLOAT_EQ(mc->search.stopDistance, 0.75f);
  EXPECT_FLOAT_EQ(mc->destination.x, target->GetWorldTransform().position.x);
  EXPECT_FLOAT_EQ(mc->search.lookAt.z, target->GetWorldTransform().position.z);

  target->nodeLayer = -1;  // off every node: no approach node
  EXPECT_EQ(SetMovementDestinationEntity(mc, target), -1);
  EXPECT_EQ(SetMovementDestinationEntity(mc, nullptr), -1);
}

TEST_F(Controller, ALegAbortedTwiceBlocksItsGoalEdgeForOneAndAHalfSeconds) {
  kind.moveNodeRadius = 0;
  // Held by the test and not by the fixture, so StopGoals in TearDown does not know of it; the
  // last lines of the test stop it and take it from the world.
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
  ASSERT_NE(graph.AddGoalEdge(from, to, TKZGoalLinkRecord(), ""), nullptr);

  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  // Twenty retries of 0.25 s last about 5 s, well beyond the block of 1.5 s, so the controller is
  // still trying when the edge becomes free.
  mc->goalRetries.retries = 20;
  mc->goalRetries.delay = 0.25f;
  ASSERT_EQ(SetMovementDestination({34, 10, kTerrain}, mc, At(34, 10)), 0);
  SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, 0);
  ASSERT_EQ(mc->stage, kMoveStageGoalGraph);
  // The world time is stored before each tick, so a move started during the tick is recorded with
  // the time at which it began. A failed ASSERT leaves just this lambda, which is why the number
  // of moves is checked again after each call.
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
  // The second try starts inside the abort itself, with no tick between. Its recorded time is
  // therefore an old one, and only the third entry is compared with a time.
  ASSERT_EQ(fake.moves.size(), 2u);
  const int64_t failed = c->GetEntityWorldTime();
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  // Still two: this time the abort starts nothing, as the route has lost its edge.
  ASSERT_EQ(fake.moves.size(), 2u);
  runUntil(3, 120);
  ASSERT_EQ(fake.moves.size(), 3u) << "the route again once the edge is free";
  // While the block lasts, a retry comes about every 250,000 microseconds and finds no route. The
  // first after its end may be a full delay late, and the search needs some ticks more, hence a
  // margin of 400,000.
  EXPECT_GE(fake.moves[2], failed + 1500000) << "no route while the edge is blocked";
  EXPECT_LT(fake.moves[2], failed + 1500000 + 400000) << "the next retry after the block ends finds it";
  EXPECT_EQ(mc->stage, kMoveStageGoalGraph);

  // The controller leaves its goal-graph stage before the graph it was using is stopped.
  ResetMovementToIdle(mc);
  goals->Stop();
  world.SetGoalGraphManager(TERef());
}

// ---- Jumps and tunnels -------------------------------------------------------------------

// A wall stops the direct move; the jump link ahead is jumped toward its
// landing area, and once the jump is done the direct move goes on from
// there. A character that cannot jump, or a long jump it may not make,
// finds no link.
TEST_F(Controller, ABlockedDirectMoveJumpsTheLinkAheadAndGoesOnFromItsLanding) {
  StartGoals();
  TKZGoalNode* near = GoalAt(10, 10);
  TKZGoalNode* far = GoalAt(20, 10);
  TKZGoalEdge* edge = Join(near, far, kGoalEdgeJumpOnly);
  LinkFrom(10, 10, edge);
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_NE(mc->jumpRequest, nullptr) << "\"Jump Ability\" 1 can jump";
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  // Set on the direct move alone; the jump request must take the speed over from there.
  mc->direct.speed = 3.5f;
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodJumps);
  ASSERT_EQ(fake.jumps.size(), 1u);
  EXPECT_EQ(fake.directs, 1) << "the direct move was tried first";
  EXPECT_EQ(fake.jumps[0].nodes, (std::vector<TKZNode>{{20, 10, kTerrain}, {21, 10, kTerrain}}));
  // The jump-only bit of the edge is not passed on: an ordinary jump carries no flags, and the
  // long jump further down carries just its own bit.
  EXPECT_EQ(fake.jumps[0].flags, 0u);
  // The request aims at the final destination, x of cell 24, and not at the landing area around
  // cell 20; its own node stays unset, with layer -1.
  EXPECT_FLOAT_EQ(fake.jumps[0].request.target.x, At(24, 10).x);
  EXPECT_FLOAT_EQ(fake.jumps[0].request.speed, 3.5f);
  EXPECT_EQ(fake.jumps[0].request.node.layer, -1);
  // The link runs from cell 10 to cell 20 along x with z unchanged, which as a unit vector is (1,
  // 0).
  EXPECT_NEAR(mc->lastLinkDirection.x, 1.0f, 1e-5f);
  EXPECT_NEAR(mc->lastLinkDirection.z, 0.0f, 1e-5f);
  EXPECT_EQ(mc->Current()->actionKind, kMoveActionJump);
  EXPECT_EQ(GetMovementStatus(mc), 0);

  // Landed beyond: the direct move starts again and arrives.
  MoveTo(c, 20, 10);
  // The wall lies behind the character now, so the direct move that follows the landing has to
  // succeed for the arrival to be seen.
  fake.directResult = 0;
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(fake.directs, 2);
  EXPECT_EQ(mc->Current()->actionKind, kMoveActionMove);
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);

  // An aborted jump gives the method up.
  MoveTo(c, 10, 10);
  fake.directResult = -1;
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodJumps);
  ASSERT_EQ(fake.jumps.size(), 2u);
  // Unlike an aborted path move, this gives up at once: no timer is armed and no update is needed.
  OnMovementActionEnded(mc, mc->Current()->actionId, false);
  EXPECT_EQ(GetMovementStatus(mc), 1);

  // A long-jump link needs the long-jump ability or state bit.
  edge->flags |= kGoalEdgeLongJumpOnly;
  // The link holds a pointer to the edge, so the bit added to the edge applies to this request
  // without building the link again.
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodJumps);
  EXPECT_EQ(fake.jumps.size(), 2u) << "\"Jump Ability\" 1 makes no long jumps";
  // The state bit alone is enough; the resource still says ability 1.
  c->stateFlags |= TCharacterE::kStateLongJumps;
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodJumps);
  ASSERT_EQ(fake.jumps.size(), 3u);
  EXPECT_EQ(fake.jumps[2].flags, static_cast<uint32_t>(kGoalEdgeLongJumpOnly)) << "the landing knows it is long";

  // Without jumps allowed, or without the ability, no link is taken.
  ResetMovementToIdle(mc);
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, 0);
  EXPECT_EQ(fake.jumps.size(), 3u);
  kind.jumpAbility = 0;
  // A second character is needed, since the first got its jump request when it was bound and would
  // not notice the changed resource.
  TCharacterE* walker = Place(10, 11);
  FakeStarters other;
  TMovementController* wc = Make(walker, &other);
  EXPECT_EQ(wc->jumpRequest, nullptr);
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, wc, At(24, 10)), 0);
  SetMovementFlags(wc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodJumps);
  EXPECT_TRUE(other.jumps.empty());
  EXPECT_EQ(GetMovementStatus(wc), 1);
}

// A tunnel link is tunnelled only by a character whose resource holds a
// tunnel action; the action gets the controller's slot holding the edge.
TEST_F(Controller, ATunnelLinkIsTunnelledOnlyByACharacterThatCanTunnel) {
  StartGoals();
  TKZGoalEdge* edge = Join(GoalAt(10, 10), GoalAt(20, 10), kGoalEdgeTunnelOnly);
  LinkFrom(10, 10, edge);
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodTunnels);
  EXPECT_EQ(mc->methodFlags & kMoveMethodTunnels, 0u) << "no tunnel action: tunnels dropped";
  EXPECT_TRUE(fake.tunnels.empty());

  // Takes effect on the character already placed, as the tunnel action is looked for when a move
  // is requested. The jump request, by contrast, is settled at binding.
  kind.hasTunnelAction = 1;
  ASSERT_EQ(SetMovementDestination({24, 10, kTerrain}, mc, At(24, 10)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, kMoveMethodTunnels);
  ASSERT_EQ(fake.tunnels.size(), 1u);
  // The action is given the address of the controller's own member, so that slot must keep its
  // place and its edge while the tunnel runs.
  EXPECT_EQ(fake.tunnels[0], &mc->tunnelEdge);
  EXPECT_EQ(fake.tunnelled[0], edge);
  EXPECT_EQ(mc->Current()->actionKind, kMoveActionTunnel);
  // Surfaced at the far end, at the destination already: arrived.
  MoveTo(c, 24, 10);
  // Direct moves are still refused by the fake, so status 2 can come only from noticing that the
  // character already stands on the destination.
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);
  kind.hasTunnelAction = 0;
}

// A route over the goal graph whose edge is jump-only (or tunnel-only) is
// followed by that action, then the controller's own search ends the way;
// with jumps forbidden no route is found at all.
TEST_F(Controller, GoalGraphLegsOverJumpAndTunnelEdgesStartTheirActions) {
  kind.moveNodeRadius = 0;
  kind.hasTunnelAction = 1;
  StartGoals();
  TKZGoalNode* a = GoalAt(10, 10);
  TKZGoalNode* b = GoalAt(20, 10);
  TKZGoalNode* d = GoalAt(10, 30);
  TKZGoalEdge* jump = Join(a, b, kGoalEdgeJumpOnly);
  TKZGoalEdge* tunnel = Join(a, d, kGoalEdgeTunnelOnly);
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  // Starts a request and ticks until the first leg has an action or the controller gives up. An
  // action id below 0 means that nothing has been started yet.
  auto route = [&](int32_t x, int32_t z, uint32_t optional) {
    ASSERT_EQ(SetMovementDestination({x, z, kTerrain}, mc, At(x, z)), 0);
    SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, optional);
    for (int32_t i = 0; i < 5 && mc->Current()->actionId < 0 && mc->stage != kMoveStageIdle; ++i)
      ASSERT_EQ(Tick(), 0);
  };
  route(21, 10, kMoveMethodJumps);
  ASSERT_EQ(fake.jumps.size(), 1u) << "the leg from a to b is a jump";
  EXPECT_EQ(fake.jumps[0].nodes, (std::vector<TKZNode>{{20, 10, kTerrain}, {21, 10, kTerrain}}));
  EXPECT_NEAR(mc->lastLinkDirection.x, 1.0f, 1e-5f);
  EXPECT_TRUE(fake.moves.empty());
  MoveTo(c, 20, 10);
  // The landing cell (20, 10) is one short of the destination (21, 10), though in the same goal
  // area, so one ordinary move has to follow the jump.
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(fake.moves.size(), 1u) << "the last leg: the controller's own search";
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);

  MoveTo(c, 10, 10);
  // Only tunnels are allowed this time, and (11, 30) lies in the area that the tunnel edge leads
  // to.
  route(11, 30, kMoveMethodTunnels);
  ASSERT_EQ(fake.tunnelled.size(), 1u);
  EXPECT_EQ(fake.tunnelled[0], tunnel);
  EXPECT_EQ(mc->Current()->actionKind, kMoveActionTunnel);

  // Jumps not allowed: the jump edge is refused in the search, no route.
  ResetMovementToIdle(mc);
  route(21, 10, 0);
  // Finding no route takes ticks of its own, so the controller gets a few more to reach idle if
  // the helper's five were not enough.
  for (int32_t i = 0; i < 3 && mc->stage != kMoveStageIdle; ++i) ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(fake.jumps.size(), 1u);
  EXPECT_EQ(GetMovementStatus(mc), 1);
  // The refusal belongs to this one search; the edge itself keeps its flag.
  EXPECT_NE(jump->flags & kGoalEdgeJumpOnly, 0u);
  kind.hasTunnelAction = 0;
}

// ---- The character's goal-search context --------------------------------------------------

// The only route crosses an edge with the traversal flag; the character's
// own switches decide whether its goal search may take it.
TEST_F(Controller, TheGoalSearchTakesOnlyEdgesTheCharacterCanTraverse) {
  struct Case {
    const char* name;
    uint32_t edgeFlags;
    // A plain function pointer, so the table's lambdas must not capture; they get the resource and
    // change the one switch their case is about.
    void (*setUp)(TCharacterR*);
    bool minion;
    bool routed;
  };
  const Case cases[] = {
      {"plain ground", 0, [](TCharacterR*) {}, false, true},
      {"shallow water, swimmer", kGoalEdgeShallowWaterBlocked, [](TCharacterR*) {}, false, true},
      {"shallow water, no swimmer", kGoalEdgeShallowWaterBlocked, [](TCharacterR* r) { r->movesInShallowWater = 0; },
       false, false},
      {"shallow water, red minion", kGoalEdgeShallowWaterBlocked, [](TCharacterR*) {}, true, false},
      {"deep water", kGoalEdgeDeepWaterBlocked, [](TCharacterR*) {}, false, false},
      {"deep water, diver", kGoalEdgeDeepWaterBlocked, [](TCharacterR* r) { r->movesInDeepWater = 1; }, false, true},
      {"wall", kGoalEdgeWall, [](TCharacterR*) {}, false, false},
      {"wall, climber", kGoalEdgeWall, [](TCharacterR* r) { r->movesOnWalls = 1; }, false, true},
      {"open ground off", kGoalEdgeGroundBlocked, [](TCharacterR* r) { r->movesOnOpenGround = 0; }, false, false},
      {"fire", kGoalEdgeFireBlocked, [](TCharacterR*) {}, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The resource is shared by all cases, so each begins by putting the switches back before its
    // own setUp changes one. Both come before Place, as the character is built from the resource.
    kind.moveNodeRadius = 0;
    kind.movesInShallowWater = 1;
    kind.movesInDeepWater = 0;
    kind.movesOnWalls = 0;
    kind.movesOnOpenGround = 1;
    test.setUp(&kind);
    StartGoals();
    Join(GoalAt(10, 10), GoalAt(30, 10), test.edgeFlags);
    TCharacterE* c = test.minion ? static_cast<TCharacterE*>(Place<TMinionE>(10, 10)) : Place(10, 10);
    FakeStarters fake;
    fake.moveResult = 0;
    TMovementController* mc = Make(c, &fake);
    ASSERT_EQ(SetMovementDestination({31, 10, kTerrain}, mc, At(31, 10)), 0);
    SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, 0);
    for (int32_t i = 0; i < 5 && fake.moves.empty() && mc->stage != kMoveStageIdle; ++i) ASSERT_EQ(Tick(), 0);
    // The fake accepts moves, so a recorded move means that a route was found and its first leg
    // begun; none means that the search refused the edge.
    EXPECT_EQ(!fake.moves.empty(), test.routed);
    // The controller lets go of its route before the graph is stopped. Taking the old character
    // off its node keeps it from standing where the next case places its own.
    ResetMovementToIdle(mc);
    StopGoals();
    c->nodeLayer = -1;
  }
}

TEST_F(Controller, TheGoalSearchTraitsComeFromTheResourceAndTheCharacter) {
  // A radius above 3 is cut down to 3 for the search.
  kind.moveNodeRadius = 9;  // used as 3
  kind.movesOnWalls = 1;
  kind.hasTunnelAction = 1;
  kind.lifeValues.resists.values[kChannelFire] = 1.0f;
  auto* c = Place<TMinionE>(10, 10);
  c->lifeTracker.resists.values[kChannelFire] = 1.0f;
  // Poison is set here on the character's life tracker and not on the resource, so 0.25 shows that
  // the resistances are read from the character.
  c->lifeTracker.resists.values[kChannelPoison] = 0.25f;
  const TGoalSearchTraits traits = MakeGoalSearchTraits(c);
  EXPECT_EQ(traits.nodeRadius, 3);
  EXPECT_EQ(traits.movesOnWalls, 1);
  EXPECT_EQ(traits.canTunnel, 1);
  EXPECT_EQ(traits.minionType, 0) << "a minion without a colour";
  EXPECT_FLOAT_EQ(traits.fireResistance, 1.0f);
  EXPECT_FLOAT_EQ(traits.poisonResistance, 0.25f);
  EXPECT_EQ(traits.excludeMask, c->GetNodeMasks().exclude);
  // The traits hold a pointer and no copy, so a state bit changed later is seen through them; they
  // must not outlive the character.
  EXPECT_EQ(traits.stateFlags, &c->stateFlags);
  // -1 stands for no minion at all, which keeps it apart from the 0 of a minion without a colour.
  EXPECT_EQ(MakeGoalSearchTraits(Place(12, 10)).minionType, -1);
  kind.hasTunnelAction = 0;
}

// While the goal search checks which goal node it can reach, the
// footprints around the searcher are stamped with the searcher marked
// (state bit 0x400000) and wiped afterwards, the bit cleared again; a bit
// that was set before stays set.
TEST_F(Controller, TheGoalSearchStampsTheFootprintsAroundWithTheSearcherMarked) {
  kind.moveNodeRadius = 0;
  StartGoals();
  Join(GoalAt(10, 10), GoalAt(30, 10), 0);
  TCharacterE* c = Place(10, 10);
  // Placed near the searcher, so that its footprint is among those stamped for the search.
  auto* witness = Place<Witness>(12, 12);
  witness->searcher = c;
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({31, 10, kTerrain}, mc, At(31, 10)), 0);
  SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, 0);
  for (int32_t i = 0; i < 5 && fake.moves.empty(); ++i) ASSERT_EQ(Tick(), 0);
  ASSERT_EQ(fake.moves.size(), 1u);
  // Without this check the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(witness->seenUnnoticed.empty()) << "the footprints around were stamped for the search";
  for (bool seen : witness->seenUnnoticed) EXPECT_TRUE(seen);
  EXPECT_FALSE(c->IsUnnoticed());
  ExpectSessionClosed();

  // The same search with the mark already set: it must be put back to what it was before, not
  // simply cleared.
  c->stateFlags |= 0x400000u;
  ResetMovementToIdle(mc);
  SetMovementDestination({31, 10, kTerrain}, mc, At(31, 10));
  SetMovementFlags(mc, kMoveMethodGoalGraph | kMoveMethodMoveActions, 0);
  for (int32_t i = 0; i < 5 && fake.moves.size() < 2; ++i) ASSERT_EQ(Tick(), 0);
  ASSERT_EQ(fake.moves.size(), 2u);
  EXPECT_TRUE(c->IsUnnoticed());
  ExpectSessionClosed();
}

// ---- Action ends and debug drawing --------------------------------------------------------

// The end of a character action reaches the state that waits for it
// through the character's own action events.
TEST_F(Controller, TheCharactersActionEventsReachTheWaitingState) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  TCActionEvent event;
  event.kind = TCActionEvent::kSucceeded;
  // One past the awaited id, so this success belongs to an action the controller did not start.
  event.sequenceNumber = mc->Current()->actionId + 1;
  c->OnActionEvent(event);
  EXPECT_EQ(GetMovementStatus(mc), 0) << "another action";
  event.sequenceNumber = mc->Current()->actionId;
  c->OnActionEvent(event);
  EXPECT_EQ(GetMovementStatus(mc), 2);
}

// A move that the starter queues on the character's own control: it runs
// until told to end, then leaves it as a success.
class QueuedMove : public TActionEntity {
 public:
  // Lets any other action take its place, so it does not hold up the character's action control.
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override { return 0; }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override {
    // The flag must be set before false is returned: false ends the action, and the flag is what
    // makes that end count as a success.
    if (arrived) runningFlags |= kActionSucceeded;
    return !arrived;
  }
  void BindToCharacter(TCharacterE* value) override { character = value; }
  void End() override {}
  bool arrived = false;
};

// Puts a real action into the character's control, so that its end travels the whole way through
// the character's events and not through a direct call.
class QueueingStarters : public FakeStarters {
 public:
  int32_t StartMoveAction(TCharacterE* c, const TKZMoveSearchRecord&) override {
    move.Adopt(new QueuedMove);
    // What the queue returns serves as the action id; it has to match the action's sequence
    // number, by which the ending is recognised. The starter keeps a reference of its own, so the
    // test can still steer the move.
    return c->actionControl.QueueAction(move.As<TActionEntity>(), 1, 0x09);
  }
  TERef move;
};

TEST_F(Controller, TheWaitingStateHearsItsMovesEndBeforeTheCallbacksAndIgnoresAFiring) {
  TCharacterE* c = Place(10, 10);
  QueueingStarters starters;
  TMovementController* mc = Make(c, &starters);
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  auto* move = starters.move.As<QueuedMove>();
  ASSERT_NE(move, nullptr);
  ASSERT_EQ(mc->Current()->actionId, move->sequenceNumber);
  struct Seen {
    TMovementController* mc;
    std::vector<int32_t> statuses;
  } seen{mc, {}};
  // The callback is a plain function with a context pointer, so the lambda captures nothing and
  // gets its list through the context.
  const TCharacterE::ActionCallback note = [](void* context, TCharacterE*, const TCActionEvent&) {
    auto* s = static_cast<Seen*>(context);
    s->statuses.push_back(GetMovementStatus(s->mc));
  };
  c->AddActionCallback(note, &seen);
  TCActionEvent fired;
  fired.kind = TCActionEvent::kFired;
  fired.sequenceNumber = move->sequenceNumber;
  fired.action = move;
  c->OnActionEvent(fired);
  const int64_t elapsed = 33333;
  // If the firing were taken for an abort, the retry timer would now be armed, and this update
  // would turn the status to 1.
  UpdateMovementController(mc, elapsed);  // an abort would have armed the retry, which gives up at once
  EXPECT_EQ(GetMovementStatus(mc), 0) << "a firing neither completes nor aborts the move";
  int64_t now = 0;
  // The first update makes the queued move the current action; the second, with arrived set, sees
  // it finish.
  c->actionControl.Update(&now, &elapsed);
  ASSERT_EQ(c->actionControl.GetCurrentAction(), move);
  move->arrived = true;
  now += elapsed;
  c->actionControl.Update(&now, &elapsed);
  EXPECT_EQ(GetMovementStatus(mc), 2);
  // The first entry comes from the firing, the second from the end of the move. Were the callbacks
  // called before the waiting state, the second entry would be 0 as well.
  EXPECT_EQ(seen.statuses, (std::vector<int32_t>{0, 2})) << "the state hears the end before the callbacks";
  // Function and context together name the callback. It is removed here because the context is a
  // local of this test.
  c->RemoveActionCallback(note, &seen);
}

TEST_F(Controller, EachStateDrawsItsRouteWhileDebugDrawingIsOn) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.directResult = 0;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  TCDebugLineList lines;
  ResetDebugLineList(&lines);
  mc->debugTarget = &lines;
  const TEVector3 here = c->GetWorldTransform().position;
  struct Expect {
    uint32_t flags;
    uint32_t colour;
  };
  // One method per request, so that exactly that stage is active when drawing; each stage has its
  // own colour.
  const Expect states[] = {{kMoveMethodDirect, 0xffff0000u}, {kMoveMethodPath, 0xff00ffffu},
                           {kMoveMethodGoalGraph, 0xff0077ffu}};
  for (const Expect& state : states) {
    SCOPED_TRACE(state.colour);
    ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
    SetMovementFlags(mc, state.flags | kMoveMethodMoveActions, 0);
    ASSERT_NE(mc->stage, kMoveStageIdle);
    mc->debugDraw = 0;
    UpdateMovementController(mc, 1000);
    EXPECT_EQ(lines.count, 0) << "off: nothing drawn";
    mc->debugDraw = 1;
    UpdateMovementController(mc, 1000);
    ASSERT_EQ(lines.count, 4) << "a line and a three-stroke marker";
    const TEVector3 there = At(20, 10);
    // Values 0 and 3 are the x of a segment's two ends: the first segment runs from the character
    // to the destination, and the next one, the marker's first stroke, is 0.6 long in x.
    EXPECT_FLOAT_EQ(lines.segments[0].values[0], here.x);
    EXPECT_FLOAT_EQ(lines.segments[0].values[3], there.x);
    EXPECT_NEAR(lines.segments[1].values[3] - lines.segments[1].values[0], 0.6f, 1e-5f);
    for (int32_t i = 0; i < lines.count; ++i) EXPECT_EQ(lines.segments[i].colour, state.colour);
    // Drawn lines stay in the list until it is reset, so the next state's check for 0 lines
    // depends on this.
    ResetDebugLineList(&lines);
    ResetMovementToIdle(mc);
  }
}

// The controller's search is configured for its character when bound: a
// boss searching space 3 gets eight times the node budget.
TEST_F(Controller, TheSearchIsConfiguredForTheCharacterWhenBound) {
  kind.bossProperties.bigBadBoss = 1;
  kind.bossProperties.searchSpace = 3;
  TMovementController* mc = Place(10, 10)->GetMovementController();
  // The ordinary budget of 1,024 times 8 gives 8,192.
  EXPECT_EQ(mc->search.search.nodeBudget, 8192);
  kind.bossProperties.bigBadBoss = 0;
  // The search space is still 3 here, so the plain budget shows that it counts for a boss alone.
  // The resource is read at binding, hence the need for a new character.
  EXPECT_EQ(Place(12, 10)->GetMovementController()->search.search.nodeBudget, 1024);
}

// Deactivated with its character, the controller lets go of it; activated
// again, the character binds it anew and it moves the character as before.
TEST_F(Controller, AControllerDeactivatedWithItsCharacterServesItAgainAfterReactivation) {
  TCharacterE* c = Place(10, 10);
  FakeStarters fake;
  fake.moveResult = 0;
  TMovementController* mc = Make(c, &fake);
  c->Deactivate();
  // The pointer back to the character is cleared, but the controller object lives on and is bound
  // again below.
  EXPECT_EQ(mc->character, nullptr);
  c->Activate(&world);
  ASSERT_EQ(c->GetMovementController(), mc);
  EXPECT_EQ(mc->character, c);
  EXPECT_TRUE(mc->machine.IsCurrentState("Idle"));
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  // Make is not called a second time: the move reaching the same fake shows that the starters
  // survive the deactivation.
  ASSERT_EQ(fake.moves.size(), 1u);
  OnMovementActionEnded(mc, mc->Current()->actionId, true);
  EXPECT_EQ(GetMovementStatus(mc), 2);
}
