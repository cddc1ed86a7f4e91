// The skills that the healing and resurrecting behaviours look up by class:
// their identities and what those behaviours read of them (the luring,
// corrupting and bolt skills are the ranged ones, RangedSkills.h). Their
// effects on the target come with the skills' own resources.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/RangedSkills.h"
#include "game/Skills/Skill.h"

// Heals one ally by its heal amount (health points).
class TCHealS : public TCSkill {
  TE_CLASS_INFO(TCHealS, TCSkill, 0x46470a)

 public:
  int32_t healAmount = 0;
};
class TCResurrectS : public TCSkill {
  TE_CLASS_INFO(TCResurrectS, TCSkill, 0x46470c)
};
