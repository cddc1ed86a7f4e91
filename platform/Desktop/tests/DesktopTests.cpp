// The desktop back end on SDL's display-less video driver: events pushed into
// SDL's queue as the desktop would send them, taken by the message pump.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace {

using namespace plat;

// A message as the window procedure received it, kept for checking order and wParam.
struct Seen {
  uint32_t message;
  WParam wParam;
};
// Global because the window procedure is a plain function without access to the fixture; SetUp
// empties it for each test.
std::vector<Seen> g_seen;

// Sees the messages sent straight to the window, such as activation and focus. Queued messages do
// not arrive here, because Take removes them without dispatching.
LResult RecordingProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  g_seen.push_back({message, wParam});
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(DesktopKeys, ScancodesGiveDirectInputCodesAndWindowsVirtualKeys) {
  struct Case {
    SDL_Scancode scancode;
    // The expected DirectInput code, with 0x80 added for extended keys: Up is 0xE048 in the table
    // and 0xC8 here.
    uint8_t dik;
    uint32_t virtualKey;
  };
  // Covers every run of the scan table and the single entries beside them, so a shifted list shows
  // up. Left and right modifiers have different codes but one virtual key, and keypad 7 gives Home
  // (0x24), not a digit. INTERNATIONAL1 lies inside the table without a code.
  const Case cases[] = {
      {SDL_SCANCODE_A, 0x1E, 'A'},         {SDL_SCANCODE_W, 0x11, 'W'},
      {SDL_SCANCODE_Z, 0x2C, 'Z'},         {SDL_SCANCODE_1, 0x02, '1'},
      {SDL_SCANCODE_0, 0x0B, '0'},         {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
      {SDL_SCANCODE_RETURN, 0x1C, 0x0D},   {SDL_SCANCODE_SPACE, 0x39, 0x20},
      {SDL_SCANCODE_GRAVE, 0x29, 0xC0},    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14},
      {SDL_SCANCODE_F1, 0x3B, 0x70},       {SDL_SCANCODE_F10, 0x44, 0x79},
      {SDL_SCANCODE_F12, 0x58, 0x7B},      {SDL_SCANCODE_F24, 0x76, 0x87},
      {SDL_SCANCODE_RIGHT, 0xCD, 0x27},    {SDL_SCANCODE_UP, 0xC8, 0x26},
      {SDL_SCANCODE_DELETE, 0xD3, 0x2E},   {SDL_SCANCODE_PAGEDOWN, 0xD1, 0x22},
      {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
      {SDL_SCANCODE_KP_7, 0x47, 0x24},     {SDL_SCANCODE_PAUSE, 0xC5, 0x13},
      {SDL_SCANCODE_LSHIFT, 0x2A, 0x10},   {SDL_SCANCODE_RSHIFT, 0x36, 0x10},
      {SDL_SCANCODE_LCTRL, 0x1D, 0x11},    {SDL_SCANCODE_RCTRL, 0x9D, 0x11},
      {SDL_SCANCODE_LALT, 0x38, 0x12},     {SDL_SCANCODE_RALT, 0xB8, 0x12},
      {SDL_SCANCODE_LGUI, 0xDB, 0x5B},     {SDL_SCANCODE_APPLICATION, 0xDD, 0x5D},
      {SDL_SCANCODE_INTERNATIONAL1, 0, 0}, {SDL_SCANCODE_UNKNOWN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopScancodeToDik(c.scancode), c.dik) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(DesktopScancodeToVirtualKey(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
  }
  // Outside the table on both sides, where the lookup must answer 0 without reading the array.
  EXPECT_EQ(DesktopScancodeToDik(-1), 0);
  EXPECT_EQ(DesktopScancodeToDik(100000), 0);
}

TEST(DesktopSwitches, HeadlessSwitchAndDisplayVariables) {
  // The switch counts as a whole argument wherever it stands, also in quotes; a longer word that
  // merely begins with it does not.
  EXPECT_TRUE(HeadlessRequested("--map Sample.vmp --headless"));
  EXPECT_TRUE(HeadlessRequested("\"--headless\""));
  EXPECT_FALSE(HeadlessRequested("--headless-not --map x"));
  EXPECT_FALSE(HeadlessRequested(""));
}

// Runs the back end on SDL's dummy driver with one real window. Tests push SDL events for id_, let
// Take pump them, then look at the queue, at g_seen or at the input interfaces.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before StartDesktop, since SDL picks its video driver when the subsystem starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ResetWindowing();
    ResetInput();
    g_seen.clear();
    // The window is created only after this, as windows made before the start stay headless and
    // would have no id.
    ASSERT_TRUE(StartDesktop());
    ASSERT_TRUE(RegisterWindowClass("Desktop Test", 0, &RecordingProc, 0));
    window_ = CreateWindow(0, "Desktop Test", "Vorthane II", kWsOverlappedWindow, 40, 30, 640, 480, nullptr);
    ASSERT_NE(window_, nullptr);
    id_ = DesktopWindowId(window_);
    ASSERT_NE(id_, 0u) << "every window of the table gets a real one";
  }
  void TearDown() override {
    // Stopped first, so the back end is already withdrawn when the window table is reset. The
    // driver variable is removed last, leaving the environment to later tests.
    StopDesktop();
    ResetWindowing();
    ResetInput();
    unsetenv("SDL_VIDEODRIVER");
  }
  // The meaning of data1 and data2 depends on the event: width and height for a size change, left
  // and top for a move.
  void PushWindowEvent(uint8_t which, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id_;
    event.window.event = which;
    event.window.data1 = data1;
    event.window.data2 = data2;
    // SDL answers 1 when the event was queued; 0 would mean that a filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // The back end reads the scancode and the repeat flag. Which window gets the message depends on
  // the keyboard focus, so a focus event has to be pushed first.
  void PushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = id_;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // The queued messages, taken off the queue (none dispatched).
  std::vector<Message> Take() {
    // The first PeekMessage pumps all pending SDL events, so after this call their effects on
    // focus, cursor and input devices are in place too.
    std::vector<Message> taken;
    Message m;
    while (PeekMessage(&m, true)) taken.push_back(m);
    return taken;
  }
  // Gives an acquired device with room for 16 buffered items. It has to be made before Take pumps
  // the events whose items a test wants to read.
  DiDevice SystemDevice(const Guid& guid, int32_t format) {
    DiInterface di = 0;
    EXPECT_EQ(DiCreate(0x0800, &di), kDiOk);
    DiDevice device = 0;
    EXPECT_EQ(DiCreateDevice(di, guid, &device), kDiOk);
    DiSetDataFormat(device, format);
    DiSetCooperativeLevel(device, nullptr, kDiSclNonExclusive | kDiSclForeground);
    DiSetBufferSize(device, 16);
    EXPECT_EQ(DiAcquire(device), kDiOk);
    return device;
  }
  std::vector<DiItem> Items(DiDevice device) {
    // The count goes in as the capacity and comes back as the number of items read, which bounds
    // the vector returned.
    DiItem items[16];
    uint32_t count = 16;
    EXPECT_EQ(DiGetDeviceData(device, items, &count), kDiOk);
    return {items, items + count};
  }

  // Both are set anew in SetUp; id_ is SDL's id of the real window behind window_.
  WindowHandle window_ = nullptr;
  uint32_t id_ = 0;
};

TEST_F(DesktopTest, FocusKeysAndCloseArriveAsWindowsMessages) {
  const DiDevice keyboard = SystemDevice(kGuidSysKeyboard, kDiFormatKeyboard);
  // Comes first, because the key messages go to the window with the focus.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(SDL_SCANCODE_W, true);
  // The repeat: it must give a second WM_KEYDOWN but no DirectInput item, hence five messages and
  // four items below.
  PushKey(SDL_SCANCODE_W, true, true);
  PushKey(SDL_SCANCODE_W, false);
  PushKey(SDL_SCANCODE_LALT, true);
  PushKey(SDL_SCANCODE_RIGHT, true);
  // Pumping happens here; the activation and focus messages are sent to the procedure meanwhile
  // and are therefore in g_seen, not in this list.
  std::vector<Message> queued = Take();
  EXPECT_EQ(GetFocus(), window_);
  EXPECT_EQ(GetActiveWindow(), window_);
  // Activation (the program's, then the window's), then the focus.
  ASSERT_GE(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].message, kWmActivateApp);
  EXPECT_EQ(g_seen[0].wParam, 1u);
  EXPECT_EQ(g_seen[1].message, kWmActivate);
  EXPECT_EQ(g_seen[1].wParam, kWaActive);
  EXPECT_EQ(g_seen[2].message, kWmSetFocus);
  const std::vector<std::pair<uint32_t, WParam>> expected = {
      {kWmKeyDown, 'W'}, {kWmKeyDown, 'W'}, {kWmKeyUp, 'W'}, {kWmSysKeyDown, kVkMenu}, {kWmKeyDown, kVkRight}};
  ASSERT_EQ(queued.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(queued[i].window, window_) << i;
    EXPECT_EQ(queued[i].message, expected[i].first) << i;
    EXPECT_EQ(queued[i].wParam, expected[i].second) << i;
  }
  // DirectInput hears changes, not repeats, by their codes.
  const std::vector<DiItem> items = Items(keyboard);
  ASSERT_EQ(items.size(), 4u);
  // 0x11 is W's scan code, pressed with 0x80 and released with 0. Left Alt follows as 0x38 and
  // Right as 0x4D | 0x80 = 0xCD.
  EXPECT_EQ(items[0].offset, 0x11u);
  EXPECT_EQ(items[0].value, 0x80u);
  EXPECT_EQ(items[1].offset, 0x11u);
  EXPECT_EQ(items[1].value, 0u);
  EXPECT_EQ(items[2].offset, 0x38u);
  EXPECT_EQ(items[3].offset, 0xCDu);

  // Drops the messages from gaining the focus, so the indices below start with the loss.
  g_seen.clear();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  queued = Take();
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Losing the focus runs in a fixed order: the window is deactivated, then the program, then the
  // keyboard focus goes. The close is posted, so it appears in the queue instead.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].message, kWmActivate);
  EXPECT_EQ(g_seen[0].wParam, kWaInactive);
  EXPECT_EQ(g_seen[1].message, kWmActivateApp);
  EXPECT_EQ(g_seen[1].wParam, 0u);
  EXPECT_EQ(g_seen[2].message, kWmKillFocus);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, kWmClose);
  EXPECT_EQ(queued[0].window, window_);
  // The quit that follows the last window's close says nothing more.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Without the back end remembering the close, this quit would post a second WM_CLOSE.
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(DesktopTest, TheDesktopsQuitClosesEveryRealWindow) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  const std::vector<Message> queued = Take();
  // No close event came before, so the quit itself posts WM_CLOSE, once for the one real window.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, kWmClose);
  EXPECT_EQ(queued[0].window, window_);
}

TEST_F(DesktopTest, MouseMovesTheCursorAndQueuesDirectInputItems) {
  // Acquired before the events are pumped, so that its buffer receives them.
  const DiDevice mouse = SystemDevice(kGuidSysMouse, kDiFormatMouse);
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = id_;
  // Position and relative motion are independent in the event: the first moves the cursor, the
  // second gives the DirectInput items.
  event.motion.x = 100;
  event.motion.y = 50;
  event.motion.xrel = 7;
  event.motion.yrel = -3;
  SDL_PushEvent(&event);
  // SDL numbers these 1, 3 and 2, so the items prove that the back end reorders them to left,
  // right, middle.
  for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = id_;
    event.button.button = button;
    SDL_PushEvent(&event);
  }
  event = SDL_Event{};
  event.type = SDL_MOUSEBUTTONUP;
  event.button.windowID = id_;
  event.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&event);
  event = SDL_Event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = id_;
  // Two notches towards the user, which must come out as -2 * 120 = -240 on the z axis.
  event.wheel.y = -2;
  SDL_PushEvent(&event);
  Take();

  Point cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  // The window's corner plus the position inside it: 40 + 100 and 30 + 50.
  EXPECT_EQ(cursor.x, 140);
  EXPECT_EQ(cursor.y, 80);
  const std::vector<DiItem> items = Items(mouse);
  // Order matters as well as content: x before y, then the buttons as pushed, the right button's
  // release, and the wheel. Negative steps are compared in their unsigned form.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {kDiMouseX, 7u},
      {kDiMouseY, static_cast<uint32_t>(-3)},
      {kDiMouseButton0, 0x80u},      // left
      {kDiMouseButton0 + 1, 0x80u},  // right
      {kDiMouseButton0 + 2, 0x80u},  // middle
      {kDiMouseButton0 + 1, 0u},
      {kDiMouseZ, static_cast<uint32_t>(-240)},
  };
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i].offset, expected[i].first) << i;
    EXPECT_EQ(items[i].value, expected[i].second) << i;
  }
}

// A device made or reset for full-screen operation puts its window's real
// window full screen in the display mode of its back buffer; windowed
// parameters, and the device's release, bring windowed operation back.
TEST_F(DesktopTest, FullScreenDevicesChangeTheDisplayModeUntilWindowedOrReleased) {
  // The list StartDesktop took from SDL. Using one of its entries means the nearest mode has
  // exactly the size asked for, so the sizes can be compared directly.
  const std::vector<DisplayMode> modes = GetDisplayModes();
  ASSERT_FALSE(modes.empty()) << "the desktop's modes";
  const DisplayMode target = modes.front();
  gfx::ResetAdapterConfig();
  gfx::Adapter* adapter = gfx::CreateAdapter(gfx::kSdkVersion);
  ASSERT_NE(adapter, nullptr);
  // Left at its defaults, which ask for windowed operation; `full` differs in the flag, the size
  // and the format.
  gfx::PresentParameters windowed;
  gfx::PresentParameters full;
  full.windowed = 0;
  full.backBufferWidth = static_cast<uint32_t>(target.width);
  full.backBufferHeight = static_cast<uint32_t>(target.height);
  full.backBufferFormat = gfx::kFormatX8R8G8B8;
  gfx::Device* device = nullptr;
  // The calls get a copy through a non-const pointer, so the two templates stay unchanged for the
  // later calls.
  gfx::PresentParameters parameters = windowed;
  ASSERT_EQ(adapter->CreateDevice(gfx::kDefaultAdapter, gfx::kDeviceHal, window_, gfx::kCreateHardwareVertexProcessing,
                                  &parameters, &device),
            gfx::kOk);
  DisplayMode mode;
  // A windowed device leaves the window without a mode of its own.
  EXPECT_FALSE(DesktopFullScreenMode(window_, &mode));
  parameters = full;
  ASSERT_EQ(device->Reset(&parameters), gfx::kOk);
  ASSERT_TRUE(DesktopFullScreenMode(window_, &mode));
  EXPECT_EQ(mode.width, target.width);
  EXPECT_EQ(mode.height, target.height);
  parameters = windowed;
  // The first way back: a reset with windowed parameters, while the device lives on.
  ASSERT_EQ(device->Reset(&parameters), gfx::kOk);
  EXPECT_FALSE(DesktopFullScreenMode(window_, &mode));
  EXPECT_EQ(device->Release(), 0u);

  // The second way back: a device made full screen from the start and released without a windowed
  // reset. The release alone has to restore windowed operation.
  parameters = full;
  ASSERT_EQ(adapter->CreateDevice(gfx::kDefaultAdapter, gfx::kDeviceHal, window_, gfx::kCreateHardwareVertexProcessing,
                                  &parameters, &device),
            gfx::kOk);
  EXPECT_TRUE(DesktopFullScreenMode(window_, &mode));
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_FALSE(DesktopFullScreenMode(window_, &mode));
  // A count of 0 shows that neither device left a reference to the adapter behind.
  EXPECT_EQ(adapter->Release(), 0u);
  // A window without a real one has no full-screen operation to enter.
  EXPECT_FALSE(SetDesktopFullScreen(nullptr, &target));
}

TEST_F(DesktopTest, TheDesktopSizesTheWindowAndTheWindowLayerSizesTheDesktopWindow) {
  // The size arrives first and keeps the corner (40, 30); the move then keeps 800 x 600, giving
  // right 10 + 800 = 810 and bottom 20 + 600 = 620.
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 10, 20);
  Take();
  Rect rect;
  ASSERT_TRUE(GetWindowRect(window_, &rect));
  EXPECT_EQ(rect, (Rect{10, 20, 810, 620}));
  bool sized = false;
  // The procedure must have heard of the new size through WM_SIZE, not just find it in the
  // rectangle.
  for (const Seen& s : g_seen) sized |= s.message == kWmSize && s.wParam == 0;
  EXPECT_TRUE(sized);

  // The opposite direction: a move in the window layer has to reach the SDL window.
  ASSERT_TRUE(MoveWindow(window_, 5, 6, 320, 240, true));
  // Asks SDL itself by id, so the check does not lean on the back end's own maps.
  SDL_Window* real = SDL_GetWindowFromID(id_);
  ASSERT_NE(real, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(real, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_STREQ(SDL_GetWindowTitle(real), "Vorthane II");

  ASSERT_TRUE(DestroyWindow(window_));
  EXPECT_EQ(SDL_GetWindowFromID(id_), nullptr);
  // The destroyed handle serves only as a key here; it is no longer in the back end's map, so the
  // answer is 0.
  EXPECT_EQ(DesktopWindowId(window_), 0u);
}

// A virtual controller plugged in while the program runs: it becomes an
// XInput user, its buttons and sticks reach the user's state, the motors
// reach the controller, and unplugging disconnects the user.
struct Motors {
  // Tells a single call from repeated ones, which the speeds alone would not show.
  int calls = 0;
  uint16_t low = 0, high = 0;
};
// Global because SDL's rumble callback is a plain function; the test clears it before attaching
// the pad.
Motors g_motors;

// Stands in for the pad's motors. Answering 0 tells SDL that the rumble succeeded.
int RecordRumble(void*, Uint16 low, Uint16 high) {
  ++g_motors.calls;
  g_motors.low = low;
  g_motors.high = high;
  return 0;
}

TEST_F(DesktopTest, AControllerPluggedInLaterBecomesAnXInputPadWithItsMotors) {
  XInputState state;
  // No user is connected at first, so the later success can only come from the virtual pad.
  EXPECT_EQ(XInputGetState(0, &state), kXInputNotConnected);
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  // This type makes SDL treat the virtual device as a game controller, which sends it to XInput
  // and not to DirectInput. Axes and buttons are given in SDL's controller order.
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  desc.Rumble = &RecordRumble;
  g_motors = Motors{};
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  // Attaching queues the device events; the pump opens the controller and gives it the first free
  // user.
  Take();
  ASSERT_EQ(XInputGetState(0, &state), kXInputOk) << "connected as user 0";

  // Finds only joysticks that are open, so it works because the back end opened the pad during
  // Take.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(joystick, nullptr);
  // These calls set the virtual device's state; SDL turns the changes into events at the next
  // pump, hence the Take before checking.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 1000);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Take();
  ASSERT_EQ(XInputGetState(0, &state), kXInputOk);
  // A and the pad's left direction together, 0x1004: each event changes its own bit and keeps the
  // others.
  EXPECT_EQ(state.gamepad.buttons, 0x1000 | 0x0004);
  // -32768 is the value whose plain negation would not fit 16 bits; it must arrive as full up.
  EXPECT_EQ(state.gamepad.thumbLY, 32767);
  EXPECT_EQ(state.gamepad.thumbRX, 1000);
  EXPECT_EQ(state.gamepad.rightTrigger, 255);

  // Runs the whole way back: XInput to the motor observer, to the pad's SDL controller, to
  // RecordRumble. The left speed must arrive as the low-frequency one.
  ASSERT_EQ(XInputSetState(0, XInputMotors{30000, 1000}), kXInputOk);
  EXPECT_EQ(g_motors.calls, 1);
  EXPECT_EQ(g_motors.low, 30000);
  EXPECT_EQ(g_motors.high, 1000);

  // Takes the device index, not the instance id. The user is disconnected only when Take handles
  // the removal event.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Take();
  EXPECT_EQ(XInputGetState(0, &state), kXInputNotConnected);
}

// A joystick that is no game controller: a DirectInput controller with the
// desktop's GUID; axes in the range the program set, hats in hundredths of
// degrees, buttons; unplugged, its devices report lost input.
TEST_F(DesktopTest, AJoystickBecomesADirectInputControllerWithScaledAxesAndHats) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  // A type SDL does not take for a game controller, so the device goes to DirectInput instead.
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = 3;
  desc.nbuttons = 4;
  desc.nhats = 1;
  desc.name = "Test Stick";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  Take();
  XInputState xstate;
  EXPECT_EQ(XInputGetState(0, &xstate), kXInputNotConnected) << "no game controller: not an XInput pad";
  Guid guid;
  // The GUID is known only after Take has opened the joystick; the device is then created by it,
  // as a program would do.
  ASSERT_TRUE(DesktopJoystickGuid(id, &guid));
  EXPECT_TRUE(IsDesktopControllerGuid(guid));

  DiInterface di = 0;
  ASSERT_EQ(DiCreate(0x0800, &di), kDiOk);
  DiDevice stick = 0;
  ASSERT_EQ(DiCreateDevice(di, guid, &stick), kDiOk);
  std::string name;
  EXPECT_EQ(DiGetProductName(stick, &name), kDiOk);
  EXPECT_EQ(name, "Test Stick");
  DiSetDataFormat(stick, kDiFormatJoystick2);
  // Background access, so the stick delivers without the test window having the focus.
  DiSetCooperativeLevel(stick, nullptr, kDiSclNonExclusive | kDiSclBackground);
  DiSetBufferSize(stick, 16);
  // The back end reports 0 to 65535; with this range 65535 must read as 1000, 0 as -1000 and the
  // middle, 32768, as 0.
  ASSERT_EQ(DiSetAxisRange(stick, -1000, 1000), kDiOk);
  ASSERT_EQ(DiAcquire(stick), kDiOk);

  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  // Both ends of axis 0 and axis 1 are used, while axis 2 is left alone to check the resting
  // value.
  SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
  SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
  SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFTDOWN);
  SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
  Take();
  uint8_t state[kDiJoystickStateSize];
  ASSERT_EQ(DiGetDeviceState(stick, state, sizeof state), kDiOk);
  int32_t axes[3];
  uint32_t pov[2];
  // Copied out because the state is a byte array: axes from offset 0, hats from 32, one byte for
  // each button from 48.
  std::memcpy(axes, state, sizeof axes);
  std::memcpy(pov, state + 32, sizeof pov);
  EXPECT_EQ(axes[0], 1000);
  EXPECT_EQ(axes[1], -1000);
  // No event ever came for this axis, so the value comes from the resting state written when the
  // joystick was opened.
  EXPECT_EQ(axes[2], 0) << "at rest: the middle";
  EXPECT_EQ(pov[0], 22500u);
  EXPECT_EQ(pov[1], 0xFFFFFFFFu) << "a hat it does not have: centred";
  EXPECT_EQ(state[48 + 2], 0x80);
  EXPECT_EQ(state[48 + 1], 0);
  bool sawAxis = false, sawHat = false;
  // The buffered items must carry the same scaled values as the polled state. Other items may lie
  // between them, so they are searched for, not indexed.
  for (const DiItem& item : Items(stick)) {
    sawAxis |= item.offset == 0 && item.value == 1000u;
    sawHat |= item.offset == 32 && item.value == 22500u;
  }
  EXPECT_TRUE(sawAxis);
  EXPECT_TRUE(sawHat);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Take();
  // The device object still exists after the unplugging; it reports lost input instead of
  // returning the last state.
  EXPECT_EQ(DiGetDeviceState(stick, state, sizeof state), kDiErrInputLost);
}

}  // namespace
