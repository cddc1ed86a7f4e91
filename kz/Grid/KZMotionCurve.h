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
class TREModelResource;
class TKZMotionRenderObject;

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

// A throw: the landing lies the throw distance along the (normalised)
// direction from the start.
class TKZDirectionalMotionInfo : public TKZMotionInfo {
 public:
  float factor = 1.0f;
  float throwDistance = 0.0f;
  float directionX = 0.0f;
  float directionZ = 0.0f;
  // Moves of the second position per metre of throw distance.
  float secondOffsetX = 0.0f;
  float secondOffsetZ = 0.0f;
};

// A drop on a node: the landing is the node's world position.
class TKZPositionalMotionInfo : public TKZMotionInfo {
 public:
  bool IsPositional() const override { return true; }
  int32_t targetX = -1;
  int32_t targetZ = -1;
  int32_t targetLayer = -1;
};

// A model thrown for show by the scene's motion manager.
class TKZModelMotionInfo : public TKZDirectionalMotionInfo {
 public:
  TREModelResource* model = nullptr;
  TKZMotionRenderObject* renderObject = nullptr;
  int64_t holdTime = 0;  // microseconds the model stays after the last key
  int32_t word = 0;
  float scale = 1.0f;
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

// The pose at time t; false (nothing written) for a curve without keys. Two
// keys of one time give the second key's pose.
bool EvaluateMotionCurve(int64_t time, const TKZMotionCurve& curve, TEVector3* position, TEQuaternion* rotation);
// Two keys: the start, and 1 / rate seconds later the start raised by the
// height; all break flags set.
void BuildDirectCurve(const TKZMotionInfo& info, TKZMotionCurve* curve);
// The hops of a bounce to rest: up to four hops (bounces + 1) ending at the
// landing point, on the nearest node within 3 m that is not terrain, else on
// the terrain; an apex key between every two landings; with flag 0x1 perhaps
// a roll-on key. Draws from the calling thread's generator. The node manager
// (and its terrain, else the world's) is read as it stands: callers off the
// simulation thread hold the shares of both. 0; -1 without a curve.
int32_t BuildBounceCurve(const TKZNodeManager* nodes, TKZMotionCurve* curve, const TKZMotionInfo& info,
                         TKZWorld* world);
// The rate a curve uses: 1 for 0, a negative or a non-finite rate.
float EffectiveMotionRate(float rate);

void RegisterMotionCurveClasses();
