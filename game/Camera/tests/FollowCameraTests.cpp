// The follow camera through the manager's frames: keeping its distance in
// the profile's range, the swing, turning toward a point, locking on, the
// terrain tilt and its final easing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Camera/CameraMath.h"
#include "game/Camera/tests/CameraFixture.h"
#include "game/Entity/Core/LocalImage.h"

namespace {

using cameratest::CameraWorld;
using cameratest::Dist;
using cameratest::HDist;

class FollowCamera : public CameraWorld {
 protected:
  const TEVector3 focus_ = {50.0f, 0.0f, 50.0f};
  // Initialised, placed behind the focus looking along +z, one frame run.
  void Start() {
    Initialize();
    Manager().PlaceFollowCamera(focus_, {0.0f, 1.0f});
    Run(focus_, 1);
  }
  TEVector3 Look() const { return {focus_.x, focus_.y + 1.0f, focus_.z}; }
  // The horizontal angle between the camera's view and the way to a point.
  float ViewAngleTo(const TEVector3& point) {
    const TEVector2 view = cam::Unit2(cam::H(Follow().GetDirection()));
    const TEVector2 toward = cam::Unit2(cam::H(cam::Sub(point, Look())));
    return cam::Angle2(view, toward);
  }
};

TEST_F(FollowCamera, KeepsItsDistanceInsideTheRangeAndIsPulledInBeyondIt) {
  Start();
  EXPECT_NEAR(6.0f, HDist(Follow().GetPosition(), Look()), 1e-3f) << "placed at s 0.5 of 4..8";
  EXPECT_NEAR(Look().y + 3.0f, Follow().GetPosition().y, 1e-3f);

  struct Case {
    float start, settled;
  } cases[] = {{5.0f, 5.0f}, {7.5f, 7.5f}, {20.0f, 8.0f}, {2.0f, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Follow().SetPosition({focus_.x, 4.0f, focus_.z - c.start});
    Run(focus_, 120);
    EXPECT_NEAR(c.settled, HDist(Follow().GetPosition(), Look()), 0.01f);
  }
}

TEST_F(FollowCamera, RotationSpeedZeroFreezesTheSwing) {
  Settings().defaultProfile.lowView.rotationSpeed = 0.0f;
  Start();
  auto smoothed = [&] { return cam::Unit2({Follow().smoothedPivot.x - focus_.x, Follow().smoothedPivot.y - focus_.z}); };
  const TEVector2 before = smoothed();
  const TEVector3 position = Follow().GetPosition();
  Follow().rotationInput = 1.0f;  // the pivot swings round at the manual rotation speed
  Run(focus_, 10);
  EXPECT_NEAR(before.x, smoothed().x, 1e-5f);
  EXPECT_NEAR(before.y, smoothed().y, 1e-5f);
  EXPECT_NEAR(0.0f, Dist(position, Follow().GetPosition()), 1e-3f);
  EXPECT_GT(Follow().remainingSwing, 0.5f) << "the swing it would make is left";

  // With a rotation speed the smoothed pivot follows the pivot round.
  Settings().defaultProfile.lowView.rotationSpeed = 4.0f;
  Manager().ResetProfile();
  Run(focus_, 10);
  EXPECT_GT(cam::Angle2(before, smoothed()), 0.5f);
  EXPECT_GT(Dist(position, Follow().GetPosition()), 1.0f);
}

// The swing still to make shrinks by what each frame turns: with the pivot
// held still, a frame at rotation speed 4 leaves 4 x dt less of it.
TEST_F(FollowCamera, EachFrameShrinksTheSwingLeftByWhatItTurns) {
  Settings().defaultProfile.lowView.rotationSpeed = 0.0f;
  Start();
  Follow().rotationInput = 1.0f;
  Run(focus_, 10);
  Follow().rotationInput = 0.0f;
  Run(focus_, 1);
  const float left = Follow().remainingSwing;
  ASSERT_GT(left, 0.5f);
  Settings().defaultProfile.lowView.rotationSpeed = 4.0f;
  Manager().ResetProfile();
  Run(focus_, 1);
  EXPECT_NEAR(Follow().remainingSwing, left - 4.0f * 0.033333f, 1e-3f);
}

TEST_F(FollowCamera, TurningTowardAPointKeepsItInTheCone) {
  Start();  // looking along +z
  struct Case {
    TEVector3 point;
    float allowed;
  } cases[] = {
      {{focus_.x + 10.0f * std::sin(0.5f), 0.0f, focus_.z + 10.0f * std::cos(0.5f)}, 0.15f},  // 8 m or more ahead
      {{focus_.x + 5.0f, 0.0f, focus_.z}, 1.2566371f},                                        // beside
      {{focus_.x - 2.0f, 0.0f, focus_.z - 5.0f}, 1.2566371f},                                 // behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point.x);
    Follow().turnPoint = c.point;
    Follow().requestedMode = TFollowCamera::kTurnTowardPoint;
    Run(focus_, 150);
    EXPECT_EQ(TFollowCamera::kTurnTowardPoint, Follow().currentMode);
    // The cone narrows from 1.2566371 beside the character to the turn
    // cone angle 8 m ahead of it.
    const TEVector2 view = cam::Unit2(cam::H(Follow().GetDirection()));
    const float u = cam::Clamp(cam::Dot2(cam::H(cam::Sub(c.point, Look())), view) * 0.125f, 0.0f, 1.0f);
    const float cone = (1.0f - u) * 1.2566371f + u * 0.15f;
    EXPECT_LE(cone, c.allowed + 1e-5f);
    EXPECT_LE(ViewAngleTo(c.point), cone + 0.02f);
    EXPECT_GT(ViewAngleTo(c.point), cone - 0.05f) << "turned only as far as needed";
    Follow().ClearTurnPoint();
    Run(focus_, 1);
    EXPECT_EQ(TFollowCamera::kFollow, Follow().currentMode);
  }
}

TEST_F(FollowCamera, LockOnNeedsTheGamesImageAndANegativeTimeoutStays) {
  Start();
  AddBox({55.0f, 0.0f, 60.0f}, {56.0f, 2.0f, 61.0f}, 7);  // an engine image: never locked on
  AddBox<TLocalImage>({45.0f, 0.0f, 60.0f}, {46.0f, 2.0f, 61.0f}, 8);
  Follow().SetLockOn(7, -1.0f, 1.0f, 2.0f, 0);
  Run(focus_, 5);
  EXPECT_EQ(TFollowCamera::kFollow, Follow().currentMode);

  Follow().SetLockOn(8, -1.0f, 1.0f, 2.0f, 0);
  Run(focus_, 300);
  EXPECT_EQ(TFollowCamera::kLockOn, Follow().currentMode);
  EXPECT_LT(ViewAngleTo({45.5f, 1.0f, 60.5f}), 0.01f);
  Manager().ClearLockOn();
  Run(focus_, 1);
  EXPECT_EQ(TFollowCamera::kFollow, Follow().currentMode);

  Follow().SetLockOn(8, 0.5f, 1.0f, 2.0f, 0);
  Run(focus_, 2);
  EXPECT_EQ(TFollowCamera::kLockOn, Follow().currentMode);
  Run(focus_, 60);
  EXPECT_EQ(TFollowCamera::kFollow, Follow().currentMode) << "the timeout ran out once the image was reached";
  EXPECT_EQ(-1, Follow().lockOnId);
}

TEST_F(FollowCamera, TerrainTiltNeedsMonotonicGround) {
  Initialize();
  TCameraGoal goal;
  goal.position = {50.1f, 4.0f, 44.1f};
  goal.lookAt = {50.1f, 1.0f, 50.1f};  // the probes go along +z from z = 50
  const TCameraProfile& profile = Manager().GetCurrentProfile();
  int32_t probes = 0;
  auto tilt = [&] { return WantedTerrainTilt(&scene_, profile, Settings(), 0.5f, 1.0f, goal, &probes); };
  EXPECT_EQ(0.0f, tilt()) << "flat";
  EXPECT_EQ(3, probes);

  RaiseGround(49.0f, 52.5f, 52.0f, 54.0f, 1.0f);  // a step up at 3 m, down again before 6 m
  EXPECT_EQ(0.0f, tilt());

  RaiseGround(49.0f, 54.0f, 52.0f, 57.0f, 2.0f);
  RaiseGround(49.0f, 57.0f, 52.0f, 70.0f, 3.0f);  // stairs up: 1, 2, 3
  const float up = tilt();
  EXPECT_GT(up, 0.0f);
  EXPECT_LE(up, profile.TiltUp(1.0f));
  // The camera turns down about the look-at point, keeping its distance.
  EXPECT_LT(TerrainTiltHeight(profile, 0.5f, 1.0f, up), 0.0f);

  // Ground deep below the first lift (terrain heights start at 0: the
  // look-at point rises instead): the second lift finds it.
  RaiseGround(49.0f, 50.0f, 52.0f, 70.0f, 0.0f);
  goal.lookAt.y += 9.5f;
  probes = 0;
  EXPECT_LT(tilt(), 0.0f);
  EXPECT_EQ(6, probes);
  goal.lookAt.z = 150.0f;  // the probes leave the map
  EXPECT_EQ(0.0f, tilt());
}

TEST_F(FollowCamera, TakesAGoalWithinTwoCentimetresExactlyAndIgnoresAnInfiniteOne) {
  Start();
  Run(focus_, 60);
  const TEVector3 settled = Follow().GetPosition();
  Run({focus_.x, focus_.y + 0.01f, focus_.z}, 1);
  EXPECT_NEAR(0.01f, Dist(Follow().GetPosition(), settled), 1e-3f) << "not eased by 12 x dt";

  const TEVector3 before = Follow().GetPosition();
  const float inf = cam::kInf;
  Run({inf, inf, inf}, 1);
  EXPECT_EQ(0.0f, Dist(Follow().GetPosition(), before));
}

TEST_F(FollowCamera, SmallOperations) {
  Start();
  TFollowCamera& f = Follow();
  f.collisionState = TCamera::kCollisionBlocked;
  f.SetView(TFollowCamera::kViewHigh);
  EXPECT_EQ(3.0f, f.t);
  EXPECT_EQ(3.0f, f.targetT);
  EXPECT_EQ(1, f.tiltSnap);
  EXPECT_EQ(TCamera::kCollisionFree, f.collisionState);
  f.SetZoom(0.2f, 0.4f);
  EXPECT_EQ(1.0f, f.targetT);
  EXPECT_EQ(0.4f, f.t);
  f.SetLookAtPoint({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(TFollowCamera::kLookAtPoint, f.requestedMode);
  f.ClearLookAtPoint();
  EXPECT_EQ(TFollowCamera::kFollow, f.requestedMode);
  EXPECT_TRUE(std::isinf(f.lookAtPoint.x));
  f.SetView(TFollowCamera::kViewLow);
  f.ForceDirection({1.0f, 0.0f});
  EXPECT_EQ(1, f.forcedPending);
  Run(focus_, 90);
  EXPECT_EQ(0, f.forcedPending);
  EXPECT_GT(cam::Unit2(cam::H(f.GetDirection())).x, 0.99f) << "turned to the forced direction";
  EXPECT_EQ(-1, f.Bind(nullptr, &scene_));
}

}  // namespace
