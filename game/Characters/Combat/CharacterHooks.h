// The least forms of the effect and spell classes the character's script and
// player hooks reach: the evil-presence source effect that marks the
// character the player controls, and the player's minion spell that holds a
// character. The run-and-gun skill's block lock is in RunAndGun.h.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Combat/RunAndGun.h"

class TCEvilPresenceSourceEffect : public TCEffect {
  TE_CLASS_INFO(TCEvilPresenceSourceEffect, TCEffect, 0x46b05d)

 public:
  float firstTick = 0.0f;  // seconds until the first tick
  float interval = 0.0f;   // seconds between ticks
};

// A minion spell of the player's that acts on or holds a character.
class TMinionSpell : public TEObject {
  TE_CLASS_INFO(TMinionSpell, TEObject, 0x46bcce)

 public:
  int32_t kind = 0;
};

