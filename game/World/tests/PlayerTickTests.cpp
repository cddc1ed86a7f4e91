// The world runs each active player's tick: its group's tick and then its
// control's update; a passive world's players stop after the group's tick.
#include <gtest/gtest.h>

#include "game/World/tests/GameWorldDoubles.h"

using namespace gameworldtest;

namespace {

class PlayerTickTest : public GameWorldFixture {
 protected:
  // Two ticks with a player in the world: how often its control's spell
  // manager was updated, and the control's idle time.
  void TwoTicks(bool passive, int32_t* updates, int64_t* idle) {
    Attach(passive);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    TERef player = Make<TPlayerE>();
    Add(player);
    auto* own = As<TPlayerE>(player);
    ASSERT_TRUE(own->IsActive());
    EXPECT_EQ(own->control.GetWorld(), &world);
    EXPECT_EQ(own->control.IsActive(), !passive);
    const int32_t before = own->control.spellManager.Calls("Update");
    world.SimulateTick(25000);
    world.SimulateTick(50000);
    *updates = own->control.spellManager.Calls("Update") - before;
    *idle = own->control.idleTime;
    Remove(player);
    EXPECT_EQ(own->control.GetWorld(), nullptr) << "detached when it leaves";
    map.Deactivate();
  }
};

TEST_F(PlayerTickTest, AnActiveWorldRunsItsPlayersControl) {
  int32_t updates = -1;
  int64_t idle = -1;
  TwoTicks(false, &updates, &idle);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(idle, 50000);
}

TEST_F(PlayerTickTest, APassiveWorldStopsAfterTheGroupsTick) {
  int32_t updates = -1;
  int64_t idle = -1;
  TwoTicks(true, &updates, &idle);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(idle, 0);
}

}  // namespace
