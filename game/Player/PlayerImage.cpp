#include "game/Player/PlayerImage.h"

int32_t TPlayerI::KindIndex(int32_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

int32_t TPlayerI::GetMinionCountByIndex(int32_t kind, int32_t variant) const {
  if (variant < 0 || variant > 2) return 0;
  if (kind == kKindAll) return livingTotal;
  const int32_t index = KindIndex(kind);
  return index < 0 ? 0 : livingCounts[index][variant];
}

bool TPlayerI::IsKindAvailable(int32_t kind) const {
  const int32_t index = KindIndex(kind);
  return index >= 0 && kindAvailable[index] != 0;
}

bool TPlayerI::StepMinionSelection(Selection* selection, bool forward, bool smart) const {
  static constexpr int32_t kOrder[4] = {1, 4, 2, 8};
  Selection listed[12];
  int32_t count = 0;
  int32_t position = 0;
  bool found = false;
  for (int32_t kind : kOrder) {
    const int32_t* counts = livingCounts[KindIndex(kind)];
    const bool both = counts[1] > 0 && counts[2] > 0;
    for (int32_t variant = 0; variant < 3; ++variant) {
      if (!found && selection->kind == kind && selection->variant == variant) {
        position = count;
        found = true;
      }
      if (counts[variant] <= 0 || (smart && variant > 0 && !both)) continue;
      listed[count].kind = kind;
      listed[count].variant = variant;
      ++count;
    }
  }
  if (count == 0) return false;
  if (!found) position = 0;
  int32_t pick;
  if (position >= count) {
    pick = count - 1;
  } else if (forward) {
    // The selection itself is listed at the position when it has minions.
    const bool listedHere = listed[position].kind == selection->kind && listed[position].variant == selection->variant;
    pick = listedHere ? (position + 1) % count : position;
  } else {
    pick = (position + count - 1) % count;
  }
  *selection = listed[pick];
  return true;
}
