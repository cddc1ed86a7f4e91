// The suspend behaviour: a character far from every player's character
// stands still for a while. After a gap spent far from them it runs for a
// fixed duration with its movement idle and its action interrupted; a
// player's character coming near ends it at the next distance check, and
// coming near while waiting starts the gap afresh.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

// 50 "Distance From Player", 51 "Distance Check Time", 52 "Time Between
// Suspends", 53 "Suspend Duration" (metres and seconds; a write is kept at
// 0 or more).
class TSuspendBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSuspendBR, TCBehaviorResource, 0x46be2c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Suspend"; }

  float distanceFromPlayer = 40.0f;
  float distanceCheckTime = 1.0f;
  float timeBetweenSuspends = 5.0f;
  float suspendDuration = 5.0f;
};

class TSuspendBE : public TCBehavior {
  TE_CLASS_INFO(TSuspendBE, TCBehavior, 0x46be2d)

 public:
  static constexpr int32_t kPriority = 39;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t GetStartMode() override { return 0; }
  // The base's, then the first check drawn within "Distance Check Time" and
  // a gap armed.
  void Reset(TCharacterE* owner) override;
  // The distance check on its own timer, running or not; waiting, the gap
  // counts down only while far, and coming near arms a fresh one.
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsApplicable() override { return farFromPlayers && timer < 0.0f; }
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  // Finished at once.
  void RequestStop(TCBehavior* next) override;
  void Stop() override;

  // Far unless a player's character is strictly nearer than "Distance From
  // Player" (three dimensions).
  void CheckDistance();
  // A gap of 0.7 to 1.3 times "Time Between Suspends".
  void ArmGap();

  float checkTimer = 0.0f;
  float timer = 0.0f;
  uint8_t farFromPlayers = 0;

 private:
  const TSuspendBR* Own() const;
};

// Elapsed microseconds as seconds, the whole value.
float SuspendSeconds(int64_t elapsed);
