/*
 * Carries a tower object from its saved settings to its window and script events. The resource
 * creates the entity, the entity its view and the view its image. Activation attaches the script
 * control and registers the sphere, and deactivation undoes both. A use either queues the opening
 * behind a camera sequence or opens at once, and the window's replies come back through
 * HandleTowerEvent. These paths share the open flag and the last player. The game services are
 * function pointers tested before each call, so an unset one skips its step.
 */
#include "game/Objects/States/TowerObject.h"

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/ObjectServices.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTowerReading = 0x1;
constexpr uint32_t kTowerKindType = 0x460048;
constexpr uint32_t kTowerLocalizedType = 0x400215;
constexpr uint32_t kTowerEmbeddedType = 0x400203;
constexpr uint32_t kTowerAnimationType = 0x410801;
constexpr uint32_t kTowerEntityLinkType = 0x40000a8;
constexpr uint32_t kTowerTriggersType = 0x400a006;
// The location kind a window's location choice is stored as.
constexpr int32_t kChosenLocationKind = 2;

// The library's manager comes first; the resource's owner counts only when there is none and the
// owner is itself a manager. The result may be null, which ResolveLinks has to allow for.
TEResourceManager* ManagerOfTower(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// A NaN fails the comparison too, so it becomes 0 like a negative value.
float TowerNonNegative(float value) { return value > 0.0f ? value : 0.0f; }

}  // namespace

// --- Script control ----------------------------------------------------------------------

TTowerOSC::TTowerOSC()
    : onOpen(this, "OnOpen"),
      onClose(this, "OnClose"),
      onAutoActivate(this, "OnAutoActivate"),
      onAutoDeactivate(this, "OnAutoDeactivate"),
      onSelect(this, "OnSelect"),
      onUse(this, "OnUse"),
      onUseFailure(this, "OnUseFailure") {
  // This order is the listing order of the triggers. It differs from the save ids, where onClose
  // has 30 and onOpen 31, so neither order can be derived from the other.
  for (TKZScriptTrigger* trigger : {&onOpen, &onClose, &onAutoActivate, &onAutoDeactivate, &onSelect, &onUse,
                                    &onUseFailure})
    AddTrigger(trigger);
}

TTowerOSC::~TTowerOSC() {
  // The triggers are members of this control. It leaves the script manager first, then takes them
  // off the base's list, so that the list holds no pointers to destroyed members when the base
  // destructor runs.
  if (GetScriptManager()) Detach();
  for (TKZScriptTrigger* trigger : {&onOpen, &onClose, &onAutoActivate, &onAutoDeactivate, &onSelect, &onUse,
                                    &onUseFailure})
    GetTriggers().Remove(trigger);
}

void TTowerOSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  // The id ties the saved data to its trigger. Swapping two ids would load the scripts of one
  // event into another.
  stream->SerializeEmbedded(&onClose, this, 30);
  stream->SerializeEmbedded(&onOpen, this, 31);
  stream->SerializeEmbedded(&onAutoActivate, this, 32);
  stream->SerializeEmbedded(&onAutoDeactivate, this, 33);
  stream->SerializeEmbedded(&onSelect, this, 34);
  stream->SerializeEmbedded(&onUse, this, 35);
  stream->SerializeEmbedded(&onUseFailure, this, 36);
}

void TTowerOSC::CreateInstance(TERef& out) { CreateOwnedObject<TTowerOSC>(out); }

// --- Resource ----------------------------------------------------------------------------

TTowerOR::TTowerOR() = default;

void TTowerOR::SerializeFields(TEStorageStream* stream) {
  TCustomOR::SerializeFields(stream);
  stream->SerializeIntDefault(kind, 0, 70);
  stream->SerializeString(description, 71);
  stream->SerializeEmbedded(&localizedDescription, this, 75);
  stream->SerializeIntDefault(bonusValue, 0, 72);
  stream->SerializeEmbedded(&task, this, 73);
  stream->SerializeFloatDefault(autoActivationRadius, 0.0f, 74);
  stream->SerializeEmbedded(&idleAnimation, this, 76);
  stream->SerializeByteDefault(randomizeAnimationStart, 1, 77);
  // Cleaned up on reading only: a stored radius of -2.5 becomes 0, which means no sphere, and a
  // stored flag byte of 7 becomes 1.
  if (stream->GetMode() & kTowerReading) {
    autoActivationRadius = TowerNonNegative(autoActivationRadius);
    randomizeAnimationStart = randomizeAnimationStart ? 1 : 0;
  }
}

void TTowerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", kTowerKindType, &kind);
  answer.Text("Description", "", &description);
  answer.Member("Description (localized)", "", kTowerLocalizedType, &localizedDescription);
  answer.Int("Bonus Value", "", &bonusValue);
  answer.Member("Task", "", kTowerEmbeddedType, &task);
  answer.NonNegativeFloat("Auto activation radius",
                          "If above 0, this object will automatically activate when an avatar enters a sphere "
                          "around the object with this radius.",
                          &autoActivationRadius);
  answer.Member("Animation", "An idle animation.", kTowerAnimationType, &idleAnimation);
  answer.Bool("Randomize Animation Start",
              "If set to true then the idle animation start position will be randomized.",
              &randomizeAnimationStart);
}

HRESULT TTowerOR::ResolveLinks() {
  const HRESULT result = TCustomOR::ResolveLinks();
  TEResourceManager* manager = ManagerOfTower(this);
  // The cast gives null for a null manager or one of another class. The priority link is then left
  // unresolved, and QueryComponentInteraction refuses the use task as long as the link has no set.
  auto* game = dynamic_cast<TResourceManager*>(manager);
  if (TSystemResourcePack* pack = game ? game->GetSystemPack() : nullptr)
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  // Without a dictionary of its own the text takes the game's default one.
  localizedDescription.Translate();
  const HRESULT animation = idleAnimation.Attach(this, manager, nullptr);
  // The animation is attached even when the base has failed, but the base's error is the one
  // returned. With the base at S_OK and the animation at E_FAIL the answer is E_FAIL.
  return result < 0 ? result : animation;
}

HRESULT TTowerOR::ReleaseLinks() {
  // Undone in the reverse order of ResolveLinks: the object's own links first, the base's last.
  task.priorityLink.Resolve(nullptr);
  idleAnimation.Detach();
  return TCustomOR::ReleaseLinks();
}

HRESULT TTowerOR::CreateEntity(TERef& out) {
  TECreateObject<TTowerOE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Links and region --------------------------------------------------------------------


void TTowerRegion::OnEnter(TKZEntity* entity) {
  if (tower) tower->OnRegionEnter(entity);
}

void TTowerRegion::OnLeave(TKZEntity* entity) {
  if (tower) tower->OnRegionLeave(entity);
}

// --- Entity ------------------------------------------------------------------------------

TTowerOE::TTowerOE() {
  footprint.flags |= TOFootprint::kOwnCells;
  region.tower = this;
}

TTowerOE::~TTowerOE() {
  // The region is a member, so the region manager must let go of it before it is destroyed.
  // Clearing its tower pointer then makes OnEnter and OnLeave do nothing.
  if (region.owner) region.owner->RemoveRegion(&region);
  region.tower = nullptr;
  cameraSequence.target.ReleaseRef();
}

// Null without a resource or when it is of another class, so callers test the result before
// reading settings.
TTowerOR* TTowerOE::GetTowerResource() const {
  return resource && resource->IsKindOf(TTowerOR::kClassId) ? static_cast<TTowerOR*>(resource) : nullptr;
}

void TTowerOE::SerializeFields(TEStorageStream* stream) {
  TCustomOE::SerializeFields(stream);
  stream->SerializeEmbedded(&cameraSequence, this, 60);
  stream->SerializeEmbedded(&towerControl, this, 61);
}

void TTowerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Activation camera sequence", "Camera sequence that will start when the object is activated.",
                kTowerEntityLinkType, &cameraSequence);
  answer.Member("Script Triggers", "", kTowerTriggersType, &towerControl);
}

void TTowerOE::CreateView(TERef& out) { TECreateObject<TTowerOV>(out); }

// Sets the sphere at the object's current position and registers it if it is not registered yet.
// Activate and OnTransformChanged both come through here.
void TTowerOE::PlaceRegion() {
  TTowerOR* r = GetTowerResource();
  // Written as a negated comparison so that a NaN radius is turned away along with 0.
  if (!r || !(r->autoActivationRadius > 0.0f)) return;
  const TEVector3 at = GetWorldTransform().position;
  region.SetSphere(&at, r->autoActivationRadius);
  // The sphere is set before it is added, so the region manager never receives it at an old place.
  // The owner test keeps it from being added twice.
  if (manager && !region.owner) manager->GetRegionManager().AddRegion(&region);
}

void TTowerOE::Activate(TKZWorld* world) {
  TCustomOE::Activate(world);
  TKZWorld* in = GetEntityWorld();
  // A control that already has a script manager is not attached again.
  if (in && in->GetScriptManager() && !towerControl.GetScriptManager())
    TKZScriptControl::Attach(in->GetScriptManager(), &towerControl, in);
  if (manager) cameraSequence.Resolve(manager);
  PlaceRegion();
}

void TTowerOE::Deactivate() {
  TCustomOE::Deactivate();
  if (region.owner) region.owner->RemoveRegion(&region);
  // Only the reference and the manager go; targetId stays, so the next Activate can resolve the
  // link again. OnUsed clears the id as well when it gives a sequence up.
  cameraSequence.target.ReleaseRef();
  cameraSequence.manager = nullptr;
  // The player may hold the object in its lists: no cycle outlives the world.
  lastPlayer.ReleaseRef();
  if (towerControl.GetScriptManager()) towerControl.Detach();
}

void TTowerOE::OnTransformChanged() {
  TCustomOE::OnTransformChanged();
  // An unregistered region means the object is inactive or has no radius, and a move then needs no
  // work. Otherwise the region has to be removed first, because PlaceRegion adds only a region
  // without an owner.
  if (!region.owner) return;
  region.owner->RemoveRegion(&region);
  PlaceRegion();
}

void TTowerOE::Fire(TKZScriptTrigger& trigger) {
  // The object itself is the first argument the scripts receive; the other two stay null.
  const TKZScriptTriggerArgs args{this, nullptr, nullptr};
  trigger.Execute(&args, nullptr);
}

void TTowerOE::FireAutoActivate() { Fire(towerControl.onAutoActivate); }
void TTowerOE::FireAutoDeactivate() { Fire(towerControl.onAutoDeactivate); }

// Falls back to player 0 of the world when nobody has used the object yet. Null without a world,
// without players or with the services unset, so callers must test it.
TKZEntity* TTowerOE::ServedPlayer() {
  if (auto* last = lastPlayer.As<TKZEntity>()) return last;
  const TObjectServices& services = GetObjectServices();
  TKZWorld* world = GetEntityWorld();
  if (world && services.playerCount && services.player && services.playerCount(world) > 0)
    return services.player(world, 0);
  return nullptr;
}

int32_t TTowerOE::OnUsed(TKZEntity* actor) {
  // Holds a reference for the length of the call, since the scripts fired below could drop the
  // last other one.
  TERef self(this);
  const TObjectServices& services = GetObjectServices();
  TKZEntity* player = actor && services.playerOf ? services.playerOf(actor) : nullptr;
  if (player) lastPlayer = player;
  if (cameraSequence.target) {
    // A sequence that left the world is dropped, and the use opens at once.
    TKZEntity* sequence = cameraSequence.GetTarget();
    if (!sequence || !(sequence->flags & kFlagOwned)) {
      cameraSequence.target.ReleaseRef();
      // With the id cleared too, later uses skip the sequence and a later Resolve has no target to
      // look for.
      cameraSequence.targetId = -1;
    } else {
      // The object stays closed here. The opening is queued as a pending action before the
      // player's image is told to play the sequence.
      if (player && services.addPendingAction) services.addPendingAction(player, kPendingActionOpen, this);
      if (player) {
        const TTowerSequenceRecord record{sequence, 1, 1};
        player->SendImageCommand(kImagePlaySequence, &record, sizeof record);
      }
      return 0;
    }
  }
  if (open) return 0;
  // Opens without a sequence, hence followUp false. The player may be null; OpenForPlayer then
  // only latches and fires onOpen.
  OpenForPlayer(player, false);
  return 0;
}

bool TTowerOE::OpenForPlayer(TKZEntity* player, bool followUp) {
  if (open) return true;
  TERef self(this);
  TTowerOR* r = GetTowerResource();
  // Latched before anything is sent or fired, so an OnOpen script that uses the object again
  // returns at the first test. Kind 5 latches and ignores further calls until it is closed or
  // reset; kind 23 leaves open at 0, so the next use opens it again. Without a resource nothing
  // latches.
  if (r && r->Latches()) open = 1;
  const TObjectServices& services = GetObjectServices();
  if (player) {
    lastPlayer = player;
    // The old selection of this kind is cleared before the open command goes out. Without a
    // resource kind 0 is cleared.
    if (TPlayerTower* tower = services.playerTower ? services.playerTower(player) : nullptr)
      tower->ClearTowerObjectSelection(r ? r->kind : 0);
    const TTowerOpenRecord record{id, resource, static_cast<uint8_t>(followUp ? 1 : 0)};
    player->SendImageCommand(kImageOpen, &record, sizeof record);
  }
  Fire(towerControl.onOpen);
  return true;
}

// Applies one window event to the served player's tower state and fires the matching trigger.
// Handled types return 0 and others return their own number, so 7 comes back as 7. The data must
// hold three values for a location, two for a choice or selection and one for a failure; null data
// reads as zeros.
int32_t TTowerOE::HandleTowerEvent(int32_t type, const int32_t* data) {
  static const int32_t kNoData[3] = {0, 0, 0};
  if (!data) data = kNoData;
  TERef self(this);
  const TObjectServices& services = GetObjectServices();
  TKZEntity* player = ServedPlayer();
  TPlayerTower* tower = player && services.playerTower ? services.playerTower(player) : nullptr;
  switch (type) {
    case kEventClosed:
      // Closing an object that is not open fires nothing, so a repeated close event runs OnClose
      // once.
      if (!open) return 0;
      open = 0;
      Fire(towerControl.onClose);
      return 0;
    case kEventLocation:
      // Set without asking Latches. A kind 23 object, which OpenForPlayer left at 0, counts as
      // open after a choice, and the next close event then fires OnClose.
      open = 1;
      if (tower) {
        TLocationData chosen;
        chosen.kind = kChosenLocationKind;
        // The three values arrive as domain, map and index: data of 2, 0, 4 selects index 4 of map
        // 0 in domain 2.
        chosen.domain = data[0];
        chosen.map = data[1];
        chosen.index = data[2];
        tower->SetSelectedLocation(chosen);
      }
      Fire(towerControl.onSelect);
      return 0;
    case kEventChoice:
      open = 1;
      if (tower) tower->SelectBarracksMinion(data[0], data[1]);
      Fire(towerControl.onSelect);
      return 0;
    case kEventSelection:
      open = 1;
      // Only the second value is used here, while a barracks choice passes both.
      if (tower) tower->SelectGraveyardMinion(data[1]);
      Fire(towerControl.onSelect);
      return 0;
    case kEventUse:
      Fire(towerControl.onUse);
      return 0;
    case kEventFailure:
      if (tower) tower->SetTowerInterfaceFailureReason(data[0]);
      Fire(towerControl.onUseFailure);
      return 0;
    case kEventReset:
      // Clears the flag silently, unlike kEventClosed, which fires OnClose.
      open = 0;
      return 0;
    default:
      return type;
  }
}

void TTowerOE::OnRegionEnter(TKZEntity* entity) {
  const TObjectServices& services = GetObjectServices();
  TKZWorld* world = GetEntityWorld();
  // Entering is ignored while a cut scene runs. If the service is unset, the sphere reacts at any
  // time.
  if (world && services.cutSceneIdle && !services.cutSceneIdle(world)) return;
  TKZEntity* player = services.avatarPlayer ? services.avatarPlayer(entity) : nullptr;
  // Entities that are no player's avatar, such as other characters walking through, have no
  // effect.
  if (!player) return;
  // The scripts run before the player is told that the object is auto-activated; leaving keeps the
  // same order.
  FireAutoActivate();
  if (services.setAutoActivated) services.setAutoActivated(player, this, true);
}

void TTowerOE::OnRegionLeave(TKZEntity* entity) {
  const TObjectServices& services = GetObjectServices();
  TKZWorld* world = GetEntityWorld();
  if (world && services.cutSceneIdle && !services.cutSceneIdle(world)) return;
  TKZEntity* player = services.avatarPlayer ? services.avatarPlayer(entity) : nullptr;
  if (!player) return;
  FireAutoDeactivate();
  if (services.setAutoActivated) services.setAutoActivated(player, this, false);
}

int32_t TTowerOE::QueryTaskValue(TKZEntity* /*actor*/, int32_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t TTowerOE::ListInteractions(TEIntList* list) {
  // A disabled object offers nothing. The list may be null when the caller only wants to know
  // whether there is an offer.
  if (!enabled) return -1;
  if (list) list->Add(kTaskKind);
  return 0;
}

// Checks in order of precedence: the lock-out can refuse first, then an answer of the base class
// wins, and only then is the use task offered.
int32_t TTowerOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (TCustomOE::QueryComponentInteraction(query, out) >= 0) return 0;
  TTowerOR* r = GetTowerResource();
  if (!enabled || !r) return -1;
  // The answer points at this member, not at a local, so the record outlives the call. The next
  // query that gets this far overwrites it, so a caller must not keep the pointer.
  taskOffer = TTowerTaskOffer{};
  taskOffer.kind = kTaskKind;
  taskOffer.prioritySet = r->task.priorityLink.GetSet();
  taskOffer.radius = r->task.spawnRadius;
  taskOffer.sweep = r->task.sweepEnabled;
  if (out) out->record = &taskOffer;
  // Without a resolved priority set the offer is refused, although out already points at the
  // record; the return value decides.
  return taskOffer.prioritySet ? 0 : -1;
}

int32_t TTowerOE::GetCenterLocation(LocationRecord* out) {
  if (!out) return -1;
  out->entity = this;
  // The node fields are left at -1; only the world and layer positions locate the object.
  out->nodeX = -1;
  out->nodeZ = -1;
  out->nodeLayer = -1;
  out->worldPosition = GetWorldTransform().position;
  out->layerPosition = layerTransform.position;
  return 0;
}

// --- View and image ----------------------------------------------------------------------

void TTowerOV::CreateImage(TERef& out) { TECreateObject<TTowerOI>(out); }

void TTowerOI::EnterScene(TKZScene* scene) {
  TCustomOI::EnterScene(scene);
  auto* r = resource && resource->IsKindOf(TTowerOR::kClassId) ? static_cast<TTowerOR*>(resource) : nullptr;
  // A non-null animation implies a non-null resource, which is why the start point below can read
  // the resource without testing it again.
  idleAnimation = r ? r->idleAnimation.GetResource() : nullptr;
  // The start point is a look only: it draws from the render thread's own
  // generator, never the simulation's.
  idleStart = idleAnimation && r->randomizeAnimationStart ? RandomUnit() : 0.0f;
}

void TTowerOI::LeaveScene() {
  // The pointer is not counted, so it is dropped before the base leaves the scene.
  idleAnimation = nullptr;
  idleStart = 0.0f;
  TCustomOI::LeaveScene();
}

void RegisterTowerObjectClasses() {
  RegisterObjectClass<TTowerOR>();
  RegisterObjectClass<TTowerOE>();
}

void RegisterTowerObjectSupportClasses() {
  RegisterObjectClass<TTowerOV>();
  RegisterObjectClass<TTowerOI>();
  RegisterObjectClass<TTowerOSC>();
}
