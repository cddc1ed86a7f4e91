// The world's mover tick on the sample map, booted as the program boots it
// (recording executor, no display needed): 200 platforms spawned by a level
// script at the sample's platform and sent round its circular move path
// beside the map's own wing and platform, against the map without them (its
// own two movers only), in the same run. Each iteration times one step of
// the mover table (33,333 us of play) on the simulation thread, between two
// of the world's ticks; "tickShare" is the step's share of the 33,333 us
// tick in percent (Debug -O1 sanitizer build, machine load about 19: about
// 450 us for the 200 platforms and the map's own two movers, 1.3-1.4 % of
// the tick, against 20-35 us, under 0.1 %, for the map's own two).
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>

#include "bench/SampleGame.h"
#include "game/CutScene/ObjectMover.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleMovers.h"

namespace {

constexpr int64_t kMoverTickMicroseconds = 33333;

struct MoverBench {
  std::mutex lock;
  int32_t extra = 0;  // platforms to add
  bool added = false;
  int32_t movers = 0;  // in the table at the last step
  int32_t asked = 0, stepped = 0;
  double seconds = 0.0;  // the last step's
};

// On the simulation thread: the platforms added once by a level script, then
// the steps asked for since the last tick, each timed.
void StepTheMovers(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* bench = static_cast<MoverBench*>(context);
  auto* game = dynamic_cast<TWorld*>(world);
  if (!game) return;
  std::lock_guard<std::mutex> guard(bench->lock);
  if (!bench->added) {
    auto* platform = dynamic_cast<TKZLocalEntity*>(world->GetEntityManager().FindEntityById(sample::kPlatformId));
    TKZScriptManager* scripts = world->GetScriptManager();
    if (!platform || !scripts || !platform->resource) return;
    std::string text;
    const std::string kind = std::to_string(platform->resource->GetId());
    for (int32_t i = 0; i < bench->extra; ++i) {
      const std::string alias = "BENCH_PLATFORM_" + std::to_string(i);
      text += "SpawnObject('" + kind + "', '" + sample::kPlatformAlias + "', 0, 0, 0, nil, '" + alias + "')\n" +
              "ContinuouslyMoveAlongPath('" + alias + "', '" + sample::kPlatformPathAlias + "', " +
              std::to_string(1.0 + 0.01 * i) + ", true)\n";
    }
    if (!text.empty()) scripts->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr);
    bench->added = true;
  }
  while (bench->stepped < bench->asked) {
    const auto start = std::chrono::steady_clock::now();
    game->movers.Update(kMoverTickMicroseconds);
    bench->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++bench->stepped;
    bench->movers = game->movers.GetCount();
  }
}

void MoverTicks(benchmark::State& state) {
  MoverBench bench;
  bench.extra = static_cast<int32_t>(state.range(0));
  double total = 0.0;
  benchsample::WithSamplePanel(
      state, "", [](TRenderDisplay&) { return true; }, "the sample map does not play",
      [&](TRenderDisplay& display) {
        SetWorldTickHook(&StepTheMovers, &bench);
        const auto added = [&] {
          std::lock_guard<std::mutex> guard(bench.lock);
          return bench.added;
        };
        if (!benchsample::SampleFramesUntil(display, added)) {
          state.SkipWithError("the platforms were not added");
        } else {
          total += benchsample::TimeHookedSteps(display, bench, state);
        }
        SetWorldTickHook(nullptr, nullptr);
      });
  std::lock_guard<std::mutex> guard(bench.lock);
  state.counters["movers"] = bench.movers;
  if (state.iterations() > 0)
    state.counters["tickShare"] = total / static_cast<double>(state.iterations()) / (kMoverTickMicroseconds * 1e-6) * 100.0;
}

void BM_SampleMapMoverTick200Platforms(benchmark::State& state) { MoverTicks(state); }
BENCHMARK(BM_SampleMapMoverTick200Platforms)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseManualTime();

void BM_SampleMapMoverTickReferenceOwnMoversOnly(benchmark::State& state) { MoverTicks(state); }
BENCHMARK(BM_SampleMapMoverTickReferenceOwnMoversOnly)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseManualTime();

}  // namespace
