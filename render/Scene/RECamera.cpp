/*
 * Keeps a view basis and the projection values, and turns them into matrices, a frustum and a
 * version count when one of them changes. A new projection value runs UpdateProjection, which goes
 * on to UpdateView because the view-projection product needs both; a new position or direction
 * runs UpdateView alone. The two locks are counters that suppress these calls, and releasing one
 * rebuilds nothing, so the holder calls the matching update afterwards. Drags move the camera
 * through the same setters and so obey the view lock too.
 */
#include "render/Scene/RECamera.h"

#include "base/System/ETime.h"

namespace {

bool Equal(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEVector3 UnitCross(const TEVector3& a, const TEVector3& b) {
  TEVector3 c = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  NormalizeVector3(&c);
  return c;
}

TEVector3 Unit(const TEVector3& v) {
  TEVector3 u;
  NormalizeVector3Into(v, &u);
  return u;
}

TEVector3 AddScaled(const TEVector3& p, const TEVector3& v, float k) { return {p.x + v.x * k, p.y + v.y * k, p.z + v.z * k}; }

float Distance(const TEVector3& a, const TEVector3& b) { return Vector3Length({a.x - b.x, a.y - b.y, a.z - b.z}); }

int64_t Now() { return static_cast<int64_t>(GetMicroseconds()); }

}  // namespace

TRECamera::TRECamera() { ResetToDefaults(); }

// Leaves the locks, listeners, view version and matrices alone, so a lock held by a caller
// survives a reset.
void TRECamera::ResetToDefaults() {
  near_ = kDefaultNear;
  far_ = kDefaultFar;
  fieldOfView_ = kDefaultFieldOfView;
  aspect_ = kDefaultAspect;
  projectionKind_ = kPerspective;
  handedness_ = kRightHanded;
  dragMode_ = 0;
  lastDragTime_ = 0;
  lastDragX_ = 0.0f;
  lastDragY_ = 0.0f;
  direction_ = {0.0f, 0.0f, -1.0f};
  position_ = {0.0f, 0.0f, 0.0f};
  side_ = {1.0f, 0.0f, 0.0f};
  up_ = {0.0f, 1.0f, 0.0f};
}

void TRECamera::Reset() {
  ResetToDefaults();
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::UpdateProjection() {
  TEMatrix4x4& p = projection_.Get();
  if (projectionKind_ == kPerspective) {
    if (handedness_ == kRightHanded) SetPerspectiveFovRH(&p, fieldOfView_, aspect_, near_, far_);
    else SetPerspectiveFovLH(&p, fieldOfView_, aspect_, near_, far_);
  } else if (handedness_ == kRightHanded) {
    // Maps a width of aspect_ and a height of 1 to -1..1 and depth to 0..1: m[2][2] * z + m[3][2]
    // is 0 at z = -near_ and 1 at z = -far_.
    p = {};
    p.m[0][0] = 2.0f / aspect_;
    p.m[1][1] = 2.0f;
    p.m[2][2] = 1.0f / (near_ - far_);
    p.m[3][2] = near_ / (near_ - far_);
    p.m[3][3] = 1.0f;
  } else {
    SetOrthoLHUnitHeight(&p, aspect_, near_, far_);
  }
  MatrixTransposeInto(&projectionTransposed_.Get(), p);
  TEMatrix4x4 inverse;
  MatrixInverse(p, &inverse);
  MatrixTransposeInto(&inverseProjectionTransposed_.Get(), inverse);
  const float wide = fieldOfView_ * aspect_;
  diagonalFieldOfView_ = FloatSqrt(fieldOfView_ * fieldOfView_ + wide * wide);
  if (!viewLock_) UpdateView();
}

void TRECamera::UpdateView() {
  const TEVector3 target = AddScaled(position_, direction_, 1.0f);
  if (handedness_ == kRightHanded) SetLookAtRH(target, &view_.Get(), position_, up_);
  else SetLookAtLH(target, &view_.Get(), position_, up_);
  MatrixTransposeInto(&viewTransposed_.Get(), view_.Get());
  const TREFrustumCameraValues values = {position_, direction_, up_, side_, fieldOfView_, aspect_, near_, far_};
  ViewFrustumFromCamera(values, &frustum_);
  // Needs the view matrix built above. The listeners come last so that they see matrices, frustum
  // and version that belong together.
  MatrixMultiply(view_.Get(), projection_.Get(), &viewProjection_.Get());
  MatrixTransposeInto(&viewProjectionTransposed_.Get(), viewProjection_.Get());
  viewVersion_ = (viewVersion_ + 1) & 0x7FFFFFFF;
  listeners_.CallAll(this);
}

void TRECamera::SetPosition(const TEVector3& position) {
  if (Equal(position, position_)) return;
  position_ = position;
  if (!viewLock_) UpdateView();
}

void TRECamera::SetDirection(const TEVector3& direction, const TEVector3& up) {
  // Compares the raw arguments with stored unit vectors, so an unnormalised input rebuilds even
  // when it points the same way.
  if (Equal(direction, direction_) && Equal(up, up_)) return;
  direction_ = Unit(direction);
  up_ = Unit(up);
  // Right-handed, direction (0, 0, -1) and up (0, 1, 0) give side (1, 0, 0). The up vector stays
  // as given and is not made perpendicular to the direction.
  side_ = handedness_ == kRightHanded ? UnitCross(direction_, up_) : UnitCross(up_, direction_);
  if (!viewLock_) UpdateView();
}

void TRECamera::SetDirectionAndSide(const TEVector3& direction, const TEVector3& side) {
  const TEVector3 d = Unit(direction), s = Unit(side);
  if (Equal(d, direction_) && Equal(s, side_)) return;
  direction_ = d;
  side_ = s;
  up_ = handedness_ == kRightHanded ? UnitCross(side_, direction_) : UnitCross(direction_, side_);
  if (!viewLock_) UpdateView();
}

void TRECamera::LookAt(const TEVector3& target) {
  const TEVector3 d = Unit({target.x - position_.x, target.y - position_.y, target.z - position_.z});
  // A cross product with the y axis has y = 0, which keeps the side level.
  SetDirectionAndSide(d, UnitCross(d, {0.0f, 1.0f, 0.0f}));
}

void TRECamera::SetOrientation(const TEQuaternion& rotation) {
  TEVector3 z, y, x;
  QuaternionToAxes(&z, &y, &x, rotation);
  // The x axis is dropped because SetDirection derives the side itself, by handedness.
  SetDirection(z, y);
}

int32_t TRECamera::GetOrientation(TEQuaternion* rotation) const {
  QuaternionFromAxes(direction_, up_, rotation, {-side_.x, -side_.y, -side_.z});
  return 0;
}

void TRECamera::SetNear(float value) {
  if (value == near_) return;
  near_ = value;
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::SetFar(float value) {
  if (value == far_) return;
  far_ = value;
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::SetAspect(float value) {
  if (value == aspect_) return;
  aspect_ = value;
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::SetFieldOfView(float value) {
  // Clamping before the comparison means that repeated values below the minimum do not rebuild
  // again.
  if (value < kMinFieldOfView) value = kMinFieldOfView;
  if (value == fieldOfView_) return;
  fieldOfView_ = value;
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::SetOrthographic() {
  if (projectionKind_ != kPerspective) return;
  LockProjection();
  projectionKind_ = kOrthographic;
  const TEVector3 up = up_;
  up_ = {up_.x + 1.0f, up_.y, up_.z};  // so that the unchanged check cannot skip the rebuild
  // Unless the view is locked, this runs UpdateView with the old projection matrix; the
  // UpdateProjection below then renews the product, so listeners can be called twice.
  SetDirection(direction_, up);
  UnlockProjection();
  if (!projectionLock_) UpdateProjection();
}

void TRECamera::MoveAlongDirection(float distance) {
  if (distance != 0.0f) SetPosition(AddScaled(position_, direction_, distance));
}

void TRECamera::MoveAlongSide(float distance) {
  if (distance != 0.0f) SetPosition(AddScaled(position_, side_, distance));
}

void TRECamera::MoveAlongUp(float distance) {
  if (distance != 0.0f) SetPosition(AddScaled(position_, up_, distance));
}

void TRECamera::RotateAboutPoint(const TEVector3& axis, const TEVector3& pivot, float angle) {
  if (angle == 0.0f) return;
  if (handedness_ == kRightHanded) angle = -angle;
  TEMatrix4x4 rotation;
  MatrixRotationAxis(&rotation, axis, angle);
  TEMatrix4x4& m = scratch_.Get();
  MatrixIdentity(&m);
  // Order matters: the pivot goes to the origin, the rotation is applied there, and the pivot goes
  // back.
  MatrixTranslate(&m, -pivot.x, -pivot.y, -pivot.z);
  MatrixMultiplyInPlace(rotation, &m);
  MatrixTranslate(&m, pivot.x, pivot.y, pivot.z);
  TEVector3 position;
  TransformPoint(m, position_, &position);
  // Direction and up take the bare rotation, since the pivot offset applies only to points.
  m = rotation;
  TEVector3 direction, up;
  TransformVector3(m, direction_, &direction);
  TransformVector3(m, up_, &up);
  SetPosition(position);
  SetDirection(direction, up);
}

TEVector3 TRECamera::GroundPivot() const {
  if (direction_.y == 0.0f) return {0.0f, 0.0f, 0.0f};
  // Solves position.y + t * direction.y = 0. Height 10 and direction.y -0.5 give t = 20; with +0.5
  // t is -20 and the pivot lies behind the camera.
  return AddScaled(position_, direction_, -position_.y / direction_.y);
}

void TRECamera::BeginDrag(int32_t modeBits, int32_t, float x, float y) {
  lastDragTime_ = Now();
  // Bits accumulate: orbit followed by pan gives 5, which Drag treats as a dolly.
  dragMode_ |= modeBits;
  lastDragX_ = x;
  lastDragY_ = y;
}

void TRECamera::Drag(int32_t, float x, float y) {
  // Only BeginDrag and EndDrag set this time. An ignored call keeps the last coordinates, so its
  // movement is included in the next one.
  if (Now() <= lastDragTime_ + kDragInterval) return;
  switch (dragMode_) {
    case kDragOrbit: {
      const TEVector3 pivot = GroundPivot();
      RotateAboutPoint({0.0f, 1.0f, 0.0f}, pivot, (x - lastDragX_) * 8.0f);
      // Read after the first turn, which has changed side_; the pivot is kept so that both turns
      // share one centre.
      const TEVector3 side = side_;
      RotateAboutPoint(side, pivot, (y - lastDragY_) * 8.0f);
      break;
    }
    case kDragDolly:
    case kDragOrbit | kDragPan: {  // dollies too
      const TEVector3 pivot = GroundPivot();
      // The step grows with the distance to the pivot: 10 units away, a movement of 0.05 gives 10
      // * 0.05 * 8 = 4.
      MoveAlongDirection(Distance(position_, pivot) * (x - lastDragX_) * 8.0f);
      break;
    }
    case kDragPan: {
      TEVector3 hit = {0.0f, 0.0f, 0.0f};
      if (!RayPlaneIntersection({{0.0f, 1.0f, 0.0f}, 0.0f}, position_, direction_, &hit)) hit = {0.0f, 0.0f, 0.0f};
      float t = Distance(position_, hit);
      // Without this floor a camera lying on the ground plane could not pan, as its distance would
      // be 0.
      if (t < near_) t = near_;
      MoveAlongSide(t * (lastDragX_ - x));
      MoveAlongUp((y - lastDragY_) * t);
      break;
    }
    default:
      break;
  }
  // Also done for bit combinations that move nothing, so a later mode does not start with a jump.
  lastDragX_ = x;
  lastDragY_ = y;
}

void TRECamera::EndDrag(int32_t mode, int32_t, float, float) {
  lastDragTime_ = Now();
  // Mode 0 turns a combined orbit and pan (5) back into a plain orbit (1).
  dragMode_ = mode == 0 ? (dragMode_ & kDragOrbit) : 0;
}
