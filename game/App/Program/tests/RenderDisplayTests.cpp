// The display's initialisation chain, shut-down, clients and frame timing.
// The display's game core starts the engine's threads: every suite here is
// a Threaded one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/SoundProbe.h"
#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/System/ETime.h"
#include "base/Text/EDictionary.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "game/App/Client/SceneEffects.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/States/GameStates.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/App/States/SystemState.h"
#include "game/Camera/CameraManager.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Input.h"
#include "game/Menus/Core/WindowManager.h"
#include "platform/Window.h"
#include "render/D3D9/DXDevice.h"
#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "sound/SoundModule.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"
#include "game/App/Program/InterfaceSetup.h"
#include "ui/InterfaceResource.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace {

constexpr uint32_t kRenderDisplayPCDevice = 0x411301;
constexpr uint32_t kRenderDisplayPCInput = 0x728004;

// The PC input manager of the display, whose devices the tests press
// through the manager's own control path.
TPCInputManager* PCInput(TRenderDisplay& display) { return static_cast<TPCInputManager*>(display.GetInputManager()); }

constexpr HRESULT kDeviceError = static_cast<HRESULT>(0x88760868u);

// A device whose creation fails with kDeviceError.
class FailingDevice : public TREDevice {
  TE_CLASS_INFO(FailingDevice, TREDevice, 0x7F0101)

 public:
  HRESULT CreateDevice(TPlatformWindow*) override { return kDeviceError; }
};

// A core that cannot make clients.
class NoClientCore : public TCore {
 public:
  HRESULT CreateClient(TERef& out) override {
    out.ReleaseRef();
    return E_FAIL;
  }
};

// A core whose world never reports closed.
class StuckCore : public TCore {
 public:
  int32_t CloseWorld() override { return -1; }
};

enum class CoreKind { kGame, kNoClient, kStuck };

// The display as the PC shell drives it: settings first, then the chain.
class TestDisplay : public TRenderDisplay {
 public:
  HRESULT LoadSettings() override {
    if (!haveSettings) return E_FAIL;
    TKZPropertyList* list = new TKZPropertyList;
    if (ambx >= 0) list->SetBool("amBX", ambx != 0);
    SetSettings(list);
    list->Release();
    return 0;
  }
  HRESULT Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                     const char* logName) override {
    if (LoadSettings() < 0) return E_FAIL;
    return TRenderDisplay::Initialize(deviceClassId, inputClassId, basePath, logName);
  }
  HRESULT Update(int64_t now, int64_t elapsed) override {
    updates.push_back({now, elapsed});
    return TRenderDisplay::Update(now, elapsed);
  }
  TEString GetLanguage() override { return TEString(language.c_str()); }
  // Takes the widget manager in place of the one the chain made, which
  // stays while the display does: the window manager bound its windows to
  // it, and windows attached later bind to it too.
  void ReplaceWidgets(TintManager* widgets) {
    replacedWidgets_.reset(widgetManager_);
    widgetManager_ = widgets;
  }
  std::unique_ptr<TintManager> replacedWidgets_;
  // Pops every message waiting in the display ring.
  void DropDisplayMessages() {
    TECriticalSectionGuard guard(displayLock_);
    while (displayMessages_ && !displayMessages_->IsEmpty()) displayMessages_->Pop();
  }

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
  HRESULT CreateGameCore(TCore** out) override {
    switch (coreKind) {
      case CoreKind::kNoClient: *out = new NoClientCore; break;
      case CoreKind::kStuck: *out = new StuckCore; break;
      default: *out = new TCore; break;
    }
    return 0;
  }
};

struct ModuleCounts {
  int32_t base = GetBaseLibraryStartupCount();
  int32_t engine = GetEngineCoreStartupCount();
  int32_t game = GetGameClassesCount();
  int32_t render = GetRenderEngineModuleCount();
  int32_t effects = GetEffectsModuleCount();
  int32_t widgets = GetWidgetClassesCount();
  int32_t sound = GetSoundModuleCount();
};

void ExpectCounts(const ModuleCounts& expected) {
  ModuleCounts now;
  EXPECT_EQ(now.base, expected.base);
  EXPECT_EQ(now.engine, expected.engine);
  EXPECT_EQ(now.game, expected.game);
  EXPECT_EQ(now.render, expected.render);
  EXPECT_EQ(now.effects, expected.effects);
  EXPECT_EQ(now.widgets, expected.widgets);
  EXPECT_EQ(now.sound, expected.sound);
}

class ThreadedDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::CallLogClear();
    // A small desktop: the display's surfaces take its size, and the
    // stand-in device fills and copies every pixel of them each frame.
    plat::SetDesktopSize(320, 240);
    ASSERT_EQ(PXCSystem::GetSdk(), nullptr);
  }
  void TearDown() override {
    display_.reset();
    plat::SetDesktopSize(1920, 1080);
    plat::InstallFakeClock(nullptr);
    QueryClockFrequency();
    SetAmbientLibraryLoader(nullptr);
    ExpectCounts(baseline_);
    EXPECT_EQ(PXCSystem::GetSdk(), nullptr);
    EXPECT_EQ(TCore::GetGameCore(), nullptr);
  }

  TestDisplay& Make() {
    display_ = std::make_unique<TestDisplay>();
    return *display_;
  }
  HRESULT Init(uint32_t device = kRenderDisplayPCDevice) { return display_->Initialize(device, kRenderDisplayPCInput, "C:\\", nullptr); }

  ModuleCounts baseline_;
  std::unique_ptr<TestDisplay> display_;
};

TEST_F(ThreadedDisplay, WithoutSettingsTheChainFailsAndStartsNothing) {
  TestDisplay& display = Make();
  display.haveSettings = false;
  EXPECT_EQ(Init(), E_FAIL);
  EXPECT_TRUE(plat::CallLogEntries().empty());
  ExpectCounts(baseline_);
  // A shut-down after the failure counts down nothing it did not start.
  display.Shutdown();
  ExpectCounts(baseline_);
}

TEST_F(ThreadedDisplay, DeviceFailureStopsBeforeTheWidgetManagerWithTheDevicesError) {
  RegisterObjectClass<FailingDevice>();
  TestDisplay& display = Make();
  EXPECT_EQ(Init(FailingDevice::kClassId), kDeviceError);
  EXPECT_EQ(display.GetWidgetManager(), nullptr);
  EXPECT_EQ(display.GetWindowManager(), nullptr);
  EXPECT_EQ(plat::CallLogFind("CreateWidgetManager"), -1);
  EXPECT_EQ(plat::CallLogFind("ScanExpansionPacks"), -1);
  EXPECT_NE(plat::CallLogFind("TCore::Initialize"), -1);
  display.Shutdown();
  ExpectCounts(baseline_);
}

TEST_F(ThreadedDisplay, AnInputClassThatIsNoInputManagerIsRefused) {
  TestDisplay& display = Make();
  EXPECT_LT(display.Initialize(kRenderDisplayPCDevice, kRenderDisplayPCDevice, "C:\\", nullptr), 0);
  EXPECT_EQ(display.GetInputManager(), nullptr);
  EXPECT_EQ(display.GetDevice(), nullptr);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, ChainRunsItsStepsInOrder) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);

  const char* order[] = {"RegisterGameClasses", "RegisterDirect3DDeviceClasses", "RegisterInputClasses",
                         "StartSoundModule",    "RegisterWidgetClasses", "InitializePXC",
                         "TCore::Initialize",   "CreateWidgetManager",   "CreateWindowManager",
                         "ScanExpansionPacks",  "ResetInputManager",   "InitializeInputManager"};
  int at = -1;
  for (const char* step : order) {
    const int found = plat::CallLogFind(step, at + 1);
    EXPECT_GT(found, at) << step;
    if (found > at) at = found;
  }
  EXPECT_TRUE(soundtest::Settle().initialised) << "the sound manager was initialised";
  // The widget classes are in the class registry from start-up.
  for (uint32_t id : {0x710000u, 0x710001u, 0x710003u, 0x710005u, 0x71002du}) {
    TERef made;
    EXPECT_GE(CreateObjectByClassId(id, made), 0) << std::hex << id;
    EXPECT_NE(made.Get(), nullptr) << std::hex << id;
  }

  // The device steps reached the graphics device: the windowed reset of
  // the display mode, then the swap chain of the display surface.
  const TDXDevice* device = AsDXDevice(display.GetDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->direct3DDevice, nullptr);
  const int32_t reset = device->direct3DDevice->FindCall("Reset(64, 64, 22, 1)");
  EXPECT_GE(reset, 0);
  EXPECT_GT(device->direct3DDevice->FindCall("CreateAdditionalSwapChain(0, 0, 22)", reset), reset);

  EXPECT_STREQ(display.GetCurrentSongName().CStr(), "0");
  EXPECT_STREQ(display.GetResourcesPath().CStr(), "C:\\Resources\\");
  EXPECT_NE(display.GetDevice(), nullptr);
  EXPECT_NE(display.GetInputManager(), nullptr);
  EXPECT_NE(display.GetScreenStates(), nullptr);
  EXPECT_EQ(TCore::GetGameCore(), display.GetCore());
  // The display surface of a display without a window has the desktop's size.
  plat::Rect desktop;
  plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
  EXPECT_EQ(display.GetRenderer()->postEffectWidth, desktop.Width());
  ASSERT_NE(display.GetDevice()->currentDisplaySurface, nullptr);
  EXPECT_EQ(display.GetDevice()->currentDisplaySurface->height, desktop.Height());
  // Keyboard and mouse listeners for any control (beside the screen state's
  // pad actions).
  std::vector<uint8_t> anyControl;
  for (const TInputListener& listener : PCInput(display)->DirectInput().Listeners())
    if (listener.code == kCodeAnyControl && listener.mode == kListenAll) anyControl.push_back(listener.mask);
  EXPECT_EQ(anyControl, (std::vector<uint8_t>{0x10, 0x20}));
  // The render engine started once, held by the device classes, the sound
  // and input module, the widget module, the engine core and the effects
  // module the engine core started.
  const std::vector<std::string> calls = plat::CallLogEntries();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "InitRenderEngineModule"), 1);
  EXPECT_EQ(GetRenderEngineModuleCount(), baseline_.render + 5);
  EXPECT_EQ(GetEffectsModuleCount(), 1);
  EXPECT_TRUE(display.GetInputManager()->IsRumbleEnabled());
  EXPECT_FLOAT_EQ(soundtest::Settle().music, 0.8f);
  ASSERT_NE(FindDebugChannel("IgnoreFXErrors"), nullptr);

  display.Shutdown();
  EXPECT_EQ(display.GetCore(), nullptr);
  EXPECT_EQ(display.GetWidgetManager(), nullptr);
  EXPECT_EQ(display.GetWindowManager(), nullptr);
}

TEST_F(ThreadedDisplay, SecondEngineCoreStartupOnlyCountsAndShutdownBalancesEveryModule) {
  ASSERT_GE(StartupEngineCore(), 0);  // someone else holds the module
  const int32_t held = GetEngineCoreStartupCount();
  TestDisplay& display = Make();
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
  created = 0;
  TAmbientLibraryLoader loader;
  loader.load = [](const char*) -> void* { return &module; };
  loader.lookup = [](void*, const char* name) -> TAmbientProc {
    if (!std::strcmp(name, "KESTRUN_TEST_AMBX")) return reinterpret_cast<TAmbientProc>(+[]() -> int32_t { return 0; });
    if (!std::strcmp(name, "KESTRUN_CREATE_MANAGER"))
      return reinterpret_cast<TAmbientProc>(+[](TamBXManagerBase** manager) {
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
  folder.MakeFile("amBXData/amBXVTExperience.dll");

  TestDisplay& display = Make();
  display.ambx = 0;
  ASSERT_EQ(Init(), 0);
  ASSERT_NE(FindAmbientFactory(), nullptr);
  EXPECT_EQ(FindAmbientFactory()->enabled, 0);
  EXPECT_EQ(FindAmbientFactory()->loaded, 1);
  EXPECT_EQ(created, 0);
  ASSERT_NE(display.GetAmbientEffectsManager(), nullptr);
  EXPECT_FALSE(display.GetAmbientEffectsManager()->IsPluginObject());
  display.Shutdown();
  EXPECT_EQ(display.GetAmbientEffectsManager(), nullptr);
  EXPECT_EQ(FindAmbientFactory(), nullptr);
}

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
  EXPECT_EQ(display.GetClient(0), display.GetCore()->GetClient(0));
  EXPECT_EQ(display.GetClient(1), nullptr);
  EXPECT_EQ(display.GetClient(-1), nullptr);
  // The game client's windows are updated by the display's window manager.
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  ASSERT_NE(display.GetWindowManager(), nullptr);
  EXPECT_EQ(client->dungeonWindow.GetManager(), display.GetWindowManager());
  EXPECT_EQ(client->transitionWindow.GetManager(), display.GetWindowManager());
  // The start bound and activated every window, then attached the console
  // last, bound and active at once.
  TWindowManager* windows = display.GetWindowManager();
  EXPECT_TRUE(windows->IsBound());
  EXPECT_TRUE(windows->IsActive());
  EXPECT_EQ(windows->GetInterfaceManager(), display.GetWidgetManager());
  EXPECT_EQ(windows->GetWorld(), display.GetCore()->GetWorld());
  EXPECT_TRUE(client->dungeonWindow.IsBound());
  EXPECT_TRUE(client->dungeonWindow.IsActive());
  ASSERT_GT(windows->GetWindowCount(), 1);
  EXPECT_EQ(windows->GetWindow(windows->GetWindowCount() - 1), &display.GetCommandWindow());
  EXPECT_TRUE(display.GetCommandWindow().IsBound());
  EXPECT_TRUE(display.GetCommandWindow().IsActive());
  EXPECT_EQ(display.GetCommandWindow().GetClient(), display.GetClient(0));
  // Its scene was made through the core with the client's cameras, a 512 x
  // 512 map and the distances 100 and 80.
  auto* scene = dynamic_cast<TKZScene*>(client->GetScene());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetCamera(), client->cameraManager->GetOutputCamera());
  EXPECT_EQ(scene->client, client);
  EXPECT_EQ(scene->mapWidth, 512);
  EXPECT_EQ(scene->mapDepth, 512);
  EXPECT_EQ(scene->primaryDistance, 100.0f);
  EXPECT_EQ(scene->secondaryDistance, 80.0f);
  // The widget manager draws with the display's device: its batched
  // renderer holds its ring of vertex buffers and the canvas follows the
  // device's viewport.
  TintManager* widgets = display.GetWidgetManager();
  ASSERT_NE(widgets, nullptr);
  ASSERT_NE(widgets->GetBatcher(), nullptr);
  EXPECT_EQ(widgets->GetBatcher()->GetDevice(), display.GetDevice());
  EXPECT_EQ(widgets->GetBatcher()->GetRing().GetCount(), 37);
  EXPECT_GT(widgets->GetBatcher()->GetFreeImageCalls(), 0);
  EXPECT_EQ(widgets->GetCanvasHeight(), 1080);
  EXPECT_GT(widgets->GetCanvasWidth(), 0);
  // Without a system pack the manager keeps its initial repeat timing.
  EXPECT_EQ(widgets->GetRepeatDelay(), 1000000);
  EXPECT_EQ(widgets->GetRepeatInterval(), 250000);
  // An interface resource the packs bring is bound under the manager once,
  // its trees hidden until the window code shows them.
  {
    TERef interface;
    interface.Adopt(new TInterfaceResource);
    auto* resource = interface.As<TInterfaceResource>();
    TERef panel;
    panel.Adopt(new TintComponent);
    resource->components.Add(panel.Get());
    TKZResourceManager* resources = display.GetCore()->GetResourceManager();
    ASSERT_EQ(resources->RegisterResource(resource, "[INTERFACE]INT\\1", -1), 0);
    EXPECT_EQ(BindInterfaceResources(widgets, display.GetCore()), 1);
    EXPECT_EQ(panel.As<TintComponent>()->GetParent(), widgets);
    EXPECT_FALSE(panel.As<TintComponent>()->IsVisible());
    EXPECT_EQ(BindInterfaceResources(widgets, display.GetCore()), 0);
    panel.As<TintComponent>()->SetParent(nullptr, nullptr, nullptr);
    resources->UnregisterResource(resource);
  }
  display.Shutdown();
}

TEST_F(ThreadedDisplay, ADisplayDroppedWithoutItsShutdownClosesItsGameAndModules) {
  // The game client's scene holds the display's video player: dropping the
  // display must leave no scene reaching a deleted player, and every module
  // start-up is counted down (the fixture's tear-down checks the counts).
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  ASSERT_EQ(display.GetClientCount(), 1);
  ASSERT_NE(display.GetVideoPlayer(), nullptr);
  display_.reset();
  EXPECT_EQ(TCore::GetGameCore(), nullptr);
}

TEST_F(ThreadedDisplay, AnInterfaceFontThatCannotBeReadReportsAnUnreadableInstallation) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("maps/mpmaps/mpmaps.txt", "");
  for (const bool broken : {false, true}) {
    if (broken) folder.MakeFile("Language/ENGLISH/Empty.ttf", "");
    TestDisplay& display = Make();
    ASSERT_EQ(Init(), 0);
    std::vector<int32_t> codes;
    display.GetCore()->AddMessageHandler(
        [](TKZCoreMessage* message, void* seen) { static_cast<std::vector<int32_t>*>(seen)->push_back(message->code); },
        &codes);
    ASSERT_EQ(display.StartGame(), 0);
    display.GetCore()->GetRings().ProcessMainThreadMessages();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCoreStatusInstallFileUnreadable), broken ? 1 : 0) << broken;
    display.Shutdown();
    display_.reset();
  }
}

TEST_F(ThreadedDisplay, ShutdownGivesUpWaitingForAWorldThatNeverClosesAndStopsTheCoresThreads) {
  testsupport::DebugCapture capture;
  TestDisplay& display = Make();
  display.coreKind = CoreKind::kStuck;
  ASSERT_EQ(Init(), 0);
  display.SetWorldCloseTimeout(20);
  // Someone else still holds the core: its threads must stop all the same
  // before the modules they run on go down.
  TERef held(display.GetCore());
  TKZThread& simulation = display.GetCore()->GetSimulationThread();
  ASSERT_TRUE(simulation.IsRunning());
  display.Shutdown();
  EXPECT_TRUE(capture.Contains(kDebugWarning, "did not close"));
  EXPECT_EQ(display.GetCore(), nullptr);
  EXPECT_FALSE(simulation.IsRunning());
  held.ReleaseRef();
}

// --- Frame timing -----------------------------------------------------------------

// A fake counter that each wait of the frame moves on by `step` microseconds.
struct SteppingClock {
  plat::FakeClock clock;
  int64_t step = 1000;
  int32_t yields = 0;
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
    TKZCore::SetClock(&FixedCoreClock);
    ticks_.clock.count = 5000000;
    plat::InstallFakeClock(&ticks_.clock);
    QueryClockFrequency();
  }
  void TearDown() override {
    ThreadedDisplay::TearDown();
    TKZCore::SetClock(nullptr);
  }
  void Advance(int64_t microseconds) { ticks_.clock.count += microseconds; }

  SteppingClock ticks_;
};

TEST_F(ThreadedDisplayFrame, WithoutAnActiveMapUpdatesAreAtLeastTheMinimumStepApart) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(display.RunFrame(false), 0);
  ASSERT_EQ(display.updates.size(), 3u);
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
  ASSERT_EQ(display.RunFrame(false), 0);
  display.GetCore()->GetRings().SetCoreFlags(kCoreFlagMapActive);
  ticks_.yields = 0;
  Advance(10);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(ticks_.yields, 0);
  EXPECT_EQ(display.updates.back().elapsed, 10);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, WithoutACounterTheFrameIsLoggedAndDoesNotWait) {
  testsupport::DebugCapture capture;
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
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
  ASSERT_EQ(display.RunFrame(false), 0);

  Advance(40000);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 40000);
  EXPECT_EQ(display.GetWidgetManager()->GetLastElapsed(), 40000);

  display.SetPausedBit(true);
  display.GetDisplayFade().Start(1.0f, 0x000000, 1.0f);
  Advance(50000);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 0);
  EXPECT_EQ(display.GetWidgetManager()->GetLastElapsed(), 50000);
  EXPECT_FLOAT_EQ(display.GetDisplayFade().level, 0.0f);  // the fade stands still too

  display.UnpauseGame();
  EXPECT_FALSE(display.IsPaused());
  Advance(500000);
  ASSERT_EQ(display.RunFrame(false), 0);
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

  SetNetworkGameSpeed(0.5f);
  display.GetDisplayFade().Start(1.0f, 0x000000, 1.0f);
  Advance(400000);
  ASSERT_EQ(display.RunFrame(false), 0);
  SetNetworkGameSpeed(1.0f);
  // The core scales its own step by the game speed: it gets the real time.
  EXPECT_EQ(display.GetCore()->GetLastFrameDuration(), 400000);
  EXPECT_NEAR(display.GetDisplayFade().level, 0.2f, 1e-4);
  display.GetCore()->GetRings().SetCoreFlags(0);
  display.Shutdown();
}

TEST_F(ThreadedDisplayFrame, SoundsOfAFrameAreDiscardedUntilTheFirstClientIsActive) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  display.SetFrameYield(&SteppingClock::Yield, &ticks_);
  // Requests standing for what the scenes queue in a frame: a discarded
  // frame drops the play and keeps the looping-off request, a flushed one
  // queues both.
  TSESamplePlayInfo sample;
  display.GetListenerSet().QueuePlayForOwner(sample, nullptr, 0);
  display.GetListenerSet().RequestLoopingOff(7);
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_EQ(display.GetListenerSet().listeners.size(), 1u);
  EXPECT_TRUE(display.GetListenerSet().pending.empty());
  EXPECT_EQ(display.GetListenerSet().loopingOff.size(), 1u);
  display.GetClient(0)->Activate();
  ASSERT_EQ(display.RunFrame(false), 0);
  EXPECT_TRUE(display.GetListenerSet().loopingOff.empty());
  display.Shutdown();
}

TEST_F(ThreadedDisplay, DisplayMessagesQueueUntilTheRingIsFull) {
  TestDisplay& display = Make();
  EXPECT_EQ(display.PostDisplayMessage(1, nullptr, 0), E_FAIL);  // no ring before the chain
  ASSERT_EQ(Init(), 0);
  // The network thread posts its notices into the same ring (its reset as it
  // enters "Idle"): once its commands have run and two passes have gone by
  // since, they come off, and the ring is the test's.
  TKZNetworkControlThread& network = GetNetworkControlThread();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (network.IsRunning() && !(IsNetworkIdle() && network.GetQueuedCommandCount() == 0) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const uint64_t passes = network.GetPassCount();
  while (network.IsRunning() && network.GetPassCount() < passes + 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(IsNetworkIdle());
  display.DropDisplayMessages();
  char big[2768] = {};
  EXPECT_EQ(display.PostDisplayMessage(5, big, sizeof(big)), E_FAIL);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(display.PostDisplayMessage(5, big, 100), 0) << i;
  EXPECT_EQ(display.PostDisplayMessage(5, big, 100), E_FAIL);
  display.Shutdown();
}

}  // namespace

namespace {

class NamedState : public TKZBaseState {
 public:
  explicit NamedState(const char* name) : TKZBaseState(name) {}
  void Update(uint32_t, uint32_t) override {}
};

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
  testsupport::TempGameFolder folder;
  folder.MakeFile("Maps/Tower.vmp", "map");
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  TKZStateMachine* states = display.GetScreenStates();
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->AddState(new NamedState("Title")), 0);
  ASSERT_EQ(states->AddState(new NamedState("Exit")), 0);
  states->Start();
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);

  // A start-map text of 5 characters starts nothing.
  display.SetStartMapText("Abcde");
  EXPECT_FALSE(display.StartMapFromStartupText());
  EXPECT_EQ(game->GetPendingMapName().Length(), 0);

  // "Game" is not current yet: the map waits as its pending map.
  display.SetStartMapText("Tower.vmp");
  EXPECT_TRUE(display.StartMapFromStartupText());
  EXPECT_STREQ(game->GetPendingMapName().CStr(), "C:\\Maps\\Tower.vmp");
  EXPECT_TRUE(game->GetPlaylist().empty());
  // The text starts its map once only.
  game->SetPendingMapName("");
  EXPECT_FALSE(display.StartMapFromStartupText());
  EXPECT_EQ(game->GetPendingMapName().Length(), 0);
  EXPECT_EQ(display.GetActiveController(), 0);
  ASSERT_NE(states->GetPendingState(), nullptr);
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
  states->Update();
  display.RequestExit();
  ASSERT_NE(states->GetPendingState(), nullptr);
  states->Update();
  ASSERT_TRUE(states->IsCurrentState("Exit"));
  display.RequestExit();
  EXPECT_EQ(states->GetPendingState(), nullptr);
  EXPECT_TRUE(states->IsCurrentState("Exit"));
  ASSERT_NE(display.RequestDirtyDisc(), nullptr);
  EXPECT_EQ(states->GetPendingState()->GetId(), KZStateNameHash("DirtyDisc"));
  display.Shutdown();
}

}  // namespace

namespace {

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
    display.GetGraphicsDetail().shadowsEnabled = c.shadows;
    display.GetGraphicsDetail().shadowDetail = c.detail;
    display.GetGraphicsDetail().bloom = true;
    ASSERT_EQ(display.StartGame(), 0);
    const TRERenderSettings& settings = display.GetRenderer()->settings;
    EXPECT_EQ(settings.shadows.enableBits, static_cast<uint32_t>(c.kind)) << c.shadows << c.detail;
    EXPECT_EQ(settings.shadows.nearWidth, c.firstSize) << c.shadows << c.detail;
    EXPECT_EQ(settings.shadows.farHeight, c.lastSize) << c.shadows << c.detail;
    EXPECT_EQ(settings.wordC, static_cast<uint32_t>(c.detail));
    EXPECT_EQ(settings.bloom, 1);
    EXPECT_EQ(settings.shadows.colour, 0x323232u);
    EXPECT_FLOAT_EQ(settings.shadows.farSliceFar, 80.0f);
    // The renderer took the settings and was initialised on the device, its
    // post-effect targets at the display's size.
    TKZRenderer* renderer = display.GetRenderer();
    EXPECT_EQ(renderer->shadowMaps.settings.enableBits, static_cast<uint32_t>(c.kind));
    EXPECT_EQ(renderer->GetDevice(), display.GetDevice());
    ASSERT_NE(renderer->MainTarget(), nullptr);
    EXPECT_EQ(renderer->MainTarget()->width, renderer->postEffectWidth);
    display.Shutdown();
    display_.reset();
  }
}

TEST_F(ThreadedDisplay, SplitScreenSessionsLeaveTheCoreOneClient) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  TCore* core = display.GetCore();
  for (int round = 0; round < 3; ++round) {
    display.BeginSplitScreen(0, 1);
    ASSERT_EQ(display.GetClientCount(), 2);
    EXPECT_EQ(core->GetClientCount(), 2);
    // The match's players are the screen's two, afresh each time.
    TEStringList& names = SessionPlayerNames();
    ASSERT_EQ(names.GetCount(), 2) << round;
    EXPECT_STREQ(names.GetItem(0)->CStr(), "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER1");
    EXPECT_STREQ(names.GetItem(1)->CStr(), "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER2");
    EXPECT_EQ(core->GetClient(1), display.GetClient(1));
    TERef second(display.GetClient(1));
    display.EndSplitScreen();
    EXPECT_EQ(display.GetClientCount(), 1);
    EXPECT_EQ(core->GetClientCount(), 1) << round;
    EXPECT_EQ(core->GetClient(0), display.GetClient(0));
    EXPECT_EQ(second->GetRefCount(), 1) << "nothing holds the second client any more";
    EXPECT_EQ(display.GetSplitScreenMode(), 0);
  }
  display.Shutdown();
}

// Both cameras of a split screen, the first made before it and the second
// while it began, take the view's shape at the next frame; the whole screen's
// again once it ends.
TEST_F(ThreadedDisplay, EachViewsCameraTakesTheSplitViewsShape) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  ASSERT_NE(display.GetDevice(), nullptr);
  const float screen = display.GetDevice()->aspect;
  auto aspectOf = [&display](int32_t i) {
    auto* game = static_cast<TClient*>(display.GetClient(i));
    return game->cameraManager->GetOutputCamera()->GetAspect();
  };
  display.Render(0, 0);
  EXPECT_FLOAT_EQ(aspectOf(0), screen);
  for (const auto& [mode, factor] : {std::pair{1, 0.5f}, std::pair{2, 2.0f}}) {
    SCOPED_TRACE(mode);
    display.BeginSplitScreen(0, mode);
    ASSERT_EQ(display.GetClientCount(), 2);
    display.Render(0, 0);
    EXPECT_FLOAT_EQ(aspectOf(0), screen * factor);
    EXPECT_FLOAT_EQ(aspectOf(1), screen * factor);
    display.EndSplitScreen();
    display.Render(0, 0);
    EXPECT_FLOAT_EQ(aspectOf(0), screen);
  }
  display.Shutdown();
}

// Counts the interface layers drawn.
class LayerWidgets : public TintManager {
 public:
  void Render(TKZRenderer*, bool withScene) override {
    ++main;
    if (withScene) ++top;
  }
  int32_t main = 0;
  int32_t top = 0;  // frames drawn over the scene
};

TEST_F(ThreadedDisplay, TheFirstClientsSceneSharesTheFadeAndCanHideTheInterface) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  auto* widgets = new LayerWidgets;
  display.ReplaceWidgets(widgets);
  TEObject* object = display.GetClient(0)->GetScene();
  ASSERT_TRUE(object && object->IsKindOf(TScene::kClassId));
  auto* scene = static_cast<TScene*>(object);
  EXPECT_EQ(scene->GetDisplayFade(), &display.GetDisplayFade());
  EXPECT_EQ(scene->settingsKind, display.GetDetailLevel());
  auto* client = static_cast<TClient*>(display.GetClient(0));
  EXPECT_EQ(client->pauseOwner, &display);
  EXPECT_FLOAT_EQ(display.EffectiveFadeLevel(), display.GetDisplayFade().level) << "a new scene is not faded";

  display.GetDisplayFade().level = 0.2f;
  scene->cutSceneFade.level = 0.7f;
  EXPECT_FLOAT_EQ(display.EffectiveFadeLevel(), 0.7f);
  display.Render(0, 0);
  EXPECT_FLOAT_EQ(widgets->GetFadeLevel(), 0.7f);
  EXPECT_EQ(widgets->main, 1);
  EXPECT_EQ(widgets->top, 1);
  display.GetDisplayFade().level = 0.9f;
  EXPECT_FLOAT_EQ(display.EffectiveFadeLevel(), 0.9f);

  scene->flags |= TScene::kFlagHidden;
  display.Render(0, 0);
  EXPECT_EQ(widgets->main, 1);
  EXPECT_EQ(widgets->top, 1);
  scene->flags &= ~TScene::kFlagHidden;

  // Split screen: both scenes drop the water reflection and share the
  // listener; afterwards the first is back to its own.
  display.BeginSplitScreen(0, 1);
  ASSERT_EQ(display.GetClientCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    auto* split = static_cast<TScene*>(display.GetClient(i)->GetScene());
    EXPECT_EQ(split->waterReflection, 0) << i;
    EXPECT_EQ(split->listenerMode, 2) << i;
    EXPECT_FLOAT_EQ(split->listenerWeight, 0.3f) << i;
    // Effects thin out: fewer records, a lower detail.
    EXPECT_EQ(SceneEffectsOf(split)->GetDetailLevel(), 2) << i;
    EXPECT_FLOAT_EQ(SceneEffectsOf(split)->detailScale, 0.3f) << i;
  }
  display.EndSplitScreen();
  EXPECT_EQ(SceneEffectsOf(scene)->GetDetailLevel(), 1);
  EXPECT_FLOAT_EQ(SceneEffectsOf(scene)->detailScale, 1.0f);
  EXPECT_EQ(scene->listenerMode, 1);
  EXPECT_FLOAT_EQ(scene->listenerWeight, 1.0f);
  EXPECT_EQ(scene->waterReflection, 1);
  EXPECT_EQ(scene->reflectionReleases, 1);

  // A player message shows on the first client's message line.
  DebugWrite(kPlayerMessageKind, "Player message");
  display.Update(0, 0);
  EXPECT_STREQ(client->messageLine.CStr(), "Player message");
  EXPECT_FLOAT_EQ(client->messageLineSeconds, 3.0f);
  display.Shutdown();
}

TEST_F(ThreadedDisplay, MapListsAreHandedOverOneRequestAtATime) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  TKZStateMachine* states = display.GetScreenStates();
  states->Start();
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  // A plain playlist is played in order: its first map is taken off at once.
  const char* first[] = {"One.vmp", "Two.vmp"};
  display.LoadMaps(first, 2);
  EXPECT_STREQ(game->GetPendingMapName().CStr(), "C:\\Maps\\One.vmp");
  ASSERT_EQ(game->GetPlaylist().size(), 1u);
  // A later list replaces the one before.
  const char* second[] = {"Three.vmp"};
  display.LoadMaps(second, 1);
  EXPECT_STREQ(game->GetPendingMapName().CStr(), "C:\\Maps\\Three.vmp");
  EXPECT_TRUE(game->GetPlaylist().empty());
  display.Shutdown();
}

// A screen state that records what the display hands it.
class RecordingState : public TSystemState {
 public:
  explicit RecordingState(const char* name) : TSystemState(name) {}
  bool HandleMessage(int32_t message, const void*, int32_t) override {
    messages.push_back(message);
    if (onMessage) onMessage(message);
    return true;
  }
  void OnKeyEvent(const TInputEvent& event, TKeyboard*) override { Note("key", event); }
  void OnPadEvent(const TInputEvent& event, TEObject*) override { Note("pad", event); }
  void OnPadButtonEvent(const TInputEvent& event, TEObject*) override { Note("button", event); }
  void OnSecondPadEvent(const TInputEvent& event, TEObject*) override { Note("second", event); }
  void OnPointerEvent(const TInputEvent& event, TEObject*) override { Note("pointer", event); }
  void Note(const char* what, const TInputEvent& event) { seen.push_back(what + std::to_string(event.code)); }

  std::vector<std::string> seen;
  std::vector<int32_t> messages;
  std::function<void(int32_t)> onMessage;
};

// A widget manager that records keys and clicks and takes those asked for.
class RecordingWidgets : public TintManager {
 public:
  bool KeyDown(int32_t key, int32_t modifiers) override { return Note("down", key, modifiers); }
  bool KeyUp(int32_t key, int32_t modifiers) override { return Note("up", key, modifiers); }
  bool MouseEvent(int32_t code, int32_t, int32_t, int32_t) override { return Note("mouse", code, 0); }
  TintComponent* PadInput(int32_t code, int32_t state) override { return Note("pad-in", code, state) ? this : nullptr; }
  TintComponent* StickDirection(int32_t slot, float x, float y) override {
    sticks.push_back({slot, x, y});
    return nullptr;
  }
  struct Stick {
    int32_t slot;
    float x, y;
  };
  std::vector<Stick> sticks;
  bool Note(const char* what, int32_t code, int32_t modifiers) {
    seen.push_back(what + std::to_string(code) + "/" + std::to_string(modifiers));
    return code == take;
  }
  std::vector<std::string> seen;
  int32_t take = -1;
};

class ThreadedDisplayInput : public ThreadedDisplay {
 protected:
  void SetUp() override {
    ThreadedDisplay::SetUp();
    TestDisplay& display = Make();
    ASSERT_EQ(display.Initialize(kRenderDisplayPCDevice, kRenderDisplayPCInput, "C:\\", nullptr), 0);
    widgets_ = new RecordingWidgets;
    display.ReplaceWidgets(widgets_);
    state_ = new RecordingState("Title");
    TKZStateMachine* states = display.GetScreenStates();
    ASSERT_EQ(states->AddState(state_), 0);
    states->Start();
    states->ChangeState("Title");
    states->Update();
    input_ = PCInput(display);
    keyboard_ = input_->GetKeyboard();
    mouse_ = input_->GetMouse();
    ASSERT_NE(keyboard_, nullptr);
    ASSERT_NE(mouse_, nullptr);
  }
  void Key(int32_t code, bool pressed) { input_->DirectInput().SetControlState(keyboard_, keyboard_->Key(code), pressed); }
  void Mouse(int32_t code, bool pressed) { input_->DirectInput().SetControlState(mouse_, mouse_->Button(code), pressed); }
  // A button of the XInput pad of a user.
  void Pad(int32_t user, int32_t code, bool pressed) {
    TXInputGamepad& pad = input_->XInput().Pad(user);
    input_->XInput().SetControlState(&pad, pad.Button(code), pressed);
  }
  void TearDown() override {
    display_->Shutdown();
    ThreadedDisplay::TearDown();
  }
  // What the widget manager and the screen state saw since the last call.
  std::vector<std::string> Taken() {
    std::vector<std::string> seen = widgets_->seen;
    seen.insert(seen.end(), state_->seen.begin(), state_->seen.end());
    widgets_->seen.clear();
    state_->seen.clear();
    return seen;
  }

  RecordingWidgets* widgets_ = nullptr;
  RecordingState* state_ = nullptr;
  TPCInputManager* input_ = nullptr;
  TKeyboard* keyboard_ = nullptr;
  TIMouse* mouse_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(ThreadedDisplayInput, KeysOfTheDeviceListReachTheWidgetsWithModifiersTheRestTheScreenState) {
  Key(0x1B, true);
  EXPECT_EQ(Taken(), Log{}) << "nothing before the engine starts";
  ASSERT_EQ(display_->StartGame(), 0);

  // A key the window's messages bring to the widgets already.
  Key('A', true);
  EXPECT_EQ(Taken(), Log{"key65"});
  // A device key, with Shift and the right Control held.
  keyboard_->SetKeyState(0xA0, true);
  keyboard_->SetKeyState(0xA3, true);
  Key(0x1B, false);
  EXPECT_EQ(Taken(), (Log{"up27/5", "key27"}));
  keyboard_->SetKeyState(0xA0, false);
  keyboard_->SetKeyState(0xA3, false);
  // Taken by a widget: the screen state does not see it.
  widgets_->take = 0x0D;
  Key(0x0D, true);
  Key(0x0D, false);
  EXPECT_EQ(Taken(), (Log{"down13/0", "up13/0"}));
  Key('A', false);
  Taken();
  // Keys read from the device arrive as virtual keys: DirectInput code 0x01
  // is Escape, 0x1E the letter A, 0x9C the numeric pad's Enter.
  for (uint8_t code : {0x01, 0x1E, 0x9C}) plat::QueueDiKey(code, true);
  input_->Update(0, true);
  EXPECT_EQ(Taken(), (Log{"down27/0", "down13/0", "key27", "key65"}));
}

TEST_F(ThreadedDisplayInput, MouseEventsGoToTheWidgetsOnlyWhileTheyWantTheCursor) {
  Mouse(273, true);
  EXPECT_EQ(Taken(), Log{"pointer273"});
  display_->GetWidgetManager()->SetWantsCursor(true);
  Mouse(274, true);
  Taken();
  Mouse(274, false);
  EXPECT_EQ(Taken(), (Log{"mouse274/0", "pointer274"}));
  widgets_->take = 271;
  Mouse(271, true);
  EXPECT_EQ(Taken(), Log{"mouse271/0"});
}

TEST_F(ThreadedDisplayInput, PadEventsReachTheScreenStateAroundTheWidgets) {
  ASSERT_EQ(display_->StartGame(), 0);
  display_->SetActiveController(0);
  Taken();
  // The screen state first, then the widgets, then, for controller 0, the
  // button handler unless a widget took it.
  Pad(0, 256, true);
  EXPECT_EQ(Taken(), (Log{"pad-in256/1", "pad256", "button256"}));
  widgets_->take = 257;
  Pad(0, 257, true);
  EXPECT_EQ(Taken(), (Log{"pad-in257/1", "pad257"}));
  // The second player's pad in split screen: the widgets, then the screen
  // state's split-screen handler.
  display_->BeginSplitScreen(0, 1);
  Taken();
  Pad(1, 258, true);
  Taken();
  Pad(1, 258, false);
  EXPECT_EQ(Taken(), (Log{"pad-in258/2", "second258"}));
  display_->EndSplitScreen();
}

// Every frame the first view's left stick goes to the widgets' stick route
// (which sends only changes).
TEST_F(ThreadedDisplayInput, EachViewsLeftStickReachesTheWidgetsEveryFrame) {
  ASSERT_EQ(display_->StartGame(), 0);
  plat::SetXInputConnected(0, true);
  plat::XInputGamepadState state;
  state.thumbLX = 30000;
  state.thumbLY = -8000;
  plat::SetXInputPad(0, state);
  display_->Update(0, 33000);
  EXPECT_NE(input_->GetGamepad(0), nullptr);
  widgets_->sticks.clear();
  display_->Update(0, 33000);
  ASSERT_EQ(widgets_->sticks.size(), 1u) << "one view";
  EXPECT_EQ(widgets_->sticks[0].slot, 0);
  EXPECT_GT(widgets_->sticks[0].x, 0.8f);
  EXPECT_GT(widgets_->sticks[0].y, 0.1f) << "the pad's y grows downwards, as the widgets' does";
  plat::SetXInputConnected(0, false);
}

TEST_F(ThreadedDisplayInput, ScreenStateMessagesStopAtAPendingChangeAndLeaveTheLockWhileHandled) {
  TKZStateMachine* states = display_->GetScreenStates();
  ASSERT_EQ(states->AddState(new NamedState("Next")), 0);
  states->Start();
  // While the state handles a message, another thread can post.
  std::future<HRESULT> posted;
  state_->onMessage = [&](int32_t message) {
    if (message == 4) {
      posted = std::async(std::launch::async, [this] { return display_->PostDisplayMessage(9, nullptr, 0); });
      EXPECT_EQ(posted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    } else if (message == 5) {
      state_->ChangeState("Next");
    }
  };
  for (int32_t code : {4, 2, 5, 6}) ASSERT_EQ(display_->PostDisplayMessage(code, nullptr, 0), 0);
  display_->UpdateScreenStates(0);
  EXPECT_EQ(posted.get(), 0);
  // Code 2 reached the state (the idle online status record has no flow to
  // start in this build); the change asked for by message 5 held back 6 (and
  // the late 9): they are for the next state.
  EXPECT_EQ(state_->messages, (std::vector<int32_t>{4, 2, 5}));
  EXPECT_TRUE(states->IsCurrentState("Next"));
}

TEST_F(ThreadedDisplay, ActiveControllerIsRegisteredOnceAndMinusOneDropsControls) {
  TestDisplay& display = Make();
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(display.StartGame(), 0);
  const size_t base = PCInput(display)->XInput().Listeners().size();
  display.SetActiveController(0);
  display.SetActiveController(0);
  EXPECT_EQ(display.GetInputRegistrationCount(), 1);
  EXPECT_EQ(PCInput(display)->XInput().Listeners().size(), base + 1);
  display.SetActiveController(1);
  EXPECT_EQ(display.GetInputRegistrationCount(), 1);
  EXPECT_EQ(PCInput(display)->XInput().Listeners().size(), base + 1);
  EXPECT_EQ(PCInput(display)->XInput().Listeners().back().mask, 0x02);
  display.SetActiveController(-1);
  EXPECT_EQ(display.GetInputRegistrationCount(), 0);
  EXPECT_EQ(PCInput(display)->XInput().Listeners().size(), base);
  ASSERT_EQ(display.GetClientCount(), 1);
  EXPECT_EQ(display.GetClient(0)->GetActiveControl(), nullptr);
  EXPECT_EQ(display.GetControllerDevice(-1), nullptr);
  display.Shutdown();
}

}  // namespace
