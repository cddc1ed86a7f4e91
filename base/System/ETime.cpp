#include "base/System/ETime.h"

#include <atomic>

#include "platform/Clock.h"

namespace {

// Written at start-up on the main thread (and by tests while other threads
// run), read by every thread that asks the time.
std::atomic<bool> g_hasCounter{false};
std::atomic<int64_t> g_frequency{0};
uint64_t g_processorTicksPerSecond = 0;

constexpr uint64_t kNoClock = ~0ull;
constexpr uint64_t kMicrosecondsPerSecond = 1000000;

// count / frequency seconds, in microseconds, without losing precision: the
// whole seconds and the remainder are converted separately.
uint64_t CountToMicroseconds(uint64_t count) {
  const uint64_t frequency = static_cast<uint64_t>(g_frequency);
  return (count / frequency) * kMicrosecondsPerSecond + ((count % frequency) * kMicrosecondsPerSecond) / frequency;
}

}  // namespace

void QueryClockFrequency() {
  int64_t frequency = 0;
  // A counter that reports no positive frequency cannot be converted.
  const bool has = plat::QueryPerformanceFrequency(&frequency) && frequency > 0;
  g_frequency = has ? frequency : 0;
  g_hasCounter = has;
}

void StartupClock() {
  QueryClockFrequency();
  CalibrateProcessorTicks();
}

bool HasPerformanceCounter() { return g_hasCounter; }
int64_t GetPerformanceFrequency() { return g_frequency; }

uint64_t GetMicroseconds() {
  int64_t count = 0;
  if (!g_hasCounter || !plat::QueryPerformanceCounter(&count)) return kNoClock;
  return CountToMicroseconds(static_cast<uint64_t>(count));
}

uint64_t GetMaxMicroseconds() {
  if (!g_hasCounter) return kNoClock;
  return CountToMicroseconds(0x7FFFFFFFFFFFFFFFull);
}

float MicrosecondsToSeconds(uint64_t microseconds) {
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(microseconds)) * 0.000001);
}

void CalibrateProcessorTicks() {
  if (!g_hasCounter) return;
  // A real counter passes 1000 microseconds within some ten thousand reads;
  // the bound only stops a counter that never moves (a frozen fake in tests).
  constexpr uint64_t kMaxReads = 10000000;
  const uint64_t startTicks = plat::ReadTimeStampCounter();
  const uint64_t startTime = GetMicroseconds();
  for (uint64_t reads = 0; GetMicroseconds() - startTime < 1000; ++reads)
    if (reads == kMaxReads) return;
  const uint64_t endTicks = plat::ReadTimeStampCounter();
  g_processorTicksPerSecond = (endTicks - startTicks) * 1000;
}

uint64_t GetProcessorTicksPerSecond() { return g_processorTicksPerSecond; }
