/*
 * Builds markers on the custom object by routing the entity's collision, bounds, pause and
 * visibility answers through two virtual questions: whether it has physical presence and whether
 * it is hidden. Data for drawing flows one way, from entity to view to image. Guard markers add a
 * task whose priority link, resolved with the resource's other links, decides both whether the
 * marker is hidden and whether a query for it succeeds. The entity's player reference then gates
 * queries and assignments by other players.
 */
#include "game/Objects/MarkerObjects.h"

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/ObjectServices.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kMarkerWorldFlag = 0x8;
constexpr int32_t kUnsetSizeClass = 3;
constexpr int32_t kNoPresenceVisibilityMode = 2;

}  // namespace

HRESULT TMarkerObjectR::CreateEntity(TERef& out) {
  TECreateObject<TMarkerObjectE>(out);
  return out ? S_OK : E_FAIL;
}

void TMarkerObjectE::CreateView(TERef& out) { TECreateObject<TMarkerObjectV>(out); }

uint32_t TMarkerObjectE::GetPresenceFlags() {
  return IsHiddenMarker() ? kPresencePlaced : (kPresencePlaced | kPresenceView);
}

int32_t TMarkerObjectE::GetSizeClass() {
  return visibilityRange == kVisibilityRangeUnset ? kUnsetSizeClass : visibilityRange;
}

// Without presence the callback is never called and the result is 0, so a caller sees a completed
// visit with no parts rather than an error.
int32_t TMarkerObjectE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return HasPhysicalPresence() ? TCustomOE::ForEachCollisionPart(callback, frame, user) : 0;
}

// The sphere is zeroed even though the call fails, so a caller that ignores the -1 still reads
// defined values. A null out only asks for the result.
int32_t TMarkerObjectE::GetBoundingSphere(TRESphere* out) {
  if (HasPhysicalPresence()) return TCustomOE::GetBoundingSphere(out);
  if (out) *out = {{0.0f, 0.0f, 0.0f}, 0.0f};
  return -1;
}

// Clearing the error tells the caller that false means no contact, not a failed test.
bool TMarkerObjectE::IntersectsSphere(const TRESphere& sphere, int32_t* error) {
  if (HasPhysicalPresence()) return TCustomOE::IntersectsSphere(sphere, error);
  if (error) *error = 0;
  return false;
}

int32_t TMarkerObjectE::IsNotPaused(uint32_t /*filter*/) {
  return HasPhysicalPresence() && (flags & kFlagPaused) == 0 ? 1 : 0;
}

int32_t TMarkerObjectE::GetPlayerVisibilityMode() {
  return HasPhysicalPresence() ? TCustomOE::GetPlayerVisibilityMode() : kNoPresenceVisibilityMode;
}

void TMarkerObjectV::CreateImage(TERef& out) { TECreateObject<TMarkerObjectI>(out); }

// Leaves the flag at 0 for a null entity or one outside a world, so a value from an earlier copy
// does not linger.
void TMarkerObjectV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCustomOV::CopyFromEntity(refresh, entity);
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  worldFlag = world && (world->GetFlags() & kMarkerWorldFlag) ? 1 : 0;
}

void TMarkerObjectV::ApplyToImage(int32_t update, TKZImage* image) {
  TCustomOV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TMarkerObjectI::kClassId)) static_cast<TMarkerObjectI*>(image)->worldFlag = worldFlag;
}

// Both bits must be set: state flags 0x4 mask to 0x4 and fail, while 0x1C masks to 0x14 and
// passes. Outside a scene the answer is false.
bool TMarkerObjectI::AreMarkersShown() {
  const TKZScene* scene = inScene;
  return scene && (scene->stateFlags & kMarkerDisplayFlags) == kMarkerDisplayFlags;
}

void TMarkerObjectI::Render(void* argument) {
  if (AreMarkersShown()) TCustomOI::Render(argument);
}

void RegisterMarkerObjectClasses() {
  RegisterObjectClass<TMarkerObjectV>();
  RegisterObjectClass<TMarkerObjectI>();
  RegisterObjectClass<TGuardMarkerOV>();
  RegisterObjectClass<TGuardMarkerOI>();
}

// --- Guard markers -----------------------------------------------------------------------

namespace {

// Gives null when the resource has no library or its manager is of another type. The resource
// itself must not be null.
TSystemResourcePack* SystemPackOfResource(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return game ? game->GetSystemPack() : nullptr;
}

}  // namespace

void TGuardMarkerOR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&task, this, 90);
}

void TGuardMarkerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Task", "Set how minions are assigned to the flag", kPropertyTypeObject, &task);
}

// A missing system pack leaves the link as it was and is not reported, since the result is the
// base's alone. The marker then shows the lack of a set by being hidden.
HRESULT TGuardMarkerOR::ResolveLinks() {
  if (TSystemResourcePack* pack = SystemPackOfResource(this))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  return TMarkerObjectR::ResolveLinks();
}

HRESULT TGuardMarkerOR::ReleaseLinks() {
  task.priorityLink.Resolve(nullptr);
  return TMarkerObjectR::ReleaseLinks();
}

HRESULT TGuardMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TGuardMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

TGuardMarkerOE::~TGuardMarkerOE() { player = nullptr; }

TGuardMarkerOR* TGuardMarkerOE::GetGuardResource() const {
  return resource && resource->IsKindOf(TGuardMarkerOR::kClassId) ? static_cast<TGuardMarkerOR*>(resource) : nullptr;
}

void TGuardMarkerOE::CreateView(TERef& out) { TECreateObject<TGuardMarkerOV>(out); }

void TGuardMarkerOE::Deactivate() {
  player = nullptr;
  TMarkerObjectE::Deactivate();
}

// The first two arguments are ignored. The out pointer is written on failure too, with null.
int32_t TGuardMarkerOE::GetTaskPrioritySet(TEObject*, TEObject*, TTargetPrioritySet** out) {
  TGuardMarkerOR* guard = GetGuardResource();
  TTargetPrioritySet* set = guard ? guard->task.priorityLink.GetSet() : nullptr;
  if (out) *out = set;
  return set ? 0 : -1;
}

bool TGuardMarkerOE::IsHiddenMarker() { return GetTaskPrioritySet(nullptr, nullptr, nullptr) < 0; }

// A claimed marker refuses before touching the offer or the match, also when no asking player can
// be found. Otherwise the record points at this entity's own member, so it lasts no longer than
// the marker and the next accepted query overwrites it.
int32_t TGuardMarkerOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  if (player) {
    const TObjectServices& services = GetObjectServices();
    TKZEntity* asking = query ? query->asking : nullptr;
    TKZEntity* owner = asking && services.playerOf ? services.playerOf(asking) : nullptr;
    if (player.Get() != owner) return -1;
  }
  TGuardMarkerOR* guard = GetGuardResource();
  // Starting from a fresh offer keeps an earlier query's set, radius and sweep from surviving when
  // the guard resource is absent.
  offer = TGuardMarkerOffer{};
  offer.kind = kGuardKind;
  if (guard) {
    offer.prioritySet = guard->task.priorityLink.GetSet();
    offer.spawnRadius = guard->task.spawnRadius;
    offer.sweepEnabled = guard->task.sweepEnabled;
  }
  if (out) out->record = &offer;
  return offer.prioritySet ? 0 : -1;
}

int32_t TGuardMarkerOE::ListInteractionTypes(TLocalEntity*, TEIntList* kinds) {
  if (kinds) kinds->Add(kGuardKind);
  return 0;
}

// An unclaimed marker accepts a minion of any owner, even none. This call leaves the claim itself
// unchanged and returns false when no assignment service is installed.
bool TGuardMarkerOE::AssignGuard(TKZEntity* minion, bool keep) {
  if (!minion) return false;
  const TObjectServices& services = GetObjectServices();
  TKZEntity* owner = services.playerOf ? services.playerOf(minion) : nullptr;
  if (player && player.Get() != owner) return false;
  return services.assignGuard && services.assignGuard(this, minion, keep);
}

void TGuardMarkerOV::CreateImage(TERef& out) { TECreateObject<TGuardMarkerOI>(out); }
