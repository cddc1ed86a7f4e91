// The level-script commands that drive the campaign's quests and their tasks
// in the tower of the world's first player: quests and tasks are named by
// their exact names in the campaign quest list (the later of equal names);
// a failed lookup prints the script stack trace and does nothing else. The
// completing commands do nothing at all during a multiplayer game.
#pragma once

struct lua_State;

// Registers the 29 commands.
void RegisterQuestScriptCommands(lua_State* state);
