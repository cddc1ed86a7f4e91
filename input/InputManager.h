// Input managers: the one object through which the rest of the program
// reaches input. The display creates one by class id, calls its Update once
// per frame with the elapsed time and the window's active state, and hands
// its devices to the input controls. The manager keeps the listeners that
// hear button and stick events, forces every control to rest when the window
// loses activity and, in the PC composite, assigns pads to the two local
// players.
//
// Listener callbacks run on the main thread inside Update (or whichever call
// changed a control); they may add and remove listeners: a listener removed
// meanwhile is not called again, one added hears the next event.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "input/InputDevice.h"

struct TPlatformWindow;

// Event kinds.
constexpr int32_t kInputStickChange = 0;
constexpr int32_t kInputPressed = 1;
constexpr int32_t kInputReleased = 2;

// Listener modes.
constexpr int32_t kListenAll = 0;  // presses, releases and stick changes
constexpr int32_t kListenPresses = 1;
constexpr int32_t kListenReleases = 2;

// One event, valid only during the callback.
struct TInputEvent {
  TInputDevice* device = nullptr;
  int32_t code = 0;
  int32_t kind = 0;
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  int32_t extra = 0;  // the button's extra word; 0 for stick events
  float x = 0.0f;     // the stick's new values; 0 for buttons
  float y = 0.0f;
};

using TInputCallback = void (*)(void* context, TInputEvent* event);

struct TInputListener {
  void* context = nullptr;
  TInputCallback callback = nullptr;
  int32_t id = 0;
  uint8_t mask = 0;
  int32_t mode = kListenAll;
  int32_t code = kCodeAnyControl;
};

class TInputManager : public TEObject {
  TE_CLASS_INFO(TInputManager, TEObject, 0x728000)

 public:
  // Appends a listener with the next id of the process-wide counter (from 0).
  virtual int32_t AddListener(void* context, TInputCallback callback, int32_t code, uint8_t mask,
                              int32_t mode);
  virtual void RemoveListener(int32_t id);
  virtual void ClearListeners();
  virtual TKeyboard* GetKeyboard() { return nullptr; }
  virtual TGamepad* GetGamepad(int32_t) { return nullptr; }
  virtual TIMouse* GetMouse() { return nullptr; }
  // Listed devices that are pads.
  virtual int32_t GetGamepadCount();
  // elapsed: microseconds, of which the low 32 bits count.
  virtual void Update(int64_t elapsed, bool active);
  virtual HRESULT Initialize(TPlatformWindow* window, bool withPads, bool withKeyboard);
  virtual void RescanPads() {}
  virtual bool IsRumbleEnabled() { return rumbleEnabled_; }
  virtual void SetRumbleEnabled(bool on) { rumbleEnabled_ = on; }
  virtual void SetMouseSensitivity(float) {}
  virtual void SetMouseExclusive(bool on) { mouseExclusive_ = on; }
  virtual bool IsActive() { return active_; }
  virtual void SetKeyboardExclusive(bool) {}

  // The only way the subclasses change a button: while inactive every change
  // is a release; a change raises its event before the device records it.
  void SetControlState(TInputDevice* device, TInputButton* button, bool pressed);
  void DispatchButtonEvent(TInputDevice* device, const TInputButton* button);
  // A stick event to every mode-0 listener whose mask admits the device,
  // whatever code it listens for.
  void DispatchAxisEvent(float x, float y, int32_t code, TInputDevice* device);
  // The device's Update, then the held time of each held button.
  void UpdateHoldTimes(TInputDevice* device, float elapsedSeconds);
  // Sticks and triggers to rest without events, then a release event for
  // every pressed button in button-list order.
  void ReleaseAllControls(TInputDevice* device);
  void AddDevice(TInputDevice* device) { devices_.push_back(device); }
  void RemoveDevice(TInputDevice* device);

  const std::vector<TInputListener>& Listeners() const { return listeners_; }
  const std::vector<TInputDevice*>& Devices() const { return devices_; }
  bool IsMouseExclusive() const { return mouseExclusive_; }

 private:
  struct ListenerWalk {
    int32_t end = 0;
    size_t index = 0;
    int64_t lastId = -1;
    uint32_t seen = 0;
  };
  ListenerWalk StartWalk() const;
  // The next listener of the walk, valid until a callback runs; null at
  // the end.
  const TInputListener* NextListener(ListenerWalk& walk) const;

  std::vector<TInputListener> listeners_;  // by ascending id
  std::vector<TInputDevice*> devices_;     // not owned
  bool rumbleEnabled_ = true;
  bool active_ = true;
  bool mouseExclusive_ = false;
  uint32_t listenerChanges_ = 0;  // bumped by every add and remove
};

// Where the process-wide listener id counter stands (tests).
void SetNextListenerId(int32_t next);

// Registers the four input manager classes.
HRESULT RegisterInputClasses();
// The input part of the sound and input module.
HRESULT StartInputModule();
HRESULT ShutdownInputModule();
