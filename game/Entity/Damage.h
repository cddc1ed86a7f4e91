// Damage: the thirteen channels, resists, the per-hit damage record and its
// computation, and the combat settings they read.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

// Channel order: the six damage channels, then the seven effect channels.
enum TDamageChannel : int32_t {
  kChannelPhysical,
  kChannelFire,
  kChannelLightning,
  kChannelSiege,
  kChannelMagic,
  kChannelStealth,
  kChannelKnockback,
  kChannelBurn,
  kChannelPoison,
  kChannelStun,
  kChannelWeb,
  kChannelGib,
  kChannelSubdue,
  kDamageChannelCount,
  kFirstEffectChannel = kChannelKnockback,
};

// Thirteen resists (1.0 = immune) and one extra value.
struct TDamageResists {
  static constexpr int32_t kCount = kDamageChannelCount;
  float values[kCount] = {};
  float extra = 1.0f;
};

struct TDamageValues {
  float channels[kDamageChannelCount] = {};
  float tumbleChance = 0.0f;
  // The Physical channel clamped to 0..1,000,000.
  void SetPhysical(float amount);
  void Assign(const TDamageValues& other) { *this = other; }
  // Every channel that carries damage meets a resist of at least 1.
  bool IsFullyResistedBy(const TDamageResists& resists) const;
};

// The per-hit damage record.
struct TDamageRecord {
  int32_t sourceKind = 0;  // 1 direct, 2 projectile, 3 and 4 area, 5 would-kill test, 6 message
  float channels[kDamageChannelCount] = {};
  float tumbleChance = 0.0f;
  float amount = 0.0f;     // to apply
  float sum = 0.0f;        // of all channels
  float dealt = 0.0f;
  float overkill = 0.0f;
  uint8_t immune = 0;
  TERef attacker;          // TKZEntity
  TERef victim;            // TKZEntity
  TEVector3 hitOrigin = {0.0f, 0.0f, 0.0f};
  uint8_t flaggedHit = 0;  // a flagged projectile or area hit
  uint8_t killed = 0;
};

// The combat values of the game settings. Set by the game core; the
// defaults are what the computations use without settings.
struct TCombatSettings {
  float damageNoisePercent = 10.0f;           // "Damage Noise (%)"
  float hardModeDamageDealtMultiplier = 1.0f;  // "HardModeDamageDealtMultiplier"
  float hardModeDamageTakenMultiplier = 1.0f;  // "HardModeDamageTakenMultiplier"
  float healthRegenDelaySeconds = 0.0f;       // "Health Regen Delay (s)"
  int32_t difficultyMode = 0;                 // 1 = hard
};
TCombatSettings& GetCombatSettings();

// Clears the record (keeping its source kind) and fills the channels from
// the values through the resists and multiplier, with one noise factor per
// hit when `noise` is set.
void ComputeDamageRecord(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                         float multiplier, bool noise);
void ComputeDamageRecordPlain(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                              float multiplier);
// The noise factor for a uniform r in [0, 1) and a noise fraction n.
float DamageNoiseFactor(float r, float n);
