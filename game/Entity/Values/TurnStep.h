// One time step of turning a facing direction in the ground plane toward a
// target direction, with a turn rate that accelerates up to a maximum and may
// be capped near the target.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

struct TTurnState {
  float acceleration = 0.0f;  // change of the rate per second
  float maxRate = 0.0f;       // radians per second
  TEVector2 current{0.0f, 0.0f};  // facing (x, z), unit length
  TEVector2 target{0.0f, 0.0f};   // wanted direction (x, z), unit length
  float rate = 0.0f;              // signed rate of the previous step
  float capFactor = -1.0f;        // -1: no cap; else cap = |angle| * factor + base
  float capBase = 0.0f;
  uint8_t instant = 0;  // nonzero: the rate jumps to the maximum at once
};

struct TTurnStep {
  TEVector2 direction;
  float rate;
};

// The new direction and signed rate after `elapsed` seconds. Positive turns
// go toward the target's side where current.z * target.x - target.z *
// current.x is not negative; opposite directions turn positive. A direction
// that is not a number gives rate 0 and the target (or, when the target is
// not a number, the current direction).
TTurnStep TurnTowardDirection(const TTurnState& state, float elapsed);
