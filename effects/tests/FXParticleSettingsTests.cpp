/*
 * Checks what particle and event records do with their own fields: preparing them for use,
 * searching emitted records for endlessness, archiving, and editing through named properties.
 * PrepareLinks turns stored values into derived ones such as fadeRate, imageRate and colorDelta,
 * and some property edits must refresh these without a second call. The endlessness search depends
 * on ResolveLinks having turned each event's effectId into a pointer first. The archive tests
 * write one object and read the bytes into another, or compare them with a chunk built by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

struct ParticleSettings : ::testing::Test {
  void SetUp() override { RegisterEffectsClasses(); }
};

// Stored modes 0 to 11 hold two choices in one number. PrepareLinks turns each pair into one fade
// mode from 12 to 17 and puts the even or odd half into blendMode: 2 gives 14 with blend 0, and 3
// gives 14 with blend 1. The blend stored beside such a mode is overwritten, as the row {2, 1, 14,
// 0} shows. Modes 12 and 17 are already split, so they and their blend pass through unchanged, and
// preparing a record again does no harm to them.
TEST_F(ParticleSettings, OlderFadeModesSplitIntoFadeAndBlend) {
  struct Case {
    int32_t stored, blend, fade, blendAfter;
  };
  const Case cases[] = {{0, 0, 13, 0}, {1, 0, 13, 1},  {2, 1, 14, 0},  {3, 0, 14, 1},  {4, 1, 15, 0},
                        {5, 0, 15, 1}, {6, 0, 17, 0},  {7, 0, 17, 1},  {8, 1, 12, 0},  {9, 0, 12, 1},
                        {10, 1, 16, 0}, {11, 0, 16, 1}, {12, 1, 12, 1}, {17, 0, 17, 0}};
  for (const Case& c : cases) {
    TFXParticleSettings item;
    item.fadeMode = c.stored;
    item.blendMode = c.blend;
    item.PrepareLinks(nullptr, nullptr);
    EXPECT_EQ(item.fadeMode, c.fade) << c.stored;
    EXPECT_EQ(item.blendMode, c.blendAfter) << c.stored;
  }
}

TEST_F(ParticleSettings, LinkPreparationFindsConstantsCullDistanceAndRates) {
  TFXParticleSettings item;
  // Equal ends leave nothing to animate, so preparation replaces colour mode 3 with the constant
  // one. The size keeps its mode because its X range, 1 to 2, is still open even though Y is
  // closed.
  item.colorMin = item.colorMax = 0x102030;
  item.colorMode = 3;
  item.sizeXMin = 1.0f;
  item.sizeXMax = 2.0f;
  item.sizeYMin = item.sizeYMax = 1.0f;
  item.sizeMode = 1;
  item.maxCullDistance = 0.0f;
  // The rate is the reciprocal of the time: 1 / 0.5 gives 2. A time of 0 must give a rate of 0
  // instead of a division by zero, which imageTime covers.
  item.fadeTime = 0.5f;
  item.imageTime = 0.0f;
  item.PrepareLinks(nullptr, nullptr);
  EXPECT_EQ(item.colorMode, TFXParticleSettings::kAnimateConstant);
  EXPECT_EQ(item.sizeMode, 1);  // X varies
  EXPECT_EQ(item.maxCullDistance, 100.0f);
  EXPECT_EQ(item.fadeRate, 2.0f);
  EXPECT_EQ(item.imageRate, 0.0f);
  item.sizeXMax = 1.0f;
  item.colorMax = 0x0040ff;
  // The mode has to be set again because the first preparation overwrote it with the constant one.
  // Now the colour ends differ, so 5 must stay.
  item.colorMode = 5;
  item.PrepareLinks(nullptr, nullptr);
  EXPECT_EQ(item.sizeMode, TFXParticleSettings::kAnimateConstant);
  EXPECT_EQ(item.colorMode, 5);
  // Blue, green, red.
  EXPECT_EQ(item.colorDelta[0], 0xff - 0x30);
  // Deltas are signed and taken per channel, maximum minus minimum. From 0x102030 to 0x0040ff blue
  // gains 207, green gains 32 and red falls by 16, so an unsigned channel type would break the
  // last one.
  EXPECT_EQ(item.colorDelta[1], 0x40 - 0x20);
  EXPECT_EQ(item.colorDelta[2], -0x10);
}

// Two records emitting each other through endless-free events: the visited
// list ends the question; an endless visible record or an endless event says
// yes.
TEST_F(ParticleSettings, EndlessnessFollowsEmittedRecordsOnce) {
  TFXResource resource;
  for (int32_t i = 0; i < 2; ++i) {
    TERef item;
    resource.particles.CreateItem(item);
    resource.particles.Add(item.Get());
  }
  TFXParticleSettings* a = resource.ParticleAt(0);
  TFXParticleSettings* b = resource.ParticleAt(1);
  auto emit = [](TFXParticleSettings* from, TFXParticleSettings* to) {
    TERef made;
    from->events.CreateItem(made);
    auto* event = made.As<TFXEventSettings>();
    // An event names its target by id alone; the pointer in event->effect is only filled in by
    // ResolveLinks. Both records must therefore exist, with their ids, before events are made
    // between them.
    event->effectId = to->id;
    from->events.Add(event);
    return event;
  };
  TFXEventSettings* ab = emit(a, b);
  emit(b, a);
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_EQ(ab->effect, b);
  TEObjectList visited;
  EXPECT_FALSE(a->IsEndless(&visited));
  EXPECT_EQ(visited.GetCount(), 2);
  b->time = -1.0f;  // endless but invisible
  // Each query gets a fresh list, since records left in it by an earlier query would count as
  // already visited.
  TEObjectList again;
  EXPECT_FALSE(a->IsEndless(&again));
  // Image 0 makes b visible, so its negative time now counts, and a becomes endless through the
  // event that emits b.
  b->imageMin = 0;
  TEObjectList third;
  EXPECT_TRUE(a->IsEndless(&third));
  // b gets a finite life again so that the event's own negative time is the sole cause of the next
  // answer.
  b->time = 1.0f;
  ab->time = -1.0f;  // an endless event firing
  TEObjectList fourth;
  EXPECT_TRUE(a->IsEndless(&fourth));
  resource.ReleaseLinks();
}

TEST_F(ParticleSettings, OwnFieldsSurviveTheArchiveAndPropertiesEditThem) {
  TFXParticleSettings from;
  from.colorMin = 0x112233;
  from.colorMax = 0x445566;
  from.colorTime = 2.0f;
  from.colorMode = 7;
  from.fadeMin = 0.25f;
  from.fadeMax = 0.75f;
  from.fadeTime = 1.5f;
  from.fadeMode = 16;
  from.imageMin = 3;
  from.imageMax = 9;
  from.imageTime = 0.2f;
  from.imageMode = 8;
  from.sizeTime = 4.0f;
  from.spare1 = {1.0f, 2.0f, 3.0f};
  from.blendMode = 1;
  from.particleType = 3;
  from.maxCullDistance = 90.0f;
  from.farCullDistance = 30.0f;
  from.nearCullDistance = 10.0f;
  TERef event;
  from.events.CreateItem(event);
  from.events.Add(event.Get());
  TFXParticleSettings to;
  ASSERT_TRUE(ReadArchive(to, WriteArchive(from)));
  EXPECT_EQ(to.colorMin, 0x112233u);
  EXPECT_EQ(to.colorMax, 0x445566u);
  EXPECT_EQ(to.colorTime, 2.0f);
  EXPECT_EQ(to.colorMode, 7);
  EXPECT_EQ(to.fadeMin, 0.25f);
  EXPECT_EQ(to.fadeMax, 0.75f);
  EXPECT_EQ(to.fadeTime, 1.5f);
  EXPECT_EQ(to.fadeMode, 16);
  EXPECT_EQ(to.imageMin, 3);
  EXPECT_EQ(to.imageMax, 9);
  EXPECT_EQ(to.imageTime, 0.2f);
  EXPECT_EQ(to.imageMode, 8);
  EXPECT_EQ(to.sizeTime, 4.0f);
  EXPECT_EQ(to.spare1.z, 3.0f);
  EXPECT_EQ(to.blendMode, 1);
  EXPECT_EQ(to.particleType, 3);
  EXPECT_EQ(to.maxCullDistance, 90.0f);
  EXPECT_EQ(to.farCullDistance, 30.0f);
  EXPECT_EQ(to.nearCullDistance, 10.0f);
  EXPECT_EQ(to.GetEventCount(), 1);

  // 3 of the base, then 62 of the record's own.
  TEPropertyInfoList list;
  EnumerateObjectProperties(&to, &list);
  EXPECT_EQ(list.count, 65);
  EXPECT_EQ(list.IndexOf("Move Mode"), 3);
  EXPECT_EQ(list.IndexOf("Max Cull Distance"), 64);
  // SizeY follows SizeX while they were equal, and sizes stay at 0 or more.
  to.sizeXMin = to.sizeYMin = 0.5f;
  // Only the Y maximum is set apart from X here. Raising the X minimum to 0.8 therefore carries
  // the Y minimum along, while the X maximum of -1 is stored as 0 and leaves the Y maximum at 2.
  to.sizeYMax = 2.0f;
  ASSERT_TRUE(SetObjectProperty(&to, "SizeX Min", PropertyWordFromFloat(0.8f)));
  ASSERT_TRUE(SetObjectProperty(&to, "SizeX Max", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(to.sizeYMin, 0.8f);
  EXPECT_EQ(to.sizeXMax, 0.0f);
  EXPECT_EQ(to.sizeYMax, 2.0f);
  // An edit has to refresh the derived value at once: 1 / 0.25 gives 4 with no PrepareLinks in
  // between. The colour edit below does the same for the blue delta, 0x77 - 0x33 = 68.
  ASSERT_TRUE(SetObjectProperty(&to, "Fade Time (s)", PropertyWordFromFloat(0.25f)));
  EXPECT_EQ(to.fadeRate, 4.0f);
  ASSERT_TRUE(SetObjectProperty(&to, "Color Max", 0x445577));
  EXPECT_EQ(to.colorDelta[0], 0x77 - 0x33);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&to, "Z/R", &word));
  ASSERT_TRUE(SetObjectProperty(&to, "aAngleY (+-)", PropertyWordFromFloat(6.0f)));
  EXPECT_EQ(to.angleAccelerationDelta.y, 6.0f);
  ASSERT_TRUE(SetObjectProperty(&to, "vZ (+-)", PropertyWordFromFloat(7.0f)));
  EXPECT_EQ(to.velocityDelta.z, 7.0f);
}

// Start (s) is written under 51 and again under 58; a reader takes the later.
TEST_F(ParticleSettings, EventStartIsStoredTwice) {
  TFXEventSettings event;
  event.id = 5;
  event.start = 0.25f;
  // Comparing whole byte vectors pins the order of the fields and the empty chunk at the end, not
  // just the values.
  const std::vector<uint8_t> bytes = WriteArchive(event);
  const std::vector<uint8_t> expected =
      ArchiveChunk().Int(1, 5).Float(51, 0.25f).Float(58, 0.25f).Chunk(70, ArchiveChunk()).Bytes();
  EXPECT_EQ(bytes, expected);
  TFXEventSettings older;
  ASSERT_TRUE(ReadArchive(older, ArchiveChunk().Float(51, 0.5f).Bytes()));
  EXPECT_EQ(older.start, 0.5f);
  TFXEventSettings both;
  ASSERT_TRUE(ReadArchive(both, ArchiveChunk().Float(51, 0.5f).Float(58, 0.75f).Bytes()));
  EXPECT_EQ(both.start, 0.75f);
}

}  // namespace
