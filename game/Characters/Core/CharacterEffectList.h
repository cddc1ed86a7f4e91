// The character's effect list and the hooks its effects reach the items
// and the speech side through. The character holds the list by value, so
// the list is declared here, free of the effect classes; the list and the
// effects are defined in game/Characters/Skills.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class TCAbstractEffect;
class TCEffect;
class TCEffectR;
class TCEffectRList;
class TCharacterE;
class TKZEntity;

// The character's running effects, oldest first. Every pass runs backwards
// over the count taken at its start, so an effect added meanwhile waits for
// the next pass.
class TCEffectList {
 public:
  // Starts and appends the effect, or merges a stackable one into the
  // newest of its exact class. Nothing without an owner; anything that is
  // not a TCEffect is dropped.
  void AddEffect(TCAbstractEffect* effect);
  // When the resource accepts the owner: spawns its effect with the source
  // and adds it.
  void AddEffectFromResource(TCEffectR* resource, TKZEntity* source);
  // The same for every effect resource, in order.
  void AddEffectsFromResources(const std::vector<TEObject*>* resources, TKZEntity* source);
  void AddEffectsFromResources(const TCEffectRList* resources, TKZEntity* source);
  // Ends every running effect of the class or derived from it; the ended
  // ones stay, marked, until the next advance.
  void EndEffectsOfClass(uint32_t classId);
  // Ends one effect of the list (nothing when it is not in it).
  void EndEffect(TCEffect* effect);
  // Ends the effects that end when the owner takes damage; no recompute.
  void EndEffectsOnDamage();
  // Advances every running effect, ends a dead owner's effects that end on
  // death, then sweeps the ended ones out.
  void AdvanceEffects(int64_t elapsed);
  // Loses the owner, finishes every running effect and empties the list.
  void ClearEffects();
  // Empties the list without finishing anything.
  void RemoveAllEffects();

  // The newest effect exactly of the class (ended or not).
  TCEffect* FindExact(uint32_t classId) const;
  // The newest of the class exists and has activated.
  bool IsActiveExact(uint32_t classId) const;
  // The newest effect of the class or derived from it.
  TCEffect* FindKindOf(uint32_t classId) const;
  // 1 + the bonus of every bonus effect, in list order.
  float GetDamageBonusFactor() const;
  int32_t GetCount() const { return static_cast<int32_t>(effects.size()); }
  // For the out-of-sync check: a digest of every effect's class, timing,
  // count and end mark, and a damage effect's counter and activation, in
  // list order; stations running the same match agree on it.
  uint32_t GetSyncDigest() const;
  // The class id the list's state is reported under, and the report's id
  // for a character: below -1 (the map's globals), one per character.
  static constexpr uint32_t kSyncClassId = 0x46b001;
  static constexpr int32_t SyncId(int32_t entityId) {
    return static_cast<int32_t>(~static_cast<uint32_t>(entityId) - 1u);
  }

  std::vector<TERef> effects;  // TCEffect
  TCharacterE* owner = nullptr;  // not counted; null while the character is not active

 private:
  // Finish, OnEnded, the mark, and the recompute when asked.
  void EndOne(TCEffect* effect);
};

// The shooter of a projectile entity, for effects whose source is a
// projectile; installed by the items.
using TCProjectileShooterFn = TKZEntity* (*)(TKZEntity* projectile);
void SetProjectileShooterLookup(TCProjectileShooterFn lookup);
TCProjectileShooterFn GetProjectileShooterLookup();
// Stops the speech the character is saying, for a stun and for a rider's
// dismount; the game world installs it over its speech manager.
using TCStopSpeechFn = void (*)(TCharacterE* speaker);
void SetEffectSpeechStopper(TCStopSpeechFn stop);
// The installed stopper run for the character; nothing without one.
void StopSpeakersSpeech(TCharacterE* speaker);
// Registers the effect base, the list's effects and the damage effects.
void RegisterEffectClasses();
