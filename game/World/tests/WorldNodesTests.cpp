// The game world's node services: area damage on the entities standing on
// a list of nodes, water nodes and the block at a node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Grid/Footprint.h"
#include "game/Grid/MoveFinder.h"
#include "game/World/AreaDamage.h"
#include "game/Objects/Objects.h"
#include "game/World/WorldNodes.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/World/KZEntityPick.h"

using namespace gameworldtest;

namespace {

// Exercises the services that work on the world's nodes: area damage, water and block lookups,
// footprints stamped for the move finder, and picks along a ray. Small entity doubles count the
// messages they get, stamp a diamond or answer a pick by their sphere, so each result can be
// worked out by hand. An entity can be known to the world in separate ways, through the node
// fields, the entity lists and the octree, and each test enters it only where the service under
// test looks. What a test enters it also takes out again, while its references still hold the
// entities.
class Victim : public TCharacterE {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == kNotifyAreaDamage) {
      ++hits;
      // Returns before TCharacterE sees the message, so its own handling cannot change the life
      // the test set, and one victim can serve several calls.
      return;
    }
    TCharacterE::Notify(message);
  }
  int32_t hits = 0;
};

// A damage object that counts the area damage it is sent.
class NodesDamageCrate : public TDamageOE {
 public:
  void Notify(TENotifyMessage* message) override {
    // Unlike Victim, the crate still passes the message on to its base after counting it.
    if (message->code == kNotifyAreaDamage) ++hits;
    TDamageOE::Notify(message);
  }
  int32_t hits = 0;
};

class WorldNodes : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    Attach();
  }
  void TearDown() override {
    // The fields are emptied while the vector still holds the entities.
    for (TERef& entity : standing) Nodes().RemoveEntityFields(entity.As<TKZEntity>());
  }
  TKZNodeManager& Nodes() { return world.GetNodeManagerObject(); }
  // An entity standing on node (x, z) of the terrain.
  template <class T>
  T* Stand(int32_t x, int32_t z) {
    // Enters the entity in the node fields only, not in the world's entity lists. The returned
    // pointer stays valid because the vector keeps a reference.
    TERef ref = Make<T>();
    TKZNodeList on;
    on.Add({x, z, 127});
    EXPECT_EQ(1, Nodes().AddEntityFields(ref.As<TKZEntity>(), on));
    standing.push_back(ref);
    return ref.As<T>();
  }
  std::vector<TERef> standing;
};

TEST_F(WorldNodes, AreaDamageOnNodesHitsEachTargetableEntityOnThemOnce) {
  Victim* a = Stand<Victim>(10, 10);
  a->lifeTracker.life = 10.0f;
  Victim* source = Stand<Victim>(11, 10);
  // The source has life left, so when it is not hit the cause is that it is the source, not that
  // it is dead.
  source->lifeTracker.life = 10.0f;
  Victim* dead = Stand<Victim>(12, 10);
  Victim* away = Stand<Victim>(40, 40);
  away->lifeTracker.life = 10.0f;
  Stand<TItemE>(10, 11);  // a plain item refuses every targeting test
  NodesDamageCrate* crate = Stand<NodesDamageCrate>(11, 11);
  // More than the two hits of 10 it is sent, so it still has life at the second call.
  crate->lifeTracker.life = 50.0f;

  TKZNodeList nodes;
  for (int32_t x = 10; x <= 12; ++x) nodes.Add({x, 10, 127});
  nodes.Add({10, 11, 127});
  nodes.Add({11, 11, 127});
  nodes.Add({10, 10, 127});  // listed twice: still one victim
  nodes.Add({-5, 10, 127});  // off the map
  TDamageEvent event;
  event.source = source;
  event.damage.SetPhysical(10.0f);
  // Of the five entities on listed nodes, the victim on (10, 10) and the crate on (11, 11) count;
  // the source, the dead character and the item drop out.
  EXPECT_EQ(2, DealAreaDamageOnNodes(nodes, &world, &event));
  EXPECT_EQ(1, a->hits);
  EXPECT_EQ(1, crate->hits) << "objects that answer their targeting test are hit too";
  EXPECT_EQ(0, source->hits) << "the source is spared";
  EXPECT_EQ(0, dead->hits) << "no life left: not targetable";
  EXPECT_EQ(0, away->hits);
  event.includeSource = 1;
  EXPECT_EQ(2, DealAreaDamageOnNodes(nodes, &world, &event)) << "a character source's own targeting test refuses it";
  EXPECT_EQ(0, source->hits);
  // A result other than 0 from the filter means the entity is spared.
  event.victimFilter = [](TKZEntity*, void*) { return 1; };
  EXPECT_EQ(0, DealAreaDamageOnNodes(nodes, &world, &event)) << "the filter spares everyone";
  EXPECT_EQ(0, DealAreaDamageOnNodes(nodes, nullptr, &event));
}

// A character standing on a listed node is hit though it never entered the
// node fields; one that is in them too is hit once.
TEST_F(WorldNodes, AreaDamageOnNodesHitsTheCharactersStandingOnThem) {
  TERef walker = Make<Victim>(), elsewhere = Make<Victim>();
  Add(walker);
  Add(elsewhere);
  auto* on = walker.As<Victim>();
  on->lifeTracker.life = 10.0f;
  // Only the character's own node is set; nothing is written to the node fields.
  on->SetNode({20, 20, 127});
  auto* off = elsewhere.As<Victim>();
  off->lifeTracker.life = 10.0f;
  off->SetNode({30, 20, 127});
  Victim* both = Stand<Victim>(21, 20);
  both->lifeTracker.life = 10.0f;
  // Stand has just pushed this character's reference, so back() is its own. It is now in the node
  // fields and in the world, and could be found by both ways.
  Add(standing.back());
  both->SetNode({21, 20, 127});
  TKZNodeList nodes;
  nodes.Add({20, 20, 127});
  nodes.Add({21, 20, 127});
  TDamageEvent event;
  event.damage.SetPhysical(1.0f);
  EXPECT_EQ(2, DealAreaDamageOnNodes(nodes, &world, &event));
  EXPECT_EQ(1, on->hits);
  EXPECT_EQ(1, both->hits) << "once, though it is in the node fields as well";
  EXPECT_EQ(0, off->hits);
  Remove(walker);
  Remove(elsewhere);
  Remove(standing.back());
}

TEST_F(WorldNodes, WaterNodesAndBlocksAtNodes) {
  TKZTerrainData& terrain = map.GetTerrainData();
  terrain.waterLevel = 1.0f;
  // Raises the four corners of one terrain square to 5, above the water level of 1. With two nodes
  // to a square, node (41, 41) lies in square (20, 20).
  terrain.SetSample(20, 20, 5.0f, true);
  terrain.SetSample(21, 20, 5.0f, true);
  terrain.SetSample(20, 21, 5.0f, true);
  terrain.SetSample(21, 21, 5.0f, true);
  // The samples were changed directly, so the links are brought up to date before any node is
  // asked about.
  Nodes().UpdateAllTerrainLinks();
  EXPECT_TRUE(IsWaterNode({4, 4, 127}, &Nodes())) << "below the water level";
  EXPECT_FALSE(IsWaterNode({41, 41, 127}, &Nodes())) << "the raised square";
  EXPECT_FALSE(IsWaterNode({4, 4, -1}, &Nodes()));

  TERef owner = Make<TItemE>();
  uint8_t cells[128] = {};
  cells[1] = kBlockCellPresent | kBlockCellOpen;
  // The owner is a plain item, so the lookup below meets an owned cell and must still answer null.
  // The other two lookups use a layer of 101 and a negative x.
  ASSERT_EQ(0, Nodes().GetBlockFields()->SetBlockFieldCells({2, 2, 3}, owner.As<TKZEntity>(), cells));
  EXPECT_EQ(nullptr, FindBlockAtNode({16, 16, 3}, &Nodes())) << "owned, but not by a level block";
  EXPECT_EQ(nullptr, FindBlockAtNode({16, 16, 101}, &Nodes()));
  EXPECT_EQ(nullptr, FindBlockAtNode({-16, 16, 3}, &Nodes()));
  EXPECT_FALSE(IsOnActiveForcedSlide({16, 16, 200}, &world));
  Nodes().GetBlockFields()->ClearBlockFieldCells({2, 2, 3}, owner.As<TKZEntity>());
}

}  // namespace

// --- Footprints and the move finder through the game world -------------------------

namespace {

// A diamond footprint around its owner's node.
class NodeFootprint : public TFootprint {
 public:
  // Turns each occupied cell's offset into a node around the owner: with the owner at (40, 26),
  // column -4 and row 0 give (36, 26). Nodes for which the move system has no cell are left out.
  // The argument must be the owning TKZLocalEntity, since it is cast without a check.
  int32_t CollectFootprintCells(TKZMoveNodeList* cells, void* argument) override {
    auto* owner = static_cast<TKZLocalEntity*>(argument);
    TKZMoveSystem* ms = system;
    for (int32_t row = 0; row < GetHeight(); ++row)
      for (int32_t column = 0; column < GetWidth(); ++column) {
        const TFootprintCell* c = At(column, row);
        TKZCellRef ref;
        if (c->occupied && ms->GetCell(TKZNode{owner->nodeX + c->column, owner->nodeZ + c->row, owner->nodeLayer}, &ref))
          cells->Add(ref);
      }
    return 0;
  }
  // Not owned, and must be set before the footprint is collected.
  TKZMoveSystem* system = nullptr;
};

class Obstacle : public TKZLocalEntity {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    TKZMoveNodeList cells;
    // A negative result would mean the cells could not be collected, and then nothing is marked.
    if (footprint.CollectFootprintCells(&cells, this) >= 0) session->MarkFootprintNodes(cells, 0);
  }
  NodeFootprint footprint;
};

}  // namespace

TEST_F(WorldNodes, TheWorldsFootprintsStampTwoEntitiesTheMoveFinderGoesAroundAndTheClearLeavesNoBit) {
  TKZMoveSystem& ms = *Nodes().GetMoveSystem();
  ASSERT_EQ(&world.GetFootprints(), world.GetFootprintController());
  TKZMoveFinder* finder = world.GetMoveFinder();
  ASSERT_NE(nullptr, finder);
  EXPECT_TRUE(finder->IsKindOf(TCMoveFinder::kClassId));
  // The start must be walkable before any footprint is stamped, or the paths below would prove
  // nothing.
  ASSERT_TRUE(ms.ReadCell({30, 30, 127}) & kCellWalkable);

  // Two diamonds of size 4 at (40, 26) and (40, 34): a wall across z 22..38.
  std::vector<TERef> obstacles;
  TFootprintSettings settings;
  settings.diamondSize = 4;
  for (int32_t z : {26, 34}) {
    TERef ref = Make<Obstacle>();
    auto* o = ref.As<Obstacle>();
    o->nodeX = 40;
    o->nodeZ = z;
    o->nodeLayer = 127;
    // The sphere sits at the centre of the node, which is half a metre wide: 40 * 0.5 + 0.25 =
    // 20.25, and z = 26 gives 13.25.
    o->boundingSphere = {{20.25f, 1.0f, z * 0.5f + 0.25f}, 1.0f};
    o->footprint.system = &ms;
    // A diamond of size 4 reaches 4 cells to each side of its centre, so it needs 9 x 9 cells and
    // fills 2 * 4 * 5 + 1 = 41 of them.
    o->footprint.SetSize(9, 9);
    BuildFromSettings(settings, &o->footprint);
    // The obstacles are not added to the world as entities; the octree is where they can be found.
    world.GetEntityManager().GetEntityOctree().InsertEntity(o);
    obstacles.push_back(ref);
  }
  TKZMoverInfo mover;
  mover.start = {30, 30, 127};
  mover.size = 0;
  mover.exclude = kCellFootprintBlocked;  // the default map's terrain lies under its water
  TKZMoveTargetList targets;
  TKZMoveTargetPoint goal;
  goal.node = {50, 30, 127};
  targets.Add(goal);
  TKZMoveSearchSettings search;
  TKZMovePath straight;
  ASSERT_EQ(0, finder->FindPath(mover, search, &targets, &straight, nullptr));
  // Nodes x = 30 to 50 in a straight line, both ends counted; this is the length to compare the
  // detour with.
  EXPECT_EQ(21, straight.GetCount());

  ASSERT_EQ(0, LeaveFootprint(&world, mover.start, nullptr, false, 20.0f));
  // The diamonds meet where 26 + 4 = 34 - 4 = 30, so the total is 41 + 41 - 1 = 81.
  EXPECT_EQ(81, world.GetFootprints().touched.GetCount()) << "two 41-cell diamonds sharing (40, 30), listed once";
  TKZMovePath around;
  TKZMoveTargetPoint chosen;
  ASSERT_EQ(0, finder->FindPath(mover, search, &targets, &around, &chosen));
  EXPECT_EQ(chosen.node, goal.node);
  // The straight line along z = 30 runs through the shared node (40, 30), so the path has to leave
  // it and grow longer.
  EXPECT_GT(around.GetCount(), 21);
  for (int32_t i = 0; i < around.GetCount(); ++i)
    EXPECT_EQ(0u, ms.ReadCell(around.points[i].node) & kCellFootprintBlocked) << i;
  EXPECT_EQ(around.points[around.GetCount() - 1].node, goal.node);

  world.GetFootprints().ClearFootprintNodeMarks();
  // The scanned square holds both diamonds, x 36 to 44 and z 22 to 38, with room around them, so a
  // mark left behind would be found.
  for (int32_t z = 0; z < 80; ++z)
    for (int32_t x = 0; x < 80; ++x)
      ASSERT_EQ(0u, ms.ReadCell({x, z, 127}) & (kCellFootprintBlocked | kCellMarkA | kCellMarkB | kCellCostly))
          << x << "," << z;
  // With the finish flag the session clears at once.
  ASSERT_EQ(0, LeaveFootprint(&world, mover.start, nullptr, true, 20.0f));
  EXPECT_EQ(0, world.GetFootprints().touched.GetCount());
  // A radius of 0 and a missing world are both refused with -1.
  EXPECT_EQ(-1, LeaveFootprint(&world, mover.start, nullptr, true, 0.0f));
  EXPECT_EQ(-1, LeaveFootprint(nullptr, mover.start, nullptr, true, 20.0f));
  // Taken out before the vector lets go of the obstacles, so the octree is not left pointing at
  // them.
  for (TERef& ref : obstacles) world.GetEntityManager().GetEntityOctree().RemoveEntity(ref.As<Obstacle>());
}

TEST_F(WorldNodes, LeaveFootprintMarksACharactersFootprintAndLeavesNoSessionOpen) {
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, map.Activate());
  TKZMoveSystem& ms = *Nodes().GetMoveSystem();
  TCharacterR kind;
  // With a radius of 0 the character's footprint is a single node, which is why one touched cell
  // is expected below.
  kind.moveNodeRadius = 0;
  kind.footprint.enemyModifier = 0;
  std::vector<TERef> characters;
  // The lambda hides the fixture's vector of the same name, so TearDown does not know these
  // characters; they are kept in their own vector and removed at the end of the test.
  auto standing = [&](int32_t x, int32_t z) {
    TERef ref = Make<TCharacterE>();
    auto* c = ref.As<TCharacterE>();
    EXPECT_EQ(c->BindResource(&kind), 0);
    Add(ref);
    c->lifeTracker.life = 10.0f;
    c->nodeX = x;
    c->nodeZ = z;
    c->nodeLayer = 127;
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition(c->GetNode(), &p), 0);
    // The transforms and the sphere are set from the node's position, so that a search by distance
    // and a lookup by node agree on where the character is.
    c->worldTransform.position = p;
    c->layerTransform.position = p;
    c->boundingSphere = {p, 0.5f};
    c->stateFlags |= TCharacterE::kStateActive;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    // Adding the character may already have put it in the octree. In that case it is moved to suit
    // its new sphere, not inserted a second time.
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
    characters.push_back(ref);
    return c;
  };
  TCharacterE* stander = standing(30, 30);
  TCharacterE* mover = standing(33, 30);
  ASSERT_EQ(0, LeaveFootprint(&world, mover->GetNode(), mover, false, 5.0f));
  // The stander is 3 nodes, or 1.5 metres, from the mover and so within the radius of 5. The mover
  // is passed in as the one to leave out, and only one cell is touched.
  EXPECT_EQ(world.GetFootprints().touched.GetCount(), 1);
  EXPECT_NE(ms.ReadCell(stander->GetNode()) & kCellFootprintBlocked, 0u);
  EXPECT_EQ(ms.ReadCell(mover->GetNode()) & kCellFootprintBlocked, 0u) << "the mover leaves no mark for itself";
  // Wipes the first call's mark, so that what is read after the second call comes from that call
  // alone.
  world.GetFootprints().ClearFootprintNodeMarks();
  ASSERT_EQ(0, LeaveFootprint(&world, mover->GetNode(), mover, true, 5.0f));
  EXPECT_EQ(world.GetFootprints().touched.GetCount(), 0);
  EXPECT_FALSE(world.GetFootprints().active);
  EXPECT_EQ(ms.ReadCell(stander->GetNode()) & kCellFootprintBlocked, 0u);
  for (TERef& ref : characters) Remove(ref);
  map.Deactivate();
}

namespace {

// Answers a pick by its bounding sphere.
template <class Base>
class PickSphere : public Base {
 public:
  // Projects the vector from the origin to the centre on the ray, then takes half the chord off to
  // get the near surface. The direction must have length 1. For a centre at x = 15, radius 1 and
  // an origin at x = 0, along is 15, off2 is 0 and the distance is 14.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
    const TEVector3& c = this->boundingSphere.centre;
    const TEVector3 w = {c.x - probe.origin.x, c.y - probe.origin.y, c.z - probe.origin.z};
    const float along = w.x * probe.direction.x + w.y * probe.direction.y + w.z * probe.direction.z;
    const float off2 = w.x * w.x + w.y * w.y + w.z * w.z - along * along;
    const float r2 = this->boundingSphere.radius * this->boundingSphere.radius;
    // The line passes outside the sphere; returning here also keeps the square root below from
    // getting a negative number.
    if (off2 > r2) return;
    const float distance = along - std::sqrt(r2 - off2);
    // A negative distance means the origin is inside the sphere or past its near surface.
    // Comparing with the result's present distance lets entities be tested in any order, and the
    // nearest one stays.
    if (distance >= 0.0f && distance < result->distance && distance <= probe.length) {
      result->object = this;
      result->distance = distance;
    }
  }
};

}  // namespace

// Picks along a ray: exclusions, the refusal callback, a target behind
// another entity, the recast filter ray and the character pick.
TEST_F(WorldNodes, PicksAlongARayHonourTheFilterTheTargetAndTheTargetingTest) {
  std::vector<TERef> placed;
  auto place = [&](TERef ref, float x, int32_t id) {
    auto* e = ref.As<TKZLocalEntity>();
    // The ids are set by hand because the filter excludes entities by id.
    e->id = id;
    e->boundingSphere = {{x, 1.0f, 10.0f}, 1.0f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(e);
    placed.push_back(ref);
    return e;
  };
  // All spheres have radius 1 and lie on the ray, so their near surfaces are at 11, 14, 19 and 29
  // for ids 1 to 4.
  auto* dead = static_cast<PickSphere<Victim>*>(place(Make<PickSphere<Victim>>(), 12.0f, 1));
  dead->lifeTracker.life = 0.0f;
  TKZLocalEntity* crate = place(Make<PickSphere<TKZLocalEntity>>(), 15.0f, 2);
  auto* a = static_cast<PickSphere<Victim>*>(place(Make<PickSphere<Victim>>(), 20.0f, 3));
  a->lifeTracker.life = 10.0f;
  auto* b = static_cast<PickSphere<Victim>*>(place(Make<PickSphere<Victim>>(), 30.0f, 4));
  b->lifeTracker.life = 10.0f;
  const TEVector3 origin = {0.0f, 1.0f, 10.0f}, along = {1.0f, 0.0f, 0.0f};

  // A dead character counts as paused (its own IsNotPaused): rays pass it.
  EXPECT_EQ(crate, PickEntityAlongRay(&world, along, origin, 100.0f, nullptr, nullptr));
  TKZEntityRayFilter filter;
  filter.excluded = {1};
  EXPECT_EQ(crate, PickEntityAlongRay(&world, along, origin, 100.0f, &filter, nullptr));
  EXPECT_FLOAT_EQ(14.0f, filter.ray.maxLength) << "the filter's ray ends at the hit";
  // The callback refuses the crate and the list excludes id 1, so the next hit is the character at
  // 20.
  filter.reject = [](TKZLocalEntity* e, void*) { return e->id == 2; };
  EXPECT_EQ(a, PickEntityAlongRay(&world, along, origin, 100.0f, &filter, nullptr));
  // Naming a target does not make the ray pass through others: the nearer character is returned,
  // and the caller has to compare the result with its target.
  EXPECT_EQ(a, PickEntityAlongRay(&world, along, origin, 100.0f, &filter, b)) << "a nearer entity in the way";
  filter.excluded = {1, 2, 3, 4};
  // Reset so that the 29 read afterwards must have been written by this call.
  filter.ray.maxLength = 0.0f;
  EXPECT_EQ(b, PickEntityAlongRay(&world, along, origin, 100.0f, &filter, b)) << "the target is never refused";
  EXPECT_FLOAT_EQ(29.0f, filter.ray.maxLength);
  EXPECT_EQ(crate, PickEntityAlongRay(&world, along, origin, 100.0f, nullptr, b)) << "another entity in the way";
  filter.excluded.clear();
  // The nearest surface is at 11, beyond the ray's length of 5, so nothing is hit even with the
  // exclusions gone.
  EXPECT_EQ(nullptr, PickEntityAlongRay(&world, along, origin, 5.0f, &filter, nullptr));
  EXPECT_FLOAT_EQ(5.0f, filter.ray.maxLength) << "no hit: the maximum length";

  EXPECT_EQ(a, PickCharacterAlongRay(&world, along, origin, 100.0f, nullptr, nullptr))
      << "the dead character and the crate are passed over";
  TKZEntityRayFilter skipA;
  skipA.excluded = {3};
  EXPECT_EQ(b, PickCharacterAlongRay(&world, along, origin, 100.0f, &skipA, nullptr));
  EXPECT_FLOAT_EQ(29.0f, skipA.ray.maxLength);
  // Id 3 is excluded by the list and id 4 by the callback, which leaves no living character on the
  // ray.
  skipA.reject = [](TKZLocalEntity* e, void*) { return e->id == 4; };
  EXPECT_EQ(nullptr, PickCharacterAlongRay(&world, along, origin, 100.0f, &skipA, nullptr)) << "the caller's refusal too";
  for (TERef& ref : placed) world.GetEntityManager().GetEntityOctree().RemoveEntity(ref.As<TKZLocalEntity>());
}
