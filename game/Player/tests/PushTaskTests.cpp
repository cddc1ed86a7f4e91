// The push task through the player's task manager on a small world: who is
// added, the forced push behaviour and its walk or direct attach, steering,
// fullness, the push action's context fallback, the pushable letting go and
// the drown delay read from packs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Tasks/PushTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"
#include "game/Player/PushTask.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "render/Models/REAttachPoint.h"

namespace pushtasktests {

using behaviorworld::HeldAction;

// Stands in for the push action resource (the action classes sit above the
// player): its animation type, hand orientation and context as the queries
// match them, and its "Attach Offset".
class PushActionStandIn : public TCCustomAR {
  TE_CLASS_INFO(PushActionStandIn, TCCustomAR, TPushPB::kPushActionClassId)

 public:
  // An action matches when the base class accepts the query, the animation type and hand
  // orientation are equal and the contexts agree. A context of 0 on either side matches anything:
  // context 1 answers queries for 0 and 1 but not 2, which is what makes the fallback test work.
  bool MatchesQuery(const TCActionQuery& query) const override {
    if (!TCActionR::MatchesQuery(query)) return false;
    if (query.mode != animationType || query.direction != handOrientation) return false;
    // The query carries a small integer in a pointer field. The step through intptr_t is needed
    // because a pointer cannot be cast straight to a narrower integer.
    const auto queried = static_cast<int32_t>(reinterpret_cast<intptr_t>(query.context));
    return context == 0 || queried == 0 || queried == context;
  }
  void CreateActionEntity(TERef& out) override { out.Adopt(new HeldAction); }
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {
    TCCustomAR::AccessProperty(request, value);
    TEPropertyAnswer answer(request, value);
    answer.Float("Attach Offset", "", &attachOffset);
  }
  int32_t animationType = 0;
  int32_t handOrientation = 0;
  int32_t context = 1;
  float attachOffset = 0.0f;
};
using worktaskworld::kStep;

// Each test gets one pushable and a pushing kind from SetUp and then places its own minions. Every
// minion has to be listed in minions, because TearDown unwinds attachments, tasks and behaviours
// through that list before the characters are released.
class PushTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    // A walk and a push of context 1 for the pushers' kind, and its push
    // behaviour resource.
    push.Adopt(new PushActionStandIn);
    behaviorResource.Adopt(new TPushPBR);
    SetUpWorkKind(push, &behaviorResource);
    // A failed ASSERT inside the helper returns from the helper alone, so SetUp has to stop here
    // itself.
    if (HasFatalFailure()) return;

    // The pushable with two pusher points and one of another colour.
    pushableHeld.Adopt(new TPushableOE);
    pushable = pushableHeld.As<TPushableOE>();
    // The loop gives indices 0 and 1 colour 2 and index 2 colour 4. Points and props are filled in
    // step, so the prop at an index belongs to the point at that index; the tests address points 0
    // and 1 directly.
    for (int32_t colour : {2, 2, 4}) {
      auto* point = new TAttachPoint;
      point->direction = {1.0f, 0.0f, 0.0f};
      trackerResource.points.Add(point);
      // Drops the reference from new; from here on the list keeps the point alive.
      point->Release();
      auto* prop = new TATRAttachPointProp;
      prop->type = colour;
      trackerResource.props.Add(prop);
      prop->Release();
    }
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(pushable), 0);
    pushable->flags |= TKZEntity::kFlagActive;
    pushable->enabled = 1;
    // The points and props must be complete before this call, since the tracker takes its three
    // points from the resource here.
    ASSERT_EQ(pushable->BindAttachPoints(&trackerResource), 0);
    ASSERT_EQ(pushable->tracker.GetPointCount(), 3);
    target.entity = pushable;
  }
  void TearDown() override {
    for (TMinionE* minion : minions) {
      minion->attachChild.DetachAll();
      // Several tests end with the minion already out of its task, hence the check.
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      // The running behaviour can be one of the forced ones, so the pointer is cleared before the
      // forced list is emptied.
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    player->taskManager.focusedTask = nullptr;
    pushable->tracker.Unbind();
    ReleaseCharacters();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.resources.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  // The player becomes the minion's group, and ResetBehaviors gives it its kind's own behaviours,
  // from which the push task makes the forced copy.
  TMinionE* Minion(int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    minions.push_back(minion);
    return minion;
  }
  // Pusher point `index` `distance` metres east of the minion, facing east.
  void PointBeside(TMinionE* minion, int32_t index, float distance) {
    // Height and z are copied from the minion, so the distance between the two is exactly the x
    // offset. The facing comes from the direction set in SetUp.
    const TEVector3 at = minion->GetWorldTransform().position;
    pushable->tracker.points.GetPoint(index)->position = {at.x + distance, at.y, at.z};
  }
  // The cast holds because the tests assign push tasks and no others to this target. The result is
  // null while the manager has no task for it.
  TPushPT* Task() { return static_cast<TPushPT*>(Tasks().FindTaskByTarget(target)); }
  // Returns null for two or more forced behaviours as well as for none, so a non-null result also
  // proves there is no duplicate.
  static TPushPB* Forced(TMinionE* minion) {
    return minion->behaviorManager.forced.GetCount() == 1
               ? static_cast<TPushPB*>(minion->behaviorManager.forced.GetItem(0))
               : nullptr;
  }
  // The minion's behaviour manager run for one tick.
  void Think(TMinionE* minion) {
    // The clock moves on after the update, so a direct Update(now, kStep) following Think runs at
    // the time the next Think will use.
    minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }

  TCharacterR plain;  // a kind without push, alive until the minions are released
  TERef push, behaviorResource;
  TERef pushableHeld;
  TPushableOE* pushable = nullptr;
  std::vector<TMinionE*> minions;
};

TEST_F(PushTasks, TheManagerMakesAPushTaskOfKind15ThatForcesAFreshPushBehaviour) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TPlayerTaskManager::kKindPush, minion, 1), 0);
  TPushPT* task = Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetClassId(), TPushPT::kClassId);
  EXPECT_EQ(task->GetKind(), 15);
  EXPECT_TRUE(task->IsTargetValid());
  TPushPB* forced = Forced(minion);
  ASSERT_NE(forced, nullptr);
  EXPECT_NE(forced, minion->behaviorManager.FindLastBehavior(TPushPB::kClassId)) << "a new one, not the kind's own";
  EXPECT_EQ(forced->resource, behaviorResource.Get());
  EXPECT_EQ(forced->target.entity.Get(), pushable);
  // Assigning only forces the behaviour; it stays idle until the behaviour manager runs.
  EXPECT_EQ(forced->state, TPushPB::kIdle);

  // A pushable no longer enabled offers no push: the task is let go.
  pushable->enabled = 0;
  EXPECT_FALSE(task->IsTargetValid());
}

TEST_F(PushTasks, AttachedMinionsKindsWithoutPushAndFullPushablesAreRefused) {
  TMinionE* attached = Minion(10, 10);
  attached->stateFlags |= TPushPT::kRefusedStateFlag;
  EXPECT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, attached, 1), -1);
  EXPECT_EQ(attached->task.Get(), nullptr);

  TMinionE* noPush = PlaceKind<TMinionE>(&plain, 12, 10);
  noPush->flags |= TKZEntity::kFlagActive;
  noPush->group = player;
  minions.push_back(noPush);
  EXPECT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, noPush, 1), -1) << "no push behaviour to copy";
  EXPECT_EQ(noPush->task.Get(), nullptr);

  // Both pusher points taken: full, and a third minion is refused.
  TPushPT* task = Task();
  // Both assignments above were refused, yet the task made for the target remains, without
  // minions.
  ASSERT_NE(task, nullptr);
  EXPECT_FALSE(task->IsFull());
  // These two attach straight to the pushable and do not join the task, so fullness here follows
  // from the taken colour-2 points and not from the task's minion count.
  TMinionE* a = Minion(14, 10);
  TMinionE* b = Minion(16, 10);
  for (TMinionE* m : {a, b})
    ASSERT_NE(m->attachChild.RequestAttach(2, 0, pushable, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(task->IsFull()) << "the colour-4 point does not count";
  TMinionE* third = Minion(18, 10);
  EXPECT_EQ(task->AddMinion(third), -1);
}

TEST_F(PushTasks, APreferredPointWithin3MetresIsTakenWithoutWalkingAndBeyondItIsWalkedTo) {
  struct Case {
    float distance;
    int32_t state;
    bool attached;
  };
  for (const Case c : {Case{3.0f, TPushPB::kHolding, true}, Case{3.01f, TPushPB::kWalking, false}}) {
    // The list grows by one per case, so the minions stand at x = 10 and x = 14.
    TMinionE* minion = Minion(10 + static_cast<int32_t>(minions.size()) * 4, 10);
    ASSERT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, minion, 1), 0);
    PointBeside(minion, 1, c.distance);
    // The preference is given a time still ahead of the clock, the index of the point and the
    // minion's current task.
    minion->preferredAttach.expiry = now + 1000000;
    minion->preferredAttach.index = 1;
    minion->preferredAttach.task = minion->task.Get();
    TPushPB* forced = Forced(minion);
    ASSERT_NE(forced, nullptr);
    Think(minion);
    ASSERT_EQ(minion->behaviorManager.GetRunning(), forced) << c.distance;
    EXPECT_EQ(forced->state, c.state) << c.distance;
    // A walking minion already reserves its point, which keeps it from others until the minion
    // arrives and attaches.
    EXPECT_EQ(pushable->tracker.GetState(1)->state,
              c.attached ? TAttachTrackerParentE::kStateAttached : TAttachTrackerParentE::kStateReserved)
        << c.distance;
    EXPECT_EQ(minion->pushState[0], 0);
    EXPECT_EQ(minion->pushState[1], -1);
    EXPECT_EQ(minion->pushState[2], 0);
    EXPECT_EQ(minion->pushHoldOff, forced->GetCurrentTime() + TPushPB::kHoldOff);
    // Release it, so that the next case finds the point free.
    ASSERT_EQ(Tasks().ReleaseTask(Task(), true), 0);
    // Releasing the task does not free the point by itself here; the minion's next tick is run
    // before the point is checked.
    Think(minion);
    EXPECT_EQ(pushable->tracker.GetState(1)->state, TAttachTrackerParentE::kStateFree) << c.distance;
    EXPECT_EQ(minion->pushState[0], 1) << "let go: (1, -1, 0)";
    EXPECT_EQ(minion->pushState[1], -1);
    Tasks().UpdateTasks(kStep);
  }
}

TEST_F(PushTasks, WithoutAPreferenceTheMinionWalksAndLeavesOnceThePushableLetsGo) {
  TMinionE* minion = Minion(10, 10);
  PointBeside(minion, 0, 0.5f);
  PointBeside(minion, 1, 0.5f);
  ASSERT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, minion, 1), 0);
  TPushPB* forced = Forced(minion);
  Think(minion);
  ASSERT_EQ(forced->state, TPushPB::kWalking) << "close, but no preferred point";
  ASSERT_NE(forced->actionId, -1);
  const int32_t walkId = forced->actionId;
  // A direct update at a later time must keep the same action id; a new id would mean the walk had
  // been restarted.
  forced->Update(now, kStep);
  EXPECT_EQ(forced->actionId, walkId) << "the walk goes on";
  EXPECT_EQ(forced->state, TPushPB::kWalking);
  // Not applicable again before its hold-off unless it runs.
  EXPECT_TRUE(forced->IsApplicable()) << "running";
  // Taking the behaviour off as the running one exposes the hold-off, which does not apply while
  // it runs. The bound is inclusive: applicable again exactly at pushHoldOff.
  minion->behaviorManager.running = nullptr;
  EXPECT_FALSE(forced->IsApplicable()) << "within the hold-off";
  minion->pushHoldOff = forced->GetCurrentTime();
  EXPECT_TRUE(forced->IsApplicable()) << "at the hold-off";
  minion->pushHoldOff = forced->GetCurrentTime() + TPushPB::kHoldOff;
  minion->behaviorManager.running = forced;
  // The walk arrives: attached and holding, its push-state words set.
  minion->pushState[0] = 7;
  // Both words hold 7 beforehand, so the 0 and -1 expected below must have been written by the
  // arrival.
  minion->pushState[1] = 7;
  // The event carries the walk's own action id, standing for a walk that has reached the point.
  forced->HandleEvent({TCBehaviorEvent::kActionSucceeded, forced->actionId, nullptr});
  ASSERT_EQ(forced->state, TPushPB::kHolding);
  EXPECT_EQ(minion->pushState[0], 0);
  EXPECT_EQ(minion->pushState[1], -1);
  // The pushable starts moving: the minion pushes along; it stops: back to
  // holding.
  pushable->velocity = {0.5f, 0.0f, 0.0f};
  forced->Update(now, kStep);
  EXPECT_EQ(forced->state, TPushPB::kPushing);
  pushable->velocity = {0.0f, 0.0f, 0.0f};
  forced->Update(now, kStep);
  EXPECT_EQ(forced->state, TPushPB::kHolding);
  // The index is read while the minion is still attached, as the detach below needs it.
  const int32_t index = minion->attachChild.pointIndex;
  ASSERT_GE(index, 0);
  // The pushable lets go of it: its request ends, the behaviour concludes
  // and the minion leaves the task once.
  ASSERT_EQ(pushable->tracker.DetachAttachPoint(index, nullptr, 0, 0), 0);
  // The detach marks the behaviour at once, while the minion leaves the task in its following
  // ticks. The second tick shows that leaving is not repeated.
  EXPECT_EQ(forced->detached, 1);
  Think(minion);
  Think(minion);
  EXPECT_EQ(minion->task.Get(), nullptr) << "released by the pushable";
  EXPECT_EQ(Task()->GetMinionCount(), 0);
  EXPECT_EQ(pushable->tracker.takenCount, 0);
}

TEST_F(PushTasks, SteeringIsAcceptedFromStrength02AndAlwaysStored) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, minion, 1), 0);
  TPushPT* task = Task();
  EXPECT_FALSE(task->IsSteerable());
  pushable->autoPushMode = 1;
  EXPECT_TRUE(task->IsSteerable());
  // With no override set, mode 1 decided; an override of 0 now beats it.
  pushable->autoPushOverride = 0;
  EXPECT_FALSE(task->IsSteerable()) << "the instance's override wins";
  struct Case {
    float strength;
    bool accepted;
  };
  for (const Case c : {Case{0.2f, true}, Case{0.19f, false}, Case{1.0f, true}}) {
    // Starts as the opposite of the expected answer, so Steer has to write the flag in both
    // outcomes.
    bool handled = !c.accepted;
    // The override still makes the task not steerable at this point, yet Steer stores and answers:
    // acceptance here depends on the strength alone.
    task->Steer({0.5f, 0.0f, -0.5f}, {0.25f, 0.0f, 0.75f}, c.strength, &handled);
    EXPECT_EQ(handled, c.accepted) << c.strength;
    EXPECT_EQ(pushable->steerStrength, c.strength) << "stored either way";
    // Two components are kept of each vector, x at index 0 and z at index 1; the height is
    // dropped.
    EXPECT_EQ(pushable->steerDirection[1], -0.5f);
    EXPECT_EQ(pushable->steerSecond[1], 0.75f);
  }
  // Three calls, the refused 0.19 among them.
  EXPECT_EQ(pushable->steeringApplied, 3);
  task->SetFocused();
  task->ClearFocused();
  EXPECT_EQ(task->focused, 0);
  EXPECT_EQ(pushable->steerStrength, 0.0f);
  EXPECT_EQ(pushable->steerDirection[0], 0.0f);
  EXPECT_EQ(pushable->steerSecond[0], 0.0f);
}

TEST_F(PushTasks, ThePushActionOfAMovedPushableFallsBackFromContext2To1) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, minion, 1), 0);
  TPushPB* forced = Forced(minion);
  auto* own = push.As<PushActionStandIn>();
  // Push state 2 asks for context 2, which the context-1 action refuses; a second query for
  // context 1 finds it, while the behaviour still records 2.
  pushable->pushState = 2;
  EXPECT_EQ(forced->ChoosePushAction(), own) << "only a context-1 push: the fallback finds it";
  EXPECT_EQ(forced->context, 2);
  own->context = 2;
  // Push state 0 asks for context 1, and the action now has context 2, so nothing matches.
  pushable->pushState = 0;
  EXPECT_EQ(forced->ChoosePushAction(), nullptr) << "no fallback from context 1";
  // The pushable's direction picks the animation type asked for.
  own->context = 1;
  own->animationType = 3;
  pushable->animationTypeForward = 3;
  pushable->animationTypeBackwards = 4;
  pushable->moveDirection = 1;
  EXPECT_EQ(forced->ChoosePushAction(), own);
  // Moving backwards asks for type 4 while the action has type 3. The type asked for is recorded
  // even though no action was found.
  pushable->moveDirection = -1;
  EXPECT_EQ(forced->ChoosePushAction(), nullptr);
  EXPECT_EQ(forced->animationType, 4);
}

TEST_F(PushTasks, RemovingAMinionDropsItsForcedBehavioursAndTaskTarget) {
  TMinionE* minion = Minion(10, 10);
  ASSERT_EQ(Tasks().AssignMinion(target, TPushPT::kKind, minion, 1), 0);
  // Set by hand so that its clearing by RemoveMinion can be seen.
  AssignMoveTarget(&minion->taskTarget, target);
  TPushPT* task = Task();
  task->RemoveMinion(minion);
  EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 0);
  EXPECT_EQ(minion->taskTarget.entity.Get(), nullptr);
  EXPECT_EQ(minion->task.Get(), nullptr);
  EXPECT_EQ(task->GetMinionCount(), 0);
  // Again, with nothing forced: nothing changes and nothing breaks.
  task->RemoveMinion(minion);
  EXPECT_EQ(task->GetMinionCount(), 0);
}

TEST(PushDelays, SecondsFromPacksBecomeBoundedMicroseconds) {
  struct Case {
    float seconds;
    int64_t micros;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Converting NaN or a float beyond the integer's range is undefined in C++, so these inputs need
  // fixed answers: NaN and negatives give 0, too large ones the longest delay. The last row puts
  // that limit at no more than an hour.
  for (const Case c : {Case{1.5f, 1500000}, Case{0.0f, 0}, Case{-2.0f, 0}, Case{nan, 0}, Case{inf, TPushPB::kLongestDelay},
                       Case{1e30f, TPushPB::kLongestDelay}, Case{3600.0f, TPushPB::kLongestDelay}})
    EXPECT_EQ(PushDelayMicroseconds(c.seconds), c.micros) << c.seconds;
}

}  // namespace pushtasktests
