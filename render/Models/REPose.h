// Pose records and pose lists. A pose record places one rigid part (bone,
// frame, attached object) by a position and a rotation quaternion; its matrix
// is the row-vector matrix of the rotation with the position as fourth row.
// A pose list is a growable array of records, one per bone or frame, that the
// animation mixer fills and images keep and blend. Pose lists belong to one
// thread and reallocate only when they must grow.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "render/Device/REHelpers.h"

using TREPositionRotation = TREPose;
static_assert(sizeof(TREPositionRotation) == 28, "seven floats");

// out.position = from × (1 − t) + to × t; out.rotation untouched.
void InterpolatePosition(const TREPositionRotation* from, const TREPositionRotation* to, TREPositionRotation* out,
                         float t);
// out.rotation = slerp from "from" to "to" by t; out.position untouched.
void InterpolateRotation(const TEQuaternion* from, TREPositionRotation* out, const TEQuaternion* to, float t);
void InterpolatePositionRotation(const TREPositionRotation* from, TREPositionRotation* out,
                                 const TREPositionRotation* to, float t);
TREPositionRotation* InterpolatePositionRotationInto(TREPositionRotation* out, const TREPositionRotation* from,
                                                     const TREPositionRotation* to, float t);
void MatrixFromPositionRotation(const TREPositionRotation* record, TEMatrix4x4* out);
// out = point × matrix of the record.
void TransformPointByPositionRotation(const TREPositionRotation* record, TEVector3* out, const TEVector3* point);
void TransformPointByPositionRotationInPlace(const TREPositionRotation* record, TEVector3* point);
// record := record followed by matrix (record matrix × matrix).
void TransformPositionRotationByMatrix(const TEMatrix4x4* matrix, TREPositionRotation* record);
// Position from the fourth row, normalised rotation from the 3x3 part.
void PositionRotationFromMatrix(const TEMatrix4x4* matrix, TREPositionRotation* out);
// The plane through the position whose normal is the record's local +Y axis
// in parent space: (a, b, c, d) with d = −(normal · position). Returns 0.
int32_t PlaneFromPositionRotation(TEVector4* plane, const TREPositionRotation* record);
void CopyPositionRotation(const TREPositionRotation* source, TREPositionRotation* destination);

class TREPoseList : public TEObject {
  TE_CLASS_INFO(TREPoseList, TEObject, 0x4100c1)

 public:
  TREPoseList() = default;
  TREPoseList(const TREPoseList&) = delete;
  TREPoseList& operator=(const TREPoseList&) = delete;
  ~TREPoseList() override;

  // Reallocates to exactly n records (kept up to the smaller size); the count
  // is left as it is, but never above the new capacity. False (nothing
  // changed) when the heap has no room or n is negative.
  bool SetCapacity(int32_t n);
  // Grows to other's count when it must; capacity never shrinks here.
  bool Assign(const TREPoseList& other);
  // n below 1 changes nothing; otherwise record i is made from matrix i.
  bool SetFromMatrices(int32_t n, const TEMatrix4x4* matrices);
  // Matrices of records first .. first + n − 1 into out[0 .. n − 1]; the
  // range is clipped to the records in use.
  void BuildMatrices(int32_t first, TEMatrix4x4* out, int32_t n) const;
  // t ≤ 0: nothing; 0 < t ≤ 1: blends every record towards other's in place;
  // t > 1: Assign(other). Records beyond other's count are left as they are.
  void BlendTowards(const TREPoseList& other, float t);

  // Sets the count, growing the array when it must (the mixer's sizing).
  bool Resize(int32_t n);

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  TREPositionRotation* GetEntries() { return entries_; }
  const TREPositionRotation* GetEntries() const { return entries_; }
  TREPositionRotation& operator[](int32_t i) { return entries_[i]; }
  const TREPositionRotation& operator[](int32_t i) const { return entries_[i]; }

 private:
  bool Grow(int32_t n);

  TREPositionRotation* entries_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};
