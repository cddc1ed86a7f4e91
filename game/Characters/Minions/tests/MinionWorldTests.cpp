// The minion on the walk grid: the footprint of the minion its player
// controls tells who stands on the nodes it leaves or enters.
#include <gtest/gtest.h>

#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZNodeManager.h"

namespace {

class MinionsPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
};

// Stands on nodes of the grid and counts the footprint notices it hears.
class FootprintListener : public TKZEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == TMinionE::kMessageFootprint) {
      ++heard;
      from = message->sender;
    }
    TKZEntity::Notify(message);
  }
  int32_t heard = 0;
  TEObject* from = nullptr;
};

class MinionOnTheGrid : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    minion = Place<TMinionE>(20, 20);
    minion->group = &player;
    minion->stateFlags |= TCharacterE::kStateControlled;
  }
  void TearDown() override {
    minion->group.ReleaseRef();
    LocomotionFixture::TearDown();
  }
  void Step(int32_t x, int32_t z) {
    MoveTo(minion, x, z);
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = TCharacterE::kMessageRefreshFootprint;
    minion->Notify(&message);
  }
  MinionsPlayer player;
  TMinionE* minion = nullptr;
};

}  // namespace

TEST_F(MinionOnTheGrid, TheControlledMinionsFootprintTellsWhoStandsWhereItStepped) {
  FootprintListener listener;
  TKZNodeList standing;
  standing.Add({23, 20, locomotiontest::kTerrain});
  ASSERT_EQ(world.GetNodeManagerObject().AddEntityFields(&listener, standing), 1);

  Step(20, 20);
  EXPECT_EQ(listener.heard, 0) << "the first cells are not the listener's";
  Step(22, 20);
  EXPECT_EQ(listener.heard, 1) << "entered its node";
  EXPECT_EQ(listener.from, minion);
  Step(22, 20);
  EXPECT_EQ(listener.heard, 1) << "no node added: nobody is told";

  // A minion its player does not control, or one without a player, tells
  // nobody; its footprint still moves on.
  minion->stateFlags &= ~TCharacterE::kStateControlled;
  Step(20, 20);
  Step(22, 20);
  EXPECT_EQ(listener.heard, 1);
  minion->stateFlags |= TCharacterE::kStateControlled;
  minion->group.ReleaseRef();
  Step(20, 20);
  Step(22, 20);
  EXPECT_EQ(listener.heard, 1);
  bool reaches = false;
  for (int32_t i = 0; i < minion->footprint.cells.GetCount(); ++i)
    reaches |= TKZMoveSystem::NodeOfCell(minion->footprint.cells.cells[i]).x == 23;
  EXPECT_TRUE(reaches) << "the footprint was placed again";
  world.GetNodeManagerObject().RemoveEntityFields(&listener);
}
