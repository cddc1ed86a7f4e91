// Peeing on targets: the setters' clamps, the priority modes, the filter's
// sides and life states, the activation roll (0 ignores every candidate and
// waits a second, 100 takes the first), a target dying on the way tested
// again, and a response forced at 96 or queued with its start time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/Behaviors/Creatures/PeeOnTargetBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"

namespace {

using behaviorworld::BehaviorWorldFixture;
using props::GetFloat;
using props::SetFloat;
using props::SetInt;

// Negative and NaN durations are expected to land on 0, while chances are held between 0 and 100:
// 150 becomes 100, -5 becomes 0 and 42 stays 42. A duration of exactly 0 is a legal value and
// stays as written.
TEST(PeeOnTargetResource, DurationsKeepPositiveValuesAndChancesClampToAPercent) {
  // NaN compares false with everything, so a clamp that tests only for values below 0 or above 100
  // would let it through; the NaN rows pin the result to 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float written, stored;
  } rows[] = {
      {"Max. Walk Duration (>= 0.0) (s)", -1.0f, 0.0f}, {"Max. Walk Duration (>= 0.0) (s)", 2.5f, 2.5f},
      {"Search Radius (>= 0.0) (m)", nan, 0.0f},        {"Entity Ignore Duration (>= 0.0) (s)", 0.0f, 0.0f},
      {"Activation Chance (%)", 150.0f, 100.0f},        {"Activation Chance (%)", -5.0f, 0.0f},
      {"Activation Chance (%)", nan, 0.0f},             {"Activation Chance (%)", 42.0f, 42.0f},
  };
  // A fresh resource for each row keeps a value stored by one row from satisfying the next.
  for (const auto& row : rows) {
    TPeeOnTargetBR own;
    ASSERT_TRUE(SetFloat(&own, row.name, row.written)) << row.name;
    // Exact float equality is enough here, since a stored value is either the unchanged input or a
    // bound. A NaN that slipped through would fail as well, because it equals nothing.
    EXPECT_EQ(GetFloat(&own, row.name), row.stored) << row.name << " " << row.written;
  }
  TPeeOnTargetResponseR response;
  ASSERT_TRUE(SetFloat(&response, "Strike Chance (%)", 101.0f));
  EXPECT_EQ(response.strikeChance, 100.0f);
  ASSERT_TRUE(SetFloat(&response, "Response Delay (>= 0.0) (s)", -3.0f));
  EXPECT_EQ(response.responseDelay, 0.0f);
  ASSERT_TRUE(SetFloat(&response, "Max. Start Duration (>= 0.0) (s)", nan));
  EXPECT_EQ(response.maxStartDuration, 0.0f);
  TPeeOnTargetBR own;
  // The setter accepts a mode outside the known ones; the fallback to a usable priority happens
  // later, in PeePriorityOfMode.
  ASSERT_TRUE(SetInt(&own, "Priority Mode", 77));
  EXPECT_EQ(own.priorityMode, 77) << "stored unclamped";
}

// The three arrays are read by column. Mode 5 is the one that tells the two sides apart: 16 for
// the peeing character, 96 for the response. The unknown modes 6 and -1 fall back to 16 on both
// sides.
TEST(PeeOnTargetResource, PriorityModes) {
  const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, -1};
  const int32_t own[] = {16, 18, 64, 81, 96, 16, 16, 16};
  const int32_t response[] = {16, 18, 64, 81, 96, 96, 16, 16};
  for (size_t i = 0; i < std::size(modes); ++i) {
    EXPECT_EQ(PeePriorityOfMode(modes[i], false), own[i]) << modes[i];
    EXPECT_EQ(PeePriorityOfMode(modes[i], true), response[i]) << modes[i];
  }
}

class Peeing : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // A fatal failure here skips the test body, but gtest still calls TearDown.
    ASSERT_EQ(kind.ResolveLinks(), 0);
    dog = PlaceKind(&kind, 20, 20);
    // Characters without a side are hostile to each other.
    own.filter.sideHostile = 1;
    // Side, type and life state each need a matching selection; clearing the type, for example,
    // refuses a candidate that passes the other two.
    own.filter.typeCharacter = 1;
    own.filter.stateAlive = 1;
    // The behaviour works from this resource itself, so a test may still change its settings after
    // SetUp.
    behavior.resource = &own;
    behavior.Reset(dog);
  }
  void TearDown() override {
    // Stop must come before the list is cleared, because stopping puts the current target on the
    // ignore list. Both steps precede the release of the characters they refer to.
    behavior.Stop();
    behavior.ignored.clear();
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  TCharacterR kind;
  TCharacterE* dog = nullptr;
  TPeeOnTargetBR own;
  TPeeOnTargetB behavior;
};

TEST_F(Peeing, ChanceZeroIgnoresEveryCandidateAndWaitsASecond) {
  TCharacterE* a = PlaceKind(&kind, 22, 20);
  TCharacterE* b = PlaceKind(&kind, 20, 22);
  own.activationChance = 0.0f;
  EXPECT_FALSE(behavior.CanStart());
  // Times are in microseconds, so this is the one-second wait.
  EXPECT_EQ(behavior.delay, 1000000);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(behavior.IsIgnored(a));
  EXPECT_TRUE(behavior.IsIgnored(b));
  ASSERT_EQ(behavior.ignored.size(), 2u);
  EXPECT_EQ(behavior.ignored[0].until, dog->localTime + 5000000);
  // Past the ignore time they are candidates again.
  own.activationChance = 100.0f;
  // One microsecond past the recorded end of 5000000, so both entries have run out however the
  // limit itself is treated.
  dog->localTime += 5000001;
  EXPECT_TRUE(behavior.CanStart());
}

TEST_F(Peeing, ChanceHundredTakesTheFirstPassingCandidate) {
  TCharacterE* a = PlaceKind(&kind, 22, 20);
  TMoveTarget found;
  ASSERT_TRUE(behavior.FindTarget(&found, true));
  EXPECT_EQ(found.entity.Get(), a);
  EXPECT_TRUE(behavior.ignored.empty());
  // TearDown knows nothing of this local target, so it is cleared here while the character still
  // exists.
  ClearMoveTarget(&found);
}

TEST_F(Peeing, TheFilterTakesOnlyTheSidesAndStatesSelected) {
  TCharacterE* a = PlaceKind(&kind, 22, 20);
  TPeeOnTargetFilterR none;
  none.typeCharacter = none.stateAlive = none.stateCorpse = 1;
  EXPECT_FALSE(none.Accepts(a, dog)) << "no side selected";
  EXPECT_TRUE(own.filter.Accepts(a, dog));
  a->dead = 1;
  EXPECT_FALSE(own.filter.Accepts(a, dog)) << "a corpse needs State: Corpse";
  own.filter.stateCorpse = 1;
  EXPECT_TRUE(own.filter.Accepts(a, dog));
  a->dead = 0;
  a->snapState = 2;
  EXPECT_FALSE(own.filter.Accepts(a, dog)) << "off its node";
  a->snapState = 0;
  own.filter.typeCharacter = 0;
  EXPECT_FALSE(own.filter.Accepts(a, dog));
  // A missing candidate is refused like any other, so callers may pass null.
  EXPECT_FALSE(own.filter.Accepts(nullptr, dog));
}

// Out of reach with the walk running, a target that died is filtered again:
// failing the filter now, the character pees where it stands.
TEST_F(Peeing, ATargetDyingOnTheWayIsFilteredAgain) {
  TCharacterE* a = PlaceKind(&kind, 40, 20);
  // The target stands 20 nodes away, which is 10 m at half a metre a node: inside this search
  // radius, yet too far to count as reached.
  own.searchRadius = 30.0f;
  ASSERT_EQ(behavior.Start(dog), 0);
  ASSERT_EQ(behavior.target.entity.Get(), a);
  // The walk is set up by hand, with a made-up action number. The deadline lies 10 s ahead and the
  // next replan 1 s ahead, and local time stands still, so neither can end the walk; only the
  // death below can.
  behavior.step = TPeeOnTargetB::kWalking;
  behavior.targetAlive = 1;
  behavior.actionId = 9;
  behavior.walkDeadline = dog->localTime + 10000000;
  behavior.nextReplan = dog->localTime + 1000000;
  behavior.Update(dog->localTime, 33333);
  EXPECT_EQ(behavior.step, TPeeOnTargetB::kWalking) << "alive and far: walking on";
  a->lifeTracker.life = 0.0f;
  a->dead = 1;
  behavior.Update(dog->localTime, 33333);
  EXPECT_NE(behavior.step, TPeeOnTargetB::kWalking) << "now refused by the filter";
}

// Next to its target the walk is over: the character pees at once (here
// without a pee action, which finishes the behaviour).
TEST_F(Peeing, ATargetWithinReachEndsTheWalk) {
  TCharacterE* a = PlaceKind(&kind, 21, 20);
  ASSERT_EQ(behavior.Start(dog), 0);
  ASSERT_EQ(behavior.target.entity.Get(), a);
  // Start sets the behaviour walking even towards a neighbour; the reach is tested by the first
  // Update.
  ASSERT_EQ(behavior.step, TPeeOnTargetB::kWalking);
  behavior.Update(dog->localTime, 33333);
  EXPECT_EQ(behavior.step, TPeeOnTargetB::kDone);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

// The pee as the character's very first action (its sequence number 0)
// is a pee under way.
TEST_F(Peeing, AFirstActionNumberedZeroIsThePee) {
  RegisterObjectClass(0x46444c, TActionEntity::kClassId, &TECreateObject<behaviorworld::HeldAnimation>);
  TEResourceManager manager;
  TERef wave = mixertest::MakeTimedAnimation(400000);
  ASSERT_EQ(manager.RegisterResource(wave.As<TREAnimationResource>(), "[SYSTEM]PEE\\2", 2), S_OK);
  TERef peeRef;
  peeRef.Adopt(new TCAnimationAR);
  auto* pee = peeRef.As<TCAnimationAR>();
  // With every bit set, neither mask can rule the action out.
  pee->weaponMask = pee->usageType = 0xffffffffu;
  // The name must match the one registered above, and it has to be set before AttachAnimation
  // looks the resource up through the manager.
  pee->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]PEE\\2");
  pee->animation.AttachAnimation(pee, &manager);
  own.actions.actionLink.action = pee;
  PlaceKind(&kind, 21, 20);
  ASSERT_EQ(behavior.Start(dog), 0);
  ASSERT_EQ(dog->actionControl.nextSequence, 0) << "nothing queued yet";
  behavior.Update(dog->localTime, 33333);
  // No action is marked by -1, so 0 is a real number; a test for a positive or non-zero id would
  // take this pee for a missing one.
  EXPECT_EQ(behavior.actionId, 0);
  EXPECT_EQ(behavior.step, TPeeOnTargetB::kPeeing);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  // The order matters: the behaviour and the queue let go of the action first, then the link is
  // cleared, since the fixture's resource outlives the local action. The animation is detached
  // while its manager still exists.
  behavior.Stop();
  dog->actionControl.Reset();
  own.actions.actionLink.action = nullptr;
  pee->animation.DetachAnimation();
}

TEST_F(Peeing, AStopIgnoresTheTargetAndResetsTheBehaviour) {
  TCharacterE* a = PlaceKind(&kind, 22, 20);
  ASSERT_EQ(behavior.Start(dog), 0);
  behavior.Stop();
  EXPECT_TRUE(behavior.IsIgnored(a));
  EXPECT_EQ(behavior.step, TPeeOnTargetB::kNone);
  EXPECT_FALSE(behavior.target.entity);
  EXPECT_EQ(behavior.actionId, -1);
}

// The response: forced at 96 with mode 5, queued with the start time as its
// time to live otherwise; a strike chance of 0 finishes at once.
TEST_F(Peeing, TheResponseIsForcedWithModeFiveAndQueuedOtherwise) {
  TCharacterE* victim = PlaceKind(&kind, 22, 20);
  // Both rounds share one behaviour and one victim, so everything a round leaves behind has to be
  // reset by hand.
  for (int32_t mode : {5, 3}) {
    own.response.priorityMode = mode;
    own.response.maxStartDuration = 2.0f;
    own.response.responseDelay = 0.0f;
    ClearMoveTarget(&behavior.target);
    SetMoveTargetEntity(victim, &behavior.target);
    behavior.step = TPeeOnTargetB::kPeeing;
    // A due time of 0 is already reached, so the single Update below sends the response.
    behavior.nextResponse = 0;
    // Dropping the previous response makes sure that the one examined below was made in this
    // round.
    behavior.lastResponse.ReleaseRef();
    // Start is bypassed, so the character has to be set directly.
    behavior.character = dog;
    behavior.Update(dog->localTime, 33333);
    auto* response = behavior.lastResponse.As<TPeeOnTargetResponseB>();
    ASSERT_NE(response, nullptr) << mode;
    EXPECT_EQ(response->peer.Get(), dog);
    EXPECT_EQ(response->GetIdlePriority(), mode == 5 ? 96 : 81);
    EXPECT_EQ(behavior.nextResponse, dog->localTime + 1000000);
    if (mode == 3) {
      ASSERT_EQ(victim->behaviorManager.GetQueueCount(), 1);
      // The 2.0 s start duration turns into 2000000 microseconds.
      EXPECT_EQ(victim->behaviorManager.queue.front().timeToLive, 2000000);
    }
    // The second round expects exactly one queued entry, so nothing may remain from the first.
    victim->behaviorManager.FlushQueue();
  }
  behavior.step = TPeeOnTargetB::kNone;
  behavior.lastResponse.ReleaseRef();
  victim->behaviorManager.FlushQueue();
  victim->behaviorManager.behaviors.SetCount(0);

  TPeeOnTargetResponseR settings;
  settings.strikeChance = 0.0f;
  TPeeOnTargetResponseB response;
  response.Bind(dog, &settings);
  EXPECT_TRUE(response.IsApplicable());
  response.Reset(victim);
  // Start still reports success when the strike roll fails; the finished step and flag carry the
  // outcome.
  ASSERT_EQ(response.Start(victim), 0);
  EXPECT_EQ(response.step, TPeeOnTargetResponseB::kFinished);
  EXPECT_TRUE(response.flags & TCBehavior::kFlagFinished);
  // Being applicable depends on the bound peer: it holds even after the response has finished and
  // ends once the peer is released.
  response.ReleasePeer();
  EXPECT_FALSE(response.IsApplicable());
  response.Stop();
}

// The response's events: only a stop request or the end of its own action
// counts; a strike roll without anyone to strike finishes it.
TEST_F(Peeing, TheResponseAnswersOnlyItsOwnActionAndAStopRequest) {
  TCharacterE* victim = PlaceKind(&kind, 22, 20);
  TPeeOnTargetResponseR settings;
  settings.strikeChance = 100.0f;
  const auto event = [](int32_t kind, int32_t id) { return TCBehaviorEvent{kind, id, nullptr}; };

  TPeeOnTargetResponseB nobody;
  // A chance of 100 passes the roll, which leaves the null peer as the reason to finish.
  nobody.Bind(nullptr, &settings);
  nobody.Reset(victim);
  ASSERT_EQ(nobody.Start(victim), 0);
  EXPECT_EQ(nobody.step, TPeeOnTargetResponseB::kFinished) << "no one to strike";
  nobody.Stop();

  TPeeOnTargetResponseB unstarted;
  unstarted.Bind(dog, &settings);
  // The number is assigned without a Start, to imitate an action that ends early.
  unstarted.actionId = 5;
  unstarted.HandleEvent(event(TCBehaviorEvent::kActionSucceeded, 5));
  EXPECT_TRUE(unstarted.flags & TCBehavior::kFlagFinished) << "its action ended before it started";

  TPeeOnTargetResponseB striking;
  striking.Bind(dog, &settings);
  striking.Reset(victim);
  ASSERT_EQ(striking.Start(victim), 0);
  ASSERT_EQ(striking.step, TPeeOnTargetResponseB::kStriking);
  striking.HandleEvent(event(TCBehaviorEvent::kActionSucceeded, 77));
  striking.HandleEvent(event(TCBehaviorEvent::kActionFailed, 77));
  EXPECT_FALSE(striking.flags & TCBehavior::kFlagFinished) << "another action's end";
  // The stop request counts although its id is -1; ids are matched for action ends, not for stops.
  striking.HandleEvent(event(TCBehaviorEvent::kStopRequest, -1));
  EXPECT_TRUE(striking.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(striking.step, TPeeOnTargetResponseB::kFinished);
  striking.Stop();
}

}  // namespace
