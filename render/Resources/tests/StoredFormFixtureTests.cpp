// Stored forms of the render resources' archived records pinned byte for
// byte against archives laid out by hand from their field tables.
#include <gtest/gtest.h>

#include "render/Resources/RETextureAtlas.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// 20 name, 21 image rectangle and 22 cell rectangle (four integers each, as
// a run of bytes), 23 rotated flag, 24 full size (two integers).
ArchiveChunk AtlasColumnChunk() {
  ArchiveChunk c;
  c.String(20, "Icon");
  c.Raw(21, ByteFixture().I32(2).I32(3).I32(34).I32(19));
  c.Raw(22, ByteFixture().I32(0).I32(1).I32(36).I32(21));
  c.Byte(23, 1);
  c.Raw(24, ByteFixture().I32(32).I32(16));
  return c;
}

TEST(RenderStoredForms, AtlasColumnWritesNameRectanglesFlagAndSize) {
  TRETextureAtlasColumn column;
  column.name = "Icon";
  const int32_t image[4] = {2, 3, 34, 19};
  const int32_t cell[4] = {0, 1, 36, 21};
  for (int i = 0; i < 4; ++i) {
    column.image[i] = image[i];
    column.cell[i] = cell[i];
  }
  column.rotated = 1;
  column.fullSize[0] = 32;
  column.fullSize[1] = 16;
  EXPECT_EQ(AtlasColumnChunk().Bytes(), testsupport::WriteArchive(column));
}

TEST(RenderStoredForms, AtlasColumnReadsAHandLaidArchive) {
  TRETextureAtlasColumn column;
  ASSERT_TRUE(testsupport::ReadArchive(column, AtlasColumnChunk().Bytes()));
  EXPECT_STREQ("Icon", column.name.CStr());
  EXPECT_EQ(34, column.image[2]);
  EXPECT_EQ(21, column.cell[3]);
  EXPECT_EQ(1, column.rotated);
  EXPECT_EQ(32, column.fullSize[0]);
  EXPECT_EQ(16, column.fullSize[1]);

  // Without a name the entry is "-".
  TRETextureAtlasColumn unnamed;
  ASSERT_TRUE(testsupport::ReadArchive(unnamed, ArchiveChunk().Byte(23, 1).Bytes()));
  EXPECT_STREQ("-", unnamed.name.CStr());
}

}  // namespace
