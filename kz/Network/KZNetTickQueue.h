// The tick queue: on the network thread it assembles, for every simulation
// tick, one TKZSimulationData with every client's commands for that tick and
// the tick's random seed, keeps the assembled ticks in order, and hands them
// to the engine core one at a time, when the core is free and the pacing
// allows. Offline (single player, split screen) the pacing follows real time,
// at most one tick per 8,333 microseconds, each lasting the real time since
// the previous release times the game speed (at most 100,000 microseconds);
// online it follows the steps of the kit's lock-step simulation.
//
// Also here: the tick timing record (lead count, the durations of the last
// ticks, the release stamp) and the session timer of a match.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <utility>

#include "base/Object/EObject.h"

class TKZNetworkControlThread;
class TKZSimulationData;

class TKZNetTickTiming {
 public:
  static constexpr int64_t kDefaultTickDuration = 33333;
  static constexpr int32_t kSampleCount = 10;
  // Added to the average of full samples for the estimate a message carries.
  static constexpr int64_t kEstimateMargin = 6000;

  // Default and longest duration 33,333, no samples, the lead count anew.
  void Reset(bool networked);
  // Offline 1; online 8 x 33,333 / default duration + 0.5, held in 2..8.
  void RecomputeLeadCount(bool networked);
  int32_t GetLeadCount() const { return leadCount_; }
  int64_t GetDefaultDuration() const { return defaultDuration_; }
  void SetDefaultDuration(int64_t duration) { defaultDuration_ = duration; }

  // Writes the sample at the write index, which runs 0..9 and wraps; the
  // samples count as full from the first wrap on.
  void AddSample(int64_t duration);
  bool AreSamplesFull() const { return full_; }
  // Full samples: their average + 6,000, at least 33,333; else the newest
  // sample; with none the default duration.
  int64_t GetDurationEstimate() const;

  // The clock value of the last release, when valid.
  bool IsStampValid() const { return stampValid_; }
  int64_t GetStamp() const { return stamp_; }
  void SetStamp(int64_t now) {
    stamp_ = now;
    stampValid_ = true;
  }
  void InvalidateStamp() { stampValid_ = false; }

 private:
  int64_t defaultDuration_ = kDefaultTickDuration;
  int64_t longestDuration_ = kDefaultTickDuration;
  int32_t leadCount_ = 1;
  int64_t samples_[kSampleCount] = {};
  int32_t writeIndex_ = 0;
  int32_t sampleCount_ = 0;
  bool full_ = false;
  int64_t stamp_ = 0;
  bool stampValid_ = false;
};

class TKZNetTickQueue {
 public:
  // Offline release period, the idle-tick period of the loop and the longest
  // tick (microseconds).
  static constexpr int64_t kOfflinePeriod = 8333;
  static constexpr int64_t kIdlePeriod = 33333;
  static constexpr int64_t kMaxTickDuration = 100000;
  // Online: no step for this long stalls the link; this long aborts.
  static constexpr int64_t kStallTime = 400000;
  static constexpr int64_t kStepTimeout = 4000000;

  // Session timer phases.
  static constexpr int32_t kTimerOff = 0;
  static constexpr int32_t kTimerCountingUp = 1;
  static constexpr int32_t kTimerCountingDown = 2;
  static constexpr int32_t kTimerFinal = 3;
  static constexpr float kFinalPhaseSeconds = 6.0f;

  explicit TKZNetTickQueue(TKZNetworkControlThread* thread) : thread_(thread) {}
  TKZNetTickQueue(const TKZNetTickQueue&) = delete;
  TKZNetTickQueue& operator=(const TKZNetTickQueue&) = delete;

  // Drops every ready tick and the seeds; next tick 0, buffering, the timer
  // off, the kit's known settings back to 30 Hz and 0 ms.
  void Reset();

  // The link step of one loop iteration. Full mode (a state releases ticks):
  // offline assemble and release paced by real time; online step the kit's
  // simulation, watch for stalls, assemble and release one tick per step.
  // Keep-alive mode: online only the kit's step.
  void LinkStep(int64_t elapsed, bool keepAliveOnly);
  // Hands a tick without commands to the core when one is due (always
  // forced).
  void ReleaseIdleTick(int64_t elapsed, int64_t period);
  // Whether a tick may go now; adds the elapsed time first.
  bool IsTickDue(int64_t elapsed, int64_t period, bool force);
  // Builds the next tick's data when every session player holds its frame.
  // True when a tick was assembled.
  bool AssembleNextTick();
  // Inserts the pair after the last pair whose index is not above it.
  void RecordSeed(int32_t tickIndex, uint16_t seed);

  // Session timer: count down from the seconds, or (flag clear) switch off;
  // count up from 0; the time is up; advance by microseconds.
  void SetUpSessionTimer(bool countDown, float seconds);
  void CountSessionTimerUp();
  void EnterFinalPhase();
  // The final phase ends at once, as its running out ends it (notification
  // 12, the timer off); false outside the final phase.
  bool EndFinalPhase();
  void AdvanceSessionTimer(int64_t microseconds);
  float GetSessionTimerValue() const { return timerValue_; }
  int32_t GetSessionTimerPhase() const { return timerPhase_; }
  // The timer as the property store shows it (-2.0 in the final phase, never
  // below 0 otherwise), taken when the last tick was released: the value the
  // simulation reads during that tick, the same on every station.
  float GetTickSessionTimer() const { return tickTimer_.load(std::memory_order_acquire); }

  // Online: the time of the last kit step that stepped or stopped.
  void SetLastStepTime(int64_t time) { lastStepTime_ = time; }
  int64_t GetLastStepTime() const { return lastStepTime_; }
  int64_t GetStepDuration() const { return stepDuration_; }

  int32_t GetReadyCount() const { return static_cast<int32_t>(ready_.size()); }
  int32_t GetNextTick() const { return nextTick_; }
  int32_t GetLastReleasedTick() const { return lastReleased_; }
  bool IsBuffering() const { return buffering_; }
  bool IsStalled() const { return stalled_; }
  bool WasReleasedThisIteration() const { return releasedThisIteration_; }
  int32_t GetSeedCount() const { return static_cast<int32_t>(seeds_.size()); }

 private:
  void LinkStepOffline(int64_t elapsed);
  void LinkStepOnline(int64_t elapsed);
  // Offline: whether buffering lets the next ready tick go.
  bool BufferingAllowsRelease();
  void ReleaseNextReadyTick(int64_t elapsed, int64_t time);
  // Marks the tick in flight and hands it to the core.
  void Submit(TKZSimulationData* data);
  void Abort(const char* trace);
  void MirrorSessionTimer();
  float ShownSessionTimer() const;

  TKZNetworkControlThread* thread_;
  std::deque<TERef> ready_;
  std::deque<std::pair<int32_t, uint16_t>> seeds_;
  bool releasedThisIteration_ = false;
  bool stalled_ = false;
  bool diverged_ = false;  // the divergence abort went out (once per match)
  int64_t accumulated_ = 0;
  int64_t lastStepTime_ = 0;
  int64_t stepDuration_ = 0;
  int32_t nextTick_ = 0;
  int32_t lastReleased_ = 0;
  bool buffering_ = true;
  float timerValue_ = 0.0f;
  std::atomic<float> tickTimer_{0.0f};
  int32_t timerPhase_ = kTimerOff;
  int32_t knownStepFrequency_ = 30;
  int32_t knownInputDelay_ = 0;
};
