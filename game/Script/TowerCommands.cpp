/*
 * Gives level scripts access to a player's tower: map locks, minion counts and upgrade levels,
 * spells and a few switches, plus some debug commands. A command usually resolves an alias to a
 * player or avatar, takes the tower from it, and then reads a field or makes a change. Getters
 * push exactly one value even when the lookup fails, falling back to 0 or false, while setters
 * push nothing and leave the tower alone. Direct stores into tower fields are made inside a
 * TPlayerTower::WriteSection; other changes go through the tower's own methods or player_gates.
 * The minion commands are templates instantiated per colour and gathered in Colour, from which
 * Register takes the function pointers.
 */
#include "game/Script/TowerCommands.h"

#include <lua5.1/lua.h>
#include <strings.h>

#include <algorithm>

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Script/ScriptCheats.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/World.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace tower_script {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Null when there is no world or it is of another kind, so callers test the result before using
// it.
TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(Manager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// The cast relies on the class id handed to the lookup. The flags are left to the caller because
// the commands differ in how they look a player up.
TPlayerE* FindPlayer(lua_State* state, int index, uint8_t flags) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), TPlayerE::kClassId, flags));
}

// The tower of the avatar's player (argument 1, the live instance of a
// frozen avatar); null when either is missing.
TPlayerTower* AvatarTower(lua_State* state) {
  auto* avatar = static_cast<TAvatarE*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), Manager(state), TAvatarE::kClassId, kLookupReport | kLookupLiveInstance));
  TGroupE* group = avatar ? avatar->GetGroup() : nullptr;
  // A group need not be a player, so its kind is tested before the cast. The pointer leads into
  // the player object; the caller does not own it.
  return group && group->IsKindOf(TPlayerE::kClassId) ? &static_cast<TPlayerE*>(group)->GetTower() : nullptr;
}

// --- Campaign maps -----------------------------------------------------------------

// The domain and map indices of arguments 2 and 3; false after the message
// naming the one that is missing.
bool FindDomainMap(lua_State* state, int32_t* domain, int32_t* map) {
  TWorld* world = GameWorld(state);
  TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  const char* domainName = ScriptArgText(state, 2);
  *domain = settings && domainName ? settings->FindDomainIndex(domainName) : -1;
  // Missing settings also leave the domain at -1, so this return is what lets the map lookup below
  // use settings without a test of its own.
  if (*domain < 0) {
    DebugPrintf("Domain could not be found: %s", kDebugError, domainName ? domainName : "");
    return false;
  }
  const char* mapName = ScriptArgText(state, 3);
  TDomainSettings* domainSettings = settings->GetDomainSettings(*domain);
  *map = domainSettings && mapName ? domainSettings->FindMapIndex(mapName) : -1;
  // Reached with -1 for an unknown map, for a missing name and for a domain without settings; all
  // three print the same message. The domain index has already been written by then, so callers
  // may use the pair only after a true result.
  if (*map < 0) {
    DebugPrintf("Map could not be found: %s", kDebugError, mapName ? mapName : "");
    return false;
  }
  return true;
}

int IsMapUnlocked(lua_State* state) {
  // Looked up without kLookupReport; the warning below names both the domain and the alias
  // instead.
  TPlayerE* player = FindPlayer(state, 1, kLookupAcceptFrozen);
  int32_t domain = -1, map = -1;
  if (!player) {
    const char* domainName = ScriptArgText(state, 2);
    const char* alias = ScriptArgText(state, 1);
    DebugPrintf("Trying to get domain %s lock status for unknown player '%s'", kDebugWarning,
                domainName ? domainName : "", alias ? alias : "");
  }
  // The order of the tests matters: without a player FindDomainMap is not run, so no second
  // message follows the warning, and the indices are used only once both are found. Any failure
  // reads as locked.
  lua_pushboolean(state, player && FindDomainMap(state, &domain, &map) &&
                             player->GetTower().tower.IsMapUnlocked(domain, map));
  return 1;
}

int SetMapUnlocked(lua_State* state) {
  // Read before the player is looked up because the warning for an unknown player needs it to
  // choose between "unlock" and "lock".
  const bool unlocked = ScriptArgBool(state, 4);
  TPlayerE* player = FindPlayer(state, 1, kLookupAcceptFrozen);
  if (!player) {
    const char* domainName = ScriptArgText(state, 2);
    const char* alias = ScriptArgText(state, 1);
    DebugPrintf("Trying to %s domain %s for unknown player '%s'", kDebugWarning, unlocked ? "unlock" : "lock",
                domainName ? domainName : "", alias ? alias : "");
    return 0;
  }
  int32_t domain = -1, map = -1;
  if (FindDomainMap(state, &domain, &map)) player->GetTower().SetMapUnlocked(domain, map, unlocked);
  return 0;
}

// --- Tower minions, one command per colour -----------------------------------------

template <int32_t kColour, uint8_t kFlags>
int GetTowerMinionCount(lua_State* state) {
  // A missing player counts as 0, which the script cannot tell from a tower without minions of
  // this colour.
  TPlayerE* player = FindPlayer(state, 1, kFlags);
  lua_pushnumber(state, player ? player->GetTower().tower.minions.GetKindCount(kColour) : 0);
  return 1;
}

// Adds or removes minions of one colour by a signed change. A positive change goes to
// AddNewMinions as it is; a negative one is turned into a number of removals, limited by the
// records held.
template <int32_t kColour, uint8_t kFlags>
int AdjustTowerMinionCount(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kFlags);
  const int32_t change = ScriptArgInt(state, 2);
  if (!player || change == 0) return 0;
  if (change > 0) {
    player->GetTower().AddNewMinions(kColour, change);
  } else {
    // Each pass removes at most one record: more passes than records would
    // only spin (and -INT32_MIN does not fit).
    const int32_t held = player->GetTower().tower.minions.GetCount();
    // With 30 records held, a change of -50 asks for 30 removals and -20 asks for 20. The
    // comparison negates held, never an unchecked change. The limit counts records of every
    // colour, so it can exceed what this colour has.
    player->GetTower().RemoveWeakestMinions(change < -held ? held : -change, kColour);
  }
  return 0;
}

// Works as GetTowerMinionCount does, but on the separate deadMinions list.
template <int32_t kColour, uint8_t kFlags>
int GetDeadMinionCount(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kFlags);
  lua_pushnumber(state, player ? player->GetTower().tower.deadMinions.GetKindCount(kColour) : 0);
  return 1;
}

// Leaves the work to player_gates; without a player nothing happens.
template <int32_t kColour>
int ReturnMinionsToTower(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, 1, kLookupReport | kLookupAcceptFrozen))
    player_gates::ReturnMinionsToTower(*player, kColour);
  return 0;
}

// UpgradeLevelOf gives a pointer to the stored byte, the same one SetMinionUpgradeLevel writes
// through. A null pointer reads as 0, a level that the setter never stores.
template <int32_t kColour>
int GetMinionUpgradeLevel(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kLookupAcceptFrozen);
  const uint8_t* level = player ? player->GetTower().tower.UpgradeLevelOf(kColour) : nullptr;
  lua_pushnumber(state, level ? *level : 0);
  return 1;
}

template <int32_t kColour>
int SetMinionUpgradeLevel(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kLookupAcceptFrozen);
  if (!player) return 0;
  // Taken as a byte: 257 is 1.
  const uint8_t level = static_cast<uint8_t>(static_cast<uint32_t>(ScriptArgInt(state, 2)) & 0xFFu);
  TPlayerTower& tower = player->GetTower();
  // The section object lives until the function returns, so it covers the store below. Keep it
  // declared ahead of any write to the tower's fields.
  TPlayerTower::WriteSection section(tower);
  // The clamp follows the cut to a byte: 0 and 256 are both stored as 1, 11 as 10, and -1, which
  // becomes 255, also as 10.
  if (uint8_t* stored = tower.tower.UpgradeLevelOf(kColour)) *stored = std::clamp<uint8_t>(level, 1, 10);
  return 0;
}

// --- Switches and spells -------------------------------------------------------------

// IsRedMinionsAllowed and IsResurrectionEnabled: both give the red flag.
int IsRedMinionsAllowed(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kLookupReport);
  lua_pushboolean(state, player && player->GetTower().tower.redMinionsAllowed != 0);
  return 1;
}

int SetResurrectionEnabled(lua_State* state) {
  TPlayerE* player = FindPlayer(state, 1, kLookupReport);
  if (!player) return 0;
  TPlayerTower::WriteSection section(player->GetTower());
  player->GetTower().tower.resurrectionEnabled = ScriptArgBool(state, 2) ? 1 : 0;
  return 0;
}

int SetStartMapType(lua_State* state) {
  // Anything but a true Lua number gives 0, and that 0 is stored: a missing argument or the string
  // "3" sets the type to 0 instead of leaving it as it was.
  const int32_t type = lua_type(state, 1) == LUA_TNUMBER ? ScriptArgInt(state, 1) : 0;
  TWorld* world = GameWorld(state);
  TPlayerTower* tower = world ? world->GetFirstPlayerTower() : nullptr;
  if (!tower) return 0;
  TPlayerTower::WriteSection section(*tower);
  tower->tower.startMapType = type;
  return 0;
}

int SetCorruptionOverride(lua_State* state) {
  const float value = std::clamp(ScriptArgFloat(state, 1), -1.0f, 1.0f);
  // A text argument selects one avatar, and a failed lookup then ends the command; it does not
  // fall back to all the players.
  if (const char* alias = ScriptArgText(state, 2)) {
    auto* avatar = static_cast<TAvatarE*>(
        ScriptFindEntityOfClass(alias, Manager(state), TAvatarE::kClassId, kLookupReport | kLookupLiveInstance));
    if (avatar) avatar->SetCorruptionOverride(value);
    return 0;
  }
  TWorld* world = GameWorld(state);
  for (int32_t i = 0; world && i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TCharacterE* controlled = player ? player->GetMainCharacter() : nullptr;
    // A player's main character may be something other than an avatar, and such players are passed
    // over.
    if (controlled && controlled->IsKindOf(TAvatarE::kClassId)) static_cast<TAvatarE*>(controlled)->SetCorruptionOverride(value);
  }
  return 0;
}

// "target" 0, "halo" 1, "minion" 2, any case; else -1.
int32_t SpellIndex(const char* name) {
  static const char* const kNames[] = {"target", "halo", "minion"};
  // The position in kNames is also the index into spellUpgradeLevels, so the order of the names
  // must match that array. A null name skips the loop and gives -1.
  for (int32_t i = 0; name && i < 3; ++i)
    if (strcasecmp(name, kNames[i]) == 0) return i;
  return -1;
}

int SetSpellUpgradeLevel(lua_State* state) {
  TPlayerTower* tower = AvatarTower(state);
  if (!tower) return 0;
  const char* name = ScriptArgText(state, 2);
  const int32_t spell = SpellIndex(name);
  if (spell < 0) {
    DebugPrintf("Unrecognized spell alias '%s' in SetSpellUpgradeLevel!", kDebugWarning, name ? name : "");
    return 0;
  }
  // The level goes first and the spell second. Both are integers, so swapping them would still
  // compile.
  tower->SetSpellUpgradeLevel(ScriptArgInt(state, 3), spell);
  return 0;
}

int GetSpellUpgradeLevel(lua_State* state) {
  TPlayerTower* tower = AvatarTower(state);
  const char* name = tower ? ScriptArgText(state, 2) : nullptr;
  // Without a tower the spell stays -1 and the warning below is skipped, since the alias was not
  // the problem.
  const int32_t spell = tower ? SpellIndex(name) : -1;
  if (tower && spell < 0)
    DebugPrintf("Unrecognized spell alias '%s' in GetSpellUpgradeLevel, need HALO, TARGET or MINION!", kDebugWarning,
                name ? name : "");
  // A spell of 0 or more is possible only with a tower, which is why the pointer needs no further
  // test here.
  lua_pushnumber(state, spell >= 0 ? tower->tower.spellUpgradeLevels[spell] : 0);
  return 1;
}

int SetSpellUpgrades(lua_State* state) {
  TPlayerTower* tower = AvatarTower(state);
  if (!tower) return 0;
  TPlayerTower::WriteSection section(*tower);
  // The argument replaces the whole stored number; nothing of the earlier value is merged in.
  tower->tower.spellUpgrades = ScriptArgInt(state, 2);
  return 0;
}

int GetSpellUpgrades(lua_State* state) {
  TPlayerTower* tower = AvatarTower(state);
  lua_pushnumber(state, tower ? tower->tower.spellUpgrades : 0);
  return 1;
}

// Asks IsNetworkGame alone. ScriptCheatAllowed also refuses on IsNetworkedOrSetUp, so cheats can
// be off while this still gives false.
int GetIsGameMultiplayer(lua_State* state) {
  lua_pushboolean(state, IsNetworkGame());
  return 1;
}

// --- Debug commands: each gives the script manager's handle ---------------------------

int PushManagerHandle(lua_State* state) {
  // A light userdata is a bare pointer: Lua neither owns the manager nor collects it.
  lua_pushlightuserdata(state, Manager(state));
  return 1;
}

int DI(lua_State* state) { return PushManagerHandle(state); }

int DIINFO(lua_State* state) {
  ListDebugChannels();
  return PushManagerHandle(state);
}

int KillTTY(lua_State* state) {
  // A refusal leaves the debug stream in place, yet the script still receives the handle.
  if (ScriptCheatAllowed("KillTTY")) InstallNullDebugStream();
  return PushManagerHandle(state);
}

// Names the six command instantiations of one colour so that Register can list them briefly. The
// three flag parameters set the player lookup for counting, adjusting and counting the dead; the
// other three commands use the same lookup flags for every colour.
template <int32_t kColour, uint8_t kCountFlags, uint8_t kAdjustFlags, uint8_t kDeadFlags>
struct Colour {
  static constexpr lua_CFunction get = &GetTowerMinionCount<kColour, kCountFlags>;
  static constexpr lua_CFunction adjust = &AdjustTowerMinionCount<kColour, kAdjustFlags>;
  static constexpr lua_CFunction dead = &GetDeadMinionCount<kColour, kDeadFlags>;
  static constexpr lua_CFunction back = &ReturnMinionsToTower<kColour>;
  static constexpr lua_CFunction level = &GetMinionUpgradeLevel<kColour>;
  static constexpr lua_CFunction setLevel = &SetMinionUpgradeLevel<kColour>;
};

// The flags differ between colours and even within one: Blue counts with kSilent but adjusts with
// kReport, while Brown counts with kReport and adjusts with kPlain. The colours themselves are the
// single bits 1, 2, 4 and 8.
constexpr uint8_t kReport = kLookupReport;
constexpr uint8_t kSilent = kLookupAcceptFrozen;
constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;
using Brown = Colour<1, kReport, kPlain, kReport>;
using Red = Colour<2, kReport, kSilent, kReport>;
using Green = Colour<4, kSilent, kSilent, kSilent>;
using Blue = Colour<8, kSilent, kReport, kSilent>;

// The strings are what scripts call, so renaming a C++ function must leave its string unchanged.
void Register(lua_State* state) {
  SetScriptFunction(state, "IsRedMinionsAllowed", &IsRedMinionsAllowed);
  SetScriptFunction(state, "DI", &DI);
  SetScriptFunction(state, "DIINFO", &DIINFO);
  SetScriptFunction(state, "IsMapUnlocked", &IsMapUnlocked);
  SetScriptFunction(state, "SetMapUnlocked", &SetMapUnlocked);
  SetScriptFunction(state, "GetBrownTowerMinionCount", Brown::get);
  SetScriptFunction(state, "AdjustBrownTowerMinionCount", Brown::adjust);
  SetScriptFunction(state, "GetRedTowerMinionCount", Red::get);
  SetScriptFunction(state, "AdjustRedTowerMinionCount", Red::adjust);
  SetScriptFunction(state, "GetGreenTowerMinionCount", Green::get);
  SetScriptFunction(state, "AdjustGreenTowerMinionCount", Green::adjust);
  SetScriptFunction(state, "GetBlueTowerMinionCount", Blue::get);
  SetScriptFunction(state, "AdjustBlueTowerMinionCount", Blue::adjust);
  SetScriptFunction(state, "GetBrownDeadMinionCount", Brown::dead);
  SetScriptFunction(state, "GetRedDeadMinionCount", Red::dead);
  SetScriptFunction(state, "GetGreenDeadMinionCount", Green::dead);
  SetScriptFunction(state, "GetBlueDeadMinionCount", Blue::dead);
  SetScriptFunction(state, "IsResurrectionEnabled", &IsRedMinionsAllowed);
  SetScriptFunction(state, "SetResurrectionEnabled", &SetResurrectionEnabled);
  SetScriptFunction(state, "ReturnBrownMinionsToTower", Brown::back);
  SetScriptFunction(state, "ReturnRedMinionsToTower", Red::back);
  SetScriptFunction(state, "ReturnGreenMinionsToTower", Green::back);
  SetScriptFunction(state, "ReturnBlueMinionsToTower", Blue::back);
  SetScriptFunction(state, "GetBrownMinionUpgradeLevel", Brown::level);
  SetScriptFunction(state, "SetBrownMinionUpgradeLevel", Brown::setLevel);
  SetScriptFunction(state, "GetRedMinionUpgradeLevel", Red::level);
  SetScriptFunction(state, "SetRedMinionUpgradeLevel", Red::setLevel);
  SetScriptFunction(state, "GetGreenMinionUpgradeLevel", Green::level);
  SetScriptFunction(state, "SetGreenMinionUpgradeLevel", Green::setLevel);
  SetScriptFunction(state, "GetBlueMinionUpgradeLevel", Blue::level);
  SetScriptFunction(state, "SetBlueMinionUpgradeLevel", Blue::setLevel);
  SetScriptFunction(state, "GetIsGameMultiplayer", &GetIsGameMultiplayer);
  SetScriptFunction(state, "KillTTY", &KillTTY);
  SetScriptFunction(state, "SetCorruptionOverride", &SetCorruptionOverride);
  SetScriptFunction(state, "SetSpellUpgradeLevel", &SetSpellUpgradeLevel);
  SetScriptFunction(state, "GetSpellUpgradeLevel", &GetSpellUpgradeLevel);
  SetScriptFunction(state, "SetSpellUpgrades", &SetSpellUpgrades);
  SetScriptFunction(state, "GetSpellUpgrades", &GetSpellUpgrades);
  SetScriptFunction(state, "SetStartMapType", &SetStartMapType);
}

}  // namespace tower_script

// The namespace keeps helpers such as Manager and Register apart from those of the same name and
// signature in test_script, with which they would otherwise clash at link time.
void RegisterTowerScriptCommands(lua_State* state) { tower_script::Register(state); }
