/*
 * Checks the CRC-32 functions against fixed values, a plain table loop and zlib. The string
 * functions return the complement of the final register while the buffer function returns the
 * register itself, so the tests complement one side wherever the two meet.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/Math/EHash.h"

namespace {

// Byte-at-a-time register update straight from the table.
uint32_t ReferenceRegister(uint32_t reg, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ kCrc32Table[(reg ^ data[i]) & 0xFF];
  return reg;
}

// A xorshift generator with a fixed non-zero start, so every run tests the same bytes; from zero
// it would yield only zeros.
std::vector<uint8_t> PseudoRandomBytes(size_t length) {
  std::vector<uint8_t> bytes(length);
  uint32_t x = 0x9E3779B9u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

TEST(Crc32, TableIsTheReflectedPolynomial) {
  EXPECT_EQ(kCrc32Table[0], 0u);
  EXPECT_EQ(kCrc32Table[1], 0x77073096u);
  // Index 128 has just bit 7 set, which reaches the bottom on the last of eight shifts and leaves
  // the bare polynomial.
  EXPECT_EQ(kCrc32Table[128], 0xEDB88320u);
  EXPECT_EQ(kCrc32Table[255], 0x2D02EF8Du);
}

// A null text returns the start unchanged, whereas an empty one returns its complement: 0xFFFFFFFF
// becomes 0.
TEST(Crc32, OfStringKnownValues) {
  struct Case {
    uint32_t start;
    const char* text;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, "", 0u},
      {0xFFFFFFFFu, "abc", 0x352441C2u},
      {0xFFFFFFFFu, "123456789", 0xCBF43926u},
      {0xFFFFFFFFu, "The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {0x12345678u, nullptr, 0x12345678u},
      {0u, nullptr, 0u},
      // The empty text still complements the register.
      {0x12345678u, "", ~0x12345678u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32OfString(c.start, c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(Crc32, OfStringWithOtherStartsMatchesTheRegister) {
  const char* text = "GameSpeed";
  for (uint32_t start : {0u, 1u, 0x12345678u, 0x80000000u}) {
    const uint32_t reg = ReferenceRegister(start, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    EXPECT_EQ(Crc32OfString(start, text), ~reg) << start;
  }
}

TEST(Crc32, NoCaseLowersOnlyAsciiLetters) {
  EXPECT_EQ(Crc32OfStringNoCase("GameSpeed"), Crc32OfString(0xFFFFFFFFu, "gamespeed"));
  EXPECT_EQ(Crc32OfStringNoCase("ABC"), 0x352441C2u);
  EXPECT_EQ(Crc32OfStringNoCase(""), 0u);
  // Null gives the built-in start of all ones, not the 0 of an empty text.
  EXPECT_EQ(Crc32OfStringNoCase(nullptr), 0xFFFFFFFFu);
  // Punctuation next to the letter ranges and bytes above 0x7F stay as they are.
  EXPECT_EQ(Crc32OfStringNoCase("@[`{"), Crc32OfString(0xFFFFFFFFu, "@[`{"));
  EXPECT_EQ(Crc32OfStringNoCase("\xC4X\xDF"), Crc32OfString(0xFFFFFFFFu, "\xC4x\xDF"));
}

TEST(Crc32, BufferIsTheUncomplementedRegister) {
  // One byte more than the longest length, because the data is read from offset 1.
  const std::vector<uint8_t> bytes = PseudoRandomBytes(70001);
  // Lengths on both sides of 8, 16 and 64 exercise the hand-over from wide steps to leftover
  // bytes.
  const size_t lengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 63, 64, 65, 4099, 70000};
  for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    for (size_t length : lengths) {
      // Offset 1 puts the data off alignment for the wide loops.
      const uint8_t* data = bytes.data() + 1;
      const uint32_t expected = ReferenceRegister(start, data, length);
      EXPECT_EQ(Crc32Buffer(start, length, data), expected) << start << " " << length;
      // zlib complements the register on entry and on return, so both are undone here.
      EXPECT_EQ(Crc32Buffer(start, length, data),
                ~static_cast<uint32_t>(crc32_z(~start, data, length)))
          << start << " " << length;
    }
  }
}

TEST(Crc32, BufferChainsAndAgreesWithStrings) {
  const std::vector<uint8_t> bytes = PseudoRandomBytes(10000);
  const uint32_t whole = Crc32Buffer(0xFFFFFFFFu, bytes.size(), bytes.data());
  const uint32_t first = Crc32Buffer(0xFFFFFFFFu, 3333, bytes.data());
  // A register can be passed on as the next start because no complement is applied between the
  // pieces.
  EXPECT_EQ(Crc32Buffer(first, bytes.size() - 3333, bytes.data() + 3333), whole);

  EXPECT_EQ(Crc32Buffer(0xFFFFFFFFu, 3, "abc"), ~0x352441C2u);
  EXPECT_EQ(Crc32Buffer(0x12345678u, 0, nullptr), 0x12345678u);
  // A null pointer leaves the register alone even when the length is not zero.
  EXPECT_EQ(Crc32Buffer(0x12345678u, 16, nullptr), 0x12345678u);
}

}  // namespace
