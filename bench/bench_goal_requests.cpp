// The goal-graph manager's Tick answering three requests on a full-size map
// (1,024 m, 2,048 x 2,048 nodes) activated in a game world with 200 goal
// nodes (a 20 x 10 grid 10 m apart, joined to their neighbours both ways) and
// 0, 50 or 200 characters within 20 m of the requests' ends. Each request's
// goal-node search stamps the footprints around its end through the world's
// footprint hooks; the reference answers the same requests with the hooks
// off, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/GoalSearch.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/World/KZMap.h"

namespace {

// Measures what the footprint hooks add to answering goal requests. Shared keeps one Arena per
// character count, so the run with hooks and the run without them use the same world and the same
// characters. RunTicks queues three requests, ticks the manager once and collects the three
// results in each iteration. An Arena that could not be completed stays not ready, and RunTicks
// then reports an error instead of timing it.
constexpr int32_t kMapMetres = 1024;
constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 10;
constexpr float kGoalRequestsSpacing = 10.0f;
constexpr float kGridX = 400.0f;
constexpr float kGridZ = 450.0f;
constexpr int32_t kTerrain = 127;

// The extra 0.25 m puts the centre in the middle of a half-metre node: column 2, row 2 is (420.25,
// 0, 470.25), which NodeAt turns into node (840, 940).
TEVector3 GoalNodeCentre(int32_t column, int32_t row) {
  return {kGridX + kGoalRequestsSpacing * static_cast<float>(column) + 0.25f, 0.0f,
          kGridZ + kGoalRequestsSpacing * static_cast<float>(row) + 0.25f};
}

// Two nodes per metre. Floor rather than a plain cast keeps negative positions in the right node:
// -0.25 m gives -1, not 0.
TKZNode NodeAt(float x, float z) {
  return {static_cast<int32_t>(std::floor(x * 2.0f)), static_cast<int32_t>(std::floor(z * 2.0f)), kTerrain};
}

// Three requests: each end 3 m beside a goal node, the goal 30-130 m away.
struct RequestEnds {
  TKZNode start, goal;
};
std::vector<RequestEnds> Requests() {
  // Column and row of the start, then of the goal. The first request runs between centres 60 m and
  // 30 m apart, about 67 m, from node (846, 940) to node (960, 1006).
  const int32_t pairs[3][4] = {{2, 2, 8, 5}, {15, 1, 10, 8}, {4, 7, 17, 3}};
  std::vector<RequestEnds> ends;
  for (const auto& p : pairs) {
    const TEVector3 a = GoalNodeCentre(p[0], p[1]), b = GoalNodeCentre(p[2], p[3]);
    ends.push_back({NodeAt(a.x + 3.0f, a.z), NodeAt(b.x, b.z + 3.0f)});
  }
  return ends;
}

// Member order matters for destruction: the characters are released before the resource they are
// bound to, and the map goes before the world it was attached to.
struct Arena {
  TWorld world;
  TKZMap map;
  TCharacterR kind;
  std::vector<TERef> characters;
  bool ready = false;

  explicit Arena(int32_t characterCount) {
    // Registration comes first because the factories below create their objects by class id.
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterGoalGraphClasses();
    RegisterGameGoalGraphClasses();
    map.Create(kMapMetres, kMapMetres);
    TKZTerrainData& terrain = map.GetTerrainData();
    terrain.waterLevel = -10.0f;
    // Flat ground at height 0 over the whole map, 10 m above the water level.
    for (int32_t z = 0; z < kMapMetres; ++z)
      for (int32_t x = 0; x < kMapMetres; ++x) terrain.SetSample(x, z, 0.0f, true);
    TKZGoalMetaGraph& meta = map.GetGoalGraph();
    std::vector<int32_t> ids;
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t column = 0; column < kColumns; ++column) {
        auto* node =
            static_cast<TKZSphereGoalMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
        if (!node) return;
        node->centre = GoalNodeCentre(column, row);
        node->anchor = NodeAt(node->centre.x, node->centre.z);
        node->radius = 2.5f;
        // Ids are collected row by row, so the node at a column and row is found at row * 20 +
        // column, the index that join takes.
        ids.push_back(node->id);
      }
    auto join = [&](int32_t a, int32_t b) {
      auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TGoalMetaEdge::kClassId));
      if (!edge) return false;
      edge->firstId = ids[static_cast<size_t>(a)];
      edge->secondId = ids[static_cast<size_t>(b)];
      edge->SetOwner(&meta);
      return true;
    };
    // Joining just the next column and the next row makes one edge per neighbouring pair: 190
    // along the rows and 180 across them, 370 in all.
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t column = 0; column < kColumns; ++column) {
        const int32_t i = row * kColumns + column;
        if (column + 1 < kColumns && !join(i, i + 1)) return;
        if (row + 1 < kRows && !join(i, i + kColumns)) return;
      }
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    map.SetMapWorld(&world);
    // Activate runs only if Register returned 0. The world is attached to the map before either,
    // since activation is what the goal graph check below depends on.
    if (map.Register(nullptr, nullptr, 1) != 0 || map.Activate() != 0) return;
    // 200 is kColumns * kRows written out; change it along with them, or the arena never becomes
    // ready.
    if (!world.GetGoalGraphManager() || world.GetGoalGraphManager()->GetGoalGraph().GetNodeCount() != 200) return;

    // The characters spread over the requests' ends, 3-18 m from them.
    kind.moveNodeRadius = 0;
    const std::vector<RequestEnds> requests = Requests();
    // The fixed seed gives the same characters for a given count in each run.
    std::mt19937 random(17u);
    for (int32_t i = 0; i < characterCount; ++i) {
      // Pairs of characters share a request, even ones at the start and odd ones at the goal: 0
      // and 1 take the first request, 2 and 3 the second, and 6 is back at the first.
      const RequestEnds& r = requests[static_cast<size_t>(i / 2) % requests.size()];
      const TKZNode& end = i % 2 ? r.goal : r.start;
      const float angle = static_cast<float>(random() % 3600) * 0.1f * 3.1415927f / 180.0f;
      // Steps of 0.1 m from 3.0 to 17.9 m.
      const float distance = 3.0f + static_cast<float>(random() % 150) * 0.1f;
      // Halving a node coordinate gives metres again, at the node's lower corner.
      const TKZNode node =
          NodeAt(end.x * 0.5f + distance * std::cos(angle), end.z * 0.5f + distance * std::sin(angle));
      characters.emplace_back();
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->BindResource(&kind);
      if (world.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
      c->nodeX = node.x;
      c->nodeZ = node.z;
      c->nodeLayer = kTerrain;
      TEVector3 p;
      if (world.GetNodeManagerObject().GetNodePosition(node, &p) < 0) return;
      // Position, layer position and bounding sphere are written directly, so all three must be
      // set here, before the octree call that places the character.
      c->worldTransform.position = p;
      c->layerTransform.position = p;
      c->boundingSphere = {p, 0.5f};
      c->stateFlags |= TCharacterE::kStateActive;
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      // A character that already has an octree node is moved, so it is not inserted a second time.
      if (c->octreeNode)
        octree.MoveEntity(c);
      else
        octree.InsertEntity(c);
    }
    ready = true;
  }
  // Takes things down in reverse: the characters leave the octree and then the entity root while
  // the world still exists, and the map is deactivated before it is unregistered.
  ~Arena() {
    for (TERef& c : characters) {
      if (c.As<TCharacterE>()->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c.As<TCharacterE>());
      world.GetEntityManager().GetRoot().RemoveEntity(c.As<TCharacterE>());
    }
    map.Deactivate();
    map.Unregister();
  }
};

Arena* Shared(int32_t characters) {
  static auto* arenas = new std::map<int32_t, std::unique_ptr<Arena>>;  // kept to the end
  // The slot is a reference into the map, so filling it stores the arena. One that failed to
  // become ready is kept too and not built again.
  std::unique_ptr<Arena>& slot = (*arenas)[characters];
  if (!slot) slot = std::make_unique<Arena>(characters);
  return slot.get();
}

// Args: characters, hooks on (1) or off (0).
void RunTicks(benchmark::State& state) {
  Arena* arena = Shared(static_cast<int32_t>(state.range(0)));
  TKZGoalGraphManager* manager = arena->ready ? arena->world.GetGoalGraphManager() : nullptr;
  if (!manager) {
    state.SkipWithError("the map did not activate with its goal graph");
    return;
  }
  TKZGoalSearchSessionInfo context;
  context.size = 1;
  // Without the flag the hooks keep their default state; nothing else differs between the two
  // benchmarks.
  if (state.range(1)) context.hooks = MakeWorldBuildHooks(&arena->world);
  const std::vector<RequestEnds> requests = Requests();
  // Declared outside the loop because the queue is given their addresses, which have to stay valid
  // until the tick has run and the results are taken.
  TKZGoalGraphSolution solutions[3];
  TKZGoalRequestHandle handles[3];
  size_t routed = 0;
  // The arena is shared, so its session count carries over from earlier runs; the difference gives
  // the sessions of this run.
  const int32_t sessionsBefore = arena->world.GetFootprints().sessionCount;
  for (auto _ : state) {
    for (size_t i = 0; i < 3; ++i)
      handles[i] = manager->QueueRequest(requests[i].start, requests[i].goal, &context, &solutions[i], nullptr);
    manager->Tick();
    // A result of 0 counts as routed. Averaged over the iterations, the counter reads 3 when all
    // requests were answered; a lower value means that the time covers failed searches.
    for (size_t i = 0; i < 3; ++i) routed += manager->TakeResult(handles[i]) == 0 ? 1 : 0;
  }
  const int32_t sessions = arena->world.GetFootprints().sessionCount - sessionsBefore;
  state.counters["routed"] = benchmark::Counter(static_cast<double>(routed), benchmark::Counter::kAvgIterations);
  state.counters["sessions"] = benchmark::Counter(static_cast<double>(sessions), benchmark::Counter::kAvgIterations);
}

void BM_GoalGraphTickWithFootprints(benchmark::State& state) { RunTicks(state); }
BENCHMARK(BM_GoalGraphTickWithFootprints)->Args({0, 1})->Args({50, 1})->Args({200, 1})->Unit(benchmark::kMicrosecond);

void BM_GoalGraphTickFootprintsOffReference(benchmark::State& state) { RunTicks(state); }
// The character counts must match those of the benchmark with hooks, since the cost of the hooks
// is read from rows with the same count.
BENCHMARK(BM_GoalGraphTickFootprintsOffReference)
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
