#include "game/Script/ScriptNumbers.h"

#include <cmath>

#include "kz/Script/KZScriptCommands.h"

float SaturatedScriptFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > 3.0e38) return 3.0e38f;
  if (value < -3.0e38) return -3.0e38f;
  return static_cast<float>(value);
}

float ScriptArgFloat(lua_State* state, int index) { return SaturatedScriptFloat(ScriptArgNumber(state, index)); }
