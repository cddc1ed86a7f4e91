// Damage: the thirteen channels, resists, the per-hit damage record and its
// computation, and the combat settings they read.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

// Channel order: the six damage channels, then the seven effect channels.
enum TDamageChannel : int32_t {
  kChannelPhysical,
  kChannelFire,
  kChannelLightning,
  kChannelSiege,
  kChannelMagic,
  kChannelStealth,
  kChannelKnockback,
  kChannelBurn,
  kChannelPoison,
  kChannelStun,
  kChannelWeb,
  kChannelGib,
  kChannelSubdue,
  kDamageChannelCount,
  kFirstEffectChannel = kChannelKnockback,
};

// One setter per channel, each through the class's Set (the level scripts
// set single channels through them).
#define VT_DAMAGE_CHANNEL_SETTERS                                  \
  void SetPhysical(float v) { Set(kChannelPhysical, v); }          \
  void SetFire(float v) { Set(kChannelFire, v); }                  \
  void SetLightning(float v) { Set(kChannelLightning, v); }        \
  void SetSiege(float v) { Set(kChannelSiege, v); }                \
  void SetStealth(float v) { Set(kChannelStealth, v); }            \
  void SetMagic(float v) { Set(kChannelMagic, v); }                \
  void SetKnockback(float v) { Set(kChannelKnockback, v); }        \
  void SetBurn(float v) { Set(kChannelBurn, v); }                  \
  void SetSubdue(float v) { Set(kChannelSubdue, v); }              \
  void SetPoison(float v) { Set(kChannelPoison, v); }              \
  void SetStun(float v) { Set(kChannelStun, v); }                  \
  void SetWeb(float v) { Set(kChannelWeb, v); }                    \
  void SetGib(float v) { Set(kChannelGib, v); }

class TDamageMultiplier;

// Thirteen resists (1.0 = immune, 0 full damage, between the fraction
// ignored; a negative resist takes more than the base) and one extra
// value. Siege starts at 1: ordinary victims ignore siege damage.
class TDamageResists : public TEObject {
  TE_CLASS_INFO(TDamageResists, TEObject, 0x463099)

 public:
  static constexpr int32_t kCount = kDamageChannelCount;
  TDamageResists() { values[kChannelSiege] = 1.0f; }

  // Floats: 30 Fire, 32 Lightning, 33 Stealth, 34 Physical, 35 Magic,
  // 39 Knockback, 40 Burn, 41 Stun, 42 Web, 43 Siege (default 1), 44 Gib,
  // 45 Poison, 46 Subdue.
  void SerializeFields(TEStorageStream* stream) override;
  // "Physical (0-1)" … "Subdue (0-1)" in the editor's order; a set caps
  // the value at 1 (no lower bound).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Assign(const TDamageResists& other) { *this = other; }
  // Adds / subtracts the thirteen values pairwise, each result capped at
  // 1.0 (no lower bound); the extra value stays.
  void Add(const TDamageResists& other);
  void Subtract(const TDamageResists& other);
  // One capping setter per channel.
  void Set(int32_t channel, float value);
  VT_DAMAGE_CHANNEL_SETTERS

  float values[kCount] = {};
  float extra = 1.0f;
};

// The amounts one hit deals: the thirteen channels, the tumble chance when
// knock-back happens and the fall-off per further target struck (neither of
// the last two an amount). Every operation keeps each channel within
// 0..1,000,000; a stored value is restored unchanged, so computations read a
// channel through Amount (a NaN as 0, clamped).
class TDamageValues : public TEObject {
  TE_CLASS_INFO(TDamageValues, TEObject, 0x463021)

 public:
  static constexpr float kMaxAmount = 1000000.0f;
  TDamageValues() = default;

  // Floats, default 0: 30 Fire, 32 Lightning, 33 Stealth, 34 Physical, 35
  // Magic, 36 Siege, 39 Knockback, 40 Burn, 41 Stun, 42 Web, 43 tumble
  // chance, 44 fall-off, 45 Gib, 46 Poison, 47 Subdue.
  void SerializeFields(TEStorageStream* stream) override;
  // Channels clamped to 0..1,000,000 on set; the other two as given.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  void Clear();
  void Assign(const TDamageValues& other) { *this = other; }
  // Channel by channel; the tumble chance and fall-off follow unclamped.
  void Add(const TDamageValues& other);
  void MultiplyBy(const TDamageMultiplier& multiplier);
  void Subtract(const TDamageValues& other);
  // The channels times the factor; tumble chance and fall-off stay.
  void Scale(float factor);
  // As Scale for channels of 1 or more, which never fall below 1; smaller
  // channels keep their value.
  void ScaleKeepingOne(float factor);
  // The amount added to every channel above 0.
  void RaiseCarried(float amount);
  // One clamping setter per channel (the level scripts set single ones).
  void Set(int32_t channel, float amount);
  VT_DAMAGE_CHANNEL_SETTERS
  // The sum of the channels is above 0.
  bool HasDamage() const;
  // No channel carries damage while its resist is below 1 (values without
  // damage count as fully resisted).
  bool IsFullyResistedBy(const TDamageResists& resists) const;
  // The channel as computations use it.
  float Amount(int32_t channel) const;

  float channels[kDamageChannelCount] = {};
  float tumbleChance = 0.0f;
  float fallOff = 0.0f;
};

// A factor per channel, tumble chance and fall-off; all 1 when new.
class TDamageMultiplier : public TEObject {
  TE_CLASS_INFO(TDamageMultiplier, TEObject, 0x46212d)

 public:
  TDamageMultiplier();
  // Floats, default 1, under the ids of TDamageValues.
  void SerializeFields(TEStorageStream* stream) override;
  // The names of TDamageValues; channels clamped to 0..10 on set, the other
  // two as given.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float channels[kDamageChannelCount];
  float tumbleChance = 1.0f;
  float fallOff = 1.0f;
};

struct TDamageRecord;
class TKZEntity;

// A projectile's hit as message 0x70011 carries it.
struct TProjectileHitRecord {
  TKZEntity* shooter = nullptr;  // not counted
  TDamageValues values;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  uint8_t immunityFlag = 0;      // specially protected trackers are immune to it
  // What a projectile adds (none counted): the victim, the projectile, its
  // normalised flight direction, the resource's effects (a TCEffectRList),
  // whether the victim may be carried off, and the record the victim's
  // tracker copies its result into (immune, killed, dealt).
  TKZEntity* victim = nullptr;
  TKZEntity* source = nullptr;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  TEObject* effects = nullptr;
  uint8_t carryVictim = 0;
  TDamageRecord* result = nullptr;
};

// Area damage as message 0x7000A carries it.
struct TAreaDamageRecord {
  TKZEntity* creator = nullptr;  // not counted
  TDamageValues values;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  uint8_t hitOwnCreator = 0;
  uint8_t flagged = 0;           // specially protected trackers are immune to it
  uint8_t effectsOnly = 0;       // only the effect channels are announced
  float driveBack = 0.0f;        // above 0: characters hit may stumble back from the centre
  TKZEntity* source = nullptr;   // the object the blow came from (a suction projectile's); not counted
  // Told of every hit with the record and the user word.
  void (*report)(TDamageRecord* record, intptr_t user) = nullptr;
  intptr_t user = 0;
};

// Direct damage as message 0x70009 carries it.
struct TDirectDamageRecord {
  TDamageValues values;
  int32_t hitData[7] = {};
  TEVector3 hitOrigin = {0.0f, 0.0f, 0.0f};
  // When given, the receiver's tracker reports what the hit did (immune,
  // killed, dealt).
  TDamageRecord* result = nullptr;
};

// One area hit, and the same record as a hit travels between linked
// trackers. Area damage shares one event among all its victims: each reads
// its own hit point and direction while it handles the notification.
struct TDamageEvent {
  // (entity, filter data): 1 spares the entity, 0 leaves it to the world's
  // rule.
  using VictimFilter = int32_t (*)(TKZEntity* entity, void* data);
  static constexpr int32_t kMaxEntities = 5;

  TERef source;                 // TKZEntity: the attacker, the message's sender
  uint8_t includeSource = 0;    // 0: the source is never a victim
  TEVector3 hitPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 hitDirection = {0.0f, 0.0f, 0.0f};
  TDamageValues damage;
  // The blow carries no damage of its own (a shield's pulse of nothing but
  // its push); the receiving side decides what that means.
  uint8_t noDamage = 0;
  TERef attackingSide;          // TSideE, or none
  int32_t sparedGroupId = -1;   // without an attacking side: that group is spared
  VictimFilter victimFilter = nullptr;
  void* filterData = nullptr;
  // Carried into the area hit: characters hit stumble back from the centre
  // above 0, protected trackers ignore a flagged blow, and the object the
  // blow came from (a projectile; not counted).
  float driveBack = 0.0f;
  uint8_t flagged = 0;
  TKZEntity* sourceObject = nullptr;
  // Sharing between linked trackers: the entities the hit reached and the
  // stage (0 new, 1 goes on at the second entity, 2 moved to it, 3 overkill
  // to the first).
  TERef entities[kMaxEntities];
  int32_t count = 0;
  int32_t stage = 0;
  // What the event's users add: the victim when known (counted), whether
  // the blast may collapse what it hits (a self-destruct passes its own
  // flag), the mana a victim yields per point of maximum health, the
  // victim's multimedia to play on (counted), the infernal and airborne
  // knock-back flags, the effects to apply and the impact media (neither
  // counted).
  TERef victim;
  uint8_t canCollapse = 0;
  float manaPerMaxHealth = 0.0f;
  TERef targetMultimedia;
  uint8_t infernal = 0;
  uint8_t airborneKnockback = 0;
  TEObject* effects = nullptr;
  TEObject* impactMedia = nullptr;
};
// Every field as new, the hit point and direction unset (+infinity).
void InitDamageEvent(TDamageEvent* event);
// Releases the source and victim and restores InitDamageEvent's values.
void ResetDamageEvent(TDamageEvent* event);
// Releases the event's counted references.
void DestroyDamageEvent(TDamageEvent* event);

// The per-hit damage record.
struct TDamageRecord {
  int32_t sourceKind = 0;  // 1 direct, 2 projectile, 3 and 4 area, 5 would-kill test, 6 message
  float channels[kDamageChannelCount] = {};
  float tumbleChance = 0.0f;
  float amount = 0.0f;     // to apply
  float sum = 0.0f;        // of all channels
  float dealt = 0.0f;
  float overkill = 0.0f;
  uint8_t immune = 0;
  TERef attacker;          // TKZEntity
  TERef victim;            // TKZEntity
  TEVector3 hitOrigin = {0.0f, 0.0f, 0.0f};
  uint8_t flaggedHit = 0;  // a flagged projectile or area hit
  uint8_t killed = 0;
  // The hit's own source: kind 1 the copied values and hit data, kind 2 the
  // projectile, kinds 3 and 4 the area damage, kind 6 a component's amount.
  TDamageValues sourceValues;
  int32_t hitData[7] = {};
  const TProjectileHitRecord* projectile = nullptr;
  const TAreaDamageRecord* area = nullptr;
  const float* componentAmount = nullptr;
  TDamageEvent* event = nullptr;  // not owned
};

// Resets the record to a new one: references null, the source values
// cleared, every computed value 0.
void ConstructDamageRecord(TDamageRecord* record);
// Kind, amounts, tumble chance, life and total damage, amount taken, the
// nothing-got-through flag and the killed flag become 0, the description
// pointers null, the attacker and victim released. The source values and
// the hit origin stay.
void ClearDamageRecord(TDamageRecord* record);
void AssignDamageRecord(TDamageRecord* target, const TDamageRecord& source);
// -1 without source or victim; else the target becomes a copy of the source
// with the given victim; 0.
int32_t CopyDamageRecordWithVictim(const TDamageRecord* source, TDamageRecord* target, TKZEntity* victim);

// A hit's values with its hit point (+infinity while unset) and four words.
struct THitValues {
  TDamageValues values;
  TEVector3 hitPoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t words[4] = {};
};
void InitHitValues(THitValues* hit);
void ResetHitValues(THitValues* hit);

// An instant kill's description: the killer with the request's three words,
// and a flag.
struct TKillDescription {
  TERef reference;
  TERef killer;
  int32_t words[3] = {};
  uint8_t flag = 0;
};
void InitKillDescription(TKillDescription* kill);
void ResetKillDescription(TKillDescription* kill);
void ClearKillDescriptionBlock(TKillDescription* kill);

// The projectile hit as new: no references, hit point unset, direction 0,
// values cleared, flags 0.
void InitProjectileHit(TProjectileHitRecord* hit);
void ResetProjectileHit(TProjectileHitRecord* hit);

// The combat values of the game settings. Set by the game core; the
// defaults are what the computations use without settings.
struct TCombatSettings {
  float damageNoisePercent = 10.0f;           // "Damage Noise (%)"
  float hardModeDamageDealtMultiplier = 1.0f;  // "HardModeDamageDealtMultiplier"
  float hardModeDamageTakenMultiplier = 1.0f;  // "HardModeDamageTakenMultiplier"
  float healthRegenDelaySeconds = 0.0f;       // "Health Regen Delay (s)"
  int32_t difficultyMode = 0;                 // 1 = hard
};
TCombatSettings& GetCombatSettings();

// Clears the record and fills each channel whose value is above 0 and whose
// resist is below 1 with multiplier × value × (1 - resist); life damage is
// the life group's sum, total damage all of them; the nothing-got-through
// flag is set when no channel passed.
void ComputeDamage(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                   float multiplier);
// Keeps the record's kind. Fully resisted values only set the flag; else
// the channels as ComputeDamage, each value first lowered by the noise
// (when `noise` is set), and a hit in which no single amount reached 1
// takes 1 minus the first small amount more life.
void ComputeDamageWithNoise(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                            float multiplier, bool noise);
// The noise factor for a uniform u in [0, 1] and a noise fraction s:
// triangular in [1 - s, 1 + s] around 1.
float DamageNoiseFactor(float u, float s);
// The factor with u from the simulation thread's generator and s from the
// combat settings.
float RollDamageNoise();
