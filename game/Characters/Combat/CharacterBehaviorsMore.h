// The behaviours the character's knock-back, hold and possession starters
// make, as far as the character reads and fills them.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

// Carries a character through a knock-back: a tumble (kind 1) or a fall,
// then the stand-up. Keeps the knock-back record whole.
class TKnockBackB : public TCBehavior {
  TE_CLASS_INFO(TKnockBackB, TCBehavior, 0x464082)

 public:
  enum : int32_t { kNew = 0, kFalling = 1, kTumbling = 2, kStandingUp = 3, kEnding = 4 };

  // Its own answer to whether the character is knocked back: until it ends.
  bool AnswersKnockedBack() const { return knockState != kEnding; }
  // The reaction the record asks for: with kind 1 a tumble first, else (or
  // when the tumble cannot start) a fall; both take the direction and the
  // two values, and the duration unless the character is its player's.
  // 0 when an action was queued, else -1.
  int32_t StartReaction();

  TCKnockBackRecord knockInfo;
  int32_t knockState = kNew;
  int32_t actionId = -1;
  int32_t endWord = 0;
};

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
