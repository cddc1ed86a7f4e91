/*
 * Binds the Lua functions through which level scripts read and drive the tower map's interfaces. A
 * function takes its arguments from the Lua stack, resolves the world, the first tower or a named
 * player through the small helpers at the top, and pushes one result or none. A read that cannot
 * resolve its object pushes a neutral value such as -1, 0 or false, and a write then does nothing.
 * Groups of similar readers are templates over a member pointer, so one body serves several names
 * in kCommands. Registration walks that table once, in its order.
 */
#include "game/Script/TowerInterfaceCommands.h"

#include <lua5.1/lua.h>

#include "base/System/EDebug.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Player/PlayerMessages.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace tower_interface_commands {
namespace {

// Image commands of the dungeon and quest windows (no data).
constexpr int32_t kShowDungeonInterface = 8244;
constexpr int32_t kClearQuestMessages = 8314;

// The script constants of item types.
constexpr int32_t kItemTypeWeapon = 1;
constexpr int32_t kItemTypeArmor = 16;
constexpr int32_t kItemTypeHelmet = 32;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// ScriptWorld gives the base world type, so the class is checked before the cast. A world of
// another class counts as no world, which leaves callers a single null to test.
TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// The result must be tested before use: it is null without a game world, and otherwise it is
// whatever the world gives as its first tower.
TPlayerTower* LocalTower(lua_State* state) {
  TWorld* world = GameWorld(state);
  return world ? world->GetFirstPlayerTower() : nullptr;
}

// The world's only player; null with more or fewer.
TPlayerE* SinglePlayer(lua_State* state) {
  TWorld* world = GameWorld(state);
  return world && world->GetPlayerCount() == 1 ? world->GetPlayer(0) : nullptr;
}

// Argument 1 names the player. The cast relies on the lookup being limited to TPlayerE's class id;
// the flags are the caller's choice.
TPlayerE* FindPlayer(lua_State* state, uint8_t flags) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), Manager(state), TPlayerE::kClassId, flags));
}

// Null for a tower that is in no world, so callers test the result before any lookup.
TGameplayRS* Gameplay(TPlayerTower& tower) {
  return tower.world ? tower.world->GetGameplaySettings() : nullptr;
}

int Push(lua_State* state, double value) {
  lua_pushnumber(state, value);
  return 1;
}

// --- Gates ------------------------------------------------------------------------

struct GateNames {
  // -1 means not resolved. ResolveGate fills the fields from top to bottom, so after a failure the
  // fields below the failing one still hold -1.
  int32_t domain = -1;
  int32_t map = -1;
  int32_t gate = -1;
};

// Domain, map and gate of arguments 2 to 4, names compared without case;
// false after the level-1 line of the first that is not found.
bool ResolveGate(TPlayerE& player, lua_State* state, GateNames* out) {
  TGameplayRS* settings = Gameplay(player.GetTower());
  const char* domainName = ScriptArgText(state, 2);
  const char* mapName = ScriptArgText(state, 3);
  const char* gateName = ScriptArgText(state, 4);
  // Missing settings, a missing argument and an unknown name all end as -1 and share the one
  // report below.
  out->domain = settings && domainName ? settings->FindDomainIndex(domainName) : -1;
  if (out->domain < 0) {
    DebugPrintf("Domain could not be found: %s", kDebugError, domainName ? domainName : "");
    return false;
  }
  // The map is searched only inside the domain just found, and the gate only inside that map. An
  // index therefore means nothing without those above it, and the three must be kept together.
  const TDomainSettings* domain = settings->GetDomainSettings(out->domain);
  out->map = mapName ? domain->FindMapIndex(mapName) : -1;
  const TMapSettings* map = out->map >= 0 ? domain->GetMap(out->map) : nullptr;
  // Testing the pointer covers both an unknown name and an index for which the domain returns no
  // map.
  if (!map) {
    DebugPrintf("Map could not be found: %s", kDebugError, mapName ? mapName : "");
    return false;
  }
  out->gate = gateName ? map->FindGateIndex(gateName) : -1;
  if (out->gate < 0) {
    DebugPrintf("Gate could not be found: %s", kDebugError, gateName ? gateName : "");
    return false;
  }
  return true;
}

// Activated gates count on an ordinary campaign map only.
int IsGateActivated(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport | kLookupAcceptFrozen);
  GateNames names;
  TLocationData location;
  // The order of this chain matters. ResolveGate fills names before the gate query reads them, and
  // GetCurrentLocation fills location before its kind is read. Whichever step fails, a boolean is
  // still pushed, so the script gets exactly one result.
  const bool activated = player && ResolveGate(*player, state, &names) && player->GetTower().world &&
                         player->GetTower().world->GetCurrentLocation(&location) && location.kind == 2 &&
                         player_gates::IsGateActivated(*player, names.gate, names.map, names.domain);
  lua_pushboolean(state, activated);
  return 1;
}

int SetGateActivated(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport | kLookupAcceptFrozen);
  GateNames names;
  if (!player || !ResolveGate(*player, state, &names)) return 0;
  // Both calls take gate, map, domain, the reverse of the script's argument order. All three are
  // plain int32_t, so a swapped pair would compile without complaint.
  if (ScriptArgStrictBool(state, 5))
    player_gates::SetGateActivated(*player, names.gate, names.map, names.domain, true);
  else
    player_gates::SetGateDeactivated(*player, names.gate, names.map, names.domain);
  return 0;
}

// --- The forge and the quest markers -------------------------------------------

int ForgeItem(lua_State* state) {
  if (TPlayerTower* tower = LocalTower(state)) tower->ForgeItem();
  return 0;
}

// The markers come with the active quest's task scripts: the deselect
// scripts clear them, the select scripts set them again.
int RefreshQuestMarkers(lua_State* state) {
  // Selecting first would let the deselect scripts wipe the markers that had just been set.
  if (TPlayerTower* tower = LocalTower(state)) {
    tower->DeselectActiveQuestTasks();
    tower->SelectActiveQuestTasks();
  }
  return 0;
}

// --- Where the world is and what the player chose ------------------------------

template <int32_t TLocationData::*Field>
int GetCurrentLocationField(lua_State* state) {
  TWorld* world = GameWorld(state);
  // A location of kind 0 counts as nowhere and gives -1, which cannot be mistaken for index 0, a
  // valid first domain or map.
  return Push(state, world && world->location.kind != 0 ? world->location.*Field : -1);
}

// The same rule applied to the tower's throne selection: kind 0 means nothing is chosen, and the
// chosen domain, map or gate index then reads as -1.
template <int32_t TLocationData::*Field>
int GetThroneField(lua_State* state) {
  TPlayerTower* tower = LocalTower(state);
  const TLocationData* selected = tower ? &tower->tower.selectedLocation : nullptr;
  return Push(state, selected && selected->kind != 0 ? selected->*Field : -1);
}

int GetTowerInterfaceFailureReason(lua_State* state) {
  TPlayerTower* tower = LocalTower(state);
  return Push(state, tower ? tower->tower.towerInterfaceFailureReason : 0);
}

// The minion type of the selected entry; 0 for none or an index outside the
// list.
template <TMinionDataList TTower::*List, int32_t TTower::*Selection>
int GetSelectedMinionType(lua_State* state) {
  TPlayerTower* tower = LocalTower(state);
  // The parentheses around the member access are required, because a call binds tighter than the
  // .* operator. The list and the selection must belong together, as an index into one list says
  // nothing about another.
  const TMinionData* record = tower ? (tower->tower.*List).GetMinion(tower->tower.*Selection) : nullptr;
  return Push(state, record ? record->minionType : 0);
}

// What the item resource of the forge selection costs; false for none.
bool SelectedForgeItem(lua_State* state, TItemResourceInfo* info) {
  TPlayerTower* tower = LocalTower(state);
  // A missing tower is folded into the same -1 as an empty selection, so one range test stops both
  // before the resource lookup.
  const int32_t id = tower ? tower->tower.selectedForgeItem : -1;
  return id >= 0 && tower->world && tower->world->FindItemResource(id, info);
}

// The condition is evaluated first, so the cost field is read only after the lookup has filled
// info. Without a selection, or with an id that has no resource, the cost is 0.
template <int32_t TItemResourceInfo::*Cost>
int GetSelectedForgeCost(lua_State* state) {
  TItemResourceInfo info;
  return Push(state, SelectedForgeItem(state, &info) ? info.*Cost : 0);
}

// The colour is an index into info.minions: 0 brown, 1 red, 2 green, 3 blue, as the table below
// instantiates it. There is no range check here, so a further instantiation must stay within that
// array.
template <int kColour>
int GetSelectedForgeMinions(lua_State* state) {
  TItemResourceInfo info;
  return Push(state, SelectedForgeItem(state, &info) ? info.minions[kColour] : 0);
}

int GetSelectedForgeItemType(lua_State* state) {
  TItemResourceInfo info;
  int32_t type = 0;
  if (SelectedForgeItem(state, &info)) {
    // Several kinds fold into one script constant. Kind 2 gives 1 (weapon), kind 4 gives 16
    // (armor), kind 5 gives 32 (helmet), and kind 6 matches nothing and leaves 0.
    if (info.itemKind >= 1 && info.itemKind <= 3)
      type = kItemTypeWeapon;
    else if (info.itemKind == 4)
      type = kItemTypeArmor;
    else if (info.itemKind == 5)
      type = kItemTypeHelmet;
  }
  return Push(state, type);
}

int GetSelectedForgeItemName(lua_State* state) {
  TEString name;
  // Without a tower the name keeps its default value and is still pushed, so the count of one
  // result stays true.
  if (TPlayerTower* tower = LocalTower(state)) tower->GetSelectedForgeItemName(&name);
  ScriptPushText(state, name);
  return 1;
}

int IsForgeActive(lua_State* state) {
  TPlayerTower* tower = LocalTower(state);
  // This looks at the stored selection alone and not at the item behind it. An id without a
  // resource therefore still reads as active, while the cost readers give 0 for it.
  lua_pushboolean(state, tower && tower->tower.selectedForgeItem != -1);
  return 1;
}

// --- The single player's windows -----------------------------------------------

int DungeonPortal(lua_State* state) {
  if (TPlayerE* player = SinglePlayer(state))
    player_messages::PostDungeonPortal(*player, ScriptArgInt(state, 1));
  return 0;
}

// Lua calls a plain function that receives only its state, so the command id is a template
// argument and each id gets a function of its own.
template <int32_t kCommand>
int PostToSinglePlayer(lua_State* state) {
  if (TPlayerE* player = SinglePlayer(state)) player->SendImageCommand(kCommand, nullptr, 0);
  return 0;
}

// --- Dungeon enemy types ------------------------------------------------------------

// The player's tower and the id of the last dungeon enemy type of the name
// (argument 2); false when either is missing.
bool FindEnemyType(lua_State* state, TPlayerTower** tower, int32_t* typeId) {
  // Unlike the gate commands, this lookup does not pass kLookupAcceptFrozen.
  TPlayerE* player = FindPlayer(state, kLookupReport);
  const char* name = ScriptArgText(state, 2);
  TGameplayRS* settings = player ? Gameplay(player->GetTower()) : nullptr;
  const TESettings* type = settings && name ? settings->dungeonEnemies.FindByName(name) : nullptr;
  // The outputs are written only on success, so callers must test the result before they use the
  // tower or the id.
  if (!type) return false;
  *tower = &player->GetTower();
  *typeId = type->id;
  return true;
}

template <bool (TPlayerTower::*Query)(int32_t)>
int GetEnemyTypeFlag(lua_State* state) {
  TPlayerTower* tower = nullptr;
  int32_t typeId = -1;
  // The query runs only once the tower has been set. An unknown player or type also answers false,
  // so a false from IsDungeonEnemyTypeEnabled does not prove that the type was disabled.
  lua_pushboolean(state, FindEnemyType(state, &tower, &typeId) && (tower->*Query)(typeId));
  return 1;
}

template <bool kEnabled>
int SetEnemyTypeEnabled(lua_State* state) {
  TPlayerTower* tower = nullptr;
  int32_t typeId = -1;
  if (FindEnemyType(state, &tower, &typeId)) tower->SetDungeonEnemyTypeEnabled(typeId, kEnabled);
  return 0;
}

int DefeatDungeonEnemyType(lua_State* state) {
  TPlayerTower* tower = nullptr;
  int32_t typeId = -1;
  if (FindEnemyType(state, &tower, &typeId)) tower->DefeatDungeonEnemyType(typeId);
  return 0;
}

// One script name and its function. A null function marks a name that is registered as
// unavailable.
struct Command {
  const char* name;
  int (*function)(lua_State*);
};

using L = TLocationData;
using I = TItemResourceInfo;
// The order of the entries is the order of registration, which has to follow the command index.
// Add or move entries only together with that index.
constexpr Command kCommands[] = {
    {"IsGateActivated", IsGateActivated},
    {"SetGateActivated", SetGateActivated},
    {"ForgeItem", ForgeItem},
    {"RefreshQuestMarkers", RefreshQuestMarkers},
    {"GetCurrentDomain", GetCurrentLocationField<&L::domain>},
    {"GetCurrentMap", GetCurrentLocationField<&L::map>},
    {"GetSelectedThroneDomain", GetThroneField<&L::domain>},
    {"GetSelectedThroneMap", GetThroneField<&L::map>},
    {"GetSelectedThroneGate", GetThroneField<&L::index>},
    {"GetTowerInterfaceFailureReason", GetTowerInterfaceFailureReason},
    {"GetSelectedGraveyardMinionType",
     GetSelectedMinionType<&TTower::deadMinions, &TTower::selectedGraveyardMinion>},
    {"GetLastResurrectedMinionType",
     GetSelectedMinionType<&TTower::minions, &TTower::selectedBarracksMinion>},
    {"GetSelectedBarracksMinionType",
     GetSelectedMinionType<&TTower::minions, &TTower::selectedBarracksMinion>},
    {"GetSelectedForgeGold", GetSelectedForgeCost<&I::gold>},
    {"GetSelectedForgeValue2", GetSelectedForgeCost<&I::value2>},
    {"GetSelectedForgeValue3", GetSelectedForgeCost<&I::value3>},
    {"GetSelectedForgeBrownMinions", GetSelectedForgeMinions<0>},
    {"GetSelectedForgeRedMinions", GetSelectedForgeMinions<1>},
    {"GetSelectedForgeGreenMinions", GetSelectedForgeMinions<2>},
    {"GetSelectedForgeBlueMinions", GetSelectedForgeMinions<3>},
    {"GetSelectedForgeItemType", GetSelectedForgeItemType},
    {"GetSelectedForgeItemName", GetSelectedForgeItemName},
    {"IsForgeActive", IsForgeActive},
    // ActivateTowerBlockInterface waits for the tower blocks
    // (GameScriptCommands.cpp registers it in this place).
    {"ActivateTowerBlockInterface", nullptr},
    {"DungeonPortal", DungeonPortal},
    {"ShowDungeonInterface", PostToSinglePlayer<kShowDungeonInterface>},
    {"ClearQuestMessages", PostToSinglePlayer<kClearQuestMessages>},
    {"IsDungeonEnemyTypeEnabled", GetEnemyTypeFlag<&TPlayerTower::IsDungeonEnemyTypeEnabled>},
    {"EnableDungeonEnemyType", SetEnemyTypeEnabled<true>},
    {"DisableDungeonEnemyType", SetEnemyTypeEnabled<false>},
    {"IsDungeonEnemyTypeDefeated", GetEnemyTypeFlag<&TPlayerTower::IsDungeonEnemyTypeDefeated>},
    {"DefeatDungeonEnemyType", DefeatDungeonEnemyType},
};
// Stops the build when an entry is added or lost by accident. The 32 includes the entry with the
// null function.
static_assert(sizeof kCommands / sizeof kCommands[0] == 32);

}  // namespace
}  // namespace tower_interface_commands

void RegisterTowerInterfaceScriptCommands(lua_State* state) {
  for (const tower_interface_commands::Command& command : tower_interface_commands::kCommands) {
    // A null function must not reach SetScriptFunction. Its name is registered at the same
    // position by the other call, so the order holds.
    if (command.function)
      SetScriptFunction(state, command.name, command.function);
    else
      RegisterUnavailableScriptCommand(state, command.name);
  }
}
