// The attack task: minions sent at an enemy or a damageable object fight it
// with their attack behaviours. The task writes its target into each
// minion's attack target and switches the minion into its "ATTACK" mode.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TAttackPT : public TPlayerTask {
  TE_CLASS_INFO(TAttackPT, TPlayerTask, 0x469002)

 public:
  static constexpr int32_t kKind = 4;
  // A kicking task drops a minion that ran no behaviour for longer.
  static constexpr int64_t kKickIdleTime = 500000;

  // The target still offers the attack and resolves.
  bool IsTargetValid() override;
  // The base test, an attack target set, and when kicking an idle time of at
  // most half a second.
  bool KeepsMinion(TMinionE* minion, int64_t idleTime) override;
  // A damage object whose resource kicks idle minions arms the kick.
  int32_t Init(int32_t id, const TMoveTarget& newTarget) override;
  int32_t AddMinion(TMinionE* minion) override;
  // Also used by the attack-formation task: the attack target cleared and
  // "DEFAULT" mode, then the base removal.
  void RemoveMinion(TMinionE* minion) override;
  int32_t GetKind() override { return kKind; }

  uint8_t kickIdle = 0;
};

void RegisterAttackTaskClasses();
