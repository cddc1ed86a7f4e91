// Held-input repeat on the widget manager's timing: one step at the press,
// one when the repeat delay has passed, then one per repeat interval.
#pragma once
#include <cstdint>

class TintManager;

class TintInputRepeat {
 public:
  // The press: one step.
  int32_t Press();
  void Release() { held_ = false; }
  bool IsHeld() const { return held_; }
  // The steps due after `elapsed` more microseconds of holding.
  int32_t Advance(int64_t elapsed, const TintManager& manager);

 private:
  bool held_ = false;
  bool repeating_ = false;
  int64_t held_time_ = 0;
};
