// The skill resources and live skills whose data the skill actions read:
// the global and shockwave skills (the shockwave's attach window) and the
// touch skill (its sweep and damage window). The ranged family lives with
// the characters (game/Characters/Skills/RangedSkills.h). What each does at
// its trigger comes with its family; here the live skills take the base's
// notices.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillActionRequest.h"
#include "render/Models/REModelLinks.h"

class TCGlobalSR : public TCSkillResource {
  TE_CLASS_INFO(TCGlobalSR, TCSkillResource, 0x464705)

 public:
  void CreateSkill(TERef& out) override;
};
class TCGlobalS : public TCSkill {
  TE_CLASS_INFO(TCGlobalS, TCSkill, 0x464704)

 public:
  // The cost check, then the global action with the skill's request queued
  // on the owner (values 1 and 9): its id, or -1.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // Resolves the target when one is needed, applies, and spends the mana
  // cost when that did not fail.
  void OnTrigger(const TSkillTriggerRecord& record) override;
  // 0 or more for done; 0 here.
  virtual int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination);

 protected:
  int32_t QueueGlobal(uint32_t actionClassId, const TSkillUseRequest& request, SkillActionRecord* filled);
};

// The global, shockwave and touch actions' classes.
constexpr uint32_t kGlobalSkillActionClassId = 0x46442a;
constexpr uint32_t kShockwaveSkillActionClassId = 0x46444d;
constexpr uint32_t kTouchSkillActionClassId = 0x464456;

// The part of a skill action request every skill fills: skill id, the
// request, the animation with its speed and fades, both moments, the media.
void FillSkillActionRequest(const TCSkill& skill, const TSkillUseRequest& request, SkillActionRecord* out);

class TCShockwaveSR : public TCGlobalSR {
  TE_CLASS_INFO(TCShockwaveSR, TCGlobalSR, 0x464711)

 public:
  // The skill's fields, then 50 "Damage" (embedded), 51 "AttachStart
  // (0-1)", 52 "AttachEnd (0-1)", 53 "DamageRadius (m)", 55 "Effects", 56
  // "Hit Friendlies", 57 "Level", 58 "Knockback Airborne Entities", 59
  // "OffsetXYZ".
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetDisplayName() const override { return "Shockwave"; }
  int32_t GetLevel() const override { return level; }
  void CreateSkill(TERef& out) override;

  TDamageValues damage;
  float attachStart = 0.0f;
  float attachEnd = 1.0f;
  float damageRadius = 7.0f;
  TCEffectRList effects;
  bool hitFriendlies = true;
  int32_t level = 0;
  bool knockbackAirborne = false;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
};
class TCShockwaveS : public TCGlobalS {
  TE_CLASS_INFO(TCShockwaveS, TCGlobalS, 0x464710)

 public:
  static constexpr int32_t kTriggeredScriptEvent = 40;
  bool NeedsTarget() override { return false; }
  // The global use with the shockwave action and its attach window.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // The global trigger, then script event 40 on the owner.
  void OnTrigger(const TSkillTriggerRecord& record) override;
  // The blast around the owner (the owner's service): its answer; -1
  // without a resource or service.
  int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) override;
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
  // The start stores 0 for negative values and at most the end; the end
  // stores 1 above 1 and at least the start.
  void SetDamageStart(float fraction);
  void SetDamageEnd(float fraction);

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

 public:
  // The cost check, then the touch action with the swing's targets, damage
  // window and angles: its id, or -1.
  int32_t Use(const TSkillUseRequest& request, const char** message) override;
  // As the global skills': resolve, apply, spend on success.
  void OnTrigger(const TSkillTriggerRecord& record) override;
  virtual int32_t Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination);
};

