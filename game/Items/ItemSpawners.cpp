/*
 * Spawns items and objects from an item set around a marker and keeps track of them. SpawnEntry
 * does the work, called with a random entry by Spawn or with each entry in turn by SpawnWholeSet:
 * it makes the entity, finds a place, puts it in the world, raises the spawn trigger and lists it
 * in spawnedEntities. RemoveSpawnedEntity takes it off that list and raises the kill trigger.
 * Activate has to come first, because it resolves the link to the set and binds the footprint that
 * measures places.
 */
#include "game/Items/ItemSpawners.h"

#include <string>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Items/Item.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Objects/CustomObject.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTypeLink = 0x40000a8;
constexpr uint32_t kTypeScriptControl = 0x400a006;
constexpr uint32_t kTypeSpawnMode = 0x46009e;
constexpr uint32_t kTypeTimingMode = 0x4600ae;
constexpr int32_t kPlaceAttempts = 5;
constexpr float kPlaceRadius = 5.0f;
constexpr uint32_t kPlaceExcludeMask = 64;
constexpr uint32_t kPlaceIncludeMask = 16;

int32_t RaiseTrigger(TKZScriptTrigger* trigger, TKZEntity* spawner, TKZEntity* other) {
  TKZScriptTriggerArgs args;
  args.entity = spawner;
  args.other = other;
  return trigger->Execute(&args, nullptr);
}

TItemSpawnerOE* AsItemSpawner(TKZEntity* entity) {
  return entity && entity->IsKindOf(TItemSpawnerOE::kClassId) ? static_cast<TItemSpawnerOE*>(entity) : nullptr;
}

// The service functions take plain entities; a spawner that is null or of another class is
// ignored.
void RemoveFromSpawner(TKZEntity* spawner, TKZEntity* entity) {
  if (TItemSpawnerOE* from = AsItemSpawner(spawner)) from->RemoveSpawnedEntity(entity);
}

void RunItemPickup(TKZEntity* spawner, TKZEntity* item) {
  if (TItemSpawnerOE* from = AsItemSpawner(spawner)) RaiseTrigger(&from->triggers.onItemPickup, from, item);
}

}  // namespace

TItemSpawnerSC::TItemSpawnerSC()
    : onSpawn(this, "OnSpawn"), onKill(this, "OnKill"), onItemPickup(this, "OnItemPickup") {
  AddTrigger(&onSpawn);
  AddTrigger(&onKill);
  AddTrigger(&onItemPickup);
}

// The triggers are members and are destroyed before the base class is, so their addresses have to
// leave the base's trigger list here.
TItemSpawnerSC::~TItemSpawnerSC() {
  Detach();
  GetTriggers().Remove(&onItemPickup);
  GetTriggers().Remove(&onKill);
  GetTriggers().Remove(&onSpawn);
}

void TItemSpawnerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onSpawn, this, 40);
  stream->SerializeEmbedded(&onKill, this, 41);
  stream->SerializeEmbedded(&onItemPickup, this, 42);
}

void TItemSpawnerSC::CreateInstance(TERef& out) { TECreateObject<TItemSpawnerSC>(out); }

TItemSpawnerOE::~TItemSpawnerOE() {
  // LetItemsGo walks spawnedEntities, so it runs before ReleaseSpawned, here and in Deactivate.
  LetItemsGo();
  ReleaseSpawned();
}

// Clears the back pointer of the listed items so that none of them keeps pointing to a spawner
// that is going away. An item that now names another spawner is left alone.
void TItemSpawnerOE::LetItemsGo() {
  for (int32_t i = 0; i < spawnedEntities.GetCount(); ++i) {
    TEObject* listed = spawnedEntities.GetItem(i);
    if (listed && listed->IsKindOf(TItemE::kClassId) && static_cast<TItemE*>(listed)->spawner == this)
      static_cast<TItemE*>(listed)->spawner = nullptr;
  }
}

// The last number of each call identifies the field in stored data, so an existing number must
// keep its field.
void TItemSpawnerOE::SerializeFields(TEStorageStream* stream) {
  TCustomOE::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 70);
  stream->SerializeFloat(spawnRadius, 71);
  stream->SerializeEmbedded(&triggers, this, 75);
  stream->SerializeIntDefault(spawnCapacity, 1, 76);
  stream->SerializeFloatDefault(spawnDelay, 1.0f, 77);
  stream->SerializeEnumDefault(&spawnMode, 4, kModeRandom, 78);
  // The default is the spawn delay handled just above, so that field has to come first. Data with
  // a spawn delay of 3 and no initial delay gets an initial delay of 3.
  stream->SerializeFloatDefault(initialSpawnDelay, spawnDelay, 79);
  stream->SerializeEmbedded(&objectTriggers, this, 80);
  stream->SerializeEnumDefault(&timingMode, 4, 0, 81);
  stream->SerializeFloatDefault(itemSpawnAltitude, 0.5f, 82);
  stream->SerializeByteDefault(allowSpawnWithoutNode, 0, 83);
}

void TItemSpawnerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Items", "", kTypeLink, &items);
  // Reading and changing a property both pass through here, so the old radius is kept for
  // comparison and the view is queued only when the value really changed.
  const float radius = spawnRadius;
  answer.Float("Spawn Radius (m)", "", &spawnRadius);
  if (radius != spawnRadius) QueueViewInWorld();
  answer.Float("Item Spawn Altitude", "", &itemSpawnAltitude);
  answer.Int("Spawn Capacity", "The maximum amount of spawned items or sets active in the world.", &spawnCapacity);
  answer.Float("Initial Spawn Delay", "Time before the spawner first spawns once activated.", &initialSpawnDelay);
  answer.Float("Spawn Delay", "Time between subsequent spawns.", &spawnDelay);
  answer.Enum("Spawn Mode", "", kTypeSpawnMode, &spawnMode);
  answer.Enum("Timing Mode", "Automatic = Timer-based. Manual = Script based.", kTypeTimingMode, &timingMode);
  answer.Member("Triggers", "Mixed triggers. For both Objects and Items.", kTypeScriptControl, &triggers);
  answer.Member("Object Triggers", "Object-specific triggers.", kTypeScriptControl, &objectTriggers);
  answer.Bool("Allow Spawn Without Node",
              "Is the spawner allowed to spawn objects even if it can't find somewheer to put them?",
              &allowSpawnWithoutNode);
}

void TItemSpawnerOE::CreateView(TERef& out) { TECreateObject<TItemSpawnerOV>(out); }

void TItemSpawnerOE::Activate(TKZWorld* world) {
  TSpawnerIF::Activate(world);
  if (world) items.Resolve(&world->GetEntityManager());
  if (world && world->GetScriptManager()) {
    TKZScriptControl::Attach(world->GetScriptManager(), &triggers, world);
    TKZScriptControl::Attach(world->GetScriptManager(), &objectTriggers, world);
  }
  remaining = -1;
  // Bound to the spawner, registering no nodes: it only measures places.
  placeFootprint.owner = this;
  placeFootprint.flags |= TOFootprint::kRegistered | TOFootprint::kNoRegister;
  placeFootprint.Update();
  if (items.GetTarget()) ResetUsedFlags();
}

void TItemSpawnerOE::Deactivate() {
  TSpawnerIF::Deactivate();
  LetItemsGo();
  ReleaseSpawned();
  // Activate attaches the triggers only when the world has a script manager, so detaching depends
  // on there being one.
  if (triggers.GetScriptManager()) triggers.Detach();
  if (objectTriggers.GetScriptManager()) objectTriggers.Detach();
  // A footprint bound with kNoRegister has registered no nodes, so there is nothing to unregister
  // and only its flag and owner are taken back.
  if (placeFootprint.IsRegistered() && !(placeFootprint.flags & TOFootprint::kNoRegister)) placeFootprint.Unregister();
  placeFootprint.flags &= static_cast<uint8_t>(~TOFootprint::kRegistered);
  placeFootprint.owner = nullptr;
}

void TItemSpawnerOE::OnEnabled() {
  TMarkerObjectE::OnEnabled();
  remaining = -1;
}

void TItemSpawnerOE::OnDisabled() {
  TMarkerObjectE::OnDisabled();
  nextSpawnTime = 0;
}

// This lookup has side effects. When the link has no target or one of another class, the link is
// cleared, a warning is written and the spawner is disabled, so a null answer means that the
// spawner has just been switched off.
TEObjectList* TItemSpawnerOE::GetItemSet() {
  TKZEntity* target = items.GetTarget();
  if (target && target->IsKindOf(TItemObjectSet::kClassId)) return &static_cast<TItemObjectSet*>(target)->items;
  if (target) items.SetTarget(nullptr);
  if (alias && alias[0]) {
    DebugPrintf("ItemSpawner \"%s\" could not find its ItemSet.", kDebugWarning, alias);
  } else {
    DebugWrite(kDebugWarning, "ItemSpawner could not find its ItemSet.");
  }
  SetEnabled(false);
  return nullptr;
}

// Only the random mode is handled here; every other mode is left to the base class.
void TItemSpawnerOE::Spawn(int64_t now) {
  if (spawnMode != kModeRandom) {
    TSpawnerIF::Spawn(now);
    return;
  }
  TEObjectList* set = GetItemSet();
  const int32_t entries = set ? set->GetCount() : 0;
  // An empty or missing set stops here, before a random index is asked of a range without entries.
  if (entries <= 0) return;
  SpawnEntry(RandomIndex(entries), now);
}

// Tests a single point per call, so false speaks only about that point and the caller may try
// again. Position and rotation are written before the first check and stay in the request even on
// failure.
bool TItemSpawnerOE::FindSpawnPlace(TKZEntity* entity, TCSpawnRequest* out) {
  InitSpawnRequest(out);
  out->position = DrawSpawnPoint();
  out->rotation = GetWorldTransform().rotation;
  TKZWorld* world = GetEntityWorld();
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!moves) return false;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  // Collects the nodes that must be open: for a custom object those its footprint would cover at
  // the point, and for any entity the node nearest to the point.
  TKZNodeList covered;
  if (entity && entity->IsKindOf(TCustomOE::kClassId)) {
    auto* object = static_cast<TCustomOE*>(entity);
    if (TKZFootPrintSessionControler* session = world->GetFootprintController()) {
      TKZFootprintRequest request;
      // The sphere reaches 1 beyond the spawn radius, so a radius of 4 gives a sphere of 5 around
      // the spawner.
      request.entity = object;
      session->ApplyFootprintSession(TRESphere{GetWorldTransform().position, SpawnFiniteOrZero(spawnRadius) + 1.0f},
                                     request);
    }
    TCustomOR* own = object->GetCustomResource();
    placeFootprint.ApplySettings(own ? own->GetFootprintSettings() : nullptr, own ? own->GetModel() : nullptr);
    placeFootprint.scaleOverride = object->GetScale();
    TKZTransform at;
    at.position = out->position;
    at.rotation = out->rotation;
    placeFootprint.ComputeNodes(at, &covered);
    // The footprint is a member used again for each attempt and each object, so this object's
    // scale must not stay behind in it.
    placeFootprint.scaleOverride = __builtin_nanf("");
    // Cleared before the node search, whatever was computed, so that the marks of one attempt do
    // not carry over into the next.
    if (TKZFootPrintSessionControler* session = world->GetFootprintController()) session->ClearFootprintNodeMarks();
  }
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = out->position;
  query.radius = kPlaceRadius;
  if (nodes.SearchNearestNode(query, &out->node) < 0) return false;
  // This also guarantees at least one node in the list, which the address of its first element
  // below relies on. For an item it is the only one.
  covered.AddUnique(out->node);
  return moves->AreNodesOpen(kPlaceExcludeMask, kPlaceIncludeMask, &covered.nodes[0], covered.GetCount());
}

// Gives up without a result when a step fails, so callers cannot tell from the call whether
// anything was spawned.
void TItemSpawnerOE::SpawnEntry(int32_t index, int64_t now) {
  TKZWorld* world = GetEntityWorld();
  if (world && (world->GetFlags() & kWorldFlagNoSpawn)) return;
  TEObjectList* set = GetItemSet();
  if (!set || index < 0 || index >= set->GetCount()) return;
  // A changed set size starts the marks afresh: three marks against a set of five become five
  // zeros, and then this entry is marked.
  if (static_cast<int32_t>(usedEntries.size()) != set->GetCount()) usedEntries.assign(set->GetCount(), 0);
  // The entry is marked before the spawn is tried and stays marked when a later step gives up.
  usedEntries[index] = 1;
  TEObject* entry = set->GetItem(index);
  if (!entry) return;
  TEResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  TEResource* kind = nullptr;
  // An entry of neither member kind, or one whose id finds no fitting resource, leaves the kind
  // null and ends in the error message below.
  if (entry->IsKindOf(TItemSetItem::kClassId)) kind = static_cast<TItemSetItem*>(entry)->GetItemResource(resources);
  if (entry->IsKindOf(TObjectSetItem::kClassId))
    kind = static_cast<TObjectSetItem*>(entry)->GetObjectResource(resources);
  TERef made;
  if (kind && kind->IsKindOf(TKZEntityResource::kClassId)) static_cast<TKZEntityResource*>(kind)->SpawnEntity(made);
  TKZEntity* entity = made.As<TKZEntity>();
  // The result of SpawnEntity is not looked at; a failed spawn shows here as an empty reference.
  // Only a TLocalEntity can go through the placing steps that follow.
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) {
    const auto* record = entry->IsKindOf(TItemSetItem::kClassId) || entry->IsKindOf(TObjectSetItem::kClassId)
                             ? static_cast<const TSetMemberRecord*>(entry)
                             : nullptr;
    const TKZEntity* owner = items.GetTarget();
    std::string line = "An ItemObjectSpawner could not spawn a \"";
    line += record && record->name.CStr() ? record->name.CStr() : "";
    line += "\" because the character resource seems invalid (no model?)\"";
    line += owner && owner->alias ? owner->alias : "";
    line += "\".";
    DebugWrite(kDebugError, line.c_str());
    return;
  }
  auto* local = static_cast<TLocalEntity*>(entity);
  TCSpawnRequest place;
  bool found = false;
  // Stops at the first place that passes and gives up after kPlaceAttempts tries.
  for (int32_t attempt = 0; attempt < kPlaceAttempts && !found; ++attempt) found = FindSpawnPlace(local, &place);
  // Without a place the new entity is neither put in the world nor listed, and no trigger runs.
  // When spawning without a node is allowed, the point of the last attempt is used although it did
  // not pass.
  if (!found && !allowSpawnWithoutNode) return;
  if (PlaceEntityInWorld(world, &place, local) < 0) return;
  const float altitude = SpawnFiniteOrZero(itemSpawnAltitude);
  // With an altitude of 2 and a place at height 10 the entity is set at height 12. The default
  // altitude of 0.5 skips this step and only shapes the motion below.
  if (altitude > 1.5f) local->SetLayerPosition({place.position.x, place.position.y + altitude, place.position.z});
  // Items move from the spawner to the node that was found, so a place with a negative node gets
  // no motion. Objects, and items with an altitude of 0 or less, simply appear at their place.
  if (altitude > 0.0f && place.node.x >= 0 && local->IsKindOf(TItemE::kClassId)) {
    TKZPositionalMotionInfo motion;
    motion.startTime = now;
    motion.startPosition = GetWorldTransform().position;
    motion.startRotation = GetWorldTransform().rotation;
    motion.height = altitude;
    motion.mode = RandomIndex(2);
    motion.targetX = place.node.x;
    motion.targetZ = place.node.z;
    motion.targetLayer = place.node.layer;
    local->StartMotion(motion);
  }
  // The trigger runs when the entity is already in the world but not yet listed, and before its
  // spawner is set below.
  RaiseTrigger(&triggers.onSpawn, this, local);
  spawnedEntities.Add(local);
  if (local->IsKindOf(TItemE::kClassId)) static_cast<TItemE*>(local)->SetSpawner(this);
  if (local->IsKindOf(TCustomOE::kClassId)) {
    auto* object = static_cast<TCustomOE*>(local);
    object->spawner = this;
    object->spawned = 1;
    // An object with a life tracker takes over the spawner's object triggers, matched by name, so
    // one set of script links serves the objects this spawner makes.
    if (TLifeTrackerE* life = object->GetLifeTracker()) life->scriptControl.MergeTriggerLinksByName(&objectTriggers);
  }
}

// Capacity is asked once, before the loop, so a set that is started is tried to its last entry;
// force skips even that check. All entries share one spawn time.
void TItemSpawnerOE::SpawnWholeSet(bool force) {
  if (!force && IsAtCapacity()) return;
  TEObjectList* set = GetItemSet();
  const int32_t entries = set ? set->GetCount() : 0;
  const int64_t now = WorldTime();
  for (int32_t i = 0; i < entries; ++i) SpawnEntry(i, now);
}

// An entity that is not listed answers -1 and raises nothing, so removing the same entity twice
// runs the kill trigger once.
int32_t TItemSpawnerOE::RemoveSpawnedEntity(TKZEntity* entity) {
  if (!entity || spawnedEntities.IndexOf(entity) < 0) return -1;
  // The list may hold the last reference, so this one keeps the entity alive until the trigger has
  // run with it.
  TERef keep(entity);
  spawnedEntities.Remove(entity);
  return RaiseTrigger(&triggers.onKill, this, entity);
}

HRESULT TItemSpawnerOR::CreateEntity(TERef& out) {
  TECreateObject<TItemSpawnerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TItemSpawnerOV::CreateImage(TERef& out) { TECreateObject<TItemSpawnerOI>(out); }

void RegisterItemSpawnerClasses() {
  // The entity and the resource register with the object classes' table.
  RegisterObjectClass<TItemSpawnerOV>();
  RegisterObjectClass<TItemSpawnerOI>();
  RegisterObjectClass<TItemSpawnerSC>();
  // These functions let a caller notify a spawner through a plain entity pointer, without knowing
  // its class.
  TItemSpawnerServices services;
  services.removeSpawnedEntity = &RemoveFromSpawner;
  services.runItemPickup = &RunItemPickup;
  SetItemSpawnerServices(services);
}
