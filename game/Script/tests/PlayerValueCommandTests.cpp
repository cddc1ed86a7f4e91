// The campaign value commands as a level script calls them: the caps and
// floors of the currencies and maxima, truth values, the magic object
// counts, the tyranny rating, kills, the hit point maximum by the kind of
// game, and a player without an avatar.
#include <gtest/gtest.h>

#include <climits>

#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/PlayerMessages.h"
#include "game/Script/tests/CampaignCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace player_value_command_tests {

using campaign_command_fixture::CampaignCommandTest;
using testsupport::DebugCapture;

int32_t CountTraces(DebugCapture& capture) {
  int32_t traces = 0;
  for (const std::string& m : capture.Messages()) traces += m.find("Script stack trace") != std::string::npos;
  return traces;
}

class PlayerValueTest : public CampaignCommandTest {};

// Gold stays within 0..1000 while the cap holds and is only floored once it
// is lifted; each add is posted; amounts beyond 32 bits saturate, NaN adds
// nothing.
TEST_F(PlayerValueTest, GoldKeepsItsCapAndFloor) {
  SetGoldCapLifted(false);
  State().gold = 200;
  Run("IncreaseGold('PLAYER1', 5000)");
  EXPECT_EQ(1000, Number("GetGold('PLAYER1')"));
  Run("IncreaseGold('PLAYER1', -500) IncreaseGold('PLAYER1', -600)");
  EXPECT_EQ(0, State().gold);
  EXPECT_EQ((std::vector<int32_t>{player_messages::kGoldChanged, player_messages::kGoldChanged,
                                  player_messages::kGoldChanged}),
            PostedToPlayer());
  SetGoldCapLifted(true);
  State().gold = 200;
  Run("IncreaseGold('PLAYER1', 5000)");
  EXPECT_EQ(5200, State().gold);
  Run("IncreaseGold('PLAYER1', 1e300)");
  EXPECT_EQ(INT_MAX, State().gold);
  Run("IncreaseGold('PLAYER1', 0/0) IncreaseGold('NOBODY', 5)");
  EXPECT_EQ(INT_MAX, State().gold);
  EXPECT_EQ(0, Number("GetGold('NOBODY')"));
}

// The second and third currencies and the reputation are floored at 0 and
// saturate; value 2 and 3 post their own commands.
TEST_F(PlayerValueTest, CurrenciesAndReputationAreFlooredAtZero) {
  Run("IncreaseValue2('PLAYER1', 30) IncreaseValue2('PLAYER1', -50) IncreaseValue3('PLAYER1', 8)");
  EXPECT_EQ(0, Number("GetValue2('PLAYER1')"));
  EXPECT_EQ(8, Number("GetValue3('PLAYER1')"));
  EXPECT_EQ((std::vector<int32_t>{player_messages::kValue2Changed, player_messages::kValue2Changed,
                                  player_messages::kValue3Changed}),
            PostedToPlayer());
  State().reputation = 10;
  Run("IncreaseReputation('PLAYER1', -25)");
  EXPECT_EQ(0, Number("GetReputation('PLAYER1')"));
  State().reputation = INT_MAX - 1;
  Run("IncreaseReputation('PLAYER1', 5)");
  EXPECT_EQ(INT_MAX, State().reputation);
}

// The maximum minions within 0..15 while the cap holds; the new maximum is
// posted with the player's count.
TEST_F(PlayerValueTest, MaxMinionsKeepTheirCap) {
  SetMinionCapLifted(false);
  State().maxMinions = 10;
  Run("IncreaseMaxMinions('PLAYER1', 20)");
  EXPECT_EQ(15, Number("GetMaxMinions('PLAYER1')"));
  ASSERT_FALSE(script_command_fixture::g_posted.empty());
  EXPECT_EQ(player_messages::kMaxMinions, script_command_fixture::g_posted.back().command);
  Run("IncreaseMaxMinions('PLAYER1', -40)");
  EXPECT_EQ(0, State().maxMinions);
  SetMinionCapLifted(true);
  State().maxMinions = 10;
  Run("IncreaseMaxMinions('PLAYER1', 20)");
  EXPECT_EQ(30, State().maxMinions);
}

// The metal upgrades take Lua truth: the number 0 sets, false and nothing
// clear; the colour upgrades only set.
TEST_F(PlayerValueTest, UpgradesTakeLuaTruth) {
  const struct {
    const char* argument;
    bool upgraded;
  } cases[] = {{"0", true}, {"false", false}, {"''", true}, {"nil", false}, {"true", true}, {"", false}};
  for (const auto& c : cases) {
    Run(std::string("UpgradeDurium('PLAYER1'") + (*c.argument ? ", " : "") + c.argument + ")");
    EXPECT_EQ(c.upgraded ? "true" : "false", Value("IsDuriumUpgraded('PLAYER1')")) << c.argument;
    Run(std::string("UpgradeArcanium('PLAYER1'") + (*c.argument ? ", " : "") + c.argument + ")");
    EXPECT_EQ(c.upgraded, State().arcaniumUpgraded != 0) << c.argument;
  }
  EXPECT_EQ("false", Value("IsArcaniumUpgraded('NOBODY')"));
  Run("UpgradeRedMinions('PLAYER1') UpgradeBlueMinions('PLAYER1')");
  EXPECT_EQ(0, State().minionsUpgraded[0]);
  EXPECT_EQ(1, State().minionsUpgraded[1]);
  EXPECT_EQ(0, State().minionsUpgraded[2]);
  EXPECT_EQ(1, State().minionsUpgraded[3]);
}

// Each magic object count rises by one to at most 3.
TEST_F(PlayerValueTest, MagicObjectCountsStopAtThree) {
  const char* kinds[] = {"Fire", "Mind", "Minion", "Shield"};
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::string(kinds[i]) + "MagicObjectCount('PLAYER1')";
    State().magicObjectCounts[i] = 2;
    Run("Increase" + name);
    EXPECT_EQ(3, Number("Get" + name)) << kinds[i];
    Run("Increase" + name);
    EXPECT_EQ(3, State().magicObjectCounts[i]) << kinds[i];
  }
}

// The rating is the share of the bound of the tyranny's sign, truncated; a
// bound of 0 rates 0.
TEST_F(PlayerValueTest, TyrannyRatingUsesTheBoundOfItsSign) {
  gameplay.tyrannyMax = 1000;
  gameplay.tyrannyMin = -500;
  const struct {
    const char* script;
    int32_t rating;
  } cases[] = {
      {"SetTyranny('PLAYER1', 250)", 25}, {"SetTyranny('PLAYER1', -250)", -50},
      {"SetTyranny('PLAYER1', 999)", 99}, {"AdjustTyranny('PLAYER1', -1998)", -199},
      {"SetTyranny('PLAYER1', 'x')", 0},  {"SetTyranny('PLAYER1', 1) AdjustTyranny('PLAYER1', {})", 0}};
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.rating, Number("GetTyrannyRating('PLAYER1')")) << c.script;
  }
  EXPECT_EQ(1, Number("GetTyranny('PLAYER1')"));
  gameplay.tyrannyMax = 0;
  EXPECT_EQ(0, Number("GetTyrannyRating('PLAYER1')"));
  DebugCapture capture;
  EXPECT_EQ(0, Number("GetTyrannyRating('NOBODY')"));
  EXPECT_TRUE(capture.Contains(3, "Invalid player for GetTyrannyRating"));
}

// Kills by creature name; without a name the total.
TEST_F(PlayerValueTest, KillCountWithoutANameIsTheTotal) {
  State().statistics.kills.AddKill("Sheep", 1);
  State().statistics.kills.AddKill("Sheep", 1);
  State().statistics.kills.AddKill("Dwarf", 2);
  EXPECT_EQ(2, Number("GetNumTimesPlayerKilledCreature('PLAYER1', 'SHEEP')"));
  EXPECT_EQ(0, Number("GetNumTimesPlayerKilledCreature('PLAYER1', 'Elf')"));
  EXPECT_EQ(3, Number("GetNumTimesPlayerKilledCreature('PLAYER1')"));
  Run("ChangePlayerScore('PLAYER1', 40) ChangePlayerScore('PLAYER1', -90) "
      "ChangePlayerTowerObjectCounter('PLAYER1', -4)");
  EXPECT_EQ(0, Number("GetPlayerScore('PLAYER1')"));
  EXPECT_EQ(-4, Number("GetPlayerTowerObjectCounter('PLAYER1')"));
  DebugCapture capture;
  Run("ChangePlayerScore('NOBODY', 1)");
  EXPECT_TRUE(capture.Contains(3, "Invalid player for ChangePlayerScore"));
  EXPECT_EQ(0, CountTraces(capture)) << "flags 2 report nothing of their own";
}

// Alone the tower's maximum counts; in a network game the avatar's own,
// which the scripts raise through its bonus.
TEST_F(PlayerValueTest, MaxHitPointsFollowTheKindOfGame) {
  TAvatarE* avatar = GiveAvatar();
  avatar->lifeTracker.maximumLife = 80.0f;
  State().maxHitPoints = 120.0f;
  EXPECT_EQ(120.0, Number("GetMaxHitPoints('PLAYER1')"));
  Run("IncreaseMaxHitPoints('PLAYER1', -200)");
  EXPECT_EQ(0.0f, State().maxHitPoints);
  Run("IncreaseMaxHitPoints('PLAYER1', 50.5)");
  EXPECT_EQ(50.5f, State().maxHitPoints);
  EXPECT_EQ(50.5f, avatar->lifeTracker.maximumLife) << "the avatar's maximum follows the tower's";
  SetNetworkGameFlags(true, false);
  avatar->lifeTracker.maximumLife = 80.0f;
  EXPECT_EQ(80.0, Number("GetMaxHitPoints('PLAYER1')"));
  Run("IncreaseMaxHitPoints('PLAYER1', 25)");
  EXPECT_EQ(25.0f, avatar->maxHitPointsIncrease);
  EXPECT_EQ(50.5f, State().maxHitPoints);
  Run("IncreaseMaxMana('PLAYER1', 7) IncreaseMaxMana('PLAYER1', -9)");
  EXPECT_EQ(0.0, Number("GetMaxMana('PLAYER1')"));
}

// Without an avatar the mana is 0 and nothing changes, after the stack
// trace; the network game's maximum is 0 likewise.
TEST_F(PlayerValueTest, APlayerWithoutAnAvatarHasNoMana) {
  DebugCapture capture;
  EXPECT_EQ(0, Number("GetMana('PLAYER1')"));
  Run("IncreaseMana('PLAYER1', 10)");
  SetNetworkGameFlags(true, false);
  EXPECT_EQ(0, Number("GetMaxHitPoints('PLAYER1')"));
  Run("IncreaseMaxHitPoints('PLAYER1', 10)");
  EXPECT_EQ(4, CountTraces(capture));
}

// The avatar's mana is read truncated and raised within its maximum.
TEST_F(PlayerValueTest, ManaIsTheAvatarsWithinItsMaximum) {
  TCharacterR kind;
  kind.mana = 50.0f;
  TAvatarE* avatar = GiveAvatar();
  ASSERT_EQ(0, avatar->BindResource(&kind));
  avatar->SetMana(12.75f);
  EXPECT_EQ(12, Number("GetMana('PLAYER1')"));
  Run("IncreaseMana('PLAYER1', 30.9)");
  EXPECT_EQ(42.0f, avatar->GetMana());
  Run("IncreaseMana('PLAYER1', 100)");
  EXPECT_EQ(50.0f, avatar->GetMana());
  Run("IncreaseMana('PLAYER1', -1e300)");
  EXPECT_EQ(0.0f, avatar->GetMana());
}

}  // namespace player_value_command_tests
