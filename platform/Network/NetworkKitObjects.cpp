/*
 * Encodes length-prefixed buffers on the byte stream and keeps the process-wide registry of
 * classes, declarations and product settings. Declarations are queued first; constructing a
 * product facade runs the hook once and then lets each queued declaration register its classes.
 * Objects are afterwards made by class number through the factory stored with the class. One mutex
 * guards the registry and is not recursive, so hooks, factories and declarations are called with
 * it released.
 */
#include "platform/Network/NetworkKitObjects.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Network/NetworkKit.h"

namespace plat {

// ---------------------------------------------------------------------------
// Byte stream.

bool NetByteStream::WriteBuffer(const NetByteBuffer& buffer) {
  // The count must fit its 16-bit prefix: 65,536 would be cut to 0 and the reader would take the
  // bytes as the next values.
  if (buffer.Size() > 0xFFFF) {
    failed_ = true;
    return false;
  }
  return WriteU16(static_cast<uint16_t>(buffer.Size())) && WriteBytes(buffer.Data(), buffer.Size());
}

// Nothing is delivered in part: a ReadU32 with 3 bytes left returns 0 and uses up those 3, so
// later reads of one byte or more fail too.
bool NetByteStream::ReadPastTheEnd(void* destination, size_t count) {
  std::memset(destination, 0, count);
  position_ = count_;
  failed_ = true;
  return false;
}

bool NetByteStream::ReadBuffer(NetByteBuffer* buffer) {
  buffer->Clear();
  const uint16_t count = ReadU16();
  // A failed count read yields 0, which would pass the size test as an empty buffer, so the
  // failure flag is tested as well.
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

struct NetworkKitObjectsRegistry {
  std::mutex mutex;
  uint32_t counter = 0;
  std::vector<NetClassInfo> classes;
  std::vector<NetDeclarations*> declarations;
  size_t declared = 0;  // declarations whose classes are declared
  std::string productName;
  NetProductHook hook = nullptr;
  int32_t hookRuns = 0;
};

NetworkKitObjectsRegistry& GetRegistry() {
  // Built on first use, so code running during static initialisation can already register here.
  static NetworkKitObjectsRegistry registry;
  return registry;
}

// The kit's extensions declare no class the program sees.
class EmptyDeclarations : public NetDeclarations {
 public:
  void DeclareClasses() override {}
};

}  // namespace

uint32_t GetNetClassCounter() {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.counter;
}

void SetNetClassCounter(uint32_t counter) {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.counter = counter;
}

// An entry with the same number or the same name is overwritten whole, including a factory
// installed earlier. The name pointer is stored, not its text, so the string must outlive the
// table.
bool RegisterNetClass(const NetClassInfo& info) {
  if (info.number == 0 || !info.name) return false;
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetClassInfo& existing : r.classes) {
    if (existing.number == info.number || std::strcmp(existing.name, info.name) == 0) {
      existing = info;
      return true;
    }
  }
  r.classes.push_back(info);
  return true;
}

bool FindNetClass(uint32_t number, NetClassInfo* out) {
  NetworkKitObjectsRegistry& r = GetRegistry();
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
  NetworkKitObjectsRegistry& r = GetRegistry();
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
  NetworkKitObjectsRegistry& r = GetRegistry();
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
  NetObjectFactory factory = nullptr;
  {
    NetworkKitObjectsRegistry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const NetClassInfo& info : r.classes)
      if (info.number == number) factory = info.factory;
  }
  // Called after the lock is released, so a factory may itself use the registry.
  return factory ? factory() : nullptr;
}

bool RegisterNetDeclarations(NetDeclarations* declarations) {
  if (!declarations) return false;
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetDeclarations* d : r.declarations)
    if (d == declarations) return false;
  // The list keeps the pointer itself, so the object must stay alive until DeclareNetClasses has
  // called it.
  r.declarations.push_back(declarations);
  return true;
}

bool IsNetDeclarationsRegistered(const NetDeclarations* declarations) {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (NetDeclarations* d : r.declarations)
    if (d == declarations) return true;
  return false;
}

void DeclareNetClasses() {
  NetworkKitObjectsRegistry& r = GetRegistry();
  for (;;) {
    NetDeclarations* next = nullptr;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      if (r.declared >= r.declarations.size()) return;
      // The index moves on before the call, so a nested DeclareNetClasses does not run the same
      // entry again. The size is read anew each round: if the first of two entries registers a
      // third, this call runs it too.
      next = r.declarations[r.declared++];
    }
    // Declaring registers classes, which takes the lock itself.
    next->DeclareClasses();
  }
}

NetDeclarations* GetNetContainerDeclarations() {
  static EmptyDeclarations declarations;
  return &declarations;
}

NetDeclarations* GetNetSyncSimDeclarations() {
  static EmptyDeclarations declarations;
  return &declarations;
}

void SetNetProductName(const char* name) {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.productName = name ? name : "";
}

const char* GetNetProductName() {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.productName.c_str();
}

void SetNetProductHook(NetProductHook hook) {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.hook = hook;
}

int32_t GetNetProductHookRuns() {
  NetworkKitObjectsRegistry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.hookRuns;
}

NetProductFacade::NetProductFacade() {
  NetProductHook hook = nullptr;
  {
    NetworkKitObjectsRegistry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Test and mark share one lock, so facades built on two threads run the hook once. With no
    // hook set the count stays 0, and a later facade can still run one.
    if (r.hookRuns == 0 && r.hook) {
      hook = r.hook;
      r.hookRuns = 1;
    }
  }
  // The hook comes before the declaring step, so declarations it registers are handled by this
  // same facade.
  if (hook) hook();
  DeclareNetClasses();
}

}  // namespace plat
