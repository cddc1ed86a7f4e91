// The transport task: minions sent to a transportable take its carrier
// attach points and carry it (carry mode); while carriers of a hostile
// group hold it, the task's minions attack those carriers instead (attack
// mode). Each join sets the mode from the holder it finds.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TTransportableOE;

class TTransportPT : public TPlayerTask {
  TE_CLASS_INFO(TTransportPT, TPlayerTask, 0x46901d)

 public:
  static constexpr int32_t kKind = 29;
  static constexpr int32_t kModeCarry = 1;
  static constexpr int32_t kModeAttack = 2;
  // Accepted strictly above this strength.
  static constexpr float kSteerThreshold = 0.2f;
  static constexpr uint32_t kRefusedStateFlag = 0x4000;
  // The side relation that counts as friendly here.
  static constexpr uint8_t kFriendlyRelation = 1;

  bool IsTargetValid() override;
  // -1 for an attached minion, no transportable, a friendly holder, or (by
  // the mode the holder gives) no free carrier point or push behaviour, or
  // no living carrier to attack.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override;
  // The base update; in attack mode a minion whose target died takes
  // another carrier, or leaves when there is none.
  void Update(int64_t* elapsed, TPlayerTaskManager* owner) override;
  int32_t GetKind() override { return kKind; }
  // Focus locks the transportable, its loss unlocks it.
  void SetFocused() override;
  void ClearFocused() override;
  // A focused task leaving its manager (the player leaves the world) lets
  // go of its lock.
  void Detach() override;
  bool IsSteerable() override { return GetTransportable() != nullptr; }
  void Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) override;
  // In carry mode only: the transportable's full flag, or no free carrier
  // point.
  bool IsFull() override;

  TTransportableOE* GetTransportable() const;
  // A living carrier holding one of the transportable's points, drawn from
  // the simulation's generator; null without one.
  TKZEntity* PickCarrier() const;

  int32_t mode = kModeCarry;
};

void RegisterTransportTaskClasses();
