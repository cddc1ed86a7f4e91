// Stored forms of the model family pinned byte for byte: the frame set with
// its raw frame records, the component with its two links and settings, the
// collider's box list and sphere, and the model resource's own fields after
// the resource base's, each compared with an archive laid out by hand from
// the field tables and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// A resource link's form: its reference text under 20.
ArchiveChunk LinkChunk(const char* text) {
  ArchiveChunk c;
  if (*text) c.String(20, text);
  return c;
}

// Points a link at a reference text the way a stored model does.
void ReadLink(TEResourceLink& link, const char* text) {
  ASSERT_TRUE(testsupport::ReadArchive(link, LinkChunk(text).Bytes()));
  ASSERT_STREQ(text, link.GetReference().CStr());
}

// --- Frame set -------------------------------------------------------------------

// One frame record, 144 bytes: the name in 32 bytes, the local matrix (16
// floats), its rotation (x, y, z, w), its translation, then matrix index,
// parent, next sibling and first child (int32), the level byte and three
// reserved zeros. The matrices here are translations.
ByteFixture FrameRecord(const char* name, float x, float y, float z, int32_t parent, int32_t sibling, int32_t child) {
  ByteFixture f;
  f.FixedString(name, 32);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  for (float v : matrix) f.F32(v);
  f.F32(0).F32(0).F32(0).F32(1);
  f.F32(x).F32(y).F32(z);
  f.I32(-1).I32(parent).I32(sibling).I32(child);
  return f.U8(0).Zeros(3);
}

TEMatrix4x4 ModelStoredFormTranslation(float x, float y, float z) {
  TEMatrix4x4 m;
  std::memset(&m, 0, sizeof m);
  m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// 20 the first root (default -1), 21 the count (no default), 22 the records
// as one block of count x 144 bytes.
TEST(ModelStoredForms, FrameSetWritesFirstRootCountAndTheRawRecords) {
  TREModelFrameSet empty;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(empty)) << "no frames: an empty block is left out";

  TREModelFrameSet frames;
  ASSERT_EQ(0, frames.AddFrame(ModelStoredFormTranslation(1, 2, 3), "Root", -1));
  ASSERT_EQ(1, frames.AddFrame(ModelStoredFormTranslation(0, 1, 0), "Arm", 0));
  ASSERT_EQ(2, frames.AddFrame(ModelStoredFormTranslation(0, 0, 2), "Leg", 0));
  ByteFixture records;
  records.Append(FrameRecord("Root", 1, 2, 3, -1, -1, 1));
  records.Append(FrameRecord("Arm", 0, 1, 0, 0, 2, -1));
  records.Append(FrameRecord("Leg", 0, 0, 2, 0, -1, -1));
  const ArchiveChunk form = ArchiveChunk().Int(20, 0).Int(21, 3).Raw(22, records);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(frames));

  TREModelFrameSet back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form.Bytes()));
  ASSERT_EQ(3, back.GetCount());
  EXPECT_EQ(2, back.FindFrame("LEG"));
  EXPECT_EQ(0, back.GetFrame(1).parent);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(back));
}

// --- Component --------------------------------------------------------------------

// The settings: 20 cast shadow (1), 21 receive shadow (1), 25 self shadowing
// (1), 26 shadow mask (0), 22 shimmer (0), bytes in that order. The
// component: 31 the mesh link, 33 the material link, 34 the settings.
TEST(ModelStoredForms, ComponentWritesItsLinksThenItsSettings) {
  TREModelComponent fresh;
  const ArchiveChunk freshForm =
      ArchiveChunk().Chunk(31, ArchiveChunk()).Chunk(33, ArchiveChunk()).Chunk(34, ArchiveChunk());
  EXPECT_EQ(freshForm.Bytes(), testsupport::WriteArchive(fresh));

  TREModelComponent component;
  ReadLink(component.meshLink, "[Models]ME\\4");
  ReadLink(component.materialLink, "[Models]MA\\9");
  TREModelComponentSettings* settings = component.GetSettings();
  settings->castShadow = 0;
  settings->receiveShadow = 0;
  settings->selfShadowing = 0;
  settings->useShadowMask = 1;
  settings->shimmer = 1;
  const ArchiveChunk form = ArchiveChunk()
                                .Chunk(31, LinkChunk("[Models]ME\\4"))
                                .Chunk(33, LinkChunk("[Models]MA\\9"))
                                .Chunk(34, ArchiveChunk().Byte(20, 0).Byte(21, 0).Byte(25, 0).Byte(26, 1).Byte(22, 1));
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(component));

  TREModelComponent back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form.Bytes()));
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(back));
  EXPECT_EQ(1, back.GetSettings()->useShadowMask);

  TREModelComponent bare;
  bare.GetSettings()->castShadow = 0;
  bare.GetSettings()->shimmer = 1;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(34, ArchiveChunk()).Bytes()));
  EXPECT_EQ(freshForm.Bytes(), testsupport::WriteArchive(bare)) << "absent flags read their defaults";
}

// --- Collider ---------------------------------------------------------------------

// One oriented box: three axes, three half extents, the centre.
ByteFixture BoxBytes(const TREOrientedBox& box) {
  ByteFixture f;
  for (const TEVector3& axis : box.axes) f.F32(axis.x).F32(axis.y).F32(axis.z);
  f.F32(box.extents[0]).F32(box.extents[1]).F32(box.extents[2]);
  return f.F32(box.centre.x).F32(box.centre.y).F32(box.centre.z);
}

// After the resource's fields: 30 the box list (21 its count, 22 the boxes,
// 60 bytes each), 31 the bounding sphere (centre and radius, 16 bytes).
TEST(ModelStoredForms, ColliderWritesItsBoxListThenItsSphere) {
  TREColliderResource collider;
  const TREOrientedBox boxes[2] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, {4, 5, 6}},
                                   {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {-1, 0, 2}}};
  collider.SetBoxes(boxes, 2);
  const TRESphere sphere = collider.GetBoundingSphere();
  const ArchiveChunk own =
      ArchiveChunk()
          .Chunk(30, ArchiveChunk().Int(21, 2).Raw(22, ByteFixture().Append(BoxBytes(boxes[0])).Append(BoxBytes(boxes[1]))))
          .Raw(31, ByteFixture().F32(sphere.centre.x).F32(sphere.centre.y).F32(sphere.centre.z).F32(sphere.radius));
  const std::vector<uint8_t> written = testsupport::WriteArchive(collider);
  EXPECT_EQ(testsupport::ArchiveEntries(own.Bytes()), testsupport::ArchiveEntriesBetween(written, 30, 255));

  TREColliderResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(written, testsupport::WriteArchive(back));
  EXPECT_EQ(sphere.radius, back.GetBoundingSphere().radius);
}

// --- Model resource ---------------------------------------------------------------

// After the resource's fields: 30 the components (an object list), 32 the
// scale (1.0), 33 the frame set, 34 the box (60 bytes: three axes, half
// extents, centre), 35 the matrix maps (an object list of int lists), 36 the
// animation link, 38 the collider link.
TEST(ModelStoredForms, ModelResourceWritesItsOwnFieldsAfterTheResources) {
  RegisterModelComponentClasses();
  auto own = [](bool set) {
    ArchiveChunk c;
    ArchiveChunk components;
    if (set)
      components.Object(0, TREModelComponent::kClassId,
                        ArchiveChunk().Chunk(31, LinkChunk("[]ME\\1")).Chunk(33, ArchiveChunk()).Chunk(34, ArchiveChunk()));
    c.Chunk(30, ArchiveChunk().Chunk(1, components));
    if (set) c.Float(32, 2.5f);
    c.Chunk(33, ArchiveChunk());
    ByteFixture box;
    if (set)
      box.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(2).F32(3).F32(4).F32(0.5f).F32(0).F32(-1);
    else
      box.Zeros(60);
    c.Raw(34, box);
    c.Chunk(35, ArchiveChunk().Chunk(1, ArchiveChunk()));
    c.Chunk(36, set ? LinkChunk("[]AN\\2") : ArchiveChunk());
    c.Chunk(38, set ? LinkChunk("[]CO\\3") : ArchiveChunk());
    return c;
  };
  auto ownOf = [](const std::vector<uint8_t>& bytes) { return testsupport::ArchiveEntriesBetween(bytes, 30, 255); };

  TREModelResource fresh;
  EXPECT_EQ(ownOf(own(false).Bytes()), ownOf(testsupport::WriteArchive(fresh))) << "new";

  TREModelResource model;
  TERef component;
  TECreateObject<TREModelComponent>(component);
  ReadLink(component.As<TREModelComponent>()->meshLink, "[]ME\\1");
  model.components.Add(component.Get());
  model.scale = 2.5f;
  model.box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, 3, 4}, {0.5f, 0, -1}};
  ReadLink(model.animation, "[]AN\\2");
  ReadLink(model.collider, "[]CO\\3");
  const std::vector<uint8_t> written = testsupport::WriteArchive(model);
  EXPECT_EQ(ownOf(own(true).Bytes()), ownOf(written)) << "set";

  TREModelResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(written, testsupport::WriteArchive(back));
  ASSERT_EQ(1, back.components.GetCount());
  EXPECT_EQ(2.5f, back.scale);
}

}  // namespace
