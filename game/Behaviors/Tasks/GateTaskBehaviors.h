// The behaviours of the gate and changing-room tasks, one per minion, made
// and forced by their tasks:
// - the teleport-to-tower behaviour walks the minion into a minion gate's
//   arrival circle (a gate block or a gate object), jumps it in and sends it
//   to the tower;
// - the change-outfit behaviour walks it through a changing room's entry,
//   change and exit points, fading it out inside and back in at the exit.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZMoveTarget.h"

class TMinionChangingRoomOE;
class TKZEntity;

// A fade delay in seconds kept within 0 .. an hour; NaN gives 0.
float FadeDelaySeconds(float seconds);

class TTeleportToTowerPB : public TPlayerTaskB {
  TE_CLASS_INFO(TTeleportToTowerPB, TPlayerTaskB, 0x46900e)

 public:
  enum State : int32_t {
    kWalking = 0,
    kWalkEndedEarly = 1,
    kJumping = 2,
    kEntered = 3,
    kGaveUp = 4,
    kFinished = 5,
  };
  static constexpr int32_t kRetries = 3;

  TTeleportToTowerPB() = default;
  TTeleportToTowerPB(const TTeleportToTowerPB&) = delete;
  TTeleportToTowerPB& operator=(const TTeleportToTowerPB&) = delete;
  // A count still held is given back.
  ~TTeleportToTowerPB() override;

  // The task's target copied; a gate's count of minions on their way up by
  // one (held until the minion enters, gives up or stops).
  void Bind(const TMoveTarget& taskTarget);
  int32_t Start(TCharacterE* owner) override;
  // The count given back when still held, then the base's stop.
  void Stop() override;
  // The finish operation: stop noted; a walk ends (state 5).
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  TKZEntity* Gate() const;
  // The arrival circle and a walk to the gate: the walk's id, -1 when the
  // gate or its approach does not resolve.
  int32_t Walk();

  TMoveTarget target;
  TEVector3 arrivalCentre = {0.0f, 0.0f, 0.0f};
  float arrivalRadius = 0.0f;
  int32_t retries = 0;
  int32_t state = kWalking;
  int32_t actionId = -1;
  uint8_t holdsGateCount = 0;

 private:
  void GiveBackGateCount();
  void DismountIntoGate();
  void EnterGate();
};

class TChangeOutfitPB : public TPlayerTaskB {
  TE_CLASS_INFO(TChangeOutfitPB, TPlayerTaskB, 0x469025)

 public:
  enum State : int32_t {
    kToEntry = 0,
    kToChange = 1,
    kToExit = 2,
    kToEntryEndedEarly = 3,
    kToChangeEndedEarly = 4,
    kToExitEndedEarly = 5,
    kChanging = 6,
    kFailed = 7,
    kFinished = 8,
  };
  static constexpr int32_t kMoveMode = 2;

  TChangeOutfitPB() = default;
  TChangeOutfitPB(const TChangeOutfitPB&) = delete;
  TChangeOutfitPB& operator=(const TChangeOutfitPB&) = delete;

  // Outfit 0, the task's target copied; a room's "OutfitType" remembered.
  void Bind(const TMoveTarget& taskTarget);
  int32_t Start(TCharacterE* owner) override;
  // A reserved charge given back, then the base's stop.
  void Stop() override;
  // The finish operation: faded back in; unless failed or finished, state 8.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  TMinionChangingRoomOE* Room() const;

  TMoveTarget target;
  TEVector3 point = {0.0f, 0.0f, 0.0f};  // the last walk's goal
  int32_t retries = 0;
  int32_t state = kToEntry;
  int32_t actionId = -1;
  int32_t outfit = 0;
  uint8_t faded = 0;
  uint8_t chargeReserved = 0;

 private:
  int32_t WalkTo(const TEVector3& local);
  int32_t WalkToEntry();
  int32_t WalkToChange();
  int32_t WalkToExit();
  int32_t StartChange();
  void FadeIn();
  void GiveChargeBack();
};

void RegisterGateTaskBehaviorClasses();
