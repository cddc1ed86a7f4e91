/*
 * Connects the minimap code to the game world. The installed callbacks turn a player index or an
 * entity name into a minimap manager or a position, and a data source fills a list from the core's
 * saved game. Capturing goes the other way: it writes the first player's minimaps into a game,
 * keyed by the current location, as the source's reading is.
 */
#include "game/World/WorldMinimap.h"

#include "game/Entity/Scene/Minimap.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMinimap.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZCore.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

// Null and empty names end here, so the hooks pass their text on unchecked. The entity found may
// be of any kind, which each hook tests before using it.
TKZEntity* Named(TKZWorld* world, const char* name) {
  if (!world || !name || !*name) return nullptr;
  return FindEntityByAliasText(&world->GetEntityManager().GetAliasTable(), name);
}

}  // namespace

void InstallWorldMinimapHooks() {
  TMinimapHooks hooks;
  hooks.playerManager = [](TKZWorld* world, int32_t index) -> TMinimapManagerE* {
    auto* own = dynamic_cast<TWorld*>(world);
    TPlayerE* player = own ? own->GetPlayer(index) : nullptr;
    return player ? &player->minimapManager : nullptr;
  };
  hooks.namedPlayerManager = [](TKZWorld* world, const char* name) -> TMinimapManagerE* {
    TKZEntity* entity = Named(world, name);
    return entity && entity->IsKindOf(TPlayerE::kClassId) ? &static_cast<TPlayerE*>(entity)->minimapManager : nullptr;
  };
  // On false, x and z keep the caller's values; the height is not reported.
  hooks.entityPosition = [](TKZWorld* world, const char* name, float* x, float* z) {
    auto* entity = dynamic_cast<TKZLocalEntity*>(Named(world, name));
    if (!entity) return false;
    const TEVector3 at = entity->GetWorldTransform().position;
    *x = at.x;
    *z = at.z;
    return true;
  };
  SetMinimapHooks(hooks);
  SetPlayerMinimapDataSource([](TKZWorld* world, TEObjectList* out) {
    auto* own = dynamic_cast<TWorld*>(world);
    TKZCore* core = world ? world->GetCore() : nullptr;
    TEObject* saved = core ? core->GetSavedGame() : nullptr;
    // The kind test must come before the static cast below; when it fails, the list stays as it
    // was passed in.
    if (!own || !saved || !saved->IsKindOf(TGame::kClassId)) return;
    TLocationData location;
    own->GetCurrentLocation(&location);
    static_cast<TGame*>(saved)->CollectMinimapData(location, out);
  });
}

void CaptureWorldMinimaps(TKZWorld* world, TGame* game) {
  auto* own = dynamic_cast<TWorld*>(world);
  TPlayerE* player = own ? own->GetPlayer(0) : nullptr;
  // Without a first player or a game nothing is stored, so minimap data kept earlier is not
  // overwritten by an empty list.
  if (!player || !game) return;
  TLocationData location;
  own->GetCurrentLocation(&location);
  TEObjectList written;
  player->minimapManager.WriteData(&written, location.domain, location.map);
  game->StoreMinimapData(written);
}
