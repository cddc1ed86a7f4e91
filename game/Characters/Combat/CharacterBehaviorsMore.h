// The behaviour classes the character's hold and possession starters make
// (the behaviours themselves live with the behaviours and are made by
// their class).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

// The hold and possess behaviours the character's starters make by class
// (they live with the behaviours; TBehaviorServices hands the hold its time).
constexpr uint32_t kHoldBehaviorClassId = 0x4640c6;     // THoldB
constexpr uint32_t kPossessBehaviorClassId = 0x464144;  // TPossessB
