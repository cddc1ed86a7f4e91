// The sample game written by the pack tool into a folder of its own, and the
// program's frame loop over it, for the benchmarks that boot the program.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/Clock.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Path.h"
#include "platform/Window.h"

namespace benchsample {

// A copy of the sample game (drive C:, the working folder) with a windowed
// default "Settings.dat" in its own documents folder and its own runtime
// folder; everything is put back and removed at the end.
class SampleGame {
 public:
  SampleGame() {
    char pattern[] = "/tmp/vt-bench-sample-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    const std::string game = root_ + "/game", documents = root_ + "/Documents";
    std::filesystem::create_directories(documents + "/My Games/Vorthane II");
    std::filesystem::create_directories(root_ + "/run");
    const std::string write =
        std::string("'") + VT_VTPACK_PROGRAM + "' --game '" + game + "' sample >/dev/null";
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
  ~SampleGame() {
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
  SampleGame(const SampleGame&) = delete;
  SampleGame& operator=(const SampleGame&) = delete;

  bool Ready() const { return ready_; }

 private:
  std::string root_, savedDrive_, savedCurrent_, savedRuntime_;
  bool hadDrive_ = false, hadRuntime_ = false, ready_ = false;
};

// One frame of the program's loop: the frame, then the window messages.
inline void SampleFrame(TRenderDisplay& display) {
  display.RunFrame(false);
  plat::FrameTick();
  DispatchWindowMessages();
}

// Frames until the condition holds or two minutes have passed; whether it
// holds.
template <class Condition>
bool SampleFramesUntil(TRenderDisplay& display, Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::minutes(2))
    SampleFrame(display);
  return condition();
}

// The benchmark's iterations, each one simulation step asked of the world's
// tick hook and timed there: `bench` has a lock, the steps asked and done,
// and the last step's seconds; returns the seconds of all steps.
template <class Bench, class State>
double TimeHookedSteps(TRenderDisplay& display, Bench& bench, State& state) {
  double total = 0.0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(bench.lock);
      ++bench.asked;
    }
    SampleFramesUntil(display, [&] {
      std::lock_guard<std::mutex> guard(bench.lock);
      return bench.stepped == bench.asked;
    });
    std::lock_guard<std::mutex> guard(bench.lock);
    state.SetIterationTime(bench.seconds);
    total += bench.seconds;
  }
  return total;
}

// Closes the program the way a user's quit does and stops its game.
inline void CloseSampleGame(TRenderDisplay& display) {
  plat::SetCloseAfterFrames(1);
  SampleFramesUntil(display, [&] { return display.IsExitRequested(); });
  display.TRenderDisplay::StopGame();
}

// The sample game booted on the recording executor (no display needed) in a
// 1280 x 720 window, the sample map started and the interface panel `panel`
// shown; `body(display)` runs once `ready(display)` holds, else the
// benchmark is skipped with `notReady`.
template <class Ready, class Body>
void WithSamplePanel(benchmark::State& state, const char* panel, Ready ready, const char* notReady, Body body) {
  plat::gfx::AdapterConfig config = plat::gfx::GetAdapterConfig();
  config.executor = plat::gfx::kExecutorRecording;
  plat::gfx::SetAdapterConfig(config);
  {
    SampleGame game;
    plat::ResetWindowing();
    if (!game.Ready()) {
      state.SkipWithError("cannot write the sample game");
    } else {
      TPCRenderDisplay display;
      display.SetStartMapText("Sample.vmp");
      display.SetShownPanel(panel);
      if (display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0) {
        state.SkipWithError("the display does not start");
      } else {
        plat::MoveWindow(display.GetGameWindow(), 0, 0, 1280, 720, false);
        if (!SampleFramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr && ready(display); }))
          state.SkipWithError(notReady);
        else
          body(display);
        CloseSampleGame(display);
      }
      display.TRenderDisplay::Shutdown();
    }
  }
  plat::gfx::ResetAdapterConfig();
  plat::ResetWindowing();
}

}  // namespace benchsample
