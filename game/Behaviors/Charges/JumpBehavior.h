// The jump: a character leaps to a spot chosen by jump targeting (away from
// its enemies, toward them, at random or to a way-point). The spot is chosen
// when the manager asks whether the behaviour can start; without one the
// behaviour waits two seconds before it is asked again.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

// 70-72.
class TJumpBR : public TCBehaviorResource {
  TE_CLASS_INFO(TJumpBR, TCBehaviorResource, 0x46409e)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Jump"; }
  void CreateBehavior(TERef& out) override;

  TCJumpTargetingR targeting;
  uint8_t showHorizontalAnticipation = 1;
  uint8_t showVerticalAnticipation = 1;
};

class TJumpB : public TCBehavior {
  TE_CLASS_INFO(TJumpB, TCBehavior, 0x46409f)

 public:
  static constexpr int32_t kPriority = 80;
  static constexpr int64_t kNoSpotDelay = 2000000;

  TJumpB() { landing.Init(); }
  ~TJumpB() override { landing.Reset(); }
  TJumpB(const TJumpB&) = delete;
  TJumpB& operator=(const TJumpB&) = delete;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // ChooseLandingSpot; none: a 2 s delay and false.
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  bool ChooseLandingSpot();

  int32_t actionId = -1;
  TCJumpDestination landing;
};
