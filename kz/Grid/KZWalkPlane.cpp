#include "kz/Grid/KZWalkPlane.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();
// Node space holds the plane's local origin at (130, 0, 130).
constexpr TEVector3 kNodeSpaceOffset = {-130.0f, 0.0f, -130.0f};

TEVector3 Rotate3x3(const TEMatrix4x4& m, const TEVector3& v) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

void RotateQuaternion(const TEMatrix4x4& frame, const TEQuaternion& rotation, TEQuaternion* out) {
  TEMatrix4x4 m, r;
  MatrixFromQuaternion(&m, rotation);
  MatrixMultiply(m, frame, &r);
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  QuaternionFromMatrix(out, r);
}

}  // namespace

TKZDynamicWalkPlane::TKZDynamicWalkPlane()
    : position_{kInfinity, kInfinity, kInfinity}, up_{kInfinity, kInfinity, kInfinity} {
  MatrixIdentity(&world_);
  MatrixIdentity(&inverse_);
}

void TKZDynamicWalkPlane::SetPlacement(const TEVector3& position, const TEQuaternion& rotation) {
  position_ = position;
  rotation_ = rotation;
  MatrixFromTranslation(&world_, kNodeSpaceOffset);
  MatrixRotateByQuaternion(rotation, &world_);
  MatrixTranslateByPoint(position, &world_);
  MatrixInverseRigid(world_, &inverse_);
  QuaternionRotateVector(rotation, TEVector3{0.0f, 1.0f, 0.0f}, &up_);
}

void TKZDynamicWalkPlane::TransformToWorld(const TEVector3& local, TEVector3* out) const {
  TransformPoint(world_, local, out);
}

void TKZDynamicWalkPlane::WorldToLocal(const TEVector3& world, TEVector3* out) const {
  TransformPoint(inverse_, world, out);
}

void TKZDynamicWalkPlane::RotateToWorld(const TEVector3& direction, TEVector3* out) const {
  *out = Rotate3x3(world_, direction);
}

void TKZDynamicWalkPlane::RotateToLocal(const TEVector3& direction, TEVector3* out) const {
  *out = Rotate3x3(inverse_, direction);
}

void TKZDynamicWalkPlane::RotationToWorld(const TEQuaternion& rotation, TEQuaternion* out) const {
  RotateQuaternion(world_, rotation, out);
}

void TKZDynamicWalkPlane::RotationToLocal(const TEQuaternion& rotation, TEQuaternion* out) const {
  RotateQuaternion(inverse_, rotation, out);
}

const TKZDynamicWalkPlane::Field* TKZDynamicWalkPlane::FindField(int32_t column, int32_t row) const {
  for (size_t i = fields_.size(); i-- > 0;)
    if (fields_[i].column == column && fields_[i].row == row) return &fields_[i];
  return nullptr;
}

void TKZDynamicWalkPlane::SetNodeHeight(int32_t x, int32_t z, float height) {
  Field* field = const_cast<Field*>(FindField(x >> 3, z >> 3));
  if (!field) {
    fields_.push_back(Field{x >> 3, z >> 3, 0, {}});
    field = &fields_.back();
  }
  const int32_t cell = (x & 7) + 8 * (z & 7);
  field->present |= uint64_t{1} << cell;
  field->heights[cell] = height;
}

bool TKZDynamicWalkPlane::GetNodeLocalHeight(int32_t x, int32_t z, float* height) const {
  const Field* field = FindField(x >> 3, z >> 3);
  const int32_t cell = (x & 7) + 8 * (z & 7);
  if (!field || !(field->present & (uint64_t{1} << cell))) return false;
  if (height) *height = field->heights[cell];
  return true;
}

int32_t TKZDynamicWalkPlane::GetNodeLocalPosition(int32_t x, int32_t z, TEVector3* out) const {
  float height;
  if (!GetNodeLocalHeight(x, z, &height)) return -1;
  *out = {static_cast<float>(x) * 0.5f + 0.25f, height, static_cast<float>(z) * 0.5f + 0.25f};
  return 0;
}

int32_t TKZDynamicWalkPlane::GetNodeWorldPosition(int32_t x, int32_t z, TEVector3* out) const {
  TEVector3 local;
  if (GetNodeLocalPosition(x, z, &local) < 0) return -1;
  TransformToWorld(local, out);
  return 0;
}

void TKZDynamicWalkPlane::AddEntity(TEObject* entity) {
  if (!entity || entities_.IndexOf(entity) >= 0) return;
  entities_.Add(entity);
}

void TKZDynamicWalkPlane::RemoveEntity(TEObject* entity) {
  const int32_t index = entities_.IndexOf(entity);
  if (index >= 0) entities_.RemoveAt(index);
}
