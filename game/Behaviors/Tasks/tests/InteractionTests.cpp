// The interaction behaviour: the component's lock, the first step the
// component's position test picks, the lead-in, loop and lead-out driven by
// their actions' ends, interruptions by handling mode, the termination
// applied once, the scale blend, the counts given back on every way out, and
// the resource's stored form.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "base/Object/EList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// A bait whose position test and animations the test decides: animation
// phase p starts action 100 + p of length 1 s (or fails when refused).
class BaitCE : public TCharacterInteractionCE {
 public:
  // The test picks the first step through answer; the tolerance is kept so that a test can see
  // what the behaviour asked with.
  int32_t TestStartPosition(const TEVector3&, float tolerance) override {
    lastTolerance = tolerance;
    return answer;
  }
  int32_t StartUserAnimation(TLocalEntity*, int32_t phase, int32_t* variant, int64_t* length,
                             int64_t loop) override {
    // A refusal leaves variant and length untouched and is not counted as started.
    if (refuse) return -1;
    *variant = 5;
    *length = 1000000;
    // Kept for phase 1 only, so that the lead-out's call, which also passes a loop argument, does
    // not overwrite the value the loop tests read.
    loopLength = phase == 1 ? loop : loopLength;
    ++started;
    // The ids that Done and Failed send back: 100 for the lead-in, 101 for the loop, 102 for the
    // lead-out.
    return 100 + phase;
  }
  // Counts the calls on top of the base's work, so a test can tell one application of the
  // termination from two.
  void ReportOutcome(bool wasInterrupted) override {
    TCharacterInteractionCE::ReportOutcome(wasInterrupted);
    ++outcomes;
  }
  // The settings' blend unless the test gives its own answer.
  void FillScalingInfo(TInteractionScalingInfo* out) override {
    TCharacterInteractionCE::FillScalingInfo(out);
    if (answerScaling) *out = scalingAnswer;
  }
  int32_t StartSession(TEObject* b) override {
    // Counted before the base decides, so refused requests are in the number as well.
    ++sessions;
    return TCharacterInteractionCE::StartSession(b);
  }
  void EndSession() override {
    ++ends;
    TCharacterInteractionCE::EndSession();
  }
  bool answerScaling = false;
  TInteractionScalingInfo scalingAnswer;
  int32_t sessions = 0;
  int32_t ends = 0;
  int32_t answer = kBeginLeadIn;
  bool refuse = false;
  float lastTolerance = 0.0f;
  int64_t loopLength = 0;
  int32_t started = 0;
  int32_t outcomes = 0;
};

// Two characters of one kind stand side by side: creature uses the bait and holder carries it.
// Both behaviours belong to creature and share one resource, so a test can set them against each
// other over the same component. They are members of the fixture, not heap objects, which matters
// when a test hands one to the behaviour manager.
class Interactions : public BehaviorWorldFixture {
 protected:
  static constexpr uint32_t kTurnActionClass = 0x464410;
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // No turn action, whatever other suites of this binary registered.
    SetDirectActionMaker(kTurnActionClass, [](TERef&) {});
    creature = PlaceKind(&kind, 20, 20);
    holder = PlaceKind(&kind, 21, 20);
    bait.Adopt(new BaitCE);
    holder->AddComponent(bait.As<TKZEComponentE>());
    behavior.resource = &own;
    behavior.Reset(creature);
    other.resource = &own;
    other.Reset(creature);
  }
  void TearDown() override {
    // Both behaviours stop while the bait is still on its holder, so an engagement a test left
    // open ends before the component is removed.
    behavior.Stop();
    other.Stop();
    holder->RemoveComponent(bait.As<TKZEComponentE>());
    // The maker is registered outside the fixture's own objects and would otherwise stay in force
    // for suites that run later.
    SetDirectActionMaker(kTurnActionClass, nullptr);
    BehaviorWorldFixture::TearDown();
  }
  BaitCE& Bait() { return *bait.As<BaitCE>(); }
  // Engaged and started; the state it began in.
  int32_t Begin() {
    // CanStart makes the engagement that Start needs, so the order is fixed. The checks are EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value; after a
    // failure here the test runs on.
    behavior.offer = bait;
    EXPECT_TRUE(behavior.CanStart());
    EXPECT_EQ(behavior.Start(creature), 0);
    return behavior.state;
  }
  // No animation really plays: the test itself reports the end of the id that StartUserAnimation
  // returned for the phase.
  void Done(int32_t phase) { behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, 100 + phase, nullptr}); }
  void Failed(int32_t phase) { behavior.HandleEvent({TCBehaviorEvent::kActionFailed, 100 + phase, nullptr}); }

  TCharacterR kind;
  TCharacterE* creature = nullptr;
  TCharacterE* holder = nullptr;
  TERef bait;
  TInteractionBR own;
  TInteractionB behavior;
  TInteractionB other;
};

TEST_F(Interactions, FacingTheBaitAlreadyBeginsWithTheLeadInAndRunsThroughToDone) {
  EXPECT_EQ(Begin(), TInteractionB::kLeadIn) << "no orientation step";
  EXPECT_EQ(Bait().lastTolerance, 2.5f);
  // The component's phase already reads 1 during the lead-in, although the animation requested for
  // it was phase 0.
  EXPECT_EQ(Bait().phase, 1);
  EXPECT_EQ(creature->interactionCount, 1);
  Done(0);
  EXPECT_EQ(behavior.state, TInteractionB::kLoop);
  EXPECT_LT(creature->scaleOverride, 0.0f) << "without scaling the override stays off";
  EXPECT_EQ(Bait().loopLength, 1) << "one cycle by default";
  // The variant that StartUserAnimation wrote through its pointer has reached the behaviour.
  EXPECT_EQ(behavior.animationVariant, 5);
  Done(1);
  EXPECT_EQ(behavior.state, TInteractionB::kLeadOut);
  Done(2);
  EXPECT_EQ(behavior.state, TInteractionB::kDone) << "success passes on to done within the call";
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  // 1 is the outcome of a run that got to its end; an interrupted one gives 2, as the test with
  // the failed lead-out shows.
  EXPECT_EQ(Bait().lastOutcome, 1);
  EXPECT_EQ(Bait().outcomes, 1);
  EXPECT_EQ(creature->interactionCount, 0);
}

// The mode is set on states[1] alone, the entry of the loop, because that is where the request
// arrives. Mode 0 lets the loop go on, 1 moves to the lead-out and 2 ends at once.
TEST_F(Interactions, AStopInTheLoopFollowsTheHandlingMode) {
  struct Case {
    int32_t mode;
    int32_t state;  // after the stop request
    bool finished;
  } const cases[] = {{0, TInteractionB::kLoop, false},
                     {1, TInteractionB::kLeadOut, false},
                     {2, TInteractionB::kDone, true},
                     {7, TInteractionB::kDone, true}};
  for (const Case& c : cases) {
    // Life and the dead flag are restored in each round, so the case that kills may stand anywhere
    // in the table.
    creature->dead = 0;
    creature->lifeTracker.life = 10.0f;
    Bait().settings.states[1].handlingMode = c.mode;
    Begin();
    Done(0);
    ASSERT_EQ(behavior.state, TInteractionB::kLoop);
    behavior.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
    EXPECT_EQ(behavior.state, c.state) << "mode " << c.mode;
    EXPECT_EQ((behavior.flags & TCBehavior::kFlagFinished) != 0, c.finished) << "mode " << c.mode;
    EXPECT_FALSE(behavior.flags & TCBehavior::kFlagStopRequested) << "the request sets no bit";
    EXPECT_EQ(creature->IsDead(), c.mode == 7) << "an unknown mode kills";
    behavior.Stop();
  }
}

// The two damages differ so that the life left tells which termination was applied. From 10, the
// interrupted one takes 4 and leaves 6; with alwaysUseSuccessState the success one takes 1 and
// leaves 9, although the outcome reported is still 2.
TEST_F(Interactions, TheTerminationAppliesOnceAndAlwaysUseSuccessStateTakesOnSuccess) {
  Bait().settings.onSuccess.damage.SetPhysical(1.0f);
  Bait().settings.onInterrupted.damage.SetPhysical(4.0f);
  // Mode 2 on the lead-out's entry makes the failure reported below end the behaviour there.
  Bait().settings.states[2].handlingMode = 2;
  struct Case {
    uint8_t always;
    float life;  // left after the interrupted lead-out
  } const cases[] = {{0, 6.0f}, {1, 9.0f}};
  for (const Case& c : cases) {
    creature->lifeTracker.life = 10.0f;
    Bait().settings.alwaysUseSuccessState = c.always;
    Begin();
    Done(0);
    Done(1);
    ASSERT_EQ(behavior.state, TInteractionB::kLeadOut);
    Failed(2);
    EXPECT_EQ(behavior.state, TInteractionB::kDone);
    EXPECT_TRUE(behavior.aborted) << "a failed lead-out terminates and aborts";
    EXPECT_TRUE(behavior.interrupted);
    EXPECT_EQ(Bait().lastOutcome, 2);
    EXPECT_FLOAT_EQ(creature->lifeTracker.life, c.life) << "always " << int{c.always};
    behavior.Stop();
    // A second application would show here as 2 instead of 6, or 8 instead of 9.
    EXPECT_FLOAT_EQ(creature->lifeTracker.life, c.life) << "not again at the stop";
  }
}

TEST_F(Interactions, AnInstantDeathInsideTheTerminationDoesNotApplyItTwice) {
  Bait().settings.onSuccess.instantDeath = 1;
  Bait().settings.onSuccess.fall = 1;
  // The behaviour is put into the manager and marked as running so that the death caused by its
  // own termination can come back to it through the manager. Applying the termination again would
  // raise outcomes to 2.
  creature->behaviorManager.AddBehavior(&behavior);
  Begin();
  creature->behaviorManager.running = &behavior;
  Done(0);
  Done(1);
  Done(2);
  EXPECT_TRUE(creature->IsDead());
  EXPECT_EQ(Bait().outcomes, 1);
  behavior.Stop();
  EXPECT_EQ(Bait().outcomes, 1);
  // The manager must not keep pointers to a behaviour that is a member of the fixture, so both
  // places are emptied before the teardown.
  creature->behaviorManager.running = nullptr;
  creature->behaviorManager.behaviors.SetCount(0);
}

TEST_F(Interactions, TheScaleReachesTheOwnersAtTheLeadInFractionAndReturnsOverTheLeadOut) {
  holder->scale = 2.0f;
  // Both fractions are 0.5 of animations that last 1000000, and the scale goes from 1 to the
  // holder's 2. The lead-in starts at 1000000, so at 1250000 half of its blend is over and the
  // scale is 1.5; at 1500000 it is 2.
  Bait().settings.scaling = {1, 0.5f, 0.5f};
  creature->localTime = 1000000;
  Begin();
  behavior.Update(1000000, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 1.0f);
  creature->localTime = 1250000;
  // The arguments are zero on purpose: the blend has to follow the character's localTime, not the
  // times passed in.
  behavior.Update(0, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 1.5f);
  creature->localTime = 1500000;
  behavior.Update(0, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 2.0f) << "at half the lead-in";
  Done(0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 2.0f) << "the loop holds the owner's scale";
  Done(1);
  behavior.Update(0, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 2.0f) << "before the lead-out fraction";
  // The lead-out began at 1500000 and its blend waits for half its length, until 2000000. At
  // 2250000 the blend is half done, which gives 1.5 again, and at 2500000 the character is back at
  // 1.
  creature->localTime = 1500000 + 750000;
  behavior.Update(0, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 1.5f);
  creature->localTime = 1500000 + 1000000;
  behavior.Update(0, 0);
  EXPECT_FLOAT_EQ(creature->GetScale(), 1.0f) << "the override is off again";
  EXPECT_LT(creature->scaleOverride, 0.0f);
}

// The component's scaling answer decides: no blend without "Sync Scale" or
// when the character already has the owner's scale.
TEST_F(Interactions, TheScaleFollowsOnlyWithSyncScaleAndAnotherOwnerScale) {
  struct Case {
    uint8_t sync;
    float target;
    float loopScale;  // the character's scale in the loop
  } const cases[] = {{1, 2.0f, 2.0f}, {0, 2.0f, 1.0f}, {1, 1.0f, 1.0f}, {1, 0.5f, 0.5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << int{k.sync} << " target " << k.target);
    // The settings say otherwise: the answer is what counts.
    Bait().settings.scaling = {static_cast<uint8_t>(1 - k.sync), 0.5f, 0.5f};
    Bait().answerScaling = true;
    Bait().scalingAnswer = {k.sync, k.target, 0.5f, 0.5f};
    // The character's own scale is 1 in each round, so the case with target 1 has nothing to blend
    // even though sync is on.
    creature->scale = 1.0f;
    Begin();
    EXPECT_EQ(behavior.scaleSync.synchronise, k.sync && k.target != 1.0f ? 1 : 0);
    Done(0);
    // No Update has run since the start, so the loop has to set the full scale itself when it
    // begins.
    EXPECT_FLOAT_EQ(creature->GetScale(), k.loopScale);
    behavior.Stop();
    EXPECT_FLOAT_EQ(creature->GetScale(), 1.0f) << "its own scale again";
  }
}

// The behaviour opens its session through the component and ends it there.
TEST_F(Interactions, TheSessionStartsAndEndsThroughTheComponent) {
  // A session needs a behaviour. This refused request is the first of the two counted below; the
  // one made by Begin is the second.
  EXPECT_EQ(Bait().StartSession(nullptr), -1);
  EXPECT_FALSE(Bait().currentBehavior);
  Begin();
  EXPECT_EQ(Bait().sessions, 2) << "the start asked once";
  EXPECT_EQ(Bait().currentBehavior.Get(), &behavior);
  // The answer is 0 although other does not get the session, so the return value alone does not
  // tell who holds it; currentBehavior does.
  EXPECT_EQ(Bait().StartSession(&other), 0) << "held: nothing changes";
  EXPECT_EQ(Bait().currentBehavior.Get(), &behavior);
  EXPECT_EQ(behavior.engagedComponent.Get(), &Bait());
  behavior.Stop();
  EXPECT_EQ(Bait().ends, 1);
  EXPECT_FALSE(Bait().currentBehavior);
  EXPECT_FALSE(behavior.engagedComponent);
}

TEST_F(Interactions, AnEngagedComponentServesOneBehaviourAndARefusalChangesNothing) {
  // Invulnerability is switched on for the first state so that the protection count, like the
  // interaction count, would show a refused behaviour adding to it: both have to stay at 1.
  Bait().settings.states[0].userBecomesInvulnerable = 1;
  Begin();
  EXPECT_EQ(creature->lifeTracker.protectionCount, 1);
  other.offer = bait;
  EXPECT_FALSE(other.CanStart());
  EXPECT_EQ(other.delay, TInteractionB::kRefusedDelay);
  EXPECT_FALSE(other.offer) << "the offer is dropped";
  EXPECT_FALSE(other.engagedComponent);
  // CanStart is passed over here, so the component's lock is tested without the checks that come
  // before it.
  EXPECT_FALSE(other.BindSession(&Bait())) << "the lock holds against a direct binding too";
  EXPECT_EQ(Bait().currentBehavior.Get(), &behavior);
  EXPECT_EQ(creature->lifeTracker.protectionCount, 1);
  EXPECT_EQ(creature->interactionCount, 1);
  EXPECT_FALSE(behavior.IsApplicable()) << "engaged";
  behavior.Stop();
  EXPECT_FALSE(Bait().currentBehavior);
  EXPECT_EQ(creature->lifeTracker.protectionCount, 0);
  EXPECT_EQ(creature->interactionCount, 0);
}

// Protection is on in all three states, so a transition that took a count without returning the
// previous one would leave a number above 0 after the stop.
TEST_F(Interactions, BothCountsComeBackAfterAStopFromEveryState) {
  Bait().settings.states[0].userBecomesInvulnerable = 1;
  Bait().settings.states[1].userBecomesInvulnerable = 1;
  Bait().settings.states[2].userBecomesInvulnerable = 1;
  // This creature has neither a movement controller's walk nor a turn
  // action: the approach and the orientation abort at once (done).
  struct Case {
    int32_t answer;  // the position test
    int32_t ends;    // actions ended after the start
    int32_t state;
    bool aborted;
  } const cases[] = {{TCharacterInteractionCE::kBeginApproach, 0, TInteractionB::kDone, true},
                     {TCharacterInteractionCE::kBeginOrient, 0, TInteractionB::kDone, true},
                     {TCharacterInteractionCE::kBeginLeadIn, 0, TInteractionB::kLeadIn, false},
                     {TCharacterInteractionCE::kBeginLeadIn, 1, TInteractionB::kLoop, false},
                     {TCharacterInteractionCE::kBeginLeadIn, 2, TInteractionB::kLeadOut, false},
                     {TCharacterInteractionCE::kBeginLeadIn, 3, TInteractionB::kDone, false}};
  for (const Case& c : cases) {
    Bait().answer = c.answer;
    behavior.offer = bait;
    ASSERT_TRUE(behavior.CanStart());
    // Begin is not used because it expects Start to return 0; this test looks at the state reached
    // and leaves the result of Start alone.
    behavior.Start(creature);
    // Ends the actions in order from phase 0: with ends at 2 the lead-in and the loop are over and
    // the lead-out is running, with 3 the behaviour is done without an abort.
    for (int32_t i = 0; i < c.ends; ++i) Done(i);
    EXPECT_EQ(behavior.state, c.state) << "answer " << c.answer << ", " << c.ends << " ended";
    EXPECT_EQ(behavior.aborted != 0, c.aborted) << "answer " << c.answer;
    behavior.Stop();
    EXPECT_EQ(creature->interactionCount, 0) << "state " << c.state;
    EXPECT_EQ(creature->lifeTracker.protectionCount, 0) << "state " << c.state;
    EXPECT_FALSE(Bait().currentBehavior) << "state " << c.state;
    EXPECT_LT(creature->scaleOverride, 0.0f);
    EXPECT_EQ(behavior.state, TInteractionB::kIdle);
  }
}

TEST_F(Interactions, AStartWithoutAnEngagementOrWithAnUnknownAnswerFails) {
  // Without CanStart there is no engagement, so Start has nothing to work on.
  EXPECT_EQ(behavior.Start(creature), -1);
  behavior.Stop();
  // 9 is none of the answers the behaviour knows. The engagement itself succeeds, and the failure
  // comes only from Start.
  Bait().answer = 9;
  behavior.offer = bait;
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.Start(creature), -1);
  behavior.Stop();
  EXPECT_FALSE(behavior.CanStart()) << "the stop dropped the offer";
}

TEST_F(Interactions, LoopTimingsFromTheComponentNotANumberIsZero) {
  struct Case {
    TInteractionLoopTiming loop;
    int64_t low, high;
  } const cases[] = {
      {{0, 2, 4, 0.0f, 0.0f}, 2, 4},
      {{0, 0, 0, 0.0f, 0.0f}, 0, 0},
      {{0, -1, 4, 0.0f, 0.0f}, -1, -1},
      {{1, 0, 0, 0.5f, 0.5f}, 500000, 500000},
      {{2, 0, 0, std::nanf(""), std::nanf("")}, 0, 0},
      {{1, 0, 0, 1e30f, 1e30f}, INT64_MAX, INT64_MAX},
      {{5, 0, 0, 0.0f, 0.0f}, 1, 1},
  };
  for (const Case& c : cases) {
    Bait().settings.loop = c.loop;
    Begin();
    Done(0);
    EXPECT_GE(Bait().loopLength, c.low) << "mode " << c.loop.timingMode;
    EXPECT_LE(Bait().loopLength, c.high) << "mode " << c.loop.timingMode;
    behavior.Stop();
  }
}

TEST_F(Interactions, AStopWhileTheWorldIsTakenDownAppliesNoOutcome) {
  Bait().settings.onSuccess.damage.SetPhysical(3.0f);
  Begin();
  // The flag is set only around this one stop. The engagement must still be released, but neither
  // damage nor a report to the component may follow.
  world.SetFlags(TKZWorld::kFlagDeactivating);
  behavior.Stop();
  world.ClearFlags(TKZWorld::kFlagDeactivating);
  EXPECT_EQ(Bait().outcomes, 0);
  EXPECT_FLOAT_EQ(creature->lifeTracker.life, 10.0f);
  EXPECT_FALSE(Bait().currentBehavior) << "released all the same";
  Begin();
  behavior.Stop();
  EXPECT_EQ(Bait().outcomes, 1) << "otherwise the stop tells the component";
  // The first stop already returned the behaviour to idle, so a repeated one must not raise the
  // count to 2.
  behavior.Stop();
  EXPECT_EQ(Bait().outcomes, 1) << "a stop of the idle behaviour tells nothing";
}

TEST_F(Interactions, DeactivatingTheCharacterReleasesTheEngagedComponent) {
  creature->behaviorManager.AddBehavior(&behavior);
  Begin();
  // Clear has to find the behaviour as the running one, as it would when the character is
  // deactivated in the middle of an interaction.
  creature->behaviorManager.running = &behavior;
  creature->behaviorManager.Clear();
  EXPECT_FALSE(Bait().currentBehavior);
  EXPECT_EQ(creature->interactionCount, 0);
  // The manager gets its character again for the teardown that follows.
  creature->behaviorManager.character = creature;
}

// fall is set in each case, so the node check flag shows whether the termination went on past the
// instant death. Values 0, 1 and 2 reach it; 3 and -1 neither kill nor go on.
TEST_F(Interactions, OnlyInstantDeathZeroOneOrTwoGoOnToTheFallCheck) {
  struct Case {
    int32_t instantDeath;
    int32_t dies;  // -1: a gibbed death, which this kind (no gibbed body) may refuse
    bool nodeCheck;
  } const cases[] = {{0, 0, true}, {1, 1, true}, {2, -1, true}, {3, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    creature->dead = 0;
    creature->lifeTracker.life = 10.0f;
    // Cleared in each round, because a flag left from the case before would hide a fall check that
    // did not happen.
    creature->stateFlags &= ~TCharacterE::kStateNodeCheck;
    Bait().settings.onSuccess.instantDeath = c.instantDeath;
    Bait().settings.onSuccess.fall = 1;
    Begin();
    Done(0);
    Done(1);
    Done(2);
    // For -1 the death is left unchecked and only the node check flag below counts.
    if (c.dies >= 0) {
      EXPECT_EQ(creature->IsDead(), c.dies != 0) << "instant death " << c.instantDeath;
    }
    EXPECT_EQ((creature->stateFlags & TCharacterE::kStateNodeCheck) != 0, c.nodeCheck)
        << "instant death " << c.instantDeath;
    behavior.Stop();
  }
}

// The stop comes in the middle of the lead-in, with no end reported for its action, so the stop
// itself has to close the phase.
TEST_F(Interactions, AStopDuringAnAnimationEndsTheComponentsPhase) {
  Begin();
  ASSERT_EQ(Bait().phase, 1);
  behavior.Stop();
  EXPECT_EQ(Bait().phase, 0);
}

TEST_F(Interactions, ABlendToAnOwnerScaleOfZeroKeepsTheOverrideOnAtZero) {
  holder->scale = 0.0f;
  // A fraction of 1 spreads the blend over the whole lead-in, so the scale arrives at 0 exactly at
  // 1000000. An override of 0 must not be taken for one that is off, which would give the
  // character its own scale of 1 back.
  Bait().settings.scaling = {1, 1.0f, 0.5f};
  creature->localTime = 0;
  Begin();
  creature->localTime = 1000000;
  behavior.Update(0, 0);
  EXPECT_EQ(creature->scaleOverride, 0.0f) << "zero is a scale, only below it switches off";
  EXPECT_EQ(creature->GetScale(), 0.0f);
  Done(0);
  EXPECT_EQ(creature->GetScale(), 0.0f) << "the loop too";
  Done(1);
  behavior.Update(0, 0);
  EXPECT_EQ(creature->GetScale(), 0.0f) << "and the lead-out before its blend";
}

// The resource lists interaction type 6 and the manager is given a nearest partner of that type,
// so the bait becomes the offer and its kind sets the idle priority. 16 serves both for the kinds
// 3 and -1 and for having no offer at all.
TEST_F(Interactions, ThePriorityFollowsTheNearestOffersKind) {
  TERef set, item;
  set.Adopt(new TInteractionTypeSet);
  item.Adopt(new TInteractionTypeSetItem);
  item.As<TInteractionTypeSetItem>()->interactionType.id = 6;
  set.As<TInteractionTypeSet>()->items.Add(item.Get());
  own.typeSet.target = set.As<TESettings>();
  TEIntList types;
  ListInteractionTypes(&behavior, &types);
  ASSERT_EQ(types.GetCount(), 1);
  EXPECT_EQ(types.GetAt(0), 6);
  TCInteractionManager::NearestEntry entry;
  entry.type = 6;
  entry.component = bait;
  entry.record = &Bait().interaction;
  // The entry is put in by hand, so no search for partners has to run; its record points into the
  // bait, and the list is cleared again at the end of the test.
  creature->interactionManager.nearestPartners.push_back(entry);
  struct Case {
    int32_t kind;
    int32_t priority;
  } const cases[] = {{0, 32}, {1, 39}, {2, 87}, {3, 16}, {-1, 16}};
  for (const Case& c : cases) {
    Bait().interactionKind = c.kind;
    behavior.UpdatePriority(0, 0);
    EXPECT_EQ(behavior.GetIdlePriority(), c.priority) << "kind " << c.kind;
    EXPECT_EQ(behavior.offer.Get(), bait.Get());
  }
  // Set directly, without a session, because an occupied component is all that the priority looks
  // for here; it is cleared below so that the teardown finds the bait free.
  Bait().currentBehavior = &other;
  behavior.UpdatePriority(0, 0);
  EXPECT_EQ(behavior.GetIdlePriority(), 16) << "an engaged component is offered to no one";
  EXPECT_FALSE(behavior.offer);
  Bait().currentBehavior = nullptr;
  creature->interactionManager.nearestPartners.clear();
  // The set is held by a local reference, while the resource is a fixture member that lives
  // longer, so its pointer is reset before the set goes.
  own.typeSet.target = nullptr;
}

TEST(InteractionResource, StoredFormBytes) {
  TInteractionBR resource;
  EXPECT_FALSE(resource.SupportsStumbleInterrupt());
  EXPECT_EQ(resource.GetCandidateKind(), TCBehaviorResource::kCandidateByMode);
  EXPECT_STREQ(resource.GetDisplayName(), "Interaction");
  resource.typeSet.id = 4;
  resource.triggerScriptEvents = 1;
  // The expected bytes are the base resource's chunk with two entries added: the type set's id 4
  // nested in chunk 70, and the script event switch as a byte under 71.
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(resource);
  expected.Chunk(70, testsupport::ArchiveChunk().Int(20, 4))
      .Byte(71, 1);
  EXPECT_EQ(testsupport::WriteArchive(resource), expected.Bytes());
  TInteractionBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(back.typeSet.id, 4);
  EXPECT_EQ(back.triggerScriptEvents, 1);
  const std::vector<uint8_t> bytes = expected.Bytes();
  // Reads each shorter prefix, from no bytes to all but the last, into a fresh resource. The
  // result is not checked, since a cut may fall between entries; the reader just has to return
  // from each one.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    TInteractionBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
  }
}

}  // namespace
