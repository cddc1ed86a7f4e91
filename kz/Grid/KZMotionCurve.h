// Motion curves: short keyframed flights (an item dropped or thrown that
// bounces to rest, an object that rises in place). A motion info describes
// the wanted motion; a curve holds up to ten timed keys and is evaluated with
// Catmull-Rom interpolation for position and spherical interpolation for
// rotation. Entities keep their own curve and evaluate it each update.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"

class TKZNodeManager;
class TKZWorld;

// The wanted motion (not a registered class).
class TKZMotionInfo {
 public:
  static constexpr int32_t kModeBounce = 0;
  static constexpr int32_t kModeDirect = 1;

  virtual ~TKZMotionInfo() = default;
  virtual bool IsPositional() const { return false; }

  int64_t startTime = 0;
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEVector3 secondPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion secondRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t mode = kModeBounce;
  float rate = 1.0f;  // 0 counts as 1
  uint8_t bounces = 0;
  float height = 0.0f;
  uint8_t flags = 0;  // 0x1 final roll-on key, 0x2 tip over
};

struct TKZMotionKey {
  int64_t time = 0;
  uint8_t breakIn = 0;   // entered without using the key after it
  uint8_t breakOut = 0;  // left without using the key before it
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

class TKZMotionCurve : public TEObject {
  TE_CLASS_INFO(TKZMotionCurve, TEObject, 0x40000A0)

 public:
  static constexpr int32_t kMaxKeys = 10;

  TKZMotionCurve() = default;

  void Clear() { keyCount = 0; }
  // Appends a key; false when the curve is full.
  bool AddKey(const TKZMotionKey& key);
  // The time of the last key; -1 without keys.
  int64_t GetEndTime() const { return keyCount > 0 ? keys[keyCount - 1].time : -1; }

  uint8_t keyCount = 0;
  TKZMotionKey keys[kMaxKeys];
};

// The pose at time t; false (nothing written) for a curve without keys.
bool EvaluateMotionCurve(int64_t time, const TKZMotionCurve& curve, TEVector3* position, TEQuaternion* rotation);
// Two keys: the start, and 1 / rate seconds later the start raised by the
// height; all break flags set.
void BuildDirectCurve(const TKZMotionInfo& info, TKZMotionCurve* curve);
// The hops of a bounce to rest; they need the movement grid's node search,
// which is not part of this build yet: the curve is left without keys (an
// entity drops such a curve at its next update) and the answer is -1.
int32_t BuildBounceCurve(const TKZNodeManager* nodes, TKZMotionCurve* curve, const TKZMotionInfo& info,
                         TKZWorld* world);

void RegisterMotionCurveClasses();
