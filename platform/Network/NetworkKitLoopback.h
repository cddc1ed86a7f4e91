// A networking kit whose stations reach each other over a transport
// (platform/NetworkTransport.h): sessions with join requests, search and a
// pinged session clock, the lock-step simulation with its step data, and the
// links to the program's lock-step objects. Every station keeps its own state
// and learns the others' only from their messages, so stations may share one
// process and one kit or run in processes of their own.
//
// Choosing the transport: install one kit per process with SetNetKit --
//   plat::NetMemoryKit kit(clock, context);  // stations in this process only
//                                            // (NetworkKitMemory.h)
//   plat::NetUdpKit kit(clock, context);     // UDP on 127.0.0.1 through ENet
// A UDP host listens on the listen port (kNetDefaultPort unless set; 0 takes
// a free one, shown in the session URL); a joiner's search asks the search
// ports (kNetDefaultPort unless set).
//
// The clock (microseconds) gives the session time and, in memory, when a
// message arrives; waits over UDP run in real time.
//
// The network loop calls Service each iteration, also while offline (a
// station that left keeps its links until they closed in order); every other
// call services the kit too. Calls that wait for an answer (join, search,
// joining a simulation) service every station of this kit meanwhile, so two
// stations in one process answer each other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Network/NetworkKit.h"

namespace plat {

class NetTransport;

// Microseconds of the injected clock.
using NetClockFn = int64_t (*)(void* context);

constexpr uint16_t kNetDefaultPort = 27015;

class NetLoopbackKit : public NetKit {
 public:
  static constexpr uint32_t kJoinRefused = 0x8006000C;
  // The lock-step simulation's fixed pace.
  static constexpr int32_t kStepFrequency = 30;
  static constexpr int32_t kInputDelayMs = 50;
  static constexpr uint32_t kStepDelay = 2;
  // Connection status of a station one of whose peer links was lost (ended
  // without the peer leaving in order: a cut, a time-out, a process gone).
  static constexpr int32_t kStatusLinkLost = 4004;

  NetLoopbackKit(std::unique_ptr<NetTransport> transport, NetClockFn clock, void* clockContext);
  ~NetLoopbackKit() override;
  NetLoopbackKit(const NetLoopbackKit&) = delete;
  NetLoopbackKit& operator=(const NetLoopbackKit&) = delete;

  // --- Configuration ---
  // The port a created session listens on (0: a free port).
  void SetListenPort(uint16_t port);
  // The ports a search asks, in order.
  void SetSearchPorts(const std::vector<uint16_t>& ports);
  // The session number the next created session draws (else a fixed seed's
  // sequence).
  void SetNextSessionNumber(uint32_t number);
  // The result code of the last refused join request (0 before any).
  uint32_t GetLastJoinRefusal() const;
  // Messages dropped because they could not be parsed.
  int32_t GetDroppedDatagrams() const;
  // Hands raw step data (the form ParseNetStepDatagram reads) to the
  // simulation as if a peer had sent it now.
  void InjectDatagram(NetSyncSim* simulation, const uint8_t* bytes, size_t count);

  // --- NetKit ---
  void Service(NetKitInstance* instance) override;
  int32_t GetConnectionStatus(const NetKitInstance* instance) override;
  bool CreateSession(NetKitInstance* instance, const char* name) override;
  bool JoinSession(NetKitInstance* instance, const char* url) override;
  bool JoinSessionById(NetKitInstance* instance, uint32_t sessionId) override;
  int32_t SearchSessions(NetKitInstance* instance, uint32_t* ids, int32_t wanted,
                         uint32_t timeoutMs) override;
  bool HasSession(const NetKitInstance* instance) override;
  int32_t GetSessionState(const NetKitInstance* instance) override;
  uint32_t GetSessionNumber(const NetKitInstance* instance) override;
  int64_t GetSessionTimeMs(const NetKitInstance* instance) override;
  // The URL of the instance's session, "vt2://127.0.0.1:PORT"; "" when none.
  const char* GetSessionUrl(const NetKitInstance* instance);
  // The product name and the session's name; "" when none.
  const char* GetSessionDescription(const NetKitInstance* instance);

  NetSyncSim* CreateSimulation(NetKitInstance* instance, int32_t simulationId) override;
  NetSyncSim* JoinSimulation(NetKitInstance* instance, int32_t simulationId, uint32_t waitMs) override;
  int32_t GetSimulationState(const NetSyncSim* simulation) override;
  bool InitializeSimulation(NetSyncSim* simulation, NetCallContext* context, int32_t stationCount,
                            int32_t localStation, int32_t value) override;
  void ConfigureSimulation(NetSyncSim* simulation, const NetSyncSimSettings& settings) override;
  void StartSimulation(NetSyncSim* simulation, int64_t sessionTimeMs) override;
  int32_t StepSimulation(NetSyncSim* simulation, int64_t sessionTimeMs) override;
  void StopSimulation(NetSyncSim* simulation) override;
  bool TeardownSimulation(NetSyncSim* simulation) override;
  int32_t GetStepFrequency(const NetSyncSim* simulation) override;
  int32_t GetInputDelayMs(const NetSyncSim* simulation) override;
  uint32_t CreateSimulationLink(NetSyncSim* simulation, int32_t station, const char* className) override;
  void* GetLinkedObject(NetSyncSim* simulation, uint32_t handle, uint32_t waitMs) override;
  void ReleaseSimulationLink(NetSyncSim* simulation, uint32_t handle) override;
  int32_t GetCallState(const NetCallContext* context) override;
  uint32_t GetNextStepToSend(const NetSyncSim* simulation) override;
  bool IsRecordingSteps(const NetSyncSim* simulation) override;
  void ForgetInstance(NetKitInstance* instance) override;
  uint32_t GetLocalStation(const NetKitInstance* instance) override;
  uint32_t GetHostStation(const NetKitInstance* instance) override;
  bool PublishObject(NetKitInstance* instance, NetDistributedObject* object, const char* className) override;
  bool RefreshObject(NetDistributedObject* object) override;
  void DeleteObject(NetDistributedObject* object) override;
  bool CallMethod(NetDistributedObject* object, int32_t method, const uint8_t* arguments, size_t count,
                  NetCallContext* context) override;
  void DispatchObjects(NetKitInstance* instance) override;

  // Parses "vt2://127.0.0.1:PORT" strictly (decimal port 1-65535, nothing
  // else); false for any other text.
  static bool ParseUrl(const char* url, uint16_t* port);

  struct Impl;

 protected:
  // The transport, for injection by a derived kit; use it only under Lock.
  NetTransport& Transport();
  // Holds the kit's lock while it lives.
  class Lock {
   public:
    explicit Lock(const NetLoopbackKit& kit);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const NetLoopbackKit& kit_;
  };

 private:
  std::unique_ptr<Impl> impl_;
};

// The kit over UDP on 127.0.0.1 (ENet).
class NetUdpKit : public NetLoopbackKit {
 public:
  NetUdpKit(NetClockFn clock, void* clockContext);
};

// Step data of one station as it travels: "VTSD", the sending station, the
// first and last step, the object count (at most kNetMaxStepObjects), then per
// object its station, the byte count and the bytes (32-bit values
// little-endian), nothing after.
constexpr uint32_t kNetMaxStepObjects = 8;
// The per-object entries are set up to the object count only: the record is
// parsed once per step on every station and is not cleared beforehand.
struct NetStepDatagram {
  uint32_t sender = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t objectCount = 0;
  uint32_t stations[kNetMaxStepObjects];
  const uint8_t* data[kNetMaxStepObjects];
  uint32_t sizes[kNetMaxStepObjects];
};
// False for anything but one whole datagram of that form; the views point
// into the bytes.
bool ParseNetStepDatagram(const uint8_t* bytes, size_t count, NetStepDatagram* out);

// The kit's messages between stations: a type byte, then its fields
// (little-endian); 13-17 carry the distributed objects (a member sends them
// to the host, which checks the sender's station and passes them on):
//   1 join         i64 the joiner's clock (µs)
//   2 accept       u32 session number, i64 the joiner's clock echoed,
//                  i64 the host's session time (µs), u16 count + description
//   3 refuse       u32 result code
//   4 query        nothing
//   5 answer       u32 session number, u16 count + description
//   6 sim ask      i32 simulation id
//   7 sim answer   i32 simulation id, u8 present (0 or 1)
//   8 sim init     i32 simulation id, i32 station
//   9 sim start    i32 simulation id, i64 start (session ms)
//  10 sim steps    i32 simulation id, then one step datagram (as above)
//  11 sim leave    i32 simulation id, i32 station
//  12 bye          nothing: the station leaves the session in order (its
//                  link then ends without counting as lost)
//  13 station      u32 the joiner's station number (host to joiner, before
//                  the accept; the host is station 1)
//  14 object       u32 object id, u32 owner station, u32 class number,
//                  u32 count + dataset bytes (a published object)
//  15 update       u32 object id, u32 count + dataset bytes
//  16 remove       u32 object id
//  17 call         u32 object id, i32 method, u32 calling station,
//                  u32 target station (0: chosen by the flag), u8 all (1: the
//                  caller's station runs it too), u32 count + argument bytes
// Nothing may follow the fields; a description holds at most 1,024 bytes,
// dataset and argument bytes at most 65,536.
enum class NetKitMessageType : uint8_t {
  kJoin = 1,
  kAccept,
  kRefuse,
  kQuery,
  kAnswer,
  kSimAsk,
  kSimAnswer,
  kSimInit,
  kSimStart,
  kSimSteps,
  kSimLeave,
  kBye,
  kStation,
  kObject,
  kObjectUpdate,
  kObjectRemove,
  kObjectCall,
};
constexpr size_t kNetMaxDescription = 1024;
constexpr size_t kNetMaxObjectBytes = 65536;
struct NetKitMessage {
  NetKitMessageType type = NetKitMessageType::kJoin;
  uint32_t number = 0;  // session number or result code
  int64_t clockUs = 0;  // join and accept: the joiner's clock
  int64_t timeUs = 0;   // accept: host session µs; sim start: start ms
  int32_t simulation = 0;
  int32_t station = 0;
  bool present = false;
  uint32_t object = 0;  // objects: the object id
  uint32_t owner = 0;   // object: the owner station
  uint32_t classNumber = 0;
  int32_t method = 0;   // call
  uint32_t caller = 0;  // call: the calling station
  uint32_t target = 0;  // call: the one station, or 0
  bool all = false;     // call: the caller runs it too
  // Description, step datagram, dataset or argument bytes.
  const uint8_t* text = nullptr;
  size_t textSize = 0;
  NetStepDatagram steps;
};
// False for anything but one whole message of those forms; views point into
// the bytes. Every field is set (the step datagram's entries up to its object
// count).
bool ParseNetKitMessage(const uint8_t* bytes, size_t count, NetKitMessage* out);

}  // namespace plat
