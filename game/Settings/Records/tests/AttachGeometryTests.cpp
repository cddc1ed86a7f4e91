#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Text/EStrings.h"
#include "game/Settings/Records/AttachPoints.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ModelNodes.h"

namespace {

TEST(Swings, SegmentsStepsAndBoxes) {
  TSwing swing;
  swing.Setup(0.0f, 0.0f, 1.0f, 2.0f, 1.0f, -0.5f, 1.5f);
  EXPECT_EQ(swing.segmentCount, 11);
  EXPECT_FLOAT_EQ(swing.stepAngle, 0.1f);
  EXPECT_FLOAT_EQ(swing.halfWidth, std::sin(0.1f) * 2.0f * 0.5f);
  EXPECT_FLOAT_EQ(swing.originOffset, std::sqrt(2.0f) * swing.halfWidth);
  EXPECT_EQ(swing.SegmentAt(1.0f), 10);
  EXPECT_EQ(swing.SegmentAt(0.0f), 0);
  EXPECT_EQ(swing.SegmentAt(0.5f), 5);
  EXPECT_EQ(swing.SegmentAt(-3.0f), 0);

  // Facing +x, segment 0 (angle 0): the box's x axis points along +x, its
  // centre the mid radius out, its middle height above the origin.
  swing.origin = {1.0f, 0.0f, 0.0f};
  swing.direction = {1.0f, 0.0f};
  TREOrientedBox box;
  swing.GetSegmentBox(0, &box);
  EXPECT_NEAR(box.axes[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(box.axes[2].z, -1.0f, 1e-6f);
  EXPECT_NEAR(box.axes[1].y, 1.0f, 1e-6f);  // x × z
  EXPECT_FLOAT_EQ(box.extents[0], 0.5f);
  EXPECT_FLOAT_EQ(box.extents[1], 1.0f);
  EXPECT_FLOAT_EQ(box.extents[2], swing.halfWidth);
  EXPECT_NEAR(box.centre.x, 1.0f + swing.originOffset + 1.5f - swing.halfWidth, 1e-5f);
  EXPECT_FLOAT_EQ(box.centre.y, 0.5f);
  EXPECT_NEAR(box.centre.z, 0.0f, 1e-6f);
  // The last segment has turned by one radian (negative about y).
  swing.GetSegmentBox(10, &box);
  EXPECT_NEAR(box.axes[0].x, std::cos(1.0f), 1e-5f);
  EXPECT_NEAR(box.axes[0].z, -std::sin(1.0f), 1e-5f);

  TSwing still;
  still.Setup(0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(still.segmentCount, 1);
  EXPECT_EQ(still.stepAngle, 0.0f);
  EXPECT_EQ(still.SegmentAt(1.0f), 0);
  TSwing none;
  EXPECT_EQ(none.SegmentAt(0.5f), -1);
}

// The count of boxes from the arc as stored: one per tenth of a radian plus
// one, whichever way the arc runs, a full turn at most and one box for an
// arc that is not a number.
TEST(Swings, SegmentCountFromTheStoredArc) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float start, end;
    int32_t count;
  } cases[] = {
      {0.3f, 0.3f, 1},   {0.0f, 1.57f, 16},      {1.57f, 0.0f, 16},      {-0.7853982f, 0.7853982f, 16},
      {0.0f, 6.0f, 61},  {0.0f, 1e9f, 63},       {0.0f, -1e9f, 63},      {-1e30f, 1e30f, 63},
      {0.0f, inf, 1},    {-inf, 0.0f, 1},        {0.0f, std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) {
    TSwing swing;
    swing.Setup(0.0f, c.start, c.end, 2.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(swing.segmentCount, c.count) << c.start << " to " << c.end;
    EXPECT_TRUE(std::isfinite(swing.stepAngle) && std::isfinite(swing.halfWidth)) << c.start << " to " << c.end;
    EXPECT_EQ(swing.SegmentAt(1.0f), c.count - 1);
  }
  // A reversed arc steps backwards over the same count.
  TSwing back;
  back.Setup(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(back.stepAngle, -0.1f);
  // A huge arc is one turn in 62 steps.
  TSwing huge;
  huge.Setup(0.0f, 0.0f, 1e9f, 2.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(huge.stepAngle * 62.0f, 6.2831855f, 1e-4f);
}

TEST(AttachGeometry, AlongAndAroundTheDirection) {
  TAttachPoint point;
  point.position = {1, 2, 3};
  point.direction = {0.0f, 0.6f, 0.8f};
  const TEVector3 along = GetPointAlongAttachDirection(point, 5.0f);
  EXPECT_FLOAT_EQ(along.y, 5.0f);
  EXPECT_FLOAT_EQ(along.z, 7.0f);
  // Laid flat the direction is +z: no turn.
  TEQuaternion yaw;
  GetAttachYawRotation(point, &yaw);
  EXPECT_NEAR(std::fabs(yaw.w), 1.0f, 1e-6f);
  point.direction = {2.0f, 0.0f, 0.0f};  // +x: a quarter turn about y
  GetAttachYawRotation(point, &yaw);
  EXPECT_NEAR(std::fabs(yaw.y), std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(std::fabs(yaw.w), std::sqrt(0.5f), 1e-6f);
}

TEST(BoneSelections, ListTheModelsNamedFrames) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  TREModelResource model;
  model.frameSet.AddFrame(IdentityMatrix(), "", -1);
  testsupport::AddModelNode(&model, "Head", 0, 1, 0);
  TBoneSelection selection;
  TEStringList bones;
  bones.Add("stale", 3);
  selection.ListBones(&bones);  // no model: nothing
  EXPECT_EQ(bones.GetCount(), 1);
  selection.SetModel(&model);
  selection.ListBones(&bones);
  ASSERT_EQ(bones.GetCount(), 2);
  EXPECT_STREQ(bones.GetItem(0)->CStr(), "");
  EXPECT_STREQ(bones.GetItem(1)->CStr(), "Head");
  EXPECT_EQ(bones.GetValue(1), 0);
  selection.SetBoneName("Head");
  EXPECT_STREQ(selection.GetBoneName().CStr(), "Head");
  EXPECT_EQ(selection.GetClassId(), 0x460078u);
  EXPECT_EQ(selection.GetBaseClassId(), TEObject::kClassId);
  ShutdownRenderEngineModule();
}

}  // namespace
