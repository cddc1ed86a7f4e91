// Damage effects: effect damage fills a counter that drains at a
// regeneration rate; at the victim's threshold the effect activates.
// Thresholds, rates and durations come from the owner's effect defences.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "kz/World/KZStatistics.h"
#include "render/Geometry/REGeometry.h"

class TCDamageEffect : public TCEffect {
  TE_CLASS_INFO(TCDamageEffect, TCEffect, 0x46b062)

 public:
  // The timing, then the counter from the resource's "Damage".
  void ResetTimer() override;
  void OnStarted() override;
  // The timing, then counter = the record's damage, not activated.
  void Setup(const TCEffectSetup& setup) override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  bool IsStackable() override { return true; }
  bool EndsOnDeath() override { return false; }
  void Stack(TCEffect* newcomer) override;
  bool IsActivated() const override { return activated != 0; }

  virtual void Activate() { activated = 1; }
  // The most the counter holds once activated.
  virtual float GetActiveCap() { return 0.0f; }
  // The counter at which the effect activates.
  virtual float GetPoints() { return 0.0f; }
  // Points a second the counter drains while not activated.
  virtual float GetRegen() { return 0.0f; }

  // counter = value, capped once activated; activates at the points.
  void SetCounter(float value);
  // The owner's effect defence of that property name; 0 without one.
  float Defense(const char* property) const;
  // (r x delta x 2 + (duration - delta)) seconds, r in [0, 1], as
  // microseconds.
  int64_t RollDuration(const char* durationProperty, const char* deltaProperty) const;

  float counter = 0.0f;
  uint8_t activated = 0;
};

// Burning and poison: the activated counter is a pool of health damage
// dealt at the "...While..." rate.
class TCBurningDE : public TCDamageEffect {
  TE_CLASS_INFO(TCBurningDE, TCDamageEffect, 0x46b004)

 public:
  void Activate() override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  // Sets flammable objects within 1.5 m alight.
  void Tick() override;
  float GetActiveCap() override { return Defense("BurnDamageOnBurning"); }
  float GetPoints() override { return Defense("BurnPoints"); }
  float GetRegen() override { return Defense("BurnRegen (pts/s)"); }
};
class TCPoisonedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCPoisonedDE, TCDamageEffect, 0x46b074)

 public:
  void Activate() override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  float GetActiveCap() override { return Defense("PoisonDamageOnPoisoned"); }
  float GetPoints() override { return Defense("PoisonPoints"); }
  float GetRegen() override { return Defense("PoisonRegen (pts/s)"); }
};
class TCKnockbackDE : public TCDamageEffect {
  TE_CLASS_INFO(TCKnockbackDE, TCDamageEffect, 0x46b064)

 public:
  // Unit direction (random for a zero one) and the hit's tumble chance.
  void Setup(const TCEffectSetup& setup) override;
  // Tumbles or falls; finishes when the knock-back time is over.
  void Activate() override;
  float GetActiveCap() override { return Defense("KnockbackPoints"); }
  float GetPoints() override { return Defense("KnockbackPoints"); }
  float GetRegen() override { return Defense("KnockbackRegen (pts/s)"); }

  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float tumbleChance = 0.0f;
};
// Stun and web hold the owner's clock still through a 0.0 request to its
// speed mixer, removed when they end.
class TCStunnedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCStunnedDE, TCDamageEffect, 0x46b066)

 public:
  ~TCStunnedDE() override;
  void Activate() override;
  void OnEnded() override;
  float GetActiveCap() override { return Defense("StunPoints"); }
  float GetPoints() override { return Defense("StunPoints"); }
  float GetRegen() override { return Defense("StunRegen (pts/s)"); }

  TKZFloatSource speedRequest;
};
class TCWebbedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCWebbedDE, TCDamageEffect, 0x46b068)

 public:
  ~TCWebbedDE() override;
  void Activate() override;
  void OnEnded() override;
  float GetActiveCap() override { return Defense("WebPoints"); }
  float GetPoints() override { return Defense("WebPoints"); }
  float GetRegen() override { return Defense("WebRegen (pts/s)"); }

  static constexpr int32_t kStateHolding = 0;
  static constexpr int32_t kStateSpent = -1;

  TKZFloatSource speedRequest;
  uint8_t applied = 0;
  // Set while the web holds the character (from activation to its end).
  uint8_t holding = 0;
  // Drawn when the web takes hold ("WebDuration (s)" and its spread, NaN 0,
  // saturated).
  int64_t holdTime = 0;
  // 0 while the web holds, -1 once its strength has run out.
  int32_t stateNumber = kStateHolding;
};
class TCSubdueDE : public TCDamageEffect {
  TE_CLASS_INFO(TCSubdueDE, TCDamageEffect, 0x46bcd2)

 public:
  void Activate() override;
  // Further hits while subdued roll the duration again.
  void Stack(TCEffect* newcomer) override;
  bool EndsOnDeath() override { return true; }
  float GetActiveCap() override { return Defense("SubduePoints"); }
  float GetPoints() override { return Defense("SubduePoints"); }
  float GetRegen() override { return Defense("SubdueRegen (pts/s)"); }

  int32_t word = 0;
  uint8_t byte = 0;
};
class TCGibDE : public TCDamageEffect {
  TE_CLASS_INFO(TCGibDE, TCDamageEffect, 0x46b06a)

 public:
  // Refused unless the owner's resource has a "Gibbed Body".
  bool Start() override;
  // Kills the owner with the source as killer.
  void Activate() override;
  float GetActiveCap() override { return Defense("GibPoints"); }
  float GetPoints() override { return Defense("GibPoints"); }
  float GetRegen() override { return Defense("GibRegen (pts/s)"); }
};

class TKZWorld;

// Message 0x70019 (ignite, with the two values in words 2 and 3) from the
// sender to every flammable object in the sphere, in the entity octree's
// order or, with lastFirst, its reverse.
void IgniteFlammablesInSphere(TKZWorld* world, const TRESphere& sphere, TEObject* sender, intptr_t heat,
                              intptr_t kind, bool lastFirst);
