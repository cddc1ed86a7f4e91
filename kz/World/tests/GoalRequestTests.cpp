// The world's goal-graph manager, headless through a real world: a map with
// two sphere meta nodes joined by a two-way meta edge activates, the manager
// builds its goal graph at activation, and requests queued by a mover are
// answered three a tick, oldest first, during the world's ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/System/ETypes.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/tests/TwoNodeGoalMap.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

constexpr TKZNode kNearA = {42, 41, 127};
constexpr TKZNode kNearB = {79, 61, 127};
constexpr TKZNode kFar = {10, 120, 127};  // about 42 m from A, farther from B

class GoalRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    ASSERT_EQ(0, map.Create(128, 128));
    TKZGoalMetaGraph& meta = map.GetGoalGraph();
    TKZGoalMetaEdge* edge = worldtest::AddTwoNodeGoalGraph(map);
    ASSERT_NE(nullptr, edge);
    edge->SetOwner(&meta);
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    manager = world.GetGoalGraphManager();
    ASSERT_NE(nullptr, manager);
  }
  void TearDown() override {
    map.Deactivate();
    map.Unregister();
  }
  void Tick() {
    now += 33333;
    world.SimulateTick(now);
  }
  TKZGoalEdge* EdgeFrom(int32_t metaId) {
    TKZGoalNode* node = manager->GetGoalGraph().FindNodeByMetaId(metaId);
    return node && node->outEdges.GetCount() ? static_cast<TKZGoalEdge*>(node->outEdges[0]) : nullptr;
  }

  TKZMap map;
  worldtest::TestWorld world;
  TKZGoalGraphManager* manager = nullptr;
  int64_t now = 0;
};

TEST_F(GoalRequests, TheWorldBuildsTheGraphAtActivationAndAnswersARequestInItsTick) {
  ASSERT_TRUE(manager->IsActive());
  ASSERT_EQ(2, manager->GetGoalGraph().GetNodeCount());
  ASSERT_EQ(2, manager->GetGoalGraph().GetEdgeCount());
  TKZGoalSearchSessionInfo context;
  TKZGoalGraphSolution solution;
  const TKZGoalRequestHandle handle = manager->QueueRequest(kNearA, kNearB, &context, &solution, nullptr);
  ASSERT_NE(0u, handle);
  EXPECT_TRUE(manager->IsRequestPending(handle));
  Tick();
  ASSERT_FALSE(manager->IsRequestPending(handle));
  EXPECT_EQ(0, manager->TakeResult(handle));
  EXPECT_TRUE(manager->IsRequestPending(handle)) << "taken: no longer among the finished";
  ASSERT_EQ(2, solution.GetNodeCount());
  EXPECT_EQ(1, solution.GetNode(0)->metaId);
  EXPECT_EQ(2, solution.GetNode(1)->metaId);
  EXPECT_EQ(manager, context.manager);

  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(manager->IsActive());
  EXPECT_EQ(0, manager->GetGoalGraph().GetNodeCount()) << "stopped: graph reset";
  ASSERT_EQ(0, map.Activate());
}

TEST_F(GoalRequests, ThreeATickOldestFirst) {
  TKZGoalSearchSessionInfo context;
  TKZGoalGraphSolution solutions[4];
  std::vector<TKZGoalRequestHandle> handles;
  for (TKZGoalGraphSolution& solution : solutions)
    handles.push_back(manager->QueueRequest(kNearB, kNearA, &context, &solution, nullptr));
  for (size_t i = 1; i < handles.size(); ++i) EXPECT_GT(handles[i], handles[i - 1]);
  Tick();
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(manager->IsRequestPending(handles[i])) << i;
  EXPECT_TRUE(manager->IsRequestPending(handles[3]));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(0, manager->TakeResult(handles[i]));
  Tick();
  EXPECT_FALSE(manager->IsRequestPending(handles[3]));
  EXPECT_EQ(0, manager->TakeResult(handles[3]));
}

// Two movers wait on requests while the map is deactivated and activated
// again, three times; a third mover asks after each restart. The new
// manager never hands out a waiting mover's handle again, so nobody cancels
// or takes another's request: the waiting ones are answered (dropped,
// E_FAIL) and the new one gets its own route.
TEST_F(GoalRequests, RequestsWaitingAcrossMapRestartsAreAnsweredOnceAndHandlesNeverRepeat) {
  TKZGoalSearchSessionInfo context;
  TKZGoalGraphSolution solutions[3];
  std::vector<TKZGoalRequestHandle> issued;
  for (int32_t round = 0; round < 3; ++round) {
    const TKZGoalRequestHandle first = manager->QueueRequest(kNearA, kNearB, &context, &solutions[0], nullptr);
    const TKZGoalRequestHandle second = manager->QueueRequest(kNearB, kNearA, &context, &solutions[1], nullptr);
    ASSERT_EQ(0, map.Deactivate());
    ASSERT_EQ(0, map.Activate());
    manager = world.GetGoalGraphManager();
    ASSERT_TRUE(manager->IsActive());
    const TKZGoalRequestHandle third = manager->QueueRequest(kNearA, kNearB, &context, &solutions[2], nullptr);
    for (TKZGoalRequestHandle handle : {first, second, third}) {
      ASSERT_NE(0u, handle);
      for (TKZGoalRequestHandle old : issued) EXPECT_NE(old, handle) << "round " << round;
      issued.push_back(handle);
    }
    // The waiting movers cancel nothing of the new mover's when they give up.
    manager->CancelRequest(first);
    EXPECT_EQ(1, manager->GetPendingCount());
    Tick();
    EXPECT_FALSE(manager->IsRequestPending(second)) << "dropped at the restart: answered";
    EXPECT_EQ(E_FAIL, manager->TakeResult(second));
    ASSERT_FALSE(manager->IsRequestPending(third));
    EXPECT_EQ(0, manager->TakeResult(third)) << "round " << round;
    EXPECT_EQ(2, solutions[2].GetNodeCount());
    EXPECT_EQ(E_FAIL, manager->TakeResult(third)) << "answered once";
  }
}

TEST_F(GoalRequests, FarEndsTransitEndsAndCancelledRequests) {
  TKZGoalSearchSessionInfo context;
  TKZGoalGraphSolution solution;
  // The solution holds a route before the transit request.
  TKZGoalRequestHandle handle = manager->QueueRequest(kNearA, kNearB, &context, &solution, nullptr);
  Tick();
  ASSERT_EQ(0, manager->TakeResult(handle));
  ASSERT_EQ(2, solution.GetNodeCount());
  TKZGoalGraphSolution farSolution;
  const TKZGoalRequestHandle far = manager->QueueRequest(kFar, kNearA, &context, &farSolution, nullptr);
  // A start on a transit cell: a failure, the solution untouched.
  TKZMoveSystem* system = world.GetNodeManagerObject().GetMoveSystem();
  ASSERT_NE(nullptr, system);
  TKZCellRef ref;
  ASSERT_TRUE(system->GetCell(kNearA, &ref));
  uint32_t* cell = ref.cell;
  const TKZGoalRequestHandle transit = manager->QueueRequest(kNearA, kNearB, &context, &solution, nullptr);
  const TKZGoalRequestHandle cancelled = manager->QueueRequest(kNearA, kNearB, &context, &solution, nullptr);
  manager->CancelRequest(cancelled);
  *cell |= kCellTransit;
  Tick();
  *cell &= ~static_cast<uint32_t>(kCellTransit);
  EXPECT_EQ(E_FAIL, manager->TakeResult(far));
  EXPECT_FALSE(manager->IsRequestPending(transit));
  EXPECT_EQ(E_FAIL, manager->TakeResult(transit));
  EXPECT_EQ(2, solution.GetNodeCount()) << "no search ran: the route is untouched";
  Tick();
  EXPECT_TRUE(manager->IsRequestPending(cancelled)) << "a cancelled request never finishes";
  EXPECT_EQ(0, manager->GetPendingCount());
}

// A mover's context: the movers' edge test (the base admits every edge).
class MoverContext : public TKZGoalSearchSessionInfo {
 public:
  int32_t RefuseEdge(TKZGoalEdge* edge) override { return TestEdge(edge); }
};

TEST_F(GoalRequests, AvoidedEdgesExpireAtTheWorldTimeAndAreRestored) {
  MoverContext context;
  TKZGoalGraphSolution solution;
  TKZGoalEdge* ab = EdgeFrom(1);
  ASSERT_NE(nullptr, ab);
  Tick();  // world time now 33333
  TKZAvoidedEdgeList avoided;
  AddAvoidedEdge(&avoided, ab, now);  // expiring now: dropped, not avoided
  TKZGoalRequestHandle handle = manager->QueueRequest(kNearA, kNearB, &context, &solution, &avoided);
  Tick();
  // The tick advanced the time before answering; the entry expired at the
  // earlier time, so it is dropped.
  EXPECT_EQ(0, manager->TakeResult(handle));
  EXPECT_TRUE(avoided.empty());

  AddAvoidedEdge(&avoided, ab, now + 33333);  // the answering tick's time: dropped
  AddAvoidedEdge(&avoided, ab, now + 33334);  // the same entry, a microsecond later
  ASSERT_EQ(1u, avoided.size());
  handle = manager->QueueRequest(kNearA, kNearB, &context, &solution, &avoided);
  Tick();
  EXPECT_EQ(E_FAIL, manager->TakeResult(handle)) << "the only edge from A avoided";
  ASSERT_EQ(1u, avoided.size());
  EXPECT_EQ(1, ab->enabled) << "restored after the search";
  handle = manager->QueueRequest(kNearB, kNearA, &context, &solution, &avoided);
  Tick();
  EXPECT_EQ(0, manager->TakeResult(handle)) << "expired now: not avoided any more";
  EXPECT_TRUE(avoided.empty());
}

// A mover keeps its avoided edges while the map restarts: the graph and its
// edges are rebuilt, and the entry for the old edge is dropped unread.
TEST_F(GoalRequests, AvoidedEdgesKeptAcrossAMapRestartAreDropped) {
  MoverContext context;
  TKZGoalGraphSolution solution;
  TKZAvoidedEdgeList avoided;
  AddAvoidedEdge(&avoided, EdgeFrom(1), INT64_MAX);
  ASSERT_EQ(1u, avoided.size());
  ASSERT_EQ(0, map.Deactivate());
  ASSERT_EQ(0, map.Activate());
  manager = world.GetGoalGraphManager();
  TKZGoalEdge* ab = EdgeFrom(1);
  ASSERT_NE(nullptr, ab);
  const TKZGoalRequestHandle handle = manager->QueueRequest(kNearA, kNearB, &context, &solution, &avoided);
  Tick();
  EXPECT_EQ(0, manager->TakeResult(handle)) << "the new edge is not avoided";
  EXPECT_TRUE(avoided.empty());
  EXPECT_EQ(1, ab->enabled);
}

TEST(GoalEdgeTest, TheMoversEdgeTest) {
  TKZGoalGraph graph;
  TKZGoalNode* a = graph.AddNode();
  TKZGoalNode* b = graph.AddNode();
  TKZGoalEdge* edge = graph.AddEdge(a, b);
  ASSERT_NE(nullptr, edge);
  edge->maxCreatureSize = 2;
  edge->flags = kGoalEdgeFireBlocked | kGoalEdgeJumpOnly;
  TKZGoalSearchSessionInfo context;
  struct Case {
    int32_t size;
    uint32_t incapable;
    uint8_t edgeEnabled, targetEnabled;
    int32_t expected;
  } cases[] = {
      {2, 0, 1, 1, 0},
      {3, 0, 1, 1, 1},
      {1, kGoalEdgeFireBlocked, 1, 1, 2},
      {1, kGoalEdgeDeepWaterBlocked | kGoalEdgeTunnelOnly, 1, 1, 0},
      {3, kGoalEdgeJumpOnly, 0, 1, 3},
      {1, 0, 1, 0, 3},
  };
  for (const Case& c : cases) {
    context.size = c.size;
    context.incapable = c.incapable;
    edge->enabled = c.edgeEnabled;
    b->enabled = c.targetEnabled;
    EXPECT_EQ(c.expected, context.TestEdge(edge)) << c.size << " " << c.incapable;
  }
}

}  // namespace
