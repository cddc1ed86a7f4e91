// Whether a cheat command of the level scripts may change the game: only
// with the setting "QACheats" on, and never in a network match (one
// station's cheat would change its own simulation alone). A refusal writes
// one line at level 4 naming the command.
#pragma once

bool ScriptCheatAllowed(const char* command);
