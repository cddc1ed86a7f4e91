// The level-script commands on life and damage: the life and effect
// trackers read and set, damage dealt by script, the damage and attachment
// in hand during an entity's events, the scripted multimedia window of a
// character and the call-back switch of a minion. Drops wait for the drop
// resources (GetUnavailableScriptCommands).
#pragma once
#include <cstdint>

#include "game/Script/ScriptNumbers.h"

struct lua_State;

// The source kind of damage a script deals.
constexpr int32_t kScriptDamageSourceKind = 5;

void RegisterDamageScriptCommands(lua_State* state);
