// The turn-wheel task: minions sent to a wheel axle take its turner points
// and turn it while it turns; each gets a turn-wheel behaviour of its own,
// forced onto it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TWheelAxleOE;

class TTurnWheelPT : public TPlayerTask {
  TE_CLASS_INFO(TTurnWheelPT, TPlayerTask, 0x469019)

 public:
  static constexpr int32_t kKind = 25;

  bool IsTargetValid() override;
  // -1 without a free turner point on the axle; else the base adds it and
  // a new turn-wheel behaviour on the task's target is forced onto it.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }

  TWheelAxleOE* GetAxle() const;
};

void RegisterTurnWheelTaskClasses();
