#include "kz/Network/KZNetworkThread.h"

#include <atomic>
#include <cstring>

#include "base/System/EDebug.h"
#include "base/Memory/EHeap.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

constexpr int32_t kRingEntries = 128;
constexpr int32_t kRingBytes = 0x10000;
constexpr int32_t kRingLimit = 0x4000;

// The network layer's state. Made on first use and kept for the process's
// life, so that the thread object, which outlives static destruction order,
// never finds it gone.
struct NetworkState {
  TECriticalSection ringLock;
  TKZCommandRing ring;
  TEThreadEvent tickEnded;
  std::atomic<TKZCore*> core{nullptr};
  std::atomic<bool> gameFlags[2] = {false, false};
  std::atomic<float> gameSpeed{1.0f};
  std::atomic<bool> paused{false};
  std::atomic<bool> networked{false};
  std::atomic<bool> setupDone{false};
  std::atomic<bool> feedEnabled{true};
  std::atomic<int32_t> submitted{0};
  // Network thread only: the feed wants to submit, and when it last did.
  bool wanted = true;
  int64_t lastSubmission = 0;
  int32_t tickNumber = 0;

  NetworkState() {
    TEHeapScopeGuard heap(GetNetworkControlThread().GetHeap());
    ring.SetUp(kRingEntries, kRingBytes, kRingLimit);
  }
};

NetworkState& State() {
  static NetworkState* state = new NetworkState;
  return *state;
}

TKZPropertyStore& Store() { return GetNetworkControlThread().GetPropertyStore(); }

void ExecuteNetworkCommand(NetworkState& state, int32_t number) {
  switch (number) {
    case kNetworkCommandGameSpeedChanged:
      state.gameSpeed.store(Store().GetFloat(TKZPropertyStore::KeyOf("GameSpeed")), std::memory_order_release);
      break;
    case kNetworkCommandPauseChanged:
      state.paused.store(Store().GetBool(TKZPropertyStore::KeyOf("GameIsPaused")), std::memory_order_release);
      break;
    case kNetworkCommandStopTicking:
      // The next activation starts a fresh feed.
      state.wanted = true;
      state.tickEnded.Reset();
      break;
    case kNetworkCommandSetUp:
      state.setupDone.store(true, std::memory_order_release);
      Store().SetBoolByName("WaitingOnSetup", false);
      break;
    default:
      break;
  }
}

void RunNetworkCommands(NetworkState& state) {
  for (;;) {
    int32_t number = 0;
    {
      TECriticalSectionGuard guard(state.ringLock);
      if (state.ring.IsEmpty()) return;
      const uint8_t* payload = nullptr;
      int32_t length = 0;
      if (!state.ring.Front(&number, &payload, &length)) number = 0;
      state.ring.Pop();
    }
    ExecuteNetworkCommand(state, number);
  }
}

// The timer task: hands the next tick's data to the core when one is wanted.
void FeedTick(NetworkState& state, TKZCore* core) {
  if (!state.wanted && state.tickEnded.IsSignalled()) state.wanted = true;
  if (!state.wanted || !core || !state.feedEnabled.load(std::memory_order_acquire)) return;

  const int64_t now = TKZCore::Now();
  int64_t step = state.lastSubmission == 0 ? kMaxTickStep : now - state.lastSubmission;
  if (step < 0) step = 0;
  if (step > kMaxTickStep) step = kMaxTickStep;
  const bool paused = state.paused.load(std::memory_order_acquire);

  TERef held;
  TKZSimulationData* data = new TKZSimulationData;
  held.Adopt(data);
  data->tickDuration = paused ? 0 : ScaleFrameDuration(step, state.gameSpeed.load(std::memory_order_acquire));
  data->tickNumber = state.tickNumber + 1;
  data->runWorldStep = paused ? 0 : 1;

  // Reset before submitting: the core sets it again when this tick ends.
  state.tickEnded.Reset();
  if (core->SubmitTickData(data) == 0) {
    state.wanted = false;
    state.lastSubmission = now;
    ++state.tickNumber;
    state.submitted.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace

HRESULT PostNetworkThreadCommand(int32_t number, const void* data, int32_t length) {
  NetworkState& state = State();
  HRESULT result;
  {
    TEHeapScopeGuard heap(GetNetworkControlThread().GetHeap());
    TECriticalSectionGuard guard(state.ringLock);
    result = state.ring.Push(number, data, length);
  }
  if (Failed(result)) DebugPrintf("Network command %d (%d bytes) dropped", kDebugError, number, length);
  return result;
}

TEThreadEvent& GetTickEndedEvent() { return State().tickEnded; }

bool IsNetworkGame() {
  NetworkState& state = State();
  return state.gameFlags[0].load(std::memory_order_acquire) || state.gameFlags[1].load(std::memory_order_acquire);
}

void SetNetworkGameFlags(bool first, bool second) {
  State().gameFlags[0].store(first, std::memory_order_release);
  State().gameFlags[1].store(second, std::memory_order_release);
}

float GetNetworkGameSpeed() { return State().gameSpeed.load(std::memory_order_acquire); }
void SetNetworkGameSpeed(float speed) { State().gameSpeed.store(speed, std::memory_order_release); }
bool IsNetworkGamePaused() { return State().paused.load(std::memory_order_acquire); }
bool GetNetworkedFlag() { return State().networked.load(std::memory_order_acquire); }
bool GetSetupDoneFlag() { return State().setupDone.load(std::memory_order_acquire); }
void SetNetworkTickFeedEnabled(bool enabled) { State().feedEnabled.store(enabled, std::memory_order_release); }
bool IsNetworkTickFeedEnabled() { return State().feedEnabled.load(std::memory_order_acquire); }
int32_t GetNetworkSubmittedTickCount() { return State().submitted.load(std::memory_order_acquire); }
TKZCore* GetNetworkCore() { return State().core.load(std::memory_order_acquire); }

// ---------------------------------------------------------------------------
// The thread.

int32_t TKZNetworkControlThread::Run() {
  TEThread::SetThreadName("Network thread");
  NetworkState& state = State();
  while (!IsStopRequested()) {
    RunNetworkCommands(state);
    FeedTick(state, state.core.load(std::memory_order_acquire));
    if (state.wanted)
      plat::SleepMs(kNetworkPollMs);  // the core refused: no world yet, or ticking disabled
    else
      state.tickEnded.Wait(kNetworkWaitMs);
  }
  return 0;
}

void TKZNetworkControlThread::StartWithCore(TKZCore* core, int32_t processor) {
  if (IsRunning()) return;
  WaitUntilFinished();  // a thread that is leaving its loop
  NetworkState& state = State();
  state.core.store(core, std::memory_order_release);
  state.wanted = true;
  state.lastSubmission = 0;
  state.tickEnded.Reset();
  ClearStopFlag();
  Start(processor);
}

void TKZNetworkControlThread::StopAndUnbind() {
  StopAndWait();
  State().core.store(nullptr, std::memory_order_release);
}
