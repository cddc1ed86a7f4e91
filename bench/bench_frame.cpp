// The display's frame with a map active (no frame cap): frames per second of
// RunFrame over the headless device, against an empty loop that only counts
// frames (the loop's own ceiling).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/App/Engine/Core.h"
#include "game/App/Display/RenderDisplay.h"
#include "kz/Core/KZCoreMessage.h"

namespace {

constexpr uint32_t kPCDevice = 0x411301;
constexpr uint32_t kPCInput = 0x728004;

void BM_DisplayFrameMapActive(benchmark::State& state) {
  TRenderDisplay display;
  if (display.Initialize(kPCDevice, kPCInput, "C:\\", nullptr) < 0 || display.StartGame() < 0) {
    state.SkipWithError("display initialisation failed");
    display.Shutdown();
    return;
  }
  display.GetCore()->GetRings().SetCoreFlags(kCoreFlagMapActive);
  int64_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(display.RunFrame(false));
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}
BENCHMARK(BM_DisplayFrameMapActive);

void BM_EmptyFrameLoop(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(frames);
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrameLoop);

}  // namespace
