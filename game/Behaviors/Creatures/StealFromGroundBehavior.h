// Stealing from the ground: the character walks to the nearest perceived
// item lying on the ground and picks it up with a pickup action of its
// "Actions". It ends when the pickup ends, when the item leaves the ground
// (someone else took it) or when it cannot be reached.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TItemE;

class TStealFromGroundBR : public TCBehaviorResource {
  TE_CLASS_INFO(TStealFromGroundBR, TCBehaviorResource, 0x46bc6e)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Steal From Ground"; }
};

class TStealFromGroundB : public TCBehavior {
  TE_CLASS_INFO(TStealFromGroundB, TCBehavior, 0x46bc6d)

 public:
  static constexpr int32_t kPriority = 81;
  static constexpr uint32_t kPickupActionClassId = 0x464422;  // TCPickupAR

  TStealFromGroundB() = default;
  TStealFromGroundB(const TStealFromGroundB&) = delete;
  TStealFromGroundB& operator=(const TStealFromGroundB&) = delete;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // Nothing carried.
  bool IsApplicable() override;
  // The nearest perceived item on the ground becomes the item.
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Stop-requested and finished at once.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void PickUp();

  TERef item;  // TItemE
  int32_t actionId = -1;

 private:
  bool LiesOnGround() const;
};
