// The move-character task through the player's task manager: one minion,
// the trigger on an unfocused arrival, the carry while focused and the drop
// and walk back when the focus leaves.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Tasks/MoveCharacterTaskBehavior.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Items/Explosives.h"
#include "game/Player/MoveCharacterTask.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"

namespace movecharactertasktests {

using worktaskworld::kStep;

// A target that counts the triggers it hears.
class Switch : public TLocalEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    // Counts raise events only, and a null message counts as none; everything is still passed on,
    // so the base entity hears what it would without the counter.
    if (message && message->code == kRaiseEventCode) ++triggers;
    TLocalEntity::Notify(message);
  }
  int32_t triggers = 0;
};

class MoveCharacterTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    idle.Adopt(new TCMoveAR);
    SetUpWorkKind(idle, nullptr);
    // A fatal assertion only leaves the function it stands in, so a failure inside the base or
    // kind set-up has to be caught here before the minion is placed.
    if (HasFatalFailure()) return;
    minion = PlaceKind<TMinionE>(&kind, 10, 10);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    const TEVector3 here = minion->GetWorldTransform().position;
    switchHeld.Adopt(new Switch);
    auto* button = switchHeld.As<Switch>();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(button), 0);
    // Active and 4 m along x from the minion, so the target is not already reached when the task
    // starts.
    button->flags |= TKZEntity::kFlagActive;
    button->worldTransform.position = {here.x + 4.0f, here.y, here.z};
    target.entity = button;
  }
  // Takes the links apart before the objects go: the minion leaves its task while the task manager
  // still holds it, then gives up its items, group and behaviours, and only afterwards are the
  // characters, bomb, switch and player released.
  void TearDown() override {
    if (minion->task) minion->SetPlayerTask(nullptr);
    minion->items.ClearAll();
    minion->group.ReleaseRef();
    minion->behaviorManager.running = nullptr;
    minion->behaviorManager.ClearForced();
    minion->actionControl.Reset();
    minion->ClearBehaviors();
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    ReleaseCharacters();
    bombHeld = nullptr;
    switchHeld = nullptr;
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    // The calls are shared beyond this fixture, so the saved set goes back for whatever test runs
    // next.
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  // Looks the task up by the current target, so a test that swaps target.entity must do it before
  // Send(). Null when no task has that target.
  TMoveCharacterPT* Task() {
    return static_cast<TMoveCharacterPT*>(player->taskManager.FindTaskByTarget(target));
  }
  // Assigns the one minion through the task manager, as play would, and returns the task's
  // behaviour, or null if no task came of it.
  TMoveCharacterPB* Send() {
    EXPECT_EQ(player->taskManager.AssignMinion(target, TMoveCharacterPT::kKind, minion, 1), 0);
    TMoveCharacterPT* task = Task();
    return task ? task->GetBehavior() : nullptr;
  }
  // One update of the minion's behaviours, then the clock moves on by kStep. A direct
  // mover->Update(now, kStep) afterwards therefore runs at the time the next Think() would have
  // used.
  void Think() {
    minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }

  TERef idle, switchHeld, bombHeld;
  TMinionE* minion = nullptr;
};

TEST_F(MoveCharacterTasks, OneMinionNoStatusBarAndNoTargetSwitch) {
  TMoveCharacterPB* mover = Send();
  ASSERT_NE(mover, nullptr);
  TMoveCharacterPT* task = Task();
  EXPECT_EQ(task->GetKind(), 26);
  EXPECT_EQ(task->GetStatusValue(), -1);
  EXPECT_FALSE(task->AllowsTargetSwitch());
  // Full with a single minion, which is why the second assignment below returns -1.
  EXPECT_TRUE(task->IsFull());
  TMinionE* other = PlaceKind<TMinionE>(&kind, 14, 10);
  other->group = player;
  EXPECT_EQ(player->taskManager.AssignMinion(target, TMoveCharacterPT::kKind, other, 1), -1) << "full";
  // TearDown only releases the group of the fixture's own minion, so this one is released here.
  other->group.ReleaseRef();
  EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 1);
  task->RemoveMinion(minion);
  EXPECT_EQ(task->GetBehavior(), nullptr);
  EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 0);
}

TEST_F(MoveCharacterTasks, UnfocusedTheMinionTriggersTheTargetOnArrivalAndLeaves) {
  // Set before the task starts, so that both the clearing during work and the restoring at the
  // stop can be seen.
  minion->stateFlags |= TMoveCharacterPB::kSavedStateFlag;
  TMoveCharacterPB* mover = Send();
  // Keeps the behaviour alive for the checks after the minion has left the task.
  TERef keep(mover);
  Think();
  ASSERT_EQ(mover->state, TMoveCharacterPB::kWalking);
  EXPECT_EQ(minion->stateFlags & TMoveCharacterPB::kSavedStateFlag, 0u) << "cleared while it works";
  // No walk is simulated: the arrival is reported by hand, under the id of the action the
  // behaviour is waiting for.
  mover->HandleEvent({TCBehaviorEvent::kActionSucceeded, mover->actionId, nullptr});
  EXPECT_EQ(mover->state, TMoveCharacterPB::kDone);
  EXPECT_EQ(switchHeld.As<Switch>()->triggers, 1);
  // The trigger fires within the event itself; stopping and leaving the task are left to the
  // following updates.
  Think();
  Think();
  EXPECT_EQ(minion->task.Get(), nullptr) << "it left the task";
  EXPECT_NE(minion->stateFlags & TMoveCharacterPB::kSavedStateFlag, 0u) << "restored at the stop";
}

TEST_F(MoveCharacterTasks, ATurnThatEndsEarlyWalksAgainAndTheRunningMinionTakesTheSteering) {
  TMoveCharacterPB* mover = Send();
  TERef keep(mover);
  Task()->SetFocused();
  Think();
  ASSERT_EQ(minion->behaviorManager.running.Get(), mover);
  bool handled = false;
  // With a zero direction there is nowhere to walk to, yet the steering still counts as handled.
  Task()->Steer({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, &handled);
  EXPECT_TRUE(handled) << "a stop for no direction";
  // Puts the behaviour in mid-turn with a made-up action id; the event below must carry the same
  // 77 to be taken as the end of that turn.
  mover->state = TMoveCharacterPB::kTurning;
  mover->actionId = 77;
  mover->HandleEvent({TCBehaviorEvent::kActionFailed, 77, nullptr});
  EXPECT_EQ(mover->state, TMoveCharacterPB::kWalking) << "the walk retried";
  EXPECT_EQ(mover->retries, 1);
}

TEST_F(MoveCharacterTasks, FocusedOnATargetNoItemTheTurnFailsAndTheBehaviourEnds) {
  TMoveCharacterPB* mover = Send();
  TERef keep(mover);
  // Focused before the first update, so the arrival leads to waiting instead of the trigger.
  Task()->SetFocused();
  EXPECT_EQ(mover->focused, 1);
  Think();
  mover->HandleEvent({TCBehaviorEvent::kActionSucceeded, mover->actionId, nullptr});
  EXPECT_EQ(mover->state, TMoveCharacterPB::kWaiting);
  EXPECT_EQ(switchHeld.As<Switch>()->triggers, 0) << "focused: no trigger on arrival";
  // The target is a switch, not an item to carry, so the first update after the arrival ends in a
  // failed turn.
  mover->Update(now, kStep);
  EXPECT_EQ(mover->state, TMoveCharacterPB::kTurnFailed);
  EXPECT_NE(mover->flags & TCBehavior::kFlagFinished, 0);
}

TEST_F(MoveCharacterTasks, LosingTheFocusWhileCarryingABurningBombDropsItAndRunsBackWithMode9) {
  bombHeld.Adopt(new TExplosiveIE);
  auto* bomb = bombHeld.As<TExplosiveIE>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(bomb), 0);
  // The bomb replaces the switch as target before Send(), because the task is both created and
  // found by its target.
  target.entity = bomb;
  TMoveCharacterPB* mover = Send();
  TERef keep(mover);
  Task()->SetFocused();
  Think();
  const int32_t index = minion->items.AddItem(bomb);
  ASSERT_GE(index, 0);
  ASSERT_EQ(minion->items.SetEquipSlot(TCItems::kSlotCarried, index, true), 0);
  // The lit flag decides the return mode: 1 gives kBurningReturnMode here, 0 gives kMoveMode at
  // the end of the test.
  bomb->lit = 1;
  // Skips the walk and the pick-up: with the bomb already in the carried slot, setting the state
  // is enough to make the task steerable.
  mover->state = TMoveCharacterPB::kCarrying;
  EXPECT_TRUE(Task()->IsSteerable());
  Task()->ClearFocused();
  EXPECT_FALSE(Task()->IsSteerable());
  EXPECT_EQ(mover->focused, 0);
  // Losing the focus clears the flag; this update then sees a carrier without focus, drops the
  // bomb and tries the way back.
  mover->Update(now, kStep);
  EXPECT_EQ(minion->items.GetEquipped(TCItems::kSlotCarried), nullptr) << "dropped";
  EXPECT_EQ(mover->returnMode, TMoveCharacterPB::kBurningReturnMode);
  EXPECT_EQ(mover->state, TMoveCharacterPB::kReturnFailed) << "no avatar to run to";
  EXPECT_NE(mover->flags & TCBehavior::kFlagFinished, 0);
  // An unlit bomb: back with mode 2.
  mover->flags = 0;
  mover->state = TMoveCharacterPB::kCarrying;
  bomb->lit = 0;
  mover->DropAndReturn();
  EXPECT_EQ(mover->returnMode, TMoveCharacterPB::kMoveMode);
}

}  // namespace movecharactertasktests
