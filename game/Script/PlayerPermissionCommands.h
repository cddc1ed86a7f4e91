// The level-script commands on the yes-or-no parts of a player's campaign
// state (the minion colours allowed, for good and for the current map; the
// tower rooms, the teleportation gate, the dungeon lock, the two
// mistresses), the corruption titles and the avatar's enabled skills. Each
// takes the player's alias first; flags are read without the tower's lock
// and written under its write section with Lua truth.
#pragma once

struct lua_State;

// Registers the commands in the order of the command index.
void RegisterPlayerPermissionScriptCommands(lua_State* state);
