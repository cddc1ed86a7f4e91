/*
 * Checks how a command message turns into a bit-packed buffer and back, and when either direction
 * refuses. The fixture brings up the base library and the command class table for each test;
 * Encode and Decode then carry a message through bytes, while Head and the lambdas built on it
 * write the same layout by hand to produce input the writer would not emit. Expected bytes and
 * rounded values are spelled out, so a change to a field's width or order shows up here as a wire
 * format change. Refusals are checked together with the state left behind: a failed read leaves
 * the target as it was, and a failed write leaves the buffer empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/tests/NetTestCommands.h"
#include "testsupport/DebugCapture.h"

namespace {

using Message = TKZNetCommandMessage;

// Not in the command class table.
class UnlistedCommand : public TKZClientCommand {
  // The test that uses this class registers it as an object class only. It can therefore be
  // created and added to a message, yet it has no index in the command table to be sent under.
  TE_CLASS_INFO(UnlistedCommand, TKZClientCommand, 0x7F0E05)

 public:
  UnlistedCommand() { flags = 0x5; }
};

class NetMessageTest : public ::testing::Test {
 protected:
  // Order matters: the library starts before classes are registered, and the index width comes
  // from the finished table. The highest index is count_ - 1, so count_ itself is the first index
  // without an entry.
  void SetUp() override {
    StartupBaseLibrary();
    count_ = nettest::RegisterWireClasses();
    indexBits_ = TKZNetBitBuffer::BitsForRange(count_ - 1, 0);
  }
  void TearDown() override { ShutdownBaseLibrary(); }

  // Takes a non-const message because writing changes it: empty command entries are removed. The
  // check is EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
  static std::vector<uint8_t> Encode(Message& message) {
    TKZNetBitBuffer buffer;
    EXPECT_EQ(S_OK, message.WriteToBitBuffer(&buffer));
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetByteCount());
  }
  static HRESULT Decode(const std::vector<uint8_t>& bytes, Message& message) {
    TKZNetBitBuffer buffer;
    buffer.LoadFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return message.ReadFromBitBuffer(&buffer);
  }
  // A message with every field, decoded from nothing but its own wire form.
  static void Fill(Message& message) {
    message.flags = Message::kHasCommands | Message::kHasSeed | Message::kHasDuration | Message::kHasChecksum;
    message.tickNumber = 123456;
    message.seed = 0x1234;
    message.stateChecksum = 0xCAFEF00D;
    message.durationEstimate = 45999;
    message.floats[0] = 1.5f;
    // These references end with the function while the message lives on, so the command list has
    // to hold its own.
    TERef wire, event, ends;
    wire.Adopt(new nettest::WireCommand);
    auto* w = wire.As<nettest::WireCommand>();
    w->number = -9;
    w->flag = true;
    w->direction = {0.6f, 0.8f, 0.0f};
    w->magnitude = 0.5f;
    w->slot = 33;
    w->text = "go";
    event.Adopt(new TKZClientEntityEventCommand);
    auto* e = event.As<TKZClientEntityEventCommand>();
    e->entityId = 77;
    e->eventNumber = 3;
    e->SetPayload("payload", 7);
    ends.Adopt(new TKZGameEndsCommand);
    message.commands.Add(wire.Get());
    // The empty entry makes four in the list but three on the wire, which lets tests tell an
    // untouched message from one that was written.
    message.commands.Add(nullptr);
    message.commands.Add(event.Get());
    message.commands.Add(ends.Get());
  }
  // Raw message head: flags, tick.
  static void Head(TKZNetBitBuffer& raw, uint32_t flags, uint32_t tick) {
    raw.WriteValue(flags, 8);
    raw.WriteValue(tick, 19);
  }

  int32_t count_ = 0;
  int32_t indexBits_ = 0;
};

TEST_F(NetMessageTest, HeadsAndSeedsHaveTheirExactBytes) {
  Message plain;
  plain.tickNumber = 10;
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0x0A, 0x00, 0x00}), Encode(plain));

  // The seed starts at bit 27: 0xBEEF shifted left by 3 is 0x5F778, giving the last three bytes 78
  // F7 05. The total of 43 bits rounds up to six bytes.
  Message seeded;
  seeded.flags = Message::kHasSeed;
  seeded.tickNumber = 1;
  seeded.seed = 0xBEEF;
  EXPECT_EQ((std::vector<uint8_t>{0x02, 0x01, 0x00, 0x78, 0xF7, 0x05}), Encode(seeded));

  // The tick number keeps its low 19 bits.
  for (const auto& [tick, back] : {std::pair<int32_t, int32_t>{524287, 524287}, {524288, 0}, {524289, 1}}) {
    // 19 bits hold up to 524287, so 524288 wraps to 0 and 524289 to 1.
    Message m;
    m.tickNumber = tick;
    Message decoded;
    ASSERT_EQ(S_OK, Decode(Encode(m), decoded));
    EXPECT_EQ(back, decoded.tickNumber) << tick;
  }
}

TEST_F(NetMessageTest, DurationsTravelInWholeMillisecondsUpToOneSecond) {
  // The remainder below 1000 is cut, not rounded: 45999 becomes 45 and returns as 45000, and 999
  // becomes 0. Values above 1000000 are capped there, and a negative value also arrives as
  // 1000000.
  const std::pair<int64_t, int64_t> cases[] = {
      {2345678, 1000000}, {45999, 45000}, {999, 0}, {-5000, 1000000}, {1000000, 1000000}, {0, 0}};
  for (const auto& [sent, received] : cases) {
    Message m;
    m.flags = Message::kHasDuration;
    m.durationEstimate = sent;
    const std::vector<uint8_t> bytes = Encode(m);
    EXPECT_EQ(5u, bytes.size()) << "27 + 10 bits";
    Message decoded;
    ASSERT_EQ(S_OK, Decode(bytes, decoded));
    EXPECT_EQ(received, decoded.durationEstimate) << sent;
  }
}

TEST_F(NetMessageTest, AFullMessageRoundTripsWithoutItsLocalFloats) {
  Message message;
  Fill(message);
  const std::vector<uint8_t> bytes = Encode(message);
  EXPECT_EQ(3, message.commands.GetCount()) << "empty entries go before sending";

  Message decoded;
  ASSERT_EQ(S_OK, Decode(bytes, decoded));
  EXPECT_EQ(message.flags, decoded.flags);
  EXPECT_EQ(123456, decoded.tickNumber);
  EXPECT_EQ(0x1234, decoded.seed);
  EXPECT_EQ(0xCAFEF00Du, decoded.stateChecksum);
  EXPECT_EQ(45000, decoded.durationEstimate);
  // Fill set this to 1.5, so the zero shows that the floats are not sent.
  EXPECT_EQ(0.0f, decoded.floats[0]);
  ASSERT_EQ(3, decoded.commands.GetCount());
  auto* w = static_cast<nettest::WireCommand*>(decoded.commands.GetItem(0));
  // The class is asserted before any field is read, since the static_cast above does not check it.
  ASSERT_EQ(nettest::WireCommand::kClassId, w->GetClassId());
  EXPECT_EQ(-9, w->number);
  EXPECT_TRUE(w->flag);
  // The component comes back in steps of 1/127: 0.6 * 127 is 76.2, kept as 76, and 76/127 is
  // 0.5984252.
  EXPECT_FLOAT_EQ(0.5984252f, w->direction.x);
  // 0.5 * 255 is 127.5 and the fraction is cut, leaving 127 of 255.
  EXPECT_FLOAT_EQ(127.0f / 255.0f, w->magnitude);
  EXPECT_EQ(33, w->slot);
  EXPECT_STREQ("go", w->text.CStr());
  auto* e = static_cast<TKZClientEntityEventCommand*>(decoded.commands.GetItem(1));
  ASSERT_EQ(TKZClientEntityEventCommand::kClassId, e->GetClassId());
  EXPECT_EQ(77, e->entityId);
  ASSERT_EQ(7, e->GetPayloadSize());
  EXPECT_EQ(0, std::memcmp("payload", e->GetPayload(), 7));
  EXPECT_EQ(TKZGameEndsCommand::kClassId, decoded.commands.GetItem(2)->GetClassId());

  // An empty buffer changes nothing; a message decoded from nothing is empty.
  EXPECT_EQ(S_OK, Decode({}, decoded));
  EXPECT_EQ(123456, decoded.tickNumber);
  Message fresh;
  EXPECT_EQ(S_OK, Decode({}, fresh));
  EXPECT_EQ(0u, fresh.flags);
  EXPECT_EQ(0, fresh.tickNumber);
  EXPECT_EQ(0, fresh.commands.GetCount());
}

TEST_F(NetMessageTest, EveryTruncationIsDroppedWhole) {
  Message message;
  Fill(message);
  const std::vector<uint8_t> bytes = Encode(message);
  // Starts at 1 because an empty buffer is accepted and changes nothing. Even the longest prefix
  // loses real bits, as the last byte holds at least one.
  for (size_t length = 1; length < bytes.size(); ++length) {
    Message target;
    target.tickNumber = 99;
    target.seed = 7;
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
    EXPECT_EQ(E_FAIL, Decode(prefix, target)) << length;
    EXPECT_EQ(99, target.tickNumber) << length;
    EXPECT_EQ(7, target.seed) << length;
    EXPECT_EQ(0, target.commands.GetCount()) << length;
  }
}

TEST_F(NetMessageTest, EachRefusedFieldDropsTheWholeMessage) {
  // With 8 entries the width would be 3 bits and index 8 could not be written, so the
  // missing-entry case below needs a table size that is not a power of two.
  ASSERT_LT(count_, 1 << indexBits_) << "an index without an entry must fit the width";
  // A message head announcing one command, and that command's class index.
  const auto oneCommand = [&](TKZNetBitBuffer& raw, uint64_t index) {
    Head(raw, Message::kHasCommands, 4);
    raw.WriteValue(1, 6);
    raw.WriteValue(index, indexBits_);
  };
  const auto indexOf = [](uint32_t classId) { return static_cast<uint64_t>(GetNetCommandClassIndex(classId)); };
  // An entity-event command up to its payload: entity 1, event 2, the size.
  const auto eventHead = [&](TKZNetBitBuffer& raw, uint32_t payloadSize) {
    oneCommand(raw, indexOf(TKZClientEntityEventCommand::kClassId));
    raw.WriteValue(1, 32);
    raw.WriteValue(2, 32);
    raw.WriteValue(payloadSize, 32);
  };
  struct Fixture {
    const char* name;
    std::function<void(TKZNetBitBuffer&)> build;
  };
  const std::vector<Fixture> fixtures = {
      {"seed and checksum announced, not sent",
       [&](TKZNetBitBuffer& raw) { Head(raw, Message::kHasSeed | Message::kHasChecksum, 4); }},
      {"string longer than the bits left",
       [&](TKZNetBitBuffer& raw) {
         // The fields ahead of the text are all readable, so the announced length of 1000 is what
         // must cause the refusal.
         oneCommand(raw, indexOf(nettest::WireCommand::kClassId));
         raw.WriteValue(5, 32);     // number
         raw.WriteValue(0, 1);      // flag
         raw.WriteValue(0, 17);     // direction
         raw.WriteValue(0, 8);      // magnitude
         raw.WriteValue(0, 6);      // slot
         raw.WriteValue(1000, 32);  // text length
         raw.WriteString("short", 255);
       }},
      {"class index without an entry",
       [&](TKZNetBitBuffer& raw) {
         oneCommand(raw, static_cast<uint64_t>(count_));
         raw.WriteValue(0, 32);
       }},
      {"class listed but not registered",
       [&](TKZNetBitBuffer& raw) { oneCommand(raw, indexOf(nettest::kUnregisteredClassId)); }},
      {"class that is not a client command",
       [&](TKZNetBitBuffer& raw) { oneCommand(raw, indexOf(nettest::NotACommand::kClassId)); }},
      {"local-only class",
       [&](TKZNetBitBuffer& raw) {
         oneCommand(raw, indexOf(nettest::LocalCommand::kClassId));
         raw.WriteValue(12, 32);
       }},
      {"entity-event payload beyond the bytes left",
       [&](TKZNetBitBuffer& raw) {
         // Announces 100 bytes but supplies 8.
         eventHead(raw, 100);
         raw.WriteValue(0x0102030405060708ull, 64);
       }},
      {"entity-event payload beyond its limit",
       [&](TKZNetBitBuffer& raw) {
         // All 5000 bytes are really present, so only the size limit can refuse this one, not a
         // lack of data.
         eventHead(raw, 5000);
         for (int i = 0; i < 5000; ++i) raw.WriteValue(0xEE, 8);
       }},
  };
  for (const Fixture& fixture : fixtures) {
    testsupport::DebugCapture log;
    TKZNetBitBuffer raw;
    fixture.build(raw);
    Message target;
    // The target starts full, so anything applied would show: each raw message carries tick 4 and
    // at most one command, against 123456 and four entries here.
    Fill(target);
    TKZNetBitBuffer loaded;
    loaded.LoadFromBuffer(raw.GetBytes());
    EXPECT_EQ(E_FAIL, target.ReadFromBitBuffer(&loaded)) << fixture.name;
    EXPECT_EQ(123456, target.tickNumber) << fixture.name;
    EXPECT_EQ(4, target.commands.GetCount()) << fixture.name << ": nothing applied";
    EXPECT_TRUE(log.Contains(kDebugWarning, "dropped")) << fixture.name;
  }

  // The same command with its payload inside the bytes is taken.
  TKZNetBitBuffer raw;
  // Also proves that the hand-written event layout is right; otherwise the payload cases above
  // could be failing for another reason.
  eventHead(raw, 8);
  raw.WriteValue(0x0102030405060708ull, 64);
  TKZNetBitBuffer loaded;
  loaded.LoadFromBuffer(raw.GetBytes());
  Message accepted;
  ASSERT_EQ(S_OK, accepted.ReadFromBitBuffer(&loaded));
  ASSERT_EQ(1, accepted.commands.GetCount());
  EXPECT_EQ(8, static_cast<TKZClientEntityEventCommand*>(accepted.commands.GetItem(0))->GetPayloadSize());
}

TEST_F(NetMessageTest, CommandsThatCannotTravelRefuseTheWrite) {
  RegisterObjectClass<UnlistedCommand>();
  // count commands, the first one of a class outside the table when asked.
  const auto make = [](Message& message, int32_t count, bool unlisted) {
    message.flags = Message::kHasCommands;
    for (int32_t i = 0; i < count; ++i) {
      TERef command;
      if (unlisted && i == 0) command.Adopt(new UnlistedCommand);
      else command.Adopt(new TKZGameEndsCommand);
      message.commands.Add(command.Get());
    }
  };
  struct Case {
    int32_t count;
    bool unlisted;
    const char* logged;
  };
  // The command count has 6 bits, so 64 cannot be expressed. The unlisted class is identified in
  // the log by its class id.
  for (const Case& c : {Case{1, true, "0x7F0E05"}, Case{64, false, "64 commands"}}) {
    testsupport::DebugCapture log;
    Message message;
    make(message, c.count, c.unlisted);
    TKZNetBitBuffer buffer;
    EXPECT_EQ(E_FAIL, message.WriteToBitBuffer(&buffer)) << c.logged;
    EXPECT_EQ(0, buffer.GetByteCount()) << c.logged;
    EXPECT_TRUE(log.Contains(kDebugError, c.logged));
  }
  // 63 is the largest count that 6 bits hold, so this sits just inside the limit.
  Message full;
  make(full, 63, false);
  Message decoded;
  ASSERT_EQ(S_OK, Decode(Encode(full), decoded));
  EXPECT_EQ(63, decoded.commands.GetCount());
}

TEST_F(NetMessageTest, TheEngineCommandsComeFirstInTheTable) {
  // Commands travel as table indexes, not class ids, so a shifted position would change what the
  // bytes mean to a reader.
  EXPECT_EQ(0, GetNetCommandClassIndex(TKZClientEntityEventCommand::kClassId));
  EXPECT_EQ(1, GetNetCommandClassIndex(TKZGameEndsCommand::kClassId));
  EXPECT_EQ(TKZGameEndsCommand::kClassId, GetNetCommandClassId(1));
  // Lookups that find nothing differ by direction: an index past the end gives class id 0, an
  // unlisted class gives index -1, because 0 is a valid index.
  EXPECT_EQ(0u, GetNetCommandClassId(count_));
  EXPECT_EQ(-1, GetNetCommandClassIndex(UnlistedCommand::kClassId));
  const int32_t before = GetNetCommandClassCount();
  EXPECT_EQ(1, RegisterNetCommandClass(TKZGameEndsCommand::kClassId)) << "a listed class keeps its index";
  EXPECT_EQ(before, GetNetCommandClassCount());
}

}  // namespace
