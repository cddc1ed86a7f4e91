// The player tasks built so far: the guard task (a flag or a guard marker
// held by minions in a flex circle, one of them the flag bearer), and the
// possession-obelisk, lock-idle, bully and lost tasks.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "game/Minions/Formation.h"
#include "game/Player/PlayerTasks.h"

class TControlRS;
class TFlagIE;
class TPossessionObeliskOE;

// A bearer whose flag behaviour failed, and how long its failure counts.
class TFlagBearerFailure : public TEObject {
  TE_CLASS_INFO(TFlagBearerFailure, TEObject, 0x460131)

 public:
  TERef minion;
  int64_t remaining = 0;
};

class TFlagBearerFailureList : public TEObjectList {
  TE_CLASS_INFO(TFlagBearerFailureList, TEObjectList, 0x460132)

 public:
  TFlagBearerFailure* GetFailure(int32_t index) const { return static_cast<TFlagBearerFailure*>(GetItem(index)); }
  // The last record of the minion, or -1.
  int32_t FindLast(const TEObject* minion) const;
};

class TGuardPT : public TPlayerTask {
  TE_CLASS_INFO(TGuardPT, TPlayerTask, 0x469011)

 public:
  static constexpr int32_t kKind = 2;
  static constexpr int64_t kFailureTime = 3000000;
  static constexpr int64_t kFailureEligible = 1000000;
  static constexpr int32_t kSettleTime = 2000000;
  static constexpr int32_t kSteerTime = 500000;
  static constexpr int32_t kCountdownTime = 10000000;
  static constexpr int32_t kIdle = -1;
  static constexpr int32_t kBearerPriorityBar = 82;
  static constexpr float kSteerThreshold = 0.1f;
  static constexpr uint32_t kGuardBehaviorClassId = 0x46a00c;       // TGuardMB
  static constexpr uint32_t kFlagBehaviorClassId = 0x46a012;        // TFlagMB
  static constexpr uint32_t kGreenGuardBehaviorClassId = 0x4640d3;  // TGreenMinionGuardB

  // False while focused or with minions; else once the world time passed
  // the last active time by "Flag Remove Time" + "Flag Fade Time".
  bool IsDone() override { return IsDoneAt(Now()); }
  bool IsDoneAt(int64_t now);
  // The base's, or the given target's entity is the flag.
  bool HasTarget(const TMoveTarget& other) override;
  // The marker, else the flag.
  TKZEntity* GetTargetCharacter() override;
  // -1 while guarding the avatar; else "GUARD", the guard state, a slot.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  // A marker gets the player and no flag; else a flag is planted.
  void Attach(TPlayerTaskManager* owner) override;
  void Detach() override;
  void Update(int64_t* elapsed, TPlayerTaskManager* owner) override;
  // The slot of the minion's guard index in the flex circle around the
  // target.
  int32_t GetMinionPlacement(TMinionE* minion, TKZNode* node, TEVector3* position) override;
  int32_t GetKind() override { return kKind; }
  void SetFocused() override;
  void ClearFocused() override;
  bool IsSteerable() override { return true; }
  bool AllowsTargetSwitch() override { return false; }
  void Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) override;

  // The target becomes the node and position; every minion's guard home
  // follows, and the flag is placed there.
  void SetTarget(const TKZNode& node, const TEVector3& position);
  void PlaceFlagAtTarget();
  void CreateFlag();
  void RemoveFlag();
  void SetFlagBearer(TMinionE* minion);
  // Every remembered flag behaviour lets go, then the bearer is dropped.
  void ReleaseBearer();
  // The steering handed to the bearer's running flag behaviour.
  void SteerBearerByInput(const TEVector3& direction, float magnitude);
  void DropFlag();
  TMinionE* ChooseFlagBearer(const TEVector3& point);
  void UpdateFlagBearer();
  void RebuildFormation();
  // The bearer's flag behaviour failed: its record (re)armed, the bearer let
  // go without leaving the task.
  void OnBearerFailure();
  // The flag's fade value at the time (1 while active, 0 once faded).
  float FadeValueAt(int64_t now) const;
  TFlagIE* GetFlag() const;
  // "Flag Remove Time" and "Flag Fade Time" as microseconds.
  int64_t RemoveSpan() const;
  int64_t FadeSpan() const;
  bool IsMarkerTarget() const;

  TFlexCircleFormation formation;
  const TControlRS* controlSettings = nullptr;  // the system pack's; not counted
  TERef controlReference;                       // the bearer, else the flag
  TFlagBearerFailureList failures;
  int32_t countdownMode = 0;
  int32_t countdownTime = 0;
  int32_t settleTimer = kIdle;
  int32_t steerTimer = kIdle;
  int32_t focusCount = 0;
  int64_t lastActiveTime = 0;
  TERef flag;  // TFlagIE
  TEVector3 steerDirection = {0.0f, 0.0f, 0.0f};
  uint8_t formationDirty = 0;
  uint8_t guardFocused = 0;
  uint8_t avatarGuard = 0;
  uint8_t flagless = 0;
  TERef bearer;  // TMinionE
  TEObjectList bearerBehaviors;
  // Steering handed to the bearer's flag behaviour: direction and strength.
  TEVector3 bearerSteer = {0.0f, 0.0f, 0.0f};
  float bearerStrength = 0.0f;
};

class TPossessionObeliskPT : public TPlayerTask {
  TE_CLASS_INFO(TPossessionObeliskPT, TPlayerTask, 0x46bc47)

 public:
  static constexpr uint32_t kStandBehaviorClassId = 0x46bc48;  // TStandOnPossessionObeliskMB
  static constexpr uint32_t kDanceBehaviorClassId = 0x46bc4b;  // TDanceRoundPossessionObeliskMB

  // The only minion stands on the obelisk, every later one dances.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  void Update(int64_t* elapsed, TPlayerTaskManager* owner) override;
  int32_t GetKind() override { return 38; }
  TPossessionObeliskOE* GetObelisk() const;
};

class TLockIdlePT : public TPlayerTask {
  TE_CLASS_INFO(TLockIdlePT, TPlayerTask, 0x46bc4d)

 public:
  static constexpr uint32_t kLockIdleBehaviorClassId = 0x46bc4c;  // TLockIdleMB

  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return 39; }
};

class TBullyPT : public TPlayerTask {
  TE_CLASS_INFO(TBullyPT, TPlayerTask, 0x46bdfe)

 public:
  // The target still asks for kind 41 and resolves.
  bool IsTargetValid() override;
  // Not without an attack target (no entity, no position).
  bool KeepsMinion(TMinionE* minion, int64_t idleTime) override;
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return 41; }
};

class TLostPT : public TPlayerTask {
  TE_CLASS_INFO(TLostPT, TPlayerTask, 0x469022)

 public:
  static constexpr uint32_t kLostBehaviorClassId = 0x464116;  // TGoalGraphLostB
  static constexpr int64_t kReleaseBackdate = 5000000;

  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  // Re-sorts the guard slots by kind when the minions changed.
  void Update(int64_t* elapsed, TPlayerTaskManager* owner) override;
  int32_t GetKind() override { return 33; }
  int32_t ReleaseMinion(TMinionE* minion) override;

  uint8_t resort = 0;
};

// The guard sort key of a minion kind at a list index (brown -4000, green
// 0, blue +2000, red +3000, others +4000 on -4000 - index).
int32_t GuardKindKey(int32_t kind, int32_t index);

// The behaviours the tasks force by class id whose classes have not landed:
// until they do the id makes nothing and the task forces no behaviour.
struct TTaskBehaviorWait {
  uint32_t classId;
  const char* name;
  const char* waitsFor;
};
const TTaskBehaviorWait* GetTaskBehaviorWaits(int32_t* count);

// The task classes; installs what minions ask of their task.
void RegisterPlayerTaskKindClasses();
void InstallPlayerTaskCalls();
// The guard and flag behaviours' calls on their guard task.
void InstallGuardTaskCalls();

// The flag resource the guard task plants: unless the player's resource list
// holds a flag resource, the first of the game's item resources that is one
// joins it (the game's list is in load order, the same on every station).
// -1 when the player has none after it.
int32_t TakeGameFlagResource(TPlayerE* player, TKZWorld* world);
// The resource taken above leaves the player's list again (its pack may go
// with the map).
void DropGameFlagResource(TPlayerE* player);

// The flag button (13): the player's guard task planted ahead of the avatar
// with every free swept minion, or, pressed on the player's flag, its task
// issued again. -1 when nothing was done.
int32_t SpawnGuardFlag(TPlayerE* player);
// A flag let go while the sweep stick steers it: the steered task stops
// steering, the flag's task lets its minions go, and the player sweeps them
// (their queues flushed, each in the swept state). -1 without a task.
int32_t ReissueFlagTask(TPlayerE* player, TPlayerTask* task);
