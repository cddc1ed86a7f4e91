// Three simpler cameras: the player's manual orbit camera, the detached
// free camera for inspection and flight, and the fixed camera that holds a
// given pose. Main thread only.
//
// Free-camera flight keys (virtual-key codes): W/S forward and back, A/D
// left and right, E/Q up and down; Shift slows to half, Ctrl speeds up five
// times, Space ten times.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "game/Camera/Camera.h"

class TKZScenePicker;

class TManualCamera : public TCamera {
  TE_CLASS_INFO(TManualCamera, TCamera, 0x4600ac)

 public:
  // Takes the follow camera's pose, zoom and tilt.
  void Activate() override;
  // Hands its zoom back to the follow camera.
  void Deactivate() override;
  void Update(const TCameraFrameInfo& frame) override;
  // The profile's camera offset at its zoom.
  void GetViewOffset(TEVector3* out) override;
  void PlaceAt(const TEVector3& position, const TEVector2& direction);

  uint8_t running = 0;
  float time = 0.0f;
  TEVector3 goal = {0.0f, 0.0f, 0.0f};
  TEVector3 lookPoint = {0.0f, 0.0f, 0.0f};  // (0, 0, 0): unset
  uint8_t lookPointMoved = 0;
  uint8_t zoomInputEnabled = 1;
  uint8_t orientationRamp = 1;
  uint8_t positionRamp = 1;
  uint8_t oneShotRamp = 0;
  float rotationInput = 0.0f;
  float zoomInput = 0.0f;
  TEVector2 direction = {0.0f, 0.0f};  // (0, 0): unset
  float s = 1.0f;
  float t = 1.0f;
  float followRate = 5.0f;
  float terrainTilt = 0.0f;
};

// The keyboard as the free camera reads it.
class ICameraKeyboard {
 public:
  virtual ~ICameraKeyboard() = default;
  virtual bool IsKeyDown(int32_t virtualKey) = 0;
};

class TFreeCamera : public TCamera {
  TE_CLASS_INFO(TFreeCamera, TCamera, 0x4600ad)

 public:
  static constexpr int32_t kModeFlight = 1;
  // Movement keys and modifiers.
  static constexpr int32_t kKeyForward = 'W';
  static constexpr int32_t kKeyBack = 'S';
  static constexpr int32_t kKeyLeft = 'A';
  static constexpr int32_t kKeyRight = 'D';
  static constexpr int32_t kKeyUp = 'E';
  static constexpr int32_t kKeyDown = 'Q';
  static constexpr int32_t kKeySlow = 0x10;    // Shift: x 0.5
  static constexpr int32_t kKeyFast = 0x11;    // Ctrl: x 5
  static constexpr int32_t kKeyFaster = 0x20;  // Space: x 10
  static constexpr float kPitchUp = 1.0f;
  static constexpr float kPitchDown = -1.5f;

  TFreeCamera();
  ~TFreeCamera() override;

  void BeginDrag(int32_t modeBits, int32_t ignored, float x, float y) override;
  // In drag mode with button bit 4: about, along or across the picked pivot.
  void Drag(int32_t buttons, float x, float y) override;
  // Flight mode: the look deltas while button bit 0 is held.
  void MouseMove(int32_t buttons, float dx, float dy);
  void EndDrag(int32_t mode, int32_t ignored1, float ignored2, float ignored3) override;
  void Activate() override;
  void Deactivate() override;
  void ReadKeys(ICameraKeyboard* keyboard);
  void Fly(int64_t elapsed);

  int32_t mode = kModeFlight;
  uint8_t prepared = 0;
  float pitch = 0.0f;
  float yaw = 0.0f;
  float move[3] = {0.0f, 0.0f, 0.0f};
  float look[2] = {0.0f, 0.0f};
  int32_t dragBits = 0;
  float lastX = 0.0f;
  float lastY = 0.0f;

 private:
  TEVector3 PickPivot(float* distance);
  TERef picker_;
};

// A pose and field of view to hold.
struct TFixedCameraSetup {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float fieldOfView = 1.2217305f;  // radians
};

class TFixedCamera : public TCamera {
  TE_CLASS_INFO(TFixedCamera, TCamera, 0x460677)

 public:
  // Direction, up and position under one view lock; the manager sets the
  // field of view.
  void Apply(const TFixedCameraSetup& setup);
};
