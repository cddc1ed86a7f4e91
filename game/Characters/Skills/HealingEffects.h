// Effects that move health and mana: a heal over time, the life and mana a
// killer draws out of its fresh victim with the markers that show the
// transfer on the killer, and the regeneration at the Vorthane's gates.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"

// Heals its owner at once and at every tick, the owner itself the healer:
// a resource of duration D heals D + 1 times.
class TCHealingEffect : public TCEffect {
  TE_CLASS_INFO(TCHealingEffect, TCEffect, 0x46b014)

 public:
  // The shared timing, then the resource's "Heal/Tick".
  void ResetTimer() override;
  // The shared setup; the record's damage is the amount.
  void Setup(const TCEffectSetup& setup) override;
  void OnStarted() override;
  void Tick() override;

  float amount = 0.0f;
};

// Markers on the receiving character of a drain: their source names the
// victim. No behaviour of their own.
class TCHealthPitAbsorb : public TCEffect {
  TE_CLASS_INFO(TCHealthPitAbsorb, TCEffect, 0x46b044)
};
class TCManaPitAbsorb : public TCEffect {
  TE_CLASS_INFO(TCManaPitAbsorb, TCEffect, 0x46b045)
};

// On a corpse: its source, the killer, gains the hit points (clamped to its
// maximum life) and carries a health-pit marker for a second. A source that
// is not a character gains nothing.
class TCLifeStolenEffect : public TCEffect {
  TE_CLASS_INFO(TCLifeStolenEffect, TCEffect, 0x46b05a)

 public:
  // One tick after a second whatever the duration; the resource's
  // "Hitpoints".
  void ResetTimer() override;
  // Only a dead owner takes it.
  bool Start() override;
  void OnStarted() override;

  float hitpoints = 0.0f;
};

// On a corpse: the source character (a projectile's shooter counts), when
// alive and in the world, gains the mana and a mana-pit marker.
class TCManaStolenEffect : public TCEffect {
  TE_CLASS_INFO(TCManaStolenEffect, TCEffect, 0x46b077)

 public:
  void ResetTimer() override;
  bool Start() override;
  void OnStarted() override;

  float mana = 0.0f;
};

// Regeneration while the owner stands at a gate: health and mana at the
// combat settings' gate rates, suspended after a hit for the gate delay.
// Endless; the gate ends it when the character leaves.
class TCGateRegenEffect : public TCEffect {
  TE_CLASS_INFO(TCGateRegenEffect, TCEffect, 0x46b080)

 public:
  // Restarts the delay; the effect stays.
  bool OnOwnerDamaged() override;
  // The shared advance, then the step's regeneration: only the part of the
  // step after the delay counts, and nothing at full health and mana.
  bool Advance(int64_t elapsed, bool* recompute) override;

  int64_t delayLeft = 0;  // microseconds
};

// The gate's settings as the owner's packs hold them (the defaults without
// packs): delay in seconds and the two rates per second.
struct TGateRegenSettings {
  float delay = 5.0f;
  float healthRate = 50.0f;
  float manaRate = 50.0f;
};
TGateRegenSettings GateRegenSettingsOf(TCharacterE* character);
