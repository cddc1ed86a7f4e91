// The level-script commands on entity enumerators: fill and empty an
// enumerator's cache and read it (the count, an entry by index or at
// random, an entry struck out).
#pragma once

struct lua_State;

void RegisterEnumeratorScriptCommands(lua_State* state);
