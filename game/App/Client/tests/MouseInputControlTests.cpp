// The keyboard-and-mouse control: the binding table and its bounds, send
// and recall taps and holds, the sweep mode, the two-sided key combinations,
// the selection countdown, aiming keys and what attaching and detaching do
// to the cameras.
#include "game/App/Client/tests/InputControlFixture.h"

#include "game/App/Client/MouseInputControl.h"
#include "game/Camera/ManualCameras.h"
#include "input/InputDevice.h"

namespace {

// Drives a TMouseInputControl with raw key and button events and checks the command numbers it
// sends. Input goes straight to the control's handlers, while Frame moves simulated time on, which
// is what lets tap and hold timers and the selection countdown run. Sent() hands over the numbers
// gathered since its last call, so a call whose result is ignored just clears earlier commands.
// At<T>(i) then reads the fields of the commands that the latest Sent() took, so it has to follow
// that call.
class MouseControl : public InputControlFixture {
 protected:
  void SetUp() override {
    InputControlFixture::SetUp();
    control = Activate<TMouseInputControl>(ref);
    control->mouse = &mouse;
    Sent();  // the device type and trigger strafe of attaching
  }
  void Frame(int64_t elapsed) {
    now += elapsed;
    TKZClientFrameRecord record;
    record.simulatedTime = now;
    record.frameDuration = elapsed;
    // Only what this update submits is filtered; commands queued earlier by key handlers stay. The
    // loop walks from the end, so an erase never shifts an index still to be visited.
    const size_t before = players.submitted.size();
    client.Update(record);
    // The frame's continuous commands are looked at by their own tests.
    for (size_t i = players.submitted.size(); i-- > before;)
      if (static_cast<TKZClientCommand*>(players.submitted[i].Get())->flags & 0x2)
        players.submitted.erase(players.submitted.begin() + static_cast<std::ptrdiff_t>(i));
  }

  TIMouse mouse;
  TERef ref;
  TMouseInputControl* control = nullptr;
  // In microseconds: Frame(100000) is a tenth of a second.
  int64_t now = 1000000;
};

TEST_F(MouseControl, ASendTapBeginsAtReleaseAndEndsNextUpdateAndAHoldBeginsWhenTheTimerRunsOut) {
  control->OnButtonDown(kCodeMouseButton1);
  Frame(100000);
  EXPECT_TRUE(Sent().empty());
  control->OnButtonUp(kCodeMouseButton1);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{27})) << "a tap: begin at release";
  Frame(16000);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{28})) << "and the end at the next update";

  // 150000 is still below the 0.2 s limit; the next 60000 bring the hold to 210000 and past it, so
  // the begin comes while the button is down.
  control->OnButtonDown(kCodeMouseButton1);
  Frame(150000);
  EXPECT_TRUE(Sent().empty());
  Frame(60000);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{27})) << "held past 0.2 s";
  Frame(500000);
  EXPECT_TRUE(Sent().empty());
  // The begin went out during the hold, so the release sends the end at once, with no update
  // between.
  control->OnButtonUp(kCodeMouseButton1);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{28}));
}

TEST_F(MouseControl, SendWithinTheRecallTapEntersTheSweepWithoutBeginning) {
  control->OnButtonDown(kCodeMouseButton1 + 1);  // recall
  Frame(50000);
  control->OnButtonDown(kCodeMouseButton1);  // send
  EXPECT_EQ(control->mouseMode, TMouseInputControl::kMouseSweep);
  // Longer than the 0.2 s hold, so a begin still pending for either button would show up here.
  Frame(300000);
  EXPECT_TRUE(Sent().empty()) << "neither begin command";
  EXPECT_EQ(control->sweepDirection.x, 0.0f) << "the sweep starts straight ahead";
  EXPECT_LT(control->sweepDirection.y, 0.0f);
  // Recall is still down: letting go of send alone is enough to leave the sweep.
  control->OnButtonUp(kCodeMouseButton1);
  EXPECT_EQ(control->mouseMode, TMouseInputControl::kMouseLook);
}

TEST_F(MouseControl, LeftAndRightTogetherSpinWithActionAndCastAHaloWithCast) {
  control->OnKeyDown(' ', 0);  // action
  Sent();
  control->OnKeyDown('A', 0);
  control->OnKeyDown('D', 0);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{137}));
  // 'A' stays down from here on, so pressing 'D' again completes the pair, this time with cast
  // held instead of action.
  control->OnKeyUp(' ', 0);
  control->OnKeyUp('D', 0);
  control->OnKeyDown(164, 0);  // cast
  EXPECT_EQ(Sent(), (std::vector<int32_t>{3}));
  control->OnKeyDown('D', 0);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{49}));
}

TEST_F(MouseControl, BrownTwiceWithinTheResetDelayCyclesTheVariantAndAfterItStartsAtZero) {
  // No frame runs between the two presses, so the countdown cannot expire and the second press
  // moves from variant 0 to 1.
  control->OnKeyDown('1', 0);
  control->OnKeyDown('1', 0);
  Sent();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(At<TMinionSelectCommand>(0)->values[2], 0);
  EXPECT_EQ(At<TMinionSelectCommand>(1)->values[2], 1);
  Frame(1000000);
  EXPECT_EQ(control->selectionVariant, 0) << "the countdown ran out";
  control->OnKeyDown('1', 0);
  Sent();
  EXPECT_EQ(At<TMinionSelectCommand>(0)->values[2], 0);
}

TEST_F(MouseControl, InAimingModeWithoutALockTheSideKeysSelectTheAimTarget) {
  image->controlMode = 2;
  Frame(16000);
  Sent();
  control->OnKeyDown('A', 0);
  ASSERT_EQ(Sent(), (std::vector<int32_t>{139}));
  EXPECT_EQ(At<TAimSelectCommand>(0)->targetKind, 1);
  // The key was used up by the selection: it does not count as a held movement key.
  EXPECT_EQ(control->left, 0);
  control->OnKeyDown(160, 0);  // lock
  Sent();
  // With the lock key held the same kind of key is movement again, so it sets right and sends no
  // selection.
  control->OnKeyDown('D', 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(control->right, 1);
}

TEST_F(MouseControl, KeysAndCodesOutsideTheTableAreUnbound) {
  EXPECT_EQ(control->ActionOfKey('W'), 1);
  EXPECT_EQ(control->ActionOfCode(kCodeMouseButton1), 29);
  for (int32_t key : {255, 300, 65534, -1}) EXPECT_EQ(control->ActionOfKey(key), -1) << key;
  for (int32_t code : {281, 290, -5}) EXPECT_EQ(control->ActionOfCode(code), -1) << code;
  // The handlers must ignore unbound input too, not just the lookups.
  control->OnKeyDown(300, 0);
  control->OnButtonDown(290);
  control->OnKeyUp(65534, 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MouseControl, DetachingRestoresTheManualCameraAndTheRailMode) {
  TManualCamera* manual = cameras.GetManualCamera();
  EXPECT_EQ(manual->followRate, 10.0f);
  EXPECT_FALSE(cameras.IsRailAllowed());
  // Detaching has to undo what attaching changed, or the next control would inherit the faster
  // follow rate and the blocked rail.
  client.SetActiveControl(nullptr);
  EXPECT_EQ(manual->followRate, 5.0f);
  EXPECT_TRUE(cameras.IsRailAllowed());
  EXPECT_EQ(Sent(), (std::vector<int32_t>{31, 32, 1, 16}));
  EXPECT_EQ(At<TInputDeviceTypeCommand>(0)->deviceType, 1) << "back to the pad";
}

// Forward walks along the camera's view, right along its screen right, for
// any heading of the (right-handed) output camera.
TEST_F(MouseControl, KeysMoveAlongTheCameraHeadingAndReleasingAllSendsTheNeutralMove) {
  // The expected pair is world x and z. Forward is the view with its height dropped and scaled to
  // length 1: (-1, -1, -1) gives (-1, -1) / 1.41421 = -0.70710677 each. Right is (-z, x) of that,
  // so a view along +z gives (-1, 0) for 'D'.
  struct Case {
    TEVector3 view;
    int32_t key;
    TEVector2 expected;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f}, 'W', {1.0f, 0.0f}},   {{1.0f, 0.0f, 0.0f}, 'S', {-1.0f, 0.0f}},
      {{1.0f, 0.0f, 0.0f}, 'D', {0.0f, 1.0f}},   {{1.0f, 0.0f, 0.0f}, 'A', {0.0f, -1.0f}},
      {{0.0f, -0.5f, 1.0f}, 'W', {0.0f, 1.0f}},  {{0.0f, -0.5f, 1.0f}, 'D', {-1.0f, 0.0f}},
      {{-1.0f, -1.0f, -1.0f}, 'W', {-0.70710677f, -0.70710677f}},
  };
  TMainCamera* camera = cameras.GetOutputCamera();
  ASSERT_NE(camera, nullptr);
  for (const Case& one : cases) {
    camera->SetDirection(one.view, {0.0f, 1.0f, 0.0f});
    control->OnKeyDown(one.key, 0);
    // Called directly because Frame throws away the commands flagged 0x2.
    control->SendContinuousCommands();
    Sent();
    // Released before the next case, so two keys never combine; the checks below read the command
    // already taken.
    control->OnKeyUp(one.key, 0);
    EXPECT_NEAR(At<TMoveCommand>(0)->direction.x, one.expected.x, 1e-5f) << static_cast<char>(one.key);
    EXPECT_NEAR(At<TMoveCommand>(0)->direction.y, one.expected.y, 1e-5f) << static_cast<char>(one.key);
    EXPECT_EQ(At<TMoveCommand>(0)->strength, 1.0f);
  }
  control->OnKeyDown('W', 0);
  control->SendContinuousCommands();
  Sent();
  control->OnKeyUp('W', 0);
  // With no key left down a move is still sent, with strength 0.
  control->SendContinuousCommands();
  Sent();
  EXPECT_EQ(At<TMoveCommand>(0)->strength, 0.0f);
}

}  // namespace
