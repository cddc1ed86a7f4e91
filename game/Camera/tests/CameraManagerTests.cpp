// The camera manager: construction, initialisation, transitions between
// cameras, lens settings, profile overrides and blends, mode switching, the
// shown pose with shakes and offsets, the client hooks and its frame without
// allocations.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Camera/tests/CameraFixture.h"
#include "testsupport/CountingNew.h"

namespace {

using cameratest::CameraWorld;
using cameratest::Dist;

using CameraManagerSetup = CameraWorld;

// Covers the life of the manager from construction to Shutdown. The view version serves as the
// sign of a computed frame: it must stand still both before Initialize and after Shutdown,
// although Update is called.
TEST_F(CameraManagerSetup, BuildsItsCamerasInOrderAndDoesNothingBeforeInitialize) {
  TCameraManager& m = Manager();
  const uint32_t order[] = {TSequenceCamera::kClassId, TFollowCamera::kClassId, TRailCamera::kClassId,
                            TManualCamera::kClassId,   TFreeCamera::kClassId,   TCutSceneCamera::kClassId,
                            TTrailCamera::kClassId,    TFixedCamera::kClassId,  TFirstPersonCamera::kClassId};
  ASSERT_EQ(9, m.GetCameras().GetCount());
  // The order is part of the check, and each camera must already point back to its manager before
  // any world is bound.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(order[i], m.GetCameras().GetItem(i)->GetClassId()) << i;
    EXPECT_EQ(&m, static_cast<TCamera*>(m.GetCameras().GetItem(i))->manager);
  }
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera());
  EXPECT_EQ(1, m.GetFollowCamera()->active);
  // 70 degrees in radians.
  EXPECT_FLOAT_EQ(1.2217305f, m.GetOutputCamera()->GetFieldOfView());
  EXPECT_FLOAT_EQ(0.5f, m.GetOutputCamera()->GetNear());
  EXPECT_FLOAT_EQ(110.0f, m.GetOutputCamera()->GetFar());

  const int32_t version = m.GetOutputCamera()->GetViewVersion();
  Run({50.0f, 0.0f, 50.0f}, 3);
  EXPECT_EQ(version, m.GetOutputCamera()->GetViewVersion()) << "no world: no frame";
  // The recorded output position is infinite until a first frame has been made, so it cannot be
  // mistaken for a real place.
  EXPECT_TRUE(std::isinf(m.GetOutputPosition().x));

  Initialize();
  EXPECT_EQ(world_.Get(), m.GetFollowCamera()->GetOwner());
  EXPECT_EQ(&scene_, m.GetFixedCamera()->GetScene());
  EXPECT_EQ(0.5f, m.GetFollowCamera()->s);
  EXPECT_EQ(&Settings(), m.GetCameraSettings());
  // TearDown calls Shutdown once more, so a second call has to be harmless.
  EXPECT_EQ(0, m.Shutdown());
  EXPECT_EQ(nullptr, m.GetFollowCamera()->GetOwner());
  const int32_t shutVersion = m.GetOutputCamera()->GetViewVersion();
  Run({50.0f, 0.0f, 50.0f}, 1);
  EXPECT_EQ(shutVersion, m.GetOutputCamera()->GetViewVersion());
}

// A rate of 0 must cut to the new camera within one frame, exactly and not just nearly. Any other
// rate must start slowly and gather speed.
TEST_F(CameraManagerSetup, TransitionsCutAtRateZeroAndRampUpOtherwise) {
  Initialize();
  const TEVector3 focus = {50.0f, 0.0f, 50.0f};
  Run(focus, 2);
  TFixedCameraSetup setup;
  setup.position = {10.0f, 20.0f, 10.0f};
  Manager().StartFixed(setup);  // rate 0
  Run(focus, 1);
  EXPECT_EQ(0.0f, Dist(Manager().GetOutputPosition(), setup.position));
  EXPECT_EQ(0.0f, Dist(Manager().GetOutputCamera()->GetPosition(), setup.position));

  Manager().SwitchTo(Manager().GetFollowCamera(), 5.0f);
  // Frame n adds about n * 5 * 0.0333 * 0.0333, that is n * 0.00556: 0.0056, then 0.0167 after two
  // frames and 0.0833 after five (15 * 0.00556).
  const float expected[] = {0.0056f, 0.0167f, 0.0333f, 0.0556f, 0.0833f};
  for (int frame = 0; frame < 5; ++frame) {
    Manager().Update(Frame(focus, 33333));
    EXPECT_NEAR(expected[frame], Manager().GetTransitionProgress(), 0.0002f) << frame + 1;
  }
  int passed = 0;
  for (int frame = 6; frame <= 40 && !passed; ++frame) {
    Manager().Update(Frame(focus, 33333));
    if (Manager().GetTransitionProgress() > 0.5f) passed = frame;
  }
  // Steps that kept growing as in the first five frames would pass one half at frame 13. Reaching
  // it at 16 pins the later part of the curve, where the steps no longer grow that way.
  EXPECT_EQ(16, passed);
  const TEVector3 shown = Manager().GetOutputPosition();
  // Just past the middle the shown position must be clear of both ends, which rules out a jump to
  // either camera.
  EXPECT_GT(Dist(shown, setup.position), 1.0f);
  EXPECT_GT(Dist(shown, Follow().GetPosition()), 1.0f) << "still on its way";
}

TEST_F(CameraManagerSetup, ProfileOverridesAndBlends) {
  Initialize();
  TCameraManager& m = Manager();
  // The middle of the test profile's 4 to 8 m for the low view.
  EXPECT_EQ(6.0f, m.GetCurrentProfile().HorizontalDistance(0.5f, 1.0f));
  TCameraProfile wide;
  wide.lowView.distanceHorizMin = 8.0f;  // the rest -1: the defaults stay
  m.SetProfile(&wide, 0.0f);
  EXPECT_EQ(8.0f, m.GetCurrentProfile().lowView.distanceHorizMin) << "0 seconds: at once";
  // The override sets only the minimum. The 8 here is the default maximum and the 3 below the
  // default height, so unset fields must fall through to the defaults.
  EXPECT_EQ(8.0f, m.GetCurrentProfile().lowView.distanceHorizMax);
  EXPECT_EQ(3.0f, m.GetCurrentProfile().lowView.distanceVert);

  m.SetProfile(nullptr, std::nanf(""));  // no number: at once
  EXPECT_EQ(4.0f, m.GetCurrentProfile().lowView.distanceHorizMin);
  m.SetProfile(&wide, 0.0f);
  m.SetProfile(nullptr, 1.0f);  // back to the defaults over a second
  // The blend runs from 8 to 4 m over one second, so a quarter of it gives 8 - 0.25 * 4 = 7.
  m.UpdateProfileBlend(0.25f);
  EXPECT_FLOAT_EQ(7.0f, m.GetCurrentProfile().lowView.distanceHorizMin);
  // Asking again for the override already in force must leave the running blend alone, even with 0
  // seconds; otherwise the value would jump to 4.
  m.SetProfile(nullptr, 0.0f);  // the current override: nothing
  EXPECT_FLOAT_EQ(7.0f, m.GetCurrentProfile().lowView.distanceHorizMin);
  // 0.75 s in all: 8 - 0.75 * 4 = 5.
  m.UpdateProfileBlend(0.5f);
  EXPECT_FLOAT_EQ(5.0f, m.GetCurrentProfile().lowView.distanceHorizMin);
  // Now 1.25 s have passed, and the value must stop at 4 instead of running on to 3.
  m.UpdateProfileBlend(0.5f);
  EXPECT_EQ(4.0f, m.GetCurrentProfile().lowView.distanceHorizMin);
  m.UpdateProfileBlend(0.5f);
  EXPECT_EQ(4.0f, m.GetCurrentProfile().lowView.distanceHorizMin) << "the blend has ended";
}

// Scaling the field of view must pass over the cut-scene camera, while the far plane must reach it
// as well as the output camera.
TEST_F(CameraManagerSetup, LensSettingsSpareTheCutSceneCameraOnScaling) {
  Initialize();
  TCameraManager& m = Manager();
  const float before = m.GetCutSceneCamera()->GetFieldOfView();
  m.SetFovScale(0.5f);
  EXPECT_FLOAT_EQ(1.2217305f * 0.5f, m.GetManualCamera()->GetFieldOfView());
  EXPECT_EQ(before, m.GetCutSceneCamera()->GetFieldOfView());
  m.SetFovScale(0.0f);
  // A scale of 0 must not give a field of view of 0; the lower limit is 0.01.
  EXPECT_FLOAT_EQ(0.01f, m.GetFixedCamera()->GetFieldOfView());
  m.SetFarPlane(300.0f);
  EXPECT_EQ(300.0f, m.GetCutSceneCamera()->GetFar());
  EXPECT_EQ(300.0f, m.GetOutputCamera()->GetFar());
  m.SetAspectRatio(1.5f);
  EXPECT_EQ(1.5f, m.GetTrailCamera()->GetAspect());
}

// One long run through the modes. Each part builds on the flags left by the one before, so moving
// or removing a step changes what the later checks mean.
TEST_F(CameraManagerSetup, ModeSwitchingFollowsTheFlags) {
  Initialize();
  TCameraManager& m = Manager();
  TCameraRailRequest rail;
  rail.transitionRate = 2.0f;
  m.StartRail(rail);
  EXPECT_EQ(m.GetRailCamera(), m.GetActiveCamera());
  EXPECT_EQ(2.0f, m.GetRailCamera()->transitionRate);

  // A sequence over the rail; the mouse control disallows the rail meanwhile.
  TCameraSequenceRequest sequence;
  // A request may carry a pose for the follow camera, which is placed there although the sequence
  // camera is the one shown.
  sequence.hasFollowPose = 1;
  sequence.followPosition = {5.0f, 6.0f, 7.0f};
  m.StartSequence(sequence);
  EXPECT_EQ(m.GetSequenceCamera(), m.GetActiveCamera());
  EXPECT_EQ(0.0f, Dist(m.GetFollowCamera()->GetPosition(), sequence.followPosition));
  // Rail mode stays on, but with the rail not allowed the end of the sequence has to fall back to
  // the follow camera.
  m.SetRailAllowed(false);
  m.EndSequence();
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera()) << "rail mode without the rail allowed";
  EXPECT_FALSE(m.IsSequenceRunning());
  EXPECT_EQ(0, m.GetSequenceCamera()->running);
  // Ending the sequence must also reset the player, whose index goes back to -1.
  EXPECT_EQ(-1, m.GetSequenceCamera()->player.index);

  TCameraTrailParameters trail;
  // No target is needed for the mode itself. The trail then has to survive a sequence laid over
  // it.
  m.StartTrail(nullptr, trail);
  EXPECT_EQ(m.GetTrailCamera(), m.GetActiveCamera());
  m.StartSequence(sequence);
  m.EndSequence();
  EXPECT_EQ(m.GetTrailCamera(), m.GetActiveCamera());

  // A cut-scene returns to the rail regardless.
  class Character : public ICameraCutScene {
   public:
    bool GetCharacterPlacement(TEVector3* lookAt, TEVector2* facing) override {
      *lookAt = {30.0f, 0.0f, 30.0f};
      *facing = {0.0f, 2.0f};
      return true;
    }
  } character;
  m.EnterCutScene(&character);
  EXPECT_EQ(m.GetCutSceneCamera(), m.GetActiveCamera());
  m.LeaveCutScene();
  // Trail mode is still on and the rail is still not allowed at this point, yet the rail camera is
  // the one expected.
  EXPECT_EQ(m.GetRailCamera(), m.GetActiveCamera());
  const TEVector3 placed = m.GetFollowCamera()->GetPosition();
  EXPECT_NEAR(30.0f, placed.x, 1e-4f);
  EXPECT_NEAR(30.0f - 6.0f, placed.z, 1e-4f) << "behind the character along its facing";

  m.StopRail(0.0f);
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera());
  // The follow camera must be told to snap, so that it does not ease over from an outdated pose.
  EXPECT_EQ(1, m.GetFollowCamera()->snap);
  EXPECT_EQ(0, m.GetRailCamera()->valid);
  EXPECT_EQ(0, m.GetModeFlags() & TCameraManager::kModeRail);
  m.StopTrail();
  EXPECT_EQ(0, m.GetModeFlags() & TCameraManager::kModeTrail);

  // Manual only from the follow camera, and not in trail mode.
  m.SwitchTo(m.GetFollowCamera(), 0.0f);
  m.StartTrail(nullptr, trail);
  // StartTrail has changed the active camera. Going back to the follow camera leaves trail mode as
  // the only reason for EnterManual to be refused.
  m.SwitchTo(m.GetFollowCamera(), 0.0f);
  m.EnterManual();
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera());
  m.StopTrail();
  m.EnterManual();
  EXPECT_EQ(m.GetManualCamera(), m.GetActiveCamera());
  // Set to something other than follow, so that the check below proves that LeaveManual asks for
  // follow mode itself.
  m.GetFollowCamera()->currentMode = TFollowCamera::kLockOn;
  m.LeaveManual();
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera());
  EXPECT_EQ(TFollowCamera::kFollow, m.GetFollowCamera()->requestedMode);
  EXPECT_EQ(1, m.GetFollowCamera()->snap);

  m.StartFirstPerson(nullptr, nullptr, 1);
  EXPECT_EQ(m.GetFirstPersonCamera(), m.GetActiveCamera());
  m.StopFirstPerson();
  EXPECT_EQ(m.GetFollowCamera(), m.GetActiveCamera());
}

TEST_F(CameraManagerSetup, ShakesMoveTheShownPositionOnly) {
  Initialize();
  const TEVector3 focus = {50.0f, 0.0f, 50.0f};
  Run(focus, 5);
  TCameraShakeLink link;
  link.iterations = 5;
  link.duration = 10.0f;
  Manager().GetShakeManager().AddShake(MakeShakeRequest(link));
  Run(focus, 3);
  const TEVector3 recorded = Manager().GetOutputPosition();
  const TEVector3 shown = Manager().GetOutputCamera()->GetPosition();
  // The recorded pose must stay free of the shake, hence the exact comparison. Only the output
  // camera carries the offset.
  EXPECT_EQ(0.0f, Dist(recorded, Follow().GetPosition())) << "the recorded pose is the camera's";
  EXPECT_GT(Dist(recorded, shown), 0.01f);
  TEVector3 shake;
  // Read after the last frame, with no update in between, so it is the offset that frame was shown
  // with.
  Manager().GetShakeManager().GetOffset(&shake);
  EXPECT_NEAR(recorded.x + shake.x, shown.x, 1e-4f);
  EXPECT_NEAR(recorded.y + shake.y, shown.y, 1e-4f);
}

TEST_F(CameraManagerSetup, TheClientHooksFollowTheCutSceneCamera) {
  Initialize();
  struct Record {
    int begun = 0, restored = 0;
  } record;
  TCameraClientHooks hooks;
  hooks.user = &record;
  hooks.beginCutSceneInput = [](void* user) { ++static_cast<Record*>(user)->begun; };
  hooks.restoreInputControl = [](void* user) { ++static_cast<Record*>(user)->restored; };
  Manager().SetClientHooks(hooks);
  // A cut-scene must also start and end without a character to place.
  Manager().EnterCutScene(nullptr);
  EXPECT_EQ(1, record.begun);
  EXPECT_EQ(0, record.restored);
  Manager().LeaveCutScene();
  EXPECT_EQ(1, record.restored);
  TCameraSequenceRequest quiet;
  // Activate and Deactivate of the sequence camera call the input hooks only with this flag set,
  // so the count from the cut-scene must stay at 1.
  quiet.inputControl = 0;
  Manager().StartSequence(quiet);
  Manager().EndSequence();
  EXPECT_EQ(1, record.begun) << "a sequence without the input-control flag leaves the input alone";
}

TEST_F(CameraManagerSetup, AThousandFramesAllocateNothing) {
  Initialize();
  AddBox({40.0f, 0.0f, 40.0f}, {60.0f, 10.0f, 41.0f});  // the camera collides behind the focus
  RaiseGround(48.0f, 48.0f, 60.0f, 60.0f, 1.0f);
  // Two frames run before the counting starts, so allocations made only once at the beginning are
  // not held against the steady state.
  Run({50.0f, 0.0f, 45.0f}, 2);
  EXPECT_EQ(0, testsupport::CountNewCalls([&] {
              for (int i = 0; i < 1000; ++i) {
                // The focus goes round a circle of 3 m radius by 0.01 rad per frame, a little over
                // one and a half turns in 1000 frames. The distance to the wall thus keeps
                // changing, and the collision step does varied work while the calls are counted.
                const float a = static_cast<float>(i) * 0.01f;
                Manager().Update(Frame({50.0f + std::cos(a) * 3.0f, 0.0f, 45.0f + std::sin(a) * 3.0f}));
              }
            }));
}

}  // namespace
