// The character's side of its behaviours: the behaviour base, the failure
// list, the behaviour manager with its queue and candidates (all defined in
// game/Characters/Behaviors), and the behaviours the character itself makes
// or its update asks about (drive-back, enchanted, fall, dismount).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/Damage.h"

class TCharacterE;
class TCActionSelection;
class TCBehaviorMode;
class TCBehaviorResource;
struct TMoveTarget;

// A push that may drive a character back: the pusher's position, the push,
// its distance, the chances of tumbling and falling (0..1), the hit's damage
// and the pusher.
struct TDriveBackInfo {
  TEVector3 source = {0.0f, 0.0f, 0.0f};
  TEVector3 push = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float tumbleChance = 0.0f;
  float fallChance = 0.0f;
  TDamageValues damage;
  TERef reference;
};

// What the character hands its running behaviour: kind 2 the action
// `actionId` ended without success, 3 it ended successfully, 4 a stop
// request, 6 the character was hit, 8 its speech ended.
struct TCBehaviorEvent {
  static constexpr int32_t kActionFailed = 2;
  static constexpr int32_t kActionSucceeded = 3;
  static constexpr int32_t kStopRequest = 4;
  static constexpr int32_t kHit = 6;
  static constexpr int32_t kSpeechEnded = 8;
  int32_t kind = 0;
  int32_t actionId = -1;
  TEObject* action = nullptr;  // not counted
};

// One live behaviour of a character, made from its behaviour resource and
// kept for the character's life. The manager reads and writes flags, delay,
// phase and boosted directly. Defined in game/Characters/Behaviors.
class TCBehavior : public TEObject {
  TE_CLASS_INFO(TCBehavior, TEObject, 0x46402a)

 public:
  // Answers of GetDriveBackResponse.
  static constexpr int32_t kDriveBackHandled = 0;
  static constexpr int32_t kDriveBackAllowed = 1;
  // flags bits.
  static constexpr uint8_t kFlagStopRequested = 0x1;
  static constexpr uint8_t kFlagRunning = 0x2;
  static constexpr uint8_t kFlagFinished = 0x4;
  static constexpr uint8_t kFlagSkipConditions = 0x8;
  // phase values the manager reads.
  static constexpr int32_t kPhaseIdle = 0;
  static constexpr int32_t kPhaseFailed = 3;
  static constexpr int32_t kPhaseDelayed = 4;
  static constexpr int32_t kPhaseReady = 5;
  // OnDequeued reasons.
  static constexpr int32_t kDequeuedStarted = 0;
  static constexpr int32_t kDequeuedFlushed = 1;
  static constexpr int32_t kDequeuedExpired = 2;
  // The character state flag a resource's "Ignore Character Footprints" sets.
  static constexpr uint32_t kStateIgnoreFootprints = 0x400000;
  static constexpr int32_t kBoostedPriority = 80;
  static constexpr int64_t kFailedStartDelay = 100000;

  // The operations the manager calls, in slot order.
  virtual bool CanRunOn(TCharacterE* owner);
  // 1: the character's current action must be interrupted first.
  virtual int32_t GetStartMode() { return 0; }
  // 0, or negative when the behaviour cannot start.
  virtual int32_t Start(TCharacterE* owner);
  virtual void Stop();
  // The behaviour that wants to run next, or null.
  virtual void RequestStop(TCBehavior* next);
  virtual void Update(int64_t now, int64_t elapsed) {
    (void)now;
    (void)elapsed;
  }
  virtual void OnQueued() {}
  virtual void OnDequeued(int32_t reason) { (void)reason; }
  virtual void OnModeChanged(TCBehaviorMode* mode) { (void)mode; }
  // Kind 4 asks the behaviour to stop; answers the kind.
  virtual int32_t HandleEvent(const TCBehaviorEvent& event);
  virtual int32_t GetIdlePriority() { return 16; }
  virtual int32_t GetRunningPriority() { return 16; }
  virtual void UpdatePriority(int64_t now, int64_t elapsed) {
    (void)now;
    (void)elapsed;
  }
  virtual float GetGuardRadius() { return 3.0f; }
  virtual void SpareHook() {}
  virtual bool AcceptsFlaggedTarget() { return true; }
  virtual bool AcceptsUnflaggedTarget() { return true; }
  // The idle priority; running, the running one, at least 80 when boosted.
  virtual int32_t GetPriority();
  // The resource's "Priority"; 1 without a resource. Nothing picks by it.
  virtual int32_t GetPickWeight();
  // delay := 0 unless a delay is armed (phase 4).
  virtual void ClearDelay();
  // "ActivateDelay (s)" ± "dActivateDelay (+-)", drawn from the simulation's
  // generator; phase 4 while the delay is positive.
  virtual void ArmActivateDelay();
  // The same with the repeat delay.
  virtual void ArmRepeatDelay();
  // Binds the behaviour to its character.
  virtual void Reset(TCharacterE* owner);
  virtual bool IsApplicable() { return true; }
  // TestCondition; when it fails, a 0.1 s delay and false.
  virtual bool CanStart();
  virtual void OnAttacked(TEObject* attacker) { (void)attacker; }
  // A push asks to drive the character back: 0 the behaviour handled it
  // itself, 1 a drive-back may start, anything else refuses.
  virtual int32_t GetDriveBackResponse(const TDriveBackInfo& request) {
    (void)request;
    return kDriveBackAllowed;
  }
  virtual TEString GetDebugStateName() { return TEString(); }
  // The resource's "Allow Stumble Interrupt"; false without a resource.
  virtual bool AllowsStumbleInterrupt();

  // Whether a reaction (a stumble, a hit-hard) may interrupt the behaviour
  // while it runs.
  virtual bool IsInterruptibleByReaction() { return true; }
  // The state of a hide-in-hole behaviour (3 hiding with a time limit, 4
  // without); -1 for every other behaviour.
  virtual int32_t GetHidingState() const { return -1; }

  // The resource's conditions (unless flag 8), then its "Condition" value.
  bool TestCondition();
  // The character's clock; 0 without a character.
  int64_t GetCurrentTime() const;
  // The first stop request's time and flag 1.
  void NoteStopRequest();
  // The action selection of the behaviour's resource; none without one.
  const TCActionSelection* GetActionSelection() const;

  TCharacterE* character = nullptr;  // not counted
  uint8_t flags = 0;
  int64_t delay = 0;
  int64_t stopRequestTime = -1;
  TCBehaviorResource* resource = nullptr;  // not counted; the character resource keeps it
  int32_t phase = 0;
  uint8_t boosted = 0;
  uint8_t activated = 0;
};

// An entity the target behaviours failed to reach and the time left before
// they try it again.
class TBEntityFailure : public TEObject {
  TE_CLASS_INFO(TBEntityFailure, TEObject, 0x46405a)

 public:
  TERef entity;
  int64_t timeLeft = 0;
};

class TBEntityFailureList : public TEObjectList {
  TE_CLASS_INFO(TBEntityFailureList, TEObjectList, 0x46405b)

 public:
  // Ages every entry; those whose time ran out leave.
  void Age(int64_t elapsed);
};

// Appends an entry of its own for the entity: 0.5 s for the avatar, 2.5 s
// for anything else.
void RecordEntityFailure(TEObject* entity, TBEntityFailureList* list);
// The index of the entity's entry, -1 when none.
int32_t FindFailure(const TBEntityFailureList* list, const TEObject* entity);

// The drive-back behaviour the character makes by its class when a push
// drives it back (TBehaviorServices hands it the push).
constexpr uint32_t kDriveBackBehaviorClassId = 0x46406d;

// The enchanted and hurting-toe behaviours (built with the behaviours), which
// the character makes by class and hands the source it was enchanted or hurt
// by (TBehaviorServices::setBehaviorSource).
constexpr uint32_t kEnchantedBehaviorClassId = 0x4640c8;
constexpr uint32_t kHurtingToeBehaviorClassId = 0x4640eb;

// The base of the behaviours through which minions do their player's tasks:
// bound to the task the minion had when it started, it finishes once the
// minion is on another task (or was on none), and with the release flag set
// its stop lets the minion go from that task only. Never archived.
class TPlayerTaskB : public TCBehavior {
  TE_CLASS_INFO(TPlayerTaskB, TCBehavior, 0x46004d)

 public:
  static constexpr int32_t kPriority = 80;

  // The behaviour's start; the minion's current task id recorded (-1 for
  // none), the release flag cleared.
  int32_t Start(TCharacterE* owner) override;
  // The behaviour's stop; with the release flag, a minion still on the
  // recorded task leaves it. The recorded id is then forgotten, so that a
  // later task never passes for the old one.
  void Stop() override;
  // Finishes when the minion's task is not the recorded one.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t GetPriority() override { return kPriority; }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // Walks the minion to its owning player's avatar with the move mode: the
  // move's action id, negative without avatar or move.
  int32_t MoveToAvatar(int32_t moveMode);

  int32_t taskId = -1;
  int32_t release = 0;
};

// The forced pattern of a task: a new behaviour of the class made for the
// character (nothing when the class makes none, or no behaviour), its
// forced list emptied and holding only it, the candidates rebuilt and a
// running behaviour asked to yield. The behaviour made, or null.
TCBehavior* ForceNewBehavior(TCharacterE* character, uint32_t classId);

// The surround records of a minion's player, for the minion behaviours that
// fight in melee slots (game/Player fills them at start-up). A record is a
// counted object of the player's surround manager; slot indices are into
// its melee slot list. Unset, a minion finds no record and claims no slot.
struct TKZNode;
struct TMinionSurroundCalls {
  // The target's record in the minion's player's manager, found or made,
  // counted into out; -1 without a player or a record.
  int32_t (*getRecord)(TCharacterE* minion, const TMoveTarget& target, TERef& out) = nullptr;
  // The exclusive flag; a change recomputes the record's colour rank.
  void (*setExclusive)(TEObject* record, bool exclusive) = nullptr;
  // The nearest eligible slot taken: 0 with its index; negative (index as
  // it was) when none is left.
  int32_t (*claimMeleeSlot)(TEObject* record, TCharacterE* minion, int32_t* index) = nullptr;
  // The slot left (its index -1); with failed, its failure time is now.
  void (*leaveMeleeSlot)(TEObject* record, int32_t* index, bool failed) = nullptr;
  // The slot's node and position for the minion's move; -1 when its move
  // targets cannot be found.
  int32_t (*getMeleeSlotDestination)(TEObject* record, int32_t index, TCharacterE* minion, TKZNode* node,
                                     TEVector3* position) = nullptr;
  // Who holds the slot now (a lower colour may have put the minion out).
  TCharacterE* (*meleeSlotOccupant)(TEObject* record, int32_t index) = nullptr;
  // The slot's place chosen again when its target moved.
  void (*refreshMeleeSlot)(TEObject* record, int32_t index) = nullptr;
  // The position lies within the slot's room around its place.
  bool (*isInMeleeSlot)(TEObject* record, int32_t index, const TEVector3& position) = nullptr;
  // Whether the minion could take one of the record's melee slots now.
  bool (*hasFreeMeleeSlotFor)(TEObject* record, TCharacterE* minion) = nullptr;
  // The record's surround radius (negative while it is not set up).
  float (*recordRadius)(TEObject* record) = nullptr;
  // The ring slots around the fight, for minions that find no melee slot:
  // the nearest available one taken (negative when none), left (its index
  // -1; it is not reused for a while), and its node and position.
  int32_t (*claimRingSlot)(TEObject* record, TCharacterE* minion, int32_t* index) = nullptr;
  void (*leaveRingSlot)(TEObject* record, int32_t* index) = nullptr;
  int32_t (*getRingSlotDestination)(TEObject* record, int32_t index, TCharacterE* minion, TKZNode* node,
                                    TEVector3* position) = nullptr;
};
void SetMinionSurroundCalls(const TMinionSurroundCalls& calls);
const TMinionSurroundCalls& GetMinionSurroundCalls();

// What the guard and flag-bearer behaviours ask of the guard task that holds
// their minion (game/Player installs them). Unset, no guard task answers: a
// guard has no point and a bearer no flag.
struct TMinionGuardTaskCalls {
  // The task is a guard task.
  bool (*isGuard)(TEObject* task) = nullptr;
  // The minion's guard point in the task's formation: the node it lies on
  // and its position in that node's walk layer; -1 when it has none.
  int32_t (*guardPoint)(TEObject* task, TCharacterE* minion, TKZNode* node, TEVector3* position) = nullptr;
  // The task's target as a world position (the guard centre); -1 when it
  // does not resolve.
  int32_t (*centre)(TEObject* task, TEVector3* position) = nullptr;
  // The task's state value: 1 while settled (counting down), else 0.
  int32_t (*state)(TEObject* task) = nullptr;
  // The task's flag, and its bearer (null for none).
  TEObject* (*flag)(TEObject* task) = nullptr;
  TEObject* (*bearer)(TEObject* task) = nullptr;
  // The task drops its bearer.
  void (*releaseBearer)(TEObject* task) = nullptr;
  // The task's target moves to the node and position (its guards follow).
  void (*setTarget)(TEObject* task, const TKZNode& node, const TEVector3& position) = nullptr;
  // The task's minions in their order: the count, and one by index (null
  // past the end).
  int32_t (*minionCount)(TEObject* task) = nullptr;
  TCharacterE* (*minionAt)(TEObject* task, int32_t index) = nullptr;
};
void SetMinionGuardTaskCalls(const TMinionGuardTaskCalls& calls);
const TMinionGuardTaskCalls& GetMinionGuardTaskCalls();

// What the follow and sweep behaviours ask of their minion's player (game/
// Player installs them). Unset, a follower has no slot and a swept minion
// no sweep.
struct TMinionSweepState {
  bool sweeping = false;  // the player sweeps right now
  bool held = false;      // the player holds the sweep still
  TEVector3 direction = {0.0f, 0.0f, 0.0f};  // from the player control's sweep command
  float radius = 0.0f;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};  // the central character's position
  float speed = 0.0f;
  float boostSpeed = 0.0f;
  TCharacterE* leader = nullptr;  // the sweep's lead minion, null for none
};
struct TMinionPlayerCalls {
  // The member's slot position: its place in the sweep formation in
  // command state 4, else in the follower formation; -1 when none.
  int32_t (*memberSlot)(TEObject* player, TCharacterE* member, TEVector3* position) = nullptr;
  // The minion the player controls, else its avatar; null for none.
  TCharacterE* (*leadingCharacter)(TEObject* player) = nullptr;
  // The lost task (kind 33) nearest the point within 7 m, else a new one
  // for a position target at the node and point; null when neither.
  TEObject* (*lostTask)(TEObject* player, const TKZNode& node, const TEVector3& point) = nullptr;
  // The minion joins the task; negative when it refuses.
  int32_t (*addToTask)(TEObject* task, TCharacterE* minion) = nullptr;
  // The sweep manager's list: joined (stamped, 0x100 cleared) and left
  // (0x100 set, the player's refresh flag set); each does nothing twice.
  void (*joinSweep)(TEObject* player, TCharacterE* minion) = nullptr;
  void (*leaveSweep)(TEObject* player, TCharacterE* minion) = nullptr;
  // The minion's sweep slot (node and position); -1 when none.
  int32_t (*sweepSlot)(TEObject* player, TCharacterE* minion, TKZNode* node, TEVector3* position,
                       bool pathFinding) = nullptr;
  // The player's sweep now; false without one.
  bool (*sweepState)(TEObject* player, TMinionSweepState* out) = nullptr;
};
void SetMinionPlayerCalls(const TMinionPlayerCalls& calls);
const TMinionPlayerCalls& GetMinionPlayerCalls();

// The blue minions' resurrect behaviour as far as a character's state
// animation reads it: its state and its mode value.
class TBlueMinionResurrectB : public TPlayerTaskB {
  TE_CLASS_INFO(TBlueMinionResurrectB, TPlayerTaskB, 0x4640da)

 public:
  int32_t resurrectState = 0;
  int32_t modeValue = 0;
};

// The fall ("Plummet"): made once per character and kept in its behaviour
// list; the manager picks it as a candidate while the falling flag is set.
// It plays the plummet action (fall, ground hit, stand up); a fall that
// cannot start or fails kills the character (death kind 16). Defined in
// Combat/CharacterReactions.cpp.
class TFallB : public TCBehavior {
  TE_CLASS_INFO(TFallB, TCBehavior, 0x46405c)

 public:
  static constexpr int32_t kPriority = 96;
  static constexpr int32_t kDeathKindFall = 16;
  static constexpr uint32_t kSlideBehaviorClassId = 0x464330;
  enum : int32_t { kNotFalling = 0, kFalling = 1, kLanded = 2, kDied = 3 };

  // Falling, no inert corpse, not mounted.
  bool IsApplicable() override;
  int32_t Start(TCharacterE* owner) override;
  // A stop waits for a falling character to land.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // The fall vector cleared and the falling flag removed.
  void Stop() override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  TEVector3 velocity = {0.0f, 0.0f, 0.0f};  // the fall vector
  int32_t fallState = kNotFalling;
  int32_t actionId = -1;
};

// The dismount behaviours the character queues by class id (the behaviour
// families make them; TBehaviorServices hands them the dismount context).
constexpr uint32_t kPreDismountBehaviorClassId = 0x464129;
constexpr uint32_t kDismountBehaviorClassId = 0x46412a;
constexpr uint32_t kDismountIntoGateBehaviorClassId = 0x46412b;
constexpr uint32_t kDismountBehaviorResourceClassId = 0x464130;
constexpr uint32_t kScriptedMovementBehaviorClassId = 0x46c000;

// How a behaviour waits in the queue: its priority (-1: the behaviour's idle
// priority whenever entries are compared) and its time to live
// (microseconds, -1 forever).
struct TCBehaviorQueueRequest {
  int32_t priority = -1;
  int32_t timeToLive = 500000;
};

struct TCBehaviorQueueEntry {
  TERef behavior;  // TCBehavior
  int32_t timeToLive = -1;
  int32_t sequence = 0;
  int32_t priority = -1;
  int32_t word = 0;
};

class TCConditionList;

// The candidates the manager picks from: each behaviour (not counted) with
// the conditions its mode item adds, or none.
class TCBehaviorPickSelection : public TEObject {
  TE_CLASS_INFO(TCBehaviorPickSelection, TEObject, 0x464329)

 public:
  struct Entry {
    TCBehavior* behavior = nullptr;
    TCConditionList* conditions = nullptr;
  };
  void Append(TCBehavior* behavior, TCConditionList* conditions);
  void Clear() { entries.clear(); }
  int32_t GetCount() const { return static_cast<int32_t>(entries.size()); }
  const Entry& GetEntry(int32_t index) const { return entries[static_cast<size_t>(index)]; }
  bool Contains(const TCBehavior* behavior) const;

  TEObject* owner = nullptr;  // the manager; not counted
  std::vector<Entry> entries;
};

// The behaviours a character runs: one per behaviour resource, the current
// mode's candidates (or the forced ones), the queue and the running one.
// Defined in game/Characters/Behaviors.
// Behaviour classes the manager looks for by id (their families live above).
constexpr uint32_t kCatchMountBehaviorClassId = 0x464123;          // TCatchMountB
constexpr uint32_t kSleepBehaviorClassId = 0x46409b;               // TSleepB
constexpr uint32_t kBlueMinionResurrectResourceClassId = 0x4640db;  // TBlueMinionResurrectBR

class TCBehaviorManager : public TEObject {
  TE_CLASS_INFO(TCBehaviorManager, TEObject, 0x464034)

 public:
  // The character's entity flags the mode script reads: while 0x1000 the
  // script waits for the next update; it runs only with 0x2.
  static constexpr uint32_t kEntityDefersModeScript = 0x1000;
  static constexpr uint32_t kEntityRunsModeScript = 0x2;
  // The character state flag of behaviours switched off by a level script.
  static constexpr uint32_t kStateBehaviorsOff = 0x2000000;

  TCBehaviorManager();
  ~TCBehaviorManager() override;
  TCBehaviorManager(const TCBehaviorManager&) = delete;
  TCBehaviorManager& operator=(const TCBehaviorManager&) = delete;

  // The per-step decision, in nine steps.
  void Update(int64_t now, int64_t elapsed);
  // One behaviour per behaviour resource of the character's resource.
  void CreateBehaviors(TCharacterE* owner);
  // Stops the running behaviour (its deactivation script runs once) and
  // forgets everything: behaviours, failures, forced, candidates, mode,
  // queue (untold), character.
  void Clear();
  void RebuildCandidates();
  // With the default request {-1, 500000}: the behaviour's own idle
  // priority, dropped after half a second in the queue.
  int32_t QueueBehavior(TCBehavior* behavior) { return QueueBehaviorWithPriority(behavior, TCBehaviorQueueRequest{}); }
  // Binds the behaviour and inserts it after every entry of the same or a
  // higher priority. -1 for null or when it cannot run on the character.
  int32_t QueueBehaviorWithPriority(TCBehavior* behavior, const TCBehaviorQueueRequest& request);
  void ForceBehavior(TCBehavior* behavior);
  void ForceBehaviors(const TEObjectList& list);
  void ClearForced();
  // A forced behaviour that ended leaves the forced list; the candidates
  // are rebuilt when it was there.
  void RemoveForced(TCBehavior* behavior);
  void ClearForcedAndQueue();
  // Every queued behaviour gets OnDequeued (1), in order; the queue empties.
  void FlushQueue();
  void CancelBehavior(TCBehavior* behavior);
  void ForceBehaviorByResource(TCBehaviorResource* target, bool skipConditions);
  // 0 with a mode, -1 for none.
  int32_t SetMode(TCBehaviorMode* newMode);
  // -1 (nothing changed) without a character or a mode of that name.
  int32_t SetModeByName(const char* name);
  void SetDefaultMode();
  bool IsCurrentMode(const char* name) const;
  bool IsQueued(const TCBehavior* behavior) const;
  bool IsRunningOrQueued(const TCBehavior* behavior) const;
  // The running or a queued behaviour is of the kind, or a forced one is of
  // exactly the class.
  bool IsKindActive(uint32_t classId) const;
  bool IsHeadOfForcedList(const TCBehavior* behavior) const;
  // The first of the character's behaviours of the kind that applies and
  // can start now, or null.
  TCBehavior* FindApplicableOfKind(uint32_t classId) const;
  TCBehavior* FindBehaviorByResourceName(const char* name) const;
  // The running behaviour when it catches a mount, else the first queued
  // one that does; null for none.
  TCBehavior* FindCatchMountBehavior() const;
  // The last candidate of exactly the sleep class, or null.
  TCBehavior* FindSleepCandidate() const;
  // The last object of the list of exactly the class, or null.
  static TEObject* FindLastOfClassId(const TEObjectList& list, uint32_t classId);

  // The class test: the running behaviour, a queued or a forced one is of
  // the class (or derives from it).
  bool HasBehaviorOfClass(uint32_t classId) const;
  // The last of the character's own behaviours of the class, or null.
  TCBehavior* FindLastBehavior(uint32_t classId) const;
  TCBehavior* GetRunning() const { return running.As<TCBehavior>(); }
  int32_t GetQueueCount() const { return static_cast<int32_t>(queue.size()); }
  const TCBehaviorQueueEntry& GetQueueEntry(int32_t index) const { return queue[static_cast<size_t>(index)]; }
  // The current mode's action selection; none without a mode.
  const TCActionSelection* GetModeSelection() const;
  // The first of the character's own behaviours of the class that applies
  // and can start now, or null (the reactions' side).
  TCBehavior* FindStartableBehavior(uint32_t classId) const;
  // Joins the character's own behaviours.
  void AddBehavior(TCBehavior* behavior);

  uint8_t enabled = 1;
  TCharacterE* character = nullptr;  // not counted
  TEObjectList behaviors;            // one per behaviour resource
  TBEntityFailureList failures;
  uint8_t modeScriptPending = 0;
  uint8_t picking = 1;
  TEObjectList alwaysCandidates;
  TEObjectList forced;
  uint8_t stopRequested = 0;
  TERef running;  // TCBehavior
  int32_t runningPriority = 16;
  int32_t queueSequence = 0;
  std::vector<TCBehaviorQueueEntry> queue;  // highest priority first
  TCBehaviorPickSelection selection;
  TCBehaviorMode* mode = nullptr;  // not counted; the character resource keeps its modes
  TCBehavior* pendingSuccessor = nullptr;  // not counted; one of `behaviors`
  uint8_t automaticSelection = 0;  // set by a fall: the selection picks the next behaviour

 private:
  TCBehavior* Pick(int64_t now, int64_t elapsed);
  bool ShouldConsider(TCBehavior* candidate, int64_t now, int64_t elapsed);
  bool CurrentStillValid();
  void StartBehavior(TCBehavior* behavior);
  void StopCurrent();
  void RunModeScript();
  int32_t RunningPriorityNow();
  // Set while Clear or a stop runs, so that a stop reached from a
  // behaviour's own Stop does not stop it twice.
  uint8_t stopping_ = 0;
};
