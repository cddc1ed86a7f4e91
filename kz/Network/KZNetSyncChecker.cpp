/*
 * Keeps a checksummed snapshot of each simulated tick and uses it to notice when two stations have
 * diverged. Entity reports gather in a locked live list while the tick runs; CloseTick moves them
 * into a new entry, adds the checksum of the simulation data last given to RecordTick, and drops
 * old entries. A host stamps an entry's total into its outgoing messages, while the other station
 * queues the totals it receives until it has closed the same ticks itself. The first mismatch
 * sends a dump, whose writer and reader below must agree field by field.
 */
#include "kz/Network/KZNetSyncChecker.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <zlib.h>

#include "base/System/EDebug.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

constexpr const char* kOutOfSyncText = "Host/Peer out of sync! Aborting game...";

}  // namespace

// The result can be passed back as the next start: checksumming A and then B this way equals
// checksumming A and B joined. CloseTick relies on this to continue from the records into the
// data. A count of zero returns the start unchanged.
uint32_t NetChecksumBytes(uint32_t start, const void* bytes, size_t count) {
  // zlib's crc32 complements the register on the way in and out; undoing
  // both leaves the plain table update.
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = start;
  while (count > 0) {
    // zlib takes the length as a uInt, which can be narrower than size_t, so longer runs go in
    // pieces of at most 1 GiB. Carrying c across the pieces makes the split invisible in the
    // result.
    const uInt chunk = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    c = ~static_cast<uint32_t>(crc32(~c & 0xFFFFFFFFu, p, chunk));
    p += chunk;
    count -= chunk;
  }
  return c;
}

// ---------------------------------------------------------------------------
// TKZNetCRCStream

void TKZNetCRCStream::Feed(const void* bytes, size_t count) {
  if (count == 0) return;
  // With 250 bytes pending, an 8-byte value does not fit in the 256, so the 250 are flushed and
  // the 8 start a fresh buffer. Flushing first also keeps the byte order right for a run too long
  // to buffer, which goes straight to the checksum.
  if (count > sizeof pending_ - pendingCount_) {
    Flush();
    if (count > sizeof pending_) {
      if (kept_) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        kept_->insert(kept_->end(), p, p + count);
      }
      checksum_ = NetChecksumBytes(checksum_, bytes, count);
      return;
    }
  }
  std::memcpy(pending_ + pendingCount_, bytes, count);
  pendingCount_ += count;
}

// The checksum and the kept copy lag behind the fed values until this runs. GetChecksum calls it,
// so the kept bytes are complete only after that call.
void TKZNetCRCStream::Flush() {
  // Gathered values reach the kept copy in one piece too.
  if (kept_) kept_->insert(kept_->end(), pending_, pending_ + pendingCount_);
  checksum_ = NetChecksumBytes(checksum_, pending_, pendingCount_);
  pendingCount_ = 0;
}

void TKZNetCRCStream::SerializeByte(uint8_t& field, int32_t) { Feed(&field, 1); }
void TKZNetCRCStream::Serialize8Bytes(uint64_t& field, int32_t) { Feed(&field, 8); }
void TKZNetCRCStream::SerializeInt(int32_t& field, int32_t) { Feed(&field, 4); }
void TKZNetCRCStream::SerializeUInt(uint32_t& field, int32_t) { Feed(&field, 4); }
void TKZNetCRCStream::SerializeFloat(float& field, int32_t) { Feed(&field, 4); }
void TKZNetCRCStream::SerializeChar(char& field, int32_t) { Feed(&field, 1); }

void TKZNetCRCStream::SerializeBool(bool& field, int32_t) {
  // Feeds an explicit 0 or 1 instead of the bool's own memory, so the checksummed byte does not
  // depend on how a bool is stored.
  const uint8_t byte = field ? 1 : 0;
  Feed(&byte, 1);
}

void TKZNetCRCStream::SerializeBytes(void* data, int32_t length, int32_t, const char*) {
  if (data && length > 0) Feed(data, static_cast<size_t>(length));
}

void TKZNetCRCStream::SerializeString(TEString& field, int32_t) {
  const char* text = field.CStr();
  if (text) Feed(text, std::strlen(text));
}

// ---------------------------------------------------------------------------
// TKZNetSyncChecker

uint32_t TKZNetSyncChecker::ChecksumSimulationData(uint32_t start, TKZSimulationData* data) {
  return ChecksumSimulationData(start, data, nullptr);
}

// Bytes are appended to the vector, not written over it, so a caller that wants just this tick's
// bytes must empty it first. Null data feeds nothing and returns the start.
uint32_t TKZNetSyncChecker::ChecksumSimulationData(uint32_t start, TKZSimulationData* data,
                                                   std::vector<uint8_t>* bytes) {
  TKZNetCRCStream stream(start, bytes);
  if (!data) return start;
  stream.SerializeInt(data->randomSeed, 0);
  stream.SerializeInt(data->tickNumber, 0);
  uint64_t duration = static_cast<uint64_t>(data->tickDuration);
  stream.Serialize8Bytes(duration, 0);
  for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
    auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    if (!client) continue;
    stream.SerializeInt(client->clientId, 0);
    stream.SerializeVector3(client->focus, 0);
    // Only commands that travel are hashed: a station's local-only commands
    // sit in its own frames and would differ with no divergence. Written as
    // WriteCommandList writes a list of them.
    int32_t count = 0;
    // Counted in a pass of its own because the count has to precede the commands in the stream.
    // Both loops must apply the same test, or the count would not match what follows.
    for (int32_t k = 0; k < client->commands.GetCount(); ++k) {
      auto* command = static_cast<TKZClientCommand*>(client->commands.GetItem(k));
      if (command && (command->flags & kNetCommandFlagNetworked)) ++count;
    }
    stream.SerializeIntInRange(count, 0, kMaxNetCommandListCount, 0);
    for (int32_t k = 0; k < client->commands.GetCount(); ++k) {
      auto* command = static_cast<TKZClientCommand*>(client->commands.GetItem(k));
      if (!command || !(command->flags & kNetCommandFlagNetworked)) continue;
      int32_t classId = static_cast<int32_t>(command->GetClassId());
      stream.SerializeIntAlias(classId, 0);
      command->SerializeFields(&stream);
    }
  }
  return stream.GetChecksum();
}

// Chaining this over an entry's records one by one gives the same value as the single pass
// CloseTick makes over the whole array.
uint32_t TKZNetSyncChecker::ChecksumRecord(uint32_t checksum, const Record& record) {
  return NetChecksumBytes(checksum, &record, sizeof record);
}

void TKZNetSyncChecker::RegisterEntityState(TKZLocalEntity* entity) {
  if (!entity) return;
  Record record;
  record.entityId = entity->id;
  const TKZTransform& transform = entity->GetWorldTransform();
  const float words[7] = {transform.position.x, transform.position.y, transform.position.z, transform.rotation.x,
                          transform.rotation.y, transform.rotation.z, transform.rotation.w};
  // Record consists of 4 + 28 + 4 + 4 = 40 bytes with no padding, so its memory can be checksummed
  // directly without stray bytes getting in.
  std::memcpy(record.transform, words, sizeof words);
  record.stateValue = entity->GetSyncStateValue();
  record.classId = entity->GetClassId();
  RegisterState(record);
}

void TKZNetSyncChecker::RegisterState(const Record& record) {
  // Declared before the guard, so it is destroyed after it: the lock is released first, and the
  // scope covers the insertions below.
  std::optional<TKZNetHeapScope> heap;
  if (system_ && system_->GetThread()) heap.emplace(*system_->GetThread());
  TECriticalSectionGuard guard(lock_);
  // An entity's first report of the tick holds. The ids are kept sorted
  // (reports mostly come in id order, so this appends).
  const auto at = std::lower_bound(liveIds_.begin(), liveIds_.end(), record.entityId);
  if (at != liveIds_.end() && *at == record.entityId) return;
  liveIds_.insert(at, record.entityId);
  // Records stay in the order of reporting; just the ids are sorted. The checksum depends on that
  // order, so stations must report the same entities in the same sequence to get equal totals.
  live_.push_back(record);
}

int32_t TKZNetSyncChecker::GetLiveCount() {
  TECriticalSectionGuard guard(lock_);
  return static_cast<int32_t>(live_.size());
}

void TKZNetSyncChecker::CloseTick(int32_t tick) {
  auto* data = current_.As<TKZSimulationData>();
  TickEntry entry;
  // The data's bytes are gathered once and checksummed from both starts.
  dataBytes_.clear();
  entry.dataChecksum = ChecksumSimulationData(0xFFFFFFFFu, data, &dataBytes_);
  {
    TECriticalSectionGuard guard(lock_);
    // Swapping keeps the lock short and leaves the live list empty for the next tick's reports.
    entry.records.swap(live_);
    liveIds_.clear();
  }
  uint32_t c = 0xFFFFFFFFu;
  if (!entry.records.empty()) c = NetChecksumBytes(c, entry.records.data(), entry.records.size() * sizeof(Record));
  // The total runs over the records first and the data bytes second, unlike dataChecksum, which
  // covers the data alone. Without data it is the records' checksum, and with neither it stays
  // 0xFFFFFFFF.
  entry.total = data ? NetChecksumBytes(c, dataBytes_.data(), dataBytes_.size()) : c;
  entry.tick = tick;
  entry.data = current_;
  entries_.push_back(std::move(entry));
  {
    // The observer runs with this lock held, so it must not call SetCloseObserver itself: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> guard(observerLock_);
    if (observer_)
      observer_(observerContext_, tick, entries_.back().total,
                static_cast<int32_t>(entries_.back().records.size()), data);
  }
  // Closing tick 100 drops entries below 40 and keeps 40 to 100, which is 61 entries. The first
  // drop comes at tick 61, when tick 0 goes.
  if (tick > kKeptTicks) {
    size_t dropped = 0;
    while (dropped < entries_.size() && entries_[dropped].tick < tick - kKeptTicks) ++dropped;
    if (dropped > 0) {
      // The oldest entry's record buffer takes the next tick's reports, so
      // they are not regrown from nothing every tick.
      std::vector<Record>& spare = entries_.front().records;
      spare.clear();
      TECriticalSectionGuard guard(lock_);
      // The simulation thread may already have reported for the next tick since the swap above, so
      // the buffer is exchanged only while the live list is still empty.
      if (live_.empty() && live_.capacity() < spare.capacity()) live_.swap(spare);
    }
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  // Has to follow the push of the new entry, since a queued checksum becomes comparable once its
  // tick is the newest or older.
  CompareRemoteChecksums();
}

void TKZNetSyncChecker::RecordTick(TKZSimulationData* data) { current_ = data; }

// The pointer refers into entries_, so it holds only until the next CloseTick or Clear changes
// that vector.
const TKZNetSyncChecker::TickEntry* TKZNetSyncChecker::FindEntry(int32_t tick) const {
  for (const TickEntry& entry : entries_)
    if (entry.tick == tick) return &entry;
  return nullptr;
}

bool TKZNetSyncChecker::IsNetworkedHost() const {
  return system_ && system_->IsHost() && system_->GetThread() && system_->GetThread()->IsNetworked();
}

void TKZNetSyncChecker::TakeOutgoingMessage(TKZNetCommandMessage* message) {
  if (!message || !IsNetworkedHost()) return;
  // A message for tick 100 carries the total of tick 93. Messages for ticks 0 to 6 have no such
  // tick and go without a checksum, as do those whose entry is not held; the flag then stays as it
  // was.
  const int32_t tick = message->tickNumber - kChecksumLag;
  if (tick < 0) return;
  if (const TickEntry* entry = FindEntry(tick)) {
    message->flags |= TKZNetCommandMessage::kHasChecksum;
    message->stateChecksum = entry->total;
  }
}

void TKZNetSyncChecker::TakeIncomingMessage(TKZNetCommandMessage* message) {
  if (!message || !(message->flags & TKZNetCommandMessage::kHasChecksum)) return;
  if (system_ && system_->IsHost()) return;
  // Only queued here, because this station may not have closed that tick yet. CloseTick does the
  // comparison.
  remote_.emplace_back(message->stateChecksum, message->tickNumber - kChecksumLag);
}

void TKZNetSyncChecker::CompareRemoteChecksums() {
  if (entries_.empty()) return;
  const int32_t newest = entries_.back().tick;
  size_t compared = 0;
  for (; compared < remote_.size(); ++compared) {
    const auto [checksum, tick] = remote_[compared];
    // Relies on the queue being oldest first. With 90 as the newest tick and 88, 90 and 93 queued,
    // the first two are checked and removed, and 93 waits for a later close.
    if (tick > newest) break;
    Check(tick, checksum);
  }
  remote_.erase(remote_.begin(), remote_.begin() + static_cast<std::ptrdiff_t>(compared));
}

void TKZNetSyncChecker::Check(int32_t tick, uint32_t checksum) {
  // One divergence is reported once; later mismatches are ignored until Clear resets the flag.
  if (reported_) return;
  const TickEntry* entry = FindEntry(tick);
  // A tick whose entry is no longer held counts as no mismatch, and its checksum is still used up
  // by the caller.
  if (!entry || entry->total == checksum) return;
  DebugWrite(kDebugProgress, kOutOfSyncText);
  NetTrace("%s (tick %d: 0x%08X here, 0x%08X on the host)", kOutOfSyncText, tick, entry->total, checksum);
  TERef held;
  auto* bits = new TKZNetBitBuffer;
  held.Adopt(bits);
  WriteDump(*entry, bits);
  if (system_)
    if (TKZNetLocalPlayer* player = system_->GetPlayers().GetFirstLocalPlayer()) player->SendOutOfSyncInformation(bits);
  reported_ = true;
}

void TKZNetSyncChecker::WriteDump(const TickEntry& entry, TKZNetBitBuffer* bits) {
  bits->WriteValue(static_cast<uint32_t>(entry.tick), 32);
  bits->WriteValue(entry.total, 32);
  bits->WriteValue(entry.dataChecksum, 32);
  bits->WriteValue(static_cast<uint32_t>(entry.records.size()), 32);
  for (const Record& record : entry.records) {
    bits->WriteValue(static_cast<uint32_t>(record.entityId), 32);
    // Seven 32-bit floats copied as one run of 224 bits; HandleOutOfSyncDump reads them back the
    // same way.
    bits->WriteBits(record.transform, 224);
    bits->WriteValue(static_cast<uint32_t>(record.stateValue), 32);
    bits->WriteValue(record.classId, 32);
    bits->WriteValue(0, 32);
  }
  bits->WriteValue(0, 32);
}

bool TKZNetSyncChecker::HandleOutOfSyncDump(TKZNetBitBuffer* bits) {
  if (!bits) return false;
  const auto tick = static_cast<int32_t>(bits->ReadValue(32));
  bits->ReadValue(32);  // total
  bits->ReadValue(32);  // simulation-data checksum
  const auto count = static_cast<uint32_t>(bits->ReadValue(32));
  // Checked before the loop so that a bad count cannot drive it. With 800 bits left, at most 800 /
  // 352 = 2 records are accepted. The 32-bit field after the records is not part of this test; the
  // overrun check after the loop catches its absence.
  if (bits->HasOverrun() || count > kMaxDumpRecords ||
      count > static_cast<uint64_t>(bits->GetBitsLeft()) / kDumpRecordBits) {
    NetTrace("Out-of-sync dump refused: %u records in %lld bits.", count, static_cast<long long>(bits->GetBitsLeft()));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The values are not compared with this station's snapshot. Reading them moves through the
    // dump and shows that it is complete and well formed.
    Record record;
    record.entityId = static_cast<int32_t>(bits->ReadValue(32));
    bits->ReadBits(record.transform, 224);
    record.stateValue = static_cast<int32_t>(bits->ReadValue(32));
    record.classId = static_cast<uint32_t>(bits->ReadValue(32));
    const auto values = static_cast<uint32_t>(bits->ReadValue(32));
    // The record size used above allows for no values, so a record that announces some could not
    // be stepped over and the whole dump is refused.
    if (values != 0) {
      NetTrace("Out-of-sync dump refused: record %u has %u values.", i, values);
      return false;
    }
  }
  bits->ReadValue(32);  // the entry's value count
  if (bits->HasOverrun()) {
    NetTrace("Out-of-sync dump refused: it ends early.");
    return false;
  }
  DebugWrite(kDebugProgress, kOutOfSyncText);
  NetTrace("%s (peer's dump of tick %d)", kOutOfSyncText, tick);
  if (!system_) return true;
  TKZNetworkControlThread* thread = system_->GetThread();
  // Any well-formed dump from the peer ends the match on the host, also one
  // for a tick this station no longer holds (else a late dump would leave the
  // diverged match running).
  if (system_->IsHost() || FindEntry(tick)) {
    // Set before the command is posted, so the text is already in place when the command is
    // handled.
    thread->GetPropertyStore().SetStringByName("LastError", "Game States Went Out Of Sync!");
    if (!thread->PostCommand(kNetworkCommandTimeUp, nullptr, 0)) {
      // The ring is full: the time is up at once instead of never.
      NetTrace("Out-of-sync: the command ring is full, the match ends at once.");
      system_->HandleCommand(kNetworkCommandTimeUp, nullptr, 0);
    }
  }
  if (!thread->IsNetworked()) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    thread->SendNotification(kNetNotifyOutOfSync, zero, 4);
  }
  return true;
}

void TKZNetSyncChecker::Clear() {
  {
    TECriticalSectionGuard guard(lock_);
    // Swapping with an empty temporary frees the storage, which clear() would keep. Only these two
    // vectors need the lock, as the simulation thread writes to them.
    std::vector<Record>().swap(live_);
    std::vector<int32_t>().swap(liveIds_);
  }
  std::vector<TickEntry>().swap(entries_);
  std::vector<std::pair<uint32_t, int32_t>>().swap(remote_);
  std::vector<uint8_t>().swap(dataBytes_);
  // Lets Check report again for the next match. The close observer is left installed.
  reported_ = false;
  current_.ReleaseRef();
}
