// The played sample map's program frame with the sample's largest interface
// tree shown and the interface drawn, against the same frame with the tree
// hidden and the interface's drawing off, on the recording executor (no
// display needed): the difference is the interface's frame (input routes,
// update and layout passes, both drawing passes and their flushes).
//   build/rel/bench/vt_bench --benchmark_filter=InterfaceFrame
#include <benchmark/benchmark.h>

#include "bench/SampleGame.h"
#include "game/PC/PCRenderDisplay.h"
#include "ui/WidgetManager.h"

namespace bench_interface_frame {

int32_t CountTree(const TintComponent* component) {
  int32_t count = 1;
  for (int32_t i = 0; i < component->GetChildCount(); ++i) count += CountTree(component->GetChild(i));
  return count;
}

// The sample map played on the recording executor with its largest bound
// tree shown (or hidden, with the interface's drawing off).
void InterfaceFrames(benchmark::State& state, bool withInterface) {
  benchsample::WithSamplePanel(
      state, "TestPanel", [](TPCRenderDisplay& display) { return display.IsShownPanelUp() && display.GetWidgetManager(); },
      "the sample map does not play with its test panel", [&](TPCRenderDisplay& display) {
        TintManager* widgets = display.GetWidgetManager();
        TintComponent* largest = nullptr;
        for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
          if (TintComponent* root = widgets->GetChild(i); root && (!largest || CountTree(root) > CountTree(largest)))
            largest = root;
        for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
          if (TintComponent* root = widgets->GetChild(i)) root->SetVisible(withInterface && root == largest);
        widgets->SetDrawingEnabled(withInterface);
        state.counters["components"] = largest && withInterface ? CountTree(largest) : 0;
        for (auto _ : state) benchsample::SampleFrame(display);
      });
}

void BM_InterfaceFrameWithLargestTree(benchmark::State& state) { InterfaceFrames(state, true); }
BENCHMARK(BM_InterfaceFrameWithLargestTree)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_InterfaceFrameWithoutInterface(benchmark::State& state) { InterfaceFrames(state, false); }
BENCHMARK(BM_InterfaceFrameWithoutInterface)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace bench_interface_frame
