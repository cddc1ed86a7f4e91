// The networking kit the network layer is written against, as far as it has
// been needed: the kit's growable byte buffer, its remote-call contexts, its
// instance, sessions and the lock-step simulation. The base kit has no
// sessions; the loopback kits (platform/NetworkKitLoopback.h) reach other
// stations in memory or over UDP on 127.0.0.1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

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
  bool AppendBytes(const void* bytes, size_t count) {
    // The common case inline: the bytes fit the room there is.
    if (bytes && count <= capacity_ - size_) {
      if (count > 0) std::memcpy(data_ + size_, bytes, count);
      size_ += count;
      return true;
    }
    return AppendGrowing(bytes, count);
  }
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
  bool AppendGrowing(const void* bytes, size_t count);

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

// Answers the kit's question whether a station may join this station's
// session: true approves; a refusal stores its result code.
using NetJoinRequestFn = bool (*)(void* context, uint32_t* resultCode);

// The kit's instance: made when a station goes online, deleted when it goes
// offline. It keeps the station-connection time-out and the join-request
// handler.
struct NetKitInstance {
  uint32_t stationTimeoutMs = 0;
  NetJoinRequestFn joinRequest = nullptr;
  void* joinRequestContext = nullptr;
  // The program's own record of the station (the kit never reads it).
  void* programContext = nullptr;
};

// Null when the kit cannot be brought up.
NetKitInstance* CreateNetKitInstance();
// Null is allowed.
void DeleteNetKitInstance(NetKitInstance* instance);
// Instances alive in this process.
int32_t GetNetKitInstanceCount();

// The kit's lock-step ("SyncSim") simulation: one per session, made by the
// host and joined by the others. Opaque to the program.
struct NetSyncSim;
class NetDistributedObject;

// Context flag: a remote call runs on every station holding the object, the
// caller's included; without it, on every holding station but the caller's.
// A context addressed to one station runs the call there only.
constexpr uint32_t kNetCallAllStations = 0x2000;

// States a SyncSim reports.
constexpr int32_t kSyncSimUninitialized = 0;
constexpr int32_t kSyncSimInitialized = 2;
constexpr int32_t kSyncSimRunning = 3;
constexpr int32_t kSyncSimTerminated = 5;

// Results of a step: 0 stepped; 1 too early; 2 a peer's input missing; 3 to
// 5 divergence or failure; 6 stopped.
constexpr int32_t kSyncSimStepped = 0;
constexpr int32_t kSyncSimStopped = 6;

// States of a session and of a remote call's context.
constexpr int32_t kNetSessionNone = 0;
constexpr int32_t kNetSessionJoined = 3;
constexpr int32_t kNetCallInProgress = 0;
constexpr int32_t kNetCallSucceeded = 1;
constexpr int32_t kNetCallFailed = 2;

// The stepping settings a SyncSim takes before it starts.
struct NetSyncSimSettings {
  int32_t inputDelayMs = 0;
  int32_t lowestInputDelayMs = 0;
  int32_t highestInputDelayMs = 0;
  int32_t stepFrequency = 0;
  int32_t highestStepFrequency = 0;
  bool adapt = false;
};

// Sessions and the lock-step simulation. The default answers are those of
// this in-memory stand-in, which has no sessions and no simulation: creating,
// searching and joining sessions fail, no SyncSim is ever made. A kit that
// reaches other stations derives from it and is installed with SetNetKit.
class NetKit {
 public:
  virtual ~NetKit() = default;

  // Services the kit's connections without waiting (the network loop calls
  // it each iteration, with a null instance while offline).
  virtual void Service(NetKitInstance* instance);
  // The instance's online connection status: 0 while well, 4004 once a link
  // to a peer of its session was lost.
  virtual int32_t GetConnectionStatus(const NetKitInstance* instance);

  // --- Sessions (of the instance given) ---
  virtual bool CreateSession(NetKitInstance* instance, const char* name);
  virtual bool JoinSession(NetKitInstance* instance, const char* url);
  virtual bool JoinSessionById(NetKitInstance* instance, uint32_t sessionId);
  // Writes the ids of at most `wanted` sessions found into `ids`; their count.
  virtual int32_t SearchSessions(NetKitInstance* instance, uint32_t* ids, int32_t wanted, uint32_t timeoutMs);
  virtual bool HasSession(const NetKitInstance* instance);
  virtual int32_t GetSessionState(const NetKitInstance* instance);
  // A number every member of the current session shares.
  virtual uint32_t GetSessionNumber(const NetKitInstance* instance);
  virtual int64_t GetSessionTimeMs(const NetKitInstance* instance);

  // --- The lock-step simulation ---
  // Null on failure.
  virtual NetSyncSim* CreateSimulation(NetKitInstance* instance, int32_t simulationId);
  virtual NetSyncSim* JoinSimulation(NetKitInstance* instance, int32_t simulationId, uint32_t waitMs);
  virtual int32_t GetSimulationState(const NetSyncSim* simulation);
  // Starts the initialisation of the links; the context tells when it ends.
  virtual bool InitializeSimulation(NetSyncSim* simulation, NetCallContext* context, int32_t stationCount,
                                    int32_t localStation, int32_t value);
  // Each setting is taken only while the simulation is initialised and not running.
  virtual void ConfigureSimulation(NetSyncSim* simulation, const NetSyncSimSettings& settings);
  virtual void StartSimulation(NetSyncSim* simulation, int64_t sessionTimeMs);
  virtual int32_t StepSimulation(NetSyncSim* simulation, int64_t sessionTimeMs);
  virtual void StopSimulation(NetSyncSim* simulation);
  // One teardown call; true when the simulation is gone.
  virtual bool TeardownSimulation(NetSyncSim* simulation);
  virtual int32_t GetStepFrequency(const NetSyncSim* simulation);
  virtual int32_t GetInputDelayMs(const NetSyncSim* simulation);
  // A link of the simulation for the object of the named class at the
  // station: its handle, 0 when none could be made.
  virtual uint32_t CreateSimulationLink(NetSyncSim* simulation, int32_t station, const char* className);
  // The object the link stands for, once it is there (waiting at most
  // waitMs); null before. It is the program's own object of that class.
  virtual void* GetLinkedObject(NetSyncSim* simulation, uint32_t handle, uint32_t waitMs);
  virtual void ReleaseSimulationLink(NetSyncSim* simulation, uint32_t handle);
  // How the remote call of the context ended so far (kNetCall...).
  virtual int32_t GetCallState(const NetCallContext* context);
  // The number of the next step the simulation will send data for.
  virtual uint32_t GetNextStepToSend(const NetSyncSim* simulation);
  // True while the simulation's step recorder holds its recorder flag (steps
  // then replay and take no new data).
  virtual bool IsRecordingSteps(const NetSyncSim* simulation);
  // Told when an instance is deleted, before its memory goes. Its objects
  // and duplicas go with it; the other stations remove their duplicas of its
  // objects.
  virtual void ForgetInstance(NetKitInstance* instance);

  // --- Distributed objects (NetworkKitObjects.h) ---
  // This station's number in its session and the session host's; 0 without
  // a session.
  virtual uint32_t GetLocalStation(const NetKitInstance* instance);
  virtual uint32_t GetHostStation(const NetKitInstance* instance);
  // Publishes the object as this station's master of the named class: every
  // other station of the session (and every later joiner) gets a duplica.
  // The kit owns the object from a successful publication on.
  virtual bool PublishObject(NetKitInstance* instance, NetDistributedObject* object, const char* className);
  // Sends the master's dataset again to every duplica.
  virtual bool RefreshObject(NetDistributedObject* object);
  // Removes a published master from every station and deletes it.
  virtual void DeleteObject(NetDistributedObject* object);
  // Calls the method on the stations the context selects (see
  // kNetCallAllStations); the kit takes over the context (null: the
  // others). False when the call cannot be sent.
  virtual bool CallMethod(NetDistributedObject* object, int32_t method, const uint8_t* arguments, size_t count,
                          NetCallContext* context);
  // Runs, on the calling thread, the store operations and calls that reached
  // this station.
  virtual void DispatchObjects(NetKitInstance* instance);
};

// The installed kit, else the in-memory stand-in.
NetKit& GetNetKit();
// Installs a kit (null: back to the stand-in). The caller keeps it alive.
void SetNetKit(NetKit* kit);

}  // namespace plat
