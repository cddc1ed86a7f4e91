/*
 * Turns a text script of timed input into entries and plays them into the headless input roles as
 * frames pass. ParseInputScript cuts the text into lines and ParseLine checks each one, using
 * KeyCode, MouseControl and PadControl to turn names into control codes. InputScriptPlayer sorts
 * the entries by frame, and each Feed applies those that have come due. Names and ranges are
 * settled while parsing, so Apply narrows values and indexes pads on the strength of those checks.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Window.h"

namespace plat {

namespace {

constexpr int64_t kMaxFrame = 1000000000;
// Small enough that the casts of cursor coordinates to 32 bits in ParseLine lose nothing.
constexpr int64_t kMaxCursor = 100000;

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Goes through unsigned char because std::tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A decimal integer with an optional "-", within [min, max].
bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t* out) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Refuses a lone "-" and holds the number to 11 digits, leading zeros included, so the sum below
  // cannot overflow int64_t.
  if (text.empty() || text.size() > 11) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

// The DirectInput code of a key name, or of a code written as a number.
bool KeyCode(const std::string& name, uint32_t* code) {
  static const struct {
    const char* name;
    uint8_t code;
  } kKeys[] = {{"escape", 0x01},      {"backspace", 0x0E}, {"tab", 0x0F},     {"enter", 0x1C},
               {"leftcontrol", 0x1D}, {"leftshift", 0x2A}, {"leftalt", 0x38}, {"space", 0x39},
               {"up", 0xC8},          {"left", 0xCB},      {"right", 0xCD},   {"down", 0xD0}};
  for (const auto& key : kKeys)
    if (name == key.name) return *code = key.code, true;
  // Codes run on within a row, so row start plus position gives the code: "e" is third in the
  // first row, 0x10 + 2 = 0x12. The terminating zero of each string ends the inner loop.
  static const char kRows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t kRowStarts[3] = {0x10, 0x1E, 0x2C};
  if (name.size() == 1) {
    for (int row = 0; row < 3; ++row)
      for (int i = 0; kRows[row][i]; ++i)
        if (name[0] == kRows[row][i]) return *code = kRowStarts[row] + i, true;
    // A single digit names the key, not a code: "5" gives 0x02 + 4 = 0x06. Code 5 itself has to be
    // written "0x5" or "05".
    if (name[0] >= '1' && name[0] <= '9') return *code = 0x02 + (name[0] - '1'), true;
    if (name[0] == '0') return *code = 0x0B, true;
  }
  int64_t number = 0;
  // f1 to f10 run on from 0x3B, but f11 and f12 start at 0x57: "f10" gives 0x44 and "f12" gives
  // 0x58. A bare "f" has already matched as a letter.
  if (name.size() >= 2 && name[0] == 'f' && ParseInteger(std::string_view(name).substr(1), 1, 12, &number)) {
    *code =
        number <= 10 ? static_cast<uint32_t>(0x3B + number - 1) : static_cast<uint32_t>(0x57 + number - 11);
    return true;
  }
  // Takes one or two hex digits, so the code fits a byte. Upper-case digits work because ParseLine
  // lowers the name first. Zero is refused, as in the decimal form.
  if (name.size() > 2 && name[0] == '0' && name[1] == 'x') {
    uint32_t value = 0;
    for (size_t i = 2; i < name.size(); ++i) {
      const char c = name[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0 || i > 3) return false;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (value == 0) return false;
    return *code = value, true;
  }
  if (ParseInteger(name, 1, 255, &number)) return *code = static_cast<uint32_t>(number), true;
  return false;
}

// The control and the range of its value.
bool MouseControl(const std::string& name, uint32_t* control, int64_t* min, int64_t* max) {
  // Buttons accept 0 or 1, movement and wheel a signed amount. The button offsets follow the
  // movement ones, which is how Apply tells them apart.
  static const struct {
    const char* name;
    uint32_t offset;
    bool button;
  } kControls[] = {{"x", kDiMouseX, false},
                   {"y", kDiMouseY, false},
                   {"wheel", kDiMouseZ, false},
                   {"left", kDiMouseButton0, true},
                   {"right", kDiMouseButton0 + 1, true},
                   {"middle", kDiMouseButton0 + 2, true}};
  for (const auto& c : kControls) {
    if (name != c.name) continue;
    *control = c.offset;
    *min = c.button ? 0 : -1000000;
    *max = c.button ? 1 : 1000000;
    return true;
  }
  return false;
}

// Button controls are single-bit masks that Apply sets or clears in the button word. The axis,
// trigger and connect controls are selectors for Apply, so none of them may equal a button mask.
bool PadControl(const std::string& name, uint32_t* control, int64_t* min, int64_t* max) {
  static const struct {
    const char* name;
    uint32_t control;
  } kButtons[] = {{"up", 0x0001},   {"down", 0x0002}, {"left", 0x0004}, {"right", 0x0008}, {"start", 0x0010},
                  {"back", 0x0020}, {"ls", 0x0040},   {"rs", 0x0080},   {"lb", 0x0100},    {"rb", 0x0200},
                  {"a", 0x1000},    {"b", 0x2000},    {"x", 0x4000},    {"y", 0x8000}};
  for (const auto& b : kButtons)
    if (name == b.name) return *control = b.control, *min = 0, *max = 1, true;
  static const struct {
    const char* name;
    uint32_t control;
    int64_t min, max;
  } kAxes[] = {{"lx", kPadLeftX, -32768, 32767},  {"ly", kPadLeftY, -32768, 32767},
               {"rx", kPadRightX, -32768, 32767}, {"ry", kPadRightY, -32768, 32767},
               {"lt", kPadLeftTrigger, 0, 255},   {"rt", kPadRightTrigger, 0, 255},
               {"connect", kPadConnect, 0, 1}};
  for (const auto& a : kAxes)
    if (name == a.name) return *control = a.control, *min = a.min, *max = a.max, true;
  return false;
}

// Needs exactly four words: frame, device, control and value, as in "120 pad1 lx -32768". For a
// cursor the last two are x and y. Fields are written as they are parsed, so after false the entry
// may be half filled and must be dropped.
bool ParseLine(std::string_view line, InputScriptEntry* entry) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    if (at > start) words.emplace_back(line.substr(start, at - start));
  }
  if (words.size() != 4) return false;
  int64_t frame = 0, value = 0, min = 0, max = 0;
  if (!ParseInteger(words[0], 0, kMaxFrame, &frame)) return false;
  entry->frame = frame;
  const std::string device = Lower(words[1]), control = Lower(words[2]);
  if (device == "key") {
    entry->device = InputScriptEntry::kKey;
    if (!KeyCode(control, &entry->control)) return false;
    min = 0;
    max = 1;
  } else if (device == "mouse") {
    entry->device = InputScriptEntry::kMouse;
    if (!MouseControl(control, &entry->control, &min, &max)) return false;
  } else if (device == "pad" || (device.size() == 4 && device.compare(0, 3, "pad") == 0 && device[3] >= '0' &&
                                 device[3] < static_cast<char>('0' + kXInputUsers))) {
    entry->device = InputScriptEntry::kPad;
    // Plain "pad" is user 0, the same as "pad0".
    entry->user = static_cast<uint8_t>(device == "pad" ? 0 : device[3] - '0');
    if (!PadControl(control, &entry->control, &min, &max)) return false;
  } else if (device == "cursor") {
    entry->device = InputScriptEntry::kCursor;
    int64_t x = 0;
    if (!ParseInteger(words[2], 0, kMaxCursor, &x)) return false;
    entry->control = static_cast<uint32_t>(x);
    max = kMaxCursor;
  } else {
    return false;
  }
  // Checked last because the range depends on the device and control found above.
  if (!ParseInteger(words[3], min, max, &value)) return false;
  entry->value = static_cast<int32_t>(value);
  return true;
}

// The virtual key the focus window hears for a DirectInput code, without the
// side of Shift, Control and Alt (as the desktop back end delivers it).
uint32_t VirtualKeyOf(uint32_t code) {
  // Bit 0x80 of the code marks an extended key, which the lookup expects as an 0xE0 prefix: up,
  // 0xC8, becomes 0xE048.
  const uint32_t scan = code & 0x80 ? 0xE000 | (code & 0x7F) : code;
  const uint32_t key = MapScanCodeToVirtualKey(scan);
  if (key == 0xA0 || key == 0xA1) return 0x10;
  if (key == 0xA2 || key == 0xA3) return 0x11;
  if (key == 0xA4 || key == 0xA5) return 0x12;
  return key;
}

}  // namespace

// All or nothing: the first bad line ends the parse with *out untouched, and its number goes to
// badLine unless that is null. Empty text succeeds with no entries.
bool ParseInputScript(std::string_view text, std::vector<InputScriptEntry>* out, int32_t* badLine) {
  std::vector<InputScriptEntry> entries;
  int32_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counts blank and comment lines too, so badLine is the one-based line of the text.
    ++number;
    // Cut before the blank test, so a line holding just a comment is skipped rather than refused.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    InputScriptEntry entry;
    if (!ParseLine(line, &entry)) {
      if (badLine) *badLine = number;
      return false;
    }
    entries.push_back(entry);
  }
  *out = std::move(entries);
  return true;
}

InputScriptPlayer::InputScriptPlayer(std::vector<InputScriptEntry> entries) : entries_(std::move(entries)) {
  // Stable, so entries of the same frame keep their script order; a press and release in one frame
  // would otherwise be able to swap.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const InputScriptEntry& a, const InputScriptEntry& b) { return a.frame < b.frame; });
}

// Applies every entry due by framesShown, so skipped frames are caught up in one call. next_ only
// moves forward, and an entry is played once even if the same frame is fed again.
void InputScriptPlayer::Feed(int64_t framesShown) {
  while (next_ < entries_.size() && entries_[next_].frame <= framesShown) Apply(entries_[next_++]);
}

void InputScriptPlayer::Apply(const InputScriptEntry& entry) {
  switch (entry.device) {
    case InputScriptEntry::kKey:
      QueueDiKey(static_cast<uint8_t>(entry.control), entry.value != 0);
      // The key also goes to the window as a virtual key; a code that maps to 0 reaches just the
      // queued keyboard input.
      if (const uint32_t key = VirtualKeyOf(entry.control)) DeliverKey(key, entry.value != 0);
      break;
    case InputScriptEntry::kMouse: {
      const bool button = entry.control >= kDiMouseButton0;
      // A pressed button is sent as 0x80. Movement keeps its sign in two's complement: -5 goes out
      // as 0xFFFFFFFB.
      QueueDiMouse(entry.control, button ? (entry.value ? 0x80u : 0u) : static_cast<uint32_t>(entry.value));
      break;
    }
    case InputScriptEntry::kCursor: {
      // Client pixels to the screen's: the focus window's origin added
      // (none without a focus window).
      Point origin{0, 0};
      if (WindowHandle focus = GetFocus()) ScreenToClient(focus, &origin);
      // Screen point (0, 0) in client terms is the negated window origin, hence the subtraction:
      // with the client area at (100, 50), origin is (-100, -50) and script x 10 becomes 110.
      SetCursorPos(static_cast<int32_t>(entry.control) - origin.x, entry.value - origin.y);
      break;
    }
    case InputScriptEntry::kPad: {
      // The player's own copy of the pad: an entry changes one control, but the whole state is
      // sent, so the others must persist here.
      XInputGamepadState& pad = pads_[entry.user];
      if (entry.control == kPadConnect) {
        connected_[entry.user] = entry.value != 0;
        SetXInputConnected(entry.user, connected_[entry.user]);
        // The kept state is sent again on connecting, so controls held before a disconnect are
        // still held afterwards.
        if (connected_[entry.user]) SetXInputPad(entry.user, pad);
        break;
      }
      switch (entry.control) {
        case kPadLeftX:
          pad.thumbLX = static_cast<int16_t>(entry.value);
          break;
        case kPadLeftY:
          pad.thumbLY = static_cast<int16_t>(entry.value);
          break;
        case kPadRightX:
          pad.thumbRX = static_cast<int16_t>(entry.value);
          break;
        case kPadRightY:
          pad.thumbRY = static_cast<int16_t>(entry.value);
          break;
        case kPadLeftTrigger:
          pad.leftTrigger = static_cast<uint8_t>(entry.value);
          break;
        case kPadRightTrigger:
          pad.rightTrigger = static_cast<uint8_t>(entry.value);
          break;
        default:
          // Changes one bit and leaves the other buttons: with 0x1000 held, pressing "b" gives
          // 0x3000, and releasing "a" then leaves 0x2000.
          pad.buttons = static_cast<uint16_t>(entry.value ? (pad.buttons | entry.control)
                                                          : (pad.buttons & ~entry.control));
          break;
      }
      // Any control entry connects the pad first, so a script needs no "connect" line; this also
      // reconnects a pad that an earlier "connect 0" removed.
      if (!connected_[entry.user]) {
        connected_[entry.user] = true;
        SetXInputConnected(entry.user, true);
      }
      SetXInputPad(entry.user, pad);
      break;
    }
  }
}

}  // namespace plat
