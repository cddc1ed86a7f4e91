/*
 * Computes one turning step from a state the caller keeps, and holds nothing between calls. The
 * signed angle to the target picks the direction of the rate, the optional cap limits it, and the
 * rate times the elapsed time decides how far the facing moves.
 */
#include "game/Entity/Values/TurnStep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool IsFinite(const TEVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

TTurnStep TurnTowardDirection(const TTurnState& state, float elapsed) {
  const TEVector2& current = state.current;
  const TEVector2& target = state.target;
  if (!IsFinite(current) || !IsFinite(target)) return {IsFinite(target) ? target : current, 0.0f};
  const float pi = std::numbers::pi_v<float>;
  const float dot = current.x * target.x + current.y * target.y;
  // Rounding can push the dot product of unit vectors just past 1 or -1, where acos would give
  // NaN.
  const float angle = dot > 1.0f ? 0.0f : dot < -1.0f ? pi : std::acos(dot);
  // Facing (0, 1) with target (-1, 0), the angle is pi/2 and the cross term -1, so 3pi/2 is
  // wrapped to -pi/2.
  float signedAngle = current.y * target.x - target.y * current.x < 0.0f ? 2.0f * pi - angle : angle;
  if (signedAngle > pi) signedAngle -= 2.0f * pi;

  const float step = state.acceleration * elapsed;
  float rate = 0.0f;
  if (signedAngle > 0.0f) rate = state.instant ? state.maxRate : std::min(state.rate + step, state.maxRate);
  else if (signedAngle < 0.0f) rate = state.instant ? -state.maxRate : std::max(state.rate - step, -state.maxRate);
  if (state.capFactor != -1.0f) {
    // With factor 2, base 0.1 and 0.5 radians left, the cap is 1.1 radians per second.
    const float cap = std::fabs(signedAngle) * state.capFactor + state.capBase;
    if (std::fabs(rate) > cap) rate = rate < 0.0f ? -cap : cap;
  }
  if (!std::isfinite(rate)) rate = 0.0f;

  const float turn = std::fabs(elapsed * rate);
  TEVector2 direction = target;
  // When the turn covers the remaining angle the result is exactly the target, so it does not
  // overshoot.
  if (angle > turn) ClampDirectionToAngle2D(&direction, current, turn);
  return {direction, rate};
}
