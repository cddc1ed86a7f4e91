#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// A named 32-bit picture whose texel (x, y) is blue x, green y, red 7,
// alpha 255.
TERef MakePicture(const char* name, int32_t w, int32_t h) {
  std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 4));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* t = bytes.data() + (y * w + x) * 4;
      t[0] = static_cast<uint8_t>(x);
      t[1] = static_cast<uint8_t>(y);
      t[2] = 7;
      t[3] = 255;
    }
  TERef ref;
  ref.Adopt(new TREPicture32);
  auto* picture = ref.As<TREPicture32>();
  picture->SetName(name);
  picture->CreateFromSurface({w, h, 5, bytes.data(), w * 4}, {0, 0, w, h});
  return ref;
}

// A coverage bitmap of w x rows whose bytes are 1 + x + y.
struct Glyph {
  Glyph(int32_t w, int32_t rows) : bytes(static_cast<size_t>(w * rows)) {
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < w; ++x) bytes[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(1 + x + y);
    bitmap.width = w;
    bitmap.rows = rows;
    bitmap.pitch = w;
    bitmap.pixels = bytes.data();
  }
  std::vector<uint8_t> bytes;
  TREAtlasBitmap bitmap;
};

class Atlas : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  TMemoryTexture* Texture(TRETextureAtlas& atlas) { return static_cast<TMemoryTexture*>(atlas.GetAtlasTexture()); }

  TMemoryTextureDevice device_;
};

void ExpectRect(const int32_t* r, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  EXPECT_EQ(r[0], x0);
  EXPECT_EQ(r[1], y0);
  EXPECT_EQ(r[2], x1);
  EXPECT_EQ(r[3], y1);
}

TEST_F(Atlas, RowModePacksShelvesAndSubRows) {
  TRETextureAtlas atlas;
  atlas.width = atlas.height = 64;
  TERef tall = MakePicture("tall", 10, 20), square = MakePicture("square", 10, 10), small = MakePicture("small", 5, 5);
  ASSERT_TRUE(atlas.AddAtlasImage(tall.Get()));
  ASSERT_TRUE(atlas.AddAtlasImage(square.Get()));
  ASSERT_TRUE(atlas.AddAtlasImage(small.Get()));
  EXPECT_FALSE(atlas.IsLayoutValid());
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_TRUE(atlas.IsLayoutValid());

  int32_t r[4];
  uint8_t rotated = 0;
  ASSERT_TRUE(atlas.FindAtlasImage("tall", r, &rotated));
  EXPECT_EQ(rotated, 1);
  ExpectRect(r, 0, 0, 19, 9);
  ASSERT_TRUE(atlas.FindAtlasImage("square", r, &rotated));
  EXPECT_EQ(rotated, 0);
  ExpectRect(r, 20, 0, 29, 9);
  ASSERT_TRUE(atlas.FindAtlasImage("small", r, &rotated));
  ExpectRect(r, 30, 0, 34, 4);
  EXPECT_FALSE(atlas.FindAtlasImage("missing", r, &rotated));

  // Copied texel for texel: the rotated picture's (x, y) lies at atlas
  // (y, x); the square as it is; outside every entry nothing was written.
  TMemoryTexture* texture = Texture(atlas);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->format, 5);
  EXPECT_EQ(texture->lockCount, 1);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 17}, std::pair{9, 19}}) {
    const uint8_t* t = texture->At(y, x);
    EXPECT_EQ(t[0], x);
    EXPECT_EQ(t[1], y);
    EXPECT_EQ(t[2], 7);
    EXPECT_EQ(t[3], 255);
  }
  EXPECT_EQ(texture->At(24, 6)[0], 4);
  EXPECT_EQ(texture->At(24, 6)[1], 6);
  EXPECT_EQ(texture->At(40, 40)[0], 0xCD);

  // A steady frame uploads nothing; a new image packs and copies only itself.
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, true), 0);
  EXPECT_EQ(texture->lockCount, 1);
  TERef late = MakePicture("late", 4, 4);
  ASSERT_TRUE(atlas.AddAtlasImage(late.Get()));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_EQ(texture->lockCount, 2);
  ASSERT_TRUE(atlas.FindAtlasImage("late", r, &rotated));
  ExpectRect(r, 35, 0, 38, 3);  // the small one's sub-row splits again
}

TEST_F(Atlas, BorderAndEntriesThatDoNotFit) {
  TRETextureAtlas atlas;
  atlas.width = 32;
  atlas.height = 16;
  atlas.border = 1;
  TERef a = MakePicture("a", 8, 8), b = MakePicture("b", 20, 12);
  ASSERT_TRUE(atlas.AddAtlasImage(a.Get()));
  ASSERT_TRUE(atlas.AddAtlasImage(b.Get()));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  int32_t r[4];
  uint8_t rotated;
  // b (short side 14 with its border) opens the first row; a (10) takes the
  // upper sub-row beside it; images sit inside their borders.
  ASSERT_TRUE(atlas.FindAtlasImage("b", r, &rotated));
  ExpectRect(r, 1, 1, 20, 12);
  ASSERT_TRUE(atlas.FindAtlasImage("a", r, &rotated));
  ExpectRect(r, 22 + 1, 1, 22 + 8, 8);
  // The border repeats the image's edge texels; the texel beyond b's right
  // border column is its last column again.
  const uint8_t* edge = Texture(atlas)->At(0, 0);
  EXPECT_EQ(edge[0], 0);
  EXPECT_EQ(edge[2], 7);
  EXPECT_EQ(edge[3], 255);
  EXPECT_EQ(Texture(atlas)->At(21, 5)[0], 19);
  EXPECT_EQ(Texture(atlas)->At(21, 5)[1], 4);
  // A third that needs a new row past the atlas's height is not placed.
  TERef c = MakePicture("c", 8, 8);
  ASSERT_TRUE(atlas.AddAtlasImage(c.Get()));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  ASSERT_TRUE(atlas.FindAtlasImage("c", r, &rotated));
  ExpectRect(r, 0, 0, 0, 0);
}

TEST_F(Atlas, WhatRowModeTakes) {
  TRETextureAtlas atlas;
  atlas.width = atlas.height = 64;
  TERef kept = MakePicture("kept", 2, 2);
  TERef without;
  without.Adopt(new TREPicture16);
  without.As<TREPicture16>()->keepPixels = 0;
  TERef plain;
  plain.Adopt(new TREImage);
  TERef empty;
  empty.Adopt(new TREPicture32);
  EXPECT_TRUE(atlas.AddAtlasImage(kept.Get()));
  EXPECT_FALSE(atlas.AddAtlasImage(without.Get()));
  EXPECT_FALSE(atlas.AddAtlasImage(plain.Get()));
  EXPECT_FALSE(atlas.AddAtlasImage(nullptr));
  // Accepted but not entered: it has no size.
  EXPECT_TRUE(atlas.AddAtlasImage(empty.Get()));
  EXPECT_EQ(atlas.GetEntryCount(), 1);
  // A device texture is an accepted source.
  TERef texture;
  TRETextureRequest request;
  request.width = 4;
  request.height = 4;
  request.format = 5;
  ASSERT_GE(device_.CreateTexture(texture, request), 0);
  EXPECT_TRUE(atlas.AddAtlasImage(texture.Get()));
  EXPECT_EQ(atlas.GetEntryCount(), 2);
}

TEST_F(Atlas, LookupFindsEveryNameUnsortedAndSorted) {
  TRETextureAtlas atlas;
  atlas.width = atlas.height = 256;
  std::vector<TERef> pictures;
  for (int32_t i = 0; i < 40; ++i) {
    pictures.push_back(MakePicture(("[UI]IMG\\" + std::to_string(i)).c_str(), 4, 4));
    ASSERT_TRUE(atlas.AddAtlasImage(pictures.back().Get()));
    if (i == 0) {
      EXPECT_TRUE(atlas.FindAtlasImage("[UI]IMG\\0", nullptr, nullptr));  // a single record
    }
  }
  EXPECT_GE(atlas.FindInLookup(HashStringDjb2("[UI]IMG\\39"), 0), 0);  // linear while unsorted
  atlas.SortLookup();
  // Each name answers its own entry (marked through its rectangle); names
  // never entered, hashing below, between and above the entered ones, miss.
  for (int32_t i = 0; i < 40; ++i) atlas.GetEntry(i)->image[0] = i;
  for (int32_t i = 0; i < 40; ++i) {
    int32_t r[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(atlas.FindAtlasImage(("[UI]IMG\\" + std::to_string(i)).c_str(), r, nullptr)) << i;
    EXPECT_EQ(r[0], i);
  }
  EXPECT_EQ(atlas.FindInLookup(HashStringDjb2("[UI]IMG\\39"), 1), -1);
  for (int32_t i = 40; i < 400; ++i)
    EXPECT_FALSE(atlas.FindAtlasImage(("[UI]IMG\\" + std::to_string(i)).c_str(), nullptr, nullptr)) << i;
  EXPECT_EQ(atlas.FindInLookup(0, 0), -1);
  EXPECT_EQ(atlas.FindInLookup(UINT32_MAX, 0), -1);
  // The same name twice keeps one record.
  const uint32_t hash = atlas.AddNameToLookup("[UI]IMG\\3", atlas.GetEntry(0));
  EXPECT_EQ(hash, HashStringDjb2("[UI]IMG\\3"));
  EXPECT_GE(atlas.FindInLookup(hash, 0), 0);
}

// A cell-mode atlas of w x h texels as the fonts set it up.
void MakeCells(TRETextureAtlas& atlas, int32_t w, int32_t h) {
  atlas.width = w;
  atlas.height = h;
  atlas.InitAtlasCells();
}

TEST_F(Atlas, GlyphsTakeWholeCellsBesideThePlaceholder) {
  TRETextureAtlas atlas;
  MakeCells(atlas, 64, 64);
  int32_t sizes[4];
  ASSERT_TRUE(atlas.GetAtlasCellSizes(sizes));
  EXPECT_EQ(sizes[0], 16);
  EXPECT_EQ(atlas.cellCount, 16);
  Glyph g14(14, 14), g15(15, 14);
  const int32_t extra[2] = {9, -3};
  ASSERT_TRUE(atlas.InsertAtlasGlyph(1, 12, g14.bitmap, extra));
  ASSERT_TRUE(atlas.InsertAtlasGlyph(2, 12, g15.bitmap, extra));
  EXPECT_EQ(atlas.GetCell(1, 0), atlas.GetEntry(0));
  EXPECT_EQ(atlas.GetCell(2, 0), atlas.GetEntry(1));
  EXPECT_EQ(atlas.GetCell(3, 0), atlas.GetEntry(1));
  EXPECT_EQ(atlas.GetCell(0, 0), nullptr);
  ExpectRect(atlas.GetEntry(1)->cell, 32, 0, 63, 15);
  ExpectRect(atlas.GetEntry(1)->image, 32, 0, 48, 15);  // 17 wide with its border, cut at the cell

  // Before the first upload there is no placeholder; afterwards it holds cell
  // (0, 0) and answers for missing glyphs.
  int32_t r[4], got[2];
  uint8_t rotated;
  EXPECT_FALSE(atlas.FindAtlasGlyph(12, 99, r, &rotated, got));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  ASSERT_NE(atlas.GetPlaceholder(), nullptr);
  EXPECT_EQ(atlas.GetCell(0, 0), atlas.GetPlaceholder());
  EXPECT_FALSE(atlas.FindAtlasGlyph(12, 99, r, &rotated, got));
  ExpectRect(r, 0, 0, 15, 15);
  EXPECT_EQ(got[0], 2048);
  ASSERT_TRUE(atlas.FindAtlasGlyph(12, 1, r, &rotated, got));
  ExpectRect(r, 16, 0, 31, 15);
  EXPECT_EQ(got[0], 9);
  EXPECT_EQ(got[1], -3);
  int32_t size[2];
  ASSERT_TRUE(atlas.GetAtlasImageSize(12, 2, size));
  EXPECT_EQ(size[0], 15);

  // Glyph texels: the coverage as alpha with white colour, a zero border.
  TMemoryTexture* texture = Texture(atlas);
  EXPECT_EQ(device_.made.back().usage, 0);
  const uint8_t* t = texture->At(16 + 1 + 3, 1 + 2);
  EXPECT_EQ(t[3], 1 + 3 + 2);
  EXPECT_EQ(t[2], 255);
  EXPECT_EQ(texture->At(16, 0)[3], 0);
  EXPECT_EQ(texture->At(16, 0)[2], 0);
}

TEST_F(Atlas, FullGridEvictsOnlyUnusedGlyphsAndShrinksTheOversized) {
  TRETextureAtlas atlas;
  MakeCells(atlas, 64, 64);
  Glyph g(10, 10);
  for (int32_t i = 0; i < 15; ++i) ASSERT_TRUE(atlas.InsertAtlasGlyph(i, 8, g.bitmap, nullptr)) << i;
  // Every glyph used since construction: nothing can go.
  EXPECT_FALSE(atlas.InsertAtlasGlyph(100, 8, g.bitmap, nullptr));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, true), 0);
  // Only glyph 5 used this frame; the first unused cell goes.
  ASSERT_TRUE(atlas.FindAtlasGlyph(8, 5, nullptr, nullptr, nullptr));
  ASSERT_TRUE(atlas.InsertAtlasGlyph(100, 8, g.bitmap, nullptr));
  EXPECT_FALSE(atlas.FindAtlasGlyph(8, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(atlas.FindAtlasGlyph(8, 100, nullptr, nullptr, nullptr));
  EXPECT_TRUE(atlas.FindAtlasGlyph(8, 5, nullptr, nullptr, nullptr));
  for (int32_t i = 0; i < atlas.GetEntryCount(); ++i) {
    const int32_t* c = atlas.GetEntry(i)->cell;
    if (atlas.GetEntry(i) != atlas.GetPlaceholder()) {
      EXPECT_FALSE(c[0] == 0 && c[1] == 0);
    }
  }

  // Wider than the grid: shrunk into one cell, its full size kept.
  Glyph wide(70, 10);
  ASSERT_TRUE(atlas.InsertAtlasGlyph(200, 8, wide.bitmap, nullptr));
  TRETextureAtlasColumn* entry = atlas.GetEntry(atlas.GetEntryCount() - 1);
  EXPECT_EQ(entry->pixels.width, 14 + 2);
  EXPECT_EQ(entry->pixels.rows, 10 + 2);
  EXPECT_EQ(entry->fullSize[0], 70);
  EXPECT_EQ(entry->cell[2] - entry->cell[0], 15);
}

TEST_F(Atlas, ShrinkingAveragesTheTexelsThatMeet) {
  const uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  TREAtlasBitmap bitmap;
  bitmap.width = 4;
  bitmap.rows = 2;
  bitmap.pitch = 4;
  bitmap.pixels = pixels;
  std::vector<uint8_t> out;
  const TREAtlasBitmap half = ShrinkAtlasBitmap(bitmap, 2, 1, &out);
  EXPECT_EQ(half.width, 2);
  EXPECT_EQ(half.pitch, 2);
  EXPECT_EQ(out[0], (10 + 20 + 50 + 60) / 4);
  EXPECT_EQ(out[1], (30 + 40 + 70 + 80) / 4);
  // Never larger than the source.
  const TREAtlasBitmap same = ShrinkAtlasBitmap(bitmap, 9, 9, &out);
  EXPECT_EQ(same.width, 4);
  EXPECT_EQ(out[5], 60);
}

TEST_F(Atlas, DynamicTexturesCopyTwiceAndInvalidateCopiesAgain) {
  TRETextureAtlas atlas;
  MakeCells(atlas, 64, 32);
  atlas.dynamicTexture = 1;
  Glyph g(4, 4);
  ASSERT_TRUE(atlas.InsertAtlasGlyph(1, 8, g.bitmap, nullptr));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_EQ(device_.made.back().usage, 8);
  TRETextureAtlasColumn* glyph = atlas.GetCell(1, 0);
  EXPECT_EQ(glyph->copyCount, 1);
  ASSERT_TRUE(atlas.InsertAtlasGlyph(2, 8, g.bitmap, nullptr));
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_EQ(glyph->copyCount, 2);
  atlas.InvalidateAtlas();
  EXPECT_EQ(glyph->copyCount, 0);
  ASSERT_GE(atlas.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_EQ(glyph->copyCount, 1);
  EXPECT_EQ(atlas.GetPlaceholder()->copyCount, 1);
}

TEST_F(Atlas, BadBitmapsAreRefused) {
  TRETextureAtlas atlas;
  MakeCells(atlas, 64, 64);
  Glyph g(4, 4);
  TREAtlasBitmap bad = g.bitmap;
  bad.width = -1;
  EXPECT_FALSE(atlas.InsertAtlasGlyph(1, 8, bad, nullptr));
  bad = g.bitmap;
  bad.pitch = 3;
  EXPECT_FALSE(atlas.InsertAtlasGlyph(1, 8, bad, nullptr));
  bad = g.bitmap;
  bad.pixels = nullptr;
  EXPECT_FALSE(atlas.InsertAtlasGlyph(1, 8, bad, nullptr));
  // No columns: nothing to read, whatever the rows.
  TREAtlasBitmap narrow;
  narrow.rows = 5;
  EXPECT_TRUE(atlas.InsertAtlasGlyph(2, 8, narrow, nullptr));
  // With the no-copy flag the pixels are not read.
  bad.noCopy = 1;
  EXPECT_TRUE(atlas.InsertAtlasGlyph(1, 8, bad, nullptr));
  // Not in cell mode.
  TRETextureAtlas rows;
  rows.width = rows.height = 64;
  EXPECT_FALSE(rows.InsertAtlasGlyph(1, 8, g.bitmap, nullptr));
}

TEST_F(Atlas, StoredAtlasesReadBackAndBadRectanglesAreNotCopied) {
  TRETextureAtlas stored;
  stored.SetName("[UI]ATLAS");
  stored.width = stored.height = 64;
  TERef a = MakePicture("a", 6, 3), b = MakePicture("b", 3, 3);
  stored.AddAtlasImage(a.Get());
  stored.AddAtlasImage(b.Get());
  ASSERT_GE(stored.EnsureAtlasLayout(&device_, false), 0);
  // An entry whose rectangles reach outside the atlas.
  stored.GetEntry(1)->cell[2] = 500;

  TRETextureAtlas read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(stored)));
  EXPECT_EQ(read.width, 64);
  ASSERT_EQ(read.GetEntryCount(), 2);
  EXPECT_TRUE(read.IsLayoutValid());
  int32_t r[4];
  uint8_t rotated;
  ASSERT_TRUE(read.FindAtlasImage("a", r, &rotated));
  ExpectRect(r, 0, 0, 5, 2);
  EXPECT_STREQ(read.GetEntry(0)->name.CStr(), "a");

  // Copying the stored rectangles skips the one outside, with a message.
  testsupport::DebugCapture log;
  read.InitAtlasCells();
  read.InvalidateAtlas();
  ASSERT_GE(read.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_TRUE(log.Contains(2, "outside the atlas"));
  EXPECT_EQ(read.GetEntry(0)->copyCount, 2);
  EXPECT_EQ(read.GetEntry(1)->copyCount, 0);

  // A stored size of 0 makes no texture.
  TRETextureAtlas flat;
  flat.width = 0;
  flat.height = 64;
  TRETextureAtlas flatRead;
  ASSERT_TRUE(testsupport::ReadArchive(flatRead, testsupport::WriteArchive(flat)));
  flatRead.InvalidateAtlas();
  EXPECT_LT(flatRead.EnsureAtlasLayout(&device_, false), 0);
  EXPECT_EQ(flatRead.GetAtlasTexture(), nullptr);
  EXPECT_LT(flatRead.EnsureAtlasLayout(nullptr, false), 0);
}

TEST_F(Atlas, DebugViewDrawsTheChosenAtlas) {
  TRETextureAtlas first, second;
  second.width = 128;
  second.height = 64;
  second.InvalidateAtlas();
  ASSERT_GE(second.EnsureAtlasLayout(&device_, false), 0);
  int32_t number = 0;
  for (int32_t i = 0; i < GetAtlasCount(); ++i)
    if (GetAtlasAt(i) == &second) number = i + 1;
  ASSERT_GT(number, 0);
  SetAtlasDebugNumber(0);
  ASSERT_GE(DrawAtlasDebug(&device_), 0);
  EXPECT_TRUE(device_.rects.empty());
  SetAtlasDebugNumber(number);
  ASSERT_GE(DrawAtlasDebug(&device_), 0);
  SetAtlasDebugNumber(0);
  ASSERT_EQ(device_.rects.size(), 3u);
  EXPECT_EQ(device_.rects[0].texture, second.GetAtlasTexture());
  EXPECT_EQ(device_.rects[0].rect.right, 400);
  EXPECT_EQ(device_.rects[0].rect.bottom, 200);
  EXPECT_EQ(device_.rects[1].rect.left, 400);
  EXPECT_EQ(device_.rects[1].rect.right, 405);
  EXPECT_EQ(device_.rects[2].rect.bottom, 205);
  EXPECT_EQ(device_.rects[2].texture, nullptr);  // the strips are drawn plain
}

}  // namespace
