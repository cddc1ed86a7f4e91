/*
 * Queues commands and their payload bytes in two circular buffers, one of entries and one of raw
 * bytes, that advance together. SetUp allocates both, Push writes, and Front followed by Pop, or
 * PopBatch for several at once, consumes in push order. In either buffer equal read and write
 * positions mean empty, and a write position of -1 means full.
 */
#include "kz/Core/KZCommandRing.h"

#include <cstring>

#include "base/Memory/EHeap.h"

HRESULT TKZCommandRing::SetUp(int32_t entryCount, int32_t dataBytes, int32_t limit) {
  // A ring set up with 0 entries passes this test, so it can be set up again while still holding a
  // payload area.
  if (GetCount() != 0 || entryCapacity != 0) return E_FAIL;
  if (entryCount < 0 || dataBytes < 0) return E_FAIL;
  if (entryCount != 0) {
    void* block = ThreadHeapRealloc(entries, static_cast<size_t>(entryCount) * sizeof(TKZCommandRingEntry));
    if (!block) return E_FAIL;
    entries = static_cast<TKZCommandRingEntry*>(block);
  }
  if (dataBytes != dataCapacity) {
    void* block = nullptr;
    if (dataBytes != 0) {
      block = ThreadHeapRealloc(data, static_cast<size_t>(dataBytes));
      if (!block) {
        // Leave the ring as it was: without entries.
        if (entryCount != 0) {
          ThreadHeapFree(entries);
          entries = nullptr;
        }
        return E_FAIL;
      }
    } else {
      ThreadHeapFree(data);
    }
    data = static_cast<uint8_t*>(block);
    dataCapacity = dataBytes;
  }
  entryCapacity = entryCount;
  payloadLimit = limit;
  // A ring without entries (or without payload area) must read as full, never
  // as having a free slot at index 0.
  Reset();
  return S_OK;
}

HRESULT TKZCommandRing::Push(int32_t entityId, int32_t command, const void* payload, int32_t length) {
  if (writeIndex < 0 || entryCapacity <= 0 || !entries) return E_FAIL;
  if (length < 0 || length >= payloadLimit) return E_FAIL;
  if (length > 0 && !payload) return E_FAIL;
  // Lengths near INT32_MAX cannot round up; they never fit anyway.
  if (length > 0x7FFFFFF0) return E_FAIL;
  // With 64 bytes, read offset 40 and write offset 48, a length of 18 rounds to 20. The 16 bytes
  // at the end are too few but the 40 at the front suffice, so the block goes to 0 and the write
  // offset becomes 20.
  const int32_t rounded = KZRoundPayloadLength(length);

  int32_t offset;
  if (rounded == 0) {
    // An empty payload still needs a true position, because Pop sets the read offset from it. In a
    // full area the next write place is the read offset.
    offset = dataWriteOffset >= 0 ? dataWriteOffset : dataReadOffset;
  } else if (dataWriteOffset < 0 || !data) {
    return E_FAIL;  // the area is full (or there is none)
  } else if (dataReadOffset > dataWriteOffset) {
    // The free space is the gap between the newest and the oldest payload.
    if (dataReadOffset - dataWriteOffset < rounded) return E_FAIL;
    offset = dataWriteOffset;
  } else if (dataCapacity - dataWriteOffset > rounded) {
    offset = dataWriteOffset;
  } else if (dataReadOffset >= rounded) {
    offset = 0;  // wrap: the block fits before the oldest payload
  } else {
    return E_FAIL;
  }

  entries[writeIndex] = {entityId, command, offset, length};
  if (++writeIndex == entryCapacity) writeIndex = 0;
  if (writeIndex == readIndex) writeIndex = -1;

  if (rounded != 0) {
    std::memcpy(data + offset, payload, static_cast<size_t>(length));
    int32_t next = offset + rounded;
    if (next >= dataCapacity) next = 0;
    dataWriteOffset = next == dataReadOffset ? -1 : next;
  }
  return S_OK;
}

HRESULT TKZCommandRing::Pop() {
  if (GetCount() == 0) return E_FAIL;
  const TKZCommandRingEntry& entry = entries[readIndex];
  // Popping bytes from a full area reopens it at the old read offset, so this must run before that
  // offset moves. An empty payload frees nothing.
  if (dataWriteOffset < 0 && entry.length > 0) dataWriteOffset = dataReadOffset;
  int32_t next = entry.offset + KZRoundPayloadLength(entry.length);
  if (next >= dataCapacity) next = 0;
  dataReadOffset = next;
  // Likewise, the slot being freed is the next one to write, so this precedes the increment of
  // readIndex.
  if (writeIndex < 0) writeIndex = readIndex;
  if (++readIndex == entryCapacity) readIndex = 0;
  return S_OK;
}

bool TKZCommandRing::Front(int32_t* command, const uint8_t** payload, int32_t* length) const {
  if (GetCount() == 0) return false;
  const TKZCommandRingEntry& entry = entries[readIndex];
  // Comparing the length with the room after the offset avoids a sum that could overflow.
  if (entry.offset < 0 || entry.length < 0 || entry.offset > dataCapacity ||
      entry.length > dataCapacity - entry.offset)
    return false;
  if (command) *command = entry.command;
  if (payload) *payload = entry.length > 0 ? data + entry.offset : nullptr;
  if (length) *length = entry.length;
  return true;
}

int32_t TKZCommandRing::PopBatch(TKZCommandRingEntry* out, int32_t maxEntries, uint8_t* buffer,
                                 int32_t bufferBytes) {
  int32_t taken = 0;
  int32_t used = 0;
  while (taken < maxEntries && GetCount() != 0) {
    TKZCommandRingEntry& entry = out[taken];
    const uint8_t* payload = nullptr;
    entry.entityId = entries[readIndex].entityId;
    if (!Front(&entry.command, &payload, &entry.length)) {
      entry = {entries[readIndex].entityId, entries[readIndex].command, 0, -1};
    } else if (entry.length > bufferBytes - used) {
      if (taken != 0) break;  // the next hold takes it
      entry.length = -1;      // fits no buffer this caller has: dropped
    } else {
      if (entry.length > 0) std::memcpy(buffer + used, payload, static_cast<size_t>(entry.length));
      entry.offset = used;
      const int32_t rounded = KZRoundPayloadLength(entry.length);
      // Rounding can pass the end of the buffer: 9 bytes in a 10-byte buffer round to 12, so used
      // stops at 10.
      used = rounded < bufferBytes - used ? used + rounded : bufferBytes;
    }
    Pop();
    ++taken;
  }
  return taken;
}

int32_t TKZCommandRing::GetCount() const {
  if (writeIndex < 0) return entryCapacity;
  // With 8 entries, read index 6 and write index 2 the difference is -4, which gives 4 queued.
  int32_t count = writeIndex - readIndex;
  return count < 0 ? count + entryCapacity : count;
}

void TKZCommandRing::Reset() {
  readIndex = 0;
  dataReadOffset = 0;
  writeIndex = entryCapacity > 0 ? 0 : -1;
  dataWriteOffset = dataCapacity > 0 ? 0 : -1;
}

void TKZCommandRing::Release() {
  ThreadHeapFree(entries);
  ThreadHeapFree(data);
  entries = nullptr;
  data = nullptr;
  entryCapacity = 0;
  dataCapacity = 0;
  payloadLimit = 0;
  readIndex = writeIndex = dataReadOffset = dataWriteOffset = 0;
}
