// The fixtures of the program's tests: a game folder of the test's own with
// its documents and lock folders, and the pack tool's sample game started as
// the program starts it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "effects/FXModule.h"
#include "game/App/Client/Client.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Camera/CameraManager.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZModule.h"
#include "kz/World/KZWorldTickHook.h"
#include "physics/PhysicsWorld.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/InputScript.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Materials/REMaterial.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/RETextureResource.h"
#include "sound/SoundModule.h"
#include "testsupport/TempGameFolder.h"
#include "ui/WidgetManager.h"

namespace programtest {

// The first player's avatar: the one its spawn at map start made at the
// entry point (the placed one before). Simulation thread (a tick hook).
inline TCharacterE* SampleAvatar(TKZWorld* world) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  return player ? player->GetAvatar() : nullptr;
}

// A game folder as drive C: (the working folder), a documents folder and a
// lock folder of its own.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetWindowing();
    plat::CallLogClear();
    folder_.MakeFolder("Documents");
    folder_.MakeFolder("Run");
    plat::SetDocumentsFolderOverride(folder_.Host("Documents").c_str());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = runtime != nullptr;
    if (runtime) runtime_ = runtime;
    setenv("XDG_RUNTIME_DIR", folder_.Host("Run").c_str(), 1);
    unsetenv("VT_CLOSE_AFTER_FRAMES");
    // The program stays headless even where a display answers.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    plat::ReleaseSingleInstance(kSingleInstanceName);
    plat::SetDocumentsFolderOverride(nullptr);
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    plat::ResetWindowing();
  }
  void WriteSettings(bool windowed) {
    folder_.MakeFolder("Documents/My Games/Vorthane II");
    std::string documents;
    ASSERT_TRUE(plat::GetDocumentsFolder(&documents));  // maps the documents drive
    ASSERT_EQ(WriteDefaultSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", "ENGLISH"), 0);
    if (windowed) {
      TKZRegistry settings;
      ASSERT_EQ(LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings), 0);
      settings.SetBool("DisplayWindowed", true);
      ASSERT_EQ(SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings), 0);
    }
  }
  static void ExpectEveryModuleDown() {
    EXPECT_EQ(GetBaseLibraryStartupCount(), 0);
    EXPECT_EQ(GetEngineCoreStartupCount(), 0);
    EXPECT_EQ(GetGameClassesCount(), 0);
    EXPECT_EQ(GetRenderEngineModuleCount(), 0);
    EXPECT_EQ(GetEffectsModuleCount(), 0);
    EXPECT_EQ(GetSoundModuleCount(), 0);
    EXPECT_EQ(GetWidgetClassesCount(), 0);
    EXPECT_EQ(PXCSystem::GetSdk(), nullptr);
  }

  testsupport::TempGameFolder folder_;
  std::string runtime_;
  bool hadRuntime_ = false;
};

#ifdef VT_VTPACK_PROGRAM
// The pack tool's sample folder, written once per test process into a folder
// of its own (the tool's run costs seconds under the sanitizers) and removed
// with the process; each test plays its own copy.
class SampleGameFolder {
 public:
  static const SampleGameFolder& Get() {
    static const SampleGameFolder folder;
    return folder;
  }
  ~SampleGameFolder() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  // Copies the sample into a host folder; false (with the tool's output in
  // *why) when the tool failed.
  bool CopyTo(const std::string& target, std::string* why) const {
    if (!written_) {
      *why = failure_;
      return false;
    }
    std::error_code error;
    std::filesystem::copy(
        root_, target,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    if (error) *why = "copying the sample: " + error.message();
    return !error;
  }

 private:
  SampleGameFolder() {
    char pattern[] = "/tmp/vt-sample-XXXXXX";
    if (!mkdtemp(pattern)) {
      failure_ = "mkdtemp failed";
      return;
    }
    root_ = pattern;
    const std::string output = root_ + ".txt";
    std::string program = VT_VTPACK_PROGRAM;
    const size_t slash = program.rfind('/');
    std::string savedT, savedS;
    const bool hadT = plat::GetDriveMapping('T', &savedT), hadS = plat::GetDriveMapping('S', &savedS);
    if (slash == std::string::npos || !plat::SetDriveMapping('T', program.substr(0, slash).c_str()) ||
        !plat::SetDriveMapping('S', "/tmp")) {
      failure_ = "cannot map the pack tool's folders";
    } else {
      plat::ProcessRun run;
      run.program = "T:\\" + program.substr(slash + 1);
      run.args = {"--game", root_, "sample"};
      run.standardOutput = "S:\\" + output.substr(5);
      run.timeoutMs = 120000;
      int32_t exitCode = -1;
      const plat::ProcessResult result = plat::RunProcess(run, &exitCode);
      written_ = result == plat::ProcessResult::kExited && exitCode == 0;
      if (!written_) {
        std::ifstream in(output, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        failure_ = "the pack tool failed (exit " + std::to_string(exitCode) + "): " + text.str();
      }
    }
    plat::SetDriveMapping('T', hadT ? savedT.c_str() : nullptr);
    plat::SetDriveMapping('S', hadS ? savedS.c_str() : nullptr);
    std::remove(output.c_str());
  }

  std::string root_;
  std::string failure_;
  bool written_ = false;
};

// The sample game folder the pack tool writes (the one scripts/run.sh plays),
// started as the program starts it: the PC display's initialisation with the
// start map, then frames until the sample map plays.
class SampleGameTest : public ProgramFolderTest {
 protected:
  void WriteSample() {
    std::string why;
    ASSERT_TRUE(SampleGameFolder::Get().CopyTo(folder_.Root(), &why)) << why;
  }
  // The settings for a player on the pad: the mouse control off.
  void WritePadSettings() {
    WriteSettings(true);
    TKZRegistry settings;
    ASSERT_EQ(LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings), 0);
    settings.SetBool("MouseControl", false);
    ASSERT_EQ(SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings), 0);
  }
  // The program run headless on the sample map for the frames with
  // "--behavior-trace behaviors.txt"; the trace's text.
  std::string RunTraced(int32_t frames) {
    WriteSettings(true);
    WriteSample();
    const std::string line = "--map Sample.vmp --headless --fixed-frame-step 33 --behavior-trace behaviors.txt "
                             "--close-after-frames " + std::to_string(frames);
    EXPECT_EQ(WinMain(nullptr, nullptr, line.c_str(), 0), 0);
    std::ifstream file(folder_.Host("behaviors.txt"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // One frame of the program's loop outside a match: the frame, held to its
  // tick on the fixed clock, then the window messages.
  static void Frame(TRenderDisplay& display) {
    display.RunFrame(false);
    EXPECT_TRUE(display.HoldTheFrameToItsTick()) << "the frame's tick did not end within ten seconds";
    DispatchWindowMessages();
    plat::SleepMs(0);
  }
  // The script's events fed over that many frames, as "--input-script"
  // feeds them.
  static void PlayInput(TRenderDisplay& display, const char* script, int32_t frames) {
    std::vector<plat::InputScriptEntry> entries;
    int32_t badLine = 0;
    ASSERT_TRUE(plat::ParseInputScript(script, &entries, &badLine)) << badLine;
    plat::InputScriptPlayer player(std::move(entries));
    for (int32_t frame = 0; frame < frames; ++frame) {
      player.Feed(frame);
      Frame(display);
    }
  }
  // The sample's frames draw into a small window: the stand-in device copies
  // every pixel of the back buffer at each present.
  static void ShrinkWindow(TPCRenderDisplay& display) {
    const int32_t rebuilds = display.GetSizeRebuildCount();
    ASSERT_TRUE(plat::MoveWindow(display.GetGameWindow(), 0, 0, 320, 240, false));
    plat::Message message;
    while (plat::PeekMessage(&message, false))
      if (plat::GetMessage(&message) > 0) plat::DispatchMessage(message);
    ASSERT_EQ(display.GetSizeRebuildCount(), rebuilds + 1);
  }
  // Starts the display on the sample map and runs frames until it plays
  // and the start script's camera flight has given the first client's
  // camera and controls back.
  static void StartSampleMap(TPCRenderDisplay& display) {
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    ASSERT_TRUE(WaitForStartFlight(display));
  }
  // Frames until the start script's flight has run on the first client's
  // cameras and ended with the requested control active again; whether it
  // did within the minute. The flight starts a few frames into play, once
  // the script's command has come through the player's image.
  static bool WaitForStartFlight(TRenderDisplay& display) {
    bool flown = false;
    const bool ended = FramesUntil(display, [&] {
      auto* client = dynamic_cast<TClient*>(display.GetClient(0));
      if (!client || !client->cameraManager) return false;
      if (client->cameraManager->IsSequenceRunning()) flown = true;
      return flown && !client->cameraManager->IsSequenceRunning() &&
             client->GetActiveControl() == client->GetRequestedControl();
    });
    EXPECT_TRUE(ended) << (flown ? "the start script's flight did not end" : "the start script's flight did not start");
    return ended;
  }
  // The window's close, as the unattended run closes it, then the shutdown.
  static void CloseAndShutDown(TPCRenderDisplay& display) {
    plat::SetCloseAfterFrames(1);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.IsExitRequested(); }));
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  // The sample map played, with the hook on the simulation's ticks, until
  // the condition holds (asked under the lock the hook writes under). With a
  // frame step (microseconds) the play runs on the fixed clock from its
  // start on, as "--fixed-frame-step" runs it, each frame held to its tick.
  template <class Done>
  void PlayWithTickHook(TKZWorldTickHook hook, void* context, std::mutex& lock, Done done, int64_t frameStep = 0) {
    WriteSettings(true);
    WriteSample();
    SetWorldTickHook(hook, context);
    {
      TPCRenderDisplay display;
      StartSampleMap(display);
      if (!HasFatalFailure()) {
        if (frameStep > 0) {
          plat::StartFixedClock(frameStep);
          // The menus after the play wait for their step on it, as the
          // program's fixed-step runs do.
          display.SetFrameYield([](void*) { plat::StepFixedClock(); }, nullptr);
        }
        // The play's own end is its condition; the longer limit only bounds
        // a failing run on a loaded machine.
        EXPECT_TRUE(FramesUntil(
            display,
            [&] {
              std::lock_guard<std::mutex> guard(lock);
              return done();
            },
            std::chrono::seconds(240)));
        CloseAndShutDown(display);
      }
    }
    plat::StopFixedClock();
    SetWorldTickHook(nullptr, nullptr);
  }
  // Frames until the condition holds or the limit (a minute unless given)
  // has passed; whether it holds.
  template <class Condition>
  static bool FramesUntil(TRenderDisplay& display, Condition condition,
                          std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < limit) {
      Frame(display);
    }
    return condition();
  }
};

// What a tick hook saw of the placed objects it looks for, by entity id;
// written under the lock.
template <class Seen>
struct SeenByTick {
  std::mutex lock;
  std::map<int32_t, Seen> objects;
};
// Whether the material's link resolved to a texture resource.
inline bool LinksATexture(TREMaterialTextureLink& link) {
  TEResource* texture = link.GetResource();
  return texture && texture->IsKindOf(TRETextureResource::kClassId);
}
#endif

}  // namespace programtest
