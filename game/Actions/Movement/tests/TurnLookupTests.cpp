// The turn action a character looks up for an angle: same way round, the
// closest angle, no near-zero turns.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Resources/CharacterActions.h"

namespace {

class TurnLookup : public actiontest::ActionWorld {};

TEST_F(TurnLookup, SameWayRoundClosestAngleAndNoNearZeroTurn) {
  const float angles[] = {0.000005f, 1.5f, -0.7f, 0.8f, 0.8f, -1.6f};
  TCTurnAR* turns[6] = {};
  TCharacterE* c = Character();  // the kind resolved: its default set exists
  for (int i = 0; i < 6; ++i) {
    turns[i] = AddAction<TCTurnAR>(TCTurnAR::kClassId);
    ASSERT_NE(turns[i], nullptr);
    turns[i]->actionId = 20 + i;
    InDefaultSet(turns[i]);
  }
  // Resolving computes the angles from the (absent) animations: set after.
  for (int i = 0; i < 6; ++i) turns[i]->turnAngle = angles[i];
  const struct {
    float wanted;
    int index;  // -1 none
  } cases[] = {
      {1.0f, 3},        // 0.8 is closer than 1.5; the first of two equals
      {2.0f, 1},
      {0.1f, 3},        // the near-zero turn is skipped
      {-0.1f, 2},       // never one the other way
      {-3.0f, 5},
      {0.0f, 2},        // no sign to contradict: the smallest turn either way
  };
  for (const auto& c2 : cases) {
    TCTurnAR* found = c->FindTurnActionForAngle(c2.wanted);
    EXPECT_EQ(found, c2.index < 0 ? nullptr : turns[c2.index]) << c2.wanted;
  }
}

TEST_F(TurnLookup, NoTurnActionsGiveNone) {
  EXPECT_EQ(Character()->FindTurnActionForAngle(1.0f), nullptr);
}

// A 90-degree turn with a 45-degree turn animation plays it at half speed
// on track 1; one played in at most two ticks faces at once.
TEST_F(TurnLookup, TheTurnAnimationPlaysAtTheRatiosSpeedOrFacesAtOnce) {
  TCharacterE* c = Character();
  TCTurnAR* turn = AddAction<TCTurnAR>(TCTurnAR::kClassId);
  turn->actionId = 30;
  turn->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  turn->animation.AttachAnimation(turn, &resources);
  InDefaultSet(turn);
  Tick();
  turn->turnAngle = 0.7853982f;
  EXPECT_EQ(c->StartTurnAnimation(1.5707964f), 0);
  EXPECT_FLOAT_EQ(c->turnAnimation.ratio, 2.0f);
  TRETrackAM* track = c->turnAnimation.track.As<TRETrackAM>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track, c->GetMixer()->GetTrack(1));
  EXPECT_FLOAT_EQ(track->GetSpeed(), 0.5f) << "half speed";
  EXPECT_TRUE(track->motionEnabled) << "its root motion turns the character";
  EXPECT_EQ(c->GetMixer()->motionState, TCharacterMixer::kMotionOverride);
  EXPECT_EQ(c->turnAnimation.timer, 2.0f);
  c->ReleaseTurnAnimationTrack();
  EXPECT_EQ(c->turnAnimation.track.Get(), nullptr);

  // Forty times as fast: 50,000 us, within two ticks of 33,333.
  turn->animation.SetSpeed(40.0f);
  c->motion.headingX = 1.0f;
  c->motion.headingZ = 0.0f;
  EXPECT_EQ(c->StartTurnAnimation(1.5707964f), -1);
  EXPECT_EQ(c->turnAnimation.track.Get(), nullptr);
  EXPECT_EQ(c->StartTurnAnimation(-1.0f), -1) << "no turn the other way";
  turn->animation.DetachAnimation();
}

TEST(TurnDone, ExactlyTheThresholdCountsAsNotTurned) {
  const struct {
    float angle;
    bool hasPath;
    bool done;
  } cases[] = {
      {0.02f, false, false}, {0.0199f, false, true}, {-0.02f, false, false},
      {0.5f, true, false},   {0.4999f, true, true},  {0.02f, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TCharacterE::IsTurnDone(c.angle, c.hasPath), c.done) << c.angle << " " << c.hasPath;
}

TEST(TurnDone, TheTurnAnimationRestartsOnlyWhenItNoLongerFits) {
  const float quarter = 0.78539816f;
  const struct {
    bool held;
    float rotation, storedRatio, angle, timer;
    bool restart;
  } cases[] = {
      {false, 0.8f, 1.0f, 0.8f, 1.0f, true},        // nothing held
      {true, 0.000005f, 1.0f, 0.8f, 1.0f, true},    // a track that does not rotate
      {true, 0.8f, 1.0f, 0.8f, 1.0f, false},        // the ratio still fits
      {true, 0.1f, 1.0f, quarter, 1.0f, true},      // off ratio at exactly pi/4
      {true, 0.1f, 1.0f, 0.3f, 1.0f, false},        // off ratio, small angle, time left
      {true, 0.1f, 1.0f, 0.3f, 0.0f, true},         // ... once the timer ran out
      {true, 1.0f, 1.0f, 0.49f, 1.0f, false},       // below half, but small and in time
      {true, 1.0f, 1.0f, 0.5f, 0.0f, false},        // exactly half still fits
      {true, 1.0f, 1.0f, 2.0f, 0.0f, false},        // exactly twice still fits
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCharacterE::TurnNeedsRestart(c.held, c.rotation, c.storedRatio, c.angle, c.timer), c.restart)
        << &c - cases;
}

// The animated turn starts the turn animation, turns the facing step by
// step and ends facing the heading.
TEST_F(TurnLookup, TheAnimatedTurnTurnsStepByStepAndEndsFacingTheHeading) {
  TCharacterE* c = Character();
  TCTurnAR* turn = AddAction<TCTurnAR>(TCTurnAR::kClassId);
  turn->actionId = 31;
  turn->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  turn->animation.AttachAnimation(turn, &resources);
  InDefaultSet(turn);
  Tick();
  turn->turnAngle = 0.7853982f;
  c->SetFacingDirection(0.0f, 1.0f);
  c->motion.headingX = 1.0f;
  c->motion.headingZ = 0.0f;
  auto remaining = [&] {
    return std::fabs(std::atan2(c->motion.headingX * c->motion.facingZ - c->motion.headingZ * c->motion.facingX,
                                c->motion.headingX * c->motion.facingX + c->motion.headingZ * c->motion.facingZ));
  };
  const float start = remaining();
  ASSERT_NEAR(start, 1.5707964f, 1e-5f);
  EXPECT_FALSE(c->AnimatedTurnStep(0.033333f, false));
  ASSERT_NE(c->turnAnimation.track.Get(), nullptr) << "the turn animation started";
  float last = remaining();
  bool done = false;
  for (int i = 0; i < 200 && !done; ++i) {
    done = c->AnimatedTurnStep(0.033333f, false);
    EXPECT_LE(remaining(), last + 1e-5f) << "never turns away, step " << i;
    last = remaining();
  }
  EXPECT_TRUE(done);
  EXPECT_LT(remaining(), 1e-4f) << "faces the heading";
  EXPECT_EQ(c->turnAnimation.track.Get(), nullptr);

  // The motion update of a kind with turn actions turns through them
  // instead of facing its heading at once.
  kind()->lacksTurnAction = 0;
  c->SetFacingDirection(0.0f, 1.0f);
  c->motion.mode = kMotionHeading;
  c->motion.headingX = 1.0f;
  c->motion.headingZ = 0.0f;
  UpdateCharacterMotion(c, 33333);
  EXPECT_NE(c->turnAnimation.track.Get(), nullptr);
  EXPECT_GT(remaining(), 1.0f) << "not snapped round";
  // Turning in place ends once the heading is faced.
  c->ReleaseTurnAnimationTrack();
  c->SetFacingDirection(1.0f, 0.0f);
  c->motion.mode = kMotionSkid;
  UpdateCharacterMotion(c, 33333);
  EXPECT_EQ(c->motion.mode, kMotionNone);
  c->SetFacingDirection(0.0f, 1.0f);
  c->motion.mode = kMotionHeading;
  kind()->lacksTurnAction = 1;
  UpdateCharacterMotion(c, 33333);
  EXPECT_LT(remaining(), 1e-4f) << "a kind without them faces at once";
  ResetMotion(c, false);
  c->ReleaseTurnAnimationTrack();
  turn->animation.DetachAnimation();
}

}  // namespace
