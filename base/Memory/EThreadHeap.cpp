// Per-thread allocation: the current-heap slot, the allocation entry points and
// heap scopes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Memory/EHeap.h"
#include "base/Memory/EHeapArray.h"
#include "base/Memory/EMemorySpaceQuick.h"
#include "platform/Tls.h"

namespace {

int g_heapSlot = -1;
// The slot's value for this thread, read on every allocation: a plain
// thread-local word instead of a call into the platform's key lookup. It
// belongs to the slot generation that set it, so a slot allocated afresh
// reads null on every thread, as a new key would. Freeing the slot starts a
// generation too, in which no thread can set its word: the read needs no test
// of the slot itself.
uint32_t g_slotGeneration = 0;
struct CurrentHeap {
  uint32_t generation = 0;
  TEHeap* heap = nullptr;
};
thread_local CurrentHeap t_current;

// Every block handed out by ThreadHeapAlloc is preceded by this header naming
// the heap that gave it (null: the C runtime). 16 bytes keep the block aligned.
struct BlockHeader {
  TEHeap* owner;
  uint64_t reserved;
};
static_assert(sizeof(BlockHeader) == 16);

inline BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

inline void* Publish(void* raw, TEHeap* owner) {
  if (!raw) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->owner = owner;
  header->reserved = 0;
  return header + 1;
}

}  // namespace

bool AllocThreadHeapSlot() {
  if (g_heapSlot < 0) {
    g_heapSlot = plat::TlsAlloc();
    if (g_heapSlot >= 0) ++g_slotGeneration;
  }
  return g_heapSlot >= 0;
}

void FreeThreadHeapSlot() {
  if (g_heapSlot >= 0) {
    plat::TlsFree(g_heapSlot);
    ++g_slotGeneration;
  }
  g_heapSlot = -1;
}

bool IsThreadHeapSlotAllocated() { return g_heapSlot >= 0; }

TEHeap* GetThreadHeap() {
  const CurrentHeap& current = t_current;
  return current.generation == g_slotGeneration ? current.heap : nullptr;
}

void SetThreadHeap(TEHeap* heap) {
  if (g_heapSlot < 0) return;
  t_current = CurrentHeap{g_slotGeneration, heap};
}

void BeginHeapScope(TEHeapScope* scope, TEHeap* heap) {
  if (g_heapSlot < 0) return;
  scope->previous = GetThreadHeap();
  SetThreadHeap(heap);
}

void EndHeapScope(TEHeapScope* scope) {
  if (g_heapSlot < 0) return;
  SetThreadHeap(scope->previous);
}

void* ThreadHeapAlloc(size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  TEHeap* heap = GetThreadHeap();
  const size_t n = size + sizeof(BlockHeader);
  void* raw;
  if (!heap) {
    raw = std::malloc(n);
  } else if (heap->plainDL_) {
    // TEDLHeap::AllocUnlocked, with the quick list of the size inline.
    auto* dl = static_cast<TEDLHeap*>(heap);
    TEMemorySpace* space = dl->space_;
    raw = space ? memory_space::QuickPop(space, n) : nullptr;
    if (raw) {
      ++heap->requestCount_;
      ++dl->liveBlocks_;
    } else {
      raw = dl->AllocUnlocked(n);
    }
  } else {
    raw = heap->Alloc(n);
  }
  return Publish(raw, heap);
}

void* ThreadHeapAllocArray4(size_t count) {
  if (count > UINT32_MAX / 4) throw std::bad_alloc();
  return ThreadHeapAlloc(count * 4);
}

void ThreadHeapFree(void* block) {
  if (!block) return;
  BlockHeader* header = HeaderOf(block);
  TEHeap* owner = header->owner;
  if (!owner) {
    std::free(header);
  } else if (owner->plainDL_) {
    // The header naming the heap vouches for the block: TEDLHeap's held free,
    // with the quick list of the size inline.
    auto* dl = static_cast<TEDLHeap*>(owner);
    TEMemorySpace* space = dl->space_;
    if (space && memory_space::QuickPush(space, header))
      --dl->liveBlocks_;
    else
      dl->FreeHeldUnlocked(header);
  } else {
    owner->Free(header);
  }
}

void* ThreadHeapRealloc(void* block, size_t size) {
  if (size == 0) {
    ThreadHeapFree(block);
    return nullptr;
  }
  if (!block) return ThreadHeapAlloc(size);
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  BlockHeader* header = HeaderOf(block);
  TEHeap* owner = header->owner;
  void* raw = owner ? owner->Realloc(header, size + sizeof(BlockHeader))
                    : std::realloc(header, size + sizeof(BlockHeader));
  return Publish(raw, owner);
}

TEHeap* ThreadHeapOwner(const void* block) { return block ? HeaderOf(block)->owner : nullptr; }
