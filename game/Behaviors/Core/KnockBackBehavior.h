// The knock-back behaviour: the character made it when it was knocked back
// and forced it with the knock-back record. It plays a tumble (kind 1) or a
// fall, then the stand-up, and raises the knock-back script events at its
// start and end.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

class TKnockBackB : public TCBehavior {
  TE_CLASS_INFO(TKnockBackB, TCBehavior, 0x464082)

 public:
  enum : int32_t { kNew = 0, kFalling = 1, kTumbling = 2, kStandingUp = 3, kEnding = 4 };
  static constexpr int32_t kEventKnockedBack = 27;
  static constexpr int32_t kEventKnockBackOver = 28;
  static constexpr int64_t kTrackFade = 200000;
  // The mixer's hit-pose track, on which the knock-back's reactions play.
  static constexpr int32_t kTrackSlot = 5;
  static constexpr uint32_t kTeleportBehaviorClassId = 0x4640e1;
  static constexpr uint32_t kResetBehaviorClassId = 0x469018;

  // Silences the character, raises event 27 and starts the tumble (kind 1)
  // or, failing that, the fall: 0 when an action was queued, else -1.
  int32_t Start(TCharacterE* owner) override;
  // Event 28; a living character's knock-back track fades out.
  void Stop() override;
  // A teleport or reset interrupts the action; a fall of a dead character
  // ends at once.
  void RequestStop(TCBehavior* next) override;
  // A dead character's knock-back ends: a fall is asked to stop, anything
  // else interrupted.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // Whether the character counts as knocked back: until the behaviour ends.
  bool AnswersKnockedBack() const { return knockState != kEnding; }
  int32_t StartFall();
  int32_t StartTumble();
  // State 4 with the character's current action interrupted.
  void EndWithInterrupt();

  TCKnockBackRecord knockInfo;
  int32_t knockState = kNew;
  int32_t actionId = -1;
  // Event 28 raised for this run (a stop reached again raises nothing).
  uint8_t overRaised = 0;
};

// What the character hands the behaviour made by its class: the record
// copied whole, state 0.
void BindKnockBackRecord(TEObject* behavior, const TCKnockBackRecord& record);
// The behaviour's own answer whether its character is knocked back.
bool AnswerKnockedBack(const TEObject* behavior);
// The character's speech lines stop: the world's current line when it is
// the character's.
void StopCharacterSpeaking(TCharacterE* character);
