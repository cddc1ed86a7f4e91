// Footprint sessions on a world's entity octree and move system: entities in
// the sphere stamp their cells, each touched cell is listed once, the owner
// filter and the costly-marks flag hold, and the clear leaves no bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/World/KZWorld.h"

namespace {

using namespace move_grid;

// Stamps its node and `rings` rings blocked, and its node costly; as the
// requesting mover it sets mark A on its own cell.
class StampingEntity : public TKZLocalEntity {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    ++marked;
    TKZCellRef cell;
    if (!session->moveSystem->GetCell(GetNode(), &cell)) return;
    TKZMoveNodeList cells;
    cells.Add(cell);
    session->MarkFootprintNodes(cells, rings);
    TKZNodeList nodes;
    nodes.Add(GetNode());
    session->MarkNodesCostly(nodes);
  }
  void AdjustOwnFootprint(const TKZFootprintRequest&, TKZFootPrintSessionControler* session) override {
    ++adjusted;
    session->MarkCellMarkA(session->moveSystem->GetCellUnchecked(GetNode()), 0);
  }
  bool GetVerticalExtent(float* lowest, float* highest) override {
    *lowest = ground;
    *highest = ground + height;
    return true;
  }
  int32_t rings = 0;
  float ground = 0.0f;
  float height = 2.0f;
  int marked = 0;
  int adjusted = 0;
};

class FootprintSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    Octree().SetupGrid(64, 4, {0, -64, 0}, {256, 64, 256});
    ms.Init(128, 128);
    Floor(ms, 0, 0, 63, 63);
    session.Init(&World(), &ms);
  }
  void TearDown() override {
    for (TERef& ref : keep_) Octree().RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
  }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  TKZEOctree& Octree() { return World().GetEntityManager().GetEntityOctree(); }
  StampingEntity* Place(int32_t x, int32_t z, int32_t rings = 0) {
    auto* entity = new StampingEntity;
    keep_.emplace_back(entity);
    entity->Release();
    const TEVector3 centre = {x * 0.5f + 0.25f, 0.0f, z * 0.5f + 0.25f};
    entity->boundingSphere = {centre, 0.5f};
    entity->worldTransform.position = centre;
    entity->nodeX = x;
    entity->nodeZ = z;
    entity->nodeLayer = 0;
    entity->rings = rings;
    Octree().InsertEntity(entity);
    return entity;
  }
  uint32_t Cell(int32_t x, int32_t z) { return ms.ReadCell(TKZNode{x, z, 0}); }
  int32_t CountWith(uint32_t bits) {
    int32_t n = 0;
    for (int32_t z = 0; z < 64; ++z)
      for (int32_t x = 0; x < 64; ++x) n += (Cell(x, z) & bits) ? 1 : 0;
    return n;
  }
  static TRESphere Around(float x, float z, float radius) { return TRESphere{{x, 0.0f, z}, radius}; }
  // The touched cells in order with their bits, then the session cleared
  // (outside a session nothing takes the listed mark off: done here).
  std::vector<std::pair<TKZNode, uint32_t>> Snapshot() {
    std::vector<std::pair<TKZNode, uint32_t>> marks;
    for (int32_t i = 0; i < session.touched.GetCount(); ++i)
      marks.push_back({TKZMoveSystem::NodeOfCell(session.touched.cells[i]), *session.touched.cells[i].cell});
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) *session.touched.cells[i].cell &= ~kCellListed;
    session.ClearFootprintNodeMarks();
    return marks;
  }

  TKZMoveSystem ms;
  TKZFootPrintSessionControler session;
  TERef world_;
  std::vector<TERef> keep_;
};

constexpr uint32_t kSessionBits = kCellMarkA | kCellFootprintBlocked | kCellCostly | kCellMarkB | kCellListed;

TEST_F(FootprintSessions, EntitiesInTheSphereStampWithoutARequestingEntityAndTheClearWipesAll) {
  StampingEntity* a = Place(20, 20, 1);
  StampingEntity* b = Place(21, 20, 1);  // overlapping rings
  StampingEntity* far = Place(60, 60);
  TKZFootprintRequest request;
  ASSERT_EQ(0, session.ApplyFootprintSession(Around(10.0f, 10.0f, 3.0f), request));
  EXPECT_EQ(1, a->marked);
  EXPECT_EQ(1, b->marked);
  EXPECT_EQ(0, far->marked);
  EXPECT_EQ(1, session.active);
  EXPECT_EQ(1, session.sessionCount);
  // Two plus-shapes one cell apart share two cells: 5 + 5 - 2.
  EXPECT_EQ(8, session.touched.GetCount()) << "each cell listed once";
  EXPECT_EQ(8, CountWith(kCellFootprintBlocked));
  EXPECT_EQ(0, CountWith(kCellListed)) << "the listed mark goes at the end of Apply";
  EXPECT_EQ(0, CountWith(kCellCostly)) << "costly marks off";
  session.ClearFootprintNodeMarks();
  EXPECT_EQ(0, session.active);
  EXPECT_EQ(0, session.touched.GetCount());
  EXPECT_EQ(0, CountWith(kSessionBits));
  // A second apply before the clear lists the cells again.
  session.ApplyFootprintSession(Around(10.0f, 10.0f, 3.0f), request);
  session.ApplyFootprintSession(Around(10.0f, 10.0f, 3.0f), request);
  EXPECT_EQ(16, session.touched.GetCount());
  EXPECT_EQ(3, session.sessionCount);
  session.ClearFootprintNodeMarks();
  EXPECT_EQ(0, CountWith(kSessionBits));
}

TEST_F(FootprintSessions, CostlyMarksOnlyWithTheFlagAndTheMoverAdjustsItsOwnCell) {
  Place(20, 20);
  StampingEntity* mover = Place(24, 20);
  TKZFootprintRequest request;
  request.entity = mover;
  request.costlyMarks = 1;
  session.ApplyFootprintSession(Around(10.0f, 10.0f, 4.0f), request);
  EXPECT_EQ(2, CountWith(kCellCostly));
  EXPECT_EQ(1, mover->adjusted);
  EXPECT_NE(0u, Cell(24, 20) & kCellMarkA);
  EXPECT_EQ(2, session.touched.GetCount()) << "the mover's own cell was listed already";
  session.ClearFootprintNodeMarks();
  // Flag clear: the costly operations neither mark nor list.
  session.costlyMarks = 0;
  TKZNodeList nodes;
  nodes.Push(5, 5, 0);
  session.MarkNodesCostly(nodes);
  session.MarkCellCostly(TKZNode{6, 6, 0}, 2);
  TKZMoveNodeList cells;
  cells.Add(ms.GetCellUnchecked(TKZNode{7, 7, 0}));
  session.MarkFootprintNodesSecondary(cells, 1);
  EXPECT_EQ(0, session.touched.GetCount());
  EXPECT_EQ(0, CountWith(kCellCostly));
  session.costlyMarks = 1;
  session.MarkCellCostly(TKZNode{6, 6, 0}, 2);
  EXPECT_EQ(13, session.touched.GetCount()) << "the cell and two rings";
}

TEST_F(FootprintSessions, TheOwnerFilterSkipsListedClassesAndLowEntities) {
  StampingEntity* low = Place(20, 20);
  low->height = 0.3f;
  StampingEntity* tall = Place(24, 20);
  TKZFootprintOwnerFilter filter;
  filter.heightLimit = 0.5f;
  TKZFootprintRequest request;
  request.filter = &filter;
  session.ApplyFootprintSession(Around(11.0f, 10.0f, 4.0f), request);
  EXPECT_EQ(0, low->marked);
  EXPECT_EQ(1, tall->marked);
  session.ClearFootprintNodeMarks();
  // The limit is a height in the world: on ground 10 m up, the tall one's top
  // stands above a limit of 10.5 and marks; the low one's stays below it.
  low->ground = tall->ground = 10.0f;
  filter.heightLimit = 10.5f;
  session.ApplyFootprintSession(Around(11.0f, 10.0f, 4.0f), request);
  EXPECT_EQ(0, low->marked);
  EXPECT_EQ(2, tall->marked);
  session.ClearFootprintNodeMarks();
  // A listed base class skips every entity derived from it.
  const uint32_t classes[] = {0x12345, TKZLocalEntity::kClassId};
  filter.heightLimit = std::numeric_limits<float>::infinity();
  filter.count = 2;
  filter.classIds = classes;
  session.ApplyFootprintSession(Around(11.0f, 10.0f, 4.0f), request);
  EXPECT_EQ(2, tall->marked);
  EXPECT_EQ(0, session.touched.GetCount());
}

// A session over entries collected for a wider sphere about the same centre
// stamps what the sphere's own walk stamps: the same entities (the filter
// and the sphere still apply), cells, bits and order, and the mover adjusts.
TEST_F(FootprintSessions, SessionsOverCollectedEntriesStampAsTheirOwnWalks) {
  StampingEntity* movers[1] = {Place(22, 22)};
  std::vector<StampingEntity*> placed;
  const int32_t spots[][3] = {{20, 20, 1}, {21, 20, 2}, {26, 22, 0}, {30, 18, 1}, {14, 25, 1}, {34, 34, 2}, {22, 29, 1}};
  for (const auto& spot : spots) placed.push_back(Place(spot[0], spot[1], spot[2]));
  placed[1]->height = 0.3f;  // below the filter's limit
  const TRESphere wide = Around(11.25f, 11.25f, 9.0f);
  std::vector<TKZEOctreeEntry> entries;
  Octree().CollectSphereEntries(wide, &entries);
  ASSERT_EQ(entries.size(), placed.size() + 1);

  struct Stamp {
    std::vector<TKZNode> cells;
    std::vector<uint32_t> bits;
    std::vector<int> marked;
  };
  auto stamp = [&]() {
    Stamp out;
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) {
      out.cells.push_back(TKZMoveSystem::NodeOfCell(session.touched.cells[i]));
      out.bits.push_back(*session.touched.cells[i].cell);
    }
    for (StampingEntity* e : placed) out.marked.push_back(e->marked);
    session.ClearFootprintNodeMarks();
    return out;
  };
  TKZFootprintOwnerFilter filter;
  filter.heightLimit = 0.5f;
  struct Case {
    bool filtered;
    float radius;
    int stamping;  // placed entities that mark
  } cases[] = {{false, 9.0f, 7}, {false, 5.0f, 6}, {false, 2.5f, 3}, {false, 0.0f, 0},
               {true, 9.0f, 6},  {true, 5.0f, 5},  {true, 2.5f, 2},  {true, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << (c.filtered ? " filtered" : ""));
    TKZFootprintRequest request;
    request.entity = movers[0];
    request.costlyMarks = 1;
    if (c.filtered) request.filter = &filter;
    const TRESphere sphere = {wide.centre, c.radius};
    for (StampingEntity* e : placed) e->marked = 0;
    session.ApplyFootprintSession(sphere, request);
    const Stamp walked = stamp();
    for (StampingEntity* e : placed) e->marked = 0;
    session.ApplyFootprintSession(sphere, request, entries.data(), static_cast<int32_t>(entries.size()));
    const Stamp shared = stamp();
    EXPECT_EQ(walked.cells, shared.cells);
    EXPECT_EQ(walked.bits, shared.bits);
    EXPECT_EQ(walked.marked, shared.marked);
    EXPECT_EQ(std::count(walked.marked.begin(), walked.marked.end(), 1), c.stamping);
  }
  EXPECT_EQ(movers[0]->adjusted, 16) << "the mover adjusts in every session";
}

TEST_F(FootprintSessions, ApplyClearsTheSearchTargetsThatShareTheListedMark) {
  TKZMoveFinder finder;
  finder.moveSystem = &ms;
  TKZMoveTargetList targets;
  TKZMoveTargetPoint point;
  point.node = TKZNode{20, 20, 0};
  targets.Add(point);
  TKZMoverInfo mover;
  mover.start = TKZNode{5, 5, 0};
  TKZMoveSearchSettings settings;
  ASSERT_EQ(0, finder.Search(mover, settings, &targets));
  ASSERT_NE(0u, Cell(20, 20) & kCellListed);
  Place(20, 20);
  TKZFootprintRequest request;
  session.ApplyFootprintSession(Around(10.0f, 10.0f, 2.0f), request);
  EXPECT_EQ(1, session.touched.GetCount()) << "the target's listed mark no longer hides the cell";
  EXPECT_EQ(0, ms.GetSearch().GetTargets().GetCount());
  session.ClearFootprintNodeMarks();
  EXPECT_EQ(0, CountWith(kSessionBits));
}

TEST_F(FootprintSessions, MarkOperationsAndTheDebugColours) {
  TKZNodeList nodes;
  nodes.Push(3, 3, 0);
  nodes.Push(200, 3, 0);  // outside the grid: skipped
  nodes.Push(3, 3, 5);    // no field for the layer: skipped
  session.MarkNodesBlocked(nodes);
  TKZMoveNodeList cells;
  cells.Add(ms.GetCellUnchecked(TKZNode{4, 4, 0}));
  session.MarkCellsMarkA(cells);
  session.MarkCellsMarkB(cells);
  session.MarkCellMarkA(ms.GetCellUnchecked(TKZNode{10, 10, 0}), 1);
  session.costlyMarks = 1;
  session.MarkCellCostly(TKZNode{3, 3, 0}, 0);
  EXPECT_EQ(7, session.touched.GetCount());
  EXPECT_EQ(kCellMarkA | kCellMarkB, Cell(4, 4) & (kCellMarkA | kCellMarkB));
  EXPECT_EQ(5, CountWith(kCellMarkA) - 1);
  std::vector<std::pair<TKZNode, uint32_t>> drawn;
  session.DrawTouchedCells(
      [](const TKZNode& node, uint32_t colour, void* user) {
        static_cast<std::vector<std::pair<TKZNode, uint32_t>>*>(user)->push_back({node, colour});
      },
      &drawn);
  ASSERT_EQ(7u, drawn.size());
  EXPECT_EQ(drawn[0].first, (TKZNode{3, 3, 0}));
  EXPECT_EQ(drawn[0].second, 0xFF00FFu);
  EXPECT_EQ(drawn[1].second, 0u);
}

// A one-cell footprint with one ring marks as the cell's list and then the
// flood's first ring do, one by one: the same touched cells in the same
// order and the same bits. Inside cells, cells beside walls and at the
// grid's edge, a wall cell, and a cell with a link to another layer (which
// the flood expands itself).
TEST_F(FootprintSessions, AOneCellRingMarksAsTheCellThenTheFloodsRing) {
  Wall(ms, 21, 20);
  Wall(ms, 20, 22);
  Write(ms, 30, 30, 0, true, 0x0F | 0x10, 1);
  Floor(ms, 29, 29, 31, 31, 1);
  for (const TKZNode& node : {TKZNode{10, 10, 0}, TKZNode{20, 20, 0}, TKZNode{20, 21, 0}, TKZNode{0, 0, 0},
                              TKZNode{63, 5, 0}, TKZNode{21, 20, 0}, TKZNode{30, 30, 0}, TKZNode{31, 30, 0}}) {
    SCOPED_TRACE(testing::Message() << node.x << "," << node.z);
    TKZMoveNodeList one;
    one.Add(ms.GetCellUnchecked(node));
    session.MarkFootprintNodes(one, 1);
    const auto marked = Snapshot();
    session.MarkFootprintNodes(one, 0);
    std::vector<TKZCellRef> ring;
    ms.ExpandCells({one.cells[0]}, 1, &ring);
    for (const TKZCellRef& cell : ring) {
      TKZMoveNodeList next;
      next.Add(cell);
      session.MarkFootprintNodes(next, 0);
    }
    const auto expected = Snapshot();
    EXPECT_EQ(marked, expected);
    EXPECT_GE(marked.size(), 1u);
    EXPECT_EQ(0, CountWith(kSessionBits));
  }
}


// A cell handed over in place marks as the list of that one cell: the same
// touched cells in the same order and the same bits, for no ring, one ring
// (read in place or flooded beside a layer link) and two (flooded), blocking
// and, with and without the costly-marks flag, costly.
TEST_F(FootprintSessions, ACellHandedOverMarksAsItsOneCellList) {
  Wall(ms, 21, 20);
  Wall(ms, 20, 22);
  Write(ms, 30, 30, 0, true, 0x0F | 0x10, 1);
  Floor(ms, 29, 29, 31, 31, 1);
  for (const TKZNode& node : {TKZNode{10, 10, 0}, TKZNode{20, 21, 0}, TKZNode{0, 0, 0}, TKZNode{63, 5, 0},
                              TKZNode{21, 20, 0}, TKZNode{30, 30, 0}, TKZNode{31, 30, 0}}) {
    for (int32_t rings = 0; rings <= 2; ++rings) {
      for (uint8_t costly = 0; costly <= 1; ++costly) {
        SCOPED_TRACE(testing::Message() << node.x << "," << node.z << " rings " << rings << " costly " << +costly);
        const TKZCellRef cell = ms.GetCellUnchecked(node);
        TKZMoveNodeList one;
        one.Add(cell);
        session.costlyMarks = costly;
        // A cell already listed by an earlier footprint keeps its place.
        session.MarkCellsMarkB(one);
        session.MarkFootprintCell(cell.field, cell.cell, rings);
        session.MarkFootprintCellSecondary(cell.field, cell.cell, rings);
        const auto marked = Snapshot();
        session.costlyMarks = costly;
        session.MarkCellsMarkB(one);
        session.MarkFootprintNodes(one, rings);
        session.MarkFootprintNodesSecondary(one, rings);
        const auto listed = Snapshot();
        EXPECT_EQ(marked, listed);
        EXPECT_GE(marked.size(), 1u);
        EXPECT_EQ(0, CountWith(kSessionBits));
      }
    }
  }
}

}  // namespace
