// The render engine's camera: position, direction, up and side vectors, the
// handedness and projection values, seven matrices derived from them (view,
// projection, their transposes, the inverse projection transposed,
// view-projection and its transpose, each on a 16-byte boundary) and the view
// frustum. Setters compare before they store and rebuild what depends on the
// value unless a caller holds the view or projection lock while it changes
// several values. Every view rebuild counts the view version up and calls
// the listeners, last registered first.
//
// A small mouse-drag facility orbits, dollies and pans around the point under
// the view centre on the ground plane y = 0.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/System/EDebug.h"
#include "render/Device/REHelpers.h"
#include "render/Geometry/REGeometry.h"

class TRECamera : public TEObject {
  TE_CLASS_INFO(TRECamera, TEObject, 0x410001)

 public:
  // Defaults of ResetToDefaults.
  static constexpr float kDefaultNear = 0.2f;
  static constexpr float kDefaultFar = 1000.0f;
  static constexpr float kDefaultFieldOfView = 0.9484119f;  // 54.34 degrees
  static constexpr float kDefaultAspect = 1.0f;
  static constexpr float kMinFieldOfView = 0.01f;

  enum Projection : int32_t { kPerspective = 0, kOrthographic = 1 };
  enum Handedness : int32_t { kRightHanded = 0, kLeftHanded = 1 };
  // Drag modes (bits of BeginDrag).
  static constexpr int32_t kDragOrbit = 1;
  static constexpr int32_t kDragDolly = 2;
  static constexpr int32_t kDragPan = 4;
  // A Drag this soon after the last drag event is ignored.
  static constexpr int64_t kDragInterval = 20;  // microseconds

  // Defaults, no matrix computed yet.
  TRECamera();
  ~TRECamera() override = default;

  // ResetToDefaults, then UpdateProjection unless the projection lock is
  // held.
  virtual void Reset();
  // Projection matrices and diagonal field of view; then UpdateView unless
  // the view lock is held.
  virtual void UpdateProjection();
  // View matrices, frustum and view-projection; the view version counts up
  // and the listeners are called.
  virtual void UpdateView();
  // Drag time = now; the mode bits join the drag mode; last position = (x, y).
  virtual void BeginDrag(int32_t modeBits, int32_t ignored, float x, float y);
  // Moves the camera by the drag mode; ignored within 20 microseconds of the
  // last drag event.
  virtual void Drag(int32_t ignored, float x, float y);
  // Drag time = now; mode 0 keeps only the orbit bit, any other clears all.
  virtual void EndDrag(int32_t mode, int32_t ignored1, float ignored2, float ignored3);
  // The virtual operations end here. The engine camera (kz/Entity) adds
  // Bind and Unbind; the game's camera base adds Activate, Deactivate,
  // Update, GetViewOffset and GetPositionOffset after them.

  // Writes the default values (no rebuild).
  void ResetToDefaults();
  void SetPosition(const TEVector3& position);
  // Both stored normalised; side = unit(direction x up) (right-handed) or
  // unit(up x direction) (left-handed).
  void SetDirection(const TEVector3& direction, const TEVector3& up);
  // Both normalised; up = unit(side x direction) (right-handed) or
  // unit(direction x side).
  void SetDirectionAndSide(const TEVector3& direction, const TEVector3& side);
  // Looks from the position towards the target, keeping the side level.
  void LookAt(const TEVector3& target);
  // Direction and up from the rotated z and y axes.
  void SetOrientation(const TEQuaternion& rotation);
  // The rotation whose x, y and z axes are -side, up and direction. 0.
  int32_t GetOrientation(TEQuaternion* rotation) const;
  void SetNear(float value);
  void SetFar(float value);
  void SetAspect(float value);
  // Values below 0.01 become 0.01.
  void SetFieldOfView(float value);
  // Switches to orthographic projection (the aspect is then the view
  // width, the height 1) and rebuilds side and up.
  void SetOrthographic();
  void SetHandedness(int32_t handedness) { handedness_ = handedness; }
  void MoveAlongDirection(float distance);
  void MoveAlongSide(float distance);
  void MoveAlongUp(float distance);
  // Turns position, direction and up about the axis through the pivot.
  void RotateAboutPoint(const TEVector3& axis, const TEVector3& pivot, float angle);

  void LockView() { ++viewLock_; }
  void UnlockView() { --viewLock_; }
  void LockProjection() { ++projectionLock_; }
  void UnlockProjection() { --projectionLock_; }
  bool IsProjectionLocked() const { return projectionLock_ != 0; }

  // Called with (user data, camera) after every view rebuild.
  TECallbackList& GetListeners() { return listeners_; }

  const TREViewFrustum& GetFrustum() const { return frustum_; }
  const TEVector3& GetPosition() const { return position_; }
  const TEVector3& GetDirection() const { return direction_; }
  const TEVector3& GetUp() const { return up_; }
  const TEVector3& GetSide() const { return side_; }
  int32_t GetProjectionKind() const { return projectionKind_; }
  int32_t GetHandedness() const { return handedness_; }
  float GetNear() const { return near_; }
  float GetFar() const { return far_; }
  float GetFieldOfView() const { return fieldOfView_; }
  float GetAspect() const { return aspect_; }
  float GetDiagonalFieldOfView() const { return diagonalFieldOfView_; }
  int32_t GetViewVersion() const { return viewVersion_; }
  int32_t GetDragMode() const { return dragMode_; }
  const TEMatrix4x4& GetViewMatrix() const { return view_.Get(); }
  const TEMatrix4x4& GetViewTransposed() const { return viewTransposed_.Get(); }
  const TEMatrix4x4& GetProjectionMatrix() const { return projection_.Get(); }
  const TEMatrix4x4& GetProjectionTransposed() const { return projectionTransposed_.Get(); }
  const TEMatrix4x4& GetInverseProjectionTransposed() const { return inverseProjectionTransposed_.Get(); }
  const TEMatrix4x4& GetViewProjectionMatrix() const { return viewProjection_.Get(); }
  const TEMatrix4x4& GetViewProjectionTransposed() const { return viewProjectionTransposed_.Get(); }

  // Read by the bloom's clamp while positive and by the post-process passes;
  // nothing of the camera sets them.
  float exposure = 0.0f;
  float environment[4] = {0.0f, 0.0f, 0.0f, 0.0f};

 protected:
  // The stored values, set without a rebuild (for derived cameras whose
  // values take effect at the next rebuild).
  int32_t projectionKind_ = kPerspective;
  int32_t handedness_ = kRightHanded;
  float near_ = kDefaultNear;
  float far_ = kDefaultFar;
  float fieldOfView_ = kDefaultFieldOfView;
  float aspect_ = kDefaultAspect;

 private:
  // Where the view ray meets the ground plane y = 0; the origin when the
  // view is level.
  TEVector3 GroundPivot() const;

  TREViewFrustum frustum_{};
  float diagonalFieldOfView_ = 0.0f;
  int32_t viewVersion_ = 0;
  TEVector3 direction_ = {0.0f, 0.0f, -1.0f};
  TEVector3 position_ = {0.0f, 0.0f, 0.0f};
  TEVector3 side_ = {1.0f, 0.0f, 0.0f};
  TEVector3 up_ = {0.0f, 1.0f, 0.0f};
  TREAlignedMatrix view_;
  TREAlignedMatrix viewTransposed_;
  TREAlignedMatrix projection_;
  TREAlignedMatrix projectionTransposed_;
  TREAlignedMatrix inverseProjectionTransposed_;
  TREAlignedMatrix viewProjection_;
  TREAlignedMatrix viewProjectionTransposed_;
  int32_t viewLock_ = 0;
  int32_t projectionLock_ = 0;
  int32_t dragMode_ = 0;
  float lastDragX_ = 0.0f;
  float lastDragY_ = 0.0f;
  int64_t lastDragTime_ = 0;
  TREAlignedMatrix scratch_;
  TECallbackList listeners_;
};
