// Three behaviours others force on a character: the hold keeps it in a
// hold action for a time, the possess runs its possession action, and the
// resurrected carries a dead character through being brought back (it
// stands up, or its body is removed when it stays dead).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class THoldB : public TCBehavior {
  TE_CLASS_INFO(THoldB, TCBehavior, 0x4640c6)

 public:
  static constexpr int32_t kPriority = 88;

  // A hold action of `holdTime` queued (2, 0): 0, else -1 (also for a dead
  // character).
  int32_t Start(TCharacterE* owner) override;
  // Finished at once; a started hold action's time is cleared and the
  // queued holds dropped.
  void RequestStop(TCBehavior* next) override;
  // A limited hold counts down by the elapsed time and ends at 0.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  int64_t holdTime = -1;  // microseconds, -1 unlimited
  int32_t actionId = -1;
};

class TPossessB : public TCBehavior {
  TE_CLASS_INFO(TPossessB, TCBehavior, 0x464144)

 public:
  static constexpr int32_t kPriority = 88;
  static constexpr uint32_t kPossessActionClassId = 0x4644b4;

  // The character's possess action queued: 0, else -1.
  int32_t Start(TCharacterE* owner) override;
  // Finished at once; the running possess action is asked to end and the
  // queued ones dropped.
  void RequestStop(TCBehavior* next) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  int32_t actionId = -1;
};

class TResurrectedB : public TCBehavior {
  TE_CLASS_INFO(TResurrectedB, TCBehavior, 0x46407f)

 public:
  enum : int32_t { kWaiting = 1, kStandingUp = 2, kRemoving = 3, kDone = 4 };
  static constexpr int32_t kPriority = 96;
  static constexpr int64_t kRemoveDelay = 1000000;

  // Only on a dead character.
  bool CanRunOn(TCharacterE* owner) override;
  // Waiting; the character leaves the picking and its interactions.
  int32_t Start(TCharacterE* owner) override;
  // Picking and interactions back; the base stop.
  void Stop() override;
  // Waits out the resurrection: alive again, the stand-up; still dead,
  // the body is removed after the death animation and one more second.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  int32_t resurrectState = 0;
  int32_t actionId = -1;
  int64_t removeAt = 0;
};

// What the character hands the hold made by its class: the hold time
// (microseconds, negative until stopped).
void BindHoldTime(TEObject* behavior, int64_t holdTime);
