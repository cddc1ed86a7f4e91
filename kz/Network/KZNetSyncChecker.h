// The out-of-sync check of an online match. Every station checksums, for
// every simulated tick, a snapshot of the entities that reported their state
// during the tick together with the tick's simulation data. The host sends in
// each command message its checksum of the tick seven ticks before the
// message's tick; the other station compares it with its own. At the first
// mismatch that station logs "Host/Peer out of sync! Aborting game...",
// sends a dump of its snapshot to the host, and the host ends the match.
//
// Checksums: the CRC-32 table of the name hash (reflected 0xEDB88320), one
// byte at a time, never complemented (TKZNetCRCStream).
//
// Threads: RegisterEntityState runs on the simulation thread; everything else
// on the network thread. The lock guards the live records.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "kz/Network/KZNetStorageStream.h"

class TKZLocalEntity;
class TKZNetBitBuffer;
class TKZNetCommandMessage;
class TKZNetSystem;
class TKZSimulationData;

// A write stream that feeds every value's bytes (in memory order) into a
// running checksum: bool and byte 1, 8-byte 8, int and float 4, bytes their
// count, enum its size, string its characters without the zero, vectors and
// quaternions their floats; the compact and ranged forms as their full forms
// (a command class id as the 4-byte id itself). Chunks fail; objects, blocks
// and string lists add nothing.
class TKZNetCRCStream : public TKZNetStorageStream {
 public:
  // `kept`, when given, receives a copy of every byte fed (so the same bytes
  // can be checksummed again from another start).
  explicit TKZNetCRCStream(uint32_t start, std::vector<uint8_t>* kept = nullptr)
      : TKZNetStorageStream(kStorageModeWrite), checksum_(start), kept_(kept) {}

  uint32_t GetChecksum() {
    Flush();
    return checksum_;
  }
  void Feed(const void* bytes, size_t count);

  void SerializeByte(uint8_t& field, int32_t id) override;
  void Serialize8Bytes(uint64_t& field, int32_t id) override;
  void SerializeInt(int32_t& field, int32_t id) override;
  void SerializeUInt(uint32_t& field, int32_t id) override;
  void SerializeFloat(float& field, int32_t id) override;
  void SerializeBool(bool& field, int32_t id) override;
  void SerializeChar(char& field, int32_t id) override;
  void SerializeBytes(void* data, int32_t length, int32_t id, const char* layout = nullptr) override;
  void SerializeString(TEString& field, int32_t id) override;

 private:
  // Small values gather here and go to the checksum together.
  void Flush();

  uint32_t checksum_;
  std::vector<uint8_t>* kept_;
  uint8_t pending_[256];
  size_t pendingCount_ = 0;
};

// The register after the bytes, table update one byte at a time, never
// complemented (computed by zlib, whose result is the same).
uint32_t NetChecksumBytes(uint32_t start, const void* bytes, size_t count);

class TKZNetSyncChecker {
 public:
  // An entity's state as one tick saw it; its first 40 bytes are
  // checksummed in this order.
  struct Record {
    int32_t entityId = 0;
    float transform[7] = {};  // world position x, y, z; rotation x, y, z, w
    int32_t stateValue = 0;
    uint32_t classId = 0;
  };
  static_assert(sizeof(Record) == 40, "a record is checksummed as 40 bytes");

  struct TickEntry {
    std::vector<Record> records;
    uint32_t total = 0;
    uint32_t dataChecksum = 0;
    int32_t tick = 0;
    TERef data;  // TKZSimulationData
  };

  // Entries older than this many ticks before the newest are dropped.
  static constexpr int32_t kKeptTicks = 60;
  // The host's checksum in a message is that of this many ticks before.
  static constexpr int32_t kChecksumLag = 7;
  // A dump's bytes: 20 plus 44 per record; more records than this are
  // refused (the kit's buffer carries at most 65,535 bytes).
  static constexpr uint32_t kMaxDumpRecords = 1480;
  static constexpr uint32_t kDumpRecordBits = 352;

  explicit TKZNetSyncChecker(TKZNetSystem* system = nullptr) : system_(system) {}
  TKZNetSyncChecker(const TKZNetSyncChecker&) = delete;
  TKZNetSyncChecker& operator=(const TKZNetSyncChecker&) = delete;

  // Simulation thread: the entity's first report in the tick is kept.
  void RegisterEntityState(TKZLocalEntity* entity);
  // The same with the values given (what RegisterEntityState reads).
  void RegisterState(const Record& record);
  // Called when tick n + 1 is released: the snapshot of tick n is closed and
  // the host's checksums that became comparable are compared.
  void CloseTick(int32_t tick);
  void RecordTick(TKZSimulationData* data);
  // The host's outgoing message for tick t carries the total of t - 7.
  void TakeOutgoingMessage(TKZNetCommandMessage* message);
  // A client keeps the host's checksum with its tick.
  void TakeIncomingMessage(TKZNetCommandMessage* message);
  // The peer's dump arrived (the host: ends the match). False when the dump
  // is refused (malformed), which is logged and nothing else done.
  bool HandleOutOfSyncDump(TKZNetBitBuffer* bits);
  // Empties everything and gives the memory back.
  void Clear();

  // Told of every closed tick on the network thread: its number, total
  // checksum, the number of entity records it checksummed and its
  // simulation data (null when none was recorded).
  using CloseObserver = void (*)(void* context, int32_t tick, uint32_t total, int32_t records,
                                 TKZSimulationData* data);
  // Any thread. Once it returns, the observer set before is not running and
  // is never called again.
  void SetCloseObserver(CloseObserver observer, void* context) {
    std::lock_guard<std::mutex> guard(observerLock_);
    observer_ = observer;
    observerContext_ = context;
  }

  // The checksum of a tick's simulation data, continuing `start`: seed, tick
  // index, duration, then per client its id, three floats and its networked
  // commands as a command list.
  static uint32_t ChecksumSimulationData(uint32_t start, TKZSimulationData* data);
  // The same, also handing back the bytes checksummed.
  static uint32_t ChecksumSimulationData(uint32_t start, TKZSimulationData* data, std::vector<uint8_t>* bytes);
  static uint32_t ChecksumRecord(uint32_t checksum, const Record& record);
  // The dump of an entry: tick, total, data checksum, record count, the
  // records (id, the seven transform words as one 224-bit field, state
  // value, class id, value count 0), the entry's value count 0; 32-bit
  // fields.
  static void WriteDump(const TickEntry& entry, TKZNetBitBuffer* bits);

  // Network thread views.
  const std::vector<TickEntry>& GetEntries() const { return entries_; }
  const TickEntry* FindEntry(int32_t tick) const;
  const std::vector<std::pair<uint32_t, int32_t>>& GetRemoteChecksums() const { return remote_; }
  bool HasReported() const { return reported_; }
  int32_t GetLiveCount();

 private:
  void CompareRemoteChecksums();
  void Check(int32_t tick, uint32_t checksum);
  bool IsNetworkedHost() const;

  TKZNetSystem* system_;
  TECriticalSection lock_;
  std::vector<Record> live_;  // under lock_
  std::vector<int32_t> liveIds_;  // the entities in live_, ascending; under lock_
  TERef current_;             // TKZSimulationData of the tick being simulated
  // Oldest first; at most 61 entries, so dropping from the front is cheap.
  std::vector<TickEntry> entries_;
  std::vector<std::pair<uint32_t, int32_t>> remote_;  // (checksum, tick), oldest first
  std::vector<uint8_t> dataBytes_;  // the current tick data's checksummed bytes
  bool reported_ = false;
  std::mutex observerLock_;  // held while the observer is changed or runs
  CloseObserver observer_ = nullptr;  // under observerLock_
  void* observerContext_ = nullptr;   // under observerLock_
};
