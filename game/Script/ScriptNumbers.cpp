/*
 * Scales script seconds to saturated whole microseconds.
 */
#include "game/Script/ScriptNumbers.h"

#include <cmath>
#include <cstdint>

int64_t ScriptSecondsToMicroseconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double microseconds = seconds * 1000000.0;
  // This bound is the largest double below 2^63, so the cast below gets only values that fit.
  if (microseconds >= 9.2233720368547748e18) return INT64_MAX;
  if (microseconds <= -9.2233720368547748e18) return INT64_MIN;
  return static_cast<int64_t>(microseconds);
}
