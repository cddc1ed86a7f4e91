// The character the player controls collecting the pick-ups around it in a
// world: what lies ready within the control settings' pull range is
// received through each item's own receive, taken items leave the world,
// and everything else stays where it lies.
#include <gtest/gtest.h>

#include "base/Resource/ELibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "render/Models/REModelResource.h"

namespace {

// The service callbacks in SetUp are lambdas without captures, so they can reach the test's
// objects only through namespace-scope state such as these pointers. SetUp sets them again for
// each test. TearDown leaves them as they are and replaces the services instead, so the pointers
// are read only between the two.
TKZEntity* g_collector = nullptr;
TKZEntity* g_pickUpCollectionPlayer = nullptr;
TPlayerTower* g_pickUpCollectionTower = nullptr;

class PickUps : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterItemClassTable();
    managerHeld.Adopt(new TResourceManager);
    auto* manager = managerHeld.As<TResourceManager>();
    ASSERT_EQ(manager->CreateSystemPack(packHeld), 0);
    ASSERT_GE(manager->AddPack(manager->GetSystemPack()), 0);
    // The range is written into the system pack, which has to be created first. With 3, an orb 1 m
    // away is within reach and one 4 m away is not.
    manager->GetSystemPack()->GetControlSettings().lifeForcePullRange = 3.0f;
    libraryHeld.Adopt(new TELibrary);
    ASSERT_EQ(libraryHeld.As<TELibrary>()->AttachToManager(manager), S_OK);
    kind.SetLibrary(libraryHeld.As<TELibrary>());

    collector = Place(30, 30);
    collector->lifeTracker.maximumLife = 100.0f;
    // Life starts at its maximum, which is what makes the potion refuse the collector in the first
    // test.
    collector->lifeTracker.life = 100.0f;
    orbs.minionType = TMinionData::kRed;
    potions.healthValue = 30.0f;
    player.Adopt(new TGroupE);
    collector->group = player;
    tower.world = &campaign;
    g_collector = collector;
    g_pickUpCollectionPlayer = player.As<TKZEntity>();
    g_pickUpCollectionTower = &tower;
    TItemPlayerServices services;
    // Both lookups compare against the one known entity and answer null for others, so an item
    // handed to anyone but the collector finds neither player nor tower.
    services.playerOf = [](TKZEntity* c) { return c == g_collector ? g_pickUpCollectionPlayer : nullptr; };
    services.towerOf = [](TKZEntity* p) { return p == g_pickUpCollectionPlayer ? g_pickUpCollectionTower : nullptr; };
    services.controlledCharacterOf = [](TKZEntity*) { return g_collector; };
    SetItemPlayerServices(services);
  }
  void TearDown() override {
    // Items that were taken have no octree node left and are skipped. The rest come out of the
    // tree while the base fixture's world still exists.
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    for (TERef& ref : items)
      if (ref.As<TItemE>()->octreeNode) octree.RemoveEntity(ref.As<TItemE>());
    SetItemPlayerServices(TItemPlayerServices());
    collector->group.ReleaseRef();
    LocomotionFixture::TearDown();
    // This undoes SetUp in reverse: the kind lets go of the library, the library detaches from the
    // manager, and only then is the system pack unloaded.
    kind.SetLibrary(nullptr);
    libraryHeld.As<TELibrary>()->DetachFromManager();
    managerHeld.As<TResourceManager>()->UnloadSystemPack();
  }
  // An item of the resource lying at the offset from the collector, in the
  // given state.
  template <class T>
  T* Lay(TItemR& res, float dx, float dz, int32_t state = kItemPlaced) {
    res.model = &model;
    TERef ref;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    auto* item = ref.As<T>();
    // The list keeps a reference, so a test can still read an item's manager, state and received
    // count after it has been taken out of the world.
    items.push_back(ref);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(item), 0);
    const TEVector3& at = collector->worldTransform.position;
    item->worldTransform.position = {at.x + dx, at.y, at.z + dz};
    item->boundingSphere = {item->worldTransform.position, 0.1f};
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    // Adding the entity may already have filed it in the octree at its old place. In that case it
    // is moved, otherwise inserted; both ways the tree ends up using the sphere set just above.
    if (item->octreeNode)
      octree.MoveEntity(item);
    else
      octree.InsertEntity(item);
    // Set after the item is added, so the state the test asked for is the one the collection
    // finds.
    item->state = state;
    return item;
  }
  static bool InWorld(const TItemE* item) { return item->manager != nullptr; }

  TERef managerHeld, packHeld, libraryHeld, player;
  // The resources outlive their items, which leave with the map.
  TREModelResource model;
  TLifeForceIR orbs;
  TTreasureIR treasures;
  TPotionIR potions;
  TWeaponIR weapons;
  campaigntest::RecordingWorld campaign;
  TPlayerTower tower;
  TCharacterE* collector = nullptr;
  std::vector<TERef> items;
};

TEST_F(PickUps, WhatLiesReadyInRangeIsTakenAndTheRestStays) {
  auto* orb = Lay<TLifeForceIE>(orbs, 1.0f, 0.0f);
  auto* farOrb = Lay<TLifeForceIE>(orbs, 0.0f, 4.0f);  // beyond the 3 m pull range
  auto* gold = Lay<TTreasureIE>(treasures, -1.5f, 0.0f);
  gold->gold = 5;
  auto* dropped = Lay<TTreasureIE>(treasures, 0.0f, 1.0f, kItemReleased);  // not lying ready
  dropped->gold = 7;
  auto* potion = Lay<TPotionIE>(potions, 0.0f, -1.0f);
  // Ready and only about 0.71 m away, yet expected to stay: range and state alone do not make an
  // item a pick-up.
  auto* sword = Lay<TItemE>(weapons, 0.5f, 0.5f);

  collector->CollectPickUps();
  EXPECT_FALSE(InWorld(orb)) << "the orb was received and taken";
  EXPECT_EQ(tower.tower.minions.GetCount(), 1);
  EXPECT_FALSE(InWorld(gold));
  EXPECT_EQ(gold->state, kItemReleased) << "told it was taken";
  EXPECT_EQ(tower.tower.gold, 5) << "the treasure went to the collector's player";
  EXPECT_TRUE(InWorld(dropped));
  EXPECT_EQ(dropped->received, 0);
  EXPECT_TRUE(InWorld(farOrb));
  EXPECT_EQ(farOrb->received, 0);
  EXPECT_TRUE(InWorld(sword));
  // At full life the potion refuses the collector: it stays, untouched.
  EXPECT_TRUE(InWorld(potion));
  EXPECT_EQ(potion->received, 0);
  EXPECT_EQ(potion->state, kItemPlaced);

  // Hurt, the collector takes the potion on the next collection.
  collector->lifeTracker.life = 50.0f;
  collector->CollectPickUps();
  EXPECT_FALSE(InWorld(potion));
  // 50 plus the potion's 30 gives 80, below the maximum of 100, so no cap is involved.
  EXPECT_EQ(collector->lifeTracker.life, 80.0f);
  EXPECT_EQ(tower.tower.gold, 5) << "nothing is received twice";
  EXPECT_TRUE(InWorld(dropped));
}

TEST_F(PickUps, ADeadCollectorOrNoPullRangeTakesNothing) {
  auto* orb = Lay<TLifeForceIE>(orbs, 0.5f, 0.0f);
  // The orb is ready and well inside 3 m, so the collector's zero life is the one thing that can
  // hold it back.
  collector->lifeTracker.life = 0.0f;
  collector->CollectPickUps();
  EXPECT_TRUE(InWorld(orb));
  // Life is restored before the range is set to 0, so the second refusal can come only from the
  // range.
  collector->lifeTracker.life = 100.0f;
  managerHeld.As<TResourceManager>()->GetSystemPack()->GetControlSettings().lifeForcePullRange = 0.0f;
  collector->CollectPickUps();
  EXPECT_TRUE(InWorld(orb)) << "a pull range of 0 reaches nothing beside the collector";
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
}

}  // namespace
