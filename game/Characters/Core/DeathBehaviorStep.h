// The character's death behaviour, made by its class through the behaviour
// services (the behaviour lives with the behaviours) and handed the death
// set-up the character filled. Defined in Behaviors/DeathStep.cpp.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

constexpr uint32_t kDeadBehaviorClassId = 0x46407d;  // TDeadB

// A new death behaviour holding the set-up into `out`; `out` stays empty
// when none can be made.
void MakeDeathBehavior(const TERef& setup, TERef& out);
