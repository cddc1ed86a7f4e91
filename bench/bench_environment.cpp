// One frame of the environment manager with 24 influencers and 24 reverb
// zones in range of the listener (indoor/outdoor stage, influence stage, the
// reverb blend), against copying one environment set, the work of a frame
// with nothing to blend.
#include <benchmark/benchmark.h>

#include <vector>

#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZEnvironment.h"

namespace {

void BM_BlendInfluencersAndReverbZones(benchmark::State& state) {
  TKZEnvironmentSetContainer container;
  TKZWaterScene water;
  TKZEnvironmentManager manager;
  manager.BindEnvironment(&container, &water, nullptr, 0);
  std::vector<TKZEnvironmentSet> sets(24);
  std::vector<TKZReverbSettings> zones(24);
  for (int32_t i = 0; i < 24; ++i) {
    sets[i].fogStart = static_cast<float>(i);
    sets[i].rangeStart = 5.0f;
    sets[i].rangeEnd = 100.0f;
    container.AddInfluencer({static_cast<float>(i), 0.0f, 0.0f}, true, &sets[i]);
    zones[i].time = static_cast<float>(i % 8);
    zones[i].rangeStart = 5.0f;
    zones[i].rangeEnd = 100.0f;
    container.AddReverbZone(&zones[i], {0.0f, 0.0f, static_cast<float>(i)});
  }
  float x = 0.0f;
  for (auto _ : state) {
    // The listener moves, so every weight changes each frame.
    manager.listenerPosition = {x, 0.0f, 0.0f};
    x = x > 10.0f ? 0.0f : x + 0.25f;
    manager.BlendIndoorOutdoor();
    manager.BlendAll(manager.CollectInfluences());
    manager.BlendReverb(manager.CollectReverbZones());
    benchmark::DoNotOptimize(manager.finalSet.fogStart);
    benchmark::DoNotOptimize(manager.currentReverb.time);
  }
}
BENCHMARK(BM_BlendInfluencersAndReverbZones);

void BM_CopyOneEnvironmentSet(benchmark::State& state) {
  TKZEnvironmentSet source, target;
  for (auto _ : state) {
    source.fogStart += 1.0f;
    target.CopyFrom(source);
    benchmark::DoNotOptimize(target.fogStart);
  }
}
BENCHMARK(BM_CopyOneEnvironmentSet);

}  // namespace
