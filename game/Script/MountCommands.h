// The level-script commands that take riders off their mounts, ask who
// rides whom, and move characters between groups. A dismount only marks
// the rider; its own update carries it out.
#pragma once
#include <cstdint>

struct lua_State;

// Script seconds as the mount's remount wait in microseconds: negative
// seconds give -1 (no wait set), NaN gives 0 and large values saturate.
int64_t ScriptDismountDelay(double seconds);

void RegisterMountScriptCommands(lua_State* state);
