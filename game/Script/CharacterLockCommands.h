// The level-script commands that switch small pieces of a character's
// state for scripted scenes: the weakened, fatality and run-and-gun lock
// counts, a forced stealth delay, the bullyable and enslaved switches, and
// a minion's outfit and name index.
#pragma once
#include <cstdint>

struct lua_State;

// The outfit a script number names: 1 to 5 pass, anything else is no
// outfit (0).
int32_t ScriptOutfitNumber(int32_t number);

void RegisterCharacterLockScriptCommands(lua_State* state);
