// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>
#include <unistd.h>
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZOptionStore.h"
#include <memory>
#include <atomic>
#include "platform/LobbyService.h"
#include "platform/LobbyFlow.h"
#include "platform/LobbyBackEnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Text/ELanguageFile.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/States/GameStates.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/States/LoadState.h"
#include "game/App/Client/MouseInputControl.h"
#include "game/App/States/PlayState.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Commands/ClientCommands.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/PC/PCRenderDisplay.h"
#include "render/Frame/RERenderer.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "game/World/World.h"
#include "kz/Terrain/KZTerrain.h"
#include "physics/PhysicsWorld.h"
#include "physics/XWorld.h"
#include "platform/Audio/Audio.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Input.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Module/RenderModule.h"
#include "sound/SoundModule.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleAreas.h"
#include "testsupport/SampleTerrain.h"
#include "testsupport/SoundProbe.h"
#include "testsupport/TempGameFolder.h"
#include "ui/WidgetManager.h"

namespace {

float CameraDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

using plat::Rect;

// The device the program creates by class id: the headless one, or one whose
// creation fails while a test asks for it. Registered before any start-up, so
// it is the creator the class id keeps.
bool g_failDeviceCreation = false;

class TFailingDevice : public TPCDXDevice {
 public:
  HRESULT CreateDevice(TPlatformWindow*) override { return kDeviceFailed; }
};

void CreateProgramDevice(TERef& out) {
  TREDevice* device = g_failDeviceCreation ? new TFailingDevice : new TPCDXDevice;
  out = device;
  device->Release();
}

const bool g_deviceCreatorRegistered =
    RegisterObjectClass(TPCDXDevice::kClassId, TPCDXDevice::kBaseClassId, &CreateProgramDevice) >= 0;

// --- Sizing -------------------------------------------------------------------------

TEST(SizingLimitTest, Table) {
  struct Case {
    uint32_t edge;
    Rect dragged;
    Rect expected;
  };
  const Case cases[] = {
      // Too narrow: the dragged side moves out to 800.
      {plat::kSizeLeft, {100, 0, 800, 600}, {0, 0, 800, 600}},
      {plat::kSizeTopLeft, {100, 0, 800, 600}, {0, 0, 800, 600}},
      {plat::kSizeBottomLeft, {100, 0, 800, 600}, {0, 0, 800, 600}},
      {plat::kSizeRight, {100, 0, 800, 600}, {100, 0, 900, 600}},
      {plat::kSizeBottom, {100, 0, 800, 600}, {100, 0, 900, 600}},
      // Too low: the dragged side moves out to 600 (then the 4:3 cut applies).
      {plat::kSizeTop, {0, 100, 1000, 500}, {0, -100, 1000, 500}},
      {plat::kSizeTopRight, {0, 100, 1000, 500}, {0, -100, 1000, 500}},
      {plat::kSizeBottom, {0, 100, 1000, 500}, {0, 100, 1000, 700}},
      // Too tall for 4:3: cut at the bottom whichever edge is dragged.
      {plat::kSizeLeft, {0, 0, 1000, 900}, {0, 0, 1000, 750}},
      {plat::kSizeTop, {0, 0, 1000, 900}, {0, 0, 1000, 750}},
      {plat::kSizeBottomRight, {0, 0, 1000, 900}, {0, 0, 1000, 750}},
      {plat::kSizeTopLeft, {0, 0, 1000, 900}, {0, 0, 1000, 750}},
      // Wide enough: untouched.
      {plat::kSizeRight, {0, 0, 1600, 900}, {0, 0, 1600, 900}},
      {plat::kSizeRight, {0, 0, 800, 600}, {0, 0, 800, 600}},
      // Both limits at once: 800 wide, then 600 high.
      {plat::kSizeTopLeft, {10, 10, 20, 20}, {-780, -580, 20, 20}},
      // An unknown edge moves the right and bottom sides.
      {99, {0, 0, 10, 10}, {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " rect " << c.dragged.left << "," << c.dragged.top
                                    << "," << c.dragged.right << "," << c.dragged.bottom);
    Rect rect = c.dragged;
    LimitSizingRect(c.edge, &rect);
    EXPECT_EQ(rect, c.expected);
  }
}

TEST(SizingLimitTest, RectanglesFromOutsideNeverOverflow) {
  LimitSizingRect(plat::kSizeLeft, nullptr);
  Rect extremes[] = {
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
      {INT32_MIN, 0, INT32_MAX, 1},
  };
  for (uint32_t edge = 0; edge <= 9; ++edge) {
    for (const Rect& start : extremes) {
      Rect rect = start;
      LimitSizingRect(edge, &rect);  // UBSan reports any overflow
      if (start.left == INT32_MIN && start.right == INT32_MIN) {
        // Pinned to the int range rather than wrapped.
        EXPECT_TRUE(rect.left == INT32_MIN || rect.right > rect.left);
      }
    }
  }
}

TEST(DeviceKeyTest, ListedKeysOnly) {
  for (uint32_t key : {0x09u, 0x0Du, 0x1Bu, 0x20u, 0x21u, 0x22u, 0x23u, 0x24u, 0x2Du, 0x2Eu, 0x70u, 0x79u, 0x87u})
    EXPECT_TRUE(IsDeviceKey(key)) << key;
  for (uint32_t key : {0x25u, 0x26u, 0x27u, 0x28u, 0x41u, 0x6Fu, 0x88u, 0x12u, 0u, 0xFFFFFFFFu})
    EXPECT_FALSE(IsDeviceKey(key)) << key;
}

TEST(StartMapTest, TheMapSwitchNamesTheStartMap) {
  const struct {
    const char* line;
    const char* map;
  } cases[] = {{"--map Sample.vmp --close-after-frames 300", "Sample.vmp"},
               {"--close-after-frames 3 --map=Tower.vmp", "Tower.vmp"},
               {"--map \"My Maps\\Tower.vmp\"", "My Maps\\Tower.vmp"},
               {"--map", ""},
               {"--mapper x", ""},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(StartMapOfCommandLine(c.line), c.map) << c.line;
}

TEST(FrameHarnessSwitchTest, ScreenshotsStepsAndScriptsNeedTheirValues) {
  using Shots = std::vector<std::pair<int64_t, std::string>>;
  const struct {
    const char* line;
    bool taken;
    Shots shots;
    int64_t step;
    const char* script;
  } cases[] = {
      {"--map Sample.vmp --screenshot-after-frames 3 first --headless", true, {{3, "first"}}, 0, ""},
      {"--screenshot-after-frames 1 \"My Shot\" --screenshot-after-frames 9 b",
       true,
       {{1, "My Shot"}, {9, "b"}},
       0,
       ""},
      {"--screenshot-after-frames 1000000000 x", true, {{1000000000, "x"}}, 0, ""},
      {"--fixed-frame-step 33 --input-script \"my keys.txt\"", true, {}, 33, "my keys.txt"},
      {"--fixed-frame-step 10000", true, {}, 10000, ""},
      {"--screenshot-after-framesx 5 y", true, {}, 0, ""},
      {"", true, {}, 0, ""},
      {"--screenshot-after-frames 0 x", false, {}, 0, ""},
      {"--screenshot-after-frames -2 x", false, {}, 0, ""},
      {"--screenshot-after-frames 12x x", false, {}, 0, ""},
      {"--screenshot-after-frames 5", false, {}, 0, ""},
      {"--screenshot-after-frames 5 \"\"", false, {}, 0, ""},
      {"--screenshot-after-frames 5 a --screenshot-after-frames 0 b", false, {}, 0, ""},
      {"--fixed-frame-step 0", false, {}, 0, ""},
      {"--fixed-frame-step 10001", false, {}, 0, ""},
      {"--fixed-frame-step", false, {}, 0, ""},
      {"--input-script", false, {}, 0, ""},
      {"--input-script \"\"", false, {}, 0, ""},
      {"--screenshot-after-chat 0 x", false, {}, 0, ""},
      {"--screenshot-after-chat 5", false, {}, 0, ""},
  };
  for (const auto& c : cases) {
    TFrameHarnessOptions options;
    options.fixedStepMs = -1;
    std::string error;
    EXPECT_EQ(ParseFrameHarnessOptions(c.line, &options, &error), c.taken) << c.line;
    if (!c.taken) {
      EXPECT_FALSE(error.empty()) << c.line;
      EXPECT_EQ(options.fixedStepMs, -1) << "left alone: " << c.line;
      continue;
    }
    EXPECT_EQ(options.screenshots, c.shots) << c.line;
    EXPECT_EQ(options.fixedStepMs, c.step) << c.line;
    EXPECT_EQ(options.inputScript, c.script) << c.line;
  }
  // The chat's screenshots are kept apart from the frame-counted ones.
  TFrameHarnessOptions options;
  std::string error;
  ASSERT_TRUE(ParseFrameHarnessOptions("--screenshot-after-chat 10 shown --screenshot-after-frames 3 a "
                                       "--screenshot-after-chat 210 gone",
                                       &options, &error));
  EXPECT_EQ(options.chatScreenshots, (Shots{{10, "shown"}, {210, "gone"}}));
  EXPECT_EQ(options.screenshots, (Shots{{3, "a"}}));
}

TEST(FrameHarnessSwitchTest, TheBehaviorTraceNeedsItsFile) {
  const struct {
    const char* line;
    bool taken;
    const char* trace;
  } cases[] = {
      {"--map Sample.vmp --behavior-trace \"my trace.txt\" --fixed-frame-step 33", true, "my trace.txt"},
      {"--map Sample.vmp", true, ""},
      {"--behavior-trace", false, ""},
      {"--behavior-trace \"\"", false, ""},
  };
  for (const auto& c : cases) {
    TFrameHarnessOptions options;
    options.behaviorTrace = "left";
    std::string error;
    EXPECT_EQ(ParseFrameHarnessOptions(c.line, &options, &error), c.taken) << c.line;
    EXPECT_EQ(options.behaviorTrace, c.taken ? c.trace : "left") << c.line;
    EXPECT_EQ(error.empty(), c.taken) << c.line;
  }
}

TEST(FrameHarnessSwitchTest, ThePhysicsDebugSwitchTakesNoValue) {
  const struct {
    const char* line;
    bool on;
  } cases[] = {
      {"--map Sample.vmp --physics-debug --screenshot-after-frames 30 tiles", true},
      {"--physics-debug", true},
      {"--physics-debugx", false},
      {"--map Sample.vmp", false},
  };
  for (const auto& c : cases) {
    TFrameHarnessOptions options;
    std::string error;
    ASSERT_TRUE(ParseFrameHarnessOptions(c.line, &options, &error)) << c.line;
    EXPECT_EQ(options.physicsDebug, c.on) << c.line;
  }
}

TEST(FrameHarnessSwitchTest, ShowPanelNeedsATreeName) {
  const struct {
    const char* line;
    bool taken;
    const char* panel;
  } cases[] = {
      {"--map Sample.vmp --show-panel TestPanel --fixed-frame-step 33", true, "TestPanel"},
      {"--show-panel \"Two Words\"", true, "Two Words"},
      {"--map Sample.vmp", true, ""},
      {"--show-panel", false, ""},
      {"--show-panel \"\"", false, ""},
  };
  for (const auto& c : cases) {
    TFrameHarnessOptions options;
    std::string error;
    EXPECT_EQ(ParseFrameHarnessOptions(c.line, &options, &error), c.taken) << c.line;
    EXPECT_EQ(error.empty(), c.taken) << c.line;
    if (c.taken) {
      EXPECT_EQ(options.showPanel, c.panel) << c.line;
    }
  }
}

TEST(FrameHarnessSwitchTest, TheFixedStepIsTheClocksStepAtEachFrame) {
  TPCRenderDisplay display;
  for (const int64_t stepMs : {1, 40}) {
    TFrameHarnessOptions options;
    options.fixedStepMs = stepMs;
    StartFrameHarness(options, &display);
    ASSERT_TRUE(plat::FixedClockRunning()) << stepMs;
    int64_t before = 0, after = 0;
    ASSERT_TRUE(plat::QueryPerformanceCounter(&before));
    plat::FrameTick();
    ASSERT_TRUE(plat::QueryPerformanceCounter(&after));
    EXPECT_EQ(after - before, stepMs * 10000);  // 100 ns ticks
    StopFrameHarness();
    EXPECT_FALSE(plat::FixedClockRunning());
  }
  // Without a step the clock stays the real one.
  StartFrameHarness(TFrameHarnessOptions{}, &display);
  EXPECT_FALSE(plat::FixedClockRunning());
  StopFrameHarness();
}

// --- The window procedure with a display -------------------------------------------

// A PC display with a headless device and a window, without the initialisation
// chain.
class TestDisplay : public TPCRenderDisplay {
 public:
  void GiveDevice() {
    device_ = new TPCDXDevice;
    device_->InitializeAdapter();
    device_->CreateDevice(nullptr);
    widgetManager_ = new TintManager;
    inputManager_ = new TPCInputManager;
  }
  TPCInputManager* Input() const { return static_cast<TPCInputManager*>(inputManager_); }
  // The display's message ring in place of the one its chain makes (null
  // takes it back).
  void SetMessageRing(TKZCommandRing* ring) { displayMessages_ = ring; }
  // Takes the device's reference and the widget manager.
  void GiveDevice(TREDevice* device, TintManager* widgets) {
    device_ = device;
    widgetManager_ = widgets;
  }
  HRESULT Update(int64_t now, int64_t elapsed) override {
    ++updates;
    return TPCRenderDisplay::Update(now, elapsed);
  }
  int32_t updates = 0;
  void SetFullScreenFlagForTest() { EnterFullScreenForTest(); }
  // The screen modes the device's adapter offers.
  void ListModes(const std::vector<plat::DisplayMode>& modes) {
    device_->displayModes.SetCount(0);
    for (const plat::DisplayMode& m : modes) {
      TREDisplayMode* mode = new TREDisplayMode(m.width, m.height, m.format, m.refresh);
      device_->displayModes.Add(mode);
      mode->Release();
    }
  }

 private:
  void EnterFullScreenForTest() {
    // A full-screen mode needs a created device, as after the chain's device step.
    if (device_ && !device_->IsCreated()) {
      device_->InitializeAdapter();
      device_->CreateDevice(window_);
    }
    ListModes({{GetRequestedWidth(), GetRequestedHeight(), 60, 5}});
    EnterFullScreen();
  }
};

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetWindowing();
    display_ = new TestDisplay;
    display_->GiveDevice();
    display_->CreateGameWindow(true);
    window_ = display_->GetGameWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    delete display_;
    plat::ResetWindowing();
  }
  void Post(uint32_t message, plat::WParam wParam = 0, plat::LParam lParam = 0) {
    ASSERT_TRUE(plat::PostMessage(window_, message, wParam, lParam));
  }
  void Pump() {
    plat::Message m;
    while (plat::PeekMessage(&m, false)) {
      if (plat::GetMessage(&m) > 0) {
        plat::TranslateMessage(m);
        plat::DispatchMessage(m);
      }
    }
  }

  TestDisplay* display_ = nullptr;
  plat::WindowHandle window_ = nullptr;
};

TEST_F(WindowProcTest, GameWindowAndItsClass) {
  EXPECT_TRUE(plat::IsWindowClassRegistered("Kestrun Studios Game"));
  EXPECT_EQ(plat::GetWindowTitle(window_), "Vorthane 2");
  EXPECT_EQ(plat::GetWindowStyle(window_), plat::kWsOverlappedWindow);
  Rect client;
  plat::GetClientRect(window_, &client);
  EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(plat::GetFocus(), window_);
  EXPECT_TRUE(display_->HasFocus());
}

TEST_F(WindowProcTest, DraggedEdgesAreLimited) {
  // Each drag that changes the size rebuilds the swap chain once, at its end.
  struct Drag {
    uint32_t edge;
    Rect dragged;
    Rect expected;
    int32_t rebuilds;
  };
  const Drag drags[] = {
      {plat::kSizeLeft, {100, 0, 800, 600}, {0, 0, 800, 600}, 0},  // the size it had
      {plat::kSizeRight, {100, 0, 800, 600}, {100, 0, 900, 600}, 0},  // moved, same size
      {plat::kSizeTop, {0, 0, 1000, 900}, {0, 0, 1000, 750}, 1},
      {plat::kSizeBottomRight, {0, 0, 1600, 900}, {0, 0, 1600, 900}, 2},
  };
  for (const Drag& drag : drags) {
    Rect rect = drag.dragged;
    ASSERT_TRUE(plat::DragWindowEdge(window_, drag.edge, &rect));
    EXPECT_EQ(rect, drag.expected);
    EXPECT_EQ(display_->GetSizeRebuildCount(), drag.rebuilds) << drag.edge;
  }
}

TEST_F(WindowProcTest, OneRebuildPerSizeMoveLoop) {
  Post(plat::kWmEnterSizeMove);
  Post(plat::kWmSize, 0, plat::MakeSizeParam(900, 700));
  Post(plat::kWmSize, 0, plat::MakeSizeParam(1000, 750));
  Post(plat::kWmSize, 0, plat::MakeSizeParam(1100, 800));
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 0);
  Post(plat::kWmExitSizeMove);
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 1);
  // A loop without a size change rebuilds nothing.
  Post(plat::kWmEnterSizeMove);
  Post(plat::kWmExitSizeMove);
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 1);
  // Outside a loop every size change rebuilds at once.
  Post(plat::kWmSize, 0, plat::MakeSizeParam(1024, 768));
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 2);
}

TEST_F(WindowProcTest, MinimisingRebuildsNothing) {
  Post(plat::kWmSize, 0, plat::MakeSizeParam(0, 0));
  Post(plat::kWmSize, 0, plat::MakeSizeParam(800, 0));
  Post(plat::kWmSize, 0, plat::MakeSizeParam(0, 600));
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 0);
  // Nor is the size marked changed for a later loop's end.
  Post(plat::kWmEnterSizeMove);
  Post(plat::kWmSize, 0, plat::MakeSizeParam(0, 0));
  Post(plat::kWmExitSizeMove);
  Pump();
  EXPECT_EQ(display_->GetSizeRebuildCount(), 0);
}

TEST_F(WindowProcTest, WindowMenuNeverOpensByKeyboard) {
  EXPECT_TRUE(plat::DeliverKey(plat::kVkMenu, true));
  EXPECT_TRUE(plat::DeliverKey(plat::kVkMenu, false));
  EXPECT_TRUE(plat::DeliverKey(plat::kVkF10, true));
  Post(plat::kWmSysCommand, plat::kScKeyMenu, ' ');
  Post(plat::kWmSysCommand, plat::kScKeyMenu | 0x3, 0);  // low bits are the system's own
  Pump();
  EXPECT_EQ(plat::WindowMenuOpenCount(), 0);
  // Other system keys keep their default handling.
  Post(plat::kWmSysKeyDown, 'X', 0);
  Pump();
  EXPECT_EQ(plat::WindowMenuOpenCount(), 0);
}

TEST_F(WindowProcTest, WindowsKeysAreSwallowedOnlyInFullScreenWithFocus) {
  InstallKeyboardHook();
  ASSERT_NE(GetKeyboardHookHandle(), 0u);
  // In a window they reach the system.
  EXPECT_TRUE(plat::DeliverKey(plat::kVkLWin, true));
  plat::ClearMessageQueue();
  display_->SetFullScreenFlagForTest();
  ASSERT_TRUE(display_->IsFullScreen());
  plat::SetFocus(window_);
  EXPECT_FALSE(plat::DeliverKey(plat::kVkLWin, true));
  EXPECT_FALSE(plat::DeliverKey(plat::kVkRWin, false));
  EXPECT_TRUE(plat::DeliverKey('A', true));
  // Without the focus they go through again.
  plat::SetFocus(nullptr);
  plat::KeyboardHookData data;
  data.virtualKey = plat::kVkLWin;
  EXPECT_EQ(LowLevelKeyboardProc(plat::kHcAction, plat::kWmKeyDown, reinterpret_cast<plat::LParam>(&data)), 0);
  plat::SetFocus(window_);
  EXPECT_EQ(LowLevelKeyboardProc(plat::kHcAction, plat::kWmKeyDown, reinterpret_cast<plat::LParam>(&data)), 1);
  // Not an action, a system key message or no data: passed on.
  EXPECT_EQ(LowLevelKeyboardProc(1, plat::kWmKeyDown, reinterpret_cast<plat::LParam>(&data)), 0);
  EXPECT_EQ(LowLevelKeyboardProc(plat::kHcAction, plat::kWmSysKeyDown, reinterpret_cast<plat::LParam>(&data)), 0);
  EXPECT_EQ(LowLevelKeyboardProc(plat::kHcAction, plat::kWmKeyDown, 0), 0);
  RemoveKeyboardHook();
  EXPECT_EQ(GetKeyboardHookHandle(), 0u);
  EXPECT_FALSE(plat::IsKeyboardHookInstalled());
}

TEST_F(WindowProcTest, CloseRequestsTheExit) {
  EXPECT_FALSE(display_->IsExitRequested());
  Post(plat::kWmClose);
  Pump();
  EXPECT_TRUE(display_->IsExitRequested());
}

TEST_F(WindowProcTest, CursorFollowsTheDisplay) {
  display_->ShowCursor();
  Post(plat::kWmSetCursor);
  Pump();
  EXPECT_EQ(plat::GetCursor(), plat::LoadArrowCursor());
  display_->HideCursor();
  plat::SetCursor(plat::LoadArrowCursor());
  Post(plat::kWmSetCursor);
  Pump();
  EXPECT_EQ(plat::GetCursor(), 0u);
}

TEST_F(WindowProcTest, MalformedMessagesAreRefused) {
  // Characters: only scalar values that are not control characters.
  Post(plat::kWmChar, 'a');
  Post(plat::kWmImeChar, 0x4E2D);
  for (plat::WParam bad : {plat::WParam{0}, plat::WParam{'\r'}, plat::WParam{0x7F}, plat::WParam{0xD800},
                           plat::WParam{0xDFFF}, plat::WParam{0x110000}, ~plat::WParam{0}})
    Post(plat::kWmChar, bad);
  // Keys outside the virtual-key range, sizes at the extremes, no rectangle,
  // messages nobody knows.
  Post(plat::kWmKeyDown, 0x1FF);
  Post(plat::kWmKeyUp, ~plat::WParam{0});
  Post(plat::kWmKeyDown, 0);
  Post(plat::kWmSize, 0, -1);
  Post(plat::kWmSizing, plat::kSizeLeft, 0);
  Post(plat::kWmSysCommand, ~plat::WParam{0}, -1);
  Post(0xC123, 1, 2);
  Post(0xFFFFFFFF, ~plat::WParam{0}, -1);
  Pump();
  EXPECT_EQ(display_->GetCharacterCount(), 2);
  EXPECT_EQ(display_->GetLastCharacter(), 0x4E2Du);
  EXPECT_TRUE(plat::IsWindow(window_));
  // Without a display every message goes to the default handling.
  delete display_;
  display_ = nullptr;
  EXPECT_EQ(GetPCDisplay(), nullptr);
  EXPECT_EQ(MainWindowProc(nullptr, plat::kWmSizing, plat::kSizeLeft, 0), 0);
}

TEST_F(WindowProcTest, AccessibilityShortcutsAreOffWhileTheDisplayLives) {
  // The fixture's display switched them off when it was made.
  EXPECT_EQ(plat::GetAccessibilityFlags(plat::kStickyKeys) & plat::kAccessHotKeyActive, 0u);
  EXPECT_FALSE(plat::GetPowerSwitch(plat::kScreenSaver));
  delete display_;
  display_ = nullptr;
  EXPECT_NE(plat::GetAccessibilityFlags(plat::kStickyKeys) & plat::kAccessHotKeyActive, 0u);
  EXPECT_TRUE(plat::GetPowerSwitch(plat::kScreenSaver));
  EXPECT_TRUE(plat::GetPowerSwitch(plat::kPowerOff));
}

TEST_F(WindowProcTest, FullScreenAndBack) {
  EXPECT_EQ(display_->Input()->GetWindow(), window_) << "given the window it was made with";
  display_->SetFullScreenFlagForTest();
  EXPECT_TRUE(display_->IsFullScreen());
  EXPECT_TRUE(display_->Input()->IsKeyboardExclusive());
  display_->ToggleFullScreen(true);  // the hot key needs Alt held
  EXPECT_TRUE(display_->IsFullScreen());
  display_->ToggleFullScreen(false);
  EXPECT_FALSE(display_->IsFullScreen());
  plat::WindowHandle window = display_->GetGameWindow();
  EXPECT_NE(window, window_) << "a new window for the windowed mode";
  EXPECT_FALSE(plat::IsWindow(window_));
  EXPECT_EQ(plat::GetWindowStyle(window), plat::kWsOverlappedWindow);
  // The input manager reads the new window, in windowed mode.
  EXPECT_EQ(display_->Input()->GetWindow(), window);
  EXPECT_FALSE(display_->Input()->IsKeyboardExclusive());
  // No fitting mode: full screen at the desktop's size is tried instead.
  display_->ListModes({{640, 480, 60, 3}});
  EXPECT_FALSE(display_->EnterFullScreen());
  EXPECT_EQ(display_->SetFullScreenMode(), E_FAIL);
}

// --- Display operations without the chain ------------------------------------------

class PCDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetWindowing();
    display_ = new TestDisplay;
    auto* settings = new TKZRegistry;
    display_->SetSettings(settings);
    settings->Release();
  }
  void TearDown() override {
    delete display_;
    plat::ResetWindowing();
  }
  TKZPropertyList* Settings() { return display_->GetSettings(); }
  TestDisplay* display_ = nullptr;
};

// A device that loses itself on request: presents fail while `failPresent`
// is set, and it reports itself lost while `lost` is.
class LosingDevice : public TPCDXDevice {
 public:
  HRESULT Present() override {
    ++presents;
    return failPresent ? kDeviceLost : 0;
  }
  int32_t TestDeviceLost() override { return lost ? 1 : 0; }
  HRESULT SetWindowedMode() override {
    ++windowResets;
    return TPCDXDevice::SetWindowedMode();
  }
  bool failPresent = false;
  bool lost = false;
  int presents = 0;
  int windowResets = 0;
};

class CountingWidgets : public TintManager {
 public:
  void ReleaseDeviceObjects() override { ++releases; }
  int releases = 0;
};

TEST_F(PCDisplayTest, ALostDeviceIsReleasedOnceSkippedWhileLostAndRestored) {
  auto* device = new LosingDevice;
  auto* widgets = new CountingWidgets;
  display_->GiveDevice(device, widgets);
  display_->CreateGameWindow(true);
  // Created as by the chain's device step, so surfaces can be made.
  ASSERT_EQ(device->InitializeAdapter(), 0);
  ASSERT_EQ(device->CreateDevice(display_->GetWindow()), 0);
  ASSERT_EQ(display_->RunFrame(false), 0);
  ASSERT_EQ(device->presents, 1);

  // The present fails: the device objects are released once.
  device->failPresent = true;
  EXPECT_EQ(display_->RunFrame(false), 0);
  EXPECT_TRUE(display_->IsDeviceLost());
  EXPECT_EQ(widgets->releases, 1);
  // While the device stays lost, frames update without drawing or presenting.
  device->lost = true;
  const int32_t updates = display_->updates;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(display_->RunFrame(false), 0);
  EXPECT_EQ(device->presents, 2);
  EXPECT_EQ(display_->updates, updates + 2);
  EXPECT_EQ(widgets->releases, 1);
  EXPECT_TRUE(display_->IsDeviceLost());

  // Back: the windowed reset, a new swap chain, and presents again.
  device->lost = false;
  device->failPresent = false;
  const int resets = device->windowResets;
  EXPECT_EQ(display_->RunFrame(false), 0);
  EXPECT_FALSE(display_->IsDeviceLost());
  EXPECT_EQ(device->windowResets, resets + 1);
  EXPECT_NE(device->currentDisplaySurface, nullptr);
  EXPECT_EQ(device->presents, 3);
  EXPECT_EQ(widgets->releases, 1);
}

TEST_F(PCDisplayTest, FullScreenTakesTheDevicesModeOfTheSizeInEitherThirtyTwoBitFormat) {
  // The adapter lists 1024 x 768 only as X8R8G8B8: engine format 4.
  plat::gfx::AdapterConfig config;
  config.modes = {{1024, 768, 60, plat::gfx::kFormatX8R8G8B8}, {800, 600, 60, plat::gfx::kFormatR5G6B5}};
  plat::gfx::SetAdapterConfig(config);
  auto* device = new TPCDXDevice;
  display_->GiveDevice(device, new TintManager);
  display_->CreateGameWindow(true);
  ASSERT_EQ(device->InitializeAdapter(), 0);
  ASSERT_EQ(device->CreateDevice(display_->GetWindow()), 0);

  // A size the device does not list: E_FAIL, the window as it was.
  display_->ApplyDisplaySettings(60, 1280, 1024, false);
  plat::Rect before, after;
  plat::GetWindowRect(display_->GetWindow(), &before);
  EXPECT_EQ(display_->SetFullScreenMode(), E_FAIL);
  plat::GetWindowRect(display_->GetWindow(), &after);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(device->GetFullScreenMode(), nullptr);
  EXPECT_EQ(device->direct3DDevice->Parameters().windowed, 1u);

  display_->ApplyDisplaySettings(60, 1024, 768, false);
  ASSERT_EQ(display_->SetFullScreenMode(), 0);
  ASSERT_NE(device->GetFullScreenMode(), nullptr);
  EXPECT_EQ(device->GetFullScreenMode()->format, 4);
  EXPECT_EQ(device->direct3DDevice->Parameters().windowed, 0u);
  EXPECT_EQ(device->direct3DDevice->Parameters().backBufferWidth, 1024u);
  EXPECT_EQ(device->direct3DDevice->Parameters().deviceWindow, display_->GetWindow());
  plat::gfx::ResetAdapterConfig();
}

TEST_F(PCDisplayTest, ToggledMouseControlIsWrittenEachTime) {
  EXPECT_TRUE(display_->IsMouseControl());
  display_->ToggleMouseControl();
  EXPECT_FALSE(display_->IsMouseControl());
  EXPECT_FALSE(Settings()->GetBool("MouseControl", true));
  display_->ToggleMouseControl();
  EXPECT_TRUE(display_->IsMouseControl());
  EXPECT_TRUE(Settings()->GetBool("MouseControl", false));
  // Unchanged: not written (the settings keep what they were given meanwhile).
  Settings()->SetBool("MouseControl", false);
  display_->SetMouseControl(true);
  EXPECT_FALSE(Settings()->GetBool("MouseControl", true));
}

TEST_F(PCDisplayTest, SplitScreenGivesTheMouseControlBack) {
  display_->BeginSplitScreen(0, 1);
  display_->SetMouseControl(false);
  display_->EndSplitScreen();
  EXPECT_TRUE(display_->IsMouseControl());
  display_->SetMouseControl(false);
  display_->BeginSplitScreen(0, 2);
  display_->EndSplitScreen();
  EXPECT_FALSE(display_->IsMouseControl());
}

TEST_F(PCDisplayTest, OnlineKeysComeFromTheSettings) {
  EXPECT_EQ(display_->GetOnlineConnection(), nullptr);
  EXPECT_EQ(display_->GetLobbyKit(), nullptr);
  ASSERT_TRUE(display_->SetUpOnlineWith(std::make_unique<plat::LobbyBackEndMemory>(), true));
  const TPCOnlineConnection* connection = display_->GetOnlineConnection();
  ASSERT_NE(connection, nullptr);
  EXPECT_STREQ(connection->host.CStr(), "127.0.0.1");
  EXPECT_EQ(connection->port, 30930);
  EXPECT_STREQ(connection->accessKey.CStr(), "mRk358w");
  EXPECT_STREQ(connection->secretKey.CStr(), "q3mwzrbkaev");
  // A machine's own keys replace the built-in ones; a port out of range reads
  // as the default.
  Settings()->SetString("OnlineAccessKey", "other1");
  Settings()->SetInt("OnlinePort", 70000);
  ASSERT_TRUE(display_->SetUpOnlineWith(std::make_unique<plat::LobbyBackEndMemory>(), true));
  EXPECT_STREQ(display_->GetOnlineConnection()->accessKey.CStr(), "other1");
  EXPECT_EQ(display_->GetOnlineConnection()->port, 30930);
  display_->ShutDownOnline();
  EXPECT_EQ(display_->GetOnlineConnection(), nullptr);
  // Without a back end to reach there is no connection.
  auto gone = std::make_unique<plat::LobbyBackEndMemory>();
  gone->reachable = false;
  EXPECT_FALSE(display_->SetUpOnlineWith(std::move(gone), true));
  EXPECT_EQ(display_->GetLobbyKit(), nullptr);
}

TEST_F(PCDisplayTest, OnlineConnectsToTheLobbyServiceOfTheSettings) {
  plat::LobbyService service(0);
  ASSERT_TRUE(service.Listening());
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) service.Serve(5);
  });
  Settings()->SetInt("OnlinePort", service.Port());
  EXPECT_TRUE(display_->SetUpOnline());
  plat::LobbyKit* kit = display_->GetLobbyKit();
  ASSERT_NE(kit, nullptr);
  {
    plat::LobbyLock hold(*kit);
    EXPECT_EQ(kit->Flow().CurrentPage()->Id(), plat::kLobbyPagePlayOnline);
    kit->Flow().CurrentPage()->SelectMenuItem(plat::kLobbyItemCreateAccount);
  }
  EXPECT_TRUE(display_->RunOnlineAction(plat::kLobbySelect, true));
  {
    plat::LobbyLock hold(*kit);
    EXPECT_EQ(kit->Flow().CurrentPage()->Id(), plat::kLobbyPageCreateAccount);
  }
  display_->ShutDownOnline();
  stop = true;
  serving.join();
}

// A back end that never answers in time.
struct StuckLobbyBackEnd : plat::LobbyBackEndMemory {
  plat::LobbyResult Login(const std::string&, const std::string&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return plat::LobbyResult::kError;
  }
};

TEST_F(PCDisplayTest, PageActionsFireOnTheCurrentPageAndWaitsEnd) {
  EXPECT_FALSE(display_->RunOnlineAction(plat::kLobbySelect, false));  // offline
  ASSERT_TRUE(display_->SetUpOnlineWith(std::make_unique<StuckLobbyBackEnd>(), false));
  plat::LobbyKit* kit = display_->GetLobbyKit();
  EXPECT_FALSE(display_->RunOnlineAction(plat::kLobbyLogin, true));  // not on Play Online
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().CurrentPage()->SelectMenuItem(plat::kLobbyItemLogin);
  }
  EXPECT_TRUE(display_->RunOnlineAction(plat::kLobbySelect, true));
  // The back end hangs: the wait gives up at its limit, not when it answers,
  // and the menus hear of a lost connection (message 3).
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(4, 1024, 256), 0);
  display_->SetMessageRing(&ring);
  display_->SetOnlineWaitLimitMs(100);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(display_->RunOnlineAction(plat::kLobbyLogin, true));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(450));
  int32_t code = 0, length = 0;
  const uint8_t* payload = nullptr;
  ASSERT_TRUE(ring.Front(&code, &payload, &length));
  EXPECT_EQ(code, 3);
  display_->SetMessageRing(nullptr);
  display_->ShutDownOnline();
}

TEST_F(PCDisplayTest, InvitationsReachTheMenusAsMessages) {
  auto owned = std::make_unique<plat::LobbyBackEndMemory>();
  plat::LobbyBackEndMemory* backEnd = owned.get();
  backEnd->CreateAccount("me", "pw", "e", "q", "a");
  ASSERT_TRUE(display_->SetUpOnlineWith(std::move(owned), true));
  plat::LobbyKit* kit = display_->GetLobbyKit();
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().CurrentPage()->SelectMenuItem(plat::kLobbyItemLogin);
  }
  ASSERT_TRUE(display_->RunOnlineAction(plat::kLobbySelect, true));
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().CurrentPage()->SetField(plat::kLobbyFieldUsername, "me");
    kit->Flow().CurrentPage()->SetField(plat::kLobbyFieldPassword, "pw");
  }
  ASSERT_TRUE(display_->RunOnlineAction(plat::kLobbyLogin, true));
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(8, 1024, 256), 0);
  display_->SetMessageRing(&ring);
  backEnd->Invite("a", "me", 1);
  backEnd->Invite("b", "me", 2);
  {
    plat::LobbyLock hold(*kit);
    kit->Flow().Step();  // the menus step the flow; the kit notices then
  }
  display_->Update(0, 0);
  int32_t code = 0, length = 0;
  const uint8_t* payload = nullptr;
  ASSERT_TRUE(ring.Front(&code, &payload, &length));
  EXPECT_EQ(code, TPCRenderDisplay::kOnlineInvitationMessage);
  {
    plat::LobbyLock hold(*kit);
    EXPECT_FALSE(kit->Flow().PendingNotification(nullptr)) << "taken once";
  }
  display_->SetMessageRing(nullptr);
  display_->ShutDownOnline();
}

TEST_F(PCDisplayTest, SignInKeepsTheLoginNameInTheOptionStores) {
  // Saving the name writes the settings file into the working folder: a
  // folder of the test's own.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vt_signin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  struct Back {
    std::filesystem::path to, made;
    ~Back() {
      std::filesystem::current_path(to);
      std::filesystem::remove_all(made);
    }
  } back{before, folder};
  ASSERT_TRUE(display_->SetUpOnlineWith(std::make_unique<plat::LobbyBackEndMemory>(), true));
  TOnlineSignIn& flow = display_->GetOnlineSignIn();
  flow.Restart(false);
  for (int i = 0; i < 20 && flow.GetState() == TOnlineSignIn::kSigningIn; ++i) flow.Step();
  ASSERT_EQ(flow.GetState(), TOnlineSignIn::kSignedIn);
  EXPECT_FALSE(flow.GetUserName().empty());
  EXPECT_EQ(display_->ReadLoginName(), flow.GetUserName());
  for (int32_t index = 0; index < 3; ++index) {
    TEString name;
    display_->GetOptionStore(index)->GetUserStore(0)->GetString(TKZPropertyStore::KeyOf("VexilLogin"), name);
    EXPECT_STREQ(name.CStr(), flow.GetUserName().c_str()) << index;
  }
  display_->ShutDownOnline();
}

TEST_F(PCDisplayTest, GraphicsDetailAndDisplayKeys) {
  Settings()->SetInt("GameDetailLevel", 0);
  display_->ApplyGraphicsDetail();
  EXPECT_EQ(display_->GetDetailLevel(), 0);
  EXPECT_FALSE(display_->GetGraphicsDetail().motionBlur);
  EXPECT_EQ(display_->GetGraphicsDetail().shadowDetail, 0);
  Settings()->SetInt("GameDetailLevel", 7);
  display_->ApplyGraphicsDetail();
  EXPECT_TRUE(display_->GetGraphicsDetail().motionBlur);
  EXPECT_EQ(display_->GetGraphicsDetail().shadowDetail, 2);

  display_->ApplyDisplaySettings(75, 1280, 1024, false);
  EXPECT_EQ(display_->GetRequestedWidth(), 1280);
  EXPECT_EQ(display_->GetRequestedHeight(), 1024);
  EXPECT_EQ(display_->GetRequestedRefresh(), 75);
  EXPECT_EQ(Settings()->GetInt("DisplayWidth", 0), 1280);
  display_->ApplyDisplaySettings(60, 640, 480, true);
  EXPECT_TRUE(Settings()->GetBool("DisplayWindowed", false));
  EXPECT_EQ(display_->GetRequestedWidth(), 1280) << "a windowed choice keeps the full-screen mode";
}

TEST_F(PCDisplayTest, CursorFollowsMenuAndWidgets) {
  display_->CreateGameWindow(true);
  display_->ShowMenuCursor();
  EXPECT_EQ(display_->Update(0, 0), 0);
  EXPECT_EQ(display_->GetCurrentCursor(), plat::LoadArrowCursor());
  display_->HideMenuCursor();
  display_->Update(0, 0);
  EXPECT_EQ(display_->GetCurrentCursor(), 0u);
}

// --- The process entry --------------------------------------------------------------

// A game folder as drive C: (the working folder), a documents folder and a
// lock folder of its own.
class ThreadedProgramTest : public programtest::ProgramFolderTest {
 protected:
  // Runs the program with a device whose creation fails; the message boxes
  // it showed, as "caption|text".
  static std::vector<std::string> BoxesOfAFailedStart(const char* commandLine) {
    std::vector<std::string> boxes;
    plat::SetMessageBoxObserver(
        [](void* user, const char* text, const char* caption) {
          static_cast<std::vector<std::string>*>(user)->push_back(std::string(caption) + "|" + text);
        },
        &boxes);
    g_failDeviceCreation = true;
    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, 0), -1);
    g_failDeviceCreation = false;
    plat::SetMessageBoxObserver(nullptr, nullptr);
    return boxes;
  }
};

TEST_F(ThreadedProgramTest, ASecondCopyEndsBeforeInitialisation) {
  WriteSettings(true);
  ASSERT_EQ(plat::AcquireSingleInstance(kSingleInstanceName), plat::InstanceCheck::kFirst);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--close-after-frames 2", 0), 0);
  EXPECT_EQ(plat::WindowCount(), 0);
  EXPECT_TRUE(plat::CallLogEntries().empty());
  EXPECT_EQ(plat::FrameCount(), 0);
  EXPECT_EQ(GetPCDisplay(), nullptr);
  ExpectEveryModuleDown();
}

TEST_F(ThreadedProgramTest, WithoutSettingsTheProgramEndsQuietly) {
  plat::ResetMessageBoxCount();
  EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), -1);
  EXPECT_EQ(plat::MessageBoxCount(), 0);
  EXPECT_EQ(plat::WindowCount(), 0);
  EXPECT_EQ(plat::FrameCount(), 0);
  ExpectEveryModuleDown();
  // The save folder was made on the way.
  EXPECT_TRUE(folder_.IsHostFolder("Documents/My Games/Vorthane II"));
}

TEST_F(ThreadedProgramTest, FramesRunUntilTheWindowIsClosed) {
  WriteSettings(true);
  plat::ResetMessageBoxCount();
  // This game folder has no system pack: a boot that finds that out before
  // the close ends with its code 3 instead.
  const int result = WinMain(nullptr, nullptr, "-x --close-after-frames 4", 0);
  EXPECT_TRUE(result == 0 || result == 3) << result;
  // The close came after the fourth frame; the "Exit" screen state then
  // unloaded the packs and ended the loop a few frames later.
  const int64_t frames = plat::FrameCount();
  if (result == 0) {
    EXPECT_GT(frames, 4);
  }
  EXPECT_LT(frames, 64);
  EXPECT_EQ(plat::MessageBoxCount(), 0);
  // No "--screenshot-after-frames": no picture was taken.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Host(".")))
    EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
  // The graphics device went with nothing of it still held.
  EXPECT_EQ(plat::gfx::LastLiveObjectReport().liveObjects, 0) << plat::gfx::LastLiveObjectReport().text;
  EXPECT_EQ(plat::gfx::LiveObjectCount(), 0);
  EXPECT_FALSE(plat::IsKeyboardHookInstalled());
  EXPECT_EQ(plat::WindowCount(), 0);
  EXPECT_EQ(GetPCDisplay(), nullptr);
  ExpectEveryModuleDown();
  // The lock is held until the process ends: a further run in this process
  // counts as a second copy.
  EXPECT_EQ(WinMain(nullptr, nullptr, "--close-after-frames 1", 0), 0);
  EXPECT_EQ(plat::FrameCount(), frames) << "no frame ran";
  EXPECT_EQ(plat::WindowCount(), 0);
}

TEST_F(ThreadedProgramTest, AnInputScriptThatCannotBeReadEndsTheRunAfterTheStart) {
  WriteSettings(true);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--input-script none.txt --close-after-frames 50", 0), -1);
  EXPECT_EQ(plat::FrameCount(), 0) << "no frame ran";
  ExpectEveryModuleDown();
  plat::ReleaseSingleInstance(kSingleInstanceName);
  std::ofstream(folder_.Host("keys.txt")) << "1 key Enter 1\n2 key Enter\n";
  EXPECT_EQ(WinMain(nullptr, nullptr, "--input-script keys.txt --close-after-frames 50", 0), -1);
  EXPECT_EQ(plat::FrameCount(), 0);
  plat::ReleaseSingleInstance(kSingleInstanceName);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--fixed-frame-step 0", 0), -1);
  ExpectEveryModuleDown();
}

TEST_F(ThreadedProgramTest, AFailedInitialisationShowsTheErrorAndShutsDown) {
  ASSERT_TRUE(g_deviceCreatorRegistered);
  WriteSettings(true);
  const std::vector<std::string> boxes = BoxesOfAFailedStart("--close-after-frames 2");
  // One box; without the configuration texts it shows their keys.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "CONFIG@ERROR@ERRORTITLE|CONFIG@ERROR@DISPLAYERROR");
  EXPECT_EQ(plat::FrameCount(), 0);
  ExpectEveryModuleDown();
}

TEST_F(ThreadedProgramTest, AnErrorTextTooLongForTheBoxIsShortenedAtACharacter) {
  ASSERT_TRUE(g_deviceCreatorRegistered);
  WriteSettings(true);
  // The configuration texts: a message of 98 letters, then "é" (two bytes,
  // crossing the 99-byte mark) and more.
  const std::string longText = std::string(98, 'x') + "\xC3\xA9" + std::string(30, 'y');
  auto cell = [](const std::string& text) {
    return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>";
  };
  const std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workbook "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
      "<Worksheet ss:Name=\"Texts\"><Table>\n<Row>" +
      cell("Config") + "</Row>\n<Row>" + cell("NOTE") + cell("SCENE ID") + cell("TEXT ID") +
      cell("TEXT / SPEECH") + cell("GERMAN") + "</Row>\n<Row>" + cell("") + cell("Error") +
      cell("DisplayError") + cell(longText) + "</Row>\n<Row>" + cell("") + cell("Error") +
      cell("ErrorTitle") + cell("Vorthane") + "</Row>\n</Table></Worksheet></Workbook>\n";
  folder_.MakeFolder("Language/apps");
  ASSERT_EQ(WriteEncipheredFile("Language\\apps\\Config.8ld", sheet.c_str(), 3), S_OK);
  const std::vector<std::string> boxes = BoxesOfAFailedStart("");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Vorthane|" + std::string(98, 'x'));
  ExpectEveryModuleDown();
}

TEST_F(ThreadedProgramTest, SavingAnUnloadedProfileFailsButStillWritesTheSettings) {
  WriteSettings(true);
  const std::string settings = "Documents/My Games/Vorthane II/Settings.dat";
  {
    TPCRenderDisplay display;
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ASSERT_EQ(std::remove(folder_.Host(settings).c_str()), 0);
    // No options declared yet: the first player's slot is not loaded.
    EXPECT_FALSE(display.SaveProfile(0));
    EXPECT_FALSE(folder_.HostBytes(settings).empty());
    display.StopGame();
    display.Shutdown();
  }
  ExpectEveryModuleDown();
}

TEST_F(ThreadedProgramTest, FullScreenSettingsRunToo) {
  WriteSettings(false);
  setenv("VT_CLOSE_AFTER_FRAMES", "3", 1);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--close-after-frames junk", 0), 0);
  unsetenv("VT_CLOSE_AFTER_FRAMES");
  EXPECT_GT(plat::FrameCount(), 3);
  EXPECT_LT(plat::FrameCount(), 64);
  ExpectEveryModuleDown();
}

// --- The sample game ----------------------------------------------------------------

#ifdef VT_VTPACK_PROGRAM
using ThreadedSampleGameTest = programtest::SampleGameTest;


// The script's events reach the input stand-in from the program's frame
// loop once their frame was shown; an event due after the last frame is
// never fed.
TEST_F(ThreadedSampleGameTest, AnInputScriptFeedsItsEventsAtTheirFrames) {
  WriteSettings(true);
  WriteSample();
  plat::ResetInput();
  std::ofstream(folder_.Host("pads.txt")) << "2 pad1 connect 1\n3 pad1 ly 1234\n3 pad1 a 1\n100000 pad2 connect 1\n";
  EXPECT_EQ(WinMain(nullptr, nullptr, "--input-script pads.txt --close-after-frames 5", 0), 0);
  EXPECT_GT(plat::FrameCount(), 5);
  plat::XInputState state;
  ASSERT_EQ(plat::XInputGetState(1, &state), plat::kXInputOk);
  EXPECT_EQ(state.gamepad.thumbLY, 1234);
  EXPECT_EQ(state.gamepad.buttons, 0x1000);
  EXPECT_EQ(plat::XInputGetState(2, &state), plat::kXInputNotConnected);
  plat::ResetInput();
  ExpectEveryModuleDown();
}

TEST_F(ThreadedSampleGameTest, TheSampleStartsWithItsSystemPackAndPlaysItsMap) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    // The core's start-up loaded "System.spk" as the system pack: the
    // settings the sample wrote are its members.
    TResourceManager* manager = TResourceManager::From(display.GetCore()->GetResourceManager());
    ASSERT_NE(manager, nullptr);
    TSystemResourcePack* pack = manager->GetSystemPack();
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetGameplaySettings().defaultGold, 4321);
    const TMapSettings* map = pack->GetGameplaySettings().GetDomainSettings(0)->GetMap(0);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->map.CStr(), "Maps\\Sample.vmp");
    // The map's loading screen showed while it loaded.
    EXPECT_EQ(display.GetGameScreenState()->GetLoadState()->GetLoadingWindow().picture, "Sample_Loading.dds");
    // Every system texture the renderer looks up by name is in the sample's
    // packs.
    const TRERenderer* renderer = display.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    for (int32_t i = 0; i < kSystemTextureCount; ++i)
      EXPECT_NE(renderer->GetSystemTexture(static_cast<TRESystemTexture>(i)), nullptr) << "system texture " << i;
    // The engine core's start-up started the effects module: every effects
    // class is made by its id, as data makes them.
    EXPECT_EQ(GetEffectsModuleCount(), 1);
    for (uint32_t id : {0x73000au, 0x730004u, 0x730005u, 0x730057u, 0x730058u, 0x730067u, 0x730068u,
                        0x730008u, 0x730017u, 0x73003eu, 0x730014u, 0x730001u, 0x730034u, 0x73003fu,
                        0x730042u, 0x730043u, 0x730044u, 0x730045u, 0x730046u, 0x40000b0u}) {
      TERef made;
      EXPECT_EQ(CreateObjectByClassId(id, made), 0) << std::hex << id;
    }

    // The window's close, as the unattended run closes it.
    plat::SetCloseAfterFrames(1);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.IsExitRequested(); }));
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  ExpectEveryModuleDown();
}

// The sample's sounds are sample resources of the system pack; one played
// from a world step as view message 4096 reaches the client's scene through
// the scene dispatcher, then the sound thread, and starts on the driver (the
// null driver of a headless run) at its position, z negated, while the scene
// hands the driver its listener, half-way between the camera and its
// listener point.
TEST_F(ThreadedSampleGameTest, ASampleSoundPlaysFromAViewMessageOnTheHeadlessDriver) {
  WriteSettings(true);
  WriteSample();
  SetSoundHeadless(true);
  testsupport::DebugCapture log;
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr) << "a headless run plays on the null driver";
    TKZCore* core = display.GetCore();
    TEResource* thunder = core->GetResourceManager()->FindResource("[SOUNDS]Thunder");
    ASSERT_NE(thunder, nullptr);
    ASSERT_TRUE(thunder->IsKindOf(TSESFXResource::kClassId));
    auto* sample = static_cast<TSESFXResource*>(thunder);
    EXPECT_EQ(sample->GetSourceRate(), 22050);
    const int32_t bytes = sample->GetDataSize();
    ASSERT_GT(bytes, 44);
    driver->ClearCalls();
    auto* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    // Posted once from a world step, as the simulation's sounds are: view
    // message 4096 through the scene dispatcher to the client's scene.
    struct Post {
      TSESFXResource* sample;
      std::atomic<bool> posted{false};
    } post{sample};
    SetWorldTickHook(
        [](void* context, TKZWorld* world, TKZSimulationData*) {
          auto* p = static_cast<Post*>(context);
          if (p->posted.exchange(true)) return;
          TSESamplePlayInfo play;
          play.sample = p->sample;
          play.positional = 1;
          play.position[0] = 16.0f;
          play.position[1] = 2.0f;
          play.position[2] = 12.0f;
          play.maximumDistance = 250.0f;
          world->PostPlaySample(play);
        },
        &post);
    const std::string data = "SetSampleData .wav " + std::to_string(bytes);
    auto called = [&](const std::string& prefix) {
      for (const std::string& call : driver->Calls())
        if (call.rfind(prefix, 0) == 0) return true;
      return false;
    };
    const bool started = FramesUntil(display, [&] { return called(data) && called("StartSample"); });
    SetWorldTickHook(nullptr, nullptr);
    ASSERT_TRUE(started);
    // The characters' footsteps sound at their own places meanwhile: the
    // posted sample is the one at its place.
    std::vector<std::string> positions;
    for (const std::string& call : driver->Calls())
      if (call.rfind("SetSample3DPosition", 0) == 0) positions.push_back(call.substr(call.find(' ', 20) + 1));
    EXPECT_NE(std::find(positions.begin(), positions.end(), "16 2 -12"), positions.end())
        << "one view: the sample keeps its place";
    // The listener: half-way between the scene's camera and its listener
    // point, as the scene renders it.
    ASSERT_TRUE(FramesUntil(display, [&] { return called("SetListenerPosition"); }));
    ASSERT_NE(scene->GetCamera(), nullptr);
    const TEVector3 camera = scene->GetCamera()->GetPosition();
    const TEVector3 point = scene->GetListenerPoint({0.0f, 0.0f, 0.0f});
    // The sound thread takes the last frame's listener a moment later; no
    // frame runs (and moves the camera) while it catches up.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (driver->ListenerPosition(0) != point.x && std::chrono::steady_clock::now() < waitUntil)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const float listener[3] = {driver->ListenerPosition(0), driver->ListenerPosition(1), -driver->ListenerPosition(2)};
    EXPECT_FLOAT_EQ(listener[0], point.x);
    EXPECT_FLOAT_EQ(listener[1], point.y);
    EXPECT_FLOAT_EQ(listener[2], point.z);
    EXPECT_TRUE(camera.x != 0.0f || camera.y != 0.0f || camera.z != 0.0f);
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  SetSoundHeadless(false);
  for (const std::string& line : log.Messages())
    EXPECT_EQ(line.find("Unable to read wave header"), std::string::npos) << line;
  ExpectEveryModuleDown();
}

// The streams a level script's song and an ambient marker post from the
// simulation (view message 4097 through the scene dispatcher) open on the
// headless run's driver from the sample's songs folder, below the game's
// folder, and the sound manager logs each start on its channel.
TEST_F(ThreadedSampleGameTest, PostedMusicAndAmbientStreamsStartOnTheHeadlessDriver) {
  WriteSettings(true);
  WriteSample();
  SetSoundHeadless(true);
  testsupport::DebugCapture log;
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    // Posted again every tenth step until the driver starts them: a post made
    // before the client's scene takes the dispatcher's messages is dropped,
    // as a level's would be.
    static std::atomic<bool> started{false};
    static std::atomic<int32_t> steps{0};
    started = false;
    steps = 0;
    SetWorldTickHook(
        [](void*, TKZWorld* world, TKZSimulationData*) {
          if (started || steps++ % 10 != 0) return;
          TSEStreamPlayInfo song;  // as a script's song: endless, faded in over 2 s
          song.SetName("Resources\\Songs\\Vorthane_Title.mp3");
          song.channel = TSEStreamPlayInfo::kMusic;
          song.songFlag = 1;
          song.fadeTime = 2000000;
          world->PostPlayStream(song);
          TSEStreamPlayInfo ambience;  // as an ambient start marker's stream
          ambience.SetName("Resources\\Songs\\Vorthane_Title.mp3");
          ambience.channel = TSEStreamPlayInfo::kAmbient;
          ambience.fadeTime = 1000000;
          world->PostPlayStream(ambience);
        },
        nullptr);
    auto count = [&](const std::string& prefix) {
      int32_t n = 0;
      for (const std::string& call : driver->Calls())
        if (call.rfind(prefix, 0) == 0) ++n;
      return n;
    };
    // Both are posted again until the log tells each one started. A song
    // playing would refuse the music: the title's, asked for before the
    // start map, was stopped by it, loaded or not.
    auto told = [&](const char* text) {
      const std::vector<std::string> lines = log.Messages();
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };
    const bool bothStarted = FramesUntil(
        display, [&] { return count("StartStream") >= 2 && told("started (music)") && told("started (ambience)"); });
    started = true;
    SetWorldTickHook(nullptr, nullptr);
    EXPECT_FALSE(soundtest::Settle().songPlaying) << "song state " << display.GetSongState();
    ASSERT_TRUE(bothStarted);
    int32_t opened = 0;
    for (const std::string& call : driver->Calls()) {
      // The ambient start marker where the avatar enters plays its own
      // stream as the spawned avatar comes in.
      if (call.rfind("OpenStream", 0) != 0 || call.find(sample::kAmbientStreamText) != std::string::npos) continue;
      ++opened;
      EXPECT_NE(call.find("/Resources/Songs/Vorthane_Title.mp3 "), std::string::npos) << call;
      EXPECT_EQ(call.find('\\'), std::string::npos) << call;
    }
    EXPECT_GE(opened, 2);
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  SetSoundHeadless(false);
  const std::vector<std::string> lines = log.Messages();
  auto logged = [&](const char* text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  };
  EXPECT_TRUE(logged("Stream \"Resources\\Songs\\Vorthane_Title.mp3\" started (music)"));
  EXPECT_TRUE(logged("Stream \"Resources\\Songs\\Vorthane_Title.mp3\" started (ambience)"));
  EXPECT_FALSE(logged("refused"));
  ExpectEveryModuleDown();
}

// The sample map simulates through Bullet: the game world's physics world
// holds the terrain's 64 height-field tiles, steps with every tick (a
// non-zero simulate time) and a box dropped over the map comes to rest on
// the ground. The test reads and writes the world under the core lock, which
// every tick runs under.
TEST_F(ThreadedSampleGameTest, TheSampleMapSimulatesItsPhysicsThroughBullet) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    TKZCore* core = display.GetCore();
    ASSERT_NE(PXCSystem::GetSdk(), nullptr);
    EXPECT_EQ(PXCSystem::GetSdk()->GetBackend(), plat::physics::Backend::kBullet);
    TPXCActor* box = nullptr;
    float ground = 0.0f;
    int64_t dropped = 0;
    auto* world = dynamic_cast<TWorld*>(core->GetWorld());
    ASSERT_NE(world, nullptr);
    {
      TECriticalSectionGuard guard(core->GetCoreLock());
      ASSERT_NE(world->GetPhysicsWorld(), nullptr);
      const TKZTerrainData* field = world->GetTerrainObject().GetData();
      ASSERT_NE(field, nullptr);
      const float x = static_cast<float>(field->GetWidth()) * 0.5f + 0.25f;
      const float z = static_cast<float>(field->GetDepth()) * 0.5f + 0.25f;
      ground = field->GetHeight(x, z);
      box = world->GetPhysicsWorld()->CreateActor();
      box->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, "box");
      box->MakeDynamic(1.0f, false);
      PhysicsPose pose;
      pose.position = {x, ground + 3.0f, z};
      box->SetInitialPose(pose);
      dropped = world->GetCurrentTime();
    }
    auto simulated = [&] {
      TECriticalSectionGuard guard(core->GetCoreLock());
      return world->GetCurrentTime() - dropped;
    };
    ASSERT_TRUE(FramesUntil(display, [&] { return simulated() > 4000000; }));
    {
      TECriticalSectionGuard guard(core->GetCoreLock());
      const TXActorManager& actors = *static_cast<TXWorld*>(world->GetPhysicsWorld())->GetActorManager();
      ASSERT_EQ(actors.GetStatic().size(), 64u);
      for (const TXActor* tile : actors.GetStatic()) {
        EXPECT_NE(tile->GetBody(), nullptr);
        EXPECT_STREQ(tile->GetName(), "HeightField");
      }
      EXPECT_GT(world->GetPhysicsWorld()->GetLastSimulateTime(), 0) << "the time the last simulation took";
      const PhysicsPose rest = box->GetPose();
      EXPECT_GT(rest.position.y, ground + 0.25f) << "on the ground, not through it";
      EXPECT_LT(rest.position.y, ground + 0.9f) << "fallen";
    }
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  ExpectEveryModuleDown();
}

// A camera manager on the sample map's world and the client's scene follows
// a focus round the map's stage for 600 frames while the simulation ticks: it reads
// the ground under the read lock only (released after every frame), stays
// above the ground and keeps its distance from the look-at point.
TEST_F(ThreadedSampleGameTest, CamerasFollowAFocusOverTheSampleMap) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    TKZWorld* world = display.GetCore()->GetWorld();
    ASSERT_NE(world, nullptr);
    TKZScene* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    TKZNodeManager& nodes = world->GetNodeManagerObject();

    TERef managerRef;
    managerRef.Adopt(new TCameraManager);
    TCameraManager& manager = *managerRef.As<TCameraManager>();
    TCameraInitRecord record;
    record.world = world;
    record.scene = scene;
    ASSERT_EQ(manager.Initialize(record), 0);
    TResourceManager* resources = TResourceManager::From(display.GetCore()->GetResourceManager());
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(manager.GetCameraSettings(), &resources->GetSystemPack()->GetCameraSettings());

    TKZGroundRecord ground;
    ASSERT_EQ(scene->LockGroundModel(&ground), 0) << "the sample's ground model is ready";
    EXPECT_EQ(sample::kMapSize * 2, nodes.GetNodeWidth());
    scene->UnlockGroundModel(&ground);
    // Round the middle of the map's stage, the level ground where its
    // characters stand.
    const float width = std::min(sample::kStageWidth, static_cast<float>(nodes.GetNodeWidth()) * 0.5f);
    const float depth = std::min(sample::kStageDepth, static_cast<float>(nodes.GetNodeDepth()) * 0.5f);
    const float radius = std::min(width, depth) * 0.25f;
    TCameraFrameInfo frame;
    frame.elapsed = 33333;
    for (int i = 0; i < 600; ++i) {
      const float a = static_cast<float>(i) * 0.01f;
      frame.time += frame.elapsed;
      const float fx = width * 0.5f + std::cos(a) * radius, fz = depth * 0.5f + std::sin(a) * radius;
      frame.focus = {fx, sample::ReliefHeight(fx, fz), fz};
      Frame(display);
      manager.Update(frame);
      ASSERT_EQ(nodes.GetLock().GetReaderCount(), 0) << i;
      TCamera* camera = manager.GetActiveCamera();
      ASSERT_EQ(camera, manager.GetFollowCamera());
      const TEVector3 at = camera->GetPosition();
      ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << i;
      float ground = 0.0f;
      TKZGroundRecord reading;
      ASSERT_EQ(scene->LockGroundModel(&reading), 0);
      const TKZNode node{static_cast<int32_t>(at.x * 2.0f), static_cast<int32_t>(at.z * 2.0f),
                         TKZNodeManager::kTerrainLayer};
      const bool onMap = reading.nodes->GetNodeHeight(node, &ground) == 0;
      scene->UnlockGroundModel(&reading);
      if (onMap) {
        EXPECT_GT(at.y, ground) << i;
      }
      const TEVector3 look = manager.GetFollowCamera()->lastGoal.lookAt;
      const float dx = at.x - look.x, dy = at.y - look.y, dz = at.z - look.z;
      EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.75f - 1e-3f) << i;
    }
    EXPECT_EQ(manager.Shutdown(), 0);

    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  ExpectEveryModuleDown();
}

// The sample map's placed cameras (written by the sample tool: settings 100
// to 103, the two-move sequence 104 and the rail 105): loaded with the map
// and activated, their links resolve; a camera manager plays the sequence to
// its end (the client hook hears of the sequence once) and then keeps to the
// rail while a focus walks along it.
TEST_F(ThreadedSampleGameTest, ScriptedCamerasPlayTheSampleMapsSequenceAndRail) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    ASSERT_TRUE(WaitForStartFlight(display));
    TKZCore* core = display.GetCore();
    TKZWorld* world = core->GetWorld();
    ASSERT_NE(world, nullptr);
    auto* map = dynamic_cast<TMap*>(world->GetMap());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(4, map->cameraSettings.GetCount());
    ASSERT_EQ(2, map->cameraResources.GetCount());
    auto* sequence = dynamic_cast<TCameraSequenceMR*>(map->cameraResources.GetItem(0));
    auto* rail = dynamic_cast<TCameraRailMR*>(map->cameraResources.GetItem(1));
    ASSERT_TRUE(sequence && rail);
    // The simulation activates the map's entities; it runs nothing while
    // the core lock is held.
    const auto resolved = [&] {
      TECriticalSectionGuard guard(core->GetCoreLock());
      for (int32_t i = 0; i < 2; ++i) {
        auto* move = static_cast<TSimpleCameraMoveMR*>(sequence->items.GetCameraItem(i));
        if (!move->begin.GetSetting() || !move->end.GetSetting()) return false;
      }
      for (int32_t i = 0; i < 4; ++i)
        if (!static_cast<TCameraRailItemMR*>(rail->items.GetCameraItem(i))->GetCameraSetting()) return false;
      return (sequence->flags & TKZEntity::kFlagActive) != 0 && (rail->flags & TKZEntity::kFlagActive) != 0;
    };
    ASSERT_TRUE(FramesUntil(display, resolved));
    TEVector3 places[4];
    for (int32_t i = 0; i < 4; ++i) places[i] = static_cast<TCameraSetting*>(map->cameraSettings.GetItem(i))->position;

    TKZScene* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    TERef managerRef;
    managerRef.Adopt(new TCameraManager);
    TCameraManager& manager = *managerRef.As<TCameraManager>();
    TCameraInitRecord record;
    record.world = world;
    record.scene = scene;
    ASSERT_EQ(manager.Initialize(record), 0);
    struct Heard {
      int completions = 0;
      int32_t id = -1;
    } heard;
    TCameraClientHooks hooks;
    hooks.user = &heard;
    hooks.sequenceCompleted = [](void* user, TEObject* resource) {
      auto* h = static_cast<Heard*>(user);
      ++h->completions;
      h->id = resource ? static_cast<TKZEntity*>(resource)->id : -1;
    };
    manager.SetClientHooks(hooks);

    TCameraFrameInfo frame;
    frame.elapsed = 50000;
    frame.focus = {16.0f, sample::ReliefHeight(16.0f, 10.0f), 10.0f};
    const auto step = [&] {
      frame.time += frame.elapsed;
      Frame(display);
      manager.Update(frame);
    };
    for (int i = 0; i < 5; ++i) step();
    TCameraSequenceRequest request;
    request.resource = sequence;
    manager.StartSequence(request);
    TSequenceCamera* flight = manager.GetSequenceCamera();
    step();  // the first move's clock starts at its begin setting
    EXPECT_LT(CameraDistance(flight->GetPosition(), places[0]), 1e-3f);
    for (int i = 0; i < 20; ++i) step();  // one second: the first move ends
    EXPECT_LT(CameraDistance(flight->GetPosition(), places[1]), 1e-3f);
    EXPECT_EQ(0, heard.completions);
    for (int i = 0; i < 21; ++i) step();
    EXPECT_EQ(1, heard.completions);
    EXPECT_EQ(104, heard.id);
    EXPECT_LT(CameraDistance(flight->GetPosition(), places[2]), 1e-3f);
    EXPECT_EQ(manager.GetFollowCamera(), manager.GetActiveCamera());
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(1, heard.completions) << "once";

    // The rail: the focus walks east beside its southern leg.
    TCameraRailRequest railRequest;
    railRequest.rail = rail;
    manager.StartRail(railRequest);
    EXPECT_EQ(manager.GetRailCamera(), manager.GetActiveCamera());
    EXPECT_EQ(4, manager.GetRailCamera()->points.GetCount());
    for (int i = 0; i < 160; ++i) {
      frame.focus.x = 8.0f + 0.1f * static_cast<float>(i);
      step();
      ASSERT_EQ(world->GetNodeManagerObject().GetLock().GetReaderCount(), 0) << i;
    }
    const TEVector3 at = manager.GetRailCamera()->GetPosition();
    EXPECT_NEAR(places[0].z, at.z, 0.05f) << "on the rail's southern leg";
    EXPECT_NEAR(places[0].y, at.y, 0.05f);
    EXPECT_NEAR(frame.focus.x, at.x, 1.0f) << "abreast of the focus";
    EXPECT_GT(manager.GetRailCamera()->GetDirection().z, 0.0f) << "looking at the focus";
    EXPECT_EQ(manager.Shutdown(), 0);

    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  ExpectEveryModuleDown();
}

// A window resize during a split-screen match: the window manager learns the
// split layout from the resize itself, and the renderer's split mode is back
// at 0 until the next frame lays the views out again.
TEST_F(ThreadedSampleGameTest, AResizeInSplitScreenTellsTheWindowsAndResetsTheRenderersSplitMode) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    TWindowManager* windows = display.GetWindowManager();
    TKZRenderer* renderer = display.GetRenderer();
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(windows->GetSplitScreenMode(), 0);

    display.BeginSplitScreen(0, 2);
    ASSERT_EQ(display.GetClientCount(), 2);
    EXPECT_EQ(windows->GetSplitScreenMode(), 0) << "no frame has laid the views out yet";
    const int32_t rebuilds = display.GetSizeRebuildCount();
    plat::WindowHandle window = display.GetGameWindow();
    ASSERT_TRUE(plat::PostMessage(window, plat::kWmSize, 0, plat::MakeSizeParam(1024, 768)));
    plat::Message message;
    while (plat::PeekMessage(&message, false))
      if (plat::GetMessage(&message) > 0) plat::DispatchMessage(message);
    ASSERT_EQ(display.GetSizeRebuildCount(), rebuilds + 1);
    EXPECT_EQ(windows->GetSplitScreenMode(), 2);
    EXPECT_EQ(renderer->requestedSplitLayout, 0);

    display.EndSplitScreen();
    plat::SetCloseAfterFrames(1);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.IsExitRequested(); }));
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  ExpectEveryModuleDown();
}

// Input from the devices reaches the client's active control through the
// play state: a key queued as DirectInput code reaches the mouse control, the
// release that losing focus brings too, and with mouse control off an XInput
// pad's button reaches the pad control.
// A display shut down while the start script's flight holds the cameras
// (no play state left first): the clients let go of the flight's moves
// before the world that owns the map's sequence closes.
TEST_F(ThreadedSampleGameTest, ADisplayShutDownDuringTheStartFlightLetsItGoBeforeTheWorldCloses) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    TClient* client = nullptr;
    ASSERT_TRUE(FramesUntil(display, [&] {
      client = dynamic_cast<TClient*>(display.GetClient(0));
      return display.GetCurrentPlay() && client && client->cameraManager &&
             client->cameraManager->IsSequenceRunning();
    }));
    // Into its first move, so a move's run-time item holds the map's move:
    // five frames of 33 ms each, however long the machine's load makes them.
    plat::StartFixedClock(33000);
    display.SetFrameYield([](void*) { plat::StepFixedClock(); }, nullptr);
    for (int32_t i = 0; i < 5; ++i) Frame(display);
    EXPECT_TRUE(client->cameraManager->IsSequenceRunning());
    // The display's end shuts it down from here.
  }
  plat::StopFixedClock();
  ExpectEveryModuleDown();
}

TEST_F(ThreadedSampleGameTest, DeviceInputReachesTheActiveControl) {
  WriteSettings(true);
  WriteSample();
  plat::ResetInput();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    ASSERT_TRUE(WaitForStartFlight(display));
    // The client whose control the play state drives.
    TClient* client = display.GetGameScreenState()->GetPlayState()->GetClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(display.HasFocus());
    TPlayGS* play = display.GetGameScreenState()->GetPlayState();
    ASSERT_TRUE(FramesUntil(display, [&] {
      TPlayState* current = play->GetCurrentPlayState();
      return current && current->GetName() == std::string("Default");
    }));
    auto* mouse = dynamic_cast<TMouseInputControl*>(client->GetActiveControl());
    ASSERT_NE(mouse, nullptr) << "with mouse control on, the first client plays with the mouse control";
    EXPECT_EQ(mouse->mouse, display.GetInputManager()->GetMouse());
    EXPECT_EQ(mouse->ActionOfKey('W'), 1) << "the bindings of the settings file";

    plat::QueueDiKey(0x11, true);  // W
    ASSERT_TRUE(FramesUntil(display, [&] { return mouse->forward == 1; }));
    TKeyboard* keyboard = display.GetInputManager()->GetKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Key('W')->extra, 0x11) << "the event's extra word";

    // Losing focus releases the key. (With a debugger attached the window
    // does not pause the game, so the play state itself hears it.)
    plat::SetDebuggerPresentOverride(1);
    plat::WindowHandle window = plat::GetFocus();
    plat::SetFocus(nullptr);
    Frame(display);
    Frame(display);
    EXPECT_EQ(mouse->forward, 0);
    EXPECT_FALSE(display.GetInputManager()->GetKeyboard()->IsPressed('W'));
    plat::SetFocus(window);
    Frame(display);
    plat::SetDebuggerPresentOverride(-1);

    // An XInput pad of user 0, found by the play state's re-scan, is player
    // 1's pad once the mouse is not in control.
    display.SetMouseControl(false);
    auto* pad = dynamic_cast<TGamepadInputControl*>(client->GetActiveControl());
    ASSERT_NE(pad, nullptr);
    plat::SetXInputConnected(0, true);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetInputManager()->GetGamepad(0) != nullptr; }));
    plat::XInputGamepadState state;
    state.buttons = 0x1000;  // A
    plat::SetXInputPad(0, state);
    EXPECT_TRUE(FramesUntil(display, [&] {
      return std::count(pad->heldButtons.begin(), pad->heldButtons.end(), kCodePadA) == 1;
    }));

    plat::SetCloseAfterFrames(1);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.IsExitRequested(); }));
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  plat::ResetInput();
  ExpectEveryModuleDown();
}

// What the simulation's ticks received of the first client's frustum: the
// number of frustum commands and the last direction (simulation thread;
// read after the frames that ran the ticks).
struct FrustumsHeard {
  std::mutex lock;
  int32_t count = 0;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
};

void RecordFrustums(void* context, TKZWorld*, TKZSimulationData* data) {
  auto* heard = static_cast<FrustumsHeard*>(context);
  for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
    auto* client = dynamic_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    if (!client) continue;
    for (int32_t c = 0; c < client->commands.GetCount(); ++c) {
      TEObject* command = client->commands.GetItem(c);
      std::lock_guard<std::mutex> guard(heard->lock);
      if (auto* full = dynamic_cast<TFrustumCommand*>(command)) {
        ++heard->count;
        heard->direction = full->frustum.forward;
      } else if (auto* update = dynamic_cast<TFrustumUpdateCommand*>(command)) {
        ++heard->count;
        heard->direction = update->direction;
      }
    }
  }
}

// Saving in the running sample game: the simulation's save request (core
// message 65541) opens the play state's save window, which runs on the
// client's save-game manager and writes the last slot used (slot 1 on a first
// run) and the index through the file thread. The next start of the program
// reads the index, lists the slot, and a load window on the client loads it.
TEST_F(ThreadedSampleGameTest, ASaveMadeInTheRunningGameIsListedAndLoadsAfterARestart) {
  WriteSettings(true);
  WriteSample();
  constexpr int32_t kSaveRequested = 65541;
  int32_t savedValue = 0;
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (HasFatalFailure()) return;
    TPlayGS* play = display.GetGameScreenState()->GetPlayState();
    TClient* client = play->GetClient();
    ASSERT_NE(client, nullptr);
    TSaveGameManager* saves = client->GetSaveGames();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(FramesUntil(display, [&] { return saves->GetState() == 2; })) << "the start map reads the index";
    EXPECT_FALSE(saves->HasSlotEntry(0));
    TGame* game = display.GetGameScreenState()->GetGame();
    ASSERT_NE(game, nullptr);
    game->value = savedValue = 4711;

    TERef message;
    message.Adopt(new TKZCoreMessage(kSaveRequested));
    ASSERT_EQ(display.GetCore()->PostMessageToMainThread(message.As<TKZCoreMessage>()), 0);
    ASSERT_TRUE(FramesUntil(display, [&] { return play->IsSaveWindowOpen(); })) << "the request opens the window";
    ASSERT_TRUE(FramesUntil(display, [&] { return !play->IsSaveWindowOpen(); })) << "the save window finishes";
    EXPECT_EQ(play->GetSaveWindow().answer, TSaveWindow::kResultDone);
    EXPECT_FALSE(play->GetSaveWindow().IsOpen()) << "taken by the play state";
    ASSERT_TRUE(saves->HasSlotEntry(0));
    const std::string slotPath = saves->FullPath("slot1.vsg").CStr();
    EXPECT_NE(plat::GetFileAttributes(slotPath.c_str()), plat::kInvalidFileAttributes) << slotPath;
    EXPECT_NE(plat::GetFileAttributes(saves->FullPath(TSaveGameManager::kIndexFileName).CStr()),
              plat::kInvalidFileAttributes);

    CloseAndShutDown(display);
  }
  ExpectEveryModuleDown();
  plat::ReleaseSingleInstance(kSingleInstanceName);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (HasFatalFailure()) return;
    TClient* client = display.GetGameScreenState()->GetPlayState()->GetClient();
    TSaveGameManager* saves = client->GetSaveGames();
    ASSERT_TRUE(FramesUntil(display, [&] { return saves->GetState() == 2; }));
    ASSERT_TRUE(saves->HasSlotEntry(0)) << "the index lists slot 1";
    EXPECT_EQ(saves->GetSlotEntry(0)->gameNumber, savedValue);

    // A load window on the client, updated by the window manager each frame,
    // loads the last slot.
    TLoadGameSaveWindow load;
    load.AttachTo(display.GetWindowManager());
    load.modes[1] = 1;
    load.modes[3] = 1;
    load.Open(client);
    ASSERT_TRUE(FramesUntil(display, [&] { return load.IsFinished(); }));
    EXPECT_EQ(load.answer, TSaveWindow::kResultDone);
    auto* loaded = dynamic_cast<TGame*>(saves->GetCurrentGame());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value, savedValue);
    load.CloseSaveWindow();
    load.AttachTo(nullptr);

    CloseAndShutDown(display);
  }
  ExpectEveryModuleDown();
}

// The running program's client renders through its own camera manager,
// bound to the sample map's world, and is the simulation's local player:
// the ticks receive the frustum its cameras show, and placing the player's
// camera (as the player image's commands do) turns that frustum. Core
// message 65537 shows its HUD; Start opens "Pause" and lets held input go.
TEST_F(ThreadedSampleGameTest, TheClientsCamerasGiveTheFrustumTheTicksReceiveAndTheShellDrivesTheClient) {
  WriteSettings(true);
  WriteSample();
  plat::ResetInput();
  FrustumsHeard heard;
  SetWorldTickHook(&RecordFrustums, &heard);
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
    ASSERT_TRUE(WaitForStartFlight(display));
    TPlayGS* play = display.GetGameScreenState()->GetPlayState();
    TClient* client = play->GetClient();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(FramesUntil(display, [&] {
      TPlayState* current = play->GetCurrentPlayState();
      return current && current->GetName() == std::string("Default");
    }));
    TCameraManager* cameras = client->cameraManager;
    ASSERT_NE(cameras, nullptr);
    auto* scene = dynamic_cast<TKZScene*>(client->GetScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetCamera(), cameras->GetOutputCamera()) << "the scene renders through the client's cameras";
    EXPECT_EQ(cameras->GetWorld(), display.GetCore()->GetWorld()) << "bound to the running world";
    EXPECT_EQ(client->GetLocalPlayerIndex(), 0) << "the offline game's local player";

    // Once the camera rests, the ticks receive the direction it shows.
    auto received = [&](const TEVector3& shown) {
      std::lock_guard<std::mutex> guard(heard.lock);
      const float dx = heard.direction.x - shown.x, dy = heard.direction.y - shown.y, dz = heard.direction.z - shown.z;
      return heard.count > 0 && dx * dx + dy * dy + dz * dz < 1e-6f;
    };
    ASSERT_TRUE(FramesUntil(display, [&] { return received(cameras->GetOutputCamera()->GetDirection()); }))
        << "the ticks receive the client's frustum";
    const TEVector3 before = cameras->GetOutputCamera()->GetDirection();
    TClient::CameraPlacement placement;
    placement.point = {20.0f, sample::ReliefHeight(20.0f, 20.0f), 20.0f};
    // No player image here: the cameras follow a controlled place on the
    // ground, as the image would give.
    client->controlledPosition = placement.point;
    placement.direction = before.x > 0.5f ? TEVector2{0.0f, 1.0f} : TEVector2{1.0f, 0.0f};
    client->PlacePlayerCamera(placement);
    ASSERT_TRUE(FramesUntil(display, [&] {
      const TEVector3 now = cameras->GetOutputCamera()->GetDirection();
      return before.x * now.x + before.z * now.z < 0.9f && received(now);
    })) << "the placed camera's turn reaches the ticks";

    // Core message 65537, posted to the main thread, shows the HUD.
    client->HideHud(0, 0.0f);
    ASSERT_FALSE(client->hud.shown);
    TERef message;
    message.Adopt(new TKZCoreMessage(TClient::kCoreMessageShowHud));
    ASSERT_EQ(display.GetCore()->PostMessageToMainThread(message.As<TKZCoreMessage>()), 0);
    EXPECT_TRUE(FramesUntil(display, [&] { return client->hud.shown; }));

    // With the pad in control, Start opens "Pause" and the held A is let go.
    display.SetMouseControl(false);
    auto* pad = dynamic_cast<TGamepadInputControl*>(client->GetActiveControl());
    ASSERT_NE(pad, nullptr);
    plat::SetXInputConnected(0, true);
    ASSERT_TRUE(FramesUntil(display, [&] { return display.GetInputManager()->GetGamepad(0) != nullptr; }));
    plat::XInputGamepadState state;
    state.buttons = 0x1000;  // A
    plat::SetXInputPad(0, state);
    ASSERT_TRUE(FramesUntil(display, [&] {
      return std::count(pad->heldButtons.begin(), pad->heldButtons.end(), kCodePadA) == 1;
    }));
    state.buttons = 0x1000 | 0x0010;  // A held, Start pressed
    plat::SetXInputPad(0, state);
    EXPECT_TRUE(FramesUntil(display, [&] {
      TPlayState* current = play->GetCurrentPlayState();
      return current && current->GetName() == std::string("Pause");
    }));
    EXPECT_TRUE(pad->heldButtons.empty()) << "the menu releases held input";
    plat::SetXInputPad(0, plat::XInputGamepadState());

    plat::SetCloseAfterFrames(1);
    EXPECT_TRUE(FramesUntil(display, [&] { return display.IsExitRequested(); }));
    display.TRenderDisplay::StopGame();
    display.TRenderDisplay::Shutdown();
  }
  SetWorldTickHook(nullptr, nullptr);
  ExpectEveryModuleDown();
}
#endif

}  // namespace
