// The fall on a character in the world, through the path the program
// takes: starting to fall gives the character its fall, the behaviour step
// picks it and it plays the plummet action; a stop waits for the landing; a
// fall that cannot start or fails kills with the fall's death kind.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/FallBehaviors.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Movement/tests/StarterFakes.h"

namespace fallruntest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;

constexpr uint32_t kPlummetAR = 0x46c009, kPlummetAE = 0x46c00a;

// Builds a kind with a default behaviour mode, and Place then puts one character of it in the
// world. Tests either let Step run the behaviour manager or call the fall directly; action results
// are sent in by hand as events.
class FallRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The answer is shared state outside the fixture, so it is set afresh for each test.
    startertest::RecordingAction::FillAnswer() = 0;
    TERef mode;
    mode.Adopt(new TCBehaviorMode);
    mode.As<TCBehaviorMode>()->name = "DEFAULT";
    mode.As<TCBehaviorMode>()->isDefault = 1;
    // The mode must be in the kind before Place, which has the character's manager create its
    // behaviours and enter the default mode.
    kind.behaviorResources.modes.Add(mode.Get());
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      // Actions and behaviours are dropped while the characters still exist; the manager then gets
      // its character back for the base teardown.
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    BehaviorWorldFixture::TearDown();
    // Comes last, once the base teardown is done with the characters placed from this kind.
    kind.ReleaseLinks();
  }
  // With false the kind gets no plummet action, which is how a test obtains a fall that is
  // applicable and yet cannot start.
  void Place(bool withPlummet) {
    if (withPlummet) {
      TERef action;
      action.Adopt(new FakeResource<kPlummetAR, kPlummetAE>());
      action.As<TCActionR>()->actionId = 7;
      kind.actionList.Add(action.Get());
    }
    ASSERT_EQ(kind.ResolveLinks(), 0);
    // Lists the same id 7 the action was given above; the two must agree.
    if (withPlummet) behaviorworld::ListInDefaultSet(&kind, 7);
    character = PlaceKind(&kind, 10, 10);
    character->flags |= TKZEntity::kFlagActive;
    character->behaviorManager.CreateBehaviors(character);
    character->behaviorManager.SetDefaultMode();
  }
  // The clock advances before the call, so the time passed in already includes the delta.
  void Step() { character->behaviorManager.Update(now += 33333, 33333); }

  TCharacterR kind;
  TCharacterE* character = nullptr;
  int64_t now = 0;
};

TEST_F(FallRun, AFallingCharacterPlummetsAndAStopWaitsForTheLanding) {
  Place(true);
  character->BeginFalling({0.0f, -2.0f, 1.0f});
  Step();
  // The dynamic cast gives null if the manager picked some other behaviour, which the next check
  // reports.
  auto* fall = dynamic_cast<TFallB*>(character->behaviorManager.GetRunning());
  ASSERT_NE(fall, nullptr) << "picked as a candidate";
  EXPECT_EQ(fall->fallState, TFallB::kFalling);
  ASSERT_GE(fall->actionId, 0);
  fall->RequestStop(nullptr);
  Step();
  EXPECT_EQ(character->behaviorManager.GetRunning(), fall) << "falling: held until the plummet reports";
  // The landing is reported by hand under the running action's id. The stop asked for earlier was
  // held back until now, and the next step takes the fall off the character.
  fall->HandleEvent({TCBehaviorEvent::kActionSucceeded, fall->actionId, nullptr});
  EXPECT_EQ(fall->fallState, TFallB::kLanded);
  Step();
  EXPECT_NE(character->behaviorManager.GetRunning(), fall);
  EXPECT_FALSE(character->stateFlags & TCharacterE::kStateFalling) << "cleared by the stop";
  EXPECT_FALSE(character->IsDead());
}

TEST_F(FallRun, AFallDoesNotStartWithoutTheFallingFlag) {
  Place(true);
  TERef made;
  made.Adopt(new TFallB);
  auto* fall = made.As<TFallB>();
  // This fall is made by hand and BeginFalling is not called, so the falling flag is unset. Start
  // then refuses with -1 and leaves the character alive, unlike a start that fails for want of an
  // action.
  fall->Reset(character);
  EXPECT_FALSE(fall->IsApplicable());
  EXPECT_EQ(fall->Start(character), -1);
  EXPECT_EQ(fall->actionId, -1);
  EXPECT_FALSE(character->IsDead());
}

TEST_F(FallRun, AFallThatCannotStartOrFailsKillsWithTheFallsDeathKind) {
  Place(false);
  character->BeginFalling({0.0f, -2.0f, 0.0f});
  // BeginFalling has already put the fall in the manager's list, and the lookup by class id makes
  // the static cast valid.
  auto* fall = static_cast<TFallB*>(character->behaviorManager.FindLastBehavior(TFallB::kClassId));
  ASSERT_NE(fall, nullptr);
  ASSERT_TRUE(fall->IsApplicable());
  EXPECT_EQ(fall->Start(character), -1) << "no plummet action";
  EXPECT_EQ(fall->fallState, TFallB::kDied);
  EXPECT_TRUE(character->IsDead());
  EXPECT_TRUE(character->IsInertCorpse()) << "death kind 16";
  EXPECT_FALSE(fall->IsApplicable()) << "an inert corpse falls no more";
}

TEST_F(FallRun, APlummetThatFailsKills) {
  Place(true);
  character->BeginFalling({0.0f, -2.0f, 0.0f});
  auto* fall = static_cast<TFallB*>(character->behaviorManager.FindLastBehavior(TFallB::kClassId));
  // Started directly rather than through Step, so the failure event below is the next thing the
  // fall sees.
  ASSERT_EQ(fall->Start(character), 0);
  fall->HandleEvent({TCBehaviorEvent::kActionFailed, fall->actionId, nullptr});
  EXPECT_EQ(fall->fallState, TFallB::kDied);
  EXPECT_TRUE(fall->flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(character->IsInertCorpse());
}

TEST(FallResource, AlwaysACandidateWithoutStumbleInterrupts) {
  TFallBR own;
  EXPECT_EQ(own.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  EXPECT_FALSE(own.SupportsStumbleInterrupt());
  TERef made;
  own.CreateBehavior(made);
  EXPECT_TRUE(made.As<TFallB>());
}

}  // namespace fallruntest
