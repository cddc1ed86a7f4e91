// The green minions on guard: the stealth guard and the green flag bearer
// turn invisible after a while and stay cloaked while no one stands close,
// and the green guard attack leaps from that stealth onto an enemy, rides
// it while striking and then jumps back into stealth or off and walks back.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Minions/MinionBehaviors.h"

class TAttachTrackerChildE;
class TAttachTrackerParentE;
struct TAttachDetachInfo;

// The cloak delay both stealth cycles arm on entering their waiting state:
// now while the minion's re-stealth time (`greenTime`) has passed, else now
// + a draw between the stealth delays of the minion's level (2.0 to 2.3 s
// without minion settings). Seconds that are not finite or negative count
// as 0; the sum saturates.
int64_t GreenCloakTime(TCharacterE* minion);

// Whether the minion may stay (or go) cloaked right now.
bool GreenMayStayStealthed(TCharacterE* minion);

// A green minion guarding a point: the guard of the guard task, whose idle
// activity is the stealth cycle.
class TGreenGuardStealthMB : public TGuardMB {
  TE_CLASS_INFO(TGreenGuardStealthMB, TGuardMB, 0x46a03b)

 public:
  enum : int32_t { kStealthNone = 0, kVisible = 1, kWaiting = 2, kCloaked = 3, kEnded = 4 };

  TGreenGuardStealthMB() { ResetStealth(); }

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void OnAttacked(TEObject* attacker) override;
  void LeaveGuardIdle() override;
  int32_t BeginGuardIdle() override;
  void UpdateGuardIdle(int64_t now, int64_t elapsed) override;
  void EndGuardIdle() override;
  void ResetGuardState() override;

  // Running, and engaging or cloaked with its stealth action settled.
  bool AllowsAttackFromStealth();
  void SetStealthState(int32_t next);

  int32_t stealthState = kStealthNone;
  int32_t stealthActionId = -1;
  int32_t cloakActionId = -1;
  int64_t cloakAt = 0;
  uint8_t stealthCounted = 0;
  uint8_t resetRequested = 0;

 private:
  void ResetStealth();
  void StepStealth();
  void Cloak();
  void Uncloak();
  void EndCycle();
  void UncloakToVisible();
};

// A green minion bearing the guard task's flag: the bearer, whose stand at
// the flag is the stealth cycle with a flag animation at most every 5 s.
class TGreenFlagMB : public TFlagMB {
  TE_CLASS_INFO(TGreenFlagMB, TFlagMB, 0x46a02f)

 public:
  enum : int32_t { kStealthNone = 0, kVisible = 1, kWaiting = 2, kCloaked = 3 };
  static constexpr int64_t kFlagAnimationInterval = 5000000;

  TGreenFlagMB() { ResetStealth(); }

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Not before the cycle starts, and not while cloaked.
  bool MayEngageFromFlag() override { return stealthState == kVisible || stealthState == kWaiting; }
  void BeginFlagIdle() override;
  void UpdateFlagIdle(int64_t now, int64_t elapsed) override;
  void EndFlagIdle() override;

  bool AllowsAttackFromStealth();
  // The bearer's stance permits the cycle (by the flag behaviour's state).
  bool StanceAllowsStealth();
  void SetStealthState(int32_t next);

  int32_t stealthState = kStealthNone;
  int32_t stealthActionId = -1;  // the action this class started: stealth or flag animation
  int64_t cloakAt = 0;
  uint8_t stealthCounted = 0;
  int64_t nextFlagAnimationAt = 0;

 private:
  void ResetStealth();
  void FlagAnimationStep();
  void Cloak();
  void Uncloak();
};

class TGreenGuardMB;
class TGreenGuardMBR;

// The green guard attack's target choice.
class TGreenGuardMBTargeting : public TAttackBehaviorTargeting {
 public:
  // The attach-from-here test, then the query test.
  bool IsValidTarget(TKZEntity* entity) override;
  bool IsReachable(const TMoveTarget& target) override {
    (void)target;
    return true;
  }
  bool AllowsInanimate() override { return true; }
  bool AllowsPlayerCharacters() override { return true; }
  bool AllowsNPCs() override { return true; }
  // The distance to the minion / 30, within 0..1.
  float GetTargetScore(TKZEntity* entity) override;
  const TTargetPrioritySet* GetTargetPriorities() override;
  TCharacterE* GetSeeker() override;

  bool CanAttachFromHere(TKZEntity* entity);
  bool PassesQuery(TKZEntity* entity);

  TGreenGuardMB* owner = nullptr;
};

// Leaps from stealth onto an enemy near a green guard or flag minion,
// rides it striking, then jumps back into stealth near the guard point or
// off and walks back.
class TGreenGuardMB : public TMinionBehavior {
  TE_CLASS_INFO(TGreenGuardMB, TMinionBehavior, 0x46a033)

 public:
  enum : int32_t {
    kNone = 0,
    kAttachJump = 2,
    kAttached = 3,
    kJumpBackIntoStealth = 4,
    kJumpOff = 5,
    kAttachedRecovery = 6,
    kDone = 13,
  };
  static constexpr int32_t kPriority = 83;
  static constexpr int32_t kSettledPriority = 32;
  static constexpr int64_t kNotReadyDelay = 100000;
  static constexpr int64_t kReStealthWait = 250000;
  static constexpr int64_t kJumpOffDeadline = 250000;
  static constexpr uint32_t kDissolveFlag = 0x1000000;
  static constexpr int32_t kSneakJump = 5;
  static constexpr int32_t kAttachJumpKind = 6;
  static constexpr int32_t kStealthJump = 2;

  TGreenGuardMB();
  ~TGreenGuardMB() override;
  TGreenGuardMB(const TGreenGuardMB&) = delete;
  TGreenGuardMB& operator=(const TGreenGuardMB&) = delete;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void OnQueued() override;
  void OnDequeued(int32_t reason) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  bool IsApplicable() override;
  bool CanStart() override;

  virtual bool IsOutsideAttack() { return guardState < kAttachJump || guardState > kAttachedRecovery; }
  virtual bool IsNotAttacking() { return IsOutsideAttack(); }
  virtual void ResetState();

  const TGreenGuardMBR* GetGreenResource() const;
  // The guard task holding the minion, or null.
  TEObject* GuardTask() const;
  // Another minion of the task runs this attack against the entity.
  bool IsAssisted(TKZEntity* entity) const;
  // The victim may be ridden.
  bool IsRideable();
  // Reserves a point on the victim (assist rule); false when none.
  bool ReserveAttachPoint();
  void ReleaseAttachPoint();
  void DropVictim();
  void EnterState(int32_t next);
  void LeaveState();
  void Abort();
  void LeaveVictim();
  void AttachedTick(int64_t elapsed);

  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);

  int32_t guardState = kNone;
  int32_t actionId = -1;
  int32_t priority = kPriority;
  int32_t attachPointId = -1;
  int32_t jumpOffKind = 1;
  TEVector3 victimLastPosition = {0.0f, 0.0f, 0.0f};
  float victimLastTouchRange = 0.0f;
  TERef slipTracker;  // TCSlipperyDetachTracker: the ride's attached-strike record
  int32_t jumpOffForced = 0;
  TERef victim;  // TKZEntity
  THostilityLink hostilityLink;
  TGreenGuardMBTargeting targeting;
  uint8_t resetRequested = 0;
  uint8_t wasAttached = 0;
  uint8_t sneakAttack = 0;
  int64_t recoveryEnd = 0;
  uint8_t stopping = 0;  // while Stop runs

 private:
  void ActionEnded(bool failed);
};
