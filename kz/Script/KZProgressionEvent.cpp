#include "kz/Script/KZProgressionEvent.h"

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
}
