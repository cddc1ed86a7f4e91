/*
 * Shakes a drawn model with decaying sine offsets that are summed into one translation. Starting
 * fills slots, the update turns elapsed time into offsets, and the transform only reads them, so
 * it shows the state of the last update. Start and update must take their times from the same
 * clock.
 */
#include "game/Grid/HitWobble.h"

#include <cmath>

#include "base/Math/ERandom.h"

namespace {

float Seconds(int64_t microseconds) { return static_cast<float>(static_cast<double>(microseconds) * 0.000001); }

void StartSlot(THitWobbleSlot* slot, int64_t now, const TEVector3& hitDirection) {
  slot->startTime = Seconds(now);
  slot->scatter.x = RandomUnit() - 0.5f;
  slot->scatter.y = RandomUnit() - 0.5f;
  slot->scatter.z = RandomUnit() - 0.5f;
  TEVector3 direction = {slot->scatter.x + hitDirection.x, slot->scatter.y + hitDirection.y,
                         slot->scatter.z + hitDirection.z};
  NormalizeVector3(&direction);
  slot->direction = {direction.x * 2.0f, direction.y * 2.0f, direction.z * 2.0f};
  slot->offset = {0.0f, 0.0f, 0.0f};
  slot->active = 1;
}

}  // namespace

void StartHitWobble(THitWobble* wobble, int64_t now, const TEVector3& hitDirection) {
  // The count is drawn first and each slot takes three draws, so a hit uses four or seven numbers
  // of the generator.
  const int32_t count = 2.0f * RandomUnit() >= 1.0f ? 2 : 1;
  for (int32_t i = 0; i < count; ++i) StartSlot(&wobble->slots[i], now, hitDirection);
}

void UpdateHitWobble(THitWobble* wobble, int64_t now) {
  const float seconds = Seconds(now);
  for (THitWobbleSlot& slot : wobble->slots) {
    if (!slot.active) continue;
    const float t = seconds - slot.startTime;
    if (t < 0.0f) continue;
    // The swing fades to zero at t = 0.5. At t = 0.25 the factor is sin(15) x 0.01 x 0.5, about
    // 0.0033, which the direction of length 2 doubles.
    const float amplitude = std::sin(60.0f * t) * 0.01f * (1.0f - 2.0f * t);
    slot.offset = {slot.direction.x * amplitude, slot.direction.y * amplitude, slot.direction.z * amplitude};
    if (t >= THitWobble::kDuration) slot.active = 0;
  }
}

TEMatrix4x4 GetHitWobbleTransform(const THitWobble& wobble) {
  TEMatrix4x4 m = IdentityMatrix();
  for (const THitWobbleSlot& slot : wobble.slots)
    if (slot.active) {
      m.m[3][0] += slot.offset.x;
      m.m[3][1] += slot.offset.y;
      m.m[3][2] += slot.offset.z;
    }
  return m;
}

void StopHitWobble(THitWobble* wobble) {
  for (THitWobbleSlot& slot : wobble->slots) slot.active = 0;
}
