/*
 * Checks how sound events are picked from a list and where the play ends up. A play without a
 * scene goes to the sound engine, here a queue that records it, while a scene with a listener set
 * receives the play and its stop in the set instead. The same routes are tried through a bare
 * event list, through settings holding such a list, and through a control's link to those
 * settings. Picks depend on the list remembering its last one, so the order of plays within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "effects/FXModule.h"
#include "effects/FXEvents.h"
#include "effects/FXResource.h"
#include "effects/FXSoundPlay.h"
#include "effects/FXSoundResource.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/Sound/KZListenerSet.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/World/KZScene.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

// Stands in for the sound engine and keeps each queued play, so tests can read the sample,
// position and loop count. It returns a play id as handle, which callers compare with 0 to learn
// whether anything was played.
class Queue : public TQuietSoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    samples.push_back(record);
    return NextPlayId();
  }
  std::vector<TSESamplePlayInfo> samples;
};

// Three thunder entries over three samples of one manager.
struct SoundEventPlays : ::testing::Test {
  // The samples are registered before the list resolves its links, because the entries refer to
  // them by name only. The fixed seed makes the random picks the same on each run.
  void SetUp() override {
    RegisterEffectsClasses();
    SeedPresentationRandom(5);
    const char* names[3] = {"Thunder1", "Thunder2", "Thunder3"};
    for (int32_t i = 0; i < 3; ++i) {
      samples[i].Adopt(new TSESFXResource);
      ASSERT_EQ(manager.RegisterResource(samples[i].As<TEResource>(), names[i], -1), 0);
      TERef item;
      list.CreateItem(item);
      item.As<TFXEventSettings>()->sample.SetTargetByName(names[i]);
      list.Add(item.Get());
    }
    list.ResolveLinks(&manager, nullptr);
  }
  // The list lets go of its samples before the manager unregisters them; the reverse order would
  // leave entries linked to resources already taken out.
  void TearDown() override {
    list.DetachContext();
    for (TERef& sample : samples) manager.UnregisterResource(sample.As<TEResource>());
  }
  // Members are destroyed in reverse order, so the manager declared first outlives the sample
  // references and the list that work with it.
  TEResourceManager manager;
  TERef samples[3];
  TFXEventSettingsList list;
  Queue queue;
};

TEST_F(SoundEventPlays, PicksNeverRepeatAndPlayAtThePointThroughTheQueue) {
  const void* last = nullptr;
  for (int32_t i = 0; i < 30; ++i) {
    // Only the first play is looped. A looped play is queued with a loop count of 0 and a single
    // one with 1, as the last check in the loop shows.
    const int32_t handle = PlaySoundEvent(&list, nullptr, {1.0f, 2.0f, 3.0f}, i == 0, 7, 9);
    ASSERT_NE(handle, 0);
    const TSESamplePlayInfo& played = queue.samples.back();
    EXPECT_NE(played.sample, last) << i;
    last = played.sample;
    EXPECT_EQ(played.positional, 1);
    EXPECT_EQ(played.position[2], 3.0f);
    EXPECT_EQ(played.loopCount, i == 0 ? 0 : 1);
  }
  StopPlayingSound(nullptr, 5);
  // Handle 0 is what a failed play returns, so stopping it must do nothing; only 5 reaches the
  // engine.
  StopPlayingSound(nullptr, 0);
  EXPECT_EQ(queue.stopped, std::vector<int32_t>{5});
  TFXEventSettingsList empty;
  EXPECT_EQ(PlaySoundEvent(&empty, nullptr, {}, false, 0, 0), 0);
  EXPECT_EQ(PlaySFXLink(nullptr, nullptr, {}, nullptr, 0), 0);
  // Without a sound engine nothing plays.
  SetSoundEngine(nullptr);
  EXPECT_EQ(PlaySoundEvent(&list, nullptr, {}, false, 0, 0), 0);
  EXPECT_EQ(PlaySFXLink(&list, nullptr, {}, nullptr, 0), 0);
  // The engine is set through a free function, not held by the fixture alone, so the change has to
  // be undone here.
  SetSoundEngine(&queue);
}

TEST_F(SoundEventPlays, AListenerSetTakesTheScenesPlaysAndStops) {
  TKZScene scene;
  TSEListenerSet set;
  set.AddListener({0.0f, 0.0f, 0.0f});
  scene.listenerSet = &set;
  const int32_t handle = PlaySoundEvent(&list, &scene, {4.0f, 0.0f, 0.0f}, false, 1, 2);
  EXPECT_NE(handle, 0);
  // Only the address is used, to tell one owner from another.
  int owner = 0;
  const int32_t first = PlaySFXLink(&list, &scene, {}, &owner, 3);
  // The same owner and number give back the first handle and add no second play. That leaves two
  // pending entries, one from PlaySoundEvent and one from the link, not three.
  EXPECT_EQ(PlaySFXLink(&list, &scene, {}, &owner, 3), first);
  EXPECT_EQ(set.pending.size(), 2u);
  StopPlayingSound(&scene, handle);
  EXPECT_EQ(set.stops, std::vector<int32_t>{handle});
  EXPECT_TRUE(queue.samples.empty());
  set.Discard();
}

// The engine's sound-effect settings hold a list the core's callers (the
// thunder) and the SFX spawner play through: picks never repeat, a scene of
// the engine core takes the play, anything but a sound-only resource plays
// nothing.
TEST_F(SoundEventPlays, SoundSettingsPlayTheirListForTheCoreAndFillForTheSpawner) {
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x40000b0, made), 0);
  auto* settings = made.As<TKZSFXSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_STREQ(settings->GetTypeTag(), "KZSFX");
  // The settings hand out their own list, not a copy, so the plays below share the memory of the
  // last pick.
  EXPECT_EQ(SoundEventsOf(settings), &settings->events);
  for (int32_t i = 0; i < 2; ++i) {
    TERef item;
    settings->events.CreateItem(item);
    item.As<TFXEventSettings>()->sample.SetTargetByName(i == 0 ? "Thunder1" : "Thunder2");
    settings->events.Add(item.Get());
  }
  settings->events.ResolveLinks(&manager, nullptr);

  const void* last = nullptr;
  for (int32_t i = 0; i < 6; ++i) {
    ASSERT_NE(PlaySettingsSoundEvent(settings, nullptr, {5.0f, 6.0f, 7.0f}, false), 0);
    EXPECT_NE(queue.samples.back().sample, last) << i;
    last = queue.samples.back().sample;
    EXPECT_EQ(queue.samples.back().position[0], 5.0f);
  }
  TKZScene scene;
  TSEListenerSet set;
  set.AddListener({0.0f, 0.0f, 0.0f});
  scene.listenerSet = &set;
  // This play uses up a pick too. If the loop ended on the first entry, the scene gets the second,
  // and the fill below returns to the first, which is the sample in last.
  EXPECT_NE(PlaySettingsSoundEvent(settings, &scene, {}, false), 0);
  EXPECT_EQ(set.pending.size(), 1u) << "through the scene's listener set";
  set.Discard();

  TSESamplePlayInfo filled;
  ASSERT_EQ(FillSettingsSoundEvent(settings, &filled), 0);
  EXPECT_NE(filled.sample, nullptr);
  // Two entries alternate strictly: the listener set's pick came between.
  EXPECT_EQ(filled.sample, last);
  TEObject other;
  EXPECT_EQ(SoundEventsOf(&other), nullptr);
  EXPECT_EQ(PlaySettingsSoundEvent(nullptr, nullptr, {}, false), 0);
  EXPECT_LT(FillSettingsSoundEvent(&other, &filled), 0);
  // The settings' list is separate from the fixture's, so TearDown does not detach it; that must
  // happen here, before the samples are unregistered.
  settings->events.DetachContext();
}

// A control's sound link plays its settings' entries on the sound thread,
// not positional, looped or once, alternating between two entries.
TEST_F(SoundEventPlays, ASoundLinkPlaysItsSettingsOnTheQueueLoopedOrOnce) {
  TERef made;
  made.Adopt(new TKZSFXSettings);
  auto* settings = made.As<TKZSFXSettings>();
  for (const char* name : {"Thunder1", "Thunder2"}) {
    TERef item;
    settings->events.CreateItem(item);
    item.As<TFXEventSettings>()->sample.SetTargetByName(name);
    settings->events.Add(item.Get());
  }
  settings->events.ResolveLinks(&manager, nullptr);
  ASSERT_EQ(manager.RegisterResource(settings, "AimStart", 50), 0);
  TKZSFXLink link;
  EXPECT_EQ(PlaySFXLink(&link, false), 0) << "no settings";
  EXPECT_EQ(PlaySFXLink(static_cast<const TKZSFXLink*>(nullptr), false), 0);
  // The link finds its settings by the id 50 they were registered under, so registration has to
  // come before AttachById.
  link.settings.SetResourceId(50);
  ASSERT_EQ(link.settings.AttachById(&link, &manager), 0);
  ASSERT_EQ(link.settings.GetTarget(), settings);

  const int32_t looped = PlaySFXLink(&link, true);
  EXPECT_NE(looped, 0);
  ASSERT_EQ(queue.samples.size(), 1u);
  EXPECT_EQ(queue.samples[0].positional, 0);
  EXPECT_EQ(queue.samples[0].loopCount, 0);
  EXPECT_NE(PlaySFXLink(&link, false), 0);
  ASSERT_EQ(queue.samples.size(), 2u);
  EXPECT_EQ(queue.samples[1].loopCount, 1);
  EXPECT_NE(queue.samples[1].sample, queue.samples[0].sample);
  EXPECT_NE(queue.samples[1].sample, nullptr);
  // Taken down in the reverse order of the set-up: the link leaves the settings, the settings'
  // entries leave their samples, and then the settings leave the manager.
  link.settings.Detach();
  settings->events.DetachContext();
  manager.UnregisterResource(settings);
}

}  // namespace
