/*
 * Turns the session players' input frames into numbered ticks and decides when each goes to the
 * engine. A LinkStep call assembles the next tick once every present player has a frame for it,
 * queues it in ready_ and releases at most one tick; another has to wait until the engine signals
 * the end of that one. Offline the clock and a buffering phase set the pace, online the result of
 * the kit's step does, which also reveals stalls, time-outs and divergence. The session timer
 * advances with released ticks, not with the clock.
 */
#include "kz/Network/KZNetTickQueue.h"

#include <iterator>

#include "base/System/EDebug.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetStates.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

// ---------------------------------------------------------------------------
// TKZNetTickTiming

void TKZNetTickTiming::Reset(bool networked) {
  defaultDuration_ = kDefaultTickDuration;
  longestDuration_ = kDefaultTickDuration;
  for (int64_t& sample : samples_) sample = 0;
  writeIndex_ = 0;
  sampleCount_ = 0;
  full_ = false;
  // Comes after defaultDuration_ is set, because the lead count is derived from it.
  RecomputeLeadCount(networked);
}

// Online the lead is the time of eight default ticks, expressed in ticks of the current length,
// rounded and held between 2 and 8. Ticks twice the default give 4.5, cut to 4; ticks ten times
// the default give 1.3, raised to 2. Offline it is 1. The early return also keeps a zero duration
// out of the division.
void TKZNetTickTiming::RecomputeLeadCount(bool networked) {
  if (!networked || defaultDuration_ <= 0) {
    leadCount_ = networked ? 8 : 1;
    return;
  }
  const double lead = 8.0 * static_cast<double>(kDefaultTickDuration) / static_cast<double>(defaultDuration_) + 0.5;
  leadCount_ = lead < 2.0 ? 2 : lead > 8.0 ? 8 : static_cast<int32_t>(lead);
}

void TKZNetTickTiming::AddSample(int64_t duration) {
  samples_[writeIndex_] = duration;
  // The ring counts as full from its first wrap until Reset; later samples overwrite the oldest.
  if (++writeIndex_ == kSampleCount) {
    writeIndex_ = 0;
    full_ = true;
  }
  if (sampleCount_ < kSampleCount) ++sampleCount_;
}

int64_t TKZNetTickTiming::GetDurationEstimate() const {
  if (full_) {
    int64_t sum = 0;
    for (int64_t sample : samples_) sum += sample;
    // A full ring gives the mean plus a margin, never less than the default tick.
    const int64_t estimate = sum / kSampleCount + kEstimateMargin;
    return estimate < kDefaultTickDuration ? kDefaultTickDuration : estimate;
  }
  // Before the ring is full the newest sample stands alone, without margin or lower bound. After
  // one sample writeIndex_ is 1 and slot 0 is read.
  if (sampleCount_ > 0) return samples_[(writeIndex_ + kSampleCount - 1) % kSampleCount];
  return defaultDuration_;
}

// ---------------------------------------------------------------------------
// TKZNetTickQueue

namespace {

// The scaled duration of a tick: negative or not a number is 0, above the
// longest tick the longest.
int64_t ScaleTick(int64_t duration, float speed) {
  const double scaled = static_cast<double>(duration) * static_cast<double>(speed);
  // The negated comparison also catches NaN, which a plain test for less than zero would let
  // through. Both bounds are checked before the cast, since converting a double that does not fit
  // is undefined.
  if (!(scaled >= 0.0)) return 0;
  if (scaled > static_cast<double>(TKZNetTickQueue::kMaxTickDuration)) return TKZNetTickQueue::kMaxTickDuration;
  return static_cast<int64_t>(scaled);
}

}  // namespace

void TKZNetTickQueue::Reset() {
  ready_.clear();
  seeds_.clear();
  accumulated_ = 0;
  nextTick_ = 0;
  lastReleased_ = 0;
  // Starting in the buffering state makes the first offline ticks wait until the lead is queued.
  buffering_ = true;
  // Matches the 30 that StartSyncSimulation configures, so a first step at that rate traces no
  // change.
  knownStepFrequency_ = 30;
  knownInputDelay_ = 0;
  lastStepTime_ = 0;
  stalled_ = false;
  diverged_ = false;
  timerValue_ = 0.0f;
  timerPhase_ = kTimerOff;
}

// More than a question: it adds the elapsed time, takes note of a finished tick and, when true,
// uses up the time. Call it once per release decision, and hand over the same elapsed time only
// once.
bool TKZNetTickQueue::IsTickDue(int64_t elapsed, int64_t period, bool force) {
  accumulated_ += elapsed;
  TEThreadEvent& done = thread_->GetTickDoneEvent();
  // The end of a tick is noticed here by polling. Clearing the flag and the event together readies
  // both for the next Submit.
  if (thread_->IsTickInFlight() && done.IsSignalled()) {
    thread_->SetTickInFlight(false);
    done.Reset();
  }
  if (thread_->IsNetworked()) {
    // Online the kit sets the pace, so the only hindrance is a tick still in flight; the
    // accumulated time is not tested.
    if (thread_->IsTickInFlight()) return false;
    accumulated_ -= period;
    releasedThisIteration_ = true;
    return true;
  }
  if (thread_->IsTickInFlight() || accumulated_ <= period || !(force || !ready_.empty()) ||
      !thread_->SinkAcceptsTick())
    return false;
  // Set to zero, not reduced by the period, so a late tick is not followed by a burst. With 50000
  // accumulated against a period of 30000, the extra 20000 is dropped.
  accumulated_ = 0;
  releasedThisIteration_ = true;
  return true;
}

void TKZNetTickQueue::LinkStep(int64_t elapsed, bool keepAliveOnly) {
  if (thread_->IsGamePaused()) return;
  // Keeps the link stepping without assembling or releasing ticks; the step's result is not looked
  // at.
  if (keepAliveOnly) {
    if (thread_->IsNetworked() && thread_->GetNetSystem()) thread_->GetNetSystem()->StepSyncSim();
    return;
  }
  releasedThisIteration_ = false;
  if (thread_->IsNetworked())
    LinkStepOnline(elapsed);
  else
    LinkStepOffline(elapsed);
}

void TKZNetTickQueue::LinkStepOffline(int64_t elapsed) {
  if (!thread_->MayStepOfflineTicks()) return;
  AssembleNextTick();
  // While buffering, idle ticks keep the engine going without moving the world. Both branches pass
  // through IsTickDue once, so the elapsed time is counted once.
  if (BufferingAllowsRelease())
    ReleaseNextReadyTick(elapsed, kOfflinePeriod);
  else
    ReleaseIdleTick(elapsed, kOfflinePeriod);
}

void TKZNetTickQueue::LinkStepOnline(int64_t elapsed) {
  TKZNetSystem* system = thread_->GetNetSystem();
  // While a tick is in flight the kit is not stepped either, so the simulation cannot run ahead of
  // the engine.
  if (!system || !IsTickDue(elapsed, kOfflinePeriod, false)) return;
  const int32_t result = system->StepSyncSim();
  int64_t now = thread_->ReadClock();
  plat::NetKit& kit = plat::GetNetKit();
  switch (result) {
    case plat::kSyncSimStepped: {
      lastStepTime_ = now;
      const int32_t frequency = kit.GetStepFrequency(system->GetSyncSim());
      if (frequency != knownStepFrequency_) {
        NetTrace("Stepping frequency changed to %i Hz", frequency);
        knownStepFrequency_ = frequency;
      }
      const int32_t delay = kit.GetInputDelayMs(system->GetSyncSim());
      if (delay != knownInputDelay_) {
        NetTrace("Stepping input delay changed to %i ms", delay);
        knownInputDelay_ = delay;
      }
      // A networked tick lasts the kit's step period on every station. The
      // session time a station reads after its step would not do: which
      // tick a step releases depends on how many the station has queued
      // (one whose peer's frames came late releases an older tick), so the
      // same tick would last 33 ms on one station and 34 on the other, and
      // their worlds would part.
      stepDuration_ = frequency > 0 ? 1000000 / frequency : TKZNetTickTiming::kDefaultTickDuration;
      break;
    }
    case 3:
    case 4:
    case 5:
      // A failed station stays failed: the kit answers the same on every
      // later step, and the match is aborted once.
      if (!diverged_) {
        diverged_ = true;
        Abort("Divergence detected by SyncSim, aborting...");
      }
      break;
    case plat::kSyncSimStopped:
      // A stopped simulation refreshes the time as well, so it does not count as a stall.
      lastStepTime_ = now;
      break;
    default:
      break;
  }
  // Results that leave lastStepTime_ alone let this wait grow from call to call.
  const int64_t waited = now - lastStepTime_;
  if (waited > kStepTimeout) {
    Abort("Timeout reached while waiting for the next step, aborting...");
    // Restarting the wait keeps the abort from repeating on every call that follows.
    lastStepTime_ = now;
  } else if (waited > kStallTime) {
    // The flag turns a lasting stall into one notification, and the first call after it into one
    // more.
    if (!stalled_) {
      stalled_ = true;
      thread_->SendNotification(kNetNotifyLinkStalls, nullptr, 0);
    }
  } else if (stalled_) {
    stalled_ = false;
    thread_->SendNotification(kNetNotifyLinkSteps, nullptr, 0);
  }
  AssembleNextTick();
  if (ready_.empty()) {
    // The elapsed time was already added at the top, hence the 0.
    if (stalled_) ReleaseIdleTick(0, stepDuration_);
    return;
  }
  // Normally one queued tick goes out per kit step, lasting 33333 microseconds at 30 Hz. During a
  // stall the queue drains without steps, until idle ticks take over.
  if (result == plat::kSyncSimStepped || stalled_) ReleaseNextReadyTick(0, stepDuration_);
}

void TKZNetTickQueue::Abort(const char* trace) {
  NetTrace("%s", trace);
  // A peer that stops stepping in the final phase has ended the match by the
  // time limit on its station: so it ends here.
  if (EndFinalPhase()) return;
  // The reason is in the store before the notification goes out, so whoever reacts to it can read
  // it.
  thread_->GetPropertyStore().SetStringByName("AbortGameMessage", kAbortOtherPlayerLeft);
  thread_->SendNotification(kNetNotifyMatchAborted, nullptr, 0);
}

// Returns false without changing anything when a present player still lacks the frame for this
// tick, so the same tick is tried again on the next call.
bool TKZNetTickQueue::AssembleNextTick() {
  const int32_t tick = nextTick_;
  TKZNetPlayerTable& players = thread_->GetPlayers();
  TKZNetPlayer* session[TKZNetPlayerTable::kSessionSlots];
  const int32_t count = players.PresentSessionPlayers(session);
  // With nobody to wait for, only the ticks whose messages were built: the
  // queue would otherwise fill without end.
  if (count == 0 && tick >= players.GetNextTickNumber()) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!session[i]->HasFrameFor(tick)) return false;

  TERef held;
  auto* data = new TKZSimulationData;
  held.Adopt(data);
  // Looking at the front alone relies on the ascending order that RecordSeed keeps. Online, a tick
  // without a seed is still queued, but traced.
  if (!seeds_.empty() && seeds_.front().first == tick) {
    data->randomSeed = seeds_.front().second;
    seeds_.pop_front();
  } else if (thread_->IsNetworked()) {
    NetTrace("Failed to get random seed for frame %d\n", tick);
  }
  data->tickNumber = tick;
  int32_t localClientId = -1;
  // Walking by client id gives the client data the same order on every station, whichever player
  // is local there.
  for (int32_t id = 0; id < TKZNetPlayerTable::kSessionSlots; ++id) {
    TKZNetPlayer* player = players.FindByClientId(id);
    if (!player) continue;
    TERef clientHeld;
    auto* client = new TKZClientSimulationData;
    clientHeld.Adopt(client);
    client->clientId = id;
    const float* floats = player->GetNewestFloats();
    client->focus = TEVector3{floats[0], floats[1], floats[2]};
    player->TakeFrame(tick, &client->commands, nullptr);
    data->clientData.Add(client);
    // Overwritten for each client, so the tick ends up with the focus of the highest client id
    // present.
    data->focus = client->focus;
    if (player->IsLocal()) localClientId = id;
  }
  if (localClientId >= 0) thread_->SetLocalClientId(localClientId);
  ready_.push_back(held);
  ++nextTick_;
  return true;
}

// Once the queue runs dry, nothing is released until it holds the lead count again. With the
// offline lead of 1, a single queued tick ends the buffering in the same call.
bool TKZNetTickQueue::BufferingAllowsRelease() {
  if (!buffering_) {
    if (!ready_.empty()) return true;
    NetTrace("Buffering... (tick index %i)", nextTick_);
    buffering_ = true;
    return false;
  }
  TKZNetTickTiming& timing = thread_->GetTickTiming();
  if (static_cast<int32_t>(ready_.size()) >= timing.GetLeadCount()) {
    NetTrace("Buffering complete.");
    buffering_ = false;
  }
  // Without a valid stamp, the first tick after buffering lasts the nominal period and not the
  // whole time spent waiting.
  timing.InvalidateStamp();
  return !buffering_;
}

void TKZNetTickQueue::ReleaseNextReadyTick(int64_t elapsed, int64_t time) {
  const bool networked = thread_->IsNetworked();
  // Online the caller has already passed IsTickDue; asking again would subtract a second period.
  if (!networked && !IsTickDue(elapsed, kOfflinePeriod, false)) return;
  if (ready_.empty()) return;
  // This reference keeps the tick alive after it leaves the queue.
  TERef held = ready_.front();
  ready_.pop_front();
  auto* data = held.As<TKZSimulationData>();

  TKZNetTickTiming& timing = thread_->GetTickTiming();
  const int64_t now = thread_->ReadClock();
  const bool hadStamp = timing.IsStampValid();
  const int64_t sinceLast = now - timing.GetStamp();
  timing.SetStamp(now);
  // Offline a tick lasts the real time since the previous release, online the fixed step time that
  // all stations share. Game speed scales either: 40000 microseconds at speed 0.5 become 20000.
  const int64_t duration = ScaleTick(!networked && hadStamp ? sinceLast : time, thread_->GetGameSpeed());
  data->runWorldStep = 1;
  data->tickDuration = duration;
  TKZNetSyncChecker* checker = thread_->GetNetSystem() ? &thread_->GetNetSystem()->GetSyncChecker() : nullptr;
  // The previous tick is no longer in flight here, so its record can be closed before the new one
  // is opened. Tick 0 has no predecessor.
  if (checker && data->tickNumber > 0) checker->CloseTick(data->tickNumber - 1);
  if (data->tickNumber >= 7)
    timing.AddSample(static_cast<int64_t>(
        thread_->GetPropertyStore().Get64(TKZPropertyStore::KeyOf("LastTickDuration"))));
  if (checker) checker->RecordTick(data);
  // Stored before Submit and before the timer advances, so a tick sees the session time at its
  // start, without its own duration.
  tickTimer_.store(ShownSessionTimer(), std::memory_order_release);
  Submit(data);
  const int32_t lead = timing.GetLeadCount();
  if (static_cast<int32_t>(ready_.size()) > lead)
    NetTrace("Backlog of %d data packets (%d buffered)", static_cast<int32_t>(ready_.size()) - lead, lead);
  AdvanceSessionTimer(duration);
  lastReleased_ = data->tickNumber;
}

void TKZNetTickQueue::ReleaseIdleTick(int64_t elapsed, int64_t period) {
  // Forced, since an idle tick needs nothing in ready_. It touches neither the session timer nor
  // the timing samples.
  if (!IsTickDue(elapsed, period, true)) return;
  TERef held;
  auto* data = new TKZSimulationData;
  held.Adopt(data);
  data->runWorldStep = 0;
  Submit(data);
}

void TKZNetTickQueue::Submit(TKZSimulationData* data) {
  // Flag and event are prepared before the hand-over. Were the event reset afterwards, a tick that
  // ended quickly would lose its signal and the queue would wait for it forever.
  thread_->SetTickInFlight(true);
  thread_->GetTickDoneEvent().Reset();
  if (thread_->SubmitTick(data) >= 0) return;
  // The tick never starts, so no end of it will be signalled: the next one
  // may go.
  DebugPrintf("Tick %d lost: the engine core refused it", kDebugError, data->tickNumber);
  thread_->SetTickInFlight(false);
}

// Searches from the back, where a new seed usually belongs. With ticks 4, 5 and 7 stored, 6 moves
// past 7 and lands behind 5.
void TKZNetTickQueue::RecordSeed(int32_t tickIndex, uint16_t seed) {
  auto position = seeds_.end();
  while (position != seeds_.begin() && std::prev(position)->first > tickIndex) --position;
  seeds_.insert(position, {tickIndex, seed});
}

// ---------------------------------------------------------------------------
// The session timer

float TKZNetTickQueue::ShownSessionTimer() const {
  // The -2 marks the final phase and cannot be mistaken for a time, since other phases show 0 or
  // more.
  return timerPhase_ == kTimerFinal ? -2.0f : timerValue_ > 0.0f ? timerValue_ : 0.0f;
}

void TKZNetTickQueue::MirrorSessionTimer() {
  thread_->GetPropertyStore().SetFloat(ShownSessionTimer(), TKZPropertyStore::KeyOf("SessionTimer"));
}

void TKZNetTickQueue::SetUpSessionTimer(bool countDown, float seconds) {
  NetTrace("Session timer set up: %s %.1f s at %d times its pace (tick %d)", countDown ? "down from" : "off,", seconds,
           thread_->GetSessionClockScale(), nextTick_);
  timerValue_ = countDown ? seconds : 0.0f;
  timerPhase_ = countDown ? kTimerCountingDown : kTimerOff;
  MirrorSessionTimer();
}

void TKZNetTickQueue::CountSessionTimerUp() {
  timerValue_ = 0.0f;
  timerPhase_ = kTimerCountingUp;
  MirrorSessionTimer();
}

void TKZNetTickQueue::AdvanceSessionTimer(int64_t microseconds) {
  // Microseconds become seconds, multiplied by the session clock scale: 50000 at scale 2 moves the
  // timer by 0.1 s. The duration is already scaled by game speed, so the timer slows along with
  // the game.
  const float step =
      static_cast<float>(static_cast<double>(microseconds) * 0.000001 * thread_->GetSessionClockScale());
  switch (timerPhase_) {
    case kTimerCountingUp:
      timerValue_ += step;
      break;
    case kTimerCountingDown:
    case kTimerFinal:
      timerValue_ -= step;
      if (timerValue_ < 0.0f) {
        // A countdown runs out twice: first into the final phase, which loads its own seconds,
        // then into the end. Both calls mirror the timer themselves, hence the early returns.
        if (timerPhase_ == kTimerFinal) {
          NetTrace("Session timer ran out (tick %d)", lastReleased_);
          EndFinalPhase();
          return;
        } else {
          EnterFinalPhase();
          return;
        }
      }
      break;
    default:
      return;
  }
  MirrorSessionTimer();
}

// The result tells Abort whether the match ended by time. Switching the phase off makes a second
// call return false, so the notification goes out once.
bool TKZNetTickQueue::EndFinalPhase() {
  if (timerPhase_ != kTimerFinal) return false;
  thread_->SendNotification(kNetNotifyTimeRanOut, nullptr, 0);
  timerValue_ = 0.0f;
  timerPhase_ = kTimerOff;
  MirrorSessionTimer();
  return true;
}

void TKZNetTickQueue::EnterFinalPhase() {
  // A repeated time-up command must not restart the final seconds.
  if (timerPhase_ == kTimerFinal) return;
  timerPhase_ = kTimerFinal;
  timerValue_ = kFinalPhaseSeconds;
  NetTrace("Session timer: the final phase (tick %d)", lastReleased_);
  TKZNetSystem* system = thread_->GetNetSystem();
  if ((system && system->IsHost()) || thread_->IsSetupDone()) {
    if (TKZNetLocalPlayer* player = thread_->GetPlayers().GetFirstLocalPlayer()) {
      TKZGameEndsCommand ends;
      player->SubmitClientCommand(&ends);
    }
  }
  thread_->SendNotification(kNetNotifyFinalPhase, nullptr, 0);
  MirrorSessionTimer();
}
