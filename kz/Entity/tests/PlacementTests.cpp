/*
 * Checks two things: when a camera's field values reach its projection matrix and frustum planes,
 * and how a placement record moves over the node grid. The placement tests share one record tied
 * to the fixture's world: each fills it with a position and a node, then steps or slides it and
 * compares the node, position and return code. Nodes are half a metre wide, so x = 10.25 lies in
 * node 20. Later checks in a test often start from where the previous slide left the record, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kz/Entity/KZCamera.h"
#include "kz/Entity/KZNodePlacement.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

using worldtest::WorldFixture;

// --- Camera --------------------------------------------------------------------

TEST(EngineCamera, ResetTakesTheEngineProjectionAtTheNextRecomputation) {
  TKZCamera camera;
  camera.Reset();
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 1.2217305f);
  EXPECT_FLOAT_EQ(camera.GetFar(), 130.0f);
  // The matrices still come from the base defaults...
  const float baseFocus = 1.0f / std::tan(TRECamera::kDefaultFieldOfView / 2.0f);
  EXPECT_NEAR(camera.GetProjectionMatrix().m[1][1], baseFocus, 1e-4f);
  EXPECT_NEAR(-camera.GetFrustum().planes[1].d, 1000.0f, 0.01f) << "far plane at 1000 along -z";
  // ...until the next recomputation.
  camera.UpdateProjection();
  // 1.2217305 radians is 70 degrees, so this element becomes 1 / tan(35 degrees), about 1.428.
  EXPECT_NEAR(camera.GetProjectionMatrix().m[1][1], 1.0f / std::tan(1.2217305f / 2.0f), 1e-4f);
  EXPECT_NEAR(-camera.GetFrustum().planes[1].d, 130.0f, 0.01f);
  EXPECT_NEAR(camera.GetFrustum().planes[0].d, 0.2f, 1e-5f) << "near plane z = -0.2 faces +z";
}

TEST(EngineCamera, BindRefusesANullOwnerOrSceneAndKeepsTheBinding) {
  TKZCamera camera;
  TEObject owner, scene, other;
  EXPECT_EQ(camera.Bind(&owner, &scene), 0);
  // Each refused call passes a different object as its valid argument, so a bind that stored one
  // half before failing would show in the getters below.
  EXPECT_EQ(camera.Bind(nullptr, &other), -1);
  EXPECT_EQ(camera.Bind(&other, nullptr), -1);
  EXPECT_EQ(camera.GetOwner(), &owner);
  EXPECT_EQ(camera.GetScene(), &scene);
  camera.Unbind();
  EXPECT_EQ(camera.GetOwner(), nullptr);
  EXPECT_EQ(camera.GetScene(), nullptr);
}

TEST(RenderCamera, SettersCompareBeforeTheyRebuild) {
  TRECamera camera;
  camera.Reset();
  const int32_t version = camera.GetViewVersion();
  camera.SetPosition({0, 0, 0});
  EXPECT_EQ(camera.GetViewVersion(), version) << "same position";
  camera.SetPosition({1, 0, 0});
  EXPECT_EQ(camera.GetViewVersion(), version + 1);
  // The value is raised to the minimum of 0.01 and still counts as a change, which is the second
  // rebuild in the version + 2 expected below.
  camera.SetFieldOfView(0.001f);
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 0.01f);
  camera.LockProjection();
  camera.SetFar(50.0f);
  EXPECT_EQ(camera.GetViewVersion(), version + 2) << "locked: no rebuild";
  camera.UnlockProjection();
}

// --- Node placement ------------------------------------------------------------

class PlacementTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Attach();
    // The world must be set before the record is filled: without it positions are not clamped and
    // no step succeeds, as the `loose` records below show.
    record.world = &world;
  }
  TKZNodeManager& Nodes() { return world.GetNodeManagerObject(); }
  TKZNodePlacement record;
};

TEST_F(PlacementTest, AStepAlongXFromTheCentreLineGoesInXAndATieGoesDownInZ) {
  FillNodePlacement({10.25f, 0.0f, 20.25f}, {20, 40, 127}, &record);
  // The step stops at the neighbour's centre line rather than its edge: node 21 spans 10.5 to
  // 11.0, so x ends at 10.75.
  ASSERT_EQ(StepPlacement({1.0f, 0.0f}, &record, false, nullptr), 0);
  EXPECT_EQ(record.node, (TKZNode{21, 40, 127}));
  EXPECT_FLOAT_EQ(record.position.x, 10.75f) << "onto the line, nearest the new centre";
  EXPECT_FLOAT_EQ(record.position.z, 20.25f);

  FillNodePlacement({10.25f, 0.0f, 20.0f}, {20, 40, 127}, &record);
  ASSERT_EQ(StepPlacement({1.0f, 0.0f}, &record, false, nullptr), 0);
  EXPECT_EQ(record.node, (TKZNode{20, 39, 127})) << "from the lower z border both measures tie";
}

// A slide keeps to the row (or column) its target shares: from the lower
// border the tie's step down in z would leave the row for good and run on
// to the map's edge.
TEST_F(PlacementTest, ASlideFromANodesLowerBorderKeepsToItsTargetsRow) {
  struct Case {
    TEVector3 start;
    TEVector2 direction;
    TKZNode end;
  };
  // 1.5 m is three nodes: 10.25 + 1.5 = 11.75 lies in node 23, and 10.25 - 1.5 = 8.75 in node 17.
  // The third case starts on the lower x border and slides along z, so it tests the column instead
  // of the row.
  const Case cases[] = {
      {{10.25f, 0.0f, 20.0f}, {1.0f, 0.0f}, {23, 40, 127}},
      {{10.25f, 0.0f, 20.0f}, {-1.0f, 0.0f}, {17, 40, 127}},
      {{10.0f, 0.0f, 20.25f}, {0.0f, 1.0f}, {20, 43, 127}},
  };
  for (const Case& c : cases) {
    FillNodePlacement(c.start, {20, 40, 127}, &record);
    EXPECT_EQ(MovePlacement(c.direction.x, c.direction.y, &record, 1.5f), 0);
    EXPECT_EQ(record.node, c.end);
    EXPECT_FLOAT_EQ(record.position.x, c.start.x + c.direction.x * 1.5f);
    EXPECT_FLOAT_EQ(record.position.z, c.start.z + c.direction.y * 1.5f);
  }
}

TEST_F(PlacementTest, SlidesWalkNodeByNodeAndStopWhereTheyAreRefused) {
  FillNodePlacement({10.25f, 0.0f, 20.25f}, {20, 40, 127}, &record);
  // Inside the node: no step, but a move.
  EXPECT_EQ(MovePlacement(1.0f, 0.0f, &record, 0.1f), 0);
  EXPECT_EQ(record.node, (TKZNode{20, 40, 127}));
  // 10.35 is still below the node's upper border at 10.5, so only the position changes.
  EXPECT_FLOAT_EQ(record.position.x, 10.35f);
  EXPECT_EQ(MovePlacement(1.0f, 0.0f, &record, 0.0f), 0) << "no distance";

  // Three nodes along +x.
  EXPECT_EQ(MovePlacement(1.0f, 0.0f, &record, 1.5f), 0);
  EXPECT_EQ(record.node, (TKZNode{23, 40, 127}));
  EXPECT_FLOAT_EQ(record.position.x, 11.85f);

  // A node covered by a block surface 1 m above it is no longer valid: the
  // slide stops on the last node reached.
  TERef block;
  TECreateObject<TKZEntity>(block);
  uint8_t cells[128] = {};
  // Each cell takes two bytes and a field covers 8 by 8 nodes: 25 = 3 * 8 + 1 and 40 = 5 * 8 + 0
  // give field (3, 5), cell 1.
  cells[2 * 1] = 85;  // node (25, 40): cell 1 of field (3, 5), 1 m up
  cells[2 * 1 + 1] = kBlockCellPresent | kBlockCellOpen;
  ASSERT_EQ(Nodes().GetBlockFields()->SetBlockFieldCells({3, 5, 0}, block.As<TKZEntity>(), cells), 0);
  ASSERT_FALSE(Nodes().IsValidNode({25, 40, 127}));
  // The full 2 m would reach x = 13.85 in node 27. A slide cut short after at least one step still
  // returns 0, so callers must compare the node to learn how far it got; -1 means that not even
  // the first step was made.
  EXPECT_EQ(MovePlacementChecked({1.0f, 0.0f}, &record, 2.0f, nullptr), 0);
  EXPECT_EQ(record.node, (TKZNode{24, 40, 127}));
  const TEVector3 before = record.position;
  EXPECT_EQ(MovePlacementChecked({1.0f, 0.0f}, &record, 2.0f, nullptr), -1) << "first step blocked";
  EXPECT_EQ(record.position.x, before.x);
  EXPECT_EQ(record.position.z, before.z);

  // The occupancy check refuses too; the unchecked slide ignores it, but
  // not the missing step onto the covered node.
  TKZNodeOccupancyCheck occupied{[](const TKZNode&, void*) { return false; }, nullptr};
  EXPECT_EQ(MovePlacementChecked({0.0f, 1.0f}, &record, 1.0f, &occupied), -1);
  EXPECT_EQ(MovePlacement(0.0f, 1.0f, &record, 1.0f), 0);
  EXPECT_EQ(record.node, (TKZNode{24, 42, 127}));
  // Row 42 has no covered cell, so all six nodes of the 3 m are walked: 24 + 6 = 30.
  EXPECT_EQ(MovePlacement(1.0f, 0.0f, &record, 3.0f), 0) << "past the covered node on another row";
  EXPECT_EQ(record.node.x, 30);
  Nodes().GetBlockFields()->ClearBlockFieldCells({3, 5, 0}, block.As<TKZEntity>());
  EXPECT_TRUE(Nodes().IsValidNode({25, 40, 127})) << "uncovered again";

  // The map's edge ends a slide; a slide with no world cannot step at all.
  FillNodePlacement({0.25f, 0.0f, 0.25f}, {0, 0, 127}, &record);
  EXPECT_EQ(MovePlacement(-1.0f, 0.0f, &record, 3.0f), -1);
  TKZNodePlacement loose;
  FillNodePlacement({0.25f, 0.0f, 0.25f}, {0, 0, 127}, &loose);
  EXPECT_EQ(MovePlacement(1.0f, 0.0f, &loose, 3.0f), -1);
  EXPECT_EQ(MovePlacement(std::nanf(""), 0.0f, &record, 1.0f), -1) << "no target node";
}

TEST_F(PlacementTest, PositionsAreClampedIntoTheirNodeAndFollowAWalkPlane) {
  FillNodePlacement({10.5f, 3.0f, 20.75f}, {20, 40, 127}, &record);
  EXPECT_FLOAT_EQ(record.position.x, 10.49999f) << "the upper border lies outside the node";
  EXPECT_FLOAT_EQ(record.position.z, 20.49999f);
  EXPECT_FLOAT_EQ(record.position.y, 3.0f);
  TKZNodePlacement loose;
  FillNodePlacement({10.5f, 3.0f, 20.75f}, {20, 40, 127}, &loose);
  EXPECT_FLOAT_EQ(loose.position.x, 10.5f) << "no world, no clamp";

  TERef plane;
  TECreateObject<TKZDynamicWalkPlane>(plane);
  auto* walk = plane.As<TKZDynamicWalkPlane>();
  TEQuaternion quarter;
  QuaternionFromAxisAngle(&quarter, {0, 1, 0}, kHalfPi);
  walk->SetPlacement({100, 5, 100}, quarter);
  for (int x = 258; x < 264; ++x) walk->SetNodeHeight(x, 260, 1.0f);
  // The layer id matches the third component of the nodes used below, which ties those nodes to
  // this plane.
  walk->layerId = 200;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(walk), 0);

  // A world position taken into the plane's frame and back.
  UpdateNodePlacement({260, 260, 200}, &record, {100.0f, 6.0f, 100.0f});
  EXPECT_EQ(record.plane, walk);
  // The plane's placement point corresponds to 130 in its own frame, the lower border of node 260,
  // so world x = 100 becomes 130.
  EXPECT_NEAR(record.position.x, 130.0f, 1e-4f);
  TEVector3 back;
  GetPlacementWorldPosition(record, &back);
  EXPECT_NEAR(back.x, 100.0f, 1e-4f);
  EXPECT_NEAR(back.z, 100.0f, 1e-4f);
  TEVector3 up;
  ASSERT_EQ(GetLayerUpVector(record.node, &world.GetDynamicWalkPlanes(), &up), 0);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  // Steps on the plane take its heights; a world direction is turned into
  // the plane's frame first.
  record.position = {130.25f, 0.0f, 130.25f};
  TEVector3 planeX;
  walk->RotateToWorld({1, 0, 0}, &planeX);
  EXPECT_NEAR(std::fabs(planeX.z), 1.0f, 1e-5f) << "a quarter turn";
  // Turned back into the plane's frame the direction is +x, and 130.25 + 1.0 = 131.25 lies in node
  // 262. Used unturned, it would move the record along z and leave x at node 260.
  ASSERT_EQ(ApplyPlacementDirection(&record, planeX, 1.0f, nullptr), 0);
  EXPECT_EQ(record.node.x, 262);
  EXPECT_FLOAT_EQ(record.position.y, 1.0f);
  EXPECT_EQ(ApplyPlacementDirection(&record, {0, 1, 0}, 1.0f, nullptr), 0) << "no horizontal direction";
  // The fixture's world outlives this test's own reference to the plane, so the plane is taken out
  // before that reference ends.
  world.GetDynamicWalkPlanes().RemovePlane(walk);
}

}  // namespace
