/*
 * Carries an object that loses points as characters absorb from it, from its stored settings
 * through simulation to drawing. The resource holds the shared settings and the resolved models,
 * while the entity holds the remaining points, and IsAlive, computed from those points, decides
 * nearly every other answer here. GiveTo calls Absorb, which lowers the points, fires the events
 * and then removes the object or changes its animation state, whereas Update deals damage and
 * swaps media on its own clock. The alive flag and animation state are copied from entity to view
 * to image, so drawing works from the image's copy. The node list must be rebuilt after
 * activation, movement or a footprint refresh, because interval damage reads it as it stands.
 */
#include "game/Objects/States/Absorbable.h"

#include <limits>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "render/Frame/REDistortion.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"

namespace {

// Bit tested against the stream's mode in the resource's SerializeFields, so that flag clean-up
// happens on reading and not on writing.
constexpr uint32_t kAbsorbableReading = 0x1;
// These ids tell answer.Member the type of the member it is handed. The embedded id serves task,
// damage and state animations alike.
constexpr uint32_t kAbsorbableEmbeddedType = 0x400203;
constexpr uint32_t kAbsorbableModelLinkType = 0x410801;
constexpr uint32_t kAbsorbableScriptType = 0x466008;
constexpr uint32_t kAbsorbableMediaType = 0x460753;
constexpr uint32_t kAbsorbableTriggersType = 0x400a006;

// Asks the library first and falls back to the owner when that owner is itself a manager. The
// result is null if neither applies, so callers must cope with null.
TEResourceManager* ManagerOfAbsorbable(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

TSystemResourcePack* SystemPackOfAbsorbable(TEResource* resource) {
  // dynamic_cast of a null pointer gives null, so a resource with no manager and one with a
  // different kind of manager both end in a null pack.
  auto* game = dynamic_cast<TResourceManager*>(ManagerOfAbsorbable(resource));
  return game ? game->GetSystemPack() : nullptr;
}

// The comparison is false for NaN, so NaN becomes 0 just as negative values do.
float AbsorbableNonNegative(float value) { return value >= 0.0f ? value : 0.0f; }

}  // namespace

// --- Script control ----------------------------------------------------------------------

TAbsorbableOSC::TAbsorbableOSC() : onAbsorb(this, "OnAbsorb"), onAbsorbed(this, "OnAbsorbed") {
  // The trigger list is given addresses of members, so the destructor has to take both out again.
  AddTrigger(&onAbsorb);
  AddTrigger(&onAbsorbed);
}

TAbsorbableOSC::~TAbsorbableOSC() {
  // Detaching comes first, while both triggers are still listed and alive. Removing them
  // afterwards matters because members are destroyed before the base class destructor runs, which
  // would otherwise find dangling pointers in its list.
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&onAbsorb);
  GetTriggers().Remove(&onAbsorbed);
}

void TAbsorbableOSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onAbsorb, this, 41);
  stream->SerializeEmbedded(&onAbsorbed, this, 42);
}

void TAbsorbableOSC::CreateInstance(TERef& out) { CreateOwnedObject<TAbsorbableOSC>(out); }

// --- Resource ----------------------------------------------------------------------------

void TAbsorbableOR::SerializeFields(TEStorageStream* stream) {
  // The numbers passed below are the keys of the saved data and do not follow call order. Changing
  // one would break the reading of data already saved under it.
  TCustomOR::SerializeFields(stream);
  stream->SerializeEmbedded(&task, this, 79);
  stream->SerializeByteDefault(blocksPath, 0, 85);
  stream->SerializeEmbedded(&damage, this, 71);
  stream->SerializeFloatDefault(damageInterval, 0.0f, 72);
  stream->SerializeIntDefault(absorbPoints, 0, 73);
  stream->SerializeEmbedded(&disabledModelLink, this, 78);
  stream->SerializeByteDefault(showModelInGame, 1, 74);
  stream->SerializeByteDefault(removeOnAbsorb, 0, 75);
  stream->SerializeBytes(heatDistortionSize, sizeof heatDistortionSize, 76, "ff");
  stream->SerializeFloatDefault(heatDistortionOffset, 0.0f, 77);
  stream->SerializeEmbedded(&absorbScript, this, 82);
  stream->SerializeEmbedded(&absorbedScript, this, 86);
  stream->SerializeEmbedded(&activeMedia, this, 80);
  stream->SerializeEmbedded(&inactiveMedia, this, 81);
  stream->SerializeByteDefault(useStateAnimation, 0, 84);
  stream->SerializeEmbedded(&stateAnimations, this, 83);
  // Stored flags may hold values other than 0 and 1. A stored 5 becomes 1 after reading, so later
  // code and the property answers see plain booleans.
  if (stream->GetMode() & kAbsorbableReading) {
    blocksPath = blocksPath ? 1 : 0;
    showModelInGame = showModelInGame ? 1 : 0;
    removeOnAbsorb = removeOnAbsorb ? 1 : 0;
    useStateAnimation = useStateAnimation ? 1 : 0;
  }
}

void TAbsorbableOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Task", "", kAbsorbableEmbeddedType, &task);
  answer.Bool("Blocks Path", "Does this obstacle block the path?", &blocksPath);
  answer.Member("Damage", "", kAbsorbableEmbeddedType, &damage);
  answer.Float("Damage Interval (0-10s)", "", &damageInterval);
  // Clamps just after a set of this property, to 0 through kMaxDamageInterval: 12.5 becomes 10,
  // and -3 or NaN becomes 0, since NaN fails the first comparison. Values read from a stream do
  // not pass through here.
  if (answer.IsSetOf("Damage Interval (0-10s)"))
    damageInterval = damageInterval >= 0.0f ? (damageInterval <= kMaxDamageInterval ? damageInterval
                                                                                      : kMaxDamageInterval)
                                            : 0.0f;
  answer.Int("Absorb Points", "", &absorbPoints);
  answer.Member("DisabledModel", "", kAbsorbableModelLinkType, &disabledModelLink);
  answer.Bool("ShowModel InGame", "", &showModelInGame);
  answer.Bool("Remove On Absorb", "", &removeOnAbsorb);
  answer.NonNegativeFloat("Heat Distortion Size X (>=0.0)", "", &heatDistortionSize[0]);
  answer.NonNegativeFloat("Heat Distortion Size Y (>=0.0)", "", &heatDistortionSize[1]);
  answer.Float("Heat Distortion Offset Y", "", &heatDistortionOffset);
  answer.Member("Global Script OnAbsorb", "This script will be called each time some 'life' is being sucked away.",
                kAbsorbableScriptType, &absorbScript);
  answer.Member("Global Script OnAbsorbed",
                "This script will be called when the absorbable has no more life left (and is thus completely "
                "absorbed).",
                kAbsorbableScriptType, &absorbedScript);
  answer.Member("Active MM", "", kAbsorbableMediaType, &activeMedia);
  answer.Member("Inactive MM", "", kAbsorbableMediaType, &inactiveMedia);
  answer.Bool("Used State Animation", "Flag whether this object should use state animation or not.",
              &useStateAnimation);
  answer.Member("State Animations", "", kAbsorbableEmbeddedType, &stateAnimations);
}

int64_t TAbsorbableOR::GetDamageIntervalMicros() const { return DealerSecondsToMicros(damageInterval); }

// Carries on after a failure of the base, so the remaining links are still attempted. The base's
// error is reported first, then that of the state animations; with no error, the base's own
// success code is returned.
HRESULT TAbsorbableOR::ResolveLinks() {
  const HRESULT result = TCustomOR::ResolveLinks();
  TEResourceManager* manager = ManagerOfAbsorbable(this);
  disabledModelLink.Attach(this, manager, nullptr);
  TEResource* target = disabledModelLink.GetResource();
  // The link may lead to a resource of another kind. The class check before the static_cast turns
  // that case, and an empty link, into a null model.
  disabledModel = target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target)
                                                                          : nullptr;
  // Without a system pack the priority link is left as it was. An unresolved set later makes
  // QueryComponentInteraction refuse the task.
  if (TSystemResourcePack* pack = SystemPackOfAbsorbable(this))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  const HRESULT states = stateAnimations.ResolveLinks(this, manager, GetLibrary());
  return result < 0 ? result : (states < 0 ? states : result);
}

// Undoes ResolveLinks in reverse order and lets the base release last. The cached model pointer is
// cleared along with its link so that it cannot outlive the attachment.
HRESULT TAbsorbableOR::ReleaseLinks() {
  stateAnimations.ReleaseLinks();
  task.priorityLink.Resolve(nullptr);
  disabledModelLink.Detach();
  disabledModel = nullptr;
  return TCustomOR::ReleaseLinks();
}

HRESULT TAbsorbableOR::CreateEntity(TERef& out) {
  // Creation reports failure through an empty reference, which is translated into E_FAIL here.
  TECreateObject<TAbsorbableOE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Entity ------------------------------------------------------------------------------

TREModelResource* TAbsorbableOEAnimationState::GetDefaultModel() {
  // The back pointer is null until the entity's constructor sets it, and the resource may be
  // unbound, so both are checked before use.
  TAbsorbableOR* r = object ? object->GetAbsorbableResource() : nullptr;
  if (!r) return nullptr;
  return object->IsAlive() ? r->GetModel() : r->disabledModel;
}

TAbsorbableOE::TAbsorbableOE() {
  footprint.flags |= TOFootprint::kOwnCells;
  // The animation state is a member of this entity, so these plain pointers back to it stay valid
  // for the state's whole life.
  animationState.owner = this;
  animationState.object = this;
}

// Returns null both when nothing is bound and when the bound resource is of another class. Callers
// therefore test the result instead of casting the resource themselves.
TAbsorbableOR* TAbsorbableOE::GetAbsorbableResource() const {
  return resource && resource->IsKindOf(TAbsorbableOR::kClassId) ? static_cast<TAbsorbableOR*>(resource) : nullptr;
}

// Points still at kPointsUnset (-1) count as not alive, so an object that has not yet been
// activated neither deals damage nor offers its task.
bool TAbsorbableOE::IsAlive() const { return enabled && (flags & kFlagActive) && remainingPoints > 0.0f; }

void TAbsorbableOE::SerializeFields(TEStorageStream* stream) {
  TCustomOE::SerializeFields(stream);
  // The remaining points are not written by this method, so an entity whose points are still unset
  // takes them from the resource in Activate.
  stream->SerializeEmbedded(&absorbControl, this, 75);
}

void TAbsorbableOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Triggers", "", kAbsorbableTriggersType, &absorbControl);
}

void TAbsorbableOE::Notify(TENotifyMessage* message) {
  TCustomOE::Notify(message);
  // The base receives the message first, even a null one, and the rebuild then works from whatever
  // the base has updated.
  if (message && message->code == kMessageRefreshFootprint) RebuildNodeList();
}

void TAbsorbableOE::CreateView(TERef& out) { TECreateObject<TAbsorbableOV>(out); }

HRESULT TAbsorbableOE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TCustomOE::BindResource(newResource);
  if (result < 0) return result;
  TAbsorbableOR* r = GetAbsorbableResource();
  // This points into the resource and owns nothing. It is set after the base binding succeeds, so
  // a failed binding leaves the previous pointer untouched.
  animationState.resource = r ? &r->stateAnimations : nullptr;
  return result;
}

void TAbsorbableOE::UnbindResource() {
  // The state is cleared before the base lets go of the resource, because it points into that
  // resource.
  animationState.Clear();
  TCustomOE::UnbindResource();
}

int64_t TAbsorbableOE::GetUpdateInterval() {
  TAbsorbableOR* r = GetAbsorbableResource();
  return r ? r->GetDamageIntervalMicros() : 0;
}

// Runs damage, media and animation in that order, so scripts or damage that change the alive state
// are seen by the media switch in the same update.
void TAbsorbableOE::Update(int64_t time, int64_t elapsed) {
  TCustomOE::Update(time, elapsed);
  TAbsorbableOR* r = GetAbsorbableResource();
  if (!r) return;
  // The damage keeps its own rhythm: the object also updates while its
  // multimedia runs.
  const int64_t interval = r->GetDamageIntervalMicros();
  TKZWorld* world = GetEntityWorld();
  // The first update deals damage at once, because no time has been set yet. With an interval of
  // 2,000,000 and a time of 5,000,000, the next damage is due at 7,000,000; updates in between
  // skip this block.
  if (nextDamageTime == kNoDamageYet || time >= nextDamageTime) {
    // A passive world or a drained object deals no damage, yet the clock below still advances, so
    // missed rounds are not made up later.
    if (world && !(world->GetFlags() & TKZWorld::kFlagPassive) && IsAlive()) DealIntervalDamage();
    // Compares against the room left below the 64-bit maximum instead of adding first, since
    // signed overflow is undefined. A huge interval therefore gives the maximum time.
    nextDamageTime = interval < std::numeric_limits<int64_t>::max() - time ? time + interval
                                                                           : std::numeric_limits<int64_t>::max();
  }
  // Evaluated again after the damage, since dealing it may have changed this object. mediaActive
  // remembers the last choice, so Start and Stop run on a change and not on every update.
  const bool alive = IsAlive();
  if (alive && !mediaActive) {
    mediaActive = 1;
    multimedia.Start(&r->activeMedia, this, 0);
    multimedia.Stop(&r->inactiveMedia, 0);
  } else if (!alive && mediaActive) {
    mediaActive = 0;
    multimedia.Start(&r->inactiveMedia, this, 0);
    multimedia.Stop(&r->activeMedia, 0);
  }
  multimedia.DriveByTimeOf(&r->activeMedia, &r->inactiveMedia, nullptr);
  animationState.Update(time);
  // An interval of 0 updates on every tick (the scheduler unschedules an
  // entity whose interval is 0).
  if (interval == 0) ScheduleNow();
}

void TAbsorbableOE::Activate(TKZWorld* world) {
  TCustomOE::Activate(world);
  // An exact comparison works because Absorb stores 0 or a positive number and so does not produce
  // the -1 marker. A partly drained object that enters a world again keeps its points.
  if (remainingPoints == kPointsUnset)
    if (TAbsorbableOR* r = GetAbsorbableResource()) remainingPoints = static_cast<float>(r->absorbPoints);
  // Read after the base activation, so the world it has set is used. The script manager test
  // prevents attaching the same control twice.
  TKZWorld* in = GetEntityWorld();
  if (in && in->GetScriptManager() && !absorbControl.GetScriptManager())
    TKZScriptControl::Attach(in->GetScriptManager(), &absorbControl, in);
  animationState.Activate();
  RebuildNodeList();
  QueueViewInWorld();
}

void TAbsorbableOE::Deactivate() {
  TCustomOE::Deactivate();
  animationState.Deactivate();
  // Detaching mirrors the attachment in Activate and is skipped if the world had no script manager
  // to attach to.
  if (absorbControl.GetScriptManager()) absorbControl.Detach();
}

void TAbsorbableOE::MarkInitialised() {
  TCustomOE::MarkInitialised();
  TAbsorbableOR* r = GetAbsorbableResource();
  animationState.activationArgument = 1;
  // Without a resource the index is -1 instead of the resource's default state.
  animationState.SetAniState(r ? r->stateAnimations.defaultStateIndex : -1, 1);
}

void TAbsorbableOE::OnTransformChanged() {
  TCustomOE::OnTransformChanged();
  // Interval damage goes by the stored nodes, not by the transform, so without this a moved object
  // would go on hurting its old place.
  RebuildNodeList();
}

// Empties the list first, so an object outside a world is left with no nodes. A failed collection
// empties it again, which discards anything gathered before the failure.
void TAbsorbableOE::RebuildNodeList() {
  nodeList.ReplaceRange(0, nodeList.GetCount(), TKZNodeList());
  if (!GetEntityWorld()) return;
  if (CollectFootprintNodes(&nodeList, nullptr) < 0) nodeList.ReplaceRange(0, nodeList.GetCount(), TKZNodeList());
}

int32_t TAbsorbableOE::DealIntervalDamage() {
  TKZWorld* world = GetEntityWorld();
  TAbsorbableOR* r = GetAbsorbableResource();
  // The node damage routine is supplied by the damage dealer code and may be unset, in which case
  // there are no victims and the result is 0.
  TDamageDealerOE::NodeDamageDealer dealer = TDamageDealerOE::GetNodeDamageDealer();
  if (!world || !r || !dealer) return 0;
  TDamageEvent event;
  // The event must pass through InitDamageEvent before its fields are filled and
  // DestroyDamageEvent afterwards. Any new early return between the two would skip the second
  // call.
  InitDamageEvent(&event);
  event.source = this;
  event.damage.Assign(r->damage);
  const int32_t victims = dealer(nodeList, world, &event);
  DestroyDamageEvent(&event);
  return victims;
}

// Runs the resource's shared script first and then this entity's own trigger. The shared script
// needs an attached script control, while the trigger is executed either way.
void TAbsorbableOE::FireAbsorbEvent(bool last) {
  TAbsorbableOR* r = GetAbsorbableResource();
  TKZScriptData* script = r ? (last ? &r->absorbedScript : &r->absorbScript) : nullptr;
  if (script && script->HasScript() && absorbControl.GetScriptManager())
    absorbControl.RunScript(this, script, last ? "OnAbsorbed" : "OnAbsorb", nullptr);
  const TKZScriptTriggerArgs args{this, nullptr, nullptr};
  (last ? absorbControl.onAbsorbed : absorbControl.onAbsorb).Execute(&args, nullptr);
}

// The points are lowered before any event fires, so scripts see the new value. The last step
// raises both events: 1 point less 1 gives 0, OnAbsorb fires, then OnAbsorbed.
int32_t TAbsorbableOE::Absorb(TKZEntity* /*actor*/, float amount, float* remaining) {
  if (!IsAlive()) return -1;
  // A script may take the object out of the world while it runs.
  TERef self(this);
  const float left = remainingPoints - amount;
  // Stops at 0 when more is asked for than is left: 0.5 less 1 gives -0.5, stored as 0.
  remainingPoints = left > 0.0f ? left : 0.0f;
  // Written before the scripts run, so the caller gets the result of this step even if a script
  // alters the points.
  if (remaining) *remaining = remainingPoints;
  FireAbsorbEvent(false);
  // Reads the member again instead of the local value, so a script that changed the points during
  // OnAbsorb is taken into account.
  if (remainingPoints > 0.0f) return 0;
  FireAbsorbEvent(true);
  TAbsorbableOR* r = GetAbsorbableResource();
  // Fetched after both events, since a script may already have taken the object out. With no
  // world, removal is skipped and the animation branch runs instead.
  TKZWorld* world = GetEntityWorld();
  if (r && r->removeOnAbsorb && world) {
    world->GetEntityManager().GetRoot().RemoveEntity(this);
    return 0;
  }
  animationState.activationArgument = 1;
  animationState.SetAniState(1, 1);
  QueueViewInWorld();
  return 0;
}

// Works out what was taken from the points before and after, not from the request: with 0.5 left
// and 1 asked for, given is 0.5. On refusal given stays 0.
int32_t TAbsorbableOE::GiveTo(TKZEntity* character, float amount, float* given) {
  if (given) *given = 0.0f;
  const float before = remainingPoints;
  float left = 0.0f;
  if (Absorb(character, amount, &left) < 0) return -1;
  if (given) *given = before - left;
  return 0;
}

int32_t TAbsorbableOE::GetAbsorbPoints(float* out) const {
  // On refusal the output is left unwritten, so callers must test the result before using it.
  if (!IsAlive()) return -1;
  if (out) *out = remainingPoints;
  return 0;
}

void TAbsorbableOE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TCustomOE::MarkFootprint(session, request);
  TAbsorbableOR* r = GetAbsorbableResource();
  // A drained object adds nothing beyond the base's marks, so it stops being a hazard or an
  // obstacle for paths.
  if (!session || !r || !IsAlive()) return;
  // The last applied model is remembered, so the footprint settings are applied again when the
  // state's model changes and not on every marking.
  if (r->useStateAnimation && animationState.model && animationState.model != footprintModel) {
    footprintModel = animationState.model;
    footprint.ApplySettings(r->GetFootprintSettings(), footprintModel);
  }
  TKZWorld* world = GetEntityWorld();
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!moves) return;
  TKZMoveNodeList cells;
  for (int32_t i = 0; i < footprint.ownNodes.GetCount(); ++i) {
    TKZCellRef cell;
    // Nodes for which the move system finds no cell are left out. If none remain, the method ends
    // before any marking.
    if (moves->GetCell(footprint.ownNodes[i], &cell)) cells.Add(cell);
  }
  if (cells.GetCount() == 0) return;
  TKZLocalEntity* mover = request.entity;
  if (mover && mover->IsCharacter() && mover->IsKindOf(TLocalEntity::kClassId)) {
    TLifeTrackerE* tracker = static_cast<TLocalEntity*>(mover)->GetOwnLifeTracker();
    // A mover with no life tracker is treated as vulnerable. One that fully resists the damage
    // gets no hazard marks, though the path block below still applies to it.
    if (!tracker || !r->damage.IsFullyResistedBy(tracker->resists)) {
      const TObjectServices& services = GetObjectServices();
      // The hazard test is an optional service. When it is unset or answers no, the cells go to
      // the secondary marking instead.
      if (services.avoidsHazards && services.avoidsHazards(mover))
        session->MarkFootprintNodes(cells, 2);
      else
        session->MarkFootprintNodesSecondary(cells, 2);
    }
  }
  // This depends on neither the mover nor its resistance, so a request without an entity is
  // blocked too.
  if (r->blocksPath) session->MarkFootprintNodes(cells, 0);
}

int32_t TAbsorbableOE::ListInteractions(TEIntList* list) {
  if (!IsAlive()) return -1;
  if (list) list->Add(kTaskKind);
  return 0;
}

int32_t TAbsorbableOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  // The lock-out is tested before the base, so it refuses the base's interactions as well. A query
  // without an asking entity skips this test.
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (TCustomOE::QueryComponentInteraction(query, out) >= 0) return 0;
  TAbsorbableOR* r = GetAbsorbableResource();
  if (!IsAlive() || !r) return -1;
  // The offer is a member because the caller receives a pointer to it. It is valid as long as the
  // entity is, and the next query that reaches this line overwrites it.
  taskOffer = TAbsorbTaskOffer{};
  taskOffer.kind = kTaskKind;
  taskOffer.prioritySet = r->task.priorityLink.GetSet();
  taskOffer.radius = r->task.spawnRadius;
  taskOffer.sweep = r->task.sweepEnabled;
  if (out) out->record = &taskOffer;
  // The record may have been filled even when the result is -1, so callers must go by the return
  // value.
  return taskOffer.prioritySet ? 0 : -1;
}

int32_t TAbsorbableOE::GetCenterLocation(LocationRecord* out) {
  if (!out) return -1;
  out->entity = this;
  out->worldPosition = GetWorldTransform().position;
  out->layerPosition = layerTransform.position;
  return 0;
}

int32_t TAbsorbableOE::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  if (TCustomOE::GetStatusBarInfo(record, player) == 0) return 0;
  if (!record) return -1;
  TAbsorbableOR* r = GetAbsorbableResource();
  const float points = r ? static_cast<float>(r->absorbPoints) : 0.0f;
  // With 5 of 20 points left the bar shows 0.25. Unset points (-1) count as 0, and a total of 0
  // gives a full bar instead of a division by zero.
  record->lifeFraction = points != 0.0f ? AbsorbableNonNegative(remainingPoints) / points : 1.0f;
  return 0;
}

TREModelResource* TAbsorbableOE::GetCollisionModel(int32_t index) {
  TAbsorbableOR* r = GetAbsorbableResource();
  // There is a single collision model, so any index but 0 gets null. A drained object without a
  // disabled model also gives null.
  if (index != 0 || !r) return nullptr;
  return IsAlive() ? r->GetModel() : r->disabledModel;
}

// --- View and image ----------------------------------------------------------------------

void TAbsorbableOV::CreateImage(TERef& out) { TECreateObject<TAbsorbableOI>(out); }

void TAbsorbableOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCustomOV::CopyFromEntity(refresh, entity);
  // The class check guards the cast below, since the parameter is the general entity type.
  if (!entity || !entity->IsKindOf(TAbsorbableOE::kClassId)) return;
  auto* object = static_cast<TAbsorbableOE*>(entity);
  // The answer is stored as a plain flag, so the image can choose its model without asking the
  // entity.
  alive = object->IsAlive() ? 1 : 0;
  animationState.CopyFrom(object->animationState);
}

void TAbsorbableOV::ApplyToImage(int32_t update, TKZImage* image) {
  TCustomOV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TAbsorbableOI::kClassId)) return;
  auto* object = static_cast<TAbsorbableOI*>(image);
  object->alive = alive;
  object->animationState.ApplyFrom(animationState);
}

// Drained comes first and overrides the state animation. A living object whose state has no model
// falls back to the base's choice.
TREModelResource* TAbsorbableOI::GetDrawnModel(TCustomOR* custom) {
  if (!custom || !custom->IsKindOf(TAbsorbableOR::kClassId)) return TCustomOI::GetDrawnModel(custom);
  auto* r = static_cast<TAbsorbableOR*>(custom);
  if (!alive) return r->disabledModel;
  if (r->useStateAnimation && animationState.model) return animationState.model;
  return TCustomOI::GetDrawnModel(custom);
}

TREModelResource* TAbsorbableOI::GetCollisionMesh(int32_t level) {
  if (level != 0 || !resource || !resource->IsKindOf(TAbsorbableOR::kClassId)) return nullptr;
  auto* r = static_cast<TAbsorbableOR*>(resource);
  // Uses the resource's own model even when a state animation model is being drawn, so the drawn
  // and collision shapes can differ.
  return alive ? r->GetModel() : r->disabledModel;
}

bool TAbsorbableOI::GetDistortionCentre(TEVector3* out) const {
  if (!alive || !resource || !resource->IsKindOf(TAbsorbableOR::kClassId)) return false;
  auto* r = static_cast<TAbsorbableOR*>(resource);
  // A size of 0 in either direction switches the effect off.
  if (r->heatDistortionSize[0] == 0.0f || r->heatDistortionSize[1] == 0.0f) return false;
  if (out) {
    *out = transform.position;
    // At height 2 with size Y 1.5 and offset 0.5, the centre lies at 4. A negative offset lowers
    // it.
    out->y += r->heatDistortionSize[1] + r->heatDistortionOffset;
  }
  return true;
}

void TAbsorbableOI::Render(void* argument) {
  TEVector3 centre;
  auto* renderer = static_cast<TRERenderer*>(argument);
  if (renderer && GetDistortionCentre(&centre)) {
    // The cast needs no check of its own, because GetDistortionCentre returned true and that
    // requires a resource of this class.
    auto* r = static_cast<TAbsorbableOR*>(resource);
    const float at[3] = {centre.x, centre.y, centre.z};
    AddDistortionParticle(at, &renderer->distortion, r->heatDistortionSize);
  }
  TCustomOI::Render(argument);
}

// Covers the resource and the entity; the view, image and script control are registered by the
// function below, so the full set takes both calls.
void RegisterAbsorbableClasses() {
  RegisterObjectClass<TAbsorbableOR>();
  RegisterObjectClass<TAbsorbableOE>();
}

void RegisterAbsorbableSupportClasses() {
  RegisterObjectClass<TAbsorbableOV>();
  RegisterObjectClass<TAbsorbableOI>();
  RegisterObjectClass<TAbsorbableOSC>();
}
