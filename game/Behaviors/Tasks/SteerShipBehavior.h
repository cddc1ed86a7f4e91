// The player's character at the controls of a machine: while the player
// controls a ship, a ballista or a catapult, the character runs the avatar
// action that operates it. The player control queues the behaviour with
// its machine (SteerMachine); it ends when the player gives the control
// up or the machine leaves the world.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TKZEntity;

class TSteerShipBE : public TCBehavior {
  TE_CLASS_INFO(TSteerShipBE, TCBehavior, 0x4644c4)

 public:
  int32_t GetIdlePriority() override { return 32; }
  int32_t GetRunningPriority() override { return 32; }
  bool IsApplicable() override { return machine.Get() != nullptr; }
  // The machine's avatar action bound to it; -1 for anything that is no
  // ship, ballista or catapult, or without a matching action.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Finishes at once.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;

  // Counted, so that a machine leaving the world cannot leave it dangling.
  TERef machine;
};

// The player control's take-over: the character's steering behaviour (one
// that is applicable and can start, else a new one in its list) gets the
// machine and is queued. -1 when nothing could be queued.
int32_t SteerMachine(TCharacterE* character, TKZEntity* machine);
