// TKZCommandRing: a fixed array of entries {entity ID, command, data offset,
// data length} over one byte buffer. Work crosses threads as such entries: commands to the
// simulation thread, messages to the main thread, view messages, the
// deferred messages of state machines, the entity command ring.
//
// Payloads are stored in push order, each in one contiguous piece (never
// across the end of the area) and each taking its length rounded up to a
// multiple of 4; the entry keeps the unrounded length. Pushing never
// allocates: payload space is carved out of the area allocated by SetUp.
//
// The ring has no lock of its own: its owner guards every call (and the copy
// of a payload out of the ring) with the lock that goes with the ring.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

struct TKZCommandRingEntry {
  int32_t entityId;  // the entity command ring's addressee; 0 in the other rings
  int32_t command;
  int32_t offset;  // into the payload area
  int32_t length;  // unrounded; 0 for "no data"
};

struct TKZCommandRing {
  TKZCommandRingEntry* entries = nullptr;
  int32_t entryCapacity = 0;
  int32_t readIndex = 0;
  int32_t writeIndex = 0;  // -1 while every entry is in use
  uint8_t* data = nullptr;
  int32_t dataCapacity = 0;
  int32_t dataReadOffset = 0;   // start of the oldest payload still queued
  int32_t dataWriteOffset = 0;  // where the next payload goes; -1 while the area is full
  int32_t payloadLimit = 0;     // a payload must be shorter than this

  TKZCommandRing() = default;
  ~TKZCommandRing() { Release(); }
  TKZCommandRing(const TKZCommandRing&) = delete;
  TKZCommandRing& operator=(const TKZCommandRing&) = delete;

  // Allocates `entryCount` entries and `dataBytes` bytes of payload area from
  // the thread's heap and empties the ring. E_FAIL, nothing changed, when the
  // ring was set up before (it holds entries or has an entry capacity), for
  // negative sizes or when an allocation fails. A ring of 0 entries is left
  // permanently full.
  HRESULT SetUp(int32_t entryCount, int32_t dataBytes, int32_t limit);
  // Queues {command, copy of the payload}. E_FAIL when every entry is in use,
  // when the length is negative or not below the payload limit, or when no
  // contiguous space of the rounded length is free (the total free space may
  // be larger). A null payload is allowed only with length 0.
  HRESULT Push(int32_t command, const void* payload, int32_t length) { return Push(0, command, payload, length); }
  // The same, for the entity command ring: the entry also names the entity.
  HRESULT Push(int32_t entityId, int32_t command, const void* payload, int32_t length);
  // Drops the oldest entry; E_FAIL when the ring is empty. Read the entry
  // (Front) and copy its payload first.
  HRESULT Pop();
  // The oldest entry with its payload, checked against the ring's own buffer:
  // false when the ring is empty or the entry's offset and length do not lie
  // inside the payload area (the entry should then be popped and ignored).
  // `payload` stays valid until the entry is popped.
  bool Front(int32_t* command, const uint8_t** payload, int32_t* length) const;
  // The oldest entry's entity ID (0 when the ring is empty).
  int32_t FrontEntityId() const { return GetCount() != 0 ? entries[readIndex].entityId : 0; }
  // Pops the oldest entries in order while their payloads fit into `buffer`,
  // copying each entry to `out` (its offset then into `buffer`) and its
  // payload to `buffer` at a 4-byte aligned place; at most `maxEntries`. An
  // entry that Front would refuse, or whose payload is larger than the whole
  // buffer, is popped and given a length of -1 (callers drop it). Returns the
  // number of entries taken; 0 only when the ring is empty. One lock hold
  // around it drains what is queued.
  int32_t PopBatch(TKZCommandRingEntry* out, int32_t maxEntries, uint8_t* buffer, int32_t bufferBytes);
  int32_t GetCount() const;
  bool IsEmpty() const { return GetCount() == 0; }
  // Forgets every entry; a ring without entries or without payload area stays
  // full.
  void Reset();
  // Frees both buffers; the ring is then as constructed.
  void Release();
};

// Rounds a payload length up to the 4-byte granularity of the payload area.
inline int32_t KZRoundPayloadLength(int32_t length) { return (length + 3) & ~3; }
