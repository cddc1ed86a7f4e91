// Times that come from packs, in seconds, to the simulation's microseconds.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Truncated; NaN gives 0 and values beyond the 64-bit range saturate.
inline int64_t PackSecondsToMicroseconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double micro = seconds * 1000000.0;
  // 2^63 is exact as a double; anything at or beyond it saturates.
  if (micro >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (micro <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(micro);
}

// The longest span a task or a fade waits: an hour.
constexpr int64_t kLongestPackSpan = 3600LL * 1000000LL;

// A span to wait: NaN and negative give 0, values past an hour give an hour.
inline int64_t PackSpanMicroseconds(float seconds) {
  if (!(seconds > 0.0f)) return 0;
  const int64_t micro = PackSecondsToMicroseconds(seconds);
  return micro < kLongestPackSpan ? micro : kLongestPackSpan;
}
