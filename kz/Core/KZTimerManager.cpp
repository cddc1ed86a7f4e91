/*
 * Keeps a task for each timer registration and moves it between waiting and due lists as time
 * passes. RunTimers first fires what an earlier step found due and only then looks for newly due
 * tasks, so a tick runs at least one step after its interval is seen to have passed. Registration,
 * reset and timing meet in the task's start time, where 0 means that the interval has yet to
 * begin. Clock values are microseconds, while the timers' intervals are seconds.
 */
#include "kz/Core/KZTimerManager.h"

#include "kz/Core/KZTimer.h"
#include <initializer_list>

namespace {

TKZTimerTask* TaskAt(const TEObjectList& list, int32_t index) {
  TEObject* item = list.GetItem(index);
  return item && item->IsKindOf(TKZTimerTask::kClassId) ? static_cast<TKZTimerTask*>(item) : nullptr;
}

TKZTimer* TimerOf(const TKZTimerTask* task) { return task ? task->timer.As<TKZTimer>() : nullptr; }

// Removes the task of `timer` from the list; the task, or null.
TERef TakeTaskOf(TEObjectList& list, const TKZTimer* timer) {
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    TKZTimerTask* task = TaskAt(list, i);
    if (task && TimerOf(task) == timer) {
      TERef held(task);
      list.RemoveAt(i);
      return held;
    }
  }
  return TERef();
}

// Runs the timer's "OnTick" scripts when it is enabled; a timer that does not
// loop is disabled afterwards.
void Fire(TKZTimerTask* task) {
  TKZTimer* timer = TimerOf(task);
  // Enabled is read again here because a timer can be switched off after it was found due.
  if (!timer || !timer->enabled) return;
  TKZScriptTriggerArgs args;
  args.entity = timer;
  timer->scripts.onTick.Execute(&args, nullptr);
  if (!timer->loops) timer->enabled = 0;
}

}  // namespace

TKZTimer* TKZTimerList::GetTimer(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TKZTimer::kClassId) ? static_cast<TKZTimer*>(item) : nullptr;
}

void TKZTimerManager::AddTimer(TKZTimer* timer) {
  if (timer) timers_.AddUnique(timer);
}

void TKZTimerManager::RegisterTimer(TKZTimer* timer) {
  if (!timer) return;
  TERef made;
  made.Adopt(new TKZTimerTask);
  static_cast<TKZTimerTask*>(made.Get())->timer = timer;
  (timer->critical ? criticalWaiting_ : normalWaiting_).Add(made.Get());
}

void TKZTimerManager::UnregisterTimer(TKZTimer* timer) {
  if (!timer) return;
  // RegisterTimer does not look for an existing task, so a timer registered twice has two; each
  // list is searched again until it yields none.
  for (TEObjectList* list : {&criticalDue_, &normalDue_, &criticalWaiting_, &normalWaiting_})
    for (TERef task = TakeTaskOf(*list, timer); task; task = TakeTaskOf(*list, timer))
      static_cast<TKZTimerTask*>(task.Get())->cancelled = 1;
  timers_.Remove(timer);
}

void TKZTimerManager::ResetTimer(TKZTimer* timer) {
  // Only the waiting lists are searched, so a task that is already due is left as it is.
  for (TEObjectList* list : {&normalWaiting_, &criticalWaiting_})
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (TKZTimerTask* task = TaskAt(*list, i); task && TimerOf(task) == timer) {
        task->startTime = 0;
        return;
      }
}

void TKZTimerManager::RunTimers(int64_t now) {
  if (!running_) return;
  // Tasks are held while they move: firing runs scripts that may unregister
  // their own timer.
  const auto takeLast = [](TEObjectList& list) {
    const int32_t last = list.GetCount() - 1;
    // The entry is removed even when it is no task and held is null; otherwise the calling loops
    // would not end.
    TERef held(TaskAt(list, last));
    list.RemoveAt(last);
    return held;
  };
  // Fires the task and puts it back to wait (unless cancelled) in `waiting`,
  // or, with none given, in the waiting list of its timer's kind.
  const auto fire = [this, now](TKZTimerTask* task, TEObjectList* waiting) {
    Fire(task);
    // The next interval counts from this firing, not from the moment the task became due, so a
    // late tick is not caught up.
    task->startTime = now;
    const TKZTimer* timer = TimerOf(task);
    if (task->cancelled || !timer) return;
    (waiting ? *waiting : (timer->critical ? criticalWaiting_ : normalWaiting_)).Add(task);
  };
  while (criticalDue_.GetCount() > 0)
    if (TERef held = takeLast(criticalDue_)) fire(static_cast<TKZTimerTask*>(held.Get()), nullptr);
  // With 250 tasks due, 25 fire now; with 40, a tenth is 4 and the floor of 10 applies.
  int32_t quota = static_cast<int32_t>(normalDue_.GetCount() * 0.1);
  if (quota < 10) quota = 10;
  for (; quota > 0 && normalDue_.GetCount() > 0; --quota)
    if (TERef held = takeLast(normalDue_)) fire(static_cast<TKZTimerTask*>(held.Get()), &normalWaiting_);
  // The rest keep their start times, which is why moveDue below still finds their intervals
  // passed.
  while (normalDue_.GetCount() > 0)
    if (TERef held = takeLast(normalDue_); held && !static_cast<TKZTimerTask*>(held.Get())->cancelled)
      criticalWaiting_.Add(held.Get());
  const auto moveDue = [now](TEObjectList& waiting, TEObjectList& due) {
    // Going backwards, a removal does not shift the entries still to be visited.
    for (int32_t i = waiting.GetCount() - 1; i >= 0; --i) {
      TKZTimerTask* task = TaskAt(waiting, i);
      if (!task) {
        waiting.RemoveAt(i);
        continue;
      }
      const TKZTimer* timer = TimerOf(task);
      if (!timer || !timer->enabled) {
        // Time spent disabled does not count: once enabled again, the timer waits a full interval.
        task->startTime = 0;
        continue;
      }
      if (task->startTime == 0) task->startTime = now;
      // The comparison is strict: started at 5000000 with an interval of 1.0, a task still waits
      // at 6000000 and is due at 6000001.
      if (static_cast<double>(now - task->startTime) > static_cast<double>(timer->intervalSeconds) * 1000000.0) {
        TERef held(task);
        waiting.RemoveAt(i);
        if (!task->cancelled) due.Add(task);
      }
    }
  };
  moveDue(criticalWaiting_, criticalDue_);
  moveDue(normalWaiting_, normalDue_);
}

void RegisterTimerManagerClasses() {
  RegisterObjectClass<TKZTimerManager>();
  RegisterObjectClass<TKZTimerList>();
  RegisterObjectClass<TKZTimerTask>();
}
