// The shop and forge window on an interface tree of its panel, with the
// player's state from a test source: the cost labels, the refusals reported
// to the tower object, the confirmed purchases and forge orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Tower/BuyableWindow.h"
#include "game/Menus/Core/tests/ClientWindowFixture.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/Panel.h"

namespace buyablewindowtests {

using Sent = std::vector<std::vector<int32_t>>;

// Stands in for the local players and sorts submitted commands into three lists by type. An event
// keeps the entity, the event and the first data word, so the triples expected below say nothing
// about the other two words.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* e = dynamic_cast<TTowerEventCommand*>(command)) events.push_back({e->entity, e->event, e->data[0]});
    else if (auto* b = dynamic_cast<TBuyableCommand*>(command)) buys.push_back({b->operation, b->item});
    else if (auto* f = dynamic_cast<TForgeItemCommand*>(command))
      forges.push_back({f->operation, f->values[0], f->values[1], f->values[2], f->values[3], f->flag});
    // Every submission reports success, including a command of a type that none of the lists
    // records.
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  Sent events, buys, forges;
};

class Source : public TBuyableSource {
 public:
  bool ReadBuyables(int32_t listType, TBuyableCampaign* out) override {
    // The requested list type is logged before the answer, so a test can check what the window
    // asked for.
    types.push_back(listType);
    *out = campaign;
    return true;
  }
  TBuyableCampaign campaign;
  std::vector<int32_t> types;
};

// Builds a line with a gold price in costs[0] and a blue minion price in minionCosts[3]. The texts
// derive from the id, which keeps lines distinguishable.
TBuyableEntry Entry(int32_t id, int32_t gold, int32_t blues = 0, int32_t type = 0) {
  TBuyableEntry e;
  e.id = id;
  e.type = type;
  e.title = "buyable " + std::to_string(id);
  e.description = "about " + std::to_string(id);
  e.costs[0] = gold;
  e.minionCosts[3] = blues;
  return e;
}

class Buyables : public menustest::ClientWindowTest {
 protected:
  void SetUp() override {
    StartClient(&players);
    auto* root = Make<TintPanel>("BuyablePnl");
    Make<TintLabel>("NameLbl", root);
    Make<TintPanel>("ConfirmPnl", root);
    auto* item = Make<TintPanel>("ItemPnl", root);
    Make<TintLabel>("ItemNameLbl", item);
    Make<TintMemo>("ItemMemo", item);
    Make<TintMemo>("WarningMemo", item);
    auto* costs = Make<TintPanel>("CostPnl", item);
    for (const char* name : {"GoldLbl", "Gold2Lbl", "Gold3Lbl", "BrownLbl", "RedLbl", "GreenLbl", "BlueLbl"})
      Make<TintLabel>(name, costs);
    for (const char* name : {"Value1Icon", "Value2Icon", "Value3Icon", "BrownIcon", "RedIcon", "GreenIcon", "BlueIcon"})
      Make<TintPanel>(name, costs);
    auto* list = Make<TintPanel>("ListPnl", root);
    Make<Tint3DModelControl>("PreviewModel", list);
    Make<TintListBox>("ItemsLB", list);
    auto* bottom = Make<TintPanel>("BottomPnl", root);
    Make<TintButton>("BackBtn", bottom);
    Make<TintButton>("EquipBtn", bottom);
    // The panel tree is complete before it is bound, and the window's BindComponents looks its
    // widgets up after that.
    BindRoots();
    window = std::make_unique<TBuyableWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    // Each test starts with 120 gold and 2 blue minions, the amounts its prices are measured
    // against.
    source.campaign.owned[0] = 120;
    source.campaign.minionsOwned[3] = 2;
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the window goes while the client it was opened on is still running.
    window.reset();
    StopClient();
  }
  // There is no host, and the object id is 55, which is the first number in each expected event.
  void Open(int32_t listType) { window->Open(client.As<TKZClient>(), nullptr, &source, 55, listType); }
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = roots.front().As<TintComponent>();
    // A missing step turns the rest of the walk into null, so Deep itself copes with a wrong path.
    // The helpers built on it use the result directly and need a path that exists.
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  bool Visible(std::initializer_list<const char*> path) { return Deep(path)->IsVisible(); }
  std::string Cost(const char* name) {
    return static_cast<TintLabel*>(Deep({"ItemPnl", "CostPnl", name}))->text.GetText().CStr();
  }
  std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    auto* memo = static_cast<TintMemo*>(Deep({"ItemPnl", "WarningMemo"}));
    // Collects the text keys and not the translated strings, so the expectations do not depend on
    // a language.
    for (int32_t i = 0; i < memo->text.GetCount(); ++i) out.push_back(memo->text.GetString(i)->GetKey().CStr());
    return out;
  }
  void Select(int32_t row) {
    window->GetList()->Select(row);
    TintComponent* sender = window->GetList();
    // The change listeners are called by hand after the row is set, passing the address of the
    // sender pointer.
    window->GetList()->changeListeners.CallAll(&sender);
  }
  void Press(const char* name) {
    auto* button = static_cast<TintButton*>(Deep({"BottomPnl", name}));
    // Calls the click listeners directly, without looking at whether the button is visible or
    // enabled. That lets a test press a hidden button and check the window's own refusal.
    button->clickListeners.CallAll(&button);
  }

  Players players;
  Source source;
  std::unique_ptr<TBuyableWindow> window;
};

TEST_F(Buyables, CostsAgainstWhatThePlayerHasAndTheRefusalsGoToTheObject) {
  // Against 120 gold and 2 blue minions, the first line is affordable, the second lacks one minion
  // and the third lacks 380 gold.
  source.campaign.entries = {Entry(7, 50), Entry(8, 50, 3), Entry(9, 500)};
  Open(2);
  EXPECT_EQ(source.types.front(), 2);
  EXPECT_EQ(players.buys, (Sent{{0, 7}})) << "the first line's preview";
  EXPECT_EQ(Cost("GoldLbl"), "120 / (50)");
  EXPECT_TRUE(Visible({"ItemPnl", "CostPnl", "GoldLbl"}));
  EXPECT_FALSE(Visible({"ItemPnl", "CostPnl", "Gold2Lbl"})) << "cost 0 hides the label";
  EXPECT_FALSE(Visible({"ItemPnl", "CostPnl", "Value2Icon"})) << "and its icon";
  EXPECT_TRUE(Warnings().empty());

  Select(1);  // one blue minion short
  EXPECT_EQ(players.buys.back(), (std::vector<int32_t>{0, 8}));
  EXPECT_EQ(Warnings(), std::vector<std::string>{"SYSTEM_RPK@BUYABLE_MENU@WARNING_NEED_RESOURCES"});
  Press("EquipBtn");
  // The whole list is compared, so this also proves that opening and selecting sent no tower
  // event. The last number is the reason: 2 for minions here, 1 for gold below.
  EXPECT_EQ(players.events, (Sent{{55, 5, 2}}));
  EXPECT_EQ(window->GetPage(), 0);
  Select(2);  // gold short
  Press("EquipBtn");
  EXPECT_EQ(players.events.back(), (std::vector<int32_t>{55, 5, 1}));
  EXPECT_EQ(window->GetPage(), 0);
}

TEST_F(Buyables, ARepeatableBuyLeavesTheListAndAOneTimeBuyCloses) {
  source.campaign.entries = {Entry(7, 10), Entry(8, 10)};
  Open(0);
  Select(1);
  Press("EquipBtn");
  EXPECT_EQ(window->GetPage(), 1);
  EXPECT_TRUE(Visible({"ConfirmPnl"}));
  EXPECT_FALSE(window->GetList()->IsEnabled());
  Press("BackBtn");
  EXPECT_EQ(window->GetPage(), 0) << "back returns to the list";
  EXPECT_TRUE(window->GetList()->IsEnabled());
  EXPECT_TRUE(window->IsShown());
  Press("EquipBtn");
  // The previews are dropped after the first press, so the list checked next holds just what the
  // confirming press sent.
  players.buys.clear();
  Press("EquipBtn");
  // Operation 1 is the purchase, where selecting a line sent operation 0.
  EXPECT_EQ(players.buys, (Sent{{1, 8}}));
  EXPECT_EQ(window->GetEntries().size(), 1u) << "the bought line leaves";
  EXPECT_EQ(window->GetList()->GetSelected(), 0) << "the selection moves to the new last line";
  EXPECT_EQ(window->GetPage(), 0);
  EXPECT_TRUE(window->IsShown());

  source.campaign.entries = {Entry(9, 10, 0, TBuyableWindow::kTypeOneTime)};
  Open(0);
  players.buys.clear();
  Press("EquipBtn");
  Press("EquipBtn");
  EXPECT_EQ(players.buys, (Sent{{1, 9}}));
  EXPECT_FALSE(window->IsShown());
  // Event 0 is the closing event, sent as the one-time purchase hides the window.
  EXPECT_EQ(players.events.back(), (std::vector<int32_t>{55, 0, 0}));
}

TEST_F(Buyables, AnEmptyListWarnsAndEveryOpenReadsTheStateAfresh) {
  Open(1);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"SYSTEM_RPK@BUYABLE_MENU@WARNING_NO_ITEMS"});
  EXPECT_FALSE(Visible({"BottomPnl", "EquipBtn"}));
  // The button is hidden here, yet its listeners still run, so the window itself has to refuse a
  // purchase from an empty list.
  Press("EquipBtn");
  EXPECT_EQ(window->GetPage(), 0);
  EXPECT_TRUE(players.buys.empty());
  source.campaign.entries = {Entry(4, 10), Entry(5, 10)};
  window->Accept();  // the client's word that the player's bought state changed
  EXPECT_EQ(window->GetEntries().size(), 2u);
  EXPECT_TRUE(Visible({"BottomPnl", "EquipBtn"}));
  EXPECT_EQ(window->GetPage(), 0) << "a change message buys nothing and asks nothing";

  // Another station's purchase took the first line away: the rebuilt list
  // sends the id of the row the player sees.
  source.campaign.entries = {Entry(5, 10)};
  // The list shrinks from two lines to one, and row 0 now means id 5 where it meant id 4. A
  // purchase using a remembered id would fail the check below.
  window->Accept();
  players.buys.clear();
  Press("EquipBtn");
  Press("EquipBtn");
  EXPECT_EQ(players.buys, (Sent{{1, 5}}));
}

TEST_F(Buyables, TheForgeSendsTheRecipesKindAndMinionsWithoutAPreviewCommand) {
  // The recipe needs 2 blue minions and the player owns exactly 2, so this also covers a price
  // that is just met.
  TBuyableEntry recipe = Entry(70, 0, 2);
  recipe.itemKind = 5;
  source.campaign.entries = {recipe};
  Open(TBuyableWindow::kListForge);
  EXPECT_TRUE(players.buys.empty());
  EXPECT_FLOAT_EQ(window->GetPreviewScale(), 0.6f);
  Press("EquipBtn");
  Press("EquipBtn");
  // The first number matches the recipe's itemKind of 5, and the 2 in the fourth value is its blue
  // minion price. The final 1 is the command's flag.
  EXPECT_EQ(players.forges, (Sent{{5, 0, 0, 0, 2, 1}}));
  EXPECT_FALSE(window->IsShown());
}

}  // namespace buyablewindowtests
