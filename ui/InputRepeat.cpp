/*
 * Turns the time an input is held into whole repeat steps, carrying the remainder in held_time_ to
 * the next call.
 */
#include "ui/InputRepeat.h"

#include "ui/WidgetManager.h"

int32_t TintInputRepeat::Press() {
  held_ = true;
  repeating_ = false;
  held_time_ = 0;
  return 1;
}

int32_t TintInputRepeat::Advance(int64_t elapsed, const TintManager& manager) {
  if (!held_ || elapsed <= 0) return 0;
  held_time_ += elapsed;
  int32_t steps = 0;
  if (!repeating_) {
    const int64_t delay = manager.GetRepeatDelay() > 0 ? manager.GetRepeatDelay() : 0;
    if (held_time_ < delay) return 0;
    held_time_ -= delay;
    repeating_ = true;
    ++steps;
  }
  const int64_t interval = manager.GetRepeatInterval();
  // An interval of no length repeats once a frame.
  if (interval <= 0) return steps + (steps == 0 ? 1 : 0);
  // With 250 held and an interval of 100, two steps are due and 50 stays; steps beyond 1000 are
  // dropped, not carried over.
  const int64_t more = held_time_ / interval;
  held_time_ -= more * interval;
  return steps + static_cast<int32_t>(more > 1000 ? 1000 : more);
}
