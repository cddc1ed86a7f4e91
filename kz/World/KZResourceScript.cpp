#include "kz/World/KZResourceScript.h"

#include <cstring>
#include <strings.h>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"

TKZScriptData::~TKZScriptData() { SetChunk(nullptr, 0); }

bool TKZScriptData::SetChunk(const void* bytes, int32_t size) {
  if (size <= 0) {
    if (chunk_) ThreadHeapFree(chunk_);
    chunk_ = nullptr;
    chunkSize_ = 0;
    return size == 0;
  }
  auto* block = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!block) return false;
  if (bytes) std::memcpy(block, bytes, static_cast<size_t>(size));
  else std::memset(block, 0, static_cast<size_t>(size));
  if (chunk_) ThreadHeapFree(chunk_);
  chunk_ = block;
  chunkSize_ = size;
  return true;
}

void TKZScriptData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name, 20);
  int32_t count = chunkSize_;
  stream->SerializeInt(count, 22);
  if (stream->HasMode(kStorageModeRead)) {
    // The count comes from outside: it must fit the bytes the archive holds.
    if (count <= 0 || count > stream->GetAvailableBytes(23)) {
      if (count != 0 && stream->HasValue(22)) stream->SetFailed();
      SetChunk(nullptr, 0);
      return;
    }
    if (count != chunkSize_ && !SetChunk(nullptr, count)) {
      stream->SetFailed();
      return;
    }
  }
  if (chunkSize_ > 0) stream->SerializeBytes(chunk_, chunkSize_, 23);
}

void TKZResourceScript::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&scriptId, 4, 20, "i");
  stream->SerializeString(name, 21);
  stream->SerializeEmbedded(&data, this, 22);
}

void TKZResourceScriptList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&extra, 4, 20, "i");
}

TKZResourceScript* TKZResourceScriptList::FindScript(int32_t scriptId) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScript::kClassId)) continue;
    auto* script = static_cast<TKZResourceScript*>(item);
    if (script->scriptId == scriptId) return script;
  }
  return nullptr;
}

void TKZResourceScriptLink::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&scriptId, 4, 30, "i");
}

void TKZResourceScriptLink::Bind(TKZResourceScriptList* list) {
  scriptList = list;
  bound = 1;
  script = list ? list->FindScript(scriptId) : nullptr;
}

void TKZResourceScriptLink::Unbind() {
  scriptList = nullptr;
  bound = 0;
  script.ReleaseRef();
}

void TKZResourceScriptLinkList::BindAll(TKZResourceScriptList* list) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TKZResourceScriptLink::kClassId))
      static_cast<TKZResourceScriptLink*>(item)->Bind(list);
}

void TKZResourceScriptLinkList::UnbindAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TKZResourceScriptLink::kClassId))
      static_cast<TKZResourceScriptLink*>(item)->Unbind();
}

void TKZResourceScriptTrigger::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&links, this, 30);
}

void TKZResourceScriptTriggerList::BindAll(TKZResourceScriptList* list) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i)) trigger->Bind(list);
}

void TKZResourceScriptTriggerList::UnbindAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i)) trigger->Unbind();
}

TKZResourceScriptTrigger* TKZResourceScriptTriggerList::FindTrigger(const char* name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZResourceScriptTrigger* trigger = GetTrigger(i);
    if (trigger && name && strcasecmp(trigger->name.CStr(), name) == 0)
      return trigger;
  }
  return nullptr;
}

void TKZResourceScriptControl::SerializeFields(TEStorageStream* stream) {
  // The triggers are made by the control's class: only their links travel.
  stream->SerializeEmbeddedList(&triggers, this, 30);
}

void TKZResourceScriptControl::Bind(TKZResourceScriptList* list) {
  triggers.BindAll(list);
  scriptList = list;
  bound = 1;
}

void TKZResourceScriptControl::Unbind() {
  triggers.UnbindAll();
  scriptList = nullptr;
  bound = 0;
}

TKZResourceScriptTrigger* TKZResourceScriptControl::AddTrigger(const char* name) {
  auto* trigger = new TKZResourceScriptTrigger;
  trigger->owner = this;
  trigger->name = name;
  triggers.Add(trigger);
  trigger->Release();
  return trigger;
}

void TKZUserDataList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&nextIndex, 4, 30, "i");
}

void RegisterResourceScriptClasses() {
  RegisterObjectClass<TKZScriptData>();
  RegisterObjectClass<TKZResourceScript>();
  RegisterObjectClass<TKZResourceScriptList>();
  RegisterObjectClass<TKZResourceScriptLink>();
  RegisterObjectClass<TKZResourceScriptLinkList>();
  RegisterObjectClass<TKZResourceScriptTrigger>();
  RegisterObjectClass<TKZResourceScriptTriggerList>();
  RegisterObjectClass<TKZResourceScriptControl>();
  RegisterObjectClass<TKZUserDataList>();
}
