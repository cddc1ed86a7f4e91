// What an entity hands to a player's status list, and what the player's
// image stamps on the entity's image for it to draw.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

struct StatusBarRecord {
  int32_t entityId = -1;
  int32_t zero = 0;
  int32_t style = 0;
  int32_t minusOne = -1;
  int32_t value = 0;
  int32_t settingsWord[2] = {};
  float lifeFraction = 0.0f;
  TEVector3 barOffset = {0.0f, 0.0f, 0.0f};
};
