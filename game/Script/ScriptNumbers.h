// Numbers from level scripts narrowed to the floats the game keeps: the
// engine's script arguments read them saturated (ScriptArgFloat,
// SaturatedScriptFloat).
#pragma once

#include "kz/Script/KZScriptCommands.h"
