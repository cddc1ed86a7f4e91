// The target behaviours' resource: its stored form, the stop ranges older
// archives carry as one value, and the stop range for each kind of target.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Objects/Objects.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

// Class registration runs once, before the first test, so the tests share one set of class tables
// and none of them registers again.
class TargetBehaviorResource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
  }
};

// A resource that holds only the old single value must come out with that value in each range, and
// with the converted mark set.
TEST_F(TargetBehaviorResource, AnOlderArchivesStopRangeFillsEveryRangeOnce) {
  struct Case {
    float legacy, range;
  };
  // A legacy value of 3 fills the ranges with 3, while -1 and 0 both give 0, so a negative range
  // never survives the conversion.
  for (const Case& c : {Case{3.0f, 3.0f}, Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}}) {
    TTargetBR read;
    // Field 33 is the old single value. Fields 35 and 36 are left out, which is what makes the
    // read convert.
    ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(33, c.legacy).Bytes()));
    for (float range : read.stopRanges.ranges) EXPECT_EQ(range, c.range) << c.legacy;
    EXPECT_EQ(read.stopRangesConverted, 1);
    // Absent fields take the archive's defaults, not the constructor's.
    EXPECT_EQ(read.maxRange, 64.0f);
    EXPECT_EQ(read.maxRangeSpread, 5.0f);
    EXPECT_EQ(read.attackImmuneTargets, 1);
  }
  // Converted once: the stored ranges stand.
  TTargetBR read;
  // Field 36 is 1 here, so the 3 in field 33 must not reach the ranges; they come from the nested
  // chunk in field 35 alone.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk()
                                    .Chunk(16, ArchiveChunk())
                                    .Float(30, 12.0f)
                                    .Float(33, 3.0f)
                                    .Byte(34, 0)
                                    .Chunk(35, ArchiveChunk().Float(41, 2.5f))
                                    .Int(36, 1)
                                    .Bytes()));
  EXPECT_EQ(read.maxRange, 12.0f);
  EXPECT_EQ(read.attackImmuneTargets, 0);
  // The nested chunk holds only field 41, the second range, so 2.5 appears there and the three
  // absent ranges read as 1.
  const float expected[] = {1.0f, 2.5f, 1.0f, 1.0f};
  for (int32_t i = 0; i < TTBRStopRanges::kKindCount; ++i) EXPECT_EQ(read.stopRanges.ranges[i], expected[i]) << i;
}

TEST_F(TargetBehaviorResource, WrittenFieldsReadBack) {
  TTargetBR written;
  written.maxRange = 12.0f;
  written.maxRangeSpread = 2.0f;
  written.legacyStopRange = 7.0f;
  written.attackImmuneTargets = 0;
  // The ranges become 0.5, 1, 1.5 and 2. As no two are equal, a field written in one place and
  // read into another would show.
  for (int32_t i = 0; i < TTBRStopRanges::kKindCount; ++i) written.stopRanges.ranges[i] = 0.5f * (i + 1);
  // Without this mark the read would take the legacy 7 as not yet converted and overwrite the four
  // ranges with it.
  written.stopRangesConverted = 1;
  TTargetBR read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(written)));
  EXPECT_EQ(read.maxRange, 12.0f);
  EXPECT_EQ(read.maxRangeSpread, 2.0f);
  EXPECT_EQ(read.legacyStopRange, 7.0f);
  EXPECT_EQ(read.attackImmuneTargets, 0);
  EXPECT_EQ(read.stopRangesConverted, 1);
  for (int32_t i = 0; i < TTBRStopRanges::kKindCount; ++i) EXPECT_EQ(read.stopRanges.ranges[i], 0.5f * (i + 1));
}

// The ranges are clamped when they are set through their properties: -2 becomes 0, 2.5 stays. Each
// name must also reach its own index.
TEST_F(TargetBehaviorResource, ARangeOfZeroOrLessIsStoredAsZero) {
  TTBRStopRanges ranges;
  const char* const names[] = {"Default Range", "Character Range", "Damage Block Range", "Damage Object Range"};
  for (int32_t i = 0; i < TTBRStopRanges::kKindCount; ++i)
    for (const float given : {-2.0f, 0.0f, 2.5f}) {
      ASSERT_TRUE(SetObjectProperty(&ranges, names[i], PropertyWordFromFloat(given))) << names[i];
      EXPECT_EQ(ranges.ranges[i], given > 0.0f ? given : 0.0f) << names[i] << " " << given;
    }
  // The resource's own floats are stored as given.
  TTargetBR resource;
  ASSERT_TRUE(SetObjectProperty(&resource, "MaxRange (m)", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(resource.maxRange, -3.0f);
}

TEST_F(TargetBehaviorResource, TheStopRangeFollowsTheKindOfTarget) {
  TTBRStopRanges ranges;
  // The ranges are 1, 2, 3 and 4, so the number returned tells which index was chosen.
  for (int32_t i = 0; i < TTBRStopRanges::kKindCount; ++i) ranges.ranges[i] = 1.0f + static_cast<float>(i);
  TCharacterE character;
  TDamageOE object;
  TDamageBE block;
  TKZEntity other;
  // No target at all and an entity of none of the special kinds both fall back to index 0, the
  // default range.
  EXPECT_EQ(GetStopRangeFor(ranges, nullptr), 1.0f);
  EXPECT_EQ(GetStopRangeFor(ranges, &character), 2.0f);
  EXPECT_EQ(GetStopRangeFor(ranges, &block), 3.0f);
  EXPECT_EQ(GetStopRangeFor(ranges, &object), 4.0f);
  EXPECT_EQ(GetStopRangeFor(ranges, &other), 1.0f);
}

}  // namespace
