// Small types and routines the whole render engine shares: the aligned list
// of shader constant registers, 16-byte aligned matrices, projection, look-at
// and texture-rectangle matrices, frustum corners, colour packing and
// blending, bits per pixel of the engine's pixel formats, and the pose
// record with its list class.
//
// Colours: a packed colour holds red in the lowest byte, then green, blue and
// alpha (0xAABBGGRR). Float-to-integer conversions truncate toward zero.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"

// Float to integer, truncated toward zero; values outside the 32-bit range
// and NaN give INT32_MIN, as the processor's own conversion does.
inline int32_t TruncToInt(float x) {
  return x >= -2147483648.0f && x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
}

// ---------------------------------------------------------------------------
// Shader constant registers.

// Registers of four floats in storage aligned to 16 bytes. The device keeps
// its vertex and pixel shader constant shadows in such lists.
class TREConstantList : public TEObject {
  TE_CLASS_INFO(TREConstantList, TEObject, 0x41005a)

 public:
  TREConstantList() = default;
  TREConstantList(const TREConstantList&) = delete;
  TREConstantList& operator=(const TREConstantList&) = delete;
  ~TREConstantList() override { SetCapacity(0); }

  // Storage for exactly n registers: nothing when n is the capacity; the
  // count is cut to n; the kept registers move to the new block and added
  // ones are zero. n of 0 or less frees the storage.
  void SetCapacity(int32_t n);

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // Sets the count, growing the storage when n is above the capacity.
  void SetCount(int32_t n);
  TEVector4* GetRegisters() { return registers_; }
  const TEVector4* GetRegisters() const { return registers_; }
  // The heap block the registers lie in.
  const void* GetBlock() const { return block_; }

 private:
  void* block_ = nullptr;
  TEVector4* registers_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Aligned matrices.

// A 4x4 matrix kept on a 16-byte boundary inside its own 80 bytes of storage,
// whatever the alignment of the object that holds it. Copies copy the
// matrix.
class TREAlignedMatrix {
 public:
  TREAlignedMatrix();
  TREAlignedMatrix(const TREAlignedMatrix& other) : TREAlignedMatrix() { *matrix_ = *other.matrix_; }
  TREAlignedMatrix& operator=(const TREAlignedMatrix& other) {
    *matrix_ = *other.matrix_;
    return *this;
  }
  TREAlignedMatrix& operator=(const TEMatrix4x4& m) {
    *matrix_ = m;
    return *this;
  }

  TEMatrix4x4& Get() { return *matrix_; }
  const TEMatrix4x4& Get() const { return *matrix_; }

 private:
  unsigned char storage_[80];
  TEMatrix4x4* matrix_;
};

// b = b x a.
void MultiplyAlignedMatrix(const TREAlignedMatrix& a, TREAlignedMatrix& b);
void TransposeAlignedMatrix(TREAlignedMatrix& m);
void SetAlignedMatrixIdentity(TREAlignedMatrix& m);
// m = m x translation(x, y, z).
void AlignedMatrixTranslate(TREAlignedMatrix* holder, float x, float y, float z);
// Transforms the point by the matrix, translation included, into out.
void AlignedMatrixTransformPoint(const TREAlignedMatrix& holder, const TEVector3& point, TEVector3* out);

// ---------------------------------------------------------------------------
// Poses and points.

// Position followed by a rotation: seven floats (render/Models/REPose.h
// names it TREPositionRotation and keeps pose lists of it).
struct TREPose {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// out: the position source's position with the rotation source's rotation
// taken on the shorter arc from the position source's. Returns out.
TREPose* CombinePoses(TREPose* out, const TREPose& rotationSource, const TREPose& positionSource);
// All three coordinates +infinity: the "no value" point that searches ignore
// per component.
void SetPointInfinite(TEVector3* point);

// ---------------------------------------------------------------------------
// Matrices. Each writes the whole matrix; elements not named are 0.

// Left-handed orthographic projection of height 1.
void SetOrthoLHUnitHeight(TEMatrix4x4* m, float width, float nearZ, float farZ);
void SetOrthoRH(TEMatrix4x4* m, float width, float height, float nearZ, float farZ);
void SetPerspectiveFovLH(TEMatrix4x4* m, float fovY, float aspect, float nearZ, float farZ);
// The aspect is raised to 0.01 when below.
void SetPerspectiveFovRH(TEMatrix4x4* m, float fovY, float aspect, float nearZ, float farZ);
void SetLookAtRH(const TEVector3& target, TEMatrix4x4* m, const TEVector3& eye, const TEVector3& up);
void SetLookAtLH(const TEVector3& target, TEMatrix4x4* m, const TEVector3& eye, const TEVector3& up);

struct TRERect {
  int32_t left, top, right, bottom;
};
struct TRERectF {
  float left, top, right, bottom;
};

// Maps texture coordinates 0..1 onto the rectangle of a width x height
// texture, with the half-texel offset.
void SetTextureRectMatrix(TEMatrix4x4* m, const TRERect& rect, float width, float height);
void SetTextureRectMatrixF(TEMatrix4x4* m, const TRERectF& rect, float width, float height);

struct TREFrustum {
  TEVector3 origin;
  TEVector3 forward;  // U
  TEVector3 up;       // W
  float nearDistance, nearHalfWidth, nearHalfHeight;
  float farDistance, farHalfWidth, farHalfHeight;
};

// The four near corners, then the four far ones, each in the order
// (-right, -up), (+right, -up), (-right, +up), (+right, +up); right = U x W.
void FrustumCorners(const TREFrustum& frustum, TEVector3 out[8]);

// ---------------------------------------------------------------------------
// Colours.

struct TREColor {
  float r, g, b, a;
};

// Channel i = byte i / 255.
void UnpackColor(uint32_t packed, TREColor* out);
// Sum of trunc(255 x channel i) << 8i; channels are not clamped.
void PackColor(const TREColor& colour, uint32_t* out);
// Each channel from + f x (to - from), f = (t - t0) / (t1 - t0) (1 when t1 is
// t0), kept between the two channel values.
void LerpColorClamped(const TREColor& from, const TREColor& to, TREColor* out, float t0, float t1, float t);
// The colour blended by t towards white with alpha 15/255.
uint32_t FadeColor(uint32_t packed, float t);

// ---------------------------------------------------------------------------
// Engine pixel formats.

// Bits per pixel of an engine pixel format code; 0 for codes without pixels
// or unknown ones.
int32_t FormatBitsPerPixel(int32_t format);
