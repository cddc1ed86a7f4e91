// Three small reactions of champions and their kin: the champion's
// shockwave (area damage around the attacker at its start, then the attack
// animation, interruptible only before its trigger moment), the enemy
// spotted reaction (one animation once) and the dance on an obelisk (an
// animation action without end).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Strikes/AnimationActions.h"
#include "render/Geometry/REGeometry.h"

struct TDamageEvent;
struct TDamageValues;
class TKZWorld;

class TCChampionShockwaveAR : public TCCustomAR {
  TE_CLASS_INFO(TCChampionShockwaveAR, TCCustomAR, 0x4644ae)

 public:
  TCChampionShockwaveAR() { significance = 3; }
  // The custom action's fields, 51 "Trigger Moment [rel]", 52 "Interrupt
  // Moment [rel]".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Champion Shockwave Attack"; }
  void CreateActionEntity(TERef& out) override;

  float triggerMoment = 0.0f;    // the end of the interruptible share of the animation
  float interruptMoment = 1.0f;  // kept and edited, not read
};

// Whoever starts a shockwave sets the attacker and the damage first.
class TCChampionShockwaveAE : public TCCustomAE {
  TE_CLASS_INFO(TCChampionShockwaveAE, TCCustomAE, 0x4644ad)

 public:
  static constexpr int64_t kBlend = 250000;
  using AreaDamageDealer = int32_t (*)(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event);
  // The world's area damage, installed by the game's world (none: no
  // damage is dealt).
  static void SetAreaDamageDealer(AreaDamageDealer dealer);

  // -1 without an attacker: nothing is played and no damage dealt. Else
  // the attack animation once on the attacker's action track, the damage
  // at once, then the base start.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void End() override;
  // The damage event around the attacker; the victims' count (0 without a
  // dealer or an attacker).
  int32_t DealShockwave();

  int32_t timeLeft = 0;               // microseconds, never below -1
  int32_t interruptibleTimeLeft = 0;  // microseconds, never below -1
  float radius = 0.0f;
  TCharacterE* attacker = nullptr;             // not counted
  const TDamageValues* damageValues = nullptr;  // copied into the event; not owned
  int32_t damageWord = 0;  // the group spared when the event names no side
  uint8_t withoutSide = 0;  // 1: the event names no side of the attacker
  uint8_t eventByte = 0;    // the event's flagged byte
};

class TCEnemySpottedAR : public TCCustomAR {
  TE_CLASS_INFO(TCEnemySpottedAR, TCCustomAR, 0x46bc53)

 public:
  const char* GetDisplayName() const override { return "Enemy Spotted"; }
  void CreateActionEntity(TERef& out) override;
};

// Plays the "Animation" once; without one it runs until replaced.
class TCEnemySpottedAE : public TCCustomAE {
  TE_CLASS_INFO(TCEnemySpottedAE, TCCustomAE, 0x46bc52)

 public:
  int32_t Start(const int64_t* now) override;
};

class TCDanceOnObeliskAR : public TCAnimationActionR {
  TE_CLASS_INFO_WITH_BASE_ID(TCDanceOnObeliskAR, TCAnimationActionR, 0x46bc4a, TCAnimationAR::kClassId)

 public:
  TCDanceOnObeliskAR() { significance = 3; }
  const char* GetDisplayName() const override { return "Dance On Obelisk"; }
  void CreateActionEntity(TERef& out) override;
  // The new action preset to loop the "Animation" without end.
  int32_t CreateAction(TERef& out) override;
};

class TCDanceOnObeliskAE : public TCAnimationAE {
  TE_CLASS_INFO(TCDanceOnObeliskAE, TCAnimationAE, 0x46bc49)
};
