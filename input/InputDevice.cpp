/*
 * Keeps the state of a keyboard, a mouse and pads as fixed records that outside code fills and
 * reads through pointers. The first Update of a device puts pointers to its records into the
 * control lists, which are empty until then. Presses and releases go through ApplyButtonState,
 * which moves a button between the held and released lists; the released list grows until
 * ClearReleased empties it. Pads also keep timed rumble requests per channel, merged when added
 * and aged by Update.
 */
#include "input/InputDevice.h"

#include <algorithm>

namespace {

// Counted unsigned so that wrapping is defined; 0 (covered) and -1 are never
// handed out.
uint32_t g_nextRumbleId = 1;

// After 0xFFFFFFFE is handed out the counter stands at 0xFFFFFFFF, so the next call returns 1
// again.
int32_t TakeRumbleId() {
  uint32_t id = g_nextRumbleId;
  if (id == 0 || id == 0xFFFFFFFFu) id = 1;
  g_nextRumbleId = id + 1;
  return static_cast<int32_t>(id);
}

// Virtual keys of the button list, in registration order.
constexpr int32_t kRegisteredKeys[TKeyboard::kRegisteredKeyCount] = {
    0x1B, 0x6D, 0xA4, 0xA5, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x41, 0x42,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52,
    0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x0D, 0xA2, 0xA3, 0xA0, 0xA1, 0x20, 0x70, 0x71,
    0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x26, 0x28, 0x25, 0x27, 0x2D, 0x24,
    0x2E, 0x23, 0x13, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6B, 0x08};

}  // namespace

void SetNextRumbleId(uint32_t next) { g_nextRumbleId = next; }

// --- TInputDevice -------------------------------------------------------------

TInputDevice::~TInputDevice() = default;

// Registration waits for this call because RegisterControls is virtual and a base constructor
// could not reach the subclass version. The flag keeps a second call from listing every control
// twice.
void TInputDevice::Update(float) {
  if (registered_) return;
  RegisterControls();
  registered_ = true;
}

void TInputDevice::ApplyButtonState(TInputButton& button, bool pressed) {
  // A repeated state stops here, so a button held over many frames has one entry in the held list
  // and keeps its held time.
  if (button.pressed == pressed) return;
  ++stateChanges_;
  if (!pressed) {
    // The held time is left as it stands, so readers of the released list can still see it until
    // ClearReleased.
    MoveToReleased(&button);
    button.pressed = false;
  } else {
    button.heldSeconds = 0.0f;
    held_.push_back(&button);
    button.pressed = true;
  }
}

void TInputDevice::MoveToReleased(TInputButton* button) {
  auto at = std::find(held_.begin(), held_.end(), button);
  if (at != held_.end()) held_.erase(at);
  released_.push_back(button);
}

void TInputDevice::ClearReleased() {
  for (TInputButton* button : released_) button->heldSeconds = 0.0f;
  released_.clear();
}

// --- TKeyboard ----------------------------------------------------------------

TKeyboard::TKeyboard() : keys_(new TInputButton[kKeyCount]) {
  maskBits_ = kDeviceMaskKeyboard;
  for (int32_t i = 0; i < kKeyCount; ++i) keys_[i].code = i;
}

TKeyboard::~TKeyboard() = default;

TInputButton* TKeyboard::Key(int32_t code) { return code >= 0 && code < kKeyCount ? &keys_[code] : nullptr; }

const TInputButton* TKeyboard::Key(int32_t code) const {
  return code >= 0 && code < kKeyCount ? &keys_[code] : nullptr;
}

void TKeyboard::SetButtonState(TInputButton& button, bool pressed) {
  // The passed record supplies only the code; the state lands in the table entry, whose address is
  // what the lists hold.
  if (TInputButton* key = Key(button.code)) ApplyButtonState(*key, pressed);
}

void TKeyboard::SetKeyState(int32_t code, bool pressed) {
  if (TInputButton* key = Key(code)) {
    ApplyButtonState(*key, pressed);
    // This empties the whole released list, including releases of other keys not yet read.
    ClearReleased();
  }
}

void TKeyboard::RegisterControls() {
  // Keys outside this list still work through Key and can appear in the held list, but not in
  // Buttons.
  for (int32_t code : kRegisteredKeys) buttons_.push_back(&keys_[code]);
}

int32_t GetModifierMask(const TKeyboard* keyboard) {
  if (!keyboard) return 0;
  // Left Shift with right Ctrl gives 1 | 4 = 5; both Shift keys together still give 1.
  return (keyboard->IsShiftDown() ? 1 : 0) | (keyboard->IsAltDown() ? 2 : 0) |
         (keyboard->IsCtrlDown() ? 4 : 0);
}

// --- TIMouse --------------------------------------------------------------------

TIMouse::TIMouse() {
  maskBits_ = kDeviceMaskMouse;
  for (int32_t i = 0; i < 8; ++i) buttons8_[i].code = kCodeMouseButton1 + i;
  wheelForward_.code = kCodeMouseWheelForward;
  wheelBack_.code = kCodeMouseWheelBack;
  cursor_.code = kCodeMouseCursor;
}

TInputButton* TIMouse::Button(int32_t code) {
  if (code >= kCodeMouseButton1 && code <= kCodeMouseButton8) return &buttons8_[code - kCodeMouseButton1];
  if (code == kCodeMouseWheelForward) return &wheelForward_;
  if (code == kCodeMouseWheelBack) return &wheelBack_;
  return nullptr;
}

void TIMouse::SetCursor(float x, float y, float width, float height) {
  cursor_.x = x;
  cursor_.y = y;
  // In an 800 by 600 area, (400, 150) becomes (0.5, 0.25), while x = 900 gives 1.125 and turns
  // both coordinates to -1. The edges 0 and 1 count as inside.
  const float nx = x / width;
  const float ny = y / height;
  // Written so that NaN (an empty area) also counts as outside.
  if (!(nx >= 0.0f && nx <= 1.0f && ny >= 0.0f && ny <= 1.0f)) {
    normalisedX_ = -1.0f;
    normalisedY_ = -1.0f;
  } else {
    normalisedX_ = nx;
    normalisedY_ = ny;
  }
}

void TIMouse::RegisterControls() {
  for (TInputButton& button : buttons8_) buttons_.push_back(&button);
  buttons_.push_back(&wheelForward_);
  buttons_.push_back(&wheelBack_);
  sticks_.push_back(&movement_);
  sticks_.push_back(&cursor_);
}

// --- TGamepad ---------------------------------------------------------------------

TGamepad::TGamepad() {
  maskBits_ = kDeviceMaskPad;
  leftStick_.code = kCodePadLeftStick;
  rightStick_.code = kCodePadRightStick;
  leftTrigger_.code = kCodePadLeftTrigger;
  rightTrigger_.code = kCodePadRightTrigger;
  // Each trigger has two records under one code: the analogue value and this button. The buttons
  // sit in slots 0 and 1, ahead of the run of codes from 252.
  buttons16_[0].code = kCodePadLeftTrigger;
  buttons16_[1].code = kCodePadRightTrigger;
  for (int32_t i = 0; i < 14; ++i) buttons16_[2 + i].code = kCodePadDpadLeft + i;
}

TInputButton* TGamepad::Button(int32_t code) {
  if (code == kCodePadLeftTrigger) return &buttons16_[0];
  if (code == kCodePadRightTrigger) return &buttons16_[1];
  // Code 256 lands in slot 2 + 256 - 252 = 6. The stick codes 266 and 267 fall through to null.
  if (code >= kCodePadDpadLeft && code <= kCodePadRightStickClick)
    return &buttons16_[2 + code - kCodePadDpadLeft];
  return nullptr;
}

void TGamepad::RegisterControls() {
  sticks_.push_back(&leftStick_);
  sticks_.push_back(&rightStick_);
  triggers_.push_back(&leftTrigger_);
  triggers_.push_back(&rightTrigger_);
  // The trigger buttons go last, so positions in Buttons differ from slots in the array.
  for (int32_t i = 2; i < kButtonCount; ++i) buttons_.push_back(&buttons16_[i]);
  buttons_.push_back(&buttons16_[0]);
  buttons_.push_back(&buttons16_[1]);
}

void TGamepad::Update(float elapsedSeconds) {
  if (!registered_) TInputDevice::Update(elapsedSeconds);
  // While rumble is off, entries are not aged and keep their remaining time for when it is turned
  // on again.
  if (!rumbleEnabled_) return;
  for (int32_t channel = 0; channel < 2; ++channel)
    if (!rumble_[channel].empty()) TickRumble(channel, elapsedSeconds);
}

int32_t TGamepad::AddRumble(int32_t channel, float strength, float seconds) {
  if (channel != 0 && channel != 1) return 0;
  std::vector<TRumbleEntry>& entries = rumble_[channel];
  for (TRumbleEntry& entry : entries) {
    if (entry.isLong) continue;
    // With an entry of 0.5 for 0.3 s, a request of 0.8 for 0.4 s takes it over under the same id,
    // and 0.2 for 0.1 s returns 0. A request of 0.8 for 0.1 s is stronger but shorter, so it
    // settles nothing here and the search goes on. An equal request returns the existing id.
    if (strength >= entry.strength && seconds >= entry.secondsLeft) {
      entry.strength = strength;
      entry.secondsLeft = seconds;
      return entry.id;
    }
    if (strength <= entry.strength && seconds <= entry.secondsLeft) return 0;
  }
  TRumbleEntry entry;
  entry.id = TakeRumbleId();
  entry.strength = strength;
  entry.secondsLeft = seconds;
  // Decided from the requested time and not revised as it runs down: a 0.6 s entry with 0.2 s left
  // is still skipped by the merge.
  entry.isLong = seconds > 0.5f;
  entries.push_back(entry);
  return entry.id;
}

float TGamepad::GetRumbleStrength(int32_t channel) const {
  if (channel != 0 && channel != 1) return 0.0f;
  float strongest = 0.0f;
  // Overlapping entries do not add up: 0.3 and 0.7 give 0.7, and an empty channel gives 0.
  for (const TRumbleEntry& entry : rumble_[channel]) strongest = std::max(strongest, entry.strength);
  return strongest;
}

void TGamepad::TickRumble(int32_t channel, float elapsedSeconds) {
  if (channel != 0 && channel != 1) return;
  std::vector<TRumbleEntry>& entries = rumble_[channel];
  // The index advances only when an entry stays, because erasing moves the next one into the same
  // position.
  for (size_t i = 0; i < entries.size();) {
    entries[i].secondsLeft -= elapsedSeconds;
    if (entries[i].secondsLeft <= 0.0f)
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}
