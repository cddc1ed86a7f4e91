/*
 * Builds small TGA, BMP, TIFF and DDS files in memory and checks that the image readers turn them
 * into the right surfaces or refuse them. The TGA, BMP and TIFF builders take their pixels from
 * Rows, so a test can work out an expected byte with Pattern; DDS data is a running byte count
 * instead. Write stores a fixture in the temporary game folder and returns the path handed to a
 * reader. Damaged inputs are made by patching or truncating a valid fixture, so the patch offsets
 * depend on the exact layout the builders write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/Device/RERenderTarget.h"
#include "render/Resources/REImageReader.h"
#include "render/Surface/RECustomSurface.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;

namespace {

// Pixel (x, y) of a test image: a byte pattern that tells rows and columns
// apart.
uint8_t Pattern(int32_t x, int32_t y, int32_t channel) { return static_cast<uint8_t>(y * 16 + x * 4 + channel + 1); }

// Rows in file order; `bottomFirst` stores row height-1 first.
ByteFixture Rows(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t rowBytes, bool bottomFirst) {
  ByteFixture f;
  for (int32_t i = 0; i < height; ++i) {
    // Only the order of storage changes: y remains the row in the upright image, so Pattern(x, y,
    // c) is the expected value whichever way the file is stored.
    const int32_t y = bottomFirst ? height - 1 - i : i;
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < bytesPerPixel; ++c) f.U8(Pattern(x, y, c));
    // Pads the row to rowBytes, which must not be less than the pixel bytes: a negative difference
    // would become a huge size_t. A 24-bit row of 10 pixels in 32 bytes gets 2 zeros.
    f.Zeros(static_cast<size_t>(rowBytes - width * bytesPerPixel));
  }
  return f;
}

ByteFixture Tga(int32_t width, int32_t height, int32_t depth, uint8_t type = 2, const char* id = "",
                bool bottomFirst = true) {
  ByteFixture f;
  // The nine zeros place the width at byte 12 and the height at byte 14 of the 18-byte header. The
  // last header byte stays 0 whichever row order is written.
  f.U8(static_cast<uint8_t>(std::string(id).size())).U8(0).U8(type).Zeros(9);
  f.LE16(static_cast<uint16_t>(width)).LE16(static_cast<uint16_t>(height)).U8(static_cast<uint8_t>(depth)).U8(0);
  f.Tag(id);
  return f.Append(Rows(width, height, depth / 8, width * depth / 8, bottomFirst));
}

ByteFixture Bmp(int32_t width, int32_t height, int32_t bits) {
  // Rows are rounded up to four bytes: (10 * 3 + 3) / 4 * 4 = 32. A negative height marks a file
  // stored top row first, so its magnitude gives the row count.
  const int32_t bytes = bits / 8, row = (width * bytes + 3) / 4 * 4, rows = height < 0 ? -height : height;
  ByteFixture f;
  // Pixels start at 54, after a 14-byte file header and a 40-byte info header. Tests patch the
  // pixel offset at 10, the width at 18, the height at 22 and the compression at 30.
  f.Tag("BM").LE32(static_cast<uint32_t>(54 + row * rows)).LE32(0).LE32(54);
  f.LE32(40).I32(width).I32(height).LE16(1).LE16(static_cast<uint16_t>(bits)).LE32(0).Zeros(20);
  return f.Append(Rows(width, rows, bytes, row, height > 0));
}

// One directory at offset 8; strip rows follow the directory.
ByteFixture Tiff(int32_t width, int32_t height, int32_t samples, int32_t rowsPerStrip, uint32_t compression = 1) {
  // Rounds up so that a shorter last strip counts: 5 rows at 2 per strip make 3 strips.
  const int32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  // Entry i starts at 8 + 2 + 12 * i, with its count at + 4 and its value at + 8; the tests patch
  // by this formula. The directory ends at 98.
  const uint32_t entries = 7, directoryEnd = 8 + 2 + entries * 12 + 4;
  const uint32_t listAt = directoryEnd, pixelsAt = listAt + 4 * static_cast<uint32_t>(strips);
  const uint32_t stripBytes = static_cast<uint32_t>(rowsPerStrip * width * samples);
  ByteFixture f;
  f.Tag("II").LE16(42).LE32(8).LE16(entries);
  auto entry = [&](uint16_t tag, uint32_t count, uint32_t value) { f.LE16(tag).LE16(4).LE32(count).LE32(value); };
  entry(256, 1, static_cast<uint32_t>(width));
  entry(257, 1, static_cast<uint32_t>(height));
  entry(258, 1, 8);
  entry(259, 1, compression);
  // A single offset fits in the entry's value field and is stored there; several need a list, and
  // the field then holds the list's position. The list is written in both cases, so pixelsAt holds
  // for one strip as well.
  entry(273, static_cast<uint32_t>(strips), strips == 1 ? pixelsAt : listAt);
  entry(277, 1, static_cast<uint32_t>(samples));
  entry(278, 1, static_cast<uint32_t>(rowsPerStrip));
  f.LE32(0);
  for (int32_t s = 0; s < strips; ++s) f.LE32(pixelsAt + static_cast<uint32_t>(s) * stripBytes);
  return f.Append(Rows(width, height, samples, width * samples, false));
}

// A 32-bit (A8R8G8B8) or DXT1 file; levels as given, faces of full chains.
ByteFixture Dds(int32_t width, int32_t height, uint32_t levels, bool dxt1, bool cube, int32_t chainBytes) {
  ByteFixture f;
  // Height comes before width, at 12 and 16. The level count is at 28 and the pixel format starts
  // at 76, which puts its bit count at 88; the data follows at 128.
  f.Tag("DDS ").LE32(124).LE32(0).I32(height).I32(width).LE32(0).LE32(0).LE32(levels).Zeros(44);
  f.LE32(32).LE32(dxt1 ? 4 : 0x41).LE32(dxt1 ? 0x31545844u : 0);  // "DXT1"
  f.LE32(dxt1 ? 0 : 32).LE32(0xFF0000).LE32(0xFF00).LE32(0xFF).LE32(dxt1 ? 0 : 0xFF000000u);
  f.LE32(0x1000).LE32(cube ? 0xFE00 : 0).Zeros(12);
  // Each data byte holds its own offset modulo 256, so a pixel read back tells where in the file
  // it came from. The caller must pass a chainBytes that suits the size and level count.
  for (int32_t i = 0; i < chainBytes * (cube ? 6 : 1); ++i) f.U8(static_cast<uint8_t>(i));
  return f;
}

class ImageReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const ByteFixture& bytes) {
    folder_.MakeFile(name, bytes.String());
    return "C:\\" + name;
  }
  testsupport::TempGameFolder folder_;
};

TEST_F(ImageReaderTest, ExtensionsAreMatchedWithoutRegardToCase) {
  TTGAReader tga;
  TBMPReader bmp;
  TDDSReader dds;
  TTIFFReader tiff;
  EXPECT_EQ(tga.CheckExtension("a.tga"), 0);
  EXPECT_EQ(tga.CheckExtension("C:\\X\\A.TGA"), 0);
  // The dot is required, and only the last extension counts.
  EXPECT_EQ(tga.CheckExtension("tga"), -1);
  EXPECT_EQ(tga.CheckExtension("a.tga.bmp"), -1);
  EXPECT_EQ(bmp.CheckExtension("a.BMP"), 0);
  EXPECT_EQ(dds.CheckExtension("a.dds"), 0);
  EXPECT_EQ(tiff.CheckExtension("a.tif"), 0);
  EXPECT_EQ(tiff.CheckExtension("a.tiff"), -1);
  EXPECT_EQ(tga.CheckExtension(nullptr), -1);
}

TEST_F(ImageReaderTest, TgaRowOrderFollowsTheDepth) {
  TTGAReader reader;
  // 32 bits, stored bottom row first: upright in the surface.
  TERef out;
  ASSERT_EQ(reader.LoadSurface(out, Write("a.tga", Tga(3, 2, 32)).c_str(), 0, 0), 0);
  auto* surface = static_cast<TRECustomSurface*>(out.Get());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetFormat(), 5);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 4 * x], Pattern(x, y, 0)) << x << "," << y;
  // 24 bits keep the file's order; an image identifier is skipped.
  ASSERT_EQ(reader.LoadSurface(out, Write("b.TGA", Tga(3, 2, 24, 2, "id", false)).c_str(), 0, 0), 0);
  // The expected middle byte of the last pixel is 10 in row 0 and 26 in row 1. Failing to skip the
  // two identifier bytes would shift every value.
  surface = static_cast<TRECustomSurface*>(out.Get());
  EXPECT_EQ(surface->GetFormat(), 3);
  for (int32_t y = 0; y < 2; ++y)
    EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 3 * 2 + 1], Pattern(2, y, 1)) << y;
}

TEST_F(ImageReaderTest, RunLengthAndColourMappedTgaAreNotSupported) {
  TTGAReader reader;
  // The reference starts out holding a surface, so the null check below shows that a failed load
  // clears it.
  TERef out(new TRECustomSurface);
  out.Get()->Release();
  EXPECT_EQ(reader.LoadSurface(out, Write("rle.tga", Tga(2, 2, 32, 10)).c_str(), 0, 0), -2);
  EXPECT_EQ(out.Get(), nullptr);
  ByteFixture mapped = Tga(2, 2, 24);
  // Byte 1 is the colour map flag; the pixels themselves stay valid 24-bit data.
  mapped.PatchU8(1, 1);
  const std::string path = Write("map.tga", mapped);
  std::vector<uint8_t> pixels(64, 0xEE);
  const TRESurfaceRecord record{2, 2, 5, pixels.data(), 8};
  EXPECT_EQ(reader.ReadImage(record, path.c_str(), 0, 0), -2);
  EXPECT_EQ(pixels[0], 0xEE);  // nothing filled
  EXPECT_EQ(reader.ReadImage(record, Write("grey.tga", Tga(2, 2, 8)).c_str(), 0, 0), -2);
  EXPECT_EQ(reader.ReadImage(record, "C:\\missing.tga", 0, 0), -2);
  // The same file gives -2 for image 0, so -1 shows that the image index is refused before the
  // colour map matters.
  EXPECT_EQ(reader.ReadImage(record, path.c_str(), 1, 0), -1);
}

TEST_F(ImageReaderTest, TiffReadsUncompressedLittleEndianStrips) {
  TTIFFReader reader;
  // 30 wide at 24 bits: rows of 90 bytes into a surface of pitch 96, over
  // two strips of two rows and one of one.
  TERef out;
  // Full strips are 2 * 90 = 180 bytes, but the last holds one row of 90. Reading a full strip
  // there would run past the end of the file.
  ASSERT_EQ(reader.LoadSurface(out, Write("a.tif", Tiff(30, 5, 3, 2)).c_str(), 0, 0), 0);
  auto* surface = static_cast<TRECustomSurface*>(out.Get());
  ASSERT_EQ(surface->GetFormat(), 3);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x : {0, 29}) {
      // Red first in the file, blue first in format 3.
      EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 3 * x], Pattern(x, y, 2)) << x << "," << y;
      EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 3 * x + 2], Pattern(x, y, 0)) << x << "," << y;
    }
  TREImageInfo info;
  ASSERT_EQ(reader.ReadInfo(&info, Write("b.tif", Tiff(4, 4, 4, 4)).c_str()), 0);
  EXPECT_EQ(info.format, 5);
  EXPECT_EQ(info.mipLevels, 1);

  ByteFixture motorola = Tiff(4, 4, 3, 4);
  // Turns the byte order mark II into MM, which announces big-endian data.
  motorola.PatchU8(0, 'M').PatchU8(1, 'M');
  EXPECT_EQ(reader.ReadInfo(&info, Write("mm.tif", motorola).c_str()), -1);
  // The out reference still holds the surface of the first load, so this failure must also clear
  // it.
  EXPECT_EQ(reader.LoadSurface(out, Write("lzw.tif", Tiff(4, 4, 3, 4, 5)).c_str(), 0, 0), -2);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(reader.ReadInfo(&info, Write("grey.tif", Tiff(4, 4, 1, 4)).c_str()), -1);
}

TEST_F(ImageReaderTest, BmpRowsArePaddedToFourBytes) {
  TBMPReader reader;
  // 10 wide at 24 bits: rows of 32 bytes, stored bottom row first.
  TERef out;
  ASSERT_EQ(reader.LoadSurface(out, Write("a.bmp", Bmp(10, 3, 24)).c_str(), 0, 0), 0);
  auto* surface = static_cast<TRECustomSurface*>(out.Get());
  ASSERT_EQ(surface->GetFormat(), 3);
  for (int32_t y = 0; y < 3; ++y)
    EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 3 * 9 + 2], Pattern(9, y, 2)) << y;
  // A negative height: stored top row first, read upright too.
  ASSERT_EQ(reader.LoadSurface(out, Write("top.bmp", Bmp(2, -3, 24)).c_str(), 0, 0), 0);
  surface = static_cast<TRECustomSurface*>(out.Get());
  EXPECT_EQ(surface->GetHeight(), 3);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(surface->GetPixels()[y * surface->GetPitch() + 3], Pattern(1, y, 0));
  // 32 bits read as format 4, which the surface copy does not convert.
  EXPECT_EQ(reader.LoadSurface(out, Write("c.bmp", Bmp(2, 2, 32)).c_str(), 0, 0), -2);
  // Mip shift 1 makes a half-size surface.
  ASSERT_EQ(reader.LoadSurface(out, Write("b.bmp", Bmp(10, 3, 24)).c_str(), 0, 1), 0);
  // Each side is halved rounding down: 10 >> 1 = 5 and 3 >> 1 = 1.
  EXPECT_EQ(static_cast<TRECustomSurface*>(out.Get())->GetWidth(), 5);
  EXPECT_EQ(static_cast<TRECustomSurface*>(out.Get())->GetHeight(), 1);

  TREImageInfo info;
  ByteFixture fields = Bmp(4, 4, 16);
  // Compression 3 means that colour masks follow the header. The red mask lands at 54, over the
  // first pixels, and is enough to tell the formats apart: 0xF800 is a 5-bit red above 11 bits,
  // 0x7C00 one above 10. The next words still hold test pixels.
  fields.PatchLE32(30, 3);
  fields.PatchLE32(54, 0xF800);
  EXPECT_EQ(reader.ReadInfo(&info, Write("565.bmp", fields).c_str()), 0);
  EXPECT_EQ(info.format, 1);
  fields.PatchLE32(54, 0x7C00);
  EXPECT_EQ(reader.ReadInfo(&info, Write("555.bmp", fields).c_str()), 0);
  EXPECT_EQ(info.format, 2);
}

TEST_F(ImageReaderTest, DdsCubeMapsAndMipLevels) {
  TDDSReader reader;
  // 4 x 4 A8R8G8B8 cube map with 3 levels: 64 + 16 + 4 bytes a face.
  const std::string cube = Write("cube.dds", Dds(4, 4, 3, false, true, 84));
  TREImageInfo info;
  ASSERT_EQ(reader.ReadInfo(&info, cube.c_str()), 0);
  EXPECT_EQ(info.imageCount, 6);
  EXPECT_EQ(info.cube, 1);
  EXPECT_EQ(info.mipLevels, 3);
  EXPECT_EQ(info.format, 5);
  TERef out;
  // An index just past the last face is the end of the images and not an error: the call returns 0
  // and leaves the reference empty.
  EXPECT_EQ(reader.LoadSurface(out, cube.c_str(), 6, 0), 0);
  EXPECT_EQ(out.Get(), nullptr);
  // Face 2, level 1: after two chains and the 64 bytes of level 0.
  ASSERT_EQ(reader.LoadSurface(out, cube.c_str(), 2, 1), 0);
  auto* surface = static_cast<TRECustomSurface*>(out.Get());
  ASSERT_EQ(surface->GetWidth(), 2);
  // 2 * 84 + 64 = 232 is below 256, so the byte is the plain file offset. The next row of two
  // 4-byte pixels starts at 240.
  EXPECT_EQ(surface->GetPixels()[0], static_cast<uint8_t>(2 * 84 + 64));
  EXPECT_EQ(surface->GetPixels()[surface->GetPitch()], static_cast<uint8_t>(2 * 84 + 64 + 8));
  // The 1 x 1 level into a larger surface reads its 4 bytes, no more.
  std::vector<uint8_t> pixels(64, 0xEE);
  const TRESurfaceRecord wide{4, 4, 5, pixels.data(), 16};
  ASSERT_EQ(reader.ReadImage(wide, cube.c_str(), 0, 2), 0);
  // Level 2 follows 64 + 16 = 80 bytes of larger levels.
  EXPECT_EQ(pixels[0], 80);
  EXPECT_EQ(pixels[4], 0xEE);
  EXPECT_EQ(reader.ReadImage(wide, cube.c_str(), 0, 3), -2);

  // A level count of 0 counts as one; DXT1 blocks.
  const std::string dxt = Write("dxt.dds", Dds(8, 8, 0, true, false, 32));
  info = TREImageInfo{};
  ASSERT_EQ(reader.ReadInfo(&info, dxt.c_str()), 0);
  EXPECT_EQ(info.mipLevels, 1);
  EXPECT_EQ(info.format, 7);
  EXPECT_EQ(info.imageCount, 1);
  ASSERT_EQ(reader.LoadSurface(out, dxt.c_str(), 0, 0), 0);
  surface = static_cast<TRECustomSurface*>(out.Get());
  // An 8 x 8 image has 2 x 2 blocks of 8 bytes, so a row of blocks takes 16 bytes.
  EXPECT_EQ(surface->GetPixels()[16], 16);  // second block row
}

TEST_F(ImageReaderTest, MalformedSizesAndOffsetsAreRefused) {
  struct Case {
    const char* what;
    TREImageReader* reader;
    ByteFixture file;
  };
  TTGAReader tga;
  TBMPReader bmp;
  TDDSReader dds;
  TTIFFReader tiff;
  ByteFixture bmpOffset = Bmp(4, 4, 32);
  bmpOffset.PatchLE32(10, 0x7FFFFFF0);
  ByteFixture bmpHuge = Bmp(4, 4, 32);
  // 60000 x 60000 pixels of 4 bytes are 14.4 billion bytes, more than 32 bits can count.
  bmpHuge.PatchLE32(18, 60000).PatchLE32(22, 60000);
  ByteFixture bmpEmpty = Bmp(4, 4, 24);
  bmpEmpty.PatchLE32(18, 0).PatchLE32(22, 0x7FFFFFFF);  // a surface of 1 x 2^31 - 1
  ByteFixture tgaHuge = Tga(2, 2, 32);
  tgaHuge.PatchU8(12, 0xFF).PatchU8(13, 0xFF);
  ByteFixture tiffDirectory = Tiff(4, 4, 3, 4);
  tiffDirectory.PatchLE32(4, 0x10000000);
  ByteFixture tiffStrip = Tiff(4, 4, 3, 4);
  // Entry 4 holds the strip offsets. With one strip its value is the pixel position itself, now
  // far past the end of the file.
  tiffStrip.PatchLE32(8 + 2 + 4 * 12 + 8, 0x7FFFFF00);
  ByteFixture tiffList = Tiff(4, 4, 3, 1);
  // With four strips the same field is the position of the list. 0xFFFFFFF0 + 4 * 4 is exactly
  // 2^32, which a 32-bit sum would wrap to 0.
  tiffList.PatchLE32(8 + 2 + 4 * 12 + 8, 0xFFFFFFF0);
  ByteFixture tiffHuge = Tiff(4, 4, 3, 4);
  tiffHuge.PatchLE32(8 + 2 + 8, 50000).PatchLE32(8 + 2 + 12 + 8, 50000);
  // Strips that cover fewer rows than the height: one one-row strip of a
  // 2 x 4 image; four rows said, one strip of two rows stored; no strip
  // offsets at all (the tag becomes one that is ignored).
  ByteFixture tiffOneStrip = Tiff(2, 4, 3, 1);
  // The count becomes 1 and the value 114, where the pixels of the four-strip file start, so the
  // strip itself can be read and only the row coverage falls short.
  tiffOneStrip.PatchLE32(8 + 2 + 4 * 12 + 4, 1).PatchLE32(8 + 2 + 4 * 12 + 8, 8 + 2 + 7 * 12 + 4 + 16);
  ByteFixture tiffTwoRows = Tiff(2, 2, 3, 2);
  tiffTwoRows.PatchLE32(8 + 2 + 12 + 8, 4);
  ByteFixture tiffNoStrips = Tiff(2, 4, 3, 4);
  tiffNoStrips.PatchU8(8 + 2 + 4 * 12, 300 & 0xFF).PatchU8(8 + 2 + 4 * 12 + 1, 300 >> 8);
  ByteFixture ddsHuge = Dds(4, 4, 1, false, false, 64);
  ddsHuge.PatchLE32(12, 40000).PatchLE32(16, 40000);
  ByteFixture ddsEmpty = Dds(4, 4, 1, false, false, 300);
  // 255 rows of one 4-byte pixel need 1020 bytes. The 300 stored would be enough for rows of one
  // byte, so a wrong row size would let this file through.
  ddsEmpty.PatchLE32(16, 0).PatchLE32(12, 255);  // rows of one whole pixel, not of one byte
  ByteFixture ddsLevels = Dds(4, 4, 1, false, false, 64);
  ddsLevels.PatchLE32(28, 0xFFFFFFFF);
  ByteFixture ddsFormat = Dds(4, 4, 1, false, false, 64);
  ddsFormat.PatchLE32(88, 24);
  Case cases[] = {
      {"tga header", &tga, Tga(2, 2, 32).Truncate(10)},
      {"tga pixels", &tga, Tga(4, 4, 32).Truncate(40)},
      {"tga size", &tga, tgaHuge},
      {"bmp header", &bmp, Bmp(4, 4, 24).Truncate(40)},
      {"bmp pixels", &bmp, Bmp(4, 4, 24).Truncate(60)},
      {"bmp offset", &bmp, bmpOffset},
      {"bmp size", &bmp, bmpHuge},
      {"bmp empty width", &bmp, bmpEmpty},
      {"tiff header", &tiff, Tiff(4, 4, 3, 4).Truncate(6)},
      {"tiff directory", &tiff, tiffDirectory},
      {"tiff entries", &tiff, Tiff(4, 4, 3, 4).Truncate(30)},
      {"tiff strip", &tiff, tiffStrip},
      {"tiff strip list", &tiff, tiffList},
      {"tiff size", &tiff, tiffHuge},
      {"tiff pixels", &tiff, Tiff(4, 4, 3, 2).Truncate(120)},
      {"tiff one strip short", &tiff, tiffOneStrip},
      {"tiff strip rows short", &tiff, tiffTwoRows},
      {"tiff no strips", &tiff, tiffNoStrips},
      {"dds header", &dds, Dds(4, 4, 1, false, false, 64).Truncate(100)},
      {"dds pixels", &dds, Dds(4, 4, 1, false, false, 64).Truncate(150)},
      {"dds size", &dds, ddsHuge},
      {"dds levels", &dds, ddsLevels},
      {"dds empty width", &dds, ddsEmpty},
      {"dds format", &dds, ddsFormat},
  };
  int32_t n = 0;
  for (Case& c : cases) {
    // The names have no extension, so a refusal has to come from the contents.
    const std::string path = Write("bad" + std::to_string(n++), c.file);
    TERef out;
    EXPECT_LT(c.reader->LoadSurface(out, path.c_str(), 0, 0), 0) << c.what;
    EXPECT_EQ(out.Get(), nullptr) << c.what;
    std::vector<uint8_t> pixels(64, 0);
    EXPECT_LT(c.reader->ReadImage({4, 4, 5, pixels.data(), 16}, path.c_str(), 0, 0), 0) << c.what;
  }
  // A DDS level past the file's end, the top level being there.
  const std::string path = Write("short.dds", Dds(4, 4, 3, false, false, 64));
  // The header promises three levels but only the 64 bytes of level 0 are stored, so level 1 would
  // start right at the end of the file.
  std::vector<uint8_t> pixels(64, 0);
  TERef none;
  EXPECT_EQ(tga.LoadSurface(none, "C:\\none.tga", 0, 0), -1);
  EXPECT_EQ(dds.ReadImage({2, 2, 5, pixels.data(), 8}, path.c_str(), 0, 1), -1);
  // This file is no cube map, so image 1 does not exist.
  EXPECT_EQ(dds.ReadImage({4, 4, 5, pixels.data(), 16}, path.c_str(), 1, 0), -1);
}

}  // namespace
