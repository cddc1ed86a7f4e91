// The sucked-into behaviour: applicable only while a suction is pending, the
// request its start hands the sucked-into action, the pending suction
// dropped when it stops or cannot start, and only the action's end
// finishing the pull.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/SuckedIntoBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The sucked-into action as far as the behaviour sees it: what it was asked.
class HeldSuckedInto : public behaviorworld::HeldAction {
 public:
  // Returns -1 for a request that is not a sucked-into one, so a wrong request kind shows up as a
  // failed start. The record is copied because the tests read it after the call that delivered it.
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* record = RequestRecord<TCSuckedIntoRequest>(request, kActionRequestSuckedInto);
    if (!record) return -1;
    last = *record;
    return 0;
  }
  // The action entity is created through the resource, so the tests hold no pointer to it. A
  // static copy lets them read what it was asked.
  static TCSuckedIntoRequest last;
};
TCSuckedIntoRequest HeldSuckedInto::last;

// Stands in for the sucked-into action resource (its class id).
class SuckedIntoActionR : public TCActionR {
  TE_CLASS_INFO(SuckedIntoActionR, TCActionR, 0x4644c6)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldSuckedInto>(out); }
};

// The behaviour is a member of the fixture and is driven by hand through Start, HandleEvent and
// Stop. Two characters of separate kinds take part: the victim's kind has the action, the puller's
// kind is left as constructed.
class Suctions : public BehaviorWorldFixture {
 protected:
  // The action must be in the victim kind's list before the default set is filled, and the
  // behaviour needs its resource before Reset ties it to the victim.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    action.Adopt(new SuckedIntoActionR);
    action.As<TCActionR>()->actionId = 1;
    ASSERT_EQ(victimKind.ResolveLinks(), 0);
    victimKind.actionList.Add(action.Get());
    behaviorworld::ListInDefaultSet(&victimKind, 1);
    victim = PlaceKind(&victimKind, 20, 20);
    puller = PlaceKind(&pullerKind, 24, 20);
    behavior.resource = &own;
    behavior.Reset(victim);
  }
  // The behaviour stops while its victim still exists, and the action list is emptied before the
  // base teardown. The recorded request refers to the puller, so it is replaced with an empty one
  // before the world's characters go.
  void TearDown() override {
    behavior.Stop();
    victim->actionControl.Reset();
    victimKind.actionList.SetCount(0);
    HeldSuckedInto::last = TCSuckedIntoRequest{};
    BehaviorWorldFixture::TearDown();
  }
  static TCBehaviorEvent Event(int32_t kind, int32_t id) { return TCBehaviorEvent{kind, id, nullptr}; }

  TCharacterR victimKind, pullerKind;
  TERef action;
  TCharacterE* victim = nullptr;
  TCharacterE* puller = nullptr;
  TSuckedIntoBR own;
  TSuckedIntoB behavior;
};

// Walks the condition through its cases: no source gives false, a source on a living victim gives
// true, and the same source on a dead victim gives false again.
TEST_F(Suctions, OnlyAPendingSuctionOnTheLivingApplies) {
  EXPECT_FALSE(behavior.IsApplicable());
  EXPECT_EQ(behavior.Start(victim), -1) << "nothing pending: never runs";
  victim->suctionSource = puller;
  EXPECT_TRUE(behavior.IsApplicable());
  victim->dead = 1;
  EXPECT_FALSE(behavior.IsApplicable());
  victim->dead = 0;
}

TEST_F(Suctions, AGunlessPullerGivesTheFixedRequest) {
  victim->suctionSource = puller;
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_GE(behavior.actionId, 0);
  const TCSuckedIntoRequest& asked = HeldSuckedInto::last;
  EXPECT_EQ(asked.puller.Get(), puller);
  // The puller's kind has no gun set up, so the request names the puller but no hook-up, and the
  // motion values checked below are the fixed ones.
  EXPECT_EQ(asked.motion.hookUp.hookUp, nullptr) << "no pull point";
  EXPECT_EQ(asked.motion.acceleration, 100.0f);
  EXPECT_EQ(asked.motion.initialSpeed, 0.0f);
  EXPECT_EQ(asked.motion.maxSpeed, 100.0f);
  EXPECT_EQ(asked.motion.further[0], 0.9f);
  EXPECT_EQ(asked.motion.further[1], 0.5f);
  EXPECT_EQ(victim->suctionSource.Get(), puller) << "pending while it runs";
}

// Two ways for Start to return -1: the source is gone by the time the queued behaviour starts, or
// the source is there but no action can be found.
TEST_F(Suctions, ASuctionDroppedWhileQueuedFailsTheStartAndAFailedStartDropsIt) {
  victim->suctionSource = puller;
  victim->behaviorManager.AddBehavior(&behavior);
  victim->stateFlags |= TCharacterE::kStateControlled;
  // This call puts the behaviour in the queue because a source is set. The queue entry stays when
  // the source is cleared, so Start has to check the source again by itself.
  victim->UpdateSuckedInto();
  ASSERT_EQ(victim->behaviorManager.GetQueueCount(), 1);
  victim->ClearSuctionSource();
  EXPECT_EQ(behavior.Start(victim), -1);
  // The behaviour belongs to the fixture, so it is taken out of both the queue and the manager's
  // list before the second half starts it by hand.
  victim->behaviorManager.FlushQueue();
  victim->behaviorManager.behaviors.SetCount(0);

  victim->suctionSource = puller;
  victimKind.actionList.SetCount(0);
  // Emptying the list is not enough by itself: the default set is resolved again so that its item
  // no longer leads to the removed action.
  victimKind.actionManager.defaultSet->ResolveItems();
  EXPECT_EQ(behavior.Start(victim), -1) << "no sucked-into action";
  EXPECT_EQ(behavior.actionId, -1);
  EXPECT_FALSE(victim->suctionSource) << "the pending suction goes with the failed start";
}

TEST_F(Suctions, AStopRequestDoesNotShortenThePullOnlyTheActionsEndFinishes) {
  victim->suctionSource = puller;
  ASSERT_EQ(behavior.Start(victim), 0);
  const int32_t id = behavior.actionId;
  behavior.HandleEvent(Event(TCBehaviorEvent::kStopRequest, -1));
  behavior.RequestStop(nullptr);
  // The mask holds both flags, so the check fails if either the finish or the stop request got
  // through.
  EXPECT_FALSE(behavior.flags & (TCBehavior::kFlagFinished | TCBehavior::kFlagStopRequested));
  // Events are matched by action id: id + 1 stands for some other action and must leave the pull
  // running, while the same event with id ends it.
  behavior.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, id + 1));
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished) << "another action";
  behavior.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, id));
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.failed, 0);
  // The id is dropped as soon as the end is reported, before Stop is called. The suction source
  // lasts until Stop.
  EXPECT_EQ(behavior.actionId, -1);
  behavior.Stop();
  EXPECT_FALSE(victim->suctionSource) << "dropped at the stop";

  // The same behaviour runs a second time. The source has to be set again because Stop cleared it,
  // and TearDown does the Stop for this run.
  victim->suctionSource = puller;
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.HandleEvent(Event(TCBehaviorEvent::kActionFailed, behavior.actionId));
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.failed, 1);
}

TEST_F(Suctions, TheResourceMakesAnAlwaysCandidateOfPriority96) {
  TERef made;
  ASSERT_EQ(own.Instantiate(made), 0);
  auto* live = made.As<TSuckedIntoB>();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(own.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  EXPECT_FALSE(own.SupportsStumbleInterrupt());
  EXPECT_STREQ(own.GetDisplayName(), "Sucked Into");
  // Idle and running priority are equal, so starting the pull does not change how it ranks against
  // other behaviours.
  EXPECT_EQ(live->GetIdlePriority(), 96);
  EXPECT_EQ(live->GetRunningPriority(), 96);
  EXPECT_FALSE(live->AllowsStumbleInterrupt());
}

}  // namespace
