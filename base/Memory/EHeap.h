// Heaps and per-thread allocation.
//
// Every base-library allocation goes to the calling thread's current heap, held
// in one thread-local slot, or to the C runtime heap when the thread has none.
// Each block allocated through ThreadHeapAlloc/ThreadHeapRealloc records the
// heap that gave it, and ThreadHeapFree/ThreadHeapRealloc return it there
// whatever heap is current, so freeing can never corrupt another heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/Memory/EMemorySpace.h"
#include "base/System/ETypes.h"

// ---------------------------------------------------------------------------
// Heap interface.
class TEHeap {
 public:
  TEHeap();
  virtual ~TEHeap();
  TEHeap(const TEHeap&) = delete;
  TEHeap& operator=(const TEHeap&) = delete;

  virtual void* Alloc(size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void* AllocAligned(size_t size, size_t alignment) = 0;
  virtual void* ReallocAligned(void* block, size_t size, size_t alignment) = 0;
  virtual void FreeAligned(void* block) = 0;
  virtual void CheckHeap() {}
  virtual size_t GetFootprint() { return 0; }  // bytes held from the system
  virtual void Trim() {}
  virtual bool HasStatistics() { return false; }

  // Copies the name, keeping at most 39 characters.
  void SetName(const char* text);
  const char* GetName() const { return name_; }
  int32_t GetRequestCount() const { return requestCount_; }

 protected:
  char name_[40];
  int32_t requestCount_ = 0;
  // Set while the heap is a TEDLHeap taking no lock whose Alloc and Free are
  // TEDLHeap's own: the thread entry points then call them without the
  // virtual dispatch. A subclass that overrides either clears it.
  bool plainDL_ = false;

  friend void* ThreadHeapAlloc(size_t size);
  friend void ThreadHeapFree(void* block);
};

struct TEHeapCreateInfo {
  int32_t initialSize = 0;
  int32_t maximumSize = 0;  // recorded, not enforced
  int32_t growthStep = 0;   // recorded, not enforced; 0 is recorded as 0x10000
};

struct TEHeapStatistics {
  uint32_t peakFootprint = 0;
  uint32_t currentFootprint = 0;
  uint32_t bytesInUse = 0;
  uint32_t reserved = 0;
};

// Doug Lea style heap over a private memory space of virtual-memory segments.
class TEDLHeap : public TEHeap {
 public:
  TEDLHeap();
  ~TEDLHeap() override;

  HRESULT Create(const TEHeapCreateInfo& info);
  HRESULT CreateDefault() { return Create(TEHeapCreateInfo{}); }
  void Release();

  void* Alloc(size_t size) override;
  void Free(void* block) override;
  void* Realloc(void* block, size_t size) override;
  void* AllocAligned(size_t size, size_t alignment) override;
  void* ReallocAligned(void* block, size_t size, size_t alignment) override;
  void FreeAligned(void* block) override;
  void CheckHeap() override;
  size_t GetFootprint() override;
  void Trim() override;
  bool HasStatistics() override { return true; }
  virtual void GetStatistics(TEHeapStatistics* out);

  // Alloc and Free without the lock: the bodies of the two operations.
  void* AllocUnlocked(size_t size) {
    ++requestCount_;
    if (!space_) return nullptr;
    void* block = MemorySpaceMalloc(space_, size);
    if (size != 0) ++liveBlocks_;
    return block;
  }
  void FreeUnlocked(void* block) {
    if (!space_ || !block) return;
    MemorySpaceFree(space_, block);
    --liveBlocks_;
  }
  // FreeUnlocked of a block the caller knows to be this heap's (the thread
  // entry points, whose block header names the heap): no block walk.
  void FreeHeldUnlocked(void* block) {
    if (!space_ || !block) return;
    MemorySpaceFreeHeld(space_, block);
    --liveBlocks_;
  }

  // Bytes the caller may use in a live block of this heap; 0 for anything else.
  size_t GetUsableSize(const void* block);
  // Checks every invariant of the memory space (diagnostics); true without one.
  bool Validate();

  bool IsCreated() const { return created_; }
  int32_t GetLiveBlockCount() const { return liveBlocks_; }
  const TEHeapCreateInfo& GetCreateInfo() const { return createInfo_; }

 protected:
  TEHeapCreateInfo createInfo_;
  TEMemorySpace* space_ = nullptr;
  int32_t liveBlocks_ = 0;
  bool created_ = false;
  bool threadSafe_ = false;
  struct Lock;
  Lock* lock_;  // owned; opaque so that this header stays light

  // The thread entry points take small blocks off, and put them onto, the
  // quick lists inline and count them here themselves.
  friend void* ThreadHeapAlloc(size_t size);
  friend void ThreadHeapFree(void* block);
};

// A DL heap whose every operation runs under its own re-entrant lock.
class TEThreadSafeDLHeap : public TEDLHeap {
 public:
  TEThreadSafeDLHeap();
};

// Bump allocator over one 1,024,000-byte buffer taken from a parent heap.
class TEStackHeap : public TEHeap {
 public:
  static constexpr size_t kBufferSize = 1024000;
  explicit TEStackHeap(TEHeap* parent);
  ~TEStackHeap() override;

  void* Alloc(size_t size) override;
  void Free(void* block) override;
  void* Realloc(void* block, size_t size) override;
  void* AllocAligned(size_t size, size_t alignment) override;
  void* ReallocAligned(void* block, size_t size, size_t alignment) override;
  void FreeAligned(void* block) override;

 private:
  TEHeap* parent_;
  uint8_t* start_ = nullptr;
  uint8_t* top_ = nullptr;
  uint8_t* end_ = nullptr;
};

// ---------------------------------------------------------------------------
// Per-thread allocation.

// Allocates / frees the thread-local slot of the current heap (base-library
// start-up and shut-down). While the slot is unallocated every allocation goes
// to the C runtime and the heap setters are no-ops.
bool AllocThreadHeapSlot();
void FreeThreadHeapSlot();
bool IsThreadHeapSlotAllocated();

void* ThreadHeapAlloc(size_t size);
void ThreadHeapFree(void* block);
// size 0 frees the block and returns null; a null block allocates; on failure
// returns null and the old block stays valid.
void* ThreadHeapRealloc(void* block, size_t size);
// The heap that gave a block of ThreadHeapAlloc (null: the C runtime).
TEHeap* ThreadHeapOwner(const void* block);

TEHeap* GetThreadHeap();
void SetThreadHeap(TEHeap* heap);

// Switches the thread's current heap around a piece of work.
struct TEHeapScope {
  TEHeap* previous = nullptr;
};
void BeginHeapScope(TEHeapScope* scope, TEHeap* heap);
void EndHeapScope(TEHeapScope* scope);

// RAII form of a heap scope.
class TEHeapScopeGuard {
 public:
  explicit TEHeapScopeGuard(TEHeap* heap) { BeginHeapScope(&scope_, heap); }
  ~TEHeapScopeGuard() { EndHeapScope(&scope_); }
  TEHeapScopeGuard(const TEHeapScopeGuard&) = delete;
  TEHeapScopeGuard& operator=(const TEHeapScopeGuard&) = delete;

 private:
  TEHeapScope scope_;
};

// ---------------------------------------------------------------------------
// Command buffers: commands placed back to back, executed in order.
class TECommand {
 public:
  virtual uint32_t GetSize() const = 0;
  virtual void Execute() = 0;
  virtual const char* GetName() const = 0;
  virtual uint32_t GetNameHash() const;  // CRC-32 of GetName()

 protected:
  ~TECommand() = default;  // commands are never destroyed one by one
};

struct TECommandBuffer {
  TEHeap* heap = nullptr;
  uint8_t* data = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;

  void Init(uint32_t initialCapacity);
  void Reserve(uint32_t newCapacity);
  // Constructs a command in place at the end, growing the buffer by doubling.
  // Returns null, appending nothing, when the buffer could not grow.
  template <class T, class... Args>
  T* Append(Args&&... args) {
    const uint32_t size = static_cast<uint32_t>(sizeof(T));
    if (used + size > capacity) {
      Reserve(used + size > 2 * capacity ? used + size : 2 * capacity);
      if (used + size > capacity) return nullptr;
    }
    T* command = new (data + used) T(static_cast<Args&&>(args)...);
    used += size;
    return command;
  }
  void ExecuteAll();
  void Free();
};
