// Effects that take over another character's behaviour: a luring or
// corrupting character carries a source effect listing its victims, and each
// victim carries the matching victim effect, which holds its behaviour
// manager in the "LURED" or "CORRUPT" mode while it runs. The enchanted
// effect keeps an enchanted behaviour queued on its owner.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Core/LocalEntityList.h"

class TCharacterE;

// The set-up of a lurer or corrupter: the common record and the characters
// it takes over.
struct TCEffectTargetsSetup : TCEffectSetup {
  TLocalEntityList targets;
};

// Lures the listed characters; a second lure by the same character stacks
// into the running one and widens its list.
class TCLurerEffect : public TOEffect {
  TE_CLASS_INFO(TCLurerEffect, TOEffect, 0x46b03d)

 public:
  // The common set-up, then every target joins the list.
  void SetupTargets(const TCEffectTargetsSetup& setup);
  void OnStarted() override;
  // Lets the dead go; an empty list ends the effect in this advance.
  void Tick() override;
  // Ends the lured effects of every listed character.
  void Finish(bool* recompute) override;
  bool IsStackable() override { return true; }
  // Every target of the newcomer joins the list and is lured.
  void Stack(TCEffect* newcomer) override;

  TLocalEntityList entities;
};

// Corrupts the listed characters; a second corrupter runs beside the first.
class TCCorrupterEffect : public TOEffect {
  TE_CLASS_INFO(TCCorrupterEffect, TOEffect, 0x46b03f)

 public:
  void SetupTargets(const TCEffectTargetsSetup& setup);
  void OnStarted() override { CorruptTargets(); }
  void Tick() override;
  void Finish(bool* recompute) override;
  // Every listed character, in list order, gets a corrupted effect unless
  // its newest one is there.
  virtual void CorruptTargets();

  TLocalEntityList entities;
};

// Holds the victim in the "LURED" mode; a lured minion leaves its task.
class TCLuredEffect : public TCEffect {
  TE_CLASS_INFO(TCLuredEffect, TCEffect, 0x46b03e)

 public:
  void OnStarted() override;
  // Back to "DEFAULT" while still "LURED"; another mode stays.
  void Finish(bool* recompute) override;
};

// Holds the victim in the "CORRUPT" mode; the victim sorts its enemies and
// friends again at both ends.
class TCCorruptedEffect : public TCEffect {
  TE_CLASS_INFO(TCCorruptedEffect, TCEffect, 0x46b040)

 public:
  void OnStarted() override;
  void Finish(bool* recompute) override;
};

// Keeps an enchanted behaviour queued on its owner; never on the avatar.
class TCEnchantedEffect : public TCEffect {
  TE_CLASS_INFO(TCEnchantedEffect, TCEffect, 0x46b041)

 public:
  bool Start() override;
  void Setup(const TCEffectSetup& setup) override;
  void OnStarted() override;
  void Tick() override { Enchant(); }
  void Finish(bool* recompute) override;

  TERef behavior;  // TEnchantedB last queued

 private:
  void Enchant();
};

// The lurer on the shooter with the victim as its only target: endless, a
// tick a second after one second. Projectiles and the lurer component call
// these.
void PlaceLurer(TCharacterE* shooter, const TLocalEntityList& targets);
void PlaceCorrupter(TCharacterE* shooter, const TLocalEntityList& targets);

// The lure, corruption and enchantment effects.
void RegisterTakeoverEffectClasses();
