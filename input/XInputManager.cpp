/*
 * Polls four XInput users and turns their states into stick, trigger and button changes on this
 * manager's pads. An update runs the shared base step first, then reads the users, rescans where a
 * pad's connection no longer matches, sends the motor speeds and finally applies sticks and
 * buttons. The records of what was read are shared by the process, while the pads and the last
 * applied button words belong to a manager.
 */
#include "input/XInputManager.h"

#include "platform/Input.h"

namespace {

// The last state read of each user, process-wide as the interface is.
struct UserRecord {
  plat::XInputState state;
  bool connected = false;
};
UserRecord g_users[TXInputManager::kUsers];

// The poll walks this table in order, so buttons that change in the same frame raise their events
// in this order, after the two triggers.
constexpr struct {
  uint16_t bit;
  int32_t code;
} kButtonBits[] = {{0x0004, kCodePadDpadLeft},
                   {0x0008, kCodePadDpadRight},
                   {0x0001, kCodePadDpadUp},
                   {0x0002, kCodePadDpadDown},
                   {0x1000, kCodePadA},
                   {0x2000, kCodePadB},
                   {0x4000, kCodePadX},
                   {0x8000, kCodePadY},
                   {0x0100, kCodePadLeftShoulder},
                   {0x0200, kCodePadRightShoulder},
                   {0x0020, kCodePadBack},
                   {0x0010, kCodePadStart},
                   {0x0040, kCodePadLeftStickClick},
                   {0x0080, kCodePadRightStickClick}};

// The trigger buttons' bits beside the XInput button bits.
constexpr uint32_t kLeftTriggerBit = 0x10000;
constexpr uint32_t kRightTriggerBit = 0x20000;

// A strength of 0.5 gives 32767.5 and so 32767; the negated comparison also sends a NaN to 0.
uint16_t MotorSpeed(float strength) {
  const float speed = strength * 65535.0f;
  // Truncated; out-of-range strengths are pinned rather than wrapped.
  if (!(speed > 0.0f)) return 0;
  if (speed >= 65535.0f) return 65535;
  return static_cast<uint16_t>(speed);
}

}  // namespace

TXInputManager::TXInputManager()
    : pads_{TXInputGamepad(0), TXInputGamepad(1), TXInputGamepad(2), TXInputGamepad(3)} {}

TXInputManager::~TXInputManager() = default;

HRESULT TXInputManager::Initialize(TPlatformWindow*, bool, bool) {
  ScanPads(true);
  return 0;
}

TGamepad* TXInputManager::GetGamepad(int32_t user) {
  if (user < 0 || user >= kUsers || !pads_[user].IsConnected()) return nullptr;
  return &pads_[user];
}

void TXInputManager::ScanPads(bool scan) {
  if (!scan) return;
  for (int32_t user = 0; user < kUsers; ++user) {
    TXInputGamepad& pad = pads_[user];
    plat::XInputCapabilities capabilities;
    const bool answers =
        plat::XInputGetCapabilities(static_cast<uint32_t>(user), &capabilities) == plat::kXInputOk;
    if (!answers && pad.IsConnected()) {
      // An unplugged pad leaves nothing held behind.
      ReleaseAllControls(&pad);
      // Set after the releases, so that listeners hearing them still see a connected pad; -1 is
      // the value IsConnected tests for.
      pad.SetNativeHandle(-1);
      RemoveDevice(&pad);
    } else if (answers && !pad.IsConnected()) {
      pad.SetNativeHandle(user);
      AddDevice(&pad);
    }
  }
}

void TXInputManager::SetVibration(int32_t user, float low, float high) {
  plat::XInputMotors motors;
  if (IsRumbleEnabled()) {
    motors.left = MotorSpeed(low);
    motors.right = MotorSpeed(high);
  }
  plat::XInputSetState(static_cast<uint32_t>(user), motors);
}

void TXInputManager::Update(int64_t elapsed, bool active) {
  // Read before the base call overwrites it. The motors are then stopped once, on the frame that
  // loses activity, and not on later inactive frames.
  const bool wasActive = IsActive();
  TInputManager::Update(elapsed, active);
  if (active) {
    PollXInputPads();
  } else if (wasActive) {
    for (int32_t user = 0; user < kUsers; ++user)
      if (pads_[user].IsConnected()) plat::XInputSetState(static_cast<uint32_t>(user), plat::XInputMotors{});
  }
}

void TXInputManager::PollXInputPads() {
  for (int32_t user = 0; user < kUsers; ++user) {
    UserRecord& record = g_users[user];
    // Read in place: the state is written only when the user answers.
    const bool connected =
        plat::XInputGetState(static_cast<uint32_t>(user), &record.state) == plat::kXInputOk;
    if (connected && !record.connected) {
      plat::XInputCapabilities capabilities;
      plat::XInputGetCapabilities(static_cast<uint32_t>(user), &capabilities);
    }
    record.connected = connected;
  }
  for (int32_t user = 0; user < kUsers; ++user) {
    TXInputGamepad& pad = pads_[user];
    // A user that answers while its pad is disconnected, or falls silent
    // while it is connected, is picked up by a scan.
    if (g_users[user].connected != pad.IsConnected()) ScanPads(true);
    // A pad skipped here gets no stick or button pass this frame, and its motors are set to rest
    // again each time.
    if (!pad.IsConnected() || !pad.IsEnabled()) {
      plat::XInputSetState(static_cast<uint32_t>(user), plat::XInputMotors{});
      continue;
    }
    const bool rumble = pad.IsRumbleEnabled();
    SetVibration(user, rumble ? pad.GetRumbleStrength(0) : 0.0f, rumble ? pad.GetRumbleStrength(1) : 0.0f);
    const plat::XInputGamepadState& in = g_users[user].state.gamepad;
    // Raw values from -32768 to 32767 become -1.0 up to just under 1.0. The y axes are negated, so
    // a stick pushed up is negative here: 16384 gives -0.5.
    pad.LeftStick().x = in.thumbLX / 32768.0f;
    pad.LeftStick().y = -in.thumbLY / 32768.0f;
    pad.RightStick().x = in.thumbRX / 32768.0f;
    pad.RightStick().y = -in.thumbRY / 32768.0f;
    pad.LeftTrigger().value = in.leftTrigger / 255.0f;
    pad.RightTrigger().value = in.rightTrigger / 255.0f;
    DispatchAxisEvent(pad.LeftStick().x, pad.LeftStick().y, kCodePadLeftStick, &pad);
    DispatchAxisEvent(pad.RightStick().x, pad.RightStick().y, kCodePadRightStick, &pad);
    // Any pull counts as a press: a raw trigger of 1 sets the bit, though its value is only about
    // 0.004.
    const uint32_t word = in.buttons | (in.leftTrigger != 0 ? kLeftTriggerBit : 0u) |
                          (in.rightTrigger != 0 ? kRightTriggerBit : 0u);
    AppliedButtons& applied = applied_[user];
    // When a button goes down, the first pass changes it and is not valid, the second changes
    // nothing and becomes valid, and from the third frame with the same word the pass is skipped.
    // A change made elsewhere moves the pad's count and brings the pass back.
    if (applied.valid && applied.word == word && applied.changes == pad.StateChanges() &&
        pad.Released().empty())
      continue;
    const uint32_t before = pad.StateChanges();
    SetControlState(&pad, pad.Button(kCodePadLeftTrigger), (word & kLeftTriggerBit) != 0);
    SetControlState(&pad, pad.Button(kCodePadRightTrigger), (word & kRightTriggerBit) != 0);
    for (const auto& b : kButtonBits) SetControlState(&pad, pad.Button(b.code), (word & b.bit) != 0);
    // Only a pass that changed nothing proves every button stands as the
    // word says (a listener may change buttons during the pass).
    applied.valid = pad.StateChanges() == before && pad.Released().empty() && IsActive();
    applied.word = word;
    applied.changes = before;
  }
}
