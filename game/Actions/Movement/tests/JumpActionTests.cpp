// The jump: kind by angle, its timing from the resource and the request,
// the arc it flies, its phases handing leftover time on, and its targets,
// with characters on the fixture grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZWalkPlane.h"
#include "render/Models/REAnimation.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace locomotiontest;
using testsupport::ArchiveChunk;

namespace {

// Kind 2 is a vertical jump and kind 1 a horizontal one. The angle is measured from the
// horizontal, up or down alike, and exactly 45 degrees still counts as horizontal: {1, 1, 0} and
// {0, -1, -1} give 1, while {1, 1.01, 0} is just steeper and gives 2.
TEST(JumpKind, VerticalAboveAndBelowHorizontalUpToFortyFiveDegrees) {
  struct Case {
    TEVector3 to;
    int32_t kind;
  };
  const Case cases[] = {{{0, 5, 0}, 2}, {{0, -5, 0}, 2}, {{1, 1, 0}, 1},   {{0, -1, -1}, 1},
                        {{3, 1, 0}, 1}, {{1, 1.01f, 0}, 2}, {{5, 0, 0}, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(JumpKindByAngle({0, 0, 0}, c.to), c.kind) << c.to.x << " " << c.to.y << " " << c.to.z;
}

// The first argument says whether the jump leaves a wall, the second whether it lands on one. When
// both ends are of the same sort there is no event, which is reported as -1.
TEST(JumpKind, LandingEventsOnlyBetweenAFloorAndAWall) {
  EXPECT_EQ(JumpLandingEvent(true, false), 44) << "wall to floor";
  EXPECT_EQ(JumpLandingEvent(false, true), 45) << "floor to wall";
  EXPECT_EQ(JumpLandingEvent(true, true), -1);
  EXPECT_EQ(JumpLandingEvent(false, false), -1);
}

// Each setter moves the other bound when the two would cross, so the minimum never ends up above
// the maximum. A negative maximum is first cut to 0: after SetMinimum(2) the range is 2 to 2, and
// SetMaximum(-1) then leaves 0 to 0.
TEST(JumpResource, ArcSettersKeepTheRangeInOrder) {
  TCJAJumpArcR arc;
  arc.SetMinimum(2.0f);
  EXPECT_EQ(arc.maximum, 2.0f) << "raised to the minimum";
  arc.SetMaximum(-1.0f);
  EXPECT_EQ(arc.maximum, 0.0f);
  EXPECT_EQ(arc.minimum, 0.0f) << "lowered to the maximum";
  TCJumpAR jump;
  EXPECT_EQ(jump.horizontalArc.minimum, 0.9f);
  EXPECT_EQ(jump.verticalArc.maximum, 1.1f);
  EXPECT_EQ(jump.significance, 2);
}

// Fixture for jumps run straight through a character's action control. A test sets the fields of
// the shared jump resource, builds a request with ToNode, turns it into an action with Make, hands
// that to Queue and then drives it with Tick. Resource fields and animations must be set before
// Make, because Setup works out the rates, the durations and the landing from them.
class Jumping : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    jumpHeld.Adopt(new TCJumpAR);
    jump = jumpHeld.As<TCJumpAR>();
  }
  // The characters drop their actions first, while the jump resource those actions came from still
  // has its links. The links go next, and the base fixture is torn down last.
  void TearDown() override {
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    jump->ReleaseLinks();
    LocomotionFixture::TearDown();
  }
  // An animation of the length under the name, for the resource's links.
  void Animation(TREAnimationLink* link, const char* name, int64_t length) {
    // The vector keeps a reference to the clip for the whole test. Its size also gives each clip
    // an id of its own: the first is registered as 11, the second as 12.
    clips.emplace_back();
    clips.back().Adopt(new TREAnimationResource);
    clips.back().As<TREAnimationResource>()->duration = length;
    ASSERT_EQ(resources.RegisterResource(clips.back().As<TREAnimationResource>(), name,
                                         static_cast<int32_t>(clips.size()) + 10),
              S_OK);
    // This only names the target. The link is looked up among the registered resources when Make
    // calls ResolveLinks, so an animation added after Make is not there for that action.
    link->SetTargetByName(name);
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // A complete request that Setup accepts, used as the base from which tests change single fields.
  // Arc mode 2 with equal minimum and maximum pins the arc to the given height, so expected
  // positions can be computed. Anticipation is off, so the jump goes straight into its flight
  // unless a test turns it on.
  TCMoveRequest ToNode(int32_t x, int32_t z, float height) {
    TCMoveRequest request;
    InitAttachTarget(&request.attachTarget);
    InitMoveRequest(&request);
    request.targetKind = kMoveTargetKindNode;
    request.targetNode = {x, z, kTerrain};
    request.arcMode = 2;
    request.minimumHeight = request.maximumHeight = height;
    request.anticipate = 0;
    return request;
  }
  // The action is created by the resource, as opposed to being constructed directly, and stays
  // referenced in the actions vector until the fixture goes, so the returned pointer remains good
  // for the whole test. A refused Setup still returns the action; the refusal shows only through
  // the result argument.
  TCJumpAE* Make(TCharacterE* c, const TCMoveRequest& request, int32_t* result = nullptr) {
    jump->ResolveLinks(&kind, &resources);
    actions.emplace_back();
    jump->CreateAction(actions.back());
    auto* action = actions.back().As<TCJumpAE>();
    const int32_t ready = action->Setup(request, c, nullptr);
    if (result) *result = ready;
    return action;
  }
  // The listener is attached here, so an action that never passes through Queue leaves the
  // recorded events empty.
  void Queue(TCharacterE* c, TCJumpAE* action) {
    c->actionListener = &events;
    ASSERT_GE(c->actionControl.QueueAction(action, 2, 0x00), 0);
  }
  // Times are in microseconds. The character's clock moves before the update, so the action sees
  // the new time together with the step that led to it. Character motion is not run here: the jump
  // places the character by itself.
  void Tick(TCharacterE* c, int64_t elapsed) {
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  // Records the kinds in the order they arrive. Tests also use the list as a stop signal, ticking
  // until it is no longer empty, so it has to be cleared before a second jump in the same test.
  struct Events : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } events;
  TEResourceManager resources;
  std::vector<TERef> clips, actions;
  TERef jumpHeld;
  // A plain pointer to the object that jumpHeld owns, kept to spare the cast.
  TCJumpAR* jump = nullptr;
};

TEST_F(Jumping, RequestsAtTheirDefaultsOrIncompleteAreRefused) {
  TCharacterE* c = Place(10, 10);
  TCMoveRequest request;
  InitAttachTarget(&request.attachTarget);
  InitMoveRequest(&request);
  int32_t result = 0;
  Make(c, request, &result);
  EXPECT_EQ(result, -1) << "target kind 0";
  // Each case starts again from a complete request and spoils one field, so the refusal can be put
  // down to that field alone.
  request = ToNode(12, 10, 1.0f);
  request.arcMode = 0;
  Make(c, request, &result);
  EXPECT_EQ(result, -1) << "arc mode 0";
  request = ToNode(12, 10, 1.0f);
  request.targetNode.layer = -1;
  Make(c, request, &result);
  EXPECT_EQ(result, -1) << "a node without a layer";
  request = ToNode(12, 10, 1.0f);
  request.targetKind = kMoveTargetKindAttach;
  Make(c, request, &result);
  EXPECT_EQ(result, -1) << "an attach target without a kind";
  // The request itself is complete. The fixture's resource was never put into the character's
  // default action set, so the search made by StartJumpAction finds nothing to jump with.
  EXPECT_EQ(StartJumpAction(c, ToNode(12, 10, 1.0f), nullptr), -1) << "no jump resource";
}

TEST_F(Jumping, FlightRateFromDistanceArcAndScale) {
  TCharacterE* c = Place(10, 10);
  // A jump onto its own node without height would divide by zero when the rate is worked out; the
  // rate is 1 in that case.
  TCMoveRequest request = ToNode(10, 10, 0.0f);
  TCJumpAE* still = Make(c, request);
  EXPECT_EQ(still->flightRate, 1.0f) << "distance and arc height 0";

  // The rate is 7 m over the distance plus the arc height, times the speed scale: 7 / (7 + 0) * 2
  // = 2 flights per second, so the whole jump takes 500000 microseconds. Nodes are half a metre
  // apart, which makes 14 of them 7 m.
  request = ToNode(24, 10, 0.0f);  // 7 m ahead
  jump->horizontalSpeedScale = 2.0f;
  TCJumpAE* scaled = Make(c, request);
  EXPECT_FLOAT_EQ(scaled->flightRate, 2.0f);
  EXPECT_EQ(scaled->totalDuration, 500000);
}

TEST_F(Jumping, AZeroSpeedScaleInAPackFliesAsOne) {
  // A stored jump resource whose horizontal scale is 0.
  TCJumpAR written;
  // A default resource is written and read back first to show that the bytes are a valid archive.
  // The zero is then patched into them, so the value arrives by loading and not through a field
  // assignment.
  std::vector<uint8_t> bytes = testsupport::WriteArchive(written);
  TCJumpAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  auto entries = testsupport::ArchiveEntriesBetween(bytes, 34, 34);
  ASSERT_EQ(entries.size(), 1u);
  // Confirms that field 34 holds the bytes of 1.0f before they are used as the pattern to search
  // for.
  EXPECT_EQ(entries[0].second, testsupport::ArchiveEntries(ArchiveChunk().Float(34, 1.0f).Bytes())[0].second);
  // Field 34's four bytes set to 0.0 in place.
  const auto at = std::search(bytes.begin(), bytes.end(), entries[0].second.begin(), entries[0].second.end());
  ASSERT_NE(at, bytes.end());
  std::fill(at, at + 4, 0);
  ASSERT_TRUE(testsupport::ReadArchive(*jump, bytes));
  // The search stops at the first place where the pattern occurs, and other fields may hold 1.0
  // too. This check proves that the float overwritten was the horizontal scale.
  ASSERT_EQ(jump->horizontalSpeedScale, 0.0f);

  TCharacterE* c = Place(10, 10);
  TCJumpAE* action = Make(c, ToNode(24, 10, 0.0f));
  // Taken as it stands, a scale of 0 would give a rate of 0 and a flight that never ends. It
  // counts as 1, so 7 m without height takes one second.
  EXPECT_FLOAT_EQ(action->flightRate, 1.0f);
  EXPECT_EQ(action->totalDuration, 1000000);
  Queue(c, action);
  for (int32_t i = 0; i < 40 && events.kinds.empty(); ++i) Tick(c, 100000);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded})) << "it lands";
}

TEST_F(Jumping, AtTheSuppressThresholdNoLandingEvenWithAlwaysLand) {
  Animation(&jump->landAnimation, "[SYSTEM]LAND\\1", 300000);
  jump->alwaysLand = true;
  jump->suppressLandSpeed = 4.0f;
  TCharacterE* c = Place(10, 10);
  // The landing is decided in Setup from the speed at that moment, so the speed must be set before
  // Make. The threshold itself already suppresses: 3.9 against 4.0 still lands, 4.0 does not.
  c->motion.currentSpeed = 3.9f;
  EXPECT_EQ(Make(c, ToNode(24, 10, 0.0f))->land, 1);
  c->motion.currentSpeed = 4.0f;
  EXPECT_EQ(Make(c, ToNode(24, 10, 0.0f))->land, 0);
}

TEST_F(Jumping, OneLongUpdateCarriesTheAnticipationIntoTheFlight) {
  Animation(&jump->anticipateAnimation, "[SYSTEM]CROUCH\\1", 500000);
  TCharacterE* c = Place(10, 10);
  TCMoveRequest request = ToNode(24, 10, 0.0f);  // flight rate 1 per second
  request.anticipate = 1;
  TCJumpAE* action = Make(c, request);
  ASSERT_EQ(action->anticipate, 1);
  // The crouch clip lasts half a second, so its rate is 1000000 / 500000 = 2 per second. The total
  // is the crouch's 500000 plus the flight's 1000000.
  EXPECT_FLOAT_EQ(action->anticipationRate, 2.0f);
  EXPECT_EQ(action->totalDuration, 1500000);
  Queue(c, action);
  Tick(c, 1);  // starts
  EXPECT_EQ(action->phase, TCJumpAE::kAnticipation);
  Tick(c, 1000000);
  EXPECT_EQ(action->phase, TCJumpAE::kFlight);
  // Progress counts the crouch from 0 to 1 and the flight from 1 to 2. Of the one-second update,
  // half finishes the crouch and the other half flies at rate 1, giving 1 + 0.5. If the remainder
  // were dropped at the change of phase, progress would stay at 1 and the character at its
  // take-off point.
  EXPECT_NEAR(action->progress, 1.5f, 1e-4f);
  EXPECT_NEAR(c->GetLayerTransform().position.x, (At(10, 10).x + At(24, 10).x) * 0.5f, 1e-3f);
}

TEST_F(Jumping, AtMidFlightTheArcHeightAboveTheChordThenLandsOnTheNode) {
  TCharacterE* c = Place(10, 10);
  TCJumpAE* action = Make(c, ToNode(24, 10, 2.0f));  // rate 7 / 9
  action->animationKind = 1;                          // no forward animation: it flies all the same
  Queue(c, action);
  Tick(c, 1);
  // At 7 / 9 flights per second the middle comes after 0.5 / (7 / 9) seconds, about 642857
  // microseconds.
  const int64_t half = static_cast<int64_t>(0.5 / action->flightRate * 1000000.0);
  Tick(c, half);
  const TEVector3 from = At(10, 10), to = At(24, 10);
  const TEVector3 p = c->GetLayerTransform().position;
  EXPECT_NEAR(p.x, (from.x + to.x) * 0.5f, 1e-3f);
  EXPECT_NEAR(p.y, (from.y + to.y) * 0.5f + 2.0f, 1e-3f);
  // Kind 1 asks for the forward animation, which this resource does not have. The flight goes on
  // without a track and notes it here.
  EXPECT_EQ(action->flewWithoutAnimation, 1);
  for (int32_t i = 0; i < 40 && events.kinds.empty(); ++i) Tick(c, 100000);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{24, 10, kTerrain}));
  // An exact comparison: the landing puts the character on the node's own position, with no rest
  // left over from the interpolation.
  EXPECT_EQ(c->GetLayerTransform().position.x, to.x);
}

TEST_F(Jumping, AMovingWorldPoseIsWhereItLands) {
  TCharacterE* c = Place(10, 10);
  const TEVector3 first = At(20, 10);
  TCMoveRequest request = ToNode(20, 10, 1.0f);
  request.targetKind = kMoveTargetKindAttach;
  // The layout is position x, y, z followed by rotation x, y, z, w, here the identity. The call
  // gives back in mine the pose object that the request refers to, and the test moves the target
  // later by writing to that object.
  const float pose[7] = {first.x, first.y, first.z, 0, 0, 0, 1};
  TERef mine;
  SetAttachTargetWorldPose(&request.attachTarget, pose, &mine);
  TCJumpAE* action = Make(c, request);
  ASSERT_EQ(action->targetKind, kMoveTargetKindAttach);
  Queue(c, action);
  Tick(c, 1);
  Tick(c, 200000);
  ASSERT_EQ(action->phase, TCJumpAE::kFlight);
  const TEVector3 moved = At(20, 16);
  const float now[7] = {moved.x, moved.y, moved.z, 0, 0, 0, 1};
  // The pose changes while the action is already flying. Landing on the new point shows that the
  // flight reads the target as it goes and does not keep the position seen by Setup.
  SetWorldPoseValues(mine.As<TCJDynamicTargetWorldPose>(), now);
  for (int32_t i = 0; i < 40 && events.kinds.empty(); ++i) Tick(c, 100000);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetLayerTransform().position.x, moved.x);
  EXPECT_EQ(c->GetLayerTransform().position.z, moved.z);
}

// Facing along the flight (mode 1) follows the target: once the pose moves
// mid-flight the character turns to the new direction from its take-off.
TEST_F(Jumping, InFlightItFacesAlongTheFlightAndTurnsWhenTheTargetMoves) {
  TCharacterE* c = Place(10, 10);
  const TEVector3 first = At(20, 10);
  TCMoveRequest request = ToNode(20, 10, 1.0f);
  request.targetKind = kMoveTargetKindAttach;
  request.orientationMode = 1;
  const float pose[7] = {first.x, first.y, first.z, 0, 0, 0, 1};
  TERef mine;
  SetAttachTargetWorldPose(&request.attachTarget, pose, &mine);
  TCJumpAE* action = Make(c, request);
  Queue(c, action);
  Tick(c, 1);
  Tick(c, 100000);
  ASSERT_EQ(action->phase, TCJumpAE::kFlight);
  // The expected facing is taken from the take-off point to the target and flattened to the ground
  // plane. The character's current position plays no part, so the facing does not drift as it
  // flies.
  auto facingTo = [&](const TEVector3& to) {
    const TEVector3 d = {to.x - action->takeOffPosition.x, 0.0f, to.z - action->takeOffPosition.z};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    TEQuaternion q{};
    EXPECT_TRUE(QuaternionFromForwardUp(&up, {d.x / length, 0.0f, d.z / length}, &q));
    return q;
  };
  auto expectFacing = [&](const TEQuaternion& want) {
    const TEQuaternion r = c->GetLayerTransform().rotation;
    EXPECT_NEAR(r.x, want.x, 1e-5f);
    EXPECT_NEAR(r.y, want.y, 1e-5f);
    EXPECT_NEAR(r.z, want.z, 1e-5f);
    EXPECT_NEAR(r.w, want.w, 1e-5f);
  };
  expectFacing(facingTo(first));
  // From (10, 10) this node lies 2 m along x and 4 m along z, so the facing changes from (1, 0, 0)
  // to about (0.447, 0, 0.894). A single tick is enough for the full turn.
  const TEVector3 moved = At(14, 18);
  const float now[7] = {moved.x, moved.y, moved.z, 0, 0, 0, 1};
  SetWorldPoseValues(mine.As<TCJDynamicTargetWorldPose>(), now);
  Tick(c, 50000);
  ASSERT_EQ(action->phase, TCJumpAE::kFlight);
  expectFacing(facingTo(moved));
}

// Each flight step places the character on the arc with the rotation its
// orientation mode asks for: 0 keeps the take-off rotation, 1 faces along the
// flight, 3 turns from the take-off rotation toward the pose's own rotation
// (or, for an identity pose, toward facing along the flight).
TEST_F(Jumping, EveryFlightStepTakesTheArcPointAndTheRotationOfItsMode) {
  const float h = std::sqrt(0.5f);
  // The start rotation is about 74 degrees around the vertical axis and the pose's is 90. As the
  // two differ, keeping the first, taking the second and blending between them give results that
  // can be told apart.
  const TEQuaternion startRotation = {0.0f, 0.6f, 0.0f, 0.8f};
  const TEQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f}, poseRotation = {0.0f, h, 0.0f, h};
  struct Case {
    int32_t mode;
    TEQuaternion pose;
  } cases[] = {{0, identity}, {1, identity}, {3, identity}, {3, poseRotation}};
  int32_t row = 10;
  for (const Case& k : cases) {
    TCharacterE* c = Place(10, row);
    c->SetLayerTransform(TKZTransform{c->GetLayerTransform().position, startRotation});
    const TEVector3 to = At(18, row + 5);
    // Every case jumps from a row of its own, 8 nodes further on, while characters of earlier
    // cases stay where they are.
    row += 8;
    TCMoveRequest request = ToNode(18, 15, 2.0f);
    request.targetKind = kMoveTargetKindAttach;
    request.orientationMode = k.mode;
    const float pose[7] = {to.x, to.y, to.z, k.pose.x, k.pose.y, k.pose.z, k.pose.w};
    TERef mine;
    SetAttachTargetWorldPose(&request.attachTarget, pose, &mine);
    TCJumpAE* action = Make(c, request);
    Queue(c, action);
    Tick(c, 1);
    const TEVector3 from = action->takeOffPosition;
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    TEQuaternion along{};
    const float dx = to.x - from.x, dz = to.z - from.z, length = std::sqrt(dx * dx + dz * dz);
    ASSERT_TRUE(QuaternionFromForwardUp(&up, {dx / length, 0.0f, dz / length}, &along));
    for (int32_t step = 0; step < 4; ++step) {
      Tick(c, 150000);
      ASSERT_EQ(action->phase, TCJumpAE::kFlight) << k.mode << " step " << step;
      // Flight progress runs from 1 to 2, so this is the share of the flight already flown, from 0
      // to 1.
      const float t = action->progress - 1.0f;
      const float s = std::sin(t * 3.14159265f);
      const TKZTransform& at = c->GetLayerTransform();
      EXPECT_NEAR(at.position.x, from.x + dx * t, 1e-4f) << k.mode;
      // The height above the chord is 2s / (1 + s) times the arc height. It is 0 at both ends and
      // the full arc height in the middle, where s is 1. At a quarter of the way s is 0.7071,
      // which gives 0.828 of the height, more than a plain sine would.
      EXPECT_NEAR(at.position.y, from.y + (to.y - from.y) * t + 2.0f * s / (1.0f + s) * action->arcHeight, 1e-4f)
          << k.mode;
      EXPECT_NEAR(at.position.z, from.z + dz * t, 1e-4f) << k.mode;
      TEQuaternion want = startRotation;
      if (k.mode == 1) want = along;
      // An identity pose is recognised by w being 1 and is replaced by the direction of flight.
      // The blend always starts from the take-off rotation and uses the share flown, so rounding
      // does not build up from step to step.
      if (k.mode == 3) QuaternionSlerp(startRotation, k.pose.w == 1.0f ? along : k.pose, &want, t);
      EXPECT_NEAR(at.rotation.x, want.x, 1e-5f) << k.mode << " step " << step;
      EXPECT_NEAR(at.rotation.y, want.y, 1e-5f) << k.mode << " step " << step;
      EXPECT_NEAR(at.rotation.z, want.z, 1e-5f) << k.mode << " step " << step;
      EXPECT_NEAR(at.rotation.w, want.w, 1e-5f) << k.mode << " step " << step;
    }
  }
}

// A jump from the floor onto a wall plane raises 45 and back down 44, seen by
// the resource's event script through the world's script manager; a jump
// along the floor raises neither.
TEST_F(Jumping, FloorToWallAndBackRaiseTheirScriptEvents) {
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->SetPlacement(At(20, 10), {0.0f, 0.0f, 0.0f, 1.0f});
  plane->surfaceType = 1;  // a wall
  plane->SetNodeHeight(260, 260, 0.0f);
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  const TKZNode onWall = {260, 260, plane->layerId};
  TEVector3 wallPoint;
  ASSERT_GE(Nodes().GetNodePosition(onWall, &wallPoint), 0);

  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  std::vector<int32_t> raised;
  // The hook notes the event number of each script run. The script's own result has no bearing on
  // the test; the chunk has to exist so that there is something to run.
  world.Scripts()->onRun = [&](const std::string&) { raised.push_back(world.Scripts()->GetEvent()); };
  TCharacterE* c = Place(10, 10);
  c->flags |= TKZEntity::kFlagActive;
  // The whole node is replaced, layer included, since ToNode always names the terrain. The same
  // character makes all three jumps, each starting where the last one landed, and so the last one
  // leaves from the wall.
  auto jumpTo = [&](const TKZNode& node) {
    events.kinds.clear();
    TCMoveRequest request = ToNode(node.x, node.z, 0.5f);
    request.targetNode = node;
    Queue(c, Make(c, request));
    for (int32_t i = 0; i < 80 && events.kinds.empty(); ++i) Tick(c, 100000);
    EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
    EXPECT_EQ(c->GetNode(), node);
  };
  jumpTo({14, 10, kTerrain});
  EXPECT_TRUE(raised.empty()) << "floor to floor";
  jumpTo(onWall);
  EXPECT_EQ(raised, (std::vector<int32_t>{45}));
  jumpTo({16, 10, kTerrain});
  // The list is not cleared between jumps, so it holds the 45 from before and shows that this jump
  // added exactly one event.
  EXPECT_EQ(raised, (std::vector<int32_t>{45, 44}));
  // The hook refers to local variables of this test, while the world belongs to the fixture. It
  // must be gone before they are.
  world.Scripts()->onRun = nullptr;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

TEST_F(Jumping, TheFlightRefusesAnInterruptAndCompletes) {
  TCharacterE* c = Place(10, 10);
  TCJumpAE* action = Make(c, ToNode(24, 10, 1.0f));
  Queue(c, action);
  Tick(c, 1);
  // The interrupt is accepted into the queue, but the flight does not give way to it. The jump
  // stays the current action until it has reached its node.
  ASSERT_GE(c->QueueInterruptAction(), 0);
  Tick(c, 100000);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), action) << "still flying";
  for (int32_t i = 0; i < 40 && c->actionControl.GetCurrentAction() == action; ++i) Tick(c, 100000);
  EXPECT_EQ(c->GetNode(), (TKZNode{24, 10, kTerrain})) << "the flight completed";
}

}  // namespace

TEST_F(Jumping, ADeadBodySkipsTheLandingAndAGibbedOneTheCrouchAndTheFlight) {
  Animation(&jump->anticipateAnimation, "[SYSTEM]CROUCH\\1", 500000);
  struct Case {
    bool gibbed;
    bool inFlight;  // killed after the crouch
    int32_t phaseAfter;
  };
  const Case cases[] = {
      {true, false, TCJumpAE::kDone},          // crouch, flight and landing at once
      {true, true, TCJumpAE::kDone},           // flight and landing at once
      {false, true, TCJumpAE::kFlight},        // flies on; lands at once later
      {false, false, TCJumpAE::kAnticipation}, // crouches on
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "gibbed " << test.gibbed << " in flight " << test.inFlight);
    TCharacterE* c = Place(10, 10);
    TCMoveRequest request = ToNode(24, 10, 0.0f);  // flight rate 1 per second
    request.anticipate = 1;
    TCJumpAE* action = Make(c, request);
    Queue(c, action);
    Tick(c, 1);  // starts
    // The crouch takes 500000 of this, so the character is about a tenth of a second into its
    // one-second flight.
    if (test.inFlight) Tick(c, 600000);
    ASSERT_EQ(action->phase, test.inFlight ? TCJumpAE::kFlight : TCJumpAE::kAnticipation);
    // Death is set between two updates, and the short tick after it is far too brief to end a
    // crouch or a flight normally. A phase that changes there was skipped, not played out.
    c->dead = 1;
    if (test.gibbed) c->stateFlags |= TCharacterE::kStateGibbed;
    Tick(c, 1000);
    EXPECT_EQ(action->phase, test.phaseAfter);
    if (test.phaseAfter == TCJumpAE::kFlight) {
      // The flight ends in its own time; the landing then takes none.
      Tick(c, 1000000);
      EXPECT_EQ(action->phase, TCJumpAE::kDone);
    }
  }
}

TEST_F(Jumping, ATumblingBodySpinsByTheWorldClockAndItsListsFollowTheTrack) {
  Animation(&jump->tumbleAnimation, "[SYSTEM]TUMBLE\\1", 2000000);
  Animation(&jump->forwardAnimation, "[SYSTEM]FORWARD\\1", 1000000);
  TCharacterE* c = Place(10, 10);
  TCMoveRequest request = ToNode(24, 10, 0.0f);  // flight rate 1 per second
  request.tumble = 1;
  TCJumpAE* action = Make(c, request);
  action->animationKind = 1;
  Queue(c, action);
  // The argument is the world's absolute time: the spin notes 1000000 as its start.
  world.SimulateTick(1000000);
  Tick(c, 1);  // starts: no crouch, straight into the flight
  ASSERT_EQ(action->phase, TCJumpAE::kFlight);
  EXPECT_EQ(action->tumbleRotating, 1);
  EXPECT_EQ(action->tumbleStart, 1000000);
  TCMultimediaE& media = c->multimedia;
  for (TMultimediaR* list : {&jump->anticipateMultimedia, &jump->forwardMultimedia, &jump->tumbleMultimedia})
    media.Start(list, c, 0);

  // The world's own tick may run the character too: counts are taken around
  // the action's update alone.
  world.SimulateTick(1200000);
  const int32_t before = media.FindPlaying(&jump->forwardMultimedia)->progressCount;
  Tick(c, 100000);
  TEQuaternion spun;
  // The angle is the world time since the start, 1200000 - 1000000 = 0.2 seconds, times the
  // rotation speed. The character's own tick is only 0.1 seconds, so a spin driven by its clock
  // would show half the angle.
  QuaternionFromAxisAngle(&spun, TEVector3{1.0f, 0.0f, 0.0f}, 0.2f * jump->tumbleRotationSpeed);
  const TEQuaternion roll = c->GetMixer()->rootRotation;
  EXPECT_FLOAT_EQ(roll.x, spun.x);
  EXPECT_FLOAT_EQ(roll.w, spun.w);
  EXPECT_FALSE(media.IsPlaying(&jump->anticipateMultimedia));
  const TRETrackAM* track = action->GetPlayingActionTrack();
  ASSERT_NE(track, nullptr);
  // This local hides the fixture's kind. It is the playing list's record, and its numerator and
  // denominator are the current track's time and length, which keeps the list in step with the
  // animation.
  const auto* kind = media.FindPlaying(&jump->forwardMultimedia);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->progressCount, before + 1);
  EXPECT_EQ(kind->numerator, track->GetLocalTime());
  EXPECT_EQ(kind->denominator, track->GetDuration());
  EXPECT_EQ(media.FindPlaying(&jump->tumbleMultimedia)->progressCount, 0);  // alive: not driven

  // The tumble list advances only for a dead body, so its count goes from 0 to 1 with the next
  // update.
  c->dead = 1;
  Tick(c, 100000);
  EXPECT_EQ(media.FindPlaying(&jump->tumbleMultimedia)->progressCount, 1);
  for (int32_t i = 0; i < 20 && action->phase == TCJumpAE::kFlight; ++i) Tick(c, 100000);
  EXPECT_NE(action->phase, TCJumpAE::kFlight);
  // Leaving the flight ends the spin and sets the root rotation back to the identity; otherwise
  // the body would stay tilted at the last angle.
  EXPECT_EQ(action->tumbleRotating, 0);
  EXPECT_EQ(c->GetMixer()->rootRotation.w, 1.0f);
}
