#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXEvents.h"
#include "effects/FXResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

// A manager with one sample, "Hit", stored at 22050 Hz from a 44100 Hz source.
struct SoundEvents : ::testing::Test {
  void SetUp() override {
    RegisterEffectResourceClasses();
    SeedPresentationRandom(77);
    hit.Adopt(new TSESFXResource);
    hit.As<TSESFXResource>()->sourceRate = 44100;
    hit.As<TSESFXResource>()->storedRate = 22050;
    ASSERT_EQ(manager.RegisterResource(hit.As<TEResource>(), "Hit", -1), 0);
  }
  void TearDown() override {
    for (TERef& event : events) event.As<TFXEventSettings>()->Detach();
    manager.UnregisterResource(hit.As<TEResource>());
  }
  TFXEventSettings* Add(TFXEventSettingsList& list, const char* sample) {
    TERef item;
    list.CreateItem(item);
    auto* event = item.As<TFXEventSettings>();
    if (sample) event->sample.SetTargetByName(sample);
    list.Add(event);
    events.push_back(item);
    return event;
  }
  TEResourceManager manager;
  TERef hit;
  std::vector<TERef> events;
};

TEST_F(SoundEvents, TwoEntriesAlternateStrictlyAndOneIsPickedAgain) {
  TFXEventSettingsList list;
  EXPECT_EQ(list.PickRandomEntry(), nullptr);
  TFXEventSettings* a = Add(list, "Hit");
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.PickRandomEntry(), a);
  TFXEventSettings* b = Add(list, "Hit");
  TFXEventSettings* last = list.PickRandomEntry();
  for (int32_t i = 0; i < 40; ++i) {
    TFXEventSettings* next = list.PickRandomEntry();
    EXPECT_NE(next, last) << i;
    EXPECT_TRUE(next == a || next == b);
    last = next;
  }
}

TEST_F(SoundEvents, FrequenciesKeepOrScaleTheRate) {
  TFXEventSettingsList list;
  TFXEventSettings* event = Add(list, nullptr);
  event->frequency = -1;
  event->frequencyDelta = 0;
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(event->GetRandomFrequency(), -1);
  event->frequencyDelta = 10;
  std::set<int32_t> seen;
  for (int32_t i = 0; i < 400; ++i) {
    const int32_t f = event->GetRandomFrequency();
    EXPECT_GE(f, -11);
    EXPECT_LE(f, 9);
    seen.insert(f);
  }
  EXPECT_TRUE(seen.count(-11) && seen.count(9)) << "both ends are drawn";
  // Against the sample: 44100 at a stored 22050 plays at half.
  event->sample.SetTargetByName("Hit");
  event->ResolveLinks(&manager, nullptr);
  event->frequency = 44100;
  event->frequencyDelta = 0;
  EXPECT_EQ(event->GetRandomFrequency(), 22050);
}

TEST_F(SoundEvents, ResolvingMakesSoundsAndKeepsTheLowPassMaximumAboveItsMinimum) {
  TFXEventSettingsList list;
  TFXEventSettings* sound = Add(list, "Hit");
  TFXEventSettings* missing = Add(list, "Nothing");
  sound->eventType = TFXEventSettings::kPlayAtDeath;
  missing->eventType = TFXEventSettings::kMove;
  sound->lowPassMin = -1.0f;
  sound->lowPassMax = 0.0f;
  missing->lowPassMin = 10.0f;
  missing->lowPassMax = 10.0f;
  // The emitted record: the last of the id in the list.
  TFXParticleSettingsList particles;
  TERef first, second;
  particles.CreateItem(first);
  particles.CreateItem(second);
  first.As<TESettings>()->id = 5;
  second.As<TESettings>()->id = 5;
  particles.Add(first.Get());
  particles.Add(second.Get());
  sound->effectId = 5;
  list.ResolveLinks(&manager, &particles);
  EXPECT_EQ(sound->eventType, TFXEventSettings::kSound);
  EXPECT_EQ(missing->eventType, TFXEventSettings::kMove);
  EXPECT_EQ(sound->lowPassMax, 0.0f);
  EXPECT_EQ(missing->lowPassMax, 11.0f);
  EXPECT_EQ(sound->effect, second.Get());
  EXPECT_EQ(sound->owner, &particles);
  EXPECT_EQ(missing->effect, nullptr);
}

TEST_F(SoundEvents, DelaysAreSetOnlyPositiveAndEndlessNeedsOne) {
  TFXEventSettings event;
  for (float set : {0.0f, -2.0f}) {
    ASSERT_TRUE(SetObjectProperty(&event, "Delay (s)", PropertyWordFromFloat(set)));
    EXPECT_EQ(event.delay, 1.0f);
  }
  ASSERT_TRUE(SetObjectProperty(&event, "Delay (s)", PropertyWordFromFloat(0.25f)));
  EXPECT_EQ(event.delay, 0.25f);
  EXPECT_FALSE(event.IsEndless(nullptr));
  event.time = -1.0f;
  EXPECT_TRUE(event.IsEndless(nullptr));
}

TEST_F(SoundEvents, APlayRecordTakesTheEventAndTheListsGroup) {
  TFXEventSettingsList list;
  TFXEventSettings* event = Add(list, "Hit");
  event->ResolveLinks(&manager, nullptr);
  event->volume = 0.5f;
  event->volumeDelta = 0.25f;
  event->priority = 10000;
  event->reverb = 0.1f;
  event->minDistance = 2.0f;
  event->maxDistance = 40.0f;
  event->fadeTime = 0.5f;
  event->linearFalloff = 1;
  TSESamplePlayInfo info;
  ASSERT_EQ(FillRandomSamplePlayInfo(&list, &info), 0);
  EXPECT_EQ(info.sample, hit.Get());
  EXPECT_GE(info.volume, 0.25f);
  EXPECT_LE(info.volume, 0.75f);
  EXPECT_EQ(info.rate, -1);
  EXPECT_EQ(info.priority, 10000);
  EXPECT_EQ(info.loopCount, 1);
  EXPECT_EQ(info.fadeTime, 500000);
  EXPECT_EQ(info.maximumDistance, 40.0f);
  EXPECT_EQ(info.linearFalloff, 1);
  EXPECT_EQ(info.group, nullptr) << "no limit and no delay: ungrouped";
  list.maxSimultaneous = 1;
  ASSERT_EQ(FillSamplePlayInfoFromEvent(&info, event, &list, true), 0);
  EXPECT_EQ(info.group, &list);
  EXPECT_EQ(info.groupLimit, 1);
  EXPECT_EQ(info.loopCount, 0);
  list.maxSimultaneous = 0;
  list.nextDelay = 0.5f;
  ASSERT_EQ(FillSamplePlayInfoFromEvent(&info, event, &list, false), 0);
  EXPECT_EQ(info.nextDelay, 500000);
  // No sample found: nothing to play.
  TFXEventSettings* silent = Add(list, "Nothing");
  silent->ResolveLinks(&manager, nullptr);
  EXPECT_EQ(FillSamplePlayInfoFromEvent(&info, silent, &list, false), -1);
}

TEST_F(SoundEvents, FieldsKeepTheirValuesWhenAbsentAndSurviveTheirArchive) {
  TFXEventSettings from;
  from.start = 1.5f;
  from.eventType = TFXEventSettings::kPlayAtDeath;
  from.effectId = 4;
  from.frequency = 30000;
  from.frequencyDelta = 500;
  from.linearFalloff = 1;
  from.reverb = 0.0f;
  from.lowPassMin = 3.0f;
  from.lowPassMax = 9.0f;
  from.sample.SetTargetByName("Hit");
  TFXEventSettings to;
  ASSERT_TRUE(ReadArchive(to, WriteArchive(from)));
  EXPECT_EQ(to.start, 1.5f);
  EXPECT_EQ(to.eventType, TFXEventSettings::kPlayAtDeath);
  EXPECT_EQ(to.effectId, 4);
  EXPECT_EQ(to.frequency, 30000);
  EXPECT_EQ(to.frequencyDelta, 500);
  EXPECT_EQ(to.linearFalloff, 1);
  EXPECT_EQ(to.reverb, 0.0f);
  EXPECT_EQ(to.lowPassMin, 3.0f);
  EXPECT_EQ(to.lowPassMax, 9.0f);
  EXPECT_STREQ(to.sample.GetReference().CStr(), "Hit");
  // A record of only the shared fields: the event's own values stand.
  TFXAbstractSettings bare;
  TFXEventSettings kept;
  kept.delay = 3.0f;
  kept.frequency = 11025;
  ASSERT_TRUE(ReadArchive(kept, WriteArchive(bare)));
  EXPECT_EQ(kept.delay, 3.0f);
  EXPECT_EQ(kept.frequency, 11025);
  EXPECT_EQ(kept.reverb, 0.3f);
  // The list's group fields.
  TFXEventSettingsList list;
  list.maxSimultaneous = 2;
  list.nextDelay = 0.25f;
  list.nextDelayDelta = 0.125f;
  TFXEventSettingsList back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(list)));
  EXPECT_EQ(back.maxSimultaneous, 2);
  EXPECT_EQ(back.nextDelay, 0.25f);
  EXPECT_EQ(back.nextDelayDelta, 0.125f);
}

}  // namespace
