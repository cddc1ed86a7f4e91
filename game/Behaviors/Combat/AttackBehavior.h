// The attack behaviour: one strike at the best target already within strike
// range, done once the strike has left the character's actions. The target
// search is shared behind a small interface so that the formation and
// minion targetings reuse it with rules of their own.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/TargetBehavior.h"

class TAttackB;

// What the shared search asks of the rules it runs with.
class TAttackBehaviorTargeting {
 public:
  virtual ~TAttackBehaviorTargeting() = default;
  virtual bool IsValidTarget(TKZEntity* entity) = 0;
  virtual bool IsReachable(const TMoveTarget& target) = 0;
  virtual bool AllowsInanimate() = 0;
  virtual bool AllowsPlayerCharacters() = 0;
  virtual bool AllowsNPCs() = 0;
  virtual float GetTargetScore(TKZEntity* entity) = 0;
  virtual const TTargetPrioritySet* GetTargetPriorities() = 0;
  // The character searching.
  virtual TCharacterE* GetSeeker() = 0;
};

// The one search: the forced target alone while the character has one,
// else the perceived entity of the highest score above 0 (the first of
// equal ones). Fills `out` with it or clears it; that call's answer.
int32_t FindAttackTarget(TAttackBehaviorTargeting* targeting, TMoveTarget* out);

// 40-45.
class TAttackBR : public TCBehaviorResource {
  TE_CLASS_INFO(TAttackBR, TCBehaviorResource, 0x464041)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Attack"; }
  // The base's, then the priority set from the game's behaviour settings.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  uint8_t attackFriendly = 0;
  uint8_t attackInanimate = 0;
  TTargetPriorityLink targetPriorities;
  uint8_t attackImmuneTargets = 1;
  uint8_t attackPlayerCharacters = 1;
  uint8_t attackNPC = 1;
};

class TAttackNonBomberBR : public TAttackBR {
  TE_CLASS_INFO(TAttackNonBomberBR, TAttackBR, 0x4640cc)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Attack (Non-Bomber)"; }
};

// The attack behaviour's own rules: its owner's.
class TAttackBTargeting : public TAttackBehaviorTargeting {
 public:
  explicit TAttackBTargeting(TAttackB* behavior) : owner(behavior) {}
  bool IsValidTarget(TKZEntity* entity) override;
  bool IsReachable(const TMoveTarget& target) override;
  bool AllowsInanimate() override;
  bool AllowsPlayerCharacters() override;
  bool AllowsNPCs() override;
  float GetTargetScore(TKZEntity* entity) override;
  const TTargetPrioritySet* GetTargetPriorities() override;
  TCharacterE* GetSeeker() override;

  TAttackB* owner;  // not counted
};

class TAttackB : public TCBehavior {
  TE_CLASS_INFO(TAttackB, TCBehavior, 0x464040)

 public:
  static constexpr int32_t kPriority = 80;
  static constexpr int64_t kNoTargetDelay = 10000;

  TAttackB();
  ~TAttackB() override;
  TAttackB(const TAttackB&) = delete;
  TAttackB& operator=(const TAttackB&) = delete;

  // The strike queued at the best target; negative when none is found or
  // the strike cannot be queued.
  int32_t Start(TCharacterE* owner) override;
  // The strike interrupted when still held, the hostility link cleared.
  void Stop() override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  // Done once the strike has left the character's actions.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool CanStart() override;

  virtual bool CanAttack(TKZEntity* entity);
  virtual float GetTargetScore(TKZEntity* entity) {
    (void)entity;
    return 1.0f;
  }

  // The resource as the attack one; null for another kind.
  TAttackBR* GetAttackResource() const;

  int32_t strikeActionId = -1;
  TAttackBTargeting targeting;
  THostilityLink hostilityLink;

 protected:
  // The candidate test with the query's channel Physical whatever the
  // seeker, and explosive carriers refused, when `nonBomber`.
  bool CanAttackAs(TKZEntity* entity, bool nonBomber);
};

// Never attacks a character carrying an explosive; always tests Physical.
class TAttackNonBomberB : public TAttackB {
  TE_CLASS_INFO(TAttackNonBomberB, TAttackB, 0x4640cb)

 public:
  bool CanAttack(TKZEntity* entity) override { return CanAttackAs(entity, true); }
};
