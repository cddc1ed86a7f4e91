// What the character's script and player hooks reach of the player's minion
// spell that holds a character. The run-and-gun
// skill's block lock is in RunAndGun.h; the evil-presence source effect that
// marks the character the player controls is with the effects.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Combat/RunAndGun.h"

// What a character asks of the player's minion spell that acts on it or
// holds it. The spell itself lives with the player and implements this;
// the character keeps the spell object (holdingSpell) and reaches it here.
class TMinionSpellHook {
 public:
  // The spell's kind, which the "held by a minion spell" queries compare.
  virtual int32_t GetMinionSpellKind() const = 0;

 protected:
  ~TMinionSpellHook() = default;
};

// The object as the minion spell it is, or null.
inline const TMinionSpellHook* AsMinionSpell(const TEObject* object) {
  return dynamic_cast<const TMinionSpellHook*>(object);
}

