// The keyboard-and-mouse control of the first player (with "MouseControl"
// on). Keys and mouse buttons are looked up in a binding table of numbered
// actions; the actions become client commands, and the mouse's movement
// turns the camera, steers the sweep and turns the aim. Send and recall tell
// a tap (under 0.2 s) from a hold; either pressed while the other's tap
// timer runs enters the sweep mode.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/App/Client/InputControl.h"

class TIMouse;

class TMouseInputControl : public TInputControl {
  TE_CLASS_INFO(TMouseInputControl, TInputControl, 0x460025)

 public:
  // Binding table: entries 0-254 by virtual-key code, 255-535 by control
  // code + 255; -1 unbound.
  static constexpr int32_t kKeyEntries = 255;
  static constexpr int32_t kCodeEntries = 281;
  static constexpr int32_t kBindingCount = kKeyEntries + kCodeEntries;
  // Mouse modes.
  static constexpr int32_t kMouseLook = 0;
  static constexpr int32_t kMouseSweep = 1;
  static constexpr int32_t kMouseTarget = 2;

  // The construction defaults of the binding table.
  TMouseInputControl();

  void Attach(TKZClient* client) override;
  void Detach() override;
  void Update(const TKZClientFrameRecord& record) override;
  void OnKeyDown(int32_t key, int32_t modifiers) override;
  void OnKeyUp(int32_t key, int32_t modifiers) override;
  void OnButtonDown(int32_t code) override;
  void OnButtonUp(int32_t code) override;
  void SetHighlightedObject(TEObject* object) override;
  void SetControlMode(int32_t mode) override;
  void SendContinuousCommands() override;
  void ResetInput() override;

  // The action bound to a key (0-254) or a control code (0-280); -1 for
  // anything outside those ranges.
  int32_t ActionOfKey(int32_t key) const;
  int32_t ActionOfCode(int32_t code) const;
  // Actions 1 to 37; nothing while input is disabled or the client inactive.
  void HandleAction(int32_t action, bool pressed);
  // The net key direction, normalised ((0, 0) stays).
  TEVector2 KeyDirection() const;

  // --- Fields, in order -----------------------------------------------------------
  TIMouse* mouse = nullptr;
  int32_t mouseMode = kMouseLook;
  uint8_t forward = 0, backward = 0, left = 0, right = 0, action = 0, cast = 0;
  uint8_t taskSteering = 0;
  uint8_t lockHeld = 0, lockToggled = 0;
  uint8_t endSendPending = 0, endCallBackPending = 0;
  float sendTimer = 0.0f, callBackTimer = 0.0f;  // seconds
  uint8_t sweepBySend = 0, sweepByRecall = 0;
  TEVector2 sweepDirection = {0.0f, 0.0f};
  TEVector2 aimTurn = {0.0f, 0.0f};
  TEVector2 sweepGain = {0.2f, 0.2f};
  float sweepDeadZone = 0.1f;
  TEVector2 lookGain = {0.3f, 0.3f};
  float lookDeadZone = 0.0f;
  float manualFollowRate = 10.0f;
  uint8_t manualPositionRamp = 0;
  uint8_t manualZoomEnabled = 1;
  int32_t bindings[kBindingCount];
  float keptFollowRate = 0.0f;
  float tapDelay = 0.2f;  // seconds
  int64_t selectionCountdown = 0;  // microseconds

 private:
  TEVector2 Movement() const;
  bool MachineInUse() const { return machineUseState != 0 && machineUseState != 3; }
  void ChooseKind(int32_t kind);
  void EnterSweep();
  void LeaveSweep();
  void SendPress();
  void SendRelease();
  void RecallPress();
  void RecallRelease();
  void SideKey(bool isLeft, bool pressed);
  void CenterCamera();
  void LeaveManualForFollow();
  void CameraLook();
  void SweepLook(int64_t time);
  void TaskLook();
  void SweepSteering();
};
