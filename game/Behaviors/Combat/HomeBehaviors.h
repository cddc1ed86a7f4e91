// The behaviours that keep a character at home or tend its friends: going
// home (more urgent the farther it strays), guarding the home (targets near
// the home, a walk back beyond the home radius), healing the most damaged
// group member, resurrecting a dead ally and walking to a body.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/SkillBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"

class TCharacterE;

// A dead, unfaded character, not flagged 0x80, that nobody resurrects and
// that is not hostile to the asker.
bool IsCorpseTarget(TCharacterE* asker, TKZEntity* candidate);

class TGoHomeBR : public TTargetBR {
  TE_CLASS_INFO(TGoHomeBR, TTargetBR, 0x464092)

 public:
  const char* GetDisplayName() override { return "Go Home"; }
  void CreateBehavior(TERef& out) override;
};

// Walks back to the character's home: 16 at home, 32 away from it, 80
// beyond the drawn maximum range.
class TGoHomeB : public TTargetB {
  TE_CLASS_INFO(TGoHomeB, TTargetB, 0x464091)

 public:
  static constexpr int32_t kAtHome = 16;
  static constexpr int32_t kAway = 32;
  static constexpr int32_t kStrayed = 80;

  int32_t GetIdlePriority() override { return homePriority; }
  int32_t GetRunningPriority() override { return homePriority; }
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  // The home; none within its stop range.
  void FindTarget(TMoveTarget* out) override;
  // Every node within the home's stop range of the aim counts as arrived.
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override;

  int32_t homePriority = kAtHome;

 private:
  // The distance to the home and its stop range; false when the home does
  // not resolve.
  bool MeasureHome(float* distance, float* stopRange);
};

class TTargetCorpseBR : public TTargetBR {
  TE_CLASS_INFO(TTargetCorpseBR, TTargetBR, 0x464081)

 public:
  const char* GetDisplayName() override { return "Target Corpse"; }
  void CreateBehavior(TERef& out) override;
};

// Walks to a body that could be resurrected, to within touch range.
class TTargetCorpseB : public TTargetB {
  TE_CLASS_INFO(TTargetCorpseB, TTargetB, 0x464080)

 public:
  static constexpr int32_t kPriority = 72;
  bool IsValidTarget(TKZEntity* entity) override { return IsCorpseTarget(character, entity); }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t GetActiveIdlePriority() override { return kPriority; }
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override;
  float GetArrivalRadius() override;
};

class THealBR : public TSkillBR {
  TE_CLASS_INFO(THealBR, TSkillBR, 0x46403f)

 public:
  const char* GetDisplayName() override { return "Heal"; }
  void CreateBehavior(TERef& out) override;
};

// Heals the group member that the heal helps most (maximum / projected
// health), skipping those it would overheal.
class THealB : public TSkillB {
  TE_CLASS_INFO(THealB, TSkillB, 0x46403e)

 public:
  uint32_t GetSkillClassId() override;
  bool TargetsAllies() override { return true; }
  bool IsValidSkillTarget(TKZEntity* entity) override;
  float ScoreSkillTarget(TKZEntity* entity) override;

  // The skill's heal amount; 0 without a heal skill.
  int32_t GetHealAmount() const;
};

class TResurrectBR : public TSkillBR {
  TE_CLASS_INFO(TResurrectBR, TSkillBR, 0x464057)

 public:
  const char* GetDisplayName() override { return "Resurrect"; }
  void CreateBehavior(TERef& out) override;
};

// Resurrects a dead ally within the skill's ranges; while it runs the body
// counts it among its resurrectors, so that no other picks it.
class TResurrectB : public TSkillB {
  TE_CLASS_INFO(TResurrectB, TSkillB, 0x464056)

 public:
  static constexpr float kInRangeScore = 100.0f;
  ~TResurrectB() override;

  uint32_t GetSkillClassId() override;
  bool TargetsAllies() override { return true; }
  bool IsValidSkillTarget(TKZEntity* entity) override { return IsCorpseTarget(character, entity); }
  float ScoreSkillTarget(TKZEntity* entity) override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;

  TERef claimedBody;  // TCharacterE whose resurrector count this run holds

 private:
  void ReleaseBody();
};

// 40 "HomeRadius (m)".
class TGuardBR : public TTargetBR {
  TE_CLASS_INFO(TGuardBR, TTargetBR, 0x464901)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Guard Home"; }
  void CreateBehavior(TERef& out) override;

  float homeRadius = 5.0f;
};

class TGuardNonBomberBR : public TGuardBR {
  TE_CLASS_INFO(TGuardNonBomberBR, TGuardBR, 0x46490f)

 public:
  const char* GetDisplayName() override { return "Guard Home (Ignore Bombers)"; }
  void CreateBehavior(TERef& out) override;
};

// Goes for targets within reach of its home rather than of itself, and
// walks back when nothing is there and it stands beyond the home radius.
class TGuardB : public TTargetB {
  TE_CLASS_INFO(TGuardB, TTargetB, 0x464900)

 public:
  void FindTarget(TMoveTarget* out) override;
  float ScoreTarget(TKZEntity* entity) override;

  float GetHomeRadius() const;
};

class TGuardNonBomberB : public TGuardB {
  TE_CLASS_INFO(TGuardNonBomberB, TGuardB, 0x46490e)

 public:
  bool AllowsExplosiveCarrier() override { return false; }
};
