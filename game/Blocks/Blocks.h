// The level blocks as far as the characters and behaviours tell them apart:
// the block entity, the block with a model, the state block and the damage
// block, by their classes. The blocks' own workings come with the blocks.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Entity/LocalEntity.h"

// A block of the level: placed, rotated and registered with the grid.
class TBlockE : public TLocalEntity {
  TE_CLASS_INFO(TBlockE, TLocalEntity, 0x461030)
};

// A block with a model.
class TCustomBE : public TBlockE {
  TE_CLASS_INFO(TCustomBE, TBlockE, 0x465000)
};

// A block that shows one of its states.
class TStateBE : public TCustomBE {
  TE_CLASS_INFO(TStateBE, TCustomBE, 0x465012)
};

// A block that takes damage; the target behaviours stop short of it by
// their "Damage Block Range".
class TDamageBE : public TStateBE {
  TE_CLASS_INFO(TDamageBE, TStateBE, 0x465017)
};

// Registers the four classes.
void RegisterBlockClassTable();
