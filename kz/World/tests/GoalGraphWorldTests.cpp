// End to end, headless: a map whose archive holds a meta graph of two sphere
// meta nodes and a two-way meta edge is written as a map image, read back
// through the map reader, attached, registered and activated; the meta graph
// then builds a goal graph over the world's node manager with a route.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Storage/EStream.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/tests/TwoNodeGoalMap.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

TEST(GoalGraphEndToEnd, AMapsMetaGraphLoadsActivatesAndBuildsARoute) {
  worldtest::RegisterWorldTestClasses();
  TEMemoryStream image;
  {
    TKZMap source;
    ASSERT_EQ(0, source.Create(128, 128));
    TKZGoalMetaEdge* edge = worldtest::AddTwoNodeGoalGraph(source);
    ASSERT_NE(nullptr, edge);
    edge->alias.Assign("ROAD");
    ASSERT_EQ(0, WriteMapImage(&source, &image));
  }
  image.SetPosition(0);
  TERef loaded;
  ASSERT_EQ(0, ReadMapImage(&image, loaded));
  auto* map = loaded.As<TKZMap>();
  ASSERT_NE(nullptr, map);
  TKZGoalMetaGraph& meta = map->GetGoalGraph();
  ASSERT_EQ(2, meta.nodeFactory.GetCount());
  ASSERT_EQ(1, meta.edgeFactory.GetCount());
  auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.GetItem(0));
  EXPECT_EQ(meta.FindNode(1), edge->first) << "ends resolved after reading";

  worldtest::TestWorld world;
  TKZWorldAttachRecord record;
  record.map = map;
  ASSERT_EQ(0, world.AttachMap(record));
  map->SetMapWorld(&world);
  ASSERT_EQ(0, map->Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, map->Activate());
  EXPECT_EQ(map, meta.GetMap()) << "the map set itself into its meta graph";

  TKZGoalGraph goals;
  meta.BuildGoalGraph(&goals, &world.GetNodeManagerObject(), nullptr);
  ASSERT_EQ(2, goals.GetNodeCount());
  ASSERT_EQ(2, goals.GetEdgeCount());
  TKZGoalNode* a = goals.FindNodeByMetaId(1);
  TKZGoalNode* b = goals.FindNodeByMetaId(2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(1, a->enabled);
  EXPECT_EQ(1, b->enabled);
  EXPECT_GT(a->covered.GetCount(), 8);
  TKZGoalGraph::AliasMap::iterator first, last;
  EXPECT_TRUE(goals.FindEdgesByAlias("ROAD", &first, &last));
  TKZGoalGraphFinder finder;
  finder.graph = &goals;
  TKZGoalGraphSolution solution;
  ASSERT_EQ(kPathFound, finder.FindPath(nullptr, &solution, b, a, nullptr));
  EXPECT_EQ(2, solution.GetNodeCount());
  EXPECT_FLOAT_EQ(std::sqrt(20.0f * 20.0f + 10.0f * 10.0f), solution.totalCost);

  meta.ResetGoalGraph(&goals);
  ASSERT_EQ(0, map->Deactivate());
  map->Unregister();
  EXPECT_EQ(nullptr, meta.GetMap()) << "cleared when the map unregisters";
}

}  // namespace
