/*
 * Checks a surface that owns its pixel memory, from sizing through locking, reading, filling,
 * trimming and archiving to creation by class id. The tests size a surface first, since pitch and
 * memory follow from format, width and height, and then work on the pixels directly or through the
 * record that Lock fills in. Results are compared with literal values, and refused calls are told
 * apart by the codes -1 and -2. The last archive test feeds the reader sizes that the stored
 * pixels cannot back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Object/EObjectList.h"
#include "render/Module/RenderModule.h"
#include "render/Surface/RECustomSurface.h"
#include "testsupport/ArchiveIO.h"

namespace {

TEST(CustomSurface, PitchAndMemoryFollowTheFormat) {
  struct Case {
    int32_t format, width, height, pitch;
    uint32_t memory;
  };
  // Rows are padded to a multiple of 8 bytes: format 3 at width 10 needs 30 bytes and gets 32, and
  // 10 such rows make 320. Formats 7, 9 and 11 store blocks of 4 x 4 pixels, so format 11 at 64 x
  // 64 has 16 blocks of 16 bytes in a row and 16 block rows, 4096 bytes. Format 19 is accepted but
  // gets neither pitch nor memory.
  const Case cases[] = {
      {3, 10, 10, 32, 320},  {7, 2, 2, 8, 8},    {11, 64, 64, 256, 4096}, {7, 64, 64, 128, 2048},
      {1, 3, 1, 8, 8},       {5, 7, 3, 32, 96},  {9, 8, 2, 32, 32},       {19, 16, 16, 0, 0},
  };
  for (const Case& c : cases) {
    TRECustomSurface surface;
    ASSERT_EQ(surface.SetSize(c.format, c.width, c.height), 0);
    EXPECT_EQ(surface.GetPitch(), c.pitch) << c.format << " " << c.width;
    EXPECT_EQ(surface.GetMemorySize(), c.memory) << c.format << " " << c.width;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(surface.GetPixels()) % 8, 0u);
    TRESurfaceRecord record;
    ASSERT_EQ(surface.Lock(&record), 0);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.format, c.format);
    EXPECT_EQ(record.pitch, c.pitch);
    EXPECT_EQ(record.pixels, surface.GetPixels());
    ASSERT_EQ(surface.Unlock(&record), 0);
    EXPECT_EQ(record.pixels, nullptr);
  }
  TRECustomSurface refused;
  EXPECT_EQ(refused.SetSize(5, -1, 4), -1);
  // At 4 bytes a pixel this width needs 2 to the power of 32 bytes a row, which no 32-bit pitch
  // can hold. After a refusal the surface must still be empty.
  EXPECT_EQ(refused.SetSize(5, 0x40000000, 4), -1);
  EXPECT_EQ(refused.GetMemorySize(), 0u);
  EXPECT_EQ(refused.GetWidth(), 0);
}

TEST(CustomSurface, ReadsPixelsAsEngineColours) {
  TRECustomSurface surface;
  ASSERT_EQ(surface.SetSize(5, 4, 2), 0);
  const uint8_t pixel[4] = {0x11, 0x22, 0x33, 0x44};  // blue, green, red, alpha
  std::memcpy(surface.GetPixels() + surface.GetPitch() + 3 * 4, pixel, 4);
  uint32_t colour = 0;
  EXPECT_EQ(surface.GetPixelColor(&colour, 3, 1), 0);
  // The engine colour holds alpha in the top byte, then blue, green and red, so red ends up in the
  // low byte. Read as a little-endian word the same four bytes would give 0x44332211, with red and
  // blue the other way round.
  EXPECT_EQ(colour, 0x44112233u);
  EXPECT_EQ(surface.GetPixelColor(&colour, 4, 1), -1);
  EXPECT_EQ(surface.GetPixelColor(&colour, 0, -1), -1);

  TRECustomSurface rgb;
  ASSERT_EQ(rgb.SetSize(3, 2, 1), 0);
  std::memcpy(rgb.GetPixels() + 3, pixel, 3);
  EXPECT_EQ(rgb.GetPixelColor(&colour, 1, 0), 0);
  EXPECT_EQ(colour, 0x00112233u);

  TRECustomSurface other;
  ASSERT_EQ(other.SetSize(13, 2, 2), 0);
  EXPECT_EQ(other.GetPixelColor(&colour, 0, 0), -2);  // 16 bits, no colour for the format
  ASSERT_EQ(other.SetSize(21, 2, 2), 0);
  EXPECT_EQ(other.GetPixelColor(&colour, 0, 0), -1);  // no 16, 24 or 32-bit pixels
}

TEST(CustomSurface, FillsTheRectangleCutToTheSurface) {
  TRECustomSurface surface;
  ASSERT_EQ(surface.SetSize(1, 8, 8), 0);
  std::memset(surface.GetPixels(), 0, surface.GetMemorySize());
  TRESurfaceRecord record;
  surface.Lock(&record);
  // Right and bottom are exclusive, so the span from -5 to 3 covers x and y 0 to 2 after the cut.
  // The colour is opaque red, which is 0xF800 in the 16-bit format.
  ASSERT_EQ(FillSurfaceRect({-5, -5, 3, 3}, record, 0xFF0000FFu), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint16_t v;
      std::memcpy(&v, record.pixels + y * record.pitch + x * 2, 2);
      EXPECT_EQ(v, x < 3 && y < 3 ? 0xF800 : 0) << x << "," << y;
    }
  // Left 8 equals the width, so the cut leaves no columns. The next rectangle has none to begin
  // with, and both answer -2.
  EXPECT_EQ(FillSurfaceRect({8, 0, 12, 4}, record, 0), -2);
  EXPECT_EQ(FillSurfaceRect({3, 3, 3, 5}, record, 0), -2);

  TRECustomSurface wide;
  ASSERT_EQ(wide.SetSize(5, 2, 3), 0);
  wide.Lock(&record);
  // Alpha 0x80, blue 0x56, green 0x34 and red 0x12 become the pixel word 0x80123456. The check
  // reads the last pixel, row 2 and column 1, to show that the fill reaches the end.
  ASSERT_EQ(FillSurface(record, 0x80563412u), 0);
  uint32_t last;
  std::memcpy(&last, record.pixels + 2 * record.pitch + 4, 4);
  EXPECT_EQ(last, 0x80123456u);
  ASSERT_EQ(FillSurface(record, 0), 0);
  std::memcpy(&last, record.pixels + 2 * record.pitch + 4, 4);
  EXPECT_EQ(last, 0u);

  TRECustomSurface rgb;
  ASSERT_EQ(rgb.SetSize(3, 4, 4), 0);
  rgb.Lock(&record);
  EXPECT_EQ(FillSurface(record, 0xFFFFFFFFu), -2);
  TRECustomSurface alpha;
  ASSERT_EQ(alpha.SetSize(21, 4, 4), 0);
  alpha.Lock(&record);
  EXPECT_EQ(FillSurface(record, 0), -2);
}

TEST(CustomSurface, TrimKeepsTheSmallestRectangleAroundContent) {
  TRECustomSurface surface;
  ASSERT_EQ(surface.SetSize(5, 32, 32), 0);
  std::memset(surface.GetPixels(), 0, surface.GetMemorySize());
  TRESurfaceRecord record;
  surface.Lock(&record);
  TRERect out{};
  ASSERT_EQ(TrimRectangle({0, 0, 32, 32}, record, &out, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(out.left, out.right);  // all background collapses
  EXPECT_EQ(out.top, out.bottom);

  const uint32_t ink = 0xFF102030u;
  std::memcpy(record.pixels + 20 * record.pitch + 10 * 4, &ink, 4);
  ASSERT_EQ(TrimRectangle({0, 0, 32, 32}, record, &out, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.top, 20);
  EXPECT_EQ(out.right, 11);
  EXPECT_EQ(out.bottom, 21);
  // The mask decides what counts: alpha alone, background opaque.
  ASSERT_EQ(TrimRectangle({0, 0, 32, 32}, record, &out, 0xFF000000u, 0xFF000000u), 0);
  // The ink pixel has alpha 0xFF and now counts as background, while the zero pixels around it
  // count as content. The rectangle therefore keeps its full width.
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.right, 32);
  // A rectangle reaching past the surface reads only the surface.
  ASSERT_EQ(TrimRectangle({-100, -100, 1000, 1000}, record, &out, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.bottom, 21);
  // No columns or no rows: empty at once, however long the other side.
  const TRESurfaceRecord tall{0, 2000000000, 5, record.pixels, 0}, wide{2000000000, 0, 1, record.pixels, 0};
  ASSERT_EQ(TrimRectangle({0, 0, 0, 2000000000}, tall, &out, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(out.top, out.bottom);
  ASSERT_EQ(TrimRectangle({0, 0, 2000000000, 0}, wide, &out, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(out.left, out.right);
}

TEST(CustomSurface, ArchiveKeepsSizeFlagAndPixels) {
  TRECustomSurface surface;
  ASSERT_EQ(surface.SetSize(3, 5, 3), 0);
  // Width 5 at 3 bytes is 15 bytes, padded to 16, so the three rows take 48 bytes. The pattern
  // covers the padding byte of each row too, and the comparison after reading includes it.
  for (uint32_t i = 0; i < surface.GetMemorySize(); ++i) surface.GetPixels()[i] = static_cast<uint8_t>(i * 7);
  surface.flag = 1;
  const std::vector<uint8_t> archive = testsupport::WriteArchive(surface);
  TRECustomSurface again;
  ASSERT_TRUE(testsupport::ReadArchive(again, archive));
  EXPECT_EQ(again.GetWidth(), 5);
  EXPECT_EQ(again.GetHeight(), 3);
  EXPECT_EQ(again.GetFormat(), 3);
  EXPECT_EQ(again.flag, 1);
  ASSERT_EQ(again.GetMemorySize(), surface.GetMemorySize());
  EXPECT_EQ(std::memcmp(again.GetPixels(), surface.GetPixels(), surface.GetMemorySize()), 0);

  // Cut anywhere, the archive reads as an empty surface or not at all.
  for (size_t cut = 0; cut < archive.size(); ++cut) {
    TRECustomSurface partial;
    const bool read = testsupport::ReadArchive(partial, archive.data(), cut);
    if (read) {
      EXPECT_LE(partial.GetMemorySize(), cut);
    } else {
      EXPECT_EQ(partial.GetMemorySize(), 0u);
    }
  }
}

// Writes the fields of a surface of any size over a pixel block of its own.
struct ClaimedSurface : TRECustomSurface {
  int32_t width = 0, height = 0, format = 5, blockBytes = 0;
  // Leaves out the base version, so the archive holds exactly the claimed numbers and a block
  // whose length need not match them.
  void SerializeFields(TEStorageStream* stream) override {
    bool flagValue = false;
    stream->SerializeInt(width, 20);
    stream->SerializeInt(height, 21);
    stream->SerializeInt(format, 23);
    stream->SerializeBool(flagValue, 24);
    std::vector<uint8_t> bytes(static_cast<size_t>(blockBytes), 0x5A);
    stream->SerializeBytes(bytes.data(), blockBytes, 22);
  }
};

TEST(CustomSurface, ArchivedSizesThatThePixelsDoNotBackReadEmpty) {
  struct Case {
    int32_t width, height, format, blockBytes;
  };
  // At 4 bytes a pixel, 16384 x 16384 claims 1 GiB against a block of 45 bytes. A 4 x 4 surface
  // needs 64 bytes, which the last case misses by one.
  const Case cases[] = {
      {16384, 16384, 5, 45},      // pixels far beyond the block
      {-4, 4, 5, 64},             // negative size
      {0x7FFFFFFF, 1, 5, 64},     // a pitch beyond 32 bits
      {0x7FFFFFF0, 0x7FFFFFF0, 5, 64},  // pitch times rows beyond 64 bits
      {4, 4, 5, 63},              // one byte short
  };
  for (const Case& c : cases) {
    ClaimedSurface claimed;
    claimed.width = c.width;
    claimed.height = c.height;
    claimed.format = c.format;
    claimed.blockBytes = c.blockBytes;
    const std::vector<uint8_t> archive = testsupport::WriteArchive(claimed);
    TRECustomSurface read;
    EXPECT_FALSE(testsupport::ReadArchive(read, archive)) << c.width;
    EXPECT_EQ(read.GetMemorySize(), 0u);
    EXPECT_EQ(read.GetPixels(), nullptr);
  }
}

TEST(CustomSurface, IsMadeByClassIdAndListsAddUp) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(TRECustomSurface::kClassId, made), S_OK);
  EXPECT_TRUE(made->IsKindOf(TRESurface::kClassId));
  TEObjectList list;
  auto* a = new TRECustomSurface;
  a->SetSize(5, 4, 4);
  auto* b = new TRECustomSurface;
  b->SetSize(11, 64, 64);
  list.Add(a);
  list.Add(b);
  list.Add(nullptr);
  // The test gives up its own references before asking for the total, so the list has to keep both
  // surfaces alive. The null entry must add nothing: 4 x 4 x 4 is 64 and the block surface adds
  // 4096.
  a->Release();
  b->Release();
  EXPECT_EQ(GetSurfaceListMemory(list), 64u + 4096u);
  made.ReleaseRef();
  ShutdownRenderEngineModule();
}

}  // namespace
