// Index lists whose indices are borrowed from the caller: the index size
// follows the format, and the archive holds the format (20), the count (21)
// and count x index size bytes (22), laid out here by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "render/Device/REDeclaration.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

TEST(IndexListStoredForm, Borrowed32BitIndicesKeepTheirSizeInTheArchive) {
  uint32_t external[3] = {1, 70000, 3};
  TREIndexList borrowed;
  borrowed.SetExternalData(external, 3, TREIndexList::kFormat32);
  EXPECT_EQ(4, borrowed.GetIndexSize());
  EXPECT_FALSE(borrowed.OwnsData());
  ArchiveChunk expected;
  expected.Byte(20, 2).Int(21, 3).Raw(22, ByteFixture().LE32(1).LE32(70000).LE32(3));
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(borrowed));

  // Read back: owned storage of 32-bit indices.
  TREIndexList back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(TREIndexList::kFormat32, back.GetFormat());
  EXPECT_EQ(4, back.GetIndexSize());
  EXPECT_TRUE(back.OwnsData());
  ASSERT_EQ(3, back.GetCount());
  uint32_t read[3];
  std::memcpy(read, back.GetData(), sizeof read);
  EXPECT_EQ(70000u, read[1]);

  // Borrowing 16-bit indices afterwards gives size 2 again.
  uint16_t small[2] = {5, 6};
  back.SetExternalData(small, 2, TREIndexList::kFormat16);
  EXPECT_EQ(2, back.GetIndexSize());
  ArchiveChunk sixteen;
  sixteen.Byte(20, 1).Int(21, 2).Raw(22, ByteFixture().LE16(5).LE16(6));
  EXPECT_EQ(sixteen.Bytes(), testsupport::WriteArchive(back));
}

}  // namespace
