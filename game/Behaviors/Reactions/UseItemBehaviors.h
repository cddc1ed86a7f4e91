// The use-item behaviours: a target behaviour walks the character to an
// item lying in the world; close by it turns to the item, picks it up and
// uses it (drinks a beer, eats food).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/TargetBehavior.h"

class TCActionR;

class TUseItemBR : public TTargetBR {
  TE_CLASS_INFO(TUseItemBR, TTargetBR, 0x46408a)

 public:
  const char* GetDisplayName() override { return ""; }
};

class TDrinkBeerBR : public TUseItemBR {
  TE_CLASS_INFO(TDrinkBeerBR, TUseItemBR, 0x46406f)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Drink Beer"; }
};

class TEatFoodBR : public TUseItemBR {
  TE_CLASS_INFO(TEatFoodBR, TUseItemBR, 0x46408c)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Eat Food"; }
};

class TUseItemB : public TTargetB {
  TE_CLASS_INFO(TUseItemB, TTargetB, 0x464089)

 public:
  static constexpr int32_t kPriority = 80;
  enum : int32_t {
    kUseIdle = 0,
    kUseWalking = 1,
    kUseNothingToDo = 2,
    kUseTurning = 3,
    kUsePickingUp = 4,
    kUseUsing = 6,
  };

  // The target base's start; then walking, the pickup action of the item's
  // variant and the reach it picks up from.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Walking, the target base's update; within reach of the item the walk
  // ends and the close approach begins.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool IsValidTarget(TKZEntity* entity) override;
  float GetArrivalRadius() override { return pickupReach; }
  // The reachable spots within the pickup reach around the item.
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override;
  // Reaching the item begins the close approach, not the end: no stop
  // range, so an item at the character's feet is a target too.
  bool StopsWhenInRange() override { return false; }
  float GetStopRange(TKZEntity* entity) override {
    (void)entity;
    return 0.0f;
  }
  void OnMoveCompleted(const TCBehaviorEvent* event) override;
  void OnMoveFailed(const TCBehaviorEvent* event) override;

  virtual void PickUpItem();
  virtual void UseHeldItem() {}

  // Stops the walk and turns to the item, or picks it up at once when no
  // turn is needed or possible; a taken item (or no item) leaves nothing to
  // do, and the behaviour ends.
  void ApproachItem();
  // The target item, or null.
  TKZEntity* GetItem() const;
  bool ItemTaken() const;
  // Phase 3 and the stop request.
  void EndUse();

  float pickupReach = 0.0f;
  TCActionR* pickupAction = nullptr;  // not counted; the character resource keeps it
  int32_t useState = kUseIdle;
};

class TDrinkBeerB : public TUseItemB {
  TE_CLASS_INFO(TDrinkBeerB, TUseItemB, 0x46406e)

 public:
  uint32_t GetTargetClassId() override;
  // The drink action of the resource's "Actions".
  void UseHeldItem() override;
};

class TEatFoodB : public TUseItemB {
  TE_CLASS_INFO(TEatFoodB, TUseItemB, 0x46408b)

 public:
  uint32_t GetTargetClassId() override;
  // The character's own eat action.
  void UseHeldItem() override;
};
