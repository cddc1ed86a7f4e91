// 4x4 matrices and quaternions: building rotation, scale and translation
// matrices, composing and inverting them, transforming points and vectors,
// converting between quaternions, matrices, axis-angle and Euler angles, and
// interpolating rotations.
//
// Conventions: row-major storage, m[r][c]; points are row vectors, so p maps
// to p * M, the translation is the fourth row, and A x B applies A first and
// then B. Quaternions are {x, y, z, w} with w the scalar part. Outputs are
// computed into locals before they are stored, so any output may share
// storage with an input.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/System/ETypes.h"

struct alignas(16) TEMatrix4x4 {
  float m[4][4];
};

// The transposed affine form: a point maps to (row0.(p, 1), row1.(p, 1),
// row2.(p, 1)); the translation is the fourth column.
struct TEMatrix3x4 {
  float m[3][4];
};

struct TEQuaternion {
  float x, y, z, w;
};

// Selects the platform maths library (0: the graphics extension library's
// product, transpose and vector transforms) or the program's own routines
// (non-zero, the default) for the matrix products, transposes and point and
// vector transforms below. Both give the same results bit for bit.
void SetUseOwnMaths(int32_t useOwn);
int32_t GetUseOwnMaths();

// The shared identity the builders start from. It holds the identity from
// program load; the base-library start-up rewrites it.
const TEMatrix4x4& IdentityMatrix();
void InitIdentityMatrix();

// ---- Matrices --------------------------------------------------------------

void MatrixIdentity(TEMatrix4x4* m);
void MatrixMultiply(const TEMatrix4x4& a, const TEMatrix4x4& b, TEMatrix4x4* out);    // out = a x b
void MatrixMultiplyTo(const TEMatrix4x4& a, const TEMatrix4x4& b, TEMatrix4x4* out);  // out = a x b
void MatrixMultiplyInPlace(const TEMatrix4x4& a, TEMatrix4x4* m);                     // m = m x a
void MatrixPreMultiply(const TEMatrix4x4& a, TEMatrix4x4* m);                         // m = a x m
void MatrixTranspose(TEMatrix4x4* m);
void MatrixTransposeInto(TEMatrix4x4* out, const TEMatrix4x4& m);
void MatrixTo3x4Transposed(TEMatrix3x4* out, const TEMatrix4x4& m);  // row r = column r of m
// out = a x M, M the three rows of m3x4 over a fourth row (0, 0, 0, 1).
void MatrixMultiply3x4(const TEMatrix4x4& a, TEMatrix4x4* out, const TEMatrix3x4& m3x4);
void Matrix3x4Identity(TEMatrix3x4* m);

// (p, 1) * m without the division by w.
void TransformPoint(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out);
void TransformVector3(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out);
void TransformVector4(const TEMatrix4x4& m, const TEVector4& v, TEVector4* out);  // v * m
void TransformPoint3x4(const TEVector3& p, TEVector3* out, const TEMatrix3x4& m3x4);
// Undoes a rigid m: out.i = (p - translation) . (row i of m's 3x3).
void InverseTransformPoint(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out);
// d through m's upper-left 3x3 only: no translation, no division. Always the
// program's own arithmetic. `out` must not be `d`.
void TransformDirection(const TEVector3& d, TEVector3* out, const TEMatrix4x4& m);
// (p, 1) * m divided by its w = p.x m03 + p.y m13 + p.z m23 + m33: the
// transformed x, y, z times 1/w, or (x/w, y/w). E_FAIL with the output
// untouched when w is exactly 0; any other w is divided by.
HRESULT ProjectPoint(const TEVector3& p, const TEMatrix4x4& m, TEVector3* out);
HRESULT ProjectPoint2D(const TEVector3& p, const TEMatrix4x4& m, TEVector2* out);

void MatrixFromTranslation(TEMatrix4x4* m, const TEVector3& p);
// Post-multiplying builders: m = m x X.
void MatrixTranslate(TEMatrix4x4* m, float x, float y, float z);
void MatrixTranslateByPoint(const TEVector3& p, TEMatrix4x4* m);
void MatrixScale(TEMatrix4x4* m, float sx, float sy, float sz);
void MatrixScaleByPoint(const TEVector3& p, TEMatrix4x4* m);
void MatrixRotationX(TEMatrix4x4* m, float a);
void MatrixRotationY(TEMatrix4x4* m, float a);
void MatrixRotationZ(TEMatrix4x4* m, float a);
void MatrixRotateX(TEMatrix4x4* m, float a);
void MatrixRotateY(TEMatrix4x4* m, float a);
void MatrixRotateZ(TEMatrix4x4* m, float a);
// Rotation by a about the axis as given (not normalised).
void MatrixRotationAxis(TEMatrix4x4* m, const TEVector3& axis, float a);
// Post-multiplies by a rotation of a about the direction d.
void MatrixRotateAboutDirection(TEMatrix4x4* m, const TEVector3& d, float a);
// Rotation of a about x, then b about y, then c about z.
void MatrixFromEuler(TEMatrix4x4* m, float a, float b, float c);

float MatrixDeterminant(const TEMatrix4x4& m);
void MatrixAdjugate(TEMatrix4x4* out, const TEMatrix4x4& m);
// E_FAIL with out holding the adjugate when |det| < 1e-8.
HRESULT MatrixInverse(const TEMatrix4x4& m, TEMatrix4x4* out);
void MatrixInverseRigid(const TEMatrix4x4& m, TEMatrix4x4* out);
// out = a x (rigid inverse of b): the change that takes b to a.
void MatrixMultiplyByRigidInverse(const TEMatrix4x4& b, const TEMatrix4x4& a, TEMatrix4x4* out);

void MatrixFromQuaternion(TEMatrix4x4* m, const TEQuaternion& q);
void MatrixSetRotationFromQuaternion(const TEQuaternion& q, TEMatrix4x4* m);  // upper-left 3x3 only
void MatrixRotateByQuaternion(const TEQuaternion& q, TEMatrix4x4* m);         // m = m x R(q)
void MatrixFromQuaternionTranslation(const TEQuaternion& q, const TEVector3& t, TEMatrix4x4* out);
void MatrixFromQuaternionScaleTranslation(const TEQuaternion& q, const TEVector3& s, const TEVector3& t,
                                          TEMatrix4x4* out);
// Rows r, u, d: a basis whose z axis is d.
void BasisFromDirection(const TEVector3& d, TEMatrix4x4* out);

// ---- 3x3 and projective ----------------------------------------------------

void Matrix3x3Scale(TEMatrix3x3* m, float k);
// E_FAIL with out zeroed when |det| < 1e-7.
HRESULT Matrix3x3Inverse(const TEMatrix3x3& m, TEMatrix3x3* out);
// Projective map (row-vector form) of the unit square's corners (0, 0), (1, 0),
// (1, 1), (0, 1) onto quad[0..3]; E_FAIL (out untouched) for a degenerate quad.
HRESULT SquareToQuadMapping(const TEVector2 quad[4], TEMatrix3x3* out);
// Projective map of quad[0..3] onto the rectangle's corners (min), (max.x,
// min.y), (max), (min.x, max.y).
HRESULT QuadToRectMapping(const TEVector2 quad[4], const TEVector2& rectMin, const TEVector2& rectMax,
                          TEMatrix3x3* out);
// QuadToRectMapping placed in a 4x4 for texture projection; out is written
// only on success.
HRESULT Matrix3x3To4x4Projective(const TEVector2 quad[4], const TEVector2& rectMin, const TEVector2& rectMax,
                                 TEMatrix4x4* out);

// ---- Quaternions -----------------------------------------------------------

// A zero q gives x = y = z = 0 with w kept.
void NormalizeQuaternion(const TEQuaternion& q, TEQuaternion* out);
void QuaternionInvert(TEQuaternion* q);
void QuaternionMultiply(TEQuaternion* q, const TEQuaternion& r);     // q = r (x) q
void QuaternionPreMultiply(TEQuaternion* q, const TEQuaternion& r);  // q = q (x) r
void QuaternionFromAxisAngle(TEQuaternion* q, const TEVector3& axis, float a);
void QuaternionRotationY(TEQuaternion* q, float a);
void QuaternionRotateX(TEQuaternion* q, float a);
void QuaternionRotateY(TEQuaternion* q, float a);
void QuaternionRotateZ(TEQuaternion* q, float a);
void QuaternionRotateAxis(const TEVector3& axis, TEQuaternion* q, float a);
void QuaternionRotateAxisNormalized(const TEVector3& axis, TEQuaternion* q, float a);
void QuaternionToAxisAngle(const TEQuaternion& q, TEVector3* axis, float* a);
void QuaternionFromEuler(TEQuaternion* q, float a, float b, float c);
void QuaternionToEuler(const TEQuaternion& q, float* a, float* b, float* c);
void QuaternionToAxes(TEVector3* zAxis, TEVector3* yAxis, TEVector3* xAxis, const TEQuaternion& q);
TEVector3 QuaternionAxisY(const TEQuaternion& q);
TEVector3 QuaternionAxisZ(const TEQuaternion& q);
// Angle of the rotated z axis about y, measured from +z.
float QuaternionHeading(const TEQuaternion& q);
float QuaternionAngle(const TEQuaternion& a, const TEQuaternion& b);
void QuaternionFromMatrix(TEQuaternion* q, const TEMatrix4x4& m);
void QuaternionFromMatrix3x3(TEQuaternion* q, const TEMatrix3x3& m3);
HRESULT QuaternionFromRotationMatrix(const TEMatrix4x4& m, TEQuaternion* q);
void QuaternionFromAxes(const TEVector3& zAxis, const TEVector3& yAxis, TEQuaternion* q,
                        const TEVector3& xAxis);
// Rotation whose z axis is forward and whose y axis leans towards up (null: +y);
// false with the identity when forward is zero or not finite.
bool QuaternionFromForwardUp(const TEVector3* up, const TEVector3& forward, TEQuaternion* q);
void QuaternionOrthonormalize(TEQuaternion* q);
void QuaternionRotateVector(const TEQuaternion& q, const TEVector3& v, TEVector3* out);
void QuaternionInverseRotateVector(const TEQuaternion& q, const TEVector3& v, TEVector3* out);
// Shortest-arc interpolation; t = 0 gives from. Linear weights once the
// cosine between the two reaches 0.999999 (Coarse: 0.9).
void QuaternionSlerp(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t);
void QuaternionSlerpCoarse(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t);
void QuaternionNlerp(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t);
