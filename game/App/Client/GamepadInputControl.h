// The pad control: one per local pad player. Buttons become one-off client
// commands, the sticks continuous move, sweep, aim and machine commands once
// a frame; the right stick and the left shoulder steer the follow and manual
// cameras; the right shoulder opens the minion selection menu; the left
// trigger holds the target lock; two timed combinations (A then X within
// 200,999 microseconds: a spin attack; the left shoulder held past 0.2 s:
// the manual camera).
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/App/Client/InputControl.h"

class TGamepad;

class TGamepadInputControl : public TInputControl {
  TE_CLASS_INFO(TGamepadInputControl, TInputControl, 0x460024)

 public:
  static constexpr int64_t kComboWindow = 200999;       // microseconds
  static constexpr int64_t kCameraHoldTime = 200000;    // microseconds

  TGamepadInputControl() = default;

  void Attach(TKZClient* client) override;
  void Detach() override;
  void Update(const TKZClientFrameRecord& record) override;
  void FocusCameraOnGroup(int32_t argument) override;
  void ReleaseCameraFocus() override;
  void Rumble(float motor1, float motor2, float seconds) override;
  void OnButtonDown(int32_t code) override;
  void OnButtonUp(int32_t code) override;
  void SendContinuousCommands() override;
  void EnableInput() override;
  void DisableInput() override;
  void SetFreeLook(bool on) override { freeLook = on ? 1 : 0; }
  // The base reset, then every held button released in the order pressed.
  void ResetInput() override;

  // --- Fields, in order -----------------------------------------------------------
  TGamepad* pad = nullptr;
  float deadZone = 0.2f;
  uint8_t menuOpen = 0;
  uint8_t cameraButtonDown = 0;
  uint8_t cameraButtonConsumed = 0;
  uint8_t sendHeld = 0;
  uint8_t lockHeld = 0;
  uint8_t spawnFlagHeld = 0;
  uint8_t kindChosen = 0;
  uint8_t skillHeld = 0;
  uint8_t cameraFocus = 0;
  int64_t cameraButtonTime = 0;
  uint8_t manualHeld = 0;
  uint8_t freeLook = 0;
  uint8_t aimingLook = 0;
  uint8_t cameraTapPending = 0;
  std::vector<int32_t> heldButtons;
  int32_t menuKind = 0;
  int64_t comboTimer = -1;

 private:
  void PressNormal(int32_t code);
  void PressMachine(int32_t code);
  void ReleaseNormal(int32_t code);
  void ReleaseMachine(int32_t code);
  void ReleaseCameraButton();
  void ChooseKind(int32_t kind);
  void OpenMenu();
  void CloseMenuOnRelease();
  void ToggleView();
  void CameraStep();
  void SendMoveCommand();
  void SendSweepCommand();
  void SendAimCommand();
  void SendMachineSteering();
};
