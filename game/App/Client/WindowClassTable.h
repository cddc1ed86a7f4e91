// The window classes the application itself defines (the save windows run
// on the client's save-game manager), added to the menus' table at start-up.
#pragma once
#include <cstdint>

#include "game/Menus/Core/WindowClasses.h"

const TWindowClassEntry* GetApplicationWindowClasses(int32_t* count);
