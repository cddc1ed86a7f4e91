// The least forms of the effect, skill and spell classes the character's
// script and player hooks reach: the evil-presence source effect that marks
// the character the player controls, the run-and-gun skill with its
// block-lock count, and the player's minion spell that holds a character.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/CharacterCombat.h"

class TCEvilPresenceSourceEffect : public TCEffect {
  TE_CLASS_INFO(TCEvilPresenceSourceEffect, TCEffect, 0x46b05d)

 public:
  float firstTick = 0.0f;  // seconds until the first tick
  float interval = 0.0f;   // seconds between ticks
};

// A run-and-gun skill refuses to be used while its block-lock count is above
// 0.
class TCRunAndGunS : public TCSkill {
  TE_CLASS_INFO(TCRunAndGunS, TCSkill, 0x464764)

 public:
  bool IsUsable() const { return blockLockCount <= 0; }
  int32_t Use() override { return IsUsable() ? TCSkill::Use() : -1; }

  int32_t blockLockCount = 0;
};

// A minion spell of the player's that acts on or holds a character.
class TMinionSpell : public TEObject {
  TE_CLASS_INFO(TMinionSpell, TEObject, 0x46bcce)

 public:
  int32_t kind = 0;
};

void RegisterCharacterHookClasses();
