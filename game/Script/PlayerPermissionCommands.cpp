/*
 * Binds Lua commands that read and write flags in a player's tower state, handle corruption titles
 * and switch skills. A table pairs script names with functions, many of them instances of two
 * templates that take the flag as a pointer to member, and registration walks that table once.
 * Each command finds the player by argument 1 with its own lookup flags, which decide whether a
 * miss is reported and whether a frozen player is accepted. Queries answer false when the player
 * is missing.
 */
#include "game/Script/PlayerPermissionCommands.h"

#include <lua5.1/lua.h>

#include "base/System/EDebug.h"
#include "game/Objects/Transportables.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMessages.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace player_permission_commands {
namespace {

using Section = TPlayerTower::WriteSection;

// The flags come from the caller because commands differ: the flag templates report a miss, while
// the title queries accept frozen players and print their own message.
TPlayerE* FindPlayer(lua_State* state, uint8_t flags) {
  return static_cast<TPlayerE*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), TKZScriptManager::FromState(state), TPlayerE::kClassId, flags));
}

// The player, or null followed by "Invalid player for <command>" at level 3
// (also after the lookup's own report).
TPlayerE* FindPlayerOrSay(lua_State* state, uint8_t flags, const char* command) {
  TPlayerE* player = FindPlayer(state, flags);
  if (!player) DebugPrintf("Invalid player for %s", kDebugInfo, command);
  return player;
}

// The flag is chosen at compile time, so one body serves every uint8_t member of TTower. The
// player test comes first and guards the dereference; an unknown player reads as false.
template <uint8_t TTower::*Flag>
int GetFlag(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  lua_pushboolean(state, player && player->GetTower().tower.*Flag != 0);
  return 1;
}

template <uint8_t TTower::*Flag>
int SetFlag(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) {
    // The section lasts until the end of this block, so the assignment below happens while it is
    // held. Moving the write out of the block would leave it unguarded.
    Section section(player->GetTower());
    player->GetTower().tower.*Flag = ScriptArgBool(state, 2) ? 1 : 0;
  }
  return 0;
}

// Both are looked up (and reported); nothing else.
int AddTowerObjectToTowerList(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TPlayerE::kClassId, kLookupReport);
  ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TTransportableOE::kClassId, kLookupReport);
  return 0;
}

int ActivateCorruptionTitle(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport | kLookupAcceptFrozen);
  if (!player) {
    DebugPrintf("Invalid player for %s", kDebugInfo, "ActivateCorruptionTitles");
    return 0;
  }
  // Without a title name the tower is left as it was.
  if (const char* name = ScriptArgText(state, 2)) player->GetTower().ActivateCorruptionTitle(name);
  return 0;
}

int DumpActiveCorruptionTitles(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "DumpActiveCorruptionTitles");
  if (!player) return 0;
  TPlayerTower& tower = player->GetTower();
  // Opened before the dump and held until the function returns, so the title list is read under
  // it.
  Section section(tower);
  // A tower without a world passes null settings, so the dump has to cope with null.
  tower.tower.DumpActiveCorruptionTitles(tower.world ? tower.world->GetGameplaySettings() : nullptr);
  return 0;
}

int CorruptionTitleIsActivated(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "CorruptionTitleIsActivated");
  const char* name = ScriptArgText(state, 2);
  // IndexOf gives a position, and 0 is a valid one, so the test is for zero or more. Player and
  // name are checked before the tower is reached.
  lua_pushboolean(state,
                  player && name && player->GetTower().tower.activeCorruptionTitles.IndexOf(name) >= 0);
  return 1;
}

int EnableVorthaneSkill(lua_State* state) {
  // The tower is not touched here: the change goes through player_messages, with the skill's name
  // and the whole number from argument 3.
  if (TPlayerE* player = FindPlayerOrSay(state, kLookupReport, "EnableVorthaneSkill"))
    player_messages::EnableVorthaneSkill(*player, ScriptArgText(state, 2), ScriptArgInt(state, 3));
  return 0;
}

int DisableVorthaneSkill(lua_State* state) {
  if (TPlayerE* player = FindPlayerOrSay(state, kLookupReport, "DisableVorthaneSkill"))
    player_messages::DisableVorthaneSkill(*player, ScriptArgText(state, 2), ScriptArgInt(state, 3));
  return 0;
}

int IsVorthaneSkillEnabled(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupReport, "IsVorthaneSkillEnabled");
  const char* name = ScriptArgText(state, 2);
  // A skill is looked up by name and number together, the same pair the enabling command takes, so
  // the right name with another number is not enough.
  lua_pushboolean(
      state, player && name && player->GetTower().tower.enabledSkills.Find(name, ScriptArgInt(state, 3)));
  return 1;
}

// One row of the table; the function has the signature Lua requires of C functions.
struct Command {
  const char* name;
  int (*function)(lua_State*);
};

// The temporary minion flags are separate fields from the lasting ones, so setting one kind leaves
// the other alone. A new yes-or-no flag needs only rows here, with no new function.
constexpr Command kCommands[] = {
    {"SetRedMinionsAllowed", SetFlag<&TTower::redMinionsAllowed>},
    {"IsGreenMinionsAllowed", GetFlag<&TTower::greenMinionsAllowed>},
    {"SetGreenMinionsAllowed", SetFlag<&TTower::greenMinionsAllowed>},
    {"IsBlueMinionsAllowed", GetFlag<&TTower::blueMinionsAllowed>},
    {"SetBlueMinionsAllowed", SetFlag<&TTower::blueMinionsAllowed>},
    {"IsRedMinionsAllowedTemp", GetFlag<&TTower::redMinionsAllowedTemp>},
    {"SetRedMinionsAllowedTemp", SetFlag<&TTower::redMinionsAllowedTemp>},
    {"IsGreenMinionsAllowedTemp", GetFlag<&TTower::greenMinionsAllowedTemp>},
    {"SetGreenMinionsAllowedTemp", SetFlag<&TTower::greenMinionsAllowedTemp>},
    {"IsBlueMinionsAllowedTemp", GetFlag<&TTower::blueMinionsAllowedTemp>},
    {"SetBlueMinionsAllowedTemp", SetFlag<&TTower::blueMinionsAllowedTemp>},
    {"IsTowerRoomsOpen", GetFlag<&TTower::towerRoomsOpen>},
    {"SetTowerRoomsOpen", SetFlag<&TTower::towerRoomsOpen>},
    {"IsTeleportationGateEnabled", GetFlag<&TTower::teleportationGateEnabled>},
    {"SetTeleportationGateEnabled", SetFlag<&TTower::teleportationGateEnabled>},
    {"IsDungeonLocked", GetFlag<&TTower::dungeonLocked>},
    {"SetDungeonLocked", SetFlag<&TTower::dungeonLocked>},
    {"IsGoodMistressJoined", GetFlag<&TTower::goodMistressJoined>},
    {"SetGoodMistressJoined", SetFlag<&TTower::goodMistressJoined>},
    {"IsDarkMistressJoined", GetFlag<&TTower::darkMistressJoined>},
    {"SetDarkMistressJoined", SetFlag<&TTower::darkMistressJoined>},
    {"AddTowerObjectToTowerList", AddTowerObjectToTowerList},
    {"ActivateCorruptionTitle", ActivateCorruptionTitle},
    {"DumpActiveCorruptionTitles", DumpActiveCorruptionTitles},
    {"CorruptionTitleIsActivated", CorruptionTitleIsActivated},
    {"EnableVorthaneSkill", EnableVorthaneSkill},
    {"DisableVorthaneSkill", DisableVorthaneSkill},
    {"IsVorthaneSkillEnabled", IsVorthaneSkillEnabled},
};
// Stops the build when a row is added or dropped without the count being updated, which catches
// accidental edits to the list.
static_assert(sizeof kCommands / sizeof kCommands[0] == 28);

}  // namespace
}  // namespace player_permission_commands

void RegisterPlayerPermissionScriptCommands(lua_State* state) {
  // Every row here has a function, so the loop needs no null test.
  for (const player_permission_commands::Command& command : player_permission_commands::kCommands)
    SetScriptFunction(state, command.name, command.function);
}
