// The behaviour manager: candidates, the pick, the queue and the per-step
// decision. Lock-step: candidates are walked in list order and every draw
// comes from the simulation thread's generator.
#include <cstring>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kInterruptActionClassId = 0x46440e;  // TCInterruptAE

// Null and objects of other classes both give null, so the loops over the object lists can pass
// any item here and test the answer once.
TCBehavior* AsBehavior(TEObject* object) {
  return object && object->IsKindOf(TCBehavior::kClassId) ? static_cast<TCBehavior*>(object) : nullptr;
}

// An entry priority of -1 means none was given, so the behaviour's own idle priority counts. It is
// read anew on each call, so a waiting entry's rank follows its behaviour. An entry without a
// behaviour ranks as -1.
int32_t EffectivePriority(const TCBehaviorQueueEntry& entry) {
  if (entry.priority != -1) return entry.priority;
  auto* behavior = entry.behavior.As<TCBehavior>();
  return behavior ? behavior->GetIdlePriority() : -1;
}

// The pick's scratch list: one per simulation thread, reused from pick to
// pick; a pick reached from inside a pick uses a list of its own.
struct TPickScratch {
  std::vector<TCBehavior*> entries;
  // Set by Pick while it uses the list. A nested pick that finds it set works on a local list, so
  // the outer pick's entries stay intact.
  bool busy = false;
};
thread_local TPickScratch t_pickScratch;

}  // namespace

// A null condition list means there is nothing more to test for this candidate; Pick then goes
// straight on to ShouldConsider.
void TCBehaviorPickSelection::Append(TCBehavior* behavior, TCConditionList* conditions) {
  entries.push_back(Entry{behavior, conditions});
}

bool TCBehaviorPickSelection::Contains(const TCBehavior* behavior) const {
  for (const Entry& entry : entries)
    if (entry.behavior == behavior) return true;
  return false;
}

TCBehaviorManager::TCBehaviorManager() { selection.owner = this; }

TCBehaviorManager::~TCBehaviorManager() {
  // The character is going with its manager: the behaviours dropped below
  // must not reach back into it.
  if (!character) return;
  // The link is cut only where it still names this character; a behaviour bound to another one
  // since then keeps its link. No behaviour is stopped and no queue entry is told that it was
  // dropped, unlike an orderly stop through StopCurrent.
  const auto unbind = [this](TEObject* object) {
    if (TCBehavior* behavior = AsBehavior(object); behavior && behavior->character == character)
      behavior->character = nullptr;
  };
  unbind(running.Get());
  for (TCBehaviorQueueEntry& entry : queue) unbind(entry.behavior.Get());
  for (int32_t i = 0; i < forced.GetCount(); ++i) unbind(forced.GetItem(i));
  for (int32_t i = 0; i < behaviors.GetCount(); ++i) unbind(behaviors.GetItem(i));
}

// --- Set-up and clearing ----------------------------------------------------------

void TCBehaviorManager::CreateBehaviors(TCharacterE* owner) {
  // The mode is dropped directly, not through SetMode, so no mode script runs and no behaviour
  // hears of a change. Until a mode is set again, Update picks nothing.
  mode = nullptr;
  character = owner;
  behaviors.SetCount(0);
  alwaysCandidates.SetCount(0);
  TCharacterR* kind = owner ? owner->GetCharacterResource() : nullptr;
  if (kind) {
    // Behaviours are added in resource order. The lookups that walk the list from its end
    // therefore prefer the later resource when two match.
    for (int32_t i = 0; i < kind->behaviorResources.resources.GetCount(); ++i) {
      TCBehaviorResource* resource = kind->behaviorResources.GetResource(i);
      if (!resource) continue;
      TERef made;
      if (resource->Instantiate(made) < 0) continue;  // that resource is skipped, the others kept
      behaviors.Add(made.Get());
      // The index test keeps an object from entering the always-list twice, should two resources
      // hand out the same one.
      if (resource->GetCandidateKind() == TCBehaviorResource::kCandidateAlways && alwaysCandidates.IndexOf(made.Get()) < 0)
        alwaysCandidates.Add(made.Get());
    }
  }
  // With the mode null, this selects just the always-candidates and whatever is still forced, and
  // no activation delay is armed.
  RebuildCandidates();
  for (int32_t i = 0; i < behaviors.GetCount(); ++i)
    if (TCBehavior* behavior = AsBehavior(behaviors.GetItem(i))) behavior->Reset(owner);
}

// Stops what runs and empties the manager. Queue entries go without an OnDequeued call. With the
// character null afterwards, Update and RebuildCandidates return at once until CreateBehaviors
// gives a new owner.
void TCBehaviorManager::Clear() {
  // Holds the running behaviour through its own Stop and past the release of the manager's
  // reference below.
  TERef keep(running.Get());
  if (TCBehavior* current = GetRunning(); current && !stopping_) {
    // StopCurrent tests the same flag, so a Stop that calls back into either method does not stop
    // the behaviour a second time.
    stopping_ = 1;
    current->Stop();
    stopping_ = 0;
  }
  running.ReleaseRef();
  pendingSuccessor = nullptr;
  queue.clear();
  behaviors.SetCount(0);
  failures.SetCount(0);
  forced.SetCount(0);
  alwaysCandidates.SetCount(0);
  selection.Clear();
  mode = nullptr;
  character = nullptr;
  modeScriptPending = 0;
  stopRequested = 0;
}

// Builds the list that Pick walks. Always-candidates come first and survive every case; then
// forced behaviours, if there are any, take the place of the mode's items. The order matters:
// among equal priorities the random index counts along this list.
void TCBehaviorManager::RebuildCandidates() {
  if (!character) return;
  selection.Clear();
  for (int32_t i = 0; i < alwaysCandidates.GetCount(); ++i)
    if (TCBehavior* behavior = AsBehavior(alwaysCandidates.GetItem(i))) selection.Append(behavior, nullptr);
  // With behaviours switched off, the always-candidates just added are all that can be picked.
  if (character->stateFlags & kStateBehaviorsOff) return;
  TCBehavior* current = GetRunning();
  if (forced.GetCount() > 0) {
    for (int32_t i = 0; i < forced.GetCount(); ++i) {
      TCBehavior* behavior = AsBehavior(forced.GetItem(i));
      if (!behavior) continue;
      // A forced behaviour must be ready at once, so its delay is dropped. The running one is left
      // alone because its timing belongs to the run in progress.
      if (behavior != current) behavior->ClearDelay();
      selection.Append(behavior, nullptr);
    }
    // Forced behaviours shut out the mode's items completely; those come back when the forced list
    // is empty and the candidates are rebuilt.
    return;
  }
  if (!mode) return;
  for (int32_t i = 0; i < mode->items.GetCount(); ++i) {
    TEObject* entry = mode->items.GetItem(i);
    if (!entry || !entry->IsKindOf(TCBehaviorModeItem::kClassId)) continue;
    auto* item = static_cast<TCBehaviorModeItem*>(entry);
    TCBehavior* found = nullptr;
    // The search runs from the end, so with duplicate ids the behaviour made last is used.
    for (int32_t b = behaviors.GetCount() - 1; b >= 0 && !found; --b) {
      TCBehavior* behavior = AsBehavior(behaviors.GetItem(b));
      if (behavior && behavior->resource && behavior->resource->id == item->behaviorId) found = behavior;
    }
    if (!found) continue;
    // Each rebuild starts the activation delay of the mode's candidates over again, save for the
    // running one. Needless rebuilds would therefore keep putting candidates off, which is why
    // SetMode and ClearForced return early when nothing changes.
    if (found != current) found->ArmActivateDelay();
    // The conditions are a pointer into the mode's item, not a copy, so the item has to outlive
    // this selection.
    selection.Append(found, &item->conditions);
  }
}

// --- The queue ----------------------------------------------------------------------

namespace {

// Keeps the queue sorted from high to low priority, with equal entries in order of arrival. The
// search runs from the back for the last entry that ranks at least as high. With priorities 5, 3,
// 3, 1 and a new 3, it stops at the second 3, and the entry goes in at index 3, before the 1. If
// none ranks as high, the entry becomes the head.
void Enqueue(TCBehaviorManager* manager, TCBehavior* behavior, const TCBehaviorQueueRequest& request) {
  TCBehaviorQueueEntry entry;
  entry.behavior = behavior;
  entry.timeToLive = request.timeToLive;
  entry.sequence = ++manager->queueSequence;
  entry.priority = request.priority;
  const int32_t priority = EffectivePriority(entry);
  auto& queue = manager->queue;
  size_t at = 0;
  for (size_t i = queue.size(); i > 0; --i)
    if (EffectivePriority(queue[i - 1]) >= priority) {
      at = i;
      break;
    }
  queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  // OnQueued may flush or cancel the queue, which would drop the reference just stored; this one
  // keeps the behaviour alive until the call returns.
  TERef keep(behavior);
  behavior->OnQueued();
}

}  // namespace

// The behaviour is bound to this character before CanRunOn is asked, and stays bound when the
// answer is no. Null or a refusal gives -1 and leaves the queue alone. A behaviour already waiting
// is not looked for, so a second call adds a second entry.
int32_t TCBehaviorManager::QueueBehaviorWithPriority(TCBehavior* behavior, const TCBehaviorQueueRequest& request) {
  if (!behavior) return -1;
  behavior->character = character;
  if (!behavior->CanRunOn(character)) return -1;
  Enqueue(this, behavior, request);
  return 0;
}

void TCBehaviorManager::FlushQueue() {
  // The entries are moved out first, so the callbacks see an empty queue. Whatever they queue
  // themselves is kept and is not walked by this loop.
  std::vector<TCBehaviorQueueEntry> flushed;
  flushed.swap(queue);
  for (TCBehaviorQueueEntry& entry : flushed)
    if (TCBehavior* behavior = entry.behavior.As<TCBehavior>()) behavior->OnDequeued(TCBehavior::kDequeuedFlushed);
}

// A running behaviour is merely marked here; the next Update asks it to stop. A waiting one leaves
// the queue at once, but just its first entry: further entries of the same behaviour stay.
void TCBehaviorManager::CancelBehavior(TCBehavior* behavior) {
  if (!behavior) return;
  if (behavior == GetRunning()) {
    stopRequested = 1;
    return;
  }
  for (size_t i = 0; i < queue.size(); ++i)
    if (queue[i].behavior.Get() == behavior) {
      TERef keep(behavior);
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
      behavior->OnDequeued(TCBehavior::kDequeuedFlushed);
      return;
    }
}

// Replaces the whole forced list with this one behaviour. It does not start it: the pick has to
// choose it, so applicability, start test and priority still count.
void TCBehaviorManager::ForceBehavior(TCBehavior* behavior) {
  if (!character || !behavior) return;
  behavior->character = character;
  forced.SetCount(0);
  forced.Add(behavior);
  RebuildCandidates();
  // With a stop requested, ShouldConsider no longer demands that a candidate outrank the running
  // behaviour, unless that one is boosted and has a successor pending.
  if (GetRunning()) stopRequested = 1;
}

void TCBehaviorManager::ForceBehaviors(const TEObjectList& list) {
  if (!character) return;
  forced.SetCount(0);
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TCBehavior* behavior = AsBehavior(list.GetItem(i))) {
      behavior->character = character;
      forced.Add(behavior);
    }
  RebuildCandidates();
  if (GetRunning()) stopRequested = 1;
}

void TCBehaviorManager::ClearForced() {
  // Returning early on an empty list avoids a rebuild, which would arm the delays of the mode's
  // candidates again for nothing.
  if (forced.GetCount() == 0) return;
  forced.SetCount(0);
  RebuildCandidates();
}

void TCBehaviorManager::RemoveForced(TCBehavior* behavior) {
  if (!behavior || forced.IndexOf(behavior) < 0) return;
  // The forced list may hold the last reference, and the rebuild still runs after the removal.
  TERef keep(behavior);
  forced.Remove(behavior);
  RebuildCandidates();
}

// The running behaviour is left to go on; just what is forced or waiting is dropped.
void TCBehaviorManager::ClearForcedAndQueue() {
  ClearForced();
  FlushQueue();
}

// Finds the behaviour made from the resource, or does nothing if there is none or the target is
// null. While something runs, the find becomes its successor, replacing an earlier one, and
// StopCurrent queues it later. With nothing running it is queued now, provided it is applicable
// and can start.
void TCBehaviorManager::ForceBehaviorByResource(TCBehaviorResource* target, bool skipConditions) {
  TCBehavior* found = nullptr;
  for (int32_t i = behaviors.GetCount() - 1; i >= 0 && !found; --i) {
    TCBehavior* behavior = AsBehavior(behaviors.GetItem(i));
    if (behavior && target && behavior->resource == target) found = behavior;
  }
  if (!found) return;
  found->boosted = 1;
  // The flag is written both ways, so a request that wants the conditions tested undoes an earlier
  // one that skipped them.
  if (skipConditions)
    found->flags |= TCBehavior::kFlagSkipConditions;
  else
    found->flags &= static_cast<uint8_t>(~TCBehavior::kFlagSkipConditions);
  if (TCBehavior* current = GetRunning()) {
    pendingSuccessor = found;
    // Boosted together with a pending successor, the running behaviour yields only to candidates
    // of higher priority, even when finished or asked to stop. This keeps the place free for the
    // successor.
    current->boosted = 1;
    return;
  }
  if (found->IsApplicable() && found->CanStart()) QueueBehavior(found);
}

// --- Modes ------------------------------------------------------------------------

void TCBehaviorManager::RunModeScript() {
  if (!character || !mode || !(character->flags & kEntityRunsModeScript)) return;
  TKZWorld* world = character->GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!scripts) return;
  uint8_t result = 0;
  const TKZScriptOrigin origin{TKZScriptOrigin::kGame, "Script triggered when a behavior mode changes", {0, 0}};
  scripts->ExecuteScript(character, &mode->onSelectScript, &result, nullptr, &origin);
}

int32_t TCBehaviorManager::SetMode(TCBehaviorMode* newMode) {
  // Setting the same mode again changes nothing: no script, no new delays, no notices.
  if (newMode == mode) return newMode ? 0 : -1;
  mode = newMode;
  // A script still waiting belongs to the mode just replaced, so it is dropped; if the new one is
  // deferred, the next Update runs it.
  modeScriptPending = 0;
  if (mode) {
    if (character && (character->flags & kEntityDefersModeScript))
      modeScriptPending = 1;
    else
      RunModeScript();
  }
  if (character) character->UpdatePose(false);
  // The candidates are rebuilt before the notices go out, so a behaviour that looks at the
  // selection in OnModeChanged finds the new mode's. All behaviours are told, not just those the
  // mode lists.
  RebuildCandidates();
  for (int32_t i = 0; i < behaviors.GetCount(); ++i)
    if (TCBehavior* behavior = AsBehavior(behaviors.GetItem(i))) behavior->OnModeChanged(newMode);
  // Clearing the mode takes effect and still answers -1, so that answer does not mean the old mode
  // was kept.
  return newMode ? 0 : -1;
}

int32_t TCBehaviorManager::SetModeByName(const char* name) {
  TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!kind) return -1;
  // The lookup is case-sensitive. An unknown name gives -1 and leaves the current mode in force.
  const int32_t index = FindModeIndexByName(kind->behaviorResources.modes, name);
  if (index < 0) return -1;
  SetMode(kind->behaviorResources.GetMode(index));
  return 0;
}

void TCBehaviorManager::SetDefaultMode() {
  TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  // Without a default mode the current one stays.
  if (TCBehaviorMode* found = kind ? FindDefaultMode(&kind->behaviorResources) : nullptr) SetMode(found);
}

bool TCBehaviorManager::IsCurrentMode(const char* name) const {
  if (!mode) return false;
  return std::strcmp(mode->name.CStr(), name ? name : "") == 0;
}

// --- Queries ------------------------------------------------------------------------

bool TCBehaviorManager::IsQueued(const TCBehavior* behavior) const {
  for (const TCBehaviorQueueEntry& entry : queue)
    if (entry.behavior.Get() == behavior) return true;
  return false;
}

bool TCBehaviorManager::IsRunningOrQueued(const TCBehavior* behavior) const {
  return (behavior && running.Get() == behavior) || IsQueued(behavior);
}

// Running and queued behaviours match by derived class too, but forced ones must be of exactly
// this class. HasBehaviorOfClass accepts derived classes in all three places.
bool TCBehaviorManager::IsKindActive(uint32_t classId) const {
  if (running && running->IsKindOf(classId)) return true;
  for (const TCBehaviorQueueEntry& entry : queue)
    if (entry.behavior && entry.behavior->IsKindOf(classId)) return true;
  for (int32_t i = 0; i < forced.GetCount(); ++i)
    if (const TEObject* item = forced.GetItem(i); item && item->GetClassId() == classId) return true;
  return false;
}

bool TCBehaviorManager::IsHeadOfForcedList(const TCBehavior* behavior) const {
  return forced.GetCount() > 0 && forced.GetItem(0) == behavior;
}

// Goes forward, so the first behaviour that is applicable and can start wins. Delays are not
// looked at.
TCBehavior* TCBehaviorManager::FindApplicableOfKind(uint32_t classId) const {
  for (int32_t i = 0; i < behaviors.GetCount(); ++i) {
    TCBehavior* behavior = AsBehavior(behaviors.GetItem(i));
    if (behavior && behavior->IsKindOf(classId) && behavior->IsApplicable() && behavior->CanStart()) return behavior;
  }
  return nullptr;
}

// Ignores case, unlike the lookup of mode names, and takes the last match.
TCBehavior* TCBehaviorManager::FindBehaviorByResourceName(const char* name) const {
  for (int32_t i = behaviors.GetCount() - 1; i >= 0; --i) {
    TCBehavior* behavior = AsBehavior(behaviors.GetItem(i));
    if (behavior && behavior->resource && strcasecmp(behavior->resource->name.CStr(), name ? name : "") == 0)
      return behavior;
  }
  return nullptr;
}

TCBehavior* TCBehaviorManager::FindCatchMountBehavior() const {
  TCBehavior* current = GetRunning();
  if (current && current->IsKindOf(kCatchMountBehaviorClassId)) return current;
  for (const TCBehaviorQueueEntry& entry : queue)
    if (TCBehavior* queued = entry.behavior.As<TCBehavior>(); queued && queued->IsKindOf(kCatchMountBehaviorClassId))
      return queued;
  return nullptr;
}

// Looks among the current candidates, not all behaviours, and wants the exact class.
TCBehavior* TCBehaviorManager::FindSleepCandidate() const {
  for (int32_t i = selection.GetCount() - 1; i >= 0; --i) {
    TCBehavior* candidate = selection.GetEntry(i).behavior;
    if (candidate && candidate->GetClassId() == kSleepBehaviorClassId) return candidate;
  }
  return nullptr;
}

TEObject* TCBehaviorManager::FindLastOfClassId(const TEObjectList& list, uint32_t classId) {
  for (int32_t i = list.GetCount() - 1; i >= 0; --i)
    if (TEObject* item = list.GetItem(i); item && item->GetClassId() == classId) return item;
  return nullptr;
}

bool TCBehaviorManager::HasBehaviorOfClass(uint32_t classId) const {
  if (running && running->IsKindOf(classId)) return true;
  for (const TCBehaviorQueueEntry& entry : queue)
    if (entry.behavior && entry.behavior->IsKindOf(classId)) return true;
  for (int32_t i = 0; i < forced.GetCount(); ++i)
    if (const TEObject* item = forced.GetItem(i); item && item->IsKindOf(classId)) return true;
  return false;
}

// The result is cast without a further test, so classId has to name a behaviour class.
TCBehavior* TCBehaviorManager::FindLastBehavior(uint32_t classId) const {
  for (int32_t i = behaviors.GetCount() - 1; i >= 0; --i)
    if (TEObject* item = behaviors.GetItem(i); item && item->IsKindOf(classId)) return static_cast<TCBehavior*>(item);
  return nullptr;
}

const TCActionSelection* TCBehaviorManager::GetModeSelection() const { return mode ? &mode->actions : nullptr; }

// --- The per-step decision -------------------------------------------------------------

int32_t TCBehaviorManager::RunningPriorityNow() {
  TCBehavior* current = GetRunning();
  // runningPriority holds what the queue entry carried at the start. At -1 the behaviour's own
  // priority is asked for, which may change from step to step.
  if (runningPriority != -1 || !current) return runningPriority;
  return current->GetPriority();
}

// Matters only for resources that want their conditions checked during the run; otherwise the
// answer is true. The behaviour's own tests come first, then the conditions of its entry in the
// current selection. If it has no entry there, its own tests decide alone.
bool TCBehaviorManager::CurrentStillValid() {
  TCBehavior* current = GetRunning();
  if (!current || !current->resource || !current->resource->checkConditionsWhileRunning) return true;
  if (!current->IsApplicable() || !current->TestCondition()) return false;
  for (const TCBehaviorPickSelection::Entry& entry : selection.entries)
    if (entry.behavior == current && entry.conditions && !entry.conditions->TestAll(character)) return false;
  return true;
}

bool TCBehaviorManager::ShouldConsider(TCBehavior* candidate, int64_t now, int64_t elapsed) {
  TCBehavior* current = GetRunning();
  if (candidate == current) return false;
  // Brought up to date before the comparison below, so Pick later compares priorities that belong
  // to this step.
  candidate->UpdatePriority(now, elapsed);
  if (current) {
    const bool goingOn = !(current->flags & TCBehavior::kFlagFinished) && !stopRequested;
    const bool boostedWithSuccessor = current->boosted && pendingSuccessor;
    // A tie does not displace the running behaviour: against a running 5, a candidate with 5 is
    // refused and one with 6 goes on. Once a stop is requested or the run is finished, and no
    // boosted successor waits, this test is passed over.
    if ((goingOn || boostedWithSuccessor) && candidate->GetPriority() <= RunningPriorityNow()) return false;
  }
  if (candidate->delay > 0) return false;
  return candidate->IsApplicable();
}

TCBehavior* TCBehaviorManager::Pick(int64_t now, int64_t elapsed) {
  // Just marks the running behaviour; the later steps of Update do the stopping. Marking before
  // the candidates are walked lets lower priorities through in this same pick.
  if (!CurrentStillValid() && GetRunning()) stopRequested = 1;
  TPickScratch own;
  TPickScratch& scratch = t_pickScratch.busy ? own : t_pickScratch;
  scratch.busy = true;
  scratch.entries.clear();
  // Candidates whose delay still runs are skipped before any priority is
  // computed.
  for (const TCBehaviorPickSelection::Entry& entry : selection.entries) {
    TCBehavior* candidate = entry.behavior;
    if (!candidate || candidate->delay > 0) continue;
    if (entry.conditions && !entry.conditions->TestAll(character)) continue;
    if (ShouldConsider(candidate, now, elapsed)) scratch.entries.push_back(candidate);
  }
  TCBehavior* result = nullptr;
  std::vector<TCBehavior*>& list = scratch.entries;
  while (!result && !list.empty()) {
    // Starting at 0 means that a negative priority never equals the highest, so such candidates
    // are never drawn.
    int32_t highest = 0;
    for (TCBehavior* behavior : list) highest = std::max(highest, behavior->GetPriority());
    int32_t n = 0;
    for (TCBehavior* behavior : list) n += behavior->GetPriority() == highest ? 1 : 0;
    if (n == 0) break;  // only negative priorities are left: nothing
    while (n > 0 && !result) {
      // One number is drawn per attempt, even with a single candidate left. Leaving that draw out
      // would shift the generator's sequence for all later users.
      float r = RandomUnit();
      r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
      int32_t k = static_cast<int32_t>(r * static_cast<float>(n));
      // A draw of exactly 1 gives k equal to n, one past the last, so it is pulled back. For
      // priorities 3, 7, 7 the highest is 7 and n is 2; a draw of 0.6 gives k = 1, the second 7 at
      // index 2.
      k = k < 0 ? 0 : (k > n - 1 ? n - 1 : k);
      size_t at = 0;
      for (int32_t seen = -1; at < list.size(); ++at)
        if (list[at]->GetPriority() == highest && ++seen == k) break;
      // A start test may change the others' priorities: count them again.
      if (at >= list.size()) break;
      TCBehavior* chosen = list[at];
      if (chosen->CanStart()) {
        result = chosen;
      } else {
        // A candidate that fails its start test is out for this pick. When all of the highest are
        // gone, the outer loop goes down to the next priority: in the example above, to the 3.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        --n;
      }
    }
  }
  scratch.entries.clear();
  scratch.busy = false;
  return result;
}

void TCBehaviorManager::StartBehavior(TCBehavior* behavior) {
  // Set before Start, so code reached from Start already finds this behaviour as the running one.
  running = behavior;
  if (behavior->Start(character) < 0) {
    // A failed start is still followed by Stop. The reference keeps the behaviour alive while the
    // manager lets go of it, which it does only if Stop has not put another in its place.
    TERef keep(behavior);
    behavior->Stop();
    if (running.Get() == behavior) running.ReleaseRef();
    return;
  }
  if (character) character->mixer.RefreshDeformation();
  TCBehaviorResource* resource = behavior->resource;
  if (resource && resource->nextBehavior.target) {
    // As this behaviour normally counts as running by now, the call below records the linked one
    // as its successor instead of queueing it.
    behavior->boosted = 1;
    ForceBehaviorByResource(resource->nextBehavior.target, false);
  }
}

// Ends the run and hands over. The request is cleared first, the repeat delay is armed after Stop,
// and the successor is queued before the running reference goes.
void TCBehaviorManager::StopCurrent() {
  TERef keep(running.Get());
  TCBehavior* current = GetRunning();
  if (!current) return;
  stopRequested = 0;
  if (!stopping_) {
    stopping_ = 1;
    current->Stop();
    stopping_ = 0;
  }
  current->ArmRepeatDelay();
  // Something already waiting takes precedence: the successor is then forgotten, not queued behind
  // it. The same happens when it is not applicable or cannot start.
  if (queue.empty() && pendingSuccessor) {
    TCBehavior* successor = pendingSuccessor;
    if (successor->IsApplicable() && successor->CanStart()) {
      successor->boosted = 1;
      QueueBehavior(successor);
    }
  }
  pendingSuccessor = nullptr;
  if (running.Get() == current) running.ReleaseRef();
  // Back to -1, so the finished run's priority is not compared with later candidates.
  runningPriority = -1;
  if (character) character->UpdatePose(false);
}

void TCBehaviorManager::Update(int64_t now, int64_t elapsed) {
  if (!character) return;
  // A callback below may drop the last other reference to the character, and this manager goes
  // with it.
  TERef keepCharacter(character);
  // 1. The mode script a mode change left for this update.
  if (modeScriptPending && mode) {
    // Cleared before the run, so a script that changes the mode again can leave a new one pending.
    modeScriptPending = 0;
    RunModeScript();
  }
  // 2. Queue entries age by the whole elapsed time.
  for (size_t i = queue.size(); i > 0; --i) {
    TCBehaviorQueueEntry& entry = queue[i - 1];
    if (entry.timeToLive == -1) continue;
    // A time to live of -1 never expires, and a negative elapsed time counts as 0. An entry with
    // 500 left becomes 300 after a step of 200 and is dropped after a further 300, since 0 is
    // already expired.
    const int64_t left = static_cast<int64_t>(entry.timeToLive) - (elapsed > 0 ? elapsed : 0);
    if (left > 0) {
      entry.timeToLive = static_cast<int32_t>(left);
      continue;
    }
    // Erasing ends the queue's reference and makes entry invalid, so the callback works from this
    // one.
    TERef keep(entry.behavior.Get());
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i - 1));
    if (auto* behavior = keep.As<TCBehavior>()) behavior->OnDequeued(TCBehavior::kDequeuedExpired);
    // The callback may have shortened the queue. If the index now lies past the end, the walk
    // resumes from the new end: with i = 5 and a flushed queue, i becomes 1, and the loop's step
    // ends it at 0.
    if (i - 1 > queue.size()) i = queue.size() + 1;
  }
  // 3. Failures.
  failures.Age(elapsed);
  // 4. Candidate delays.
  for (const TCBehaviorPickSelection::Entry& entry : selection.entries) {
    TCBehavior* candidate = entry.behavior;
    if (!candidate || candidate->delay <= 0) continue;
    candidate->delay -= elapsed;
    if (candidate->delay <= 0 && candidate->phase == TCBehavior::kPhaseDelayed) candidate->phase = TCBehavior::kPhaseIdle;
  }
  // 5. Pick when nothing waits.
  if (picking && enabled && queue.empty()) {
    // Updated even without a mode, so the comparison in ShouldConsider uses this step's value.
    if (TCBehavior* current = GetRunning()) current->UpdatePriority(now, elapsed);
    // Forced and always-candidates need a mode too: without one nothing is picked, and just what
    // others queue can start.
    if (mode)
      if (TCBehavior* picked = Pick(now, elapsed)) Enqueue(this, picked, TCBehaviorQueueRequest{});
  }
  // 6. Ask the running behaviour to make way.
  if (TCBehavior* current = GetRunning()) {
    // A request, not a stop: the behaviour gets to know who waits and is asked again each update
    // until it reports itself finished.
    if (!queue.empty())
      current->RequestStop(queue.front().behavior.As<TCBehavior>());
    else if (!enabled || stopRequested)
      current->RequestStop(nullptr);
  }
  // 7. Run it.
  if (TCBehavior* current = GetRunning()) {
    // Its own update may make the manager let go of it, and its phase is still read afterwards.
    TERef keep(current);
    current->Update(now, elapsed);
    if (current->phase == TCBehavior::kPhaseFailed) current->RequestStop(nullptr);
  }
  // 8. A finished behaviour stops.
  if (TCBehavior* current = GetRunning(); current && (current->flags & TCBehavior::kFlagFinished)) StopCurrent();
  // 9. Start the head once the character is free.
  if (GetRunning() || queue.empty()) return;
  // The entry is erased before the start, so this reference carries the behaviour across.
  TERef head(queue.front().behavior.Get());
  auto* behavior = head.As<TCBehavior>();
  // A behaviour with this start mode waits until no action runs or the current one is the
  // interrupt action. Until then it stays at the head, and each update asks for the interrupt
  // again.
  if (behavior && behavior->GetStartMode() == 1) {
    const TActionEntity* action = character->actionControl.GetCurrentAction();
    if (action && !action->IsKindOf(kInterruptActionClassId)) {
      character->QueueInterruptAction();
      return;
    }
  }
  // Read before the entry is erased. RunningPriorityNow uses it for the whole run, or asks the
  // behaviour when it is -1.
  runningPriority = queue.front().priority;
  queue.erase(queue.begin());
  if (!behavior) return;
  StartBehavior(behavior);
  // Told after the start attempt, and also when Start failed.
  behavior->OnDequeued(TCBehavior::kDequeuedStarted);
}

const char* TCharacterE::GetRunningBehaviorName() {
  const TCBehavior* running = behaviorManager.GetRunning();
  return running ? running->GetClassName() : nullptr;
}

// The text belongs to the mode, so the pointer is good just as long as the mode and its name stay
// as they are. No mode gives null.
const char* TCharacterE::GetBehaviorModeName() {
  return behaviorManager.mode ? behaviorManager.mode->name.CStr() : nullptr;
}
