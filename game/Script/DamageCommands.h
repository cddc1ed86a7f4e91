// The level-script commands on life and damage: the life and effect
// trackers read and set, damage dealt by script, the damage and attachment
// in hand during an entity's events, the scripted multimedia window of a
// character and the call-back switch of a minion, and the drops.
#pragma once
#include <cstdint>

#include "game/Script/ScriptNumbers.h"

struct lua_State;
class TEResource;
class TKZWorld;

// The source kind of damage a script deals.
constexpr int32_t kScriptDamageSourceKind = 5;

void RegisterDamageScriptCommands(lua_State* state);

// The resource a typed list's IndexOfName gives for the name among the
// world's resource lists; null when no list holds it.
TEResource* FindListedResource(TKZWorld* world, uint32_t listClassId, const char* name);
