/*
 * Provides the shared storage, matrix, pose, colour and pixel format routines of the renderer. The
 * matrices are laid out for row vectors, with the translation in the last row. The left- and
 * right-handed variants mostly feed one common builder and differ in a sign or a direction. Colour
 * fading runs through unpack, clamped blend and pack, so the packed channels stay in range.
 */
#include "render/Device/REHelpers.h"

#include <cstring>

#include "base/Object/EList.h"

// ---------------------------------------------------------------------------
// TREConstantList

void TREConstantList::SetCapacity(int32_t n) {
  if (n < 0) n = 0;
  if (n == capacity_) return;
  // A local void pointer is passed because registers_ has another pointer type; it is copied back
  // only on success, so a failed resize leaves registers_ as it was.
  void* aligned = registers_;
  if (!ResizeAlignedBlock(block_, aligned, capacity_, count_, n, sizeof(TEVector4))) return;
  registers_ = static_cast<TEVector4*>(aligned);
  // Registers past the kept ones hold zeros rather than old heap bytes.
  if (n > count_)
    std::memset(static_cast<void*>(registers_ + count_), 0,
                sizeof(TEVector4) * static_cast<size_t>(n - count_));
}

// Lowering the count keeps the storage, and registers brought back by a later increase within the
// capacity still hold their earlier values. When growing fails, the old count stays.
void TREConstantList::SetCount(int32_t n) {
  if (n < 0) n = 0;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  count_ = n;
}

// ---------------------------------------------------------------------------
// Aligned matrices

TREAlignedMatrix::TREAlignedMatrix()
    : matrix_(reinterpret_cast<TEMatrix4x4*>((reinterpret_cast<uintptr_t>(storage_) + 15) & ~uintptr_t{15})) {
  // Rounding up skips at most 15 bytes, and 15 + 64 fits in the 80 bytes of storage. matrix_
  // points into this very object, so it must never be copied from another one; the copy operations
  // copy the matrix values instead.
  MatrixIdentity(matrix_);
}

void MultiplyAlignedMatrix(const TREAlignedMatrix& a, TREAlignedMatrix& b) {
  MatrixMultiplyInPlace(a.Get(), &b.Get());
}

void TransposeAlignedMatrix(TREAlignedMatrix& m) { MatrixTranspose(&m.Get()); }

void SetAlignedMatrixIdentity(TREAlignedMatrix& m) { MatrixIdentity(&m.Get()); }

void AlignedMatrixTranslate(TREAlignedMatrix* holder, float x, float y, float z) {
  MatrixTranslate(&holder->Get(), x, y, z);
}

void AlignedMatrixTransformPoint(const TREAlignedMatrix& holder, const TEVector3& point, TEVector3* out) {
  TransformPoint(holder.Get(), point, out);
}

// ---------------------------------------------------------------------------
// Poses and points

TREPose* CombinePoses(TREPose* out, const TREPose& rotationSource, const TREPose& positionSource) {
  // The result goes through a local, so out may be the same object as either source.
  TEQuaternion rotation;
  QuaternionSlerpCoarse(positionSource.rotation, rotationSource.rotation, &rotation, 1.0f);
  out->position = positionSource.position;
  out->rotation = rotation;
  return out;
}

void SetPointInfinite(TEVector3* point) {
  const float inf = __builtin_huge_valf();
  *point = {inf, inf, inf};
}

// ---------------------------------------------------------------------------
// Matrices

namespace {

float REHelpersDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEVector3 REHelpersCross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The axes fill the columns and the last row moves the eye to the origin. The up vector must not
// be parallel to zDirection, or the cross product for x is zero. y needs no normalising, being the
// product of two perpendicular unit vectors.
void SetLookAt(TEMatrix4x4* m, const TEVector3& eye, const TEVector3& up, const TEVector3& zDirection) {
  TEVector3 z, x;
  NormalizeVector3Into(zDirection, &z);
  NormalizeVector3Into(REHelpersCross(up, z), &x);
  const TEVector3 y = REHelpersCross(z, x);
  *m = TEMatrix4x4{{{x.x, y.x, z.x, 0.0f},
                    {x.y, y.y, z.y, 0.0f},
                    {x.z, y.z, z.z, 0.0f},
                    {-REHelpersDot(x, eye), -REHelpersDot(y, eye), -REHelpersDot(z, eye), 1.0f}}};
}

// Depth runs from 0 at the near plane to 1 at the far plane. Left-handed with near 1 and far 101,
// m[2][2] is 1.01 and m[3][2] is -1.01, so z = 1 gives 0 and z = 101 gives 101 / 101 = 1. The
// field of view and aspect must not be zero, and near and far must differ.
void SetPerspective(TEMatrix4x4* m, float fovY, float aspect, float nearZ, float farZ, bool rightHanded) {
  const float half = fovY / 2.0f;
  const float y = FloatCos(half) / FloatSin(half);
  std::memset(m, 0, sizeof(*m));
  m->m[0][0] = y / aspect;
  m->m[1][1] = y;
  m->m[2][2] = rightHanded ? farZ / (nearZ - farZ) : farZ / (farZ - nearZ);
  m->m[2][3] = rightHanded ? -1.0f : 1.0f;
  m->m[3][2] = nearZ * farZ / (nearZ - farZ);
}

void SetTextureRect(TEMatrix4x4* m, float left, float top, float right, float bottom, float width,
                    float height) {
  std::memset(m, 0, sizeof(*m));
  m->m[0][0] = (right - left) / width;
  m->m[1][1] = (bottom - top) / height;
  m->m[2][2] = 1.0f;
  // The rectangle's origin plus half a texel: left 64 and right 128 in a width of 256 give scale
  // 0.25 and offset 0.25 + 0.001953125.
  m->m[3][0] = left / width + 0.5f / width;
  m->m[3][1] = top / height + 0.5f / height;
  m->m[3][3] = 1.0f;
}

}  // namespace

void SetOrthoLHUnitHeight(TEMatrix4x4* m, float width, float nearZ, float farZ) {
  std::memset(m, 0, sizeof(*m));
  m->m[0][0] = 2.0f / width;
  m->m[1][1] = 2.0f;
  // Maps z = nearZ to 0 and z = farZ to 1, so the two must differ.
  m->m[2][2] = 1.0f / (farZ - nearZ);
  m->m[3][2] = nearZ / (nearZ - farZ);
  m->m[3][3] = 1.0f;
}

void SetOrthoRH(TEMatrix4x4* m, float width, float height, float nearZ, float farZ) {
  std::memset(m, 0, sizeof(*m));
  m->m[0][0] = 2.0f / width;
  m->m[1][1] = 2.0f / height;
  // The view looks along negative z: z = -nearZ maps to 0 and z = -farZ to 1.
  m->m[2][2] = 1.0f / (nearZ - farZ);
  m->m[3][2] = nearZ / (nearZ - farZ);
  m->m[3][3] = 1.0f;
}

void SetPerspectiveFovLH(TEMatrix4x4* m, float fovY, float aspect, float nearZ, float farZ) {
  SetPerspective(m, fovY, aspect, nearZ, farZ, false);
}

void SetPerspectiveFovRH(TEMatrix4x4* m, float fovY, float aspect, float nearZ, float farZ) {
  // The aspect is a divisor, so the lower bound keeps m[0][0] finite for a zero aspect. The
  // left-handed variant uses the aspect as given.
  SetPerspective(m, fovY, aspect < 0.01f ? 0.01f : aspect, nearZ, farZ, true);
}

void SetLookAtRH(const TEVector3& target, TEMatrix4x4* m, const TEVector3& eye, const TEVector3& up) {
  // The z axis points from the target back to the eye. With the eye at (0, 0, 5) and the target at
  // the origin, the target lands at z = -5.
  SetLookAt(m, eye, up, {eye.x - target.x, eye.y - target.y, eye.z - target.z});
}

void SetLookAtLH(const TEVector3& target, TEMatrix4x4* m, const TEVector3& eye, const TEVector3& up) {
  SetLookAt(m, eye, up, {target.x - eye.x, target.y - eye.y, target.z - eye.z});
}

void SetTextureRectMatrix(TEMatrix4x4* m, const TRERect& rect, float width, float height) {
  SetTextureRect(m, static_cast<float>(rect.left), static_cast<float>(rect.top),
                 static_cast<float>(rect.right), static_cast<float>(rect.bottom), width, height);
}

void SetTextureRectMatrixF(TEMatrix4x4* m, const TRERectF& rect, float width, float height) {
  SetTextureRect(m, rect.left, rect.top, rect.right, rect.bottom, width, height);
}

void FrustumCorners(const TREFrustum& f, TEVector3 out[8]) {
  // The cross product is not normalised, so forward and up must be perpendicular unit vectors for
  // the half widths to come out true.
  const TEVector3 v = REHelpersCross(f.forward, f.up);
  const float distance[2] = {f.nearDistance, f.farDistance};
  const float halfWidth[2] = {f.nearHalfWidth, f.farHalfWidth};
  const float halfHeight[2] = {f.nearHalfHeight, f.farHalfHeight};
  for (int plane = 0; plane < 2; ++plane) {
    const TEVector3 centre = {f.origin.x + distance[plane] * f.forward.x,
                              f.origin.y + distance[plane] * f.forward.y,
                              f.origin.z + distance[plane] * f.forward.z};
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner number picks the side and bit 1 the height: corner 2 of the far plane,
      // out[6], is at -right, +up.
      const float sx = (corner & 1) ? halfWidth[plane] : -halfWidth[plane];
      const float sy = (corner & 2) ? halfHeight[plane] : -halfHeight[plane];
      out[plane * 4 + corner] = {centre.x + sx * v.x + sy * f.up.x, centre.y + sx * v.y + sy * f.up.y,
                                 centre.z + sx * v.z + sy * f.up.z};
    }
  }
}

// ---------------------------------------------------------------------------
// Colours

void UnpackColor(uint32_t packed, TREColor* out) {
  float channel[4];
  for (int i = 0; i < 4; ++i) channel[i] = static_cast<float>((packed >> (8 * i)) & 0xFF) / 255.0f;
  *out = {channel[0], channel[1], channel[2], channel[3]};
}

// Channels should lie in 0 to 1, because the bytes are added: a red of 2 gives 510 and carries 1
// into green. Truncation turns 0.5 into 127.
void PackColor(const TREColor& colour, uint32_t* out) {
  const float channel[4] = {colour.r, colour.g, colour.b, colour.a};
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) packed += static_cast<uint32_t>(TruncToInt(255.0f * channel[i])) << (8 * i);
  *out = packed;
}

void LerpColorClamped(const TREColor& from, const TREColor& to, TREColor* out, float t0, float t1, float t) {
  // f itself may leave 0 to 1; the clamp below works on the result. With t0 = 10, t1 = 20 and t =
  // 25, f is 1.5, and a channel going from 0.2 to 0.8 reaches 1.1 and is cut to 0.8.
  const float f = t1 == t0 ? 1.0f : (t - t0) / (t1 - t0);
  const float a[4] = {from.r, from.g, from.b, from.a};
  const float b[4] = {to.r, to.g, to.b, to.a};
  float c[4];
  for (int i = 0; i < 4; ++i) {
    // The bounds are sorted per channel because a channel may fall as well as rise.
    const float lo = a[i] < b[i] ? a[i] : b[i];
    const float hi = a[i] < b[i] ? b[i] : a[i];
    float v = a[i] + f * (b[i] - a[i]);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    c[i] = v;
  }
  *out = {c[0], c[1], c[2], c[3]};
}

// A t below 0 acts like 0 and one above 1 like 1, through the clamp in the blend. Opaque black at
// t = 0.5 gets 127 in red, green and blue.
uint32_t FadeColor(uint32_t packed, float t) {
  TREColor from, to, mixed;
  UnpackColor(packed, &from);
  UnpackColor(0x0FFFFFFF, &to);
  LerpColorClamped(from, to, &mixed, 0.0f, 1.0f, t);
  uint32_t result = 0;
  PackColor(mixed, &result);
  return result;
}

// ---------------------------------------------------------------------------
// Pixel formats

int32_t FormatBitsPerPixel(int32_t format) {
  switch (format) {
    case 1:
    case 2:
    case 6:
    case 13:
    case 14:
    case 17:
      return 16;
    case 3:
    case 20:
      return 24;
    case 4:
    case 5:
    case 15:
    case 16:
    case 18:
    case 22:
      return 32;
    case 7:
      // Less than one byte per pixel: multiply by the pixel count before dividing by 8, as 4 / 8
      // is 0 in integers.
      return 4;
    case 8:
    case 9:
    case 10:
    case 11:
    case 24:
      return 8;
    default:
      return 0;
  }
}
