// The world's timer manager: fires each enabled timer's "OnTick" scripts
// whenever its interval has passed, once per world step while it runs.
//
// Every registered timer has a task in one of four lists: critical waiting
// and normal waiting (by the timer's Critical flag) until its interval has
// passed, then critical due (all fired at the next step) or normal due (fired
// at most max(10, a tenth of the list) a step; the rest move to critical
// waiting, where they are found due at once and fire at the next step).
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"

class TKZTimer;

// The owning list of a map's timer entities.
class TKZTimerList : public TEObjectList {
  TE_CLASS_INFO(TKZTimerList, TEObjectList, 0x4000403)

 public:
  TKZTimer* GetTimer(int32_t index) const;
};

// One registered timer's place in the manager.
class TKZTimerTask : public TEObject {
  TE_CLASS_INFO(TKZTimerTask, TEObject, 0x4000405)

 public:
  TERef timer;            // TKZTimer
  int64_t startTime = 0;  // 0: not started
  uint8_t cancelled = 0;  // never put back into a list
};

class TKZTimerManager : public TEObject {
  TE_CLASS_INFO(TKZTimerManager, TEObject, 0x4000402)

 public:
  TKZTimerManager() = default;
  ~TKZTimerManager() override = default;

  void SetWorld(TEObject* world) { world_ = world; }
  // RunTimers does nothing unless the manager runs.
  void SetRunning(bool running) { running_ = running ? 1 : 0; }
  bool IsRunning() const { return running_ != 0; }

  // Appends the timer to the timer list.
  void AddTimer(TKZTimer* timer);
  // Gives the timer a task in the waiting list of its kind.
  void RegisterTimer(TKZTimer* timer);
  // Takes the timer out of the timer list and its task out of every list
  // (the task is cancelled, so that it is never fired again).
  void UnregisterTimer(TKZTimer* timer);
  // Restarts the timer's interval at the next step (its task's start time in
  // a waiting list becomes 0).
  void ResetTimer(TKZTimer* timer);
  // One step at the time `now` (microseconds).
  void RunTimers(int64_t now);

  TKZTimerList& GetTimers() { return timers_; }
  int32_t GetWaitingCount() const { return criticalWaiting_.GetCount() + normalWaiting_.GetCount(); }
  int32_t GetDueCount() const { return criticalDue_.GetCount() + normalDue_.GetCount(); }

 private:
  TEObject* world_ = nullptr;  // not counted
  TKZTimerList timers_;
  TEObjectList criticalWaiting_;
  TEObjectList normalWaiting_;
  TEObjectList criticalDue_;
  TEObjectList normalDue_;
  uint8_t running_ = 0;
};

// Registers the manager, the timer list and the task.
void RegisterTimerManagerClasses();
