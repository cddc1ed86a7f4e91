/*
 * Exercises a ring of queued commands, and the rings built on it that carry commands, main-thread
 * messages and view messages between threads. Payload bytes come from a position-dependent
 * pattern, so a cut, shifted or mixed-up payload compares unequal. The first tests drive
 * TKZCommandRing directly and also read or overwrite its index, offset and entry fields. The next
 * ones work through TKZCoreRings, where posted objects travel as archives, are re-created on the
 * receiving side and reach the registered handlers during a drain. The last tests run producers
 * and a consumer on separate threads and check order, content and counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/DebugCapture.h"
#include "base/System/EDebug.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZCoreMessage.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers

using testsupport::DebugCapture;

// Byte i is seed + i * 7 modulo 256, so Pattern(3, 250) gives 250, 1, 8. Because 7 is odd, the
// sequence repeats only after 256 bytes, and two seeds differ in every position.
std::vector<uint8_t> Pattern(int32_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// An empty vector is pushed with length 0, which the ring accepts as an entry without payload,
// whatever data() returns for it.
HRESULT PushBytes(TKZCommandRing& ring, int32_t command, const std::vector<uint8_t>& bytes) {
  return ring.Push(command, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The oldest entry's payload, or an empty vector.
std::vector<uint8_t> FrontBytes(const TKZCommandRing& ring, int32_t* command = nullptr) {
  // The bytes are copied out because Front hands back a pointer into the ring's own area, which
  // later pushes may overwrite. An empty result means either an empty ring or an empty payload;
  // callers that must tell them apart look at the command or call Front themselves.
  const uint8_t* data = nullptr;
  int32_t length = 0;
  if (!ring.Front(command, &data, &length) || length == 0) return {};
  return std::vector<uint8_t>(data, data + length);
}

// A registered command-data class, so that commands re-create it by class id.
class TestCommandData : public TEObject {
  TE_CLASS_INFO(TestCommandData, TEObject, 0x7F0A01)

 public:
  // The archive tests get both fields back through this one method, so it has to serve writing as
  // well as reading.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(number, 20);
    stream->SerializeString(name, 21);
  }
  int32_t number = 0;
  TEString name;
};

// Never registered: a receiver cannot re-create it.
class UnregisteredData : public TEObject {
  TE_CLASS_INFO(UnregisteredData, TEObject, 0x7F0A02)
};

// Has to run before a command or message carrying TestCommandData is re-created. The fixture calls
// it again for each test, so repeated registration in one process is expected to work.
void RegisterTestClasses() { RegisterObjectClass<TestCommandData>(); }

// Adopt makes the reference the owner before the fields are filled in. Callers often pass
// MakeData(...).Get() straight into a post; that temporary dies at the end of the statement, so
// the post must have archived the object by the time it returns.
TERef MakeData(int32_t number, const char* name = "") {
  TERef ref;
  TestCommandData* data = new TestCommandData;
  ref.Adopt(data);
  data->number = number;
  data->name = name;
  return ref;
}

// ---------------------------------------------------------------------------
// TKZCommandRing

TEST(CommandRing, AcceptsAsManyEntriesAsConfiguredThenRefuses) {
  // One-byte payloads take 4 bytes each after rounding, 512 in total, so the 0x40000-byte area
  // never fills and only the entry count can cause a refusal.
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(128, 0x40000, 0x40000), S_OK);
  const uint8_t byte = 1;
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(ring.Push(i, &byte, 1), S_OK) << i;
  EXPECT_EQ(ring.GetCount(), 128);
  // A writeIndex of -1 marks a full entry array. Without such a mark, full and empty would look
  // alike, since the write position has come round to the read position in both cases.
  EXPECT_EQ(ring.writeIndex, -1);
  EXPECT_EQ(ring.Push(128, &byte, 1), E_FAIL);
  EXPECT_EQ(ring.Push(128, nullptr, 0), E_FAIL);  // an empty payload needs an entry too

  int32_t command = -1;
  ASSERT_TRUE(ring.Front(&command, nullptr, nullptr));
  EXPECT_EQ(command, 0);
  ASSERT_EQ(ring.Pop(), S_OK);
  EXPECT_EQ(ring.GetCount(), 127);
  // The pop freed slot 0, so command 128 lands there while the oldest entry now sits in slot 1.
  // The loop below therefore has to cross the end of the array to see commands 1 to 128.
  EXPECT_EQ(ring.Push(128, &byte, 1), S_OK);
  EXPECT_EQ(ring.Push(129, &byte, 1), E_FAIL);

  // Entries come out in push order across the wrap of the entry array.
  for (int32_t expected = 1; expected <= 128; ++expected) {
    ASSERT_TRUE(ring.Front(&command, nullptr, nullptr));
    EXPECT_EQ(command, expected);
    ASSERT_EQ(ring.Pop(), S_OK);
  }
  EXPECT_EQ(ring.GetCount(), 0);
  EXPECT_EQ(ring.Pop(), E_FAIL);
  EXPECT_FALSE(ring.Front(&command, nullptr, nullptr));
}

// The limit is exclusive: with a limit of 100, a payload of 100 bytes is refused although the
// 256-byte area has room for it, and 99 is the largest accepted.
TEST(CommandRing, PayloadMustBeShorterThanTheLimit) {
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(8, 256, 100), S_OK);
  EXPECT_EQ(PushBytes(ring, 1, Pattern(100, 0)), E_FAIL);
  EXPECT_EQ(PushBytes(ring, 1, Pattern(101, 0)), E_FAIL);
  EXPECT_EQ(ring.Push(1, nullptr, 4), E_FAIL);  // bytes promised but none given
  EXPECT_EQ(ring.Push(1, "x", -1), E_FAIL);
  // Refused pushes must not leave a half-made entry behind.
  EXPECT_EQ(ring.GetCount(), 0);

  ASSERT_EQ(PushBytes(ring, 2, Pattern(99, 3)), S_OK);
  // The entry keeps the unrounded length; the area advances by the rounded one.
  EXPECT_EQ(ring.entries[0].length, 99);
  // Lengths are rounded up to a multiple of 4 for placement, so 99 bytes advance the write offset
  // to 100 and the next payload starts aligned.
  EXPECT_EQ(ring.dataWriteOffset, 100);
  EXPECT_EQ(FrontBytes(ring), Pattern(99, 3));
}

TEST(CommandRing, EmptyPayloadsTakeNoSpace) {
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(4, 64, 64), S_OK);
  ASSERT_EQ(PushBytes(ring, 1, Pattern(20, 1)), S_OK);
  ASSERT_EQ(ring.Push(2, nullptr, 0), S_OK);
  // The empty payload used a slot but no bytes, so the write offset is still where the 20-byte
  // payload ended.
  EXPECT_EQ(ring.dataWriteOffset, 20);
  ASSERT_EQ(PushBytes(ring, 3, Pattern(8, 2)), S_OK);

  int32_t command = 0;
  // Both outputs start with values that a real answer cannot have, so the checks below show that
  // Front overwrites them for an empty payload instead of leaving them alone.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  int32_t length = -1;
  ASSERT_EQ(ring.Pop(), S_OK);
  ASSERT_TRUE(ring.Front(&command, &data, &length));
  EXPECT_EQ(command, 2);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data, nullptr);
  ASSERT_EQ(ring.Pop(), S_OK);
  // Popping the first entry moved the read offset to 20; popping the empty one leaves it there,
  // exactly where the 8-byte payload begins.
  EXPECT_EQ(ring.dataReadOffset, 20);
  EXPECT_EQ(FrontBytes(ring, &command), Pattern(8, 2));
  EXPECT_EQ(command, 3);
}

// Placement in the payload area: each step pushes (length > 0) or pops
// (length 0) and states the result and the offsets afterwards.
struct PlacementStep {
  // Unrounded length handed to Push; the offsets below reflect the length rounded up to 4.
  int32_t pushLength;  // 0: pop
  HRESULT result;
  int32_t entryOffset;  // where the pushed payload went (-1: not checked)
  int32_t readOffset;
  // -1 stands for a payload area with no free byte, which keeps it apart from an empty area, where
  // the read and write offsets are equal too.
  int32_t writeOffset;
};

// Plays one sequence on a new 64-byte ring with 16 entries, enough that only the payload area
// limits these sequences. A queue of the accepted payloads runs alongside, so a push that
// overwrote the oldest queued bytes shows up at once. A failed ASSERT leaves just this helper, and
// the caller goes on with its next sequence.
void RunPlacement(const char* name, const std::vector<PlacementStep>& steps) {
  SCOPED_TRACE(name);
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(16, 64, 64), S_OK);
  std::deque<std::vector<uint8_t>> queued;
  uint8_t seed = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const PlacementStep& step = steps[i];
    if (step.pushLength > 0) {
      // Each push gets its own seed, so two payloads of equal length still differ.
      std::vector<uint8_t> bytes = Pattern(step.pushLength, ++seed);
      // Push moves writeIndex on, so the slot it is about to fill has to be noted beforehand.
      const int32_t slot = ring.writeIndex;
      ASSERT_EQ(PushBytes(ring, 0, bytes), step.result);
      if (Succeeded(step.result)) {
        if (step.entryOffset >= 0) {
          EXPECT_EQ(ring.entries[slot].offset, step.entryOffset);
        }
        queued.push_back(bytes);
      }
    } else {
      ASSERT_EQ(ring.Pop(), step.result);
      if (Succeeded(step.result)) queued.pop_front();
    }
    EXPECT_EQ(ring.dataReadOffset, step.readOffset);
    EXPECT_EQ(ring.dataWriteOffset, step.writeOffset);
    // Every payload still queued is intact.
    if (!queued.empty()) {
      EXPECT_EQ(FrontBytes(ring), queued.front());
    }
  }
}

TEST(CommandRing, PlacesPayloadsContiguouslyAndWrapsOnlyWhenTheBlockFits) {
  // After the first pop the used bytes are 40 to 52. The 14-byte payload needs 16: the end has
  // only 12, but the start has 40, so it goes to 0 and the last 12 bytes are skipped. The 24-byte
  // payload then fills 16 to 40 exactly and the write offset becomes -1. The next pop removes the
  // payload at 40, moves reading to 52 and lets writing resume at 40. The pop after that must
  // follow the wrap, from 52 to the end of the payload at 0, which is 16.
  RunPlacement("wrap when the oldest payload starts at or after the rounded size",
               {{40, S_OK, 0, 0, 40},
                {10, S_OK, 40, 0, 52},
                {0, S_OK, -1, 40, 52},   // pop: the oldest payload now starts at 40
                {14, S_OK, 0, 40, 16},   // 12 bytes left at the end: wrap to 0
                {24, S_OK, 16, 40, -1},  // fills the gap exactly: area full
                {4, E_FAIL, -1, 40, -1},
                {0, S_OK, -1, 52, 40},  // pop of a full area frees from its old read offset
                {0, S_OK, -1, 16, 40},  // the wrapped payload: read moves just past it
                {0, S_OK, -1, 40, 40},
                {0, E_FAIL, -1, 40, 40}});
  // A payload is never split, so free bytes in two places do not add up. The 12-byte block fails
  // at the end, where exactly 12 are left, and at the start, where only 8 are free; the 8-byte
  // block still fits at 52.
  RunPlacement("no wrap when the oldest payload starts too early",
               {{8, S_OK, 0, 0, 8},
                {44, S_OK, 8, 0, 52},
                {0, S_OK, -1, 8, 52},
                // 12 free at the end and 8 at the start: 20 free, but no piece of 12.
                {12, E_FAIL, -1, 8, 52},
                {8, S_OK, 52, 8, 60}});
  // With the write offset at 60, a 4-byte block would end exactly at 64. It goes to 0 instead, so
  // the write offset stays below the capacity. Wrapping is allowed because the read offset, 60,
  // leaves enough room at the start.
  RunPlacement("the end of the area needs strictly more room than the block",
               {{60, S_OK, 0, 0, 60}, {0, S_OK, -1, 60, 60}, {4, S_OK, 0, 60, 4}});
  // Lengths 63 and 61 pass the payload limit of 64 but round up to 64, which is not less than the
  // area. Wrapping cannot help, as the read offset is 0. 60 is therefore the largest payload a
  // 64-byte area takes.
  RunPlacement("an empty area still refuses a block as large as itself",
               {{63, E_FAIL, -1, 0, 0}, {61, E_FAIL, -1, 0, 0}, {60, S_OK, 0, 0, 60}});
}

TEST(CommandRing, RingsWithoutEntriesAreAlwaysFull) {
  TKZCommandRing fresh;  // never set up
  EXPECT_EQ(fresh.Push(1, nullptr, 0), E_FAIL);
  EXPECT_EQ(fresh.Pop(), E_FAIL);

  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(0, 64, 64), S_OK);
  EXPECT_EQ(ring.Push(1, nullptr, 0), E_FAIL);
  EXPECT_EQ(ring.Push(1, "abcd", 4), E_FAIL);
  ring.Reset();
  // Reset must keep the full mark when there are no slots. An index of 0 would claim a free slot
  // that does not exist.
  EXPECT_EQ(ring.writeIndex, -1);
  EXPECT_EQ(ring.Push(1, nullptr, 0), E_FAIL);
  EXPECT_EQ(ring.GetCount(), 0);
  EXPECT_EQ(ring.Pop(), E_FAIL);

  // Entries without payload area: only empty payloads fit.
  TKZCommandRing noData;
  ASSERT_EQ(noData.SetUp(2, 0, 16), S_OK);
  // Fails for want of payload bytes, not entries: the empty push right after it succeeds.
  EXPECT_EQ(noData.Push(1, "abcd", 4), E_FAIL);
  EXPECT_EQ(noData.Push(2, nullptr, 0), S_OK);
  EXPECT_EQ(noData.GetCount(), 1);
  EXPECT_EQ(noData.Pop(), S_OK);
}

TEST(CommandRing, SetUpOnlyOnceAndResetForgetsEverything) {
  TKZCommandRing ring;
  // The two refused calls must leave the ring in its unset state, or the valid SetUp after them
  // would fail as a repeat.
  EXPECT_EQ(ring.SetUp(-1, 64, 64), E_FAIL);
  EXPECT_EQ(ring.SetUp(4, -1, 64), E_FAIL);
  ASSERT_EQ(ring.SetUp(4, 64, 32), S_OK);
  EXPECT_EQ(ring.SetUp(8, 128, 32), E_FAIL);
  // The refused second SetUp asked for 8 entries and 128 bytes; the first sizes have to survive
  // it.
  EXPECT_EQ(ring.entryCapacity, 4);
  EXPECT_EQ(ring.dataCapacity, 64);

  ASSERT_EQ(PushBytes(ring, 1, Pattern(20, 0)), S_OK);
  ASSERT_EQ(PushBytes(ring, 2, Pattern(20, 0)), S_OK);
  ring.Reset();
  EXPECT_EQ(ring.GetCount(), 0);
  EXPECT_EQ(ring.dataReadOffset, 0);
  EXPECT_EQ(ring.dataWriteOffset, 0);
  // This push shows that Reset gave the bytes back: with the two 20-byte payloads still counted,
  // only 24 of the 64 bytes would be left, too few for 28.
  ASSERT_EQ(PushBytes(ring, 3, Pattern(28, 5)), S_OK);
  int32_t command = 0;
  EXPECT_EQ(FrontBytes(ring, &command), Pattern(28, 5));
  EXPECT_EQ(command, 3);

  // Release drops the storage as well, which is what allows another SetUp; Reset keeps the storage
  // and its sizes.
  ring.Release();
  EXPECT_EQ(ring.entries, nullptr);
  EXPECT_EQ(ring.data, nullptr);
  EXPECT_EQ(ring.Push(1, nullptr, 0), E_FAIL);
  EXPECT_EQ(ring.SetUp(2, 16, 16), S_OK);  // released rings can be set up again
}

TEST(CommandRing, FrontRefusesEntriesOutsideThePayloadArea) {
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(4, 64, 64), S_OK);
  ASSERT_EQ(PushBytes(ring, 7, Pattern(8, 0)), S_OK);
  // The last two values are offset and length. In turn: an end at 68 in a 64-byte area, a negative
  // offset, a negative length, an offset past the end even with no bytes, and a sum of offset and
  // length that exceeds the int32_t range, so a plain addition could wrap round and pass the
  // bounds check.
  const std::vector<TKZCommandRingEntry> damaged = {
      {0, 7, 60, 8}, {0, 7, -4, 4}, {0, 7, 0, -1}, {0, 7, 65, 0}, {0, 7, 0x7FFFFFF0, 32}};
  for (const TKZCommandRingEntry& entry : damaged) {
    ring.entries[0] = entry;
    EXPECT_FALSE(ring.Front(nullptr, nullptr, nullptr)) << entry.offset << " " << entry.length;
  }
  // Ends exactly at byte 64, which is still inside; the bounds check must not be stricter than
  // that.
  ring.entries[0] = {0, 7, 56, 8};
  EXPECT_TRUE(ring.Front(nullptr, nullptr, nullptr));
}

// A random mix of pushes and pops against a plain queue: every payload comes
// out intact and in order, whatever the wrapping.
TEST(CommandRing, RandomTrafficMatchesAQueue) {
  TKZCommandRing ring;
  // 13 entries and 300 bytes are small on purpose: both limits are hit often, and the sizes do not
  // line up, so the two wraps fall at changing places.
  ASSERT_EQ(ring.SetUp(13, 300, 120), S_OK);
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> model;
  // The fixed start value gives the same traffic in each run, so a failing step i can be
  // reproduced.
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after short periods, so they are shifted out
    // before the modulo.
    return (state >> 8) % bound;
  };
  int32_t accepted = 0;
  for (int32_t i = 0; i < 20000; ++i) {
    // 55 of 100 steps push, slightly more than half, so the ring tends to stay filled.
    if (next(100) < 55) {
      const int32_t length = static_cast<int32_t>(next(121));  // 120 is refused
      std::vector<uint8_t> bytes = Pattern(length, static_cast<uint8_t>(i));
      const HRESULT result = ring.Push(i, bytes.data(), length);
      // Just these refusals are certain in advance. A push may also fail because no contiguous
      // piece is large enough; the model does not predict that and simply skips the payload.
      if (length >= 120 || static_cast<int32_t>(model.size()) == 13) {
        ASSERT_EQ(result, E_FAIL);
      }
      if (Succeeded(result)) {
        model.emplace_back(i, std::move(bytes));
        ++accepted;
      }
    } else if (model.empty()) {
      ASSERT_EQ(ring.Pop(), E_FAIL);
    } else if (next(100) < 20) {
      // A drain into a buffer that may hold only some of what is queued.
      TKZCommandRingEntry taken[13];
      uint8_t buffer[400];
      // Between 0 and 399, so it stays within buffer. The entry limit in the next call is 1 to 13,
      // which stays within taken.
      const int32_t bytes = static_cast<int32_t>(next(400));
      const int32_t count = ring.PopBatch(taken, static_cast<int32_t>(1 + next(13)), buffer, bytes);
      // Nothing may block the queue: the model is not empty here, and the oldest entry either fits
      // the empty buffer or is larger than all of it and comes out as dropped.
      ASSERT_GT(count, 0);
      for (int32_t k = 0; k < count; ++k) {
        const TKZCommandRingEntry& entry = taken[k];
        ASSERT_EQ(entry.command, model.front().first);
        const std::vector<uint8_t>& expected = model.front().second;
        // The unrounded length decides: 99 bytes must still come out of a 99-byte buffer, although
        // the rounded size is 100.
        if (static_cast<int32_t>(expected.size()) > bytes) {
          ASSERT_EQ(entry.length, -1);  // larger than the whole buffer: dropped
        } else {
          ASSERT_EQ(std::vector<uint8_t>(buffer + entry.offset, buffer + entry.offset + entry.length), expected);
          // Payloads are packed into the buffer at multiples of 4, as in the ring itself.
          ASSERT_EQ(entry.offset % 4, 0);
        }
        model.pop_front();
      }
    } else {
      int32_t command = -1;
      ASSERT_EQ(FrontBytes(ring, &command), model.front().second) << i;
      ASSERT_EQ(command, model.front().first);
      ASSERT_EQ(ring.Pop(), S_OK);
      model.pop_front();
    }
    // Checked after each step, so a miscounted push, pop or batch fails where it happens and not
    // many steps later.
    ASSERT_EQ(ring.GetCount(), static_cast<int32_t>(model.size()));
  }
  // Refusals for lack of space are tolerated above, so this lower bound keeps a ring that refuses
  // nearly everything from passing.
  EXPECT_GT(accepted, 5000);
}

// A drain takes entries in order while their payloads fit the buffer; what is
// left waits for the next one. Damaged entries and payloads larger than the
// whole buffer come out with length -1.
TEST(CommandRing, PopBatchTakesWhatFitsInOrder) {
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(8, 256, 200), S_OK);
  // Rounded to 12, 0, 8, 100 and 4 bytes, 124 in total, so all five fit the 256-byte area
  // together.
  const int32_t lengths[] = {10, 0, 7, 100, 3};
  for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(PushBytes(ring, i, Pattern(lengths[i], uint8_t(i))), S_OK);

  TKZCommandRingEntry taken[8];
  uint8_t buffer[128];
  // 12 + 0 + 8 bytes fit in 40; the 100-byte payload does not.
  ASSERT_EQ(ring.PopBatch(taken, 8, buffer, 40), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(taken[i].command, i);
    ASSERT_EQ(taken[i].length, lengths[i]);
    EXPECT_EQ(std::vector<uint8_t>(buffer + taken[i].offset, buffer + taken[i].offset + taken[i].length),
              Pattern(lengths[i], uint8_t(i)));
  }
  // The 100-byte payload and the 3-byte one behind it remain. The small one would have fitted, but
  // taking it would break the order.
  EXPECT_EQ(ring.GetCount(), 2);
  // At most maxEntries.
  ASSERT_EQ(ring.PopBatch(taken, 1, buffer, 128), 1);
  EXPECT_EQ(taken[0].command, 3);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 100), Pattern(100, 3));
  // A payload larger than the whole buffer is dropped, not left to block.
  ASSERT_EQ(PushBytes(ring, 5, Pattern(50, 5)), S_OK);
  // The 3-byte payload rounds up to 4 and uses the whole buffer, so the batch ends there and the
  // 50-byte payload becomes the front of the next one.
  ASSERT_EQ(ring.PopBatch(taken, 8, buffer, 4), 1);  // the next hold takes the rest
  EXPECT_EQ(taken[0].command, 4);
  EXPECT_EQ(taken[0].length, 3);
  // Now the 50-byte payload is first and can never fit in 4 bytes, so it is popped with length -1.
  // Leaving it queued would make each later call with this buffer return nothing.
  EXPECT_EQ(ring.PopBatch(taken, 8, buffer, 4), 1);
  EXPECT_EQ(taken[0].command, 5);
  EXPECT_EQ(taken[0].length, -1);
  // A damaged entry is popped as dropped; the one behind it still arrives.
  ASSERT_EQ(PushBytes(ring, 6, Pattern(8, 6)), S_OK);
  ASSERT_EQ(PushBytes(ring, 7, Pattern(8, 7)), S_OK);
  // An 8-byte payload at 250 would end at 258, beyond the 256-byte area, so its bytes must not be
  // read.
  ring.entries[ring.readIndex].offset = 250;
  ASSERT_EQ(ring.PopBatch(taken, 8, buffer, 128), 2);
  EXPECT_EQ(taken[0].command, 6);
  EXPECT_EQ(taken[0].length, -1);
  EXPECT_EQ(taken[1].length, 8);
  // The second payload is found through its own offset, since the test does not assume what the
  // dropped entry left in the buffer.
  EXPECT_EQ(std::vector<uint8_t>(buffer + taken[1].offset, buffer + taken[1].offset + 8), Pattern(8, 7));
  EXPECT_EQ(ring.PopBatch(taken, 8, buffer, 128), 0);
  // The ring is whole again: it takes its full count.
  for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(PushBytes(ring, i, Pattern(4, 0)), S_OK);
  EXPECT_EQ(PushBytes(ring, 8, Pattern(4, 0)), E_FAIL);
}

// ---------------------------------------------------------------------------
// Core messages

TEST(CoreMessage, ArchivesItsFieldsAndPayload) {
  RegisterTestClasses();
  // The MakeData temporary ends with this declaration, so the message's own payload reference has
  // to keep the object alive until it is archived below.
  TKZCoreMessage source(6, -2, 77, MakeData(5, "Map01").Get());
  TEMemoryStream archive;
  ASSERT_EQ(WriteObjectToStream(&source, &archive), S_OK);

  TKZCoreMessage copy;
  // Reads into an existing object; the nested payload is created anew through its registered
  // class, which is why registration comes first.
  ASSERT_EQ(ReadObjectFromMemory(&copy, archive.GetBuffer(), archive.GetSize()), S_OK);
  EXPECT_EQ(copy.code, 6);
  EXPECT_EQ(copy.value, -2);
  EXPECT_EQ(copy.extra, 77);
  TestCommandData* payload = copy.payload.As<TestCommandData>();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->number, 5);
  EXPECT_STREQ(payload->name.CStr(), "Map01");

  TKZDebugTM debug;
  debug.text = "Failed to activate map!";
  debug.level = 3;
  TKZActivityChangedTM activity;
  activity.activity = kActivityProcessingTick;
  TKZStatusTM status;
  status.status = 9;
  status.value = 0.5f;
  TEMemoryStream a, b, c;
  // Each message goes to its own archive and is read back into a default-built object, so a field
  // missing from either direction would keep its default and fail the checks.
  ASSERT_EQ(WriteObjectToStream(&debug, &a), S_OK);
  ASSERT_EQ(WriteObjectToStream(&activity, &b), S_OK);
  ASSERT_EQ(WriteObjectToStream(&status, &c), S_OK);
  TKZDebugTM debugCopy;
  TKZActivityChangedTM activityCopy;
  TKZStatusTM statusCopy;
  ASSERT_EQ(ReadObjectFromMemory(&debugCopy, a.GetBuffer(), a.GetSize()), S_OK);
  ASSERT_EQ(ReadObjectFromMemory(&activityCopy, b.GetBuffer(), b.GetSize()), S_OK);
  ASSERT_EQ(ReadObjectFromMemory(&statusCopy, c.GetBuffer(), c.GetSize()), S_OK);
  EXPECT_STREQ(debugCopy.text.CStr(), "Failed to activate map!");
  EXPECT_EQ(debugCopy.level, 3);
  EXPECT_EQ(activityCopy.activity, kActivityProcessingTick);
  EXPECT_EQ(statusCopy.status, 9);
  EXPECT_EQ(statusCopy.value, 0.5f);

  // Archived objects are re-created by class id, so these numbers have to stay the same for sender
  // and receiver to agree.
  EXPECT_EQ(TKZCoreMessage::kClassId, 0x40000CDu);
  EXPECT_TRUE(copy.IsKindOf(TEObject::kClassId));
  EXPECT_TRUE(debugCopy.IsKindOfName("TKZDebugTM"));
  EXPECT_EQ(statusCopy.GetClassId(), 0x4000501u);
  EXPECT_EQ(activityCopy.GetClassId(), 0x4000503u);
}

// Records what reaches the main thread.
struct Received {
  std::vector<int32_t> codes;
  std::vector<int32_t> values;
  std::vector<int32_t> flagsSeen;  // core flags when each message was handed over
  TKZCoreRings* rings = nullptr;

  // Handlers are plain functions with a context pointer, so the object to fill comes in through
  // context. It reads the flags at the moment of the call, which lets a test see whether the state
  // was updated before or after the handlers ran. Without rings, 0 is recorded instead.
  static void Handler(TKZCoreMessage* message, void* context) {
    Received* self = static_cast<Received*>(context);
    self->codes.push_back(message->code);
    self->values.push_back(message->value);
    self->flagsSeen.push_back(self->rings ? self->rings->GetCoreFlags() : 0);
  }
};

class CoreRingsTest : public ::testing::Test {
 protected:
  // The recorder is registered before the test body runs, so it comes first in the handler list,
  // and it counts in the handler totals that tests check.
  void SetUp() override {
    RegisterTestClasses();
    received_.rings = &rings_;
    ASSERT_EQ(rings_.AddMessageHandler(&Received::Handler, &received_), S_OK);
  }

  TKZCoreRings rings_;
  Received received_;
};

TEST_F(CoreRingsTest, CommandsCarryTheirDataAndDriveTheWorkEvent) {
  EXPECT_FALSE(rings_.GetWorkEvent().IsSignalled());
  ASSERT_EQ(rings_.PostCommand(2, MakeData(41, "Level1").Get()), S_OK);
  // The event follows the state of the ring: it is set while commands are queued and cleared by
  // the pop that takes the last one, as the checks further down show.
  EXPECT_TRUE(rings_.GetWorkEvent().IsSignalled());
  ASSERT_EQ(rings_.PostCommand(3, nullptr), S_OK);
  EXPECT_TRUE(rings_.WaitForCommand(0));

  int32_t number = 0;
  // Starts with an unrelated object, so the test shows that PopCommand replaces what the reference
  // held before.
  TERef data = MakeData(1);
  ASSERT_EQ(rings_.PopCommand(&number, data), S_OK);
  EXPECT_EQ(number, 2);
  ASSERT_NE(data.As<TestCommandData>(), nullptr);
  EXPECT_EQ(data.As<TestCommandData>()->number, 41);
  EXPECT_STREQ(data.As<TestCommandData>()->name.CStr(), "Level1");
  EXPECT_TRUE(rings_.GetWorkEvent().IsSignalled());

  ASSERT_EQ(rings_.PopCommand(&number, data), S_OK);
  EXPECT_EQ(number, 3);
  EXPECT_FALSE(data);  // no data: the reference is emptied
  EXPECT_FALSE(rings_.GetWorkEvent().IsSignalled());
  EXPECT_FALSE(rings_.WaitForCommand(0));
  // An empty ring is reported as a failure, which is how a consumer knows that it has taken
  // everything.
  EXPECT_EQ(rings_.PopCommand(&number, data), E_FAIL);
}

TEST_F(CoreRingsTest, RefusedCommandsAreLoggedAndReleaseTheirWaiter) {
  DebugCapture capture;
  // Passed along with each command for a thread that waits for it to finish. A refused command
  // never reaches the consumer, so the post itself has to signal the event, or the waiter would be
  // stuck.
  TEThreadEvent done;
  for (int32_t i = 0; i < kCommandRingEntries; ++i) ASSERT_EQ(rings_.PostCommand(11, nullptr, &done), S_OK);
  // Accepted commands must leave the event alone, as none of them has been carried out yet.
  EXPECT_FALSE(done.IsSignalled());
  EXPECT_EQ(rings_.PostCommand(2, MakeData(1).Get(), &done), E_FAIL);
  EXPECT_TRUE(done.IsSignalled());
  EXPECT_TRUE(capture.Contains(kDebugError, "Core command 2"));
  EXPECT_TRUE(capture.Contains(kDebugError, "ring full"));

  // Data whose archive reaches the limit is refused even with free entries.
  int32_t number = 0;
  TERef data;
  // Frees one entry, so the next refusal can only come from the size.
  ASSERT_EQ(rings_.PopCommand(&number, data), S_OK);
  done.Reset();
  TERef big = MakeData(1);
  // The text alone has as many characters as the limit has bytes, so the archive around it is
  // certain to reach the limit.
  big.As<TestCommandData>()->name = std::string(kCommandRingLimit, 'x').c_str();
  EXPECT_EQ(rings_.PostCommand(2, big.Get(), &done), E_FAIL);
  EXPECT_TRUE(done.IsSignalled());
  EXPECT_TRUE(capture.Contains(kDebugError, "payload too large"));
  EXPECT_EQ(rings_.GetCommandRing().GetCount(), kCommandRingEntries - 1);
}

TEST_F(CoreRingsTest, CommandDataOfUnknownClassArrivesEmpty) {
  DebugCapture capture;
  UnregisteredData unregistered;
  // Posting does not need the class to be registered; the lack shows only when the receiver tries
  // to re-create the object.
  ASSERT_EQ(rings_.PostCommand(9, &unregistered), S_OK);
  int32_t number = 0;
  TERef data = MakeData(1);
  // The command itself still counts as delivered. The number arrives, the data reference is
  // emptied, dropping the object it held before, and the failure goes to the log.
  ASSERT_EQ(rings_.PopCommand(&number, data), S_OK);
  EXPECT_EQ(number, 9);
  EXPECT_FALSE(data);
  EXPECT_TRUE(capture.Contains(kDebugError, "could not be re-created"));
}

TEST_F(CoreRingsTest, StatusCodesUpdateTheMainThreadStateBeforeTheHandlers) {
  // Set by hand here to stand for a load in progress; the drain turns it into the loaded map name.
  rings_.GetLoadingMapName() = "Maps\\Level1.vmp";
  // The flags are a bit set and build on each other. Resources loaded gives 4, map created adds 1
  // to make 5, activation adds 2 to make 7, and a second activation changes nothing. Deactivation
  // takes the 2 away, closing the world takes the 1, and map loaded brings the 1 back. The last
  // two codes leave 5 as it is, so the order of the rows matters.
  const struct {
    int32_t code;
    int32_t flags;
  } cases[] = {
      {kCoreStatusCoreResourcesLoaded, 4}, {kCoreStatusMapCreated, 5},     {kCoreStatusMapActivated, 7},
      {kCoreStatusMapActivated, 7},        {kCoreStatusMapDeactivated, 5}, {kCoreStatusWorldClosed, 4},
      {kCoreStatusMapLoaded, 5},           {kCoreStatusMapLoadFailed, 5},  {kCoreStatusGameFirst, 5},
  };
  for (const auto& c : cases) ASSERT_EQ(rings_.PostStatus(c.code), S_OK);
  EXPECT_EQ(received_.codes.size(), 0u);  // nothing before the drain
  rings_.ProcessMainThreadMessages();

  ASSERT_EQ(received_.codes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(received_.codes[i], cases[i].code) << i;
    // The handler must already see the flags that include its own message, not those of the
    // message before it.
    EXPECT_EQ(received_.flagsSeen[i], cases[i].flags) << i;
  }
  // After the drain the name has moved from loading to loaded, and the loading name is empty.
  EXPECT_STREQ(rings_.GetLoadedMapName().CStr(), "Maps\\Level1.vmp");
  EXPECT_TRUE(rings_.GetLoadingMapName().IsEmpty());
  EXPECT_EQ(rings_.GetMessageRing().GetCount(), 0);
}

TEST_F(CoreRingsTest, ActivityIsPostedOnlyWhenItChanges) {
  // A new object is already idle, so this call changes nothing and must not post.
  rings_.SetActivity(kActivityIdle);
  EXPECT_EQ(rings_.GetMessageRing().GetCount(), 0);
  rings_.SetActivity(kActivityLoadingMap);
  rings_.SetActivity(kActivityLoadingMap);
  rings_.SetActivity(kActivityProcessingTick);
  EXPECT_EQ(rings_.GetActivity(), kActivityProcessingTick);
  // Of the four calls two changed the value: idle to loading, then loading to processing. The
  // repeat in between posts nothing.
  EXPECT_EQ(rings_.GetMessageRing().GetCount(), 2);
  // Each side keeps its own value. The posting side changes at once, while the main thread's value
  // follows when the message is drained.
  EXPECT_EQ(rings_.GetMainThreadActivity(), kActivityIdle);

  rings_.ProcessMainThreadMessages();
  EXPECT_EQ(rings_.GetMainThreadActivity(), kActivityProcessingTick);
  EXPECT_EQ(received_.codes, (std::vector<int32_t>{kCoreStatusActivityChanged, kCoreStatusActivityChanged}));
  // The new activity travels in the message's value field, so handlers see the intermediate step
  // even though GetActivity had already moved on.
  EXPECT_EQ(received_.values, (std::vector<int32_t>{kActivityLoadingMap, kActivityProcessingTick}));
}

TEST_F(CoreRingsTest, MessagesCarryPayloadsAndDebugTextsReachTheLog) {
  DebugCapture capture;
  TERef payload = MakeData(28, "pack");
  TKZCoreMessage message(kCoreStatusResourcePackLoaded, 3, 4, payload.Get());
  TEObject* seen = nullptr;
  int32_t seenNumber = 0;
  struct Probe {
    TEObject** seen;
    int32_t* number;
    static void Handler(TKZCoreMessage* m, void* context) {
      Probe* probe = static_cast<Probe*>(context);
      if (TestCommandData* data = m->payload.As<TestCommandData>()) {
        *probe->seen = data;
        *probe->number = data->number;
      }
    }
  } probe{&seen, &seenNumber};
  // A second handler, called besides the recorder, because the payload has to be looked at during
  // the call.
  ASSERT_EQ(rings_.AddMessageHandler(&Probe::Handler, &probe), S_OK);

  ASSERT_EQ(rings_.PostMessageToMainThread(&message), S_OK);
  ASSERT_EQ(rings_.PostDebugText("Failed to deactivate map!"), S_OK);
  rings_.ProcessMainThreadMessages();

  // Only the posted core message reaches the handlers; the debug text goes to the log instead.
  EXPECT_EQ(received_.codes, (std::vector<int32_t>{kCoreStatusResourcePackLoaded}));
  EXPECT_EQ(received_.values, (std::vector<int32_t>{3}));
  EXPECT_NE(seen, nullptr);
  // The original is still held by payload, so the copy cannot have been given the same address.
  // The seen pointer is only compared here, never followed, since the copy need not outlive the
  // drain.
  EXPECT_NE(seen, payload.Get());  // a copy re-created from the archive
  EXPECT_EQ(seenNumber, 28);
  EXPECT_TRUE(capture.Contains(kDebugError, "Failed to deactivate map!"));
  EXPECT_TRUE(rings_.RemoveMessageHandler(&Probe::Handler, &probe));
  // A handler is identified by function and context together; removing the same pair twice reports
  // false the second time.
  EXPECT_FALSE(rings_.RemoveMessageHandler(&Probe::Handler, &probe));
}

TEST_F(CoreRingsTest, UnknownDamagedAndUnusedKindsAreDropped) {
  DebugCapture capture;
  TKZStatusTM status;
  // This kind is accepted by the ring, yet the drain passes nothing on to the handlers for it.
  ASSERT_EQ(rings_.PostThreadMessage(kThreadMessageStatus, &status), S_OK);
  TKZCommandRing& ring = rings_.GetMessageRing();
  const std::vector<uint8_t> garbage = Pattern(40, 0xA5);
  // 99 stands for a kind the drain does not know; the three pushes after it use known kinds with
  // bytes that are no valid archive.
  ASSERT_EQ(PushBytes(ring, 99, garbage), S_OK);
  ASSERT_EQ(PushBytes(ring, kThreadMessageCore, garbage), S_OK);
  ASSERT_EQ(PushBytes(ring, kThreadMessageActivityChanged, garbage), S_OK);
  ASSERT_EQ(PushBytes(ring, kThreadMessageDebug, garbage), S_OK);
  // Truncated archives of a real message.
  TKZCoreMessage message(kCoreStatusMapSaved);
  TEMemoryStream archive;
  ASSERT_EQ(WriteObjectToStream(&message, &archive), S_OK);
  // Cuts the archive to 1, 4, 7 and so on bytes, so the reader runs out at many different places
  // within the same message.
  for (int32_t cut = 1; cut < archive.GetSize(); cut += 3)
    ASSERT_EQ(ring.Push(kThreadMessageCore, archive.GetBuffer(), cut), S_OK);
  // An entry whose offset lies outside the area.
  ASSERT_EQ(ring.Push(kThreadMessageCore, archive.GetBuffer(), 8), S_OK);
  // Finds the entry pushed last, the slot before writeIndex; adding the capacity first keeps the
  // index from going negative, so writeIndex 0 gives the last slot. It needs a ring that is not
  // full, as writeIndex would then be -1.
  ring.entries[(ring.writeIndex + ring.entryCapacity - 1) % ring.entryCapacity].offset = 0x10000 - 4;
  // Posted last on purpose: it arrives only if the drain carries on past each bad entry before it.
  ASSERT_EQ(rings_.PostStatus(kCoreStatusMapSaved), S_OK);

  rings_.ProcessMainThreadMessages();
  // Only the intact status arrives (a truncated archive may still read as a
  // message without values, code 0).
  ASSERT_FALSE(received_.codes.empty());
  EXPECT_EQ(received_.codes.back(), kCoreStatusMapSaved);
  for (size_t i = 0; i + 1 < received_.codes.size(); ++i) EXPECT_EQ(received_.codes[i], 0);
  EXPECT_EQ(ring.GetCount(), 0);
  // Neither a saved map nor code 0 changes the flags, so a damaged message that altered the state
  // would show here.
  EXPECT_EQ(rings_.GetCoreFlags(), 0);
  EXPECT_TRUE(capture.Contains(kDebugError, "out of bounds"));
}

// The drain must not keep posting blocked while a handler runs, and a message posted by a handler
// is delivered before the same drain returns. The handler answers just one code, so its own
// message does not set off another and the drain comes to an end.
TEST_F(CoreRingsTest, HandlersMayPostDuringTheDrain) {
  struct Echo {
    TKZCoreRings* rings;
    int32_t calls = 0;
    static void Handler(TKZCoreMessage* m, void* context) {
      Echo* echo = static_cast<Echo*>(context);
      ++echo->calls;
      if (m->code == kCoreStatusMapLoaded) echo->rings->PostStatus(kCoreStatusSimulationStarted);
    }
  } echo{&rings_};
  ASSERT_EQ(rings_.AddMessageHandler(&Echo::Handler, &echo), S_OK);
  ASSERT_EQ(rings_.PostStatus(kCoreStatusMapLoaded), S_OK);
  rings_.ProcessMainThreadMessages();
  EXPECT_EQ(echo.calls, 2);
  EXPECT_EQ(received_.codes, (std::vector<int32_t>{kCoreStatusMapLoaded, kCoreStatusSimulationStarted}));
}

// A client or the pack loader released inside a handler leaves the list while
// the message is handed out: the others still get it once, the removed one is
// not called again, and one added meanwhile waits for the next message.
TEST_F(CoreRingsTest, HandlersRemovedOrAddedDuringTheHandOut) {
  struct Step {
    TKZCoreRings* rings;
    std::vector<std::string>* log;
    const char* name;
    Step* remove = nullptr;  // removed when this handler runs
    Step* add = nullptr;     // added when this handler runs
    static void Handler(TKZCoreMessage* m, void* context) {
      Step* self = static_cast<Step*>(context);
      self->log->push_back(std::string(self->name) + std::to_string(m->code));
      if (self->remove) {
        EXPECT_TRUE(self->rings->RemoveMessageHandler(&Handler, self->remove));
        // Cleared after use, because the handler may run again for the next message: a second
        // removal would return false, and a second add would register the same pair twice.
        self->remove = nullptr;
      }
      if (self->add) {
        EXPECT_EQ(self->rings->AddMessageHandler(&Handler, self->add), S_OK);
        self->add = nullptr;
      }
    }
  };
  std::vector<std::string> log;
  Step c{&rings_, &log, "c"};
  Step d{&rings_, &log, "d"};
  Step late{&rings_, &log, "e"};
  Step b{&rings_, &log, "b"};
  Step a{&rings_, &log, "a"};
  a.remove = &a;   // removes itself
  b.remove = &c;   // removes a later one
  b.add = &late;   // and adds one
  // The call order is the order of adding: the recorder, then a, b, c and d, which makes five
  // handlers.
  for (Step* step : {&a, &b, &c, &d}) ASSERT_EQ(rings_.AddMessageHandler(&Step::Handler, step), S_OK);
  EXPECT_EQ(rings_.GetMessageHandlerCount(), 5);

  ASSERT_EQ(rings_.PostStatus(kCoreStatusMapSaved), S_OK);
  ASSERT_EQ(rings_.PostStatus(kCoreStatusMapSaveFailed), S_OK);
  rings_.ProcessMainThreadMessages();
  // Message 9 reaches a, which removes itself, and then b, which removes c and adds e. c is
  // skipped although it was listed when the message started, d still gets its call, and e waits.
  // Message 10, in the same drain, goes to b, d and e.
  EXPECT_EQ(log, (std::vector<std::string>{"a9", "b9", "d9", "b10", "d10", "e10"}));
  EXPECT_EQ(received_.codes, (std::vector<int32_t>{kCoreStatusMapSaved, kCoreStatusMapSaveFailed}));
  // Five handlers, less a and c, plus the late one.
  EXPECT_EQ(rings_.GetMessageHandlerCount(), 4);
  EXPECT_FALSE(rings_.RemoveMessageHandler(&Step::Handler, &a));
  EXPECT_EQ(rings_.AddMessageHandler(nullptr, &a), E_FAIL);
}

TEST_F(CoreRingsTest, FullMessageRingDropsAndLogs) {
  DebugCapture capture;
  for (int32_t i = 0; i < kMessageRingEntries; ++i) ASSERT_EQ(rings_.PostStatus(kCoreStatusMapSaved), S_OK);
  // The ring refuses the newest message and keeps the older ones; the count after the drain shows
  // that nothing queued was overwritten.
  EXPECT_EQ(rings_.PostStatus(kCoreStatusMapSaveFailed), E_FAIL);
  EXPECT_TRUE(capture.Contains(kDebugError, "Thread message of kind 1"));
  TKZDebugTM tooLong;
  tooLong.text = std::string(kMessageRingLimit, 'y').c_str();
  // Draining first frees the ring, so the long text below is refused for its size and not because
  // the ring is full.
  rings_.ProcessMainThreadMessages();
  EXPECT_EQ(received_.codes.size(), static_cast<size_t>(kMessageRingEntries));
  EXPECT_EQ(rings_.PostThreadMessage(kThreadMessageDebug, &tooLong), E_FAIL);
  EXPECT_TRUE(capture.Contains(kDebugError, "payload too large"));
}

TEST_F(CoreRingsTest, ViewMessagesNeedTheirRingAndArriveInOrder) {
  DebugCapture capture;
  const uint8_t flag = 1;
  // Without its SetUp the view ring has no entries, so it refuses posts like any full ring.
  EXPECT_EQ(rings_.PostViewMessage(2, &flag, 1), E_FAIL);  // not set up yet
  ASSERT_EQ(rings_.SetUpViewRing(), S_OK);
  EXPECT_EQ(rings_.SetUpViewRing(), E_FAIL);

  std::vector<std::pair<int32_t, std::vector<uint8_t>>> got;
  // The lambda captures nothing, so that it can be passed as a plain function; the result vector
  // comes in through context. The bytes are copied because the checks run after the drain has
  // ended.
  auto handler = [](void* context, int32_t type, const void* payload, int32_t length) {
    auto* out = static_cast<std::vector<std::pair<int32_t, std::vector<uint8_t>>>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    out->emplace_back(type, std::vector<uint8_t>(bytes, bytes + length));
  };
  const std::vector<uint8_t> presence = Pattern(60, 9);
  const std::vector<uint8_t> largest = Pattern(kViewRingLimit - 1, 4);
  ASSERT_EQ(rings_.PostViewMessage(1, presence.data(), 60), S_OK);
  ASSERT_EQ(rings_.PostViewMessage(2, &flag, 1), S_OK);
  ASSERT_EQ(rings_.PostViewMessage(5, largest.data(), kViewRingLimit - 1), S_OK);
  const std::vector<uint8_t> tooLarge = Pattern(kViewRingLimit, 4);
  // One byte over the largest accepted size. The refused message leaves no gap: types 1, 2, 5 and
  // 7 arrive as four messages in posting order.
  EXPECT_EQ(rings_.PostViewMessage(6, tooLarge.data(), kViewRingLimit), E_FAIL);
  EXPECT_TRUE(capture.Contains(kDebugError, "View message of type 6"));
  ASSERT_EQ(rings_.PostViewMessage(7, nullptr, 0), S_OK);

  rings_.ProcessViewMessages(handler, &got);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::make_pair(1, presence));
  EXPECT_EQ(got[1], std::make_pair(2, std::vector<uint8_t>{1}));
  EXPECT_EQ(got[2], std::make_pair(5, largest));
  EXPECT_EQ(got[3].first, 7);
  // An empty message still reaches the handler, with length 0, so the handler must not rely on
  // there being bytes to read.
  EXPECT_TRUE(got[3].second.empty());

  ASSERT_EQ(rings_.PostViewMessage(1, presence.data(), 60), S_OK);
  // The ring is emptied even without a receiver, so stale messages cannot pile up and block later
  // posts.
  rings_.ProcessViewMessages(nullptr, nullptr);  // no handler: dropped
  EXPECT_EQ(rings_.GetViewRing().GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Threads

// One producer pushes numbered payloads of varying size under the lock,
// retrying while the ring refuses; one consumer pops and checks them, one
// entry or (drain) everything queued per hold of the lock.
class ThreadedCommandRing : public ::testing::TestWithParam<bool> {};
// Runs the test twice: false takes entries one by one with Front and Pop, true takes them with
// PopBatch.
INSTANTIATE_TEST_SUITE_P(ThreadedPopOrDrain, ThreadedCommandRing, ::testing::Bool());

TEST_P(ThreadedCommandRing, ProducerAndConsumerKeepOrderAndBytes) {
  const bool drain = GetParam();
  TKZCommandRing ring;
  // 16 entries and 2048 bytes hold only a few of the larger payloads, so the producer keeps
  // meeting a full ring and both wraps happen many times.
  ASSERT_EQ(ring.SetUp(16, 2048, 512), S_OK);
  TECriticalSection lock;
  constexpr int32_t kCount = 20000;
  std::atomic<bool> failed{false};

  std::thread producer([&] {
    for (int32_t i = 0; i < kCount && !failed.load(); ++i) {
      // Length and seed both follow from i, so the consumer can rebuild the expected bytes from
      // its own counter. Command 301 carries 1 byte with seed 45, because 301 is cut to 8 bits.
      const std::vector<uint8_t> bytes = Pattern(i % 300, static_cast<uint8_t>(i));
      for (;;) {
        lock.Enter();
        const HRESULT result = ring.Push(i, bytes.data(), static_cast<int32_t>(bytes.size()));
        // The lock is released before yielding; holding it through the retries would keep the
        // consumer from making room.
        lock.Leave();
        if (Succeeded(result)) break;
        std::this_thread::yield();
      }
    }
  });

  int32_t expected = 0;
  // Runs only on the consumer's thread, so expected needs no lock. The data pointer is read only
  // for a length above 0, as an empty payload may come with a null pointer.
  auto check = [&](int32_t command, const uint8_t* data, int32_t length) {
    if (command != expected || length != expected % 300 ||
        (length > 0 && std::vector<uint8_t>(data, data + length) != Pattern(length, static_cast<uint8_t>(expected))))
      failed.store(true);
    ++expected;
  };
  while (drain && expected < kCount && !failed.load()) {
    TKZCommandRingEntry taken[16];
    // As large as the ring's payload area, and taken has as many entries as the ring, so one call
    // can take everything queued.
    uint8_t buffer[2048];
    lock.Enter();
    const int32_t count = ring.PopBatch(taken, 16, buffer, sizeof(buffer));
    lock.Leave();
    // Checked without the lock: PopBatch has copied the payloads into buffer, which belongs to
    // this thread, so the producer can go on pushing meanwhile.
    for (int32_t i = 0; i < count; ++i) check(taken[i].command, buffer + taken[i].offset, taken[i].length);
    if (count == 0) std::this_thread::yield();
  }
  while (!drain && expected < kCount && !failed.load()) {
    lock.Enter();
    int32_t command = -1;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    const bool have = ring.Front(&command, &data, &length);
    if (have) {
      // Must come before Pop and under the lock, because data points into the ring and the
      // producer may reuse those bytes once the entry is gone.
      check(command, data, length);
      ring.Pop();
    }
    lock.Leave();
    if (!have) std::this_thread::yield();
  }
  producer.join();
  EXPECT_FALSE(failed.load());
  // Matters besides the failure flag, as it shows that the consumer took every command and did not
  // stop early.
  EXPECT_EQ(expected, kCount);
}

// Several threads post commands while the consumer waits on the work event
// (with a time-out, so that a lost signal fails the test instead of hanging
// it) and pops them; each producer's commands arrive in its own order.
TEST(ThreadedCoreRings, CommandsFromManyThreadsReachTheConsumer) {
  // Registered before the producers start, so the class is known when the first command is
  // re-created and no thread registers while others look it up.
  RegisterTestClasses();
  TKZCoreRings rings;
  constexpr int32_t kProducers = 3;
  constexpr int32_t kPerProducer = 2000;
  std::vector<std::thread> producers;
  for (int32_t p = 0; p < kProducers; ++p) {
    // p is captured by value because the loop variable changes while the threads run.
    producers.emplace_back([&rings, p] {
      for (int32_t i = 0; i < kPerProducer; ++i) {
        // Built once per command and kept through the retries, so a refused post is repeated with
        // the same data.
        TERef data = MakeData(i);
        while (Failed(rings.PostCommand(100 + p, data.Get()))) std::this_thread::yield();
      }
    });
  }
  // The next number due from each producer. Order is promised per producer only; commands of
  // different producers may interleave freely.
  std::vector<int32_t> next(kProducers, 0);
  int32_t total = 0;
  bool ordered = true;
  bool timedOut = false;
  while (total < kProducers * kPerProducer) {
    if (!rings.WaitForCommand(10000)) {
      timedOut = true;
      break;
    }
    int32_t number = 0;
    TERef data;
    // Takes everything that is queued before waiting again, as one signal can stand for many
    // commands.
    while (Succeeded(rings.PopCommand(&number, data))) {
      TestCommandData* d = data.As<TestCommandData>();
      // The command number names the producer: 102 comes from producer 2, whose data must carry
      // the number in next[2].
      const int32_t p = number - 100;
      if (!d || p < 0 || p >= kProducers || d->number != next[static_cast<size_t>(p)]) {
        ordered = false;
      } else {
        ++next[static_cast<size_t>(p)];
      }
      // Counts wrong commands too, so the loop still reaches its end and the mismatch is reported
      // through ordered.
      ++total;
    }
  }
  for (std::thread& t : producers) t.join();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(total, kProducers * kPerProducer);
}

// Worker threads post statuses and activity changes while the main thread
// drains; every status arrives once.
TEST(ThreadedCoreRings, MessagesFromWorkersReachTheMainThread) {
  TKZCoreRings rings;
  // Its rings pointer stays null here, so the handler records 0 for the flags. The vectors need no
  // lock, because the handler runs inside the drain on this thread.
  Received received;
  ASSERT_EQ(rings.AddMessageHandler(&Received::Handler, &received), S_OK);
  constexpr int32_t kPerWorker = 1500;
  std::atomic<int32_t> running{2};
  auto worker = [&](int32_t code) {
    for (int32_t i = 0; i < kPerWorker; ++i)
      while (Failed(rings.PostStatus(code))) std::this_thread::yield();
    // Counted down only after the worker's last post was accepted, so while it is above 0 there
    // may be more to come, and the main thread must keep draining or the retries would never
    // succeed.
    running.fetch_sub(1);
  };
  std::thread a(worker, kCoreStatusMapSaved);
  std::thread b(worker, kCoreStatusFileDeleted);
  while (running.load() > 0) rings.ProcessMainThreadMessages();
  a.join();
  b.join();
  // A worker may post its last message after the final drain in the loop, so what is left is
  // collected once more after both threads have ended.
  rings.ProcessMainThreadMessages();
  int32_t saved = 0;
  int32_t deleted = 0;
  for (int32_t code : received.codes) {
    saved += code == kCoreStatusMapSaved;
    deleted += code == kCoreStatusFileDeleted;
  }
  EXPECT_EQ(saved, kPerWorker);
  EXPECT_EQ(deleted, kPerWorker);
  // Together with the two counts, this rules out messages with some other code, as the totals
  // leave no room for them.
  EXPECT_EQ(received.codes.size(), static_cast<size_t>(2 * kPerWorker));
}

}  // namespace
