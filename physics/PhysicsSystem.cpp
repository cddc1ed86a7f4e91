/*
 * Owns the process-wide physics state: the SDK, the heap behind its allocator, two world slots,
 * and the lists of convex meshes and height fields. InitializePXC builds the SDK and the objects
 * that depend on it, CreateWorld fills a slot, and ShutdownPXC takes everything down with the
 * worlds first. A mesh leaves in two stages: its hold can be dropped at any time, and it is then
 * released by a purge that finds both slots empty, or goes with the SDK. Where both locks are
 * needed, systemLock is taken before meshLock.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZLayerHooks.h"
#include "physics/ObjCollision.h"
#include "physics/PhysicsDebugRender.h"
#include "physics/PhysicsMemory.h"
#include "physics/PhysicsWorld.h"
#include "physics/XWorld.h"
#include "platform/CallLog.h"

namespace {

// One registered mesh or height field. While `held` is true a purge leaves it alone; false only
// marks it for the next purge.
struct MeshEntry {
  void* object;
  bool held;
};

struct PhysicsSystemState {
  bool created = false;
  bool channelsMade = false;
  std::unique_ptr<plat::physics::Sdk> sdk;
  TXAllocator allocator;
  TEThreadSafeDLHeap* heap = nullptr;  // kept for the process
  std::mutex meshLock;
  std::vector<MeshEntry> convexMeshes;
  std::vector<MeshEntry> heightFields;
  TXWorld* worlds[2] = {nullptr, nullptr};
  std::unique_ptr<TXObjDataStore> objStore;
  std::unique_ptr<TXDebugRenderManager> debugRender;
  // Recursive because a world's Shutdown takes it again through SystemLock() while ReleaseWorld or
  // ShutdownPXC already holds it.
  std::recursive_mutex systemLock;
};

// Allocated once and not deleted, so the state and its locks stay usable while static objects are
// destroyed at exit.
PhysicsSystemState& System() {
  static PhysicsSystemState* state = new PhysicsSystemState;
  return *state;
}

void Register(std::vector<MeshEntry>& list, void* object) {
  if (!object) return;
  std::lock_guard<std::mutex> guard(System().meshLock);
  list.push_back({object, true});
}

// Only clears the flag, since a shape in a live world may still use the object. A pointer that was
// not registered changes nothing.
void ReleaseHold(std::vector<MeshEntry>& list, void* object) {
  std::lock_guard<std::mutex> guard(System().meshLock);
  for (MeshEntry& entry : list)
    if (entry.object == object) entry.held = false;
}

void ReleaseWorldsAndPurge(bool all) {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  if (all) {
    for (TXWorld*& world : s.worlds) {
      if (!world) continue;
      world->Shutdown();
      delete world;
      world = nullptr;
    }
  }
  // One remaining world is enough to stop the purge: its shapes may use meshes whose hold is
  // already gone.
  if (s.worlds[0] || s.worlds[1]) return;
  if (s.sdk) ReleaseUnheldMeshes(s.sdk.get());
  if (s.objStore) s.objStore->Empty();
}

}  // namespace

void PhysicsWarn(const char* format, ...) {
  // vsnprintf cuts a longer message to 511 characters plus the terminator.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  DebugChannelWrite(kPhysicsWarnChannel, text);
}

// A block has to go back the way it came: one from the heap must not reach std::free, nor one from
// malloc the heap.
void* TXAllocator::Allocate(size_t size) { return heap ? heap->Alloc(size) : std::malloc(size); }
void* TXAllocator::Reallocate(void* block, size_t size) {
  return heap ? heap->Realloc(block, size) : std::realloc(block, size);
}
void TXAllocator::Free(void* block) {
  if (heap) {
    heap->Free(block);
  } else {
    std::free(block);
  }
}

// The answer changes with `created`, so a block taken before InitializePXC must be freed through
// the allocator that supplied it, not through the result of a later call.
plat::physics::Allocator* GetPhysicsSdkAllocator() {
  static TXAllocator runtime;
  return System().created ? static_cast<plat::physics::Allocator*>(&System().allocator) : &runtime;
}

void RegisterConvexMesh(plat::physics::ConvexMesh* mesh) { Register(System().convexMeshes, mesh); }
void ReleaseConvexMeshHold(plat::physics::ConvexMesh* mesh) { ReleaseHold(System().convexMeshes, mesh); }
void RegisterHeightField(plat::physics::HeightField* field) { Register(System().heightFields, field); }
void ReleaseHeightFieldHold(plat::physics::HeightField* field) { ReleaseHold(System().heightFields, field); }

void ReleaseUnheldMeshes(plat::physics::Sdk* sdk) {
  PhysicsSystemState& s = System();
  std::lock_guard<std::mutex> guard(s.meshLock);
  auto purge = [&](std::vector<MeshEntry>& list, auto release) {
    // std::remove_if applies the predicate exactly once to each entry, so the release inside it is
    // not repeated. With A held, B unheld and C held, B is released and the list becomes A, C.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const MeshEntry& entry) {
                                if (entry.held) return false;
                                release(entry.object);
                                return true;
                              }),
               list.end());
  };
  purge(s.convexMeshes, [&](void* o) { sdk->ReleaseConvexMesh(static_cast<plat::physics::ConvexMesh*>(o)); });
  purge(s.heightFields, [&](void* o) { sdk->ReleaseHeightField(static_cast<plat::physics::HeightField*>(o)); });
}

int32_t GetRegisteredConvexMeshCount() {
  std::lock_guard<std::mutex> guard(System().meshLock);
  return static_cast<int32_t>(System().convexMeshes.size());
}

int32_t GetRegisteredHeightFieldCount() {
  std::lock_guard<std::mutex> guard(System().meshLock);
  return static_cast<int32_t>(System().heightFields.size());
}

namespace PXCSystem {

HRESULT InitializePXC(plat::physics::Backend backend) {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  // Done before the early returns, so the warning about a failed SDK has its channel; the flag
  // outlasts ShutdownPXC and keeps a second start from adding them again.
  if (!s.channelsMade) {
    AddDebugChannel(kPhysicsInfoChannel, true, kDebugNoFastSlot);
    AddDebugChannel(kPhysicsWarnChannel, true, kDebugNoFastSlot);
    s.channelsMade = true;
  }
  if (s.created) return E_FAIL;
  if (!s.heap) {
    s.heap = new TEThreadSafeDLHeap;
    TEHeapCreateInfo info;
    info.initialSize = 0x100000;
    s.heap->Create(info);
    s.heap->SetName("PXC PhysX");
  }
  // Must precede CreateSdk, which receives this allocator.
  s.allocator.heap = s.heap;
  s.sdk = plat::physics::CreateSdk(backend, &s.allocator);
  // `created` is still false here, so a failed attempt can be repeated, reusing the heap.
  if (!s.sdk) {
    PhysicsWarn("Failed to create the physics SDK\n");
    return E_FAIL;
  }
  DebugChannelWrite(kPhysicsInfoChannel, "Physics SDK created\n");
  s.created = true;
  s.sdk->SetParameter(8, 0.0f);
  s.sdk->SetParameter(73, 0.01f);
  s.sdk->SetParameter(1, 0.05f);
  s.debugRender = std::make_unique<TXDebugRenderManager>(s.sdk.get());
  s.objStore = std::make_unique<TXObjDataStore>();
  // The pack loader purges through this once it has unloaded what it no
  // longer wants.
  SetReleaseUnusedCollisionDataHook(&PurgeIfNoWorlds);
  plat::CallLogAdd("InitializePXC");
  return 0;
}

void ShutdownPXC() {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  // Worlds go first because their Shutdown still uses the SDK and the debug render manager. This
  // runs even when nothing was created, as CreateWorld does not require an SDK.
  ReleaseWorldsAndPurge(true);
  if (!s.created) return;
  SetReleaseUnusedCollisionDataHook(nullptr);
  s.objStore.reset();
  s.debugRender.reset();
  {
    std::lock_guard<std::mutex> meshGuard(s.meshLock);
    // Entries are dropped without release calls, and pointers to held meshes kept elsewhere are
    // invalid once the SDK is reset.
    s.convexMeshes.clear();
    s.heightFields.clear();
  }
  s.sdk.reset();  // takes what is still held with it
  s.created = false;
  plat::CallLogAdd("ShutdownPXC");
}

bool IsInitialized() { return System().created; }

plat::physics::Sdk* GetSdk() { return System().sdk.get(); }

// The new world keeps the heap of the thread that calls this, and needs Init before it can step.
TPXCWorld* CreateWorld() {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  for (TXWorld*& slot : s.worlds) {
    if (slot) continue;
    slot = new TXWorld;
    return slot;
  }
  return nullptr;
}

// A null pointer or a world from elsewhere matches no slot; the purge is still tried and 0
// returned.
HRESULT ReleaseWorld(TPXCWorld* world) {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  for (TXWorld*& slot : s.worlds) {
    if (!slot || slot != world) continue;
    slot->Shutdown();
    delete slot;
    slot = nullptr;
  }
  ReleaseWorldsAndPurge(false);
  return 0;
}

void PurgeIfNoWorlds() { ReleaseWorldsAndPurge(false); }

int32_t GetWorldCount() {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  return (s.worlds[0] ? 1 : 0) + (s.worlds[1] ? 1 : 0);
}

bool OwnsWorld(const TPXCWorld* world) {
  PhysicsSystemState& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.systemLock);
  // The null test matters: an empty slot would otherwise compare equal to a null argument.
  return world && (s.worlds[0] == world || s.worlds[1] == world);
}

std::recursive_mutex& SystemLock() { return System().systemLock; }

TXDebugRenderManager* GetDebugRenderManager() { return System().debugRender.get(); }

}  // namespace PXCSystem

TXObjDataStore* GetObjDataStore() { return System().objStore.get(); }
