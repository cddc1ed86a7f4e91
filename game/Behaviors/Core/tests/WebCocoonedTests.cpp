// The web-cocooned behaviour: the cocoon's three states paced by the web's
// hold time, the release on death or a lost web, the cocoon's scale, the
// cocoon never left behind, and the resource's stored form.
#include <gtest/gtest.h>

#include "base/Resource/EResourceManager.h"
#include "game/Behaviors/Core/WebCocoonedBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Objects/States/WebCocoon.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// A cocoon that stops the behaviour holding it when it leaves the world.
class StoppingCocoonOE : public TWebCocoonOE {
 public:
  // Reproduces a stop that arrives while the cocoon is already being removed: the behaviour's Stop
  // takes the cocoon out of the world, and that removal calls Stop again.
  void Deactivate() override {
    ++deactivations;
    // The inside mark ends the recursion. If the nested Stop did remove the cocoon a second time,
    // the call would only be counted, and the test would see 2 instead of looping for ever.
    if (holder && !inside) {
      inside = true;
      holder->Stop();
      inside = false;
    }
    TWebCocoonOE::Deactivate();
  }
  // A plain pointer that keeps nothing alive. While it is null the cocoon leaves the world like an
  // ordinary one.
  TWebCocoonedB* holder = nullptr;
  bool inside = false;
  int32_t deactivations = 0;
};

class StoppingCocoonOR : public TWebCocoonOR {
 public:
  // Creating the entity here lets the behaviour receive the stopping cocoon through its usual
  // resource link, with no change to the behaviour itself.
  HRESULT CreateEntity(TERef& out) override {
    TECreateObject<StoppingCocoonOE>(out);
    return S_OK;
  }
};

class WebCocoons : public BehaviorWorldFixture {
 protected:
  // The cocoon's resource is registered under its name before the link attaches to the manager, so
  // the link has something to find. Reset comes last, once the behaviour has its resource.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    victim = PlaceKind(&kind, 20, 20);
    cocoonResource.Adopt(new TWebCocoonOR);
    ASSERT_EQ(manager.RegisterResource(cocoonResource.As<TEResource>(), "[SYSTEM]COCOON", 1), S_OK);
    own.cocoonObject.SetTargetByName("[SYSTEM]COCOON");
    own.cocoonObject.Attach(&own, &manager, nullptr);
    behavior.resource = &own;
    behavior.Reset(victim);
  }
  // The behaviour stops while its victim, link and world are still there. The link then lets go of
  // the manager, and the world is taken down last.
  void TearDown() override {
    behavior.Stop();
    own.cocoonObject.Detach();
    BehaviorWorldFixture::TearDown();
  }
  // Hands out the registered resource itself, so a test's changes to the timings reach the
  // behaviour through its link.
  TWebCocoonOR& Timings() { return *cocoonResource.As<TWebCocoonOR>(); }
  // A web holding the victim for the time.
  TCWebbedDE* Web(int64_t holdTime) {
    // The local reference ends on return, so the pointer handed back is good only as long as the
    // victim's effects hold the web. It must not be used after the effects are removed.
    TERef made;
    made.Adopt(new TCWebbedDE);
    auto* web = made.As<TCWebbedDE>();
    web->holding = 1;
    web->activated = 1;
    web->holdTime = holdTime;
    victim->effects.AddEffect(web);
    return web;
  }
  // Every cocoon the behaviour made so far that the world still finds.
  int32_t CocoonsInWorld() {
    // A cocoon is recorded when it differs from the last one recorded, so repeated calls during
    // one run don't count it twice. One that is made and dropped between two calls is not seen.
    if (behavior.cocoon && (seen.empty() || seen.back().Get() != behavior.cocoon.Get())) seen.push_back(behavior.cocoon);
    int32_t count = 0;
    for (const TERef& held : seen) {
      auto* entity = held.As<TKZEntity>();
      // The entity found is compared with the one recorded, so another entity under the same id
      // would not count as a cocoon left behind.
      if (world.GetEntityManager().FindEntityById(entity->id) == entity) ++count;
    }
    return count;
  }

  TCharacterR kind;
  TCharacterE* victim = nullptr;
  TEResourceManager manager;
  TERef cocoonResource;
  TWebCocoonedBR own;
  TWebCocoonedB behavior;
  // These references keep removed cocoons alive, so that their ids can still be read after the
  // behaviour has dropped them.
  std::vector<TERef> seen;
};

TEST_F(WebCocoons, WrapsHoldsForTheHoldTimeLessTheReleaseAndReleasesAsTheWebLetsGo) {
  // Wrapping lasts 100000, the release state 300000, and the release animation 250000
  // microseconds. The hold is the web's time less the animation, 1000000 - 250000 = 750000, and
  // not less the 300000 of the release state.
  Timings().timings = {{100000, 0, 300000}, 250000};
  Web(1000000);
  ASSERT_TRUE(behavior.IsApplicable());
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kWrapping);
  EXPECT_EQ(behavior.cocoonTimer, 100000);
  ASSERT_TRUE(behavior.cocoon);
  EXPECT_EQ(behavior.cocoon.As<TWebCocoonOE>()->animState, TWebCocoonOE::kWrap);
  behavior.Update(0, 100000);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kHolding);
  EXPECT_EQ(behavior.cocoonTimer, 750000) << "hold time less the release animation";
  EXPECT_EQ(behavior.cocoon.As<TWebCocoonOE>()->animState, TWebCocoonOE::kHold);
  // One microsecond short of the hold nothing changes; the next one uses up the timer and moves
  // the state on.
  behavior.Update(0, 749999);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kHolding);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing);
  EXPECT_EQ(behavior.cocoonTimer, 300000);
  behavior.Update(0, 300000);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kEnded);
}

TEST_F(WebCocoons, AHoldShorterThanTheReleaseAnimationSkipsHolding) {
  // The web's 400000 less the animation's 500000 is negative, which leaves no time to hold, so the
  // first update after the empty wrap goes straight to the release.
  Timings().timings = {{0, 0, 400000}, 500000};
  Web(400000);
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing);
  EXPECT_EQ(behavior.cocoon.As<TWebCocoonOE>()->animState, TWebCocoonOE::kRelease);
}

// A spent web gives up 1000000 microseconds of its hold: 1500000 becomes 500000. The later parts
// push the same subtraction past both ends of the 64-bit range.
TEST_F(WebCocoons, ASpentWebHoldsASecondLessAndAHugeHoldTimeSaturates) {
  TCWebbedDE* web = Web(1500000);
  web->stateNumber = TCWebbedDE::kStateSpent;
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kHolding);
  EXPECT_EQ(behavior.cocoonTimer, 500000);
  behavior.Stop();
  web->stateNumber = TCWebbedDE::kStateHolding;
  web->holdTime = INT64_MAX;
  // Taking away -5 adds 5 to the largest value. The timer must stay at that largest value, since a
  // wrapped sum would be negative and end the hold at once.
  Timings().timings.releaseAnimationLength = -5;
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonTimer, INT64_MAX) << "no wrap into the negative";
  behavior.Stop();
  // Here the second taken off a spent web would pass the smallest value. Wrapped, it would become
  // a huge positive hold; kept at the bottom, it leads to the release.
  web->holdTime = INT64_MIN;
  web->stateNumber = TCWebbedDE::kStateSpent;
  Timings().timings.releaseAnimationLength = 0;
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing) << "no wrap into a long hold";
}

TEST_F(WebCocoons, ADeathReleasesAtOnceAndOnlyThenDoesAStopRequestEndIt) {
  Web(5000000);
  ASSERT_EQ(behavior.Start(victim), 0);
  behavior.Update(0, 1);
  ASSERT_EQ(behavior.cocoonState, TWebCocoonedB::kHolding);
  // While the victim lives, a stop request leaves no trace: neither the finished flag nor the stop
  // flag is set.
  behavior.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_FALSE(behavior.flags & (TCBehavior::kFlagFinished | TCBehavior::kFlagStopRequested))
      << "the living cannot be talked out of it";
  // Life and the dead mark are set by hand, so the behaviour has to notice the death in its next
  // update.
  victim->lifeTracker.life = 0.0f;
  victim->dead = 1;
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  // Once releasing, a stop request ends the behaviour immediately and does not wait for the
  // release timer.
  behavior.RequestStop(nullptr);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagStopRequested);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kEnded);
}

TEST_F(WebCocoons, TheCocoonTakesTheModifierTimesTheCharactersScale) {
  Web(5000000);
  victim->scale = 1.5f;
  // The modifier 2 times the character's 1.5 gives 3. The last lines set -1, which is stored as 0.
  ASSERT_TRUE(props::SetFloat(&own, "Web Cocoon Scale Modifier (>= 0.0)", 2.0f));
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_FLOAT_EQ(behavior.cocoon.As<TWebCocoonOE>()->GetScale(), 3.0f);
  ASSERT_TRUE(props::SetFloat(&own, "Web Cocoon Scale Modifier (>= 0.0)", -1.0f));
  EXPECT_EQ(own.scaleModifier, 0.0f);
}

// Each tick the cocoon follows its character; it takes the character's
// scale only while the character runs the web-cocooned behaviour.
TEST_F(WebCocoons, TheCocoonFollowsItsCharacterAndScalesOnlyInTheBehaviour) {
  Web(5000000);
  ASSERT_TRUE(props::SetFloat(&own, "Web Cocoon Scale Modifier (>= 0.0)", 2.0f));
  ASSERT_EQ(behavior.Start(victim), 0);
  auto* cocoon = behavior.cocoon.As<TWebCocoonOE>();
  ASSERT_NE(cocoon, nullptr);
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 2.0f);
  TKZTransform moved;
  moved.position = {24.0f, 0.0f, 21.0f};
  moved.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  victim->SetWorldTransform(moved, true);
  victim->scale = 3.0f;
  // The update carries no elapsed time, so the following and the scaling depend on the character's
  // present state and not on the length of the tick.
  cocoon->Update(0, 0);
  EXPECT_FLOAT_EQ(cocoon->GetWorldTransform().position.x, 24.0f);
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 2.0f) << "another behaviour runs: the scale stays";
  TERef running(&behavior);
  // The cocoon compares against the character's running behaviour. With this one in place the
  // scale is worked out again as 2 * 3 = 6.
  victim->behaviorManager.running = running;
  cocoon->Update(0, 0);
  EXPECT_FLOAT_EQ(cocoon->GetScale(), 6.0f);
  // Takes the fixture's own behaviour out of the victim's manager again, so the manager holds no
  // reference to it at teardown.
  victim->behaviorManager.running = nullptr;
}

TEST_F(WebCocoons, StopFromEveryStateLeavesNoCocoonInTheWorld) {
  // With no release animation the hold lasts the web's full 1000000. Wrapping therefore ends at
  // 100000, holding at 1100000 and releasing at 1200000, and steps of 100000 land exactly on each
  // change.
  Timings().timings = {{100000, 0, 100000}, 0};
  TCWebbedDE* web = Web(1000000);
  struct Case {
    int64_t run;  // microseconds of updates after the start
    int32_t state;
  } const cases[] = {{0, TWebCocoonedB::kWrapping},
                     {100000, TWebCocoonedB::kHolding},
                     {1100000, TWebCocoonedB::kReleasing},
                     {1200000, TWebCocoonedB::kEnded}};
  for (const Case& c : cases) {
    // The one web serves all four runs. It must hold again before each start, because a web that
    // has let go sends the behaviour straight to the release.
    web->holding = 1;
    ASSERT_EQ(behavior.Start(victim), 0);
    ASSERT_EQ(CocoonsInWorld(), 1);
    for (int64_t left = c.run; left > 0; left -= 100000) behavior.Update(0, 100000);
    EXPECT_EQ(behavior.cocoonState, c.state);
    behavior.Stop();
    EXPECT_EQ(CocoonsInWorld(), 0) << "state " << c.state;
    EXPECT_FALSE(behavior.cocoon);
    EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kNone);
  }
}

// Start still returns 0 when there is no cocoon; the failure shows in the finished flag and the
// ended state, so a caller must look there.
TEST_F(WebCocoons, ACocoonThatCannotBeMadeOrPlacedEndsTheBehaviourAtOnce) {
  Web(1000000);
  // With the link detached there is no resource to make a cocoon from, and a direct call to
  // SpawnCocoon reports that as its own code.
  own.cocoonObject.Detach();
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kEnded);
  EXPECT_EQ(behavior.SpawnCocoon(), TWebCocoonedB::kNoCocoonObject);
  behavior.Stop();
  own.cocoonObject.Attach(&own, &manager, nullptr);
  // In an inactive world the cocoon cannot be placed, and the behaviour must not keep a reference
  // to it either.
  world.ClearFlags(TKZWorld::kFlagActive);
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(behavior.cocoon);
  EXPECT_EQ(CocoonsInWorld(), 0);
  // Makes the world active again before the fixture takes it down.
  world.SetFlags(TKZWorld::kFlagActive);
}

TEST_F(WebCocoons, AStopReachedFromTheCocoonsRemovalRemovesItOnce) {
  TERef stopping;
  stopping.Adopt(new StoppingCocoonOR);
  manager.UnregisterResource(cocoonResource.As<TEResource>());
  ASSERT_EQ(manager.RegisterResource(stopping.As<TEResource>(), "[SYSTEM]COCOON", 1), S_OK);
  // The name now belongs to another resource, and the link has to look it up again before Start
  // can make the stopping cocoon.
  own.cocoonObject.Refresh();
  Web(1000000);
  ASSERT_EQ(behavior.Start(victim), 0);
  auto* object = behavior.cocoon.As<StoppingCocoonOE>();
  ASSERT_NE(object, nullptr);
  // An extra reference, so the cocoon can still be examined after Stop has dropped the behaviour's
  // own.
  TERef keep(object);
  ASSERT_EQ(CocoonsInWorld(), 1);
  object->holder = &behavior;
  // Stop removes the cocoon, whose Deactivate calls Stop again. The inner call must find nothing
  // left to remove, which is why the count stays at 1.
  behavior.Stop();
  EXPECT_EQ(object->deactivations, 1);
  EXPECT_FALSE(object->victim);
  EXPECT_EQ(CocoonsInWorld(), 0);
}

TEST_F(WebCocoons, ALostWebReleasesAtOnceAndTheLoopingActionsEndStartsItAgain) {
  Timings().timings = {{500000, 0, 300000}, 0};
  TCWebbedDE* web = Web(5000000);
  ASSERT_EQ(behavior.Start(victim), 0);
  // The id is set by hand so that the success event matches the behaviour's current action.
  behavior.actionId = 5;
  behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, 5, nullptr});
  EXPECT_NE(behavior.actionId, 5) << "the loop's end is taken and the loop asked again";
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kWrapping);
  // The web lets go during the wrap, with nearly all of its 500000 left. The next update drops the
  // rest of the wrap and the hold.
  web->holding = 0;
  EXPECT_FALSE(behavior.IsApplicable());
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing) << "no hold once the web is gone";
  // Now the web is gone altogether, not just loosened. The release must carry on without it, and
  // the web pointer is no longer used.
  victim->effects.RemoveAllEffects();
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.cocoonState, TWebCocoonedB::kReleasing);
}

TEST(WebCocoonedResource, StoredFormAndCandidacy) {
  TWebCocoonedBR resource;
  EXPECT_EQ(resource.scaleModifier, 1.0f);
  EXPECT_EQ(resource.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  // A behaviour that does not support the stumble interrupt does not offer the property for it
  // either.
  EXPECT_FALSE(resource.SupportsStumbleInterrupt());
  EXPECT_FALSE(props::Has(&resource, "Allow Stumble Interrupt"));
  EXPECT_STREQ(resource.GetDisplayName(), "Web Cocooned");
  resource.scaleModifier = 2.5f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(resource);
  TWebCocoonedBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.scaleModifier, 2.5f);
  TWebCocoonedB behavior;
  EXPECT_EQ(behavior.GetIdlePriority(), 96);
  EXPECT_EQ(behavior.GetRunningPriority(), 96);
  EXPECT_TRUE(behavior.CanStart());
}

// The stored form: the base's fields, then 70 the link's chunk and 71 the
// modifier when not 1.
TEST(WebCocoonedResource, StoredFormBytes) {
  TWebCocoonedBR resource;
  resource.cocoonObject.SetResourceId(12);
  resource.scaleModifier = 0.5f;
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(resource);
  // The link is a nested chunk whose field 19 carries the resource id.
  expected.Chunk(70, testsupport::ArchiveChunk().Int(19, 12))
      .Float(71, 0.5f);
  EXPECT_EQ(testsupport::WriteArchive(resource), expected.Bytes());
  TWebCocoonedBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(back.cocoonObject.GetResourceId(), 12);
  EXPECT_EQ(back.scaleModifier, 0.5f);
  const std::vector<uint8_t> bytes = expected.Bytes();
  // Reads each shorter cut of the archive, from no bytes to all but the last. The result is
  // ignored: the read may fail, but it must return.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    TWebCocoonedBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
  }
}

}  // namespace
