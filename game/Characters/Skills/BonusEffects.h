// Bonus effects raise a character's damage, resists, maximum life and
// regeneration while they run (the character's life-and-defence recompute
// adds up those that have not ended, in list order); the group auras sit on
// the Vorthane while a minion spell is on and hand a bonus to every other
// member of his group, paying mana per tick; the balance effect carries
// the multiplayer damage factors.
//
// Simulation thread only; no locks. Auras walk the group in its order.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/Damage.h"

class TCMultiplayerBalanceBuffEffectR;

// A bonus's numbers beside the timing; the record's damage is the damage
// bonus.
struct TCBonusSetup : TCEffectSetup {
  TDamageResists resists;
  float hitpointsBonus = 0.0f;
  float regenRateMod = 0.0f;
};

class TCAbstractBonusEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractBonusEffect, TCEffect, 0x46b021)

 public:
  // The shared timing, then the resource's four numbers.
  void ResetTimer() override;
  void Setup(const TCEffectSetup& setup) override;
  void SetupBonus(const TCBonusSetup& setup);
  // The owner is recomputed and the added share of its maximum life comes
  // filled.
  void OnStarted() override;
  // Asks for the recompute.
  void Finish(bool* recompute) override;
  // An endless newcomer merges into the running one of its class; timed
  // ones run side by side.
  bool IsStackable() override { return remainingCount < 0; }
  // Adds the newcomer's numbers (each resist capped at 1) and recomputes.
  void Stack(TCEffect* newcomer) override;

  float damageBonus = 0.0f;
  TDamageResists resistMod;
  float hitpointsBonus = 0.0f;
  float regenRateMod = 0.0f;
};

#define VT_BONUS_EFFECT(Class, id)                    \
  class Class : public TCAbstractBonusEffect {        \
    TE_CLASS_INFO(Class, TCAbstractBonusEffect, id)   \
  };
VT_BONUS_EFFECT(TCBonusEffect, 0x46b03a)
VT_BONUS_EFFECT(TCDefenseBonusEffect, 0x46b022)
VT_BONUS_EFFECT(TCBerzerkBonusEffect, 0x46b023)
VT_BONUS_EFFECT(TCTerrorBonusEffect, 0x46b024)
VT_BONUS_EFFECT(TCHonorBonusEffect, 0x46b025)
VT_BONUS_EFFECT(TCHaloSpellBonusEffect, 0x46b079)
VT_BONUS_EFFECT(TCScriptBonusEffect, 0x46b076)
#undef VT_BONUS_EFFECT

// A minion spell's bonus: its mask names the "Minion Spell Active"
// condition it answers; a second one replaces the first.
class TCMinionSpellBonusEffect : public TCAbstractBonusEffect {
  TE_CLASS_INFO(TCMinionSpellBonusEffect, TCAbstractBonusEffect, 0x46b07e)

 public:
  void ResetTimer() override;
  bool IsStackable() override { return true; }
  // The newcomer's numbers, count and mask replace the running ones; the
  // next tick is a second away.
  void Stack(TCEffect* newcomer) override;

  uint32_t conditionalMask = 0;
};

// The multiplayer control zone's buff: endless, ended by the zone.
class TCMPControlZoneBuffEffect : public TCAbstractBonusEffect {
  TE_CLASS_INFO(TCMPControlZoneBuffEffect, TCAbstractBonusEffect, 0x46bdf6)

 public:
  void ResetTimer() override;
};

// The multiplayer balance effect: endless; its resource holds the factors.
class TCMultiplayerBalanceBuffEffect : public TCEffect {
  TE_CLASS_INFO(TCMultiplayerBalanceBuffEffect, TCEffect, 0x46be03)

 public:
  void ResetTimer() override;
  // The factor against the target: the avatar factor for an avatar, a
  // minion's by its colour (1 brown, 2 red, 4 green, 8 blue), 1 for
  // anything else or without a balance effect.
  static float GetDamageFactor(TKZEntity* target, const TCMultiplayerBalanceBuffEffect* balance);
};
// The attacker's running balance effect, or null.
const TCMultiplayerBalanceBuffEffect* BalanceEffectOf(TKZEntity* attacker);
// The attacker's balance factor against the target: 1 without a balance
// effect, which only the avatar and minions of a match carry.
float MatchDamageFactor(TKZEntity* attacker, TKZEntity* target);

// An aura's numbers; the record's damage is the mana cost per tick.
struct TCGroupEffectSetup : TCEffectSetup {
  float damageBonus = 0.0f;
  TDamageResists resists;
  float hitpointsBonus = 0.0f;
};

// Hands its bonus to every other member of the owner's group while the
// owner can pay each tick; a tick not covered (a cost that is not a number
// never is) ends it, and its end takes the bonus from the members.
class TCAbstractGroupEffect : public TOEffect {
  TE_CLASS_INFO(TCAbstractGroupEffect, TOEffect, 0x46b026)

 public:
  void Setup(const TCEffectSetup& setup) override;
  void SetupGroup(const TCGroupEffectSetup& setup);
  void OnStarted() override;
  void Tick() override;
  void Finish(bool* recompute) override;
  virtual void CreateBonusEffect(TERef& out);
  virtual uint32_t GetBonusEffectClassId() const { return 0xffffffffu; }

  float manaCost = 0.0f;
  float damageBonus = 0.0f;
  TDamageResists resistMod;
  float hitpointsBonus = 0.0f;

 private:
  // Members lacking the bonus receive it.
  void Spread();
};

#define VT_GROUP_EFFECT(Class, id, bonusId)                                       \
  class Class : public TCAbstractGroupEffect {                                    \
    TE_CLASS_INFO(Class, TCAbstractGroupEffect, id)                               \
                                                                                  \
   public:                                                                        \
    uint32_t GetBonusEffectClassId() const override { return bonusId; }           \
  };
VT_GROUP_EFFECT(TCDefenseGroupEffect, 0x46b027, 0x46b022)
VT_GROUP_EFFECT(TCBerzerkGroupEffect, 0x46b028, 0x46b023)
VT_GROUP_EFFECT(TCTerrorGroupEffect, 0x46b029, 0x46b024)
VT_GROUP_EFFECT(TCHonorGroupEffect, 0x46b02a, 0x46b025)
#undef VT_GROUP_EFFECT

// Whether some minion-spell bonus of the character that has not ended
// answers the "Minion Spell Active" value: 0 any, 1 to 32 the bonus's mask
// bit value - 1, anything else none.
bool IsMinionSpellActive(TCharacterE* character, int32_t value);
