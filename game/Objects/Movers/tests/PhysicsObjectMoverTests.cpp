// The object mover: speeds from drive and decay, sub-steps of at most one
// step size (and at most 64 a step), bisection to an obstacle, ground
// following, travel along a smooth path with side and turn held at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Movers/PhysicsObjectMover.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"

namespace physicsobjectmovertests {

// Blocks every pose beyond the wall (x), and remembers each pose tested.
class WallMover : public TPhysicsObjectMover {
 public:
  // Nothing here collects nodes; the override only makes the class concrete.
  void CollectPoseNodes(std::vector<TKZNode>*, float, const TKZTransform&) override {}
  // While all poses are free, the count of poses tested equals the count of sub-steps. A pose
  // exactly at the wall is still free.
  int32_t TestPose(int32_t mode, const TKZTransform& at) override {
    tested.push_back(at);
    return at.position.x > wall ? kBlockedByGrid : TPhysicsObjectMover::TestPose(mode, at);
  }
  float wall = 1e9f;
  std::vector<TKZTransform> tested;
};

class MoverWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterWaypointMarkerClasses();
  }
  // Predecessor lists are emptied while the world still stands, and the linker is released after
  // the base has torn down. Plain owners in refs are skipped by the null check.
  void TearDown() override {
    for (TERef& ref : refs)
      if (auto* s = ref.As<TSmoothWaypointMarkerOE>()) s->predecessors.SetCount(0);
    ObjectWorldFixture::TearDown();
    world.waypointLinker.ReleaseRef();
  }
  // AddBound takes a ground position, so the height is set afterwards through the transform. The
  // entry in refs holds the object beyond this call.
  TKZLocalEntity* Owner(float x, float y, float z) {
    refs.emplace_back();
    TMarkerObjectE* owner = AddBound<TMarkerObjectE>(refs.back(), &plain, x, z);
    TKZTransform at = owner->GetWorldTransform();
    at.position.y = y;
    owner->SetWorldTransform(at, true);
    return owner;
  }
  TMarkerObjectR plain;
  TSmoothWaypointMarkerOR smooth;
  std::vector<TERef> refs;
};

TEST(MotionControllers, DriveDecayImpulseAndMaximum) {
  MotionController c;
  c.SetMaximum(1.0f);
  c.drive = 2.0f;
  for (int32_t i = 0; i < 5; ++i) c.Accelerate(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 1.0f) << "2 m/s2 for 0.5 s";
  c.Accelerate(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 1.0f) << "held at the maximum";
  c.Decay(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 1.0f) << "no decay while driven";
  c.drive = 0.0f;
  // Decay 2 over 0.1 s takes a fifth of the speed each time: 1, 0.8, 0.64, 0.512.
  c.decay = 2.0f;
  c.threshold = 0.5f;
  c.Decay(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 0.8f);
  c.Decay(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 0.64f);
  c.Decay(0.1f);
  EXPECT_FLOAT_EQ(c.velocity, 0.512f) << "still above the threshold";
  c.Decay(0.1f);
  EXPECT_EQ(c.velocity, 0.0f) << "0.4096 is below it";
  c.velocity = 1.0f;
  // 1 - 20 x 0.1 is -1, a change of sign, which stops the speed even with threshold 0.
  c.decay = 20.0f;
  c.threshold = 0.0f;
  c.Decay(0.1f);
  EXPECT_EQ(c.velocity, 0.0f) << "a decay past zero stops";
  // Damping touches the output alone: -0.5 x (1 - 0.25) = -0.375, while the velocity stays -0.5.
  c.damping = 0.25f;
  c.drive = -1.0f;
  c.Impulse(0.5f);
  EXPECT_FLOAT_EQ(c.velocity, -0.5f) << "in the drive's direction";
  EXPECT_FLOAT_EQ(c.output, -0.375f);
  c.Impulse(5.0f);
  EXPECT_FLOAT_EQ(c.velocity, -1.0f);
  c.drive = 0.0f;
  c.Impulse(0.5f);
  EXPECT_FLOAT_EQ(c.velocity, -1.0f) << "no drive, no direction to push in";
  c.SetMaximum(-3.0f);
  EXPECT_EQ(c.maximum, 0.0f);
  EXPECT_EQ(c.velocity, 0.0f);
}

TEST_F(MoverWorld, DriveFromRestThenOneSubStepOfItsDistance) {
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  mover.forward.SetMaximum(1.0f);
  TEVector3 ahead = {0.0f, 0.0f, 2.0f};
  mover.SetDriveDirection(&ahead);
  EXPECT_FLOAT_EQ(mover.forward.drive, 2.0f);
  TMoverStepResult result;
  // 2 m/s2 over 0.5 s brings the speed exactly to the maximum, so the next step runs at a steady 1
  // m/s.
  mover.Step(500000, &result);
  EXPECT_FLOAT_EQ(mover.forward.velocity, 1.0f);
  const float z = mover.GetPose().position.z;
  mover.tested.clear();
  // 0.033 s at 1 m/s is 0.033 of a 1 m sub-step, which still takes one test.
  mover.Step(33000, &result);
  ASSERT_EQ(mover.tested.size(), 1u) << "one sub-step";
  EXPECT_NEAR(mover.GetPose().position.z - z, 0.033f, 1e-5f);
  EXPECT_EQ(result.blocked, 0);
  EXPECT_NEAR(mover.forwardDistance, mover.GetPose().position.z - 10.0f, 1e-5f);
}

TEST_F(MoverWorld, ATurnOfOneAndAHalfStepsIsAFullAndAHalfSubStep) {
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  mover.turn.SetMaximum(3.0f);
  // Move works from the output, so a velocity written by hand needs Refresh. With no decay and no
  // drive it stays at 3 rad/s.
  mover.turn.velocity = 3.0f;
  mover.turn.Refresh();
  mover.turn.drive = 0.0f;
  // 3 rad/s for 0.5 s is 1.5 rad, or 1.5 sub-steps at the default size of 1 rad.
  mover.Step(500000, nullptr);
  ASSERT_EQ(mover.tested.size(), 2u);
  TEVector3 f0, f1;
  QuaternionRotateVector(mover.tested[0].rotation, {0.0f, 0.0f, 1.0f}, &f0);
  QuaternionRotateVector(mover.tested[1].rotation, {0.0f, 0.0f, 1.0f}, &f1);
  EXPECT_NEAR(std::atan2(f0.x, f0.z), 1.0f, 1e-4f) << "a full step of 1 rad";
  EXPECT_NEAR(std::atan2(f1.x, f1.z), 1.5f, 1e-4f) << "then half of one";
  EXPECT_NEAR(mover.stepTurn, 1.5f, 1e-4f);
}

TEST_F(MoverWorld, AWildSpeedRunsSixtyFourSubStepsAndDropsTheRest) {
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  mover.groundFollowing = false;
  mover.forward.SetMaximum(1e7f);
  mover.forward.velocity = 1e7f;
  mover.forward.Refresh();
  // About 333330 sub-steps are asked for; 64 of them, 1 m each, are run.
  mover.Step(33333, nullptr);
  EXPECT_EQ(mover.tested.size(), 64u);
  EXPECT_NEAR(mover.GetPose().position.z, 10.0f + 64.0f, 1e-2f) << "one metre each";
  EXPECT_TRUE(mover.droppedMotionLogged);
}

TEST_F(MoverWorld, ABlockedMoveStopsWithinATenthOfTheObstacleAtRest) {
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  // Halfway along the 1 m move that follows, so the first candidate, at 10.5, touches the wall and
  // is free; those at 10.75 and 10.625 are blocked.
  mover.wall = 10.5f;
  mover.side.SetMaximum(10.0f);
  mover.side.velocity = 1.0f;
  mover.side.Refresh();
  TMoverStepResult result;
  mover.Step(1000000, &result);
  EXPECT_EQ(result.blocked, TPhysicsObjectMover::kBlockedByGrid);
  const float x = mover.GetPose().position.x;
  EXPECT_LE(x, 10.5f + 0.1f);
  EXPECT_GE(x, 10.5f - 0.1f);
  EXPECT_EQ(mover.TestPose(0, mover.GetPose()), TPhysicsObjectMover::kFree) << "never left inside the obstacle";
  EXPECT_EQ(mover.side.velocity, 0.0f);
  EXPECT_EQ(mover.forward.output, 0.0f);
  EXPECT_FLOAT_EQ(mover.snapshot[1].velocity, 1.0f) << "the speeds at the contact";
  TMotionParameters combined;
  TEVector3 right = {1.0f, 0.0f, 0.0f};
  ASSERT_EQ(mover.CombineMotion(&combined, &right), 0);
  EXPECT_FLOAT_EQ(combined.forward.velocity, 1.0f);
  EXPECT_FLOAT_EQ(combined.forward.maximum, 10.0f);
  EXPECT_EQ(mover.CombineMotion(nullptr, &right), -1);
}

TEST_F(MoverWorld, WithoutACollisionResourceOnlyTheGroundIsFollowed) {
  TPOMStrictSmoothWaypointTraveler unused;
  WallMover mover;
  mover.Init(Owner(10.0f, 1.0f, 10.0f));
  mover.forward.SetMaximum(2.0f);
  mover.forward.velocity = 2.0f;
  mover.forward.Refresh();
  mover.Step(500000, nullptr);
  EXPECT_NEAR(mover.GetPose().position.z, 11.0f, 1e-4f);
  EXPECT_NEAR(mover.GetPose().position.y, 0.0f, 1e-4f) << "down to the ground at 0 m";
  mover.groundFollowing = false;
  TKZTransform raised = mover.GetPose();
  raised.position.y = 1.0f;
  mover.ApplyPose(raised);
  mover.Step(500000, nullptr);
  EXPECT_EQ(mover.GetPose().position.y, 1.0f);
  // The leash pulls the pose back onto its circle.
  mover.leash = true;
  // Two steps have taken the object 2 m from its anchor; the third asks for 3 m, and the leash
  // halves that to 1.5.
  mover.leashRadius = 1.5f;
  mover.Step(500000, nullptr);
  const TEVector3 p = mover.GetPose().position;
  EXPECT_NEAR(std::hypot(p.x - 10.0f, p.y - 1.0f, p.z - 10.0f), 1.5f, 0.01f);
}

TEST_F(MoverWorld, TravellingHoldsSideAndTurnAndStopsAtThePathsEnd) {
  TECreateObject<TSmoothWaypointMarkerLinker>(world.waypointLinker);
  std::vector<TSmoothWaypointMarkerOE*> path;
  for (int32_t i = 0; i < 3; ++i) {
    refs.emplace_back();
    path.push_back(AddBound<TSmoothWaypointMarkerOE>(refs.back(), &smooth, 5.0f, 5.0f + 2.0f * i));
  }
  path[0]->nextWaypoints[0].target = path[1];
  path[1]->nextWaypoints[0].target = path[2];
  // Runs once the targets are set and before StartTravel, which asks the markers for their
  // neighbours.
  GetWorldWaypointLinker(&world)->LinkAll();
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  // Starting the travel jumps the object from z = 10 to the first marker at 5.
  mover.StartTravel(path[0]);
  ASSERT_TRUE(mover.IsTravelling());
  EXPECT_NEAR(mover.GetPose().position.z, 5.0f, 1e-4f);
  mover.forward.SetMaximum(1.0f);
  mover.forward.velocity = 1.0f;
  mover.forward.Refresh();
  // Values that the step has to clear, since the path sets heading and side position.
  mover.side.velocity = mover.turn.velocity = 1.0f;
  mover.side.drive = mover.turn.drive = 1.0f;
  TMoverStepResult result;
  // 1.5 m takes the object to 6.5, short of the marker at 7. The first marker is not reported, as
  // the travel starts on it.
  mover.Step(1500000, &result);
  EXPECT_EQ(result.travel, 1);
  EXPECT_EQ(mover.side.velocity, 0.0f);
  EXPECT_EQ(mover.turn.drive, 0.0f);
  EXPECT_NEAR(mover.GetPose().position.z, 6.5f, 0.1f);
  EXPECT_EQ(result.reached, (std::vector<TSmoothWaypointMarkerOE*>{}));
  mover.Step(1000000, &result);
  EXPECT_EQ(result.reached, (std::vector<TSmoothWaypointMarkerOE*>{path[1]}));
  // 1.5 m are left, so the second of these steps meets the end; the loop's limit keeps a failure
  // from running on.
  for (int32_t i = 0; i < 3 && result.travel == 1; ++i) mover.Step(1000000, &result);
  EXPECT_EQ(result.travel, 2) << "stopped at the end";
  EXPECT_EQ(mover.forward.velocity, 0.0f) << "every controller stopped";
  EXPECT_TRUE(mover.IsTravelStoppedForward());
  EXPECT_FALSE(mover.IsTravelStoppedBackward());
  EXPECT_NEAR(mover.GetPose().position.z, 9.0f, 0.1f);
  mover.Shutdown();
  EXPECT_FALSE(mover.IsTravelling());
}

TEST_F(MoverWorld, CombinedMotionTakesTheLargerAndSmallerOfTheContactSpeeds) {
  WallMover mover;
  mover.Init(Owner(10.0f, 0.0f, 10.0f));
  // Values follow the field order: maximum, decay, threshold, velocity, output, drive, damping.
  mover.snapshot[0] = {4.0f, 3.0f, 0.2f, 2.0f, 1.5f, 0.5f, 0.25f};
  mover.snapshot[1] = {6.0f, 1.0f, 0.4f, 3.0f, 2.0f, 0.7f, 0.1f};
  // Large values in the turn entry would show up in the result if it were used.
  mover.snapshot[2] = {99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f};
  TMotionParameters out;
  const TEVector3 direction = {0.5f, 0.0f, 2.0f};  // 2 along forward (+z), 0.5 along right (+x)
  ASSERT_EQ(mover.CombineMotion(&out, &direction), 0);
  EXPECT_EQ(out.forward.maximum, 6.0f);
  EXPECT_EQ(out.forward.drive, 0.7f);
  EXPECT_EQ(out.forward.decay, 1.0f);
  EXPECT_EQ(out.forward.threshold, 0.2f);
  EXPECT_EQ(out.forward.damping, 0.1f);
  // Speeds add up by the direction's shares: 4 + 1.5 = 5.5 for velocity, 3 + 1 = 4 for output.
  EXPECT_FLOAT_EQ(out.forward.velocity, 2.0f * 2.0f + 3.0f * 0.5f);
  EXPECT_FLOAT_EQ(out.forward.output, 1.5f * 2.0f + 2.0f * 0.5f);
  EXPECT_EQ(mover.CombineMotion(&out, nullptr), -1);
}

TEST_F(MoverWorld, DriveDirectionDampingAndMotionFollowTheAxes) {
  WallMover mover;
  TKZLocalEntity* owner = Owner(10.0f, 0.0f, 10.0f);
  TKZTransform at = owner->GetWorldTransform();
  // A quarter turn about y, written as sine and cosine of half the angle.
  at.rotation = {0.0f, 0.70710678f, 0.0f, 0.70710678f};  // facing +x
  owner->SetWorldTransform(at, true);
  // Init takes the axes from the owner's rotation, so it must come after the turn.
  mover.Init(owner);
  TEVector3 east = {3.0f, 0.0f, 0.0f};
  mover.SetDriveDirection(&east);
  EXPECT_NEAR(mover.forward.drive, 3.0f, 1e-5f);
  EXPECT_NEAR(mover.side.drive, 0.0f, 1e-5f);
  mover.SetDriveDirection(nullptr);
  EXPECT_EQ(mover.forward.drive, 0.0f);
  mover.forward.velocity = 2.0f;
  // Held to 1, which brings the output to 0 but keeps the velocity, so a later damping of 0.5
  // gives an output of 1.
  mover.SetDamping(1.5f);
  EXPECT_EQ(mover.forward.damping, 1.0f);
  EXPECT_EQ(mover.forward.output, 0.0f);
  mover.SetDamping(0.5f);
  EXPECT_EQ(mover.forward.output, 1.0f);
  TMotionParameters parameters;
  parameters.forward.maximum = 4.0f;
  parameters.forward.velocity = 2.0f;
  // Half of the given velocity reaches the forward axis, while the maximum is copied whole.
  TEVector3 half = {0.5f, 0.0f, 0.0f};
  mover.turn.velocity = 1.0f;
  mover.SetMotion(&parameters, &half);
  EXPECT_EQ(mover.forward.maximum, 4.0f);
  EXPECT_NEAR(mover.forward.velocity, 1.0f, 1e-5f);
  EXPECT_NEAR(mover.side.velocity, 0.0f, 1e-5f);
  EXPECT_EQ(mover.turn.velocity, 0.0f);
  mover.SetMotion(nullptr, &half);
  EXPECT_EQ(mover.forward.velocity, 0.0f);
}

}  // namespace physicsobjectmovertests
