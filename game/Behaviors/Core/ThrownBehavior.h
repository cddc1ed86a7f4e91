// The thrown behaviour: what a thrower's release gives the character it
// throws. At its start it starts the character's thrown action with the
// launch record; it finishes when that action's end is reported.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/CharacterStarters.h"

class TThrownB : public TCBehavior {
  TE_CLASS_INFO(TThrownB, TCBehavior, 0x46bca6)

 public:
  static constexpr uint8_t kFinished = 0x01;
  // What the thrown action is asked for by class.
  static constexpr uint32_t kThrownResource = 0x46bca5;

  int32_t GetIdlePriority() override { return 97; }
  int32_t GetRunningPriority() override { return 97; }
  // The character's thrown action from the launch record, queued with
  // priority 2 and flags 0; its number kept. -1 when none could start.
  int32_t Start();
  // A stop request (kind 4) or the end of the thrown action (kinds 2 and 3
  // for its number) finishes the behaviour.
  void HandleActionEvent(const TCActionEvent& event);
  bool IsFinished() const { return (flags & kFinished) != 0; }

  TCLaunchRecord throwRequest;
  int32_t actionId = -1;
};

// The character's thrown-action starter: a thrown resource of the
// character found by query, its action made and filled with the launch
// record and queued with priority 2 and flags 0. -1 without one.
int32_t StartThrownAction(TCharacterE* character, const TCLaunchRecord& launch);
