#include "kz/Script/KZProgressionEvent.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "kz/Script/KZProgressionResource.h"

void TKZProgressionEvent::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(id, 20);
  stream->SerializeByte(triggered, 21);
  stream->SerializeString(alias, 22);
}

void TKZProgressionEvent::SetManager(TKZProgressionEventManager* manager) { manager_ = manager; }

void TKZProgressionEvent::ClearManager() { manager_ = nullptr; }

void TKZProgressionEvent::Trigger() {
  if (triggered) return;
  triggered = 1;
}

void TKZCounterEventPE::SerializeFields(TEStorageStream* stream) {
  TKZProgressionEvent::SerializeFields(stream);
  stream->SerializeInt(counter, 40);
  stream->SerializeByte(forced, 41);
}

bool TKZCounterEventPE::Evaluate() {
  if (triggered) return true;
  if (!forced) return false;
  Trigger();
  return true;
}

void TKZProgressionEventManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&events_, this, 30);
}

void TKZProgressionEventManager::Bind(TEObject* resourceManager, TEObject* progressionData) {
  resourceManager_ = resourceManager;
  progressionData_ = progressionData;
  flags_ |= kFlagBound;
}

void TKZProgressionEventManager::Unbind() {
  resourceManager_ = nullptr;
  progressionData_ = nullptr;
  flags_ &= ~kFlagBound;
}

void TKZProgressionEventManager::AddActiveGroup(int32_t groupId) { activeGroups_.AddUnique(groupId); }

void TKZProgressionEventManager::BuildEvents() { RebuildActiveList(); }

void TKZProgressionEventManager::RebuildActiveList() {
  activeEvents_.SetCapacity(0);
  for (int32_t i = 0; i < events_.GetCount(); ++i) {
    TKZProgressionEvent* event = events_.GetEvent(i);
    if (!event) continue;
    const int32_t group = event->GetGroupId();
    for (int32_t g = 0; g < activeGroups_.GetCount(); ++g) {
      if (activeGroups_.GetAt(g) == group) {
        activeEvents_.Add(event);
        break;
      }
    }
  }
}

TKZProgressionEvent* TKZProgressionEventManager::FindActiveEvent(const char* alias) const {
  if (!alias) return nullptr;
  for (int32_t i = activeEvents_.GetCount() - 1; i >= 0; --i)
    if (TKZProgressionEvent* event = activeEvents_.GetEvent(i); event && std::strcmp(event->alias.CStr(), alias) == 0)
      return event;
  return nullptr;
}

void TKZProgressionEventManager::SetEvent(const char* alias) {
  TKZProgressionEvent* event = FindActiveEvent(alias);
  if (!event) return;
  if (event->IsKindOf(TKZCounterEventPE::kClassId)) {
    static_cast<TKZCounterEventPE*>(event)->forced = 1;
    event->Evaluate();
    return;
  }
  event->Trigger();
}

void TKZProgressionEventManager::SetEventCounter(const char* alias, int32_t value) {
  TKZProgressionEvent* event = FindActiveEvent(alias);
  if (!event || !event->IsKindOf(TKZCounterEventPE::kClassId)) return;
  auto* counted = static_cast<TKZCounterEventPE*>(event);
  if (counted->counter == value) return;
  counted->counter = value;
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

void TKZProgressionEventManager::AttachEvents() {
  flags_ |= kFlagAttached;
  for (int32_t i = 0; i < events_.GetCount(); ++i)
    if (TKZProgressionEvent* event = events_.GetEvent(i)) event->SetManager(this);
}

void TKZProgressionEventManager::DetachEvents() {
  for (int32_t i = 0; i < events_.GetCount(); ++i)
    if (TKZProgressionEvent* event = events_.GetEvent(i)) event->ClearManager();
  flags_ &= ~kFlagAttached;
}

void RegisterProgressionClasses() {
  RegisterObjectClass<TKZProgressionResourceData>();
  RegisterObjectClass<TKZProgressionEventResourceList>();
  RegisterObjectClass<TKZProgressionEventResource>();
  RegisterObjectClass<TKZProgressionGroupResource>();
  RegisterObjectClass<TKZProgressionEventManager>();
  RegisterObjectClass<TKZProgressionEventList>();
  RegisterObjectClass<TKZProgressionEvent>();
  RegisterObjectClass<TKZCounterEventPE>();
}
