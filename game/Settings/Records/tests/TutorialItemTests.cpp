// The tutorial item's stored fields, laid by hand, and what a damaged or
// truncated form does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Settings/Records/TutorialItems.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace tutorialitemtests {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

TEST(TutorialItem, StoredFieldsFollowTheResourcesOwn) {
  TTutorialItemR item;
  item.kind = 7;
  item.messageName.Assign("WELCOME");
  item.oldMessageText.Assign("old text");
  item.messageText.SetKey("TUTORIAL@WELCOME");
  const std::vector<uint8_t> written = testsupport::WriteArchive(item);
  const testsupport::ArchiveEntryList entries = testsupport::ArchiveEntries(written);
  // The item's own fields follow 5 in this order (the data resource's own
  // are pinned with it).
  size_t at = 0;
  while (at < entries.size() && entries[at].first != 5) ++at;
  ASSERT_LE(at + 4, entries.size());
  EXPECT_EQ(entries[at].second, ByteFixture().I32(7).Vector());
  EXPECT_EQ(entries[at + 1].first, 30);
  EXPECT_EQ(entries[at + 1].second, ByteFixture().LE32(7).Bytes("WELCOME", 7).Vector());
  EXPECT_EQ(entries[at + 2].first, 31);
  EXPECT_EQ(entries[at + 2].second, ByteFixture().LE32(8).Bytes("old text", 8).Vector());
  EXPECT_EQ(entries[at + 3].first, 32);
  EXPECT_EQ(entries[at + 3].second, testsupport::WriteArchive(item.messageText));
  const std::vector<uint8_t>& text = entries[at + 3].second;

  // Read back from a hand-laid chunk of only these fields.
  const std::vector<uint8_t> laid = ArchiveChunk()
                                        .Int(5, 7)
                                        .String(30, "WELCOME")
                                        .String(31, "old text")
                                        .Raw(32, ByteFixture().Bytes(text.data(), text.size()))
                                        .Bytes();
  TTutorialItemR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, laid));
  EXPECT_EQ(back.kind, 7);
  EXPECT_STREQ(back.messageName.CStr(), "WELCOME");
  EXPECT_STREQ(back.oldMessageText.CStr(), "old text");
  EXPECT_STREQ(back.messageText.GetKey().CStr(), "TUTORIAL@WELCOME");
  for (size_t n = 1; n < laid.size(); ++n) {
    TTutorialItemR cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, laid.data(), n)) << n;
  }
}

}  // namespace tutorialitemtests
