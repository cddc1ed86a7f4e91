// The network thread. All network play runs on it, in every game mode: other
// threads post numbered commands into its command ring and read what it
// shares through the engine's property store, which it owns; it tells the
// game what happens through numbered notifications.
//
// Each loop iteration drains the command ring, updates the net state machine
// (a pending state change first, then the current state with the elapsed
// time), steps the link (the tick queue), updates the players, reads the
// clock and sleeps 1 ms. One instance serves the process
// (GetNetworkControlThread); further instances can be made and pumped by hand
// (BeginRun, RunIteration, EndRun) with a clock and a tick sink of their own.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkThread.h"

class TKZCore;
class TKZNetPlayerTable;
class TKZNetStateMachine;
class TKZNetSystem;
class TKZNetTickQueue;
class TKZNetTickTiming;
class TKZSimulationData;

// The clock and sleep the loop runs on; null members take the core's clock
// (TKZCore::Now) and plat::SleepMs.
struct TKZNetClock {
  int64_t (*now)(void* context) = nullptr;
  void (*sleep)(void* context, uint32_t milliseconds) = nullptr;
  void* context = nullptr;
};

// Where released ticks go; null members take the bound core (whether it
// accepts a tick now, and TKZCore::SubmitTickData).
struct TKZNetTickSink {
  bool (*accepts)(void* context) = nullptr;
  int32_t (*submit)(void* context, TKZSimulationData* data) = nullptr;
  void* context = nullptr;
};

// Keeps the class information of TEThread (id 0x400024, name "TEThread").
class TKZNetworkControlThread : public TEThread {
 public:
  // The command ring: 20 entries over 14,300 bytes; a command's data must be
  // shorter than 715 bytes.
  static constexpr int32_t kRingEntries = 20;
  static constexpr int32_t kRingBytes = 14300;
  static constexpr int32_t kCommandDataLimit = 715;
  static constexpr uint32_t kLoopSleepMs = 1;

  // Creates the "Network" heap and the property store on it, then declares
  // every key of the engine store; makes the players table. The store and
  // the table live as long as the object.
  TKZNetworkControlThread();
  ~TKZNetworkControlThread() override;

  // --- Set-up and the thread ------------------------------------------------
  // Binds the core (not counted: the core stops this thread in its own
  // shut-down) and, unless the thread runs, makes the net system, the command
  // ring, the net state machine (its eleven states, "Idle" requested), the
  // tick queue and the timing record afresh on the network heap and registers
  // the "Network" debug channel (off) when it is absent. The process-wide
  // instance installs its players table as the engine's local players.
  void SetUp(TKZCore* core);
  // The thread body, named "Network thread": BeginRun, RunIteration until
  // the stop flag is set, then EndRun; all of it with the network heap
  // installed except the teardown.
  int32_t Run() override;
  // Reads the clock as the last time; elapsed time 0.
  void BeginRun();
  // One loop iteration: drain, state machine, link, players, clock, sleep.
  void RunIteration();
  // Traces "Network Thread Terminated...", shuts down and deletes the state
  // machine, frees the command ring, the players, the tick queue and the net
  // system, then sets "WaitingOnThreadShutdown" to false.
  void EndRun();
  // Runs queued commands, oldest first, until the ring is empty or the state
  // machine has a change pending (later commands wait for the new state).
  void DrainCommands();
  // Forgets the core (the final teardown after the thread has ended).
  void Unbind() { core_.store(nullptr, std::memory_order_release); }
  void SetClock(const TKZNetClock& clock) { clock_ = clock; }
  void SetTickSink(const TKZNetTickSink& sink) { sink_ = sink; }
  // The loop's clock (microseconds) and sleep.
  int64_t ReadClock();
  void Sleep(uint32_t milliseconds);

  // --- Commands -------------------------------------------------------------
  // Any thread: queues a copy of the data under the ring lock with the network
  // heap installed. A command the ring cannot take (no ring set up, every
  // entry in use, data of 715 bytes or more, no room) is lost, and the loss
  // is logged; false then.
  bool PostCommand(int32_t number, const void* data, int32_t length);
  int32_t GetQueuedCommandCount();

  // --- Notifications to the game --------------------------------------------
  // Installs (or with null removes) the callback; once this returns no call
  // of the previous callback is in progress.
  void SetNotificationCallback(TKZNetNotifyFn callback, void* context);
  // Hands the notification to the callback, with no thread heap installed.
  // Dropped without a callback; a notification the callback refuses is lost
  // and logged.
  void SendNotification(int32_t code, const void* data, int32_t length);

  // --- Shared values --------------------------------------------------------
  TKZPropertyStore& GetPropertyStore() { return store_; }
  TEHeap* GetHeap() { return &heap_; }
  // Network reset of the match values: under one Lock "GameSpeed" 1.0,
  // "SessionTimer" 0.0, "GameIsPaused" false, "ClientIDsAssigned" false.
  void ResetPropertyStore();

  TKZCore* GetCore() const { return core_.load(std::memory_order_acquire); }
  TKZNetStateMachine* GetStateMachine() const { return machine_; }
  TKZNetSystem* GetNetSystem() const { return netSystem_; }
  TKZNetPlayerTable& GetPlayers() { return *players_; }
  TKZNetTickQueue* GetTickQueue() const { return tickQueue_; }
  TKZNetTickTiming& GetTickTiming() { return *timing_; }
  // Set by the core whenever it finishes a simulation tick.
  TEThreadEvent& GetTickDoneEvent() { return tickDone_; }
  int64_t GetElapsedTime() const { return elapsed_; }
  // A tick handed to the core has not ended yet (network thread).
  bool IsTickInFlight() const { return tickInFlight_; }
  void SetTickInFlight(bool inFlight) { tickInFlight_ = inFlight; }
  // Any thread: the current state is "Idle" and no change is pending.
  bool IsIdle() const { return idle_.load(std::memory_order_acquire); }
  // Passes of the loop completed so far: a frame-locked driver (the picture
  // harness on the fixed clock) waits for passes that read its clock step.
  uint64_t GetPassCount() const { return passes_.load(std::memory_order_acquire); }
  // Frame windows, for a frame-locked driver: once it uses them, the offline
  // game builds the local players' frames of commands and releases ticks
  // only while a window is open (the driver opens one while it holds a
  // frame), so that which tick a frame's commands reach never follows how
  // the threads happen to be timed. Unused at every run's start.
  void UseFrameWindows(bool used) { frameWindows_.store(used ? kWindowClosed : kWindowsUnused, std::memory_order_release); }
  void OpenFrameWindow() { frameWindows_.store(kWindowOpen, std::memory_order_release); }
  void CloseFrameWindow() { frameWindows_.store(kWindowClosed, std::memory_order_release); }
  // Network thread: whether the offline game may step its commands and ticks.
  bool MayStepOfflineTicks() const { return frameWindows_.load(std::memory_order_acquire) != kWindowClosed; }
  // Any thread: the kit's connection status as the loop last read it (0
  // while well or offline; 4004 once a peer link was lost).
  int32_t GetConnectionStatus() const { return connectionStatus_.load(std::memory_order_acquire); }
  void SetConnectionStatus(int32_t status) { connectionStatus_.store(status, std::memory_order_release); }
  // Any thread: how often a state cleared an "AbortGameMessage" that was set
  // (the text itself lasts only until the network goes back to "Idle").
  int32_t GetClearedAbortCount() const { return clearedAborts_.load(std::memory_order_acquire); }
  void NoteAbortCleared() { clearedAborts_.fetch_add(1, std::memory_order_acq_rel); }

  // The tick sink: whether it takes a tick now, and handing one over (with
  // no thread heap installed); false / -1 without a sink or core. Counts
  // the ticks taken.
  bool SinkAcceptsTick();
  int32_t SubmitTick(TKZSimulationData* data);

  // The thread's copies of "GameSpeed" and "GameIsPaused" (commands 7 and 8).
  float GetGameSpeed() const { return gameSpeed_.load(std::memory_order_acquire); }
  // The session timer's seconds per second of ticks (a test's shortened
  // match: every station of the match is given the same); set before any
  // match, kept across resets. 1 unless "--net-time-scale" sets it.
  int32_t GetSessionClockScale() const { return sessionClockScale_.load(std::memory_order_acquire); }
  void SetSessionClockScale(int32_t scale) { sessionClockScale_.store(scale >= 1 ? scale : 1, std::memory_order_release); }
  void SetGameSpeed(float speed) { gameSpeed_.store(speed, std::memory_order_release); }
  bool IsGamePaused() const { return gamePaused_.load(std::memory_order_acquire); }
  void SetGamePaused(bool paused) { gamePaused_.store(paused, std::memory_order_release); }
  // Set by the game when a loaded map starts (before command 4); cleared by
  // command 10.
  bool AreIdleTicksEnabled() const { return idleTicksEnabled_.load(std::memory_order_acquire); }
  void SetIdleTicksEnabled(bool enabled) { idleTicksEnabled_.store(enabled, std::memory_order_release); }

  // The two match flags (either set: a lock-step network game): networked
  // (a session is in use) and split-screen match (the set-up flag of 222).
  bool IsNetworkGame() const { return IsNetworked() || IsSetupDone(); }
  void SetGameFlags(bool networked, bool splitScreen) {
    networked_.store(networked, std::memory_order_release);
    setupDone_.store(splitScreen, std::memory_order_release);
  }
  bool IsNetworked() const { return networked_.load(std::memory_order_acquire); }
  void SetNetworked(bool networked) { networked_.store(networked, std::memory_order_release); }
  bool IsSetupDone() const { return setupDone_.load(std::memory_order_acquire); }
  void SetSetupDone(bool done) { setupDone_.store(done, std::memory_order_release); }

  // The client id of this station's local player (-1: none yet).
  int32_t GetLocalClientId() const { return localClientId_.load(std::memory_order_acquire); }
  void SetLocalClientId(int32_t id) { localClientId_.store(id, std::memory_order_release); }

  // Released ticks reach the sink while enabled (the default); tests that
  // submit tick data themselves switch it off. Counts the ticks taken.
  void SetTickFeedEnabled(bool enabled) { feedEnabled_.store(enabled, std::memory_order_release); }
  bool IsTickFeedEnabled() const { return feedEnabled_.load(std::memory_order_acquire); }
  int32_t GetSubmittedTickCount() const { return submitted_.load(std::memory_order_acquire); }

 private:
  // Link step of the loop: the current state's full or keep-alive link step,
  // else an idle tick every 33,333 microseconds while idle ticks are enabled.
  void StepLink();
  // Deletes the net system, the tick queue and the state machine, releases
  // the players, frees the ring.
  void ReleaseObjects();

  TEThreadSafeDLHeap heap_;
  TKZPropertyStore store_{&heap_};  // after the heap: it goes first

  std::atomic<TKZCore*> core_{nullptr};
  TKZNetStateMachine* machine_ = nullptr;
  TKZNetSystem* netSystem_ = nullptr;
  TKZNetPlayerTable* players_ = nullptr;
  TKZNetTickQueue* tickQueue_ = nullptr;
  TKZNetTickTiming* timing_ = nullptr;
  TECriticalSection ringLock_;
  TKZCommandRing ring_;  // guarded by ringLock_
  TECriticalSection notifyLock_;
  TKZNetNotifyFn notify_ = nullptr;  // guarded by notifyLock_
  void* notifyContext_ = nullptr;
  TEThreadEvent tickDone_;
  TKZNetClock clock_;
  TKZNetTickSink sink_;

  static constexpr int32_t kWindowsUnused = 0, kWindowClosed = 1, kWindowOpen = 2;
  std::atomic<int32_t> frameWindows_{kWindowsUnused};
  std::atomic<bool> idleTicksEnabled_{false};
  std::atomic<float> gameSpeed_{1.0f};
  std::atomic<int32_t> sessionClockScale_{1};
  std::atomic<bool> gamePaused_{false};
  std::atomic<bool> networked_{false};
  std::atomic<bool> setupDone_{false};
  std::atomic<int32_t> localClientId_{-1};
  std::atomic<bool> idle_{false};
  std::atomic<uint64_t> passes_{0};
  std::atomic<int32_t> connectionStatus_{0};
  std::atomic<int32_t> clearedAborts_{0};

  // Network thread only.
  int64_t lastTime_ = 0;
  int64_t elapsed_ = 0;
  bool tickInFlight_ = false;
  std::atomic<bool> feedEnabled_{true};
  std::atomic<int32_t> submitted_{0};
};

// Declares every key of the engine store in its order, with its type and
// initial value (0, false, 0.0 or empty; -1 for "360UserIndex" and
// "InviteeIndex"), under one Lock.
void DeclareEnginePropertyKeys(TKZPropertyStore& store);

// The process-wide network thread: the installed one, else one made on first
// use and kept until the process exits.
TKZNetworkControlThread& GetNetworkControlThread();
// Installs another instance as the process-wide one (null: back to the
// default instance).
void SetNetworkControlThread(TKZNetworkControlThread* thread);
// Its store: the engine's shared property store.
TKZPropertyStore* GetEnginePropertyStore();

// Installs the process-wide network heap as the calling thread's heap for the
// scope's lifetime (every network operation runs so, on any thread); the
// previous heap comes back at the end.
class TKZNetHeapScope {
 public:
  TKZNetHeapScope() : TKZNetHeapScope(GetNetworkControlThread()) {}
  explicit TKZNetHeapScope(TKZNetworkControlThread& thread) { BeginHeapScope(&scope_, thread.GetHeap()); }
  ~TKZNetHeapScope() { EndHeapScope(&scope_); }
  TKZNetHeapScope(const TKZNetHeapScope&) = delete;
  TKZNetHeapScope& operator=(const TKZNetHeapScope&) = delete;

 private:
  TEHeapScope scope_;
};
