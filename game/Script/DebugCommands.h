// The designers' and testers' commands, registered after the command table:
// god modes for the player character and the minions, the game speed, the
// AI switch, spawning a character into a group, listing groups and layers,
// giving the skills, running map scripts by name and the designer
// assertion.
//
// The god modes, ToggleAI, SpawnCharacter and GiveSkills are cheats: they
// change the game only with the setting "QACheats" on and never in a
// network match (ScriptCheatAllowed); a refused one writes one line and
// changes nothing.
#pragma once

struct lua_State;

// Registers the ten commands in their order.
void RegisterDebugScriptCommands(lua_State* state);
