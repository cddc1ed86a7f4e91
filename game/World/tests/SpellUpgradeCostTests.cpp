// The game world answers a spell upgrade's cost from the system pack's
// spell library (the cost of the level after the current one), and the
// tower spends it.
#include <gtest/gtest.h>

#include "base/System/EBaseLibrary.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"

namespace {

// Sets a few upgrade costs in a system pack's spell library, attaches a world to the manager
// holding that pack, and reads the costs back by current level. A tower then buys an upgrade
// through the same campaign interface, so the price it pays comes from the library.
TEST(SpellUpgradeCost, TheWorldAnswersTheLibrarysCostOfTheNextLevel) {
  StartupBaseLibrary();
  RegisterPlayerSpellClasses();
  TERef managerHeld, packHeld, worldHeld;
  auto* manager = new TResourceManager;
  managerHeld.Adopt(manager);
  TECreateObject<TSystemResourcePack>(packHeld);
  auto* pack = packHeld.As<TSystemResourcePack>();
  manager->HoldSystemPack(pack);
  auto* library = static_cast<TPlayerSpellSettingsLibrary*>(pack->GetSpellSettingsLibrary());
  ASSERT_NE(library, nullptr);
  library->upgradeCost[0] = 6;  // level 2
  library->upgradeCost[3] = 9;  // level 5
  worldHeld.Adopt(new TWorld);
  auto* world = worldHeld.As<TWorld>();
  TMap map;
  map.Create(64, 64);
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = manager;
  ASSERT_EQ(world->AttachMap(record), 0);
  ICampaignWorld* campaign = world;
  // The entry used is the level minus 1: level 1 reads upgradeCost[0] = 6 and level 4 reads
  // upgradeCost[3] = 9. Levels 2 and 3 read entries the test left alone; 0, 5 and -3 cost nothing.
  const struct {
    int32_t level;
    int32_t cost;
  } cases[] = {{0, 0}, {1, 6}, {2, 2}, {3, 3}, {4, 9}, {5, 0}, {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(campaign->GetSpellUpgradeCost(1, c.level), c.cost) << c.level;

  TPlayerTower tower;
  tower.world = campaign;
  tower.SetSpellUpgradeLevel(1, 0);
  // Going from level 1 to 2 costs 6, so 7 points leave 1.
  tower.tower.spellUpgrades = 7;
  tower.UpgradeSpell(0);
  EXPECT_EQ(tower.tower.spellUpgradeLevels[0], 2);
  EXPECT_EQ(tower.tower.spellUpgrades, 1);
}

}  // namespace
