// The projectile skills, in their least form: a ranged skill that carries
// the damage values of the projectile it launches, which the behaviours
// that aim it test their candidates with.
#pragma once
#include <cstdint>

#include "game/Entity/Damage.h"
#include "game/Skills/SkillResources.h"

class TCProjectileS : public TCRangedS {
  TE_CLASS_INFO(TCProjectileS, TCRangedS, 0x46472c)

 public:
  // The projectile's damage values; null without a damage record.
  const TDamageValues* GetDamageValues() const { return hasDamage ? &damage : nullptr; }
  void SetDamageValues(const TDamageValues& values) {
    damage = values;
    hasDamage = 1;
  }

  TDamageValues damage;
  uint8_t hasDamage = 0;
};
