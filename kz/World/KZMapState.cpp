/*
 * Takes map states through attach, enable, disable and detach, and saves and loads them with their
 * manager and the preview states. Attaching binds a state's environment links and script control
 * to a world; until then enabling does nothing. Detaching disables first, while the script control
 * can still run a trigger. The manager passes attach and detach on to its states in list order and
 * picks the default state by name.
 */
#include "kz/World/KZMapState.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {
constexpr const char* kUntitled = "Untitled";
}  // namespace

// ---------------------------------------------------------------------------
// Script control.

TKZMapStateSC::TKZMapStateSC() : onEnable(this, "OnEnable"), onDisable(this, "OnDisable") {
  AddTrigger(&onEnable);
  AddTrigger(&onDisable);
}

TKZMapStateSC::~TKZMapStateSC() {
  GetTriggers().Remove(&onDisable);
  GetTriggers().Remove(&onEnable);
}

void TKZMapStateSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onEnable, this, 30);
  stream->SerializeEmbedded(&onDisable, this, 31);
}

void TKZMapStateSC::CreateInstance(TERef& out) { TECreateObject<TKZMapStateSC>(out); }

// ---------------------------------------------------------------------------
// Map state.

TKZMapState::TKZMapState() : name(kUntitled) {
  indoorSet.SetNotifyTarget(this);
  outdoorSet.SetNotifyTarget(this);
}

TKZMapState::~TKZMapState() {
  // Runs this class's own Detach, since a derived part is already gone here. An enabled state may
  // still run OnDisable, so the world must outlive the state or have been dropped through
  // ForgetWorld.
  Detach();
  indoorSet.SetNotifyTarget(nullptr);
  outdoorSet.SetNotifyTarget(nullptr);
}

void TKZMapState::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 31);
  stream->SerializeEmbedded(&layerIds, this, 32);
  stream->SerializeEmbedded(&indoorSet, this, 33);
  stream->SerializeEmbedded(&outdoorSet, this, 34);
  stream->SerializeEmbedded(&scripts, this, 35);
}

void TKZMapState::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Name", "", kPropertyTypeText)) {
    // An empty name reads as "Untitled" but stays empty in storage.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(name.IsEmpty() ? kUntitled : name.CStr()));
    else
      name.Assign(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Member("Indoor Set", "", kPropertyTypeEnvironmentSetLink, &indoorSet);
  answer.Member("Outdoor Set", "", kPropertyTypeEnvironmentSetLink, &outdoorSet);
  answer.Member("Scripts", "", kPropertyTypeMapStateScripts, &scripts);
}

void TKZMapState::Attach(TKZWorld* attachTo, TKZResourceManager* resources) {
  world = attachTo;
  attached = 1;
  indoorSet.AttachById(this, resources);
  outdoorSet.AttachById(this, resources);
  // Without a world or script manager the links are still bound and the state counts as attached,
  // but the script control stays out, so Detach has to test for a manager.
  if (TKZScriptManager* manager = attachTo ? attachTo->GetScriptManager() : nullptr)
    TKZScriptControl::Attach(manager, &scripts, attachTo);
}

void TKZMapState::Detach() {
  if (!attached) return;
  // Must come first: Disable returns at once when attached is 0, and its trigger needs the world
  // and the script control released below.
  if (enabled) Disable();
  indoorSet.Detach();
  outdoorSet.Detach();
  if (scripts.GetScriptManager()) scripts.Detach();
  attached = 0;
  world = nullptr;
}

namespace {
bool IsPassive(const TKZWorld* world) { return world && (world->GetFlags() & TKZWorld::kFlagPassive); }
}  // namespace

void TKZMapState::Enable() {
  if (enabled || !attached) return;
  // Set before the trigger runs, so a script that enables the same state again gets an early
  // return. In a passive world the flag changes but no script runs.
  enabled = 1;
  if (!IsPassive(world)) {
    TKZScriptTriggerArgs args;
    scripts.onEnable.Execute(&args, nullptr);
  }
}

void TKZMapState::Disable() {
  if (!enabled || !attached) return;
  if (!IsPassive(world)) {
    TKZScriptTriggerArgs args;
    scripts.onDisable.Execute(&args, nullptr);
  }
  enabled = 0;
}

// ---------------------------------------------------------------------------
// Manager.

void TKZMapStatesManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&states_, this, 32);
}

int32_t TKZMapStatesManager::AddState(TKZMapState* state) {
  // Adding does not attach: a state added after AttachStates has to be attached by the caller.
  if (state) states_.Add(state);
  return 0;
}

void TKZMapStatesManager::RemoveState(TKZMapState* state) {
  if (!state) return;
  // The list may hold the last reference, so this one keeps the state alive until the function
  // returns.
  TERef held(state);
  state->Detach();
  states_.Remove(state);
}

void TKZMapStatesManager::AttachStates(TKZWorld* world, TKZResourceManager* resources) {
  world_ = world;
  for (int32_t i = 0; i < states_.GetCount(); ++i)
    if (TKZMapState* state = states_.GetState(i)) state->Attach(world, resources);
}

void TKZMapStatesManager::DetachStates() {
  for (int32_t i = 0; i < states_.GetCount(); ++i)
    if (TKZMapState* state = states_.GetState(i)) state->Detach();
  world_ = nullptr;
}

void TKZMapStatesManager::ForgetWorld() {
  for (int32_t i = 0; i < states_.GetCount(); ++i) {
    TKZMapState* state = states_.GetState(i);
    if (!state) continue;
    // Cleared by hand because Detach could run OnDisable. With attached at 0, the destructor's
    // Detach later returns at once.
    state->world = nullptr;
    state->attached = 0;
    state->enabled = 0;
  }
  world_ = nullptr;
}

TKZMapState* TKZMapStatesManager::FindDefaultMapState() {
  const auto named = [this](const char* upper) -> TKZMapState* {
    for (int32_t i = 0; i < states_.GetCount(); ++i) {
      TKZMapState* state = states_.GetState(i);
      if (!state) continue;
      TEString name;
      name.AssignUpper(state->name.CStr());
      if (name.IsEqual(upper)) return state;
    }
    return nullptr;
  };
  if (TKZMapState* state = named("DEFAULT")) return state;
  // A "DEFAULT" wins even when a "START" stands before it. With "Night" and "Start", the first
  // search finds nothing, the second returns "Start" renamed, and the next call finds it in the
  // first search.
  TKZMapState* start = named("START");
  if (start) start->name = "DEFAULT";
  return start;
}

// ---------------------------------------------------------------------------
// Preview state.

void TKZPreviewState::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
  stream->SerializeEmbedded(&values, this, 21);
  if (!stream->HasMode(kStorageModeRead)) return;
  for (int32_t i = 0; i < values.GetCount(); ++i) {
    const char* valueName = values.GetNameAt(i);
    const char* at = valueName ? std::strchr(valueName, '@') : nullptr;
    // For example, "a@b@c" becomes "b@c" and "a@" becomes empty.
    if (at) values.RenameAt(i, at + 1);
  }
}

void RegisterMapStateClasses() {
  RegisterObjectClass<TKZMapState>();
  RegisterObjectClass<TKZMapStatesManager>();
  RegisterObjectClass<TKZMapStateList>();
  RegisterObjectClass<TKZMapStateSC>();
  RegisterObjectClass<TKZPreviewState>();
  RegisterObjectClass<TKZPreviewStateList>();
}
