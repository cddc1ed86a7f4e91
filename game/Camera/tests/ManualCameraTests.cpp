// The manual, free and fixed cameras through the manager.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/Camera/CameraMath.h"
#include "game/Camera/tests/CameraFixture.h"

namespace {

using cameratest::CameraWorld;
using cameratest::Dist;

class ManualCameras : public CameraWorld {
 protected:
  const TEVector3 focus_ = {50.0f, 0.0f, 50.0f};
  void Start() {
    Initialize();
    Manager().PlaceFollowCamera(focus_, {0.0f, 1.0f});
    Run(focus_, 30);
  }
};

TEST_F(ManualCameras, ManualCameraRampsToItsGoalAndHandsItsZoomBack) {
  Start();
  Manager().EnterManual();
  TManualCamera& manual = *Manager().GetManualCamera();
  ASSERT_EQ(&manual, Manager().GetActiveCamera());
  EXPECT_EQ(0.0f, Dist(manual.GetPosition(), Follow().GetPosition())) << "takes the follow camera's pose";
  manual.rotationInput = 1.0f;  // the goal swings round
  float early = 0.0f;
  for (int frame = 1; frame <= 8; ++frame) {
    Run(focus_, 1);
    if (frame == 2) early = Dist(manual.GetPosition(), manual.goal);
  }
  EXPECT_GT(early, 0.01f);
  EXPECT_NEAR(0.0f, Dist(manual.GetPosition(), manual.goal), 1e-3f) << "at its goal a quarter second in";
  EXPECT_NEAR(0.0f, Dist(Manager().GetOutputPosition(), manual.GetPosition()), 1e-4f);

  manual.rotationInput = 0.0f;
  manual.zoomInput = -20.0f;  // toward the close-up view
  Run(focus_, 10);
  EXPECT_LT(manual.t, 1.0f);
  const float t = manual.t;
  Manager().LeaveManual();
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
  EXPECT_EQ(0, manual.running);
  EXPECT_EQ(t, Follow().t);
  EXPECT_EQ(1.0f, Follow().targetT) << "a zoom below view position 1 comes back as target 1";
  EXPECT_EQ(TFollowCamera::kViewHigh, Follow().viewIndex);
  EXPECT_EQ(1, Follow().tiltSnap);
}

TEST_F(ManualCameras, ManualTurnStaysWithinAQuarterTurnOfTheLookPoint) {
  Start();
  Manager().EnterManual();
  TManualCamera& manual = *Manager().GetManualCamera();
  manual.rotationInput = 50.0f;  // far more than the camera can follow
  for (int i = 0; i < 20; ++i) {
    Run(focus_, 1);
    const TEVector2 toLook = cam::Unit2(cam::H(cam::Sub(manual.lookPoint, manual.GetPosition())));
    EXPECT_LE(cam::Angle2(manual.direction, toLook), kHalfPi + 1e-3f) << i;
  }
}

// A camera sequence flown while the player looks with the manual camera,
// the focus moving on meanwhile: the sequence ends on the follow camera and
// the input control enters the manual camera again at once, which starts
// from the follow camera's pose. The view comes back turned and zoomed as
// the player had it (behind the focus where it is now), not as the follow
// camera went on following by itself.
TEST_F(ManualCameras, AViewTurnedByHandComesBackAsItWasAfterASequence) {
  Start();
  Manager().EnterManual();
  TManualCamera& manual = *Manager().GetManualCamera();
  manual.rotationInput = 1.0f;
  Run(focus_, 10);
  manual.rotationInput = 0.0f;
  Run(focus_, 30);
  const TEVector3 shown = Manager().GetOutputCamera()->GetDirection();
  ASSERT_LT(cam::Dot(shown, Follow().GetDirection()), 0.99f) << "the hand's turn leaves the follow camera's heading";

  TCameraSequenceRequest sequence;
  Manager().StartSequence(sequence);
  const TEVector3 moved = {54.0f, 0.0f, 47.0f};
  Run(moved, 30);
  Manager().EndSequence();
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
  Manager().EnterManual();
  Run(moved, 30);
  const TEVector3 back = Manager().GetOutputCamera()->GetDirection();
  EXPECT_GT(cam::Dot2(cam::Unit2(cam::H(back)), cam::Unit2(cam::H(shown))), 0.9999f);
  EXPECT_NEAR(back.y, shown.y, 1e-3f);
}

// From the follow camera too: its heading and zoom before the sequence are
// the ones it comes back with, wherever the focus went meanwhile.
TEST_F(ManualCameras, TheFollowCamerasHeadingAndZoomComeBackAfterASequence) {
  Start();
  Run(focus_, 30);
  const TEVector3 before = Manager().GetOutputCamera()->GetDirection();
  const float zoom = Follow().s;
  TCameraSequenceRequest sequence;
  Manager().StartSequence(sequence);
  const TEVector3 moved = {focus_.x + 30.0f, focus_.y, focus_.z - 25.0f};
  Run(moved, 60);
  Manager().EndSequence();
  ASSERT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
  const TEVector3 back = Follow().GetDirection();
  EXPECT_GT(cam::Dot2(cam::Unit2(cam::H(back)), cam::Unit2(cam::H(before))), 0.9999f);
  EXPECT_EQ(Follow().s, zoom);
}

// A sequence started from a camera that keeps no return (the free camera)
// gives the follow camera back as it stood: nothing of an earlier return.
TEST_F(ManualCameras, ASequenceFromTheFreeCameraLeavesTheFollowCamerasZoom) {
  Start();
  Run(focus_, 30);
  const float zoom = Follow().s;
  Manager().SwitchTo(Manager().GetFreeCamera(), 0.0f);
  TCameraSequenceRequest sequence;
  Manager().StartSequence(sequence);
  Run(focus_, 10);
  Manager().EndSequence();
  EXPECT_EQ(Follow().s, zoom);
}

class Keys : public ICameraKeyboard {
 public:
  bool IsKeyDown(int32_t key) override { return down.count(key) != 0; }
  std::set<int32_t> down;
};

TEST_F(ManualCameras, FreeCameraFliesWithItsPitchBounded) {
  Start();
  Manager().SwitchTo(Manager().GetFreeCamera(), 0.0f);
  TFreeCamera& free = *Manager().GetFreeCamera();
  EXPECT_EQ(1, free.prepared);
  EXPECT_NEAR(Manager().GetOutputCamera()->GetPosition().y + 1.0f, free.GetPosition().y, 1e-4f);

  free.MouseMove(0, 0.0f, 1000.0f);  // without the button: nothing
  free.Fly(33333);
  EXPECT_GE(free.pitch, TFreeCamera::kPitchDown);
  const float looked = free.pitch;
  free.MouseMove(1, 0.0f, 1000.0f);
  free.Fly(33333);
  EXPECT_EQ(1.0f, free.pitch);
  EXPECT_NEAR(std::sin(1.0f), free.GetDirection().y, 1e-5f);
  EXPECT_NE(looked, free.pitch);
  free.MouseMove(1, 0.0f, -1000.0f);
  free.Fly(33333);
  EXPECT_EQ(-1.5f, free.pitch);
  free.MouseMove(1, 400.0f, 0.0f);
  free.Fly(33333);
  EXPECT_GE(free.yaw, 0.0f);
  EXPECT_LT(free.yaw, kTwoPi);

  Keys keys;
  keys.down = {TFreeCamera::kKeyForward, TFreeCamera::kKeySlow};
  free.ReadKeys(&keys);
  EXPECT_EQ(1.25f, free.move[0]);
  EXPECT_EQ(0.0f, free.move[1]);
  const TEVector3 from = free.GetPosition();
  free.Fly(2000000);  // at most half a second counts
  EXPECT_NEAR(0.625f, Dist(from, free.GetPosition()), 1e-4f);
  keys.down = {TFreeCamera::kKeyUp, TFreeCamera::kKeyFaster};
  free.ReadKeys(&keys);
  EXPECT_EQ(25.0f, free.move[2]);
  Manager().SwitchTo(Manager().GetFollowCamera(), 0.0f);
  EXPECT_EQ(0, free.prepared);
}

TEST_F(ManualCameras, FreeCameraDragsOnlyWhileActive) {
  Start();
  TFreeCamera& free = *Manager().GetFreeCamera();
  free.mode = 0;
  free.BeginDrag(TRECamera::kDragDolly, 0, 0.0f, 0.0f);
  const TEVector3 before = free.GetPosition();
  Manager().DragFreeCamera(0x10, 0.05f, 0.0f);
  EXPECT_EQ(0.0f, Dist(before, free.GetPosition())) << "inactive";
  Manager().SwitchTo(&free, 0.0f);
  const TEVector3 start = free.GetPosition();
  Manager().DragFreeCamera(0x00, 0.05f, 0.0f);
  EXPECT_EQ(0.0f, Dist(start, free.GetPosition())) << "without button bit 4";
  Manager().DragFreeCamera(0x10, 0.05f, 0.0f);
  EXPECT_GT(Dist(start, free.GetPosition()), 0.1f) << "dollied toward the picked ground";
}

TEST_F(ManualCameras, FixedCameraKeepsItsPose) {
  Start();
  TFixedCameraSetup setup;
  setup.position = {20.0f, 15.0f, 20.0f};
  QuaternionFromAxisAngle(&setup.rotation, {0.0f, 1.0f, 0.0f}, 0.7f);
  setup.fieldOfView = 0.9f;
  Manager().SetFovScale(0.5f);
  Manager().StartFixed(setup);
  for (int i = 0; i < 30; ++i) Run({50.0f + static_cast<float>(i), 0.0f, 50.0f}, 1);
  TRECamera& output = *Manager().GetOutputCamera();
  EXPECT_NEAR(0.0f, Dist(output.GetPosition(), setup.position), 1e-5f);
  TEVector3 z = QuaternionAxisZ(setup.rotation);
  EXPECT_NEAR(1.0f, cam::Dot(output.GetDirection(), z), 1e-5f);
  EXPECT_FLOAT_EQ(0.45f, output.GetFieldOfView());
  EXPECT_EQ(0.9f, Manager().GetBaseFieldOfView());
  Manager().StopFixed();
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
}

}  // namespace
