// Feeds arbitrary bytes as "GamePadConf.dat" to the custom pad mapping, read
// the way the program reads it: either the mapping runs with every control
// holding a valid binding, or reading stopped with an error text. Then one
// scan and a reading of every role must stay within the states' bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzFolder.h"
#include "input/ArcadeControl.h"
#include "platform/Input.h"

namespace {
// The controller the seeds name, attached, with a state that presses things.
const plat::Guid kPad = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzzfolder::Prepare();
  fuzzfolder::WriteFile("GamePadConf.dat", data, size);
  plat::ResetInput();
  plat::DiControllerInfo info;
  info.instance = kPad;
  plat::AddDiController(info);
  uint8_t state[plat::kDiJoystickStateSize];
  std::memset(state, 0x81, sizeof(state));
  plat::SetDiJoystickState(kPad, state);
  for (int code = 0; code < 256; code += 3) plat::QueueDiKey(static_cast<uint8_t>(code), true);

  const char* error = InitCustomPads(nullptr, "F:\\GamePadConf.dat");
  if (error && std::strncmp(error, "Error in Arcade_Control::", 25) != 0) abort();
  if (IsArcadeControlRunning() == (error != nullptr)) abort();
  for (int player = 0; player < kArcadePlayers; ++player) {
    for (int role = 0; role < kArcadeRoleCount; ++role) {
      const Arcade_Control* control = GetArcadeControl(player, role);
      if (control->mappingFlags < 0 || control->mappingFlags > 3) abort();
      if ((control->mappingFlags & 1) && (control->key < 0 || control->key > 255)) abort();
      if ((control->mappingFlags & 2) && control->object == 1 &&
          (control->button < 0 || control->button > 127))
        abort();
    }
  }
  Scan_All_Devices();
  for (int player = 0; player < kArcadePlayers; ++player) {
    for (int role = 0; role < kArcadeRoleCount; ++role) {
      IsCustomRolePressed(player, role);
      const float value = GetArcadeControl(player, role)->value;
      if (!(value >= 0.0f && value <= 2147484.0f)) abort();
    }
    const float axis = GetCustomAxis(player, kRoleMoveRight, kRoleMoveLeft);
    if (axis != axis) abort();
  }
  ShutdownArcadeControl();
  return 0;
}
