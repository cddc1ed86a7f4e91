// The networking kit the network layer is written against, as far as it has
// been needed: the kit's growable byte buffer, its remote-call contexts and its
// instance. Everything lives in memory; nothing reaches a socket. Sessions,
// the lock-step simulation and distributed objects join as the network layer
// comes to use them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// A growable array of bytes (the kit's byte buffer). It starts with room for
// its capacity (1,024 bytes unless given) and doubles when full.
class NetByteBuffer {
 public:
  static constexpr size_t kDefaultCapacity = 1024;

  explicit NetByteBuffer(size_t capacity = kDefaultCapacity);
  ~NetByteBuffer();
  NetByteBuffer(const NetByteBuffer&) = delete;
  NetByteBuffer& operator=(const NetByteBuffer&) = delete;

  // False, nothing appended, when the buffer cannot grow.
  bool Append(uint8_t byte) {
    if (size_ == capacity_ && !Reserve(size_ + 1)) return false;
    data_[size_++] = byte;
    return true;
  }
  bool AppendBytes(const void* bytes, size_t count);
  // Replaces the content with a copy of the bytes; false (buffer emptied) when
  // there is no room for them.
  bool Assign(const void* bytes, size_t count);
  // Drops the last byte; nothing when empty.
  void RemoveLast() {
    if (size_ > 0) --size_;
  }
  void Clear() { size_ = 0; }
  // Sets the byte count, growing as needed (new bytes are not set); false,
  // nothing changed, when the buffer cannot grow.
  bool Resize(size_t count) {
    if (!Reserve(count)) return false;
    size_ = count;
    return true;
  }
  // Room for at least `count` bytes in all; false when it cannot be had.
  bool Reserve(size_t count) { return count <= capacity_ || Grow(count); }

  const uint8_t* Data() const { return data_; }
  uint8_t* Data() { return data_; }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  uint8_t Last() const { return size_ > 0 ? data_[size_ - 1] : 0; }

 private:
  bool Grow(size_t count);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Context of one remote call: the kit's option flags, its time-out and, for
// calls addressed to one station, that station. The meanings of the flag bits
// are the kit's.
struct NetCallContext {
  uint32_t flags = 0;
  uint32_t timeoutMs = 0;
  uint32_t station = 0;  // 0: not addressed to one station
};

// Contexts come from the kit's allocator and go back to it.
NetCallContext* CreateNetCallContext();
void DeleteNetCallContext(NetCallContext* context);

// The kit's instance: made when a station goes online, deleted when it goes
// offline. Only its station-connection time-out is kept so far.
struct NetKitInstance {
  uint32_t stationTimeoutMs = 0;
};

// Null when the kit cannot be brought up.
NetKitInstance* CreateNetKitInstance();
// Null is allowed.
void DeleteNetKitInstance(NetKitInstance* instance);
// Instances alive in this process.
int32_t GetNetKitInstanceCount();

}  // namespace plat
