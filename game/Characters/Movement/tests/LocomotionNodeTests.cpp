// Node moves of characters: completing a pending move (and the pit without
// ground), the standing-node check, nearby-node and resurrection-spot
// searches and the boss search budget.
#include <gtest/gtest.h>

#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZMoveSearchRecord.h"

using namespace locomotiontest;

namespace {

class NodeMoves : public LocomotionFixture {
 protected:
  // Raises only y and keeps the rotation, so the character still stands over the same x and z
  // cell.
  void Lift(TCharacterE* c, float height) {
    TEVector3 p = c->GetWorldTransform().position;
    p.y += height;
    c->SetWorldTransform(TKZTransform{p, c->GetWorldTransform().rotation}, true);
  }
  // Runs one world tick of 100000 time units, a tenth of the 1000000 that the resurrection test
  // has to let pass.
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 100000;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
};

}  // namespace

TEST_F(NodeMoves, CompletingALeaveFindsTheGroundOrLeavesTheCharacterOffEveryNode) {
  TCharacterE* c = Place(20, 20);
  // Cleared up front so that the bit expected at the end can only have been set by the moves in
  // between.
  c->stateFlags &= ~TCharacterE::kStateNodeCheck;
  EXPECT_TRUE(c->CompleteNodeMove()) << "nothing pending";

  c->LeaveNode();
  EXPECT_EQ(c->GetNode(), TKZNode());
  EXPECT_EQ(c->stateFlags & TCharacterE::kStateActive, 0u) << "its footprint is off the grid";
  // The call that settles a pending move returns false whether or not it finds ground; true means
  // only that nothing was pending. The outcome therefore has to be read from the node and the
  // state flags.
  EXPECT_FALSE(c->CompleteNodeMove());
  EXPECT_EQ(c->GetNode(), (TKZNode{20, 20, kTerrain})) << "back onto the ground below";
  EXPECT_NE(c->stateFlags & TCharacterE::kStateActive, 0u);

  // Above a pit: no ground within 10.5 m.
  c->LeaveNode();
  // Leaving first makes a move pending; 30 m up is then well past the 10.5 m search.
  Lift(c, 30.0f);
  EXPECT_FALSE(c->CompleteNodeMove());
  EXPECT_EQ(c->GetNode(), TKZNode()) << "not the map's corner";
  EXPECT_NE(c->stateFlags & TCharacterE::kStateNodeCheck, 0u) << "the fall takes over";
  // The failed attempt has used up the pending move, so a second call does not search for ground
  // again.
  EXPECT_TRUE(c->CompleteNodeMove()) << "nothing pending afterwards";
}

TEST_F(NodeMoves, AnotherLayersUnknownNodeRequestsTheStandingCheck) {
  TCharacterE* c = Place(20, 20);
  c->stateFlags &= ~TCharacterE::kStateNodeCheck;
  c->SetNode({21, 20, kTerrain});
  EXPECT_EQ(c->stateFlags & TCharacterE::kStateNodeCheck, 0u) << "the same layer never does";
  // Only the layer differs from the node set just before, so the flag can come from nothing but
  // the layer change.
  c->SetNode({21, 20, 40});
  EXPECT_NE(c->stateFlags & TCharacterE::kStateNodeCheck, 0u);
}

TEST_F(NodeMoves, NearbyNodesGrowTheRadiusInThreeSteps) {
  TCharacterE* c = Place(20, 20);
  Lift(c, 1.5f);  // the nearest nodes lie 1.5 m away
  struct Case {
    float radius;
    int32_t result;
  } cases[] = {{4.0f, 0}, {2.0f, 0}, {1.2f, -1}, {0.0f, -1}};
  for (const Case& k : cases) {
    // Declared inside the loop so that a node found for 4.0 or 2.0 cannot linger into the rounds
    // that expect a default node.
    TKZNode node;
    TEVector3 position;
    EXPECT_EQ(c->FindNearbyNode(&node, &position, k.radius), k.result) << k.radius;
    if (k.result == 0) {
      EXPECT_EQ(node, (TKZNode{20, 20, kTerrain}));
      // Cells are 0.5 m wide and the position is the cell's centre: 20 * 0.5 + 0.25 = 10.25.
      EXPECT_FLOAT_EQ(position.x, 10.25f);
    } else {
      EXPECT_EQ(node, TKZNode());
    }
  }
}

TEST_F(NodeMoves, TheResurrectionSpotSearchesRingsOnceASecondAndKeepsItsResult) {
  kind.footprint.enemyModifier = 0;
  kind.moveNodeRadius = 0;
  TCharacterE* c = Place(30, 30);
  // With move radius 0 the character tests single cells, so these four blockers close exactly the
  // first ring.
  for (const TKZNode& n : {TKZNode{29, 30, 0}, TKZNode{31, 30, 0}, TKZNode{30, 29, 0}, TKZNode{30, 31, 0}})
    Place<Blocker>(n.x, n.z);
  TKZNode out;
  EXPECT_EQ(c->FindResurrectionSpot(0.3f, &out, nullptr), -1) << "one ring, all taken";
  // The failed search above has already started the one-second wait, so even the larger radius is
  // not tried.
  EXPECT_EQ(c->FindResurrectionSpot(2.0f, &out, nullptr), -1) << "within a second: no second search";
  const int64_t searched = c->GetEntityWorldTime();
  // World time ends the wait; the cap of 400 ticks only stops the loop if that time does not
  // advance.
  for (int32_t i = 0; i < 400 && c->GetEntityWorldTime() - searched < 1000000; ++i) ASSERT_EQ(Tick(), 0);
  ASSERT_EQ(c->FindResurrectionSpot(2.0f, &out, nullptr), 0) << "four rings";
  // A taken ring does not end this search: with all four cells at distance 1 occupied it goes on
  // and answers from distance 2.
  EXPECT_EQ(std::abs(out.x - 30) + std::abs(out.z - 30), 2) << "the nearest free ring";
  EXPECT_EQ(footprints.touched.GetCount(), 0);
  const TKZNode kept = out;
  // No tick has run since the last search, so a new one would be refused with -1; a result of 0
  // can only be the kept one.
  EXPECT_EQ(c->FindResurrectionSpot(2.0f, &out, nullptr), 0) << "the kept result";
  EXPECT_EQ(out, kept);
  MoveTo(c, 10, 10);
  EXPECT_EQ(c->FindResurrectionSpot(2.0f, &out, nullptr), -1) << "moved off the start: forgotten, and too soon";
}

TEST_F(NodeMoves, BossesGetALargerSearchBudget) {
  TCharacterE* c = Place(20, 20);
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  // An odd starting value, so that the 1024 below must have been written by the configuring call.
  search.search.nodeBudget = 5;
  kind.bossProperties.searchSpace = 3;
  ConfigureMoveTargetList(&search, c);
  EXPECT_EQ(search.search.nodeBudget, 1024) << "not a boss";
  kind.bossProperties.bigBadBoss = 1;
  // Spaces 0 to 3 double the budget each time, 1024 << 3 = 8192, while 4 falls back to 1024
  // instead of giving 16384. Reusing one search also shows that a larger budget from the round
  // before does not stick.
  const std::pair<int32_t, int32_t> cases[] = {{0, 1024}, {1, 2048}, {2, 4096}, {3, 8192}, {4, 1024}};
  for (const auto& [space, budget] : cases) {
    kind.bossProperties.searchSpace = space;
    ConfigureMoveTargetList(&search, c);
    EXPECT_EQ(search.search.nodeBudget, budget) << space;
  }
}
