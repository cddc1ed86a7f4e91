/*
 * Turns a launch request into a start velocity by closed-form ballistics. SolveLaunch drives the
 * rest: under a range limit it scatters the target and then clamps it, next it finds a speed and
 * pitch for the horizontal distance and height difference, and last it builds the velocity.
 * Without a limit the accuracy level disturbs the angles and speed instead of the target. Nothing
 * is kept between calls, but the number and order of random draws shape the result, so lock-step
 * callers depend on them.
 */
#include "game/Entity/Values/LaunchSolver.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kLaunchInfinity = std::numeric_limits<float>::infinity();
// The flight times SolveLaunch searches with: the fallback and the longest.
constexpr float kLaunchFirstTime = 2.0f;
constexpr float kLaunchSecondTime = 10.0f;
// Per accuracy level: radians of yaw and pitch error, metres per second.
constexpr float kLaunchAngleSpread = 0.01f;
constexpr float kLaunchSpeedSpread = 0.1f;
constexpr int32_t kLaunchMaxAccuracy = 5;

// Turns (x, z) about the vertical axis by t.
void LaunchTurn(float* x, float* z, float t) {
  const float c = std::cos(t), s = std::sin(t);
  const float nx = *x * c - *z * s;
  const float nz = *x * s + *z * c;
  *x = nx;
  *z = nz;
}

// The shared part of the two clamps; `useMinimum` false for the maximum only.
int32_t LaunchClamp(const LaunchRangeLimit& limit, TEVector3* point, bool useMinimum, bool* moved) {
  *moved = false;
  TEVector3 v = {point->x - limit.centre.x, point->y - limit.centre.y, point->z - limit.centre.z};
  if (limit.level) v.y = 0.0f;
  const float D = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A point on the centre has no direction to be pushed along, so it stays put even below the
  // minimum.
  if (!(D > 0.0f)) return 0;
  v = {v.x / D, v.y / D, v.z / D};
  float wanted;
  if (useMinimum && limit.minimum > 0.0f && D < limit.minimum) {
    wanted = limit.minimum;
  } else if (std::isfinite(limit.maximum) && D > limit.maximum) {
    wanted = limit.maximum;
  } else {
    return 0;
  }
  // With the level flag, centre (0, 0, 0) and maximum 10, the point (30, 5, 40) has D = 50 and
  // direction (0.6, 0, 0.8) and lands on (6, 0, 8).
  point->x = limit.centre.x + v.x * wanted;
  point->z = limit.centre.z + v.z * wanted;
  if (limit.level) point->y = limit.centre.y;
  *moved = true;
  return 0;
}

}  // namespace

LaunchRangeLimit::LaunchRangeLimit() : maximum(kLaunchInfinity) {}

LaunchSpeedOrPitchParams::LaunchSpeedOrPitchParams() : fixedPitch(kLaunchInfinity) {}

float GetFortyFiveDegreeSpeed(float H, float dy, float g) {
  if (H == dy) return kLaunchInfinity;
  const float k = g / (H - dy);
  // Catches H below dy, zero gravity and NaN. With H = 10, dy = 0 and g = 10, k is 1 and the speed
  // 10.
  if (!(k > 0.0f)) return kLaunchInfinity;
  return H * std::sqrt(k);
}

namespace {

// r of the arc formulas, in double: the low arc subtracts two near values
// for short throws. False when there is no arc (out of reach, or a speed
// that is not above 0, which would divide by zero).
bool LaunchArcRoot(float H, float dy, float v, float g, double* root) {
  if (!(v > 0.0f)) return false;
  const double v2 = static_cast<double>(v) * v;
  const double H2 = static_cast<double>(H) * H;
  const double r = H2 - static_cast<double>(g) * g * H2 * H2 / (v2 * v2) - 2.0 * g * dy * H2 / v2;
  // A zero r, where both arcs meet at the limit of reach, also counts as out of reach: H = 10, dy
  // = 0, v = 10 and g = 10 give 100 - 100 - 0.
  if (!(r > 0.0)) return false;
  *root = std::sqrt(r);
  return true;
}

// v^2 / (-g H^2), the arcs' common factor.
double LaunchArcFactor(float H, float v, float g) {
  return static_cast<double>(v) * v / (-static_cast<double>(g) * H * H);
}

}  // namespace

bool GetLowArcPitch(float H, float dy, float v, float g, float* pitch) {
  if (!pitch) return false;
  if (!(g > 0.0f)) {
    *pitch = ArcTan2(dy, H);
    return true;
  }
  // For H = 10, dy = 0, v = 20 and g = 10 the root is about 9.68 and the factor -0.4, so the
  // tangent is about 0.127 and the pitch 0.126 rad.
  double root = 0.0;
  if (!LaunchArcRoot(H, dy, v, g, &root)) return false;
  *pitch = static_cast<float>(std::atan((root - H) * LaunchArcFactor(H, v, g)));
  return true;
}

bool GetBothArcPitches(float H, float dy, float v, float g, float* lowPitch, float* highPitch) {
  if (!lowPitch || !highPitch) return false;
  if (!(g > 0.0f)) {
    *lowPitch = *highPitch = ArcTan2(dy, H);
    return true;
  }
  double root = 0.0;
  if (!LaunchArcRoot(H, dy, v, g, &root)) return false;
  const double k = LaunchArcFactor(H, v, g);
  *lowPitch = static_cast<float>(std::atan((root - H) * k));
  *highPitch = static_cast<float>(std::atan((-H - root) * k));
  return true;
}

int32_t GetSpeedForPitch(LaunchSpeedAndPitch* out, float a, float H, float dy, float firstTime, float secondTime,
                         float g) {
  (void)firstTime;
  (void)secondTime;
  if (!out) return -1;
  *out = LaunchSpeedAndPitch{};
  if (a == kLaunchInfinity) return -1;
  const float c = std::cos(a), s = std::sin(a);
  // For a forward pitch under gravity, G is negative while the pitch points above the target;
  // pointing below it makes v2 negative, which fails. At 45 degrees with H = 10, dy = 0 and g =
  // 10, G is -5 and v2 is 100.
  const float G = c * (dy * c - H * s);
  if (G == 0.0f) return -1;
  const float v2 = -g * H * H / (2.0f * G);
  if (!(v2 >= 0.0f)) return -1;
  out->speed = std::sqrt(v2);
  out->pitch = a;
  return 0;
}

int32_t SolveSpeedOrPitch(const LaunchSpeedOrPitchParams& params, LaunchSpeedAndPitch* out, float H, float dy,
                          float g) {
  if (!out) return -1;
  *out = LaunchSpeedAndPitch{};
  if (std::isfinite(params.fixedPitch))
    return GetSpeedForPitch(out, params.fixedPitch, H, dy, params.firstTime, params.secondTime, g);
  float pitch = 0.0f;
  if (GetLowArcPitch(H, dy, params.launchSpeed, g, &pitch)) {
    out->speed = params.launchSpeed;
    out->pitch = pitch;
    return 0;
  }
  // With no arc at the launch speed, the flight time is fixed and the speed follows from it, so it
  // can exceed launchSpeed. H = 30, dy = 0, speed 10 and g = 10 give T = 3, velocity parts 10 and
  // 15, and a speed of about 18.03.
  float T = params.launchSpeed > 0.0f ? H / params.launchSpeed : params.firstTime;
  if (!(T > 0.0f) || T > params.secondTime) T = params.secondTime;
  if (!(T > 0.0f)) return -1;
  const float horizontal = H / T;
  const float vertical = dy / T + g * T / 2.0f;
  out->speed = std::sqrt(horizontal * horizontal + vertical * vertical);
  out->pitch = ArcTan2(vertical, horizontal);
  return 0;
}

int32_t ScatterAimPoint(int32_t level, TEVector3* aim, const TEVector3* origin, float A, float B, float C,
                        LaunchRandomUnit random) {
  if (!aim || !origin || !random || !(A >= 0.0f)) return -1;
  // Tested after the pointers, so a null generator fails even at level 0.
  if (level == 0) return 0;
  if (level < 0 || level > kLaunchMaxAccuracy) return -1;
  float dx = aim->x - origin->x, dz = aim->z - origin->z;
  float D = std::sqrt(dx * dx + dz * dz);
  if (D > 0.0f) {
    dx /= D;
    dz /= D;
  } else {
    // An aim point straight above or below the origin costs a third draw, which keeps the
    // direction a unit vector; with D = 0 the point still ends on the origin's vertical.
    const float angle = random() * 2.0f * kPi;
    dx = std::cos(angle);
    dz = std::sin(angle);
    D = 0.0f;
  }
  const float F = 0.2f * static_cast<float>(level);
  const float u = 2.0f * random() - 1.0f;
  LaunchTurn(&dx, &dz, u * F * A);
  // Level 2, B = 0.5 and D = 20 give m = 4, so distances of 16 to 24; C = 22 cuts that to 16 to
  // 22.
  const float m = F * B * D;
  float lower = std::fmax(D - m, 0.0f);
  float upper = D + m;
  if (std::isfinite(C) && C < upper) upper = C;
  lower = std::fmin(lower, upper);
  const float distance = lower + random() * (upper - lower);
  aim->x = origin->x + dx * distance;
  aim->z = origin->z + dz * distance;
  return 0;
}

int32_t ClampToRange(const LaunchRangeLimit* limit, TEVector3* point) {
  if (!limit || !point) return -1;
  if (!limit->enabled) return 0;
  bool moved = false;
  return LaunchClamp(*limit, point, true, &moved);
}

int32_t ClampToMaxRange(const LaunchRangeLimit* limit, TEVector3* point, uint8_t* clamped) {
  if (!limit || !point) return -1;
  if (!limit->enabled) return 0;
  if (clamped) *clamped = 0;
  bool moved = false;
  const int32_t result = LaunchClamp(*limit, point, false, &moved);
  if (clamped && moved) *clamped = 1;
  return result;
}

int32_t SolveLaunch(const LaunchRequest& request, LaunchResult* out, LaunchRandomUnit random) {
  if (!out) return -1;
  *out = LaunchResult{};
  TEVector3 target = request.target;
  const bool limited = request.rangeLimit.enabled != 0;
  if (limited) {
    const int32_t scattered = ScatterAimPoint(request.accuracy, &target, &request.origin, request.angleError,
                                              request.distanceError, request.rangeLimit.maximum, random);
    if (scattered < 0) return scattered;
    // Clamping comes after the scatter, so a scattered target is still held to the limit.
    const int32_t clamped = ClampToRange(&request.rangeLimit, &target);
    if (clamped < 0) return clamped;
  }
  float dx = target.x - request.origin.x, dz = target.z - request.origin.z;
  const float H = std::sqrt(dx * dx + dz * dz);
  const float dy = target.y - request.origin.y;
  float speed = 0.0f, pitch = 0.0f;
  if (request.fortyFiveDegrees) {
    speed = GetFortyFiveDegreeSpeed(H, dy, request.gravity);
    if (std::isinf(speed)) return -1;
    pitch = request.pitch;
  } else {
    LaunchSpeedOrPitchParams params;
    params.launchSpeed = request.launchSpeed;
    params.firstTime = kLaunchFirstTime;
    params.secondTime = kLaunchSecondTime;
    LaunchSpeedAndPitch solved;
    const int32_t result = SolveSpeedOrPitch(params, &solved, H, dy, request.gravity);
    if (result < 0) return result;
    speed = solved.speed;
    pitch = solved.pitch;
  }
  // A target straight above or below has no horizontal direction: the
  // launch is then vertical.
  if (H > 0.0f) {
    dx /= H;
    dz /= H;
  } else {
    dx = dz = 0.0f;
  }
  const int32_t level = request.accuracy;
  // Levels outside 1 to 5 get no spread here; under a limit ScatterAimPoint fails instead for a
  // level below 0 or above 5.
  if (!limited && level >= 1 && level <= kLaunchMaxAccuracy) {
    const float S1 = kLaunchAngleSpread * static_cast<float>(level);
    const float S2 = kLaunchSpeedSpread * static_cast<float>(level);
    if (!random) return -1;
    // The first draw turns the yaw, the second the pitch. Level 3 allows up to 0.03 rad either way
    // on both, while the speed rises by a fixed 0.3 m/s.
    const float t1 = random();
    const float t2 = random();
    LaunchTurn(&dx, &dz, (2.0f * t1 - 1.0f) * S1);
    pitch += (2.0f * t2 - 1.0f) * S1;
    speed += S2;
  }
  const float horizontal = std::cos(pitch) * speed;
  // The result is filled only now; after an earlier failure it stays at its zeroed defaults. The
  // target reported is the scattered and clamped one.
  out->origin = request.origin;
  out->target = target;
  out->gravity = request.gravity;
  out->velocity = {dx * horizontal, std::sin(pitch) * speed, dz * horizontal};
  return 0;
}
