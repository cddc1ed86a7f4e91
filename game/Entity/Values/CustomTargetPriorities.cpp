/*
 * Keeps a bounds-checked table of optional priorities and searches such a table under the modes an
 * attacker's priority set supplies.
 */
#include "game/Entity/Values/CustomTargetPriorities.h"

void CustomTargetPriorities::Init() {
  for (TKZPriorityOverride& slot : slots) slot = {};
}

bool CustomTargetPriorities::Get(int32_t index, int32_t* out) const {
  if (index < 0 || index >= kSlotCount) return false;
  const TKZPriorityOverride& slot = slots[index];
  if (out) *out = slot.set ? slot.priority : 0;
  return slot.set != 0;
}

bool CustomTargetPriorities::Set(int32_t index, bool enabled, int32_t priority) {
  if (index < 0 || index >= kSlotCount) return false;
  slots[index].set = enabled ? 1 : 0;
  // A disabled slot drops its priority, so no old number survives in the table.
  slots[index].priority = enabled ? priority : 0;
  return true;
}

bool CustomTargetPriorities::FindFirst(const int32_t* modes, int32_t* out, const TKZPriorityOverride* table) {
  if (out) *out = 0;
  if (!modes || !out || !table) return false;
  // With modes 0, 1, 1 and only slots 0 and 2 enabled, slot 0 is skipped, slot 1 is passed over
  // and slot 2 answers.
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (modes[i] == kModeIgnore) continue;
    if (modes[i] != kModeUse) return false;
    if (table[i].set) {
      *out = table[i].priority;
      return true;
    }
  }
  return false;
}
