// Movement links from the meta graph's jump-only and tunnel-only edges and
// the search for a link ahead of a character.
#include <gtest/gtest.h>

#include "game/Grid/GoalData.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Two goal nodes ten apart with an edge each way, and over them a sphere meta node for each,
// joined by one meta edge. The mover stands at the first sphere, so the link from a to b is the
// one it can find.
class MoveLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    a = graph.AddNode();
    b = graph.AddNode();
    a->worldPosition = {0.0f, 0.0f, 0.0f};
    b->worldPosition = {10.0f, 0.0f, 0.0f};
    a->anchor = b->anchor = {0, 0, 127};
    ab = graph.AddEdge(a, b);
    ba = graph.AddEdge(b, a);
    for (TKZGoalEdge* edge : {ab, ba}) edge->maxCreatureSize = 4;
    first = Sphere({0.0f, 0.0f, 0.0f}, a);
    second = Sphere({10.0f, 0.0f, 0.0f}, b);
    // Made by the meta graph's own factory, because BuildMoveLinks gets only the graph and has to
    // find the edge in it.
    edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TKZGoalMetaEdge::kClassId));
    edge->first = first;
    edge->second = second;
    // Slot 0 holds the goal edge from first to second, slot 1 the one back.
    edge->goalEdges[0] = ab;
    edge->goalEdges[1] = ba;
    SetFlags(kGoalEdgeJumpOnly);
    mover.position = {2.0f, 0.0f, 0.0f};  // on the first sphere's surface
    mover.node = {4, 0, 127};
    mover.canJump = true;
  }
  TKZSphereGoalMetaNode* Sphere(const TEVector3& centre, TKZGoalNode* goal) {
    auto* node =
        static_cast<TKZSphereGoalMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
    node->centre = centre;
    node->radius = 2.0f;
    node->anchor = {0, 0, 127};
    node->goalNode = goal;
    return node;
  }
  // The flags exist on the meta edge and on both goal edges. Writing them all keeps the copies
  // equal, whichever of them a build or a search reads.
  void SetFlags(uint32_t flags) {
    edge->link.flags = flags;
    ab->flags = ba->flags = flags;
  }

  TKZGoalGraph graph;
  TKZGoalNode* a = nullptr;
  TKZGoalNode* b = nullptr;
  TKZGoalEdge* ab = nullptr;
  TKZGoalEdge* ba = nullptr;
  TKZGoalMetaGraph meta;
  TKZSphereGoalMetaNode* first = nullptr;
  TKZSphereGoalMetaNode* second = nullptr;
  TKZGoalMetaEdge* edge = nullptr;
  TLinkMover mover;
};

TEST_F(MoveLinks, EachDirectionTakesTheEdgeLeavingItsSource) {
  TMoveLinks links;
  BuildMoveLinks(&links, &meta, nullptr);
  ASSERT_EQ(2u, links.jumpLinks.size()) << "a two-way edge gives two links";
  EXPECT_TRUE(links.tunnelLinks.empty());
  EXPECT_EQ(ab, links.jumpLinks[0].edge);
  EXPECT_FLOAT_EQ(0.0f, links.jumpLinks[0].centre.x);
  EXPECT_EQ(ba, links.jumpLinks[1].edge);
  EXPECT_FLOAT_EQ(10.0f, links.jumpLinks[1].centre.x);
  EXPECT_EQ(&links.jumpLinks[1], links.FindJumpLinkOfEdge(ba));
  EXPECT_EQ(nullptr, links.FindTunnelLinkOfEdge(ba));
  EXPECT_EQ(1, GetLinkKind(links.jumpLinks[0]));

  // Type 2 builds only second to first: its one link takes that edge.
  links.Clear();
  edge->type = 2;
  // With slot 0 empty, a build that took the first slot for its only link would store a null edge.
  edge->goalEdges[0] = nullptr;
  BuildMoveLinks(&links, &meta, nullptr);
  ASSERT_EQ(1u, links.jumpLinks.size());
  EXPECT_EQ(ba, links.jumpLinks[0].edge);
  EXPECT_FLOAT_EQ(10.0f, links.jumpLinks[0].centre.x);

  links.Clear();
  edge->type = 0;
  edge->goalEdges[0] = ab;
  SetFlags(kGoalEdgeTunnelOnly);
  BuildMoveLinks(&links, &meta, nullptr);
  EXPECT_EQ(2u, links.tunnelLinks.size());
  EXPECT_EQ(2, GetLinkKind(links.tunnelLinks[0]));

  links.Clear();
  // Both directions touch b, so disabling this one node removes both links.
  b->enabled = 0;
  BuildMoveLinks(&links, &meta, nullptr);
  EXPECT_TRUE(links.tunnelLinks.empty()) << "a disabled end gives no link";
}

TEST_F(MoveLinks, TheLinkAheadNeedsTheStartTheAbilityAndTheDirection) {
  TMoveLinks links;
  BuildMoveLinks(&links, &meta, nullptr);
  EXPECT_EQ(&links.jumpLinks[0], FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr))
      << "on the sphere's surface, facing along the link";
  // This direction has length 1 and the link runs along x, so the dot is its x, 0.5. The limit is
  // exclusive: the mover must face less than 60 degrees away from the link.
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {0.5f, 0.0f, 0.8660254f}, links, nullptr, nullptr))
      << "a dot of exactly 0.5";
  // Upwards has no part along the ground, so there is no heading to compare with the link.
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {0.0f, 3.0f, 0.0f}, links, nullptr, nullptr)) << "straight up";
  TLinkMover outside = mover;
  // The sphere's radius is 2: a distance of exactly 2 still counts as inside, 2.01 does not.
  outside.position.x = 2.01f;
  EXPECT_EQ(nullptr, FindMoveLinkAhead(outside, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr));
  TLinkMover onPlane = mover;
  onPlane.node.layer = 130;
  EXPECT_EQ(nullptr, FindMoveLinkAhead(onPlane, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr)) << "other layer";

  // The links are not built again from here on. The changed answers show that the search reads the
  // flags and the enabled state from the edges at the time of the call, not from a copy made by
  // the build.
  SetFlags(kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly);
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr)) << "no long jumps";
  mover.canLongJump = true;
  EXPECT_NE(nullptr, FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr));
  SetFlags(kGoalEdgeJumpOnly | kGoalEdgeWall);
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr)) << "no walls";
  SetFlags(kGoalEdgeJumpOnly);
  ab->enabled = 0;
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, links, nullptr, nullptr)) << "disabled later";
  ab->enabled = 1;

  // Tunnel links only for a mover that cannot jump but tunnels.
  TMoveLinks tunnels;
  SetFlags(kGoalEdgeTunnelOnly);
  BuildMoveLinks(&tunnels, &meta, nullptr);
  // Both lists now have an entry that fits the position and the direction, so only the mover's
  // abilities decide. With neither ability nothing is found; with tunnelling the tunnel link has
  // to come back and not the copied jump link.
  tunnels.jumpLinks = links.jumpLinks;
  mover.canJump = false;
  EXPECT_EQ(nullptr, FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, tunnels, nullptr, nullptr));
  mover.canTunnel = true;
  EXPECT_EQ(&tunnels.tunnelLinks[0], FindMoveLinkAhead(mover, {1.0f, 0.0f, 0.0f}, tunnels, nullptr, nullptr));
}

}  // namespace
