// The PC input manager: one DirectInput manager (keyboard, mouse, custom
// pads) and one XInput manager behind one face. It routes each operation to
// the manager that serves it and decides which pads are live: at most two,
// one per local player.
#pragma once
#include <cstdint>
#include <vector>

#include "input/DXInputManager.h"
#include "input/XInputManager.h"

class TPCInputManager : public TInputManager {
  TE_CLASS_INFO(TPCInputManager, TInputManager, 0x728004)

 public:
  TPCInputManager();
  ~TPCInputManager() override;

  // Registers with both managers; the handle is the DirectInput id.
  int32_t AddListener(void* context, TInputCallback callback, int32_t code, uint8_t mask,
                      int32_t mode) override;
  // Removes both halves of a handle given out here; others are ignored.
  void RemoveListener(int32_t handle) override;
  // Handles given out stay valid for RemoveListener.
  void ClearListeners() override;
  TKeyboard* GetKeyboard() override { return dx_.GetKeyboard(); }
  TIMouse* GetMouse() override { return dx_.GetMouse(); }
  // Player p's pad: its custom pad when it has one, else the XInput pad of
  // the players before it that use XInput pads.
  TGamepad* GetGamepad(int32_t player) override;
  int32_t GetGamepadCount() override { return xinput_.GetGamepadCount(); }
  void Update(int64_t elapsed, bool active) override;
  HRESULT Initialize(TPlatformWindow* window, bool withPads, bool withKeyboard) override;
  void RescanPads() override { xinput_.RescanPads(); }
  bool IsRumbleEnabled() override { return xinput_.IsRumbleEnabled(); }
  void SetRumbleEnabled(bool on) override { xinput_.SetRumbleEnabled(on); }
  void SetMouseSensitivity(float value) override;
  // The composite reports the exclusive mouse its DirectInput part takes.
  void SetMouseExclusive(bool on) override {
    TInputManager::SetMouseExclusive(on);
    dx_.SetMouseExclusive(on);
  }
  void SetKeyboardExclusive(bool on) override { dx_.SetKeyboardExclusive(on); }
  bool IsActive() override { return TInputManager::IsActive(); }
  virtual void SetCustomPadConfig(const char* folder, bool player1, bool player2);
  virtual void SetWindow(TPlatformWindow* window) { dx_.SetWindow(window); }

  TPlatformWindow* GetWindow() const { return dx_.GetWindow(); }
  // Player 1 plays with keyboard and mouse.
  void SetMouseControl(bool on) { mouseControl_ = on; }
  bool GetMouseControl() const { return mouseControl_; }
  bool IsKeyboardExclusive() const { return dx_.IsKeyboardExclusive(); }
  float GetMouseSensitivity() const { return dx_.GetMouseSensitivity(); }
  int32_t GetHandleCount() const { return static_cast<int32_t>(handles_.size()); }
  TPCDXInputManager& DirectInput() { return dx_; }
  TXInputManager& XInput() { return xinput_; }

 private:
  struct Handle {
    int32_t xinputId;
    int32_t directInputId;
  };

  TXInputManager xinput_;
  TPCDXInputManager dx_;
  std::vector<Handle> handles_;
  bool customPad_[2] = {false, false};
  bool mouseControl_ = false;
};
