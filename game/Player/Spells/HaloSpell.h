// The halo spell: the avatar's magic over his whole horde. While it charges
// every current minion of the player carries a halo effect (starting, then
// charging); Domination puts the level's "Effects (Domination)" on all of
// them; Destruction releases a shockwave from the avatar that grows to
// "DamageRadius (m)" over "DamageDuration (s)", prolonging the stage until
// it is full, and hurts every character it reaches once.
//
// Lock-step: the minions are visited in the player's member order; the
// shockwave's hit set is ordered by entity id (then first come), never by
// address.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Player/Spells/PlayerSpell.h"

class THaloSpellSettings;

class THaloSpell : public TPlayerStagedSpell {
  TE_CLASS_INFO(THaloSpell, TPlayerStagedSpell, 0x46bccd)

 public:
  THaloSpell() = default;

  int32_t Start() override;
  void Stop() override;
  int32_t GetSpellType() const override { return 4; }
  void OnDestructionFired() override;
  void OnDominationFired() override;
  void BeginCharge() override;
  void EndCharge() override;
  void BeginDominationCharge() override;
  void CastDestruction() override;
  void UpdateDestruction() override;

  // Ends the halo effects on every current minion (with the bonus: the
  // Domination bonus too).
  void EndHaloEffects(bool bonus);
  // The shockwave's radius now: 0 to "DamageRadius (m)".
  float GetShockwaveRadius() const;
  // Whether the current shockwave has hit the entity; marks it when not.
  bool TakeHit(TKZEntity* entity);

  // The entities the current shockwave has hit, by entity id.
  std::vector<TERef> hitList;
  int64_t fireTime = 0;
  int64_t shockwaveDuration = 0;

 private:
  const THaloSpellSettings* HaloSettings() const;
  // The player's minions, in member order.
  void CollectMinions(std::vector<TCharacterE*>* out) const;
  // A new effect of the class, set up endless, on every minion.
  template <class Effect>
  void AddEffectToMinions();
};
