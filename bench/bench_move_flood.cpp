// Fit tests and reachable-node collection on the move system's cells of a
// 512 x 512-node open grid, against a plain breadth-first scan with a
// visited array over the same cells (four-way steps through open cells,
// ring by ring, the same step count).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kz/Grid/KZMoveSystem.h"

namespace {

// The floods start at node 256, 256, so the reference's 16 rings stay between 240 and 272 and
// never reach the grid's edge.
constexpr int32_t kMoveFloodSide = 512;

// Builds the grid on the first call and returns the same one ever after. It is never freed, and
// all benchmarks here share it, so none of them may change its cells.
TKZMoveSystem* Grid() {
  static TKZMoveSystem* grid = [] {
    auto* ms = new TKZMoveSystem();
    ms->Init(kMoveFloodSide, kMoveFloodSide);
    ms->BeginLoading();
    TKZCellAttributes a;
    a.walkable = 1;
    a.open = 1;
    a.linkBits = 0x0F;
    for (int32_t z = 0; z < kMoveFloodSide; ++z)
      for (int32_t x = 0; x < kMoveFloodSide; ++x) ms->SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, a);
    ms->EndLoading();
    return ms;
  }();
  return grid;
}

void BM_CellFitsCreatureSize(benchmark::State& state) {
  TKZMoveSystem* ms = Grid();
  const int32_t size = static_cast<int32_t>(state.range(0));
  TKZCellRef ref;
  // Looked up once before the timed loop, so that the loop measures the fit test alone.
  ms->GetCell(TKZNode{kMoveFloodSide / 2, kMoveFloodSide / 2, 0}, &ref);
  for (auto _ : state) benchmark::DoNotOptimize(ms->CellFitsCreatureSize(ref, size, kCellDeepWater, kCellOpen));
}
BENCHMARK(BM_CellFitsCreatureSize)->DenseRange(0, 3);

void BM_CollectReachableNodes(benchmark::State& state) {
  TKZMoveSystem* ms = Grid();
  TKZMoveSystem::ReachParams params;
  params.steps = 16;
  std::vector<TKZNode> out;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later iterations do not pay for its growth again.
    out.clear();
    ms->CollectReachableNodes(TKZNode{kMoveFloodSide / 2, kMoveFloodSide / 2, 0}, &out, params);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CollectReachableNodes);

// A stroll's search: the rings of 5 to 15 steps around home.
void BM_StrollReachableNodes(benchmark::State& state) {
  TKZMoveSystem* ms = Grid();
  TKZMoveSystem::ReachParams params;
  params.innerRings = 5;
  params.steps = 15;
  std::vector<TKZNode> out;
  for (auto _ : state) {
    out.clear();
    ms->CollectReachableNodes(TKZNode{kMoveFloodSide / 2, kMoveFloodSide / 2, 0}, &out, params);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StrollReachableNodes);

// Reference: breadth-first rings over the same cells with a visited array.
void BM_PlainBreadthFirstReference(benchmark::State& state) {
  TKZMoveSystem* ms = Grid();
  std::vector<uint8_t> visited(static_cast<size_t>(kMoveFloodSide) * kMoveFloodSide);
  std::vector<TKZNode> out;
  // The indices set in visited, so that the reset costs one store per reached cell instead of a
  // pass over all 262,144.
  std::vector<size_t> touched;
  for (auto _ : state) {
    out.clear();
    const TKZNode start{kMoveFloodSide / 2, kMoveFloodSide / 2, 0};
    out.push_back(start);
    // The start is marked before the first ring, or its neighbours would add it a second time.
    visited[static_cast<size_t>(start.z) * kMoveFloodSide + start.x] = 1;
    touched.push_back(static_cast<size_t>(start.z) * kMoveFloodSide + start.x);
    size_t begin = 0;
    // Each pass expands only out[begin, end), the ring the pass before it added. On the open grid
    // ring k adds 4k nodes, so 16 passes give 1 + 4 * 136 = 545.
    for (int32_t step = 0; step < 16; ++step) {
      const size_t end = out.size();
      for (size_t k = begin; k < end; ++k) {
        // A copy, because the push_back below may move the vector's storage while n is still in
        // use.
        const TKZNode n = out[k];
        const TKZNode around[4] = {{n.x - 1, n.z, 0}, {n.x + 1, n.z, 0}, {n.x, n.z - 1, 0}, {n.x, n.z + 1, 0}};
        for (const TKZNode& m : around) {
          if (m.x < 0 || m.z < 0 || m.x >= kMoveFloodSide || m.z >= kMoveFloodSide) continue;
          const size_t i = static_cast<size_t>(m.z) * kMoveFloodSide + m.x;
          if (visited[i] || !ms->IsCellOpen(m)) continue;
          // Marked when added, not when expanded: a node next to two nodes of the ring enters the
          // list once.
          visited[i] = 1;
          touched.push_back(i);
          out.push_back(m);
        }
      }
      begin = end;
    }
    // The reset is part of the timed work, and the next iteration needs it to find anything at
    // all.
    for (size_t i : touched) visited[i] = 0;
    touched.clear();
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainBreadthFirstReference);

}  // namespace
