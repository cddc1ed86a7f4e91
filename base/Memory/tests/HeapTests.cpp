/*
 * Exercises the heaps from the bottom up: operating system regions, the memory space, TEDLHeap and
 * its locked variant, the per-thread entry points, the stack heap and the command buffers. Tests
 * stamp blocks with a seeded byte pattern and read it back, then compare footprint, bytes in use
 * and live counts with figures taken before. Tests of the thread entry points share one
 * process-wide slot, so their fixture notes the thread's heap and puts it back. Command tests also
 * share a global vector that their fixture points at its own member for the length of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Math/EHash.h"
#include "base/Memory/EHeap.h"
#include "base/Memory/EHeapArray.h"
#include "base/Memory/EMemorySpace.h"
#include "platform/Memory.h"

namespace {

// The literal footprints in these tests assume 64 KB here: 131072 is two granules and 0x110000 is
// seventeen.
constexpr size_t kGranule = plat::kAllocationGranularity;

bool AlignedTo(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

// Contents that differ between blocks, so that overlapping blocks show.
void Fill(void* block, size_t n, uint32_t seed) {
  // The cast keeps the low byte, so seeds that differ by a multiple of 256 give the same pattern.
  // 0x9D is odd, so the bytes run through all 256 values before they repeat, and the i >> 8 term
  // shifts each further 256-byte stretch by 7, which shows data displaced by a whole stretch.
  auto* b = static_cast<uint8_t*>(block);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 0x9Du + (i >> 8) * 7u);
}

bool Holds(const void* block, size_t n, uint32_t seed) {
  // Must compute the same expression as Fill. A block that was shrunk or moved is checked by
  // passing only the length that had to survive; n = 0 holds trivially.
  const auto* b = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<uint8_t>(seed + i * 0x9Du + (i >> 8) * 7u)) return false;
  return true;
}

// Returns a copy, so a test can keep a snapshot from before an operation and compare it with one
// taken later.
TEHeapStatistics StatsOf(TEDLHeap& heap) {
  TEHeapStatistics s;
  heap.GetStatistics(&s);
  return s;
}

// Makes sure the thread heap slot exists and puts the thread back on the C
// runtime afterwards.
class ThreadHeapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetThreadHeap does nothing without a slot, so the slot has to exist before the thread's heap
    // is read and cleared. TearDown leaves the slot allocated for the tests that follow.
    ASSERT_TRUE(AllocThreadHeapSlot());
    previous_ = GetThreadHeap();
    SetThreadHeap(nullptr);
  }
  void TearDown() override { SetThreadHeap(previous_); }

 private:
  TEHeap* previous_ = nullptr;
};

// ---------------------------------------------------------------------------
// Names

TEST(HeapNameTest, KeepsAtMost39Characters) {
  TEDLHeap heap;
  EXPECT_STREQ(heap.GetName(), "");
  const std::string fifty(50, 'n');
  // Fifty characters go in and the first 39 come back. The shorter name that follows must leave no
  // tail of the longer one, and a null name reads back as an empty string.
  heap.SetName(fifty.c_str());
  EXPECT_EQ(std::string(heap.GetName()), fifty.substr(0, 39));
  heap.SetName("World");
  EXPECT_STREQ(heap.GetName(), "World");
  heap.SetName(nullptr);
  EXPECT_STREQ(heap.GetName(), "");
}

// ---------------------------------------------------------------------------
// DL heap: creation, footprint and statistics

TEST(DLHeapTest, DefaultHeapHoldsTwoGranules) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  EXPECT_TRUE(heap.IsCreated());
  // An initial size of 0 counts as one granule on top of the fixed one: 65536 + 65536 = 131072.
  EXPECT_EQ(heap.GetFootprint(), 131072u);
  EXPECT_EQ(heap.GetCreateInfo().growthStep, 0x10000);
  const TEHeapStatistics s = StatsOf(heap);
  EXPECT_EQ(s.peakFootprint, 131072u);
  EXPECT_EQ(s.currentFootprint, 131072u);
  EXPECT_GT(s.bytesInUse, 0u);  // the allocator's own state
  EXPECT_LT(s.bytesInUse, 4096u);
  EXPECT_EQ(s.reserved, 0u);
  EXPECT_TRUE(heap.HasStatistics());
  EXPECT_TRUE(heap.Validate());
}

TEST(DLHeapTest, InitialSizeShapesTheFirstRegion) {
  struct Case {
    int32_t initialSize;
    size_t footprint;
  };
  // Each footprint is 65536 + initialSize + 528 rounded down to 65536. For 0x400 that is 67088, so
  // one granule; for 0x10000 - 528 it is exactly 131072, so two; one byte less gives 131071 and
  // drops back to one. The 0x100000 cases give 1114640 and 1114112, both 0x110000.
  const Case cases[] = {
      {0, 131072},
      {0x400, 65536},  // 64 KB + 0x400 + 528, rounded down
      {0x100000, 0x110000},
      {0x100000 - 528, 0x110000},
      {0x10000 - 528, 131072},
      {0x10000 - 529, 65536},
  };
  for (const Case& c : cases) {
    TEDLHeap heap;
    TEHeapCreateInfo info;
    info.initialSize = c.initialSize;
    // Arbitrary values: they have to read back unchanged from the create info and have no effect
    // on the expected footprint.
    info.maximumSize = 1234;
    info.growthStep = 77;
    ASSERT_EQ(heap.Create(info), S_OK) << c.initialSize;
    EXPECT_EQ(heap.GetFootprint(), c.footprint) << c.initialSize;
    EXPECT_EQ(heap.GetCreateInfo().maximumSize, 1234);
    EXPECT_EQ(heap.GetCreateInfo().growthStep, 77);
    EXPECT_TRUE(heap.Validate());
  }
}

TEST(DLHeapTest, CreateFailsForSizesBeyond32Bits) {
  // The initial size is read as unsigned 32-bit; from 2^32 - (page + 528) on
  // no space is made.
  for (int32_t initialSize : {-1, static_cast<int32_t>(0xFFFFEDF0u), static_cast<int32_t>(0xFFFFF000u)}) {
    // With a 4096-byte page the limit is 2^32 - 4624 = 0xFFFFEDF0, the first size refused. -1
    // reads as 0xFFFFFFFF and lies above it, as does 0xFFFFF000.
    TEDLHeap heap;
    TEHeapCreateInfo info;
    info.initialSize = initialSize;
    EXPECT_EQ(heap.Create(info), E_FAIL) << initialSize;
    EXPECT_TRUE(heap.IsCreated()) << "the created flag is set even when no space could be made";
    EXPECT_EQ(heap.GetFootprint(), 0u);
    EXPECT_EQ(heap.Alloc(16), nullptr);
    EXPECT_EQ(heap.Realloc(nullptr, 16), nullptr);
    EXPECT_EQ(heap.AllocAligned(16, 64), nullptr);
    heap.Free(reinterpret_cast<void*>(0x1000));  // no space: nothing to do
  }
}

TEST(DLHeapTest, StatisticsAreZeroWithoutSpace) {
  TEDLHeap heap;
  // Filled with non-zero values first, so a GetStatistics that merely left the struct alone would
  // fail the check.
  TEHeapStatistics s{1, 2, 3, 4};
  heap.GetStatistics(&s);
  EXPECT_EQ(s.peakFootprint + s.currentFootprint + s.bytesInUse + s.reserved, 0u);
  EXPECT_EQ(heap.Alloc(8), nullptr);

  ASSERT_EQ(heap.CreateDefault(), S_OK);
  // Left live on purpose: Release has to drop the space with a block still in it and bring the
  // live count back to 0.
  void* block = heap.Alloc(100);
  ASSERT_NE(block, nullptr);
  heap.Release();
  EXPECT_FALSE(heap.IsCreated());
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  s = TEHeapStatistics{1, 2, 3, 4};
  heap.GetStatistics(&s);
  EXPECT_EQ(s.peakFootprint + s.currentFootprint + s.bytesInUse + s.reserved, 0u);
  // After Release there is no space behind the heap, and these calls have to cope with that.
  heap.CheckHeap();
  heap.Trim();
  heap.Release();  // twice is harmless
}

TEST(DLHeapTest, BytesInUseFollowsChunks) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  // Not zero even in an empty heap, because the allocator's own state lies in the first region and
  // counts as used. The later figures are therefore taken relative to it.
  const uint32_t base = StatsOf(heap).bytesInUse;
  void* a = heap.Alloc(100);
  void* b = heap.Alloc(1000);
  // By the chunk layout a request of 100 pads to (100 + 8 + 15) & ~15 = 112 and leaves 104 usable;
  // 1000 pads to 1008 and leaves exactly 1000.
  const size_t ua = heap.GetUsableSize(a);
  const size_t ub = heap.GetUsableSize(b);
  EXPECT_GE(ua, 100u);
  EXPECT_LT(ua, 100u + 16u);
  EXPECT_GE(ub, 1000u);
  // A chunk is its usable size plus the 8-byte head.
  EXPECT_EQ(StatsOf(heap).bytesInUse, base + ua + 8 + ub + 8);
  // The count drops at once, whether the chunk is merged with its neighbours or waits on a quick
  // list, since listed chunks count as free.
  heap.Free(a);
  EXPECT_EQ(StatsOf(heap).bytesInUse, base + ub + 8);
  heap.Free(b);
  EXPECT_EQ(StatsOf(heap).bytesInUse, base);
  EXPECT_EQ(heap.GetFootprint(), 131072u);
}

TEST(DLHeapTest, ReleaseThenCreateGivesAFreshSpace) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  const TEHeapStatistics fresh = StatsOf(heap);
  std::vector<void*> blocks;
  // Sizes run from 64 to 763 bytes and add up to about 797,000, far beyond the first 131072, so
  // the heap has to add segments. Nothing is freed: Release alone must clear it all.
  for (int i = 0; i < 2000; ++i) blocks.push_back(heap.Alloc(64 + i % 700));
  blocks.push_back(heap.Alloc(400000));  // a region of its own
  EXPECT_GT(heap.GetFootprint(), 131072u);
  heap.Release();
  EXPECT_EQ(heap.GetFootprint(), 0u);
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  const TEHeapStatistics again = StatsOf(heap);
  EXPECT_EQ(again.currentFootprint, 131072u);
  // The peak starts over too: it belongs to the space, and the new space knows nothing of the old
  // one's growth.
  EXPECT_EQ(again.peakFootprint, 131072u);
  EXPECT_EQ(again.bytesInUse, fresh.bytesInUse);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
}

TEST(DLHeapTest, ReleaseReturnsEveryRegionIncludingDirectOnes) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  // 600000 is above the 0x40000 (262144) threshold and gets a region of its own, while the
  // 100-byte block lies in a segment. Release has to give back both kinds.
  void* big = heap.Alloc(600000);
  void* small = heap.Alloc(100);
  plat::RegionInfo info;
  ASSERT_TRUE(plat::QueryRegion(big, &info));
  ASSERT_TRUE(plat::QueryRegion(small, &info));
  heap.Release();
  // The pointers serve only as addresses here; the memory behind them is gone and must not be
  // read.
  EXPECT_FALSE(plat::QueryRegion(big, &info));
  EXPECT_FALSE(plat::QueryRegion(small, &info));
}

// ---------------------------------------------------------------------------
// DL heap: counts, alignment, reallocation

TEST(DLHeapTest, LiveAndRequestCounts) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  void* zero = heap.Alloc(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_GE(heap.GetUsableSize(zero), 1u);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0) << "Alloc(0) is not counted";
  heap.Free(nullptr);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  void* a = heap.Alloc(10);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  void* b = heap.Realloc(nullptr, 20);
  EXPECT_EQ(heap.GetLiveBlockCount(), 2);
  b = heap.Realloc(b, 2000);
  EXPECT_EQ(heap.GetLiveBlockCount(), 2);
  // The zero-size block is still allocated. It did not enter the count, so the count reaches 0
  // once a and b are gone.
  heap.Free(a);
  heap.Free(b);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  EXPECT_EQ(heap.GetRequestCount(), 4);
  // An alignment of 8 or less goes through Alloc: two requests, one block.
  void* c = heap.AllocAligned(10, 8);
  EXPECT_EQ(heap.GetRequestCount(), 6);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  heap.FreeAligned(c);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
}

TEST(DLHeapTest, AlignedAllocation) {
  TEDLHeap plain;
  TEDLHeap aligned;
  ASSERT_EQ(plain.CreateDefault(), S_OK);
  ASSERT_EQ(aligned.CreateDefault(), S_OK);
  for (size_t size : {1u, 24u, 100u, 1000u, 5000u}) {
    void* p = plain.Alloc(size);
    void* q = aligned.AllocAligned(size, 8);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(plain.GetUsableSize(p), aligned.GetUsableSize(q));
  }
  EXPECT_EQ(StatsOf(plain).bytesInUse, StatsOf(aligned).bytesInUse) << "alignment 8 is exactly Alloc";

  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  std::vector<void*> blocks;
  // 100 is the one alignment that is not a power of two and must act as 128. The sizes range from
  // an empty request through small and tree-sized ones to 300000, which is past the direct
  // threshold.
  for (size_t alignment : {16u, 32u, 64u, 256u, 4096u, 65536u, 100u}) {
    for (size_t size : {0u, 1u, 17u, 300u, 70000u, 300000u}) {
      void* p = heap.AllocAligned(size, alignment);
      ASSERT_NE(p, nullptr);
      // Works out the expected rounding independently of the heap: the smallest power of two not
      // below the alignment, so 100 gives 128 and 64 stays 64.
      size_t power = 1;
      while (power < alignment) power <<= 1;
      EXPECT_TRUE(AlignedTo(p, power)) << size << " @ " << alignment;
      EXPECT_GE(heap.GetUsableSize(p), size);
      // Writing every requested byte would damage a neighbour's chunk head if blocks overlapped,
      // and the Validate below would then report it.
      Fill(p, size, static_cast<uint32_t>(size + alignment));
      blocks.push_back(p);
    }
  }
  EXPECT_TRUE(heap.Validate());
  for (void* p : blocks) heap.FreeAligned(p);
  EXPECT_TRUE(heap.Validate());
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
}

TEST(DLHeapTest, LargeBlockGetsItsOwnRegion) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  const size_t before = heap.GetFootprint();
  void* big = heap.Alloc(300 * 1024);
  ASSERT_NE(big, nullptr);
  const size_t during = heap.GetFootprint();
  // 300 KB is 307200 bytes, or 4.7 granules, so the footprint has to rise by at least five
  // granules, 327680 bytes.
  EXPECT_GE(during - before, 300u * 1024u);
  EXPECT_EQ((during - before) % kGranule, 0u);
  plat::RegionInfo info;
  ASSERT_TRUE(plat::QueryRegion(big, &info));
  // The whole rise in footprint is this one region, which shows that the block did not come from a
  // new segment.
  EXPECT_EQ(info.size, during - before);
  Fill(big, 300 * 1024, 5);
  heap.Free(big);
  // The region goes back on Free itself, without a Trim, while the peak keeps the higher figure.
  EXPECT_EQ(heap.GetFootprint(), before);
  EXPECT_EQ(StatsOf(heap).peakFootprint, during);
  EXPECT_FALSE(plat::QueryRegion(big, &info));
}

TEST(DLHeapTest, ReallocKeepsTheBlockWhenItCan) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  // The last block borders the top chunk: it grows in place.
  void* a = heap.Alloc(100);
  Fill(a, 100, 1);
  void* grown = heap.Realloc(a, 5000);
  EXPECT_EQ(grown, a);
  EXPECT_TRUE(Holds(grown, 100, 1));
  // Shrinking always stays.
  Fill(grown, 5000, 2);
  void* shrunk = heap.Realloc(grown, 40);
  EXPECT_EQ(shrunk, a);
  EXPECT_TRUE(Holds(shrunk, 40, 2));
  // Size 0 shrinks to the minimum chunk and does not free.
  void* tiny = heap.Realloc(shrunk, 0);
  EXPECT_EQ(tiny, a);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  // A block hemmed in by another one moves, contents and all.
  Fill(tiny, heap.GetUsableSize(tiny), 3);
  // Asked of the heap rather than worked out, since the block may keep more than the minimum
  // chunk. All of the usable bytes, not just the 0 requested, must survive the move.
  const size_t usable = heap.GetUsableSize(tiny);
  void* fence = heap.Alloc(100);
  void* moved = heap.Realloc(tiny, 3000);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, tiny);
  EXPECT_TRUE(Holds(moved, usable, 3));
  // Growing into a free neighbour stays too.
  void* left = heap.Alloc(200);
  void* right = heap.Alloc(2000);
  // Keeps the chunk of right away from the top chunk. Otherwise freeing right would merge it into
  // the top, and left would grow into that instead of into a free neighbour.
  void* keep = heap.Alloc(50);
  heap.Free(right);
  Fill(left, 200, 4);
  // The chunks of left and right are 208 and 2016 bytes, 2224 together, and 1500 needs 1520, so
  // the growth fits. At 2016 bytes right is too large for a quick list, so it is merged on
  // release.
  EXPECT_EQ(heap.Realloc(left, 1500), left);
  EXPECT_TRUE(Holds(left, 200, 4));
  EXPECT_TRUE(heap.Validate());
  heap.Free(fence);
  heap.Free(moved);
  heap.Free(left);
  heap.Free(keep);
  EXPECT_TRUE(heap.Validate());
}

TEST(DLHeapTest, DirectBlockReallocation) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  void* big = heap.Alloc(300000);
  Fill(big, 300000, 8);
  const size_t withBig = heap.GetFootprint();
  // A 300000-byte block needs at least five granules, 327680 bytes, so 310000 still fits. 290000
  // stays above the direct threshold and has no reason to leave the region.
  EXPECT_EQ(heap.Realloc(big, 310000), big) << "still fits its region";
  EXPECT_EQ(heap.Realloc(big, 290000), big);
  void* bigger = heap.Realloc(big, 700000);
  ASSERT_NE(bigger, nullptr);
  // Only 290000 bytes are compared, because the shrink before gave up any claim to the rest of the
  // original 300000.
  EXPECT_TRUE(Holds(bigger, 290000, 8));
  EXPECT_GT(heap.GetFootprint(), withBig);
  // 100 bytes belong in a segment, so the block has to move out and its region is released. That
  // brings the footprint back to the two starting granules.
  void* small = heap.Realloc(bigger, 100);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, bigger);
  EXPECT_TRUE(Holds(small, 100, 8));
  EXPECT_EQ(heap.GetFootprint(), 131072u) << "the region went back";
  heap.Free(small);
  EXPECT_TRUE(heap.Validate());
}

TEST(DLHeapTest, FailedReallocLeavesTheBlockValid) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  void* a = heap.Alloc(64);
  Fill(a, 64, 9);
  EXPECT_EQ(heap.Realloc(a, SIZE_MAX / 2), nullptr);
  // Padding this size without a check would wrap: SIZE_MAX - 4 + 8 + 15 is 18 modulo 2^64, which
  // rounds down to a 16-byte chunk. SIZE_MAX / 2 does not wrap and is simply too large to serve.
  EXPECT_EQ(heap.Realloc(a, SIZE_MAX - 4), nullptr);
  EXPECT_EQ(heap.Alloc(SIZE_MAX - 4), nullptr);
  EXPECT_TRUE(Holds(a, 64, 9));
  EXPECT_EQ(heap.GetUsableSize(a), heap.GetUsableSize(a));
  EXPECT_GE(heap.GetUsableSize(a), 64u);
  heap.Free(a);
  EXPECT_TRUE(heap.Validate());
}

TEST(DLHeapTest, ReallocAligned) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  void* a = heap.ReallocAligned(nullptr, 200, 64);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(AlignedTo(a, 64));
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  const size_t usable = heap.GetUsableSize(a);
  // Asking for exactly the usable size is the case in which the pointer has to stay the same; the
  // calls after it ask for other sizes.
  EXPECT_EQ(heap.ReallocAligned(a, usable, 64), a) << "same usable size: unchanged";
  // Stamps the whole usable size rather than the 200 bytes requested, as the move to 5000 bytes
  // must carry all of it over.
  Fill(a, usable, 6);
  void* b = heap.ReallocAligned(a, 5000, 128);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(AlignedTo(b, 128));
  EXPECT_TRUE(Holds(b, usable, 6));
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  void* c = heap.ReallocAligned(b, 10, 32);
  EXPECT_TRUE(AlignedTo(c, 32));
  EXPECT_TRUE(Holds(c, 10, 6));
  int local = 0;
  // The address of a local is no block of this heap: the call gives null, and the live count must
  // not move.
  EXPECT_EQ(heap.ReallocAligned(&local, 100, 32), nullptr);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  EXPECT_EQ(heap.ReallocAligned(c, SIZE_MAX / 2, 32), nullptr);
  EXPECT_TRUE(Holds(c, 10, 6)) << "a failed move keeps the old block";
  EXPECT_TRUE(heap.Validate());
  heap.FreeAligned(c);
  EXPECT_TRUE(heap.Validate());
}

TEST(DLHeapTest, BadPointersAreIgnored) {
  TEDLHeap heap;
  TEDLHeap other;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  ASSERT_EQ(other.CreateDefault(), S_OK);
  void* a = heap.Alloc(100);
  void* b = heap.Alloc(100);
  void* big = heap.Alloc(400000);
  void* foreign = other.Alloc(100);
  void* foreignBig = other.Alloc(400000);
  // Zeroes the words that the pointers into the middle of this block would have read as a chunk
  // head. The free at a + 32 looks for its head at a + 24 and finds 0, which is not in use,
  // instead of leftover bytes.
  std::memset(a, 0, 100);
  // Aligned to 16, so that local + 16 passes any alignment test and has to be refused for another
  // reason.
  alignas(16) char local[64] = {};
  const TEHeapStatistics before = StatsOf(heap);

  heap.Free(local + 16);
  heap.Free(static_cast<char*>(a) + 1);   // misaligned
  heap.Free(static_cast<char*>(a) + 32);  // inside a block
  heap.Free(static_cast<char*>(big) + 4096);
  // A genuine live block with a proper head, but of another space: only its address tells that it
  // does not belong here. It is checked again through its own heap further down.
  heap.Free(foreign);
  heap.Free(foreignBig);
  heap.Free(reinterpret_cast<void*>(uintptr_t(0x10)));
  EXPECT_EQ(heap.Realloc(local + 16, 10), nullptr);
  EXPECT_EQ(heap.Realloc(foreign, 10), nullptr);
  EXPECT_EQ(heap.Realloc(static_cast<char*>(big) + 64, 10), nullptr);
  EXPECT_EQ(heap.GetUsableSize(foreignBig), 0u);

  const TEHeapStatistics after = StatsOf(heap);
  EXPECT_EQ(after.bytesInUse, before.bytesInUse);
  EXPECT_EQ(after.currentFootprint, before.currentFootprint);
  EXPECT_TRUE(heap.Validate());
  EXPECT_TRUE(other.Validate());
  EXPECT_GE(other.GetUsableSize(foreign), 100u);

  // A second release of a block is recognised too.
  heap.Free(b);
  // Taken after the first release of b, so the comparison shows whether the second one changed
  // anything.
  const TEHeapStatistics once = StatsOf(heap);
  heap.Free(b);
  EXPECT_EQ(StatsOf(heap).bytesInUse, once.bytesInUse);
  heap.Free(big);
  // The region of this block went back with the first call, so the second has to be refused
  // without reading the block's head, which is no longer mapped.
  heap.Free(big);
  EXPECT_TRUE(heap.Validate());
  heap.Free(a);
  other.Free(foreign);
  other.Free(foreignBig);
  EXPECT_TRUE(heap.Validate());
}

// ---------------------------------------------------------------------------
// Virtual memory regions under the heaps

TEST(VirtualMemoryTest, RegionsAreAlignedQueryableAndReleasedWhole) {
  char* region = static_cast<char*>(plat::ReserveCommit(10000));
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(AlignedTo(region, kGranule));
  std::memset(region, 0xAB, 12288);  // rounded up to whole pages
  plat::RegionInfo info;
  // 10000 bytes round up to three pages of 4096, so byte 12287 is the last inside the region and
  // 12288 the first outside. The base is aligned to the granularity, but the size is a multiple of
  // the page only.
  ASSERT_TRUE(plat::QueryRegion(region + 12287, &info));
  EXPECT_EQ(info.base, region);
  EXPECT_EQ(info.size, 12288u);
  EXPECT_TRUE(info.committed);
  EXPECT_FALSE(plat::QueryRegion(region + 12288, &info));
  EXPECT_FALSE(plat::ReleaseRegion(region + 4096)) << "only a region's base releases it";
  EXPECT_EQ(plat::ReserveCommit(0), nullptr);
  // Rounding this size up to whole pages would pass the end of the address range, so it must fail
  // rather than wrap to a small region.
  EXPECT_EQ(plat::ReserveCommit(SIZE_MAX - 100), nullptr);
  char* high = static_cast<char*>(plat::ReserveCommit(3 * kGranule, true));
  ASSERT_NE(high, nullptr);
  EXPECT_TRUE(AlignedTo(high, kGranule));
  EXPECT_TRUE(plat::ReleaseRegion(region));
  EXPECT_FALSE(plat::QueryRegion(region, &info));
  EXPECT_FALSE(plat::ReleaseRegion(region));
  EXPECT_TRUE(plat::ReleaseRegion(high));
}

// ---------------------------------------------------------------------------
// Memory space: growth, segments and trimming

TEST(MemorySpaceTest, GrowsBySegmentsAndTrimsWhollyFreeOnes) {
  TEMemorySpace* space = CreateMemorySpace(0);
  ASSERT_NE(space, nullptr);
  TEMemorySpaceStatistics fresh;
  MemorySpaceGetStatistics(space, &fresh);
  // Guard regions between the growth steps keep the segments apart.
  std::vector<void*> guards;
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) {
    // The first region holds one such block and has about 30,000 bytes left, too few for the next,
    // so each further block makes the space grow. 100000 stays below the direct threshold and thus
    // in segments.
    void* block = MemorySpaceMalloc(space, 100000);
    ASSERT_NE(block, nullptr);
    Fill(block, 100000, i);
    blocks.push_back(block);
    guards.push_back(plat::ReserveCommit(kGranule));
  }
  ASSERT_TRUE(MemorySpaceValidate(space));
  const size_t segments = MemorySpaceSegmentCount(space);
  // A new segment is (granularity + request + overhead) rounded down: 128 KB
  // here. The first block comes from the initial top.
  EXPECT_EQ(MemorySpaceFootprint(space) % 131072u, 0u);
  // A bound only, since the system may place segments next to each other. They then merge, and
  // space left in one can serve the next block.
  EXPECT_LE(MemorySpaceFootprint(space), 8u * 131072u);
  if (segments == 8) {
    EXPECT_EQ(MemorySpaceFootprint(space), 8u * 131072u);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(Holds(blocks[i], 100000, static_cast<uint32_t>(i)));
    MemorySpaceFree(space, blocks[i]);
  }
  ASSERT_TRUE(MemorySpaceValidate(space));
  // Freeing does not lower the footprint here: eight segments come to 1 MB, below the 2 MB of free
  // top that starts automatic trimming. This figure is therefore the peak that is compared further
  // down.
  const size_t grown = MemorySpaceFootprint(space);
  if (segments > 2) {
    EXPECT_TRUE(MemorySpaceTrim(space));
    EXPECT_EQ(MemorySpaceSegmentCount(space), 2u) << "the first segment holds the state, the last the top";
    EXPECT_LT(MemorySpaceFootprint(space), grown);
  }
  EXPECT_FALSE(MemorySpaceTrim(space)) << "nothing more to return";
  EXPECT_TRUE(MemorySpaceValidate(space));
  TEMemorySpaceStatistics stats;
  MemorySpaceGetStatistics(space, &stats);
  // Bytes in use need not return exactly to the starting figure, so up to 64 bytes of bookkeeping
  // are allowed for each segment kept.
  EXPECT_LE(stats.bytesInUse, fresh.bytesInUse + 64 * MemorySpaceSegmentCount(space));
  EXPECT_EQ(stats.peakFootprint, grown);
  // The space still serves after trimming.
  void* again = MemorySpaceMalloc(space, 100000);
  ASSERT_NE(again, nullptr);
  MemorySpaceFree(space, again);
  EXPECT_TRUE(MemorySpaceValidate(space));
  const size_t footprint = MemorySpaceFootprint(space);
  // The footprint is read first because the space itself lies in the memory being released.
  EXPECT_EQ(DestroyMemorySpace(space), footprint);
  for (void* g : guards) plat::ReleaseRegion(g);
}

// Blocks are found in whichever segment holds them, also beyond the segments
// whose bounds the space keeps at hand; memory between the segments is not
// taken for a block.
// Allocates 100,000-byte blocks, each followed by a zeroed guard region that
// keeps the next growth step from joining the segment before.
void GrowApart(TEMemorySpace* space, int count, std::vector<void*>* blocks, std::vector<void*>* guards) {
  for (int i = 0; i < count; ++i) {
    blocks->push_back(MemorySpaceMalloc(space, 100000));
    // A fatal assertion leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(blocks->back(), nullptr);
    guards->push_back(plat::ReserveCommit(kGranule));
    ASSERT_NE(guards->back(), nullptr);
    std::memset(guards->back(), 0, kGranule);
  }
}

TEST(MemorySpaceTest, BlocksAreFoundInEverySegment) {
  TEMemorySpace* space = CreateMemorySpace(0);
  ASSERT_NE(space, nullptr);
  std::vector<void*> guards;
  std::vector<void*> blocks;
  ASSERT_NO_FATAL_FAILURE(GrowApart(space, 12, &blocks, &guards));
  // Placement is up to the system. With fewer than ten segments the lookup beyond the bounds kept
  // at hand might not be reached, so the test is skipped rather than passed for nothing.
  if (MemorySpaceSegmentCount(space) < 10) GTEST_SKIP() << "the system placed the segments side by side";
  for (void* block : blocks) EXPECT_GE(MemorySpaceUsableSize(space, block), 100000u);
  for (void* guard : guards) {
    // 256 bytes in keeps the pointer aligned to 16, so it cannot be turned away for its alignment
    // alone.
    void* inside = static_cast<char*>(guard) + 256;
    EXPECT_EQ(MemorySpaceUsableSize(space, inside), 0u);
    MemorySpaceFree(space, inside);  // ignored
  }
  // Freed in an order that visits the segments out of turn.
  for (size_t i = 0; i < blocks.size(); i += 2) MemorySpaceFree(space, blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) MemorySpaceFree(space, blocks[i]);
  EXPECT_TRUE(MemorySpaceValidate(space));
  // At 100,000 bytes these chunks are far too large for the quick lists, so each was merged on
  // release and no longer reads as a live block.
  for (void* block : blocks) EXPECT_EQ(MemorySpaceUsableSize(space, block), 0u) << "freed";
  DestroyMemorySpace(space);
  for (void* g : guards) plat::ReleaseRegion(g);
}

// Memory that a trim gave back is no longer taken for the space's, even when
// the system hands the same addresses out again and they hold what looks like
// in-use chunks.
TEST(MemorySpaceTest, TrimmedSegmentsAreForgotten) {
  TEMemorySpace* space = CreateMemorySpace(0);
  ASSERT_NE(space, nullptr);
  std::vector<void*> guards;
  std::vector<void*> blocks;
  ASSERT_NO_FATAL_FAILURE(GrowApart(space, 6, &blocks, &guards));
  if (MemorySpaceSegmentCount(space) < 4) GTEST_SKIP() << "the system placed the segments side by side";
  for (void* block : blocks) MemorySpaceFree(space, block);
  ASSERT_TRUE(MemorySpaceTrim(space));
  // Regions of a trimmed segment's size, filled with in-use chunk heads of 48 bytes.
  std::vector<void*> fakes;
  for (int i = 0; i < 6; ++i) {
    // The size of one trimmed segment, 131072 bytes, so the system may well hand out the addresses
    // just released.
    auto* fake = static_cast<size_t*>(plat::ReserveCommit(2 * kGranule));
    ASSERT_NE(fake, nullptr);
    // Every word reads as a head of size 48 with both in-use bits set (48 | 3 = 51). Wherever a
    // lookup lands it finds a believable live chunk, so only the space's knowledge of its own
    // segments can refuse it.
    for (size_t w = 0; w < 2 * kGranule / sizeof(size_t); ++w) fake[w] = 48 | 3;
    fakes.push_back(fake);
  }
  for (void* block : blocks) {
    if (MemorySpaceUsableSize(space, block) == 0) continue;  // still in a kept segment
    bool reused = false;
    // A block address with a usable size must lie in a segment still held. If it falls inside a
    // fake region instead, the space has taken foreign memory for its own.
    for (void* fake : fakes) reused |= block >= fake && block < static_cast<char*>(fake) + 2 * kGranule;
    EXPECT_FALSE(reused) << "a block of a released segment is recognised";
  }
  for (void* fake : fakes) {
    void* inside = static_cast<char*>(fake) + 4096;
    EXPECT_EQ(MemorySpaceUsableSize(space, inside), 0u);
    MemorySpaceFree(space, inside);  // ignored
  }
  EXPECT_TRUE(MemorySpaceValidate(space));
  DestroyMemorySpace(space);
  for (void* f : fakes) plat::ReleaseRegion(f);
  for (void* g : guards) plat::ReleaseRegion(g);
}

TEST(MemorySpaceTest, HeldSmallBlocksAreCoalescedBeforeTheSpaceGrows) {
  TEMemorySpace* space = CreateMemorySpace(0);
  ASSERT_NE(space, nullptr);
  TEMemorySpaceStatistics fresh;
  MemorySpaceGetStatistics(space, &fresh);
  std::vector<void*> blocks;
  // A 100-byte request takes a 112-byte chunk. The loop stops with at least 1024 bytes to spare,
  // so it fills the first region nearly full without making the space grow.
  for (size_t used = fresh.bytesInUse; used + 112 + 1024 < 131072; used += 112) {
    blocks.push_back(MemorySpaceMalloc(space, 100));
  }
  ASSERT_EQ(MemorySpaceFootprint(space), 131072u);
  // At most 64 chunks of one size are kept for reuse and the rest are merged, so some of the
  // region is still split up by held chunks after this loop.
  for (void* block : blocks) MemorySpaceFree(space, block);
  TEMemorySpaceStatistics stats;
  MemorySpaceGetStatistics(space, &stats);
  EXPECT_EQ(stats.bytesInUse, fresh.bytesInUse) << "blocks held for reuse count as free";
  ASSERT_TRUE(MemorySpaceValidate(space));
  // Only the whole region, held blocks included, can serve this.
  void* big = MemorySpaceMalloc(space, 131072 - fresh.bytesInUse - 256);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(MemorySpaceFootprint(space), 131072u);
  EXPECT_TRUE(MemorySpaceValidate(space));
  DestroyMemorySpace(space);
}

TEST(MemorySpaceTest, DestroyReportsBytesReleased) {
  TEMemorySpace* space = CreateMemorySpace(0x100000);
  ASSERT_NE(space, nullptr);
  // 50 x 50000 is 2.5 MB against a first region of about 1.1 MB, so segments are added, and the 1
  // MB block after the loop gets a direct region. The figure returned has to cover all of them.
  for (int i = 0; i < 50; ++i) MemorySpaceMalloc(space, 50000);
  MemorySpaceMalloc(space, 1 << 20);
  const size_t footprint = MemorySpaceFootprint(space);
  EXPECT_EQ(DestroyMemorySpace(space), footprint);
  EXPECT_EQ(DestroyMemorySpace(nullptr), 0u);
}

// Random allocations, reallocations and releases against a shadow copy of
// every live block; the allocator's invariants are checked as it goes.
TEST(MemorySpaceTest, RandomOperationsKeepDataAndInvariants) {
  TEMemorySpace* space = CreateMemorySpace(0);
  ASSERT_NE(space, nullptr);
  struct Live {
    void* block;
    size_t size;
    uint32_t seed;
    size_t alignment;
  };
  std::vector<Live> live;
  // A fixed seed makes a failing operation number mean the same thing on the next run.
  std::mt19937 rng(12345);
  auto pickSize = [&rng]() -> size_t {
    // Out of 1000 draws about 600 give 0 to 256 bytes, 250 give 257 to 4096, 130 give 4097 to
    // 100096 and 20 give 200000 to 699999.
    const uint32_t r = rng() % 1000;
    if (r < 600) return rng() % 257;
    if (r < 850) return 257 + rng() % 3840;
    if (r < 980) return 4097 + rng() % 96000;
    return 200000 + rng() % 500000;  // both sides of the direct threshold
  };
  uint32_t nextSeed = 1;
  size_t liveBytes = 0;
  for (int op = 0; op < 12000; ++op) {
    const uint32_t r = rng() % 100;
    // With no live block the draw is ignored, as there is nothing to free or resize. Once 600
    // blocks are live, a draw below 40 falls through to the release branch instead, which bounds
    // the memory used.
    if (live.empty() || (r < 40 && live.size() < 600)) {
      const size_t size = pickSize();
      size_t alignment = 0;
      void* block;
      if (rng() % 8 == 0) {
        // Shifts 16 by 0 to 8, giving alignments from 16 to 4096.
        alignment = size_t(16) << (rng() % 9);
        block = MemorySpaceMemalign(space, alignment, size);
      } else {
        block = MemorySpaceMalloc(space, size);
      }
      ASSERT_NE(block, nullptr);
      if (alignment) {
        ASSERT_TRUE(AlignedTo(block, alignment));
      }
      ASSERT_TRUE(AlignedTo(block, 16));
      ASSERT_GE(MemorySpaceUsableSize(space, block), size);
      Fill(block, size, nextSeed);
      live.push_back({block, size, nextSeed++, alignment});
      liveBytes += size;
    } else if (r < 70) {
      const size_t i = rng() % live.size();
      ASSERT_TRUE(Holds(live[i].block, live[i].size, live[i].seed)) << "op " << op;
      MemorySpaceFree(space, live[i].block);
      liveBytes -= live[i].size;
      // Fills the gap with the last entry instead of shifting the rest; the order of live blocks
      // does not matter to a random pick.
      live[i] = live.back();
      live.pop_back();
    } else {
      const size_t i = rng() % live.size();
      // One time in four a wholly new size, which may be far smaller or larger. Otherwise the
      // block grows by 0 to 511 bytes, as the -256 and +256 cancel out, any unsigned wrap between
      // them included.
      const size_t size = rng() % 4 == 0 ? pickSize() : live[i].size + (rng() % 512) - 256 + 256;
      void* block = MemorySpaceRealloc(space, live[i].block, size);
      ASSERT_NE(block, nullptr);
      ASSERT_GE(MemorySpaceUsableSize(space, block), size);
      // Only the shorter of the old and new lengths must have survived; bytes gained by growing
      // have no defined contents.
      ASSERT_TRUE(Holds(block, std::min(size, live[i].size), live[i].seed)) << "op " << op;
      Fill(block, size, nextSeed);
      liveBytes = liveBytes - live[i].size + size;
      // The alignment is recorded as 0 because a reallocation promises no more than the usual 16,
      // even for a block that came from MemorySpaceMemalign.
      live[i] = {block, size, nextSeed++, 0};
    }
    if (op % 97 == 0) {
      ASSERT_TRUE(MemorySpaceValidate(space)) << "op " << op;
      TEMemorySpaceStatistics stats;
      MemorySpaceGetStatistics(space, &stats);
      // Heads, padding and the space's own state count as used as well, so the figure can be no
      // lower than the sum of the requested sizes.
      ASSERT_GE(stats.bytesInUse, liveBytes);
      ASSERT_LE(stats.bytesInUse, stats.footprint);
      ASSERT_LE(stats.footprint, stats.peakFootprint);
    }
    if (op % 1000 == 0) {
      for (const Live& l : live) ASSERT_TRUE(Holds(l.block, l.size, l.seed));
      // The result is not checked, since whether a segment happens to be wholly free depends on
      // the random sequence.
      MemorySpaceTrim(space);
    }
  }
  for (const Live& l : live) {
    ASSERT_TRUE(Holds(l.block, l.size, l.seed));
    MemorySpaceFree(space, l.block);
  }
  ASSERT_TRUE(MemorySpaceValidate(space));
  MemorySpaceTrim(space);
  ASSERT_TRUE(MemorySpaceValidate(space));
  const size_t footprint = MemorySpaceFootprint(space);
  EXPECT_EQ(DestroyMemorySpace(space), footprint);
}

// ---------------------------------------------------------------------------
// Thread-safe heap shared by several threads

TEST(ThreadedDLHeapTest, ThreadSafeHeapServesFourThreads) {
  TEThreadSafeDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  // Threads count their failures here and the main thread checks the total after joining them.
  std::atomic<int> failures{0};
  auto work = [&heap, &failures](uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<void*, size_t>> mine;
    for (int i = 0; i < 20000; ++i) {
      if (mine.size() < 64 && (mine.empty() || rng() % 2)) {
        const size_t size = 1 + rng() % 300;
        // Three in four go through Alloc, the rest through AllocAligned with 8, 16, 32 or 64. Both
        // kinds are later released through Free.
        void* block = rng() % 4 ? heap.Alloc(size) : heap.AllocAligned(size, 8 << (rng() % 4));
        if (!block) {
          ++failures;
          continue;
        }
        // The seed is derived from the thread and the size, so the check before release can work
        // it out again without storing it.
        Fill(block, size, seed + static_cast<uint32_t>(size));
        mine.emplace_back(block, size);
      } else {
        const size_t k = rng() % mine.size();
        if (!Holds(mine[k].first, mine[k].second, seed + static_cast<uint32_t>(mine[k].second))) ++failures;
        heap.Free(mine[k].first);
        mine[k] = mine.back();
        mine.pop_back();
      }
    }
    for (auto& [block, size] : mine) heap.Free(block);
  };
  std::vector<std::thread> threads;
  // The seeds 1000, 1077, 1154 and 1231 differ in their low byte (232, 53, 130, 207), the only
  // part Fill uses. A block handed to two threads at the same size would therefore show.
  for (uint32_t t = 0; t < 4; ++t) threads.emplace_back(work, 1000 + t * 77);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  EXPECT_TRUE(heap.Validate());
}

// ---------------------------------------------------------------------------
// Per-thread allocation

TEST_F(ThreadHeapFixture, ReallocWithSizeZero) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  SetThreadHeap(&heap);
  // Size 0 takes the free path, which ignores null. This differs from TEDLHeap::Realloc, where
  // size 0 shrinks the block and keeps it.
  EXPECT_EQ(ThreadHeapRealloc(nullptr, 0), nullptr);
  EXPECT_EQ(heap.GetRequestCount(), 0) << "nothing is allocated";
  void* block = ThreadHeapRealloc(nullptr, 40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ThreadHeapOwner(block), &heap);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  EXPECT_EQ(ThreadHeapRealloc(block, 0), nullptr);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  // The heap is a local and is destroyed before TearDown runs, so the thread must stop naming it
  // here.
  SetThreadHeap(nullptr);
}

TEST_F(ThreadHeapFixture, FourByteArraysComeFromTheThreadHeapUpTo32BitsOfBytes) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  SetThreadHeap(&heap);
  void* array = ThreadHeapAllocArray4(25);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(ThreadHeapOwner(array), &heap);
  Fill(array, 100, 9);  // all 25 elements are there
  EXPECT_TRUE(Holds(array, 100, 9));
  // An array of no elements still gets a block, because the 16-byte header is always added to the
  // request; that is where the owner is read from.
  void* empty = ThreadHeapAllocArray4(0);
  EXPECT_EQ(ThreadHeapOwner(empty), &heap);
  const int32_t requests = heap.GetRequestCount();
  // 0x40000000 x 4 needs 33 bits: refused before any allocation.
  EXPECT_THROW(ThreadHeapAllocArray4(size_t{0x40000000}), std::bad_alloc);
  // Multiplied by 4 this count would wrap to SIZE_MAX - 3. The limit of 0x3FFFFFFF is compared
  // before the multiplication, so no wrapped size is formed.
  EXPECT_THROW(ThreadHeapAllocArray4(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(heap.GetRequestCount(), requests);
  ThreadHeapFree(empty);
  ThreadHeapFree(array);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  SetThreadHeap(nullptr);
  void* runtime = ThreadHeapAllocArray4(3);
  EXPECT_EQ(ThreadHeapOwner(runtime), nullptr);
  ThreadHeapFree(runtime);
}

TEST_F(ThreadHeapFixture, BlockReturnsToTheHeapThatGaveIt) {
  TEDLHeap first;
  TEDLHeap second;
  ASSERT_EQ(first.CreateDefault(), S_OK);
  ASSERT_EQ(second.CreateDefault(), S_OK);
  SetThreadHeap(&first);
  void* block = ThreadHeapAlloc(100);
  Fill(block, 100, 3);
  SetThreadHeap(&second);
  // The current heap is now second, but the header of the block names first, and reallocation
  // follows the header. The zero request count of second confirms it was not asked.
  block = ThreadHeapRealloc(block, 5000);
  EXPECT_EQ(ThreadHeapOwner(block), &first);
  EXPECT_TRUE(Holds(block, 100, 3));
  ThreadHeapFree(block);
  EXPECT_EQ(first.GetLiveBlockCount(), 0);
  EXPECT_EQ(second.GetLiveBlockCount(), 0);
  EXPECT_EQ(second.GetRequestCount(), 0);
  SetThreadHeap(nullptr);
  void* runtime = ThreadHeapAlloc(10);
  EXPECT_EQ(ThreadHeapOwner(runtime), nullptr);
  SetThreadHeap(&first);
  ThreadHeapFree(runtime);  // back to the C runtime
  EXPECT_EQ(first.GetLiveBlockCount(), 0);
  EXPECT_TRUE(first.Validate());
  SetThreadHeap(nullptr);
}

// Blocks freed through the thread entry points: small ones beyond what the
// quick lists hold, tree-sized ones and a region of its own all go back.
TEST_F(ThreadHeapFixture, EveryKindOfBlockReturnsThroughTheThreadEntryPoints) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  const TEHeapStatistics fresh = StatsOf(heap);
  SetThreadHeap(&heap);
  std::vector<void*> blocks;
  // With the 16-byte header each of these is a request of 64 and a chunk of 80. The quick list for
  // that size has room for 64, so a good part of the 200 must take the full free path.
  for (int i = 0; i < 200; ++i) blocks.push_back(ThreadHeapAlloc(48));
  // Requests of 1016 to 2232 with the header are above the 488-byte limit for small ones, so these
  // bypass the quick lists both ways.
  for (int i = 0; i < 20; ++i) blocks.push_back(ThreadHeapAlloc(1000 + 64 * i));
  blocks.push_back(ThreadHeapAlloc(300000));
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_NE(blocks[i], nullptr);
    // 48 is the smallest size in the list, so this length fits every block.
    Fill(blocks[i], 48, static_cast<uint32_t>(i));
  }
  const size_t withDirect = heap.GetFootprint();
  for (void* block : blocks) ThreadHeapFree(block);
  SetThreadHeap(nullptr);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  EXPECT_TRUE(heap.Validate());
  const TEHeapStatistics after = StatsOf(heap);
  EXPECT_EQ(after.bytesInUse, fresh.bytesInUse);
  EXPECT_LE(after.currentFootprint + 300000, withDirect) << "the direct region went back";
  // A second round is served from what the first returned.
  SetThreadHeap(&heap);
  // All 221 slots now ask for 48 bytes, about 17,700 bytes of chunks, which the memory released in
  // the first round covers without growth.
  for (void*& block : blocks) block = ThreadHeapAlloc(48);
  const size_t again = heap.GetFootprint();
  for (void* block : blocks) ThreadHeapFree(block);
  SetThreadHeap(nullptr);
  EXPECT_EQ(again, after.currentFootprint);
  EXPECT_TRUE(heap.Validate());
}

// A small block freed through the entry points waits on its quick list and
// serves the next request of its size; the heap's counts and statistics read
// as they do through the heap's own calls.
TEST_F(ThreadHeapFixture, QuickReuseThroughTheEntryPointsKeepsCountsAndStatistics) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  const TEHeapStatistics fresh = StatsOf(heap);
  SetThreadHeap(&heap);
  // 116 bytes with the header make a 128-byte chunk. The quick list is empty, so this one comes
  // from the heap's own allocation, and only the second request of the size can take the inline
  // path.
  void* first = ThreadHeapAlloc(100);
  ASSERT_NE(first, nullptr);
  const TEHeapStatistics holding = StatsOf(heap);
  EXPECT_GT(holding.bytesInUse, fresh.bytesInUse);
  ThreadHeapFree(first);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  EXPECT_EQ(StatsOf(heap).bytesInUse, fresh.bytesInUse) << "a quick-listed block counts as free";
  void* second = ThreadHeapAlloc(100);
  EXPECT_EQ(second, first) << "served from the quick list";
  EXPECT_EQ(ThreadHeapOwner(second), &heap);
  // Allocations served inline have to raise the counts just as the heap's own do; the release in
  // between adds no request.
  EXPECT_EQ(heap.GetRequestCount(), 2);
  EXPECT_EQ(heap.GetLiveBlockCount(), 1);
  EXPECT_EQ(StatsOf(heap).bytesInUse, holding.bytesInUse);
  EXPECT_TRUE(heap.Validate());
  // A block of another size, and the one held, go back alike.
  void* other = ThreadHeapAlloc(30);
  ThreadHeapFree(second);
  ThreadHeapFree(other);
  SetThreadHeap(nullptr);
  EXPECT_EQ(heap.GetRequestCount(), 3);
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  EXPECT_EQ(StatsOf(heap).bytesInUse, fresh.bytesInUse);
  EXPECT_TRUE(heap.Validate());
  heap.Trim();
  // The first segment holds the space's state and cannot be returned, so trimming leaves the
  // starting footprint.
  EXPECT_EQ(heap.GetFootprint(), fresh.currentFootprint);
}

TEST_F(ThreadHeapFixture, ScopesSwitchAndRestore) {
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  SetThreadHeap(&heap);
  {
    // A null heap is a valid scope: inside it the thread allocates from the C runtime, and leaving
    // the block brings the outer heap back.
    TEHeapScopeGuard scope(nullptr);
    EXPECT_EQ(GetThreadHeap(), nullptr);
    void* block = ThreadHeapAlloc(10);
    EXPECT_EQ(ThreadHeapOwner(block), nullptr);
    ThreadHeapFree(block);
  }
  EXPECT_EQ(GetThreadHeap(), &heap);
  EXPECT_EQ(heap.GetRequestCount(), 0);
  SetThreadHeap(nullptr);
}

// Adds nothing but a suite name of its own, under which the threaded test can be selected or left
// out.
class ThreadedThreadHeapFixture : public ThreadHeapFixture {};

TEST_F(ThreadedThreadHeapFixture, EachThreadHasItsOwnHeap) {
  std::atomic<int> failures{0};
  auto work = [&failures](uint32_t seed) {
    // The heap has no lock and needs none here: each thread makes its own and is the only one to
    // allocate from it and free to it.
    TEDLHeap heap;
    if (heap.CreateDefault() != S_OK) {
      ++failures;
      return;
    }
    if (GetThreadHeap() != nullptr) ++failures;  // a new thread starts on the C runtime
    SetThreadHeap(&heap);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < 5000; ++i) {
      // At most 255 + 16 bytes with the header, so every request is small enough for the quick
      // lists.
      void* block = ThreadHeapAlloc(16 + (seed + i) % 240);
      if (ThreadHeapOwner(block) != &heap) ++failures;
      blocks.push_back(block);
      if (i % 3 == 0) {
        // i / 2 is not above i, so the entry exists, and steps of 3 in i hit no index twice (0, 1,
        // 3, 4, 6). The slot is then nulled so that the final loop passes null, which is ignored.
        ThreadHeapFree(blocks[i / 2]);
        blocks[i / 2] = nullptr;
      }
    }
    for (void* block : blocks) ThreadHeapFree(block);
    if (heap.GetLiveBlockCount() != 0 || !heap.Validate()) ++failures;
    SetThreadHeap(nullptr);
  };
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) threads.emplace_back(work, t * 13);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ThreadHeapSlotTest, WithoutTheSlotEverythingGoesToTheRuntime) {
  // Noted so the end of the test can leave the process as it found it: later tests may rely on the
  // slot, or on its absence.
  const bool hadSlot = IsThreadHeapSlotAllocated();
  ASSERT_TRUE(AllocThreadHeapSlot());
  TEHeap* previous = GetThreadHeap();
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  SetThreadHeap(&heap);
  // Starts a new slot generation. The thread's word still holds the heap but carries the old
  // generation, so GetThreadHeap reads null.
  FreeThreadHeapSlot();
  ASSERT_FALSE(IsThreadHeapSlotAllocated());
  EXPECT_EQ(GetThreadHeap(), nullptr) << "the heap set before the slot went is not read";
  SetThreadHeap(&heap);
  EXPECT_EQ(GetThreadHeap(), nullptr);
  TEHeapScope scope;
  // Returns at once without a slot and leaves scope untouched; EndHeapScope does the same, so the
  // pair has no effect.
  BeginHeapScope(&scope, &heap);
  EXPECT_EQ(GetThreadHeap(), nullptr);
  void* block = ThreadHeapAlloc(32);
  block = ThreadHeapRealloc(block, 64);
  EXPECT_EQ(ThreadHeapOwner(block), nullptr);
  ThreadHeapFree(block);
  EndHeapScope(&scope);
  EXPECT_EQ(heap.GetRequestCount(), 0);
  if (hadSlot) {
    ASSERT_TRUE(AllocThreadHeapSlot());
    // The new slot has a new generation, in which the thread's word reads null, so the earlier
    // heap must be set again.
    SetThreadHeap(previous);
  }
}

// ---------------------------------------------------------------------------
// Stack heap

TEST_F(ThreadHeapFixture, StackHeapBumpsThroughItsParentsBuffer) {
  TEDLHeap parent;
  ASSERT_EQ(parent.CreateDefault(), S_OK);
  {
    TEStackHeap stack(&parent);
    EXPECT_EQ(parent.GetLiveBlockCount(), 1) << "the buffer comes from the parent";
    EXPECT_EQ(GetThreadHeap(), nullptr) << "the scope is ended";
    EXPECT_STREQ(stack.GetName(), "");
    char* a = static_cast<char*>(stack.Alloc(10));
    char* b = static_cast<char*>(stack.Alloc(3));
    char* c = static_cast<char*>(stack.Alloc(0));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(AlignedTo(a, 8));
    EXPECT_TRUE(AlignedTo(b, 8));
    EXPECT_TRUE(AlignedTo(c, 8));
    // A block takes its size plus a 4-byte word, rounded up to 8: 14 becomes 16 for a, 7 becomes 8
    // for b. Even the empty block c takes 8, so its address is its own.
    EXPECT_EQ(b - a, 16) << "10 + 4 rounded up to 8";
    EXPECT_EQ(c - b, 8);
    uint32_t word;
    std::memcpy(&word, a - 4, 4);
    EXPECT_EQ(word, 14u) << "the word before a block holds its size + 4";

    std::memcpy(a, "0123456789", 10);
    stack.Free(a);
    EXPECT_EQ(std::memcmp(a, "0123456789", 10), 0) << "Free does nothing";
    // Still allowed after Free, since that gave nothing back. The new block is cut from the unused
    // end of the buffer, so it lies above c and the old contents are copied.
    char* grown = static_cast<char*>(stack.Realloc(a, 30));
    ASSERT_NE(grown, nullptr);
    EXPECT_GT(grown, c);
    EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
    EXPECT_EQ(stack.Realloc(grown, 30), grown) << "same size: same block";
    char* shrunk = static_cast<char*>(stack.Realloc(grown, 4));
    EXPECT_EQ(std::memcmp(shrunk, "0123", 4), 0);
    EXPECT_EQ(stack.Realloc(nullptr, 0), nullptr);
    int local = 0;
    EXPECT_EQ(stack.Realloc(&local, 8), nullptr) << "not a block of this heap";

    EXPECT_EQ(stack.AllocAligned(16, 16), nullptr);
    EXPECT_EQ(stack.ReallocAligned(a, 16, 16), nullptr);
    stack.FreeAligned(a);
    EXPECT_EQ(stack.GetFootprint(), 0u);
    EXPECT_FALSE(stack.HasStatistics());
    stack.CheckHeap();
    stack.Trim();

    // The buffer holds 1,024,000 bytes; past that Alloc gives null.
    size_t total = 0;
    while (stack.Alloc(1000)) total += 1008;
    // Each round takes 1000 + 4 rounded up to 1008, and the 1,024,000 bytes have room for at most
    // 1,015 of those, 1,023,120 bytes. The few blocks before use far less than the margin allowed
    // here.
    EXPECT_GT(total, 1000000u);
    EXPECT_LE(total, TEStackHeap::kBufferSize);
    EXPECT_EQ(stack.Alloc(TEStackHeap::kBufferSize * 2), nullptr);
  }
  EXPECT_EQ(parent.GetLiveBlockCount(), 0) << "the buffer went back to the parent";
  EXPECT_TRUE(parent.Validate());
}

TEST_F(ThreadHeapFixture, StackHeapWithoutParentUsesTheRuntime) {
  TEDLHeap current;
  ASSERT_EQ(current.CreateDefault(), S_OK);
  SetThreadHeap(&current);
  {
    TEStackHeap stack(nullptr);
    // Without a parent the buffer must not come from the heap the thread happens to have set, and
    // that setting has to be back in place afterwards.
    EXPECT_EQ(current.GetRequestCount(), 0);
    EXPECT_NE(stack.Alloc(100), nullptr);
    EXPECT_EQ(GetThreadHeap(), &current);
  }
  EXPECT_EQ(current.GetLiveBlockCount(), 0);
  SetThreadHeap(nullptr);
}

// ---------------------------------------------------------------------------
// Command buffers

std::vector<int>* g_executed = nullptr;

// Leaves its value in the shared vector when run, so a test can compare the order of execution
// with the order of appending. The vector must be set before a command is executed.
class RecordCommand : public TECommand {
 public:
  explicit RecordCommand(int value) : value_(value) {}
  uint32_t GetSize() const override { return sizeof(*this); }
  void Execute() override { g_executed->push_back(value_); }
  const char* GetName() const override { return "RecordCommand"; }

 private:
  int value_;
};

// A large command beside the small one, so that steps through the buffer vary in length. Its
// payload repeats the low byte of the value, and a damaged byte makes it record -1 instead, which
// shows if growing the buffer spoiled earlier commands.
class WideCommand : public TECommand {
 public:
  explicit WideCommand(int value) : value_(value) { std::memset(payload_, value & 0xFF, sizeof(payload_)); }
  uint32_t GetSize() const override { return sizeof(*this); }
  void Execute() override {
    bool intact = true;
    for (uint8_t b : payload_) intact = intact && b == (value_ & 0xFF);
    g_executed->push_back(intact ? value_ : -1);
  }
  const char* GetName() const override { return "123456789"; }

 private:
  int value_;
  uint8_t payload_[100];
};

// Runs the slot set-up of the base before making its heap, and clears the global before the vector
// behind it is destroyed with the fixture.
class CommandBufferTest : public ThreadHeapFixture {
 protected:
  void SetUp() override {
    ThreadHeapFixture::SetUp();
    g_executed = &executed_;
    ASSERT_EQ(heap_.CreateDefault(), S_OK);
  }
  void TearDown() override {
    g_executed = nullptr;
    ThreadHeapFixture::TearDown();
  }
  std::vector<int> executed_;
  TEDLHeap heap_;
};

TEST_F(CommandBufferTest, ExecutesInOrderAndGrowsByDoubling) {
  SetThreadHeap(&heap_);
  TECommandBuffer buffer;
  buffer.Init(64);
  // Cleared before anything is appended, so a buffer that grew from the current heap instead of
  // the captured one would show the wrong owner below.
  SetThreadHeap(nullptr);
  EXPECT_EQ(buffer.heap, &heap_);
  EXPECT_EQ(buffer.capacity, 64u);
  EXPECT_EQ(ThreadHeapOwner(buffer.data), &heap_);

  buffer.ExecuteAll();  // empty: nothing happens
  EXPECT_TRUE(executed_.empty());

  std::vector<int> expected;
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0)
      ASSERT_NE(buffer.Append<WideCommand>(i), nullptr);
    else
      ASSERT_NE(buffer.Append<RecordCommand>(i), nullptr);
    expected.push_back(i);
  }
  // Of the values 0 to 39, the 14 multiples of 3 are wide and the other 26 are small. Commands lie
  // back to back, with no padding beyond their own sizes.
  EXPECT_EQ(buffer.used, 14 * sizeof(WideCommand) + 26 * sizeof(RecordCommand));
  EXPECT_GE(buffer.capacity, buffer.used);
  EXPECT_EQ(buffer.capacity & (buffer.capacity - 1), 0u) << "64 doubled";
  EXPECT_EQ(ThreadHeapOwner(buffer.data), &heap_) << "grown in the captured heap";
  const uint32_t capacity = buffer.capacity;

  buffer.ExecuteAll();
  EXPECT_EQ(executed_, expected);
  // Executing empties the buffer but keeps its memory, so it can be filled again without another
  // allocation.
  EXPECT_EQ(buffer.used, 0u);
  EXPECT_EQ(buffer.capacity, capacity);

  // A command larger than twice the capacity grows the buffer to fit it.
  TECommandBuffer small;
  small.Init(8);
  EXPECT_EQ(small.heap, nullptr);
  ASSERT_NE(small.Append<WideCommand>(7), nullptr);
  // Doubling 8 to 16 would not hold the command, so the capacity becomes exactly the command's
  // size and need not be a power of two.
  EXPECT_EQ(small.capacity, sizeof(WideCommand));
  small.Free();

  buffer.Free();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(heap_.GetLiveBlockCount(), 0);
}

TEST(CommandTest, NameHashIsCrc32OfTheName) {
  const WideCommand wide(1);
  // 0xCBF43926 is the well-known check value of CRC-32 for the string 123456789, which is why
  // WideCommand carries that name. It pins the algorithm down without relying on the project's own
  // function.
  EXPECT_EQ(wide.GetNameHash(), 0xCBF43926u);
  const RecordCommand record(1);
  EXPECT_EQ(record.GetNameHash(), Crc32OfString(0xFFFFFFFFu, "RecordCommand"));
}

}  // namespace
