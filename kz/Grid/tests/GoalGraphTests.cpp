// The goal graph: edge distances and switching, moving nodes on walk planes,
// aliases, node removal, move targets and the random walkable node.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "base/Math/ERandom.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kInf = __builtin_huge_valf();

// World and plane position start out equal; the tests then move worldPosition by itself, since
// that is what UpdateDistance measures.
TKZGoalNode* NodeAt(TKZGoalGraph& graph, float x, float z, int32_t metaId = 0) {
  TKZGoalNode* node = graph.AddNode();
  node->worldPosition = node->planePosition = {x, 0.0f, z};
  node->metaId = metaId;
  return node;
}

TEST(GoalGraph, DistancesSwitchEdgesOnlyWhileTheyAreSwitchedOn) {
  TKZGoalGraph graph;
  TKZGoalNode* a = NodeAt(graph, 0.0f, 0.0f);
  TKZGoalNode* b = NodeAt(graph, 3.0f, 4.0f);
  b->worldPosition.y = 2.0f;
  TKZGoalLinkRecord link;
  // Built while the record still has its defaults, which set no maximum distance. The changes made
  // to link below do not reach this edge: it is still enabled at a huge distance further down.
  TKZGoalEdge* free = graph.AddGoalEdge(a, b, link, "");
  link.maxDistance = 5.0f;
  // 0x103 is 259, wider than one byte; the edge keeps 0x03.
  link.maxCreatureSize = 0x103;
  link.flags = kGoalEdgeJumpOnly;
  link.metaId = 9;
  TKZGoalEdge* held = graph.AddGoalEdge(a, b, link, "");
  EXPECT_EQ(3, held->maxCreatureSize) << "the low byte";
  EXPECT_EQ(kGoalEdgeJumpOnly, held->flags);
  EXPECT_EQ(9, held->metaId);

  // A 3-4-5 triangle with no height difference gives exactly 5.0, so the comparison with
  // maxDistance has to be a strict "less than".
  b->worldPosition = {3.0f, 0.0f, 4.0f};  // exactly 5 apart
  free->UpdateDistance();
  held->UpdateDistance();
  EXPECT_EQ(1, free->enabled);
  EXPECT_EQ(0, held->enabled) << "disabled at exactly its maximum";
  EXPECT_FLOAT_EQ(5.0f, held->distance);
  // Now 3 across, 3.5 deep and 1 up: the full distance is sqrt(22.25), about 4.72, which is below
  // 5 and enables the edge again. horizontalDistance leaves the height out and is sqrt(21.25),
  // about 4.61.
  b->worldPosition = {3.0f, 1.0f, 3.5f};
  held->UpdateDistance();
  EXPECT_EQ(1, held->enabled);
  EXPECT_FLOAT_EQ(std::sqrt(9.0f + 3.5f * 3.5f), held->horizontalDistance);
  EXPECT_FLOAT_EQ(1.0f, held->heightDifference);
  // The square of 1e30 does not fit a float, so the distance itself may come out as infinity. A
  // bare distance < maxDistance would then fail, because infinity is not less than infinity.
  b->worldPosition = {1e30f, 0.0f, 1e30f};
  free->UpdateDistance();
  EXPECT_EQ(1, free->enabled) << "+infinity: enabled at any distance";

  // Switched off by a script: stays off when the ends come close.
  held->switchedOn = 0;
  // At 0.1 the distance alone would enable the edge; switchedOn has to win over it.
  b->worldPosition = {0.1f, 0.0f, 0.0f};
  held->UpdateDistance();
  EXPECT_EQ(0, held->enabled);
  // A disabled record builds a switched-off edge.
  link.enabled = 0;
  // The ends are still 0.1 apart and the maximum is still 5, so distance cannot be what keeps this
  // edge off. It must be off as built, with no UpdateDistance call.
  TKZGoalEdge* off = graph.AddGoalEdge(b, a, link, "");
  EXPECT_EQ(0, off->switchedOn);
  EXPECT_EQ(0, off->enabled);
}

TEST(GoalGraph, AliasesAndExactRemovals) {
  TKZGoalGraph graph;
  TKZGoalNode* a = NodeAt(graph, 0.0f, 0.0f, 1);
  TKZGoalNode* b = NodeAt(graph, 10.0f, 0.0f, 2);
  TKZGoalNode* c = NodeAt(graph, 20.0f, 0.0f, 3);
  TKZGoalLinkRecord link;
  TKZGoalEdge* ab = graph.AddGoalEdge(a, b, link, "gate");
  TKZGoalEdge* ba = graph.AddGoalEdge(b, a, link, "gate");
  TKZGoalEdge* bc = graph.AddGoalEdge(b, c, link, "bridge");
  TKZGoalGraph::AliasMap::iterator first, last;
  // On success first and last bound a half-open range of the edges sharing the alias, so their
  // distance is the number of matches. Several edges may carry one alias.
  ASSERT_TRUE(graph.FindEdgesByAlias("gate", &first, &last));
  EXPECT_EQ(2, std::distance(first, last));
  EXPECT_FALSE(graph.FindEdgesByAlias("none", &first, &last));

  // Two entries are filed under "gate"; removal must take out the one that points at ab, not
  // everything under that name.
  graph.RemoveEdge(ab);
  ASSERT_TRUE(graph.FindEdgesByAlias("gate", &first, &last));
  ASSERT_EQ(1, std::distance(first, last));
  EXPECT_EQ(ba, first->second);
  EXPECT_EQ(0, a->outEdges.GetCount()) << "taken out of its ends' arrays";
  EXPECT_EQ(2, b->outEdges.GetCount());
  EXPECT_EQ(0, b->inEdges.GetCount());

  EXPECT_EQ(b, graph.FindNodeByMetaId(2));
  EXPECT_EQ(nullptr, graph.FindNodeByMetaId(7));

  // Two goal nodes on one anchor: removing one leaves the other.
  a->anchor = b->anchor = {4, 4, 127};
  // Both remaining edges, ba and bc, end at b, so they must go too, along with their alias entries
  // and their places in the arrays of a and c. The shared anchor means that the node to remove has
  // to be told apart by identity, not by address.
  EXPECT_TRUE(graph.RemoveGoalNode(b));
  EXPECT_EQ(a, graph.FindNodeByMetaId(1));
  EXPECT_EQ(nullptr, graph.FindNodeByMetaId(2));
  EXPECT_EQ(2, graph.GetNodeCount());
  EXPECT_EQ(0, graph.GetEdgeCount()) << "its in- and out-edges went with it";
  EXPECT_FALSE(graph.FindEdgesByAlias("bridge", &first, &last));
  EXPECT_FALSE(graph.FindEdgesByAlias("gate", &first, &last));
  EXPECT_EQ(0, a->inEdges.GetCount());
  EXPECT_EQ(0, c->inEdges.GetCount());
  (void)bc;

  graph.Reset();
  EXPECT_EQ(0, graph.GetNodeCount());
  EXPECT_TRUE(graph.aliases.empty());
}

class GoalGraphWorld : public ::testing::Test {
 protected:
  // The plane test below uses node addresses 256 to 263, so the grid has to reach beyond 256 in x
  // and z.
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    Nodes().SetNodeSize(1024, 1024);
    Nodes().Init(128, 128);
  }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  TKZNodeManager& Nodes() { return World().GetNodeManagerObject(); }
  TERef world_;
};

TEST_F(GoalGraphWorld, PlaneAnchoredNodesFollowTheirPlaneTickByTick) {
  TERef ref;
  ref.Adopt(new TKZDynamicWalkPlane);
  auto* plane = ref.As<TKZDynamicWalkPlane>();
  plane->layerId = 200;
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 264; ++x) plane->SetNodeHeight(x, z, 0.0f);
  plane->SetPlacement({10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, World().GetDynamicWalkPlanes().AddPlane(plane));

  TKZGoalGraph graph;
  TKZGoalNode* riding = graph.AddNode();
  riding->anchor = {260, 260, 200};
  // Nodes are half a metre wide, so 130 m in plane space belongs to node 260, matching the anchor.
  riding->planePosition = {130.0f, 0.0f, 130.0f};
  graph.movingNodes.push_back(riding);
  TKZGoalNode* ground = NodeAt(graph, 20.0f, 10.0f);
  ground->anchor = {40, 20, 127};
  TKZGoalLinkRecord link;
  link.maxDistance = 12.0f;
  TKZGoalEdge* edge = graph.AddGoalEdge(riding, ground, link, "");
  // One end on a plane layer is enough to make an edge a moving one; the other end here stands on
  // layer 127.
  ASSERT_TRUE(TKZGoalGraph::IsMovingEdge(edge));
  // The test enters the node and the edge in the moving lists itself. UpdateMoving has to refresh
  // node positions before edge distances, or an edge would lag one tick behind its plane.
  graph.movingEdges.push_back(edge);

  float lastX = 0.0f;
  for (int32_t tick = 0; tick < 4; ++tick) {
    // The plane stands at x = 10, 13, 16 and 19. Tick 0 repeats the starting placement, so the 3 m
    // step is checked from tick 1 on.
    plane->SetPlacement({10.0f + 3.0f * static_cast<float>(tick), 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    graph.UpdateMoving(&Nodes());
    TEVector3 expected;
    // The expected position is worked out afresh from the unchanged planePosition, so errors
    // cannot add up from tick to tick unnoticed.
    ASSERT_EQ(0, Nodes().PlaneLocalToWorld(200, &expected, riding->planePosition));
    EXPECT_FLOAT_EQ(expected.x, riding->worldPosition.x);
    if (tick > 0) {
      EXPECT_FLOAT_EQ(3.0f, riding->worldPosition.x - lastX);
    }
    lastX = riding->worldPosition.x;
    EXPECT_FLOAT_EQ(20.0f, ground->worldPosition.x) << "fixed ground never moves";
    EXPECT_EQ(edge->distance < 12.0f ? 1 : 0, edge->enabled);
  }
  // The plane gone: the node keeps its last position.
  World().GetDynamicWalkPlanes().RemovePlane(plane);
  graph.UpdateMoving(&Nodes());
  EXPECT_FLOAT_EQ(lastX, riding->worldPosition.x);
}

TEST(GoalGraphGround, MoveTargetsAndRandomWalkableNodes) {
  groundtest::TerrainGround ground(64);
  TKZGoalGraph graph;
  TKZGoalNode* node = graph.AddNode();
  for (int32_t x = 10; x < 14; ++x) node->covered.Push(x, 10, 127);
  node->covered.Push(-5, -5, 127);  // off the map: no position, no cell

  TKZMoveTargetList targets;
  node->AppendMoveTargets(&targets, &ground.nodes);
  // The address off the map keeps its slot in the list, so target indices go on matching the
  // indices in covered.
  ASSERT_EQ(5, targets.GetCount());
  EXPECT_EQ(0.0f, targets.points[0].weight);
  EXPECT_EQ(1, targets.points[0].primary);
  EXPECT_EQ(11, targets.points[1].node.x);
  // The centre of node 11 is 11 * 0.5 + 0.25 = 5.75.
  EXPECT_FLOAT_EQ(5.75f, targets.points[1].x);
  // An entry without a cell is marked by layer -1 and an infinite position.
  EXPECT_EQ(-1, targets.points[4].node.layer);
  EXPECT_EQ(kInf, targets.points[4].x);

  // Required shallow water on dry ground: nothing passes.
  TKZNode none = node->PickRandomWalkableNode(&ground.nodes, 0, kCellShallowWater);
  // The last argument holds the bits a cell must have, the one before it the bits it must not
  // have. A default node, all -1, reports that no candidate passed.
  EXPECT_EQ(TKZNode{}, none);
  // Open cells pass; the pick follows the seeded generator.
  SeedRandom(77);
  const TKZNode first = node->PickRandomWalkableNode(&ground.nodes, 0, kCellOpen);
  SeedRandom(77);
  // Seeding with the same value again repeats the draw, so both picks must match; which of the
  // four nodes it is stays open.
  EXPECT_EQ(first, node->PickRandomWalkableNode(&ground.nodes, 0, kCellOpen));
  EXPECT_EQ(10, first.z);
  EXPECT_GE(first.x, 10);
  EXPECT_LT(first.x, 14);
  // Forbidding the open bit leaves only footprint mark A cells.
  EXPECT_EQ(TKZNode{}, node->PickRandomWalkableNode(&ground.nodes, kCellOpen, kCellOpen));
  ground.nodes.GetMoveSystem()->MarkCellMarkA({12, 10, 127});
  // Open is both required and forbidden here, which no ordinary cell can meet. Mark A lets the
  // cell through regardless, and as the single candidate it needs no seed.
  EXPECT_EQ((TKZNode{12, 10, 127}), node->PickRandomWalkableNode(&ground.nodes, kCellOpen, kCellOpen));

  // Node 13 has its centre at (6.75, 5.25), about 0.16 m away, against about 0.65 m for node 12.
  const TKZNode nearest = node->FindNearestFittingNode({6.9f, 0.0f, 5.2f}, 0, &ground.nodes);
  EXPECT_EQ((TKZNode{13, 10, 127}), nearest);
}

}  // namespace
