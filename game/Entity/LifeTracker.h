// The life tracker: an entity's current and maximum life, its resists, the
// bound life values of its resource and the override resists.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

#include "game/Entity/Damage.h"

class TKZEntity;

// The life values a resource holds ("Defenses (Life)").
class TLifeTrackerR : public TEObject {
  TE_CLASS_INFO(TLifeTrackerR, TEObject, 0x463030)

 public:
  TLifeTrackerR() = default;

  float maximumLife = 100.0f;
  float regenerationRate = 0.0f;
  int32_t regenerationType = 0;  // 1: characters in combat state 2 do not regenerate
  uint8_t destroyOnDeath = 1;
  TDamageResists resists;
};

// Maximum life and resists as the tracker's defences give them.
struct TDefenseValues {
  float maximumLife = 0.0f;
  TDamageResists resists;
};

// The live life tracker of a character.
class TLifeTrackerE : public TEObject {
  TE_CLASS_INFO(TLifeTrackerE, TEObject, 0x463032)

 public:
  // Messages the tracker answers: the sender is the source or attacker, a
  // float amount travels in word 0 and the unresisted byte in word 1.
  static constexpr int32_t kMessageHeal = 0x7000F;
  static constexpr int32_t kMessageKill = 0x70012;
  static constexpr int32_t kMessagePhysicalHit = 0x70013;
  // Messages the tracker sends its owner.
  static constexpr int32_t kMessageDestroy = 0x7000E;
  static constexpr int32_t kMessageDamaged = 0x7000D;
  static constexpr int32_t kMessageDied = 0x70014;
  static constexpr int32_t kMessageDamageTaken = 0x70016;
  static constexpr int32_t kMessageDamageDealt = 0x7001A;
  static constexpr int32_t kMessageShieldHit = 0x7001B;
  static constexpr int32_t kMessageHitBy = 0x70091;
  // Bit 3 of the world's state flags: nothing takes damage.
  static constexpr uint32_t kWorldNoDamage = 0x8;

  TLifeTrackerE() = default;

  // The bound life values' maximum life, and their resists replaced by the
  // override resists when those are set.
  void GetDefenses(TDefenseValues& out) const;
  // Binds the life values: current life = maximum life = the defences'
  // maximum, resists from the defences.
  void Bind(const TLifeTrackerR* values);
  // A different override re-reads the defences' resists into the tracker.
  void SetOverrideResists(const TDamageResists* resists);

  // Life + amount within 0 and the maximum; a drop from above 0 to 0 dies.
  // Nothing for a paused owner or in a world without damage.
  void AddLife(float amount);
  void SetLife(float value) { AddLife(value - life); }
  void SetRegenerationRate(float rate);
  // Current / maximum life within 0..1; 0 without a maximum.
  float GetLifeFraction() const;
  // Fills the record without noise (resisted: the tracker's resists, else
  // none) and applies it; true when damage was dealt. False without values.
  bool ApplyDamage(TKZEntity* attacker, const TDamageValues* values, int32_t sourceKind, bool resisted);
  // A Physical-only hit clamped to 0..1,000,000, unresisted.
  bool ApplyDamageAmount(TKZEntity* attacker, float amount, int32_t sourceKind);
  // Applies a filled record; answers the amount dealt.
  float ApplyDamageRecord(TDamageRecord* record);
  // Whether the values would take all the current life (no noise).
  bool WouldKill(const TDamageValues* values, TKZEntity* attacker);
  // Invulnerable, protected by count, or specially protected against a
  // flagged projectile or area hit.
  bool IsProtected(const TDamageRecord* record) const;
  float GetDamageMultiplier(TKZEntity* attacker) const;
  // Advances regeneration by the elapsed microseconds after the pause.
  void Regenerate(int64_t elapsed);
  void Die();
  float GetTotalLife() const { return life; }

  // Heal, kill and physical-hit messages; other codes nothing.
  void Notify(TENotifyMessage* message) override;
  // A heal: AddLife, then the "OnDamage" event with the negated amount.
  void Heal(TEObject* source, float amount);

  // Runs the named script event ("OnHit", "OnDamage", "OnKill") with the
  // owner and attacker; the script control fills it in.
  virtual void RunScriptEvent(const char* name, TKZEntity* attacker);

  TKZEntity* owner = nullptr;                       // not counted
  const TLifeTrackerR* settings = nullptr;          // the bound life values; not counted
  float life = 0.0f;
  float maximumLife = 0.0f;
  float regenerationRate = 0.0f;
  TDamageResists resists;
  const TDamageResists* overrideResists = nullptr;  // the owner's extra resists; not owned
  TDamageRecord* damageContext = nullptr;           // the record being processed
  uint8_t invulnerable = 0;
  int32_t protectionCount = 0;                      // above 0: protected
  int32_t specialProtection = 0;                    // against flagged projectiles and area damage
  int64_t regenerationPause = 0;                    // microseconds
  float shield = 0.0f;
  uint8_t skipNextHit = 0;
  int32_t hitDepth = 0;

 private:
  // Full immunity while protected, else the tracker's resists.
  const TDamageResists& HitResists(const TDamageRecord* record) const;
  bool OwnerTakesDamage() const;
  bool OwnerRunsEvents() const;
  void RaiseEvent(const char* name, TDamageRecord* record);
  void RaiseDamageEffects(TDamageRecord* record);
  void NotifyOwner(int32_t code, TEObject* sender, intptr_t word0 = 0, intptr_t word1 = 0);
};
