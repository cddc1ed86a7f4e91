/*
 * Runs barrier markers: area markers that also block path searches for the entities a second
 * filter accepts, and that show a warning state while accepted entities are inside a separate
 * warning sphere. UpdateArea places that sphere, its region reports to WarningEnter and
 * WarningLeave, and the count they keep picks the animation state. MarkFootprint turns the
 * object's own footprint and the barrier footprint into move cells for the path search. The mount
 * and possess variants swap the filter kinds on activation and end a rider's mounting or a
 * leader's possession before the normal enter event runs. State and sphere then pass from entity
 * to view to image.
 */
#include "game/Objects/Areas/BarrierMarkers.h"

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "game/Objects/ObjectServices.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kBarrierFloatType = 0x400201;
constexpr uint32_t kBarrierMinionClassId = 0x464026;
const char* const kWarningRadiusText = "Size of the Warning sphere for this object";
const char* const kStateAnimationsText =
    "0=Disabled, 1=Enabled, 2=Warning, (Obelisk) 3=Activated, 4=Possessed, 5=Deactivated, 6=Depossessed";

// "WarningRadius": a set value below 0 stores 0, then `after` runs.
template <class F>
void WarningRadiusProperty(TEPropertyAnswer& answer, float* field, F after) {
  if (!answer.Declare("WarningRadius", kWarningRadiusText, kBarrierFloatType)) return;
  if (answer.IsGet()) {
    uintptr_t word = 0;
    // Only the float's bytes are copied, so the word is zeroed first; otherwise its remaining
    // bytes would be indeterminate.
    __builtin_memcpy(&word, field, sizeof(float));
    answer.SetWord(word);
  } else {
    const uintptr_t word = answer.Word();
    float v;
    __builtin_memcpy(&v, &word, sizeof v);
    *field = TAreaWatch::NonNegative(v);
    // Runs after the store because the entity's callback rebuilds the warning sphere from this
    // very field.
    after();
  }
  answer.Answered();
}

TEResourceManager* BarrierResourceManager(TEResource* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  return library ? library->GetManager() : nullptr;
}

// The nodes of the footprint as move-system cells.
bool BarrierCells(TKZWorld* world, TOFootprint& footprint, TKZMoveNodeList* cells) {
  // Without a world or a move system the result is false, which MarkFootprint takes as nothing to
  // mark.
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!moves) return false;
  TKZNodeList nodes;
  if (footprint.CollectNodes(&nodes, 0) < 0) return false;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    // Nodes that have no move cell are skipped; if none has one, the list stays empty and the
    // function returns false.
    if (moves->GetCell(nodes[i], &cell)) cells->Add(cell);
  }
  return cells->GetCount() > 0;
}

}  // namespace

// --- Warning region and animation state --------------------------------------------------

bool TBarrierAreaMarkerRegion::Overlaps(const TKZERegionSphere& sphere) {
  if (!barrier || sphere.IsNone()) return false;
  const TEVector3& c = barrier->warningSphere.centre;
  const float dx = sphere.centre.x - c.x, dy = sphere.centre.y - c.y, dz = sphere.centre.z - c.z;
  const float reach = barrier->warningSphere.radius + sphere.radius;
  // Comparing squares avoids a square root, and touching counts as overlap. With a warning radius
  // of 20 and an entity radius of 5, reach is 25, so centres exactly 25 apart give 625 >= 625 and
  // overlap.
  return reach * reach >= dx * dx + dy * dy + dz * dz;
}

void TBarrierAreaMarkerRegion::OnEnter(TKZEntity* entity) {
  if (barrier) barrier->WarningEnter(entity);
}

void TBarrierAreaMarkerRegion::OnLeave(TKZEntity* entity) {
  if (barrier) barrier->WarningLeave(entity);
}

TREModelResource* TBarrierAreaMarkerOEAnimationState::GetDefaultModel() {
  TCustomOR* custom = barrier ? barrier->GetCustomResource() : nullptr;
  return custom ? custom->GetModel() : nullptr;
}

// --- Resources ---------------------------------------------------------------------------

void TBarrierAreaMarkerOR::SerializeFields(TEStorageStream* stream) {
  TAreaMarkerOR::SerializeFields(stream);
  stream->SerializeEmbedded(&stateAnimations, this, 90);
  stream->SerializeFloatDefault(warningRadius, 20.0f, 91);
  // Clamped after serializing, so a negative radius read from a stream becomes 0, the same rule
  // the property applies.
  warningRadius = TAreaWatch::NonNegative(warningRadius);
}

void TBarrierAreaMarkerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAreaMarkerOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("State Animations", kStateAnimationsText, &stateAnimations);
  // Nothing to run afterwards: the resource has no area of its own, and entities take the radius
  // from it in OnSpawned and MarkInitialised.
  WarningRadiusProperty(answer, &warningRadius, [] {});
}

HRESULT TBarrierAreaMarkerOR::ResolveLinks() {
  const HRESULT result = TAreaMarkerOR::ResolveLinks();
  // If the base class fails, the state animations are left unresolved and its error goes to the
  // caller.
  if (result < 0) return result;
  return stateAnimations.ResolveLinks(this, BarrierResourceManager(this), GetLibrary());
}

HRESULT TBarrierAreaMarkerOR::ReleaseLinks() {
  // Released before the base links, the reverse of the order in ResolveLinks.
  stateAnimations.ReleaseLinks();
  return TAreaMarkerOR::ReleaseLinks();
}

HRESULT TBarrierAreaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TBarrierAreaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

HRESULT TMountBarrierOR::CreateEntity(TERef& out) {
  TECreateObject<TMountBarrierOE>(out);
  return out ? S_OK : E_FAIL;
}

HRESULT TPossessBarrierOR::CreateEntity(TERef& out) {
  TECreateObject<TPossessBarrierOE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Barrier -----------------------------------------------------------------------------

TBarrierAreaMarkerOE::TBarrierAreaMarkerOE() {
  // The barrier footprint keeps its own cells for the path searches; it
  // registers no field entries, which would replace those of the object's
  // own footprint (the node manager keeps one set per owner).
  barrierFootprint.flags |= TOFootprint::kOwnCells | TOFootprint::kNoRegister;
  footprint.flags |= TOFootprint::kOwnCells;
  // The region and the animation state reach the marker through these back pointers; with a null
  // barrier the region overlaps nothing and reports nothing.
  warningRegion.barrier = this;
  animationState.owner = this;
  animationState.barrier = this;
}

TBarrierAreaMarkerOE::~TBarrierAreaMarkerOE() {
  // The region is a member of this object, so it has to leave the region manager before its memory
  // goes.
  if (warningRegion.owner) warningRegion.owner->RemoveRegion(&warningRegion);
  warningRegion.barrier = nullptr;
}

TBarrierAreaMarkerOR* TBarrierAreaMarkerOE::GetBarrierResource() const {
  // The class is checked before the cast, so a missing resource or one of another class gives
  // null. Callers must handle that.
  return resource && resource->IsKindOf(TBarrierAreaMarkerOR::kClassId) ? static_cast<TBarrierAreaMarkerOR*>(resource)
                                                                        : nullptr;
}

void TBarrierAreaMarkerOE::SerializeFields(TEStorageStream* stream) {
  TAreaMarkerOE::SerializeFields(stream);
  stream->SerializeFloatDefault(warningRadius, 20.0f, 90);
  warningRadius = TAreaWatch::NonNegative(warningRadius);
}

void TBarrierAreaMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAreaMarkerOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // An edited radius takes effect at once, since UpdateArea rebuilds the warning sphere and moves
  // its region.
  WarningRadiusProperty(answer, &warningRadius, [this] { UpdateArea(); });
}

void TBarrierAreaMarkerOE::CreateView(TERef& out) { TECreateObject<TBarrierAreaMarkerOV>(out); }

void TBarrierAreaMarkerOE::OnSpawned() {
  TAreaMarkerOE::OnSpawned();
  if (TBarrierAreaMarkerOR* r = GetBarrierResource()) warningRadius = r->warningRadius;
}

HRESULT TBarrierAreaMarkerOE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TAreaMarkerOE::BindResource(newResource);
  if (result < 0) return result;
  TBarrierAreaMarkerOR* r = GetBarrierResource();
  // This points into the resource and is no copy, so it may not outlive the binding. A resource
  // that is not a barrier's leaves it null.
  animationState.resource = r ? &r->stateAnimations : nullptr;
  animationState.model = nullptr;
  return result;
}

void TBarrierAreaMarkerOE::UnbindResource() {
  // Cleared before the base class lets the resource go, because the animation state points at data
  // inside it.
  animationState.Clear();
  TAreaMarkerOE::UnbindResource();
}

void TBarrierAreaMarkerOE::Update(int64_t time, int64_t elapsed) {
  TAreaMarkerOE::Update(time, elapsed);
  animationState.Update(time);
}

void TBarrierAreaMarkerOE::Activate(TKZWorld* world) {
  TAreaMarkerOE::Activate(world);
  // The area exists only now: the warning sphere and the barrier footprint
  // follow it.
  UpdateArea();
  barrierFootprint.flags |= TOFootprint::kRegistered;
  barrierFootprint.owner = this;
  // Has to follow UpdateArea: it copies the area's radius or box extents into the barrier
  // footprint, which would otherwise keep an outdated shape.
  RefreshModel();
  barrierFootprint.Update();
  animationState.Activate();
  // The owner test keeps the region from being added twice if it already belongs to a manager.
  if (manager && !warningRegion.owner) manager->GetRegionManager().AddRegion(&warningRegion);
  RefreshEnabledState();
}

void TBarrierAreaMarkerOE::Deactivate() {
  TAreaMarkerOE::Deactivate();
  animationState.Deactivate();
  // Unregistered while the owner is still set; the owner pointer is cleared only afterwards.
  if (barrierFootprint.IsRegistered()) barrierFootprint.Unregister();
  barrierFootprint.owner = nullptr;
}

void TBarrierAreaMarkerOE::MarkInitialised() {
  TAreaMarkerOE::MarkInitialised();
  TBarrierAreaMarkerOR* r = GetBarrierResource();
  animationState.activationArgument = 1;
  if (r) animationState.SetAniState(r->stateAnimations.defaultStateIndex, 1);
  // The resource's radius replaces the one the entity held. The warning sphere itself follows at
  // the next UpdateArea.
  if (r) warningRadius = r->warningRadius;
}

void TBarrierAreaMarkerOE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TAreaMarkerOE::MarkFootprint(session, request);
  if (!session) return;
  TKZWorld* in = GetEntityWorld();
  // While the marker is enabled, the object's own footprint is marked for every request, whoever
  // is moving. The barrier footprint below depends on the mover.
  if (enabled) {
    TKZMoveNodeList own;
    if (BarrierCells(in, footprint, &own)) session->MarkFootprintNodes(own, 0);
  }
  TKZLocalEntity* mover = request.entity;
  // A request without an entity cannot be filtered, so the barrier cells are left out of it.
  if (!mover || !blockingFilter.Accepts(mover)) return;
  TKZMoveNodeList cells;
  if (!BarrierCells(in, barrierFootprint, &cells)) return;
  const TObjectServices& services = GetObjectServices();
  // The service is optional; when it is not installed, no mover counts as avoiding hazards.
  const bool avoids = services.avoidsHazards && services.avoidsHazards(mover);
  // Only a character that does not avoid hazards gets the secondary marking, and only at a mount
  // barrier. A hazard-avoiding character there, a non-character, or any mover at another barrier
  // gets the ordinary marking.
  if (IsMountBarrier() && mover->IsCharacter() && !avoids)
    session->MarkFootprintNodesSecondary(cells, 0);
  else
    session->MarkFootprintNodes(cells, 0);
}

void TBarrierAreaMarkerOE::OnEnabled() {
  TAreaMarkerOE::OnEnabled();
  // WarningEnter counts entities even while the marker is disabled. If two came in meanwhile,
  // warningCount is 2 and enabling goes straight to the warning state.
  SetState(warningCount <= 0 ? TBarrierAreaMarkerOR::kStateEnabled : TBarrierAreaMarkerOR::kStateWarning);
}

void TBarrierAreaMarkerOE::OnDisabled() {
  TAreaMarkerOE::OnDisabled();
  SetState(TBarrierAreaMarkerOR::kStateDisabled);
}

int32_t TBarrierAreaMarkerOE::GetSignificance(int32_t* out) {
  const TAnimationStateData* state = animationState.GetCurrentState();
  // An override of 0 means the state has none, and the base class then decides.
  if (state && state->significanceOverride != 0) {
    if (out) *out = state->significanceOverride;
    return 0;
  }
  return TAreaMarkerOE::GetSignificance(out);
}

void TBarrierAreaMarkerOE::RefreshModel() {
  TCustomOR* custom = GetCustomResource();
  if (custom && custom->GetModel()) TAreaMarkerOE::RefreshModel();
  TOFootprint& f = barrierFootprint;
  // The raised depth brackets the field changes. The closing Update runs only when the depth is
  // back at 0, so a call nested in an outer batch leaves that last update to the outer one.
  ++f.batchDepth;
  if (area.kind == TAreaWatch::kBoxTurnedByAngle || area.kind == TAreaWatch::kBoxTurnedWithMarker) {
    // Radius and box extents exclude each other: a box area sets the radius to 0, and a sphere
    // area of radius 10 sets the radius to 10 and the extents to 0.
    if (f.shapeRadius != 0.0f) {
      f.shapeRadius = 0.0f;
      f.Update();
    }
    f.boxHalfExtents = {area.box.extents[0], area.box.extents[1], area.box.extents[2]};
    f.Update();
  } else {
    if (f.shapeRadius != area.radius) {
      f.shapeRadius = area.radius;
      f.Update();
    }
    f.boxHalfExtents = {0.0f, 0.0f, 0.0f};
    f.Update();
  }
  if (f.shapeCollider) {
    f.shapeCollider = nullptr;
    f.Update();
  }
  if (--f.batchDepth == 0) f.Update();
}

void TBarrierAreaMarkerOE::UpdateArea() {
  TAreaMarkerOE::UpdateArea();
  TEMatrix4x4 m;
  const TKZTransform at = GetWorldTransform();
  MatrixFromQuaternionTranslation(at.rotation, at.position, &m);
  // The offset is in the marker's own space and turns with it. An unrotated marker at (100, 0, 0)
  // with offset (5, 0, 0) puts the centre at (105, 0, 0).
  TransformPoint(m, area.offset, &warningSphere.centre);
  warningSphere.radius = warningRadius;
  // Overlaps tests warningSphere while the tree works from bounds, so both must change together. A
  // region not yet in a tree just keeps the new bounds.
  warningRegion.bounds = warningSphere;
  if (warningRegion.tree) warningRegion.tree->UpdateRegion(&warningRegion);
}

void TBarrierAreaMarkerOE::RemoveArea() {
  TAreaMarkerOE::RemoveArea();
  if (warningRegion.owner) warningRegion.owner->RemoveRegion(&warningRegion);
}

void TBarrierAreaMarkerOE::SetState(int32_t index) {
  animationState.SetAniState(index, 1);
  // Queues the view so that CopyFromEntity can carry the new state on; without a view only the
  // entity's state changes.
  if (view) QueueEntityView();
}

void TBarrierAreaMarkerOE::EnterWarningState() { SetState(TBarrierAreaMarkerOR::kStateWarning); }
void TBarrierAreaMarkerOE::LeaveWarningState() { SetState(TBarrierAreaMarkerOR::kStateEnabled); }

void TBarrierAreaMarkerOE::RefreshEnabledState() {
  // Looks at the enabled flag alone, whereas OnEnabled also considers the warning count.
  SetState(enabled ? TBarrierAreaMarkerOR::kStateEnabled : TBarrierAreaMarkerOR::kStateDisabled);
}

void TBarrierAreaMarkerOE::WarningEnter(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  if (!area.PassesFilter(entity) || (in && in->IsPassive())) return;
  // Counted before the enabled test, so the number stays right for a later OnEnabled.
  ++warningCount;
  if (IsEnabledForWarning()) EnterWarningState();
}

void TBarrierAreaMarkerOE::WarningLeave(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  if (!area.PassesFilter(entity) || (in && in->IsPassive())) return;
  // Never drops below 0, even for a leave whose enter was not counted. With two entities inside,
  // the first leave gives 1 and keeps the warning; the second gives 0 and returns to the enabled
  // state.
  if (warningCount > 0) --warningCount;
  if (warningCount == 0 && IsEnabledForWarning()) LeaveWarningState();
}

// --- Mount and possess barriers ------------------------------------------------------------

void TMountBarrierOE::Activate(TKZWorld* world) {
  TBarrierAreaMarkerOE::Activate(world);
  // This filter decides both the area's events and the warning count, while blockingFilter decides
  // whose paths are blocked. Both are set again on each activation.
  ReplaceFilterKinds(&area.filter, TEntityFilter::kMountedCharacter);
  ReplaceFilterKinds(&blockingFilter, TEntityFilter::kMountedCharacter);
}

void TMountBarrierOE::OnEntityEnter(TKZEntity* entity) {
  const TEntityFilterServices& filters = GetEntityFilterServices();
  const TObjectServices& services = GetObjectServices();
  if (entity && entity->IsKindOf(kBarrierMinionClassId) && filters.isRidingMount && filters.isRidingMount(entity) &&
      services.dismount) {
    // Holds a reference to the entity for the length of the dismount call. The base event below
    // runs whether or not anyone was dismounted.
    TERef held(entity);
    services.dismount(entity);
  }
  TBarrierAreaMarkerOE::OnEntityEnter(entity);
}

void TPossessBarrierOE::Activate(TKZWorld* world) {
  TBarrierAreaMarkerOE::Activate(world);
  ReplaceFilterKinds(&area.filter, TEntityFilter::kPossessed);
  // Here the two filters differ: the area reacts to one kind, while path blocking uses the group
  // kind.
  ReplaceFilterKinds(&blockingFilter, TEntityFilter::kPossessGroup);
}

void TPossessBarrierOE::OnEntityEnter(TKZEntity* entity) {
  const TEntityFilterServices& filters = GetEntityFilterServices();
  const TObjectServices& services = GetObjectServices();
  if (entity && entity->IsKindOf(kBarrierMinionClassId) && filters.getGroup && filters.getGroupLeader &&
      services.endPossession) {
    TKZEntity* group = filters.getGroup(entity);
    // Only the leader of its group ends the possession; other members go straight on to the base
    // event.
    if (group && filters.getGroupLeader(group) == entity) {
      TERef held(entity);
      services.endPossession(entity);
    }
  }
  TBarrierAreaMarkerOE::OnEntityEnter(entity);
}

// --- View and image ----------------------------------------------------------------------

void TBarrierAreaMarkerOV::CreateImage(TERef& out) { TECreateObject<TBarrierAreaMarkerOI>(out); }

void TBarrierAreaMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TAreaMarkerOV::CopyFromEntity(refresh, entity);
  if (entity && entity->IsKindOf(TBarrierAreaMarkerOE::kClassId)) {
    auto* barrier = static_cast<TBarrierAreaMarkerOE*>(entity);
    // The view takes its own copy of state and sphere, and ApplyToImage later hands that copy to
    // the image without going back to the entity.
    animationState.CopyFrom(barrier->animationState);
    warningSphere = barrier->warningSphere;
  }
}

void TBarrierAreaMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TAreaMarkerOV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TBarrierAreaMarkerOI::kClassId)) {
    auto* barrier = static_cast<TBarrierAreaMarkerOI*>(image);
    barrier->animationState.ApplyFrom(animationState);
    barrier->warningSphere = warningSphere;
  }
}

// Calls the custom object's drawing directly, bypassing any Render of the marker image classes in
// between.
void TBarrierAreaMarkerOI::Render(void* argument) { TCustomOI::Render(argument); }

// --- Registration ------------------------------------------------------------------------

void RegisterBarrierMarkerSupportClasses() {
  // Registers the view and image only; the resource and entity classes are added by
  // RegisterBarrierMarkerClasses, which calls this function last.
  RegisterObjectClass<TBarrierAreaMarkerOV>();
  RegisterObjectClass<TBarrierAreaMarkerOI>();
}

void RegisterBarrierMarkerClasses() {
  RegisterObjectClass<TBarrierAreaMarkerOR>();
  RegisterObjectClass<TBarrierAreaMarkerOE>();
  RegisterObjectClass<TMountBarrierOR>();
  RegisterObjectClass<TMountBarrierOE>();
  RegisterObjectClass<TPossessBarrierOR>();
  RegisterObjectClass<TPossessBarrierOE>();
  RegisterBarrierMarkerSupportClasses();
}
