#include "render/Scene/RECamera.h"

#include "render/Device/REHelpers.h"

namespace {

bool Equal(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEVector3 UnitCross(const TEVector3& a, const TEVector3& b) {
  TEVector3 c = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  NormalizeVector3(&c);
  return c;
}

}  // namespace

TRECamera::TRECamera() { ResetToDefaults(); }

void TRECamera::ResetToDefaults() {
  near_ = kDefaultNear;
  far_ = kDefaultFar;
  fieldOfView_ = kDefaultFieldOfView;
  aspect_ = kDefaultAspect;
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
  SetPerspectiveFovRH(&projection_, fieldOfView_, aspect_, near_, far_);
  const float wide = fieldOfView_ * aspect_;
  diagonalFieldOfView_ = FloatSqrt(fieldOfView_ * fieldOfView_ + wide * wide);
  if (!viewLock_) UpdateView();
}

void TRECamera::UpdateView() {
  const TEVector3 target = {position_.x + direction_.x, position_.y + direction_.y, position_.z + direction_.z};
  SetLookAtRH(target, &view_, position_, up_);
  const TREFrustumCameraValues values = {position_, direction_, up_, side_, fieldOfView_, aspect_, near_, far_};
  ViewFrustumFromCamera(values, &frustum_);
  MatrixMultiply(view_, projection_, &viewProjection_);
  viewVersion_ = (viewVersion_ + 1) & 0x7FFFFFFF;
}

void TRECamera::SetPosition(const TEVector3& position) {
  if (Equal(position, position_)) return;
  position_ = position;
  if (!viewLock_) UpdateView();
}

void TRECamera::SetDirection(const TEVector3& direction, const TEVector3& up) {
  if (Equal(direction, direction_) && Equal(up, up_)) return;
  direction_ = direction;
  up_ = up;
  NormalizeVector3(&direction_);
  NormalizeVector3(&up_);
  side_ = UnitCross(direction_, up_);
  if (!viewLock_) UpdateView();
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
  if (value < kMinFieldOfView) value = kMinFieldOfView;
  if (value == fieldOfView_) return;
  fieldOfView_ = value;
  if (!projectionLock_) UpdateProjection();
}
