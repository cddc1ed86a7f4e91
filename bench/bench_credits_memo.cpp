// The gallery's memo holding credits of 500 lines, rolling, in the played
// sample map's program frame, against the same frame with the memo hidden;
// and the wrap of the 500 lines on its own (it must fit in one 33 ms frame).
// All on the recording executor (no display needed).
//   build/rel/bench/vt_bench --benchmark_filter=CreditsMemo
#include <benchmark/benchmark.h>

#include <string>

#include "bench/SampleGame.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/WinMain.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"

namespace bench_credits_memo {

namespace gfx = plat::gfx;

enum class Run { kFrameWithMemo, kFrameWithoutMemo, kWrapOnly };

// 500 credit lines, every tenth long enough to wrap.
void FillCredits(TintMemo* memo) {
  memo->ClearItems();
  for (int32_t i = 0; i < 500; ++i) {
    std::string line = "Credit line " + std::to_string(i);
    if (i % 10 == 0) line += " with a longer thank-you that runs past the width of the memo and wraps";
    memo->AddItemUtf8(line.c_str());
  }
}

void CreditsMemo(benchmark::State& state, Run run) {
  gfx::AdapterConfig config = gfx::GetAdapterConfig();
  config.executor = gfx::kExecutorRecording;
  gfx::SetAdapterConfig(config);
  {
    benchsample::SampleGame game;
    plat::ResetWindowing();
    if (!game.Ready()) {
      state.SkipWithError("cannot write the sample game");
    } else {
      TPCRenderDisplay display;
      display.SetStartMapText("Sample.vmp");
      display.SetShownPanel("TestPanel");
      if (display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0) {
        state.SkipWithError("the display does not start");
      } else {
        plat::MoveWindow(display.GetGameWindow(), 0, 0, 1280, 720, false);
        TintManager* widgets = display.GetWidgetManager();
        TintMemo* memo = nullptr;
        const auto found = [&] {
          TintComponent* gallery = widgets ? widgets->FindChild("TestPanel") : nullptr;
          memo = gallery ? dynamic_cast<TintMemo*>(gallery->FindChild("Credits")) : nullptr;
          return memo && display.GetCurrentPlay() != nullptr && display.IsShownPanelUp() &&
                 memo->AreResourcesResolved();
        };
        if (!benchsample::SampleFramesUntil(display, found)) {
          state.SkipWithError("the sample map does not play with the gallery's memo");
        } else {
          FillCredits(memo);
          memo->SetVisible(run != Run::kFrameWithoutMemo);
          benchsample::SampleFrame(display);
          state.counters["lines"] = memo->GetRowCount();
          if (run == Run::kWrapOnly) {
            for (auto _ : state) benchmark::DoNotOptimize(memo->WrapLines(false));
          } else {
            for (auto _ : state) benchsample::SampleFrame(display);
          }
        }
        plat::SetCloseAfterFrames(1);
        benchsample::SampleFramesUntil(display, [&] { return display.IsExitRequested(); });
        display.TRenderDisplay::StopGame();
      }
      display.TRenderDisplay::Shutdown();
    }
  }
  gfx::ResetAdapterConfig();
  plat::ResetWindowing();
}

void BM_CreditsMemoFrame(benchmark::State& state) { CreditsMemo(state, Run::kFrameWithMemo); }
BENCHMARK(BM_CreditsMemoFrame)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_CreditsMemoFrameWithoutMemo(benchmark::State& state) { CreditsMemo(state, Run::kFrameWithoutMemo); }
BENCHMARK(BM_CreditsMemoFrameWithoutMemo)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_CreditsMemoWrap(benchmark::State& state) { CreditsMemo(state, Run::kWrapOnly); }
BENCHMARK(BM_CreditsMemoWrap)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace bench_credits_memo
