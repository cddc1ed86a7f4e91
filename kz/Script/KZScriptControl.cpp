#include "kz/Script/KZScriptControl.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Script/KZScriptManager.h"

void TKZScriptTriggerLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  if (!reading && scriptId == -1) DebugWrite(kDebugWarning, "TKZScriptTriggerLink write: Invalid Link!");
  stream->SerializeInt(scriptId, 10);
  if (reading && scriptId == -1) DebugWrite(kDebugWarning, "TKZScriptTriggerLink read: Invalid Link!");
}

void TKZScriptTrigger::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeObjectListOfKind(&links, TKZScriptTriggerLink::kClassId, this, 10);
}

TKZScriptControl::~TKZScriptControl() {
  if (manager_) Detach();
}

void TKZScriptControl::CreateInstance(TERef& out) { TECreateObject<TKZScriptControl>(out); }

void TKZScriptControl::Attach(TKZScriptManager* manager, TKZScriptControl* control, TEObject* /*world*/) {
  if (!manager || !control) return;
  // Registered once: a second registration would outlive the Detach that
  // takes one away, leaving the manager a pointer to a control that is gone.
  if (control->manager_ == manager) return;
  if (control->manager_) control->Detach();
  control->manager_ = manager;
  manager->RegisterControl(control);
}

void TKZScriptControl::Detach() {
  TKZScriptManager* manager = manager_;
  manager_ = nullptr;
  if (manager) manager->UnregisterControl(this);
}

TKZScriptTrigger* TKZScriptControl::FindTrigger(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < triggers_.GetCount(); ++i) {
    TKZScriptTrigger* trigger = triggers_.GetTrigger(i);
    if (trigger && trigger->name && std::strcmp(trigger->name, name) == 0) return trigger;
  }
  return nullptr;
}

void TKZScriptControl::AddTrigger(TKZScriptTrigger* trigger) {
  if (!trigger) return;
  trigger->owner = this;
  triggers_.Add(trigger);
}

void RegisterScriptControlClasses() {
  RegisterObjectClass<TKZScriptTrigger>();
  RegisterObjectClass<TKZScriptTriggerList>();
  RegisterObjectClass<TKZScriptTriggerLink>();
  RegisterObjectClass<TKZScriptTriggerLinkList>();
  RegisterObjectClass<TKZScriptControl>();
  RegisterObjectClass<TKZScriptControlList>();
}
