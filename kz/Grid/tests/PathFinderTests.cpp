// The generic best-first path finder: result codes, first-in-first-out ties,
// first routes kept, limits, busy refusals; and on random geometric goal
// graphs, routes against Dijkstra's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZPathFinderImpl.h"

namespace {

// Runs the path finder on tiny hand-built graphs, then on random goal graphs with Dijkstra as the
// reference. The stub node, edge and finder let a test choose edge costs, refusals and a hook that
// runs inside a search. Fixture joins them and reuses one finder and one solution for its
// searches, so what a search leaves behind in them or in the nodes shows up in the next. The
// random part drives the goal graph's own finder instead and takes its edge costs for the
// reference too.
struct TestContext : SGE_GPF_Session_Info {};

struct TestNode : SGE_GPF_Graph_Node {
  // Ignores the session, so a test makes a start or goal unusable just by setting refuse.
  bool IsUsableBy(SGE_GPF_Session_Info*) override { return !refuse; }
  bool refuse = false;
  float estimate = 0.0f;
};

struct TestEdge : SGE_GPF_Graph_Edge {
  float cost = 1.0f;
};

using TestGraph = SGET_GPF_Graph<TestNode, TestEdge, TestContext, float>;
using TestSolution = SGET_Path_Finder_Solution<TestNode, TestEdge, float>;

class TestFinder : public SGET_Path_Finder<TestNode, TestEdge, TestContext, float> {
 public:
  float GetEdgeCost(TestEdge* edge) override { return edge->cost; }
  // With the default estimate of 0 only the cost so far tells nodes apart, which lets a test
  // create exact ties.
  float EstimateCost(TestNode* node, TestNode*) override { return node->estimate; }
  // Runs the hook from within FindPath, when finder and graph are already taken. The check matters
  // because calling an empty std::function throws; returning 0 lets the search go on.
  int32_t BeginSearch(TestContext* context) override {
    if (onBegin) onBegin(context);
    return 0;
  }
  std::function<void(TestContext*)> onBegin;
};

// Nodes 0..n-1 and edges added in the order given.
struct Fixture {
  // The finder points at this object's own graph, so a copied Fixture would still search the graph
  // of the first one.
  explicit Fixture(int32_t n) {
    for (int32_t i = 0; i < n; ++i) nodes.push_back(graph.AddNode());
    finder.graph = &graph;
  }
  // Writes the cost through AddEdge's result, so use it only where the edge is accepted; tests
  // that expect a refusal call graph.AddEdge themselves.
  TestEdge* Edge(int32_t a, int32_t b, float cost) {
    TestEdge* e = graph.AddEdge(nodes[a], nodes[b]);
    e->cost = cost;
    return e;
  }
  int32_t Find(int32_t a, int32_t b, const TestFinder::Limits* limits = nullptr) {
    return finder.FindPath(limits, &solution, nodes[a], nodes[b], &context);
  }
  // The route as node indices.
  std::vector<int32_t> Route() const {
    // Looks up each route node by address. A node that is not in nodes adds nothing, so the result
    // would come out shorter than the route.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < solution.GetNodeCount(); ++i)
      for (size_t k = 0; k < nodes.size(); ++k)
        if (solution.GetNode(i) == nodes[k]) out.push_back(static_cast<int32_t>(k));
    return out;
  }
  // The visited flags live in the nodes and outlast a FindPath call, so this checks that a search
  // cleans up after itself.
  bool AnyVisited() const {
    for (TestNode* n : nodes)
      if (n->visited) return true;
    return false;
  }
  // Members are destroyed in reverse order, so the solution and finder go before the graph they
  // point into.
  TestGraph graph;
  std::vector<TestNode*> nodes;
  TestFinder finder;
  TestSolution solution;
  TestContext context;
};

TEST(PathFinder, EndsRefusalsAndUnreachableGoals) {
  Fixture f(4);
  f.Edge(0, 1, 1.0f);
  f.Edge(1, 2, 1.0f);

  // Same start and goal.
  EXPECT_EQ(kPathFound, f.Find(1, 1));
  EXPECT_EQ(1, f.solution.found);
  EXPECT_EQ(0, f.solution.edges.GetCount());
  EXPECT_EQ(0.0f, f.solution.totalCost);
  // A route has one node more than it has edges, so the start alone still counts as one.
  EXPECT_EQ(1, f.solution.GetNodeCount());
  EXPECT_EQ(f.nodes[1], f.solution.GetNode(0));
  EXPECT_EQ(nullptr, f.solution.GetNode(1));
  EXPECT_EQ(1, f.solution.nodesTouched);

  // A route, then an unreachable goal resets the solution.
  ASSERT_EQ(kPathFound, f.Find(0, 2));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), f.Route());
  EXPECT_EQ(2.0f, f.solution.totalCost);
  // Node 3 has no edges, so the search runs dry. The reused solution still held 0, 1, 2 and must
  // lose it.
  EXPECT_EQ(kPathNoRoute, f.Find(0, 3));
  EXPECT_EQ(0, f.solution.found);
  EXPECT_EQ(0, f.solution.GetNodeCount());
  EXPECT_EQ(0, f.solution.edges.GetCount());
  EXPECT_EQ(nullptr, f.solution.start);
  EXPECT_EQ(0, f.solution.useCount);
  EXPECT_FALSE(f.AnyVisited());

  // Refusals leave no visited flag and the graph not in use.
  f.nodes[0]->refuse = true;
  EXPECT_EQ(kPathStartRefused, f.Find(0, 2));
  // Each refusal is lifted before the next search so that every result code has a single cause.
  f.nodes[0]->refuse = false;
  f.nodes[2]->refuse = true;
  EXPECT_EQ(kPathGoalRefused, f.Find(0, 2));
  f.nodes[2]->refuse = false;
  EXPECT_FALSE(f.AnyVisited());
  EXPECT_FALSE(f.graph.IsInUse());

  // Missing ends, missing graph; a search without a solution still runs.
  EXPECT_EQ(kPathMissingEnd, f.finder.FindPath(nullptr, &f.solution, nullptr, f.nodes[0], &f.context));
  // Also shows that the earlier refusals left nothing behind: 0 to 2 is found again on the same
  // graph.
  EXPECT_EQ(kPathFound, f.finder.FindPath(nullptr, nullptr, f.nodes[0], f.nodes[2], &f.context));
  TestFinder lone;
  EXPECT_EQ(kPathNoGraph, lone.FindPath(nullptr, nullptr, f.nodes[0], f.nodes[2], nullptr));
}

TEST(PathFinder, EqualKeysLeaveFirstInFirstOutAndFirstRoutesAreKept) {
  // 0 -> 1 and 0 -> 2 at equal cost, both on to 3: the first opened wins.
  for (bool oneFirst : {true, false}) {
    Fixture f(4);
    if (oneFirst) {
      f.Edge(0, 1, 2.0f);
      f.Edge(0, 2, 2.0f);
    } else {
      // Only the order of adding the two edges changes. Nodes 1 and 2 both wait at cost 2, and
      // whichever was opened first leaves first and reaches 3 first, for a total of 3 either way.
      f.Edge(0, 2, 2.0f);
      f.Edge(0, 1, 2.0f);
    }
    f.Edge(1, 3, 1.0f);
    f.Edge(2, 3, 1.0f);
    ASSERT_EQ(kPathFound, f.Find(0, 3));
    EXPECT_EQ((std::vector<int32_t>{0, oneFirst ? 1 : 2, 3}), f.Route()) << oneFirst;
  }
  // 3 is first reached by the dear direct edge: that route stays although
  // 0 -> 1 -> 3 is cheaper.
  Fixture f(4);
  f.Edge(0, 3, 10.0f);
  // Node 3 is opened at 10 and node 1 at 1. Node 1 leaves first and offers 3 a total of 2, but 3
  // is already open and keeps its first route.
  f.Edge(0, 1, 1.0f);
  f.Edge(1, 3, 1.0f);
  ASSERT_EQ(kPathFound, f.Find(0, 3));
  EXPECT_EQ((std::vector<int32_t>{0, 3}), f.Route());
  EXPECT_EQ(10.0f, f.solution.totalCost);
  // Nodes 0, 1 and 3; nothing leads to 2.
  EXPECT_EQ(3, f.solution.nodesTouched);
}

TEST(PathFinder, LimitsOnCostAndNodeCount) {
  Fixture f(4);
  f.Edge(0, 1, 2.0f);
  f.Edge(1, 2, 1.0f);
  f.Edge(2, 3, 1.0f);
  struct Case {
    float maxCost;
    uint32_t maxNodes;
    int32_t goal;
    int32_t result;
  };
  // The cost of 0 -> 1 -> 2 is 2 + 1 = 3, hence the limits around 3. In the last case the start
  // alone fills the limit of one node, so even a goal one edge away is out of reach.
  const Case cases[] = {
      {0.0f, 0, 3, kPathFound},      // {0, 0}: no limits
      {3.0f, 0, 2, kPathFound},      // exactly at the maximum: followed
      {2.999f, 0, 2, kPathNoRoute},  // beyond it: skipped
      {0.0f, 3, 2, kPathFound},      // 2 open or closed when 1 -> 2 is tried
      {0.0f, 2, 2, kPathNoRoute},    // 2 reached when 1 -> 2 is tried
      {0.0f, 1, 1, kPathNoRoute},
  };
  for (const Case& c : cases) {
    TestFinder::Limits limits{c.maxCost, c.maxNodes};
    EXPECT_EQ(c.result, f.Find(0, c.goal, &limits)) << c.maxCost << " " << c.maxNodes;
    // Holds for searches cut short by a limit as well as for those that reach the goal.
    EXPECT_FALSE(f.AnyVisited());
  }
  // The next search without limits drops them.
  EXPECT_EQ(kPathFound, f.Find(0, 3));
  // The last case left a limit of one node, under which the route to 3 just found would have been
  // impossible.
  EXPECT_EQ(0, f.finder.limitsActive);
}

TEST(PathFinder, ABusyFinderAndAGraphInUseRefuse) {
  Fixture f(3);
  f.Edge(0, 1, 1.0f);
  int32_t inner = -1;
  // Starts as a non-null dummy, never dereferenced, so that a null afterwards proves AddNode
  // refused and not that the hook never ran.
  TestNode* added = reinterpret_cast<TestNode*>(1);
  TestEdge* edge = nullptr;
  f.finder.onBegin = [&](TestContext*) {
    // The nested search gets its own solution, so the outer one can be checked undisturbed.
    TestSolution other;
    inner = f.finder.FindPath(nullptr, &other, f.nodes[0], f.nodes[1], &f.context);
    added = f.graph.AddNode();
    f.graph.Clear();
    edge = f.graph.AddEdge(f.nodes[1], f.nodes[2]);
    EXPECT_TRUE(f.graph.IsInUse());
    // The outer search holds its solution while it runs; the count is back at 0 once FindPath
    // returns.
    EXPECT_EQ(1, f.solution.useCount);
  };
  // The edge added during the search is followed by it.
  ASSERT_EQ(kPathFound, f.Find(0, 2));
  EXPECT_EQ(kPathFinderBusy, inner);
  EXPECT_EQ(nullptr, added);
  ASSERT_NE(nullptr, edge);
  // Still three nodes: AddNode added none and Clear removed none.
  EXPECT_EQ(3, f.graph.GetNodeCount());
  // One edge from the set-up and one added by the hook.
  EXPECT_EQ(2, f.graph.GetEdgeCount());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), f.Route());
  EXPECT_FALSE(f.graph.IsInUse());
  EXPECT_EQ(0, f.solution.useCount);
  f.finder.onBegin = nullptr;
  EXPECT_NE(nullptr, f.graph.AddNode());
}

TEST(PathFinder, RemovingEdgesAndNodesKeepsTheOtherEdgesInOrder) {
  Fixture f(3);
  TestEdge* a = f.Edge(0, 1, 1.0f);
  TestEdge* b = f.Edge(0, 1, 1.0f);  // a parallel edge
  TestEdge* c = f.Edge(0, 2, 1.0f);
  TestEdge* d = f.Edge(2, 0, 1.0f);
  // The edges behind the removed one move up without changing places. Order matters because it
  // decides which of two equal routes is found.
  f.graph.RemoveEdge(a);
  ASSERT_EQ(2, f.nodes[0]->outEdges.GetCount());
  EXPECT_EQ(b, f.nodes[0]->outEdges[0]);
  EXPECT_EQ(c, f.nodes[0]->outEdges[1]);
  ASSERT_EQ(1, f.nodes[1]->inEdges.GetCount());
  EXPECT_EQ(b, f.nodes[1]->inEdges[0]);
  EXPECT_EQ(3, f.graph.GetEdgeCount());
  // Removing node 2 takes its in- and out-edges with it.
  EXPECT_TRUE(f.graph.RemoveNode(f.nodes[2]));
  // Edges c (0 -> 2) and d (2 -> 0) go with the node; only b is left.
  EXPECT_EQ(1, f.graph.GetEdgeCount());
  ASSERT_EQ(1, f.nodes[0]->outEdges.GetCount());
  EXPECT_EQ(0, f.nodes[0]->inEdges.GetCount());
  (void)d;
  // With no-parallel-edges a second edge between the same ends is refused.
  f.graph.noParallelEdges = 1;
  // Edge b still joins 0 to 1. The opposite direction counts as a different pair and is accepted.
  EXPECT_EQ(nullptr, f.graph.AddEdge(f.nodes[0], f.nodes[1]));
  EXPECT_NE(nullptr, f.graph.AddEdge(f.nodes[1], f.nodes[0]));
}

// Random geometric goal graphs: nodes in a square, each joined to the nodes
// within a reach (both ways), or a random tree.
struct GeoGraph {
  TKZGoalGraph graph;
  std::vector<TKZGoalNode*> nodes;
};

// The same seed repeats the same graph with one standard library, but uniform_real_distribution
// may give other positions with another.
void BuildGeometric(GeoGraph* g, uint32_t seed, int32_t n, bool tree) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(0.0f, 100.0f);
  for (int32_t i = 0; i < n; ++i) {
    TKZGoalNode* node = g->graph.AddNode();
    node->worldPosition = {coord(rng), 0.0f, coord(rng)};
    g->nodes.push_back(node);
  }
  TKZGoalLinkRecord link;
  for (int32_t i = 1; tree && i < n; ++i) {
    // The parent's index is below i, so the links form one connected tree without cycles. Starting
    // at i = 1 also keeps the modulus from being zero.
    const int32_t parent = static_cast<int32_t>(rng() % static_cast<uint32_t>(i));
    g->graph.AddGoalEdge(g->nodes[i], g->nodes[parent], link, "");
    g->graph.AddGoalEdge(g->nodes[parent], g->nodes[i], link, "");
  }
  // For 60 nodes the reach is 100 * sqrt(0.1), about 31.6, which gives a node away from the border
  // some 19 neighbours on average. Nothing guarantees a connected graph.
  const float reach = 100.0f * std::sqrt(6.0f / static_cast<float>(n));
  for (int32_t i = 0; !tree && i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const TEVector3 a = g->nodes[i]->worldPosition, b = g->nodes[j]->worldPosition;
      if ((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z) < reach * reach)
        g->graph.AddGoalEdge(g->nodes[i], g->nodes[j], link, "");
    }
}

// Reference distance from start to goal, infinite if there is no route. Both must be in g.nodes,
// since index returns the size for a stranger and dist would be read past its end.
float Dijkstra(const GeoGraph& g, TKZGoalNode* start, TKZGoalNode* goal) {
  // Used only for GetEdgeCost, so both searches weigh edges alike.
  TKZGoalGraphFinder cost;
  std::vector<float> dist(g.nodes.size(), __builtin_huge_valf());
  auto index = [&](const SGE_GPF_Graph_Node* n) {
    for (size_t i = 0; i < g.nodes.size(); ++i)
      if (g.nodes[i] == n) return i;
    return g.nodes.size();
  };
  using Item = std::pair<float, size_t>;
  // std::greater turns the queue into a min-heap, nearest node on top.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  dist[index(start)] = 0.0f;
  queue.push({0.0f, index(start)});
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    // A node is queued again whenever its distance drops; older entries with a larger distance are
    // skipped here.
    if (d > dist[u]) continue;
    for (int32_t k = 0; k < g.nodes[u]->outEdges.GetCount(); ++k) {
      auto* e = static_cast<TKZGoalEdge*>(g.nodes[u]->outEdges[k]);
      const size_t v = index(e->target);
      const float nd = d + cost.GetEdgeCost(e);
      if (nd < dist[v]) {
        dist[v] = nd;
        queue.push({nd, v});
      }
    }
  }
  return dist[index(goal)];
}

TEST(PathFinderProperty, RoutesAreConnectedAndNeverCheaperThanDijkstra) {
  for (bool tree : {false, true}) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      GeoGraph g;
      BuildGeometric(&g, seed, 60, tree);
      TKZGoalGraphFinder finder;
      finder.graph = &g.graph;
      TKZGoalGraphSolution solution;
      for (int32_t q = 0; q < 10; ++q) {
        // Start and goal never coincide: their indices would have to satisfy 4 * seed - 16 * q = 5
        // modulo 60, and the left side is a multiple of 4. Seed 1 with q = 1 gives nodes 20 and
        // 37.
        TKZGoalNode* start = g.nodes[(seed * 7 + static_cast<uint32_t>(q) * 13) % g.nodes.size()];
        TKZGoalNode* goal = g.nodes[(seed * 3 + static_cast<uint32_t>(q) * 29 + 5) % g.nodes.size()];
        const int32_t r = finder.FindPath(nullptr, &solution, start, goal, nullptr);
        const float best = Dijkstra(g, start, goal);
        if (best == __builtin_huge_valf()) {
          EXPECT_EQ(kPathNoRoute, r);
          continue;
        }
        ASSERT_EQ(kPathFound, r) << seed << " " << q;
        EXPECT_EQ(start, solution.GetNode(0));
        EXPECT_EQ(goal, solution.GetNode(solution.GetNodeCount() - 1));
        float sum = 0.0f;
        for (int32_t i = 0; i < solution.edges.GetCount(); ++i) {
          if (i > 0) {
            EXPECT_EQ(solution.edges[i - 1]->target, solution.edges[i]->source);
          }
          sum += finder.GetEdgeCost(solution.edges[i]);
        }
        // Exact equality needs the costs added from the start onwards, as the search does; another
        // order could round differently.
        EXPECT_EQ(sum, solution.totalCost);
        // A route may cost more than the best because the first route to a node is kept. It may
        // not cost less, apart from a millionth for rounding.
        EXPECT_GE(solution.totalCost, best * (1.0f - 1e-6f));
        // A tree has just one route between two nodes without doubling back, so here the finder
        // must match Dijkstra.
        if (tree) {
          EXPECT_FLOAT_EQ(best, solution.totalCost);
        }
      }
    }
  }
}

}  // namespace
