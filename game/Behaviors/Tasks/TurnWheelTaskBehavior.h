// The turn-wheel task's behaviour: a minion reserves a turner point on a
// wheel axle, walks within a metre of it, attaches and runs its turn-wheel
// action while the axle turns; the axle counts its own turns. The task makes
// it for the minion (there is no resource for it).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZMoveTarget.h"

class TAttachTrackerChildE;
class TAttachTrackerParentE;
class TCActionR;
class TMinionE;
class TWheelAxleOE;
struct TAttachDetachInfo;

class TTurnWheelPB : public TPlayerTaskB {
  TE_CLASS_INFO(TTurnWheelPB, TPlayerTaskB, 0x46901a)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kNear = 2,
    kWaiting = 3,
    kTurning = 4,
    kEnded = 5,
    kTurnedOrDetached = 6,
  };
  static constexpr int32_t kColour = 2;
  static constexpr int32_t kRetriesAfterArrival = 3;
  static constexpr int32_t kRetriesAfterEarlyEnd = 5;
  static constexpr float kNearSquared = 1.0f;
  static constexpr float kWalkRadius = 1.0f;
  static constexpr int32_t kIdleKind = 0x10000;

  TTurnWheelPB() = default;
  TTurnWheelPB(const TTurnWheelPB&) = delete;
  TTurnWheelPB& operator=(const TTurnWheelPB&) = delete;
  ~TTurnWheelPB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Conclude, then the finished flag.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Reset(TCharacterE* owner) override;

  TWheelAxleOE* GetAxle() const;
  // Within 1 m of the attach position (the point plus its direction times
  // the turn action's "Attach Offset").
  bool IsNear();
  bool IsCompleted() const;

  int32_t state = kIdle;
  int32_t retries = 0;
  TMoveTarget target;
  int32_t actionId = -1;
  int32_t attached = 0;
  int32_t attachKey = -1;
  TCActionR* turnAction = nullptr;  // the character resource's; not counted
  float attachOffset = 0.0f;
  uint8_t detached = 0;

 private:
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);
  TMinionE* GetMinion() const;
  TAttachTrackerChildE* GetChild() const;
  void GiveBack();
  void StopAction();
  void Walk();
  // Near: state 2 and true; otherwise a new walk (state 1) and false.
  bool StepForward();
  // At the point: confirmed, then waiting for the axle or turning.
  void TakePoint();
  int32_t StartTurn();
  void Arrived();
  void WalkEndedEarly();
  void Conclude();
  void ClearFields();
};

void RegisterTurnWheelBehaviorClasses();
