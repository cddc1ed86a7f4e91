// The movement controller's plain and direct moves as the character's own
// actions: a path move (TCMoveAE) from the character's move resource and a
// direct move (TCDirectMoveAE), queued on its action control, run by the
// world's ticks and heard of through the character's action events.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Movement/DirectionMoves.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Grid/KZFootprintSession.h"

namespace {

using bodytest::kTerrain;

// Which of the two moves ran, and how each ended.
class MoveEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override {
    if (event.action && event.action->IsKindOf(TCMoveAE::kClassId)) paths.push_back(event.kind);
    if (event.action && event.action->IsKindOf(TCDirectMoveAE::kClassId)) directs.push_back(event.kind);
  }
  std::vector<int32_t> paths, directs;
};

class ControllerMoves : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    footprints.Init(&world, &MoveSystem());
    world.SetFootprintController(&footprints);
    ASSERT_EQ(CreateMoveFinder(&world.GetNodeManagerObject(), finder), 0);
    world.SetMoveFinder(finder.Get());
    kind()->moveNodeRadius = 0;
  }
  void TearDown() override {
    if (characterHeld) {
      ResetMovementToIdle(Character()->GetMovementController());
      Character()->actionListener = nullptr;
    }
    for (TERef& e : entities)
      if (auto* c = e.As<TCharacterE>(); c && c->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
    world.SetFootprintController(nullptr);
    world.SetMoveFinder(nullptr);
    BodyWorld::TearDown();
  }
  // The character on (x, z) with an unarmed run move resource ("Mode" 2)
  // in its default set, listened to.
  TCharacterE* Walker(int32_t x, int32_t z) {
    run = AddAction<TCMoveAR>(TCMoveAR::kClassId);
    run->mode = kMoveKindRun;
    run->weaponMask = 1u;  // unarmed
    TCharacterE* c = Stand(x, z);
    InDefaultSet(run);
    c->actionListener = &events;
    return c;
  }
  void Wall(int32_t x, int32_t z) { move_grid::Write(MoveSystem(), x, z, kTerrain, false, 0, 0, false); }
  // Ticks until the controller is idle; the ticks taken.
  int32_t RunToIdle(TMovementController* mc, int32_t limit) {
    int32_t ticks = 0;
    for (; ticks < limit && GetMovementStatus(mc) == 0; ++ticks) EXPECT_EQ(Tick(), 0);
    return ticks;
  }
  void ExpectSessionClosed() {
    EXPECT_FALSE(footprints.active);
    EXPECT_EQ(footprints.touched.GetCount(), 0);
  }
  TKZFootPrintSessionControler footprints;
  TERef finder;
  TCMoveAR* run = nullptr;
  MoveEvents events;
};

// End to end: the direct move walks into the wall and ends short of the
// destination (not a success), so the controller escalates to a path move,
// which walks around the wall and arrives.
TEST_F(ControllerMoves, ACharacterSentAcrossAWalledMapWalksAroundByItsOwnPathMove) {
  for (int32_t z = 8; z <= 40; ++z) Wall(32, z);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Walker(20, 20);
  TMovementController* mc = c->GetMovementController();
  const TEVector3 goal = At(44, 20);
  ASSERT_EQ(SetMovementDestination({44, 20, kTerrain}, mc, goal), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(mc->stage, kMoveStageDirect) << "the direct move starts: the wall is found on the way";
  EXPECT_EQ(mc->Current()->actionKind, kMoveActionMove);

  const int32_t ticks = RunToIdle(mc, 1200);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_EQ(events.directs, (std::vector<int32_t>{TCActionEvent::kEnded})) << "stopped by the wall";
  EXPECT_EQ(events.paths, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{44, 20, kTerrain}));
  EXPECT_NEAR(c->GetWorldTransform().position.x, goal.x, 1e-3f);
  EXPECT_NEAR(c->GetWorldTransform().position.z, goal.z, 1e-3f);
  ExpectSessionClosed();
}

// A direct move to a point off the node centres ends exactly on it: the
// action counts that as success and the controller as arrival.
TEST_F(ControllerMoves, ADirectMoveArrivesExactlyOnAnOffCentreDestination) {
  TCharacterE* c = Walker(10, 10);
  TMovementController* mc = c->GetMovementController();
  // A point whose direction and distance from the start do not add back
  // up to it exactly in floats.
  const TEVector3 here = c->GetLayerTransform().position;
  const TEVector3 goal = {here.x - 3.93f, here.y, here.z - 2.61f};
  ASSERT_EQ(SetMovementDestination({2, 5, kTerrain}, mc, goal), 0);
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions, 0);
  const int32_t ticks = RunToIdle(mc, 600);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_EQ(events.directs, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_TRUE(events.paths.empty());
  EXPECT_EQ(c->GetLayerTransform().position.x, goal.x);
  EXPECT_EQ(c->GetLayerTransform().position.z, goal.z);
  ExpectSessionClosed();
}

// Sent to another character, the path move stops within touch range of the
// approach node nearest on its way.
TEST_F(ControllerMoves, AnEntityDestinationIsWalkedToWithinTouchRange) {
  kind()->touchRange = 0.75f;
  TCharacterE* c = Walker(10, 10);
  auto* target = Place<TCharacterE>(At(20, 10), 0.5f);
  ASSERT_EQ(target->BindResource(kind()), 0);
  target->lifeTracker.Bind(&kind()->lifeValues);
  target->lifeTracker.life = 10.0f;
  target->nodeX = 20;
  target->nodeZ = 10;
  target->nodeLayer = kTerrain;
  target->layerTransform.position = At(20, 10);
  target->stateFlags |= TCharacterE::kStateActive;
  world.GetEntityManager().GetEntityOctree().InsertEntity(target);
  TMovementController* mc = c->GetMovementController();
  ASSERT_EQ(SetMovementDestinationEntity(mc, target), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  const int32_t ticks = RunToIdle(mc, 600);
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_EQ(events.paths, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  const TEVector3& here = c->GetWorldTransform().position;
  const TEVector3& there = target->GetWorldTransform().position;
  EXPECT_LE(std::hypot(here.x - there.x, here.z - there.z), 1.0f + 0.75f + 1e-3f);
  EXPECT_LT(here.x, there.x) << "it came from the west";
  ExpectSessionClosed();
}

// Without a move resource of the move kind no path move starts: the
// controller retries as configured, then gives up; nothing moved.
TEST_F(ControllerMoves, WithoutAMoveResourceOfTheKindNoPathMoveStarts) {
  TCharacterE* c = Walker(10, 10);
  run->mode = kMoveKindSprint;
  TMovementController* mc = c->GetMovementController();
  mc->pathRetries.retries = 1;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
  RunToIdle(mc, 20);
  EXPECT_EQ(GetMovementStatus(mc), 1);
  EXPECT_TRUE(events.paths.empty());
  EXPECT_EQ(c->GetNode(), (TKZNode{10, 10, kTerrain}));

  // The kind the search asks for finds it.
  mc->search.moveKind = kMoveKindSprint;
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  ASSERT_EQ(c->actionControl.GetQueueCount(), 1);
  EXPECT_TRUE(c->actionControl.GetQueuedAction(0)->IsKindOf(TCMoveAE::kClassId));
  RunToIdle(mc, 600);
  EXPECT_EQ(GetMovementStatus(mc), 2);
}

// While it carries an object the character walks with the carry move
// ("Mode" 6), whatever the search's move kind.
TEST_F(ControllerMoves, ACarryingCharacterWalksWithTheCarryMove) {
  auto* carry = AddAction<TCMoveAR>(TCMoveAR::kClassId);
  carry->mode = 6;
  carry->weaponMask = 1u;
  TCharacterE* c = Walker(10, 10);
  InDefaultSet(carry);
  TERef item;
  item.Adopt(new TLocalEntity);
  const int32_t index = c->items.AddItem(item.As<TLocalEntity>());
  ASSERT_GE(index, 0);
  ASSERT_EQ(c->items.SetEquipSlot(TCItems::kSlotCarried, index, true), 0);
  TMovementController* mc = c->GetMovementController();
  ASSERT_EQ(SetMovementDestination({20, 10, kTerrain}, mc, At(20, 10)), 0);
  SetMovementFlags(mc, kMoveMethodPath | kMoveMethodMoveActions, 0);
  ASSERT_EQ(c->actionControl.GetQueueCount(), 1);
  EXPECT_EQ(c->actionControl.GetQueuedAction(0)->resource, carry);
  EXPECT_EQ(mc->search.moveKind, kMoveKindRun);
}

}  // namespace
