// Numbers from level scripts narrowed to what the game keeps: the engine's
// script arguments read floats saturated (ScriptArgFloat,
// SaturatedScriptFloat); seconds become saturated microseconds here.
#pragma once
#include <cstdint>

#include "kz/Script/KZScriptCommands.h"

// Seconds from a script as microseconds: truncated, saturating at the
// 64-bit range; NaN gives 0.
int64_t ScriptSecondsToMicroseconds(double seconds);
