// The pause after a group leader's enemy was burned: while it runs, the
// leader's followers are not told of the burning again. Its start ends the
// leader's enemy-burned marks, so one burn makes one delay.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"

class TCharacterE;

class TCEnemyBurnedDelayEffect : public TCEffect {
  TE_CLASS_INFO(TCEnemyBurnedDelayEffect, TCEffect, 0x46b034)

 public:
  static constexpr int64_t kFirstDelay = 1000000;  // microseconds
  static constexpr int64_t kPeriod = 1000000;

  // Ends the list's enemy-burned effects.
  void OnStarted() override;

  int64_t firstDelay = kFirstDelay;
  int64_t period = kPeriod;
};

// When the leader carries an enemy-burned effect: a delay effect of the
// game's "StatusDelay-EnemyBurned (s)" ticks (whole seconds) joins its
// effects. True when one was added.
bool StartEnemyBurnedDelay(TCharacterE* leader);
// The character's effect list holds an enemy-burned delay.
bool HasEnemyBurnedDelayEffect(TCharacterE* character);
