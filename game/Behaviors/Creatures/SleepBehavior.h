// The sleep behaviour: a creature dozes off after a random delay
// (hibernate), sleeps in its looped action and wakes up with its wake-up
// action when asked to stop; asleep it may be untargetable.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

// 70 "Delay(sec)" (2), 71 "dDelay(sec)" (1), 72 "CanTarget" (1).
class TSleepBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSleepBR, TCBehaviorResource, 0x46409a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Sleep"; }
  bool SupportsStumbleInterrupt() override { return false; }
  void CreateBehavior(TERef& out) override;

  float delay = 2.0f;        // seconds
  float delaySpread = 1.0f;  // seconds, added only
  uint8_t canTarget = 1;
};

class TSleepB : public TCBehavior {
  TE_CLASS_INFO(TSleepB, TCBehavior, 0x46409b)

 public:
  enum : int32_t { kNew = 0, kWaiting = 1, kFallingAsleep = 2, kSleeping = 3, kWakingUp = 4, kDone = 5 };
  static constexpr int32_t kPriority = 32;
  // Ordered to sleep (a level script's character command).
  static constexpr int32_t kOrderedPriority = 96;
  static constexpr int32_t kEventHibernated = 4;
  static constexpr int32_t kBehaviorEventSlept = 7;
  static constexpr int64_t kSleepLoop = 3600000000;  // one hour
  static constexpr uint32_t kStateTargetable = 0x200000;

  // Waiting for the drawn delay; the character silenced.
  int32_t Start(TCharacterE* owner) override;
  // Ends at once while waiting or for a dead character; asleep, after the
  // wake-up.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return ordered ? kOrderedPriority : kPriority; }
  int32_t GetRunningPriority() override { return ordered ? kOrderedPriority : kPriority; }
  bool AllowsStumbleInterrupt() override { return false; }

  // Falls asleep at now + "Delay(sec)" + a draw below "dDelay(sec)".
  void ArmSleep();
  // Once: sleeping, untargetable without "CanTarget", the loop played.
  void SleepLoop();

  int64_t sleepAt = 0;  // world time, microseconds
  int32_t actionId = -1;
  int32_t sleepState = kNew;
  uint8_t ordered = 0;

 private:
  const TSleepBR* Own() const;
};
