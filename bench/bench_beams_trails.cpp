// A frame of the effects manager with 100 lightning beams and 100 sword
// trails that move every frame (new beam ends, a new blade sample each),
// written into the renderer's lightning and trail buffers and turned into
// vertices, against the same frame without them. The frame's share of the
// 33,333 us frame budget is reported, and the effects heap's requests per
// frame (the trails' samples and the beams' rebuilds are made as they come).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/Memory/EHeap.h"
#include "effects/FXBeams.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"

namespace {

constexpr int32_t kBeamsAndTrails = 100;
constexpr double kBeamFrameBudgetMicroseconds = 33333.0;
constexpr int64_t kFrameMicroseconds = 33333;

struct BeamsBench {
  explicit BeamsBench(int32_t count) {
    StartupEffectsModule();
    TERef made;
    resource.lightnings.CreateItem(made);
    auto* lightning = made.As<TFXLightningSettings>();
    lightning->minIdleTime = lightning->maxIdleTime = 0.0f;
    lightning->minLife = lightning->maxLife = 0.2f;  // rebuilt five times a second
    lightning->beams = 1;
    lightning->segments = 16;
    resource.lightnings.Add(lightning);
    resource.trails.CreateItem(made);
    resource.trails.Add(made.Get());
    resource.ResolveLinks();
    manager.Initialize(1);
    renderer.lightning.Initialize(&device);
    renderer.swordTrails.Initialize(&device);
    // One effect of the index carries one lightning and one trail.
    for (int32_t i = 0; i < count; ++i)
      if (TFXEffect* effect = manager.StartEffect(&resource, 0, {static_cast<float>(i), 0.0f, 0.0f}, 127, i % 5))
        effects.push_back(effect);
  }
  ~BeamsBench() {
    manager.Clear();
    resource.ReleaseLinks();
    ShutdownEffectsModule();
  }
  void Frame() {
    ++frame;
    const float swing = static_cast<float>(frame) * 0.3f;
    for (size_t i = 0; i < effects.size(); ++i) {
      const float x = static_cast<float>(i);
      effects[i]->SetBeamEnds({x + std::sin(swing), 0.0f, 10.0f}, {x, 5.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
      effects[i]->SetBladeEnds({x + std::cos(swing), 2.0f, std::sin(swing)}, {x, 1.0f, 0.0f}, 0.25f);
    }
    renderer.lightning.ResetCounters();
    renderer.swordTrails.ResetCounters();
    TFXRendererBeamSink sink(&renderer);
    TFXRenderContext context;
    context.frameTime = kFrameMicroseconds;
    context.beams = &sink;
    manager.Render(context);
    renderer.lightning.FillLightningVertices();
    renderer.swordTrails.FillSwordTrailVertices();
  }
  TRecordingDevice device;
  TRERenderer renderer;
  TFXResource resource;
  TFXManager manager;
  std::vector<TFXEffect*> effects;
  int64_t frame = 0;
};

void MeasureBeams(benchmark::State& state, int32_t count) {
  BeamsBench scene(count);
  scene.device.record = false;
  if (static_cast<int32_t>(scene.effects.size()) != count) state.SkipWithError("fewer effects than meant");
  // Enough frames for the trails to hold their full length.
  for (int32_t i = 0; i < 20; ++i) scene.Frame();
  if (count > 0 && (scene.manager.lightningManager.lightnings.GetCount() != count ||
                    scene.manager.trailManager.trails.GetCount() != count))
    state.SkipWithError("fewer beams or trails than meant");
  TEHeap* heap = GetEffectsHeap();
  const int32_t before = heap ? heap->GetRequestCount() : 0;
  for (auto _ : state) {
    scene.Frame();
    benchmark::ClobberMemory();
  }
  const double requests = heap ? static_cast<double>(heap->GetRequestCount() - before) : 0.0;
  state.counters["heap_requests_per_frame"] =
      benchmark::Counter(requests / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1));
  state.SetItemsProcessed(state.iterations() * count * 2);
  state.counters["frame_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBeamFrameBudgetMicroseconds * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EffectsFrame100BeamsAnd100Trails(benchmark::State& state) { MeasureBeams(state, kBeamsAndTrails); }
void BM_EffectsFrameWithoutBeamsOrTrails(benchmark::State& state) { MeasureBeams(state, 0); }
BENCHMARK(BM_EffectsFrame100BeamsAnd100Trails)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectsFrameWithoutBeamsOrTrails)->Unit(benchmark::kMicrosecond);

}  // namespace
