// Making effects from their resources. The effect classes and the list are
// declared with the character (game/Characters/Core/CharacterCombat.h).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"

class TCEffectR;
class TKZEntity;

// The resource's effect into `out`, with the resource and the source
// stored and the resource's timing; nothing when the resource makes none.
void SpawnEffect(TCEffectR* resource, TKZEntity* source, TERef& out);
// Seconds from data as microseconds, truncated; NaN gives 0, values beyond
// the 64-bit range saturate.
int64_t EffectMicroseconds(float seconds);
