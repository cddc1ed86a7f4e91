// The net state machine: on the network thread it decides in which phase of
// a match the network system is (idle, creating or joining a session,
// preparing players, loading, connecting the lock-step simulation, running
// offline or online, ending). Each state reacts to the commands of the
// network thread's ring, polls its progress once per loop iteration and tells
// the thread through two flags whether the lock-step link is stepped and
// whether simulation ticks are released.
#pragma once
#include <cstdint>

#include "kz/Core/KZStateMachine.h"
#include "platform/Network/NetworkKit.h"

class TKZNetworkControlThread;
class TKZNetSystem;
class TKZNetPlayerTable;
class TKZPropertyStore;

// A new change request replaces a pending one.
class TKZNetStateMachine : public TKZStateMachine {
 public:
  TKZNetStateMachine() { SetChangePolicy(kStateChangeLastWinsToo); }
  // Registers the eleven states in their order.
  void AddNetStates(TKZNetworkControlThread* thread);
  // The current state is "Idle" and no change is pending.
  bool IsIdle() const;
};

class TKZNetState : public TKZBaseState {
 public:
  TKZNetState(const char* name, TKZNetworkControlThread* thread, bool keepLinkRunning, bool releaseTicks)
      : TKZBaseState(name), thread_(thread), initialKeep_(keepLinkRunning), initialRelease_(releaseTicks) {}
  // Binding to the machine sets the two flags.
  void SetOwner(TKZStateMachine* machine) override;
  void Update(uint32_t, uint32_t) override {}

  bool KeepsLinkRunning() const { return keepLinkRunning_; }
  bool ReleasesTicks() const { return releaseTicks_; }

 protected:
  TKZNetSystem& System() const;
  TKZNetPlayerTable& Players() const;
  TKZPropertyStore& Store() const;
  void Notify(int32_t code);
  // "Disconnecting session...", disconnecting set, every session player
  // disconnected.
  void DisconnectSession();
  // "AbortGameMessage" and the first local player's client id -1 (the
  // online states' enter).
  void ClearAbortText();
  void SetFirstLocalClientId(int32_t id);

  TKZNetworkControlThread* thread_;
  bool keepLinkRunning_ = false;
  bool releaseTicks_ = false;

 private:
  bool initialKeep_;
  bool initialRelease_;
};

class TKZNetIdleState : public TKZNetState {
 public:
  explicit TKZNetIdleState(TKZNetworkControlThread* thread) : TKZNetState("Idle", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetOfflineRunningGameState : public TKZNetState {
 public:
  explicit TKZNetOfflineRunningGameState(TKZNetworkControlThread* thread)
      : TKZNetState("OfflineRunningGame", thread, false, true) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetOnlineRunningGameState : public TKZNetState {
 public:
  explicit TKZNetOnlineRunningGameState(TKZNetworkControlThread* thread)
      : TKZNetState("OnlineRunningGame", thread, true, true) {}
  void Enter(uint32_t previousId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetCreateMatchState : public TKZNetState {
 public:
  explicit TKZNetCreateMatchState(TKZNetworkControlThread* thread)
      : TKZNetState("CreateMatch", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetJoinMatchState : public TKZNetState {
 public:
  // Join status values.
  static constexpr int32_t kJoining = 0;
  static constexpr int32_t kWaitingForSettings = 1;
  static constexpr int32_t kSettingsReceived = 2;
  static constexpr int32_t kFailed = 3;
  static constexpr int64_t kJoinTimeout = 3000000;
  // Longest "SessionURL" text read.
  static constexpr int32_t kMaxUrlText = 256;

  explicit TKZNetJoinMatchState(TKZNetworkControlThread* thread) : TKZNetState("JoinMatch", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  int32_t GetStatus() const { return status_; }

 private:
  int32_t status_ = kFailed;
  int64_t joinStart_ = 0;
};

class TKZNet360QuickHostGameState : public TKZNetState {
 public:
  explicit TKZNet360QuickHostGameState(TKZNetworkControlThread* thread)
      : TKZNetState("QuickHostGame", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
};

class TKZNet360QuickJoinGameState : public TKZNetState {
 public:
  explicit TKZNet360QuickJoinGameState(TKZNetworkControlThread* thread)
      : TKZNetState("QuickJoinGame", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
};

class TKZNetPreparePlayersState : public TKZNetState {
 public:
  explicit TKZNetPreparePlayersState(TKZNetworkControlThread* thread)
      : TKZNetState("PreparePlayers", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetLoadingGameState : public TKZNetState {
 public:
  explicit TKZNetLoadingGameState(TKZNetworkControlThread* thread)
      : TKZNetState("LoadingGame", thread, false, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
};

class TKZNetConnectSyncSimState : public TKZNetState {
 public:
  // Phases.
  static constexpr int32_t kCreate = 0;
  static constexpr int32_t kJoin = 1;
  static constexpr int32_t kInitialize = 2;
  static constexpr int32_t kWaitForLinks = 3;
  static constexpr int32_t kFailedPhase = 4;
  static constexpr uint32_t kInitializeTimeoutMs = 3000;

  explicit TKZNetConnectSyncSimState(TKZNetworkControlThread* thread)
      : TKZNetState("ConnectSyncSim", thread, false, false) {}
  ~TKZNetConnectSyncSimState() override;
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  int32_t GetPhase() const { return phase_; }

 private:
  void Fail();
  void FailWithText(const char* trace);

  plat::NetCallContext* context_ = nullptr;
  int32_t phase_ = kFailedPhase;
  bool abortRequested_ = false;
};

class TKZNetGameOverState : public TKZNetState {
 public:
  explicit TKZNetGameOverState(TKZNetworkControlThread* thread) : TKZNetState("GameOver", thread, true, false) {}
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;

 private:
  // Disconnects, goes offline, the first local player's client id 0,
  // notification 21.
  void Disconnect();

  bool exitRequested_ = false;
};

// Texts of "AbortGameMessage".
inline constexpr const char* kAbortNoConnect = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NO_CONNECT";
inline constexpr const char* kAbortOtherPlayerLeft = "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT";
