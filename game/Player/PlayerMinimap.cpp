/*
 * Ties the minimap manager embedded in the player to the player's life in a world. A load leaves
 * the manager's data and the name of the shown minimap; activation fills an empty list from the
 * data source, registers the manager, binds it to the map and then selects by that name.
 * Deactivation undoes the registration and releases the minimaps. The remaining functions answer
 * what the manager and the player's movement ask: the active quest and the radius to reveal.
 */
#include "game/Player/PlayerMinimap.h"

#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

void SerializePlayerMinimap(TEStorageStream* stream, TPlayerE& player, int32_t managerId, int32_t currentId) {
  TMinimapManagerE& manager = player.minimapManager;
  stream->SerializeEmbedded(&manager, &player, managerId);
  TEString current;
  if (const TMinimap* shown = manager.GetCurrent()) current = shown->name;
  stream->SerializeString(current, currentId);
  // A read just keeps the name, because the selection has to wait until ActivatePlayerMinimap has
  // bound the manager. With no current minimap the name is empty and nothing is selected later.
  if (stream->HasMode(kStorageModeRead)) player.restoredMinimap = current;
}

namespace {
PlayerMinimapDataSource g_dataSource = nullptr;
}  // namespace

void SetPlayerMinimapDataSource(PlayerMinimapDataSource source) { g_dataSource = source; }
VT_HOOK("SetPlayerMinimapDataSource", g_dataSource != nullptr)

void ActivatePlayerMinimap(TPlayerE& player, TKZWorld* world) {
  if (!world) return;
  TMinimapManagerE& manager = player.minimapManager;
  // Minimaps already present, such as those from a load, win over the data source.
  if (manager.minimaps.GetCount() == 0 && g_dataSource) {
    TEObjectList kept;
    g_dataSource(world, &kept);
    manager.RestoreMinimaps(kept);
    for (int32_t i = 0; i < kept.GetCount(); ++i)
      if (TEObject* item = kept.GetItem(i); item && item->IsKindOf(TMinimapData::kClassId)) {
        const auto* data = static_cast<const TMinimapData*>(item);
        // Replaces a name left by a load; if several items are marked current, the last one
        // counts.
        if (data->current) player.restoredMinimap = data->name;
      }
  }
  TKZEntityManager& entities = world->GetEntityManager();
  // A set manager pointer means it is already registered, so a repeated activation does not
  // register it twice.
  if (!manager.manager && entities.RegisterEntity(&manager, nullptr) >= 0) entities.EnterWorldDeferred(&manager);
  TKZMap* map = world->GetMap();
  const TMinimapRList* descriptions =
      map && map->IsKindOf(TMap::kClassId) ? &static_cast<TMap*>(map)->minimapResources : nullptr;
  manager.BindToMap(player.GetPlayerIndex(), world, descriptions);
  if (!player.restoredMinimap.IsEmpty()) manager.SelectMinimap(player.restoredMinimap.CStr());
  // Used once: a later activation must not go back to this old choice.
  player.restoredMinimap = TEString();
}

void DeactivatePlayerMinimap(TPlayerE& player) {
  TMinimapManagerE& manager = player.minimapManager;
  if (TKZEntityManager* entities = manager.manager) entities->UnregisterEntity(&manager);
  manager.ReleaseMinimaps();
}

int32_t PlayerSelectedQuest(const TMinimapManagerE* manager) {
  TKZEntity* owner = manager ? manager->ownerPlayer : nullptr;
  if (!owner || !owner->IsKindOf(TPlayerE::kClassId)) return 0;
  TPlayerTower& tower = static_cast<TPlayerE*>(owner)->GetTower();
  // The lock is held just long enough to copy the number out.
  tower.GetLock().BeginRead();
  const int32_t quest = tower.tower.activeQuest;
  tower.EndRead();
  return quest;
}

float PlayerRevealRadius(TPlayerE* player, const TKZEntity* character) {
  TKZWorld* world = player ? player->control.GetWorld() : nullptr;
  // A missing world, resource manager or settings pack falls through as null and ends in radius 0,
  // which reveals nothing.
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  if (!pack || !character) return 0.0f;
  const TMinimapRS& settings = pack->GetMinimapSettings();
  if (character->IsKindOf(TAvatarE::kClassId)) return settings.vorthaneViewRadius;
  if (character->IsKindOf(TMinionE::kClassId)) return settings.minionViewRadius;
  return 0.0f;
}

void InstallPlayerMinimapReveal() {
  SetPlayerMinimapReveal([](TPlayerE* player, TCharacterE* character, const TEVector3& position) {
    const float radius = PlayerRevealRadius(player, character);
    if (player && radius > 0.0f) player->minimapManager.RevealAround(position.x, position.z, radius);
  });
}
