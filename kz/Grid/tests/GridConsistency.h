// Compares every cell of a move system with a fresh re-derivation of all
// cells: the count of cells whose bits the full rebuild changes.
#pragma once
#include <vector>

#include "kz/Grid/KZMoveSystem.h"

inline int32_t CountCellsChangedByRebuild(TKZMoveSystem& ms) {
  std::vector<uint32_t> before;
  auto each = [&ms](auto&& fn) {
    for (int32_t rz = 0; rz < ms.GetHeight(); ++rz)
      for (int32_t rx = 0; rx < ms.GetWidth(); ++rx) {
        TKZMoveRegion* region = ms.GetRegion(rx, rz);
        for (int32_t f = 0; f < region->fields.GetCount(); ++f) {
          TKZMoveField* field = region->fields.GetField(f);
          for (int32_t i = 0; i < TKZMoveField::kCellCount; ++i) fn(field->cells[i]);
        }
      }
  };
  each([&before](uint32_t c) { before.push_back(c); });
  ms.RebuildAllConnections();
  size_t i = 0;
  int32_t changed = 0;
  each([&](uint32_t c) { changed += before[i++] != c ? 1 : 0; });
  return changed;
}
