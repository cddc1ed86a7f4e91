/*
 * Answers counter queries from the first source that applies: an installed fake clock, a running
 * fixed clock, or the monotonic clock plus an offset. The fixed clock starts from the real count
 * and moves only when stepped; stopping it raises the offset if it had run ahead. The sources are
 * shared through atomics, so queries take no lock. The time-stamp and UTC functions read the
 * machine directly and ignore both replacements.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {
namespace {

// The counter ticks in 100 ns steps, so every tick is a whole number of
// nanoseconds and converts exactly.
constexpr int64_t kCounterFrequency = 10000000;
constexpr int64_t kNanosecondsPerTick = 1000000000 / kCounterFrequency;

// Borrowed, not owned: the fake has to live until null or another clock is installed.
std::atomic<FakeClock*> gFakeClock{nullptr};
// The fixed clock's step in counter ticks (0: not running) and its count.
std::atomic<int64_t> gFixedStep{0};
std::atomic<int64_t> gFixedCount{0};
// Added to the monotonic clock: a fixed clock stopped ahead of it leaves the
// counter going on from where the fixed clock stood, never back.
std::atomic<int64_t> gRealOffset{0};

// Whole ticks only: 3 s and 250 ns give 30000000 + 2 ticks, and the odd 50 ns are dropped.
bool MonotonicCounter(int64_t* count) {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    *count = 0;
    return false;
  }
  *count = static_cast<int64_t>(now.tv_sec) * kCounterFrequency + now.tv_nsec / kNanosecondsPerTick;
  return true;
}

bool RealCounter(int64_t* count) {
  const bool ok = MonotonicCounter(count);
  *count += gRealOffset.load(std::memory_order_acquire);
  return ok;
}

}  // namespace

bool QueryPerformanceFrequency(int64_t* frequency) {
  if (frequency == nullptr) return false;
  if (const FakeClock* fake = gFakeClock.load(std::memory_order_acquire)) {
    *frequency = fake->frequency.load();
    return *frequency != 0;
  }
  *frequency = kCounterFrequency;
  return true;
}

bool QueryPerformanceCounter(int64_t* count) {
  if (count == nullptr) return false;
  // Loaded once, so the test for null and the reads below use the same clock even if another
  // thread installs a different one meanwhile.
  if (const FakeClock* fake = gFakeClock.load(std::memory_order_acquire)) {
    if (fake->frequency.load() == 0) {
      *count = 0;
      return false;
    }
    *count = fake->count.load();
    return true;
  }
  // The step doubles as the running flag. Seeing it set with acquire also makes the count stored
  // before it visible.
  if (gFixedStep.load(std::memory_order_acquire) != 0) {
    *count = gFixedCount.load(std::memory_order_acquire);
    return true;
  }
  return RealCounter(count);
}

void StartFixedClock(int64_t stepMicroseconds) {
  if (stepMicroseconds < 1) stepMicroseconds = 1;
  int64_t now = 0;
  RealCounter(&now);
  gFixedCount.store(now, std::memory_order_release);
  // Stored after the count, because this is what switches readers over. A step of 16667
  // microseconds becomes 166670 ticks.
  gFixedStep.store(stepMicroseconds * (kCounterFrequency / 1000000), std::memory_order_release);
}

void StopFixedClock() {
  if (gFixedStep.load(std::memory_order_acquire) == 0) return;
  int64_t monotonic = 0;
  MonotonicCounter(&monotonic);
  const int64_t fixed = gFixedCount.load(std::memory_order_acquire);
  // With the fixed clock at 500, the monotonic one at 300 and an offset of 50, 500 > 350 makes the
  // offset 200, so the counter goes on from 500. A fixed clock that fell behind leaves the offset
  // alone.
  if (fixed > monotonic + gRealOffset.load(std::memory_order_acquire))
    gRealOffset.store(fixed - monotonic, std::memory_order_release);
  // Cleared last, so readers turn to the real counter only after the offset is in place.
  gFixedStep.store(0, std::memory_order_release);
}

void SetFixedClockStep(int64_t stepMicroseconds) {
  if (stepMicroseconds < 1) stepMicroseconds = 1;
  int64_t running = gFixedStep.load(std::memory_order_acquire);
  // A plain store could restart a clock that another thread has just stopped. The exchange
  // succeeds only against the step last seen, and a failed one reloads it, so a 0 ends the loop.
  while (running != 0 && !gFixedStep.compare_exchange_weak(running, stepMicroseconds * (kCounterFrequency / 1000000),
                                                           std::memory_order_acq_rel)) {
  }
}

bool FixedClockRunning() { return gFixedStep.load(std::memory_order_acquire) != 0; }

void StepFixedClock() {
  const int64_t step = gFixedStep.load(std::memory_order_acquire);
  if (step != 0) gFixedCount.fetch_add(step, std::memory_order_acq_rel);
}

void InstallFakeClock(FakeClock* clock) { gFakeClock.store(clock, std::memory_order_release); }

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  // Processor ticks here, nanoseconds in the other branch: the unit depends on the platform.
  return __rdtsc();
#else
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}

void GetSystemTimeUtc(SystemTime* out) {
  if (out == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm fields{};
  gmtime_r(&seconds, &fields);
  // The C fields count years from 1900 and months from 0. The day of the week is passed on as it
  // is, with 0 for Sunday.
  out->year = fields.tm_year + 1900;
  out->month = fields.tm_mon + 1;
  out->dayOfWeek = fields.tm_wday;
  out->day = fields.tm_mday;
  out->hour = fields.tm_hour;
  out->minute = fields.tm_min;
  out->second = fields.tm_sec;
  out->milliseconds = static_cast<int32_t>(now.tv_nsec / 1000000);
}

}  // namespace plat
