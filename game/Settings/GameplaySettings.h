// The meta-game settings of the system pack and an expansion's own
// settings, which stand in for parts of them while resolved.
#pragma once
#include "game/Settings/SystemSettings.h"

VT_SETTINGS_SHELL(TGameplayRS, 0x460057, "Meta Game")
VT_SETTINGS_SHELL(TExpansionRS, 0x4600df, "Meta Game")
