// Shields: a sphere around the carrier that pulses area damage every
// period, paid with mana per tick. A shield can block attaching to its
// carrier, stop projectiles and, the heavenly one, let the carrier's mana
// soak up damage.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/Damage.h"

#include "render/Geometry/REGeometry.h"

class TEntityFilter;

// What a shield skill sets its shield up with, beside the timing.
struct TCShieldSetup : TCEffectSetup {
  TDamageValues damageValues;  // all 0 when new
  float radius = 1.0f;
  int32_t manaCost = 0;  // per tick
  float manaPerMaxHealth = 0.0f;
  TERef targetMultimedia;
  uint8_t blocksAttaching = 1;
  uint8_t blocksProjectiles = 0;
  uint8_t knocksBackAirborne = 0;
  const TEntityFilter* filter = nullptr;  // the skill's; resources outlive their effects
  int32_t ownerTag = 0;                   // the force field's
};

class TCAbstractShieldEffect : public TOEffect {
  TE_CLASS_INFO(TCAbstractShieldEffect, TOEffect, 0x46b01c)

 public:
  ~TCAbstractShieldEffect() override;
  virtual void SetupShield(const TCShieldSetup& setup);
  // Raised: one pulse at once (unpaid); a blocking shield locks the
  // carrier's attach points and lets go of what hangs on them.
  void OnStarted() override;
  // Paid and pulsed, or, short of mana, finished in this advance.
  void Tick() override;
  // Lowered: the attach lock and the mana buffer are lifted.
  void Finish(bool* recompute) override;
  virtual bool IsInfernal() const { return false; }
  virtual bool ShieldsWithMana() const { return false; }
  // One damage pulse around the carrier's root bone (else its position);
  // its group is spared. A pulse of no damage carries the no-damage mark
  // and 10 physical, so it still pushes.
  void Pulse();
  // The sphere while the shield is raised and stops projectiles.
  bool GetProjectileBlockSphere(TRESphere* out) const;

  int32_t manaCost = 0;
  float manaPerMaxHealth = 0.0f;
  TDamageValues damage;
  float radius = 0.0f;
  TERef targetMultimedia;
  uint8_t blocksAttaching = 1;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};  // as of the last pulse
  uint8_t blocksProjectiles = 0;
  uint8_t active = 0;
  uint8_t knocksBackAirborne = 0;
  uint8_t attachBlockHeld = 0;
  const TEntityFilter* filter = nullptr;

 private:
  void ReleaseAttachBlock();
};

class TCShieldEffect : public TCAbstractShieldEffect {
  TE_CLASS_INFO(TCShieldEffect, TCAbstractShieldEffect, 0x46b01d)
};
class TCForceShieldEffect : public TCAbstractShieldEffect {
  TE_CLASS_INFO(TCForceShieldEffect, TCAbstractShieldEffect, 0x46b01e)
};
class TCInfernalShieldEffect : public TCAbstractShieldEffect {
  TE_CLASS_INFO(TCInfernalShieldEffect, TCAbstractShieldEffect, 0x46b01f)

 public:
  bool IsInfernal() const override { return true; }
};
// The carrier's mana soaks damage while it is raised.
class TCHeavenlyShieldEffect : public TCAbstractShieldEffect {
  TE_CLASS_INFO(TCHeavenlyShieldEffect, TCAbstractShieldEffect, 0x46b020)

 public:
  bool ShieldsWithMana() const override { return true; }
};
// The force-field skill's shield; the tag names the skill use that owns it.
class TCForceFieldEffect : public TCAbstractShieldEffect {
  TE_CLASS_INFO(TCForceFieldEffect, TCAbstractShieldEffect, 0x46b048)

 public:
  void SetupShield(const TCShieldSetup& setup) override;

  int32_t ownerTag = 0;
};
