/*
 * Binds pad roles to keys and controller objects and answers, frame by frame, how far each one is
 * pressed. InitCustomPads opens DirectInput and reads the mapping file; each record passes through
 * Read_Config_Memory and Set_Control_Mapping, which creates or shares one node per controller.
 * Scan_All_Devices then copies keyboard and controller states into the shared module, and
 * ReadControlState evaluates a control against those copies on first request and caches the
 * answer. The scan has to run before the queries of a frame, because it is what clears the cached
 * answers.
 */
#include "input/ArcadeControl.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/LanguageWord.h"
#include "kz/Core/KZLanguageLoad.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"

namespace {

constexpr uint32_t kStartLevel = plat::kDiSclNonExclusive | plat::kDiSclForeground;  // 6
constexpr int32_t kAxisRange = 1000;
constexpr int32_t kDefaultDeadZone = 500;
// Flags, key, controller GUID, object and button: 1 + 4 + 16 + 1 + 1 = 23 bytes.
constexpr int32_t kLongestRecord = 1 + 4 + 16 + 1 + 1;
// Byte offsets into the DirectInput joystick state: six axes and two sliders take 32 bytes, four
// hats of 4 bytes bring it to 48, and 128 button bytes end at 176, where the velocities begin.
constexpr int32_t kButtonBytesOffset = 48;
constexpr int32_t kPovOffset = 32;
constexpr int32_t kVelocityOffset = 176;
constexpr int32_t kAccelerationOffset = 208;

}  // namespace

// One controller, shared by the controls bound to it and found by its instance GUID. The node owns
// its device handle, so nodes are built in place in the list and not copied; a copy would release
// the same handle a second time.
class Arcade_Control::Device_Node {
 public:
  virtual ~Device_Node() { Release(); }
  // Clears the handle after releasing it, so a second call does nothing. The GUID, use count and
  // thresholds stay, which lets the same node be opened again after an unplug.
  void Release() {
    if (device) {
      plat::DiUnacquire(device);
      plat::DiReleaseDevice(device);
      device = 0;
    }
  }

  plat::Guid guid;
  // 0 while the controller is absent; the node still exists then and keeps its bindings.
  plat::DiDevice device = 0;
  // Number of controls whose mapping holds this controller; UnbindController removes the node when
  // it falls below 1.
  int32_t useCount = 0;
  // True only when the latest scan filled `state`; otherwise the bytes are old and must not be
  // evaluated.
  bool stateRead = false;
  uint8_t state[plat::kDiJoystickStateSize] = {};
  int32_t positiveThreshold = kDefaultDeadZone;
  int32_t negativeThreshold = -kDefaultDeadZone;
  int32_t joystickId = -1;
  bool registered = false;
  std::string productName;
  double lastRelease = 0.0;  // or last attempt to create the device
  double created = 0.0;
};

using Device_Node = Arcade_Control::Device_Node;

Arcade_Control::~Arcade_Control() = default;

namespace {

// State shared by all operations. `initialised` says that the interface and keyboard are ready;
// `running` says that the mapping was also accepted, and the role queries answer only then.
struct Module {
  bool initialised = false;
  bool running = false;
  plat::DiInterface di = 0;
  plat::DiDevice keyboard = 0;
  // Level last set on the keyboard; controllers opened later are given the same one.
  uint32_t coopLevel = kStartLevel;
  TPlatformWindow* window = nullptr;
  uint8_t keyState[plat::kDiKeyboardStateSize] = {};
  bool keyboardRead = false;
  // A list keeps the address of a node valid while others are added or erased, which the
  // Device_Node pointers passed around here rely on.
  std::list<Device_Node> nodes;  // in creation order
  // Controls the scan has to reset each frame, not owned. A control is entered at its first
  // mapping and stays listed after it is unbound.
  std::vector<Arcade_Control*> bound;
  // When to retry an absent controller: 2 at each scan, 3 once `interval` seconds have passed
  // since the last attempt; other values do not retry.
  int32_t policy = 3;
  double interval = 1.0;
  std::string path;
  std::string errorText;
};

Module g_module;
Arcade_Control g_controls[kArcadePlayers][kArcadeRoleCount];

// Time in seconds, cut to whole milliseconds. With a frequency of 10,000,000 the divisor is
// 10,000, so a count of 123,456,789 gives 12,345 ms, or 12.345. A frequency below 1000 divides by
// 1 instead of 0, and a failing counter gives 0.0.
double Now() {
  int64_t frequency = 0, count = 0;
  if (!plat::QueryPerformanceFrequency(&frequency) || frequency <= 0 ||
      !plat::QueryPerformanceCounter(&count))
    return 0.0;
  // Whole milliseconds, as the reconnect policy counts them.
  return static_cast<double>(count / (frequency / 1000 > 0 ? frequency / 1000 : 1)) / 1000.0;
}

// Formats the module's error text and returns it.
const char* Fail(const char* operation, const char* message, plat::DiResult result = plat::kDiOk) {
  // Longer texts are cut to fit the buffer. The returned pointer refers to the module's own
  // string, so the next failure or a shutdown replaces what it points to. With kDiOk the part
  // after the last colon stays empty.
  char text[512];
  std::snprintf(text, sizeof(text), "Error in Arcade_Control::%s: %s: %s", operation ? operation : "",
                message ? message : "", result == plat::kDiOk ? "" : plat::DiResultText(result));
  g_module.errorText = text;
  return g_module.errorText.c_str();
}

Device_Node* FindNode(const plat::Guid& guid) {
  for (Device_Node& node : g_module.nodes)
    if (node.guid == guid) return &node;
  return nullptr;
}

// Matches by address, not by GUID. Erasing runs the node's destructor, which releases the device,
// and the immediate return avoids stepping an iterator that is no longer valid.
void RemoveNode(Device_Node* node) {
  for (auto it = g_module.nodes.begin(); it != g_module.nodes.end(); ++it) {
    if (&*it == node) {
      g_module.nodes.erase(it);
      return;
    }
  }
}

// Drops one use of the control's controller; the node goes with its last use.
void UnbindController(Arcade_Control* control) {
  // Only a control with bit 1 set holds a use, so unbinding twice does not count down twice. The
  // GUID is needed to find the node and is therefore cleared afterwards. With two controls on one
  // controller the count goes from 2 to 1 and the node stays; the second unbinding removes it.
  if (control->mappingFlags & 2) {
    if (Device_Node* node = FindNode(control->guid)) {
      if (--node->useCount < 1) RemoveNode(node);
    }
  }
  control->mappingFlags &= ~2;
  control->guid = plat::Guid{};
  control->object = 0;
  control->button = -1;
}

// Reads four bytes as a little-endian number, whatever the alignment: E8 03 00 00 gives 1000 and
// FF FF FF FF gives -1.
int32_t Int32At(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<int32_t>(value);
}

// Needs 16 readable bytes. The first three fields are little-endian numbers, so 21 43 65 87
// becomes 0x87654321; the last eight bytes are copied in order.
plat::Guid GuidAt(const uint8_t* bytes) {
  plat::Guid guid;
  guid.data1 = static_cast<uint32_t>(Int32At(bytes));
  guid.data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  guid.data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
  std::memcpy(guid.data4, bytes + 8, 8);
  return guid;
}

const char* Create_Joystick_Device(Device_Node* node, const plat::Guid& guid);

// Opens the interface and the keyboard. A failure leaves what was opened so far in the module, and
// InitCustomPads releases it through ShutdownArcadeControl.
const char* Global_Init(TPlatformWindow* window) {
  // The dictionary's language, made fit to name a folder.
  TEString word;
  ReadLanguageFile("", &word);
  GetCoreDictionaryManager()->SetLanguage(NormaliseLanguage(word.CStr()));
  // The language is set on each call, but the devices are opened once. This return also skips the
  // window assignment, which is why InitCustomPads stores the window itself.
  if (g_module.initialised) return nullptr;
  g_module.window = window;
  plat::DiResult result = plat::DiCreate(0x0800, &g_module.di);
  if (result < 0) return Fail("Global_Init()", "Failed to create DirectInput COM interface object", result);
  result = plat::DiCreateDevice(g_module.di, plat::kGuidSysKeyboard, &g_module.keyboard);
  if (result < 0) {
    // A zero handle keeps the shutdown from releasing a keyboard that was never created.
    g_module.keyboard = 0;
    return Fail("Global_Init()", "Failed to create DirectInput COM interface to main system keyboard",
                result);
  }
  result = plat::DiSetDataFormat(g_module.keyboard, plat::kDiFormatKeyboard);
  if (result < 0) return Fail("Global_Init()", "Failed to set data format for system keyboard", result);
  // Relies on the keyboard and window already stored in the module.
  if (const char* error = Set_Coop_Level(kStartLevel)) return error;
  g_module.initialised = true;
  return nullptr;
}

// Finds or creates the node for a controller and, with `count`, adds one use to it. Controls that
// name the same GUID share a single node and device.
const char* Register_Input_Device(bool count, const plat::Guid& guid) {
  if (!g_module.initialised) return Fail("Register_Input_Device()", "Not globally initialized!");
  Device_Node* node = FindNode(guid);
  if (!node) {
    g_module.nodes.emplace_back();
    node = &g_module.nodes.back();
    node->guid = guid;
    node->created = Now();
    // Null also covers a controller that is not attached: its node stays without a device and the
    // scan tries again. A text means the device could not be set up, and the node is taken out.
    if (Create_Joystick_Device(node, guid)) {
      RemoveNode(node);
      return nullptr;
    }
  }
  node->registered = true;
  if (count) ++node->useCount;
  return nullptr;
}

// Opens a controller and sets it up through a local handle, which moves into the node only after
// the last step. A failure therefore leaves the node without a device. Null alone does not prove
// that the device is open; callers have to look at node->device.
const char* Create_Joystick_Device(Device_Node* node, const plat::Guid& guid) {
  node->Release();
  node->productName.clear();
  // Stamped before the attempt, so an absent controller also waits a full interval until the next
  // try.
  node->lastRelease = Now();
  plat::DiDevice device = 0;
  plat::DiResult result = plat::DiCreateDevice(g_module.di, guid, &device);
  if (result == plat::kDiErrClassNotRegistered || result == plat::kDiErrNotReady)
    return nullptr;  // not attached yet
  if (result < 0) return Fail("Create_Joystick_Device()", "Trying to use invalid input device", result);
  // The handle is not yet in the node, so each failing step has to release it here.
  const auto failed = [device](const char* message, plat::DiResult r) {
    plat::DiReleaseDevice(device);
    return Fail("Create_Joystick_Device()", message, r);
  };
  if ((result = plat::DiSetDataFormat(device, plat::kDiFormatJoystick2)) < 0)
    return failed("Failed to set joystick device format", result);
  if ((result = plat::DiSetCooperativeLevel(device, g_module.window, g_module.coopLevel)) < 0)
    return failed("Failed to set cooperative level on joy-stick device", result);
  // Full deflection becomes 1000, which TestDeviceObject divides by 1000 to get 1.0.
  if ((result = plat::DiSetAxisRange(device, -kAxisRange, kAxisRange)) < 0)
    return failed("Failed to set joy-stick axis property", result);
  int32_t deadZone = kDefaultDeadZone;
  result = plat::DiGetDeadZone(device, &deadZone);
  // A driver without this property is not an error; the default threshold of 500, half of full
  // deflection, applies.
  if (result == plat::kDiErrUnsupported)
    deadZone = kDefaultDeadZone;
  else if (result < 0)
    return failed("Failed to obtain dead-zone property of joy-stick", result);
  int32_t joystickId = -1;
  result = plat::DiGetJoystickId(device, &joystickId);
  if (result == plat::kDiErrUnsupported)
    joystickId = -1;
  else if (result < 0)
    return failed("Failed to obtain dead-zone property of joy-stick", result);
  std::string name;
  result = plat::DiGetProductName(device, &name);
  if (result < 0 && result != plat::kDiErrUnsupported)
    return failed("Failed to obtain dead-zone property of joy-stick", result);
  node->guid = guid;
  node->device = device;
  node->positiveThreshold = deadZone;
  node->negativeThreshold = -deadZone;
  node->joystickId = joystickId;
  node->productName = name;
  return nullptr;
}

// One object of a controller's state: whether it is pressed and how far.
bool TestDeviceObject(int32_t object, int32_t button, const Device_Node& node, float* value) {
  *value = 0.0f;
  const uint8_t* state = node.state;
  // Object 1 is a button, whose high bit tells that it is down. The range check also turns away
  // -1, the value for no button.
  if (object == 1) {
    if (button < 0 || button > 127) return false;
    const bool pressed = (state[kButtonBytesOffset + button] & 0x80) != 0;
    if (pressed) *value = 1.0f;
    return pressed;
  }
  // Half axes come in pairs, even for the positive and odd for the negative half. Object 5 gives
  // (5 - 2) / 2 = 1, so offset 4, negative half; object 16 gives 176 + 4 = 180, positive half. The
  // sliders at offsets 24 to 31 have no object number.
  if (object >= 2 && object <= 37) {
    int32_t offset;
    if (object <= 13)
      offset = 4 * ((object - 2) / 2);
    else if (object <= 25)
      offset = kVelocityOffset + 4 * ((object - 14) / 2);
    else
      offset = kAccelerationOffset + 4 * ((object - 26) / 2);
    const int32_t field = Int32At(state + offset);
    // Value and pressed state are separate: with a threshold of 500 a field of 300 gives 0.3 but
    // is not pressed. The negative half negates in 64 bits, since the lowest int32 has no positive
    // counterpart.
    if (object % 2 == 0) {
      *value = field > 0 ? static_cast<float>(field) / 1000.0f : 0.0f;
      return field > node.positiveThreshold;
    }
    *value = field < 0 ? static_cast<float>(-static_cast<int64_t>(field)) / 1000.0f : 0.0f;
    return field < node.negativeThreshold;
  }
  // Four directions for each of four hats. Object 45 is 7 past 38: hat 1, direction 3, so down,
  // read at offset 36.
  if (object >= 38 && object <= 53) {
    const int32_t hat = (object - 38) / 4;
    const int32_t direction = (object - 38) % 4;  // right, left, up, down
    const uint32_t angle = static_cast<uint32_t>(Int32At(state + kPovOffset + 4 * hat));
    // A centred hat reports 0xFFFF in the low word; without this check it would count as up.
    if ((angle & 0xFFFF) == 0xFFFF) return false;
    bool pressed = false;
    // Angles are hundredths of a degree, clockwise from up. Neighbouring ranges share their end
    // points, so a diagonal presses two directions: 4500 is both right and up, while 4600 is only
    // right.
    switch (direction) {
      case 0:
        pressed = angle >= 4500 && angle <= 13500;
        break;
      case 1:
        pressed = angle >= 22500 && angle <= 31500;
        break;
      case 2:
        // Up lies across the zero point, so it takes two ranges joined by "or".
        pressed = angle < 4501 || angle > 31499;
        break;
      default:
        pressed = angle >= 13500 && angle <= 22500;
        break;
    }
    if (pressed) *value = 1.0f;
    return pressed;
  }
  // Object 0 and numbers above 53 are never pressed.
  return false;
}

// Records the result of a reading of the file; a text ends the reading.
const char* ReadFailure(TEFileStream& file, bool atEnd) {
  // A short count means the file ended; a negative one counts as a read error unless the position
  // has already reached the end.
  if (atEnd || file.GetPosition() >= file.GetSize())
    return Fail("ReadPadConfigFile()", "Unexpected end of file!");
  return Fail("ReadPadConfigFile()", "The file could not be read.");
}

// Lets InitCustomPads tell an absent file, which it accepts, from a damaged one.
bool g_fileMissing = false;
int32_t g_foreignBindings = 0;  // controller bindings of the last read that name no desktop device
std::string g_returned;  // what InitCustomPads hands out; outlives a shutdown

}  // namespace

// --- Operations -------------------------------------------------------------------------

const char* Set_Coop_Level(uint32_t level) {
  if (!g_module.keyboard) return Fail("Set_Coop_Level()", "System keyboard device not available!");
  // DirectInput refuses a new cooperative level while the device is acquired. The next scan
  // acquires the keyboard again.
  plat::DiUnacquire(g_module.keyboard);
  const plat::DiResult result = plat::DiSetCooperativeLevel(g_module.keyboard, g_module.window, level);
  if (result < 0)
    return Fail("Set_Coop_Level()", "Failed to set cooperative level for system keyboard", result);
  // Recorded only on success. Controllers that are already open keep the level they were created
  // with.
  g_module.coopLevel = level;
  return nullptr;
}

const char* Set_Control_Mapping(Arcade_Control* control, int32_t parts, int32_t key, const plat::Guid& guid,
                                int32_t object, int32_t button) {
  if (!control) return Fail("Set_Control_Mapping()", "Internal error!");
  bool listed = false;
  for (Arcade_Control* c : g_module.bound) listed = listed || c == control;
  if (!listed) g_module.bound.push_back(control);
  // With no parts, the whole binding is cleared. Otherwise only the parts named are replaced:
  // setting the key alone leaves an existing controller binding in place.
  if (parts == 0) {
    UnbindController(control);
    control->mappingFlags = 0;
    control->key = 0;
    return nullptr;
  }
  if (parts & 1) {
    control->mappingFlags |= 1;
    control->key = key;
  }
  if (parts & 2) {
    // Rebinding to the same controller only changes the object. Unbinding first would drop the use
    // count, and with a count of 1 it would close the device and open it again.
    const bool same = (control->mappingFlags & 2) && control->guid == guid && FindNode(guid);
    if (!same) {
      UnbindController(control);
      if (Register_Input_Device(true, guid)) return nullptr;  // the object part stays unbound
    }
    control->mappingFlags |= 2;
    control->guid = guid;
    control->object = object;
    control->button = button;
  }
  return nullptr;
}

const char* Read_Config_Memory(Arcade_Control* control, const uint8_t* bytes, int32_t length) {
  if (!control) return Fail("Read_Config_Memory()", "Internal error!");
  // The old binding is cleared before decoding, so a record that fails leaves the control unbound.
  control->readThisFrame = control->pressed = control->pressedLastFrame = false;
  control->value = 0.0f;
  control->mappingFlags &= ~1;
  control->key = 0;
  UnbindController(control);
  if (!bytes || length <= 0) return Fail("Read_Config_Memory()", "Internal error!");
  const uint8_t flags = bytes[0];
  // The controller part starts after the flags and the optional key. With both parts, the key is
  // at 1 to 4, the GUID at 5 to 20, the object at 21 and the button at 22; without a key, the GUID
  // starts at 1.
  int32_t start = 1;
  int32_t key = 0;
  bool fits = true;
  if (flags & 1) {
    fits = length >= 5;
    if (fits) key = Int32At(bytes + 1);
    start = 5;
  }
  plat::Guid guid;
  int32_t object = 0;
  int32_t button = -1;
  if (fits && (flags & 2)) {
    fits = length >= start + 17;
    if (fits) {
      guid = GuidAt(bytes + start);
      object = bytes[start + 16];
      // Only buttons carry an extra byte, so an axis record without a key is 1 + 16 + 1 = 18 bytes
      // long.
      if (object == 1) {
        fits = length >= start + 18;
        if (fits) button = bytes[start + 17];
      }
    }
  }
  // The key indexes a 256-byte state and the button 128 bytes.
  if (fits && (flags & 1) && (key < 0 || key > 255)) fits = false;
  if (fits && object == 1 && button > 127) fits = false;
  if (!fits) return Fail("Read_Config_Memory()", "Could not decode configuration!");
  // Higher flag bits are ignored. Flags of 0 make a valid record that leaves the control unbound.
  int32_t parts = flags & 3;
  // On the desktop, controllers carry the desktop's own instance GUIDs: one
  // of another platform names no device here, so its binding is dropped
  // (the key part stays) rather than bound to nothing.
  if ((parts & 2) && plat::DesktopStarted() && !plat::IsDesktopControllerGuid(guid)) {
    parts &= ~2;
    ++g_foreignBindings;
  }
  return Set_Control_Mapping(control, parts, key, guid, object, button);
}

const char* ReadPadConfigFile(const char* path) {
  g_fileMissing = false;
  g_foreignBindings = 0;
  // Clearing comes before opening, so a missing file does not leave earlier bindings in force.
  for (auto& player : g_controls)
    for (Arcade_Control& control : player) Set_Control_Mapping(&control, 0, 0, plat::Guid{}, 0, -1);
  TEFileStream file;
  if (!path || Failed(file.Open(TEFileStream::kModeRead, path, true))) {
    g_fileMissing = true;
    return Fail("ReadPadConfigFile()", "The system cannot find the file specified.");
  }
  const char* error = nullptr;
  // Records have no index; their order alone assigns them to player and role. The first error
  // stops the reading, and controls read before it keep their new bindings.
  for (int32_t player = 0; player < kArcadePlayers && !error; ++player) {
    for (int32_t role = 0; role < kArcadeRoleCount && !error; ++role) {
      uint8_t lengthBytes[4];
      const int32_t got = file.Read(lengthBytes, 4);
      if (got != 4) {
        error = ReadFailure(file, got >= 0);
        break;
      }
      const int32_t length = Int32At(lengthBytes);
      // No record is longer than its fullest form; a length outside 1 to 23
      // is damage, not a size to read.
      if (length < 1 || length > kLongestRecord) {
        error = Fail("Read_Config_Memory()", "Could not decode configuration!");
        break;
      }
      uint8_t bytes[kLongestRecord];
      const int32_t read = file.Read(bytes, length);
      if (read != length) {
        error = ReadFailure(file, read >= 0);
        break;
      }
      Arcade_Control& control = g_controls[player][role];
      error = Read_Config_Memory(&control, bytes, length);
      if (error) control.errorText.clear();
    }
  }
  // An earlier reading error takes precedence over a failure to close.
  if (Failed(file.Close()) && !error) error = Fail("ReadPadConfigFile()", "The file could not be closed.");
  if (g_foreignBindings > 0)
    DebugPrintf("%s: %d controller binding(s) name devices of another platform; they do not carry over and are "
                "left unbound",
                kDebugWarning, path, static_cast<int>(g_foreignBindings));
  return error;
}

const char* InitCustomPads(TPlatformWindow* window, const char* path) {
  g_module.running = false;
  if (const char* error = Global_Init(window)) {
    // Copied first, because the shutdown clears the text that `error` points to.
    g_returned = error;
    ShutdownArcadeControl();
    return g_returned.c_str();
  }
  g_module.window = window;
  for (auto& player : g_controls)
    for (Arcade_Control& control : player) Set_Control_Mapping(&control, 0, 0, plat::Guid{}, 0, -1);
  g_module.policy = 3;
  g_module.interval = 1.0;
  if (const char* error = ReadPadConfigFile(path)) {
    // A missing file is no failure: the module runs with nothing bound. Other errors return with
    // `running` still false, so the role queries stay at rest.
    if (!g_fileMissing) {
      g_returned = error;
      return g_returned.c_str();
    }
  }
  g_module.path = path ? path : "";
  g_module.running = true;
  return nullptr;
}

const char* Scan_All_Devices() {
  if (!g_module.initialised) return Fail("Scan_All_Devices()", "Not globally initialized!");
  // Moves this frame's answer into pressedLastFrame and drops the cache, so the next
  // ReadControlState evaluates afresh.
  for (Arcade_Control* control : g_module.bound) {
    control->pressedLastFrame = control->pressed;
    control->readThisFrame = false;
  }
  g_module.keyboardRead = false;
  plat::DiResult result = plat::DiAcquire(g_module.keyboard);
  // Losing the keyboard to another program is normal. keyboardRead stays false, so its keys read
  // as up, and the controllers are still scanned.
  if (result == plat::kDiErrInputLost || result == plat::kDiErrNotAcquired ||
      result == plat::kDiErrOtherAppHasPrio) {
    // Skipped this frame.
  } else if (result < 0) {
    return Fail("Scan_Sys_Keyboard()", "Unable to acquire access to main system keyboard", result);
  } else {
    result = plat::DiGetDeviceState(g_module.keyboard, g_module.keyState, plat::kDiKeyboardStateSize);
    if (result < 0) return Fail("Scan_Sys_Keyboard()", "Unable to scan main system keyboard", result);
    g_module.keyboardRead = true;
  }
  // Cleared for all nodes before the first is read, so an early return below does not leave a
  // later node marked with an old state.
  for (Device_Node& node : g_module.nodes) node.stateRead = false;
  const double now = Now();
  for (Device_Node& node : g_module.nodes) {
    if (!node.device) {
      const bool due =
          g_module.policy == 2 || (g_module.policy == 3 && now - node.lastRelease >= g_module.interval);
      if (!due) continue;
      if (const char* error = Create_Joystick_Device(&node, node.guid)) return error;
      // No error and no device means that the controller is still absent.
      if (!node.device) continue;
    }
    plat::DiPoll(node.device);
    result = plat::DiAcquire(node.device);
    // Lost input is acquired once more at once before the controller is skipped for this frame.
    if (result == plat::kDiErrInputLost) result = plat::DiAcquire(node.device);
    if (result == plat::kDiErrUnplugged) {
      // Gone: the reconnect policy creates it again once it is back.
      node.Release();
      node.lastRelease = now;
      continue;
    }
    // These are passing conditions: the device stays open and is tried again at the next scan.
    if (result == plat::kDiErrNotReady || result == plat::kDiErrOtherAppHasPrio ||
        result == plat::kDiErrInputLost)
      continue;
    if (result < 0) return Fail("Scan_All_Devices()", "Failed to acquire joy-stick device", result);
    result = plat::DiGetDeviceState(node.device, node.state, plat::kDiJoystickStateSize);
    if (result == plat::kDiErrNotAcquired || result == plat::kDiErrInputLost ||
        result == plat::kDiErrNotReady || result == plat::kDiErrPending || result == plat::kDiErrInvalidParam)
      continue;
    if (result < 0)
      return Fail("Scan_All_Devices()", "Failed to fetch the state of joy-stick device", result);
    node.stateRead = true;
  }
  return nullptr;
}

bool ReadControlState(Arcade_Control* control) {
  if (!control) return false;
  // Later callers in the same frame get the cached answer, and control->value still holds the
  // matching amount.
  if (control->readThisFrame) return control->pressed;
  if (!g_module.initialised || control->destroyed || control->mappingFlags < 1 || control->mappingFlags > 3)
    return false;
  control->value = 0.0f;
  control->pressed = false;
  // A held key wins and gives 1.0 without looking at the controller. If the key is up or the
  // keyboard was not read, a control with both parts falls through to its controller object.
  if ((control->mappingFlags & 1) && g_module.keyboardRead && control->key >= 0 && control->key <= 255 &&
      (g_module.keyState[control->key] & 0x80)) {
    control->pressed = true;
    control->value = 1.0f;
  } else if (control->mappingFlags & 2) {
    const Device_Node* node = FindNode(control->guid);
    // A missing node, an absent device or a failed read leaves the control unpressed with value 0.
    if (node && node->device && node->stateRead)
      control->pressed = TestDeviceObject(control->object, control->button, *node, &control->value);
  }
  control->readThisFrame = true;
  return control->pressed;
}

float GetCustomAxis(int32_t player, int32_t positiveRole, int32_t negativeRole) {
  if (!g_module.running || player < 0 || player > 1) return 0.0f;
  Arcade_Control* positive = GetArcadeControl(player, positiveRole);
  Arcade_Control* negative = GetArcadeControl(player, negativeRole);
  if (!positive || !negative) return 0.0f;
  // The pressed result is ignored on purpose of range: values below the threshold count too. A
  // positive value of 0.3 returns 0.3 whatever the other side does; 0 against 0.6 returns -0.6.
  ReadControlState(positive);
  if (positive->value > 0.0f) return positive->value;
  ReadControlState(negative);
  return -negative->value;
}

bool IsCustomRolePressed(int32_t player, int32_t role) {
  if (!g_module.running || player < 0 || player > 1) return false;
  // A role out of range gives a null control, which ReadControlState answers with false.
  return ReadControlState(GetArcadeControl(player, role));
}

void ShutdownArcadeControl() {
  // Controllers and keyboard are released before the interface that created them. Handles are set
  // to 0 on the way, so the function can be called again or after a partial start.
  g_module.nodes.clear();
  if (g_module.keyboard) {
    plat::DiUnacquire(g_module.keyboard);
    plat::DiReleaseDevice(g_module.keyboard);
    g_module.keyboard = 0;
  }
  if (g_module.di) plat::DiReleaseInterface(g_module.di);
  g_module.di = 0;
  g_module.errorText.clear();
  g_module.initialised = false;
  g_module.running = false;
  g_module.keyboardRead = false;
  g_module.coopLevel = kStartLevel;
  // Controls keep their recorded mapping; without nodes none reads as pressed.
  for (auto& player : g_controls)
    for (Arcade_Control& control : player) {
      // The nodes and their use counts are gone. A bit left set would make a later
      // UnbindController count down a use that this control does not hold.
      control.mappingFlags &= ~2;
      control.readThisFrame = control.pressed = false;
      control.value = 0.0f;
    }
}

Arcade_Control* GetArcadeControl(int32_t player, int32_t role) {
  if (player < 0 || player >= kArcadePlayers || role < 0 || role >= kArcadeRoleCount) return nullptr;
  return &g_controls[player][role];
}

bool IsArcadeControlRunning() { return g_module.running; }

// Includes controllers that are mapped but not attached at the moment.
int32_t ArcadeDeviceCount() { return static_cast<int32_t>(g_module.nodes.size()); }
