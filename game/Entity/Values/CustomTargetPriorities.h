// The custom target priorities a level script gives one entity (a
// character, a damage object or a damage block): eight slots, each enabled
// or not with its priority, which override what attackers' target-priority
// sets would give the entity.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"

struct CustomTargetPriorities {
  static constexpr int32_t kSlotCount = kPriorityOverrideCount;
  // The slot modes of a priority set: skip the slot, or take it when
  // enabled; any other mode ends the search.
  static constexpr int32_t kModeIgnore = 0;
  static constexpr int32_t kModeUse = 1;

  // Every slot disabled at priority 0.
  void Init();
  // False for an index outside 0..7 (the out value untouched); else the
  // slot's enabled flag, with its priority (0 when disabled) into `out`
  // when given.
  bool Get(int32_t index, int32_t* out) const;
  // Enables the slot at the priority or disables it; false for an index
  // outside 0..7.
  bool Set(int32_t index, bool enabled, int32_t priority);
  // The first slot the modes take: `out` is 0 first; false without modes,
  // out or table, on a mode other than 0 and 1, or when no enabled slot has
  // mode 1.
  static bool FindFirst(const int32_t* modes, int32_t* out, const TKZPriorityOverride* table);

  TKZPriorityOverride slots[kSlotCount];
};
