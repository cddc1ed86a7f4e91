// The launch solver: the arcs against the textbook forms, the fallbacks, the
// clamps, the scatter and the spread with a scripted generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Entity/Values/LaunchSolver.h"

namespace launch_solver_tests {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A scripted generator: hands out the values in order, then 0.5.
std::vector<float> g_draws;
size_t g_drawn = 0;
// Passed to the solver as a plain function, so its state lives in globals and Script has to run
// before a test relies on the draws. Past the end it returns 0.5, the middle draw that adds no
// turn, and still counts, so g_drawn shows every call.
float ScriptedUnit() {
  const float value = g_drawn < g_draws.size() ? g_draws[g_drawn] : 0.5f;
  ++g_drawn;
  return value;
}
void Script(std::vector<float> draws) {
  g_draws = std::move(draws);
  g_drawn = 0;
}

TEST(LaunchSolver, FortyFiveDegreeSpeed) {
  // From v^2 = g H^2 / (H - dy): 9.81 * 100 / 10 = 98.1, so v is about 9.904. The divisor shows
  // why dy at or above H gives infinity.
  EXPECT_NEAR(GetFortyFiveDegreeSpeed(10.0f, 0.0f, 9.81f), 10.0 * std::sqrt(0.981), 1e-4);
  EXPECT_EQ(GetFortyFiveDegreeSpeed(10.0f, 10.0f, 9.81f), kInf) << "H = dy";
  EXPECT_EQ(GetFortyFiveDegreeSpeed(10.0f, 12.0f, 9.81f), kInf) << "above the 45-degree line";
  EXPECT_EQ(GetFortyFiveDegreeSpeed(10.0f, 0.0f, 0.0f), kInf) << "no gravity";
  // The speed reaches the point at 45 degrees: y = H - g H^2 / v^2.
  const float v = GetFortyFiveDegreeSpeed(12.0f, -3.0f, 9.81f);
  EXPECT_NEAR(12.0f - 9.81f * 144.0f / (v * v), -3.0f, 1e-4f);
}

TEST(LaunchSolver, LowArcAgreesWithTheClosedFormOverAGrid) {
  int checked = 0;
  for (float H : {0.5f, 3.0f, 10.0f, 25.0f, 60.0f})
    for (float dy : {-20.0f, -2.0f, 0.0f, 3.0f, 15.0f})
      for (float v : {5.0f, 12.0f, 30.0f}) {
        const double g = 9.81;
        const double v2 = static_cast<double>(v) * v;
        // The term under the root, in double as a reference apart from the solver's floats. For H
        // = 10, dy = 0, v = 12 it is 20736 - 9623.6 = 11112.4, and the pitches come out near 0.375
        // and 1.196. Below zero no arc reaches the point.
        const double under = v2 * v2 - g * (g * H * H + 2.0 * dy * v2);
        float low = 0.0f, high = 0.0f;
        float lowOnly = 0.0f;
        const bool reach = GetBothArcPitches(H, dy, v, 9.81f, &low, &high);
        EXPECT_EQ(GetLowArcPitch(H, dy, v, 9.81f, &lowOnly), reach) << H << " " << dy << " " << v;
        // Within 0.001 of zero, float rounding may decide either way, so there only the agreement
        // of the two functions is checked.
        if (!(under > 1e-3)) {
          if (under < -1e-3) {
            EXPECT_FALSE(reach) << H << " " << dy << " " << v;
          }
          continue;
        }
        ASSERT_TRUE(reach) << H << " " << dy << " " << v;
        EXPECT_NEAR(low, std::atan((v2 - std::sqrt(under)) / (g * H)), 1e-4) << H << " " << dy << " " << v;
        EXPECT_NEAR(high, std::atan((v2 + std::sqrt(under)) / (g * H)), 1e-4) << H << " " << dy << " " << v;
        EXPECT_EQ(low, lowOnly);
        ++checked;
      }
  // Guards against a pass without checks, since unreachable points of the 75 skip the comparisons
  // above.
  EXPECT_GT(checked, 30);
}

TEST(LaunchSolver, ArcsWithoutGravityOrSpeed) {
  float low = 5.0f, high = 5.0f;
  ASSERT_TRUE(GetLowArcPitch(4.0f, 4.0f, 10.0f, 0.0f, &low));
  EXPECT_NEAR(low, kPi / 4.0f, 1e-6f) << "straight at the target";
  ASSERT_TRUE(GetBothArcPitches(4.0f, -4.0f, 10.0f, -1.0f, &low, &high));
  EXPECT_NEAR(low, -kPi / 4.0f, 1e-6f);
  EXPECT_EQ(low, high);
  // No speed: false, the pitch untouched (never NaN).
  for (float v : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    low = 7.0f;
    EXPECT_FALSE(GetLowArcPitch(10.0f, 0.0f, v, 9.81f, &low)) << v;
    EXPECT_EQ(low, 7.0f);
    EXPECT_FALSE(GetBothArcPitches(0.0f, 0.0f, v, 9.81f, &low, &high)) << v;
  }
  EXPECT_FALSE(GetLowArcPitch(100.0f, 0.0f, 5.0f, 9.81f, &low)) << "out of reach";
  // This shot is within reach, v^2 / g being about 10.19 m, so the false comes from the null
  // pointer alone.
  EXPECT_FALSE(GetLowArcPitch(10.0f, 0.0f, 10.0f, 9.81f, nullptr));
}

TEST(LaunchSolver, SpeedForPitch) {
  LaunchSpeedAndPitch out;
  ASSERT_EQ(GetSpeedForPitch(&out, kPi / 4.0f, 10.0f, 0.0f, 2.0f, 10.0f, 9.81f), 0);
  EXPECT_NEAR(out.speed, GetFortyFiveDegreeSpeed(10.0f, 0.0f, 9.81f), 1e-3f);
  EXPECT_EQ(out.pitch, kPi / 4.0f);
  // The straight-line pitch (tan a = dy / H) has no speed.
  out = {3.0f, 3.0f};
  // The squared speed divides by H * tan(a) - dy, which is 0 here and about 1 - 5 = -4 in the last
  // refused case. Such pitches must be turned down before the root is taken.
  EXPECT_EQ(GetSpeedForPitch(&out, 0.0f, 10.0f, 0.0f, 2.0f, 10.0f, 9.81f), -1);
  EXPECT_EQ(out.speed, 0.0f) << "the pair starts at (0, 0)";
  EXPECT_EQ(GetSpeedForPitch(&out, kInf, 10.0f, 0.0f, 2.0f, 10.0f, 9.81f), -1);
  EXPECT_EQ(GetSpeedForPitch(&out, 0.1f, 10.0f, 5.0f, 2.0f, 10.0f, 9.81f), -1) << "below the target's line";
  // A fixed pitch in SolveSpeedOrPitch goes there.
  LaunchSpeedOrPitchParams fixed;
  fixed.fixedPitch = kPi / 4.0f;
  ASSERT_EQ(SolveSpeedOrPitch(fixed, &out, 10.0f, 0.0f, 9.81f), 0);
  EXPECT_NEAR(out.speed, 9.904f, 1e-3f);
}

TEST(LaunchSolver, SpeedOrPitchFallsBackToAFlightTime) {
  LaunchSpeedOrPitchParams params;
  params.launchSpeed = 5.0f;
  params.firstTime = 2.0f;
  params.secondTime = 10.0f;
  LaunchSpeedAndPitch out;
  // Reachable: the launch speed's low arc.
  ASSERT_EQ(SolveSpeedOrPitch(params, &out, 2.0f, 0.0f, 9.81f), 0);
  EXPECT_EQ(out.speed, 5.0f);
  float low = 0.0f;
  GetLowArcPitch(2.0f, 0.0f, 5.0f, 9.81f, &low);
  EXPECT_EQ(out.pitch, low);
  // Too slow for 20 m: a flight of H / speed = 4 s.
  ASSERT_EQ(SolveSpeedOrPitch(params, &out, 20.0f, 0.0f, 9.81f), 0);
  // With the time T fixed, vx = H / T = 5 and vy = dy / T + g T / 2 = 19.62. The result is about
  // 20.2 m/s: the launch speed of 5 only sets the time and does not limit the fallback.
  const float vx = 20.0f / 4.0f, vy = 9.81f * 2.0f;
  EXPECT_NEAR(out.speed, std::sqrt(vx * vx + vy * vy), 1e-4f);
  EXPECT_NEAR(out.pitch, std::atan2(vy, vx), 1e-5f);
  // 100 m at 5 m/s would take 20 s: capped at the second time.
  ASSERT_EQ(SolveSpeedOrPitch(params, &out, 100.0f, 0.0f, 9.81f), 0);
  EXPECT_NEAR(out.speed, std::hypot(10.0f, 9.81f * 5.0f), 1e-3f);
  // No speed: the first time.
  params.launchSpeed = 0.0f;
  ASSERT_EQ(SolveSpeedOrPitch(params, &out, 8.0f, 2.0f, 9.81f), 0);
  EXPECT_NEAR(out.speed, std::hypot(4.0f, 1.0f + 9.81f), 1e-4f);
  params.secondTime = 0.0f;
  params.firstTime = -1.0f;
  EXPECT_EQ(SolveSpeedOrPitch(params, &out, 8.0f, 2.0f, 9.81f), -1) << "no time left";
}

TEST(LaunchSolver, ClampToRange) {
  LaunchRangeLimit limit;
  limit.enabled = 1;
  limit.centre = {1.0f, 2.0f, 1.0f};
  limit.maximum = 5.0f;
  // In the fifth row the offset (0, 6, 8) has length 10, so z shrinks by 5 / 10 to 1 + 4 = 5 while
  // y stays 8; the result is still farther than 5 from the centre. With level set, only x and z
  // count for the distance, and y is replaced only if the point is moved. At the centre there is
  // no direction to push along, so the minimum has no effect.
  struct Case {
    const char* name;
    uint8_t level;
    float minimum;
    TEVector3 point;
    TEVector3 expected;
  } cases[] = {
      {"8 m to 5 m", 0, 0.0f, {9.0f, 2.0f, 1.0f}, {6.0f, 2.0f, 1.0f}},
      {"inside stays", 0, 0.0f, {4.0f, 2.0f, 1.0f}, {4.0f, 2.0f, 1.0f}},
      {"level: the centre's height", 1, 0.0f, {1.0f, 7.0f, 9.0f}, {1.0f, 2.0f, 6.0f}},
      {"level: height does not count", 1, 0.0f, {1.0f, 50.0f, 4.0f}, {1.0f, 50.0f, 4.0f}},
      {"not level: y stays", 0, 0.0f, {1.0f, 8.0f, 9.0f}, {1.0f, 8.0f, 1.0f + 8.0f * 5.0f / 10.0f}},
      {"below the minimum", 0, 2.0f, {1.0f, 2.0f, 1.5f}, {1.0f, 2.0f, 3.0f}},
      {"at the centre", 0, 2.0f, {1.0f, 2.0f, 1.0f}, {1.0f, 2.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    limit.level = c.level;
    limit.minimum = c.minimum;
    TEVector3 p = c.point;
    ASSERT_EQ(ClampToRange(&limit, &p), 0) << c.name;
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.name;
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.name;
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.name;
    // The maximum only: the minimum is left alone.
    TEVector3 q = c.point;
    uint8_t clamped = 7;
    ASSERT_EQ(ClampToMaxRange(&limit, &q, &clamped), 0);
    // ClampToRange may push a point out to the minimum, which ClampToMaxRange does not do, so in
    // rows with a minimum the flag must be 0 even if p moved.
    const bool beyond = c.minimum == 0.0f && (p.x != c.point.x || p.y != c.point.y || p.z != c.point.z);
    EXPECT_EQ(clamped, beyond ? 1 : 0) << c.name;
    if (c.minimum > 0.0f) {
      EXPECT_EQ(q.z, c.point.z) << c.name;
    }
  }
  TEVector3 p = {100.0f, 0.0f, 0.0f};
  limit.enabled = 0;
  uint8_t clamped = 7;
  EXPECT_EQ(ClampToRange(&limit, &p), 0);
  EXPECT_EQ(ClampToMaxRange(&limit, &p, &clamped), 0);
  EXPECT_EQ(p.x, 100.0f) << "disabled";
  EXPECT_EQ(clamped, 7) << "left alone when disabled";
  EXPECT_EQ(ClampToRange(nullptr, &p), -1);
  // The limit is still disabled here, so a null point is refused even then; a disabled limit with
  // valid pointers returns 0.
  EXPECT_EQ(ClampToMaxRange(&limit, nullptr, nullptr), -1);
  limit.enabled = 1;
  limit.maximum = kInf;
  EXPECT_EQ(ClampToRange(&limit, &p), 0);
  EXPECT_EQ(p.x, 100.0f) << "no maximum";
}

TEST(LaunchSolver, ScatterAimPoint) {
  const TEVector3 origin = {0.0f, 1.0f, 0.0f};
  TEVector3 aim = {10.0f, 3.0f, 0.0f};
  Script({});
  EXPECT_EQ(ScatterAimPoint(0, &aim, &origin, 1.0f, 1.0f, kInf, &ScriptedUnit), 0);
  EXPECT_EQ(aim.x, 10.0f);
  EXPECT_EQ(g_drawn, 0u) << "level 0 draws nothing";
  EXPECT_EQ(ScatterAimPoint(6, &aim, &origin, 1.0f, 1.0f, kInf, &ScriptedUnit), -1);
  EXPECT_EQ(ScatterAimPoint(1, &aim, &origin, -0.1f, 1.0f, kInf, &ScriptedUnit), -1);
  EXPECT_EQ(ScatterAimPoint(1, nullptr, &origin, 0.1f, 1.0f, kInf, &ScriptedUnit), -1);
  EXPECT_EQ(ScatterAimPoint(1, &aim, nullptr, 0.1f, 1.0f, kInf, &ScriptedUnit), -1);

  // Level 5 (F = 1), A = 0.5, B = 0.5: u = 1 turns by 0.5 rad; t = 1 takes
  // the far end of 5 .. 15.
  Script({1.0f, 1.0f});
  // A draw of 0..1 becomes u = 2 * draw - 1, so 1 is the full turn to one side and 0.5 is none.
  // The distance runs over 10 * (1 - 0.5) .. 10 * (1 + 0.5); at F = 0.2 below, the same errors
  // give 9 .. 11.
  ASSERT_EQ(ScatterAimPoint(5, &aim, &origin, 0.5f, 0.5f, kInf, &ScriptedUnit), 0);
  EXPECT_NEAR(aim.x, 15.0f * std::cos(0.5f), 1e-4f);
  EXPECT_NEAR(aim.z, 15.0f * std::sin(0.5f), 1e-4f);
  EXPECT_EQ(aim.y, 3.0f) << "the height stays";
  // Level 1 (F = 0.2): u = 0 keeps the direction, t = 0 the near end 9;
  // a finite maximum C = 9.5 caps the far end.
  aim = {10.0f, 3.0f, 0.0f};
  Script({0.5f, 0.0f});
  ASSERT_EQ(ScatterAimPoint(1, &aim, &origin, 0.5f, 0.5f, kInf, &ScriptedUnit), 0);
  EXPECT_NEAR(aim.x, 9.0f, 1e-5f);
  aim = {10.0f, 3.0f, 0.0f};
  Script({0.5f, 1.0f});
  ASSERT_EQ(ScatterAimPoint(1, &aim, &origin, 0.5f, 0.5f, 9.5f, &ScriptedUnit), 0);
  EXPECT_NEAR(aim.x, 9.5f, 1e-5f);
  aim = {10.0f, 3.0f, 0.0f};
  Script({0.5f, 1.0f});
  ASSERT_EQ(ScatterAimPoint(1, &aim, &origin, 0.5f, 0.5f, 4.0f, &ScriptedUnit), 0);
  EXPECT_NEAR(aim.x, 4.0f, 1e-5f) << "lower follows a cap below it";
  // Straight above the origin: the origin's x and z, the height kept.
  aim = {0.0f, 9.0f, 0.0f};
  Script({0.3f, 0.9f, 0.9f});
  // The horizontal distance is 0, so there is no direction to turn and one has to be drawn. That
  // costs a third draw, and scaling a distance of 0 leaves the point where it was.
  ASSERT_EQ(ScatterAimPoint(3, &aim, &origin, 0.5f, 0.5f, kInf, &ScriptedUnit), 0);
  EXPECT_EQ(g_drawn, 3u) << "a random direction first";
  EXPECT_NEAR(aim.x, 0.0f, 1e-6f);
  EXPECT_NEAR(aim.z, 0.0f, 1e-6f);
  EXPECT_EQ(aim.y, 9.0f);
}

TEST(LaunchSolver, SolveLaunchReachesTheTarget) {
  LaunchRequest q;
  q.origin = {1.0f, 0.5f, 2.0f};
  q.target = {7.0f, 0.5f, 10.0f};  // 10 m away
  q.gravity = 9.81f;
  q.launchSpeed = 15.0f;
  LaunchResult out;
  Script({});
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_EQ(g_drawn, 0u) << "level 0 draws nothing";
  EXPECT_EQ(out.origin.x, 1.0f);
  EXPECT_EQ(out.target.z, 10.0f);
  EXPECT_EQ(out.gravity, 9.81f);
  // Flies to the target: time H / vh, then the height matches.
  const float vh = std::hypot(out.velocity.x, out.velocity.z);
  const float t = 10.0f / vh;
  EXPECT_NEAR(out.velocity.y * t - 0.5f * 9.81f * t * t, 0.0f, 1e-3f);
  EXPECT_NEAR(out.velocity.x / vh, 0.6f, 1e-5f);
  EXPECT_NEAR(std::hypot(vh, out.velocity.y), 15.0f, 1e-4f);

  // At 45 degrees with q's pitch.
  q.fortyFiveDegrees = 1;
  q.pitch = kPi / 4.0f;
  // The speed comes from the 45-degree formula but the direction from q.pitch, so a caller has to
  // set both for the shot to land.
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_NEAR(std::hypot(std::hypot(out.velocity.x, out.velocity.z), out.velocity.y),
              GetFortyFiveDegreeSpeed(10.0f, 0.0f, 9.81f), 1e-4f);
  q.target.y = 30.0f;
  // The target is 29.5 m up over 10 m. The result still held the former velocity, so the zero
  // below shows that it is cleared even when solving fails.
  EXPECT_EQ(SolveLaunch(q, &out, &ScriptedUnit), -1) << "not reachable at 45 degrees";
  EXPECT_EQ(out.velocity.x, 0.0f) << "the result stays zeroed";
  EXPECT_EQ(SolveLaunch(q, nullptr, &ScriptedUnit), -1);
}

TEST(LaunchSolver, SolveLaunchStraightUpIsVertical) {
  LaunchRequest q;
  q.origin = {3.0f, 0.0f, 3.0f};
  q.target = {3.0f, 5.0f, 3.0f};
  q.gravity = 9.81f;
  q.launchSpeed = 8.0f;
  LaunchResult out;
  // At 8 m/s a shot rises at most 64 / 19.62 = 3.3 m, short of 5, so the flight-time fallback is
  // used. With no horizontal distance, the direction must not become 0 / 0.
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_EQ(out.velocity.x, 0.0f);
  EXPECT_EQ(out.velocity.z, 0.0f);
  // The fallback flight of 10 s: 5 / 10 + 9.81 * 5 upwards.
  EXPECT_NEAR(out.velocity.y, 0.5f + 9.81f * 5.0f, 1e-3f);
  q.target.y = -5.0f;
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_FALSE(std::isnan(out.velocity.x) || std::isnan(out.velocity.y) || std::isnan(out.velocity.z));
}

TEST(LaunchSolver, SolveLaunchSpreadAndScatter) {
  LaunchRequest q;
  q.target = {10.0f, 0.0f, 0.0f};
  q.gravity = 0.0f;  // straight: pitch 0
  q.launchSpeed = 4.0f;
  q.accuracy = 5;
  LaunchResult out;
  // t1 = 1 turns by +0.05, t2 = 0 pitches by -0.05, and 0.5 m/s more.
  Script({1.0f, 0.0f});
  // Each draw maps to (2t - 1) * 0.05 rad. Level 5 adds 0.5 m/s to the 4 and level 2 below adds
  // 0.2, which is 0.1 per level.
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_EQ(g_drawn, 2u);
  const float v = 4.5f;
  EXPECT_NEAR(out.velocity.x, std::cos(0.05f) * std::cos(-0.05f) * v, 1e-5f);
  EXPECT_NEAR(out.velocity.z, std::sin(0.05f) * std::cos(-0.05f) * v, 1e-5f);
  EXPECT_NEAR(out.velocity.y, std::sin(-0.05f) * v, 1e-5f);
  q.accuracy = 2;
  Script({0.5f, 0.5f});
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_NEAR(out.velocity.x, 4.2f, 1e-5f) << "level 2 adds 0.2 m/s";

  // Under a range limit: scattered and clamped, no spread.
  q.accuracy = 5;
  q.rangeLimit.enabled = 1;
  q.rangeLimit.maximum = 6.0f;
  q.angleError = 0.0f;
  q.distanceError = 0.0f;
  Script({0.2f, 0.7f, 0.9f, 0.9f});
  // Both errors are 0, so the two draws leave the aim at 10 and the clamp takes it to 6. A spread
  // would use the third and fourth values and raise the speed to 4.5.
  ASSERT_EQ(SolveLaunch(q, &out, &ScriptedUnit), 0);
  EXPECT_EQ(g_drawn, 2u) << "the scatter's two draws only";
  EXPECT_NEAR(out.target.x, 6.0f, 1e-5f) << "clamped to the maximum";
  EXPECT_NEAR(std::hypot(out.velocity.x, out.velocity.y), 4.0f, 1e-5f) << "no spread";
  q.accuracy = 7;
  // 7 is above the scatter's top level of 5, and SolveLaunch passes the -1 on instead of launching
  // at the unscattered target.
  EXPECT_EQ(SolveLaunch(q, &out, &ScriptedUnit), -1) << "the scatter's failure";
}

}  // namespace launch_solver_tests
