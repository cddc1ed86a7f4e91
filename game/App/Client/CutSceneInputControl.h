// The control a client holds while a cut-scene plays: no movement and no
// player command, only numbered input events (TCutSceneCommand, source 1)
// that the cut-scene manager uses to skip or advance the scene. The first
// 2.5 seconds of a cut-scene ignore input.
#pragma once
#include <cstdint>
#include <vector>

#include "game/App/Client/GamepadInputControl.h"

class TCutSceneInputControl : public TGamepadInputControl {
  TE_CLASS_INFO(TCutSceneInputControl, TGamepadInputControl, 0x460099)

 public:
  static constexpr int64_t kInputGuard = 2500000;  // microseconds
  static constexpr int32_t kOtherCode = 14;
  static constexpr int32_t kKeySpace = 0x20;
  static constexpr int32_t kKeyQ = 'Q';
  static constexpr int32_t kKeyLeftShift = 160;
  static constexpr int32_t kKeyLeftAlt = 164;

  // Only the highlight follows the player's image.
  void Update(const TKZClientFrameRecord& record) override;
  void SetStick(int32_t, float, float) override {}
  void OnFocusLost(TEObject*, TEObject*) override {}
  void OnFocusGained(TEObject*, TEObject*) override {}
  void SendContinuousCommands() override {}
  void OnKeyDown(int32_t key, int32_t modifiers) override;
  void OnKeyUp(int32_t key, int32_t modifiers) override;
  void OnButtonDown(int32_t code) override;
  void OnButtonUp(int32_t code) override;

  // The event codes {press, release} of a pad or mouse button or of a key;
  // {14, 14} for any other.
  struct Codes {
    int32_t press;
    int32_t release;
  };
  static Codes ButtonCodes(int32_t code);
  static Codes KeyCodes(int32_t key);

  // Buttons whose press was sent and whose release was not.
  std::vector<int32_t> heldCodes;

 private:
  // A cut-scene runs and its first 2.5 seconds are over.
  bool TakesInput() const;
  void SendEvent(int32_t code);
};
