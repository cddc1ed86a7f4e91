// The performance counter, the processor's time-stamp counter and the UTC
// system time. Tests can replace the counter with a fake.
#pragma once
#include <cstdint>

namespace plat {

// Counter frequency in ticks per second; false when there is no counter.
bool QueryPerformanceFrequency(int64_t* frequency);
// Current counter value; false when there is no counter.
bool QueryPerformanceCounter(int64_t* count);

// Fake counter for tests: while installed, the two functions above answer from
// it (frequency 0 means "no performance counter").
struct FakeClock {
  int64_t frequency = 1000000;
  int64_t count = 0;
};
void InstallFakeClock(FakeClock* clock);  // null restores the real counter

uint64_t ReadTimeStampCounter();

struct SystemTime {
  int32_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
void GetSystemTimeUtc(SystemTime* out);

}  // namespace plat
