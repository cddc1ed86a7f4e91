// The thunder of the terrain set: which lightning a thunder picks and where
// its sound plays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "kz/Effects/KZSoundEvents.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Resources/RETextureResource.h"

namespace {

// Stands for the engine's sound-effect settings (their class lives above).
class SoundSettings : public TEDataResource {
  // The sound link accepts resources of this class: id 40 registered as SoundSettings resolves,
  // while the texture registered under id 42 gives a null target.
  TE_CLASS_INFO(SoundSettings, TEDataResource, 0x40000b0)
};

struct Played {
  TEResource* settings;
  TEObject* scene;
  TEVector3 at;
};
// Global because the player is installed as a plain function that gets no user pointer; SetUp
// empties it so that counts start from zero in each test.
std::vector<Played> g_played;
int32_t RecordPlay(TEResource* settings, TEObject* scene, const TEVector3& at, bool) {
  g_played.push_back({settings, scene, at});
  return 1;
}

struct Thunder : ::testing::Test {
  void SetUp() override {
    RegisterTerrainModule();
    RegisterObjectClass<TRETextureLink>();
    SetSoundEventPlayer(&RecordPlay);
    g_played.clear();
  }
  // The player is process-wide state, so it is reset here or later tests would go on recording
  // into g_played.
  void TearDown() override {
    SetSoundEventPlayer(nullptr);
    set.ReleaseLinks();
  }
  // The list has to keep its own reference: `made` drops its one on return, and the returned
  // pointer is only borrowed from the set.
  TKZThunderRange* AddRange(float angle, float width) {
    TERef made;
    made.Adopt(new TKZThunderRange);
    auto* range = made.As<TKZThunderRange>();
    range->skyAngle = angle;
    range->thunderRange = width;
    set.thunderRanges.Add(range);
    return range;
  }
  TKZThunderLightning* AddLightning(bool highOnly) {
    TERef made;
    made.Adopt(new TKZThunderLightning);
    auto* lightning = made.As<TKZThunderLightning>();
    lightning->spawnAtHighIntensity = highOnly ? 1 : 0;
    set.thunderLightnings.Add(lightning);
    return lightning;
  }
  TKZTerrainSet set;
};

TEST_F(Thunder, HighIntensityLightningsAreCandidatesOnlyAboveSevenTenths) {
  TKZThunderPick pick;
  TKZThunderLightning* high = AddLightning(true);
  EXPECT_FALSE(PickThunderLightning(&set, 1.0f, 0.0f, &pick)) << "no thunder ranges";
  AddRange(1.0f, 0.5f);
  // The bound is exclusive: 0.7 itself yields nothing and 0.71 is enough.
  EXPECT_FALSE(PickThunderLightning(&set, 0.7f, 0.0f, &pick)) << "no candidate at 0.7";
  ASSERT_TRUE(PickThunderLightning(&set, 0.71f, 0.0f, &pick));
  EXPECT_EQ(pick.lightning, high);
  TKZThunderLightning* low = AddLightning(false);
  // The pick is random, so one draw could hit the right lightning by luck; twenty draws at 0.7
  // must all avoid the high-only one still in the list.
  for (int32_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(PickThunderLightning(&set, 0.7f, 2.0f, &pick));
    EXPECT_EQ(pick.lightning, low);
    // The passed angle 2.0 is added to the range's 1.0, and the width 0.5 spreads to both sides:
    // 3.0 - 0.5 = 2.5 up to 3.0 + 0.5 = 3.5.
    EXPECT_GE(pick.angle, 2.5f - 1e-5f);
    EXPECT_LE(pick.angle, 3.5f + 1e-5f);
    EXPECT_GE(pick.scale, 0.16f);
    EXPECT_LE(pick.scale, 0.5f);
    EXPECT_EQ(pick.pass, pick.scale > 0.35f ? 1 : 0);
  }
  EXPECT_FALSE(PickThunderLightning(nullptr, 1.0f, 0.0f, &pick));
}

// The draws come from the calling thread's generator in their order: range,
// scale, angle, mirroring, lightning.
TEST_F(Thunder, TheDrawsFollowTheirOrderOnTheThreadsGenerator) {
  // The two ranges cannot be confused: the first gives exactly 0, the second an angle from 0.75 to
  // 1.25.
  AddRange(0.0f, 0.0f);
  AddRange(1.0f, 0.25f);
  AddLightning(false);
  AddLightning(false);
  SeedRandom(77);
  TKZThunderPick pick;
  ASSERT_TRUE(PickThunderLightning(&set, 0.5f, 0.0f, &pick));
  // The same seed replays the sequence the pick consumed, so each draw below must stay a separate
  // statement in this order.
  SeedRandom(77);
  const int32_t range = RandomRange(0, 1);
  const float scale = RandomRangeFloat(0.16f, 0.5f);
  const float width = range == 1 ? 0.25f : 0.0f;
  const float angle = (range == 1 ? 1.0f : 0.0f) + RandomRangeFloat(-width, width);
  const bool mirrored = RandomRange(0, 1) == 1;
  // Neither lightning is high-only, so both are candidates and the drawn index is also the index
  // in the set's list.
  const int32_t lightning = RandomRange(0, 1);
  EXPECT_FLOAT_EQ(pick.scale, scale);
  EXPECT_FLOAT_EQ(pick.angle, angle);
  EXPECT_EQ(pick.mirrored != 0, mirrored);
  EXPECT_EQ(pick.lightning, set.thunderLightnings.GetItem(lightning));
}

// The set resolves each lightning's sound by resource id; a thunder plays it
// 30 m from the camera point in the lightning's direction, and nothing when
// the lightning's texture does not resolve.
TEST_F(Thunder, AThunderPlaysItsLightningsSoundThirtyMetresOut) {
  TEResourceManager manager;
  TERef sound, texture, other;
  sound.Adopt(new SoundSettings);
  texture.Adopt(new TRETextureResource);
  other.Adopt(new TRETextureResource);
  ASSERT_EQ(manager.RegisterResource(sound.As<TEResource>(), "Thunder", 40), S_OK);
  ASSERT_EQ(manager.RegisterResource(texture.As<TEResource>(), "Flash", 41), S_OK);
  ASSERT_EQ(manager.RegisterResource(other.As<TEResource>(), "NotASound", 42), S_OK);
  // Zero width fixes the angle at 0.5, which makes the sound's position predictable.
  AddRange(0.5f, 0.0f);
  TKZThunderLightning* lightning = AddLightning(false);
  lightning->sound.settings.SetResourceId(40);
  set.AttachOwner(&manager);
  ASSERT_EQ(set.ResolveLinks(), 0);
  ASSERT_EQ(lightning->sound.settings.GetTarget(), sound.Get()) << "found by id";

  TKZSkydome sky;
  sky.SetTerrainSet(&set);
  EXPECT_FLOAT_EQ(sky.thunderRangeTotal, 0.0f);
  TEObject scene;
  sky.SpawnLightning(1.0f, {10.0f, 5.0f, -2.0f}, &scene);
  EXPECT_TRUE(g_played.empty()) << "no lightning texture";
  EXPECT_EQ(sky.GetLightningCount(), 0);

  lightning->texture.SetTargetByName("Flash");
  lightning->texture.Attach(&set, &manager, nullptr);
  sky.SpawnLightning(1.0f, {10.0f, 5.0f, -2.0f}, &scene);
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(g_played[0].settings, sound.Get());
  EXPECT_EQ(g_played[0].scene, &scene);
  // Angle 0 points along +z: x is 10 + 30 sin 0.5, about 24.38, and z is -2 + 30 cos 0.5, about
  // 24.33, with the height left alone.
  EXPECT_NEAR(g_played[0].at.x, 10.0f + 30.0f * std::sin(0.5f), 1e-4f);
  EXPECT_FLOAT_EQ(g_played[0].at.y, 5.0f);
  EXPECT_NEAR(g_played[0].at.z, -2.0f + 30.0f * std::cos(0.5f), 1e-4f);
  sky.SpawnLightning(1.0f, {10.0f, 5.0f, -2.0f});
  EXPECT_EQ(g_played.size(), 1u) << "no scene, no sound";

  // A sound id naming another class resolves to nothing.
  set.ReleaseLinks();
  EXPECT_EQ(lightning->sound.settings.GetTarget(), nullptr);
  lightning->sound.settings.SetResourceId(42);
  ASSERT_EQ(set.ResolveLinks(), 0);
  EXPECT_EQ(lightning->sound.settings.GetTarget(), nullptr);
  // A missing texture also silences a thunder, so it is attached again to leave the unresolved
  // sound as the cause.
  lightning->texture.Attach(&set, &manager, nullptr);
  sky.SpawnLightning(1.0f, {}, &scene);
  EXPECT_EQ(g_played.size(), 1u);
  sky.ClearLightnings();
  // The set is a fixture member and outlives the local manager, so its links and owner are let go
  // before the manager is destroyed.
  set.ReleaseLinks();
  set.DetachOwner(&manager);
}

// A pack's lists may hold items of other kinds: they are no candidates.
TEST_F(Thunder, ItemsOfOtherKindsAreNoCandidates) {
  // With a range present and intensity 1.0 below, only the stray item's kind can make the first
  // pick fail.
  AddRange(0.0f, 0.0f);
  TERef stray;
  stray.Adopt(new TKZThunderRange);
  set.thunderLightnings.Add(stray.Get());
  TKZThunderPick pick;
  EXPECT_FALSE(PickThunderLightning(&set, 1.0f, 0.0f, &pick));
  TKZThunderLightning* lightning = AddLightning(false);
  ASSERT_TRUE(PickThunderLightning(&set, 1.0f, 0.0f, &pick));
  // The stray sits at list index 0 and the lightning at 1, so the draw has to run over the
  // filtered candidates, not the raw list.
  EXPECT_EQ(pick.lightning, lightning);
}

}  // namespace
