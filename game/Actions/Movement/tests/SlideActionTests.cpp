// Slides and the push-back on the fixture grid: a forced slide that ends
// when its component stops, the probe's bend limit, steering input and
// scale, the directable slide's turn toward downhill, the slide resource's
// factory and the push-back's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/SlideActions.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Components/ForcedSlide.h"

using namespace locomotiontest;

namespace {

// Fixture for slides made through the resource. One forced slide component and one slide resource
// are shared by all the characters of a test, so changing the component's mode or strength affects
// slides that are already running.
class Slides : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    kind.turnSpeed = 100.0f;
    slideHeld.Adopt(new TForcedSlideDWPCE);
    slide = slideHeld.As<TForcedSlideDWPCE>();
    resourceHeld.Adopt(new TCSlideAR);
    resource = resourceHeld.As<TCSlideAR>();
  }
  void TearDown() override {
    // Drops the characters' actions before the base fixture is torn down, while the slide
    // component and the listener they point to still exist.
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    LocomotionFixture::TearDown();
  }
  // Creates a slide through the resource and queues it; the action starts at the character's next
  // Tick. Returns null when the resource yields no slide, with the resource's result in made if
  // the caller passed it. The actions vector keeps a reference, so the returned pointer stays
  // valid for the rest of the test.
  TCSlideAE* Make(TCharacterE* c, bool directable, int32_t* made = nullptr) {
    actions.emplace_back();
    const int32_t result = resource->CreateSlide(actions.back(), slide, directable);
    if (made) *made = result;
    auto* action = actions.back().As<TCSlideAE>();
    if (action) {
      c->actionListener = &ended;
      EXPECT_GE(c->actionControl.QueueAction(action, 2, 0x00), 0);
    }
    return action;
  }
  // One frame, with elapsed in microseconds. The motion moves first and the clock advances next,
  // so the action update sees the new position and the new time together.
  void Tick(TCharacterE* c, int64_t elapsed = 33333) {
    UpdateCharacterMotion(c, elapsed);
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  // Records the kind of each action event in order. Every character from Make reports to this one
  // listener, so a test that runs several cases has to clear the list between them.
  struct Ended : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } ended;
  TERef slideHeld, resourceHeld;
  TForcedSlideDWPCE* slide = nullptr;
  TCSlideAR* resource = nullptr;
  std::vector<TERef> actions;
};

TEST_F(Slides, AForcedSlideEndsUnsucceededOnceItsComponentStopsOrWeakens) {
  struct Case {
    const char* what;
    int32_t mode;
    float strength;
  };
  // Each row is applied to a slide already running at mode 2 and strength 3. The first and last
  // change only the mode, the middle one only the strength, so each ending has a single cause.
  const Case cases[] = {{"mode 6", 6, 3.0f}, {"strength 0", 2, 0.0f}, {"another mode", 4, 3.0f}};
  int32_t x = 10;
  for (const Case& k : cases) {
    // The previous case left its own mode and strength in the shared component, so the starting
    // values are written again.
    slide->mode = 2;  // along the plane's +z
    slide->strength = 3.0f;
    slide->distance = 5.0f;
    TCharacterE* c = Place(x, 10);
    // Each case gets a fresh character ten nodes further along, away from the earlier ones.
    x += 10;
    ended.kinds.clear();
    auto* action = Make(c, false);
    ASSERT_TRUE(action->IsKindOf(TCSlideForcedAE::kClassId));
    Tick(c);  // starts
    EXPECT_TRUE(c->stateFlags & TCSlideAE::kStateSliding) << k.what;
    // The success flag is already set while the slide runs, yet the ending below is reported as
    // kEnded, so stopping early has to take the success back.
    EXPECT_TRUE(action->runningFlags & kActionSucceeded) << k.what;
    ASSERT_GT(c->moveTrack.Count(), 0) << k.what;
    // The end point must lie beyond the plain distance of 5, so a track planned over that distance
    // alone would not pass.
    EXPECT_GT(c->moveTrack.Point(c->moveTrack.Count() - 1).position.z, c->GetLayerTransform().position.z + 5.0f)
        << "twice the distance along +z";
    // A tick with the component unchanged shows that the slide goes on by itself and that the
    // later ending comes from the change.
    Tick(c);
    EXPECT_TRUE(ended.kinds.empty()) << k.what;
    slide->mode = k.mode;
    slide->strength = k.strength;
    Tick(c);
    EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kEnded})) << k.what;
    EXPECT_FALSE(c->stateFlags & TCSlideAE::kStateSliding) << k.what;
    EXPECT_EQ(c->moveTrack.Count(), 0) << "stopped: " << k.what;
  }
}

TEST_F(Slides, AForcedSlideThatRunsOutSucceeds) {
  slide->mode = 2;
  slide->strength = 10.0f;
  slide->distance = 0.5f;  // a 1 m slide
  TCharacterE* c = Place(10, 10);
  Make(c, false);
  // Stops at the first event. The cap of 30 ticks, about one second, keeps a slide that never ends
  // from hanging the test.
  for (int i = 0; i < 30 && ended.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
}

TEST_F(Slides, TheResourceMakesSlidesOnlyOfAForcedSlideAndClampsSteerStrength) {
  TCharacterE* c = Place(10, 10);
  TERef out;
  TERef plain;
  // A walk plane component that is not a forced slide: the resource refuses it with -1, as it does
  // null.
  plain.Adopt(new TKZDynamicWalkPlaneCE);
  EXPECT_EQ(resource->CreateSlide(out, plain.Get(), true), -1);
  EXPECT_EQ(resource->CreateSlide(out, nullptr, false), -1);
  // Mode 1 gives the directable class even though the flag is false. With mode 3, below, the flag
  // alone decides between the two classes.
  slide->mode = 1;
  ASSERT_EQ(resource->CreateSlide(out, slide, false), 0);
  EXPECT_TRUE(out.As<TEObject>()->IsKindOf(TCSlideDirectableAE::kClassId)) << "mode 1 is directable";
  EXPECT_EQ(out.As<TCSlideAE>()->resource, resource);
  slide->mode = 3;
  ASSERT_EQ(resource->CreateSlide(out, slide, true), 0);
  EXPECT_TRUE(out.As<TEObject>()->IsKindOf(TCSlideDirectableAE::kClassId)) << "asked for";
  ASSERT_EQ(resource->CreateSlide(out, slide, false), 0);
  EXPECT_TRUE(out.As<TEObject>()->IsKindOf(TCSlideForcedAE::kClassId));
  (void)c;

  EXPECT_EQ(resource->steerStrength, 0.5f);
  // Pairs of the value set and the value stored: 2 becomes 1, -1 becomes 0, and 0.25, inside the
  // range 0 to 1, is kept. Setting an out-of-range value still counts as success.
  for (const auto& [set, stored] : std::vector<std::pair<float, float>>{{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}}) {
    ASSERT_TRUE(props::SetFloat(resource, "Steer Strength", set));
    EXPECT_EQ(resource->steerStrength, stored) << set;
  }
  // The starter's record: a forced slide only.
  TCSlideForcedAE bare;
  TCSlideRequest request;
  request.component = plain.Get();
  EXPECT_EQ(bare.FillRequest(MakeActionRequest(kActionRequestSlide, request)), -1);
  request.component = slide;
  EXPECT_EQ(bare.FillRequest(MakeActionRequest(kActionRequestSlide, request)), 0);
  EXPECT_EQ(bare.Component(), slide);
}

TEST_F(Slides, SteeringInputAndScale) {
  slide->mode = 1;
  slide->strength = 3.0f;
  slide->hasSlope = 1;
  slide->slope = {0.0f, 0.0f, 1.0f};
  // Full steer strength, so the sideways part in the table is simply x times the scale, with the
  // scale capped at 1.
  resource->steerStrength = 1.0f;
  TCharacterE* c = Place(20, 20);
  auto* action = static_cast<TCSlideDirectableAE*>(Make(c, true));
  Tick(c);
  ASSERT_NEAR(action->steering.z, 1.0f, 1e-6f) << "downhill";
  struct Case {
    const char* what;
    float x, z, scale;
    float sideways;  // x of the steered direction before normalising
  };
  // The side of +z is (1, 0, 0) x (z, 0, -x) = (1, 0, 0).
  const Case cases[] = {{"no input", 0.0f, 0.0f, 1.0f, 0.0f},
                        {"scale 0", 1.0f, 0.0f, 0.0f, 0.0f},
                        {"full", 0.5f, 0.0f, 1.0f, 0.5f},
                        {"scale above 1 acts as 1", 0.5f, 0.0f, 7.0f, 0.5f},
                        {"along the slope does not steer", 0.0f, 1.0f, 1.0f, 0.0f}};
  for (const Case& k : cases) {
    // No tick runs between the cases, so the steering stays at +z and each result depends on this
    // input alone.
    action->SetSteerInput(k.x, k.z, k.scale);
    const TEVector3 steered = action->SteeredDirection();
    // The steered direction is (sideways, 0, 1) brought to unit length. For sideways 0.5 the
    // length is the root of 1.25, about 1.118, which gives x 0.447 and z 0.894.
    const float length = std::sqrt(1.0f + k.sideways * k.sideways);
    EXPECT_NEAR(steered.x, k.sideways / length, 1e-5f) << k.what;
    EXPECT_NEAR(steered.z, 1.0f / length, 1e-5f) << k.what;
  }
}

// The player's steering reaches the directable slide through the slide
// behaviour only while it slides, and its end velocity is read for the
// landing.
TEST_F(Slides, TheSlideBehaviourSteersOnlyADirectableSlideWhileSliding) {
  slide->mode = 1;
  slide->strength = 3.0f;
  TCharacterE* c = Place(20, 20);
  auto* action = static_cast<TCSlideDirectableAE*>(Make(c, true));
  Tick(c);
  ASSERT_EQ(c->actionControl.GetCurrentAction(), action);
  TSlideB behavior;
  behavior.character = c;
  // The same input is sent twice and only the state differs, so the unchanged steerX can be put
  // down to the state.
  behavior.slideState = TSlideB::kLeaving;
  behavior.Steer(1.0f, 0.0f, 0.5f);
  EXPECT_EQ(action->steerX, 0.0f) << "leaving the slide: no steering";
  behavior.slideState = TSlideB::kSliding;
  behavior.Steer(1.0f, 0.0f, 0.5f);
  EXPECT_EQ(action->steerX, 0.5f);
  EXPECT_EQ(action->steerZ, 0.0f);
  // The call table must give the same velocity as the action itself. No tick runs between the two
  // reads, so exact equality holds. For a null action its z is zero.
  const TEVector3 velocity = GetSlideActionCalls().velocity(action);
  const TEVector3 expected = action->GetSlideVelocity();
  EXPECT_EQ(velocity.x, expected.x);
  EXPECT_EQ(velocity.z, expected.z);
  EXPECT_EQ(GetSlideActionCalls().velocity(nullptr).z, 0.0f);
  c->actionControl.Reset();
  TCharacterE* other = Place(24, 20);
  auto* forced = Make(other, false);
  Tick(other);
  ASSERT_EQ(other->actionControl.GetCurrentAction(), forced);
  behavior.character = other;
  behavior.Steer(1.0f, 0.0f, 0.5f);  // a forced slide takes no steering
}

TEST_F(Slides, TheDirectableSteeringTurnsTowardDownhillAtPiPerSecond) {
  slide->mode = 1;
  slide->strength = 3.0f;
  slide->hasSlope = 1;
  slide->slope = {1.0f, 0.0f, 0.0f};
  TCharacterE* c = Place(20, 20);
  auto* action = static_cast<TCSlideDirectableAE*>(Make(c, true));
  Tick(c);
  // Yaw is measured from +z toward +x, so this starts at 0 and downhill lies at pi/2, about 1.571.
  action->steering = {0.0f, 0.0f, 1.0f};  // a quarter turn from downhill
  float before = std::atan2(action->steering.x, action->steering.z);
  for (int i = 0; i < 4; ++i) {
    Tick(c, 100000);
    const float now = std::atan2(action->steering.x, action->steering.z);
    // A tick of 0.1 s may turn at most 0.314 radians. The lower bound below shows that each of the
    // four ticks does turn.
    EXPECT_LE(std::fabs(now - before), 0.1f * 3.14159265f + 1e-4f) << i;
    EXPECT_GT(std::fabs(now - before), 0.05f) << i;
    before = now;
  }
  // Four ticks cover about 1.257 of the 1.571 radians and leave 0.314. This tick allows 0.628,
  // more than what is left, so the steering lands on downhill without passing it.
  Tick(c, 200000);
  EXPECT_NEAR(action->steering.x, 1.0f, 1e-5f) << "closer than the turn: downhill";
}

TEST(SlideProbe, ATrackBendingAwayByMoreThanAcos077Fails) {
  const TEVector3 from = {10.0f, 0.0f, 10.0f};
  struct Case {
    float degrees;
    bool follows;
  };
  // acos 0.77 is about 39.6 degrees.
  const Case cases[] = {{0.0f, true}, {30.0f, true}, {39.0f, true}, {40.5f, false}, {-45.0f, false}, {180.0f, false}};
  for (const Case& k : cases) {
    const float r = k.degrees * 3.14159265f / 180.0f;
    TCMoveTrack track;
    // This point lies a right angle off the direction, so if it counted, the 0 degree case would
    // fail.
    track.AppendPoint({from.x + 0.5f, 0.0f, from.z}, {}, 1);  // only the last point counts
    // The end point is 2 higher than the start, and that must not count: at 30 degrees the cosine
    // is 0.866 on the ground, but with the height included it would be 0.72, below the limit.
    track.AppendPoint({from.x + 3.0f * std::sin(r), 2.0f, from.z + 3.0f * std::cos(r)}, {}, 0);
    EXPECT_EQ(ProbeTrackFollows(track, from, {0.0f, 0.0f, 1.0f}, nullptr), k.follows) << k.degrees;
  }
  EXPECT_TRUE(ProbeTrackFollows(TCMoveTrack(), from, {0.0f, 0.0f, 1.0f}, nullptr)) << "empty: the caller fails it";
}

TEST_F(Slides, AProbeSlideMotionFollowsThePlannedTrackOrFails) {
  slide->mode = 2;
  slide->strength = 3.0f;
  TCharacterE* c = Place(20, 20);
  auto* action = Make(c, false);
  Tick(c);
  // Clears the motion the slide began at its first tick, so the track and speed checked next come
  // from the direct call.
  StopMoving(c, true);
  EXPECT_GE(action->StartSlideMotion({0.0f, 0.0f, 1.0f}, 3.0f, 3.0f, true), 0) << "straight ahead";
  EXPECT_FLOAT_EQ(c->motion.targetSpeed, 3.0f);
  // Walls every node of a 5 by 5 block except the middle one where the character stands, 24 in
  // all, so no way leads out in any direction.
  for (int32_t x = 18; x <= 22; ++x)
    for (int32_t z = 18; z <= 22; ++z)
      if (x != 20 || z != 20) Wall(x, z);
  // The connections are rebuilt after the last wall and before planning, so that the planner takes
  // the new walls into account.
  MoveSystem().RebuildAllConnections();
  StopMoving(c, true);
  EXPECT_EQ(action->StartSlideMotion({0.0f, 0.0f, 1.0f}, 3.0f, 3.0f, true), -1) << "walled in: no track";
  // Without the probe the result is the same -1, so the refusal does not hang on the bend check.
  EXPECT_EQ(action->StartSlideMotion({0.0f, 0.0f, 1.0f}, 3.0f, 3.0f, false), -1);
}

TEST_F(Slides, APushBackYieldsOnlyToPushBacksAndMovesAndFirstRefusalStops) {
  TCharacterE* c = Place(20, 20);
  TCPushBackDescription description;
  // Six nodes from the character along z, taken from the grid so that the point lies on a real
  // node.
  ASSERT_GE(Nodes().GetNodePosition({20, 26, kTerrain}, &description.point), 0);
  description.distance = 0.5f;
  description.speed = 2.0f;
  c->actionListener = &ended;
  ASSERT_GE(c->StartPushBack(description), 0);
  Tick(c);
  auto* push = c->actionControl.GetCurrentAction();
  ASSERT_NE(push, nullptr);
  ASSERT_TRUE(push->IsKindOf(TCPushBackAE::kClassId));
  EXPECT_GT(c->moveTrack.Count(), 0) << "walking the path";
  EXPECT_EQ(c->motion.moveKind, kMoveKindWalk);

  // A custom action stands for the kinds a push-back does not yield to. Asking is not a pure
  // query: the refusal also requests a stop and clears the track.
  TERef other;
  other.Adopt(new TCCustomAE);
  EXPECT_FALSE(push->CanBeInterruptedBy(other.As<TActionEntity>(), &c->localTime));
  EXPECT_TRUE(push->runningFlags & kActionStopRequested);
  EXPECT_EQ(c->moveTrack.Count(), 0) << "the first refusal stops the movement";
  // A marker point on the emptied track. Had the second refusal stopped the movement again, the
  // count would be back at 0.
  c->moveTrack.AppendPoint(c->GetLayerTransform().position, c->GetNode(), 0);
  EXPECT_FALSE(push->CanBeInterruptedBy(other.As<TActionEntity>(), &c->localTime));
  EXPECT_EQ(c->moveTrack.Count(), 1) << "later refusals leave it";
  TERef again, move;
  again.Adopt(new TCPushBackAE);
  move.Adopt(new TCMoveAE);
  // Both are accepted although a stop was requested earlier, so that request does not change which
  // kinds may interrupt.
  EXPECT_TRUE(push->CanBeInterruptedBy(again.As<TActionEntity>(), &c->localTime));
  EXPECT_TRUE(push->CanBeInterruptedBy(move.As<TActionEntity>(), &c->localTime));
  // Takes the marker away so the track is empty again. The push-back then ends by itself and
  // reports success, in spite of the stop requested above.
  c->moveTrack.SetCount(0);
  for (int i = 0; i < 5 && ended.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
}

}  // namespace
