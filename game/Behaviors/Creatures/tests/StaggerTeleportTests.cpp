// The confused, stop, teleport and mouse-trap slave behaviours: the stop
// family's request, the stagger's fallback animation and its next walk, the
// teleport's weapons and fresh speed, its end event raised once, the
// scripts' queue request, and a slave that only an outside stop ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Creatures/MouseTrapSlaveBehavior.h"
#include "game/Behaviors/Creatures/StaggerAndTeleportBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Items/Item.h"
#include "game/Items/Weapons.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// Sets one character at 20, 20 whose kind lists no actions, so a behaviour that asks for one gets
// none. Tests drive the behaviours directly through Start, Update, HandleEvent and Stop.
class SmallBehaviors : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_EQ(kind.ResolveLinks(), 0);
    character = PlaceKind(&kind, 20, 20);
  }
  void TearDown() override {
    // Items and actions are cleared while the raw character pointer still holds; after
    // ReleaseCharacters it must not be used.
    character->items.ClearAll();
    character->actionControl.Reset();
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  static TCBehaviorEvent Event(int32_t kind, int32_t id) { return TCBehaviorEvent{kind, id, nullptr}; }

  TCharacterR kind;
  TCharacterE* character = nullptr;
};

// The request sets both flags at once, with no Update in between.
TEST_F(SmallBehaviors, AStopBehaviourInterruptsFirstAndEndsAfterItsFirstUpdate) {
  TStopB stop;
  stop.Reset(character);
  EXPECT_EQ(stop.GetStartMode(), 1);
  EXPECT_EQ(stop.GetIdlePriority(), 87);
  ASSERT_EQ(stop.Start(character), 0);
  // Start returns 0 and still leaves the phase at kPhaseFailed, so the phase must not be read as
  // the result of Start.
  EXPECT_EQ(stop.phase, TCBehavior::kPhaseFailed);
  stop.RequestStop(nullptr);
  EXPECT_EQ(stop.flags & (TCBehavior::kFlagStopRequested | TCBehavior::kFlagFinished),
            TCBehavior::kFlagStopRequested | TCBehavior::kFlagFinished);
  stop.Stop();
}

// A character with no walk at all: the stagger falls back to a state
// animation (or nothing), and never ends by itself.
TEST_F(SmallBehaviors, AConfusedCharacterThatCannotWalkTriesAgainWhenItsActionEnds) {
  TConfusedB confused;
  confused.Reset(character);
  // The start staggers at once: its direction and length come from the
  // simulation's generator then.
  SeedRandom(1234u);
  // Repeats by hand the draws one stagger makes, in the same order. Start is then run from the
  // same seed: one draw more, one fewer or another kind of draw would leave a different generator
  // state.
  RandomUnit();
  RandomRangeFloat(confused.minDistance, confused.maxDistance);
  const uint32_t afterOneStagger = GetRandomState();
  SeedRandom(1234u);
  ASSERT_EQ(confused.Start(character), 0);
  EXPECT_EQ(GetRandomState(), afterOneStagger);
  const int32_t first = confused.actionId;
  // An invented id that makes the matching visible: the end of action 8 changes nothing, while the
  // end of 7 starts a new stagger and replaces it.
  confused.actionId = 7;
  confused.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, 8));
  EXPECT_EQ(confused.actionId, 7) << "another action";
  confused.HandleEvent(Event(TCBehaviorEvent::kActionFailed, 7));
  EXPECT_NE(confused.actionId, 7) << "the next stagger";
  // The character still cannot walk, so the second stagger ends up with the same id as the one
  // made in Start.
  EXPECT_EQ(confused.actionId, first);
  EXPECT_FALSE(confused.flags & TCBehavior::kFlagFinished);
  // A failed action only led to another stagger; the stop request is what sets the finished flag.
  confused.HandleEvent(Event(TCBehaviorEvent::kStopRequest, -1));
  EXPECT_TRUE(confused.flags & TCBehavior::kFlagFinished);
  confused.Stop();
}

// Two weapons in the same inventory differ only in state: the equipped one must arrive with the
// character, the placed one must keep its position.
TEST_F(SmallBehaviors, ATeleportTakesTheHeldWeaponsAlongAndRestartsTheSpeed) {
  TERef held, dropped;
  TECreateObject<TWeaponIE>(held);
  TECreateObject<TWeaponIE>(dropped);
  auto* weapon = held.As<TWeaponIE>();
  auto* other = dropped.As<TWeaponIE>();
  ASSERT_GE(character->items.AddItem(weapon), 0);
  ASSERT_GE(character->items.AddItem(other), 0);
  weapon->state = kItemEquipped;
  other->state = kItemPlaced;
  const TKZTransform otherWas = other->GetWorldTransform();
  // The first sample, taken before the jump. The second follows 33333 microseconds later, so if
  // the estimate were not restarted the whole jump from 20, 20 to 40, 40 would count as movement
  // within one short step.
  character->UpdateVelocityEstimate(1000000);

  TTeleportB teleport;
  teleport.Reset(character);
  teleport.node = TKZNode{40, 40, 127};
  TEVector3 there;
  ASSERT_GE(Nodes().GetNodePosition(teleport.node, &there), 0);
  teleport.transform.position = there;
  EXPECT_EQ(teleport.GetStartMode(), 1);
  ASSERT_EQ(teleport.Start(character), 0);
  EXPECT_EQ(character->GetNode(), teleport.node);
  EXPECT_EQ(character->GetWorldTransform().position.x, there.x);
  EXPECT_EQ(weapon->GetNode(), teleport.node);
  EXPECT_EQ(weapon->GetWorldTransform().position.z, there.z);
  EXPECT_EQ(other->GetWorldTransform().position.x, otherWas.position.x) << "not held: stays";
  character->UpdateVelocityEstimate(1033333);
  EXPECT_EQ(character->averageVelocity.x, 0.0f) << "the jump is no movement";
  EXPECT_EQ(character->averageVelocity.z, 0.0f);

  teleport.Update(0, 33333);
  EXPECT_TRUE(teleport.flags & TCBehavior::kFlagFinished);
  // Its end event, once however often it is stopped.
  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  std::vector<int32_t> raised;
  // The hook holds a reference to the local vector, so it is removed again before the test
  // returns.
  world.Scripts()->onRun = [&](const std::string&) { raised.push_back(world.Scripts()->GetEvent()); };
  character->flags |= TKZEntity::kFlagActive;
  teleport.Stop();
  // The second Stop must raise nothing: the list below holds a single event.
  teleport.Stop();
  world.Scripts()->onRun = nullptr;
  EXPECT_EQ(raised, (std::vector<int32_t>{TTeleportB::kTeleportEndedEvent}));
}

TEST_F(SmallBehaviors, TheScriptsTeleportIsQueuedAt88AndNeverDropped) {
  TCharacterE* destination = PlaceKind(&kind, 30, 30);
  // A missing destination is refused with -1 and queues nothing, as the count of 1 after the valid
  // request confirms.
  EXPECT_EQ(RequestCharacterTeleport(character, nullptr), -1);
  ASSERT_EQ(RequestCharacterTeleport(character, destination), 0);
  ASSERT_EQ(character->behaviorManager.GetQueueCount(), 1);
  // A reference into the queue itself, valid only until FlushQueue below.
  const TCBehaviorQueueEntry& entry = character->behaviorManager.queue.front();
  EXPECT_EQ(entry.timeToLive, -1);
  auto* queued = entry.behavior.As<TTeleportB>();
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->node, destination->GetNode());
  EXPECT_EQ(queued->transform.position.x, destination->GetWorldTransform().position.x);
  character->behaviorManager.FlushQueue();
}

TEST_F(SmallBehaviors, AStartedSlaveWaitsUntilStoppedFromOutside) {
  TMouseTrapSlaveB slave;
  EXPECT_EQ(slave.GetIdlePriority(), 16);
  EXPECT_EQ(slave.ended, 0);
  slave.Reset(character);
  ASSERT_EQ(slave.Start(character), 0);
  EXPECT_EQ(slave.state, TMouseTrapSlaveB::kRunning);
  // Five steps of 33333 microseconds, about a sixth of a second, leave the slave running.
  for (int32_t i = 0; i < 5; ++i) slave.Update(0, 33333);
  EXPECT_EQ(slave.state, TMouseTrapSlaveB::kRunning);
  EXPECT_FALSE(slave.flags & TCBehavior::kFlagFinished);

  // Priority and held are changed from their resting values so that the reset by Stop can be seen:
  // 96 must return to 16 and held[0] must be empty.
  slave.priority = 96;
  slave.held[0] = character;
  // With action 4 pending the stop takes two steps: the request is marked first, and the end of
  // action 4 then moves the slave to kDone and sets ended.
  slave.actionId = 4;
  slave.HandleEvent(Event(TCBehaviorEvent::kStopRequest, -1));
  EXPECT_TRUE(slave.flags & TCBehavior::kFlagStopRequested);
  slave.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, 4));
  EXPECT_EQ(slave.state, TMouseTrapSlaveB::kDone);
  EXPECT_TRUE(slave.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(slave.ended, 1);

  // A finished slave asked again: nothing changes.
  const int64_t stopTime = slave.stopRequestTime;
  // Moves the character's clock on by one second; a second request that stored its time again
  // would now give a different value.
  character->localTime += 1000000;
  slave.RequestStop(nullptr);
  EXPECT_EQ(slave.stopRequestTime, stopTime);
  EXPECT_EQ(slave.state, TMouseTrapSlaveB::kDone);

  // Stop takes the slave from kDone back to kReset, with ended at 0 again.
  slave.Stop();
  EXPECT_EQ(slave.state, TMouseTrapSlaveB::kReset);
  EXPECT_EQ(slave.ended, 0);
  EXPECT_EQ(slave.priority, 16);
  EXPECT_FALSE(slave.held[0]);
}

}  // namespace
