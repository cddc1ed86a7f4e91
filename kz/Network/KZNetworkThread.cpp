#include "kz/Network/KZNetworkThread.h"

#include "base/System/EThread.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetworkControlThread.h"

// ---------------------------------------------------------------------------
// The stand-in tick feed: hands the next tick's data to the core when the
// last one has ended.

void TKZNetworkControlThread::StepLink() {
  if (tickInFlight_ && tickDone_.IsSignalled()) tickInFlight_ = false;
  TKZCore* core = GetCore();
  if (tickInFlight_ || !core || !IsTickFeedEnabled()) return;

  const int64_t now = TKZCore::Now();
  int64_t step = lastSubmission_ == 0 ? kMaxTickStep : now - lastSubmission_;
  if (step < 0) step = 0;
  if (step > kMaxTickStep) step = kMaxTickStep;
  const bool paused = IsGamePaused();

  TERef held;
  TKZSimulationData* data = new TKZSimulationData;
  held.Adopt(data);
  data->tickDuration = paused ? 0 : ScaleFrameDuration(step, GetGameSpeed());
  data->tickNumber = tickNumber_ + 1;
  data->runWorldStep = paused ? 0 : 1;

  // Reset before submitting: the core sets it again when this tick ends.
  tickDone_.Reset();
  if (core->SubmitTickData(data) == 0) {
    tickInFlight_ = true;
    lastSubmission_ = now;
    ++tickNumber_;
    submitted_.fetch_add(1, std::memory_order_acq_rel);
  }
}

void TKZNetworkControlThread::StopTickFeed() {
  SetIdleTicksEnabled(false);
  tickInFlight_ = false;
  tickDone_.Reset();
}

// ---------------------------------------------------------------------------
// The process-wide thread's services

void PostNetworkThreadCommand(int32_t number, const void* data, int32_t length) {
  GetNetworkControlThread().PostCommand(number, data, length);
}

void SendNetworkNotification(int32_t code, const void* data, int32_t length) {
  GetNetworkControlThread().SendNotification(code, data, length);
}

void SetNetworkNotificationCallback(TKZNetNotifyFn callback, void* context) {
  GetNetworkControlThread().SetNotificationCallback(callback, context);
}

TEThreadEvent& GetTickEndedEvent() { return GetNetworkControlThread().GetTickDoneEvent(); }
bool IsNetworkGame() { return GetNetworkControlThread().IsNetworkGame(); }
void SetNetworkGameFlags(bool first, bool second) { GetNetworkControlThread().SetGameFlags(first, second); }
float GetNetworkGameSpeed() { return GetNetworkControlThread().GetGameSpeed(); }
void SetNetworkGameSpeed(float speed) { GetNetworkControlThread().SetGameSpeed(speed); }
bool IsNetworkGamePaused() { return GetNetworkControlThread().IsGamePaused(); }
bool GetNetworkedFlag() { return GetNetworkControlThread().IsNetworked(); }
bool GetSetupDoneFlag() { return GetNetworkControlThread().IsSetupDone(); }
void SetNetworkTickFeedEnabled(bool enabled) { GetNetworkControlThread().SetTickFeedEnabled(enabled); }
bool IsNetworkTickFeedEnabled() { return GetNetworkControlThread().IsTickFeedEnabled(); }
int32_t GetNetworkSubmittedTickCount() { return GetNetworkControlThread().GetSubmittedTickCount(); }
TKZCore* GetNetworkCore() { return GetNetworkControlThread().GetCore(); }
