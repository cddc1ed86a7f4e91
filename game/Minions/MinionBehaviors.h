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
class TKZEntity;
class TDamageValues;
class TCActionR;
class TKZLocalEntity;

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
  // The leap strike's flags, and the minion resource's leap values when the
  // minion has no minion resource.
  static constexpr uint32_t kLeapStrikeFlags = 0x100000;
  static constexpr float kDefaultLeapDuration = 0.4f;
  static constexpr float kDefaultLeapRange = 3.5f;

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
  // The strike on the way: the target where it will be after the minion
  // resource's "Leap Strike Duration" (a moving character along its facing
  // at its speed), within "Leap Strike Range" + half its model's extent,
  // is struck with the leap flags (a moving controller stopped first);
  // state 4. -1 when out of reach or the strike does not start.
  int32_t LeapStrike();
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

 private:
  // No slot to be had: the attack ended, state 5 (the owner's failure).
  void Fail();
};

// Runs to a ring slot around the target and waits there.
class TEncircleMBC : public TEObject {
  TE_CLASS_INFO(TEncircleMBC, TEObject, 0x46a028)

 public:
  enum : int32_t { kIdle = 0, kMoving = 1, kStanding = 2, kStopped = 3, kTargetLost = 4 };
  static constexpr int64_t kSlotFailureWait = 6000000;
  // The ring move's search limits: cost and reached other nodes.
  static constexpr int32_t kSearchCostLimit = 64;
  static constexpr int32_t kSearchOtherNodeLimit = 512;
  // Standing: turned to the target beyond this (radians), moved again
  // beyond this far (metres) from the slot.
  static constexpr float kFacingTolerance = 0.2f;
  static constexpr float kSlotTolerance = 0.5f;
  static constexpr int32_t kIdleAnimationKind = 3;

  TEncircleMBC() = default;
  TEncircleMBC(const TEncircleMBC&) = delete;
  TEncircleMBC& operator=(const TEncircleMBC&) = delete;
  ~TEncircleMBC() override;

  // The surround record keeps its value: owners reset a stopped part only.
  void Reset();
  // A ring slot around the target claimed and run to: 0, engaged, state 1;
  // the claim's error while the record offers no ring slot, -1 for a target
  // that does not resolve or a slot that cannot be moved to (nothing held).
  int32_t Begin(const TMoveTarget& newTarget);
  // Per tick while engaged and not suspended: arrived, it faces the target
  // or idles (state 2); an unreachable slot is left for another; a moved
  // target, or a slot 0.5 m or more away when standing, moves it again. A
  // move that fails stops it (state 3); a lost target ends it (state 4).
  void Update();
  // Keeps the engagement but stops acting; Resume acts again: an engaged
  // part moves to its ring slot again, or ends (state 0) when it cannot.
  void Suspend() { suspended = 1; }
  void Resume();
  // Turned toward the target when facing more than 0.2 rad off it, else
  // its idle animation (its action set, else the owner's); state 2.
  void ContinueIdle();
  // The ring slot released, the record dropped, the target cleared, the
  // movement interrupted with the flag; not engaged, not suspended, state 0.
  void End(bool stopMoving);
  // End, interrupting the movement of an engaged part.
  void Stop();
  TCharacterE* Minion() const;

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

  // A ring slot claimed unless one is held (a refused claim answers its
  // error, nothing else changed) and moved to with the limits at half the
  // run speed: state 1, the target's place remembered. A slot without a
  // place stops the part (state 3) and answers -1.
  int32_t MoveToRingSlot();

 private:
  void Fail();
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

  // The reach of the owner minion's bolt skill, and a filter of the minion
  // as seeker (player group and NPCs, Fire and Physical 1.0, no priority
  // set); -1 (settings as they were) without a bolt skill.
  int32_t InitBoltSettings(TBoltMBCSettings* out);
  // -1 outside the band or refused by the filter; else the reach score,
  // times the set's match value for an entity when a set is given.
  int32_t ScoreBoltTarget(const TMoveTarget& candidate, const TBoltMBCSettings& with, float* score);
  bool IsBoltTargetValid(const TMoveTarget& candidate, const TBoltMBCSettings& with);
  // Running on the target: the turn toward it, else the cast at once. 0.
  int32_t Begin(const TMoveTarget& newTarget, const TBoltMBCSettings& with);
  void UpdateTurning();
  void UpdateCasting();
  void OnActionEvent(const TCBehaviorEvent& event);
  // A running action interrupted, the target cleared; idle.
  void End();
  TCharacterE* Minion() const;

  int32_t state = kIdle;
  TMinionBehavior* owner = nullptr;  // not counted
  int32_t actionId = -1;
  TMoveTarget target;
  TBoltMBCSettings settings;
  int32_t result = kResultIdle;

 private:
  void EnterState(int32_t next);
  bool QueueTurn();
  void Cast();
};

// The bolt filter's candidate test: an active local entity, a boltable
// damage object or (when inanimate targets are allowed) any object, else
// one the seeker may target with the damage (the settings' Fire and
// Physical without one) that does not ride it, of the groups allowed.
bool PassesBoltFilter(const TBoltMBCSettings& with, const TDamageValues* damage, TKZEntity* candidate);

// |x^2 + z^2 - 1| < 0.000001.
// The target's world position for the minion; false when it does not
// resolve or its place is not finite.
bool ResolveMinionTargetPlace(const TMoveTarget& target, TCharacterE* minion, TEVector3* out);
bool IsUnitDirection(float x, float z);

// A minion behaviour that keeps its idle priority in a field its logic sets.
#define VT_MINION_PRIORITY_FIELD                           \
 public:                                                   \
  int32_t GetIdlePriority() override { return idlePriority; } \
  int32_t idlePriority = 16;

// Keeps a called-back minion (command state 1) at its follow slot behind
// its player's leading character: walks or runs there, idles, re-plans when
// the slot moves, joins a lost gathering point when it cannot get through,
// and lets green minions cloak with a cloaked leader. Chosen through modes.
class TFollowMB : public TMinionBehavior {
  TE_CLASS_INFO(TFollowMB, TMinionBehavior, 0x464904)

 public:
  enum : int32_t { kIdle = 0, kDirect = 1, kPath = 2, kRun = 3, kRunIdle = 4, kLost = 5, kCloaked = 6 };
  // Beyond this horizontal distance from its slot a follower hurries.
  static constexpr float kHurryDistanceSquared = 16.0f;
  static constexpr float kLostReachSquared = 49.0f;
  // A move that stops this near its slot (horizontally) has arrived.
  static constexpr float kArrivedSquared = 0.25f;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsApplicable() override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }

  // The slot check's tolerance (metres) and delay (microseconds) in a step.
  static void CheckTolerance(int32_t step, bool leadMinion, float* tolerance, int64_t* delay);
  // When the next slot check is due: check time + u x (0.2 + 0.01 i) s, u
  // in [0, 1] by 0.001 from a generator of its own seeded with i + the
  // check time's low word.
  static int64_t NextCheckTime(int64_t checkTime, int32_t slotNumber);
  // The check at `now`: the slot asked again and, when it lies beyond the
  // step's tolerance from the last order's, ordered again.
  void CheckSlot(int64_t now);

  int32_t step = kIdle;
  int32_t actionId = -1;
  int64_t planTime = 0;
  TKZNode slotNode{-1, -1, -1};
  TEVector3 slotPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 plannedSlotPosition = {0.0f, 0.0f, 0.0f};
  int64_t checkTime = 0;
  int32_t priority = 16;
  uint8_t retryAnimation = 0;
  int64_t cloakTime = 0;
  // Set while Stop runs: a stop reached again from inside it does nothing.
  uint8_t stopping = 0;

 private:
  bool FindSlot(bool replan);
  bool AtSlot() const;
  TEVector3 SlotWorldPosition() const;
  int32_t OrderDirectMove();
  int32_t OrderPathWalk();
  void OrderRun();
  void PlayIdle();
  void ArmCloakTime();
  bool ShouldCloak();
  // 0 handed to a lost task (the behaviour then stops); -1 ordered the run
  // again.
  int32_t GoLost();
  void StopMoving();
};

// Surrounds the bully task's victim (a copy of the minion's attack target):
// fights in a melee slot of an exclusive surround record with its
// resource's strike, or waits on the ring when no slot is free, trying for
// a slot every tick. Ends on the tick after its bully task goes.
class TBullyMB : public TMinionBehavior {
  TE_CLASS_INFO(TBullyMB, TMinionBehavior, 0x46be00)

 public:
  enum : int32_t { kNone = 0, kSurround = 1, kEncircle = 2 };
  static constexpr uint32_t kBullyTaskClassId = 0x46bdfe;  // TBullyPT
  static constexpr int32_t kPriority = 64;

  TBullyMB();
  ~TBullyMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  TEString GetDebugStateName() override;

  int32_t bullyMode = kNone;
  TMeleeMBC melee;
  TEncircleMBC encircle;
  TMoveTarget victim;

 private:
  // The victim given up: the minion's attack target cleared.
  void DropVictim();
};

// A swept minion (command state 4): registered with its player's sweep,
// it walks where the player pushes as the sweep's leader or holds a slot of
// the sweep's formation, path finding after a failed straight move, still
// while the player holds the sweep; mounted minions are boosted while they
// move. Always a candidate, only in mode "DEFAULT".
class TSweepMB : public TMinionBehavior {
  TE_CLASS_INFO(TSweepMB, TMinionBehavior, 0x46490a)

 public:
  enum : int32_t {
    kUndefined = 0,
    kIdle = 1,
    kMoveLeader = 2,
    kMoveFormation = 3,
    kMoveFormationPathFind = 4,
    kFormationMoveFailed = 5,
    kHold = 6,
  };
  static constexpr float kLookAhead = 7.0f;
  // A formation member re-plans at most this often, and only for slot
  // moves beyond 0.05 m.
  static constexpr int64_t kReplanInterval = 90000;
  static constexpr float kReplanDriftSquared = 0.0025f;
  static constexpr int64_t kFailedWait = 1000000;
  static constexpr int32_t kSweepStopCommand = 8205;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  void RequestStop(TCBehavior* next) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsApplicable() override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  TEString GetDebugStateName() override;

  // The leader's goal: 7 x the sweep direction ahead of the leader, pulled
  // onto the sweep radius around the centre when it lies beyond.
  static TEVector3 LeaderGoal(const TEVector3& leader, const TEVector3& direction, const TEVector3& centre,
                              float radius);
  // The slot moved: no last destination, or the two taken relative to the
  // minion and shortened to 2 m differ by more than 0.05 m.
  static bool SlotMoved(const TEVector3& own, const TEVector3& last, const TEVector3& slot);

  int32_t state = kUndefined;
  int64_t orderTime = 0;
  TEVector3 lastDestination = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TKZNode slotNode{-1, -1, -1};
  TEVector3 slotPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  int64_t slotFailureTime = -1;
  int32_t lastLayer = -1;
  int32_t priority = 16;
  uint8_t boosted = 0;
  uint8_t counted = 0;
  // Registered with the player's sweep: left once, however often Stop runs.
  uint8_t joined = 0;
  // Set while Stop runs: a stop reached again from inside it does nothing.
  uint8_t stopping = 0;

 private:
  TEObject* Player() const;
  bool ReadSweep(TMinionSweepState* out) const;
  void EnterState(int32_t next);
  void LeaveState();
  void OrderLeaderMove();
  void OrderFormationMove(bool pathFinding);
  void UpdateFormation(int64_t now, const TMinionSweepState& sweep);
  void UpdateBoost();
  void EndBoost();
};

struct TMinionSendData;
class TCMinionMissileEffect;

// What a minion does once sent: lines up beside the send origin, runs out
// along the send direction looking for a target, runs to it and hands
// itself to the player's task for it (or, as a missile, blasts it). Made by
// the minion's send, never picked from modes. Steps 1 line up, 2 run out,
// 3 approach, 4 close in, 5 finish, 6 done; 0 before start and after stop.
class TSendMB : public TMinionBehavior {
  TE_CLASS_INFO(TSendMB, TMinionBehavior, 0x469012)

 public:
  enum : int32_t { kNone = 0, kLineUp = 1, kRunOut = 2, kApproach = 3, kCloseIn = 4, kFinish = 5, kDone = 6 };
  static constexpr int32_t kPriority = 81;
  static constexpr uint32_t kSendResourceClassId = 0x469028;  // TSendMBR
  // A line-up that ends this far or farther from the origin gives up.
  static constexpr float kLineUpDrift = 2.0f;
  static constexpr float kWorldExtent = 512.0f;
  static constexpr int64_t kFinishTime = 500000;

  // The send's data taken: origin, direction and the aimed target.
  void SetUp(const TMinionSendData& data);
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  // Leaving the queue unstarted keeps the sent state; any other way drops it.
  void OnDequeued(int32_t reason) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // True while running; else the resource's condition test.
  bool CanStart() override;
  // The call-back: a moving minion stopped and interrupted, interrupted
  // once more, step 6 so the next update finishes.
  void Abort();

  TEVector3 sendOrigin = {0.0f, 0.0f, 0.0f};
  TEVector3 sendDirection = {0.0f, 0.0f, 1.0f};
  TMoveTarget explicitTarget;
  TMoveTarget currentTarget;
  int32_t step = kNone;
  float headingX = kMoveTargetUnset;
  float headingZ = kMoveTargetUnset;
  TEVector3 targetPoint = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  float targetRadius = kMoveTargetUnset;
  uint8_t approachStarted = 0;
  int32_t finishActionId = -1;
  int64_t finishTime = 0;
  uint8_t boostCounted = 0;
  TEVector3 runDestination = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TCMinionMissileEffect* missile = nullptr;  // not counted; the minion's effect list keeps it
  TEVector3 lineUpEnd = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  uint8_t hasExplicitTarget = 0;

 private:
  TCBehaviorResource* FindSendResource() const;
  void EnterStep(int32_t next);
  void CountBoost();
  void EndBoost();
  bool IsUsable(const TMoveTarget& target);
  // 0 handed over (step 6); -1 refused.
  int32_t Interact();
  int32_t IssueApproach();
  void Finish();
  void StopAndInterrupt();
  // Starts a direct move to the destination at the speed with the flags.
  int32_t MoveTo(const TEVector3& destination, float speed, uint32_t fixed, uint32_t optional);
  float SendSpeed() const;
  int32_t MoveMode() const;
};

// The send maker and abort, installed by the program's start-up.
void InstallMinionSendCalls();

// Keeps a minion idle while its lock-idle task holds it.
class TLockIdleMB : public TMinionBehavior {
  TE_CLASS_INFO(TLockIdleMB, TMinionBehavior, 0x46bc4c)

 public:
  static constexpr uint32_t kLockIdleTaskClassId = 0x46bc4d;  // TLockIdlePT
  static constexpr int32_t kRunningPriority = 81;

  // A stop request once the minion's task is no lock-idle task.
  void Update(int64_t now, int64_t elapsed) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  int32_t GetRunningPriority() override { return kRunningPriority; }
};

// The possession obelisk its minion's task targets; null when the task is
// no obelisk task or its target no obelisk.
class TPossessionObeliskOE;
TPossessionObeliskOE* TaskObelisk(TCharacterE* minion);
constexpr uint32_t kPossessionObeliskTaskClassId = 0x46bc47;  // TPossessionObeliskPT

// The obelisk task's first minion: jumps onto the obelisk's top (facing
// from its group's leader toward the obelisk), dances there, and jumps off
// when asked to stop, to the obelisk's landing point or away.
class TStandOnPossessionObeliskMB : public TMinionBehavior {
  TE_CLASS_INFO(TStandOnPossessionObeliskMB, TMinionBehavior, 0x46bc48)

 public:
  enum : int32_t { kNone = 0, kJumpingOn = 1, kDancing = 2, kJumpingOff = 3 };
  static constexpr int32_t kPriority = 86;
  // The jump onto the top names its landing pose (a move target of kind 3).
  static constexpr int32_t kJumpOnKind = 3;

  // -1 for a dead minion, without an obelisk, or when the jump on fails.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Noted; a dancing minion jumps off at once, one still jumping on once
  // it lands.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  void JumpOff();

  int32_t obeliskState = kNone;
  int32_t actionId = -1;
  TERef obelisk;     // TPossessionObeliskOE
  TERef jumpRecord;  // TCJDynamicTargetWorldPose: the landing pose on top
};

// The obelisk task's other minions: run round the obelisk on a ring of a
// random radius within the obelisk's dance ring, aiming 3 m past the next
// ring point, and choose the next point every 120 ms or when the move ends.
class TDanceRoundPossessionObeliskMB : public TMinionBehavior {
  TE_CLASS_INFO(TDanceRoundPossessionObeliskMB, TMinionBehavior, 0x46bc4b)

 public:
  static constexpr int32_t kPriority = 86;
  static constexpr int64_t kRetargetInterval = 120000;
  static constexpr float kLeadDistance = 3.0f;

  // -1 for a dead minion or without an obelisk task. The ring radius draw
  // comes from the simulation's generator.
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  // The ring point at the angle, led 3 m on from the minion, as the moving
  // controller's destination.
  void NextPoint();

  float ringRadius = 0.0f;
  float ringAngle = 0.0f;
  float angularSpeed = 0.0f;  // radians per second
  int64_t retargetIn = 0;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
};

// The guard reach of a minion: its weapon range + its scale x the
// resource's "Strike Range(m)" + the control settings' "Flag Guard Range"
// (3 m without settings). The guards' area and the engaging flag bearers'
// attack radius.
float GuardReachRadius(TCharacterE* minion);

// Takes a guard task's minion to its guard point, turns it outward, keeps
// it there and, for the colours that engage, fights enemies within the
// guard area before walking back. Subclasses choose the idle activity.
class TGuardMB : public TMinionBehavior {
  TE_CLASS_INFO(TGuardMB, TMinionBehavior, 0x46a00c)
  VT_MINION_PRIORITY_FIELD

 public:
  enum : int32_t { kNone = 0, kIdle = 1, kEngaging = 2, kReturning = 3, kTurning = 4, kWaiting = 5 };
  // Drift of the guard point that orders the return again.
  static constexpr float kReorderDrift = 0.05f;
  static constexpr int64_t kFailedReturnWait = 3000000;
  static constexpr float kFacingTolerance = 0.9f;

  TGuardMB();
  ~TGuardMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Finished at once, except in the idle state, where the idle update ends
  // it once the idle activity has.
  void RequestStop(TCBehavior* next) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetRunningPriority() override { return idlePriority; }
  float GetGuardRadius() override;

  // The attackable enemy nearest to the guard centre within the guard
  // radius; 0, or -1 for none.
  virtual int32_t FindGuardTarget(TMoveTarget* out);
  // Ends the idle activity; the base only notes it ended.
  virtual void LeaveGuardIdle() { idleLeft = 1; }
  virtual int32_t BeginGuardIdle() { return 0; }
  virtual void UpdateGuardIdle(int64_t now, int64_t elapsed) {
    (void)now;
    (void)elapsed;
  }
  virtual void EndGuardIdle() {}
  virtual void ResetGuardState();
  virtual bool ShouldFaceOutward() { return true; }
  virtual bool ShouldReturnToGuardPoint() { return true; }
  // 0 walks to the point first, 1 starts idle; others fail the start.
  virtual int32_t GetInitialGuardState() { return 0; }
  virtual bool IsReadyForGuardTask() { return true; }

  // The task wants a return: force return, a moved marker, or settled.
  bool NeedsRelocation();
  void EnterState(int32_t next);
  // The return toward the guard point: state 5 when it cannot be ordered.
  void OrderReturn();

  TMeleeMBC melee;
  int32_t state = kNone;
  int32_t turnActionId = -1;
  TKZNode guardNode{-1, -1, -1};
  TEVector3 guardPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 markerPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  int64_t returnOrderTime = 0;
  TEVector3 orderedPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  int32_t waitLeft = 0;
  uint8_t idleLeft = 0;
  TMoveTarget target;
  uint8_t mayEngage = 0;
  uint8_t forceReturn = 0;

 protected:
  // The task holding the minion when it is a guard task; null otherwise.
  TEObject* GuardTask() const;
  bool GuardCentre(TEVector3* out) const;
  // The guard point asked from the task again; false when it has none.
  bool RefreshGuardPoint();
  void LeaveState();
};

// Looks around while idle: an idle animation, then a random wait of up to
// 3 s, from the simulation's generator.
class TBrownGuardMB : public TGuardMB {
  TE_CLASS_INFO(TBrownGuardMB, TGuardMB, 0x46a018)

 public:
  enum : int32_t { kIdleNone = 0, kIdleAnimating = 1, kIdleWaiting = 2 };
  static constexpr int32_t kIdleWaitSpan = 3000000;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t BeginGuardIdle() override;
  void UpdateGuardIdle(int64_t now, int64_t elapsed) override;
  virtual int32_t PlayGuardIdleAnimation();

  int32_t idleState = kIdleNone;
  int64_t idleWait = 0;
  int32_t idleActionId = -1;

 private:
  void BeginIdleWait();
};

class TBlueGuardMB : public TBrownGuardMB {
  TE_CLASS_INFO(TBlueGuardMB, TBrownGuardMB, 0x46a037)
};

// The guard task's flag bearer: walks to the flag, picks it up, carries it
// to the guard centre and stands there, engages enemies that come close
// (colour permitting) and returns; steered by the player, the task's
// marker follows it. Assigned by the guard task, chosen through modes.
class TFlagMB : public TMinionBehavior {
  TE_CLASS_INFO(TFlagMB, TMinionBehavior, 0x46a012)
  VT_MINION_PRIORITY_FIELD

 public:
  enum : int32_t {
    kNone = 0,
    kToFlag = 1,
    kPickingUp = 2,
    kCarrying = 3,
    kSteered = 4,
    kAtFlag = 5,
    kEngaging = 6,
    kReturning = 7,
    kReleased = 8,
    kFinished = 9,
  };
  // A flag this near is set down this far ahead before the pickup.
  static constexpr float kSetDownReach = 0.5f;
  // Steering magnitudes up to this stand the bearer at the flag.
  static constexpr float kSteerThreshold = 0.3f;
  // The speed factor moves toward its target by at most this per second.
  static constexpr float kSpeedFactorRate = 0.3f;
  static constexpr int32_t kPickupVariant = 1;

  TFlagMB();
  ~TFlagMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void RequestStop(TCBehavior* next) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetRunningPriority() override { return idlePriority; }
  bool IsApplicable() override { return assigned != 0; }

  virtual int32_t PlayFlagAnimation();
  virtual bool IsFlagTargetValid(const TEVector3& point, TCharacterE* candidate);
  virtual bool MayEngageFromFlag() { return true; }
  // 0: the base never engages.
  virtual float GetFlagAttackRadius() { return 0.0f; }
  virtual int32_t FindFlagTarget(TMoveTarget* out);
  virtual void BeginFlagIdle() { actionId = -1; }
  virtual void UpdateFlagIdle(int64_t now, int64_t elapsed) {
    (void)now;
    (void)elapsed;
  }
  virtual void EndFlagIdle() {}
  virtual float GetFlagCarrySpeedFactor() { return 1.0f; }
  // The guard task's call for a minion whose behaviour is a flag behaviour.
  virtual void AssignGuardTask(TEObject* task, TEObject* flag);
  virtual void ReleaseGuardTask();
  // The player's steering (magnitude above 0.3 steers); only while
  // carrying.
  void SteerBearer(const TEVector3& direction, float magnitude);
  // The speed factor `current` moved toward `wanted` by at most 0.3 per
  // second of `elapsed`.
  static float StepSpeedFactor(float current, float wanted, int64_t elapsed);

  void EnterState(int32_t next);
  void LeaveState();

  TMeleeMBC melee;
  uint8_t assigned = 0;
  uint8_t nextIsFlag = 0;
  int32_t state = kNone;
  int32_t actionId = -1;
  uint8_t linkAction = 0;
  TEVector3 steerDirection = {0.0f, 0.0f, 0.0f};
  uint8_t carrying = 0;
  TEObject* guardTask = nullptr;   // not counted; the task calls ReleaseGuardTask before it goes
  TEObject* flagObject = nullptr;  // not counted; the task keeps it
  TCActionR* pickupAction = nullptr;  // not counted; the minion's resource keeps it
  TMoveTarget target;

 protected:
  bool GuardCentre(TEVector3* out) const;
  TKZLocalEntity* Flag() const;
  void MoveToFlag();
  void Carry();
  void Engage();
  void Return();
  // The task's target point from the bearer (while carrying) or the flag.
  void PointTaskAtBearer();
};

// Looks around beside the flag: an idle animation, and from time to time a
// turn toward the nearest hostile it perceives.
class TBrownFlagMB : public TFlagMB {
  TE_CLASS_INFO(TBrownFlagMB, TFlagMB, 0x46a014)

 public:
  enum : int32_t { kLookNone = 0, kLookAnimating = 1, kLookTurned = 2 };
  static constexpr int64_t kFirstLookSpan = 2000000;
  static constexpr int64_t kLookWait = 5000000;
  static constexpr int64_t kRetryWait = 5000000;

  float GetFlagAttackRadius() override { return character ? GuardReachRadius(character) : 0.0f; }
  void BeginFlagIdle() override;
  void UpdateFlagIdle(int64_t now, int64_t elapsed) override;
  void EndFlagIdle() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t lookActionId = -1;
  int32_t lookState = kLookNone;
  int64_t lookStartTime = 0;
  int64_t lookWait = 0;
  int64_t retryLeft = 0;

 private:
  void Animate();
  void LookAtHostile();
};

class TBlueFlagMB : public TBrownFlagMB {
  TE_CLASS_INFO(TBlueFlagMB, TBrownFlagMB, 0x46a035)
};

// The attack behaviours run while the minion's player task is an attack
// task (plain or formation); the victim is the target the task wrote into
// the minion's attack target.
class TAttackMB : public TMinionBehavior {
  TE_CLASS_INFO(TAttackMB, TMinionBehavior, 0x46a020)

 public:
  static constexpr uint32_t kAttackTaskClassId = 0x469002;           // TAttackPT
  static constexpr uint32_t kAttackFormationTaskClassId = 0x46bc39;  // TAttackFormationPT
  static constexpr int32_t kPriority = 64;

  // The base start, then the task bound: -1 without an attack task or for a
  // dead minion.
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  // Stops at once: stop requested and finished together.
  void RequestStop(TCBehavior* next) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The minion's task when it is an attack task; else none and a stop
  // request, so a behaviour whose task went away ends on its next update.
  void BindAttackTask();

  TEObject* attackTask = nullptr;  // not counted
};

// What the brown, blue and red attacks share: melee on the victim through a
// slot, or waiting on the ring around it and fighting a second enemy nearby
// meanwhile. No class of its own: the colours' bases are the attack's.
class TMeleeAttackMB : public TAttackMB {
 public:
  enum : int32_t { kEncircling = 0, kMelee = 1, kVictimLost = 2 };

  TMeleeAttackMB();
  ~TMeleeAttackMB() override;

  // The base start, the victim's record, the parts reset (chase mode when
  // chasing), then melee (state 1) or the ring (0); -1 when neither begins.
  int32_t Start(TCharacterE* owner) override;
  // The record dropped, the parts ended, then the base stop.
  void Stop() override;
  // The task bound, the parts updated, then the state's step.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // The nearest eligible enemy of the perception list (stored order, the
  // earlier kept on a tie) into out; false for none.
  bool PickSecondaryEnemy(TMoveTarget* out);

  int32_t attackState = kEncircling;
  TMeleeMBC melee;
  TEncircleMBC encircle;
  TMoveTarget secondaryEnemy;
  TMeleeMBC secondaryMelee;
  TERef held;  // the victim's surround record; released first on destruction

 protected:
  // The victim the parts fight.
  virtual const TMoveTarget& Victim() = 0;
  // Whether a perceived character (not the victim, not failed) may be
  // fought while encircling.
  virtual bool IsSecondaryEligible(TCharacterE* candidate, const TEVector3& victimPosition) = 0;
  // Neither melee nor the ring could begin at start.
  virtual void OnNoBegin() = 0;
  // After the parts' update, before the state's step; false stops the tick.
  virtual bool CheckVictim() { return true; }
  virtual void AfterEncircling() {}
  bool chaseMode = false;

 private:
  void EncirclingStep();
};

// Chases its victim (a copy of the attack target taken at start); ends
// within a tick once the victim no longer resolves. A secondary enemy lies
// within the victim's record radius + 5 m of it.
class TBrownAttackMB : public TMeleeAttackMB {
  TE_CLASS_INFO(TBrownAttackMB, TMeleeAttackMB, 0x46a01c)

 public:
  static constexpr float kSecondaryReach = 5.0f;

  TBrownAttackMB();
  ~TBrownAttackMB() override;
  int32_t Start(TCharacterE* owner) override;

  TMoveTarget victim;

 protected:
  const TMoveTarget& Victim() override { return victim; }
  bool IsSecondaryEligible(TCharacterE* candidate, const TEVector3& victimPosition) override;
  void OnNoBegin() override;
  bool CheckVictim() override;
};

// The task's target read afresh, plain-mode melee; a minion of its own
// colour that can begin neither leaves the task; only enemies that can
// strike it are fought as secondaries; a stopped ring ends it (state 2).
class TBlueAttackMB : public TMeleeAttackMB {
  TE_CLASS_INFO(TBlueAttackMB, TMeleeAttackMB, 0x46a02b)

 public:
  TBlueAttackMB();
  ~TBlueAttackMB() override;

  void Stop() override;
  virtual bool IsOwnMinionColour(int32_t colour) { return colour == 8; }

 protected:
  const TMoveTarget& Victim() override;
  bool IsSecondaryEligible(TCharacterE* candidate, const TEVector3& victimPosition) override;
  void OnNoBegin() override;
  void AfterEncircling() override;
};

class TRedAttackMB : public TBlueAttackMB {
  TE_CLASS_INFO(TRedAttackMB, TBlueAttackMB, 0x46a01e)

 public:
  bool IsOwnMinionColour(int32_t colour) override { return colour == 2; }
};

// Melee through a slot only, giving up 2.5 s after its slot moves fail.
class TGreenAttackMB : public TAttackMB {
  TE_CLASS_INFO(TGreenAttackMB, TAttackMB, 0x46a02d)

 public:
  static constexpr float kGiveUpTime = 2.5f;

  TGreenAttackMB();
  ~TGreenAttackMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // 81 while the minion's task's target has a melee slot it could take
  // (asking makes the target's record) and the behaviour applies; else 16.
  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override { return melee.engaged ? 81 : 16; }

  int32_t attackState = 1;
  TMeleeMBC melee;
  TERef held;
  uint8_t meleeEnded = 0;
  int32_t taskIdAtStart = -1;
  uint8_t started = 0;
  uint8_t attacking = 0;
};

#undef VT_MINION_PRIORITY_FIELD
