/*
 * Fires a level trigger and answers characters who ask whether they can use it. Event messages and
 * character actions both end in OnUsed, which goes through the entity's script control; Activate
 * attaches that control to the world's script manager and Deactivate detaches it. The offer side
 * runs from QueryComponentInteraction to QueryTriggerTask, which reads the task settings of the
 * shared resource. That offer succeeds only after ResolveLinks has bound the task's priority set.
 */
#include "game/Objects/States/Trigger.h"

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTriggerScriptType = 0x466008;
constexpr uint32_t kTriggerControlType = 0x400a006;

// The resource must not be null. A resource without a library, or one whose manager is of another
// class, gives null, since dynamic_cast passes a null pointer through.
TSystemResourcePack* SystemPackOfResource(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return game ? game->GetSystemPack() : nullptr;
}

}  // namespace

TTriggerSC::TTriggerSC() : onTriggered(this, "OnTriggered") { AddTrigger(&onTriggered); }

// The trigger list holds the address of a member, so the entry has to go before that member is
// destroyed. Detach is guarded because the control may never have been attached.
TTriggerSC::~TTriggerSC() {
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&onTriggered);
}

void TTriggerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onTriggered, this, 40);
}

// --- Resource ----------------------------------------------------------------------------

void TTriggerOR::SerializeFields(TEStorageStream* stream) {
  TStateOR::SerializeFields(stream);
  stream->SerializeEmbedded(&globalScript, this, 200);
  stream->SerializeEmbedded(&task, this, 202);
}

void TTriggerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Global Script", "", kTriggerScriptType, &globalScript);
  answer.Member("Task", "", kPropertyTypeObject, &task);
}

// The result is the base's alone: without a system pack the call can still succeed while the
// priority set stays unbound, and QueryTriggerTask then answers -1.
HRESULT TTriggerOR::ResolveLinks() {
  const HRESULT result = TStateOR::ResolveLinks();
  if (TSystemResourcePack* pack = SystemPackOfResource(this))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  return result;
}

// Undoes ResolveLinks in reverse order: the task's link is dropped first, then the base's links.
HRESULT TTriggerOR::ReleaseLinks() {
  task.priorityLink.Resolve(nullptr);
  return TStateOR::ReleaseLinks();
}

HRESULT TTriggerOR::CreateEntity(TERef& out) {
  TECreateObject<TTriggerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TTriggerOR::CreatePreviewData(TERef& out) { TECreateObject<TTriggerORPD>(out); }

// --- Entity ------------------------------------------------------------------------------

TTriggerOE::TTriggerOE() { footprint.flags |= TOFootprint::kOwnCells; }

// The class is checked before the static_cast, so an entity with no resource or one of another
// class gives null. Callers have to test for that.
TTriggerOR* TTriggerOE::GetTriggerResource() const {
  return resource && resource->IsKindOf(TTriggerOR::kClassId) ? static_cast<TTriggerOR*>(resource) : nullptr;
}

uint32_t TTriggerOE::GetResourceClassId() { return TTriggerOR::kClassId; }

void TTriggerOE::SerializeFields(TEStorageStream* stream) {
  TStateOE::SerializeFields(stream);
  stream->SerializeEmbedded(&triggerControl, this, 60);
}

void TTriggerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Scripts", "", kTriggerControlType, &triggerControl);
}

void TTriggerOE::Notify(TENotifyMessage* message) {
  TStateOE::Notify(message);
  if (message && message->code == kRaiseEventCode) OnUsed(nullptr);
}

void TTriggerOE::CreateView(TERef& out) { TECreateObject<TTriggerOV>(out); }

void TTriggerOE::Update(int64_t time, int64_t elapsed) {
  TStateOE::Update(time, elapsed);
  Unschedule();
}

// The world is read back after the base call, not taken from the parameter, so the control is
// attached only if the entity really ended up in a world. Without a script manager it stays
// unattached, and OnUsed skips the global script.
void TTriggerOE::Activate(TKZWorld* world) {
  TStateOE::Activate(world);
  TKZWorld* in = GetEntityWorld();
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), &triggerControl, in);
}

void TTriggerOE::Deactivate() {
  TStateOE::Deactivate();
  if (triggerControl.GetScriptManager()) triggerControl.Detach();
}

// The enabled flag is not tested here; it governs only what the queries offer. The global script
// needs a resource, a script and an attached control, while the linked scripts are executed in
// every case. The actor is null when an event message fired the trigger.
int32_t TTriggerOE::OnUsed(TKZEntity* actor) {
  // A script may take the trigger out of the world while it runs.
  TERef self(this);
  TTriggerOR* trigger = GetTriggerResource();
  if (trigger && trigger->globalScript.HasScript() && triggerControl.GetScriptManager())
    triggerControl.RunScript(this, &trigger->globalScript, "OnTriggered", nullptr);
  // The arguments live on the stack, so they are valid only until Execute returns.
  const TKZScriptTriggerArgs args{this, actor, nullptr};
  triggerControl.onTriggered.Execute(&args, nullptr);
  return 0;
}

int32_t TTriggerOE::QueryTaskValue(TKZEntity* /*actor*/, int32_t* out) {
  if (out) *out = 0;
  return 0;
}

// Without an actor the lock-out test is skipped. The kind is appended, so whatever the list
// already holds stays in it.
int32_t TTriggerOE::ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds) {
  if (actor && !IsLockoutAllowedForWorld(actor, this)) return -1;
  if (!enabled) return -1;
  if (kinds) kinds->Add(kTaskKind);
  return 0;
}

int32_t TTriggerOE::QueryTriggerTask(TLocalEntity* asking, TTriggerTaskOffer* out) {
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (!enabled) return -1;
  TTriggerOR* trigger = GetTriggerResource();
  if (!out || !trigger) return -1;
  // Filled before the final check: with no set bound the caller gets kind, radius and sweep along
  // with a null set and -1. The earlier refusals leave the output untouched.
  out->kind = kTaskKind;
  out->prioritySet = trigger->task.priorityLink.GetSet();
  out->radius = trigger->task.spawnRadius;
  out->sweep = trigger->task.sweepEnabled;
  return out->prioritySet ? 0 : -1;
}

int32_t TTriggerOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (TStateOE::QueryComponentInteraction(query, out) >= 0) return 0;
  if (!enabled) return -1;
  // Cleared first so that nothing of the previous answer survives. Without a trigger resource, for
  // example, the record reads kind 0 and radius 0 and the answer is -1. The record points into
  // this entity, so the next query that gets this far overwrites it.
  taskOffer = TTriggerTaskOffer{};
  const int32_t answer = QueryTriggerTask(asking, &taskOffer);
  if (out) out->record = &taskOffer;
  return answer;
}

int32_t TTriggerOE::GetCenterLocation(LocationRecord* out) {
  if (!out) return -1;
  out->entity = this;
  out->nodeX = -1;
  out->nodeZ = -1;
  out->nodeLayer = -1;
  out->worldPosition = GetWorldTransform().position;
  out->layerPosition = layerTransform.position;
  return 0;
}

void TTriggerOV::CreateImage(TERef& out) { TECreateObject<TTriggerOI>(out); }

void RegisterTriggerClasses() {
  RegisterObjectClass<TTriggerOV>();
  RegisterObjectClass<TTriggerOI>();
}
