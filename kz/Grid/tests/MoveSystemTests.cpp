/*
 * Exercises the layered cell grid through its public calls: sizing, field lookup, mask tests,
 * attribute writes and the connection bits worked out from them. Most tests write cells through
 * one helper and read them back, so stored attributes and derived bits pass through the same path.
 * The derived bits of a cell depend on its neighbours and on its partner on the link layer, so the
 * order of writes matters to what is being proved. Loading mode puts that derivation off until
 * loading ends, and a full rebuild serves as the reference for the incremental result.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kz/Grid/KZMoveSystem.h"

namespace {

constexpr uint32_t kAllLinks = 0x0F;

// Open follows walkable here, so a cell written as not walkable is closed too. In the links, 0x01
// faces west, 0x02 east, the low four bits are the sides, and 0x10 points to the same x and z on
// linkLayer.
void Write(TKZMoveSystem& ms, int32_t x, int32_t z, int32_t layer, bool walkable, uint32_t links,
           int32_t linkLayer = 0) {
  TKZCellAttributes a;
  a.walkable = walkable ? 1 : 0;
  a.open = walkable ? 1 : 0;
  a.linkBits = links;
  a.linkLayer = static_cast<uint8_t>(linkLayer);
  ms.SetCellAttributes(TKZNode{x, z, layer}, kCellAttrFieldWriter, a);
}

// The bits the system works out itself. Masking with them keeps the written attributes, such as
// walkable and the raw links, out of the comparison.
constexpr uint32_t kDerived = kCellConnectWest | kCellConnectNorth | kCellConnectEast | kCellConnectSouth |
                              kCellMutualLink | kCellTransit;

TEST(MoveSystemGrid, InitRoundsRegionsToPowersOfTwoAndBoundsLookups) {
  TKZMoveSystem ms;
  // Sizes are in cells, 64 to a region side. 192 cells are 3 regions, rounded to 4; 310 cells need
  // 5 regions, rounded to 8. Rounding the partial region down first would give 4 for the height.
  ms.Init(3 * 64, 64 * 5 - 10);
  EXPECT_EQ(ms.GetWidth(), 4);
  EXPECT_EQ(ms.GetHeight(), 8);
  Write(ms, 0, 0, 0, true, kAllLinks);
  TKZCellRef ref;
  EXPECT_TRUE(ms.GetCell(TKZNode{0, 0, 0}, &ref));
  // 256 is the first x past 4 regions of 64 cells, so the rounded size, not the requested 192, is
  // the bound.
  EXPECT_FALSE(ms.GetCell(TKZNode{64 * 4, 0, 0}, &ref));
  EXPECT_FALSE(ms.GetCell(TKZNode{0, -1, 0}, &ref));
  EXPECT_FALSE(ms.GetCell(TKZNode{1, 1, 3}, &ref));  // no field of that layer
  Write(ms, 64 * 4, 0, 0, true, kAllLinks);           // ignored
  EXPECT_EQ(ms.GetFieldCount(), 1);
  // A cell on the rim of its field carries the border bit, an inner one does not.
  EXPECT_EQ(*ms.GetCellUnchecked(TKZNode{0, 0, 0}).cell & kCellFieldBorder, kCellFieldBorder);
  EXPECT_EQ(*ms.GetCellUnchecked(TKZNode{5, 5, 0}).cell & kCellFieldBorder, 0u);
}

// A region finds each layer's field as a scan of its list from the last
// entry does, with the terrain field added first, last or between block
// fields; a field put on the list past the move system (a second terrain
// field here) is found by the scan, not by the noted terrain field.
TEST(MoveSystemGrid, RegionsFindTheFieldOfEachLayerAsTheirListsScan) {
  constexpr int32_t kTerrain = TKZNodeManager::kTerrainLayer;
  const std::vector<int32_t> orders[] = {{kTerrain, 0, 1, 2}, {0, 1, kTerrain}, {2, kTerrain, 0}, {1, 0}};
  for (const auto& order : orders) {
    TKZMoveSystem ms;
    ms.Init(64, 64);
    for (int32_t layer : order) Write(ms, 3, 3, layer, true, kAllLinks);
    TKZMoveRegion* region = ms.GetRegion(0, 0);
    ASSERT_NE(region, nullptr);
    // Runs from the end, so of two fields with the same layer the one added last wins.
    auto scan = [&](int32_t layer) -> TKZMoveField* {
      for (int32_t i = region->fields.GetCount() - 1; i >= 0; --i)
        if (region->fields.GetField(i)->layer == layer) return region->fields.GetField(i);
      return nullptr;
    };
    for (int32_t layer : {0, 1, 2, 3, kTerrain}) EXPECT_EQ(region->FindField(layer), scan(layer)) << layer;
    auto* second = new TKZMoveField();
    second->layer = kTerrain;
    // Added to the list directly, which leaves the region's noted terrain field as it was. The
    // creator's reference goes only after the list has the field, since FindField still reads its
    // layer.
    region->fields.Add(second);
    second->Release();
    EXPECT_EQ(region->FindField(kTerrain), second);
  }
}

TEST(MoveSystemGrid, MaskTestAndAttributeMasks) {
  // A cell passes when it is open, has no excluded bit and meets the include mask. An include mask
  // of 0 demands nothing, but it does not lift the need to be open.
  struct Case {
    uint32_t cell, exclude, include;
    bool pass;
  } cases[] = {
      {kCellOpen | kCellWalkable, 0, kCellWalkable, true},
      {kCellWalkable, 0, kCellWalkable, false},
      {kCellOpen | kCellWalkable | kCellDeepWater, kCellDeepWater, kCellWalkable, false},
      {kCellOpen | kCellWalkable, 0, kCellTransit, false},
      {kCellOpen | kCellMarkA | kCellDeepWater, kCellDeepWater, 0, true},
      {kCellOpen | kCellMarkA | kCellMarkB, 0xFFFFFFFF, 0, false},
      {kCellMarkA, 0, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CellPassesMasks(c.cell, c.exclude, c.include), c.pass) << std::hex << c.cell;

  TKZMoveSystem ms;
  ms.Init(64, 64);
  const TKZNode node{3, 3, 0};
  TKZCellAttributes a;
  // Every attribute is set in the record, so whatever stays clear in the cell was held back by the
  // field mask of the call.
  a.costly = a.walkable = a.footprintBlocked = a.shallowWater = a.deepWater = a.open = 1;
  a.linkBits = 0x1F;
  a.linkLayer = 0x7F;
  ms.SetCellAttributes(node, kCellAttrCostly | kCellAttrFootprint, a);
  EXPECT_EQ(ms.ReadCell(node), kCellCostly | kCellFootprintBlocked);
  ms.SetCellAttributes(node, 0xFF, a);
  // GetCellBits reports water and footprint only; costly, open and walkable are set in the cell by
  // now but are left out.
  EXPECT_EQ(ms.GetCellBits(node), kCellFootprintBlocked | kCellShallowWater | kCellDeepWater);
  EXPECT_EQ(ms.ReadCell(node) & (kCellLinkBits | kCellLinkLayerMask), kCellLinkBits | kCellLinkLayerMask);
  // Closing a cell must leave its walkable bit alone, as the two are kept apart.
  ms.SetCellOpen(node, false);
  EXPECT_FALSE(ms.IsCellOpen(node));
  EXPECT_TRUE(ms.IsCellWalkable(node));
}

// A 3 x 3 patch on layer 0 with a ramp cell at its centre whose partner sits
// on layer 1.
TEST(MoveSystemGrid, DerivationEdgeCases) {
  // Expected bits are those of the centre cell (10, 10) on layer 0. A cell that is not walkable
  // counts as transit once a facing link joins it to a walkable neighbour; without one it gets
  // nothing. For the last row, links 0x11 give west and the partner, so only the west side
  // connects although all neighbours link towards it.
  struct Case {
    const char* name;
    bool centreWalkable;
    uint32_t centreLinks;
    bool neighboursWalkable;
    uint32_t neighbourLinks;
    bool partnerWalkable;
    bool partnerLinksBack;
    uint32_t expected;
  } cases[] = {
      {"no walkable neighbour: no bits", false, kAllLinks, false, kAllLinks, false, false, 0},
      {"facing links connect", true, kAllLinks, true, kAllLinks, false, false,
       kCellConnectWest | kCellConnectEast | kCellConnectNorth | kCellConnectSouth},
      {"one-sided links do not connect", true, kAllLinks, true, 0, false, false, 0},
      {"transit connects toward walkable facing links", false, kAllLinks, true, kAllLinks, false, false,
       kCellTransit | kCellConnectWest | kCellConnectEast | kCellConnectNorth | kCellConnectSouth},
      {"ramp top: mutual with a transit partner that links back", true, 0x10, false, 0, false, true,
       kCellMutualLink},
      {"ramp top: partner not linking back", true, 0x10, false, 0, false, false, 0},
      {"transit with walkable partner linking back", false, 0x10 | 0x01, true, kAllLinks, true, true,
       kCellTransit | kCellConnectWest | kCellMutualLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing with immediate derivation and writing under loading have to end in the same bits.
    for (bool loading : {false, true}) {
      TKZMoveSystem ms;
      ms.Init(128, 128);
      if (loading) ms.BeginLoading();
      for (int32_t z = 9; z <= 11; ++z) {
        for (int32_t x = 9; x <= 11; ++x) {
          if (x == 10 && z == 10) continue;
          Write(ms, x, z, 0, c.neighboursWalkable, c.neighbourLinks);
        }
      }
      // The ramp partner on layer 1, linked to its own east neighbour when
      // it is a transit cell there.
      Write(ms, 11, 10, 1, true, kAllLinks);
      // A partner that is not walkable becomes transit through its east link, since (11, 10) on
      // layer 1 is walkable and links back.
      Write(ms, 10, 10, 1, c.partnerWalkable, (c.partnerLinksBack ? 0x10 : 0) | 0x02, 0);
      Write(ms, 10, 10, 0, c.centreWalkable, c.centreLinks, 1);
      if (loading) {
        EXPECT_EQ(ms.ReadCell(TKZNode{10, 10, 0}) & kDerived, 0u);
        ms.EndLoading();
      }
      EXPECT_EQ(ms.ReadCell(TKZNode{10, 10, 0}) & kDerived, c.expected) << "loading " << loading;
    }
  }
}

TEST(MoveSystemGrid, ConnectionsCrossFieldBordersAndCollectInOrder) {
  TKZMoveSystem ms;
  ms.Init(128, 128);
  // Cell 63 is the last of its region and 64 the first of the next, so these writes touch three
  // fields.
  Write(ms, 63, 63, 0, true, kAllLinks);
  Write(ms, 64, 63, 0, true, kAllLinks);
  Write(ms, 63, 64, 0, true, kAllLinks);
  Write(ms, 62, 63, 0, true, kAllLinks);
  TKZNode out[5];
  // The order is west, east, then z + 1. Cell (63, 62) was not written, so nothing connects on
  // that side.
  ASSERT_EQ(ms.CollectConnectedNodes(out, TKZNode{63, 63, 0}), 3);
  EXPECT_EQ(out[0], (TKZNode{62, 63, 0}));
  EXPECT_EQ(out[1], (TKZNode{64, 63, 0}));
  EXPECT_EQ(out[2], (TKZNode{63, 64, 0}));
  EXPECT_EQ(TKZMoveSystem::NodeOfCell(ms.GetCellUnchecked(TKZNode{64, 63, 0})), (TKZNode{64, 63, 0}));
  // A field created later links to the existing ones.
  EXPECT_EQ(ms.ReadCell(TKZNode{64, 63, 0}) & kCellConnectWest, kCellConnectWest);
}

// After random writes every cell's derived bits equal a full rebuild.
TEST(MoveSystemGrid, PropagationMatchesFullRebuild) {
  // A fixed seed makes a failure repeatable with the same build.
  std::mt19937 rng(77);
  TKZMoveSystem ms;
  ms.Init(128, 128);
  for (int32_t step = 0; step < 3000; ++step) {
    // The range 56 .. 71 straddles the border at 64 on both axes. 3000 writes over 16 x 16 x 2 =
    // 512 cells hit a cell about six times, so bits must be cleared as well as set.
    const int32_t x = 56 + static_cast<int32_t>(rng() % 16);
    const int32_t z = 56 + static_cast<int32_t>(rng() % 16);
    const int32_t layer = static_cast<int32_t>(rng() % 2);
    Write(ms, x, z, layer, (rng() % 3) != 0, rng() & 0x1F, 1 - layer);
  }
  std::vector<uint32_t> before;
  // The window reaches past the written range to catch bits set too far out. The loop order must
  // match the one below, because the values are paired by a running index.
  for (int32_t layer = 0; layer < 2; ++layer)
    for (int32_t z = 50; z < 80; ++z)
      for (int32_t x = 50; x < 80; ++x) before.push_back(ms.ReadCell(TKZNode{x, z, layer}));
  ms.RebuildAllConnections();
  size_t i = 0;
  for (int32_t layer = 0; layer < 2; ++layer)
    for (int32_t z = 50; z < 80; ++z)
      for (int32_t x = 50; x < 80; ++x, ++i) ASSERT_EQ(before[i], ms.ReadCell(TKZNode{x, z, layer})) << x << "," << z;
}

}  // namespace
