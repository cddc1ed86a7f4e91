// What a character's life and defences are computed from besides its
// resource, appearance, worn items and bonus effects: the combat-stat
// modifier that formations hand their members (charge strength, resist and
// damage bonuses).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/Damage.h"

class TCombatStatsModifier : public TEObject {
  TE_CLASS_INFO(TCombatStatsModifier, TEObject, 0x46bc2b)

 public:
  TCombatStatsModifier() { Reset(); }

  // 7 charge strength modifier (1.0), 8 resist bonus, 9 damage bonus (both
  // embedded), in this order.
  void SerializeFields(TEStorageStream* stream) override;
  // "Charge Strength Modifier", "Resist Mod", "Damage Mod"; the two records
  // answer a get with themselves and ignore a set.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Charge strength 1.0, every damage bonus 0, every resist bonus 0 but
  // "Siege (0-1)" 1.0.
  void Reset();
  // The three values of another modifier.
  void CopyFrom(const TCombatStatsModifier& other);

  TDamageResists resistMod;               // "Resist Mod"
  float chargeStrengthModifier = 1.0f;    // "Charge Strength Modifier"
  TDamageValues damageMod;               // "Damage Mod"
};
