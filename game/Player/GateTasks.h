// The gate and changing-room tasks: minions sent to a minion gate (a gate
// block or a gate object) go back to the tower through it; minions sent to
// a changing room walk through it and change their outfit. One behaviour
// per minion, made and forced by the task.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TTeleportToTowerPT : public TPlayerTask {
  TE_CLASS_INFO(TTeleportToTowerPT, TPlayerTask, 0x46900d)

 public:
  static constexpr int32_t kKind = 11;

  // The target still a gate in the world.
  bool IsTargetValid() override;
  // The base adds the minion; a new teleport behaviour bound to the task's
  // target (the gate's count of minions on their way up by one) is forced
  // onto it.
  int32_t AddMinion(TMinionE* minion) override;
  // The forced list emptied, then the base's removal.
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
};

class TChangeOutfitPT : public TPlayerTask {
  TE_CLASS_INFO(TChangeOutfitPT, TPlayerTask, 0x469024)

 public:
  static constexpr int32_t kKind = 36;

  // A room target: still in the world.
  bool IsTargetValid() override;
  // -1 for a room without "Charges" or one giving the outfit the minion
  // wears; else the base adds it and a new change-outfit behaviour is
  // forced onto it.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }
};

void RegisterGateTaskClasses();
