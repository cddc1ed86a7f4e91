// Input devices: the keyboard, the mouse and game pads as sets of small
// control records (buttons, two-axis sticks, one-axis triggers). The input
// managers own the devices, write new states into them every frame and raise
// listener events; the input controls read the records through pointers,
// whose addresses stay fixed for the device's lifetime. A device knows
// nothing of the platform interfaces: the manager's subclasses fill it.
//
// One numbering of control codes for every device:
//   0 to 65,534  keyboard keys by Windows virtual-key code
//   251          any control (listeners only)
//   252 to 255   pad d-pad left, right, up, down
//   256 to 259   pad A, B, X, Y;  260, 261 shoulders;  262 Back;  263 Start
//   264, 265     stick clicks;  266, 267 left and right stick
//   268, 269     left and right trigger (a trigger and a button of that code)
//   270          mouse cursor;  271, 272 wheel forward, back
//   273 to 280   mouse buttons 1 to 8
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

enum InputCode : int32_t {
  kCodeAnyControl = 251,
  kCodePadDpadLeft = 252,
  kCodePadDpadRight = 253,
  kCodePadDpadUp = 254,
  kCodePadDpadDown = 255,
  kCodePadA = 256,
  kCodePadB = 257,
  kCodePadX = 258,
  kCodePadY = 259,
  kCodePadLeftShoulder = 260,
  kCodePadRightShoulder = 261,
  kCodePadBack = 262,
  kCodePadStart = 263,
  kCodePadLeftStickClick = 264,
  kCodePadRightStickClick = 265,
  kCodePadLeftStick = 266,
  kCodePadRightStick = 267,
  kCodePadLeftTrigger = 268,
  kCodePadRightTrigger = 269,
  kCodeMouseCursor = 270,
  kCodeMouseWheelForward = 271,
  kCodeMouseWheelBack = 272,
  kCodeMouseButton1 = 273,
  kCodeMouseButton8 = 280,
};

// Device mask bits: 0x01 every pad but XInput pads (whose bit is their user
// index, 0x01 to 0x08), 0x10 the keyboard, 0x20 the mouse.
constexpr uint8_t kDeviceMaskPad = 0x01;
constexpr uint8_t kDeviceMaskKeyboard = 0x10;
constexpr uint8_t kDeviceMaskMouse = 0x20;
constexpr uint8_t kDeviceMaskAll = 0x3F;

struct TInputButton {
  int32_t code = 0;
  bool pressed = false;
  float heldSeconds = 0.0f;  // since the last press while pressed, else 0
  int32_t extra = 0;         // keyboard keys: the DirectInput code of the last event
};

struct TInputStick {
  int32_t code = 0;
  float x = 0.0f;
  float y = 0.0f;
};

struct TInputTrigger {
  int32_t code = 0;
  float value = 0.0f;
};

class TInputDevice {
 public:
  TInputDevice() = default;
  TInputDevice(const TInputDevice&) = delete;
  TInputDevice& operator=(const TInputDevice&) = delete;
  virtual ~TInputDevice();

  // Registers the controls on the first call; subclasses add their
  // per-frame work after it.
  virtual void Update(float elapsedSeconds);
  // Records a press or a release (managers only).
  virtual void SetButtonState(TInputButton& button, bool pressed) = 0;
  // Whether a listener's device mask admits the device: a byte each device
  // kind sets once, read without a call in the dispatch loops.
  bool IsInDeviceMask(uint8_t mask) const { return (mask & maskBits_) != 0; }
  virtual bool IsKeyboard() const { return false; }
  virtual bool IsGamepad() const { return false; }
  virtual bool IsMouse() const { return false; }
  virtual bool IsOtherDevice() const { return false; }

  // Removes the first held entry of the button and appends it to the
  // released list.
  void MoveToReleased(TInputButton* button);
  // Zeroes the held time of every released button and empties the list.
  void ClearReleased();

  const std::vector<TInputStick*>& Sticks() const { return sticks_; }
  const std::vector<TInputTrigger*>& Triggers() const { return triggers_; }
  const std::vector<TInputButton*>& Buttons() const { return buttons_; }
  const std::vector<TInputButton*>& Held() const { return held_; }
  const std::vector<TInputButton*>& Released() const { return released_; }
  bool IsRegistered() const { return registered_; }
  // Counts every press and release recorded: while it stands still, no
  // button has changed.
  uint32_t StateChanges() const { return stateChanges_; }
  // The platform device behind it: a DirectInput device id, an XInput user
  // index; -1 when none.
  intptr_t GetNativeHandle() const { return nativeHandle_; }
  void SetNativeHandle(intptr_t handle) { nativeHandle_ = handle; }

 protected:
  // Puts the device's records into the three lists, once.
  virtual void RegisterControls() = 0;
  // The four press and release rules on one record.
  void ApplyButtonState(TInputButton& button, bool pressed);

  std::vector<TInputStick*> sticks_;
  std::vector<TInputTrigger*> triggers_;
  std::vector<TInputButton*> buttons_;
  std::vector<TInputButton*> held_;
  std::vector<TInputButton*> released_;
  bool registered_ = false;
  intptr_t nativeHandle_ = -1;
  uint32_t stateChanges_ = 0;
  uint8_t maskBits_ = 0;  // the device-mask bits that admit this device
};

class TKeyboard : public TInputDevice {
 public:
  static constexpr int32_t kKeyCount = 65535;  // codes 0 to 65,534
  static constexpr int32_t kRegisteredKeyCount = 79;

  TKeyboard();
  ~TKeyboard() override;

  // Acts on the key-table entry of the button's code.
  void SetButtonState(TInputButton& button, bool pressed) override;
  bool IsKeyboard() const override { return true; }

  // The key-table entry of a code; null outside 0 to 65,534.
  TInputButton* Key(int32_t code);
  const TInputButton* Key(int32_t code) const;
  bool IsPressed(int32_t code) const {
    const TInputButton* key = Key(code);
    return key && key->pressed;
  }
  // Sets a key's state without events (codes outside the table are ignored).
  void SetKeyState(int32_t code, bool pressed);
  bool IsShiftDown() const { return IsPressed(0xA0) || IsPressed(0xA1); }
  bool IsAltDown() const { return IsPressed(0xA4) || IsPressed(0xA5); }
  bool IsCtrlDown() const { return IsPressed(0xA2) || IsPressed(0xA3); }

 protected:
  void RegisterControls() override;

 private:
  std::unique_ptr<TInputButton[]> keys_;
};

// 1 either Shift, 2 either Alt, 4 either Ctrl; 0 without a keyboard.
int32_t GetModifierMask(const TKeyboard* keyboard);

class TIMouse : public TInputDevice {
 public:
  TIMouse();

  void SetButtonState(TInputButton& button, bool pressed) override { ApplyButtonState(button, pressed); }
  bool IsMouse() const override { return true; }

  // Buttons 271 to 280; null for other codes.
  TInputButton* Button(int32_t code);
  TInputStick& Cursor() { return cursor_; }
  TInputStick& Movement() { return movement_; }
  // Stores the cursor in window pixels and its position relative to an area
  // of the given size: (-1, -1) when either coordinate lies outside 0 to 1.
  void SetCursor(float x, float y, float width, float height);
  float GetNormalisedX() const { return normalisedX_; }
  float GetNormalisedY() const { return normalisedY_; }

 protected:
  void RegisterControls() override;

 private:
  TInputButton buttons8_[8];
  TInputButton wheelForward_;
  TInputButton wheelBack_;
  TInputStick cursor_;
  float normalisedX_ = 0.0f;
  float normalisedY_ = 0.0f;
  TInputStick movement_;  // scaled by the mouse sensitivity; no code of its own
};

struct TRumbleEntry {
  int32_t id = 0;
  float strength = 0.0f;
  float secondsLeft = 0.0f;
  bool isLong = false;  // longer than 0.5 s: never merged
};

class TGamepad : public TInputDevice {
 public:
  static constexpr int32_t kButtonCount = 16;

  TGamepad();

  void Update(float elapsedSeconds) override;
  void SetButtonState(TInputButton& button, bool pressed) override { ApplyButtonState(button, pressed); }
  bool IsGamepad() const override { return true; }
  // 1 XInput pad, 2 DirectInput pad read through the action map, 3 custom
  // mapped pad.
  virtual int32_t GetPadKind() const = 0;
  virtual bool IsCustomMapped() const { return false; }

  // Returns the id of the entry that now carries the request, or 0 when an
  // existing entry covers it. Channel 0 drives the low-frequency motor,
  // channel 1 the high-frequency one.
  int32_t AddRumble(int32_t channel, float strength, float seconds);
  float GetRumbleStrength(int32_t channel) const;
  void TickRumble(int32_t channel, float elapsedSeconds);
  const std::vector<TRumbleEntry>& RumbleEntries(int32_t channel) const { return rumble_[channel & 1]; }

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsRumbleEnabled() const { return rumbleEnabled_; }
  void SetRumbleEnabled(bool on) { rumbleEnabled_ = on; }

  // Buttons 252 to 265, 268, 269; null for other codes.
  TInputButton* Button(int32_t code);
  TInputStick& LeftStick() { return leftStick_; }
  TInputStick& RightStick() { return rightStick_; }
  TInputTrigger& LeftTrigger() { return leftTrigger_; }
  TInputTrigger& RightTrigger() { return rightTrigger_; }

 protected:
  void RegisterControls() override;

  bool enabled_ = false;
  std::vector<TRumbleEntry> rumble_[2];
  bool rumbleEnabled_ = true;
  TInputStick leftStick_;
  TInputStick rightStick_;
  TInputTrigger leftTrigger_;
  TInputTrigger rightTrigger_;
  TInputButton buttons16_[kButtonCount];  // 268, 269, then 252 to 265
};

// The process-wide rumble id counter starts at 1 and never hands out 0 or -1.
// Tests set where it stands.
void SetNextRumbleId(uint32_t next);
