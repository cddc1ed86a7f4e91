#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "kz/Grid/KZMoveSystem.h"

namespace {

constexpr uint32_t kExclude = kCellDeepWater | kCellFootprintBlocked;
constexpr uint32_t kInclude = kCellOpen;

class MoveFloods : public ::testing::Test {
 public:
  void SetUp() override { ms.Init(128, 128); }

  void Write(int32_t x, int32_t z, int32_t layer, bool walkable, uint32_t links, int32_t linkLayer = 0,
             bool open = true) {
    TKZCellAttributes a;
    a.walkable = walkable ? 1 : 0;
    a.open = open ? 1 : 0;
    a.linkBits = links;
    a.linkLayer = static_cast<uint8_t>(linkLayer);
    ms.SetCellAttributes(TKZNode{x, z, layer}, kCellAttrFieldWriter, a);
  }
  // A square of walkable open cells linked every way, centred on (c, c).
  void Plane(int32_t c, int32_t radius) {
    for (int32_t z = c - radius; z <= c + radius; ++z)
      for (int32_t x = c - radius; x <= c + radius; ++x) Write(x, z, 0, true, 0x0F);
  }
  TKZCellRef Ref(int32_t x, int32_t z, int32_t layer = 0) {
    TKZCellRef ref;
    EXPECT_TRUE(ms.GetCell(TKZNode{x, z, layer}, &ref));
    return ref;
  }
  void ExpectNoFloodMarks() {
    for (int32_t layer = 0; layer < 2; ++layer)
      for (int32_t z = 0; z < 128; ++z)
        for (int32_t x = 0; x < 128; ++x)
          ASSERT_EQ(ms.ReadCell(TKZNode{x, z, layer}) & kCellFloodMark, 0u) << x << "," << z << "," << layer;
  }

  TKZMoveSystem ms;
};

TEST_F(MoveFloods, SizesOnAPlaneAndOnATransitCell) {
  Plane(32, 5);
  for (int32_t size : {-4, 0, 1, 2, 3, 5}) EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(32, 32), size, kExclude, kInclude)) << size;
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(32, 32), 6, kExclude, kInclude));
  // Near the plane's edge the larger sizes fail.
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(36, 32), 1, kExclude, kInclude));
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(37, 32), 1, kExclude, kInclude));
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(36, 32), 2, kExclude, kInclude));

  // A transit cell, open, between four walkable neighbours.
  Plane(80, 1);
  Write(80, 80, 0, false, 0x0F);
  ASSERT_TRUE(ms.IsCellTransit(TKZNode{80, 80, 0}));
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(80, 80), 0, kExclude, kInclude));
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(80, 80), 1, kExclude, kInclude));
  ExpectNoFloodMarks();
}

// The cell alone (size 0 and below): standable (walkable, no transit cell)
// and passing the masks, or open with mark A and without mark B.
TEST_F(MoveFloods, TheCellAloneFitsWhenStandableAndPassingTheMasks) {
  Plane(32, 3);
  Write(31, 32, 0, false, 0x0F);  // transit
  Write(33, 32, 0, false, 0);     // wall
  Write(32, 31, 0, true, 0x0F, 0, false);  // closed
  TKZCellAttributes deep;
  deep.deepWater = 1;
  for (int32_t x : {30, 31, 32}) ms.SetCellAttributes(TKZNode{x, 34, 0}, kCellAttrDeep, deep);
  ms.MarkCellMarkA(TKZNode{31, 34, 0});
  ms.MarkCellMarkA(TKZNode{32, 34, 0});
  *Ref(32, 34).cell |= kCellMarkB;
  ms.MarkCellMarkA(TKZNode{31, 32, 0});
  ASSERT_TRUE(ms.IsCellTransit(TKZNode{31, 32, 0}));
  const struct {
    int32_t x, z;
    uint32_t include;
    bool fits;
  } cases[] = {
      {32, 32, kInclude, true},        {31, 32, kInclude, false},  // transit, even with mark A
      {33, 32, kInclude, false},       {32, 31, kInclude, false},  // closed
      {32, 33, kCellShallowWater, false},                          // no included bit
      {30, 34, kInclude, false},                                   // excluded
      {31, 34, kInclude, true},        {31, 34, kCellShallowWater, true},  // mark A passes every mask
      {32, 34, kInclude, false},                                           // mark B takes it back
  };
  for (const auto& c : cases)
    for (int32_t size : {0, -3}) {
      EXPECT_EQ(ms.CellFitsCreatureSize(Ref(c.x, c.z), size, kExclude, c.include), c.fits)
          << c.x << "," << c.z << " size " << size << " include " << c.include;
    }
  EXPECT_FALSE(ms.CellFitsCreatureSize(TKZCellRef(), 0, kExclude, kInclude));
  ExpectNoFloodMarks();
}

// Sizes above 10 count as 10 rings: a plane of radius 10 fits size 1000.
TEST_F(MoveFloods, SizesAreBounded) {
  Plane(32, 10);
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(32, 32), 10, kExclude, kInclude));
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(32, 32), 1000, kExclude, kInclude));
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(33, 32), 1000, kExclude, kInclude));
}

TEST_F(MoveFloods, SizeTwoCutByOneMissingCellFails) {
  Plane(32, 4);
  Write(34, 32, 0, false, 0);  // two steps east: the diamond counts 12
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(32, 32), 2, kExclude, kInclude));
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(31, 32), 2, kExclude, kInclude));
  // An excluded cell counts as missing too.
  Write(34, 32, 0, true, 0x0F);
  TKZCellAttributes deep;
  deep.deepWater = 1;
  ms.SetCellAttributes(TKZNode{32, 34, 0}, kCellAttrDeep, deep);
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(32, 32), 2, kExclude, kInclude));
  // Mark A makes it pass again whatever the masks.
  ms.MarkCellMarkA(TKZNode{32, 34, 0});
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(32, 32), 2, kExclude, kInclude));
  ExpectNoFloodMarks();
}

TEST_F(MoveFloods, SizeThreeFailsWhenAVerticalLinkAddsCellsToARing) {
  Plane(32, 5);
  EXPECT_TRUE(ms.CellFitsCreatureSize(Ref(32, 32), 3, kExclude, kInclude));
  // Ring 2 holds a ramp top linked to a transit cell on layer 1 that leads on
  // to a walkable cell there: ring 3 gets 13 cells.
  Write(35, 32, 1, true, 0x01);
  Write(34, 32, 1, false, 0x02 | 0x10, 0);
  Write(34, 32, 0, true, 0x0F | 0x10, 1);
  ASSERT_TRUE(ms.ReadCell(TKZNode{34, 32, 0}) & kCellMutualLink);
  EXPECT_FALSE(ms.CellFitsCreatureSize(Ref(32, 32), 3, kExclude, kInclude));
  ExpectNoFloodMarks();
}

TEST_F(MoveFloods, LimitedExpansionRingsAndReachableNodes) {
  Plane(32, 6);
  std::vector<TKZCellRef> cells;
  TKZMoveSystem::ReachParams params;
  params.innerRings = 2;
  params.steps = 3;
  ms.ExpandFromCellLimited(&cells, Ref(32, 32), params);
  EXPECT_EQ(cells.size(), 4u + 8u + 12u);
  for (const TKZCellRef& c : cells) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(c);
    const int32_t d = std::abs(n.x - 32) + std::abs(n.z - 32);
    EXPECT_TRUE(d >= 1 && d <= 3) << n.x << "," << n.z;
  }
  // Inner count 0 keeps the start; a closed cell stops the walk.
  ms.SetCellOpen(TKZNode{33, 32, 0}, false);
  std::vector<TKZNode> nodes;
  params.innerRings = 0;
  params.steps = 1;
  ms.CollectReachableNodes(TKZNode{32, 32, 0}, &nodes, params);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0], (TKZNode{32, 32, 0}));
  // A footprint-blocked start is refused with the skip flag only.
  TKZCellAttributes blocked;
  blocked.footprintBlocked = 1;
  ms.SetCellAttributes(TKZNode{32, 32, 0}, kCellAttrFootprint, blocked);
  nodes.clear();
  params.skipBlocked = 1;
  ms.CollectReachableNodes(TKZNode{32, 32, 0}, &nodes, params);
  EXPECT_TRUE(nodes.empty());
  ExpectNoFloodMarks();

  const TKZNode list[2] = {{32, 31, 0}, {33, 32, 0}};
  EXPECT_FALSE(ms.AreNodesOpen(kExclude, kInclude, list, 2));
  EXPECT_TRUE(ms.AreNodesOpen(kExclude, kInclude, list, 1));
  EXPECT_TRUE(ms.AreNodesOpen(kExclude, kInclude, nullptr, 0));
}

}  // namespace

#include "kz/Grid/KZMoveLists.h"

namespace {

// A ramp: (34, 32) on layer 0 links mutually to a transit cell on layer 1
// that leads east to a walkable cell there.
TEST_F(MoveFloods, StepsAndWalkNeighboursCrossLayers) {
  Plane(32, 2);
  Write(35, 32, 1, true, 0x01);
  Write(34, 32, 1, false, 0x02 | 0x10, 0);
  Write(34, 32, 0, true, 0x0F | 0x10, 1);
  TKZNode to;
  ASSERT_TRUE(ms.StepEast(TKZNode{34, 32, 0}, &to));  // through the partner
  EXPECT_EQ(to, (TKZNode{35, 32, 1}));
  ASSERT_TRUE(ms.StepWest(TKZNode{35, 32, 1}, &to));  // through the transit cell
  EXPECT_EQ(to, (TKZNode{34, 32, 0}));
  ASSERT_TRUE(ms.StepWest(TKZNode{34, 32, 0}, &to));
  EXPECT_EQ(to, (TKZNode{33, 32, 0}));
  EXPECT_FALSE(ms.StepNorth(TKZNode{34, 30, 0}, &to));  // the plane's edge
  EXPECT_FALSE(ms.StepEast(TKZNode{34, 32, 1}, &to));   // not walkable

  TKZNodeList list;
  TKZMoveSystem::CollectWalkNeighbours(Ref(34, 32), &list);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list[0], (TKZNode{33, 32, 0}));
  EXPECT_EQ(list[1], (TKZNode{34, 33, 0}));
  EXPECT_EQ(list[2], (TKZNode{34, 31, 0}));
  EXPECT_EQ(list[3], (TKZNode{35, 32, 1}));
  list.nodes.Empty();
  TKZMoveSystem::CollectWalkNeighbours(Ref(35, 32, 1), &list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list[0], (TKZNode{34, 32, 0}));
}

}  // namespace

namespace {

TEST_F(MoveFloods, RingExpansionsAroundCellsAndLists) {
  Plane(32, 6);
  std::vector<TKZCellRef> out{Ref(0, 0)};  // held before: dropped by the outer-ring forms
  ms.ExpandRingAroundCell(Ref(32, 32), 2, &out);
  EXPECT_EQ(out.size(), 8u);
  const std::vector<TKZCellRef> pair{Ref(32, 32), Ref(33, 32)};
  out.clear();
  ms.ExpandCells(pair, 1, &out);
  EXPECT_EQ(out.size(), 6u);
  ms.ExpandCells(pair, 0, &out);
  EXPECT_EQ(out.size(), 6u);
  ms.ExpandCellsOuterRing(pair, 2, &out);
  EXPECT_EQ(out.size(), 10u);  // the second ring around a pair of cells
  ms.SetCellOpen(TKZNode{31, 32, 0}, false);
  out.clear();
  EXPECT_EQ(ms.ExpandCellsOpen(pair, 1, &out), 5);
  std::vector<TKZNode> nodes;
  TKZMoveSystem::ReachParams params;
  params.steps = 1;
  ms.CollectNodesAround(params, TKZNode{32, 32, 0}, &nodes);
  EXPECT_EQ(nodes.size(), 5u);  // the unlimited form ignores the open bit
  ExpectNoFloodMarks();
}

}  // namespace

namespace {

// The floods step inside a field by cell offsets and across its edges
// through the neighbour fields: rings around the corner of four fields are
// the whole diamonds, and a bridge whose transit ends cross a field edge is
// walked over without the ends being listed or left marked.
TEST_F(MoveFloods, FloodsCrossFieldEdgesAndPassTransitEnds) {
  for (int32_t z = 52; z <= 75; ++z)
    for (int32_t x = 52; x <= 75; ++x) Write(x, z, 0, true, 0x0F);
  std::vector<TKZCellRef> cells;
  ms.ExpandFromCell(Ref(63, 63), &cells, 6);
  ASSERT_EQ(cells.size(), 1u + 2u * 6u * 7u);
  std::vector<int32_t> perRing(7, 0);
  int32_t last = 0;
  for (const TKZCellRef& c : cells) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(c);
    const int32_t d = std::abs(n.x - 63) + std::abs(n.z - 63);
    ASSERT_LE(d, 6) << n.x << "," << n.z;
    EXPECT_GE(d, last) << "rings out of order at " << n.x << "," << n.z;
    last = d;
    ++perRing[d];
  }
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(perRing[k], 4 * k) << k;
  ExpectNoFloodMarks();

  // A river over x 62..65; a deck on layer 1 over x 60..67 and z 61..67
  // with transit ends at x 59 and 68 linked to the banks below.
  for (int32_t z = 52; z <= 75; ++z)
    for (int32_t x = 62; x <= 65; ++x) Write(x, z, 0, false, 0);
  for (int32_t z = 61; z <= 67; ++z) {
    for (int32_t x = 60; x <= 67; ++x) Write(x, z, 1, true, 0x0F);
    Write(59, z, 1, false, 0x02 | 0x10, 0);
    Write(68, z, 1, false, 0x01 | 0x10, 0);
    Write(59, z, 0, true, 0x0F | 0x10, 1);
    Write(68, z, 0, true, 0x0F | 0x10, 1);
  }
  ASSERT_TRUE(ms.IsCellTransit(TKZNode{59, 64, 1}));
  std::vector<TKZNode> nodes;
  TKZMoveSystem::ReachParams params;
  params.steps = 40;
  ms.CollectReachableNodes(TKZNode{55, 64, 0}, &nodes, params);
  std::vector<TKZNode> sorted = nodes;
  std::sort(sorted.begin(), sorted.end(), [](const TKZNode& a, const TKZNode& b) {
    return std::tie(a.layer, a.z, a.x) < std::tie(b.layer, b.z, b.x);
  });
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a cell listed twice";
  // Both banks (10 x 24 cells each) and the deck, no transit end.
  EXPECT_EQ(nodes.size(), 2u * 10u * 24u + 8u * 7u);
  for (const TKZNode& n : nodes) EXPECT_FALSE(ms.IsCellTransit(n)) << n.x << "," << n.z << "," << n.layer;
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), TKZNode{75, 64, 0}), nodes.end());
  ExpectNoFloodMarks();
}

}  // namespace

namespace {

// One step from one cell, read directly where the cell allows it, gives the
// flood's own first ring: on a patch of random walkability and one-way
// links across a field edge, with a bridge of transit ends and links.
// A patch of random walkability and one-way links across the field edge at
// 64, with a bridge on layer 1 whose transit ends link down to layer 0.
void RandomPatchWithBridge(MoveFloods& t) {
  uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int32_t z = 56; z <= 71; ++z)
    for (int32_t x = 56; x <= 71; ++x) t.Write(x, z, 0, next() % 5 != 0, next() % 16, 0, next() % 4 != 0);
  for (int32_t z = 60; z <= 66; ++z) {
    for (int32_t x = 61; x <= 66; ++x) t.Write(x, z, 1, true, 0x0F);
    t.Write(60, z, 1, false, 0x02 | 0x10, 0);
    t.Write(67, z, 1, false, 0x01 | 0x10, 0);
    t.Write(60, z, 0, true, 0x0F | 0x10, 1);
    t.Write(67, z, 0, true, 0x0F | 0x10, 1);
  }
}

TEST_F(MoveFloods, OneStepFromOneCellEqualsTheFloodsFirstRing) {
  RandomPatchWithBridge(*this);
  auto nodesOf = [](const std::vector<TKZCellRef>& cells) {
    std::vector<TKZNode> out;
    for (const TKZCellRef& c : cells) out.push_back(TKZMoveSystem::NodeOfCell(c));
    return out;
  };
  int32_t direct = 0, flooded = 0;
  for (int32_t layer = 0; layer < 2; ++layer)
    for (int32_t z = 55; z <= 72; ++z)
      for (int32_t x = 55; x <= 72; ++x) {
        TKZCellRef cell;
        if (!ms.GetCell(TKZNode{x, z, layer}, &cell)) continue;
        SCOPED_TRACE(testing::Message() << x << "," << z << "," << layer);
        std::vector<TKZCellRef> ring;
        ms.ExpandFromCell(cell, &ring, 1);
        if (!ring.empty()) ring.erase(ring.begin());  // the cell itself
        std::vector<TKZCellRef> out;
        ms.ExpandCells({cell}, 1, &out);
        EXPECT_EQ(nodesOf(out), nodesOf(ring));
        out.clear();
        if (ms.ExpandInsideCellOnce(cell, &out)) {
          ++direct;
          EXPECT_EQ(nodesOf(out), nodesOf(ring));
        } else {
          ++flooded;
          EXPECT_TRUE(out.empty());
        }
      }
  EXPECT_GT(direct, 100);
  EXPECT_GT(flooded, 20) << "links, transit neighbours and field edges take the flood";
  ExpectNoFloodMarks();
}

// A step from a node's cell reaches the node the node's own step reaches,
// and the cell it gives is the reached node's cell: a walk may carry it.
TEST_F(MoveFloods, StepsFromACellReachTheNodesOwnStepsAndTheirCells) {
  RandomPatchWithBridge(*this);
  int32_t moved = 0, refused = 0, acrossLayers = 0;
  for (int32_t layer = 0; layer < 2; ++layer)
    for (int32_t z = 55; z <= 72; ++z)
      for (int32_t x = 55; x <= 72; ++x) {
        const TKZNode node{x, z, layer};
        TKZCellRef cell;
        if (!ms.GetCell(node, &cell)) continue;
        for (int32_t dir = 0; dir < 4; ++dir) {
          SCOPED_TRACE(testing::Message() << x << "," << z << "," << layer << " dir " << dir);
          TKZNode byNode{-1, -1, -1}, byCell{-1, -1, -1};
          const bool stepped = dir == 0   ? ms.StepWest(node, &byNode)
                               : dir == 1 ? ms.StepEast(node, &byNode)
                               : dir == 2 ? ms.StepNorth(node, &byNode)
                                          : ms.StepSouth(node, &byNode);
          TKZCellRef reached;
          ASSERT_EQ(stepped, ms.StepFromCell(cell, dir, &byCell, &reached));
          if (!stepped) {
            ++refused;
            continue;
          }
          ++moved;
          acrossLayers += byNode.layer != layer ? 1 : 0;
          EXPECT_EQ(byNode, byCell);
          TKZCellRef own;
          ASSERT_TRUE(ms.GetCell(byCell, &own));
          EXPECT_EQ(own.cell, reached.cell);
          EXPECT_EQ(own.field, reached.field);
        }
      }
  EXPECT_GT(moved, 200);
  EXPECT_GT(refused, 100);
  EXPECT_GT(acrossLayers, 4) << "the bridge's ends are taken";
}

}  // namespace
