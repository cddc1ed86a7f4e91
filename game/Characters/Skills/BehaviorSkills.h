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
#include "kz/Grid/KZNodeManager.h"

// Heals one ally by its heal amount (health points, the resource's
// "HitPoints" once bound).
class TCHealS : public TCCustomRangedS {
  TE_CLASS_INFO(TCHealS, TCCustomRangedS, 0x46470a)

 public:
  void SetOwner(TCharacterE* character) override;
  // Queues the heal action with the ranged request and marks a character
  // target being healed (one tick).
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // Heals a character target by the heal amount, the owner the healer: 0;
  // -1 for any other target.
  int32_t Apply(const TRangedTriggerData& data) override;

  int32_t healAmount = 0;
};
class TCResurrectS : public TCCustomRangedS {
  TE_CLASS_INFO(TCResurrectS, TCCustomRangedS, 0x46470c)

 public:
  static constexpr float kResurrectFraction = 0.5f;  // of the target's maximum life
  // Queues the resurrect action with the ranged request, marks the target
  // being resurrected (6 ticks) and queues its resurrected behaviour; -1
  // for a target not registered and in the world.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // Raises a dead character target at its spot with half its life and
  // queues its stand-up: the queue's answer; -1 when the target is none,
  // not in the world, has no spot or will not rise.
  int32_t Apply(const TRangedTriggerData& data) override;
  // Where the target rises: its own node on the spot, or when it lies
  // within twice the maximum range in node cells of the owner and can
  // stand there; else a free node near the owner within the maximum range.
  // 0, or -1 without one.
  int32_t FindSpot(TCharacterE* target, TKZNode* out) const;
};
