// The game's map state lives with the game's map classes.
#pragma once
#include "game/Settings/Maps/MapState.h"
