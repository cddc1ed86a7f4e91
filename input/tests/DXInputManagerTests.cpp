/*
 * Drives the DirectInput, XInput and composite input managers against a simulated platform and
 * checks what listeners hear and what the devices report. A test queues raw items or sets a pad
 * state, calls Update with an elapsed time and an active flag, then reads the events and control
 * values that this produced. Devices, queues, injected failures and window state live in the
 * platform layer as shared state, so they are reset around the tests. Listeners get a context
 * pointer with each event, which lets one recorder type serve mouse, keyboard and pads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/DXInputManager.h"
#include "input/PCInputManager.h"
#include "input/XInputManager.h"
#include "platform/CallLog.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace {

const plat::Guid kPadInstance = {0xA1A2A3A4, 0x0102, 0x0304, {9, 9, 9, 9, 9, 9, 9, 1}};
// The low half of the first field is the vendor and the high half the product: 0x028E045E matches
// VID_045E and PID_028E in the device id strings used by the rescan test. The two have to agree
// for that test to exclude the pad.
const plat::Guid kPadProduct = {0x028E045E, 0x0000, 0x0000, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};

// Turns each event into a sign and a decimal code, so a whole sequence compares as a list of
// strings: pressing 'W' (87) gives "+87", releasing it "-87". Any kind other than pressed or
// released becomes "~". The manager is given the object's address, so it must stay in place while
// updates run.
struct Heard {
  std::vector<std::string> events;
  static void Note(void* context, TInputEvent* event) {
    const char* kind = event->kind == kInputPressed ? "+" : event->kind == kInputReleased ? "-" : "~";
    static_cast<Heard*>(context)->events.push_back(kind + std::to_string(event->code));
  }
};

// Resets the platform before and after each test, because queued items, injected results and
// attached pads would otherwise carry over into the next one.
class DirectInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetInput();
    plat::ResetWindowing();
  }
  void TearDown() override {
    plat::ResetInput();
    plat::ResetWindowing();
  }
  // The popup style has no frame, so the client area starts at x, y and has the full width and
  // height. The cursor expectations rely on that when they subtract the window position.
  plat::WindowHandle MakeWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    plat::RegisterWindowClass(
        "InputTest", 0,
        [](plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) -> plat::LResult { return 0; }, 0);
    return plat::CreateWindow(0, "InputTest", "", plat::kWsPopup, x, y, width, height, nullptr);
  }
};

// Compares the raw bytes of the format instead of its fields, so a member that moves or changes
// size is caught even if its value is right. It does not use the fixture and therefore resets the
// input state itself.
TEST(DirectInputFormat, TheActionFormatIsLaidOutAsItsFieldTableSays) {
  TPCDXInputManager manager;
  plat::ResetInput();
  ASSERT_EQ(manager.Initialize(nullptr, false, false), 0);
  const uint8_t* f = manager.GetActionFormat();
  // Starts as zeros, so every byte not filled in below is expected to be zero, including the gap
  // between the head and the name. The numbers are little-endian: 0x48, 0x01 is 0x148, or 328. The
  // data size follows from the action count, 19 values of 4 bytes making 76.
  std::vector<uint8_t> expected(328, 0);
  const uint8_t head[] = {
      0x48, 0x01, 0,    0,  // size 328
      40,   0,    0,    0,  // action size
      76,   0,    0,    0,  // data size
      19,   0,    0,    0,  // actions
      0,    0,    0,    0,  // the action array's address
      0x21, 0x7E, 0x3C, 0x5A, 0x4D, 0x9B, 0x10, 0x4F, 0x8E, 0x2A, 0x61, 0xC7, 0x3D, 0x90, 0xB5, 0x14,  // GUID
      0,    0,    0,    0x0B,  // genre
      16,   0,    0,    0,     // buffer size
      0x9C, 0xFF, 0xFF, 0xFF,  // axis minimum -100
      100,  0,    0,    0,     // axis maximum
  };
  std::memcpy(expected.data(), head, sizeof(head));
  // Copies eight characters without a terminator; the zero after them comes from the fill.
  std::memcpy(expected.data() + 68, "Vorthane", 8);
  EXPECT_EQ(std::vector<uint8_t>(f, f + 328), expected);
  // The action rows: the point of view and the second camera semantics last.
  const TDIAction* actions = TPCDXInputManager::Actions();
  // A row's value is not its index: row 14 carries 16, row 16 carries 15 and row 18 carries 4.
  // Reordering rows or renumbering values separately would break the match with the items the
  // device delivers.
  EXPECT_EQ(actions[0].semantic, 0x0B008201u);
  EXPECT_STREQ(actions[14].name, "ButtonLStick");
  EXPECT_EQ(actions[14].value, 16u);
  EXPECT_EQ(actions[16].value, 15u);
  EXPECT_EQ(actions[16].semantic, 0xFF004601u);
  EXPECT_EQ(actions[18].value, 4u);
  EXPECT_EQ(actions[18].semantic, 0xFF024201u);
  plat::ResetInput();
}

// Covers the two pure conversions, without a manager or a device.
TEST(DirectInputTables, KeyCodesAndHatAngles) {
  const struct {
    // 0xFFFF is the answer for a code that has no key, as for 0, 0x54 and 238. Two codes may share
    // a key: 0x1C and 0x9C both give 0x0D, while 0x1D and 0x9D stay apart as 0xA2 and 0xA3.
    uint32_t code, key;
  } keys[] = {{0x01, 0x1B}, {0x11, 'W'},  {0x1E, 'A'},    {0x02, '1'},   {0x1C, 0x0D},    {0x9C, 0x0D},
              {0x1D, 0xA2}, {0x9D, 0xA3}, {0x3B, 0x70},   {0x44, 0x79},  {0x57, 0x7A},    {0xC8, 0x26},
              {0xDC, 0x5C}, {0, 0xFFFF},  {0x54, 0xFFFF}, {238, 0xFFFF}, {0xFFFF, 0xFFFF}};
  for (const auto& k : keys) EXPECT_EQ(ScanCodeToVirtualKey(k.code), k.key) << k.code;
  const struct {
    // Angles are hundredths of a degree, clockwise from up. Each of the eight directions owns 45
    // degrees centred on itself, so 2249 is still up and 2250 is already up and right. From 33750
    // on, the angle wraps round to up again.
    uint32_t angle;
    int32_t vertical, horizontal;
  } hats[] = {{0, -1, 0},      {2249, -1, 0},  {2250, -1, 1},  {4500, -1, 1},  {9000, 0, 1},
              {13500, 1, 1},   {18000, 1, 0},  {22500, 1, -1}, {27000, 0, -1}, {31500, -1, -1},
              {33749, -1, -1}, {33750, -1, 0}, {35999, -1, 0}};
  for (const auto& h : hats) {
    // 9 is no valid result, so an output that the call leaves unwritten fails the comparison.
    int32_t vertical = 9, horizontal = 9;
    PovToDirection(h.angle, &vertical, &horizontal);
    EXPECT_EQ(vertical, h.vertical) << h.angle;
    EXPECT_EQ(horizontal, h.horizontal) << h.angle;
  }
}

// Follows the mouse through an active frame, a loss of activity, a return and a failed read; each
// stage builds on the state left by the one before.
TEST_F(DirectInputTest, MouseWheelMovementButtonsAndCursor) {
  plat::WindowHandle window = MakeWindow(100, 50, 800, 600);
  TPCDXInputManager manager;
  ASSERT_EQ(manager.Initialize(window, false, true), 0);
  TIMouse* mouse = manager.GetMouse();
  ASSERT_NE(mouse, nullptr);
  Heard heard;
  manager.AddListener(&heard, &Heard::Note, kCodeAnyControl, 0x20, 0);
  manager.SetMouseSensitivity(2.0f);

  // Each wheel item is counted in whole notches of 120, and a notch is a press followed by a
  // release. 240 gives two pairs of 271, 100 gives nothing and -120 gives one pair of 272. The 100
  // is not carried over: with it, -120 would leave only -20 and no pair.
  plat::QueueDiMouse(plat::kDiMouseZ, 240);
  plat::QueueDiMouse(plat::kDiMouseZ, 100);
  plat::QueueDiMouse(plat::kDiMouseZ, static_cast<uint32_t>(-120));
  plat::QueueDiMouse(plat::kDiMouseX, 3);
  // Within a frame the later X item replaces the earlier one. With sensitivity 2, the 5 gives a
  // movement of 10, where a sum of 3 and 5 would give 16.
  plat::QueueDiMouse(plat::kDiMouseX, 5);
  plat::QueueDiMouse(plat::kDiMouseY, static_cast<uint32_t>(-4));
  plat::QueueDiMouse(plat::kDiMouseButton0 + 1, 0x80);
  // Screen position (500, 350) less the window origin (100, 50) is (400, 300), the middle of an
  // 800 by 600 client area, hence the normalised 0.5.
  plat::SetCursorPos(500, 350);
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"+271", "-271", "+271", "-271", "+272", "-272", "+274"}));
  EXPECT_FLOAT_EQ(mouse->Movement().x, 10.0f);
  EXPECT_FLOAT_EQ(mouse->Movement().y, -8.0f);
  EXPECT_FLOAT_EQ(mouse->Cursor().x, 400.0f);  // client coordinates
  EXPECT_FLOAT_EQ(mouse->GetNormalisedY(), 0.5f);

  // The step into inactivity lets the button go and puts the sticks at
  // rest; while inactive there is no movement and the cursor stays.
  heard.events.clear();
  manager.Update(16000, false);
  EXPECT_EQ(heard.events, std::vector<std::string>{"-274"});
  EXPECT_FLOAT_EQ(mouse->Cursor().x, 0.0f);
  plat::QueueDiMouse(plat::kDiMouseX, 7);
  plat::QueueDiMouse(plat::kDiMouseButton0, 0x80);
  plat::SetCursorPos(0, 0);
  manager.Update(16000, false);
  EXPECT_FLOAT_EQ(mouse->Movement().x, 0.0f);
  EXPECT_FLOAT_EQ(mouse->Cursor().x, 0.0f);
  // This position would normalise to 200 / 800 = 0.25 if it were read, so the 0.5 expected below
  // can only be the kept value.
  plat::SetCursorPos(300, 250);
  manager.Update(16000, false);
  EXPECT_FLOAT_EQ(mouse->Cursor().x, 0.0f);
  EXPECT_FLOAT_EQ(mouse->GetNormalisedX(), 0.5f) << "kept from the last active frame";
  EXPECT_EQ(heard.events, std::vector<std::string>{"-274"}) << "a press while inactive raises nothing";
  plat::SetCursorPos(0, 0);
  // A cursor left of the window normalises to (-1, -1).
  manager.Update(16000, true);
  EXPECT_FLOAT_EQ(mouse->GetNormalisedX(), -1.0f);
  EXPECT_FLOAT_EQ(mouse->GetNormalisedY(), -1.0f);
  // A failed read skips the frame.
  plat::QueueDiMouse(plat::kDiMouseX, 9);
  // The injected result fails one read only. The queued movement is not lost with it: the next
  // update delivers 9 times the sensitivity of 2, which is 18.
  plat::InjectDiResult("DiGetDeviceData", plat::kDiErrInputLost);
  manager.Update(16000, true);
  EXPECT_FLOAT_EQ(mouse->Movement().x, 0.0f);
  manager.Update(16000, true);
  EXPECT_FLOAT_EQ(mouse->Movement().x, 18.0f);
}

// Checks the path from scan code to virtual key, the filtering of repeats and the limit on items
// read in one update.
TEST_F(DirectInputTest, KeysArriveAsVirtualKeysWithTheirCodeAndRepeatsAreIgnored) {
  TPCDXInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, false, true), 0);
  TKeyboard* keyboard = manager.GetKeyboard();
  ASSERT_NE(keyboard, nullptr);
  Heard heard;
  int32_t extra = 0;
  manager.AddListener(&heard, &Heard::Note, kCodeAnyControl, 0x10, 0);
  // The second listener keeps the event's extra value, which is the scan code 0x11 behind the
  // virtual key 'W'.
  manager.AddListener(
      &extra, [](void* c, TInputEvent* e) { *static_cast<int32_t*>(c) = e->extra; }, 'W', 0x10, 1);
  plat::QueueDiKey(0x11, true);
  plat::QueueDiKey(0x11, true);  // the driver repeats
  plat::QueueDiKey(0x11, true);
  plat::QueueDiKey(0x54, true);  // no key
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, std::vector<std::string>{"+87"});
  EXPECT_EQ(extra, 0x11);
  EXPECT_TRUE(keyboard->IsPressed('W'));
  plat::QueueDiKey(0x11, false);
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"+87", "-87"}));
  // At most ten items a frame; the rest wait.
  for (int i = 0; i < 12; ++i) plat::QueueDiKey(0x1E, (i % 2) == 0);
  heard.events.clear();
  manager.Update(16000, true);
  EXPECT_EQ(heard.events.size(), 10u);
  manager.Update(16000, true);
  EXPECT_EQ(heard.events.size(), 12u);
}

// Both devices start at the shared level 0x0A and go to 0x15 when made exclusive; the keyboard is
// also switched back.
TEST_F(DirectInputTest, ExclusiveUseChangesTheCooperativeLevels) {
  TPCDXInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, false, true), 0);
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysMouse), 0x0Au);
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysKeyboard), 0x0Au);
  manager.SetMouseExclusive(true);
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysMouse), 0x15u);
  // DirectInput refuses a new cooperative level while a device is acquired, so the change needs
  // the device released first. This checks that it was acquired again afterwards, without which it
  // would deliver no input.
  EXPECT_TRUE(plat::DiIsAcquired(plat::kGuidSysMouse));
  manager.SetKeyboardExclusive(true);
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysKeyboard), 0x15u);
  manager.SetKeyboardExclusive(false);
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysKeyboard), 0x0Au);
}

// The program's input manager says whether the mouse is the game's (the
// title's "AcceptLbl" shows only while it is not).
TEST_F(DirectInputTest, TheCompositeReportsItsExclusiveMouse) {
  TPCInputManager composite;
  ASSERT_EQ(composite.Initialize(nullptr, false, true), 0);
  EXPECT_FALSE(composite.IsMouseExclusive());
  composite.SetMouseExclusive(true);
  EXPECT_TRUE(composite.IsMouseExclusive());
  // Reading the level from the device shows that the composite passed the request on and did not
  // merely remember a flag.
  EXPECT_EQ(plat::DiCooperativeLevelOf(plat::kGuidSysMouse), 0x15u);
  composite.SetMouseExclusive(false);
  EXPECT_FALSE(composite.IsMouseExclusive());
}

// An injected result applies to one call, so each block arranges its own failure. The inner scopes
// destroy their managers before the live device count is checked.
TEST_F(DirectInputTest, StartFailuresLeaveDevicesOut) {
  {
    plat::InjectDiResult("DiCreate", plat::kDiErrGeneric);
    TPCDXInputManager manager;
    EXPECT_EQ(manager.Initialize(nullptr, true, true), plat::kDiErrGeneric);
    EXPECT_EQ(manager.GetKeyboard(), nullptr);
    EXPECT_EQ(manager.GetMouse(), nullptr);
    EXPECT_TRUE(manager.Devices().empty());
  }
  {
    // The mouse sets its level before the keyboard does, so it alone meets the failure. Initialize
    // still returns 0, and the keyboard remains as the only device.
    plat::InjectDiResult("DiSetCooperativeLevel", plat::kDiErrGeneric);  // the mouse's
    TPCDXInputManager manager;
    EXPECT_EQ(manager.Initialize(nullptr, true, true), 0);
    EXPECT_EQ(manager.GetMouse(), nullptr);
    ASSERT_NE(manager.GetKeyboard(), nullptr);
    EXPECT_EQ(manager.Devices().size(), 1u);
    manager.Update(0, true);  // nothing polls the missing mouse
  }
  EXPECT_EQ(plat::DiLiveDeviceCount(), 0) << "every device released";
  plat::InjectDiResult("DiCreate", plat::kDiErrGeneric);
  TPCInputManager composite;
  // The composite answers -1 here, whereas the DirectInput manager hands back the failure code
  // itself.
  EXPECT_EQ(composite.Initialize(nullptr, true, true), -1);
}

TEST_F(DirectInputTest, ActionMapPadsAreFoundReadAndGivenForceFeedback) {
  plat::DiControllerInfo info;
  info.instance = kPadInstance;
  info.product = kPadProduct;
  info.actionMap = true;
  plat::AddDiController(info);
  plat::DiControllerInfo joystick = info;
  // A different instance id makes this a second device, so its type is the only reason left for
  // the count of one.
  joystick.instance.data1 = 2;
  joystick.type = 0x13;  // neither pad nor joystick
  plat::AddDiController(joystick);

  TPCDXInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, true, true), 0);
  ASSERT_EQ(manager.DirectInputPadCount(), 1);
  TDInputGamepad* pad = manager.DirectInputPad(0);
  EXPECT_EQ(pad->GetPadKind(), 2);
  EXPECT_EQ(manager.GetGamepad(0), pad);
  EXPECT_TRUE(plat::DiEffectOf(kPadInstance).exists);
  EXPECT_EQ(plat::DiCooperativeLevelOf(kPadInstance), 0x0Au);

  Heard heard;
  manager.AddListener(&heard, &Heard::Note, kCodeAnyControl, 0x01, 0);
  pad->SetEnabled(true);
  // The last number of an item is the value from the action table, which picks the control; the
  // middle one is its data. On the -100 to 100 axis range, 50 becomes 0.5. Data 0x80 and data 1
  // both count as a press, and 4500 on the hat presses two directions at once.
  plat::QueueDiControllerItem(kPadInstance, {0, 4500, 15});
  plat::QueueDiControllerItem(kPadInstance, {0, 50, 1});
  plat::QueueDiControllerItem(kPadInstance, {0, static_cast<uint32_t>(-5), 2});
  plat::QueueDiControllerItem(kPadInstance, {0, 0x80, 5});
  plat::QueueDiControllerItem(kPadInstance, {0, 1, 12});
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"+254", "+253", "~266", "~266", "+256", "+269"}));
  EXPECT_FLOAT_EQ(pad->LeftStick().x, 0.5f);
  EXPECT_FLOAT_EQ(pad->LeftStick().y, 0.0f) << "-0.05 settles to rest";
  EXPECT_FLOAT_EQ(pad->RightTrigger().value, 1.0f);
  heard.events.clear();
  plat::QueueDiControllerItem(kPadInstance, {0, 0xFFFF, 15});  // centred
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"-254", "-253"}));

  // Rumble: strengths times 10000 as direction, their length as magnitude.
  pad->AddRumble(0, 0.3f, 1.0f);
  pad->AddRumble(1, 0.4f, 1.0f);
  manager.Update(16000, true);
  const plat::DiEffectState effect = plat::DiEffectOf(kPadInstance);
  EXPECT_EQ(effect.directionX, 3000);
  EXPECT_EQ(effect.directionY, 4000);
  EXPECT_EQ(effect.magnitude, 5000);

  // A pad that XInput serves stays out.
  plat::SetWmiPnpDeviceIds({"HID\\VID_045E&PID_028E&IG_00\\7&1A2B", "USB\\VID_1234&PID_5678\\1"});
  manager.RescanPads();
  EXPECT_EQ(manager.DirectInputPadCount(), 0);
  EXPECT_FALSE(plat::DiEffectOf(kPadInstance).exists) << "the old pad released its effect";
  plat::SetWmiPnpDeviceIds({"USB\\VID_045E&PID_028E\\no-ig"});
  manager.RescanPads();
  EXPECT_EQ(manager.DirectInputPadCount(), 1);
}

TEST_F(DirectInputTest, XInputPadsConnectVibrateAndAreReadOnlyWhenEnabled) {
  // Leaving user 1 out shows that GetGamepad takes the user number, not a position among connected
  // pads, while the count covers connected users only.
  plat::SetXInputConnected(0, true);
  plat::SetXInputConnected(2, true);
  TXInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, true, true), 0);
  ASSERT_NE(manager.GetGamepad(0), nullptr);
  EXPECT_EQ(manager.GetGamepad(1), nullptr);
  ASSERT_NE(manager.GetGamepad(2), nullptr);
  EXPECT_EQ(manager.GetGamepadCount(), 2);
  Heard heard;
  manager.AddListener(&heard, &Heard::Note, kCodePadA, 0x05, 1);

  plat::XInputGamepadState state;
  state.buttons = 0x1000;  // A
  // Sticks are divided by 32768, so 16384 is exactly 0.5, and the vertical axis changes sign, so
  // -32768 reads as 1. The trigger is divided by 255: 51 gives 0.2, which is already enough to
  // count as pressed.
  state.thumbLX = 16384;
  state.thumbLY = -32768;
  state.rightTrigger = 51;
  plat::SetXInputPad(0, state);
  plat::SetXInputPad(2, state);
  TGamepad& pad0 = *manager.GetGamepad(0);
  TGamepad& pad2 = *manager.GetGamepad(2);
  pad0.SetEnabled(true);
  pad0.AddRumble(0, 0.5f, 1.0f);
  pad0.AddRumble(1, 0.3f, 1.0f);
  pad2.AddRumble(0, 1.0f, 1.0f);
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, std::vector<std::string>{"+256"}) << "user 2 is not enabled: not read";
  EXPECT_FLOAT_EQ(pad0.LeftStick().x, 0.5f);
  EXPECT_FLOAT_EQ(pad0.LeftStick().y, 1.0f);
  EXPECT_FLOAT_EQ(pad0.RightTrigger().value, 0.2f);
  EXPECT_TRUE(pad0.Button(kCodePadRightTrigger)->pressed);
  EXPECT_FALSE(pad2.Button(kCodePadA)->pressed);
  // Motor speeds are strength x 65535, truncated; an idle pad gets zero.
  ASSERT_FALSE(plat::XInputMotorHistory(0).empty());
  // 0.5 x 65535 is 32767.5 and 0.3 x 65535 is 19660.5; both lose their fraction. Pad 2 asked for
  // full strength but is not enabled, so its motor gets zero.
  EXPECT_EQ(plat::XInputMotorHistory(0).back().left, 32767);
  EXPECT_EQ(plat::XInputMotorHistory(0).back().right, 19660);
  ASSERT_FALSE(plat::XInputMotorHistory(2).empty());
  EXPECT_EQ(plat::XInputMotorHistory(2).back().left, 0);
  manager.SetRumbleEnabled(false);
  manager.Update(16000, true);
  EXPECT_EQ(plat::XInputMotorHistory(0).back().left, 0);

  // A user plugged in later is connected by the polling; one pulled out goes,
  // releasing what it held.
  plat::SetXInputConnected(1, true);
  manager.Update(16000, true);
  EXPECT_NE(manager.GetGamepad(1), nullptr);
  heard.events.clear();
  Heard releases;
  // The first listener uses mode 1 and hears presses only, so a second one in mode 2 is needed to
  // catch the release that comes with unplugging.
  manager.AddListener(&releases, &Heard::Note, kCodePadA, 0x01, 2);
  plat::SetXInputConnected(0, false);
  manager.Update(16000, true);
  EXPECT_EQ(manager.GetGamepad(0), nullptr);
  EXPECT_EQ(releases.events, std::vector<std::string>{"-256"});
  EXPECT_EQ(manager.GetGamepadCount(), 2);
  // Losing activity stops every motor once.
  manager.SetRumbleEnabled(true);
  // Two inactive updates must add a single entry to the history: the stop is sent on the change,
  // not on every inactive frame.
  const size_t before = plat::XInputMotorHistory(2).size();
  manager.Update(16000, false);
  manager.Update(16000, false);
  EXPECT_EQ(plat::XInputMotorHistory(2).size(), before + 1);
}

// A pad whose state stays the same from frame to frame is not set again, but
// buttons changed meanwhile by anything else (a focus loss, a listener) are.
TEST_F(DirectInputTest, XInputButtonsHeldAcrossFramesFollowEveryOtherChange) {
  plat::SetXInputConnected(0, true);
  TXInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, true, true), 0);
  TGamepad& pad = *manager.GetGamepad(0);
  pad.SetEnabled(true);
  Heard heard;
  // Presses and releases of A (a mode-0 listener also hears every stick).
  manager.AddListener(&heard, &Heard::Note, kCodePadA, 0x01, 1);
  manager.AddListener(&heard, &Heard::Note, kCodePadA, 0x01, 2);
  plat::XInputGamepadState state;
  state.buttons = 0x1000;  // A
  plat::SetXInputPad(0, state);
  for (int frame = 0; frame < 3; ++frame) manager.Update(16000, true);
  EXPECT_EQ(heard.events, std::vector<std::string>{"+256"});
  // The focus goes and comes back with A still held: pressed again.
  manager.Update(16000, false);
  manager.Update(16000, true);
  manager.Update(16000, true);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"+256", "-256", "+256"}));
  EXPECT_TRUE(pad.Button(kCodePadA)->pressed);

  // A listener that releases the button it hears about, while the pad still
  // holds it: the next frame presses it again.
  struct Releaser {
    TXInputManager* manager;
    TGamepad* pad;
    int calls = 0;
    static void OnPress(void* context, TInputEvent* event) {
      auto* self = static_cast<Releaser*>(context);
      if (event->kind != kInputPressed || ++self->calls > 1) return;
      self->manager->SetControlState(self->pad, self->pad->Button(kCodePadA), false);
    }
  } releaser{&manager, &pad};
  manager.AddListener(&releaser, &Releaser::OnPress, kCodePadB, 0x01, 1);
  heard.events.clear();
  state.buttons = 0x1000 | 0x2000;  // A and B
  plat::SetXInputPad(0, state);
  // B's press makes the listener release A, giving "-256". The pad state is then unchanged, yet
  // the second update has to press A again, and the third must add nothing.
  manager.Update(16000, true);
  EXPECT_FALSE(pad.Button(kCodePadA)->pressed);
  manager.Update(16000, true);
  manager.Update(16000, true);
  EXPECT_TRUE(pad.Button(kCodePadA)->pressed);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"-256", "+256"}));
}

}  // namespace
