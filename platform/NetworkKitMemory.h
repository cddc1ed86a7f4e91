// A networking kit whose stations reach each other through memory: sessions
// with join requests, the lock-step simulation with its step data, and the
// links to the program's lock-step objects. Several stations (each its own
// kit instance) share one process and one NetMemoryKit; the link between
// them carries whole datagrams with an injectable delay and can be cut.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/NetworkKit.h"

namespace plat {

// Microseconds of the injected clock.
using NetClockFn = int64_t (*)(void* context);

class NetMemoryKit : public NetKit {
 public:
  static constexpr uint32_t kJoinRefused = 0x8006000C;
  // The lock-step simulation's fixed pace.
  static constexpr int32_t kStepFrequency = 30;
  static constexpr int32_t kInputDelayMs = 50;
  static constexpr uint32_t kStepDelay = 2;

  NetMemoryKit(NetClockFn clock, void* clockContext);
  ~NetMemoryKit() override;
  NetMemoryKit(const NetMemoryKit&) = delete;
  NetMemoryKit& operator=(const NetMemoryKit&) = delete;

  // --- Injection ---
  // Microseconds every datagram takes from one station to another.
  void SetDelayUs(int64_t delayUs);
  // Cuts every station's link: their steps answer 4 from then on.
  void CutLinks();
  // The session number the next created session draws (else a fixed seed's
  // sequence).
  void SetNextSessionNumber(uint32_t number);
  // Hands raw bytes to the simulation as if a peer had sent them now.
  void InjectDatagram(NetSyncSim* simulation, const uint8_t* bytes, size_t count);
  // The result code of the last refused join request (0 before any).
  uint32_t GetLastJoinRefusal() const;
  // Datagrams dropped because they could not be parsed.
  int32_t GetDroppedDatagrams() const;

  // --- NetKit ---
  bool CreateSession(NetKitInstance* instance, const char* name) override;
  bool JoinSession(NetKitInstance* instance, const char* url) override;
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

 private:
  void ForgetInstanceLocked(NetKitInstance* instance);

  std::unique_ptr<Impl> impl_;
};

// Step data of one station as it travels: "VTSD", the sending station, the
// first and last step, the object count (at most kNetMaxStepObjects), then per
// object its station, the byte count and the bytes (32-bit values
// little-endian), nothing after.
constexpr uint32_t kNetMaxStepObjects = 8;
struct NetStepDatagram {
  uint32_t sender = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t objectCount = 0;
  uint32_t stations[kNetMaxStepObjects] = {};
  const uint8_t* data[kNetMaxStepObjects] = {};
  uint32_t sizes[kNetMaxStepObjects] = {};
};
// False for anything but one whole datagram of that form; the views point
// into the bytes.
bool ParseNetStepDatagram(const uint8_t* bytes, size_t count, NetStepDatagram* out);

}  // namespace plat
