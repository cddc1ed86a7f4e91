// The skill resources and live skills whose data the skill actions read:
// the global and shockwave skills (the shockwave's attach window), the touch
// skill (its sweep and damage window) and the ranged skill (trigger line,
// attached model, range limits). What each does at its trigger comes with
// its family; here the live skills take the base's notices.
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

// The ranged skill's range limits: 40 minimum, 41 maximum (-1: defaults).
class TCRangedSExtendedR : public TEObject {
  TE_CLASS_INFO(TCRangedSExtendedR, TEObject, 0x464769)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  float minRange = -1.0f;
  float maxRange = -1.0f;
};

class TCRangedSR : public TCSkillResource {
  TE_CLASS_INFO(TCRangedSR, TCSkillResource, 0x464701)

 public:
  // The skill's fields, then 64 "TriggerSrc", 65 "TriggerDst", 66
  // "UseWeapon", 67 "Level", 68 "Attached Model", 60 and 61 its start and
  // end (%), 62 its bone, 63 its offset, 69 the range record.
  void SerializeFields(TEStorageStream* stream) override;
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;
  int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;

  TEVector3 triggerSource = {0.0f, 0.0f, 0.0f};
  TEVector3 triggerDestination = {0.0f, 0.0f, 0.0f};
  bool useWeapon = true;
  int32_t level = 0;
  TREModelLink attachedModel;
  float attachedStart = 0.0f;   // percent of the animation
  float attachedEnd = 100.0f;
  int32_t attachedBone = -1;
  TEVector3 attachedOffset = {0.0f, 0.0f, 0.0f};
  TCRangedSExtendedR ranges;
};
class TCRangedS : public TCSkill {
  TE_CLASS_INFO(TCRangedS, TCSkill, 0x464700)

 public:
  // The range record's values.
  virtual float GetMaxRange() const;
  virtual float GetMinRange() const;
  // The shot from `from` at the aim point: its squared distance and the
  // maximum range (0 or less: none); true when the aim lies within the
  // range limits.
  virtual bool TestShot(const TEVector3& from, const TEVector3& aim, float* squaredDistance, float* range) const;
};

void RegisterSkillResourceClasses();
