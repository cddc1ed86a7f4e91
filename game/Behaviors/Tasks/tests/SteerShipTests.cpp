// The character at a machine's controls: what it refuses to steer, the take
// over by the player control, and the end when the control is given up or
// the machine leaves the world.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Machines/Machine.h"
#include "game/Machines/Ship.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

bool g_controls = true;

class Steering : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    steerer = PlaceKind(&kind, 20, 20);
    saved = GetBehaviorPlayerServices();
    TBehaviorPlayerServices players;
    players.controlsMachine = [](TKZEntity*) { return g_controls; };
    SetBehaviorPlayerServices(players);
    g_controls = true;
    ship.Adopt(new TShipOE);
    ship.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
  }
  void TearDown() override {
    SetBehaviorPlayerServices(saved);
    BehaviorWorldFixture::TearDown();
  }
  TCharacterR kind;
  TCharacterE* steerer = nullptr;
  TBehaviorPlayerServices saved;
  TERef ship;
};

TEST_F(Steering, OnlyAShipBallistaOrCatapultWithItsActionStarts) {
  TSteerShipBE steer;
  steer.Reset(steerer);
  EXPECT_FALSE(steer.IsApplicable());
  TERef other;
  other.Adopt(new TCharacterE);
  other.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
  TERef catapult;
  catapult.Adopt(new TCatapultOE);
  catapult.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
  for (TEObject* machine : {other.Get(), catapult.Get(), ship.Get()}) {
    steer.machine = machine;
    EXPECT_TRUE(steer.IsApplicable());
    // No entity of another kind, and no machine without the character's
    // steering action.
    EXPECT_EQ(steer.Start(steerer), -1) << machine->GetClassName();
    steer.Stop();
    EXPECT_EQ(steer.machine.Get(), nullptr);
  }
}

TEST_F(Steering, ThePlayerControlsTakeOverQueuesItAndGivingUpOrALostMachineEndsIt) {
  ASSERT_EQ(SteerMachine(steerer, ship.As<TKZEntity>()), 0);
  auto* steer = static_cast<TSteerShipBE*>(steerer->behaviorManager.FindApplicableOfKind(TSteerShipBE::kClassId));
  ASSERT_TRUE(steer);
  EXPECT_EQ(steer->machine.Get(), ship.Get());
  EXPECT_EQ(steer->GetRunningPriority(), 32);
  steer->flags = TCBehavior::kFlagRunning;
  steer->Update(0, 0);
  EXPECT_FALSE(steer->flags & TCBehavior::kFlagFinished) << "still at the controls";
  g_controls = false;
  steer->Update(0, 0);
  EXPECT_TRUE(steer->flags & TCBehavior::kFlagFinished);

  g_controls = true;
  steer->flags = TCBehavior::kFlagRunning;
  ship.As<TKZEntity>()->flags &= ~TKZEntity::kFlagActive;
  steer->Update(0, 0);
  EXPECT_TRUE(steer->flags & TCBehavior::kFlagFinished) << "the machine left the world";
  steer->Stop();
  EXPECT_EQ(ship.Get()->GetRefCount(), 1) << "the machine is let go";
}

// A map restart deactivates the character at the controls: its steering,
// running or still queued, lets the machine go.
TEST_F(Steering, DeactivationLetsTheMachineGo) {
  for (const bool running : {true, false}) {
    auto* at = PlaceKind(&kind, 21, 20);
    ASSERT_EQ(SteerMachine(at, ship.As<TKZEntity>()), 0);
    auto* steer = static_cast<TSteerShipBE*>(at->behaviorManager.FindApplicableOfKind(TSteerShipBE::kClassId));
    ASSERT_TRUE(steer);
    if (running) {
      at->behaviorManager.running = steer;
      steer->flags = TCBehavior::kFlagRunning;
    }
    ASSERT_GT(ship.Get()->GetRefCount(), 1);
    at->Deactivate();
    EXPECT_EQ(at->behaviorManager.GetRunning(), nullptr) << running;
    EXPECT_EQ(ship.Get()->GetRefCount(), 1) << running;
  }
}

}  // namespace
