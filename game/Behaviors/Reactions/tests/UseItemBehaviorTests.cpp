// Using an item lying in the world: the walk, the turn and the pickup close
// by, the use, an item taken meanwhile and a missing drink action.
#include <gtest/gtest.h>

#include "game/Behaviors/Reactions/UseItemBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Items/Usables.h"

namespace useitemtest {

using behaviorworld::BehaviorWorldFixture;

using behaviorworld::HeldAction;

// The drink action's resource as the behaviour looks it up.
class Drink : public TCCustomAR {
  TE_CLASS_INFO(Drink, TCCustomAR, 0x464454)

 public:
  // The tests end the held action themselves by sending its event to the behaviour.
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldAction>(out); }
};

// Walks start at once and never end by themselves.
class StillStarters : public TMovementStarters {
 public:
  // Both kinds of walk draw from one counter, so every walk has its own id.
  int32_t StartMoveAction(TCharacterE*, const TKZMoveSearchRecord&) override { return nextId++; }
  int32_t StartDirectMove(TCharacterE*, const TCDirectMoveDescription&) override { return nextId++; }
  // Also serves as a count of walks: if it has not changed between two points, no walk was started
  // there.
  int32_t nextId = 100;
};

// A user with a pickup action in its default set, and a drink-beer behaviour made from its
// resource. The resource has no drink action until a test links one.
class UseItem : public BehaviorWorldFixture {
 protected:
  static constexpr uint32_t kPickupActionClass = 0x464423;
  static constexpr uint32_t kTurnActionClass = 0x464410;

  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The turn and the pickup are created by class id, so registering these creators makes both of
    // them held actions that last until a test reports their end.
    RegisterObjectClass(kPickupActionClass, TActionEntity::kClassId, &TECreateObject<HeldAction>);
    RegisterObjectClass(kTurnActionClass, TActionEntity::kClassId, &TECreateObject<HeldAction>);
    pickup.Adopt(new TCPickupAR);
    pickup.As<TCPickupAR>()->actionId = 1;
    ASSERT_EQ(userKind.ResolveLinks(), 0);
    userKind.actionList.Add(pickup.Get());
    behaviorworld::ListInDefaultSet(&userKind, 1);
    user = PlaceKind(&userKind, 20, 20);
    user->GetMovementController()->starters = &starters;
    beer.Adopt(new TBeerIE);
    // The farthest beer in these tests lies 3 away, well inside this range, so the range never
    // rules one out.
    resource.maxRange = 20.0f;
    resource.maxRangeSpread = 0.0f;
    resource.CreateBehavior(made);
    Behavior()->resource = &resource;
    Behavior()->Reset(user);
  }
  // The behaviour goes first, while the user and the resource it points to still exist. The user's
  // pointer to the fixture's starters and its references to the beer are cleared before the world
  // is torn down.
  void TearDown() override {
    made = nullptr;
    user->GetMovementController()->starters = nullptr;
    user->interactionManager.partners.clear();
    user->actionControl.Reset();
    userKind.actionList.SetCount(0);
    BehaviorWorldFixture::TearDown();
  }
  TDrinkBeerB* Behavior() { return made.As<TDrinkBeerB>(); }
  // The beer at the offset from the user, perceived.
  TBeerIE* PlaceBeer(float dx, float dz) {
    auto* b = beer.As<TBeerIE>();
    const TEVector3 at = user->GetWorldTransform().position;
    b->worldTransform.position = {at.x + dx, at.y, at.z + dz};
    // Two nodes to a unit, with the fraction cut off: an offset of 3 is 6 nodes away, while 0.2
    // gives 0.4 and stays on the user's own node.
    b->nodeX = user->nodeX + static_cast<int32_t>(dx * 2.0f);
    b->nodeZ = user->nodeZ + static_cast<int32_t>(dz * 2.0f);
    b->nodeLayer = user->nodeLayer;
    // A beer that already has a manager is in the world and is not added twice. The check inside
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    if (!b->manager) {
      EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(b), 0);
    }
    b->flags |= TKZEntity::kFlagActive;  // lying in the world
    // The partner entry is what makes the beer perceived; a test that clears the list makes the
    // user lose sight of it.
    user->interactionManager.partners.push_back({TERef(b), 0});
    return b;
  }
  static TCBehaviorEvent Ended(int32_t id, int32_t kind = TCBehaviorEvent::kActionSucceeded) {
    TCBehaviorEvent event;
    event.kind = kind;
    event.actionId = id;
    return event;
  }
  bool Finished() { return (Behavior()->flags & TCBehavior::kFlagFinished) != 0; }

  TCharacterR userKind;
  TERef pickup;
  TCharacterE* user = nullptr;
  TERef beer;
  TDrinkBeerBR resource;
  StillStarters starters;
  // Holds the behaviour. Declared last, it would be released before the resource and the user's
  // kind even without TearDown.
  TERef made;
};

TEST_F(UseItem, WithinReachTurnsAndPicksUpWithoutWalkingThenFailsWithoutADrink) {
  const float reach = user->GetTouchRange();
  // Makes sure that the beer placed at 0.2 really is within reach.
  ASSERT_GT(reach, 0.2f);
  PlaceBeer(0.2f, 0.0f);
  ASSERT_TRUE(Behavior()->CanStart()) << "an item in reach is still a target";
  ASSERT_EQ(Behavior()->Start(user), 0);
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseWalking);
  EXPECT_EQ(Behavior()->pickupAction, pickup.As<TCPickupAR>());
  EXPECT_FLOAT_EQ(Behavior()->pickupReach, reach);
  // Taken after Start, so a walk begun there is not counted and only the update is examined.
  const int32_t walks = starters.nextId;
  Behavior()->Update(0, 33333);
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseTurning);
  EXPECT_TRUE(user->IsMovementIdle()) << "the walk is stopped";
  EXPECT_EQ(starters.nextId, walks) << "no new walk";
  const int32_t turn = Behavior()->moveActionId;
  ASSERT_GE(turn, 0);
  // An id that is not the one the behaviour waits for; its end must not move the use forward.
  Behavior()->HandleEvent(Ended(turn + 50));
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseTurning) << "another action's end";
  Behavior()->HandleEvent(Ended(turn));
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUsePickingUp);
  const int32_t pick = Behavior()->moveActionId;
  ASSERT_GE(pick, 0);
  EXPECT_NE(pick, turn);
  EXPECT_FALSE(Finished());
  // Only now is the drink looked for, so the missing action shows as a failure after the pickup
  // and not at the start.
  Behavior()->HandleEvent(Ended(pick));
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed) << "no drink action in the resource's actions";
  EXPECT_TRUE(Finished());
}

TEST_F(UseItem, AnItemExactlyAtTheReachIsWithinIt) {
  const float reach = user->GetTouchRange();
  PlaceBeer(reach, 0.0f);
  const TEVector3 a = user->GetWorldTransform().position, b = beer.As<TBeerIE>()->GetWorldTransform().position;
  // Adding the reach to the position and subtracting again can round. This confirms that the
  // distance is still exactly the reach, without which the test would miss the boundary it is
  // meant for.
  ASSERT_EQ((b.x - a.x) * (b.x - a.x), reach * reach);
  ASSERT_EQ(Behavior()->Start(user), 0);
  Behavior()->Update(0, 33333);
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseTurning);
}

TEST_F(UseItem, WithADrinkActionTheBeerIsDrunk) {
  TERef drink;
  drink.Adopt(new Drink);
  resource.actions.actionLink.action = drink.As<Drink>();
  PlaceBeer(0.2f, 0.0f);
  ASSERT_EQ(Behavior()->Start(user), 0);
  Behavior()->Update(0, 33333);
  // The first event ends the turn and the second the pickup; the id is read anew each time because
  // the behaviour has started another action in between.
  Behavior()->HandleEvent(Ended(Behavior()->moveActionId));
  Behavior()->HandleEvent(Ended(Behavior()->moveActionId));
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseUsing);
  EXPECT_FALSE(Finished());
  // A drink that fails finishes the behaviour too, so the user is not left waiting.
  Behavior()->HandleEvent(Ended(Behavior()->moveActionId, TCBehaviorEvent::kActionFailed));
  EXPECT_TRUE(Finished());
  // The resource outlives this test's local reference to the drink, so the link is cleared before
  // that reference goes.
  resource.actions.actionLink.action = nullptr;
}

TEST_F(UseItem, AnItemTakenMeanwhileEndsInStateTwoWithoutPickup) {
  TBeerIE* b = PlaceBeer(3.0f, 0.0f);
  ASSERT_EQ(Behavior()->Start(user), 0);
  Behavior()->Update(0, 33333);
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseWalking) << "out of reach";
  EXPECT_FALSE(user->IsMovementIdle());
  const int32_t queued = user->actionControl.GetQueueCount();
  TCharacterE* other = PlaceKind(&userKind, 30, 30);
  // A carrier marks the beer as taken. The beer is then moved to the user in place of a finished
  // walk, so being in reach alone must not lead to a pickup.
  b->carrier = other;
  // The walk arrives.
  b->worldTransform.position = user->GetWorldTransform().position;
  Behavior()->Update(0, 33333);
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseNothingToDo);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(user->actionControl.GetQueueCount(), queued) << "no pickup queued";
  // The other character goes with the world while the fixture still holds the beer, so the pointer
  // is cleared first.
  b->carrier = nullptr;
}

// An item no longer perceived ends the walk; arriving in reach then turns
// to nothing.
TEST_F(UseItem, AWalkTheTargetBaseEndedApproachesNothing) {
  TBeerIE* b = PlaceBeer(3.0f, 0.0f);
  ASSERT_EQ(Behavior()->Start(user), 0);
  // The beer is put within reach below but is no longer perceived, so the walk has to end for that
  // reason before the distance can start a turn.
  user->interactionManager.partners.clear();
  b->worldTransform.position = user->GetWorldTransform().position;
  const int32_t queued = user->actionControl.GetQueueCount();
  Behavior()->Update(0, 33333);
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u) << "the target base ended the walk";
  EXPECT_EQ(Behavior()->useState, TUseItemB::kUseWalking);
  EXPECT_LE(user->actionControl.GetQueueCount(), queued + 1) << "no turn beside the interrupt";
  // One new entry is allowed for the interrupt, so the count alone cannot rule out a turn; each
  // entry added since is checked by its class.
  for (int32_t i = queued; i < user->actionControl.GetQueueCount(); ++i)
    EXPECT_FALSE(user->actionControl.GetQueuedAction(i)->IsKindOf(kTurnActionClass)) << "no turn";
}

}  // namespace useitemtest
