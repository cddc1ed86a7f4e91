// Camera parameter records the settings and resources hold by value: one
// view of a camera profile (distances, offset, field of view, turning and
// tilting; -1 means the camera's own default) and the parameters of a camera
// shake. Sampling and playing them come with the cameras.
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

void RegisterCameraProfileClasses();

// A camera profile: the close-up, low and high views (their sampling comes
// with the cameras).
class TCameraProfile : public TEObject {
  TE_CLASS_INFO(TCameraProfile, TEObject, 0x460123)

 public:
  // 21 close-up, 22 low, 23 high view, embedded.
  void SerializeFields(TEStorageStream* stream) override;
  // "CloseUp View", "Low View", "High View" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TCameraViewSettings closeUpView;
  TCameraViewSettings lowView;
  TCameraViewSettings highView;
};
