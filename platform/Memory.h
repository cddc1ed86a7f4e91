// Virtual memory in the shape the engine's heaps expect: regions reserved and
// committed in one step, aligned to the allocation granularity, released whole.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kAllocationGranularity = 65536;

// Reserves and commits a read-write region of at least `size` bytes (rounded up
// to whole pages), starting on an allocation-granularity boundary. `topDown`
// asks for an address high in the address space (direct block mappings).
// Returns null on failure.
void* ReserveCommit(size_t size, bool topDown = false);

// Releases a region obtained from ReserveCommit, given its base address.
// Returns false when `base` is not the base of a live region.
bool ReleaseRegion(void* base);

struct RegionInfo {
  void* base = nullptr;  // base of the region holding the address
  size_t size = 0;       // committed bytes of that region
  bool committed = false;
};

// Describes the live region that contains `address`; false when none does.
bool QueryRegion(const void* address, RegionInfo* out);

}  // namespace plat
