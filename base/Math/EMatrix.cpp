/*
 * Builds, combines and inverts 4x4, 3x4 and 3x3 matrices and quaternions. The 4x4 matrices act on
 * row vectors, with the translation in row 3, so in Product(a, b) a takes effect first. The
 * quaternion code matches this: the rows of a rotation are the turned axes that AxisX, AxisY and
 * AxisZ return. Products, transposes and the point and 4-vector transforms run either through the
 * arithmetic here or through the platform's maths library, as one shared atomic flag decides on
 * each call. Routines that append a rotation, scale or translation build a temporary matrix and
 * hand it to PostMultiply.
 */
#include "base/Math/EMatrix.h"

#include <atomic>
#include <cstring>

#include "platform/Graphics/GfxExtensions.h"

namespace {

constexpr TEMatrix4x4 kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Constant-initialised, so builders that run before the base library has
// started still get the identity.
TEMatrix4x4 g_identity = kIdentity;

// Only 0 selects the platform library. Relaxed access is enough, since no other data is published
// through the flag.
std::atomic<int32_t> g_useOwnMaths{1};

// The product of every routine: out[r][c] = sum over k of a[r][k] * b[k][c],
// summed in order k = 0..3.
// The platform maths library's form of a matrix.
plat::gfx::Matrix Platform(const TEMatrix4x4& m) {
  plat::gfx::Matrix out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

TEMatrix4x4 Engine(const plat::gfx::Matrix& m) {
  TEMatrix4x4 out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

bool PlatformMaths() { return g_useOwnMaths.load(std::memory_order_relaxed) == 0; }

// The result is built apart from both inputs and returned by value, which lets callers store it
// over a or b, as the in-place routines do.
TEMatrix4x4 Product(const TEMatrix4x4& a, const TEMatrix4x4& b) {
  TEMatrix4x4 out;
  if (PlatformMaths()) {
    plat::gfx::Matrix product;
    const plat::gfx::Matrix pa = Platform(a), pb = Platform(b);
    plat::gfx::ext::MatrixMultiply(&product, &pa, &pb);
    return Engine(product);
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out.m[r][c] =
          a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    }
  }
  return out;
}

// Appends x: a point passes through the old *m first and through x afterwards.
void PostMultiply(TEMatrix4x4* m, const TEMatrix4x4& x) { *m = Product(*m, x); }

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Signed cofactor of element (row, col) of a 4x4.
float Cofactor4(const TEMatrix4x4& m, int row, int col) {
  // The nine elements outside the row and column are gathered in row order. The sign alternates
  // like a chessboard: element (0, 1) has an odd index sum, so its minor is negated.
  float minor[9];
  int n = 0;
  for (int r = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 4; ++c) {
      if (c != col) minor[n++] = m.m[r][c];
    }
  }
  const float det =
      Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
  return ((row + col) & 1) != 0 ? -det : det;
}

float Cofactor3(const TEMatrix3x3& m, int row, int col) {
  float minor[4];
  int n = 0;
  for (int r = 0; r < 3; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 3; ++c) {
      if (c != col) minor[n++] = m.m[r][c];
    }
  }
  const float det = minor[0] * minor[3] - minor[1] * minor[2];
  return ((row + col) & 1) != 0 ? -det : det;
}

float Determinant3(const TEMatrix3x3& m) {
  return Det3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
              m.m[2][2]);
}

TEMatrix3x3 Adjugate3(const TEMatrix3x3& m) {
  TEMatrix3x3 adj;
  for (int r = 0; r < 3; ++r) {
    // The indices are swapped on purpose: the adjugate is the transposed matrix of cofactors, and
    // divided by the determinant it is the inverse.
    for (int c = 0; c < 3; ++c) adj.m[r][c] = Cofactor3(m, c, r);
  }
  return adj;
}

// Rows of the rotation matrix of q: the rotated x, y and z axes.
TEVector3 AxisX(const TEQuaternion& q) {
  // For a quarter turn about z, z and w are both 0.7071 and this gives (0, 1, 0): +x turns to +y,
  // as in row 0 of MatrixRotationZ.
  return {1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y) + 2.0f * (q.z * q.w),
          2.0f * (q.x * q.z) - 2.0f * (q.y * q.w)};
}
TEVector3 AxisY(const TEQuaternion& q) {
  return {2.0f * (q.x * q.y) - 2.0f * (q.z * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
          2.0f * (q.y * q.z) + 2.0f * (q.x * q.w)};
}
TEVector3 AxisZ(const TEQuaternion& q) {
  return {2.0f * (q.x * q.z) + 2.0f * (q.y * q.w), 2.0f * (q.y * q.z) - 2.0f * (q.x * q.w),
          1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

// Writes the 3x3 part only. Row 3 and column 3 keep their values, so a caller that wants a
// complete matrix starts from kIdentity.
void SetRotationRows(TEMatrix4x4* m, const TEQuaternion& q) {
  const TEVector3 rows[3] = {AxisX(q), AxisY(q), AxisZ(q)};
  for (int r = 0; r < 3; ++r) {
    m->m[r][0] = rows[r].x;
    m->m[r][1] = rows[r].y;
    m->m[r][2] = rows[r].z;
  }
}

// p (x) q, the Hamilton product.
TEQuaternion Hamilton(const TEQuaternion& p, const TEQuaternion& q) {
  // Rotations combine from right to left: the result turns by q first and then by p, the reverse
  // of the order in Product.
  return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

TEQuaternion FromAxisAngle(const TEVector3& axis, float a) {
  // A quaternion holds half the turn, so a = pi gives s = 1 and c near 0. The axis must have unit
  // length, or the result is not a unit quaternion.
  const float s = FloatSin(a * 0.5f);
  const float c = FloatCos(a * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, c};
}

float Dot4(const TEQuaternion& a, const TEQuaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

TEVector3 EMatrixCross3(const TEVector3& u, const TEVector3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

TEVector3 RowVectorTimes3x3(const TEVector3& v, const TEVector3 rows[3]) {
  return {v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x,
          v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
          v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z};
}

// Quaternion of a rotation matrix given by its 3x3 part. The diagonal
// branches take the scalar from the same differences as the trace branch so
// that all branches agree in sign before x, y and z are negated.
TEQuaternion QuaternionOf3x3(const float (*m)[3]) {
  TEQuaternion q;
  // For a rotation this sum is 4 * w * w: the identity gives 4, s = 0.25 and w = 1. Near a half
  // turn w approaches 0 and the division would blow up, so the other branches start from the
  // largest diagonal element instead. A half turn about x has the diagonal 1, -1, -1; the sum is
  // 0, g is 2 and x has magnitude 1.
  const float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
  if (trace > 1e-6f) {
    const float s = 0.5f / FloatSqrt(trace);
    q = {s * (m[2][1] - m[1][2]), s * (m[0][2] - m[2][0]), s * (m[1][0] - m[0][1]), 0.25f / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float g = FloatSqrt(m[0][0] + 1.0f - m[1][1] - m[2][2]);
    const float e = 1.0f / (2.0f * g);
    q = {g / 2.0f, e * (m[1][0] + m[0][1]), e * (m[2][0] + m[0][2]), e * (m[2][1] - m[1][2])};
  } else if (m[1][1] > m[2][2]) {
    const float g = FloatSqrt(m[1][1] + 1.0f - m[0][0] - m[2][2]);
    const float e = 1.0f / (2.0f * g);
    q = {e * (m[1][0] + m[0][1]), g / 2.0f, e * (m[2][1] + m[1][2]), e * (m[0][2] - m[2][0])};
  } else {
    const float g = FloatSqrt(m[2][2] + 1.0f - m[0][0] - m[1][1]);
    const float e = 1.0f / (2.0f * g);
    q = {e * (m[2][0] + m[0][2]), e * (m[2][1] + m[1][2]), g / 2.0f, e * (m[1][0] - m[0][1])};
  }
  // The differences above are taken as for a matrix that acts on column vectors; negating x, y and
  // z gives the conjugate, which fits the row layout.
  q.x = -q.x;
  q.y = -q.y;
  q.z = -q.z;
  NormalizeQuaternion(q, &q);
  return q;
}

TEQuaternion QuaternionOfRows(const TEVector3& xAxis, const TEVector3& yAxis, const TEVector3& zAxis) {
  const float m[3][3] = {
      {xAxis.x, xAxis.y, xAxis.z}, {yAxis.x, yAxis.y, yAxis.z}, {zAxis.x, zAxis.y, zAxis.z}};
  return QuaternionOf3x3(m);
}

void Slerp(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t, float linearFrom) {
  float d = Dot4(from, to);
  float sign = 1.0f;
  // q and -q are the same rotation. A negative dot product means that the blend would go the long
  // way round, so `to` enters with its sign flipped, through w2.
  if (d < 0.0f) {
    d = -d;
    sign = -1.0f;
  }
  float w1 = 1.0f - t;
  float w2 = t;
  // From linearFrom upwards the weights stay 1 - t and t, because the sine of a small angle is a
  // poor divisor. The sum is stored without normalising: half way between unit inputs with d =
  // 0.9, a linear blend has a length of about 0.975.
  if (d < linearFrom) {
    const float angle = FloatAcos(d);
    const float s = FloatSin(angle);
    w1 = FloatSin((1.0f - t) * angle) / s;
    w2 = FloatSin(t * angle) / s;
  }
  w2 = w2 * sign;
  *out = {w1 * from.x + w2 * to.x, w1 * from.y + w2 * to.y, w1 * from.z + w2 * to.z, w1 * from.w + w2 * to.w};
}

}  // namespace

void SetUseOwnMaths(int32_t useOwn) { g_useOwnMaths.store(useOwn, std::memory_order_relaxed); }
int32_t GetUseOwnMaths() { return g_useOwnMaths.load(std::memory_order_relaxed); }

const TEMatrix4x4& IdentityMatrix() { return g_identity; }
// Rewrites the shared copy that MatrixFromTranslation, MatrixScale and the builders for turns
// about x, y and z start from. MatrixIdentity and the quaternion builders use kIdentity directly.
void InitIdentityMatrix() { g_identity = kIdentity; }

// ---- Matrices --------------------------------------------------------------

void MatrixIdentity(TEMatrix4x4* m) { *m = kIdentity; }

void MatrixMultiply(const TEMatrix4x4& a, const TEMatrix4x4& b, TEMatrix4x4* out) { *out = Product(a, b); }
void MatrixMultiplyTo(const TEMatrix4x4& a, const TEMatrix4x4& b, TEMatrix4x4* out) { *out = Product(a, b); }
// Here a acts after *m; in MatrixPreMultiply it acts before.
void MatrixMultiplyInPlace(const TEMatrix4x4& a, TEMatrix4x4* m) { *m = Product(*m, a); }
void MatrixPreMultiply(const TEMatrix4x4& a, TEMatrix4x4* m) { *m = Product(a, *m); }

void MatrixTranspose(TEMatrix4x4* m) { MatrixTransposeInto(m, *m); }

void MatrixTransposeInto(TEMatrix4x4* out, const TEMatrix4x4& m) {
  if (PlatformMaths()) {
    plat::gfx::Matrix t = Platform(m);
    plat::gfx::ext::MatrixTranspose(&t, &t);
    *out = Engine(t);
    return;
  }
  // Filled apart from m, because MatrixTranspose passes one matrix as both source and target.
  TEMatrix4x4 t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
  }
  *out = t;
}

void MatrixTo3x4Transposed(TEMatrix3x4* out, const TEMatrix4x4& m) {
  TEMatrix3x4 t;
  for (int r = 0; r < 3; ++r) {
    // Column 3 of m is dropped, which loses nothing while it is 0, 0, 0, 1. The translation moves
    // from row 3 to column 3, where TransformPoint3x4 adds it.
    for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
  }
  *out = t;
}

void MatrixMultiply3x4(const TEMatrix4x4& a, TEMatrix4x4* out, const TEMatrix3x4& m3x4) {
  // The 3x4 supplies the top three rows as they stand; row 3 stays 0, 0, 0, 1, so the ordinary 4x4
  // product can be used.
  TEMatrix4x4 b = kIdentity;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) b.m[r][c] = m3x4.m[r][c];
  }
  *out = Product(a, b);
}

void Matrix3x4Identity(TEMatrix3x4* m) {
  *m = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
}

// The point counts as having w = 1, so row 3 is added in full. The w of the result is dropped
// without dividing by it; ProjectPoint and ProjectPoint2D do that.
void TransformPoint(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out) {
  if (PlatformMaths()) {
    const plat::gfx::Matrix pm = Platform(m);
    const plat::gfx::Vector3 v{p.x, p.y, p.z};
    plat::gfx::Vector4 r;
    plat::gfx::ext::Vec3Transform(&r, &v, &pm);
    *out = {r.x, r.y, r.z};
    return;
  }
  *out = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void TransformVector3(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out) { TransformPoint(m, p, out); }

void TransformVector4(const TEMatrix4x4& m, const TEVector4& v, TEVector4* out) {
  if (PlatformMaths()) {
    const plat::gfx::Matrix pm = Platform(m);
    const plat::gfx::Vector4 in{v.x, v.y, v.z, v.w};
    plat::gfx::Vector4 r;
    plat::gfx::ext::Vec4Transform(&r, &in, &pm);
    *out = {r.x, r.y, r.z, r.w};
    return;
  }
  TEVector4 t;
  // Relies on x, y, z and w lying one after the other in TEVector4, so that dst[c] is component c.
  float* dst = &t.x;
  for (int c = 0; c < 4; ++c) {
    dst[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
  }
  *out = t;
}

void TransformPoint3x4(const TEVector3& p, TEVector3* out, const TEMatrix3x4& m) {
  *out = {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
          m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
          m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

void InverseTransformPoint(const TEMatrix4x4& m, const TEVector3& p, TEVector3* out) {
  // Takes off the translation first, then multiplies by the transposed 3x3 part through dot
  // products with its rows. That undoes the rotation only while the rows are unit length and
  // square to each other; a scaled matrix needs MatrixInverse.
  const TEVector3 d = {p.x - m.m[3][0], p.y - m.m[3][1], p.z - m.m[3][2]};
  *out = {d.x * m.m[0][0] + d.y * m.m[0][1] + d.z * m.m[0][2],
          d.x * m.m[1][0] + d.y * m.m[1][1] + d.z * m.m[1][2],
          d.x * m.m[2][0] + d.y * m.m[2][1] + d.z * m.m[2][2]};
}

void TransformDirection(const TEVector3& d, TEVector3* out, const TEMatrix4x4& m) {
  // Row 3 is not read, so a direction is turned and scaled but not moved.
  out->x = d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
  out->y = d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1];
  out->z = d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2];
}

namespace {
float ProjectiveW(const TEVector3& p, const TEMatrix4x4& m) {
  return p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
}
}  // namespace

HRESULT ProjectPoint(const TEVector3& p, const TEMatrix4x4& m, TEVector3* out) {
  // Computed separately because TransformPoint drops it. At w = 0 the point has no finite image
  // and *out is left untouched; a negative w is accepted.
  const float w = ProjectiveW(p, m);
  if (w == 0.0f) return E_FAIL;
  TEVector3 t;
  TransformPoint(m, p, &t);
  const float k = 1.0f / w;
  *out = {t.x * k, t.y * k, t.z * k};
  return S_OK;
}

HRESULT ProjectPoint2D(const TEVector3& p, const TEMatrix4x4& m, TEVector2* out) {
  const float w = ProjectiveW(p, m);
  if (w == 0.0f) return E_FAIL;
  TEVector3 t;
  TransformPoint(m, p, &t);
  *out = {t.x / w, t.y / w};
  return S_OK;
}

void MatrixFromTranslation(TEMatrix4x4* m, const TEVector3& p) {
  *m = g_identity;
  m->m[3][0] = p.x;
  m->m[3][1] = p.y;
  m->m[3][2] = p.z;
}

void MatrixTranslate(TEMatrix4x4* m, float x, float y, float z) {
  TEMatrix4x4 t;
  MatrixFromTranslation(&t, {x, y, z});
  // Appended last, so the shift is not affected by any rotation or scale already in *m.
  PostMultiply(m, t);
}

void MatrixTranslateByPoint(const TEVector3& p, TEMatrix4x4* m) { MatrixTranslate(m, p.x, p.y, p.z); }

void MatrixScale(TEMatrix4x4* m, float sx, float sy, float sz) {
  TEMatrix4x4 s = g_identity;
  s.m[0][0] = sx;
  s.m[1][1] = sy;
  s.m[2][2] = sz;
  // The scale acts after *m and so stretches its translation too: a matrix that moves by (1, 0,
  // 0), scaled by 2, moves by (2, 0, 0).
  PostMultiply(m, s);
}

void MatrixScaleByPoint(const TEVector3& p, TEMatrix4x4* m) { MatrixScale(m, p.x, p.y, p.z); }

void MatrixRotationX(TEMatrix4x4* m, float a) {
  // A positive angle turns +y towards +z: after a quarter turn, row 1 is (0, 0, 1) up to rounding.
  const float s = FloatSin(a), c = FloatCos(a);
  *m = g_identity;
  m->m[1][1] = c;
  m->m[1][2] = s;
  m->m[2][1] = -s;
  m->m[2][2] = c;
}

void MatrixRotationY(TEMatrix4x4* m, float a) {
  // The signs of the sines are the reverse of those for x and z, since the cycle runs from z to x:
  // a positive angle turns +z towards +x.
  const float s = FloatSin(a), c = FloatCos(a);
  *m = g_identity;
  m->m[0][0] = c;
  m->m[0][2] = -s;
  m->m[2][0] = s;
  m->m[2][2] = c;
}

void MatrixRotationZ(TEMatrix4x4* m, float a) {
  const float s = FloatSin(a), c = FloatCos(a);
  *m = g_identity;
  m->m[0][0] = c;
  m->m[0][1] = s;
  m->m[1][0] = -s;
  m->m[1][1] = c;
}

void MatrixRotateX(TEMatrix4x4* m, float a) {
  TEMatrix4x4 r;
  MatrixRotationX(&r, a);
  PostMultiply(m, r);
}

void MatrixRotateY(TEMatrix4x4* m, float a) {
  TEMatrix4x4 r;
  MatrixRotationY(&r, a);
  PostMultiply(m, r);
}

void MatrixRotateZ(TEMatrix4x4* m, float a) {
  TEMatrix4x4 r;
  MatrixRotationZ(&r, a);
  PostMultiply(m, r);
}

void MatrixRotationAxis(TEMatrix4x4* m, const TEVector3& axis, float a) {
  // Rodrigues' formula, laid out for row vectors. The axis must have unit length, as it is not
  // normalised here. With axis (0, 0, 1) the result is the matrix of MatrixRotationZ.
  const float c = FloatCos(a), s = FloatSin(a), k = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  const float kx = k * x, ky = k * y, kz = k * z;
  *m = kIdentity;
  m->m[0][0] = c + kx * x;
  m->m[0][1] = kx * y + s * z;
  m->m[0][2] = kx * z - s * y;
  m->m[1][0] = kx * y - s * z;
  m->m[1][1] = c + ky * y;
  m->m[1][2] = ky * z + s * x;
  m->m[2][0] = kx * z + s * y;
  m->m[2][1] = ky * z - s * x;
  m->m[2][2] = c + kz * z;
}

void MatrixRotateAboutDirection(TEMatrix4x4* m, const TEVector3& d, float a) {
  // Turning by p about x brings d into the xz plane, and q about y then lays it on +z, where the
  // wanted turn is a plain rotation about z. The last two calls undo the set-up in reverse order.
  // d need not have unit length: for (2, 0, 0), p is 0 and q is -pi/2. A zero d gives p = q = 0
  // and turns about z.
  const float p = ArcTan2(d.y, d.z);
  const float q = d.x == 0.0f ? 0.0f : -ArcTan2(d.x, FloatSqrt(d.y * d.y + d.z * d.z));
  if (p != 0.0f) MatrixRotateX(m, p);
  if (q != 0.0f) MatrixRotateY(m, q);
  if (a != 0.0f) MatrixRotateZ(m, a);
  if (q != 0.0f) MatrixRotateY(m, -q);
  if (p != 0.0f) MatrixRotateX(m, -p);
}

void MatrixFromEuler(TEMatrix4x4* m, float a, float b, float c) {
  const float sa = FloatSin(a), ca = FloatCos(a);
  const float sb = FloatSin(b), cb = FloatCos(b);
  const float sc = FloatSin(c), cc = FloatCos(c);
  *m = kIdentity;
  // Equals MatrixRotationX(a) times MatrixRotationY(b) times MatrixRotationZ(c), so the turn about
  // x takes effect first. QuaternionFromEuler and QuaternionToEuler use the same order, and all
  // three must change together.
  m->m[0][0] = cc * cb;
  m->m[0][1] = cb * sc;
  m->m[0][2] = -sb;
  m->m[1][0] = cc * sb * sa - sc * ca;
  m->m[1][1] = sa * sb * sc + cc * ca;
  m->m[1][2] = cb * sa;
  m->m[2][0] = ca * cc * sb + sa * sc;
  m->m[2][1] = ca * sb * sc - cc * sa;
  m->m[2][2] = cb * ca;
}

float MatrixDeterminant(const TEMatrix4x4& m) {
  return m.m[0][0] * Cofactor4(m, 0, 0) + m.m[0][1] * Cofactor4(m, 0, 1) + m.m[0][2] * Cofactor4(m, 0, 2) +
         m.m[0][3] * Cofactor4(m, 0, 3);
}

void MatrixAdjugate(TEMatrix4x4* out, const TEMatrix4x4& m) {
  // Collected in a local, because out may be m and the later cofactors still need the original
  // elements.
  TEMatrix4x4 adj;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) adj.m[r][c] = Cofactor4(m, c, r);
  }
  *out = adj;
}

HRESULT MatrixInverse(const TEMatrix4x4& m, TEMatrix4x4* out) {
  // Taken before MatrixAdjugate writes *out, which may be m. On failure *out holds the adjugate,
  // not an inverse. The limit is absolute: a uniform scale of 0.002 has a determinant of 8e-9 and
  // is refused.
  const float det = MatrixDeterminant(m);
  MatrixAdjugate(out, m);
  if (FloatAbs(det) < 1e-8f) return E_FAIL;
  const float k = 1.0f / det;
  for (auto& row : out->m) {
    for (float& e : row) e = e * k;
  }
  return S_OK;
}

void MatrixInverseRigid(const TEMatrix4x4& m, TEMatrix4x4* out) {
  TEMatrix4x4 inv = kIdentity;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) inv.m[r][c] = m.m[c][r];
  }
  const float tx = m.m[3][0], ty = m.m[3][1], tz = m.m[3][2];
  // Undoing p * R + t means (p - t) times the transposed R, so the new translation is -t times
  // that transpose, written as dot products with the rows. This holds only for a matrix without
  // scale.
  for (int j = 0; j < 3; ++j) inv.m[3][j] = -(tx * m.m[j][0] + ty * m.m[j][1] + tz * m.m[j][2]);
  *out = inv;
}

void MatrixMultiplyByRigidInverse(const TEMatrix4x4& b, const TEMatrix4x4& a, TEMatrix4x4* out) {
  TEMatrix4x4 inverse;
  // The result is a times the inverse of b: if both place something in the world, it is the
  // placement of a as seen from b. b must be free of scale.
  MatrixInverseRigid(b, &inverse);
  MatrixMultiply(a, inverse, out);
}

void MatrixFromQuaternion(TEMatrix4x4* m, const TEQuaternion& q) {
  TEMatrix4x4 r = kIdentity;
  SetRotationRows(&r, q);
  *m = r;
}

// Replaces the rotation, with any scale held in the 3x3 part, and keeps the translation of *m.
void MatrixSetRotationFromQuaternion(const TEQuaternion& q, TEMatrix4x4* m) { SetRotationRows(m, q); }

void MatrixRotateByQuaternion(const TEQuaternion& q, TEMatrix4x4* m) {
  TEMatrix4x4 r;
  MatrixFromQuaternion(&r, q);
  PostMultiply(m, r);
}

void MatrixFromQuaternionTranslation(const TEQuaternion& q, const TEVector3& t, TEMatrix4x4* out) {
  TEMatrix4x4 r = kIdentity;
  SetRotationRows(&r, q);
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  *out = r;
}

void MatrixFromQuaternionScaleTranslation(const TEQuaternion& q, const TEVector3& s, const TEVector3& t,
                                          TEMatrix4x4* out) {
  TEMatrix4x4 r = kIdentity;
  SetRotationRows(&r, q);
  const float scale[3] = {s.x, s.y, s.z};
  for (int row = 0; row < 3; ++row) {
    // Scaling the rows puts the scale before the rotation, along the object's own axes; scaling
    // the columns would stretch along the world axes instead.
    for (int c = 0; c < 3; ++c) r.m[row][c] = r.m[row][c] * scale[row];
  }
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  *out = r;
}

void BasisFromDirection(const TEVector3& d, TEMatrix4x4* out) {
  // The helper axis must not be parallel to d, or the cross product vanishes, so z takes over from
  // y when d is within about 26 degrees of vertical. d goes into row 2 unchanged and must have
  // unit length. For d = (0, 0, 1) the result is the identity.
  const TEVector3 h = FloatAbs(d.y) > 0.9f ? TEVector3{0.0f, 0.0f, 1.0f} : TEVector3{0.0f, 1.0f, 0.0f};
  TEVector3 r, u;
  NormalizeVector3Into(EMatrixCross3(h, d), &r);
  NormalizeVector3Into(EMatrixCross3(d, r), &u);
  *out = {{{r.x, r.y, r.z, 0.0f}, {u.x, u.y, u.z, 0.0f}, {d.x, d.y, d.z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// ---- 3x3 and projective ----------------------------------------------------

void Matrix3x3Scale(TEMatrix3x3* m, float k) {
  for (auto& row : m->m) {
    for (float& e : row) e = e * k;
  }
}

HRESULT Matrix3x3Inverse(const TEMatrix3x3& m, TEMatrix3x3* out) {
  const float det = Determinant3(m);
  // Computed before *out is written, since out may be m. A nearly singular matrix gives all zeros,
  // where MatrixInverse leaves the adjugate.
  const TEMatrix3x3 adj = Adjugate3(m);
  if (FloatAbs(det) < 1e-7f) {
    *out = {};
    return E_FAIL;
  }
  *out = adj;
  Matrix3x3Scale(out, 1.0f / det);
  return S_OK;
}

HRESULT SquareToQuadMapping(const TEVector2 quad[4], TEMatrix3x3* out) {
  const float x0 = quad[0].x, y0 = quad[0].y, x1 = quad[1].x, y1 = quad[1].y;
  const float x2 = quad[2].x, y2 = quad[2].y, x3 = quad[3].x, y3 = quad[3].y;
  // The matrix takes (u, v, 1) as a row vector and sends (0, 0), (1, 0), (1, 1) and (0, 1) to
  // quad[0] to quad[3], so the corners must follow each other round the quad. For a parallelogram
  // both sums are 0, and no perspective terms are needed.
  const float sx = x0 - x1 + x2 - x3;
  const float sy = y0 - y1 + y2 - y3;
  if (FloatAbs(sx) < 0.00001f && FloatAbs(sy) < 0.00001f) {
    *out = {{{x1 - x0, y1 - y0, 0.0f}, {x2 - x1, y2 - y1, 0.0f}, {x0, y0, 1.0f}}};
    return S_OK;
  }
  // g and h are solved so that (1, 1) lands on quad[2] after division by 1 + g + h. d is 0 when
  // corners 1, 2 and 3 lie on one line; *out is then untouched.
  const float d = (x1 - x2) * (y3 - y2) - (x3 - x2) * (y1 - y2);
  if (d == 0.0f) return E_FAIL;
  const float g = (sx * (y3 - y2) - sy * (x3 - x2)) / d;
  const float h = (sy * (x1 - x2) - sx * (y1 - y2)) / d;
  *out = {{{x1 - x0 + g * x1, y1 - y0 + g * y1, g}, {x3 - x0 + h * x3, y3 - y0 + h * y3, h}, {x0, y0, 1.0f}}};
  return S_OK;
}

HRESULT QuadToRectMapping(const TEVector2 quad[4], const TEVector2& rectMin, const TEVector2& rectMax,
                          TEMatrix3x3* out) {
  const float width = rectMax.x - rectMin.x;
  const float height = rectMax.y - rectMin.y;
  if (width == 0.0f || height == 0.0f) return E_FAIL;
  TEMatrix3x3 m;
  const HRESULT hr = SquareToQuadMapping(quad, &m);
  if (Failed(hr)) return hr;
  const float kx = 1.0f / width, ky = 1.0f / height;
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = m.m[0][c] * kx;
    m.m[1][c] = m.m[1][c] * ky;
    // Uses rows 0 and 1 as scaled just above, so it has to follow them. For a rectangle from 10 to
    // 30 in x, kx is 0.05, and x = 20 becomes 20 * 0.05 - 10 * 0.05 = 0.5 of the square.
    m.m[2][c] = m.m[2][c] - rectMin.x * m.m[0][c] - rectMin.y * m.m[1][c];
  }
  // Up to here m leads from the rectangle to the quad; the inverse gives the wanted direction.
  return Matrix3x3Inverse(m, out);
}

HRESULT Matrix3x3To4x4Projective(const TEVector2 quad[4], const TEVector2& rectMin, const TEVector2& rectMax,
                                 TEMatrix4x4* out) {
  // The third row and column of the 3x3 go to row and column 3 of the 4x4, so its divisor becomes
  // w, by which ProjectPoint divides. Row and column 2 hand z through unchanged.
  TEMatrix3x3 m;
  const HRESULT hr = QuadToRectMapping(quad, rectMin, rectMax, &m);
  if (Failed(hr)) return hr;
  *out = {{{m.m[0][0], m.m[0][1], 0.0f, m.m[0][2]},
           {m.m[1][0], m.m[1][1], 0.0f, m.m[1][2]},
           {0.0f, 0.0f, 1.0f, 0.0f},
           {m.m[2][0], m.m[2][1], 0.0f, m.m[2][2]}}};
  return hr;
}

// ---- Quaternions -----------------------------------------------------------

void NormalizeQuaternion(const TEQuaternion& q, TEQuaternion* out) {
  const float length = FloatSqrt(Dot4(q, q));
  // A zero quaternion does not become the identity: x, y and z are 0 and w is passed on.
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, q.w};
    return;
  }
  *out = {q.x / length, q.y / length, q.z / length, q.w / length};
}

void QuaternionInvert(TEQuaternion* q) {
  const float length = FloatSqrt(Dot4(*q, *q));
  // A zero quaternion has no inverse; it is left as it is rather than
  // turned into NaNs.
  if (length == 0.0f) return;
  *q = {-q->x / length, -q->y / length, -q->z / length, q->w};
}

// Turns by *q first and by r second, which matches MatrixMultiplyInPlace; QuaternionPreMultiply
// puts r first.
void QuaternionMultiply(TEQuaternion* q, const TEQuaternion& r) { *q = Hamilton(r, *q); }
void QuaternionPreMultiply(TEQuaternion* q, const TEQuaternion& r) { *q = Hamilton(*q, r); }

void QuaternionFromAxisAngle(TEQuaternion* q, const TEVector3& axis, float a) { *q = FromAxisAngle(axis, a); }

void QuaternionRotationY(TEQuaternion* q, float a) {
  *q = {0.0f, FloatSin(a * 0.5f), 0.0f, FloatCos(a * 0.5f)};
}

// The new turn stands on the left and so is applied last, about the fixed x axis rather than the
// one already turned by *q.
void QuaternionRotateX(TEQuaternion* q, float a) { *q = Hamilton(FromAxisAngle({1.0f, 0.0f, 0.0f}, a), *q); }
void QuaternionRotateY(TEQuaternion* q, float a) { *q = Hamilton(FromAxisAngle({0.0f, 1.0f, 0.0f}, a), *q); }
void QuaternionRotateZ(TEQuaternion* q, float a) { *q = Hamilton(FromAxisAngle({0.0f, 0.0f, 1.0f}, a), *q); }

void QuaternionRotateAxis(const TEVector3& axis, TEQuaternion* q, float a) {
  *q = Hamilton(FromAxisAngle(axis, a), *q);
}

void QuaternionRotateAxisNormalized(const TEVector3& axis, TEQuaternion* q, float a) {
  const float length = Vector3Length(axis);
  // An axis too short to give a direction leaves *q as it is.
  if (length <= 1e-6f) return;
  const TEVector3 unit = {axis.x / length, axis.y / length, axis.z / length};
  *q = Hamilton(FromAxisAngle(unit, a), *q);
}

void QuaternionToAxisAngle(const TEQuaternion& q, TEVector3* axis, float* a) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z;
  // With almost no turn the axis would be mostly rounding noise, so +x and angle 0 are returned;
  // the caller still gets a unit axis.
  if (n <= 0.00001f) {
    *axis = {1.0f, 0.0f, 0.0f};
    *a = 0.0f;
    return;
  }
  // w is the cosine of half the angle: 0.7071 gives 2 * pi/4 = pi/2. A w outside -1 to 1 counts as
  // no turn.
  const float w = q.w;
  const float length = FloatSqrt(n);
  *axis = {q.x / length, q.y / length, q.z / length};
  *a = (w < -1.0f || w > 1.0f) ? 0.0f : 2.0f * ClampedAcos(w);
}

void QuaternionFromEuler(TEQuaternion* q, float a, float b, float c) {
  const float sa = FloatSin(a * 0.5f), ca = FloatCos(a * 0.5f);
  const float sb = FloatSin(b * 0.5f), cb = FloatCos(b * 0.5f);
  const float sc = FloatSin(c * 0.5f), cc = FloatCos(c * 0.5f);
  *q = {sa * cc * cb - ca * sc * sb, ca * cc * sb + sa * sc * cb, ca * sc * cb - sa * cc * sb,
        cc * cb * ca + sc * sb * sa};
}

void QuaternionToEuler(const TEQuaternion& q, float* a, float* b, float* c) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
  // Reads the angles off the elements that MatrixFromEuler fills: (0, 2) is -sin(b), (1, 2) over
  // (2, 2) is tan(a), and (0, 1) over (0, 0) is tan(c). b comes out within -pi/2 to pi/2; at
  // either end the other two ratios approach 0 / 0, and a and c can no longer be told apart.
  const float ra = ArcTan2(2.0f * (q.y * q.z + q.w * q.x), ww - xx - yy + zz);
  const float rb = ClampedAsin(-2.0f * (q.x * q.z - q.y * q.w));
  const float rc = ArcTan2(2.0f * (q.x * q.y + q.z * q.w), ww + xx - yy - zz);
  *a = ra;
  *b = rb;
  *c = rc;
}

void QuaternionToAxes(TEVector3* zAxis, TEVector3* yAxis, TEVector3* xAxis, const TEQuaternion& q) {
  const TEVector3 x = AxisX(q), y = AxisY(q), z = AxisZ(q);
  *zAxis = z;
  *yAxis = y;
  *xAxis = x;
}

TEVector3 QuaternionAxisY(const TEQuaternion& q) { return AxisY(q); }
TEVector3 QuaternionAxisZ(const TEQuaternion& q) { return AxisZ(q); }

float QuaternionHeading(const TEQuaternion& q) {
  // The turned z axis is flattened onto the xz plane, and its angle from +z is the heading. A
  // quarter turn about y moves +z to +x and gives -pi/2. An axis that points exactly up or down
  // flattens to zero and gives pi/2.
  TEVector3 v = AxisZ(q);
  if (v.y != 0.0f) {
    v.y = 0.0f;
    NormalizeVector3(&v);
  }
  float z = v.z;
  if (z < -1.0f) z = -1.0f;
  if (z > 1.0f) z = 1.0f;
  const float h = FloatAcos(z);
  return v.x > 0.0f ? -h : h;
}

float QuaternionAngle(const TEQuaternion& a, const TEQuaternion& b) {
  // The result is the angle between the two quaternions, which is half the turn between the
  // rotations: the identity against a quarter turn gives pi/4.
  float d = Dot4(a, b);
  if (a.w * b.w < 0.0f) d = -d;
  if (d > 1.0f) return 0.0f;
  if (d < -1.0f) return kPi;
  return FloatAcos(d);
}

void QuaternionFromMatrix(TEQuaternion* q, const TEMatrix4x4& m) {
  const float m3[3][3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                          {m.m[1][0], m.m[1][1], m.m[1][2]},
                          {m.m[2][0], m.m[2][1], m.m[2][2]}};
  *q = QuaternionOf3x3(m3);
}

void QuaternionFromMatrix3x3(TEQuaternion* q, const TEMatrix3x3& m3) { *q = QuaternionOf3x3(m3.m); }

HRESULT QuaternionFromRotationMatrix(const TEMatrix4x4& m, TEQuaternion* q) {
  // The differences below are taken in row order, so nothing is negated at the end, and the result
  // is not normalised: the matrix must be a pure rotation. The sign can differ from
  // QuaternionFromMatrix: a half turn about x gives x = 1 here and -1 there, which is the same
  // rotation.
  float v[4];  // x, y, z, w
  const float t = m.m[0][0] + m.m[1][1] + m.m[2][2];
  if (t > 0.0f) {
    const float s = FloatSqrt(t + 1.0f);
    const float r = 0.5f / s;
    v[3] = s / 2.0f;
    v[0] = r * (m.m[1][2] - m.m[2][1]);
    v[1] = r * (m.m[2][0] - m.m[0][2]);
    v[2] = r * (m.m[0][1] - m.m[1][0]);
  } else {
    // i becomes the index of the largest diagonal element, with j and k following in cyclic order.
    // For a rotation s is then at least 1, so the division is sound.
    int i = 0;
    if (m.m[0][0] < m.m[1][1]) i = 1;
    if (m.m[i][i] < m.m[2][2]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = FloatSqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
    const float r = 0.5f / s;
    v[i] = s / 2.0f;
    v[3] = r * (m.m[j][k] - m.m[k][j]);
    v[j] = r * (m.m[i][j] + m.m[j][i]);
    v[k] = r * (m.m[i][k] + m.m[k][i]);
  }
  *q = {v[0], v[1], v[2], v[3]};
  return S_OK;
}

void QuaternionFromAxes(const TEVector3& zAxis, const TEVector3& yAxis, TEQuaternion* q,
                        const TEVector3& xAxis) {
  *q = QuaternionOfRows(xAxis, yAxis, zAxis);
}

bool QuaternionFromForwardUp(const TEVector3* up, const TEVector3& forward, TEQuaternion* q) {
  const TEVector3 u = up != nullptr ? *up : TEVector3{0.0f, 1.0f, 0.0f};
  if (Vector3IsNotFinite(u) || Vector3IsNotFinite(forward)) {
    *q = {0.0f, 0.0f, 0.0f, 1.0f};
    return false;
  }
  // up settles only the roll about forward, and y is rebuilt square to both axes further down.
  // Neither vector needs unit length.
  TEVector3 x = EMatrixCross3(u, forward);
  TEVector3 y;
  if (NormalizeVector3(&x) == 0.0f) {
    // Up is parallel to forward: build the side axis from the axis along
    // which forward is smallest.
    const int32_t axis = SmallestAxis(forward);
    if (axis == 3) {
      *q = {0.0f, 0.0f, 0.0f, 1.0f};
      return false;
    }
    const TEVector3 e = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    // For forward = (0, 1, 0) and the default up, e is the x axis, y becomes (0, 0, -1), and z
    // comes out as (0, 1, 0).
    y = EMatrixCross3(forward, e);
    if (NormalizeVector3(&y) == 0.0f) {
      *q = {0.0f, 0.0f, 0.0f, 1.0f};
      return false;
    }
    // That axis is perpendicular to forward only when forward has no
    // component along it; otherwise take its part perpendicular to forward,
    // so that the rotation's z axis still points along forward.
    if (e.x * forward.x + e.y * forward.y + e.z * forward.z == 0.0f) {
      x = e;
    } else {
      x = EMatrixCross3(y, forward);
      NormalizeVector3(&x);
    }
  } else {
    y = EMatrixCross3(forward, x);
    NormalizeVector3(&y);
  }
  TEVector3 z = EMatrixCross3(x, y);
  NormalizeVector3(&z);
  *q = QuaternionOfRows(x, y, z);
  return true;
}

void QuaternionOrthonormalize(TEQuaternion* q) {
  TEVector3 x = AxisX(*q), y = AxisY(*q), z = AxisZ(*q);
  // z keeps its direction, while y only fixes the plane in which the new y lies. The order
  // matters: x comes from y and z, then y from z and the new x.
  NormalizeVector3(&z);
  x = EMatrixCross3(y, z);
  NormalizeVector3(&x);
  y = EMatrixCross3(z, x);
  NormalizeVector3(&y);
  const TEQuaternion r = QuaternionOfRows(x, y, z);
  NormalizeQuaternion(r, q);
}

void QuaternionRotateVector(const TEQuaternion& q, const TEVector3& v, TEVector3* out) {
  const TEVector3 rows[3] = {AxisX(q), AxisY(q), AxisZ(q)};
  *out = RowVectorTimes3x3(v, rows);
}

void QuaternionInverseRotateVector(const TEQuaternion& q, const TEVector3& v, TEVector3* out) {
  // Negating x, y and z reverses the turn, so for a unit q this undoes QuaternionRotateVector.
  QuaternionRotateVector({-q.x, -q.y, -q.z, q.w}, v, out);
}

void QuaternionSlerp(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t) {
  Slerp(from, to, out, t, 0.999999f);
}

void QuaternionSlerpCoarse(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t) {
  // The linear blend already starts at a dot product of 0.9, where the rotations are about 52
  // degrees apart, which saves the sine calls for closer pairs.
  Slerp(from, to, out, t, 0.9f);
}

void QuaternionNlerp(const TEQuaternion& from, const TEQuaternion& to, TEQuaternion* out, float t) {
  // Clamped here only; the slerp routines take t as given.
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float k = 1.0f - t;
  // The flipped sign takes the shorter way round. Normalising the blend keeps it on the same arc
  // as a slerp, but the speed along the arc is uneven.
  const float wt = Dot4(from, to) < 0.0f ? -t : t;
  const TEQuaternion blend = {k * from.x + wt * to.x, k * from.y + wt * to.y, k * from.z + wt * to.z,
                              k * from.w + wt * to.w};
  NormalizeQuaternion(blend, out);
}
