// The game's walk-plane node filters over a world's walk planes: the modes,
// the wall test by surface type and angle, and the per-query verdicts.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/GoalData.h"
#include "game/Grid/WalkPlaneFilters.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Runs the filters against a real world with walk planes registered in its dynamic manager.
// AddPlane gives a test control over what the wall test looks at: layer id, surface type and tilt.
// Layers below 128 are terrain and blocks, and from 128 on they name walk planes. IsWallPlaneNode
// decides for one node; TWalkPlaneNodeFilter keeps its verdict per plane during a search, and
// UpdateWallEdges sets or clears the wall bit on moving goal edges.
class WalkPlaneFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    World().GetNodeManagerObject().SetNodeSize(1024, 1024);
    World().GetNodeManagerObject().Init(128, 128);
  }
  void TearDown() override {
    // planes_ is declared after world_ and so is destroyed first; the manager must drop the planes
    // while both exist.
    for (TERef& ref : planes_) World().GetDynamicWalkPlanes().RemovePlane(ref.As<TKZDynamicWalkPlane>());
  }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  // A plane with the id, surface type and tilt about z (radians).
  TKZDynamicWalkPlane* AddPlane(int32_t id, int32_t surface, float tilt) {
    planes_.emplace_back();
    planes_.back().Adopt(new TKZDynamicWalkPlane);
    auto* plane = planes_.back().As<TKZDynamicWalkPlane>();
    plane->layerId = id;
    plane->surfaceType = surface;
    // A rotation about z as a quaternion takes half the angle; the up direction's y is then
    // cos(tilt), so 1.2 rad gives about 0.36.
    plane->SetPlacement({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, std::sin(tilt * 0.5f), std::cos(tilt * 0.5f)});
    EXPECT_EQ(0, World().GetDynamicWalkPlanes().AddPlane(plane));
    return plane;
  }
  TERef world_;
  std::vector<TERef> planes_;
};

TEST_F(WalkPlaneFilters, SameKindModeComparesTheSideOf128) {
  TWalkPlaneNodeFilter filter;
  const TKZNode terrain = {1, 1, 127};
  filter.Setup(&terrain, TWalkPlaneNodeFilter::kSameKind, &World(), 0.5f);
  EXPECT_TRUE(filter.AcceptNode({1, 1, 5}));
  EXPECT_FALSE(filter.AcceptNode({1, 1, 130}));
  const TKZNode plane = {1, 1, 130};
  filter.Setup(&plane, TWalkPlaneNodeFilter::kSameKind, &World(), 0.5f);
  EXPECT_TRUE(filter.AcceptNode({1, 1, 130}));
  EXPECT_TRUE(filter.AcceptNode({1, 1, 200}));
  EXPECT_FALSE(filter.AcceptNode({1, 1, 127}));
  // Mode 0 takes a plane node even without a reference.
  filter.Setup(nullptr, 0, &World(), 0.5f);
  EXPECT_TRUE(filter.AcceptNode({1, 1, 130}));
  filter.Setup(nullptr, 7, &World(), 0.5f);
  EXPECT_FALSE(filter.AcceptNode({1, 1, 127})) << "an unknown mode refuses every node";
  filter.Reset();
  EXPECT_EQ(-1, filter.reference.layer);
}

TEST_F(WalkPlaneFilters, WallModeJudgesEachPlaneOncePerQuery) {
  const float threshold = 0.5f;
  // Surface type 1 is a wall even when level; type 0 is one when up.y falls below the threshold,
  // as 0.36 < 0.5 does for the steep plane.
  TKZDynamicWalkPlane* wall = AddPlane(130, 1, 0.0f);
  TKZDynamicWalkPlane* flat = AddPlane(131, 0, 0.0f);
  TKZDynamicWalkPlane* steep = AddPlane(132, 0, 1.2f);
  // Tilted until its up direction's y is exactly the threshold: no wall.
  TKZDynamicWalkPlane* edge = AddPlane(133, 0, std::acos(threshold));
  // Read back from the plane because acos, sin and cos round, so up.y need not be exactly 0.5.
  const float edgeUp = edge->GetUpVector().y;
  TKZDynamicWalkPlane* far = AddPlane(400, 1, 0.0f);
  ASSERT_TRUE(wall && flat && steep && far);

  EXPECT_TRUE(IsWallPlaneNode({0, 0, 130}, &World(), threshold));
  EXPECT_FALSE(IsWallPlaneNode({0, 0, 131}, &World(), threshold));
  EXPECT_TRUE(IsWallPlaneNode({0, 0, 132}, &World(), threshold));
  EXPECT_FALSE(IsWallPlaneNode({0, 0, 133}, &World(), edgeUp)) << "up.y equal to the threshold";
  // No unit up vector reaches 2, so with this threshold the tilt test would call even a level type
  // 0 plane a wall; the layer alone gives the answer.
  EXPECT_FALSE(IsWallPlaneNode({0, 0, 127}, &World(), 2.0f)) << "terrain is no wall";
  EXPECT_FALSE(IsWallPlaneNode({0, 0, 150}, &World(), 2.0f)) << "unknown plane";
  edge->surfaceType = 5;
  EXPECT_FALSE(IsWallPlaneNode({0, 0, 133}, &World(), 2.0f)) << "other surface types are floors";

  TWalkPlaneNodeFilter filter;
  filter.Setup(nullptr, TWalkPlaneNodeFilter::kNoWalls, &World(), threshold);
  ASSERT_EQ(0, filter.BeginSearch());
  EXPECT_TRUE(filter.AcceptNode({3, 3, 127}));
  EXPECT_TRUE(filter.AcceptNode({3, 3, 5}));
  EXPECT_EQ(0, filter.judgements) << "terrain and blocks need no judgement";
  EXPECT_FALSE(filter.AcceptNode({1, 1, 130}));
  EXPECT_FALSE(filter.AcceptNode({2, 2, 130}));
  EXPECT_EQ(1, filter.judgements) << "two nodes of a plane, one judgement";
  EXPECT_TRUE(filter.AcceptNode({1, 1, 131}));
  EXPECT_FALSE(filter.AcceptNode({1, 1, 400}));
  EXPECT_FALSE(filter.AcceptNode({2, 1, 400}));
  // Planes 130, 131 and 400 cost one judgement each, whether the verdict sits in the table or in
  // the list.
  EXPECT_EQ(3, filter.judgements);
  EXPECT_EQ(1u, filter.refusedLayers.size()) << "layer 400 held in the list";
  ASSERT_EQ(0, filter.EndSearch());
  EXPECT_TRUE(filter.refusedLayers.empty());
  EXPECT_EQ(2, filter.verdicts[130 - 128]) << "the table keeps its entries until the next query";
  ASSERT_EQ(0, filter.BeginSearch());
  EXPECT_EQ(0, filter.verdicts[130 - 128]);
}

TEST_F(WalkPlaneFilters, MovingEdgesTakeTheWallBitOfTheirEndsPlanes) {
  TKZDynamicWalkPlane* plane = AddPlane(130, 1, 0.0f);
  TKZGoalGraph graph;
  TKZGoalNode* ground = graph.AddNode();
  TKZGoalNode* deck = graph.AddNode();
  ground->anchor = {1, 1, 127};
  deck->anchor = {1, 1, 130};
  TKZGoalEdge* edge = graph.AddEdge(ground, deck);
  TKZGoalEdge* still = graph.AddEdge(deck, ground);
  graph.movingEdges.push_back(edge);
  UpdateWallEdges(&graph, &World(), 0.5f);
  // One end on a wall is enough: the ground end is terrain.
  EXPECT_TRUE(edge->flags & kGoalEdgeWall);
  EXPECT_FALSE(still->flags & kGoalEdgeWall) << "only the moving edges";
  plane->surfaceType = 0;
  UpdateWallEdges(&graph, &World(), 0.5f);
  // The bit is cleared as well as set: a level type 0 plane has up.y 1, above 0.5.
  EXPECT_FALSE(edge->flags & kGoalEdgeWall);
}

class Climber : public TLocalEntity {
 public:
  bool CanMoveOnWalls() override { return walls; }
  bool walls = false;
};

TEST_F(WalkPlaneFilters, CharacterFilterTakesItsModeFromTheCharacter) {
  TCharacterWalkPlaneNodeFilter filter;
  EXPECT_EQ(-1, filter.SetupForCharacter(nullptr, &World(), 0.5f));
  TERef ref;
  ref.Adopt(new Climber);
  auto* climber = ref.As<Climber>();
  EXPECT_EQ(-1, filter.SetupForCharacter(climber, &World(), 0.5f)) << "no resource";
  // The character is stored even though the setup fails for want of a resource.
  EXPECT_EQ(climber, filter.character);
}

}  // namespace
