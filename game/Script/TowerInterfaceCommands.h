// The level-script commands of the tower map's interfaces and of travel:
// where the world is, what the local player (the world's first) chose at
// the throne, the graveyard, the barracks and the forge, forging the chosen
// item, the quest markers, activated gates by domain, map and gate names,
// the dungeon interface and the dungeon enemy types a player enabled or
// defeated. Reads take single values of the tower without its lock; the
// tower's operations take its write section.
#pragma once

struct lua_State;

// Registers the commands in the order of the command index.
void RegisterTowerInterfaceScriptCommands(lua_State* state);
