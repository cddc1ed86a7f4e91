// The skill behaviours' base: the character's skill of the behaviour's
// class (of its level, or of the resource's fixed level), the mana check, a
// target among the allies or the perceived entities, a turn towards it and
// the skill's use, waited for until its action has left the character.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZMoveTarget.h"

class TCSkill;

// 30 "Target Priorities", 31 "Skill Level" (0: the character's level).
// Resolves the target and queues the character's turn towards it (the
// turn's action id into `actionId`, left as it is when the character stands
// on the spot); false when the target does not resolve.
bool QueueTurnToTarget(TCharacterE* character, const TMoveTarget& target, int32_t* actionId);

class TSkillBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSkillBR, TCBehaviorResource, 0x464053)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return ""; }
  // The base's, then the priority set from the game's behaviour settings.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  TTargetPriorityLink targetPriorities;
  int32_t skillLevel = 0;
};

class TSkillB : public TCBehavior {
  TE_CLASS_INFO(TSkillB, TCBehavior, 0x464052)

 public:
  static constexpr int32_t kPriority = 80;
  static constexpr int64_t kNoSkillDelay = 1000000000;
  enum : int32_t { kPhaseTurning = 1, kPhaseUsing = 2, kPhaseNoSkill = 4 };

  TSkillB() = default;
  ~TSkillB() override;
  TSkillB(const TSkillB&) = delete;
  TSkillB& operator=(const TSkillB&) = delete;

  // The skill of the character's level unless the resource fixes one; -1
  // without a skill.
  int32_t Start(TCharacterE* owner) override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The base's; the first skill of the class (or of the fixed level) when
  // none is known yet.
  void Reset(TCharacterE* owner) override;
  // A skill (else 1,000 s in phase 4) and enough mana (else 0.1 s).
  bool IsApplicable() override;
  bool CanStart() override;

  virtual uint32_t GetSkillClassId() { return 0xffffffffu; }
  virtual void FindSkillTarget(TMoveTarget* out);
  virtual bool IsValidSkillTarget(TKZEntity* entity) {
    (void)entity;
    return true;
  }
  virtual float ScoreSkillTarget(TKZEntity* entity) {
    (void)entity;
    return 0.0f;
  }
  virtual bool TargetsAllies() { return false; }
  virtual bool ForcesTarget() { return false; }
  virtual bool NeedsTarget() { return true; }
  // The skill's cost check, then its use: the action's id, or -1.
  virtual int32_t UseSkill();

  const TSkillBR* GetSkillResource() const;
  // The character's level as its skills ask it: a minion's appearance
  // level, 0 for others.
  int32_t GetCharacterLevel() const;

  int32_t skillActionId = -1;
  TERef skill;  // TCSkill
  TMoveTarget target;

 private:
  void UseNow();
};

// Uses one skill at once, without a target (a script's or the character's
// request by the skill's name); done when the skill's action ends.
class TScriptSkillB : public TCBehavior {
  TE_CLASS_INFO(TScriptSkillB, TCBehavior, 0x4640dc)

 public:
  // The skill's cost check, then its use; -1 when it refuses.
  int32_t Start(TCharacterE* owner) override;
  // 4 a stop request; its action's end (2 or 3) finishes it.
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t skillActionId = -1;
  TERef skill;  // TCSkill
};

// The behaviour services' binding of a script skill behaviour to its skill.
void BindScriptSkill(TEObject* behavior, TEObject* skill);
