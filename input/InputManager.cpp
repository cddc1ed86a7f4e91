#include "input/InputManager.h"

#include <algorithm>

#include "input/DXInputManager.h"
#include "input/PCInputManager.h"
#include "input/XInputManager.h"
#include "platform/CallLog.h"

namespace {

// Listener ids of every manager, from 0.
int32_t g_nextListenerId = 0;

}  // namespace

void SetNextListenerId(int32_t next) { g_nextListenerId = next; }

int32_t TInputManager::AddListener(void* context, TInputCallback callback, int32_t code, uint8_t mask,
                                   int32_t mode) {
  TInputListener listener;
  listener.context = context;
  listener.callback = callback;
  listener.id = g_nextListenerId++;
  listener.mask = mask;
  listener.mode = mode;
  listener.code = code;
  listeners_.push_back(listener);
  ++listenerChanges_;
  return listener.id;
}

void TInputManager::RemoveListener(int32_t id) {
  auto at = std::find_if(listeners_.begin(), listeners_.end(),
                         [id](const TInputListener& l) { return l.id == id; });
  if (at == listeners_.end()) return;
  listeners_.erase(at);
  ++listenerChanges_;
}

void TInputManager::ClearListeners() {
  listeners_.clear();
  ++listenerChanges_;
}

int32_t TInputManager::GetGamepadCount() {
  int32_t count = 0;
  for (TInputDevice* device : devices_)
    if (device->IsGamepad()) ++count;
  return count;
}

HRESULT TInputManager::Initialize(TPlatformWindow*, bool, bool) { return -1; }

void TInputManager::RemoveDevice(TInputDevice* device) {
  auto at = std::find(devices_.begin(), devices_.end(), device);
  if (at != devices_.end()) devices_.erase(at);
}

void TInputManager::SetControlState(TInputDevice* device, TInputButton* button, bool pressed) {
  if (!device || !button) return;
  if (!active_) pressed = false;
  // Most calls repeat the state a control already has (pads are read whole
  // every frame): nothing to raise, record or clear.
  if (pressed == button->pressed && device->Released().empty()) return;
  if (pressed != button->pressed) DispatchButtonEvent(device, button);
  device->SetButtonState(*button, pressed);
  device->ClearReleased();
}

// Listeners are kept in ascending id order (ids only grow and are appended),
// so a walk resumes after the last id it called even when a callback changed
// the list: a removed listener is not called, one added during the walk (its
// id at or above the end mark) waits for the next event. No copy is made.
TInputManager::ListenerWalk TInputManager::StartWalk() const {
  ListenerWalk walk;
  walk.end = g_nextListenerId;
  walk.seen = listenerChanges_;
  return walk;
}

const TInputListener* TInputManager::NextListener(ListenerWalk& walk) const {
  if (walk.seen != listenerChanges_) {
    walk.seen = listenerChanges_;
    walk.index = 0;
    while (walk.index < listeners_.size() && listeners_[walk.index].id <= walk.lastId) ++walk.index;
  }
  if (walk.index >= listeners_.size() || listeners_[walk.index].id >= walk.end) return nullptr;
  const TInputListener* listener = &listeners_[walk.index++];
  walk.lastId = listener->id;
  return listener;
}

void TInputManager::DispatchButtonEvent(TInputDevice* device, const TInputButton* button) {
  const bool press = !button->pressed;
  TInputEvent event;
  event.device = device;
  event.code = button->code;
  event.kind = press ? kInputPressed : kInputReleased;
  event.extra = button->extra;
  ListenerWalk walk = StartWalk();
  while (const TInputListener* listener = NextListener(walk)) {
    if (listener->code != kCodeAnyControl && listener->code != button->code) continue;
    if (listener->mode == kListenPresses && !press) continue;
    if (listener->mode == kListenReleases && press) continue;
    if (listener->mode != kListenAll && listener->mode != kListenPresses && listener->mode != kListenReleases)
      continue;
    if (!listener->callback) continue;
    // Taken before the device is asked: nothing may change the list until
    // the callback runs, and the callback may.
    const TInputCallback callback = listener->callback;
    void* const context = listener->context;
    if (!device->IsInDeviceMask(listener->mask)) continue;
    TInputEvent copy = event;  // a callback may scribble on its event
    callback(context, &copy);
  }
}

void TInputManager::DispatchAxisEvent(float x, float y, int32_t code, TInputDevice* device) {
  TInputEvent event;
  event.device = device;
  event.code = code;
  event.kind = kInputStickChange;
  event.x = x;
  event.y = y;
  ListenerWalk walk = StartWalk();
  while (const TInputListener* listener = NextListener(walk)) {
    if (listener->mode != kListenAll || !listener->callback) continue;
    const TInputCallback callback = listener->callback;
    void* const context = listener->context;
    if (!device->IsInDeviceMask(listener->mask)) continue;
    TInputEvent copy = event;
    callback(context, &copy);
  }
}

void TInputManager::UpdateHoldTimes(TInputDevice* device, float elapsedSeconds) {
  device->Update(elapsedSeconds);
  for (TInputButton* button : device->Held())
    button->heldSeconds = button->pressed ? button->heldSeconds + elapsedSeconds : 0.0f;
}

void TInputManager::ReleaseAllControls(TInputDevice* device) {
  for (TInputStick* stick : device->Sticks()) stick->x = stick->y = 0.0f;
  for (TInputTrigger* trigger : device->Triggers()) trigger->value = 0.0f;
  // The button list is fixed once registered; a callback cannot change it.
  const std::vector<TInputButton*>& buttons = device->Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    TInputButton* button = buttons[i];
    if (!button->pressed) continue;
    DispatchButtonEvent(device, button);
    device->SetButtonState(*button, false);
    device->ClearReleased();
  }
}

void TInputManager::Update(int64_t elapsed, bool active) {
  const bool losing = active_ && !active;
  active_ = active;
  const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed & 0xFFFFFFFF)) * 0.000001f;
  // By index: a callback may rescan pads.
  for (size_t i = 0; i < devices_.size(); ++i) UpdateHoldTimes(devices_[i], seconds);
  if (losing) {
    for (size_t i = 0; i < devices_.size(); ++i) ReleaseAllControls(devices_[i]);
  }
}

HRESULT RegisterInputClasses() {
  plat::CallLogAdd("RegisterInputClasses");
  HRESULT result = RegisterObjectClass<TInputManager>();
  if (Succeeded(result)) result = RegisterObjectClass<TPCDXInputManager>();
  if (Succeeded(result)) result = RegisterObjectClass<TXInputManager>();
  if (Succeeded(result)) result = RegisterObjectClass<TPCInputManager>();
  return result;
}

HRESULT StartInputModule() { return 0; }
HRESULT ShutdownInputModule() { return 0; }
