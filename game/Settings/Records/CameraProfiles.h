// Camera parameter records the settings and resources hold by value: one
// view of a camera profile (distances, offset, field of view, turning and
// tilting; -1 means the camera's own default), the profile of three views
// with its sampling at a view position t (0 close-up, 1 low, 2 high) and a
// distance fraction s, and the parameters of a camera shake with the request
// they make. The cameras play them.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

class TCameraViewSettings : public TEObject {
  TE_CLASS_INFO(TCameraViewSettings, TEObject, 0x460120)

 public:
  TCameraViewSettings() = default;

  // 22, 20, 21, 23, 24, 25, 28, 26, 27, 29, 31, 30; reading makes the tilting
  // down angle positive.
  void SerializeFields(TEStorageStream* stream) override;
  // Horizontal min and max, vertical, the offset flag and offset, field of
  // view, look-at height, rotation speed and point, the tilting flag, down
  // and up angle (each clamped to 0..pi/2 by set).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float distanceVert = -1.0f;
  float distanceHorizMin = -1.0f;
  float distanceHorizMax = -1.0f;
  bool overrideCameraOffset = false;
  TEVector3 cameraOffset = {0.0f, 0.0f, 0.0f};
  float fov = -1.0f;  // degrees
  float lookAtOffsetY = -1.0f;
  float rotationSpeed = -1.0f;
  float rotationPointOffset = -1.0f;
  bool overrideTiltingAngles = false;
  float tiltingUpAngle = 0.7853982f;
  float tiltingDownAngle = 0.7853982f;
};

class TCameraShakeLink : public TEObject {
  TE_CLASS_INFO(TCameraShakeLink, TEObject, 0x460032)

 public:
  TCameraShakeLink() = default;

  // 20 iterations (byte), 21-25 frequencies, amplitudes and relaxation, 27
  // duration, 26 the direction as one 12-byte block.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t iterations = 2;
  float minFrequency = 40.0f;
  float maxFrequency = 60.0f;
  float minAmplitude = 0.15f;
  float maxAmplitude = 0.3f;
  float relaxation = 0.5f;
  float duration = 0.0f;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
};

// What a shake is started with, in this order.
struct TCameraShakeRequest {
  float minFrequency = 0.0f;
  float maxFrequency = 0.0f;
  float minAmplitude = 0.0f;
  float maxAmplitude = 0.0f;
  float relaxation = 0.0f;
  float duration = 0.0f;
  uint8_t iterations = 0;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
};

// The request a shake parameter set makes.
TCameraShakeRequest MakeShakeRequest(const TCameraShakeLink& link);

void RegisterCameraProfileClasses();

// A camera profile: the close-up, low and high views.
//
// A value at view position t: t < 0 the close-up view's, t in [0, 1) the
// close-up and low views mixed by the fraction of t, t in [1, 2) low and high
// mixed, t >= 2 the high view's.
class TCameraProfile : public TEObject {
  TE_CLASS_INFO(TCameraProfile, TEObject, 0x460123)

 public:
  // 21 close-up, 22 low, 23 high view, embedded.
  void SerializeFields(TEStorageStream* stream) override;
  // "CloseUp View", "Low View", "High View" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Per view min + s x (max - min), at t.
  float HorizontalDistance(float s, float t) const;
  float HorizontalMin(float t) const;
  float HorizontalMax(float t) const;
  float VerticalDistance(float t) const;
  float LookAtHeight(float t) const;
  float RotationPointOffset(float t) const;
  float TiltUp(float t) const;
  float TiltDown(float t) const;
  // Radians (the views hold degrees).
  float FieldOfView(float t) const;
  TEVector3 CameraOffset(float t) const;
  // The camera's path through the views' places (horizontal distance at s,
  // vertical distance): its length up to t, and the t at a length.
  float PathLength(float s, float t) const;
  float ViewPositionAtLength(float s, float length) const;

  // Every value of the view.
  static void CopyValues(const TCameraViewSettings& source, TCameraViewSettings* target);
  // The floats that are not -1, and the offset and tilting angles (with their
  // flags) where the source's override flags are set.
  static void OverlayValues(const TCameraViewSettings& source, TCameraViewSettings* target);
  // Each view's values mixed by the fraction; the flags are kept.
  static void Blend(TCameraProfile* result, const TCameraProfile& from, const TCameraProfile& to, float fraction);

  // 0 close-up, 1 low, 2 high.
  const TCameraViewSettings& View(int32_t index) const;
  TCameraViewSettings& View(int32_t index);

  TCameraViewSettings closeUpView;
  TCameraViewSettings lowView;
  TCameraViewSettings highView;
};
