// The control-machine task: minions sent to a machine (a ship, a ballista,
// a catapult) take its crew attach points, board it and man it. Each gets a
// control-machine behaviour of its own, forced onto it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TMachineOE;

class TControlMachinePT : public TPlayerTask {
  TE_CLASS_INFO(TControlMachinePT, TPlayerTask, 0x469026)

 public:
  static constexpr int32_t kKind = 34;
  // The character state bit of an attached character: never added.
  static constexpr uint32_t kRefusedStateFlag = 0x4000;

  // The machine still offers the task's kind.
  bool IsTargetValid() override;
  // -1 for an attached minion or a machine without a free crew point for
  // it; else the base adds it and a new behaviour is forced onto it (-2
  // when none can be made).
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
  // The focus stays set: the player keeps steering the machine it chose.
  void ClearFocused() override {}
  bool IsSteerable() override;
  // The machine's crew-full state bit.
  bool IsFull() override;
  // -1 unless the machine exists and lets a crew member go now; then the
  // minion is removed: 0.
  int32_t ReleaseMinion(TMinionE* minion) override;

  TMachineOE* GetMachine() const;
};

void RegisterControlMachineTaskClasses();
