/*
 * Hands out fixed-size records carved from zeroed heap blocks. Taking a record only removes its
 * pointer from the free list; the memory stays with its block. Zeroing happens once, when the
 * block is allocated, so nothing here clears a record that is taken a second time.
 */
#include "render/Scene/REOctreePool.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"

TREOctreeRecordBlock::~TREOctreeRecordBlock() { ThreadHeapFree(records); }

bool TREOctreeRecordBlock::Allocate(int32_t n, size_t recordSize) {
  // The old memory goes first, so after a failed call the block is empty, not unchanged.
  ThreadHeapFree(records);
  records = nullptr;
  count = 0;
  if (n <= 0 || recordSize == 0 || static_cast<size_t>(n) > SIZE_MAX / recordSize) return false;
  const size_t bytes = recordSize * static_cast<size_t>(n);
  records = ThreadHeapAlloc(bytes);
  if (!records) return false;
  std::memset(records, 0, bytes);
  count = n;
  return true;
}

void* TakeOctreeRecord(TEList& freeList, TEObjectList& blocks, TREOctreeBufferFactory createBuffer,
                       size_t recordSize) {
  if (freeList.GetCount() == 0) {
    void* records = nullptr;
    TEObject* buffer = createBuffer(&records);
    if (!buffer) return nullptr;
    blocks.Add(buffer);
    // Drops the creating reference, which leaves the block to `blocks`.
    buffer->Release();
    auto* bytes = static_cast<unsigned char*>(records);
    for (int32_t i = 0; i < kOctreeNodesPerBuffer; ++i) freeList.Add(bytes + recordSize * static_cast<size_t>(i));
  }
  void* record = reinterpret_cast<void*>(freeList.GetAt(freeList.GetCount() - 1));
  freeList.Remove(record);
  return record;
}
