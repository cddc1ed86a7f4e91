// Independent memory spaces: the allocator behind TEDLHeap.
//
// A memory space is a boundary-tag allocator in the manner of Doug Lea's
// malloc: segregated bins of small free chunks, size-keyed tries of larger
// ones, a designated victim (the remainder of the last split) and a top chunk
// at the end of the newest segment, with per-size quick lists of released
// small chunks in front of it all. All memory comes from plat::ReserveCommit
// in whole allocation-granularity units and goes back with plat::ReleaseRegion;
// a space never adopts foreign memory. A space has no lock of its own.
#pragma once
#include <cstddef>
#include <cstdint>

struct TEMemorySpace;

// Allocator parameters every space carries.
constexpr uint32_t kMemorySpaceMagic = 0x58585858;
constexpr size_t kMemorySpaceDirectThreshold = 0x40000;  // own region from 256 KB
constexpr size_t kMemorySpaceTrimThreshold = 0x200000;   // trim when top exceeds 2 MB
constexpr uint32_t kMemorySpaceDefaultFlags = 5;         // direct regions, non-contiguous segments
// Bytes added to the initial size when the first region is sized.
constexpr size_t kMemorySpaceStateReserve = 528;

struct TEMemorySpaceStatistics {
  size_t peakFootprint = 0;
  size_t footprint = 0;
  size_t bytesInUse = 0;
};

// Makes a space whose first region is (granularity + n) rounded down to the
// granularity, n being initialSize + 528, or the granularity when initialSize
// is 0. Null when the size is too large or no region could be had.
TEMemorySpace* CreateMemorySpace(size_t initialSize);
// Returns every region of the space to the system; the space is gone after
// it. Returns the bytes released.
size_t DestroyMemorySpace(TEMemorySpace* space);

// malloc(0) gives a minimum block. Blocks are 16-byte aligned.
void* MemorySpaceMalloc(TEMemorySpace* space, size_t bytes);
// Null does nothing; a pointer that is not a live block of this space is
// ignored where it can be recognised.
void MemorySpaceFree(TEMemorySpace* space, void* block);
// Free of a block the caller holds from this space and from nowhere else: a
// small block whose own head reads in use goes straight to its quick list;
// anything else takes MemorySpaceFree's checks.
void MemorySpaceFreeHeld(TEMemorySpace* space, void* block);
// Grows or shrinks in place when it can, else moves. On failure, or for a
// pointer that is not a live block, returns null and leaves the block alone.
// A size of 0 shrinks the block to the minimum; it does not free it.
void* MemorySpaceRealloc(TEMemorySpace* space, void* block, size_t bytes);
// Alignments up to 16 are plain malloc; others are rounded up to a power of two.
void* MemorySpaceMemalign(TEMemorySpace* space, size_t alignment, size_t bytes);
// Bytes the caller may use in a live block; 0 for anything else.
size_t MemorySpaceUsableSize(TEMemorySpace* space, const void* block);

size_t MemorySpaceFootprint(const TEMemorySpace* space);
size_t MemorySpacePeakFootprint(const TEMemorySpace* space);
// Bytes in use = footprint - (top chunk + its fence) - every free chunk
// (chunks held in the quick lists count as free).
void MemorySpaceGetStatistics(TEMemorySpace* space, TEMemorySpaceStatistics* out);
// Returns every segment that holds nothing but one free chunk to the system.
// When none could be returned automatic trimming stops. True when any was.
bool MemorySpaceTrim(TEMemorySpace* space);
// Walks every chunk, bin and trie and checks the allocator's invariants.
// True when all hold. Diagnostics and tests.
bool MemorySpaceValidate(TEMemorySpace* space);
// Number of segments the space holds (merged neighbours count once).
size_t MemorySpaceSegmentCount(const TEMemorySpace* space);
