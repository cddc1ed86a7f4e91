// The character mixer's track slots and locomotion: reuse of playing tracks,
// the phase rule of a new walk, the lean weights, turning and skidding.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"

using namespace mixertest;

namespace {

// The tests drive a TCharacterMixer through its calls and read back what lies in its track slots:
// which track object, at which speed, with which weight keys. The locomotion tests mostly begin
// with Walk, which fills slot 1 with the primary motion and slot 2 with the lean. Overlays are
// read from slot 3 and hit poses from slot 5. Comparing track pointers before and after a call
// tells reuse from restart, and comparing copied weight keys shows that a slot was left alone.
class CharacterMixerTracks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  void SetUp() override {
    // Six separate resources let a test tell by pointer which animation a slot plays. All have the
    // length 1000000, so a phase converts to local time by the same factor everywhere.
    for (TERef* held : {&walk, &run, &lean, &left, &right, &skid})
      *held = MakeAnimation({{"Head", 0.0f, {}}}, 1000000);
  }

  static TREAnimationResource* A(TERef& held) { return held.As<TREAnimationResource>(); }
  // The fade of the track's last weight key, from its clock.
  static int64_t FadeOf(const TRETrackAM* track) {
    // The result equals the fade length only while the weight clock has not advanced since the
    // keys were written. -1 marks a track without keys, which a real fade cannot be confused with.
    return track->GetWeightKeys().empty() ? -1 : track->GetWeightKeys().back().time - track->GetWeightTime();
  }
  // The track's weight keys as (time, weight) pairs.
  static std::vector<std::pair<int64_t, float>> KeysOf(const TRETrackAM* track) {
    std::vector<std::pair<int64_t, float>> keys;
    // The copy is a snapshot: keys added to the track later do not change it, so it can be
    // compared with a second call after the action under test.
    for (const TREWeightKey& key : track->GetWeightKeys()) keys.emplace_back(key.time, key.weight);
    return keys;
  }
  static bool FadingOut(const TRETrackAM* track) {
    // Only the last key counts, so this is true as soon as a fade to 0 is queued, even while the
    // current weight is still above 0. A null track or one without keys gives false.
    return track && !track->GetWeightKeys().empty() && track->GetWeightKeys().back().weight == 0.0f;
  }
  // Moving with the walk on slot 1 and the lean animation on slot 2.
  void Walk(TCharacterMixer& mixer) {
    // Both animations are set before StartMoving so that the start fills both slots. Their
    // reference speed of 2 enters the speeds computed in later tests.
    mixer.SetMotionAnimation({A(walk), 2.0f});
    mixer.SetSecondaryMotionAnimation({A(lean), 2.0f});
    mixer.StartMoving();
    ASSERT_EQ(mixer.motionState, TCharacterMixer::kMoving);
    ASSERT_NE(mixer.GetTrack(1), nullptr);
    ASSERT_NE(mixer.GetTrack(2), nullptr);
  }

  TERef walk, run, lean, left, right, skid;
};

TEST_F(CharacterMixerTracks, BlendReusesAPlayingTrackAndStartAlwaysStartsANewOne) {
  TCharacterMixer mixer;
  TCTrackBlendParams blend;
  EXPECT_EQ(blend.fade, 100000);
  EXPECT_TRUE(blend.fadeOthers);
  EXPECT_EQ(blend.loopEnd, 1.0f);
  EXPECT_LT(mixer.BlendTrackAnimation(3, blend, nullptr), 0) << "no animation";
  blend.animation = A(walk);
  ASSERT_EQ(mixer.BlendTrackAnimation(3, blend, nullptr), 0);
  TRETrackAM* first = mixer.GetTrack(3);
  EXPECT_EQ(first->GetLayer(), 2);
  // The changed speed shows that a reused track still takes over the new parameters.
  blend.speed = 0.5f;
  ASSERT_EQ(mixer.BlendTrackAnimation(3, blend, nullptr), 0);
  EXPECT_EQ(mixer.GetTrack(3), first) << "the same animation reuses the track";
  EXPECT_EQ(first->GetSpeed(), 0.5f);

  TCTrackStartParams start;
  start.animation = A(walk);
  start.fadeIn = start.fadeOut = 1000;
  ASSERT_EQ(mixer.StartTrackAnimation(3, start, nullptr), 0);
  TRETrackAM* second = mixer.GetTrack(3);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->GetLocalTime(), 0);
  // The animation is the one already playing, so a blend would have kept the track here.
  ASSERT_EQ(mixer.StartTrackAnimation(3, start, nullptr), 0);
  EXPECT_NE(mixer.GetTrack(3), second);
  EXPECT_EQ(mixer.GetTrack(3)->GetLocalTime(), 0);

  // Slots and their empty cases.
  EXPECT_EQ(mixer.GetTrackPhase(4), 0.0f);
  // Slot 3 still holds a track at this point, so the freeze finds one. After the reset the same
  // call returns -1.
  EXPECT_EQ(mixer.FreezeAt(10), 0);
  mixer.ResetTracks();
  EXPECT_EQ(mixer.FreezeAt(10), -1);
  EXPECT_EQ(mixer.UnfreezeAt(10), -1);
  EXPECT_EQ(mixer.PlayOverlayAnimation(nullptr), -1);
  ASSERT_EQ(mixer.PlayHitPose(A(run)), 0);
  EXPECT_EQ(mixer.GetTrack(5)->GetLayer(), 4);
  EXPECT_EQ(mixer.GetTrack(5)->GetSpeed(), 0.0f);
}

TEST_F(CharacterMixerTracks, ANewWalkKeepsTheOldPhaseOnlyInTheMiddleOfTheCycle) {
  struct Case {
    float phase;
    float startPhase;
    // Halfway through the cycle the new walk takes over phase 0.5 and fades over 500000. Near
    // either end, at 0.95 or 0.05, it starts from 0 with the short fade of 100000.
    int64_t fade;
  } cases[] = {{0.5f, 0.5f, 500000}, {0.95f, 0.0f, 100000}, {0.05f, 0.0f, 100000}};
  for (const Case& c : cases) {
    TCharacterMixer mixer;
    Walk(mixer);
    TRETrackAM* old = mixer.GetTrack(1);
    const auto secondaryKeys = KeysOf(mixer.GetTrack(2));
    old->SetLocalTime(static_cast<int64_t>(c.phase * 1000000.0f));
    // The flag is raised by hand so that repeating the same walk has something to clear.
    old->SetFlags(kTrackJumped, 0);
    mixer.SetMotionAnimation({A(walk), 2.0f});
    EXPECT_EQ(mixer.GetTrack(1), old) << "the same walk only clears the end flag";
    EXPECT_FALSE(old->GetFlags() & kTrackJumped);

    mixer.SetMotionAnimation({A(run), 3.0f});
    TRETrackAM* fresh = mixer.GetTrack(1);
    ASSERT_NE(fresh, old);
    EXPECT_NEAR(mixer.GetTrackPhase(1), c.startPhase, 1e-6f) << c.phase;
    EXPECT_EQ(FadeOf(fresh), c.fade) << c.phase;
    EXPECT_EQ(fresh->GetSpeed(), 3.0f) << "the reference speed until the next pose";
    EXPECT_EQ(KeysOf(mixer.GetTrack(2)), secondaryKeys) << "slot 2 is not faded by the new walk";
  }
}

TEST_F(CharacterMixerTracks, TheLeanBlendsTheSecondaryAnimationOnThePositiveSide) {
  struct Case {
    float angle;
    // The secondary weight is the angle divided by pi/6, held between 0 and 1, and the primary
    // weight is the rest: pi/12 gives 0.5 and 0.5. The stored angle is limited separately to pi/2
    // either way, so 2.0 is stored as pi/2 while a small negative lean keeps its value.
    float primary, secondary, stored;
  } cases[] = {{-0.1f, 1.0f, 0.0f, -0.1f},
               {kPiOverSix, 0.0f, 1.0f, kPiOverSix},
               {kPiOverSix / 2.0f, 0.5f, 0.5f, kPiOverSix / 2.0f},
               {2.0f, 0.0f, 1.0f, kHalfPi},
               {-2.0f, 1.0f, 0.0f, -kHalfPi}};
  for (const Case& c : cases) {
    TCharacterMixer mixer;
    Walk(mixer);
    mixer.SetLeanAngle(c.angle);
    EXPECT_EQ(mixer.leanAngle, c.stored) << c.angle;
    EXPECT_NEAR(mixer.leanWeightPrimary, c.primary, 1e-6f) << c.angle;
    EXPECT_NEAR(mixer.leanWeightSecondary, c.secondary, 1e-6f) << c.angle;
    const TRETrackAM* secondary = mixer.GetTrack(2);
    ASSERT_FALSE(secondary->GetWeightKeys().empty());
    EXPECT_EQ(secondary->GetWeightKeys().back().time, secondary->GetWeightTime() + 100000);
  }
  // Without a secondary track: 1 and 0, no keys.
  TCharacterMixer alone;
  alone.SetMotionAnimation({A(walk), 2.0f});
  alone.StartMoving();
  // With a lean track this angle would give the secondary the full weight, as it lies above pi/6.
  alone.SetLeanAngle(1.0f);
  EXPECT_EQ(alone.leanWeightPrimary, 1.0f);
  EXPECT_EQ(alone.leanWeightSecondary, 0.0f);
}

TEST_F(CharacterMixerTracks, SpeedsFollowTheMovementAndABadReferenceLeavesSpeedOne) {
  TCharacterMixer mixer;
  Walk(mixer);
  mixer.SetMotionSpeeds(2.0f, 6.0f);
  EXPECT_EQ(mixer.GetTrack(1)->GetSpeed(), 1.5f) << "6 / (2 x 2)";
  // Only slot 1 gets the reference 0. Slot 2 keeps its reference of 2 and so still runs at 1.5.
  mixer.SetMotionAnimation({A(run), 0.0f});
  mixer.SetMotionSpeeds(2.0f, 6.0f);
  EXPECT_EQ(mixer.GetTrack(1)->GetSpeed(), 1.0f) << "reference 0";
  EXPECT_EQ(mixer.GetTrack(2)->GetSpeed(), 1.5f);
  mixer.SetMotionSpeeds(0.0f, 6.0f);
  EXPECT_EQ(mixer.GetTrack(2)->GetSpeed(), 1.0f) << "scale 0";
  mixer.SetMotionSpeeds(-1.0f, 6.0f);
  EXPECT_EQ(mixer.GetTrack(2)->GetSpeed(), 1.0f) << "negative scale";
}

TEST_F(CharacterMixerTracks, TurnRatesPickTheSideAndTheSpeed) {
  TCharacterMixer mixer;
  mixer.SetTurnAnimations({A(left), A(right), 1.0f});
  // StartTurning takes the side from this rate, so it must be set first. A positive rate selects
  // the right animation.
  mixer.turnRate = 1.0f;
  mixer.StartTurning();
  ASSERT_EQ(mixer.motionState, TCharacterMixer::kTurning);
  TRETrackAM* turning = mixer.GetTrack(1);
  ASSERT_NE(turning, nullptr);
  EXPECT_EQ(turning->GetAnimation(), A(right));

  mixer.SetTurnRate(0.5f);
  EXPECT_EQ(mixer.GetTrack(1), turning) << "same side: only the speed";
  EXPECT_EQ(turning->GetSpeed(), 0.5f);
  mixer.SetTurnRate(5.0f);
  EXPECT_EQ(turning->GetSpeed(), 2.0f) << "at most 2";
  // The speed comes from the size of the rate over the reference, 0.5 / 1, while the sign only
  // picks the side.
  mixer.SetTurnRate(-0.5f);
  EXPECT_EQ(mixer.GetTrack(1)->GetAnimation(), A(left)) << "the other side restarts";
  EXPECT_EQ(mixer.GetTrack(1)->GetSpeed(), 0.5f);
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kTurning);

  // This puts a playing turn back on slot 1, so the fade checked next comes from the rate of 0.
  mixer.SetTurnRate(0.5f);
  mixer.SetTurnRate(0.0f);
  EXPECT_TRUE(FadingOut(mixer.GetTrack(1))) << "no side: slot 1 fades";
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kTurning);

  // New turn animations restart the turn.
  mixer.SetTurnRate(1.0f);
  TRETrackAM* before = mixer.GetTrack(1);
  // The rate is still 1, so the restarted turn takes the new right-hand animation.
  mixer.SetTurnAnimations({A(left), A(run), 2.0f});
  EXPECT_NE(mixer.GetTrack(1), before);
  EXPECT_EQ(mixer.GetTrack(1)->GetAnimation(), A(run));
  mixer.StopTurning();
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kIdle);
  EXPECT_EQ(mixer.turnRate, 0.0f);
  EXPECT_TRUE(FadingOut(mixer.GetTrack(1)));
}

TEST_F(CharacterMixerTracks, SkiddingReplacesOnlyThePrimaryAnimation) {
  TCharacterMixer mixer;
  Walk(mixer);
  TRETrackAM* secondary = mixer.GetTrack(2);
  const auto secondaryKeys = KeysOf(secondary);
  mixer.StartSkid({A(skid), 4.0f});
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kSkidding);
  EXPECT_EQ(mixer.motionAnimation, A(skid));
  EXPECT_EQ(mixer.motionReferenceSpeed, 4.0f);
  EXPECT_EQ(mixer.GetTrack(1)->GetAnimation(), A(skid));
  EXPECT_TRUE(mixer.GetTrack(1)->motionEnabled) << "root motion on";
  EXPECT_EQ(mixer.GetTrack(2), secondary);
  EXPECT_EQ(KeysOf(secondary), secondaryKeys) << "slot 2 keeps playing";

  mixer.StopMoving();
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kIdle);
  EXPECT_TRUE(FadingOut(mixer.GetTrack(1)));
  EXPECT_EQ(KeysOf(secondary), secondaryKeys) << "state 4 fades only slot 1";
  // The mixer is already idle, so this second stop must change nothing.
  mixer.StopMoving();
  EXPECT_EQ(mixer.motionState, TCharacterMixer::kIdle) << "nothing in other states";
}

TEST_F(CharacterMixerTracks, HoldingAnOverlayFreezesItOnItsLastFrame) {
  TCharacterMixer mixer;
  // Moving the clock first separates global from local time: the track starts at local 0 while the
  // mixer stands at 500000.
  mixer.animationMixer.Update(500000, false, 256);
  ASSERT_EQ(mixer.PlayAndHoldOverlay(A(walk)), 0);
  const TRETrackAM* track = mixer.GetTrack(3);
  EXPECT_EQ(track->GetLocalTime(), 0);
  ASSERT_EQ(track->GetGlobalEvents().size(), 1u);
  EXPECT_EQ(track->GetGlobalEvents()[0].kind, kTrackEventPause);
  // The pause is set in global time, 10 before the end of the animation: 1499990.
  EXPECT_EQ(track->GetGlobalEvents()[0].time, 500000 + 1000000 - 10);
  ASSERT_EQ(mixer.PlayOverlayAnimation(A(run)), 0);
  EXPECT_EQ(mixer.GetTrack(3)->GetAnimation(), A(run));
}

TEST_F(CharacterMixerTracks, AHitPoseShowsItsFirstFrameBrieflyAndFreezingTakesTheFirstTrack) {
  TCharacterMixer mixer;
  mixer.animationMixer.Update(400000, false, 256);
  ASSERT_EQ(mixer.PlayHitPose(A(run)), 0);
  TRETrackAM* pose = mixer.GetTrack(5);
  EXPECT_EQ(pose->GetSpeed(), 0.0f);
  EXPECT_EQ(pose->GetLocalTime(), 0);
  // The pose stands still because its speed is 0, not because the track is paused.
  EXPECT_FALSE(pose->GetFlags() & kTrackPaused);
  const int64_t clock = pose->GetWeightTime();
  const std::vector<std::pair<int64_t, float>> keys = {
      {clock, 0.0f}, {clock + 99999, 1.0f}, {clock + 100001, 1.0f}, {clock + 200001, 0.0f}};
  EXPECT_EQ(KeysOf(pose), keys);
  ASSERT_EQ(mixer.PlayHitPose(A(run)), 0);
  EXPECT_EQ(mixer.GetTrack(5), pose) << "the same pose reuses its track";
  ASSERT_EQ(mixer.PlayHitPose(A(walk)), 0);
  EXPECT_NE(mixer.GetTrack(5), pose);
  EXPECT_TRUE(pose->GetFlags() & kTrackOwnedByMixer) << "the old pose fades out to be released";

  // Freezing goes to the first slot in slot order that holds a track.
  TCTrackBlendParams blend;
  blend.animation = A(lean);
  // Slot 3 is filled after slot 5, so the freeze landing there proves that slot order decides and
  // not age.
  ASSERT_EQ(mixer.BlendTrackAnimation(3, blend, nullptr), 0);
  ASSERT_EQ(mixer.FreezeAt(900000), 0);
  ASSERT_EQ(mixer.UnfreezeAt(950000), 0);
  const auto& events = mixer.GetTrack(3)->GetGlobalEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, kTrackEventPause);
  EXPECT_EQ(events[0].time, 900000);
  EXPECT_EQ(events[1].kind, kTrackEventResume);
  EXPECT_TRUE(mixer.GetTrack(5)->GetGlobalEvents().empty());
}

}  // namespace
