// The character resource's small records: stored forms pinned against bytes
// built from their field tables, absent fields, set rules, and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "base/Text/EDictionary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using chunkfields::Bytes;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Holds no state of its own; it only gives the tests below a shared suite setup, so each test
// builds its records from scratch.
class CharacterSubRecords : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the registered classes are
  // shared and a test must not depend on registering them afresh.
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

// The resists' stored form with every value at its default: nothing.
Bytes EmptyChunk() { return ArchiveChunk().Bytes(); }

// Every prefix of a valid form is read without harm, and whatever was read
// writes a form that reads back to itself.
template <class T>
void ReadEveryPrefix(const Bytes& bytes) {
  // The bound is inclusive: n = 0 is empty input and n = size() is the whole form, so the uncut
  // bytes are covered as well as the cut ones.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    // A fresh record for each length, so that nothing read from a shorter prefix can hide what
    // this one leaves unset.
    T record;
    // The result is ignored on purpose. A cut form may be refused, but the record must still be in
    // a state that can be written.
    ReadArchive(record, bytes.data(), n);
    const Bytes again = WriteArchive(record);
    T back;
    // Here the read must succeed, because the bytes came from the writer. A failing ASSERT leaves
    // only this helper; the calling test carries on after it.
    ASSERT_TRUE(ReadArchive(back, again)) << "prefix " << n;
    // Comparing bytes instead of fields needs no equality operator on T and covers whatever the
    // record stores.
    EXPECT_EQ(WriteArchive(back), again) << "prefix " << n;
  }
}

}  // namespace

// --- Slippery surface and multiplayer -------------------------------------------

TEST_F(CharacterSubRecords, SlipperySurfaceStoresItsSixFieldsInOrder) {
  TCSlipperyDetachInfo info;
  EXPECT_EQ(WriteArchive(info), EmptyChunk()) << "a new record is all defaults";
  // Values equal to their defaults are not written, so each one set here differs from its default
  // (4 against 3, 11 against 10, 51 against 50, 12 against 10, 2 against 1, 1 against 0). Using a
  // default value would drop its field from the expected bytes.
  info.slipDelay = 4.0f;
  info.initialSlipChance = 11.0f;
  info.maximumSlipChance = 51.0f;
  info.slipChanceIncrement = 12.0f;
  info.incrementInterval = 2.0f;
  info.slowedDownByAttachers = 1;
  const Bytes expected = ArchiveChunk()
                             .Float(30, 4.0f)
                             .Float(31, 11.0f)
                             .Float(32, 51.0f)
                             .Float(33, 12.0f)
                             .Float(34, 2.0f)
                             .Byte(35, 1)
                             .Bytes();
  EXPECT_EQ(WriteArchive(info), expected);
  ReadEveryPrefix<TCSlipperyDetachInfo>(expected);
}

TEST_F(CharacterSubRecords, SlipperySurfaceSetRules) {
  TCSlipperyDetachInfo info;
  // Each row sets a value by property name and gives what the record must hold afterwards. An
  // initial chance of 150 ends as 100 and one of -5 as 0, while a negative time ends as 0.
  const struct {
    const char* name;
    float set;
    float stored;
  } cases[] = {
      {"Initial Slip Chance (%)", 150.0f, 100.0f}, {"Initial Slip Chance (%)", -5.0f, 0.0f},
      {"Maximum Slip Chance (%)", 100.0f, 100.0f}, {"Slip Chance Increment (%)", 42.0f, 42.0f},
      {"Increment Interval (s))", -1.0f, 0.0f},    {"Slippery Delay Time (s)", -3.0f, 0.0f},
  };
  // The rows share one record and run in order, so the last row for a name decides what stays
  // behind for the checks after the loop.
  for (const auto& c : cases) {
    ASSERT_TRUE(props::SetFloat(&info, c.name, c.set)) << c.name;
    EXPECT_EQ(props::GetFloat(&info, c.name), c.stored) << c.name << " set to " << c.set;
  }
  // Names are matched whole, and the real one ends in two parentheses. Changing that text would
  // break any lookup that uses the present name.
  EXPECT_FALSE(props::SetFloat(&info, "Increment Interval (s)", 5.0f)) << "one parenthesis names nothing";
  // The 0 was left by the -1 row above, not by the default of 1, so this shows that the failed set
  // did not store its 5.
  EXPECT_EQ(info.incrementInterval, 0.0f);
}

TEST_F(CharacterSubRecords, MultiplayerLifeOverridesWrite40_41_43_44) {
  TCMultiplayerLifeTrackerOverrides life;
  life.enabled = 1;
  life.maximumHitPoints = 50.0f;
  life.maximumManaPoints = 7.0f;
  // The resists are a record of their own: the fire value becomes field 30 inside chunk 44, not a
  // field of the life record.
  life.resistModifiers.values[kChannelFire] = 0.5f;
  const Bytes expected = ArchiveChunk()
                             .Byte(40, 1)
                             .Float(41, 50.0f)
                             .Float(43, 7.0f)
                             .Chunk(44, ArchiveChunk().Float(30, 0.5f))
                             .Bytes();
  EXPECT_EQ(WriteArchive(life), expected);
  // The floor of 0 belongs to the property set. The direct assignments above bypass it, and the
  // expected bytes were already built, so this change does not affect the prefix check.
  ASSERT_TRUE(props::SetFloat(&life, "Maximum Hit Points", -3.0f));
  EXPECT_EQ(life.maximumHitPoints, 0.0f);
  ReadEveryPrefix<TCMultiplayerLifeTrackerOverrides>(expected);
}

TEST_F(CharacterSubRecords, AnEmptyMultiplayerStatsChunkReadsEverythingOff) {
  TCMultiPlayerStats stats;
  // Set to something other than 0 first, so that the 0 after the read proves that an absent field
  // is overwritten with its default and not left alone.
  stats.scoreValue = 9;
  ASSERT_TRUE(ReadArchive(stats, EmptyChunk()));
  EXPECT_EQ(stats.scoreValue, 0);
  EXPECT_EQ(stats.overrides.life.enabled, 0);
  EXPECT_EQ(stats.overrides.slipperyDetach.enabled, 0);
  const TCSlipperyDetachInfo& info = stats.overrides.slipperyDetach.info;
  // Defaults reach the innermost record even though no chunk for it or its parents is present.
  // They match a new record's values, which is why a new one writes nothing.
  EXPECT_EQ(info.slipDelay, 3.0f);
  EXPECT_EQ(info.initialSlipChance, 10.0f);
  EXPECT_EQ(info.maximumSlipChance, 50.0f);
  EXPECT_EQ(info.slipChanceIncrement, 10.0f);
  EXPECT_EQ(info.incrementInterval, 1.0f);
  EXPECT_EQ(info.slowedDownByAttachers, 0);

  // The nested form: 30 score, 31 overrides {40 life, 41 slippery {40, 41 info}}.
  TCMultiPlayerStats full;
  // Only three values are set, so the form shows the difference between plain values and nested
  // records. A plain value at its default is left out, but a nested record still writes its chunk:
  // life is untouched, yet chunk 40 is there and holds an empty chunk 44.
  full.scoreValue = 25;
  full.overrides.slipperyDetach.enabled = 1;
  full.overrides.slipperyDetach.info.slipDelay = 0.5f;
  const Bytes expected =
      ArchiveChunk()
          .Int(30, 25)
          .Chunk(31, ArchiveChunk()
                         .Chunk(40, ArchiveChunk().Chunk(44, ArchiveChunk()))
                         .Chunk(41, ArchiveChunk().Byte(40, 1).Chunk(41, ArchiveChunk().Float(30, 0.5f))))
          .Bytes();
  EXPECT_EQ(WriteArchive(full), expected);
  ReadEveryPrefix<TCMultiPlayerStats>(expected);
}

// --- Boss --------------------------------------------------------------------------

TEST_F(CharacterSubRecords, ExtraCameraCollidersCountNamedBonesAnywhere) {
  TBossCRExtraCameraColliders colliders;
  // Entries 3 and 17 are named, with unnamed ones before, between and after them, so the count is
  // right only if the whole array is looked at.
  colliders.colliders[3].bone.SetBoneName("Head");
  colliders.colliders[17].bone.SetBoneName("Tail");
  colliders.CountColliders();
  // With a count of 2, a loop that ran to colliderCount would visit entries 0 and 1 and miss both
  // named ones. Code that uses the colliders has to walk all 20 and test each name.
  EXPECT_EQ(colliders.colliderCount, 2) << "a count of entries, not an index bound";

  colliders.colliders[19].sphereRadius = 2.5f;
  ArchiveChunk expected;
  // All 20 entries are written, used or not, with entry i under id 40 + i: "Head" is in 43 and
  // "Tail" in 57. Ids start over inside an entry, where 40 is the bone and 41 the radius. The
  // radius appears only for entry 19, whose 2.5 differs from the default of 1.
  for (int32_t i = 0; i < 20; ++i) {
    ArchiveChunk entry;
    entry.Chunk(40, i == 3    ? ArchiveChunk().String(20, "Head")
                    : i == 17 ? ArchiveChunk().String(20, "Tail")
                              : ArchiveChunk());
    if (i == 19) entry.Float(41, 2.5f);
    expected.Chunk(40 + i, entry);
  }
  EXPECT_EQ(WriteArchive(colliders), expected.Bytes()) << "entry 19 is id 59";
  // Property names count from 0, so 19 is the last collider and 20 does not exist.
  EXPECT_TRUE(props::Has(&colliders, "Collider 19"));
  EXPECT_FALSE(props::Has(&colliders, "Collider 20"));

  // The reset must clear the names as well as the radii: the recount falls from 2 to 0, and entry
  // 19 goes from 2.5 back to 1.
  colliders.ResetColliders();
  colliders.CountColliders();
  EXPECT_EQ(colliders.colliderCount, 0);
  EXPECT_EQ(colliders.colliders[19].sphereRadius, 1.0f);
  ASSERT_TRUE(props::SetFloat(&colliders.colliders[0], "Sphere Radius (>= 0.0) (m)", -2.0f));
  EXPECT_EQ(colliders.colliders[0].sphereRadius, 0.0f);
}

TEST_F(CharacterSubRecords, BossResourceStoredForm) {
  TBossCharacterResource boss;
  EXPECT_EQ(boss.bigBadBoss, 0);
  EXPECT_EQ(boss.searchSpace, 0);
  for (uint8_t immune : boss.spellImmunities.immune) EXPECT_EQ(immune, 0);
  EXPECT_EQ(boss.taskCancelSphere.radius, 0.0f);

  // These values differ from the zeros checked above, so each must appear in the stored form.
  // Immunity 5 is written as id 45 inside chunk 42.
  boss.bigBadBoss = 1;
  boss.searchSpace = 2;
  boss.spellImmunities.immune[5] = 1;
  boss.allowLargeContactRadius = 1;
  ArchiveChunk colliders;
  // Untouched colliders still write their chunks, each with an empty bone chunk, so field 45 of
  // the boss is never an empty chunk.
  for (int32_t i = 0; i < 20; ++i) colliders.Chunk(40 + i, ArchiveChunk().Chunk(40, ArchiveChunk()));
  // The sphere's bytes come from the writer itself. This test therefore pins where the sphere
  // sits, at id 43, and not its layout; a change to the sphere's own form would not fail here.
  const Bytes sphere = WriteArchive(boss.taskCancelSphere);  // the edit sphere's own form
  const Bytes expected = ArchiveChunk()
                             .Byte(40, 1)
                             .Int(41, 2)
                             .Chunk(42, ArchiveChunk().Byte(45, 1))
                             .Raw(43, testsupport::ByteFixture().Bytes(sphere.data(), sphere.size()))
                             .Byte(44, 1)
                             .Chunk(45, colliders)
                             .Bytes();
  EXPECT_EQ(WriteArchive(boss), expected);
  EXPECT_TRUE(props::Has(&boss.spellImmunities, "Legion of Honor"));
}

// --- Effect defences -------------------------------------------------------------------

TEST_F(CharacterSubRecords, EffectDefencesWriteInIdOrderAgainstTheReadDefaults) {
  TCEffectDefenses defences;
  // A new record differs from the read defaults in its pools, regenerations
  // and bonus damages only.
  const Bytes expected = ArchiveChunk()
                             .Float(20, 100)
                             .Float(21, 30)
                             .Float(22, 1)
                             .Float(23, 10)
                             .Float(24, 100)
                             .Float(25, 1)
                             .Float(28, 100)
                             .Float(29, 1)
                             .Float(32, 100)
                             .Float(33, 1)
                             .Float(39, 100)
                             .Float(40, 1)
                             .Float(41, 100)
                             .Float(42, 30)
                             .Float(43, 1)
                             .Float(44, 10)
                             .Float(45, 100)
                             .Float(46, 1)
                             .Bytes();
  // A field is left out when it equals the value an absent field reads as, not when it equals a
  // new record's value. Where the two differ, a new record has to write the field, or it would
  // come back changed. Ids 36 and 55, read further down, are missing here because their new values
  // match the read defaults.
  EXPECT_EQ(WriteArchive(defences), expected);

  TCEffectDefenses read;
  // Reading an empty chunk replaces the constructor's values with the read defaults, so this
  // record is not equal to a new one.
  ASSERT_TRUE(ReadArchive(read, EmptyChunk()));
  EXPECT_EQ(props::GetFloat(&read, "BurnPoints"), 1000.0f);
  EXPECT_EQ(props::GetFloat(&read, "BurnRegen (pts/s)"), 10.0f);
  EXPECT_EQ(props::GetFloat(&read, "HitHardMaxDistance"), 3.0f);
  // The default of -1 is also the lowest value the property accepts, as the set rules below show;
  // 0 is a separate, valid setting.
  EXPECT_EQ(props::GetFloat(&read, "Target Spell Execute Resistance"), -1.0f);

  TCEffectDefenses one;
  // Field 55 is added before 36, so the read is not tied to ids being added in rising order.
  ASSERT_TRUE(ReadArchive(one, ArchiveChunk().Float(55, 4.0f).Float(36, 0.25f).Bytes()));
  EXPECT_EQ(props::GetFloat(&one, "Target Spell Execute Resistance"), 4.0f);
  EXPECT_EQ(props::GetFloat(&one, "KnockbackTumbleChance (0-1)"), 0.25f);
  ReadEveryPrefix<TCEffectDefenses>(expected);
}

TEST_F(CharacterSubRecords, EffectDefenceSetRules) {
  TCEffectDefenses defences;
  const struct {
    const char* name;
    float set;
    float stored;
  } cases[] = {
      {"Target Spell Slowdown", 1.5f, 1.0f},
      {"Target Spell Slowdown", -0.2f, 0.0f},
      {"Target Spell Execute Resistance", -5.0f, -1.0f},
      {"Target Spell Execute Resistance", 0.0f, 0.0f},
      {"HitHardMaxDistance", 0.5f, 1.0f},  // the minimum is 1
      {"HitHardMinDistance", -1.0f, 0.0f},
      {"HitHardMinDistance", 5.0f, 5.0f},
      {"BurnPoints", -7.0f, -7.0f},
  };
  // The order of the rows matters: the maximum distance is set before the minimum is raised to 5,
  // and the check after the loop relies on that.
  for (const auto& c : cases) {
    ASSERT_TRUE(props::SetFloat(&defences, c.name, c.set)) << c.name;
    EXPECT_EQ(props::GetFloat(&defences, c.name), c.stored) << c.name << " set to " << c.set;
  }
  // The minimum is now 5 and the maximum 1. The setters limit each value by itself and do not keep
  // the pair in order, so code that uses both cannot assume that minimum <= maximum.
  EXPECT_EQ(props::GetFloat(&defences, "HitHardMaxDistance"), 1.0f)
      << "raising the minimum leaves the maximum alone";

  TEPropertyInfoList list;
  EnumerateObjectProperties(&defences, &list);
  // A fatal check, because the lines below index up to item 35 and need all 36 entries to be
  // there. The sampled positions pin the order too: a property inserted early in the list shifts
  // the later ones.
  ASSERT_EQ(list.count, 36);
  EXPECT_STREQ(list.items[0].name, "BurnPoints");
  EXPECT_STREQ(list.items[3].name, "BurnDamageOnBurning");
  EXPECT_STREQ(list.items[21].name, "PoisonPoints");
  EXPECT_STREQ(list.items[35].name, "HitHardMaxDistance");
}

// --- Perception, detection, damage values -----------------------------------------------

TEST_F(CharacterSubRecords, PerceptionStoredFormAndAbsentVectors) {
  TCPerceptionR perception;
  const Bytes expected = ArchiveChunk()
                             .Vec3(24, 0, 0, 1)
                             .Vec3(25, 0, 1, 0)
                             .Chunk(31, ArchiveChunk())
                             .Vec3(32, 0, 0, 1)
                             .Chunk(33, ArchiveChunk())
                             .Chunk(34, ArchiveChunk())
                             .Bytes();
  // The three vectors must be written even when untouched. Left out, (0, 0, 1) would read back as
  // (0, 0, 0), which is no direction at all.
  EXPECT_EQ(WriteArchive(perception), expected) << "a new record's vectors differ from the read defaults";
  TCPerceptionR read;
  ASSERT_TRUE(ReadArchive(read, EmptyChunk()));
  EXPECT_EQ(read.fixedLookDirection.z, 0.0f) << "absent reads (0, 0, 0)";
  EXPECT_EQ(read.fieldOfView, 90.0f);
  EXPECT_EQ(read.lineOfSightMode, 2);
  // The field of view is limited at both ends: 400 is stored as 360 and -10 as 0.
  ASSERT_TRUE(props::SetFloat(&read, "Field of View (>= 0.0) (degrees)", 400.0f));
  EXPECT_EQ(read.fieldOfView, 360.0f);
  ASSERT_TRUE(props::SetFloat(&read, "Field of View (>= 0.0) (degrees)", -10.0f));
  EXPECT_EQ(read.fieldOfView, 0.0f);
  ReadEveryPrefix<TCPerceptionR>(expected);
}

TEST_F(CharacterSubRecords, DetectionAndDamageValuesStoredForms) {
  TCDetectionR detection;
  // Unlike the perception record, a new detection record matches its read defaults throughout, so
  // it writes nothing.
  EXPECT_EQ(WriteArchive(detection), EmptyChunk());
  detection.visibilityVolumeMode = 1;
  detection.fixedSphereRadius = 2.0f;
  detection.primaryFixedCore = {0, 1, 0};
  EXPECT_EQ(WriteArchive(detection), ArchiveChunk().Int(20, 1).Float(21, 2.0f).Vec3(24, 0, 1, 0).Bytes());

  TDamageValues damage;
  // The channels do not form one unbroken run of ids: physical is 34 and siege 36, but subdue is
  // 47, after the tumble chance at 43 and the fall-off at 44. An id cannot be had by adding a
  // channel index to a single base.
  damage.channels[kChannelPhysical] = 5.0f;
  damage.channels[kChannelSiege] = 6.0f;
  damage.tumbleChance = 0.5f;
  damage.fallOff = 0.25f;
  damage.channels[kChannelSubdue] = 7.0f;
  const Bytes expected =
      ArchiveChunk().Float(34, 5.0f).Float(36, 6.0f).Float(43, 0.5f).Float(44, 0.25f).Float(47, 7.0f).Bytes();
  EXPECT_EQ(WriteArchive(damage), expected);
  // Set by property, the fire channel is capped at one million, so 2,000,000 is stored as
  // 1,000,000.
  ASSERT_TRUE(props::SetFloat(&damage, "Fire", 2e6f));
  EXPECT_EQ(damage.channels[kChannelFire], 1000000.0f);
  // The 0-1 in the name is not enforced by the set, so code that reads tumbleChance can meet
  // values outside that range.
  ASSERT_TRUE(props::SetFloat(&damage, "TumbleChance (0-1)", -2.0f));
  EXPECT_EQ(damage.tumbleChance, -2.0f) << "stored as given";
  ReadEveryPrefix<TDamageValues>(expected);
}

// --- Footprint and collider ----------------------------------------------------------

TEST_F(CharacterSubRecords, FootprintAndColliderSetRules) {
  TCFootprintR footprint;
  // A radius under 0.4 drops to 0 and is not raised to 0.4: 0.3 gives 0, while 0.4 itself is kept.
  // The upper limit is 100, so 250 gives 100.
  const struct {
    float set;
    float stored;
  } radii[] = {{0.3f, 0.0f}, {0.4f, 0.4f}, {250.0f, 100.0f}, {-1.0f, 0.0f}};
  for (const auto& c : radii) {
    ASSERT_TRUE(props::SetFloat(&footprint, "Radius (Sphere)", c.set));
    EXPECT_EQ(footprint.radius, c.stored) << c.set;
  }
  // The modifier may be negative, but not below -5.
  ASSERT_TRUE(props::SetInt(&footprint, "Enemy Modifier", -9));
  EXPECT_EQ(footprint.enemyModifier, -5);

  TCColliderR collider;
  // The height is assigned first because the radius is limited by it: a capsule's radius may be at
  // most half its height, so with height 3 a radius of 2 becomes 1.5.
  collider.height = 3.0f;
  ASSERT_TRUE(props::SetFloat(&collider, "Capsule - Radius", 2.0f));
  EXPECT_EQ(collider.radius, 1.5f);
  // The same rule seen from the other side: with radius 0.8, a height of 1 is raised to 2 * 0.8 =
  // 1.6. The value being set gives way, not the one already stored.
  collider.radius = 0.8f;
  ASSERT_TRUE(props::SetFloat(&collider, "Capsule - Height", 1.0f));
  EXPECT_EQ(collider.height, 1.6f);
}

TEST_F(CharacterSubRecords, FootprintAndColliderStoredForms) {
  TCFootprintR footprint;
  // A new footprint is not empty on disk, since its nested record writes chunk 29 even with
  // nothing in it.
  EXPECT_EQ(WriteArchive(footprint), ArchiveChunk().Chunk(29, ArchiveChunk()).Bytes());
  footprint.mode = 2;
  footprint.radius = 3.0f;
  // Zero is not this field's default, so it is written as field 32. Treating 0 as "nothing to
  // store" would lose it.
  footprint.enemyModifier = 0;
  footprint.friendlyModifier = 2;
  footprint.friendlyMode = 1;
  footprint.enabledMode = 2;
  footprint.enabledUntilFade = 50.0f;
  const Bytes expected = ArchiveChunk()
                             .Chunk(29, ArchiveChunk())
                             .Float(31, 3.0f)
                             .Int(32, 0)
                             .Int(33, 2)
                             .Byte(34, 1)
                             .Int(35, 2)
                             .Int(36, 2)
                             .Float(37, 50.0f)
                             .Bytes();
  EXPECT_EQ(WriteArchive(footprint), expected) << "the friendly mode travels as one byte";
  ReadEveryPrefix<TCFootprintR>(expected);

  TCColliderR collider;
  collider.mode = 1;
  collider.height = 2.0f;
  collider.radius = 0.5f;
  // The aim target is nested under id 35, so only its bone type is written there, as field 42; its
  // other values stay at their defaults and are left out.
  collider.aimTarget.boneType = 4;
  const Bytes colliderBytes = ArchiveChunk()
                                  .Int(30, 1)
                                  .Chunk(31, ArchiveChunk())
                                  .Float(32, 2.0f)
                                  .Float(33, 0.5f)
                                  .Chunk(34, ArchiveChunk().Chunk(1, ArchiveChunk()))
                                  .Chunk(35, ArchiveChunk().Int(42, 4))
                                  .Bytes();
  EXPECT_EQ(WriteArchive(collider), colliderBytes);
  ReadEveryPrefix<TCColliderR>(colliderBytes);
}

// --- Deformation configurations ----------------------------------------------------------

TEST_F(CharacterSubRecords, LookAtConfigurationAbsentFieldsAndSetRules) {
  TLookAtConfiguration read;
  ASSERT_TRUE(ReadArchive(read, EmptyChunk()));
  // Because the two values differ, a new configuration has to write its 0.5, or it would read back
  // as 0.
  EXPECT_EQ(read.reaction, 0.0f) << "absent reads 0, a new one has 0.5";
  EXPECT_EQ(read.variation, 1.0f);
  EXPECT_EQ(read.groupQuota, 1.0f);
  EXPECT_EQ(read.forcedTarget, 1.0f);
  EXPECT_EQ(read.priority, 0.0f);

  TLookAtConfiguration look;
  // The limits differ by property: variation has a floor of 1, the type modifier a floor of -1,
  // and priority none, so -4 is kept. The field of view is in radians and stops at pi, so 4
  // becomes 3.1415927.
  const struct {
    const char* name;
    float set;
    float stored;
  } cases[] = {
      {"Cool", 1.5f, 1.0f},         {"Variation", 0.5f, 1.0f},
      {"Group Quota", -2.0f, 0.0f}, {"Field of View", 4.0f, 3.1415927f},
      {"Fade In", -1.0f, 0.0f},     {"Type mod: Hazard", -3.0f, -1.0f},
      {"Priority", -4.0f, -4.0f},   {"Reaction", -1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(props::SetFloat(&look, c.name, c.set)) << c.name;
    EXPECT_EQ(props::GetFloat(&look, c.name), c.stored) << c.name << " set to " << c.set;
  }
}

TEST_F(CharacterSubRecords, DeformationConfigurationStoredForms) {
  TLookAtConfiguration look;
  look.name = "Head";
  // The base's 10-15, then 20-40 against their read defaults.
  const Bytes expected = ArchiveChunk()
                             .String(10, "Head")
                             .Chunk(11, ArchiveChunk().Chunk(1, ArchiveChunk()))
                             .Float(12, 1.0f)
                             .Float(13, 0.5f)
                             .Float(14, 0.5f)
                             .Float(15, 1.0f)
                             .Float(20, 0.5f)
                             .Float(21, 0.1f)
                             .Float(22, 0.1f)
                             .Float(23, 0.1f)
                             .Float(24, 2.0f)
                             .Float(25, 5.0f)
                             .Float(26, 0.1f)
                             .Float(27, 0.62831855f)
                             .Bytes();
  // The base's fields come first, then the derived ones, so the ids rise through the whole form.
  // Ids 28 to 40 are absent because a new record already matches their read defaults.
  EXPECT_EQ(WriteArchive(look), expected);
  ReadEveryPrefix<TLookAtConfiguration>(expected);

  TBoneConstraints bone;
  bone.bone = 3;
  bone.maxPitch = 0.5f;
  EXPECT_EQ(WriteArchive(bone), ArchiveChunk().Int(10, 3).Float(14, 0.5f).Bytes());
  // The type name is a readable label with a space, not the class name, so the two cannot stand in
  // for each other.
  EXPECT_STREQ(TAimAtConfiguration().GetTypeName(), "Aim At");
}

// --- Source information (the resource's "SourceInfo" link) ---------------------------------

TEST_F(CharacterSubRecords, ASourceInfoDescriptionKeepsItsDictionaryAndAnEmptyKeyStaysEmpty) {
  // Declared before info, so it is destroyed after it and the description's manager pointer stays
  // valid to the end.
  TEDictionaryManager own;
  TSourceInfo info;
  info.description.SetKey("DEATH_FIRE");
  info.description.SetManager(&own);
  // Passing null must not detach a dictionary that is already set, nor change the key.
  info.PrepareText(nullptr);
  EXPECT_EQ(info.description.GetManager(), &own);
  EXPECT_STREQ(info.description.GetKey().CStr(), "DEATH_FIRE");

  TSourceInfo empty;
  // With no key to work from, preparing must not make one up; the text stays at length 0.
  empty.PrepareText(nullptr);
  EXPECT_TRUE(empty.description.GetKey().IsEmpty());
  EXPECT_EQ(empty.description.Length(), 0);

  // The resource's link is stored as object 190: its id (20).
  TCharacterR resource;
  resource.sourceInfo.id = 3;
  // TopFields drops ids below 190 and returns the rest in data order, so the first should be 190
  // itself. Comparing the pair checks the id together with its bytes, and the parsing does not go
  // through the archive code under test.
  EXPECT_EQ(chunkfields::TopFields(WriteArchive(resource), 190).front(),
            (std::pair<int32_t, Bytes>(190, ArchiveChunk().Int(20, 3).Bytes())));
}

TEST_F(CharacterSubRecords, ADeformationLinkStoresItsConfigurationsIndex) {
  TCharacterR resource;
  for (int32_t i = 0; i < 3; ++i) {
    TERef config;
    // The reference ends with each pass, yet the configurations are used after the loop, so the
    // list must hold them itself.
    config.Adopt(new TLookAtConfiguration);
    resource.deformationConfigs.Add(config.Get());
  }
  TDeformationLink link;
  // The index is set before the owner because SetOwner is what turns it into a configuration, here
  // the third in the list.
  link.index = 2;
  link.SetOwner(&resource);
  EXPECT_EQ(link.configuration.Get(), resource.deformationConfigs.GetItem(2));

  // Writing recomputes the index from the configuration's place.
  resource.deformationConfigs.RemoveAt(0);
  // Removing the first item moves the linked configuration from place 2 to place 1, so 1 is
  // written although the index was set to 2. The configuration, not the stored number, decides.
  EXPECT_EQ(WriteArchive(link), ArchiveChunk().Int(11, 1).Bytes());

  TDeformationLink read;
  // The owner is assigned directly, without SetOwner, so it is the read itself that must look up
  // the configuration.
  read.owner = &resource;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Int(11, 0).Bytes()));
  EXPECT_EQ(read.configuration.Get(), resource.deformationConfigs.GetItem(0));
  // Two configurations remain, so 9 is out of range. The read still succeeds and the index is
  // kept, which means code that uses the index must check it against the list.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Int(11, 9).Bytes()));
  EXPECT_EQ(read.index, 9) << "kept as found";

  // Without an owner the link writes -1 and lets its configuration go.
  link.ClearOwner();
  EXPECT_EQ(WriteArchive(link), ArchiveChunk().Int(11, -1).Bytes());
  EXPECT_EQ(link.configuration.Get(), nullptr);
}

TEST_F(CharacterSubRecords, DeformationConstraintsAttachTheirModelsAndTypedLinksAnswerAsTheLink) {
  TEResourceManager manager;
  TPointAtConfiguration config;
  TERef entry;
  entry.Adopt(new TDeformationConstraints);
  // The list and entry refer to the same object, so the manager that config passes down can be
  // observed through entry.
  config.constraints.Add(entry.Get());
  EXPECT_EQ(config.ResolveLinks(&manager, nullptr), 0);
  EXPECT_EQ(config.resourceManager, &manager);
  EXPECT_EQ(entry.As<TDeformationConstraints>()->model.GetManager(), &manager);
  // Releasing undoes the resolve for the nested constraints too; otherwise their models would go
  // on pointing at the manager.
  EXPECT_EQ(config.ReleaseLinks(), 0);
  EXPECT_EQ(entry.As<TDeformationConstraints>()->model.GetManager(), nullptr);

  TLookAtDeformationLink typed;
  // A typed link reports the id and name of its base class, so neither can be used to tell a
  // look-at link from a plain one.
  EXPECT_EQ(typed.GetClassId(), TDeformationLink::kClassId);
  EXPECT_STREQ(typed.GetClassName(), "TDeformationLink");
}
