// The mouse-trap slave: keeps a character under a mouse trap's control.
// While it runs the character does nothing of its own accord. Whoever runs
// the trap sets its priority, the action it waits for and the two objects
// it holds; the slave only keeps, answers and releases them.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TMouseTrapSlaveB : public TCBehavior {
  TE_CLASS_INFO(TMouseTrapSlaveB, TCBehavior, 0x464106)

 public:
  enum State : int32_t { kReset = 0, kHeld = 1, kRunning = 2, kDone = 3 };
  static constexpr int32_t kDefaultPriority = 16;

  TMouseTrapSlaveB() { Reset(); }
  TMouseTrapSlaveB(const TMouseTrapSlaveB&) = delete;
  TMouseTrapSlaveB& operator=(const TMouseTrapSlaveB&) = delete;
  ~TMouseTrapSlaveB() override = default;

  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  int32_t Start(TCharacterE* owner) override;
  // Interrupts the awaited action, then the base stop and Reset.
  void Stop() override;
  // Nothing once stopping or finished.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // State 0, no action, not ended, priority 16, both objects released.
  void Reset();
  using TCBehavior::Reset;
  // Finished, state 3.
  void Finish();

  int32_t state = kReset;
  int32_t actionId = -1;
  uint8_t ended = 0;
  int32_t priority = kDefaultPriority;
  TERef held[2];
};
