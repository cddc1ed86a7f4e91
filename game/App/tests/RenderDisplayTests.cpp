// The display's initialisation chain, shut-down, clients and frame timing.
// The display's game core starts the engine's threads: every suite here is
// a Threaded one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/System/ETime.h"
#include "game/App/AmbientEffects.h"
#include "game/App/Core.h"
#include "game/App/RenderDisplay.h"
#include "input/InputManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZStateMachine.h"
#include "physics/PhysicsSdk.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "kz/World/KZRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "sound/SoundModule.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"
#include "ui/WidgetManager.h"

namespace {

// These class ids go to Initialize, which makes the device from the first and the input manager
// from the second.
constexpr uint32_t kPCDevice = 0x411301;
constexpr uint32_t kPCInput = 0x728004;
// The high bit is set, so the cast gives a negative HRESULT that counts as a failure.
constexpr HRESULT kDeviceError = static_cast<HRESULT>(0x88760868u);

// A device whose creation fails with kDeviceError.
class FailingDevice : public TREDevice {
  // Gives the class its own kClassId, through which the chain can make it once a test has
  // registered it.
  TE_CLASS_INFO(FailingDevice, TREDevice, 0x7F0101)

 public:
  // Fails at once without touching the window, so whatever the chain would run after device
  // creation must stay undone.
  HRESULT CreateDevice(TPlatformWindow*) override { return kDeviceError; }
};

// A core that cannot make clients.
class NoClientCore : public TCore {
 public:
  // Clears the caller's reference before failing, so no earlier object can be taken for a new
  // client.
  HRESULT CreateClient(TERef& out) override {
    out.ReleaseRef();
    return E_FAIL;
  }
};

// A core whose world never reports closed.
class StuckCore : public TCore {
 public:
  // With -1 on each call, the wait for the world in Shutdown can end only through its timeout.
  int32_t CloseWorld() override { return -1; }
};

// Selects the core that CreateGameCore makes; it has to be set before Init, because the chain
// makes the core.
enum class CoreKind { kGame, kNoClient, kStuck };

// The display as the PC shell drives it: settings first, then the chain.
class TestDisplay : public TRenderDisplay {
 public:
  // Builds a fresh settings list on each call. With ambx at -1 the "amBX" key is left out
  // altogether, which differs from storing false.
  HRESULT LoadSettings() override {
    if (!haveSettings) return E_FAIL;
    TKZPropertyList* list = new TKZPropertyList;
    if (ambx >= 0) list->SetBool("amBX", ambx != 0);
    SetSettings(list);
    // Drops the reference that came from new; from here on the list lives only through references
    // held elsewhere.
    list->Release();
    return 0;
  }
  // Settings come before the base chain. If they fail, the chain is not entered, so no module has
  // been started and none needs undoing.
  HRESULT Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                     const char* logName) override {
    if (LoadSettings() < 0) return E_FAIL;
    return TRenderDisplay::Initialize(deviceClassId, inputClassId, basePath, logName);
  }
  // Records the frame's times before passing them on, so a frame shows up in the list even if the
  // base update fails.
  HRESULT Update(int64_t now, int64_t elapsed) override {
    updates.push_back({now, elapsed});
    return TRenderDisplay::Update(now, elapsed);
  }
  TEString GetLanguage() override { return TEString(language.c_str()); }

  struct Frame {
    int64_t now;
    int64_t elapsed;
  };
  bool haveSettings = true;
  int32_t ambx = -1;  // -1: not in the settings
  std::string language = "ENGLISH";
  CoreKind coreKind = CoreKind::kGame;
  std::vector<Frame> updates;

 protected:
  // Reports success for every kind: NoClientCore and StuckCore fail only later, when a client is
  // asked for or the world is closed.
  HRESULT CreateGameCore(TCore** out) override {
    switch (coreKind) {
      case CoreKind::kNoClient: *out = new NoClientCore; break;
      case CoreKind::kStuck: *out = new StuckCore; break;
      default: *out = new TCore; break;
    }
    return 0;
  }
};

// The member initialisers read the start-up counters, so merely constructing one takes a snapshot
// of all modules at that moment.
struct ModuleCounts {
  int32_t base = GetBaseLibraryStartupCount();
  int32_t engine = GetEngineCoreStartupCount();
  int32_t game = GetGameClassesCount();
  int32_t render = GetRenderModuleCount();
  int32_t widgets = GetWidgetClassesCount();
  int32_t sound = GetSoundModuleCount();
};

// Takes a new snapshot and compares it field by field, so a failure names the module whose
// start-ups and shut-downs do not balance.
void ExpectCounts(const ModuleCounts& expected) {
  ModuleCounts now;
  EXPECT_EQ(now.base, expected.base);
  EXPECT_EQ(now.engine, expected.engine);
  EXPECT_EQ(now.game, expected.game);
  EXPECT_EQ(now.render, expected.render);
  EXPECT_EQ(now.widgets, expected.widgets);
  EXPECT_EQ(now.sound, expected.sound);
}

// Base of the display tests. A test calls Make, adjusts the display's fields, then calls Init;
// TearDown checks that every module count is back where it was when the fixture was constructed.
class ThreadedDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by the whole process; clearing it makes each later search see only this
    // test's calls.
    plat::CallLogClear();
    ASSERT_EQ(GetPhysicsSdk(), nullptr);
  }
  void TearDown() override {
    // The display goes first: the count and null checks below hold only after its modules and core
    // are gone.
    display_.reset();
    plat::InstallFakeClock(nullptr);
    // Reads the frequency again now that the fake clock is removed, so a later test does not work
    // with the fake one.
    QueryClockFrequency();
    SetAmbientLibraryLoader(nullptr);
    ExpectCounts(baseline_);
    EXPECT_EQ(GetPhysicsSdk(), nullptr);
    EXPECT_EQ(TCore::GetGameCore(), nullptr);
  }

  // The new display is constructed before the assignment destroys the old one. A loop that makes
  // several therefore resets display_ first, so that two never exist together.
  TestDisplay& Make() {
    display_ = std::make_unique<TestDisplay>();
    return *display_;
  }
  // Needs Make first, as display_ is null until then. The base path "C:\" is what the expected
  // resource and map paths below start with.
  HRESULT Init(uint32_t device = kPCDevice) { return display_->Initialize(device, kPCInput, "C:\\", nullptr); }

  // Filled when the fixture is constructed, before SetUp and before any display exists.
  ModuleCounts baseline_;
  std::unique_ptr<TestDisplay> display_;
};

TEST_F(ThreadedDisplay, WithoutSettingsTheChainFailsAndStartsNothing) {
  TestDisplay& display = Make();
  display.haveSettings = false;
  EXPECT_EQ(Init(), E_FAIL);
  // An empty log shows that not even the first step of the chain ran.
  EXPECT_TRUE(plat::CallLogEntries().empty());
  ExpectCounts(baseline_);
  // A shut-down after the failure counts down nothing it did not start.
  display.Shutdown();
  ExpectCounts(baseline_);
}

TEST_F(ThreadedDisplay, DeviceFailureStopsBeforeTheWidgetManagerWithTheDevicesError) {
  // Without this registration the chain could not make the failing device from its class id.
  RegisterObjectClass<FailingDevice>();
  TestDisplay& display = Make();
  // Expects the exact code, not just a negative value: the chain must pass the device's own error
  // through unchanged.
  EXPECT_EQ(Init(FailingDevice::kClassId), kDeviceError);
  EXPECT_EQ(display.GetWidgetManager(), nullptr);
  EXPECT_EQ(display.GetWindowManager(), nullptr);
  EXPECT_EQ(plat::CallLogFind("CreateWidgetManager"), -1);
  EXPECT_EQ(plat::CallLogFind("ScanExpansionPacks"), -1);
  // The core was initialised before the device failed, so the Shutdown below has real work to undo
  // and the count check is not trivial.
  EXPECT_NE(plat::CallLogFind("TCore::Initialize"), -1);
  display.Shutdown();
  ExpectCounts(baseline_);
}

TEST_F(ThreadedDisplay, AnInputClassThatIsNoInputManagerIsRefused) {
  TestDisplay& display = Make();
  // The device's class id is passed as the input class too: it names a class that exists but is of
  // the wrong kind.
  EXPECT_LT(display.Initialize(kPCDevice, kPCDevice, "C:\\", nullptr), 0);
  EXPECT_EQ(display.GetInputManager(), nullptr);
  // The refusal comes before the device is created, so no half-built device is left behind.
  EXPECT_EQ(plat::CallLogFind("CreateDevice"), -1);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, ChainRunsItsStepsInOrder) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);

  const char* order[] = {"RegisterGameClasses", "RegisterRenderClasses", "RegisterInputClasses",
                         "StartSoundModule",    "RegisterWidgetClasses", "CreatePhysicsSdk",
                         "TCore::Initialize",   "InitializeAdapter",     "CreateDevice",
                         "CreateWidgetManager", "CreateWindowManager",   "ScanExpansionPacks",
                         "SetWindowedMode",
                         "ResetInputManager",   "InitializeInputManager", "QueueSoundInit"};
  // Starting at -1 makes the first search begin at entry 0. Each later search begins after the
  // last match, so a step logged too early does not count.
  int at = -1;
  for (const char* step : order) {
    const int found = plat::CallLogFind(step, at + 1);
    EXPECT_GT(found, at) << step;
    // A missing step leaves the position alone, so the steps after it are still checked. If
    // "CreateDevice" were absent, "CreateWidgetManager" would be searched for from just after
    // "InitializeAdapter".
    if (found > at) at = found;
  }

  EXPECT_STREQ(display.GetCurrentSongName().CStr(), "0");
  EXPECT_STREQ(display.GetResourcesPath().CStr(), "C:\\Resources\\");
  EXPECT_NE(display.GetDevice(), nullptr);
  EXPECT_NE(display.GetInputManager(), nullptr);
  EXPECT_NE(display.GetScreenStates(), nullptr);
  // The static accessor and the display must give the same core.
  EXPECT_EQ(TCore::GetGameCore(), display.GetCore());
  // The display surface of a display without a window has the desktop's size.
  plat::Rect desktop;
  plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
  EXPECT_EQ(display.GetRenderer()->GetWidth(), desktop.Width());
  ASSERT_NE(display.GetDevice()->currentDisplaySurface, nullptr);
  EXPECT_EQ(display.GetDevice()->currentDisplaySurface->height, desktop.Height());
  // Keyboard and mouse callbacks at priority 251.
  EXPECT_EQ(display.GetInputManager()->GetRegistrationCount(), 2);
  EXPECT_TRUE(display.GetInputManager()->GetVibration());
  EXPECT_FLOAT_EQ(GetMusicVolume(), 0.8f);
  ASSERT_NE(FindDebugChannel("IgnoreFXErrors"), nullptr);
  // After the chain the display is ready, but its start flag is still clear.
  EXPECT_FALSE(display.QueryStartFlag());
  EXPECT_TRUE(display.QueryReady());

  display.Shutdown();
  EXPECT_EQ(display.GetCore(), nullptr);
  EXPECT_EQ(display.GetWidgetManager(), nullptr);
}

TEST_F(ThreadedDisplay, SecondEngineCoreStartupOnlyCountsAndShutdownBalancesEveryModule) {
  ASSERT_GE(StartupEngineCore(), 0);  // someone else holds the module
  const int32_t held = GetEngineCoreStartupCount();
  TestDisplay& display = Make();
  // With a baseline of 0 the count goes to 1 by the call above, 3 after the chain, back to 1 after
  // Shutdown and to 0 at the end.
  ASSERT_EQ(Init(), 0);
  // The chain's own start-up and the game classes' each count once more.
  EXPECT_EQ(GetEngineCoreStartupCount(), held + 2);
  display.Shutdown();
  EXPECT_EQ(GetEngineCoreStartupCount(), held);
  ShutdownEngineCore();
  ExpectCounts(baseline_);
}

TEST_F(ThreadedDisplay, AmbientOptionReachesTheFactoryBeforeTheManagerIsMade) {
  // A usable plug-in that would make its own manager if asked.
  static int created;
  static int module;
  // A static keeps its value when the test is repeated in one process, so it is set to 0 by hand.
  created = 0;
  TAmbientLibraryLoader loader;
  // Any non-null address serves as the library handle, as the fake lookup and unload ignore it.
  loader.load = [](const char*) -> void* { return &module; };
  loader.lookup = [](void*, const char* name) -> TAmbientProc {
    // The unary plus turns the lambda into a function pointer, which reinterpret_cast needs; it
    // cannot convert the lambda object itself.
    if (!std::strcmp(name, "KESTRUN_TEST_AMBX")) return reinterpret_cast<TAmbientProc>(+[]() -> int32_t { return 0; });
    if (!std::strcmp(name, "KESTRUN_CREATE_MANAGER"))
      return reinterpret_cast<TAmbientProc>(+[](TamBXManagerBase** manager) {
        // Counts the managers made by the plug-in. The test expects this to stay at 0.
        ++created;
        *manager = new TamBXManagerDummy;
      });
    if (!std::strcmp(name, "KESTRUN_DESTROY_MANAGER"))
      return reinterpret_cast<TAmbientProc>(+[](TamBXManagerBase** manager) {
        (*manager)->Release();
        *manager = nullptr;
      });
    return nullptr;
  };
  loader.unload = [](void*) { return true; };
  SetAmbientLibraryLoader(&loader);
  testsupport::TempGameFolder folder;
  // Puts a file at the plug-in's path; the loading itself is done by the fake loader.
  folder.MakeFile("amBXData/amBXVTExperience.dll");

  TestDisplay& display = Make();
  // Stores "amBX" as false in the settings, in contrast to the default -1, which stores nothing.
  display.ambx = 0;
  ASSERT_EQ(Init(), 0);
  ASSERT_NE(FindAmbientFactory(), nullptr);
  EXPECT_EQ(FindAmbientFactory()->enabled, 0);
  // The plug-in was loaded yet made no manager, so the option must have reached the factory before
  // the manager was requested. The display still gets a manager, one that is not the plug-in's.
  EXPECT_EQ(FindAmbientFactory()->loaded, 1);
  EXPECT_EQ(created, 0);
  ASSERT_NE(display.GetAmbientEffectsManager(), nullptr);
  EXPECT_FALSE(display.GetAmbientEffectsManager()->IsPluginObject());
  display.Shutdown();
  EXPECT_EQ(display.GetAmbientEffectsManager(), nullptr);
  EXPECT_EQ(FindAmbientFactory(), nullptr);
}

// The accepted words consist of letters and underscores and have at most 32 characters. Path
// characters, a space, an empty word or a 33rd character give "ENGLISH".
TEST_F(ThreadedDisplay, LanguageWordsThatAreNoPlainWordBecomeEnglish) {
  const struct {
    const char* word;
    const char* expected;
  } cases[] = {
      {"GERMAN", "GERMAN"},
      {"Brazilian_Portuguese", "Brazilian_Portuguese"},
      {"..\\..\\Windows", "ENGLISH"},
      {"GER MAN", "ENGLISH"},
      {"", "ENGLISH"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"},  // 32
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", "ENGLISH"},                         // 33
  };
  // The language is taken during the chain, so each word needs a display of its own, started and
  // shut down in full.
  for (const auto& c : cases) {
    TestDisplay& display = Make();
    display.language = c.word;
    ASSERT_EQ(Init(), 0);
    EXPECT_STREQ(TEDictionaryManager::GetInstance()->GetLanguage().CStr(), c.expected) << c.word;
    display.Shutdown();
    display_.reset();
  }
}

TEST_F(ThreadedDisplay, AddLocalClientReturnsTheCoresFailureAndAppendsNothing) {
  TestDisplay& display = Make();
  display.coreKind = CoreKind::kNoClient;
  ASSERT_EQ(Init(), 0);
  // A deliberately wrong, non-null value: the null found afterwards can only have been written by
  // AddLocalClient. It must not be dereferenced.
  TKZClient* client = reinterpret_cast<TKZClient*>(&display);
  EXPECT_LT(display.AddLocalClient(&client, 0, 1), 0);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(display.GetCore()->GetClientCount(), 0);
  // StartGame then goes on without a client.
  EXPECT_EQ(display.StartGame(), 0);
  EXPECT_EQ(display.GetClientCount(), 0);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, StartGameAddsTheFirstClient) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  EXPECT_TRUE(display.IsEngineStarted());
  ASSERT_EQ(display.GetClientCount(), 1);
  EXPECT_EQ(display.GetCore()->GetClientCount(), 1);
  // The display and the core list the same client object, not two separate ones.
  EXPECT_EQ(display.GetClient(0), display.GetCore()->GetClient(0));
  // With one client, index 1 is just past the end; it and a negative index give null.
  EXPECT_EQ(display.GetClient(1), nullptr);
  EXPECT_EQ(display.GetClient(-1), nullptr);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, ShutdownGivesUpWaitingForAWorldThatNeverCloses) {
  testsupport::DebugCapture capture;
  TestDisplay& display = Make();
  display.coreKind = CoreKind::kStuck;
  ASSERT_EQ(Init(), 0);
  // Must be set before Shutdown, which then waits no longer than this for the stuck core.
  display.SetWorldCloseTimeout(20);
  display.Shutdown();
  EXPECT_TRUE(capture.Contains(kDebugWarning, "did not close"));
  // The core is let go even though its world never reported closed.
  EXPECT_EQ(display.GetCore(), nullptr);
}

// --- Frame timing -----------------------------------------------------------------

// A fake counter that each wait of the frame moves on by `step` microseconds.
struct SteppingClock {
  plat::FakeClock clock;
  int64_t step = 1000;
  int32_t yields = 0;
  // Static with a context pointer because SetFrameYield takes a plain function; the context must
  // be the SteppingClock itself.
  static void Yield(void* context) {
    auto* self = static_cast<SteppingClock*>(context);
    self->clock.count += self->step;
    ++self->yields;
  }
};

// The core's own clock for the frame tests: its threads must not read the
// fake counter that the main thread moves.
int64_t FixedCoreClock() { return 1000000; }

class ThreadedDisplayFrame : public ThreadedDisplay {
 protected:
  void SetUp() override {
    ThreadedDisplay::SetUp();
    // Set before any test calls Init, because the core's threads start there and may read the
    // clock straight away.
    TKZCore::SetClock(&FixedCoreClock);
    ticks_.clock.count = 5000000;
    plat::InstallFakeClock(&ticks_.clock);
    // The frequency has to be read again after the fake clock is installed, or times would be
    // worked out with the real one.
    QueryClockFrequency();
  }
  void TearDown() override {
    // Destroys the display, and its core with it, before the core's normal clock returns. The
    // reverse order would let a live core see time jump.
    ThreadedDisplay::TearDown();
    TKZCore::SetClock(nullptr);
  }
  void Advance(int64_t microseconds) { ticks_.clock.count += microseconds; }

  SteppingClock ticks_;
};

TEST_F(ThreadedDisplayFrame, WithoutAnActiveMapUpdatesAreAtLeastTheMinimumStepApart) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  // Only the yield moves the fake counter here. Without it a frame that waits for the minimum step
  // would never see time pass.
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(display.RunFrame(false), 0);
  ASSERT_EQ(display.updates.size(), 3u);
  // Starts at 1 because the first update has no predecessor to measure from.
  for (size_t i = 1; i < display.updates.size(); ++i) {
    EXPECT_GE(display.updates[i].now - display.updates[i - 1].now, kMinFrameStep);
    EXPECT_GE(display.updates[i].elapsed, kMinFrameStep);
  }
  EXPECT_EQ(display.GetLastFrameTime(), display.updates.back().now);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, WithAnActiveMapTheFrameDoesNotWait) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  // Sets the last frame time, from which the next frame's elapsed time is measured.
  ASSERT_EQ(display.RunFrame(false), 0);
  display.GetCore()->GetRings().SetCoreFlags(kCoreFlagMapActive);
  // The first frame ran without an active map and may have waited; its yields must not count
  // against the second.
  ticks_.yields = 0;
  Advance(10);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(ticks_.yields, 0);
  // The 10 microseconds arrive as they are, not raised to the minimum step.
  EXPECT_EQ(display.updates.back().elapsed, 10);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, WithoutACounterTheFrameIsLoggedAndDoesNotWait) {
  testsupport::DebugCapture capture;
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  // Set to 0 only after Init, so that the chain itself still runs with a working counter.
  ticks_.clock.frequency = 0;  // no performance counter
  QueryClockFrequency();
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(ticks_.yields, 0);
  EXPECT_TRUE(capture.Contains(kDebugInfo, "Timer overflow - NULL simulation step"));
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, PauseStopsCoreTimeButNotInterfaceTime) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  display.GetCore()->GetRings().SetCoreFlags(kCoreFlagMapActive);
  // Takes up the time spent since the start, so the next frame measures exactly the 40000 that is
  // advanced.
  ASSERT_EQ(display.RunFrame(false), 0);

  Advance(40000);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 40000);
  EXPECT_EQ(display.GetWidgetManager()->GetLastElapsed(), 40000);

  display.SetPausedBit(true);
  // Started while paused, as a fade to level 1 over one second, so any progress in the next frame
  // would show.
  display.GetDisplayFade().Start(1.0f, 0x000000, 1.0f);
  Advance(50000);
  ASSERT_EQ(display.RunFrame(false), 0);
  // The same frame gives the core 0 and the widgets the full 50000: only the interface keeps
  // running in a pause.
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 0);
  EXPECT_EQ(display.GetWidgetManager()->GetLastElapsed(), 50000);
  EXPECT_FLOAT_EQ(display.GetDisplayFade().level, 0.0f);  // the fade stands still too

  display.UnpauseGame();
  EXPECT_FALSE(display.IsPaused());
  Advance(500000);
  ASSERT_EQ(display.RunFrame(false), 0);
  // The core gets 500000, not 550000: the paused time is lost, not caught up. Half a second of the
  // one-second fade gives level 0.5.
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 500000);
  EXPECT_NEAR(display.GetDisplayFade().level, 0.5f, 1e-4);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, GameSpeedScalesTheFadeAndReachesTheCoreOnce) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  display.GetCore()->GetRings().SetCoreFlags(kCoreFlagMapActive);
  ASSERT_EQ(display.RunFrame(false), 0);

  // The speed is global, not part of the display, so it is put back to 1 right after the frame.
  SetNetworkGameSpeed(0.5f);
  display.GetDisplayFade().Start(1.0f, 0x000000, 1.0f);
  Advance(400000);
  ASSERT_EQ(display.RunFrame(false), 0);
  SetNetworkGameSpeed(1.0f);
  // The core scales its own step by the game speed: it gets the real time.
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 400000);
  // 400000 microseconds at speed 0.5 are 0.2 seconds of a one-second fade. Had the display scaled
  // the core's step too, the core would have received 200000 and halved it again.
  EXPECT_NEAR(display.GetDisplayFade().level, 0.2f, 1e-4);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, SoundsOfAFrameAreDiscardedUntilTheFirstClientIsActive) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  ASSERT_EQ(display.RunFrame(false), 0);
  // One frame with an inactive client is discarded, yet that client already counts as a listener.
  EXPECT_EQ(display.GetSoundFrame().discardedFrames, 1);
  EXPECT_EQ(display.GetSoundFrame().listeners.size(), 1u);
  display.GetClient(0)->Activate();
  ASSERT_EQ(display.RunFrame(false), 0);
  // Activating the client is the only change between the two frames, so it alone decides that this
  // one is played.
  EXPECT_EQ(display.GetSoundFrame().playedFrames, 1);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, DisplayMessagesQueueUntilTheRingIsFull) {
  TestDisplay& display = Make();
  EXPECT_EQ(display.PostDisplayMessage(1, nullptr, 0), E_FAIL);  // no ring before the chain
  ASSERT_EQ(Init(), 0);
  char big[2768] = {};
  // Refused for its size while the ring is still empty. The posts that follow show that the
  // refusal takes up no room.
  EXPECT_EQ(display.PostDisplayMessage(5, big, sizeof(big)), E_FAIL);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(display.PostDisplayMessage(5, big, 100), 0) << i;
  // No frame runs between the posts, so nothing empties the ring: ten messages of 100 bytes fit
  // and the eleventh is refused.
  EXPECT_EQ(display.PostDisplayMessage(5, big, 100), E_FAIL);
  display.Shutdown();
}

}  // namespace

namespace {

// A state that does nothing, so the tests can fill the state machine with names alone.
class NamedState : public TKZBaseState {
 public:
  explicit NamedState(const char* name) : TKZBaseState(name) {}
  void Update(uint32_t, uint32_t) override {}
};

// Needs no display, as the path function is static. A drive or a leading backslash keeps the name
// as it is; anything else gets the base path and "Maps\" in front, and ".." is not resolved.
TEST(DisplayMaps, BareNamesAreLookedUpInTheMapsFolder) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Tower.vmp", "C:\\Game\\Maps\\Tower.vmp"},
      {"..\\Other\\Tower.vmp", "C:\\Game\\Maps\\..\\Other\\Tower.vmp"},
      {"D:\\Maps\\Tower.vmp", "D:\\Maps\\Tower.vmp"},
      {"\\Maps\\Tower.vmp", "\\Maps\\Tower.vmp"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(TRenderDisplay::MapPathForName("C:\\Game\\", c.name).CStr(), c.expected) << c.name;
}

TEST_F(ThreadedDisplay, LoadMapsQueuesPathsAndAsksForTheGameState) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  TKZStateMachine* states = display.GetScreenStates();
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->AddState(new NamedState("Title")), 0);
  ASSERT_EQ(states->AddState(new NamedState("Game")), 0);
  ASSERT_EQ(states->AddState(new NamedState("Exit")), 0);
  states->Start();

  // A start-map text of 5 characters starts nothing.
  display.SetStartMapText("Abcde");
  EXPECT_FALSE(display.StartMapFromStartupText());
  EXPECT_TRUE(display.GetMapList().empty());

  display.SetStartMapText("Tower.vmp");
  EXPECT_TRUE(display.StartMapFromStartupText());
  // The refused text left nothing behind, so the list holds this one map: "C:\" plus "Maps\" plus
  // the name.
  ASSERT_EQ(display.GetMapList().size(), 1u);
  EXPECT_STREQ(display.GetMapList()[0].CStr(), "C:\\Maps\\Tower.vmp");
  EXPECT_EQ(display.GetActiveController(), 0);
  ASSERT_NE(states->GetPendingState(), nullptr);
  // The change is only pending because the state machine has not been updated since; the state's
  // id is the hash of its name.
  EXPECT_EQ(states->GetPendingState()->GetId(), KZStateNameHash("Game"));
  display.Shutdown();
}

TEST_F(ThreadedDisplay, RequestExitLeavesTheExitStateAlone) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  TKZStateMachine* states = display.GetScreenStates();
  ASSERT_EQ(states->AddState(new NamedState("Title")), 0);
  ASSERT_EQ(states->AddState(new NamedState("Exit")), 0);
  states->Start();
  states->ChangeState("Title");
  // ChangeState only makes a request; it is Update that makes "Title" current. The exit below
  // takes the same two steps.
  states->Update();
  display.RequestExit();
  ASSERT_NE(states->GetPendingState(), nullptr);
  states->Update();
  ASSERT_TRUE(states->IsCurrentState("Exit"));
  display.RequestExit();
  // Already in "Exit", the second request leaves nothing pending, so the state is not entered
  // again.
  EXPECT_EQ(states->GetPendingState(), nullptr);
  EXPECT_TRUE(states->IsCurrentState("Exit"));
  EXPECT_EQ(display.RequestDirtyDisc(), nullptr);  // no such state: no change
  display.Shutdown();
}

}  // namespace

namespace {

// With shadows on, the kind is the detail plus 1; with shadows off it is 0. The sizes follow the
// detail alone: detail 2 gives 1024 and 512 even without shadows, lower details give half of that.
TEST_F(ThreadedDisplay, RenderSettingsFollowTheShadowDetail) {
  const struct {
    bool shadows;
    int32_t detail;
    int32_t kind;
    int32_t firstSize;
    int32_t lastSize;
  } cases[] = {
      {false, 2, 0, 1024, 512}, {true, 2, 3, 1024, 512}, {true, 0, 1, 512, 256}, {true, 1, 2, 512, 256},
  };
  for (const auto& c : cases) {
    TestDisplay& display = Make();
    ASSERT_EQ(Init(), 0);
    // The details are changed before StartGame, after which the renderer's settings are expected
    // to reflect them.
    display.GetGraphicsDetail().shadowsEnabled = c.shadows;
    display.GetGraphicsDetail().shadowDetail = c.detail;
    display.GetGraphicsDetail().bloom = true;
    ASSERT_EQ(display.StartGame(), 0);
    const TRenderSettingsRecord& settings = display.GetRenderer()->GetSettings();
    EXPECT_EQ(settings.shadowKind, c.kind) << c.shadows << c.detail;
    EXPECT_EQ(settings.sizes[0], c.firstSize) << c.shadows << c.detail;
    EXPECT_EQ(settings.sizes[3], c.lastSize) << c.shadows << c.detail;
    EXPECT_EQ(settings.shadowDetail, c.detail);
    EXPECT_EQ(settings.bloom, 1);
    EXPECT_EQ(settings.colour, 0x323232u);
    display.Shutdown();
    display_.reset();
  }
}

TEST_F(ThreadedDisplay, ActiveControllerIsRegisteredOnceAndMinusOneDropsControls) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  // Counted after StartGame, so the checks below measure only what SetActiveController adds.
  const int32_t base = display.GetInputManager()->GetRegistrationCount();
  display.SetActiveController(0);
  // Choosing the same controller again must not register it twice, or its input would arrive
  // twice.
  display.SetActiveController(0);
  EXPECT_EQ(display.GetInputRegistrationCount(), 1);
  EXPECT_EQ(display.GetInputManager()->GetRegistrationCount(), base + 1);
  display.SetActiveController(1);
  // Changing from controller 0 to 1 replaces the registration, so the count stays at 1.
  EXPECT_EQ(display.GetInputRegistrationCount(), 1);
  EXPECT_EQ(display.GetInputManager()->GetRegistrationCount(), base + 1);
  display.SetActiveController(-1);
  EXPECT_EQ(display.GetInputRegistrationCount(), 0);
  EXPECT_EQ(display.GetInputManager()->GetRegistrationCount(), base);
  ASSERT_EQ(display.GetClientCount(), 1);
  // The client stays but loses its control, so it does not keep one whose registration is gone.
  EXPECT_EQ(display.GetClient(0)->GetActiveControl(), nullptr);
  EXPECT_EQ(display.GetControllerDevice(-1), nullptr);
  display.Shutdown();
}

}  // namespace
