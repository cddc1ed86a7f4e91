/*
 * Keeps a character's waiting behaviours sorted by priority and answers class lookups over the
 * running, queued, stacked and owned ones. Queueing inserts first and notifies the behaviour
 * afterwards; the lookups read those same lists without changing them. Action selections are
 * handed out as pointers into a resource or mode, so they last no longer than it does.
 */
#include "game/Characters/Core/CharacterBehaviorControl.h"

#include "game/Characters/Resources/CharacterBehaviors.h"

const TCActionSelection* TCBehavior::GetActionSelection() const { return resource ? &resource->actions : nullptr; }

namespace {

// Asked anew at each comparison, so an entry with -1 follows its behaviour's current idle
// priority.
int32_t EffectivePriority(const TCBehaviorQueueEntry& entry) {
  if (entry.priority != -1) return entry.priority;
  auto* behavior = entry.behavior.As<TCBehavior>();
  return behavior ? behavior->GetIdlePriority() : -1;
}

}  // namespace

int32_t TCBehaviorManager::QueueBehaviorWithPriority(TCBehavior* behavior, const TCBehaviorQueueRequest& request) {
  if (!behavior) return -1;
  TCBehaviorQueueEntry entry;
  entry.behavior = behavior;
  entry.timeToLive = request.timeToLive;
  entry.sequence = ++queueSequence;
  entry.priority = request.priority;
  const int32_t priority = EffectivePriority(entry);
  // The >= keeps equal priorities in arrival order: with 80, 16, 16 waiting, a new 80 goes in at
  // index 1.
  size_t at = 0;
  while (at < queue.size() && EffectivePriority(queue[at]) >= priority) ++at;
  queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  // Holds a reference through OnQueued, an override of which might drop the queue's entry.
  TERef keep(behavior);
  behavior->OnQueued();
  return 0;
}

// Merely owning a behaviour of the class, in `behaviors`, does not count.
bool TCBehaviorManager::HasBehaviorOfClass(uint32_t classId) const {
  if (running && running->IsKindOf(classId)) return true;
  for (const TCBehaviorQueueEntry& entry : queue)
    if (entry.behavior && entry.behavior->IsKindOf(classId)) return true;
  for (int32_t i = 0; i < stacked.GetCount(); ++i)
    if (const TEObject* item = stacked.GetItem(i); item && item->IsKindOf(classId)) return true;
  return false;
}

TCBehavior* TCBehaviorManager::FindLastBehavior(uint32_t classId) const {
  for (int32_t i = behaviors.GetCount() - 1; i >= 0; --i)
    if (TEObject* item = behaviors.GetItem(i); item && item->IsKindOf(classId)) return static_cast<TCBehavior*>(item);
  return nullptr;
}

const TCActionSelection* TCBehaviorManager::GetModeSelection() const { return mode ? &mode->actions : nullptr; }

void TCBehaviorManager::Clear() {
  running.ReleaseRef();
  queue.clear();
  stacked.SetCount(0);
  behaviors.SetCount(0);
}
