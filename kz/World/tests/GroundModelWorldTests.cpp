// The ground model through the world: a map with terrain heights, a water
// level and a bridge given as block-cell records activates; the nodes under
// the bridge are covered, its ends link down to the terrain and a ray picks
// the deck.
#include <gtest/gtest.h>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

using worldtest::WorldFixture;

class GroundModelWorld : public WorldFixture {};

TEST_F(GroundModelWorld, ABridgeOverARiverCoversItsNodesLinksItsEndsAndIsPicked) {
  // Banks 2 m high, walkable; a river bed at 0 m from x = 40 to 47 m.
  TKZTerrainData& terrain = map.GetTerrainData();
  for (int32_t z = 0; z < terrain.GetDepth(); ++z)
    for (int32_t x = 0; x < terrain.GetWidth(); ++x)
      terrain.SetSample(x, z, x >= 40 && x <= 47 ? 0.0f : 2.0f, true);
  terrain.waterLevel = 1.0f;
  Start();
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  TKZMoveSystem& moves = *nodes.GetMoveSystem();
  EXPECT_TRUE(moves.ReadCell({88, 82, 127}) & kCellDeepWater) << "the river";
  EXPECT_TRUE(nodes.IsValidNode({88, 82, 127}));
  EXPECT_FALSE(moves.ReadCell({60, 82, 127}) & (kCellDeepWater | kCellShallowWater)) << "a bank";

  // The deck: layer 0, x 38 .. 50 m (nodes 76 .. 99), z 40 .. 44 m (field
  // row 10), 2.094 m high (178 / 85): just above the banks.
  TERef bridge;
  TECreateObject<TKZEntity>(bridge);
  for (int32_t column = 9; column <= 12; ++column) {
    uint8_t cells[128] = {};
    for (int32_t cell = 0; cell < 64; ++cell) {
      const int32_t x = 8 * column + (cell & 7);
      if (x < 76 || x > 99) continue;
      cells[2 * cell] = 178;
      cells[2 * cell + 1] = kBlockCellPresent | kBlockCellOpen;
    }
    ASSERT_EQ(0, nodes.GetBlockFields()->SetBlockFieldCells({column, 10, 0}, bridge.As<TKZEntity>(), cells));
  }
  EXPECT_TRUE(nodes.IsValidNode({88, 82, 0})) << "the deck";
  EXPECT_FALSE(nodes.IsValidNode({88, 82, 127})) << "the river under the deck";
  EXPECT_FALSE(nodes.IsValidNode({77, 82, 127})) << "the bank under the deck";
  EXPECT_TRUE(nodes.IsValidNode({88, 90, 127})) << "the river beside the bridge";
  // Both ends link down to the terrain, the middle does not.
  for (int32_t x : {76, 99}) {
    const uint32_t cell = moves.ReadCell({x, 82, 0});
    EXPECT_TRUE(cell & kCellVerticalLink) << x;
    EXPECT_EQ(127u, (cell & kCellLinkLayerMask) >> kCellLinkLayerShift) << x;
  }
  EXPECT_FALSE(moves.ReadCell({88, 82, 0}) & kCellVerticalLink);
  // The terrain under the ends links up to the deck.
  EXPECT_TRUE(moves.ReadCell({76, 82, 127}) & kCellVerticalLink);

  // A ray from above picks the deck, not the river below it; beside the
  // bridge it meets the river bed.
  TKZNodeRayQuery query;
  InitNodeRayQuery(&query, {44.1f, 20.0f, 41.1f}, {0.0f, -1.0f, 0.0f}, 50.0f, nullptr);
  TKZNodeRayHit hit;
  ASSERT_TRUE(nodes.RayCastNodes(query, &hit));
  EXPECT_EQ(0, hit.node.layer);
  EXPECT_NEAR(20.0f - 178.0f / 85.0f, hit.distance, 1e-3f);
  query.origin = {44.1f, 20.0f, 46.1f};
  ASSERT_TRUE(nodes.RayCastNodes(query, &hit));
  EXPECT_EQ(127, hit.node.layer);
  EXPECT_NEAR(20.0f, hit.distance, 1e-3f);
  // A slanting ray meets the deck too.
  InitNodeRayQuery(&query, {44.1f, 10.0f, 30.0f}, {0.0f, -0.6f, 0.8f}, 50.0f, nullptr);
  ASSERT_TRUE(nodes.RayCastNodes(query, &hit));
  EXPECT_EQ(0, hit.node.layer);

  // The bridge leaves: the river is uncovered again.
  for (int32_t column = 9; column <= 12; ++column)
    nodes.GetBlockFields()->ClearBlockFieldCells({column, 10, 0}, bridge.As<TKZEntity>());
  EXPECT_TRUE(nodes.IsValidNode({88, 82, 127}));
  ASSERT_EQ(0, map.Deactivate());
}

}  // namespace
