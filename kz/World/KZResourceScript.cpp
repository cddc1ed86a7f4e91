/*
 * Keeps numbered scripts and the triggers that run them. In storage a link holds just a script's
 * number; Bind looks that number up in a script list and holds the script found, so controls have
 * to be bound before their triggers can run anything. A control passes Bind and Unbind down
 * through its triggers to their links. RunResourceScriptTrigger then walks one trigger's links in
 * order and gives the script data of each to the script manager.
 */
#include "kz/World/KZResourceScript.h"

#include <cstring>
#include <strings.h>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZUserData.h"

TKZScriptData::~TKZScriptData() { SetChunk(nullptr, 0); }

bool TKZScriptData::SetChunk(const void* bytes, int32_t size) {
  // Size 0 is a valid way to clear the chunk and answers true; a negative size clears it too but
  // answers false.
  if (size <= 0) {
    if (chunk_) ThreadHeapFree(chunk_);
    chunk_ = nullptr;
    chunkSize_ = 0;
    return size == 0;
  }
  // The new block is filled before the old one is freed, so a failed allocation keeps the old
  // chunk, and bytes may even point into it.
  auto* block = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!block) return false;
  if (bytes) std::memcpy(block, bytes, static_cast<size_t>(size));
  else std::memset(block, 0, static_cast<size_t>(size));
  if (chunk_) ThreadHeapFree(chunk_);
  chunk_ = block;
  chunkSize_ = size;
  return true;
}

void TKZScriptData::SetSource(const char* text) {
  source.SetCount(0);
  // The old chunk goes with the old text, as it would no longer match the new lines.
  SetChunk(nullptr, 0);
  if (!text || !*text) return;
  // The text "a\r\n\nb\n" gives "a", an empty line and "b": the loop ends at the terminator, so a
  // final line break adds no further line.
  for (const char* line = text; *line;) {
    const char* end = std::strchr(line, '\n');
    const char* stop = end ? end : line + std::strlen(line);
    TEString item;
    // The test stop > line keeps stop[-1] from looking in front of an empty line.
    item.AppendN(line, static_cast<int32_t>(stop - line - (stop > line && stop[-1] == '\r' ? 1 : 0)));
    source.Add(item.CStr(), 0);
    if (!end) break;
    line = end + 1;
  }
}

void TKZScriptData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name, 20);
  // A local copy, because chunkSize_ must keep describing the block in hand until a new one
  // exists.
  int32_t count = chunkSize_;
  stream->SerializeInt(count, 22);
  if (stream->HasMode(kStorageModeRead)) {
    // The count comes from outside: it must fit the bytes the archive holds.
    if (count <= 0 || count > stream->GetAvailableBytes(23)) {
      // A missing field or a stored 0 just means no chunk; a stored count that is negative or too
      // large fails the stream.
      if (count != 0 && stream->HasValue(22)) stream->SetFailed();
      SetChunk(nullptr, 0);
      return;
    }
    // A block of the right size is reused and overwritten below.
    if (count != chunkSize_ && !SetChunk(nullptr, count)) {
      stream->SetFailed();
      return;
    }
  }
  // Serves reading and writing alike. The source lines are not stored, just the name and the
  // chunk.
  if (chunkSize_ > 0) stream->SerializeBytes(chunk_, chunkSize_, 23);
}

void TKZResourceScript::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&scriptId, 4, 20, "i");
  stream->SerializeString(name, 21);
  stream->SerializeEmbedded(&data, this, 22);
}

void TKZResourceScript::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Name", "Human readable name of the script", kPropertyTypeText)) return;
  // The answer points at the text held by name, not at a copy. "Untitled" is shown for an empty
  // name but not stored in it.
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromPointer(name.IsEmpty() ? "Untitled" : name.CStr()));
  else
    name = reinterpret_cast<const char*>(answer.Word());
  answer.Answered();
}

void TKZResourceScriptList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&extra, 4, 20, "i");
}

TKZResourceScript* TKZResourceScriptList::FindScript(int32_t scriptId) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScript::kClassId)) continue;
    auto* script = static_cast<TKZResourceScript*>(item);
    // With duplicate numbers, the first in list order wins.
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
  // Looked up once: a script added to the list later is not seen until the next Bind. The link
  // counts as bound even when nothing was found.
  script = list ? list->FindScript(scriptId) : nullptr;
}

void TKZResourceScriptLink::Unbind() {
  scriptList = nullptr;
  bound = 0;
  // The number stays, so a later Bind can find the script again.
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

void TKZResourceScriptTrigger::CopyFrom(TERef& source) {
  // The name alone is taken over; this trigger's links stay as they are.
  if (source && source->IsKindOf(kClassId) && source.Get() != this)
    name = static_cast<TKZResourceScriptTrigger*>(source.Get())->name;
}

void TKZResourceScriptTriggerList::CopyFrom(TERef& source) {
  if (!source || !source->IsKindOf(kClassId)) return;
  const auto* other = static_cast<TKZResourceScriptTriggerList*>(source.Get());
  // Triggers are paired by position, and this list keeps its own count.
  for (int32_t i = 0; i < GetCount(); ++i) {
    TERef from(other->GetTrigger(i));
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i); trigger && from) trigger->CopyFrom(from);
  }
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
    // Case does not matter, and a null name matches nothing.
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

void TKZResourceScriptControl::CopyFrom(TERef& source) {
  if (!source || !source->IsKindOf(kClassId) || source.Get() == this) return;
  auto* other = static_cast<TKZResourceScriptControl*>(source.Get());
  if (triggers.GetCount() != other->triggers.GetCount()) {
    // With different counts the list is copied as a whole, and its triggers must then be pointed
    // at this control instead of the source's.
    CopyObject(&triggers, &other->triggers);
    for (int32_t i = 0; i < triggers.GetCount(); ++i)
      if (TKZResourceScriptTrigger* trigger = triggers.GetTrigger(i)) trigger->owner = this;
  } else {
    // With equal counts the triggers are copied in place, so they remain the same objects and
    // pointers to them stay good. That matters for a trigger that is a member of its control.
    for (int32_t i = 0; i < triggers.GetCount(); ++i) {
      TKZResourceScriptTrigger* trigger = triggers.GetTrigger(i);
      TKZResourceScriptTrigger* from = other->triggers.GetTrigger(i);
      if (trigger && from) CopyObject(trigger, from);
    }
  }
  // The copied links need their scripts looked up, so an unbound control takes over a bound
  // source's list and binds to it.
  if (other->bound && !bound) {
    scriptList = other->scriptList;
    bound = 1;
    triggers.BindAll(scriptList);
  }
}

TKZResourceScriptTrigger* TKZResourceScriptControl::AddTrigger(const char* name) {
  auto* trigger = new TKZResourceScriptTrigger;
  trigger->owner = this;
  trigger->name = name;
  triggers.Add(trigger);
  // The list's reference keeps the trigger alive; the pointer returned is not counted for the
  // caller.
  trigger->Release();
  return trigger;
}

TKZGenericScriptControl::TKZGenericScriptControl() {
  trigger.owner = this;
  trigger.name = "Trigger";
  triggers.Add(&trigger);
}

TKZGenericScriptControl::~TKZGenericScriptControl() {
  // The member goes with the control, not with the list's reference.
  triggers.Remove(&trigger);
}

int32_t RunResourceScriptTrigger(TKZResourceScriptTrigger* trigger, const TKZScriptTriggerArgs* record,
                                 TKZScriptManager* manager) {
  if (!manager || !trigger) return 0;
  // The origin borrows the trigger's name text, so it is good for the length of this call.
  const TKZScriptOrigin origin{TKZScriptOrigin::kMap, trigger->name.CStr(), {0, 0}};
  // A failing link does not stop the later ones. Runs of 0, -1 and 2 return -1, while 1 and then 0
  // return 0, the last result. No links at all also gives 0.
  int32_t result = 0;
  for (int32_t i = 0; i < trigger->links.GetCount(); ++i) {
    TEObject* item = trigger->links.GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScriptLink::kClassId)) continue;
    auto* script = static_cast<TKZResourceScriptLink*>(item)->script.As<TKZResourceScript>();
    // Stands as the failure of a link whose script was not found.
    int32_t run = -1;
    if (script) {
      uint8_t answer = 0;
      run = manager->ExecuteScriptWithArgs(record, &script->data, &answer, &origin);
    } else {
      DebugWrite(kDebugWarning, "Invalid script link! No script referenced!");
    }
    // The first failure stands.
    if (result >= 0) result = run;
  }
  return result;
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
  RegisterObjectClass<TKZGenericScriptControl>();
  RegisterUserDataClasses();
}
