// Small value-returning vector helpers the geometry sources share.
#pragma once
#include "base/Math/EMath.h"

namespace revec {

inline float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TEVector3 Scale(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit vector; a zero vector stays zero.
inline TEVector3 Unit(const TEVector3& v) {
  const float length = FloatSqrt(Dot(v, v));
  return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

}  // namespace revec
