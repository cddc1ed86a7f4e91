// The effects manager's frame: 50 endless effects of 200 live particles
// each (10,000 particles, detail level 1) advanced and drawn into a
// renderer-sized particle pool, against the same frame with the manager
// disabled. The frame's share of the 33,333 us frame budget is reported;
// a frame that allocates from the effects heap is an error.
#include <benchmark/benchmark.h>

#include "base/Memory/EHeap.h"
#include "effects/FXModule.h"
#include "effects/FXManager.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Effects/REParticles.h"

namespace {

constexpr int32_t kEffects = 50;
constexpr int32_t kPerEffect = 200;
constexpr double kFrameBudgetMicroseconds = 33333.0;

struct EffectsBench {
  EffectsBench() {
    // The module's start-up starts the base library, whose per-thread heap
    // slot lets the manager's operations switch to the effects heap (and the
    // frame's allocation check see them).
    StartupEffectsModule();
    TERef made;
    resource.particles.CreateItem(made);
    auto* root = made.As<TFXParticleSettings>();
    root->time = -1.0f;
    resource.particles.Add(root);
    resource.particles.CreateItem(made);
    auto* spark = made.As<TFXParticleSettings>();
    spark->time = -1.0f;
    spark->imageMin = 0;
    spark->imageMax = 7;
    spark->imageMode = 1;
    spark->fadeTime = 1.0f;
    spark->fadeMode = TFXParticleSettings::kFadePulse;
    spark->fadeMin = 0.2f;
    spark->velocity = {0.0f, 1.0f, 0.0f};
    spark->velocityDelta = {1.0f, 0.5f, 1.0f};
    resource.particles.Add(spark);
    TERef event;
    root->events.CreateItem(event);
    auto* emit = event.As<TFXEventSettings>();
    emit->effectId = spark->id;
    emit->particles = kPerEffect;
    emit->delay = 1000.0f;
    emit->time = 0.0005f;  // fires once
    root->events.Add(emit);
    resource.ResolveLinks();
    manager.Initialize(1);
    pool.Initialize(&device, TREParticles::kParticleCount, 1);
    pool.frameCount = 64;
    for (int32_t i = 0; i < kEffects; ++i)
      manager.StartEffect(&resource, 0, {static_cast<float>(i), 20.0f, 0.0f}, 127, i % 5);
  }
  ~EffectsBench() {
    manager.Clear();
    resource.ReleaseLinks();
    ShutdownEffectsModule();
  }
  void Frame(TFXPoolSink* sink) {
    TFXRenderContext context;
    context.frameTime = 1000;  // short frames: the particles stay in the pool's reach
    context.sink = sink;
    manager.Render(context);
    pool.Empty();
  }
  TRecordingDevice device;
  TREParticleSubset pool;
  TFXResource resource;
  TFXManager manager;
};

void Measure(benchmark::State& state, bool enabled) {
  EffectsBench scene;
  scene.device.record = false;
  TFXPoolSink sink(&scene.pool);
  scene.Frame(&sink);  // starts and emits
  scene.Frame(&sink);
  const int32_t live = 12000 - scene.manager.FreeParticleCount();
  if (live < kEffects * kPerEffect) state.SkipWithError("fewer live particles than meant");
  scene.manager.enabled = enabled;
  TEHeap* heap = GetEffectsHeap();
  const int32_t before = heap ? heap->GetRequestCount() : 0;
  for (auto _ : state) {
    scene.Frame(&sink);
    benchmark::ClobberMemory();
  }
  if (heap && heap->GetRequestCount() != before) state.SkipWithError("a frame allocated");
  state.SetItemsProcessed(state.iterations() * (enabled ? live : 0));
  state.counters["frame_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameBudgetMicroseconds * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EffectsFrame10000Particles(benchmark::State& state) { Measure(state, true); }
void BM_EffectsFrameDisabled(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_EffectsFrame10000Particles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectsFrameDisabled)->Unit(benchmark::kMicrosecond);

}  // namespace
