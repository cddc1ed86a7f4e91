// The character's footprint: the cells it covers by mode, the marks it sets
// for movers of each kind, dead bodies, the bounded settings, the collider
// capsule and the aim point.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "base/Resource/EResourceManager.h"
#include "kz/Core/KZSimulation.h"
#include "render/Models/REColliderResource.h"
#include "render/Geometry/REGeometry.h"

using namespace locomotiontest;

namespace {

// Counts the cells that a footprint session marks for a chosen mover. The placed characters are
// bound to the one `kind` of the fixture, so a setting changed there between two counts reaches
// them without placing them again. The session skips the mover itself, so each count comes from
// the other character. With radius 0 that character has one cell, and r rings round it make a
// diamond of 2r(r + 1) + 1 cells: 1, 5 and 13 for 0, 1 and 2 rings, 61 for 5.
class Footprints : public LocomotionFixture {
 protected:
  // Cells with the bit after a session for the mover, then the session closed.
  int32_t MarkedFor(TKZLocalEntity* mover, uint32_t bit, uint8_t ownerKind = kFootprintOwnerCharacter) {
    TKZFootprintRequest request;
    request.entity = mover;
    request.ownerKind = ownerKind;
    request.costlyMarks = 1;
    TEVector3 centre;
    // An ASSERT macro returns without a value and would not compile in a method that returns a
    // count, so a failure is recorded with EXPECT and the method runs on.
    EXPECT_GE(Nodes().GetNodePosition({15, 15, kTerrain}, &centre), 0);
    // Cells are 0.5 m wide, so characters on (10, 10) and (20, 20) each stand about 3.5 m from
    // this centre and both lie well inside the 8 m sphere.
    footprints.ApplyFootprintSession(TRESphere{centre, 8.0f}, request);
    int32_t count = 0;
    // The count is taken while the session is still open: clearing the marks also empties the
    // touched list, and marks left behind would leak into the next call's count.
    for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
      count += (*footprints.touched.cells[i].cell & bit) ? 1 : 0;
    footprints.ClearFootprintNodeMarks();
    return count;
  }
};

}  // namespace

TEST_F(Footprints, CellsByModeAndBoundedSettings) {
  TCharacterE* c = Place(20, 20);
  TKZMoveNodeList cells;
  kind.moveNodeRadius = 1;
  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  EXPECT_EQ(cells.GetCount(), 5) << "the diamond of radius 1";
  // The list is emptied so that the next count belongs to that call alone, whether or not
  // ComputeCells clears what it is given.
  cells.cells.Empty();
  c->footprint.ComputeCells(TKZNode{20, 20, -1}, c->GetWorldTransform(), &cells);
  EXPECT_EQ(cells.GetCount(), 0) << "no layer";
  // Radius 0 still covers the character's own cell, unlike a sphere of radius 0 in mode 2 below,
  // which covers nothing.
  kind.moveNodeRadius = 0;
  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  EXPECT_EQ(cells.GetCount(), 1);

  kind.footprint.mode = 2;
  cells.cells.Empty();
  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  EXPECT_EQ(cells.GetCount(), 0) << "radius 0: no sphere";
  // The four neighbouring cell centres lie 0.5 m away, inside 0.6 m, hence at least 5 cells. The
  // upper limit is the diamond of two rings, so the test does not pin down how cells at the rim
  // are treated.
  kind.footprint.radius = 0.6f;
  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  EXPECT_GE(cells.GetCount(), 5);
  EXPECT_LE(cells.GetCount(), 13);

  // The property setter bounds what it stores: 0.3 becomes 0, which mode 2 reads as no sphere, and
  // 250 is held to 100.
  EXPECT_TRUE(props::SetFloat(&kind.footprint, "Radius (Sphere)", 0.3f));
  EXPECT_EQ(kind.footprint.radius, 0.0f);
  EXPECT_TRUE(props::SetFloat(&kind.footprint, "Radius (Sphere)", 250.0f));
  EXPECT_EQ(kind.footprint.radius, 100.0f);

  // Refresh recomputes only while both bits are set.
  kind.footprint.mode = 0;
  // Wanted alone leaves the cells empty. Adding the recompute bit fills them, and Refresh then
  // clears that bit but keeps wanted, so another Refresh does no work until something asks for it
  // again.
  c->footprint.flags = TCFootprint::kWanted;
  c->footprint.Refresh();
  EXPECT_EQ(c->footprint.cells.GetCount(), 0);
  c->footprint.flags |= TCFootprint::kRecompute;
  c->footprint.Refresh();
  EXPECT_EQ(c->footprint.cells.GetCount(), 1);
  EXPECT_EQ(c->footprint.flags, TCFootprint::kWanted);
  TKZNodeList nodes;
  c->footprint.CollectNodes(&nodes, 2);
  EXPECT_EQ(nodes.GetCount(), 13) << "its cell and two rings";
  nodes.nodes.Empty();
  // Growing yields just the added ring: the diamond of 5 without the character's own cell is 4.
  // CollectNodes above includes that cell.
  c->footprint.GrowNodes(&nodes, 1);
  EXPECT_EQ(nodes.GetCount(), 4);
  nodes.nodes.Empty();
  c->footprint.ShrinkNodes(&nodes, 1);
  EXPECT_EQ(nodes.GetCount(), 0) << "one cell has nothing left after a ring comes off";
}

// A node counts as covered when its centre is inside a box. Extents are half sizes, so 0.6 takes
// the centres at -0.5, 0 and 0.5 m along the long side, while 0.35 takes the middle row alone.
TEST_F(Footprints, AColliderFootprintCoversTheNodesInsideItsBoxesWhereverItIsPlaced) {
  TCharacterE* c = Place(20, 20);
  kind.footprint.mode = 1;
  TKZMoveNodeList cells;
  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  EXPECT_EQ(cells.GetCount(), 0) << "no collider";

  TEResourceManager manager;
  TERef collider;
  collider.Adopt(new TREColliderResource);
  TREOrientedBox box{};
  box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.axes[2] = {0.0f, 0.0f, 1.0f};
  box.extents[0] = 0.6f;  // 1.2 m across: three node columns
  box.extents[1] = 1.0f;
  box.extents[2] = 0.35f;  // 0.7 m: one node row
  collider.As<TREColliderResource>()->SetBoxes(&box, 1);
  ASSERT_EQ(manager.RegisterResource(collider.As<TREColliderResource>(), "[SYSTEM]FOOT\\1", 1), S_OK);
  // The link carries the name under which the collider was registered just before, and it finds
  // the collider through this manager.
  kind.footprint.collider.SetTargetByName("[SYSTEM]FOOT\\1");
  kind.footprint.collider.Attach(&kind, &manager, nullptr);

  c->footprint.ComputeCells(c->GetNode(), c->GetWorldTransform(), &cells);
  ASSERT_EQ(cells.GetCount(), 3);
  for (int32_t i = 0; i < cells.GetCount(); ++i) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(cells.cells[i]);
    EXPECT_LE(std::abs(n.x - 20), 1);
    EXPECT_EQ(n.z, 20) << "the long side runs along x";
  }

  // Turned a quarter about the vertical axis and placed on another node.
  TKZTransform there = c->GetWorldTransform();
  ASSERT_GE(Nodes().GetNodePosition({40, 30, kTerrain}, &there.position), 0);
  there.rotation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
  cells.cells.Empty();
  c->footprint.ComputeCells(TKZNode{40, 30, kTerrain}, there, &cells);
  ASSERT_EQ(cells.GetCount(), 3);
  for (int32_t i = 0; i < cells.GetCount(); ++i) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(cells.cells[i]);
    EXPECT_EQ(n.x, 40) << "the long side now runs along z";
    EXPECT_LE(std::abs(n.z - 30), 1);
  }
  // `kind` belongs to the fixture and outlives the local manager and collider, so the link is
  // dropped before they go out of scope.
  kind.footprint.collider.Detach();
  kind.footprint.mode = 0;
}

TEST_F(Footprints, EnemiesFriendsAndObjectsAreMarkedByTheSettings) {
  kind.moveNodeRadius = 0;
  TCharacterE* stander = Place(20, 20);
  TCharacterE* mover = Place(10, 10);
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 5) << "enemy modifier 1: one ring round its cell";
  // With the roles swapped the count is the same, because now the character on (10, 10) does the
  // marking.
  EXPECT_EQ(MarkedFor(stander, kCellFootprintBlocked), 5) << "the mover itself is skipped; the other marks";

  // The setter holds -9 to -5. A negative modifier does not shrink the footprint to its own cell
  // but drops the block marks altogether.
  EXPECT_TRUE(props::SetInt(&kind.footprint, "Enemy Modifier", -9));
  EXPECT_EQ(kind.footprint.enemyModifier, -5);
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 0) << "negative rings block nothing";
  // A direct write bypasses the setter's bounds, so the marking has to hold the rings to 5 itself:
  // 2 x 5 x 6 + 1 = 61 cells instead of the 3281 that 40 rings would give.
  kind.footprint.enemyModifier = 40;  // from data, unclamped
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 61) << "held to 5 rings";
  kind.footprint.enemyModifier = 0;

  // The bit is set on the mover that asks for the session, yet it changes what the other character
  // marks. It is cleared again so that the object requests below start from a plain mover.
  mover->stateFlags |= 0x400000u;  // unnoticed
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 0);
  mover->stateFlags &= ~0x400000u;

  // Requests of objects: pushables pass, transportables meet the plain
  // footprint (the requesting entity itself is skipped).
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, kFootprintOwnerPushable), 0);
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, kFootprintOwnerTransportable), 1) << "the stander";
}

TEST_F(Footprints, TheRunningBehaviourAddsRingsAndHeldOrPausedCharactersMarkNothing) {
  kind.moveNodeRadius = 0;
  TCharacterE* stander = Place(20, 20);
  TCharacterE* mover = Place(10, 10);
  TCBehaviorResource behavior;
  TERef running;
  running.Adopt(new TCBehavior);
  running.As<TCBehavior>()->resource = &behavior;
  stander->behaviorManager.running = running;
  struct Case {
    int32_t enemyAddition;
    int32_t marked;
  };
  // The stander marks for the mover: its cell and the rings of the setting
  // (1) and the addition; a negative addition marks nothing.
  for (const Case& c : {Case{0, 5}, Case{1, 13}, Case{-1, 0}}) {
    behavior.footprintModEnemy = c.enemyAddition;
    EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), c.marked) << c.enemyAddition;
  }
  // Back to an addition of 0, where the stander would mark 5 cells, so each 0 below is due to the
  // hold or the pause alone.
  behavior.footprintModEnemy = 0;
  stander->freezeCount = 1;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 0) << "held";
  stander->freezeCount = 0;
  stander->flags |= TKZEntity::kFlagPaused;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 0) << "paused";
  stander->flags &= ~TKZEntity::kFlagPaused;
  // The stander is held by the fixture and lives longer than the local behaviour resource, so it
  // lets go of the running behaviour before that resource goes away.
  stander->behaviorManager.running.ReleaseRef();
}

TEST_F(Footprints, ADeadBodyBlocksUntilItsShareOfTheFadeAndOnlyWhenEnabled) {
  kind.moveNodeRadius = 0;
  // With no rings the body marks its own cell or nothing, so each count below reads as blocked (1)
  // or free (0).
  kind.footprint.enemyModifier = 0;
  TCharacterE* body = Place(20, 20);
  TCharacterE* mover = Place(10, 10);
  body->dead = 1;
  body->stateFlags |= TCharacterE::kStateDead;
  ASSERT_TRUE(body->IsDead());
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 0) << "enabled mode 0: only while alive";
  kind.footprint.enabledMode = 1;
  kind.footprint.enabledUntilFade = 50.0f;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 1) << "not fading yet";
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = 33333;
  // World time has to move on first, so that the earliest fade start below, now - 900, does not
  // fall before zero.
  ASSERT_EQ(world.RunWorldTick(data.As<TKZSimulationData>()), 0);
  const int64_t now = body->GetEntityWorldTime();
  ASSERT_GE(now, 1000);
  // The share passed is started / (started + left), compared with 50 percent: 499 of 1000 still
  // blocks and exactly 500 of 1000 no longer does. In the last row the start and the removal time
  // are both now - 200, again a fade without length.
  struct Case {
    int64_t started, left;
    int32_t marked;
  } cases[] = {{400, 600, 1},
               {499, 501, 1},
               {500, 500, 0},
               {900, 100, 0},
               // A fade without length (its start is the removal time) has
               // no share to pass: the body blocks.
               {0, 0, 1},
               {200, -200, 1}};
  for (const Case& c : cases) {
    body->fadeStartTime = now - c.started;
    body->removalTime = now + c.left;
    EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), c.marked) << c.started;
  }
  kind.footprint.enabledMode = 2;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked), 1) << "always";
}

TEST(ColliderShape, CapsuleAxisAndAimPoint) {
  TCColliderR collider;
  collider.radius = 0.5f;
  collider.height = 1.0f;
  // Half the height less the radius is 0.5 - 0.5 = 0, and the half axis is held to a tiny 0.001
  // upward so that the capsule keeps a direction. Without a transform the centre is half the
  // height above the origin.
  const Capsule flat = GetColliderCapsule(collider, nullptr, 1.0f);
  EXPECT_FLOAT_EQ(flat.halfAxis.y, 0.001f) << "height = 2 x radius";
  EXPECT_EQ(flat.halfAxis.x, 0.0f);
  EXPECT_FLOAT_EQ(flat.centre.y, 0.5f);
  collider.height = 3.0f;
  TKZTransform t;
  t.position = {1.0f, 2.0f, 3.0f};
  t.rotation = {0.0f, 0.0f, std::sin(0.7853982f), std::cos(0.7853982f)};  // 90 degrees about z
  const Capsule lying = GetColliderCapsule(collider, &t, 2.0f);
  // The sign is left open: the capsule is the same whichever way its half axis points. The
  // centre's offset has turned onto x as well, which is why its y equals that of the transform.
  EXPECT_NEAR(std::fabs(lying.halfAxis.x), 2.0f, 1e-4f) << "(1.5 - 0.5) x 2 along the turned axis";
  EXPECT_NEAR(lying.halfAxis.y, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(lying.radius, 1.0f);
  EXPECT_NEAR(lying.centre.y, 2.0f, 1e-4f);
}

TEST_F(Footprints, AimPointsByMode) {
  TCharacterE* c = Place(20, 20);
  TEVector3 aim;
  kind.colliderSettings.mode = 2;
  kind.colliderSettings.aimTarget.mode = 0;
  // On failure the aim point is overwritten with infinity, so callers have to test the result
  // before they use the point.
  EXPECT_FALSE(RetrieveAimTarget(kind.colliderSettings.aimTarget, c, &aim)) << "no main shape, no spheres";
  EXPECT_TRUE(std::isinf(aim.x));
  kind.colliderSettings.mode = 0;
  kind.colliderSettings.height = 2.0f;
  kind.colliderSettings.radius = 0.5f;
  // Aim mode 0 takes the middle of the capsule, half of height 2 above the character. Mode 1
  // ignores the shape and uses the pivot offset, and an unknown mode fails.
  ASSERT_TRUE(RetrieveAimTarget(kind.colliderSettings.aimTarget, c, &aim));
  EXPECT_FLOAT_EQ(aim.y, c->GetWorldTransform().position.y + 1.0f);
  kind.colliderSettings.aimTarget.mode = 1;
  kind.colliderSettings.aimTarget.pivotOffset = {0.0f, 0.5f, 0.0f};
  ASSERT_TRUE(RetrieveAimTarget(kind.colliderSettings.aimTarget, c, &aim));
  EXPECT_FLOAT_EQ(aim.y, c->GetWorldTransform().position.y + 0.5f);
  kind.colliderSettings.aimTarget.mode = 7;
  EXPECT_FALSE(RetrieveAimTarget(kind.colliderSettings.aimTarget, c, &aim));
}
