// The net system: the network thread's record of the session and the link
// (the kit's instance and lock-step simulation, the host, disconnecting and
// step-counter fields), its contact with the networking kit (going online and
// offline, join requests, the lock-step simulation), the network reset, and
// the handler of the commands that the current net state leaves alone. The
// players table, the match flags and the tick queue live on the thread; the
// net system reaches them through it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Network/NetworkKit.h"

class TKZNetworkControlThread;
class TKZNetPlayerTable;
class TKZNetSyncChecker;

class TKZNetSystem {
 public:
  // Result code of a refused join request.
  static constexpr uint32_t kJoinRefused = 0x8006000C;

  explicit TKZNetSystem(TKZNetworkControlThread* thread);
  ~TKZNetSystem();
  TKZNetSystem(const TKZNetSystem&) = delete;
  TKZNetSystem& operator=(const TKZNetSystem&) = delete;

  // Runs a command that the current state did not handle (network thread):
  //   7    "GameSpeed" from the store into the thread's game speed
  //   8    "GameIsPaused" from the store into the thread's pause flag
  //   9    chat: the first local player sends the text to every station
  //   10   idle ticks off; every session player drops its frames
  //   16   the first local player tells every station that it leaves
  //   209  the network reset
  //   211  {byte count-down, float seconds}: the session timer counts down
  //        from the seconds, or (count-down clear) stops
  //   212  the session timer counts up from 0
  //   223  the session timer's time is up
  // Any other number is traced "WARNING: Network message with index %d was
  // ignored!"; data too short for its command is traced and ignored.
  void HandleCommand(int32_t number, const uint8_t* data, int32_t length);

  // The network reset: the match values in the store, the speed and pause
  // copies refreshed (commands 7 and 8), the players table, the tick queue
  // and the timing record reset, offline, split-screen cleared, then "Network
  // system reset!", notification 2 and "WaitingOnSetup" false.
  void Reset();

  // Networked, the host flag, a kit instance with this system's join-request
  // handler and a 5,000 ms station time-out. False when the kit has no
  // instance to give.
  bool GoOnline(bool host);
  // Not networked; the SyncSim torn down and the instance deleted.
  void GoOffline();
  // The kit's question whether another station may join.
  static bool HandleJoinRequest(void* system, uint32_t* resultCode);

  // The lock-step simulation of the session: id = session number mod 30 + 1.
  int32_t GetSimulationId() const;
  bool CreateSimulation();
  bool JoinSimulation();
  bool SetupSyncSimLinks(plat::NetCallContext* context);
  // Configures and starts the simulation, then sends the first messages.
  void StartSyncSimulation();
  // One kit step; on a step the newest messages are received and, every
  // second step, the local players' next messages sent. The kit's result.
  int32_t StepSyncSim();

  // Services the kit's connections without waiting and keeps the thread's
  // copy of the connection status (each loop iteration).
  void ServiceKit();

  plat::NetKitInstance* GetInstance() const { return instance_; }
  plat::NetSyncSim* GetSyncSim() const { return syncSim_; }
  bool IsHost() const { return host_; }
  // Read by the kit's join requests on its own thread.
  bool IsDisconnecting() const { return disconnecting_.load(std::memory_order_acquire); }
  void SetDisconnecting(bool value) { disconnecting_.store(value, std::memory_order_release); }
  int32_t GetStepCounter() const { return stepCounter_; }
  TKZNetworkControlThread* GetThread() const { return thread_; }
  TKZNetPlayerTable& GetPlayers() const;
  // The out-of-sync check, made with the system.
  TKZNetSyncChecker& GetSyncChecker() const { return *checker_; }

  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  TKZNetworkControlThread* thread_;
  TKZNetSyncChecker* checker_;
  plat::NetKitInstance* instance_ = nullptr;
  plat::NetSyncSim* syncSim_ = nullptr;
  bool host_ = false;
  std::atomic<bool> disconnecting_{false};
  int32_t stepCounter_ = 0;
};
