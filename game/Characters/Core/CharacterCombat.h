// What a character's fights are made of: the location and range records its
// queries take, the character events it broadcasts, the hit record its damage
// reaction reads, the death set-up, the strike request, the attack range band,
// and the least forms of the effects, skills and behaviours it makes (their
// fills record what they got; their behaviour comes with their families).
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Entity/Damage.h"
#include "game/Skills/Skill.h"
#include "kz/Grid/KZMoveTarget.h"

class TCEffectRList;
class TCharacterE;
class TKZEntity;
class TMultimediaR;

// ---- Queries --------------------------------------------------------------------

// A range: negative range means the touch range, negative extra none; the
// scale switch multiplies range and extra by the character's scale.
struct TCRangeRecord {
  float range = -1.0f;
  float extra = -1.0f;
  uint8_t scaled = 0;
  float added = 0.0f;
};

// A numbered event with two data words for the character's listeners.
struct TCCharacterEvent {
  static constexpr int32_t kPartnerAttached = 1;
  static constexpr int32_t kPartnerEvent2 = 2;
  static constexpr int32_t kPartnerEvent3 = 3;
  static constexpr int32_t kDeath = 4;
  static constexpr int32_t kHit = 6;
  static constexpr int32_t kSpeechEnded = 8;
  int32_t id = 0;
  intptr_t words[2] = {0, 0};
};
// A listener of the character's events: callback(character, event, user).
using TCCharacterEventCallback = int32_t (*)(TCharacterE* character, const TCCharacterEvent& event, void* user);

// ---- Damage ----------------------------------------------------------------------

// What a strike's hit carries (kind 2).
struct TCAttackHit {
  TKZEntity* entity = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  uint8_t shatter = 0;
  const std::vector<TEObject*>* effects = nullptr;  // effect resources (TCEffectR), not owned
};
// What a projectile's or explosion's hit carries (kinds 3 and 4).
struct TCProjectileHit {
  TKZEntity* owner = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  const std::vector<TEObject*>* effects = nullptr;
  TMultimediaR* impactMultimedia = nullptr;  // not owned
  uint8_t burst = 0;
  float manaFactor = 0.0f;
};

// The damage record a character's reaction reads: kind 1 a plain hit with a
// position, 2 a strike, 3 and 4 a projectile or explosion, 6 a special kind,
// 7 a kind without impact multimedia.
struct TCHitRecord {
  int32_t kind = 0;
  float amount = 0.0f;        // health points: the gib, stumble and impact tests
  float secondAmount = 0.0f;  // the player feedback and the hurt reactions
  TKZEntity* attacker = nullptr;  // not counted
  uint8_t silent = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // kind 1
  const TCAttackHit* attack = nullptr;       // kind 2
  const TCProjectileHit* projectile = nullptr;  // kinds 3 and 4
};

// Death kinds.
constexpr int32_t kDeathNormal = 1;
constexpr int32_t kDeathSpecial = 2;
constexpr int32_t kDeathInWater = 4;
constexpr int32_t kDeathRemoved = 8;
constexpr int32_t kDeathBurst = 16;
constexpr int32_t kDeathShatter = 64;

// The death behaviour's set-up, filled by Die.
class TDeadBSetupInfo : public TEObject {
  TE_CLASS_INFO(TDeadBSetupInfo, TEObject, 0x46412f)

 public:
  int32_t deathKind = kDeathNormal;
  uint8_t gibbed = 0;
  uint8_t extraFlag = 0;
  TERef killer;  // TKZEntity, or none
  TEVector3 impactPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 impactDirection = {0.0f, 0.0f, 0.0f};
};

// A kill handed to the life tracker: who killed, when anyone.
struct TCKillRecord {
  uint8_t hasKiller = 0;
  TERef killer;
};

// ---- Effects (least form) ---------------------------------------------------------

// An effect's set-up: tick count (-1 never ends), two factors, source and
// length in seconds.
struct TCEffectSetup {
  int32_t count = -1;
  float factors[2] = {1.0f, 1.0f};
  TKZEntity* source = nullptr;  // counted by the effect
  float length = 0.0f;
};

class TCEffectList;
class TCAbstractEffect : public TEObject {
  TE_CLASS_INFO(TCAbstractEffect, TEObject, 0x46b00a)

 public:
  void Setup(const TCEffectSetup& setup);
  // Stackable effects merge into a running one of their class.
  virtual bool IsStackable() const { return false; }
  // The effect has just joined the list (nothing here).
  virtual void OnStarted(TCEffectList& list) { (void)list; }

  TERef source;
  int32_t count = -1;
  float factors[2] = {1.0f, 1.0f};
  float length = 0.0f;
  uint8_t active = 1;
  uint8_t ended = 0;
};
class TCEffect : public TCAbstractEffect {
  TE_CLASS_INFO(TCEffect, TCAbstractEffect, 0x46b000)
};
// Bonus effects: their bonus raises the character's strike damage; while
// they have not ended they add to its life and defences what their resource
// gives ("HitpointsBonus (0-1)", "RegenRateMod", "Resist Mod").
class TCAbstractBonusEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractBonusEffect, TCEffect, 0x46b021)

 public:
  float damageBonus = 0.0f;
  float hitpointsBonus = 0.0f;
  float regenRateMod = 0.0f;
  TDamageResists resistMod;
};
// A shield around its carrier: the sphere as of its last pulse counts for
// the carrier's bounds while the shield is active and has pulsed.
class TCAbstractShieldEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractShieldEffect, TCEffect, 0x46b01c)

 public:
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint8_t hasSphere = 0;
};
#define VT_CHARACTER_EFFECT(Class, id)     \
  class Class : public TCEffect {          \
    TE_CLASS_INFO(Class, TCEffect, id)     \
  };
VT_CHARACTER_EFFECT(TCHitHardEffect, 0x46b037)
VT_CHARACTER_EFFECT(TCHealedEffect, 0x46b00e)
VT_CHARACTER_EFFECT(TCEnemyBurnedEffect, 0x46b033)
VT_CHARACTER_EFFECT(TCBurningDE, 0x46b004)
VT_CHARACTER_EFFECT(TCStunnedDE, 0x46b066)
VT_CHARACTER_EFFECT(TCWebbedDE, 0x46b068)
VT_CHARACTER_EFFECT(TCPoisonedDE, 0x46b074)
VT_CHARACTER_EFFECT(TCSubdueDE, 0x46bcd2)
VT_CHARACTER_EFFECT(TCKnockbackDE, 0x46b064)
#undef VT_CHARACTER_EFFECT

// The set-up of a self-destruct: damage, sphere radius, whether the blast
// may collapse what it hits, the least tick count (negative: exactly
// `count`) and whether the owner goes off gibbed.
struct TCSelfDestructSetup : TCEffectSetup {
  TCSelfDestructSetup() { count = 3; }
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
  void Setup(const TCSelfDestructSetup& setup);

  TDamageValues damage;
  float radius = 5.0f;
  uint8_t canCollapse = 1;
  uint8_t gibbed = 0;
  int64_t timeToNextTick = 1000000;  // microseconds
};

// The character's effects in the order they were added.
class TCEffectList {
 public:
  // Null: -1. A stackable effect of a class already running merges into it.
  // A bonus effect that joins recomputes the owner's life and defences; the
  // effect that joined is then told it started.
  int32_t AddEffect(TCAbstractEffect* effect);
  // Ends and removes every effect of the class (or derived from it); when
  // any ended, the owner's life and defences are recomputed. The number
  // ended.
  int32_t EndEffectsOfClass(uint32_t classId);
  // One effect per effect resource in the list (TCEffectR), with the source.
  int32_t AddEffectsFromResources(const std::vector<TEObject*>* resources, TKZEntity* source);
  // The same over a stored effect resource list; 0 for none.
  int32_t AddEffectsFromResources(const TCEffectRList* resources, TKZEntity* source);
  // The last effect exactly of the class; with `active` only an active one.
  TCAbstractEffect* FindExact(uint32_t classId) const;
  bool IsActiveExact(uint32_t classId) const;
  // The last effect of the class or derived from it.
  TCAbstractEffect* FindKindOf(uint32_t classId) const;
  // 1 + the bonus of every bonus effect, in list order.
  float GetDamageBonusFactor() const;
  void RemoveAll();
  void NotifyDamaged() { ++damageNotices; }
  int32_t GetCount() const { return static_cast<int32_t>(effects.size()); }

  std::vector<TERef> effects;  // TCAbstractEffect
  int32_t damageNotices = 0;
  TCharacterE* owner = nullptr;  // not counted
};

// ---- Skills and behaviours the damage steps use (least form) ----------------------

class TCBoltS : public TCSkill {
  TE_CLASS_INFO(TCBoltS, TCSkill, 0x464702)
};
// Fires when the health falls through its fraction of the maximum.
class TCHurtReactionS : public TCSkill {
  TE_CLASS_INFO(TCHurtReactionS, TCSkill, 0x46471e)

 public:
  float healthFraction = 0.5f;
};

// The death behaviour, made from the set-up.
class TDeadB : public TCBehavior {
  TE_CLASS_INFO(TDeadB, TCBehavior, 0x46407d)

 public:
  // Runs only on a dead character.
  bool CanRunOn(TCharacterE* owner) override;
  TERef setup;  // TDeadBSetupInfo
  int32_t deadState = 1;
};
// The stumble toward the hit's origin.
class THitHardBE : public TCBehavior {
  TE_CLASS_INFO(THitHardBE, TCBehavior, 0x46c025)

 public:
  TEVector3 sourcePoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t actionId = -1;
};

// ---- Strikes ------------------------------------------------------------------------

// What a strike action is filled from.
struct TStrikeRequest {
  TMoveTarget target;
  TEVector3 direction = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t kind = 0;
  TDamageValues damage;
  TDamageValues secondDamage;
  uint32_t callerValue = 0;
  uint8_t flags[2] = {1, 1};
  int32_t lastWord = 6;
};
void InitStrikeRequest(TStrikeRequest* request);
void CopyStrikeInfo(TStrikeRequest* destination, const TStrikeRequest& source);
void DestroyStrikeInfo(TStrikeRequest* request);

// A turn queued before a strike: the world direction to face, the
// direction in the walk plane's frame (+infinity: not given), the factor of
// the turn speed and the special-turn flag.
struct TCStrikeTurnRequest {
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float further[2] = {__builtin_huge_valf(), __builtin_huge_valf()};
  float speedFactor = 1.0f;
  uint8_t oldStyle = 0;
};
void InitStrikeTurnRequest(TCStrikeTurnRequest* request);

// The attack-range query behaviours build: a negative range stands for the
// skill's own.
struct TCAttackRangeQuery {
  TERef skill;  // TCSkill, or none
  float minimum = -1.0f;
  float minimumSquared = -1.0f;
  float maximum = -1.0f;
  float maximumSquared = -1.0f;
  int32_t flag = 1;
};
void InitAttackRangeQuery(TCAttackRangeQuery* query);

struct TCRangeBand {
  TEVector3 origin = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float minimum = 0.0f;
  float minimumSquared = 0.0f;
  float maximum = __builtin_huge_valf();
  float maximumSquared = __builtin_huge_valf();
};
struct TCBandHit {
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float distanceSquared = 0.0f;
};
struct TCRangeOrigin {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float extraReach = 0.0f;
};
struct TCSkillRangeResult {
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float distanceSquared = 0.0f;
  float minimum = 0.0f;
  float minimumSquared = 0.0f;
  float maximum = 0.0f;
  float maximumSquared = 0.0f;
};

