// The level-script commands of the minimap: "ChangeMinimap" (name),
// "RemoveMinimap" (), "RevealMinimapAround" (entity name, player name,
// radius). They run with the script, in the simulation tick.
#pragma once

struct lua_State;

// Registers the three commands.
void RegisterMinimapScriptCommands(lua_State* state);
