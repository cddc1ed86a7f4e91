/*
 * Runs world objects that switch between numbered states, each with its own animation, scripts and
 * possibly its own model. The resource holds the shared animations and one script record per
 * state, and the entity holds a trigger record under the same index, so an event looks up both
 * sides with one number. SetState stops the old state, starts the new one and notes when its
 * activation animation ends; Update then polls that time and reschedules itself until nothing is
 * left to play. The view copies the animation state and resolved model from the entity and passes
 * them to the image, which holds a use on that model while it is in a scene.
 */
#include "game/Objects/States/StateObject.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kResourceScriptType = 0x466008;
constexpr uint32_t kInstanceScriptType = 0x400a006;
// The damage-dealer object, whose data of version 0 used ids 50-52.
constexpr uint32_t kDamageDealerObjectClassId = 0x463025;
constexpr uint32_t kStreamReading = 0x1;

// Both property pages index these two tables with the number that picks the state record. A larger
// kStateCount would still compile and leave null strings at the end, so the tables must grow with
// it.
const char* const kStateNames[TStateOR::kStateCount] = {"State #0", "State #1", "State #2", "State #3",
                                                         "State #4", "State #5", "State #6", "State #7"};
const char* const kStateDescriptions[TStateOR::kStateCount] = {
    "Additional properties for state #0.", "Additional properties for state #1.",
    "Additional properties for state #2.", "Additional properties for state #3.",
    "Additional properties for state #4.", "Additional properties for state #5.",
    "Additional properties for state #6.", "Additional properties for state #7."};

// The library's manager wins; the owner is tried when there is no library or the library has no
// manager, and its class is checked before the cast. The result can be null.
TEResourceManager* ManagerOfResource(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

}  // namespace

// --- Per-state records -------------------------------------------------------------------

TStateObjectSC::TStateObjectSC()
    : onStartState(this, "OnStartState"), onStopState(this, "OnStopState"), onAniActivated(this, "OnAniActivated") {
  AddTrigger(&onStartState);
  AddTrigger(&onStopState);
  AddTrigger(&onAniActivated);
}

// The triggers are members and die before the base class destructor runs, so they are taken off
// the trigger list here; otherwise the base would be left with pointers to destroyed objects.
// Detaching comes first, while the list is still complete.
TStateObjectSC::~TStateObjectSC() {
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&onStartState);
  GetTriggers().Remove(&onStopState);
  GetTriggers().Remove(&onAniActivated);
}

void TStateObjectSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onStartState, this, 30);
  stream->SerializeEmbedded(&onStopState, this, 31);
  stream->SerializeEmbedded(&onAniActivated, this, 32);
}

void TSOAttributesR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&onStartState, this, 20);
  stream->SerializeEmbedded(&onStopState, this, 21);
  stream->SerializeEmbedded(&onAniActivated, this, 22);
}

void TSOAttributesR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Global Script OnStartState", "This script will be caled immediately when this state is started.",
                kResourceScriptType, &onStartState);
  answer.Member("Global Script OnStopState",
                "This script will be called immediately when this state is stopped (e.g.: switching to an other "
                "state).",
                kResourceScriptType, &onStopState);
  answer.Member("Global Script OnAniActivated",
                "This script will be called when the activation animation has been completed (this will be "
                "instantly called if there is no activation animation).",
                kResourceScriptType, &onAniActivated);
}

void TSOAttributesE::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&triggers, this, 20);
}

void TSOAttributesE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Triggers", "", kInstanceScriptType, &triggers);
}

// --- Resource ----------------------------------------------------------------------------

TStateOR::TStateOR() {
  // Fills each slot up front, because serialising and the property page pass the record pointers
  // on without a null check.
  for (TERef& record : stateRecords) CreateAttributes(record);
}

void TStateOR::SerializeFields(TEStorageStream* stream) {
  TCustomOR::SerializeFields(stream);
  stream->SerializeEmbedded(&stateAnimations, this, 70);
  stream->SerializeEmbedded(&mouseTrap, this, 71);
  // State 0 is stored under 72 and state 7 under 79, directly below the cross fader's 80. A ninth
  // state would collide with that id.
  for (int32_t i = 0; i < kStateCount; ++i) stream->SerializeEmbedded(stateRecords[i].Get(), this, 72 + i);
  stream->SerializeEmbedded(&crossFader, this, 80);
}

void TStateOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("State Animations", "", &stateAnimations);
  for (int32_t i = 0; i < kStateCount; ++i) answer.Object(kStateNames[i], kStateDescriptions[i], stateRecords[i].Get());
}

void TStateOR::Notify(TENotifyMessage* message) {
  TCustomOR::Notify(message);
  for (TERef& record : stateRecords)
    if (record) record->Notify(message);
}

// A failure in the base ends the call at once. After that both link sets are attempted even if the
// first fails, and the animations' failure takes precedence over the mouse trap's in the result.
HRESULT TStateOR::ResolveLinks() {
  const HRESULT result = TCustomOR::ResolveLinks();
  if (result < 0) return result;
  TELibrary* library = GetLibrary();
  TEResourceManager* manager = ManagerOfResource(this);
  const HRESULT states = stateAnimations.ResolveLinks(this, manager, library);
  const HRESULT trap = mouseTrap.ResolveLinks(this, manager, library);
  return states < 0 ? states : trap;
}

// Releases in the opposite order to ResolveLinks, own links before the base's.
HRESULT TStateOR::ReleaseLinks() {
  stateAnimations.ReleaseLinks();
  mouseTrap.ReleaseLinks();
  return TCustomOR::ReleaseLinks();
}

HRESULT TStateOR::CreateEntity(TERef& out) {
  TECreateObject<TStateOE>(out);
  return out ? S_OK : E_FAIL;
}

void TStateOR::CreatePreviewData(TERef& out) { TECreateObject<TStateORPD>(out); }

// Any index outside 0 to kStateCount - 1 gives null, so callers can pass the -1 that stands for no
// state.
TSOAttributesR* TStateOR::GetStateRecord(int32_t index) const {
  return index >= 0 && index < kStateCount ? static_cast<TSOAttributesR*>(stateRecords[index].Get()) : nullptr;
}

// --- Entity ------------------------------------------------------------------------------

TREModelResource* TSOEAnimationState::GetDefaultModel() {
  // Goes through the object back pointer set in the TStateOE constructor; null when there is no
  // object or it has no custom resource.
  TCustomOR* custom = object ? object->GetCustomResource() : nullptr;
  return custom ? custom->GetModel() : nullptr;
}

TREModelResource* TSOEAnimationState::GetDefaultLowDetailModel() {
  TCustomOR* custom = object ? object->GetCustomResource() : nullptr;
  return custom ? custom->GetLowDetailModel() : nullptr;
}

TStateOE::TStateOE() {
  animationState.owner = this;
  animationState.object = this;
  for (TERef& record : stateRecords) CreateAttributes(record);
}

TStateOE::~TStateOE() {
  // Deactivate normally detaches the triggers. This covers an object destroyed while they are
  // still attached to a script manager.
  for (TERef& record : stateRecords) {
    auto* attributes = static_cast<TSOAttributesE*>(record.Get());
    if (attributes && attributes->triggers.GetScriptManager()) attributes->triggers.Detach();
  }
}

TStateOR* TStateOE::GetStateResource() const {
  return resource && resource->IsKindOf(TStateOR::kClassId) ? static_cast<TStateOR*>(resource) : nullptr;
}

TSOAttributesE* TStateOE::GetStateRecord(int32_t index) const {
  return index >= 0 && index < kStateCount ? static_cast<TSOAttributesE*>(stateRecords[index].Get()) : nullptr;
}

uint32_t TStateOE::GetResourceClassId() { return TStateOR::kClassId; }

void TStateOE::SerializeFields(TEStorageStream* stream) {
  TCustomOE::SerializeFields(stream);
  const bool reading = (stream->GetMode() & kStreamReading) != 0;
  // Ids 50-52 would clash with the first three state records, so for such old data the records
  // keep their constructed defaults. Writing is unaffected and stores the records from id 50 on.
  if (reading && IsKindOf(kDamageDealerObjectClassId) && GetDataVersion() == 0) return;
  for (int32_t i = 0; i < kStateCount; ++i) stream->SerializeEmbedded(stateRecords[i].Get(), this, 50 + i);
}

void TStateOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kStateCount; ++i) answer.Object(kStateNames[i], kStateDescriptions[i], stateRecords[i].Get());
}

// Words 2 and 3 carry the state index and the play-activation flag of a set request. A get request
// is answered in place, in word 2 of the same message, with a negative value when no state is set.
void TStateOE::Notify(TENotifyMessage* message) {
  TCustomOE::Notify(message);
  if (!message) return;
  if (message->code == kMessageSetState)
    SetState(static_cast<int32_t>(message->words[2]), message->words[3] != 0);
  else if (message->code == kMessageGetState)
    message->words[2] = GetStateIndex();
}

void TStateOE::CreateView(TERef& out) { TECreateObject<TStateOV>(out); }

// The animation state points straight into the bound resource, or at nothing when that is not a
// state resource. Clearing both model pointers makes the next RefreshIfModelChanged see a
// difference as soon as the new resource yields a model.
HRESULT TStateOE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TCustomOE::BindResource(newResource);
  if (result < 0) return result;
  TStateOR* state = GetStateResource();
  animationState.resource = state ? &state->stateAnimations : nullptr;
  animationState.model = nullptr;
  appliedModel = nullptr;
  return result;
}

void TStateOE::UnbindResource() {
  appliedModel = nullptr;
  animationState.Clear();
  TCustomOE::UnbindResource();
}

// Without a world argument the entity's own world is used. With no script manager the triggers
// stay unattached, but activation still goes ahead. The triggers are attached before the animation
// state and the base activate, so they are in place for whatever those steps set off.
void TStateOE::Activate(TKZWorld* world) {
  TKZWorld* in = world ? world : GetEntityWorld();
  TKZScriptManager* scripts = in ? in->GetScriptManager() : nullptr;
  for (int32_t i = 0; i < kStateCount; ++i)
    if (TSOAttributesE* record = GetStateRecord(i); record && scripts)
      TKZScriptControl::Attach(scripts, &record->triggers, in);
  animationState.Activate();
  TCustomOE::Activate(world);
  // An update is requested here just for an animation that is still running; a still object needs
  // none.
  if (animationState.StillAnimates()) ScheduleNow();
}

void TStateOE::Deactivate() {
  for (int32_t i = 0; i < kStateCount; ++i)
    if (TSOAttributesE* record = GetStateRecord(i); record && record->triggers.GetScriptManager())
      record->triggers.Detach();
  animationState.Deactivate();
  TCustomOE::Deactivate();
}

void TStateOE::MarkInitialised() {
  TCustomOE::MarkInitialised();
  TStateOR* state = GetStateResource();
  // The simulation starts before the object enters the world, when the
  // animation state keeps only the index: the activation flag is set here,
  // so that activating enters the default state with its activation.
  animationState.activationArgument = 1;
  // Without a state resource the index is -1, which means no state.
  animationState.SetAniState(state ? state->stateAnimations.defaultStateIndex : -1, 1);
  RefreshIfModelChanged();
}

// An override of 0 in the current state counts as not set and leaves the answer to the base. The
// out pointer may be null.
int32_t TStateOE::GetSignificance(int32_t* out) {
  const TAnimationStateData* state = animationState.GetCurrentState();
  if (state && state->significanceOverride != 0) {
    if (out) *out = state->significanceOverride;
    return 0;
  }
  return TCustomOE::GetSignificance(out);
}

// A model set by the current state takes precedence over the resource's own. Null is possible when
// neither exists.
TREModelResource* TStateOE::GetStateModel() {
  if (animationState.model) return animationState.model;
  TCustomOR* custom = GetCustomResource();
  return custom ? custom->GetModel() : nullptr;
}

// Records the model that RefreshIfModelChanged compares against, and fits the footprint to it, so
// a state with another model can also change the space the object occupies.
void TStateOE::RefreshModel() {
  appliedModel = GetStateModel();
  TCustomOR* custom = GetCustomResource();
  if (custom && custom->GetFootprintSettings()) footprint.ApplySettings(custom->GetFootprintSettings(), appliedModel);
}

void TStateOE::RefreshIfModelChanged() {
  if (GetStateModel() != appliedModel) RefreshVisualState();
}

// Runs the resource's script for the event first, then the instance's own trigger. An invalid
// index does nothing, while a missing resource record just skips the script and still executes the
// trigger.
void TStateOE::FireStateEvent(StateEvent event, int32_t index) {
  TSOAttributesE* record = GetStateRecord(index);
  if (!record) return;
  // A script may change the state again or take the object out of the world.
  TERef self(this);
  TStateOR* state = GetStateResource();
  TSOAttributesR* scripts = state ? state->GetStateRecord(index) : nullptr;
  TKZScriptData* script = nullptr;
  TKZScriptTrigger* trigger = nullptr;
  const char* label = nullptr;
  switch (event) {
    case StateEvent::kStart:
      script = scripts ? &scripts->onStartState : nullptr;
      trigger = &record->triggers.onStartState;
      label = "OnStartState";
      break;
    case StateEvent::kStop:
      script = scripts ? &scripts->onStopState : nullptr;
      trigger = &record->triggers.onStopState;
      label = "OnStopState";
      break;
    case StateEvent::kAniActivated:
      script = scripts ? &scripts->onAniActivated : nullptr;
      trigger = &record->triggers.onAniActivated;
      label = "OnAniActivated";
      break;
  }
  // The shared script runs through this object's own trigger record, so the resource record is
  // read but not changed.
  if (script && script->HasScript()) record->triggers.RunScript(this, script, label, nullptr);
  const TKZScriptTriggerArgs args{this, nullptr, nullptr};
  trigger->Execute(&args, nullptr);
  if (event == StateEvent::kStart) NotifyStateChanged();
}

// Sent to the object itself through the virtual Notify, so derived classes can react to a state
// change by overriding it.
void TStateOE::NotifyStateChanged() {
  TENotifyMessage message;
  message.sender = this;
  message.code = kMessageStateChanged;
  Notify(&message);
}

// Ignored while the object is inactive or leaving, and when the animation state refuses the index.
// The old index has to be read before SetAniState replaces it, or the stop event would go to the
// new state.
void TStateOE::SetState(int32_t index, bool playActivation) {
  if (!IsActive() || (flags & kFlagLeaving)) return;
  const int32_t old = GetStateIndex();
  if (!animationState.SetAniState(index, playActivation ? 1 : 0)) return;
  TERef self(this);
  if (old >= 0) FireStateEvent(StateEvent::kStop, old);
  // Read again rather than taken from the argument, because the stop script may already have
  // switched to another state.
  const int32_t now = GetStateIndex();
  if (now >= 0) {
    FireStateEvent(StateEvent::kStart, now);
    // At world time 1000 with an activation of 500 the end is set to 1500: an update at 1499 keeps
    // waiting, one at 1500 fires OnAniActivated. With a length of 0 the event fires right after
    // the start event, with no update in between.
    const int64_t duration = animationState.activationLength;
    if (duration > 0) {
      pendingActivationEnd = GetEntityWorldTime() + duration;
      ScheduleNow();
    } else {
      FireStateEvent(StateEvent::kAniActivated, now);
      pendingActivationEnd = kNoActivationEnd;
    }
  }
  RefreshIfModelChanged();
  NotifyStateChanged();
  if (view && manager) QueueEntityView();
}

// Returns true when no activation is being waited for, including the call that has just fired the
// event, and false while Update must keep polling.
bool TStateOE::CheckActivationDone() {
  if (pendingActivationEnd == kNoActivationEnd) return true;
  if (GetEntityWorldTime() < pendingActivationEnd) return false;
  const int32_t current = GetStateIndex();
  if (current < 0) return false;
  // Cleared before the event fires. A script that calls SetState can set a new end time, which
  // clearing afterwards would wipe out.
  pendingActivationEnd = kNoActivationEnd;
  FireStateEvent(StateEvent::kAniActivated, current);
  return true;
}

void TStateOE::Update(int64_t time, int64_t elapsed) {
  TCustomOE::Update(time, elapsed);
  animationState.Update(time);
  // CheckActivationDone has to stand first, since it also fires the event. Behind the animation
  // test it would be skipped whenever the animation still runs, and the event would come late.
  if (CheckActivationDone() && !animationState.StillAnimates()) return;
  ScheduleNow();
}

// --- View and image ----------------------------------------------------------------------

void TStateOV::CreateImage(TERef& out) { TECreateObject<TStateOI>(out); }

void TStateOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCustomOV::CopyFromEntity(refresh, entity);
  if (entity && entity->IsKindOf(TStateOE::kClassId)) {
    auto* object = static_cast<TStateOE*>(entity);
    animationState.CopyFrom(object->animationState);
    // Set after the copy so that the view carries the resolved model, including the fallback to
    // the resource's, and the image need not ask the entity.
    animationState.model = object->GetStateModel();
  }
}

void TStateOV::ApplyToImage(int32_t update, TKZImage* image) {
  TCustomOV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TStateOI::kClassId)) return;
  auto* state = static_cast<TStateOI*>(image);
  state->animationState.ApplyFrom(animationState);
  // Outside a scene no use is taken; EnterScene takes it later from the animation state copied
  // above.
  if (state->inScene) state->UseStateModel(animationState.model);
}

TStateOI::~TStateOI() { UseStateModel(nullptr); }

// Does nothing when the model is already held, so it can be called on each view update. Null gives
// up the held model.
void TStateOI::UseStateModel(TREModelResource* model) {
  if (usedStateModel[0].Get() == model) return;
  HoldModelUses(usedStateModel, model, nullptr);
}

void TStateOI::EnterScene(TKZScene* scene) {
  TCustomOI::EnterScene(scene);
  UseStateModel(animationState.model);
}

// Gives up the model before the base leaves the scene, mirroring EnterScene, which takes it after
// the base has entered.
void TStateOI::LeaveScene() {
  UseStateModel(nullptr);
  TCustomOI::LeaveScene();
}

// The custom resource is dereferenced when the state has no model, so it must not be null in that
// case.
TREModelResource* TStateOI::GetDrawnModel(TCustomOR* custom) {
  return animationState.model ? animationState.model : custom->GetModel();
}

// Looks the bone up in the current state's model, so the same name can give another index after a
// state change. A missing name, owner or model gives -1, as does an owner of another class.
int32_t TStateOEMultimedia::GetBoneIndex(const char* boneName) {
  TKZEntity* entity = GetOwner();
  if (!boneName || !entity || !entity->IsKindOf(TStateOE::kClassId)) return -1;
  const TREModelResource* model = static_cast<TStateOE*>(entity)->GetStateModel();
  return model ? model->frameSet.FindFrame(boneName) : -1;
}

void RegisterStateObjectClasses() {
  RegisterAnimationStateClasses();
  RegisterObjectClass<TStateOV>();
  RegisterObjectClass<TStateOI>();
  RegisterObjectClass<TStateOEMultimedia>();
}
