/*
 * Supplies the out-of-line parts of the kit's byte buffer, the allocation of call contexts and
 * instances, and the pointer through which the program finds its kit. GetNetKit returns the kit
 * stored by SetNetKit, or else a default NetKit made on first use, whose methods report no session
 * and no simulation. Deleting an instance goes through that same lookup, so the kit in use drops
 * its record before the memory is freed. The instance count and the kit pointer are atomics shared
 * by all threads; the buffers carry no locking of their own.
 */
#include "platform/Network/NetworkKit.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {
std::atomic<int32_t> g_instances{0};
std::atomic<NetKit*> g_kit{nullptr};
}  // namespace

NetByteBuffer::NetByteBuffer(size_t capacity) { Reserve(capacity); }

NetByteBuffer::~NetByteBuffer() { std::free(data_); }

// The capacity only grows. From 1024 bytes, a request for 3000 doubles twice, to 2048 and then
// 4096.
bool NetByteBuffer::Grow(size_t count) {
  // A first allocation takes just what is asked (the constructor's capacity);
  // later ones double.
  size_t next = capacity_ > 0 ? capacity_ : (count > 0 ? count : kDefaultCapacity);
  while (next < count) {
    // Tested before the shift: doubling a value above half of SIZE_MAX would wrap to a small
    // number and the loop might not end.
    if (next > (SIZE_MAX >> 1)) return false;
    next <<= 1;
  }
  void* grown = std::realloc(data_, next);
  // A failed realloc leaves the old block allocated, so data_ and capacity_ stay as they were and
  // the content is kept.
  if (!grown) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = next;
  return true;
}

// AppendBytes comes here when the bytes do not fit or the pointer is null. Zero bytes succeed even
// with a null pointer; a null pointer with a count is refused.
bool NetByteBuffer::AppendGrowing(const void* bytes, size_t count) {
  if (count == 0) return true;
  // The subtraction keeps size_ + count from wrapping, which would make Reserve see a small number
  // and the copy run past the block.
  if (!bytes || count > SIZE_MAX - size_ || !Reserve(size_ + count)) return false;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

bool NetByteBuffer::Assign(const void* bytes, size_t count) {
  // Emptied first, so that a failed append leaves an empty buffer and not the old content.
  size_ = 0;
  return AppendBytes(bytes, count);
}

NetCallContext* CreateNetCallContext() { return new (std::nothrow) NetCallContext; }

void DeleteNetCallContext(NetCallContext* context) { delete context; }

NetKitInstance* CreateNetKitInstance() {
  NetKitInstance* instance = new (std::nothrow) NetKitInstance;
  if (instance) g_instances.fetch_add(1, std::memory_order_relaxed);
  return instance;
}

void DeleteNetKitInstance(NetKitInstance* instance) {
  if (!instance) return;
  // The kit finds its records by this pointer, so it must hear of the deletion while the instance
  // still exists.
  GetNetKit().ForgetInstance(instance);
  delete instance;
  g_instances.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GetNetKitInstanceCount() { return g_instances.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// The stand-in: no sessions, no simulation.

void NetKit::Service(NetKitInstance*) {}
int32_t NetKit::GetConnectionStatus(const NetKitInstance*) { return 0; }
bool NetKit::CreateSession(NetKitInstance*, const char*) { return false; }
bool NetKit::JoinSession(NetKitInstance*, const char*) { return false; }
bool NetKit::JoinSessionById(NetKitInstance*, uint32_t) { return false; }
int32_t NetKit::SearchSessions(NetKitInstance*, uint32_t*, int32_t, uint32_t) { return 0; }
bool NetKit::HasSession(const NetKitInstance*) { return false; }
int32_t NetKit::GetSessionState(const NetKitInstance*) { return kNetSessionNone; }
uint32_t NetKit::GetSessionNumber(const NetKitInstance*) { return 0; }
int64_t NetKit::GetSessionTimeMs(const NetKitInstance*) { return 0; }

NetSyncSim* NetKit::CreateSimulation(NetKitInstance*, int32_t) { return nullptr; }
NetSyncSim* NetKit::JoinSimulation(NetKitInstance*, int32_t, uint32_t) { return nullptr; }
int32_t NetKit::GetSimulationState(const NetSyncSim*) { return kSyncSimUninitialized; }
bool NetKit::InitializeSimulation(NetSyncSim*, NetCallContext*, int32_t, int32_t, int32_t) { return false; }
void NetKit::ConfigureSimulation(NetSyncSim*, const NetSyncSimSettings&) {}
void NetKit::StartSimulation(NetSyncSim*, int64_t) {}
int32_t NetKit::StepSimulation(NetSyncSim*, int64_t) { return kSyncSimStopped; }
void NetKit::StopSimulation(NetSyncSim*) {}
bool NetKit::TeardownSimulation(NetSyncSim*) { return true; }
int32_t NetKit::GetStepFrequency(const NetSyncSim*) { return 0; }
int32_t NetKit::GetInputDelayMs(const NetSyncSim*) { return 0; }
uint32_t NetKit::CreateSimulationLink(NetSyncSim*, int32_t, const char*) { return 0; }
void* NetKit::GetLinkedObject(NetSyncSim*, uint32_t, uint32_t) { return nullptr; }
void NetKit::ReleaseSimulationLink(NetSyncSim*, uint32_t) {}
int32_t NetKit::GetCallState(const NetCallContext*) { return kNetCallFailed; }
uint32_t NetKit::GetNextStepToSend(const NetSyncSim*) { return 0; }
bool NetKit::IsRecordingSteps(const NetSyncSim*) { return false; }
void NetKit::ForgetInstance(NetKitInstance*) {}
uint32_t NetKit::GetLocalStation(const NetKitInstance*) { return 0; }
uint32_t NetKit::GetHostStation(const NetKitInstance*) { return 0; }
bool NetKit::PublishObject(NetKitInstance*, NetDistributedObject*, const char*) { return false; }
bool NetKit::RefreshObject(NetDistributedObject*) { return false; }
void NetKit::DeleteObject(NetDistributedObject*) {}
bool NetKit::CallMethod(NetDistributedObject*, int32_t, const uint8_t*, size_t, NetCallContext* context) {
  // The kit takes over the context on every outcome, so it is freed here although the call is
  // refused.
  DeleteNetCallContext(context);
  return false;
}
void NetKit::DispatchObjects(NetKitInstance*) {}

NetKit& GetNetKit() {
  // Acquire pairs with the release in SetNetKit: a thread that sees the pointer also sees the kit
  // as it was built before it was installed.
  if (NetKit* kit = g_kit.load(std::memory_order_acquire)) return *kit;
  // Never destroyed: a network thread may still service the kit while the
  // process exits and static objects are torn down.
  static NetKit* const standIn = new NetKit;
  return *standIn;
}

void SetNetKit(NetKit* kit) { g_kit.store(kit, std::memory_order_release); }

}  // namespace plat
