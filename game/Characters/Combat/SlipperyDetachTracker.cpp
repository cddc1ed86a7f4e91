/*
 * Turns elapsed time into a slip chance: Bind and Restart clear the progress, and each Advance
 * adds its step, then holds, starts or raises the chance.
 */
#include "game/Characters/Combat/SlipperyDetachTracker.h"

#include <cmath>

#include "game/Characters/Resources/CharacterSubResources.h"

void TCSlipperyDetachTracker::Bind(const TCSlipperyDetachInfo* settings) {
  info = settings;
  Restart();
}

void TCSlipperyDetachTracker::Restart() {
  elapsed = 0.0f;
  chance = 0.0f;
  untilIncrement = 0.0f;
}

void TCSlipperyDetachTracker::Advance(float seconds) {
  if (!info || !(seconds > 0.0f)) return;
  const float maximum = info->maximumSlipChance * 0.01f;
  // Taken before the step is added, so the step that reaches the delay only sets the initial
  // chance, however long it is. The test against 0 gives a zero delay that first step too.
  const bool started = elapsed > 0.0f && elapsed >= info->slipDelay;
  elapsed += seconds;
  if (elapsed < info->slipDelay) return;
  if (!started) {
    chance = info->initialSlipChance * 0.01f;
    untilIncrement = info->incrementInterval;
  } else if (info->incrementInterval > 0.0f) {
    untilIncrement -= seconds;
    // A long step may pass several intervals; the count is bounded by the
    // maximum anyway.
    for (int32_t steps = 0; untilIncrement <= 0.0f && steps < 1000; ++steps) {
      chance += info->slipChanceIncrement * 0.01f;
      untilIncrement += info->incrementInterval;
    }
  }
  if (chance > maximum) chance = maximum;
  if (chance < 0.0f || std::isnan(chance)) chance = 0.0f;
}

void CreateSlipperyDetachTracker(TERef& out) { out.Adopt(new TCSlipperyDetachTracker); }
