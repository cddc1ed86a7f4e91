// The character as a place others head for: its approach nodes by relation
// and settings, the approach targets and reach test for a location, its
// surround ring and its bounding sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Objects/Transportables.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "render/Geometry/REGeometry.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

using namespace locomotiontest;

namespace {

// Characters placed by the base fixture read their settings from the shared `kind`, so a test can
// change a footprint or collider value after placing them and the next call already uses it.
// Relations come from the group: two characters with no common group count as hostile, and
// SameGroup makes them friends.
class Approach : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterSideClasses();
    // With radius 0 a character stands on a single cell, so the expected counts are plain diamonds
    // around one node.
    kind.moveNodeRadius = 0;
  }
  // The groups and behaviours point at `side` and `behaviorResource`, which are plain members of
  // this fixture. Those links are dropped first, while the characters in `held` are still there to
  // be walked, and the base teardown runs last.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->group.ReleaseRef();
      c->behaviorManager.running.ReleaseRef();
    }
    if (group) group.As<TGroupE>()->side.ReleaseRef();
    LocomotionFixture::TearDown();
  }
  // The approach targets the character offers the asker.
  int32_t Targets(TCharacterE* target, TLocalEntity* asker, int32_t steps = 0, float weight = 1.0f) {
    // A fresh list for each call, so the count returned belongs to this request alone. A failed
    // collection comes back as -1, which keeps it apart from an empty list, and each target must
    // carry the weight that was asked for.
    TKZMoveTargetList list;
    TApproachRequest request;
    request.asker = asker;
    request.steps = steps;
    request.weight = weight;
    if (target->CollectApproachNodes(request, &list) < 0) return -1;
    for (int32_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.points[i].weight, weight);
    return list.GetCount();
  }
  void SameGroup(TCharacterE* a, TCharacterE* b) {
    // The group is made on the first call and reused after that, so every pair joined in one test
    // ends up in the same group on the same side.
    if (!group) {
      group.Adopt(new TGroupE);
      group.As<TGroupE>()->side = &side;
    }
    a->group = group;
    b->group = group;
  }
  void RunBehavior(TCharacterE* c, int32_t enemy, int32_t friendly) {
    // The additions live in the one shared resource, so a later call also changes them for
    // behaviours started earlier. Adopt takes over the new behaviour without a further reference,
    // and replaces the one that was running.
    behaviorResource.footprintModEnemy = enemy;
    behaviorResource.footprintModFriendly = friendly;
    c->behaviorManager.running.Adopt(new TCBehavior);
    c->behaviorManager.GetRunning()->resource = &behaviorResource;
  }
  TMoveTarget LocationOf(TCharacterE* c) {
    // A snapshot: the position is copied now and does not follow the character if it moves
    // afterwards.
    TMoveTarget location;
    location.entity = c;
    const TEVector3& p = c->GetWorldTransform().position;
    location.x = p.x;
    location.y = p.y;
    location.z = p.z;
    return location;
  }

  // Cells with the bit after a session for the mover with the request's
  // flags, then the session closed.
  int32_t MarkedFor(TKZLocalEntity* mover, uint32_t bit, uint8_t ownerKind, uint8_t friendsHostile = 0,
                    uint8_t friendsPass = 0) {
    // The 8 m sphere around node (20, 20) takes in every character the callers place, the mover
    // included. Nodes lie 0.5 m apart, so it reaches 16 cells each way.
    TKZFootprintRequest request;
    request.entity = mover;
    request.ownerKind = ownerKind;
    request.costlyMarks = 1;
    request.reserved1 = friendsHostile;
    request.reserved2 = friendsPass;
    TEVector3 centre;
    EXPECT_GE(Nodes().GetNodePosition({20, 20, kTerrain}, &centre), 0);
    footprints.ApplyFootprintSession(TRESphere{centre, 8.0f}, request);
    int32_t count = 0;
    // The count has to come before the clear, which takes the marks off again. Going through the
    // touched list is enough, since it names the cells the session has written to.
    for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
      count += (*footprints.touched.cells[i].cell & bit) ? 1 : 0;
    footprints.ClearFootprintNodeMarks();
    return count;
  }

  // Groups refer to this member directly, so each group has to let go of it before the fixture is
  // destroyed.
  TSideE side;
  TERef group;
  // Shared by every behaviour RunBehavior starts; its two footprint additions are rewritten on
  // each call.
  TCBehaviorResource behaviorResource;
};

// Marches with every member of its group.
class FormationGroup : public TGroupE {
 public:
  bool SharesFormationWith(TCharacterE*, TCharacterE*) override { return true; }
};

// Nodes within r steps of one cell (a diamond): 2r^2 + 2r + 1.
int32_t Diamond(int32_t r) { return 2 * r * r + 2 * r + 1; }

}  // namespace

// A character's approach area is one ring plus the ring for the relation, the asker's steps and
// the running behaviour's addition. Hostile with ring 1 and 2 steps gives 1 + 2 + 1 = 4 rings, or
// 41 nodes; a ring of 40 is held to 5, giving 6 rings and 85 nodes. The two relations differ on
// negative additions: an enemy one is ignored, a friendly one is subtracted.
TEST_F(Approach, NodesGrowByTheRelationsRingsAndTheRunningBehaviour) {
  TCharacterE* target = Place(20, 20);
  TCharacterE* asker = Place(10, 10);
  struct Case {
    const char* what;
    bool friends;
    int32_t enemyRings, friendlyRings, steps;
    bool behavior;
    int32_t behaviorEnemy, behaviorFriendly;
    int32_t rings;
  };
  const Case cases[] = {
      {"hostile: enemy ring 1 + 1", false, 1, 0, 0, false, 0, 0, 2},
      {"the asker's move node radius adds", false, 1, 0, 2, false, 0, 0, 4},
      {"the behaviour's enemy addition adds", false, 1, 0, 0, true, 2, 0, 4},
      {"a negative enemy addition is left out", false, 1, 0, 0, true, -1, 0, 2},
      {"an unbounded enemy ring from data is held to 5", false, 40, 0, 0, false, 0, 0, 6},
      {"friendly: friendly ring 0 + 1", true, 3, 0, 0, false, 0, 0, 1},
      {"the behaviour's friendly addition adds", true, 3, 2, 0, true, 0, 1, 4},
      {"a negative friendly addition takes a ring", true, 3, 1, 0, true, 0, -1, 1},
  };
  for (const Case& c : cases) {
    kind.footprint.enemyModifier = c.enemyRings;
    kind.footprint.friendlyModifier = c.friendlyRings;
    // Each case starts without group or behaviour; anything left from the case before would change
    // the relation or the rings.
    target->group.ReleaseRef();
    asker->group.ReleaseRef();
    target->behaviorManager.running.ReleaseRef();
    if (c.friends) SameGroup(target, asker);
    if (c.behavior) RunBehavior(target, c.behaviorEnemy, c.behaviorFriendly);
    EXPECT_EQ(Targets(target, asker, c.steps, 0.5f), Diamond(c.rings)) << c.what;
  }
  target->group.ReleaseRef();
  asker->group.ReleaseRef();
  target->behaviorManager.running.ReleaseRef();
  // The last case left enemy ring 3 and friendly ring 1 in the settings, yet the result is the
  // bare single ring of 5 nodes: without a character asking there is no relation to pick a ring
  // by.
  EXPECT_EQ(Targets(target, nullptr), Diamond(1)) << "an asker that is no character adds no rings";
}

TEST_F(Approach, WithoutFootprintCellsTheOwnNodeAndOutsideTheGridNothing) {
  TCharacterE* target = Place(20, 20);
  kind.footprint.mode = 1;  // a collider footprint without a collider covers no cells
  TKZMoveTargetList list;
  TApproachRequest request;
  ASSERT_EQ(target->CollectApproachNodes(request, &list), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.points[0].node, (TKZNode{20, 20, kTerrain}));
  // Layer -1 takes the character off the grid. The call then fails and leaves the list as it was,
  // which is why the count below is still the 1 from the earlier call.
  target->nodeLayer = -1;
  EXPECT_EQ(target->CollectApproachNodes(request, &list), -1) << "no node, no target";
  EXPECT_EQ(list.GetCount(), 1);

  // Plain entities offer no approach.
  TLocalEntity plain;
  EXPECT_EQ(static_cast<TLocalEntity&>(plain).CollectApproachNodes(request, &list), -1);
}

TEST_F(Approach, TargetsForALocationAndTheReachTest) {
  TCharacterE* mover = Place(10, 10);
  TCharacterE* target = Place(20, 20);
  // The target has to be active in the world, or both building the targets and the reach test
  // refuse it.
  target->flags |= TKZEntity::kFlagActive;

  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  // A value the setup must overwrite. Finding 1024 afterwards shows that the search is configured
  // before the missing entity is noticed.
  search.search.nodeBudget = 5;
  TMoveTarget nowhere;
  nowhere.x = 1.0f;
  EXPECT_EQ(mover->BuildApproachTargets(nowhere, &search), -1) << "no entity";
  EXPECT_EQ(search.search.nodeBudget, 1024) << "the search is configured for the character all the same";
  EXPECT_EQ(search.targets.GetCount(), 0);

  // The two characters share no group, so the hostile area applies: two rings, 13 nodes.
  ASSERT_EQ(mover->BuildApproachTargets(LocationOf(target), &search, true), 0);
  EXPECT_EQ(search.targets.GetCount(), Diamond(2));
  EXPECT_EQ(search.search.heuristic, search.targets.points[0].node) << "the first target's node starts the search";

  target->flags &= ~TKZEntity::kFlagActive;
  // A second record keeps the targets gathered above out of this failing call.
  TKZMoveSearchRecord again;
  ConstructMoveSearch(&again);
  EXPECT_EQ(mover->BuildApproachTargets(LocationOf(target), &again), -1) << "an entity out of the world";
  EXPECT_FALSE(mover->HasPathTo(LocationOf(target), 0));
  // Made active again, so that the last check fails because of the walls and not because of the
  // flag.
  target->flags |= TKZEntity::kFlagActive;

  // A path exists before the walls go up, which ties the later failure to them.
  EXPECT_TRUE(mover->HasPathTo(LocationOf(target), 0));
  // Walled in beyond its approach rings, the target cannot be reached.
  for (int32_t i = -3; i <= 3; ++i) {
    // The four sides form a closed square of 7 by 7 cells, 3 steps out from the target. The
    // approach diamond reaches 2 steps, so all of its nodes lie inside while the mover at (10, 10)
    // stays outside. Corner cells are simply walled twice.
    Wall(20 + i, 17);
    Wall(20 + i, 23);
    Wall(17, 20 + i);
    Wall(23, 20 + i);
  }
  EXPECT_FALSE(mover->HasPathTo(LocationOf(target), 0));
  ExpectSessionClosed();
}

// A negative slot count or radius in the task settings means "not set", while 0 is taken as given.
// A derived count is (size + 0.5) / 0.7 x 2 pi, cut to a whole number: size 2 gives 22.4, so 22;
// size 1.5 gives 17.95, so 17; size 0 gives 4.5, so 4. The derived radius is 2.5 in each of these
// cases, whatever the footprint or the flag.
TEST_F(Approach, SurroundRingFromTheTaskSettingsOrTheFootprint) {
  TCharacterE* c = Place(20, 20);
  struct Case {
    const char* what;
    int32_t slots;
    float queueRadius;
    int32_t footprintMode;
    float footprintRadius;
    int32_t moveNodeRadius;
    uint32_t stateFlags;
    int32_t expectSlots;
    float expectRadius;
  };
  // Strike reach at scale 1: strike range 1 + default weapon range 0.5.
  const Case cases[] = {
      {"the task's own count and radius", 9, 3.0f, 0, 0.0f, 1, 0, 9, 3.0f},
      {"node size: (2 + 0.5) / 0.7 x 2 pi", -1, -1.0f, 0, 0.0f, 1, 0, 22, 2.5f},
      {"flag 0x400: no node radius", -1, -1.0f, 0, 0.0f, 1, 0x400, 4, 2.5f},
      {"sphere footprint: its radius", -1, -1.0f, 2, 1.5f, 1, 0, 17, 2.5f},
      {"sphere footprint without radius: the node diameter", -1, -1.0f, 2, 0.0f, 1, 0, 22, 2.5f},
      {"a count of 0 is a count", 0, 0.0f, 0, 0.0f, 1, 0, 0, 0.0f},
      {"a stored radius beyond the integers is held", -1, -1.0f, 2, 1e30f, 1, 0, 2147483647, 2.5f},
  };
  for (const Case& k : cases) {
    kind.task.surroundSlots = k.slots;
    kind.task.surroundQueueRadius = k.queueRadius;
    kind.footprint.mode = k.footprintMode;
    kind.footprint.radius = k.footprintRadius;
    kind.moveNodeRadius = k.moveNodeRadius;
    // Only bit 0x400 is replaced, so the flag from one case does not carry into the next and the
    // character's other state bits stay as they are.
    c->stateFlags = (c->stateFlags & ~0x400u) | k.stateFlags;
    TSurroundSettings ring;
    // A leftover value in the caller's struct, to show that the call resets this field too.
    ring.custom = 7;
    ASSERT_EQ(static_cast<TLocalEntity*>(c)->GetSurroundSettings(&ring), 0) << k.what;
    EXPECT_EQ(ring.custom, 0) << k.what;
    EXPECT_EQ(ring.slots, k.expectSlots) << k.what;
    EXPECT_FLOAT_EQ(ring.radius, k.expectRadius) << k.what;
  }
  TSurroundSettings ring;
  TLocalEntity plain;
  EXPECT_LT(static_cast<TLocalEntity&>(plain).GetSurroundSettings(&ring), 0) << "plain entities have no ring";
}

TEST_F(Approach, SurroundSlotSpacingComesFromTheMinionSettingsAndNeverDividesByZero) {
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  TSystemResourcePack* pack = game.pack;
  // The spacing is reached through the library set on the settings, so without this line the
  // default 0.7 would apply.
  kind.SetLibrary(game.library);
  kind.moveNodeRadius = 1;
  TCharacterE* c = Place(20, 20);
  TSurroundSettings ring;
  // The spacing is read at each call: changing it in the pack takes effect on the same character
  // without placing it anew. Here 2.5 / 1.25 x 2 pi is 12.57, cut to 12.
  pack->GetMinionSettings().surroundSlotSpacing = 1.25f;
  ASSERT_EQ(c->GetApproachInfo(&ring), 0);
  EXPECT_EQ(ring.slots, 12) << "(2 + 0.5) / 1.25 x 2 pi";
  pack->GetMinionSettings().surroundSlotSpacing = 0.0f;
  ASSERT_EQ(c->GetApproachInfo(&ring), 0);
  EXPECT_EQ(ring.slots, 22) << "a spacing of 0 reads as the default 0.7";
  // The settings belong to the fixture and outlive the local `game`, so the link to its library is
  // cut before that goes away.
  kind.SetLibrary(nullptr);
}

TEST_F(Approach, BoundingSphereEnclosesColliderModelAndShield) {
  TCharacterE* c = Place(20, 20);
  const TEVector3 p = c->GetWorldTransform().position;
  // Mode 2 gives the character no capsule. With nothing to enclose, the bounds fall back to a 0.1
  // m sphere at the character's own position instead of an empty one.
  kind.colliderSettings.mode = 2;
  c->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().centre.x, p.x);
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().centre.y, p.y);
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().radius, 0.1f) << "neither collider nor model";
  EXPECT_EQ(c->shieldBoundingSphereHit, 0);

  // A capsule 2 m high, 0.5 m wide, at scale 1: centre 1 m up, radius 1.
  kind.colliderSettings.mode = 0;
  kind.colliderSettings.height = 2.0f;
  kind.colliderSettings.radius = 0.5f;
  c->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().centre.y, p.y + 1.0f);
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().radius, 1.0f);
  // The scale the bounds were computed for is stored along with them.
  EXPECT_FLOAT_EQ(c->boundingScale, c->GetScale());

  c->flags |= 0x1000u;
  c->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().radius, 0.1f) << "entity flag 0x1000 leaves the collider out";
  c->flags &= ~0x1000u;

  // An active shield that has pulsed widens the bounds; an inactive one not.
  TERef shieldHeld;
  // This reference keeps the raw `shield` pointer valid through the test, whatever the effect list
  // does with its own.
  shieldHeld.Adopt(new TCAbstractShieldEffect);
  auto* shield = shieldHeld.As<TCAbstractShieldEffect>();
  shield->radius = 3.0f;
  shield->blocksProjectiles = 1;
  c->effects.AddEffect(shield);
  ASSERT_EQ(c->effects.GetCount(), 1);
  // The shield is centred on the capsule's middle. Its 3 m sphere therefore holds the 1 m capsule
  // sphere completely, and the joined radius is exactly 3; an offset centre would give a larger
  // one.
  shield->centre = {p.x, p.y + 1.0f, p.z};
  c->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().radius, 3.0f);
  EXPECT_EQ(c->shieldBoundingSphereHit, 1);
  EXPECT_FLOAT_EQ(c->shieldBoundingSphere.radius, 3.0f);
  // The inactive shield is still in the effect list, so it is the flag that leaves it out. The
  // stored shield sphere goes back to radius 0 along with its hit mark.
  shield->active = 0;
  c->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(c->GetEntityBoundingSphere().radius, 1.0f);
  EXPECT_EQ(c->shieldBoundingSphereHit, 0);
  EXPECT_FLOAT_EQ(c->shieldBoundingSphere.radius, 0.0f);
  c->effects.RemoveAllEffects();
}

TEST_F(Approach, FootprintObstaclesFollowTheRequestAndTheOwnersState) {
  kind.footprint.enemyModifier = 1;
  kind.footprint.friendlyModifier = 0;
  kind.footprint.friendlyMode = 2;
  TCharacterE* stander = Place(20, 20);
  TCharacterE* mover = Place(22, 20);  // 1 m away
  const uint8_t character = kFootprintOwnerCharacter;
  // The footprint uses the relation's ring as it is, without the extra ring of the approach nodes:
  // ring 1 marks 5 cells. The mover stands inside the session's sphere as well, but its own
  // footprint adds nothing to the count.
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 5) << "hostile: one ring";
  EXPECT_EQ(MarkedFor(nullptr, kCellFootprintBlocked, character), 0) << "a request without a mover";

  // While the snap is pending the character leaves no marks at all, even for a hostile mover.
  stander->snapState = 1;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 0) << "a move onto a node is pending";
  stander->snapState = 0;

  // In stealth only the movers nearer than 0.5 m meet it (measured to the
  // mover's capsule of radius 0.2).
  kind.colliderSettings.height = 0.4f;
  kind.colliderSettings.radius = 0.2f;
  stander->stealthCount = 1;
  // The distance rule needs an active mover. An inactive one counts as near, so without this check
  // the 0 below could not be put down to distance.
  ASSERT_TRUE(mover->IsActive());
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 0) << "0.8 m away";
  mover->flags &= ~TKZEntity::kFlagActive;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 5) << "no distance to an inactive mover: near";
  mover->flags |= TKZEntity::kFlagActive;
  // One cell away is 0.5 m between the centres, less the capsule radius of 0.2 leaves 0.3 m, under
  // the limit of 0.5. From two cells away it was 1 - 0.2 = 0.8 m.
  MoveTo(mover, 21, 20);
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 5) << "0.3 m away";
  stander->stealthCount = 0;
  MoveTo(mover, 22, 20);

  // Friends: blocking marks by friendly mode 2, unless the session lets
  // friends pass; the session that makes friends hostile uses the enemy rings.
  SameGroup(stander, mover);
  // The enemy ring is 1 and the friendly ring 0, so the count tells which rule was used: 5 cells
  // for an enemy, 1 for a friend, 0 for no mark of that kind.
  struct Case {
    const char* what;
    int32_t friendlyMode;
    uint8_t friendsHostile, friendsPass;
    uint32_t bit;
    int32_t marked;
  };
  const Case cases[] = {
      {"friendly mode 2 blocks its cell", 2, 0, 0, kCellFootprintBlocked, 1},
      {"friendly mode 1 only makes it costly", 1, 0, 0, kCellFootprintBlocked, 0},
      {"friendly mode 1: the costly mark", 1, 0, 0, kCellCostly, 1},
      {"friendly mode 0 passes", 0, 0, 0, kCellFootprintBlocked, 0},
      {"friends pass in this session", 2, 0, 1, kCellFootprintBlocked, 0},
      {"friends count as enemies: the enemy ring", 0, 1, 0, kCellFootprintBlocked, 5},
  };
  for (const Case& c : cases) {
    kind.footprint.friendlyMode = c.friendlyMode;
    EXPECT_EQ(MarkedFor(mover, c.bit, character, c.friendsHostile, c.friendsPass), c.marked) << c.what;
  }
  kind.footprint.friendlyMode = 2;

  // One formation's marchers walk through each other.
  TERef marching;
  // Friendly mode 2 is in force again, so as mere friends the stander would block its one cell.
  // The 0 comes from the group's answer about the formation.
  marching.Adopt(new FormationGroup);
  marching.As<TGroupE>()->side = &side;
  stander->group = marching;
  mover->group = marching;
  EXPECT_EQ(MarkedFor(mover, kCellFootprintBlocked, character), 0) << "one formation";
  stander->group.ReleaseRef();
  mover->group.ReleaseRef();
  // TearDown clears the side of the shared group only; this local group has to drop its link to
  // the fixture's `side` itself.
  marching.As<TGroupE>()->side.ReleaseRef();
}

// Whatever a character covers (its own cell, or the diamond of a wider move
// node radius), its marks for a mover are the cells ComputeCells lists
// stamped as that list with the rings of the rules: the same touched cells
// in the same order with the same bits. Beside walls, at the grid's corner,
// one or more rings, friends (costly or blocking marks) and transportables.
TEST_F(Approach, FootprintMarksAreTheCoveredCellsStampedAsAList) {
  // For the cases at (20, 21), one wall is a direct neighbour and the other a diagonal one, so
  // both the first and the second ring run into them.
  Wall(21, 20);
  Wall(20, 22);
  struct Case {
    const char* what;
    int32_t x, z, radius, enemyModifier;
    bool friends;
    int32_t friendlyMode;
    uint8_t ownerKind;
    int32_t rings;  // the rings the rules give
    bool secondary;
    int32_t mode = 0;
  };
  const uint8_t character = kFootprintOwnerCharacter, transportable = kFootprintOwnerTransportable;
  const Case cases[] = {
      {"own cell, one ring", 16, 16, 0, 1, false, 2, character, 1, false},
      {"own cell beside walls", 20, 21, 0, 1, false, 2, character, 1, false},
      {"own cell at the corner", 0, 0, 0, 1, false, 2, character, 1, false},
      {"own cell, no ring", 16, 16, 0, 0, false, 2, character, 0, false},
      {"own cell, two rings", 20, 21, 0, 2, false, 2, character, 2, false},
      {"a diamond, one ring", 16, 16, 1, 1, false, 2, character, 1, false},
      {"a diamond beside walls", 20, 21, 1, 1, false, 2, character, 1, false},
      {"a friend's costly cell and ring", 16, 16, 0, 1, true, 1, character, 1, true},
      {"a friend's blocking cell and ring", 20, 21, 0, 1, true, 2, character, 1, false},
      {"a friend's costly diamond", 16, 16, 1, 1, true, 1, character, 1, true},
      {"own cell for a transportable", 16, 16, 0, 1, false, 2, transportable, 0, false},
      {"a diamond for a transportable", 16, 16, 1, 1, false, 2, transportable, 0, false},
      {"the nodes in a sphere", 20, 21, 0, 1, false, 2, character, 1, false, 2},
      {"a friend's costly sphere", 16, 16, 0, 1, true, 1, character, 1, true, 2},
  };
  using Marks = std::vector<std::pair<TKZNode, uint32_t>>;
  // Takes the marks in the order the cells were touched and then wipes them, so that the second
  // marking starts from clean cells. The listed bit is bookkeeping: it is masked out of the copy
  // and taken off the cells before the session closes.
  auto snapshot = [&] {
    Marks marks;
    for (int32_t i = 0; i < footprints.touched.GetCount(); ++i)
      marks.push_back({TKZMoveSystem::NodeOfCell(footprints.touched.cells[i]),
                       *footprints.touched.cells[i].cell & ~kCellListed});
    for (int32_t i = 0; i < footprints.touched.GetCount(); ++i) *footprints.touched.cells[i].cell &= ~kCellListed;
    footprints.ClearFootprintNodeMarks();
    return marks;
  };
  TCharacterE* stander = Place(16, 16);
  // The sessions here reach 2 m, or 4 cells, so the mover's own footprint cannot mix with the
  // stander's marks.
  TCharacterE* mover = Place(40, 40);  // outside the sessions' sphere
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveTo(stander, c.x, c.z);
    // The octree entry is moved along with the character, so that a search by place finds it at
    // its new cell.
    world.GetEntityManager().GetEntityOctree().MoveEntity(stander);
    kind.moveNodeRadius = c.radius;
    kind.footprint.mode = c.mode;
    kind.footprint.radius = 0.6f;
    kind.footprint.enemyModifier = c.enemyModifier;
    // Both relations get the same ring count, so a friend's case differs from a hostile one by the
    // kind of mark and not by its size.
    kind.footprint.friendlyModifier = c.enemyModifier;
    kind.footprint.friendlyMode = c.friendlyMode;
    if (c.friends) SameGroup(stander, mover);
    TKZFootprintRequest request;
    request.entity = mover;
    request.ownerKind = c.ownerKind;
    request.costlyMarks = 1;
    footprints.ApplyFootprintSession(TRESphere{stander->GetWorldTransform().position, 2.0f}, request);
    const Marks marked = snapshot();

    // The second way to the same marks: the covered cells are listed first, then stamped with the
    // rings the case expects.
    TKZMoveNodeList cells;
    stander->footprint.ComputeCells(stander->GetNode(), stander->GetWorldTransform(), &cells);
    // No session is opened for this pass, so the setting the request carried above is put in by
    // hand.
    footprints.costlyMarks = 1;
    if (c.secondary)
      footprints.MarkFootprintNodesSecondary(cells, c.rings);
    else
      footprints.MarkFootprintNodes(cells, c.rings);
    const Marks listed = snapshot();
    // Vectors compare element by element, so a different order of touched cells fails as much as a
    // different bit.
    EXPECT_EQ(marked, listed);
    // Two empty lists would also be equal; the lower bound makes sure that something was marked.
    EXPECT_GE(marked.size(), c.radius > 0 || c.mode == 2 ? 3u : 1u);
    stander->group.ReleaseRef();
    mover->group.ReleaseRef();
  }
  kind.footprint.mode = 0;
}

TEST_F(Approach, OnlyTransportablesAmongOtherMoversMeetTheFootprint) {
  TCharacterE* stander = Place(20, 20);
  TCharacterE* other = Place(24, 20);
  TERef cart;
  // The cart is never placed in the world; it serves just as the mover the request names.
  cart.Adopt(new TTransportableOE);
  auto* moving = cart.As<TLocalEntity>();
  // Transportables meet the covered cells without any ring, so each of the two characters
  // contributes its own single cell.
  EXPECT_EQ(MarkedFor(moving, kCellFootprintBlocked, kFootprintOwnerTransportable), 2) << "both characters, 0 rings";
  EXPECT_EQ(MarkedFor(moving, kCellFootprintBlocked, kFootprintOwnerPushable), 0) << "pushables pass";
  EXPECT_EQ(MarkedFor(moving, kCellFootprintBlocked, 0), 0) << "other objects pass";
  // A character attached to a transportable (its child tracker's parent)
  // does not block transportables.
  stander->attachChild.parent = cart;
  EXPECT_EQ(MarkedFor(moving, kCellFootprintBlocked, kFootprintOwnerTransportable), 1) << "only the other one";
  stander->attachChild.parent.ReleaseRef();
  (void)other;
}

TEST_F(Approach, BoundingSphereTakesInTheSpheresOnBones) {
  TCharacterE* c = Place(20, 20);
  const TEVector3 p = c->GetWorldTransform().position;
  kind.colliderSettings.mode = 2;
  auto* sphere = new TCDynamicColliderR;
  sphere->radius = 0.5f;
  kind.colliderSettings.dynamicColliders.Add(sphere);
  // The collider list holds its own reference after Add, so the one from `new` is given back here
  // and the list alone keeps the sphere alive.
  sphere->Release();
  // Collider and bone indices go in parallel: the first sphere in the settings sits on the bone
  // named first here, bone 0, whose pose is the single matrix below.
  c->mixer.colliderBoneIndices.Add(0);
  c->mixer.poseMatrices.SetCount(1);
  TEMatrix4x4* pose = c->mixer.poseMatrices.GetMatrices();
  // Row 3 of the pose holds the translation, and its element 1 is the height.
  pose[0].m[3][1] = 3.0f;  // the bone 3 m up
  c->UpdateBoundingSphere();
  EXPECT_NEAR(c->GetEntityBoundingSphere().centre.y, p.y + 3.0f, 1e-4f);
  EXPECT_NEAR(c->GetEntityBoundingSphere().radius, 0.5f, 1e-4f);
  // With the capsule back, the bounds must join two spheres: the capsule's from 0 to 2 m and the
  // bone's from 2.5 to 3.5 m above the character. The result runs from 0 to 3.5 m, with its centre
  // at 1.75 m and a radius of 1.75 m.
  kind.colliderSettings.mode = 0;
  kind.colliderSettings.height = 2.0f;
  kind.colliderSettings.radius = 0.5f;
  c->UpdateBoundingSphere();
  EXPECT_NEAR(c->GetEntityBoundingSphere().centre.y - c->GetEntityBoundingSphere().radius, p.y, 1e-4f)
      << "down to the capsule's foot";
  EXPECT_NEAR(c->GetEntityBoundingSphere().centre.y + c->GetEntityBoundingSphere().radius, p.y + 3.5f, 1e-4f)
      << "up to the bone sphere's top";
  // Emptying the list lets go of the sphere, since it held the remaining reference from this test.
  kind.colliderSettings.dynamicColliders.SetCount(0);
}
