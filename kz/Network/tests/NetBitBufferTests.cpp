/*
 * Checks the bit buffer by writing fields of odd widths, loading the written bytes back and
 * reading them with the same widths in the same order. The stream stores no widths, so reader and
 * writer must agree on them. Loading restarts reading at the first bit and clears the overrun
 * mark, which lets a test reuse one buffer. Short and damaged input is covered too: a read past
 * the end gives zeros and sets the mark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kz/Network/KZNetBitBuffer.h"
#include "testsupport/ByteFixture.h"

namespace {

std::vector<uint8_t> NetBitBufferBytes(const TKZNetBitBuffer& buffer) {
  return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetByteCount());
}

TEST(NetBitBuffer, PacksLeastSignificantBitFirstAcrossBytes) {
  TKZNetBitBuffer buffer;
  EXPECT_EQ(8, buffer.GetFreeBits());
  const uint8_t three = 0b101;
  const uint8_t seven = 0x7F;
  buffer.WriteBits(&three, 3);
  buffer.WriteBits(&seven, 7);
  // The three bits 101 fill bits 0 to 2 and five of the seven ones fill bits 3 to 7, giving 0xFD.
  // The two ones left over give 0x03.
  EXPECT_EQ((std::vector<uint8_t>{0xFD, 0x03}), NetBitBufferBytes(buffer));
  EXPECT_EQ(10, buffer.GetBitsWritten());
  EXPECT_EQ(6, buffer.GetFreeBits());

  // Source bits above the count never reach the stream; whole bytes leave the
  // partial byte's bit offset alone.
  const uint8_t noisy = 0xF1;
  buffer.WriteBits(&noisy, 1);
  const uint8_t word[2] = {0xAB, 0xCD};
  buffer.WriteBits(word, 16);
  // 10 + 1 + 16 = 27 bits take four bytes, so after loading the count is 32 and five padding bits
  // remain to be read.
  buffer.LoadFromBuffer(buffer.GetBytes());
  EXPECT_EQ(8 * buffer.GetByteCount(), buffer.GetBitsWritten());
  EXPECT_EQ(0b101u, buffer.ReadValue(3));
  EXPECT_EQ(0x7Fu, buffer.ReadValue(7));
  EXPECT_EQ(1u, buffer.ReadValue(1));
  EXPECT_EQ(0xCDABu, buffer.ReadValue(16));
  EXPECT_EQ(0u, buffer.ReadValue(5)) << "the last byte's unused bits are zero";
  EXPECT_FALSE(buffer.HasOverrun());
}

TEST(NetBitBuffer, ValuesOfEveryWidthRoundTrip) {
  TKZNetBitBuffer buffer;
  std::vector<std::pair<uint64_t, int32_t>> fields;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int32_t width = 1; width <= 64; ++width) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // A shift by 64 is undefined for a 64-bit value, so the full width takes the seed unmasked.
    const uint64_t value = width == 64 ? seed : (seed & ((1ull << width) - 1));
    fields.emplace_back(value, width);
    buffer.WriteValue(value, width);
  }
  TKZNetBitBuffer copy;
  copy.LoadFromBuffer(buffer.GetBytes());
  for (const auto& [value, width] : fields) EXPECT_EQ(value, copy.ReadValue(width)) << width;
  EXPECT_FALSE(copy.HasOverrun());
  // The widths 1 to 64 add up to 2080 bits, exactly 260 bytes, so no padding is left and this read
  // lies wholly past the end.
  EXPECT_EQ(copy.Read64(), 0u);
  EXPECT_TRUE(copy.HasOverrun());
}

TEST(NetBitBuffer, ReadingPastTheEndGivesZerosAndIsRemembered) {
  TKZNetBitBuffer buffer;
  const uint8_t two[] = {0xFF, 0xFF};
  buffer.LoadFromBytes(two, 2);
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  buffer.ReadBits(out, 19);
  EXPECT_EQ(0xFF, out[0]);
  EXPECT_EQ(0xFF, out[1]);
  EXPECT_EQ(0x00, out[2]) << "three zero bits, the byte zeroed";
  EXPECT_EQ(0xAA, out[3]) << "bytes past the count are not touched";
  EXPECT_TRUE(buffer.HasOverrun());
  EXPECT_EQ(0, buffer.GetBitsLeft());

  buffer.LoadFromBytes(two, 2);
  EXPECT_FALSE(buffer.HasOverrun());
  EXPECT_EQ(16, buffer.GetBitsLeft());
  TKZNetBitBuffer empty;
  empty.LoadFromBytes(nullptr, 0);
  EXPECT_EQ(0u, empty.ReadValue(8));
  EXPECT_TRUE(empty.HasOverrun());
}

TEST(NetBitBuffer, BitsForRangeIsTheBitLengthOfTheSpan) {
  struct Case {
    int32_t maximum, minimum, bits;
  };
  // An empty span still takes one bit. From -3 to 512 the span is 515, which needs 10 bits; a
  // maximum of -1 over 0 becomes the unsigned span 0xFFFFFFFF and needs 32.
  const Case cases[] = {{0, 0, 1},       {1, 0, 1},      {63, 0, 6},     {512, 0, 10},   {1000, 0, 10},
                        {512000, 0, 19}, {255, 0, 8},    {256, 0, 9},    {65535, 0, 16}, {65536, 0, 17},
                        {512, -3, 10},   {-1, 0, 32},    {INT32_MAX, INT32_MIN, 32}, {16777216, 0, 25}};
  for (const Case& c : cases)
    EXPECT_EQ(c.bits, TKZNetBitBuffer::BitsForRange(c.maximum, c.minimum)) << c.maximum << " " << c.minimum;

  TKZNetBitBuffer buffer;
  buffer.WriteRanged(1000, 1000);
  EXPECT_EQ(10, buffer.GetBitsWritten());
  buffer.LoadFromBuffer(buffer.GetBytes());
  EXPECT_EQ(1000u, buffer.ReadRanged(1000));
}

TEST(NetBitBuffer, StringsAreCutTo255AndOverlongFieldsSkipped) {
  const std::string longText(300, 'x');
  TKZNetBitBuffer buffer;
  buffer.WriteString(longText.c_str(), TKZNetBitBuffer::kMaxStringLength);
  buffer.WriteString(nullptr, 255);
  // Each string is a 32-bit length and its characters: 2040 bits for the 255 kept, none for null.
  EXPECT_EQ(32 + 255 * 8 + 32, buffer.GetBitsWritten());
  buffer.LoadFromBuffer(buffer.GetBytes());
  char text[TKZNetBitBuffer::kStringBufferSize];
  buffer.ReadString(text);
  EXPECT_EQ(std::string(255, 'x'), text);
  buffer.ReadString(text);
  EXPECT_STREQ("", text);

  // A received length of 300: the first 255 characters are kept, the rest
  // skipped; a zero character ends the text early.
  testsupport::ByteFixture wire;
  wire.LE32(300);
  for (int i = 0; i < 300; ++i) wire.U8(static_cast<uint8_t>('a' + i % 26));
  wire.LE32(4).U8('a').U8('b').U8(0).U8('c').LE32(0xDEADBEEF);
  buffer.LoadFromBytes(wire.data(), wire.Size32());
  buffer.ReadString(text);
  EXPECT_EQ(255u, std::strlen(text));
  // 254 % 26 is 20, so the last kept character is 'u'.
  EXPECT_EQ('a' + 254 % 26, text[254]);
  buffer.ReadString(text);
  EXPECT_STREQ("ab", text);
  // This value reads back only if both strings were consumed at their full sent length, including
  // the characters not kept.
  EXPECT_EQ(0xDEADBEEFu, buffer.ReadValue(32));
  EXPECT_FALSE(buffer.HasOverrun());

  // A length beyond the bytes reads nothing and counts as an overrun.
  for (uint32_t length : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    // Times 8, the two large lengths no longer fit in 32 bits, and a wrapped bit count must not
    // pass as short enough.
    testsupport::ByteFixture damaged;
    damaged.LE32(length).U8('a').U8('b');
    buffer.LoadFromBytes(damaged.data(), damaged.Size32());
    std::strcpy(text, "old");
    buffer.ReadString(text);
    EXPECT_STREQ("", text) << length;
    EXPECT_TRUE(buffer.HasOverrun()) << length;
    EXPECT_EQ(0, buffer.GetBitsLeft());
  }
}

TEST(NetBitBuffer, GrowsPastItsFirstKilobyte) {
  TKZNetBitBuffer buffer;
  EXPECT_EQ(1024u, buffer.GetBytes().Capacity());
  for (uint32_t i = 0; i < 3000; ++i) buffer.WriteValue(i, 13);
  // 39000 bits are exactly 4875 bytes, well past the first 1024.
  EXPECT_EQ((3000 * 13 + 7) / 8, buffer.GetByteCount());
  buffer.LoadFromBuffer(buffer.GetBytes());
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(i & 0x1FFF, buffer.ReadValue(13)) << i;
}

}  // namespace
