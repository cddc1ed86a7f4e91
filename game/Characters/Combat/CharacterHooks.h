// The least form of the spell class the character's script and player hooks
// reach: the player's minion spell that holds a character. The run-and-gun
// skill's block lock is in RunAndGun.h; the evil-presence source effect that
// marks the character the player controls is with the effects.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Combat/RunAndGun.h"

// A minion spell of the player's that acts on or holds a character.
class TMinionSpell : public TEObject {
  TE_CLASS_INFO(TMinionSpell, TEObject, 0x46bcce)

 public:
  int32_t kind = 0;
};

