// Custom objects: activating 2,000 crates with sphere footprints on one map
// (each registers its nodes with the node manager), against the same crates
// with footprints that register nothing, in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Entity/LocalEntity.h"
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
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    std::vector<TERef> crates;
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
    for (TERef& ref : crates) {
      auto* object = ref.As<TCustomOE>();
      root.RemoveEntity(object);
      object->UnbindResource();
    }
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

}  // namespace
