// The level-script commands on a player's tower: campaign maps unlocked by
// domain and map name, the minions and dead minions of each colour, their
// upgrade levels, minions sent back to the tower, the red-minions and
// resurrection switches, spell upgrades, the start map type and the
// avatars' corruption override; the multiplayer test and the debug commands
// DI, DIINFO and KillTTY (a cheat: "QACheats" only, never online). Every
// change is made under the tower's write section in the script's run.
#pragma once

struct lua_State;

// Registers the commands in the order of the command index.
void RegisterTowerScriptCommands(lua_State* state);
