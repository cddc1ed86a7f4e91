/*
 * Binds Lua commands that read and change a player's numbers: mana, currencies, reputation,
 * maxima, upgrades, magic object counts, score, kills and tyranny. Most values live in the
 * player's tower state and are reached through templates that take the field as a pointer to
 * member; mana, and hit points in a network game, are taken from the avatar instead. Sums are
 * saturated or capped so that extreme script amounts do not wrap. A missing player gives 0 or
 * false from the getters and no change from the setters. Registration walks a table in which a
 * null function marks a command that is registered as unavailable.
 */
#include "game/Script/PlayerValueCommands.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <cmath>

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMessages.h"
#include "game/Settings/Campaign/CampaignCaps.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace player_value_commands {
namespace {

using Section = TPlayerTower::WriteSection;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The player's name is always argument 1, so a command's own values start at argument 2.
TPlayerE* FindPlayer(lua_State* state, uint8_t flags) {
  return static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), Manager(state), TPlayerE::kClassId, flags));
}

// The player, or null after "Invalid player for <command>" at level 3.
TPlayerE* FindPlayerOrSay(lua_State* state, uint8_t flags, const char* command) {
  TPlayerE* player = FindPlayer(state, flags);
  if (!player) DebugPrintf("Invalid player for %s", kDebugInfo, command);
  return player;
}

// The player's avatar; null (after the stack trace) when it has none.
TCharacterE* AvatarOrTrace(lua_State* state, TPlayerE& player) {
  TCharacterE* avatar = player.GetAvatar();
  if (!avatar) Manager(state)->PrintScriptStackTrace();
  return avatar;
}

// A whole number argument whose non-numbers read as 0.
int32_t StrictIntArg(lua_State* state, int index) {
  // Tests the actual Lua type, so the string "5" also reads as 0, although Lua's own number
  // conversion would accept it.
  return lua_type(state, index) == LUA_TNUMBER ? ScriptArgInt(state, index) : 0;
}

// Returns the result count Lua expects, so that a getter can end with a single return statement.
int Push(lua_State* state, double value) {
  lua_pushnumber(state, value);
  return 1;
}

// --- Mana ------------------------------------------------------------------------

int GetMana(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  TCharacterE* avatar = player ? AvatarOrTrace(state, *player) : nullptr;
  // Scripts see whole mana, cut toward zero: 37.9 reads as 37.
  return Push(state, avatar ? std::trunc(avatar->GetMana()) : 0.0);
}

int IncreaseMana(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupAcceptFrozen);
  TCharacterE* avatar = player ? AvatarOrTrace(state, *player) : nullptr;
  // The current mana is cut to a whole number before adding, so 37.9 plus 5 gives 42 and the
  // fraction is dropped. The sum is formed in double, where a large integer amount cannot
  // overflow, and only then narrowed to float.
  if (avatar)
    avatar->SetMana(
        SaturatedScriptFloat(static_cast<double>(ScriptArgInt(state, 2)) + std::trunc(avatar->GetMana())));
  return 0;
}

// --- Currencies and reputation ------------------------------------------------

template <int32_t TTower::*Field>
int GetTowerInt(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  return Push(state, player ? player->GetTower().tower.*Field : 0);
}

// Add is fixed per command at compile time. The amount is handed on unchanged, so any limit on it
// is up to the function that receives it.
template <void (*Add)(TPlayerE&, int32_t)>
int IncreaseCurrency(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) Add(*player, ScriptArgInt(state, 2));
  return 0;
}

int IncreaseReputation(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  if (!player) return 0;
  TPlayerTower& tower = player->GetTower();
  // Opened before the old value is read, so that reading, adding and storing happen under one
  // section.
  Section section(tower);
  // Reputation does not go below 0: 10 with -25 gives 0. The addition saturates first, because a
  // sum that wrapped to a negative number would be cut to 0 instead of staying at the top.
  tower.tower.reputation = std::max(0, SaturatedAdd(tower.tower.reputation, ScriptArgInt(state, 2)));
  return 0;
}

// --- Maxima ----------------------------------------------------------------------

int GetMaxHitPoints(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  if (!player) return Push(state, 0.0);
  // Outside a network game the tower holds the maximum, so no avatar is needed. In a network game
  // it is read from the avatar's life tracker, and a player without an avatar gives 0.
  if (!IsNetworkGame()) return Push(state, player->GetTower().tower.maxHitPoints);
  TCharacterE* avatar = AvatarOrTrace(state, *player);
  return Push(state, avatar ? avatar->lifeTracker.maximumLife : 0.0f);
}

int IncreaseMaxHitPoints(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  if (!player) return 0;
  // Widened to double so that the sums below are formed in double and narrowed only once, by
  // SaturatedScriptFloat.
  const double amount = ScriptArgFloat(state, 2);
  if (!IsNetworkGame()) {
    TPlayerTower& tower = player->GetTower();
    tower.SetMaxHitPoints(SaturatedScriptFloat(tower.tower.maxHitPoints + amount));
    // The tower is updated first, so that the recalculation runs with the new maximum in place. A
    // missing avatar is no error here, since the tower already keeps the increase.
    if (TCharacterE* avatar = player->GetAvatar()) avatar->UpdateLifeAndDefenses();
    return 0;
  }
  // In a network game the increase is kept on the avatar and the tower stays unchanged. Without an
  // avatar nothing is stored, and the script's stack trace is printed.
  if (TCharacterE* avatar = AvatarOrTrace(state, *player)) {
    avatar->maxHitPointsIncrease = SaturatedScriptFloat(avatar->maxHitPointsIncrease + amount);
    avatar->UpdateLifeAndDefenses();
  }
  return 0;
}

int GetMaxMana(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupAcceptFrozen);
  // Taken from the tower in network games too, unlike the maximum hit points.
  return Push(state, player ? player->GetTower().tower.maxMana : 0.0f);
}

int IncreaseMaxMana(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) {
    TPlayerTower& tower = player->GetTower();
    // The cast makes the addition run in double before the result is narrowed to float.
    tower.SetMaxMana(
        SaturatedScriptFloat(tower.tower.maxMana + static_cast<double>(ScriptArgFloat(state, 2))));
  }
  return 0;
}

int IncreaseMaxMinions(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  if (!player) return 0;
  TPlayerTower& tower = player->GetTower();
  // The addition saturates and SetCappedMaxMinions then applies the cap, so the stored maximum may
  // be lower than the plain sum.
  SetCappedMaxMinions(tower, SaturatedAdd(tower.tower.maxMinions, ScriptArgInt(state, 2)));
  // Posted only after the new maximum is stored.
  player_messages::PostMaxMinions(*player);
  return 0;
}

// --- Upgrades --------------------------------------------------------------------

template <int kColour>
int UpgradeMinions(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) {
    Section section(player->GetTower());
    player->GetTower().tower.minionsUpgraded[kColour] = 1;
  }
  return 0;
}

// Unlike the minion upgrades this takes a value, so passing false withdraws the upgrade.
template <uint8_t TTower::*Field>
int SetTowerByte(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) {
    Section section(player->GetTower());
    player->GetTower().tower.*Field = ScriptArgBool(state, 2) ? 1 : 0;
  }
  return 0;
}

template <uint8_t TTower::*Field>
int GetTowerByte(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  lua_pushboolean(state, player && player->GetTower().tower.*Field != 0);
  return 1;
}

// --- Magic object counts (fire, mind, minion, shield) -------------------------

template <int kWhich>
int GetMagicObjectCount(lua_State* state) {
  TPlayerE* player = FindPlayer(state, kLookupReport);
  return Push(state, player ? player->GetTower().tower.magicObjectCounts[kWhich] : 0);
}

template <int kWhich>
int IncreaseMagicObjectCount(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport)) {
    Section section(player->GetTower());
    uint8_t& count = player->GetTower().tower.magicObjectCounts[kWhich];
    // count + 1 is computed as int, so a full byte cannot wrap before the comparison. 2 becomes 3,
    // 3 stays 3, and a count already above 3 is brought down to 3.
    count = static_cast<uint8_t>(std::min(3, count + 1));
  }
  return 0;
}

// --- Score, kills and the tower object counter ---------------------------------

int GetPlayerScore(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupReport, "GetPlayerScore");
  if (!player) return Push(state, 0.0);
  // Held for a plain read as well; the value is fetched and pushed before the section closes on
  // return.
  Section section(player->GetTower());
  return Push(state, player->GetTower().tower.statistics.playerScore);
}

int ChangePlayerScore(lua_State* state) {
  if (TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "ChangePlayerScore"))
    player->GetTower().ChangePlayerScore(ScriptArgInt(state, 2));
  return 0;
}

int GetNumTimesPlayerKilledCreature(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "GetNumTimesPlayerKilledCreature");
  // Argument 2 names the creature whose kills are counted.
  return Push(state, player ? player->GetTower().GetKillCount(ScriptArgText(state, 2)) : 0);
}

int GetPlayerTowerObjectCounter(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "GetPlayerTowerObjectCounter");
  if (!player) return Push(state, 0.0);
  Section section(player->GetTower());
  return Push(state, player->GetTower().tower.statistics.playerTowerObjectCounter);
}

int ChangePlayerTowerObjectCounter(lua_State* state) {
  if (TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "ChangePlayerTowerObjectCounter"))
    player->GetTower().ChangePlayerTowerObjectCounter(ScriptArgInt(state, 2));
  return 0;
}

// --- Tyranny -----------------------------------------------------------------------

// The tyranny as a share of the settings' bound of its sign, -100..100 over
// the bounds, truncated toward zero; 0 without settings or with a bound of 0.
int32_t TyrannyRating(TPlayerTower& tower) {
  TGameplayRS* settings = tower.world ? tower.world->GetGameplaySettings() : nullptr;
  if (!settings) return 0;
  // Copied to double so that the division below keeps its fraction; as integers, 50 / 200 would be
  // 0.
  const double tyranny = tower.tower.tyranny;
  // A tyranny of 0 counts as positive and uses the upper bound, which gives a rating of 0.
  const double bound = tyranny < 0 ? settings->tyrannyMin : settings->tyrannyMax;
  if (bound == 0) return 0;
  // A negative tyranny over a negative bound is positive, so the factor -100 restores the sign:
  // -50 with a bound of -200 gives -25, and 50 with a bound of 200 gives 25.
  return ScriptNumberToInt(tyranny < 0 ? tyranny / bound * -100.0 : tyranny / bound * 100.0);
}

int GetTyrannyRating(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "GetTyrannyRating");
  return Push(state, player ? TyrannyRating(player->GetTower()) : 0);
}

int GetTyranny(lua_State* state) {
  TPlayerE* player = FindPlayerOrSay(state, kLookupAcceptFrozen, "GetTyranny");
  return Push(state, player ? player->GetTower().tower.tyranny : 0);
}

int SetTyranny(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport | kLookupAcceptFrozen)) {
    Section section(player->GetTower());
    // A value that is not a number stores 0 here; it does not keep the old tyranny.
    player->GetTower().tower.tyranny = StrictIntArg(state, 2);
  }
  return 0;
}

int AdjustTyranny(lua_State* state) {
  if (TPlayerE* player = FindPlayer(state, kLookupReport | kLookupAcceptFrozen)) {
    Section section(player->GetTower());
    int32_t& tyranny = player->GetTower().tower.tyranny;
    // Saturates at the int32_t limits, and an amount that is not a number adds 0.
    tyranny = SaturatedAdd(tyranny, StrictIntArg(state, 2));
  }
  return 0;
}

// function may be null, which marks a name that is known but has no implementation in this table.
struct Command {
  const char* name;
  int (*function)(lua_State*);
};

// The template arguments tie each name to its field or index, so a getter and its matching
// Increase or Upgrade row must name the same one.
constexpr Command kCommands[] = {
    {"GetMana", GetMana},
    {"IncreaseMana", IncreaseMana},
    {"GetGold", GetTowerInt<&TTower::gold>},
    {"IncreaseGold", IncreaseCurrency<&player_messages::IncreaseGold>},
    {"GetValue2", GetTowerInt<&TTower::value2>},
    {"IncreaseValue2", IncreaseCurrency<&player_messages::IncreaseValue2>},
    {"GetValue3", GetTowerInt<&TTower::value3>},
    {"IncreaseValue3", IncreaseCurrency<&player_messages::IncreaseValue3>},
    {"GetReputation", GetTowerInt<&TTower::reputation>},
    {"IncreaseReputation", IncreaseReputation},
    {"GetMaxHitPoints", GetMaxHitPoints},
    {"IncreaseMaxHitPoints", IncreaseMaxHitPoints},
    {"GetMaxMana", GetMaxMana},
    {"IncreaseMaxMana", IncreaseMaxMana},
    {"GetMaxMinions", GetTowerInt<&TTower::maxMinions>},
    {"IncreaseMaxMinions", IncreaseMaxMinions},
    {"UpgradeBrownMinions", UpgradeMinions<0>},
    {"UpgradeRedMinions", UpgradeMinions<1>},
    {"UpgradeGreenMinions", UpgradeMinions<2>},
    {"UpgradeBlueMinions", UpgradeMinions<3>},
    {"UpgradeDurium", SetTowerByte<&TTower::duriumUpgraded>},
    {"IsDuriumUpgraded", GetTowerByte<&TTower::duriumUpgraded>},
    {"UpgradeArcanium", SetTowerByte<&TTower::arcaniumUpgraded>},
    {"IsArcaniumUpgraded", GetTowerByte<&TTower::arcaniumUpgraded>},
    // SetMinionKnockback waits for the life tracker's knockback value
    // (GameScriptCommands.cpp registers it in this place).
    {"SetMinionKnockback", nullptr},
    {"GetFireMagicObjectCount", GetMagicObjectCount<0>},
    {"IncreaseFireMagicObjectCount", IncreaseMagicObjectCount<0>},
    {"GetMindMagicObjectCount", GetMagicObjectCount<1>},
    {"IncreaseMindMagicObjectCount", IncreaseMagicObjectCount<1>},
    {"GetMinionMagicObjectCount", GetMagicObjectCount<2>},
    {"IncreaseMinionMagicObjectCount", IncreaseMagicObjectCount<2>},
    {"GetShieldMagicObjectCount", GetMagicObjectCount<3>},
    {"IncreaseShieldMagicObjectCount", IncreaseMagicObjectCount<3>},
    {"GetPlayerScore", GetPlayerScore},
    {"ChangePlayerScore", ChangePlayerScore},
    {"GetNumTimesPlayerKilledCreature", GetNumTimesPlayerKilledCreature},
    {"GetPlayerTowerObjectCounter", GetPlayerTowerObjectCounter},
    {"ChangePlayerTowerObjectCounter", ChangePlayerTowerObjectCounter},
    {"GetTyrannyRating", GetTyrannyRating},
    {"GetTyranny", GetTyranny},
    {"SetTyranny", SetTyranny},
    {"AdjustTyranny", AdjustTyranny},
};
// Counts the rows with a null function too, so giving such a row its function later does not
// change the number.
static_assert(sizeof kCommands / sizeof kCommands[0] == 42);

}  // namespace
}  // namespace player_value_commands

void RegisterPlayerValueScriptCommands(lua_State* state) {
  for (const player_value_commands::Command& command : player_value_commands::kCommands) {
    // Null rows must take the other branch, since Lua would otherwise be given a null function to
    // call. Handling them inside the loop also keeps their place in the registration order.
    if (command.function)
      SetScriptFunction(state, command.name, command.function);
    else
      RegisterUnavailableScriptCommand(state, command.name);
  }
}
