// The game world's node services: area damage on the entities standing on
// a list of nodes, water nodes and the block at a node.
#include <gtest/gtest.h>

#include <vector>

#include "game/World/AreaDamage.h"
#include "game/World/WorldNodes.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"

using namespace gameworldtest;

namespace {

class Victim : public TCharacterE {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == kNotifyAreaDamage) {
      ++hits;
      return;
    }
    TCharacterE::Notify(message);
  }
  int32_t hits = 0;
};

class WorldNodes : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    Attach();
  }
  void TearDown() override {
    for (TERef& entity : standing) Nodes().RemoveEntityFields(entity.As<TKZEntity>());
  }
  TKZNodeManager& Nodes() { return world.GetNodeManagerObject(); }
  // An entity standing on node (x, z) of the terrain.
  template <class T>
  T* Stand(int32_t x, int32_t z) {
    TERef ref = Make<T>();
    TKZNodeList on;
    on.Add({x, z, 127});
    EXPECT_EQ(1, Nodes().AddEntityFields(ref.As<TKZEntity>(), on));
    standing.push_back(ref);
    return ref.As<T>();
  }
  std::vector<TERef> standing;
};

TEST_F(WorldNodes, AreaDamageOnNodesHitsEachTargetableEntityOnThemOnce) {
  Victim* a = Stand<Victim>(10, 10);
  a->lifeTracker.life = 10.0f;
  Victim* source = Stand<Victim>(11, 10);
  source->lifeTracker.life = 10.0f;
  Victim* dead = Stand<Victim>(12, 10);
  Victim* away = Stand<Victim>(40, 40);
  away->lifeTracker.life = 10.0f;
  Stand<TItemE>(10, 11);  // not a character: never targeted

  TKZNodeList nodes;
  for (int32_t x = 10; x <= 12; ++x) nodes.Add({x, 10, 127});
  nodes.Add({10, 11, 127});
  nodes.Add({10, 10, 127});  // listed twice: still one victim
  nodes.Add({-5, 10, 127});  // off the map
  TDamageEvent event;
  event.source = source;
  EXPECT_EQ(1, DealAreaDamageOnNodes(nodes, &world, &event));
  EXPECT_EQ(1, a->hits);
  EXPECT_EQ(0, source->hits) << "the source is spared";
  EXPECT_EQ(0, dead->hits) << "no life left: not targetable";
  EXPECT_EQ(0, away->hits);
  event.includeSource = 1;
  EXPECT_EQ(2, DealAreaDamageOnNodes(nodes, &world, &event));
  event.victimFilter = [](TKZEntity*, void*) { return 1; };
  EXPECT_EQ(0, DealAreaDamageOnNodes(nodes, &world, &event)) << "the filter spares everyone";
  EXPECT_EQ(0, DealAreaDamageOnNodes(nodes, nullptr, &event));
}

TEST_F(WorldNodes, WaterNodesAndBlocksAtNodes) {
  TKZTerrainData& terrain = map.GetTerrainData();
  terrain.waterLevel = 1.0f;
  terrain.SetSample(20, 20, 5.0f, true);
  terrain.SetSample(21, 20, 5.0f, true);
  terrain.SetSample(20, 21, 5.0f, true);
  terrain.SetSample(21, 21, 5.0f, true);
  Nodes().UpdateAllTerrainLinks();
  EXPECT_TRUE(IsWaterNode({4, 4, 127}, &Nodes())) << "below the water level";
  EXPECT_FALSE(IsWaterNode({41, 41, 127}, &Nodes())) << "the raised square";
  EXPECT_FALSE(IsWaterNode({4, 4, -1}, &Nodes()));

  TERef owner = Make<TItemE>();
  uint8_t cells[128] = {};
  cells[1] = kBlockCellPresent | kBlockCellOpen;
  ASSERT_EQ(0, Nodes().GetBlockFields()->SetBlockFieldCells({2, 2, 3}, owner.As<TKZEntity>(), cells));
  EXPECT_EQ(nullptr, FindBlockAtNode({16, 16, 3}, &Nodes())) << "owned, but not by a level block";
  EXPECT_EQ(nullptr, FindBlockAtNode({16, 16, 101}, &Nodes()));
  EXPECT_EQ(nullptr, FindBlockAtNode({-16, 16, 3}, &Nodes()));
  EXPECT_FALSE(IsOnActiveForcedSlide({16, 16, 200}, &world));
  Nodes().GetBlockFields()->ClearBlockFieldCells({2, 2, 3}, owner.As<TKZEntity>());
}

}  // namespace
