// The formation's seven movement states on the engine's state machine. The
// controller names a command kind each tick; the formation requests the
// state of that name and runs it. A state turns and steps the formation's
// own transform towards the command target and tells the members'
// behaviours how fast to walk; members follow their slots themselves.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Characters/Core/TroopFormation.h"
#include "kz/Core/KZStateMachine.h"

class TCharacterE;
class TFormationE;

// State names in creation order.
extern const char* const kFormationStateNames[7];

class TFormationState : public TKZBaseState {
 public:
  TFormationState(const char* name, TFormationE* owner) : TKZBaseState(name), formation(owner) {}

  // Exit: the lead transform becomes the current one.
  void Exit(uint32_t nextId) override;
  bool HandleMessage(int32_t, const void*, int32_t) override { return false; }
  // word0/word1: the elapsed microseconds, low and high words.
  void Update(uint32_t word0, uint32_t word1) override;

  virtual void UpdateState(int64_t elapsed) { (void)elapsed; }
  virtual TFormationMoveParams GetMoveParams(TCharacterE* member);
  virtual bool IsMoving() { return false; }
  virtual bool KeepsRanks() { return true; }
  virtual float GetAttackRange();
  virtual bool IsCharging() { return false; }
  // Microseconds to wait for the members to re-form after turning.
  virtual int64_t GetReformWait(int64_t now) {
    (void)now;
    return 0;
  }

 protected:
  // The distance travelled is cleared unless this state still marches.
  void ResetDistance();
  TFormationMoveParams Params(float speed, float first, float second) const {
    return TFormationMoveParams{speed, first, second};
  }
  float MoveSpeed() const;
  float ChargeSpeed() const;
  float ChargeAttackRange() const;

  TFormationE* formation;  // not counted: it owns the machine
};

class TFormationIdleState : public TFormationState {
 public:
  explicit TFormationIdleState(TFormationE* owner) : TFormationState("Idle", owner) {}
  void Enter(uint32_t) override { ResetDistance(); }
};

class TFormationTurnAndMoveState : public TFormationState {
 public:
  static constexpr int32_t kPhaseTurning = 0;
  static constexpr int32_t kPhaseReforming = 1;
  static constexpr int32_t kPhaseMoving = 2;
  static constexpr int64_t kReformWait = 5000000;

  explicit TFormationTurnAndMoveState(TFormationE* owner, const char* name = "TurnAndMove")
      : TFormationState(name, owner) {}
  void Enter(uint32_t previousId) override;
  void UpdateState(int64_t elapsed) override;
  TFormationMoveParams GetMoveParams(TCharacterE* member) override;
  bool IsMoving() override { return phase == kPhaseMoving; }
  int64_t GetReformWait(int64_t now) override {
    (void)now;
    return kReformWait;
  }

  int32_t phase = kPhaseTurning;
  int64_t reformWait = -1;
};

class TFormationTurnAndChargeState : public TFormationTurnAndMoveState {
 public:
  static constexpr int64_t kAfterFamilyChange = 1500000;
  static constexpr int64_t kLeastWait = 500000;

  explicit TFormationTurnAndChargeState(TFormationE* owner) : TFormationTurnAndMoveState(owner, "TurnAndCharge") {}
  void Enter(uint32_t previousId) override;
  void UpdateState(int64_t elapsed) override;
  TFormationMoveParams GetMoveParams(TCharacterE* member) override;
  bool IsMoving() override { return false; }
  float GetAttackRange() override { return ChargeAttackRange(); }
  bool IsCharging() override { return phase == kPhaseMoving; }
  int64_t GetReformWait(int64_t now) override;

  uint8_t chargeStarted = 0;
};

class TFormationChargeState : public TFormationState {
 public:
  explicit TFormationChargeState(TFormationE* owner) : TFormationState("Charge", owner) {}
  void Enter(uint32_t previousId) override;
  void UpdateState(int64_t elapsed) override;
  TFormationMoveParams GetMoveParams(TCharacterE*) override { return Params(ChargeSpeed(), 1.5f, -1.0f); }
  float GetAttackRange() override { return ChargeAttackRange(); }
  bool IsCharging() override { return true; }
};

class TFormationTeleportState : public TFormationState {
 public:
  explicit TFormationTeleportState(TFormationE* owner, const char* name = "Teleport") : TFormationState(name, owner) {}
  void Enter(uint32_t) override { ResetDistance(); }
  void UpdateState(int64_t elapsed) override;
  TFormationMoveParams GetMoveParams(TCharacterE*) override { return Params(ChargeSpeed(), 1.0f, 1.0f); }
};

class TFormationChargeTeleportState : public TFormationTeleportState {
 public:
  explicit TFormationChargeTeleportState(TFormationE* owner) : TFormationTeleportState(owner, "ChargeTeleport") {}
  void Enter(uint32_t previousId) override;
  float GetAttackRange() override { return ChargeAttackRange(); }
  bool IsCharging() override { return true; }
};

class TFormationStandAndFightState : public TFormationState {
 public:
  explicit TFormationStandAndFightState(TFormationE* owner) : TFormationState("StandAndFight", owner) {}
  void Enter(uint32_t previousId) override;
  void Exit(uint32_t nextId) override;
  bool KeepsRanks() override { return false; }
  float GetAttackRange() override { return ChargeAttackRange(); }
  bool IsCharging() override { return true; }
};
