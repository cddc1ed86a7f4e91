/*
 * Computes the scalar, vector and direction maths declared in EMath.h, with no state of its own;
 * the random routines draw on RandomInt. Small file-local helpers give dot products, cross
 * products and lengths, and the public routines build on them. Angles come from an arc cosine
 * whose argument is kept within -1 to 1, and the normalising routines test for a zero length
 * before they divide, so a zero vector stays zero instead of turning into NaNs.
 */
#include "base/Math/EMath.h"

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"

// Precision choice: sine, cosine, arc sine, arc cosine and arc tangent are
// evaluated with the C library's double routines and rounded once to float.
// The double result is within an ulp of the true value, so the rounded float
// is the correctly rounded one in all but astronomically rare cases, and it
// does not depend on which processor-specific variant of a float routine the
// C library selects at run time. Square root and floor are exact in float.

float FloatAbs(float x) { return std::fabs(x); }
float FloatSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float FloatCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float FloatSqrt(float x) { return std::sqrt(x); }
float FloatFloor(float x) { return std::floor(x); }
float FloatAcos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

namespace {

float FloatAsin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float FloatAtan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }

float Clamp(float x, float low, float high) {
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

float Dot2(const TEVector2& u, const TEVector2& v) { return u.x * v.x + u.y * v.y; }
float Cross2(const TEVector2& u, const TEVector2& v) { return u.x * v.y - u.y * v.x; }
float Length2(const TEVector2& v) { return FloatSqrt(v.x * v.x + v.y * v.y); }

float Dot3(const TEVector3& u, const TEVector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }
float LengthSquared3(const TEVector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// u x v in the usual right-hand notation.
TEVector3 Cross3(const TEVector3& u, const TEVector3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

uint32_t FloatBits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// A draw of the thread's generator as a unit value u = r * 2^-31 in [0, 1].
float UnitOf(int32_t r) { return Clamp(static_cast<float>(r) * 0x1p-31f, 0.0f, 1.0f); }
float SignedOf(int32_t r) { return 2.0f * UnitOf(r) - 1.0f; }

}  // namespace

float ClampedAcos(float x) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; these
  // tests answer with the end of the range instead.
  if (x > 1.0f) return 0.0f;
  if (x < -1.0f) return kPi;
  return FloatAcos(x);
}

float ClampedAsin(float x) { return FloatAsin(Clamp(x, -1.0f, 1.0f)); }

float ArcTan2(float y, float x) {
  // Tested before the division, which would be 0 / 0 for the zero vector.
  if (y == 0.0f) return x < 0.0f ? kPi : 0.0f;
  const float a = FloatAtan(y / x);
  if (x > 0.0f) return a;
  // atan covers only the right half-plane, so half a turn is added or taken off. For y = 1 and x =
  // -1, a is -pi/4 and the result 3pi/4.
  if (x < 0.0f) return a < 0.0f ? a + kPi : a - kPi;
  return y < 0.0f ? -kHalfPi : kHalfPi;
}

float WrapAngle(float a) {
  // 3pi is 1.5 turns; dropping the whole turn leaves 0.5, which is pi.
  const float turns = a * kInvTwoPi;
  return kTwoPi * (turns - std::trunc(turns));
}

float AngleFromTo(float a, float b) {
  a = WrapAngle(a);
  b = WrapAngle(b);
  // When b lies below a, the way leads through zero and one turn is added: from 3pi/2 to pi/2
  // gives pi/2 + 2pi - 3pi/2 = pi.
  const float d = a <= b ? b - a : b + kTwoPi - a;
  return Clamp(d, 0.0f, kTwoPi);
}

float AngleRamp30(float a) {
  if (a < 0.0f) return 0.0f;
  if (a > kPiOverSix) return 1.0f;
  return a * kSixOverPi;
}

uint16_t FloatToHalf(float x) {
  const uint32_t bits = FloatBits(x);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t fexp = (bits >> 23) & 0xFFu;
  const uint32_t mantissa = bits & 0x7FFFFFu;
  if (fexp == 0xFFu) {
    if (mantissa == 0) return static_cast<uint16_t>(sign | 0x7C00u);
    // Keep the top mantissa bits; a NaN whose payload sits only in the low
    // bits must not turn into infinity.
    uint32_t half = mantissa >> 13;
    if (half == 0) half = 1;
    return static_cast<uint16_t>(sign | 0x7C00u | half);
  }
  // Moves the exponent from bias 127 to bias 15. For 1.0f it becomes 15 and the result is 0x3C00;
  // for 65536.0f it becomes 31, which a half reserves for infinity and NaN.
  const int32_t exponent = static_cast<int32_t>(fexp) - 112;
  if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  if (exponent > 0)
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
  if (exponent >= -10) {
    // A denormal has no implied leading 1, so that bit is made explicit and shifted down with the
    // mantissa. 2^-15 has exponent 0, and 0x800000 shifted by 1 and then 13 gives 0x200.
    const uint32_t full = mantissa | 0x800000u;
    return static_cast<uint16_t>(sign | ((full >> (1 - exponent)) >> 13));
  }
  return 0;
}

// ---- 2D vectors ------------------------------------------------------------

void Vector2Normalize(TEVector2* v) { Vector2NormalizeLength(v); }

float Vector2NormalizeLength(TEVector2* v) {
  const float length = Length2(*v);
  if (length == 0.0f) {
    *v = {0.0f, 0.0f};
    return 0.0f;
  }
  v->x = v->x / length;
  v->y = v->y / length;
  return length;
}

float Vector2Angle(const TEVector2& v) {
  // acos covers 0 to pi only, so the lower half-plane is mirrored: (0, -1) gives pi/2 and then
  // 3pi/2.
  const float a = ClampedAcos(v.x);
  return v.y < 0.0f ? kTwoPi - a : a;
}

float AngleBetween2D(const TEVector2& u, const TEVector2& v) {
  const float lengths = Length2(u) * Length2(v);
  if (!(lengths > 0.0f)) return 0.0f;
  return FloatAcos(Clamp(Dot2(u, v) / lengths, -1.0f, 1.0f));
}

float AngleBetweenUnit2D(const TEVector2& u, const TEVector2& v) { return ClampedAcos(Dot2(u, v)); }

float SignedAngle2D(const TEVector2& u, const TEVector2& v) {
  const float a = AngleBetween2D(u, v);
  // A negative cross product means that v lies clockwise of u, so the counter-clockwise way is the
  // long one: from (1, 0) to (0, -1) it is 3pi/2. The clockwise twin below gives pi/2.
  return Cross2(u, v) < 0.0f ? kTwoPi - a : a;
}

float SignedAngle2DClockwise(const TEVector2& u, const TEVector2& v) {
  const float a = AngleBetween2D(u, v);
  return Cross2(u, v) > 0.0f ? kTwoPi - a : a;
}

void RotateVector2D(const TEVector2& source, TEVector2* destination, float angle) {
  const float s = FloatSin(angle);
  const float c = FloatCos(angle);
  // Both components are read before either is written, because source and destination may be the
  // same vector.
  const float x = source.x;
  const float y = source.y;
  destination->x = c * x - s * y;
  destination->y = s * x + c * y;
}

void ClampDirectionToAngle2D(TEVector2* d, const TEVector2& ref, float maxAngle) {
  // Up to pi the short way to ref is counter-clockwise, above pi it is clockwise by 2pi - a. The
  // turn covers just the excess: with a = pi/2 and maxAngle = pi/6, *d turns by pi/3.
  const float a = SignedAngle2D(*d, ref);
  const TEVector2 source = *d;
  if (maxAngle < a && a <= kPi) {
    RotateVector2D(source, d, a - maxAngle);
  } else if (a > kPi && maxAngle < kTwoPi - a) {
    RotateVector2D(source, d, -((kTwoPi - a) - maxAngle));
  }
}

void InterpolateDirection2D(const TEVector2& from, const TEVector2& to, float t, TEVector2* out) {
  // The angle is measured from `to` back to `from` and then taken from 2pi, which gives the way
  // forwards. Values of pi or more turn clockwise; equal directions give a = 2pi and so no turn.
  const float a = kTwoPi - SignedAngle2D(to, from);
  RotateVector2D(from, out, a < kPi ? a * t : t * (a - kTwoPi));
}

HRESULT IntersectLines2D(const TEVector2& P, const TEVector2& A, const TEVector2& Q, const TEVector2& B,
                         float* s, float* t) {
  // Cramer's rule on s*A - t*B = Q - P. For P = (0, 0), A = (1, 0), Q = (2, -1) and B = (0, 1), c
  // is -1, numS -2 and numT -1, so s = 2 and t = 1.
  const float c = B.x * A.y - B.y * A.x;
  const float dx = Q.x - P.x;
  const float dy = Q.y - P.y;
  const float numS = dy * B.x - dx * B.y;
  const float numT = dy * A.x - dx * A.y;
  // The limit is absolute, so very short direction vectors can count as parallel.
  if (FloatAbs(c) >= 0.00001f) {
    *s = numS / c;
    *t = numT / c;
    return S_OK;
  }
  if (FloatAbs(numS) < 0.00001f && FloatAbs(numT) < 0.00001f) {
    *s = 0.0f;
    *t = 0.0f;
    return kLinesCoincide;
  }
  return E_FAIL;
}

void RandomDirection2D(TEVector2* out) {
  const float x = SignedOf(RandomInt());
  // An x near 0 is replaced by straight up or down, so the vector normalised below cannot be close
  // to zero. Both paths take two draws.
  if (x >= -0.0001f && x <= 0.0001f) {
    *out = {0.0f, (RandomInt() & 1) != 0 ? 1.0f : -1.0f};
    return;
  }
  TEVector2 v = {x, SignedOf(RandomInt())};
  Vector2Normalize(&v);
  *out = v;
}

// ---- 3D vectors ------------------------------------------------------------

float Vector3Length(const TEVector3& v) { return FloatSqrt(LengthSquared3(v)); }

float DistanceSquared3(const TEVector3& a, const TEVector3& b) {
  const TEVector3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
  return LengthSquared3(d);
}

float Distance3(const TEVector3& a, const TEVector3& b) {
  const float squared = DistanceSquared3(a, b);
  return squared == 0.0f ? 0.0f : FloatSqrt(squared);
}

void NormalizeVector3Into(const TEVector3& v, TEVector3* out) {
  const float length = Vector3Length(v);
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = {v.x / length, v.y / length, v.z / length};
}

float NormalizeVector3(TEVector3* v) {
  const float length = Vector3Length(*v);
  if (length == 0.0f) {
    *v = {0.0f, 0.0f, 0.0f};
    return 0.0f;
  }
  *v = {v->x / length, v->y / length, v->z / length};
  return length;
}

float SetVector3Length(TEVector3* v, float length) {
  const float former = Vector3Length(*v);
  // A zero vector has no direction to stretch and stays zero, whatever length is asked for.
  if (length == 0.0f || former == 0.0f) {
    *v = {0.0f, 0.0f, 0.0f};
    return former;
  }
  const float k = length / former;
  *v = {v->x * k, v->y * k, v->z * k};
  return former;
}

bool ClampVector3Length(TEVector3* v, float maxLength) {
  const float squared = LengthSquared3(*v);
  if (!(maxLength * maxLength < squared)) return false;
  const float k = maxLength / FloatSqrt(squared);
  *v = {v->x * k, v->y * k, v->z * k};
  return true;
}

bool IsUnitVector3(const TEVector3& v) { return FloatAbs(LengthSquared3(v) - 1.0f) < 0.001f; }

// The operands are swapped, so +x and +y give -z.
void CrossProduct3(const TEVector3& a, const TEVector3& b, TEVector3* out) { *out = Cross3(b, a); }

void CrossProductNormalized(const TEVector3& a, const TEVector3& b, TEVector3* out) {
  NormalizeVector3Into(Cross3(b, a), out);
}

void TriangleNormal(const TEVector3& P2, const TEVector3& P1, TEVector3* out, const TEVector3& P0) {
  // P0 = (0, 0, 0), P1 = (1, 0, 0) and P2 = (0, 1, 0) give (0, 0, 1); swapping P1 and P2 flips the
  // normal.
  const TEVector3 e1 = {P1.x - P0.x, P1.y - P0.y, P1.z - P0.z};
  const TEVector3 e2 = {P2.x - P0.x, P2.y - P0.y, P2.z - P0.z};
  NormalizeVector3Into(Cross3(e1, e2), out);
}

void LerpVector3(const TEVector3& a, const TEVector3& b, TEVector3* out, float t) {
  const float k = 1.0f - t;
  *out = {k * b.x + t * a.x, k * b.y + t * a.y, k * b.z + t * a.z};
}

float AngleBetween3D(const TEVector3& u, const TEVector3& v) {
  TEVector3 nu, nv;
  NormalizeVector3Into(u, &nu);
  NormalizeVector3Into(v, &nv);
  // A zero vector stays zero when normalised, so the answer is then pi/2, whereas AngleBetween2D
  // answers 0.
  const float d = Dot3(nu, nv);
  if (d > 1.0f) return 0.0f;
  if (d < -1.0f) return kPi;
  return FloatAcos(d);
}

void RotateVector3AboutY(const TEVector3& v, TEVector3* out, float angle) {
  const float s = FloatSin(angle);
  // A positive angle turns +x towards +z; MatrixRotationY in EMatrix.cpp turns +x towards -z.
  const float c = FloatCos(angle);
  *out = {c * v.x - s * v.z, v.y, s * v.x + c * v.z};
}

void TransformVector3By3x3(const TEMatrix3x3& m, const TEVector3& v, TEVector3* out) {
  *out = {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
          m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

bool IsRightHandedUnitTriple(const TEVector3& a, const TEVector3& b, const TEVector3& c) {
  if (!IsUnitVector3(a) || !IsUnitVector3(b) || !IsUnitVector3(c)) return false;
  // A true right-handed frame gives 1 and a mirrored one -1; the limit lets the axes be slightly
  // off square.
  return Dot3(Cross3(a, b), c) > 0.94f;
}

bool Vector3IsNotFinite(const TEVector3& v) {
  return (FloatBits(v.x) & 0x7F800000u) == 0x7F800000u || (FloatBits(v.y) & 0x7F800000u) == 0x7F800000u ||
         (FloatBits(v.z) & 0x7F800000u) == 0x7F800000u;
}

bool Vector3HasInfinity(const TEVector3& v) {
  constexpr float kInf = __builtin_huge_valf();
  return v.x == kInf || v.y == kInf || v.z == kInf;
}

namespace {
bool IsUnusableForAxis(const TEVector3& v) {
  return (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) || Vector3HasInfinity(v) || Vector3IsNotFinite(v);
}

TEVector3 UnitAxis(int32_t axis) {
  TEVector3 e = {0.0f, 0.0f, 0.0f};
  if (axis == 0) e.x = 1.0f;
  if (axis == 1) e.y = 1.0f;
  if (axis == 2) e.z = 1.0f;
  return e;
}
}  // namespace

int32_t LargestAxis(const TEVector3& v) {
  if (IsUnusableForAxis(v)) return 3;
  const float ax = FloatAbs(v.x), ay = FloatAbs(v.y), az = FloatAbs(v.z);
  if (ax >= ay && ax >= az) return 0;
  if (ay >= az) return 1;
  return 2;
}

int32_t SmallestAxis(const TEVector3& v) {
  if (IsUnusableForAxis(v)) return 3;
  const float ax = FloatAbs(v.x), ay = FloatAbs(v.y), az = FloatAbs(v.z);
  if (ax <= ay && ax <= az) return 0;
  if (ay <= az) return 1;
  return 2;
}

HRESULT PerpendicularVector3(const TEVector3& v, TEVector3* out) {
  if (out == nullptr) return E_FAIL;
  const int32_t axis = SmallestAxis(v);
  if (axis == 3) {
    *out = {0.0f, 0.0f, 0.0f};
    return E_FAIL;
  }
  // Crossing with the axis along which v is smallest keeps the product well away from zero. For v
  // = (0, 0, 2) that axis is x, the product is (0, 2, 0), and the result has length 2 again.
  TEVector3 p = Cross3(v, UnitAxis(axis));
  if (NormalizeVector3(&p) == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return E_FAIL;
  }
  const float length = Vector3Length(v);
  *out = {p.x * length, p.y * length, p.z * length};
  return S_OK;
}

void RandomUnitVector3(TEVector3* out) {
  const float x = SignedOf(RandomInt());
  const float y = SignedOf(RandomInt());
  const float z = SignedOf(RandomInt());
  TEVector3 v;
  NormalizeVector3Into({x, y, z}, &v);
  // Fails when the draw is too near the origin to be normalised; a fourth draw then picks an axis
  // direction. UnitOf can return 1, which makes k 6, hence the upper clamp.
  if (IsUnitVector3(v)) {
    *out = v;
    return;
  }
  int32_t k = static_cast<int32_t>(6.0f * UnitOf(RandomInt()));
  if (k < 0) k = 0;
  if (k > 5) k = 5;
  static constexpr TEVector3 kAxes[6] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f},  {0.0f, -1.0f, 0.0f},
                                         {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
  *out = kAxes[k];
}

void InterpolateDirection3(const TEVector3& from, const TEVector3& to, float t, TEVector3* out) {
  const float d = Dot3(from, to);
  float wFrom = 1.0f - t;
  float wTo = t;
  // Between the linear thresholds the directions are turned along the great
  // circle; below 0.00001 the blend is linear, and so it is near 1, where
  // the sine of the angle vanishes.
  if (d > 0.00001f && d < 0.999999f) {
    const float angle = FloatAcos(d);
    const float s = FloatSin(angle);
    wFrom = FloatSin(wFrom * angle) / s;
    wTo = FloatSin(t * angle) / s;
  }
  // Linear weights cut across the arc, so the sum has to be normalised. Exactly opposite
  // directions cancel at t = 0.5 and give the zero vector.
  NormalizeVector3Into(
      {wFrom * from.x + wTo * to.x, wFrom * from.y + wTo * to.y, wFrom * from.z + wTo * to.z}, out);
}

// ---- Bits and bytes --------------------------------------------------------

bool TestBit(int32_t index, const uint8_t* bytes) {
  if (index < 0) return false;
  // Bits count from the low end of a byte: index 10 is bit 2 of byte 1. No length is passed, so
  // the caller keeps index within the array.
  return ((bytes[index >> 3] >> (index & 7)) & 1) != 0;
}

bool BytesEqual(uint32_t count, const void* a, const void* b) {
  // Tested first, because memcmp does not allow null pointers even for an empty range.
  if (count == 0) return true;
  return std::memcmp(a, b, count) == 0;
}
