/*
 * Runs live progression events and the manager through which callers reach them by alias. A setter
 * changes one event's state and evaluates it. When its conditions hold, the event marks itself
 * triggered, runs its resource's scripts through the manager and evaluates its dependents, so one
 * call can cascade through several events before it returns. Events hold their resource and
 * manager by uncounted pointers, which are null outside a binding. The order for a map is
 * SetResourceData, SyncEvents, then AttachEvents and a rebuild of the active list, because
 * SyncEvents can create and drop events.
 */
#include "kz/Script/KZProgressionEvent.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Load passes and "OnValueModified" run only in the ordinary game.
bool InGameMode() {
  const TKZCore* core = GetCore();
  // Without a core the answer is true, so scripts are not held back when none exists.
  return !core || core->GetCoreMode() == 0;
}

// Compares exact class IDs, unlike IsKindOf: a plain TKZProgressionEvent is refused although the
// five kinds derive from it. A new kind has to be added here, or its saved events are dropped on
// reading.
bool IsOneOfTheKinds(uint32_t classId) {
  return classId == TKZBooleanEventPE::kClassId || classId == TKZCounterEventPE::kClassId ||
         classId == TKZDependencyEventPE::kClassId || classId == TKZAchievementPE::kClassId ||
         classId == TKZQuestPE::kClassId;
}

}  // namespace

void TKZProgressionEvent::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(id, 20);
  stream->SerializeByte(triggered, 21);
  stream->SerializeString(alias, 22);
}

void TKZProgressionEvent::DescribeState(TEString* out) const {
  if (out) out->AppendCString(triggered ? " Triggered=true" : " Triggered=false");
}

void TKZProgressionEvent::SetManager(TKZProgressionEventManager* manager) { manager_ = manager; }

void TKZProgressionEvent::ClearManager() { manager_ = nullptr; }

// Works depth first: if 1 leads to 2 and 4, and 2 leads to 3, then 3 is evaluated before 4.
// Without a manager the event is still marked, but no script runs and no dependent is evaluated,
// and a later call does not make up for it because the mark is already there.
void TKZProgressionEvent::Trigger() {
  if (triggered) return;
  triggered = 1;
  if (!manager_) return;
  // The manager may drop this event while its scripts run: hold it.
  TERef self(this);
  manager_->RunEventTrigger(this, TKZProgressionResourceSC::kOnTriggered);
  // Tested again because the scripts just run may have detached the events, which clears both
  // pointers. The loop below tests the manager on each round for the same reason, as every
  // Evaluate can run more scripts.
  if (!resource_ || !manager_) return;
  // A copy: the scripts may change the resource's lists.
  TEIntList dependents;
  dependents.Copy(resource_->dependents);
  for (int32_t i = 0; i < dependents.GetCount() && manager_; ++i) {
    TERef dependent(manager_->GetEvents().FindById(dependents.GetAt(i)));
    auto* event = static_cast<TKZProgressionEvent*>(dependent.Get());
    // An ID without a live event is passed over. A dependent triggered meanwhile, by a script or
    // deeper in the cascade, is not evaluated again.
    if (event && !event->triggered) event->Evaluate();
  }
}

// Groups are alternatives and the IDs inside a group must all be triggered: 5, 6, -1, 7 holds when
// 5 and 6 are triggered, or when 7 is. An event without a resource has nothing to wait for and
// holds as well.
bool TKZProgressionEvent::DependenciesHold() const {
  if (!resource_ || resource_->dependencies.GetCount() == 0) return true;
  const TEIntList& list = resource_->dependencies;
  bool groupHolds = true;
  bool groupHasIds = false;
  // Runs one step past the end, so that the last group is closed by the same branch as one ended
  // by -1. The order of the two tests in the condition keeps GetAt within the list.
  for (int32_t i = 0; i <= list.GetCount(); ++i) {
    if (i == list.GetCount() || list.GetAt(i) == -1) {
      // A group without IDs does not count, so a doubled or trailing -1 cannot make the event hold
      // by itself. A list of nothing but -1 therefore yields false, while an empty list yields
      // true.
      if (groupHolds && groupHasIds) return true;
      groupHolds = true;
      groupHasIds = false;
      continue;
    }
    groupHasIds = true;
    const TKZProgressionEvent* other = manager_ ? manager_->GetEvents().FindById(list.GetAt(i)) : nullptr;
    // An ID that no live event carries counts as not triggered and blocks its group. Without a
    // manager no ID can be looked up, so every group fails.
    if (!other || !other->triggered) groupHolds = false;
  }
  return false;
}

void TKZBooleanEventPE::SerializeFields(TEStorageStream* stream) {
  TKZProgressionEvent::SerializeFields(stream);
  stream->SerializeByte(set, 50);
}

// The set flag stays when the dependencies fail, so the event is only postponed: the trigger of a
// dependency evaluates it again and it can then go through. For an event already triggered,
// Trigger returns at once and no script runs twice.
bool TKZBooleanEventPE::Evaluate() {
  if (!set || !DependenciesHold()) return false;
  Trigger();
  return true;
}

// Skips only this event's own dependencies. Trigger still runs the scripts, and the dependents it
// reaches go through Evaluate, which does ask for theirs.
bool TKZBooleanEventPE::EvaluateOnLoad() {
  if (!set) return false;
  Trigger();
  return true;
}

void TKZBooleanEventPE::DescribeState(TEString* out) const {
  TKZProgressionEvent::DescribeState(out);
  if (out) out->AppendCString(set ? " Set=true" : " Set=false");
}

namespace {

// SyncEvents matches by ID alone, so a carried counter event may be bound to a resource of another
// kind. The kind test comes before the cast for that case; such an event, like an unbound one, can
// trigger only when forced.
bool ReachedThreshold(const TKZCounterEventPE& event) {
  const auto* resource = event.GetResource();
  return resource && resource->IsKindOf(TKZCounterEventPER::kClassId) &&
         event.counter >= static_cast<const TKZCounterEventPER*>(resource)->countThreshold;
}

}  // namespace

void TKZCounterEventPE::SerializeFields(TEStorageStream* stream) {
  TKZProgressionEvent::SerializeFields(stream);
  stream->SerializeInt(counter, 40);
  stream->SerializeByte(forced, 41);
}

bool TKZCounterEventPE::Evaluate() {
  if (triggered) return true;
  if (!(forced || ReachedThreshold(*this)) || !DependenciesHold()) return false;
  Trigger();
  // Set after a trigger by count as well, so the event is saved as forced from then on, whatever
  // its counter or threshold becomes.
  forced = 1;
  return true;
}

bool TKZCounterEventPE::EvaluateOnLoad() {
  if (triggered) return true;
  if (!(forced || ReachedThreshold(*this))) return false;
  Trigger();
  forced = 1;
  return true;
}

void TKZCounterEventPE::DescribeState(TEString* out) const {
  TKZProgressionEvent::DescribeState(out);
  if (!out) return;
  char text[32];
  // The longest text is 9 characters plus 11 for -2147483648 and the end mark, 21 in all, so 32 is
  // enough.
  std::snprintf(text, sizeof text, " Counter=%d", counter);
  out->AppendCString(text);
}

// With an empty dependency list the first evaluation triggers it. EvaluateOnLoad is not
// overridden, so the base's false applies there.
bool TKZDependencyEventPE::Evaluate() {
  if (!DependenciesHold()) return false;
  Trigger();
  return true;
}

void TKZProgressionEventList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TKZProgressionEvent::kClassId, this, 1);
  if (!stream->HasMode(kStorageModeRead)) return;
  // Goes backwards so that a removal does not shift the items still to be checked. Null items are
  // removed too and logged with class ID 0.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    TEObject* item = GetItem(i);
    if (item && IsOneOfTheKinds(item->GetClassId())) continue;
    DebugPrintf("Unexpected ClassID found(CID:%06d)", kDebugWarning,
                item ? static_cast<int32_t>(item->GetClassId()) : 0);
    RemoveAt(i);
  }
}

TKZProgressionEvent* TKZProgressionEventList::FindById(int32_t wanted) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TKZProgressionEvent* event = GetEvent(i); event && event->id == wanted) return event;
  return nullptr;
}

// The active groups and the active list are not saved, so after reading they have to be filled
// again before any alias is found.
void TKZProgressionEventManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&events_, this, 30);
}

// Adds to the groups already active and clears none, so groups opened earlier stay open. Null data
// still leads to a rebuild.
void TKZProgressionEventManager::ActivateGroups(TKZProgressionResourceData* data) {
  if (data) {
    for (int32_t g = 0; g < data->groups.GetCount(); ++g)
      if (TKZProgressionGroupResource* group = data->groups.GetGroup(g); group && group->activeAtStart)
        AddActiveGroup(group->id);
  }
  RebuildActiveList();
}

// Changes the group list only. The group's events cannot be found by alias until RebuildActiveList
// runs.
void TKZProgressionEventManager::AddActiveGroup(int32_t groupId) { activeGroups_.AddUnique(groupId); }

void TKZProgressionEventManager::SyncEvents() {
  if (!resourceData_) return;
  TEObjectList bound;
  for (int32_t g = 0; g < resourceData_->groups.GetCount(); ++g) {
    TKZProgressionGroupResource* group = resourceData_->groups.GetGroup(g);
    if (!group) continue;
    for (int32_t r = 0; r < group->resources.GetCount(); ++r) {
      TKZProgressionEventResource* resource = group->resources.GetResource(r);
      if (!resource) continue;
      // If two resources share an ID, both find the same event and the later one keeps the
      // binding. No second event is made.
      TKZProgressionEvent* event = events_.FindById(resource->id);
      TERef made;
      if (!event) {
        resource->CreateEvent(made);
        event = made.As<TKZProgressionEvent>();
        // The base resource's CreateEvent makes nothing, so such a resource is left without a live
        // event.
        if (!event) continue;
        event->id = resource->id;
        events_.Add(event);
      }
      event->SetResource(resource);
      event->alias = resource->alias;
      bound.AddUnique(event);
    }
  }
  for (int32_t i = events_.GetCount() - 1; i >= 0; --i) {
    TEObject* item = events_.GetItem(i);
    if (!item || bound.IndexOf(item) < 0) events_.RemoveAt(i);
  }
}

void TKZProgressionEventManager::RebuildActiveList() {
  activeEvents_.SetCapacity(0);
  for (int32_t i = 0; i < events_.GetCount(); ++i) {
    TKZProgressionEvent* event = events_.GetEvent(i);
    // The group comes from the upper half of the event's ID: 131077 is 0x00020005, which gives
    // group 2.
    if (event && activeGroups_.IndexOf(event->GetGroupId()) >= 0) activeEvents_.Add(event);
  }
}

void TKZProgressionEventManager::AttachEvents() {
  for (int32_t i = 0; i < events_.GetCount(); ++i)
    if (TKZProgressionEvent* event = events_.GetEvent(i)) event->SetManager(this);
}

// The active list is left alone, so events can still be found by the alias copy that SyncEvents
// gave them, and states set meanwhile are kept although no scripts run.
void TKZProgressionEventManager::DetachEvents() {
  for (int32_t i = 0; i < events_.GetCount(); ++i)
    if (TKZProgressionEvent* event = events_.GetEvent(i)) event->SetResource(nullptr);
  resourceData_ = nullptr;
  for (int32_t i = 0; i < events_.GetCount(); ++i)
    if (TKZProgressionEvent* event = events_.GetEvent(i)) event->ClearManager();
}

TKZProgressionEvent* TKZProgressionEventManager::FindActiveEvent(const char* alias) const {
  if (!alias) return nullptr;
  for (int32_t i = activeEvents_.GetCount() - 1; i >= 0; --i) {
    TKZProgressionEvent* event = activeEvents_.GetEvent(i);
    if (!event) continue;
    // The resource's alias names the event; an unbound one keeps its copy.
    const TEString& name = event->GetResource() ? event->GetResource()->alias : event->alias;
    if (std::strcmp(name.CStr(), alias) == 0) return event;
  }
  return nullptr;
}

void TKZProgressionEventManager::SetEvent(const char* alias) {
  // Holds a reference, because Evaluate can run scripts that drop the event from the lists.
  TERef held(FindActiveEvent(alias));
  if (auto* boolean = held.As<TKZBooleanEventPE>()) {
    boolean->set = 1;
    boolean->Evaluate();
  } else if (auto* counted = held.As<TKZCounterEventPE>()) {
    counted->forced = 1;
    counted->Evaluate();
  }
}

void TKZProgressionEventManager::SetEventCounter(const char* alias, int32_t value) {
  TERef held(FindActiveEvent(alias));
  auto* counted = held.As<TKZCounterEventPE>();
  if (!counted || counted->counter == value) return;
  counted->counter = value;
  // The scripts run between storing and evaluating, so they see the new counter, and if they
  // change it again Evaluate uses their value. With a threshold of 5, going from 4 to 5 runs these
  // scripts first and "OnTriggered" after them.
  if (InGameMode()) RunEventTrigger(counted, TKZProgressionResourceSC::kOnValueModified);
  counted->Evaluate();
}

int32_t TKZProgressionEventManager::GetEventCounter(const char* alias, int32_t* value) const {
  TKZProgressionEvent* event = FindActiveEvent(alias);
  if (!event || !event->IsKindOf(TKZCounterEventPE::kClassId)) return -1;
  if (value) *value = static_cast<TKZCounterEventPE*>(event)->counter;
  return 0;
}

bool TKZProgressionEventManager::IsEventTriggered(const char* alias) const {
  const TKZProgressionEvent* event = FindActiveEvent(alias);
  return event && event->triggered;
}

// Does not ask for the game mode; callers that need the limit test it themselves, and Trigger does
// not. The range test protects the member array that Get indexes. A trigger withdrawn from the
// control's list is still reached here.
void TKZProgressionEventManager::RunEventTrigger(TKZProgressionEvent* event, int32_t trigger) {
  if (!event || trigger < 0 || trigger >= TKZProgressionResourceSC::kTriggerCount) return;
  TKZProgressionEventResource* resource = event->GetResource();
  auto* world = world_ && world_->IsKindOf(TKZWorld::kClassId) ? static_cast<TKZWorld*>(world_) : nullptr;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!resource || !scripts) return;
  const TKZScriptTriggerArgs args{nullptr, nullptr, event};
  RunResourceScriptTrigger(&resource->scripts.Get(static_cast<TKZProgressionResourceSC::Trigger>(trigger)), &args,
                           scripts);
}

void TKZProgressionEventManager::RunLoadPass(int32_t triggered, int32_t notTriggered) {
  if (!InGameMode()) return;
  // A copy: the scripts may change the active list.
  TKZProgressionEventList active;
  active.AddList(activeEvents_);
  for (int32_t i = 0; i < active.GetCount(); ++i)
    if (TKZProgressionEvent* event = active.GetEvent(i))
      RunEventTrigger(event, event->triggered ? triggered : notTriggered);
}

void TKZProgressionEventManager::RunLoadResourcePackScripts() {
  RunLoadPass(TKZProgressionResourceSC::kOnLoadResourcePackTriggered,
              TKZProgressionResourceSC::kOnLoadResourcePackNotTriggered);
}

void TKZProgressionEventManager::RunPreLoadScripts() {
  RunLoadPass(TKZProgressionResourceSC::kOnPreLoadTriggered, TKZProgressionResourceSC::kOnPreLoadNotTriggered);
}

void TKZProgressionEventManager::RunPostLoadScripts() {
  RunLoadPass(TKZProgressionResourceSC::kOnPostLoadTriggered, TKZProgressionResourceSC::kOnPostLoadNotTriggered);
}

void RegisterProgressionClasses() {
  RegisterObjectClass<TKZProgressionResourceData>();
  RegisterObjectClass<TKZProgressionEventResourceList>();
  RegisterObjectClass<TKZProgressionEventResource>();
  RegisterObjectClass<TKZProgressionGroupResource>();
  RegisterObjectClass<TKZProgressionEventManager>();
  RegisterObjectClass<TKZProgressionEventList>();
  RegisterObjectClass<TKZProgressionEvent>();
  RegisterObjectClass<TKZCounterEventPER>();
  RegisterObjectClass<TKZBooleanEventPER>();
  RegisterObjectClass<TKZDependencyEventPER>();
  RegisterObjectClass<TKZQuestPER>();
  RegisterObjectClass<TKZAchievementPER>();
  RegisterObjectClass<TKZCounterEventPE>();
  RegisterObjectClass<TKZBooleanEventPE>();
  RegisterObjectClass<TKZDependencyEventPE>();
  RegisterObjectClass<TKZQuestPE>();
  RegisterObjectClass<TKZAchievementPE>();
}
