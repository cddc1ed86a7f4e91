/*
 * Implements the byte buffer's growth and copying, and creates and deletes call contexts and
 * instances without throwing, keeping a process-wide count of the instances alive.
 */
#include "platform/NetworkKit.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {
std::atomic<int32_t> g_instances{0};
}  // namespace

NetByteBuffer::NetByteBuffer(size_t capacity) { Reserve(capacity); }

NetByteBuffer::~NetByteBuffer() { std::free(data_); }

// Doubles until the count fits: from 1,024 bytes, a need of 3,000 gives 2,048, then 4,096. An
// empty buffer starts at 1,024 even when less is asked for. If realloc fails, the old block and
// its content stay in place.
bool NetByteBuffer::Grow(size_t count) {
  size_t next = capacity_ > 0 ? capacity_ : kDefaultCapacity;
  while (next < count) {
    if (next > (SIZE_MAX >> 1)) return false;
    next <<= 1;
  }
  void* grown = std::realloc(data_, next);
  if (!grown) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = next;
  return true;
}

bool NetByteBuffer::AppendBytes(const void* bytes, size_t count) {
  if (count == 0) return true;
  if (!bytes || count > SIZE_MAX - size_ || !Reserve(size_ + count)) return false;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

bool NetByteBuffer::Assign(const void* bytes, size_t count) {
  size_ = 0;
  return AppendBytes(bytes, count);
}

NetCallContext* CreateNetCallContext() { return new (std::nothrow) NetCallContext; }

void DeleteNetCallContext(NetCallContext* context) { delete context; }

NetKitInstance* CreateNetKitInstance() {
  NetKitInstance* instance = new (std::nothrow) NetKitInstance;
  // Relaxed order is enough, since the counter guards no other data.
  if (instance) g_instances.fetch_add(1, std::memory_order_relaxed);
  return instance;
}

void DeleteNetKitInstance(NetKitInstance* instance) {
  if (!instance) return;
  delete instance;
  g_instances.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GetNetKitInstanceCount() { return g_instances.load(std::memory_order_relaxed); }

}  // namespace plat
