// What a client hands its command collector: only while its submit flag is
// set, entity events with their bounded data block, and the stored form of an
// entity event.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZClient.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/DebugCapture.h"

namespace client_submit_tests {

// A command as the collector received it (the sender lets go of its own).
struct Received {
  // A command that is no entity event leaves the entity id, event number and data at these
  // defaults, so check the class id before reading them.
  uint32_t classId = 0;
  int32_t typeId = 0;
  int32_t entityId = 0;
  int32_t eventNumber = 0;
  std::vector<uint8_t> data;
};

// Stands in for the local-player layer. It accepts every bind and every command, so a failure a
// test sees comes from the client and not from here.
class Collector : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return &handle;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    Received r;
    r.classId = command->GetClassId();
    r.typeId = command->typeId;
    // The class test guards the cast, because game-ends commands arrive through the same call.
    if (command->IsKindOf(TKZClientEntityEventCommand::kClassId)) {
      auto* event = static_cast<TKZClientEntityEventCommand*>(command);
      r.entityId = event->entityId;
      r.eventNumber = event->eventNumber;
      // An event without data has a null block, so bytes are copied only for a positive size.
      if (event->GetPayloadSize() > 0)
        r.data.assign(event->GetPayload(), event->GetPayload() + event->GetPayloadSize());
    }
    received.push_back(r);
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }

  // Only the address is used: it is the non-null handle the client gets when it binds.
  int32_t handle = 0;
  std::vector<Received> received;
};

class ClientSubmit : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    // The collector has to be in place before the bind, since binding is what asks it for the
    // handle.
    SetLocalPlayers(&collector);
    client.BindLocalPlayer(0);
  }
  void TearDown() override {
    // The client leaves while the collector is still registered and the base library still runs;
    // the fixture's members are destroyed only after TearDown.
    client.UnbindLocalPlayer();
    SetLocalPlayers(nullptr);
    ShutdownBaseLibrary();
  }

  Collector collector;
  TKZClient client;
};

// Returns a copy of the stored bytes, because the stream and its buffer end with this function.
std::vector<uint8_t> Archive(TEObject* object) {
  TEMemoryStream stream;
  EXPECT_EQ(S_OK, WriteObjectToStream(object, &stream));
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

TEST_F(ClientSubmit, WithTheSubmitFlagClearNothingReachesTheCollectorAndTheDropIsLogged) {
  // The capture is set up before the first submit so that it sees the warnings those calls write.
  testsupport::DebugCapture log;
  TKZGameEndsCommand command;
  const int32_t pit[2] = {0x4, 3};
  ASSERT_FALSE(client.IsSubmitting());
  EXPECT_EQ(E_FAIL, client.QueueClientCommand(&command));
  EXPECT_EQ(E_FAIL, client.SubmitEntityEvent(12, 2, pit, sizeof(pit)));
  EXPECT_TRUE(collector.received.empty());
  // The log gives the type in decimal: 40962 is 0xA002, the game-ends command, and 40961 is
  // 0xA001, the entity event.
  EXPECT_TRUE(log.Contains(kDebugWarning, "type 40962 dropped"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "type 40961 dropped"));

  client.Activate();
  ASSERT_TRUE(client.IsSubmitting());
  EXPECT_EQ(S_OK, client.QueueClientCommand(&command));
  EXPECT_EQ(S_OK, client.SubmitEntityEvent(12, 2, pit, sizeof(pit)));
  EXPECT_EQ(S_OK, client.SubmitEntityEvent(-1, 8));
  // Three and not five: the two commands dropped earlier were not kept for sending on activation.
  ASSERT_EQ(3u, collector.received.size());
  EXPECT_EQ(0xA002, collector.received[0].typeId);
  const Received& event = collector.received[1];
  EXPECT_EQ(TKZClientEntityEventCommand::kClassId, event.classId);
  EXPECT_EQ(0xA001, event.typeId);
  EXPECT_EQ(12, event.entityId);
  EXPECT_EQ(2, event.eventNumber);
  // Two 4-byte integers make a block of 8 bytes.
  ASSERT_EQ(8u, event.data.size());
  EXPECT_EQ(0, std::memcmp(pit, event.data.data(), 8));
  EXPECT_EQ(-1, collector.received[2].entityId);
  EXPECT_EQ(8, collector.received[2].eventNumber);
  EXPECT_TRUE(collector.received[2].data.empty());

  client.Deactivate();
  // Deactivating clears the submit flag again, so the count below stays at three.
  EXPECT_EQ(E_FAIL, client.SubmitEntityEvent(12, 4));
  EXPECT_EQ(3u, collector.received.size());
}

TEST_F(ClientSubmit, AnEntityEventBlockOverFourKilobytesIsRefusedWithAWarning) {
  client.Activate();
  testsupport::DebugCapture log;
  // One byte over the limit: 4096 + 1 = 4097, the size the warning names.
  std::vector<uint8_t> block(TKZClientEntityEventCommand::kMaxPayload + 1, 0x5A);
  EXPECT_EQ(E_FAIL, client.SubmitEntityEvent(3, 5, block.data(), static_cast<int32_t>(block.size())));
  // The pointer is good here, so only the negative size can cause the refusal.
  EXPECT_EQ(E_FAIL, client.SubmitEntityEvent(3, 5, block.data(), -4));
  EXPECT_TRUE(collector.received.empty());
  EXPECT_TRUE(log.Contains(kDebugWarning, "4097 bytes refused: a block holds 0 to 4096 bytes"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "-4 bytes refused"));

  EXPECT_EQ(E_FAIL, client.SubmitEntityEvent(3, 5, nullptr, 1)) << "a size without its bytes";
  EXPECT_TRUE(collector.received.empty());

  // The limit itself is allowed: 4096 of the block's 4097 bytes go through.
  EXPECT_EQ(S_OK, client.SubmitEntityEvent(3, 5, block.data(), TKZClientEntityEventCommand::kMaxPayload));
  ASSERT_EQ(1u, collector.received.size());
  EXPECT_EQ(block.size() - 1, collector.received[0].data.size());
}

TEST_F(ClientSubmit, TheEntityEventFactoryReleasesWhatThePointerHeldAndStartsWithoutData) {
  TERef held;
  TKZClientEntityEventCommand* first = TKZClientEntityEventCommand::Create(held);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(first->SetPayload("abcd", 4));
  // A second reference keeps the first command alive after the factory drops it, so its count can
  // still be read and its address cannot be reused for the second command.
  TERef watcher(first);
  ASSERT_EQ(2, first->GetRefCount());
  TKZClientEntityEventCommand* second = TKZClientEntityEventCommand::Create(held);
  EXPECT_EQ(1, first->GetRefCount()) << "the factory let go of the command it replaced";
  ASSERT_NE(first, second);
  EXPECT_EQ(held.Get(), second);
  EXPECT_EQ(1, second->GetRefCount());
  EXPECT_EQ(0xA001, second->typeId);
  EXPECT_EQ(0x5, second->flags);
  EXPECT_EQ(-1, second->entityId);
  EXPECT_EQ(-1, second->eventNumber);
  EXPECT_EQ(0, second->GetPayloadSize());
  EXPECT_EQ(nullptr, second->GetPayload());
}

// Stored form: 10 entity id, 11 event code, 12 block size, 13 the block's
// bytes; zeros are left out, so an event without data has neither 12 nor 13.
TEST_F(ClientSubmit, AnEntityEventKeepsItsStoredFormWithAndWithoutData) {
  using testsupport::ArchiveChunk;
  using testsupport::ByteFixture;
  TKZClientEntityEventCommand bare;
  bare.entityId = 77;
  bare.eventNumber = 4;
  const std::vector<uint8_t> bareForm = ArchiveChunk().Int(10, 77).Int(11, 4).Bytes();
  EXPECT_EQ(bareForm, Archive(&bare));

  TKZClientEntityEventCommand withData;
  withData.entityId = 5;
  withData.eventNumber = 1;
  // Three 4-byte integers give a block size of 12, stored under field number 12 as well; the two
  // twelves in the expected form are unrelated.
  const int32_t stone[3] = {2, 7, -1};
  ASSERT_TRUE(withData.SetPayload(stone, sizeof(stone)));
  const std::vector<uint8_t> dataForm =
      ArchiveChunk().Int(10, 5).Int(11, 1).Int(12, 12).Raw(13, ByteFixture().I32(2).I32(7).I32(-1)).Bytes();
  EXPECT_EQ(dataForm, Archive(&withData));

  for (const std::vector<uint8_t>* form : {&bareForm, &dataForm}) {
    TKZClientEntityEventCommand read;
    // The object starts with a different block, so leftovers from before the read would show up in
    // the bytes written afterwards.
    ASSERT_TRUE(read.SetPayload("old", 3));
    ASSERT_EQ(S_OK, ReadObjectFromMemory(&read, form->data(), static_cast<int32_t>(form->size())));
    EXPECT_EQ(*form, Archive(&read)) << "read and written again byte for byte";
  }
  // Comparing archives does not show whether an empty event still holds a pointer, so the bare
  // form is read once more and the block checked directly.
  TKZClientEntityEventCommand read;
  ASSERT_TRUE(read.SetPayload("old", 3));
  ASSERT_EQ(S_OK, ReadObjectFromMemory(&read, bareForm.data(), static_cast<int32_t>(bareForm.size())));
  EXPECT_EQ(0, read.GetPayloadSize());
  EXPECT_EQ(nullptr, read.GetPayload()) << "no block for an event without data";
}

}  // namespace client_submit_tests
