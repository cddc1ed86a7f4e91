// The green minion's pack attack: it circles its victim at a distance,
// hopping and side-stepping round it, and waits for an opening; then it
// leaps onto the victim and rides it while striking, or runs or jumps in
// for one ground strike and jumps back out. The slot-based green attack
// runs instead while the minion holds a free melee slot.
//
// Simulation thread only; no locks. Hop, chance and direction draws come
// from the simulation's generator.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Minions/MinionBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

class TGreenMinionAttackB;
class TGreenMinionAttackBR;
class TAttachTrackerParentE;
class TAttachTrackerChildE;
struct TAttachDetachInfo;
class TMinionE;
class TCSkillResource;

// The search rules of the green attack: its owner's.
class TGreenMinionAttackBTargeting : public TAttackBehaviorTargeting {
 public:
  explicit TGreenMinionAttackBTargeting(TGreenMinionAttackB* behavior) : owner(behavior) {}
  // A character whose kind is no critter, that the minion may target with
  // its Physical channel (friendlies and immune ones by the resource), of
  // no group of the minion's; the flagged or unflagged acceptance decides.
  bool IsValidTarget(TKZEntity* entity) override;
  // The encirclement radius for the target, squared, exceeds its distance
  // (a character's closest point; else the squared distance between the
  // positions).
  bool IsReachable(const TMoveTarget& target) override;
  bool AllowsInanimate() override;
  bool AllowsPlayerCharacters() override { return true; }
  bool AllowsNPCs() override { return true; }
  float GetTargetScore(TKZEntity* entity) override;
  const TTargetPrioritySet* GetTargetPriorities() override;
  TCharacterE* GetSeeker() override;

  TGreenMinionAttackB* owner;  // not counted
};

class TGreenMinionAttackB : public TMinionBehavior {
  TE_CLASS_INFO(TGreenMinionAttackB, TMinionBehavior, 0x4640c4)

 public:
  enum : int32_t {
    kDecide = 0,
    kApproachForAttach = 1,
    kEncircleStep = 2,
    kEncircleIdle = 3,
    kGroundStrikeTransition = 4,
    kJumpIn = 5,
    kRunIn = 6,
    kHomingRun = 7,
    kGroundStrike = 8,
    kJumpBack = 9,
    kStrikeRecovery = 10,
    kAttachJump = 11,
    kAttached = 12,
    kJumpOff = 13,
    kAttachedRecovery = 14,
    kCrossWalkPlane = 15,
    kLeaveHost = 16,
    kDone = 17,
  };
  enum : int32_t { kHopNone = 0, kHopLarge = 1, kHopSmall = 2 };
  static constexpr int32_t kHighPriority = 82;
  static constexpr int32_t kLowPriority = 80;
  static constexpr int64_t kConditionDelay = 100000;
  static constexpr int64_t kNoTargetDelay = 10000;
  static constexpr int64_t kDirectionLock = 6000000;
  static constexpr int64_t kBandReturnLock = 3000000;
  static constexpr int64_t kFreshCommand = 500000;  // swept or sent this recently
  static constexpr int64_t kApproachLimit = 1000000;
  static constexpr int64_t kJumpOffDeadline = 250000;
  static constexpr float kInanimateEncirclement = 1.5f;
  static constexpr uint32_t kResetClassId = 0x469018;      // TResetMB
  static constexpr uint32_t kEnchantedClassId = 0x4640c8;  // TEnchantedB
  static constexpr uint32_t kDissolving = 0x1000000;

  TGreenMinionAttackB();
  ~TGreenMinionAttackB() override;
  TGreenMinionAttackB(const TGreenMinionAttackB&) = delete;
  TGreenMinionAttackB& operator=(const TGreenMinionAttackB&) = delete;

  virtual float GetTargetScore(TKZEntity* entity) {
    (void)entity;
    return 1.0f;
  }

  // The condition test (0.1 s before the next try when it fails), then a
  // target must be found (0.01 s when none is).
  bool CanStart() override;
  // The victim found (a character), the opening planned, state Decide; -1
  // on a dead minion or without a victim.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // 82 when freshly swept or sent, or in Decide, ApproachForAttach and
  // AttachJump to LeaveHost; 80 otherwise.
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  TEString GetDebugStateName() override;

  const TGreenMinionAttackBR* Own() const;
  TMinionE* Minion() const;
  // For the entity (the victim when null): a character's "Attach
  // Encirclement Radius Override" when 0 or more, else its touch range x
  // the scale; 1.5 for anything else; at least the minimum; plus the
  // minion's own touch range.
  float GetEncirclementRadius(TKZEntity* entity);
  // Plans the next hop round the victim into ringAngle; false when the
  // victim rides, the direction is no unit vector or the radius is 0. The
  // arc bounds of the hop out.
  bool PlanHop(float* minArc, float* maxArc);
  // The ride's strike skill: sneak attack or critical strike, at "Skill
  // Level" when that is 1 or more, else the first of its class.
  const TCSkillResource* StrikeSkill() const;
  // Enters the state and runs its entry.
  void SetState(int32_t next);

  int32_t attackState = kDecide;
  int32_t actionId = -1;
  uint8_t leftForReset = 0;
  float ringAngle = 0.0f;
  TERef victim;  // TCharacterE
  int64_t directionLockUntil = -1;
  int64_t elapsedTime = 0;
  uint8_t firstStrike = 1;
  uint8_t resetRequested = 0;
  int32_t jumpOffForced = 0;
  int64_t idleUntil = -1;
  int32_t hopKind = kHopNone;
  uint8_t meleeSlotFree = 0;
  float ringRadius = 0.0f;
  uint8_t idleTurning = 0;
  int32_t turnActionId = -1;
  float cosMaxLookAngle = 1.0f;
  float hopUrge = 0.0f;
  uint8_t outsideBandHop = 1;
  int64_t encircleGiveUpAt = -1;
  int64_t bandReturnLockUntil = -1;
  TEVector3 jumpBackSpot = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float runInStartX = 0.0f;
  float runInStartZ = 0.0f;
  int32_t attachPointId = -1;
  int32_t jumpOffKind = 1;
  TEVector3 victimLastPosition = {0.0f, 0.0f, 0.0f};
  float victimLastTouchRange = 0.0f;
  TKZNode victimLastNode{-1, -1, -1};
  TERef attachedStrike;  // TCSlipperyDetachTracker of the ride
  uint8_t recoveryIdle = 0;
  uint8_t sneakAttack = 0;
  THostilityLink hostilityLink;
  int32_t taskIdAtStart = -1;
  uint8_t encircleTimedOut = 0;
  int32_t priority = kHighPriority;
  TGreenMinionAttackBTargeting targeting;
  uint8_t direction = 1;

 private:
  void ResetMembers();
  int64_t Now() const;
  TCharacterE* Victim() const;
  bool IsVictimInvalid();
  void Finish();
  void FinishWithResetMark();
  void ReleaseAttachPoint();
  void ReportFailedAction(const char* what);
  bool FreshlyCommanded();
  bool OnDifferentWalkPlanes();
  // The unreachable handling; true when it moved the state on.
  bool HandleUnreachable();
  void Decide();
  bool AttachTest(int32_t volumeIndex);
  bool Rideable();
  bool AttachApproachTest();
  bool TryAttach();
  bool TryGroundStrike();
  void EncircleStep();
  bool FullHop(bool returnHop);
  bool SideStep();
  void StartIdle(int64_t duration);
  void JumpIn();
  void RunIn();
  void HomingRun();
  void GroundStrike();
  void JumpBack();
  void JumpOff();
  void CrossWalkPlane();
  void LeaveHost();
  void AttachedStep();
  void UpdateState();
  void LeaveState(int32_t state);
  void OnActionEnded();
  void OnActionFailed();
  void EncircleFailed();
  void IdleTurn();
  bool InStrikeRange(float extra);
  void AddUrge(float amount);
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);
};
