// The travel windows on an interface tree of the world stone's panel, with a
// test client: the commands they submit through the client's queue, the
// tower events they send and what the lists show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Tower/TeleportWindows.h"
#include "game/Menus/Core/tests/ClientWindowFixture.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"

namespace teleportwindowtests {

// What the client's queue submits: transitions, tower events, audiences.
class Players : public IKZLocalPlayers {
 public:
  // Every client gets index 0 and this same object as its player, so whatever it submits lands in
  // these three lists.
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  // The command's dynamic type picks the list, and its fields become one row of numbers, so a test
  // can compare a whole history at once. A transition row reads kind, domain, map, gate, flag; an
  // event row reads entity, event and three data words. Other commands leave no row but still get
  // S_OK.
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* t = dynamic_cast<TMapTransitionCommand*>(command)) {
      const TLocationData& l = t->transition.location;
      transitions.push_back({l.kind, l.domain, l.map, l.index, t->transition.flag});
    } else if (auto* e = dynamic_cast<TTowerEventCommand*>(command)) {
      events.push_back({e->entity, e->event, e->data[0], e->data[1], e->data[2]});
    } else if (auto* a = dynamic_cast<TAudienceCommand*>(command)) {
      audiences.push_back({a->operation, a->entry});
    }
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  std::vector<std::vector<int32_t>> transitions, events, audiences;
};

// The game's side of the travel windows. Tests set the place, quest and campaign that the windows
// read, and look afterwards at the recorded teleports, saves, modal window and input state.
class Host : public TTravelHost {
 public:
  bool IsPlayerInputActive() override { return inputActive; }
  // Counted as well as stored, so that a test can tell a repeated suspend from input that was
  // simply still held.
  void SuspendPlayerInput() override {
    inputActive = false;
    ++suspends;
  }
  void ResumePlayerInput() override { inputActive = true; }
  void SetModalWindow(TWindow* window) override { modal = window; }
  TWindow* GetModalWindow() override { return modal; }
  int32_t LocationKind() override { return here.kind; }
  TLocationData CurrentLocation() override { return here; }
  int32_t CurrentQuestId() override { return questId; }
  void TeleportToGate(int32_t gate) override { teleports.push_back(gate); }
  // A false return leaves the caller's campaign untouched. Outside the tower the audience quests
  // are removed from the copy only; the host's own campaign keeps them for the next read.
  bool ReadCampaign(bool inTower, TTravelCampaign* out) override {
    readInTower = inTower;
    if (!readable) return false;
    *out = campaign;
    if (!inTower) std::erase_if(out->quests, [](const TTravelQuest& q) { return q.state == TTravelQuest::kAudience; });
    return true;
  }
  void RequestSave(TWindow*) override { ++saves; }
  bool inputActive = true;
  int32_t suspends = 0;
  TWindow* modal = nullptr;
  TLocationData here;
  int32_t questId = -1;
  std::vector<int32_t> teleports;
  TTravelCampaign campaign;
  bool readable = true;
  bool readInTower = false;
  int32_t saves = 0;
};

// A travel window with a fixed target.
class Target : public TTeleportWindow {
 public:
  // The base class asks these four while updating, so a test steers the window by setting the
  // fields. The defaults mean not accepted, with domain -1, the tower.
  bool IsAccepted() override { return accepted; }
  int32_t GetTargetDomain() override { return domain; }
  int32_t GetTargetGate() override { return gate; }
  int32_t GetTargetMap() override { return map; }
  bool accepted = false;
  int32_t domain = -1, map = -1, gate = -1;
};

// Four gate names are made whatever gates are passed, because names are looked up by gate number
// and not by position: with gates 0 and 2, the second one shows "gate 2".
TTravelMap Map(int32_t domain, int32_t map, std::vector<int32_t> gates, int32_t quests = 0) {
  TTravelMap m;
  m.domain = domain;
  m.map = map;
  m.gates = gates;
  m.name = "map " + std::to_string(domain) + "." + std::to_string(map);
  for (int32_t i = 0; i < 4; ++i) m.gateNames.push_back("gate " + std::to_string(i));
  m.questCount = quests;
  return m;
}

// Map and gate stay 0; only the domain of the quest's own place varies, and -1 stands for none
// given.
TTravelQuest Quest(int32_t id, int32_t state, std::vector<TTravelTask> tasks, int32_t domain = -1) {
  TTravelQuest q;
  q.id = id;
  q.state = state;
  q.tasks = tasks;
  q.domain = domain;
  q.map = 0;
  q.gate = 0;
  q.line = "quest " + std::to_string(id);
  return q;
}

// State 1 is a live task. The tower test uses 2 and 3 for tasks that no longer lead anywhere.
TTravelTask Task(int32_t domain, int32_t map, int32_t gate, int32_t state = 1, int32_t priority = 0) {
  TTravelTask t;
  t.domain = domain;
  t.map = map;
  t.gate = gate;
  t.state = state;
  t.priority = priority;
  t.line = "task at " + std::to_string(gate);
  return t;
}

class TravelWindows : public menustest::ClientWindowTest {
 protected:
  // The player starts in a map (kind 2), on gate 1 of map 1.0. Kind 1 is the tower; tests that
  // need it change the host before opening the stone.
  void SetUp() override {
    StartClient(&players);
    host.here.kind = 2;
    host.here.domain = 1;
    host.here.map = 0;
    host.here.index = 1;
  }
  // The stone was given the client's pointer, so it is destroyed while that client still runs.
  void TearDown() override {
    stone.reset();
    StopClient();
  }
  // Builds the component tree by the names that the stone looks up while binding, so a renamed
  // component must change here too. The roots are bound before the window binds, and the client
  // and host are set last, before any test opens it.
  void MakeStone() {
    auto* root = Make<TintPanel>("WorldStonePnl");
    Make<TintLabel>("HeaderLbl", root);
    auto* top = Make<TintPanel>("TopPnl", root);
    Make<TintLabel>("CurrentLbl", top);
    Make<TintButton>("NextBtn", top);
    Make<TintButton>("PrevBtn", top);
    auto* teleport = Make<TintPanel>("TeleportPnl", root);
    Make<TintLabel>("SubLbl", teleport);
    Make<TintHScrollBar>("SubBar", teleport);
    Make<TintMemo>("SubMemo", teleport);
    Make<TintMemo>("LinkMemo", teleport);
    auto* maps = Make<TintPanel>("MapsPnl", teleport);
    Make<TintListBox>("QuestCountsLB", maps);
    Make<TintListBox>("MapsLB", maps);
    Make<TintListBox>("QuestsLB", Make<TintPanel>("QuestsPnl", teleport));
    auto* back = Make<TintPanel>("BackPnl", root);
    for (const char* name : {"BackBtn", "AcceptBtn", "SaveBtn"}) Make<TintButton>(name, back);
    BindRoots();
    stone = std::make_unique<TWorldStoneWindow>();
    ASSERT_EQ(stone->BindComponents(&manager), 0);
    stone->SetOwnerClient(Client());
    stone->SetClient(&host);
  }
  // The object is the entity that tower events are addressed to; with -1 no event is sent. The
  // mode is set before Show, which then fills the lists for it.
  void Open(int32_t object) {
    stone->SetMode(object, TWorldStoneWindow::kPageMaps);
    stone->Show();
  }
  // Walks down from the first root, which the path leaves out. A name that is not found turns the
  // rest of the walk into null; Visible, Rows and Select use the result directly, so their paths
  // must exist.
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = roots.front().As<TintComponent>();
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  // Runs the click listeners directly, without mouse input or a hit test, so even a hidden button
  // would react.
  void Click(std::initializer_list<const char*> path) {
    auto* button = static_cast<TintButton*>(Deep(path));
    ASSERT_NE(button, nullptr);
    button->clickListeners.CallAll(&button);
  }
  bool Visible(std::initializer_list<const char*> path) { return Deep(path)->IsVisible(); }
  std::vector<std::string> Rows(std::initializer_list<const char*> path) {
    std::vector<std::string> out;
    auto* list = static_cast<TintListControl*>(Deep(path));
    for (int32_t i = 0; i < list->text.GetCount(); ++i) out.push_back(list->text.GetString(i)->GetText().CStr());
    return out;
  }
  // The change listeners are run by hand after the selection is set, since they read the new row
  // from the list. A row past the end serves to test an invalid selection.
  void Select(std::initializer_list<const char*> path, int32_t row) {
    auto* list = static_cast<TintListBox*>(Deep(path));
    list->Select(row);
    TintComponent* sender = list;
    list->changeListeners.CallAll(&sender);
  }
  void Tick() { stone->Update(0, 0); }

  Players players;
  Host host;
  std::unique_ptr<TWorldStoneWindow> stone;
};

using Transition = std::vector<int32_t>;  // kind, domain, map, gate, type

// Five targets go through the same steps: show, one update without an accept, then one with it.
// Only a gate of the map the player stands in is reached through the host; the same gate seen from
// the tower needs a transition. Domain -1 becomes kind 1 with map 0 and gate -1, whatever the
// window returned for them.
TEST_F(TravelWindows, TheTeleportBaseTravelsInTheMapOrByTransitionAndCancelSendsNothing) {
  struct Case {
    const char* name;
    int32_t whereKind;
    int32_t domain, map, gate;
    std::vector<int32_t> teleports;
    std::vector<Transition> transitions;
  } cases[] = {
      {"a gate of the current map", 2, 1, 0, 3, {3}, {}},
      {"the same gate from the tower", 1, 1, 0, 3, {}, {{2, 1, 0, 3, 8}}},
      {"another map", 2, 1, 1, 3, {}, {{2, 1, 1, 3, 8}}},
      {"the current map without a gate", 2, 1, 0, -1, {}, {{2, 1, 0, -1, 8}}},
      {"domain -1 whatever map and gate say", 2, -1, 0, 3, {}, {{1, 0, 0, -1, 8}}},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case keeps earlier transitions out of the comparison. It is
    // declared before the window and so outlives it.
    Players local;
    SetLocalPlayers(&local);
    host.teleports.clear();
    host.here.kind = c.whereKind;
    Target window;
    window.SetOwnerClient(Client());
    window.SetClient(&host);
    window.domain = c.domain;
    window.map = c.map;
    window.gate = c.gate;
    window.Show();
    EXPECT_EQ(host.modal, &window) << c.name;
    window.Update(0, 0);
    EXPECT_TRUE(window.IsShown()) << c.name << ": waits for the accept";
    window.accepted = true;
    window.Update(0, 0);
    EXPECT_FALSE(window.IsShown()) << c.name;
    EXPECT_EQ(host.modal, nullptr) << c.name;
    EXPECT_TRUE(host.inputActive) << c.name << ": hiding gives the input back";
    EXPECT_EQ(host.teleports, c.teleports) << c.name;
    EXPECT_EQ(local.transitions, c.transitions) << c.name;
  }
  // The last case's recorder is gone by now, so the fixture's must be back in place before another
  // window can submit anything.
  SetLocalPlayers(&players);

  Target window;
  window.SetOwnerClient(Client());
  window.SetClient(&host);
  window.Show();
  // The cancel comes before the accept and must win. The target's domain is still -1, so an accept
  // that got through would show up as a transition to the tower.
  window.RequestCancel();
  window.accepted = true;
  window.Update(0, 0);
  EXPECT_FALSE(window.IsShown());
  EXPECT_TRUE(players.transitions.empty());
}

TEST_F(TravelWindows, InputReEnabledElsewhereIsHeldAgainOnTheNextUpdate) {
  Target window;
  window.SetClient(&host);
  window.Show();
  EXPECT_FALSE(host.inputActive);
  // Changes the flag without telling the window, as other code that enables input would.
  host.inputActive = true;
  window.Update(0, 0);
  EXPECT_FALSE(host.inputActive);
  // The input is held at this point, so the count must not move on the next update; a window that
  // suspended every frame would raise it.
  const int32_t suspends = host.suspends;
  window.Update(0, 0);
  EXPECT_EQ(host.suspends, suspends) << "held input is left alone";
  window.Hide();
  // Hide gave the input back, and an update after it must not take it away again.
  window.Update(0, 0);
  EXPECT_TRUE(host.inputActive) << "a hidden window holds nothing";
}

TEST_F(TravelWindows, AtAGateTheGateStoodOnIsNoDestinationAndTheTowerRowLeads) {
  MakeStone();
  host.campaign.towerName = "Tower";
  host.campaign.maps = {Map(1, 0, {0, 1, 2}), Map(1, 1, {1}), Map(2, 0, {0})};
  host.campaign.maps[2].unlocked = false;
  // Leaving out gate 1 empties map 1.1, which then drops out of the list altogether. Map 2.0 is
  // missing because it is locked, so the tower row and map 1.0 remain.
  host.here.map = 1;  // on gate 1 of map 1.1: its only gate
  Open(-1);
  EXPECT_EQ(Rows({"TeleportPnl", "MapsPnl", "MapsLB"}), (std::vector<std::string>{"Tower", "map 1.0"}));
  EXPECT_EQ(stone->GetMapsList()->GetSelected(), 0);
  EXPECT_FALSE(Visible({"TeleportPnl", "SubBar"})) << "the tower row has no gate bar";
  EXPECT_FALSE(Visible({"TopPnl", "NextBtn"})) << "no quest: one page";
  EXPECT_FALSE(Visible({"BackPnl", "SaveBtn"})) << "saving only in the tower";
  // The click only marks the choice as accepted; the travelling happens in the following update.
  Click({"BackPnl", "AcceptBtn"});
  Tick();
  EXPECT_FALSE(stone->IsShown());
  EXPECT_EQ(players.transitions, (std::vector<Transition>{{1, 0, 0, -1, 8}}));
  EXPECT_TRUE(players.events.empty()) << "no event is addressed to -1";

  host.here.map = 0;  // now on gate 1 of map 1.0
  Open(-1);
  // Row 0 of the maps is the tower, so index 1 is map 1.0, now without the gate stood on.
  EXPECT_EQ(stone->GetMaps()[1].gates, (std::vector<int32_t>{0, 2}));
  Select({"TeleportPnl", "MapsPnl", "MapsLB"}, 1);
  EXPECT_TRUE(Visible({"TeleportPnl", "SubBar"}));
  auto* bar = static_cast<TintHScrollBar*>(Deep({"TeleportPnl", "SubBar"}));
  // The bar runs over positions in the gate list, not gate numbers: two gates give 0 to 1, and
  // position 1 means gate 2.
  EXPECT_EQ(bar->max, 1);
  bar->position = 1;
  TintComponent* sender = bar;
  bar->changeListeners.CallAll(&sender);
  EXPECT_EQ(Rows({"TeleportPnl", "SubMemo"}), std::vector<std::string>{"gate 2"});
  Click({"BackPnl", "AcceptBtn"});
  Tick();
  EXPECT_EQ(host.teleports, std::vector<int32_t>{2}) << "a gate of the map stood in: no command";
  // The one transition is the tower trip from the first half; the gate teleport added none.
  EXPECT_EQ(players.transitions.size(), 1u);
}

TEST_F(TravelWindows, InTheTowerTheStoneHearsEveryPreviewAndTheClosingEvents) {
  MakeStone();
  // In the tower the lists have no tower row, and the stone opens on its quests page.
  host.here.kind = 1;
  host.campaign.maps = {Map(1, 0, {0, 1}, 2), Map(2, 0, {0})};
  // Quests 7 and 9 are listed. Quest 8 points to a domain that no listed map has, quest 10 has
  // only tasks in states 2 and 3, and quest 9 needs no task because it is an audience.
  host.campaign.quests = {Quest(7, 1, {Task(2, 0, 0)}),
                          Quest(8, 1, {Task(3, 0, 0)}),                 // behind a locked map
                          Quest(9, TTravelQuest::kAudience, {}, 1),     // an audience stays
                          Quest(10, 1, {Task(1, 0, 1, 2), Task(1, 0, 1, 3)})};  // no live task
  Open(42);
  EXPECT_TRUE(host.readInTower);
  EXPECT_EQ(Rows({"TeleportPnl", "QuestsPnl", "QuestsLB"}), (std::vector<std::string>{"quest 7", "quest 9"}));
  EXPECT_EQ(Rows({"TeleportPnl", "MapsPnl", "QuestCountsLB"}), (std::vector<std::string>{"<I=17>2", ""}));
  EXPECT_EQ(stone->GetPage(), TWorldStoneWindow::kPageQuests) << "quests first in the tower";
  EXPECT_TRUE(Visible({"TopPnl", "NextBtn"}));
  EXPECT_TRUE(Visible({"BackPnl", "SaveBtn"}));
  // Stops the test here if nothing was sent, since back() on an empty vector is undefined.
  ASSERT_FALSE(players.events.empty());
  // Entity 42, event 1 for a preview, then the domain, map and gate of quest 7's task.
  EXPECT_EQ(players.events.back(), (std::vector<int32_t>{42, 1, 2, 0, 0})) << "the first quest's task";

  // Nothing valid selected: the preview says -1 three times.
  Select({"TeleportPnl", "QuestsPnl", "QuestsLB"}, 5);
  EXPECT_EQ(players.events.back(), (std::vector<int32_t>{42, 1, -1, -1, -1}));
  EXPECT_FALSE(Visible({"BackPnl", "AcceptBtn"}));

  // The audience asks the simulation and closes.
  Select({"TeleportPnl", "QuestsPnl", "QuestsLB"}, 1);
  EXPECT_EQ(static_cast<TintButton*>(Deep({"BackPnl", "AcceptBtn"}))->text.GetKey().CStr(),
            std::string("SYSTEM_RPK@WORLDSTONE_WINDOW@VIEW_AUDIENCE"));
  // Drops the previews sent so far, so that the comparison below sees only what accepting causes.
  players.events.clear();
  Click({"BackPnl", "AcceptBtn"});
  // Operation 1 with the quest's id, 9, as the entry. The window closes within the click, without
  // waiting for an update.
  EXPECT_EQ(players.audiences, (std::vector<std::vector<int32_t>>{{1, 9}}));
  EXPECT_FALSE(stone->IsShown());
  EXPECT_EQ(players.events, (std::vector<std::vector<int32_t>>{{42, 8, 0, 0, 0}})) << "accepted: only 8";
  EXPECT_TRUE(players.transitions.empty());

  // Back: 0 then 8.
  Open(42);
  players.events.clear();
  Click({"BackPnl", "BackBtn"});
  Tick();
  EXPECT_FALSE(stone->IsShown());
  // Event 0 reports the cancel and event 8 the closing; an accepted choice sends 8 without the 0.
  EXPECT_EQ(players.events, (std::vector<std::vector<int32_t>>{{42, 0, 0, 0, 0}, {42, 8, 0, 0, 0}}));

  // A teleport from the tower waits for the stone's answer.
  Open(42);
  // Leaves the quests page for the maps page, where row 1 is map 2.0.
  stone->SwitchPage();
  Select({"TeleportPnl", "MapsPnl", "MapsLB"}, 1);
  players.events.clear();
  Click({"BackPnl", "AcceptBtn"});
  EXPECT_EQ(players.events, (std::vector<std::vector<int32_t>>{{42, 4, 0, 0, 0}}));
  EXPECT_EQ(stone->GetPage(), TWorldStoneWindow::kPageWaiting);
  Tick();
  EXPECT_TRUE(players.transitions.empty()) << "not before the stone answers";
  // Showing the waiting window a second time counts as the answer and releases the transition on
  // the next update.
  stone->Show();  // the stone's answer
  Tick();
  EXPECT_EQ(players.transitions, (std::vector<Transition>{{2, 2, 0, 0, 8}}));
}

TEST_F(TravelWindows, UnreadableCampaignLeavesEmptyListsAndSaveShowsOnReachingTheTower) {
  MakeStone();
  // The read fails, yet the window must still open, with no maps to choose from.
  host.readable = false;
  Open(-1);
  EXPECT_TRUE(stone->IsShown());
  EXPECT_TRUE(stone->GetMaps().empty());
  EXPECT_FALSE(Visible({"BackPnl", "SaveBtn"}));
  // The place changes while the window is open, so the save button has to follow on an update and
  // not only on Show.
  host.here.kind = 1;
  Tick();
  EXPECT_TRUE(Visible({"BackPnl", "SaveBtn"}));
  Click({"BackPnl", "SaveBtn"});
  EXPECT_EQ(host.saves, 1);
  // Asking for a save takes the panel off the screen, so the check looks at the root component
  // itself.
  EXPECT_FALSE(stone->GetRootComponent()->IsVisible());
}

// MakeStone is not called, so the manager has no world stone panel and binding reports -1 in place
// of 0.
TEST_F(TravelWindows, AMissingRootEndsTheBind) {
  TWorldStoneWindow window;
  EXPECT_EQ(window.BindComponents(&manager), -1);
}

}  // namespace teleportwindowtests
