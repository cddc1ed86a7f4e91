/*
 * Runs the network loop and owns what it works with: heap, store, command ring, state machine, net
 * system, players and tick queue. Commands posted by other threads wait in the ring until the loop
 * drains them, first to the state machine and then to the net system; answers go back through the
 * property store and the notification callback. SetUp builds the objects before a run and EndRun
 * takes them down on the loop's own thread. Locks guard the ring and the callback, while values
 * read by other threads are atomics.
 */
#include "kz/Network/KZNetworkControlThread.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "base/System/ETime.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetStates.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "platform/Thread.h"

namespace {

struct EngineKey {
  const char* name;
  int32_t type;
};

// In declaration order.
constexpr EngineKey kEngineKeys[] = {
    {"AllPlayersReady", TKZPropertyStore::kTypeBool},
    {"ClientIDsAssigned", TKZPropertyStore::kTypeBool},
    {"GameSpeed", TKZPropertyStore::kTypeFloat},
    {"GameIsPaused", TKZPropertyStore::kTypeBool},
    {"ChatMessage", TKZPropertyStore::kTypeData},
    {"WaitingOnThreadShutdown", TKZPropertyStore::kTypeBool},
    {"LastTickDuration", TKZPropertyStore::kType64},
    {"LastError", TKZPropertyStore::kTypeData},
    {"AvgPing", TKZPropertyStore::kTypeFloat},
    {"SessionURL", TKZPropertyStore::kTypeData},
    {"SessionSearchResults", TKZPropertyStore::kTypeData},
    {"SessionPlayers", TKZPropertyStore::kTypeData},
    {"RichPresenceSimText", TKZPropertyStore::kTypeData},
    {"SessionTimer", TKZPropertyStore::kTypeFloat},
    {"360UserIndex", TKZPropertyStore::kTypeInt},
    {"WaitingOnClientForget", TKZPropertyStore::kTypeBool},
    {"WaitingOnSetup", TKZPropertyStore::kTypeBool},
    {"360XUID", TKZPropertyStore::kTypeData},
    {"AbortGameMessage", TKZPropertyStore::kTypeData},
    {"LeaderboardReadResults", TKZPropertyStore::kTypeData},
    {"InviteInfo", TKZPropertyStore::kTypeData},
    {"InviteeIndex", TKZPropertyStore::kTypeInt},
    {"GameSettings", TKZPropertyStore::kTypeData},
    {"ConnectionQuality", TKZPropertyStore::kTypeInt},
};

// Null means that GetNetworkControlThread falls back to its own static instance.
std::atomic<TKZNetworkControlThread*> g_installed{nullptr};

}  // namespace

void DeclareEnginePropertyKeys(TKZPropertyStore& store) {
  store.Lock();
  for (const EngineKey& key : kEngineKeys) store.DeclareByName(key.name, key.type);
  store.SetIntByName("360UserIndex", -1);
  store.SetIntByName("InviteeIndex", -1);
  store.Unlock();
}

// ---------------------------------------------------------------------------
// Life of the object

TKZNetworkControlThread::TKZNetworkControlThread() {
  // The heap is prepared once: the store, which lives as long as this object,
  // keeps its values in it. Growth granularity 65,536 bytes (the default).
  heap_.SetName("Network");
  heap_.CreateDefault();
  DeclareEnginePropertyKeys(store_);
  players_ = new TKZNetPlayerTable;
  timing_ = new TKZNetTickTiming;
}

TKZNetworkControlThread::~TKZNetworkControlThread() {
  // The loop touches every member below: it ends first. Then the objects and
  // the store's entries, which live in the heap, go before it does.
  StopAndWait();
  // Another instance's table may be installed here, so only this object's own one is taken out.
  if (GetLocalPlayers() == players_) SetLocalPlayers(nullptr);
  // Has to run before the players table is deleted, because it clears the table through players_.
  ReleaseObjects();
  delete players_;
  delete timing_;
  store_.Clear();
}

// Shared by SetUp, EndRun and the destructor, so it must bear being called again: pointers are
// nulled after deletion. The state machine goes first, while the players, tick queue and net
// system still exist for its Shutdown.
void TKZNetworkControlThread::ReleaseObjects() {
  TKZNetHeapScope heap(*this);
  if (machine_) {
    machine_->Shutdown();
    delete machine_;
    machine_ = nullptr;
  }
  idle_.store(false, std::memory_order_release);
  players_->Clear();
  // The table outlives the net system, so its pointer is cut before the system is deleted below.
  players_->SetSystem(nullptr);
  delete tickQueue_;
  tickQueue_ = nullptr;
  delete netSystem_;
  netSystem_ = nullptr;
  // Other threads may still be in PostCommand, which pushes under this same lock.
  TECriticalSectionGuard guard(ringLock_);
  ring_.Release();
}

// One Lock spans the four writes, so a reader that also holds it never meets a half-reset set.
void TKZNetworkControlThread::ResetPropertyStore() {
  store_.Lock();
  store_.SetFloat(1.0f, TKZPropertyStore::KeyOf("GameSpeed"));
  store_.SetFloat(0.0f, TKZPropertyStore::KeyOf("SessionTimer"));
  store_.SetBoolByName("GameIsPaused", false);
  store_.SetBoolByName("ClientIDsAssigned", false);
  store_.Unlock();
}

// ---------------------------------------------------------------------------
// Set-up

void TKZNetworkControlThread::SetUp(TKZCore* core) {
  // Stored before the running check, so a repeated call rebinds the core even when nothing else is
  // rebuilt.
  core_.store(core, std::memory_order_release);
  // A running loop keeps the objects it works with; one that is leaving has
  // let them go by the time it has finished.
  if (IsRunning()) return;
  // A leaving thread calls ReleaseObjects itself in EndRun; going on earlier would let two threads
  // delete the same objects.
  WaitUntilFinished();

  TKZNetHeapScope heap(*this);
  ReleaseObjects();
  // The net system with the players table (2 local, 4 session slots).
  netSystem_ = new TKZNetSystem(this);
  players_->SetSystem(netSystem_);
  if (this == &GetNetworkControlThread()) SetLocalPlayers(players_);
  {
    // A failure here is only logged and set-up goes on; PostCommand then returns false for its
    // commands.
    TECriticalSectionGuard guard(ringLock_);
    if (Failed(ring_.SetUp(kRingEntries, kRingBytes, kCommandDataLimit)))
      DebugWrite(kDebugError, "Network thread: the command ring could not be set up");
  }
  // The net state machine: "Idle" is entered at its first update.
  machine_ = new TKZNetStateMachine;
  if (machine_) {
    machine_->AddNetStates(this);
    machine_->Start();
    machine_->ChangeState("Idle");
  } else {
    DebugWrite(kDebugError, "Network thread: the state machine could not be made");
  }
  tickQueue_ = new TKZNetTickQueue(this);
  tickQueue_->Reset();
  timing_->Reset(false);

  if (!FindDebugChannel("Network")) AddDebugChannel("Network", false, kDebugNoFastSlot);

  tickInFlight_ = false;
  tickDone_.Reset();
  // A stop flag left from an earlier run would make Run skip its loop and go straight to the
  // teardown.
  ClearStopFlag();
}

// ---------------------------------------------------------------------------
// The loop

bool TKZNetworkControlThread::SinkAcceptsTick() {
  // The feed switch comes before the sink, so switching it off also holds back ticks meant for a
  // custom sink.
  if (!IsTickFeedEnabled()) return false;
  if (sink_.accepts) return sink_.accepts(sink_.context);
  TKZCore* core = GetCore();
  return core && core->AcceptsTickData();
}

int32_t TKZNetworkControlThread::SubmitTick(TKZSimulationData* data) {
  int32_t result = -1;
  {
    // The core keeps a copy of its own: made on the general heap.
    TEHeapScopeGuard noHeap(nullptr);
    if (sink_.submit)
      result = sink_.submit(sink_.context, data);
    else if (TKZCore* core = GetCore())
      result = core->SubmitTickData(data);
  }
  // Zero and above mean the tick was taken; the initial -1 stays when there is neither a submit
  // function nor a core.
  if (result >= 0) submitted_.fetch_add(1, std::memory_order_acq_rel);
  return result;
}

int64_t TKZNetworkControlThread::ReadClock() {
  return clock_.now ? clock_.now(clock_.context) : TKZCore::Now();
}

void TKZNetworkControlThread::Sleep(uint32_t milliseconds) {
  if (clock_.sleep) clock_.sleep(clock_.context, milliseconds);
  else plat::SleepMs(milliseconds);
}

int32_t TKZNetworkControlThread::Run() {
  {
    TKZNetHeapScope heap(*this);
    TEThread::SetThreadName("Network thread");
    BeginRun();
    while (!IsStopRequested()) RunIteration();
    NetTrace("Network Thread Terminated...");
  }
  // Called after the block has closed the heap scope; ReleaseObjects opens one of its own for the
  // deletions.
  EndRun();
  return 0;
}

// Without a fresh clock reading, the first pass would count all the time since the object was made
// or last ran as elapsed.
void TKZNetworkControlThread::BeginRun() {
  UseFrameWindows(false);
  lastTime_ = ReadClock();
  elapsed_ = 0;
}

// Every step of a pass works with the elapsed time measured at the end of the previous pass, so
// the first one sees 0. Commands are drained before the state machine steps, which lets a change
// they request take effect in the same pass.
void TKZNetworkControlThread::RunIteration() {
  if (netSystem_) netSystem_->ServiceKit();
  DrainCommands();
  // The kit runs the player links' calls and store operations here.
  if (netSystem_ && netSystem_->GetInstance()) plat::GetNetKit().DispatchObjects(netSystem_->GetInstance());
  if (machine_) {
    const uint64_t elapsed = static_cast<uint64_t>(elapsed_);
    // The time is passed as low and high halves: 5,000,000,000 microseconds become 705,032,704 and
    // 1.
    machine_->Step(static_cast<uint32_t>(elapsed), static_cast<uint32_t>(elapsed >> 32));
    idle_.store(machine_->IsIdle(), std::memory_order_release);
  }
  StepLink();
  players_->RemoveLostPlayers(ReadClock());

  // A clock that went down wrapped around: its maximum brings it back.
  const int64_t now = ReadClock();
  // Unsigned arithmetic keeps the wrapped case defined. With a maximum of 1,000 for illustration,
  // a last time of 900 and a reading of 50 give 50 - 900 + 1,000 = 150.
  uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(lastTime_);
  if (now < lastTime_) elapsed += GetMaxMicroseconds();
  elapsed_ = static_cast<int64_t>(elapsed);
  lastTime_ = now;
  // Counted after the clock reading is stored and before the sleep, so a waiter is not held up by
  // the sleep.
  passes_.fetch_add(1, std::memory_order_acq_rel);
  Sleep(kLoopSleepMs);
}

void TKZNetworkControlThread::EndRun() {
  ReleaseObjects();
  // Written last: whoever waits for this key to turn false can rely on the objects being gone.
  store_.SetBoolByName("WaitingOnThreadShutdown", false);
}

void TKZNetworkControlThread::DrainCommands() {
  // Each payload is copied here because its ring entry is popped before the handler runs. The
  // handler therefore works without the ring lock, and other threads can go on posting meanwhile.
  uint8_t data[kCommandDataLimit];
  for (;;) {
    // Checked before each command, not once per drain, since the command just handled may have
    // requested the change.
    if (machine_ && machine_->HasPendingChange()) return;
    int32_t number = 0;
    int32_t length = 0;
    {
      TECriticalSectionGuard guard(ringLock_);
      if (ring_.IsEmpty()) return;
      const uint8_t* payload = nullptr;
      if (ring_.Front(&number, &payload, &length) && length >= 0 && length <= kCommandDataLimit) {
        if (length > 0) std::memcpy(data, payload, static_cast<size_t>(length));
      } else {
        number = -1;  // a damaged entry: dropped
        length = 0;
      }
      ring_.Pop();
    }
    // A dropped entry does not end the drain; the next one is tried.
    if (number < 0) continue;
    const bool handled = machine_ && machine_->HandleMessage(number, data, length);
    // Lowered at once rather than after the next Step, so other threads do not read the network as
    // idle while a change waits.
    if (machine_ && machine_->HasPendingChange()) idle_.store(false, std::memory_order_release);
    // The net system gets only what the current state did not handle; a command neither knows
    // passes without a log line.
    if (!handled && netSystem_) netSystem_->HandleCommand(number, data, length);
  }
}

// ---------------------------------------------------------------------------
// Commands and notifications

bool TKZNetworkControlThread::PostCommand(int32_t number, const void* data, int32_t length) {
  HRESULT result;
  {
    TKZNetHeapScope heap(*this);
    TECriticalSectionGuard guard(ringLock_);
    result = ring_.Push(number, data, length);
  }
  // Logged after the block, when the ring lock and the network heap are already given back.
  if (Failed(result)) DebugPrintf("Network command %d (%d bytes) lost: the command ring cannot take it", kDebugError, number, length);
  return Succeeded(result);
}

int32_t TKZNetworkControlThread::GetQueuedCommandCount() {
  TECriticalSectionGuard guard(ringLock_);
  return ring_.GetCount();
}

void TKZNetworkControlThread::SetNotificationCallback(TKZNetNotifyFn callback, void* context) {
  TECriticalSectionGuard guard(notifyLock_);
  notify_ = callback;
  notifyContext_ = context;
}

void TKZNetworkControlThread::SendNotification(int32_t code, const void* data, int32_t length) {
  HRESULT result = S_OK;
  {
    // Held through the callback itself, which is what lets SetNotificationCallback promise that no
    // old call is in progress. The callback must therefore not wait for another thread that is
    // changing the callback or sending a notification.
    TECriticalSectionGuard guard(notifyLock_);
    if (!notify_) return;
    TEHeapScopeGuard noHeap(nullptr);
    result = notify_(notifyContext_, code, data, length);
  }
  if (Failed(result)) DebugPrintf("Network notification %d (%d bytes) lost: the game did not take it", kDebugError, code, length);
}

// ---------------------------------------------------------------------------
// The process-wide instance

TKZNetworkControlThread& GetNetworkControlThread() {
  // An installed instance wins, and the static one is not even constructed until a call finds none
  // installed.
  if (TKZNetworkControlThread* installed = g_installed.load(std::memory_order_acquire)) return *installed;
  static TKZNetworkControlThread thread;
  return thread;
}

// Only the pointer is kept: the caller still owns the instance, which must stay alive while
// installed.
void SetNetworkControlThread(TKZNetworkControlThread* thread) { g_installed.store(thread, std::memory_order_release); }

// The result follows the installed instance, so a pointer kept across SetNetworkControlThread may
// name the former store.
TKZPropertyStore* GetEnginePropertyStore() { return &GetNetworkControlThread().GetPropertyStore(); }
