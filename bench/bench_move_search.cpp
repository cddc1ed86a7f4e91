// The grid path search (TKZMoveFinder::FindPath) on generated grids of 512 x
// 512 and 2,048 x 2,048 nodes (open, 20 % and 35 % walls, rooms joined by
// doors, a river crossed only by a two-layer bridge) with fixed start and
// goal pairs 5-60 m apart, size classes 0-3 and budgets 1,024 and 8,192,
// against a textbook A* with std::priority_queue over the same cells, step
// costs, mask test and fit test, measured in the same run. Then 100 path
// requests, each inside its own footprint session with 50 entities within
// 20 m, on the full-size map, against the same sessions around the A*.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/World/KZWorld.h"

namespace {

// The values are also the benchmarks' second argument and part of the map's random seed, so a new
// order gives other maps. SearchArgs runs each value below kKindCount, which must stay last.
enum Kind { kOpen, kWalls20, kWalls35, kRooms, kBridge, kKindCount };

// A wall is written as a cell that is not walkable and has no links; its open attribute stays 1
// like any other cell's.
void Write(TKZMoveSystem& ms, int32_t x, int32_t z, int32_t layer, bool walkable, uint32_t links, int32_t linkLayer) {
  TKZCellAttributes a;
  a.walkable = walkable ? 1 : 0;
  a.open = 1;
  a.linkBits = links;
  a.linkLayer = static_cast<uint8_t>(linkLayer);
  ms.SetCellAttributes(TKZNode{x, z, layer}, kCellAttrFieldWriter, a);
}

struct Map {
  int32_t side = 0;
  TKZMoveSystem ms;
  // At most 16 start and goal pairs for each size class, and none at all where the class fits
  // nowhere.
  std::vector<std::pair<TKZNode, TKZNode>> pairs[4];  // per size class
};

// Writes the whole ground layer, then the bridge if there is one, and picks the pairs last, since
// their fit tests read the finished cells. The fixed seeds give the same map and pairs on every
// run.
void Build(Map* map, int32_t side, Kind kind) {
  TKZMoveSystem& ms = map->ms;
  map->side = side;
  ms.Init(side, side);
  ms.BeginLoading();
  std::mt19937 random(1234u + static_cast<uint32_t>(kind));
  const int percent = kind == kWalls20 ? 20 : kind == kWalls35 ? 35 : 0;
  const int32_t mid = side / 2;
  for (int32_t z = 0; z < side; ++z)
    for (int32_t x = 0; x < side; ++x) {
      bool wall = percent > 0 && static_cast<int>(random() % 100) < percent;
      // Wall lines run every 24 nodes both ways, each with a door three nodes wide at offsets 10
      // to 12. At x = 48, z = 35 the offset is 11, so the node is open; z = 40 has offset 16 and
      // is wall.
      if (kind == kRooms) wall = ((x % 24 == 0) && (z % 24 < 10 || z % 24 > 12)) || ((z % 24 == 0) && (x % 24 < 10 || x % 24 > 12));
      // The river is four nodes wide and runs the full height of the map, so the deck is the only
      // way across.
      if (kind == kBridge) wall = x >= mid - 2 && x <= mid + 1;
      Write(ms, x, z, 0, !wall, wall ? 0 : 0x0F, 0);
    }
  if (kind == kBridge) {
    // Deck on layer 1 over the river, seven wide, transit ends with links down.
    for (int32_t z = mid - 3; z <= mid + 3; ++z) {
      for (int32_t x = mid - 4; x <= mid + 3; ++x) Write(ms, x, z, 1, true, 0x0F, 0);
      // Each end of the deck is a pair of cells at the same x and z, one per layer, and each names
      // the other's layer. The ground cells written here replace those of the first pass.
      Write(ms, mid - 5, z, 1, false, 0x02 | 0x10, 0);
      Write(ms, mid + 4, z, 1, false, 0x01 | 0x10, 0);
      Write(ms, mid - 5, z, 0, true, 0x0F | 0x10, 1);
      Write(ms, mid + 4, z, 0, true, 0x0F | 0x10, 1);
    }
  }
  ms.EndLoading();
  // Sixteen passable pairs 10-120 nodes (5-60 m) apart per size class, near
  // the middle (the bridge map's pairs lie on both banks).
  for (int32_t size = 0; size < 4; ++size) {
    // A generator per size class keeps one class's pairs independent of how many tries another
    // class took.
    std::mt19937 pick(99u + static_cast<uint32_t>(size));
    // The limit on tries ends the search on maps where hardly any node fits the class; the list
    // then stays short or empty.
    for (int tries = 0; map->pairs[size].size() < 16 && tries < 100000; ++tries) {
      const int32_t d = 10 + static_cast<int32_t>(pick() % 111);
      TKZNode a{mid - 60 + static_cast<int32_t>(pick() % 120), mid - 60 + static_cast<int32_t>(pick() % 120), 0};
      // Each axis moves by half of d, so the two ends are about d steps apart: d = 120 gives 60
      // and 60. No end lies more than 120 nodes from the middle on either axis, so even the 512
      // map needs no bounds check.
      TKZNode b{a.x + (static_cast<int32_t>(pick() % 2) ? d : -d) / 2, a.z + (static_cast<int32_t>(pick() % 2) ? d : -d) / 2, 0};
      if (kind == kBridge) {
        a.x = mid - 8 - static_cast<int32_t>(pick() % 40);
        b.x = mid + 8 + static_cast<int32_t>(pick() % 40);
        b.z = a.z;
      }
      // Only the two ends are tested, not that a way joins them, so a search may still fail on a
      // listed pair.
      if (!ms.NodeFitsCreatureSize(a, size, kCellDeepWater | kCellFootprintBlocked, kCellOpen)) continue;
      if (!ms.NodeFitsCreatureSize(b, size, kCellDeepWater | kCellFootprintBlocked, kCellOpen)) continue;
      map->pairs[size].push_back({a, b});
    }
  }
}

// Builds a map on its first request and keeps it until the program ends. Callers ask before their
// timed loop, so the building is not measured.
Map* GetMap(int32_t side, int kind) {
  static std::map<std::pair<int32_t, int>, std::unique_ptr<Map>> maps;
  std::unique_ptr<Map>& slot = maps[{side, kind}];
  if (!slot) {
    slot = std::make_unique<Map>();
    Build(slot.get(), side, static_cast<Kind>(kind));
  }
  return slot.get();
}

// Textbook A*: g + h in a binary heap, closed and best-g arrays, neighbours
// through connect bits and mutual links as the grid search steps.
class AStar {
 public:
  explicit AStar(TKZMoveSystem* ms, int32_t side) : ms_(ms), side_(side) {
    // One entry per node on each of two layers, INT32_MAX meaning not reached yet. For a side of
    // 2,048 that is 8,388,608 entries.
    best_.assign(static_cast<size_t>(side) * side * 2, INT32_MAX);
  }
  // The cells expanded by the last Find.
  int32_t Expanded() const { return expanded_; }
  // The number of path cells, 0 when the goal was not reached.
  int32_t Find(const TKZNode& start, const TKZNode& goal, int32_t size, int32_t budget) {
    // Only the entries the last search wrote are put back; refilling the whole array would
    // outweigh a short search.
    for (size_t i : touched_) best_[i] = INT32_MAX;
    touched_.clear();
    parents_.clear();
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    TKZCellRef s;
    if (!ms_->GetCell(start, &s)) return 0;
    Push(open, s, 0, -1, goal);
    expanded_ = 0;
    // The budget counts expanded cells. Outdated heap entries skipped below do not use it up.
    while (!open.empty() && expanded_ < budget) {
      const Entry e = open.top();
      open.pop();
      // The heap cannot lower an entry's cost, so a cheaper way to a cell is pushed as a second
      // entry. The dearer one surfaces later and is dropped here.
      if (e.g > best_[e.index]) continue;
      ++expanded_;
      const TKZCellRef ref = refs_[e.slot];
      const TKZNode at = TKZMoveSystem::NodeOfCell(ref);
      if (at == goal) {
        int32_t n = 0;
        // Follows the parents back to the start, whose parent is -1. Both ends count, so a start
        // equal to the goal gives 1.
        for (int32_t p = e.slot; p >= 0; p = parents_[p]) ++n;
        return n;
      }
      // Pushes a neighbour if the mover may stand on it. Transit cells are refused because they
      // are only passed through on the way to their partner. Size class 0 is settled by the masks
      // alone, and a costly cell counts as six steps.
      auto consider = [&](const TKZCellRef& n) {
        if (!n || (*n.cell & kCellTransit)) return;
        if (!CellPassesMasks(*n.cell, kExclude, kCellOpen)) return;
        if (size != 0 && !ms_->CellFitsCreatureSize(n, size, kExclude, kCellOpen)) return;
        Push(open, n, e.g + ((*n.cell & kCellCostly) ? 6 : 1), e.slot, goal);
      };
      // The three tables share one order: west, east, north, south. kFacing holds the opposite
      // direction, the bit with which a neighbour points back.
      static constexpr uint32_t kConnect[4] = {kCellConnectWest, kCellConnectEast, kCellConnectNorth, kCellConnectSouth};
      static constexpr uint32_t kFacing[4] = {kCellConnectEast, kCellConnectWest, kCellConnectSouth, kCellConnectNorth};
      TKZCellRef (*steps[4])(const TKZCellRef&) = {&TKZMoveSystem::West, &TKZMoveSystem::East, &TKZMoveSystem::North,
                                                   &TKZMoveSystem::South};
      for (int d = 0; d < 4; ++d) {
        if (!(*ref.cell & kConnect[d])) continue;
        const TKZCellRef n = steps[d](ref);
        // A step onto a transit cell lands on its partner on the other layer for the price of one
        // step; without a mutual link it leads nowhere.
        if (n && (*n.cell & kCellTransit)) {
          if (*n.cell & kCellMutualLink) consider(TKZMoveSystem::LinkPartner(n));
        } else {
          consider(n);
        }
      }
      // The way in the other direction: from a cell whose partner is a transit cell, the partner's
      // neighbours are one step away. On the bridge map this leads from the ground at mid - 5 to
      // the deck at mid - 4. The neighbour's own bit must face back to the transit cell.
      if (*ref.cell & kCellMutualLink) {
        const TKZCellRef p = TKZMoveSystem::LinkPartner(ref);
        if (p && (*p.cell & kCellTransit))
          for (int d = 0; d < 4; ++d) {
            const TKZCellRef n = steps[d](p);
            if (n && (*n.cell & kFacing[d])) consider(n);
          }
      }
    }
    // An emptied heap and a spent budget both end here, so the caller cannot tell them apart.
    return 0;
  }

 private:
  static constexpr uint32_t kExclude = kCellDeepWater | kCellFootprintBlocked;
  struct Entry {
    int32_t f, g;
    size_t index;
    int32_t slot;
    // With std::greater the smallest f comes out first. On a tie the larger g wins, the entry
    // further along: f 20 with g 15 is taken before f 20 with g 8.
    bool operator>(const Entry& o) const { return f > o.f || (f == o.f && g < o.g); }
  };
  // Records a way to a cell if it is cheaper than the best so far. Slots are only appended during
  // a search, so the parent numbers stay valid when a cell is pushed again.
  void Push(std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>& open, const TKZCellRef& ref, int32_t g,
            int32_t parent, const TKZNode& goal) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(ref);
    // Layer, then row, then column: with side 512, x 3, z 2 on layer 1 gives (512 + 2) * 512 + 3 =
    // 263,171.
    const size_t index = (static_cast<size_t>(n.layer & 1) * side_ + n.z) * side_ + n.x;
    if (g >= best_[index]) return;
    // True only at a cell's first push in this search, so each index is listed once.
    if (best_[index] == INT32_MAX) touched_.push_back(index);
    best_[index] = g;
    // The larger of the two axis distances, plus 5 when the layers differ: 10 by 4 nodes gives 10,
    // or 15 across layers.
    const int32_t h = std::max(std::abs(n.x - goal.x), std::abs(n.z - goal.z)) + (n.layer != goal.layer ? 5 : 0);
    // Keeps refs_ in step with parents_. Find clears only parents_, so the first push of a search
    // also cuts off the old cells here.
    refs_.resize(parents_.size() + 1);
    refs_[parents_.size()] = ref;
    parents_.push_back(parent);
    open.push(Entry{g + h, g, index, static_cast<int32_t>(parents_.size() - 1)});
  }
  TKZMoveSystem* ms_;
  int32_t side_;
  int32_t expanded_ = 0;
  std::vector<int32_t> best_;
  std::vector<size_t> touched_;
  std::vector<int32_t> parents_;
  std::vector<TKZCellRef> refs_;
};

// Args: side, kind, size class, budget.
// A map and size class without a start and goal pair (walls everywhere the
// mover fits) has nothing to measure.
bool SkipWithoutPairs(benchmark::State& state, const std::vector<std::pair<TKZNode, TKZNode>>& pairs) {
  if (!pairs.empty()) return false;
  state.SkipWithError("no start and goal pair fits this size class");
  return true;
}

void BM_FindPath(benchmark::State& state) {
  Map* map = GetMap(static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)));
  const int32_t size = static_cast<int32_t>(state.range(2));
  TKZMoveFinder finder;
  finder.moveSystem = &map->ms;
  TKZMoveSearchSettings settings;
  settings.nodeBudget = static_cast<int32_t>(state.range(3));
  TKZMovePath path;
  TKZMoveTargetList targets;
  size_t i = 0, found = 0, paused = 0;
  // Leaving here also keeps the modulo in the loop from dividing by zero on an empty list.
  if (SkipWithoutPairs(state, map->pairs[size])) return;
  for (auto _ : state) {
    const auto& pair = map->pairs[size][i++ % map->pairs[size].size()];
    TKZMoverInfo mover;
    mover.start = pair.first;
    mover.size = size;
    // The lists are reused between iterations and emptied first, so that each search has exactly
    // one goal.
    targets.points.Empty();
    TKZMoveTargetPoint goal;
    goal.node = pair.second;
    targets.Add(goal);
    path.points.Empty();
    found += finder.FindPath(mover, settings, &targets, &path, nullptr) == 0 ? 1 : 0;
    // Asking for the entered list would run a paused search to its end.
    paused += map->ms.GetSearch().IsPaused() ? 1 : 0;
    benchmark::DoNotOptimize(path.GetCount());
  }
  // Averaged over the iterations: 0.75 means that three of four searches returned 0, which counts
  // as found.
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  state.counters["paused"] = benchmark::Counter(static_cast<double>(paused), benchmark::Counter::kAvgIterations);
}

// Takes the pairs in the same order as BM_FindPath, with the same size class and budget, so equal
// arguments can be compared line by line.
void MoveSearchBM_TextbookAStarReference(benchmark::State& state) {
  Map* map = GetMap(static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)));
  const int32_t size = static_cast<int32_t>(state.range(2));
  AStar astar(&map->ms, map->side);
  size_t i = 0, found = 0, expanded = 0;
  if (SkipWithoutPairs(state, map->pairs[size])) return;
  for (auto _ : state) {
    const auto& pair = map->pairs[size][i++ % map->pairs[size].size()];
    found += astar.Find(pair.first, pair.second, size, static_cast<int32_t>(state.range(3))) > 0 ? 1 : 0;
    expanded += static_cast<size_t>(astar.Expanded());
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  state.counters["expanded"] = benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kAvgIterations);
}

void SearchArgs(benchmark::internal::Benchmark* b) {
  for (int64_t side : {512, 2048})
    for (int64_t kind = 0; kind < kKindCount; ++kind)
      for (int64_t size = 0; size < 4; ++size)
        for (int64_t budget : {1024, 8192}) {
          // This leaves 40 argument sets for side 512 and 20 for side 2,048.
          if (side == 2048 && (size == 2 || size == 3)) continue;  // the middle of both maps is alike
          b->Args({side, kind, size, budget});
        }
}
BENCHMARK(BM_FindPath)->Apply(SearchArgs);
BENCHMARK(MoveSearchBM_TextbookAStarReference)->Apply(SearchArgs);

// --- 100 requests, each in its own footprint session ------------------------------

class Obstacle : public TKZLocalEntity {
 public:
  // Marks just the one cell the entity stands on, and nothing when its node has no cell.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    TKZCellRef cell;
    if (!session->moveSystem->GetCell(GetNode(), &cell)) return;
    TKZMoveNodeList cells;
    cells.Add(cell);
    session->MarkFootprintNodes(cells, 1);
  }
};

// What both session benchmarks share: the entities stay in the world and on the map between runs,
// while their marks last for one request only.
struct Session {
  TERef world;
  std::vector<TERef> entities;
  TKZFootPrintSessionControler controller;
  Map* map = nullptr;
};

Session* GetSession() {
  static Session* session = [] {
    auto* s = new Session;
    // The same map object the searches of side 2,048 with 20 % walls use, so a mark left behind
    // would change their results too.
    s->map = GetMap(2048, kWalls20);
    s->world.Adopt(new TKZWorld);
    TKZWorld& world = *s->world.As<TKZWorld>();
    world.GetEntityManager().GetEntityOctree().SetupGrid(64, 4, {0, -64, 0}, {1024, 64, 1024});
    s->controller.Init(&world, &s->map->ms);
    std::mt19937 random(7);
    const int32_t mid = 1024;
    for (int i = 0; i < 50; ++i) {
      auto* e = new Obstacle;
      s->entities.emplace_back(e);
      // Gives up the reference from new; the one in the list keeps the entity alive.
      e->Release();
      e->nodeX = mid - 40 + static_cast<int32_t>(random() % 80);
      e->nodeZ = mid - 40 + static_cast<int32_t>(random() % 80);
      e->nodeLayer = 0;
      // Nodes are 0.5 m wide and the sphere sits in the middle of its node: node 1,024 gives
      // 512.25.
      e->boundingSphere = {{e->nodeX * 0.5f + 0.25f, 0.0f, e->nodeZ * 0.5f + 0.25f}, 0.5f};
      world.GetEntityManager().GetEntityOctree().InsertEntity(e);
    }
    return s;
  }();
  return session;
}

// One iteration is all 100 requests, so the reported time is for the hundred. With fewer than 100
// pairs the list is gone through again.
void BM_HundredRequestsInFootprintSessions(benchmark::State& state) {
  Session* s = GetSession();
  if (SkipWithoutPairs(state, s->map->pairs[1])) return;
  TKZMoveFinder finder;
  finder.moveSystem = &s->map->ms;
  TKZMoveSearchSettings settings;
  TKZMovePath path;
  TKZMoveTargetList targets;
  for (auto _ : state) {
    for (int r = 0; r < 100; ++r) {
      const auto& pair = s->map->pairs[1][static_cast<size_t>(r) % s->map->pairs[1].size()];
      TKZFootprintRequest request;
      // The marks must be set before the search and cleared after it, or the next request would
      // start among old ones. The sphere of 20 m around 512 covers 40 nodes to each side of node
      // 1,024.
      s->controller.ApplyFootprintSession(TRESphere{{1024 * 0.5f, 0.0f, 1024 * 0.5f}, 20.0f}, request);
      TKZMoverInfo mover;
      mover.start = pair.first;
      targets.points.Empty();
      TKZMoveTargetPoint goal;
      goal.node = pair.second;
      targets.Add(goal);
      path.points.Empty();
      benchmark::DoNotOptimize(finder.FindPath(mover, settings, &targets, &path, nullptr));
      s->controller.ClearFootprintNodeMarks();
    }
  }
}
BENCHMARK(BM_HundredRequestsInFootprintSessions)->Unit(benchmark::kMicrosecond);

void BM_HundredRequestsTextbookAStarReference(benchmark::State& state) {
  Session* s = GetSession();
  if (SkipWithoutPairs(state, s->map->pairs[1])) return;
  AStar astar(&s->map->ms, s->map->side);
  for (auto _ : state) {
    for (int r = 0; r < 100; ++r) {
      const auto& pair = s->map->pairs[1][static_cast<size_t>(r) % s->map->pairs[1].size()];
      TKZFootprintRequest request;
      // Opens and clears the same sessions as the benchmark above, so the two times differ by the
      // searches alone.
      s->controller.ApplyFootprintSession(TRESphere{{1024 * 0.5f, 0.0f, 1024 * 0.5f}, 20.0f}, request);
      benchmark::DoNotOptimize(astar.Find(pair.first, pair.second, 1, 1024));
      s->controller.ClearFootprintNodeMarks();
    }
  }
}
BENCHMARK(BM_HundredRequestsTextbookAStarReference)->Unit(benchmark::kMicrosecond);

}  // namespace
