// Custom objects: activating 2,000 crates with sphere footprints on one map
// (each registers its nodes with the node manager), against the same crates
// with footprints that register nothing, in the same run; and an idle world
// tick (33,333 us of simulated time) with the 2,000 crates standing, against
// the same map without them: crates without running multimedia ask for no
// further updates, so the aim is under 1 % of the tick's share (333 us) more.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int kBenchCrates = 2000;

struct CrateField {
  CrateField() {
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterObjectClasses();
    testsupport::AttachActiveMap(world, map, 512, 512);
    crate.model = &model;
    crate.scaleMin = 0.8f;
    crate.scaleMax = 1.2f;
    crate.footprint.mode = TOFootprintR::kModeCircle;
    crate.footprint.radius = 1.0f;
    std::mt19937 random(163);
    std::uniform_real_distribution<float> xz(4, 508);
    for (int i = 0; i < kBenchCrates; ++i) places.push_back({xz(random), 0.0f, xz(random)});
  }
  ~CrateField() { crate.model = nullptr; }

  // Activates every crate, then takes them out again.
  void Run(bool footprints) {
    std::vector<TERef> crates;
    Activate(footprints, &crates);
    Remove(&crates);
  }

  void Activate(bool footprints, std::vector<TERef>* out) {
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    std::vector<TERef>& crates = *out;
    crates.reserve(places.size());
    for (const TEVector3& at : places) {
      TERef ref;
      ref.Adopt(new TCustomOE);
      auto* object = ref.As<TCustomOE>();
      object->BindResource(&crate);
      if (!footprints) object->footprint.flags |= TOFootprint::kNoRegister;
      TKZTransform placed;
      placed.position = at;
      placed.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      object->SetWorldTransform(placed, true);
      root.AddEntity(object);
      crates.push_back(ref);
    }
  }

  void Remove(std::vector<TERef>* crates) {
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    for (TERef& ref : *crates) {
      auto* object = ref.As<TCustomOE>();
      root.RemoveEntity(object);
      object->UnbindResource();
    }
    crates->clear();
  }

  TKZWorld world;
  TKZMap map;
  TREModelResource model;
  TCustomOR crate;
  std::vector<TEVector3> places;
};

CrateField& Crates() {
  static CrateField* field = new CrateField;  // kept to the end of the process
  return *field;
}

void BM_ActivateCratesWithFootprints(benchmark::State& state) {
  for (auto _ : state) Crates().Run(true);
}
BENCHMARK(BM_ActivateCratesWithFootprints)->Unit(benchmark::kMillisecond);

void BM_ActivateCratesWithoutFootprints(benchmark::State& state) {
  for (auto _ : state) Crates().Run(false);
}
BENCHMARK(BM_ActivateCratesWithoutFootprints)->Unit(benchmark::kMillisecond);

// Idle ticks of the entity manager after the crates' first updates.
void IdleTicks(benchmark::State& state, bool withCrates) {
  CrateField& field = Crates();
  std::vector<TERef> crates;
  if (withCrates) field.Activate(true, &crates);
  TKZEntityManager& manager = field.world.GetEntityManager();
  int64_t time = 1;
  for (int i = 0; i < 3; ++i) manager.TickManager(time += 33333);
  for (auto _ : state) manager.TickManager(time += 33333);
  field.Remove(&crates);
}

void BM_IdleTickWithCrates(benchmark::State& state) { IdleTicks(state, true); }
BENCHMARK(BM_IdleTickWithCrates)->Unit(benchmark::kMicrosecond);

void BM_IdleTickReference(benchmark::State& state) { IdleTicks(state, false); }
BENCHMARK(BM_IdleTickReference)->Unit(benchmark::kMicrosecond);

}  // namespace
