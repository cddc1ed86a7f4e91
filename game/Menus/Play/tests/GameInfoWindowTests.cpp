// The game information window on an interface tree of its screen: the page
// buttons, the quest views, tracking a quest (one selection command through
// the client when the window hides), the travel warning and the status
// numbers, with the player's data from a test source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Play/GameInfoWindow.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "kz/Core/KZClient.h"
#include "testsupport/DebugCapture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"

namespace gameinfowindowtests {

// The local player's command collector: what the client submits.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (command && command->IsKindOf(TSelectQuestCommand::kClassId))
      selected.push_back(static_cast<TSelectQuestCommand*>(command)->quest);
    ++submitted;
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  int32_t submitted = 0;
  std::vector<int32_t> selected;
};

TGameInfoQuest Quest(int32_t id, int32_t state, bool otherMap, std::vector<const char*> tasks = {}) {
  TGameInfoQuest quest;
  quest.id = id;
  quest.state = state;
  quest.line = TELocalizedString::FromUtf8(("line " + std::to_string(id)).c_str());
  quest.name = TELocalizedString::FromUtf8(("quest " + std::to_string(id)).c_str());
  for (const char* task : tasks) quest.tasks.push_back(TELocalizedString::FromUtf8(task));
  quest.otherMap = otherMap;
  quest.placeX = 100.0f + static_cast<float>(id);
  quest.placeZ = 300.0f;
  return quest;
}

class Source : public IGameInfoSource {
 public:
  bool ReadStatus(TKZClient*, TGameInfoStatus* out) override {
    *out = status;
    return true;
  }
  void ReadQuests(TKZClient*, int32_t view, std::vector<TGameInfoQuest>* out) override {
    views.push_back(view);
    out->clear();
    if (view == kViewAll) *out = {Quest(11, 1, false, {"dig", "carry"}), Quest(12, 1, true), Quest(13, 1, false)};
    for (int32_t i = 0; view == kViewAll && i < extra; ++i) out->push_back(Quest(100 + i, 1, false));
    if (view == kViewTownControl) *out = {Quest(13, 1, false)};
    if (view == kViewJournal) *out = {Quest(21, 2, false, {"done"})};
  }
  TGameInfoStatus status;
  std::vector<int32_t> views;
  int32_t extra = 0;  // further quests of the all-quests view
};

class Owner : public IGameInfoOwner {
 public:
  void ResumeGame() override { ++resumes; }
  bool GetViewSize(int32_t* width, int32_t* height) override {
    *width = viewWidth;
    *height = viewHeight;
    return true;
  }
  int32_t resumes = 0;
  int32_t viewWidth = 960, viewHeight = 540;
};

class GameInfoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    SetLocalPlayers(&players);
    client.Adopt(new TKZClient);
    Client()->BindLocalPlayer(0);
    Client()->Activate();
  }
  void TearDown() override {
    window.reset();
    client.ReleaseRef();
    SetLocalPlayers(nullptr);
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }
  TKZClient* Client() { return client.As<TKZClient>(); }

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    return menustest::MakeWidget<T>(name, parent, &roots, 200, 100);
  }
  void MakeScreen() {
    auto* root = Make<TintPanel>("MinionReportScreen");
    Make<TintLabel>("NameLbl", root);
    auto* stats = Make<TintPanel>("StatsPnl", root);
    auto* minions = Make<TintPanel>("MinionsPnl", stats);
    auto* before = Make<TintPanel>("BeforePnl", minions);
    auto* after = Make<TintPanel>("AfterPnl", minions);
    for (const char* name : {"BBrownLbl", "BRedLbl", "BGreenLbl", "BBlueLbl"}) Make<TintLabel>(name, before);
    for (const char* name : {"ABrownLbl", "ARedLbl", "AGreenLbl", "ABlueLbl"}) Make<TintLabel>(name, after);
    Make<TintLabel>("MinionsMax", Make<TintPanel>("HordeSizePnl", minions));
    Make<TintLabel>("MinionGear", Make<TintPanel>("HordePowerPnl", minions));
    auto* vt = Make<TintPanel>("VTPnl", stats);
    auto* treasury = Make<TintPanel>("TreasuryPnl", vt);
    for (const char* name : {"Gold1Lbl", "Gold2Lbl", "Gold3Lbl"}) Make<TintLabel>(name, treasury);
    auto* spells = Make<TintPanel>("SpellsPnl", vt);
    for (const char* name : {"TargetSG", "MinionSG", "HaloSG"}) Make<TintGuage>(name, spells);
    Make<TintGuage>("TyrannySB", Make<TintPanel>("TyrannyPnl", vt));
    auto* quests = Make<TintPanel>("QuestPnl", root);
    Make<TintPanel>("ActiveQuest", quests);
    auto* list = Make<TintListBox>("QuestsList", quests);
    list->SetHeight(320);
    Make<TintLabel>("QuestLbl", quests);
    Make<TintLabel>("QuestNameLbl", quests);
    Make<TintMemo>("WarningMemo", quests);
    auto* tasks = Make<TintPanel>("TasksPnl", quests);
    Make<TintMemo>("TasksMemo", tasks);
    Make<TintVScrollBar>("TaskBar", tasks);
    auto* map = Make<TintPanel>("MiniMapPnl", quests);
    auto* mini = Make<TintPanel>("MiniMap", map);
    mini->SetLeft(500);
    mini->SetTop(200);
    mini->SetWidth(300);
    mini->SetHeight(240);
    auto* top = Make<TintPanel>("TopPnl", root);
    Make<TintButton>("NextBtn", top);
    Make<TintButton>("PrevBtn", top);
    Make<TintButton>("BackBtn", Make<TintPanel>("BackPnl", root));
    auto* bottom = Make<TintPanel>("QuestBottomPnl", root);
    Make<TintButton>("ViewBtn", bottom);
    Make<TintButton>("TrackBtn", bottom);
  }
  void Bind() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
    window = std::make_unique<TGameInfoWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  void Open() {
    window->Fill(Client(), &owner, &source);
    window->Show();
  }
  TintComponent* Root() { return roots.front().As<TintComponent>(); }
  template <class T = TintComponent>
  T* Find(const char* name) {
    return static_cast<T*>(FindIn(Root(), name));
  }
  static TintComponent* FindIn(TintComponent* parent, const char* name) {
    if (TintComponent* direct = parent->FindChild(name)) return direct;
    return nullptr;
  }
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = Root();
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  void Click(std::initializer_list<const char*> path) {
    auto* button = static_cast<TintButton*>(Deep(path));
    ASSERT_NE(button, nullptr);
    button->clickListeners.CallAll(&button);
  }
  static std::string Key(const TELocalizedString& text) { return text.GetKey().CStr(); }
  static std::string Text(TELocalizedString text) { return text.GetText().CStr(); }
  std::string Label(std::initializer_list<const char*> path) {
    return Text(static_cast<TintLabel*>(Deep(path))->text);
  }
  std::string LabelKey(std::initializer_list<const char*> path) {
    return Key(static_cast<TintLabel*>(Deep(path))->text);
  }
  std::string CaptionKey(std::initializer_list<const char*> path) {
    return Key(static_cast<TintButton*>(Deep(path))->text);
  }
  TintListBox* List() { return static_cast<TintListBox*>(Deep({"QuestPnl", "QuestsList"})); }
  void SelectInList(int32_t row) {
    TintListBox* list = List();
    list->Select(row);
    list->changeListeners.CallAll(&list);
  }

  TintManager manager;
  Players players;
  TERef client;
  Source source;
  Owner owner;
  std::vector<TERef> roots;
  std::unique_ptr<TGameInfoWindow> window;
};

// "NextBtn" and "PrevBtn" both toggle: twice from the status page returns to
// it. Each page shows its panel alone, with its title and captions.
TEST_F(GameInfoWindow, NextTwiceReturnsToStatus) {
  MakeScreen();
  Bind();
  Open();
  auto expectPage = [&](int32_t page) {
    const bool quests = page == TGameInfoWindow::kQuestsPage;
    EXPECT_EQ(window->GetPage(), page);
    EXPECT_EQ(Deep({"StatsPnl"})->IsVisible(), !quests);
    EXPECT_EQ(Deep({"QuestPnl"})->IsVisible(), quests);
    EXPECT_EQ(LabelKey({"NameLbl"}),
              quests ? "SYSTEM_RPK@WORLDSTONE_WINDOW@QUESTS_LBL" : "SYSTEM_RPK@BACK_MENU@STATUS");
    EXPECT_EQ(CaptionKey({"TopPnl", "NextBtn"}),
              quests ? "SYSTEM_RPK@BACK_MENU@NEXT_STATUS" : "SYSTEM_RPK@BACK_MENU@NEXT_QUESTS");
    EXPECT_EQ(CaptionKey({"TopPnl", "PrevBtn"}),
              quests ? "SYSTEM_RPK@BACK_MENU@PREV_STATUS" : "SYSTEM_RPK@BACK_MENU@PREV_QUESTS");
  };
  expectPage(TGameInfoWindow::kStatusPage);
  Click({"TopPnl", "NextBtn"});
  expectPage(TGameInfoWindow::kQuestsPage);
  Click({"TopPnl", "NextBtn"});
  expectPage(TGameInfoWindow::kStatusPage);
  Click({"TopPnl", "PrevBtn"});
  expectPage(TGameInfoWindow::kQuestsPage);
  Click({"TopPnl", "PrevBtn"});
  expectPage(TGameInfoWindow::kStatusPage);
  // "BackBtn" asks the owner to resume.
  Click({"BackPnl", "BackBtn"});
  EXPECT_EQ(owner.resumes, 1);
}

// "ViewBtn" goes all -> town control -> journal -> all, each with its list
// label and the caption naming the next view; the list holds the view's
// quests, and the followed quest is selected again where it is listed.
TEST_F(GameInfoWindow, ViewButtonCyclesThreeViews) {
  MakeScreen();
  Bind();
  source.status.trackedQuest = 13;
  Open();
  const struct {
    int32_t view;
    const char* label;
    const char* caption;
    int32_t rows;
    int32_t selected;
  } cycle[] = {
      {IGameInfoSource::kViewAll, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_ALL", "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWTOWNCONTROL", 3, 2},
      {IGameInfoSource::kViewTownControl, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_TOWNCONTROL",
       "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWJOURNAL", 1, 0},
      {IGameInfoSource::kViewJournal, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_JOURNAL", "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWALL",
       1, 0},
      {IGameInfoSource::kViewAll, "SYSTEM_RPK@STATE_OVERVIEW@QUEST_ALL", "SYSTEM_RPK@STATE_OVERVIEW@QUEST_VIEWTOWNCONTROL", 3, 2},
  };
  for (size_t i = 0; i < std::size(cycle); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Click({"QuestBottomPnl", "ViewBtn"});
    EXPECT_EQ(window->GetView(), cycle[i].view);
    EXPECT_EQ(source.views.back(), cycle[i].view);
    EXPECT_EQ(LabelKey({"QuestPnl", "QuestLbl"}), cycle[i].label);
    EXPECT_EQ(CaptionKey({"QuestBottomPnl", "ViewBtn"}), cycle[i].caption);
    EXPECT_EQ(List()->text.GetCount(), cycle[i].rows);
    EXPECT_EQ(window->GetSelectedRow(), cycle[i].selected);
  }
  EXPECT_EQ(source.views.size(), 4u);
}

// Tracking a quest and hiding submits exactly one selection command with its
// id; hiding again, or hiding without tracking, submits none; an inactive
// client submits nothing either.
TEST_F(GameInfoWindow, TrackingThenHidingSubmitsOneCommand) {
  MakeScreen();
  Bind();
  Open();
  window->Hide();
  EXPECT_EQ(players.submitted, 0);

  Open();
  SelectInList(1);
  Click({"QuestBottomPnl", "TrackBtn"});
  EXPECT_TRUE(window->IsTrackRequested());
  EXPECT_EQ(window->GetTrackedQuest(), 12);
  EXPECT_EQ(players.submitted, 0);
  window->Hide();
  ASSERT_EQ(players.selected, std::vector<int32_t>{12});
  EXPECT_EQ(players.submitted, 1);
  window->Hide();
  Open();
  window->Hide();
  EXPECT_EQ(players.submitted, 1);

  // Tracked while the client does not submit: dropped, not kept for later.
  Open();
  Click({"QuestBottomPnl", "TrackBtn"});
  Client()->Deactivate();
  window->Hide();
  Client()->Activate();
  Open();
  window->Hide();
  EXPECT_EQ(players.submitted, 1);
}

// The tracked row's marker sits beside the row while it is in view.
TEST_F(GameInfoWindow, ActiveMarkerFollowsTheTrackedRow) {
  MakeScreen();
  Bind();
  Open();
  TintComponent* marker = Deep({"QuestPnl", "ActiveQuest"});
  TintListBox* list = List();
  SelectInList(2);
  Click({"QuestBottomPnl", "TrackBtn"});
  EXPECT_TRUE(marker->IsVisible());
  EXPECT_EQ(marker->GetTop(), list->GetTop() + 2 * list->GetRowHeight());
  // A row below the last one in view has no marker; scrolled into view it
  // has one at its place.
  const int32_t visible = ListBoxVisibleLines(list);
  ASSERT_GT(visible, 0);
  source.extra = visible + 2;
  Click({"QuestBottomPnl", "ViewBtn"});
  Click({"QuestBottomPnl", "ViewBtn"});
  Click({"QuestBottomPnl", "ViewBtn"});
  ASSERT_EQ(list->text.GetCount(), 3 + visible + 2);
  SelectInList(3 + visible - 3);  // the list's row `visible`: just below the rows in view
  Click({"QuestBottomPnl", "TrackBtn"});
  EXPECT_FALSE(marker->IsVisible());
  list->SetTopRow(1);
  window->Update(0, 0);
  EXPECT_FALSE(marker->IsVisible()) << "the status page";
  Click({"TopPnl", "NextBtn"});
  window->Update(0, 0);
  EXPECT_TRUE(marker->IsVisible());
  EXPECT_EQ(marker->GetTop(), list->GetTop() + (visible - 1) * list->GetRowHeight());
  source.extra = 0;
  // Without a tracked row in the list (the journal view), no marker.
  Click({"QuestBottomPnl", "ViewBtn"});
  Click({"QuestBottomPnl", "ViewBtn"});
  EXPECT_FALSE(marker->IsVisible());
}

// A quest of another map shows the travel warning; one of this map does not.
// Tasks are white, grey for a finished quest; the minimap centres on the
// quest's place.
TEST_F(GameInfoWindow, QuestInAnotherMapShowsTheWarning) {
  MakeScreen();
  Bind();
  Open();
  auto* warning = static_cast<TintMemo*>(Deep({"QuestPnl", "WarningMemo"}));
  auto* tasks = static_cast<TintMemo*>(Deep({"QuestPnl", "TasksPnl", "TasksMemo"}));
  EXPECT_FALSE(window->IsWarningShown());
  EXPECT_EQ(warning->text.GetCount(), 0);
  EXPECT_EQ(Label({"QuestPnl", "QuestNameLbl"}), "quest 11");
  EXPECT_EQ(tasks->text.GetCount(), 2);
  EXPECT_EQ(static_cast<uint32_t>(tasks->fontData.color), TGameInfoWindow::kTaskColour);

  SelectInList(1);
  EXPECT_TRUE(window->IsWarningShown());
  ASSERT_EQ(warning->text.GetCount(), 1);
  EXPECT_EQ(Key(*static_cast<TELocalizedString*>(warning->text.GetItem(0))), "SYSTEM_RPK@BACK_MENU@TRAVEL_WARNING");
  EXPECT_EQ(Label({"QuestPnl", "QuestNameLbl"}), "quest 12");
  EXPECT_EQ(window->GetMinimapLayout().centerX, 112.0f);
  EXPECT_EQ(tasks->text.GetCount(), 0);

  SelectInList(2);
  EXPECT_FALSE(window->IsWarningShown());
  EXPECT_EQ(warning->text.GetCount(), 0);

  Click({"QuestBottomPnl", "ViewBtn"});
  Click({"QuestBottomPnl", "ViewBtn"});  // the journal: a finished quest
  EXPECT_EQ(static_cast<uint32_t>(tasks->fontData.color), TGameInfoWindow::kDoneTaskColour);
}

// The status page's numbers; the tyranny gauge shows 100 minus the signed
// percentage, cut toward zero.
TEST_F(GameInfoWindow, StatusPageShowsTheNumbers) {
  MakeScreen();
  Bind();
  source.status = TGameInfoStatus{};
  const int32_t before[4] = {5, 4, 3, 2}, after[4] = {7, 6, 1, 0};
  for (int32_t i = 0; i < 4; ++i) {
    source.status.minionsBefore[i] = before[i];
    source.status.minionsAfter[i] = after[i];
  }
  source.status.hordeMax = 30;
  source.status.hordePower = 46;
  source.status.gold[0] = 1234;
  source.status.gold[1] = 5;
  source.status.gold[2] = 6;
  source.status.spellLevels[0] = 3;
  source.status.spellLevels[1] = 6;
  source.status.spellLevels[2] = 2;
  source.status.tyrannyPercent = 37.9f;
  Open();
  const char* beforeNames[4] = {"BBrownLbl", "BRedLbl", "BGreenLbl", "BBlueLbl"};
  const char* afterNames[4] = {"ABrownLbl", "ARedLbl", "AGreenLbl", "ABlueLbl"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Label({"StatsPnl", "MinionsPnl", "BeforePnl", beforeNames[i]}), std::to_string(before[i]));
    EXPECT_EQ(Label({"StatsPnl", "MinionsPnl", "AfterPnl", afterNames[i]}), std::to_string(after[i]));
  }
  EXPECT_EQ(Label({"StatsPnl", "MinionsPnl", "HordeSizePnl", "MinionsMax"}), "30");
  EXPECT_EQ(Label({"StatsPnl", "MinionsPnl", "HordePowerPnl", "MinionGear"}), "46%");
  EXPECT_EQ(Label({"StatsPnl", "VTPnl", "TreasuryPnl", "Gold1Lbl"}), "1234");
  EXPECT_EQ(Label({"StatsPnl", "VTPnl", "TreasuryPnl", "Gold3Lbl"}), "6");
  auto gauge = [&](const char* panel, const char* name) {
    return static_cast<TintGuage*>(Deep({"StatsPnl", "VTPnl", panel, name}))->GetPosition();
  };
  EXPECT_EQ(gauge("SpellsPnl", "TargetSG"), 50);
  EXPECT_EQ(gauge("SpellsPnl", "MinionSG"), 100);
  EXPECT_EQ(gauge("SpellsPnl", "HaloSG"), 33);
  EXPECT_EQ(gauge("TyrannyPnl", "TyrannySB"), 62);
}

// Shown, the minimap is laid out over "MiniMap" scaled from the interface's
// 1920 x 1080 to the view's 960 x 810, with the fixed scale, opacity and zoom.
// A changed view lays it out again while the quests page shows.
TEST_F(GameInfoWindow, MinimapLaidOutInTheView) {
  MakeScreen();
  Bind();
  owner.viewHeight = 810;
  Open();
  const TGameInfoMinimapLayout& layout = window->GetMinimapLayout();
  TintComponent* mini = Deep({"QuestPnl", "MiniMapPnl", "MiniMap"});
  ASSERT_EQ(mini->GetScreenLeft(), 500);
  ASSERT_EQ(mini->GetScreenTop(), 200);
  EXPECT_EQ(layout.rect[0], 250);
  EXPECT_EQ(layout.rect[1], 150);
  EXPECT_EQ(layout.rect[2], 150);
  EXPECT_EQ(layout.rect[3], 180);
  EXPECT_EQ(layout.iconScale, 0.15f);
  EXPECT_EQ(layout.opacity, 1.0f);
  EXPECT_EQ(layout.zoom, 0.155f);
  const int32_t layouts = layout.layouts;
  window->Update(0, 0);
  EXPECT_EQ(layout.layouts, layouts);  // the status page: nothing
  Click({"TopPnl", "NextBtn"});
  owner.viewWidth = 1920;
  window->Update(0, 0);
  EXPECT_EQ(layout.layouts, layouts + 1);
  EXPECT_EQ(layout.rect[2], 300);
  EXPECT_EQ(layout.rect[3], 180);
  window->Update(0, 0);
  EXPECT_EQ(layout.layouts, layouts + 1);
}

// Without its screen the window stays unbound and still answers 0; it opens
// and hides without components.
TEST_F(GameInfoWindow, MissingScreenLeavesTheWindowUnbound) {
  Make<TintPanel>("SomethingElse");
  Bind();
  EXPECT_FALSE(window->IsBound());
  source.status.trackedQuest = 12;
  Open();
  EXPECT_EQ(window->GetQuests().size(), 3u);
  window->TrackSelected();
  window->Hide();
  EXPECT_EQ(players.selected, std::vector<int32_t>{12});
}

}  // namespace gameinfowindowtests
