// The turn action a character looks up for an angle: same way round, the
// closest angle, no near-zero turns.
#include <gtest/gtest.h>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Core/Character.h"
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

}  // namespace
