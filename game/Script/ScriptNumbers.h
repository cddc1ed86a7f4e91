// Numbers from level scripts narrowed to the floats the game keeps: Lua's
// numbers are doubles, and one beyond a float's range (or NaN) must not
// reach the simulation or an image command.
#pragma once
#include <cstdint>

struct lua_State;

// The double as a float: NaN gives 0, values beyond a float's range
// saturate at +-3e38.
float SaturatedScriptFloat(double value);
// The script's number at the index as such a float (0 when missing or not
// a number).
float ScriptArgFloat(lua_State* state, int index);
// Seconds from a script as microseconds: truncated, saturating at the
// 64-bit range; NaN gives 0.
int64_t ScriptSecondsToMicroseconds(double seconds);
