// The move request record lives with the characters, whose jump starters
// fill it; the actions read it from there.
#pragma once
#include "game/Characters/Movement/MoveRequests.h"
