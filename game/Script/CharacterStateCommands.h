// The level-script commands that change what a character is: "Morph" turns
// a character into one of another kind (the morph behaviour, queued with
// the manager's default request, carries it out).
#pragma once

struct lua_State;

void RegisterCharacterStateScriptCommands(lua_State* state);
