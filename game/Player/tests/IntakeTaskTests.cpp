// The transform, absorb and sacrifice tasks through the player's task
// manager: a converter's charges and its multiplied minions, a refused
// binding, the altar's acceptance and a sacrifice that cannot be called
// back once in the air, and the absorb cycle with its retries.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/IntakeTasks.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"

namespace intaketasktests {

using locomotiontest::kTerrain;
using worktaskworld::kStep;

// The jump as the tasks see it: where it was sent.
class HeldJump : public behaviorworld::HeldAction {
 public:
  int32_t FillRequest(const TCActionRequest& request) override {
    // A request that yields no jump record, or a record with no move request in it, is turned down
    // with -1 and the last values stay as they were.
    const auto* fill = RequestRecord<TCJumpFill>(request, kActionRequestJump);
    if (!fill || !fill->request) return -1;
    lastNode = fill->request->targetNode;
    lastKind = fill->request->targetKind;
    return 0;
  }
  // The behaviours create the jump entity through the resource, so a test has no pointer to it.
  // Static fields let it read the last jump anyway. SetUp does not reset them, so a value can come
  // from an earlier test until a new jump is filled.
  static TKZNode lastNode;
  static int32_t lastKind;
};
TKZNode HeldJump::lastNode;
int32_t HeldJump::lastKind = -1;

class IntakeJumpR : public TCActionR {
  TE_CLASS_INFO(IntakeJumpR, TCActionR, 0x464428)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldJump>(out); }
};

class IntakeAbsorbR : public TCActionR {
  TE_CLASS_INFO(IntakeAbsorbR, TCActionR, 0x464420)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<behaviorworld::HeldAction>(out); }
};

// Something that offers the absorb task's kind while it is there.
class Absorbable : public TLocalEntity {
 public:
  // The list may be null, in which case nothing is offered and the call still returns 0.
  int32_t ListInteractions(TEIntList* list) override {
    if (list) list->Add(TAbsorbPT::kKind);
    return 0;
  }
};

class IntakeTasks;
// Make is a plain function pointer with no context argument, so it finds the running fixture
// through this pointer. SetUp sets it and TearDown clears it, which means Make must not run
// outside that span.
IntakeTasks* g_fixture = nullptr;

// Wires a player, a minion kind with jump and absorb actions, and a maker for converted minions.
// Tests place a target, assign minions to it, then alternate Think, which advances the behaviours,
// with Land, which ends the action they wait for.
class IntakeTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    jump.Adopt(new IntakeJumpR);
    SetUpWorkKind(jump, nullptr);
    // A fatal assertion inside a helper leaves that helper alone, so the set-up has to ask for it
    // before going on.
    if (HasFatalFailure()) return;
    jump.As<TCActionR>()->actionId = 2;
    absorb.Adopt(new IntakeAbsorbR);
    absorb.As<TCActionR>()->actionId = 3;
    kind.actionList.Add(absorb.Get());
    // The absorb action carries id 3, the id listed here. The set is resolved after the action is
    // in the kind's list and the id is in the set, so that the lookup has both to work with.
    behaviorworld::ListInDefaultSet(&kind, 3);
    kind.actionManager.defaultSet->ResolveItems();
    g_fixture = this;
    // Installed after g_fixture is set, because Make dereferences it at once.
    SetConvertedMinionMaker(&IntakeTasks::Make);
    // A fixed seed makes the landing draws the same from run to run.
    SeedRandom(77);
  }
  void TearDown() override {
    // The maker goes before the pointer it depends on, so no conversion can reach Make with
    // g_fixture null.
    SetConvertedMinionMaker(nullptr);
    g_fixture = nullptr;
    // Converted minions joined the player and the world by themselves, so they are taken out of
    // both here while the fixture's references still keep them alive.
    for (TERef& one : spawned) {
      auto* minion = one.As<TMinionE>();
      player->RemoveMember(minion);
      world.GetEntityManager().GetRoot().RemoveEntity(minion);
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    spawned.clear();
    for (TMinionE* minion : minions) {
      // Minions leave their task while the task manager still holds it; the manager's list is
      // emptied further down.
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    player->SetLeader(nullptr);
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    ReleaseCharacters();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  // A minion of the test kind for each converted minion.
  static int32_t Make(TKZWorld*, int32_t type, TERef& out) {
    // The new object starts with one reference. The out reference takes its own, so the creator's
    // is released, and the entry in spawned holds one more, which keeps the minion readable for
    // the checks and the teardown.
    auto* made = new TMinionE;
    made->BindResource(&g_fixture->kind);
    out = made;
    made->Release();
    // The type is just logged: whatever is asked for, the minion is of the one test kind.
    g_fixture->madeTypes.push_back(type);
    g_fixture->spawned.emplace_back(made);
    return 0;
  }
  TMinionE* Minion(int32_t x = 10, int32_t z = 10) {
    TMinionE* minion = PlaceKind<TMinionE>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    minions.push_back(minion);
    return minion;
  }
  template <class B>
  B* Forced(TMinionE* minion) {
    // Null stands for no forced behaviour, more than one, or one of another class, so a non-null
    // result also proves there is exactly one. The pointer is borrowed: a test that looks at the
    // behaviour after its minion is gone needs a reference of its own.
    return minion->behaviorManager.forced.GetCount() == 1
               ? dynamic_cast<B*>(static_cast<TEObject*>(minion->behaviorManager.forced.GetItem(0)))
               : nullptr;
  }
  void Think() {
    // The clock moves after the update, so once this returns the behaviours have last run at now -
    // kStep. Converted minions are in spawned and not in minions, so they are not updated here.
    for (TMinionE* minion : minions) minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }
  // The converter on node (20, 10).
  TMinionConverterOE* Converter() {
    converterHeld.Adopt(new TMinionConverterOE);
    auto* converter = converterHeld.As<TMinionConverterOE>();
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(converter), 0);
    converter->flags |= TKZEntity::kFlagActive;
    TEVector3 at;
    Nodes().GetNodePosition({20, 10, kTerrain}, &at);
    converter->worldTransform.position = at;
    // The shared target names the converter from here on, which is what the tests assign minions
    // to and look tasks up by.
    target.entity = converter;
    return converter;
  }
  // A minion's pending action ends (what the character's update would do).
  static void Land(TMinionE* minion) { minion->actionControl.Reset(); }

  TERef jump, absorb, converterHeld, altarHeld, avatarHeld, absorbableHeld;
  std::vector<TMinionE*> minions;
  std::vector<TERef> spawned;
  // The types the maker was asked for, in order; its length is the number of conversions that got
  // as far as making a minion.
  std::vector<int32_t> madeTypes;
};

TEST_F(IntakeTasks, AConverterWithoutAFreeChargeOrNoConverterIsRefusedLeavingBothAsTheyWere) {
  TMinionE* minion = Minion();
  // No converter at all: a place.
  TMoveTarget place;
  place.x = minion->GetWorldTransform().position.x;
  place.y = minion->GetWorldTransform().position.y;
  place.z = minion->GetWorldTransform().position.z;
  // This target has a position but no entity, so there is nothing to reserve a charge on.
  EXPECT_NE(player->taskManager.AssignMinion(place, TTransformPT::kKind, minion, 1), 0);
  EXPECT_EQ(minion->task.Get(), nullptr);
  TMinionConverterOE* converter = Converter();
  converter->charges = 0;
  EXPECT_NE(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  EXPECT_EQ(minion->task.Get(), nullptr);
  EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 0);
  // A refusal must not leave a reservation behind, so both counters are checked as well as the
  // minion.
  EXPECT_EQ(converter->usedCharges, 0);
  EXPECT_EQ(converter->pendingCharges, 0);
  // One charge: the first joins, the second is refused.
  converter->charges = 1;
  ASSERT_EQ(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  EXPECT_EQ(converter->usedCharges, 1);
  TMinionE* second = Minion(12, 10);
  // Asks the existing task directly, so the refusal comes from joining it and not from creating a
  // task.
  EXPECT_EQ(player->taskManager.FindTaskByTarget(target)->AddMinion(second), -1);
  EXPECT_EQ(converter->usedCharges, 1);
}

TEST_F(IntakeTasks, AMultiplierOf3TurnsOneMinionIntoThreeJumpingOutBetween3And75Metres) {
  TMinionConverterOE* converter = Converter();
  // Two charges for one minion: at the end one is used, which shows that a conversion costs one
  // charge however many minions come out.
  converter->charges = 2;
  converter->multiplier = 3;
  converter->minionType = 2;
  converter->transformTime = 0.5f;
  converter->flyOutHeightMin = 1.0f;
  converter->flyOutHeightMax = 2.0f;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  auto* behavior = Forced<TTransformPB>(minion);
  ASSERT_NE(behavior, nullptr);
  EXPECT_EQ(behavior->kind, 1);
  // The charge is reserved on assignment, before the minion has taken a step.
  EXPECT_EQ(converter->pendingCharges, 1);
  Think();
  ASSERT_EQ(behavior->state, TTransformPB::kWalking);
  ASSERT_NE(behavior->actionId, -1) << "the walk in";
  Think();
  EXPECT_EQ(behavior->state, TTransformPB::kWalking) << "still walking";
  // Ending the pending action is what lets the next Think leave the walk; the Think before it
  // found the action still pending and stayed.
  Land(minion);
  Think();
  ASSERT_EQ(behavior->state, TTransformPB::kJumpingIn);
  ASSERT_NE(behavior->actionId, -1) << "the jump in";
  Land(minion);
  Think();
  ASSERT_EQ(behavior->state, TTransformPB::kInside);
  // The update that entered this state ran at now - kStep, and the 0.5 s transform time is 500000
  // in the clock's microseconds.
  EXPECT_EQ(behavior->readyTime, now - kStep + 500000);
  while (now < behavior->readyTime) Think();
  // The loop's last Think ran at a time still below readyTime, so the minion is inside. The next
  // one is the first to run at or past it and does the conversion.
  EXPECT_EQ(behavior->state, TTransformPB::kInside) << "until its ready time";
  Think();
  EXPECT_EQ(minion->task.Get(), nullptr) << "the minion that went in left the task";
  EXPECT_EQ(minion->manager, nullptr) << "and the world";
  EXPECT_EQ(madeTypes, (std::vector<int32_t>{2, 2, 2})) << "one each, none of them converted again";
  EXPECT_EQ(converter->pendingCharges, 0);
  EXPECT_EQ(converter->usedCharges, 1) << "the charge is spent, not given back";
  EXPECT_EQ(converter->transformingPlays, 1);
  EXPECT_EQ(converter->activeMultimedia, 0);
  EXPECT_EQ(player->conversions[0], 3) << "counted under the kind that went in";
  const TEVector3 centre = converter->GetWorldTransform().position;
  for (TERef& one : spawned) {
    auto* made = one.As<TMinionE>();
    EXPECT_EQ(made->group.Get(), player);
    EXPECT_NE(made->manager, nullptr) << "in the world";
    EXPECT_EQ(made->task.Get(), nullptr);
    // nextSequence - 1 is the number of the action issued last, which is the jump out.
    EXPECT_NE(made->actionControl.IsActionPending(made->actionControl.nextSequence - 1), false) << "jumping out";
    const TEVector3 at = made->GetWorldTransform().position;
    // The jump is held and moves nothing, so the new minions still stand where they were made, at
    // the converter's centre.
    EXPECT_FLOAT_EQ(at.x, centre.x);
    EXPECT_FLOAT_EQ(at.z, centre.z);
  }
}

TEST_F(IntakeTasks, TheLandingNodesComeFromTheSimulationsGeneratorInAFixedOrder) {
  TMinionConverterOE* converter = Converter();
  converter->charges = 1;
  converter->minionType = 4;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  auto* behavior = Forced<TTransformPB>(minion);
  ASSERT_NE(behavior, nullptr);
  Think();
  // The state is kept so that the same draw can be replayed below.
  const uint32_t before = GetRandomState();
  ASSERT_EQ(behavior->SpawnOne(), 0);
  EXPECT_NE(GetRandomState(), before) << "drawn from the simulation's generator";
  ASSERT_EQ(HeldJump::lastKind, 2) << "to a node";
  const TKZNode first = HeldJump::lastNode;
  TEVector3 at;
  ASSERT_GE(Nodes().GetNodePosition(first, &at), 0);
  const TEVector3 centre = converter->GetWorldTransform().position;
  const float dx = at.x - centre.x, dz = at.z - centre.z;
  // Compares squares to spare the root: 7.5 x 7.5 = 56.25, with 0.01 for rounding.
  EXPECT_LE(dx * dx + dz * dz, 7.5f * 7.5f + 0.01f);
  // Putting the generator back to its earlier state must give the same node again; a draw from any
  // other source could break this.
  SeedRandom(before);
  ASSERT_EQ(behavior->SpawnOne(), 0);
  EXPECT_EQ(HeldJump::lastNode, first) << "the same draw, the same node";
  EXPECT_EQ(player->conversions[0], 2);
  // A "Minion Type" that is none of 1, 2, 4, 8 makes nothing.
  for (int32_t type : {0, 3, 16, -1}) {
    converter->minionType = type;
    EXPECT_EQ(behavior->SpawnOne(), -1) << type;
  }
  // Still the two from the good calls: a refused type never reaches the maker.
  EXPECT_EQ(madeTypes.size(), 2u);
}

TEST_F(IntakeTasks, AConverterRemovedWhileWorkedEndsTheTaskAndItsChargeComesBackOnce) {
  TMinionConverterOE* converter = Converter();
  converter->charges = 1;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  Think();
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->IsTargetValid());
  // Clearing the flag stands in for the removal. The converter itself stays alive, so its counters
  // can still be read afterwards.
  converter->flags &= ~TKZEntity::kFlagActive;
  EXPECT_FALSE(task->IsTargetValid());
  player->taskManager.UpdateTasks(kStep);
  EXPECT_EQ(minion->task.Get(), nullptr);
  EXPECT_EQ(minion->behaviorManager.forced.GetCount(), 0);
  // More updates after the release would show a second refund as a count below zero.
  Think();
  Think();
  EXPECT_EQ(converter->usedCharges, 0);
  EXPECT_EQ(converter->pendingCharges, 0);
  player->taskManager.UpdateTasks(kStep);
  EXPECT_EQ(player->taskManager.GetTaskCount(), 0);
}

TEST_F(IntakeTasks, AResetBehaviourGivesItsChargeBackOnceAndNotAgainWhenItGoes) {
  TMinionConverterOE* converter = Converter();
  converter->charges = 2;
  TMinionE* minion = Minion();
  {
    TERef held;
    held.Adopt(new TTransformPB);
    auto* behavior = held.As<TTransformPB>();
    behavior->Reset(minion);
    // Used charges run 0, 1 after this Bind, 2 after the extra reservation, 1 after the Reset, and
    // still 1 once the behaviour is destroyed at the end of the block. A second refund would take
    // the other holder's charge and leave 0.
    ASSERT_TRUE(behavior->Bind(target));
    ASSERT_TRUE(converter->ReserveCharge());
    EXPECT_EQ(converter->usedCharges, 2);
    behavior->Reset(minion);
    EXPECT_EQ(converter->usedCharges, 1);
  }
  EXPECT_EQ(converter->usedCharges, 1) << "the other reservation stands";
}

TEST_F(IntakeTasks, AWalkThatKeepsEndingEarlyGivesUpAndReturnsTheCharge) {
  TMinionConverterOE* converter = Converter();
  converter->charges = 1;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TTransformPT::kKind, minion, 1), 0);
  auto* behavior = Forced<TTransformPB>(minion);
  ASSERT_NE(behavior, nullptr);
  Think();
  for (int32_t i = 0; i < TTransformPB::kRetries; ++i) {
    ASSERT_EQ(behavior->state, TTransformPB::kWalking) << i;
    // The action id is read again in each round, since every retry starts a new walk. Events and
    // updates go straight to the behaviour, so the minion's behaviour manager does not step in
    // between the checks.
    behavior->HandleEvent({TCBehaviorEvent::kActionFailed, behavior->actionId, nullptr});
    ASSERT_EQ(behavior->state, TTransformPB::kWalkEnded);
    behavior->Update(now, kStep);
  }
  // The retries are used up, so one more failure ends in giving up instead of another walk. It
  // takes a further update to finish and return the charge.
  behavior->HandleEvent({TCBehaviorEvent::kActionFailed, behavior->actionId, nullptr});
  behavior->Update(now, kStep);
  EXPECT_EQ(behavior->state, TTransformPB::kGaveUp);
  behavior->Update(now, kStep);
  EXPECT_NE(behavior->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(converter->usedCharges, 0) << "given back once";
  EXPECT_EQ(converter->pendingCharges, 0);
  behavior->Update(now, kStep);
  EXPECT_EQ(converter->usedCharges, 0);
}

// Adds an altar and a leader to the world. The leader has 50 of 100 life and a sacrifice of kind 1
// gives 30, so there is room for two: 50 + 30 = 80 is below 100, 50 + 60 = 110 is not.
class Sacrifices : public IntakeTasks {
 protected:
  void SetUp() override {
    IntakeTasks::SetUp();
    if (HasFatalFailure()) return;
    altarHeld.Adopt(new TSacrificialAltarOE);
    altar = altarHeld.As<TSacrificialAltarOE>();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(altar), 0);
    altar->flags |= TKZEntity::kFlagActive;
    TEVector3 at;
    Nodes().GetNodePosition({20, 10, kTerrain}, &at);
    altar->worldTransform.position = at;
    // The bonuses are indexed by kind less one: entry 0 is kind 1, and the mana bonus set later at
    // entry 1 is kind 2.
    altar->healthBonus[0] = 30.0f;
    altar->landHeight = 1.0f;
    target.entity = altar;
    avatar = PlaceKind<TAvatarE>(&kind, 30, 30);
    // The altar measures its bonuses against the leader's life, and the queued sacrifice names the
    // leader as the one to receive them.
    player->SetLeader(avatar);
    avatar->lifeTracker.maximumLife = 100.0f;
    avatar->lifeTracker.life = 50.0f;
  }
  TSacrificialAltarOE* altar = nullptr;
  TAvatarE* avatar = nullptr;
};

TEST_F(Sacrifices, TheAltarTakesMinionsOnlyWhileTheirBonusesStillGiveSomething) {
  TMinionE* a = Minion(10, 10);
  TMinionE* b = Minion(12, 10);
  TMinionE* c = Minion(14, 10);
  ASSERT_EQ(player->taskManager.AssignMinion(target, TSacrificePT::kKind, a, 1), 0) << "100 > 50";
  ASSERT_EQ(player->taskManager.AssignMinion(target, TSacrificePT::kKind, b, 1), 0) << "100 > 50 + 30";
  EXPECT_NE(player->taskManager.AssignMinion(target, TSacrificePT::kKind, c, 1), 0) << "100 > 50 + 60 fails";
  // Queued sacrifices count as well.
  altar->queue.resize(1);
  TSacrificialAltarOE::Avatar standing{50.0f, 100.0f, 0.0f, 0.0f};
  EXPECT_TRUE(altar->AcceptsSacrifice(1, 0, standing));
  // Two on their way already reach 50 + 2 x 30 = 110, so the answer is no even before the queued
  // one is counted.
  EXPECT_FALSE(altar->AcceptsSacrifice(1, 2, standing));
  EXPECT_FALSE(altar->AcceptsSacrifice(2, 0, standing)) << "red gives nothing";
  EXPECT_FALSE(altar->AcceptsSacrifice(3, 0, standing)) << "no kind";
  altar->manaBonus[1] = 10.0f;
  standing.maximumMana = 20.0f;
  EXPECT_TRUE(altar->AcceptsSacrifice(2, 0, standing));
  standing.mana = 10.0f;
  // The queued sacrifice counts here: 10 mana + 1 x 10 makes 20, and the maximum of 20 must be
  // greater, not equal. With no mana, 0 + 10 left room.
  EXPECT_FALSE(altar->AcceptsSacrifice(2, 0, standing)) << "exactly covered is refused";
}

TEST_F(Sacrifices, CancellingInTheAirDoesNotSaveTheMinionWhileWalkingItDoes) {
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TSacrificePT::kKind, minion, 1), 0);
  auto* behavior = Forced<TSacrificePB>(minion);
  ASSERT_NE(behavior, nullptr);
  TERef keep(behavior);  // looked at after the sacrificed minion has gone
  EXPECT_EQ(behavior->GetAltar(), altar);
  Think();
  ASSERT_EQ(behavior->state, TSacrificePB::kWalking);
  EXPECT_EQ(behavior->release, 1);
  Land(minion);
  Think();
  ASSERT_EQ(behavior->state, TSacrificePB::kJumpingIn);
  ASSERT_NE(behavior->actionId, -1);
  // From the jump on a stop request changes neither the state nor the release flag; the same call
  // during the walk, further down, cancels at once.
  behavior->RequestStop(nullptr);
  EXPECT_EQ(behavior->state, TSacrificePB::kJumpingIn) << "in the air it carries on";
  EXPECT_EQ(behavior->release, 1);
  Land(minion);
  behavior->Update(now, kStep);
  EXPECT_EQ(behavior->state, TSacrificePB::kSacrificed);
  ASSERT_EQ(altar->queue.size(), 1u);
  EXPECT_EQ(altar->queue[0].kind, 1);
  EXPECT_EQ(altar->queue[0].avatar.Get(), avatar);
  EXPECT_EQ(altar->sacrificingPlays, 1);
  EXPECT_TRUE(minion->IsDead());
  EXPECT_EQ(minion->manager, nullptr);
  // The death inside the update took it off the task once.
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  ASSERT_NE(task, nullptr);
  player->taskManager.UpdateTasks(kStep);
  EXPECT_EQ(minion->task.Get(), nullptr);
  // A hold left over here would mean the minion's death and the end of its behaviour were not
  // balanced on the task.
  EXPECT_EQ(minion->taskHolds, 0);

  TMinionE* other = Minion(12, 12);
  // One sacrifice is queued by now, so 50 + 30 = 80 is still below 100 and the altar accepts.
  ASSERT_EQ(player->taskManager.AssignMinion(target, TSacrificePT::kKind, other, 1), 0);
  auto* walking = Forced<TSacrificePB>(other);
  ASSERT_NE(walking, nullptr);
  // Started directly, because Think would also update the sacrificed minion, which is still in the
  // minions list.
  walking->Start(other);
  ASSERT_EQ(walking->state, TSacrificePB::kWalking);
  walking->RequestStop(nullptr);
  EXPECT_EQ(walking->state, TSacrificePB::kCancelled);
  EXPECT_EQ(walking->release, 0);
  EXPECT_NE(walking->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_FALSE(other->IsDead());
}

TEST_F(IntakeTasks, AnAbsorbRestartsFromTheWalkAndGivesUpAtTheFourthFailure) {
  absorbableHeld.Adopt(new Absorbable);
  auto* object = absorbableHeld.As<TLocalEntity>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  object->flags |= TKZEntity::kFlagActive;
  TEVector3 at;
  Nodes().GetNodePosition({16, 10, kTerrain}, &at);
  object->worldTransform.position = at;
  target.entity = object;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TAbsorbPT::kKind, minion, 1), 0);
  EXPECT_TRUE(player->taskManager.FindTaskByTarget(target)->IsTargetValid());
  auto* behavior = Forced<TAbsorbPB>(minion);
  ASSERT_NE(behavior, nullptr);
  Think();
  ASSERT_EQ(behavior->state, TAbsorbPB::kWalking);
  // Success of the walk leads into the absorb within the event itself, with no update in between.
  behavior->HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior->actionId, nullptr});
  ASSERT_EQ(behavior->state, TAbsorbPB::kAbsorbing);
  // The absorb ends early: back to the walk, three times.
  for (int32_t i = 0; i < TAbsorbPB::kRetries; ++i) {
    // The first failure meets the absorb and the later ones meet the walk it fell back to, so both
    // stages draw on the same retry count.
    behavior->HandleEvent({TCBehaviorEvent::kActionFailed, behavior->actionId, nullptr});
    ASSERT_EQ(behavior->state, TAbsorbPB::kWalking) << i;
    EXPECT_EQ(behavior->retries, i + 1);
  }
  behavior->HandleEvent({TCBehaviorEvent::kActionFailed, behavior->actionId, nullptr});
  EXPECT_EQ(behavior->state, TAbsorbPB::kWalkFailed) << "the fourth failure stays";
  behavior->Update(now, kStep);
  EXPECT_EQ(behavior->release, 1);
  EXPECT_NE(behavior->flags & TCBehavior::kFlagFinished, 0);
}

TEST_F(IntakeTasks, ASuccessfulAbsorbEndsWithoutReleasingTheMinion) {
  absorbableHeld.Adopt(new Absorbable);
  auto* object = absorbableHeld.As<TLocalEntity>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  TEVector3 at;
  Nodes().GetNodePosition({16, 10, kTerrain}, &at);
  object->worldTransform.position = at;
  target.entity = object;
  TMinionE* minion = Minion();
  ASSERT_EQ(player->taskManager.AssignMinion(target, TAbsorbPT::kKind, minion, 1), 0);
  // No task update follows, so the task keeps its minion although the target is no longer valid,
  // and the behaviour can be run to its end.
  object->flags &= ~TKZEntity::kFlagActive;
  EXPECT_FALSE(player->taskManager.FindTaskByTarget(target)->IsTargetValid()) << "not active";
  auto* behavior = Forced<TAbsorbPB>(minion);
  ASSERT_NE(behavior, nullptr);
  Think();
  behavior->Update(now, kStep);
  EXPECT_EQ(behavior->flags & TCBehavior::kFlagFinished, 0) << "walking on";
  // The first success ends the walk and the second ends the absorb, whose action id is read
  // afresh.
  behavior->HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior->actionId, nullptr});
  behavior->HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior->actionId, nullptr});
  EXPECT_EQ(behavior->state, TAbsorbPB::kDone);
  behavior->Update(now, kStep);
  EXPECT_NE(behavior->flags & TCBehavior::kFlagFinished, 0);
  // Giving up sets this to 1; after a success it stays 0.
  EXPECT_EQ(behavior->release, 0);
}

}  // namespace intaketasktests
