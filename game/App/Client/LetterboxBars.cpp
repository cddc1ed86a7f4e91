/*
 * Eases two bar heights towards clamped targets and fills them as rectangles of the device's
 * viewport. SetTargets already cuts a bar that stands above its target, so Advance normally only
 * has growth left to do, and Draw reads the heights without changing them.
 */
#include "game/App/Client/LetterboxBars.h"

#include <algorithm>
#include <cmath>

#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"

namespace {

// The finite test comes first because std::clamp would hand a NaN straight back.
float Clamped(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

void Follow(float* current, float target, float step) {
  if (*current == target) return;
  *current = target > *current ? std::min(*current + step, target) : std::max(*current - step, 0.0f);
}

}  // namespace

void TLetterboxBars::SetTargets(float topValue, float bottomValue) {
  topTarget = Clamped(topValue);
  bottomTarget = Clamped(bottomValue);
  top = std::min(top, topTarget);
  bottom = std::min(bottom, bottomTarget);
}

void TLetterboxBars::Advance(int64_t elapsed) {
  // Elapsed is in microseconds and a negative one counts as 0. At the default rate 1000 us give
  // 1000 x 0.000001 x 1000 = 1.0, a full viewport height.
  const float step = static_cast<float>(static_cast<double>(elapsed > 0 ? elapsed : 0) * 0.000001 * rate);
  Follow(&top, topTarget, step);
  Follow(&bottom, bottomTarget, step);
}

void TLetterboxBars::Draw(TREDevice* device) const {
  if (!device) return;
  const int32_t width = device->viewport.right - device->viewport.left;
  const int32_t height = device->viewport.bottom - device->viewport.top;
  if (top > 0.0f) device->FillRectangle(TRERect{0, 0, width, static_cast<int32_t>(height * top)}, colour);
  if (bottom > 0.0f)
    device->FillRectangle(TRERect{0, static_cast<int32_t>(height * (1.0f - bottom)), width, height}, colour);
}
