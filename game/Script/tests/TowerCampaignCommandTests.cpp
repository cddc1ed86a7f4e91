// The buyable, banner, forge plan and minion commands as a level script
// calls them: buyable states and the once-per-change image command, the
// screens by the number of players, banners by their type, plans kept once,
// tower counts by colour and the imbue percentages of the avatar's items.
#include <gtest/gtest.h>

#include "game/Items/Armour.h"
#include "game/Items/ForgeItems.h"
#include "game/Script/tests/CampaignCommandFixture.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/TowerObjectSettings.h"
#include "testsupport/DebugCapture.h"

namespace tower_campaign_command_tests {

using campaign_command_fixture::CampaignCommandTest;
using script_command_fixture::g_posted;
using testsupport::DebugCapture;

int32_t CountTraces(DebugCapture& capture) {
  int32_t traces = 0;
  for (const std::string& m : capture.Messages()) traces += m.find("Script stack trace") != std::string::npos;
  return traces;
}

class TowerCampaignTest : public CampaignCommandTest {
 protected:
  void SetUp() override {
    CampaignCommandTest::SetUp();
    Buyable("Statue", 0);
    Buyable("Flag", 1);
    Buyable("Pennant", 2);
  }
  TBuyableSettings* Buyable(const char* name, int32_t type) {
    TERef ref;
    ref.Adopt(new TBuyableSettings);
    auto* made = ref.As<TBuyableSettings>();
    made->name = name;
    made->type = type;
    gameplay.buyables.AddItem(made);
    return made;
  }
  int32_t StateOf(const char* name) {
    const TESettings* buyable = gameplay.buyables.FindByName(name);
    for (int32_t i = 0; buyable && i < State().buyables.GetCount(); ++i) {
      auto* record = static_cast<TBuyableData*>(State().buyables.GetItem(i));
      if (record->id == buyable->id) return record->state;
    }
    return -1;  // no record
  }
};

// Unlocking keeps a bought buyable bought, false takes either back to none;
// buying twice changes once; an unknown name logs only the stack trace.
TEST_F(TowerCampaignTest, BuyablesMoveBetweenTheirStates) {
  Run("SetBuyableBought('Statue', true) SetBuyableUnlocked('Statue', true)");
  EXPECT_EQ(2, StateOf("Statue"));
  EXPECT_EQ("true", Value("GetBuyableUnlocked('Statue')"));
  EXPECT_EQ("true", Value("GetBuyableBought('Statue')"));
  Run("SetBuyableUnlocked('Statue', false)");
  EXPECT_EQ(0, StateOf("Statue"));
  EXPECT_EQ("false", Value("GetBuyableUnlocked('Statue')"));
  campaign.Take();
  Run("SetBuyableBought('Flag', false)");
  EXPECT_EQ(0, StateOf("Flag")) << "created, not bought";
  EXPECT_TRUE(campaign.Take().empty());
  Run("SetBuyableBought('Flag', true) SetBuyableBought('Flag', true) SetBuyableUnlocked('Pennant', 1)");
  EXPECT_EQ((std::vector<std::string>{"image 8268"}), campaign.Take());
  EXPECT_EQ(0, StateOf("Pennant")) << "only the boolean true unlocks";
  DebugCapture capture;
  EXPECT_EQ("false", Value("GetBuyableBought('Throne')"));
  Run("SetBuyableUnlocked('Throne', true) SetBuyableBought()");
  EXPECT_EQ(3, CountTraces(capture));
}

// The buyable and throne screens open for a lone player; the graveyard
// screen whatever the count.
TEST_F(TowerCampaignTest, ScreensFollowThePlayerCount) {
  Run("ShowBuyableInterface() ShowThroneInterface() ShowGraveyardInterface()");
  EXPECT_EQ((std::vector<int32_t>{0x2063, 0x2072, 0x2079}), PostedToPlayer());
  g_posted.clear();
  world.players.Add(Make<TPlayerE>("PLAYER2"));
  Run("ShowBuyableInterface() ShowThroneInterface() ShowGraveyardInterface()");
  EXPECT_EQ((std::vector<int32_t>{0x2079}), PostedToPlayer());
}

// No banner reads nil; only a buyable of type 1 becomes the banner.
TEST_F(TowerCampaignTest, BannersAreBuyablesOfTypeOne) {
  EXPECT_EQ("nil", Value("GetCurrentBanner()"));
  Run("SetCurrentBanner('Flag')");
  EXPECT_EQ("Flag", Value("GetCurrentBanner()"));
  DebugCapture capture;
  Run("SetCurrentBanner('Pennant') SetCurrentBanner('Statue') SetCurrentBanner('Nothing')");
  EXPECT_EQ("Flag", Value("GetCurrentBanner()"));
  EXPECT_EQ(3, CountTraces(capture));
  State().currentBanner = 99;
  EXPECT_EQ("nil", Value("GetCurrentBanner()"));
}

// A plan per item second name, added once; the count is of forged plans.
TEST_F(TowerCampaignTest, APlanAddedTwiceIsOne) {
  TERef ref;
  ref.Adopt(new TForgeArmorIR);
  ref.As<TEResource>()->SetId(640);
  ref.As<TEResource>()->SetSecondName("Chain Mail");
  resources.GetItems().Add(ref.Get());
  Run("AddItemAsForgePlan('chain mail') AddItemAsForgePlan('CHAIN MAIL') AddItemAsForgePlan('Plate')");
  ASSERT_EQ(1, State().forgePlans.GetCount());
  auto* plan = static_cast<TForgePlan*>(State().forgePlans.GetItem(0));
  EXPECT_EQ(640, plan->itemId);
  EXPECT_EQ(1, plan->isNew);
  EXPECT_EQ(0, Number("GetForgedPlanCount()"));
  plan->isNew = 0;
  EXPECT_EQ(1, Number("GetForgedPlanCount()"));
  resources.GetItems().Remove(ref.Get());
}

// Tower counts by colour; any other type counts 0. The interface's
// selection goes to the named player with {type, 0}.
TEST_F(TowerCampaignTest, TowerCountsByColour) {
  for (int32_t type : {1, 2, 2, 8}) {
    TERef ref;
    ref.Adopt(new TMinionData);
    ref.As<TMinionData>()->minionType = type;
    State().minions.Add(ref.As<TMinionData>());
  }
  EXPECT_EQ(2, Number("GetMinionTowerCount('PLAYER1', MINION_RED)"));
  EXPECT_EQ(1, Number("GetMinionTowerCount('PLAYER1', 8)"));
  EXPECT_EQ(0, Number("GetMinionTowerCount('PLAYER1', 3)"));
  EXPECT_EQ(0, Number("GetMinionTowerCount('NOBODY', 1)"));
  Run("SelectMinionType('PLAYER1', 4)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(0x2048, g_posted[0].command);
  EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}), g_posted[0].data);
}

// The imbue percentages of the avatar's armour against the forge maximum,
// the sum capped at 100; a shield's maximum is 0; unknown types, an empty
// slot or no avatar give -1.
TEST_F(TowerCampaignTest, ImbuedMinionsArePercentagesOfTheMaximum) {
  EXPECT_EQ(-1, Number("GetImbuedMinions('PLAYER1', 1, 16)")) << "no avatar";
  TERef pack;
  pack.Adopt(new TSystemResourcePack);
  pack.As<TSystemResourcePack>()->GetForgeInfoSettings().armorMaxImbued = 500;
  resources.HoldSystemPack(pack.As<TSystemResourcePack>());
  TAvatarE* avatar = GiveAvatar();
  avatar->items.owner = avatar;
  TERef armour, shield;
  armour.Adopt(new TForgeArmorIE);
  const int32_t counts[4] = {50, 0, 250, 1000};
  armour.As<TForgeArmorIE>()->SetItemData(counts);
  shield.Adopt(new TShieldIE);
  ASSERT_EQ(0, avatar->items.SetEquipSlot(2, avatar->items.AddItem(armour.As<TKZEntity>()), true));
  ASSERT_EQ(0, avatar->items.SetEquipSlot(0, avatar->items.AddItem(shield.As<TKZEntity>()), true));
  const struct {
    const char* arguments;
    int32_t percent;
  } cases[] = {{"1, 16", 10},      {"2, 16", 0},    {"4, 16", 50},   {"8, 16", 100},
               {"65535, 16", 100}, {"3, 16", -1},   {"1, 2", -1},    {"1, 32", -1},
               {"1, 4", 0},        {"65535, 4", 0}, {"'x', 16", -1}, {"1, nil", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(c.percent, Number(std::string("GetImbuedMinions('PLAYER1', ") + c.arguments + ")"))
        << c.arguments;
  avatar->items.ClearAll();
  resources.HoldSystemPack(nullptr);
}

}  // namespace tower_campaign_command_tests

namespace tower_campaign_command_tests {

// The commands whose subsystems have not arrived answer nil with their line.
TEST_F(TowerCampaignTest, WaitingCommandsSayTheyAreNotAvailable) {
  for (const char* name : {"ExtractMinionFromGate", "ActivateTowerBlockInterface", "SetMinionKnockback"}) {
    DebugCapture capture;
    EXPECT_EQ("nil", Value(std::string(name) + "('GATE', 'PLAYER1')")) << name;
    EXPECT_TRUE(capture.Contains(2, (std::string("Script command not available: ") + name).c_str())) << name;
  }
}

}  // namespace tower_campaign_command_tests
