// The level-script commands that change what a character is or does:
// "Morph" turns it into one of another kind (the morph behaviour, queued
// with the manager's default request, carries it out); "AttackMoveTo"
// queues one of its attack moves, towards a way-point when one is named.
#pragma once

struct lua_State;

void RegisterCharacterScriptCommands(lua_State* state);
