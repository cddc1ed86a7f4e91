// A rider's chance to slip off its host: bound to the host's slippery
// settings (percentages), it waits the settings' delay, starts at the
// initial chance and rises by the increment every interval up to the
// maximum.
//
// Simulation thread only.
#pragma once
#include "base/Object/EObject.h"

class TCSlipperyDetachInfo;

class TCSlipperyDetachTracker : public TEObject {
 public:
  // Binds the settings (not counted; null: never slips) and starts over.
  void Bind(const TCSlipperyDetachInfo* settings);
  void Restart();
  // Advances by elapsed seconds (NaN and negative steps count 0).
  void Advance(float seconds);
  // The current chance, 0..1; 0 before the delay or without settings.
  float GetChance() const { return chance; }

  const TCSlipperyDetachInfo* info = nullptr;
  float elapsed = 0.0f;          // seconds since the restart
  float chance = 0.0f;           // 0..1
  float untilIncrement = 0.0f;   // seconds to the next rise
};

// A new tracker into the slot.
void CreateSlipperyDetachTracker(TERef& out);
