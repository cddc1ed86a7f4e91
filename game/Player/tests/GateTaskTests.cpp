// The gate and changing-room tasks and the plunge into the forge's smelter,
// through the player's task manager where there is a task: arrival circles
// of gate blocks and objects, the gates' counts of minions on their way,
// the room's charges and fades, and the smelter's drawn jump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Tasks/GateTaskBehaviors.h"
#include "game/Behaviors/Tasks/PlungeInSmelterBehavior.h"
#include "game/Blocks/Blocks.h"
#include "game/Blocks/Forge.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Components/PackSeconds.h"
#include "game/Machines/MinionGate.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/GateTasks.h"
#include "game/Player/Player.h"
#include "game/Player/tests/WorkTaskWorld.h"
#include "kz/World/KZWorldClock.h"

namespace gatetasktests {

using behaviorworld::HeldAction;
using worktaskworld::kStep;

// The kind's change-outfit action: it runs until the test ends it.
class OutfitAR : public TCCustomAR {
  TE_CLASS_INFO(OutfitAR, TCCustomAR, 0x4644a7)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldAction>(out); }
};

// A minion whose image takes commands (as one with a view does).
class ViewedMinion : public TMinionE {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceView; }
};

// A mount gate that counts the script events raised on it.
class CountingGate : public TMountGateOE {
 public:
  // Records the event instead of running a script. The two vectors grow in step, so entry i of one
  // belongs to entry i of the other; the entity pointers are kept only to be compared.
  int32_t RaiseScriptEvent(int32_t event, TKZEntity* other) override {
    events.push_back(event);
    arguments.push_back(other);
    return 0;
  }
  std::vector<int32_t> events;
  std::vector<TKZEntity*> arguments;
};

// One command caught by the clock hook. The record stays zeroed unless the command was a fade of
// the expected size.
struct Posted {
  int32_t command;
  TObserverFadeRecord record;
};
// Global because the hook is a plain function and can't reach the fixture. It holds every command
// posted to an entity, not fades alone, so the size checks in the tests would also notice a stray
// command.
std::vector<Posted> gFades;
int32_t RecordFade(TKZEntity*, int32_t command, const void* data, int32_t size) {
  Posted one{command, {}};
  // The size is compared before the copy, so the copy reads no more bytes than the sender
  // supplied.
  if (command == TCharacterE::kCommandObserverFade && size == static_cast<int32_t>(sizeof(TObserverFadeRecord)))
    std::memcpy(&one.record, data, sizeof(one.record));
  gFades.push_back(one);
  return 0;
}

// Shared world for the gate and room tests, and the base of the smelter ones. A test places its
// minions and objects, sets target, sends a minion with Sent, then drives the behaviour with
// Think, with direct updates or with finished actions.
class GateTasks : public worktaskworld::WorkTaskWorld {
 protected:
  void SetUp() override {
    WorkTaskWorld::SetUp();
    outfitAction.Adopt(new OutfitAR);
    SetUpWorkKind(outfitAction, nullptr);
    // A fatal assertion inside a helper returns from that helper only, so the fixture has to stop
    // here by itself.
    if (HasFatalFailure()) return;
    savedHooks = GetWorldClockHooks();
    // Starts from a copy of the current hooks so that replacing one entry leaves the others
    // working.
    TKZWorldClockHooks hooks = savedHooks;
    hooks.postEntityCommand = &RecordFade;
    SetWorldClockHooks(&hooks);
    gFades.clear();
  }
  void TearDown() override {
    SetWorldClockHooks(&savedHooks);
    // Minions, tasks, behaviours and the player refer to one another, so each minion is cut loose
    // from its task, its group and its behaviours first. Only then are the manager's tasks dropped
    // and the characters released.
    for (TMinionE* minion : minions) {
      if (minion->task) minion->SetPlayerTask(nullptr);
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
      minion->actionControl.Reset();
      minion->ClearBehaviors();
    }
    player->taskManager.DetachAll();
    player->taskManager.tasks.SetCount(0);
    ReleaseCharacters();
    for (TERef& one : objects) {
      // A forge's slots name marker entities that stand in this same list, so they are emptied
      // before the list is. The class check keeps this to real forges.
      if (auto* forge = one.As<TForgeBE>(); forge && forge->IsKindOf(TForgeBE::kClassId)) forge->slots.clear();
      auto* entity = one.As<TKZLocalEntity>();
      // An entity still filed in the octree has to be taken out before its last reference goes, or
      // the tree would keep a node for a dead object. Those without a node are skipped.
      if (entity->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(entity);
    }
    objects.clear();
    playerHeld = nullptr;
    kind.actionList.SetCount(0);
    kind.behaviorResources.modes.SetCount(0);
    SetMinionTaskCalls(savedCalls);
    WorkTaskWorld::TearDown();
  }
  // Makes a T, adds it to the world's root as an active entity and files it at the given point.
  // The reference in objects keeps it alive until TearDown, so tests may hold the plain pointer
  // even after the object is made inactive. Its sphere has a radius of 1 m, which counts in range
  // searches: an object 31.5 m away begins at 30.5 m.
  template <class T>
  T* Put(const TEVector3& at) {
    TERef made;
    made.Adopt(new T);
    auto* entity = made.As<T>();
    objects.push_back(made);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    entity->flags |= TKZEntity::kFlagActive;
    entity->worldTransform.position = at;
    entity->layerTransform.position = at;
    entity->boundingSphere = {at, 1.0f};
    Refile(entity);
    return entity;
  }
  // Brings the octree in line with an entity's present place: moves it when it has a node, inserts
  // it otherwise. Call it after changing a position or sphere by hand, or searches go on using the
  // old place.
  void Refile(TKZLocalEntity* entity) {
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (entity->octreeNode)
      octree.MoveEntity(entity);
    else
      octree.InsertEntity(entity);
  }
  // Places a minion of class M that belongs to the player and is active. It is also entered in
  // minions, which is how Think and TearDown find it; a minion made another way would be neither
  // updated nor unhooked.
  template <class M = TMinionE>
  TMinionE* Minion(int32_t x = 10, int32_t z = 10) {
    TMinionE* minion = PlaceKind<M>(&kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = player;
    minion->ResetBehaviors();
    minions.push_back(minion);
    return minion;
  }
  // Sends the minion to the current target through the task manager, so target.entity must be set
  // first. Returns the behaviour this forced on the minion, or null unless it is the only forced
  // one and of class B. The behaviour is only queued here; the next Think lets the behaviour
  // manager run it.
  template <class B>
  B* Sent(TMinionE* minion, int32_t kindNumber) {
    EXPECT_EQ(player->taskManager.AssignMinion(target, kindNumber, minion, 1), 0);
    TEObjectList& forced = minion->behaviorManager.forced;
    return forced.GetCount() == 1 && forced.GetItem(0)->IsKindOf(B::kClassId) ? static_cast<B*>(forced.GetItem(0))
                                                                              : nullptr;
  }
  // One step for every minion placed so far, all at the same time, and then the clock moves on.
  // Tests that call Update on a behaviour directly leave the clock where it is.
  void Think() {
    for (TMinionE* minion : minions) minion->behaviorManager.Update(now, kStep);
    now += kStep;
  }
  // Sets up an enabled room as the target. The entry, change and exit points are offsets from the
  // room and all differ, so a test can tell from the behaviour's point which one it is walking to.
  // The fade out and fade in have different durations for the same reason.
  TMinionChangingRoomOE* Room(int32_t charges) {
    // This minion only supplies the world position of a free place away from the others. It stays
    // in the world and is updated by Think like the rest, but has no task.
    TMinionE* probe = Minion(40, 40);
    const TEVector3 at = probe->GetWorldTransform().position;
    auto* room = Put<TMinionChangingRoomOE>(at);
    room->enabled = 1;
    room->charges = charges;
    room->outfitType = 3;
    room->fadeOpacity = 0.25f;
    room->fadeOutDuration = 0.5f;
    room->fadeOutDelay = 0.1f;
    room->fadeInDuration = 2.0f;
    room->entryPoint = {1.0f, 0.0f, 0.0f};
    room->changePoint = {0.0f, 0.0f, 1.0f};
    room->exitPoint = {-1.0f, 0.0f, 0.0f};
    target.entity = room;
    return room;
  }
  // Reports the running action as done. The id is read at the moment of the call, since handling
  // the event may start the next action and store a new id; repeated calls with the same address
  // therefore end one action after another.
  static void Succeed(int32_t* actionId, TCBehavior* behavior) {
    const int32_t id = *actionId;
    behavior->HandleEvent({TCBehaviorEvent::kActionSucceeded, id, nullptr});
  }
  // Reports the running action as failed. The handler only notes the early end in the state; the
  // retry or the clean-up follows in the next Update.
  static void Fail(int32_t* actionId, TCBehavior* behavior) {
    const int32_t id = *actionId;
    behavior->HandleEvent({TCBehaviorEvent::kActionFailed, id, nullptr});
  }

  // Holds the change action for the whole test, because the kind's action list is built on it.
  TERef outfitAction;
  std::vector<TERef> objects;
  // Plain pointers without ownership: the world's characters are released in TearDown, after these
  // have been unhooked.
  std::vector<TMinionE*> minions;
  TKZWorldClockHooks savedHooks;
};

// ---- Teleport to tower ------------------------------------------------------

TEST_F(GateTasks, AGateBlocksArrivalCentreIsItsCellsCentreOnItsLevel) {
  TMinionE* minion = Minion();
  auto* block = Put<TMinionGateBE>(minion->GetWorldTransform().position);
  // The expected centre follows from these three fields: x is 10 * 4 + 2 = 42, z is 5 * 4 + 2 = 22
  // and y is 2 * 3 = 6, so cells are 4 m wide and levels 3 m high.
  block->cellX = 10;
  block->cellZ = 5;
  block->level = 2;
  target.entity = block;
  TTeleportToTowerPB* walker = Sent<TTeleportToTowerPB>(minion, TTeleportToTowerPT::kKind);
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(block->userCount, 1) << "one minion on its way";
  walker->Walk();
  EXPECT_EQ(walker->arrivalCentre.x, 42.0f);
  EXPECT_EQ(walker->arrivalCentre.y, 6.0f);
  EXPECT_EQ(walker->arrivalCentre.z, 22.0f);
  EXPECT_EQ(walker->arrivalRadius, TMinionGateUsers::kResourceRadius) << "no radius of its own";
  // Zero is a radius the block has set, not a missing one, so the shared default must no longer be
  // used.
  block->radius = 0.0f;
  walker->Walk();
  EXPECT_EQ(walker->arrivalRadius, 0.0f) << "its own radius from 0";
}

TEST_F(GateTasks, AMinionStrictlyInsideTheCircleJumpsInAndGoesToTheTowerOnce) {
  TMinionE* minion = Minion(10, 10);
  const TEVector3 here = minion->GetWorldTransform().position;
  // The gate stands 3 m away with a radius of 3 m, so the minion begins exactly on the circle. The
  // later step of 0.01 m brings it to 2.99 m, the first distance that counts as arrived.
  auto* gate = Put<CountingGate>({here.x + 3.0f, here.y, here.z});
  gate->enabled = 1;
  gate->radius = 3.0f;
  EXPECT_TRUE(gate->IsKindOf(TMinionGateOE::kClassId)) << "a mount gate is a minion gate";
  target.entity = gate;
  TTeleportToTowerPB* walker = Sent<TTeleportToTowerPB>(minion, TTeleportToTowerPT::kKind);
  ASSERT_NE(walker, nullptr);
  // Keeps the walker alive once its minion has gone to the tower and the behaviour may be dropped,
  // since its fields are still read below.
  TERef keep(walker);
  Think();
  ASSERT_EQ(walker->state, TTeleportToTowerPB::kWalking);
  EXPECT_EQ(walker->release, 0) << "a minion stopped on its way stays on the task";
  Think();
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kWalking) << "exactly at the radius has not arrived";
  minion->worldTransform.position.x += 0.01f;
  Think();
  ASSERT_EQ(walker->state, TTeleportToTowerPB::kJumping);
  Think();
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kEntered);
  EXPECT_FALSE(minion->IsActive()) << "sent to the tower";
  EXPECT_EQ(gate->userCount, 0) << "its count given back by the entry";
  EXPECT_EQ(gate->events, std::vector<int32_t>{55}) << "the gate object's entry event, once";
  EXPECT_EQ(gate->arguments, std::vector<TKZEntity*>{minion});
  // The minion is no longer active, so the walker is updated directly. Two updates take it from
  // entered to finished, and only then may it be released.
  walker->Update(now, kStep);
  walker->Update(now, kStep);
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kFinished);
  EXPECT_NE(walker->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(walker->release, 1);
  // Stopping is a second chance to give the place back. It must see that the entry has done so
  // already.
  walker->Stop();
  EXPECT_EQ(gate->userCount, 0) << "never given back twice";
}

TEST_F(GateTasks, ThreeFailedWalksGiveUpAndFreeTheGatesPlaceOnce) {
  TMinionE* first = Minion(10, 10);
  // The second minion keeps the count above zero: it goes from 2 to 1 when the first gives up, and
  // a place given back twice would show as 0.
  TMinionE* second = Minion(12, 10);
  const TEVector3 here = first->GetWorldTransform().position;
  auto* gate = Put<TMinionGateOE>({here.x + 8.0f, here.y, here.z});
  gate->enabled = 1;
  target.entity = gate;
  TTeleportToTowerPB* walker = Sent<TTeleportToTowerPB>(first, TTeleportToTowerPT::kKind);
  ASSERT_NE(Sent<TTeleportToTowerPB>(second, TTeleportToTowerPT::kKind), nullptr);
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(gate->userCount, 2);
  Think();
  // The first walk is not a retry. Each of the kRetries failures in this loop is answered with a
  // new walk, and the failure after the loop is the one that gives up.
  for (int32_t attempt = 0; attempt < TTeleportToTowerPB::kRetries; ++attempt) {
    ASSERT_EQ(walker->state, TTeleportToTowerPB::kWalking) << attempt;
    Fail(&walker->actionId, walker);
    ASSERT_EQ(walker->state, TTeleportToTowerPB::kWalkEndedEarly);
    walker->Update(now, kStep);
  }
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kWalking) << "the third retry walks";
  Fail(&walker->actionId, walker);
  walker->Update(now, kStep);
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kGaveUp);
  EXPECT_EQ(gate->userCount, 1) << "the other minion still counts";
  // Giving up frees the gate's place at once, while release is seen one update later. After that
  // the next Think can take the behaviour off the minion, and the task lets go of it.
  walker->Update(now, kStep);
  EXPECT_EQ(walker->release, 1);
  Think();
  EXPECT_EQ(first->task.Get(), nullptr) << "it left the task";
  EXPECT_EQ(gate->userCount, 1) << "given back once";
}

TEST_F(GateTasks, AGateLeavingTheWorldEndsTheWalkAndACancelledMinionFreesItsPlace) {
  TMinionE* first = Minion(10, 10);
  TMinionE* second = Minion(12, 10);
  const TEVector3 here = first->GetWorldTransform().position;
  auto* gate = Put<TMinionGateOE>({here.x + 8.0f, here.y, here.z});
  target.entity = gate;
  TTeleportToTowerPB* walker = Sent<TTeleportToTowerPB>(first, TTeleportToTowerPT::kKind);
  ASSERT_NE(Sent<TTeleportToTowerPB>(second, TTeleportToTowerPT::kKind), nullptr);
  Think();
  ASSERT_EQ(gate->userCount, 2);
  // The player takes the second one off the task: it stops and frees its
  // place.
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  ASSERT_NE(task, nullptr);
  // The place is freed when the behaviour is stopped, so the count is read after a Think has let
  // the manager do that.
  task->RemoveMinion(second);
  Think();
  EXPECT_EQ(gate->userCount, 1);
  // Clearing the flag makes the gate count as gone while the object itself lives on in objects, so
  // its user count can still be read.
  gate->flags &= ~TKZEntity::kFlagActive;
  EXPECT_FALSE(task->IsTargetValid());
  walker->Update(now, kStep);
  EXPECT_EQ(walker->state, TTeleportToTowerPB::kGaveUp);
  EXPECT_EQ(gate->userCount, 0);
  walker->Update(now, kStep);
  walker->Update(now, kStep);
  EXPECT_EQ(gate->userCount, 0) << "once";
}

// ---- Change outfit ----------------------------------------------------------

TEST_F(GateTasks, ARoomWithOneChargeTakesOneMinionAndRefusesTheNextAndTheWearer) {
  // With a single charge the first minion takes the count from 1 to 0 when its behaviour starts,
  // not when it reaches the room. A second one can therefore never set out for a charge already
  // promised.
  TMinionChangingRoomOE* room = Room(1);
  TMinionE* first = Minion(10, 10);
  TChangeOutfitPB* changer = Sent<TChangeOutfitPB>(first, TChangeOutfitPT::kKind);
  ASSERT_NE(changer, nullptr);
  EXPECT_EQ(changer->outfit, 3);
  Think();
  EXPECT_EQ(changer->state, TChangeOutfitPB::kToEntry);
  EXPECT_EQ(room->charges, 0) << "the charge is taken at the start";
  EXPECT_EQ(changer->chargeReserved, 1);
  TMinionE* second = Minion(12, 10);
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->AddMinion(second), -1) << "no charge left";
  // Gives the room charges again so that the outfit is the only reason left to refuse: key 3
  // equals the room's type 3. With key 0 the same minion is accepted.
  room->charges = 5;
  second->outfitKey = 3;
  EXPECT_EQ(task->AddMinion(second), -1) << "it wears the room's outfit already";
  second->outfitKey = 0;
  EXPECT_EQ(task->AddMinion(second), 0);
}

TEST_F(GateTasks, AMinionWalksInFadesChangesAndWalksOutShownAgain) {
  // Two charges let the end tell one used (1 left) from none used (2) and from one taken twice
  // (0).
  TMinionChangingRoomOE* room = Room(2);
  // Needs a minion with a view, as the fades are commands to its image.
  TMinionE* minion = Minion<ViewedMinion>(10, 10);
  TChangeOutfitPB* changer = Sent<TChangeOutfitPB>(minion, TChangeOutfitPT::kKind);
  ASSERT_NE(changer, nullptr);
  Think();
  const TEVector3 at = room->GetWorldTransform().position;
  EXPECT_FLOAT_EQ(changer->point.x, at.x + 1.0f) << "the entry point in the room's frame";
  // Each success moves the behaviour on within the event itself, without an update between. The
  // entry point starts the fade out, the change point starts the change, the finished change
  // starts the fade in, and the exit ends it.
  Succeed(&changer->actionId, changer);
  ASSERT_EQ(changer->state, TChangeOutfitPB::kToChange);
  EXPECT_FLOAT_EQ(changer->point.z, at.z + 1.0f);
  ASSERT_EQ(gFades.size(), 1u);
  // The duration is converted, 0.5 s to 500000, while the delay in the same record stays in
  // seconds.
  EXPECT_EQ(gFades[0].record.duration, 500000) << "seconds from the pack as microseconds";
  EXPECT_FLOAT_EQ(gFades[0].record.delay, 0.1f);
  EXPECT_EQ(gFades[0].record.friendly, 0.25f);
  EXPECT_EQ(changer->faded, 1);
  Succeed(&changer->actionId, changer);
  ASSERT_EQ(changer->state, TChangeOutfitPB::kChanging);
  EXPECT_EQ(changer->chargeReserved, 0) << "the charge is used";
  Succeed(&changer->actionId, changer);
  ASSERT_EQ(changer->state, TChangeOutfitPB::kToExit);
  ASSERT_EQ(gFades.size(), 2u);
  EXPECT_EQ(gFades[1].record.friendly, 1.0f);
  EXPECT_EQ(gFades[1].record.duration, 2000000);
  Succeed(&changer->actionId, changer);
  EXPECT_EQ(changer->state, TChangeOutfitPB::kFinished);
  // This update marks the finished behaviour for release, and the Think after it takes the minion
  // off the task.
  changer->Update(now, kStep);
  EXPECT_EQ(changer->release, 1);
  Think();
  EXPECT_EQ(room->charges, 1) << "one used";
  EXPECT_EQ(minion->task.Get(), nullptr) << "it left the task";
}

TEST_F(GateTasks, AChangeThatEndsEarlyGivesItsChargeBack) {
  TMinionChangingRoomOE* room = Room(1);
  TMinionE* minion = Minion(10, 10);
  TChangeOutfitPB* changer = Sent<TChangeOutfitPB>(minion, TChangeOutfitPT::kKind);
  Think();
  // Two successes bring it to the change itself. The reserved mark is already cleared in this
  // state, so giving the charge back after a failed change can't rest on that mark alone.
  Succeed(&changer->actionId, changer);
  Succeed(&changer->actionId, changer);
  ASSERT_EQ(changer->state, TChangeOutfitPB::kChanging);
  EXPECT_EQ(room->charges, 0);
  Fail(&changer->actionId, changer);
  EXPECT_EQ(changer->state, TChangeOutfitPB::kFailed);
  // The charge comes back in the update after the failure, 0 to 1. A further update must leave it
  // at 1, or a room would gain charges from failed changes.
  changer->Update(now, kStep);
  EXPECT_EQ(room->charges, 1);
  EXPECT_NE(changer->flags & TCBehavior::kFlagFinished, 0);
  changer->Update(now, kStep);
  EXPECT_EQ(room->charges, 1) << "given back once";
}

TEST_F(GateTasks, AKindWithoutAChangeActionFailsAtTheChangePointAndAFailedEntryIsRetried) {
  TMinionChangingRoomOE* room = Room(1);
  kind.actionList.SetCount(1);  // the walk only
  TMinionE* minion = Minion(10, 10);
  TChangeOutfitPB* changer = Sent<TChangeOutfitPB>(minion, TChangeOutfitPT::kKind);
  TERef keep(changer);
  Think();
  // A failed walk to the entry is not the end: the next update starts it again and counts one
  // retry.
  Fail(&changer->actionId, changer);
  ASSERT_EQ(changer->state, TChangeOutfitPB::kToEntryEndedEarly);
  changer->Update(now, kStep);
  EXPECT_EQ(changer->state, TChangeOutfitPB::kToEntry) << "walking to the entry again";
  EXPECT_EQ(changer->retries, 1);
  // The first success reaches the entry and the second the change point. There the missing action
  // makes the behaviour fail at once, inside the event, and the following update returns the
  // charge.
  Succeed(&changer->actionId, changer);
  Succeed(&changer->actionId, changer);
  EXPECT_EQ(changer->state, TChangeOutfitPB::kFailed) << "no change action to start";
  changer->Update(now, kStep);
  EXPECT_EQ(room->charges, 1);
}

TEST_F(GateTasks, CancellingWhileFadedShowsTheMinionAgainAndReturnsTheCharge) {
  TMinionChangingRoomOE* room = Room(1);
  TMinionE* minion = Minion<ViewedMinion>(10, 10);
  TChangeOutfitPB* changer = Sent<TChangeOutfitPB>(minion, TChangeOutfitPT::kKind);
  TERef keep(changer);
  Think();
  // Reaching the entry fades the minion out, so from here on a cancel has two things to undo: the
  // opacity and the reserved charge.
  Succeed(&changer->actionId, changer);
  ASSERT_EQ(changer->faded, 1);
  ASSERT_EQ(gFades.size(), 1u);
  // The player calls the minion back.
  TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
  // The stop runs in the next Think and must fade the minion back in itself, since the usual fade
  // in comes only after a finished change.
  task->RemoveMinion(minion);
  Think();
  EXPECT_EQ(changer->faded, 0);
  ASSERT_EQ(gFades.size(), 2u);
  EXPECT_EQ(gFades[1].record.friendly, 1.0f) << "the opacity restored";
  EXPECT_EQ(room->charges, 1) << "the reserved charge given back";
  Think();
  EXPECT_EQ(gFades.size(), 2u) << "once";
}

TEST(GateTaskFades, SecondsFromPacksBecomeBoundedMicroseconds) {
  // Converting NaN or a float too large for the integer type is undefined in C++, so the bounds
  // have to be applied before the conversion. NaN and negative seconds become 0, and anything
  // above an hour becomes 3600 s, which is 3600000000 microseconds.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float seconds;
    int64_t span;
    float delay;
  } cases[] = {
      {nan, 0, 0.0f},          {-1.0f, 0, 0.0f},     {0.0f, 0, 0.0f},
      {0.5f, 500000, 0.5f},    {inf, 3600000000LL, 3600.0f},
      {1e30f, 3600000000LL, 3600.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackSpanMicroseconds(c.seconds), c.span) << c.seconds;
    EXPECT_EQ(FadeDelaySeconds(c.seconds), c.delay) << c.seconds;
  }
}

// ---- Smelter ----------------------------------------------------------------

TEST(SmelterJumps, DrawsGiveHeightStyleOptionsAndAPointWithin035Metres) {
  const TEVector3 point = {10.0f, 2.0f, 20.0f};
  // Six draws make one jump. All zeros give the low end of each range: a height of 1.5 and a
  // target 0.35 m below the point on x and z. The point's y is taken over unchanged.
  const float zeros[6] = {0, 0, 0, 0, 0, 0};
  TSmelterJump low = SmelterJumpFromDraws(zeros, point);
  EXPECT_EQ(low.height, 1.5f);
  EXPECT_EQ(low.style, 0);
  EXPECT_EQ(low.optionA, 0);
  EXPECT_EQ(low.optionB, 0);
  EXPECT_FLOAT_EQ(low.target.x, 9.65f);
  EXPECT_FLOAT_EQ(low.target.z, 19.65f);
  EXPECT_EQ(low.target.y, 2.0f);
  // Draws just below 1 approach the other end, a height of 3 and 0.35 m above the point. They fall
  // slightly short of it, hence the tolerance.
  const float high[6] = {0.9999f, 0.9999f, 0.9999f, 0.9999f, 0.9999f, 0.9999f};
  TSmelterJump top = SmelterJumpFromDraws(high, point);
  EXPECT_NEAR(top.height, 3.0f, 1e-3f);
  EXPECT_EQ(top.style, 2);
  EXPECT_EQ(top.optionA, 1);
  EXPECT_EQ(top.optionB, 1);
  EXPECT_NEAR(top.target.x, 10.35f, 1e-3f);
  EXPECT_NEAR(top.target.z, 20.35f, 1e-3f);
  // The style by quarter of the second draw; a draw of exactly 1 stays 2.
  const struct {
    float r2;
    int32_t style;
  } styles[] = {{0.24f, 0}, {0.25f, 0}, {0.5f, 1}, {0.75f, 2}, {1.0f, 2}};
  // Quarters 0, 1, 2 and 3 give styles 0, 0, 1 and 2, so style 0 covers the whole lower half. A
  // draw of 1.0 would be quarter 4 and is held at style 2. The fixed third and fourth draws, 0.25
  // and 0.2, give option A 1 and option B 0.
  for (const auto& s : styles) {
    const float r[6] = {0, s.r2, 0.25f, 0.2f, 0.5f, 0.5f};
    const TSmelterJump one = SmelterJumpFromDraws(r, point);
    EXPECT_EQ(one.style, s.style) << s.r2;
    EXPECT_EQ(one.optionA, 1);
    EXPECT_EQ(one.optionB, 0);
  }
}

// Here the behaviour is forced on the minion directly, with no player task and no target; it looks
// for its forge by itself when it starts.
class Smelter : public GateTasks {
 protected:
  // A forge `distance` metres east of the minion with slot 0's marker
  // beside it.
  TForgeBE* Forge(TMinionE* minion, float distance) {
    const TEVector3 here = minion->GetWorldTransform().position;
    auto* forge = Put<TForgeBE>({here.x + distance, here.y, here.z});
    auto* marker = Put<TLocalEntity>({here.x + 1.0f, here.y, here.z});
    // Two slots, of which only slot 0 is in use and has a marker, leave slot 1 as the one that
    // must be refused. The jump offset is in the forge's own frame and turns with it.
    forge->slots.resize(2);
    forge->slots[0].inUse = 1;
    forge->slots[0].marker = marker;
    forge->slots[0].jumpOffset = {2.0f, 1.0f, 0.0f};
    return forge;
  }
  // Forces a plunge on the minion without starting it. The slot has to be set before the start,
  // which looks up that slot's marker; tests then call Start themselves or let Think do it.
  TPlungeInSmelterPB* Plunger(TMinionE* minion, int32_t slot) {
    TCBehavior* made = ForceNewBehavior(minion, TPlungeInSmelterPB::kClassId);
    if (!made || !made->IsKindOf(TPlungeInSmelterPB::kClassId)) return nullptr;
    auto* plunger = static_cast<TPlungeInSmelterPB*>(made);
    plunger->slot = slot;
    return plunger;
  }
};

TEST_F(Smelter, OnlyAForgeWithin30MetresWithTheSlotsMarkerTakesTheMinion) {
  TMinionE* minion = Minion(10, 10);
  TForgeBE* far = Forge(minion, 31.5f);
  TPlungeInSmelterPB* plunger = Plunger(minion, 0);
  ASSERT_NE(plunger, nullptr);
  EXPECT_EQ(plunger->Start(minion), -1) << "31.5 m (its sphere reaches 30.5)";
  // Brings the forge from 31.5 m to 27.5 m. Transform, sphere and octree entry are all changed, so
  // that the search and the position agree.
  far->worldTransform.position.x -= 4.0f;
  far->boundingSphere.centre = far->worldTransform.position;
  Refile(far);
  plunger->slot = 1;
  EXPECT_EQ(plunger->Start(minion), -1) << "slot 1 is not in use";
  plunger->slot = 0;
  EXPECT_EQ(plunger->Start(minion), 0);
  EXPECT_EQ(plunger->GetForge(), far);
  // The plunge allows its release from the start, unlike the walk to a gate, which holds it back
  // until it ends.
  EXPECT_EQ(plunger->release, 1);
  EXPECT_FLOAT_EQ(plunger->markerPosition.x, minion->GetWorldTransform().position.x + 1.0f);
  EXPECT_EQ(plunger->state, TPlungeInSmelterPB::kWalking);
}

TEST_F(Smelter, TheJumpIsDrawnFromTheSimulationsGeneratorAndTheFirstJumpFiresOncePerForge) {
  TMinionE* first = Minion(10, 10);
  TMinionE* second = Minion(11, 10);
  TForgeBE* forge = Forge(first, 6.0f);
  forge->quarterTurns = 1;
  TEVector3 point;
  ASSERT_TRUE(forge->GetSlotJumpPoint(0, &point));
  const TEVector3 at = forge->GetWorldTransform().position;
  EXPECT_FLOAT_EQ(point.x, at.x) << "(2, 1, 0) turned a quarter";
  EXPECT_FLOAT_EQ(point.z, at.z - 2.0f);
  EXPECT_FLOAT_EQ(point.y, at.y + 1.0f);
  TPlungeInSmelterPB* a = Plunger(first, 0);
  TPlungeInSmelterPB* b = Plunger(second, 0);
  ASSERT_EQ(a->Start(first), 0);
  ASSERT_EQ(b->Start(second), 0);
  // Draws six numbers from a known seed and then sets the same seed again, so Jump sees the same
  // six. Both plunges were started before this; an extra draw inside Jump, or another order, would
  // make the comparison fail.
  SeedRandom(777);
  float expected[6];
  for (float& r : expected) r = RandomUnit();
  const TSmelterJump drawn = SmelterJumpFromDraws(expected, point);
  SeedRandom(777);
  a->Jump();
  EXPECT_EQ(a->jump.height, drawn.height);
  EXPECT_EQ(a->jump.target.x, drawn.target.x);
  EXPECT_EQ(a->jump.target.z, drawn.target.z);
  EXPECT_LE(std::fabs(a->jump.target.x - point.x), 0.35f);
  EXPECT_EQ(forge->firstJumpEvents, 1);
  b->Jump();
  EXPECT_LE(std::fabs(b->jump.target.z - point.z), 0.35f);
  EXPECT_EQ(forge->firstJumpEvents, 1) << "once per forge";
  // A second forge shows that the first-jump mark belongs to each forge and is not shared between
  // them.
  TForgeBE* other = Forge(second, 10.0f);
  other->NoteMinionJump(second);
  EXPECT_EQ(other->firstJumpEvents, 1);
}

TEST_F(Smelter, ALandedMinionIsCountedAndLeavesTheWorldOnce) {
  TMinionE* minion = Minion(10, 10);
  TForgeBE* forge = Forge(minion, 6.0f);
  TPlungeInSmelterPB* plunger = Plunger(minion, 0);
  TERef keep(plunger);
  Think();
  ASSERT_EQ(minion->behaviorManager.running, plunger);
  ASSERT_EQ(plunger->state, TPlungeInSmelterPB::kWalking);
  plunger->last = 1;
  // No jump action in the kind: the jump cannot start, its retry cannot
  // either, and the minion leaves the world all the same.
  plunger->actionId = -1;
  plunger->Update(now, kStep);
  EXPECT_EQ(plunger->state, TPlungeInSmelterPB::kJumpEndedEarly);
  plunger->Update(now, kStep);
  EXPECT_EQ(plunger->state, TPlungeInSmelterPB::kFailed) << "a retry that cannot start gives up";
  EXPECT_EQ(plunger->retries, 1);
  plunger->Update(now, kStep);
  EXPECT_EQ(plunger->state, TPlungeInSmelterPB::kLanded);
  EXPECT_FALSE(minion->IsActive());
  EXPECT_TRUE(forge->landings.empty()) << "a failed plunge lands nowhere";
  // A jump that ends lands in its slot, the last of its batch.
  TMinionE* next = Minion(12, 10);
  TPlungeInSmelterPB* second = Plunger(next, 0);
  TERef keepSecond(second);
  ASSERT_EQ(second->Start(next), 0);
  second->last = 1;
  // Puts the behaviour straight into a jump with no running action, which the next update reads as
  // a jump that has ended.
  second->state = TPlungeInSmelterPB::kJumping;
  second->actionId = -1;
  second->Update(now, kStep);
  EXPECT_EQ(second->state, TPlungeInSmelterPB::kLanded);
  // Landings are counted per slot, one entry for each of the forge's two slots. Because this
  // minion is marked as the last, its landing also completes a batch.
  ASSERT_EQ(forge->landings.size(), 2u);
  EXPECT_EQ(forge->landings[0], 1);
  EXPECT_EQ(forge->batchesLanded, 1);
  EXPECT_FALSE(next->IsActive());
  second->Update(now, kStep);
  EXPECT_EQ(forge->landings[0], 1) << "once";
}

TEST_F(Smelter, AForgeLeavingTheWorldEndsThePlungeAndTheMinionLeaves) {
  TMinionE* minion = Minion(10, 10);
  TForgeBE* forge = Forge(minion, 6.0f);
  TPlungeInSmelterPB* plunger = Plunger(minion, 0);
  TERef keep(plunger);
  ASSERT_EQ(plunger->Start(minion), 0);
  forge->flags &= ~TKZEntity::kFlagActive;
  plunger->Update(now, kStep);
  // The landed state means only that the plunge is over and the minion has left the world. With
  // the forge gone nothing is added to its landings.
  EXPECT_EQ(plunger->state, TPlungeInSmelterPB::kLanded);
  EXPECT_FALSE(minion->IsActive());
  EXPECT_TRUE(forge->landings.empty());
  EXPECT_EQ(forge->firstJumpEvents, 0) << "no jump";
}

}  // namespace gatetasktests
