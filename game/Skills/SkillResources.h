// The skill resources and live skills whose data the skill actions read:
// the global and shockwave skills (the shockwave's attach window) and the
// touch skill (its sweep and damage window). The ranged family lives with
// the characters (game/Characters/Skills/RangedSkills.h). What each does at
// its trigger comes with its family; here the live skills take the base's
// notices.
#pragma once
#include <cstdint>

#include "game/Skills/Skill.h"
#include "render/Models/REModelLinks.h"

class TCGlobalSR : public TCSkillResource {
  TE_CLASS_INFO(TCGlobalSR, TCSkillResource, 0x464705)

 public:
  void CreateSkill(TERef& out) override;
};
class TCGlobalS : public TCSkill {
  TE_CLASS_INFO(TCGlobalS, TCSkill, 0x464704)
};

class TCShockwaveSR : public TCGlobalSR {
  TE_CLASS_INFO(TCShockwaveSR, TCGlobalSR, 0x464711)

 public:
  // The skill's fields, then 51 "AttachStart (0-1)", 52 "AttachEnd (0-1)",
  // 57 "Level".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Shockwave"; }
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;

  float attachStart = 0.0f;
  float attachEnd = 1.0f;
  int32_t level = 0;
};
class TCShockwaveS : public TCGlobalS {
  TE_CLASS_INFO(TCShockwaveS, TCGlobalS, 0x464710)
};

class TCTouchSR : public TCSkillResource {
  TE_CLASS_INFO(TCTouchSR, TCSkillResource, 0x46471b)

 public:
  // The skill's fields, then 60 "Start (rad/m)", 61 "End (rad/m)", 62
  // "Rotation", 63 "HeightMin", 64 "HeightMax", 65 "Damage Start", 66
  // "Damage End", 67 "MaxTargets", 68 "Range Min" (2 when absent), 69
  // "Range Max" (3 when absent).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateSkill(TERef& out) override;

  float startAngle = -0.7853982f;
  float endAngle = 0.7853982f;
  float rotation = 0.0f;
  float heightMin = 0.5f;
  float heightMax = 1.0f;
  float damageStart = 0.25f;
  float damageEnd = 0.75f;
  int32_t maxTargets = 1;
  float rangeMin = 0.0f;
  float rangeMax = 0.0f;
};
class TCTouchS : public TCSkill {
  TE_CLASS_INFO(TCTouchS, TCSkill, 0x46471a)
};

void RegisterSkillResourceClasses();
