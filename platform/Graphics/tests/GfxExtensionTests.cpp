#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/tests/GfxTestSupport.h"
#include "testsupport/TempGameFolder.h"

namespace gfxtest {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A 2 x 2 24-bit BMP, bottom-up unless `topDown`: stored rows are
// {blue 1, green 2, red 3}, {4, 5, 6} then {7, 8, 9}, {10, 11, 12}.
Bytes Bmp2x2(bool topDown = false) {
  Bytes b(54 + 16, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, 2);
  Put32(b, 22, topDown ? static_cast<uint32_t>(-2) : 2);
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  for (int i = 0; i < 6; ++i) b[54 + i] = static_cast<uint8_t>(1 + i);
  for (int i = 0; i < 6; ++i) b[62 + i] = static_cast<uint8_t>(7 + i);
  return b;
}

// A 2 x 1 TGA of the type and depth, pixels 1, 2, 3, ... in file order.
Bytes Tga(uint8_t type, uint8_t bits, uint8_t descriptor = 0) {
  Bytes b(18 + 2 * (bits / 8), 0);
  b[2] = type;
  Put16(b, 12, 2);
  Put16(b, 14, 1);
  b[16] = bits;
  b[17] = descriptor;
  for (size_t i = 18; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i - 17);
  return b;
}

uint32_t Pixel32(const ImageLevel& level, int x, int y) {
  uint32_t value;
  std::memcpy(&value, level.bytes.data() + y * level.pitch + x * 4, 4);
  return value;
}

// A DDS file of `levels` levels of the format, every byte of level i equal to
// 0x10 + i.
Bytes Dds(uint32_t format, int32_t width, int32_t height, int32_t levels) {
  std::vector<Bytes> store;
  std::vector<SurfaceView> views;
  for (int32_t i = 0; i < levels; ++i) {
    const int32_t w = std::max(1, width >> i), h = std::max(1, height >> i);
    const int32_t pitch = LevelPitch(format, w);
    store.emplace_back(static_cast<size_t>(pitch) * LevelRows(format, h), static_cast<uint8_t>(0x10 + i));
  }
  for (int32_t i = 0; i < levels; ++i)
    views.push_back({std::max(1, width >> i), std::max(1, height >> i), format,
                     LevelPitch(format, std::max(1, width >> i)), store[i].data()});
  Bytes out;
  EXPECT_TRUE(EncodeDds(format, views, &out));
  return out;
}

TEST(GfxImage, ReadsBmpRowsInEitherOrder) {
  Image image;
  ASSERT_EQ(DecodeImage(Bmp2x2().data(), Bmp2x2().size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatX8R8G8B8);
  EXPECT_EQ(image.fileFormat, kImageFileBmp);
  ASSERT_EQ(image.levels.size(), 1u);
  EXPECT_EQ(Pixel32(image.levels[0], 0, 0), 0xFF090807u);  // bottom-up: the last stored row first
  EXPECT_EQ(Pixel32(image.levels[0], 1, 1), 0xFF060504u);
  ASSERT_EQ(DecodeImage(Bmp2x2(true).data(), Bmp2x2(true).size(), &image), kOk);
  EXPECT_EQ(Pixel32(image.levels[0], 0, 0), 0xFF030201u);
}

// The BMP the screenshots and reference pictures are kept in, from its
// field table: file header (signature, size, offset of the pixels), info
// header (40 bytes: size, width, height, planes, bits, no compression, pixel
// bytes, 2835 dots per metre both ways), then the rows bottom-up, each pixel
// blue, green, red, rows padded to 4 bytes.
TEST(GfxImage, WritesABottomUp24BitBmp) {
  const uint32_t pixels[4] = {0xFF030201u, 0x80060504u, 0x00090807u, 0xFF0C0B0Au};
  std::vector<uint8_t> written;
  ASSERT_TRUE(EncodeBmp({2, 2, kFormatA8R8G8B8, 8, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels))},
                        &written));
  const Bytes expected = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
      16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      7, 8, 9, 10, 11, 12, 0, 0,  // the bottom row first
      1, 2, 3, 4, 5, 6, 0, 0};
  EXPECT_EQ(written, expected);
  const SurfaceView odd = {2, 2, kFormatA8, 4, nullptr};
  EXPECT_FALSE(EncodeBmp(odd, &written));
}

TEST(GfxImage, ReadsUncompressedTga) {
  Image image;
  const Bytes colour = Tga(2, 32, 0x20);  // top-down
  ASSERT_EQ(DecodeImage(colour.data(), colour.size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatA8R8G8B8);
  EXPECT_EQ(Pixel32(image.levels[0], 1, 0), 0x08070605u);
  const Bytes mirrored = Tga(2, 24, 0x10);  // right to left
  ASSERT_EQ(DecodeImage(mirrored.data(), mirrored.size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatX8R8G8B8);
  EXPECT_EQ(Pixel32(image.levels[0], 0, 0), 0xFF060504u);
  const Bytes grey = Tga(3, 8);
  ASSERT_EQ(DecodeImage(grey.data(), grey.size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatL8);
  EXPECT_EQ(image.levels[0].bytes[1], 2);
}

TEST(GfxImage, DdsLevelsComeBackAsWritten) {
  for (uint32_t format : {kFormatDXT1, kFormatDXT5, kFormatA8R8G8B8, kFormatR5G6B5, kFormatL8, kFormatR32F}) {
    SCOPED_TRACE(format);
    const Bytes file = Dds(format, 8, 4, 4);
    Image image;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), kOk);
    EXPECT_EQ(image.format, format);
    ASSERT_EQ(image.levels.size(), 4u);
    EXPECT_EQ(image.levels[3].width, 1);
    for (int32_t i = 0; i < 4; ++i) {
      const ImageLevel& level = image.levels[i];
      const size_t rowBytes = IsBlockCompressed(format) ? static_cast<size_t>(level.pitch)
                                                        : static_cast<size_t>(level.width) * FormatBits(format) / 8;
      for (int32_t row = 0; row < LevelRows(format, level.height); ++row)
        for (size_t x = 0; x < rowBytes; ++x) ASSERT_EQ(level.bytes[row * level.pitch + x], 0x10 + i);
    }
  }
  // Three-byte pixels are widened.
  const Bytes wide = Dds(kFormatR8G8B8, 2, 2, 1);
  Image image;
  ASSERT_EQ(DecodeImage(wide.data(), wide.size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatX8R8G8B8);
  EXPECT_EQ(Pixel32(image.levels[0], 1, 1), 0xFF101010u);
}

TEST(GfxImage, MalformedAndTruncatedFilesAreRefused) {
  const std::map<std::string, Bytes> valid = {
      {"bmp", Bmp2x2()}, {"tga", Tga(2, 24)}, {"dds", Dds(kFormatDXT3, 8, 8, 2)}};
  Image image;
  for (const auto& [name, file] : valid) {
    ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), kOk) << name;
    for (size_t size = 0; size < file.size(); ++size) {
      const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_EQ(DecodeImage(cut.data(), cut.size(), &image), kInvalidData) << name << " cut to " << size;
    }
  }

  struct Case {
    const char* what;
    Bytes file;
    size_t at;
    uint32_t value;
    int bytes;
  } cases[] = {
      {"bmp pixels past the end", Bmp2x2(), 10, 60, 4},
      {"bmp header overlapping the pixels", Bmp2x2(), 10, 40, 4},
      {"bmp info larger than the file", Bmp2x2(), 14, 0x7FFFFFFF, 4},
      {"bmp width 0", Bmp2x2(), 18, 0, 4},
      {"bmp negative width", Bmp2x2(), 18, 0xFFFFFFFE, 4},
      {"bmp huge height", Bmp2x2(), 22, 0x7FFFFFFF, 4},
      {"bmp most negative height", Bmp2x2(), 22, 0x80000000u, 4},
      {"bmp 16 bits", Bmp2x2(), 28, 16, 2},
      {"bmp run-length coded", Bmp2x2(), 30, 1, 4},
      {"bmp two planes", Bmp2x2(), 26, 2, 2},
      {"tga colour map", Tga(2, 24), 1, 1, 1},
      {"tga run-length coded", Tga(2, 24), 2, 10, 1},
      {"tga 16 bits", Tga(2, 24), 16, 16, 1},
      {"tga width 0", Tga(2, 24), 12, 0, 2},
      {"tga id past the end", Tga(2, 24), 0, 200, 1},
      {"tga grey of 24 bits", Tga(2, 24), 2, 3, 1},
      {"dds header size", Dds(kFormatDXT1, 8, 8, 1), 4, 100, 4},
      {"dds cube map", Dds(kFormatDXT1, 8, 8, 1), 4 + 108, 0x200, 4},
      {"dds volume", Dds(kFormatDXT1, 8, 8, 1), 4 + 108, 0x200000, 4},
      {"dds levels beyond the chain", Dds(kFormatDXT1, 8, 8, 1), 4 + 24, 5, 4},
      {"dds huge width", Dds(kFormatDXT1, 8, 8, 1), 4 + 12, 0x40000000, 4},
      {"dds unknown code", Dds(kFormatDXT1, 8, 8, 1), 4 + 80, FourCC('A', 'T', 'I', '2'), 4},
      {"dds odd masks", Dds(kFormatA8R8G8B8, 2, 2, 1), 4 + 88, 0xFF, 4},
  };
  for (Case& c : cases) {
    if (c.bytes == 1)
      c.file[c.at] = static_cast<uint8_t>(c.value);
    else if (c.bytes == 2)
      Put16(c.file, c.at, c.value);
    else
      Put32(c.file, c.at, c.value);
    if (std::string(c.what) == "dds levels beyond the chain") Put32(c.file, 4 + 4, 0x21007);  // mip count flag
    EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), &image), kInvalidData) << c.what;
  }
}

TEST(GfxImage, MipLevelsAreBoxFiltered) {
  Image image;
  image.format = kFormatA8R8G8B8;
  ImageLevel top;
  top.width = 3;
  top.height = 2;
  top.pitch = 12;
  top.bytes = {0, 0, 0, 0, 4, 4, 4, 4, 100, 0, 0, 0, 8, 8, 8, 8, 12, 12, 12, 12, 200, 0, 0, 0};
  image.levels.push_back(top);
  ASSERT_TRUE(GenerateMipLevels(&image, 5));
  ASSERT_EQ(image.levels.size(), 2u);  // 3 x 2 has two levels
  EXPECT_EQ(image.levels[1].width, 1);
  EXPECT_EQ(Pixel32(image.levels[1], 0, 0), 0x06060606u);
  image.format = kFormatDXT1;
  EXPECT_FALSE(GenerateMipLevels(&image, 3));
}

// --- Extension library over a device ------------------------------------------------

class GfxExtensionTest : public GfxTest {
 protected:
  void TearDown() override {
    SetSurfaceConvertHook(nullptr);
    GfxTest::TearDown();
  }
};

int g_converts = 0;
SurfaceView g_lastSource, g_lastDestination;

// Turns A8R8G8B8 into R5G6B5 only.
int32_t TestConvert(const SurfaceView& source, const SurfaceView& destination) {
  ++g_converts;
  g_lastSource = source;
  g_lastDestination = destination;
  if (source.format != kFormatA8R8G8B8 || destination.format != kFormatR5G6B5) return -2;
  for (int32_t y = 0; y < source.height; ++y)
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t* p = source.bits + y * source.pitch + 4 * x;
      const uint16_t v = static_cast<uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
      std::memcpy(destination.bits + y * destination.pitch + 2 * x, &v, 2);
    }
  return 0;
}

TEST_F(GfxExtensionTest, TexturesFromFilesKeepOrMakeTheirLevels) {
  Device* device = Make();
  Texture* texture = nullptr;
  ext::ImageInfo info;
  const Bytes bmp = Bmp2x2();
  ASSERT_EQ(ext::CreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<uint32_t>(bmp.size()),
                                                  ext::kDefaultNonPow2, ext::kDefaultNonPow2, ext::kDefault, 0,
                                                  kFormatUnknown, kPoolDefault, ext::kDefault, ext::kDefault, 0,
                                                  &info, nullptr, &texture),
            kOk);
  EXPECT_EQ(texture->GetLevelCount(), 2u);
  EXPECT_EQ(texture->Format(), kFormatX8R8G8B8);
  EXPECT_EQ(texture->GetPool(), kPoolDefault);
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.mipLevels, 1u);
  EXPECT_EQ(info.imageFileFormat, static_cast<uint32_t>(kImageFileBmp));
  uint32_t averaged;
  std::memcpy(&averaged, texture->LevelSurface(1)->Bits(), 4);
  EXPECT_EQ(averaged, 0xFF080706u);  // the four pixels' mean, rounded
  texture->Release();

  const Bytes dds = Dds(kFormatDXT1, 8, 8, 2);
  ASSERT_EQ(ext::CreateTextureFromFileInMemoryEx(device, dds.data(), static_cast<uint32_t>(dds.size()), 0, 0, 0, 0,
                                                  kFormatUnknown, kPoolManaged, 0, 0, 0, nullptr, nullptr, &texture),
            kOk);
  EXPECT_EQ(texture->Format(), kFormatDXT1);
  EXPECT_EQ(texture->GetLevelCount(), 2u);  // compressed levels cannot be made
  EXPECT_EQ(texture->LevelSurface(1)->Bits()[0], 0x11);
  texture->Release();
  ASSERT_EQ(ext::CreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<uint32_t>(bmp.size()), 0, 0,
                                                  ext::kFromFile, 0, kFormatUnknown, kPoolManaged, 0, 0, 0, nullptr,
                                                  nullptr, &texture),
            kOk);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  texture->Release();

  const int32_t before = device->LiveObjects();
  const Bytes truncated(bmp.begin(), bmp.end() - 1);
  EXPECT_EQ(ext::CreateTextureFromFileInMemoryEx(device, truncated.data(), static_cast<uint32_t>(truncated.size()),
                                                  0, 0, 0, 0, 0, kPoolManaged, 0, 0, 0, nullptr, nullptr, &texture),
            kInvalidData);
  EXPECT_EQ(ext::CreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<uint32_t>(bmp.size()), 4, 4, 0, 0,
                                                  0, kPoolManaged, 0, 0, 0, nullptr, nullptr, &texture),
            kInvalidCall);
  EXPECT_EQ(ext::CreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<uint32_t>(bmp.size()), 0, 0, 0, 0,
                                                  0, kPoolManaged, 0, 0, 0xFF000000u, nullptr, nullptr, &texture),
            kInvalidCall);
  // Another format needs the installed conversion.
  EXPECT_EQ(ext::CreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<uint32_t>(bmp.size()), 0, 0, 1, 0,
                                                  kFormatR5G6B5, kPoolManaged, 0, 0, 0, nullptr, nullptr, &texture),
            kFail);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device->LiveObjects(), before);
}

TEST_F(GfxExtensionTest, SurfaceLoadsConvertThroughTheInstalledRoutine) {
  Device* device = Make();
  Texture* source = nullptr;
  Texture* same = nullptr;
  Texture* narrow = nullptr;
  Texture* compressed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &source), kOk);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &same), kOk);
  ASSERT_EQ(ext::CreateTexture(device, 4, 4, 1, 0, kFormatR5G6B5, kPoolManaged, &narrow), kOk);
  ASSERT_EQ(ext::CreateTexture(device, 4, 4, 1, 0, kFormatDXT1, kPoolManaged, &compressed), kOk);
  Surface* from = source->LevelSurface(0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t pixel = (x + y) % 2 ? 0xFF000000u : 0xFFFF0000u;  // opaque black, opaque red
      std::memcpy(from->Bits() + y * from->Pitch() + 4 * x, &pixel, 4);
    }

  const Rect corner{2, 2, 4, 4}, origin{0, 0, 2, 2};
  ASSERT_EQ(ext::LoadSurfaceFromSurface(same->LevelSurface(0), nullptr, &origin, from, nullptr, &corner, ext::kDefault,
                                        0),
            kOk);
  uint32_t pixels[2];
  std::memcpy(pixels, same->LevelSurface(0)->Bits(), 8);
  EXPECT_EQ(pixels[0], 0xFFFF0000u);  // source (2, 2)
  EXPECT_EQ(pixels[1], 0xFF000000u);  // source (3, 2)
  EXPECT_EQ(ext::LoadSurfaceFromSurface(same->LevelSurface(0), nullptr, &origin, from, nullptr, nullptr, 0, 0),
            kInvalidCall);  // sizes differ

  EXPECT_EQ(ext::LoadSurfaceFromSurface(narrow->LevelSurface(0), nullptr, nullptr, from, nullptr, nullptr, 0, 0), kFail);
  SetSurfaceConvertHook(&TestConvert);
  g_converts = 0;
  ASSERT_EQ(ext::LoadSurfaceFromSurface(narrow->LevelSurface(0), nullptr, nullptr, from, nullptr, nullptr,
                                        ext::kDefault, 0xFF000000u),
            kOk);
  EXPECT_EQ(g_converts, 1);
  EXPECT_EQ(g_lastSource.bits, from->Bits());
  EXPECT_EQ(g_lastDestination.format, kFormatR5G6B5);
  uint16_t narrowPixel[2];
  std::memcpy(narrowPixel, narrow->LevelSurface(0)->Bits(), 4);
  EXPECT_EQ(narrowPixel[0], 0xF800);
  EXPECT_EQ(narrowPixel[1], 0);  // opaque black was the colour key
  EXPECT_EQ(ext::LoadSurfaceFromSurface(compressed->LevelSurface(0), nullptr, nullptr, from, nullptr, nullptr, 0, 0),
            kFail);
  EXPECT_EQ(g_converts, 1);  // never asked to make blocks
  LockedRect locked;
  from->LockRect(&locked, nullptr, 0);
  EXPECT_EQ(ext::LoadSurfaceFromSurface(same->LevelSurface(0), nullptr, nullptr, from, nullptr, nullptr, 0, 0),
            kInvalidCall);
  from->UnlockRect();
  for (Texture* t : {source, same, narrow, compressed}) t->Release();
}

TEST_F(GfxExtensionTest, SavedFilesReadBackAndReplaceWhole) {
  testsupport::TempGameFolder folder;
  ASSERT_TRUE(plat::CreateDirectory("C:\\shots"));
  Device* device = Make();
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 2, 0, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
  for (uint32_t i = 0; i < texture->GetLevelCount(); ++i) {
    Surface* level = texture->LevelSurface(i);
    std::memset(level->Bits(), static_cast<int>(0x40 + i), static_cast<size_t>(level->Pitch()) * level->Height());
  }
  ASSERT_EQ(ext::SaveTextureToFile("C:\\SHOTS\\Level.dds", kImageFileDds, texture, nullptr), kOk);
  ASSERT_EQ(ext::SaveTextureToFile("C:\\Shots\\Level.bmp", kImageFileBmp, texture, nullptr), kOk);
  const Rect rect{1, 0, 3, 2};
  ASSERT_EQ(ext::SaveSurfaceToFile("C:\\shots\\part.bmp", kImageFileBmp, texture->LevelSurface(0), nullptr, &rect),
            kOk);

  auto read = [](const char* path) {
    Bytes bytes;
    const plat::FileHandle file = plat::OpenFile(path, plat::kAccessRead, plat::kShareRead, plat::FileCreation::OpenExisting);
    EXPECT_NE(file, plat::kInvalidFile) << path;
    if (file == plat::kInvalidFile) return bytes;
    bytes.resize(plat::GetFileSize(file));
    uint32_t got = 0;
    plat::ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
    plat::CloseFile(file);
    return bytes;
  };
  Image image;
  Bytes file = read("C:\\shots\\level.dds");
  ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), kOk);
  EXPECT_EQ(image.format, kFormatA8R8G8B8);
  ASSERT_EQ(image.levels.size(), 3u);
  EXPECT_EQ(Pixel32(image.levels[2], 0, 0), 0x42424242u);
  file = read("C:\\shots\\level.bmp");
  ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), kOk);
  EXPECT_EQ(image.levels[0].width, 4);
  EXPECT_EQ(Pixel32(image.levels[0], 3, 1), 0xFF404040u);
  file = read("C:\\shots\\part.bmp");
  ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), kOk);
  EXPECT_EQ(image.levels[0].width, 2);
  EXPECT_EQ(plat::GetFileAttributes("C:\\shots\\part.bmp.new"), plat::kInvalidFileAttributes);

  // A file that cannot be written leaves nothing behind.
  EXPECT_EQ(ext::SaveTextureToFile("C:\\missing\\x.dds", kImageFileDds, texture, nullptr), kFail);
  EXPECT_EQ(ext::SaveTextureToFile("C:\\shots\\x.png", 3, texture, nullptr), kInvalidCall);
  texture->Release();
  CubeTexture* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &cube), kOk);
  EXPECT_EQ(ext::SaveTextureToFile("C:\\shots\\cube.dds", kImageFileDds, cube, nullptr), kInvalidCall);
  cube->Release();
  Texture* compressed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatDXT1, kPoolManaged, &compressed), kOk);
  EXPECT_EQ(ext::SaveTextureToFile("C:\\shots\\c.bmp", kImageFileBmp, compressed, nullptr), kFail);
  EXPECT_EQ(ext::SaveTextureToFile("C:\\shots\\c.dds", kImageFileDds, compressed, nullptr), kOk);
  compressed->Release();
}

// --- Compiler --------------------------------------------------------------------------

class MapInclude : public ext::Include {
 public:
  std::map<std::string, std::string> files;
  int opened = 0;
  int closed = 0;
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    const auto found = files.find(name);
    if (found == files.end()) return kFail;
    ++opened;
    *data = found->second.data();
    *bytes = static_cast<uint32_t>(found->second.size());
    return kOk;
  }
  int32_t Close(const void*) override {
    ++closed;
    return kOk;
  }
};

struct Compiled {
  int32_t result;
  std::vector<uint32_t> code;
  std::string messages;
};

Compiled Compile(const std::string& source, ext::Include* include = nullptr, const char* profile = "vs_2_0",
                 const ext::Macro* defines = nullptr, uint32_t flags = ext::kShaderPackMatrixRowMajor) {
  Blob* code = nullptr;
  Blob* messages = nullptr;
  Compiled out;
  out.result = ext::CompileShader(source.c_str(), static_cast<uint32_t>(source.size()), defines, include, "main",
                                  profile, flags, &code, &messages, nullptr);
  if (code) {
    out.code.resize(code->GetBufferSize() / 4);
    std::memcpy(out.code.data(), code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
  }
  if (messages) {
    out.messages = static_cast<const char*>(messages->GetBufferPointer());
    messages->Release();
  }
  return out;
}

TEST(GfxCompiler, ReadsIncludesAndReportsErrorsAndWarnings) {
  const Compiled plain = Compile("float4 main(float4 p : POSITION) : POSITION\n{ return p; }\n");
  ASSERT_EQ(plain.result, kOk);
  // The version, the hash comment (three words), the source comment, the end.
  ASSERT_GT(plain.code.size(), 6u);
  EXPECT_EQ(plain.code.front(), 0xFFFE0200u);
  EXPECT_EQ(plain.code[1], 0xFFFEu | 2u << 16);
  EXPECT_EQ(plain.code[4], 0xFFFEu | static_cast<uint32_t>(plain.code.size() - 6) << 16);
  EXPECT_EQ(plain.code[5], ext::kShaderSourceTag);
  EXPECT_EQ(plain.code.back(), kShaderEndToken);
  EXPECT_EQ(CheckShaderCode(plain.code.data(), static_cast<uint32_t>(plain.code.size() * 4), true), kOk);
  EXPECT_TRUE(plain.messages.empty());
  EXPECT_EQ(Compile("float4 main(float4 p : POSITION) : POSITION\n{ return p; }\n").code, plain.code);
  EXPECT_NE(Compile("float4 main(float4 p : POSITION) : POSITION\n{ return -p; }\n").code, plain.code);
  EXPECT_NE(Compile("float4 main(float4 p : POSITION) : POSITION\n{ return p; }\n", nullptr, "vs_2_0", nullptr, 0).code,
            plain.code);
  const ext::Macro defines[] = {{"FOG", "1"}, {nullptr, nullptr}};
  EXPECT_NE(Compile("float4 main(float4 p : POSITION) : POSITION\n{ return p; }\n", nullptr, "vs_2_0", defines).code,
            plain.code);
  EXPECT_EQ(Compile("float4 main() : COLOR { return 0; }", nullptr, "ps_3_0").code.front(), 0xFFFF0300u);

  const Compiled warned = Compile("#warning unused value\nvoid main() {}\n");
  EXPECT_EQ(warned.result, kOk);
  EXPECT_EQ(warned.messages, "memory(1): warning: unused value\n");
  EXPECT_FALSE(warned.code.empty());

  struct Case {
    const char* source;
    const char* profile;
    const char* messages;
  } failures[] = {
      {"void main() {}\n\n#error stop here\n", "vs_2_0", "memory(3): error: stop here\n"},
      {"void mainly() {}\n", "vs_2_0", "memory(1): error: entry point 'main' not found\n"},
      {"void domain() {}\n", "vs_2_0", "memory(1): error: entry point 'main' not found\n"},
      {"void main() {}\n", "vs_4_0", "memory(1): error: invalid profile 'vs_4_0'\n"},
      {"#include \"missing.h\"\nvoid main() {}\n", "ps_2_0", "memory(1): error: cannot open include file 'missing.h'\n"},
      {"#include missing.h\nvoid main() {}\n", "ps_2_0", "memory(1): error: #include expects \"name\" or <name>\n"},
  };
  for (const Case& c : failures) {
    const Compiled failed = Compile(c.source, nullptr, c.profile);
    EXPECT_EQ(failed.result, kFail) << c.source;
    EXPECT_TRUE(failed.code.empty());
    EXPECT_EQ(failed.messages, c.messages);
  }

  MapInclude include;
  include.files["common.h"] = "#include <lights.h>\nfloat4 Shade(float4 c) { return c; }\n";
  include.files["lights.h"] = "#warning three lights\n";
  include.files["self.h"] = "#include \"self.h\"\n";
  const Compiled included = Compile("#include \"common.h\"\nvoid main() {}\n", &include);
  EXPECT_EQ(included.result, kOk);
  EXPECT_EQ(included.messages, "lights.h(1): warning: three lights\n");
  EXPECT_EQ(include.opened, 2);
  EXPECT_EQ(include.closed, 2);
  include.files["lights.h"] = "#warning four lights\n";
  EXPECT_NE(Compile("#include \"common.h\"\nvoid main() {}\n", &include).code, included.code);
  // The entry point may come from an include; a file including itself stops.
  include.files["entry.h"] = "void main() {}\n";
  EXPECT_EQ(Compile("#include \"entry.h\"\n", &include).result, kOk);
  const Compiled looped = Compile("#include \"self.h\"\nvoid main() {}\n", &include);
  EXPECT_EQ(looped.result, kFail);
  EXPECT_NE(looped.messages.find("self.h(1): error: includes nested too deeply"), std::string::npos);
  EXPECT_EQ(include.opened, include.closed);
}

TEST(GfxCompiler, TheByteCodeCarriesTheSourceOfItsProgram) {
  MapInclude include;
  include.files["common.h"] = "#warning kept out\nfloat4 Shade(float4 c) { return c; }\n";
  const ext::Macro defines[] = {{"FOG", "1"}, {"LIGHTS", nullptr}, {nullptr, nullptr}};
  const std::string source = "#include \"common.h\"\n#define TWO 2\nfloat4 main() : COLOR { return Shade(TWO); }\n";
  const Compiled compiled = Compile(source, &include, "ps_2_0", defines);
  ASSERT_EQ(compiled.result, kOk);
  const uint32_t size = static_cast<uint32_t>(compiled.code.size() * 4);
  ext::ShaderSource kept;
  ASSERT_TRUE(ext::FindShaderSource(compiled.code.data(), size, &kept));
  EXPECT_EQ(kept.text, "float4 Shade(float4 c) { return c; }\n#define TWO 2\nfloat4 main() : COLOR { return Shade(TWO); }\n");
  EXPECT_EQ(kept.entryPoint, "main");
  EXPECT_EQ(kept.profile, "ps_2_0");
  const std::vector<std::pair<std::string, std::string>> expected = {{"FOG", "1"}, {"LIGHTS", ""}};
  EXPECT_EQ(kept.defines, expected);
  EXPECT_EQ(CheckShaderCode(compiled.code.data(), size, false), kOk);

  // A source longer than one comment holds runs on in further comments.
  const std::string comment = "// " + std::string(200000, 'x') + "\n";
  const std::string shortText = kept.text;
  const Compiled longer = Compile(source + comment, &include, "ps_2_0", defines);
  ASSERT_EQ(longer.result, kOk);
  ASSERT_TRUE(
      ext::FindShaderSource(longer.code.data(), static_cast<uint32_t>(longer.code.size() * 4), &kept));
  EXPECT_EQ(kept.text, shortText + comment);

  // Other byte code: cut short, a comment running past the end, a source
  // that does not parse, no source at all.
  std::vector<uint32_t> other = compiled.code;
  EXPECT_FALSE(ext::FindShaderSource(compiled.code.data(), size - 4, &kept));
  EXPECT_FALSE(ext::FindShaderSource(compiled.code.data(), size - 1, &kept));
  other[4] = 0xFFFEu | 0x7FFFu << 16;
  EXPECT_FALSE(ext::FindShaderSource(other.data(), size, &kept));
  other = compiled.code;
  other[6] = 0xFFFFFFF0u;  // the text's length
  EXPECT_FALSE(ext::FindShaderSource(other.data(), size, &kept));
  other = {compiled.code[0], 0xFFFEu | 2u << 16, 1, 2, kShaderEndToken};
  EXPECT_FALSE(ext::FindShaderSource(other.data(), 20, &kept));
  EXPECT_FALSE(ext::FindShaderSource(nullptr, size, &kept));
}

TEST(GfxCompiler, SerializedSourcesReadBackAndDamageIsRefused) {
  ext::ShaderSource source;
  source.text = "float4 main() : COLOR { return 1; }";
  source.entryPoint = "main";
  source.profile = "ps_3_0";
  source.defines = {{"A", "1"}, {"B", ""}};
  const std::string bytes = ext::SerializeShaderSource(source);
  ext::ShaderSource read;
  ASSERT_TRUE(ext::ParseShaderSource(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.text, source.text);
  EXPECT_EQ(read.defines, source.defines);
  // Padding of zeros only, up to three bytes.
  EXPECT_TRUE(ext::ParseShaderSource((bytes + std::string(3, '\0')).data(), bytes.size() + 3, &read));
  EXPECT_FALSE(ext::ParseShaderSource((bytes + std::string(4, '\0')).data(), bytes.size() + 4, &read));
  EXPECT_FALSE(ext::ParseShaderSource((bytes + "x").data(), bytes.size() + 1, &read));
  // Every cut is refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(ext::ParseShaderSource(bytes.data(), cut, &read)) << cut;
  // A define count far beyond the bytes.
  std::string many = bytes;
  const size_t countAt = 12 + source.text.size() + source.entryPoint.size() + source.profile.size();
  many[countAt + 3] = '\x7F';
  EXPECT_FALSE(ext::ParseShaderSource(many.data(), many.size(), &read));
}

TEST(GfxCompiler, IncludesAreBoundedForTheWholeCompile) {
  MapInclude include;
  // Twice at every level: 2^16 opens at the depth limit without a bound.
  include.files["twice.h"] = "#include \"twice.h\"\n#include \"twice.h\"\n";
  const Compiled doubled = Compile("#include \"twice.h\"\nvoid main() {}\n", &include);
  EXPECT_EQ(doubled.result, kFail);
  EXPECT_NE(doubled.messages.find("error: too many includes at 'twice.h'"), std::string::npos) << doubled.messages;
  EXPECT_LE(include.opened, 1024);
  EXPECT_EQ(include.opened, include.closed);

  // Few includes of a large file: the expanded text is bounded too.
  include.files["big.h"] = std::string(1 << 20, 'x') + "\n";
  std::string source;
  for (int i = 0; i < 40; ++i) source += "#include \"big.h\"\n";
  const Compiled big = Compile(source + "void main() {}\n", &include);
  EXPECT_EQ(big.result, kFail);
  EXPECT_NE(big.messages.find("big.h(1): error: source too large with its includes"), std::string::npos);
  EXPECT_EQ(include.opened, include.closed);
  // Below the bounds the same files compile.
  EXPECT_EQ(Compile("#include \"big.h\"\n#include \"big.h\"\nvoid main() {}\n", &include).result, kOk);
}

// --- Maths -------------------------------------------------------------------------------

TEST(GfxMaths, RowVectorProductsAndTransposes) {
  Matrix a, b;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a.m[r][c] = static_cast<float>(r * 4 + c + 1);
      b.m[r][c] = r == c ? 2.0f : 0.0f;
    }
  b.m[3][0] = 10.0f;  // translation x
  Matrix product;
  ext::MatrixMultiply(&product, &a, &b);
  EXPECT_EQ(product.m[0][0], 1 * 2 + 4 * 10.0f);
  EXPECT_EQ(product.m[2][1], 20.0f);
  ext::MatrixMultiply(&a, &a, &b);  // the output may be an input
  EXPECT_EQ(a.m[0][0], product.m[0][0]);
  Matrix t;
  ext::MatrixTranspose(&t, &product);
  EXPECT_EQ(t.m[1][2], product.m[2][1]);
  const Vector3 point{1, 2, 3};
  Vector4 out;
  ext::Vec3Transform(&out, &point, &b);
  EXPECT_EQ(out.x, 12.0f);
  EXPECT_EQ(out.y, 4.0f);
  EXPECT_EQ(out.w, 2.0f);
  const Vector4 direction{1, 2, 3, 0};
  ext::Vec4Transform(&out, &direction, &b);
  EXPECT_EQ(out.x, 2.0f);
}

}  // namespace
}  // namespace gfxtest
