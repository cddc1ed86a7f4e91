// The animation behaviours: play one of the resource's actions for a drawn
// time, once, or until something interrupts it, optionally at a raised
// priority; the trigger variant runs scripts once when the character's
// current animation reaches a fraction of its length.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/World/KZResourceScript.h"

// 32 "AnimTime (s)" (0 once, below 0 until interrupted), 33 its spread, 34
// "Boost Priority".
class TAnimBehaviorR : public TCBehaviorResource {
  TE_CLASS_INFO(TAnimBehaviorR, TCBehaviorResource, 0x464049)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Animation"; }

  float animTime = 0.0f;
  float animTimeSpread = 0.0f;
  uint8_t boostPriority = 0;
};

// 40 "Trigger Moment [0..1]", 41 "Trigger Scripts".
class TAnimationTriggerBR : public TAnimBehaviorR {
  TE_CLASS_INFO(TAnimationTriggerBR, TAnimBehaviorR, 0x464145)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Animation Trigger"; }
  // The base's, then the scripts bound to the character resource's.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  float triggerMoment = 0.0f;
  TKZGenericScriptControl triggerScripts;
};

class TAnimBehavior : public TCBehavior {
  TE_CLASS_INFO(TAnimBehavior, TCBehavior, 0x464048)

 public:
  static constexpr int32_t kIdlePriority = 32;
  static constexpr int32_t kRunningPriority = 48;
  static constexpr int32_t kBoostedPriority = 87;
  static constexpr int32_t kScriptEventStarted = 25;
  static constexpr int32_t kScriptEventStopped = 26;

  // Plays the resource's actions and raises event 25; the action's id
  // (negative when nothing could be played).
  int32_t Start(TCharacterE* owner) override;
  // Event 26 once for the start's 25, then the base's.
  void Stop() override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  // The drawn time runs down; at its end phase 3.
  void Update(int64_t now, int64_t elapsed) override;
  // 4 a stop request; its action's end (2 or 3) phase 3.
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override;

  // AnimTime ± its spread in microseconds, drawn from the simulation's
  // generator: -1 below 0, 0 for 0, else at least 1.
  int64_t DrawDuration() const;
  const TAnimBehaviorR* GetAnimResource() const;

  int32_t animActionId = -1;
  int64_t remaining = 0;
  uint8_t eventRaised = 0;
};

class TAnimationTriggerB : public TAnimBehavior {
  TE_CLASS_INFO(TAnimationTriggerB, TAnimBehavior, 0x464146)

 public:
  // The character's animation track slot the trigger reads.
  static constexpr int32_t kActionTrackSlot = 3;

  // The base's start, then the trigger time: the track's length times the
  // trigger moment (0 without a track).
  int32_t Start(TCharacterE* owner) override;
  // Once the track's play time reaches the trigger time the scripts run
  // once; the drawn time does not end this variant.
  void Update(int64_t now, int64_t elapsed) override;

  int64_t triggerTime = 0;
};
