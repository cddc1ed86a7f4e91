// The control-machine task through the player's task manager: who may
// join, boarding and the crew action of the held point, the machine's say
// over releases, and a riding minion dismounting first.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Tasks/ControlMachineTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/Machine.h"
#include "game/Machines/Ship.h"
#include "game/Player/ControlMachineTask.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"
#include "render/Models/REAttachPoint.h"

namespace controlmachinetasktests {

using worktaskworld::kStep;
constexpr int32_t kTerrainLayer = locomotiontest::kTerrain;

// The oarsman action as the behaviour sees it: the side it was given.
class HeldOarsman : public behaviorworld::HeldAction {
 public:
  // A request of another type is refused and not counted, so the counter shows ship requests
  // alone.
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* record = RequestRecord<TCShipRequest>(request, kActionRequestShip);
    if (!record) return -1;
    lastSide = record->oarSide;
    ++starts;
    return 0;
  }
  // The action entities are created by the resource, out of the test's reach, so what they saw is
  // kept in statics.
  static int32_t lastSide;
  static int32_t starts;
};
int32_t HeldOarsman::lastSide = -1;
int32_t HeldOarsman::starts = 0;

// An action resource whose entity is the recording double, which is how the behaviour's request
// ends up in the statics above.
class OarsmanR : public TCActionR {
  TE_CLASS_INFO(OarsmanR, TCActionR, 0x4644be)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldOarsman>(out); }
};

// The jump as the behaviour asks it: its target.
class HeldCrewJump : public behaviorworld::HeldAction {
 public:
  // The targets are copied out during the call, so the tests never look at the request after it
  // returns.
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* fill = RequestRecord<TCJumpFill>(request, kActionRequestJump);
    if (!fill || !fill->request) return -1;
    targetKind = fill->request->targetKind;
    attachKind = fill->request->attachTarget.kind;
    attachEntity = fill->request->attachTarget.entity.Get();
    node = fill->request->targetNode;
    return 0;
  }
  static int32_t targetKind, attachKind;
  static TEObject* attachEntity;
  static TKZNode node;
};
int32_t HeldCrewJump::targetKind = -1;
int32_t HeldCrewJump::attachKind = -1;
TEObject* HeldCrewJump::attachEntity = nullptr;
TKZNode HeldCrewJump::node;

// Does for the jump what the resource above does for the oarsman action.
class JumpR : public TCActionR {
  TE_CLASS_INFO(JumpR, TCActionR, 0x464428)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldCrewJump>(out); }
};

// Builds a world with one machine, one crew point and minions that join through the player's task
// manager. Actions do not finish by themselves here; a test reports their end by sending the
// event.
class ControlMachineTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    oarsman.Adopt(new OarsmanR);
    SetUpWorkKind(oarsman, nullptr);
    // A fatal failure inside a helper leaves only that helper, so it has to be checked for here.
    if (HasFatalFailure()) return;
    jump.Adopt(new JumpR);
    // The id has to agree with the one listed in the default set, and the set is resolved only
    // after the jump is in the action list.
    jump.As<TCActionR>()->actionId = 3;
    kind.actionList.Add(jump.Get());
    behaviorworld::ListInDefaultSet(&kind, 3);
    kind.actionManager.defaultSet->ResolveItems();
    // Statics outlive a test, so each one starts from values that no request has written.
    HeldOarsman::lastSide = -1;
    HeldOarsman::starts = 0;
    HeldCrewJump::targetKind = -1;
    HeldCrewJump::attachKind = -1;
    HeldCrewJump::attachEntity = nullptr;
  }
  // A ship (or a catapult) with one crew point of the kind.
  void MakeMachine(bool ship, int32_t pointKind) {
    // The cast gives both branches of the conditional a common type.
    machineHeld.Adopt(ship ? static_cast<TMachineOE*>(new TShipOE) : new TCatapultOE);
    machine = machineHeld.As<TMachineOE>();
    auto* point = new TAttachPoint;
    point->direction = {1.0f, 0.0f, 0.0f};
    trackerResource.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = TMachineOE::kCrewColour;
    // The point's kind is what later decides the crew action, for example which side an oarsman
    // gets.
    prop->shipSubType = pointKind;
    trackerResource.props.Add(prop);
    prop->Release();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(machine), 0);
    machine->flags |= TKZEntity::kFlagActive;
    // The points and properties must be in the resource before it is bound, since binding makes
    // the crew states that the tests read.
    ASSERT_EQ(machine->BindCrewPoints(&trackerResource), 0);
    target.entity = machine;
  }
  // Minions, tasks, mounts and the machine refer to one another, so the links are cut by hand
  // before the characters are released. Attachments go first, then task, mount and group, then
  // behaviours and actions.
  void TearDown() override {
    for (TMinionE* minion : minions) {
      minion->attachChild.DetachAll();
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->riddenCharacter = nullptr;
      minion->dismountContext = nullptr;
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    // A test may have made no machine. If there is one, its crew points are unbound while the
    // characters still exist.
    if (machine) machine->crew.Unbind();
    ReleaseCharacters();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  TMinionE* Minion() {
    // Minions stand 4 nodes apart along x, at 10, 14, 18 and so on, so they do not share a place.
    TMinionE* minion = PlaceKind<TMinionE>(&kind, 10 + 4 * static_cast<int32_t>(minions.size()), 10);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    minions.push_back(minion);
    const TEVector3 at = minion->GetWorldTransform().position;
    // The boarding place is set 2 units beside the newest minion, so placing another one moves it.
    machine->boardingTargets = {{at.x + 2.0f, at.y, at.z}};
    return minion;
  }
  // A minion on the task with its behaviour.
  TControlMachinePB* Crew() {
    TMinionE* minion = Minion();
    EXPECT_EQ(player->taskManager.AssignMinion(target, TControlMachinePT::kKind, minion, 1), 0);
    EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 1);
    // Callers must check for null, which means the join did not leave exactly one forced
    // behaviour.
    return minion->behaviorManager.forced.GetCount() == 1
               ? static_cast<TControlMachinePB*>(minion->behaviorManager.forced.GetItem(0))
               : nullptr;
  }
  void Think() {
    // The clock moves on after the loop, so the minions in one round see the same time.
    for (TMinionE* minion : minions) minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }
  static void Succeed(TControlMachinePB* crew) {
    // The event carries the id of the action now running, so it must be sent while one is under
    // way.
    crew->HandleEvent({TCBehaviorEvent::kActionSucceeded, crew->actionId, nullptr});
  }
  // Walk, jump on, man the ship: the oarsman's side.
  void BoardAndRow(int32_t pointKind, int32_t side) {
    // Takes one crew member through the whole life of the behaviour, from the walk to the exit,
    // checking the state after each step.
    MakeMachine(true, pointKind);
    TControlMachinePB* crew = Crew();
    ASSERT_NE(crew, nullptr);
    Think();
    ASSERT_EQ(crew->state, TControlMachinePB::kWalking);
    ASSERT_NE(crew->actionId, -1);
    Succeed(crew);
    ASSERT_EQ(crew->state, TControlMachinePB::kJumpingOn);
    ASSERT_NE(crew->actionId, -1) << "the jump onto its point";
    EXPECT_EQ(HeldCrewJump::targetKind, kMoveTargetKindAttach);
    EXPECT_EQ(HeldCrewJump::attachKind, 1);
    EXPECT_EQ(HeldCrewJump::attachEntity, machine);
    // The plain pointer is dropped once checked, so it does not outlive the machine.
    HeldCrewJump::attachEntity = nullptr;
    Succeed(crew);
    EXPECT_EQ(crew->state, TControlMachinePB::kManning);
    EXPECT_EQ(HeldOarsman::starts, 1);
    EXPECT_EQ(HeldOarsman::lastSide, side);
    // Called back: it jumps off to an exit node the minion can stand on,
    // and once the jump has landed it leaves.
    const TKZNode exit = {minions.back()->GetNode().x + 4, minions.back()->GetNode().z, kTerrainLayer};
    // The first exit node lies at negative coordinates and cannot be stood on, so the second has
    // to be chosen.
    machine->exitNodes = {{-5, -5, kTerrainLayer}, exit};
    // The changed id no longer matches the minion's task, which the next update takes as the order
    // to leave.
    crew->taskId = 999;
    crew->Update(now, kStep);
    ASSERT_EQ(crew->state, TControlMachinePB::kLeaving);
    ASSERT_NE(crew->actionId, -1) << "the jump off";
    EXPECT_EQ(HeldCrewJump::targetKind, kMoveTargetKindNode);
    EXPECT_EQ(HeldCrewJump::node, exit);
    Succeed(crew);
    EXPECT_EQ(crew->state, TControlMachinePB::kLeft);
    EXPECT_EQ(crew->release, 1);
    // The point must be free again, or no other minion could take the place.
    EXPECT_EQ(machine->crew.GetState(0)->state, TAttachTrackerParentE::kStateFree);
  }
  TControlMachinePT* Task() {
    // Looked up afresh through the target, so it is null when the manager has no task on the
    // machine.
    return static_cast<TControlMachinePT*>(player->taskManager.FindTaskByTarget(target));
  }

  TERef oarsman, jump, machineHeld;
  TMachineOE* machine = nullptr;
  std::vector<TMinionE*> minions;
};

TEST_F(ControlMachineTasks, TheTaskTakesOnlyMinionsForAFreeCrewPlaceAndAsksTheMachine) {
  MakeMachine(true, 1);
  TMinionE* attached = Minion();
  attached->stateFlags |= TControlMachinePT::kRefusedStateFlag;
  EXPECT_NE(player->taskManager.AssignMinion(target, TControlMachinePT::kKind, attached, 1), 0);
  TControlMachinePB* crew = Crew();
  ASSERT_NE(crew, nullptr);
  TControlMachinePT* task = Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetKind(), 34);
  EXPECT_TRUE(task->IsTargetValid());
  // The manager's refusal above could have other causes; asking the task directly shows that the
  // flag alone is enough, as the crew point is not yet taken.
  EXPECT_EQ(task->AddMinion(attached), -1) << "flag 0x4000";
  Think();
  ASSERT_EQ(crew->state, TControlMachinePB::kWalking);
  EXPECT_NE(crew->attachKey, -1);
  // The flagged minion was placed first, so the crew member is at index 1.
  EXPECT_EQ(minions[1]->pushState[0], 1);
  EXPECT_EQ(minions[1]->pushState[1], -1);
  EXPECT_EQ(minions[1]->pushState[2], 0);
  // A boarding minion is taken out of play; the release test below checks that the flag comes
  // back.
  EXPECT_EQ(minions[1]->stateFlags & TCharacterE::kStateInPlay, 0u);
  // With the flag cleared, the next refusal can only come from the taken point.
  attached->stateFlags &= ~TControlMachinePT::kRefusedStateFlag;
  EXPECT_EQ(task->AddMinion(attached), -1) << "its only crew point is held";
  // Full, steerable: the machine's word.
  EXPECT_FALSE(task->IsFull());
  machine->stateFlags |= TMachineOE::kStateCrewFull;
  // The single point was already held while the task said it was not full: the answer follows the
  // machine's flag and not a count of points.
  EXPECT_TRUE(task->IsFull());
  EXPECT_FALSE(task->IsSteerable());
  machine->steerable = 1;
  EXPECT_TRUE(task->IsSteerable());
  // The focus stays once set.
  task->SetFocused();
  task->ClearFocused();
  EXPECT_EQ(task->focused, 1);
  machine->flags &= ~TKZEntity::kFlagActive;
  EXPECT_FALSE(task->IsTargetValid());
}

// Kind and side run crosswise: kind 2 rows on side 0 and kind 1 on side 1.
TEST_F(ControlMachineTasks, ACrewMemberOnAShipPointOfKind2BoardsAndRowsOnSide0) { BoardAndRow(2, 0); }

TEST_F(ControlMachineTasks, ACrewMemberOnAShipPointOfKind1BoardsAndRowsOnSide1) { BoardAndRow(1, 1); }

TEST_F(ControlMachineTasks, TheCrewActionFollowsThePointKindAndTheMachine) {
  using B = TControlMachinePB;
  struct Case {
    int32_t kind;
    bool ship, ballista;
    B::CrewAction expected;
  };
  // The same kind can mean different work. Kind 4 is a lookout on a ship but a catapult crew
  // elsewhere, and kind 2 rows on a ship but serves the ballista on one. Kinds 8 and 9 give the
  // catapult action in these rows, while 0 and 10 give none.
  const Case cases[] = {
      {1, true, false, B::kCrewOarsmanSide1}, {2, true, false, B::kCrewOarsmanSide0},
      {3, true, false, B::kCrewDrummer},      {4, true, false, B::kCrewLookout},
      {5, true, false, B::kCrewBallista},     {7, false, false, B::kCrewBallista},
      {2, false, true, B::kCrewBallista},     {4, false, false, B::kCrewCatapult},
      {8, true, false, B::kCrewCatapult},     {9, false, true, B::kCrewCatapult},
      {0, true, false, B::kCrewNone},         {10, false, false, B::kCrewNone},
  };
  for (const Case& one : cases)
    EXPECT_EQ(B::CrewActionFor(one.kind, one.ship, one.ballista), one.expected)
        << one.kind << " ship " << one.ship << " ballista " << one.ballista;
}

TEST_F(ControlMachineTasks, AShipMayKeepItsCrewOtherMachinesLetThemGo) {
  MakeMachine(true, 1);
  TControlMachinePB* crew = Crew();
  ASSERT_NE(crew, nullptr);
  // The release drops the behaviour from the minion, and the checks at the end still read its
  // state.
  TERef keep(crew);  // the stopped behaviour is looked at after its release
  Think();
  TMinionE* minion = minions.back();
  static_cast<TShipOE*>(machine)->crewReleaseAllowed = 0;
  // While the ship forbids it, the release fails and the minion keeps its task; the same call
  // succeeds once the flag is set.
  EXPECT_EQ(Task()->ReleaseMinion(minion), -1);
  EXPECT_EQ(minion->task.Get(), Task()) << "kept";
  static_cast<TShipOE*>(machine)->crewReleaseAllowed = 1;
  EXPECT_EQ(Task()->ReleaseMinion(minion), 0);
  EXPECT_EQ(minion->task.Get(), nullptr);
  // The release only asks for the stop; the updates let the behaviour run down to idle and give
  // back its point.
  Think();
  Think();
  EXPECT_EQ(crew->state, TControlMachinePB::kIdle) << "stopped";
  EXPECT_EQ(machine->crew.GetState(0)->state, TAttachTrackerParentE::kStateFree) << "its point given back";
  EXPECT_NE(minion->stateFlags & TCharacterE::kStateInPlay, 0u);
}

TEST_F(ControlMachineTasks, ARidingMinionDismountsFirstAndItsFirstStartFailsWithoutReleasingIt) {
  MakeMachine(false, 8);
  TControlMachinePB* crew = Crew();
  ASSERT_NE(crew, nullptr);
  TMinionE* minion = minions.back();
  TMinionE* mount = PlaceKind<TMinionE>(&kind, 30, 10);
  // The mount joins the list so that TearDown unlinks it as well.
  minions.push_back(mount);
  minion->riddenCharacter = mount;
  // Start is called directly, so its result can be checked. It fails because the minion has to
  // dismount first, but release stays 0, which keeps the minion on the task for a later try.
  EXPECT_LT(crew->Start(minion), 0);
  EXPECT_EQ(crew->release, 0) << "it stays on the task";
  EXPECT_EQ(crew->releaseOnEnd, 0);
  EXPECT_EQ(crew->state, TControlMachinePB::kEnded);
  EXPECT_EQ(minion->mountMode, 1) << "asked to dismount";
  ASSERT_NE(minion->dismountContext.Get(), nullptr);
  // The dismount context names the machine as the place to go.
  EXPECT_EQ(minion->dismountContext.As<TDismountBehaviorContext>()->to.entity.Get(), machine);
  EXPECT_EQ(machine->crew.GetState(0)->state, TAttachTrackerParentE::kStateFree);
  EXPECT_EQ(minion->task.Get(), Task());
}

TEST_F(ControlMachineTasks, ABehaviourWhoseMachineIsGoneCannotStartAndIsReleased) {
  MakeMachine(false, 8);
  TControlMachinePB* crew = Crew();
  ASSERT_NE(crew, nullptr);
  // Clearing the behaviour's own target stands for a machine that has vanished after the join.
  ClearMoveTarget(&crew->target);
  EXPECT_LT(crew->Start(minions.back()), 0);
  EXPECT_EQ(crew->release, 1);
  // No point was reserved, so there is none to give back.
  EXPECT_EQ(crew->attachKey, -1);
}

TEST_F(ControlMachineTasks, AWalkThatEndsEarlyOrAStopWhileBoardingEndsTheBehaviourOnce) {
  MakeMachine(false, 8);
  TControlMachinePB* crew = Crew();
  ASSERT_NE(crew, nullptr);
  Think();
  ASSERT_EQ(crew->state, TControlMachinePB::kWalking);
  // A failed walk ends the behaviour, asks for the minion's release and frees the point reserved
  // for it.
  crew->HandleEvent({TCBehaviorEvent::kActionFailed, crew->actionId, nullptr});
  EXPECT_EQ(crew->state, TControlMachinePB::kEnded);
  EXPECT_EQ(crew->release, 1);
  EXPECT_NE(crew->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(machine->crew.GetState(0)->state, TAttachTrackerParentE::kStateFree);
  // A stop request now changes nothing more.
  crew->release = 0;
  crew->HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_EQ(crew->release, 0);
}

}  // namespace controlmachinetasktests
