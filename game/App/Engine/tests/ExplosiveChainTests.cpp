// Headless: five bombs in a row in a game world, the first lit at
// activation, among damageable characters. The blasts go through the game
// world's area damage (installed with the item classes); each reaches the
// next bomb's life, whose death lights it by chain.
#include <gtest/gtest.h>

#include <vector>

#include "game/App/Engine/ClassGroups.h"
#include "game/App/Engine/tests/GameMapStart.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/ItemClasses.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

// A character that meets spheres with its bounding sphere (no models here).
class Bystander : public TCharacterE {
 public:
  // The int32_t pointer is never written, so a caller gets a yes or no and must not read a value
  // back through it.
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override { return SpheresOverlap(boundingSphere, sphere); }
};

class ExplosiveChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityModuleClasses();
    RegisterMapClasses();
    RegisterObjectClass<TMap>();
    RegisterCharacterClasses();
    RegisterWorldClasses();
    RegisterItemClasses();
    RegisterObjectClasses();
    // A fatal assertion inside a helper returns from that helper alone. The wrapper stops SetUp
    // too, and the test body is then skipped.
    ASSERT_NO_FATAL_FAILURE(StartGameMap(world, map, 512));
  }
  // Bombs that went off have already left the world, so the octree and the root are each asked
  // first. Entities come out before the map is deactivated.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* entity = ref.As<TKZLocalEntity>();
      if (entity->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(entity);
      if (entity->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(entity);
    }
    map.Deactivate();
  }
  // Sets both transforms and the bounding sphere before AddEntity, so that activation and the
  // octree find the entity in its place.
  void Put(TKZLocalEntity* entity, float x, float z) {
    entity->worldTransform.position = {x, 0.0f, z};
    entity->layerTransform.position = {x, 0.0f, z};
    entity->boundingSphere = {{x, 0.0f, z}, 0.5f};
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    if (!entity->octreeNode) world.GetEntityManager().GetEntityOctree().InsertEntity(entity);
  }

  // Members are destroyed in reverse order: the held entities go first, then the resource and the
  // model it points to, then the map, and the world last.
  TWorld world;
  TMap map;
  TREModelResource model;
  TExplosiveIR res;
  std::vector<TERef> held;
};

TEST_F(ExplosiveChainTest, TheChainGoesOffInOrderHurtsBystandersAndLeavesNothing) {
  res.model = &model;
  res.fuseTime = 1.0f;
  // Bombs stand 1.5 apart with spheres of 0.5. The next bomb's sphere begins 1.0 from a blast's
  // centre, inside the radius, and the one after begins at 2.5, outside it. A blast thus reaches
  // its neighbours but cannot skip a bomb.
  res.damageRadius = 1.5f;
  res.damageValues.channels[kChannelPhysical] = 50.0f;
  res.life.maximumLife = 10.0f;
  res.triggerType = kTriggerActivation;

  std::vector<TExplosiveIE*> row;
  for (int32_t i = 0; i < 5; ++i) {
    TERef ref;
    ASSERT_EQ(res.SpawnEntity(ref), 0);
    held.push_back(ref);
    auto* bomb = ref.As<TExplosiveIE>();
    Put(bomb, 100.0f + 1.5f * static_cast<float>(i), 100.0f);
    bomb->lifeTracker.life = 10.0f;
    row.push_back(bomb);
    // The bombs share one resource. Changing it after the first Put means bomb 0 was spawned and
    // added under kTriggerActivation, and bombs 1 to 4 under kTriggerCarried.
    res.triggerType = kTriggerCarried;  // only the first lights at activation
  }
  std::vector<Bystander*> bystanders;
  for (int32_t i = 0; i < 5; ++i) {
    TERef ref = testsupport::Make<Bystander>();
    held.push_back(ref);
    auto* bystander = ref.As<Bystander>();
    Put(bystander, 100.0f + 1.5f * static_cast<float>(i), 101.0f);
    bystander->lifeTracker.maximumLife = 1000.0f;
    bystander->lifeTracker.life = 1000.0f;
    bystanders.push_back(bystander);
  }
  ASSERT_EQ(row[0]->lit, 1);
  for (size_t i = 1; i < row.size(); ++i) ASSERT_EQ(row[i]->lit, 0);

  std::vector<int32_t> order;
  std::vector<double> times;
  double now = 0.0;
  // 400 steps of 0.025 make 10 s. The slowest chain the test accepts takes 1.0 + 4 * 2.05 = 9.2 s,
  // so the limit ends only a chain that has stalled.
  for (int32_t step = 0; step < 400 && order.size() < row.size(); ++step) {
    now += 0.025;
    // Row order matters: a bomb lit by the one before it is still updated in the same step, so its
    // measured delay can be one step short.
    for (size_t i = 0; i < row.size(); ++i) {
      if (!row[i]->IsActive()) continue;
      row[i]->Update(0, 25000);
      if (!row[i]->IsActive()) {
        order.push_back(static_cast<int32_t>(i));
        times.push_back(now);
      }
    }
  }
  // Fatal, because the checks below index times, which has one entry for each entry of order.
  ASSERT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_NEAR(times[0], 1.0, 0.026);
  for (size_t i = 1; i < times.size(); ++i) {
    // Each bomb lights when the one before goes off: 0.65 .. 2.05 s later.
    EXPECT_GE(times[i] - times[i - 1], 0.65 - 0.026) << i;
    // The 0.026 is one step of 0.025 and a little for rounding in the summed time.
    EXPECT_LE(times[i] - times[i - 1], 2.05 + 0.026) << i;
  }
  for (Bystander* bystander : bystanders) EXPECT_LT(bystander->lifeTracker.life, 1000.0f) << "the blast reached it";
  // The bombs are inactive by now, but the references in held keep these pointers valid.
  for (TExplosiveIE* bomb : row) {
    TKZNodeList nodes;
    world.GetNodeManagerObject().GetEntityNodes(bomb, &nodes);
    EXPECT_EQ(nodes.GetCount(), 0);
  }
  int32_t bombsLeft = 0;
  TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
  for (int32_t b = 0; b < 256; ++b)
    for (int32_t i = 0; i < root.GetBucket(b).GetCount(); ++i)
      bombsLeft += root.GetBucket(b).GetItem(i)->IsKindOf(TExplosiveIE::kClassId) ? 1 : 0;
  EXPECT_EQ(bombsLeft, 0);
}

}  // namespace
