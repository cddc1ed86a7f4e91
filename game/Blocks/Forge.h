// The forge block as the minions it consumes see it: its smelter slots,
// each with an in-use flag, a marker the minion walks to and a jump point
// (the slot's offset turned by the forge's quarter turns, plus its
// position), the landings it counts and its first-jump script event.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Blocks/Blocks.h"
#include "kz/World/KZResourceScript.h"

class TForgeBE : public TCustomBE {
  TE_CLASS_INFO(TForgeBE, TCustomBE, 0x465034)

 public:
  struct Slot {
    uint8_t inUse = 0;
    TERef marker;                             // TKZLocalEntity, the place the minion walks to
    TEVector3 jumpOffset = {0.0f, 0.0f, 0.0f};  // in the forge's frame
  };

  TForgeBE() = default;
  TForgeBE(const TForgeBE&) = delete;
  TForgeBE& operator=(const TForgeBE&) = delete;

  // The marker of a slot in use whose marker is in the world: its node and
  // position; false otherwise.
  bool GetSlotMarker(int32_t slot, TKZNode* node, TEVector3* position);
  // The slot's offset turned by the quarter turns (0 to 3: 0, 90, 180, 270
  // degrees about the vertical) plus the forge's position; false for a slot
  // out of range.
  bool GetSlotJumpPoint(int32_t slot, TEVector3* out);
  // A minion jumps in: the first jump of any slot runs "OnFirstMinionJump"
  // once.
  void NoteMinionJump(TKZEntity* minion);
  // A minion of the slot landed; the last one of a batch ends the batch.
  void MinionLanded(int32_t slot, bool last);

  std::vector<Slot> slots;
  int32_t quarterTurns = 0;
  uint8_t firstJumpSeen = 0;
  int32_t firstJumpEvents = 0;  // times "OnFirstMinionJump" ran
  std::vector<int32_t> landings;  // per slot
  int32_t batchesLanded = 0;
  TKZScriptData onFirstMinionJump;  // "OnFirstMinionJump"
};

void RegisterForgeBlockClasses();
