// The grid path search on cells written as the field writers write them:
// targets, budget and goal limits, costs, the straight-line walk and the
// smoothing, and properties of paths on generated grids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/tests/MoveGrid.h"

namespace {

using namespace move_grid;

class MoveSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ms.Init(128, 128);
    finder.moveSystem = &ms;
    InitSearchSettings(&settings);
  }
  TKZMoverInfo Mover(int32_t x, int32_t z, int32_t layer = 0, int32_t size = 1) {
    TKZMoverInfo mover;
    mover.start = TKZNode{x, z, layer};
    mover.size = size;
    return mover;
  }
  void Target(int32_t x, int32_t z, int32_t layer = 0, bool primary = true, float weight = 0.0f) {
    TKZMoveTargetPoint point;
    point.node = TKZNode{x, z, layer};
    point.primary = primary ? 1 : 0;
    point.weight = weight;
    targets.Add(point);
  }
  TKZMoveSearch& Search() { return ms.GetSearch(); }
  std::vector<TKZNode> Nodes(const TKZMovePath& path) {
    std::vector<TKZNode> out;
    for (int32_t i = 0; i < path.GetCount(); ++i) out.push_back(path.points[i].node);
    return out;
  }

  TKZMoveSystem ms;
  TKZMoveFinder finder;
  TKZMoveSearchSettings settings;
  TKZMoveTargetList targets;
};

TEST(MoveSearchSettings, DefaultsOfInitSearchSettingsAndTheMover) {
  TKZMoveSearchSettings s;
  s.nodeBudget = 7;
  InitSearchSettings(&s);
  EXPECT_EQ(s.heuristic, (TKZNode{-1, -1, -1}));
  EXPECT_EQ(s.nodeBudget, 1024);
  EXPECT_EQ(s.maximumCost, 128);
  EXPECT_EQ(s.costlyStep, 6);
  EXPECT_EQ(s.primaryGoalLimit, 16);
  EXPECT_EQ(s.primaryGoalPenalty, 4);
  EXPECT_EQ(s.otherGoalLimit, 128);
  EXPECT_EQ(s.otherGoalPenalty, 32);
  EXPECT_EQ(s.costWeight, -0.125f);
  EXPECT_EQ(s.distanceWeight, -0.25f);
  const TKZMoverInfo mover;
  EXPECT_EQ(mover.start, (TKZNode{-1, -1, -1}));
  EXPECT_EQ(mover.size, 1);
  EXPECT_EQ(mover.exclude, 0x800040u);
  EXPECT_EQ(mover.include, 0x10u);
}

TEST_F(MoveSearchTest, MissingAndTransitStartsFailAtOnce) {
  Floor(ms, 10, 10, 20, 20);
  EXPECT_EQ(-1, finder.Search(Mover(100, 100), settings, nullptr)) << "no cell";
  // A transit cell on layer 1 above a linked ground cell.
  Write(ms, 11, 10, 1, true, 0x01);
  Write(ms, 10, 10, 1, false, 0x02 | 0x10, 0);
  Write(ms, 10, 10, 0, true, 0x0F | 0x10, 1);
  ASSERT_TRUE(ms.IsCellTransit(TKZNode{10, 10, 1}));
  EXPECT_EQ(-1, finder.Search(Mover(10, 10, 1), settings, nullptr));
  EXPECT_EQ(0, Search().GetEntered().GetCount()) << "nothing entered";
}

TEST_F(MoveSearchTest, ABudgetOfOneEntersOnlyTheStartAndStillReachesATargetOnIt) {
  Floor(ms, 10, 10, 20, 20);
  Target(15, 15);
  Target(16, 15);
  settings.nodeBudget = 1;
  ASSERT_EQ(0, finder.Search(Mover(15, 15), settings, &targets));
  EXPECT_EQ(1, Search().GetEntered().GetCount());
  EXPECT_EQ(1, Search().GetPrimaryReached());
  TKZMovePath path;
  TKZMoveTargetPoint chosen;
  ASSERT_EQ(0, finder.FindPath(Mover(15, 15), settings, &targets, &path, &chosen));
  EXPECT_EQ(chosen.node, (TKZNode{15, 15, 0}));
  ASSERT_EQ(1, path.GetCount());
  EXPECT_EQ(path.points[0].node, (TKZNode{15, 15, 0}));
  EXPECT_EQ(0, path.points[0].intermediate);
}

TEST_F(MoveSearchTest, TwoTargetsOnOneCellMakeOneSearchTargetAndTargetsOffTheGridAreDropped) {
  Floor(ms, 10, 10, 20, 20);
  Target(18, 12, 0, true, 1.0f);
  Target(18, 12, 0, true, 5.0f);
  Target(90, 90);
  Target(19, 12);
  ASSERT_EQ(0, finder.Search(Mover(12, 12), settings, &targets));
  ASSERT_EQ(2, Search().GetTargets().GetCount());
  EXPECT_EQ(1.0f, Search().GetTargets().targets[0].point.weight);
  EXPECT_EQ(Search().GetTargets().targets[1].point.node, (TKZNode{19, 12, 0}));
  // A new search drops the old targets and their listed marks.
  ASSERT_EQ(0, finder.Search(Mover(12, 12), settings, nullptr));
  EXPECT_EQ(0, Search().GetTargets().GetCount());
  EXPECT_EQ(0u, ms.ReadCell(TKZNode{18, 12, 0}) & kCellListed);
}

TEST_F(MoveSearchTest, GoalLimitOneStopsAtTheFirstTargetReached) {
  Floor(ms, 0, 0, 60, 10);
  for (int32_t x = 20; x <= 50; x += 10) Target(x, 5, 0, false);
  EXPECT_TRUE(IsAnyTargetReachable(settings, &finder, Mover(5, 5), &targets));
  EXPECT_EQ(1, Search().GetOtherReached());
  const int32_t enteredOnce = Search().GetEntered().GetCount();
  ASSERT_EQ(0, finder.Search(Mover(5, 5), settings, &targets));
  EXPECT_EQ(4, Search().GetOtherReached());
  EXPECT_GT(Search().GetEntered().GetCount(), enteredOnce);
  // Walled off: none reachable.
  for (int32_t z = 0; z <= 10; ++z) Wall(ms, 15, z);
  EXPECT_FALSE(IsAnyTargetReachable(settings, &finder, Mover(5, 5), &targets));
}

TEST_F(MoveSearchTest, ThePrimaryTargetWinsAndScoresFavourCheapNearTargets) {
  Floor(ms, 0, 0, 40, 10);
  Target(30, 5, 0, false, 100.0f);  // other: never beats a primary
  Target(20, 5, 0, true);
  Target(10, 5, 0, true);
  TKZMovePath path;
  TKZMoveTargetPoint chosen;
  ASSERT_EQ(0, finder.FindPath(Mover(5, 5), settings, &targets, &path, &chosen));
  EXPECT_EQ(chosen.node, (TKZNode{10, 5, 0}));
  // Equal scores: the first listed.
  targets.points.Empty();
  Target(5, 8);
  Target(5, 2);
  ASSERT_EQ(0, finder.FindPath(Mover(5, 5), settings, &targets, &path, &chosen));
  EXPECT_EQ(chosen.node, (TKZNode{5, 8, 0}));
  // Nothing reached: -1, the path emptied and the out record as it was.
  targets.points.Empty();
  Target(100, 100);
  chosen.node = {7, 7, 7};
  chosen.weight = 3.5f;
  chosen.primary = 0;
  EXPECT_EQ(-1, finder.FindPath(Mover(5, 5), settings, &targets, &path, &chosen));
  EXPECT_EQ(path.GetCount(), 0);
  EXPECT_EQ(chosen.node, (TKZNode{7, 7, 7}));
  EXPECT_EQ(chosen.weight, 3.5f);
  EXPECT_EQ(chosen.primary, 0);
}

TEST_F(MoveSearchTest, EqualErrorsTakeTheZStep) {
  Floor(ms, 0, 0, 10, 10);
  TKZNodeList line;
  finder.Search(Mover(0, 0), settings, nullptr);
  ASSERT_TRUE(Search().WalkLine(TKZNode{2, 2, 0}, TKZNode{3, 3, 0}, false, &line));
  ASSERT_EQ(3, line.GetCount());
  EXPECT_EQ(line[1], (TKZNode{2, 3, 0}));
  // A shallow line steps mostly in x.
  line.nodes.Empty();
  ASSERT_TRUE(Search().WalkLine(TKZNode{0, 5, 0}, TKZNode{6, 6, 0}, false, &line));
  EXPECT_EQ(8, line.GetCount());
  // Blocked on the z step: the walk fails.
  Wall(ms, 2, 3);
  EXPECT_FALSE(Search().WalkLine(TKZNode{2, 2, 0}, TKZNode{3, 3, 0}, false, nullptr));
}

TEST_F(MoveSearchTest, ALineAcrossACostlyCellIsNeverClearSoTheCornerBeforeItStays) {
  // An L-shaped room: the straight line from start to goal crosses a costly
  // cell, so the path keeps a corner; without it the path is one line.
  Floor(ms, 0, 0, 20, 20);
  settings.maximumCost = 200;
  auto run = [&](std::vector<TKZNode>* corners) {
    TKZMovePath path;
    ASSERT_EQ(0, finder.FindPath(Mover(2, 2, 0, 0), settings, &targets, &path, nullptr));
    corners->clear();
    for (int32_t i = 0; i < path.GetCount(); ++i)
      if (path.points[i].intermediate == 0 || i == 0) corners->push_back(path.points[i].node);
  };
  Target(12, 2);
  std::vector<TKZNode> straight;
  run(&straight);
  EXPECT_EQ(straight, (std::vector<TKZNode>{{2, 2, 0}, {12, 2, 0}}));
  // Cost 6 on the row between: the search goes round through row 3, and no
  // shortcut may cross the costly cell.
  SetCostly(ms, 7, 2);
  TKZMovePath path;
  ASSERT_EQ(0, finder.FindPath(Mover(2, 2, 0, 0), settings, &targets, &path, nullptr));
  for (int32_t i = 0; i < path.GetCount(); ++i) EXPECT_NE(path.points[i].node, (TKZNode{7, 2, 0}));
  EXPECT_FALSE(Search().LineIsClear(TKZNode{2, 2, 0}, TKZNode{12, 2, 0}));
  EXPECT_TRUE(Search().WalkLine(TKZNode{2, 2, 0}, TKZNode{12, 2, 0}, false, nullptr)) << "walkable, only not clear";
  std::vector<TKZNode> corners;
  run(&corners);
  EXPECT_GT(corners.size(), 2u);
}

TEST_F(MoveSearchTest, PathCostsNeverWrapAboveTheCutOff) {
  // A corridor of costly cells with step 200: the second costs 401, which
  // eight bits would wrap to 145, below a cut-off of 1000.
  Floor(ms, 0, 0, 10, 0);
  for (int32_t x = 1; x <= 10; ++x) SetCostly(ms, x, 0);
  settings.costlyStep = 200;
  settings.maximumCost = 1000;
  TKZNodeList reached;
  ASSERT_EQ(0, finder.FindReachable(Mover(0, 0, 0, 0), settings, &reached));
  EXPECT_EQ(2, reached.GetCount());
  EXPECT_EQ(255, Search().GetCutoff());
  // Below 250 the setting holds as given.
  settings.costlyStep = 6;
  settings.maximumCost = 14;
  reached.nodes.Empty();
  ASSERT_EQ(0, finder.FindReachable(Mover(0, 0, 0, 0), settings, &reached));
  EXPECT_EQ(3, reached.GetCount()) << "1, 7, 13; 19 reaches the cut-off";
}

// The pool hands out blocks of 1024 nodes and takes every node back when
// the next search starts: a search of 1500 nodes makes two blocks, the same
// search again reuses them, each node serving one cell at a time.
TEST_F(MoveSearchTest, SearchNodesComeFromBlocksReusedBySearchAfterSearch) {
  Floor(ms, 0, 0, 99, 99);
  settings.nodeBudget = 1500;
  TKZNodeList first;
  ASSERT_EQ(0, finder.FindReachable(Mover(50, 50, 0, 0), settings, &first));
  EXPECT_EQ(2, Search().GetPoolBlockCount());
  for (int32_t round = 0; round < 3; ++round) {
    TKZNodeList again;
    ASSERT_EQ(0, finder.FindReachable(Mover(50, 50, 0, 0), settings, &again));
    EXPECT_EQ(2, Search().GetPoolBlockCount());
    ASSERT_EQ(first.GetCount(), again.GetCount());
    for (int32_t i = 0; i < first.GetCount(); ++i) ASSERT_EQ(first[i], again[i]) << i;
  }
  const TKZMoveProcessNodeList& entered = Search().GetEntered();
  ASSERT_EQ(1500, entered.GetCount());
  std::set<const TKZMoveProcessNode*> distinct;
  for (int32_t i = 0; i < entered.GetCount(); ++i) {
    const TKZMoveProcessNode* n = entered.GetNode(i);
    distinct.insert(n);
    if (n->parent) {
      EXPECT_TRUE(distinct.count(n->parent)) << "a parent entered before its child";
    }
  }
  EXPECT_EQ(distinct.size(), 1500u);
}

TEST_F(MoveSearchTest, BuildPathToNodeNeedsACellTheLastSearchQueued) {
  Floor(ms, 0, 0, 20, 20);
  Floor(ms, 40, 40, 45, 45);
  ASSERT_EQ(0, finder.Search(Mover(5, 5), settings, nullptr));
  TKZMovePath path;
  EXPECT_EQ(-1, BuildPathToNode(&ms, TKZNode{42, 42, 0}, &path)) << "another island";
  EXPECT_EQ(-1, BuildPathToNode(&ms, TKZNode{100, 100, 0}, &path)) << "no cell";
  ASSERT_EQ(0, BuildPathToNode(&ms, TKZNode{9, 5, 0}, &path));
  EXPECT_EQ(path.points[0].node, (TKZNode{5, 5, 0}));
  EXPECT_EQ(path.points[path.GetCount() - 1].node, (TKZNode{9, 5, 0}));
  EXPECT_EQ(5, path.GetCount());
}

TEST_F(MoveSearchTest, FootprintBitsAndMasksSteerTheSearch) {
  Floor(ms, 0, 0, 20, 20);
  // A blocked column with one gap; marks A open a blocked cell again.
  TKZCellAttributes blocked;
  blocked.footprintBlocked = 1;
  for (int32_t z = 0; z <= 20; ++z)
    if (z != 15) ms.SetCellAttributes(TKZNode{10, z, 0}, kCellAttrFootprint, blocked);
  Target(15, 5);
  TKZMovePath path;
  ASSERT_EQ(0, finder.FindPath(Mover(5, 5, 0, 0), settings, &targets, &path, nullptr));
  bool throughGap = false;
  for (int32_t i = 0; i < path.GetCount(); ++i) {
    EXPECT_TRUE(path.points[i].node.x != 10 || path.points[i].node.z == 15);
    throughGap |= path.points[i].node == TKZNode{10, 15, 0};
  }
  EXPECT_TRUE(throughGap);
  ms.GetCellUnchecked(TKZNode{10, 5, 0}).cell[0] |= kCellMarkA;
  ASSERT_EQ(0, finder.FindPath(Mover(5, 5, 0, 0), settings, &targets, &path, nullptr));
  ASSERT_EQ(11, path.GetCount());
  for (int32_t i = 0; i < path.GetCount(); ++i) EXPECT_EQ(5, path.points[i].node.z) << "straight through the marked cell";
}

// --- Properties on generated grids -----------------------------------------------

// Rooms of random walls over layer 0 with a river at x 60-63 that only a
// three-wide bridge on layer 1 crosses (deck x 58-65, transit ends 57 and 66).
void Generate(TKZMoveSystem& ms, uint32_t seed, int percent) {
  std::mt19937 random(seed);
  ms.BeginLoading();
  Floor(ms, 0, 0, 127, 127);
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 0; x < 128; ++x)
      if (static_cast<int>(random() % 100) < percent) Wall(ms, x, z);
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 60; x <= 63; ++x) Wall(ms, x, z);
  for (int32_t z = 59; z <= 63; ++z)
    for (int32_t x = 55; x <= 68; ++x)
      if (x < 60 || x > 63) Write(ms, x, z, 0, true, 0x0F);
  for (int32_t z = 60; z <= 62; ++z) {
    for (int32_t x = 58; x <= 65; ++x) Write(ms, x, z, 1, true, 0x0F);
    Write(ms, 57, z, 1, false, 0x02 | 0x10, 0);
    Write(ms, 66, z, 1, false, 0x01 | 0x10, 0);
    Write(ms, 57, z, 0, true, 0x0F | 0x10, 1);
    Write(ms, 66, z, 0, true, 0x0F | 0x10, 1);
  }
  ms.EndLoading();
}

// One step of a walk from p to q: a connected neighbour, through a transit
// neighbour's link, through the own link to a transit partner's neighbour,
// or the own link alone.
bool OneStep(TKZMoveSystem& ms, const TKZNode& p, const TKZNode& q) {
  TKZCellRef ref;
  if (!ms.GetCell(p, &ref)) return false;
  using Step = TKZCellRef (*)(const TKZCellRef&);
  const Step steps[4] = {&TKZMoveSystem::West, &TKZMoveSystem::East, &TKZMoveSystem::North, &TKZMoveSystem::South};
  const uint32_t connect[4] = {kCellConnectWest, kCellConnectEast, kCellConnectNorth, kCellConnectSouth};
  auto is = [&](const TKZCellRef& r) { return r && TKZMoveSystem::NodeOfCell(r) == q; };
  for (int d = 0; d < 4; ++d) {
    if (!(*ref.cell & connect[d])) continue;
    const TKZCellRef n = steps[d](ref);
    if (is(n)) return true;
    if (n && (*n.cell & kCellTransit) && (*n.cell & kCellMutualLink) && is(TKZMoveSystem::LinkPartner(n))) return true;
  }
  if (*ref.cell & kCellMutualLink) {
    const TKZCellRef partner = TKZMoveSystem::LinkPartner(ref);
    if (is(partner)) return true;
    if (partner && (*partner.cell & kCellTransit))
      for (int d = 0; d < 4; ++d)
        if ((*partner.cell & connect[d]) && is(steps[d](partner))) return true;
  }
  return false;
}

TEST_F(MoveSearchTest, GeneratedGridsGiveStepwisePathsThatRepeatAndLeaveNoMarks) {
  int found = 0, crossed = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const int percent = static_cast<int>(seed % 3) * 15;
    ms.Init(128, 128);
    Generate(ms, seed, percent);
    std::mt19937 random(seed * 7919u);
    for (int run = 0; run < 6; ++run) {
      const int32_t size = static_cast<int32_t>(random() % 3);
      TKZMoverInfo mover = Mover(2 + random() % 50, 2 + random() % 124, 0, size);
      targets.points.Empty();
      Target(70 + random() % 50, 2 + random() % 124);
      Target(2 + random() % 50, 2 + random() % 124, 0, false);
      if (!ms.NodeFitsCreatureSize(mover.start, size, mover.exclude, mover.include)) continue;
      settings.nodeBudget = 8192;
      settings.maximumCost = 249;
      TKZMovePath first, second;
      TKZMoveTargetPoint chosen;
      if (finder.FindPath(mover, settings, &targets, &first, &chosen) != 0) continue;
      ++found;
      ASSERT_EQ(0, finder.FindPath(mover, settings, &targets, &second, &chosen));
      ASSERT_EQ(Nodes(first), Nodes(second)) << "seed " << seed;
      ASSERT_EQ(first.points[0].node, mover.start);
      ASSERT_EQ(first.points[first.GetCount() - 1].node, chosen.node);
      bool onBridge = false;
      for (int32_t i = 0; i < first.GetCount(); ++i) {
        const TKZNode& n = first.points[i].node;
        onBridge |= n.layer == 1;
        if (i > 0) {
          ASSERT_TRUE(ms.NodeFitsCreatureSize(n, size, mover.exclude, mover.include))
              << "seed " << seed << " cell " << n.x << "," << n.z << "," << n.layer;
        }
        if (i + 1 < first.GetCount()) {
          ASSERT_TRUE(OneStep(ms, n, first.points[i + 1].node))
              << "seed " << seed << " from " << n.x << "," << n.z << "," << n.layer << " to "
              << first.points[i + 1].node.x << "," << first.points[i + 1].node.z;
        }
      }
      crossed += onBridge ? 1 : 0;
    }
    // A search from a walled-in cell leaves only its own marks.
    Wall(ms, 0, 0);
    Wall(ms, 1, 0);
    Wall(ms, 0, 1);
    Write(ms, 0, 0, 0, true, 0);
    finder.Search(Mover(0, 0, 0, 0), settings, nullptr);
    for (int32_t layer = 0; layer <= 1; ++layer)
      for (int32_t z = 0; z < 128; ++z)
        for (int32_t x = 0; x < 128; ++x) {
          TKZCellRef ref;
          if (!ms.GetCell(TKZNode{x, z, layer}, &ref)) continue;
          const uint32_t marks = *ref.cell & (kCellSearchEntered | kCellSearchQueued | kCellLineMark | kCellListed);
          ASSERT_EQ(marks, (x == 0 && z == 0 && layer == 0) ? (kCellSearchEntered | kCellSearchQueued) : 0u)
              << "seed " << seed << " " << x << "," << z << "," << layer;
        }
    EXPECT_EQ(0, Search().GetLineMarkCount());
  }
  EXPECT_GT(found, 30);
  EXPECT_GT(crossed, 10);
}

// Everything a search leaves that a caller can ask for: the entered cells in
// order with their costs, the queued cells, the counts and the cut-off.
struct SearchRecord {
  std::vector<std::pair<TKZNode, int32_t>> entered;
  std::vector<TKZNode> queued;
  int32_t primary = 0, other = 0, cutoff = 0;
  bool operator==(const SearchRecord&) const = default;
};
SearchRecord Record(TKZMoveSearch& search) {
  SearchRecord r;
  const TKZMoveProcessNodeList& entered = search.GetEntered();
  for (int32_t i = 0; i < entered.GetCount(); ++i) {
    const TKZMoveProcessNode* n = entered.GetNode(i);
    r.entered.push_back({TKZMoveSystem::NodeOfCell(n->Ref()), n->cost});
    if (*n->cell & kCellSearchQueued) r.queued.push_back(TKZMoveSystem::NodeOfCell(n->Ref()));
  }
  r.primary = search.GetPrimaryReached();
  r.other = search.GetOtherReached();
  r.cutoff = search.GetCutoff();
  return r;
}
std::vector<std::pair<TKZNode, uint8_t>> Points(const TKZMovePath& path) {
  std::vector<std::pair<TKZNode, uint8_t>> out;
  for (int32_t i = 0; i < path.GetCount(); ++i) out.push_back({path.points[i].node, path.points[i].intermediate});
  return out;
}

// FindPath stops searching once every target cell was entered; its path and
// choice, and everything asked of the search afterwards, are those of the
// search run to its end (Search, then the best target's path by hand).
TEST_F(MoveSearchTest, FindPathPausesOnceEveryTargetIsEnteredAndAnswersAsTheWholeSearch) {
  int paused = 0, compared = 0;
  for (uint32_t seed = 1; seed <= 9; ++seed) {
    ms.Init(128, 128);
    Generate(ms, seed, static_cast<int>(seed % 3) * 15);
    std::mt19937 random(seed * 31u);
    for (int run = 0; run < 8; ++run) {
      const int32_t size = static_cast<int32_t>(random() % 3);
      const TKZMoverInfo mover = Mover(2 + random() % 124, 2 + random() % 124, 0, size);
      targets.points.Empty();
      Target(2 + random() % 124, 2 + random() % 124);
      if (run % 2) Target(2 + random() % 124, 2 + random() % 124, 0, false, 1.5f);
      if (!ms.NodeFitsCreatureSize(mover.start, size, mover.exclude, mover.include)) continue;
      settings.nodeBudget = run % 4 < 2 ? 8192 : 1024;
      settings.maximumCost = 249;
      // The whole search first.
      ASSERT_EQ(0, finder.Search(mover, settings, &targets));
      TKZMoveSearch& search = Search();
      const SearchRecord whole = Record(search);
      TKZMovePath wholePath;
      const int32_t best = search.SelectBestTarget();
      if (best >= 0) {
        ASSERT_EQ(0, search.BuildMovePath(static_cast<const TKZMoveProcessNode*>(
                                              search.GetTargets().targets[best].searchNode), &wholePath));
      }
      TKZMovePath path;
      TKZMoveTargetPoint chosen;
      const int32_t found = finder.FindPath(mover, settings, &targets, &path, &chosen);
      paused += search.IsPaused() ? 1 : 0;
      ASSERT_EQ(found, best >= 0 ? 0 : -1) << "seed " << seed << " run " << run;
      ASSERT_EQ(Points(path), Points(wholePath)) << "seed " << seed << " run " << run;
      if (best >= 0) {
        EXPECT_EQ(chosen.node, search.GetTargets().targets[best].point.node);
      }
      ASSERT_TRUE(Record(search) == whole) << "seed " << seed << " run " << run;
      EXPECT_FALSE(search.IsPaused());
      ++compared;
    }
  }
  EXPECT_GE(compared, 30);
  EXPECT_GE(paused, 8);
}

// Cells written while a search is paused: the search first runs to its end
// on the cells it started on; a path to a cell it queued is still built.
TEST_F(MoveSearchTest, CellWritesDuringAPauseComeAfterTheWholeSearch) {
  Floor(ms, 0, 0, 99, 99);
  settings.nodeBudget = 8192;
  Target(30, 30);
  ASSERT_EQ(0, finder.Search(Mover(26, 30), settings, &targets));
  const SearchRecord whole = Record(Search());
  TKZMovePath wholePath;
  ASSERT_EQ(0, BuildPathToNode(&ms, TKZNode{27, 33, 0}, &wholePath));

  struct Write {
    const char* name;
    void (*write)(TKZMoveSystem&);
  } writes[] = {
      {"walls", [](TKZMoveSystem& m) { for (int32_t x = 20; x <= 40; ++x) Wall(m, x, 36); }},
      {"closed", [](TKZMoveSystem& m) { for (int32_t x = 20; x <= 40; ++x) m.SetCellOpen(TKZNode{x, 36, 0}, false); }},
      {"footprints", [](TKZMoveSystem& m) {
         TKZFootPrintSessionControler session;
         session.Init(nullptr, &m);
         TKZNodeList row;
         for (int32_t x = 20; x <= 40; ++x) row.Add(TKZNode{x, 36, 0});
         session.MarkNodesBlocked(row);
       }},
  };
  for (const Write& w : writes) {
    ms.Init(128, 128);
    Floor(ms, 0, 0, 99, 99);
    TKZMovePath path;
    ASSERT_EQ(0, finder.FindPath(Mover(26, 30), settings, &targets, &path, nullptr));
    ASSERT_TRUE(Search().IsPaused()) << w.name << ": a target four cells away";
    w.write(ms);
    EXPECT_FALSE(Search().IsPaused()) << w.name;
    EXPECT_TRUE(Record(Search()) == whole) << w.name;
    TKZMovePath after;
    ASSERT_EQ(0, BuildPathToNode(&ms, TKZNode{27, 33, 0}, &after)) << w.name;
  }
}

// A dropped search is not run out: it reads as a search that entered
// nothing, leaves no mark in the cells, and the next search is as before.
TEST_F(MoveSearchTest, ADroppedPausedSearchIsNotRunOutAndLeavesNoMarks) {
  Floor(ms, 0, 0, 99, 99);
  settings.nodeBudget = 8192;
  Target(30, 30);
  TKZMovePath first;
  ASSERT_EQ(0, finder.FindPath(Mover(26, 30), settings, &targets, &first, nullptr));
  ASSERT_TRUE(Search().IsPaused());
  Search().Drop();
  EXPECT_FALSE(Search().IsPaused());
  EXPECT_EQ(Search().GetEntered().GetCount(), 0);
  EXPECT_EQ(Search().GetTargets().GetCount(), 0);
  EXPECT_EQ(Search().GetPrimaryReached() + Search().GetOtherReached(), 0);
  TKZMovePath none;
  EXPECT_EQ(BuildPathToNode(&ms, TKZNode{27, 30, 0}, &none), -1);
  for (int32_t z = 0; z <= 99; ++z)
    for (int32_t x = 0; x <= 99; ++x) {
      TKZCellRef cell;
      ASSERT_TRUE(ms.GetCell(TKZNode{x, z, 0}, &cell));
      ASSERT_EQ(*cell.cell & (kCellSearchEntered | kCellSearchQueued | kCellListed | kCellLineMark), 0u) << x << "," << z;
    }
  TKZMovePath again;
  ASSERT_EQ(0, finder.FindPath(Mover(26, 30), settings, &targets, &again, nullptr));
  EXPECT_EQ(Points(again), Points(first));
}

}  // namespace
