// The level blocks as far as the characters and behaviours tell them apart:
// the block entity, the block with a model, the state block and the damage
// block, by their classes. The blocks' own workings come with the blocks.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Entity/CustomTargetPriorities.h"
#include "game/Entity/LocalEntity.h"
#include "game/Machines/MinionGate.h"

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

 public:
  TDamageBE() { customTargetPriorities.Init(); }
  // The level script's custom target priorities, which attackers' sets read.
  CustomTargetPriorities* GetCustomTargetPriorities() override { return &customTargetPriorities; }
  const TKZPriorityOverride* GetPriorityOverrides() override { return customTargetPriorities.slots; }

  float health = 1.0f;  // positive while it stands
  CustomTargetPriorities customTargetPriorities;
};

// A gate block through which minions go to the tower: its cell and level,
// the gate object's user count and radius, its arrival point at the
// cell's centre on its level.
class TMinionGateBE : public TCustomBE, public TMinionGateUsers {
  TE_CLASS_INFO(TMinionGateBE, TCustomBE, 0x46500e)

 public:
  // (cell x * 4 + 2, level * 3, cell z * 4 + 2).
  TEVector3 GetArrivalPoint() const {
    return {static_cast<float>(cellX * 4 + 2), static_cast<float>(level * 3), static_cast<float>(cellZ * 4 + 2)};
  }

  int32_t cellX = 0;
  int32_t cellZ = 0;
  int32_t level = 0;
};

// Registers the block classes.
void RegisterBlockClassTable();
