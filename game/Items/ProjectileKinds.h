// The projectile kinds with behaviour of their own: the massive projectile
// (ploughs through, loses damage, shrinks, bounces and rolls), the suction
// projectile (damage by kind of victim, suckable props left behind) and the
// luring and corrupting bolts (an effect on the shooter instead of damage).
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Items/Projectiles.h"
#include "kz/Entity/KZEntityList.h"

class TMassivePR;
class TPlayerTower;
class TSuctionPR;
class TSuckablePropOE;

class TMassivePE : public TProjectileE {
  TE_CLASS_INFO(TMassivePE, TProjectileE, 0x463106)

 public:
  static constexpr int32_t kMessageDamageLoss = 0x7000d;
  static constexpr int32_t kMultiKillCount = 15;
  static constexpr int32_t kMultiKillAchievement = 25;

  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  void SweepForHits(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove) override;
  void PlayImpactEffects(int64_t elapsed, const TEVector3& hitPoint) override;
  void NotePassedEntity(TKZEntity* entity) override;
  // The damage changes by d (not below zero); speed and scale follow the
  // ratio of the new total to the launch total (1 for a launch total of 0
  // or less); the damage-loss media plays per amount lost.
  void ChangeDamage(float delta, ProjectileFlightState* state) override;
  bool AllowsMultipleCollisions() override;
  float GetFrictionDamageReduction() override;
  bool WasPassed(TKZEntity* entity) override;
  float GetElasticity() override;
  void OnLanded() override;
  void CountKill() override { ++killCount; }
  // The killed characters it carries hang at its attach points.
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  void OnTransformChanged() override;
  void RemoveFromWorld() override;
  // While no delayed unlock is pending and a point is free.
  bool CanCarryVictim() override;
  // The victim's child tracker asks for a point of any colour here; granted,
  // it leaves what it hangs on and is attached.
  void OnVictimKilled(TKZEntity* victim) override;

  // The campaign record of a player entity (installed by the game; none:
  // no achievement).
  using PlayerTowerLookup = TPlayerTower* (*)(TEObject* player);
  static void SetPlayerTowerLookup(PlayerTowerLookup lookup);
  // Fifteen kills or more with the avatar of a player as owner extra grant
  // that player achievement 25.
  void GrantMultiKill();
  // Area damage with drive-back at the projectile's position.
  void DealMajorImpact();
  TMassivePR* GetMassiveResource() const;

  TKZLocalEntityList passed;
  TAttachTrackerParentE tracker;
  float damageLossCounter = 10.0f;
  uint8_t rollingMediaOn = 0;
  int32_t killCount = 0;

 protected:
  bool LandInStep(int32_t code, const ProjectileFlightState& end, float remaining, ProjectileFlightState* state,
                  bool stoppedByTarget) override;
  void RollWithoutHit(float remaining) override;
  void Stopped(int64_t now, const TEVector3& hitPoint, bool* remove);

 private:
  void AdvanceAndResolve(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove);
  // The attach points placed by the model at the world transform, scale 1.
  void PlaceAttachPoints();
};

class TSuctionPE : public TProjectileE {
  TE_CLASS_INFO(TSuctionPE, TProjectileE, 0x463125)

 public:
  // Kinds of suckable prop: 0 on destroy, 1 brown, 2 red, 3 green, 4 blue
  // minion, 5 avatar, 6 other character.
  void HitEntity(TKZEntity* victim, uint8_t flags[2]) override;
  void OnRemove() override { SpawnSuckableProp(0); }
  void FillDamageValues(TKZEntity* victim, TDamageValues* out) override;
  // The prop resource of the kind, or none (kind 0 draws among the resolved
  // on-destroy links).
  TEResource* ChooseSuckableProp(int32_t kind);
  // The prop spawned, placed at the projectile and sucked in by the owner;
  // none without an owner or a prop.
  TSuckablePropOE* SpawnSuckableProp(int32_t kind);
  TSuctionPR* GetSuctionResource() const;
  // The prop kind for the victim, -1 for none.
  static int32_t PropKindOf(TKZEntity* victim);
};

class TLurePE : public TProjectileE {
  TE_CLASS_INFO(TLurePE, TProjectileE, 0x463064)

 public:
  void HitEntity(TKZEntity* victim, uint8_t flags[2]) override;
};

class TCorruptPE : public TProjectileE {
  TE_CLASS_INFO(TCorruptPE, TProjectileE, 0x463066)

 public:
  void HitEntity(TKZEntity* victim, uint8_t flags[2]) override;
};
