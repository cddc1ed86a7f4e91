/*
 * Turns one entry of a character set into a character standing in the world for a spawner.
 * SpawnSpawnerCharacter makes the character first, because FindSpawnerPlace needs it to test which
 * grid nodes it fits on; then it hands over mode, scripts and view range, joins a group and enters
 * the world. When a step it depends on fails, the result is null. InstallSpawnerCharacters hooks
 * the function into the shared object services, which is how other code reaches it.
 */
#include "game/Behaviors/Reactions/SpawnerCharacters.h"

#include <string>
#include <vector>

#include "base/System/EDebug.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Spawners/Spawners.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kPlaceAttempts = 6;
constexpr float kPlaceRadius = 5.0f;
constexpr int32_t kPlaceSteps = 5;

const char* NameOf(const TKZEntity* entity) { return entity && entity->alias ? entity->alias : ""; }

void LogEntryFailure(const TCharacterSetItem* item, const TKZEntity* set, const char* why) {
  std::string line = "A CharacterSpawner could not spawn a \"";
  line += item->itemName.CStr() ? item->itemName.CStr() : "";
  line += "\" because ";
  line += why;
  line += "\"";
  line += NameOf(set);
  line += "\".";
  DebugWrite(kDebugError, line.c_str());
}

TKZWorld* SpawnerWorld(TCharacterSpawnerOE* spawner) {
  // An explicitly set spawn world wins over the one the spawner stands in; the result can still be
  // null.
  return spawner->spawnWorld ? spawner->spawnWorld : spawner->GetEntityWorld();
}

// The group of the first player's avatar, or null.
TGroupE* FirstPlayersGroup(TKZWorld* world) {
  const TObjectServices& services = GetObjectServices();
  TKZEntity* player = services.player ? services.player(world, 0) : nullptr;
  // The player entity itself has to be a group here: its leader is taken as the avatar, and the
  // avatar is then asked for its own group.
  TCharacterE* avatar = player && player->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(player)->GetLeader() : nullptr;
  return avatar ? avatar->GetGroup() : nullptr;
}

}  // namespace

// The request is reset and given the drawn point before anything can fail, so after false it holds
// a half-filled place that must not be used. Calling again starts over with a new draw.
bool FindSpawnerPlace(TCharacterSpawnerOE* spawner, TCharacterE* character, TCSpawnRequest* out) {
  InitSpawnRequest(out);
  out->position = spawner->DrawSpawnPoint();
  out->rotation = spawner->GetWorldTransform().rotation;
  TKZWorld* world = SpawnerWorld(spawner);
  if (!world) return false;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZMoveSystem* moves = nodes.GetMoveSystem();
  if (!moves) return false;
  // Nodes under other entities' footprints count as taken while the
  // session is open; leaving the scope clears the marks.
  TCFootprintSessionScope footprints(world, character, out->position, kPlaceRadius);
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = out->position;
  query.radius = kPlaceRadius;
  TKZNode nearest;
  if (nodes.SearchNearestNode(query, &nearest) < 0) return false;
  TKZMoveSystem::ReachParams reach;
  reach.steps = kPlaceSteps;
  std::vector<TKZNode> reached;
  moves->CollectReachableNodes(nearest, &reached, reach);
  const TCOccupancyTest fits(character, &nodes);
  // The order of the reachable nodes decides: the first one that has a cell, lets the character
  // fit and yields a position is taken, without comparing distances to the drawn point.
  for (const TKZNode& node : reached) {
    TKZCellRef cell;
    if (!moves->GetCell(node, &cell) || !fits.Fits(node, cell)) continue;
    TEVector3 at;
    if (nodes.GetNodePosition(node, &at) < 0) continue;
    out->node = node;
    out->position.y = at.y;
    return true;
  }
  return false;
}

TKZEntity* SpawnSpawnerCharacter(TCharacterSpawnerOE* spawner, TKZEntity* set, int32_t index, int64_t now) {
  (void)now;
  // Only a missing appearance, an unusable resource and a missing place write a log line here; a
  // wrong set, an index out of range, an entry of another kind or a refused placement returns null
  // silently.
  if (!spawner || !set || !set->IsKindOf(TCharacterSet::kClassId)) return nullptr;
  TEObjectList& items = static_cast<TCharacterSet*>(set)->setItems;
  TEObject* entry = index >= 0 && index < items.GetCount() ? items.GetItem(index) : nullptr;
  if (!entry || !entry->IsKindOf(TCharacterSetItem::kClassId)) return nullptr;
  auto* item = static_cast<TCharacterSetItem*>(entry);
  TCharacterR* resource = item->GetCharacterResource();
  if (!resource) return nullptr;
  TCAppearance* look = item->FindAppearance();
  if (!look) {
    LogEntryFailure(item, set,
                    "the specified appearance could not be found (anymore). CharacterSet was: ");
    return nullptr;
  }
  TERef made;
  if (resource->SpawnWithAppearance(look, made) < 0 || !made.As<TCharacterE>()) {
    LogEntryFailure(item, set, "the character resource seems invalid (no model?)");
    return nullptr;
  }
  auto* character = made.As<TCharacterE>();
  character->defaultBehaviorMode.modeName = item->behaviorMode.modeName;

  TCSpawnRequest place;
  bool found = false;
  // A retry makes sense because every call asks the spawner for another point. A spawner whose
  // first five points are blocked still succeeds if the sixth has a fitting node within reach.
  for (int32_t attempt = 0; attempt < kPlaceAttempts && !found; ++attempt)
    found = FindSpawnerPlace(spawner, character, &place);
  if (!found) {
    std::string line = "Characterspawner ";
    if (spawner->alias && spawner->alias[0]) {
      line += "\"";
      line += spawner->alias;
      line += "\" ";
    }
    line += " failed to spawn because no valid movenode could be found.";
    DebugWrite(kDebugError, line.c_str());
    return nullptr;
  }

  character->lifeTracker.scriptControl.MergeTriggerLinksByName(&spawner->remoteLifeTriggers);
  character->lifeTracker.scriptControl.MergeTriggerLinksByName(&item->lifeTrackerScripts);
  if (TCharacterESC* own = character->GetCharacterScriptControl()) {
    own->MergeTriggerLinksByName(&item->characterScripts);
    own->MergeTriggerLinksByName(&spawner->remoteCharTriggers);
    own->MergeTriggerLinksByName(&spawner->remoteMountableTriggers);
  }
  character->SetVisibilityRange(item->characterScripts.viewRange);

  TKZWorld* world = SpawnerWorld(spawner);
  TKZEntity* linked = spawner->targetGroup.GetTarget();
  // A linked group takes precedence, and the first player's group is the fallback. Both can be
  // missing, in which case the character enters the world without being added to one here.
  TGroupE* group = linked && linked->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(linked) : FirstPlayersGroup(world);
  if (group) group->AddMember(character);
  if (PlaceEntityInWorld(world, &place, character) < 0) {
    // Joining came before placing, so a refused placement has to undo the membership, or the group
    // would keep a member that never entered the world.
    if (TGroupE* joined = character->GetGroup()) joined->RemoveMember(character);
    return nullptr;
  }
  // Queued once placed: entering the world starts the character's
  // behaviours afresh, which would drop one queued before.
  if (spawner->scheduleSpawnBehavior) {
    TERef behavior;
    TECreateObject<TSpawningB>(behavior);
    if (auto* spawning = behavior.As<TSpawningB>()) {
      spawning->Reset(character);
      character->behaviorManager.QueueBehavior(spawning);
    }
  }
  return character;
}

void InstallSpawnerCharacters() {
  // The current table is copied, one entry changed and the whole written back, so services
  // installed earlier by others survive.
  TObjectServices services = GetObjectServices();
  services.spawnCharacter = &SpawnSpawnerCharacter;
  SetObjectServices(services);
}
