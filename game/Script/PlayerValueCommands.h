// The level-script commands on the numbers of a player's campaign state:
// mana, gold and the two further currencies, reputation, the maxima of hit
// points, mana and minions, the minion and metal upgrades, the magic object
// counts, score, kills, the tower object counter and tyranny. Each takes the
// player's alias first. Reads take single values without the tower's lock;
// every change is made under its write section.
#pragma once

struct lua_State;

// Registers the commands in the order of the command index.
void RegisterPlayerValueScriptCommands(lua_State* state);
