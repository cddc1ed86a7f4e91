// The skills that the healing, resurrecting, luring, corrupting and
// multi-bolt behaviours look up by class: their identities and what those
// behaviours read of them. Their effects on the target come with the
// skills' own resources.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"

// Heals one ally by its heal amount (health points).
class TCHealS : public TCSkill {
  TE_CLASS_INFO(TCHealS, TCSkill, 0x46470a)

 public:
  int32_t healAmount = 0;
};
class TCResurrectS : public TCSkill {
  TE_CLASS_INFO(TCResurrectS, TCSkill, 0x46470c)
};
class TCLureS : public TCProjectileS {
  TE_CLASS_INFO(TCLureS, TCProjectileS, 0x464754)
};
class TCCorruptS : public TCProjectileS {
  TE_CLASS_INFO(TCCorruptS, TCProjectileS, 0x464756)
};
// Several shots per use; a use may add to the skill's turn speed factor,
// shot count and repeat delay.
class TCAbstractMultiBoltS : public TCBoltS {
  TE_CLASS_INFO(TCAbstractMultiBoltS, TCBoltS, 0x464724)

 public:
  float turnSpeedBonus = 0.0f;
  int32_t shotBonus = 0;
  float repeatDelayBonus = 0.0f;
};
class TCMultiBoltS : public TCAbstractMultiBoltS {
  TE_CLASS_INFO(TCMultiBoltS, TCAbstractMultiBoltS, 0x464720)
};
class TCTwinMultiBoltS : public TCAbstractMultiBoltS {
  TE_CLASS_INFO(TCTwinMultiBoltS, TCAbstractMultiBoltS, 0x464722)
};
