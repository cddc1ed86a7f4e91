// The player tower: currencies and achievements, the roster with its checked
// selections, items and the forge, buyables, kills and score with the match
// end, and the lock between a reading window and the simulation's writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"

namespace {

using campaigntest::RecordingWorld;
using Lines = std::vector<std::string>;

// Drives a TPlayerTower through its public calls and checks both the fields that change and the
// log of what reaches the world. The tower calls out through its world pointer, and RecordingWorld
// writes such calls down as text lines in order; Take hands over the lines logged since the last
// Take, so an empty result proves that nothing was sent. Return values follow one pattern, 0 for
// done and -1 for refused or failed. Colours are single bits (1 brown, 2 red, 4 green, 8 blue),
// while per-colour arrays use the bit's position, 0 to 3. The threaded tests build their own tower
// and need no fixture.
class PlayerTower : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { campaigntest::RegisterCampaignClasses(); }
  void SetUp() override {
    tower.world = &world;
    world.gameplay = &gameplay;
    // The match record is one object shared by the whole process, so a mode or score limit set by
    // one test would reach the next. It is put back to its defaults before and after each test.
    TMatchRecord::Get() = TMatchRecord();
  }
  void TearDown() override { TMatchRecord::Get() = TMatchRecord(); }

  void AddRecords(TMinionDataList& list, int32_t type, std::initializer_list<int32_t> strengths) {
    for (int32_t strength : strengths) {
      // The local reference ends with each round of the loop, so the list has to hold its own
      // reference for the record to live on.
      TERef record;
      record.Adopt(new TMinionData);
      record.As<TMinionData>()->minionType = type;
      record.As<TMinionData>()->strength = strength;
      list.Add(record.As<TMinionData>());
    }
  }

  // Members are destroyed in reverse order: the tower goes first, then the world it points to,
  // then the settings the world points to. Keep this order so that no pointer outlives its target.
  TGameplayRS gameplay;
  RecordingWorld world;
  TPlayerTower tower;
};

// At a session timer of -2 the 10 gold are dropped; at 0 gold counts again. Reaching 60000 in one
// step logs nothing, the next increase logs the achievement, and the one after that is silent.
TEST_F(PlayerTower, GoldIgnoredWhileTimerEndsAndAchievementAfterCrossing) {
  world.sessionTimer = -2.0f;
  tower.IncreaseGold(10);
  EXPECT_EQ(tower.tower.gold, 0);
  world.sessionTimer = 0.0f;
  tower.IncreaseGold(60000);
  EXPECT_EQ(tower.tower.gold, 60000);
  EXPECT_EQ(tower.tower.statistics.goldBalance, 60000);
  EXPECT_EQ(world.Take(), Lines{});
  tower.IncreaseGold(1);
  EXPECT_EQ(world.Take(), Lines{"scene 4107 23"});
  tower.IncreaseGold(1);
  EXPECT_EQ(world.Take(), Lines{});  // once only
}

// The sum is capped at the int32 limits first and raised to 0 afterwards. INT32_MAX - 5 + 100
// would overflow and stays at INT32_MAX; INT32_MAX + INT32_MIN is -1, which becomes 0.
TEST_F(PlayerTower, CurrencySumsSaturateBeforeClamping) {
  tower.SetGold(INT32_MAX - 5);
  tower.IncreaseGold(100);
  EXPECT_EQ(tower.tower.gold, INT32_MAX);
  tower.IncreaseGold(INT32_MIN);
  EXPECT_EQ(tower.tower.gold, 0);
  tower.IncreaseValue2(INT32_MAX);
  tower.IncreaseValue2(INT32_MAX);
  EXPECT_EQ(tower.tower.value2, INT32_MAX);
  tower.IncreaseValue3(-4);
  EXPECT_EQ(tower.tower.value3, 0);
}

// Achievement 25 is sent once however often it is awarded, while 9 is sent on each award. The
// single Take at the end checks the order of all the lines together.
TEST_F(PlayerTower, AchievementsAndBanner) {
  tower.AwardAchievement25();
  tower.AwardAchievement25();
  tower.AwardAchievement9();
  tower.AwardAchievement9();
  // 51 counts give exactly one line, so going on counting after the award does not send it again.
  for (int32_t i = 0; i < 51; ++i) tower.CountAchievement10();
  world.multiplayer = true;
  // In multiplayer this counter does not move and nothing is logged.
  tower.CountAchievement11();
  EXPECT_EQ(tower.tower.achievement11Count, 0);
  tower.SetCurrentBanner(3);
  EXPECT_EQ(tower.GetCurrentBanner(), 3);
  EXPECT_EQ(world.Take(), (Lines{"entity 4107 25", "entity 4107 9", "entity 4107 9", "entity 4107 10", "image 8268"}));
}

TEST_F(PlayerTower, SpellUpgrades) {
  // Level 6 is the top: the upgrade is refused and the 5 points are not spent.
  tower.tower.spellUpgradeLevels[0] = 6;
  tower.tower.spellUpgrades = 5;
  tower.UpgradeSpell(0);
  EXPECT_EQ(tower.tower.spellUpgradeLevels[0], 6);
  EXPECT_EQ(tower.tower.spellUpgrades, 5);
  // The level comes first and the spell index second, so this puts spell 1 at level 2. The 5
  // points left cannot pay 20, and the level stays at 2 until there are 25, of which 5 remain.
  tower.SetSpellUpgradeLevel(2, 1);  // level 2 costs 20
  tower.UpgradeSpell(1);
  EXPECT_EQ(tower.tower.spellUpgradeLevels[1], 2);
  tower.tower.spellUpgrades = 25;
  tower.UpgradeSpell(1);
  EXPECT_EQ(tower.tower.spellUpgradeLevels[1], 3);
  EXPECT_EQ(tower.tower.spellUpgrades, 5);
  // A level above the top is cut to 6, not rejected.
  tower.SetSpellUpgradeLevel(99, 2);
  EXPECT_EQ(tower.tower.spellUpgradeLevels[2], 6);
  tower.UpgradeSpell(7);  // no such spell
}

TEST_F(PlayerTower, AddedMinionsTellTheImageAndCountAsGained) {
  // Names are laid out colour after colour: the 10 brown names take indices 0 to 9, so the first
  // red name has index 10.
  tower.nameCounts = {{10, 6, 6, 6}, 4};
  tower.AddNewMinions(TMinionData::kRed, 2);
  EXPECT_EQ(tower.tower.minions.counts[1], 2);
  EXPECT_EQ(tower.tower.statistics.minionsGained[1], 2);
  EXPECT_EQ(world.Take(), (Lines{"image 8245 2", "image 8245 2", "refresh"}));
  // Names come from the red part of the table.
  EXPECT_GE(tower.tower.minions.GetMinion(0)->nameIndex, 10);
}

TEST_F(PlayerTower, TakeMinionTakesTheWeakestAndNothingFromAnEmptyColour) {
  AddRecords(tower.tower.minions, TMinionData::kBrown, {90, 40});
  TERef minion;
  // No green minion exists, and 3 is no single colour bit. Both calls return -1 before touching
  // the roster or the world.
  EXPECT_EQ(tower.TakeMinion(TMinionData::kGreen, minion), -1);
  EXPECT_EQ(tower.TakeMinion(3, minion), -1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 2);
  EXPECT_EQ(world.Take(), Lines{});
  // Of the strengths 90 and 40 the minion with 40 is handed out.
  EXPECT_EQ(tower.TakeMinion(TMinionData::kBrown, minion), 0);
  EXPECT_EQ(world.Take(), Lines{"spawn 1 s40 equipped"});
  // A record that fails to spawn is removed all the same.
  world.failSpawns = true;
  // So -1 does not tell a caller that the roster is unchanged: it is intact when the colour was
  // empty, but one record shorter when the spawn failed.
  EXPECT_EQ(tower.TakeMinion(TMinionData::kBrown, minion), -1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
}

// Unlike TakeMinion, extraction gives up the 90 and keeps the 40. The spawned minion gets the blue
// upgrade level, held at index 3. When spawning fails, the last record is used up and the call
// reports -1.
TEST_F(PlayerTower, ExtractMinionSkipsFailedRecordsAndRaisesTheLevel) {
  AddRecords(tower.tower.minions, TMinionData::kBlue, {90, 40});
  tower.tower.minionUpgradeLevels[3] = 3;
  TERef minion;
  EXPECT_EQ(tower.ExtractMinion(TMinionData::kBlue, minion), 0);
  EXPECT_EQ(world.minions[minion.Get()].level, 3);
  EXPECT_EQ(tower.tower.minions.GetMinion(0)->strength, 40);
  EXPECT_EQ(tower.ExtractMinion(5, minion), -1);  // an index outside the roster
  world.failSpawns = true;
  EXPECT_EQ(tower.ExtractMinion(TMinionData::kBlue, minion), -1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
}

// The index counts within the colour, whereas the stored selection is a position in the whole
// roster: red 0 lies behind two browns and is stored as 2. An index past the colour's count, a
// negative one, a colour without minions and a type that is no colour all return -1 and leave the
// stored 2 alone.
TEST_F(PlayerTower, ClientIndicesOutsideTheirListsChangeNothing) {
  AddRecords(tower.tower.minions, TMinionData::kBrown, {90, 40});
  AddRecords(tower.tower.minions, TMinionData::kRed, {50});
  AddRecords(tower.tower.deadMinions, TMinionData::kRed, {20});
  EXPECT_EQ(tower.SelectBarracksMinion(TMinionData::kRed, 0), 0);
  EXPECT_EQ(tower.tower.selectedBarracksMinion, 2);
  EXPECT_EQ(tower.SelectBarracksMinion(TMinionData::kRed, 1), -1);
  EXPECT_EQ(tower.SelectBarracksMinion(TMinionData::kBrown, -1), -1);
  EXPECT_EQ(tower.SelectBarracksMinion(TMinionData::kGreen, 0), -1);
  EXPECT_EQ(tower.SelectBarracksMinion(1 << 20, 0), -1);
  EXPECT_EQ(tower.SelectBarracksMinion(16, INT32_MAX), -1);
  EXPECT_EQ(tower.tower.selectedBarracksMinion, 2);
  EXPECT_EQ(tower.SelectGraveyardMinion(1), -1);
  EXPECT_EQ(tower.SelectGraveyardMinion(0), 0);
  // A refused revival moves nothing: the dead list keeps its one record and the roster its three.
  EXPECT_EQ(tower.ReviveDeadMinion(1), -1);
  EXPECT_EQ(tower.ReviveDeadMinion(-7), -1);
  EXPECT_EQ(tower.tower.deadMinions.GetCount(), 1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 3);
}

TEST_F(PlayerTower, ReviveCostsLivingMinionsOfTheColour) {
  AddRecords(tower.tower.minions, TMinionData::kRed, {50, 30});
  AddRecords(tower.tower.deadMinions, TMinionData::kRed, {20});
  world.reviveBase = 1;
  world.revivePerLevel = 1;  // price 1 + max(1, 1) = 2
  // Both living reds pay the price of 2 and the revived one joins: 2 - 2 + 1 = 1, and the one left
  // is the dead minion with strength 20.
  EXPECT_EQ(tower.ReviveDeadMinion(0), 0);
  EXPECT_EQ(tower.tower.minions.GetCount(), 1);
  EXPECT_EQ(tower.tower.minions.GetMinion(0)->strength, 20);
  EXPECT_EQ(tower.tower.deadMinions.GetCount(), 0);
  AddRecords(tower.tower.deadMinions, TMinionData::kRed, {10});
  EXPECT_EQ(tower.ReviveDeadMinion(0), -1);  // one red cannot pay 2
  EXPECT_EQ(tower.tower.deadMinions.GetCount(), 1);
}

// The price's level is the first player's upgrade level, else the tower's
// own, and at least the dead minion's level; without a world there is no
// price and the dead minion comes back for nothing.
TEST_F(PlayerTower, RevivePriceLevelsAndRevivingWithoutAWorld) {
  // In the first case the first player's 4 beats the tower's own 2, giving 1 + 4 = 5. In the third
  // his 2 replaces the own 3, but the dead minion's level 5 is higher, giving 1 + 5 = 6. The base
  // and the step of 1 are what the recording world starts with.
  const struct {
    int32_t firstPlayerUpgrade;  // -1: none
    uint8_t ownUpgrade;
    int32_t deadLevel;
    int32_t price;  // base 1 + level x 1
  } cases[] = {{4, 2, 1, 5}, {-1, 3, 1, 4}, {2, 3, 5, 6}, {-1, 1, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstPlayerUpgrade);
    // Recount follows SetCount so that the counts per colour match the emptied list before the
    // next case adds its records.
    tower.tower.minions.SetCount(0);
    tower.tower.minions.Recount();
    tower.tower.deadMinions.SetCount(0);
    tower.tower.deadMinions.Recount();
    world.firstPlayerUpgrade = c.firstPlayerUpgrade;
    *tower.tower.UpgradeLevelOf(TMinionData::kGreen) = c.ownUpgrade;
    // Six greens are just enough for the dearest case, price 6, which leaves 6 - 6 + 1 = 1. The
    // browns are there to show that another colour is never charged.
    AddRecords(tower.tower.minions, TMinionData::kGreen, {90, 80, 70, 60, 50, 40});
    AddRecords(tower.tower.minions, TMinionData::kBrown, {90, 80, 70, 60, 50, 40});
    AddRecords(tower.tower.deadMinions, TMinionData::kGreen, {10});
    tower.tower.deadMinions.GetMinion(0)->level = static_cast<uint8_t>(c.deadLevel);
    ASSERT_EQ(tower.ReviveDeadMinion(0), 0);
    EXPECT_EQ(tower.tower.minions.GetKindCount(TMinionData::kGreen), 6 - c.price + 1);
    EXPECT_EQ(tower.tower.minions.GetKindCount(TMinionData::kBrown), 6) << "only the dead minion's colour pays";
  }

  tower.world = nullptr;
  // The roster is emptied so that nobody could pay; a successful revival then proves that no price
  // was asked.
  tower.tower.minions.SetCount(0);
  tower.tower.minions.Recount();
  AddRecords(tower.tower.deadMinions, TMinionData::kRed, {20});
  EXPECT_EQ(tower.ReviveDeadMinion(0), 0);
  ASSERT_EQ(tower.tower.minions.GetCount(), 1);
  EXPECT_EQ(tower.tower.minions.GetMinion(0)->strength, 20);
  EXPECT_EQ(tower.tower.deadMinions.GetCount(), 0);
}

// Unlocking keeps the bought mark, but locking removes both marks. The empty Take at the end
// covers all calls since the first one: changing the lock sends nothing, not even when it clears
// the bought mark.
TEST_F(PlayerTower, BuyableStates) {
  TBuyableSettings buyable;
  buyable.id = 3;
  tower.SetBuyableBought(&buyable, true);
  EXPECT_EQ(world.Take(), Lines{"image 8268"});
  tower.SetBuyableUnlocked(&buyable, true);
  EXPECT_TRUE(tower.GetBuyableBought(&buyable));
  tower.SetBuyableUnlocked(&buyable, false);
  EXPECT_FALSE(tower.GetBuyableBought(&buyable));
  EXPECT_FALSE(tower.GetBuyableUnlocked(&buyable));
  tower.SetBuyableUnlocked(&buyable, true);
  EXPECT_TRUE(tower.GetBuyableUnlocked(&buyable));
  tower.SetBuyableBought(&buyable, false);  // already not bought: no image command
  EXPECT_EQ(world.Take(), Lines{});
}

TEST_F(PlayerTower, BuyingPaysAndRunsTheScripts) {
  TERef buyable;
  buyable.Adopt(new TBuyableSettings);
  auto* settings = buyable.As<TBuyableSettings>();
  settings->gold = 70;
  settings->browns = 2;
  campaigntest::SetScript(settings->onBought, "Bought");
  campaigntest::SetScript(settings->onSelected, "Selected");
  // Buying looks the settings up by id in the gameplay list, so they have to be added before any
  // command names them.
  gameplay.buyables.AddItem(settings);
  AddRecords(tower.tower.minions, TMinionData::kBrown, {90});
  tower.SetGold(50);
  // Command 2 only runs the selection script; command 1 buys.
  tower.BuyBuyable(2, settings->id);
  EXPECT_EQ(world.Take(), Lines{"script Selected"});
  // Buying takes what is there and stops at nothing: 70 from 50 gold leaves 0, and of the two
  // browns asked for the single one is taken. The script runs after the minion has been spawned.
  tower.BuyBuyable(1, settings->id);
  EXPECT_EQ(tower.tower.gold, 0);
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
  EXPECT_EQ(world.Take(), (Lines{"spawn 1 s90 equipped", "script Bought"}));
  tower.BuyBuyable(1, 999);
  EXPECT_EQ(world.Take(), Lines{});
}

TEST_F(PlayerTower, ForgeNeedsASelectionAndClearsItEvenWithoutResource) {
  tower.ForgeItem();
  EXPECT_EQ(world.Take(), Lines{});
  // The world has no resource for item 12, so no item is made, yet the selection goes back to -1.
  tower.tower.selectedForgeItem = 12;
  tower.ForgeItem();
  EXPECT_EQ(tower.tower.selectedForgeItem, -1);
  EXPECT_EQ(tower.tower.items.GetCount(), 0);
}

TEST_F(PlayerTower, ForgeMakesTheItemPaysAndTakesMinions) {
  TItemResourceInfo sword;
  sword.id = 12;
  sword.forgeable = true;
  sword.itemKind = 1;
  sword.gold = 30;
  sword.minions[1] = 2;
  world.itemResources[12] = sword;
  AddRecords(tower.tower.minions, TMinionData::kRed, {50});
  tower.AddForgePlan(12);
  tower.SetGold(100);
  // The arguments fit the sword's kind 1 and its four minion counts 0, 2, 0, 0, which leads to
  // item 12.
  tower.SelectForgeItem(1, 0, 2, 0, 0);
  ASSERT_EQ(tower.tower.selectedForgeItem, 12);
  // Drops the lines logged by the preparation, so that the last check sees those of ForgeItem
  // alone.
  world.Take();
  // Forging takes 30 of the 100 gold. It asks for two reds and goes through with the one there is.
  tower.ForgeItem();
  EXPECT_EQ(tower.tower.gold, 70);
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
  EXPECT_EQ(tower.tower.statistics.minionsLost[1], 1);  // the second red was not there
  EXPECT_EQ(static_cast<TForgePlan*>(tower.tower.forgePlans.GetItem(0))->isNew, 0);
  // The new item went onto the avatar, not into storage.
  EXPECT_EQ(tower.tower.items.GetCount(), 0);
  // The order matters here: the item is equipped before the minion that pays for it is taken and
  // spawned.
  EXPECT_EQ(world.Take(), (Lines{"item 12 0", "item 12 0", "equip slot 1", "spawn 2 s50 equipped"}));
}

TEST_F(PlayerTower, StoredItemsSellAndEquip) {
  TItemResourceInfo helmet;
  helmet.id = 5;
  helmet.itemKind = 5;
  helmet.value = 41;
  world.itemResources[5] = helmet;
  TERef data;
  data.Adopt(new TItemData);
  data.As<TItemData>()->resourceId = 5;
  tower.tower.items.Add(data.Get());
  world.avatarSlots[3] = 8;  // the avatar wears item 8
  // Command 1 swaps: item 5 goes onto the avatar and the worn item 8 takes its place in storage,
  // so the count stays at 1.
  tower.ExecuteItemCommand(1, *data.As<TItemData>());
  ASSERT_EQ(tower.tower.items.GetCount(), 1);
  EXPECT_EQ(static_cast<TItemData*>(tower.tower.items.GetItem(0))->resourceId, 8);
  TERef again;
  again.Adopt(new TItemData);
  again.As<TItemData>()->resourceId = 5;
  tower.tower.items.Add(again.Get());
  tower.SellStoredItem(*again.As<TItemData>());
  // An item sells for half its value, rounded down: 41 / 2 = 20. Item 8 stays in storage.
  EXPECT_EQ(tower.tower.gold, 20);
  EXPECT_EQ(tower.tower.items.GetCount(), 1);
}

// Kill names ignore case, so all three spellings share one count. The score adds both numbers of
// each kill: 10 + 5 + 10 + 0 = 25.
TEST_F(PlayerTower, KillsAndScore) {
  tower.RecordKill("Troll", 1, 10, 5);
  tower.RecordKill("TROLL", 1, 10, 0);
  EXPECT_EQ(tower.GetKillCount("troll"), 2);
  EXPECT_EQ(tower.tower.statistics.playerScore, 25);
  tower.tower.statistics.playerScore = 150;
  // With false a death wipes the score, with true the score stays; both count as deaths.
  tower.OnAvatarDied(false);
  EXPECT_EQ(tower.tower.statistics.playerScore, 0);
  EXPECT_EQ(tower.tower.statistics.deaths, 1);
  tower.ChangePlayerScore(40);
  tower.OnAvatarDied(true);
  EXPECT_EQ(tower.tower.statistics.playerScore, 40);
  tower.tower.statistics.playerTowerObjectCounter = 2;
  // This counter may go below zero, unlike the currencies: 2 - 5 = -3.
  tower.ChangePlayerTowerObjectCounter(-5);
  EXPECT_EQ(tower.tower.statistics.playerTowerObjectCounter, -3);
  // 8 is the blue bit and counts at index 3. The value 3 is no colour bit and must not land there.
  tower.RecordMinionLost(8);
  tower.RecordMinionLost(3);
  EXPECT_EQ(tower.tower.statistics.minionsLost[3], 1);
  EXPECT_EQ(world.Take(), Lines{});
}

TEST_F(PlayerTower, ScoreLimitEndsAMatchOnly) {
  TMatchRecord::Get().mode = 3;
  TMatchRecord::Get().scoreLimit = 100;
  tower.ChangePlayerScore(100);  // single player: never
  EXPECT_EQ(world.Take(), Lines{});
  world.multiplayer = true;
  world.sessionTimer = 12.5f;
  // The single-player part left the score at 100, so it is cleared to approach the limit again: 99
  // does not end the match, 100 does.
  tower.tower.statistics.playerScore = 0;
  tower.ChangePlayerScore(99);
  EXPECT_EQ(world.Take(), Lines{});
  tower.ChangePlayerScore(1);
  EXPECT_EQ(world.Take(), (Lines{"avatars count match end", "network 223"}));
  EXPECT_FLOAT_EQ(TMatchRecord::Get().endTime, 12.5f);
  // Plunder counts gold.
  TMatchRecord::Get().mode = 2;
  // The end recorded above does not hold this one back: meeting the limit again sends both lines
  // again.
  tower.IncreaseGold(100);
  EXPECT_EQ(world.Take(), (Lines{"avatars count match end", "network 223"}));
}

TEST_F(PlayerTower, SurvivalEndsWhenTheAvatarDies) {
  TMatchRecord::Get().mode = 1;
  world.multiplayer = true;
  tower.playerNumber = 2;
  // A negative timer holds back the network line only; the deciding player is still stored and the
  // avatars still count the match end.
  world.sessionTimer = -2.0f;  // final phase: no command
  tower.OnAvatarDied(false);
  EXPECT_EQ(TMatchRecord::Get().decidingPlayer, 2);
  EXPECT_EQ(world.Take(), Lines{"avatars count match end"});
}

TEST_F(PlayerTower, SelectionsClearedByTowerObject) {
  tower.tower.selectedForgeItem = 3;
  tower.tower.selectedBarracksMinion = 1;
  tower.tower.selectedGraveyardMinion = 1;
  tower.tower.selectedLocation.domain = 4;
  tower.tower.towerInterfaceFailureReason = 9;
  // Each object number clears its own selection: 5 the forge item, 16 both minion selections, 13
  // the location. The failure reason is already reset by the first call.
  tower.ClearTowerObjectSelection(5);
  EXPECT_EQ(tower.tower.selectedForgeItem, -1);
  EXPECT_EQ(tower.tower.towerInterfaceFailureReason, 0);
  tower.ClearTowerObjectSelection(16);
  EXPECT_EQ(tower.tower.selectedBarracksMinion, -1);
  EXPECT_EQ(tower.tower.selectedGraveyardMinion, -1);
  tower.ClearTowerObjectSelection(13);
  EXPECT_EQ(tower.tower.selectedLocation.domain, 0);
  EXPECT_EQ(tower.tower.selectedLocation.index, -1);
}

TEST_F(PlayerTower, MapSettingsGrantMinionsInColourOrder) {
  tower.nameCounts = {{4, 4, 4, 4}, 0};
  TMapTowerSettings map;
  map.greenAllowed = 1;
  map.maxMinions = -3;
  map.grants[0] = 1;
  map.grants[2] = 1;
  // The negative maximum is stored as 0. The whole log is compared, so the order is fixed too: the
  // green minion (4) comes before the brown one (1).
  tower.ApplyMapTowerSettings(map);
  EXPECT_EQ(tower.tower.greenMinionsAllowed, 1);
  EXPECT_EQ(tower.tower.maxMinions, 0);
  EXPECT_EQ(world.Take(), (Lines{"refresh", "image 8245 4", "refresh", "refresh", "image 8245 1", "refresh"}));
}

// A window reads while the simulation writes: the write waits for the read.
TEST(ThreadedPlayerTower, WritesWaitWhileAReadIsOpen) {
  TPlayerTower tower;
  tower.GetLock().BeginRead();
  std::atomic<bool> written{false};
  std::thread writer([&] {
    tower.SetGold(5);
    written = true;
  });
  // Gives the writer time to reach the lock. A slow thread start cannot make the test fail, since
  // the gold is unwritten then as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  EXPECT_EQ(tower.tower.gold, 0);
  // The read has to end before the join: the writer waits for it, and joining first would block
  // both threads for good.
  tower.EndRead();
  writer.join();
  EXPECT_TRUE(written.load());
  tower.GetLock().BeginRead();
  EXPECT_EQ(tower.tower.gold, 5);
  tower.EndRead();
}

TEST(ThreadedPlayerTower, ReaderAndWriterRunTogether) {
  TPlayerTower tower;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      tower.GetLock().BeginRead();
      const int32_t gold = tower.tower.gold;
      const int32_t balance = tower.tower.statistics.goldBalance;
      // Gold and balance are copied inside one window and compared after it closes. A failed
      // ASSERT leaves the lambda at once; inside the window it would leave the read open and the
      // writer stuck.
      tower.EndRead();
      ASSERT_EQ(gold, balance);
    }
  });
  for (int32_t i = 0; i < 2000; ++i) tower.IncreaseGold(1);
  done = true;
  reader.join();
  EXPECT_EQ(tower.tower.gold, 2000);
}

// The simulation ends survival matches while the menus reset the record: the
// end time and the deciding player are written under the record's guard.
TEST(ThreadedPlayerTower, MatchEndsWhileTheMenusResetTheRecord) {
  RecordingWorld world;
  world.multiplayer = true;
  world.sessionTimer = 3.0f;
  TPlayerTower tower;
  tower.world = &world;
  tower.playerNumber = 1;
  {
    // The braces release the guard before the thread starts, because the deaths and the resets
    // below need it themselves.
    const TMatchRecord::Guard guard;
    TMatchRecord::Get() = TMatchRecord();
    TMatchRecord::Get().mode = 1;
  }
  constexpr int32_t kDeaths = 300;
  std::thread simulation([&] {
    for (int32_t i = 0; i < kDeaths; ++i) tower.OnAvatarDied(true);
  });
  // Reset has to keep the mode: each of the deaths is expected to send its line, however the
  // resets fall between them.
  for (int32_t i = 0; i < kDeaths; ++i) TMatchRecord::Get().Reset();
  simulation.join();
  // Who came last in the race is open, so a reset and one more death on this thread put known
  // values into the record.
  TMatchRecord::Get().Reset();
  tower.OnAvatarDied(true);
  EXPECT_EQ(tower.tower.statistics.deaths, kDeaths + 1);
  // 300 deaths in the thread and one after it give 301 lines. The log is read only after the join,
  // when nobody else writes to it.
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "network 223"), kDeaths + 1);
  {
    const TMatchRecord::Guard guard;
    EXPECT_EQ(TMatchRecord::Get().decidingPlayer, 1);
    EXPECT_EQ(TMatchRecord::Get().endTime, 3.0f);
    // No fixture cleans up after this test, so it restores the defaults itself.
    TMatchRecord::Get() = TMatchRecord();
  }
}

}  // namespace

TEST_F(PlayerTower, DungeonEnemyTypesStartAsSetAndRunTheirSelectionScripts) {
  TERef created[2];
  for (TERef& ref : created) ref.Adopt(new TDungeonEnemySettings);
  auto* locked = created[0].As<TDungeonEnemySettings>();
  auto* open = created[1].As<TDungeonEnemySettings>();
  open->enabledAtStartup = 1;
  campaigntest::SetScript(open->onSelected, "Selected");
  campaigntest::SetScript(open->onSelectedDelay, "SelectedDelay");
  gameplay.dungeonEnemies.AddItem(locked);
  gameplay.dungeonEnemies.AddItem(open);

  // Enabled states are copied from the settings' startup flag; the type without the flag starts
  // disabled.
  tower.tower.InitDungeonEnemies(gameplay.dungeonEnemies);
  EXPECT_FALSE(tower.IsDungeonEnemyTypeEnabled(locked->id));
  EXPECT_TRUE(tower.IsDungeonEnemyTypeEnabled(open->id));

  // Command 1 runs the selection script, 2 the delayed one, and 3 sends an image line instead of a
  // script.
  tower.ExecuteDungeonEnemyCommand(1, open->id);
  tower.ExecuteDungeonEnemyCommand(2, open->id);
  tower.ExecuteDungeonEnemyCommand(1, 999);  // no such type: nothing
  EXPECT_EQ(world.Take(), (Lines{"script Selected", "script SelectedDelay"}));
  tower.ExecuteDungeonEnemyCommand(3, open->id);
  EXPECT_EQ(world.Take(), Lines{"image 8246"});
}
