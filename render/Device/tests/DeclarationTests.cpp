/*
 * Tests vertex declaration descriptions and the archive form of index lists. The first part
 * derives element offsets from a vertex format and checks comparison, counting and growth. The
 * second writes archives field by field through a stand-alone object, so that format, count and
 * bytes can contradict one another, then reads them into a real list. A list that fails to read
 * must still end up empty and consistent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REVertexFormat.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

TEST(DeclarationDesc, FromFormatLaysTheElementsOutOnStreamZero) {
  TREVertexFormat format;
  format.SetKind(TREVertexFormat::kKindPositionNormalTexture);
  TREVertexDeclarationDesc description;
  description.FromFormat(format);
  ASSERT_EQ(description.GetCount(), 3);
  // Position and normal take 12 bytes each, so the elements start at 0, 12 and 24.
  const int32_t offsets[3] = {0, 12, 24};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(description.GetElements()[i].code, format.ElementAt(i));
    EXPECT_EQ(description.GetElements()[i].offset, offsets[i]);
    EXPECT_EQ(description.GetElements()[i].reserved, 0);
    EXPECT_EQ(description.GetElements()[i].stream, 0);
  }
  TREVertexDeclarationDesc copy;
  copy.CopyFrom(description);
  EXPECT_TRUE(copy.Equals(description));
  // A capacity below the count drops the elements past it, here the third.
  copy.SetCapacity(2);
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_FALSE(copy.Equals(description));
}

TEST(DeclarationDesc, EqualityKeepsOrderAndFloatWeightsAreCountedByEncoding) {
  TREVertexDeclarationDesc a, b;
  a.AddElement(kElementPosition, 0, 0);
  a.AddElement(kElementColor, 12, 0);
  b.AddElement(kElementColor, 12, 0);
  b.AddElement(kElementPosition, 0, 0);
  EXPECT_FALSE(a.Equals(b));
  // Emptied and refilled in the same order as a, so that the stream number is the only difference
  // left.
  b.Free();
  b.AddElement(kElementPosition, 0, 0);
  b.AddElement(kElementColor, 12, 1);  // another stream
  EXPECT_FALSE(a.Equals(b));

  TREVertexDeclarationDesc weights;
  for (uint32_t code : {kElementBlendWeight, kElementBlendWeight + 1, kElementBlendWeightByte,
                        kElementBlendWeightByte + 3, kElementBlendWeight + 7})
    weights.AddElement(code, 0, 0);
  // Usage indices 0, 1 and 7 of the float code count; the two byte-encoded weights share the
  // semantic but not the encoding.
  EXPECT_EQ(weights.CountFloatWeights(), 3);
  // Growth: many elements keep their values.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(weights.AddElement(kElementTexCoord + i, i, 0), 5 + i);
  EXPECT_EQ(weights.GetElements()[104].offset, 99);
}

// Format, count and bytes are stored just as given, without being checked against each other; this
// is how the malformed cases below are made.
std::vector<uint8_t> IndexListArchive(uint8_t format, int32_t count, const std::vector<uint8_t>& bytes) {
  // Written by a list holding the bytes, then its count and format changed
  // in the archive's place by writing fields of another list.
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    struct Raw : TEObject {
      uint8_t format;
      int32_t count;
      std::vector<uint8_t> bytes;
      // The field numbers 20, 21 and 22 must match the ones the index list reads, or the archive
      // would not reach its fields.
      void SerializeFields(TEStorageStream* stream) override {
        stream->SerializeByte(format, 20);
        stream->SerializeInt(count, 21);
        stream->SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 22, "s");
      }
    } raw;
    raw.format = format;
    raw.count = count;
    raw.bytes = bytes;
    raw.Serialize(&writer);
  }
  // The bytes are copied out because the stream's buffer ends with this function.
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

TEST(IndexList, ReadsIndicesOfEitherSizeAndRoundTrips) {
  // Format 2 means 32-bit indices, so these twelve bytes hold the three values 1, 2 and 3.
  const std::vector<uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  TREIndexList list;
  ASSERT_TRUE(ReadArchive(list, IndexListArchive(2, 3, bytes)));
  EXPECT_EQ(list.GetIndexSize(), 4);
  EXPECT_EQ(list.GetCapacity(), 3);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_TRUE(list.OwnsData());
  EXPECT_EQ(std::memcmp(list.GetData(), bytes.data(), 12), 0);

  TREIndexList again;
  ASSERT_TRUE(ReadArchive(again, WriteArchive(list)));
  EXPECT_EQ(again.GetFormat(), TREIndexList::kFormat32);
  EXPECT_EQ(std::memcmp(again.GetData(), bytes.data(), 12), 0);
}

TEST(IndexList, MalformedArchivesReadAsEmpty) {
  struct Case {
    const char* what;
    uint8_t format;
    int32_t count;
    size_t bytes;
  };
  // Three 16-bit indices need 6 bytes where 4 are given, and three 32-bit ones need 12 where 6 are
  // given. The check must therefore use the index size of the format that was read.
  const Case cases[] = {
      {"unknown format", 3, 2, 12},
      {"negative count", 1, -1, 4},
      {"more indices than bytes", 1, 3, 4},
      {"32-bit indices in 16-bit room", 2, 3, 6},
  };
  for (const Case& c : cases) {
    TREIndexList list;
    EXPECT_FALSE(ReadArchive(list, IndexListArchive(c.format, c.count, std::vector<uint8_t>(c.bytes, 7))))
        << c.what;
    EXPECT_EQ(list.GetCount(), 0) << c.what;
    // Even after a failed read the index size must be usable, since callers compute byte offsets
    // from it.
    EXPECT_TRUE(list.GetIndexSize() == 2 || list.GetIndexSize() == 4) << c.what;
    EXPECT_GE(list.GetCapacity(), list.GetCount()) << c.what;
  }
  // Truncated archives: every prefix reads without touching memory outside.
  const std::vector<uint8_t> whole = IndexListArchive(1, 4, std::vector<uint8_t>(8, 1));
  for (size_t n = 0; n < whole.size(); ++n) {
    TREIndexList list;
    ReadArchive(list, whole.data(), n);
    // The success flag is ignored here. What matters is that a list never claims more 16-bit
    // indices than the prefix has bytes for.
    EXPECT_LE(static_cast<size_t>(list.GetCount()) * 2, n);
  }
}

TEST(IndexList, ResizeKeepsTheCountAndLeavesForeignDataAlone) {
  TREIndexList list;
  // Resizing sets the room only; the count stays 0 until indices are put in.
  list.Resize(8);
  EXPECT_EQ(list.GetCapacity(), 8);
  EXPECT_EQ(list.GetCount(), 0);
  uint16_t external[4] = {1, 2, 3, 4};
  list.SetExternalData(external, 4, TREIndexList::kFormat16);
  EXPECT_FALSE(list.OwnsData());
  // External storage belongs to the caller, here an array on the stack, so the list may neither
  // free nor replace it; the call changes nothing.
  list.Resize(16);
  EXPECT_EQ(list.GetCapacity(), 4);
  EXPECT_EQ(list.GetData(), reinterpret_cast<uint8_t*>(external));
}

}  // namespace
