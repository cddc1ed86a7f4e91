// The turn-and-charge: a large character picks a hostile in front of it
// (within a range and a turn cone), turns toward it until the victim lies
// within a small start angle, or until it has turned too much, and then
// charges at it with its charge action.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZMoveTarget.h"

// 30, 32-34.
class TNewChargeBR : public TCBehaviorResource {
  TE_CLASS_INFO(TNewChargeBR, TCBehaviorResource, 0x46bceb)

 public:
  TNewChargeBR() { activateDelay = 0.25f; }
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  bool SupportsStumbleInterrupt() override { return false; }
  const char* GetDisplayName() override { return "Charge"; }
  void CreateBehavior(TERef& out) override;

  float maxRange = 15.0f;
  float maxTurnAngle = 3.1415927f;
  float startAngle = 0.19634955f;
  TTargetPriorityLink targetPriorities;
};

class TNewChargeBE : public TCBehavior {
  TE_CLASS_INFO(TNewChargeBE, TCBehavior, 0x46bcea)

 public:
  enum : int32_t { kIdle = 0, kTurning = 1, kCharging = 2 };

  TNewChargeBE();
  ~TNewChargeBE() override;
  TNewChargeBE(const TNewChargeBE&) = delete;
  TNewChargeBE& operator=(const TNewChargeBE&) = delete;

  int32_t GetIdlePriority() override { return 64; }
  int32_t GetRunningPriority() override { return 80; }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Finishes at once.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // A forced target, else the best-scoring living hostile in the cone.
  bool FindNewChargeTarget();
  void BeginChargeTurn();
  void TurnTowardChargeTarget();
  void LaunchCharge();

  THostilityLink hostilityLink;
  TMoveTarget target;
  int32_t actionId = -1;
  int32_t chargeState = kIdle;
  TEVector3 startFacing = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float turnedAngle = 0.0f;

 private:
  const TNewChargeBR* Own() const;
};
