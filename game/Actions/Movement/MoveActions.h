// The movement actions' base (footsteps in the character's multimedia
// slot 2, action multimedia in slot 0, no multimedia time) and the path
// move, which walks a character along a planned path to one of a list of
// targets.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "kz/Grid/KZMoveSearchRecord.h"

class TREAnimationResource;
class TCMoveAR;

// The motion parameters a movement action hands to the character's motion
// with its track: move kind, flag A, target point, speed, acceleration,
// start mode, three factors, turn speed, slow flag, facing point, flag B,
// extra value, speed bonus, flags C, D, E and F.
using TCMoveMotion = TCMoveMotionParams;
// Kind 2, start mode 1, factors 1.0, 1.0, 8.0, flag F 1; speeds, turn speed
// and bonus -1.0; the two points +infinity; the rest 0.
void InitMoveMotion(TCMoveMotion* motion);

class TCCustomMoveAE : public TCActionE {
  TE_CLASS_INFO(TCCustomMoveAE, TCActionE, 0x46440d)

 public:
  static constexpr int32_t kFootstepSlot = 2;
  static constexpr int32_t kFootstepArgument = 48;
  // Base start, the started-moves count, the footsteps into slot 2.
  int32_t Start(const int64_t* now) override;
  // No action multimedia; the footsteps from the resource's "MM Footstep"
  // unless set already.
  void BindToCharacter(TCharacterE* value) override;
  // Into the character's slot 0 with -1 (the argument is not used).
  void SetPrimaryMultimedia(TMultimediaR* list, int32_t argument) override;
  void UpdateTime(const int64_t*, const int64_t*) override {}
  // With an animation: the list into slot 0, the locomotion animation
  // switched at the speed; true. Without: "Move action missing for " and
  // the character resource's name at level 3; false.
  bool SetMoveAnimation(TMultimediaR* list, TREAnimationResource* animation, float speed);
  // How many movement actions have started in this process.
  static int64_t StartedCount();

  TMultimediaR* footsteps = nullptr;  // not counted
};

// Writes "Move action missing for " and the character resource's name at
// level 3.
void ReportMissingMoveAction(TCharacterE* character);
// The resource of class TCMoveAR for the move kind, direction and the
// character's weapon kind, searched from the selection (an action
// selection, else ignored); null when none fits.
TCMoveAR* FindMoveResource(TCharacterE* character, const TEObject* selection, int32_t moveKind, int32_t direction);

// The path move. The search record's actionValue is the time limit in
// seconds (0: none).
class TCMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCMoveAE, TCCustomMoveAE, 0x464408)

 public:
  // Yes at once for another movement action; else the character stops (once)
  // with a stop request, and the answer is whether the move is waiting.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // BeginPath; without a path and without a time limit the character stops
  // and the start fails. Then the custom-move start and the animation.
  int32_t Start(const int64_t* now) override;
  // Success exactly when the character arrived.
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The character starter's fill (a TCMoveActionFill): Setup with its
  // search; other kinds are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Copies the targets; clears the progress.
  virtual int32_t Setup(TCharacterE* value, const TKZMoveSearchRecord& search);
  // Plans the path, starts the motion and the locomotion animation.
  bool BeginPath();
  float TimeLimit() const { return targets.actionValue; }

  TKZNode finalNode;
  uint8_t arrived = 0;
  TKZMoveSearchRecord targets;
  uint8_t pathPlanned = 0;
  int32_t reservedValues[2] = {0, 0};
  uint8_t waiting = 0;
  int64_t retryTime = 0;
  TKZNode reservedNode;

  TCMoveAE();
};

// The character is still moving: it has path points left or is not at rest
// in its motion.
bool IsCharacterMoving(TCharacterE* character);
