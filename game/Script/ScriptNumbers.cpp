#include "game/Script/ScriptNumbers.h"

#include <cmath>
#include <cstdint>

#include "kz/Script/KZScriptCommands.h"

float SaturatedScriptFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > 3.0e38) return 3.0e38f;
  if (value < -3.0e38) return -3.0e38f;
  return static_cast<float>(value);
}

float ScriptArgFloat(lua_State* state, int index) { return SaturatedScriptFloat(ScriptArgNumber(state, index)); }

int64_t ScriptSecondsToMicroseconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double microseconds = seconds * 1000000.0;
  if (microseconds >= 9.2233720368547748e18) return INT64_MAX;
  if (microseconds <= -9.2233720368547748e18) return INT64_MIN;
  return static_cast<int64_t>(microseconds);
}
