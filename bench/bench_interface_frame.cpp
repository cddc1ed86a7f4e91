// The played sample map's program frame with the sample's largest interface
// tree shown and the interface drawn, against the same frame with the tree
// hidden and the interface's drawing off, on the recording executor (no
// display needed): the difference is the interface's frame (input routes,
// update and layout passes, both drawing passes and their flushes).
//   build/rel/bench/vt_bench --benchmark_filter=InterfaceFrame
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/Clock.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"

namespace bench_interface_frame {

namespace gfx = plat::gfx;

// The sample game written by the pack tool into a folder of its own, with a
// windowed default "Settings.dat"; everything is put back at the end.
class InterfaceSampleGame {
 public:
  InterfaceSampleGame() {
    char pattern[] = "/tmp/vt-bench-interface-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    const std::string game = root_ + "/game", documents = root_ + "/Documents";
    std::filesystem::create_directories(documents + "/My Games/Vorthane II");
    std::filesystem::create_directories(root_ + "/run");
    const std::string write = std::string("'") + VT_VTPACK_PROGRAM + "' --game '" + game + "' sample >/dev/null";
    if (std::system(write.c_str()) != 0) return;
    hadDrive_ = plat::GetDriveMapping('C', &savedDrive_);
    savedCurrent_ = plat::GetCurrentDirectory();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime) savedRuntime_ = runtime;
    hadRuntime_ = runtime != nullptr;
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    plat::SetDocumentsFolderOverride(documents.c_str());
    std::string documentsPath;
    TKZRegistry settings;
    ready_ = plat::SetDriveMapping('C', game.c_str()) && plat::SetCurrentDirectory("C:\\") &&
             plat::GetDocumentsFolder(&documentsPath) &&
             WriteDefaultSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", "ENGLISH") == 0 &&
             LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings) == 0;
    if (ready_) {
      settings.SetBool("DisplayWindowed", true);
      ready_ = SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings) == 0;
    }
  }
  ~InterfaceSampleGame() {
    if (root_.empty()) return;
    plat::SetDocumentsFolderOverride(nullptr);
    plat::SetDriveMapping('C', hadDrive_ ? savedDrive_.c_str() : nullptr);
    plat::SetCurrentDirectory(savedCurrent_);
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  InterfaceSampleGame(const InterfaceSampleGame&) = delete;
  InterfaceSampleGame& operator=(const InterfaceSampleGame&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string root_, savedDrive_, savedCurrent_, savedRuntime_;
  bool hadDrive_ = false, hadRuntime_ = false, ready_ = false;
};

void Frame(TRenderDisplay& display) {
  display.RunFrame(false);
  plat::FrameTick();
  DispatchWindowMessages();
}

template <class Condition>
bool FramesUntil(TRenderDisplay& display, Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) Frame(display);
  return condition();
}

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
    InterfaceSampleGame game;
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
        if (!FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr && display.IsShownPanelUp(); }) ||
            !widgets) {
          state.SkipWithError("the sample map does not play with its test panel");
        } else {
          TintComponent* largest = nullptr;
          for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
            if (TintComponent* root = widgets->GetChild(i); root && (!largest || CountTree(root) > CountTree(largest)))
              largest = root;
          for (int32_t i = 0; i < widgets->GetChildCount(); ++i)
            if (TintComponent* root = widgets->GetChild(i)) root->SetVisible(withInterface && root == largest);
          widgets->SetDrawingEnabled(withInterface);
          state.counters["components"] = largest && withInterface ? CountTree(largest) : 0;
          for (auto _ : state) Frame(display);
        }
        plat::SetCloseAfterFrames(1);
        FramesUntil(display, [&] { return display.IsExitRequested(); });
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
