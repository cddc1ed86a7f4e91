// The sucked-into behaviour: while another character pulls this one in with
// its vacuum gun (the pending suction the character keeps), it runs one
// sucked-into action toward the gun. Only the action's end finishes it; the
// pending suction is dropped when it stops or cannot start.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TSuckedIntoBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSuckedIntoBR, TCBehaviorResource, 0x464165)

 public:
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }
  const char* GetDisplayName() override { return "Sucked Into"; }
};

class TSuckedIntoB : public TCBehavior {
  TE_CLASS_INFO(TSuckedIntoB, TCBehavior, kSuckedIntoBehaviorClassId)

 public:
  static constexpr int32_t kPriority = 96;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool CanStart() override { return true; }
  bool AllowsStumbleInterrupt() override { return false; }
  // Alive with a suction pending.
  bool IsApplicable() override;
  // The request from the puller's gun and the sucked-into action; -1 (the
  // pending suction dropped) when there is none or it cannot start.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Nothing: only the action's end finishes the pull.
  void RequestStop(TCBehavior* next) override { (void)next; }
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t actionId = -1;
  uint8_t failed = 0;
  // The last request made, kept for what the start handed the action.
  TCSuckedIntoRequest request;
};
