// The minions' command behaviours on a guard task of a small world: the
// guard's return and its target search, the flag bearer's steering and
// speed factor, and the bearer the task keeps or drops when it stops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Items/Flags.h"
#include "game/Minions/GreenGuardBehaviors.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "testsupport/WalkPlaneDeck.h"
#include "render/Models/REModelResource.h"

namespace {

class MinionCommands : public behaviorworld::BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    savedTaskCalls = GetMinionTaskCalls();
    savedGuardCalls = GetMinionGuardTaskCalls();
    RegisterPlayerClasses();
    InstallPlayerCharacterServices();
    InstallPlayerTaskCalls();
    RegisterMinionBehaviorClassTable();
    for (int32_t i = 0; i < 2; ++i) kinds[i].minionColour = 1;
    kinds[1].lifeValues.resists.Set(kChannelPhysical, 1.0f);  // immune to blows
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 900;
    flagResource.Adopt(new TFlagIR);
    flagResource.As<TFlagIR>()->model = &model;
    player->resourceList.Add(flagResource.Get());
    ASSERT_GE(world.GetEntityManager().GetRoot().AddEntity(player), 0);
  }
  void TearDown() override {
    for (TMinionE* minion : minions) {
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->behaviorManager.behaviors.SetCount(0);
    }
    player->resourceList.SetCount(0);
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    flagResource.As<TFlagIR>()->model = nullptr;
    world.GetEntityManager().GetRoot().RemoveEntity(player);
    ReleaseCharacters();
    playerHeld = nullptr;
    SetMinionTaskCalls(savedTaskCalls);
    SetMinionGuardTaskCalls(savedGuardCalls);
    BehaviorWorldFixture::TearDown();
  }
  // A minion of the player on node (x, z) (0.5 m cells).
  TMinionE* Minion(int32_t x, int32_t z, int32_t kind = 0) {
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[kind], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minions.push_back(minion);
    return minion;
  }
  static TMoveTarget At(float x, float z) {
    TMoveTarget target;
    TKZNode node{static_cast<int32_t>(x * 2), static_cast<int32_t>(z * 2), 127};
    SetMoveTargetPosition(TEVector3{x, 0.0f, z}, node, &target);
    return target;
  }
  TGuardPT* Guard(const TMoveTarget& target) {
    auto* task = static_cast<TGuardPT*>(player->taskManager.FindOrCreateTask(2, target));
    if (task) task->controlSettings = &control;
    return task;
  }

  TCharacterR kinds[2];
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TMinionE*> minions;
  TREModelResource model;
  TERef flagResource;
  TControlRS control;
  TMinionTaskCalls savedTaskCalls;
  TMinionGuardTaskCalls savedGuardCalls;
};

// Walking back to its point, the guard orders the return again only for a
// point that moved more than 0.05 m, and then only once the re-order delay
// (0.3 s without settings) has passed since the last order.
TEST_F(MinionCommands, AGuardReordersItsReturnOnlyBeyondTheDriftAndAfterTheDelay) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  ASSERT_NE(guard, nullptr);
  TMinionE* minion = Minion(4, 4);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  TBrownGuardMB behavior;
  ASSERT_EQ(behavior.Start(minion), 0);
  ASSERT_EQ(behavior.state, TGuardMB::kReturning) << "it walks to its point first";
  EXPECT_EQ(behavior.mayEngage, 1) << "brown guards engage";
  EXPECT_NEAR(behavior.orderedPosition.x, 8.0f, 1e-4f);
  const int64_t ordered = behavior.returnOrderTime;
  const TKZNode node = guard->target.node;
  // The delay by the walk's stage: 0.5 s on a node path, 1 s on the goal
  // graph, else the formation's 0.3 s.
  TMovementController* controller = minion->GetMovementController();
  ASSERT_NE(controller, nullptr);
  const int64_t delay = controller->stage == kMoveStagePath        ? 500000
                        : controller->stage == kMoveStageGoalGraph ? 1000000
                                                                   : 300000;
  struct Case {
    float x;
    int64_t since;
    bool reordered;
  };
  for (const Case& c : {Case{8.04f, delay + 100000, false}, Case{8.06f, delay - 1, false}, Case{8.06f, delay, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << " after " << c.since);
    guard->SetTarget(node, TEVector3{c.x, 0.0f, 8.0f});
    minion->localTime = ordered + c.since;
    behavior.Update(minion->localTime, 0);
    ASSERT_EQ(behavior.state, TGuardMB::kReturning) << "still on its way";
    EXPECT_NEAR(behavior.guardPosition.x, c.x, 1e-4f) << "the point follows the marker";
    EXPECT_NEAR(behavior.orderedPosition.x, c.reordered ? c.x : 8.0f, 1e-4f);
    EXPECT_EQ(behavior.returnOrderTime, c.reordered ? minion->localTime : ordered);
  }
  behavior.Stop();
  EXPECT_EQ(behavior.state, TGuardMB::kNone);
  EXPECT_EQ(behavior.mayEngage, 0);
}

// Each guard point names its own node, so a minion counts as arrived only
// on that node and not anywhere on the marker's; the return walks there
// with the return's tuning at 0.9 x "Flag Speed", round what blocks it.
TEST_F(MinionCommands, AGuardWalksBackToItsPointsOwnNodeWithTheReturnsTuning) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  ASSERT_NE(guard, nullptr);
  control.flagSpeed = 5.0f;
  player->control.controlSettings = &control;
  std::vector<TMinionE*> guards;
  for (int32_t i = 0; i < 4; ++i) {
    guards.push_back(Minion(4 + i, 4));
    ASSERT_EQ(guard->AddMinion(guards.back()), 0);
  }
  guard->RebuildFormation();
  int32_t offCentre = 0;
  for (TMinionE* minion : guards) {
    SCOPED_TRACE(testing::Message() << "slot " << int(minion->guardSlot));
    TKZNode node;
    TEVector3 at;
    ASSERT_EQ(guard->GetMinionPlacement(minion, &node, &at), 0);
    // The point lies in its node's half-metre square.
    TEVector3 centre;
    ASSERT_GE(world.GetNodeManagerObject().GetNodePosition(node, &centre), 0);
    EXPECT_LE(std::fabs(centre.x - at.x), 0.2501f) << at.x << ", " << at.z;
    EXPECT_LE(std::fabs(centre.z - at.z), 0.2501f) << at.x << ", " << at.z;
    if (node != guard->target.node) ++offCentre;
  }
  EXPECT_GE(offCentre, 2) << "the ring's points lie off the marker's node";

  TMinionE* minion = guards.back();
  TBrownGuardMB behavior;
  ASSERT_EQ(behavior.Start(minion), 0);
  ASSERT_EQ(behavior.state, TGuardMB::kReturning);
  TMovementController* controller = minion->GetMovementController();
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->search.targets.GetCount(), 1);
  EXPECT_EQ(controller->search.targets.points[0].node, behavior.guardNode);
  EXPECT_EQ(controller->destination.x, behavior.guardPosition.x);
  EXPECT_EQ(controller->destination.z, behavior.guardPosition.z);
  const TCDirectMoveDescription& move = controller->direct;
  EXPECT_FLOAT_EQ(move.speed, 4.5f);
  EXPECT_FLOAT_EQ(move.factors[0], 2.0f);
  EXPECT_FLOAT_EQ(move.factors[1], 0.2f);
  EXPECT_FLOAT_EQ(move.factors[2], 2.0f);
  EXPECT_EQ(move.pointAllowed, 1);
  EXPECT_EQ(move.layer, 127);
  EXPECT_EQ(move.actionSelection, behavior.GetActionSelection());
  EXPECT_NE(controller->stage, kMoveStageIdle) << "on its way";
  behavior.Stop();
  player->control.controlSettings = nullptr;
}

// A guard point with no node near it (here 10 m under the ground) gives
// the minion no place, and its guard behaviour does not start.
TEST_F(MinionCommands, AGuardPointWithNoNodeNearItGivesNoPlaceAndNoGuard) {
  TMoveTarget under;
  SetMoveTargetPosition(TEVector3{8.0f, -10.0f, 8.0f}, TKZNode{16, 16, 127}, &under);
  TGuardPT* guard = Guard(under);
  ASSERT_NE(guard, nullptr);
  TMinionE* minion = Minion(4, 4);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  TKZNode node;
  TEVector3 at;
  EXPECT_EQ(guard->GetMinionPlacement(minion, &node, &at), -1);
  TBrownGuardMB behavior;
  EXPECT_EQ(behavior.Start(minion), -1);
  EXPECT_EQ(behavior.state, TGuardMB::kNone);
}

// A guard point on a walk plane is given in the plane's frame, the first
// plane of the map (layer 128) too: an 8 m deck whose frame lies 90 m off
// the world's.
TEST_F(MinionCommands, AGuardPointOnTheMapsFirstWalkPlaneIsInThePlanesFrame) {
  RegisterWalkPlaneComponentClasses();
  TKZDynamicWalkPlaneCR deck;
  testsupport::AddDeckFields(deck.walkPlane, 0.5f);
  TERef ship(new TLocalEntity);
  ship->Release();
  ship.As<TLocalEntity>()->worldTransform = {{40.0f, 2.0f, 40.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TERef component;
  ASSERT_EQ(0, deck.CreateComponent(component));
  auto* live = component.As<TKZDynamicWalkPlaneCE>();
  live->BindResource(&deck);
  ship.As<TLocalEntity>()->AddComponent(live);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(ship.As<TLocalEntity>()), 0);
  if (!live->IsRegistered()) live->AddToGrid(&world.GetNodeManagerObject());
  ASSERT_TRUE(live->IsRegistered());
  ASSERT_EQ(live->GetPlane().layerId, TKZNodeManager::kFirstWalkPlaneLayer);

  const TKZNodeManager& nodes = world.GetNodeManagerObject();
  const TKZNode onDeck{262, 262, TKZNodeManager::kFirstWalkPlaneLayer};
  TEVector3 centre, local;
  ASSERT_EQ(nodes.GetNodePosition(onDeck, &centre), 0);
  ASSERT_EQ(nodes.GetNodeLocalPosition(onDeck, &local), 0);
  TMoveTarget target;
  SetMoveTargetPosition(local, onDeck, &target);
  TGuardPT* guard = Guard(target);
  ASSERT_NE(guard, nullptr);
  TMinionE* minion = Minion(4, 4);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  TKZNode node;
  TEVector3 at;
  ASSERT_EQ(guard->GetMinionPlacement(minion, &node, &at), 0);
  EXPECT_EQ(node.layer, TKZNodeManager::kFirstWalkPlaneLayer);
  TEVector3 back;
  ASSERT_EQ(nodes.PlaneLocalToWorld(node.layer, &back, at), 0);
  EXPECT_LT(std::hypot(back.x - centre.x, back.z - centre.z), 0.01f) << "the lone guard stands on the centre";

  minion->SetPlayerTask(nullptr);
  live->RemoveFromGrid();
  world.GetEntityManager().GetRoot().RemoveEntity(ship.As<TLocalEntity>());
  live->UnbindResource();
}

// The guard's search tests the Physical channel whatever the colour: a
// candidate immune to blows is passed over unless "Attack Immune Targets"
// is set, and the nearest to the guard centre within the reach wins.
TEST_F(MinionCommands, AGuardSkipsAPhysicallyImmuneCandidateUnlessItAttacksImmuneTargets) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  TMinionE* minion = Minion(16, 16);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  TBrownGuardMBR resource;
  TBrownGuardMB behavior;
  behavior.resource = &resource;
  ASSERT_EQ(behavior.Start(minion), 0);
  const float reach = GuardReachRadius(minion);
  EXPECT_NEAR(reach, minion->GetWeaponRange() + minion->GetScale() * kinds[0].strikeRange + 3.0f, 1e-5f)
      << "\"Flag Guard Range\" is 3 m without settings";
  EXPECT_EQ(behavior.GetGuardRadius(), reach);
  TCharacterE* immune = PlaceKind(&kinds[1], 17, 16);  // 0.5 m from the centre
  TCharacterE* plain = PlaceKind(&kinds[0], 18, 16);   // 1 m
  TCharacterE* beyond = PlaceKind(&kinds[0], 16 + static_cast<int32_t>(std::ceil(reach * 2.0f)) + 1, 16);
  for (TCharacterE* one : {beyond, plain, immune}) minion->interactionManager.partners.push_back({TERef(one), 0});
  for (const auto& [attackImmune, wanted] : {std::pair<uint8_t, TCharacterE*>{0, plain}, {1, immune}}) {
    resource.attackImmuneTargets = attackImmune;
    TMoveTarget found;
    ASSERT_EQ(behavior.FindGuardTarget(&found), 0) << int(attackImmune);
    EXPECT_EQ(found.entity.Get(), wanted) << int(attackImmune);
  }
  minion->interactionManager.partners.clear();
  minion->interactionManager.partners.push_back({TERef(beyond), 0});
  TMoveTarget none;
  EXPECT_EQ(behavior.FindGuardTarget(&none), -1) << "beyond the reach";
  minion->interactionManager.partners.clear();
  behavior.Stop();
}

// The green guard attack learns from the task which of its comrades rides
// what; a minion that left the task no longer counts. The stealth guard
// starts on the task visible, walking to its point.
TEST_F(MinionCommands, AGreenGuardSeesWhatItsTaskComradesRide) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  TMinionE* minion = Minion(16, 16);
  TMinionE* comrade = Minion(18, 16);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  ASSERT_EQ(guard->AddMinion(comrade), 0);
  TCharacterE* enemy = PlaceKind(&kinds[0], 20, 16);
  TERef leapHeld, riderHeld;
  leapHeld.Adopt(new TGreenGuardMB);
  riderHeld.Adopt(new TGreenGuardMB);
  auto* leap = leapHeld.As<TGreenGuardMB>();
  auto* riding = riderHeld.As<TGreenGuardMB>();
  leap->Reset(minion);
  riding->Reset(comrade);
  riding->victim = enemy;
  comrade->behaviorManager.running = riderHeld;
  EXPECT_TRUE(leap->IsAssisted(enemy));
  EXPECT_FALSE(riding->IsAssisted(enemy)) << "its own ride is no assist";
  guard->RemoveMinion(comrade);
  EXPECT_FALSE(leap->IsAssisted(enemy));
  riding->victim = nullptr;
  comrade->behaviorManager.running = nullptr;
  TGreenGuardStealthMB stealth;
  ASSERT_EQ(stealth.Start(minion), 0);
  EXPECT_EQ(stealth.stealthState, TGreenGuardStealthMB::kVisible);
  EXPECT_EQ(stealth.state, TGuardMB::kReturning);
  stealth.Stop();
  EXPECT_EQ(stealth.stealthState, TGreenGuardStealthMB::kStealthNone);
}

// Steering moves a carrying bearer only above 0.3; its speed factor moves
// toward the wanted one by at most 0.3 a second.
TEST_F(MinionCommands, TheBearerSteersAboveThreeTenthsAndEasesItsSpeedFactor) {
  TMinionE* minion = Minion(4, 4);
  TBrownFlagMB bearer;
  bearer.Reset(minion);
  bearer.flags |= TCBehavior::kFlagRunning;
  bearer.state = TFlagMB::kAtFlag;
  const TEVector3 north = {0.0f, 0.0f, 1.0f};
  bearer.SteerBearer(north, 0.31f);
  EXPECT_EQ(bearer.state, TFlagMB::kAtFlag) << "only while carrying";
  bearer.carrying = 1;
  bearer.SteerBearer(north, 0.3f);
  EXPECT_EQ(bearer.state, TFlagMB::kAtFlag);
  bearer.SteerBearer(north, 0.31f);
  EXPECT_EQ(bearer.state, TFlagMB::kSteered);
  EXPECT_EQ(bearer.steerDirection.z, 1.0f);
  bearer.SteerBearer(north, 0.3f);
  EXPECT_EQ(bearer.state, TFlagMB::kAtFlag) << "back to standing at the flag";
  struct Case {
    float from, to;
    int64_t elapsed;
    float wanted;
  };
  for (const Case& c : {Case{1.0f, 0.5f, 1000000, 0.7f}, Case{0.5f, 1.0f, 500000, 0.65f}, Case{0.9f, 1.0f, 1000000, 1.0f},
                        Case{0.6f, 0.5f, 1000000, 0.5f}, Case{0.8f, 0.5f, -5, 0.8f}})
    EXPECT_NEAR(TFlagMB::StepSpeedFactor(c.from, c.to, c.elapsed), c.wanted, 1e-6f) << c.from << " to " << c.to;
  bearer.flags = 0;
}

// The task hands its flag to the bearer's flag behaviours; a bearer that
// stops for another flag behaviour stays the task's bearer, one that stops
// for anything else makes the task drop it, and the dropped behaviour lets
// go of the task.
TEST_F(MinionCommands, ABearerHandedToAnotherFlagBehaviourStaysTheTasksBearer) {
  TGuardPT* guard = Guard(At(8.0f, 8.0f));
  TMinionE* minion = Minion(16, 16);
  TERef made;
  made.Adopt(new TBrownFlagMB);
  auto* bearer = made.As<TBrownFlagMB>();
  minion->behaviorManager.behaviors.Add(bearer);
  ASSERT_EQ(guard->AddMinion(minion), 0);
  ASSERT_EQ(guard->bearer.Get(), minion);
  EXPECT_EQ(bearer->assigned, 1);
  EXPECT_TRUE(bearer->IsApplicable());
  EXPECT_EQ(bearer->guardTask, guard);
  EXPECT_EQ(bearer->flagObject, guard->GetFlag());
  bearer->UpdatePriority(0, 0);
  EXPECT_EQ(bearer->GetIdlePriority(), 84) << "not standing at the flag";
  bearer->Reset(minion);
  TBrownFlagMB other;
  bearer->RequestStop(&other);
  EXPECT_TRUE(bearer->flags & TCBehavior::kFlagFinished);
  bearer->Stop();
  EXPECT_EQ(guard->bearer.Get(), minion) << "handed to another flag behaviour";
  bearer->RequestStop(nullptr);
  bearer->Stop();
  EXPECT_EQ(guard->bearer.Get(), nullptr);
  EXPECT_EQ(bearer->assigned, 0) << "let go by the task";
  EXPECT_FALSE(bearer->IsApplicable());
  bearer->UpdatePriority(0, 0);
  EXPECT_EQ(bearer->GetIdlePriority(), 0);
}

}  // namespace
