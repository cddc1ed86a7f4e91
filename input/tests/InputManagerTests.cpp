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

}  // namespace
