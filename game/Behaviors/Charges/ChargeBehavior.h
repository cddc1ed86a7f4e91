// The older charge: the character picks a target from what it perceives,
// turns until it faces it and charges; after each charge it turns and
// charges again, or ends when its resource says so. Its progress goes to
// the debug channel "Charge".
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

// 30, 31 (read defaults 64 and 5, made with 0), 41-47.
class TChargeBR : public TCBehaviorResource {
  TE_CLASS_INFO(TChargeBR, TCBehaviorResource, 0x46406a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then "Action" against the kind's actions.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Old Charge (Obsolete)"; }
  void CreateBehavior(TERef& out) override;

  float maxRange = 0.0f;
  float maxRangeDeviation = 0.0f;
  float chargeStartDistance = 15.0f;
  uint8_t terminateAfterCharge = 0;
  TCActionLink action;
  uint8_t spawnSweepTasks = 1;
  float maxTurnAngle = -1.0f;
  uint8_t attackImmuneTargets = 1;
  float startAngle = 0.1f;
};

class TChargeB : public TCBehavior {
  TE_CLASS_INFO(TChargeB, TCBehavior, 0x464069)

 public:
  enum : int32_t { kSearching = 0, kTurning = 1, kCharging = 2, kTerminated = 4 };
  enum : int32_t { kTurnByMovement = 0, kTurnByAction = 2 };
  static constexpr int32_t kScriptEventStopped = 18;
  static constexpr int32_t kPriority = 64;
  static constexpr int32_t kChargingPriority = 80;

  TChargeB();
  ~TChargeB() override;
  TChargeB(const TChargeB&) = delete;
  TChargeB& operator=(const TChargeB&) = delete;

  // Binds the character and draws this run's range.
  void Reset(TCharacterE* owner) override;
  int32_t Start(TCharacterE* owner) override;
  // Script event 18 once per stop, then the hostility link goes.
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return chargeState == kCharging ? kChargingPriority : kPriority; }

  virtual void BeginCharge() { StartCharge(); }
  virtual void StartCharge();
  virtual void FindChargeTarget(TMoveTarget* out);
  // 0 beyond the range, for a non-character and for a range of 0 or less.
  virtual float GetChargeTargetScore(TKZEntity* entity);
  virtual bool IsValidChargeTarget(TCharacterE* candidate);
  virtual bool StartChase();
  virtual bool UpdateTurn();

  void SelectChargeTarget();
  void BeginTurn(int32_t mode);
  // 0 straight ahead to π/2 abeam in front; π behind to 3π/2 abeam behind.
  float GetAngleToTarget(TKZEntity* entity);
  const TChargeBR* GetChargeResource() const;

  THostilityLink hostilityLink;
  int32_t chargeState = kSearching;
  uint8_t hasCharged = 0;
  float chargeRange = 0.0f;
  uint8_t turningByMovement = 0;
  TMoveTarget chargeTarget;
  int32_t actionId = -1;
  TEVector3 lastForward = {0.0f, 0.0f, 0.0f};
  float turnedAngle = 0.0f;
  float initialTargetAngle = 0.0f;
  uint8_t stopping = 0;  // inside Stop: events of its own actions are ignored

 private:
  void Finish(int32_t state);
};
