/*
 * Checks the input layer's device, controller and XInput calls, the cursor mapping of windows, and
 * the call counter. State is set up through script calls such as QueueDiKey, InjectDiResult and
 * SetXInputPad, and the answers are then read back through the calls the program uses. Input
 * devices, windowing and the call log live outside the tests, so tests reset what they touch,
 * either in the fixture or by hand. Device tests follow a fixed order: create the interface,
 * create the device, set its format, acquire, then read. The threaded tests join their threads
 * before they check totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/CallLog.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace {

using namespace plat;

// Clears the log as well as the input state, because tests below compare exact call counts and an
// earlier test's calls would add to them. The second reset, in TearDown, keeps devices and pads
// from reaching tests that do not use this fixture.
class InputStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInput();
    CallLogClear();
  }
  void TearDown() override { ResetInput(); }
};

TEST_F(InputStandIn, DevicesFollowTheCallRulesAndStaleHandlesAreRefused) {
  DiInterface di = 0;
  EXPECT_EQ(DiCreate(0x0700, &di), kDiErrInvalidParam);
  ASSERT_EQ(DiCreate(0x0800, &di), kDiOk);
  DiDevice keyboard = 0;
  ASSERT_EQ(DiCreateDevice(di, kGuidSysKeyboard, &keyboard), kDiOk);
  EXPECT_EQ(DiSetDataFormat(keyboard, kDiFormatMouse), kDiErrInvalidParam);
  EXPECT_EQ(DiAcquire(keyboard), kDiErrInvalidParam) << "no format yet";
  ASSERT_EQ(DiSetDataFormat(keyboard, kDiFormatKeyboard), kDiOk);
  // One sharing and one place, never both of a pair.
  for (uint32_t bad : {0x00u, 0x03u, 0x02u, 0x0Eu})
    EXPECT_EQ(DiSetCooperativeLevel(keyboard, nullptr, bad), kDiErrInvalidParam) << bad;
  // 0x0A is 0x08 | 0x02, one bit from each pair. Of the refused values, 0x03 has both low bits,
  // 0x0E has both high ones and 0x02 has no high bit at all.
  ASSERT_EQ(DiSetCooperativeLevel(keyboard, nullptr, 0x0A), kDiOk);
  DiItem items[4];
  uint32_t count = 4;
  // The acquire check comes before the buffer check: the same call answers "not acquired" here and
  // "not ready" once the device is acquired but still has no buffer.
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiErrNotAcquired);
  ASSERT_EQ(DiAcquire(keyboard), kDiOk);
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiErrNotReady) << "buffered data needs a buffer";
  DiSetBufferSize(keyboard, 16);
  // Queues presses of 0x10 to 0x15. With room for four, the read hands out the oldest four, so
  // items[3] is 0x13, and 0x14 and 0x15 stay queued.
  for (int i = 0; i < 6; ++i) QueueDiKey(static_cast<uint8_t>(0x10 + i), true);
  count = 4;
  ASSERT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(items[3].offset, 0x13u);
  EXPECT_EQ(items[0].value, 0x80u);
  uint8_t state[256] = {};
  ASSERT_EQ(DiGetDeviceState(keyboard, state, 256), kDiOk);
  // Key 0x15 reads as down although its buffered item has not been taken yet: the state does not
  // wait for the buffered reads.
  EXPECT_EQ(state[0x15], 0x80);
  EXPECT_EQ(DiGetDeviceState(keyboard, state, 255), kDiErrInvalidParam);

  // Injected results hit the next calls of that name, then stop.
  InjectDiResult("DiPoll", kDiErrInputLost, 2);
  EXPECT_EQ(DiPoll(keyboard), kDiErrInputLost);
  EXPECT_EQ(DiPoll(keyboard), kDiErrInputLost);
  // Accepts any non-negative result, since a poll that succeeds may answer kDiFalse as well as
  // kDiOk.
  EXPECT_GE(DiPoll(keyboard), 0);
  // The two injected failures count as calls too, which makes three with the normal one.
  EXPECT_EQ(CallLogCountOf("DiPoll"), 3);
  EXPECT_EQ(CallLogFind("DiPoll"), -1) << "per-frame calls are only counted";
  EXPECT_GE(CallLogFind("DiCreateDevice"), 0);

  DiReleaseDevice(keyboard);
  EXPECT_EQ(DiAcquire(keyboard), kDiErrInvalidParam);
  DiDevice none = 0;
  EXPECT_EQ(DiCreateDevice(di + 1000, kGuidSysMouse, &none), kDiErrInvalidParam);
  // The keyboard was released and the create on an unknown interface failed, so neither may leave
  // a device behind.
  EXPECT_EQ(DiLiveDeviceCount(), 0);
}

TEST_F(InputStandIn, ControllersComeAndGo) {
  const Guid pad = {7, 7, 7, {7}};
  DiInterface di = 0;
  ASSERT_EQ(DiCreate(0x0800, &di), kDiOk);
  DiDevice device = 0;
  EXPECT_EQ(DiCreateDevice(di, pad, &device), kDiErrClassNotRegistered);
  DiControllerInfo info;
  info.instance = pad;
  info.attached = false;
  AddDiController(info);
  // Being known is not enough: a controller added as detached is refused with the same code as one
  // never added.
  EXPECT_EQ(DiCreateDevice(di, pad, &device), kDiErrClassNotRegistered);
  SetDiControllerAttached(pad, true);
  ASSERT_EQ(DiCreateDevice(di, pad, &device), kDiOk);
  int32_t deadZone = 0;
  EXPECT_EQ(DiGetDeadZone(device, &deadZone), kDiErrUnsupported);
  ASSERT_EQ(DiSetDataFormat(device, kDiFormatJoystick2), kDiOk);
  ASSERT_EQ(DiAcquire(device), kDiOk);
  SetDiControllerAttached(pad, false);
  uint8_t state[kDiJoystickStateSize];
  // The code depends on the moment: a device unplugged while acquired reports lost input, and
  // acquiring it after an unacquire reports that it is unplugged.
  EXPECT_EQ(DiGetDeviceState(device, state, sizeof(state)), kDiErrInputLost);
  DiUnacquire(device);
  EXPECT_EQ(DiAcquire(device), kDiErrUnplugged);
  // No action map unless the controller answers one.
  int found = 0;
  uint8_t format[kDiActionFormatSize] = {0x48, 0x01};
  // Plugged in again first, so that an empty enumeration cannot be put down to a missing
  // controller. The callback raises found for each device offered, so 0 means it was never called.
  SetDiControllerAttached(pad, true);
  DiEnumDevicesBySemantics(
      di, format, [](void* c, const DiDeviceInstance&) { return ++*static_cast<int*>(c) > 0; }, &found);
  EXPECT_EQ(found, 0);
}

TEST_F(InputStandIn, XInputUsersConnectAndKeepABoundedMotorHistory) {
  XInputState state;
  EXPECT_EQ(XInputGetState(0, &state), kXInputNotConnected);
  // Index 4 gets the plain "not connected" answer, not an error code of its own.
  EXPECT_EQ(XInputGetState(4, &state), kXInputNotConnected);
  SetXInputConnected(3, true);
  XInputGamepadState pad;
  pad.buttons = 0x1000;
  SetXInputPad(3, pad);
  ASSERT_EQ(XInputGetState(3, &state), kXInputOk);
  EXPECT_EQ(state.gamepad.buttons, 0x1000);
  // Sends speeds 0 to 99. A history of 64 that drops its oldest entries then holds 36 to 99.
  for (uint16_t i = 0; i < 100; ++i) XInputSetState(3, XInputMotors{i, 0});
  const std::vector<XInputMotors> history = XInputMotorHistory(3);
  ASSERT_EQ(history.size(), 64u);
  EXPECT_EQ(history.back().left, 99);
  EXPECT_EQ(XInputSetState(1, XInputMotors{}), kXInputNotConnected);
  // One successful read of this user was made above. The 100 motor calls and the reads of other
  // users do not add to its count.
  EXPECT_EQ(XInputReadCount(3), 1);
}

TEST(WindowCursor, ScreenToClientIsRelativeToTheWindow) {
  ResetWindowing();
  RegisterWindowClass(
      "cursor", 0, [](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 0; }, 0);
  WindowHandle window = CreateWindow(0, "cursor", "", kWsPopup, 100, 40, 320, 200, nullptr);
  SetCursorPos(150, 20);
  Point point;
  ASSERT_TRUE(GetCursorPos(&point));
  ASSERT_TRUE(ScreenToClient(window, &point));
  // The window's corner is at (100, 40), so the cursor at (150, 20) maps to (50, -20). A point
  // above or left of the window gives negative values, not a failure.
  EXPECT_EQ(point.x, 50);
  EXPECT_EQ(point.y, -20);
  Point far{INT32_MIN, 0};
  // The difference INT32_MIN - (INT32_MAX - 10) does not fit in 32 bits. Wrapped it would come out
  // as 11, a believable but wrong position.
  MoveWindow(window, INT32_MAX - 10, 0, 5, 5, false);
  ASSERT_TRUE(ScreenToClient(window, &far));
  EXPECT_EQ(far.x, INT32_MIN) << "pinned, not wrapped";
  EXPECT_FALSE(ScreenToClient(nullptr, &point));
  ResetWindowing();
}

// A device polled every frame with nothing queued, or acquired again while
// acquired, answers without the lock; whatever changes its answer (items
// queued, an injection, acquiring, releasing, unplugging) is seen by the next
// call.
TEST_F(InputStandIn, QuietDevicesSeeEveryChangeAtTheNextCall) {
  DiInterface di = 0;
  ASSERT_EQ(DiCreate(0x0800, &di), kDiOk);
  DiDevice keyboard = 0;
  ASSERT_EQ(DiCreateDevice(di, kGuidSysKeyboard, &keyboard), kDiOk);
  ASSERT_EQ(DiSetDataFormat(keyboard, kDiFormatKeyboard), kDiOk);
  ASSERT_EQ(DiSetBufferSize(keyboard, 16), kDiOk);
  DiItem items[4];
  uint32_t count = 4;
  EXPECT_EQ(DiPoll(keyboard), kDiErrNotAcquired);
  // Asked twice on purpose: the repeat may be answered by the quick path, and must agree with the
  // first.
  EXPECT_EQ(DiPoll(keyboard), kDiErrNotAcquired);
  ASSERT_EQ(DiAcquire(keyboard), kDiOk);
  EXPECT_EQ(DiAcquire(keyboard), kDiFalse);
  EXPECT_EQ(DiAcquire(keyboard), kDiFalse);
  EXPECT_EQ(DiPoll(keyboard), kDiFalse);
  for (int i = 0; i < 2; ++i) {
    // The count is room on the way in and items read on the way out, so it has to be set again
    // before each read.
    count = 4;
    EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
    EXPECT_EQ(count, 0u);
  }
  QueueDiKey(0x11, true);
  QueueDiKey(0x11, false);
  // A read without room takes nothing and leaves the items for the next.
  count = 0;
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
  EXPECT_EQ(count, 0u);
  count = 4;
  ASSERT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(items[1].value, 0u);
  count = 4;
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
  EXPECT_EQ(count, 0u);
  InjectDiResult("DiGetDeviceData", kDiErrInputLost);
  count = 4;
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiErrInputLost);
  count = 4;
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiOk);
  InjectDiResult("DiPoll", kDiErrNotReady);
  EXPECT_EQ(DiPoll(keyboard), kDiErrNotReady);
  EXPECT_EQ(DiPoll(keyboard), kDiFalse);
  InjectDiResult("DiAcquire", kDiErrOtherAppHasPrio);
  EXPECT_EQ(DiAcquire(keyboard), kDiErrOtherAppHasPrio);
  // The injected refusal replaced one answer but did not undo the acquisition, hence kDiFalse and
  // not kDiOk.
  EXPECT_EQ(DiAcquire(keyboard), kDiFalse);
  DiUnacquire(keyboard);
  EXPECT_EQ(DiPoll(keyboard), kDiErrNotAcquired);
  EXPECT_EQ(DiAcquire(keyboard), kDiOk) << "acquired again after the unacquire";
  DiUnacquire(keyboard);
  count = 4;
  EXPECT_EQ(DiGetDeviceData(keyboard, items, &count), kDiErrNotAcquired);
  DiReleaseDevice(keyboard);
  EXPECT_EQ(DiPoll(keyboard), kDiErrInvalidParam);
  // The seven include the polls that failed, even the one on the released handle.
  EXPECT_EQ(CallLogCountOf("DiPoll"), 7) << "answered without the lock, still counted";
  EXPECT_EQ(CallLogCountOf("DiGetDeviceData"), 8);
  EXPECT_EQ(CallLogCountOf("DiAcquire"), 6);

  const Guid pad = {7, 7, 7, {7}};
  DiControllerInfo info;
  info.instance = pad;
  AddDiController(info);
  DiDevice device = 0;
  ASSERT_EQ(DiCreateDevice(di, pad, &device), kDiOk);
  ASSERT_EQ(DiSetDataFormat(device, kDiFormatJoystick2), kDiOk);
  ASSERT_EQ(DiAcquire(device), kDiOk);
  EXPECT_EQ(DiAcquire(device), kDiFalse);
  EXPECT_EQ(DiPoll(device), kDiFalse);
  SetDiControllerAttached(pad, false);
  EXPECT_EQ(DiPoll(device), kDiErrInputLost);
  // No unacquire comes between here: once the controller is unplugged, a device that was acquired
  // no longer gets the "already acquired" answer.
  EXPECT_EQ(DiAcquire(device), kDiErrUnplugged);
}

// The script fills pads from a test thread while the program reads them: a
// read never mixes two states, and the motor history read meanwhile is the
// last speeds set, in order.
TEST(ThreadedInputStandIn, PadStatesAreReadWholeWhileTheScriptWritesThem) {
  ResetInput();
  SetXInputConnected(0, true);
  // Derives each field from one number, so a reader can rebuild the whole pad from its buttons and
  // notice bytes left over from another state.
  const auto padOf = [](uint16_t v) {
    XInputGamepadState pad;
    pad.buttons = v;
    pad.leftTrigger = static_cast<uint8_t>(v);
    pad.rightTrigger = static_cast<uint8_t>(v >> 8);
    pad.thumbLX = static_cast<int16_t>(v);
    pad.thumbLY = static_cast<int16_t>(~v);
    pad.thumbRX = static_cast<int16_t>(v);
    pad.thumbRY = static_cast<int16_t>(~v);
    return pad;
  };
  // Set before the thread starts, as the first read must already fit the pattern: padOf(0) has
  // thumbLY at -1, so an all-zero pad would count as torn.
  SetXInputPad(0, padOf(0));
  std::atomic<bool> done{false};
  std::thread script([&] {
    for (uint16_t v = 1; v <= 20000; ++v) {
      SetXInputPad(0, padOf(v));
      if (v % 64 != 0) continue;
      const std::vector<XInputMotors> history = XInputMotorHistory(0);
      EXPECT_LE(history.size(), 64u);
      // The reading loop sends speeds 1, 2, 3 and so on, so neighbours differ by one. The cast
      // lets 65535 be followed by 0, and starting at 1 skips an empty history.
      for (size_t i = 1; i < history.size(); ++i)
        if (history[i].left != static_cast<uint16_t>(history[i - 1].left + 1)) {
          ADD_FAILURE() << "history out of order at " << i;
          break;
        }
    }
    done = true;
  });
  int32_t reads = 0;
  int32_t torn = 0;
  uint16_t last = 0;
  // At least one read, however soon the script ends.
  do {
    XInputState state;
    ASSERT_EQ(XInputGetState(0, &state), kXInputOk);
    ++reads;
    const XInputGamepadState expected = padOf(state.gamepad.buttons);
    if (std::memcmp(&expected, &state.gamepad, sizeof(expected)) != 0) ++torn;
    last = state.gamepad.buttons;
    XInputSetState(0, XInputMotors{static_cast<uint16_t>(reads), 0});
  } while (!done.load());
  // Joined before the totals are checked, and before done and padOf, which the thread uses by
  // reference, go out of scope.
  script.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads, the last of state " << last;
  EXPECT_EQ(XInputReadCount(0), reads);
  const std::vector<XInputMotors> history = XInputMotorHistory(0);
  // A short run may make fewer than 64 reads, and each read sent one motor speed, so the expected
  // size is the smaller number.
  ASSERT_EQ(history.size(), std::min<size_t>(64, static_cast<size_t>(reads)));
  EXPECT_EQ(history.back().left, static_cast<uint16_t>(reads));
  ResetInput();
  EXPECT_TRUE(XInputMotorHistory(0).empty()) << "a reset forgets the history";
}

TEST(ThreadedCallLog, CountsFromManyThreadsAddUpAndClearToZero) {
  CallLogClear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) CallLogCount("ThreadedCallLog.Count");
    });
  for (std::thread& thread : threads) thread.join();
  // Four threads of 10000 counts each. All have been joined, so a count kept only while its thread
  // lives would be missing here.
  EXPECT_EQ(CallLogCountOf("ThreadedCallLog.Count"), 40000) << "ended threads' counts stay";
  CallLogClear();
  EXPECT_EQ(CallLogCountOf("ThreadedCallLog.Count"), 0);
  // The same text at another address is the same name.
  static const char kSameText[] = "ThreadedCallLog.Count";
  CallLogCount(kSameText);
  CallLogCount("ThreadedCallLog.Count");
  // One count came through each pointer. Names are compared by text, so both land in the same
  // total.
  EXPECT_EQ(CallLogCountOf("ThreadedCallLog.Count"), 2);
  CallLogClear();
}

}  // namespace
