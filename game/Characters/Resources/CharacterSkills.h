// What the character resource holds of the skills so far: its owning list
// of skill resources (game/Skills) and the vacuum-gun impact buffer settings.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/SuctionBuffer.h"
#include "game/Skills/Skill.h"


