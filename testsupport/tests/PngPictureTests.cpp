// The display tests' PNG pictures: what the writer stores, what the reader
// takes (every row filter, RGB and RGBA), what it refuses, and the
// comparison against a reference file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/PngPicture.h"
#include "testsupport/ReferencePicture.h"

namespace {

using testsupport::DecodePng;
using testsupport::EncodePng;
using testsupport::PngPixels;
using Bytes = std::vector<uint8_t>;

void Put32(Bytes* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));
}
void Chunk(Bytes* out, const char* type, const Bytes& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out->insert(out->end(), typed.begin(), typed.end());
  Put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}
Bytes Header(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 2, uint8_t interlace = 0) {
  Bytes b;
  Put32(&b, w);
  Put32(&b, h);
  b.insert(b.end(), {depth, colour, 0, 0, interlace});
  return b;
}
// A file of the header and the raw (filtered) rows, deflated.
Bytes File(const Bytes& header, const Bytes& raw, const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&out, "IHDR", header);
  for (const auto& [type, body] : extra) Chunk(&out, type, body);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(size);
  Chunk(&out, "IDAT", packed);
  Chunk(&out, "IEND", {});
  return out;
}

PngPixels Noise(int32_t w, int32_t h) {
  PngPixels p{w, h, {}};
  uint32_t state = 12345;
  for (int32_t i = 0; i < w * h; ++i) {
    state = state * 1103515245u + 12345u;
    // Flat runs, gradients and noise, so that every filter wins some row.
    const int32_t x = i % w, y = i / w;
    p.pixels.push_back(y % 4 == 0 ? 0x203040u : y % 4 == 1 ? static_cast<uint32_t>(x * 0x010203) & 0xFFFFFF
                       : y % 4 == 2 ? (state >> 8) & 0xFFFFFF : static_cast<uint32_t>(y * 0x030201) & 0xFFFFFF);
  }
  return p;
}

TEST(PngPicture, WrittenPicturesReadBackAndCarryAnRgbHeader) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {37, 23}, {800, 3}};
  for (const auto& [w, h] : sizes) {
    const PngPixels picture = Noise(w, h);
    Bytes file;
    ASSERT_TRUE(EncodePng(picture, &file));
    const Bytes start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    ASSERT_GE(file.size(), 33u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), start);
    Bytes header;
    Put32(&header, static_cast<uint32_t>(w));
    Put32(&header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 29), header);
    const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(Bytes(file.end() - 12, file.end()), end);
    PngPixels back;
    EXPECT_EQ(DecodePng(file.data(), file.size(), &back), "");
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.pixels, picture.pixels);
  }
  Bytes file;
  EXPECT_FALSE(EncodePng({0, 0, {}}, &file));
  EXPECT_FALSE(EncodePng({2, 2, {1, 2, 3}}, &file));
}

// Rows filtered by hand, one filter each, in RGBA (the alpha dropped), with
// an ancillary chunk before the data, which the reader skips.
TEST(PngPicture, EveryRowFilterOfAnRgbaFileIsUndone) {
  // Two pixels a row: (10,20,30,255) and (40,60,80,255) in every row, so that
  // each filter's bytes are worked out from the row above and to the left.
  const Bytes plain = {10, 20, 30, 255, 40, 60, 80, 255};
  Bytes raw;
  raw.push_back(0);  // none
  raw.insert(raw.end(), plain.begin(), plain.end());
  raw.push_back(1);  // sub: each byte less the one 4 to its left
  raw.insert(raw.end(), {10, 20, 30, 255, 30, 40, 50, 0});
  raw.push_back(2);  // up: the same row above, so all zero
  raw.insert(raw.end(), 8, 0);
  raw.push_back(3);  // average of left and up
  raw.insert(raw.end(), {5, 10, 15, 128, 15, 20, 25, 0});
  raw.push_back(4);  // Paeth: up (b) is the prediction for the first pixel, up for the second
  raw.insert(raw.end(), 8, 0);
  const Bytes file = File(Header(2, 5, 8, 6), raw, {{"tEXt", {'a', 0, 'b'}}});
  PngPixels back;
  ASSERT_EQ(DecodePng(file.data(), file.size(), &back), "");
  ASSERT_EQ(back.pixels.size(), 10u);
  for (int32_t row = 0; row < 5; ++row) {
    EXPECT_EQ(back.pixels[row * 2], 0x0A141Eu) << row;
    EXPECT_EQ(back.pixels[row * 2 + 1], 0x283C50u) << row;
  }
}

TEST(PngPicture, MalformedFilesAreRefusedWithTheirCause) {
  const Bytes rows = {0, 1, 2, 3, 0, 4, 5, 6};  // 1 x 2 RGB
  const Bytes good = File(Header(1, 2), rows);
  Bytes badSum = good;
  badSum[29] ^= 1;  // the header's check sum
  Bytes extraRow = rows;
  extraRow.insert(extraRow.end(), {0, 7, 8, 9});
  Bytes badFilter = rows;
  badFilter[4] = 5;
  Bytes noHeader = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&noHeader, "IEND", {});
  const struct {
    const char* what;
    Bytes file;
    const char* cause;
  } cases[] = {
      {"empty", {}, "not a PNG file"},
      {"another signature", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"},
      {"header check sum", badSum, "chunk check sum"},
      {"no header first", noHeader, "first chunk is not the header"},
      {"16 bits", File(Header(1, 2, 16), rows), "only 8-bit RGB or RGBA without interlacing"},
      {"palette", File(Header(1, 2, 8, 3), rows), "only 8-bit RGB or RGBA without interlacing"},
      {"interlaced", File(Header(1, 2, 8, 2, 1), rows), "only 8-bit RGB or RGBA without interlacing"},
      {"no width", File(Header(0, 2), rows), "bad size"},
      {"too wide", File(Header(1u << 20, 1), rows), "bad size"},
      {"rows missing", File(Header(1, 3), rows), "image data does not hold the declared rows"},
      {"a row too many", File(Header(1, 2), extraRow), "image data does not hold the declared rows"},
      {"a large picture of little data", File(Header(16384, 16384), rows),
       "image data does not hold the declared rows"},
      {"row filter 5", File(Header(1, 2), badFilter), "bad row filter"},
      {"unknown critical chunk", File(Header(1, 2), rows, {{"ABCD", {1}}}), "unknown critical chunk ABCD"},
  };
  for (const auto& c : cases) {
    PngPixels back{5, 5, {1}};
    EXPECT_EQ(DecodePng(c.file.data(), c.file.size(), &back), c.cause) << c.what;
    EXPECT_TRUE(back.pixels.empty()) << c.what;
  }
  PngPixels back;
  ASSERT_EQ(DecodePng(good.data(), good.size(), &back), "");
  EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0x010203, 0x040506}));
  // Every truncation of a good file is refused, never read past its end.
  for (size_t size = 0; size < good.size(); ++size) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(DecodePng(cut.data(), cut.size(), &back), "") << size;
  }
}

TEST(PngPicture, APictureMatchesItsReferenceFileWithinTheTolerance) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vt-png-reference-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string reference = (folder / "Scene.png").string();
  PngPixels picture = Noise(20, 10);
  Bytes file;
  ASSERT_TRUE(EncodePng(picture, &file));
  std::ofstream(reference, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  const auto view = [&] {
    return plat::gfx::SurfaceView{20, 10, plat::gfx::kFormatX8R8G8B8, 80, reinterpret_cast<uint8_t*>(picture.pixels.data())};
  };
  testsupport::PictureTolerance tolerance;
  tolerance.beyondShare = 0.01;  // 2 of the 200 pixels
  EXPECT_TRUE(testsupport::MatchesReference(view(), reference, tolerance));
  // Alpha is no part of the picture; a change within the channel tolerance is none.
  for (auto& p : picture.pixels) p = (p | 0xFF000000u);
  picture.pixels[5] ^= 0x000008;
  EXPECT_TRUE(testsupport::MatchesReference(view(), reference, tolerance));
  picture.pixels[6] ^= 0x400000;
  picture.pixels[7] ^= 0x004000;
  EXPECT_TRUE(testsupport::MatchesReference(view(), reference, tolerance));
  EXPECT_FALSE(std::filesystem::exists(folder / "Scene.actual.png"));
  picture.pixels[8] ^= 0x000040;
  EXPECT_FALSE(testsupport::MatchesReference(view(), reference, tolerance));
  // The picture and the difference are left beside the reference, which stays.
  std::ifstream in((folder / "Scene.actual.png").string(), std::ios::binary);
  const Bytes actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngPixels back;
  ASSERT_EQ(DecodePng(actual.data(), actual.size(), &back), "");
  EXPECT_EQ(back.pixels[8], picture.pixels[8] & 0xFFFFFF);
  EXPECT_TRUE(std::filesystem::exists(folder / "Scene.difference.png"));
  std::ifstream kept(reference, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), file);
  // A missing reference fails and leaves the picture for review.
  std::filesystem::remove(folder / "Scene.actual.png");
  EXPECT_FALSE(testsupport::MatchesReference(view(), (folder / "Missing.png").string(), tolerance));
  EXPECT_TRUE(std::filesystem::exists(folder / "Missing.actual.png"));
  std::filesystem::remove_all(folder);
}

}  // namespace
