// The transport task through the player's task manager: carry and attack
// modes by the holder each join finds, fullness by mode, steering strictly
// above 0.2 with the focus lock, the 0.5 m horizontal reach and the attack
// mode losing its minions once every carrier died.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Tasks/TransportTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"
#include "game/Player/TransportTask.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "render/Models/REAttachPoint.h"

namespace transporttasktests {

using behaviorworld::HeldAction;

using worktaskworld::kStep;

class TransportTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    carry.Adopt(new TCTransportAR);
    behaviorResource.Adopt(new TTransportPBR);
    SetUpWorkKind(carry, &behaviorResource);
    if (HasFatalFailure()) return;
    player->sideId = 1;
    holderHeld.Adopt(new TGroupE);
    holder = holderHeld.As<TGroupE>();
    holder->sideId = 2;

    objectHeld.Adopt(new TTransportableOE);
    object = objectHeld.As<TTransportableOE>();
    for (int32_t colour : {4, 4}) {
      auto* point = new TAttachPoint;
      point->direction = {1.0f, 0.0f, 0.0f};
      trackerResource.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      prop->type = colour;
      trackerResource.props.Add(prop);
      prop->Release();
    }
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    object->flags |= TKZEntity::kFlagActive;
    object->enabled = 1;
    ASSERT_EQ(object->BindAttachPoints(&trackerResource), 0);
    target.entity = object;
  }
  void TearDown() override {
    for (TCharacterE* c : everyone) {
      c->attachChild.DetachAll();
      if (c->IsKindOf(TMinionE::kClassId)) {
        auto* minion = static_cast<TMinionE*>(c);
        if (minion->task) minion->SetPlayerTask(nullptr);
        ClearMoveTarget(&minion->attackTarget);
      }
      c->group.ReleaseRef();
      c->behaviorManager.running = nullptr;
      c->behaviorManager.ClearForced();
      c->actionControl.Reset();
      c->ClearBehaviors();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->taskManager.focusedTask = nullptr;
    object->holder = nullptr;
    object->letGo.SetCount(0);
    object->tracker.Unbind();
    ReleaseCharacters();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.resources.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  TMinionE* Minion(int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    everyone.push_back(minion);
    return minion;
  }
  // A character of the holder's group holding carrier point `index`.
  TCharacterE* Carrier(int32_t x, int32_t z) {
    TCharacterE* carrier = PlaceKind<TCharacterE>(&plain, x, z);
    carrier->group = holder;
    everyone.push_back(carrier);
    EXPECT_NE(carrier->attachChild.RequestAttach(4, 0, object, nullptr, nullptr, nullptr), -1);
    return carrier;
  }
  TTransportPT* Task() { return static_cast<TTransportPT*>(Tasks().FindTaskByTarget(target)); }
  void Think(TMinionE* minion) {
    minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }

  TCharacterR plain;
  TERef carry, behaviorResource;
  TERef objectHeld, holderHeld;
  TTransportableOE* object = nullptr;
  TGroupE* holder = nullptr;
  std::vector<TCharacterE*> everyone;
};

TEST_F(TransportTasks, WithoutAHolderAMinionJoinsInCarryModeAndTheTaskFillsByPointsAndFlag) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TPlayerTaskManager::kKindTransport, minion, 1), 0);
  TTransportPT* task = Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetKind(), 29);
  EXPECT_EQ(task->mode, TTransportPT::kModeCarry);
  EXPECT_TRUE(task->IsTargetValid());
  object->enabled = 0;
  EXPECT_FALSE(task->IsTargetValid()) << "a disabled object offers no transport";
  object->enabled = 1;
  ASSERT_EQ(minion->behaviorManager.forced.GetCount(), 1);
  auto* forced = static_cast<TTransportPB*>(minion->behaviorManager.forced.GetItem(0));
  EXPECT_EQ(forced->GetClassId(), TTransportPB::kClassId);
  EXPECT_EQ(forced->target.entity.Get(), object);
  EXPECT_FALSE(task->IsFull());
  object->full = 1;
  EXPECT_TRUE(task->IsFull()) << "its own full flag";
  object->full = 0;
  TMinionE* other = Minion(12, 10);
  for (TMinionE* m : {minion, other})
    ASSERT_NE(m->attachChild.RequestAttach(4, 0, object, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(task->IsFull()) << "no free carrier point";

  TMinionE* attached = Minion(14, 10);
  attached->stateFlags |= TTransportPT::kRefusedStateFlag;
  EXPECT_EQ(task->AddMinion(attached), -1);
}

TEST_F(TransportTasks, AHostileHolderPutsEveryJoinInAttackModeAndAFriendlyOneRefuses) {
  TCharacterE* carrier = Carrier(20, 20);
  object->holder = holder;
  TMinionE* first = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, first, 1), 0);
  TTransportPT* task = Task();
  EXPECT_EQ(task->mode, TTransportPT::kModeAttack);
  EXPECT_EQ(first->attackTarget.entity.Get(), carrier);
  EXPECT_EQ(first->behaviorManager.forced.GetCount(), 0);
  EXPECT_FALSE(task->IsFull()) << "never full while attacking";
  object->full = 1;
  EXPECT_FALSE(task->IsFull());
  object->full = 0;

  // The same side holds it: friendly, refused.
  holder->sideId = 1;
  TMinionE* second = Minion(12, 10);
  EXPECT_EQ(task->AddMinion(second), -1);
  EXPECT_EQ(second->task.Get(), nullptr);
  // Nobody holds it any more: the next join carries.
  holder->sideId = 2;
  object->holder = nullptr;
  ASSERT_EQ(task->AddMinion(second), 0);
  EXPECT_EQ(task->mode, TTransportPT::kModeCarry);
}

TEST_F(TransportTasks, WithEveryCarrierDeadAnAttackModeTaskLosesItsMinionsAtTheNextUpdate) {
  TCharacterE* carrier = Carrier(20, 20);
  object->holder = holder;
  std::vector<TMinionE*> three = {Minion(10, 10), Minion(12, 10), Minion(14, 10)};
  for (TMinionE* m : three) ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, m, 1), 0);
  TTransportPT* task = Task();
  ASSERT_EQ(task->GetMinionCount(), 3);
  TERef keep(task);
  int64_t elapsed = kStep;
  task->Update(&elapsed, &Tasks());
  EXPECT_EQ(task->GetMinionCount(), 3) << "the carrier lives";
  carrier->lifeTracker.life = 0.0f;
  task->Update(&elapsed, &Tasks());
  EXPECT_EQ(task->GetMinionCount(), 0);
  for (TMinionE* m : three) EXPECT_EQ(m->task.Get(), nullptr);
}

TEST_F(TransportTasks, SteeringNeedsMoreThan02AndTheFocusLocksTheObject) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, minion, 1), 0);
  TTransportPT* task = Task();
  EXPECT_TRUE(task->IsSteerable());
  struct Case {
    float strength;
    bool accepted;
  };
  for (const Case c : {Case{0.2f, false}, Case{0.21f, true}, Case{0.0f, false}}) {
    bool handled = !c.accepted;
    task->Steer({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, c.strength, &handled);
    EXPECT_EQ(handled, c.accepted) << c.strength;
    EXPECT_EQ(object->steerStrength, c.strength) << "stored either way";
  }
  EXPECT_EQ(object->steeringApplied, 3);
  task->SetFocused();
  EXPECT_EQ(object->locked, 1);
  task->ClearFocused();
  EXPECT_EQ(object->locked, 0);
  // Focused as the player leaves the world: the lock goes with the task.
  task->SetFocused();
  Tasks().DetachAll();
  EXPECT_EQ(object->locked, 0);
}

TEST_F(TransportTasks, HalfAMetreHorizontallyIsCloseEnoughWhateverTheHeight) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, minion, 1), 0);
  auto* forced = static_cast<TTransportPB*>(minion->behaviorManager.forced.GetItem(0));
  const TEVector3 at = minion->GetWorldTransform().position;
  auto placePoints = [&](float dx, float dy) {
    for (int32_t i = 0; i < 2; ++i) object->tracker.points.GetPoint(i)->position = {at.x + dx, at.y + dy, at.z};
  };
  placePoints(0.5f, 0.0f);
  Think(minion);
  ASSERT_EQ(minion->behaviorManager.GetRunning(), forced);
  ASSERT_EQ(forced->state, TTransportPB::kWalking) << "no preferred point: it walks";
  struct Case {
    float dx, dy;
    bool near;
  };
  for (const Case c : {Case{0.5f, 3.0f, true}, Case{0.5f, 0.0f, true}, Case{0.51f, 0.0f, false}}) {
    placePoints(c.dx, c.dy);
    EXPECT_EQ(forced->IsNearAttachPosition(), c.near) << c.dx << ", " << c.dy;
  }
  // Arrived within reach of the point it walked to: attached, lifting while
  // the object stands.
  placePoints(0.5f, 0.0f);
  forced->HandleEvent({TCBehaviorEvent::kActionSucceeded, forced->actionId, nullptr});
  EXPECT_EQ(forced->state, TTransportPB::kHolding);
  EXPECT_EQ(minion->attachChild.state, 2);
  EXPECT_EQ(minion->pushState[0], 0);
  // Released: the object hears it let go, once.
  ASSERT_EQ(Tasks().ReleaseTask(Task(), true), 0);
  Think(minion);
  Think(minion);
  EXPECT_EQ(object->letGo.GetCount(), 1);
  EXPECT_EQ(minion->pushState[0], 1);
  EXPECT_EQ(object->tracker.takenCount, 0);
}

TEST_F(TransportTasks, AFailedWalkTakesAnotherPointAndTheDeadlineEndsTheWalk) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, minion, 1), 0);
  auto* forced = static_cast<TTransportPB*>(minion->behaviorManager.forced.GetItem(0));
  const TEVector3 at = minion->GetWorldTransform().position;
  for (int32_t i = 0; i < 2; ++i) object->tracker.points.GetPoint(i)->position = {at.x + 2.0f, at.y, at.z};
  Think(minion);
  ASSERT_EQ(forced->state, TTransportPB::kWalking);
  const int32_t first = minion->attachChild.FindRequest(forced->attachKey)->pointIndex;
  forced->HandleEvent({TCBehaviorEvent::kActionFailed, forced->actionId, nullptr});
  ASSERT_NE(forced->attachKey, -1) << "another point";
  EXPECT_EQ(forced->rewalkRequested, 1);
  EXPECT_GT(object->tracker.GetState(first)->hateTime, 0.0f) << "the failed point penalised";
  EXPECT_EQ(object->tracker.takenCount, 1) << "the first given back";
  EXPECT_EQ(forced->state, TTransportPB::kWalking);
  // At the deadline, still walking: the behaviour ends.
  forced->Update(forced->deadline, kStep);
  EXPECT_EQ(forced->state, TTransportPB::kEnded);
  EXPECT_EQ(object->tracker.takenCount, 0);
}

TEST_F(TransportTasks, AnArrivalAfterThePointMovedAwayWalksAgainInsteadOfAttaching) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, minion, 1), 0);
  auto* forced = static_cast<TTransportPB*>(minion->behaviorManager.forced.GetItem(0));
  const TEVector3 at = minion->GetWorldTransform().position;
  auto placePoints = [&](float dx) {
    for (int32_t i = 0; i < 2; ++i) object->tracker.points.GetPoint(i)->position = {at.x + dx, at.y, at.z};
  };
  placePoints(2.0f);
  Think(minion);
  ASSERT_EQ(forced->state, TTransportPB::kWalking);
  // The point came within reach, but it walked towards where it was.
  placePoints(0.3f);
  forced->HandleEvent({TCBehaviorEvent::kActionSucceeded, forced->actionId, nullptr});
  EXPECT_EQ(forced->rewalkRequested, 1);
  EXPECT_EQ(minion->attachChild.state, 1) << "not attached";
}

TEST_F(TransportTasks, AHolderThatCannotStandWhereItLetGoJumpsClearInsteadOfEnding) {
  for (bool walled : {false, true}) {
    TMinionE* minion = Minion(10 + (walled ? 8 : 0), 10);
    ASSERT_EQ(Tasks().AssignMinion(target, TTransportPT::kKind, minion, 1), 0);
    auto* forced = static_cast<TTransportPB*>(minion->behaviorManager.forced.GetItem(0));
    const TEVector3 at = minion->GetWorldTransform().position;
    for (int32_t i = 0; i < 2; ++i) object->tracker.points.GetPoint(i)->position = {at.x + 0.3f, at.y, at.z};
    Think(minion);
    forced->HandleEvent({TCBehaviorEvent::kActionSucceeded, forced->actionId, nullptr});
    ASSERT_EQ(forced->state, TTransportPB::kHolding) << walled;
    if (walled) Wall(minion->nodeX, minion->nodeZ);
    forced->RequestStop(nullptr);
    // Walled in, it looks for a free node to jump to (this kind has no jump,
    // so it fails); on free ground it simply ends.
    EXPECT_EQ(forced->state, walled ? TTransportPB::kFailed : TTransportPB::kEnded) << walled;
    EXPECT_EQ(forced->detached, 0);
    ASSERT_EQ(Tasks().ReleaseTask(Task(), true), 0);
    Think(minion);
  }
}

}  // namespace transporttasktests
