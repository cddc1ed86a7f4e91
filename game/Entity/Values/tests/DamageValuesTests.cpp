// Damage values, resists and multipliers: stored forms, editor clamps, the
// channel arithmetic and the two damage computations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Entity/Values/Damage.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Writes a float through the property interface and reads it back by the same name, so the result
// is what the setter stored, after any clamp. A refused name fails the EXPECT but does not stop
// the helper.
float SetAndGet(TEObject* object, const char* name, float v) {
  EXPECT_TRUE(SetObjectProperty(object, name, PropertyWordFromFloat(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(object, name, &word);
  return FloatFromPropertyWord(word);
}

std::vector<std::string> PropertyNames(TEObject* object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  return names;
}

// --- Stored forms ------------------------------------------------------------

TEST(DamageStoredForms, ValuesResistsAndMultiplierPinTheirIdsOrderAndDefaults) {
  TDamageValues values;
  TDamageResists resists;
  TDamageMultiplier multiplier;
  // A field equal to its default is left out of the archive. The defaults are therefore part of
  // the stored form: with another default, a chunk that omits the field would read back as a
  // different value.
  const auto empty = ArchiveChunk().Bytes();
  EXPECT_EQ(WriteArchive(values), empty) << "every value at its default 0";
  EXPECT_EQ(WriteArchive(resists), empty) << "Siege 1 is the resists' default";
  EXPECT_EQ(WriteArchive(multiplier), empty) << "every factor at its default 1";

  // Every field set to a distinct value shows the stored order and ids.
  for (int32_t i = 0; i < kDamageChannelCount; ++i) {
    values.channels[i] = 100.0f + i;
    resists.values[i] = 0.5f + 0.01f * i;
    multiplier.channels[i] = 2.0f + i;
  }
  values.tumbleChance = 0.25f;
  values.fallOff = 0.75f;
  multiplier.tumbleChance = 3.0f;
  multiplier.fallOff = 4.0f;
  // Values and multipliers share this id table and differ only in the base, 100 against 2. The ids
  // have gaps, and tumble chance and fall-off sit between Web and Gib, so ids do not follow the
  // channel index.
  const auto valueChunk = [](float base, float tumble, float fall) {
    const auto at = [base](int32_t channel) { return base + static_cast<float>(channel); };
    return ArchiveChunk()
        .Float(30, at(kChannelFire))
        .Float(32, at(kChannelLightning))
        .Float(33, at(kChannelStealth))
        .Float(34, at(kChannelPhysical))
        .Float(35, at(kChannelMagic))
        .Float(36, at(kChannelSiege))
        .Float(39, at(kChannelKnockback))
        .Float(40, at(kChannelBurn))
        .Float(41, at(kChannelStun))
        .Float(42, at(kChannelWeb))
        .Float(43, tumble)
        .Float(44, fall)
        .Float(45, at(kChannelGib))
        .Float(46, at(kChannelPoison))
        .Float(47, at(kChannelSubdue))
        .Bytes();
  };
  EXPECT_EQ(WriteArchive(values), valueChunk(100.0f, 0.25f, 0.75f));
  EXPECT_EQ(WriteArchive(multiplier), valueChunk(2.0f, 3.0f, 4.0f));
  const auto r = [](int32_t channel) { return 0.5f + 0.01f * static_cast<float>(channel); };
  // Resists have their own numbering: 43 is Siege here but the tumble chance in the table above,
  // and 44 is Gib instead of the fall-off. Sharing one table would load amounts into the wrong
  // fields.
  const auto resistChunk = ArchiveChunk()
                               .Float(30, r(kChannelFire))
                               .Float(32, r(kChannelLightning))
                               .Float(33, r(kChannelStealth))
                               .Float(34, r(kChannelPhysical))
                               .Float(35, r(kChannelMagic))
                               .Float(39, r(kChannelKnockback))
                               .Float(40, r(kChannelBurn))
                               .Float(41, r(kChannelStun))
                               .Float(42, r(kChannelWeb))
                               .Float(43, r(kChannelSiege))
                               .Float(44, r(kChannelGib))
                               .Float(45, r(kChannelPoison))
                               .Float(46, r(kChannelSubdue))
                               .Bytes();
  EXPECT_EQ(WriteArchive(resists), resistChunk);

  // Reading restores what was written, a new multiplier keeps its ones.
  TDamageValues readValues;
  ASSERT_TRUE(ReadArchive(readValues, valueChunk(100.0f, 0.25f, 0.75f)));
  EXPECT_EQ(WriteArchive(readValues), valueChunk(100.0f, 0.25f, 0.75f));
  TDamageMultiplier readMultiplier;
  // Only Stun is in this chunk. Reading must leave absent fields as the constructor set them; a
  // reader that zeroed the object first would turn omitted factors into ones that remove all
  // damage.
  ASSERT_TRUE(ReadArchive(readMultiplier, ArchiveChunk().Float(41, 0.5f).Bytes()));
  EXPECT_EQ(readMultiplier.channels[kChannelStun], 0.5f);
  EXPECT_EQ(readMultiplier.channels[kChannelFire], 1.0f);
  EXPECT_EQ(readMultiplier.fallOff, 1.0f);
  TDamageResists readResists;
  ASSERT_TRUE(ReadArchive(readResists, ArchiveChunk().Float(34, 0.25f).Bytes()));
  EXPECT_EQ(readResists.values[kChannelSiege], 1.0f);
  EXPECT_EQ(readResists.values[kChannelPhysical], 0.25f);
}

TEST(DamageStoredForms, StoredValuesAreRestoredUnchangedAndComputedAsClamped) {
  // A pack may hold a NaN or an amount past the limit: kept as stored,
  // treated as 0 and 1,000,000 by every computation.
  TDamageValues values;
  // Physical stands before Fire in this chunk although writing puts id 30 first, and both are
  // read: fields are found by id, not by position.
  ASSERT_TRUE(ReadArchive(values, ArchiveChunk().Float(34, kNaN).Float(30, 5000000.0f).Bytes()));
  EXPECT_TRUE(std::isnan(values.channels[kChannelPhysical]));
  EXPECT_EQ(values.channels[kChannelFire], 5000000.0f);
  TDamageRecord record;
  ComputeDamage(&record, TDamageResists{}, values, 1.0f);
  EXPECT_EQ(record.channels[kChannelPhysical], 0.0f);
  EXPECT_EQ(record.channels[kChannelFire], 1000000.0f);
  // The channels add up as 0 + 1,000,000. Had the NaN reached the sum, the whole amount would be
  // NaN.
  EXPECT_EQ(record.amount, 1000000.0f);
  ComputeDamageWithNoise(&record, TDamageResists{}, values, 1.0f, false);
  EXPECT_EQ(record.amount, 1000000.0f);
  EXPECT_EQ(record.sum, 1000000.0f);
  TDamageValues sum;
  sum.Add(values);
  EXPECT_EQ(sum.channels[kChannelPhysical], 0.0f);
  EXPECT_EQ(sum.channels[kChannelFire], 1000000.0f);
  EXPECT_TRUE(values.HasDamage());
}

// --- Editor properties -------------------------------------------------------

TEST(DamageProperties, SetsClampByClassAndListInEditorOrder) {
  TDamageValues values;
  TDamageResists resists;
  TDamageMultiplier multiplier;
  struct Case {
    TEObject* object;
    const char* name;
    float set, stored;
  };
  // Channel amounts are held to 0..1,000,000 and multiplier factors to 0..10. A resist has only
  // the upper bound 1, so -2 is kept, and the tumble chance and fall-off take -5, 7 and 50 as
  // given in spite of the (0-1) in their property names.
  const Case cases[] = {
      {&values, "Physical", -5.0f, 0.0f},
      {&values, "Physical", 2000000.0f, 1000000.0f},
      {&values, "Subdue", 12.5f, 12.5f},
      {&values, "FallOff (0-1)", -5.0f, -5.0f},
      {&values, "TumbleChance (0-1)", 7.0f, 7.0f},
      {&multiplier, "Fire", 50.0f, 10.0f},
      {&multiplier, "Fire", -1.0f, 0.0f},
      {&multiplier, "FallOff (0-1)", 50.0f, 50.0f},
      {&resists, "Fire (0-1)", 3.0f, 1.0f},
      {&resists, "Siege (0-1)", -2.0f, -2.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(SetAndGet(c.object, c.name, c.set), c.stored) << c.name << " " << c.set;
  EXPECT_FALSE(SetObjectProperty(&values, "physical", 0)) << "names compare exactly";
  // The lower bound itself is stored as the bound: -0 becomes 0, as the
  // editor shows it.
  EXPECT_FALSE(std::signbit(SetAndGet(&values, "Physical", -0.0f)));
  // Since -0.0f == 0.0f is true, only the sign bit shows whether the bound replaced the value. A
  // clamp that tests for less than the bound would let -0 through.
  EXPECT_FALSE(std::signbit(SetAndGet(&multiplier, "Fire", -0.0f)));

  // The editor order is separate from the stored order: Physical comes first here but has id 34,
  // after Fire at 30. Subdue stands last, and the multiplier must list the very same names.
  const std::vector<std::string> valueOrder = {"Physical", "Fire",      "Stealth", "Magic", "Lightning",
                                               "Siege",    "Knockback", "Burn",    "Poison", "Stun",
                                               "Web",      "Gib",       "TumbleChance (0-1)", "FallOff (0-1)",
                                               "Subdue"};
  EXPECT_EQ(PropertyNames(&values), valueOrder);
  EXPECT_EQ(PropertyNames(&multiplier), valueOrder);
  const std::vector<std::string> resistOrder = {
      "Physical (0-1)", "Fire (0-1)", "Stealth (0-1)", "Magic (0-1)", "Lightning (0-1)",
      "Siege (0-1)",    "Knockback (0-1)", "Burn (0-1)", "Poison (0-1)", "Stun (0-1)",
      "Web (0-1)",      "Gib (0-1)", "Subdue (0-1)"};
  EXPECT_EQ(PropertyNames(&resists), resistOrder);
}

// --- Arithmetic --------------------------------------------------------------

TEST(DamageValues, ScaleAndRaiseCarriedClampEveryChannel) {
  struct Case {
    float start, factor, amount;
    float scaled, added;  // after Scale(factor); after RaiseCarried(amount) on the start
  };
  // In the third row 900,000 * 2 = 1,800,000 and 900,000 + 200,000 = 1,100,000 both end at the
  // cap. In the second both operations give -10, stored as 0. A NaN operand gives 0, not NaN.
  const Case cases[] = {
      {10.0f, 2.5f, 5.0f, 25.0f, 15.0f},
      {10.0f, -1.0f, -20.0f, 0.0f, 0.0f},
      {900000.0f, 2.0f, 200000.0f, 1000000.0f, 1000000.0f},
      {0.0f, 3.0f, 5.0f, 0.0f, 0.0f},  // a channel without damage gains nothing
      {10.0f, kNaN, kNaN, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 1000 + c.factor);
    TDamageValues scaled;
    for (float& channel : scaled.channels) channel = c.start;
    scaled.tumbleChance = 0.5f;
    scaled.fallOff = 0.25f;
    TDamageValues added = scaled;
    scaled.Scale(c.factor);
    added.RaiseCarried(c.amount);
    for (int32_t i = 0; i < kDamageChannelCount; ++i) {
      EXPECT_EQ(scaled.channels[i], c.scaled) << i;
      EXPECT_EQ(added.channels[i], c.added) << i;
    }
    EXPECT_EQ(scaled.tumbleChance, 0.5f);
    EXPECT_EQ(scaled.fallOff, 0.25f);
  }
}

TEST(DamageValues, ChannelOperationsFollowTheirRules) {
  TDamageValues v;
  v.channels[kChannelPhysical] = 5.0f;
  v.channels[kChannelFire] = 20.0f;
  v.channels[kChannelMagic] = 0.5f;
  // The result is held at 1 only for a channel that was not below 1 before: 5 * 0.1 = 0.5 becomes
  // 1, 20 * 0.1 = 2 stands, and 0.5 is neither scaled nor raised.
  v.ScaleKeepingOne(0.1f);
  EXPECT_EQ(v.channels[kChannelPhysical], 1.0f);
  EXPECT_EQ(v.channels[kChannelFire], 2.0f);
  EXPECT_EQ(v.channels[kChannelMagic], 0.5f);

  TDamageValues carried;
  carried.channels[kChannelPhysical] = 2.0f;
  carried.RaiseCarried(3.0f);
  EXPECT_EQ(carried.channels[kChannelPhysical], 5.0f);
  EXPECT_EQ(carried.channels[kChannelFire], 0.0f);

  // Subtract leaves no negative channel; the tumble chance and fall-off
  // follow without a clamp; resists may go negative.
  TDamageValues a, b;
  a.channels[kChannelPhysical] = 3.0f;
  b.channels[kChannelPhysical] = 10.0f;
  b.tumbleChance = 0.5f;
  b.fallOff = 0.25f;
  a.Subtract(b);
  EXPECT_EQ(a.channels[kChannelPhysical], 0.0f);
  EXPECT_EQ(a.tumbleChance, -0.5f);
  EXPECT_EQ(a.fallOff, -0.25f);
  TDamageResists ra, rb;
  rb.values[kChannelFire] = 0.75f;
  ra.Subtract(rb);
  EXPECT_EQ(ra.values[kChannelFire], -0.75f);
  rb.values[kChannelFire] = 0.9f;
  // The argument is the object itself, so Add must not read a channel again after changing it. 0.9
  // + 0.9 = 1.8 is cut to 1.
  rb.Add(rb);
  EXPECT_EQ(rb.values[kChannelFire], 1.0f);
  // Every resist channel subtracts, down from the first; a negative one
  // raises a resist no higher than 1.
  TDamageResists every, quarter;
  for (float& r : quarter.values) r = 0.25f;
  quarter.values[kChannelPhysical] = -0.5f;
  // A new resist is 0 except Siege at 1, which gives 0 + 0.5 for Physical, 1 - 0.25 for Siege and
  // 0 - 0.25 for Subdue.
  every.Subtract(quarter);
  EXPECT_EQ(every.values[kChannelPhysical], 0.5f);
  EXPECT_EQ(every.values[kChannelSiege], 0.75f);
  EXPECT_EQ(every.values[kChannelSubdue], -0.25f);
  every.values[kChannelPhysical] = 0.75f;
  every.Subtract(quarter);
  EXPECT_EQ(every.values[kChannelPhysical], 1.0f);

  // Adding values adds the tumble chance and the fall-off unclamped.
  TDamageValues sum, more;
  sum.tumbleChance = 0.25f;
  sum.fallOff = -1.0f;
  more.tumbleChance = 0.5f;
  more.fallOff = 3.0f;
  more.channels[kChannelPhysical] = 2.0f;
  sum.Add(more);
  EXPECT_EQ(sum.tumbleChance, 0.75f);
  EXPECT_EQ(sum.fallOff, 2.0f);
  EXPECT_EQ(sum.channels[kChannelPhysical], 2.0f);

  TDamageMultiplier m;
  m.channels[kChannelPhysical] = 4.0f;
  m.tumbleChance = 3.0f;
  TDamageValues multiplied;
  multiplied.channels[kChannelPhysical] = 300000.0f;
  multiplied.channels[kChannelFire] = 2.0f;
  multiplied.tumbleChance = 0.5f;
  // Physical gives 300,000 * 4 = 1,200,000 and is capped; Fire keeps its 2 through the default
  // factor 1. Unlike Scale, MultiplyBy also changes the tumble chance: 0.5 * 3 = 1.5, not held to
  // 1.
  multiplied.MultiplyBy(m);
  EXPECT_EQ(multiplied.channels[kChannelPhysical], 1000000.0f);
  EXPECT_EQ(multiplied.channels[kChannelFire], 2.0f);
  EXPECT_EQ(multiplied.tumbleChance, 1.5f);

  // The setters clamp, unlike a direct write to channels: -3 is stored as 0 and 30,000,000 as
  // 1,000,000.
  multiplied.SetGib(-3.0f);
  multiplied.SetWeb(3e7f);
  EXPECT_EQ(multiplied.channels[kChannelGib], 0.0f);
  EXPECT_EQ(multiplied.channels[kChannelWeb], 1000000.0f);
  multiplied.Clear();
  EXPECT_FALSE(multiplied.HasDamage());
  EXPECT_EQ(multiplied.tumbleChance, 0.0f);
}

TEST(DamageValues, FullResistance) {
  TDamageResists fresh;
  for (int32_t i = 0; i < kDamageChannelCount; ++i)
    EXPECT_EQ(fresh.values[i], i == kChannelSiege ? 1.0f : 0.0f) << "a new resist ignores siege only";
  TDamageValues none;
  // With no damage in any channel the answer is true whatever the resists are, so a true result
  // alone does not mean that a hit was blocked.
  EXPECT_TRUE(none.IsFullyResistedBy(fresh));
  TDamageValues siege;
  siege.SetSiege(50.0f);
  EXPECT_TRUE(siege.IsFullyResistedBy(fresh));
  TDamageValues fire;
  fire.SetFire(10.0f);
  TDamageResists high;
  high.SetFire(0.99f);
  EXPECT_FALSE(fire.IsFullyResistedBy(high));
  high.SetFire(1.0f);
  EXPECT_TRUE(fire.IsFullyResistedBy(high));
}

// --- Computations ------------------------------------------------------------

TEST(DamageComputation, NoiselessAmountsAndTheOneRule) {
  struct Case {
    float physical, knockback;
    float life, total;
  };
  // The amount leaves out the knock-back, the sum counts it. The one rule lifts only the amount,
  // by 1 minus the first small value: row one goes from 0.5 to 1 while its sum stays 0.5, and the
  // last row gets 0 + (1 - 0.5) = 0.5 from a knock-back alone. In row three the knock-back of 2
  // switches the rule off.
  const Case cases[] = {
      {0.5f, 0.0f, 1.0f, 0.5f},   // 0.5 plus 1 - 0.5
      {3.0f, 0.0f, 3.0f, 3.0f},
      {0.25f, 2.0f, 0.25f, 2.25f},  // the knock-back reached 1
      {0.0f, 0.5f, 0.5f, 0.5f},  // the first small amount may be an effect channel
  };
  for (const Case& c : cases) {
    TDamageValues v;
    v.SetPhysical(c.physical);
    v.SetKnockback(c.knockback);
    TDamageRecord record;
    // Set beforehand because this computation keeps the kind, where ComputeDamage resets it to 0.
    record.sourceKind = 4;
    ComputeDamageWithNoise(&record, TDamageResists{}, v, 1.0f, false);
    EXPECT_EQ(record.amount, c.life) << c.physical << " " << c.knockback;
    EXPECT_EQ(record.sum, c.total);
    EXPECT_EQ(record.sourceKind, 4) << "the kind is kept";
    EXPECT_EQ(record.immune, 0);
  }
  TDamageResists immune;
  immune.SetPhysical(1.0f);
  TDamageValues v;
  v.SetPhysical(10.0f);
  TDamageRecord record;
  // A blocked channel must not count as a small amount: the one rule would otherwise turn full
  // immunity into 1 point of damage.
  ComputeDamageWithNoise(&record, immune, v, 1.0f, false);
  EXPECT_EQ(record.immune, 1);
  EXPECT_EQ(record.amount, 0.0f);
}

TEST(DamageComputation, PlainComputationHasNoOneRuleAndFlagsWhenNothingPassed) {
  TDamageValues v;
  v.SetPhysical(10.0f);
  v.SetFire(4.0f);
  v.SetKnockback(0.5f);
  v.tumbleChance = 0.3f;
  TDamageResists resists;
  resists.SetFire(1.0f);
  resists.SetPhysical(0.5f);
  TDamageRecord record;
  record.sourceKind = 3;
  // Each channel is value * factor * (1 - resist): Physical 10 * 2 * 0.5 = 10, Fire 4 * 2 * 0 = 0,
  // knock-back 0.5 * 2 * 1 = 1. The tumble chance is copied without the factor, and one blocked
  // channel does not set the immune flag.
  ComputeDamage(&record, resists, v, 2.0f);
  EXPECT_EQ(record.sourceKind, 0) << "cleared";
  EXPECT_EQ(record.channels[kChannelFire], 0.0f) << "a resist of 1 leaves its channel 0";
  EXPECT_EQ(record.channels[kChannelPhysical], 10.0f);
  EXPECT_EQ(record.amount, 10.0f);
  EXPECT_EQ(record.sum, 11.0f);
  EXPECT_EQ(record.tumbleChance, 0.3f);
  EXPECT_EQ(record.immune, 0);
  TDamageValues small;
  small.SetPhysical(0.5f);
  ComputeDamage(&record, TDamageResists{}, small, 1.0f);
  EXPECT_EQ(record.amount, 0.5f) << "no raise to 1";
  resists.SetPhysical(1.0f);
  resists.SetKnockback(1.0f);
  // Fire was already at 1, so now every channel that carries damage is blocked.
  ComputeDamage(&record, resists, v, 2.0f);
  EXPECT_EQ(record.immune, 1) << "all blocked";
  EXPECT_EQ(record.sum, 0.0f);
}

TEST(DamageComputation, NoiseFactorIsTriangularAroundOne) {
  struct Case {
    float u, factor;
  };
  // The factors fit an inverse triangular distribution of half-width 0.1: u = 0.125 gives
  // sqrt(0.25) - 1 = -0.5 of the width, hence 0.95, and 0.875 mirrors it to 1.05. Just under 1
  // gives nearly 1.1, but 0, 1 and -3 return 1, which is no noise.
  for (const Case& c : {Case{0.0f, 1.0f}, Case{0.125f, 0.95f}, Case{0.5f, 1.0f}, Case{0.875f, 1.05f},
                        Case{1.0f, 1.0f}, Case{-3.0f, 1.0f}, Case{0.999999f, 1.1f}})
    EXPECT_NEAR(DamageNoiseFactor(c.u, 0.1f), c.factor, 0.002f) << c.u;
  // Noise only ever lowers a value.
  TDamageValues v;
  v.SetPhysical(100.0f);
  // The factor itself can reach 1.1, yet the result must not exceed the noiseless 100. The lower
  // end is 100 * 0.9 = 90, with a margin for rounding. The draws are not scripted, so only the
  // bounds are checked.
  for (int32_t i = 0; i < 50; ++i) {
    TDamageRecord record;
    ComputeDamageWithNoise(&record, TDamageResists{}, v, 1.0f, true);
    EXPECT_LE(record.amount, 100.0f);
    EXPECT_GE(record.amount, 90.0f - 0.001f);
  }
}

// --- Records -----------------------------------------------------------------

TEST(DamageRecords, ClearAssignCopyAndInit) {
  TDamageRecord source;
  source.sourceKind = 2;
  source.channels[kChannelFire] = 3.0f;
  source.amount = 3.0f;
  source.sourceValues.SetFire(9.0f);
  source.killed = 1;
  TDamageRecord target;
  EXPECT_EQ(CopyDamageRecordWithVictim(nullptr, &target, nullptr), -1);
  EXPECT_EQ(CopyDamageRecordWithVictim(&source, &target, nullptr), -1);
  TERef victim;
  // Adopt takes the raw pointer and no delete follows, so this reference keeps the entity for the
  // checks below.
  victim.Adopt(new TKZEntity);
  EXPECT_EQ(CopyDamageRecordWithVictim(&source, &target, victim.As<TKZEntity>()), 0);
  EXPECT_EQ(target.victim.Get(), victim.Get());
  EXPECT_EQ(target.channels[kChannelFire], 3.0f);
  TDamageRecord copy;
  // The three calls differ in sourceValues: AssignDamageRecord copies them, ClearDamageRecord
  // leaves them as they are and ConstructDamageRecord empties them. A record that was only cleared
  // still carries the values of its former source.
  AssignDamageRecord(&copy, source);
  EXPECT_EQ(copy.channels[kChannelFire], 3.0f);
  EXPECT_EQ(copy.sourceValues.channels[kChannelFire], 9.0f);
  ClearDamageRecord(&copy);
  EXPECT_EQ(copy.sourceKind, 0);
  EXPECT_EQ(copy.amount, 0.0f);
  EXPECT_EQ(copy.killed, 0);
  EXPECT_EQ(copy.sourceValues.channels[kChannelFire], 9.0f) << "the source values are not touched";
  ConstructDamageRecord(&copy);
  EXPECT_EQ(copy.sourceValues.channels[kChannelFire], 0.0f);
  EXPECT_EQ(copy.hitOrigin.x, std::numeric_limits<float>::infinity());

  TDamageEvent event;
  event.damage.SetPhysical(4.0f);
  event.count = 3;
  event.canCollapse = 1;
  event.sparedGroupId = 5;
  event.manaPerMaxHealth = 2.0f;
  event.infernal = 1;
  event.airborneKnockback = 1;
  // Both pointers lead into the event itself, so InitDamageEvent may only forget them: freeing
  // them would hit memory that was never allocated on its own.
  event.effects = &event.damage;
  event.impactMedia = &event.damage;
  event.targetMultimedia = victim.Get();
  InitDamageEvent(&event);
  EXPECT_FALSE(event.damage.HasDamage());
  EXPECT_EQ(event.count, 0);
  EXPECT_EQ(event.canCollapse, 0);
  // The reset value is -1, so filling the event with zero bytes would not be a proper reset.
  EXPECT_EQ(event.sparedGroupId, -1);
  EXPECT_EQ(event.manaPerMaxHealth, 0.0f);
  EXPECT_EQ(event.infernal, 0);
  EXPECT_EQ(event.airborneKnockback, 0);
  EXPECT_EQ(event.effects, nullptr);
  EXPECT_EQ(event.impactMedia, nullptr);
  EXPECT_FALSE(event.targetMultimedia);
  EXPECT_EQ(event.hitPoint.y, std::numeric_limits<float>::infinity());

  THitValues hit;
  hit.values.SetPhysical(1.0f);
  hit.words[2] = 5;
  ResetHitValues(&hit);
  EXPECT_FALSE(hit.values.HasDamage());
  EXPECT_EQ(hit.words[2], 0);
  TKillDescription kill;
  kill.words[1] = 7;
  kill.flag = 1;
  ResetKillDescription(&kill);
  EXPECT_EQ(kill.words[1], 0);
  EXPECT_EQ(kill.flag, 0);
  TProjectileHitRecord projectile;
  projectile.values.SetFire(2.0f);
  projectile.carryVictim = 1;
  // The position goes to infinity, as in the record and the event, so a test against zero would
  // not recognise an unset one.
  InitProjectileHit(&projectile);
  EXPECT_FALSE(projectile.values.HasDamage());
  EXPECT_EQ(projectile.carryVictim, 0);
  EXPECT_EQ(projectile.position.z, std::numeric_limits<float>::infinity());
}

}  // namespace
