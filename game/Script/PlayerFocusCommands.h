// The level-script commands on what the player may do (sweep, call back,
// lock on, plant a flag), its target lock and focus, the controls screen,
// the demo's end, the playing video, and the times, platform, control
// scheme and difficulty they read.
//
// Screens and videos reach the main thread through core notices and the
// scene's view; the answers come from the simulation's own state (the
// player's control, the world's clock, the tick's session timer), never from
// what one station shows.
#pragma once
#include <cstdint>

struct lua_State;

// Microseconds as the seconds the scripts read: the whole 64-bit count
// converted (a low 32-bit word would fall back to 0 every 71.6 minutes).
double ScriptMicrosecondsToSeconds(int64_t microseconds);

// Registers the commands in the order of the command index.
void RegisterPlayerFocusScriptCommands(lua_State* state);
