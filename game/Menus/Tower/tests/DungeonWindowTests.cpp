// The dungeon's enemy choice on an interface tree of its panel: the lines
// the campaign's records give, and the selection commands (modes 1, 2, 0)
// through the client's queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Tower/DungeonWindow.h"
#include "game/Menus/Core/tests/ClientWindowFixture.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/CombatSettings.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Panel.h"

namespace dungeonwindowtests {

using Sent = std::vector<std::vector<int32_t>>;  // kind, mode

// Records what the window sends. SubmitClientCommand keeps each enemy choice as a pair, enemy id
// first and mode second, so {2, 0} reads as kind 2 accepted. Any other command is dropped with
// S_OK, so sent counts enemy choices alone.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* choice = dynamic_cast<TSelectDungeonEnemyTypeCommand*>(command))
      sent.push_back({choice->enemy, choice->kind});
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  Sent sent;
};

// Gives fixed answers and counts DungeonClosed, so a test can tell one report of the closing from
// none or from two.
class Host : public TTravelHost {
 public:
  bool IsPlayerInputActive() override { return false; }
  void SuspendPlayerInput() override {}
  void ResumePlayerInput() override {}
  int32_t LocationKind() override { return 1; }
  TLocationData CurrentLocation() override { return TLocationData(); }
  void TeleportToGate(int32_t) override {}
  void DungeonClosed() override { ++closed; }
  int32_t closed = 0;
};

// Kind and Record fill the two lists, FillEnemyTypes turns them into lines, and players.sent shows
// what went out through the client. FillEnemyTypes is given the address of kinds, so the window is
// released in TearDown, while the lists still exist.
class DungeonWindow : public menustest::ClientWindowTest {
 protected:
  void SetUp() override {
    StartClient(&players);
    auto* root = Make<TintPanel>("DungeonSelectPnl");
    Make<TintListBox>("EnemyTypeLB", root);
    Make<TintListBox>("EnemyIconLB", root);
    auto* closing = Make<TintPanel>("DungeontConcPnl", root);
    Make<TintButton>("AcceptBtn", closing);
    Make<TintButton>("BackBtn", closing);
    BindRoots();
    window = std::make_unique<TDungeonWindow>();
    // The tree must be bound first, since a missing panel makes this return -1. A fatal failure in
    // SetUp keeps gtest from running the test body, so the tests may use the lists without
    // checking them.
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->SetOwnerClient(client.As<TKZClient>());
    window->SetClient(&host);
    // Update takes its second argument in microseconds: 300000 and then 200000 add up to this half
    // second.
    window->selectionDelaySeconds = 0.5f;
  }
  void TearDown() override {
    // The window was handed the client in SetUp, so it goes before the client is stopped.
    window.reset();
    StopClient();
  }
  // A kind of the settings with the next id.
  void Kind(const char* name, bool hide = false, const char* alias = "") {
    TERef ref;
    ref.Adopt(new TDungeonEnemySettings);
    auto* kind = ref.As<TDungeonEnemySettings>();
    kind->screenName = TELocalizedString::FromUtf8(name);
    kind->hideWhenDefeated = hide ? 1 : 0;
    kind->entryPointAlias.Assign(alias);
    // The list keeps the kind alive once ref goes out of scope; the tests reach it again through
    // GetItem. Ids start at 1 and indexes at 0, so the first kind added has id 1 at index 0.
    kinds.AddItem(kind);
  }
  void Record(int32_t id, bool enabled, bool defeated = false) {
    TDungeonEnemyData* record = records.FindOrAdd(id);
    record->enabled = enabled ? 1 : 0;
    record->defeated = defeated ? 1 : 0;
  }
  std::vector<std::string> Lines(TintListBox* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->text.GetCount(); ++i) out.push_back(list->text.GetString(i)->GetText().CStr());
    return out;
  }
  // Select on its own sends no command, so the change listeners are called by hand, as a player's
  // choice would do. They receive the address of the sender pointer, not the pointer itself.
  void Highlight(int32_t row) {
    window->GetEnemyList()->Select(row);
    TintComponent* sender = window->GetEnemyList();
    window->GetEnemyList()->changeListeners.CallAll(&sender);
  }

  Players players;
  Host host;
  std::unique_ptr<TDungeonWindow> window;
  TDungeonEnemySettingsList kinds;
  TDungeonEnemyDataList records;
};

// Five records give two lines. Id 1 is defeated but stays, with a marker; id 2 is defeated and its
// kind hides; id 3 is listed; id 5 matches no kind; id 6 is disabled. The refill then shows that
// old lines are cleared, not added to.
TEST_F(DungeonWindow, EnabledKindsAreListedWithTheDefeatedMarkedOrLeftOut) {
  Kind("Rats");                // 1
  Kind("Bats", true);          // 2
  Kind("Spiders", false);      // 3
  Kind("Spiders again");       // 4, renumbered below to repeat id 3
  static_cast<TDungeonEnemySettings*>(kinds.GetItem(3))->id = 3;
  Record(1, true, true);
  Record(2, true, true);  // hides when defeated
  Record(3, true);
  Record(5, true);  // no such kind
  Record(6, false);
  window->FillEnemyTypes(records, &kinds);
  EXPECT_EQ(Lines(window->GetEnemyList()), (std::vector<std::string>{"Rats", "Spiders again"}))
      << "the later of two kinds of one id";
  // The icon list has a row for each enemy row, blank where the enemy is undefeated, so that row
  // numbers mean the same entry in both lists.
  EXPECT_EQ(Lines(window->GetIconList()), (std::vector<std::string>{"<I=17>", ""}));
  EXPECT_EQ(window->GetEnemyList()->GetSelected(), 0);
  EXPECT_EQ(players.sent, (Sent{{1, 1}})) << "the first line is highlighted";

  // These are the records of ids 1, 2 and 3. Id 5 stays enabled and still gives no line, for want
  // of a kind.
  for (TEObject* item : {records.GetItem(0), records.GetItem(1), records.GetItem(2)})
    static_cast<TDungeonEnemyData*>(item)->enabled = 0;
  players.sent.clear();
  window->FillEnemyTypes(records, &kinds);
  EXPECT_TRUE(Lines(window->GetEnemyList()).empty());
  EXPECT_TRUE(Lines(window->GetIconList()).empty());
  EXPECT_TRUE(players.sent.empty());
  EXPECT_EQ(window->GetChosenKind(), -1);
  window->Accept();
  EXPECT_TRUE(players.sent.empty()) << "no line: nothing to accept";
}

// Mode 1 goes out at once on a highlight, mode 2 once the highlight has rested for the delay, and
// mode 0 on accept. Each carries the id of the line highlighted at that moment.
TEST_F(DungeonWindow, HighlightNowDelayedHighlightLaterAcceptWithTheAlias) {
  Kind("Rats", false, "RatGate");
  Kind("Bats");
  Record(1, true);
  Record(2, true);
  window->FillEnemyTypes(records, &kinds);
  window->Show();
  window->Update(0, 300000);
  // Without the restart, the 0.3 s already spent on the first line would count, and the next
  // Update would reach 0.6 s and send mode 2 too early.
  Highlight(1);  // restarts the delay for the new line
  EXPECT_EQ(players.sent, (Sent{{1, 1}, {2, 1}}));
  window->Update(0, 300000);
  EXPECT_EQ(players.sent.size(), 2u) << "0.3 s of 0.5";
  window->Update(0, 200000);
  EXPECT_EQ(players.sent.back(), (std::vector<int32_t>{2, 2}));
  window->Update(0, 1000000);
  EXPECT_EQ(players.sent.size(), 3u) << "the delay is not rearmed";

  window->Accept();
  EXPECT_EQ(players.sent.back(), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(window->GetChosenKind(), 2);
  EXPECT_STREQ(window->GetChosenAlias().CStr(), "");
  Highlight(0);
  auto* accept = static_cast<TintButton*>(roots.front().As<TintComponent>()->FindDescendant("AcceptBtn"));
  accept->clickListeners.CallAll(&accept);
  EXPECT_EQ(players.sent.back(), (std::vector<int32_t>{1, 0}));
  EXPECT_STREQ(window->GetChosenAlias().CStr(), "RatGate");
  EXPECT_TRUE(window->IsShown()) << "the owner closes it";

  auto* back = static_cast<TintButton*>(roots.front().As<TintComponent>()->FindDescendant("BackBtn"));
  back->clickListeners.CallAll(&back);
  EXPECT_FALSE(window->IsShown());
  EXPECT_EQ(window->GetEntries().GetCount(), 0);
  EXPECT_EQ(host.closed, 1);
  Highlight(0);
  // The six are {1, 1}, {2, 1}, {2, 2}, {2, 0}, {1, 1} and {1, 0}. The listener still runs after
  // the hide, but with no entries left it must not send a seventh.
  EXPECT_EQ(players.sent.size(), 6u) << "emptied on hide: a line names no entry";
}

TEST_F(DungeonWindow, AMissingPanelEndsTheBind) {
  TDungeonWindow bare;
  TintManager empty;
  // The manager lives on the stack, so the test holds a reference of its own: a paired AddRef and
  // Release during the bind then cannot bring the count to zero.
  empty.AddRef();
  EXPECT_EQ(bare.BindComponents(&empty), -1);
  EXPECT_EQ(bare.GetEnemyList(), nullptr);
}

}  // namespace dungeonwindowtests
