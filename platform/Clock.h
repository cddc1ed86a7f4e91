// The performance counter, the processor's time-stamp counter and the UTC
// system time. Tests can replace the counter with a fake.
#pragma once
#include <atomic>
#include <cstdint>

namespace plat {

// Counter frequency in ticks per second; false when there is no counter.
bool QueryPerformanceFrequency(int64_t* frequency);
// Current counter value; false when there is no counter.
bool QueryPerformanceCounter(int64_t* count);

// Fake counter for tests: while installed, the two functions above answer from
// it (frequency 0 means "no performance counter").
struct FakeClock {
  // Threads other than the test's read both.
  std::atomic<int64_t> frequency{1000000};
  std::atomic<int64_t> count{0};
  FakeClock& operator=(const FakeClock& other) {
    frequency.store(other.frequency.load());
    count.store(other.count.load());
    return *this;
  }
};
void InstallFakeClock(FakeClock* clock);  // null restores the real counter

// The frame harness's clock: while started, the counter stands still and
// moves on by the step (microseconds, 1 or more) at each StepFixedClock, so
// that what a frame shows does not depend on the machine's speed. It starts
// where the real counter stood. A fake clock installed for a test comes
// first. Stopped ahead of the real counter (the steps outran the machine),
// the counter goes on from where the fixed clock stood: it never goes back.
void StartFixedClock(int64_t stepMicroseconds);
void StopFixedClock();
// A running fixed clock moves on by the new step from its next step on,
// from where it stands; a stopped one stays stopped.
void SetFixedClockStep(int64_t stepMicroseconds);
bool FixedClockRunning();
void StepFixedClock();

uint64_t ReadTimeStampCounter();

struct SystemTime {
  int32_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
void GetSystemTimeUtc(SystemTime* out);

}  // namespace plat
