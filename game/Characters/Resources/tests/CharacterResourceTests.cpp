// The character resource: its stored fields after the local entity
// resource's (ids, order, the defaults left out) pinned against bytes built
// from the field table, the legacy conversions of older records, the editor
// properties and their set rules, and damaged input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using chunkfields::Bytes;
using chunkfields::Fields;
using chunkfields::TopFields;
using testsupport::ArchiveChunk;
using testsupport::ByteFixture;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// This and the next three build the bare bytes of one field, without its id, to be paired with an
// id in the expected lists.
Bytes Of(const ByteFixture& fixture) { return fixture.Vector(); }
Bytes F(float v) { return Of(ByteFixture().F32(v)); }
Bytes I(int32_t v) { return Of(ByteFixture().I32(v)); }
Bytes B(uint8_t v) { return Of(ByteFixture().U8(v)); }
// An object that stores no field at all, which still appears in the record under its id.
Bytes Empty() { return ArchiveChunk().Bytes(); }
// A list without items is not empty bytes: it is a chunk whose field 1 holds an empty chunk.
Bytes EmptyList() { return ArchiveChunk().Chunk(1, ArchiveChunk()).Bytes(); }

// Compares records as lists of id and bytes. The expected list is put together from the plain
// values a test names and the object fields, which are the same for all tests, and sorted into the
// order of the ids.
class CharacterResourceData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }

  // A record of the character's own fields: the bytes of `chunk` read into a
  // new resource.
  static void Read(TCharacterR& resource, const ArchiveChunk& chunk) {
    // A failed ASSERT ends only this helper, not the test that called it, so the checks after a
    // call still run on whatever was read.
    ASSERT_TRUE(ReadArchive(resource, chunk.Bytes()));
  }

  // The object fields a new resource writes, each as its member stands
  // alone; the character's own records are pinned by their own fixtures.
  static Fields NewObjectFields(TCharacterR& r) {
    // The members are written from the caller's own resource, so a change made to one shows on
    // both sides of the comparison. What is pinned for them is the id, the place in the order and
    // that the field is present; the fields given as literal chunks are pinned byte for byte.
    return {
        {50, EmptyList()},
        {63, ArchiveChunk().Chunk(20, ArchiveChunk().Chunk(1, ArchiveChunk())).Bytes()},
        {67, WriteArchive(r.body)},
        {68, WriteArchive(r.bodyLowDetail)},
        {88, EmptyList()},
        {96, WriteArchive(r.head)},
        {97, WriteArchive(r.headHelmet)},
        {98, WriteArchive(r.gibbedBody)},
        {112, ArchiveChunk()
                  .Chunk(20, ArchiveChunk().Chunk(1, ArchiveChunk()))
                  .Chunk(24, ArchiveChunk().Chunk(1, ArchiveChunk()))
                  .Bytes()},
        {114, Empty()},
        {115, WriteArchive(r.lifeValues)},
        {116, WriteArchive(r.task)},
        {117, EmptyList()},
        {120, Empty()},
        {128, WriteArchive(r.attachTracker)},
        {129, WriteArchive(r.footprint)},
        {130, WriteArchive(r.colliderSettings)},
        {146, ArchiveChunk().Chunk(21, ArchiveChunk().Chunk(1, ArchiveChunk())).Bytes()},
        {147, WriteArchive(r.multiPlayerInfo)},
        {148, WriteArchive(r.resurrectTask)},
        {149, WriteArchive(r.perception)},
        {152, Empty()},
        {153, EmptyList()},
        {159, WriteArchive(r.bossProperties)},
        {161, EmptyList()},
        {166, WriteArchive(r.faceFXData)},
        {167, WriteArchive(r.visibleArea)},
        {180, ArchiveChunk().Chunk(31, ArchiveChunk().Chunk(1, ArchiveChunk())).Bytes()},
        {183, WriteArchive(r.effectDefenses)},
        {184, Empty()},
        {186, EmptyList()},
        {187, EmptyList()},
        {188, WriteArchive(r.globalOnEventScript)},
        {190, WriteArchive(r.sourceInfo)},
        {191, Empty()},
        {192, WriteArchive(r.cameraColliderOverride)},
        {194, WriteArchive(r.lodCrossFade)},
    };
  }

  // The fields in data order merged from the value list and the objects.
  static Fields Merge(Fields values, const Fields& objects) {
    // `values` is the function's own copy, so the caller's lists stay as they were. As an example,
    // values 64 and 66 with objects 63 and 67 come out as 63, 64, 66, 67.
    values.insert(values.end(), objects.begin(), objects.end());
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return values;
  }
};

}  // namespace

TEST_F(CharacterResourceData, IsALocalEntityResource) {
  TCharacterR resource;
  EXPECT_TRUE(resource.IsKindOf(0x463035));
  EXPECT_TRUE(resource.IsKindOf(0x4000074));
  // The same id as in the first kind test, so that class is the direct base and not one further
  // up.
  EXPECT_EQ(resource.GetBaseClassId(), 0x463035u);
}

TEST_F(CharacterResourceData, ANewResourceWritesGenderAndNoFieldAtItsDefault) {
  TCharacterR resource;
  // Values whose new-resource value differs from what an absent field reads,
  // and "Gender", always written.
  const Fields values = {
      {64, F(4.5f)}, {65, F(2.5f)}, {66, F(6.5f)},  {74, I(1)},     {101, F(0.0f)},
      {102, I(0)},   {111, I(-1)},  {132, F(1.0f)}, {133, F(1.0f)},
  };
  // Only fields from id 50 on are compared, which leaves out those of the base resource. An extra
  // field fails the comparison just as a missing one does.
  const Fields written = TopFields(WriteArchive(resource), 50);
  EXPECT_EQ(written, Merge(values, NewObjectFields(resource)));
}

TEST_F(CharacterResourceData, EveryValueAwayFromItsDefaultInIdOrder) {
  TCharacterR r;
  r.scaleMin = 0.5f;
  r.scaleMax = 2.0f;
  // The three speeds and the node radius are moved to 0, which is what an absent field reads as.
  // They therefore have no entry in the expected list (64, 65, 66 and 74), although a new resource
  // writes them.
  r.runSpeed = 0.0f;
  r.walkSpeed = 0.0f;
  r.sprintSpeed = 0.0f;
  r.moveNodeRadius = 0;
  r.collapsable = 1;
  r.stepSpeed = 1.0f;
  r.moveStopAngle = 1.0f;
  r.lookAngleUp = 1.0f;
  r.lookAngleDown = 0.5f;
  r.lookAngleYaw = 1.5f;
  r.contactRadius = 20.0f;
  r.reactionSpeed = 7;
  r.turnSpeed = 12.0f;
  r.torsoAngleYaw = 0.5f;
  r.dismemberable = 1;
  r.turnAcceleration = 50.0f;
  r.moveAcceleration = 9.0f;
  r.mana = 40.0f;
  r.manaRegen = 2.0f;
  r.retreatChance = 30;
  r.moralePoints = 3;
  // This is again the value an absent field gives, so 101 is missing from the list, while a new
  // resource, which holds 0, writes it.
  r.torsoAnglePitch = 0.7853982f;
  r.gender = 1;
  // As with the speeds, 0 is what an absent field reads as, so 111 is not written.
  r.reservedInteger = 0;
  r.attachedSlipChance = 50.0f;
  r.forwardMethod = 2;
  r.brightness = 1.5f;
  r.liftable = 0;
  r.driveback = 0.5f;
  r.defaultWeaponRange = 0.75f;
  r.strikeRange = 2.0f;
  r.touchRange = 3.0f;
  r.avoidHazards = 1;
  r.deadFadeMoment = 2.0f;
  r.deadFadeDuration = 3.0f;
  r.gibThreshold = 0.5f;
  r.gibFadeTime = 2.0f;
  r.faceFXFile = "Grunt.fxa";
  r.drivebackMaxAngle = 1.0f;
  r.walkUpPenalty = 0.25f;
  r.walkDownBonus = 0.75f;
  r.burnThreshold = 0.5f;
  r.contactRadiusOnHit = 30.0f;
  r.lookatAngleSpeed = 1.0f;
  r.gibDelay = -1.0f;
  r.forwardVector = {0.0f, 0.0f, 1.0f};
  r.attachEncirclementOverride = 4.0f;
  r.allowIcons = 0;
  r.critter = 1;
  r.footprintFormatMark = 1;
  r.knockBackAttachBlock = 0.5f;
  r.chargeStrengthScore = 2.0f;
  r.chargeCheckRange = 4.0f;
  r.movesOnOpenGround = 0;
  r.movesInShallowWater = 0;
  r.movesInDeepWater = 1;
  r.floatHeightOffset = 0.25f;
  r.floatInWaterBonus = 0.5f;
  r.movesOnWalls = 1;
  r.jumpAbility = 2;
  r.attachedSlowDown = 10.0f;
  r.cameraCollide = 1;
  // The width is pinned along with the value: 84 and 95 are single bytes, 100 and 185 full
  // integers. The string in 139 is a 32-bit length of 9 followed by nine characters with no
  // terminator, and 154 is three floats in a row.
  const Fields values = {
      {61, F(0.5f)},   {62, F(2.0f)},
      {77, B(1)},      {78, F(1.0f)},
      {79, F(1.0f)},   {80, F(1.0f)},
      {81, F(0.5f)},   {82, F(1.5f)},
      {83, F(20.0f)},  {84, B(7)},
      {85, F(12.0f)},  {86, F(0.5f)},
      {87, B(1)},      {89, F(50.0f)},
      {90, F(9.0f)},   {91, F(40.0f)},
      {92, F(2.0f)},   {95, B(30)},
      {100, I(3)},     {102, I(1)},
      {121, F(50.0f)}, {124, I(2)},
      {125, F(1.5f)},  {126, B(0)},
      {127, F(0.5f)},  {131, F(0.75f)},
      {132, F(2.0f)},  {133, F(3.0f)},
      {134, B(1)},     {135, F(2.0f)},
      {136, F(3.0f)},  {137, F(0.5f)},
      {138, F(2.0f)},  {139, Of(ByteFixture().LE32(9).Bytes("Grunt.fxa", 9))},
      {141, F(1.0f)},  {142, F(0.25f)},
      {143, F(0.75f)}, {144, F(0.5f)},
      {145, F(30.0f)}, {150, F(1.0f)},
      {151, F(-1.0f)}, {154, Of(ByteFixture().F32(0).F32(0).F32(1))},
      {155, F(4.0f)},  {160, B(0)},
      {162, B(1)},     {164, I(1)},
      {165, F(0.5f)},  {170, F(2.0f)},
      {171, F(4.0f)},  {176, B(0)},
      {177, B(0)},     {178, B(1)},
      {179, F(0.25f)}, {181, F(0.5f)},
      {182, B(1)},     {185, I(2)},
      {189, F(10.0f)}, {193, B(1)},
  };
  EXPECT_EQ(TopFields(WriteArchive(r), 50), Merge(values, NewObjectFields(r)));

  // And back: read, written again, the same bytes (a set capsule, so that
  // reading leaves it alone).
  r.colliderSettings.height = 2.0f;
  // With both ranges stored and the radius above 0, none of the legacy conversions has anything to
  // fill, so the bytes can be expected to survive unchanged.
  r.colliderSettings.radius = 0.4f;
  const Bytes bytes = WriteArchive(r);
  TCharacterR back;
  ASSERT_TRUE(ReadArchive(back, bytes));
  EXPECT_EQ(back.reactionSpeed, 7);
  EXPECT_STREQ(back.faceFXFile.CStr(), "Grunt.fxa");
  EXPECT_EQ(back.gibDelay, -1.0f);
  // The named checks above only spot a few members; comparing the second save with the first
  // covers every field that is written.
  EXPECT_EQ(WriteArchive(back), bytes);
}

TEST_F(CharacterResourceData, AbsentFieldsReadTheirStoredDefaults) {
  TCharacterR read;
  // A record without any field, so everything below is a stored default and not what the
  // constructor set. The two differ on purpose of the format: a default must not change once
  // records that leave it out exist.
  Read(read, ArchiveChunk());
  EXPECT_EQ(read.walkSpeed, 0.0f) << "a new resource has 2.5";
  EXPECT_EQ(read.runSpeed, 0.0f);
  EXPECT_EQ(read.moveNodeRadius, 0);
  EXPECT_EQ(read.reservedInteger, 0);
  EXPECT_EQ(read.torsoAnglePitch, 0.7853982f);
  EXPECT_EQ(read.reactionSpeed, 5);
  EXPECT_EQ(read.liftable, 1);
  EXPECT_EQ(read.jumpAbility, 1);
  EXPECT_EQ(read.forwardVector.z, -1.0f);

  // Stored values are kept as found, also outside the editor's ranges.
  Read(read, ArchiveChunk().Int(74, 9).Byte(84, 200).Int(185, 7));
  EXPECT_EQ(read.moveNodeRadius, 9);
  // The editor would have clamped this to 10. Reading does not, so code that uses the value can't
  // rely on the editor's range.
  EXPECT_EQ(read.reactionSpeed, 200);
  EXPECT_EQ(read.jumpAbility, 7);
}

TEST_F(CharacterResourceData, LegacyRadiusFillsMissingRanges) {
  // Each range is filled on its own: its own field (132 for strike, 133 for touch) if stored, else
  // 51, else 0.5. With 51 = 2 and 132 = 3, strike is 3 while touch still takes the 2.
  const struct {
    const char* what;
    ArchiveChunk chunk;
    float strike;
    float touch;
  } cases[] = {
      {"neither range nor 51", ArchiveChunk(), 0.5f, 0.5f},
      {"51 alone", ArchiveChunk().Float(51, 2.0f), 2.0f, 2.0f},
      {"51 and 132", ArchiveChunk().Float(51, 2.0f).Float(132, 3.0f), 3.0f, 2.0f},
      {"both ranges", ArchiveChunk().Float(51, 2.0f).Float(132, 3.0f).Float(133, 4.0f), 3.0f, 4.0f},
  };
  for (const auto& c : cases) {
    TCharacterR read;
    Read(read, c.chunk);
    EXPECT_EQ(read.strikeRange, c.strike) << c.what;
    EXPECT_EQ(read.touchRange, c.touch) << c.what;
    // The legacy values are never written back.
    const Fields written = TopFields(WriteArchive(read), 50);
    // The values taken from 51 and 52 live on only in the newer fields, so a saved record no
    // longer holds anything to convert from.
    for (const auto& f : written) EXPECT_TRUE(f.first != 51 && f.first != 52) << c.what;
  }
}

TEST_F(CharacterResourceData, LegacyRadiusAndHeightFillAnUnsetCapsule) {
  // Every case also stores 51 = 0.6 and 52 = 1.0. A capsule of radius 0 gets radius 0.6 and height
  // max(1.2, 1.6) = 1.6, which replaces even a stored height of 4. It is the radius that decides:
  // with 0.3 stored, both values are kept.
  const struct {
    int32_t mode;
    float radius;
    float height;
    float expectedRadius;
    float expectedHeight;
  } cases[] = {
      {0, 0.0f, 0.0f, 0.6f, 1.6f},  // a height still unset (0) does not limit the radius
      {0, 0.0f, 4.0f, 0.6f, 1.6f},  // max(2 x 0.6, 0.6 + 1.0)
      {0, 0.3f, 4.0f, 0.3f, 4.0f},  // a set radius is kept
      {1, 0.0f, 4.0f, 0.0f, 4.0f},  // not a capsule
  };
  for (const auto& c : cases) {
    ArchiveChunk collider;
    // A zero in the table is left out of the record, so these cases read an absent field and not a
    // stored 0.
    if (c.mode) collider.Int(30, c.mode);
    if (c.height) collider.Float(32, c.height);
    if (c.radius) collider.Float(33, c.radius);
    TCharacterR read;
    Read(read, ArchiveChunk().Float(51, 0.6f).Float(52, 1.0f).Chunk(130, collider));
    EXPECT_FLOAT_EQ(read.colliderSettings.radius, c.expectedRadius)
        << c.mode << " " << c.radius << " " << c.height;
    EXPECT_FLOAT_EQ(read.colliderSettings.height, c.expectedHeight)
        << c.mode << " " << c.radius << " " << c.height;
  }
}

// Whatever reading converts, the save it gives reads back to the same bytes:
// a conversion never leaves a value that the next read converts again (the
// legacy values are not written, so that read would take their defaults).
TEST_F(CharacterResourceData, ASaveReadsBackToTheSameBytes) {
  // The odd radii and heights are the ones a test for "unset" may treat differently on the next
  // read. -0.0 is equal to 0 as a float but has other bytes, so only the comparison of bytes below
  // can tell the two apart.
  const struct {
    const char* what;
    ArchiveChunk chunk;
  } cases[] = {
      {"nothing stored", ArchiveChunk()},
      {"a legacy radius", ArchiveChunk().Float(51, 0.6f).Float(52, 1.0f)},
      {"a legacy radius of 0", ArchiveChunk().Float(51, 0.0f)},
      {"a legacy radius of -0", ArchiveChunk().Float(51, -0.0f)},
      {"a legacy radius of -1", ArchiveChunk().Float(51, -1.0f)},
      {"a legacy height below 0", ArchiveChunk().Float(52, -3.0f)},
      {"a capsule height alone", ArchiveChunk().Chunk(130, ArchiveChunk().Float(32, 4.0f))},
      {"a capsule height of -0", ArchiveChunk().Float(51, 2.0f).Chunk(130, ArchiveChunk().Float(32, -0.0f))},
  };
  for (const auto& c : cases) {
    TCharacterR first;
    Read(first, c.chunk);
    // The first save is the reference, not the record read: the first read may convert, the second
    // must not.
    const Bytes saved = WriteArchive(first);
    TCharacterR again;
    ASSERT_TRUE(ReadArchive(again, saved)) << c.what;
    EXPECT_EQ(WriteArchive(again), saved) << c.what;
  }
  TCharacterR made;
  const Bytes fresh = WriteArchive(made);
  TCharacterR read;
  ASSERT_TRUE(ReadArchive(read, fresh));
  // The save of a new resource may itself be converted when read, for instance its capsule, so
  // `fresh` is not compared; the save made after that read is.
  const Bytes saved = WriteArchive(read);
  TCharacterR again;
  ASSERT_TRUE(ReadArchive(again, saved));
  EXPECT_EQ(WriteArchive(again), saved) << "a new resource's save";
}

TEST_F(CharacterResourceData, AnOldFootprintMarkDisablesTheFootprint) {
  // Field 36 is the footprint's mode, here 2, so that a footprint switched off by the conversion
  // can be seen.
  const ArchiveChunk footprint = ArchiveChunk().Int(36, 2);
  TCharacterR old;
  Read(old, ArchiveChunk().Chunk(129, footprint).Int(164, -5));
  // A mark of -5 is replaced by 1 and the mode by 0. Since the saved mark is then 1, the next read
  // does not take the record for an old one again.
  EXPECT_EQ(old.footprintFormatMark, 1);
  EXPECT_EQ(old.footprint.enabledMode, 0);
  // 0 and 3 are kept as they are, and with them the footprint's mode of 2.
  for (int32_t mark : {0, 3}) {
    TCharacterR current;
    Read(current, ArchiveChunk().Chunk(129, footprint).Int(164, mark));
    EXPECT_EQ(current.footprintFormatMark, mark);
    EXPECT_EQ(current.footprint.enabledMode, 2);
  }
}

TEST_F(CharacterResourceData, SubRecordsAreReadIntoTheirMembers) {
  TCharacterR read;
  // The outer id picks the member and the inner ids are that member's own: 40 is the boss byte
  // inside 159 but a float inside 191.
  Read(read, ArchiveChunk()
                 .Chunk(120, ArchiveChunk().Float(31, 20.0f))
                 .Chunk(147, ArchiveChunk().Int(30, 15))
                 .Chunk(159, ArchiveChunk().Byte(40, 1).Byte(44, 1))
                 .Chunk(183, ArchiveChunk())
                 .Chunk(191, ArchiveChunk().Float(40, 3.0f)));
  EXPECT_EQ(read.slipperySurface.initialSlipChance, 20.0f);
  EXPECT_EQ(read.multiPlayerInfo.scoreValue, 15);
  EXPECT_EQ(read.bossProperties.bigBadBoss, 1);
  EXPECT_EQ(read.bossProperties.allowLargeContactRadius, 1);
  // The record for 183 holds no fields, so this is the default of an absent value, which here is
  // 1000 and not 0.
  EXPECT_EQ(read.effectDefenses.values[TCEffectDefenses::kBurnPoints], 1000.0f);
  EXPECT_EQ(read.vacuumImpactBuffer.maxHitPoints, 3.0f);
}

TEST_F(CharacterResourceData, SetRules) {
  // Not all sides are limited. Turn speed is cut to 100 above, yet -3 is kept, and walk speed
  // keeps -1. Gib delay accepts exactly -1 and turns -0.5 into 0, whereas the dead fade values
  // turn any negative number, -7 or -0.1, into -1.
  const struct {
    const char* name;
    float before;  // the value the property holds first (NaN: as new)
    float set;
    float stored;
  } cases[] = {
      {"Scale Min", 1.0f, 0.0f, 0.01f},
      {"Scale Max", 1.0f, 150.0f, 99.0f},
      {"Gib Delay [>=0.0 or -1.0]", 0.0f, -1.0f, -1.0f},
      {"Gib Delay [>=0.0 or -1.0]", 0.0f, -0.5f, 0.0f},
      {"Dead Fade Duration (sec/-1=default)", 1.0f, -7.0f, -1.0f},
      {"Dead Fade Moment (sec/-1=default)", 1.0f, -0.1f, -1.0f},
      {"Turn Speed (rad/sec)", 1.0f, 150.0f, 100.0f},
      {"Turn Speed (rad/sec)", 1.0f, -3.0f, -3.0f},
      {"Turn Acceleration (rad/sec2)", 1.0f, 0.0f, 0.1f},
      {"Move Acceleration (m/sec2)", 1.0f, 5000.0f, 999.0f},
      {"Move Stop Angle(rad)", 1.0f, 4.0f, 3.1415927f},
      {"Knock-Back Attach Block Duration (>= 0.0) (s)", 1.0f, -2.0f, 0.0f},
      {"Attached Slip Chance (%)", 1.0f, 120.0f, 100.0f},
      {"Attached Slow-down (%)", 1.0f, -1.0f, 0.0f},
      {"Driveback [0 .. 1]", 0.5f, 2.0f, 1.0f},
      {"Driveback max angle", 1.0f, -1.0f, 0.0f},
      {"Lookat angle change speed (rad/s)", 1.0f, -9.0f, -6.2831855f},
      {"Attach Encirclement Radius Override (-1.0f = no override)", 1.0f, -0.5f, -1.0f},
      {"Charge Strength Score", 1.0f, -1.0f, 0.0f},
      {"Charge Check Range", 1.0f, -1.0f, 0.0f},
      {"Walk Speed", 1.0f, -1.0f, -1.0f},
  };
  for (const auto& c : cases) {
    TCharacterR r;
    // The starting value goes through the property too, so the set that follows has to move it,
    // and a set that did nothing would show.
    ASSERT_TRUE(props::SetFloat(&r, c.name, c.before)) << c.name;
    ASSERT_TRUE(props::SetFloat(&r, c.name, c.set)) << c.name;
    EXPECT_FLOAT_EQ(props::GetFloat(&r, c.name), c.stored) << c.name << " set to " << c.set;
  }

  TCharacterR r;
  r.scaleMax = 2.0f;
  // The two scales limit each other through their current values. With the maximum at 2, a minimum
  // of 5 becomes 2; the minimum is then 2, so a maximum of 1 is raised to 2. The order of these
  // sets matters.
  ASSERT_TRUE(props::SetFloat(&r, "Scale Min", 5.0f));
  EXPECT_EQ(r.scaleMin, 2.0f) << "at most the current maximum";
  ASSERT_TRUE(props::SetFloat(&r, "Scale Max", 1.0f));
  EXPECT_EQ(r.scaleMax, 2.0f) << "at least the current minimum";
  ASSERT_TRUE(props::SetInt(&r, "Morale Points (>=0)", -4));
  EXPECT_EQ(r.moralePoints, 0);
  // Any nonzero integer is stored as 1, so the member can be compared with 1.
  ASSERT_TRUE(props::SetInt(&r, "Liftable", 7));
  EXPECT_EQ(r.liftable, 1);
}

// The whole integer is clamped to the named range before it is narrowed to
// a byte (the low byte of 260 would be 4, of 300 44).
TEST_F(CharacterResourceData, ByteRangesClampTheWholeInteger) {
  // -1 must end at the lower bound; narrowed first, it would be 255 and end at the upper one.
  const struct {
    const char* name;
    int32_t set;
    int32_t stored;
  } cases[] = {
      {"Reaction Speed [0..10]", 12, 10},    {"Reaction Speed [0..10]", 260, 10},
      {"Reaction Speed [0..10]", -1, 0},     {"Reaction Speed [0..10]", 3, 3},
      {"Retreat Chance [0..100]", 300, 100}, {"Retreat Chance [0..100]", -1, 0},
      {"Retreat Chance [0..100]", 55, 55},
  };
  for (const auto& c : cases) {
    TCharacterR r;
    ASSERT_TRUE(props::SetInt(&r, c.name, c.set));
    EXPECT_EQ(props::GetInt(&r, c.name), c.stored) << c.name << " set to " << c.set;
  }
}

TEST_F(CharacterResourceData, CameraCollisionIsRefusedWhileOcclusionFadingIsOn) {
  TCharacterR r;
  r.GetOcclusionFading().enabled = 1;
  testsupport::DebugCapture capture;
  // The set counts as answered even though the value is refused, so a caller learns of the refusal
  // only from the message or by reading the property back.
  ASSERT_TRUE(props::SetInt(&r, "Camera Collide", 1));
  EXPECT_EQ(r.cameraCollide, 0);
  EXPECT_TRUE(capture.Contains(4, "Cannot enable camera collision because occlusion fading is enabled!"));

  r.GetOcclusionFading().enabled = 0;
  // The same set goes through once fading is off, so it was the fading alone that stood in the
  // way.
  ASSERT_TRUE(props::SetInt(&r, "Camera Collide", 1));
  EXPECT_EQ(r.cameraCollide, 1);
}

TEST_F(CharacterResourceData, PropertiesFollowTheBaseInOrder) {
  TCharacterR r;
  TEPropertyInfoList all;
  EnumerateObjectProperties(&r, &all);
  // The base's properties are counted, not assumed, so the row numbers below stay right when the
  // base gains or loses one.
  TLocalEntityResource base;
  TEPropertyInfoList own;
  EnumerateObjectProperties(&base, &own);
  ASSERT_GT(all.count, own.count);
  const int32_t first = own.count;
  // Rows are counted from the first property after the base's. Only some are named, but inserting
  // or removing one shifts each row behind it and fails the test.
  const struct {
    int32_t index;
    const char* name;
    uint32_t type;
  } rows[] = {
      {0, "Strike Range(m)", 0x400201},
      {3, "Body", 0x410801},
      {8, "Task", 0x400203},
      {12, "Move Node Radius (nodes >=0)", 0x400200},
      {26, "Retreat Chance [0..100]", 0x400200},
      {42, "Multimedia", 0x460753},
      {48, "Gender", 0x466000},
      {63, "FaceFX File", 0x466026},
      {64, "FaceExpressions", 0x400203},
      {82, "Jump Ability", 0x46bcd8},
      {84, "SourceInfo", 0x400213},
      {87, "Camera Collider Override", 0x410801},
      {88, "LOD Cross-fade", 0x400203},
  };
  for (const auto& row : rows) {
    const int32_t at = first + row.index;
    // Stops the test before an entry past the end of the list is read.
    ASSERT_LT(at, all.count);
    EXPECT_STREQ(all.items[at].name, row.name);
    EXPECT_EQ(all.items[at].type, row.type) << row.name;
  }
  // The last row is 88 and rows start at 0, which makes 89.
  EXPECT_EQ(all.count - first, 89);
}

TEST_F(CharacterResourceData, DamagedAndCutRecordsAreReadWithoutHarm) {
  TCharacterR full;
  // A string, a bone name deep inside a nested record and a perception value are set, so that some
  // of the cuts fall within them.
  full.faceFXFile = "x";
  full.bossProperties.extraCameraColliders.colliders[2].bone.SetBoneName("Jaw");
  full.perception.fieldOfView = 10.0f;
  const Bytes bytes = WriteArchive(full);
  // Cuts the record at 0, 7, 14 bytes and so on, which ends it within ids, sizes and values alike
  // without trying each length.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TCharacterR read;
    // The result is not checked, since a cut record may well be reported as bad. What matters is
    // that the resource can still be saved and that save read.
    ReadArchive(read, bytes.data(), n);
    // Reading converts what a cut record lacks (ranges, capsule); the form
    // settles within three rounds and then stays.
    Bytes form = WriteArchive(read);
    // Rounds 0 to 2 may each give new bytes, which become the next input. A change in round 3
    // fails the ASSERT_LT, so at most three changes are allowed.
    for (int round = 0; round < 4; ++round) {
      TCharacterR back;
      ASSERT_TRUE(ReadArchive(back, form)) << n;
      const Bytes next = WriteArchive(back);
      if (next == form) break;
      ASSERT_LT(round, 3) << "prefix " << n << " never settles";
      form = next;
    }
  }
  // A value of the wrong size where a nested chunk belongs, a huge string
  // length: read, nothing more.
  TCharacterR odd;
  // Field 183 gets four bytes of a float where a record belongs, and 139 claims 0x7fffffff
  // characters with none behind the length. The string must stay empty and not take the claimed
  // length.
  ReadArchive(odd, ArchiveChunk().Float(183, 1.0f).Raw(139, ByteFixture().LE32(0x7fffffff)).Bytes());
  EXPECT_EQ(odd.faceFXFile.Length(), 0);
}
