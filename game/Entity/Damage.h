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

// Thirteen resists (1.0 = immune, 0 full damage, between the fraction
// ignored) and one extra value. Siege starts at 1: ordinary victims ignore
// siege damage.
class TDamageResists : public TEObject {
  TE_CLASS_INFO(TDamageResists, TEObject, 0x463099)

 public:
  static constexpr int32_t kCount = kDamageChannelCount;
  TDamageResists() { values[kChannelSiege] = 1.0f; }

  // Floats: 30 Fire, 32 Lightning, 33 Stealth, 34 Physical, 35 Magic,
  // 39 Knockback, 40 Burn, 41 Stun, 42 Web, 43 Siege (default 1), 44 Gib,
  // 45 Poison, 46 Subdue.
  void SerializeFields(TEStorageStream* stream) override;
  void Assign(const TDamageResists& other) { *this = other; }
  // Adds the thirteen values pairwise, each sum capped at 1.0 (no lower
  // bound); the extra value stays.
  void Add(const TDamageResists& other);

  float values[kCount] = {};
  float extra = 1.0f;
};

struct TDamageValues {
  float channels[kDamageChannelCount] = {};
  float tumbleChance = 0.0f;
  // The Physical channel clamped to 0..1,000,000.
  void SetPhysical(float amount);
  void Assign(const TDamageValues& other) { *this = other; }
  // Every channel that carries damage meets a resist of at least 1.
  bool IsFullyResistedBy(const TDamageResists& resists) const;
  // Channel by channel: the sum, or the value times the factor, each
  // clamped to 0..1,000,000 (a NaN result becomes 0).
  void Add(const TDamageValues& other);
  void Scale(float factor);
  // The amount added to every channel above 0, each clamped the same way.
  void AddToPositive(float amount);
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
};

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

// Clears the record (keeping its source kind) and fills the channels from
// the values through the resists and multiplier, with one noise factor per
// hit when `noise` is set.
void ComputeDamageRecord(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                         float multiplier, bool noise);
void ComputeDamageRecordPlain(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                              float multiplier);
// The noise factor for a uniform r in [0, 1) and a noise fraction n.
float DamageNoiseFactor(float r, float n);
