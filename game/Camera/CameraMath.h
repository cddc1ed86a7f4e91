// Small vector helpers the cameras share: 3D arithmetic and the horizontal
// (x, z) directions of the camera steps. Internal to the cameras.
#pragma once
#include <cmath>

#include "base/Math/EMath.h"

namespace cam {

constexpr float kInf = __builtin_huge_valf();

inline TEVector3 V(float x, float y, float z) { return {x, y, z}; }
inline TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TEVector3 Mul(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline TEVector3 Mad(const TEVector3& a, const TEVector3& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }
inline float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Len(const TEVector3& a) { return std::sqrt(Dot(a, a)); }
inline TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero.
inline TEVector3 Unit(const TEVector3& a) {
  const float l = Len(a);
  return l > 0.0f ? Mul(a, 1.0f / l) : TEVector3{0.0f, 0.0f, 0.0f};
}
inline bool Finite(const TEVector3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline bool IsUnset(const TEVector3& a) { return !Finite(a); }
inline TEVector3 Unset() { return {kInf, kInf, kInf}; }

// Horizontal directions (x, z).
inline TEVector2 H(const TEVector3& a) { return {a.x, a.z}; }
inline float Dot2(const TEVector2& a, const TEVector2& b) { return a.x * b.x + a.y * b.y; }
inline float Len2(const TEVector2& a) { return std::sqrt(Dot2(a, a)); }
// A zero (or not finite) vector stays zero.
inline TEVector2 Unit2(const TEVector2& a) {
  const float l = Len2(a);
  if (!(l > 0.0f) || !std::isfinite(l)) return {0.0f, 0.0f};
  return {a.x / l, a.y / l};
}
inline bool IsZero2(const TEVector2& a) { return a.x == 0.0f && a.y == 0.0f; }
// The unsigned angle between two unit directions.
inline float Angle2(const TEVector2& a, const TEVector2& b) {
  float c = Dot2(a, b);
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  return std::acos(c);
}
// Rotates the direction by an angle (positive: from +x toward +z).
inline TEVector2 Rotate2(const TEVector2& a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Turns a toward b by at most the step; *turned receives the angle turned.
inline TEVector2 Turn2(const TEVector2& a, const TEVector2& b, float step, float* turned = nullptr) {
  const float angle = Angle2(a, b);
  const float by = step < angle ? (step > 0.0f ? step : 0.0f) : angle;
  if (turned) *turned = by;
  if (by >= angle) return b;
  const float cross = a.x * b.y - a.y * b.x;
  return Rotate2(a, cross >= 0.0f ? by : -by);
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace cam
