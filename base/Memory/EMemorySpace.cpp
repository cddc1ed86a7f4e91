// Memory spaces: a boundary-tag allocator over virtual-memory segments.
//
// Chunk layout (64-bit). Every chunk starts with two words:
//   prevFoot  size of the previous chunk, valid only while that chunk is free
//             (while it is in use the word is the last word of its block);
//   head      this chunk's size (a multiple of 16) with three flags: bit 0
//             set when the previous chunk is in use, bit 1 set when this one
//             is, bit 2 set when this in-use chunk waits in a quick list.
// A block starts 16 bytes into its chunk and is 16-byte aligned. An in-use
// chunk owns the next chunk's prevFoot word, so its usable size is the chunk
// size minus the 8-byte head. Direct chunks (a region of their own) have both
// flags clear, keep their offset from the region base in prevFoot and have a
// usable size of the chunk size minus 16.
//
// Free chunks of less than 512 bytes sit in 32 exact-size bins (16-byte
// steps); larger ones in 32 size-class tries keyed on the size bits, which
// give a best fit in logarithmic time. Both kinds of bin have a bitmap of
// non-empty bins. The remainder of the last split of a small request is kept
// apart as the designated victim, so that runs of small requests are carved
// from one place. The top chunk borders the fence of the top segment.
//
// Quick lists: a released small chunk is first kept, still marked in use, on
// a singly linked list of its size (up to 64 per size), and the next request
// of that size takes it back without touching the bins. The lists are
// coalesced into the bins before the space asks the system for memory and
// when it is trimmed, and count as free in the statistics.
//
// Segment layout: a 32-byte header (size, next segment) at the base, the
// chunks, and a 16-byte fence (an in-use pseudo chunk of size 0) at the end.
// The allocator state is an in-use chunk at the start of the first segment.
// A new region that directly follows the top segment or directly precedes any
// segment is merged with it.
#include "base/Memory/EMemorySpace.h"

#include "base/Memory/EMemorySpaceQuick.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/Memory.h"

using namespace memory_space;

namespace {

struct TreeChunk {
  size_t prevFoot;
  size_t head;
  TreeChunk* fd;  // ring of chunks of the same size
  TreeChunk* bk;
  TreeChunk* child[2];
  TreeChunk* parent;  // null for ring members that are not in the trie
  uint32_t index;
};

struct Segment {
  size_t size;
  Segment* next;
  size_t reserved[2];  // zero: never mistaken for a direct region's header
};

struct DirectHeader {
  DirectHeader* prev;
  DirectHeader* next;
  TEMemorySpace* owner;
  size_t size;
};

constexpr size_t kDirectOverhead = 2 * sizeof(size_t);
constexpr size_t kMaxRequest = SIZE_MAX >> 2;

constexpr size_t kInUse = kPInUse | kCInUse;
constexpr size_t kFenceHead = kInUse;  // size 0, in use

constexpr uint32_t kNumTreeBins = 32;
// Segment bounds kept in the state, so that finding a block's segment rarely
// has to visit the segment headers themselves.
constexpr uint32_t kSegmentCacheSize = 8;
// Granules mapped to their cached segment, direct-mapped by granule number.
constexpr uint32_t kGranuleMapSize = 64;
constexpr uint32_t kGranuleShift = __builtin_ctz(plat::kAllocationGranularity);
static_assert((size_t(1) << kGranuleShift) == plat::kAllocationGranularity);

constexpr size_t kSegmentHeader = sizeof(Segment);
constexpr size_t kFenceSize = 16;
constexpr size_t kDirectHeaderSize = sizeof(DirectHeader);
// Room a new segment needs besides the request: header, fence and the least top.
constexpr size_t kTopFoot = kSegmentHeader + kFenceSize + kAlign;

static_assert(sizeof(Segment) == 32 && sizeof(DirectHeader) == 32);
static_assert(sizeof(TreeChunk) <= kMinLargeSize);
static_assert(sizeof(size_t) == 8, "chunk layout assumes 64-bit words");

inline Chunk* Offset(void* p, size_t n) { return reinterpret_cast<Chunk*>(static_cast<char*>(p) + n); }
inline Chunk* Back(void* p, size_t n) { return reinterpret_cast<Chunk*>(static_cast<char*>(p) - n); }
inline bool CInUse(const void* p) { return (static_cast<const Chunk*>(p)->head & kCInUse) != 0; }
inline bool PInUse(const void* p) { return (static_cast<const Chunk*>(p)->head & kPInUse) != 0; }
inline bool IsFence(const Chunk* p) { return SizeOf(p) == 0 && CInUse(p); }


// Free chunk p of size s whose previous chunk is in use.
inline void SetFreeHead(Chunk* p, size_t s) {
  p->head = s | kPInUse;
  Offset(p, s)->prevFoot = s;
}
inline void SetFreeWithNext(Chunk* p, size_t s, Chunk* next) {
  next->head &= ~kPInUse;
  SetFreeHead(p, s);
}
// Marks p in use with size s, keeping its own PINUSE and telling the next chunk.
inline void SetInUse(Chunk* p, size_t s) {
  p->head = (p->head & kPInUse) | s | kCInUse;
  Offset(p, s)->head |= kPInUse;
}
inline void SetInUseAndPInUse(Chunk* p, size_t s) {
  p->head = s | kPInUse | kCInUse;
  Offset(p, s)->head |= kPInUse;
}
inline void SetInUseHead(Chunk* p, size_t s) { p->head = s | kPInUse | kCInUse; }

inline size_t SmallIndexToSize(uint32_t i) { return size_t(i) << kSmallBinShift; }
inline uint32_t LeftBits(uint32_t x) { return (x << 1) | (0u - (x << 1)); }
inline uint32_t LowestBitIndex(uint32_t x) { return static_cast<uint32_t>(__builtin_ctz(x)); }

inline uint32_t TreeIndex(size_t s) {
  const size_t x = s >> kTreeBinShift;
  if (x == 0) return 0;
  if (x > 0xFFFF) return kNumTreeBins - 1;
  const uint32_t k = 31u - static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(x)));
  return (k << 1) + static_cast<uint32_t>((s >> (k + kTreeBinShift - 1)) & 1);
}
// Shift that brings the first size bit the trie of bin i branches on to the top.
inline uint32_t TreeLeftShift(uint32_t i) {
  return i == kNumTreeBins - 1 ? 0 : 63u - ((i >> 1) + kTreeBinShift - 2);
}
inline size_t TreeBinMinSize(uint32_t i) {
  return (size_t(1) << ((i >> 1) + kTreeBinShift)) | (size_t(i & 1) << ((i >> 1) + kTreeBinShift - 1));
}
inline TreeChunk* LeftmostChild(TreeChunk* t) { return t->child[0] ? t->child[0] : t->child[1]; }

}  // namespace

struct TEMemorySpace {
  QuickLists quick;  // first, so that QuickListsOf holds
  uint32_t magic;
  uint32_t flags;
  uint32_t smallMap;
  uint32_t treeMap;
  size_t dvSize;
  size_t topSize;
  Chunk* dv;
  Chunk* top;
  char* topSegBase;  // bounds of the segment holding top: the common case of
  char* topSegEnd;   // the block checks
  size_t trimCheck;
  size_t footprint;
  size_t maxFootprint;
  size_t pageSize;
  size_t granularity;
  size_t directThreshold;
  size_t trimThreshold;
  Segment* segments;  // newest first
  DirectHeader* directs;
  Chunk* stateChunk;
  Chunk smallBins[kNumSmallBins];  // ring sentinels
  TreeChunk* treeBins[kNumTreeBins];
  uint32_t segmentCacheCount;
  bool segmentCacheComplete;  // the cache holds every segment
  uintptr_t segmentBase[kSegmentCacheSize];
  uintptr_t segmentSize[kSegmentCacheSize];
  // Per slot: (granule number << 4) | (cache index + 1) of the one granule of
  // the cached segments that falls on the slot; 0 when none or several do.
  uintptr_t granuleMap[kGranuleMapSize];
};
static_assert(std::is_standard_layout_v<TEMemorySpace> && offsetof(TEMemorySpace, quick) == 0);

namespace {

using Space = TEMemorySpace;

inline void AddFootprint(Space* m, size_t n) {
  m->footprint += n;
  if (m->footprint > m->maxFootprint) m->maxFootprint = m->footprint;
}

inline void WriteFence(char* at) {
  Chunk* fence = reinterpret_cast<Chunk*>(at);
  fence->prevFoot = 0;
  fence->head = kFenceHead;
}

// ---------------------------------------------------------------------------
// Bins.

inline void InsertSmall(Space* m, Chunk* p, size_t s) {
  const uint32_t i = SmallIndex(s);
  Chunk* b = &m->smallBins[i];
  Chunk* f = b;
  if (!(m->smallMap & (1u << i)))
    m->smallMap |= 1u << i;
  else
    f = b->fd;
  b->fd = p;
  f->bk = p;
  p->fd = f;
  p->bk = b;
}

inline void UnlinkSmall(Space* m, Chunk* p, size_t s) {
  Chunk* f = p->fd;
  Chunk* b = p->bk;
  if (f == b) {
    m->smallMap &= ~(1u << SmallIndex(s));
  } else {
    f->bk = b;
    b->fd = f;
  }
}

inline void UnlinkFirstSmall(Space* m, Chunk* b, Chunk* p, uint32_t i) {
  Chunk* f = p->fd;
  if (f == b) {
    m->smallMap &= ~(1u << i);
  } else {
    b->fd = f;
    f->bk = b;
  }
}

void InsertLarge(Space* m, TreeChunk* x, size_t s) {
  const uint32_t i = TreeIndex(s);
  TreeChunk** h = &m->treeBins[i];
  x->index = i;
  x->child[0] = x->child[1] = nullptr;
  if (!(m->treeMap & (1u << i))) {
    m->treeMap |= 1u << i;
    *h = x;
    x->parent = reinterpret_cast<TreeChunk*>(h);  // marks the root; never followed
    x->fd = x->bk = x;
    return;
  }
  TreeChunk* t = *h;
  size_t k = s << TreeLeftShift(i);
  for (;;) {
    if (SizeOf(t) != s) {
      TreeChunk** c = &t->child[(k >> 63) & 1];
      k <<= 1;
      if (*c) {
        t = *c;
      } else {
        *c = x;
        x->parent = t;
        x->fd = x->bk = x;
        return;
      }
    } else {
      TreeChunk* f = t->fd;
      t->fd = f->bk = x;
      x->fd = f;
      x->bk = t;
      x->parent = nullptr;
      return;
    }
  }
}

void UnlinkLarge(Space* m, TreeChunk* x) {
  TreeChunk* xp = x->parent;
  TreeChunk* r;
  if (x->bk != x) {
    TreeChunk* f = x->fd;
    r = x->bk;
    f->bk = r;
    r->fd = f;
  } else {
    TreeChunk** rp;
    if ((r = *(rp = &x->child[1])) != nullptr || (r = *(rp = &x->child[0])) != nullptr) {
      TreeChunk** cp;
      while (*(cp = &r->child[1]) != nullptr || *(cp = &r->child[0]) != nullptr) r = *(rp = cp);
      *rp = nullptr;
    }
  }
  if (!xp) return;
  TreeChunk** h = &m->treeBins[x->index];
  if (x == *h) {
    if ((*h = r) == nullptr) m->treeMap &= ~(1u << x->index);
  } else if (xp->child[0] == x) {
    xp->child[0] = r;
  } else {
    xp->child[1] = r;
  }
  if (r) {
    r->parent = xp;
    if (TreeChunk* c0 = x->child[0]) {
      r->child[0] = c0;
      c0->parent = r;
    }
    if (TreeChunk* c1 = x->child[1]) {
      r->child[1] = c1;
      c1->parent = r;
    }
  }
}

inline void InsertChunk(Space* m, Chunk* p, size_t s) {
  if (IsSmall(s))
    InsertSmall(m, p, s);
  else
    InsertLarge(m, reinterpret_cast<TreeChunk*>(p), s);
}

inline void UnlinkChunk(Space* m, Chunk* p, size_t s) {
  if (IsSmall(s))
    UnlinkSmall(m, p, s);
  else
    UnlinkLarge(m, reinterpret_cast<TreeChunk*>(p));
}

// Makes r the designated victim, binning the previous one.
inline void ReplaceDv(Space* m, Chunk* r, size_t s) {
  if (m->dvSize) InsertChunk(m, m->dv, m->dvSize);
  m->dv = r;
  m->dvSize = s;
}

// ---------------------------------------------------------------------------
// Segments and regions.

// A segment may span several regions (merged neighbours); each must be a
// whole live region for the segment to be released.
bool SegmentRegionsOk(const char* base, size_t size) {
  const char* c = base;
  size_t left = size;
  while (left) {
    plat::RegionInfo info;
    if (!plat::QueryRegion(c, &info) || info.base != c || !info.committed || info.size > left ||
        info.size % plat::kPageSize != 0)
      return false;
    c += info.size;
    left -= info.size;
  }
  return true;
}

size_t ReleaseSegmentRegions(char* base, size_t size) {
  size_t released = 0;
  char* c = base;
  while (released < size) {
    plat::RegionInfo info;
    if (!plat::QueryRegion(c, &info) || info.base != c) break;
    const size_t n = info.size;
    if (!plat::ReleaseRegion(c)) break;
    released += n;
    c += n;
  }
  return released;
}

void RebuildSegmentCache(Space* m) {
  uint32_t n = 0;
  Segment* s = m->segments;
  for (; s && n < kSegmentCacheSize; s = s->next, ++n) {
    m->segmentBase[n] = reinterpret_cast<uintptr_t>(s);
    m->segmentSize[n] = s->size;
  }
  m->segmentCacheCount = n;
  m->segmentCacheComplete = s == nullptr;

  // Segments start and end on granule bounds, so each granule lies in exactly
  // one segment. A slot two granules fall on stays empty and its lookups scan.
  bool shared[kGranuleMapSize] = {};
  std::memset(m->granuleMap, 0, sizeof(m->granuleMap));
  for (uint32_t i = 0; i < n; ++i) {
    const uintptr_t first = m->segmentBase[i] >> kGranuleShift;
    const uintptr_t count = m->segmentSize[i] >> kGranuleShift;
    for (uintptr_t g = first; g < first + count && g - first < 2 * kGranuleMapSize; ++g) {
      const uint32_t slot = g % kGranuleMapSize;
      if (m->granuleMap[slot] || shared[slot]) {
        m->granuleMap[slot] = 0;
        shared[slot] = true;
      } else {
        m->granuleMap[slot] = (g << 4) | (i + 1);
      }
    }
  }
}

__attribute__((noinline)) Segment* SegmentWalk(Space* m, const char* c) {
  for (Segment* s = m->segments; s; s = s->next) {
    const char* base = reinterpret_cast<const char*>(s);
    if (c >= base && c < base + s->size) return s;
  }
  return nullptr;
}

// Finds the segment holding p and gives its base and end from the state, so
// that the segment's own header is not read. False when no segment holds p.
inline bool SegmentBounds(Space* m, const void* p, char** base, char** end) {
  const char* c = static_cast<const char*>(p);
  if (m->segmentCacheCount == 1 && c >= m->topSegBase && c < m->topSegEnd) {
    *base = m->topSegBase;
    *end = m->topSegEnd;
    return true;
  }
  // A space whose growth interleaves with other threads' spaces keeps several
  // segments: the granule map names the segment in one read.
  const uintptr_t a = reinterpret_cast<uintptr_t>(c);
  const uintptr_t granule = a >> kGranuleShift;
  const uintptr_t entry = m->granuleMap[granule % kGranuleMapSize];
  if ((entry >> 4) == granule && (entry & 15)) {
    const uint32_t i = static_cast<uint32_t>(entry & 15) - 1;
    *base = reinterpret_cast<char*>(m->segmentBase[i]);
    *end = *base + m->segmentSize[i];
    return true;
  }
  // Else every cached bound is tested without a branch (which segment holds
  // a block is as good as random, and a mispredicted branch per entry costs
  // more than the whole scan). Segments never overlap; at most one matches.
  uintptr_t foundBase = 0;
  uintptr_t foundSize = 0;
  for (uint32_t i = 0; i < m->segmentCacheCount; ++i) {
    const uintptr_t match = 0 - static_cast<uintptr_t>(a - m->segmentBase[i] < m->segmentSize[i]);
    foundBase |= m->segmentBase[i] & match;
    foundSize |= m->segmentSize[i] & match;
  }
  if (!foundBase) {
    Segment* s = m->segmentCacheComplete ? nullptr : SegmentWalk(m, c);
    if (!s) return false;
    foundBase = reinterpret_cast<uintptr_t>(s);
    foundSize = s->size;
  }
  *base = reinterpret_cast<char*>(foundBase);
  *end = *base + foundSize;
  return true;
}

// Returns the segments that hold nothing but one free chunk (never the top
// segment; the first segment holds the allocator state). Bytes released.
size_t ReleaseUnusedSegments(Space* m) {
  size_t released = 0;
  Segment** link = &m->segments;
  while (Segment* s = *link) {
    char* base = reinterpret_cast<char*>(s);
    Chunk* f = Offset(base, kSegmentHeader);
    if (base != m->topSegBase && !CInUse(f) && IsFence(Offset(f, SizeOf(f))) && SegmentRegionsOk(base, s->size)) {
      const size_t fs = SizeOf(f);
      if (f == m->dv) {
        m->dv = nullptr;
        m->dvSize = 0;
      } else {
        UnlinkChunk(m, f, fs);
      }
      const size_t size = s->size;
      *link = s->next;
      const size_t freed = ReleaseSegmentRegions(base, size);
      released += freed;
      m->footprint -= freed;
      continue;
    }
    link = &s->next;
  }
  if (released) RebuildSegmentCache(m);
  return released;
}

void SysTrim(Space* m) {
  if (ReleaseUnusedSegments(m) == 0) m->trimCheck = SIZE_MAX;
}

// Starts a new top segment; what is left of the old top becomes a free chunk.
void AddSegment(Space* m, char* base, size_t size) {
  Chunk* oldTop = m->top;
  const size_t oldSize = m->topSize;
  if (oldSize >= kMinChunk) {
    SetFreeWithNext(oldTop, oldSize, Offset(oldTop, oldSize));
    InsertChunk(m, oldTop, oldSize);
  } else {
    oldTop->head = kFenceHead;  // too small to be a chunk: close the segment here
  }
  Segment* s = reinterpret_cast<Segment*>(base);
  s->size = size;
  s->next = m->segments;
  s->reserved[0] = s->reserved[1] = 0;
  m->segments = s;
  m->topSegBase = base;
  m->topSegEnd = base + size;
  m->top = Offset(base, kSegmentHeader);
  m->topSize = size - kSegmentHeader - kFenceSize;
  m->top->head = m->topSize | kPInUse;
  WriteFence(base + size - kFenceSize);
  m->trimCheck = m->trimThreshold;
  RebuildSegmentCache(m);
}

// Takes a new region into the space. Returns a free chunk outside the bins
// when the region was joined to the front of a segment, else null (the region
// extended or became the top).
Chunk* AttachRegion(Space* m, char* base, size_t size) {
  if (base == m->topSegEnd) {
    Segment* s = reinterpret_cast<Segment*>(m->topSegBase);
    s->size += size;
    m->topSegEnd += size;
    m->topSize += size;
    m->top->head = m->topSize | kPInUse;
    WriteFence(m->topSegEnd - kFenceSize);
    m->trimCheck = m->trimThreshold;
    RebuildSegmentCache(m);
    return nullptr;
  }
  for (Segment** link = &m->segments; *link; link = &(*link)->next) {
    Segment* s = *link;
    if (reinterpret_cast<char*>(s) != base + size) continue;
    // Move the header to the new base; the old header joins the chunks.
    Segment* merged = reinterpret_cast<Segment*>(base);
    merged->size = size + s->size;
    merged->next = s->next;
    merged->reserved[0] = merged->reserved[1] = 0;
    if (reinterpret_cast<char*>(s) == m->topSegBase) m->topSegBase = base;
    *link = merged;
    RebuildSegmentCache(m);
    Chunk* q = Offset(base, kSegmentHeader);
    size_t qsize = size;
    Chunk* f = Offset(s, kSegmentHeader);
    if (f == m->top) {
      m->topSize += qsize;
      m->top = q;
      q->head = m->topSize | kPInUse;
      return nullptr;
    }
    if (f == m->dv) {
      qsize += m->dvSize;
      m->dv = nullptr;
      m->dvSize = 0;
    } else if (!CInUse(f)) {
      const size_t fs = SizeOf(f);
      UnlinkChunk(m, f, fs);
      qsize += fs;
    } else {
      f->head &= ~kPInUse;
    }
    SetFreeHead(q, qsize);
    return q;
  }
  AddSegment(m, base, size);
  return nullptr;
}

void* DirectAlloc(Space* m, size_t nb) {
  const size_t g = m->granularity;
  const size_t size = (nb + kDirectHeaderSize + kDirectOverhead + kAlignMask + g - 1) & ~(g - 1);
  char* base = static_cast<char*>(plat::ReserveCommit(size, true));
  if (!base) return nullptr;
  DirectHeader* h = reinterpret_cast<DirectHeader*>(base);
  h->owner = m;
  h->size = size;
  h->prev = nullptr;
  h->next = m->directs;
  if (h->next) h->next->prev = h;
  m->directs = h;
  Chunk* p = Offset(base, kDirectHeaderSize);
  p->prevFoot = kDirectHeaderSize;
  p->head = size - kDirectHeaderSize;
  AddFootprint(m, size);
  return ToMem(p);
}

void DirectRelease(Space* m, DirectHeader* h) {
  if (h->prev)
    h->prev->next = h->next;
  else
    m->directs = h->next;
  if (h->next) h->next->prev = h->prev;
  const size_t size = h->size;
  if (plat::ReleaseRegion(h)) m->footprint -= size;
}

// Serves a chunk of nb bytes from system memory when nothing in the space can:
// a region of its own from the direct threshold on, else a new segment of
// (granularity + nb + top foot + 1) rounded down to the granularity, the top
// foot being what a segment needs besides its chunks on this layout.
void* SysAlloc(Space* m, size_t nb) {
  if (nb >= m->directThreshold) {
    if (void* mem = DirectAlloc(m, nb)) return mem;
  }
  const size_t g = m->granularity;
  const size_t size = (g + nb + kTopFoot + 1) & ~(g - 1);
  char* base = static_cast<char*>(plat::ReserveCommit(size, false));
  if (!base) return nullptr;
  AddFootprint(m, size);
  if (Chunk* q = AttachRegion(m, base, size)) {
    const size_t qsize = SizeOf(q);
    const size_t rsize = qsize - nb;
    if (rsize < kMinChunk) {
      SetInUseAndPInUse(q, qsize);
    } else {
      SetInUseHead(q, nb);
      Chunk* r = Offset(q, nb);
      SetFreeHead(r, rsize);
      InsertChunk(m, r, rsize);
    }
    return ToMem(q);
  }
  if (nb < m->topSize) {
    const size_t rsize = m->topSize -= nb;
    Chunk* p = m->top;
    Chunk* r = m->top = Offset(p, nb);
    r->head = rsize | kPInUse;
    SetInUseHead(p, nb);
    return ToMem(p);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Allocation.

void* TmallocSmall(Space* m, size_t nb) {
  const uint32_t i = LowestBitIndex(m->treeMap);
  TreeChunk* v = m->treeBins[i];
  TreeChunk* t = v;
  size_t rsize = SizeOf(t) - nb;
  while ((t = LeftmostChild(t)) != nullptr) {
    const size_t trem = SizeOf(t) - nb;
    if (trem < rsize) {
      rsize = trem;
      v = t;
    }
  }
  Chunk* p = reinterpret_cast<Chunk*>(v);
  UnlinkLarge(m, v);
  if (rsize < kMinChunk) {
    SetInUseAndPInUse(p, rsize + nb);
  } else {
    SetInUseHead(p, nb);
    Chunk* r = Offset(p, nb);
    SetFreeHead(r, rsize);
    ReplaceDv(m, r, rsize);
  }
  return ToMem(p);
}

void* TmallocLarge(Space* m, size_t nb) {
  TreeChunk* v = nullptr;
  size_t rsize = 0 - nb;
  const uint32_t idx = TreeIndex(nb);
  TreeChunk* t = m->treeBins[idx];
  if (m->treeMap & (1u << idx)) {
    // Walk the trie along nb's bits, remembering the deepest untaken right
    // subtree: the smallest chunk above nb is there when no exact path fits.
    size_t sizeBits = nb << TreeLeftShift(idx);
    TreeChunk* rst = nullptr;
    for (;;) {
      const size_t trem = SizeOf(t) - nb;
      if (trem < rsize) {
        v = t;
        if ((rsize = trem) == 0) break;
      }
      TreeChunk* rt = t->child[1];
      t = t->child[(sizeBits >> 63) & 1];
      if (rt && rt != t) rst = rt;
      if (!t) {
        t = rst;
        break;
      }
      sizeBits <<= 1;
    }
  } else {
    t = nullptr;
  }
  if (!t && !v) {
    const uint32_t leftBits = LeftBits(1u << idx) & m->treeMap;
    if (leftBits) t = m->treeBins[LowestBitIndex(leftBits)];
  }
  while (t) {
    const size_t trem = SizeOf(t) - nb;
    if (trem < rsize) {
      rsize = trem;
      v = t;
    }
    t = LeftmostChild(t);
  }
  // Prefer the designated victim when it fits at least as well.
  if (!v || rsize >= m->dvSize - nb) return nullptr;
  Chunk* p = reinterpret_cast<Chunk*>(v);
  UnlinkLarge(m, v);
  if (rsize < kMinChunk) {
    SetInUseAndPInUse(p, rsize + nb);
  } else {
    SetInUseHead(p, nb);
    Chunk* r = Offset(p, nb);
    SetFreeHead(r, rsize);
    InsertChunk(m, r, rsize);
  }
  return ToMem(p);
}

void FlushQuick(Space* m);

// Whether any quick list holds a chunk (asked only before the space grows).
bool QuickHeld(const Space* m) {
  uint32_t any = 0;
  for (uint32_t i = 0; i < kNumSmallBins; ++i) any |= m->quick.counts[i];
  return any != 0;
}

__attribute__((noinline)) void* Malloc(Space* m, size_t bytes) {
  size_t nb;
  if (bytes <= kMaxSmallRequest) {
    if (void* mem = QuickPop(m, bytes)) return mem;
    nb = RequestToSize(bytes);
    uint32_t idx = SmallIndex(nb);
    const uint32_t smallBits = m->smallMap >> idx;
    if (smallBits & 3u) {
      // Exact bin, or the next one: its 16 extra bytes cannot form a chunk.
      idx += ~smallBits & 1u;
      Chunk* b = &m->smallBins[idx];
      Chunk* p = b->fd;
      UnlinkFirstSmall(m, b, p, idx);
      SetInUseAndPInUse(p, SmallIndexToSize(idx));
      return ToMem(p);
    }
    if (nb > m->dvSize) {
      if (smallBits) {
        const uint32_t i = LowestBitIndex((smallBits << idx) & LeftBits(1u << idx));
        Chunk* b = &m->smallBins[i];
        Chunk* p = b->fd;
        UnlinkFirstSmall(m, b, p, i);
        const size_t rsize = SmallIndexToSize(i) - nb;
        if (rsize < kMinChunk) {
          SetInUseAndPInUse(p, SmallIndexToSize(i));
        } else {
          SetInUseHead(p, nb);
          Chunk* r = Offset(p, nb);
          SetFreeHead(r, rsize);
          ReplaceDv(m, r, rsize);
        }
        return ToMem(p);
      }
      if (m->treeMap) {
        if (void* mem = TmallocSmall(m, nb)) return mem;
      }
    }
  } else if (bytes >= kMaxRequest) {
    return nullptr;
  } else {
    nb = PadRequest(bytes);
    if (m->treeMap) {
      if (void* mem = TmallocLarge(m, nb)) return mem;
    }
  }

  if (nb <= m->dvSize) {
    const size_t rsize = m->dvSize - nb;
    Chunk* p = m->dv;
    if (rsize >= kMinChunk) {
      Chunk* r = m->dv = Offset(p, nb);
      m->dvSize = rsize;
      SetFreeHead(r, rsize);
      SetInUseHead(p, nb);
    } else {
      const size_t dvs = m->dvSize;
      m->dvSize = 0;
      m->dv = nullptr;
      SetInUseAndPInUse(p, dvs);
    }
    return ToMem(p);
  }
  if (nb < m->topSize) {
    const size_t rsize = m->topSize -= nb;
    Chunk* p = m->top;
    Chunk* r = m->top = Offset(p, nb);
    r->head = rsize | kPInUse;
    SetInUseHead(p, nb);
    return ToMem(p);
  }
  // Coalesce the quick lists before asking the system for more.
  if (QuickHeld(m)) {
    FlushQuick(m);
    return Malloc(m, bytes);
  }
  return SysAlloc(m, nb);
}

// Frees an in-use chunk of a segment, joining it with free neighbours.
__attribute__((noinline)) void FreeChunk(Space* m, Chunk* p) {
  size_t psize = SizeOf(p);
  Chunk* next = Offset(p, psize);
  p->head &= ~kCInUse;  // a second release of the block is recognised
  if (!PInUse(p)) {
    const size_t prevSize = p->prevFoot;
    Chunk* prev = Back(p, prevSize);
    psize += prevSize;
    p = prev;
    if (p != m->dv) {
      UnlinkChunk(m, p, prevSize);
    } else if (CInUse(next)) {
      m->dvSize = psize;
      SetFreeWithNext(p, psize, next);
      return;
    }
  }
  if (!CInUse(next)) {
    if (next == m->top) {
      const size_t tsize = m->topSize += psize;
      m->top = p;
      p->head = tsize | kPInUse;
      if (p == m->dv) {
        m->dv = nullptr;
        m->dvSize = 0;
      }
      if (tsize > m->trimCheck) SysTrim(m);
      return;
    }
    if (next == m->dv) {
      const size_t dsize = m->dvSize += psize;
      m->dv = p;
      SetFreeHead(p, dsize);
      return;
    }
    const size_t nsize = SizeOf(next);
    psize += nsize;
    UnlinkChunk(m, next, nsize);
    SetFreeHead(p, psize);
    if (p == m->dv) {
      m->dvSize = psize;
      return;
    }
  } else {
    SetFreeWithNext(p, psize, next);
  }
  InsertChunk(m, p, psize);
}

// Returns every chunk of the quick lists to the bins.
void FlushQuick(Space* m) {
  for (uint32_t i = 0; i < kNumSmallBins; ++i) {
    while (Chunk* q = m->quick.heads[i]) {
      m->quick.heads[i] = q->fd;
      q->head &= ~kCached;
      FreeChunk(m, q);
    }
    m->quick.counts[i] = 0;
  }
}

// Keeps a released small chunk for the next request of its size, else frees it.
inline void ReleaseChunk(Space* m, Chunk* p) {
  if (!QuickPush(m, ToMem(p))) FreeChunk(m, p);
}

// ---------------------------------------------------------------------------
// Block checks: nothing is written through a pointer that is not recognised
// as a live block of this space.

enum class BlockKind { kInvalid, kSegment, kDirect };

__attribute__((noinline)) DirectHeader* FindDirect(Space* m, Chunk* p) {
  plat::RegionInfo info;
  if (!plat::QueryRegion(p, &info)) return nullptr;
  char* base = static_cast<char*>(info.base);
  char* c = reinterpret_cast<char*>(p);
  if (c < base + kDirectHeaderSize || c + kMemOffset > base + info.size) return nullptr;
  DirectHeader* h = reinterpret_cast<DirectHeader*>(base);
  if (h->owner != m || h->size != info.size) return nullptr;
  if (p->prevFoot != static_cast<size_t>(c - base) || (p->head & kInUse) != 0) return nullptr;
  if (c + SizeOf(p) != base + info.size) return nullptr;
  return h;
}

// Inlined into every caller: freeing runs it for each block.
__attribute__((always_inline)) inline BlockKind Classify(Space* m, const void* mem, Chunk** chunk,
                                                         DirectHeader** direct) {
  if (!mem || (reinterpret_cast<uintptr_t>(mem) & kAlignMask)) return BlockKind::kInvalid;
  Chunk* p = FromMem(mem);
  *chunk = p;
  char* base;
  char* end;
  if (!SegmentBounds(m, p, &base, &end)) {
    *direct = FindDirect(m, p);
    return *direct ? BlockKind::kDirect : BlockKind::kInvalid;
  }
  char* lo = base + kSegmentHeader;
  char* fence = end - kFenceSize;
  char* c = reinterpret_cast<char*>(p);
  if (c < lo || c >= fence || p == m->stateChunk) return BlockKind::kInvalid;
  const size_t head = p->head;
  if ((head & (kCInUse | kCached)) != kCInUse) return BlockKind::kInvalid;
  const size_t size = head & ~kFlagBits;
  if (size < kMinChunk || (size & kAlignMask) || size > static_cast<size_t>(fence - c)) return BlockKind::kInvalid;
  if (!PInUse(Offset(p, size))) return BlockKind::kInvalid;
  if (!(head & kPInUse)) {
    const size_t prevSize = p->prevFoot;
    if (prevSize < kMinChunk || (prevSize & kAlignMask) || prevSize > static_cast<size_t>(c - lo))
      return BlockKind::kInvalid;
    Chunk* prev = Back(p, prevSize);
    if (CInUse(prev) || SizeOf(prev) != prevSize) return BlockKind::kInvalid;
  }
  return BlockKind::kSegment;
}

void* Realloc(Space* m, void* mem, size_t bytes) {
  if (!mem) return Malloc(m, bytes);
  if (bytes >= kMaxRequest) return nullptr;
  Chunk* p = nullptr;
  DirectHeader* direct = nullptr;
  const BlockKind kind = Classify(m, mem, &p, &direct);
  if (kind == BlockKind::kInvalid) return nullptr;
  const size_t nb = RequestToSize(bytes);
  const size_t oldSize = SizeOf(p);
  if (kind == BlockKind::kDirect) {
    // A direct block stays while it is still a large block that fits and
    // would not waste more than two granules.
    if (!IsSmall(nb) && oldSize >= nb + kChunkOverhead && oldSize - nb <= (m->granularity << 1))
      return mem;
  } else if (oldSize >= nb) {
    const size_t rsize = oldSize - nb;
    if (rsize >= kMinChunk) {
      Chunk* r = Offset(p, nb);
      SetInUse(p, nb);
      SetInUse(r, rsize);
      FreeChunk(m, r);
    }
    return mem;
  } else {
    Chunk* next = Offset(p, oldSize);
    if (next == m->top && oldSize + m->topSize > nb) {
      const size_t newTopSize = oldSize + m->topSize - nb;
      Chunk* newTop = Offset(p, nb);
      SetInUse(p, nb);
      newTop->head = newTopSize | kPInUse;
      m->top = newTop;
      m->topSize = newTopSize;
      return mem;
    }
    if (next == m->dv && oldSize + m->dvSize >= nb) {
      const size_t dsize = oldSize + m->dvSize - nb;
      if (dsize >= kMinChunk) {
        Chunk* r = Offset(p, nb);
        SetInUse(p, nb);
        SetFreeHead(r, dsize);
        m->dv = r;
        m->dvSize = dsize;
      } else {
        SetInUse(p, oldSize + m->dvSize);
        m->dv = nullptr;
        m->dvSize = 0;
      }
      return mem;
    }
    if (next != m->top && next != m->dv && !CInUse(next)) {
      const size_t nextSize = SizeOf(next);
      if (oldSize + nextSize >= nb) {
        const size_t rsize = oldSize + nextSize - nb;
        UnlinkChunk(m, next, nextSize);
        if (rsize < kMinChunk) {
          SetInUse(p, oldSize + nextSize);
        } else {
          Chunk* r = Offset(p, nb);
          SetInUse(p, nb);
          SetInUse(r, rsize);
          FreeChunk(m, r);
        }
        return mem;
      }
    }
  }
  void* moved = Malloc(m, bytes);
  if (!moved) return nullptr;
  const size_t usable = oldSize - (kind == BlockKind::kDirect ? kDirectOverhead : kChunkOverhead);
  std::memcpy(moved, mem, usable < bytes ? usable : bytes);
  if (kind == BlockKind::kDirect)
    DirectRelease(m, direct);
  else
    FreeChunk(m, p);
  return moved;
}

void* Memalign(Space* m, size_t alignment, size_t bytes) {
  if (alignment <= kAlign) return Malloc(m, bytes);
  if (alignment > (kMaxRequest >> 1)) return nullptr;
  size_t a = kMinChunk;
  while (a < alignment) a <<= 1;
  if (bytes >= kMaxRequest - a) return nullptr;
  const size_t nb = RequestToSize(bytes);
  const size_t req = nb + a + kMinChunk - kChunkOverhead;
  char* mem = static_cast<char*>(Malloc(m, req));
  if (!mem) return nullptr;
  Chunk* p = FromMem(mem);
  Chunk* leader = nullptr;
  Chunk* trailer = nullptr;
  if (reinterpret_cast<uintptr_t>(mem) % a != 0) {
    // Find an aligned spot far enough in to leave a whole chunk in front.
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mem) + a - 1) & ~(a - 1));
    char* br = reinterpret_cast<char*>(FromMem(aligned));
    char* pos = static_cast<size_t>(br - reinterpret_cast<char*>(p)) >= kMinChunk ? br : br + a;
    Chunk* np = reinterpret_cast<Chunk*>(pos);
    const size_t lead = static_cast<size_t>(pos - reinterpret_cast<char*>(p));
    const size_t newSize = SizeOf(p) - lead;
    if ((p->head & kInUse) == 0) {  // direct: keep the region offset
      np->prevFoot = p->prevFoot + lead;
      np->head = newSize;
    } else {
      SetInUse(np, newSize);
      SetInUse(p, lead);
      leader = p;
    }
    p = np;
  }
  if (p->head & kInUse) {
    const size_t size = SizeOf(p);
    if (size > nb + kMinChunk) {
      Chunk* r = Offset(p, nb);
      SetInUse(p, nb);
      SetInUse(r, size - nb);
      trailer = r;
    }
  }
  if (leader) FreeChunk(m, leader);
  if (trailer) FreeChunk(m, trailer);
  return ToMem(p);
}

// ---------------------------------------------------------------------------
// Consistency checks.

struct TreeCheck {
  size_t chunks = 0;
  bool ok = true;
};

void CheckTree(Space* m, TreeChunk* t, uint32_t index, uint32_t depth, TreeCheck* out) {
  const size_t size = SizeOf(t);
  const size_t lo = TreeBinMinSize(index);
  if (size < lo || TreeIndex(size) != index) out->ok = false;
  TreeChunk* u = t;
  do {
    ++out->chunks;
    if (SizeOf(u) != size || u->index != index || CInUse(u) || !PInUse(u) || u->fd->bk != u || u->bk->fd != u)
      out->ok = false;
    if (u != t && (u->parent || u->child[0] || u->child[1])) out->ok = false;
    if (reinterpret_cast<Chunk*>(u) == m->dv || reinterpret_cast<Chunk*>(u) == m->top) out->ok = false;
    u = u->fd;
  } while (u != t && out->ok && out->chunks < (size_t(1) << 40));
  for (int k = 0; k < 2 && out->ok; ++k) {
    TreeChunk* c = t->child[k];
    if (!c) continue;
    if (c->parent != t) out->ok = false;
    if (index != kNumTreeBins - 1) {
      const size_t bit = ((SizeOf(c) << TreeLeftShift(index)) << depth) >> 63;
      if (bit != static_cast<size_t>(k)) out->ok = false;
    }
    if (out->ok && depth < 64) CheckTree(m, c, index, depth + 1, out);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface.

TEMemorySpace* CreateMemorySpace(size_t initialSize) {
  const size_t limit = (size_t(1) << 32) - (plat::kPageSize + kMemorySpaceStateReserve);
  if (initialSize >= limit) return nullptr;
  const size_t g = plat::kAllocationGranularity;
  const size_t n = initialSize ? initialSize + kMemorySpaceStateReserve : g;
  const size_t size = (g + n) & ~(g - 1);
  char* base = static_cast<char*>(plat::ReserveCommit(size, false));
  if (!base) return nullptr;

  Segment* s = reinterpret_cast<Segment*>(base);
  s->size = size;
  s->next = nullptr;
  s->reserved[0] = s->reserved[1] = 0;
  Chunk* stateChunk = Offset(base, kSegmentHeader);
  const size_t stateSize = PadRequest(sizeof(TEMemorySpace));
  stateChunk->prevFoot = 0;
  SetInUseHead(stateChunk, stateSize);
  Space* m = new (ToMem(stateChunk)) TEMemorySpace();
  m->magic = kMemorySpaceMagic;
  m->flags = kMemorySpaceDefaultFlags;
  m->pageSize = plat::kPageSize;
  m->granularity = g;
  m->directThreshold = kMemorySpaceDirectThreshold;
  m->trimThreshold = kMemorySpaceTrimThreshold;
  m->trimCheck = m->trimThreshold;
  m->stateChunk = stateChunk;
  for (uint32_t i = 0; i < kNumSmallBins; ++i) m->smallBins[i].fd = m->smallBins[i].bk = &m->smallBins[i];
  m->segments = s;
  m->topSegBase = base;
  m->topSegEnd = base + size;
  m->top = Offset(stateChunk, stateSize);
  m->topSize = size - kSegmentHeader - stateSize - kFenceSize;
  m->top->head = m->topSize | kPInUse;
  WriteFence(base + size - kFenceSize);
  m->footprint = m->maxFootprint = size;
  RebuildSegmentCache(m);
  return m;
}

size_t DestroyMemorySpace(TEMemorySpace* m) {
  if (!m || m->magic != kMemorySpaceMagic) return 0;
  m->magic = 0;
  size_t freed = 0;
  // Direct regions first: their list lives in the state, inside a segment.
  for (DirectHeader* d = m->directs; d;) {
    DirectHeader* next = d->next;
    const size_t size = d->size;
    if (plat::ReleaseRegion(d)) freed += size;
    d = next;
  }
  for (Segment* s = m->segments; s;) {
    Segment* next = s->next;
    const size_t size = s->size;
    char* base = reinterpret_cast<char*>(s);
    if (SegmentRegionsOk(base, size)) freed += ReleaseSegmentRegions(base, size);
    s = next;
  }
  return freed;
}

void* MemorySpaceMalloc(TEMemorySpace* m, size_t bytes) {
  if (!m) return nullptr;
  // The quick list of the size first: a pop and nothing else.
  if (void* mem = QuickPop(m, bytes)) return mem;
  return Malloc(m, bytes);
}

void MemorySpaceFree(TEMemorySpace* m, void* block) {
  if (!m || !block) return;
  Chunk* p = nullptr;
  DirectHeader* direct = nullptr;
  switch (Classify(m, block, &p, &direct)) {
    case BlockKind::kSegment:
      ReleaseChunk(m, p);
      break;
    case BlockKind::kDirect:
      DirectRelease(m, direct);
      break;
    case BlockKind::kInvalid:
      break;
  }
}

void MemorySpaceFreeHeld(TEMemorySpace* m, void* block) {
  if (!m || !block) return;
  if (!QuickPush(m, block)) MemorySpaceFree(m, block);
}

void* MemorySpaceRealloc(TEMemorySpace* m, void* block, size_t bytes) {
  return m ? Realloc(m, block, bytes) : nullptr;
}

void* MemorySpaceMemalign(TEMemorySpace* m, size_t alignment, size_t bytes) {
  return m ? Memalign(m, alignment, bytes) : nullptr;
}

size_t MemorySpaceUsableSize(TEMemorySpace* m, const void* block) {
  if (!m) return 0;
  Chunk* p = nullptr;
  DirectHeader* direct = nullptr;
  switch (Classify(m, block, &p, &direct)) {
    case BlockKind::kSegment:
      return SizeOf(p) - kChunkOverhead;
    case BlockKind::kDirect:
      return SizeOf(p) - kDirectOverhead;
    case BlockKind::kInvalid:
      break;
  }
  return 0;
}

size_t MemorySpaceFootprint(const TEMemorySpace* m) { return m ? m->footprint : 0; }
size_t MemorySpacePeakFootprint(const TEMemorySpace* m) { return m ? m->maxFootprint : 0; }

void MemorySpaceGetStatistics(TEMemorySpace* m, TEMemorySpaceStatistics* out) {
  if (!out) return;
  *out = TEMemorySpaceStatistics{};
  if (!m) return;
  size_t free = m->topSize + kFenceSize;
  for (Segment* s = m->segments; s; s = s->next) {
    Chunk* q = Offset(s, kSegmentHeader);
    while (q != m->top && !IsFence(q)) {
      if (!CInUse(q) || (q->head & kCached)) free += SizeOf(q);
      q = Offset(q, SizeOf(q));
    }
  }
  out->peakFootprint = m->maxFootprint;
  out->footprint = m->footprint;
  out->bytesInUse = m->footprint - free;
}

bool MemorySpaceTrim(TEMemorySpace* m) {
  if (!m) return false;
  FlushQuick(m);
  const size_t released = ReleaseUnusedSegments(m);
  if (released == 0) m->trimCheck = SIZE_MAX;
  return released != 0;
}

size_t MemorySpaceSegmentCount(const TEMemorySpace* m) {
  size_t n = 0;
  if (m)
    for (const Segment* s = m->segments; s; s = s->next) ++n;
  return n;
}

bool MemorySpaceValidate(TEMemorySpace* m) {
  if (!m || m->magic != kMemorySpaceMagic) return false;
  size_t freeChunks = 0;
  size_t cachedChunks = 0;
  size_t total = 0;
  bool topSeen = false;
  for (Segment* s = m->segments; s; s = s->next) {
    char* base = reinterpret_cast<char*>(s);
    char* fence = base + s->size - kFenceSize;
    total += s->size;
    if (s->size % m->granularity || (reinterpret_cast<uintptr_t>(base) % m->granularity)) return false;
    const bool holdsTop = base == m->topSegBase;
    if (holdsTop && m->topSegEnd != base + s->size) return false;
    Chunk* q = Offset(base, kSegmentHeader);
    bool prevInUse = true;
    for (;;) {
      char* c = reinterpret_cast<char*>(q);
      if (c > fence) return false;
      if (q == m->top) {
        if (!holdsTop || SizeOf(q) != m->topSize || !PInUse(q) || !prevInUse) return false;
        if (c + m->topSize != fence || !IsFence(reinterpret_cast<Chunk*>(fence))) return false;
        topSeen = true;
        break;
      }
      if (PInUse(q) != prevInUse) return false;
      if (IsFence(q)) {
        if (holdsTop) return false;
        break;
      }
      const size_t size = SizeOf(q);
      if (size < kMinChunk || (size & kAlignMask) || size > static_cast<size_t>(fence - c)) return false;
      Chunk* next = Offset(q, size);
      if (q->head & kCached) {
        if (!CInUse(q) || !IsSmall(size)) return false;
        ++cachedChunks;
      }
      if (!CInUse(q)) {
        if (!prevInUse) return false;  // two free neighbours
        if (next->prevFoot != size) return false;
        if (q == m->dv) {
          if (size != m->dvSize) return false;
        } else {
          ++freeChunks;
        }
      }
      prevInUse = CInUse(q);
      q = next;
    }
  }
  if (!topSeen) return false;
  if (m->dv && (m->dvSize < kMinChunk || CInUse(m->dv))) return false;
  if (!m->dv && m->dvSize) return false;

  size_t binned = 0;
  for (uint32_t i = 0; i < kNumSmallBins; ++i) {
    Chunk* b = &m->smallBins[i];
    const bool marked = (m->smallMap >> i) & 1u;
    if (!marked) continue;
    if (b->fd == b) return false;
    for (Chunk* p = b->fd; p != b; p = p->fd) {
      if (SizeOf(p) != SmallIndexToSize(i) || CInUse(p) || p->fd->bk != p || p == m->dv || p == m->top) return false;
      if (++binned > freeChunks) return false;
    }
  }
  for (uint32_t i = 0; i < kNumTreeBins; ++i) {
    const bool marked = (m->treeMap >> i) & 1u;
    TreeChunk* root = m->treeBins[i];
    if (marked != (root != nullptr)) return false;
    if (!root) continue;
    if (root->parent != reinterpret_cast<TreeChunk*>(&m->treeBins[i])) return false;
    TreeCheck check;
    CheckTree(m, root, i, 0, &check);
    if (!check.ok) return false;
    binned += check.chunks;
  }
  if (binned != freeChunks) return false;

  size_t quick = 0;
  for (uint32_t i = 0; i < kNumSmallBins; ++i) {
    uint32_t n = 0;
    for (Chunk* q = m->quick.heads[i]; q; q = q->fd) {
      if (SizeOf(q) != SmallIndexToSize(i) || (q->head & (kCached | kCInUse)) != (kCached | kCInUse)) return false;
      if (++n > m->quick.counts[i]) return false;
    }
    if (n != m->quick.counts[i]) return false;
    quick += n;
  }
  if (quick != cachedChunks) return false;

  for (DirectHeader* d = m->directs; d; d = d->next) {
    if (d->owner != m || (d->next && d->next->prev != d)) return false;
    total += d->size;
  }
  return total == m->footprint && m->maxFootprint >= m->footprint;
}
