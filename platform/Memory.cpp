#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace plat {

namespace {

// The registry must not allocate through the engine's heaps: a heap asks for
// memory from inside its own allocator, and global operator new may lead back
// there. Its nodes come straight from the C runtime.
template <class T>
struct RuntimeAllocator {
  using value_type = T;
  RuntimeAllocator() = default;
  template <class U>
  RuntimeAllocator(const RuntimeAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::malloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  bool operator==(const RuntimeAllocator<U>&) const {
    return true;
  }
};

using RegionMap =
    std::map<uintptr_t, size_t, std::less<uintptr_t>, RuntimeAllocator<std::pair<const uintptr_t, size_t>>>;

// Live regions by base address, so that a query can name the region holding
// any address, as VirtualQuery does. Never destroyed: heaps may release
// regions during static destruction.
struct Registry {
  std::mutex mutex;
  RegionMap regions;
};

Registry& TheRegistry() {
  static Registry* registry = new (std::malloc(sizeof(Registry))) Registry();
  return *registry;
}

constexpr size_t kGranularity = kAllocationGranularity;

void* MapAnonymous(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void* ReserveCommit(size_t size, bool topDown) {
  // Linux places anonymous mappings from the top of the address space down,
  // so a top-down request needs nothing special.
  (void)topDown;
  if (size == 0 || size > (SIZE_MAX >> 2)) return nullptr;
  size = (size + kPageSize - 1) & ~static_cast<size_t>(kPageSize - 1);

  // Most mappings already land on a granularity boundary (the neighbours are
  // aligned and the sizes are whole units); only otherwise map more and trim.
  char* base = static_cast<char*>(MapAnonymous(size));
  if (!base) return nullptr;
  if (reinterpret_cast<uintptr_t>(base) % kGranularity != 0) {
    munmap(base, size);
    const size_t span = size + kGranularity - kPageSize;
    char* raw = static_cast<char*>(MapAnonymous(span));
    if (!raw) return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kGranularity - 1) & ~(kGranularity - 1);
    base = reinterpret_cast<char*>(aligned);
    const size_t lead = static_cast<size_t>(base - raw);
    const size_t tail = span - lead - size;
    if (lead) munmap(raw, lead);
    if (tail) munmap(base + size, tail);
  }

  Registry& registry = TheRegistry();
  try {
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.regions.emplace(reinterpret_cast<uintptr_t>(base), size);
  } catch (const std::bad_alloc&) {
    munmap(base, size);
    return nullptr;
  }
  return base;
}

bool ReleaseRegion(void* base) {
  if (!base) return false;
  Registry& registry = TheRegistry();
  size_t size = 0;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.regions.find(reinterpret_cast<uintptr_t>(base));
    if (it == registry.regions.end()) return false;
    size = it->second;
    registry.regions.erase(it);
  }
  munmap(base, size);
  return true;
}

bool QueryRegion(const void* address, RegionInfo* out) {
  if (!out) return false;
  *out = RegionInfo{};
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.regions.upper_bound(a);
  if (it == registry.regions.begin()) return false;
  --it;
  if (a - it->first >= it->second) return false;
  out->base = reinterpret_cast<void*>(it->first);
  out->size = it->second;
  out->committed = true;
  return true;
}

}  // namespace plat
