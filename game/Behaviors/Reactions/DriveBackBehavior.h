// The drive-back behaviour: a hit character gives way. The character makes
// it by its class when a hit drives it back, hands it the hit's drive-back
// description whole and queues it; it pushes the character back along the
// hit or, by chance, tumbles or fells it and stands it up again.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TDriveBackB : public TCBehavior {
  TE_CLASS_INFO(TDriveBackB, TCBehavior, 0x46406d)

 public:
  enum : int32_t { kFalling = 1, kTumbling = 2, kPushed = 3, kStandingUp = 4 };
  static constexpr float kPushSpeed = 0.5f;
  static constexpr uint32_t kTeleportBehaviorClassId = 0x4640e1;
  static constexpr uint32_t kResetBehaviorClassId = 0x469018;

  // Alive and targetable.
  bool CanRunOn(TCharacterE* owner) override;
  // Starts the drive-back's action and silences the character; always 0.
  int32_t Start(TCharacterE* owner) override;
  // The push's reference goes with the run.
  void Stop() override;
  // A teleport or reset ends it at once, the character state value reset.
  void RequestStop(TCBehavior* next) override;
  // A dead character's drive-back ends.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // While pushed, pushes again; answers true.
  virtual bool ContinueDriveBack();

  // The direction from the source (or the push), the chances drawn from
  // the simulation's generator; the action id, -1 when none started.
  int32_t StartDriveBack();
  int32_t Push();
  int32_t Fall();
  int32_t Tumble();

  TDriveBackInfo driveInfo;
  int32_t driveState = 0;
  int32_t actionId = -1;
  TEVector3 driveDirection = {0.0f, 0.0f, 0.0f};
  uint8_t directionFromSource = 0;
};

// What the character hands the behaviour made by its class: the push
// copied whole (the copy holds its own count of the pusher).
void BindDriveBackInfo(TEObject* behavior, const TDriveBackInfo& info);
