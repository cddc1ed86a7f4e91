// The effect base: timing, the eleven operations every effect answers, the
// set-up record code that makes effects by class fills, the small effect
// families, and making effects from their resources. The list that runs
// them is declared with the character (Core/CharacterEffectList.h) and
// defined here; the damage effects are in DamageEffects.h.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Entity/Values/Damage.h"

class TCharacterE;
class TCEffectR;
class TKZEntity;

// What code that makes an effect by class configures it with. The name
// and the source are released with the record.
struct TCEffectSetup {
  TEString name;
  int32_t count = 3;         // ticks; negative never runs out
  float firstDelay = 1.0f;   // seconds before the first tick
  float period = 1.0f;       // seconds between ticks
  TERef source;              // the causing entity, or none
  float damage = 1.0f;       // a damage effect's counter
  TEVector3 direction = {0.0f, 0.0f, 0.0f};  // knock-back only
  float tumbleChance = 0.0f;                 // knock-back only
};

class TCAbstractEffect : public TEObject {
  TE_CLASS_INFO(TCAbstractEffect, TEObject, 0x46b00a)

 public:
  // Nothing here; an effect made from a resource takes the resource's timing.
  virtual void ResetTimer() {}

  TCEffectR* resource = nullptr;  // not counted: resources outlive their effects
  TERef source;                   // TKZEntity, or none
};

// The shared timing: a first delay, a period and a count of ticks, then a
// finish. Times are microseconds.
class TCEffect : public TCAbstractEffect {
  TE_CLASS_INFO(TCEffect, TCAbstractEffect, 0x46b000)

 public:
  // One tick a second for the resource's "Duration (s)".
  void ResetTimer() override;
  // False refuses the effect before it joins a list.
  virtual bool Start() { return true; }
  // Right after the effect joined its list.
  virtual void OnStarted() {}
  // Once per elapsed period.
  virtual void Tick() {}
  // Once when the effect ends for any reason; sets *recompute to have the
  // owner's life and defences recomputed. Here: the ambient end effect.
  virtual void Finish(bool* recompute);
  // Right after Finish.
  virtual void OnEnded() {}
  // The owner took damage; true ends the effect.
  virtual bool OnOwnerDamaged() { return false; }
  // Timing, name and source from the record.
  virtual void Setup(const TCEffectSetup& setup);
  // Runs the timer; false when the effect is over (Finish has run).
  virtual bool Advance(int64_t elapsed, bool* recompute);
  // A stackable newcomer merges into the newest running effect of its exact
  // class instead of joining beside it.
  virtual bool IsStackable() { return false; }
  virtual bool EndsOnDeath() { return true; }
  // Merges a newcomer of the same class.
  virtual void Stack(TCEffect* newcomer) { (void)newcomer; }
  // Whether the state the effect stands for holds (a damage effect only
  // once it has activated).
  virtual bool IsActivated() const { return true; }

  // The source when it is a character, else the shooter of a projectile
  // source when that is a character, else null.
  static TCharacterE* GetSourceCharacter(const TCEffect* effect);

  TCharacterE* owner = nullptr;  // not counted; set when the effect joins a list
  TEString name;                 // names the ambient end effect
  int64_t timeToNextTick = 1000000;
  int32_t remainingCount = 2;    // ticks still to come minus one; -1 none
  int64_t period = 0;
  uint8_t ended = 0;
};

// The shared base of the shield, aura, holder, lurer, corrupter and
// evil-presence source effects.
class TOEffect : public TCEffect {
  TE_CLASS_INFO(TOEffect, TCEffect, 0x46b030)
};
// Marks the character the player controls; endless, a tick a second.
class TCEvilPresenceSourceEffect : public TOEffect {
  TE_CLASS_INFO(TCEvilPresenceSourceEffect, TOEffect, 0x46b05d)
};

// The effect of a minion sent as a missile: its speed factor, blast radius
// and damage come from the send that sets it up. Such a minion counts as
// brown for the reach of an attack.
class TCMinionMissileEffect : public TCEffect {
  TE_CLASS_INFO(TCMinionMissileEffect, TCEffect, 0x46b07d)

 public:
  struct Setup {
    float speedFactor = 1.0f;
    float blastRadius = 5.0f;
    const TDamageValues* damage = nullptr;  // copied when given
  };
  void SetUpMissile(const Setup& setup);
  // A newcomer refreshes the running missile and hands it its values.
  bool IsStackable() override { return true; }
  void Stack(TCEffect* newcomer) override;

  float speedFactor = 1.0f;
  float blastRadius = 5.0f;
  TDamageValues damage;
};

#define VT_CHARACTER_EFFECT(Class, id)     \
  class Class : public TCEffect {          \
    TE_CLASS_INFO(Class, TCEffect, id)     \
  };
VT_CHARACTER_EFFECT(TCHitHardEffect, 0x46b037)
VT_CHARACTER_EFFECT(TCHealedEffect, 0x46b00e)
VT_CHARACTER_EFFECT(TCEnemyBurnedEffect, 0x46b033)
VT_CHARACTER_EFFECT(TCBeingHealedEffect, 0x46b031)
#undef VT_CHARACTER_EFFECT
// Marks a corpse a resurrection is on its way to: it outlasts the death it
// is there for.
class TCBeingResurrectedEffect : public TCEffect {
  TE_CLASS_INFO(TCBeingResurrectedEffect, TCEffect, 0x46b032)

 public:
  bool EndsOnDeath() override { return false; }
};


// The set-up of a self-destruct: damage, sphere radius, whether the blast
// may collapse what it hits, the least tick count (negative: exactly
// `count`) and whether the owner goes off gibbed.
struct TCSelfDestructSetup : TCEffectSetup {
  TDamageValues damage;
  float radius = 5.0f;
  uint8_t canCollapse = 1;
  int32_t minimumCount = -1;
  uint8_t gibbed = 0;
};
// Counts down, then explodes its owner. With a least count m the effect
// ticks a random m + 1 .. count times, its first tick within the first
// second, so a group set off together goes off at staggered times.
class TCSelfDestructEffect : public TCEffect {
  TE_CLASS_INFO(TCSelfDestructEffect, TCEffect, 0x46b010)

 public:
  void SetupSelfDestruct(const TCSelfDestructSetup& setup);
  // The common timing; radius, damage and can-collapse from the resource.
  void ResetTimer() override;
  // The owner takes no damage from now on and raises its script event 1.
  void OnStarted() override;
  // The owner explodes: the damage around it within the radius.
  void Finish(bool* recompute) override;

  TDamageValues damage;
  float radius = 5.0f;
  uint8_t canCollapse = 1;
  uint8_t gibbed = 0;
};

// The resource's effect into `out`, with the resource and the source
// stored and the resource's timing; nothing when the resource makes none.
void SpawnEffect(TCEffectR* resource, TKZEntity* source, TERef& out);
// Seconds from data as microseconds, truncated; NaN gives 0, values beyond
// the 64-bit range saturate.
int64_t EffectMicroseconds(float seconds);
