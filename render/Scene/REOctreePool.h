// The node pool the loose octrees share (the render scene's light octree and
// the engine core's entity and image octrees): node records come in blocks of
// 1,024 from the thread heap, kept by block objects that the octree holds
// until it dies; free records sit in a list of plain pointers. A fresh block
// pushes its records in record order and the pool always hands out the last
// pointer of the list, so the first record taken from a new block is its last.
#pragma once
#include <cstddef>
#include <cstdint>

class TEList;
class TEObject;
class TEObjectList;

constexpr int32_t kOctreeNodesPerBuffer = 1024;

// The zeroed record memory of one pool block, freed with the block.
struct TREOctreeRecordBlock {
  TREOctreeRecordBlock() = default;
  TREOctreeRecordBlock(const TREOctreeRecordBlock&) = delete;
  TREOctreeRecordBlock& operator=(const TREOctreeRecordBlock&) = delete;
  ~TREOctreeRecordBlock();
  // Frees the old memory and allocates count x recordSize bytes; a size that
  // overflows counts as a failed allocation. False without memory.
  bool Allocate(int32_t count, size_t recordSize);

  void* records = nullptr;
  int32_t count = 0;
};

// Makes a block object with kOctreeNodesPerBuffer records and hands back its
// record memory; null without memory.
using TREOctreeBufferFactory = TEObject* (*)(void** records);

// The last record of the free list; when the list is empty a new block is
// made (and kept in `blocks`) and its records pushed first. Null when no
// block could be made.
void* TakeOctreeRecord(TEList& freeList, TEObjectList& blocks, TREOctreeBufferFactory createBuffer,
                       size_t recordSize);
