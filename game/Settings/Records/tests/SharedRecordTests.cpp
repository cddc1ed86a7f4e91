// Edit spheres through the archive and properties, the suckable-prop link's
// class test, the speech command's name field and multimedia instance
// blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "game/Settings/Records/SharedRecords.h"

namespace {

// A minimal resource that carries the class id the link looks for, so the test needs no real prop.
class SuckablePropR : public TEDataResource {
  TE_CLASS_INFO(SuckablePropR, TEDataResource, TSuckablePropOLinkR::kSuckablePropClassId)
};
// It has an id of its own, so the link can accept it only by looking at its base classes and not
// by comparing ids alone.
class BigSuckablePropR : public SuckablePropR {
  TE_CLASS_INFO(BigSuckablePropR, SuckablePropR, 0x4646c6)
};

TEST(SharedRecords, AnEditSphereKeepsItsCentreAndRadius) {
  TEditSphere sphere;
  ASSERT_TRUE(SetObjectProperty(&sphere, "Radius", PropertyWordFromFloat(-2.5f)));
  EXPECT_EQ(sphere.radius, -2.5f) << "stored unchanged";
  uintptr_t word = 0;
  // Only the success of the read is checked here. The centre is set directly afterwards, and the
  // copy then has to carry it.
  ASSERT_TRUE(GetObjectProperty(&sphere, "XYZ", &word));
  sphere.centre = {1.0f, 2.0f, 3.0f};
  TEditSphere copy;
  // CopyObject reports failure with a negative number, so zero counts as success.
  ASSERT_GE(CopyObject(&copy, &sphere), 0);
  EXPECT_EQ(copy.radius, -2.5f);
  EXPECT_EQ(copy.centre.y, 2.0f);
}

TEST(SharedRecords, TheSuckablePropLinkTakesOnlySuckableProps) {
  TSuckablePropOLinkR link;
  EXPECT_EQ(link.GetTargetClassId(), 0x4646c5u);
  SuckablePropR prop;
  BigSuckablePropR big;
  TEDataResource other;
  EXPECT_TRUE(link.AcceptsResource(&prop));
  EXPECT_TRUE(link.AcceptsResource(&big));
  EXPECT_FALSE(link.AcceptsResource(&other));
  EXPECT_FALSE(link.AcceptsResource(nullptr));
}

TEST(SharedRecords, TheSpeakerNameFitsItsFieldOrIsNotCopied) {
  TSpeechCommandRecord record;
  // The filler is none of the expected values, so each field checked below must have been written
  // by InitSpeechCommand.
  std::memset(&record, 0x55, sizeof(record));
  InitSpeechCommand(&record);
  EXPECT_EQ(record.speechId, -1);
  EXPECT_EQ(record.volume, 1.0f);
  EXPECT_EQ(record.flags[2], 1);
  EXPECT_EQ(record.distance, -1.0f);
  EXPECT_EQ(record.target, -1);
  EXPECT_EQ(record.speakerName[0], '\0');
  EXPECT_EQ(record.lastFlag, 0);

  const std::string fits(39, 'A');
  // Thirty-nine letters and the terminator take 40 bytes, and the result points just past them in
  // the source.
  EXPECT_EQ(StoreShortName(fits.c_str(), &record), fits.c_str() + 40);
  EXPECT_STREQ(record.speakerName, fits.c_str());
  const std::string tooLong(40, 'B');
  // Forty letters would need 41 bytes. Nothing is copied, and the source pointer comes back
  // unmoved, which is how a caller can tell.
  EXPECT_EQ(StoreShortName(tooLong.c_str(), &record), tooLong.c_str());
  EXPECT_STREQ(record.speakerName, fits.c_str()) << "the field keeps what it held";
  EXPECT_EQ(StoreShortName(nullptr, &record), nullptr);
}

TEST(SharedRecords, InstanceBlocksHoldTheirEntriesOrNothing) {
  TEObject item;
  TMultimediaInstanceBlock* three = AllocMultimediaInstanceBlock(3, &item);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->capacity, 3);
  EXPECT_EQ(three->used, 0);
  EXPECT_EQ(three->itemResource, &item);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(three->Entries()[i].words[3], 0);
  three->Entries()[2].words[3] = 7;  // inside the block (ASan checks)
  // The caller owns the block and must give it back with ThreadHeapFree.
  ThreadHeapFree(three);

  TMultimediaInstanceBlock* none = AllocMultimediaInstanceBlock(0, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->capacity, 0);
  none->Entries()[0].words[3] = 1;  // room for one
  ThreadHeapFree(none);

  // A negative capacity, or one whose block passes 32 bits, gets nothing.
  EXPECT_EQ(AllocMultimediaInstanceBlock(-1, &item), nullptr);
  // The size must be worked out without wrapping: 0x10000000 entries of 16 bytes would come to
  // exactly 2^32, which is 0 in 32 bits.
  EXPECT_EQ(AllocMultimediaInstanceBlock(INT32_MAX, &item), nullptr);
  EXPECT_EQ(AllocMultimediaInstanceBlock(0x10000000, &item), nullptr);
}

}  // namespace
