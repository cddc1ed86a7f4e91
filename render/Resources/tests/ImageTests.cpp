/*
 * Checks how 16-bit and 32-bit pictures, keyed sprites and alpha masks take pixels from a surface,
 * draw them, report colours and pass through storage. Most tests fill a source Surface, copy a
 * rectangle of it with CreateFromSurface, then Blit to a second Surface and compare texels.
 * Targets start zeroed or filled with a known value, which tells untouched texels from drawn ones.
 * In the storage tests the width and height are set by hand before reading, because the pixel data
 * is checked against them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// A surface in memory with rows of `pitch` bytes.
struct Surface {
  // The bytes start zeroed and rows have no padding. record.pixels points into bytes: moving a
  // Surface keeps the buffer and the pointer valid, but a copy's record would still point at the
  // original's pixels.
  Surface(int32_t w, int32_t h, int32_t format, int32_t bytesPerTexel)
      : bytes(static_cast<size_t>(w * bytesPerTexel * h)), record{w, h, format, nullptr, w * bytesPerTexel} {
    record.pixels = bytes.data();
  }
  uint8_t* At(int32_t x, int32_t y, int32_t size) { return bytes.data() + y * record.pitch + x * size; }
  uint16_t Get16(int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, At(x, y, 2), 2);
    return v;
  }
  void Set16(int32_t x, int32_t y, uint16_t v) { std::memcpy(At(x, y, 2), &v, 2); }
  std::vector<uint8_t> bytes;
  TRESurfaceRecord record;
};

// A 5-6-5 surface whose texel (x, y) holds x + 100 * y.
Surface Numbered16(int32_t w, int32_t h) {
  Surface s(w, h, 1, 2);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s.Set16(x, y, static_cast<uint16_t>(x + 100 * y));
  return s;
}

class Images : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(Images, PitchIsTheRowRoundedToEightBytes) {
  Surface source = Numbered16(3, 2);
  TREPicture16 p16;
  ASSERT_EQ(p16.CreateFromSurface(source.record, {0, 0, 3, 2}), 0);
  // Three 2-byte texels take 6 bytes, rounded up to 8; at 4 bytes a texel, 12 become 16.
  EXPECT_EQ(p16.GetPitch(), 8);
  EXPECT_EQ(p16.GetMemoryUsage(), 8 * 2 + 111);
  TREPicture32 p32;
  ASSERT_EQ(p32.CreateFromSurface(source.record, {0, 0, 3, 2}), 0);
  EXPECT_EQ(p32.GetPitch(), 16);
  EXPECT_EQ(p32.width, 3);
  EXPECT_EQ(p32.height, 2);
  // Taken from 5-6-5, the copied texels convert back to what they were.
  Surface back(3, 2, 1, 2);
  ASSERT_EQ(p32.Blit(0, 0, back.record), 0);
  EXPECT_EQ(back.Get16(2, 1), 102);
}

TEST_F(Images, WithoutKeepPixelsNoMemoryIsTaken) {
  Surface source = Numbered16(4, 4);
  TREPicture16 picture;
  // Must be cleared before CreateFromSurface, which then records the size but keeps no pixels.
  // Blit still succeeds and draws nothing.
  picture.keepPixels = 0;
  ASSERT_EQ(picture.CreateFromSurface(source.record, {0, 0, 4, 4}), 0);
  EXPECT_FALSE(picture.HasPixels());
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.GetMemoryUsage(), 104);
  Surface target(4, 4, 1, 2);
  EXPECT_EQ(picture.Blit(0, 0, target.record), 0);
  EXPECT_EQ(target.Get16(1, 1), 0);
}

TEST_F(Images, BlitClipsAtTheLeftEdge) {
  Surface source = Numbered16(10, 2);
  TREPicture16 picture;
  ASSERT_EQ(picture.CreateFromSurface(source.record, {0, 0, 10, 2}), 0);
  Surface target(8, 2, 1, 2);
  // Source column 5 lands on target column 0, so columns 5 to 9 fill the first five texels and the
  // sixth stays zero.
  ASSERT_EQ(picture.Blit(-5, 0, target.record), 0);
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(target.Get16(x, 1), 105 + x);
  EXPECT_EQ(target.Get16(5, 1), 0);
  // The hotspot moves the placement; wholly outside draws nothing.
  picture.hotspotX = 9;
  Surface again(8, 2, 1, 2);
  ASSERT_EQ(picture.Blit(0, 0, again.record), 0);
  EXPECT_EQ(again.Get16(0, 0), 9);
  EXPECT_EQ(picture.Blit(100, 0, again.record), 0);
  EXPECT_EQ(picture.Blit(0, -2, again.record), 0);
  // Formats a kind does not handle.
  Surface alpha(4, 4, 21, 1);
  EXPECT_EQ(picture.Blit(0, 0, alpha.record), -1);
}

TEST_F(Images, Picture32BlendsThroughItsAlpha) {
  Surface source(1, 1, 5, 4);
  const uint8_t texel[4] = {200, 200, 200, 128};
  std::memcpy(source.bytes.data(), texel, 4);
  TREPicture32 picture;
  ASSERT_EQ(picture.CreateFromSurface(source.record, {0, 0, 1, 1}), 0);
  Surface target(1, 1, 5, 4);
  const uint8_t under[4] = {100, 100, 100, 200};
  std::memcpy(target.bytes.data(), under, 4);
  ASSERT_EQ(picture.Blit(0, 0, target.record), 0);
  // (200 * 128 + 100 * 127) >> 8 = 38300 >> 8 = 149.
  EXPECT_EQ(target.bytes[0], 149);
  EXPECT_EQ(target.bytes[2], 149);
  EXPECT_EQ(target.bytes[3], 200);  // the larger alpha
  // A tint scales the source channels first: blue by the third byte.
  std::memcpy(target.bytes.data(), under, 4);
  ASSERT_EQ(picture.BlitTinted(0, 0, target.record, 0x00800000), 0);
  // The tint halves blue to 100, giving 25500 >> 8 = 99. Green is scaled to 0, so only the
  // target's share is left: 12700 >> 8 = 49.
  EXPECT_EQ(target.bytes[0], (200 * 128 / 256 * 128 + 100 * 127) >> 8);
  EXPECT_EQ(target.bytes[1], (100 * 127) >> 8);
  Surface wide(1, 1, 1, 2);
  EXPECT_EQ(picture.BlitTinted(0, 0, wide.record, 0), -1);
  // Stretched: the hotspot at (0, 0) scaled to 1 x 1; a stored hotspot far
  // outside the surface draws nothing.
  std::memcpy(target.bytes.data(), under, 4);
  ASSERT_EQ(picture.BlitStretched(0, 0, 1, 1, target.record), 0);
  EXPECT_EQ(target.bytes[0], 149);
  // Negating INT32_MIN overflows 32 bits, so this placement needs wider arithmetic or an early way
  // out.
  picture.hotspotX = INT32_MIN;
  std::memcpy(target.bytes.data(), under, 4);
  EXPECT_EQ(picture.BlitStretched(0, 0, 1, 1, target.record), 0);
  EXPECT_EQ(target.bytes[0], 100);
}

TEST_F(Images, PixelColours) {
  Surface source(2, 1, 5, 4);
  // Bytes run blue, green, red, alpha: an opaque red texel, then a blue one with alpha 51, and 51
  // / 255 = 0.2. GetPixelColour returns red first.
  const uint8_t texels[8] = {0, 0, 255, 255, 255, 0, 0, 51};
  std::memcpy(source.bytes.data(), texels, 8);
  TREPicture32 p32;
  ASSERT_EQ(p32.CreateFromSurface(source.record, {0, 0, 2, 1}), 0);
  float c[4];
  p32.GetPixelColour(1, 0, c);
  EXPECT_FLOAT_EQ(c[2], 1.0f);
  EXPECT_NEAR(c[3], 0.2f, 1e-6);
  TREPicture16 p16;
  ASSERT_EQ(p16.CreateFromSurface(source.record, {0, 0, 2, 1}), 0);
  p16.GetPixelColour(0, 0, c);
  EXPECT_GT(c[0], 0.95f);  // red through 5 bits
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  // Outside either kind: opaque red.
  for (TREImage* image : {static_cast<TREImage*>(&p32), static_cast<TREImage*>(&p16)})
    for (const auto& [x, y] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -7}}) {
      // Starts at zero, so the red and alpha of 1 must have been written by the call.
      float out[4] = {};
      image->GetPixelColour(x, y, out);
      EXPECT_EQ(out[0], 1.0f);
      EXPECT_EQ(out[1], 0.0f);
      EXPECT_EQ(out[3], 1.0f);
    }
}

TEST_F(Images, SpriteTrimsToItsKeyAndSkipsIt) {
  // A 6 x 4 white surface with two coloured texels at (2, 1) and (3, 2).
  Surface source(6, 4, 1, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) source.Set16(x, y, 0xFFFF);
  source.Set16(2, 1, 0x1234);
  source.Set16(3, 2, 0x4321);
  TRESprite16 sprite;
  // The key is given as a 24-bit colour; creating the sprite replaces it with the value in the
  // surface's format, here 0xFFFF.
  sprite.colourKey = 0x00FFFFFF;
  ASSERT_EQ(sprite.CreateFromSurface(source.record, {0, 0, 6, 4}), 0);
  EXPECT_EQ(sprite.width, 6);
  // The trimmed box spans columns 2 to 3 and rows 1 to 2, the smallest that holds both coloured
  // texels. The full width stays 6, so drawing still places the box inside the original frame.
  EXPECT_EQ(sprite.trimX, 2);
  EXPECT_EQ(sprite.trimY, 1);
  EXPECT_EQ(sprite.trimWidth, 2);
  EXPECT_EQ(sprite.trimHeight, 2);
  EXPECT_EQ(sprite.colourKey, 0xFFFFu);
  // Only the trimmed box is stored: two rows of 4 bytes, each rounded up to 8.
  EXPECT_EQ(sprite.GetMemoryUsage(), 8 * 2 + 131);
  Surface target(6, 4, 1, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) target.Set16(x, y, 7);
  ASSERT_EQ(sprite.Blit(0, 0, target.record), 0);
  EXPECT_EQ(target.Get16(2, 1), 0x1234);
  EXPECT_EQ(target.Get16(3, 2), 0x4321);
  EXPECT_EQ(target.Get16(3, 1), 7);  // key texel inside the trimmed area
  EXPECT_EQ(target.Get16(0, 0), 7);

  // All key: nothing kept, nothing drawn.
  Surface blank(4, 4, 1, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) blank.Set16(x, y, 0xFFFF);
  TRESprite16 empty;
  empty.colourKey = 0x00FFFFFF;
  // Creating a sprite from nothing but key colour is not an error; the trimmed size becomes zero.
  ASSERT_EQ(empty.CreateFromSurface(blank.record, {0, 0, 4, 4}), 0);
  EXPECT_EQ(empty.trimWidth, 0);
  EXPECT_EQ(empty.trimHeight, 0);
  ASSERT_EQ(empty.Blit(0, 0, target.record), 0);
  EXPECT_EQ(target.Get16(0, 0), 7);
  Surface wide(2, 2, 5, 4);
  EXPECT_EQ(sprite.Blit(0, 0, wide.record), -1);
}

TEST_F(Images, AlphaMaskDrawsItsColourThroughTheAlpha) {
  Surface source(4, 4, 5, 4);
  // The surface starts with alpha 0 everywhere, so these two texels alone decide the trimmed box.
  source.At(1, 2, 4)[3] = 255;
  source.At(2, 2, 4)[3] = 51;
  TREAlphaMask mask;
  ASSERT_EQ(mask.CreateFromSurface(source.record, {0, 0, 4, 4}), 0);
  EXPECT_EQ(mask.trimX, 1);
  EXPECT_EQ(mask.trimY, 2);
  EXPECT_EQ(mask.trimWidth, 2);
  EXPECT_EQ(mask.trimHeight, 1);
  // The mask colour has red in its lowest byte, while a format 5 texel keeps red in byte 2.
  mask.colour = 0x000000FF;  // red
  Surface target(4, 4, 5, 4);
  for (uint8_t& b : target.bytes) b = 100;
  ASSERT_EQ(mask.Blit(0, 0, target.record), 0);
  EXPECT_EQ(target.At(1, 2, 4)[2], 255);  // red
  EXPECT_EQ(target.At(1, 2, 4)[0], 0);
  EXPECT_EQ(target.At(1, 2, 4)[3], 255);
  // An alpha of 51 gives 51 + 80 = 131.
  EXPECT_EQ(target.At(2, 2, 4)[2], 51 * 255 / 255 + 100 * 204 / 255);
  EXPECT_EQ(target.At(0, 0, 4)[2], 100);
  Surface narrow(4, 4, 1, 2);
  // A 16-bit target is accepted but left untouched, whereas a 16-bit source is refused.
  EXPECT_EQ(mask.Blit(0, 0, narrow.record), 0);
  EXPECT_EQ(narrow.Get16(1, 2), 0);
  EXPECT_EQ(mask.CreateFromSurface(narrow.record, {0, 0, 4, 4}), -1);
}

TEST_F(Images, ButtonIconsKeepTheirSize) {
  for (const auto& [name, scales] : {std::pair{"[PCMOUSE_ICONS]IMG\\25", 0}, std::pair{"[PCMOUSE_ICONS]IMG\\21", 1},
                                     std::pair{"[X360_WHITE18]IMG\\15", 0}, std::pair{"[pcmouse_icons]IMG\\25", 1}}) {
    // The flag is never set by hand; it follows from the name, whose letter case and image number
    // both count.
    TREImage stored;
    stored.SetName(name);
    stored.width = 12;
    TREImage read;
    ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(stored)));
    EXPECT_EQ(read.scalesWithDisplay, scales) << name;
    EXPECT_EQ(read.width, 12);
  }
}

TEST_F(Images, PixelsTravelWithTheDataOnlyWithKeepPixels) {
  Surface source = Numbered16(5, 3);
  TREPicture16 stored;
  ASSERT_EQ(stored.CreateFromSurface(source.record, {0, 0, 5, 3}), 0);
  TREPicture16 read;
  // The reading picture needs its size first, since it tells how large the pixel block must be.
  read.width = 5;
  read.height = 3;
  ASSERT_TRUE(testsupport::RoundTripData(stored, read));
  ASSERT_TRUE(read.HasPixels());
  EXPECT_EQ(std::memcmp(read.GetPixels(), stored.GetPixels(), 8 * 3), 0);

  TREPicture16 without;
  without.width = 5;
  without.height = 3;
  without.keepPixels = 0;
  // The stored data does contain pixels; reading must get past them without failing or keeping
  // them.
  ASSERT_TRUE(testsupport::RoundTripData(stored, without));
  EXPECT_FALSE(without.HasPixels());

  // Discarding the data frees the pixels.
  read.DiscardData();
  EXPECT_FALSE(read.HasPixels());
}

TEST_F(Images, StoredSizesThatCannotHoldTheBlockLeaveNoPixels) {
  Surface source = Numbered16(5, 3);
  TREPicture16 stored;
  ASSERT_EQ(stored.CreateFromSurface(source.record, {0, 0, 5, 3}), 0);
  struct Case {
    int32_t width, height;
  };
  // 0x10000 x 0x10000 needs 2^33 bytes, which wraps to 0 in 32 bits. 20000 x 20000 fits a 32-bit
  // count but is far beyond the data. 50 x 30 is an ordinary size whose 104 * 30 = 3120 bytes
  // still exceed the 48 stored.
  for (const Case& c : {Case{-1, 3}, Case{5, -3}, Case{0x7FFFFFFF, 3}, Case{0x10000, 0x10000}, Case{20000, 20000}, Case{50, 30}}) {
    // A new capture for each case, so that a message from an earlier case cannot satisfy the
    // check.
    testsupport::DebugCapture log;
    TREPicture16 read;
    read.width = c.width;
    read.height = c.height;
    EXPECT_FALSE(testsupport::RoundTripData(stored, read)) << c.width << " x " << c.height;
    EXPECT_FALSE(read.HasPixels());
    EXPECT_TRUE(log.Contains(2, "no pixels"));
  }
  // A block cut short.
  TEMemoryStream stream;
  {
    // The inner scope ends the writer before the stream's buffer is read back.
    TEWriteStorageStream writer(&stream);
    stored.SerializeData(&writer);
    ASSERT_GE(writer.Complete(), 0);
  }
  for (int32_t cut = 1; cut < stream.GetSize(); cut += 3) {
    TEDataReadStream source2(stream.GetBuffer(), stream.GetSize() - cut);
    TEReadStorageStream reader(&source2);
    TREPicture16 read;
    read.width = 5;
    read.height = 3;
    read.SerializeData(&reader);
    // Some cuts may spare the pixels, so their presence alone is no error. The rule is that pixels
    // are never kept once the reader has failed.
    if (read.HasPixels()) {
      EXPECT_FALSE(reader.HasFailed());
    }
  }
}

}  // namespace
