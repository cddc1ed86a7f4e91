// The chunk layout of memory spaces and the inline paths through their quick
// lists. Only base/Memory includes this: the thread entry points take a small
// block off, or put it back on, its quick list without a call into the space.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Memory/EMemorySpace.h"

namespace memory_space {

struct Chunk {
  size_t prevFoot;
  size_t head;
  Chunk* fd;  // free chunks and quick-listed chunks only
  Chunk* bk;
};

constexpr size_t kAlign = 16;
constexpr size_t kAlignMask = kAlign - 1;
constexpr size_t kChunkOverhead = sizeof(size_t);
constexpr size_t kMemOffset = 2 * sizeof(size_t);
constexpr size_t kMinChunk = 32;
constexpr size_t kMinRequest = kMinChunk - kChunkOverhead - 1;

constexpr size_t kPInUse = 1;
constexpr size_t kCInUse = 2;
constexpr size_t kCached = 4;  // an in-use chunk held in a quick list
constexpr size_t kFlagBits = 7;

constexpr uint32_t kNumSmallBins = 32;
constexpr uint32_t kSmallBinShift = 4;
constexpr uint32_t kTreeBinShift = 9;
constexpr size_t kMinLargeSize = size_t(1) << kTreeBinShift;
constexpr size_t kMaxSmallSize = kMinLargeSize - 1;
constexpr size_t kMaxSmallRequest = kMaxSmallSize - kAlignMask - kChunkOverhead;
// Released small chunks each size keeps for reuse before they are coalesced.
constexpr uint32_t kQuickLimit = 64;

inline void* ToMem(Chunk* p) { return reinterpret_cast<char*>(p) + kMemOffset; }
inline Chunk* FromMem(const void* mem) {
  return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(mem)) - kMemOffset);
}
inline size_t SizeOf(const void* p) { return static_cast<const Chunk*>(p)->head & ~kFlagBits; }
inline size_t PadRequest(size_t req) { return (req + kChunkOverhead + kAlignMask) & ~kAlignMask; }
inline size_t RequestToSize(size_t req) { return req < kMinRequest ? kMinChunk : PadRequest(req); }
inline bool IsSmall(size_t s) { return (s >> kSmallBinShift) < kNumSmallBins; }
inline uint32_t SmallIndex(size_t s) { return static_cast<uint32_t>(s >> kSmallBinShift); }

// One list per small chunk size, linked through fd. They lead every space's
// state, so a space pointer is a pointer to them.
struct QuickLists {
  Chunk* heads[kNumSmallBins];
  uint32_t counts[kNumSmallBins];
};

inline QuickLists* QuickListsOf(TEMemorySpace* m) { return reinterpret_cast<QuickLists*>(m); }

// A chunk for a request of `bytes` off the quick list of its size; null when
// the request is not small or the list is empty.
inline void* QuickPop(TEMemorySpace* m, size_t bytes) {
  if (bytes > kMaxSmallRequest) return nullptr;
  QuickLists* q = QuickListsOf(m);
  const uint32_t i = SmallIndex(RequestToSize(bytes));
  Chunk* c = q->heads[i];
  if (!c) return nullptr;
  q->heads[i] = c->fd;
  --q->counts[i];
  c->head &= ~kCached;
  return ToMem(c);
}

// Puts a block the caller holds from this space, and from nowhere else, on the
// quick list of its size: only a small chunk whose own head reads in use and
// not listed, while the list has room. False when the block must take the
// full free path instead.
inline bool QuickPush(TEMemorySpace* m, void* block) {
  Chunk* p = FromMem(block);
  const size_t head = p->head;
  const size_t size = head & ~kFlagBits;
  if ((head & (kCInUse | kCached)) != kCInUse || size < kMinChunk || !IsSmall(size)) return false;
  QuickLists* q = QuickListsOf(m);
  const uint32_t i = SmallIndex(size);
  if (q->counts[i] >= kQuickLimit) return false;
  p->head = head | kCached;
  p->fd = q->heads[i];
  q->heads[i] = p;
  ++q->counts[i];
  return true;
}

}  // namespace memory_space
