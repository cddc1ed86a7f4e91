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

// Heals one ally by its heal amount (health points, the resource's
// "HitPoints" once bound).
class TCHealS : public TCCustomRangedS {
  TE_CLASS_INFO(TCHealS, TCCustomRangedS, 0x46470a)

 public:
  void SetOwner(TCharacterE* character) override;
  // Queues the heal action with the ranged request.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // Heals a character target by the heal amount, the owner the healer: 0;
  // -1 for any other target.
  int32_t Apply(const TRangedTriggerData& data) override;

  int32_t healAmount = 0;
};
class TCResurrectS : public TCCustomRangedS {
  TE_CLASS_INFO(TCResurrectS, TCCustomRangedS, 0x46470c)

 public:
  // Queues the resurrect action with the ranged request.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
};
