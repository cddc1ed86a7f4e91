// The played sample map's program frame with the sample's largest interface
// tree shown and the interface drawn, against the same frame with the tree
// hidden and the interface's drawing off, on the recording executor (no
// display needed): the difference is the interface's frame (input routes,
// update and layout passes, both drawing passes and their flushes).
//   build/rel/bench/vt_bench --benchmark_filter=InterfaceFrame
#include <benchmark/benchmark.h>

#include "bench/SampleGame.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/WinMain.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"

namespace bench_interface_frame {

namespace gfx = plat::gfx;

int32_t CountTree(const TintComponent* component) {
  int32_t count = 1;
  for (int32_t i = 0; i < component->GetChildCount(); ++i) count += CountTree(component->GetChild(i));
  return count;
}

// The sample map played on the recording executor with its largest bound
// tree shown (or hidden, with the interface's drawing off).
void InterfaceFrames(benchmark::State& state, bool withInterface) {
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
        if (!benchsample::SampleFramesUntil(
                display, [&] { return display.GetCurrentPlay() != nullptr && display.IsShownPanelUp(); }) ||
            !widgets) {
          state.SkipWithError("the sample map does not play with its test panel");
        } else {
          TintComponent* largest = nullptr;
          for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
            if (TintComponent* root = widgets->GetChild(i);
                root && (!largest || CountTree(root) > CountTree(largest)))
              largest = root;
          for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
            if (TintComponent* root = widgets->GetChild(i))
              root->SetVisible(withInterface && root == largest);
          widgets->SetDrawingEnabled(withInterface);
          state.counters["components"] = largest && withInterface ? CountTree(largest) : 0;
          for (auto _ : state) benchsample::SampleFrame(display);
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

void BM_InterfaceFrameWithLargestTree(benchmark::State& state) { InterfaceFrames(state, true); }
BENCHMARK(BM_InterfaceFrameWithLargestTree)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_InterfaceFrameWithoutInterface(benchmark::State& state) { InterfaceFrames(state, false); }
BENCHMARK(BM_InterfaceFrameWithoutInterface)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace bench_interface_frame
