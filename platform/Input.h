// Headless input interfaces in three roles, driven by a script that tests (and
// later a real input back end) fill:
//  - the DirectInput role: one interface (version 0x0800), the system keyboard
//    and mouse, game controllers by instance GUID, buffered reads of queued
//    {offset, value} items, device states, properties, cooperative levels,
//    action maps and a constant-force effect;
//  - the XInput role: state, capabilities and motor speeds of users 0 to 3,
//    who connect and disconnect at run time;
//  - the WMI role: the device ids of the plug-and-play table, answered at once.
// Devices, interfaces and effects are numbered handles looked up in a table:
// a stale handle is refused. Any call's result can be injected. Set-up calls
// go to the call log in order; per-frame calls (poll, reads, states, motor
// speeds) are only counted there, so a running program does not grow it.
// Main thread only, as the game uses it; the script may be filled from a test
// thread between frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TPlatformWindow;

namespace plat {

using DiResult = int32_t;
constexpr DiResult kDiOk = 0;
constexpr DiResult kDiFalse = 1;
constexpr DiResult kDiErrInputLost = static_cast<DiResult>(0x8007001Eu);
constexpr DiResult kDiErrNotAcquired = static_cast<DiResult>(0x8007000Cu);
constexpr DiResult kDiErrOtherAppHasPrio = static_cast<DiResult>(0x80070005u);
constexpr DiResult kDiErrUnplugged = static_cast<DiResult>(0x80040209u);
constexpr DiResult kDiErrNotReady = static_cast<DiResult>(0x80070015u);
constexpr DiResult kDiErrClassNotRegistered = static_cast<DiResult>(0x80040154u);
constexpr DiResult kDiErrPending = static_cast<DiResult>(0x8000000Au);
constexpr DiResult kDiErrInvalidParam = static_cast<DiResult>(0x80070057u);
constexpr DiResult kDiErrUnsupported = static_cast<DiResult>(0x80004001u);  // "not implemented"
constexpr DiResult kDiErrGeneric = static_cast<DiResult>(0x80004005u);
// The text the system gives for a result ("" for success).
const char* DiResultText(DiResult result);

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};
static_assert(sizeof(Guid) == 16);
extern const Guid kGuidSysKeyboard;
extern const Guid kGuidSysMouse;

using DiInterface = uint32_t;  // 0 none
using DiDevice = uint32_t;     // 0 none
using DiEffect = uint32_t;     // 0 none

enum DiDataFormat : int32_t { kDiFormatKeyboard = 1, kDiFormatMouse = 2, kDiFormatJoystick2 = 3 };
// Cooperative level flags.
constexpr uint32_t kDiSclExclusive = 0x01;
constexpr uint32_t kDiSclNonExclusive = 0x02;
constexpr uint32_t kDiSclForeground = 0x04;
constexpr uint32_t kDiSclBackground = 0x08;
constexpr uint32_t kDiSclNoWinKey = 0x10;
// Device types.
constexpr uint32_t kDiTypeJoystick = 0x14;
constexpr uint32_t kDiTypeGamepad = 0x15;
// Mouse item offsets.
constexpr uint32_t kDiMouseX = 0, kDiMouseY = 4, kDiMouseZ = 8, kDiMouseButton0 = 12;
constexpr uint32_t kDiJoystickStateSize = 272;
constexpr uint32_t kDiKeyboardStateSize = 256;
constexpr uint32_t kDiActionFormatSize = 328;

// One buffered item; appData carries the action's application value on a
// device read through an action map.
struct DiItem {
  uint32_t offset = 0;
  uint32_t value = 0;
  uint32_t appData = 0;
};

struct DiDeviceInstance {
  Guid instance;
  Guid product;
  uint32_t type = kDiTypeGamepad;
};

DiResult DiCreate(uint32_t version, DiInterface* out);
void DiReleaseInterface(DiInterface di);
DiResult DiCreateDevice(DiInterface di, const Guid& instance, DiDevice* out);
void DiReleaseDevice(DiDevice device);
DiResult DiSetDataFormat(DiDevice device, int32_t format);
DiResult DiSetCooperativeLevel(DiDevice device, TPlatformWindow* window, uint32_t flags);
DiResult DiSetBufferSize(DiDevice device, uint32_t items);
// Every absolute axis to min..max.
DiResult DiSetAxisRange(DiDevice device, int32_t min, int32_t max);
// kDiErrUnsupported unless the controller has a dead zone.
DiResult DiGetDeadZone(DiDevice device, int32_t* deadZone);
DiResult DiGetJoystickId(DiDevice device, int32_t* id);
DiResult DiGetProductName(DiDevice device, std::string* name);
DiResult DiAcquire(DiDevice device);
DiResult DiUnacquire(DiDevice device);
DiResult DiPoll(DiDevice device);
// Takes up to *count queued items (oldest first); *count receives how many.
DiResult DiGetDeviceData(DiDevice device, DiItem* items, uint32_t* count);
// The keyboard's 256 key bytes or a controller's 272-byte extended state.
DiResult DiGetDeviceState(DiDevice device, void* state, uint32_t size);
// Controllers that understand an action map; none unless scripted.
using DiEnumCallback = bool (*)(void* context, const DiDeviceInstance& instance);  // true: go on
DiResult DiEnumDevicesBySemantics(DiInterface di, const uint8_t* actionFormat, DiEnumCallback callback,
                                  void* context);
DiResult DiBuildActionMap(DiDevice device, const uint8_t* actionFormat);
DiResult DiSetActionMap(DiDevice device, const uint8_t* actionFormat);
DiResult DiCreateConstantForce(DiDevice device, DiEffect* out);
// Direction (x, y) and magnitude of a constant force.
DiResult DiSetEffect(DiEffect effect, int32_t directionX, int32_t directionY, int32_t magnitude);
DiResult DiStartEffect(DiEffect effect);
DiResult DiStopEffect(DiEffect effect);
void DiReleaseEffect(DiEffect effect);

// --- Script ---------------------------------------------------------------------

struct DiControllerInfo {
  Guid instance;
  Guid product;
  uint32_t type = kDiTypeGamepad;
  bool actionMap = false;    // answers the program's action map
  bool hasDeadZone = false;  // else the dead zone is "not implemented"
  int32_t deadZone = 0;
  int32_t joystickId = -1;  // -1: no joystick id property
  std::string productName;
  bool attached = true;
  // Axes (the state's first eight longs, and items at their offsets) are
  // written in 0..65535, as a real device reports them; reads scale them to
  // the range the device was given (DiSetAxisRange). Scripts write them in
  // the range they set, unscaled.
  bool fullRangeAxes = false;
};
void AddDiController(const DiControllerInfo& info);
// A detached controller cannot be created; its devices report lost input.
void SetDiControllerAttached(const Guid& instance, bool attached);
// Queues a key item to every live system keyboard and sets its state byte.
void QueueDiKey(uint8_t code, bool down);
// Queues an item to every live system mouse.
void QueueDiMouse(uint32_t offset, uint32_t value);
// Queues an item to every live device of a controller.
void QueueDiControllerItem(const Guid& instance, const DiItem& item);
void SetDiJoystickState(const Guid& instance, const uint8_t (&state)[kDiJoystickStateSize]);
// The next `times` calls of `call` ("DiAcquire", "DiGetDeviceData", ...) on
// any device (or only on devices of `instance`) answer `result`.
void InjectDiResult(const char* call, DiResult result, int32_t times = 1, const Guid* instance = nullptr);
// Live devices, and the last level / acquired state of a controller's or
// system device's newest live device.
int32_t DiLiveDeviceCount();
uint32_t DiCooperativeLevelOf(const Guid& instance);
bool DiIsAcquired(const Guid& instance);
struct DiEffectState {
  bool exists = false;
  bool started = false;
  int32_t directionX = 0;
  int32_t directionY = 0;
  int32_t magnitude = 0;
};
DiEffectState DiEffectOf(const Guid& instance);

// --- XInput -----------------------------------------------------------------------

constexpr uint32_t kXInputUsers = 4;
constexpr uint32_t kXInputOk = 0;
constexpr uint32_t kXInputNotConnected = 1167;
struct XInputGamepadState {
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0;
  uint8_t rightTrigger = 0;
  int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};
struct XInputState {
  uint32_t packet = 0;
  XInputGamepadState gamepad;
};
struct XInputCapabilities {
  uint8_t type = 1;     // game controller
  uint8_t subType = 1;  // game pad
};
struct XInputMotors {
  uint16_t left = 0;
  uint16_t right = 0;
};
// Writes the state only when the user answers (kXInputOk).
uint32_t XInputGetState(uint32_t user, XInputState* state);
uint32_t XInputGetCapabilities(uint32_t user, XInputCapabilities* capabilities);
uint32_t XInputSetState(uint32_t user, const XInputMotors& motors);

void SetXInputConnected(uint32_t user, bool connected);
void SetXInputPad(uint32_t user, const XInputGamepadState& state);
// The motor speeds set for a user, oldest first (the last 64).
std::vector<XInputMotors> XInputMotorHistory(uint32_t user);
// How often a user's state was read.
int32_t XInputReadCount(uint32_t user);
// Told of each motor speed set for a connected user, outside the stand-in's
// lock (the desktop back end drives its pads' motors from it); null removes it.
using XInputMotorObserver = void (*)(void* context, uint32_t user, const XInputMotors& motors);
void SetXInputMotorObserver(XInputMotorObserver observer, void* context);

// --- WMI ---------------------------------------------------------------------------

// "DeviceID" of every "Win32_PNPEntity"; empty unless scripted.
std::vector<std::string> WmiPnpDeviceIds();
void SetWmiPnpDeviceIds(const std::vector<std::string>& ids);

// Forgets every interface, device, effect, queued item, injection, pad and
// table (tests).
void ResetInput();

}  // namespace plat
