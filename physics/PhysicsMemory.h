// What the physics system gives the SDK and keeps for it: the allocator over
// the SDK's own heap, the memory streams meshes are cooked into and read
// from, cooking and loading, and the release lists that keep meshes and
// height fields alive until no world exists.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Physics/Physics.h"

class TEHeap;

// All the SDK's memory; a null heap means the C runtime's.
class TXAllocator final : public plat::physics::Allocator {
 public:
  void* Allocate(size_t size) override;
  void* Reallocate(void* block, size_t size) override;
  void Free(void* block) override;
  TEHeap* heap = nullptr;
};

// The allocator the memory streams use (the system's, or the C runtime's
// before InitializePXC).
plat::physics::Allocator* GetPhysicsSdkAllocator();

// A stream cooked meshes are written into; grows to the size needed plus
// 4,096 bytes.
class TXMemoryWriteBuffer final : public plat::physics::WriteStream {
 public:
  static constexpr uint32_t kGrowth = 4096;
  TXMemoryWriteBuffer() = default;
  ~TXMemoryWriteBuffer() override;
  TXMemoryWriteBuffer(const TXMemoryWriteBuffer&) = delete;
  TXMemoryWriteBuffer& operator=(const TXMemoryWriteBuffer&) = delete;

  TXMemoryWriteBuffer& StoreByte(uint8_t value);
  TXMemoryWriteBuffer& StoreWord(uint16_t value);
  TXMemoryWriteBuffer& StoreDword(uint32_t value);
  TXMemoryWriteBuffer& StoreFloat(float value);
  TXMemoryWriteBuffer& StoreDouble(double value);
  void StoreBuffer(const void* data, uint32_t size) override;

  uint32_t currentSize = 0;
  uint32_t maxSize = 0;
  uint8_t* data = nullptr;
};

// A stream over memory the caller owns, bounded by its size: reads past the
// end answer false (the multi-byte reads 0) and copy nothing.
class TXMemoryReadBuffer final : public plat::physics::ReadStream {
 public:
  TXMemoryReadBuffer(const void* memory, size_t size)
      : cursor_(static_cast<const uint8_t*>(memory)), end_(cursor_ + size) {}

  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadDword();
  float ReadFloat();
  double ReadDouble();
  bool ReadBuffer(void* out, uint32_t size) override;
  // False once a read ran past the end.
  bool IsGood() const { return good_; }
  size_t GetRemaining() const { return static_cast<size_t>(end_ - cursor_); }

 private:
  const uint8_t* cursor_;
  const uint8_t* end_;
  bool good_ = true;
};

// Cooks the points' hull into a mesh, registered held; null when cooking or
// creation fails (logged).
plat::physics::ConvexMesh* CookConvexMesh(const std::vector<plat::physics::Vec3>& points);
// A 16-bit count, then that many cooked meshes, from a block of `size`
// bytes. Created meshes are registered held and appended to `out`; a mesh the
// SDK refuses is skipped; a count or mesh running past the block ends the
// load with what was read (logged). The number appended.
int32_t LoadCookedConvexMeshes(const void* memory, size_t size, std::vector<plat::physics::ConvexMesh*>* out);

// The release lists.
void RegisterConvexMesh(plat::physics::ConvexMesh* mesh);
void ReleaseConvexMeshHold(plat::physics::ConvexMesh* mesh);
void RegisterHeightField(plat::physics::HeightField* field);
void ReleaseHeightFieldHold(plat::physics::HeightField* field);
// Releases every unheld mesh and height field.
void ReleaseUnheldMeshes(plat::physics::Sdk* sdk);
// Entries of the lists (tests and the start-up check).
int32_t GetRegisteredConvexMeshCount();
int32_t GetRegisteredHeightFieldCount();
