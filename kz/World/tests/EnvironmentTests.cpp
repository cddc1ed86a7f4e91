/*
 * Exercises environment blending, fades, thunder and reverb, with times as integer microseconds.
 * The fade tests drive a list by hand through elapsed steps, while the manager tests place
 * influencers or reverb zones around a listener. There, a collect call gathers the entries in
 * range and returns their count, and the matching blend call consumes that count, so collecting
 * comes first. Full updates layer the override set and the fades over the influences to give the
 * final set, which a separate apply step pushes to the renderer, sky and sun glare. Most expected
 * values are small sums that can be redone by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/Object/EProperty.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"

namespace {

constexpr int64_t kSecond = 1000000;

// The copy stops one byte short of the name field, so the terminator of a long name comes from the
// request's initial contents. The mask isn't set here; a test that needs one assigns it
// afterwards.
TKZEnvironmentFadeRequest Request(const char* name, float strength, int64_t delay, int64_t in, int64_t hold,
                                  int64_t out) {
  TKZEnvironmentFadeRequest request;
  std::strncpy(request.name, name, sizeof(request.name) - 1);
  request.strength = strength;
  request.delay = delay;
  request.fadeIn = in;
  request.hold = hold;
  request.fadeOut = out;
  return request;
}

// The effective strength after advancing the list to `t` seconds in steps.
float StrengthAt(TKZEnvironmentFadeList& fades, int64_t& now, int64_t t) {
  // Only the difference from the last time is passed on, so callers must ask for ascending times.
  // An empty list gives -1, which no expected strength equals, so a fade removed too early can't
  // pass for one at strength 0.
  fades.Advance(t - now);
  now = t;
  TKZEnvironmentFade* fade = fades.GetFade(0);
  return fade ? fade->EffectiveStrength() : -1.0f;
}

}  // namespace

TEST(EnvironmentFade, FollowsDelayFadeInHoldAndFadeOut) {
  TKZEnvironmentFadeList fades;
  TKZEnvironmentSet set;
  TERef fade(new TKZEnvironmentFade);
  // The new object already has one reference and the TERef adds its own; this drops the first,
  // leaving the TERef as the test's only claim on the fade.
  fade->Release();
  // The phases end at 1 s (delay), 3 s (fade-in), 6 s (hold) and 8 s (fade-out).
  fade.As<TKZEnvironmentFade>()->Start(Request("Storm", 0.5f, kSecond, 2 * kSecond, 3 * kSecond, 2 * kSecond), &set);
  fades.Add(fade.Get());
  int64_t now = 0;
  const struct {
    double seconds;
    float strength;
  } timeline[] = {{0.5, 0.0f}, {1.0, 0.0f}, {2.0, 0.25f}, {3.0, 0.5f}, {4.5, 0.5f}, {6.0, 0.5f}, {7.0, 0.25f}};
  // At 2 s the ramp is one second into its two, giving 0.5 * 0.5 = 0.25; at 7 s the fade-out is
  // halfway and gives 0.25 again. The points at 1, 3 and 6 s sit on phase boundaries.
  for (const auto& step : timeline)
    EXPECT_NEAR(step.strength, StrengthAt(fades, now, static_cast<int64_t>(step.seconds * kSecond)), 1e-5)
        << step.seconds;
  fades.Advance(kSecond);  // 8 s: finished and removed
  EXPECT_EQ(0, fades.GetCount());
}

TEST(EnvironmentFade, NegativeHoldNeverEndsAndRestartRampsFromTheCurrentStrength) {
  TKZEnvironmentFadeList fades;
  TKZEnvironmentSet set;
  TERef held(new TKZEnvironmentFade);
  held->Release();
  auto* fade = held.As<TKZEnvironmentFade>();
  // The hold of -1 means no end, so the one-second fade-out is never reached in this test.
  fade->Start(Request("Night", 0.8f, 0, kSecond, -1, kSecond), &set);
  fades.Add(fade);
  fades.Advance(kSecond / 2);
  EXPECT_NEAR(0.4f, fade->EffectiveStrength(), 1e-5);
  // A thousand seconds pass, far beyond the fade-in, so a hold of any ordinary length would have
  // ended and removed the fade.
  for (int i = 0; i < 100; ++i) fades.Advance(10 * kSecond);
  ASSERT_EQ(1, fades.GetCount());
  EXPECT_FLOAT_EQ(0.8f, fade->EffectiveStrength());

  // Restart at weight 0.5 and strength 0.8: from 0.4 to 0.2 over one second.
  fade->weight = 0.5f;
  // The restart has to take the product 0.8 * 0.5 as its starting point. Beginning from zero, or
  // from the old strength of 0.8, would make the visible strength jump. Halfway, the ramp from 0.4
  // to 0.2 stands at 0.3.
  fade->Restart(Request("Night", 0.2f, 0, kSecond, -1, 0));
  EXPECT_NEAR(0.4f, fade->EffectiveStrength(), 1e-5);
  fades.Advance(kSecond / 2);
  EXPECT_NEAR(0.3f, fade->EffectiveStrength(), 1e-5);
  fades.Advance(kSecond / 2);
  EXPECT_NEAR(0.2f, fade->EffectiveStrength(), 1e-5);
}

class EnvironmentManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.BindEnvironment(&container, &water, &glare, 0);
    manager.skydome = &sky;
  }

  TKZEnvironmentSetContainer container;
  TKZWaterScene water;
  TKZSunGlare glare;
  TKZSkydome sky;
  // Declared last and so destroyed first, while the container, water, glare and sky it points to
  // still exist.
  TKZEnvironmentManager manager;
};

TEST_F(EnvironmentManagerTest, InfluencersWeighByDistanceAndStopAtTwentyFour) {
  TKZEnvironmentSet set;
  set.rangeStart = 20.0f;
  set.rangeEnd = 30.0f;
  // The weight falls linearly between the two ranges: (30 - 25) / (30 - 20) = 0.5. The second
  // influencer, exactly at the range end, would weigh 0 and isn't collected.
  container.AddInfluencer({25.0f, 0.0f, 0.0f}, true, &set);
  container.AddInfluencer({30.0f, 0.0f, 0.0f}, true, &set);
  ASSERT_EQ(1, manager.CollectInfluences());
  EXPECT_FLOAT_EQ(0.5f, manager.influenceWeights[0]);

  container.Clear();
  // All 25 lie within 2.4 m, well inside the range start, so it is the limit of 24 and not
  // distance that leaves one out.
  for (int i = 0; i < 25; ++i) container.AddInfluencer({static_cast<float>(i) * 0.1f, 0.0f, 0.0f}, true, &set);
  EXPECT_EQ(24, manager.CollectInfluences());
  // Disabled and removed slots are not collected; a freed slot is reused.
  container.SetInfluencerEnabled({0.0f, 0.0f, 0.0f}, false);
  // From 25 slots one is disabled and one removed, which leaves 23, just under the limit.
  container.RemoveInfluencersAt({0.1f, 0.0f, 0.0f});
  EXPECT_EQ(23, manager.CollectInfluences());
  // The returned index 1 is the slot of the influencer removed at 0.1 m. The disabled one in slot
  // 0 keeps its place, since it can be enabled again.
  EXPECT_EQ(1, container.AddInfluencer({50.0f, 0.0f, 0.0f}, true, &set));
  EXPECT_EQ(E_FAIL, container.AddInfluencer({0.0f, 0.0f, 0.0f}, true, nullptr));
}

// Ranges and values read from a map: an endless range weighs fully beyond
// its start, and a value that is not a number blends as its lower bound.
TEST_F(EnvironmentManagerTest, AnEndlessRangeWeighsFullyAndNotANumberBlendsAsTheLowerBound) {
  TKZEnvironmentSet set;
  set.rangeStart = 2.0f;
  // With an infinite end, the plain ratio (end - distance) / (end - start) would be infinity over
  // infinity, which is not a number, so this range needs its own case.
  set.rangeEnd = __builtin_huge_valf();
  set.fogStart = __builtin_nanf("");
  set.fogColor = 0x00102030;
  container.AddInfluencer({0.0f, 0.0f, 0.0f}, true, &set);
  // At 50 m the listener is past the start of 2 m, which puts it in the falloff part where that
  // case matters.
  manager.listenerPosition = {50.0f, 0.0f, 0.0f};
  ASSERT_EQ(1, manager.CollectInfluences());
  EXPECT_EQ(1.0f, manager.influenceWeights[0]);
  manager.BlendAll(1);
  EXPECT_EQ(0x00102030u, manager.workingSet.fogColor & 0x00FFFFFFu);
  EXPECT_FALSE(std::isnan(manager.workingSet.fogStart));
}

TEST_F(EnvironmentManagerTest, BalanceBlendsOutdoorAndIndoorWithAlphaZero) {
  TKZEnvironmentSet outdoor, indoor;
  outdoor.fogStart = 100.0f;
  indoor.fogStart = 20.0f;
  outdoor.fogColor = 0xFF0000FF;  // blue, alpha 0xFF
  indoor.fogColor = 0xFF0000FF;
  manager.outdoor = &outdoor;
  manager.indoor = &indoor;
  // A quarter of the way indoors: 0.75 * 100 + 0.25 * 20 = 80. Mixing clears the colour's alpha
  // even though both inputs have 0xFF.
  manager.balance = -0.25f;
  manager.BlendIndoorOutdoor();
  EXPECT_FLOAT_EQ(0.75f * 100.0f + 0.25f * 20.0f, manager.inOutSet.fogStart);
  EXPECT_EQ(0x000000FFu, manager.inOutSet.fogColor);
  manager.balance = 0.0f;
  manager.BlendIndoorOutdoor();
  EXPECT_FLOAT_EQ(100.0f, manager.inOutSet.fogStart);
  manager.balance = 10.0f;  // outdoor: copied as it is
  manager.BlendIndoorOutdoor();
  // The alpha byte tells the copy from a blend, which would have given 0x000000FF.
  EXPECT_EQ(0xFF0000FFu, manager.inOutSet.fogColor);
}

TEST_F(EnvironmentManagerTest, FullOverrideCopiesTheOverrideSetAndIgnoresTheRest) {
  TKZScene scene;
  TKZEnvironmentSet influence;
  influence.fogStart = 7.0f;
  container.AddInfluencer({0.0f, 0.0f, 0.0f}, true, &influence);
  TKZEnvironmentSet overrideSet;
  overrideSet.fogStart = 321.0f;
  manager.SetOverrideSet(&overrideSet);
  manager.SetOverrideBlend(1.0f);
  // The second value of the frame time is the elapsed time, the first the current time. The
  // influencer alone would give 7, so 321 shows that the override replaced it.
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{0, 1000});
  EXPECT_FLOAT_EQ(321.0f, manager.finalSet.fogStart);
  manager.SetOverrideBlend(0.0f);
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{0, 1000});
  EXPECT_FLOAT_EQ(7.0f, manager.finalSet.fogStart);
  // A fade moves the final set by its strength and mask only.
  TKZEnvironmentSet faded;
  faded.fogStart = 107.0f;
  faded.fogEnd = 999.0f;
  faded.rangeEnd = 1000.0f;
  TKZEnvironmentFadeRequest request = Request("fog", 0.5f, 0, -1, -1, 0);
  // The mask holds one bit per group, so the shift turns the group's index into its bit. Sun size
  // lies outside the fog group and must stay as the influence set it.
  request.mask = 1 << kEnvGroupFog;
  // Setting the weight directly skips the ramp, and the update that follows passes no time, so the
  // fog start is exactly 0.5 * 7 + 0.5 * 107 = 57.
  manager.AddFade(request, &faded)->weight = 1.0f;
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{0, 0});
  EXPECT_FLOAT_EQ(0.5f * 7.0f + 0.5f * 107.0f, manager.finalSet.fogStart);
  EXPECT_FLOAT_EQ(0.0f, manager.finalSet.sunSize - influence.sunSize);
}

TEST_F(EnvironmentManagerTest, ThunderRunsDownAndStops) {
  TKZScene scene;
  manager.thunderDuration = 10 * kSecond;
  manager.thunderRemaining = 3 * kSecond;
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{0, 5 * kSecond});
  // The update that overshoots leaves the remainder negative (3 - 5 = -2 s); the next one brings
  // it to 0. Code reading the remaining time must expect a negative value in between.
  EXPECT_EQ(-2 * kSecond, manager.thunderRemaining);
  EXPECT_FLOAT_EQ(0.0f, manager.thunderStrength);
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{0, kSecond});
  EXPECT_EQ(0, manager.thunderRemaining);
  // While it runs the sky's lightning strikes with the strength.
  manager.thunderRemaining = 20 * kSecond;
  // No time elapses, so the full 20 s remain, and the next strike has to be scheduled after the
  // current time of 1 s.
  manager.UpdateEnvironment(&scene, TKZSceneFrameTime{kSecond, 0});
  EXPECT_FLOAT_EQ(1.0f, manager.thunderStrength);
  EXPECT_GT(manager.nextThunderTime, kSecond);
}

TEST_F(EnvironmentManagerTest, AppliesTheFinalSetToTheRendererAndSky) {
  TKZScene scene;
  TRERenderer renderer;
  manager.fogDistanceFactor = 2.0f;
  manager.finalSet.fogStart = 10.0f;
  manager.finalSet.fogEnd = 60.0f;
  manager.finalSet.fogColor = 0x00123456;
  // The vector (3, 0, 4) has length 5, so the renderer must receive it normalised as (0.6, 0,
  // 0.8).
  manager.finalSet.light0Direction[0] = 3.0f, manager.finalSet.light0Direction[1] = 0.0f;
  manager.finalSet.light0Direction[2] = 4.0f;
  manager.finalSet.sunHeight = 0.0f;
  const uint8_t tint[3] = {21, 0, 3};
  std::memcpy(manager.finalSet.glareAdditive, tint, sizeof(tint));
  manager.finalSet.skyColors[3] = 77;
  manager.finalSet.colorCorrection.enabled = 1;
  manager.finalSet.colorCorrection.strength = 0.5f;
  manager.finalSet.MarkChanged();
  manager.ApplyEnvironment(&scene, &renderer);
  // The fog range is the span between start and end times the distance factor: (60 - 10) * 2 =
  // 100.
  EXPECT_FLOAT_EQ(100.0f, renderer.settings.fogRange);
  EXPECT_EQ(0x00123456u, renderer.settings.clearColour);
  EXPECT_FLOAT_EQ(0.6f, renderer.settings.directionA[0]);
  EXPECT_FLOAT_EQ(0.8f, renderer.settings.directionA[2]);
  EXPECT_EQ(77.0f / 256.0f, sky.bandColours[3].x) << "band 0, direction 3";
  EXPECT_FLOAT_EQ(0.0f, glare.direction.y);
  // The sun faces away from light 0's horizontal direction.
  EXPECT_NEAR(-0.6f, glare.direction.x, 1e-6f);
  EXPECT_NEAR(-0.8f, glare.direction.z, 1e-6f);
  // The channel of 21 arrives as 20/256 while 3 arrives as 3/256, so the tint is not a plain
  // division by 256.
  EXPECT_FLOAT_EQ(20.0f / 256.0f, glare.glareTint[0]);
  EXPECT_FLOAT_EQ(3.0f / 256.0f, glare.glareTint[2]);
  EXPECT_EQ(1, glare.glareOn);
  EXPECT_FLOAT_EQ(0.5f, renderer.curveWeight);
  // Applying consumes the mark set before the call.
  EXPECT_FALSE(manager.finalSet.IsChanged());
}

TEST(Reverb, ZonesBlendByWeightAndFillTheRestWithTheDefault) {
  TKZEnvironmentSetContainer container;
  TKZWaterScene water;
  TKZEnvironmentManager manager;
  manager.BindEnvironment(&container, &water, nullptr, 1);
  manager.defaultReverb.time = 2.0f;
  // With no zone in range the time becomes 0, not the default's 2; the default only fills up a
  // partial weight.
  manager.BlendReverb(manager.CollectReverbZones());
  EXPECT_FLOAT_EQ(0.0f, manager.currentReverb.time);  // no zone: nothing

  TKZReverbSettings half;
  half.time = 4.0f;
  half.rangeStart = 10.0f;
  half.rangeEnd = 20.0f;
  // At 15 m the zone weighs 0.5 and the default supplies the other half: 2 + 1 = 3.
  container.AddReverbZone(&half, {15.0f, 0.0f, 0.0f});
  manager.BlendReverb(manager.CollectReverbZones());
  EXPECT_FLOAT_EQ(0.5f * 4.0f + 0.5f * 2.0f, manager.currentReverb.time);

  container.GetReverbZones().SetCount(0);
  TKZReverbSettings two, six;
  two.time = 2.0f, six.time = 6.0f;
  two.rangeStart = six.rangeStart = 10.0f;
  two.rangeEnd = six.rangeEnd = 100.0f;
  // Both zones weigh 1, and a total above 1 is divided out: (2 + 6) / 2 = 4, with no share for the
  // default.
  container.AddReverbZone(&two, {1.0f, 0.0f, 0.0f});
  container.AddReverbZone(&six, {2.0f, 0.0f, 0.0f});
  manager.BlendReverb(manager.CollectReverbZones());
  EXPECT_FLOAT_EQ(4.0f, manager.currentReverb.time);

  // Disabled zones are skipped until enabled again by their position.
  container.SetReverbZoneEnabled({2.0f, 0.0f, 0.0f}, false);
  EXPECT_EQ(1, manager.CollectReverbZones());
  container.SetReverbZoneEnabled({2.0f, 0.0f, 0.0f}, true);
  EXPECT_EQ(2, manager.CollectReverbZones());
  // This makes 32 zones, of which 24 are collected. Removing one then shrinks the list itself to
  // 31, whereas a removed influencer leaves a slot to reuse.
  for (int i = 0; i < 30; ++i) container.AddReverbZone(&two, {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(24, manager.CollectReverbZones());
  container.RemoveReverbZoneAt({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(31, container.GetReverbZones().GetCount());
}

TEST(Reverb, EditorSettersClampToTheirRanges) {
  TKZReverbSettings settings;
  const struct {
    const char* name;
    float value;
    float stored;
  } cases[] = {{"Reverb Delay (0.0-0.25 Sec)", 0.4f, 0.25f},
               {"Reverb Time (0.0-8.0 Sec)", 9.0f, 8.0f},
               {"Reverb Damping (0.0-1.0 Sec)", -1.0f, 0.0f},
               {"Range End (>= 0.0m)", -1.0f, 0.0f},
               {"Range Start (>= 0.0m)", 12.5f, 12.5f}};
  for (const auto& c : cases) {
    // The label is the lookup key and must match exactly. An out-of-range value still succeeds:
    // 0.4 is stored as 0.25 and -1 as 0, while 12.5 is kept.
    ASSERT_TRUE(SetObjectProperty(&settings, c.name, PropertyWordFromFloat(c.value))) << c.name;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&settings, c.name, &word));
    EXPECT_FLOAT_EQ(c.stored, FloatFromPropertyWord(word)) << c.name;
  }
}
