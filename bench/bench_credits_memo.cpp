// The gallery's memo holding credits of 500 lines, rolling, in the played
// sample map's program frame, against the same frame with the memo hidden;
// and the wrap of the 500 lines on its own (it must fit in one 33 ms frame).
// All on the recording executor (no display needed).
//   build/rel/bench/vt_bench --benchmark_filter=CreditsMemo
#include <benchmark/benchmark.h>

#include <string>

#include "bench/SampleGame.h"
#include "game/PC/PCRenderDisplay.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"

namespace bench_credits_memo {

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
  TintMemo* memo = nullptr;
  const auto found = [&](TPCRenderDisplay& display) {
    TintManager* widgets = display.GetWidgetManager();
    TintComponent* gallery = widgets ? widgets->FindChild("TestPanel") : nullptr;
    memo = gallery ? dynamic_cast<TintMemo*>(gallery->FindChild("Credits")) : nullptr;
    return memo && display.IsShownPanelUp() && memo->AreResourcesResolved();
  };
  benchsample::WithSamplePanel(state, "TestPanel", found, "the sample map does not play with the gallery's memo",
                               [&](TPCRenderDisplay& display) {
                                 FillCredits(memo);
                                 memo->SetVisible(run != Run::kFrameWithoutMemo);
                                 benchsample::SampleFrame(display);
                                 state.counters["lines"] = memo->GetRowCount();
                                 if (run == Run::kWrapOnly) {
                                   for (auto _ : state) benchmark::DoNotOptimize(memo->WrapLines(false));
                                 } else {
                                   for (auto _ : state) benchsample::SampleFrame(display);
                                 }
                               });
}

void BM_CreditsMemoFrame(benchmark::State& state) { CreditsMemo(state, Run::kFrameWithMemo); }
BENCHMARK(BM_CreditsMemoFrame)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_CreditsMemoFrameWithoutMemo(benchmark::State& state) { CreditsMemo(state, Run::kFrameWithoutMemo); }
BENCHMARK(BM_CreditsMemoFrameWithoutMemo)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_CreditsMemoWrap(benchmark::State& state) { CreditsMemo(state, Run::kWrapOnly); }
BENCHMARK(BM_CreditsMemoWrap)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace bench_credits_memo
