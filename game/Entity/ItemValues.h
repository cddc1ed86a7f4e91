// What characters read of item and projectile resources. The item family
// sits above the characters, so its resources answer through these records
// (TLocalEntityResource::GetWornItemValues and GetSuctionHitValues) instead
// of being named by the character code.
#pragma once
#include <cstdint>

#include "game/Entity/Damage.h"

// A worn shield's, armour's or helmet's additions to its wearer's life and
// defences: "Resist Mod", "MaxHitPoints (mod)", "RegenRate (mod)",
// "MaxMana (mod)" and the resource's kind value. A shield's only resist
// counts, a helmet's resist, hit points and kind, an armour's all but the
// kind.
struct TWornItemValues {
  TDamageResists resistMod;
  float maxHitPointsMod = 0.0f;
  float regenRateMod = 0.0f;
  float maxManaMod = 0.0f;
  int32_t kind = 0;
};

// What a suction projectile does to the character it hits.
struct TSuctionHitValues {
  float suctionDamage = 0.0f;     // "Suction Damage (>= 0.0)"
  float feedbackLeft = 0.0f;      // "Force Feed-back Strenght Left [0.0 .. 1.0]"
  float feedbackRight = 0.0f;     // "Force Feed-back Strength Right [0.0 .. 1.0]"
  float feedbackDuration = 0.0f;  // "Force Feed-back Duration (>= 0.0) (s)"
  float cloakingDelay = 0.0f;     // "Forced Cloaking Delay (>= 0.0) (s)"
};
