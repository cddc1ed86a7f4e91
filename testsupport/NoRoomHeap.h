// A heap that never has room, for tests of what code does when an
// allocation from the thread's heap fails (use with TEHeapScopeGuard).
#pragma once
#include <cstddef>

#include "base/Memory/EHeap.h"

namespace testsupport {

class NoRoomHeap : public TEHeap {
 public:
  void* Alloc(size_t) override { return nullptr; }
  void Free(void*) override {}
  void* Realloc(void*, size_t) override { return nullptr; }
  void* AllocAligned(size_t, size_t) override { return nullptr; }
  void* ReallocAligned(void*, size_t, size_t) override { return nullptr; }
  void FreeAligned(void*) override {}
};

}  // namespace testsupport
