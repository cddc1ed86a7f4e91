// Surround rings laid from hostile pack values: the custom flag, the slot
// count, the queue radius and spacing, and the seconds a guard flag lingers
// and fades. Every count stays within 256 slots and every time within the
// longest task span.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/Components/PackSeconds.h"
#include "game/Player/PlayerTasks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[20] = {};
  std::memcpy(bytes, data, size < sizeof(bytes) ? size : sizeof(bytes));
  TSurroundSettings settings;
  settings.custom = bytes[0];
  std::memcpy(&settings.slots, bytes + 1, 4);
  std::memcpy(&settings.radius, bytes + 5, 4);
  float spacing = 0.0f, seconds = 0.0f;
  std::memcpy(&spacing, bytes + 9, 4);
  std::memcpy(&seconds, bytes + 13, 4);
  TSurroundTarget target;
  target.LaySlots(settings, spacing);
  if (target.surroundSlots.GetCount() > TSurroundTarget::kMaximumSlots) std::abort();
  if (target.queueSlots.GetCount() > TSurroundTarget::kMaximumSlots) std::abort();
  const int64_t span = PackSpanMicroseconds(seconds);
  if (span < 0 || span > kLongestPackSpan) std::abort();
  return 0;
}
