// The hit wobble of object images: when a damageable object or a siege
// tower is hit, its drawn model shakes briefly along a randomised direction
// around the hit direction. Three oscillator slots kept by the image; only
// the transform used for drawing changes, never the simulated object.
//
// Main thread (image side): the draws come from the calling thread's
// generator.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"

struct THitWobbleSlot {
  uint8_t active = 0;
  float startTime = 0.0f;                        // seconds
  TEVector3 direction = {0.0f, 0.0f, 0.0f};      // length 2
  TEVector3 offset = {0.0f, 0.0f, 0.0f};         // current displacement
  TEVector3 scatter = {0.0f, 0.0f, 0.0f};        // the random part of the direction (kept, not used)
};

struct THitWobble {
  static constexpr int32_t kSlotCount = 3;
  // Seconds an oscillation lasts.
  static constexpr float kDuration = 0.5f;
  THitWobbleSlot slots[kSlotCount];
};

// Starts slot 0, and with an even chance slot 1 too, at the time (µs) along
// the hit direction; a running oscillation in them is replaced.
void StartHitWobble(THitWobble* wobble, int64_t now, const TEVector3& hitDirection);
// Each active slot's offset: sin(60 t) x 0.01 x (1 - 2 t) times its
// direction, t the seconds since its start; inactive from t = 0.5 on.
void UpdateHitWobble(THitWobble* wobble, int64_t now);
// The identity, translated by the sum of the active slots' offsets.
TEMatrix4x4 GetHitWobbleTransform(const THitWobble& wobble);
void StopHitWobble(THitWobble* wobble);
