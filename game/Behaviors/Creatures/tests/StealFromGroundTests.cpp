// Stealing from the ground: never while something is carried, the strictly
// nearest perceived item lying on the ground, and the end when someone
// else takes the item on the way or the walk stops short.
#include <gtest/gtest.h>

#include "game/Behaviors/Creatures/StealFromGroundBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Items/Item.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

class Thieves : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_EQ(kind.ResolveLinks(), 0);
    thief = PlaceKind(&kind, 20, 20);
    behavior.resource = &own;
    behavior.Reset(thief);
  }
  void TearDown() override {
    behavior.Stop();
    thief->interactionManager.partners.clear();
    thief->items.ClearAll();
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  // An item seen by the thief at the offset along x, in the world and on
  // the ground.
  TItemE* ItemAt(float dx) {
    items.emplace_back();
    TECreateObject<TItemE>(items.back());
    auto* item = items.back().As<TItemE>();
    TKZTransform at = thief->GetWorldTransform();
    at.position.x += dx;
    item->SetWorldTransform(at, false);
    item->flags |= TKZEntity::kFlagActive;
    item->state = kItemPlaced;
    thief->interactionManager.partners.push_back({TERef(item), 0});
    return item;
  }

  TCharacterR kind;
  TCharacterE* thief = nullptr;
  std::vector<TERef> items;
  TStealFromGroundBR own;
  TStealFromGroundB behavior;
};

TEST_F(Thieves, TheStrictlyNearestItemOnTheGroundIsTaken) {
  TItemE* far = ItemAt(4.0f);
  TItemE* carried = ItemAt(1.0f);
  carried->state = kItemCarried;
  TItemE* gone = ItemAt(0.5f);
  gone->flags &= ~TKZEntity::kFlagActive;
  TItemE* near = ItemAt(2.0f);
  TItemE* tie = ItemAt(2.0f);
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.item.Get(), near) << "the first of equals";
  (void)far;
  (void)tie;
  for (TItemE* item : {far, near, tie}) item->state = kItemCarried;
  EXPECT_FALSE(behavior.CanStart());
  EXPECT_FALSE(behavior.item);
  EXPECT_EQ(behavior.GetIdlePriority(), 81);
}

TEST_F(Thieves, NeverApplicableWhileCarrying) {
  EXPECT_TRUE(behavior.IsApplicable());
  TItemE* loot = ItemAt(1.0f);
  ASSERT_GE(thief->items.AddItem(loot), 0);
  ASSERT_GE(thief->items.SetEquipSlot(TCItems::kSlotCarried, thief->items.IndexOfItem(loot), true), 0);
  EXPECT_FALSE(behavior.IsApplicable());
}

// On the way the item is taken by someone else: the behaviour ends; a walk
// that stops short ends it too.
TEST_F(Thieves, TheStealEndsWhenSomeoneElseTakesTheItem) {
  TItemE* loot = ItemAt(3.0f);
  ASSERT_TRUE(behavior.CanStart());
  TMovementController* controller = thief->GetMovementController();
  ASSERT_NE(controller, nullptr);
  behavior.character = thief;
  controller->stage = kMoveStagePath;  // walking
  behavior.Update(0, 33333);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  loot->state = kItemCarried;
  behavior.Update(0, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);

  behavior.flags = 0;
  loot->state = kItemPlaced;
  controller->stage = kMoveStageIdle;
  controller->arrived = 0;
  behavior.Update(0, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished) << "stopped short";

  // Arrived, but the pickup cannot start (no pickup action): ends at once.
  behavior.flags = 0;
  controller->arrived = 1;
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.actionId, -1);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

// A thief without a movement controller is going nowhere: the steal ends,
// the item still lying there.
TEST_F(Thieves, WithoutAMovementControllerTheStealEnds) {
  ItemAt(3.0f);
  ASSERT_TRUE(behavior.CanStart());
  behavior.character = thief;
  thief->movementController.reset();
  behavior.Update(0, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

}  // namespace
