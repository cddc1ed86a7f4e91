// What the player's minions are put to work with: the player task base and
// the task manager with its list of running tasks and the factory of task
// kinds, the status bars the player's view shows, and the surround manager
// with the targets minions surround or queue at, each with its surround and
// queue places. The concrete tasks are in PlayerTaskKinds.h.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"

class TPlayerE;
class TPlayerTaskManager;
class TMinionE;
class TKZMoveTargetList;
class TKZWorld;

// One piece of work given to some of the player's minions: a target, the
// minion slots in joining order and the kind number. Not archived.
class TPlayerTask : public TEObject {
  TE_CLASS_INFO(TPlayerTask, TEObject, 0x460038)

 public:
  static constexpr uint32_t kFlagDone = 0x1;
  static constexpr uint32_t kFlagAttached = 0x2;
  static constexpr int32_t kStatusPriority = 3;

  struct Slot {
    TERef minion;  // TMinionE
    int64_t idleTime = 0;
  };

  // ---- The operations, in slot order --------------------------------------
  // False removes every minion at the next update.
  virtual bool IsTargetValid() { return true; }
  // Active, not dead and still on this task.
  virtual bool KeepsMinion(TMinionE* minion, int64_t idleTime);
  virtual bool IsDone() { return slots.empty(); }
  // The id and a copy of the target; 0.
  virtual int32_t Init(int32_t id, const TMoveTarget& newTarget);
  // All seven target fields equal (the entity by identity, floats as floats).
  virtual bool HasTarget(const TMoveTarget& other);
  // The slot count; -1 or below switches the status report off.
  virtual int32_t GetStatusValue() { return static_cast<int32_t>(slots.size()); }
  // The entity the target resolves to; null for a place or no resolve.
  virtual TKZEntity* GetTargetCharacter();
  // The base adds (slot, current task, control state, champion levels); 0.
  virtual int32_t AddMinion(TMinionE* minion);
  // The base removes (slot, current task and target, holds, levels).
  virtual void RemoveMinion(TMinionE* minion);
  virtual void Attach(TPlayerTaskManager* owner);
  virtual void Detach() { flags &= ~kFlagAttached; }
  // Idle times, minions no longer kept removed, done flag, status report.
  virtual void Update(int64_t* elapsed, TPlayerTaskManager* owner);
  // The resolved node and the position on its walk plane; -1 without.
  virtual int32_t GetTargetPlacement(TKZNode* node, TEVector3* position);
  virtual int32_t GetTargetPosition(TEVector3* position);
  // The resolved world position; -1 without.
  virtual int32_t GetTargetRawPosition(TEVector3* position);
  // -1: the base assigns no place.
  virtual int32_t GetMinionPlacement(TMinionE* minion, TKZNode* node, TEVector3* position);
  virtual int32_t GetKind() = 0;
  virtual void SetFocused() { focused = 1; }
  virtual void ClearFocused() { focused = 0; }
  virtual bool IsSteerable() { return false; }
  virtual bool AllowsTargetSwitch() { return true; }
  virtual void Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled);
  virtual bool IsFull() { return false; }
  // The orderly release: the base removes the minion; 0. Negative stops the
  // release of further minions.
  virtual int32_t ReleaseMinion(TMinionE* minion);

  // ---- Plain operations ---------------------------------------------------
  int32_t GetMinionCount() const { return static_cast<int32_t>(slots.size()); }
  // Null outside 0..count-1.
  TMinionE* GetMinion(int32_t index) const;
  // The living minion nearest to the point (squared 3D distance, the first
  // on a tie), skipping those in the exclusion list; null without one.
  TMinionE* FindNearestLivingMinion(const TEVector3& point, const TEObjectList* exclude) const;
  // Levels 0-3 per kind (brown, red, green, blue) by the champion settings.
  void UpdateChampionLevels();
  // The player owning the task (its manager's), or null.
  TPlayerE* GetPlayer() const;
  // The player's world time; 0 without.
  int64_t Now() const;
  // The target resolved; -1 when it does not.
  int32_t ResolveTarget(TKZMoveDestination* out) const;

  int32_t id = -1;
  uint32_t flags = 0;
  std::vector<Slot> slots;
  TPlayerTaskManager* manager = nullptr;  // not counted
  uint8_t focused = 0;
  uint8_t statusReport = 1;
  uint8_t championLevels[4] = {0, 0, 0, 0};
  TMoveTarget target;
};

// Owning list of the running player tasks.
class TPlayerTaskList : public TEObjectList {
  TE_CLASS_INFO(TPlayerTaskList, TEObjectList, 0x46003A)

 public:
  TPlayerTask* GetTask(int32_t index) const { return static_cast<TPlayerTask*>(GetItem(index)); }
};

class TPlayerTaskManager : public TEObject {
  TE_CLASS_INFO(TPlayerTaskManager, TEObject, 0x460039)

 public:
  // The task kinds the player sends minions with.
  static constexpr int32_t kKindGuard = 2;
  static constexpr int32_t kKindAttack = 4;
  static constexpr int32_t kKindTransform = 10;
  static constexpr int32_t kKindTeleportToTower = 11;
  static constexpr int32_t kKindPush = 15;
  static constexpr int32_t kKindAbsorb = 23;
  static constexpr int32_t kKindTurnWheel = 25;
  static constexpr int32_t kKindMoveCharacter = 26;
  static constexpr int32_t kKindTransport = 29;
  static constexpr int32_t kKindSacrifice = 31;
  static constexpr int32_t kKindLost = 33;
  static constexpr int32_t kKindControlMachine = 34;
  static constexpr int32_t kKindChangeOutfit = 36;
  static constexpr int32_t kKindPossessionObelisk = 38;
  static constexpr int32_t kKindLockIdle = 39;
  static constexpr int32_t kKindBully = 41;
  static constexpr float kLostTaskReachSquared = 49.0f;

  TPlayerTaskManager() = default;
  // The avatar guard task goes first, then the focused one.
  ~TPlayerTaskManager() override;

  // Every task detached (a guard's flag leaves the world and lets its task
  // go) and dropped, the focused and avatar guard tasks forgotten: the
  // player leaves its world, and nothing keeps the player alive through its
  // flag.
  void DetachAll();
  // The player's tick: UpdateTasks with the elapsed time.
  void Update(int64_t now, int64_t elapsed);
  // Every task updated, first to last; then the done ones leave, last to
  // first.
  void UpdateTasks(int64_t elapsed);
  // The first live task whose HasTarget accepts the target.
  TPlayerTask* FindTaskByTarget(const TMoveTarget& target);
  // The live task on the target when it is of the kind (another kind: none),
  // else a new one (id = next, attached and listed); none for a kind
  // without a class.
  TPlayerTask* FindOrCreateTask(int32_t kind, const TMoveTarget& target);
  // -1 for a kind without a class (out untouched).
  static int32_t CreateTaskOfKind(int32_t kind, TERef& out);
  // The minion onto the target's task of the kind: -1, changing nothing,
  // when no task results, it is full, or it refuses the minion.
  int32_t AssignMinion(const TMoveTarget& target, int32_t kind, TMinionE* minion, uint8_t statusReport);
  // Force removes every minion; else each is released in order until one
  // refuses (-1). -1 when the task is not listed. A release that answers 0
  // but keeps its minion also stops with -1.
  int32_t ReleaseTask(TPlayerTask* task, bool force);
  void SetFocusedTask(TPlayerTask* task);
  // Every free minion of the player on a guard task around the avatar.
  void GuardAvatar();
  void ClearGuardHighlights();
  TPlayerTask* FindPossessionObeliskTask();
  // The lost task whose resolved target is nearest to the point, below 7 m;
  // null otherwise.
  TPlayerTask* FindNearestLostTask(const TEVector3& point);
  // The slot count of the first live task whose target fields equal the
  // target; 0 without one.
  int32_t CountMinionsOnTarget(const TMoveTarget& target);
  int32_t GetTaskCount() const { return tasks.GetCount(); }
  TPlayerTask* GetTask(int32_t index) const { return tasks.GetTask(index); }

  TPlayerE* owner = nullptr;  // not counted
  TPlayerTaskList tasks;
  int32_t lastTaskId = 0;
  TERef focusedTask;      // TPlayerTask
  TERef avatarGuardTask;  // TGuardPT
};

// The status bars reported to the player (one per entity, the higher
// priority replacing a bar of the same entity, an equal one keeping the
// older), which the view takes.
class TPlayerTaskIconList : public TEList, public TPlayerStatusList {
  TE_CLASS_INFO_WITH_BASE_ID(TPlayerTaskIconList, TEList, 0x46003E, TEObject::kClassId)

 public:
  void InsertStatus(const StatusBarRecord& record, int32_t priority) { InsertStatusBar(record, priority); }
  // The other list's entries appended in order.
  void AppendAll(const TPlayerStatusList& other);
};

// The world's list of its players' status lists (by player number, an
// equal number after the earlier): the player's joins as it activates and
// leaves as it deactivates; the last one out unregisters the world.
void JoinWorldStatusLists(TKZWorld* world, TPlayerE* player);
void LeaveWorldStatusLists(TPlayerE* player);

class TSurroundTarget;

// One place around a surround target.
class TSurroundSlot : public TEObject {
  TE_CLASS_INFO(TSurroundSlot, TEObject, 0x46A022)

 public:
  static constexpr float kMinimumSlack = 0.01f;

  // The occupant changes (the target character's surrounding count with
  // it); the chosen place is forgotten.
  void SetOccupant(TMinionE* minion);
  // The place re-chosen when the target moved.
  void UpdatePlacement();
  // Horizontal distance to the place at most the slack; false without one.
  bool IsAt(const TEVector3& point) const;
  // The target's world position plus the offset; false when it does not
  // resolve.
  bool GetDesiredPoint(TEVector3* out) const;

  TSurroundTarget* owner = nullptr;  // not counted
  TMinionE* occupant = nullptr;      // not counted
  float offsetX = kMoveTargetUnset;
  float offsetZ = kMoveTargetUnset;
  TKZNode node;
  TEVector3 position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  float slack = 0.0f;
  TEVector3 cachedTarget = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  int64_t lockOutTime = 0;

 private:
  void ChoosePlace();
};

class TSurroundSlotList : public TEObjectList {
  TE_CLASS_INFO(TSurroundSlotList, TEObjectList, 0x46A023)

 public:
  TSurroundSlot* GetSlot(int32_t index) const { return static_cast<TSurroundSlot*>(GetItem(index)); }
};

// One waiting place of a queue.
class TQueueSlot : public TEObject {
  TE_CLASS_INFO(TQueueSlot, TEObject, 0x46A029)

 public:
  static constexpr int64_t kReuseDelay = 6000000;
  static constexpr int64_t kBlockDelay = 5000000;
  static constexpr float kRingTolerance = 0.25f;

  // Last used and blocked both 0 or long enough ago.
  bool IsAvailable(int64_t now) const;
  // The place re-found along the direction when the target moved.
  void UpdatePlacement();
  // Squared distance to the place at most 0.25; false without one.
  bool IsAt(TMinionE* minion) const;

  TSurroundTarget* owner = nullptr;  // not counted
  TMinionE* occupant = nullptr;      // not counted
  int64_t lastUsedTime = 0;
  int64_t blockedTime = 0;
  float directionX = 0.0f;
  float directionZ = 0.0f;
  float radius = 0.0f;
  TKZNode node;
  TEVector3 position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 cachedTarget = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
};

class TQueueSlotList : public TEObjectList {
  TE_CLASS_INFO(TQueueSlotList, TEObjectList, 0x46A02A)

 public:
  TQueueSlot* GetSlot(int32_t index) const { return static_cast<TQueueSlot*>(GetItem(index)); }
};

class TPlayerSurroundManager;

// A target that minions surround or queue at.
class TSurroundTarget : public TEObject {
  TE_CLASS_INFO(TSurroundTarget, TEObject, 0x46A024)

 public:
  static constexpr int32_t kNoKind = 0xFFFF;
  static constexpr int32_t kMaximumSlots = 256;
  static constexpr int64_t kLockOut = 500000;
  static constexpr int32_t kEventSurrounded = 47;
  static constexpr float kRingRadius = 5.0f;

  ~TSurroundTarget() override;

  // Needs an active entity with surround settings (-1 otherwise); the slots
  // are laid from them. Counts of 0 or below give no surround slots; a
  // spacing of 0 or below, a negative radius or a count that is not finite
  // give no queue slots; counts above 256 are cut to 256.
  int32_t SetUp(TPlayerSurroundManager* owner, const TMoveTarget& newTarget);
  // The slot rings from the settings and the queue spacing.
  void LaySlots(const TSurroundSettings& settings, float queueSpacing);
  bool CanTakeSlot(TMinionE* minion);
  // The eligible slot whose desired point is nearest the minion.
  int32_t TakeNearestSlot(TMinionE* minion, int32_t* outIndex);
  void LeaveSlot(int32_t* index);
  int32_t GetSlotMoveTargets(int32_t index, TMinionE* minion, TKZMoveTargetList* out);
  int32_t FindNearestQueueSlot(TMinionE* minion);
  int32_t TakeQueueSlot(TMinionE* minion, int32_t* outIndex);
  int32_t GetQueueSlotMoveTargets(int32_t index, TMinionE* minion, TKZMoveTargetList* out);
  // The smallest occupant kind, those of larger kinds put out (0xFFFF and
  // nobody put out with the mixed flag).
  void RecomputeLowestKind();
  int64_t Now() const;

  TPlayerSurroundManager* manager = nullptr;  // not counted
  TMoveTarget target;
  TSurroundSlotList surroundSlots;
  TQueueSlotList queueSlots;
  float radius = -1.0f;  // not set up
  int32_t lowestKind = kNoKind;
  uint8_t mixed = 0;

 private:
  bool IsEligible(const TSurroundSlot* slot, int32_t kind, int64_t now) const;
};

// Counted references to surround targets.
class TSurroundTargetList : public TEList {
  TE_CLASS_INFO(TSurroundTargetList, TEList, 0x46A025)

 public:
  TSurroundTargetList() = default;
  // Releases every target it holds.
  ~TSurroundTargetList() override;
  // Appends the target and takes a reference to it; nothing for null.
  void AddTarget(TSurroundTarget* target);
  // Removes the last entry of the target and releases it; false when it is
  // not held.
  bool RemoveTarget(TSurroundTarget* target);
  TSurroundTarget* GetTarget(int32_t index) const { return reinterpret_cast<TSurroundTarget*>(GetAt(index)); }
  // Releases every target; the list is then empty.
  void ReleaseAll();
};

class TPlayerSurroundManager : public TEObject {
  TE_CLASS_INFO(TPlayerSurroundManager, TEObject, 0x46A026)

 public:
  // The target with exactly that move target (last first), else a new one
  // set up and appended (also when its set-up fails); 0.
  int32_t FindOrCreateTarget(const TMoveTarget& target, TSurroundTarget** out);

  TPlayerE* owner = nullptr;  // not counted
  TSurroundTargetList targets;
};

// The classes above; each registers the factory that makes it with its
// defaults.
void RegisterPlayerTaskClasses();
// What minion behaviours ask of the player's surround records.
void InstallPlayerSurroundCalls();
