/*
 * Works on position and rotation records: blending two of them, converting to and from matrices,
 * transforming points, and deriving a plane. TREPoseList keeps such records in one thread-heap
 * block and applies the same functions entry by entry. Capacity and count are separate, and growth
 * can fail, which the sizing methods report as false.
 */
#include "render/Models/REPose.h"

#include <cstring>

// Writes the position alone and does not clamp t: x from 4 to 8 at t = 0.25 gives 5. The result is
// built in a local, so out may be either input.
void InterpolatePosition(const TREPositionRotation* from, const TREPositionRotation* to, TREPositionRotation* out,
                         float t) {
  const float s = 1.0f - t;
  const TEVector3 p = {from->position.x * s + to->position.x * t, from->position.y * s + to->position.y * t,
                       from->position.z * s + to->position.z * t};
  out->position = p;
}

void InterpolateRotation(const TEQuaternion* from, TREPositionRotation* out, const TEQuaternion* to, float t) {
  QuaternionSlerp(*from, *to, &out->rotation, t);
}

// The rotations are copied first so that out may be one of the inputs, as BlendTowards does. Note
// that out stands between from and to in the parameters.
void InterpolatePositionRotation(const TREPositionRotation* from, TREPositionRotation* out,
                                 const TREPositionRotation* to, float t) {
  const TEQuaternion fromRotation = from->rotation;
  const TEQuaternion toRotation = to->rotation;
  InterpolatePosition(from, to, out, t);
  QuaternionSlerp(fromRotation, toRotation, &out->rotation, t);
}

TREPositionRotation* InterpolatePositionRotationInto(TREPositionRotation* out, const TREPositionRotation* from,
                                                     const TREPositionRotation* to, float t) {
  InterpolatePositionRotation(from, out, to, t);
  return out;
}

void MatrixFromPositionRotation(const TREPositionRotation* record, TEMatrix4x4* out) {
  MatrixFromQuaternionTranslation(record->rotation, record->position, out);
}

void TransformPointByPositionRotation(const TREPositionRotation* record, TEVector3* out, const TEVector3* point) {
  TEMatrix4x4 m;
  MatrixFromPositionRotation(record, &m);
  TransformPoint(m, *point, out);
}

void TransformPointByPositionRotationInPlace(const TREPositionRotation* record, TEVector3* point) {
  TransformPointByPositionRotation(record, point, point);
}

void PositionRotationFromMatrix(const TEMatrix4x4* matrix, TREPositionRotation* out) {
  out->position = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
  TEQuaternion q;
  QuaternionFromMatrix(&q, *matrix);
  NormalizeQuaternion(q, &out->rotation);
}

void TransformPositionRotationByMatrix(const TEMatrix4x4* matrix, TREPositionRotation* record) {
  TEMatrix4x4 m;
  MatrixFromPositionRotation(record, &m);
  // Row-vector order: the record's own transform applies first, then the matrix.
  MatrixMultiply(m, *matrix, &m);
  PositionRotationFromMatrix(&m, record);
}

// The normal is the record's local y axis after rotation, which takes a unit quaternion, and the
// plane passes through the position. With no rotation and position (0, 5, 0) it is (0, 1, 0, -5),
// which is zero for points at y = 5.
int32_t PlaneFromPositionRotation(TEVector4* plane, const TREPositionRotation* record) {
  const TEQuaternion& q = record->rotation;
  const float a = 2.0f * (q.x * q.y - q.z * q.w);
  const float b = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  const float c = 2.0f * (q.y * q.z + q.x * q.w);
  const TEVector3& p = record->position;
  *plane = {a, b, c, -(a * p.x + b * p.y + c * p.z)};
  return 0;
}

void CopyPositionRotation(const TREPositionRotation* source, TREPositionRotation* destination) {
  *destination = *source;
}

// ---- TREPoseList -------------------------------------------------------------

TREPoseList::~TREPoseList() {
  if (entries_) ThreadHeapFree(entries_);
}

// Sets the capacity exactly, so a smaller n cuts off entries past it. When memory runs out, the
// pointer, capacity and count stay as they were.
bool TREPoseList::SetCapacity(int32_t n) {
  if (n < 0) return false;
  if (n == capacity_) return true;
  if (n == 0) {
    if (entries_) ThreadHeapFree(entries_);
    entries_ = nullptr;
  } else {
    void* block = ThreadHeapRealloc(entries_, static_cast<size_t>(n) * sizeof(TREPositionRotation));
    if (!block) return false;
    entries_ = static_cast<TREPositionRotation*>(block);
  }
  capacity_ = n;
  if (count_ > capacity_) count_ = capacity_;
  return true;
}

bool TREPoseList::Grow(int32_t n) { return capacity_ >= n || SetCapacity(n); }

bool TREPoseList::Resize(int32_t n) {
  // Shrinking keeps the block; entries gained by growing are not initialised here and must be
  // written before use.
  if (n < 0 || !Grow(n)) return false;
  count_ = n;
  return true;
}

bool TREPoseList::Assign(const TREPoseList& other) {
  if (&other == this) return true;
  if (!Grow(other.count_)) return false;
  count_ = other.count_;
  // Skipped for an empty list, whose entry pointer may be null.
  if (count_ > 0) std::memcpy(entries_, other.entries_, static_cast<size_t>(count_) * sizeof(TREPositionRotation));
  return true;
}

bool TREPoseList::SetFromMatrices(int32_t n, const TEMatrix4x4* matrices) {
  // Nothing to convert counts as success and leaves the existing entries and count in place.
  if (n < 1) return true;
  if (!Grow(n)) return false;
  count_ = n;
  for (int32_t i = 0; i < n; ++i) {
    const TEMatrix4x4& m = matrices[i];
    entries_[i].position = {m.m[3][0], m.m[3][1], m.m[3][2]};
    QuaternionFromRotationMatrix(m, &entries_[i].rotation);
  }
  return true;
}

// Output starts at out[0] whatever first is. The range is clipped without notice: with 10 entries,
// first 8 and n 5, two matrices are written and the rest of out is untouched.
void TREPoseList::BuildMatrices(int32_t first, TEMatrix4x4* out, int32_t n) const {
  if (first < 0 || n <= 0 || first >= count_) return;
  if (n > count_ - first) n = count_ - first;
  for (int32_t i = 0; i < n; ++i) MatrixFromPositionRotation(&entries_[first + i], &out[i]);
}

void TREPoseList::BlendTowards(const TREPoseList& other, float t) {
  // Written as a negation so that a NaN weight also changes nothing.
  if (!(t > 0.0f)) return;
  // Above 1 the list becomes a copy, count included. Up to and including 1 the count stays and
  // just the entries both lists have are blended: with 3 here and 5 there, the first 3.
  if (t > 1.0f) {
    Assign(other);
    return;
  }
  const int32_t n = count_ < other.count_ ? count_ : other.count_;
  for (int32_t i = 0; i < n; ++i) InterpolatePositionRotation(&entries_[i], &entries_[i], &other.entries_[i], t);
}
