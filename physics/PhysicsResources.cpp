/*
 * Carries cooked convex meshes with a model link from storage to the SDK. The bytes arrive by
 * SetCookedData or by reading the stream, wait in a thread-heap buffer, and are turned into meshes
 * and dropped when the link attaches. From then on the link holds the meshes until it is detached
 * or destroyed.
 */
#include "physics/PhysicsResources.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "physics/PhysicsMemory.h"

TPhysicsModelResourceLink::~TPhysicsModelResourceLink() {
  for (plat::physics::ConvexMesh* mesh : convexMeshes) ReleaseConvexMeshHold(mesh);
  convexMeshes.clear();
  ResizeCooked(0);
}

// The old contents are not kept. The size is set only once the allocation has succeeded, so a
// positive cookedSize_ means there is a buffer.
void TPhysicsModelResourceLink::ResizeCooked(int32_t size) {
  ThreadHeapFree(cooked_);
  cooked_ = nullptr;
  cookedSize_ = 0;
  if (size <= 0) return;
  cooked_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (cooked_) {
    std::memset(cooked_, 0, static_cast<size_t>(size));
    cookedSize_ = size;
  }
}

void TPhysicsModelResourceLink::SetCookedData(const void* bytes, int32_t size) {
  ResizeCooked(bytes ? size : 0);
  if (cooked_) std::memcpy(cooked_, bytes, static_cast<size_t>(cookedSize_));
}

void TPhysicsModelResourceLink::SerializeFields(TEStorageStream* stream) {
  TREModelLink::SerializeFields(stream);
  int32_t size = cookedSize_;
  stream->SerializeInt(size, 40);
  // Resizing must come before the bytes are read, as they go straight into the buffer. With an
  // unchanged size the present buffer is overwritten.
  if (stream->HasMode(kStorageModeRead) && size != cookedSize_) ResizeCooked(size);
  if (cookedSize_ > 0) stream->SerializeBytes(cooked_, cookedSize_, 41);
  stream->SerializeVector3(bounds.minimum_, 42);
  stream->SerializeVector3(bounds.maximum_, 43);
}

HRESULT TPhysicsModelResourceLink::Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  const HRESULT result = TREModelLink::Attach(owner, manager, library);
  if (cooked_ && cookedSize_ > 0) {
    LoadCookedConvexMeshes(cooked_, static_cast<size_t>(cookedSize_), &convexMeshes);
    // Dropping the bytes keeps a second attach from creating the same meshes again.
    ResizeCooked(0);
  }
  return result;
}

HRESULT TPhysicsModelResourceLink::Detach() {
  for (plat::physics::ConvexMesh* mesh : convexMeshes) ReleaseConvexMeshHold(mesh);
  // Emptying the list keeps the destructor from giving up the same holds twice.
  convexMeshes.clear();
  TREModelLink::Detach();
  return 0;
}

void RegisterPhysicsResourceClasses() {
  RegisterObjectClass<TPhysicsModelResourceLink>();
}
