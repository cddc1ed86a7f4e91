// The spell upgrade window on an interface tree of its panel, with the
// campaign from a test source: what each level shows, the category walk,
// the refusal when short of tokens and the confirmed purchase.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Tower/TowerObjectWindows.h"
#include "game/Menus/Core/tests/ClientWindowFixture.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace spellupgradewindowtests {

using Events = std::vector<std::vector<int32_t>>;

// Keeps tower events as entity, event and first data word, and purchases as the spell's category
// number. A refused purchase thus shows as an event with no entry in upgrades.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* e = dynamic_cast<TTowerEventCommand*>(command)) events.push_back({e->entity, e->event, e->data[0]});
    else if (auto* u = dynamic_cast<TSpellUpgradeCommand*>(command)) upgrades.push_back(u->spell);
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  Events events;
  std::vector<int32_t> upgrades;
};

// Open fills the window from a copy. A purchase changes the level and tokens that the window
// holds, not this campaign, so a later Open starts again from the values set here.
class Source : public TSpellSource {
 public:
  bool ReadSpells(TSpellCampaign* out) override {
    *out = campaign;
    return true;
  }
  TSpellCampaign campaign;
};

// SetUp gives each category a different state: 0 has no spell, 1 is at the top level and 2 can be
// bought. A test alters source.campaign before Open to change the outcome.
class SpellUpgrade : public menustest::ClientWindowTest {
 protected:
  void SetUp() override {
    StartClient(&players);
    auto* root = Make<TintPanel>("SpellUpgradePnl");
    Make<TintLabel>("NameLbl", root);
    auto* bottom = Make<TintPanel>("BottomPnl", root);
    Make<TintButton>("AcceptBtn", bottom);
    Make<TintButton>("BackBtn", bottom);
    auto* top = Make<TintPanel>("TopPnl", root);
    Make<TintLabel>("SpellLbl", top);
    Make<TintButton>("NextBtn", top);
    Make<TintButton>("PrevBtn", top);
    auto* list = Make<TintPanel>("ListPnl", root);
    for (const char* name : {"LevelLbl", "TokenLbl", "AlignLbl"}) Make<TintLabel>(name, list);
    Make<TintGuage>("TyrannySB", list);
    auto* info = Make<TintPanel>("InfoPnl", root);
    Make<TintMemo>("DescMemo", info);
    Make<TintMemo>("WarningMemo", info);
    Make<TintLabel>("CostLbl", info);
    Make<TintPanel>("ConfirmPnl", root);
    BindRoots();
    window = std::make_unique<TSpellUpgradeWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    TSpellCampaign& c = source.campaign;
    // Costs and texts are found by the current level. At level 2 the next level costs costs[1],
    // which is 25, and is described by paths[2][2], "three"; at level 3 the cost is costs[2],
    // which is 40. Level 0 and level 5 offer nothing to buy.
    c.levels[0] = 0;
    c.levels[1] = 5;
    c.levels[2] = 2;
    c.tokens = 30;
    c.costs[0] = 10;
    c.costs[1] = 25;
    c.costs[2] = 40;
    c.paths[2] = {"one", "two", "three", "four", "five"};
  }
  void TearDown() override {
    // The window was opened with this client, so it is released before the client stops.
    window.reset();
    StopClient();
  }
  void Open() { window->Open(client.As<TKZClient>(), nullptr, &source, 31); }
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = roots.front().As<TintComponent>();
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  bool Visible(std::initializer_list<const char*> path) { return Deep(path)->IsVisible(); }
  // Returns localisation keys, while Description returns plain text: the warnings are named by
  // key, and the campaign supplies the descriptions as strings.
  std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    auto* memo = static_cast<TintMemo*>(Deep({"InfoPnl", "WarningMemo"}));
    for (int32_t i = 0; i < memo->text.GetCount(); ++i) out.push_back(memo->text.GetString(i)->GetKey().CStr());
    return out;
  }
  std::vector<std::string> Description() {
    std::vector<std::string> out;
    auto* memo = static_cast<TintMemo*>(Deep({"InfoPnl", "DescMemo"}));
    for (int32_t i = 0; i < memo->text.GetCount(); ++i) out.push_back(memo->text.GetString(i)->GetText().CStr());
    return out;
  }

  Players players;
  Source source;
  std::unique_ptr<TSpellUpgradeWindow> window;
};

// Prev goes 0, 1, 2 and round to 0; Next goes 0, 2, 1 and round to 0. Along the way each category
// shows its own state: a warning without a button for 0 and 1, a cost and a button for 2.
TEST_F(SpellUpgrade, EachLevelShowsWhatItMayBuyAndTheCategoriesWalkInBothDirections) {
  Open();
  EXPECT_EQ(window->GetCategory(), 0);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_NO_SPELL"});
  EXPECT_FALSE(Visible({"BottomPnl", "AcceptBtn"}));
  EXPECT_FALSE(Visible({"InfoPnl", "CostLbl"}));
  EXPECT_FALSE(Visible({"ListPnl", "LevelLbl"}));
  EXPECT_EQ(static_cast<TintGuage*>(Deep({"ListPnl", "TyrannySB"}))->GetPosition(), 100) << "tyranny 0";

  window->Prev();
  EXPECT_EQ(window->GetCategory(), 1);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_FULLY_UPGRADED"});
  EXPECT_FALSE(Visible({"BottomPnl", "AcceptBtn"}));
  window->Prev();
  EXPECT_EQ(window->GetCategory(), 2);
  EXPECT_EQ(window->GetCost(), 25) << "level 3 costs the second entry";
  EXPECT_EQ(Description(), std::vector<std::string>{"three"});
  EXPECT_TRUE(Visible({"BottomPnl", "AcceptBtn"}));
  // 30 tokens cover the cost of 25, so no warning stands beside the accept button.
  EXPECT_TRUE(Warnings().empty());
  window->Prev();
  EXPECT_EQ(window->GetCategory(), 0);
  std::vector<int32_t> walk;
  for (int32_t i = 0; i < 3; ++i) {
    window->Next();
    walk.push_back(window->GetCategory());
  }
  EXPECT_EQ(walk, (std::vector<int32_t>{2, 1, 0}));
}

// The same spell is tried with 20 tokens and then with 30. Being short leaves the accept button
// visible, so the refusal happens in Buy and not by hiding the way to it.
TEST_F(SpellUpgrade, ShortOfTokensRefusesAndEnoughBuysAfterTheConfirmation) {
  source.campaign.tokens = 20;
  Open();
  window->Next();  // the minion spell, level 2: costs 25
  EXPECT_EQ(static_cast<TintLabel*>(Deep({"InfoPnl", "CostLbl"}))->fontData.color, 255);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_NEED_TOKENS"});
  EXPECT_TRUE(Visible({"BottomPnl", "AcceptBtn"}));
  window->Buy();
  // The refusal is reported as event 5, and the confirmation does not open.
  EXPECT_EQ(players.events, (Events{{31, 5, 3}}));
  EXPECT_FALSE(window->IsConfirming());

  source.campaign.tokens = 30;
  Open();
  // A new Open reads the tokens afresh and returns to category 0, so the test has to step to the
  // minion spell again.
  window->Next();
  players.events.clear();
  auto* accept = static_cast<TintButton*>(Deep({"BottomPnl", "AcceptBtn"}));
  // The button's listener does what a first Buy does: it opens the confirmation in place of the
  // info panel and spends nothing.
  accept->clickListeners.CallAll(&accept);
  EXPECT_TRUE(window->IsConfirming());
  EXPECT_TRUE(Visible({"ConfirmPnl"}));
  EXPECT_FALSE(Visible({"InfoPnl"}));
  window->Back();
  EXPECT_FALSE(window->IsConfirming());
  EXPECT_TRUE(window->IsShown()) << "back leaves the confirmation only";
  // The first call asks again, since Back dropped the earlier question; the second buys. Tokens
  // fall from 30 to 30 - 25 = 5 and the level rises from 2 to 3.
  window->Buy();
  window->Buy();
  EXPECT_EQ(players.upgrades, std::vector<int32_t>{2});
  // One event 4 and no event 0: the window stays open after a purchase and moves on to the next
  // level's cost.
  EXPECT_EQ(players.events, (Events{{31, 4, 0}}));
  EXPECT_EQ(window->GetLevel(2), 3);
  EXPECT_EQ(window->GetTokens(), 5);
  EXPECT_EQ(window->GetCost(), 40) << "the next level follows";
  // With no confirmation open, Back closes the window itself and sends event 0.
  window->Back();
  EXPECT_FALSE(window->IsShown());
  EXPECT_EQ(players.events.back(), (std::vector<int32_t>{31, 0, 0}));
}

// The gauge runs against tyranny: 0 gives 100, 32000 gives 0, and 16000 lies halfway at 50. On
// that line -8000 would give 125, so the result is held at 100.
TEST_F(SpellUpgrade, TheGaugeReadsTyrannyAgainstItsBounds) {
  struct Case {
    int32_t tyranny;
    int32_t position;
  } cases[] = {{0, 100}, {16000, 50}, {32000, 0}, {-8000, 100}};  // below 0 the gauge clamps
  for (const Case& c : cases) {
    source.campaign.tyranny = c.tyranny;
    // Tyranny is read on opening, so each case opens the window again, though it is already shown.
    Open();
    EXPECT_EQ(static_cast<TintGuage*>(Deep({"ListPnl", "TyrannySB"}))->GetPosition(), c.position)
        << c.tyranny;
  }
}

}  // namespace spellupgradewindowtests
