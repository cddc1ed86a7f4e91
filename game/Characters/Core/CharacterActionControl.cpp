#include "game/Characters/Core/CharacterActionControl.h"

#include <algorithm>
#include <typeinfo>

#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"

// ---------------------------------------------------------------------------
// The action control. Every walk that ends actions holds a reference to the
// action it is ending, so that a handler of the event that queues or ends
// other actions cannot pull it from under the walk.

void TCActionControl::NotifyActionEnded(TActionEntity* action, int32_t succeeded) {
  TCActionEvent event;
  event.kind = succeeded == 1 ? TCActionEvent::kSucceeded : TCActionEvent::kEnded;
  event.sequenceNumber = action ? action->sequenceNumber : -1;
  event.action = action;
  if (character) character->OnActionEvent(event);
}

template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::NotifyWith(TActionEntity* action, int32_t succeeded) {
  if constexpr (kOwnSlots)
    TCActionControl::NotifyActionEnded(action, succeeded);
  else
    NotifyActionEnded(action, succeeded);
}

bool TCActionControl::StopMarked(TActionEntity* action, const int64_t* now, bool owesEvent) {
  const TStopping outer = stopping_;
  stopping_ = {action, owesEvent, false};
  action->Stop(now);
  const bool ended = stopping_.ended;
  stopping_ = outer;
  return ended;
}

template <bool kOwnSlots>
[[gnu::always_inline]] inline int32_t TCActionControl::StartHeld(TActionEntity* action, const int64_t* now) {
  startEndedInStop_ = false;
  if (current.Get() != action) current = action;
  const int32_t result = action->Start(now);
  if (result >= 0) {
    action->runningFlags |= kActionStarted;
    return result;
  }
  NotifyWith<kOwnSlots>(action, 0);
  startEndedInStop_ = StopMarked(action, now, false);
  if (current.Get() == action) current.ReleaseRef();
  return result;
}

int32_t TCActionControl::StartAction(TActionEntity* action, const int64_t* now) {
  if (!action) return -1;
  TERef held(action);
  return StartHeld<false>(action, now);
}

template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::StopHeld(TActionEntity* action, const int64_t* now) {
  if (StopMarked(action, now, true)) return;
  action->runningFlags &= static_cast<uint8_t>(~kActionStarted);
  NotifyWith<kOwnSlots>(action, (action->runningFlags & kActionSucceeded) ? 1 : 0);
  action->End();
  if (current.Get() == action) current.ReleaseRef();
}

void TCActionControl::StopCurrentAction(TActionEntity*, const int64_t* now) {
  TERef held(current);
  if (auto* action = static_cast<TActionEntity*>(held.Get())) StopHeld<false>(action, now);
}

template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::StopCurrentFor(TActionEntity* held, const int64_t* now) {
  if constexpr (!kOwnSlots) {
    StopCurrentAction(held, now);
  } else {
    // The action's own calls may have changed the current action: only
    // the one the update holds goes without a hold of its own.
    auto* action = GetCurrentAction();
    if (!action) return;
    TERef own(action == held ? nullptr : action);
    StopHeld<true>(action, now);
  }
}

// Inlined into the purge, which every character's update runs.
template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::EndQueuedAt(int32_t index) {
  auto* action = static_cast<TActionEntity*>(queue.GetItem(index));
  if (!action) {
    queue.TakeOut(index);
    return;
  }
  TERef held(action);
  action->End();
  // End may have changed the queue and moved the entry.
  const int32_t at = queue.GetItem(index) == action ? index : queue.Find(action);
  if (at >= 0) queue.TakeOut(at);
  NotifyWith<kOwnSlots>(action, 0);
}

namespace {

bool Supersedes(const TActionEntity* next, const TActionEntity* earlier) {
  return earlier->priority < next->priority ||
         ((next->queueFlags & kQueueSupersedes) && earlier->priority == next->priority &&
          !(earlier->queueFlags & kQueueProtected));
}

}  // namespace

template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::PurgeWith() {
  // Pairs from the back: (earlier, later). After a drop the same later
  // action meets its new neighbour.
  int32_t later = queue.GetCount() - 1;
  while (later > 0 && later < queue.GetCount()) {
    TEObject* const* items = queue.GetItems();
    auto* next = static_cast<TActionEntity*>(items[later]);
    auto* earlier = static_cast<TActionEntity*>(items[later - 1]);
    if (!next || !earlier || !Supersedes(next, earlier)) {
      --later;
      continue;
    }
    TERef keepLater(next);
    EndQueuedAt<kOwnSlots>(later - 1);
    // Find the later action again: a handler may have queued more.
    later = queue.Find(next);
  }
}

void TCActionControl::PurgeSuperseded() { PurgeWith<false>(); }

bool TCActionControl::CanSwitchToHead() const {
  const TActionEntity* running = GetCurrentAction();
  if (!running) return true;
  const TActionEntity* head = GetQueuedAction(0);
  if (!head) return false;
  if (head->priority > running->priority) return true;
  if (head->priority != running->priority) return false;
  if (head->queueFlags & kQueueReplacesEqual) return true;
  return (running->queueFlags & kQueueYields) && (head->queueFlags & kQueueSupersedes);
}

template <bool kOwnSlots>
[[gnu::always_inline]] inline void TCActionControl::UpdateWith(const int64_t* now, const int64_t* elapsed) {
  if (TActionEntity* running = GetCurrentAction()) {
    TERef held(running);
    if (!running->Update(now, elapsed)) StopCurrentFor<kOwnSlots>(running, now);
  }
  PurgeWith<kOwnSlots>();
  if (queue.GetCount() == 0) return;
  TERef headHeld(queue.GetItem(0));
  auto* head = static_cast<TActionEntity*>(headHeld.Get());
  if (!head || !CanSwitchToHead()) return;
  if (TActionEntity* running = GetCurrentAction()) {
    // The head is held already; a running action queued again is the head.
    TERef held(running == head ? nullptr : running);
    if (running->CanBeInterruptedBy(head, now)) StopCurrentFor<kOwnSlots>(running, now);
  }
  if (GetCurrentAction()) return;
  const int32_t at = queue.GetItem(0) == head ? 0 : queue.Find(head);
  if (at < 0) return;
  queue.TakeOut(at);
  const int32_t started = kOwnSlots ? StartHeld<true>(head, now) : StartAction(head, now);
  if (started < 0 && !startEndedInStop_) head->End();
}

void TCActionControl::Update(const int64_t* now, const int64_t* elapsed) {
  // No subclass can have overridden a slot of a control of exactly this
  // class: its own slots then run in place.
  if (typeid(*this) == typeid(TCActionControl))
    UpdateWith<true>(now, elapsed);
  else
    UpdateWith<false>(now, elapsed);
}

void TCActionControl::Reset() {
  if (TActionEntity* running = GetCurrentAction()) {
    TERef held(running);
    if (running == stopping_.action) {
      // From inside the action's own Stop: it ends here, while its character
      // is still where the stop found it.
      stopping_.ended = true;
      running->runningFlags &= static_cast<uint8_t>(~kActionStarted);
      if (stopping_.owesEvent) NotifyActionEnded(running, (running->runningFlags & kActionSucceeded) ? 1 : 0);
      running->End();
    } else {
      const int64_t zero = 0;
      if (!StopMarked(running, &zero, false)) {
        running->End();
        running->runningFlags &= static_cast<uint8_t>(~kActionStarted);
      }
    }
    current.ReleaseRef();
  }
  TActionEntityList taken;
  taken.AddList(queue);
  queue.SetCount(0);
  queue.SetCapacity(0);
  for (int32_t i = 0; i < taken.GetCount(); ++i)
    if (auto* action = static_cast<TActionEntity*>(taken.GetItem(i))) action->End();
}

bool TCActionControl::IsActionPending(int32_t sequence) const {
  if (const TActionEntity* running = GetCurrentAction(); running && running->sequenceNumber == sequence) return true;
  for (int32_t i = 0; i < queue.GetCount(); ++i) {
    const TActionEntity* action = GetQueuedAction(i);
    if (action && action->sequenceNumber == sequence) return true;
  }
  return false;
}

bool TCActionControl::IsCurrentActionOfClass(uint32_t classId) const {
  const TActionEntity* running = GetCurrentAction();
  return running && running->GetClassId() == classId;
}

bool TCActionControl::ListHasClassId(uint32_t classId) const {
  for (int32_t i = 0; i < queue.GetCount(); ++i) {
    const TActionEntity* action = GetQueuedAction(i);
    if (action && action->GetClassId() == classId) return true;
  }
  return false;
}

void TCActionControl::EndAllActions() {
  for (int32_t i = queue.GetCount() - 1; i >= 0; --i) {
    if (i >= queue.GetCount()) continue;
    EndQueuedAt<false>(i);
  }
}

bool TCActionControl::EndQueuedActionsOfClass(uint32_t classId) {
  bool ended = false;
  for (int32_t i = queue.GetCount() - 1; i >= 0; --i) {
    if (i >= queue.GetCount()) continue;
    const TActionEntity* action = GetQueuedAction(i);
    if (!action || action->GetClassId() != classId) continue;
    EndQueuedAt<false>(i);
    ended = true;
  }
  return ended;
}

namespace {

// Filled at start-up on the main thread, read by the simulation thread
// afterwards; a handful of classes.
struct TDirectActionMaker {
  uint32_t classId = 0;
  TECreatorFn maker = nullptr;
};
constexpr int32_t kDirectMakerCapacity = 32;
TDirectActionMaker g_directMakers[kDirectMakerCapacity];

}  // namespace

void SetDirectActionMaker(uint32_t classId, TECreatorFn maker) {
  TDirectActionMaker* free = nullptr;
  for (TDirectActionMaker& entry : g_directMakers) {
    if (entry.classId == classId) {
      entry.maker = maker;
      return;
    }
    if (!free && entry.classId == 0) free = &entry;
  }
  if (free) *free = {classId, maker};
}
VT_HOOK("SetDirectActionMaker", g_directMakers[0].maker != nullptr)

void MakeDirectAction(uint32_t classId, TERef& out) {
  for (const TDirectActionMaker& entry : g_directMakers)
    if (entry.classId == classId && entry.maker) {
      entry.maker(out);
      return;
    }
  CreateObjectByClassId(classId, out);
}

// A running action of the resource's action class, bound to the resource.
int32_t TCActionR::CreateAction(TERef& out) {
  CreateActionEntity(out);
  if (TActionEntity* action = out.As<TActionEntity>()) {
    action->WithdrawPerception();
    action->resource = this;
    action->PostPerception();
  }
  return 0;
}
