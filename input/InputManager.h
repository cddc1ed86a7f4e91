// The input manager: the devices (keyboard, mouse, controllers) and the
// callbacks that hear their events, by priority and device mask. Until the
// platform's device back ends exist the PC manager has no devices; events can
// be fed in with Dispatch.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

struct TPlatformWindow;

// Event kinds.
constexpr int32_t kInputPressed = 1;
constexpr int32_t kInputReleased = 2;
constexpr int32_t kInputAnalog = 0;

// Device mask bits: 0-3 controllers 0-3, 4 the keyboard, 5 the mouse.
constexpr uint8_t kInputDeviceKeyboard = 0x10;
constexpr uint8_t kInputDeviceMouse = 0x20;

// The keyboard device: which keys, by Windows virtual-key code (0 to 65,534),
// are held.
class TKeyboard {
 public:
  static constexpr int32_t kKeyCount = 65535;
  // Codes outside the table are ignored.
  void SetKeyState(int32_t code, bool pressed);
  bool IsPressed(int32_t code) const {
    return code >= 0 && code < kKeyCount && pressed_[static_cast<size_t>(code)];
  }

 private:
  std::bitset<kKeyCount> pressed_;
};

// Modifier mask of the keys held: 1 either Shift, 2 either Alt, 4 either
// Control; 0 without a keyboard.
int32_t GetModifierMask(const TKeyboard* keyboard);

struct TInputEvent {
  int32_t code = 0;       // virtual key, mouse code or pad code
  int32_t kind = 0;       // kInputPressed, kInputReleased or kInputAnalog
  int32_t scanCode = 0;   // 0 when none
  uint8_t deviceMask = 0; // the device the event came from
  float value = 0.0f;
};

using TInputHandlerFn = void (*)(void* owner, const TInputEvent& event);

class TInputManager : public TEObject {
  TE_CLASS_INFO(TInputManager, TEObject, 0x728000)

 public:
  // Returns a handle (> 0) for Unregister.
  virtual int32_t RegisterCallback(void* owner, TInputHandlerFn handler, int32_t priority, uint8_t mask);
  // An action: events of that code from a device of the mask. Its handle
  // shares the numbering (and Unregister) of the callbacks.
  virtual int32_t RegisterAction(void* owner, TInputHandlerFn handler, int32_t code, uint8_t mask);
  virtual void Unregister(int32_t handle);
  virtual void Reset();
  virtual HRESULT Initialize(TPlatformWindow* window, int32_t flag1, int32_t flag2);
  virtual void SetVibration(bool on) { vibration_ = on; }
  virtual void Update(int64_t elapsed, bool focus);
  virtual TKeyboard* GetKeyboard() { return nullptr; }
  virtual TEObject* GetMouse() { return nullptr; }
  virtual TEObject* GetDevice(int32_t) { return nullptr; }
  virtual int32_t GetDeviceCount() { return 0; }
  // Exclusive use of the keyboard (full screen: the system keys do not reach
  // the desktop); nothing here.
  virtual void SetKeyboardExclusive(bool) {}

  // Hands the event to every registration whose mask shares a bit with the
  // event's device, highest priority first, then to the actions of its code.
  void Dispatch(const TInputEvent& event);
  int32_t GetRegistrationCount() const { return static_cast<int32_t>(registrations_.size()); }
  int32_t GetActionCount() const { return static_cast<int32_t>(actions_.size()); }
  bool GetVibration() const { return vibration_; }
  void SetMouseSensitivity(float value) { mouseSensitivity_ = value; }
  float GetMouseSensitivity() const { return mouseSensitivity_; }
  TPlatformWindow* GetWindow() const { return window_; }

 protected:
  TPlatformWindow* window_ = nullptr;

 private:
  struct Registration {
    int32_t handle;
    void* owner;
    TInputHandlerFn handler;
    int32_t priority;
    uint8_t mask;
  };
  struct Action {
    int32_t handle;
    void* owner;
    TInputHandlerFn handler;
    int32_t code;
    uint8_t mask;
  };
  std::vector<Registration> registrations_;
  std::vector<Action> actions_;
  int32_t nextHandle_ = 1;
  bool vibration_ = false;
  float mouseSensitivity_ = 1.0f;
};

class TPCInputManager : public TInputManager {
  TE_CLASS_INFO(TPCInputManager, TInputManager, 0x728004)

 public:
  void SetMouseControl(bool on) { mouseControl_ = on; }
  bool GetMouseControl() const { return mouseControl_; }
  void SetKeyboardExclusive(bool on) override { keyboardExclusive_ = on; }
  bool IsKeyboardExclusive() const { return keyboardExclusive_; }
  // The game window, whenever the display creates one.
  void SetWindow(TPlatformWindow* window) { window_ = window; }

 private:
  bool mouseControl_ = true;
  bool keyboardExclusive_ = false;
};

// Registers the input classes with the class registry.
HRESULT RegisterInputClasses();
// The input part of the sound and input module.
HRESULT StartInputModule();
HRESULT ShutdownInputModule();
