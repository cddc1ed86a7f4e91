// Cells written the way the field writers write them (SetCellAttributes), for
// the search and footprint tests.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMoveSystem.h"

namespace move_grid {

inline void Write(TKZMoveSystem& ms, int32_t x, int32_t z, int32_t layer, bool walkable, uint32_t links,
                  int32_t linkLayer = 0, bool open = true) {
  TKZCellAttributes a;
  a.walkable = walkable ? 1 : 0;
  a.open = open ? 1 : 0;
  a.linkBits = links;
  a.linkLayer = static_cast<uint8_t>(linkLayer);
  ms.SetCellAttributes(TKZNode{x, z, layer}, kCellAttrFieldWriter, a);
}

// Walkable open cells linked every way over [x0, x1] x [z0, z1] of a layer.
inline void Floor(TKZMoveSystem& ms, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t layer = 0) {
  for (int32_t z = z0; z <= z1; ++z)
    for (int32_t x = x0; x <= x1; ++x) Write(ms, x, z, layer, true, 0x0F);
}

// A cell that nothing enters: not walkable, no links.
inline void Wall(TKZMoveSystem& ms, int32_t x, int32_t z, int32_t layer = 0) { Write(ms, x, z, layer, false, 0); }

inline void SetCostly(TKZMoveSystem& ms, int32_t x, int32_t z, int32_t layer = 0) {
  TKZCellAttributes a;
  a.costly = 1;
  ms.SetCellAttributes(TKZNode{x, z, layer}, kCellAttrCostly, a);
}

}  // namespace move_grid
