// Creating each of the game's 200 own classes by class id through the class
// registry, against constructing them directly through their creators.
#include <benchmark/benchmark.h>

#include "base/Object/EObject.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/GameClasses.h"

namespace {

// Creates one object of each class in the row table per iteration, by class id in one benchmark
// and through the row's own creator in the other; both call Start first, whose static initialiser
// starts the base library and then registers the classes, once per process.
void Start() {
  static const bool started = (StartupBaseLibrary(), RegisterGameClasses() >= 0);
  (void)started;
}

void BM_GameClassesByClassId(benchmark::State& state) {
  Start();
  const TGameClassRow* rows = GetGameClassRows();
  // One reference receives each object in turn, in both benchmarks alike.
  TERef made;
  for (auto _ : state) {
    for (int32_t i = 0; i < kGameClassRowCount; ++i) {
      CreateObjectByClassId(rows[i].classId, made);
      benchmark::DoNotOptimize(made.Get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kGameClassRowCount);
}
BENCHMARK(BM_GameClassesByClassId);

void BM_GameClassesDirect(benchmark::State& state) {
  Start();
  const TGameClassRow* rows = GetGameClassRows();
  TERef made;
  for (auto _ : state) {
    for (int32_t i = 0; i < kGameClassRowCount; ++i) {
      rows[i].creator(made);
      benchmark::DoNotOptimize(made.Get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kGameClassRowCount);
}
BENCHMARK(BM_GameClassesDirect);

}  // namespace
