// The turn step: rate per side of the target, acceleration, the instant jump,
// the cap near the target and directions that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/Entity/Values/TurnStep.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Leaves the rate, the instant flag and the cap at their defaults, so a case starts from rest with
// acceleration 2 and a maximum of 3.
TTurnState State(TEVector2 current, TEVector2 target) {
  TTurnState state;
  state.acceleration = 2.0f;
  state.maxRate = 3.0f;
  state.current = current;
  state.target = target;
  return state;
}

TEST(TurnStep, RatesAccelerateTowardTheTargetsSideUpToTheMaximum) {
  const TEVector2 x{1.0f, 0.0f}, z{0.0f, 1.0f};
  const struct {
    const char* name;
    TTurnState state;
    float elapsed;
    // From rest, half a second at acceleration 2 gives 1. The sign tells the side: from z to x is
    // positive, from x to z negative, and an exactly opposite target, which has no nearer side,
    // counts as positive.
    float rate;
  } cases[] = {
      {"equal", State(x, x), 0.5f, 0.0f},
      {"opposite turns positive", State(x, {-1.0f, 0.0f}), 0.5f, 1.0f},
      {"positive side", State(z, x), 0.5f, 1.0f},
      {"negative side", State(x, z), 0.5f, -1.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.rate, TurnTowardDirection(c.state, c.elapsed).rate) << c.name;

  TTurnState fast = State(z, x);
  // 2.5 plus 2 * 0.5 would be 3.5, so the result shows the limit at work.
  fast.rate = 2.5f;
  EXPECT_FLOAT_EQ(3.0f, TurnTowardDirection(fast, 0.5f).rate) << "at most the maximum";
  // In 0.01 s acceleration alone would reach only 0.02, so a rate of 3 means that it was bypassed.
  fast.instant = 1;
  fast.rate = 0.0f;
  EXPECT_FLOAT_EQ(3.0f, TurnTowardDirection(fast, 0.01f).rate) << "instant: the maximum at once";
  TTurnState back = State(x, z);
  back.instant = 1;
  EXPECT_FLOAT_EQ(-3.0f, TurnTowardDirection(back, 0.01f).rate);
  // Capped: a quarter turn times 0.5 plus 0.1.
  fast.capFactor = 0.5f;
  // The remaining angle is pi / 2, so the cap is about 0.785 + 0.1 = 0.885, well under the maximum
  // of 3.
  fast.capBase = 0.1f;
  EXPECT_NEAR(kPi / 4.0f + 0.1f, TurnTowardDirection(fast, 0.01f).rate, 1e-5f);
}

TEST(TurnStep, TheDirectionTurnsByTheStepsAngleOrReachesTheTarget) {
  const TEVector2 x{1.0f, 0.0f}, z{0.0f, 1.0f};
  TTurnState state = State(z, x);
  state.instant = 1;
  const TTurnStep partial = TurnTowardDirection(state, 0.1f);  // 0.3 rad of a quarter turn
  // The arc cosine gives the size of the turn but not its side; the check on x below settles that
  // it went toward the target.
  EXPECT_NEAR(std::acos(partial.direction.x * z.x + partial.direction.y * z.y), 0.3f, 1e-4f);
  EXPECT_GT(partial.direction.x, 0.0f);
  // A full second at 3 rad/s exceeds the quarter turn of about 1.57 rad, so the step ends on the
  // target instead of passing it.
  const TTurnStep whole = TurnTowardDirection(state, 1.0f);
  EXPECT_FLOAT_EQ(1.0f, whole.direction.x);
  EXPECT_FLOAT_EQ(0.0f, whole.direction.y);
  const TTurnStep same = TurnTowardDirection(State(x, x), 1.0f);
  EXPECT_FLOAT_EQ(1.0f, same.direction.x);
}

TEST(TurnStep, DirectionsThatAreNotNumbersStopTheTurn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TTurnState state = State({nan, 0.0f}, {0.0f, 1.0f});
  // A rate already under way, so the zero expected below proves that the step resets it.
  state.rate = 2.0f;
  TTurnStep step = TurnTowardDirection(state, 0.5f);
  EXPECT_EQ(0.0f, step.rate);
  EXPECT_EQ(0.0f, step.direction.x);
  // With an unusable current direction the step answers the target; in the second half, where the
  // target is unusable, it keeps the current one.
  EXPECT_EQ(1.0f, step.direction.y);
  state = State({1.0f, 0.0f}, {0.0f, nan});
  step = TurnTowardDirection(state, 0.5f);
  EXPECT_EQ(0.0f, step.rate);
  EXPECT_EQ(1.0f, step.direction.x) << "the facing stays a number";
}

}  // namespace
