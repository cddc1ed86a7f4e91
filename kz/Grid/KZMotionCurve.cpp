#include "kz/Grid/KZMotionCurve.h"

bool TKZMotionCurve::AddKey(const TKZMotionKey& key) {
  if (keyCount >= kMaxKeys) return false;
  keys[keyCount++] = key;
  return true;
}

namespace {

float CatmullRom(float p0, float p1, float p2, float p3, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

}  // namespace

bool EvaluateMotionCurve(int64_t time, const TKZMotionCurve& curve, TEVector3* position, TEQuaternion* rotation) {
  const int32_t count = curve.keyCount;
  if (count <= 0) return false;
  const TKZMotionKey* keys = curve.keys;
  const TKZMotionKey* whole = nullptr;
  if (time < keys[0].time) whole = &keys[0];
  if (time >= keys[count - 1].time) whole = &keys[count - 1];
  if (whole) {
    if (position) *position = whole->position;
    if (rotation) *rotation = whole->rotation;
    return true;
  }
  int32_t i = 0;
  while (i + 1 < count - 1 && time >= keys[i + 1].time) ++i;
  const TKZMotionKey& k1 = keys[i];
  const TKZMotionKey& k2 = keys[i + 1];
  const float u = static_cast<float>(static_cast<double>(time - k1.time) / static_cast<double>(k2.time - k1.time));
  const TKZMotionKey& k0 = (i == 0 || k1.breakOut) ? k1 : keys[i - 1];
  const TKZMotionKey& k3 = (i + 1 == count - 1 || k2.breakIn) ? k2 : keys[i + 2];
  if (position) {
    position->x = CatmullRom(k0.position.x, k1.position.x, k2.position.x, k3.position.x, u);
    position->y = CatmullRom(k0.position.y, k1.position.y, k2.position.y, k3.position.y, u);
    position->z = CatmullRom(k0.position.z, k1.position.z, k2.position.z, k3.position.z, u);
  }
  if (rotation) QuaternionSlerp(k1.rotation, k2.rotation, rotation, u);
  return true;
}

void BuildDirectCurve(const TKZMotionInfo& info, TKZMotionCurve* curve) {
  if (!curve) return;
  const float rate = info.rate == 0.0f ? 1.0f : info.rate;
  curve->Clear();
  TKZMotionKey key;
  key.breakIn = key.breakOut = 1;
  key.time = info.startTime;
  key.position = info.startPosition;
  key.rotation = info.startRotation;
  curve->AddKey(key);
  key.time = info.startTime + static_cast<int64_t>(1000000.0f / rate);
  key.position.y += info.height;
  curve->AddKey(key);
}

int32_t BuildBounceCurve(const TKZNodeManager*, TKZMotionCurve* curve, const TKZMotionInfo&, TKZWorld*) {
  if (curve) curve->Clear();
  return -1;
}

void RegisterMotionCurveClasses() { RegisterObjectClass<TKZMotionCurve>(); }
