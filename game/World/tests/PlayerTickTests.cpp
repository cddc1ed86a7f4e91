// The world runs each active player's tick: its group's tick and then its
// control's update; a passive world's players stop after the group's tick.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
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

// A stroll's destination keeps its distance from the nearest character a
// player of the world controls: the players' main characters, whichever is
// nearer, none while no player has one, and nothing of another world.
TEST_F(PlayerTickTest, TheNearestPlayersCharacterIsTheNearestMainCharacterOfTheWorldsPlayers) {
  const auto nearest = GetBehaviorPlayerCharacters().nearestDistance;
  ASSERT_NE(nearest, nullptr) << "filled with the world's classes";
  Attach(false);
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, map.Activate());
  const int32_t mapPlayers = world.GetPlayerCount();
  TERef first = Make<TPlayerE>(), second = Make<TPlayerE>();
  Add(first);
  Add(second);
  ASSERT_EQ(world.GetPlayerCount(), mapPlayers + 2);
  const TEVector3 point = {10.0f, 0.0f, 10.0f};
  EXPECT_LT(nearest(&world, point), 0.0f) << "no player has a character";
  TERef far = Make<TCharacterE>(), near = Make<TCharacterE>();
  As<TCharacterE>(far)->worldTransform.position = {10.0f, 0.0f, 40.0f};
  As<TCharacterE>(near)->worldTransform.position = {13.0f, 4.0f, 10.0f};
  As<TPlayerE>(first)->SetLeader(As<TCharacterE>(far));
  EXPECT_FLOAT_EQ(nearest(&world, point), 30.0f);
  As<TPlayerE>(second)->SetLeader(As<TCharacterE>(near));
  EXPECT_FLOAT_EQ(nearest(&world, point), 5.0f) << "the nearer of the two, in three dimensions";
  TWorld other;
  EXPECT_LT(nearest(&other, point), 0.0f);
  EXPECT_LT(nearest(nullptr, point), 0.0f);
  As<TPlayerE>(first)->SetLeader(nullptr);
  As<TPlayerE>(second)->SetLeader(nullptr);
  Remove(first);
  Remove(second);
  map.Deactivate();
}

}  // namespace
