/*
 * Pins how two stations notice that their simulations have drifted apart. Checksums of each tick's
 * entity records and simulation data are compared with totals written out byte by byte here. A
 * tick goes through the checker in a fixed order: its data is recorded, entities report their
 * state, and closing it makes the total. The host then attaches totals to later messages, a client
 * compares them with its own, and a mismatch leads to a dump that makes the host end the match.
 * The dump tests cover its layout, malformed input and a full command queue.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Math/EHash.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/tests/NetStationPair.h"
#include "kz/Network/tests/NetTestThread.h"

namespace {

using namespace nettest;
using Record = TKZNetSyncChecker::Record;

// The register after the bytes, from the table one byte at a time: the
// reference the checksums are pinned to.
uint32_t TableChecksum(uint32_t r, const std::vector<uint8_t>& bytes) {
  // One table step for each byte, lowest byte of the register first. The register is neither
  // inverted on the way in nor on the way out, so results can be chained by passing one in as the
  // next r.
  for (uint8_t b : bytes) r = (r >> 8) ^ kCrc32Table[(r ^ b) & 0xFF];
  return r;
}

uint32_t ZlibChecksum(uint32_t r, const std::vector<uint8_t>& bytes) {
  // zlib inverts the register on entry and again on return, so inverting both r and the result
  // cancels that and leaves the plain register. The mask keeps the seed to 32 bits where unsigned
  // long is wider.
  return ~static_cast<uint32_t>(crc32(~r & 0xFFFFFFFFu, bytes.data(), static_cast<uInt>(bytes.size())));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first, so 0x12345678 is added as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST(NetCRCStream, EveryOperationFeedsItsBytesInMemoryOrder) {
  // Expected bytes written from the operation table by hand.
  TKZNetCRCStream stream(0x12345678u);
  bool b = true;
  uint8_t byte = 0xAB;
  uint64_t eight = 0x0102030405060708ull;
  int32_t i = -2;
  float f = 1.0f;
  TEString text("Hi");
  TEString empty;
  TEVector3 v{1.0f, 2.0f, 3.0f};
  int32_t classId = 0x7F0E01;
  int32_t ranged = 5;
  uint8_t raw[3] = {9, 8, 7};
  uint16_t enumValue = 0x0A0B;
  stream.SerializeBool(b, 0);
  stream.SerializeByte(byte, 0);
  stream.Serialize8Bytes(eight, 0);
  stream.SerializeInt(i, 0);
  stream.SerializeFloat(f, 0);
  stream.SerializeString(text, 0);
  stream.SerializeString(empty, 0);
  // The aliases that shrink a value on the network feed the full value here: all 12 bytes of the
  // vector and the 4 bytes of the class id. A difference too small to survive the packing
  // therefore still changes the checksum.
  stream.SerializeVector3Alias(v, 0);
  stream.SerializeIntAlias(classId, 0);
  // A range of 0 to 63 takes 6 bits on the wire but 4 bytes in the checksum.
  stream.SerializeIntInRange(ranged, 0, 63, 0);
  stream.SerializeBytes(raw, 3, 0);
  stream.SerializeEnum(&enumValue, 2, 0);
  EXPECT_TRUE(Failed(stream.BeginChunk(nullptr, 1)));

  const std::vector<uint8_t> expected = {
      0x01, 0xAB,                                            // bool, byte
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,        // 8 bytes
      0xFE, 0xFF, 0xFF, 0xFF,                                // int -2
      0x00, 0x00, 0x80, 0x3F,                                // float 1
      'H',  'i',                                             // string, no zero; empty: nothing
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // full vector
      0x01, 0x0E, 0x7F, 0x00,                                // the class id itself
      0x05, 0x00, 0x00, 0x00,                                // ranged int at full width
      0x09, 0x08, 0x07,                                      // bytes
      0x0B, 0x0A};                                           // enum of 2 bytes
  // Two independent references are used, so an error in the table or in the helper above cannot
  // confirm itself.
  EXPECT_EQ(TableChecksum(0x12345678u, expected), stream.GetChecksum());
  EXPECT_EQ(ZlibChecksum(0x12345678u, expected), stream.GetChecksum());
}

// The comparison runs before a byte is added, so n is also the length tested: 0 to 69. That covers
// the empty input and many lengths that leave a remainder after a multi-byte step.
TEST(NetCRCStream, TheWideStepAgreesWithTheTableAtEveryLength) {
  std::vector<uint8_t> bytes;
  for (int n = 0; n < 70; ++n) {
    EXPECT_EQ(TableChecksum(0xFFFFFFFFu, bytes), NetChecksumBytes(0xFFFFFFFFu, bytes.data(), bytes.size())) << n;
    // With a null buffer zlib returns its start value and ignores the seed, and an empty vector
    // may have a null data pointer, so length 0 is checked against the table only.
    if (!bytes.empty()) {
      EXPECT_EQ(ZlibChecksum(0x5u, bytes), NetChecksumBytes(0x5u, bytes.data(), bytes.size())) << n;
    }
    // A spread of differing values (11, 48, 85, ...) so that bytes taken in the wrong order change
    // the result.
    bytes.push_back(static_cast<uint8_t>(n * 37 + 11));
  }
}

// A checker on a thread of the test's own (host or client as asked).
class NetSyncCheckerTest : public NetLocalPlayerTest {
 protected:
  TKZNetSyncChecker& Checker() { return System().GetSyncChecker(); }

  TERef MakeData(int32_t tick, int32_t seed = 0) {
    TERef held;
    auto* data = new TKZSimulationData;
    // The reference is taken before the fields are filled, so the object has an owner from the
    // start.
    held.Adopt(data);
    data->tickNumber = tick;
    data->randomSeed = seed;
    data->tickDuration = 33333;
    return held;
  }
  // Tick n's report of the entities, then its close (as the release of n+1
  // does it).
  void RunTick(int32_t tick, const std::vector<Record>& reports) {
    // The seed is tick + 1, so two ticks with the same reports still differ in their data.
    TERef data = MakeData(tick, tick + 1);
    Checker().RecordTick(data.As<TKZSimulationData>());
    for (const Record& r : reports) Checker().RegisterState(r);
    Checker().CloseTick(tick);
  }
  // transform holds the position in 0 to 2 and the rotation in 3 to 6, so index 6 set to 1 gives
  // the identity rotation.
  static Record Entity(int32_t id, float x) {
    Record r;
    r.entityId = id;
    r.transform[0] = x;
    r.transform[6] = 1.0f;
    r.classId = 0x4000100;
    return r;
  }
};

// With no records nothing is folded in ahead of the data, so the total and the data checksum must
// be equal. The tick duration is cleared to make every field zero: 4 bytes of seed, 4 of tick and
// 8 of duration.
TEST_F(NetSyncCheckerTest, ATickWithoutReportsTotalsItsSimulationDataAlone) {
  TERef data = MakeData(0);
  auto* d = data.As<TKZSimulationData>();
  d->tickDuration = 0;
  Checker().RecordTick(d);
  Checker().CloseTick(0);
  ASSERT_EQ(1u, Checker().GetEntries().size());
  const uint32_t expected = TKZNetSyncChecker::ChecksumSimulationData(0xFFFFFFFFu, d);
  EXPECT_EQ(expected, Checker().GetEntries().back().total);
  EXPECT_EQ(expected, Checker().GetEntries().back().dataChecksum);
  // Seed, tick, duration: 16 zero bytes.
  EXPECT_EQ(TableChecksum(0xFFFFFFFFu, std::vector<uint8_t>(16, 0)), expected);
}

TEST_F(NetSyncCheckerTest, TheSimulationDataChecksumCoversClientsAndOnlyTheirNetworkedCommands) {
  TERef data = MakeData(3, 77);
  auto* d = data.As<TKZSimulationData>();
  TERef client;
  auto* c = new TKZClientSimulationData;
  client.Adopt(c);
  c->clientId = 1;
  c->focus = TEVector3{1.0f, 2.0f, 3.0f};
  TERef command;
  auto* wire = new WireCommand;
  command.Adopt(wire);
  wire->number = 9;
  c->commands.Add(wire);
  d->clientData.Add(c);
  const uint32_t withWire = TKZNetSyncChecker::ChecksumSimulationData(0xFFFFFFFFu, d);

  // Written out: seed, tick, duration, client id, focus, count 1, class id,
  // then the command's fields at full width.
  std::vector<uint8_t> bytes;
  Put32(bytes, 77);
  Put32(bytes, 3);
  // The duration is 8 bytes wide, so its low word 33333 is followed by a high word of 0.
  Put32(bytes, 33333);
  Put32(bytes, 0);
  Put32(bytes, 1);
  for (float f : {1.0f, 2.0f, 3.0f}) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(bytes, u);
  }
  // The count covers networked commands only. If it counted them all, the local command added
  // below would change the checksum.
  Put32(bytes, 1);
  // The full class id goes in, not the table index that a command list uses on the wire.
  Put32(bytes, WireCommand::kClassId);
  Put32(bytes, 9);          // number
  bytes.push_back(0);       // flag
  for (float f : {0.0f, 0.0f, 1.0f}) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(bytes, u);
  }
  Put32(bytes, 0);          // magnitude
  Put32(bytes, 0);          // slot; the empty text adds nothing
  EXPECT_EQ(TableChecksum(0xFFFFFFFFu, bytes), withWire);

  // A local-only command beside it changes nothing.
  TERef local;
  auto* l = new LocalCommand;
  local.Adopt(l);
  l->value = 5;
  // Local-only commands may differ between stations without the match being out of sync, so
  // neither their fields nor their presence may reach the checksum.
  c->commands.Add(l);
  EXPECT_EQ(withWire, TKZNetSyncChecker::ChecksumSimulationData(0xFFFFFFFFu, d));
}

TEST_F(NetSyncCheckerTest, TwoReportsOfOneEntityKeepTheFirst) {
  // The second report for entity 5 has x = 9 and must be dropped, leaving 5 and 6 in the order
  // they first arrived. Order matters because the records are chained into one checksum.
  RunTick(0, {Entity(5, 1.0f), Entity(6, 2.0f), Entity(5, 9.0f)});
  const auto& records = Checker().GetEntries().back().records;
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(1.0f, records[0].transform[0]);
  EXPECT_EQ(6, records[1].entityId);
  // The total: the records' 40 bytes each from 0xFFFFFFFF, then the data.
  uint32_t c = 0xFFFFFFFFu;
  // Records come first and the simulation data last; each step starts from the register the
  // previous one left. Folding the same parts in another order gives another total.
  for (const Record& r : records) c = TKZNetSyncChecker::ChecksumRecord(c, r);
  EXPECT_EQ(TKZNetSyncChecker::ChecksumSimulationData(c, Checker().GetEntries().back().data.As<TKZSimulationData>()),
            Checker().GetEntries().back().total);
}

// An entity whose state value is its behaviour's class id, as characters
// answer it.
class BehavingEntity : public TKZLocalEntity {
 public:
  // A fixed value different from the entity's class id, so a record that mixed up the two fields
  // would fail the test.
  int32_t GetSyncStateValue() override { return 0x4400123; }
};

TEST_F(NetSyncCheckerTest, AnEntityReportsItsIdWorldTransformStateValueAndClassId) {
  TERef held;
  auto* entity = new BehavingEntity;
  held.Adopt(entity);
  entity->id = 31;
  TKZTransform placed;
  placed.position = TEVector3{1.0f, 2.0f, 3.0f};
  placed.rotation = TEQuaternion{0.0f, 0.5f, 0.0f, 0.75f};
  entity->SetWorldTransform(placed, false);
  Checker().RegisterEntityState(entity);
  // The entity moves to x = 9 and reports again within the same tick. The record must still show x
  // = 1, so it holds a copy taken at the first report and does not look at the entity again when
  // the tick closes.
  placed.position.x = 9.0f;
  entity->SetWorldTransform(placed, false);
  Checker().RegisterEntityState(entity);  // the first report stays
  Checker().CloseTick(0);
  const auto& records = Checker().GetEntries().back().records;
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(31, records[0].entityId);
  const float expected[7] = {1.0f, 2.0f, 3.0f, 0.0f, 0.5f, 0.0f, 0.75f};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], records[0].transform[i]) << i;
  EXPECT_EQ(0x4400123, records[0].stateValue);
  EXPECT_EQ(entity->GetClassId(), records[0].classId);
}

// A message for tick n carries the total of tick n - 7, and the flag is set only when that tick
// has been closed. Tick 6 would need tick -1, and tick 8 needs tick 1, which does not exist until
// the RunTick calls below. Receivers must test the flag before they use stateChecksum.
TEST_F(NetSyncCheckerTest, TheHostsMessagesCarryTheTotalOfSevenTicksBefore) {
  ASSERT_TRUE(System().GoOnline(true));
  TKZNetCommandMessage m6;
  m6.tickNumber = 6;
  Checker().TakeOutgoingMessage(&m6);
  EXPECT_EQ(0u, m6.flags & TKZNetCommandMessage::kHasChecksum);
  TKZNetCommandMessage early;
  early.tickNumber = 8;
  Checker().TakeOutgoingMessage(&early);
  EXPECT_EQ(0u, early.flags & TKZNetCommandMessage::kHasChecksum);
  RunTick(0, {});
  RunTick(1, {Entity(1, 3.0f)});
  TKZNetCommandMessage m8;
  m8.tickNumber = 8;
  Checker().TakeOutgoingMessage(&m8);
  EXPECT_NE(0u, m8.flags & TKZNetCommandMessage::kHasChecksum);
  // 8 - 7 = 1, so the message must match the entry for tick 1, the one that had a report.
  EXPECT_EQ(Checker().FindEntry(1)->total, m8.stateChecksum);
  System().GoOffline();
}

TEST_F(NetSyncCheckerTest, AClientComparesTheHostsChecksumOnceItClosedThatTick) {
  testsupport::DebugCapture log;
  ASSERT_TRUE(System().GoOnline(false));
  TKZNetCommandMessage m28;
  // 28 - 7 = 21, so this checksum belongs to tick 21, which the client has not reached yet. It has
  // to wait in the list of remote checksums.
  m28.tickNumber = 28;
  m28.flags = TKZNetCommandMessage::kHasChecksum;
  m28.stateChecksum = 0xBAD;
  Checker().TakeIncomingMessage(&m28);
  // Closes ticks 0 to 20. The waiting checksum must still be there afterwards, with nothing
  // reported.
  for (int32_t t = 0; t < 21; ++t) RunTick(t, {});
  ASSERT_EQ(1u, Checker().GetRemoteChecksums().size());
  EXPECT_EQ(21, Checker().GetRemoteChecksums().front().second);
  EXPECT_FALSE(Checker().HasReported());
  // Closing tick 21 triggers the comparison, takes the entry off the waiting list and sends the
  // report.
  RunTick(21, {Entity(1, 1.0f)});
  EXPECT_TRUE(Checker().GetRemoteChecksums().empty());
  EXPECT_TRUE(Checker().HasReported());
  EXPECT_TRUE(log.Contains(kDebugProgress, "Host/Peer out of sync! Aborting game..."));
  EXPECT_TRUE(Logged(log, "Sending out of sync information..."));

  // A second mismatch is compared but sends nothing.
  testsupport::DebugCapture again;
  TKZNetCommandMessage m29 = TKZNetCommandMessage();
  // 29 - 7 = 22, the tick closed just below. The checksum is used up as before, but once
  // HasReported is true the client stays quiet.
  m29.tickNumber = 29;
  m29.flags = TKZNetCommandMessage::kHasChecksum;
  m29.stateChecksum = 0xBAD;
  Checker().TakeIncomingMessage(&m29);
  RunTick(22, {});
  EXPECT_TRUE(Checker().GetRemoteChecksums().empty());
  EXPECT_FALSE(Logged(again, "Sending out of sync information..."));
  EXPECT_FALSE(Logged(again, "out of sync!"));
  System().GoOffline();
}

TEST_F(NetSyncCheckerTest, EntriesLiveSixtyTicksAndClearEmptiesEverything) {
  // After tick 100 the oldest entry is 100 - 60 = 40, so a lookup for tick 39 has to cope with
  // null.
  for (int32_t t = 0; t <= 100; ++t) RunTick(t, {Entity(1, static_cast<float>(t))});
  EXPECT_EQ(40, Checker().GetEntries().front().tick);
  EXPECT_EQ(nullptr, Checker().FindEntry(39));
  // Reported but never closed, so Clear must also drop the records of the tick still open, not
  // just the finished entries.
  Checker().RegisterState(Entity(2, 0.0f));
  Checker().Clear();
  EXPECT_TRUE(Checker().GetEntries().empty());
  EXPECT_EQ(0, Checker().GetLiveCount());
}

// The size is 16 bytes of header, 3 * 44 bytes of records and a closing word of 4. A record is 40
// bytes of checksummed fields plus a count of values, 0 here.
TEST_F(NetSyncCheckerTest, ADumpOfThreeRecordsIs152BytesInItsFieldOrder) {
  RunTick(4, {Entity(7, 1.5f), Entity(8, 2.5f), Entity(9, 3.5f)});
  const TKZNetSyncChecker::TickEntry& entry = Checker().GetEntries().back();
  TERef held;
  auto* bits = new TKZNetBitBuffer;
  held.Adopt(bits);
  TKZNetSyncChecker::WriteDump(entry, bits);
  ASSERT_EQ(152, bits->GetByteCount());
  std::vector<uint8_t> expected;
  // The header is the tick, the total, the data checksum and the number of records, each 4 bytes.
  Put32(expected, 4);
  Put32(expected, entry.total);
  Put32(expected, entry.dataChecksum);
  Put32(expected, 3);
  for (const Record& r : entry.records) {
    Put32(expected, static_cast<uint32_t>(r.entityId));
    for (float f : r.transform) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(expected, u);
    }
    Put32(expected, static_cast<uint32_t>(r.stateValue));
    Put32(expected, r.classId);
    Put32(expected, 0);
  }
  Put32(expected, 0);
  EXPECT_EQ(expected, std::vector<uint8_t>(bits->GetData(), bits->GetData() + 152));
}

// A dump from the bytes given, handed to the host's checker.
bool HandDump(TKZNetSyncChecker& checker, const std::vector<uint8_t>& bytes) {
  TERef held;
  auto* bits = new TKZNetBitBuffer;
  held.Adopt(bits);
  bits->LoadFromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  return checker.HandleOutOfSyncDump(bits);
}

TEST_F(NetSyncCheckerTest, MalformedDumpsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(System().GoOnline(true));
  // A well-formed dump with one record, 16 + 44 + 4 = 64 bytes, that each bad case below spoils in
  // one way. The record's eleventh word is its count of values and must be 0.
  std::vector<uint8_t> good;
  Put32(good, 3);
  Put32(good, 1);
  Put32(good, 2);
  Put32(good, 1);
  for (int i = 0; i < 11; ++i) Put32(good, i == 10 ? 0 : static_cast<uint32_t>(i));
  Put32(good, 0);
  std::vector<std::vector<uint8_t>> bad;
  // Cuts at 0, 3, 6 and so on up to 63. As 64 is not a multiple of 3, the complete dump never gets
  // into the list.
  for (size_t cut = 0; cut < good.size(); cut += 3) bad.emplace_back(good.begin(), good.begin() + cut);
  // A record count beyond the bits left, or beyond 1,480 records.
  std::vector<uint8_t> counted(good);
  // Byte 12 is the low byte of the record count. Two records need 88 bytes, but only 48 follow the
  // header.
  counted[12] = 2;
  bad.push_back(counted);
  std::vector<uint8_t> huge(16, 0);
  huge[12] = 0xC9;  // 1,481
  huge[13] = 0x05;
  // Enough zero bytes are added for all 1,481 records, so the size is right and only the limit on
  // the count can cause the refusal.
  huge.resize(16 + 1481 * 44 + 4, 0);
  bad.push_back(huge);
  std::vector<uint8_t> withValues(good);
  // 16 bytes of header and 40 of fields lead to the record's count of values.
  withValues[16 + 40] = 1;  // a record with values
  bad.push_back(withValues);
  for (const auto& bytes : bad) {
    EXPECT_FALSE(HandDump(Checker(), bytes)) << bytes.size();
    EXPECT_EQ("", std::string([&] {
                TEString out;
                Store().GetString(TKZPropertyStore::KeyOf("LastError"), out);
                return out.CStr();
              }()));
    // All the bad dumps go to one checker in turn, so a command queued by any of them would still
    // show here.
    EXPECT_EQ(0, thread_.GetQueuedCommandCount());
  }
  System().GoOffline();
}

// The host does not need its own entry for the tick: a dump that parses is enough to end the
// match. This one is the smallest valid form, a header with no records and the closing word, 20
// bytes in all.
TEST_F(NetSyncCheckerTest, TheHostEndsTheMatchForAWellFormedDumpEvenOfATickItNoLongerHolds) {
  ASSERT_TRUE(System().GoOnline(true));
  std::vector<uint8_t> dump;
  Put32(dump, 5000);  // no entry here
  Put32(dump, 1);
  Put32(dump, 2);
  Put32(dump, 0);
  Put32(dump, 0);
  testsupport::DebugCapture log;
  EXPECT_TRUE(HandDump(Checker(), dump));
  EXPECT_TRUE(log.Contains(kDebugProgress, "Host/Peer out of sync! Aborting game..."));
  TEString error;
  Store().GetString(TKZPropertyStore::KeyOf("LastError"), error);
  EXPECT_STREQ("Game States Went Out Of Sync!", error.CStr());
  // The match is not ended inside the call; one command is queued for the thread to carry out
  // later.
  EXPECT_EQ(1, thread_.GetQueuedCommandCount());
  System().GoOffline();
}

TEST_F(NetSyncCheckerTest, AFullCommandRingEndsTheMatchAtOnce) {
  // The capture's queue comes from the general heap, not the thread's.
  testsupport::DebugCapture log;
  ASSERT_TRUE(System().GoOnline(true));
  TKZNetHeapScope heap(thread_);
  // Posts until the ring refuses, so the test does not depend on its size.
  while (thread_.PostCommand(kNetworkCommandSessionPlayers, nullptr, 0)) {
  }
  // Twenty zero bytes are a valid dump of tick 0 without records, so it is accepted and reaches
  // the step that posts the command.
  std::vector<uint8_t> dump(20, 0);
  EXPECT_TRUE(HandDump(Checker(), dump));
  EXPECT_TRUE(Logged(log, "the command ring is full"));
  // With no room for the command, the handler moves the session timer to its final phase directly,
  // so a full ring cannot keep the match running.
  EXPECT_EQ(TKZNetTickQueue::kTimerFinal, Queue().GetSessionTimerPhase());
  System().GoOffline();
}

}  // namespace
