// The level-script commands that start, end and test timed effects on
// characters (the damage effects, the markers and warnings, a resist
// bonus), set and read custom target priorities, tune how long a group
// remembers what it saw, switch the enemy-spotted reaction and ask what a
// character is interacting with.
//
// Simulation thread: the effects start in the script's step.
#pragma once
#include <cstdint>

struct lua_State;

// The class a script effect type names (EFFECT_BURN 1 to EFFECT_SUBDUE
// 13); 0 for any other number.
uint32_t ScriptEffectClass(int32_t type);

void RegisterCharacterEffectScriptCommands(lua_State* state);
