/*
 * Feeds mouse, keyboard and pad input from DirectInput into the button and axis events of the
 * input manager. Initialize opens the interface, builds the action format, scans for pads and then
 * adds the system devices; Update polls them in turn. Pads arrive by two paths: action-mapped pads
 * deliver buffered items tagged with an action number, while custom pads are computed from the
 * control states kept by the arcade module. Both paths end in UpdatePad, which applies the rest
 * zone and the loss of focus to the sticks.
 */
#include "input/DXInputManager.h"

#include <cmath>
#include <cstring>

#include "input/ArcadeControl.h"
#include "platform/Window.h"

namespace {

int32_t g_liveManagers = 0;

// A device queues up to 16 changes and one poll takes at most 10, so a burst can spread over more
// than one frame.
constexpr uint32_t kBufferItems = 16;
constexpr uint32_t kReadItems = 10;
constexpr uint32_t kLevelBackground = plat::kDiSclNonExclusive | plat::kDiSclBackground;  // 0x0A
constexpr uint32_t kLevelExclusive =
    plat::kDiSclExclusive | plat::kDiSclForeground | plat::kDiSclNoWinKey;  // 0x15
constexpr uint32_t kLevelForeground =
    plat::kDiSclNonExclusive | plat::kDiSclForeground | plat::kDiSclNoWinKey;  // 0x16

// The first number of a row is the one ReadActionMapPad switches on, so the two must change
// together. Rows may share a number: CameraLR and CameraUD appear twice with different semantics
// and drive the same stick axis.
constexpr TDIAction kActions[TPCDXInputManager::kActionCount] = {
    {1, 0x0B008201, "MoveLR"},         {2, 0x0B010202, "MoveUD"},       {3, 0xFF00C202, "CameraLR"},
    {4, 0xFF014202, "CameraUD"},       {5, 0xFF004400, "ButtonA"},      {6, 0xFF004401, "ButtonB"},
    {7, 0xFF004402, "ButtonX"},        {8, 0xFF004403, "ButtonY"},      {9, 0xFF004404, "LeftShoulder"},
    {10, 0xFF004405, "RightShoulder"}, {11, 0xFF004406, "LeftTrigger"}, {12, 0xFF004407, "RightTrigger"},
    {13, 0xFF004408, "ButtonBack"},    {14, 0xFF004409, "ButtonStart"}, {16, 0xFF00440A, "ButtonLStick"},
    {17, 0xFF00440B, "ButtonRStick"},  {15, 0xFF004601, "Pad"},         {3, 0xFF01C201, "CameraLR"},
    {4, 0xFF024201, "CameraUD"}};

// Writes the low byte first, whatever the alignment: 1000 becomes E8 03 00 00.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes 16 bytes: the first three fields with their low byte first, the last eight bytes in
// order.
void PutGuid(uint8_t* at, const plat::Guid& guid) {
  Put32(at, guid.data1);
  at[4] = static_cast<uint8_t>(guid.data2);
  at[5] = static_cast<uint8_t>(guid.data2 >> 8);
  at[6] = static_cast<uint8_t>(guid.data3);
  at[7] = static_cast<uint8_t>(guid.data3 >> 8);
  std::memcpy(at + 8, guid.data4, 8);
}

// Hexadecimal digits after `tag` in `text`; 0 when absent or unreadable.
uint32_t HexAfter(const std::string& text, const char* tag) {
  // Takes the first occurrence of the tag and stops at the first character that is no hex digit or
  // after eight digits. "VID_12AB&" with the tag "VID_" gives 0x12AB.
  const size_t at = text.find(tag);
  if (at == std::string::npos) return 0;
  uint32_t value = 0;
  size_t i = at + std::strlen(tag);
  for (int digits = 0; i < text.size() && digits < 8; ++i, ++digits) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    value = (value << 4) | digit;
  }
  return value;
}

// A strength as force: times 10000, truncated, pinned to the nominal range.
int32_t ForceOf(float strength) {
  // Written as "not above 0" so that a NaN also gives 0. The upper limit is tested before the
  // conversion, which keeps the cast in range: 0.25 gives 2500 and 1.7 gives 10000.
  const float force = strength * 10000.0f;
  if (!(force > 0.0f)) return 0;
  return force >= 10000.0f ? 10000 : static_cast<int32_t>(force);
}

// Sticks near rest read as rest.
float Settle(float value) { return value > -0.1f && value < 0.1f ? 0.0f : value; }

}  // namespace

// The program's own action-map GUID; fixed for ever.
const plat::Guid TPCDXInputManager::kActionMapGuid = {
    0x5A3C7E21, 0x9B4D, 0x4F10, {0x8E, 0x2A, 0x61, 0xC7, 0x3D, 0x90, 0xB5, 0x14}};

// Maps a DirectInput key code to a Windows virtual key in three steps: keys that depend on the
// layout are asked of the platform, one run is computed, and the rest come from a table. 0xFFFF
// means there is no such key.
uint32_t ScanCodeToVirtualKey(uint32_t code) {
  // Digits, letters and their neighbours move with the keyboard layout, so a fixed table would be
  // wrong for some users.
  if ((code >= 2 && code <= 13) || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
      (code >= 44 && code <= 50)) {
    const uint32_t key = plat::MapScanCodeToVirtualKey(code);
    return key == 0 ? 0xFFFF : key;
  }
  // F1 to F10 are consecutive in both numberings: 59 gives 0x70 and 68 gives 0x79.
  if (code >= 59 && code <= 68) return 0x70 + (code - 59);
  static constexpr struct {
    uint16_t code;
    uint16_t key;
  } kTable[] = {{1, 0x1B},   {14, 0x08},  {15, 0x09},  {26, 0xDB},  {27, 0xDD},  {28, 0x0D},  {29, 0xA2},
                {39, 0xBA},  {40, 0xDE},  {41, 0xC0},  {42, 0xA0},  {43, 0x2F},  {51, 0xBC},  {52, 0xBE},
                {53, 0xBF},  {54, 0xA1},  {55, 0x6A},  {56, 0xA4},  {57, 0x20},  {58, 0x14},  {69, 0x90},
                {70, 0x91},  {71, 0x67},  {72, 0x68},  {73, 0x69},  {74, 0x6D},  {75, 0x64},  {76, 0x65},
                {77, 0x66},  {78, 0x6B},  {79, 0x61},  {80, 0x62},  {81, 0x63},  {82, 0x60},  {83, 0x6E},
                {86, 0xE2},  {87, 0x7A},  {88, 0x7B},  {100, 0x7C}, {101, 0x7D}, {102, 0x7E}, {141, 0x3D},
                {156, 0x0D}, {157, 0xA3}, {181, 0x6F}, {183, 0x2A}, {184, 0xA5}, {197, 0x13}, {199, 0x24},
                {200, 0x26}, {201, 0x21}, {203, 0x25}, {205, 0x27}, {207, 0x23}, {208, 0x28}, {209, 0x22},
                {210, 0x2D}, {211, 0x2E}, {219, 0x5B}, {220, 0x5C}};
  // Different codes may share a key: 28 and 156, the two Enter keys, both give 0x0D.
  for (const auto& entry : kTable)
    if (entry.code == code) return entry.key;
  return 0xFFFF;
}

// Splits the circle into eight sectors of 45 degrees, each centred on its direction, with -1 for
// up and for left. The angle is in hundredths of a degree. The caller has to filter out a centred
// hat first, since its large value would come out as up.
void PovToDirection(uint32_t angle, int32_t* vertical, int32_t* horizontal) {
  static constexpr struct {
    uint32_t below;
    int8_t vertical;
    int8_t horizontal;
  } kSectors[] = {{2250, -1, 0}, {6750, -1, 1},  {11250, 0, 1},  {15750, 1, 1},
                  {20250, 1, 0}, {24750, 1, -1}, {29250, 0, -1}, {33750, -1, -1}};
  int32_t v = -1, h = 0;  // 33750 and above: north again
  // The limits ascend, so the first one above the angle decides. 4500 is not below 2250 but is
  // below 6750, giving up and right; 35000 passes all limits and keeps the starting value, up.
  for (const auto& sector : kSectors) {
    if (angle < sector.below) {
      v = sector.vertical;
      h = sector.horizontal;
      break;
    }
  }
  if (vertical) *vertical = v;
  if (horizontal) *horizontal = h;
}

// Tells whether a product is also served by XInput, whose devices carry "IG_" in their plug and
// play ID. The ID list is fetched anew on each call.
bool IsXInputDevice(const plat::Guid& product) {
  for (const std::string& id : plat::WmiPnpDeviceIds()) {
    if (id.find("IG_") == std::string::npos) continue;
    const uint32_t vid = HexAfter(id, "VID_");
    const uint32_t pid = HexAfter(id, "PID_");
    // The first field of a DirectInput product GUID holds the product ID in the high half and the
    // vendor ID in the low half: vendor 0x12AB and product 0x3456 compare as 0x345612AB.
    if (((pid << 16) | (vid & 0xFFFF)) == product.data1) return true;
  }
  return false;
}

// --- TDInputGamepad -----------------------------------------------------------------

TDInputGamepad::TDInputGamepad(plat::DiDevice device, const plat::Guid& instance) : instance_(instance) {
  // The pad takes over the device handle and releases it in its destructor; the creator must not
  // release it as well.
  nativeHandle_ = static_cast<intptr_t>(device);
}

// The effect was created on the device, so it is stopped and released before the device goes.
TDInputGamepad::~TDInputGamepad() {
  if (effect_) {
    plat::DiStopEffect(effect_);
    plat::DiReleaseEffect(effect_);
  }
  if (GetDevice()) {
    plat::DiUnacquire(GetDevice());
    plat::DiReleaseDevice(GetDevice());
  }
}

void TDInputGamepad::CreateRumbleEffect() {
  // A second call keeps the existing effect instead of creating another over it.
  if (effect_) return;
  if (plat::DiCreateConstantForce(GetDevice(), &effect_) < 0) {
    // A pad without force feedback simply has no effect; Update then skips the rumble and the pad
    // works otherwise.
    effect_ = 0;
    return;
  }
  // Started once and left running; from then on Update only changes its forces.
  plat::DiStartEffect(effect_);
}

void TDInputGamepad::Update(float elapsedSeconds) {
  TGamepad::Update(elapsedSeconds);
  if (!effect_) return;
  // With rumble switched off, zero forces are still sent; skipping the call would leave the last
  // force running.
  const int32_t low = rumbleEnabled_ ? ForceOf(GetRumbleStrength(0)) : 0;
  const int32_t high = rumbleEnabled_ ? ForceOf(GetRumbleStrength(1)) : 0;
  // The two strengths act as the components of one force, and the magnitude is the length of that
  // vector: 3000 and 4000 give 5000.
  const double magnitude = std::sqrt(static_cast<double>(low) * low + static_cast<double>(high) * high);
  plat::DiSetEffect(effect_, low, high, static_cast<int32_t>(magnitude));
}

// --- TPCDXInputManager ------------------------------------------------------------------

TPCDXInputManager::TPCDXInputManager() { ++g_liveManagers; }

// The manager's references to the devices are dropped while the objects still exist. Clearing the
// lists then releases the pad handles, and the interface goes after the devices created from it.
TPCDXInputManager::~TPCDXInputManager() {
  for (TDInputGamepad& pad : pads_) RemoveDevice(&pad);
  for (TCustomDIGamepad& pad : customPads_) RemoveDevice(&pad);
  RemoveDevice(&mouse_);
  RemoveDevice(&keyboard_);
  pads_.clear();
  customPads_.clear();
  if (mouseDevice_) plat::DiReleaseDevice(mouseDevice_);
  if (keyboardDevice_) plat::DiReleaseDevice(keyboardDevice_);
  if (di_) plat::DiReleaseInterface(di_);
  ShutdownArcadeControl();
  --g_liveManagers;
}

int32_t TPCDXInputManager::LiveCount() { return g_liveManagers; }

const TDIAction* TPCDXInputManager::Actions() { return kActions; }

// Lays out the DirectInput action format byte by byte at fixed offsets, so the result does not
// depend on the size of pointers or on padding.
void TPCDXInputManager::BuildActionFormat() {
  uint8_t* f = actionFormat_;
  // Fields not written below have to read as 0.
  std::memset(f, 0, sizeof(actionFormat_));
  Put32(f + 0, plat::kDiActionFormatSize);
  Put32(f + 4, 40);  // one action
  // Size of the action data, four bytes for each action.
  Put32(f + 8, kActionCount * 4);
  Put32(f + 12, kActionCount);
  // f + 16: the action array's address, which has no stored form.
  PutGuid(f + 20, kActionMapGuid);
  Put32(f + 36, kGenre);
  Put32(f + 40, kBufferItems);
  // Axis range of the mapped actions, -100 to 100. ReadActionMapPad multiplies by 0.01 on the
  // strength of it, so the two must change together.
  Put32(f + 44, static_cast<uint32_t>(-100));
  Put32(f + 48, 100);
  // f + 52 instance handle, f + 56 time stamp (8), f + 64 CRC: 0.
  std::memcpy(f + 68, "Vorthane", 8);
}

// Opens the mouse or the keyboard ready for buffered reading. Returns a handle that the caller
// owns, or 0 with nothing left open.
plat::DiDevice TPCDXInputManager::CreateSystemDevice(const plat::Guid& instance, int32_t format,
                                                     uint32_t level) {
  plat::DiDevice device = 0;
  if (plat::DiCreateDevice(di_, instance, &device) < 0) return 0;
  const bool formatted = plat::DiSetDataFormat(device, format) >= 0;
  const bool levelled = plat::DiSetCooperativeLevel(device, window_, level) >= 0;
  // DirectInput has no buffer by default, and DiGetDeviceData would then have nothing to deliver.
  // The size can only be set while the device is not acquired.
  plat::DiSetBufferSize(device, kBufferItems);
  if (!formatted || !levelled) {
    plat::DiReleaseDevice(device);
    return 0;
  }
  // The result is not checked: a device that cannot be acquired at this moment is still returned.
  plat::DiAcquire(device);
  return device;
}

HRESULT TPCDXInputManager::Initialize(TPlatformWindow* window, bool withPads, bool withKeyboard) {
  window_ = window;
  // A repeated call only takes over the new window; devices already open are not touched.
  if (di_) return 0;
  const HRESULT result = plat::DiCreate(0x0800, &di_);
  if (result < 0) {
    di_ = 0;
    return result;
  }
  // Has to come before RescanPads, which uses the format to enumerate and map the pads.
  BuildActionFormat();
  if (withPads) {
    // The folder comes from SetCustomPadConfig, which therefore has to be called before Initialize
    // for the mapping file to be read.
    if (!configFolder_.empty()) {
      std::string path = configFolder_;
      // The folder may come with or without its trailing separator; the emptiness check above
      // makes back() valid.
      if (path.back() != '\\') path += '\\';
      path += "GamePadConf.dat";
      InitCustomPads(window, path.c_str());  // a failure leaves the custom pads idle
    }
    RescanPads();
  }
  mouseDevice_ = CreateSystemDevice(plat::kGuidSysMouse, plat::kDiFormatMouse,
                                    IsMouseExclusive() ? kLevelExclusive : kLevelBackground);
  // A mouse or keyboard that fails to open is left out and not reported; the returned result tells
  // only about the interface.
  if (mouseDevice_) AddDevice(&mouse_);
  if (withKeyboard) {
    keyboardDevice_ = CreateSystemDevice(plat::kGuidSysKeyboard, plat::kDiFormatKeyboard,
                                         keyboardExclusive_ ? kLevelForeground : kLevelBackground);
    if (keyboardDevice_) AddDevice(&keyboard_);
  }
  return result;
}

// Only records the choice. The file is read by Initialize, and the custom pads are created at the
// next RescanPads.
void TPCDXInputManager::SetCustomPadConfig(const char* folder, bool player1, bool player2) {
  configFolder_ = folder ? folder : "";
  customPad_[0] = player1;
  customPad_[1] = player2;
}

// Called for each device of the enumeration. Returns true on each path, since false would end the
// enumeration and one unusable device must not hide the rest.
bool TPCDXInputManager::EnumPadCallback(void* context, const plat::DiDeviceInstance& instance) {
  auto* self = static_cast<TPCDXInputManager*>(context);
  if (IsXInputDevice(instance.product)) return true;
  if (instance.type != plat::kDiTypeGamepad && instance.type != plat::kDiTypeJoystick) return true;
  // An instance already in the list is not opened a second time.
  for (const TDInputGamepad& pad : self->pads_)
    if (pad.GetInstance() == instance.instance) return true;
  plat::DiDevice device = 0;
  if (plat::DiCreateDevice(self->di_, instance.instance, &device) < 0) return true;
  // A device that cannot take the action map would deliver items without action numbers, so it is
  // released and passed over.
  if (plat::DiBuildActionMap(device, self->actionFormat_) < 0 ||
      plat::DiSetActionMap(device, self->actionFormat_) < 0) {
    plat::DiReleaseDevice(device);
    return true;
  }
  plat::DiSetBufferSize(device, kBufferItems);
  // From here on the pad owns the handle.
  self->pads_.emplace_back(device, instance.instance);
  return true;
}

// Drops all pads and builds the lists anew, so pointers obtained earlier from GetGamepad,
// DirectInputPad or CustomPad are no longer valid. The pads are taken out of the manager before
// the lists are cleared, while their addresses still hold.
void TPCDXInputManager::RescanPads() {
  for (TDInputGamepad& pad : pads_) RemoveDevice(&pad);
  for (TCustomDIGamepad& pad : customPads_) RemoveDevice(&pad);
  pads_.clear();
  customPads_.clear();
  if (!di_) return;
  plat::DiEnumDevicesBySemantics(di_, actionFormat_, &EnumPadCallback, this);
  // Pads are added only now that the enumeration is over: AddDevice is given their addresses, and
  // the list no longer grows.
  for (TDInputGamepad& pad : pads_) {
    plat::DiSetCooperativeLevel(pad.GetDevice(), window_, kLevelBackground);
    AddDevice(&pad);
    // Without a successful acquire no effect is created, and the pad stays without rumble until
    // the next rescan.
    if (plat::DiAcquire(pad.GetDevice()) >= 0) pad.CreateRumbleEffect();
  }
  if (customPad_[0] || customPad_[1]) {
    Set_Coop_Level(kLevelBackground);  // a failure only leaves a text behind
    // Both are created even if only one player uses a custom pad, so that the index equals the
    // player number GetGamepad passes in. Both are in place before their addresses are handed to
    // AddDevice.
    customPads_.emplace_back(0);
    customPads_.emplace_back(1);
    for (TCustomDIGamepad& pad : customPads_) AddDevice(&pad);
  }
}

TDInputGamepad* TPCDXInputManager::DirectInputPad(int32_t index) {
  return index >= 0 && index < DirectInputPadCount() ? &pads_[static_cast<size_t>(index)] : nullptr;
}

TCustomDIGamepad* TPCDXInputManager::CustomPad(int32_t index) {
  return index >= 0 && index < CustomPadCount() ? &customPads_[static_cast<size_t>(index)] : nullptr;
}

// A player with a custom pad gets that one; the others share out the DirectInput pads in order,
// null when there are too few. If only player 0 has a custom pad, player 1 gets DirectInput pad 0
// and player 2 gets pad 1.
TGamepad* TPCDXInputManager::GetGamepad(int32_t player) {
  if ((player == 0 || player == 1) && customPad_[player]) return CustomPad(player);
  int32_t n = 0;
  // Counts the earlier players who take a DirectInput pad; custom pads exist only for players 0
  // and 1.
  for (int32_t p = 0; p < player; ++p)
    if (p >= 2 || !customPad_[p]) ++n;
  return DirectInputPad(n);
}

void TPCDXInputManager::SetMouseExclusive(bool on) {
  // Compared before the base class stores the new value; afterwards the two would be equal.
  const bool changed = on != IsMouseExclusive();
  TInputManager::SetMouseExclusive(on);
  if (!changed || !mouseDevice_) return;
  // The cooperative level cannot be changed while the device is acquired, hence the release before
  // and the acquire after.
  plat::DiUnacquire(mouseDevice_);
  plat::DiSetCooperativeLevel(mouseDevice_, window_, on ? kLevelExclusive : kLevelBackground);
  plat::DiAcquire(mouseDevice_);
}

void TPCDXInputManager::SetKeyboardExclusive(bool on) {
  // Stored even without a device, because Initialize picks the level from it and PollMouse chooses
  // its cursor coordinates by it.
  keyboardExclusive_ = on;
  if (!keyboardDevice_) return;
  plat::DiUnacquire(keyboardDevice_);
  plat::DiSetCooperativeLevel(keyboardDevice_, window_, on ? kLevelExclusive : kLevelBackground);
  plat::DiAcquire(keyboardDevice_);
}

void TPCDXInputManager::Update(int64_t elapsed, bool active) {
  TInputManager::Update(elapsed, active);
  PollMouse();
  PollKeyboard();
  PollPads();
}

void TPCDXInputManager::PollMouse() {
  if (!mouseDevice_) return;
  const bool active = IsActive();
  // A foreground device is lost when the window loses focus, so it is acquired again here; on one
  // that is already acquired the call has no effect.
  if (active) {
    if (IsMouseExclusive()) plat::DiAcquire(mouseDevice_);
    if (keyboardExclusive_ && keyboardDevice_) plat::DiAcquire(keyboardDevice_);
  }
  plat::DiItem items[kReadItems];
  // On entry the capacity of the array, after the call the number of items delivered.
  uint32_t count = kReadItems;
  if (plat::DiPoll(mouseDevice_) < 0 || plat::DiGetDeviceData(mouseDevice_, items, &count) < 0) return;
  TInputStick& movement = mouse_.Movement();
  // Mouse movement is relative: without the reset, a mouse at rest would seem to keep moving.
  movement.x = movement.y = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const plat::DiItem& item = items[i];
    const int32_t value = static_cast<int32_t>(item.value);
    if (item.offset == plat::kDiMouseX || item.offset == plat::kDiMouseY) {
      // Without focus only movement is dropped. Wheel and button items still pass, so a button
      // released in the meantime does not stay down.
      if (!active) continue;
      (item.offset == plat::kDiMouseX ? movement.x : movement.y) =
          static_cast<float>(value) * mouseSensitivity_;
    } else if (item.offset == plat::kDiMouseZ) {
      // One wheel notch is 120 units. 240 gives two steps forward, -120 one step back, and
      // anything smaller than a notch gives none.
      const int32_t notches = value / 120;
      TInputButton* wheel = mouse_.Button(notches > 0 ? kCodeMouseWheelForward : kCodeMouseWheelBack);
      for (int32_t n = notches > 0 ? notches : -notches; n > 0; --n) {
        // The wheel has no held state, so each notch is sent as a press and a release.
        SetControlState(&mouse_, wheel, true);
        SetControlState(&mouse_, wheel, false);
      }
    } else if (item.offset >= plat::kDiMouseButton0 && item.offset < plat::kDiMouseButton0 + 8) {
      SetControlState(
          &mouse_,
          mouse_.Button(kCodeMouseButton1 + static_cast<int32_t>(item.offset - plat::kDiMouseButton0)),
          (item.value & 0x80) != 0);
    }
  }
  if (!active) return;
  plat::Rect rect;
  // Position and size come from matching areas: with an exclusive keyboard the cursor stays in
  // screen coordinates beside the window's size, otherwise both refer to the client area.
  const bool haveRect =
      keyboardExclusive_ ? plat::GetWindowRect(window_, &rect) : plat::GetClientRect(window_, &rect);
  plat::Point cursor;
  if (!haveRect || !plat::GetCursorPos(&cursor)) return;
  if (!keyboardExclusive_) plat::ScreenToClient(window_, &cursor);
  mouse_.SetCursor(static_cast<float>(cursor.x), static_cast<float>(cursor.y),
                   static_cast<float>(rect.Width()), static_cast<float>(rect.Height()));
}

void TPCDXInputManager::PollKeyboard() {
  if (!keyboardDevice_) return;
  plat::DiItem items[kReadItems];
  uint32_t count = kReadItems;
  if (plat::DiPoll(keyboardDevice_) < 0 || plat::DiGetDeviceData(keyboardDevice_, items, &count) < 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    // For a keyboard, the offset of an item is its DirectInput key code.
    const uint32_t virtualKey = ScanCodeToVirtualKey(items[i].offset);
    if (virtualKey == 0xFFFF) continue;
    TInputButton* key = keyboard_.Key(static_cast<int32_t>(virtualKey));
    if (!key) continue;
    const bool pressed = (items[i].value & 0x80) != 0;
    // Only presses are filtered; a release is always passed on.
    if (pressed && key->pressed) continue;  // a driver's repeat
    // Keeps the key code itself, which tells apart keys that share a virtual key, such as Enter
    // (28) and Enter on the number pad (156).
    key->extra = static_cast<int32_t>(items[i].offset);
    SetControlState(&keyboard_, key, pressed);
  }
}

void TPCDXInputManager::PollPads() {
  if (customPad_[0] || customPad_[1]) {
    // One scan serves both players and has to come before UpdatePad, which reads its results.
    Scan_All_Devices();  // its text only tells what went wrong this frame
    for (TCustomDIGamepad& pad : customPads_) UpdatePad(&pad);
  }
  for (TDInputGamepad& pad : pads_) UpdatePad(&pad);
}

void TPCDXInputManager::UpdatePad(TGamepad* pad) {
  if (!pad->IsEnabled()) return;
  // The kind decides the cast: 2 stands for a pad with an action map, 3 for a custom pad.
  if (pad->GetPadKind() == 2) ReadActionMapPad(static_cast<TDInputGamepad*>(pad));
  if (pad->GetPadKind() == 3) ReadCustomPad(static_cast<TCustomDIGamepad*>(pad));
  const bool active = IsActive();
  // Runs after the reading, so the axis events already sent carried the unsettled values. A stick
  // at 0.05 is stored as 0, one at 0.1 is kept; without focus both sticks rest, while buttons keep
  // their state.
  for (TInputStick* stick : {&pad->LeftStick(), &pad->RightStick()}) {
    stick->x = active ? Settle(stick->x) : 0.0f;
    stick->y = active ? Settle(stick->y) : 0.0f;
  }
}

void TPCDXInputManager::SetPadButton(TGamepad* pad, int32_t code, bool pressed) {
  SetControlState(pad, pad->Button(code), pressed);
}

void TPCDXInputManager::ReadActionMapPad(TDInputGamepad* pad) {
  const plat::DiDevice device = pad->GetDevice();
  // Acquired on each poll, because the device can be lost between frames. On failure the pad keeps
  // its last state.
  if (plat::DiAcquire(device) < 0) return;
  plat::DiPoll(device);
  plat::DiItem items[kReadItems];
  uint32_t count = kReadItems;
  if (plat::DiGetDeviceData(device, items, &count) < 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const plat::DiItem& item = items[i];
    // Any value other than 0 counts as pressed.
    const bool on = item.value != 0;
    switch (item.appData) {
      case 1:
      case 2:
      case 3:
      case 4: {
        // Actions 1 and 2 are the left stick, 3 and 4 the right; odd numbers are x and even ones
        // y. A value of -50 becomes -0.5.
        TInputStick& stick = item.appData <= 2 ? pad->LeftStick() : pad->RightStick();
        (item.appData % 2 == 1 ? stick.x : stick.y) =
            static_cast<float>(static_cast<int32_t>(item.value)) * 0.01f;
        // An item changes one axis, but the event carries both, the other with its last known
        // value.
        DispatchAxisEvent(stick.x, stick.y, stick.code, pad);
        break;
      }
      case 5:
        SetPadButton(pad, kCodePadA, on);
        break;
      case 6:
        SetPadButton(pad, kCodePadB, on);
        break;
      case 7:
        SetPadButton(pad, kCodePadX, on);
        break;
      case 8:
        SetPadButton(pad, kCodePadY, on);
        break;
      case 9:
        SetPadButton(pad, kCodePadLeftShoulder, on);
        break;
      case 10:
        SetPadButton(pad, kCodePadRightShoulder, on);
        break;
      case 11:
        // The trigger is mapped as a button, so its value is only 0 or 1. It is set before the
        // button event, so a handler already sees it.
        pad->LeftTrigger().value = on ? 1.0f : 0.0f;
        SetPadButton(pad, kCodePadLeftTrigger, on);
        break;
      case 12:
        pad->RightTrigger().value = on ? 1.0f : 0.0f;
        SetPadButton(pad, kCodePadRightTrigger, on);
        break;
      case 13:
        SetPadButton(pad, kCodePadBack, on);
        break;
      case 14:
        SetPadButton(pad, kCodePadStart, on);
        break;
      case 16:
        SetPadButton(pad, kCodePadLeftStickClick, on);
        break;
      case 17:
        SetPadButton(pad, kCodePadRightStickClick, on);
        break;
      case 15: {
        int32_t vertical = 0, horizontal = 0;
        // A centred hat leaves both directions at 0, which releases all four buttons below. 4500
        // gives up and right, pressing two and releasing the other two.
        if ((item.value & 0xFFFF) != 0xFFFF) PovToDirection(item.value, &vertical, &horizontal);
        SetPadButton(pad, kCodePadDpadUp, vertical < 0);
        SetPadButton(pad, kCodePadDpadDown, vertical > 0);
        SetPadButton(pad, kCodePadDpadLeft, horizontal < 0);
        SetPadButton(pad, kCodePadDpadRight, horizontal > 0);
        break;
      }
      default:
        break;
    }
  }
}

// Builds the state of a custom pad from its bound roles. Nothing is queued here: the current state
// of each role is read and handed to SetControlState in full on each poll.
void TPCDXInputManager::ReadCustomPad(TCustomDIGamepad* pad) {
  const int32_t player = pad->GetPlayer();
  const struct {
    TInputStick* stick;
    int32_t forward, right, backward, left;
  } sticks[] = {{&pad->LeftStick(), kRoleMoveForward, kRoleMoveRight, kRoleMoveBackward, kRoleMoveLeft},
                {&pad->RightStick(), kRoleSweepForward, kRoleSweepRight, kRoleSweepBackward, kRoleSweepLeft}};
  for (const auto& s : sticks) {
    float x = GetCustomAxis(player, s.right, s.left);
    // Negated because forward is the negative y direction: forward fully pressed gives -1.
    float y = -GetCustomAxis(player, s.forward, s.backward);
    const float lengthSquared = x * x + y * y;
    // Two keys at once would give a vector of length 1.41, so it is scaled back to the unit
    // circle: forward and right become about 0.71 and -0.71. Shorter vectors keep their length.
    if (lengthSquared > 1.0f) {
      const float length = std::sqrt(lengthSquared);
      x /= length;
      y /= length;
    }
    // An axis event is sent only when the new position differs from the stored one.
    if (x != s.stick->x || y != s.stick->y) {
      s.stick->x = x;
      s.stick->y = y;
      DispatchAxisEvent(x, y, s.stick->code, pad);
    }
  }
  const auto role = [player](int32_t r) { return IsCustomRolePressed(player, r); };
  SetPadButton(pad, kCodePadA, role(kRoleButtonA));
  SetPadButton(pad, kCodePadB, role(kRoleButtonB));
  SetPadButton(pad, kCodePadX, role(kRoleButtonX));
  SetPadButton(pad, kCodePadY, role(kRoleButtonY));
  SetPadButton(pad, kCodePadLeftShoulder, role(kRoleLeftShoulder));
  SetPadButton(pad, kCodePadRightShoulder, role(kRoleRightShoulder));
  const bool left = role(kRoleLeftTrigger);
  // Custom triggers are on or off, even when they are bound to an analogue axis.
  pad->LeftTrigger().value = left ? 1.0f : 0.0f;
  SetPadButton(pad, kCodePadLeftTrigger, left);
  const bool right = role(kRoleRightTrigger);
  pad->RightTrigger().value = right ? 1.0f : 0.0f;
  SetPadButton(pad, kCodePadRightTrigger, right);
  SetPadButton(pad, kCodePadBack, role(kRoleBack));
  SetPadButton(pad, kCodePadStart, role(kRoleStart));
  // No role is read for the left stick click, so it is reported as released; the right one follows
  // the camera role.
  SetPadButton(pad, kCodePadLeftStickClick, false);
  SetPadButton(pad, kCodePadRightStickClick, role(kRoleToggleCamera));
  SetPadButton(pad, kCodePadDpadLeft, false);
  SetPadButton(pad, kCodePadDpadRight, false);
  SetPadButton(pad, kCodePadDpadDown, false);
  SetPadButton(pad, kCodePadDpadUp, false);
}
