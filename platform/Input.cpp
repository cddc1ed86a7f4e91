#include "platform/Input.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/CallLog.h"

namespace plat {

const Guid kGuidSysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const Guid kGuidSysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

constexpr size_t kQueueLimit = 1024;  // items a device buffers before dropping the oldest
constexpr size_t kMotorHistory = 64;

enum class Kind { kKeyboard, kMouse, kController };

struct Device {
  Kind kind = Kind::kController;
  Guid instance;
  int32_t format = 0;
  uint32_t level = 0;
  bool levelSet = false;
  bool acquired = false;
  uint32_t bufferSize = 0;
  int32_t axisMin = 0;  // DirectInput's default range
  int32_t axisMax = 65535;
  std::deque<DiItem> queue;
};

struct Effect {
  DiDevice device = 0;
  DiEffectState state;
};

struct Controller {
  DiControllerInfo info;
  uint8_t state[kDiJoystickStateSize] = {};
};

struct Injection {
  std::string call;
  DiResult result = kDiOk;
  int32_t times = 0;
  bool anyDevice = true;
  Guid instance;
};

struct XUser {
  bool connected = false;
  uint32_t packet = 0;
  XInputGamepadState pad;
  std::deque<XInputMotors> motors;
  int32_t reads = 0;
};

struct State {
  std::mutex lock;
  uint32_t nextHandle = 1;
  std::map<DiInterface, bool> interfaces;
  std::map<DiDevice, Device> devices;
  std::map<DiEffect, Effect> effects;
  std::vector<Controller> controllers;
  std::vector<Injection> injections;
  uint8_t keyboardState[kDiKeyboardStateSize] = {};
  XUser users[kXInputUsers];
  std::vector<std::string> wmiIds;
  XInputMotorObserver motorObserver = nullptr;  // kept by ResetInput: it belongs to the back end
  void* motorObserverContext = nullptr;
};

State& S() {
  static State state;
  return state;
}

// The eight axes of a joystick state (x, y, z, their rotations, two sliders).
constexpr uint32_t kAxisBytes = 32;

// A device's axis value of 0..65535 in the range the device was given.
int32_t ScaleAxis(uint32_t raw, const Device& d) {
  const int64_t value = raw > 65535 ? 65535 : raw;
  const int64_t span = static_cast<int64_t>(d.axisMax) - d.axisMin;
  return static_cast<int32_t>(d.axisMin + (value * span + 32767) / 65535);
}

Controller* FindController(State& s, const Guid& instance) {
  for (Controller& c : s.controllers)
    if (c.info.instance == instance) return &c;
  return nullptr;
}

Device* FindDevice(State& s, DiDevice device) {
  auto at = s.devices.find(device);
  return at == s.devices.end() ? nullptr : &at->second;
}

// An injected result for this call on this device; kDiOk when none.
DiResult Injected(State& s, const char* call, const Device* device) {
  for (auto it = s.injections.begin(); it != s.injections.end(); ++it) {
    if (it->call != call) continue;
    if (!it->anyDevice && (!device || !(device->instance == it->instance))) continue;
    const DiResult result = it->result;
    if (--it->times <= 0) s.injections.erase(it);
    return result;
  }
  return kDiOk;
}

bool IsDetached(State& s, const Device& device) {
  if (device.kind != Kind::kController) return false;
  const Controller* c = FindController(s, device.instance);
  return !c || !c->info.attached;
}

// The common start of a device call: the handle, then an injected result.
DiResult Enter(State& s, const char* call, DiDevice handle, Device** device, bool perFrame) {
  if (perFrame)
    CallLogCount(call);
  else
    CallLogAdd(call);
  *device = FindDevice(s, handle);
  if (!*device) return kDiErrInvalidParam;
  return Injected(s, call, *device);
}

void Push(std::deque<DiItem>& queue, const DiItem& item) {
  if (queue.size() >= kQueueLimit) queue.pop_front();
  queue.push_back(item);
}

}  // namespace

const char* DiResultText(DiResult result) {
  switch (result) {
    case kDiOk:
      return "";
    case kDiErrInputLost:
      return "Access to the input device has been lost. It must be re-acquired.";
    case kDiErrNotAcquired:
      return "The operation cannot be performed unless the device is acquired.";
    case kDiErrOtherAppHasPrio:
      return "Another application has a higher priority level, preventing this call from succeeding.";
    case kDiErrUnplugged:
      return "The device has been unplugged.";
    case kDiErrNotReady:
      return "The device is not ready.";
    case kDiErrClassNotRegistered:
      return "The device or device instance is not registered with DirectInput.";
    case kDiErrPending:
      return "Data is not yet available.";
    case kDiErrInvalidParam:
      return "An invalid parameter was passed to the returning function.";
    case kDiErrUnsupported:
      return "The function called is not supported at this time.";
    default:
      return "An undetermined error occurred.";
  }
}

DiResult DiCreate(uint32_t version, DiInterface* out) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("DiCreate");
  if (!out) return kDiErrInvalidParam;
  *out = 0;
  if (const DiResult injected = Injected(s, "DiCreate", nullptr)) return injected;
  if (version != 0x0800) return kDiErrInvalidParam;
  *out = s.nextHandle++;
  s.interfaces[*out] = true;
  return kDiOk;
}

void DiReleaseInterface(DiInterface di) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("DiReleaseInterface");
  s.interfaces.erase(di);
}

DiResult DiCreateDevice(DiInterface di, const Guid& instance, DiDevice* out) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("DiCreateDevice");
  if (!out) return kDiErrInvalidParam;
  *out = 0;
  if (s.interfaces.find(di) == s.interfaces.end()) return kDiErrInvalidParam;
  Device device;
  device.instance = instance;
  if (instance == kGuidSysKeyboard) {
    device.kind = Kind::kKeyboard;
  } else if (instance == kGuidSysMouse) {
    device.kind = Kind::kMouse;
  } else {
    const Controller* c = FindController(s, instance);
    if (!c || !c->info.attached) return kDiErrClassNotRegistered;
  }
  Injection* injection = nullptr;
  for (Injection& i : s.injections)
    if (i.call == "DiCreateDevice" && (i.anyDevice || i.instance == instance)) injection = &i;
  if (injection) {
    const DiResult result = injection->result;
    if (--injection->times <= 0) s.injections.erase(s.injections.begin() + (injection - s.injections.data()));
    return result;
  }
  *out = s.nextHandle++;
  s.devices[*out] = device;
  return kDiOk;
}

void DiReleaseDevice(DiDevice handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("DiReleaseDevice");
  s.devices.erase(handle);
  for (auto it = s.effects.begin(); it != s.effects.end();) {
    if (it->second.device == handle)
      it = s.effects.erase(it);
    else
      ++it;
  }
}

DiResult DiSetDataFormat(DiDevice handle, int32_t format) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetDataFormat", handle, &d, false)) return r;
  const bool fits = (d->kind == Kind::kKeyboard && format == kDiFormatKeyboard) ||
                    (d->kind == Kind::kMouse && format == kDiFormatMouse) ||
                    (d->kind == Kind::kController && format == kDiFormatJoystick2);
  if (!fits) return kDiErrInvalidParam;
  d->format = format;
  return kDiOk;
}

DiResult DiSetCooperativeLevel(DiDevice handle, TPlatformWindow*, uint32_t flags) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetCooperativeLevel", handle, &d, false)) return r;
  // One of exclusive / non-exclusive and one of foreground / background.
  const uint32_t sharing = flags & (kDiSclExclusive | kDiSclNonExclusive);
  const uint32_t where = flags & (kDiSclForeground | kDiSclBackground);
  if (sharing == 0 || sharing == (kDiSclExclusive | kDiSclNonExclusive) || where == 0 ||
      where == (kDiSclForeground | kDiSclBackground))
    return kDiErrInvalidParam;
  if (d->acquired) return kDiErrInvalidParam;  // the level is set while unacquired
  d->level = flags;
  d->levelSet = true;
  return kDiOk;
}

DiResult DiSetBufferSize(DiDevice handle, uint32_t items) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetBufferSize", handle, &d, false)) return r;
  d->bufferSize = items;
  return kDiOk;
}

DiResult DiSetAxisRange(DiDevice handle, int32_t min, int32_t max) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetAxisRange", handle, &d, false)) return r;
  if (d->kind != Kind::kController || min >= max) return kDiErrInvalidParam;
  d->axisMin = min;
  d->axisMax = max;
  return kDiOk;
}

DiResult DiGetDeadZone(DiDevice handle, int32_t* deadZone) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetDeadZone", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!c || !c->info.hasDeadZone || !deadZone) return kDiErrUnsupported;
  *deadZone = c->info.deadZone;
  return kDiOk;
}

DiResult DiGetJoystickId(DiDevice handle, int32_t* id) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetJoystickId", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!c || c->info.joystickId < 0 || !id) return kDiErrUnsupported;
  *id = c->info.joystickId;
  return kDiOk;
}

DiResult DiGetProductName(DiDevice handle, std::string* name) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetProductName", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!c || c->info.productName.empty() || !name) return kDiErrUnsupported;
  *name = c->info.productName;
  return kDiOk;
}

DiResult DiAcquire(DiDevice handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiAcquire", handle, &d, true)) return r;
  if (IsDetached(s, *d)) return kDiErrUnplugged;
  if (d->format == 0) return kDiErrInvalidParam;
  if (d->acquired) return kDiFalse;
  d->acquired = true;
  return kDiOk;
}

DiResult DiUnacquire(DiDevice handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiUnacquire", handle, &d, false)) return r;
  if (!d->acquired) return kDiFalse;
  d->acquired = false;
  return kDiOk;
}

DiResult DiPoll(DiDevice handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiPoll", handle, &d, true)) return r;
  if (IsDetached(s, *d)) return kDiErrInputLost;
  return d->acquired ? kDiFalse : kDiErrNotAcquired;  // nothing here needs polling
}

DiResult DiGetDeviceData(DiDevice handle, DiItem* items, uint32_t* count) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  const DiResult entered = Enter(s, "DiGetDeviceData", handle, &d, true);
  if (count && entered) *count = 0;
  if (entered) return entered;
  if (!items || !count) return kDiErrInvalidParam;
  const uint32_t room = *count;
  *count = 0;
  if (IsDetached(s, *d)) return kDiErrInputLost;
  if (!d->acquired) return kDiErrNotAcquired;
  if (d->bufferSize == 0) return kDiErrNotReady;  // buffered data needs a buffer size
  const Controller* c = d->kind == Kind::kController ? FindController(s, d->instance) : nullptr;
  const bool scale = c && c->info.fullRangeAxes;
  while (*count < room && !d->queue.empty()) {
    DiItem& item = items[(*count)++];
    item = d->queue.front();
    d->queue.pop_front();
    if (scale && item.offset < kAxisBytes) item.value = static_cast<uint32_t>(ScaleAxis(item.value, *d));
  }
  return kDiOk;
}

DiResult DiGetDeviceState(DiDevice handle, void* state, uint32_t size) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetDeviceState", handle, &d, true)) return r;
  if (!state) return kDiErrInvalidParam;
  if (IsDetached(s, *d)) return kDiErrInputLost;
  if (!d->acquired) return kDiErrNotAcquired;
  if (d->kind == Kind::kKeyboard && size == kDiKeyboardStateSize) {
    std::memcpy(state, s.keyboardState, size);
    return kDiOk;
  }
  if (d->kind == Kind::kController && size == kDiJoystickStateSize) {
    const Controller* c = FindController(s, d->instance);
    std::memcpy(state, c->state, size);
    if (c->info.fullRangeAxes) {
      for (uint32_t at = 0; at < kAxisBytes; at += 4) {
        uint32_t raw;
        std::memcpy(&raw, c->state + at, 4);
        const int32_t scaled = ScaleAxis(raw, *d);
        std::memcpy(static_cast<uint8_t*>(state) + at, &scaled, 4);
      }
    }
    return kDiOk;
  }
  return kDiErrInvalidParam;
}

DiResult DiEnumDevicesBySemantics(DiInterface di, const uint8_t* actionFormat, DiEnumCallback callback,
                                  void* context) {
  std::vector<DiDeviceInstance> found;
  {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    CallLogAdd("DiEnumDevicesBySemantics");
    if (s.interfaces.find(di) == s.interfaces.end() || !actionFormat || !callback) return kDiErrInvalidParam;
    if (const DiResult injected = Injected(s, "DiEnumDevicesBySemantics", nullptr)) return injected;
    for (const Controller& c : s.controllers)
      if (c.info.attached && c.info.actionMap)
        found.push_back({c.info.instance, c.info.product, c.info.type});
  }
  // Called without the lock: the callback creates devices.
  for (const DiDeviceInstance& instance : found)
    if (!callback(context, instance)) break;
  return kDiOk;
}

namespace {
DiResult ActionMapCall(const char* call, DiDevice handle, const uint8_t* actionFormat) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, call, handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!actionFormat || !c || !c->info.actionMap) return kDiErrInvalidParam;
  uint32_t size = 0;
  std::memcpy(&size, actionFormat, 4);
  if (size != kDiActionFormatSize) return kDiErrInvalidParam;
  // Setting an action map gives the device its data format.
  if (std::strcmp(call, "DiSetActionMap") == 0) d->format = kDiFormatJoystick2;
  return kDiOk;
}
}  // namespace

DiResult DiBuildActionMap(DiDevice device, const uint8_t* actionFormat) {
  return ActionMapCall("DiBuildActionMap", device, actionFormat);
}

DiResult DiSetActionMap(DiDevice device, const uint8_t* actionFormat) {
  return ActionMapCall("DiSetActionMap", device, actionFormat);
}

DiResult DiCreateConstantForce(DiDevice handle, DiEffect* out) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Device* d = nullptr;
  if (out) *out = 0;
  if (const DiResult r = Enter(s, "DiCreateConstantForce", handle, &d, false)) return r;
  if (!out || d->kind != Kind::kController) return kDiErrInvalidParam;
  *out = s.nextHandle++;
  Effect effect;
  effect.device = handle;
  effect.state.exists = true;
  s.effects[*out] = effect;
  return kDiOk;
}

namespace {
DiResult EffectCall(const char* call, DiEffect handle, Effect** effect) {
  State& s = S();
  CallLogCount(call);
  auto at = s.effects.find(handle);
  if (at == s.effects.end()) return kDiErrInvalidParam;
  *effect = &at->second;
  return Injected(s, call, FindDevice(s, at->second.device));
}
}  // namespace

DiResult DiSetEffect(DiEffect handle, int32_t directionX, int32_t directionY, int32_t magnitude) {
  std::lock_guard<std::mutex> guard(S().lock);
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiSetEffect", handle, &e)) return r;
  e->state.directionX = directionX;
  e->state.directionY = directionY;
  e->state.magnitude = magnitude;
  e->state.started = true;
  return kDiOk;
}

DiResult DiStartEffect(DiEffect handle) {
  std::lock_guard<std::mutex> guard(S().lock);
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiStartEffect", handle, &e)) return r;
  e->state.started = true;
  return kDiOk;
}

DiResult DiStopEffect(DiEffect handle) {
  std::lock_guard<std::mutex> guard(S().lock);
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiStopEffect", handle, &e)) return r;
  e->state.started = false;
  return kDiOk;
}

void DiReleaseEffect(DiEffect handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("DiReleaseEffect");
  s.effects.erase(handle);
}

// --- Script ---------------------------------------------------------------------

void AddDiController(const DiControllerInfo& info) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (Controller* c = FindController(s, info.instance)) {
    c->info = info;
    return;
  }
  Controller c;
  c.info = info;
  s.controllers.push_back(c);
}

void SetDiControllerAttached(const Guid& instance, bool attached) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (Controller* c = FindController(s, instance)) c->info.attached = attached;
}

void QueueDiKey(uint8_t code, bool down) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.keyboardState[code] = down ? 0x80 : 0x00;
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kKeyboard) Push(d.queue, DiItem{code, down ? 0x80u : 0u, 0});
}

void QueueDiMouse(uint32_t offset, uint32_t value) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kMouse) Push(d.queue, DiItem{offset, value, 0});
}

void QueueDiControllerItem(const Guid& instance, const DiItem& item) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kController && d.instance == instance) Push(d.queue, item);
}

void SetDiJoystickState(const Guid& instance, const uint8_t (&state)[kDiJoystickStateSize]) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (Controller* c = FindController(s, instance)) std::memcpy(c->state, state, kDiJoystickStateSize);
}

void InjectDiResult(const char* call, DiResult result, int32_t times, const Guid* instance) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Injection injection;
  injection.call = call ? call : "";
  injection.result = result;
  injection.times = times;
  injection.anyDevice = instance == nullptr;
  if (instance) injection.instance = *instance;
  s.injections.push_back(injection);
}

int32_t DiLiveDeviceCount() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int32_t>(s.devices.size());
}

namespace {
const Device* Newest(State& s, const Guid& instance) {
  const Device* found = nullptr;
  for (auto& [handle, d] : s.devices)
    if (d.instance == instance) found = &d;  // the map runs in creation order
  return found;
}
}  // namespace

uint32_t DiCooperativeLevelOf(const Guid& instance) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const Device* d = Newest(s, instance);
  return d ? d->level : 0;
}

bool DiIsAcquired(const Guid& instance) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  const Device* d = Newest(s, instance);
  return d && d->acquired;
}

DiEffectState DiEffectOf(const Guid& instance) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& [handle, e] : s.effects) {
    const Device* d = FindDevice(s, e.device);
    if (d && d->instance == instance) return e.state;
  }
  return {};
}

// --- XInput -----------------------------------------------------------------------

uint32_t XInputGetState(uint32_t user, XInputState* state) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogCount("XInputGetState");
  if (user >= kXInputUsers || !state) return kXInputNotConnected;
  XUser& u = s.users[user];
  ++u.reads;
  if (!u.connected) return kXInputNotConnected;
  state->packet = u.packet;
  state->gamepad = u.pad;
  return kXInputOk;
}

uint32_t XInputGetCapabilities(uint32_t user, XInputCapabilities* capabilities) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogCount("XInputGetCapabilities");
  if (user >= kXInputUsers || !capabilities || !s.users[user].connected) return kXInputNotConnected;
  *capabilities = XInputCapabilities{};
  return kXInputOk;
}

uint32_t XInputSetState(uint32_t user, const XInputMotors& motors) {
  State& s = S();
  std::unique_lock<std::mutex> guard(s.lock);
  CallLogCount("XInputSetState");
  if (user >= kXInputUsers) return kXInputNotConnected;
  XUser& u = s.users[user];
  if (!u.connected) return kXInputNotConnected;
  if (u.motors.size() >= kMotorHistory) u.motors.pop_front();
  u.motors.push_back(motors);
  const XInputMotorObserver observer = s.motorObserver;
  void* const context = s.motorObserverContext;
  guard.unlock();
  if (observer) observer(context, user, motors);
  return kXInputOk;
}

void SetXInputMotorObserver(XInputMotorObserver observer, void* context) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.motorObserver = observer;
  s.motorObserverContext = context;
}

void SetXInputConnected(uint32_t user, bool connected) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (user >= kXInputUsers) return;
  s.users[user].connected = connected;
  if (!connected) s.users[user].pad = XInputGamepadState{};
}

void SetXInputPad(uint32_t user, const XInputGamepadState& state) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (user >= kXInputUsers) return;
  s.users[user].pad = state;
  ++s.users[user].packet;
}

std::vector<XInputMotors> XInputMotorHistory(uint32_t user) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (user >= kXInputUsers) return {};
  return {s.users[user].motors.begin(), s.users[user].motors.end()};
}

int32_t XInputReadCount(uint32_t user) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return user < kXInputUsers ? s.users[user].reads : 0;
}

// --- WMI ---------------------------------------------------------------------------

std::vector<std::string> WmiPnpDeviceIds() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  CallLogAdd("WmiPnpDeviceIds");
  return s.wmiIds;
}

void SetWmiPnpDeviceIds(const std::vector<std::string>& ids) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.wmiIds = ids;
}

void ResetInput() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.interfaces.clear();
  s.devices.clear();
  s.effects.clear();
  s.controllers.clear();
  s.injections.clear();
  std::memset(s.keyboardState, 0, sizeof(s.keyboardState));
  for (XUser& u : s.users) u = XUser{};
  s.wmiIds.clear();
}

}  // namespace plat
