#include <gtest/gtest.h>

#include <string>

#include "input/InputManager.h"

namespace {

struct Seen {
  std::string order;
};

void HandlerA(void* owner, const TInputEvent&) { static_cast<Seen*>(owner)->order += "A"; }
void HandlerB(void* owner, const TInputEvent&) { static_cast<Seen*>(owner)->order += "B"; }
void HandlerC(void* owner, const TInputEvent&) { static_cast<Seen*>(owner)->order += "C"; }

TEST(InputManager, EventsReachMatchingMasksByPriorityThenRegistrationOrder) {
  TInputManager manager;
  Seen seen;
  manager.RegisterCallback(&seen, &HandlerA, 100, kInputDeviceKeyboard);
  const int32_t b = manager.RegisterCallback(&seen, &HandlerB, 251, kInputDeviceKeyboard | kInputDeviceMouse);
  manager.RegisterCallback(&seen, &HandlerC, 251, kInputDeviceKeyboard);

  TInputEvent key;
  key.deviceMask = kInputDeviceKeyboard;
  manager.Dispatch(key);
  EXPECT_EQ(seen.order, "BCA");

  seen.order.clear();
  TInputEvent click;
  click.deviceMask = kInputDeviceMouse;
  manager.Dispatch(click);
  EXPECT_EQ(seen.order, "B");

  seen.order.clear();
  manager.Unregister(b);
  manager.Unregister(b);  // a second time changes nothing
  manager.Dispatch(key);
  EXPECT_EQ(seen.order, "CA");
  EXPECT_EQ(manager.GetRegistrationCount(), 2);
}

TEST(InputKeyboard, ModifierMaskFollowsEitherKeyOfEachPair) {
  EXPECT_EQ(GetModifierMask(nullptr), 0);
  TKeyboard keyboard;
  EXPECT_EQ(GetModifierMask(&keyboard), 0);
  const struct {
    int32_t key;
    int32_t mask;
  } cases[] = {{0xA0, 1}, {0xA1, 1}, {0xA4, 2}, {0xA5, 2}, {0xA2, 4}, {0xA3, 4}, {0x10, 0}, {'A', 0}};
  for (const auto& c : cases) {
    keyboard.SetKeyState(c.key, true);
    EXPECT_EQ(GetModifierMask(&keyboard), c.mask) << c.key;
    keyboard.SetKeyState(c.key, false);
  }
  keyboard.SetKeyState(0xA1, true);
  keyboard.SetKeyState(0xA5, true);
  keyboard.SetKeyState(0xA2, true);
  EXPECT_EQ(GetModifierMask(&keyboard), 7);
  // Codes outside the table change nothing.
  keyboard.SetKeyState(-1, true);
  keyboard.SetKeyState(65535, true);
  EXPECT_FALSE(keyboard.IsPressed(-1));
  EXPECT_FALSE(keyboard.IsPressed(65535));
  EXPECT_FALSE(keyboard.IsPressed(65534));
}

}  // namespace
