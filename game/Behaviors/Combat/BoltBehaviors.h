// The ranged-skill behaviours: the bolt with its detailed target filter and
// the restraint of minions in a follow group, the lure and corrupt skills on
// enemy minions, and the multi-bolts that may add to the skill's turn speed,
// shot count and repeat delay.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/SkillBehavior.h"

// 30 "Follow Group Restrained", 31 its override range (0 or less stores 0).
class TBoltBMinionSpecificR : public TEObject {
  TE_CLASS_INFO(TBoltBMinionSpecificR, TEObject, 0x464134)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t followGroupRestrained = 1;
  float overrideRange = 0.0f;
};

// 40-47 after the skill behaviour resource's fields.
class TBoltBR : public TSkillBR {
  TE_CLASS_INFO(TBoltBR, TSkillBR, 0x464055)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Bolt"; }
  void CreateBehavior(TERef& out) override;

  uint8_t attackFriendly = 0;
  uint8_t attackInanimate = 0;
  uint8_t attackImmuneTargets = 1;
  TBoltBMinionSpecificR minionSpecific;
  uint8_t scriptEvents = 0;
  uint8_t attackBoltableInanimate = 1;
  uint8_t attackPlayerGroup = 1;
  uint8_t attackNPCs = 1;
};

#define VT_SKILL_RESOURCE(Class, classId, displayName)             \
  class Class : public TSkillBR {                                  \
    TE_CLASS_INFO(Class, TSkillBR, classId)                        \
                                                                   \
   public:                                                         \
    const char* GetDisplayName() override { return displayName; } \
    void CreateBehavior(TERef& out) override;                      \
  };
VT_SKILL_RESOURCE(TLureBR, 0x4640a8, "Lure")
VT_SKILL_RESOURCE(TCorruptBR, 0x4640be, "Corrupt")
VT_SKILL_RESOURCE(TTwinMultiBoltBR, 0x464075, "MultiBolt (Twin)")
#undef VT_SKILL_RESOURCE

// 40 "TurnSpeedMult (mod)", 41 "TotalShots (mod)", 42 "RepeatDelay (mod)";
// the editor offers the behaviour resource's properties and these only.
class TMultiBoltBR : public TSkillBR {
  TE_CLASS_INFO(TMultiBoltBR, TSkillBR, 0x464088)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "MultiBolt"; }
  void CreateBehavior(TERef& out) override;

  float turnSpeedBonus = 0.0f;
  int32_t shotBonus = 0;
  float repeatDelayBonus = 0.0f;
};

// (r - d) / r when the skill reaches the target (1 for a range of 0 or
// less), else 0.
float ScoreSkillHit(TCharacterE* character, const TCSkill* skill, TKZEntity* entity);

class TBoltB : public TSkillB {
  TE_CLASS_INFO(TBoltB, TSkillB, 0x464054)

 public:
  static constexpr int32_t kScriptEventActivated = 30;
  static constexpr int32_t kScriptEventDeactivated = 31;

  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override;
  float ScoreSkillTarget(TKZEntity* entity) override { return ScoreSkillHit(character, skill.As<TCSkill>(), entity); }
  bool ForcesTarget() override;
  // Also waits while the character is busy, and out the refire delay its
  // bolt skills hold it for.
  bool IsApplicable() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;

  // A minion of a follow group engages only those who showed its group
  // hostility, or who come within the override range.
  bool PassesFollowGroupRestraint(TKZEntity* entity);
  bool PassesBoltFilter(TKZEntity* entity);
  const TBoltBR* GetBoltResource() const;

  uint8_t scriptEventsSent = 0;
};

// Enemy minions that are alive, not blue and free of the effect.
class TLureB : public TSkillB {
  TE_CLASS_INFO(TLureB, TSkillB, 0x4640a7)

 public:
  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override;
  float ScoreSkillTarget(TKZEntity* entity) override { return ScoreSkillHit(character, skill.As<TCSkill>(), entity); }
};

class TCorruptB : public TSkillB {
  TE_CLASS_INFO(TCorruptB, TSkillB, 0x4640bd)

 public:
  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override;
  float ScoreSkillTarget(TKZEntity* entity) override { return ScoreSkillHit(character, skill.As<TCSkill>(), entity); }
};

// Whom a multi-bolt may aim at: targetable, and not riding the character.
bool IsMultiBoltTarget(TSkillB* behavior, TKZEntity* entity);

class TMultiBoltB : public TSkillB {
  TE_CLASS_INFO(TMultiBoltB, TSkillB, 0x464087)

 public:
  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override { return IsMultiBoltTarget(this, entity); }
  float ScoreSkillTarget(TKZEntity* entity) override { return ScoreSkillHit(character, skill.As<TCSkill>(), entity); }
  // Also waits out the refire delay.
  bool IsApplicable() override;
  // The skill's use with the resource's three additions.
  int32_t UseSkill() override;
};

class TTwinMultiBoltB : public TSkillB {
  TE_CLASS_INFO(TTwinMultiBoltB, TSkillB, 0x464074)

 public:
  // Also waits out the refire delay.
  bool IsApplicable() override;
  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override { return IsMultiBoltTarget(this, entity); }
  float ScoreSkillTarget(TKZEntity* entity) override { return ScoreSkillHit(character, skill.As<TCSkill>(), entity); }
};
