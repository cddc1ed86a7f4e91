// The networking kit's distributed-object side, as far as the program uses
// it: its byte stream (step data of lock-step objects), the class numbers and
// factories that declarations register, the product facade with its hook, and
// the interface of a lock-step ("sync") object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Network/NetworkKit.h"

namespace plat {

struct NetKitInstance;
struct NetSyncSim;

// A byte stream over a byte buffer: writes append to it, reads take from a
// read position. Values travel as they lie in memory (little-endian). A read
// past the end delivers zeros and marks the stream failed, so readers can
// refuse the data instead of using the zeros.
class NetByteStream {
 public:
  // Writes go to `target` (which the caller keeps alive); no bytes to read.
  explicit NetByteStream(NetByteBuffer* target) : target_(target) {}
  // Reads from the bytes given (the caller keeps them alive); writes fail.
  NetByteStream(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(bytes ? count : 0) {}

  // The values and reads below run for every message of every step: they
  // are inline.
  bool WriteU8(uint8_t value) { return WriteBytes(&value, 1); }
  bool WriteU16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return WriteBytes(bytes, 2);
  }
  bool WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(bytes, 4);
  }
  bool WriteBytes(const void* bytes, size_t count) {
    if (!target_ || !target_->AppendBytes(bytes, count)) {
      failed_ = true;
      return false;
    }
    return true;
  }
  // The kit's buffer encoding: a 16-bit byte count, then the bytes. False,
  // nothing written, for more than 65,535 bytes.
  bool WriteBuffer(const NetByteBuffer& buffer);
  // Room for `count` more bytes at the end of the target, for the caller to
  // fill at once; null (the stream failed, nothing written) when there is
  // none.
  uint8_t* WriteSpace(size_t count) {
    const size_t at = target_ ? target_->Size() : 0;
    if (!target_ || count > SIZE_MAX - at || !target_->Resize(at + count)) {
      failed_ = true;
      return nullptr;
    }
    return target_->Data() + at;
  }

  uint8_t ReadU8() {
    uint8_t value = 0;
    ReadBytes(&value, 1);
    return value;
  }
  uint16_t ReadU16() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t ReadU32() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  bool ReadBytes(void* destination, size_t count) {
    if (count > count_ - position_) return ReadPastTheEnd(destination, count);
    if (count > 0) std::memcpy(destination, bytes_ + position_, count);
    position_ += count;
    return true;
  }
  // Replaces the buffer's content with one buffer in the kit's encoding;
  // false (buffer emptied, stream failed) when it runs past the end.
  bool ReadBuffer(NetByteBuffer* buffer);
  // One buffer in the kit's encoding, read in place: its bytes (pointing into
  // the stream's bytes) and count; null, count 0 and the stream failed when
  // it runs past the end.
  const uint8_t* ReadBufferView(size_t* count) {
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

  bool Failed() const { return failed_; }
  size_t BytesLeft() const { return count_ - position_; }
  // The bytes not yet read (BytesLeft of them), for a reader that checks its
  // own bounds; Skip then moves past what it took (at most BytesLeft).
  const uint8_t* Rest() const { return bytes_ + position_; }
  void Skip(size_t count) { position_ += count < BytesLeft() ? count : BytesLeft(); }

 private:
  bool ReadPastTheEnd(void* destination, size_t count);

  NetByteBuffer* target_ = nullptr;
  const uint8_t* bytes_ = nullptr;
  size_t count_ = 0;
  size_t position_ = 0;
  bool failed_ = false;
};

// A lock-step object: the kit asks it for its data of a range of steps on the
// station that masters it, hands that data to its duplicas on the others, and
// has every object execute each step in order on every station, after every
// object's data for the step arrived.
class NetSyncObject {
 public:
  virtual ~NetSyncObject() = default;
  virtual void SerializeSteps(NetByteStream& stream, uint32_t first, uint32_t last) = 0;
  // False when the data is refused; the kit then treats the sending station
  // as failed and takes nothing of the block.
  virtual bool DeserializeSteps(NetByteStream& stream, uint32_t first, uint32_t last) = 0;
  virtual void ExecuteStep(uint32_t step) = 0;
  // The program's own interface of the object, which the kit hands out for a
  // link to it.
  virtual void* GetProgramObject() = 0;

  // Set by the kit: the simulation the object takes part in, and whether this
  // station masters it.
  NetSyncSim* GetSimulation() const { return simulation_; }
  bool IsMaster() const { return master_; }
  void AttachToSimulation(NetSyncSim* simulation, bool master) {
    simulation_ = simulation;
    master_ = master;
  }

 private:
  NetSyncSim* simulation_ = nullptr;
  bool master_ = true;
};

// A distributed object: published by the station that owns it (its master)
// and duplicated by the kit on every other station of the session. Its
// dataset travels as bytes the object writes and reads; its remote methods
// reach the stations a call's context selects; the kit tells every duplica
// when it entered the station's store, when an update was applied and when
// it is being removed.
enum class NetStoreOperation : int32_t { kAdded = 0, kUpdated = 1, kRemoving = 2 };

class NetDistributedObject {
 public:
  virtual ~NetDistributedObject() = default;
  virtual bool WriteDataset(NetByteStream& stream) = 0;
  // False when the bytes are refused (the kit then drops them).
  virtual bool ReadDataset(NetByteStream& stream) = 0;
  // Runs one remote method (its id is its position in the class's method
  // list) with its arguments, on this station; `caller` is the calling
  // station.
  virtual void HandleCall(int32_t method, NetByteStream& arguments, uint32_t caller) = 0;
  virtual void OnStoreOperation(NetStoreOperation operation) = 0;

  // Set by the kit.
  bool IsDuplica() const { return duplica_; }
  uint32_t GetOwnerStation() const { return owner_; }
  uint32_t GetObjectId() const { return id_; }
  NetKitInstance* GetKitInstance() const { return instance_; }
  void AttachToKit(NetKitInstance* instance, uint32_t id, uint32_t owner, bool duplica) {
    instance_ = instance;
    id_ = id;
    owner_ = owner;
    duplica_ = duplica;
  }

 private:
  NetKitInstance* instance_ = nullptr;
  uint32_t id_ = 0;
  uint32_t owner_ = 0;
  bool duplica_ = false;
};

// --- Class declarations ---

// How a class's datasets are updated.
enum class NetUpdateProtocol : int32_t { kLegacy = 0, kBasic = 1 };

// Makes one object of a declared class; null on failure. For a lock-step
// class the object is a NetSyncObject.
using NetObjectFactory = void* (*)();

constexpr int32_t kNetMaxDatasets = 4;
constexpr int32_t kNetMaxMethods = 16;

struct NetClassInfo {
  uint32_t number = 0;
  const char* name = nullptr;
  bool syncObject = false;  // a lock-step object, else a plain distributed one
  NetObjectFactory factory = nullptr;
  // Datasets by index (0 unused); null names are no dataset.
  const char* datasetNames[kNetMaxDatasets] = {};
  NetUpdateProtocol datasetProtocols[kNetMaxDatasets] = {};
  // Remote methods; their ids are their positions.
  const char* methods[kNetMaxMethods] = {};
  int32_t methodCount = 0;
};

// The kit's running counter of class numbers.
uint32_t GetNetClassCounter();
void SetNetClassCounter(uint32_t counter);
// Registers (or replaces) the class with its number; false when the table is
// full or the number is 0.
bool RegisterNetClass(const NetClassInfo& info);
// Copies the class with that number or name; false when there is none.
bool FindNetClass(uint32_t number, NetClassInfo* out);
bool FindNetClassByName(const char* name, NetClassInfo* out);
// Installs the factory of a declared class (the class may come later than its
// declaration); false when the name is not declared.
bool SetNetClassFactory(const char* name, NetObjectFactory factory);
// An object of the class through its factory; null when none.
void* CreateNetObject(uint32_t number);

// A set of class declarations the kit calls when it sets up its object
// duplication.
class NetDeclarations {
 public:
  virtual ~NetDeclarations() = default;
  virtual void DeclareClasses() = 0;
};

// Adds declarations to the kit's list; false (not added again) when they are
// already there.
bool RegisterNetDeclarations(NetDeclarations* declarations);
bool IsNetDeclarationsRegistered(const NetDeclarations* declarations);
// Calls every registered declarations' DeclareClasses once, in order of
// registration; later calls declare only those added since.
void DeclareNetClasses();
// The kit's own declarations (container and lock-step extensions).
NetDeclarations* GetNetContainerDeclarations();
NetDeclarations* GetNetSyncSimDeclarations();

// --- The product ---

void SetNetProductName(const char* name);
// "" until a product name is set; the text stays valid until the name changes.
const char* GetNetProductName();

// The hook the first product facade of the process runs.
using NetProductHook = void (*)();
void SetNetProductHook(NetProductHook hook);
// Times the hook ran in this process (0 or 1).
int32_t GetNetProductHookRuns();

// The kit's product facade: constructing the first one in the process runs
// the product hook, then declares the registered classes.
class NetProductFacade {
 public:
  NetProductFacade();
};

}  // namespace plat
