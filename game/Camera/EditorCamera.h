// The level editor's cameras, made only by class id (the camera manager
// never owns them): the old camera with a scene picker and a sequence
// player, and the editor camera that orbits a pivot under mouse and wheel,
// stays inside the map and previews camera sequences. Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Camera/Camera.h"
#include "game/Camera/ScriptedCameras.h"

class TOldCamera : public TCamera {
  TE_CLASS_INFO(TOldCamera, TCamera, 0x46000e)

 public:
  TOldCamera();
  // Stores both when both are given; then, with a world, takes the field of
  // view and resets the sequence player on itself. -1 when either is
  // missing.
  int32_t Bind(TEObject* owner, TEObject* scene) override;
  // Also lets a previewed sequence go.
  void Unbind() override;

  TERef picker;  // TKZScenePicker
  TCameraSequenceI player;
  // The game settings' field of view (degrees) the camera takes on binding.
  float settingsFieldOfView = 70.0f;
};

class TEditorCamera : public TOldCamera {
  TE_CLASS_INFO(TEditorCamera, TOldCamera, 0x46001c)

 public:
  // Key flags.
  static constexpr uint32_t kKeyLeft = 0x1;
  static constexpr uint32_t kKeyDown = 0x2;
  static constexpr uint32_t kKeyRight = 0x4;
  static constexpr uint32_t kKeyUp = 0x8;
  static constexpr uint32_t kKeyA = 0x10;
  static constexpr uint32_t kKeyZ = 0x20;

  // The engine camera's lens: 70 degrees, far plane 130.
  TEditorCamera();

  // Records the drag bits and the pointer; a new pivot and distance.
  void BeginDrag(int32_t mode, int32_t ignored, float x, float y) override;
  // Acts with button bit 2 set and bit 4 clear: rotate (drag bit 8), pan
  // (32) or zoom (16) by the pointer's movement.
  void Drag(int32_t buttons, float x, float y) override;
  void Wheel(float delta);
  // Virtual-key codes of the arrows, "A" and "Z".
  void KeyDown(int32_t key);
  void KeyUp(int32_t key);
  // The old camera's binding, then Refocus.
  int32_t Bind(TEObject* owner, TEObject* scene) override;
  // A new pivot where the view ray meets the scene, the angles taken from
  // the view, then the orbit.
  virtual void Refocus();

  // Places the camera on its orbit; -1 without a world and its ground model.
  int32_t Orbit();
  // Plays the sequence from the current pose; the client hears of its end.
  void PreviewSequence(TEObject* sequence);
  // The sequence preview's step with the scene time (microseconds).
  void UpdatePreview(int64_t now);

  TEVector3 pivot = {0.0f, 0.0f, 0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 10.0f;
  float heightAboveGround = 0.0f;
  int64_t keyTime = 0;
  uint32_t keys = 0;
  uint8_t belowGround = 0;
  uint8_t previewing = 0;
  float lastX = 0.0f;
  float lastY = 0.0f;
  TCameraClientHooks hooks;

 private:
  // The pivot and distance from the view ray (25 ahead without a hit, 20
  // below the ground).
  void PickPivot();
  // The terrain height under (x, z) (0 without terrain data), read under
  // the terrain's shared read lock.
  float GroundHeight(float x, float z);
};
