// The pad control: the button tables of the three modes, the menu, the two
// timed combinations, the camera step, the continuous commands by mode and
// the reset that releases every held button.
#include "game/App/Client/tests/InputControlFixture.h"

#include <cmath>

#include "game/App/Client/GamepadInputControl.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "input/InputDevice.h"

namespace {

// Drives the pad control with raw button codes and stick values and checks the commands that reach
// the recording player. The fixture attaches the control to an active client and gives it a pad.
// Tap is a press and a release, while Frame advances the clock and runs one client update. Sent
// drains the recorded commands and returns their type ids, and At then reads from that drained
// batch, so a test has to call Sent before At.
class TestPad : public TGamepad {
 public:
  int32_t GetPadKind() const override { return 1; }
};

class GamepadControl : public InputControlFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because Activate needs the bound, active client and the settings
    // it prepares.
    InputControlFixture::SetUp();
    control = Activate<TGamepadInputControl>(ref);
    control->pad = &pad;
  }
  // One frame of the client: the control's update, then its continuous
  // commands.
  void Frame(int64_t elapsed) {
    now += elapsed;
    TKZClientFrameRecord record;
    record.simulatedTime = now;
    record.frameDuration = elapsed;
    // Marks where this frame's commands begin, so that anything submitted earlier, such as by a
    // button press, survives the filter below.
    const size_t before = players.submitted.size();
    client.Update(record);
    // The frame's continuous commands are looked at by their own tests.
    for (size_t i = players.submitted.size(); i-- > before;)
      if (static_cast<TKZClientCommand*>(players.submitted[i].Get())->flags & 0x2)
        players.submitted.erase(players.submitted.begin() + static_cast<std::ptrdiff_t>(i));
  }
  void Tap(int32_t code) {
    control->OnButtonDown(code);
    control->OnButtonUp(code);
  }

  TestPad pad;
  TERef ref;
  TGamepadInputControl* control = nullptr;
  // The clock counts in microseconds, so a frame of 16000 is 16 ms.
  int64_t now = 1000000;
};

TEST_F(GamepadControl, AThenXWithinTheWindowIsASpinAttackAndXLaterASkill) {
  Tap(kCodePadA);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(At<TActionCommand>(0)->option, 0);
  EXPECT_EQ(At<TActionCommand>(1)->option, 1) << "the release";
  // One microsecond decides: a gap of 200999 after the tap still combines, while the 201000
  // further down does not.
  Frame(200999);
  control->OnButtonDown(kCodePadX);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{137})) << "a spin attack and no skill";
  control->OnButtonUp(kCodePadX);
  // Throws away whatever the release submitted, so the next list shows the second press of X
  // alone.
  Sent();
  control->OnButtonDown(kCodePadX);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{3})) << "the timer stopped: a skill";
  control->OnButtonUp(kCodePadX);
  // A new tap of A opens the window again, since the spin attack had used up the first one.
  Tap(kCodePadA);
  Sent();
  Frame(201000);
  control->OnButtonDown(kCodePadX);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{3})) << "too late for the combination";
}

TEST_F(GamepadControl, TheActionFollowsTheLeftStickTurnedToTheCamera) {
  control->SetStick(0, 0.0f, 1.0f);
  control->OnButtonDown(kCodePadA);
  Sent();
  // The expectation is worked out from the control's own view side, so the test holds for whatever
  // direction the camera has.
  const TEVector2 expected = Vector2RotateToHeading(control->GetViewSide(), {0.0f, 1.0f});
  EXPECT_FLOAT_EQ(At<TActionCommand>(0)->valueA, expected.x);
  EXPECT_FLOAT_EQ(At<TActionCommand>(0)->valueB, expected.y);
  control->SetStick(0, 0.4f, 0.0f);  // inside the action's zone of 0.5
  control->OnButtonDown(kCodePadA);
  Sent();
  EXPECT_EQ(At<TActionCommand>(0)->valueA, 0.0f);
}

TEST_F(GamepadControl, TheMenuChoosesKindsAndCyclesVariantsAndReleasingWithoutAChoiceSelectsAll) {
  // The image's arrays go by position while commands carry kind values: index 2 here belongs to
  // the kind sent as 4.
  image->kindAvailable[2] = 1;  // green
  control->OnButtonDown(kCodePadRightShoulder);
  EXPECT_TRUE(client.consoleActions.menuOpen);
  control->OnButtonUp(kCodePadRightShoulder);
  ASSERT_EQ(Sent(), (std::vector<int32_t>{20}));
  // With no choice made, closing the menu sends 0xFFFF as the kind and 0 as the variant.
  EXPECT_EQ(At<TMinionSelectCommand>(0)->values[1], 0xFFFF);
  EXPECT_EQ(At<TMinionSelectCommand>(0)->values[2], 0);
  EXPECT_FALSE(client.consoleActions.menuOpen);

  control->OnButtonDown(kCodePadRightShoulder);
  std::vector<int32_t> variants;
  // The first tap picks kind 4 with variant 0 and the next two step on to 1 and 2. Sent runs
  // inside the loop because At sees only the batch drained last.
  for (int32_t i = 0; i < 3; ++i) {
    Tap(kCodePadA);
    Sent();
    ASSERT_NE(At<TMinionSelectCommand>(0), nullptr);
    EXPECT_EQ(At<TMinionSelectCommand>(0)->values[1], 4);
    variants.push_back(At<TMinionSelectCommand>(0)->values[2]);
  }
  EXPECT_EQ(variants, (std::vector<int32_t>{0, 1, 2}));
  Tap(kCodePadB);  // red is not available: nothing sent
  control->OnButtonUp(kCodePadRightShoulder);
  EXPECT_TRUE(Sent().empty()) << "a kind was chosen: no select-all";
}

TEST_F(GamepadControl, TheLeftShoulderTapFacesTheCameraAndItsHoldIsTheManualCamera) {
  // The length of 2 is deliberate input for the normalising: the forced direction must come out as
  // 1.
  image->characterFacing = {0.0f, 2.0f};
  TFollowCamera* follow = cameras.GetFollowCamera();
  Frame(16000);
  control->OnButtonDown(kCodePadLeftShoulder);
  // 100000 is under the 0.2 s limit, so the release counts as a tap.
  Frame(100000);
  control->OnButtonUp(kCodePadLeftShoulder);
  EXPECT_TRUE(follow->forcedPending);
  EXPECT_EQ(follow->forcedDirection.y, 1.0f) << "the facing, normalised";
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(follow));

  // Cleared by hand, since otherwise the flag left by the tap would hide whether the hold sets it
  // too.
  follow->forcedPending = 0;
  control->OnButtonDown(kCodePadLeftShoulder);
  Frame(150000);
  EXPECT_EQ(control->manualHeld, 0);
  // The frames add up: 150000 is still short of the limit, 210000 is past it.
  Frame(60000);
  EXPECT_EQ(control->manualHeld, 1) << "held past 0.2 s";
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetManualCamera()));
  control->OnButtonUp(kCodePadLeftShoulder);
  EXPECT_FALSE(follow->forcedPending) << "a hold is no tap";
  // The return to the follow camera is checked after one more frame, not directly on the release.
  Frame(16000);
  EXPECT_EQ(control->manualHeld, 0);
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(follow));

  // The right shoulder while the left is down consumes the camera button.
  control->OnButtonDown(kCodePadLeftShoulder);
  control->OnButtonDown(kCodePadRightShoulder);
  // No frame has passed since the press, so without the right shoulder in between this release
  // would have been a tap.
  control->OnButtonUp(kCodePadLeftShoulder);
  EXPECT_FALSE(follow->forcedPending);
}

TEST_F(GamepadControl, ContinuousCommandsByMode) {
  // The strength follows from (0.6 - 0.2) / (1 - 0.2) = 0.5.
  control->SetStick(0, 0.6f, 0.0f);
  control->SetStick(1, 0.0f, 0.9f);
  control->SendContinuousCommands();
  ASSERT_EQ(Sent(), (std::vector<int32_t>{1, 16}));
  EXPECT_FLOAT_EQ(At<TMoveCommand>(0)->strength, 0.5f) << "the dead-zoned length with the zone 0.2";
  // Only the ground-plane parts x and z of the view side count, brought to length 1.
  const TEVector3 side = control->GetViewSide();
  const float length = std::sqrt(side.x * side.x + side.z * side.z);
  EXPECT_FLOAT_EQ(At<TMoveCommand>(0)->direction.x, side.x / length) << "the stick's right: the camera's right";
  EXPECT_FLOAT_EQ(At<TMoveCommand>(0)->direction.y, side.z / length);
  control->SetStick(1, 0.0f, 0.0f);
  // 0.1 lies inside the zone of 0.2, so the move goes out neutral: strength 0 with the direction
  // (1, 0).
  control->SetStick(0, 0.1f, 0.0f);
  control->SendContinuousCommands();
  Sent();
  EXPECT_EQ(At<TMoveCommand>(0)->strength, 0.0f);
  EXPECT_EQ(At<TMoveCommand>(0)->direction.x, 1.0f);

  image->controlMode = 1;
  // A frame has to pass after the mode is changed. The helper drops that frame's own continuous
  // commands, so the list below holds only the direct call's.
  Frame(16000);
  pad.LeftTrigger().value = 0.8f;
  // With both triggers pulled the right one wins, although the left has the larger value: y is -1
  // and the strength 0.5.
  pad.RightTrigger().value = 0.5f;
  control->SendContinuousCommands();
  ASSERT_EQ(Sent(), (std::vector<int32_t>{43})) << "the rotation and the sweep went with the frame, unchanged";
  EXPECT_EQ(At<TMachineMoveCommand>(0)->direction.y, -1.0f);
  EXPECT_EQ(At<TMachineMoveCommand>(0)->strength, 0.5f);
  pad.RightTrigger().value = 0.0f;
  control->SendContinuousCommands();
  Sent();
  EXPECT_EQ(At<TMachineMoveCommand>(0)->direction.y, 1.0f);
  EXPECT_EQ(At<TMachineMoveCommand>(0)->strength, 0.8f);

  image->controlMode = 2;
  Frame(16000);
  // The vertical part 0.9 outweighs the sideways 0.3 and becomes the strength. In the next case
  // 0.8 sideways outweighs 0.5, so the strength is 0 and the value carries the turn.
  control->SetStick(0, 0.3f, -0.9f);
  control->SendContinuousCommands();
  ASSERT_EQ(Sent(), (std::vector<int32_t>{138}));
  EXPECT_EQ(At<TAimCommand>(0)->aim.y, -0.9f);
  EXPECT_EQ(At<TAimCommand>(0)->strength, 0.9f);
  control->SetStick(0, -0.8f, 0.5f);
  control->SendContinuousCommands();
  Sent();
  EXPECT_EQ(At<TAimCommand>(0)->strength, 0.0f);
  EXPECT_EQ(At<TAimCommand>(0)->value, -0.8f) << "sideways the stick turns";
}

TEST_F(GamepadControl, EachClientFrameSendsTheContinuousCommandsAfterTheUpdate) {
  control->SetStick(0, 1.0f, 0.0f);
  control->OnButtonDown(kCodePadRightTrigger);
  Sent();
  // The record is built here because Frame would remove the very commands this test is about.
  TKZClientFrameRecord record;
  record.simulatedTime = now + 16000;
  record.frameDuration = 16000;
  client.Update(record);
  ASSERT_EQ(Sent(), (std::vector<int32_t>{1, 16}));
  EXPECT_EQ(At<TMoveCommand>(0)->strength, 1.0f);
  client.SetActiveControl(nullptr);
  client.Update(record);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 28})) << "only the detaching reset, its sweep unchanged";
}

TEST_F(GamepadControl, DisablingWithTheSendTriggerHeldEndsTheSendOnce) {
  control->OnButtonDown(kCodePadRightTrigger);
  control->OnButtonDown(kCodePadLeftTrigger);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{27, 15}));
  control->DisableInput();
  // Kept in a variable, since a second call to Sent would find the list already drained.
  const std::vector<int32_t> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 28), 1);
  EXPECT_EQ(sent, (std::vector<int32_t>{1, 16, 28, 15})) << "the neutral move and sweep, the end, the lock ended";
  EXPECT_EQ(At<TLockTargetCommand>(3)->mode, 3);
  EXPECT_TRUE(control->heldButtons.empty());
  EXPECT_FALSE(pad.IsRumbleEnabled());
  control->OnButtonDown(kCodePadRightTrigger);
  EXPECT_TRUE(Sent().empty()) << "buttons are ignored while input is disabled";
  control->EnableInput();
  EXPECT_TRUE(pad.IsRumbleEnabled());
}

TEST_F(GamepadControl, CameraFocusLooksAheadOfTheCharacterUntilReleased) {
  TFollowCamera* follow = cameras.GetFollowCamera();
  image->characterPosition = {1.0f, 2.0f, 3.0f};
  image->characterFacing = {0.0f, 1.0f};
  control->FocusCameraOnGroup(-1);
  EXPECT_TRUE(follow->forcedPending) << "-1 faces along the character";
  Frame(16000);
  EXPECT_EQ(follow->requestedMode, TFollowCamera::kLookAtPoint);
  // The character's z of 3 plus 100 along its facing (0, 1) gives 103.
  EXPECT_EQ(follow->lookAtPoint.z, 103.0f) << "100 ahead of the character";
  client.SetActiveControl(nullptr);
  EXPECT_EQ(follow->requestedMode, TFollowCamera::kFollow) << "detaching releases the focus";
  // A released focus leaves a point that is not finite, so code reading it must not take it for a
  // position.
  EXPECT_FALSE(std::isfinite(follow->lookAtPoint.x));
}

TEST_F(GamepadControl, RumbleGoesToBothChannelsWhenThePadAllowsIt) {
  control->Rumble(0.25f, 0.75f, 1.0f);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(0), 0.25f);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(1), 0.75f);
  pad.SetRumbleEnabled(false);
  control->Rumble(1.0f, 1.0f, 1.0f);
  // The one entry is from the first call; the call made with rumble switched off added none.
  EXPECT_EQ(pad.RumbleEntries(0).size(), 1u);
}

}  // namespace
