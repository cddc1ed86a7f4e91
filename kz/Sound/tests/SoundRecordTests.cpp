/*
 * Pins down the sound records' defaults, validity rules and copies, and the exact bytes they take
 * in view messages. The message tests give the fields distinct values, pack the record, read the
 * bytes back at fixed offsets and then unpack them into a fresh record. A field that is moved,
 * resized or reordered therefore fails here before two sides of a message can disagree. The
 * multi-byte checks compare against little-endian values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kz/Sound/KZSoundRecords.h"

namespace {

// Never called; the tests need only a function address that is not null.
void Answer(uintptr_t, uintptr_t, uintptr_t) {}

// Copies the bytes out because a plain byte array promises no alignment for T, and reading it
// through a cast pointer would break the aliasing rules.
template <class T>
T At(const uint8_t* bytes, int32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

TEST(SoundRecords, DefaultsAreAWholeOnceTwoDimensionalSound) {
  const TSESamplePlayInfo sample;
  EXPECT_EQ(sample.playId, 0);
  EXPECT_EQ(sample.positional, 0);
  EXPECT_EQ(sample.volume, 1.0f);
  // A rate of 0 or less keeps the data's own, so the default changes nothing.
  EXPECT_EQ(sample.rate, -1);
  EXPECT_EQ(sample.loopCount, 1);
  EXPECT_EQ(sample.fadeTime, 0);
  EXPECT_FALSE(sample.HasPosition());
  EXPECT_EQ(sample.pan, 0.5f);
  EXPECT_EQ(sample.group, nullptr);
  EXPECT_LT(sample.lowPassStart, 0.0f);
  const TSEStreamPlayInfo stream;
  EXPECT_EQ(stream.channel, -1);
  EXPECT_EQ(stream.duckLevel, 1.0f);
  EXPECT_EQ(stream.ducking, 1);
  EXPECT_FALSE(stream.IsValid()) << "no name, no play id";
}

TEST(SoundRecords, LoopingValidityGroupingAndCopies) {
  TSESamplePlayInfo sample;
  sample.loopCount = 3;
  sample.SetLooping(true);
  EXPECT_EQ(sample.loopCount, 0);
  sample.SetLooping(false);
  EXPECT_EQ(sample.loopCount, 1) << "the count 3 is lost";

  // The two integers are never read; their addresses stand in for a sample resource and an event
  // list.
  int resource = 0, list = 0;
  sample.sample = &resource;
  sample.playId = 4;
  // The defaults pass the low-pass rule: the start is -1 and the end 0 lies above it.
  EXPECT_TRUE(sample.IsValid());
  sample.lowPassStart = -2.0f;
  // Both are negative and -3 is below -2, so the maximum is not above the minimum.
  sample.lowPassEnd = -3.0f;
  EXPECT_FALSE(sample.IsValid()) << "a negative low-pass minimum wants a maximum above it";
  sample.lowPassStart = -1.0f;

  sample.SetGroup(&list, 0, 0);
  EXPECT_EQ(sample.group, nullptr) << "neither delay nor limit: stays ungrouped";
  sample.SetGroup(&list, 0, 2);
  EXPECT_EQ(sample.group, &list);
  EXPECT_EQ(sample.groupLimit, 2);

  TSESamplePlayInfo copy;
  copy.CopyFrom(sample);
  EXPECT_EQ(copy.group, &list);
  EXPECT_EQ(copy.playId, 4);
  // Reset is overridden at each level, so it must clear the resource fields as well as the common
  // ones.
  copy.Reset();
  EXPECT_EQ(copy.group, nullptr);
  EXPECT_EQ(copy.sample, nullptr);

  TSEStreamPlayInfo stream;
  stream.SetName("Music\\Theme.ogg");
  stream.playId = 9;
  EXPECT_TRUE(stream.IsValid());
  stream.callback.function = &Answer;
  EXPECT_FALSE(stream.IsValid()) << "a callback function with key 0";
  stream.callback.key = 3;
  EXPECT_TRUE(stream.IsValid());
  TSEStreamPlayInfo streamCopy;
  streamCopy.CopyFrom(stream);
  EXPECT_STREQ(streamCopy.name, "Music\\Theme.ogg");
  EXPECT_EQ(streamCopy.callback.key, 3u);
  // The result tells of the cut, but the name is still stored: 150 of the 160 characters and the
  // zero fill the 151 bytes.
  EXPECT_FALSE(stream.SetName(std::string(160, 'a').c_str()));
  EXPECT_EQ(std::strlen(stream.name), 150u);
}

// The 112-byte form: every field at its offset.
TEST(SoundRecords, SampleMessageFormIsByteExact) {
  int resource = 0, list = 0;
  TSESamplePlayInfo sample;
  sample.playId = 0x11223344;
  sample.positional = 1;
  sample.volume = 0.5f;
  sample.rate = 22050;
  sample.loopCount = 0;
  sample.reverbLevel = 0.25f;
  // Needs more than 32 bits, so a fade time packed or read as a 32-bit number would show.
  sample.fadeTime = 0x0102030405LL;
  sample.ignoresMasterLevels = 1;
  sample.position[0] = 1.0f;
  sample.position[1] = 2.0f;
  sample.position[2] = 3.0f;
  sample.minimumDistance = 6.0f;
  sample.maximumDistance = 90.0f;
  sample.linearFalloff = 1;
  sample.pan = 0.75f;
  sample.sample = &resource;
  sample.group = &list;
  sample.priority = -20000;
  sample.lowPassStart = 7.0f;
  sample.lowPassEnd = 8.0f;
  sample.nextDelay = 250000;
  sample.groupLimit = 2;
  uint8_t bytes[kSampleRecordBytes];
  PackSampleRecord(sample, bytes);
  // Eight zero bytes for the operation table, the play id with its lowest byte first, then the
  // positional flag and three zero bytes that bring the volume to offset 16.
  const std::vector<uint8_t> head = {0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), head);
  EXPECT_EQ(At<float>(bytes, 16), 0.5f);
  EXPECT_EQ(At<int32_t>(bytes, 20), 22050);
  EXPECT_EQ(At<int32_t>(bytes, 24), 0);
  EXPECT_EQ(At<float>(bytes, 28), 0.25f);
  EXPECT_EQ(At<int64_t>(bytes, 32), 0x0102030405LL);
  EXPECT_EQ(bytes[40], 1);
  EXPECT_EQ(At<float>(bytes, 44), 1.0f);
  EXPECT_EQ(At<float>(bytes, 52), 3.0f);
  EXPECT_EQ(At<float>(bytes, 56), 6.0f);
  EXPECT_EQ(At<float>(bytes, 60), 90.0f);
  EXPECT_EQ(bytes[64], 1);
  EXPECT_EQ(At<float>(bytes, 68), 0.75f);
  // The comparison relies on a handle staying the same when the same object and kind are asked for
  // again.
  EXPECT_EQ(At<uint32_t>(bytes, 72), RecordObjectHandle(&resource, kRecordSample));
  EXPECT_EQ(At<uint32_t>(bytes, 76), RecordObjectHandle(&list, kRecordEventList));
  EXPECT_EQ(At<int32_t>(bytes, 80), -20000);
  EXPECT_EQ(At<float>(bytes, 84), 7.0f);
  EXPECT_EQ(At<float>(bytes, 88), 8.0f);
  // Bytes 92 to 95 are filler that puts the 64-bit delay at 96, a multiple of 8; they must be
  // zero, not leftover memory.
  EXPECT_EQ(At<int32_t>(bytes, 92), 0);
  EXPECT_EQ(At<int64_t>(bytes, 96), 250000);
  EXPECT_EQ(At<int32_t>(bytes, 104), 2);
  // Reads bytes 104 to 111 as one number and shifts the group limit out, leaving the filler in 108
  // to 111.
  EXPECT_EQ(At<int64_t>(bytes, 104) >> 32, 0);

  TSESamplePlayInfo back;
  ASSERT_TRUE(UnpackSampleRecord(bytes, kSampleRecordBytes, &back));
  EXPECT_EQ(back.sample, &resource);
  EXPECT_EQ(back.group, &list);
  EXPECT_EQ(back.fadeTime, sample.fadeTime);
  EXPECT_EQ(back.nextDelay, 250000);
  EXPECT_FALSE(UnpackSampleRecord(bytes, kSampleRecordBytes - 1, &back));
}

// The 264-byte form of a default stream with a name and a callback.
TEST(SoundRecords, StreamMessageFormIsByteExact) {
  TSEStreamPlayInfo stream;
  stream.SetName("Ambient\\Wind.ogg");
  stream.songFlag = 1;
  stream.channel = 1;
  // The order is function, three arguments, key: 5, 6 and 7 are the arguments and 8 is the key.
  stream.callback = {&Answer, 5, 6, 7, 8};
  uint8_t bytes[kStreamRecordBytes];
  PackStreamRecord(stream, bytes);
  // A stream without a position carries infinity through the message, which is how the receiver
  // still sees it as not set.
  EXPECT_TRUE(std::isinf(At<float>(bytes, 44)));
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 72), "Ambient\\Wind.ogg");
  // 222 is the last of the name's 151 bytes (72 + 150), and the song flag follows it without a
  // gap.
  EXPECT_EQ(bytes[222], 0);
  EXPECT_EQ(bytes[223], 1);
  EXPECT_EQ(At<uint32_t>(bytes, 224), RecordObjectHandle(reinterpret_cast<const void*>(&Answer), kRecordCallback));
  EXPECT_EQ(At<uint32_t>(bytes, 228), 5u);
  EXPECT_EQ(At<uint32_t>(bytes, 240), 8u);
  EXPECT_EQ(At<float>(bytes, 244), 1.0f);
  EXPECT_EQ(bytes[248], 0);
  EXPECT_EQ(At<int32_t>(bytes, 252), 1);
  EXPECT_EQ(bytes[256], 1);
  EXPECT_EQ(bytes[257], 0);
  EXPECT_EQ(At<uint32_t>(bytes, 260) & 0xFFFF, 0u);

  bytes[72 + 150] = 'x';  // an unterminated name is cut
  TSEStreamPlayInfo back;
  ASSERT_TRUE(UnpackStreamRecord(bytes, kStreamRecordBytes, &back));
  EXPECT_EQ(back.callback.function, &Answer);
  // The arguments travel as 32 bits, so only values that fit, like this 7, come back whole.
  EXPECT_EQ(back.callback.argument3, 7u);
  EXPECT_EQ(back.channel, 1);
  EXPECT_STREQ(back.name, "Ambient\\Wind.ogg");
  EXPECT_FALSE(UnpackStreamRecord(bytes, kStreamRecordBytes + 1, &back));
}

}  // namespace
