// The behaviours the character's hold and possession starters make, as far
// as the character reads and fills them (the knock-back behaviour lives with
// the behaviours and is made by its class).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

// Holds the character in place.
class THoldB : public TCBehavior {
  TE_CLASS_INFO(THoldB, TCBehavior, 0x4640c6)

 public:
  int64_t holdTime = -1;  // microseconds, -1 unlimited
  int32_t actionId = -1;
};

class TPossessB : public TCBehavior {
  TE_CLASS_INFO(TPossessB, TCBehavior, 0x464144)

 public:
  // What event 4 reaches: the possession ends.
  void HandleEndEvent(int32_t value) {
    endValue = value;
    ended = 1;
  }
  int32_t actionId = -1;
  int32_t possessState = 0;
  int32_t endValue = 0;
  uint8_t ended = 0;
};
