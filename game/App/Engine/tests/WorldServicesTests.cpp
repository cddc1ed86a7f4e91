// The program's start-up installs what characters and the campaign ask of
// the game world.
#include <gtest/gtest.h>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Core/Character.h"
#include "game/Items/ForgeItems.h"
#include "game/Items/Item.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "render/Models/REModelResource.h"
#include "game/App/Engine/tests/GameMapStart.h"

namespace {

// A previous registration in this process may have installed the hooks:
// start from none, so only the program's own start-up can install them.
TEST(WorldServices, StartUpLetsCharactersAskTheGameWorld) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  TCharacterE::SetAiSwitchTest(nullptr);
  TCharacterE::SetVisibilityTest(nullptr);
  ASSERT_GE(RegisterGameClasses(), 0);
  {
    TWorld world;
    TMap map;
    ASSERT_NO_FATAL_FAILURE(StartGameMap(world, map, 64));
    TERef held;
    held.Adopt(new TCharacterE);
    auto* character = held.As<TCharacterE>();
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    ASSERT_EQ(character->GetEntityWorld(), &world);
    world.aiEnabled = 0;
    EXPECT_FALSE(character->IsWorldAiEnabled()) << "the world's AI switch is off";
    world.aiEnabled = 1;
    EXPECT_TRUE(character->IsWorldAiEnabled());
    // No player in the world sees it (the hook answers, not the default).
    EXPECT_FALSE(character->IsSeenByAnyPlayer());
    world.GetEntityManager().GetRoot().RemoveEntity(character);
    map.Deactivate();
  }
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  ShutdownBaseLibrary();
}

// The game world answers the campaign's item questions from its resource
// manager's items through the item family that the program's class
// registration installs: the tower's forge finds its
// helmet (or the one without requirements), names it, and the item spawns
// with its values.
TEST(WorldServices, TheGameWorldAnswersTheTowersForge) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  SetCampaignItemServices(TCampaignItemServices{});
  ASSERT_GE(RegisterGameClasses(), 0);
  {
    TERef managerRef;
    auto* manager = new TResourceManager;
    managerRef.Adopt(manager);
    TREModelResource model;  // what an item needs to spawn
    TERef helmets[2];
    const int32_t needs[2][4] = {{1, 0, 2, 0}, {0, 0, 0, 0}};
    for (int32_t i = 0; i < 2; ++i) {
      ASSERT_EQ(S_OK, CreateObjectByClassId(TForgeHelmetIR::kClassId, helmets[i]));
      auto* helmet = helmets[i].As<TForgeHelmetIR>();
      helmet->forgeable = 1;
      helmet->model = &model;
      for (int32_t c = 0; c < 4; ++c) helmet->values[c] = needs[i][c];
      helmet->values[kForgeGold] = 30;
      ASSERT_EQ(S_OK, manager->RegisterResource(helmet, i == 0 ? "HORNED" : "PLAIN", 70 + i));
    }
    TERef made;
    made.Adopt(new TWorld);
    auto* world = made.As<TWorld>();
    TMap map;
    map.Create(64, 64);
    TKZWorldAttachRecord record;
    record.map = &map;
    record.resources = manager;
    ASSERT_EQ(world->AttachMap(record), 0);
    ICampaignWorld* campaign = world;

    TItemResourceInfo info;
    ASSERT_TRUE(campaign->FindItemResource(70, &info));
    EXPECT_EQ(5, info.itemKind);
    EXPECT_EQ(TStoredItemKind::kHelmet, info.storedKind);
    EXPECT_EQ(2, info.minions[2]);
    EXPECT_EQ(30, info.gold);
    EXPECT_TRUE(info.forgeable);
    EXPECT_FALSE(campaign->FindItemResource(99, &info));
    const int32_t other[4] = {5, 5, 5, 5};
    EXPECT_EQ(71, campaign->FindForgeableItem(5, other)) << "the one without requirements";
    EXPECT_EQ(-1, campaign->FindForgeableItem(4, other)) << "no armour";

    TPlayerTower tower;
    tower.world = campaign;
    tower.AddForgePlan(70);
    tower.SelectForgeItem(5, 1, 0, 2, 0);
    ASSERT_EQ(70, tower.tower.selectedForgeItem);
    TEString name;
    tower.GetSelectedForgeItemName(&name);
    EXPECT_STREQ("HORNED", name.CStr());
    TERef item;
    const int32_t values[4] = {1, 0, 2, 0};
    ASSERT_EQ(0, campaign->SpawnItem(70, values, item));
    ASSERT_NE(nullptr, item.As<TItemE>());
    EXPECT_EQ(2, item.As<TItemE>()->GetItemDataValue2());
    EXPECT_EQ(-1, campaign->SpawnItem(99, values, item));
    tower.world = nullptr;
    item.ReleaseRef();

    // What waits for later subsystems answers as nothing found.
    int32_t base = -1, perLevel = -1;
    campaign->GetRevivePrice(&base, &perLevel);
    EXPECT_EQ(0, base);
    EXPECT_EQ(0, perLevel);
    world->location.kind = 3;
    world->location.map = 7;
    TLocationData where;
    ASSERT_TRUE(campaign->GetCurrentLocation(&where));
    EXPECT_EQ(3, where.kind);
    EXPECT_EQ(7, where.map);
    // Without the item family's services no item is found.
    SetCampaignItemServices(TCampaignItemServices{});
    EXPECT_FALSE(campaign->FindItemResource(70, &info));
    EXPECT_EQ(-1, campaign->FindForgeableItem(5, other));
    EXPECT_EQ(-1, campaign->SpawnItem(70, values, item));
    for (TERef& helmet : helmets) helmet.As<TForgeHelmetIR>()->model = nullptr;
  }
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  ShutdownBaseLibrary();
}

}  // namespace
