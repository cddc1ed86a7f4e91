// The item resource's stored fields, defaults and setter rules.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "base/Object/EProperty.h"
#include "game/Items/ItemClasses.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;

namespace {

// Copies the float's bytes as they lie in memory, so the expected archive entries can be compared
// byte for byte.
std::vector<uint8_t> FloatBytes(float v) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

}  // namespace

// The constructor sets a blink-out time of 5.0, but reading an archive without that field gives
// 4.0. Both defaults are fixed here, and making them equal would change either new items or the
// ones read from archives that omit the field.
TEST(ItemResource, ConstructedAndReadDefaultsDifferOnlyInBlinkOutTime) {
  TItemR created;
  EXPECT_EQ(created.lifeSpan, -1.0f);
  EXPECT_EQ(created.blinkOutTime, 5.0f);
  EXPECT_EQ(created.blinkSpeed, 0.05f);
  EXPECT_EQ(created.powerLevel, 0);
  EXPECT_EQ(created.forgeable, 0);
  EXPECT_EQ(created.minTransparency, 0.0f);
  EXPECT_EQ(created.minionPickupVariant.acceptedKinds, 0xFFFFFu);
  EXPECT_EQ(created.GetModel(), nullptr);

  // An empty chunk: every field absent.
  TItemR read;
  // The chunk has no fields, so what is found afterwards comes from the reader's defaults.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.blinkOutTime, 4.0f);
  EXPECT_EQ(read.lifeSpan, -1.0f);
  EXPECT_EQ(read.blinkSpeed, 0.05f);
}

TEST(ItemResource, StoredFieldsFollowTheFieldTable) {
  // Hand-laid: 34 one byte, 142 and 145-147 floats, 144 one byte.
  ArchiveChunk chunk;
  // The values differ from the defaults, so a field that was skipped or read under the wrong id
  // shows up. The 0.0 blink speed also proves that a stored zero is not taken for an absent field.
  chunk.Byte(34, 7).Float(142, 12.5f).Byte(144, 1).Float(145, 0.25f).Float(146, 2.0f).Float(147, 0.0f);
  TItemR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
  EXPECT_EQ(read.powerLevel, 7);
  EXPECT_EQ(read.lifeSpan, 12.5f);
  EXPECT_EQ(read.forgeable, 1);
  EXPECT_EQ(read.minTransparency, 0.25f);
  EXPECT_EQ(read.blinkOutTime, 2.0f);
  EXPECT_EQ(read.blinkSpeed, 0.0f);

  // The writer lays the same values out under the same ids, in archive order.
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 34, 147);
  const testsupport::ArchiveEntryList expected = {
      {34, {7}}, {142, FloatBytes(12.5f)}, {144, {1}}, {145, FloatBytes(0.25f)}, {146, FloatBytes(2.0f)},
      {147, FloatBytes(0.0f)}};
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> simple;
  // The range also holds other fields between 34 and 142, which this comparison leaves out; the
  // round trip below covers them.
  for (const auto& entry : entries)
    if (entry.first == 34 || entry.first >= 142) {
      if (entry.first == 143) continue;  // the embedded detection record
      simple.push_back(entry);
    }
  EXPECT_EQ(simple, expected);

  // The rest round-trips through a second read.
  TItemR again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(read)));
  // The written bytes are compared instead of single members, so the embedded record and the
  // fields skipped above are checked too.
  EXPECT_EQ(testsupport::WriteArchive(again), testsupport::WriteArchive(read));
}

TEST(ItemResource, TruncatedDataFailsWithoutHarm) {
  ArchiveChunk chunk;
  chunk.Byte(34, 3).Float(142, 1.0f).Float(146, 1.0f);
  const std::vector<uint8_t> bytes = chunk.Bytes();
  // Each cut length must fail, including zero bytes. That differs from a chunk without fields,
  // which reads successfully.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TItemR read;
    EXPECT_FALSE(testsupport::ReadArchive(read, bytes.data(), n)) << n;
  }
  TItemR read;
  // The full length succeeds, so the failures above come from the cut and not from the data.
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes.data(), bytes.size()));
}

TEST(ItemResource, SettersKeepTheirRules) {
  // A property travels as one machine word. An expectInt of zero or more means the result is
  // compared as an integer; -1 selects expectFloat.
  struct Case {
    const char* name;
    uintptr_t word;
    float expectFloat;
    int32_t expectInt;
  };
  // Out-of-range values are clamped, not refused: power 25 becomes 10, transparency 1.5 becomes
  // 1.0, and negative times become 0.0. Forgeable turns 7 into 1. Values within range pass
  // unchanged.
  const Case cases[] = {
      {"Power Level (1-10 or 0)", PropertyWordFromInt(25), 0.0f, 10},
      {"Power Level (1-10 or 0)", PropertyWordFromInt(4), 0.0f, 4},
      {"Forgeable", 7, 0.0f, 1},
      {"Min. Transparency While Equiped [0.0 .. 1.0]", PropertyWordFromFloat(1.5f), 1.0f, -1},
      {"Min. Transparency While Equiped [0.0 .. 1.0]", PropertyWordFromFloat(-1.0f), 0.0f, -1},
      {"Blink Out Time", PropertyWordFromFloat(-3.0f), 0.0f, -1},
      {"Blink Speed", PropertyWordFromFloat(-0.5f), 0.0f, -1},
      {"Blink Speed", PropertyWordFromFloat(0.2f), 0.2f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TItemR res;
    // Setting succeeds even for a value that gets clamped, so the rule is visible only by reading
    // the property back.
    ASSERT_TRUE(SetObjectProperty(&res, c.name, c.word));
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&res, c.name, &word));
    if (c.expectInt >= 0)
      EXPECT_EQ(IntFromPropertyWord(word), c.expectInt);
    else
      EXPECT_EQ(FloatFromPropertyWord(word), c.expectFloat);
  }
}

TEST(ItemResource, EditorListsTheItemPropertiesInOrder) {
  TItemR res;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&res, &list);
  const char* expected[] = {"Power Level (1-10 or 0)", "Task", "Minion Pickup Variant", "Model", "Multimedia",
                            "Drop Media", "Glitter Media", "Pickup Media", "Spawn Media", "Life Span",
                            "Blink Out Time", "Blink Speed", "Forgeable",
                            "Min. Transparency While Equiped [0.0 .. 1.0]"};
  // The item's block is found by its first name, so properties listed before it may change without
  // breaking this test.
  const int32_t first = list.IndexOf(expected[0]);
  ASSERT_GE(first, 0);
  // Guards the loop, which reads fourteen entries from first onward.
  ASSERT_GE(list.count, first + 14);
  for (int32_t i = 0; i < 14; ++i) EXPECT_STREQ(list.items[first + i].name, expected[i]);
  EXPECT_EQ(list.items[first].type, 0x400200u);
  EXPECT_EQ(list.items[first + 3].type, 0x410801u);
  EXPECT_EQ(list.items[first + 4].type, 0x460753u);
}
