// Float and vector maths shared by the whole program: wrapped trigonometry
// with clamping, normalisation that tolerates zero vectors, angles between
// directions, turning and interpolating directions, random unit directions,
// axis classification and a few tests.
//
// Every routine works on caller-owned storage, allocates nothing and answers
// degenerate input with a defined result. The thresholds of the fall-back
// cases are part of the behaviour: game logic depends on where they begin.
// Outputs are computed into locals before they are stored, so an output may
// share storage with an input everywhere.
//
// Results are reproducible bit for bit: every value is a 32-bit float, the
// build forbids contraction and fast-math, and the transcendental wrappers
// evaluate the C library's double routine and round once to float (see
// EMath.cpp).
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

struct TEVector2 {
  float x, y;
};

struct TEVector3 {
  float x, y, z;
};

struct TEVector4 {
  float x, y, z, w;
};

// 9 floats row by row.
struct TEMatrix3x3 {
  float m[3][3];
};

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kInvTwoPi = 0.15915494f;
constexpr float kPiOverSix = 0.5235988f;
constexpr float kSixOverPi = 1.9098593f;

// ---- Floats ----------------------------------------------------------------

float FloatAbs(float x);
float FloatSin(float x);
float FloatCos(float x);
float FloatSqrt(float x);
float FloatFloor(float x);
float FloatAcos(float x);  // not clamped: NaN outside [-1, 1]

float ClampedAcos(float x);  // 0 above 1, pi below -1
float ClampedAsin(float x);  // argument clamped to [-1, 1]

// atan(y / x) moved into the right quadrant; 0 for (0, 0) and pi for (0, x < 0).
float ArcTan2(float y, float x);

// Removes whole turns, truncating toward zero: the result keeps the sign of a
// and lies in (-2pi, 2pi).
float WrapAngle(float a);

// Counter-clockwise angle from a to b in [0, 2pi], both wrapped first.
float AngleFromTo(float a, float b);

// 0 below 0, 1 above pi/6, linear in between.
float AngleRamp30(float a);

// Bits of the 16-bit float nearest below |x| (mantissa truncated); overflow
// gives infinity, values below the denormal range positive zero.
uint16_t FloatToHalf(float x);

// ---- 2D vectors ------------------------------------------------------------

void Vector2Normalize(TEVector2* v);
float Vector2NormalizeLength(TEVector2* v);  // returns the former length

// Direction of a unit vector, counter-clockwise from +x, in [0, 2pi).
float Vector2Angle(const TEVector2& v);

float AngleBetween2D(const TEVector2& u, const TEVector2& v);
float AngleBetweenUnit2D(const TEVector2& u, const TEVector2& v);

// Counter-clockwise (resp. clockwise) angle from u to v in [0, 2pi); 0 when
// either vector is zero.
float SignedAngle2D(const TEVector2& u, const TEVector2& v);
float SignedAngle2DClockwise(const TEVector2& u, const TEVector2& v);

void RotateVector2D(const TEVector2& source, TEVector2* destination, float angle);

// Turns *d towards ref until it is at most maxAngle away from it.
void ClampDirectionToAngle2D(TEVector2* d, const TEVector2& ref, float maxAngle);

// from turned towards to by the fraction t of the shorter angle between them.
void InterpolateDirection2D(const TEVector2& from, const TEVector2& to, float t, TEVector2* out);

// Intersection of the lines P + s*A and Q + t*B: S_OK with s and t; -2 with
// s = t = 0 when the lines coincide; E_FAIL (s, t untouched) when parallel.
constexpr HRESULT kLinesCoincide = -2;
HRESULT IntersectLines2D(const TEVector2& P, const TEVector2& A, const TEVector2& Q, const TEVector2& B,
                         float* s, float* t);

// A random unit direction from the calling thread's generator.
void RandomDirection2D(TEVector2* out);

// ---- 3D vectors ------------------------------------------------------------

float Vector3Length(const TEVector3& v);
float DistanceSquared3(const TEVector3& a, const TEVector3& b);
float Distance3(const TEVector3& a, const TEVector3& b);

void NormalizeVector3Into(const TEVector3& v, TEVector3* out);
float NormalizeVector3(TEVector3* v);                    // returns the former length
float SetVector3Length(TEVector3* v, float length);      // returns the former length
bool ClampVector3Length(TEVector3* v, float maxLength);  // true when it shortened v
bool IsUnitVector3(const TEVector3& v);

// out = b x a in the usual right-hand notation.
void CrossProduct3(const TEVector3& a, const TEVector3& b, TEVector3* out);
void CrossProductNormalized(const TEVector3& a, const TEVector3& b, TEVector3* out);

// Unit normal (P1 - P0) x (P2 - P0); zero for a degenerate triangle.
void TriangleNormal(const TEVector3& P2, const TEVector3& P1, TEVector3* out, const TEVector3& P0);

// out = (1 - t) * b + t * a.
void LerpVector3(const TEVector3& a, const TEVector3& b, TEVector3* out, float t);

float AngleBetween3D(const TEVector3& u, const TEVector3& v);
void RotateVector3AboutY(const TEVector3& v, TEVector3* out, float angle);
void TransformVector3By3x3(const TEMatrix3x3& m, const TEVector3& v, TEVector3* out);
bool IsRightHandedUnitTriple(const TEVector3& a, const TEVector3& b, const TEVector3& c);

// 0, 1 or 2 for x, y or z; 3 for a zero or non-finite vector.
int32_t LargestAxis(const TEVector3& v);
int32_t SmallestAxis(const TEVector3& v);

// A vector perpendicular to v with v's length; E_FAIL (and zero) when v is
// zero or not finite, or out is null.
HRESULT PerpendicularVector3(const TEVector3& v, TEVector3* out);

bool Vector3IsNotFinite(const TEVector3& v);  // a component is infinite or NaN
bool Vector3HasInfinity(const TEVector3& v);  // a component is +infinity

// A random unit vector from the calling thread's generator.
void RandomUnitVector3(TEVector3* out);

// Unit direction from `from` towards `to` by the fraction t of the angle
// between them (both unit): spherical, with a normalised linear blend when
// the directions are 90 degrees or more apart or nearly equal.
void InterpolateDirection3(const TEVector3& from, const TEVector3& to, float t, TEVector3* out);

// ---- Bits and bytes --------------------------------------------------------

bool TestBit(int32_t index, const uint8_t* bytes);
bool BytesEqual(uint32_t count, const void* a, const void* b);
