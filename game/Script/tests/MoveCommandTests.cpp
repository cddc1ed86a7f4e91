// The move, patrol and rally commands as a level script calls them: the
// scripted move request each character receives, group movers, the rally
// point search with its radius, and the patrol's start on a closed loop.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "game/Behaviors/Creatures/StaggerAndTeleportBehaviors.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/Perception.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Transportables.h"
#include "game/Script/MoveCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Entity/KZEntityResource.h"
#include "testsupport/DebugCapture.h"

namespace move_command_tests {

// Covers the move commands from the inside out: two tables call the request builder and the launch
// velocity directly, then a fixture with the characters A and B, the group BAND holding both, and
// the target FLAG runs the commands as script text. Most tests read the scripted move, behaviour
// or perception that a command left on its character or in the world, while the teleport tests
// also read transforms. What a test leaves running it mostly frees itself, and TearDown frees
// remaining scripted moves, group membership and waypoint links before the base fixture runs.
TEST(BuildScriptMoveRequest, MapsTypesModesAndArrival) {
  // Types 1 to 5 become the kinds 1, 3, 4, 5 and 7, and any other type becomes 2. Modes 1 and 2
  // pass through and others give 0. The arrival distance is at least 0.5, which is also the answer
  // for NaN, and 1e300 is cut to 3.0e38 so that it fits a float.
  const struct {
    int32_t type, mode;
    double arrival;
    int32_t kind, behaviour;
    float distance;
  } cases[] = {{1, 1, 3.0, 1, 1, 3.0f},  {2, 2, 0.0, 3, 2, 0.5f}, {3, 3, 0.2, 4, 0, 0.5f}, {4, -1, 1.0, 5, 0, 1.0f},
               {5, 0, 0.0 / 0.0, 7, 0, 0.5f}, {0, 0, 0.0, 2, 0, 0.5f}, {6, 0, 0.0, 2, 0, 0.5f}, {-1, 0, 1e300, 2, 0, 3.0e38f}};
  for (const auto& c : cases) {
    TCScriptedMoveRequest r;
    // The three booleans true, false, true must land in flags 0, 1 and 2 in that order.
    BuildScriptMoveRequest(nullptr, c.type, c.mode, c.arrival, true, false, true, &r);
    EXPECT_EQ(c.kind, r.movementKind) << c.type;
    EXPECT_EQ(c.behaviour, r.fourthParameter) << c.mode;
    EXPECT_FLOAT_EQ(c.distance, r.firstParameter) << c.arrival;
    EXPECT_EQ(500000, r.secondParameter);
    EXPECT_EQ(5, r.thirdParameter);
    EXPECT_EQ(1, r.flags[0]);
    EXPECT_EQ(0, r.flags[1]);
    EXPECT_EQ(1, r.flags[2]);
  }
}

TEST(PlummetVelocity, AngleZeroIsHorizontalAndBeyondAQuarterTurnVertical) {
  // The points lie 3 apart in x and 4 in z, so the level direction is (0.6, 0.8). The 5 units of
  // height between them play no part.
  const TEVector3 from = {1.0f, 5.0f, 1.0f}, to = {4.0f, 0.0f, 5.0f};
  // Speed 10 at angle 0 gives 6 and 8. At 0.5235988, 30 degrees, these shrink by the cosine to
  // 5.196 and 6.928, and the sine gives 5 upwards. Angles of 2 and -2 are held at a quarter turn
  // up or down, and the row with speed -10 shows that only the size of the speed counts.
  const struct {
    float speed, angle;
    TEVector3 v;
  } cases[] = {{10.0f, 0.0f, {6.0f, 0.0f, 8.0f}},
               {-10.0f, 2.0f, {0.0f, 10.0f, 0.0f}},
               {10.0f, -2.0f, {0.0f, -10.0f, 0.0f}},
               {10.0f, 0.5235988f, {5.196152f, 5.0f, 6.928203f}},
               {10.0f, std::numeric_limits<float>::quiet_NaN(), {0.0f, 0.0f, 0.0f}}};
  for (const auto& c : cases) {
    const TEVector3 v = PlummetVelocity(from, to, c.speed, c.angle);
    EXPECT_NEAR(c.v.x, v.x, 1e-4f) << c.angle;
    EXPECT_NEAR(c.v.y, v.y, 1e-4f) << c.angle;
    EXPECT_NEAR(c.v.z, v.z, 1e-4f) << c.angle;
  }
  // Straight above the start there is no level direction to scale, and the result must be 0 rather
  // than a division by a zero length.
  const TEVector3 same = PlummetVelocity(from, {1.0f, 9.0f, 1.0f}, 3.0f, 0.0f);
  EXPECT_EQ(0.0f, same.x);
  EXPECT_EQ(0.0f, same.z);
}

class MoveCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    // A stands at the origin, B one unit along x and FLAG ten units along x; the distances and
    // velocities below rest on these places.
    a = Make<TCharacterE>("A", 0, 0);
    b = Make<TCharacterE>("B", 1, 0);
    group = Make<TGroupE>("BAND", 0, 0);
    group->id = 50;
    group->AddMember(a);
    group->AddMember(b);
    flag = Make<TLocalEntity>("FLAG", 10, 0);
  }
  void TearDown() override {
    // A remaining scripted move holds its target, so it is freed while that target still exists.
    for (TCharacterE* c : {a, b})
      if (c->scriptedMove) c->FreeScriptedMove();
    group->RemoveMember(a);
    group->RemoveMember(b);
    // Waypoints can link in a ring and so keep one another alive; releasing the links breaks it.
    // The list also holds entities of other kinds, hence the class check before nextWaypoints is
    // touched.
    for (TERef& r : held)
      if (auto* w = r.As<TWaypointMarkerOE>(); w && w->IsKindOf(TWaypointMarkerOE::kClassId))
        for (auto& link : w->nextWaypoints) link.target.ReleaseRef();
    ScriptCommandTest::TearDown();
  }
  // Gives null when there is no scripted move, so a test can check for "not moved" and for the
  // target in the same way.
  static TKZEntity* TargetOf(TCharacterE* c) { return c->scriptedMove ? c->scriptedMove->target.As<TKZEntity>() : nullptr; }

  TCharacterE* a = nullptr;
  TCharacterE* b = nullptr;
  TGroupE* group = nullptr;
  TLocalEntity* flag = nullptr;
};

TEST_F(MoveCommandTest, EitherNameMovesACharacterOrEveryMember) {
  // The unknown type 6 becomes kind 2, mode 3 becomes 0, and the arrival 0 is raised to 0.5.
  Run("MoveGroupToTarget('A', 'FLAG', 6, 3, 0, 0, 1)");
  EXPECT_EQ(flag, TargetOf(a));
  EXPECT_EQ(nullptr, TargetOf(b));
  EXPECT_EQ(2, a->scriptedMove->movementKind);
  EXPECT_EQ(0, a->scriptedMove->fourthParameter);
  EXPECT_FLOAT_EQ(0.5f, a->scriptedMove->firstParameter);
  EXPECT_EQ(1, a->scriptedMove->flags[0]);  // face: the number 0 is true
  EXPECT_EQ(0, a->scriptedMove->flags[2]);  // exact: only the boolean true
  // Freed so that the next command's request cannot be mistaken for this one.
  a->FreeScriptedMove();
  Run("MoveCharacterToTarget('BAND', 'FLAG', 1, 1, 4, false, true)");
  for (TCharacterE* c : {a, b}) {
    ASSERT_EQ(flag, TargetOf(c));
    EXPECT_EQ(1, c->scriptedMove->movementKind);
    EXPECT_EQ(0, c->scriptedMove->flags[0]);
    EXPECT_EQ(0, c->scriptedMove->flags[1]);
    EXPECT_EQ(1, c->scriptedMove->flags[2]);
  }
  a->FreeScriptedMove();
  b->FreeScriptedMove();
  // FLAG is neither a character nor a group, and NOWHERE does not exist: neither call may start a
  // move.
  Run("MoveCharacterToTarget('FLAG', 'FLAG') MoveCharacterToTarget('A', 'NOWHERE')");
  EXPECT_EQ(nullptr, TargetOf(a));
}

TEST_F(MoveCommandTest, PlummetTowardsMakesTheCharacterFallWithTheLaunchVelocity) {
  // FLAG lies straight along x from A, so speed 4 at angle 0 gives a velocity of 4 in x and 0 in
  // y.
  Run("MakeCharacterPlummetTowards('A', 'FLAG', 4, 0)");
  EXPECT_TRUE(a->stateFlags & TCharacterE::kStateFalling);
  auto* fall = static_cast<TFallB*>(a->behaviorManager.FindLastBehavior(TFallB::kClassId));
  ASSERT_NE(fall, nullptr) << "the fall behaviour, not a posture action";
  EXPECT_FLOAT_EQ(fall->velocity.x, 4.0f);
  EXPECT_FLOAT_EQ(fall->velocity.y, 0.0f);
  // Without a target there is no direction, so B must not start to fall.
  Run("MakeCharacterPlummetTowards('B', 'NOWHERE', 4, 0)");
  EXPECT_FALSE(b->stateFlags & TCharacterE::kStateFalling);
  a->behaviorManager.Clear();
  a->behaviorManager.character = a;
}

TEST_F(MoveCommandTest, RallyPointsByNameWithinTheRadius) {
  TERef kindRef;
  kindRef.Adopt(new TRallyPointMarkerOR);
  auto* kind = kindRef.As<TRallyPointMarkerOR>();
  kind->SetName("Camp");
  // From A the three points are 100, 30 and 5 units away. The closest is disabled below and must
  // never be chosen, however near it is.
  TRallyPointMarkerOE* far = Make<TRallyPointMarkerOE>(nullptr, 100, 0);
  TRallyPointMarkerOE* near = Make<TRallyPointMarkerOE>(nullptr, 0, 30);
  TRallyPointMarkerOE* off = Make<TRallyPointMarkerOE>(nullptr, 0, 5);
  for (TRallyPointMarkerOE* p : {far, near, off}) {
    p->resource = kind;
    p->enabled = p != off;
    world.rallyPoints.Add(p);
  }
  // A negative radius finds nothing, even with a point in place.
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1, true, false, -5)");
  EXPECT_EQ(nullptr, TargetOf(a));
  // The kind's name must match exactly, case included, unlike the entity aliases.
  Run("MoveCharacterToNearestRallyPoint('A', 'camp', 1, 0, 1)");
  EXPECT_EQ(nullptr, TargetOf(a));
  // With the near point off, only the one at 100 is left, which tells the default reach from the
  // given radius of 101.
  near->enabled = 0;
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1)");
  EXPECT_EQ(nullptr, TargetOf(a));  // 100 m away: out of the default reach
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1, true, false, 101)");
  EXPECT_EQ(far, TargetOf(a));
  // Both points are enabled again, and the nearer one wins under the default reach, which
  // therefore covers 30.
  near->enabled = 1;
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1)");
  EXPECT_EQ(near, TargetOf(a));
  for (TRallyPointMarkerOE* p : {far, near, off}) {
    // The world's list and the points' resource are cleared before the local resource reference
    // ends.
    world.rallyPoints.Remove(p);
    p->resource = nullptr;
  }
}

TEST_F(MoveCommandTest, PatrolStartsNearestOnAClosedLoopAndLeavesNoMarks) {
  // A loop W1 -> W2 -> W3 -> W4 -> W1 around the character at the origin.
  TWaypointMarkerOE* w[4] = {Make<TWaypointMarkerOE>("W1", 20, 20), Make<TWaypointMarkerOE>("W2", 3, 0),
                             Make<TWaypointMarkerOE>("W3", 4, 0), Make<TWaypointMarkerOE>("W4", 30, 30)};
  for (int i = 0; i < 4; ++i) {
    w[i]->flags |= TKZEntity::kFlagActive | TKZEntity::kFlagOwned;
    // The remainder closes the ring: the fourth marker links back to the first.
    w[i]->nextWaypoints[0].target = w[(i + 1) % 4];
  }
  // W2 is nearest and leads to W3, the second nearest: the patrol starts at W3.
  Run("PatrolGroupToTarget('A', 'W1', 1, 0, 1, true, true)");
  EXPECT_EQ(w[2], TargetOf(a));
  EXPECT_EQ(1, a->scriptedMove->flags[1]);
  // The search marks the waypoints it visits to get out of the loop, and the marks must be gone
  // afterwards, or they could upset the next search.
  for (TWaypointMarkerOE* m : w) EXPECT_EQ(nullptr, m->visitMark);
  // With the last argument false, the patrol starts at the named marker, however far it is from
  // the character.
  Run("PatrolCharacterToTarget('A', 'W1', 1, 0, 1, true, false)");
  EXPECT_EQ(w[0], TargetOf(a));
  for (TWaypointMarkerOE* m : w) m->flags &= ~TKZEntity::kFlagOwned;
}

TEST_F(MoveCommandTest, ForcedTargetsWarnOnMinionsAndStillSet) {
  auto* minion = Make<TMinionE>("IMP");
  testsupport::DebugCapture capture;
  // One script sets a target on a plain character, one on a minion, and a home, so a warning for
  // anything but the minion would raise the count above 1.
  Run("SetForcedTarget('A', 'FLAG') SetForcedTarget('IMP', 'FLAG') SetCharacterHome('B', 'FLAG')");
  EXPECT_EQ(flag, a->forcedTarget.entity.Get());
  EXPECT_EQ(flag, minion->forcedTarget.entity.Get());
  EXPECT_EQ(flag, b->homeLocation.entity.Get());
  int32_t warnings = 0;
  for (const std::string& m : capture.Messages())
    if (m.find("SetForcedTarget used on minion IMP, watch out") != std::string::npos) ++warnings;
  EXPECT_EQ(1, warnings);
  Run("ClearForcedTarget('A') ClearForcedTarget('IMP')");
  EXPECT_EQ(nullptr, a->forcedTarget.entity.Get());
  EXPECT_EQ(nullptr, minion->forcedTarget.entity.Get());
  // No script here clears the home, so its hold on FLAG is dropped by hand.
  ClearMoveTarget(&b->homeLocation);
}

// The entity's own look-at takes kind, duration, weight (its reach) and
// point, kind 0 or RemoveLookAt withdraw it; without an alias the look-at
// is a free perception at the point, kind 0 included, that lasts its
// duration. Durations saturate and NaN gives 0.
// A placed entity that posts to the test world's perceptions (the world's
// entity manager opens only with the simulation).
struct LookAtTarget : TLocalEntity {
  // Makes the entity post to the manager the test has set, so that the list inspected below is the
  // one the command fills.
  TPerceptionManager* GetPerceptionManager() override { return perceptions; }
  TPerceptionManager* perceptions = nullptr;
};

TEST_F(MoveCommandTest, LookAtOfAnEntityOrAFreePoint) {
  auto* tower = Make<LookAtTarget>("TOWER");
  tower->perceptions = &world.perceptionManager;
  TPerceptionList& listed = world.perceptionManager.perceptions;
  // Kind 2 for 1.5 seconds, which is 1500000, with reach 8; the point (1, 2, 3) is stored as an
  // offset from the entity.
  Run("LookAt('TOWER', 2, 1.5, 8, 1, 2, 3)");
  auto* own = tower->customPerception.As<TCustomPerception>();
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(2, own->kind);
  EXPECT_EQ(1500000, own->duration);
  EXPECT_FLOAT_EQ(8.0f, own->radius);
  EXPECT_FLOAT_EQ(2.0f, own->offset.y);
  EXPECT_EQ(1, listed.GetCount());
  Run("RemoveLookAt('TOWER')");
  EXPECT_EQ(nullptr, tower->customPerception.Get());
  EXPECT_EQ(0, listed.GetCount());
  // The first call puts up a look-at and the second, with kind 0, withdraws it, so the list ends
  // up empty.
  Run("LookAt('TOWER', 3, -1, 5) LookAt('TOWER', 0)");
  EXPECT_EQ(0, listed.GetCount());

  // Three free look-ats, kept in the order of the calls: 2 seconds give 2000000, NaN gives 0, and
  // 1e30 stops at the largest 64-bit value. None of them has a source entity.
  Run("LookAt('', 0, 2, 5, 4, 0, 6) LookAt(nil, 1, 0/0) LookAt('', 1, 1e30)");
  // Stops the test if an entry is missing, since the loop below reads the list by index.
  ASSERT_EQ(3, listed.GetCount());
  const int64_t durations[] = {2000000, 0, std::numeric_limits<int64_t>::max()};
  for (int32_t i = 0; i < 3; ++i) {
    const auto* free = static_cast<const TCustomPerception*>(listed.GetItem(i));
    EXPECT_EQ(nullptr, free->source.Get());
    EXPECT_EQ(durations[i], free->duration) << i;
  }
  EXPECT_EQ(0, static_cast<const TCustomPerception*>(listed.GetItem(0))->kind);
  EXPECT_FLOAT_EQ(6.0f, static_cast<const TCustomPerception*>(listed.GetItem(0))->position.z);
  world.perceptionManager.Update(1);  // only the one of no duration has run out
  EXPECT_EQ(2, listed.GetCount());
  // Nothing else removes the two that are left: they belong to no entity that could withdraw them.
  world.perceptionManager.Clear();
}

// Footprints follow the flag only for a puppet; a puppet move turns the
// character's behaviours off.
TEST_F(MoveCommandTest, PuppetMoveMakesAPuppetWhoseFootprintsScriptsSwitch) {
  {
    testsupport::DebugCapture capture;
    // Set beforehand, so that the refused command is seen to leave the flag alone.
    a->stateFlags |= TCharacterE::kStateActive;
    Run("SetPuppetFootprintEnabled('A', false)");
    EXPECT_TRUE(a->stateFlags & TCharacterE::kStateActive);
    bool warned = false;
    for (const std::string& m : capture.Messages())
      warned = warned || m.find("SetPuppetFootprintEnabled can't affect A, character is not a puppet!") != std::string::npos;
    EXPECT_TRUE(warned);
  }
  // Only A is made a puppet; B's behaviours must stay on.
  Run("PuppetMoveCharacter('A', 'FLAG', 1, 3)");
  EXPECT_TRUE(a->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  EXPECT_FALSE(b->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  // The number 1 is not the boolean true, so on a puppet it switches the footprints off.
  Run("SetPuppetFootprintEnabled('A', 1)");
  EXPECT_FALSE(a->stateFlags & TCharacterE::kStateActive);
  Run("SetPuppetFootprintEnabled('A', true)");
  EXPECT_TRUE(a->stateFlags & TCharacterE::kStateActive);
}

// Either name: a character gets a teleport to the destination's node and
// placement queued at 88, never dropped, and stays until it runs; another
// entity takes them at once; a block stays; a dead character gets nothing;
// a missing destination is reported; missing or odd arguments do nothing.
TEST_F(MoveCommandTest, TeleportQueuesACharactersTeleportAndPlacesOtherEntitiesAtOnce) {
  // The node is set to differ from the position, x 20 against 10, so the checks show that the
  // destination's node is copied and not worked out from where it stands.
  flag->nodeX = 20;
  flag->nodeZ = 1;
  flag->nodeLayer = 0;
  flag->worldTransform.rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
  TLocalEntity* crate = Make<TLocalEntity>("CRATE", 3, 0);
  TBlockE* wall = Make<TBlockE>("WALL", 5, 0);
  for (TCharacterE* c : {a, b}) {
    c->behaviorManager.character = c;
    // Both characters have life, so B is passed over because of its dead flag alone.
    c->lifeTracker.life = 10.0f;
  }
  b->dead = 1;
  testsupport::DebugCapture capture;
  // All the calls share one script, so a call with odd arguments must not stop it. A ends up with
  // a single queued teleport, since its later calls have no valid destination.
  Run("TeleportCharacterToEntity('A', 'FLAG') TeleportEntityToEntity('CRATE', 'FLAG') "
      "TeleportEntityToEntity('WALL', 'FLAG') TeleportCharacterToEntity('B', 'FLAG') "
      "TeleportEntityToEntity('A', 'NOWHERE') TeleportCharacterToEntity() TeleportEntityToEntity('A') "
      "TeleportEntityToEntity(7, {})");
  // Stops the test unless there is exactly one entry, because entry 0 is read next.
  ASSERT_EQ(1, a->behaviorManager.GetQueueCount());
  const TCBehaviorQueueEntry& entry = a->behaviorManager.GetQueueEntry(0);
  EXPECT_EQ(88, entry.priority);
  EXPECT_EQ(-1, entry.timeToLive);
  const auto* teleport = entry.behavior.As<TTeleportB>();
  ASSERT_NE(nullptr, teleport);
  EXPECT_EQ(20, teleport->node.x);
  EXPECT_EQ(1, teleport->node.z);
  EXPECT_FLOAT_EQ(10.0f, teleport->transform.position.x);
  EXPECT_FLOAT_EQ(0.7071068f, teleport->transform.rotation.y);
  EXPECT_FLOAT_EQ(0.0f, a->worldTransform.position.x) << "the behaviour moves it, not the command";
  EXPECT_FLOAT_EQ(10.0f, crate->worldTransform.position.x);
  EXPECT_FLOAT_EQ(0.7071068f, crate->worldTransform.rotation.y);
  EXPECT_EQ(20, crate->GetNode().x);
  EXPECT_FLOAT_EQ(5.0f, wall->worldTransform.position.x);
  EXPECT_EQ(0, b->behaviorManager.GetQueueCount());
  EXPECT_FLOAT_EQ(1.0f, b->worldTransform.position.x);
  int32_t reported = 0;
  // Only the two calls that name an entity without a valid destination are reported; the call
  // without arguments and the one with a number and a table stay silent.
  for (const std::string& m : capture.Messages())
    if (m == "1:Could not Teleport, Destination Entity could not be found") ++reported;
  EXPECT_EQ(2, reported) << "'NOWHERE' and the missing second argument";
  // The teleport was never run, so it is dropped here together with what it holds.
  a->behaviorManager.FlushQueue();
}

// A transportable jumps by its own routine under either name: the child on
// its attach point lets go, and the point comes along to the placement.
TEST_F(MoveCommandTest, ATeleportedTransportableLetsItsChildrenGo) {
  for (const char* command : {"TeleportEntityToEntity", "TeleportCharacterToEntity"}) {
    TAttachTrackerR points;
    auto* point = new TAttachPoint;
    point->position = {0.0f, 0.0f, -1.0f};
    points.points.Add(point);
    // The list keeps its own reference to the point, so the one from new is given up.
    point->Release();
    auto* load = Make<TTransportableOE>(nullptr, 2, 0);
    ASSERT_EQ(0, load->BindAttachPoints(&points));
    // A load in motion, so that the check after the jump shows that the teleport also stops it.
    load->velocity = {1.0f, 0.0f, 0.0f};
    // B is attached to point 0 first, since otherwise the check that it was let go would prove
    // nothing.
    ASSERT_TRUE(load->tracker.Attach(0, b, 0));
    ASSERT_TRUE(load->tracker.IsAttached(b));
    Alias(load, "LOAD");
    Run(std::string(command) + "('LOAD', 'FLAG')");
    EXPECT_FALSE(load->tracker.IsAttached(b)) << command;
    EXPECT_FLOAT_EQ(10.0f, load->worldTransform.position.x) << command;
    // The point sits 1 behind the load in z and 0 in x, so its x must equal the load's new 10
    // instead of the old 2.
    EXPECT_FLOAT_EQ(10.0f, load->tracker.points.GetPoint(0)->position.x) << "its point comes along";
    EXPECT_FALSE(load->IsMoving()) << command;
    // The alias is freed so that the load of the next round can take the same name.
    Unalias(load);
    // The attach points are local to this round, so the tracker must let go of them before they
    // are destroyed.
    load->tracker.Unbind();
  }
}

}  // namespace move_command_tests
