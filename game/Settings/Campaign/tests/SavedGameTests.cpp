// The saved game: a new campaign from the gameplay settings through the save
// image and back, travelling minions, minimap data, starting minions and the
// exchanges between the game and the player's tower.
#include <gtest/gtest.h>

#include "base/Storage/EStream.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Core/KZMapFile.h"

namespace {

using campaigntest::RecordingWorld;
using Lines = std::vector<std::string>;

class SavedGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { campaigntest::RegisterCampaignClasses(); }
  void SetUp() override { world.gameplay = &gameplay; }

  TMinimapData* Minimap(TEObjectList& list, int32_t domain, int32_t map, const char* name) {
    TERef entry;
    entry.Adopt(new TMinimapData);
    entry.As<TMinimapData>()->domain = domain;
    entry.As<TMinimapData>()->map = map;
    entry.As<TMinimapData>()->name = name;
    list.Add(entry.Get());
    return entry.As<TMinimapData>();
  }

  TGameplayRS gameplay;
  RecordingWorld world;
};

TEST_F(SavedGame, NewCampaignReadsBackFromTheSaveImage) {
  gameplay.defaultGold = 100;
  gameplay.defaultReputation = -4;
  gameplay.minionCap = 30;
  gameplay.minionsInTower[0] = 2;
  gameplay.minionsInTower[1] = 1;
  gameplay.minionsInTower[2] = 0;
  gameplay.minionsInTower[3] = 0;
  gameplay.greenMinionsAllowed = true;
  gameplay.magicUpgradeCounts[1] = 7;
  gameplay.armorUpgrades[2] = true;
  gameplay.defaultHitPoints = 250.0f;
  TERef map;
  map.Adopt(new TMapSettings);
  map.As<TMapSettings>()->type = 2;
  map.As<TMapSettings>()->defaultUnlocked = true;
  gameplay.domains[2].maps.AddItem(map.As<TMapSettings>());

  TGame game;
  game.InitNewGame(&world, 1);
  EXPECT_EQ(game.nextLocation.domain, 3);
  EXPECT_EQ(game.tower.minions.counts[0], 2);
  EXPECT_EQ(game.tower.minions.counts[1], 1);
  EXPECT_EQ(game.tower.magicObjectCounts[1], 3);
  EXPECT_EQ(game.tower.arcaniumUpgraded, 1);
  EXPECT_EQ(game.tower.reputation, 0);
  EXPECT_TRUE(game.tower.IsMapUnlocked(3, 0));
  EXPECT_FLOAT_EQ(game.avatarData.hitPoints, 250.0f);

  TEMemoryStream image;
  ASSERT_GE(BuildSaveGameImage(&game, &image), 0);
  TERef root;
  ASSERT_GE(ParseSaveGameImage(image.GetBuffer(), image.GetSize(), root), 0);
  ASSERT_TRUE(root.Get() && root->IsKindOf(TGame::kClassId));
  const TTower& read = root.As<TGame>()->tower;
  EXPECT_EQ(read.gold, 100);
  EXPECT_EQ(read.statistics.goldBalance, 100);
  EXPECT_EQ(read.maxMinions, 30);
  EXPECT_EQ(read.greenMinionsAllowed, 1);
  EXPECT_EQ(read.difficultyLevel, 1);
  EXPECT_EQ(read.minions.GetCount(), 3);
  EXPECT_TRUE(read.IsMapUnlocked(3, 0));
  EXPECT_EQ(root.As<TGame>()->nextLocation.domain, 3);
}

TEST_F(SavedGame, NoStartingMinionsInAMatch) {
  world.multiplayer = true;
  TGame game;
  game.InitNewGame(&world, 0);
  EXPECT_EQ(game.tower.minions.GetCount(), 0);
  EXPECT_EQ(game.tower.gold, gameplay.defaultGold);
}

// The shell starts a campaign before any world is open: the settings fill
// the tower and the avatar's life, the starting minions wait for a world.
TEST_F(SavedGame, ANewGameFromTheSettingsAloneHasNoStartingMinions) {
  gameplay.defaultHitPoints = 250.0f;
  TGame game;
  game.InitNewGame(&gameplay, nullptr, 2);
  EXPECT_FLOAT_EQ(game.tower.maxHitPoints, 250.0f);
  EXPECT_FLOAT_EQ(game.avatarData.hitPoints, 250.0f);
  EXPECT_EQ(game.tower.gold, gameplay.defaultGold);
  EXPECT_EQ(game.tower.difficultyLevel, 2);
  EXPECT_EQ(game.tower.minions.GetCount(), 0);
  EXPECT_EQ(world.Take(), Lines{});
}

TEST_F(SavedGame, StartingMinionsByColour) {
  TGame game;
  EXPECT_EQ(TGame::CreateStartingMinion(&world, &game, 16), -1);
  EXPECT_EQ(game.tower.minions.GetCount(), 0);
  EXPECT_EQ(world.Take(), Lines{});
  EXPECT_EQ(TGame::CreateStartingMinion(&world, &game, TMinionData::kGreen), 0);
  EXPECT_EQ(world.Take(), Lines{"spawn Green Minion / Green Minion - Lvl1"});
  ASSERT_EQ(game.tower.minions.counts[2], 1);
  // Its name comes from the green part of the table.
  EXPECT_GE(game.tower.minions.GetMinion(0)->nameIndex, 20);
  EXPECT_LT(game.tower.minions.GetMinion(0)->nameIndex, 30);
}

TEST_F(SavedGame, PruneKeepsOnlyAllowedColours) {
  TGame game;
  TERef minions[5];
  const int32_t types[5] = {1, 2, 4, 8, 16};
  for (int32_t i = 0; i < 5; ++i) {
    minions[i].Adopt(new TEObject);
    world.Minion(minions[i].Get(), types[i], 10);
    EXPECT_EQ(game.AddTravellingMinion(&world, minions[i].Get()), 0);
  }
  EXPECT_EQ(game.AddTravellingMinion(&world, nullptr), -1);
  game.PruneTravellingMinions();
  ASSERT_EQ(game.travellingMinions.GetCount(), 1);
  EXPECT_EQ(game.travellingMinions.GetMinion(0)->minionType, 1);
  EXPECT_EQ(game.travellingMinions.counts[0], 1);
}

TEST_F(SavedGame, MinimapDataReplacedByNameIgnoringCase) {
  TGame game;
  TEObjectList source;
  Minimap(source, 1, 2, "Fields");
  Minimap(source, 1, 3, "Fields");
  game.StoreMinimapData(source);
  TEObjectList update;
  Minimap(update, 1, 2, "FIELDS");
  game.StoreMinimapData(update);
  ASSERT_EQ(game.minimapData.GetCount(), 2);
  TLocationData here;
  here.domain = 1;
  here.map = 2;
  TEObjectList found;
  game.CollectMinimapData(here, &found);
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_STREQ(static_cast<TMinimapData*>(found.GetItem(0))->name.CStr(), "FIELDS");
}

TEST_F(SavedGame, PlayerAndGameExchangeTheirTowers) {
  TPlayerTower player;
  player.world = &world;
  player.SetGold(40);
  player.tower.redMinionsAllowedTemp = 1;
  TGame game;
  TERef minion;
  minion.Adopt(new TEObject);
  world.Minion(minion.Get(), TMinionData::kRed, 70);
  TEObjectList travelling;
  travelling.Add(minion.Get());
  TAvatarData avatar;
  avatar.hitPoints = 12.0f;
  avatar.itemValues[2][1] = 6;  // a forge armour's value
  TPlayerStoreArgs args;
  args.elapsedMicroseconds = 2500000;
  args.savedMode = 3;
  args.travellingMinions = &travelling;
  args.avatar = &avatar;
  StorePlayerIntoGame(player, game, &world, args);
  StorePlayerIntoGame(player, game, &world, args);
  EXPECT_FLOAT_EQ(game.playTime, 5.0f);
  EXPECT_EQ(game.tower.gold, 40);
  EXPECT_EQ(game.tower.redMinionsAllowedTemp, 0);
  EXPECT_EQ(game.savedMode26, 3);
  EXPECT_EQ(game.travellingMinions.GetCount(), 1);
  EXPECT_FLOAT_EQ(game.avatarData.hitPoints, 12.0f);
  EXPECT_EQ(game.avatarData.itemValues[2][1], 6) << "the items' values go along";

  game.tower.SetGold(90);
  Minimap(game.minimapData, 0, 0, "Tower");
  TPlayerTower next;
  TEObjectList minimap;
  HandGameToPlayer(game, next, TLocationData(), &minimap);
  EXPECT_EQ(next.tower.gold, 90);
  EXPECT_EQ(minimap.GetCount(), 1);
}

TEST_F(SavedGame, StoringThePlayerAgainGivesTheSavedGameTheNewCountersEvenWhenZero) {
  TPlayerTower player;
  player.world = &world;
  player.SetGold(60);
  player.ChangePlayerScore(100);
  player.OnAvatarDied(true);
  player.RecordMinionLost(TMinionData::kRed);
  player.RecordKill("Troll", 3, 0, 0);
  TGame game;
  StorePlayerIntoGame(player, game, &world, TPlayerStoreArgs());
  ASSERT_EQ(game.tower.statistics.playerScore, 100);
  ASSERT_EQ(game.tower.statistics.deaths, 1);

  // Every counter back to zero in the live tower, then stored again.
  player.ChangePlayerScore(-100);
  player.SetGold(0);
  {
    TPlayerTower::WriteSection section(player);
    player.tower.statistics.deaths = 0;
    player.tower.statistics.minionsLost[1] = 0;
    player.tower.statistics.kills.RemoveAllRecords();
  }
  StorePlayerIntoGame(player, game, &world, TPlayerStoreArgs());

  TEMemoryStream image;
  ASSERT_GE(BuildSaveGameImage(&game, &image), 0);
  TERef root;
  ASSERT_GE(ParseSaveGameImage(image.GetBuffer(), image.GetSize(), root), 0);
  ASSERT_TRUE(root.Get() && root->IsKindOf(TGame::kClassId));
  const TGameStatistics& saved = root.As<TGame>()->tower.statistics;
  EXPECT_EQ(saved.playerScore, 0);
  EXPECT_EQ(saved.deaths, 0);
  EXPECT_EQ(saved.minionsLost[1], 0);
  EXPECT_EQ(saved.goldBalance, 0);
  EXPECT_EQ(saved.kills.GetKillCount("Troll"), 0);
  EXPECT_EQ(root.As<TGame>()->tower.gold, 0);

  // Handed back to a player that played on: the player takes the game's zeros.
  TPlayerTower next;
  next.world = &world;
  next.ChangePlayerScore(40);
  next.OnAvatarDied(true);
  HandGameToPlayer(*root.As<TGame>(), next, TLocationData(), nullptr);
  EXPECT_EQ(next.tower.statistics.playerScore, 0);
  EXPECT_EQ(next.tower.statistics.deaths, 0);
}

}  // namespace
