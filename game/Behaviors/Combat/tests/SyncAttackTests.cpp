// The sync attack: the attacker's choice of victim, its waits on landing,
// the victim's wait and strike, the reset behaviour's cancel on either side,
// and the member list and counters coming back even.
#include <gtest/gtest.h>

#include "game/Behaviors/Combat/SyncAttackBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Skills/DamageEffects.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// Stand in for the sync-attack actions and the reset behaviour (their ids).
class AttackActionR : public TCActionR {
  TE_CLASS_INFO(AttackActionR, TCActionR, 0x4644ca)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<behaviorworld::HeldAction>(out); }
};
class VictimActionR : public TCActionR {
  TE_CLASS_INFO(VictimActionR, TCActionR, 0x4644cc)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<behaviorworld::HeldAction>(out); }
};
using behaviorworld::ResetStandIn;

// Places the attacker at 20, 20 and two victims on its row, near 2 units away and far 4, so an
// undisturbed choice falls on near. The tests drive both sides by hand, calling Update and
// HandleEvent directly with times of their own.
class SyncAttacks : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    strike.Adopt(new AttackActionR);
    strike.As<TCActionR>()->actionId = 1;
    ASSERT_EQ(attackerKind.ResolveLinks(), 0);
    attackerKind.actionList.Add(strike.Get());
    behaviorworld::ListInDefaultSet(&attackerKind, 1);
    attacker = PlaceKind(&attackerKind, 20, 20);
    near = Victim(22, 20);
    far = Victim(24, 20);
    behavior.Reset(attacker);
  }
  void TearDown() override {
    // Both sides stop before the characters are touched, so whatever a pairing still holds on them
    // is given back first.
    behavior.Stop();
    for (TSyncAttackVictimB* side : {&nearSide, &farSide}) side->Stop();
    for (TCharacterE* c : {attacker, near, far}) {
      c->behaviorManager.running = nullptr;
      c->actionControl.Reset();
      c->syncAttackVictims.Clear();
    }
    attackerKind.actionList.SetCount(0);
    BehaviorWorldFixture::TearDown();
  }
  // Makes a character ready to be chosen. Its attacker field stays empty, since a set one makes
  // CanStart pass it over. The attacker must already be placed, because the new victim joins its
  // candidates.
  TCharacterE* Victim(int32_t x, int32_t z) {
    TCharacterE* v = PlaceKind(&victimKind, x, z);
    v->syncAttackVictims.enabled = 1;
    v->syncAttackVictims.entries.push_back({0, pairAction.Get()});
    attacker->syncAttackVictims.candidates.push_back(v);
    return v;
  }
  // The attacker landed beside the near victim, which waits for it.
  void Landed(TSyncAttackVictimB& side, TCharacterE* v) {
    // CanStart picks the victim and also enters the attacker in the victim's list, which other
    // tests set by hand before asking a victim's IsApplicable. The attacker's half therefore comes
    // before the victim's.
    ASSERT_TRUE(behavior.CanStart());
    ASSERT_EQ(behavior.victim.Get(), v);
    // The qualified call runs the base start directly, so the deadline and state are written by
    // hand to put the attacker straight into its landing wait.
    behavior.TCBehavior::Start(attacker);
    behavior.giveUpTime = attacker->localTime + TSyncAttackB::kGiveUpTime;
    behavior.state = TSyncAttackB::kLand;
    side.Reset(v);
    ASSERT_TRUE(side.IsApplicable());
    ASSERT_EQ(side.Start(v), 0);
    // Marks the victim's side as running. The give-up test leaves this out, and there the attacker
    // waits until its deadline.
    v->behaviorManager.running = &side;
  }

  TCharacterR attackerKind, victimKind;
  TERef strike;
  TERef pairAction = [] {
    TERef made;
    made.Adopt(new VictimActionR);
    return made;
  }();
  TCharacterE* attacker = nullptr;
  TCharacterE* near = nullptr;
  TCharacterE* far = nullptr;
  TSyncAttackB behavior;
  TSyncAttackVictimB nearSide, farSide;
};

TEST_F(SyncAttacks, TheNearerCandidateInThreeDimensionsIsChosen) {
  const TEVector3 here = attacker->GetWorldTransform().position;
  // Over the ground alone near would win, 1.0 against 3.1. With the height it is sqrt(1 + 9),
  // about 3.16, so far is closer.
  near->worldTransform.position = {here.x + 1.0f, here.y + 3.0f, here.z};  // 3.16 m, mostly up
  far->worldTransform.position = {here.x + 3.1f, here.y, here.z};
  EXPECT_TRUE(behavior.IsApplicable());
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.victim.Get(), far) << "the height counts as much as the ground";
  EXPECT_EQ(far->syncAttackVictims.attacker.Get(), attacker);
  behavior.Stop();
  EXPECT_FALSE(far->syncAttackVictims.attacker) << "given back at the stop";
  ASSERT_EQ(attacker->syncAttackVictims.candidates.size(), 1u) << "the victim leaves the candidates";
  // Far has left the list, so near is the last candidate. Its state flag makes it refuse, and
  // CanStart then sets a delay besides answering false.
  near->stateFlags |= TSyncAttackB::kStateNoSyncAttack;
  EXPECT_FALSE(behavior.CanStart()) << "none left that accepts";
  EXPECT_EQ(behavior.delay, TSyncAttackB::kRefusedDelay);
}

TEST_F(SyncAttacks, AnAttackerWhoseVictimDoesNotWaitGivesUpTwoSecondsAfterItsStart) {
  // Times are in microseconds: a start at 1000000 puts the deadline at 3000000. At 2999999 the
  // attacker still waits, and reaching the deadline exactly already ends it.
  attacker->localTime = 1000000;
  ASSERT_TRUE(behavior.CanStart());
  behavior.TCBehavior::Start(attacker);
  behavior.giveUpTime = 1000000 + TSyncAttackB::kGiveUpTime;
  behavior.state = TSyncAttackB::kLand;
  behavior.Update(2999999, 33333);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  behavior.Update(3000000, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(behavior.aborted);
}

TEST_F(SyncAttacks, AVictimWaitsSixSecondsAtMost) {
  // Entered by hand because CanStart is not called here. Six seconds from 500000 lead to 6500000,
  // again with the deadline itself counting as over.
  near->syncAttackVictims.attacker = attacker;
  near->localTime = 500000;
  nearSide.Reset(near);
  ASSERT_EQ(nearSide.Start(near), 0);
  EXPECT_EQ(nearSide.giveUpTime, 6500000);
  nearSide.Update(6499999, 33333);
  EXPECT_FALSE(nearSide.flags & TCBehavior::kFlagFinished);
  nearSide.Update(6500000, 33333);
  EXPECT_TRUE(nearSide.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(nearSide.aborted);
  EXPECT_EQ(nearSide.state, TSyncAttackVictimB::kDone);
}

TEST_F(SyncAttacks, EngagedBothStrikeAStopRequestToTheVictimIsIgnoredAndTheCountsComeBackEven) {
  Landed(nearSide, near);
  // One update of the attacker moves both sides into their strikes; the victim's own Update is not
  // called.
  behavior.Update(attacker->localTime, 33333);
  ASSERT_EQ(behavior.state, TSyncAttackB::kStrike);
  EXPECT_EQ(nearSide.state, TSyncAttackVictimB::kStrike);
  EXPECT_GE(behavior.actionId, 0);
  EXPECT_GE(nearSide.actionId, 0);
  EXPECT_EQ(attacker->interactionCount, 1);
  EXPECT_EQ(near->interactionCount, 1);
  EXPECT_EQ(near->memberOwner, attacker) << "the victim joins the attacker's members";
  nearSide.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_FALSE(nearSide.flags & TCBehavior::kFlagFinished) << "ignored while striking";
  // Only the attacker hears that its action ended, yet the victim is released with it: both counts
  // drop from 1 to 0 and the victim leaves the members.
  behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
  EXPECT_EQ(behavior.state, TSyncAttackB::kDone);
  EXPECT_TRUE(nearSide.aborted) << "the attacker's strike ended before the victim's";
  EXPECT_EQ(attacker->interactionCount, 0);
  EXPECT_EQ(near->interactionCount, 0);
  EXPECT_EQ(near->memberOwner, nullptr);
  // The end of the strike already undid the pairing, so this stop must not count down again and
  // turn 0 into -1.
  behavior.Stop();
  EXPECT_EQ(attacker->interactionCount, 0);
  EXPECT_EQ(near->interactionCount, 0);
}

TEST_F(SyncAttacks, AResetBehaviourOnEitherSideCancels) {
  ResetStandIn reset;
  Landed(nearSide, near);
  behavior.Update(attacker->localTime, 33333);
  ASSERT_EQ(nearSide.state, TSyncAttackVictimB::kStrike);
  // The reset sits in one character's list at a time, so each side's answer is checked separately.
  // Being a local, it must leave both lists before the test returns.
  near->behaviorManager.forced.Add(&reset);
  nearSide.Update(0, 33333);
  EXPECT_TRUE(nearSide.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(nearSide.resetSeen);
  near->behaviorManager.forced.SetCount(0);
  attacker->behaviorManager.forced.Add(&reset);
  behavior.Update(0, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(behavior.aborted);
  attacker->behaviorManager.forced.SetCount(0);
  behavior.Stop();
  nearSide.Stop();
  EXPECT_EQ(attacker->interactionCount, 0);
  EXPECT_EQ(near->interactionCount, 0);
  // Stop has to clear these marks, because the same behaviour object pairs with far below and
  // would otherwise carry the old cancel along.
  EXPECT_FALSE(behavior.resetSeen) << "the next pairing starts afresh";
  EXPECT_FALSE(behavior.aborted);
  Landed(farSide, far);  // the near one left the candidates at the stop
  behavior.Update(attacker->localTime, 33333);
  EXPECT_EQ(behavior.state, TSyncAttackB::kStrike);
}

TEST_F(SyncAttacks, AWebbedOrPairedVictimDoesNotWaitAndAVictimWaitingForAnotherMakesTheAttackerGiveUp) {
  near->syncAttackVictims.attacker = attacker;
  nearSide.Reset(near);
  EXPECT_TRUE(nearSide.IsApplicable());
  near->interactionCount = 1;
  EXPECT_FALSE(nearSide.IsApplicable()) << "already paired";
  near->interactionCount = 0;
  TERef web;
  web.Adopt(new TCWebbedDE);
  web.As<TCWebbedDE>()->holding = 1;
  near->effects.AddEffect(web.As<TCWebbedDE>());
  EXPECT_FALSE(nearSide.IsApplicable()) << "webbed";
  near->effects.RemoveAllEffects();
  near->syncAttackVictims.attacker.ReleaseRef();

  // Near is the closer choice, so it is made to refuse and Landed finds far.
  near->stateFlags |= TSyncAttackB::kStateNoSyncAttack;
  Landed(farSide, far);
  // Changed after Landed, which needs far to accept this attacker. The next update aborts at once,
  // although the deadline is still two seconds away.
  far->syncAttackVictims.attacker = near;  // waits for someone else
  behavior.Update(attacker->localTime, 33333);
  EXPECT_TRUE(behavior.aborted);
  far->syncAttackVictims.attacker.ReleaseRef();
}

TEST_F(SyncAttacks, ACandidateAlreadyUnderAttackIsPassedOver) {
  near->syncAttackVictims.attacker = far;
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.victim.Get(), far);
  near->syncAttackVictims.attacker.ReleaseRef();
}

TEST_F(SyncAttacks, LandingOffTheNodesAsksForAGroundCheckAndGivesUp) {
  ASSERT_TRUE(behavior.CanStart());
  behavior.TCBehavior::Start(attacker);
  // Going through SetState runs the landing check, which Landed skips by writing the state field
  // directly.
  behavior.SetState(TSyncAttackB::kLand);
  EXPECT_FALSE(behavior.aborted) << "landed on a node";
  behavior.Stop();
  // The first stop took its victim off the candidates, so this round uses the other one.
  ASSERT_TRUE(behavior.CanStart());
  behavior.TCBehavior::Start(attacker);
  // The flag is cleared first, so finding it set at the end shows that the landing asked for the
  // check.
  attacker->stateFlags &= ~TCharacterE::kStateNodeCheck;
  attacker->nodeLayer = -1;
  behavior.SetState(TSyncAttackB::kLand);
  EXPECT_TRUE(behavior.aborted);
  EXPECT_TRUE(attacker->stateFlags & TCharacterE::kStateNodeCheck);
}

TEST_F(SyncAttacks, OnlyTheEndsOfItsStrikeEndTheVictim) {
  Landed(nearSide, near);
  behavior.Update(attacker->localTime, 33333);
  ASSERT_EQ(nearSide.state, TSyncAttackVictimB::kStrike);
  // Both events carry the strike's own id, so only their kind differs. Ending by its own action
  // leaves aborted unset, unlike a victim whose attacker finishes first.
  nearSide.HandleEvent({TCBehaviorEvent::kHit, nearSide.actionId, nullptr});
  EXPECT_FALSE(nearSide.flags & TCBehavior::kFlagFinished) << "a hit is no end";
  nearSide.HandleEvent({TCBehaviorEvent::kActionSucceeded, nearSide.actionId, nullptr});
  EXPECT_TRUE(nearSide.flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(nearSide.aborted);
}

// No world is needed here, hence no fixture. The running victim ranks one above the attacker.
TEST(SyncAttackResources, CandidacyAndPriorities) {
  TSyncAttackBR attack;
  TSyncAttackVictimBR victim;
  EXPECT_EQ(attack.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  EXPECT_EQ(victim.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  EXPECT_FALSE(attack.SupportsStumbleInterrupt());
  EXPECT_FALSE(victim.SupportsStumbleInterrupt());
  TERef a, v;
  ASSERT_EQ(attack.Instantiate(a), 0);
  ASSERT_EQ(victim.Instantiate(v), 0);
  EXPECT_EQ(a.As<TSyncAttackB>()->GetRunningPriority(), 96);
  EXPECT_EQ(v.As<TSyncAttackVictimB>()->GetRunningPriority(), 97);
}

}  // namespace
