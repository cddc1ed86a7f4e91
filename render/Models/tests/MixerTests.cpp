/*
 * Drives an animation mixer with hand-picked clock values and checks the track clocks, weights,
 * bone nodes, frame matrices and root motion that come out. MakeAnimation builds animations of
 * constant poses, so that a blended result depends on weights and not on time, and Play puts such
 * a track on a layer at local time 0. The tests then call Update with times that do not go back:
 * the first call gives the clock its base, and later ones advance the tracks by the difference.
 * The fixture starts the render module before a test and shuts it down afterwards, and also resets
 * the shared callback counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "render/Models/REMixer.h"
#include "render/Module/RenderModule.h"

namespace {

TEQuaternion MixerAboutY(float angle) {
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, {0.0f, 1.0f, 0.0f}, angle);
  return q;
}

// A rotation by a about y has y = sin(a/2) and w = cos(a/2), so twice the arc tangent gives a
// back. The x and z parts are ignored, which makes the result meaningful for rotations about y
// alone.
float AngleAboutY(const TEQuaternion& q) { return 2.0f * std::atan2(q.y, q.w); }

TEMatrix4x4 MixerTranslation(float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {x, y, z});
  return m;
}

struct BoneSpec {
  const char* name;
  float angle;        // constant rotation about y
  TEVector3 position; // constant translation
};

// An animation whose bones hold constant poses over the duration.
TERef MakeAnimation(std::initializer_list<BoneSpec> bones, int64_t duration) {
  TERef resource;
  // A new object starts with one reference and Adopt takes that one over, so there is no matching
  // Release here.
  resource.Adopt(new TREAnimationResource);
  auto* animation = resource.As<TREAnimationResource>();
  for (const BoneSpec& spec : bones) {
    auto* track = new TREAnimation;
    track->SetName(spec.name);
    track->duration = duration;
    // One key at time 0 is the whole curve, so sampling at any later time gives the same value.
    track->rotation.AddKey(0, MixerAboutY(spec.angle));
    track->translation.AddKey(0, spec.position);
    animation->animations.Add(track);
    // The list holds its own reference by now; this gives back the one from new.
    track->Release();
  }
  return resource;
}

// Sums the arguments of the calls, not the calls themselves. It equals the number of calls as long
// as each passes arguments that add up to 1. SetUp clears it, since it outlives the single test.
int g_fired = 0;
void CountCall(intptr_t a, intptr_t b) { g_fired += static_cast<int>(a + b); }

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a module
    // that did not start.
    ASSERT_GE(InitRenderEngineModule(), 0);
    g_fired = 0;
  }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // A track on the layer with a constant weight and local time 0.
  TRETrackAM* Play(TREAnimationMixer& mixer, TERef& slot, TREAnimationResource* animation, int32_t layer,
                   float weight) {
    // EXPECT and not ASSERT, because the fatal macros return without a value and so do not compile
    // in a function that returns a pointer.
    EXPECT_EQ(mixer.AddTrack(slot, animation, layer), 0);
    auto* track = slot.As<TRETrackAM>();
    // AddTrack may start a track anywhere within its duration; pinning it to 0 makes the times in
    // the tests exact.
    track->SetLocalTime(0);
    track->SetWeight(weight);
    return track;
  }
};

// ---- Tracks ---------------------------------------------------------------------

TEST_F(Mixer, TrackClockEventsAndLoops) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 1000000);
  TERef slot;
  ASSERT_EQ(mixer.AddTrack(slot, animation.As<TREAnimationResource>(), 0), 0);
  auto* track = slot.As<TRETrackAM>();
  // The start position is chosen by AddTrack, so the test can check no more than its range, from 0
  // up to but not including the duration.
  EXPECT_GE(track->GetLocalTime(), 0);
  EXPECT_LT(track->GetLocalTime(), 1000000);
  track->SetLocalTime(0);

  // Set before the first update: relative to it.
  ASSERT_EQ(track->AddGlobalEvent(500000, kTrackEventPause), 0);
  // The first update sets the base: the local time stays 0, and the event at 500,000 becomes
  // absolute, 2,000,000 + 500,000.
  mixer.Update(2000000, false, 255);
  ASSERT_EQ(track->GetGlobalEvents().size(), 1u);
  EXPECT_EQ(track->GetGlobalEvents()[0].time, 2500000);
  // One unit before the last update time is already in the past, so the event is refused.
  EXPECT_EQ(track->AddGlobalEvent(1999999, kTrackEventResume), -1);
  mixer.Update(2400000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 400000);
  // The step is 200,000 long, but the pause falls in its middle: 400,000 + 100,000 is where the
  // clock stops.
  mixer.Update(2600000, false, 255);  // paused at 2,500,000
  EXPECT_EQ(track->GetLocalTime(), 500000);
  EXPECT_TRUE(track->GetFlags() & kTrackPaused);
  EXPECT_TRUE(mixer.AreAllTracksPaused());

  // A loop region jumps back keeping the rest of the step.
  track->SetFlags(kTrackLooping, kTrackPaused);
  // The region is kept as two local events, one at either end, which is what the count below sees.
  track->SetLoopRegion(250000, 750000);
  EXPECT_EQ(track->GetLocalEvents().size(), 2u);
  track->SetLocalTime(700000);
  // 50,000 of the step reach the end at 750,000, the clock jumps to 250,000 and the other 50,000
  // lead to 300,000.
  mixer.Update(2700000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 300000);
  EXPECT_TRUE(track->GetFlags() & kTrackJumped);
  // Local events have to lie between 0 and the duration of 1,000,000; these two are one unit
  // outside at either end.
  EXPECT_EQ(track->AddLocalEvent(1000001, kTrackEventPause, 0), -1);
  EXPECT_EQ(track->AddLocalEvent(-1, kTrackEventPause, 0), -1);

  // Backwards: the loop start jumps to the end.
  track->SetSpeed(-1.0f);
  mixer.Update(2800000, false, 255);  // 300,000 -> 250,000 -> 750,000 - 50,000
  EXPECT_EQ(track->GetLocalTime(), 700000);
  EXPECT_TRUE(track->GetFlags() & kTrackBackwards);

  // Without loops the clock stops at the ends.
  track->SetFlags(0, kTrackLooping);
  // 800,000 backwards from 700,000 would end at -100,000, so the clock is held at 0.
  mixer.Update(3600000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 0);
  track->SetSpeed(2.0f);
  // The scaled duration is the duration divided by the speed: 1,000,000 / 2.
  EXPECT_EQ(track->GetScaledDuration(), 500000);
  // At speed 2 the step of 1,200,000 covers 2,400,000, more than the whole animation, so the clock
  // is held at its end.
  mixer.Update(4800000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 1000000);

  track->SetSpeed(0.0f);
  // A speed of 0 cannot be divided by; the length is then a fixed, finite number.
  EXPECT_EQ(track->GetScaledDuration(), 68719476735);
  track->SetLocalTime(100);
  // At speed 0 time passes for the mixer but the track keeps its position.
  mixer.Update(5000000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 100);

  mixer.SetLayerSpeed(0, 0.5f);
  track->SetSpeed(1.0f);
  // Layer speed and track speed multiply: 200,000 * 0.5 * 1.0 = 100,000, added to the 100 from
  // before.
  mixer.Update(5200000, false, 255);
  EXPECT_EQ(track->GetLocalTime(), 100100);
}

TEST_F(Mixer, WeightKeysFadeLinearly) {
  // This track belongs to no mixer, so the test calls its Update directly.
  TRETrackAM track;
  track.SetWeight(1.0f);
  // The weight clock starts at 0 when the last update was at 1, so below an update at 100,001
  // means weight time 100,000.
  track.SetLastUpdateTime(1);
  // A weight this close to 0 is stored as exactly 0, which lets later code compare with 0
  // directly.
  EXPECT_EQ(track.SetWeightKey(0.000005f, 0, 0), 0);
  ASSERT_EQ(track.GetWeightKeys().size(), 1u);
  EXPECT_EQ(track.GetWeightKeys()[0].weight, 0.0f);

  // A fade with a length makes two keys: the current weight 1 at 0 and the target 0 at 200,000.
  // Halfway, at 100,000, the weight is 0.5.
  ASSERT_EQ(track.SetWeightKey(0.0f, 0, 200000), 0);  // replaces the key at 0
  EXPECT_EQ(track.GetWeightKeys().size(), 2u);
  EXPECT_FLOAT_EQ(track.GetWeightAt(100000), 0.5f);
  int64_t left = -1;
  // Succeeds because the last key ends at 0; the remaining time is counted from the current weight
  // time, still 0 here.
  EXPECT_EQ(track.GetFadeOutRemaining(&left), 0);
  EXPECT_EQ(left, 200000);
  track.Update(100001);
  EXPECT_FLOAT_EQ(track.GetWeight(), 0.5f);
  // 150,000 of 200,000 have passed, which leaves a quarter of the weight.
  track.Update(150001);
  EXPECT_FLOAT_EQ(track.GetWeight(), 0.25f);
  // Past the last key the weight stays at that key's value and the used keys are removed.
  track.Update(300001);
  EXPECT_EQ(track.GetWeight(), 0.0f);
  EXPECT_TRUE(track.GetWeightKeys().empty());
  EXPECT_EQ(track.GetWeightTime(), 300000);
  // The weight time is 300,000 now, so a key one unit earlier is refused by both setters.
  EXPECT_EQ(track.SetWeightKey(1.0f, 299999, 0), -1);
  EXPECT_EQ(track.SetWeightAtTime(299999, 1.0f), -1);

  EXPECT_EQ(track.SetWeightAtTime(400000, 0.0f), 0);  // no keys, weight already 0
  EXPECT_TRUE(track.GetWeightKeys().empty());
  EXPECT_EQ(track.SetWeightAtTime(400000, 1.0f), 0);
  EXPECT_EQ(track.SetWeightAtTime(500000, 1.0f), 0);  // last key already 1
  ASSERT_EQ(track.GetWeightKeys().size(), 1u);
  // The line starts from the current state, weight 0 at 300,000, and ends at the key, weight 1 at
  // 400,000; 350,000 is the middle.
  EXPECT_FLOAT_EQ(track.GetWeightAt(350000), 0.5f);
  // The last key leads to 1, so there is no fade out to measure.
  EXPECT_EQ(track.GetFadeOutRemaining(&left), -1);
}

TEST_F(Mixer, CallbacksFireUntilTheTrackIsStopped) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 1000000);
  TERef slot;
  TRETrackAM* track = Play(mixer, slot, animation.As<TREAnimationResource>(), 0, 1.0f);
  // Sets the clock base to 1,000, so that the callback times 100 and 300 count from there.
  mixer.Update(1000, false, 255);

  TERef call;
  call.Adopt(new TRECall);
  auto* c = call.As<TRECall>();
  EXPECT_EQ(track->AddCallbackAtTime(c, 100), -1);  // no function
  c->function = &CountCall;
  c->argumentA = 1;
  EXPECT_EQ(track->AddCallbackAtTime(c, 100), 0);
  EXPECT_EQ(track->AddCallbackAtTime(c, 300), 0);
  // The clock has moved by 200: past the callback at 100, short of the one at 300.
  mixer.Update(1200, false, 255);
  EXPECT_EQ(g_fired, 1);
  // Stopping drops the pending callbacks at once, although the weight still needs 200,000 to fade.
  mixer.StopTrack(track, 200000);
  EXPECT_EQ(track->GetCallbacks().GetCount(), 0);
  // The clock has now passed 300 as well; the count stays at 1 because that callback is gone.
  mixer.Update(1500, false, 255);
  EXPECT_EQ(g_fired, 1);

  // A bound call notifies its target.
  struct Target : TEObject {
    int notified = 0;
    // Adds 1 for the expected code and 0 for any other message.
    void Notify(TENotifyMessage* message) override { notified += message->code == kAnimationCallNotifyCode; }
  };
  auto* target = new Target;
  BindCall(target, c);
  // One reference from new and one held by the bound call.
  EXPECT_EQ(target->GetRefCount(), 2);
  c->Fire();
  EXPECT_EQ(target->notified, 1);
  // The track's callback list was emptied above, so this was the last reference to the call;
  // destroying it gives the target's reference back.
  call = nullptr;
  EXPECT_EQ(target->GetRefCount(), 1);
  target->Release();
}

// ---- Mixer commands --------------------------------------------------------------------

TEST_F(Mixer, PlayCommandsSetKeysAndRestartSilentTracks) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 600000);
  auto* resource = animation.As<TREAnimationResource>();
  TERef a;
  TERef b;
  TRETrackAM* first = Play(mixer, a, resource, 1, 0.0f);
  TRETrackAM* second = Play(mixer, b, resource, 1, 0.0f);
  // Both a missing animation and a layer out of range are refused. Layers 0 to 4 are in use in
  // these tests; 5 is too high.
  EXPECT_EQ(mixer.AddTrack(a, nullptr, 0), -1);
  EXPECT_EQ(mixer.AddTrack(a, resource, 5), -1);
  mixer.Update(1000, false, 255);

  EXPECT_EQ(mixer.CrossFadeTrack(first, 400000, 300000), 2);
  // A reference to the track's own list, so it shows the keys as they are now and changes with
  // later commands.
  const auto& keys = first->GetWeightKeys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].time - keys[0].time, 299999);
  EXPECT_EQ(keys[3].time - keys[2].time, 299999);
  // The fade in and the fade out span 299,999 each and the last key lies at 600,000, the length of
  // the animation. The fade out therefore starts at 300,001, just after the middle.
  EXPECT_EQ(keys[3].time - first->GetWeightTime(), 600000);
  EXPECT_FALSE(first->GetFlags() & kTrackLooping);

  // A silent track restarts at 0; an audible one is only re-keyed.
  second->SetLocalTime(4000);
  TREPlayParams params;
  // Both the fade and the weight are exact, so the track is at full weight long before the update
  // at 200,000.
  params.fadeDuration = 1000;
  params.weight = 1.0f;
  EXPECT_EQ(mixer.PlayTrack(second, params, nullptr), 2);
  EXPECT_EQ(second->GetLocalTime(), 0);
  EXPECT_TRUE(second->GetFlags() & kTrackLooping);
  EXPECT_EQ(second->GetLocalEvents().size(), 2u);  // loop over the whole animation
  EXPECT_EQ(first->GetWeightKeys().back().weight, 0.0f);  // the others fade out
  mixer.Update(200000, false, 255);
  EXPECT_EQ(second->GetWeight(), 1.0f);
  // The track is audible now. Its position is remembered to show that the next command leaves it
  // alone, in spite of the start range.
  const int64_t playing = second->GetLocalTime();
  params.weight = 0.5f;
  // With both ends of the range equal the start fraction can only be 0.5, which keeps the
  // positions below exact.
  params.startRange[0] = 0.5f;
  params.startRange[1] = 0.5f;
  mixer.PlayTrack(second, params, nullptr);
  EXPECT_EQ(second->GetLocalTime(), playing);
  EXPECT_EQ(second->GetWeightKeys().back().weight, 0.5f);
  EXPECT_EQ(second->GetLocalEvents().size(), 2u);  // replaced, not added

  // Filled with values other than 0, so that the check of the position proves that the call wrote
  // to it.
  TREPlayTiming timing = {1.0f, 1};
  // A null track is accepted, plays nothing and returns 0.
  EXPECT_EQ(mixer.PlayTrack(nullptr, params, &timing), 0);
  EXPECT_EQ(timing.position, 0);
  // A silent track starts where the start range says.
  mixer.StopTrack(first, 0);
  // The stop takes effect with this update. Without it the track would still count as audible and
  // PlayTrack would not move it.
  mixer.Update(300000, false, 255);
  ASSERT_EQ(first->GetWeight(), 0.0f);
  mixer.PlayTrack(first, params, &timing);
  EXPECT_FLOAT_EQ(timing.fraction, 0.5f);
  // Half of the 600,000 long animation.
  EXPECT_EQ(timing.position, 300000);
  EXPECT_EQ(first->GetLocalTime(), 300000);

  // Hold: a pause after the length.
  mixer.StopTrack(first, 0);
  mixer.Update(400000, false, 255);
  mixer.PlayTrackAndHold(first, 400000, 100000, 50000, nullptr, nullptr);
  ASSERT_EQ(first->GetGlobalEvents().size(), 1u);
  // The start 400,000 plus the length 100,000, less one: the pause comes on the last unit of the
  // length.
  EXPECT_EQ(first->GetGlobalEvents()[0].time, 499999);
  mixer.Update(600000, false, 255);
  EXPECT_TRUE(first->GetFlags() & kTrackPaused);
  // Releasing does two things: it clears the pause, so the clock runs again, and it fades the
  // track out.
  mixer.ReleaseHeldTrack(first, 0);
  EXPECT_FALSE(first->GetFlags() & kTrackPaused);
  EXPECT_EQ(first->GetWeightKeys().back().weight, 0.0f);
}

// Lengths and fades can reach the end of the 64-bit range (from packs'
// speeds and fades): the keys and events they set saturate there.
TEST_F(Mixer, LengthsAndFadesAtTheEndOfTimeSaturate) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 1000000);
  auto* resource = animation.As<TREAnimationResource>();
  TERef a, b;
  // The two tracks are on different layers because a play command also fades out the other tracks
  // of its layer.
  TRETrackAM* held = Play(mixer, a, resource, 2, 1.0f);
  TRETrackAM* timed = Play(mixer, b, resource, 3, 1.0f);
  mixer.Update(1000, false, 255);
  mixer.StopTrack(held, 0);
  mixer.StopTrack(timed, 0);
  mixer.Update(2000, false, 255);
  // 2,000 + INT64_MAX does not fit into 64 bits. A wrapped sum would be negative and put the pause
  // in the past.
  mixer.PlayTrackAndHold(held, 2000, INT64_MAX, 0, nullptr, nullptr);
  ASSERT_EQ(held->GetGlobalEvents().size(), 1u);
  EXPECT_EQ(held->GetGlobalEvents()[0].time, INT64_MAX);
  // Start, length and both fades are added up for the keys, so the sum has to saturate at each
  // step and not just once.
  mixer.PlayTrackTimed(timed, 2000, INT64_MAX, INT64_MAX, INT64_MAX, nullptr, nullptr);
  EXPECT_EQ(timed->GetWeightKeys().back().time, INT64_MAX);
  // The last key may already be at the end of the range; a fade from there has no room left and
  // ends at the same time.
  held->SetWeightKey(0.0f, held->GetWeightKeys().back().time, INT64_MAX);
  EXPECT_EQ(held->GetWeightKeys().back().time, INT64_MAX);
  // Runs the clock over keys this far apart, so that the interpolation between them is exercised
  // too.
  mixer.Update(3000, false, 255);
}

TEST_F(Mixer, LayerWeightsQueuedStartsAndDeferredEvaluation) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 1000000);
  auto* resource = animation.As<TREAnimationResource>();
  TERef a;
  TERef b;
  TERef c;
  TRETrackAM* full = Play(mixer, a, resource, 2, 1.0f);
  TRETrackAM* half = Play(mixer, b, resource, 2, 0.5f);
  mixer.Update(1000, false, 255);
  // The layer weight is the plain sum, 1 + 0.5, and may exceed 1. The normalized weights divide by
  // it: 1 / 1.5 and 0.5 / 1.5.
  EXPECT_FLOAT_EQ(mixer.GetLayerWeight(2), 1.5f);
  EXPECT_NEAR(full->GetNormalizedWeight(), 0.667f, 0.001f);
  EXPECT_NEAR(half->GetNormalizedWeight(), 0.333f, 0.001f);

  // Unchanged updates evaluate only after a deferred one.
  const int64_t evaluated = mixer.GetEvaluationCount();
  mixer.Update(1000, false, 255);
  EXPECT_EQ(mixer.GetEvaluationCount(), evaluated);
  // The clock moves to 2,000 but the evaluation is put off, so the count stays.
  mixer.Update(2000, true, 255);
  EXPECT_EQ(mixer.GetEvaluationCount(), evaluated);
  // The time is the same as before, yet the evaluation still owed is made now; the next call finds
  // nothing left to do.
  mixer.Update(2000, false, 255);
  EXPECT_EQ(mixer.GetEvaluationCount(), evaluated + 1);
  mixer.Update(2000, false, 255);
  EXPECT_EQ(mixer.GetEvaluationCount(), evaluated + 1);

  // A queued start waits for the layer to fall silent and keyless.
  TRETrackAM* queued = Play(mixer, c, resource, 2, 0.0f);
  mixer.StopTrack(full, 100000);
  mixer.StopTrack(half, 100000);
  // The command waits in the layer's slot, and the queued track keeps weight 0 until it is carried
  // out.
  mixer.QueueStartTrack(queued, 0);
  EXPECT_EQ(mixer.GetLayerSlot(2).kind, kLayerCommandStart);
  mixer.Update(50000, false, 255);
  EXPECT_TRUE(mixer.IsLayerBusy(2));
  EXPECT_EQ(queued->GetWeight(), 0.0f);
  mixer.Update(102000, false, 255);  // the fades end at 102,000
  EXPECT_EQ(mixer.GetLayerSlot(2).kind, kLayerCommandNone);
  // The start happens in the same update that ends the fades, so the layer has no silent update in
  // between.
  EXPECT_EQ(queued->GetWeight(), 1.0f);
  EXPECT_FLOAT_EQ(mixer.GetLayerWeight(2), 1.0f);
}

TEST_F(Mixer, TracksHandedToTheMixerLeaveAfterTheirFade) {
  TREAnimationMixer mixer;
  TERef animation = MakeAnimation({{"Hips", 0.0f, {0, 0, 0}}}, 1000000);
  TRETrackAM* track;
  {
    TERef slot;
    // The slot is this block's reference to the track. Once the block ends the mixer alone keeps
    // the track, and the raw pointer depends on it.
    track = Play(mixer, slot, animation.As<TREAnimationResource>(), 0, 1.0f);
    mixer.Update(1000, false, 255);
    mixer.FadeOutTrack(track, 100000);
  }
  EXPECT_EQ(mixer.GetTracks().GetCount(), 1);
  EXPECT_EQ(mixer.GetNodes().GetCount(), 1);
  // The fade started at 1,000 and lasts 100,000. The track is removed one update later, so the
  // pointer may still be read here, but not after the next update.
  mixer.Update(101000, false, 255);  // the weight reaches 0 here
  EXPECT_EQ(track->GetWeight(), 0.0f);
  EXPECT_EQ(mixer.GetTracks().GetCount(), 1);
  mixer.Update(102000, false, 255);
  EXPECT_EQ(mixer.GetTracks().GetCount(), 0);
  EXPECT_EQ(mixer.GetNodes().GetCount(), 0);  // its only node went with it

  // Tracks their owners keep outlive the mixer.
  TERef kept;
  {
    TREAnimationMixer shortLived;
    shortLived.AddTrack(kept, animation.As<TREAnimationResource>(), 0);
    // Declared after the mixer and so released before it: when the mixer is destroyed, this track
    // has no other owner, while kept still has one.
    TERef owned;
    shortLived.AddTrack(owned, animation.As<TREAnimationResource>(), 1);
    shortLived.FadeOutTrack(owned.As<TRETrackAM>(), 0);
  }
  // The mixer clears the pointer in the tracks that outlive it, so they do not point at a
  // destroyed mixer.
  EXPECT_EQ(kept.As<TRETrackAM>()->GetMixer(), nullptr);
}

TEST_F(Mixer, TracksKeepTheirAnimationAlive) {
  TREAnimationMixer mixer;
  TERef slot;
  {
    TERef animation = MakeAnimation({{"hips", 0.5f, {0, 1, 0}}}, 1000000);
    Play(mixer, slot, animation.As<TREAnimationResource>(), 0, 1.0f);
  }  // the owner lets go of the animation while its track plays
  mixer.Update(1000, false, 255);
  mixer.Update(2000, false, 255);
  // The animation has one bone, so its node is the first one.
  const TREAnimationAM* hips = mixer.GetNodes().GetNode(0);
  EXPECT_NEAR(AngleAboutY(hips->result.rotation), 0.5f, 1e-5f);
  EXPECT_EQ(slot.As<TRETrackAM>()->GetAnimation()->animations.GetCount(), 1);
}

// ---- Bone nodes --------------------------------------------------------------------------

TEST_F(Mixer, LayersShareEachBone) {
  TREAnimationMixer mixer;
  TERef walk = MakeAnimation({{"hips", 0.0f, {0, 0, 0}}, {"leg", 0.0f, {0, 0, 0}}}, 1000000);
  TERef upper = MakeAnimation({{"hips", 1.0f, {10, 0, 0}}, {"leg", 1.0f, {10, 0, 0}}}, 1000000);
  TERef a;
  TERef b;
  Play(mixer, a, walk.As<TREAnimationResource>(), 0, 1.0f);
  TRETrackAM* top = Play(mixer, b, upper.As<TREAnimationResource>(), 2, 1.0f);
  // Bone weights need the node that adding the track made, so they come after Play; a bone without
  // a node gives a negative result.
  ASSERT_EQ(mixer.SetBoneWeight("hips", top, 0.1f), 0);
  ASSERT_EQ(mixer.SetBoneWeight("leg", top, 0.0f), 0);
  EXPECT_LT(mixer.SetBoneWeight("arm", top, 1.0f), 0);
  mixer.Update(1000, false, 255);
  const TREAnimationListAM& nodes = mixer.GetNodes();
  ASSERT_EQ(nodes.GetCount(), 2);
  const TREAnimationAM* hips = nodes.GetNode(FindBoneNode("hips", &nodes, 0));
  const TREAnimationAM* leg = nodes.GetNode(FindBoneNode("leg", &nodes, 0));
  // Both layers contribute to one node per bone, not to a node each.
  EXPECT_EQ(hips->users, 2);
  EXPECT_EQ(hips->entries[0].track->GetLayer(), 0);  // sorted by layer
  // Layer 2 takes 0.1 and layer 0 gets the remaining 0.9: 0.1 * 1 + 0.9 * 0 for the angle, and 0.1
  // * 10 for the translation.
  EXPECT_NEAR(AngleAboutY(hips->result.rotation), 0.1f, 1e-4f);
  EXPECT_NEAR(hips->result.translation.x, 1.0f, 1e-4f);
  EXPECT_EQ(hips->result.rotationWeight, 1.0f);
  EXPECT_NEAR(AngleAboutY(leg->result.rotation), 0.0f, 1e-6f);
  EXPECT_EQ(leg->result.translation.x, 0.0f);
  // Bone names are compared with case.
  EXPECT_EQ(FindBoneNode("Hips", &nodes, 0), -1);

  // Layer 4 at full weight leaves nothing below; at 0.3 it leaves 0.7 to
  // layer 0.
  TERef c;
  TRETrackAM* over = Play(mixer, c, upper.As<TREAnimationResource>(), 4, 1.0f);
  // With layer 2 out of the way for this bone, what layer 4 leaves goes straight to layer 0. The
  // node pointer from above is used again, so the node must survive the adding of a track.
  mixer.SetBoneWeight("hips", top, 0.0f);
  mixer.Update(2000, false, 255);
  EXPECT_NEAR(AngleAboutY(hips->result.rotation), 1.0f, 1e-4f);
  over->SetWeight(0.3f);
  mixer.Update(3000, false, 255);
  EXPECT_NEAR(AngleAboutY(hips->result.rotation), 0.3f, 1e-4f);
  EXPECT_NEAR(hips->result.translation.x, 3.0f, 1e-4f);
}

TEST_F(Mixer, FrameMatricesFromNodesAndViewsThatExpire) {
  TREModelFrameSet set;
  const int32_t root = set.AddFrame(MixerTranslation(1, 0, 0), "hips", -1);
  const int32_t spine = set.AddFrame(MixerTranslation(0, 2, 0), "spine", root);
  const int32_t head = set.AddFrame(MixerTranslation(0, 0, 3), "head", spine);
  set.AddFrame(MixerTranslation(5, 0, 0), "prop", -1);
  // Gives the frames matrix indices 0 to 3 in order; the 3 is the prop, whose index was not kept.
  for (int32_t f : {root, spine, head, 3}) set.AssignMatrixIndex(f);

  TREAnimationMixer mixer;
  // MOTION stays a normal node while motion extraction is off.
  TERef animation = MakeAnimation({{"spine", 0.0f, {0, 4, 0}}, {"MOTION", 0.0f, {0, 0, 0}}}, 1000000);
  TERef slot;
  TRETrackAM* track = Play(mixer, slot, animation.As<TREAnimationResource>(), 0, 1.0f);
  EXPECT_NE(track->GetMotionTrack(), nullptr);
  mixer.Update(1000, false, 255);
  EXPECT_EQ(mixer.GetNodes().GetNode(FindBoneNode("MOTION", &mixer.GetNodes(), 0))->mode, 0);

  TEMatrix4x4 out[4];
  // Three matrices are too few for a set of four.
  EXPECT_EQ(mixer.ComputeFrameMatrices(nullptr, out, 3, &set), -1);
  TEMatrixList4x4 all;
  ASSERT_EQ(mixer.ComputeFrameMatrices(&all, out, 4, &set), 0);
  EXPECT_EQ(all.GetCount(), 4);
  EXPECT_FLOAT_EQ(out[0].m[3][0], 1.0f);  // no contributions: the frame's own
  // The animated translation replaces the frame's own 2 and is not added to it. The head inherits
  // the 4 from its parent and adds its own 3 in z.
  EXPECT_FLOAT_EQ(out[1].m[3][1], 4.0f);  // the animated spine
  EXPECT_FLOAT_EQ(out[2].m[3][1], 4.0f);
  EXPECT_FLOAT_EQ(out[2].m[3][2], 3.0f);
  EXPECT_FLOAT_EQ(out[3].m[3][0], 5.0f);
  TEMatrix4x4 single;
  ASSERT_EQ(mixer.ComputeFrameModelMatrixAnimated(&single, &set, head), 0);
  // Compared bit by bit: the way for one frame has to do the same arithmetic as the way for the
  // whole set.
  EXPECT_EQ(std::memcmp(&single, &out[2], sizeof single), 0);
  // The valid frames are 0 to 3.
  EXPECT_EQ(mixer.ComputeFrameModelMatrixAnimated(&single, &set, 4), -1);
  TREPoseList poses;
  ASSERT_EQ(mixer.ComputePoseList(&poses, &set), 0);
  ASSERT_EQ(poses.GetCount(), 4);
  EXPECT_FLOAT_EQ(poses[2].position.z, 3.0f);
  EXPECT_FLOAT_EQ(poses[2].rotation.w, 1.0f);

  // The view made for the set lists a node per frame; unused for over a
  // second it goes, and nodes no one else uses go with it.
  ASSERT_EQ(mixer.GetViews().GetCount(), 1);
  EXPECT_EQ(mixer.GetNodes().GetCount(), 5);  // spine, MOTION, hips, head, prop
  const TREAnimationAM* spineNode = mixer.GetNodes().GetNode(FindBoneNode("spine", &mixer.GetNodes(), 0));
  // One use by the track and one by the view.
  EXPECT_EQ(spineNode->users, 2);
  // The view was last used at 1,000. It is still there after the update at 1,001,001 and goes with
  // the next one.
  mixer.Update(900000, false, 255);
  mixer.Update(1001001, false, 255);
  EXPECT_EQ(mixer.GetViews().GetCount(), 1);
  mixer.Update(1002002, false, 255);
  EXPECT_EQ(mixer.GetViews().GetCount(), 0);
  // Spine and MOTION stay because the track uses them, which also keeps the spine pointer valid.
  EXPECT_EQ(mixer.GetNodes().GetCount(), 2);
  EXPECT_EQ(spineNode->users, 1);
  ASSERT_EQ(mixer.ComputeFrameMatrices(nullptr, out, 4, &set), 0);  // rebuilt
  EXPECT_EQ(mixer.GetViews().GetCount(), 1);

  // A set that gained frames is mapped again.
  set.AddFrame(MixerTranslation(0, 0, 1), "hand", head);
  set.AssignMatrixIndex(4);
  TEMatrix4x4 more[5];
  ASSERT_EQ(mixer.ComputeFrameMatrices(nullptr, more, 5, &set), 0);
  // The new frame adds its 1 to the head's 3. A view with the old mapping would have no node for
  // it.
  EXPECT_FLOAT_EQ(more[4].m[3][2], 4.0f);
}

TEST_F(Mixer, RootMotionFollowsTheMotionTrack) {
  TREAnimationMixer mixer;
  mixer.motionExtraction = true;
  TERef resource;
  resource.Adopt(new TREAnimationResource);
  auto* motion = new TREAnimation;
  motion->SetName("MOTION");
  motion->duration = 1000000;
  // The motion is linear over 1,000,000: 10 in z and 1 radian about y, so a tenth of the time
  // gives 1 and 0.1.
  motion->translation.AddKey(0, {0, 0, 0});
  motion->translation.AddKey(1000000, {0, 0, 10});
  motion->rotation.AddKey(0, MixerAboutY(0.0f));
  motion->rotation.AddKey(1000000, MixerAboutY(1.0f));
  resource.As<TREAnimationResource>()->animations.Add(motion);
  motion->Release();
  TERef slot;
  ASSERT_EQ(mixer.AddTrack(slot, resource.As<TREAnimationResource>(), 0), 0);
  auto* track = slot.As<TRETrackAM>();
  // Needed in addition to the mixer's own switch, as extraction is enabled per track.
  track->motionEnabled = true;
  track->SetLocalTime(0);
  track->SetWeight(1.0f);
  // Comes after the local time is set, so the motion is measured from 0 and not from the position
  // AddTrack chose.
  track->ResetMotion();
  EXPECT_TRUE(mixer.HasMotionTracks());
  mixer.Update(1000, false, 255);
  // A step of 100,000. The delta covers this step alone.
  mixer.Update(101000, false, 255);
  EXPECT_NEAR(track->GetMotionDelta().position.z, 1.0f, 1e-4f);
  EXPECT_NEAR(AngleAboutY(track->GetMotionDelta().rotation), 0.1f, 1e-3f);
  const TREAnimationAM* node = mixer.GetNodes().GetNode(FindBoneNode("MOTION", &mixer.GetNodes(), 0));
  // With extraction on, the node has mode 1 and its result is the motion of the step.
  EXPECT_EQ(node->mode, 1);
  EXPECT_NEAR(node->result.translation.z, 1.0f, 1e-4f);
  TEQuaternion total;
  ASSERT_EQ(track->GetMotionTotalRotation(&total), 0);
  // The rotation still ahead: 1.0 at the last key less the 0.1 already turned.
  EXPECT_NEAR(AngleAboutY(total), 0.9f, 1e-3f);
  TREPositionRotation sample;
  ASSERT_EQ(track->GetMotionSample(&sample), 0);
  EXPECT_NEAR(sample.position.z, 1.0f, 1e-4f);
}

}  // namespace
