// The character's pose is chosen when it is activated, and again when its
// refresh mark falls due: the
// mark is armed negative when a pose animation starts, a stance change with
// a base track playing turns it positive, and the update re-chooses the pose
// once the world time passes it. The pose's multimedia and the kind's
// timed and conditional items are handed on every update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "render/Models/REMixer.h"

namespace {

class PoseRefresh : public actiontest::ActionWorld {};

TEST_F(PoseRefresh, AStanceChangeArmsTheMarkAndTheUpdateChoosesThePoseOnceItPasses) {
  auto* pose = AddAction<TCPoseAR>(TCPoseAR::kClassId);
  pose->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  TCharacterE* c = Character();
  ASSERT_EQ(c->currentPose, pose) << "chosen by the activation";
  const TRETrackAM* base = c->GetMixer()->GetTrack(0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetAnimation(), animation.Get()) << "the pose plays on the base track";
  const float speed = base->GetSpeed();
  EXPECT_TRUE(speed >= 0.8f && speed <= 1.3f) << speed << ": the link's speed times 0.8 + 0.5 r";
  const int64_t due = -c->poseRefreshTime;
  EXPECT_GT(due, world.GetCurrentTime()) << "negative until the first check, one animation length ahead";
  Tick();
  EXPECT_EQ(c->poseRefreshTime, -due) << "an unarmed mark waits";

  c->SetStance(2);
  EXPECT_EQ(c->poseRefreshTime, due) << "the base track plays: the mark turns positive";
  int32_t ticks = 0;
  while (world.GetCurrentTime() <= due && ticks++ < 100) {
    EXPECT_EQ(c->poseRefreshTime, due);
    Tick();
  }
  ASSERT_GT(world.GetCurrentTime(), due);
  EXPECT_EQ(c->poseRefreshTime, -1) << "the tick past the mark chose the pose again";
  EXPECT_EQ(c->currentPose, pose);
}

TEST_F(PoseRefresh, WithoutABaseTrackAStanceChangeChoosesThePoseAtOnce) {
  auto* pose = AddAction<TCPoseAR>(TCPoseAR::kClassId);
  TCharacterE* c = Character();
  c->currentPose = nullptr;
  c->SetStance(2);
  EXPECT_EQ(c->currentPose, pose);
  EXPECT_EQ(c->poseRefreshTime, -1) << "no animation: nothing to wait for";
  c->SetStance(2);
  EXPECT_EQ(c->poseRefreshTime, -1);
}

TEST_F(PoseRefresh, EachUpdateHandsThePosesMultimediaOn) {
  auto* pose = AddAction<TCPoseAR>(TCPoseAR::kClassId);
  pose->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  TCharacterE* c = Character();
  c->multimedia.recordCalls = true;
  c->currentPose = nullptr;
  Tick();
  // The kind's "Multimedia": its timed items, then its conditional ones at
  // the tick's time.
  const std::vector<std::string> kindOnly = {"Timed", "Conditional"};
  EXPECT_EQ(c->multimedia.calls, kindOnly) << "no pose";
  EXPECT_EQ(c->multimedia.conditionsTestedAt, world.GetCurrentTime());
  c->UpdatePose(true);
  c->multimedia.calls.clear();
  Tick();
  const std::vector<std::string> withPose = {"Timed", "Triggers", "Timed", "Conditional"};
  EXPECT_EQ(c->multimedia.calls, withPose) << "the pose's items, its track's triggers, then the kind's";
}

}  // namespace
