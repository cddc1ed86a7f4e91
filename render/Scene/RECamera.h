// The render engine's camera: position, direction, up and side vectors, the
// projection values, the view and projection matrices derived from them and
// the view frustum. Setters compare before they store and rebuild what
// depends on the value unless a caller holds the view or projection lock
// while it changes several values.
//
// So far the camera keeps what the engine core's camera and the spatial
// queries read: defaults, projection and view rebuilds, position and
// orientation setters, the frustum. Mouse dragging and listeners come with
// the scene.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"

class TRECamera : public TEObject {
  TE_CLASS_INFO(TRECamera, TEObject, 0x410001)

 public:
  // Defaults of ResetToDefaults.
  static constexpr float kDefaultNear = 0.2f;
  static constexpr float kDefaultFar = 1000.0f;
  static constexpr float kDefaultFieldOfView = 0.9484119f;
  static constexpr float kDefaultAspect = 1.0f;
  static constexpr float kMinFieldOfView = 0.01f;

  // Defaults, no matrix computed yet.
  TRECamera();
  ~TRECamera() override = default;

  // ResetToDefaults, then UpdateProjection unless the projection lock is
  // held.
  virtual void Reset();
  // Projection matrix and diagonal field of view; then UpdateView unless the
  // view lock is held.
  virtual void UpdateProjection();
  // View matrix, frustum and view-projection; the view version counts up.
  virtual void UpdateView();

  // Writes the default values (no rebuild).
  void ResetToDefaults();
  void SetPosition(const TEVector3& position);
  // Both stored normalised; side = unit(direction x up).
  void SetDirection(const TEVector3& direction, const TEVector3& up);
  void SetNear(float value);
  void SetFar(float value);
  void SetAspect(float value);
  // Values below 0.01 become 0.01.
  void SetFieldOfView(float value);

  void LockView() { ++viewLock_; }
  void UnlockView() { --viewLock_; }
  void LockProjection() { ++projectionLock_; }
  void UnlockProjection() { --projectionLock_; }
  bool IsProjectionLocked() const { return projectionLock_ != 0; }

  const TREViewFrustum& GetFrustum() const { return frustum_; }
  const TEVector3& GetPosition() const { return position_; }
  const TEVector3& GetDirection() const { return direction_; }
  const TEVector3& GetUp() const { return up_; }
  const TEVector3& GetSide() const { return side_; }
  float GetNear() const { return near_; }
  float GetFar() const { return far_; }
  float GetFieldOfView() const { return fieldOfView_; }
  float GetAspect() const { return aspect_; }
  float GetDiagonalFieldOfView() const { return diagonalFieldOfView_; }
  int32_t GetViewVersion() const { return viewVersion_; }
  const TEMatrix4x4& GetViewMatrix() const { return view_; }
  const TEMatrix4x4& GetProjectionMatrix() const { return projection_; }
  const TEMatrix4x4& GetViewProjectionMatrix() const { return viewProjection_; }

  // Read by the bloom's clamp while positive; nothing of the camera sets it.
  float exposure = 0.0f;
  // 0 perspective, otherwise orthographic; particles are laid out on the
  // screen for kind 1.
  int32_t projectionKind = 0;

 protected:
  // The stored values, set without a rebuild (for derived cameras whose
  // values take effect at the next rebuild).
  float near_ = kDefaultNear;
  float far_ = kDefaultFar;
  float fieldOfView_ = kDefaultFieldOfView;
  float aspect_ = kDefaultAspect;

 private:
  TREViewFrustum frustum_{};
  float diagonalFieldOfView_ = 0.0f;
  int32_t viewVersion_ = 0;
  TEVector3 direction_ = {0.0f, 0.0f, -1.0f};
  TEVector3 position_ = {0.0f, 0.0f, 0.0f};
  TEVector3 side_ = {1.0f, 0.0f, 0.0f};
  TEVector3 up_ = {0.0f, 1.0f, 0.0f};
  TEMatrix4x4 view_{};
  TEMatrix4x4 projection_{};
  TEMatrix4x4 viewProjection_{};
  int32_t viewLock_ = 0;
  int32_t projectionLock_ = 0;
};
