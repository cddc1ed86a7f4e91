// Three ways to stop or slow a character: the immobilising effect forces a
// hold on it, the slow effect lowers its speed, and the holder on a caster
// keeps the victims of its hold spell slowed, paying mana for them every
// period.
//
// Simulation thread only; no locks. Holders walk their lists in order.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Skills/Effects.h"
#include "kz/World/KZStatistics.h"

// Forces a hold on its owner while it runs; the player's character only
// when AffectsVorthane answers true.
class TCAbstractImmobilizedEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractImmobilizedEffect, TCEffect, 0x46b016)

 public:
  bool Start() override;
  void OnStarted() override;
  // The shared finish, then a running hold of the owner lets go, unless
  // another immobilising effect still runs on it.
  void Finish(bool* recompute) override;
  virtual bool AffectsVorthane() { return false; }
};
// The resource's "AffectVorthane".
class TCImmobilizedEffect : public TCAbstractImmobilizedEffect {
  TE_CLASS_INFO(TCImmobilizedEffect, TCAbstractImmobilizedEffect, 0x46b012)

 public:
  bool AffectsVorthane() override;
};

class TCAbstractControlledEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractControlledEffect, TCEffect, 0x46b01a)
};

// Its value joins the owner's speed mixer while it runs (the mixer
// averages what it holds: 0.5 beside a stun's 0 gives 0.25).
class TCSlowEffect : public TCAbstractControlledEffect {
  TE_CLASS_INFO(TCSlowEffect, TCAbstractControlledEffect, 0x46b017)

 public:
  ~TCSlowEffect() override;
  // The shared setup; the record's damage is the speed value.
  void Setup(const TCEffectSetup& setup) override;
  void OnStarted() override;
  void Finish(bool* recompute) override;

  TKZFloatSource speedRequest;  // its mixer is set while registered
};

// What a hold spell sets its holder up with: the record's damage is the
// base cost per period.
struct TCHolderSetup : TCEffectSetup {
  float costPerHealth = 0.0f;  // mana per point of a held character's maximum life
  TERef target;                // the character the spell was cast on
  int32_t multimediaId = 0;    // played on each newly held character
  float radius = 0.0f;         // above 0: hostile characters around the target too
  float slowValue = 0.0f;      // the slow holder's speed value
};

// Carried by the caster while it holds: holds the target (and, with a
// radius, the hostile characters around it) when each can be paid for,
// pays every period for the held, still affected, living characters and
// finishes when the mana runs short or nobody is held; its finish ends the
// effect on everybody it holds.
class TCAbstractHolderEffect : public TOEffect {
  TE_CLASS_INFO(TCAbstractHolderEffect, TOEffect, 0x46b02b)

 public:
  // The shared setup; the record's damage is the base cost.
  void Setup(const TCEffectSetup& setup) override;
  virtual void SetupHolder(const TCHolderSetup& setup);
  void OnStarted() override;
  void Tick() override;
  void Finish(bool* recompute) override;
  // The class of the effect placed on each held character (none here).
  virtual uint32_t GetHeldEffectClassId() const { return 0xffffffffu; }
  virtual TCEffectSetup* GetHeldEffectSetup() { return &heldSetup; }
  // Endless, the holder's owner as source.
  virtual void PrepareHeldEffectSetup(TCEffectSetup* setup);
  // Paid and placed only when the cost (its maximum life times the cost
  // per health) is covered and it is not immune.
  virtual void HoldCharacter(TCharacterE* character);

  float baseCost = 0.0f;
  float costPerHealth = 0.0f;
  TERef target;
  std::vector<TERef> held;  // in the order they were held
  int32_t multimediaId = 0;
  float radius = 0.0f;
  TCEffectSetup heldSetup;
};

// The slow spell's holder: slows what it holds by its value.
class TCSlowHolderEffect : public TCAbstractHolderEffect {
  TE_CLASS_INFO(TCSlowHolderEffect, TCAbstractHolderEffect, 0x46b02c)

 public:
  void SetupHolder(const TCHolderSetup& setup) override;
  uint32_t GetHeldEffectClassId() const override { return TCSlowEffect::kClassId; }
  TCEffectSetup* GetHeldEffectSetup() override { return &slowSetup; }
  void PrepareHeldEffectSetup(TCEffectSetup* setup) override;

  TCEffectSetup slowSetup;
  float slowValue = 0.0f;
};
