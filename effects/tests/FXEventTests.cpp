/*
 * Exercises sound event settings and the lists that hold them: random picks and frequencies, link
 * resolution, the play record built from an event, the editor properties and the archive bytes. An
 * event names its sample as text, and ResolveLinks with the fixture's manager turns that name into
 * a sample, so tests that need a sample rate or a play record resolve first. Lists live inside the
 * test bodies, while the fixture keeps its own references to the events made through Add. Archive
 * tests compare against hand-built chunks or write one object and read it into another.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXModule.h"
#include "effects/FXEvents.h"
#include "effects/FXResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

// A manager with one sample, "Hit", stored at 22050 Hz from a 44100 Hz source.
struct SoundEvents : ::testing::Test {
  // A fixed seed makes the random draws repeat from run to run. The fatal check on registration
  // keeps a test body from running without its sample, since gtest skips the body after a fatal
  // failure in SetUp.
  void SetUp() override {
    RegisterEffectsClasses();
    SeedPresentationRandom(77);
    hit.Adopt(new TSESFXResource);
    hit.As<TSESFXResource>()->sourceRate = 44100;
    // The stored rate is half the source rate, so a result scaled by the two rates can be told
    // apart from an unscaled one.
    hit.As<TSESFXResource>()->storedRate = 22050;
    ASSERT_EQ(manager.RegisterResource(hit.As<TEResource>(), "Hit", -1), 0);
  }
  // Runs after the test body, so the lists declared there are already gone and the references in
  // events are what keep the items usable. Every event is detached before the sample leaves the
  // manager.
  void TearDown() override {
    for (TERef& event : events) event.As<TFXEventSettings>()->Detach();
    manager.UnregisterResource(hit.As<TEResource>());
  }
  // Passing null for sample leaves the event without a name. Otherwise only the name is set here,
  // and the caller still has to resolve the event or its list. The item goes into the list and
  // into events, so TearDown can reach it later.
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
  // Members are destroyed in reverse order: these references go first, then hit, then the manager.
  std::vector<TERef> events;
};

// An empty list answers null, and a lone entry may repeat because there is no alternative. With
// two entries, avoiding the previous pick forces strict alternation. The first pick after b joins
// is only recorded, as either entry is allowed there.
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
  // No sample is named yet, so the rates play no part and the plain value comes back, including
  // the -1.
  event->frequency = -1;
  event->frequencyDelta = 0;
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(event->GetRandomFrequency(), -1);
  event->frequencyDelta = 10;
  std::set<int32_t> seen;
  // The delta reaches both ways and includes both ends: -1 - 10 = -11 and -1 + 10 = 9, which makes
  // 21 possible values. With 400 even draws, missing one of the ends is very unlikely, and the
  // fixed seed keeps the outcome stable.
  for (int32_t i = 0; i < 400; ++i) {
    const int32_t f = event->GetRandomFrequency();
    EXPECT_GE(f, -11);
    EXPECT_LE(f, 9);
    seen.insert(f);
  }
  EXPECT_TRUE(seen.count(-11) && seen.count(9)) << "both ends are drawn";
  // Against the sample: 44100 at a stored 22050 plays at half.
  event->sample.SetTargetByName("Hit");
  // The name alone gives no rates, so the link is resolved before the frequency is asked for. No
  // particle list is needed for that. Worked through: 44100 * 22050 / 44100 = 22050.
  event->ResolveLinks(&manager, nullptr);
  event->frequency = 44100;
  event->frequencyDelta = 0;
  EXPECT_EQ(event->GetRandomFrequency(), 22050);
}

TEST_F(SoundEvents, ResolvingMakesSoundsAndKeepsTheLowPassMaximumAboveItsMinimum) {
  TFXEventSettingsList list;
  TFXEventSettings* sound = Add(list, "Hit");
  TFXEventSettings* missing = Add(list, "Nothing");
  // Both events start with a type other than kSound. The one whose sample is found is turned into
  // kSound, while the one with an unknown name keeps kMove.
  sound->eventType = TFXEventSettings::kPlayAtDeath;
  missing->eventType = TFXEventSettings::kMove;
  // A negative minimum leaves the maximum alone, so 0 stays 0 although it is above -1 by only one.
  // With 10 and 10 the maximum does not exceed the minimum and is raised to 11.
  sound->lowPassMin = -1.0f;
  sound->lowPassMax = 0.0f;
  missing->lowPassMin = 10.0f;
  missing->lowPassMax = 10.0f;
  // The emitted record: the last of the id in the list.
  TFXParticleSettingsList particles;
  TERef first, second;
  particles.CreateItem(first);
  particles.CreateItem(second);
  // Both records get the same id before they are added, so effectId 5 matches twice and the order
  // of the Add calls decides which one is linked.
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
  // Setting the property reports success for 0 and -2 too, although delay stays at 1. A caller
  // cannot tell from the result that the value was not taken.
  for (float set : {0.0f, -2.0f}) {
    ASSERT_TRUE(SetObjectProperty(&event, "Delay (s)", PropertyWordFromFloat(set)));
    EXPECT_EQ(event.delay, 1.0f);
  }
  ASSERT_TRUE(SetObjectProperty(&event, "Delay (s)", PropertyWordFromFloat(0.25f)));
  EXPECT_EQ(event.delay, 0.25f);
  EXPECT_FALSE(event.IsEndless(nullptr));
  // The same event, with the same positive delay, becomes endless only once its time is negative.
  event.time = -1.0f;
  EXPECT_TRUE(event.IsEndless(nullptr));
}

TEST_F(SoundEvents, APlayRecordTakesTheEventAndTheListsGroup) {
  TFXEventSettingsList list;
  TFXEventSettings* event = Add(list, "Hit");
  // The record is filled from the resolved sample, so this has to come before the first fill.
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
  // The list holds one event, so the random pick is certain. Volume is drawn from 0.5 - 0.25 to
  // 0.5 + 0.25, and the fade of 0.5 s is stored as 500000 microseconds.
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
  // The last argument selects looping: true gives a loop count of 0, false gives 1. The group is
  // identified by the address of the list itself.
  ASSERT_EQ(FillSamplePlayInfoFromEvent(&info, event, &list, true), 0);
  EXPECT_EQ(info.group, &list);
  EXPECT_EQ(info.groupLimit, 1);
  EXPECT_EQ(info.loopCount, 0);
  // Seconds become microseconds here as well: 0.5 gives 500000.
  list.maxSimultaneous = 0;
  list.nextDelay = 0.5f;
  ASSERT_EQ(FillSamplePlayInfoFromEvent(&info, event, &list, false), 0);
  EXPECT_EQ(info.nextDelay, 500000);
  // Neither again: the record that held a group goes ungrouped.
  list.nextDelay = 0.0f;
  // The same record is reused on purpose. Filling must clear the group, its limit and its delay,
  // or values from the earlier calls would remain.
  ASSERT_EQ(FillSamplePlayInfoFromEvent(&info, event, &list, false), 0);
  EXPECT_EQ(info.group, nullptr);
  EXPECT_EQ(info.nextDelay, 0);
  EXPECT_EQ(info.groupLimit, 0);
  // No sample found: nothing to play.
  TFXEventSettings* silent = Add(list, "Nothing");
  // Resolving an unregistered name leaves the event without a sample, and the fill reports that
  // with -1 instead of 0.
  silent->ResolveLinks(&manager, nullptr);
  EXPECT_EQ(FillSamplePlayInfoFromEvent(&info, silent, &list, false), -1);
}

// Every own field non-default, stored under its id in the table's order
// (the shared fields at their defaults store nothing).
TEST_F(SoundEvents, EveryOwnFieldIsStoredUnderItsId) {
  // The sample is left unnamed, which is why id 70 is expected as an empty chunk.
  TFXEventSettings event;
  event.id = 5;
  event.effectId = 4;
  event.start = 0.25f;
  event.eventType = TFXEventSettings::kPlayAtDeath;
  event.particles = 3;
  event.particlesDelta = 1;
  event.delay = 0.5f;
  event.delayDelta = 0.125f;
  event.startDelta = 0.0625f;
  event.playMode = 1;
  event.frequency = 30000;
  event.frequencyDelta = 500;
  event.volume = 0.5f;
  event.volumeDelta = 0.25f;
  event.minDistance = 2.0f;
  event.maxDistance = 40.0f;
  event.priority = 10000;
  event.fadeTime = 1.5f;
  event.linearFalloff = 1;
  event.reverb = 0.1f;
  event.lowPassMin = 3.0f;
  event.lowPassMax = 9.0f;
  // The comparison is byte for byte, so a changed id, order or width fails here even where writing
  // and reading back would still agree. Falloff is stored as a single byte, unlike the integer
  // fields around it.
  const std::vector<uint8_t> expected = ArchiveChunk()
                                            .Int(1, 5)
                                            .Int(50, 4)
                                            .Float(51, 0.25f)
                                            .Int(52, 2)
                                            .Int(54, 3)
                                            .Int(55, 1)
                                            .Float(56, 0.5f)
                                            .Float(57, 0.125f)
                                            .Float(58, 0.25f)
                                            .Float(59, 0.0625f)
                                            .Int(60, 1)
                                            .Int(61, 30000)
                                            .Int(62, 500)
                                            .Float(63, 0.5f)
                                            .Float(64, 0.25f)
                                            .Float(65, 2.0f)
                                            .Float(66, 40.0f)
                                            .Int(69, 10000)
                                            .Chunk(70, ArchiveChunk())
                                            .Float(72, 1.5f)
                                            .Byte(74, 1)
                                            .Float(75, 0.1f)
                                            .Float(76, 3.0f)
                                            .Float(77, 9.0f)
                                            .Bytes();
  EXPECT_EQ(WriteArchive(event), expected);
}

// The list's group fields read from 20, 21 and 22; a list without them
// reads no limit and no delay.
TEST_F(SoundEvents, TheListsGroupFieldsAreReadFromTheirIds) {
  TFXEventSettingsList grouped;
  ASSERT_TRUE(ReadArchive(grouped, ArchiveChunk().Int(10, 4).Int(20, 2).Float(21, 0.25f).Float(22, 0.125f).Bytes()));
  EXPECT_EQ(grouped.GetNextId(), 4);
  EXPECT_EQ(grouped.maxSimultaneous, 2);
  EXPECT_EQ(grouped.nextDelay, 0.25f);
  EXPECT_EQ(grouped.nextDelayDelta, 0.125f);
  TFXEventSettingsList plain;
  // Starting from non-zero values shows that reading resets absent group fields to 0. Events
  // behave differently: their own fields survive when absent from the archive.
  plain.maxSimultaneous = 7;
  plain.nextDelay = 3.0f;
  plain.nextDelayDelta = 1.0f;
  ASSERT_TRUE(ReadArchive(plain, ArchiveChunk().Int(10, 4).Bytes()));
  EXPECT_EQ(plain.maxSimultaneous, 0);
  EXPECT_EQ(plain.nextDelay, 0.0f);
  EXPECT_EQ(plain.nextDelayDelta, 0.0f);
}

// The editor's view of an event and of a list: names, types and
// descriptions in order.
TEST_F(SoundEvents, PropertiesAreTheEditorsInOrder) {
  // Names and descriptions are compared character for character, so a change of wording in the
  // settings needs the same change in these tables.
  struct Row {
    const char* name;
    uint32_t type;
    const char* description;
  };
  constexpr uint32_t kFloat = 0x400201, kInt = 0x400200;
  const Row rows[] = {
      {"Start (s)", kFloat, "Time before the event starts"},
      {"Start (+-)", kFloat, "Random delta for Start"},
      {"Delay (s)", kFloat, "Delay between event triggerings"},
      {"Delay (+-)", kFloat, "Random delta for Delay"},
      {"Particles", kInt, "Number of particles to spawn"},
      {"Particles (+-)", kInt, "Random delta for Particles"},
      {"Effect", 0x73000b, "The Effect to trigger"},
      {"Event Type", 0x73000c, "Play=normal, PlayAtDeath=Play when the owner particle dies"},
      {"Play Mode", 0x730011, "Normal=default, Follow=Follows the parent particles movement"},
      {"SFX", 0x410801, ""},
      {"SFX Volume (0-1)", kFloat, ""},
      {"SFX Volume (+-)", kFloat, ""},
      {"SFX Frequency", kInt, ""},
      {"SFX Frequency (+-)", kInt, ""},
      {"SFX Min Distance", kFloat, ""},
      {"SFX Max Distance", kFloat, ""},
      {"SFX Priority", 0x730030, ""},
      {"SFX Reverb Volume", kFloat, ""},
      {"SFX FadeInOut Time (s)", kFloat, "Time the sample is faded in/out when played/stopped"},
      {"SFX LinearFalloff", 0x400206, "Sets whether the sample uses linear falloff for volume over distance"},
      {"SFX Low Pass Filter Min Distance", kFloat,
       "Distance at which the low pass filter starts affecting the sample (negative disables the feature)"},
      {"SFX Low Pass Filter Max Distance", kFloat,
       "Distance at which the low pass filter cuts off the sample completely (ignored if the min distance is "
       "negative)"},
  };
  TFXEventSettings event;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&event, &list);
  constexpr int32_t kShared = 3;  // "Name", "Time (s)", "Time (+-)"
  // A fatal check, because the loop below indexes items by the expected count.
  ASSERT_EQ(list.count, kShared + static_cast<int32_t>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The shared properties come first, so row 0, "Start (s)", is found at index 3.
    const TEPropertyInfo& info = list.items[kShared + i];
    EXPECT_STREQ(info.name, rows[i].name) << i;
    EXPECT_EQ(info.type, rows[i].type) << rows[i].name;
    EXPECT_STREQ(info.description, rows[i].description) << rows[i].name;
  }
  const Row group[] = {
      {"MaxSimultaneous", kInt, "Maximum number of sounds from this group that can be plated at once"},
      {"NextDelay (s)", kFloat, "Minimum time that must pass before another sound from this group can be played"},
      {"NextDelay (+-)", kFloat, "+- added to NextDelay"},
  };
  TFXEventSettingsList events;
  TEPropertyInfoList answers;
  EnumerateObjectProperties(&events, &answers);
  // A list has no shared properties in front, so its rows are compared from index 0.
  ASSERT_EQ(answers.count, 3);
  for (size_t i = 0; i < std::size(group); ++i) {
    EXPECT_STREQ(answers.items[i].name, group[i].name);
    EXPECT_EQ(answers.items[i].type, group[i].type) << group[i].name;
    EXPECT_STREQ(answers.items[i].description, group[i].description) << group[i].name;
  }
}

TEST_F(SoundEvents, FieldsKeepTheirValuesWhenAbsentAndSurviveTheirArchive) {
  TFXEventSettings from;
  from.start = 1.5f;
  from.eventType = TFXEventSettings::kPlayAtDeath;
  from.effectId = 4;
  from.frequency = 30000;
  from.frequencyDelta = 500;
  from.linearFalloff = 1;
  // Zero differs from the default of 0.3 seen on kept below, so this shows that a zero is really
  // stored and not taken for an absent value.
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
  // The sample travels as its name and can be read back without resolving anything.
  EXPECT_STREQ(to.sample.GetReference().CStr(), "Hit");
  // A record of only the shared fields: the event's own values stand.
  TFXAbstractSettings bare;
  TFXEventSettings kept;
  // Set away from the defaults before reading, so a read that reset the event would be noticed.
  // Reverb is left untouched and shows its default.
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
