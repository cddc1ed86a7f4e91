/*
 * Links named script events to map scripts and runs them through the script manager a control is
 * attached to. Attach registers the control and resolves each trigger's links from stored script
 * IDs to script objects; Execute then walks those links, hands each script to the manager and
 * folds the answers into one code. Links hold uncounted script pointers, so a run takes its own
 * references first. Detach, also called on destruction, ends the registration, after which
 * triggers run nothing. The remaining functions copy, merge, search or prune links and script
 * variables between controls.
 */
#include "kz/Script/KZScriptControl.h"

#include <cstring>
#include <strings.h>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

void TKZScriptTriggerLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  // On writing the ID is tested before it goes out; on reading it is known only after
  // SerializeInt, hence the second test below. Both only warn, and the invalid link is still
  // stored or kept until ResolveLinks drops it.
  if (!reading && scriptId == -1) DebugWrite(kDebugWarning, "TKZScriptTriggerLink write: Invalid Link!");
  stream->SerializeInt(scriptId, 10);
  if (reading && scriptId == -1) DebugWrite(kDebugWarning, "TKZScriptTriggerLink read: Invalid Link!");
}

void TKZScriptTriggerLink::Resolve(const TEObjectList* scripts) {
  script = nullptr;
  // A null table skips the loop and ends like a missing script: the warning is written and the ID
  // cleared.
  for (int32_t i = 0; scripts && i < scripts->GetCount(); ++i) {
    TEObject* item = scripts->GetItem(i);
    if (item && item->IsKindOf(TKZScript::kClassId) && static_cast<TKZScript*>(item)->id == scriptId) {
      script = item;
      return;
    }
  }
  DebugWrite(kDebugWarning, "Corrupt script link in map - needs resave!");
  scriptId = -1;
}

void TKZScriptTrigger::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeObjectListOfKind(&links, TKZScriptTriggerLink::kClassId, this, 10);
}

namespace {
TKZScriptTriggerLink* LinkAt(const TKZScriptTriggerLinkList& links, int32_t index) {
  TEObject* item = links.GetItem(index);
  // Null for an empty slot or an object of another class, so callers test the result before they
  // use it.
  return item && item->IsKindOf(TKZScriptTriggerLink::kClassId) ? static_cast<TKZScriptTriggerLink*>(item) : nullptr;
}
}  // namespace

void TKZScriptTrigger::ResolveLinks(const TEObjectList* scripts) {
  for (int32_t i = 0; i < links.GetCount(); ++i)
    if (TKZScriptTriggerLink* link = LinkAt(links, i)) link->Resolve(scripts);
  // Going from the back keeps the indexes still to be visited valid when an entry is removed.
  for (int32_t i = links.GetCount() - 1; i >= 0; --i) {
    TKZScriptTriggerLink* link = LinkAt(links, i);
    // The test for -1 is not redundant: a link with ID -1 can match a script whose own ID is -1,
    // and it is dropped all the same.
    if (!link || !link->script || link->scriptId == -1) links.RemoveAt(i);
  }
}

int32_t TKZScriptTrigger::Execute(const TKZScriptTriggerArgs* args, int32_t* out) {
  if (out) *out = 0;
  TKZScriptManager* manager = owner ? owner->GetScriptManager() : nullptr;
  if (!manager) return 0;
  // The execution context keeps only a pointer to this origin, so it has to outlive the runs in
  // the loop.
  const TKZScriptOrigin origin{TKZScriptOrigin::kMap, name, {0, 0}};
  int32_t result = 0;
  for (int32_t i = 0; i < links.GetCount(); ++i) {
    TERef held(LinkAt(links, i));  // a script may change the list while it runs
    auto* link = static_cast<TKZScriptTriggerLink*>(held.Get());
    if (!link) continue;
    int32_t runResult = -1;
    if (!link->script || !link->script->IsKindOf(TKZScript::kClassId)) {
      DebugWrite(kDebugWarning, "Invalid script link! No script referenced!");
    } else {
      // The link's pointer is not counted, so this reference keeps the script, and the data inside
      // it, alive should the run remove it from the map.
      TERef script(link->script);
      uint8_t answer = 0;
      runResult = manager->ExecuteScriptWithArgs(args, &static_cast<TKZScript*>(link->script)->data, &answer, &origin);
      // A failed run counts as a "false" answer, while a link without a script leaves `out` alone.
      const bool yes = runResult >= 0 && answer != 0;
      // Answers true, false, true take `out` from 0 to 1, then to 3, where it stays because no
      // branch leaves 3.
      if (out) {
        if (*out == 0)
          *out = yes ? 1 : 2;
        else if ((*out == 1 && !yes) || (*out == 2 && yes))
          *out = 3;
      }
    }
    // The first failure sticks but does not stop the loop: run results 0, -1, 0 return -1, with
    // all three scripts run.
    if (result >= 0) result = runResult;
  }
  return result;
}

bool TKZScriptTrigger::RemoveLinkToScript(int32_t scriptId) {
  for (int32_t i = 0; i < links.GetCount(); ++i) {
    TKZScriptTriggerLink* link = LinkAt(links, i);
    if (link && link->scriptId == scriptId) {
      links.RemoveAt(i);
      return true;
    }
  }
  return false;
}

void TKZScriptTrigger::MergeLinks(const TKZScriptTrigger* other) {
  if (!other || other == this) return;
  for (int32_t i = 0; i < other->links.GetCount(); ++i) {
    TEObject* link = other->links.GetItem(i);
    // Identity is compared, not the script ID, so two separate link objects naming one script are
    // both kept and the script runs once for each.
    if (link && links.IndexOf(link) < 0) links.Add(link);
  }
}

TKZScriptControl::~TKZScriptControl() {
  // A manager that dies first clears this pointer in its own destructor, so no call goes to a
  // manager that is gone.
  if (manager_) Detach();
}

void TKZScriptControl::CreateInstance(TERef& out) { TECreateObject<TKZScriptControl>(out); }

void TKZScriptControl::Attach(TKZScriptManager* manager, TKZScriptControl* control, TEObject* world) {
  if (!manager || !control) return;
  // Registered once: a second registration would outlive the Detach that
  // takes one away, leaving the manager a pointer to a control that is gone.
  if (control->manager_ == manager) return;
  // The old manager's registration is dropped before the pointer is overwritten, since Detach
  // finds that manager only through manager_.
  if (control->manager_) control->Detach();
  control->manager_ = manager;
  manager->RegisterControl(control);
  const TEObjectList* scripts = manager->GetScriptTable();
  if (world && world->IsKindOf(TKZWorld::kClassId))
    if (TKZMap* map = static_cast<TKZWorld*>(world)->GetMap()) scripts = &map->GetScripts();
  // With no table at all the links stay unresolved. Passing null on to ResolveLinks would clear
  // and remove every one of them.
  if (scripts)
    for (int32_t i = 0; i < control->triggers_.GetCount(); ++i)
      if (TKZScriptTrigger* trigger = control->triggers_.GetTrigger(i)) trigger->ResolveLinks(scripts);
}

void TKZScriptControl::Detach() {
  TKZScriptManager* manager = manager_;
  // Cleared before unregistering, because the manager may hold the last reference: if the control
  // is destroyed in that call, its destructor finds no manager and does not detach twice. Nothing
  // may touch the object after the call.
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

void TKZScriptControl::CopyTriggerLinks(const TKZScriptControl* other) {
  // Copying onto itself has to stop here, since emptying the list below would also empty the
  // source.
  if (!other || other == this) return;
  for (int32_t i = 0; i < other->triggers_.GetCount(); ++i) {
    // Triggers are paired by index and not by name, so both controls should append their triggers
    // in the same order.
    TKZScriptTrigger* mine = triggers_.GetTrigger(i);
    const TKZScriptTrigger* theirs = other->triggers_.GetTrigger(i);
    if (!mine || !theirs) continue;
    mine->links.SetCapacity(0);
    mine->links.AddList(theirs->links);
  }
}

void CopyScriptVariables(TKZScriptVariableTable& destination, const TKZScriptVariableTable& source) {
  if (&destination == &source) return;
  // With {a=1, b=2} as destination and {b=5, c=7} as source the result is {a=1, b=5, c=7}. The
  // whole element is assigned, so a number can become a text.
  for (const TKZScriptVariable& variable : source) {
    TKZScriptVariable* found = nullptr;
    for (TKZScriptVariable& mine : destination)
      if (mine.name == variable.name) {
        found = &mine;
        break;
      }
    if (found)
      *found = variable;
    else
      destination.push_back(variable);
  }
}

void CopyScriptVariables(TKZScriptControl* destination, const TKZScriptControl* source) {
  if (!destination || !source || destination == source) return;
  CopyScriptVariables(destination->variables, source->variables);
}

void TKZScriptControl::MergeTriggerLinksByName(const TKZScriptControl* other) {
  if (!other || other == this) return;
  for (int32_t i = 0; i < triggers_.GetCount(); ++i) {
    TKZScriptTrigger* mine = triggers_.GetTrigger(i);
    if (!mine || !mine->name) continue;
    for (int32_t j = 0; j < other->triggers_.GetCount(); ++j) {
      const TKZScriptTrigger* theirs = other->triggers_.GetTrigger(j);
      // Case is ignored here, whereas FindTrigger wants the exact bytes. The search ends at the
      // first match, so later triggers of that name are not merged.
      if (theirs && theirs->name && strcasecmp(theirs->name, mine->name) == 0) {
        mine->MergeLinks(theirs);
        break;
      }
    }
  }
}

bool TKZScriptControl::ReferencesScript(int32_t scriptId) const {
  // -1 marks a link that was never set or was cleared, so it must not count as a reference to a
  // script.
  if (scriptId == -1) return false;
  for (int32_t i = 0; i < triggers_.GetCount(); ++i) {
    const TKZScriptTrigger* trigger = triggers_.GetTrigger(i);
    for (int32_t j = 0; trigger && j < trigger->links.GetCount(); ++j)
      if (const TKZScriptTriggerLink* link = LinkAt(trigger->links, j); link && link->scriptId == scriptId) return true;
  }
  return false;
}

void TKZScriptControl::RemoveScriptLinks(int32_t scriptId) {
  for (int32_t i = 0; i < triggers_.GetCount(); ++i)
    if (TKZScriptTrigger* trigger = triggers_.GetTrigger(i)) trigger->RemoveLinkToScript(scriptId);
}

int32_t TKZScriptControl::RunScript(TKZEntity* entity, TKZScriptData* script, const char* label, TKZEntity* other) {
  if (!manager_ || !manager_->IsOpen()) return -1;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, label, {0, 0}};
  // The null result pointer discards the script's answer; the caller learns only whether the run
  // succeeded.
  return manager_->ExecuteScript(entity, script, nullptr, other, &origin);
}

void TKZScriptControl::AddTrigger(TKZScriptTrigger* trigger) {
  if (!trigger) return;
  // Execute reaches the script manager through this owner, so a trigger without one returns 0 and
  // runs nothing.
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
