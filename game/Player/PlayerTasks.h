// What the player's minions are put to work with: the task manager and its
// list of running player tasks, the task icons the player's view shows, and
// the surround manager with the targets minions surround or queue at, each
// with its surround and queue places. These classes hold the state; the
// task and surround logic that fills them comes with the player tasks.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/LocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"

class TPlayerE;

// Owning list of the running player tasks.
class TPlayerTaskList : public TEObjectList {
  TE_CLASS_INFO(TPlayerTaskList, TEObjectList, 0x46003A)
};

class TPlayerTaskManager : public TEObject {
  TE_CLASS_INFO(TPlayerTaskManager, TEObject, 0x460039)

 public:
  TPlayerTaskManager() = default;
  // The second special task goes first, then the first.
  ~TPlayerTaskManager() override;

  // The player's tasks for the tick (world time, elapsed); there are no task
  // kinds yet, so there is nothing to run.
  void Update(int64_t now, int64_t elapsed);

  TPlayerE* owner = nullptr;  // not counted
  TPlayerTaskList tasks;
  int32_t state = 0;
  TERef specialTasks[2];
};

// The task icons of the player's view: a plain growable array of values,
// and the status bars reported to the player (one per entity, the higher
// priority replacing a bar of the same entity), which the view takes.
class TPlayerTaskIconList : public TEList, public TPlayerStatusList {
  TE_CLASS_INFO_WITH_BASE_ID(TPlayerTaskIconList, TEList, 0x46003E, TEObject::kClassId)
};

// One place around a surround target.
class TSurroundSlot : public TEObject {
  TE_CLASS_INFO(TSurroundSlot, TEObject, 0x46A022)
};

class TSurroundSlotList : public TEObjectList {
  TE_CLASS_INFO(TSurroundSlotList, TEObjectList, 0x46A023)
};

// One waiting place of a queue.
class TQueueSlot : public TEObject {
  TE_CLASS_INFO(TQueueSlot, TEObject, 0x46A029)

 public:
  int32_t pair1[2] = {0, 0};
  int32_t values[4] = {0, 0, 0, 0};
  int32_t pair2[2] = {0, 0};
  int32_t value = 0;
  TKZNode node;
  TEVector3 position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 secondPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
};

class TQueueSlotList : public TEObjectList {
  TE_CLASS_INFO(TQueueSlotList, TEObjectList, 0x46A02A)
};

// A target that minions surround or queue at.
class TSurroundTarget : public TEObject {
  TE_CLASS_INFO(TSurroundTarget, TEObject, 0x46A024)

 public:
  TERef target;  // TKZEntity
  int32_t value = 0;
  TKZNode node;
  TEVector3 position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TSurroundSlotList surroundSlots;
  TQueueSlotList queueSlots;
  float radius = -1.0f;  // not computed
  int32_t mask = 0xFFFF;
  uint8_t flag = 0;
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
  TSurroundTargetList targets;
};

// The classes above; each registers the factory that makes it with its
// defaults.
void RegisterPlayerTaskClasses();
