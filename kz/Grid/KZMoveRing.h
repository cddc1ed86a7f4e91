// The one-step ring of a move cell, read in place: inline for the footprint
// marks, which read it for most characters around every mover.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMoveSystem.h"

// The ring's neighbours by bit: 1 west, 2 east, 4 north, 8 south, each this
// far from the cell within its field.
constexpr int32_t kRingCellOffsets[4] = {-1, 1, -TKZMoveSystem::kN, TKZMoveSystem::kN};

// The connected neighbours of the cell `at` (as the flood's first ring reads
// them) as ring bits; 0 for no cell or one that is not standable, -1 for a
// cell the flood has to expand (flood-marked, on the field's edge, with a
// mutual link, or beside a connected transit cell).
inline int32_t InsideCellRingBits(const uint32_t* at) {
  if (!at) return 0;
  const uint32_t c = *at;
  if (c & (kCellFloodMark | kCellFieldBorder | kCellMutualLink)) return -1;
  if (!MoveCellStandable(c)) return 0;
  constexpr uint32_t kFacing[4] = {kCellConnectEast, kCellConnectWest, kCellConnectSouth, kCellConnectNorth};
  int32_t bits = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t n = at[kRingCellOffsets[i]];
    if ((n & (kFacing[i] | kCellFloodMark)) != kFacing[i]) continue;
    if (n & kCellTransit) return -1;
    bits |= 1 << i;
  }
  return bits;
}

// The same ring written to `out` (west, east, north, south of those
// connected): its count, 0, or -1 as above.
inline int32_t ReadInsideCellRing(TKZMoveField* field, uint32_t* at, TKZCellRef out[4]) {
  const int32_t bits = InsideCellRingBits(at);
  if (bits <= 0) return bits;
  int32_t count = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (bits & (1 << i)) out[count++] = TKZCellRef{field, at + kRingCellOffsets[i]};
  return count;
}
