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
#include "base/Text/EString.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Entity/Damage.h"
#include "game/Skills/Skill.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZStatistics.h"

class TCEffectRList;
class TCEffectR;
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

// ---- Effects ---------------------------------------------------------------------
// Declared here because the character holds its effect list by value; the
// effect base, the list and the damage effects are defined in
// game/Characters/Skills.

class TCEffectR;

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

class TCEffectList;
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

// The multiplayer balance effect: endless; its resource holds the factors.
class TCMultiplayerBalanceBuffEffect : public TCEffect {
  TE_CLASS_INFO(TCMultiplayerBalanceBuffEffect, TCEffect, 0x46be03)

 public:
  void ResetTimer() override;
};

// Bonus effects: their bonus raises the character's strike damage; while
// they have not ended they add to its life and defences what their resource
// gives ("HitpointsBonus (0-1)", "RegenRateMod", "Resist Mod").
class TCAbstractBonusEffect : public TCEffect {
  TE_CLASS_INFO(TCAbstractBonusEffect, TCEffect, 0x46b021)

 public:
  // The owner's life and defences are recomputed when a bonus joins and
  // when it ends.
  void OnStarted() override;
  void Finish(bool* recompute) override;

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
  uint8_t active = 1;  // raised
};
#define VT_CHARACTER_EFFECT(Class, id)     \
  class Class : public TCEffect {          \
    TE_CLASS_INFO(Class, TCEffect, id)     \
  };
VT_CHARACTER_EFFECT(TCHitHardEffect, 0x46b037)
VT_CHARACTER_EFFECT(TCHealedEffect, 0x46b00e)
VT_CHARACTER_EFFECT(TCEnemyBurnedEffect, 0x46b033)
VT_CHARACTER_EFFECT(TCBeingHealedEffect, 0x46b031)
VT_CHARACTER_EFFECT(TCBeingResurrectedEffect, 0x46b032)
#undef VT_CHARACTER_EFFECT

// ---- Damage effects ----------------------------------------------------------------
// Effect damage fills a counter that drains at a regeneration rate; at the
// victim's threshold the effect activates. Thresholds, rates and durations
// come from the owner's effect defences.

class TCDamageEffect : public TCEffect {
  TE_CLASS_INFO(TCDamageEffect, TCEffect, 0x46b062)

 public:
  // The timing, then the counter from the resource's "Damage".
  void ResetTimer() override;
  void OnStarted() override;
  // The timing, then counter = the record's damage, not activated.
  void Setup(const TCEffectSetup& setup) override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  bool IsStackable() override { return true; }
  bool EndsOnDeath() override { return false; }
  void Stack(TCEffect* newcomer) override;
  bool IsActivated() const override { return activated != 0; }

  virtual void Activate() { activated = 1; }
  // The most the counter holds once activated.
  virtual float GetActiveCap() { return 0.0f; }
  // The counter at which the effect activates.
  virtual float GetPoints() { return 0.0f; }
  // Points a second the counter drains while not activated.
  virtual float GetRegen() { return 0.0f; }

  // counter = value, capped once activated; activates at the points.
  void SetCounter(float value);
  // The owner's effect defence of that property name; 0 without one.
  float Defense(const char* property) const;
  // (r x delta x 2 + (duration - delta)) seconds, r in [0, 1], as
  // microseconds.
  int64_t RollDuration(const char* durationProperty, const char* deltaProperty) const;

  float counter = 0.0f;
  uint8_t activated = 0;
};

// Burning and poison: the activated counter is a pool of health damage
// dealt at the "...While..." rate.
class TCBurningDE : public TCDamageEffect {
  TE_CLASS_INFO(TCBurningDE, TCDamageEffect, 0x46b004)

 public:
  void Activate() override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  // Sets flammable objects within 1.5 m alight.
  void Tick() override;
  float GetActiveCap() override { return Defense("BurnDamageOnBurning"); }
  float GetPoints() override { return Defense("BurnPoints"); }
  float GetRegen() override { return Defense("BurnRegen (pts/s)"); }
};
class TCPoisonedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCPoisonedDE, TCDamageEffect, 0x46b074)

 public:
  void Activate() override;
  bool Advance(int64_t elapsed, bool* recompute) override;
  float GetActiveCap() override { return Defense("PoisonDamageOnPoisoned"); }
  float GetPoints() override { return Defense("PoisonPoints"); }
  float GetRegen() override { return Defense("PoisonRegen (pts/s)"); }
};
class TCKnockbackDE : public TCDamageEffect {
  TE_CLASS_INFO(TCKnockbackDE, TCDamageEffect, 0x46b064)

 public:
  // Unit direction (random for a zero one) and the hit's tumble chance.
  void Setup(const TCEffectSetup& setup) override;
  // Tumbles or falls; finishes when the knock-back time is over.
  void Activate() override;
  float GetActiveCap() override { return Defense("KnockbackPoints"); }
  float GetPoints() override { return Defense("KnockbackPoints"); }
  float GetRegen() override { return Defense("KnockbackRegen (pts/s)"); }

  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float tumbleChance = 0.0f;
};
// Stun and web hold the owner's clock still through a 0.0 request to its
// speed mixer, removed when they end.
class TCStunnedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCStunnedDE, TCDamageEffect, 0x46b066)

 public:
  ~TCStunnedDE() override;
  void Activate() override;
  void OnEnded() override;
  float GetActiveCap() override { return Defense("StunPoints"); }
  float GetPoints() override { return Defense("StunPoints"); }
  float GetRegen() override { return Defense("StunRegen (pts/s)"); }

  TKZFloatSource speedRequest;
};
class TCWebbedDE : public TCDamageEffect {
  TE_CLASS_INFO(TCWebbedDE, TCDamageEffect, 0x46b068)

 public:
  ~TCWebbedDE() override;
  void Activate() override;
  void OnEnded() override;
  float GetActiveCap() override { return Defense("WebPoints"); }
  float GetPoints() override { return Defense("WebPoints"); }
  float GetRegen() override { return Defense("WebRegen (pts/s)"); }

  TKZFloatSource speedRequest;
  uint8_t applied = 0;
};
class TCSubdueDE : public TCDamageEffect {
  TE_CLASS_INFO(TCSubdueDE, TCDamageEffect, 0x46bcd2)

 public:
  void Activate() override;
  // Further hits while subdued roll the duration again.
  void Stack(TCEffect* newcomer) override;
  bool EndsOnDeath() override { return true; }
  float GetActiveCap() override { return Defense("SubduePoints"); }
  float GetPoints() override { return Defense("SubduePoints"); }
  float GetRegen() override { return Defense("SubdueRegen (pts/s)"); }

  int32_t word = 0;
  uint8_t byte = 0;
};
class TCGibDE : public TCDamageEffect {
  TE_CLASS_INFO(TCGibDE, TCDamageEffect, 0x46b06a)

 public:
  // Refused unless the owner's resource has a "Gibbed Body".
  bool Start() override;
  // Kills the owner with the source as killer.
  void Activate() override;
  float GetActiveCap() override { return Defense("GibPoints"); }
  float GetPoints() override { return Defense("GibPoints"); }
  float GetRegen() override { return Defense("GibRegen (pts/s)"); }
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

  TDamageValues damage;
  float radius = 5.0f;
  uint8_t canCollapse = 1;
  uint8_t gibbed = 0;
};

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
// Stops the speech the character is saying, for a stun; installed by the
// speech manager's side.
using TCStopSpeechFn = void (*)(TCharacterE* speaker);
void SetEffectSpeechStopper(TCStopSpeechFn stop);
// Registers the effect base, the list's effects and the damage effects.
void RegisterEffectClasses();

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

