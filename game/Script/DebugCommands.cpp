/*
 * Gives scripts the developer's tools: cheats, listings of groups and layers, and running a map
 * script by name. The cheats fetch their world through CheatWorld, which yields null when the
 * cheat is refused, and a null world turns the rest of the command into nothing. The listings and
 * ExecuteScript only need a game world and use GameWorld. The commands push no results; what they
 * report goes to the debug log. Settings such as god mode and AI are flags on the world, so they
 * outlast the call.
 */
#include "game/Script/DebugCommands.h"

#include <lua5.1/lua.h>
#include <strings.h>

#include <string>

#include "base/Resource/EResourceManager.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Player.h"
#include "game/Script/ScriptCheats.h"
#include "game/Settings/Maps/Sides.h"
#include "game/World/World.h"
#include "kz/Core/KZClient.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceManager.h"

namespace debug_script {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  // The script's world may be of the base class only. The kind is checked because the callers use
  // members that belong to TWorld.
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// The world, when the cheat may run; null (after the refusal) otherwise.
TWorld* CheatWorld(lua_State* state, const char* command) {
  TWorld* world = GameWorld(state);
  // The cheat check is asked only when there is a game world, so without one the command ends with
  // no refusal.
  return world && ScriptCheatAllowed(command) ? world : nullptr;
}

int ToggleGodMode(lua_State* state) {
  TWorld* world = CheatWorld(state, "ToggleGodMode");
  // The null test sits in the loop condition, so a refused cheat makes no pass at all.
  for (int32_t i = 0; world && i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TCharacterE* avatar = player ? player->GetAvatar() : nullptr;
    if (world->playerInvulnerable) {
      world->playerInvulnerable = 0;
      if (avatar) avatar->lifeTracker.invulnerable = 0;
      DebugWrite(kDebugProgress, "God Mode Disabled");
    } else {
      world->playerInvulnerable = 1;
      if (avatar) avatar->RestoreLifeAndMana();
      DebugWrite(kDebugProgress, "God Mode Enabled");
    }
  }
  return 0;
}

int ToggleMinionGodMode(lua_State* state) {
  TWorld* world = CheatWorld(state, "ToggleMinionGodMode");
  for (int32_t i = 0; world && i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (!player) continue;
    world->minionInvulnerable = world->minionInvulnerable ? 0 : 1;
    const bool on = world->minionInvulnerable != 0;
    DebugWrite(kDebugProgress, on ? "Minion God Mode Enabled" : "Minion God Mode Disabled");
    TCharacterE* avatar = player->GetAvatar();
    for (int32_t m = 0; m < player->GetMemberCount(); ++m) {
      TCharacterE* member = player->GetMember(m);
      // The avatar can be among the player's members. It is passed over because its
      // invulnerability belongs to ToggleGodMode.
      if (!member || member == avatar) continue;
      if (on) {
        member->RestoreLifeAndMana();
      } else {
        member->lifeTracker.invulnerable = 0;
      }
    }
  }
  return 0;
}

int SetGameSpeedCommand(lua_State* state) {
  // lua_type looks at the actual type, so a numeric string such as "2" is not converted and passes
  // 0, as does a missing argument.
  SetGameSpeed(lua_type(state, 1) == LUA_TNUMBER ? ScriptArgFloat(state, 1) : 0.0f);
  return 0;
}

int ToggleAI(lua_State* state) {
  TWorld* world = CheatWorld(state, "ToggleAI");
  if (!world) return 0;
  world->aiEnabled = world->aiEnabled ? 0 : 1;
  // The flag has already been flipped, so the message names the new state.
  DebugWrite(kDebugInfo, world->aiEnabled ? "AI: Enabled" : "AI: Disabled");
  return 0;
}

int SpawnCharacter(lua_State* state) {
  TWorld* world = CheatWorld(state, "SpawnCharacter");
  // The lookup by id belongs to TEResourceManager, hence the cast. A null manager or one of
  // another kind gives null, and the command ends below without a message.
  auto* resources = world ? dynamic_cast<TEResourceManager*>(world->GetResourceManager()) : nullptr;
  TEResource* found = resources ? resources->FindResourceById(ScriptArgInt(state, 1)) : nullptr;
  // The id may name a resource of some other kind, so the class is checked before the cast.
  if (!found || !found->IsKindOf(TCharacterR::kClassId)) return 0;
  auto* kind = static_cast<TCharacterR*>(found);
  TERef made;
  // The character takes the first entry of its appearance list. The made reference holds the new
  // entity, and As gives null if the spawn failed.
  kind->SpawnWithAppearance(kind->appearances.list.GetItem(0), made);
  auto* character = made.As<TCharacterE>();
  if (!character) return 0;
  const int32_t group = ScriptArgInt(state, 2);
  // The second argument is an index into the world's groups, the same number ListGroups prints. An
  // index out of range logs an error, but the character is still placed, without a group.
  TKZEntity* groupEntity = group >= 0 && group < world->groups.GetCount() ? world->groups.GetEntity(group) : nullptr;
  if (groupEntity && groupEntity->IsKindOf(TGroupE::kClassId)) {
    static_cast<TGroupE*>(groupEntity)->AddMember(character);
  } else {
    DebugWrite(kDebugError, "There was no such group.");
  }
  // Beside the first player's avatar (cheats run offline only, where that
  // is the local player).
  TPlayerE* player = world->GetPlayerCount() > 0 ? world->GetPlayer(0) : nullptr;
  TCSpawnRequest request;
  // Must run before the placement below, which writes the position and node into the request; a
  // later call could overwrite them.
  InitSpawnRequest(&request);
  TKZNode node;
  bool placed = false;
  // The && chain fixes the order: GetPlayerNode fills node and the request's position,
  // FindValidPosition searches from that node and writes the request's node, and only then is the
  // character placed. With no player, or a failure at either step, PlaceEntityInWorld is not
  // called.
  if (player && player->GetPlayerNode(&node, &request.position) &&
      FindValidPosition(&request.node, character, world, node, 5) >= 0)
    placed = PlaceEntityInWorld(world, &request, character) != -1;
  if (!placed) DebugWrite(kDebugError, "Character could not be placed into the world.");
  return 0;
}

const char* ResourceName(TKZEntity* entity) {
  TKZEntityResource* resource = entity ? entity->GetResource() : nullptr;
  // Gives "" and not null, because the callers join the result into a std::string, which must not
  // be built from a null pointer. The text still belongs to the resource, so it should be used at
  // once.
  return resource && resource->GetName().CStr() ? resource->GetName().CStr() : "";
}

void WriteBetweenDashes(const std::string& text) {
  DebugWrite(kDebugInfo, "------------------");
  DebugWrite(kDebugInfo, text.c_str());
  DebugWrite(kDebugInfo, "------------------");
}

int ListGroups(lua_State* state) {
  TWorld* world = GameWorld(state);
  for (int32_t i = 0; world && i < world->groups.GetCount(); ++i) {
    TKZEntity* entity = world->groups.GetEntity(i);
    // An empty slot is skipped but still uses up its number, so the printed indexes can have gaps:
    // with slot 1 empty, the list shows 0, 2, 3.
    if (!entity) continue;
    // Only a TGroupE is asked for its side. For other entities side stays null, and ResourceName
    // turns that into an empty text.
    TSideE* side = entity->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(entity)->GetSide() : nullptr;
    WriteBetweenDashes("==" + std::to_string(i) + "= Name: \"" + ResourceName(entity) + "\" Alias: \"" +
                       entity->alias + "\" Side: \"" + ResourceName(side) + "\".");
  }
  return 0;
}

int ListLayers(lua_State* state) {
  TWorld* world = GameWorld(state);
  TKZMap* map = world ? world->GetMap() : nullptr;
  if (!map) return 0;
  const TKZLayerList& layers = map->GetLayerManager().GetLayers();
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    const TKZLayer* layer = layers.GetLayer(i);
    if (!layer) continue;
    // The number shown is the layer's own id, not its position in the list, unlike the index in
    // ListGroups.
    WriteBetweenDashes("ID: \"" + std::to_string(layer->id) + "\" Name: \"" +
                       (layer->name.CStr() ? layer->name.CStr() : "") + "\" Count: \"" +
                       std::to_string(layer->entities.GetCount()) + "\".");
  }
  return 0;
}

int GiveSkills(lua_State* state) {
  TWorld* world = CheatWorld(state, "GiveSkills");
  for (int32_t i = 0; world && i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (!player) continue;
    // The upgrades are set on the player's tower, so a player without an avatar gets them as well.
    for (int32_t spell : {2, 0, 1}) player->GetTower().SetSpellUpgradeLevel(1, spell);
  }
  return 0;
}

int ExecuteScript(lua_State* state) {
  TWorld* world = GameWorld(state);
  TKZMap* map = world ? world->GetMap() : nullptr;
  TKZScriptManager* manager = Manager(state);
  if (!map || !manager) return 0;
  // This only warns. In a world without the passive flag the scripts still run.
  if (!(world->GetFlags() & TKZWorld::kFlagPassive))
    DebugWrite(kDebugWarning, "ExecuteScript is not meant to be used in game scripts. Only in the editor.");
  const char* name = ScriptArgText(state, 1);
  if (!name || !name[0]) return 0;
  TKZScriptOrigin origin;
  origin.kind = TKZScriptOrigin::kMap;
  origin.name = "[Execute Script]";
  // Each run may change the table: the count is read again every step.
  TKZScriptList& scripts = map->GetScripts();
  for (int32_t i = 0; i < scripts.GetCount(); ++i) {
    TKZScript* script = scripts.GetScript(i);
    // There is no break after a match: if several scripts share the name, ignoring case, each of
    // them runs, in list order.
    if (!script || script->data.name.IsEmpty() || strcasecmp(script->data.name.CStr(), name) != 0) continue;
    // The run may take this script out of the map's table. The reference keeps it alive, and with
    // it the data whose address is passed to the manager.
    TERef held(script);
    manager->ExecuteScript(nullptr, &script->data, nullptr, nullptr, &origin);
  }
  return 0;
}

int DesignerAssert(lua_State* state) {
  (void)ScriptArgText(state, 2);
  return 0;
}

void Register(lua_State* state) {
  SetScriptFunction(state, "ToggleGodMode", &ToggleGodMode);
  // Script names and C++ names mostly agree. SetGameSpeedCommand differs because SetGameSpeed is
  // already the engine function it calls.
  SetScriptFunction(state, "ToggleMinionGodMode", &ToggleMinionGodMode);
  SetScriptFunction(state, "SetGameSpeed", &SetGameSpeedCommand);
  SetScriptFunction(state, "ToggleAI", &ToggleAI);
  SetScriptFunction(state, "SpawnCharacter", &SpawnCharacter);
  SetScriptFunction(state, "ListGroups", &ListGroups);
  SetScriptFunction(state, "ListLayers", &ListLayers);
  SetScriptFunction(state, "GiveSkills", &GiveSkills);
  SetScriptFunction(state, "ExecuteScript", &ExecuteScript);
  SetScriptFunction(state, "DesignerAssert", &DesignerAssert);
}

}  // namespace debug_script

// The commands sit in a named namespace because short names like Manager also exist in
// component_commands; as plain global functions with the same signature they would clash at link
// time.
void RegisterDebugScriptCommands(lua_State* state) { debug_script::Register(state); }
