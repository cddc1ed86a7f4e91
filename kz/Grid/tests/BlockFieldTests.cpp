/*
 * Tests that write 8 x 8 cells into block fields for an owner and read back what follows from the
 * write. A write goes through the container into an octree that holds the fields. It also creates
 * the fields across the block's sides, and sets the bits that the move system's ReadCell returns.
 * The tests therefore check the same write at several places: the field, the octree and the cell.
 * Most use a fresh 256 x 256 node grid from the fixture, some build their own manager or a bare
 * octree. The last one compares random writes with a full rebuild.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"

namespace {

struct Cells {
  // Two bytes per cell, height then flags. A cell that is not set keeps flags 0 and so counts as
  // absent.
  uint8_t bytes[128] = {};
  // Heights are in 1/85 m, so 85 is 1 m and 255 is 3 m, one whole layer. Cell (7, 2) goes to bytes
  // 46 and 47. Returning the object lets calls be chained.
  Cells& Set(int32_t i, int32_t j, uint8_t height, uint8_t flags = kBlockCellPresent | kBlockCellOpen) {
    bytes[2 * (i + 8 * j)] = height;
    bytes[2 * (i + 8 * j) + 1] = flags;
    return *this;
  }
  static Cells Full(uint8_t height, uint8_t flags = kBlockCellPresent | kBlockCellOpen) {
    Cells c;
    for (int32_t k = 0; k < 64; ++k) c.Set(k & 7, k >> 3, height, flags);
    return c;
  }
};

class BlockFields : public ::testing::Test {
 protected:
  void SetUp() override {
    // 256 nodes at 8 to a block make the 32 x 32 blocks given to Init, so columns and rows 0..31
    // are valid keys.
    nodes.SetNodeSize(256, 256);
    nodes.Init(32, 32);
  }
  TKZBlockFieldContainer& C() { return *nodes.GetBlockFields(); }
  TKZMoveSystem& M() { return *nodes.GetMoveSystem(); }
  uint32_t Cell(int32_t x, int32_t z, int32_t layer) { return M().ReadCell(TKZNode{x, z, layer}); }

  TKZNodeManager nodes;
  TKZEntity ownerA;
  TKZEntity ownerB;
};

TEST(NodeAddress, KeysCellIndexAndSameness) {
  const TKZNode n{-3, 17, 2};
  // Block and cell are found by rounding down, not towards zero: x = -3 lies in block -1 at cell
  // -3 + 8 = 5, and z = 17 in block 2 at cell 1.
  const TKZFieldKey key = NodeFieldKey(n);
  EXPECT_EQ(key.x, -1);
  EXPECT_EQ(key.z, 2);
  EXPECT_EQ(key.y, 2);
  EXPECT_EQ(NodeCellIndex(n), 5 + 8 * 1);
  EXPECT_TRUE(IsSameNodeAddress(n, TKZNode{-3, 17, 2}));
  EXPECT_FALSE(IsSameNodeAddress(n, TKZNode{-3, 17, 3}));
}

TEST_F(BlockFields, OwnershipSurroundingFieldsAndOctreeNodes) {
  const Cells cells = Cells::Full(0);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{0, 0, 1}, &ownerA, cells.bytes), 0);
  TKZFOctree& tree = C().GetOctree();
  EXPECT_NE(C().GetBlockField(TKZFieldKey{1, 0, 1}), nullptr);
  EXPECT_NE(C().GetBlockField(TKZFieldKey{0, 1, 1}), nullptr);
  // Surrounding fields are made across the four sides only, so the diagonal block gets none.
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{1, 1, 1}), nullptr);
  EXPECT_GT(tree.GetUsedNodeCount(), 0);
  // A second owner is refused; updates and clears from a stranger change nothing.
  EXPECT_EQ(C().SetBlockFieldCells(TKZFieldKey{0, 0, 1}, &ownerB, cells.bytes), -1);
  EXPECT_EQ(C().UpdateBlockFieldCells(TKZFieldKey{0, 0, 1}, &ownerB, cells.bytes), -1);
  EXPECT_EQ(C().ClearBlockFieldCells(TKZFieldKey{0, 0, 1}, &ownerB), -1);
  // This field exists merely as a surrounding of (0, 0, 1). Nobody owns it, so even the
  // neighbour's owner cannot clear it.
  EXPECT_EQ(C().ClearBlockFieldCells(TKZFieldKey{1, 0, 1}, &ownerA), -1);
  // Refused keys: layer -1, beyond the block grid, below the octree.
  EXPECT_EQ(C().SetBlockFieldCells(TKZFieldKey{2, 2, -1}, &ownerB, cells.bytes), -1);
  EXPECT_EQ(C().SetBlockFieldCells(TKZFieldKey{32, 0, 1}, &ownerB, cells.bytes), -1);
  EXPECT_EQ(C().SetBlockFieldCells(TKZFieldKey{0, 0, -65}, &ownerB, cells.bytes), -1);

  EXPECT_EQ(Cell(3, 3, 1) & (kCellWalkable | kCellOpen), kCellWalkable | kCellOpen);
  // Clearing by the owner also takes away the surroundings that no other owned field needs, and
  // the octree gives back its nodes down to none.
  ASSERT_EQ(C().ClearBlockFieldCells(TKZFieldKey{0, 0, 1}, &ownerA), 0);
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{0, 0, 1}), nullptr);
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{1, 0, 1}), nullptr);
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{0, 1, 1}), nullptr);
  EXPECT_EQ(tree.GetUsedNodeCount(), 0);
  EXPECT_EQ(Cell(3, 3, 1) & (kCellWalkable | kCellOpen), 0u);
}

TEST_F(BlockFields, NeighbouringOwnersKeepTheirSharedSurroundings) {
  const Cells cells = Cells::Full(0);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{4, 4, 0}, &ownerA, cells.bytes), 0);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{6, 4, 0}, &ownerB, cells.bytes), 0);
  ASSERT_EQ(C().ClearBlockFieldCells(TKZFieldKey{4, 4, 0}, &ownerA), 0);
  // The field between stays while its +x neighbour is owned.
  EXPECT_NE(C().GetBlockField(TKZFieldKey{5, 4, 0}), nullptr);
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{3, 4, 0}), nullptr);
  // The cleared field goes as well: its neighbours at columns 3 and 5 are both unowned, and the
  // owned one at column 6 is two blocks away.
  EXPECT_EQ(C().GetBlockField(TKZFieldKey{4, 4, 0}), nullptr);
}

TEST_F(BlockFields, EdgeCellsTakeTheMeanFacingHeight) {
  Cells cells;
  // Column 7 faces column 0 of the +x neighbour, so these two cells decide the edge cells of field
  // (3, 2, 0).
  cells.Set(7, 2, 40).Set(7, 3, 80);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{2, 2, 0}, &ownerA, cells.bytes), 0);
  const TKZBlockField* side = C().GetBlockField(TKZFieldKey{3, 2, 0});
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->Flags(0 + 8 * 2) & kBlockCellEdge, kBlockCellEdge);
  // Each of these edge cells faces a single present cell, so the mean is that cell's own height.
  EXPECT_EQ(side->Height(0 + 8 * 2), 40);
  EXPECT_EQ(side->Height(0 + 8 * 3), 80);
  // Cell (0, 4) touches the present (7, 3) only diagonally, and that does not make an edge.
  EXPECT_EQ(side->Flags(0 + 8 * 4) & kBlockCellEdge, 0);
  // Inside the owned field an absent cell beside a present one is an edge
  // too, and keeps its height.
  const TKZBlockField* own = C().GetBlockField(TKZFieldKey{2, 2, 0});
  EXPECT_EQ(own->Flags(6 + 8 * 2) & kBlockCellEdge, kBlockCellEdge);
  EXPECT_EQ(own->Height(6 + 8 * 2), 0);
  // A present cell is not an edge, even with absent cells around it.
  EXPECT_EQ(own->Flags(7 + 8 * 2) & kBlockCellEdge, 0);
}

TEST_F(BlockFields, LinksFollowHeightStepsAndHeadRoom) {
  struct Case {
    const char* name;
    uint8_t left, right;
    bool linked;
  } cases[] = {{"same height", 50, 50, true},
               {"just under half a metre", 0, 42, true},   // 0.494 m
               {"over half a metre", 0, 43, false}};
  // A step of exactly 0.5 m (42.5 bytes) cannot be written; the bytes on
  // either side of it bound the strict test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case keeps the cells of one case out of the next.
    TKZNodeManager local;
    local.SetNodeSize(256, 256);
    local.Init(32, 32);
    Cells cells = Cells::Full(c.left);
    // Only column 4 gets the second height, so the step under test lies between columns 3 and 4.
    for (int32_t j = 0; j < 8; ++j) cells.Set(4, j, c.right);
    ASSERT_EQ(local.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{1, 1, 0}, &ownerA, cells.bytes), 0);
    // Node 11 is cell 3 of block 1, and its east link leads to column 4. A step of 42 / 85 = 0.494
    // m links, 43 / 85 = 0.506 m does not.
    const uint32_t cell = local.GetMoveSystem()->ReadCell(TKZNode{8 + 3, 8 + 3, 0});
    EXPECT_EQ((cell & kCellConnectEast) != 0, c.linked);
  }
}

TEST_F(BlockFields, HeadRoomOfTheLayerAbove) {
  struct Case {
    uint8_t lowerByte, upperByte;
    bool blocked;
  } cases[] = {
      {255, 204, true},   // 2.4 m above
      {255, 213, false},  // 2.506 m above
      {0, 0, false},      // 3 m above
  };
  // The gap is 3 m + (upper - lower) / 85: for 255 and 204 that is 3 + 2.4 - 3 = 2.4 m. The upper
  // field is written second, so its write has to update the layer below.
  for (const Case& c : cases) {
    TKZNodeManager local;
    local.SetNodeSize(256, 256);
    local.Init(32, 32);
    Cells lower = Cells::Full(c.lowerByte);
    Cells upper;
    upper.Set(3, 3, c.upperByte);
    ASSERT_EQ(local.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{2, 2, 1}, &ownerA, lower.bytes), 0);
    ASSERT_EQ(local.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{2, 2, 2}, &ownerB, upper.bytes), 0);
    const uint32_t cell = local.GetMoveSystem()->ReadCell(TKZNode{16 + 3, 16 + 3, 1});
    // The cast prints the byte as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ((cell & kCellWalkable) == 0, c.blocked) << int(c.upperByte);
    const TKZBlockField* field = local.GetBlockFields()->GetBlockField(TKZFieldKey{2, 2, 1});
    EXPECT_EQ((field->Flags(3 + 8 * 3) & kBlockCellValid) == 0, c.blocked);
    // Bit 27 of the mask stands for cell (3, 3). It has to agree with the valid flag and with the
    // move system's walkable bit.
    EXPECT_EQ((field->openMask >> (3 + 8 * 3)) & 1, c.blocked ? 0u : 1u);
  }
}

TEST_F(BlockFields, HeightsAndLayerSearch) {
  Cells ramp;
  for (int32_t k = 0; k < 64; ++k) ramp.Set(k & 7, k >> 3, static_cast<uint8_t>((k & 7) * 30));
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{3, 3, 0}, &ownerA, ramp.bytes), 0);
  float h = 0.0f;
  for (int32_t i = 0; i < 8; ++i) {
    // This is the centre of node column 24 + i, where the interpolated height equals the cell's
    // own. Column 7 gives 210 / 85 = 2.47 m.
    const float x = (24 + i) * 0.5f + 0.25f;
    ASSERT_EQ(C().GetInterpolatedBlockHeight(0, x, 24 * 0.5f + 1.25f, &h), 0);
    EXPECT_NEAR(h, i * 30 / 85.0f, 1e-5f) << i;
  }
  EXPECT_EQ(C().GetInterpolatedBlockHeight(0, 40.0f, 40.0f, &h), -1);
  EXPECT_EQ(C().GetBlockNodeHeight(TKZNode{80, 80, 0}, &h), -1);

  // A floor on layer 1 whose surface lies 0.2 m above the ramp's top links.
  Cells floor = Cells::Full(0);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{3, 3, 1}, &ownerB, floor.bytes), 0);
  // The floor of layer 1 is at 3 m and column 7 of the ramp at 2.47 m, a gap of 0.53 m, which is
  // near enough for a link between layers.
  EXPECT_EQ(C().FindBlockLayerNear(24 + 7, 24, 0, 210 / 85.0f, -1.0f), 1);
  EXPECT_EQ(C().FindBlockLayerNear(24 + 7, 24, 0, 1.0f, -1.0f), -1);  // 2 m below: too far
  EXPECT_EQ(C().FindBlockLayerNear(24 + 7, 24, 0, 210 / 85.0f, 0.6f), -1);
  const uint32_t cell = Cell(24 + 7, 24, 0);
  EXPECT_EQ(cell & kCellVerticalLink, kCellVerticalLink);
  // The cell also stores which layer its vertical link leads to, here 1.
  EXPECT_EQ((cell & kCellLinkLayerMask) >> kCellLinkLayerShift, 1u);
}

TEST_F(BlockFields, WaterDepthsMarkCells) {
  TKZTerrainData data;
  data.waterLevel = 2.0f;
  data.deepWaterDepth = 1.5f;
  data.shallowWaterDepth = 0.5f;
  TKZTerrain terrain;
  terrain.Bind(&data);
  // The terrain is set before the cells are written, so its water level is there when their bits
  // are worked out.
  nodes.SetTerrain(&terrain);
  Cells cells;
  cells.Set(0, 0, 0).Set(3, 3, 85).Set(6, 6, 170);  // 0, 1 and 2 m
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{1, 1, 0}, &ownerA, cells.bytes), 0);
  // Depths are 2, 1 and 0 m against limits of 1.5 and 0.5 m. The comparison is exact, so a deep
  // cell does not carry the shallow bit too.
  EXPECT_EQ(M().GetCellBits(TKZNode{8, 8, 0}), kCellDeepWater);
  EXPECT_EQ(M().GetCellBits(TKZNode{11, 11, 0}), kCellShallowWater);
  EXPECT_EQ(M().GetCellBits(TKZNode{14, 14, 0}), 0u);
  // The terrain is local and dies before the fixture's node manager, so the pointer must be taken
  // back here.
  nodes.SetTerrain(nullptr);
}

TEST(BlockFieldOctree, BoundsAndMapsWiderThan256Blocks) {
  TKZNodeManager nodes;
  nodes.SetNodeSize(8 * 300, 8 * 300);
  nodes.Init(300, 300);
  TKZEntity owner;
  const Cells cells = Cells::Full(0);
  TKZBlockFieldContainer& c = *nodes.GetBlockFields();
  EXPECT_EQ(c.GetOctree().GetDepth(), 3);
  EXPECT_EQ(c.SetBlockFieldCells(TKZFieldKey{255, 255, 0}, &owner, cells.bytes), 0);
  // The map has 300 blocks a side but the octree holds columns 0..255, so the last field gets no
  // neighbour at 256.
  EXPECT_EQ(c.GetBlockField(TKZFieldKey{256, 255, 0}), nullptr);
  EXPECT_EQ(c.SetBlockFieldCells(TKZFieldKey{256, 0, 0}, &owner, cells.bytes), -1);
  EXPECT_EQ(c.GetBlockField(TKZFieldKey{0, 0, 0}), nullptr);
  // The octree's layers run from -64 to 63: the lowest is accepted and 64 is refused.
  EXPECT_EQ(c.SetBlockFieldCells(TKZFieldKey{0, 0, -64}, &owner, cells.bytes), 0);
  EXPECT_EQ(c.SetBlockFieldCells(TKZFieldKey{0, 0, 64}, &owner, cells.bytes), -1);
}

// The octree counts its fields through creation, removal and clearing; a
// sphere finds the fields it meets while there are any.
TEST(BlockFieldOctree, SpheresFindTheFieldsHeldAsTheyComeAndGo) {
  TKZFOctree octree;
  // The third number is the layer, as in the field keys, and the end is exclusive.
  const int32_t origin[3] = {0, 0, -64}, end[3] = {64, 64, 64};
  ASSERT_EQ(octree.Init(nullptr, 16, origin, end), 0);
  const auto met = [&octree](const TEVector3& centre, float radius) {
    std::vector<TKZFieldKey> out;
    octree.VisitSphere(
        centre, radius,
        [](TKZBlockField* f, void* u) {
          static_cast<std::vector<TKZFieldKey>*>(u)->push_back(TKZFieldKey{f->column, f->row, f->layer});
        },
        &out);
    return out;
  };
  // A block is 4 x 4 m and a layer 3 m high, so field a covers x 12..16, y 0..3 and z 16..20, with
  // (14, 1, 18) well inside it.
  const TKZFieldKey a{3, 4, 0}, b{3, 4, 1}, far{40, 40, 0};
  EXPECT_TRUE(met({14.0f, 1.0f, 18.0f}, 0.5f).empty());
  bool created = false;
  ASSERT_NE(octree.GetOrCreateBlockField(a, &created), nullptr);
  EXPECT_TRUE(created);
  octree.GetOrCreateBlockField(a, &created);
  EXPECT_FALSE(created);
  octree.GetOrCreateBlockField(b, nullptr);
  octree.GetOrCreateBlockField(far, nullptr);
  EXPECT_EQ(octree.GetFieldCount(), 3);
  EXPECT_EQ(met({14.0f, 1.0f, 18.0f}, 0.5f).size(), 1u);
  // A sphere of radius 0 at y = 3 touches the top of a and the bottom of b; touching counts as
  // meeting.
  EXPECT_EQ(met({14.0f, 3.0f, 18.0f}, 0.0f).size(), 2u) << "on the layers' shared face";
  EXPECT_EQ(octree.RemoveBlockField(a), 0);
  EXPECT_EQ(octree.RemoveBlockField(a), 0) << "gone already";
  EXPECT_EQ(octree.GetFieldCount(), 2);
  EXPECT_TRUE(met({14.0f, 1.0f, 18.0f}, 0.5f).empty());
  octree.RemoveBlockField(b);
  octree.RemoveBlockField(far);
  EXPECT_EQ(octree.GetFieldCount(), 0);
  EXPECT_TRUE(met({14.0f, 3.0f, 18.0f}, 100.0f).empty());
  octree.GetOrCreateBlockField(a, nullptr);
  EXPECT_EQ(met({14.0f, 1.0f, 18.0f}, 0.5f).size(), 1u) << "found again once created anew";
  octree.Clear();
  EXPECT_EQ(octree.GetFieldCount(), 0);
  // After Clear the tree is given its bounds again by Init before it takes new fields.
  ASSERT_EQ(octree.Init(nullptr, 16, origin, end), 0);
  octree.GetOrCreateBlockField(far, nullptr);
  EXPECT_EQ(octree.GetFieldCount(), 1);
  EXPECT_EQ(met({162.0f, 1.0f, 162.0f}, 0.1f).size(), 1u);
}

TEST_F(BlockFields, CollectNodesInRadius) {
  const Cells cells = Cells::Full(0);
  ASSERT_EQ(C().SetBlockFieldCells(TKZFieldKey{5, 5, 0}, &ownerA, cells.bytes), 0);
  TKZNodeList out;
  // The point is the centre of node (42, 42). The four side neighbours at 0.5 m are within 0.6 m,
  // the diagonal ones at 0.71 m are not, which leaves 5.
  C().CollectNodesInRadius(TEVector3{21.25f, 0.0f, 21.25f}, 0.6f, &out);
  EXPECT_EQ(out.GetCount(), 5);
  TKZNodeList above;
  C().CollectNodesInRadius(TEVector3{21.25f, 10.0f, 21.25f}, 0.6f, &above);
  EXPECT_EQ(above.GetCount(), 0);
}

}  // namespace

#include "kz/Grid/tests/GridConsistency.h"

namespace {

// Random block writes, updates and clears keep every cell's derived bits
// equal to a full rebuild.
TEST(BlockFieldProperty, WritesAndClearsMatchAFullRebuild) {
  // The fixed seed makes each run repeat the same steps. The shift in the generator drops the low
  // bits, which repeat after short cycles.
  uint32_t seed = 77;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  TKZNodeManager nodes;
  nodes.SetNodeSize(64, 64);
  nodes.Init(8, 8);
  TKZEntity owners[3];
  TKZBlockFieldContainer& c = *nodes.GetBlockFields();
  for (int32_t step = 0; step < 400; ++step) {
    // Just 48 keys for 400 steps, so writes often meet fields that are already owned or have
    // neighbours.
    const TKZFieldKey key{static_cast<int32_t>(next() % 4), static_cast<int32_t>(next() % 4),
                          static_cast<int32_t>(next() % 3)};
    TKZEntity* owner = &owners[next() % 3];
    uint8_t cells[128];
    for (int32_t k = 0; k < 64; ++k) {
      // Three in four heights are 200..249, so steps between cells reach 49 / 85 = 0.58 m and gaps
      // between layers go down to 2.42 m, on both sides of the link and head room limits.
      cells[2 * k] = static_cast<uint8_t>(next() % 4 == 0 ? next() : 200 + next() % 50);
      cells[2 * k + 1] = static_cast<uint8_t>(next() % 5 == 0 ? 0 : (next() & 0x3B) | kBlockCellPresent);
    }
    // Results are ignored on purpose: a call refused because of its owner is part of the mix and
    // must leave the derived bits right as well.
    switch (next() % 3) {
      case 0: c.SetBlockFieldCells(key, owner, cells); break;
      case 1: c.UpdateBlockFieldCells(key, owner, cells); break;
      default: c.ClearBlockFieldCells(key, owner); break;
    }
  }
  // Fields must be left at the end, or the comparison below would pass with nothing to compare.
  EXPECT_GT(nodes.GetMoveSystem()->GetFieldCount(), 0);
  EXPECT_EQ(CountCellsChangedByRebuild(*nodes.GetMoveSystem()), 0);
}

}  // namespace
