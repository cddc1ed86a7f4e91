/*
 * Checks that the console data objects survive being written to a memory stream and read back, and
 * that damaged input can't make their blocks larger than the data supplied. The fixture starts the
 * render engine module before each test and shuts it down afterwards. Most tests fill one object,
 * write it and read it into a second one, some of them preloaded with other data to show that
 * reading replaces it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REConsoleData.h"

namespace {

class ConsoleData : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  static void RoundTrip(TEObject* from, TEObject* to, TEMemoryStream& stream) {
    ASSERT_EQ(WriteObjectToStream(from, &stream), S_OK);
    // Writing leaves the stream at its end, so it has to go back to the start before the read.
    stream.Seek(0, 0);
    ASSERT_EQ(ReadObjectFromStream(to, &stream), S_OK);
  }
  static bool Contains(TEMemoryStream& stream, const void* bytes, size_t n) {
    const uint8_t* data = stream.GetBuffer();
    // The size is cast to a signed type so that the comparison stays signed. A stream shorter than
    // the pattern skips the loop and gives false.
    for (int32_t i = 0; i + static_cast<int32_t>(n) <= stream.GetSize(); ++i)
      if (std::memcmp(data + i, bytes, n) == 0) return true;
    return false;
  }
};

TEST_F(ConsoleData, BlocksRoundTripByteForByte) {
  TREX360Data x360;
  // Only the second block is filled, so a mix-up of the two blocks would show in the checks below.
  x360.second = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TREX360Data readX360;
  readX360.first = {9};  // replaced by the empty block read
  TEMemoryStream stream;
  RoundTrip(&x360, &readX360, stream);
  EXPECT_TRUE(readX360.first.empty());
  EXPECT_EQ(readX360.second, x360.second);

  TREPS3IndexBufferResource indices;
  indices.data = {0xAA, 0xBB, 0xCC, 0xDD};
  indices.indexCount = 2;
  indices.indexSize = true;
  indices.indexKind = 0x12345678;
  TREPS3IndexBufferResource readIndices;
  TEMemoryStream second;
  RoundTrip(&indices, &readIndices, second);
  EXPECT_EQ(readIndices.data, indices.data);
  EXPECT_EQ(readIndices.indexCount, 2);
  EXPECT_TRUE(readIndices.indexSize);
  EXPECT_EQ(readIndices.indexKind, 0x12345678u);

  TREPS3TextureResource texture;
  for (int32_t i = 0; i < 5; ++i) texture.values[i] = 100 + i;
  texture.data = {7, 7};
  TREPS3TextureResource readTexture;
  TEMemoryStream third;
  RoundTrip(&texture, &readTexture, third);
  EXPECT_EQ(readTexture.values[4], 104);
  EXPECT_EQ(readTexture.data, texture.data);
}

TEST_F(ConsoleData, EmptyBlockWritesNoBytesProperty) {
  // The size 0 is the default and the bytes are left out: a marker value in
  // the texture fields shows up, no block does.
  TREPS3TextureResource empty;
  empty.values[0] = 0x5A5A5A5A;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&empty, &stream), S_OK);
  TREPS3TextureResource withBlock;
  withBlock.values[0] = 0x5A5A5A5A;
  withBlock.data.assign(64, 0xEE);
  TEMemoryStream full;
  ASSERT_EQ(WriteObjectToStream(&withBlock, &full), S_OK);
  // Both objects differ only in the 64 bytes of the block, so the fuller stream must be larger by
  // at least that much; property overhead may add more.
  EXPECT_GE(full.GetSize() - stream.GetSize(), 64);
  const uint8_t block[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(Contains(stream, block, sizeof block));
  TREPS3TextureResource read;
  // Stale content that the read must clear, even though the stream holds no bytes for the block.
  read.data = {1};
  stream.Seek(0, 0);
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  EXPECT_TRUE(read.data.empty());
  EXPECT_EQ(read.values[0], 0x5A5A5A5A);
}

TEST_F(ConsoleData, VRAMTypesAndBlockChecks) {
  const TREPS3VRAMResource base;
  const TREPS3TextureResource texture;
  const TREPS3VertexBufferResource vertices;
  const TREPS3IndexBufferResource indices;
  EXPECT_EQ(base.GetVRAMType(), 0);
  EXPECT_EQ(texture.GetVRAMType(), 1);
  EXPECT_EQ(vertices.GetVRAMType(), 4);
  EXPECT_EQ(indices.GetVRAMType(), 5);
  // Three items of 4 bytes need exactly 12, so 12 holds them and 11 doesn't. A negative count is
  // refused. In the last case 0x40000000 * 8 is 0x200000000, whose low 32 bits are 0, so a product
  // cut to 32 bits would wrongly seem to fit.
  EXPECT_TRUE(ConsoleBlockHolds(12, 3, 4));
  EXPECT_FALSE(ConsoleBlockHolds(11, 3, 4));
  EXPECT_FALSE(ConsoleBlockHolds(100, -1, 4));
  EXPECT_FALSE(ConsoleBlockHolds(0x7FFFFFFF, 0x40000000, 8));
}

TEST_F(ConsoleData, TruncatedAndOversizedInputIsRefused) {
  TREMeshX360Data mesh;
  mesh.first = {1, 2, 3};
  mesh.second.assign(40, 5);
  mesh.vertexCount = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&mesh, &stream), S_OK);
  const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  // Cuts the input at 0, 3, 6 and so on, each time reading into a fresh object so that nothing
  // carries over. The read's result is left unchecked because only the block sizes matter here; at
  // cut 0 both blocks must be empty.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TREMeshX360Data read;
    ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(cut));
    // Whatever was read, a block is never larger than the input.
    EXPECT_LE(read.first.size() + read.second.size(), cut);
  }
}

}  // namespace
