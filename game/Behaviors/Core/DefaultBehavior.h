// The default behaviour: the fallback conduct that keeps playing the
// animation actions of its resource one after the other until something of
// higher priority takes over; with "Override" it runs at 88 instead of 16.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TDefaultBehavior : public TCBehavior {
  TE_CLASS_INFO(TDefaultBehavior, TCBehavior, 0x464038)

 public:
  static constexpr int32_t kPriority = 16;
  static constexpr int32_t kOverridePriority = 88;

  // The base's start, then the first animation.
  int32_t Start(TCharacterE* owner) override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  // The end of its animation (either way) plays the next one.
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override { return GetIdlePriority(); }
  // The default behaviour never waits.
  void ArmActivateDelay() override {}
  void ArmRepeatDelay() override {}

  int32_t animActionId = -1;
};

// 50 "Override".
class TDefaultBehaviorR : public TCBehaviorResource {
  TE_CLASS_INFO(TDefaultBehaviorR, TCBehaviorResource, 0x464039)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Default"; }

  uint8_t override = 0;
};
