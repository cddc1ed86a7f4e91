/*
 * Works out what a hit does to a target from damage values and resists that share one channel
 * numbering. The values and resists are first combined and limited, then one of the two compute
 * functions hands them to Fill, which writes the result into the caller's record. The two differ
 * only in the factor they pass: one may draw it at random using the shared combat settings, the
 * other uses 1.
 */
#include "game/Entity/Damage.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Storage/EStorageStream.h"

void TDamageResists::SerializeFields(TEStorageStream* stream) {
  // The ids identify the fields in the stream, so changing one cuts that resist off from data
  // already stored. Siege is the exception among the defaults: it is 1, full resistance, unless
  // set otherwise.
  static constexpr struct {
    int32_t channel;
    int32_t id;
  } kFields[] = {{kChannelFire, 30},      {kChannelLightning, 32}, {kChannelStealth, 33}, {kChannelPhysical, 34},
                 {kChannelMagic, 35},     {kChannelKnockback, 39}, {kChannelBurn, 40},    {kChannelStun, 41},
                 {kChannelWeb, 42},       {kChannelSiege, 43},     {kChannelGib, 44},     {kChannelPoison, 45},
                 {kChannelSubdue, 46}};
  for (const auto& field : kFields)
    stream->SerializeFloatDefault(values[field.channel], field.channel == kChannelSiege ? 1.0f : 0.0f, field.id);
}

void TDamageResists::Add(const TDamageResists& other) {
  // Only the upper end is limited. A negative sum stays and raises damage: -0.5 gives a factor of
  // 1.5 in Fill.
  for (int32_t i = 0; i < kCount; ++i) values[i] = std::min(values[i] + other.values[i], 1.0f);
}

void TDamageValues::SetPhysical(float amount) {
  channels[kChannelPhysical] = std::clamp(amount, 0.0f, 1000000.0f);
}

namespace {
// Written so that NaN fails the comparison and becomes 0.
float ClampDamageChannel(float value) { return value > 0.0f ? std::min(value, 1000000.0f) : 0.0f; }
}  // namespace

void TDamageValues::Add(const TDamageValues& other) {
  for (int32_t i = 0; i < kDamageChannelCount; ++i) channels[i] = ClampDamageChannel(channels[i] + other.channels[i]);
}

void TDamageValues::Scale(float factor) {
  for (float& channel : channels) channel = ClampDamageChannel(channel * factor);
}

void TDamageValues::AddToPositive(float amount) {
  for (float& channel : channels)
    if (channel > 0.0f) channel = ClampDamageChannel(channel + amount);
}

// Damage with no positive channel also counts as fully resisted, so Fill marks such a hit immune.
bool TDamageValues::IsFullyResistedBy(const TDamageResists& resists) const {
  for (int32_t i = 0; i < kDamageChannelCount; ++i)
    if (channels[i] > 0.0f && resists.values[i] < 1.0f) return false;
  return true;
}

TCombatSettings& GetCombatSettings() {
  static TCombatSettings settings;
  return settings;
}

// Maps r from 0 to 1 onto 1 - n to 1 + n, with results near 1 the most likely: 0.5 gives 1, and
// 0.125 gives 1 - n / 2. n must not be negative, or the clamp bounds would be reversed.
float DamageNoiseFactor(float r, float n) {
  float e = r <= 0.5f ? (std::sqrt(2.0f * r) - 1.0f) * n : (1.0f - std::sqrt(2.0f - 2.0f * r)) * n;
  e = std::clamp(e, -n, n);
  return 1.0f + e;
}

namespace {

void Fill(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values, float multiplier,
          float factor) {
  // The computed values start over; what describes the hit's source stays.
  for (float& channel : record->channels) channel = 0.0f;
  record->tumbleChance = 0.0f;
  record->amount = 0.0f;
  record->sum = 0.0f;
  record->dealt = 0.0f;
  record->overkill = 0.0f;
  record->immune = 0;
  record->killed = 0;
  if (values.IsFullyResistedBy(resists)) {
    record->immune = 1;
    return;
  }
  for (int32_t i = 0; i < kDamageChannelCount; ++i) {
    const float v = values.channels[i];
    const float resist = resists.values[i];
    if (resist >= 1.0f || !(v > 0.0f)) continue;
    // The min means noise can only lower damage. For v 100, resist 0.25 and multiplier 1, a factor
    // of 1.2 gives 100 * 0.8 * 0.75 = 60, while 0.8 gives 75, the same as no noise.
    const float amount = multiplier * std::min(v, v * (2.0f - factor)) * (1.0f - resist);
    record->channels[i] = amount;
    // Effect channels count towards sum but not towards amount.
    if (i < kFirstEffectChannel) record->amount += amount;
    record->sum += amount;
  }
  record->tumbleChance = values.tumbleChance;
  // Every hit that is not resisted takes at least 1 from the first channel
  // that carries damage, unless some channel already reached 1.
  for (int32_t i = 0; i < kDamageChannelCount; ++i)
    if (record->channels[i] >= 1.0f) return;
  for (int32_t i = 0; i < kDamageChannelCount; ++i) {
    if (record->channels[i] > 0.0f) {
      // Only amount is topped up: a lone fire channel of 0.25 raises it from 0.25 to 1, while the
      // channel and sum keep 0.25.
      record->amount += 1.0f - record->channels[i];
      return;
    }
  }
}

}  // namespace

void ComputeDamageRecord(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                         float multiplier, bool noise) {
  if (!record) return;
  float factor = 1.0f;
  if (noise) {
    const float n = GetCombatSettings().damageNoisePercent * 0.01f;
    // Keeps r below 1, inside the range DamageNoiseFactor expects.
    const float r = std::min(RandomUnit(), 0.99999994f);
    factor = DamageNoiseFactor(r, n);
  }
  Fill(record, resists, values, multiplier, factor);
}

void ComputeDamageRecordPlain(TDamageRecord* record, const TDamageResists& resists, const TDamageValues& values,
                              float multiplier) {
  if (record) Fill(record, resists, values, multiplier, 1.0f);
}
