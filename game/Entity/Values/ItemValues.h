// What characters read of projectile resources. The projectiles sit above
// the characters, so their resources answer through this record
// (TLocalEntityResource::GetSuctionHitValues) instead of being named by the
// character code. (Worn items answer through game/Entity/WornItems.h.)
#pragma once
#include <cstdint>

#include "game/Entity/Values/Damage.h"

// What a suction projectile does to the character it hits.
struct TSuctionHitValues {
  float suctionDamage = 0.0f;     // "Suction Damage (>= 0.0)"
  float feedbackLeft = 0.0f;      // "Force Feed-back Strenght Left [0.0 .. 1.0]"
  float feedbackRight = 0.0f;     // "Force Feed-back Strength Right [0.0 .. 1.0]"
  float feedbackDuration = 0.0f;  // "Force Feed-back Duration (>= 0.0) (s)"
  float cloakingDelay = 0.0f;     // "Forced Cloaking Delay (>= 0.0) (s)"
};
