// The microsecond clock on which all game timing rests, and the processor
// tick calibration.
#pragma once
#include <cstdint>

// Base-library start-up: reads the performance counter's presence and
// frequency (QueryClockFrequency), then CalibrateProcessorTicks.
void StartupClock();

// Reads the performance counter's presence and frequency. Until it has run
// the clock counts as absent. Tests call it again after installing a fake
// counter.
void QueryClockFrequency();
bool HasPerformanceCounter();
int64_t GetPerformanceFrequency();  // ticks per second; 0 without a counter

// Counter value converted exactly to microseconds; all bits set (-1) when
// there is no performance counter.
uint64_t GetMicroseconds();
// The conversion of the largest counter value 0x7FFFFFFFFFFFFFFF; all bits set
// without a counter. Added to elapsed times that came out negative because
// the clock wrapped around.
uint64_t GetMaxMicroseconds();

// Seconds of a duration: only the low 32 bits of `microseconds`, taken as
// unsigned, times 1e-6 (durations are meant to stay below ~71.6 minutes).
// Computed in double and rounded once to float.
float MicrosecondsToSeconds(uint64_t microseconds);

// Measures the processor's time-stamp counter against the microsecond clock
// over at least 1000 microseconds and keeps the result as ticks per second.
// Without a performance counter, or when the clock does not move, nothing is
// measured and the kept value is left as it was (0 until a measurement).
void CalibrateProcessorTicks();
uint64_t GetProcessorTicksPerSecond();
