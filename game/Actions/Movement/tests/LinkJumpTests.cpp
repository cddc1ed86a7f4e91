// A long jump over a wall, end to end: the movement controller finds the
// jump link ahead of its straight walk, the character's own jump
// action flies it to the link's landing area, the controller hears of the
// landing through the character's action events and walks on to arrive.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Movement/JumpActions.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Grid/GoalData.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZGoalNodes.h"

namespace {

class LinkJumpEvents : public TCActionListener {
 public:
  // The jumps' ends only (the straight walk the jump replaces ends too).
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override {
    if (event.action && event.action->IsKindOf(TCJumpAE::kClassId)) kinds.push_back(event.kind);
  }
  std::vector<int32_t> kinds;
};

TWorldGoalRecords g_jumpRecords;
TWorldGoalRecords JumpRecordsOf(TKZWorld*) { return g_jumpRecords; }

class LinkJumps : public bodytest::BodyWorld {
 protected:
  // The jump resource in the character's default set; the wall across the
  // map at z = 32; the two goal ends either side of it, joined by a meta
  // edge that only a long jump takes.
  void Build(int32_t jumpAbility) {
    kind()->jumpAbility = jumpAbility;
    jump = AddAction<TCJumpAR>(TCJumpAR::kClassId);
    Stand(20, 20);
    InDefaultSet(jump);
    for (int32_t x = 0; x <= 63; ++x) move_grid::Write(MoveSystem(), x, 32, bodytest::kTerrain, false, 0, 0, false);
    MoveSystem().RebuildAllConnections();
    TKZGoalMetaGraph& meta = map.GetGoalGraph();
    auto* entry = EndAt(At(20, 20));
    auto* exit = EndAt(At(30, 40));
    ASSERT_EQ(entry->SetNodeAddress({20, 20, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
    ASSERT_EQ(exit->SetNodeAddress({30, 40, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
    auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TKZGoalMetaEdge::kClassId));
    edge->firstId = entry->id;
    edge->secondId = exit->id;
    edge->type = 1;
    edge->link.flags = kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly;
    edge->link.maxCreatureSize = 4;
    edge->SetOwner(&meta);
    manager.Adopt(new TKZGoalGraphManager);
    ASSERT_EQ(manager.As<TKZGoalGraphManager>()->Start(&meta, &world, TKZGoalCollectionHooks{}), 0);
    world.SetGoalGraphManager(manager);
    BuildMoveLinks(&links, &meta, &world.GetNodeManagerObject());
    ASSERT_EQ(links.jumpLinks.size(), 1u);
    g_jumpRecords = {&links, nullptr};
    SetWorldGoalRecordsLookup(&JumpRecordsOf);
  }
  // The world's footprint sessions and move finder, for path moves.
  void WithMoveFinder() {
    footprints.Init(&world, &MoveSystem());
    world.SetFootprintController(&footprints);
    ASSERT_EQ(CreateMoveFinder(&world.GetNodeManagerObject(), finder), 0);
    world.SetMoveFinder(finder.Get());
  }
  void TearDown() override {
    SetWorldGoalRecordsLookup(nullptr);
    if (characterHeld) ResetMovementToIdle(Character()->GetMovementController());
    if (finder) {
      world.SetFootprintController(nullptr);
      world.SetMoveFinder(nullptr);
    }
    world.SetGoalGraphManager(TERef());
    if (auto* m = manager.As<TKZGoalGraphManager>()) m->Stop();
    manager.ReleaseRef();
    BodyWorld::TearDown();
  }
  // A sphere meta node of the map's goal meta graph, as a map stores a goal
  // end, naming a placed entity.
  TKZSphereGoalMetaNode* EndAt(const TEVector3& centre) {
    auto* object = Place<TKZLocalEntity>(centre, 0.5f);
    auto* node = static_cast<TKZSphereGoalMetaNode*>(
        map.GetGoalGraph().nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
    node->centre = centre;
    node->radius = 1.0f;
    TERef extra;
    extra.Adopt(new TGoalMetaNodeExtraData);
    extra.As<TGoalMetaNodeExtraData>()->entityId = object->id;
    node->extraData = extra;
    return node;
  }
  TCJumpAR* jump = nullptr;
  TKZFootPrintSessionControler footprints;
  TERef finder;
  TERef manager;
  TMoveLinks links;
  LinkJumpEvents events;
};

TEST_F(LinkJumps, SentPastAWallTheMovementControllerLongJumpsTheLinkAndWalksOn) {
  Build(2);
  TCharacterE* c = Character();
  ASSERT_TRUE(c->CanLongJump());
  c->actionListener = &events;
  TMovementController* mc = c->GetMovementController();
  const TEVector3 goal = At(30, 44);
  ASSERT_EQ(SetMovementDestination({30, 44, bodytest::kTerrain}, mc, goal), 0);
  // Links are looked for while the straight walk runs: the jump link starts
  // where the character stands.
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions | kMoveMethodLinksWhileDirect, kMoveMethodJumps);
  ASSERT_EQ(mc->Current()->actionKind, kMoveActionMove) << "the straight walk starts first";
  bool flew = false;
  bool landedBeyond = false;
  int32_t ticks = 0;
  for (; ticks < 600 && GetMovementStatus(mc) == 0; ++ticks) {
    Tick();
    const TActionEntity* running = c->actionControl.GetCurrentAction();
    flew = flew || (running && running->IsKindOf(TCJumpAE::kClassId));
    landedBeyond = landedBeyond || (c->GetNode().z > 32 && c->GetNode().z <= 42);
  }
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_TRUE(flew) << "the character's own jump action flew the link";
  EXPECT_TRUE(landedBeyond) << "it landed in the far goal node's area";
  ASSERT_FALSE(events.kinds.empty());
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded) << "the jump landed";
  EXPECT_EQ(c->GetNode(), (TKZNode{30, 44, bodytest::kTerrain}));
  EXPECT_NEAR(c->GetWorldTransform().position.z, goal.z, 1e-3f);
}

// Escalation past a wall across the whole map: the straight walk ends at the
// wall, the path search finds no way round, and the goal graph's leg over
// the jump edge takes the character across to arrive.
TEST_F(LinkJumps, TheControllerEscalatesFromTheDirectMoveThroughThePathToTheGoalGraph) {
  Build(2);
  TCharacterE* c = Character();
  TCMoveAR* run = AddAction<TCMoveAR>(TCMoveAR::kClassId);
  run->mode = kMoveKindRun;
  run->weaponMask = 1u;  // unarmed
  InDefaultSet(run);
  WithMoveFinder();
  c->actionListener = &events;
  TMovementController* mc = c->GetMovementController();
  const TEVector3 goal = At(30, 44);
  ASSERT_EQ(SetMovementDestination({30, 44, bodytest::kTerrain}, mc, goal), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodPath | kMoveMethodGoalGraph | kMoveMethodMoveActions,
                   kMoveMethodJumps);
  std::vector<int32_t> stages = {mc->stage};
  int32_t ticks = 0;
  for (; ticks < 900 && GetMovementStatus(mc) == 0; ++ticks) {
    Tick();
    if (mc->stage != stages.back()) stages.push_back(mc->stage);
  }
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  const std::vector<int32_t> expected = {kMoveStageDirect, kMoveStagePath, kMoveStageGoalGraph, kMoveStageIdle};
  EXPECT_EQ(stages, expected);
  ASSERT_FALSE(events.kinds.empty()) << "the goal graph's leg jumped";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_EQ(c->GetNode(), (TKZNode{30, 44, bodytest::kTerrain}));
  EXPECT_FALSE(footprints.active);
  EXPECT_EQ(footprints.touched.GetCount(), 0);
}

// Without the long-jump ability the link is not the character's to take: the
// controller finds no way past the wall and the character stays on its side.
TEST_F(LinkJumps, ACharacterThatCannotLongJumpStaysBehindTheWall) {
  Build(1);
  TCharacterE* c = Character();
  ASSERT_FALSE(c->CanLongJump());
  TMovementController* mc = c->GetMovementController();
  ASSERT_EQ(SetMovementDestination({30, 44, bodytest::kTerrain}, mc, At(30, 44)), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions | kMoveMethodLinksWhileDirect, kMoveMethodJumps);
  for (int32_t ticks = 0; ticks < 600 && GetMovementStatus(mc) == 0; ++ticks) {
    Tick();
    ASSERT_FALSE(c->actionControl.GetCurrentAction() && c->actionControl.GetCurrentAction()->IsKindOf(TCJumpAE::kClassId));
  }
  EXPECT_NE(GetMovementStatus(mc), 2);
  EXPECT_LT(c->GetNode().z, 32);
}

}  // namespace
