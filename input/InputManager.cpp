#include "input/InputManager.h"

#include <algorithm>

#include "platform/CallLog.h"

void TKeyboard::SetKeyState(int32_t code, bool pressed) {
  if (code >= 0 && code < kKeyCount) pressed_[static_cast<size_t>(code)] = pressed;
}

int32_t GetModifierMask(const TKeyboard* keyboard) {
  if (!keyboard) return 0;
  int32_t mask = 0;
  if (keyboard->IsPressed(0xA0) || keyboard->IsPressed(0xA1)) mask |= 1;
  if (keyboard->IsPressed(0xA4) || keyboard->IsPressed(0xA5)) mask |= 2;
  if (keyboard->IsPressed(0xA2) || keyboard->IsPressed(0xA3)) mask |= 4;
  return mask;
}

int32_t TInputManager::RegisterCallback(void* owner, TInputHandlerFn handler, int32_t priority, uint8_t mask) {
  Registration registration{nextHandle_++, owner, handler, priority, mask};
  // Stable: equal priorities keep the order of registration.
  auto at = std::find_if(registrations_.begin(), registrations_.end(),
                         [priority](const Registration& r) { return r.priority < priority; });
  registrations_.insert(at, registration);
  return registration.handle;
}

int32_t TInputManager::RegisterAction(void* owner, TInputHandlerFn handler, int32_t code, uint8_t mask) {
  actions_.push_back(Action{nextHandle_++, owner, handler, code, mask});
  return actions_.back().handle;
}

void TInputManager::Unregister(int32_t handle) {
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [handle](const Registration& r) { return r.handle == handle; }),
                       registrations_.end());
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [handle](const Action& a) { return a.handle == handle; }),
                 actions_.end());
}

void TInputManager::Reset() { plat::CallLogAdd("ResetInputManager"); }

HRESULT TInputManager::Initialize(TPlatformWindow* window, int32_t, int32_t) {
  window_ = window;
  plat::CallLogAdd("InitializeInputManager");
  return 0;
}

void TInputManager::Update(int64_t, bool) {}

void TInputManager::Dispatch(const TInputEvent& event) {
  // A copy: a handler may register or unregister.
  std::vector<Registration> current = registrations_;
  for (const Registration& r : current) {
    if ((r.mask & event.deviceMask) != 0 && r.handler) r.handler(r.owner, event);
  }
  std::vector<Action> actions = actions_;
  for (const Action& a : actions) {
    if (a.code == event.code && (a.mask & event.deviceMask) != 0 && a.handler) a.handler(a.owner, event);
  }
}

HRESULT RegisterInputClasses() {
  plat::CallLogAdd("RegisterInputClasses");
  RegisterObjectClass<TInputManager>();
  return RegisterObjectClass<TPCInputManager>();
}

HRESULT StartInputModule() { return 0; }
HRESULT ShutdownInputModule() { return 0; }
