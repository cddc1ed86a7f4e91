// The pit and graveyard window on an interface tree of its panel, with the
// campaign from a test source: the events to the tower object, the
// two-step resurrection and what the labels show.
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
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"

namespace spawningpitwindowtests {

using Events = std::vector<std::vector<int32_t>>;  // entity, event, three words

// Tower events are kept with their first three data words, resurrections as the entry number
// alone. The two logs are separate, so the tests can check the order among events but not between
// an event and a resurrection.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* e = dynamic_cast<TTowerEventCommand*>(command))
      events.push_back({e->entity, e->event, e->data[0], e->data[1], e->data[2]});
    else if (auto* g = dynamic_cast<TGraveyardCommand*>(command))
      resurrected.push_back(g->entry);
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  Events events;
  std::vector<int32_t> resurrected;
};

// One object plays both parts that Open asks for. The active flag shows whether the window holds
// the player's input, and masks logs each colour mask that the window reads the campaign with.
class Host : public TTravelHost, public TPitSource {
 public:
  bool IsPlayerInputActive() override { return active; }
  void SuspendPlayerInput() override { active = false; }
  void ResumePlayerInput() override { active = true; }
  int32_t LocationKind() override { return 1; }
  TLocationData CurrentLocation() override { return TLocationData(); }
  void TeleportToGate(int32_t) override {}
  // The window gets a copy on each read, so a test changes campaign between two Opens to change
  // what the second one shows.
  bool ReadPit(int32_t mask, TPitCampaign* out) override {
    masks.push_back(mask);
    *out = campaign;
    return true;
  }
  bool active = true;
  std::vector<int32_t> masks;
  TPitCampaign campaign;
};

// Colour is a single bit: 1 brown, 2 red, 4 green, 8 blue. The campaign's arrays go by the bit's
// position instead, so a minion of colour 8 is paid for from alive[3] and priced with
// baseLevel[3].
TPitMinion Minion(int32_t colour, int32_t level, int32_t name = 3) {
  TPitMinion m;
  m.colour = colour;
  m.level = level;
  m.nameNumber = name;
  m.title = "the Bold";
  m.cause = "fell";
  return m;
}

class SpawningPit : public menustest::ClientWindowTest {
 protected:
  void SetUp() override {
    StartClient(&players);
    // A resurrection costs factor x level + base, where the level counts as at least the colour's
    // base level. A red minion of level 1 costs 10 x 1 + 5 = 15.
    host.campaign.resurrectFactor = 10;
    host.campaign.resurrectBase = 5;
    host.campaign.graveyardUsable = true;
  }
  void TearDown() override {
    window.reset();
    StopClient();
  }
  // Called by each test rather than by SetUp, as the confirmation panel is optional: the bind
  // succeeds without it, and the window then skips the question.
  void Build(bool withConfirm = true) {
    auto* root = Make<TintPanel>("PitPnl");
    Make<TintLabel>("NameLbl", root);
    if (withConfirm) Make<TintPanel>("ConfirmPnl", root);
    auto* bottom = Make<TintPanel>("BottomPnl", root);
    Make<TintButton>("BackBtn", bottom);
    Make<TintButton>("ResurrectBtn", bottom);
    auto* minion = Make<TintPanel>("MinionPnl", root);
    for (const char* name : {"MinionNameLbl", "MinionTitleLbl", "MinionLevelLbl", "CauseLbl"})
      Make<TintLabel>(name, minion);
    Make<TintHScrollBar>("MinionBar", minion);
    auto* info = Make<TintPanel>("InfoPnl", root);
    Make<TintLabel>("AliveLbl", Make<TintPanel>("AlivePnl", info));
    Make<TintLabel>("SpawnedLbl", Make<TintPanel>("SpawnedPnl", info));
    Make<TintLabel>("LostLbl", Make<TintPanel>("LostPnl", info));
    auto* graveyard = Make<TintPanel>("GraveyardPnl", root);
    Make<TintLabel>("CostLbl", graveyard);
    for (const char* name : {"BrownIcon", "RedIcon", "GreenIcon", "BlueIcon"}) Make<TintPanel>(name, graveyard);
    BindRoots();
    window = std::make_unique<TSpawningPitWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  // The host goes in twice, once as travel host and once as pit source. 77 is the entity that the
  // logged events must carry. Kind 10 opens the green pit, 16 the graveyard.
  void Open(int32_t kind) { window->Open(client.As<TKZClient>(), &host, &host, 77, kind); }
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = roots.front().As<TintComponent>();
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  bool Visible(std::initializer_list<const char*> path) { return Deep(path)->IsVisible(); }
  std::string Text(std::initializer_list<const char*> path) {
    return static_cast<TintLabel*>(Deep(path))->text.GetText().CStr();
  }
  // Calls the listeners directly, so a hidden button would answer too. That is why the tests check
  // visibility apart from clicking.
  void Click(const char* name) {
    auto* button = static_cast<TintButton*>(Deep({"BottomPnl", name}));
    button->clickListeners.CallAll(&button);
  }

  Players players;
  Host host;
  std::unique_ptr<TSpawningPitWindow> window;
};

// The pit reads one colour: kind 10 asks with mask 4 and shows index 2. Nothing sets a spawned
// count, so the 7 shown is the 4 alive plus the 3 lost.
TEST_F(SpawningPit, APitShowsItsColoursCountsAndAnEmptyListStillTellsTheObject) {
  Build();
  host.campaign.alive[2] = 4;
  host.campaign.lost[2] = 3;
  Open(10);  // the green pit
  EXPECT_EQ(host.masks, std::vector<int32_t>{4});
  EXPECT_FALSE(host.active) << "the pit holds the input";
  EXPECT_EQ(Text({"InfoPnl", "AlivePnl", "AliveLbl"}), "4");
  EXPECT_EQ(Text({"InfoPnl", "LostPnl", "LostLbl"}), "3");
  EXPECT_EQ(Text({"InfoPnl", "SpawnedPnl", "SpawnedLbl"}), "7");
  // The campaign says the graveyard is usable, yet a pit still shows neither its panel nor the
  // resurrect button.
  EXPECT_FALSE(Visible({"GraveyardPnl"}));
  EXPECT_FALSE(Visible({"BottomPnl", "ResurrectBtn"}));
  EXPECT_FALSE(Visible({"MinionPnl"})) << "no minion to show";
  // Event 2 names the pit's colour mask, and -1 says that no minion is selected. The graveyard
  // reports the same state with event 3 and 0xFFFF in place of the mask.
  EXPECT_EQ(players.events, (Events{{77, 2, 4, -1, 0}}));

  players.events.clear();
  Click("BackBtn");
  EXPECT_FALSE(window->IsShown());
  EXPECT_TRUE(host.active);
  // Closing hands the input back to the player and sends event 0 with empty data.
  EXPECT_EQ(players.events, (Events{{77, 0, 0, 0, 0}}));

  host.campaign.minions.clear();
  players.events.clear();
  Open(16);
  EXPECT_EQ(players.events, (Events{{77, 3, 0xFFFF, -1, 0}})) << "the graveyard's empty list";
}

// Covers the three outcomes of a press on resurrect: refused when the colour has too few alive,
// asked on the first press when it has enough, and done on the second.
TEST_F(SpawningPit, TheGraveyardAsksFirstResurrectsSecondAndRefusesWhenShort) {
  Build();
  host.campaign.baseLevel[3] = 4;
  host.campaign.alive[3] = 60;  // blue
  host.campaign.alive[1] = 2;   // red
  host.campaign.minions = {Minion(8, 2, 5), Minion(2, 1), Minion(8, 6)};
  Open(16);
  EXPECT_TRUE(Visible({"GraveyardPnl"}));
  EXPECT_TRUE(Visible({"MinionPnl", "MinionBar"}));
  // Level 2 below blue's 4: 10 x 4 + 5.
  EXPECT_EQ(window->GetCost(), 45);
  // The label reads as alive of that colour, then the cost in brackets. With 60 against 45 the
  // text is white; once the cost is out of reach its colour turns to 255.
  EXPECT_EQ(Text({"GraveyardPnl", "CostLbl"}), "60 / (45)");
  EXPECT_EQ(static_cast<TintLabel*>(Deep({"GraveyardPnl", "CostLbl"}))->fontData.color, 0xFFFFFF);
  EXPECT_EQ(static_cast<TintLabel*>(Deep({"MinionPnl", "MinionNameLbl"}))->text.GetKey().CStr(),
            std::string("MINION_NAMES@BLUE@5"));
  EXPECT_TRUE(Visible({"GraveyardPnl", "BlueIcon"}));
  EXPECT_FALSE(Visible({"GraveyardPnl", "BrownIcon"}));

  // The red one costs 15 of 2: refused, no confirmation.
  window->Select(1);
  EXPECT_EQ(static_cast<TintLabel*>(Deep({"GraveyardPnl", "CostLbl"}))->fontData.color, 255);
  players.events.clear();
  Click("ResurrectBtn");
  // The refusal sends event 5 with the minion's colour bit, 2 for red, and leaves the confirmation
  // closed.
  EXPECT_EQ(players.events, (Events{{77, 5, 2, 0, 0}}));
  EXPECT_FALSE(Visible({"ConfirmPnl"}));

  // The blue one: asked, backed out of, asked again, done.
  window->Select(0);
  // Selecting a row and the earlier refusal may have left events in the log; clearing it lets the
  // check further down cover just the question, the way back and the purchase.
  players.events.clear();
  Click("ResurrectBtn");
  EXPECT_TRUE(Visible({"ConfirmPnl"}));
  EXPECT_FALSE(Visible({"GraveyardPnl"}));
  EXPECT_TRUE(players.events.empty() && players.resurrected.empty()) << "the first press only asks";
  Click("BackBtn");
  EXPECT_TRUE(window->IsShown()) << "back closes the confirmation only";
  EXPECT_FALSE(Visible({"ConfirmPnl"}));
  Click("ResurrectBtn");
  Click("ResurrectBtn");
  EXPECT_EQ(players.resurrected, std::vector<int32_t>{0});
  // Event 4 marks the resurrection and event 0 the closing that follows it. Nothing else may
  // appear: asking and backing out are silent.
  EXPECT_EQ(players.events, (Events{{77, 4, 0, 0, 0}, {77, 0, 0, 0, 0}}));
  EXPECT_FALSE(window->IsShown());
}

// Without a confirmation panel a single press resurrects. With the graveyard unusable the minions
// can still be looked at, but the cost panel and the button are gone.
TEST_F(SpawningPit, WithoutConfirmationOrUsableGraveyard) {
  Build(false);
  host.campaign.alive[0] = 100;
  host.campaign.minions = {Minion(1, 1)};
  Open(16);
  Click("ResurrectBtn");
  EXPECT_EQ(players.resurrected, std::vector<int32_t>{0}) << "no confirmation panel: one press";

  host.campaign.graveyardUsable = false;
  Open(16);
  EXPECT_TRUE(Visible({"MinionPnl"}));
  EXPECT_FALSE(Visible({"GraveyardPnl"}));
  EXPECT_FALSE(Visible({"BottomPnl", "ResurrectBtn"}));
  EXPECT_FALSE(Visible({"MinionPnl", "MinionBar"})) << "one minion: no bar";
}

TEST_F(SpawningPit, AMissingPanelEndsTheBind) {
  TSpawningPitWindow bare;
  TintManager empty;
  // Taken for a manager on the stack, so that references released by the window cannot end its
  // life before the scope does.
  empty.AddRef();
  EXPECT_EQ(bare.BindComponents(&empty), -1);
}

}  // namespace spawningpitwindowtests
