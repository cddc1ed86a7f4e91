// The input control base: sticks, the reset and disable sequence, Enter and
// the chat, the minion selection and its variants, the location rule, the
// senders' conditions and the 2D vector functions.
#include "game/App/Client/tests/InputControlFixture.h"

#include <cmath>

#include "game/Camera/FollowCamera.h"

namespace {

using InputControlBase = InputControlFixture;

// Checks the 2D vector functions on their own, then the shared input control through its public
// calls, without any device. Each control test activates a control on the fixture's client, sets
// up the player image, settings or location, and compares the type ids returned by Sent with the
// expected order. Sent also empties the record, so an empty result means that nothing was
// submitted since the previous call. What a control has already sent and whether its input is
// enabled carry over from step to step, which makes the order of the calls within a test matter.
TEST(InputVectors, DeadZoneRescalesWhatLiesOutsideTheZone) {
  const TEVector2 zoned = Vector2ApplyDeadZone({0.6f, -0.1f}, 0.2f);
  // Worked out per axis: (0.6 - 0.2) / (1 - 0.2) = 0.5, while 0.1 is inside the zone and gives 0.
  EXPECT_FLOAT_EQ(zoned.x, 0.5f);
  EXPECT_EQ(zoned.y, 0.0f);
  EXPECT_FLOAT_EQ(Vector2ApplyDeadZone({-0.6f, 0.2f}, 0.2f).x, -0.5f);
  // The raw length of (1, 1) is about 1.41, more than a full stick.
  EXPECT_FLOAT_EQ(Vector2DeadZonedLength({1.0f, 1.0f}, 0.0f), 1.0f) << "clamped to 1";
  // A zone that leaves no range (a "Stick Dead Zone" of 1 or more from
  // data) gives nothing instead of a division by zero or a sign flip.
  for (float zone : {1.0f, 1.5f}) {
    // The y of 3 lies beyond both zones, so the zero must come from the zone itself and not from
    // the value being too small.
    const TEVector2 none = Vector2ApplyDeadZone({0.9f, 3.0f}, zone);
    EXPECT_EQ(none.x, 0.0f) << zone;
    EXPECT_EQ(none.y, 0.0f) << zone;
  }
  EXPECT_EQ(Vector2DeadZonedLength({5.0f, 5.0f}, 1.0f), 0.0f);
}

TEST(InputVectors, DirectionsTurnToTheCameraHeading) {
  // A camera looking along +x: the stick's +x stays +x.
  TEVector2 out = Vector2RotateToHeading({1.0f, 0.0f, 0.0f}, {2.0f, 0.0f});
  // The input is 2 long and comes out as 1: the result is a pure direction and its length is lost.
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  // Looking along +z the pair turns by 90 degrees.
  out = Vector2RotateToHeading({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f});
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
  // A zero pair has no direction and must stay zero rather than be divided by its length.
  out = Vector2RotateToHeading({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f});
  EXPECT_TRUE(Vector2IsZero(out));
  TEVector2 pair = {3.0f, 4.0f};
  Vector2Normalize(&pair);
  EXPECT_FLOAT_EQ(pair.x, 0.6f);
}

TEST_F(InputControlBase, AStickWhileInputIsDisabledIsStoredAsZero) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  // This stick is set before disabling, the other one afterwards. Together they show that
  // disabling clears stored values and also blocks new ones.
  control->SetStick(1, 0.5f, -0.5f);
  EXPECT_EQ(control->sticks[1].x, 0.5f);
  control->DisableInput();
  control->SetStick(0, 0.7f, 0.7f);
  EXPECT_TRUE(Vector2IsZero(control->sticks[0]));
  EXPECT_TRUE(Vector2IsZero(control->sticks[1])) << "disabling reset the sticks";
  control->EnableInput();
  control->SetStick(0, 0.7f, 0.2f);
  EXPECT_EQ(control->sticks[0].y, 0.2f);
}

TEST_F(InputControlBase, DisablingSendsTheNeutralMoveAndSweepThenEndsSendAndCallBack) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  // Both actions are left open on purpose, because the ends 28 and 30 are sent only for something
  // that was begun.
  control->BeginSendMinions();
  control->BeginCallBack();
  EXPECT_EQ(Sent(), (std::vector<int32_t>{27, 29}));
  control->DisableInput();
  ASSERT_EQ(Sent(), (std::vector<int32_t>{1, 16, 28, 30}));
  const TMoveCommand* move = At<TMoveCommand>(0);
  // The neutral move still carries a unit direction, (1, 0); the strength of 0 is what stops the
  // character.
  EXPECT_EQ(move->direction.x, 1.0f);
  EXPECT_EQ(move->direction.y, 0.0f);
  EXPECT_EQ(move->strength, 0.0f);
  EXPECT_EQ(At<TSweepCommand>(1)->x, 0.0f);
  EXPECT_FALSE(control->IsInputEnabled());
  control->DisableInput();
  EXPECT_TRUE(Sent().empty()) << "nothing outstanding, and the neutral commands are not made again";
  control->SetStick(0, 0.5f, 0.5f);
  // Nothing is drained between here and the check below, so the single pair covers the detaching,
  // the attaching and the disabling together.
  client.SetActiveControl(nullptr);
  client.SetActiveControl(ref.Get());
  control->DisableInput();
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 16})) << "attached again, the control has forgotten what it sent";

  // Switching controls hands the enabled state on.
  TERef other;
  TECreateObject<TInputControl>(other);
  // The new control starts disabled only because the active one was disabled when it was replaced.
  client.SetActiveControl(other.Get());
  EXPECT_FALSE(other.As<TInputControl>()->IsInputEnabled());
  EXPECT_EQ(control->client, nullptr) << "the old control is detached";
}

TEST_F(InputControlBase, EnterWithoutModifiersTogglesTheChatInput) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  control->OnKeyDown(TInputControl::kKeyEnter, 1);  // Shift
  EXPECT_EQ(client.chatToggles, 0);
  control->OnKeyDown(TInputControl::kKeyEnter, 0);
  EXPECT_EQ(client.chatToggles, 1);
  EXPECT_FALSE(client.chatShown) << "outside network games the chat input stays closed";
  control->DisableInput();
  control->OnKeyDown(TInputControl::kKeyEnter, 0);
  EXPECT_EQ(client.chatToggles, 1) << "not while input is disabled";
  control->EnableInput();
  control->OnKeyDown(TInputControl::kKeyQA, 0);
  EXPECT_FALSE(client.qaWindow.IsShown()) << "the QA key does nothing with cheats off";
  SetConsoleScriptsAllowed(true);
  control->OnKeyDown(TInputControl::kKeyQA, 0);
  EXPECT_TRUE(client.qaWindow.IsShown());
  client.qaWindow.Hide();
  // Puts the switch back, since the check with cheats off above relies on it and it is not part of
  // the fixture.
  SetConsoleScriptsAllowed(false);
}

TEST_F(InputControlBase, TheSameKindAgainCyclesTheVariantWithSmartSelectionOff) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  // Starting from -1 makes the first step land on variant 0; the fourth step wraps from 2 back to
  // 0.
  control->selectionVariant = -1;
  std::vector<int32_t> variants;
  for (int32_t i = 0; i < 4; ++i) {
    control->NextSelectionVariant(1);
    variants.push_back(control->selectionVariant);
  }
  EXPECT_EQ(variants, (std::vector<int32_t>{0, 1, 2, 0}));

  // Smart: only variants with minions, when the kind has both.
  settings.smartEnhancedSelection = true;
  // In livingCounts the first index is the kind's position and the second the variant, so kind 1
  // now has two minions in variant 1 and none in variant 2.
  image->livingCounts[0][1] = 2;
  image->livingCounts[0][2] = 0;
  // Starts at 1 so that falling back to 0 is visible as a change.
  control->selectionVariant = 1;
  control->NextSelectionVariant(1);
  EXPECT_EQ(control->selectionVariant, 0) << "without both mounted and unmounted minions";
  // With both variants filled, the smart cycle is the full one again: 0, 1, 2, 0.
  image->livingCounts[0][2] = 3;
  control->NextSelectionVariant(1);
  EXPECT_EQ(control->selectionVariant, 1);
  control->NextSelectionVariant(1);
  EXPECT_EQ(control->selectionVariant, 2);
  control->NextSelectionVariant(1);
  EXPECT_EQ(control->selectionVariant, 0);
}

TEST_F(InputControlBase, SelectionSendsAndShowsUnlessTheLocationOrTheImageForbidsIt) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  // The three arguments arrive in the command in the same order, and the minion window takes over
  // kind and variant.
  control->SelectMinions(2, 1, 2);
  ASSERT_EQ(Sent(), (std::vector<int32_t>{20}));
  const TMinionSelectCommand* select = At<TMinionSelectCommand>(0);
  EXPECT_EQ(select->values[0], 2);
  EXPECT_EQ(select->values[1], 1);
  EXPECT_EQ(select->values[2], 2);
  EXPECT_EQ(client.minionWindow.GetSelectedType(), 1);
  EXPECT_EQ(client.minionWindow.GetSelectedVariant(), 2);

  control->SelectMinions(2, 4, 0);
  EXPECT_TRUE(Sent().empty()) << "green is not available";
  // These locations refuse a single kind and the all-kinds selection alike, so both are tried
  // before the list is checked.
  for (int32_t kind : {1, 5, 6}) {
    client.locationKind = kind;
    control->SelectMinions(2, 1, 0);
    control->SelectMinions(2, TInputControl::kKindAll, 0);
    EXPECT_TRUE(Sent().empty()) << "location kind " << kind;
  }
  client.locationKind = 2;
  control->SelectMinions(2, TInputControl::kKindAll, 0);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{20}));

  // Stepping forward from brown to the next kind with minions.
  image->kindAvailable[2] = 1;
  // The target needs both marks: kind 4 is made available and given a living minion at index 2.
  image->livingCounts[0][0] = 1;
  image->livingCounts[2][0] = 1;
  control->selectedKind = 1;
  control->selectionVariant = 0;
  // A first argument of 1 steps on from the selected kind, where 2 in the calls above takes the
  // kind as given. The step leads from 1 to 4.
  control->SelectMinions(1, 1, 0);
  Sent();
  EXPECT_EQ(At<TMinionSelectCommand>(0)->values[1], 4);
}

TEST_F(InputControlBase, SendersKeepTheirConditions) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  image->avatarId = -1;
  control->SendSkill();
  // The avatar id is still -1 here, but the two send calls are stopped by the absent character.
  client.controlledCharacter.ReleaseRef();
  control->BeginSendMinions();
  control->EndSendMinions();
  EXPECT_TRUE(Sent().empty()) << "no skill without an avatar, no send without the character";
  // Ending a call-back that was never begun sends nothing, so only the first begin shows up in the
  // list.
  control->EndCallBack();
  control->BeginCallBack();
  control->BeginCallBack();
  EXPECT_EQ(Sent(), (std::vector<int32_t>{29})) << "one call-back at a time";
  // Deactivating the client cuts off every sender at once, whatever the state of the control.
  client.Deactivate();
  control->SendLockTarget(0);
  control->SendSpinAttack();
  EXPECT_TRUE(Sent().empty()) << "nothing reaches the simulation while the client is inactive";
}

TEST_F(InputControlBase, AimFeedbackTurnsTheFollowCameraTowardsTheAimPointWhileAiming) {
  TERef ref;
  TInputControl* control = Activate<TInputControl>(ref);
  TFollowCamera* follow = cameras.GetFollowCamera();
  image->aiming = 1;
  image->aimPoint = {4.0f, 0.0f, 9.0f};
  // The arguments are the current time and the stick's strength; the time becomes the start of
  // aiming.
  control->UpdateAimFeedback(5000, 0.5f);
  EXPECT_EQ(follow->requestedMode, TFollowCamera::kTurnTowardPoint);
  EXPECT_EQ(follow->turnPoint.z, 9.0f);
  EXPECT_EQ(control->aimStartTime, 5000);
  EXPECT_EQ(control->aimSoundPlaying, 1);
  control->UpdateAimFeedback(6000, 0.5f);
  EXPECT_EQ(control->aimStartTime, 5000) << "the start is kept while aiming goes on";
  // The start is dropped although the image still says aiming, so the strength alone is enough to
  // end it.
  control->UpdateAimFeedback(7000, 0.0f);
  EXPECT_EQ(control->aimStartTime, 0) << "no strength: the start goes";
  image->aiming = 0;
  control->UpdateAimFeedback(8000, 0.5f);
  EXPECT_EQ(control->aimSoundPlaying, 0);
  image->busy = 1;
  image->aiming = 1;
  // Aiming and strength are both given again, which leaves the busy flag as the only thing that
  // can keep the start at 0.
  control->UpdateAimFeedback(9000, 0.5f);
  EXPECT_EQ(control->aimStartTime, 0) << "nothing while the player is busy";
}

}  // namespace
