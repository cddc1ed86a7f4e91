// Fire spreading through a forest: 1,000 flammable trees two metres apart on
// a 64 x 64 m map, lit at one corner, each passing its fire on to the trees
// within 2.5 m a second after it caught. A world tick while the fire
// spreads (from the moment half the forest burns) against a tick of the
// same forest unlit, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/Trees.h"
#include "game/World/WorldNodes.h"
#include "render/Models/REModelResource.h"

namespace benchfirespread {

constexpr int32_t kTrees = 1000;
constexpr int32_t kRow = 32;  // trees to a row, 2 m apart
constexpr int64_t kTick = 33333;

int32_t* BenchBurningCount(TKZWorld* world) {
  auto* own = dynamic_cast<TWorld*>(world);
  return own ? &own->burningObjects : nullptr;
}

struct Forest {
  explicit Forest(bool lit) : floor(128) {
    RegisterObjectClasses();
    TFlammableObjectE::SetBurningCounter(&BenchBurningCount);
    TFlammableObjectE::SetNodeDamageDealer([](const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event) {
      return DealAreaDamageOnNodes(nodes, dynamic_cast<TWorld*>(world), event);
    });
    resource.Adopt(new TTreeOR);
    auto* r = resource.As<TTreeOR>();
    r->model = &model;
    r->flammability = 100;
    r->spreadRate = 100;
    r->fireRadius = 2.5f;
    r->ignitionTime = 1.0f;
    r->burnTime = 30.0f;  // still burning when the last trees catch
    r->flammableFootprint.mode = TOFootprintR::kModeCircle;
    r->flammableFootprint.radius = 0.5f;
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (int32_t i = 0; i < kTrees; ++i) {
      TERef held;
      held.Adopt(new TTreeOE);
      auto* tree = held.As<TTreeOE>();
      if (tree->BindResource(r) < 0) return;
      const TKZNode node{4 + (i % kRow) * 4, 4 + (i / kRow) * 4, TKZNodeManager::kTerrainLayer};
      TKZTransform at;
      if (floor.world.GetNodeManagerObject().GetNodePosition(node, &at.position) < 0) return;
      at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      tree->nodeX = node.x;
      tree->nodeZ = node.z;
      tree->nodeLayer = node.layer;
      tree->SetWorldTransform(at, true);
      if (root.AddEntity(tree) != 0) return;
      trees.push_back(held);
    }
    Tick();
    if (lit) {
      auto* first = trees.front().As<TTreeOE>();
      first->spreadChance = 100;
      first->Ignite();
      // Until half the forest burns.
      while (floor.world.burningObjects < kTrees / 2 && now < 120 * 1000000LL) Tick();
      if (floor.world.burningObjects < kTrees / 2) return;
    }
    floor.ready = true;
  }
  ~Forest() {
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (TERef& held : trees) {
      auto* tree = held.As<TTreeOE>();
      if (tree->IsActive()) root.RemoveEntity(tree);
      tree->UnbindResource();
    }
    TFlammableObjectE::SetBurningCounter(nullptr);
    TFlammableObjectE::SetNodeDamageDealer(nullptr);
  }
  void Tick() {
    now += kTick;
    floor.world.SimulateTick(now);
  }

  TREModelResource model;
  BenchFloorWorld floor;
  TERef resource;
  std::vector<TERef> trees;
  int64_t now = 0;
};

void RunForestTicks(benchmark::State& state, bool lit) {
  Forest forest(lit);
  if (!forest.floor.ready) {
    state.SkipWithError("the forest did not stand or the fire did not spread");
    return;
  }
  for (auto _ : state) forest.Tick();
  state.counters["burning"] = forest.floor.world.burningObjects;
}

void BM_FireSpreadingThroughTheForestTick(benchmark::State& state) { RunForestTicks(state, true); }
BENCHMARK(BM_FireSpreadingThroughTheForestTick)->Unit(benchmark::kMicrosecond)->Iterations(150);
void BM_UnlitForestTickReference(benchmark::State& state) { RunForestTicks(state, false); }
BENCHMARK(BM_UnlitForestTickReference)->Unit(benchmark::kMicrosecond)->Iterations(150);

}  // namespace benchfirespread
