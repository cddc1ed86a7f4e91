/*
 * Extends the engine's map: nearly every override runs the engine's step and adds the game's share
 * before or after it. Create places the first side and player and adds a default state,
 * SerializeFields and FillHeader carry the match values into the archive and its header, and
 * activation and registration hand the minimap resources and placed lists to the world. Script
 * removal also reaches triggers held by life trackers and characters. Two function pointers,
 * shared by all maps, let outside code make the player and apply tower settings.
 */
#include "game/Settings/Maps/Map.h"

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Both pointers may be null: Create then adds a side without a player, and Activate skips the
// tower settings.
TMap::PlayerFactory g_playerFactory = nullptr;
TMap::TowerSettingsHook g_towerSettingsHook = nullptr;

// The script control of the enabled life-tracker component of a local entity.
TKZScriptControl* LifeTriggersOf(TKZEntity* entity) {
  // The class test has to come first, because callers pass entities of any kind, null included.
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  // The first enabled life tracker decides the answer. If it has no tracker object the result is
  // null, and later components are not looked at.
  for (TKZEComponentE* component = entity->GetFirstComponent(); component; component = component->GetNext()) {
    if (!component->IsKindOf(TLifeTrackerCE::kClassId) || !component->IsEnabled()) continue;
    TLifeTrackerE* tracker = static_cast<TLifeTrackerCE*>(component)->tracker;
    return tracker ? &tracker->scriptControl : nullptr;
  }
  return nullptr;
}

// Adds the entity to the base layer (the last layer whose id is 0) and, when
// that layer is active, to its world's entity manager.
void AddToBaseLayer(TKZMap* map, TKZEntity* entity) {
  TKZLayerList& layers = map->GetLayerManager().GetLayers();
  TKZLayer* base = nullptr;
  for (int32_t i = layers.GetCount() - 1; i >= 0 && !base; --i)
    if (TKZLayer* layer = layers.GetLayer(i); layer && layer->id == TKZLayer::kBaseLayerId) base = layer;
  // Without a base layer the entity is placed nowhere, and the caller is not told.
  if (!base || !entity) return;
  entity->layerId = base->id;
  base->entities.Add(entity);
  // In an inactive layer the entity is only listed; it does not enter the entity manager here.
  if (base->IsActive() && base->world) base->world->GetEntityManager().GetRoot().AddEntity(entity);
}

}  // namespace

// ---------------------------------------------------------------------------

void TLayer::ApplyLayerState(TKZWorld* world) {
  // For any other kind of world stateValue keeps what it had.
  if (!world || !world->IsKindOf(TMap::kWorldClassId)) return;
  const TEString variable = LayerVariableName();
  // Starting at -1 lets a layer without a variable name fall through to the default state at the
  // end. A stored 0 is a real state and is kept; only -1 means unset.
  int32_t state = -1;
  if (!variable.IsEmpty()) {
    state = world->GetPropertyList().GetInt(variable.CStr(), -1);
  } else {
    TEString message;
    message.Format(
        "Could not generate a metaVarName for Layer \"%s\". Possibly this map doesn't have MapAlias or this layer "
        "doesn't have a name.",
        name.IsEmpty() ? "Untitled" : name.CStr());
    DebugWrite(kDebugError, message.CStr());
    DebugWrite(kDebugError, "Reverting active layerstate to the default state.");
  }
  stateValue = state == -1 ? GetDefaultState() : state;
}

// ---------------------------------------------------------------------------

void TMap::SetPlayerFactory(PlayerFactory factory) { g_playerFactory = factory; }
VT_HOOK("TMap::SetPlayerFactory", g_playerFactory != nullptr)
void TMap::SetTowerSettingsHook(TowerSettingsHook hook) { g_towerSettingsHook = hook; }
VT_HOOK("TMap::SetTowerSettingsHook", g_towerSettingsHook != nullptr)

void TMap::SerializeFields(TEStorageStream* stream) {
  // The last argument of each call is the number the field is stored under, so a number has to
  // stay with its field for saved maps to read back. The conversations and the minimap flags are
  // not stored here.
  TKZMap::SerializeFields(stream);
  stream->SerializeEmbedded(&characterSets, this, 100);
  stream->SerializeEmbedded(&cameraSettings, this, 102);
  stream->SerializeEmbedded(&cameraResources, this, 103);
  stream->SerializeInt(value104, 104);
  stream->SerializeByteDefault(byte105, 1, 105);
  stream->SerializeByteDefault(redMinionsAllowed, 1, 106);
  stream->SerializeByteDefault(greenMinionsAllowed, 1, 107);
  stream->SerializeByteDefault(blueMinionsAllowed, 1, 108);
  stream->SerializeIntDefault(value109, 1, 109);
  // The index is added to 110, so startingMinions[2], the green count, is stored as 112.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeIntDefault(startingMinions[i], 0, 110 + i);
  stream->SerializeString(displayName, 114);
  stream->SerializeIntDefault(timeLimit, -1, 115);
  stream->SerializeByteDefault(minPlayers, 1, 116);
  stream->SerializeByteDefault(maxPlayers, 1, 117);
  stream->SerializeEmbedded(&cutSceneEvents, this, 120);
  stream->SerializeIntDefault(minionCap, 20, 121);
  stream->SerializeEmbedded(&beginTitleWindowScript, this, 122);
  stream->SerializeEmbedded(&endTitleWindowScript, this, 123);
  stream->SerializeEmbedded(&itemObjectSets, this, 124);
  stream->SerializeIntDefault(gameKind, 0, 125);
  stream->SerializeIntDefault(scoreLimit, 0, 126);
  stream->SerializeEmbedded(&playStartScript, this, 127);
  stream->SerializeIntDefault(value38, -1, 128);
  stream->SerializeIntDefault(value39, -1, 129);
  stream->SerializeEmbedded(&minimapResources, this, 130);
  stream->SerializeEmbedded(&movePaths, this, 131);
  stream->SerializeEmbedded(&machineWalls, this, 132);
  stream->SerializeEmbedded(&transitionScript, this, 133);
  stream->SerializeString(secondText, 134);
}

void TMap::CreateLayer(TERef& out) { TECreateObject<TLayer>(out); }

void TMap::CreateHeader(TERef& out) { TECreateObject<TMapHeader>(out); }

void TMap::FillHeader(TKZMapHeader* header) {
  TKZMap::FillHeader(header);
  // A header of another class receives the engine's values only; the cast below depends on this
  // test.
  if (!header || !header->IsKindOf(TMapHeader::kClassId)) return;
  auto* game = static_cast<TMapHeader*>(header);
  game->displayName = displayName;
  game->secondText = secondText;
  // Integer division drops the remainder: 17 becomes 15, 5 stays 5, and 4 or less becomes -1.
  game->timeLimit = timeLimit > 4 ? timeLimit / 5 * 5 : -1;
  // The map's own counts are left alone; only the header gets the clamped ones, so a stored 6 is
  // listed as 4.
  const auto players = [](uint8_t count) -> uint8_t { return count == 0 ? 1 : (count > 4 ? 4 : count); };
  game->minPlayers = players(minPlayers);
  game->maxPlayers = players(maxPlayers);
  game->gameMode = gameKind;
  game->scoreLimit = scoreLimit;
  game->value38 = value38;
  game->value39 = value39;
}

bool TMap::HasScriptReference(TKZEntity* entity, TKZScript* script) {
  if (TKZMap::HasScriptReference(entity, script)) return true;
  TKZScriptControl* triggers = LifeTriggersOf(entity);
  // Triggers are matched by script id, not by pointer.
  return triggers && script && triggers->ReferencesScript(script->id);
}

void TMap::RemoveScriptReference(TKZEntity* entity, TKZScript* script) {
  TKZMap::RemoveScriptReference(entity, script);
  // The lookup is the one HasScriptReference uses, so removal clears the same tracker that the
  // test reports on.
  if (TKZScriptControl* triggers = LifeTriggersOf(entity); triggers && script) triggers->RemoveScriptLinks(script->id);
}

int32_t TMap::Create(int32_t width, int32_t depth) {
  // The engine's result is held and returned at the end; nothing that follows changes it.
  const int32_t result = TKZMap::Create(width, depth);
  TERef side;
  TECreateObject<TSideE>(side);
  auto* sideEntity = side.As<TSideE>();
  sideEntity->name = kFirstPlayerName;
  // The side is placed before the player is made, since the factory receives the side as its owner
  // argument.
  AddToBaseLayer(this, sideEntity);
  TERef player;
  // A negative answer from the factory leaves the map with its side and no player; Create goes on
  // regardless.
  if (g_playerFactory && g_playerFactory(sideEntity, kFirstPlayerName, player) >= 0)
    AddToBaseLayer(this, player.As<TKZEntity>());
  TERef state;
  CreateDefaultMapState(state);
  // CreateDefaultMapState only builds the state. It joins the map's list here.
  if (TKZMapState* made = state.As<TKZMapState>()) GetMapStates().AddState(made);
  return result;
}

int32_t TMap::Activate() {
  const int32_t result = TKZMap::Activate();
  // Bit 0 makes repeated calls harmless for the resources: they are activated once and not again
  // until Deactivate clears the bit.
  if (!IsMinimapActive()) {
    minimapFlags |= 1;
    minimapResources.ActivateResources(this, GetWorld());
    if (TKZMapState* state = GetMapStates().FindDefaultMapState(); state && state->IsKindOf(TMapState::kClassId))
      static_cast<TMapState*>(state)->SetDefaultState(1);
  }
  // This stands outside the minimap test, so in a network game the hook runs on every activation.
  if (IsNetworkGame() && g_towerSettingsHook) g_towerSettingsHook(this, GetWorld());
  return result;
}

int32_t TMap::Deactivate() {
  const int32_t result = TKZMap::Deactivate();
  if (IsMinimapActive()) {
    // Only bit 0 is cleared, which lets the next Activate start the resources again.
    minimapFlags &= ~1u;
    minimapResources.DeactivateResources();
  }
  return result;
}

int32_t TMap::ApplySettings(void* settings) {
  if (TKZWorld* world = GetWorld(); world && settings) world->ApplyGameSettings(settings);
  return 0;
}

// Adding and removing share one walk so that both cover the same lists. An entity taken out of its
// list while registered is no longer found by the removing pass, so unregister before changing a
// list.
void TMap::ForEachPlacedEntity(bool registering) {
  TKZWorld* world = GetWorld();
  if (!world) return;
  TKZEntityManagerRoot& root = world->GetEntityManager().GetRoot();
  const TEObjectList* lists[] = {&characterSets, &itemObjectSets, &cameraSettings, &cameraResources, &cutSceneEvents};
  for (const TEObjectList* list : lists) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TEObject* item = list->GetItem(i);
      // The lists may hold objects that are not entities. These are skipped, and the casts below
      // rely on it.
      if (!item || !item->IsKindOf(TKZEntity::kClassId)) continue;
      if (registering)
        root.AddEntity(static_cast<TKZEntity*>(item));
      else
        root.RemoveEntity(static_cast<TKZEntity*>(item));
    }
  }
}

int32_t TMap::RegisterEntities() {
  ForEachPlacedEntity(true);
  return TKZMap::RegisterEntities();
}

int32_t TMap::UnregisterEntities() {
  ForEachPlacedEntity(false);
  return TKZMap::UnregisterEntities();
}

TKZMapState* TMap::AddNewMapState() {
  // The push has to be matched by the PopHeap below; a return added in between would leave the
  // map's heap on top.
  PushHeap(GetMapHeap());
  TERef made;
  TECreateObject<TMapState>(made);
  TKZMapState* state = made.As<TKZMapState>();
  state->name = "noname";
  TKZWorld* world = GetWorld();
  // The state is attached before it enters the list, so code that finds it there sees it already
  // bound. Without a world both arguments are null.
  state->Attach(world, world ? world->GetResourceManager() : nullptr);
  {
    // The lock covers only the change to the list, not the making or attaching of the state.
    TECriticalSectionGuard guard(GetMapLock());
    GetMapStates().AddState(state);
  }
  PopHeap();
  return state;
}

void TMap::CreateDefaultMapState(TERef& out) {
  TECreateObject<TMapState>(out);
  auto* state = out.As<TMapState>();
  state->name = "DEFAULT";
  state->SetDefaultState(1);
}

void TMap::RemoveScriptReferences(TKZScript* script) {
  TKZMap::RemoveScriptReferences(script);
  TKZWorld* world = GetWorld();
  if (!script || !world) return;
  TEObjectList characters;
  // The characters are collected into a local list first, so the loop does not walk the manager's
  // own storage while links are removed.
  world->GetEntityManager().CollectEntitiesOfClass(kCharacterClassId, &characters);
  for (int32_t i = 0; i < characters.GetCount(); ++i) {
    auto* character = static_cast<TKZEntity*>(characters.GetItem(i));
    TEObject* control = character ? character->GetScriptControl() : nullptr;
    // A character may have no script control, or one of another class; both are passed over.
    if (control && control->IsKindOf(TKZScriptControl::kClassId))
      static_cast<TKZScriptControl*>(control)->RemoveScriptLinks(script->id);
  }
}

// Both title window scripts take this path and differ only in the script data and the label placed
// in the origin.
int32_t TMap::RunTitleWindowScript(TKZScriptData& script, const char* label) {
  TKZWorld* world = GetWorld();
  TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
  if (!manager) return -1;
  TKZScriptOrigin origin;
  origin.kind = TKZScriptOrigin::kMap;
  origin.name = label;
  return manager->ExecuteScript(nullptr, &script, nullptr, nullptr, &origin);
}

int32_t TMap::RunBeginTitleWindowScript() { return RunTitleWindowScript(beginTitleWindowScript, kBeginTitleWindow); }
int32_t TMap::RunEndTitleWindowScript() { return RunTitleWindowScript(endTitleWindowScript, kEndTitleWindow); }

void RegisterGameMapClasses() {
  RegisterObjectClass<TCharacterSets>();
  RegisterObjectClass<TItemObjectSets>();
  RegisterObjectClass<TCutSceneListMR>();
  RegisterObjectClass<TMovePathManager>();
  RegisterObjectClass<TMachineWallList>();
  RegisterObjectClass<TMachineWallManager>();
}
