/*
 * Reads and writes little-endian byte streams, and keeps one process-wide registry of network
 * classes, pending declarations and the product name and hook. A stream remembers failure, so a
 * caller can run a series of reads and check once at the end. Declarations queue up until a
 * NetProductFacade is constructed, which may run the hook and then declares what is queued,
 * filling the class table that lookups and CreateNetObject use. One non-recursive mutex guards the
 * registry, so hooks, declarations and factories are called after it is released.
 */
#include "platform/NetworkKitObjects.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NetworkKit.h"

namespace plat {

// ---------------------------------------------------------------------------
// Byte stream.

NetByteStream::NetByteStream(NetByteBuffer* target) : target_(target) {}

// A null pointer counts as zero bytes, so a non-empty read fails instead of touching it.
NetByteStream::NetByteStream(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(bytes ? count : 0) {}

bool NetByteStream::WriteBytes(const void* bytes, size_t count) {
  if (!target_ || !target_->AppendBytes(bytes, count)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool NetByteStream::WriteU16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return WriteBytes(bytes, 2);
}

bool NetByteStream::WriteU32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return WriteBytes(bytes, 4);
}

bool NetByteStream::WriteBuffer(const NetByteBuffer& buffer) {
  // The length prefix has 16 bits. A buffer above 65535 bytes is refused before anything is
  // written, so no truncated length reaches the target.
  if (buffer.Size() > 0xFFFF) {
    failed_ = true;
    return false;
  }
  return WriteU16(static_cast<uint16_t>(buffer.Size())) && WriteBytes(buffer.Data(), buffer.Size());
}

bool NetByteStream::ReadBytes(void* destination, size_t count) {
  // position_ stays at or below count_, so this subtraction cannot wrap, while position_ + count
  // could for a huge count.
  if (count > count_ - position_) {
    // A short read yields zeros and jumps to the end: ReadU16 with one byte left returns 0, and
    // later non-empty reads fail too.
    std::memset(destination, 0, count);
    position_ = count_;
    failed_ = true;
    return false;
  }
  if (count > 0) std::memcpy(destination, bytes_ + position_, count);
  position_ += count;
  return true;
}

uint8_t NetByteStream::ReadU8() {
  uint8_t value = 0;
  ReadBytes(&value, 1);
  return value;
}

uint16_t NetByteStream::ReadU16() {
  uint8_t b[2];
  ReadBytes(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t NetByteStream::ReadU32() {
  uint8_t b[4];
  ReadBytes(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

// Returns a pointer into the stream's own bytes, valid only as long as they are. From the bytes 02
// 00 AA BB it sets count to 2 and points at AA. An empty buffer gives a non-null view with count
// 0; null means failure.
const uint8_t* NetByteStream::ReadBufferView(size_t* count) {
  *count = 0;
  const uint16_t size = ReadU16();
  if (failed_ || size > BytesLeft()) {
    position_ = count_;
    failed_ = true;
    return nullptr;
  }
  const uint8_t* view = bytes_ + position_;
  position_ += size;
  *count = size;
  return view;
}

bool NetByteStream::ReadBuffer(NetByteBuffer* buffer) {
  buffer->Clear();
  const uint16_t count = ReadU16();
  if (failed_ || count > BytesLeft()) {
    position_ = count_;
    failed_ = true;
    return false;
  }
  if (!buffer->Assign(bytes_ + position_, count)) {
    failed_ = true;
    return false;
  }
  position_ += count;
  return true;
}

// ---------------------------------------------------------------------------
// Class table, declarations and the product.

namespace {

struct Registry {
  std::mutex mutex;
  uint32_t counter = 0;
  std::vector<NetClassInfo> classes;
  std::vector<NetDeclarations*> declarations;
  size_t declared = 0;  // declarations whose classes are declared
  std::string productName;
  NetProductHook hook = nullptr;
  int32_t hookRuns = 0;
};

// Built on first use, so registrations made by static initializers of other source files find it
// ready.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// The kit's extensions declare no class the program sees.
class EmptyDeclarations : public NetDeclarations {
 public:
  void DeclareClasses() override {}
};

}  // namespace

uint32_t GetNetClassCounter() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.counter;
}

void SetNetClassCounter(uint32_t counter) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.counter = counter;
}

bool RegisterNetClass(const NetClassInfo& info) {
  if (info.number == 0 || !info.name) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetClassInfo& existing : r.classes) {
    // Matching either number or name replaces the first such entry whole, including a factory set
    // earlier through SetNetClassFactory.
    if (existing.number == info.number || std::strcmp(existing.name, info.name) == 0) {
      existing = info;
      return true;
    }
  }
  r.classes.push_back(info);
  return true;
}

bool FindNetClass(uint32_t number, NetClassInfo* out) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const NetClassInfo& info : r.classes) {
    if (info.number == number) {
      *out = info;
      return true;
    }
  }
  return false;
}

bool FindNetClassByName(const char* name, NetClassInfo* out) {
  if (!name) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const NetClassInfo& info : r.classes) {
    if (std::strcmp(info.name, name) == 0) {
      *out = info;
      return true;
    }
  }
  return false;
}

bool SetNetClassFactory(const char* name, NetObjectFactory factory) {
  if (!name) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetClassInfo& info : r.classes) {
    if (std::strcmp(info.name, name) == 0) {
      info.factory = factory;
      return true;
    }
  }
  return false;
}

void* CreateNetObject(uint32_t number) {
  // The factory is picked under the lock but run after it, so it may use the class table itself.
  // An unknown number or a class with no factory gives null.
  NetObjectFactory factory = nullptr;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const NetClassInfo& info : r.classes)
      if (info.number == number) factory = info.factory;
  }
  return factory ? factory() : nullptr;
}

bool RegisterNetDeclarations(NetDeclarations* declarations) {
  if (!declarations) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetDeclarations* d : r.declarations)
    if (d == declarations) return false;
  r.declarations.push_back(declarations);
  return true;
}

bool IsNetDeclarationsRegistered(const NetDeclarations* declarations) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetDeclarations* d : r.declarations)
    if (d == declarations) return true;
  return false;
}

void DeclareNetClasses() {
  Registry& r = GetRegistry();
  for (;;) {
    NetDeclarations* next = nullptr;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      if (r.declared >= r.declarations.size()) return;
      // The index advances before the call, so a declaration runs once even if DeclareClasses
      // re-enters this function. The size is read again each round, which picks up declarations
      // registered meanwhile.
      next = r.declarations[r.declared++];
    }
    // Declaring registers classes, which takes the lock itself.
    next->DeclareClasses();
  }
}

NetDeclarations* GetNetContainerDeclarations() {
  // A separate object from the one below: RegisterNetDeclarations tells declarations apart by
  // address, so both can be registered.
  static EmptyDeclarations declarations;
  return &declarations;
}

NetDeclarations* GetNetSyncSimDeclarations() {
  static EmptyDeclarations declarations;
  return &declarations;
}

void SetNetProductName(const char* name) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.productName = name ? name : "";
}

const char* GetNetProductName() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.productName.c_str();
}

void SetNetProductHook(NetProductHook hook) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.hook = hook;
}

int32_t GetNetProductHookRuns() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.hookRuns;
}

NetProductFacade::NetProductFacade() {
  NetProductHook hook = nullptr;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The run is counted before the hook is called, so a hook that constructs another facade does
    // not recurse. With no hook set the count stays 0, and a hook set later still runs at the next
    // facade.
    if (r.hookRuns == 0 && r.hook) {
      hook = r.hook;
      r.hookRuns = 1;
    }
  }
  if (hook) hook();
  DeclareNetClasses();
}

}  // namespace plat
