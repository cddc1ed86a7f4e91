// FindPath of the goal graph's finder over random geometric goal graphs (50,
// 500 and 5,000 nodes in a square, each joined both ways to the nodes within
// a reach that gives about six neighbours), against a textbook A* over the
// same nodes and edges: a std::priority_queue with lazy deletion, cost and
// visited arrays indexed by node number, the same straight-line costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <vector>

#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"

namespace {

struct BenchGraph {
  TKZGoalGraph graph;
  std::vector<TKZGoalNode*> nodes;
  std::vector<std::vector<int32_t>> adjacency;  // by node number
  std::vector<std::pair<int32_t, int32_t>> queries;
};

BenchGraph* Graph(int32_t n) {
  static auto* made = new std::map<int32_t, BenchGraph*>;  // kept to the end
  BenchGraph*& g = (*made)[n];
  if (g) return g;
  g = new BenchGraph;
  std::mt19937 rng(static_cast<uint32_t>(n) * 2654435761u);
  const float side = 10.0f * std::sqrt(static_cast<float>(n));
  std::uniform_real_distribution<float> coord(0.0f, side);
  for (int32_t i = 0; i < n; ++i) {
    TKZGoalNode* node = g->graph.AddNode();
    node->worldPosition = {coord(rng), 0.0f, coord(rng)};
    g->nodes.push_back(node);
  }
  g->adjacency.resize(static_cast<size_t>(n));
  const float reach = side * std::sqrt(6.0f / (3.1415927f * static_cast<float>(n)));
  TKZGoalLinkRecord link;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const TEVector3 a = g->nodes[i]->worldPosition, b = g->nodes[j]->worldPosition;
      if ((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z) >= reach * reach) continue;
      g->graph.AddGoalEdge(g->nodes[i], g->nodes[j], link, "");
      g->adjacency[static_cast<size_t>(i)].push_back(j);
    }
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  for (int32_t q = 0; q < 32; ++q) g->queries.push_back({pick(rng), pick(rng)});
  return g;
}

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void BM_GoalGraphFindPath(benchmark::State& state) {
  BenchGraph* g = Graph(static_cast<int32_t>(state.range(0)));
  TKZGoalGraphFinder finder;
  finder.graph = &g->graph;
  TKZGoalGraphSolution solution;
  for (auto _ : state) {
    for (const auto& [a, b] : g->queries)
      benchmark::DoNotOptimize(finder.FindPath(nullptr, &solution, g->nodes[a], g->nodes[b], nullptr));
  }
}
BENCHMARK(BM_GoalGraphFindPath)->Arg(50)->Arg(500)->Arg(5000);

// Reference: textbook A* with a binary-heap priority queue.
void BM_TextbookAStarReference(benchmark::State& state) {
  BenchGraph* g = Graph(static_cast<int32_t>(state.range(0)));
  const size_t n = g->nodes.size();
  std::vector<float> cost(n);
  std::vector<uint8_t> closed(n);
  std::vector<int32_t> parent(n);
  using Item = std::pair<float, int32_t>;
  for (auto _ : state) {
    for (const auto& [start, goal] : g->queries) {
      std::fill(cost.begin(), cost.end(), __builtin_huge_valf());
      std::fill(closed.begin(), closed.end(), 0);
      std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
      const TEVector3 target = g->nodes[goal]->worldPosition;
      cost[start] = 0.0f;
      parent[start] = -1;
      open.push({Distance(g->nodes[start]->worldPosition, target), start});
      while (!open.empty()) {
        const int32_t u = open.top().second;
        open.pop();
        if (closed[u]) continue;
        closed[u] = 1;
        if (u == goal) break;
        const TEVector3 pu = g->nodes[u]->worldPosition;
        for (int32_t v : g->adjacency[u]) {
          const TEVector3 pv = g->nodes[v]->worldPosition;
          const float c = cost[u] + Distance(pu, pv);
          if (closed[v] || c >= cost[v]) continue;
          cost[v] = c;
          parent[v] = u;
          open.push({c + Distance(pv, target), v});
        }
      }
      benchmark::DoNotOptimize(cost[goal]);
    }
  }
}
BENCHMARK(BM_TextbookAStarReference)->Arg(50)->Arg(500)->Arg(5000);

}  // namespace
