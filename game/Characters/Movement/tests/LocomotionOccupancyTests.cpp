// Node occupancy of characters: the cell test with radius and masks, the
// footprint sessions around it, the ring search, the escape corridor and the
// searches for a node a character may stand on.
#include <gtest/gtest.h>

#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZMoveLists.h"

using namespace locomotiontest;

namespace {

// A plain local entity that blocks its node for every mover.
class Crate : public TKZLocalEntity {
 public:
  // The request goes unused, so no mover is exempt, and the node is read when the session asks,
  // not when the crate is placed.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    TKZNodeList nodes;
    nodes.Add(GetNode());
    session->MarkNodesBlocked(nodes);
  }
};

class Occupancy : public LocomotionFixture {
 protected:
  // The crates must leave the octree before the base tears down and before the vector drops the
  // references that keep them alive.
  void TearDown() override {
    for (TERef& ref : crates) world.GetEntityManager().GetEntityOctree().RemoveEntity(ref.As<Crate>());
    LocomotionFixture::TearDown();
  }
  // Fills in node, position and bounding sphere by hand, and inserts the crate last so that the
  // octree gets its final bounds. Crates must not be inserted any other way, since TearDown
  // removes only those in the list.
  Crate* PlaceCrate(int32_t x, int32_t z) {
    auto* crate = new Crate;
    crates.emplace_back(crate);
    // Gives up the reference that came with new; the one held in crates keeps the object alive
    // from here on.
    crate->Release();
    crate->nodeX = x;
    crate->nodeZ = z;
    crate->nodeLayer = kTerrain;
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    crate->worldTransform.position = p;
    crate->boundingSphere = {p, 0.5f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(crate);
    return crate;
  }
  std::vector<TERef> crates;
};

}  // namespace

TEST(OccupancyMasks, ACellPassesByTheOpenBitBothMaskWordsOrTheMarkPair) {
  // The rule the rows pin down: if cell & 0xC10 equals 0x410 the cell passes whatever the masks
  // say. Otherwise it needs the open bit 0x10, no bit of exclude and at least one bit of include.
  // So 0x450 with exclude 0x40 passes, since 0x450 & 0xC10 = 0x410, while 0xC50 gives 0xC10, goes
  // to the masks and fails on 0x40.
  struct Case {
    uint32_t cell, exclude, include;
    bool passes;
  } cases[] = {
      {0x10, 0x40, 0x10, true},            // open, nothing excluded, one included
      {0x00, 0x40, 0x10, false},           // not open
      {0x10 | 0x40, 0x40, 0x10, false},    // an excluded bit
      {0x10 | 0x80, 0x40, 0x80, true},     // included through the second word alone
      {0x10, 0x40, 0x80, false},           // no included bit
      {0x410 | 0x40, 0x40, 0x80, true},    // 0xC10 == 0x410 passes every mask
      {0xC10, 0x00, 0x10, true},           // both marks: back to the mask test
      {0xC10 | 0x40, 0x40, 0x10, false},   // both marks and an excluded bit
      {0x400, 0x00, 0x00, false},          // mark A without the open bit
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellPassesMasks(c.cell, c.exclude, c.include), c.passes) << std::hex << c.cell << " " << c.exclude
                                                                        << " " << c.include;
}

TEST_F(Occupancy, TheCellTestTakesTheBoundedRadiusAndRefusesNodesWithoutACell) {
  TCharacterE* c = Place(20, 20);
  Wall(22, 20);
  // The radius is read from the shared kind at each test, so changing it here affects a character
  // that is already placed.
  kind.moveNodeRadius = 1;
  EXPECT_TRUE(c->CanOccupyNode(&Nodes(), {20, 20, kTerrain}));
  // Around x 21 a radius of 1 covers x 20 to 22 and meets the wall; around x 20 it ends at 21 and
  // passes.
  EXPECT_FALSE(c->CanOccupyNode(&Nodes(), {21, 20, kTerrain})) << "the diamond of radius 1 reaches the wall";
  EXPECT_FALSE(c->CanOccupyNode(&Nodes(), {22, 20, kTerrain}));
  EXPECT_FALSE(c->CanOccupyNode(&Nodes(), {20, 20, 3})) << "no field on layer 3";
  EXPECT_FALSE(c->CanOccupyNode(&Nodes(), {-4, 20, kTerrain}));
  EXPECT_FALSE(c->CanOccupyNode(nullptr, {20, 20, kTerrain}));
  c->stateFlags |= TCharacterE::kStateNoMoveRadius;
  EXPECT_TRUE(c->CanOccupyNode(&Nodes(), {21, 20, kTerrain})) << "state 0x400: radius 0";
  // Has to be cleared again, because while it is set the radius counts as 0 and the limit of 3
  // below could not be seen.
  c->stateFlags &= ~TCharacterE::kStateNoMoveRadius;
  kind.moveNodeRadius = 9;
  EXPECT_EQ(c->GetMoveNodeRadius(), 3) << "a stored radius above the grid's sizes is held to 3";
  // The stored 9 acts as 3: 19 + 3 = 22 touches the wall, 18 + 3 = 21 just misses it.
  EXPECT_FALSE(c->CanOccupyNode(&Nodes(), {19, 20, kTerrain})) << "radius 3 reaches x 22";
  EXPECT_TRUE(c->CanOccupyNode(&Nodes(), {18, 20, kTerrain}));
  kind.moveNodeRadius = -2;
  EXPECT_EQ(c->GetMoveNodeRadius(), 0);
}

TEST_F(Occupancy, StandingTestsSeeOtherFootprintsAndCloseTheirSession) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(20, 20);
  Place<Blocker>(24, 20);
  PlaceCrate(26, 20);
  // Footprints are written into the cells only while a session is open. CanOccupyNode reads the
  // cells as they are, whereas CanStandAt opens a session of its own and closes it again.
  EXPECT_TRUE(c->CanOccupyNode(&Nodes(), {24, 20, kTerrain})) << "outside a session the footprint is not there";
  EXPECT_FALSE(c->CanStandAt(TKZNode{24, 20, kTerrain}));
  EXPECT_TRUE(c->CanStandAt(TKZNode{23, 20, kTerrain}));
  EXPECT_FALSE(footprints.active);
  // An empty touched list means no cell still carries a mark that would mislead the next plain
  // cell test.
  EXPECT_EQ(footprints.touched.GetCount(), 0);

  // The move target counts every footprint but characters'.
  TMoveTarget target;
  target.node = {24, 20, kTerrain};
  EXPECT_TRUE(CanOccupyMoveTarget(target, c)) << "only a character's footprint on it";
  target.node = {26, 20, kTerrain};
  EXPECT_FALSE(CanOccupyMoveTarget(target, c));
  target.node = {};
  EXPECT_FALSE(CanOccupyMoveTarget(target, c)) << "no node layer";
  EXPECT_EQ(footprints.touched.GetCount(), 0);

  TKZNode found;
  // The start node holds the crate, so the search has to step off it; a free start, as in the
  // second call, is returned unchanged.
  EXPECT_EQ(FindValidPosition(&found, c, &world, {26, 20, kTerrain}, 2), 0);
  EXPECT_NE(found, (TKZNode{26, 20, kTerrain}));
  EXPECT_EQ(std::abs(found.x - 26) + std::abs(found.z - 20), 1) << "the first reachable node it may stand on";
  EXPECT_EQ(FindValidPosition(&found, c, &world, {23, 20, kTerrain}, 2), 0);
  EXPECT_EQ(found, (TKZNode{23, 20, kTerrain}));
  // Node 63, 63 is the corner of the grid, so one step leads only to 62, 63 and 63, 62. Together
  // with the start they are all under crates, which leaves the search nothing to return.
  for (int32_t x = 62; x <= 63; ++x)
    for (int32_t z = 62; z <= 63; ++z) PlaceCrate(x, z);
  EXPECT_EQ(FindValidPosition(&found, c, &world, {63, 63, kTerrain}, 1), -1) << "every node within one step blocked";
  EXPECT_EQ(footprints.touched.GetCount(), 0);
}

TEST_F(Occupancy, TheNearestFreeNodeIsTheOwnOneWhenFreeAndTheFlagIsAlwaysCleared) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(30, 30);
  TKZNode out;
  // The character's own footprint does not count against it, so while it is alone its own node is
  // free.
  ASSERT_EQ(FindFreeNodeNearSelf(c, &out), 0);
  EXPECT_EQ(out, (TKZNode{30, 30, kTerrain}));
  EXPECT_EQ(c->stateFlags & TCharacterE::kStateFindingFreeNode, 0u);

  Place<Blocker>(30, 30);  // another character on the same node
  ASSERT_EQ(FindFreeNodeNearSelf(c, &out), 0);
  EXPECT_EQ(std::abs(out.x - 30) + std::abs(out.z - 30), 1);
  EXPECT_EQ(c->stateFlags & TCharacterE::kStateFindingFreeNode, 0u);
  EXPECT_EQ(footprints.touched.GetCount(), 0) << "the session is closed";

  // Boxed in by walls two rings wide, beyond ten rings nothing is searched.
  TCharacterE* boxed = Place(50, 50);
  // The walls reach 13 cells to each side of 50, past the ten rings of the search, so running out
  // of rings cannot lead to open floor.
  for (int32_t z = 37; z <= 63; ++z)
    for (int32_t x = 37; x <= 63; ++x)
      if (std::abs(x - 50) + std::abs(z - 50) >= 1) Wall(x, z);
  // Lays floor on the centre again, the one cell inside the square that stays open; the blocker
  // placed next takes it as well.
  move_grid::Floor(MoveSystem(), 50, 50, 50, 50, kTerrain);
  MoveSystem().RebuildAllConnections();
  Place<Blocker>(50, 50);
  EXPECT_EQ(FindFreeNodeNearSelf(boxed, &out), -1);
  // The failing path has to clear the flag too, since a character that still carries it gets no
  // escape corridor in later sessions.
  EXPECT_EQ(boxed->stateFlags & TCharacterE::kStateFindingFreeNode, 0u);
}

TEST_F(Occupancy, TheRingSearchSkipsBlockedCellsWithoutVisitingThem) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(30, 30);
  TKZMoveNodeList ring;
  for (const TKZNode& n : {TKZNode{29, 30, kTerrain}, TKZNode{31, 30, kTerrain}, TKZNode{30, 29, kTerrain},
                           TKZNode{30, 31, kTerrain}}) {
    TKZCellRef ref;
    ASSERT_TRUE(MoveSystem().GetCell(n, &ref));
    ring.Add(ref);
  }
  // The marks are set directly, without a session: this search works on whatever marks the cells
  // hold and opens no session itself.
  footprints.MarkCellsMarkB(ring);
  std::vector<TKZCellRef> visited;
  TKZNode out;
  EXPECT_EQ(FindNearestOccupiableNode(c, &visited, &out), -1)
      << "a blocked neighbour ring is never entered, so nothing beyond it is reached";
  EXPECT_EQ(visited.size(), 1u);
  footprints.ClearFootprintNodeMarks();
  // With the marks gone the search still goes on from the start to a neighbour, which makes two
  // visited cells. Whether the own node is free is a question FindFreeNodeNearSelf answers, not
  // this search.
  ASSERT_EQ(FindNearestOccupiableNode(c, &visited, &out), 0);
  EXPECT_EQ(visited.size(), 2u) << "the start and the first free cell";
}

TEST_F(Occupancy, TheEscapeCorridorLetsACharacterOutOfAnOccupiedNode) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(40, 40);
  Place<Blocker>(40, 40);
  TKZFootprintRequest request;
  request.entity = c;
  TEVector3 centre = c->worldTransform.position;
  footprints.ApplyFootprintSession(TRESphere{centre, 3.0f}, request);
  int32_t corridor = 0;
  for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
    corridor += (*footprints.touched.cells[i].cell & kCellMarkA) ? 1 : 0;
  EXPECT_EQ(corridor, 2) << "its node and the free neighbour";
  // Must be asked before the marks are cleared. The node is blocked by the other character, but
  // mark A on an open cell without mark B gives the 0x410 pattern that skips the masks.
  EXPECT_TRUE(c->CanOccupyNode(&Nodes(), c->GetNode())) << "the corridor mark passes every mask";
  footprints.ClearFootprintNodeMarks();

  // Free already, searching itself or inactive: no corridor.
  for (const uint32_t flags : {TCharacterE::kStateFindingFreeNode, 0u}) {
    c->stateFlags |= flags;
    // The 0 entry stands for the inactive round: setting no flag changes nothing, so the active
    // bit is taken away instead.
    if (!flags) c->stateFlags &= ~TCharacterE::kStateActive;
    footprints.ApplyFootprintSession(TRESphere{centre, 3.0f}, request);
    for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
      EXPECT_EQ(*footprints.touched.cells[i].cell & kCellMarkA, 0u) << flags;
    footprints.ClearFootprintNodeMarks();
    // Restores both variations, so that each round differs from a normal active character in one
    // respect only.
    c->stateFlags = (c->stateFlags & ~flags) | TCharacterE::kStateActive;
  }
  // A character on a free node of its own marks nothing either.
  TCharacterE* alone = Place(50, 40);
  // This character stands ten cells, or 5 m, from the crowded node, so a sphere of 3 m does not
  // reach the blocker there.
  request.entity = alone;
  footprints.ApplyFootprintSession(TRESphere{alone->worldTransform.position, 3.0f}, request);
  for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
    EXPECT_EQ(*footprints.touched.cells[i].cell & kCellMarkA, 0u) << i;
  footprints.ClearFootprintNodeMarks();
}

TEST_F(Occupancy, NearbyNodeQueriesAnswerFalseWithoutANode) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(10, 10);
  Place<Blocker>(12, 10);
  TKZNode out;
  TEVector3 p;
  ASSERT_GE(Nodes().GetNodePosition({12, 10, kTerrain}, &p), 0);
  EXPECT_TRUE(FindNearestNodeAt(p, &out, c, &world)) << "occupancy alone ignores footprints";
  EXPECT_EQ(out, (TKZNode{12, 10, kTerrain}));
  // A reach of 0.1 is less than the 0.5 between nodes, so no free neighbour can answer for the
  // occupied one.
  EXPECT_FALSE(CanStandNear(p, c, 0.1f)) << "the standing test sees the other character";
  EXPECT_TRUE(CanStandNearSelf(c, 0.3f));
  const TEVector3 far = {-500.0f, 0.0f, -500.0f};
  EXPECT_FALSE(FindNearestNodeAt(far, &out, c, &world));
  // out still held node 12, 10 from the earlier success, so a default value shows that a failed
  // query resets it.
  EXPECT_EQ(out, TKZNode());
  EXPECT_FALSE(CanStandNear(far, c, 1.0f));
  // A null output and a null world are answered with false as well.
  EXPECT_FALSE(FindNearestNodeAt(p, nullptr, c, nullptr));
}
