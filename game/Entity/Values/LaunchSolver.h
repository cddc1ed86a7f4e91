// The ballistic launch solver: stateless functions that aim a throw or a
// shot. From a launch point, a target point and gravity they find a launch
// speed and pitch (above the horizontal), optionally scatter the target by
// an accuracy level and hold it inside a range, and produce a launch
// velocity. Jumps, ranged skills, siege machines and projectiles share it.
//
// Metres, seconds and radians; y points up; gravity g is a positive
// magnitude pulling down; H is a horizontal distance and dy a height
// difference (target minus launch point).
//
// Lock-step: the functions that scatter draw only from the generator the
// caller passes (on the simulation thread, the simulation's own).
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

// A draw in [0, 1] from the caller's generator.
using LaunchRandomUnit = float (*)();

// Where a point may lie: between the minimum and maximum distance from the
// centre; under the level flag the distance is horizontal and a clamped
// point takes the centre's height.
struct LaunchRangeLimit {
  uint8_t enabled = 0;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float minimum = 0.0f;  // not above 0: no minimum
  float maximum;         // +infinity: no maximum
  uint8_t level = 0;
  LaunchRangeLimit();
};

struct LaunchRequest {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 target = {0.0f, 0.0f, 0.0f};
  float gravity = 0.0f;
  float launchSpeed = 0.0f;  // the speed the pitch is searched for
  float pitch = 0.0f;        // used with the forty-five-degree flag
  uint8_t fortyFiveDegrees = 0;
  int32_t accuracy = 0;  // 0 to 5
  // Its enabled byte also switches the target scatter on.
  LaunchRangeLimit rangeLimit;
  float angleError = 0.0f;     // the scatter's largest yaw error
  float distanceError = 0.0f;  // the scatter's relative distance error
};

struct LaunchResult {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 target = {0.0f, 0.0f, 0.0f};
  float gravity = 0.0f;
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
};

// A fixed pitch (+infinity: the pitch is searched for the speed), the
// launch speed and two flight times (the fallback and the longest).
struct LaunchSpeedOrPitchParams {
  float fixedPitch;
  float launchSpeed = 0.0f;
  float firstTime = 0.0f;
  float secondTime = 0.0f;
  LaunchSpeedOrPitchParams();
};

struct LaunchSpeedAndPitch {
  float speed = 0.0f;
  float pitch = 0.0f;
};

// H sqrt(g / (H - dy)); +infinity when H equals dy or g / (H - dy) is not
// above 0 (out of reach at 45 degrees).
float GetFortyFiveDegreeSpeed(float H, float dy, float g);

// The flatter of the two arcs reaching (H, dy) at speed v. Without gravity
// the straight pitch. False, pitch untouched, when out of reach or when the
// speed is not above 0.
bool GetLowArcPitch(float H, float dy, float v, float g, float* pitch);
// Both arcs; without gravity both are the straight pitch.
bool GetBothArcPitches(float H, float dy, float v, float g, float* lowPitch, float* highPitch);

// The speed that reaches (H, dy) at pitch a. 0, or -1 when a is +infinity,
// the pitch points straight at the target or no speed exists; the pair
// starts at (0, 0).
int32_t GetSpeedForPitch(LaunchSpeedAndPitch* out, float a, float H, float dy, float firstTime, float secondTime,
                         float g);

// With a fixed pitch its speed; else the launch speed's low arc; else a
// flight of H / speed (the first time without a speed), at most the second
// time. 0, or -1 when nothing works; the pair starts at (0, 0).
int32_t SolveSpeedOrPitch(const LaunchSpeedOrPitchParams& params, LaunchSpeedAndPitch* out, float H, float dy,
                          float g);

// Turns the aim point about the origin by up to 0.2 level A radians and
// moves its horizontal distance by up to 0.2 level B times it (at most C
// when C is finite); its height stays. Level 0 changes nothing. -1 for a
// missing point, A < 0 or a level above 5.
int32_t ScatterAimPoint(int32_t level, TEVector3* aim, const TEVector3* origin, float A, float B, float C,
                        LaunchRandomUnit random);

// Moves the point onto the limit when it lies nearer than the minimum or
// beyond the maximum. 0, or -1 for a missing pointer.
int32_t ClampToRange(const LaunchRangeLimit* limit, TEVector3* point);
// As ClampToRange with the maximum only; *clamped (when asked) tells
// whether the point moved.
int32_t ClampToMaxRange(const LaunchRangeLimit* limit, TEVector3* point, uint8_t* clamped);

// The whole aim: scatter and clamp under a range limit, the speed and pitch,
// the accuracy spread without one (0.01 n rad of yaw and pitch, 0.1 n m/s),
// the velocity. 0, or negative when no launch reaches the target.
int32_t SolveLaunch(const LaunchRequest& request, LaunchResult* out, LaunchRandomUnit random);
