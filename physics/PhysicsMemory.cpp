/*
 * Moves convex meshes between memory and the SDK in cooked form. Cooking writes into a growing
 * buffer, and a bounded reader over that same buffer then feeds mesh creation; loading runs the
 * reader over a caller's block that holds a count and several meshes. Created meshes are
 * registered before the caller gets them. The reader remembers that it ran short, so one test
 * after several reads is enough.
 */
#include "physics/PhysicsMemory.h"

#include <cstring>

#include "physics/PhysicsWorld.h"
#include "physics/XWorld.h"

TXMemoryWriteBuffer::~TXMemoryWriteBuffer() {
  if (data) GetPhysicsSdkAllocator()->Free(data);
}

TXMemoryWriteBuffer& TXMemoryWriteBuffer::StoreByte(uint8_t value) {
  StoreBuffer(&value, 1);
  return *this;
}
// The bytes go in as they lie in memory, so the stream has the machine's own byte order and no
// padding between values. ReadWord undoes it the same way.
TXMemoryWriteBuffer& TXMemoryWriteBuffer::StoreWord(uint16_t value) {
  StoreBuffer(&value, 2);
  return *this;
}
TXMemoryWriteBuffer& TXMemoryWriteBuffer::StoreDword(uint32_t value) {
  StoreBuffer(&value, 4);
  return *this;
}
TXMemoryWriteBuffer& TXMemoryWriteBuffer::StoreFloat(float value) {
  StoreBuffer(&value, 4);
  return *this;
}
TXMemoryWriteBuffer& TXMemoryWriteBuffer::StoreDouble(double value) {
  StoreBuffer(&value, 8);
  return *this;
}

void TXMemoryWriteBuffer::StoreBuffer(const void* source, uint32_t size) {
  if (size == 0) return;
  // The spare bytes spare small stores a reallocation each: an empty buffer given 2 bytes grows to
  // 4,098, and the next 4,096 bytes fit exactly.
  if (currentSize + size > maxSize) {
    plat::physics::Allocator* allocator = GetPhysicsSdkAllocator();
    const uint32_t grown = currentSize + size + kGrowth;
    auto* fresh = static_cast<uint8_t*>(allocator->Allocate(grown));
    if (!fresh) return;
    if (data) {
      std::memcpy(fresh, data, currentSize);
      allocator->Free(data);
    }
    data = fresh;
    maxSize = grown;
  }
  std::memcpy(data + currentSize, source, size);
  currentSize += size;
}

bool TXMemoryReadBuffer::ReadBuffer(void* out, uint32_t size) {
  // The test comes before the copy, so a short read leaves both the cursor and `out` as they were.
  // A later read that fits does not set good_ back to true.
  if (GetRemaining() < size) {
    good_ = false;
    return false;
  }
  if (size) std::memcpy(out, cursor_, size);
  cursor_ += size;
  return true;
}

uint8_t TXMemoryReadBuffer::ReadByte() {
  uint8_t value = 0;
  return ReadBuffer(&value, 1) ? value : 0;
}
uint16_t TXMemoryReadBuffer::ReadWord() {
  uint16_t value = 0;
  return ReadBuffer(&value, 2) ? value : 0;
}
uint32_t TXMemoryReadBuffer::ReadDword() {
  uint32_t value = 0;
  return ReadBuffer(&value, 4) ? value : 0;
}
float TXMemoryReadBuffer::ReadFloat() {
  float value = 0.0f;
  return ReadBuffer(&value, 4) ? value : 0.0f;
}
double TXMemoryReadBuffer::ReadDouble() {
  double value = 0.0;
  return ReadBuffer(&value, 8) ? value : 0.0;
}

plat::physics::ConvexMesh* CookConvexMesh(const std::vector<plat::physics::Vec3>& points) {
  plat::physics::Sdk* sdk = PXCSystem::GetSdk();
  if (!sdk) return nullptr;
  TXMemoryWriteBuffer cooked;
  if (!sdk->CookConvexMesh(points, cooked)) {
    PhysicsWarn("Failed to cook convex mesh!\n");
    return nullptr;
  }
  // The reader only borrows the buffer, which is freed on return, so the mesh has to be created
  // within this function.
  TXMemoryReadBuffer reader(cooked.data, cooked.currentSize);
  plat::physics::ConvexMesh* mesh = sdk->CreateConvexMesh(reader);
  if (mesh) {
    RegisterConvexMesh(mesh);
  } else {
    PhysicsWarn("Couldn't make mesh from cooked mesh data!\n");
  }
  return mesh;
}

int32_t LoadCookedConvexMeshes(const void* memory, size_t size, std::vector<plat::physics::ConvexMesh*>* out) {
  plat::physics::Sdk* sdk = PXCSystem::GetSdk();
  if (!sdk || !memory || !out) return 0;
  TXMemoryReadBuffer reader(memory, size);
  const uint16_t count = reader.ReadWord();
  int32_t made = 0;
  // A block of fewer than 2 bytes reads as a count of 0 with a bad reader: the loop is skipped and
  // the warning below reports 0 meshes.
  for (uint16_t i = 0; i < count && reader.IsGood(); ++i) {
    plat::physics::ConvexMesh* mesh = sdk->CreateConvexMesh(reader);
    if (!mesh) {
      PhysicsWarn("Couldn't make mesh from cooked mesh data!\n");
      continue;
    }
    RegisterConvexMesh(mesh);
    out->push_back(mesh);
    ++made;
  }
  if (!reader.IsGood()) PhysicsWarn("Cooked meshes end early: %d of the meshes read\n", made);
  return made;
}
