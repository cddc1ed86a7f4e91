/*
 * Checks how command messages travel by step from a master to a duplica. Publishing files a
 * message in a ring entry under the kit's next step to send, serializing turns a range of steps
 * into bytes, deserializing files them on the other side, and executing a step copies its entry to
 * the receive queue. Many tests fill the ring directly through File and skip publishing. The kit,
 * the class counter and the product name are process-wide, so tests set or restore them. The
 * message queue type has its own test at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kz/Network/DDL/KZNetZDDLDeclarations.h"
#include "kz/Network/KZNetCommandSync.h"
#include "kz/Network/KZNetMessage.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitObjects.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A kit whose next step to send and recorder flag the test sets.
class StepKit : public plat::NetKit {
 public:
  // Installs itself as the process-wide kit and takes itself out again, so only one may live at a
  // time: the end of a second one would leave no kit installed. Tests declare it before the sync,
  // which is therefore destroyed first.
  StepKit() { plat::SetNetKit(this); }
  ~StepKit() override { plat::SetNetKit(nullptr); }
  StepKit(const StepKit&) = delete;
  StepKit& operator=(const StepKit&) = delete;
  uint32_t GetNextStepToSend(const plat::NetSyncSim*) override { return nextStep; }
  bool IsRecordingSteps(const plat::NetSyncSim*) override { return recording; }
  uint32_t nextStep = 0;
  bool recording = false;
};

// Files one message under whatever step the installed kit names next; the tick number only marks
// the message so that a test can recognize it.
void Publish(TKZNetCommandSync& sync, int32_t tick) {
  TERef message;
  message.Adopt(new TKZNetCommandMessage);
  static_cast<TKZNetCommandMessage*>(message.Get())->tickNumber = tick;
  sync.PublishCommandMessage(static_cast<TKZNetCommandMessage*>(message.Get()));
}

// Tick number and flags of the next received message.
std::pair<int32_t, uint32_t> Receive(TKZNetCommandSync& sync) {
  TERef out;
  sync.ReceiveCommandMessage(out);
  // Needs no null check, because an empty queue also yields a message, with tick 0 and flags 0.
  auto* message = static_cast<TKZNetCommandMessage*>(out.Get());
  return {message->tickNumber, message->flags};
}

// Both ends of the range are included, so first equal to last means one step. The bytes are copied
// out before the buffer goes away.
Bytes Serialize(TKZNetCommandSync& sync, uint32_t first, uint32_t last) {
  plat::NetByteBuffer buffer;
  plat::NetByteStream stream(&buffer);
  sync.SerializeSteps(stream, first, last);
  return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

bool Deserialize(TKZNetCommandSync& sync, const Bytes& bytes, uint32_t first, uint32_t last) {
  plat::NetByteStream stream(bytes.data(), bytes.size());
  return sync.DeserializeSteps(stream, first, last);
}

const Bytes kFive = {0x11, 0x22, 0x33, 0x44, 0x55};

TEST(NetCommandSync, StepsAreFiledInTheRingAndClearedTwentyStepsAfterExecution) {
  StepKit kit;
  TKZNetCommandSync sync;
  kit.nextStep = 45;
  Publish(sync, 7);
  // Step 45 lands in entry 5, which fits a ring of 40 entries (45 - 40).
  EXPECT_TRUE(sync.GetCommands().GetEntry(5).used);
  EXPECT_EQ(1u, sync.GetCommands().GetEntry(5).messages.size());

  sync.ExecuteStep(45);
  ASSERT_TRUE(sync.HasData());
  EXPECT_TRUE(sync.GetCommands().GetEntry(5).used);  // executing leaves the entry
  // Executing step n clears the entry of step n - 20: 64 clears that of 44, and only 65 reaches
  // 45.
  sync.ExecuteStep(64);
  EXPECT_TRUE(sync.GetCommands().GetEntry(5).used);
  sync.ExecuteStep(65);
  EXPECT_FALSE(sync.GetCommands().GetEntry(5).used);

  // Steps below 20 clear nothing; step 20 clears entry 0.
  sync.GetCommands().File(0, kFive.data(), kFive.size());
  sync.ExecuteStep(19);
  EXPECT_TRUE(sync.GetCommands().GetEntry(0).used);
  sync.ExecuteStep(20);
  EXPECT_FALSE(sync.GetCommands().GetEntry(0).used);
}

TEST(NetCommandSync, MessagesArriveOldestFirstThenAnEmptyMessage) {
  StepKit kit;
  TKZNetCommandSync sync;
  kit.nextStep = 3;
  Publish(sync, 2);
  Publish(sync, 4);
  // Both messages were filed under step 3, as the kit's next step did not change, so one execution
  // delivers the two.
  sync.ExecuteStep(3);
  EXPECT_EQ(2, Receive(sync).first);
  EXPECT_EQ(4, Receive(sync).first);
  EXPECT_FALSE(sync.HasData());
  const auto empty = Receive(sync);
  EXPECT_EQ(0, empty.first);
  EXPECT_EQ(0u, empty.second);

  // A publication empties the receive queue first.
  sync.ExecuteStep(3);
  // The entry survived the first execution, so running step 3 again refills the queue.
  ASSERT_TRUE(sync.HasData());
  Publish(sync, 6);
  EXPECT_FALSE(sync.HasData());
}

TEST(NetCommandSync, OnlyTheMasterFilesAndNothingWhileStepsReplay) {
  StepKit kit;
  kit.nextStep = 8;
  TKZNetCommandSync duplica;
  // The false makes this sync a duplica; one that is never attached acts as master, which the
  // other tests rely on.
  duplica.AttachToSimulation(nullptr, false);
  Publish(duplica, 1);
  EXPECT_FALSE(duplica.GetCommands().GetEntry(8).used);

  TKZNetCommandSync replaying;
  kit.recording = true;
  // This sync could file, but the kit reports that it is recording steps, and that alone stops it.
  Publish(replaying, 1);
  EXPECT_FALSE(replaying.GetCommands().GetEntry(8).used);
}

TEST(NetCommandSync, AStepCarriesAt255Messages) {
  TKZNetCommandSync sync;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(sync.GetCommands().File(9, kFive.data(), kFive.size()));
  // The count of a step travels in one byte, after eight bytes of flag and marker, so the 256th
  // message is refused rather than letting the count wrap to 0.
  EXPECT_FALSE(sync.GetCommands().File(9, kFive.data(), kFive.size()));
  EXPECT_EQ(255u, sync.GetCommands().GetEntry(9).messages.size());
  const Bytes data = Serialize(sync, 9, 9);
  EXPECT_EQ(255, data[8]);
}

TEST(NetCommandSync, StepDataHasItsFixedForm) {
  TKZNetCommandSync sync;
  // An unused step is only a 32-bit flag of 0 and the marker 0xDEADBEEF, both low byte first, with
  // no count.
  EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE}), Serialize(sync, 4, 4));

  sync.GetCommands().File(5, kFive.data(), kFive.size());
  // Flag 1, marker, a one-byte count of 1, a 16-bit length of 5 and the five bytes: 4 + 4 + 1 + 2
  // + 5 = 16.
  const Bytes one = {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x05, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(one, Serialize(sync, 5, 5));

  // A range wraps through the unsigned step numbers.
  Bytes both = Serialize(sync, 0xFFFFFFFFu, 0);
  // Two empty steps of 8 bytes each. A loop running while step <= last would write nothing here,
  // since first is the larger number.
  EXPECT_EQ(16u, both.size());
}

TEST(NetCommandSync, ADuplicaTakesStepDataAndFlagZeroLeavesTheEntry) {
  TKZNetCommandSync duplica;
  duplica.GetCommands().File(6, kFive.data(), kFive.size());
  const Bytes data = {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x05, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,
                      0x00, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE};
  ASSERT_TRUE(Deserialize(duplica, data, 5, 6));
  ASSERT_EQ(1u, duplica.GetCommands().GetEntry(5).messages.size());
  EXPECT_EQ(kFive, duplica.GetCommands().GetEntry(5).messages.front());
  // Step 6 came with flag 0: what it held stays.
  EXPECT_EQ(1u, duplica.GetCommands().GetEntry(6).messages.size());

  // A flagged step replaces what the entry held.
  ASSERT_TRUE(Deserialize(duplica, data, 5, 6));
  // Adding instead of replacing would give 2 here.
  EXPECT_EQ(1u, duplica.GetCommands().GetEntry(5).messages.size());
}

TEST(NetCommandSync, BrokenStepDataIsRefusedWhole) {
  const Bytes good = {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x02, 0x00, 0xAA, 0xBB};
  struct Case {
    const char* name;
    Bytes tail;  // second step's data after a good first step
    uint32_t last;
  };
  // The tails spoil what follows a good step 1, for example with a length of 9 where one byte is
  // left, or a count of 3 where the third length is missing.
  const Case cases[] = {
      {"wrong marker", {0x00, 0x00, 0x00, 0x00, 0xEE, 0xBE, 0xAD, 0xDE}, 2},
      {"length past the end", {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x09, 0x00, 0x01}, 2},
      {"count 3 with two buffers",
       {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x03, 0x01, 0x00, 0x01, 0x01, 0x00, 0x02},
       2},
      {"truncated header", {0x01, 0x00, 0x00}, 2},
      {"count missing", {0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE}, 2},
      {"41 steps", {0x00, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKZNetCommandSync duplica;
    Bytes data = good;
    data.insert(data.end(), c.tail.begin(), c.tail.end());
    // The whole block has to be checked before anything is filed; taking steps one by one would
    // leave step 1 behind when step 2 fails.
    EXPECT_FALSE(Deserialize(duplica, data, 1, c.last));
    // Not even the good first step was taken.
    EXPECT_FALSE(duplica.GetCommands().GetEntry(1).used);
  }
  // The same good step alone, and a 40-step range, are taken.
  TKZNetCommandSync duplica;
  EXPECT_TRUE(Deserialize(duplica, good, 1, 1));
  Bytes forty;
  for (int i = 0; i < 40; ++i) forty.insert(forty.end(), {0x00, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE});
  // Counting both ends, 100 to 139 is 40 steps, while 1 to 41 above is one too many.
  EXPECT_TRUE(Deserialize(duplica, forty, 100, 139));
}

// A duplica takes a block of two steps whole, each flagged step replacing
// what its entry held, whether the block is short (every step of a match)
// or long (many messages in one step).
TEST(NetCommandSync, ADuplicaTakesEveryMessageOfABlockInOrder) {
  for (const int count : {1, 11, 12, 40, 255}) {
    SCOPED_TRACE(count);
    TKZNetCommandSync master;
    for (int i = 0; i < count; ++i) {
      // The first byte differs for every i below 255, so a swapped or lost message shows in the
      // comparison.
      const Bytes message = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 0x5A};
      ASSERT_TRUE(master.GetCommands().File(9, message.data(), message.size()));
    }
    // The lengths are 5, 4 and 3, so the third message holds just the first three bytes of kFive.
    for (int i = 0; i < 3; ++i) master.GetCommands().File(10, kFive.data(), kFive.size() - static_cast<size_t>(i));
    TKZNetCommandSync duplica;
    duplica.GetCommands().File(9, kFive.data(), kFive.size());  // an older message, replaced
    const Bytes data = Serialize(master, 9, 10);
    plat::NetByteStream stream(data.data(), data.size());
    ASSERT_TRUE(duplica.DeserializeSteps(stream, 9, 10));
    EXPECT_EQ(0u, stream.BytesLeft());
    EXPECT_TRUE(master.GetCommands().GetEntry(9).messages == duplica.GetCommands().GetEntry(9).messages);
    EXPECT_TRUE(master.GetCommands().GetEntry(10).messages == duplica.GetCommands().GetEntry(10).messages);
    EXPECT_EQ(static_cast<size_t>(count), duplica.GetCommands().GetEntry(9).messages.size());
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33}), duplica.GetCommands().GetEntry(10).messages.Copy(2));
  }
}

TEST(NetCommandSync, AMessageOverAKilobyteTravelsWhole) {
  TKZNetCommandSync master;
  Bytes big(3000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  master.GetCommands().File(12, big.data(), big.size());
  TKZNetCommandSync duplica;
  ASSERT_TRUE(Deserialize(duplica, Serialize(master, 12, 12), 12, 12));
  duplica.ExecuteStep(12);
  ASSERT_EQ(1u, duplica.GetCommands().ReceiveQueue().size());
  EXPECT_EQ(big, duplica.GetCommands().ReceiveQueue().front());
}

// A message's byte count travels in 16 bits: the largest message travels
// whole, a larger one is refused when filed (it would go out with its count
// cut short and the peer would misread the step).
TEST(NetCommandSync, AMessageOver65535BytesIsRefusedWhenFiled) {
  TKZNetCommandSync master;
  // 65536 cut to 16 bits is 0, so this is the smallest size whose count would be lost.
  const Bytes over(65536, 0x42);
  EXPECT_FALSE(master.GetCommands().File(12, over.data(), over.size()));
  EXPECT_FALSE(master.GetCommands().GetEntry(12).used);
  EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE}), Serialize(master, 12, 12));

  Bytes largest(65535);
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<uint8_t>(i * 13);
  ASSERT_TRUE(master.GetCommands().File(12, largest.data(), largest.size()));
  const Bytes data = Serialize(master, 12, 12);
  // Flag and marker, count, length and message make 65546 bytes, with the two length bytes at 9
  // and 10.
  ASSERT_EQ(8u + 1 + 2 + 65535, data.size());
  EXPECT_EQ(0xFF, data[9]);
  EXPECT_EQ(0xFF, data[10]);
  TKZNetCommandSync duplica;
  ASSERT_TRUE(Deserialize(duplica, data, 12, 12));
  duplica.ExecuteStep(12);
  ASSERT_EQ(1u, duplica.GetCommands().ReceiveQueue().size());
  EXPECT_EQ(largest, duplica.GetCommands().ReceiveQueue().front());
}

TEST(NetCommandSync, DatasetNamesByIndex) {
  EXPECT_STREQ("SyncObjectInfo", TKZNetCommandSync::GetDatasetName(1));
  EXPECT_STREQ("TKZNetCommandList", TKZNetCommandSync::GetDatasetName(2));
  EXPECT_STREQ("Invalid dataset index", TKZNetCommandSync::GetDatasetName(0));
  EXPECT_STREQ("Invalid dataset index", TKZNetCommandSync::GetDatasetName(3));
}

TEST(NetDeclarations, ClassesTakeTheCounterPlusThreeAndFour) {
  KZNetZDDLDeclarations declarations;
  // Setting the counter first makes the ids predictable, whatever was declared earlier in the
  // process: 7 + 3 = 10 and 7 + 4 = 11, with the counter left at 12.
  plat::SetNetClassCounter(7);
  declarations.DeclareClasses();
  EXPECT_EQ(12u, plat::GetNetClassCounter());
  plat::NetClassInfo sync, link;
  ASSERT_TRUE(plat::FindNetClass(10, &sync));
  ASSERT_TRUE(plat::FindNetClass(11, &link));
  EXPECT_STREQ("TKZNetCommandSync", sync.name);
  EXPECT_TRUE(sync.syncObject);
  EXPECT_EQ(plat::NetUpdateProtocol::kLegacy, sync.datasetProtocols[2]);
  EXPECT_STREQ("TKZNetPlayerLink", link.name);
  EXPECT_EQ(plat::NetUpdateProtocol::kBasic, link.datasetProtocols[1]);
  ASSERT_EQ(11, link.methodCount);
  EXPECT_STREQ("ApplyGameSettings", link.methods[0]);
  EXPECT_STREQ("TransmitVoiceData", link.methods[10]);

  // The declared factory makes the program's command sync.
  auto* object = static_cast<plat::NetSyncObject*>(plat::CreateNetObject(10));
  ASSERT_NE(nullptr, object);
  EXPECT_NE(nullptr, dynamic_cast<TKZNetCommandSync*>(object));
  EXPECT_NE(nullptr, static_cast<IKZNetCommandSync*>(object->GetProgramObject()));
  delete object;
}

TEST(NetDeclarations, TheFirstFacadeRunsTheHookOnce) {
  KZNetInstallProductHook();
  { plat::NetProductFacade first; }
  EXPECT_EQ(1, plat::GetNetProductHookRuns());
  EXPECT_STREQ("Vorthane 2", plat::GetNetProductName());
  EXPECT_TRUE(plat::IsNetDeclarationsRegistered(&GetKZNetZDDLDeclarations()));
  EXPECT_TRUE(plat::IsNetDeclarationsRegistered(plat::GetNetContainerDeclarations()));
  EXPECT_TRUE(plat::IsNetDeclarationsRegistered(plat::GetNetSyncSimDeclarations()));
  EXPECT_NE(0u, GetKZNetZDDLDeclarations().GetCommandSyncClass());

  // A second run of the hook would set the name back, so the changed name surviving shows that it
  // did not run.
  plat::SetNetProductName("changed");
  { plat::NetProductFacade second; }
  EXPECT_EQ(1, plat::GetNetProductHookRuns());
  EXPECT_STREQ("changed", plat::GetNetProductName());
  // The name is process-wide, so it is put back for later tests.
  plat::SetNetProductName("Vorthane 2");
  // The hook registers each declarations once.
  EXPECT_FALSE(plat::RegisterNetDeclarations(&GetKZNetZDDLDeclarations()));
}

}  // namespace

// A queue that is read while it fills keeps every message whole and in order
// across its rewinds and its dropping of taken bytes.
TEST(NetMessageQueue, MessagesComeOutWholeAndInOrderWhileTheQueueFillsAndEmpties) {
  TKZNetMessageQueue queue;
  std::deque<std::vector<uint8_t>> expected;
  // Message n has n % 7 bytes of value n, so messages 0, 7, 14 and so on are empty and must still
  // count as messages.
  auto message = [](int n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n % 7), static_cast<uint8_t>(n));
    return bytes;
  };
  int next = 0;
  for (int round = 0; round < 300; ++round) {
    // Two in, one out: the queue never empties and keeps growing at its back.
    for (int k = 0; k < 2; ++k) {
      expected.push_back(message(next));
      queue.push_back(message(next++));
    }
    // Round r holds r + 2 messages at this point and leaves r + 1, so 300 remain after the loop.
    ASSERT_EQ(expected.size(), queue.size());
    ASSERT_EQ(expected.front(), queue.front()) << round;
    ASSERT_EQ(expected.back(), queue.Copy(queue.size() - 1)) << round;
    expected.pop_front();
    queue.pop_front();
  }
  while (!expected.empty()) {
    ASSERT_EQ(expected.front(), queue.front());
    expected.pop_front();
    queue.pop_front();
  }
  EXPECT_TRUE(queue.empty());
  queue.pop_front();  // nothing to take
  EXPECT_EQ(0u, queue.size());
  queue.push_back(message(3));
  TKZNetMessageQueue other;
  EXPECT_NE(other, queue);
  other.push_back(message(3));
  EXPECT_EQ(other, queue);
  // The same count and sizes with other bytes: not equal.
  TKZNetMessageQueue changed;
  std::vector<uint8_t> bytes = message(3);
  // message(3) is three bytes of 3; the last becomes 2 while the size stays.
  bytes.back() ^= 1;
  changed.push_back(bytes);
  EXPECT_EQ(changed.EncodedSize(), queue.EncodedSize());
  EXPECT_NE(changed, queue);
  // Only the messages not yet taken count.
  changed.pop_front();
  // The taken message differed in its last byte; comparing it as well would make the queues
  // unequal.
  changed.push_back(message(3));
  EXPECT_EQ(changed, queue);
}
