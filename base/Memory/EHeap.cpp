// The heap classes: the heap interface, the DL heap over a private memory
// space and its locking variant, the bump heap, and command buffers.
#include <algorithm>
#include <cstring>

#include "base/Math/EHash.h"
#include "base/Memory/EHeap.h"
#include "base/Memory/EMemorySpace.h"
#include "platform/Sync.h"

// ---------------------------------------------------------------------------
// TEHeap

TEHeap::TEHeap() { name_[0] = '\0'; }

TEHeap::~TEHeap() = default;

void TEHeap::SetName(const char* text) {
  if (!text) text = "";
  const size_t n = strnlen(text, sizeof(name_) - 1);
  std::memcpy(name_, text, n);
  name_[n] = '\0';
}

// ---------------------------------------------------------------------------
// TEDLHeap

struct TEDLHeap::Lock {
  plat::CriticalSection section;
};

namespace {

// Holds the heap's lock for the rest of the scope when the heap is shared.
class DLHeapGuard {
 public:
  DLHeapGuard(bool threadSafe, plat::CriticalSection* section) : section_(threadSafe ? section : nullptr) {
    if (section_) section_->Enter();
  }
  ~DLHeapGuard() {
    if (section_) section_->Leave();
  }
  DLHeapGuard(const DLHeapGuard&) = delete;
  DLHeapGuard& operator=(const DLHeapGuard&) = delete;

 private:
  plat::CriticalSection* section_;
};

uint32_t Clamp32(size_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

}  // namespace

#define TE_DLHEAP_GUARD DLHeapGuard guard(threadSafe_, &lock_->section)

TEDLHeap::TEDLHeap() : lock_(new Lock) { plainDL_ = true; }

TEDLHeap::~TEDLHeap() {
  Release();
  delete lock_;
}

HRESULT TEDLHeap::Create(const TEHeapCreateInfo& info) {
  Release();
  createInfo_ = info;
  if (createInfo_.growthStep == 0) createInfo_.growthStep = 0x10000;
  // A negative initial size reads as a huge one and is refused.
  space_ = CreateMemorySpace(static_cast<uint32_t>(info.initialSize));
  created_ = true;
  return space_ ? S_OK : E_FAIL;
}

void TEDLHeap::Release() {
  TE_DLHEAP_GUARD;
  if (space_) {
    liveBlocks_ = 0;
    DestroyMemorySpace(space_);
    space_ = nullptr;
    created_ = false;
  }
}

void* TEDLHeap::Alloc(size_t size) {
  TE_DLHEAP_GUARD;
  return AllocUnlocked(size);
}

void TEDLHeap::Free(void* block) {
  TE_DLHEAP_GUARD;
  FreeUnlocked(block);
}

void* TEDLHeap::Realloc(void* block, size_t size) {
  TE_DLHEAP_GUARD;
  ++requestCount_;
  if (!space_) return nullptr;
  if (!block) {
    void* fresh = MemorySpaceMalloc(space_, size);
    if (fresh) ++liveBlocks_;
    return fresh;
  }
  return MemorySpaceRealloc(space_, block, size);
}

void* TEDLHeap::AllocAligned(size_t size, size_t alignment) {
  TE_DLHEAP_GUARD;
  ++requestCount_;
  if (alignment <= 8) return Alloc(size);
  if (!space_) return nullptr;
  void* block = MemorySpaceMemalign(space_, alignment, size);
  ++liveBlocks_;
  return block;
}

void* TEDLHeap::ReallocAligned(void* block, size_t size, size_t alignment) {
  TE_DLHEAP_GUARD;
  ++requestCount_;
  if (!block) return AllocAligned(size, alignment);
  if (!space_) return nullptr;
  const size_t usable = MemorySpaceUsableSize(space_, block);
  if (usable == 0) return nullptr;  // not a block of this heap
  if (usable == size) return block;
  void* fresh = AllocAligned(size, alignment);
  // On failure the old block stays valid, as with Realloc.
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, std::min(usable, size));
  FreeAligned(block);
  return fresh;
}

void TEDLHeap::FreeAligned(void* block) { Free(block); }

void TEDLHeap::CheckHeap() {
  TEHeapStatistics scratch;
  GetStatistics(&scratch);
}

size_t TEDLHeap::GetFootprint() {
  TE_DLHEAP_GUARD;
  return MemorySpaceFootprint(space_);
}

void TEDLHeap::Trim() {
  TE_DLHEAP_GUARD;
  if (space_) MemorySpaceTrim(space_);
}

void TEDLHeap::GetStatistics(TEHeapStatistics* out) {
  if (!out) return;
  TE_DLHEAP_GUARD;
  *out = TEHeapStatistics{};
  if (!space_) return;
  TEMemorySpaceStatistics stats;
  MemorySpaceGetStatistics(space_, &stats);
  out->peakFootprint = Clamp32(stats.peakFootprint);
  out->currentFootprint = Clamp32(stats.footprint);
  out->bytesInUse = Clamp32(stats.bytesInUse);
  out->reserved = 0;
}

size_t TEDLHeap::GetUsableSize(const void* block) {
  TE_DLHEAP_GUARD;
  return space_ ? MemorySpaceUsableSize(space_, block) : 0;
}

bool TEDLHeap::Validate() {
  TE_DLHEAP_GUARD;
  return space_ ? MemorySpaceValidate(space_) : true;
}

#undef TE_DLHEAP_GUARD

TEThreadSafeDLHeap::TEThreadSafeDLHeap() {
  threadSafe_ = true;
  plainDL_ = false;
}

// ---------------------------------------------------------------------------
// TEStackHeap
//
// The word before each block holds its size + 4. On 64-bit the blocks are kept
// 8-byte aligned: the word sits 4 bytes below an 8-byte boundary and the top
// advances by size + 4 rounded up to 8.

namespace {
constexpr size_t kStackWord = 4;
inline size_t StackStep(size_t size) { return (size + kStackWord + 7) & ~size_t(7); }
}  // namespace

TEStackHeap::TEStackHeap(TEHeap* parent) : parent_(parent) {
  TEHeapScope scope;
  BeginHeapScope(&scope, parent);
  start_ = static_cast<uint8_t*>(ThreadHeapAlloc(kBufferSize));
  EndHeapScope(&scope);
  if (start_) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start_) + kStackWord + 7) & ~uintptr_t(7);
    top_ = reinterpret_cast<uint8_t*>(first - kStackWord);
    end_ = start_ + kBufferSize;
  }
}

TEStackHeap::~TEStackHeap() {
  TEHeapScope scope;
  BeginHeapScope(&scope, parent_);
  ThreadHeapFree(start_);
  EndHeapScope(&scope);
}

void* TEStackHeap::Alloc(size_t size) {
  if (!start_ || size > kBufferSize) return nullptr;
  const size_t step = StackStep(size);
  if (step > static_cast<size_t>(end_ - top_)) return nullptr;
  const uint32_t word = static_cast<uint32_t>(size + kStackWord);
  std::memcpy(top_, &word, sizeof(word));
  void* block = top_ + kStackWord;
  top_ += step;
  return block;
}

void TEStackHeap::Free(void*) {}

void* TEStackHeap::Realloc(void* block, size_t size) {
  size_t oldSize = 0;
  if (block) {
    uint8_t* b = static_cast<uint8_t*>(block);
    // Anything that is not a block of this buffer is refused.
    if (!start_ || b < start_ + kStackWord || b >= top_) return nullptr;
    uint32_t word;
    std::memcpy(&word, b - kStackWord, sizeof(word));
    oldSize = word - kStackWord;
    if (oldSize > static_cast<size_t>(top_ - b)) return nullptr;
  }
  if (oldSize == size) return block;
  void* fresh = Alloc(size);
  if (fresh && block) std::memcpy(fresh, block, std::min(oldSize, size));
  return fresh;
}

void* TEStackHeap::AllocAligned(size_t, size_t) { return nullptr; }
void* TEStackHeap::ReallocAligned(void*, size_t, size_t) { return nullptr; }
void TEStackHeap::FreeAligned(void*) {}

// ---------------------------------------------------------------------------
// Commands and command buffers

uint32_t TECommand::GetNameHash() const { return Crc32OfString(0xFFFFFFFFu, GetName()); }

void TECommandBuffer::Init(uint32_t initialCapacity) {
  heap = GetThreadHeap();
  data = nullptr;
  used = 0;
  capacity = 0;
  Reserve(initialCapacity);
}

void TECommandBuffer::Reserve(uint32_t newCapacity) {
  // Never cut commands off: a smaller capacity than the used part is refused.
  if (newCapacity != 0 && newCapacity < used) return;
  TEHeapScope scope;
  BeginHeapScope(&scope, heap);
  void* grown = ThreadHeapRealloc(data, newCapacity);
  EndHeapScope(&scope);
  if (newCapacity == 0) {
    data = nullptr;
    used = 0;
    capacity = 0;
    return;
  }
  // On failure the old buffer and its capacity stay.
  if (!grown) return;
  data = static_cast<uint8_t*>(grown);
  capacity = newCapacity;
}

void TECommandBuffer::ExecuteAll() {
  if (used == 0) return;
  uint32_t offset = 0;
  while (offset < used) {
    TECommand* command = reinterpret_cast<TECommand*>(data + offset);
    const uint32_t size = command->GetSize();
    command->Execute();
    if (size == 0) break;  // a command that cannot name its size ends the walk
    offset += size;
  }
  used = 0;
}

void TECommandBuffer::Free() {
  TEHeapScope scope;
  BeginHeapScope(&scope, heap);
  ThreadHeapFree(data);
  EndHeapScope(&scope);
  data = nullptr;
  used = 0;
  capacity = 0;
}
