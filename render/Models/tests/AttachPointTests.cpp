/*
 * Checks how node names become attach point types, how points follow the nodes of a model, and how
 * they are stored and copied. The name parser is tested alone first; the model tests then build a
 * point list from a small model, move it by a world matrix and scale, and validate its node
 * indices. The model fixture needs the render module running, while the parsing and storage tests
 * do without it. The storage test reads the same bytes twice, once with a probe that shows which
 * fields were written and once as a real point.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/Models/REAttachPoint.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ModelNodes.h"

namespace {

using testsupport::AddModelNode;

TEST(AttachPoints, NodeNamesGiveTypes) {
  struct Case {
    const char* name;
    bool accepted;
    int32_t type;
  };
  // The hand names match in either case, but Hookup must be spelled exactly and may follow a
  // prefix. The number may have a sign or leading space and must be followed by the end or an
  // underscore, so Hookup_4x is refused. Numbers out of range are still accepted, with type 255,
  // the low byte of -1.
  const Case cases[] = {
      {"L_HAND_ITEM", true, 7},     {"r_hand_item", true, 8},   {"Hookup", true, 0},
      {"Hookup_3", true, 3},        {"Hookup3_top", true, 3},   {"Hookup_2_left", true, 2},
      {"Body_Hookup_13", true, 13}, {"Hookup_ 4", true, 4},     {"Hookup_+5", true, 5},
      {"HookupX", false, -1},       {"Hookup_4x", false, -1},   {"hookup_1", false, -1},
      {"Root", false, -1},          {"Hookup_21", true, 255},   {"Hookup_-1", true, 255},
      {"Hookup_99999999999", true, 255},
      {"Hookup_99999999999999999999999", true, 255},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that a refused name leaves the output untouched.
    int32_t type = -1;
    EXPECT_EQ(ParseAttachPointType(c.name, &type), c.accepted) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  int32_t type = 0;
  EXPECT_FALSE(ParseAttachPointType(nullptr, &type));

  testsupport::DebugCapture log;
  ASSERT_TRUE(ParseAttachPointType("Hookup_21", &type));
  EXPECT_TRUE(log.Contains(4, "Bone 'Hookup_21' has invalid attach point type: 21! Defaulting to -1 (= aptDisabled)."));
}

class AttachPointModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    model_.frameSet.AddFrame(IdentityMatrix(), "Root", -1);  // no matrix index
    AddModelNode(&model_, "L_HAND_ITEM", 1, 0, 0);
    AddModelNode(&model_, "Hookup_2_left", 0, 2, 0);
    AddModelNode(&model_, "R_hand_item", -1, 0, 0);
  }
  void TearDown() override { ShutdownRenderEngineModule(); }

  TREModelResource model_;
};

TEST_F(AttachPointModels, PointsFollowTheirFramesUnderThePose) {
  TAttachPointList list;
  BuildAttachPointsFromModel(&list, &model_);
  // Root is not an attach point name, so three of the four frames give points.
  ASSERT_EQ(list.GetCount(), 3);
  const int32_t types[] = {7, 2, 8};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetPoint(i)->type, types[i]);
    EXPECT_EQ(list.GetPoint(i)->nodeIndex, i);  // the frames' matrix indices
  }
  EXPECT_STREQ(list.GetPoint(1)->name.CStr(), "Hookup_2_left");
  EXPECT_TRUE(ValidateAttachPoints(&model_, &list));

  // Placed under a world matrix with a scale; the point without a node stays.
  auto* loose = new TAttachPoint;
  // Its node index stays at the default of -1, which makes validation fail below and the update
  // pass it by.
  loose->position = {7, 7, 7};
  list.Add(loose);
  loose->Release();
  EXPECT_FALSE(ValidateAttachPoints(&model_, &list));
  TEMatrix4x4 world;
  MatrixFromTranslation(&world, {10, 0, 0});
  UpdateAttachPointsFromModel(&model_, nullptr, &list, &world, 2.0f);
  // The scale applies before the world matrix: 1 × 2 + 10 = 12.
  EXPECT_FLOAT_EQ(list.GetPoint(0)->position.x, 12.0f);
  EXPECT_FLOAT_EQ(list.GetPoint(1)->position.y, 4.0f);
  EXPECT_FLOAT_EQ(list.GetPoint(1)->direction.z, 1.0f);  // the rotated +z
  EXPECT_FLOAT_EQ(list.GetPoint(3)->position.x, 7.0f);
  // Updates one point without world matrix or scale, so y returns from 4 to the node's own 2.
  UpdateAttachPointFromModel(&model_, nullptr, &list, 1, nullptr);
  EXPECT_FLOAT_EQ(list.GetPoint(1)->position.y, 2.0f);
  TREPositionRotation pose;
  GetAttachPointPose(*list.GetPoint(1), &pose);
  EXPECT_FLOAT_EQ(pose.position.y, 2.0f);
  EXPECT_FLOAT_EQ(pose.rotation.w, 1.0f);

  // A node equal to the node count lies outside.
  list.GetPoint(3)->nodeIndex = 3;
  EXPECT_FALSE(ValidateAttachPoints(&model_, &list));
  // Two points may share a node, and 2 is the last valid index of three.
  list.GetPoint(3)->nodeIndex = 2;
  EXPECT_TRUE(ValidateAttachPoints(&model_, &list));
  EXPECT_FALSE(ValidateAttachPoints(nullptr, &list));
  // A null model still empties the list, so no points of an earlier model remain.
  BuildAttachPointsFromModel(&list, nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

// Reads the three placement fields only where they were written.
class PlacementProbe : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override {
    TEObject::SerializeFields(stream);
    stream->SerializeBytes(position, 12, 30);
    stream->SerializeBytes(direction, 12, 31);
    stream->SerializeBytes(rotation, 16, 34);
  }
  // The nines match no stored value, so a field missing from the archive would keep them and fail
  // the test.
  float position[3] = {9, 9, 9};
  float direction[3] = {9, 9, 9};
  float rotation[4] = {9, 9, 9, 9};
};

// The point keeps its default placement, which a writer could leave out as unchanged. A reader
// that already holds other values relies on these fields being present to return to the defaults.
TEST(AttachPoints, PlacementIsAlwaysWritten) {
  TAttachPoint point;
  point.name = "Hookup_1";
  point.type = 1;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(point);
  PlacementProbe probe;
  ASSERT_TRUE(testsupport::ReadArchive(probe, bytes));
  EXPECT_EQ(probe.position[0], 0.0f);
  EXPECT_EQ(probe.direction[2], 0.0f);
  EXPECT_EQ(probe.rotation[3], 1.0f);
  TAttachPoint read;
  // Non-zero beforehand, so the zero below must come from the archive.
  read.position = {1, 2, 3};
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.position.x, 0.0f);
  EXPECT_EQ(read.type, 1);
  EXPECT_EQ(read.nodeIndex, -1);
  EXPECT_STREQ(read.name.CStr(), "Hookup_1");

  TAttachPoint copy;
  copy.name = "Mine";
  read.position = {4, 5, 6};
  read.nodeIndex = 3;
  CopyAttachPoint(read, &copy);
  EXPECT_EQ(copy.position.z, 6.0f);
  EXPECT_EQ(copy.nodeIndex, 3);
  EXPECT_EQ(copy.type, 1);
  // The copy takes over placement, node and type but keeps its own name.
  EXPECT_STREQ(copy.name.CStr(), "Mine");
}

}  // namespace
