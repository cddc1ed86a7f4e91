// The sample game written by the pack tool into a folder of its own, and the
// program's frame loop over it, for the benchmarks that boot the program.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/Clock.h"
#include "platform/Path.h"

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

}  // namespace benchsample
