// Stored forms of the render resources' archived records pinned byte for
// byte against archives laid out by hand from their field tables.
#include <gtest/gtest.h>

#include "render/Models/REAnimation.h"
#include "render/Resources/REImage.h"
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

// A resource not saved into a library ends its archive with data offset -1
// under 19 and its data inline as chunk 1 (empty here: no pixels kept).
ArchiveChunk& EndResource(ArchiveChunk& c) { return c.Int(19, -1).Chunk(1, ArchiveChunk()); }
ArchiveChunk EndResource(ArchiveChunk&& c) { return EndResource(c); }

// The image family: after the resource's fields (none for a nameless new
// resource), 30 hotspot x, 31 hotspot y, 32 width, 33 height, 34 keep-pixels
// (byte, default 1); sprites then 40 colour key, 41 trim x, 42 trim y, 43
// trimmed width, 44 trimmed height; alpha masks 40 trim x, 41 trim y, 42
// trimmed width, 43 trimmed height, 44 colour.
ArchiveChunk ImageFields() {
  ArchiveChunk c;
  c.Int(30, 3).Int(31, 4).Int(32, 16).Int(33, 8).Byte(34, 0);
  return c;
}

void SetImageFields(TREImage& image) {
  image.hotspotX = 3;
  image.hotspotY = 4;
  image.width = 16;
  image.height = 8;
  image.keepPixels = 0;
}

TEST(RenderStoredForms, ImageFamilyWritesTheImageFieldsThenTheKinds) {
  TREPicture32 picture;
  SetImageFields(picture);
  EXPECT_EQ(EndResource(ImageFields()).Bytes(), testsupport::WriteArchive(picture));
  TREPicture32 fresh;
  EXPECT_EQ(EndResource(ArchiveChunk()).Bytes(), testsupport::WriteArchive(fresh)) << "keep-pixels 1 is the default";

  TRESprite16 sprite;
  SetImageFields(sprite);
  sprite.colourKey = 0xF81F;
  sprite.trimX = 1;
  sprite.trimY = 2;
  sprite.trimWidth = 10;
  sprite.trimHeight = 5;
  EXPECT_EQ(EndResource(ImageFields().Int(40, 0xF81F).Int(41, 1).Int(42, 2).Int(43, 10).Int(44, 5)).Bytes(),
            testsupport::WriteArchive(sprite));

  TREAlphaMask mask;
  SetImageFields(mask);
  mask.trimX = 1;
  mask.trimY = 2;
  mask.trimWidth = 10;
  mask.trimHeight = 5;
  mask.colour = 0xFF00FF00u;
  EXPECT_EQ(EndResource(ImageFields().Int(40, 1).Int(41, 2).Int(42, 10).Int(43, 5).UInt(44, 0xFF00FF00u)).Bytes(),
            testsupport::WriteArchive(mask));
}

TEST(RenderStoredForms, ImageFamilyReadsHandLaidArchives) {
  TRESprite16 sprite;
  ASSERT_TRUE(testsupport::ReadArchive(
      sprite, ImageFields().Int(40, 0x1234).Int(41, 1).Int(42, 2).Int(43, 10).Int(44, 5).Bytes()));
  EXPECT_EQ(3, sprite.hotspotX);
  EXPECT_EQ(4, sprite.hotspotY);
  EXPECT_EQ(16, sprite.width);
  EXPECT_EQ(8, sprite.height);
  EXPECT_EQ(0, sprite.keepPixels);
  EXPECT_EQ(0x1234u, sprite.colourKey);
  EXPECT_EQ(1, sprite.trimX);
  EXPECT_EQ(2, sprite.trimY);
  EXPECT_EQ(10, sprite.trimWidth);
  EXPECT_EQ(5, sprite.trimHeight);

  TREAlphaMask mask;
  ASSERT_TRUE(testsupport::ReadArchive(
      mask, ImageFields().Int(40, 1).Int(41, 2).Int(42, 10).Int(43, 5).UInt(44, 0x80FFFFFFu).Bytes()));
  EXPECT_EQ(1, mask.trimX);
  EXPECT_EQ(5, mask.trimHeight);
  EXPECT_EQ(0x80FFFFFFu, mask.colour);

  TREPicture16 bare;
  bare.keepPixels = 0;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(1, bare.keepPixels) << "absent keep-pixels reads its default";
}

// Animation resources: 30 sample rate (float), 31 duration (8 bytes), 32
// compression (4 bytes, always stored); the data chunk holds the tracks
// under 10 (an object list: its items under 1).
TEST(RenderStoredForms, AnimationResourceWritesTimingCompressionAndTracks) {
  TREAnimationResource animation;
  animation.sampleRate = 30.0f;
  animation.duration = 5000000;
  animation.compression = 1;
  ArchiveChunk expected;
  expected.Float(30, 30.0f).Eight(31, 5000000).Raw(32, ByteFixture().I32(1)).Int(19, -1);
  expected.Chunk(1, ArchiveChunk().Chunk(10, ArchiveChunk().Chunk(1, ArchiveChunk())));
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(animation));

  TREAnimationResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(30.0f, back.sampleRate);
  EXPECT_EQ(5000000, back.duration);
  EXPECT_EQ(1, back.compression);
}

// One animation track: 20 name, 21 duration (8 bytes), 22 scale, 23
// rotation and 24 translation keys (each a key list: 20 rate, 21 count, 22
// the keys as one run, 16 bytes a vector key and 20 a rotation key), 25 the
// compressed rotation (20 sample rate, 21 the quaternion list: 30 count and
// 31 four 16-bit integers a sample; its 22 is 0 and left out).
ArchiveChunk AnimationTrackChunk() {
  ArchiveChunk rotation;
  rotation.Int(21, 1).Raw(22, ByteFixture().I32(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f));
  ArchiveChunk translation;
  translation.Int(21, 2).Raw(22, ByteFixture()
                                     .I32(0).F32(1.0f).F32(2.0f).F32(3.0f)
                                     .I32(500000).F32(4.0f).F32(5.0f).F32(6.0f));
  ArchiveChunk compressed;
  compressed.Float(20, 0.0001f)
      .Chunk(21, ArchiveChunk().Int(30, 1).Raw(31, ByteFixture().LE16(1).LE16(2).LE16(3).LE16(32767)));
  ArchiveChunk c;
  c.String(20, "Spine").Eight(21, 1000000).Chunk(22, ArchiveChunk()).Chunk(23, rotation).Chunk(24, translation);
  c.Chunk(25, compressed);
  return c;
}

TEST(RenderStoredForms, AnimationTrackWritesNameDurationAndItsKeyLists) {
  TREAnimation track;
  track.name = "Spine";
  track.duration = 1000000;
  track.rotation.AddKey(0, TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f});
  track.translation.AddKey(0, TEVector3{1.0f, 2.0f, 3.0f});
  track.translation.AddKey(500000, TEVector3{4.0f, 5.0f, 6.0f});
  track.compressed.sampleRate = 0.0001f;
  track.compressed.samples.Add(TECompressedQuat{1, 2, 3, 32767});
  EXPECT_EQ(AnimationTrackChunk().Bytes(), testsupport::WriteArchive(track));
}

TEST(RenderStoredForms, AnimationTrackReadsAHandLaidArchive) {
  TREAnimation track;
  ASSERT_TRUE(testsupport::ReadArchive(track, AnimationTrackChunk().Bytes()));
  EXPECT_STREQ("Spine", track.name.CStr());
  EXPECT_EQ(1000000, track.duration);
  EXPECT_EQ(0, track.scale.GetCount());
  ASSERT_EQ(1, track.rotation.GetCount());
  EXPECT_EQ(1.0f, track.rotation.GetKeys()[0].value.w);
  ASSERT_EQ(2, track.translation.GetCount());
  EXPECT_EQ(500000, track.translation.GetKeys()[1].time);
  EXPECT_EQ(6.0f, track.translation.GetKeys()[1].value.z);
  EXPECT_EQ(0.0001f, track.compressed.sampleRate);
  ASSERT_EQ(1, track.compressed.samples.GetCount());
  EXPECT_EQ(3, track.compressed.samples.GetRotations()[0].z);
  EXPECT_EQ(32767, track.compressed.samples.GetRotations()[0].w);
}

// The atlas: the resource's fields (the texture resource adds none), then
// 40 width, 41 height (plain integers), 45 the entries (an object list of
// columns, each with its class id).
TEST(RenderStoredForms, AtlasWritesItsSizeThenItsEntriesAfterTheResources) {
  RegisterObjectClass<TRETextureAtlasColumn>();
  auto own = [](const std::vector<uint8_t>& bytes) { return testsupport::ArchiveEntriesBetween(bytes, 40, 45); };
  TRETextureAtlas fresh;
  EXPECT_EQ(own(ArchiveChunk().Chunk(45, ArchiveChunk().Chunk(1, ArchiveChunk())).Bytes()),
            own(testsupport::WriteArchive(fresh)));

  TRETextureAtlas atlas;
  atlas.width = 256;
  atlas.height = 128;
  TERef column;
  TECreateObject<TRETextureAtlasColumn>(column);
  ASSERT_TRUE(testsupport::ReadArchive(*column.Get(), AtlasColumnChunk().Bytes()));
  atlas.entries.Add(column.Get());
  const ArchiveChunk form = ArchiveChunk().Int(40, 256).Int(41, 128).Chunk(
      45, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TRETextureAtlasColumn::kClassId, AtlasColumnChunk())));
  const std::vector<uint8_t> written = testsupport::WriteArchive(atlas);
  EXPECT_EQ(own(form.Bytes()), own(written));
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(written, 20, 39).empty()) << "no texture-resource fields of its own";

  TRETextureAtlas back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(256, back.width);
  EXPECT_EQ(128, back.height);
  ASSERT_EQ(1, back.entries.GetCount());
  EXPECT_EQ(written, testsupport::WriteArchive(back));
}

}  // namespace
