// The move-character task: one minion sent to a target entity, triggering
// it, or (while the task is focused) picking it up and carrying it where
// the player steers.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TMoveCharacterPB;

class TMoveCharacterPT : public TPlayerTask {
  TE_CLASS_INFO(TMoveCharacterPT, TPlayerTask, 0x46a002)

 public:
  static constexpr int32_t kKind = 26;
  // Stick strength up to the turn and walk zones together walks; beyond, a
  // run (the player's own defaults without control settings).
  static constexpr float kDefaultWalkLimit = 0.8f;

  // No status bar for the target.
  int32_t GetStatusValue() override { return -1; }
  // The base adds the minion; a new behaviour (replacing the task's) gets
  // the target and the focus and is the minion's single forced behaviour.
  int32_t AddMinion(TMinionE* minion) override;
  // The base removes the minion, the behaviour is let go, a non-empty
  // forced list emptied.
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
  void SetFocused() override;
  void ClearFocused() override;
  // Focused, with a minion whose behaviour carries (state 8).
  bool IsSteerable() override;
  bool AllowsTargetSwitch() override { return false; }
  // A living first minion running the behaviour: a walk or run along the
  // direction, or a stop for none; accepted.
  void Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) override;
  // One minion at most.
  bool IsFull() override { return !slots.empty(); }

  TMoveCharacterPB* GetBehavior() const;

  TERef behavior;  // TMoveCharacterPB
};

void RegisterMoveCharacterTaskClasses();
