// The fallen minion's resurrection, the obelisk, lock-idle and bully task
// behaviours, and the green critter and object attach behaviours, on the
// small behaviour world with recording actions in place of the real ones.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Machines/WorkObjects.h"
#include "game/Minions/GreenMinionAttackBehavior.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionKinBehaviors.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Minions/MinionResurrectedBehavior.h"
#include "game/Minions/tests/OneSlotSurround.h"
#include "testsupport/DebugCapture.h"

// Named: the suite is built in one unit with the other minion suites.
namespace kintest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;
using startertest::RecordingAction;

// The tasks the behaviours look for, known by their class ids.
class ObeliskTask : public TEObject {
  TE_CLASS_INFO(ObeliskTask, TEObject, 0x46bc47)
};
class LockIdleTask : public TEObject {
  TE_CLASS_INFO(LockIdleTask, TEObject, 0x46bc4d)
};
class BullyTask : public TEObject {
  TE_CLASS_INFO(BullyTask, TEObject, 0x46bdfe)
};
class AttackTask : public TEObject {
  TE_CLASS_INFO(AttackTask, TEObject, 0x469002)
};

// Every task targets this obelisk.
TEObject* g_obelisk = nullptr;
int32_t ObeliskTarget(TEObject*, TMoveTarget* out) {
  ClearMoveTarget(out);
  if (!g_obelisk) return -1;
  out->entity = g_obelisk;
  return 0;
}

class MinionKinBehaviors : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    savedTasks = GetMinionTaskCalls();
    savedSurround = GetMinionSurroundCalls();
    TMinionTaskCalls tasks = savedTasks;
    tasks.taskTarget = &ObeliskTarget;
    SetMinionTaskCalls(tasks);
    // The fall and the patient's phases are picked by class; the jump and
    // the obelisk dance are found in the default set.
    Give(new FakeResource<0x464439, 0x46443a>, -1);
    Give(new FakeResource<0x46449d, 0x46449e>, -1);
    Give(new FakeResource<0x464428, 0x464429>, 40);
    Give(new FakeResource<0x46bc4a, 0x46bc49>, 41);
    ASSERT_EQ(kind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&kind, 40);
    behaviorworld::ListInDefaultSet(&kind, 41);
  }
  void TearDown() override {
    SetMinionTaskCalls(savedTasks);
    SetMinionSurroundCalls(savedSurround);
    g_obelisk = nullptr;
    for (TERef& b : behaviors) b = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->interactionManager.partners.clear();
      if (auto* minion = dynamic_cast<TMinionE*>(c)) minion->task = nullptr;
    }
    ReleaseCharacters();
    obelisk = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  void Give(TCActionR* action, int32_t id) {
    TERef item;
    item.Adopt(action);
    if (id >= 0) action->actionId = id;
    kind.actionList.Add(action);
  }
  TMinionE* Minion(int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    return minion;
  }
  // A dead minion with one resurrect claim.
  TMinionE* Body(int32_t x, int32_t z) {
    TMinionE* body = Minion(x, z);
    body->dead = 1;
    body->resurrectClaimCount = 1;
    return body;
  }
  template <class B>
  B* Make(TCharacterE* on) {
    behaviors.emplace_back();
    behaviors.back().Adopt(new B);
    auto* made = behaviors.back().As<B>();
    made->Reset(on);
    return made;
  }
  template <class Task>
  static void GiveTask(TMinionE* minion) {
    TERef task;
    task.Adopt(new Task);
    minion->task = task;
  }
  TPossessionObeliskOE* Obelisk(int32_t x, int32_t z) {
    obelisk.Adopt(new TPossessionObeliskOE);
    auto* made = obelisk.As<TPossessionObeliskOE>();
    TEVector3 at;
    EXPECT_GE(world.GetNodeManagerObject().GetNodePosition({x, z, locomotiontest::kTerrain}, &at), 0);
    made->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    g_obelisk = made;
    return made;
  }
  static RecordingAction* Newest(TCharacterE* character) {
    const int32_t count = character->actionControl.GetQueueCount();
    return count > 0 ? startertest::Queued(*character, count - 1) : nullptr;
  }
  static TCBehaviorEvent Ended(int32_t actionId) {
    return TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, actionId, nullptr};
  }

  TCharacterR kind;
  TCharacterR critterKind;
  TERef obelisk;
  std::vector<TERef> behaviors;
  TMinionTaskCalls savedTasks;
  TMinionSurroundCalls savedSurround;
};

// ---- The fallen minion ------------------------------------------------------------------------

// Only a claimed dead minion is taken (an unclaimed one is asked again in
// half a second); once started it lies still, and a claim dropped before
// anybody picked it up ends it.
TEST_F(MinionKinBehaviors, AClaimDroppedBeforeThePickUpEndsTheResurrectedBody) {
  TMinionE* body = Body(20, 20);
  auto* patient = Make<TMinionResurrectedB>(body);
  body->resurrectClaimCount = 0;
  EXPECT_FALSE(patient->CanRunOn(body));
  EXPECT_FALSE(patient->CanStart());
  EXPECT_EQ(patient->delay, TMinionResurrectedB::kUnclaimedDelay);
  body->resurrectClaimCount = 1;
  ASSERT_TRUE(patient->CanRunOn(body));
  ASSERT_TRUE(patient->CanStart());
  ASSERT_EQ(patient->Start(body), 0);
  EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kWaiting);
  EXPECT_EQ(body->interactionManager.enabled, 0) << "a body perceives nothing";
  patient->Update(body->localTime, 33333);
  EXPECT_EQ(patient->GetRunningPriority(), 96);
  EXPECT_EQ(patient->flags & TCBehavior::kFlagFinished, 0);

  body->resurrectClaimCount = 0;
  patient->Update(body->localTime, 33333);
  EXPECT_NE(patient->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kDone);
  EXPECT_EQ(patient->GetRunningPriority(), 16);
}

// The minion's behaviour set makes it from its resource, and the dead
// minion's call queues it once.
TEST_F(MinionKinBehaviors, TheBodysSetMakesTheResurrectedBehaviourAndQueuesItOnce) {
  TERef own;
  own.Adopt(new TMinionResurrectedBR);
  kind.behaviorResources.resources.Add(own.Get());
  TMinionE* body = Body(20, 20);
  body->ResetBehaviors();
  ASSERT_GE(body->QueueResurrectedBehavior(), 0);
  ASSERT_EQ(body->behaviorManager.GetQueueCount(), 1);
  TEObject* queued = body->behaviorManager.GetQueueEntry(0).behavior.Get();
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->GetClassId(), TMinionResurrectedB::kClassId);
  EXPECT_EQ(static_cast<TCBehavior*>(queued)->resource, own.Get());
  EXPECT_LT(body->QueueResurrectedBehavior(), 0) << "already queued";
  body->behaviorManager.Clear();
}

// Picked up feet-first and carried, a dropped body falls where it is and
// lies once the fall ends; a drop of a lying body keeps it lying.
TEST_F(MinionKinBehaviors, ADroppedCarriedBodyFallsInPlaceThenLies) {
  TMinionE* body = Body(20, 20);
  auto* patient = Make<TMinionResurrectedB>(body);
  ASSERT_EQ(patient->Start(body), 0);
  patient->StartPickUp(0);
  ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kPickedUp);
  EXPECT_EQ(Newest(body)->Last<TCPhaseRequest>().phase, 1) << "the pick-up, feet-first";
  patient->StartCarriedMoving();
  ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kCarried);
  EXPECT_EQ(Newest(body)->Last<TCPhaseRequest>().phase, 3) << "carried moving, feet-first";
  patient->StartCarriedWaiting();
  EXPECT_EQ(Newest(body)->Last<TCPhaseRequest>().phase, 5) << "carried waiting, feet-first";

  patient->OnDropped();
  ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kFallingInPlace);
  const TCFallRequest drop = Newest(body)->Last<TCFallRequest>();
  EXPECT_EQ(drop.distance, 0.0f);
  EXPECT_EQ(drop.speed, 1.0f);
  EXPECT_NEAR(std::sqrt(drop.push.x * drop.push.x + drop.push.y * drop.push.y + drop.push.z * drop.push.z), 1.0f,
              1e-4f);
  patient->HandleEvent(Ended(patient->actionId));
  EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kLying);
  patient->OnDropped();
  EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kLying);
  EXPECT_EQ(patient->flags & TCBehavior::kFlagFinished, 0);

  // Head-first picks the other variant.
  TMinionE* other = Body(24, 20);
  auto* second = Make<TMinionResurrectedB>(other);
  ASSERT_EQ(second->Start(other), 0);
  second->StartPickUp(1);
  EXPECT_EQ(Newest(other)->Last<TCPhaseRequest>().phase, 0);
}

// A body whose claim goes while it is picked up or carried is given up
// abnormally: logged at level 4 by name, finished.
TEST_F(MinionKinBehaviors, AClaimDroppedWhileCarriedAbortsAbnormally) {
  for (const bool carried : {false, true}) {
    SCOPED_TRACE(carried);
    TMinionE* body = Body(carried ? 24 : 20, 20);
    auto* patient = Make<TMinionResurrectedB>(body);
    ASSERT_EQ(patient->Start(body), 0);
    patient->StartPickUp(1);
    if (carried) patient->StartCarriedMoving();
    body->resurrectClaimCount = 0;
    testsupport::DebugCapture log;
    patient->Update(body->localTime, 33333);
    EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kDone);
    EXPECT_NE(patient->flags & TCBehavior::kFlagFinished, 0);
    EXPECT_TRUE(log.Contains(4, "TMinionResurrectedB::AbnormalAbort() called for entity '"));
  }
}

// A negative speed throws the other way at its size; a direction too short
// to tell is replaced by a draw of the simulation's generator; the lift is
// at least 0.01. The body lands on the node it is thrown to, and while
// thrown it keeps priority 96 whoever claims it.
TEST_F(MinionKinBehaviors, ANegativeThrowSpeedThrowsBackAndAZeroDirectionDraws) {
  struct Case {
    TEVector3 direction;
    float speed;
    float lift;
    TEVector3 push;  // x > 1 marks the generator's draw
    float distance;
    float liftUsed;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f}, -3.0f, 2.0f, {-1.0f, 0.0f, 0.0f}, 3.0f, 2.0f},
      {{0.0f, 0.0f, 1.0f}, 4.0f, -1.0f, {0.0f, 0.0f, 1.0f}, 4.0f, 0.01f},
      {{0.0f, 0.00005f, 0.0f}, 2.0f, 1.0f, {2.0f, 0.0f, 0.0f}, 2.0f, 1.0f},
  };
  int32_t x = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TMinionE* body = Body(x, 20);
    x += 4;
    auto* patient = Make<TMinionResurrectedB>(body);
    ASSERT_EQ(patient->Start(body), 0);
    patient->SetResurrector(nullptr);
    ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kLying);
    TEVector3 drawn = c.push;
    if (c.push.x > 1.0f) {
      SeedRandom(4242);
      RandomUnitVector3(&drawn);
      SeedRandom(4242);
    }
    const TKZNode spot{30, 30, locomotiontest::kTerrain};
    patient->ThrowToSpot(spot, c.direction, c.speed, c.lift);
    ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kThrown);
    const TCFallRequest thrown = Newest(body)->Last<TCFallRequest>();
    EXPECT_FLOAT_EQ(thrown.push.x, drawn.x);
    EXPECT_FLOAT_EQ(thrown.push.y, drawn.y);
    EXPECT_FLOAT_EQ(thrown.push.z, drawn.z);
    EXPECT_EQ(thrown.distance, c.distance);
    EXPECT_FLOAT_EQ(thrown.speed, c.liftUsed);
    EXPECT_EQ(thrown.side, 1);
    EXPECT_EQ(body->GetNode(), spot);
    body->resurrectClaimCount = 0;
    patient->UpdatePriority(body->localTime, 0);
    EXPECT_EQ(patient->GetRunningPriority(), 96);
    patient->HandleEvent(Ended(patient->actionId));
    EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kLying);
    patient->UpdatePriority(body->localTime, 0);
    EXPECT_EQ(patient->GetRunningPriority(), 16);
  }
}

// Revived, the body lies again once nobody revives it any more; a finished
// revive clears the character state. On a body that left the world, or is
// dissolving, the finish aborts instead and leaves the state alone.
TEST_F(MinionKinBehaviors, FinishReviveOnABodyNoLongerUsableAborts) {
  enum Which { kUsable, kInactive, kDissolving };
  for (const Which which : {kUsable, kInactive, kDissolving}) {
    SCOPED_TRACE(which);
    TMinionE* body = Body(20 + 4 * which, 20);
    auto* patient = Make<TMinionResurrectedB>(body);
    ASSERT_EQ(patient->Start(body), 0);
    patient->BeginRevive();
    ASSERT_EQ(patient->resurrectState, TMinionResurrectedB::kReviving);
    EXPECT_EQ(Newest(body)->Last<TCPhaseRequest>().phase, 9) << "being resurrected, feet-first";
    body->resurrectorCount = 1;
    patient->Update(body->localTime, 33333);
    EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kReviving);
    body->characterState = 5;
    if (which == kInactive) body->flags &= ~TKZEntity::kFlagActive;
    if (which == kDissolving) body->stateFlags |= TCharacterE::kStateGibbed;
    patient->FinishRevive();
    EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kDone);
    EXPECT_NE(patient->flags & TCBehavior::kFlagFinished, 0);
    EXPECT_EQ(body->characterState, which == kUsable ? 0 : 5);
    body->flags |= TKZEntity::kFlagActive;
  }
  TMinionE* body = Body(40, 20);
  auto* patient = Make<TMinionResurrectedB>(body);
  ASSERT_EQ(patient->Start(body), 0);
  patient->BeginRevive();
  patient->Update(body->localTime, 33333);
  EXPECT_EQ(patient->resurrectState, TMinionResurrectedB::kLying) << "nobody revives it";
}

// ---- The task behaviours ----------------------------------------------------------------------

// The lock-idle, bully and dance behaviours end on the update after their
// task goes.
TEST_F(MinionKinBehaviors, TaskBehavioursEndOnTheUpdateAfterTheirTaskGoes) {
  SetMinionSurroundCalls(minionslots::OneSlotCalls());
  Obelisk(30, 30);
  TMinionE* victim = Minion(24, 20);

  TMinionE* idle = Minion(20, 20);
  GiveTask<LockIdleTask>(idle);
  TCBehavior* lock = Make<TLockIdleMB>(idle);
  ASSERT_EQ(lock->Start(idle), 0);

  TMinionE* bully = Minion(22, 20);
  GiveTask<BullyTask>(bully);
  SetMoveTargetEntity(victim, &bully->attackTarget);
  auto* bullying = Make<TBullyMB>(bully);
  ASSERT_EQ(bullying->Start(bully), 0);
  EXPECT_EQ(bullying->bullyMode, TBullyMB::kSurround);
  EXPECT_STREQ(bullying->GetDebugStateName().CStr(), "Surround Mode");

  TMinionE* dancer = Minion(20, 24);
  GiveTask<ObeliskTask>(dancer);
  TCBehavior* dance = Make<TDanceRoundPossessionObeliskMB>(dancer);
  ASSERT_EQ(dance->Start(dancer), 0);

  for (TCBehavior* b : {lock, static_cast<TCBehavior*>(bullying), dance}) {
    b->Update(b->character->localTime, 33333);
    EXPECT_EQ(b->flags & TCBehavior::kFlagFinished, 0) << b->GetClassName();
    static_cast<TMinionE*>(b->character)->task = nullptr;
    b->Update(b->character->localTime, 33333);
    EXPECT_NE(b->flags & TCBehavior::kFlagFinished, 0) << b->GetClassName();
  }
  EXPECT_EQ(lock->GetIdlePriority(), 16);
  EXPECT_EQ(lock->GetRunningPriority(), 81);
}

// Without a melee slot or a ring slot the bully cannot begin: it fails and
// lets go of the victim.
TEST_F(MinionKinBehaviors, ABullyThatCanBeginNeitherDropsTheVictim) {
  TMinionE* victim = Minion(24, 20);
  TMinionE* bully = Minion(22, 20);
  GiveTask<BullyTask>(bully);
  SetMoveTargetEntity(victim, &bully->attackTarget);
  auto* bullying = Make<TBullyMB>(bully);
  EXPECT_EQ(bullying->Start(bully), -1);
  EXPECT_FALSE(IsMoveTargetSet(bully->attackTarget));
  EXPECT_EQ(bullying->GetDebugStateName().CStr()[0], '\0');
}

// A dancer runs on a ring of its radius at run speed / radius; a movement
// that went idle before 120 ms passed chooses the next point at once, a
// moving one waits for the 120 ms.
TEST_F(MinionKinBehaviors, AnObeliskDancerWhoseMoveEndsEarlyPicksTheNextPointAtOnce) {
  TPossessionObeliskOE* stone = Obelisk(30, 30);
  TMinionE* dancer = Minion(20, 30);
  GiveTask<ObeliskTask>(dancer);
  auto* dance = Make<TDanceRoundPossessionObeliskMB>(dancer);
  ASSERT_EQ(dance->Start(dancer), 0);
  EXPECT_GE(dance->ringRadius, stone->danceRingRadius);
  EXPECT_LE(dance->ringRadius, stone->danceRingRadius + stone->danceRingWidth);
  EXPECT_NEAR(dance->angularSpeed, kind.runSpeed / dance->ringRadius, 1e-4f);
  TMovementController* controller = dancer->GetMovementController();
  const TEVector3 first = controller->direct.destination;
  // The point lies 3 m beyond the ring point, seen from the minion.
  const TEVector3 centre = stone->GetWorldTransform().position;
  const TEVector3 ring = {centre.x + dance->ringRadius * std::sin(dance->ringAngle), centre.y,
                          centre.z + dance->ringRadius * std::cos(dance->ringAngle)};
  const TEVector3 own = dancer->GetWorldTransform().position;
  const float toRing = std::hypot(ring.x - own.x, ring.z - own.z);
  EXPECT_NEAR(std::hypot(first.x - own.x, first.z - own.z), toRing + 3.0f, 1e-3f);

  controller->stage = kMoveStageDirect;
  dance->Update(dancer->localTime, 50000);
  EXPECT_EQ(dance->retargetIn, 70000);
  EXPECT_EQ(controller->direct.destination.x, first.x) << "still moving: the same point";
  controller->stage = kMoveStageIdle;
  dance->Update(dancer->localTime, 50000);
  EXPECT_EQ(dance->retargetIn, TDanceRoundPossessionObeliskMB::kRetargetInterval);
  EXPECT_NE(controller->direct.destination.x, first.x) << "idle after 100 ms: the next point";
}

// A stander asked to stop while it jumps on finishes the jump and then
// jumps off (to the obelisk's landing point) instead of dancing; one that
// landed dances and jumps off as soon as it is asked.
TEST_F(MinionKinBehaviors, AnObeliskStanderStoppedWhileJumpingOnJumpsOffInsteadOfDancing) {
  TPossessionObeliskOE* stone = Obelisk(30, 30);
  stone->landing.valid = 1;
  stone->landing.node = {26, 30, locomotiontest::kTerrain};
  TMinionE* leader = Minion(20, 20);
  TERef side;
  side.Adopt(new TGroupE);
  side.As<TGroupE>()->SetLeader(leader);
  side.As<TGroupE>()->id = 900;
  for (const bool stopEarly : {true, false}) {
    SCOPED_TRACE(stopEarly);
    TMinionE* stander = Minion(stopEarly ? 20 : 24, 26);
    GiveTask<ObeliskTask>(stander);
    stander->group = side;
    stander->groupId = 900;
    auto* stand = Make<TStandOnPossessionObeliskMB>(stander);
    ASSERT_EQ(stand->Start(stander), 0);
    ASSERT_EQ(stand->obeliskState, TStandOnPossessionObeliskMB::kJumpingOn);
    auto* pose = stand->jumpRecord.As<TCJDynamicTargetWorldPose>();
    ASSERT_NE(pose, nullptr);
    EXPECT_FLOAT_EQ(pose->values[1], stone->GetWorldTransform().position.y + stone->GetTopHeight());
    if (!stopEarly) {
      // It lands facing away from its group's leader.
      const TEVector3 from = leader->GetWorldTransform().position;
      const TEVector3 to = stone->GetWorldTransform().position;
      TEQuaternion facing;
      QuaternionRotationY(&facing, std::atan2(to.x - from.x, to.z - from.z));
      EXPECT_NEAR(pose->values[4], facing.y, 1e-5f);
      EXPECT_NEAR(pose->values[6], facing.w, 1e-5f);
    }
    if (stopEarly) stand->RequestStop(nullptr);
    EXPECT_EQ(stand->obeliskState, TStandOnPossessionObeliskMB::kJumpingOn) << "the jump goes on";
    stand->HandleEvent(Ended(stand->actionId));
    if (!stopEarly) {
      ASSERT_EQ(stand->obeliskState, TStandOnPossessionObeliskMB::kDancing);
      EXPECT_EQ(Newest(stander)->GetClassId(), 0x46bc49u) << "the dance on top";
      stand->RequestStop(nullptr);
    }
    ASSERT_EQ(stand->obeliskState, TStandOnPossessionObeliskMB::kJumpingOff);
    EXPECT_EQ(Newest(stander)->GetClassId(), 0x464429u) << "a jump down";
    stand->HandleEvent(Ended(stand->actionId));
    EXPECT_NE(stand->flags & TCBehavior::kFlagFinished, 0);
  }
}

// ---- Critters and objects -----------------------------------------------------------------------

// Both critter behaviours take a critter at once, unless the minion runs,
// queues or is forced the green minion attack.
TEST_F(MinionKinBehaviors, CritterBehavioursTakeCrittersUnlessTheGreenAttackHoldsTheMinion) {
  critterKind.critter = 1;
  TCharacterE* critter = PlaceKind(&critterKind, 24, 20);
  TMinionE* green = Minion(20, 20);
  auto* chase = Make<TGreenMinionCritterChaseB>(green);
  auto* bite = Make<TGreenMinionCritterAttackB>(green);
  EXPECT_TRUE(chase->IsValidTarget(critter));
  EXPECT_TRUE(bite->CanAttack(critter));
  TERef attack;
  attack.Adopt(new TGreenMinionAttackB);
  struct Case {
    const char* how;
    void (*hold)(TMinionE*, TCBehavior*);
  };
  const Case cases[] = {
      {"running", [](TMinionE* m, TCBehavior* b) { m->behaviorManager.running = b; }},
      {"queued", [](TMinionE* m, TCBehavior* b) { m->behaviorManager.queue.push_back({TERef(b), -1, 0, -1, 0}); }},
      {"forced", [](TMinionE* m, TCBehavior* b) { m->behaviorManager.forced.Add(b); }},
  };
  for (const Case& c : cases) {
    c.hold(green, attack.As<TCBehavior>());
    EXPECT_FALSE(chase->IsValidTarget(critter)) << c.how;
    EXPECT_FALSE(bite->CanAttack(critter)) << c.how;
    green->behaviorManager.running = nullptr;
    green->behaviorManager.queue.clear();
    green->behaviorManager.forced.SetCount(0);
  }
  // The mark is what takes it, before any test of the base: a dead critter
  // too, which unmarked the base refuses.
  critter->dead = 1;
  EXPECT_TRUE(chase->IsValidTarget(critter));
  EXPECT_TRUE(bite->CanAttack(critter));
  critterKind.critter = 0;
  EXPECT_FALSE(chase->IsValidTarget(critter));
  EXPECT_FALSE(bite->CanAttack(critter));
}

// The object attach finds nothing and asks again on the next pick (no
// delay), keeps its priority 82, and asks to stop once its minion's task is
// no attack task.
TEST_F(MinionKinBehaviors, TheObjectAttachRetriesAtOnceAndNeedsAnAttackTask) {
  TMinionE* green = Minion(20, 20);
  auto* attach = Make<TGreenNonCharAttachB>(green);
  attach->delay = 700000;
  EXPECT_FALSE(attach->CanStart());
  EXPECT_EQ(attach->delay, 0);
  EXPECT_EQ(attach->GetIdlePriority(), 82);
  EXPECT_EQ(attach->GetRunningPriority(), 82);
  auto* running = Make<TGreenNonCharAttachB>(green);
  GiveTask<AttackTask>(green);
  running->Update(green->localTime, 33333);
  EXPECT_EQ(running->flags & TCBehavior::kFlagStopRequested, 0);
  green->task = nullptr;
  running->Update(green->localTime, 33333);
  EXPECT_NE(running->flags & TCBehavior::kFlagStopRequested, 0);
}

}  // namespace kintest
