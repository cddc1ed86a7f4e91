// The motion state: starting a move from parameters, heading moves, stopping,
// stepping along the track and the direction probe under root motion.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZWalkPlane.h"

using namespace locomotiontest;

namespace {

// Drives the motion state kept in `motion` together with the character's own `moveTrack`.
// BeginMoveMotion and MoveInDirection set the mode and speeds without moving anyone, then
// MoveAlongTrack or UpdateCharacterMotion does the stepping, and StopMoving clears the track and
// speed. Since the mode left by one call decides what the next one does, tests often write the
// mode by hand before a call. Cells are 0.5 m wide, so 20 nodes make 10 m.
class Motion : public LocomotionFixture {
 protected:
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    // An ASSERT macro cannot be used in a method that returns a value, so a bad node is reported
    // here and the test goes on.
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
};

}  // namespace

TEST_F(Motion, TheTargetSpeedComesFromTheKindThePreviousSlowDownAndTheFactor) {
  TCharacterE* c = Place(10, 10);
  kind.runSpeed = 4.0f;
  kind.walkSpeed = 2.0f;
  kind.turnSpeed = 6.0f;
  kind.moveAcceleration = 3.0f;
  TCMoveTrack track;
  TCMoveMotionParams params;
  // Kinds 2 and 7 both take the run speed; 1, 3 and 4 take the walk, sprint and step speeds. The
  // current speed is set to 1 before each start to show that a character already moving is not
  // lifted to the new target.
  struct Case {
    int32_t kind;
    float speed;
  } cases[] = {{2, 4.0f}, {7, 4.0f}, {1, 2.0f}, {3, kind.sprintSpeed}, {4, kind.stepSpeed}};
  for (const Case& k : cases) {
    params.moveKind = k.kind;
    c->motion.currentSpeed = 1.0f;
    EXPECT_EQ(BeginMoveMotion(track, c, params), 0);
    EXPECT_EQ(c->motion.targetSpeed, k.speed) << k.kind;
    EXPECT_EQ(c->motion.currentSpeed, 1.0f) << "speed start 1 raises only from standing";
    EXPECT_EQ(c->motion.mode, kMotionTrack);
  }
  EXPECT_EQ(c->motion.turnSpeed, 6.0f);
  EXPECT_EQ(c->motion.acceleration, 3.0f);

  params.moveKind = 2;
  // The slow-down flag works one movement late: BeginMoveMotion works out the speed with the flag
  // stored by the previous movement, and only then stores its own. This start therefore still gets
  // the full 4, and the next one is slowed although its own flag is 0.
  params.turnSlowDown = 1;
  BeginMoveMotion(track, c, params);
  EXPECT_EQ(c->motion.targetSpeed, 4.0f) << "this movement's flag is copied after the speed";
  params.turnSlowDown = 0;
  c->motion.speedFactor = 0.5f;
  c->motion.currentSpeed = 0.0f;
  BeginMoveMotion(track, c, params);
  // 4 x 0.75 x 0.5 = 1.5. The flag stored by this start is 0, so the start after it is back to 4 x
  // 0.5 = 2.
  EXPECT_EQ(c->motion.targetSpeed, 4.0f * 0.75f * 0.5f) << "the previous slow-down, then the factor";
  EXPECT_EQ(c->motion.currentSpeed, c->motion.targetSpeed) << "from standing the speed starts at the target";
  params.speedStart = 2;
  params.speedBoost = 1.0f;
  c->motion.currentSpeed = 0.5f;
  BeginMoveMotion(track, c, params);
  // With speed start 2 the current 0.5 is raised to the target 2 although the character is not
  // standing, and the boost of 1 goes on top, beyond the target.
  EXPECT_EQ(c->motion.currentSpeed, 2.0f + 1.0f) << "mode 2 raises always; the boost is added";
}

TEST_F(Motion, HeadingStopAndResetRules) {
  TCharacterE* c = Place(10, 10);
  // A direction without a horizontal part is refused before anything is written, so a caller that
  // gets -1 still has the earlier motion.
  EXPECT_EQ(MoveInDirection(TEVector3{0.0f, 5.0f, 0.0f}, c, 1.0f), -1);
  EXPECT_EQ(c->motion.mode, kMotionNone) << "untouched";
  // The height is dropped and the rest made unit length: (3, 4) has length 5, giving 0.6 and 0.8.
  // The last argument scales the turn speed of the kind.
  ASSERT_EQ(MoveInDirection(TEVector3{3.0f, 1.0f, 4.0f}, c, 0.5f), 0);
  EXPECT_EQ(c->motion.mode, kMotionHeading);
  EXPECT_FLOAT_EQ(c->motion.headingX, 0.6f);
  EXPECT_FLOAT_EQ(c->motion.headingZ, 0.8f);
  EXPECT_FLOAT_EQ(c->motion.turnSpeed, 0.5f * kind.turnSpeed);

  // A track given while heading turns the heading toward it.
  TCMoveTrack track;
  // Node (10, 14) lies straight along +z from (10, 10), so the heading has to become (0, 1). The
  // mode stays heading because the track has a point; an empty track switches to track mode
  // instead.
  const TEVector3 ahead = At(10, 14);
  track.AppendPoint(ahead, {10, 14, kTerrain}, 0);
  BeginMoveMotion(track, c, TCMoveMotionParams());
  EXPECT_EQ(c->motion.mode, kMotionHeading);
  EXPECT_NEAR(c->motion.headingZ, 1.0f, 1e-5f);

  // Blocked outlives the stop, so code that looks afterwards can still tell that the way was
  // barred. The track and the speed are cleared all the same.
  c->motion.mode = kMotionBlocked;
  c->motion.currentSpeed = 2.0f;
  StopMoving(c, false);
  EXPECT_EQ(c->motion.mode, kMotionBlocked) << "stopping in mode 4 keeps it";
  EXPECT_EQ(c->moveTrack.Count(), 0);
  EXPECT_EQ(c->motion.currentSpeed, 0.0f);
  // The modes other than blocked fall back to none, and the preserved value is wiped, so nothing
  // carries over into the next movement.
  for (const int32_t mode : {1, 2, 3, 5}) {
    c->motion.mode = mode;
    c->motion.preserved = 2.0f;
    StopMoving(c, true);
    EXPECT_EQ(c->motion.mode, kMotionNone) << mode;
    EXPECT_EQ(c->motion.preserved, 0.0f);
  }
  BeginActionMotion(c, 3.0f);
  EXPECT_EQ(c->motion.mode, kMotionAction);
  EXPECT_EQ(c->motion.currentSpeed, 3.0f);
}

TEST_F(Motion, StoppingWithReleaseActionMotionAndAnEmptyHeadingTrackLetGoOfTheActiveDeformation) {
  TCharacterE* c = Place(10, 10);
  TERef held;
  // The test keeps its own reference in `held`, so the weight can still be read after the
  // character has let go. Every call makes a new deformation with weight 0.5 and fills the values
  // with 1, so that clearing them shows.
  auto switchOn = [&] {
    held.Adopt(new TDeformation);
    held.As<TDeformation>()->weight = 0.5f;
    c->activeDeformation = held;
    for (float& value : c->activeDeformationValues) value = 1.0f;
  };
  // Letting go has three parts: the character's reference is dropped, the weight is turned
  // negative (0.5 to -0.5) to fade the deformation out, and the values return to 0.
  auto released = [&] {
    return !c->activeDeformation && held.As<TDeformation>()->weight == -0.5f &&
           c->activeDeformationValues[0] == 0.0f && c->activeDeformationValues[4] == 0.0f;
  };
  switchOn();
  c->motion.mode = kMotionTrack;
  StopMoving(c, false);
  EXPECT_EQ(c->activeDeformation.Get(), held.Get()) << "a stop without release keeps it";
  EXPECT_EQ(held.As<TDeformation>()->weight, 0.5f);
  // The mode is set again so that the second stop starts from the same state as the first and the
  // release argument is the one difference.
  c->motion.mode = kMotionTrack;
  StopMoving(c, true);
  EXPECT_TRUE(released()) << "faded out, let go, values cleared";

  switchOn();
  BeginActionMotion(c, 1.0f);
  EXPECT_TRUE(released()) << "an action's own motion";

  switchOn();
  // The heading has to come first: what is checked is that an empty track ends a heading, releases
  // the deformation and leaves track mode.
  ASSERT_EQ(MoveInDirection(TEVector3{1.0f, 0.0f, 0.0f}, c, 1.0f), 0);
  BeginMoveMotion(TCMoveTrack(), c, TCMoveMotionParams());
  EXPECT_TRUE(released()) << "heading with an empty track";
  EXPECT_EQ(c->motion.mode, kMotionTrack);
}

TEST_F(Motion, PassingTheLastPointLandsOnItAndABlockedPointStopsInModeFour) {
  // With radius 0 the character needs just its own cell, so the blocker placed later on (13, 10)
  // bars that node without touching the character on (12, 10).
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(10, 10);
  TCMoveTrack track;
  TEVector3 a = At(11, 10), b = At(12, 10);
  // The points are moved off their node centres but stay within the 0.25 m to the cell edge.
  // Landing on the point and landing on the centre of its node thus give different positions.
  a.x += 0.1f;
  b.x += 0.13f;
  b.z += 0.07f;
  track.AppendPoint(a, {11, 10, kTerrain}, 1);
  track.AppendPoint(b, {12, 10, kTerrain}, 0);
  BeginMoveMotion(track, c, TCMoveMotionParams());
  // The whole track is about 1.13 m long. One step may use up several points, and it ends exactly
  // on the last one instead of running past it.
  MoveAlongTrack(c, 10.0f, 0.0f, 0.2f);  // overshoots both points
  EXPECT_EQ(c->moveTrack.Count(), 0);
  EXPECT_EQ(c->GetNode(), (TKZNode{12, 10, kTerrain}));
  EXPECT_EQ(c->GetLayerTransform().position.x, b.x);
  EXPECT_EQ(c->GetLayerTransform().position.z, b.z);
  // The free-cell check during the move must not leave marks behind, or the next mover would find
  // cells barred for no reason.
  EXPECT_EQ(footprints.touched.GetCount(), 0);

  Place<Blocker>(13, 10);
  const TEVector3 before = c->GetLayerTransform().position;
  track.SetCount(0);
  track.AppendPoint(At(13, 10), {13, 10, kTerrain}, 0);
  BeginMoveMotion(track, c, TCMoveMotionParams());
  // The blocked node is found before the character enters it: node and position stay as they were,
  // and the rest of the track is dropped.
  MoveAlongTrack(c, 10.0f, 0.0f, 0.1f);
  EXPECT_EQ(c->motion.mode, kMotionBlocked);
  EXPECT_EQ(c->moveTrack.Count(), 0);
  EXPECT_EQ(c->GetNode(), (TKZNode{12, 10, kTerrain}));
  EXPECT_EQ(c->GetLayerTransform().position.x, before.x);
}

// The far-speed rule over a track whose last point lies 10 m ahead: the
// multiplier's share grows from the start distance over the range; a range
// of 0 switches at the start, and a range or multiplier that is not finite
// leaves the speed as it is, never NaN.
TEST_F(Motion, TheFarSpeedMultiplierScalesTheSpeedByTheDistanceToTheLastPoint) {
  const float inf = __builtin_huge_valf(), nan = std::nanf("");
  // The last point is 10 m away, so the share is (10 - start) / range held to 0..1, and the speed
  // is 2 x (1 + share x (multiplier - 1)). Start 8 over 4 gives a share of 0.5, so a multiplier of
  // 2 makes 3 and one of 0.5 makes 1.5. Start 4 gives 1.5, held to 1, so the speed is 4. With
  // range 0 the distance must exceed the start: 10 from 10 still gives 2. A range of -1 acts like
  // 0.
  struct Case {
    float multiplier, start, range;
    // With 0 here the multiplier is ignored, as the fifth case shows.
    uint8_t modifiers;
    float speed;
  } cases[] = {
      {2.0f, 4.0f, 4.0f, 1, 4.0f},  {2.0f, 8.0f, 4.0f, 1, 3.0f},  {2.0f, 12.0f, 4.0f, 1, 2.0f},
      {0.5f, 8.0f, 4.0f, 1, 1.5f},  {2.0f, 4.0f, 4.0f, 0, 2.0f},  {2.0f, 8.0f, 0.0f, 1, 4.0f},
      {2.0f, 12.0f, 0.0f, 1, 2.0f}, {2.0f, 10.0f, 0.0f, 1, 2.0f}, {2.0f, 8.0f, -1.0f, 1, 4.0f},
      {2.0f, 8.0f, inf, 1, 2.0f},
      {2.0f, 8.0f, nan, 1, 2.0f},   {nan, 8.0f, 4.0f, 1, 2.0f},   {inf, 8.0f, 4.0f, 1, 2.0f},
  };
  TCharacterE* c = Place(10, 10);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.multiplier << " from " << k.start << " over " << k.range << " modifiers "
                                      << int{k.modifiers});
    // The update in the previous case moved the character, so it goes back to the start. Otherwise
    // the distance would no longer be the 10 m that the expected speeds rest on.
    MoveTo(c, 10, 10);
    c->motion.currentSpeed = 0.0f;
    TCMoveTrack track;
    track.AppendPoint(At(30, 10), {30, 10, kTerrain}, 0);
    TCMoveMotionParams params;
    params.speed = 2.0f;
    params.acceleration = 0.0f;  // reaches the speed it heads for at once
    params.farSpeedMultiplier = k.multiplier;
    params.farDistanceStart = k.start;
    params.farDistanceRange = k.range;
    params.speedModifiers = k.modifiers;
    ASSERT_EQ(BeginMoveMotion(track, c, params), 0);
    ASSERT_NEAR(std::hypot(At(30, 10).x - c->GetLayerTransform().position.x,
                           At(30, 10).z - c->GetLayerTransform().position.z),
                10.0f, 1e-4f);
    UpdateCharacterMotion(c, 100000);
    EXPECT_NEAR(c->motion.currentSpeed, k.speed, 1e-4f);
    // Because the stored target stays unscaled, the factor can be worked out afresh from the
    // remaining distance at each update and does not build up.
    EXPECT_EQ(c->motion.targetSpeed, 2.0f) << "the rule scales what the motion heads for, not the stored target";
  }
}

TEST_F(Motion, TheProbeWalksUntilBlockedAndFailsOnlyOnABlockedStart) {
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(20, 20);
  TCDirectionProbe probe;
  probe.node = {20, 20, kTerrain};
  probe.position = At(20, 20);
  probe.directionX = 1.0f;
  // 2 m are four cells of 0.5 m, so a free walk from node 20 ends on node 24.
  probe.distance = 2.0f;
  TCMoveProbeResult result;
  ASSERT_EQ(ProbeDirectionMove(c, probe, &result), 0);
  EXPECT_FLOAT_EQ(result.distance, 2.0f);
  EXPECT_FLOAT_EQ(result.position.x, probe.position.x + 2.0f);
  EXPECT_EQ(result.node, (TKZNode{24, 20, kTerrain}));

  Wall(23, 20);
  // Wall writes the cell directly, so the links between cells are rebuilt before the next probe
  // relies on them.
  MoveSystem().RebuildAllConnections();
  ASSERT_EQ(ProbeDirectionMove(c, probe, &result), 0);
  EXPECT_EQ(result.node, (TKZNode{22, 20, kTerrain}));
  // Node 22 begins at x = 22 x 0.5 = 11. The result is the point of entry into that cell, not its
  // centre or its far edge at 11.5, so the distance falls short of the wall by one cell.
  EXPECT_NEAR(result.distance, 11.0f - probe.position.x, 1e-4f) << "up to where it entered the last free cell";
  EXPECT_FLOAT_EQ(result.position.x, 11.0f);

  Wall(21, 20);
  MoveSystem().RebuildAllConnections();
  // This still returns 0: a caller sees from the distance of 0, not from the return value, that no
  // step was possible.
  ASSERT_EQ(ProbeDirectionMove(c, probe, &result), 0);
  EXPECT_EQ(result.node, probe.node) << "a blocked first step reports the start";
  EXPECT_EQ(result.position.x, probe.position.x);
  EXPECT_EQ(result.distance, 0.0f);

  // The walls stand on the +x side, so the probe is turned the other way. However long the
  // request, the distance reported stays within kMaxMoveVector.
  probe.distance = 500.0f;
  probe.directionX = -1.0f;
  ASSERT_EQ(ProbeDirectionMove(c, probe, &result), 0);
  EXPECT_LE(result.distance, kMaxMoveVector);

  // Node 21 is now a wall. A start that the character cannot occupy is the one failure here,
  // unlike a way that is blocked further on.
  probe.node = {21, 20, kTerrain};
  EXPECT_EQ(ProbeDirectionMove(c, probe, &result), -1) << "the start cannot be occupied";
  EXPECT_EQ(footprints.touched.GetCount(), 0);
}

TEST_F(Motion, RootMotionWithoutHorizontalPartNeverProbes) {
  TCharacterE* c = Place(20, 20);
  TEVector3 outside = c->GetLayerTransform().position;
  outside.x += 0.3f;  // beyond the node's cell: a probe would start from the clamped position
  c->SetLayerPosition(outside);
  // A purely vertical motion is added as it is. The unchanged x shows that no probe ran, since a
  // probe would have pulled the position back into the cell.
  c->mixer.motionTranslation = {0.0f, 0.5f, 0.0f};
  ApplyRootMotion(c);
  EXPECT_EQ(c->GetLayerTransform().position.x, outside.x);
  EXPECT_FLOAT_EQ(c->GetLayerTransform().position.y, outside.y + 0.5f);

  c->mixer.motionTranslation = {0.0f, 0.0f, 1.0f};
  // Only z is compared from here on, because a motion with a horizontal part does probe and may
  // shift x. One metre along z is two cells, so node 20 becomes 22.
  const float z = c->GetLayerTransform().position.z;
  ApplyRootMotion(c);
  EXPECT_NEAR(c->GetLayerTransform().position.z, z + 1.0f, 1e-4f);
  EXPECT_EQ(c->GetNode().z, 22);

  c->mixer.motionTranslation = {0.0f, 0.0f, 0.0f};
  c->mixer.motionRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  const TKZTransform still = c->GetLayerTransform();
  ApplyRootMotion(c);
  EXPECT_EQ(c->GetLayerTransform().position.z, still.position.z) << "identity: nothing";
}

// The exact comparison matters because a shortcut that skips the matrix must agree with it in odd
// cases too. The list holds signed zeros, a rotation that is not unit length, and 3e19, whose
// square of about 9e38 exceeds the largest float (about 3.4e38) and overflows to infinity.
TEST_F(Motion, TheFacingFromARotationMatchesTheRotationMatrixBitForBit) {
  // The facing is the rotation matrix's image of +z, flattened: the same
  // bits whichever way it is worked out, signed zeros and huge components
  // included.
  TCharacterE* c = Place(20, 20);
  const float h = std::sqrt(0.5f);
  const TEQuaternion rotations[] = {
      {0.0f, 0.0f, 0.0f, 1.0f},   {0.0f, 1.0f, 0.0f, 0.0f},  {-0.0f, 0.0f, 1.0f, -0.0f},
      {0.0f, h, 0.0f, h},         {0.1f, 0.7f, -0.2f, 0.67f}, {-0.0f, -0.6f, -0.0f, 0.8f},
      {3e19f, 1.0f, 0.0f, 1.0f},  {0.0f, 2.0f, 0.0f, 1.0f},
  };
  for (const TEQuaternion& q : rotations) {
    TEMatrix4x4 m;
    MatrixFromQuaternion(&m, q);
    TEVector3 f;
    TransformVector3(m, TEVector3{0.0f, 0.0f, 1.0f}, &f);
    const float length = std::sqrt(f.x * f.x + f.z * f.z);
    // A facing without horizontal length falls back to (0, 1), which also avoids dividing by zero.
    const float x = length > 0.0f ? f.x / length : 0.0f;
    const float z = length > 0.0f ? f.z / length : 1.0f;
    UpdateFacingFromRotation(q, c);
    // The sign is compared separately because 0 and -0 are equal under ==. NaN is not even equal
    // to itself, hence the isnan pairs below.
    EXPECT_EQ(std::signbit(c->motion.facingX), std::signbit(x)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    EXPECT_TRUE(c->motion.facingX == x || (std::isnan(x) && std::isnan(c->motion.facingX))) << q.y;
    EXPECT_TRUE(c->motion.facingZ == z || (std::isnan(z) && std::isnan(c->motion.facingZ))) << q.y;
  }
}

TEST_F(Motion, TheFacingFollowsEveryTransformMoveEvenWhenTheRotationStays) {
  // The facing is worked out again only when the rotation (or the walk plane
  // under it) changes: each case moves the character and compares with the
  // facing of a full working-out.
  TCharacterE* c = Place(20, 20);
  // The second character serves purely as a yardstick: its facing is worked out in full for each
  // case and compared with what SetLayerTransform left on the first.
  TCharacterE* reference = Place(30, 30);
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  const float h = std::sqrt(0.5f);
  const TEQuaternion turned = {0.0f, 0.6f, 0.0f, 0.8f};
  const TEQuaternion quarter = {0.0f, h, 0.0f, h};
  const TEVector3 from = c->GetLayerTransform().position;
  struct Case {
    const char* what;
    TEQuaternion rotation;
    void (*before)(TCharacterE*, TKZDynamicWalkPlane*);
  };
  // The order matters, because each case starts from the state the one before it left. The third
  // keeps the first two rotation values of the second, so a check that looked at those alone would
  // miss the turn. Where the rotation repeats, what was changed behind its back has to trigger the
  // new working-out: a written facing, a reset state, another layer or a turned plane.
  const Case cases[] = {
      {"first turn", turned, nullptr},
      {"moved only", turned, nullptr},
      {"turned in its last two values only", {0.0f, 0.6f, 0.8f, 0.0f}, nullptr},
      {"turned by the sign of its last value", {0.0f, 0.6f, 0.0f, -0.8f}, nullptr},
      {"facing written elsewhere", turned, [](TCharacterE* ch, TKZDynamicWalkPlane*) { ch->motion.facingX = 9.0f; }},
      {"world facing written elsewhere", turned,
       [](TCharacterE* ch, TKZDynamicWalkPlane*) { ch->motion.worldFacing = {0.0f, 0.0f, -1.0f}; }},
      {"motion state reset", turned, [](TCharacterE* ch, TKZDynamicWalkPlane*) { ch->motion = TCMotionState{}; }},
      {"turned again", quarter, nullptr},
      {"onto a walk plane", quarter, [](TCharacterE* ch, TKZDynamicWalkPlane* p) { ch->nodeLayer = p->layerId; }},
      {"the walk plane turned under it", quarter,
       [](TCharacterE*, TKZDynamicWalkPlane* p) {
         // The root is worked out again here because a lambda that captures nothing, as the plain
         // function pointer requires, cannot use the local `h`.
         p->SetPlacement({0.0f, 0.0f, 0.0f}, TEQuaternion{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)});
       }},
      {"back on the ground", quarter, [](TCharacterE* ch, TKZDynamicWalkPlane*) { ch->nodeLayer = kTerrain; }},
  };
  float step = 0.0f;
  for (const Case& k : cases) {
    if (k.before) k.before(c, plane);
    // The position changes in every case, so each call is a real move even when the rotation is
    // the same as before.
    step += 0.25f;
    ASSERT_EQ(c->SetLayerTransform(TKZTransform{{from.x + step, from.y, from.z}, k.rotation}), 0) << k.what;
    // A fresh motion state leaves nothing stored that could be reused, and the copied layer puts
    // the reference on the same walk plane, since the world facing depends on that plane.
    reference->motion = TCMotionState{};
    reference->nodeLayer = c->nodeLayer;
    UpdateFacingFromRotation(k.rotation, reference);
    const TCMotionState& full = reference->motion;
    EXPECT_EQ(c->motion.facingX, full.facingX) << k.what;
    EXPECT_EQ(c->motion.facingZ, full.facingZ) << k.what;
    EXPECT_EQ(c->motion.worldFacing.x, full.worldFacing.x) << k.what;
    EXPECT_EQ(c->motion.worldFacing.y, full.worldFacing.y) << k.what;
    EXPECT_EQ(c->motion.worldFacing.z, full.worldFacing.z) << k.what;
  }
  // The last case has already put the first character back on the terrain. The reference follows,
  // so that neither still names the plane's layer when it is removed.
  reference->nodeLayer = kTerrain;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

TEST_F(Motion, FacingFromTheRotationAndTowardAWorldDirection) {
  TCharacterE* c = Place(20, 20);
  float x = 0.0f, z = 0.0f;
  // The height of 7 plays no part: (3, 4) over its length 5 gives 0.6 and 0.8.
  FaceWorldDirection(c, TEVector3{3.0f, 7.0f, 4.0f});
  ASSERT_EQ(GetWorldFacing2D(c, &x, &z), 0);
  EXPECT_NEAR(x, 0.6f, 1e-5f);
  EXPECT_NEAR(z, 0.8f, 1e-5f);
  FaceWorldDirection(c, TEVector3{0.0f, 1.0f, 0.0f});
  ASSERT_EQ(GetWorldFacing2D(c, &x, &z), 0);
  EXPECT_NEAR(x, 0.6f, 1e-5f) << "no horizontal part: unchanged";
  // Pitched straight down: no horizontal part, the facing is (0, 0, 1).
  const float h = std::sqrt(0.5f);
  UpdateFacingFromRotation(TEQuaternion{h, 0.0f, 0.0f, h}, c);
  EXPECT_EQ(c->motion.facingX, 0.0f);
  EXPECT_EQ(c->motion.facingZ, 1.0f);
  // A facing only 0.005 long is refused, but the outputs are still written: x reads 1 here, no
  // longer the 0.6 of the previous call. Callers must go by the return value.
  c->motion.worldFacing = {0.005f, 0.0f, 0.0f};
  EXPECT_EQ(GetWorldFacing2D(c, &x, &z), -1) << "too short";
  EXPECT_EQ(x, 1.0f);
}

// The walk cycle plays while the character moves, along a track or on a
// heading, and fades once it stands; a turn played through its own
// animation keeps the mixer.
TEST_F(Motion, MovingPlaysTheWalkCycleAndStandingFadesIt) {
  kind.moveNodeRadius = 0;
  kind.runSpeed = kind.walkSpeed = 2.0f;
  // The high acceleration gives the character real speed within the first update, so the walk
  // cycle has something to show.
  kind.moveAcceleration = 100.0f;
  TCharacterE* c = Place(10, 10);
  TCMoveTrack track;
  track.AppendPoint(At(16, 10), {16, 10, kTerrain}, 0);
  ASSERT_EQ(BeginMoveMotion(track, c, TCMoveMotionParams()), 0);
  ASSERT_EQ(c->motion.mode, kMotionTrack);
  // Starting a motion does not touch the mixer; the first update that moves the character switches
  // it to moving.
  EXPECT_EQ(c->mixer.motionState, TCharacterMixer::kIdle) << "nothing moved yet";
  UpdateCharacterMotion(c, 33333);
  EXPECT_EQ(c->mixer.motionState, TCharacterMixer::kMoving) << "walking the track";

  // Standing, whether at rest or blocked, ends moving and skidding, but an animation that
  // overrides the motion is left to run. In action mode the update leaves the mixer as it was.
  struct Case {
    int32_t mode;
    int32_t mixerBefore;
    int32_t mixerAfter;
  } cases[] = {
      {kMotionNone, TCharacterMixer::kMoving, TCharacterMixer::kIdle},
      {kMotionBlocked, TCharacterMixer::kMoving, TCharacterMixer::kIdle},
      {kMotionBlocked, TCharacterMixer::kSkidding, TCharacterMixer::kIdle},
      {kMotionNone, TCharacterMixer::kMotionOverride, TCharacterMixer::kMotionOverride},
      {kMotionAction, TCharacterMixer::kMoving, TCharacterMixer::kMoving},
  };
  for (const Case& k : cases) {
    c->motion.mode = k.mode;
    // A slope other than 0 is set beforehand so that the check below can tell whether standing
    // cleared it.
    c->motion.slope = 0.5f;
    c->mixer.motionState = k.mixerBefore;
    UpdateCharacterMotion(c, 33333);
    EXPECT_EQ(c->mixer.motionState, k.mixerAfter) << k.mode << " " << k.mixerBefore;
    if (k.mode == kMotionNone || k.mode == kMotionBlocked) {
      EXPECT_EQ(c->motion.slope, 0.0f) << k.mode;
    }
  }

  c->mixer.motionState = TCharacterMixer::kIdle;
  c->motion.mode = kMotionNone;
  ASSERT_EQ(MoveInDirection(TEVector3{1.0f, 0.0f, 0.0f}, c, 1.0f), 0);
  // The factor is kept so that the same heading can be tried first without speed and then with it:
  // the cycle follows actual movement, not the mode alone.
  const float factor = c->motion.headingSpeedFactor;
  c->motion.headingSpeedFactor = 0.0f;
  UpdateCharacterMotion(c, 33333);
  EXPECT_EQ(c->mixer.motionState, TCharacterMixer::kIdle) << "a heading at no speed walks nowhere";
  c->motion.headingSpeedFactor = factor;
  UpdateCharacterMotion(c, 33333);
  EXPECT_EQ(c->mixer.motionState, TCharacterMixer::kMoving) << "on a heading";
  c->mixer.motionState = TCharacterMixer::kMotionOverride;
  UpdateCharacterMotion(c, 33333);
  EXPECT_EQ(c->mixer.motionState, TCharacterMixer::kMotionOverride) << "a turn animation keeps the track";
}
