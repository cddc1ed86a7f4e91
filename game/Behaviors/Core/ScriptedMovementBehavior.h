// The scripted move: a level script's request that a character walk to an
// entity, along a chain of waypoint markers when asked, retrying a limited
// number of times and turning to the target's facing at the end when
// asked; the outcome goes back to the script as a character event (35
// success, 36 failure, 37 a waypoint reached). The request lives on the
// character (TCScriptedMoveRequest) and is deleted when the move ends.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TScriptedMovementBE : public TCBehavior {
  TE_CLASS_INFO(TScriptedMovementBE, TCBehavior, 0x46c000)

 public:
  // moveState values.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kMoving = 1;
  static constexpr int32_t kMovingAsRetry = 2;
  static constexpr int32_t kWaitingToRetry = 3;
  static constexpr int32_t kTurning = 4;
  // Character script events.
  static constexpr int32_t kEventSuccess = 35;
  static constexpr int32_t kEventFailure = 36;
  static constexpr int32_t kEventWaypoint = 37;
  // What a new waypoint of a chain is given.
  static constexpr int32_t kWaypointRetries = 5;

  bool IsApplicable() override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  int32_t Start(TCharacterE* owner) override;
  // Finishes at once.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  TEString GetDebugStateName() override;

  int32_t priority = 16;
  int64_t retryTimer = 0;
  int32_t moveState = kIdle;

 private:
  int32_t StartScriptedMove(bool retry);
  void ArriveAtTarget();
  void FinishScriptedMove();
  void FailScriptedMove();
};

class TScriptedMovementBR : public TCBehaviorResource {
  TE_CLASS_INFO(TScriptedMovementBR, TCBehaviorResource, 0x46c001)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Scripted Movement"; }
};
