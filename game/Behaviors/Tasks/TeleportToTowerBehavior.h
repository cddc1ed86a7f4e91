// The return to the tower: a minion that strayed far from its group's
// leader walks to a minion gate it perceives nearby, jumps in (or, riding,
// dismounts into it) and goes to the tower through it. A failed walk sends
// it to the tower at once. The behaviour holds one user count of the gate
// from its start and gives it back once: by the gate's entry, by the
// dismount that takes it over, or by its release on any other end.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;

class TTeleportToTowerB : public TCBehavior {
  TE_CLASS_INFO(TTeleportToTowerB, TCBehavior, 0x4640cd)

 public:
  // step values.
  static constexpr int32_t kWalking = 0;
  static constexpr int32_t kWalkFailed = 1;
  static constexpr int32_t kJumping = 2;
  static constexpr int32_t kTeleported = 3;
  static constexpr int32_t kFailed = 4;
  static constexpr int32_t kDone = 5;
  // CanStart's delays, microseconds.
  static constexpr int64_t kNoLeaderDelay = 1000000000;
  static constexpr int64_t kNearLeaderDelay = 3000000;
  static constexpr int64_t kNoGateDelay = 1000000;
  // Strays at least this far from the leader look for a gate, one
  // strictly closer than kGateRange (metres).
  static constexpr float kStrayDistance = 64.0f;
  static constexpr float kGateRange = 10.0f;
  // Walk failures entered through at once before the behaviour gives up.
  static constexpr int32_t kMaxRetries = 2;

  TTeleportToTowerB() = default;
  TTeleportToTowerB(const TTeleportToTowerB&) = delete;
  TTeleportToTowerB& operator=(const TTeleportToTowerB&) = delete;
  ~TTeleportToTowerB() override;

  int32_t GetIdlePriority() override { return 48; }
  int32_t GetRunningPriority() override { return 64; }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Update(int64_t now, int64_t elapsed) override;

  TMoveTarget gate;
  TEVector3 arrivalPoint = {0.0f, 0.0f, 0.0f};
  float arrivalRadius = 0.0f;
  int32_t retries = 0;
  int32_t step = kWalking;
  int32_t actionId = -1;
  // The gate's user count this behaviour holds.
  uint8_t holdsGateCount = 0;

 private:
  TKZEntity* Gate() const;
  // Through the gate into the tower; the held count goes with the entry.
  int32_t EnterTower();
  void GiveBackGateCount();
  void DismountIntoGate();
};

// A mounted minion's dismount into its gate (the held action interrupted,
// the gate's user count handed to the rider's context); the count stays
// with the caller when the dismount is refused, to be given back at its stop.
void DismountIntoGate(TCharacterE* character, TKZEntity* gate, int32_t* actionId, uint8_t* holdsGateCount);

class TTeleportToTowerBR : public TCBehaviorResource {
  TE_CLASS_INFO(TTeleportToTowerBR, TCBehaviorResource, 0x4640ce)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Return to Tower"; }
};
