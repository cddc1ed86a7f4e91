// The move-character task's behaviour: the minion walks to the target
// entity. Unfocused, it triggers the target on arrival (a bomb is lit) and
// is done; focused, it turns to the target, picks it up when it is an item
// lying in the world, and carries it while the player steers it. Losing the
// focus drops what it carries and sends it back to the avatar.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;

class TMoveCharacterPB : public TPlayerTaskB {
  TE_CLASS_INFO(TMoveCharacterPB, TPlayerTaskB, 0x46a001)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kWalkFailed = 2,
    kWaiting = 3,
    kTurning = 4,
    kTurnFailed = 5,
    kPickingUp = 6,
    kPickUpFailed = 7,
    kCarrying = 8,
    kReturning = 9,
    kReturnFailed = 10,
    kNothingToPickUp = 11,
    kDone = 12,
  };
  static constexpr int32_t kMoveMode = 2;
  static constexpr int32_t kBurningReturnMode = 9;
  static constexpr int32_t kMaxRetries = 2;
  static constexpr uint32_t kSavedStateFlag = 0x100;
  static constexpr int32_t kCarryAnimation = 0x40000;

  TMoveCharacterPB() = default;
  TMoveCharacterPB(const TMoveCharacterPB&) = delete;
  TMoveCharacterPB& operator=(const TMoveCharacterPB&) = delete;
  ~TMoveCharacterPB() override { ClearMoveTarget(&target); }

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  TKZEntity* Target() const;
  // The walk to the target: state 1, or 2 when it cannot start.
  void Walk();
  void Turn();
  void PickUp();
  // A bomb is lit (unless burning, only in fuse modes 0 and 2) and marked
  // carried by a minion; anything else hears the trigger.
  void Trigger();
  // The carried item dropped; unless dead, back to the avatar (move mode 9
  // with a burning bomb, else 2): state 9, or 10 when it cannot start.
  void DropAndReturn();
  void PlayCarryAnimation();

  TMoveTarget target;
  int32_t actionId = -1;
  int32_t state = kIdle;
  uint8_t focused = 0;
  int32_t retries = 0;
  uint32_t savedFlag = 0;
  int32_t returnMode = 0;  // the move mode of the last return

 private:
  void ClearCarrySlot();
  // A step that failed: retried while at most two retries were made.
  void Retry();
};

void RegisterMoveCharacterBehaviorClasses();
