// Footprint grids from settings, their node collection and the owner kinds.
#include <gtest/gtest.h>

#include <climits>

#include "game/Grid/Footprint.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"

namespace {

int32_t Occupied(const TFootprint& f) { return f.CountOccupied(); }

// A diamond takes the cells whose column and row offsets add up to at most its size: size 2 gives
// rows of 1, 3, 5, 3 and 1 cells, 13 in all. Cell (4, 2) lies two rows from the centre (4, 4) and
// is in; (5, 2) is three steps away and is out.
TEST(Footprints, DiamondRadiusAndResetCells) {
  TFootprint f;
  f.SetSize(9, 9);
  EXPECT_EQ(4, f.GetCentreColumn());
  EXPECT_EQ(-4, f.At(0, 8)->column);
  EXPECT_EQ(4, f.At(0, 8)->row);
  TFootprintSettings s;
  s.diamondSize = 2;
  BuildFromSettings(s, &f);
  EXPECT_EQ(13, Occupied(f));
  EXPECT_TRUE(f.At(4, 2)->occupied);
  EXPECT_FALSE(f.At(5, 2)->occupied);
  s.diamondSize = 0;
  BuildFromSettings(s, &f);
  EXPECT_EQ(1, Occupied(f)) << "the build starts from a reset grid";
  // A negative diamond size leaves the choice to the radius. Cells are 0.5 apart, so a direct
  // neighbour has the squared distance 0.25 and a diagonal one 0.25 + 0.25.
  s.diamondSize = -1;
  s.radius = 0.6f;
  BuildFromSettings(s, &f);
  EXPECT_EQ(5, Occupied(f)) << "0.25 < 0.36 for the neighbours, 0.5 not for the diagonals";
  EXPECT_FALSE(f.At(5, 5)->occupied);
  EXPECT_EQ(0, f.At(5, 4)->edge);
}

// A 1.0 by 0.5 rectangle with its bounds included. At 0.5 per cell it covers x at 0, 0.5 and 1 and
// z at 0 and 0.5. The unequal sides would show swapped axes, and any scale but 1 empties it.
struct Square : TFootprintShape {
  bool IsInside(const TEVector3& p, float scale) const override {
    return scale == 1.0f && p.x >= 0.0f && p.x <= 1.0f && p.z >= 0.0f && p.z <= 0.5f;
  }
};

TEST(Footprints, ShapeGrowAndShrink) {
  TFootprint f;
  f.SetSize(11, 11);
  Square square;
  TFootprintSettings s;
  s.shape = &square;
  BuildFromSettings(s, &f);
  EXPECT_EQ(6, Occupied(f)) << "columns 0..2, rows 0..1";
  // Growing once adds the 4-neighbour ring, marked as edge.
  s.growCount = 1;
  BuildFromSettings(s, &f);
  // The ring round a block of 3 by 2 cells has 2 * 3 + 2 * 2 = 10 cells, as corners touch only
  // diagonally; with the 6 inside that is 16.
  EXPECT_EQ(16, Occupied(f));
  EXPECT_EQ(1, f.At(5 - 1, 5)->edge);
  EXPECT_EQ(0, f.At(5, 5)->edge);
  // Shrinking marks the outer occupied cells as edge, pass by pass.
  s.shape = nullptr;
  s.diamondSize = 3;
  s.growCount = -1;
  BuildFromSettings(s, &f);
  int32_t edges = 0;
  for (int32_t r = 0; r < 11; ++r)
    for (int32_t c = 0; c < 11; ++c) edges += f.At(c, r)->edge;
  EXPECT_EQ(12, edges) << "the outer ring of the 25-cell diamond";
  // The second pass adds the next ring inwards: 12 cells at distance 3 and 8 at distance 2 make
  // 20.
  s.growCount = -2;
  BuildFromSettings(s, &f);
  edges = 0;
  for (int32_t r = 0; r < 11; ++r)
    for (int32_t c = 0; c < 11; ++c) edges += f.At(c, r)->edge;
  EXPECT_EQ(20, edges);
}

TEST(Footprints, HugeCountsFromDataStopWhenAPassChangesNothing) {
  TFootprint f;
  f.SetSize(7, 5);
  TFootprintSettings s;
  // The diamond alone fills all 7 * 5 = 35 cells, so the first growing pass already finds nothing
  // to add. Looping on to INT_MAX would hang the test.
  s.diamondSize = INT_MAX;
  s.growCount = INT_MAX;
  BuildFromSettings(s, &f);
  EXPECT_EQ(35, Occupied(f));
  // INT_MIN has no positive counterpart in an int32_t, so the pass count can't be had by negating
  // it. The count stays 35 because shrinking marks cells as edge and does not free them.
  s.growCount = INT_MIN;
  BuildFromSettings(s, &f);
  EXPECT_EQ(35, Occupied(f));
  // A grid without cells or beyond the largest side.
  f.SetSize(-3, 100000);
  EXPECT_EQ(0, f.GetWidth());
  EXPECT_EQ(TFootprint::kMaxSide, f.GetHeight());
  BuildFromSettings(s, &f);
  EXPECT_EQ(0, Occupied(f));
  BuildFromSettings(s, nullptr);
}

// Collects the occupied cells around a fixed node of its move system.
class PlacedFootprint : public TFootprint {
 public:
  // Returns the preset result even after filling the list, so a test can play a collection that
  // fails with cells already gathered. Cells the move system can't deliver are skipped.
  int32_t CollectFootprintCells(TKZMoveNodeList* cells, void*) override {
    for (int32_t r = 0; r < GetHeight(); ++r)
      for (int32_t c = 0; c < GetWidth(); ++c)
        if (At(c, r)->occupied) {
          TKZCellRef ref;
          if (ms->GetCell(TKZNode{x + At(c, r)->column, z + At(c, r)->row, 0}, &ref)) cells->Add(ref);
        }
    return result;
  }
  TKZMoveSystem* ms = nullptr;
  int32_t x = 10, z = 10, result = 0;
};

TEST(Footprints, CollectFootprintNodesAppendsTheCellsNodesUnlessTheCollectionFails) {
  TKZMoveSystem ms;
  ms.Init(64, 64);
  ms.SetCellOpen(TKZNode{0, 0, 0}, true);
  PlacedFootprint f;
  f.ms = &ms;
  f.SetSize(3, 3);
  TFootprintSettings s;
  s.diamondSize = 1;
  BuildFromSettings(s, &f);
  TKZNodeList nodes;
  // A node already in the list shows that new ones are appended: 1 + 5 cells of the diamond make
  // 6. The first new one is the cell one row before the centre, (10, 9).
  nodes.Push(1, 2, 3);
  EXPECT_EQ(0, CollectFootprintNodes(&f, &nodes, nullptr));
  ASSERT_EQ(6, nodes.GetCount());
  EXPECT_EQ(nodes[1], (TKZNode{10, 9, 0}));
  f.result = -1;
  EXPECT_EQ(-1, CollectFootprintNodes(&f, &nodes, nullptr));
  EXPECT_EQ(6, nodes.GetCount());
  // A footprint that does not override CollectFootprintCells fails the collection.
  TFootprint plain;
  EXPECT_EQ(-1, CollectFootprintNodes(&plain, &nodes, nullptr));
}

template <uint32_t Id, bool Character>
class KindEntity : public TKZLocalEntity {
 public:
  bool IsKindOf(uint32_t id) const override { return id == Id || TKZLocalEntity::IsKindOf(id); }
  bool IsCharacter() override { return Character; }
};

TEST(Footprints, OwnerKindsOfTheRequestingEntity) {
  struct Case {
    TKZLocalEntity* entity;
    uint8_t bits;
  };
  KindEntity<kMinionEntityClassId, true> minion;
  KindEntity<0x123, true> character;
  KindEntity<kPushableEntityClassId, false> pushable;
  KindEntity<kTransportableEntityClassId, false> transportable;
  KindEntity<kMinionEntityClassId, false> minionIdButNoCharacter;
  TKZLocalEntity plain;
  // Bit 0x1 stands for a character, and 0x8 is added when that character is a minion, hence 0x9.
  // The minion id without IsCharacter gives nothing, so the character test comes first.
  const Case cases[] = {{&minion, 0x9}, {&character, 0x1}, {&pushable, 0x2}, {&transportable, 0x4},
                        {&minionIdButNoCharacter, 0x0}, {&plain, 0x0}, {nullptr, 0x0}};
  for (const Case& c : cases) {
    TKZFootprintRequest request;
    request.entity = c.entity;
    ClassifyFootprintOwner(&request);
    EXPECT_EQ(c.bits, request.ownerKind);
  }
  ClassifyFootprintOwner(nullptr);
}

TEST(MoveFinders, TheGameFinderIsAnEngineFinderOverTheNodeManagersMoveSystem) {
  // Declared before ref, so the finder is released while the move system it points to still
  // exists.
  TKZNodeManager nodes;
  TERef ref;
  ASSERT_EQ(0, CreateMoveFinder(&nodes, ref));
  TCMoveFinder* finder = ref.As<TCMoveFinder>();
  ASSERT_NE(nullptr, finder);
  EXPECT_EQ(nodes.GetMoveSystem(), finder->moveSystem);
  EXPECT_TRUE(finder->IsKindOfName("TKZMoveFinder"));
  EXPECT_TRUE(finder->IsKindOf(TKZMoveFinder::kClassId));
  EXPECT_EQ(0x4000039u, finder->GetBaseClassId());
  EXPECT_EQ(0u, finder->extra);
}

}  // namespace
