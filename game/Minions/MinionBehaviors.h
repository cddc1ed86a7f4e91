// The live minion behaviours: the base that refuses a dead minion, the
// behaviour classes the minion behaviour resources make, and the three parts
// that several of them embed (melee through a surround slot, waiting on the
// ring around a fight, bolting a target).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZMoveTarget.h"

class TMinionBehavior;
class TTargetPrioritySet;

// Runs the base start; -1 on a dead minion whatever the base answered.
class TMinionBehavior : public TCBehavior {
  TE_CLASS_INFO(TMinionBehavior, TCBehavior, 0x46402c)

 public:
  int32_t Start(TCharacterE* owner) override;
};

// Melee through one slot of the target's surround record.
class TMeleeMBC : public TEObject {
  TE_CLASS_INFO(TMeleeMBC, TEObject, 0x46a027)

 public:
  enum : int32_t {
    kIdle = 0,
    kApproaching = 1,
    kChasing = 2,
    kStriking = 3,
    kLeaping = 4,
    kFailed = 5,
    kTargetLost = 6,
  };
  enum : int32_t { kModePlain = 0, kModeChase = 1, kModeSelectedAction = 2 };
  // A slot that could not be reached is skipped for this long.
  static constexpr int64_t kSlotFailureWait = 500000;

  TMeleeMBC() = default;
  TMeleeMBC(const TMeleeMBC&) = delete;
  TMeleeMBC& operator=(const TMeleeMBC&) = delete;
  ~TMeleeMBC() override;

  // Everything but the blocked give-up time back to its start.
  void Reset();
  // Releases the slot, stops the approach move, forgets the target and the
  // record; state 0, not engaged.
  void EndAttack();
  // Everything released and the give-up deadline disarmed, then the target
  // taken, its record fetched (exclusive in mode 2) and a slot claimed and
  // moved to: state 2 in chase mode, else 1, engaged; 0. -1 for a target
  // that does not resolve or is dead, or the claim's error (target and
  // record dropped).
  int32_t BeginAttack(const TMoveTarget& newTarget);
  // While no slot is held the nearest eligible one is taken and moved to;
  // an unreachable one is marked failed and left and the next is tried.
  // With none left the approach move stops (states 1 and 2 fall back to 0)
  // and the error is answered.
  int32_t ClaimSlot();
  // The minion's controller pointed at the held slot and started (or
  // restarted); -1 when its move targets cannot be found (a moving
  // controller back to idle and the minion interrupted).
  int32_t PlanSlotMove();
  // The strike from the slot: in strike range (0.1 m extra) the attack is
  // queued (state 3); else the move stops, everything is released and the
  // state is 5. 0, or -1 when it could not start.
  int32_t Strike();
  // Per tick while engaged: the minion's and the target's life, the held
  // slot still its own, then the approach or the strike.
  void Update();
  // The owner's events for the strike action: a successful strike starts
  // the next, an event of a leap strike claims a slot again.
  void OnActionEvent(const TCBehaviorEvent& event);
  TCharacterE* Minion() const;
  // A slot move that ended without arriving, at `now`: the first arms the
  // give-up deadline (now + the blocked give-up time; a negative or NaN
  // time never arms it); one at or after the deadline ends the attack
  // (state 0, so the owner does not count it a failure). True when it gave
  // up.
  bool GiveUpAfterFailedMove(int64_t now);

  int32_t state = kIdle;
  TMinionBehavior* owner = nullptr;  // not counted
  uint8_t engaged = 0;
  TMoveTarget target;
  int32_t slotIndex = -1;
  TERef surroundRecord;
  TEVector3 lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  int32_t strikeActionId = -1;
  int32_t approachMoveMode = 2;
  TEObject* approachActionSet = nullptr;  // not counted
  // Seconds without a reachable slot before giving up; negative never.
  float blockedGiveUpTime = -1.0f;
  int64_t giveUpDeadline = -1;
  int32_t mode = kModePlain;
};

// Runs to a ring slot around the target and waits there.
class TEncircleMBC : public TEObject {
  TE_CLASS_INFO(TEncircleMBC, TEObject, 0x46a028)

 public:
  enum : int32_t { kIdle = 0, kMoving = 1, kStanding = 2, kStopped = 3, kTargetLost = 4 };
  static constexpr int64_t kSlotFailureWait = 6000000;

  TEncircleMBC() = default;
  TEncircleMBC(const TEncircleMBC&) = delete;
  TEncircleMBC& operator=(const TEncircleMBC&) = delete;
  ~TEncircleMBC() override;

  // The surround record keeps its value: owners reset a stopped part only.
  void Reset();

  int32_t state = kIdle;
  TMinionBehavior* owner = nullptr;  // not counted
  TMoveTarget target;
  uint8_t engaged = 0;
  uint8_t suspended = 0;
  int32_t slotIndex = -1;
  TERef surroundRecord;
  TEVector3 lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEObject* idleActionSet = nullptr;  // not counted; null takes the resource's
  int32_t currentActionId = -1;
};

// The reach of the minion's bolt skill and what it may target.
struct TBoltMBCSettings {
  TEVector3 origin = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  float minDistance = kMoveTargetUnset;
  float minDistanceSquared = kMoveTargetUnset;
  float maxDistance = kMoveTargetUnset;
  float maxDistanceSquared = kMoveTargetUnset;
  TEObject* seeker = nullptr;  // not counted
  uint8_t targetFriendly = 0;
  uint8_t targetInanimate = 0;
  uint8_t targetImmune = 0;
  uint8_t targetPlayerGroup = 0;
  uint8_t targetNPC = 0;
  uint8_t targetBoltable = 0;
  uint8_t seekerIsMinion = 0;
  float fireDamage = 0.0f;
  float physicalDamage = 0.0f;
  TTargetPrioritySet* prioritySet = nullptr;  // not counted
};

// Turns toward a target and bolts it while it stays in reach.
class TBoltMBC : public TEObject {
  TE_CLASS_INFO(TBoltMBC, TEObject, 0x46a039)

 public:
  enum : int32_t { kIdle = 0, kTurning = 1, kCasting = 2, kFailed = 3, kDone = 4 };
  enum : int32_t { kResultIdle = 0, kResultRunning = 1, kResultFailed = 2, kResultFinished = 3 };

  // The target lies at least this far ahead along the facing.
  static constexpr float kFacingAhead = 0.8f;

  // The horizontal offset to the target, not normalised, against the
  // facing: at least 0.8 m ahead casts without a turn.
  static bool FacesTarget(const TEVector3& position, const TEVector3& facing, const TEVector3& target);
  // Inside the reach band: squared distance from the reach origin neither
  // below the minimum squared nor above the maximum squared.
  static bool IsInReach(const TBoltMBCSettings& settings, const TEVector3& target, float* squaredDistance);
  // (maximum - distance) / maximum (1 when the maximum is not positive);
  // -1 outside the reach band, the score untouched.
  static int32_t ScoreReach(const TBoltMBCSettings& settings, const TEVector3& target, float* score);

  TBoltMBC() = default;
  TBoltMBC(const TBoltMBC&) = delete;
  TBoltMBC& operator=(const TBoltMBC&) = delete;
  ~TBoltMBC() override;

  int32_t state = kIdle;
  TMinionBehavior* owner = nullptr;  // not counted
  int32_t actionId = -1;
  TMoveTarget target;
  TBoltMBCSettings settings;
  int32_t result = kResultIdle;
};

// |x^2 + z^2 - 1| < 0.000001.
bool IsUnitDirection(float x, float z);

// A minion behaviour that keeps its idle priority in a field its logic sets.
#define VT_MINION_PRIORITY_FIELD                           \
 public:                                                   \
  int32_t GetIdlePriority() override { return idlePriority; } \
  int32_t idlePriority = 16;

class TFollowMB : public TMinionBehavior {
  TE_CLASS_INFO(TFollowMB, TMinionBehavior, 0x464904)
};

class TDefendMB : public TMinionBehavior {
  TE_CLASS_INFO(TDefendMB, TMinionBehavior, 0x46490d)

 public:
  TDefendMB();
  ~TDefendMB() override;

  TMeleeMBC melee;
  TBoltMBC bolt;
};

class TBullyMB : public TMinionBehavior {
  TE_CLASS_INFO(TBullyMB, TMinionBehavior, 0x46be00)

 public:
  TBullyMB();
  ~TBullyMB() override;

  TMeleeMBC melee;
  TEncircleMBC encircle;
};

class TSweepMB : public TMinionBehavior {
  TE_CLASS_INFO(TSweepMB, TMinionBehavior, 0x46490a)
  VT_MINION_PRIORITY_FIELD
};

class TSearchMB : public TMinionBehavior {
  TE_CLASS_INFO(TSearchMB, TMinionBehavior, 0x46a005)
  VT_MINION_PRIORITY_FIELD
};

class TDrownMB : public TMinionBehavior {
  TE_CLASS_INFO(TDrownMB, TMinionBehavior, 0x46a006)
};

class TSendMB : public TMinionBehavior {
  TE_CLASS_INFO(TSendMB, TMinionBehavior, 0x469012)
};

class TLockIdleMB : public TMinionBehavior {
  TE_CLASS_INFO(TLockIdleMB, TMinionBehavior, 0x46bc4c)
};

class TStandOnPossessionObeliskMB : public TMinionBehavior {
  TE_CLASS_INFO(TStandOnPossessionObeliskMB, TMinionBehavior, 0x46bc48)
};

class TDanceRoundPossessionObeliskMB : public TMinionBehavior {
  TE_CLASS_INFO(TDanceRoundPossessionObeliskMB, TMinionBehavior, 0x46bc4b)
};

class TGuardMB : public TMinionBehavior {
  TE_CLASS_INFO(TGuardMB, TMinionBehavior, 0x46a00c)
  VT_MINION_PRIORITY_FIELD

 public:
  TGuardMB();
  ~TGuardMB() override;

  TMeleeMBC melee;
};

class TBrownGuardMB : public TGuardMB {
  TE_CLASS_INFO(TBrownGuardMB, TGuardMB, 0x46a018)
};

class TBlueGuardMB : public TBrownGuardMB {
  TE_CLASS_INFO(TBlueGuardMB, TBrownGuardMB, 0x46a037)
};

class TRedGuardMB : public TGuardMB {
  TE_CLASS_INFO(TRedGuardMB, TGuardMB, 0x46a01a)
};

class TGreenGuardStealthMB : public TGuardMB {
  TE_CLASS_INFO(TGreenGuardStealthMB, TGuardMB, 0x46a03b)
};

class TGreenGuardMB : public TMinionBehavior {
  TE_CLASS_INFO(TGreenGuardMB, TMinionBehavior, 0x46a033)
};

class TFlagMB : public TMinionBehavior {
  TE_CLASS_INFO(TFlagMB, TMinionBehavior, 0x46a012)
  VT_MINION_PRIORITY_FIELD

 public:
  TFlagMB();
  ~TFlagMB() override;

  TMeleeMBC melee;
};

class TBrownFlagMB : public TFlagMB {
  TE_CLASS_INFO(TBrownFlagMB, TFlagMB, 0x46a014)
};

class TBlueFlagMB : public TBrownFlagMB {
  TE_CLASS_INFO(TBlueFlagMB, TBrownFlagMB, 0x46a035)
};

class TRedFlagMB : public TFlagMB {
  TE_CLASS_INFO(TRedFlagMB, TFlagMB, 0x46a016)

 public:
  TRedFlagMB();
  ~TRedFlagMB() override;

  TBoltMBC bolt;
};

class TGreenFlagMB : public TFlagMB {
  TE_CLASS_INFO(TGreenFlagMB, TFlagMB, 0x46a02f)
};

class TAttackMB : public TMinionBehavior {
  TE_CLASS_INFO(TAttackMB, TMinionBehavior, 0x46a020)
};

class TBrownAttackMB : public TAttackMB {
  TE_CLASS_INFO(TBrownAttackMB, TAttackMB, 0x46a01c)

 public:
  TBrownAttackMB();
  ~TBrownAttackMB() override;

  TMoveTarget victim;
  TMeleeMBC melee;
  TEncircleMBC encircle;
  TMoveTarget secondaryEnemy;
  TMeleeMBC secondaryMelee;
  TERef held;  // released first on destruction
};

class TBlueAttackMB : public TAttackMB {
  TE_CLASS_INFO(TBlueAttackMB, TAttackMB, 0x46a02b)

 public:
  TBlueAttackMB();
  ~TBlueAttackMB() override;

  int32_t attackState = 3;
  TMeleeMBC melee;
  TEncircleMBC encircle;
  TMoveTarget secondaryEnemy;
  TMeleeMBC secondaryMelee;
  TERef held;  // released first on destruction
};

class TRedAttackMB : public TBlueAttackMB {
  TE_CLASS_INFO(TRedAttackMB, TBlueAttackMB, 0x46a01e)
};

class TGreenAttackMB : public TAttackMB {
  TE_CLASS_INFO(TGreenAttackMB, TAttackMB, 0x46a02d)

 public:
  TGreenAttackMB();
  ~TGreenAttackMB() override;

  TMeleeMBC melee;
};

#undef VT_MINION_PRIORITY_FIELD
