// Scripted input for unattended runs: keyboard, mouse and pad events fed
// through the input stand-in (Input.h) at given frames, as the desktop back
// end feeds real ones, so that a run can press through the program like a
// player. A script is text, one event a line:
//
//   FRAME DEVICE CONTROL VALUE
//
// FRAME: the event is fed once that many frames were shown (0: before the
// first), 0 to 1000000000. Lines need not be in frame order; events of one
// frame are fed in line order. "#" starts a comment; blank lines are skipped.
// DEVICE and CONTROL (letter case ignored):
//   key    a key by name ("Enter", "Escape", "Space", "Tab", "Backspace",
//          "Up", "Down", "Left", "Right", "LeftShift", "LeftControl",
//          "LeftAlt", "A" to "Z", "0" to "9", "F1" to "F12") or its
//          DirectInput code (decimal or "0x.."); VALUE 1 down, 0 up. The key
//          reaches the DirectInput keyboards and, as its virtual key, the
//          focus window (WM_KEYDOWN / WM_KEYUP).
//   mouse  "x", "y", "wheel": a relative move (wheel in notches of 120);
//          "left", "right", "middle": VALUE 1 down, 0 up.
//   pad, pad0 to pad3 (pad is pad0): an XInput pad, connected by its first
//          event; buttons "a", "b", "x", "y", "start", "back", "lb", "rb",
//          "ls", "rs", "up", "down", "left", "right" (1 down, 0 up); sticks
//          "lx", "ly", "rx", "ry" (-32768 to 32767); triggers "lt", "rt"
//          (0 to 255); "connect" (1 plugged in, 0 pulled out).
//   cursor the pointer placed at once: CONTROL is X, VALUE is Y, pixels of
//          the focus window's client area (0 to 100000), as a player points
//          at a menu's button before clicking it ("mouse left").
// VALUE: a decimal integer (a leading "-" allowed) in the control's range.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Input.h"

namespace plat {

struct InputScriptEntry {
  enum Device : uint8_t { kKey, kMouse, kPad, kCursor };
  int64_t frame = 0;
  Device device = kKey;
  uint8_t user = 0;      // pads
  uint32_t control = 0;  // key: DirectInput code; mouse: item offset; pad: button bit, else a kPad* below;
                         // cursor: X
  int32_t value = 0;
};

// Pad controls that are not button bits.
constexpr uint32_t kPadLeftX = 0x10000, kPadLeftY = 0x10001, kPadRightX = 0x10002, kPadRightY = 0x10003,
                   kPadLeftTrigger = 0x10004, kPadRightTrigger = 0x10005, kPadConnect = 0x10006;

// The events of a script; false with the number of the first line not
// understood (1 for the first line) in *badLine.
bool ParseInputScript(std::string_view text, std::vector<InputScriptEntry>* out, int32_t* badLine);

// Feeds a script's events as the frames go by.
class InputScriptPlayer {
 public:
  explicit InputScriptPlayer(std::vector<InputScriptEntry> entries);
  // Feeds every event not fed yet whose frame is at most `framesShown`.
  void Feed(int64_t framesShown);
  bool Finished() const { return next_ >= entries_.size(); }

 private:
  void Apply(const InputScriptEntry& entry);

  std::vector<InputScriptEntry> entries_;
  size_t next_ = 0;
  XInputGamepadState pads_[kXInputUsers];
  bool connected_[kXInputUsers] = {};
};

}  // namespace plat
