// The one-step ring of a move cell, read in place: inline for the footprint
// marks, which read it for most characters around every mover.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMoveSystem.h"

// A cell one can stand on: walkable and no transit cell.
inline bool MoveCellStandable(uint32_t cell) { return (cell & (kCellWalkable | kCellTransit)) == kCellWalkable; }

// The connected neighbours of the cell `at` of the field (west, east, north,
// south, as the flood's first ring reads them) written to `out`: their
// count, 0 for no cell or one that is not standable, or -1 for a cell the
// flood has to expand (flood-marked, on the field's edge, with a mutual link,
// or beside a connected transit cell or a flood-marked one).
inline int32_t ReadInsideCellRing(TKZMoveField* field, uint32_t* at, TKZCellRef out[4]) {
  if (!at) return 0;
  const uint32_t c = *at;
  if (c & (kCellFloodMark | kCellFieldBorder | kCellMutualLink)) return -1;
  if (!MoveCellStandable(c)) return 0;
  constexpr int32_t kN = TKZMoveSystem::kN;
  uint32_t* const around[4] = {at - 1, at + 1, at - kN, at + kN};
  constexpr uint32_t kFacing[4] = {kCellConnectEast, kCellConnectWest, kCellConnectSouth, kCellConnectNorth};
  int32_t count = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t n = *around[i];
    if ((n & (kFacing[i] | kCellFloodMark)) != kFacing[i]) continue;
    if (n & kCellTransit) return -1;
    out[count++] = TKZCellRef{field, around[i]};
  }
  return count;
}
