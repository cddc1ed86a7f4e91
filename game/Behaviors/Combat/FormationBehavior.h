// The formation behaviours: what a member of a troop formation does. The
// base keeps the member's slot up to date and picks its action selection by
// the formation's morale and the member's shield; the move behaviour walks
// it to its slot and fights what blocks it, the attack behaviour strikes an
// enemy within the formation's reach, the lock-step behaviour carries the
// member rigidly with a marching block, the panic behaviour runs it about
// while the formation is broken, and the skill and bolt behaviours make
// the members shoot one shared target.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/TroopFormation.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZMoveTarget.h"

class TCSkill;
class TRETrackAM;

// 40 "Low Morale Actions", 41 "Shield Up Actions", stored and listed only
// while UsesFormationActionSets answers true.
class TFormationBR : public TCBehaviorResource {
  TE_CLASS_INFO(TFormationBR, TCBehaviorResource, 0x46bc6f)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return ""; }
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  virtual bool UsesFormationActionSets() { return true; }

  TCActionSelection lowMoraleActions;
  TCActionSelection shieldUpActions;
};

// 51 "Target Priorities", resolved against the owner's priority sets.
class TFormationBaseAttackBR : public TFormationBR {
  TE_CLASS_INFO(TFormationBaseAttackBR, TFormationBR, 0x46bc70)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  TTargetPriorityLink targetPriorities;
};

class TFormationMoveBR : public TFormationBaseAttackBR {
  TE_CLASS_INFO(TFormationMoveBR, TFormationBaseAttackBR, 0x46bc74)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Formation Move"; }
};

class TFormationAttackBR : public TFormationBaseAttackBR {
  TE_CLASS_INFO(TFormationAttackBR, TFormationBaseAttackBR, 0x46bc71)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Formation Attack"; }
};

class TFormationLockMoveBR : public TFormationBR {
  TE_CLASS_INFO(TFormationLockMoveBR, TFormationBR, 0x46bc72)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Formation Lock Move"; }
};

// No action sets of its own; 51 "Turn Speed Multiplier" (1.0).
class TFormationPanicBR : public TFormationBR {
  TE_CLASS_INFO(TFormationPanicBR, TFormationBR, 0x46bc73)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Formation Panic [Obsolete]"; }
  bool UsesFormationActionSets() override { return false; }

  float turnSpeedMultiplier = 1.0f;
};

// 50 "Target Priorities", 51 "Skill Level" (0: the character's level).
class TFormationSkillBR : public TFormationBR {
  TE_CLASS_INFO(TFormationSkillBR, TFormationBR, 0x46bc82)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  TTargetPriorityLink targetPriorities;
  int32_t skillLevel = 0;
};

// 60 "TargetOffsetMultiplier" (1.0, stored unchanged).
class TFormationBoltBR : public TFormationSkillBR {
  TE_CLASS_INFO(TFormationBoltBR, TFormationSkillBR, 0x46bc87)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Formation Bolt"; }

  float targetOffsetMultiplier = 1.0f;
};

// ---------------------------------------------------------------------------

class TFormationB : public TCBehavior {
  TE_CLASS_INFO(TFormationB, TCBehavior, 0x46bc2a)

 public:
  static constexpr int32_t kLowPriority = 16;
  static constexpr int64_t kSlotRecheck = 120000;
  // One idle draw in this many ticks.
  static constexpr int32_t kIdleChance = 30;

  // The slot assigned, the action choice made and set on the character; 0.
  int32_t Start(TCharacterE* owner) override;
  // The selection it set on the character is taken back.
  void Stop() override;
  // Ends at once (stop requested and finished, the time noted once).
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  // Binds the character; nothing of a slot from before survives, so the
  // first update assigns again.
  void Reset(TCharacterE* owner) override;
  bool IsApplicable() override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }

  virtual bool IsInPosition() { return false; }
  virtual bool IsFighting() { return false; }
  // 0, or -1 (the slot kept) when there is no formation or it cannot place
  // the member.
  virtual int32_t AssignSlot();
  virtual bool TracksSlot() { return true; }
  // An animation action from the current selection (else the character's
  // own set) started in place of what plays; its id or -1.
  virtual int32_t PlayFormationAction();

  // The formation of the character's group; without one the behaviour
  // stops itself and the answer is null.
  TTroopFormation* GetFormation();
  // By morale and stance; true when the choice changed.
  bool ChooseActions();
  // The choice set on the character (its pose updated) when it differs
  // from what the character uses.
  void ApplyActions();
  const TFormationBR* GetFormationResource() const;
  // Stopped itself since it last started (or was bound).
  bool HasStopped() const { return (flags & kFlagFinished) != 0; }

  int32_t priority = kLowPriority;
  int64_t slotTimer = 0;
  int32_t layoutVersion = 0;
  TFormationSlotPlacement slot;
  const TCActionSelection* currentActions = nullptr;  // not counted; the resource keeps it
};

class TFormationBaseAttackB;

// The formation's targeting rules: hostile, alive, targetable characters
// outside the own formation, nearest first.
class TFormationAttackBTargeting : public TAttackBehaviorTargeting {
 public:
  explicit TFormationAttackBTargeting(TFormationBaseAttackB* behavior) : owner(behavior) {}
  bool IsValidTarget(TKZEntity* entity) override;
  bool IsReachable(const TMoveTarget& target) override;
  bool AllowsInanimate() override { return false; }
  bool AllowsPlayerCharacters() override { return true; }
  bool AllowsNPCs() override { return true; }
  float GetTargetScore(TKZEntity* entity) override;
  const TTargetPrioritySet* GetTargetPriorities() override;
  TCharacterE* GetSeeker() override;

  TFormationBaseAttackB* owner;  // not counted
};

class TFormationBaseAttackB : public TFormationB {
  TE_CLASS_INFO(TFormationBaseAttackB, TFormationB, 0x46bc2d)

 public:
  static constexpr int64_t kNoTargetDelay = 90000;

  TFormationBaseAttackB();
  ~TFormationBaseAttackB() override;
  TFormationBaseAttackB(const TFormationBaseAttackB&) = delete;
  TFormationBaseAttackB& operator=(const TFormationBaseAttackB&) = delete;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // A formation that is not broken, the character alive.
  bool IsApplicable() override;

  virtual bool IsTargetInReach(TKZEntity* entity) {
    (void)entity;
    return false;
  }
  // The strike at the target; its id kept in strikeActionId.
  virtual int32_t StrikeTarget();
  virtual void DropTarget(bool lost);

  // After a target was found or a strike completed: strike within range,
  // else chase; a dead or unreachable target is dropped.
  void EngageTarget();
  // The first contact of a charge: a charge collision while the window is
  // open (the collision action, or nothing more when a knock-back runs: the
  // attack then stops itself), else the ordinary strike.
  void StrikeWithChargeContact(bool stopOnKnockBack);
  // Engaged: the character's flag set and the formation's count raised,
  // once; released: both back, once, whatever path comes first.
  void MarkEngaged();
  void ReleaseEngagement();
  const TFormationBaseAttackBR* GetAttackResource() const;

  TMoveTarget target;
  TFormationAttackBTargeting targeting;
  int32_t strikeActionId = -1;
  THostilityLink hostilityLink;
  uint8_t chargeContactPending = 0;
  // The formation the engagement was counted with (it may have left the
  // group since); not counted: the group clears its formation first.
  TTroopFormation* engagedWith = nullptr;
};

class TFormationMoveB : public TFormationBaseAttackB {
  TE_CLASS_INFO(TFormationMoveB, TFormationBaseAttackB, 0x46bc28)

 public:
  static constexpr int32_t kPriority = 82;
  static constexpr float kRunDistance = 3.0f;
  static constexpr float kSlotReached = 0.1f;
  enum : int32_t {
    kStateStarted = 0,
    kStateWalking = 1,
    kStateWalkingAgain = 2,
    kStateTurning = 3,
    kStateHolding = 4,
    kStateFighting = 5,
  };

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t AssignSlot() override;
  bool IsInPosition() override;
  bool IsFighting() override { return moveState == kStateFighting; }
  bool TracksSlot() override { return moveState != kStateFighting; }
  bool IsTargetInReach(TKZEntity* entity) override;
  int32_t StrikeTarget() override;
  void DropTarget(bool lost) override;

  void MoveToSlot(bool retry);
  void TurnToSlotFacing();

  int32_t moveState = kStateWalking;
  int32_t moveActionId = -1;
};

class TFormationAttackB : public TFormationBaseAttackB {
  TE_CLASS_INFO(TFormationAttackB, TFormationBaseAttackB, 0x46bc29)

 public:
  static constexpr int32_t kPriority = 84;
  static constexpr int64_t kCooldown = 300000;
  static constexpr float kFarFromSlot = 2.0f;

  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsFighting() override { return true; }
  bool IsTargetInReach(TKZEntity* entity) override;
  int32_t StrikeTarget() override;
  void DropTarget(bool lost) override;

  int64_t cooldown = -1;
};

class TFormationLockMoveB : public TFormationB {
  TE_CLASS_INFO(TFormationLockMoveB, TFormationB, 0x46bc2f)

 public:
  static constexpr int32_t kPriority = 83;
  static constexpr float kOutOfBlock = 2.0f;
  static constexpr float kInSlot = 0.05f;
  static constexpr int32_t kMoveLayer = 3;
  static constexpr int64_t kTrackFade = 200000;

  TFormationLockMoveB() = default;
  ~TFormationLockMoveB() override;
  TFormationLockMoveB(const TFormationLockMoveB&) = delete;
  TFormationLockMoveB& operator=(const TFormationLockMoveB&) = delete;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsInPosition() override { return true; }
  bool IsApplicable() override;

  // 3 while the formation charges, else 1; 0 (stopped) without one.
  int32_t GetMoveKind();
  // 0, or -1 when the member fell out of the block.
  int32_t StepTowardSlot(int64_t elapsed);
  void PlayLockMoveAnimation();
  // The walk track's time from the formation's travelled distance; a
  // cycle of no length (or not finite) keeps the time.
  void SyncMoveTrack();
  void ReleaseMoveTrack();

  int32_t idleActionId = -1;
  TERef moveTrack;  // TRETrackAM
  int32_t moveKind = 0;
  float cycleSpeed = 0.0f;
};

class TFormationPanicB : public TFormationB {
  TE_CLASS_INFO(TFormationPanicB, TFormationB, 0x46bc31)

 public:
  static constexpr int32_t kPriority = 85;
  static constexpr int32_t kNearestSteps = 10;
  static constexpr int32_t kFarthestSteps = 20;

  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool TracksSlot() override { return false; }

  // A run to a node 10 to 20 steps away, drawn from the simulation's
  // generator; nothing when there is none.
  void RunToRandomNode();
};

class TFormationSkillB : public TFormationB {
  TE_CLASS_INFO(TFormationSkillB, TFormationB, 0x46bc83)

 public:
  static constexpr int32_t kPriority = 84;
  static constexpr int64_t kNoSkillDelay = 1000000000;
  static constexpr int64_t kStartDelaySpan = 100000;
  enum : int32_t { kPhaseTurning = 1, kPhaseUsing = 2 };

  TFormationSkillB();
  ~TFormationSkillB() override;
  TFormationSkillB(const TFormationSkillB&) = delete;
  TFormationSkillB& operator=(const TFormationSkillB&) = delete;

  void Reset(TCharacterE* owner) override;
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  bool IsApplicable() override;
  bool CanStart() override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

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
  // The skill prepared at the target (shifted by the offset), then used:
  // the action's id or a negative value.
  virtual int32_t UseSkill();
  virtual void GetTargetOffset(TEVector3* out) { *out = {0.0f, 0.0f, 0.0f}; }

  // The skill while it is still one of the character's; else it is looked
  // up again.
  TCSkill* GetSkill();
  void FindSkill();
  const TFormationSkillBR* GetSkillResource() const;
  int32_t GetCharacterLevel() const;

  int32_t skillActionId = -1;
  TERef skill;  // TCSkill, counted: a resource change may rebuild the list
  TMoveTarget skillTarget;
  int64_t startDelay = 0;

 private:
  void UseNow();
};

class TFormationBoltB : public TFormationSkillB {
  TE_CLASS_INFO(TFormationBoltB, TFormationSkillB, 0x46bc88)

 public:
  uint32_t GetSkillClassId() override;
  bool IsValidSkillTarget(TKZEntity* entity) override;
  float ScoreSkillTarget(TKZEntity* entity) override;
  void GetTargetOffset(TEVector3* out) override;

  float GetOffsetMultiplier() const;
};

// The behaviour services' question: a formation behaviour in position.
bool FormationBehaviorInPosition(TEObject* behavior);
