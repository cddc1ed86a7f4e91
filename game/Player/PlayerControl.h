// The player's control as far as target priorities read it so far: the
// focus target and whether the player has locked on it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "kz/World/KZPlayerControl.h"

class TPlayerControl : public TKZPlayerControl {
  TE_CLASS_INFO(TPlayerControl, TKZPlayerControl, 0x46006c)

 public:
  TPlayerControl() = default;

  // Whether the control holds a lock on the entity.
  bool HasLockOn(const TKZEntity* entity) const { return focusLocked && entity && focusTarget.Get() == entity; }

  TERef focusTarget;        // the lock object, or none
  uint8_t focusLocked = 0;  // the lock flag
};
