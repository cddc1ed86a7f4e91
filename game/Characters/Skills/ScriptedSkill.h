// What a script-triggered skill carries until the skills come with their
// resources: the resource's script name, the key and the entity it aims at.
// The character's StartScriptSkill looks for it. It answers with the
// skill's class.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "game/Skills/Skill.h"

class TCScriptedSkill : public TCSkill {
 public:
  TEString scriptName;
  int32_t key = 0;
  TERef target;  // TKZEntity
};

// The script skill behaviour's class, made through the behaviour services.
constexpr uint32_t kScriptSkillBehaviorClassId = 0x4640dc;
constexpr int32_t kScriptSkillPriority = 88;
constexpr int32_t kScriptSkillTimeToLive = 500000;
