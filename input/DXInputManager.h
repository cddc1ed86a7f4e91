// The DirectInput manager: the system keyboard and mouse, pads that answer the
// program's action map (found, acquired and given force feedback, but never
// enabled by the PC composite), and the two custom-mapped pads read through
// the custom pad mapping. Pads live in storage that never moves, because a
// pad's control lists point into the pad itself.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "input/InputManager.h"
#include "platform/Input.h"

// One action of the program's action map: the application value a read item
// carries, the genre semantic and the action's name.
struct TDIAction {
  uint32_t value;
  uint32_t semantic;
  const char* name;
};

// A pad read through the program's action map (kind 2).
class TDInputGamepad : public TGamepad {
 public:
  explicit TDInputGamepad(plat::DiDevice device, const plat::Guid& instance);
  ~TDInputGamepad() override;

  int32_t GetPadKind() const override { return 2; }
  // Ages the rumble, then drives the constant-force effect from it.
  void Update(float elapsedSeconds) override;
  plat::DiDevice GetDevice() const { return static_cast<plat::DiDevice>(nativeHandle_); }
  const plat::Guid& GetInstance() const { return instance_; }
  plat::DiEffect GetEffect() const { return effect_; }
  void CreateRumbleEffect();

 private:
  plat::Guid instance_;
  plat::DiEffect effect_ = 0;
};

// A pad whose controls come from the custom mapping of one player (kind 3).
class TCustomDIGamepad : public TGamepad {
 public:
  explicit TCustomDIGamepad(int32_t player) : player_(player) {}
  int32_t GetPadKind() const override { return 3; }
  bool IsCustomMapped() const override { return true; }
  int32_t GetPlayer() const { return player_; }

 private:
  int32_t player_;
};

class TPCDXInputManager : public TInputManager {
  TE_CLASS_INFO(TPCDXInputManager, TInputManager, 0x728001)

 public:
  static constexpr int32_t kActionCount = 19;
  static constexpr uint32_t kGenre = 0x0B000000;
  static const plat::Guid kActionMapGuid;

  TPCDXInputManager();
  ~TPCDXInputManager() override;

  HRESULT Initialize(TPlatformWindow* window, bool withPads, bool withKeyboard) override;
  void RescanPads() override;
  void Update(int64_t elapsed, bool active) override;
  TKeyboard* GetKeyboard() override { return keyboardDevice_ ? &keyboard_ : nullptr; }
  TIMouse* GetMouse() override { return mouseDevice_ ? &mouse_ : nullptr; }
  TGamepad* GetGamepad(int32_t player) override;
  void SetMouseSensitivity(float value) override { mouseSensitivity_ = value; }
  void SetMouseExclusive(bool on) override;
  void SetKeyboardExclusive(bool on) override;

  void SetWindow(TPlatformWindow* window) { window_ = window; }
  TPlatformWindow* GetWindow() const { return window_; }
  // The folder of "GamePadConf.dat" and which players use a custom pad.
  void SetCustomPadConfig(const char* folder, bool player1, bool player2);
  float GetMouseSensitivity() const { return mouseSensitivity_; }
  bool IsKeyboardExclusive() const { return keyboardExclusive_; }
  // The kActionCount actions in the action array's order.
  static const TDIAction* Actions();
  // The DIACTIONFORMAT as laid out in memory (its action array pointer 0).
  const uint8_t* GetActionFormat() const { return actionFormat_; }

  // Pads in their arrays, by position; null past the end.
  TDInputGamepad* DirectInputPad(int32_t index);
  TCustomDIGamepad* CustomPad(int32_t index);
  int32_t DirectInputPadCount() const { return static_cast<int32_t>(pads_.size()); }
  int32_t CustomPadCount() const { return static_cast<int32_t>(customPads_.size()); }

  // Live managers in the process.
  static int32_t LiveCount();

 private:
  static bool EnumPadCallback(void* context, const plat::DiDeviceInstance& instance);
  plat::DiDevice CreateSystemDevice(const plat::Guid& instance, int32_t format, uint32_t level);
  void BuildActionFormat();
  void PollMouse();
  void PollKeyboard();
  void PollPads();
  void UpdatePad(TGamepad* pad);
  void ReadActionMapPad(TDInputGamepad* pad);
  void ReadCustomPad(TCustomDIGamepad* pad);
  void SetPadButton(TGamepad* pad, int32_t code, bool pressed);

  float mouseSensitivity_ = 1.0f;
  bool keyboardExclusive_ = false;
  uint8_t actionFormat_[plat::kDiActionFormatSize] = {};
  plat::DiInterface di_ = 0;
  std::deque<TDInputGamepad> pads_;  // a deque: elements never move
  std::deque<TCustomDIGamepad> customPads_;
  TIMouse mouse_;
  TKeyboard keyboard_;
  plat::DiDevice mouseDevice_ = 0;
  plat::DiDevice keyboardDevice_ = 0;
  TPlatformWindow* window_ = nullptr;
  bool customPad_[2] = {false, false};
  std::string configFolder_;
};

// The Windows virtual key of a DirectInput key code; 0xFFFF for none.
uint32_t ScanCodeToVirtualKey(uint32_t code);
// A hat angle (hundredths of degrees, 0 north, clockwise) as vertical (-1 up,
// +1 down) and horizontal (-1 left, +1 right) directions.
void PovToDirection(uint32_t angle, int32_t* vertical, int32_t* horizontal);
// Whether a controller of this product is an XInput pad, from the
// plug-and-play table: a "DeviceID" holding "IG_" whose "VID_" and "PID_"
// make the product GUID's first word.
bool IsXInputDevice(const plat::Guid& product);
