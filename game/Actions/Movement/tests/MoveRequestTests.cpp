// Move requests: defaults, the attach target's references and the world
// pose a moving target's owner keeps.
#include <gtest/gtest.h>

#include "game/Actions/Core/MoveRequests.h"

namespace {

TEST(MoveRequest, DefaultsAndTheFieldResetKeepsTheAttachTarget) {
  // The request is a plain local, so both init calls run before any field is read. The attach
  // target has its own init, and the checks below cover both sets of defaults.
  TCMoveRequest request;
  InitAttachTarget(&request.attachTarget);
  InitMoveRequest(&request);
  EXPECT_EQ(request.targetKind, 0);
  EXPECT_EQ(request.targetNode, (TKZNode{-1, -1, -1}));
  EXPECT_EQ(request.arcMode, 0);
  EXPECT_EQ(request.animationKind, 1);
  EXPECT_EQ(request.orientationMode, 1);
  EXPECT_EQ(request.anticipate, 1);
  EXPECT_EQ(request.land, 1);
  EXPECT_EQ(request.jumpKind, 0);
  EXPECT_EQ(request.tumble, 0);
  EXPECT_EQ(request.attachTarget.attachPointIndex, -1);
  EXPECT_EQ(request.attachTarget.attached, 1);

  const float pose[7] = {1, 2, 3, 0, 0, 0, 1};
  // A second holder of the pose, so the pointer comparison after the reset refers to an object
  // that is still alive.
  TERef mine;
  SetAttachTargetWorldPose(&request.attachTarget, pose, &mine);
  // Three fields leave their defaults so that the reset has something to undo.
  request.targetKind = 3;
  request.arcMode = 2;
  request.tumble = 1;
  ResetMoveRequestFields(&request);
  EXPECT_EQ(request.targetKind, 0);
  EXPECT_EQ(request.arcMode, 0);
  EXPECT_EQ(request.tumble, 0);
  EXPECT_EQ(request.attachTarget.kind, 2);
  EXPECT_EQ(request.attachTarget.worldPose.Get(), mine.Get());
  // Unlike the field reset, the full init also clears the attach target: kind goes from 2 back to
  // 0 and the world pose is dropped.
  InitMoveRequest(&request);
  EXPECT_EQ(request.attachTarget.kind, 0);
  EXPECT_FALSE(request.attachTarget.worldPose);
}

TEST(MoveRequest, WorldPoseReadsAndReplacement) {
  TCAttachTarget target;
  // Filled with 9s so the identity check proves that the refused read still writes all seven
  // values.
  float out[7] = {9, 9, 9, 9, 9, 9, 9};
  target.kind = 1;  // an attach point: no world pose
  EXPECT_FALSE(GetAttachTargetWorldPose(out, target));
  const float identity[7] = {0, 0, 0, 0, 0, 0, 1};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(out[i], identity[i]) << i;

  // Three position values, then a quaternion with w last. It has unit length: 0.6 squared plus 0.8
  // squared is 1.
  const float first[7] = {1, 2, 3, 0, 0.6f, 0, 0.8f};
  TERef firstRef;
  SetAttachTargetWorldPose(&target, first, &firstRef);
  ASSERT_TRUE(firstRef);
  EXPECT_EQ(target.kind, 2);
  EXPECT_EQ(firstRef->GetRefCount(), 2) << "the target and the caller";

  // The owner moves the target: the target reads the current values.
  const float moved[7] = {4, 5, 6, 0, 0, 0, 1};
  SetWorldPoseValues(firstRef.As<TCJDynamicTargetWorldPose>(), moved);
  ASSERT_TRUE(GetAttachTargetWorldPose(out, target));
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[2], 6.0f);

  // A separate slot, so firstRef keeps the old pose alive and its count can show the target
  // letting go: 2 falls to 1.
  TERef secondRef;
  SetAttachTargetWorldPose(&target, first, &secondRef);
  EXPECT_EQ(firstRef->GetRefCount(), 1) << "released by the target, kept by the caller";
  EXPECT_EQ(target.worldPose.Get(), secondRef.Get());
  ASSERT_TRUE(GetAttachTargetWorldPose(out, target));
  EXPECT_EQ(out[4], 0.6f);

  // The out slot releases what it held.
  SetAttachTargetWorldPose(&target, moved, &secondRef);
  EXPECT_EQ(target.worldPose.Get(), secondRef.Get());
}

}  // namespace
