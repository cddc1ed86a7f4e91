/*
 * Checks the timer entity from outside: starting values, saving and loading, properties by name,
 * activation. The archive tests write one object to a memory stream and read the bytes into a
 * second, so a field lost on either side shows up as the second object's own value. OldTimer
 * writes a single field, which gives the timer an archive without the later ones.
 */
#include <gtest/gtest.h>

#include "base/EObjectCopy.h"
#include "base/EProperty.h"
#include "base/EStorageStream.h"
#include "base/EStream.h"
#include "kz/KZTimer.h"

namespace {

TEST(Timer, NewTimerIsEnabledLoopingOneSecondNotCritical) {
  TKZTimer timer;
  EXPECT_EQ(timer.enabled, 1);
  EXPECT_EQ(timer.critical, 0);
  EXPECT_EQ(timer.loops, 1);
  EXPECT_EQ(timer.intervalSeconds, 1.0f);
  EXPECT_EQ(timer.intervalWholeSeconds, 1);
  EXPECT_TRUE(timer.IsKindOf(TKZEntity::kClassId));
  EXPECT_TRUE(timer.IsKindOfName("tkzentity"));
}

TEST(Timer, ArchiveRoundTripKeepsEveryField) {
  TKZTimer timer;
  timer.enabled = 0;
  timer.critical = 1;
  timer.loops = 0;
  // Each value set here differs from the constructor's, so a lost field fails the test. 2.5 and 7
  // also disagree, which catches one interval being derived from the other.
  timer.intervalSeconds = 2.5f;
  timer.intervalWholeSeconds = 7;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  TKZTimer copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.enabled, 0);
  EXPECT_EQ(copy.critical, 1);
  EXPECT_EQ(copy.loops, 0);
  EXPECT_EQ(copy.intervalSeconds, 2.5f);
  EXPECT_EQ(copy.intervalWholeSeconds, 7);
}

// An archive written before the float interval and the loop flag existed.
class OldTimer : public TEObject {
  TE_CLASS_INFO(OldTimer, TEObject, 0x7F0400)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // The id 22 must stay the one under which the timer reads its whole-second interval, or the 3
    // is not found.
    stream->SerializeInt(seconds, 22);
  }
  int32_t seconds = 3;
};

TEST(Timer, ZeroIntervalSurvivesTheArchive) {
  TKZTimer timer;
  // A stored zero must not pass for a missing field: falling back to the whole seconds would give
  // 2.0.
  timer.intervalSeconds = 0.0f;
  timer.intervalWholeSeconds = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  TKZTimer copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.intervalSeconds, 0.0f);
  EXPECT_EQ(copy.intervalWholeSeconds, 2);
}

TEST(Timer, OldArchiveTakesWholeSecondIntervalAndLoops) {
  OldTimer old;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&old, &stream), S_OK);
  TKZTimer timer;
  // Starts at 0 so that the expected 1 can only come from loading, not from the constructor.
  timer.loops = 0;
  ASSERT_EQ(ReadObjectFromMemory(&timer, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(timer.intervalWholeSeconds, 3);
  EXPECT_EQ(timer.intervalSeconds, 3.0f);
  EXPECT_EQ(timer.loops, 1);
}

TEST(Timer, TruncatedArchivesDoNotCrash) {
  TKZTimer timer;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  for (int32_t size = 0; size < stream.GetSize(); ++size) {
    TKZTimer copy;
    // The result is ignored because only survival counts; sizes run from 0 to one byte short of
    // the full archive.
    ReadObjectFromMemory(&copy, stream.GetBuffer(), size);
  }
}

TEST(Timer, PropertiesInOrderAndExactNames) {
  TKZTimer timer;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&timer, &list);
  const char* names[] = {"Critical", "Enabled", "Interval(sec)", "Loops"};
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(list.items[i].name, names[i]);
  EXPECT_EQ(list.items[2].type, kPropertyTypeFloat);
  EXPECT_EQ(list.items[0].type, kPropertyTypeBool);

  ASSERT_TRUE(SetObjectProperty(&timer, "Interval(sec)", PropertyWordFromFloat(0.25f)));
  EXPECT_EQ(timer.intervalSeconds, 0.25f);
  ASSERT_TRUE(SetObjectProperty(&timer, "Critical", 1));
  EXPECT_EQ(timer.critical, 1);
  uintptr_t word = 7;
  // Lookup needs the exact, whole name: another case or a missing last letter finds nothing.
  EXPECT_FALSE(GetObjectProperty(&timer, "critical", &word));
  EXPECT_FALSE(GetObjectProperty(&timer, "Critica", &word));
}

TEST(Timer, DeactivateClearsActiveBitAndMembers) {
  TKZTimer timer;
  timer.Activate(nullptr);
  EXPECT_TRUE(timer.IsActive());
  timer.members = new TKZEntity;
  timer.members->Release();
  timer.Deactivate();
  EXPECT_FALSE(timer.IsActive());
  EXPECT_FALSE(timer.members);
}

}  // namespace
