/*
 * Holds the arithmetic of damage: per-channel amounts, resists and multipliers, and the records
 * that carry a hit from its source to its result. Static row tables tie each channel to its stored
 * id and editor name, so storing and editing run over the same rows. A computation reads the
 * amounts through a clamp, takes off the resists, applies a multiplier and fills a damage record
 * with per-channel results, totals and an immunity flag. The noisy variant also draws a random
 * factor from the shared combat settings. Computing clears most of the record first, so whatever a
 * caller wants to keep there has to be written afterwards.
 */
#include "game/Entity/Values/Damage.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Pseudo-channels just past the real ones, so that the row tables can also name two plain members.
// They must go through RowField and never index a channel array.
constexpr int32_t kTumbleChance = kDamageChannelCount;
constexpr int32_t kFallOff = kDamageChannelCount + 1;

// The channel is an array index or one of the two pseudo-channels; the id is the key under which
// the stream stores the field, so changing one cuts the link to data already saved.
struct ChannelRow {
  int32_t channel;
  int32_t id;
  const char* name;
  const char* description;
};

// The values' and multipliers' rows in stored order.
constexpr ChannelRow kValueRows[] = {
    {kChannelFire, 30, "Fire", ""},
    {kChannelLightning, 32, "Lightning", ""},
    {kChannelStealth, 33, "Stealth", ""},
    {kChannelPhysical, 34, "Physical", ""},
    {kChannelMagic, 35, "Magic", ""},
    {kChannelSiege, 36, "Siege", ""},
    {kChannelKnockback, 39, "Knockback", ""},
    {kChannelBurn, 40, "Burn", ""},
    {kChannelStun, 41, "Stun", ""},
    {kChannelWeb, 42, "Web", ""},
    {kTumbleChance, 43, "TumbleChance (0-1)", "Tumble Chance if Knockback occurs"},
    {kFallOff, 44, "FallOff (0-1)", "Percentage damage is reduced for each target struck"},
    {kChannelGib, 45, "Gib", ""},
    {kChannelPoison, 46, "Poison", ""},
    {kChannelSubdue, 47, "Subdue", "Amount of subdue damage done"},
};
// The same rows in the editor's order.
constexpr int32_t kValueEditorOrder[] = {3, 0, 2, 4, 1, 5, 6, 7, 13, 8, 9, 12, 10, 11, 14};

// The resists' rows in stored order.
constexpr ChannelRow kResistRows[] = {
    {kChannelFire, 30, "Fire (0-1)", ""},         {kChannelLightning, 32, "Lightning (0-1)", ""},
    {kChannelStealth, 33, "Stealth (0-1)", ""},   {kChannelPhysical, 34, "Physical (0-1)", ""},
    {kChannelMagic, 35, "Magic (0-1)", ""},       {kChannelKnockback, 39, "Knockback (0-1)", ""},
    {kChannelBurn, 40, "Burn (0-1)", ""},         {kChannelStun, 41, "Stun (0-1)", ""},
    {kChannelWeb, 42, "Web (0-1)", ""},           {kChannelSiege, 43, "Siege (0-1)", ""},
    {kChannelGib, 44, "Gib (0-1)", ""},           {kChannelPoison, 45, "Poison (0-1)", ""},
    {kChannelSubdue, 46, "Subdue (0-1)", ""},
};
// Physical, Fire, Stealth, Magic, Lightning, Siege, Knockback, Burn, Poison,
// Stun, Web, Gib, Subdue.
constexpr int32_t kResistEditorOrder[] = {3, 0, 2, 4, 1, 9, 5, 6, 11, 7, 8, 10, 12};

// The order in which the computations visit the channels.
constexpr int32_t kComputeOrder[] = {kChannelPhysical, kChannelFire,      kChannelLightning, kChannelStealth,
                                     kChannelMagic,    kChannelSiege,     kChannelKnockback, kChannelBurn,
                                     kChannelPoison,   kChannelWeb,       kChannelStun,      kChannelGib,
                                     kChannelSubdue};

// 0..1,000,000; a NaN becomes 0.
float ClampAmount(float value) { return value > 0.0f ? std::min(value, TDamageValues::kMaxAmount) : 0.0f; }

// lower when value <= lower, upper when value >= upper, else the value.
float ClampSet(float value, float lower, float upper) {
  // A NaN fails both comparisons and is returned as it is; the damage arithmetic later turns it
  // into 0 through ClampAmount.
  if (value <= lower) return lower;
  if (value >= upper) return upper;
  return value;
}

// Serves both the values and the multiplier, which name their members alike. Any channel other
// than the two pseudo-channels is used as an index unchecked.
template <typename T>
float* RowField(T* object, int32_t channel) {
  if (channel == kTumbleChance) return &object->tumbleChance;
  if (channel == kFallOff) return &object->fallOff;
  return &object->channels[channel];
}

// The rows in the editor's order, the channels' sets clamped to
// 0..`upper`, the tumble chance and fall-off stored as given.
template <typename T>
void AnswerChannels(T* object, float upper, TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  // The order lists row positions, not channels: its ninth entry, 13, is the Poison row, which the
  // editor thus shows right after Burn although it is stored near the end.
  for (int32_t index : kValueEditorOrder) {
    const ChannelRow& row = kValueRows[index];
    if (!answer.Declare(row.name, row.description, kPropertyTypeFloat)) continue;
    float* field = RowField(object, row.channel);
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(*field));
    } else {
      const float v = FloatFromPropertyWord(answer.Word());
      *field = row.channel < kDamageChannelCount ? ClampSet(v, 0.0f, upper) : v;
    }
    answer.Answered();
  }
}

}  // namespace

// --- Resists -----------------------------------------------------------------

void TDamageResists::SerializeFields(TEStorageStream* stream) {
  // Siege alone defaults to 1, a full resist that makes the computations skip the channel. Ids
  // belong to their own table: 43 is Siege here but the tumble chance in kValueRows.
  for (const ChannelRow& row : kResistRows)
    stream->SerializeFloatDefault(values[row.channel], row.channel == kChannelSiege ? 1.0f : 0.0f, row.id);
}

void TDamageResists::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t index : kResistEditorOrder) {
    const ChannelRow& row = kResistRows[index];
    if (!answer.Declare(row.name, row.description, kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(values[row.channel]));
    else
      Set(row.channel, FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TDamageResists::Add(const TDamageResists& other) {
  // Capped at 1 with the excess lost, so Subtract does not restore a capped resist: 0.8 plus 0.5
  // is kept as 1, and taking 0.5 off again leaves 0.5.
  for (int32_t i = 0; i < kCount; ++i) values[i] = std::min(values[i] + other.values[i], 1.0f);
}

void TDamageResists::Subtract(const TDamageResists& other) {
  // There is no lower limit. A resist of -0.5 makes the computations multiply the amount by 1.5;
  // the cap matters only when the other resist is negative.
  for (int32_t i = 0; i < kCount; ++i) values[i] = std::min(values[i] - other.values[i], 1.0f);
}

void TDamageResists::Set(int32_t channel, float value) {
  if (channel >= 0 && channel < kCount) values[channel] = value >= 1.0f ? 1.0f : value;
}

// --- Values ------------------------------------------------------------------

void TDamageValues::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  for (const ChannelRow& row : kValueRows) stream->SerializeFloatDefault(*RowField(this, row.channel), 0.0f, row.id);
}

void TDamageValues::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  AnswerChannels(this, kMaxAmount, request, value);
}

void TDamageValues::Clear() {
  for (float& channel : channels) channel = 0.0f;
  tumbleChance = 0.0f;
  fallOff = 0.0f;
}

// Channels can be written directly, so the arithmetic here reads them through this clamp instead
// of relying on the stored number. The index is not checked.
float TDamageValues::Amount(int32_t channel) const { return ClampAmount(channels[channel]); }

void TDamageValues::Add(const TDamageValues& other) {
  // Only channels are clamped. The tumble chance and fall-off are summed as they are, so 0.7 and
  // 0.6 make 1.3.
  for (int32_t i = 0; i < kDamageChannelCount; ++i) channels[i] = ClampAmount(Amount(i) + other.Amount(i));
  tumbleChance += other.tumbleChance;
  fallOff += other.fallOff;
}

void TDamageValues::MultiplyBy(const TDamageMultiplier& multiplier) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) channels[i] = ClampAmount(Amount(i) * multiplier.channels[i]);
  tumbleChance *= multiplier.tumbleChance;
  fallOff *= multiplier.fallOff;
}

void TDamageValues::Subtract(const TDamageValues& other) {
  // A channel stops at 0, so 30 less 50 gives 0, while the tumble chance and fall-off may turn
  // negative.
  for (int32_t i = 0; i < kDamageChannelCount; ++i) channels[i] = ClampAmount(Amount(i) - other.Amount(i));
  tumbleChance -= other.tumbleChance;
  fallOff -= other.fallOff;
}

// Scales the channels only; the tumble chance and fall-off are ratios that stay the same, unlike
// in MultiplyBy.
void TDamageValues::Scale(float factor) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) channels[i] = ClampAmount(Amount(i) * factor);
}

void TDamageValues::ScaleKeepingOne(float factor) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) {
    const float v = Amount(i);
    // Amounts already below 1 are left unscaled, whatever the factor, so an absent channel stays
    // at 0 instead of being lifted to 1.
    if (v < 1.0f) {
      channels[i] = v;
      continue;
    }
    const float scaled = ClampAmount(v * factor);
    // With a factor of 0.1, an amount of 4 would become 0.4 and is kept at 1, while 50 becomes 5.
    channels[i] = scaled < 1.0f ? 1.0f : scaled;
  }
}

void TDamageValues::RaiseCarried(float amount) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) {
    const float v = Amount(i);
    // Only channels already above 0 take the raise: with 5 added, 10 becomes 15 and 0 stays 0. A
    // negative amount can bring a channel down to 0 but not below.
    channels[i] = v > 0.0f ? ClampAmount(v + amount) : 0.0f;
  }
}

void TDamageValues::Set(int32_t channel, float amount) {
  // The two pseudo-channels fall outside the range and are ignored like any other bad index.
  if (channel >= 0 && channel < kDamageChannelCount) channels[channel] = std::clamp(amount, 0.0f, kMaxAmount);
}

bool TDamageValues::HasDamage() const {
  float sum = 0.0f;
  // Effect channels such as knockback and stun count too; a tumble chance alone does not.
  for (int32_t i = 0; i < kDamageChannelCount; ++i) sum += Amount(i);
  return sum > 0.0f;
}

bool TDamageValues::IsFullyResistedBy(const TDamageResists& resists) const {
  // Values without any positive amount also count as fully resisted, since no channel is found
  // that gets through.
  for (int32_t i : kComputeOrder)
    if (Amount(i) > 0.0f && resists.values[i] < 1.0f) return false;
  return true;
}

// --- Multiplier --------------------------------------------------------------

TDamageMultiplier::TDamageMultiplier() {
  // A factor of 1 leaves a channel unchanged in MultiplyBy, so a fresh multiplier has no effect on
  // the channels.
  for (float& channel : channels) channel = 1.0f;
}

void TDamageMultiplier::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  for (const ChannelRow& row : kValueRows) stream->SerializeFloatDefault(*RowField(this, row.channel), 1.0f, row.id);
}

void TDamageMultiplier::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  // Edited channel factors are limited to 0..10, whereas damage values go up to kMaxAmount.
  AnswerChannels(this, 10.0f, request, value);
}

// --- Records -----------------------------------------------------------------

void InitDamageEvent(TDamageEvent* event) {
  if (!event) return;
  event->includeSource = 0;
  event->damage.Clear();
  event->noDamage = 0;
  event->attackingSide = nullptr;
  event->sparedGroupId = -1;
  event->victimFilter = nullptr;
  event->filterData = nullptr;
  event->driveBack = 0.0f;
  event->flagged = 0;
  event->sourceObject = nullptr;
  for (TERef& entity : event->entities) entity = nullptr;
  event->count = 0;
  event->stage = 0;
  event->canCollapse = 0;
  event->manaPerMaxHealth = 0.0f;
  event->targetMultimedia = nullptr;
  event->infernal = 0;
  event->airborneKnockback = 0;
  event->effects = nullptr;
  event->impactMedia = nullptr;
  // Fills in the source, victim and hit geometry, which the lines above leave out.
  ResetDamageEvent(event);
}

// Clears only what belongs to a single hit. The damage, filters, entities and media stay, so a
// prepared event can be used for another hit.
void ResetDamageEvent(TDamageEvent* event) {
  if (!event) return;
  event->source = nullptr;
  event->victim = nullptr;
  // Infinity marks a position or direction as not given, because zero coordinates could be a real
  // point in the world.
  const float unset = __builtin_huge_valf();
  event->hitPoint = {unset, unset, unset};
  event->hitDirection = {unset, unset, unset};
}

// Drops the links listed here and nothing else. Numbers, flags and the remaining pointers keep
// their old contents, so InitDamageEvent has to run before the event is used again.
void DestroyDamageEvent(TDamageEvent* event) {
  if (!event) return;
  event->source = nullptr;
  event->victim = nullptr;
  event->attackingSide = nullptr;
  event->targetMultimedia = nullptr;
  for (TERef& entity : event->entities) entity = nullptr;
}

void ConstructDamageRecord(TDamageRecord* record) {
  if (!record) return;
  record->sourceValues.Clear();
  const float unset = __builtin_huge_valf();
  record->hitOrigin = {unset, unset, unset};
  for (int32_t& word : record->hitData) word = 0;
  record->flaggedHit = 0;
  record->event = nullptr;
  // Sets the remaining members. Those set above are the ones ClearDamageRecord leaves alone, so
  // the source values, hit origin, hit data and event outlive each computation.
  ClearDamageRecord(record);
}

void ClearDamageRecord(TDamageRecord* record) {
  if (!record) return;
  record->sourceKind = 0;
  for (float& channel : record->channels) channel = 0.0f;
  record->tumbleChance = 0.0f;
  record->amount = 0.0f;
  record->sum = 0.0f;
  record->dealt = 0.0f;
  record->overkill = 0.0f;
  record->immune = 0;
  record->projectile = nullptr;
  record->area = nullptr;
  record->componentAmount = nullptr;
  record->attacker = nullptr;
  record->victim = nullptr;
  record->killed = 0;
}

void AssignDamageRecord(TDamageRecord* target, const TDamageRecord& source) {
  if (target && target != &source) *target = source;
}

int32_t CopyDamageRecordWithVictim(const TDamageRecord* source, TDamageRecord* target, TKZEntity* victim) {
  if (!source || !victim || !target) return -1;
  ClearDamageRecord(target);
  AssignDamageRecord(target, *source);
  // Written after the copy, which would otherwise overwrite it with the source's victim. When any
  // argument is null the target is left untouched.
  target->victim = victim;
  return 0;
}

void InitHitValues(THitValues* hit) {
  if (!hit) return;
  ResetHitValues(hit);
}

void ResetHitValues(THitValues* hit) {
  if (!hit) return;
  hit->values.Clear();
  const float unset = __builtin_huge_valf();
  hit->hitPoint = {unset, unset, unset};
  for (int32_t& word : hit->words) word = 0;
}

void InitKillDescription(TKillDescription* kill) { ResetKillDescription(kill); }

void ResetKillDescription(TKillDescription* kill) {
  if (!kill) return;
  kill->reference = nullptr;
  // Split off so that the killer and the words can be cleared alone while the reference and flag
  // are kept.
  ClearKillDescriptionBlock(kill);
  kill->flag = 0;
}

void ClearKillDescriptionBlock(TKillDescription* kill) {
  if (!kill) return;
  kill->killer = nullptr;
  for (int32_t& word : kill->words) word = 0;
}

void InitProjectileHit(TProjectileHitRecord* hit) { ResetProjectileHit(hit); }

void ResetProjectileHit(TProjectileHitRecord* hit) {
  if (!hit) return;
  hit->shooter = nullptr;
  hit->victim = nullptr;
  hit->source = nullptr;
  hit->effects = nullptr;
  hit->result = nullptr;
  const float unset = __builtin_huge_valf();
  hit->position = {unset, unset, unset};
  // The direction starts as a zero vector, not as the infinity that marks the position as unset.
  hit->direction = {0.0f, 0.0f, 0.0f};
  hit->values.Clear();
  hit->immunityFlag = 0;
  hit->carryVictim = 0;
}

// --- Computation -------------------------------------------------------------

TCombatSettings& GetCombatSettings() {
  // One instance, built on the first call and handed out by reference, so a change made by any
  // caller affects all later noise rolls.
  static TCombatSettings settings;
  return settings;
}

// Turns an even random number u into a factor within 1 - s and 1 + s, where values near 1 are the
// most likely (a triangular distribution). For s = 0.1, u = 0.125 gives t = 0.25, a root of 0.5, e
// = -0.05 and a factor of 0.95; u = 0.5 gives exactly 1.
float DamageNoiseFactor(float u, float s) {
  u = std::clamp(u, 0.0f, 1.0f);
  float e = 0.0f;
  if (u <= 0.5f) {
    const float t = 2.0f * u;
    if (t > 0.0f) e = (std::sqrt(t) - 1.0f) * s;
  } else {
    const float t = 2.0f - 2.0f * u;
    if (t > 0.0f) e = (1.0f - std::sqrt(t)) * s;
  }
  e = std::max(e, -s);
  return e > s ? 1.0f + s : 1.0f + e;
}

float RollDamageNoise() {
  // Dividing by 2^31 brings a non-negative 31-bit number into 0..1; DamageNoiseFactor clamps
  // anything outside. A setting of 10 percent becomes s = 0.1.
  const float u = static_cast<float>(RandomInt()) / 2147483648.0f;
  return DamageNoiseFactor(u, GetCombatSettings().damageNoisePercent * 0.01f);
}

void ComputeDamage(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                   float multiplier) {
  if (!record) return;
  // Also wipes the source kind, attacker, victim and killed flag, so callers have to fill these in
  // after the computation.
  ClearDamageRecord(record);
  bool passed = false;
  for (int32_t i : kComputeOrder) {
    const float v = values.Amount(i);
    const float resist = resists.values[i];
    // The tests are negated so that a NaN resist skips the channel as a full one does.
    if (!(v > 0.0f) || !(resist < 1.0f)) continue;
    // An amount of 50 against a resist of 0.25 with multiplier 2 gives 2 * (50 * 0.75) = 75.
    const float amount = multiplier * (v * (1.0f - resist));
    record->channels[i] = amount;
    // The amount adds up only the channels before kFirstEffectChannel; the sum takes in every
    // channel that passed.
    if (i < kFirstEffectChannel) record->amount += amount;
    record->sum += amount;
    passed = true;
  }
  record->tumbleChance = values.tumbleChance;
  // Also set when the values carried no damage at all, not just when resists stopped it.
  if (!passed) record->immune = 1;
}

void ComputeDamageWithNoise(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                            float multiplier, bool noise) {
  if (!record) return;
  // Saved around the clearing, which would set it to 0; ComputeDamage does not keep it.
  const int32_t kind = record->sourceKind;
  ClearDamageRecord(record);
  record->sourceKind = kind;
  if (values.IsFullyResistedBy(resists)) {
    record->immune = 1;
    // Leaves with the tumble chance still 0, whereas ComputeDamage copies it even for an immune
    // victim.
    return;
  }
  // Rolled once per call, so all channels of a hit vary together.
  const float c = noise ? RollDamageNoise() : 1.0f;
  bool reachedOne = false;
  float firstSmall = 0.0f;
  for (int32_t i : kComputeOrder) {
    const float resist = resists.values[i];
    if (!(resist < 1.0f)) continue;
    const float v = values.Amount(i);
    // Noise can only lower an amount. For 100, a factor of 1.1 gives 100 - 10 = 90, while 0.9
    // gives 110 and is held at 100. A factor of 2 or more leaves nothing, and the channel is then
    // skipped.
    const float noisy = std::min(v, v - v * (c - 1.0f));
    if (!(noisy > 0.0f)) continue;
    const float amount = multiplier * (noisy * (1.0f - resist));
    record->channels[i] = amount;
    if (i < kFirstEffectChannel) record->amount += amount;
    record->sum += amount;
    if (amount >= 1.0f)
      reachedOne = true;
    else if (firstSmall == 0.0f && amount != 0.0f)
      firstSmall = amount;
  }
  // Lifts a weak hit when no single channel reached 1. A lone damage channel at 0.4 becomes 0.4 +
  // 0.6 = 1; two at 0.4 and 0.3 become 0.7 + 0.6 = 1.3, since only the first small one is taken
  // off. The sum and the channels keep their unlifted numbers.
  if (!reachedOne) record->amount += 1.0f - firstSmall;
  record->tumbleChance = values.tumbleChance;
}
