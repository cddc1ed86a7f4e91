// The ambient-effects record a skill's end announces: the path laid out in
// the record's fields, and every name that would leave the effects folder or
// not fit refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/Actions/Strikes/SkillEffects.h"
#include "testsupport/ByteFixture.h"

namespace {

TEST(SkillEndEffect, TheRecordCarriesThePathKindThreeAndNoPosition) {
  uint8_t record[kAmbientEffectRecordSize];
  // The 0xAB fill makes a byte the builder leaves unwritten show up, since the comparison below
  // covers the whole record, padding included.
  std::memset(record, 0xAB, sizeof record);
  ASSERT_TRUE(BuildSkillEndEffectRecord("C:\\Game\\", "Fire Ball", record));
  const std::string path = "C:\\Game\\amBXData\\Effects\\Fire_Ball_end.xml";
  testsupport::ByteFixture expected;
  expected.Bytes(path.data(), path.size());
  for (size_t i = path.size(); i < 264; ++i) expected.U8(0);
  // The layout adds up to the full record: 264 bytes of path, 4 of kind, 8 for the two words, 24
  // zeros, 300 in all. 0x7F800000 is the bit pattern of positive infinity in a float.
  expected.LE32(3).LE32(0x7F800000u).LE32(0x7F800000u);
  for (int i = 0; i < 24; ++i) expected.U8(0);
  ASSERT_EQ(expected.Vector().size(), 300u);
  EXPECT_EQ(std::vector<uint8_t>(record, record + 300), expected.Vector());
}

TEST(SkillEndEffect, NamesThatLeaveTheFolderOrDoNotFitSendNothing) {
  uint8_t record[kAmbientEffectRecordSize];
  const std::string base = "C:\\Game\\";
  // The room the name has: 263 characters of path.
  const size_t room = 263 - base.size() - std::strlen("amBXData\\Effects\\") - std::strlen("_end.xml");
  // With this base the room is 263 - 8 - 17 - 8 = 230, so 230 letters are sent and 231 refused. An
  // empty name is accepted.
  const struct {
    std::string name;
    bool sent;
  } cases[] = {
      {"Shock-Wave_2", true}, {"", true},          {"..\\x", false},      {"../x", false},
      {"a/b", false},         {"a\\b", false},     {"a.b", false},        {"a:b", false},
      {"\xC3\xA9t\xC3\xA9", false}, {std::string("a\0b", 3), true},  // stops at the terminator
      {std::string(room, 'n'), true}, {std::string(room + 1, 'n'), false}, {std::string(100000, 'n'), false},
  };
  for (const auto& c : cases) {
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(BuildSkillEndEffectRecord(base.c_str(), c.name.c_str(), record), c.sent) << c.name.size();
    if (!c.sent) {
      // Zeros over the earlier 0xAB fill show that a refusal clears the record as well as
      // returning false.
      EXPECT_EQ(std::count(record, record + 300, 0), 300) << "nothing half-built";
    } else {
      // Byte 263 is the last of the path field; a path of the full 263 characters leaves just this
      // one for the terminator.
      EXPECT_EQ(record[263], 0) << "terminated";
    }
  }
  EXPECT_FALSE(BuildSkillEndEffectRecord(base.c_str(), nullptr, record));
  EXPECT_FALSE(BuildSkillEndEffectRecord(std::string(300, 'b').c_str(), "x", record)) << "a base too long";
  EXPECT_FALSE(AnnounceSkillEndEffect(nullptr, "x"));
}

}  // namespace
