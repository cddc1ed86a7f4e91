// The possession spell: the avatar takes over a possession obelisk that his
// minions have prepared. He plays the cast animation, frozen in place, and
// at its key frame the player control begins the possession through the
// player's possession-obelisk task; the spell ends with the animation.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Player/Spells/PlayerSpell.h"

class TPossessionSpellSettings;

class TPossessionSpell : public TPlayerSpell {
  VT_STAGED_FAMILY_CLASS_INFO(TPossessionSpell, 0x46bcd1)

 public:
  static constexpr int32_t kSpellType = 2;

  TPossessionSpell() = default;

  // The base start; then only on a prepared obelisk (state 2): the cast
  // animation once on the whole body, the evil-presence effect on the
  // avatar and its movement frozen. -1 on anything else.
  int32_t Start() override;
  // The base stop; the freeze given back.
  void Stop() override;
  // The cast's clock: past the key time Possess (once); false once the
  // animation's play length has passed.
  bool Update(int64_t now, int64_t elapsed) override;
  int32_t GetSpellType() const override { return kSpellType; }
  int32_t GetStage() const override { return kChargeStatePossession; }
  // The obelisk of the player's live possession-obelisk task, or none.
  void GetTargets(std::vector<TKZEntity*>* out) const override;
  void GetPerceptionKind(int32_t* out) const override { *out = 4; }

  // With a live possession-obelisk task the control possesses through it;
  // the button's state is reset either way.
  void Possess();

  int64_t elapsed = 0;  // microseconds since the cast began
  uint8_t possessed = 0;
  uint8_t frozen = 0;

 private:
  const TPossessionSpellSettings* PossessionSettings() const;
  int64_t CastLength() const;
};

// The evil presence spell's answers: an obelisk's state for its check, and
// the claim that starts the possession of the player's first open obelisk
// task.
void InstallEvilPresenceCalls();
