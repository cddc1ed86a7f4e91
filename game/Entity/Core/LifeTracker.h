// The life tracker: an entity's life points with a maximum, regeneration
// with a pause after damage, resistances, damage through a protective shield,
// death, the script events "OnKill", "OnDamage" and "OnHit", and linked
// trackers that share one life. TLifeTrackerR is the settings record a
// resource holds; TLifeTrackerE the live tracker of an entity.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/Damage.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"

class TKZEntity;

// The settings record's script triggers.
class TLifeTrackerRSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TLifeTrackerRSC, TKZResourceScriptControl, 0x460119)

 public:
  // "OnKill", "OnHit", "OnDamage".
  TLifeTrackerRSC();
  // "OnKill" 30, "OnDamage" 31, "OnHit" 36 (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  TKZResourceScriptTrigger* onKill = nullptr;
  TKZResourceScriptTrigger* onHit = nullptr;
  TKZResourceScriptTrigger* onDamage = nullptr;
};

// The live tracker's script triggers.
class TLifeTrackerSC : public TKZScriptControl {
  TE_CLASS_INFO(TLifeTrackerSC, TKZScriptControl, 0x463031)

 public:
  TLifeTrackerSC();
  ~TLifeTrackerSC() override;
  // "OnKill" 30, "OnDamage" 31, "OnHit" 36 (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onKill;
  TKZScriptTrigger onDamage;
  TKZScriptTrigger onHit;
};

// The life values a resource holds.
class TLifeTrackerR : public TEObject {
  TE_CLASS_INFO(TLifeTrackerR, TEObject, 0x463030)

 public:
  TLifeTrackerR() = default;

  // 10 maximum life, 18 regeneration rate, 28 regeneration type, 16 destroy
  // on death, 27 resists, 13 kill script, 14 damage script, 29 hit script,
  // 26 script control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // "Life".
  virtual const char* GetTitle() const { return "Life"; }
  // For a local entity resource: its script list becomes the one the
  // control's triggers bind to, and the control is marked attached.
  virtual void AttachToResource(TEObject* resource);

  float maximumLife = 100.0f;
  float regenerationRate = 0.0f;
  int32_t regenerationType = 0;  // 1: characters in combat state 2 do not regenerate
  uint8_t destroyOnDeath = 1;
  TDamageResists resists;
  TKZScriptData killScript;
  TKZScriptData damageScript;
  TKZScriptData hitScript;
  TLifeTrackerRSC scriptControl;
};

// Maximum life and resists as the tracker's defences give them.
struct TDefenseValues {
  float maximumLife = 0.0f;
  TDamageResists resists;
};

// Two entities that share one life: the first is the linking tracker's
// owner; mode 1 sends the first's hits to the second, mode 2 also passes the
// second's overkill back to the first.
struct TTrackerLink {
  TERef first;   // TKZEntity
  TERef second;  // TKZEntity
  int32_t mode = 0;
};

// The knockback message's data: where the hit came from.
struct TKnockbackRecord {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  float amount = 0.0f;
  float tumbleChance = 0.0f;
};

// Spends mana the owner's buffer soaked up (the characters install it).
using TManaSoakSpender = void (*)(TKZEntity* owner, float mana);
void SetManaSoakSpender(TManaSoakSpender spender);

class TLifeTrackerE : public TEObject {
  TE_CLASS_INFO(TLifeTrackerE, TEObject, 0x463032)

 public:
  // Messages the tracker answers. The sender is the source or attacker;
  // word 0 carries a float amount or the hit's record, word 1 the unresisted
  // byte of a physical hit.
  static constexpr int32_t kMessageDirectDamage = 0x70009;  // word 0: TDirectDamageRecord*
  static constexpr int32_t kMessageAreaDamage = 0x7000A;    // word 0: TAreaDamageRecord*
  static constexpr int32_t kMessageHeal = 0x7000F;
  static constexpr int32_t kMessageProjectileHit = 0x70011;  // word 0: TProjectileHitRecord*
  static constexpr int32_t kMessageKill = 0x70012;
  static constexpr int32_t kMessagePhysicalHit = 0x70013;
  // Messages the tracker sends its owner.
  static constexpr int32_t kMessageDestroy = 0x7000E;
  static constexpr int32_t kMessageDamaged = 0x7000D;  // word 0: the TDamageRecord*
  static constexpr int32_t kMessageDied = 0x70014;
  static constexpr int32_t kMessageDamageTaken = 0x70016;
  static constexpr int32_t kMessageKnockback = 0x70018;  // word 2: TKnockbackRecord*
  static constexpr int32_t kMessageDamageDealt = 0x7001A;
  static constexpr int32_t kMessageShieldHit = 0x7001B;
  static constexpr int32_t kMessageHitBy = 0x70091;
  // Bit 3 of the world's state flags: nothing takes damage.
  static constexpr uint32_t kWorldNoDamage = 0x8;

  TLifeTrackerE();
  ~TLifeTrackerE() override;

  // 60 the script control (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Life Triggers" (read only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The bound life values' maximum life, and their resists replaced by the
  // extra resists when those are set.
  void GetDefenses(TDefenseValues& out) const;
  // Binds the life values: current life = maximum life = the defences'
  // maximum, resists from the defences.
  void Bind(const TLifeTrackerR* values);
  // Different extra resists re-read the defences' resists into the tracker.
  void SetExtraResists(const TDamageResists* resists);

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
  // Fills the record from the values with the hit's resists (full immunity
  // while protected) and the multiplier; `noise` draws one noise factor.
  void ComputeDamage(TDamageRecord* record, const TDamageValues& values, TKZEntity* attacker, bool noise);
  // Invulnerable, protected by count, specially protected against a flagged
  // projectile or area hit, or attacked by a character of another
  // multiplayer lock-out group.
  bool IsProtected(const TDamageRecord* record) const;
  float GetDamageMultiplier(TKZEntity* attacker) const;
  // Advances regeneration by the elapsed microseconds after the pause.
  void Regenerate(int64_t elapsed);
  // Forgets the hit being processed and a pending skip, so that a tracker
  // that leaves the world mid-hit starts over when it returns.
  void ClearDeathState();
  void Die();
  // Die for a tracker with life left, unless the owner is a player's avatar
  // that may not be killed.
  void Kill();
  // A heal: AddLife, then the "OnDamage" event with the negated amount.
  void Heal(TEObject* source, float amount);
  // For scripts: a channel of the hit being processed by number (0-12 the
  // channels, 13 all, 14 the damage channels, 15 the effect channels); 0
  // without a hit.
  float GetDamageChannel(int32_t number) const;

  // Linked trackers. Link needs both trackers unlinked, the record's first
  // entity to be the owner, a second entity with its own tracker owned by it
  // and a mode other than 0: 0, else -1. Unlink (by the first entity's
  // tracker): 0 when both links were cleared, -1 otherwise.
  int32_t LinkTracker(TKZEntity* second, int32_t mode);
  int32_t UnlinkTracker();
  void ClearTrackerLink();
  // Clears the link of both trackers, from either side. The link record
  // holds both entities, so an entity that leaves the world breaks it (else
  // the pair would keep each other alive).
  void BreakLink();
  bool IsLinked() const { return linked != 0; }
  // The shared life while linked, else the own.
  float GetTotalLife() const;

  // Heal, kill, physical-hit, direct, projectile and area damage messages;
  // other codes nothing.
  void Notify(TENotifyMessage* message) override;

  // Runs the named script event ("OnHit", "OnDamage", "OnKill") with the
  // owner and attacker: the settings record's script, the resource's
  // triggers and the tracker's own trigger.
  virtual void RunScriptEvent(const char* name, TKZEntity* attacker);

  TKZEntity* owner = nullptr;                     // not counted
  const TLifeTrackerR* settings = nullptr;        // the bound life values; not counted
  TLifeTrackerSC scriptControl;                   // "Life Triggers"
  float life = 0.0f;
  float maximumLife = 0.0f;
  float regenerationRate = 0.0f;
  TDamageResists resists;
  const TDamageResists* extraResists = nullptr;   // the owner's; not owned
  TDamageRecord* damageContext = nullptr;         // the record being processed
  uint8_t invulnerable = 0;
  int32_t protectionCount = 0;                    // above 0: protected
  int32_t specialProtection = 0;                  // against flagged projectiles and area damage
  int64_t regenerationPause = 0;                  // microseconds
  TEString lastAttackerName;
  float shield = 0.0f;
  // Mana a carrier's heavenly shield lets soak up damage (0: none): a hit
  // past the shield takes from it first and the owner spends what it took.
  float manaBuffer = 0.0f;
  TTrackerLink link;
  uint8_t linked = 0;
  uint8_t skipNextHit = 0;
  int32_t hitDepth = 0;

 private:
  // Full immunity while protected, else the tracker's resists.
  const TDamageResists& HitResists(const TDamageRecord* record) const;
  bool OwnerTakesDamage() const;
  bool OwnerRunsEvents() const;
  void RaiseEvent(const char* name, TDamageRecord* record);
  void RaiseDamageEffects(TDamageRecord* record);
  void NotifyOwner(int32_t code, TEObject* sender, intptr_t word0 = 0, intptr_t word1 = 0, intptr_t word2 = 0);
  TLifeTrackerE* GetPartner() const;
  // Step 5 of applying: true when the share already applied the hit.
  bool ShareWithLinkedTracker(TDamageRecord* record, float* dealt);
  void PassOverkillToLinked(TDamageRecord* record);
  void ApplyMessageHit(TDamageRecord* record, const TDamageValues& values, TKZEntity* attacker);
};

// The resists; the tracker, its resource and its script controls are
// registered with the game's own classes.
void RegisterLifeTrackerClasses();
