/*
 * Checks the routines that copy, convert, blend and pack pixels, working on records laid over
 * plain byte buffers. Buffers are usually filled with a marker value beforehand, so a test sees
 * both what was written and what had to stay untouched. Wide blends are compared with a simple
 * one-pixel formula, while the other tests use literal bytes. Clipping, overlapping rows, block
 * formats and negative pitches are covered along the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "render/Surface/REPixels.h"

namespace {

// Pixels in memory with the record over them.
struct Pixels {
  // Rows are packed without padding, so the pitch is width times bytesPerPixel. The default fill
  // 0xEE serves as the mark of an untouched byte in the checks.
  Pixels(int32_t width, int32_t height, int32_t format, int32_t bytesPerPixel, uint8_t fill = 0xEE)
      : bytes(static_cast<size_t>(width) * height * bytesPerPixel, fill) {
    record = {width, height, format, bytes.data(), width * bytesPerPixel};
  }
  uint8_t* At(int32_t x, int32_t y, int32_t bytesPerPixel) {
    return record.pixels + static_cast<ptrdiff_t>(y) * record.pitch + x * bytesPerPixel;
  }
  // The record points into this buffer. Copying a Pixels copies the bytes but leaves the new
  // record pointing at the old buffer, so a test that copies one must set record.pixels again.
  std::vector<uint8_t> bytes;
  TRESurfaceRecord record;
};

TEST(PixelCopy, NegativeDestinationCopiesTheOverlapFromTheMatchingSourcePoint) {
  Pixels source(16, 16, 5, 4), destination(16, 16, 5, 4);
  // Each source pixel carries its own x and y, so a destination pixel tells which source point it
  // came from.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = source.At(x, y, 4);
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 0x55;
      p[3] = 0x66;
    }
  // Destination start -4 cuts four columns and four rows and moves the source start along with
  // them. Destination 0,0 takes source 4,4, and the 12 x 12 overlap ends at 11,11.
  ASSERT_EQ(CopySurface(source.record, 16, destination.record, -4, -4, 0, 0, 16), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = destination.At(x, y, 4);
      if (x < 12 && y < 12) {
        EXPECT_EQ(p[0], x + 4);
        EXPECT_EQ(p[1], y + 4);
      } else {
        EXPECT_EQ(p[0], 0xEE) << x << "," << y;
      }
    }
  // A negative source point moves the destination start instead.
  Pixels again(16, 16, 5, 4);
  ASSERT_EQ(CopySurface(source.record, 16, again.record, 0, 0, -3, -2, 16), 0);
  EXPECT_EQ(again.At(2, 1, 4)[0], 0xEE);
  // Source start -3,-2 becomes destination start 3,2, which takes source 0,0. At the far corner,
  // destination 15,15 takes source 12,13.
  EXPECT_EQ(again.At(3, 2, 4)[0], 0);
  EXPECT_EQ(again.At(15, 15, 4)[0], 12);
  EXPECT_EQ(again.At(15, 15, 4)[1], 13);
  // Nothing overlaps.
  EXPECT_EQ(CopySurface(source.record, 16, again.record, 16, 0, 0, 0, 16), -2);
  EXPECT_EQ(CopySurface(source.record, 16, again.record, 0, 0, 0, 0, 0), -2);
  // Cutting the destination start would move the source start to 4294967294, beyond 32 bits. The
  // call must see that nothing overlaps, not wrap around to a valid position.
  EXPECT_EQ(CopySurface(source.record, 16, again.record, -2147483647, 0, 2147483647, 0, 16), -2);
}

struct Conversion {
  int32_t from, to;
  std::vector<uint8_t> in, out;
};

TEST(PixelCopy, ConvertsEachFormatPairOfTheTable) {
  // Bytes are in memory order, blue first for formats 3 and 5. For 3 into 1, red 0x56, green 0x34
  // and blue 0x12 are cut to 0x0A, 0x0D and 0x02 and packed as 0x51A2, stored A2 51. Channels are
  // cut, not rounded, and going back from 0xF8 does not widen it to 0xFF. A source without alpha
  // counts as opaque.
  const Conversion cases[] = {
      {3, 5, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56, 0xFF}},
      {3, 4, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56, 0xFF}},
      {3, 3, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
      {3, 1, {0x12, 0x34, 0x56}, {0xA2, 0x51}},
      {3, 2, {0x12, 0x34, 0x56}, {0xC2, 0x28}},
      {3, 6, {0x12, 0x34, 0x56}, {0xC2, 0xA8}},
      {3, 13, {0x12, 0x34, 0x56}, {0x31, 0xF5}},
      {1, 5, {0x00, 0xF8}, {0x00, 0x00, 0xF8, 0xFF}},
      {1, 1, {0x34, 0x12}, {0x34, 0x12}},
      {5, 1, {0x12, 0x34, 0x56, 0x78}, {0xA2, 0x51}},
      {5, 2, {0x12, 0x34, 0x56, 0xFF}, {0xC2, 0x28}},
      {5, 6, {0x12, 0x34, 0x56, 0xFF}, {0xC2, 0x28}},  // no top bit for format 6 either
      {5, 13, {0x12, 0x34, 0x56, 0x78}, {0x31, 0x75}},
      {5, 21, {0x12, 0x34, 0x56, 0x78}, {0x78}},
      {5, 5, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x34, 0x56, 0x78}},
      {13, 13, {0x31, 0x75}, {0x31, 0x75}},
      {20, 3, {0x01, 0x02, 0x03}, {0x03, 0x02, 0x01}},
      {22, 5, {0x01, 0x02, 0x03, 0x04}, {0x03, 0x02, 0x01, 0x04}},
  };
  for (const Conversion& c : cases) {
    // One extra byte behind the pixel catches a conversion that writes more than the target format
    // holds.
    std::vector<uint8_t> in = c.in, out(c.out.size() + 1, 0xEE);
    const TRESurfaceRecord from{1, 1, c.from, in.data(), 4};
    const TRESurfaceRecord to{1, 1, c.to, out.data(), 4};
    ASSERT_EQ(CopyWholeSurface(from, to), 0) << c.from << " into " << c.to;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.out) << c.from << " into " << c.to;
    EXPECT_EQ(out.back(), 0xEE) << c.from << " into " << c.to;
  }
}

TEST(PixelCopy, PairsOutsideTheTableWriteNothing) {
  Pixels source(4, 4, 3, 3), destination(4, 4, 21, 1);
  EXPECT_EQ(CopyWholeSurface(source.record, destination.record), -2);
  for (uint8_t b : destination.bytes) EXPECT_EQ(b, 0xEE);
  // Equal formats are no guarantee of a copy: 4 into 4, 2 into 2 and 21 into 21 are refused as
  // well.
  const int32_t refused[][2] = {{4, 5}, {4, 4}, {2, 2}, {5, 3}, {7, 5}, {7, 8}, {21, 21}};
  // Both buffers are shared by all pairs and hold 4 x 4 pixels of 4 bytes. A write by any pair
  // therefore still shows in the check after the loop.
  std::vector<uint8_t> a(64, 1), b(64, 0xEE);
  for (const auto& pair : refused) {
    const TRESurfaceRecord from{4, 4, pair[0], a.data(), 16}, to{4, 4, pair[1], b.data(), 16};
    EXPECT_EQ(CopyWholeSurface(from, to), -2) << pair[0] << " into " << pair[1];
  }
  for (uint8_t v : b) EXPECT_EQ(v, 0xEE);
}

TEST(PixelCopy, BlockSurfacesCopyBlockRowsAndBottomUpPitchesWalkUp) {
  // DXT5 8 x 8: rows of 32 bytes, two block rows.
  std::vector<uint8_t> blocks(64), copy(64, 0);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i);
  // The copy has to count block rows. Eight pixel rows at pitch 32 would run to 256 bytes in
  // buffers of 64.
  EXPECT_EQ(CopyWholeSurface({8, 8, 11, blocks.data(), 32}, {8, 8, 11, copy.data(), 32}), 0);
  EXPECT_EQ(copy, blocks);
  // DXT1 2 x 2: one block of 8 bytes.
  std::vector<uint8_t> small(8, 7), smallCopy(8, 0);
  EXPECT_EQ(CopyWholeSurface({2, 2, 7, small.data(), 8}, {2, 2, 7, smallCopy.data(), 8}), 0);
  EXPECT_EQ(smallCopy, small);

  // A bottom-up destination: row 0 is the last row in memory.
  Pixels source(2, 2, 3, 3);
  source.At(0, 0, 3)[0] = 0x11;
  source.At(0, 1, 3)[0] = 0x22;
  std::vector<uint8_t> flipped(16, 0);
  // Row 0 starts at byte 8 and the pitch of -8 puts row 1 at byte 0, so the record must point at
  // the last row in memory.
  const TRESurfaceRecord up{2, 2, 5, flipped.data() + 8, -8};
  ASSERT_EQ(CopyWholeSurface(source.record, up), 0);
  EXPECT_EQ(flipped[8], 0x11);
  EXPECT_EQ(flipped[0], 0x22);
}

TEST(PixelBlend, BlendsByAlphaAndKeepsTheAlphaZeroQuirk) {
  Pixels source(2, 1, 5, 4), destination(2, 1, 5, 4);
  const uint8_t transparent[4] = {200, 200, 200, 0}, half[4] = {200, 0, 100, 128};
  const uint8_t below[4] = {10, 0, 255, 77};
  std::memcpy(source.At(0, 0, 4), transparent, 4);
  std::memcpy(source.At(1, 0, 4), half, 4);
  std::memcpy(destination.At(0, 0, 4), below, 4);
  std::memcpy(destination.At(1, 0, 4), below, 4);
  ASSERT_EQ(BlendSurface(source.record, destination.record, 0, 0, 0, 0, 2, 1), 0);
  // Alpha 0: every non-zero channel drops by one, alpha kept.
  const uint8_t* p = destination.At(0, 0, 4);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 254);
  EXPECT_EQ(p[3], 77);
  p = destination.At(1, 0, 4);
  // For blue, 25600 plus 1270 is 26870, and shifted by 8 that is 104. Alpha is not mixed: the
  // larger of 128 and 77 stays.
  EXPECT_EQ(p[0], (200 * 128 + 10 * 127) >> 8);
  EXPECT_EQ(p[2], (100 * 128 + 255 * 127) >> 8);
  EXPECT_EQ(p[3], 128);

  Pixels other(2, 1, 4, 4);
  EXPECT_EQ(BlendSurface(source.record, other.record, 0, 0, 0, 0, 2, 1), -2);
  EXPECT_EQ(BlendSurface(source.record, destination.record, 2, 0, 0, 0, 2, 1), -2);
}

// One pixel blended by the documented formula, the reference for wide rows.
void ReferenceBlend(const uint8_t* s, uint8_t* d) {
  // The weights add up to 255 but the shift divides by 256, so even an opaque source loses a
  // little: 255 over anything gives 254. The fast rows must show the same loss.
  const uint32_t a = s[3];
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
  d[3] = std::max(s[3], d[3]);
}

// Rows long enough for several pixels a step plus a tail, every alpha met,
// and a surface blended onto itself (overlapping rows take the pixels in
// order, each reading what the one before wrote).
TEST(PixelBlend, WideRowsAndSelfBlendsMatchThePixelFormula) {
  // The 37 x 8 pixels make 296, enough for each alpha from 0 to 255, and the odd width leaves a
  // tail after any even step.
  constexpr int32_t kWidth = 37, kHeight = 8;
  Pixels source(kWidth, kHeight, 5, 4), destination(kWidth, kHeight, 5, 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < source.bytes.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    source.bytes[i] = static_cast<uint8_t>(seed >> 16);
    destination.bytes[i] = static_cast<uint8_t>(seed >> 24);
  }
  for (int32_t i = 0; i < kWidth * kHeight; ++i) source.bytes[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(i);
  for (const auto& [dx, dy, sx, sy] : {std::array{0, 0, 0, 0}, std::array{3, 1, 1, 0}, std::array{-2, 0, 0, 2}}) {
    Pixels expected = destination, actual = destination;
    // Without this both copies would blend into destination's buffer, and the comparison would
    // pass on two untouched byte vectors.
    expected.record.pixels = expected.bytes.data();
    actual.record.pixels = actual.bytes.data();
    ASSERT_EQ(BlendSurface(source.record, actual.record, dx, dy, sx, sy, kWidth, kHeight), 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Maps a destination pixel back to its source. With dx 3 and sx 1, x 3 reads column 1,
        // while x 2 gives 0, which is below sx and so left of the blended region.
        const int32_t fromX = x - dx + sx, fromY = y - dy + sy;
        if (fromX < sx || fromY < sy || fromX >= kWidth || fromY >= kHeight) continue;
        ReferenceBlend(source.At(fromX, fromY, 4), expected.At(x, y, 4));
      }
    EXPECT_EQ(actual.bytes, expected.bytes) << dx << "," << dy;
  }
  for (const auto& [dx, dy] : {std::array{1, 0}, std::array{0, 1}, std::array{-1, 1}}) {
    Pixels expected = source, actual = source;
    expected.record.pixels = expected.bytes.data();
    actual.record.pixels = actual.bytes.data();
    ASSERT_EQ(BlendSurface(actual.record, actual.record, dx, dy, 0, 0, kWidth, kHeight), 0);
    // Walks rows and columns upwards, because a later pixel may read what an earlier one wrote.
    // Another order would give other bytes for shifts such as 1,0.
    for (int32_t y = 0; y + dy < kHeight; ++y)
      for (int32_t x = std::max(0, -dx); x < kWidth && x + dx < kWidth; ++x)
        ReferenceBlend(expected.At(x, y, 4), expected.At(x + dx, y + dy, 4));
    EXPECT_EQ(actual.bytes, expected.bytes) << dx << "," << dy;
  }
}

TEST(PixelBlend, ScaledBlendTakesNearestPixelsAndSkipsTransparentOnes) {
  Pixels source(2, 2, 5, 4, 0), destination(4, 4, 5, 4, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = source.At(x, y, 4);
      // Blue is 10, 20, 30 and 40 by position, and the pixel at 1,1 alone is transparent.
      p[0] = static_cast<uint8_t>(10 * (x + 2 * y) + 10);
      p[3] = (x == 1 && y == 1) ? 0 : 255;
    }
  // Two pixels stretch over four, so destination columns 0 and 1 take source column 0, and 2 and 3
  // take column 1. The same holds for rows.
  ASSERT_EQ(BlendScaledSurface(source.record, destination.record, 0, 0, 4, 4, 0, 0, 2, 2), 0);
  EXPECT_EQ(destination.At(1, 1, 4)[0], 10 * 255 >> 8);
  EXPECT_EQ(destination.At(2, 0, 4)[0], 20 * 255 >> 8);
  EXPECT_EQ(destination.At(1, 3, 4)[0], 30 * 255 >> 8);
  EXPECT_EQ(destination.At(3, 3, 4)[3], 0);  // skipped
  EXPECT_EQ(destination.At(3, 3, 4)[0], 0);
  // Regions are cut to their surfaces; an empty one is refused.
  EXPECT_EQ(BlendScaledSurface(source.record, destination.record, -8, 0, 4, 4, 0, 0, 2, 2), -2);
  EXPECT_EQ(BlendScaledSurface(source.record, destination.record, 0, 0, 4000, 4000, -5, -5, 7000, 9), 0);
}

TEST(PixelBlend, RowBlendersTintAndCoverInOneColour) {
  // Tint red 128 on an opaque pixel of red 200.
  const uint8_t source[4] = {0, 0, 200, 255};
  uint8_t destination[4] = {50, 60, 70, 10};
  // Tint red is the low byte, 0x80: 200 * 128 >> 8 is 100, and blending that at alpha 255 gives
  // 99.
  BlendTintedRows(source, 4, destination, 4, 1, 1, 0x00FFFF80u);
  EXPECT_EQ(destination[2], (100 * 255) >> 8);
  EXPECT_EQ(destination[0], 0);
  EXPECT_EQ(destination[3], 255);

  // Coverage 255 paints the colour (engine red in the low byte), 0 keeps the
  // pixel, alpha is the larger.
  const uint8_t coverage[2] = {255, 0};
  uint8_t pixels[8] = {1, 2, 3, 4, 1, 2, 3, 40};
  BlendCoverageRows(0x00336699u, coverage, 2, pixels, 8, 1, 2);
  // Full coverage must give the exact colour. The alpha formula would turn 0x33 into 0x32 here,
  // and would lower the uncovered pixel by one as well.
  EXPECT_EQ(pixels[0], 0x33);
  EXPECT_EQ(pixels[1], 0x66);
  EXPECT_EQ(pixels[2], 0x99);
  EXPECT_EQ(pixels[3], 255);
  EXPECT_EQ(pixels[4], 1);
  EXPECT_EQ(pixels[7], 40);
}

TEST(PixelRows, CopyRowsStepAndTheKeyedCopyLeavesKeyPixels) {
  const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t destination[12] = {};
  // The 3 counts bytes in a row, so byte 3 of the destination row stays zero. Row 1 starts at
  // source 4 and destination 6, following the separate pitches.
  CopyRows({source, 4, destination, 6, 3, 2});
  EXPECT_EQ(destination[0], 1);
  EXPECT_EQ(destination[2], 3);
  EXPECT_EQ(destination[3], 0);
  EXPECT_EQ(destination[6], 5);

  const uint16_t keyed[3] = {0x1234, 0xF81F, 0x5678};
  uint16_t under[3] = {1, 2, 3};
  // Here the 3 counts 16-bit pixels. The middle one equals the key, so the value below it
  // survives.
  CopyRowsColorKeyed({reinterpret_cast<const uint8_t*>(keyed), 6, reinterpret_cast<uint8_t*>(under), 6, 3, 1},
                     0xF81F);
  EXPECT_EQ(under[0], 0x1234);
  EXPECT_EQ(under[1], 2);
  EXPECT_EQ(under[2], 0x5678);
}

TEST(PixelValues, ColourToPixelAndBack) {
  struct Case {
    uint32_t colour;
    int32_t format;
    uint32_t value;
  };
  // Format 6 takes its top bit from alpha: 0x80 sets it and 0x7F does not. Format 13 keeps the
  // upper four bits of each channel, so 0xF0E0D0C0 packs to alpha F, red C, green D and blue E.
  // Formats 3 and 4 drop alpha.
  const Case cases[] = {
      {0xFF0000FFu, 1, 0xF800},          {0xFF0000FFu, 5, 0xFFFF0000u}, {0x80FF00FFu, 16, 0x80FF00FFu},
      {0x00FF0000u, 2, 0x001F},          {0x80FFFFFFu, 6, 0xFFFF},      {0x7FFFFFFFu, 6, 0x7FFF},
      {0x12345678u, 3, 0x00785634u},     {0x12345678u, 4, 0x00785634u}, {0xF0E0D0C0u, 13, 0xFCDE},
      {0x12345678u, 22, 0x12345678u},
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(ColorToPixel(c.colour, &value, c.format), 0) << c.format;
    EXPECT_EQ(value, c.value) << c.format;
  }
  uint32_t value = 7;
  EXPECT_EQ(ColorToPixel(0, &value, 21), -2);
  EXPECT_EQ(value, 7u);

  uint32_t colour = 0;
  EXPECT_EQ(PixelToColor(0xF800, &colour, 1), 0);
  EXPECT_EQ(colour, 0x000000F8u);
  // Format 3 has no alpha, so the high byte of the value is ignored and the colour gets 0 there.
  EXPECT_EQ(PixelToColor(0xFF123456u, &colour, 3), 0);
  EXPECT_EQ(colour, 0x00563412u);
  EXPECT_EQ(PixelToColor(0x80123456u, &colour, 5), 0);
  EXPECT_EQ(colour, 0x80563412u);
  // Format 13 can be packed from a colour but has no way back.
  EXPECT_EQ(PixelToColor(0, &colour, 13), -2);
}

}  // namespace
