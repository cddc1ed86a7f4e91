/*
 * Answers DirectInput-style and XInput-style calls from a scripted model of the hardware. All of
 * it lives in one State behind S(): script functions such as QueueDiKey and SetXInputPad change
 * it, and device calls look up a handle, let an injected result win, and then answer from it. One
 * mutex guards the state, but two per-frame paths avoid it: quiet device answers are remembered
 * against a change count, and XInput pads are read under a sequence count. A device must be
 * created, given a data format and acquired before it yields input, and buffered reads also need a
 * buffer size.
 */
#include "platform/Input.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/CallLog.h"

namespace plat {

// The two system Guids differ only in the first field, 0x6F1D2B61 against 0x6F1D2B60.
// DiCreateDevice compares against them before it looks at the controllers, so a controller
// scripted with either Guid would open as a keyboard or mouse.
const Guid kGuidSysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const Guid kGuidSysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

constexpr size_t kQueueLimit = 1024;  // items a device buffers before dropping the oldest
constexpr size_t kMotorHistory = 64;
// Twice the history: a read of the last 64 never meets the write under way.
constexpr size_t kMotorRing = 2 * kMotorHistory;

enum class Kind { kKeyboard, kMouse, kController };

// One open handle, not one piece of hardware: two handles on the same instance each keep their own
// queue, format, axis range and acquired flag.
struct Device {
  Kind kind = Kind::kController;
  Guid instance;
  // 0 means no data format has been set, and DiAcquire refuses the device until one is.
  int32_t format = 0;
  uint32_t level = 0;
  bool levelSet = false;
  bool acquired = false;
  // Checked only against zero, where DiGetDeviceData answers kDiErrNotReady. The queue's length is
  // bounded by kQueueLimit, whatever size was asked for.
  uint32_t bufferSize = 0;
  int32_t axisMin = 0;  // DirectInput's default range
  int32_t axisMax = 65535;
  std::deque<DiItem> queue;
};

// Refers to its device by handle rather than by pointer, so the device is looked up again at each
// use.
struct Effect {
  DiDevice device = 0;
  DiEffectState state;
};

// The scripted hardware that Device entries are matched to by instance Guid. These sit in a
// vector, so a pointer from FindController holds only until the vector next changes and must not
// be kept past the lock.
struct Controller {
  DiControllerInfo info;
  uint8_t state[kDiJoystickStateSize] = {};
};

struct Injection {
  std::string call;
  DiResult result = kDiOk;
  // Uses left. The entry is erased once a use brings this to 0 or below, so even a count of 0
  // answers one call.
  int32_t times = 0;
  bool anyDevice = true;
  Guid instance;
};

// A user as the polling reads it every frame without the lock: the script
// writes the record under the lock inside a sequence count that is odd while
// it writes, and a reader that sees the count move reads again under the
// lock. Motor speeds go to a ring the polling thread alone writes; a reset
// only moves the ring's start. The counts are kept by the one polling thread.
struct XUser {
  std::atomic<uint32_t> sequence{0};
  std::atomic<bool> connected{false};
  std::atomic<uint32_t> packet{0};
  std::atomic<uint32_t> buttonsAndTriggers{0};
  std::atomic<uint64_t> thumbs{0};
  std::atomic<int32_t> reads{0};
  std::atomic<uint32_t> motors[kMotorRing] = {};
  std::atomic<uint64_t> motorsWritten{0};
  std::atomic<uint64_t> motorsFrom{0};  // the first entry since the last reset
};

// Record writes, under the lock.
void BeginUserWrite(XUser& u) {
  // Makes the count odd before any field changes. The release fence pairs with the acquire fence
  // in XInputGetState: a reader that picked up a field stored after it also sees the count move.
  // Plain load and store are enough because writers hold the lock.
  u.sequence.store(u.sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}
void EndUserWrite(XUser& u) {
  // Back to an even count. The release store publishes the fields, so a reader that loads this
  // count with acquire sees the whole record.
  u.sequence.store(u.sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
void StorePad(XUser& u, const XInputGamepadState& pad) {
  // Buttons take bits 0-15, the left trigger 16-23 and the right trigger 24-31: buttons 0x1000,
  // left 0xFF and right 0x80 give 0x80FF1000. Call it between BeginUserWrite and EndUserWrite,
  // since the pad spans two atomics that readers load separately.
  u.buttonsAndTriggers.store(pad.buttons | static_cast<uint32_t>(pad.leftTrigger) << 16 |
                                 static_cast<uint32_t>(pad.rightTrigger) << 24,
                             std::memory_order_relaxed);
  // Each axis goes through uint16_t before it is widened. Without that, a thumbLX of -1 would
  // sign-extend to all ones and overwrite the other three axes; with it, only 0xFFFF lands in the
  // low 16 bits.
  const uint64_t thumbs = static_cast<uint64_t>(static_cast<uint16_t>(pad.thumbLX)) |
                          static_cast<uint64_t>(static_cast<uint16_t>(pad.thumbLY)) << 16 |
                          static_cast<uint64_t>(static_cast<uint16_t>(pad.thumbRX)) << 32 |
                          static_cast<uint64_t>(static_cast<uint16_t>(pad.thumbRY)) << 48;
  u.thumbs.store(thumbs, std::memory_order_relaxed);
}
// The reverse of StorePad. The two loads may straddle a write, so the caller either checks the
// sequence count afterwards or holds the lock.
XInputGamepadState LoadPad(const XUser& u) {
  const uint32_t word = u.buttonsAndTriggers.load(std::memory_order_relaxed);
  const uint64_t thumbs = u.thumbs.load(std::memory_order_relaxed);
  XInputGamepadState pad;
  pad.buttons = static_cast<uint16_t>(word);
  pad.leftTrigger = static_cast<uint8_t>(word >> 16);
  pad.rightTrigger = static_cast<uint8_t>(word >> 24);
  pad.thumbLX = static_cast<int16_t>(static_cast<uint16_t>(thumbs));
  pad.thumbLY = static_cast<int16_t>(static_cast<uint16_t>(thumbs >> 16));
  pad.thumbRX = static_cast<int16_t>(static_cast<uint16_t>(thumbs >> 32));
  pad.thumbRY = static_cast<int16_t>(static_cast<uint16_t>(thumbs >> 48));
  return pad;
}
// Left speed in the low half, right speed in the high half: left 0x1234 and right 0x00FF become
// 0x00FF1234. XInputMotorHistory unpacks the same layout, and a single word keeps both speeds of
// one call together.
uint32_t PackMotors(const XInputMotors& motors) {
  return motors.left | static_cast<uint32_t>(motors.right) << 16;
}

// What DiPoll or DiGetDeviceData last answered for a device that had nothing
// queued, or DiAcquire for a device already acquired, with the change count
// it was true at.
struct QuietAnswer {
  // 0 marks a slot as empty or being rewritten. It can't match a live count, because
  // State::changes starts at 1 and goes up.
  std::atomic<uint64_t> changes{0};
  std::atomic<uint64_t> answer{0};  // the device handle, then the result
};
// Slots are picked by handle modulo 8, so handles 3 and 11 share one. A clash costs only a trip
// through the lock, since Recall compares the stored handle too.
constexpr size_t kQuietAnswers = 8;

struct State {
  std::mutex lock;
  // Bumped under the lock by every call that may change what a device
  // answers, so that a poll or read that finds it unchanged can answer what
  // it answered last time without the lock (the polling of a quiet device
  // every frame).
  std::atomic<uint64_t> changes{1};
  QuietAnswer quietPolls[kQuietAnswers];
  QuietAnswer quietReads[kQuietAnswers];
  QuietAnswer quietAcquires[kQuietAnswers];
  // One counter serves interfaces, devices and effects. It starts at 1, which leaves 0 for "no
  // handle", and ResetInput doesn't rewind it, so handles from before a reset don't come to name
  // new objects.
  uint32_t nextHandle = 1;
  std::map<DiInterface, bool> interfaces;
  std::map<DiDevice, Device> devices;
  std::map<DiEffect, Effect> effects;
  std::vector<Controller> controllers;
  std::vector<Injection> injections;
  uint8_t keyboardState[kDiKeyboardStateSize] = {};
  XUser users[kXInputUsers];
  std::vector<std::string> wmiIds;
  // Kept by ResetInput: it belongs to the back end. Read under the lock once
  // the flag says one is set.
  std::atomic<bool> hasMotorObserver{false};
  XInputMotorObserver motorObserver = nullptr;
  void* motorObserverContext = nullptr;
};

// Built on first use, which C++ guarantees happens once even when several threads arrive together.
State& S() {
  static State state;
  return state;
}

// Call with the lock held: the separate load and store would lose a step if two threads ran them
// at once. The release store pairs with the acquire load in Recall.
void NoteChange(State& s) {
  s.changes.store(s.changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Holds the lock for a call that may change what devices answer.
class Changing {
 public:
  explicit Changing(State& s) : s_(s), guard_(s.lock) {}
  // The destructor body runs before guard_ is destroyed, so the count moves while the lock is
  // still held. It moves on early error returns too, which at worst discards remembered answers
  // that were still good.
  ~Changing() { NoteChange(s_); }
  Changing(const Changing&) = delete;
  Changing& operator=(const Changing&) = delete;

 private:
  State& s_;
  std::lock_guard<std::mutex> guard_;
};

// Under the lock: the answer stands until the next change.
void Remember(State& s, QuietAnswer* answers, DiDevice handle, DiResult result) {
  QuietAnswer& slot = answers[handle % kQuietAnswers];
  // Emptied first, so a reader that meets the new answer can't pair it with the old count. The
  // count goes in last and makes the slot valid.
  slot.changes.store(0, std::memory_order_relaxed);
  // The handle fills the high 32 bits and the result the low 32. Casting the result to uint32_t
  // keeps a negative one from spreading into the handle half.
  slot.answer.store(static_cast<uint64_t>(handle) << 32 | static_cast<uint32_t>(result),
                    std::memory_order_release);
  slot.changes.store(s.changes.load(std::memory_order_relaxed), std::memory_order_release);
}

// Without the lock: the remembered answer when nothing changed since.
bool Recall(const State& s, const QuietAnswer* answers, DiDevice handle, DiResult* result) {
  const QuietAnswer& slot = answers[handle % kQuietAnswers];
  // The slot's count is compared before and after the answer is loaded. If Remember rewrites the
  // slot in between, the second look finds a different count or the handle doesn't match, and the
  // caller falls back to the lock.
  const uint64_t now = s.changes.load(std::memory_order_acquire);
  if (slot.changes.load(std::memory_order_acquire) != now) return false;
  const uint64_t answer = slot.answer.load(std::memory_order_acquire);
  if (slot.changes.load(std::memory_order_relaxed) != now || (answer >> 32) != handle) return false;
  *result = static_cast<DiResult>(static_cast<uint32_t>(answer));
  return true;
}

// The eight axes of a joystick state (x, y, z, their rotations, two sliders).
constexpr uint32_t kAxisBytes = 32;

// A device's axis value of 0..65535 in the range the device was given.
int32_t ScaleAxis(uint32_t raw, const Device& d) {
  // Values above 65535 are clamped, and the arithmetic is 64-bit because value times span can pass
  // 32 bits. Adding 32767, half the divisor, rounds to nearest. For a range of -1000..1000, raw 0
  // gives -1000, 32768 gives 0 and 65535 gives 1000; the default range returns the raw value
  // unchanged.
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
  // The oldest matching entry wins, so results injected for the same call are handed out in the
  // order they were added.
  for (auto it = s.injections.begin(); it != s.injections.end(); ++it) {
    if (it->call != call) continue;
    // An entry tied to an instance can't match a call that passes no device, such as DiCreate.
    if (!it->anyDevice && (!device || !(device->instance == it->instance))) continue;
    const DiResult result = it->result;
    // Erasing invalidates the iterator, which is why the result was copied out first and the loop
    // ends here.
    if (--it->times <= 0) s.injections.erase(it);
    // A used injection counts as a change. DiPoll, DiAcquire and DiGetDeviceData compare the count
    // around the call, and so don't remember a one-off result as the device's standing answer.
    NoteChange(s);
    return result;
  }
  return kDiOk;
}

// Keyboard and mouse can't be detached. A controller missing from the list, not just one marked
// unattached, counts as detached.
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
  // Reached only with a known handle, so a call on a bad handle doesn't use up an injection. When
  // a result is injected, *device is set all the same, but callers return before touching it.
  return Injected(s, call, *device);
}

void Push(std::deque<DiItem>& queue, const DiItem& item) {
  // A full queue loses its oldest item, so a device that isn't being read keeps the latest 1024
  // events.
  if (queue.size() >= kQueueLimit) queue.pop_front();
  queue.push_back(item);
}

}  // namespace

// Success maps to an empty string, and codes without a case of their own share the default text.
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
  Changing guard(s);
  CallLogAdd("DiCreate");
  if (!out) return kDiErrInvalidParam;
  *out = 0;
  // Comes before the version check, so an injection is used up even by a call whose version would
  // be refused.
  if (const DiResult injected = Injected(s, "DiCreate", nullptr)) return injected;
  if (version != 0x0800) return kDiErrInvalidParam;
  *out = s.nextHandle++;
  s.interfaces[*out] = true;
  return kDiOk;
}

// Devices created through the interface stay open; only DiCreateDevice and the enumeration check
// the interface handle.
void DiReleaseInterface(DiInterface di) {
  State& s = S();
  Changing guard(s);
  CallLogAdd("DiReleaseInterface");
  s.interfaces.erase(di);
}

DiResult DiCreateDevice(DiInterface di, const Guid& instance, DiDevice* out) {
  State& s = S();
  Changing guard(s);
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
    // Refused before the injections are consulted, so an injected result for an absent controller
    // stays queued.
    if (!c || !c->info.attached) return kDiErrClassNotRegistered;
  }
  Injection* injection = nullptr;
  for (Injection& i : s.injections)
    if (i.call == "DiCreateDevice" && (i.anyDevice || i.instance == instance)) injection = &i;
  if (injection) {
    const DiResult result = injection->result;
    // The pointer's distance from data() is the entry's index, which gives erase the iterator it
    // needs. The result is copied beforehand because the entry is gone afterwards.
    if (--injection->times <= 0) s.injections.erase(s.injections.begin() + (injection - s.injections.data()));
    return result;
  }
  *out = s.nextHandle++;
  s.devices[*out] = device;
  return kDiOk;
}

void DiReleaseDevice(DiDevice handle) {
  State& s = S();
  Changing guard(s);
  CallLogAdd("DiReleaseDevice");
  s.devices.erase(handle);
  // Effects go with their device, so a later call on one of their handles gets kDiErrInvalidParam.
  // Erasing returns the next iterator, hence the loop without its own increment.
  for (auto it = s.effects.begin(); it != s.effects.end();) {
    if (it->second.device == handle)
      it = s.effects.erase(it);
    else
      ++it;
  }
}

DiResult DiSetDataFormat(DiDevice handle, int32_t format) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetDataFormat", handle, &d, false)) return r;
  // Each kind accepts exactly one format. A mismatch leaves the format set earlier in place.
  const bool fits = (d->kind == Kind::kKeyboard && format == kDiFormatKeyboard) ||
                    (d->kind == Kind::kMouse && format == kDiFormatMouse) ||
                    (d->kind == Kind::kController && format == kDiFormatJoystick2);
  if (!fits) return kDiErrInvalidParam;
  d->format = format;
  return kDiOk;
}

DiResult DiSetCooperativeLevel(DiDevice handle, TPlatformWindow*, uint32_t flags) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetCooperativeLevel", handle, &d, false)) return r;
  // One of exclusive / non-exclusive and one of foreground / background.
  const uint32_t sharing = flags & (kDiSclExclusive | kDiSclNonExclusive);
  // Exclusive with foreground passes. Exclusive alone fails because this is then 0, and foreground
  // with background fails because both bits are set.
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
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetBufferSize", handle, &d, false)) return r;
  d->bufferSize = items;
  return kDiOk;
}

DiResult DiSetAxisRange(DiDevice handle, int32_t min, int32_t max) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiSetAxisRange", handle, &d, false)) return r;
  // min must be below max so that ScaleAxis gets a positive span. The range affects what is read
  // only for controllers whose info has fullRangeAxes; others deliver their raw values.
  if (d->kind != Kind::kController || min >= max) return kDiErrInvalidParam;
  d->axisMin = min;
  d->axisMax = max;
  return kDiOk;
}

DiResult DiGetDeadZone(DiDevice handle, int32_t* deadZone) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetDeadZone", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  // Keyboard and mouse usually end here too, as no controller carries their instance. A null
  // pointer gets the same answer as a missing dead zone.
  if (!c || !c->info.hasDeadZone || !deadZone) return kDiErrUnsupported;
  *deadZone = c->info.deadZone;
  return kDiOk;
}

DiResult DiGetJoystickId(DiDevice handle, int32_t* id) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetJoystickId", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!c || c->info.joystickId < 0 || !id) return kDiErrUnsupported;
  *id = c->info.joystickId;
  return kDiOk;
}

DiResult DiGetProductName(DiDevice handle, std::string* name) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetProductName", handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!c || c->info.productName.empty() || !name) return kDiErrUnsupported;
  *name = c->info.productName;
  return kDiOk;
}

DiResult DiAcquire(DiDevice handle) {
  State& s = S();
  DiResult result = kDiOk;
  // The game acquires its devices again every frame: a device still
  // acquired answers the same without the lock until something changes.
  if (Recall(s, s.quietAcquires, handle, &result)) {
    CallLogCount("DiAcquire");
    return result;
  }
  // A plain lock rather than Changing: acquiring a device that is already acquired changes
  // nothing, and bumping the count each frame would throw away the remembered polls and reads.
  std::lock_guard<std::mutex> guard(s.lock);
  const uint64_t before = s.changes.load(std::memory_order_relaxed);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiAcquire", handle, &d, true)) return r;
  if (IsDetached(s, *d)) return kDiErrUnplugged;
  // Needs DiSetDataFormat or DiSetActionMap first, since either one sets the format.
  if (d->format == 0) return kDiErrInvalidParam;
  if (d->acquired) {
    // An injection consumed inside Enter moves the count, even one whose result is kDiOk. The
    // answer is kept only if nothing moved.
    if (s.changes.load(std::memory_order_relaxed) == before) Remember(s, s.quietAcquires, handle, kDiFalse);
    return kDiFalse;
  }
  d->acquired = true;
  NoteChange(s);
  return kDiOk;
}

DiResult DiUnacquire(DiDevice handle) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiUnacquire", handle, &d, false)) return r;
  // Not an error: kDiFalse reports that there was nothing to undo. Items already queued survive an
  // unacquire and can be read after the next DiAcquire.
  if (!d->acquired) return kDiFalse;
  d->acquired = false;
  return kDiOk;
}

namespace {

// The buffered read under the lock.
DiResult ReadDeviceData(State& s, DiDevice handle, DiItem* items, uint32_t* count) {
  Device* d = nullptr;
  const DiResult entered = Enter(s, "DiGetDeviceData", handle, &d, true);
  // count carries the room in and the number of items out, so it is zeroed on failure as well;
  // otherwise the caller would take its own capacity for items read.
  if (count && entered) *count = 0;
  if (entered) return entered;
  if (!items || !count) return kDiErrInvalidParam;
  const uint32_t room = *count;
  *count = 0;
  // Checked before the acquired flag, so an unplugged controller reports lost input whether or not
  // it was acquired.
  if (IsDetached(s, *d)) return kDiErrInputLost;
  if (!d->acquired) return kDiErrNotAcquired;
  if (d->bufferSize == 0) return kDiErrNotReady;  // buffered data needs a buffer size
  const Controller* c = d->kind == Kind::kController ? FindController(s, d->instance) : nullptr;
  const bool scale = c && c->info.fullRangeAxes;
  // Stops at the caller's room or an empty queue, whichever comes first. With 10 items queued and
  // room for 4, the call returns 4 and leaves 6 for the next read.
  while (*count < room && !d->queue.empty()) {
    DiItem& item = items[(*count)++];
    item = d->queue.front();
    d->queue.pop_front();
    // Offsets 0 to 31 are the eight axes. Items further on, past the axes, keep their value.
    if (scale && item.offset < kAxisBytes) item.value = static_cast<uint32_t>(ScaleAxis(item.value, *d));
  }
  return kDiOk;
}

}  // namespace

DiResult DiPoll(DiDevice handle) {
  State& s = S();
  DiResult result = kDiOk;
  if (Recall(s, s.quietPolls, handle, &result)) {
    CallLogCount("DiPoll");
    return result;
  }
  std::lock_guard<std::mutex> guard(s.lock);
  // Taken under the lock before Enter, to tell afterwards whether an injection was used up during
  // the call.
  const uint64_t before = s.changes.load(std::memory_order_relaxed);
  Device* d = nullptr;
  result = Enter(s, "DiPoll", handle, &d, true);
  if (!result) {
    if (IsDetached(s, *d))
      result = kDiErrInputLost;
    else
      result = d->acquired ? kDiFalse : kDiErrNotAcquired;  // nothing here needs polling
  }
  // Errors are remembered too, including the one for an unknown handle; creating or releasing a
  // device moves the count and so retires them.
  if (s.changes.load(std::memory_order_relaxed) == before) Remember(s, s.quietPolls, handle, result);
  return result;
}

DiResult DiGetDeviceData(DiDevice handle, DiItem* items, uint32_t* count) {
  State& s = S();
  DiResult result = kDiOk;
  // A remembered read means nothing was queued, so zero items can be reported straight away. Null
  // pointers take the locked path, where they are rejected.
  if (items && count && Recall(s, s.quietReads, handle, &result)) {
    CallLogCount("DiGetDeviceData");
    *count = 0;
    return result;
  }
  std::lock_guard<std::mutex> guard(s.lock);
  const uint64_t before = s.changes.load(std::memory_order_relaxed);
  // Must be read before ReadDeviceData, which overwrites *count. A call with no room takes nothing
  // even from a full queue, so its zero says nothing about the device being quiet.
  const bool hasRoom = items && count && *count > 0;
  result = ReadDeviceData(s, handle, items, count);
  // Room for items, none taken and nothing else changed: the same answer
  // until a change.
  if (hasRoom && *count == 0 && s.changes.load(std::memory_order_relaxed) == before)
    Remember(s, s.quietReads, handle, result);
  else
    NoteChange(s);
  return result;
}

DiResult DiGetDeviceState(DiDevice handle, void* state, uint32_t size) {
  State& s = S();
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, "DiGetDeviceState", handle, &d, true)) return r;
  if (!state) return kDiErrInvalidParam;
  if (IsDetached(s, *d)) return kDiErrInputLost;
  if (!d->acquired) return kDiErrNotAcquired;
  // The size has to match the device kind exactly. A mouse has no branch here and gets
  // kDiErrInvalidParam; its input arrives through DiGetDeviceData.
  if (d->kind == Kind::kKeyboard && size == kDiKeyboardStateSize) {
    std::memcpy(state, s.keyboardState, size);
    return kDiOk;
  }
  if (d->kind == Kind::kController && size == kDiJoystickStateSize) {
    const Controller* c = FindController(s, d->instance);
    if (!c) return kDiErrInputLost;
    // The whole state is copied first, then the axes are overwritten in place, so the bytes after
    // the first 32 reach the caller as scripted.
    std::memcpy(state, c->state, size);
    if (c->info.fullRangeAxes) {
      for (uint32_t at = 0; at < kAxisBytes; at += 4) {
        uint32_t raw;
        // memcpy rather than a cast, because neither the byte array nor the caller's buffer
        // promises uint32_t alignment.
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
  // The matches are gathered under the lock and reported after it is released. The mutex isn't
  // recursive, so a callback calling DiCreateDevice would otherwise deadlock. A controller
  // detached in the meantime is still reported.
  std::vector<DiDeviceInstance> found;
  {
    State& s = S();
    Changing guard(s);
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
  Changing guard(s);
  Device* d = nullptr;
  if (const DiResult r = Enter(s, call, handle, &d, false)) return r;
  const Controller* c = FindController(s, d->instance);
  if (!actionFormat || !c || !c->info.actionMap) return kDiErrInvalidParam;
  uint32_t size = 0;
  // The structure starts with its own size. The format arrives as bytes, so the size is copied out
  // rather than read through a cast pointer; at least four bytes must be readable.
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
  Changing guard(s);
  Device* d = nullptr;
  // Cleared before the handle is checked, so the caller sees 0 on each failure path.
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
  // The caller must already hold the lock, and must keep it while using *effect, which points into
  // the effects map. An unknown handle leaves *effect untouched.
  CallLogCount(call);
  auto at = s.effects.find(handle);
  if (at == s.effects.end()) return kDiErrInvalidParam;
  *effect = &at->second;
  return Injected(s, call, FindDevice(s, at->second.device));
}
}  // namespace

DiResult DiSetEffect(DiEffect handle, int32_t directionX, int32_t directionY, int32_t magnitude) {
  Changing guard(S());
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiSetEffect", handle, &e)) return r;
  e->state.directionX = directionX;
  e->state.directionY = directionY;
  e->state.magnitude = magnitude;
  // Setting the parameters also starts the effect, without a separate DiStartEffect.
  e->state.started = true;
  return kDiOk;
}

DiResult DiStartEffect(DiEffect handle) {
  Changing guard(S());
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiStartEffect", handle, &e)) return r;
  e->state.started = true;
  return kDiOk;
}

DiResult DiStopEffect(DiEffect handle) {
  Changing guard(S());
  Effect* e = nullptr;
  if (const DiResult r = EffectCall("DiStopEffect", handle, &e)) return r;
  // Direction and magnitude stay, so a later DiStartEffect runs with the last values set.
  e->state.started = false;
  return kDiOk;
}

void DiReleaseEffect(DiEffect handle) {
  State& s = S();
  Changing guard(s);
  CallLogAdd("DiReleaseEffect");
  s.effects.erase(handle);
}

// --- Script ---------------------------------------------------------------------

void AddDiController(const DiControllerInfo& info) {
  State& s = S();
  Changing guard(s);
  // Adding an instance again replaces its info but keeps its joystick state, and devices already
  // open on it go on working with the new info.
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
  Changing guard(s);
  // Open devices keep their acquired flag and queue. While detached they answer with errors; once
  // attached again they carry on from that state. An unknown instance is ignored.
  if (Controller* c = FindController(s, instance)) c->info.attached = attached;
}

void QueueDiKey(uint8_t code, bool down) {
  State& s = S();
  Changing guard(s);
  // One key table serves all keyboard devices and is updated even when none is open, whereas the
  // event below reaches only devices that exist now.
  s.keyboardState[code] = down ? 0x80 : 0x00;
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kKeyboard) Push(d.queue, DiItem{code, down ? 0x80u : 0u, 0});
}

void QueueDiMouse(uint32_t offset, uint32_t value) {
  State& s = S();
  Changing guard(s);
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kMouse) Push(d.queue, DiItem{offset, value, 0});
}

void QueueDiControllerItem(const Guid& instance, const DiItem& item) {
  State& s = S();
  Changing guard(s);
  // Goes to the buffered queue alone. SetDiJoystickState sets what DiGetDeviceState returns, and
  // neither updates the other.
  for (auto& [handle, d] : s.devices)
    if (d.kind == Kind::kController && d.instance == instance) Push(d.queue, item);
}

void SetDiJoystickState(const Guid& instance, const uint8_t (&state)[kDiJoystickStateSize]) {
  State& s = S();
  Changing guard(s);
  if (Controller* c = FindController(s, instance)) std::memcpy(c->state, state, kDiJoystickStateSize);
}

void InjectDiResult(const char* call, DiResult result, int32_t times, const Guid* instance) {
  State& s = S();
  Changing guard(s);
  Injection injection;
  injection.call = call ? call : "";
  injection.result = result;
  injection.times = times;
  // A null instance makes the result apply to any device, and also to calls that have none.
  injection.anyDevice = instance == nullptr;
  if (instance) injection.instance = *instance;
  s.injections.push_back(injection);
}

int32_t DiLiveDeviceCount() {
  State& s = S();
  Changing guard(s);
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
  Changing guard(s);
  const Device* d = Newest(s, instance);
  return d ? d->level : 0;
}

bool DiIsAcquired(const Guid& instance) {
  State& s = S();
  Changing guard(s);
  const Device* d = Newest(s, instance);
  return d && d->acquired;
}

// Returns a copy of the first match in handle order, so with several effects on an instance the
// oldest wins, unlike Newest, which prefers the latest device. With no match the result is
// default-constructed.
DiEffectState DiEffectOf(const Guid& instance) {
  State& s = S();
  Changing guard(s);
  for (auto& [handle, e] : s.effects) {
    const Device* d = FindDevice(s, e.device);
    if (d && d->instance == instance) return e.state;
  }
  return {};
}

// --- XInput -----------------------------------------------------------------------

uint32_t XInputGetState(uint32_t user, XInputState* state) {
  CallLogCount("XInputGetState");
  if (user >= kXInputUsers || !state) return kXInputNotConnected;
  State& s = S();
  XUser& u = s.users[user];
  // A load and a store suffice in place of an atomic add because one thread does the polling. The
  // count goes up before the connection check, so reads of an absent pad are included.
  u.reads.store(u.reads.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // An even, unchanged count means the fields belong together. With 4 before and 6 after, a whole
  // write went by; with 5 before, one was under way. Both cases go to the locked read.
  const uint32_t before = u.sequence.load(std::memory_order_acquire);
  bool connected = u.connected.load(std::memory_order_relaxed);
  uint32_t packet = u.packet.load(std::memory_order_relaxed);
  XInputGamepadState pad = LoadPad(u);
  std::atomic_thread_fence(std::memory_order_acquire);
  if ((before & 1) || u.sequence.load(std::memory_order_relaxed) != before) {
    // Writers hold this same lock, so the record can't move during the second read and the
    // sequence needs no further check.
    Changing guard(s);
    connected = u.connected.load(std::memory_order_relaxed);
    packet = u.packet.load(std::memory_order_relaxed);
    pad = LoadPad(u);
  }
  if (!connected) return kXInputNotConnected;
  // Written only for a connected user; on kXInputNotConnected the caller's structure is left as it
  // was.
  state->packet = packet;
  state->gamepad = pad;
  return kXInputOk;
}

uint32_t XInputGetCapabilities(uint32_t user, XInputCapabilities* capabilities) {
  State& s = S();
  Changing guard(s);
  CallLogCount("XInputGetCapabilities");
  if (user >= kXInputUsers || !capabilities || !s.users[user].connected.load(std::memory_order_relaxed))
    return kXInputNotConnected;
  *capabilities = XInputCapabilities{};
  return kXInputOk;
}

uint32_t XInputSetState(uint32_t user, const XInputMotors& motors) {
  CallLogCount("XInputSetState");
  if (user >= kXInputUsers) return kXInputNotConnected;
  State& s = S();
  XUser& u = s.users[user];
  if (!u.connected.load(std::memory_order_acquire)) return kXInputNotConnected;
  // The entry is stored before the count that covers it, and the release store lets
  // XInputMotorHistory see the speeds of each entry it counts. This works only while a single
  // thread calls here, since two would claim the same slot.
  const uint64_t at = u.motorsWritten.load(std::memory_order_relaxed);
  u.motors[at % kMotorRing].store(PackMotors(motors), std::memory_order_relaxed);
  u.motorsWritten.store(at + 1, std::memory_order_release);
  if (s.hasMotorObserver.load(std::memory_order_acquire)) {
    // The pair is copied under the lock so that observer and context match, then called without
    // it, so the observer may itself call functions that take the lock. The second null check
    // covers an observer removed after the flag was read.
    std::unique_lock<std::mutex> guard(s.lock);
    const XInputMotorObserver observer = s.motorObserver;
    void* const context = s.motorObserverContext;
    guard.unlock();
    if (observer) observer(context, user, motors);
  }
  return kXInputOk;
}

void SetXInputMotorObserver(XInputMotorObserver observer, void* context) {
  State& s = S();
  Changing guard(s);
  s.motorObserver = observer;
  s.motorObserverContext = context;
  s.hasMotorObserver.store(observer != nullptr, std::memory_order_release);
}

void SetXInputConnected(uint32_t user, bool connected) {
  State& s = S();
  Changing guard(s);
  if (user >= kXInputUsers) return;
  XUser& u = s.users[user];
  BeginUserWrite(u);
  u.connected.store(connected, std::memory_order_relaxed);
  // Disconnecting clears the pad but not the packet number, so a reconnected pad starts centred
  // and the numbering carries on.
  if (!connected) StorePad(u, XInputGamepadState{});
  EndUserWrite(u);
}

void SetXInputPad(uint32_t user, const XInputGamepadState& state) {
  State& s = S();
  Changing guard(s);
  if (user >= kXInputUsers) return;
  XUser& u = s.users[user];
  BeginUserWrite(u);
  StorePad(u, state);
  // Goes up with each call, even when the state is the same as before, and also for a user who
  // isn't connected yet.
  u.packet.store(u.packet.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  EndUserWrite(u);
}

std::vector<XInputMotors> XInputMotorHistory(uint32_t user) {
  if (user >= kXInputUsers) return {};
  const XUser& u = S().users[user];
  const uint64_t written = u.motorsWritten.load(std::memory_order_acquire);
  // Entry numbers keep growing and are reduced modulo the ring size only for access. With 200
  // written and no reset, from becomes 136 and the last 64 are returned.
  uint64_t from = u.motorsFrom.load(std::memory_order_relaxed);
  if (from > written) return {};  // reset meanwhile
  if (written - from > kMotorHistory) from = written - kMotorHistory;
  std::vector<uint32_t> packed;
  for (uint64_t i = from; i < written; ++i)
    packed.push_back(u.motors[i % kMotorRing].load(std::memory_order_relaxed));
  // Entries the polling overwrote meanwhile are dropped from the front.
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint64_t now = u.motorsWritten.load(std::memory_order_relaxed);
  // Entry n is overwritten by entry n + 128, and the write numbered now may already be under way.
  // With from at 100 and now at 230, entries 100 and 101 are gone and 102 may be, so 230 - 228 + 1
  // = 3 are dropped.
  const uint64_t lost = now >= from + kMotorRing ? now - (from + kMotorRing) + 1 : 0;
  std::vector<XInputMotors> history;
  for (size_t i = lost < packed.size() ? static_cast<size_t>(lost) : packed.size(); i < packed.size(); ++i)
    history.push_back(XInputMotors{static_cast<uint16_t>(packed[i]), static_cast<uint16_t>(packed[i] >> 16)});
  return history;
}

int32_t XInputReadCount(uint32_t user) {
  return user < kXInputUsers ? S().users[user].reads.load(std::memory_order_relaxed) : 0;
}

// --- WMI ---------------------------------------------------------------------------

std::vector<std::string> WmiPnpDeviceIds() {
  State& s = S();
  Changing guard(s);
  CallLogAdd("WmiPnpDeviceIds");
  // The copy is made before guard is destroyed, so the list can't change halfway through.
  return s.wmiIds;
}

void SetWmiPnpDeviceIds(const std::vector<std::string>& ids) {
  State& s = S();
  Changing guard(s);
  s.wmiIds = ids;
}

// Empties the scripted world between uses. Open handles go stale, while the handle counter and the
// motor observer stay.
void ResetInput() {
  State& s = S();
  Changing guard(s);
  s.interfaces.clear();
  s.devices.clear();
  s.effects.clear();
  s.controllers.clear();
  s.injections.clear();
  std::memset(s.keyboardState, 0, sizeof(s.keyboardState));
  for (XUser& u : s.users) {
    // The sequence count is advanced, not zeroed, so a reader caught in the middle still notices
    // the change.
    BeginUserWrite(u);
    u.connected.store(false, std::memory_order_relaxed);
    u.packet.store(0, std::memory_order_relaxed);
    StorePad(u, XInputGamepadState{});
    EndUserWrite(u);
    u.reads.store(0, std::memory_order_relaxed);
    // The polling thread owns motorsWritten, so the history is emptied by moving its start up to
    // that count; the old entries stay in the ring but are no longer reported.
    u.motorsFrom.store(u.motorsWritten.load(std::memory_order_acquire), std::memory_order_relaxed);
  }
  s.wmiIds.clear();
}

}  // namespace plat
