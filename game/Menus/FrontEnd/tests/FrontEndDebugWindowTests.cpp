// The credits, legal, start-debug and choose-map windows on interface trees
// of their panels: the credit lines read by key until the third missing key,
// the credits' backdrop and roll, the legal screen's press listener, the
// developer window's domains and buttons, and the map chooser's pages over a
// game folder on disk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EDictionary.h"
#include "game/Menus/FrontEnd/CreditsWindows.h"
#include "game/Menus/FrontEnd/StartDebugWindows.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace frontenddebugwindowtests {

std::u16string Shown(const TELocalizedString& text) {
  return text.GetWideText() ? std::u16string(text.GetWideText()) : std::u16string();
}
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The owner's calls, in order.
struct RecordingOwner : TDeveloperScreenOwner {
  void StartMap(const char* mapPath) override { calls.push_back("start " + std::string(mapPath)); }
  void ChangeScreen(const char* stateName) override { calls.push_back("screen " + std::string(stateName)); }
  void ResetPlayerInputMode() override { calls.push_back("reset input"); }
  TEString GetGameFolder() const override { return TEString("C:\\"); }
  std::vector<std::string> calls;
};

class FrontEndWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    dictionaries = new TEDictionaryManager;
  }
  void TearDown() override {
    windows.clear();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    dictionaries->Release();
    ShutdownWidgetClasses();
    ShutdownBaseLibrary();
  }

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    return menustest::MakeWidget<T>(name, parent, &roots, 400, 300);
  }
  // The trees under the manager, then the window bound to it.
  template <class W>
  W* Bind(int32_t* result = nullptr) {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
    auto window = std::make_unique<W>();
    const int32_t bound = window->BindComponents(&manager);
    if (result) *result = bound;
    W* made = window.get();
    windows.push_back(std::move(window));
    return made;
  }
  static void Click(TintButton* button) { button->clickListeners.CallAll(&button); }
  void Credit(int32_t n, const std::string& text) {
    dictionaries->SetOverride(("fe_credits@credits@" + std::to_string(n)).c_str(), Wide(text).c_str());
  }
  // The credits panel: the memo rolls; the backdrop is a top-level panel.
  TintMemo* MakeCreditsPanels() {
    auto* root = Make<TintPanel>("CreditsWin");
    auto* memo = Make<TintMemo>("CreditsMemo", root);
    memo->autoScroll = 1;
    Make<TintPanel>("CreditsBGWin")->SetVisible(false);
    return memo;
  }

  TintManager manager;
  TEDictionaryManager* dictionaries = nullptr;
  std::vector<TERef> roots;
  std::vector<std::unique_ptr<TWindow>> windows;
};

std::vector<std::u16string> Entries(TintMemo* memo) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < memo->text.GetCount(); ++i) {
    TELocalizedString* entry = memo->text.GetString(i);
    entry->Translate();
    out.push_back(Shown(*entry));
  }
  return out;
}

// A missing key stands for an empty line while the run of missing keys is
// shorter than three; the third ends the reading.
TEST_F(FrontEndWindows, CreditLinesGoOnUntilTheThirdMissingKeyInARow) {
  const struct {
    std::vector<int32_t> present;
    std::vector<std::u16string> lines;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11},
       {u"c0", u"c1", u"c2", u"c3", u"c4", u"c5", u"c6", u"c7", u"c8", u"c9", u"", u"c11", u"", u""}},
      {{0, 1, 2, 3, 4}, {u"c0", u"c1", u"c2", u"c3", u"c4", u"", u""}},
      {{}, {u"", u""}},
      {{0, 2, 5}, {u"c0", u"", u"c2", u"", u"", u"c5", u"", u""}},
  };
  for (const auto& c : cases) {
    for (int32_t n = 0; n < 16; ++n) dictionaries->RemoveOverride(("fe_credits@credits@" + std::to_string(n)).c_str());
    for (int32_t n : c.present) Credit(n, "c" + std::to_string(n));
    TERef held;
    held.Adopt(new TintMemo);
    auto* memo = static_cast<TintMemo*>(held.Get());
    EXPECT_EQ(TCreditsWindow::AddCreditLines(memo, dictionaries), static_cast<int32_t>(c.lines.size()));
    EXPECT_EQ(Entries(memo), c.lines);
  }
}

// Showing empties the memo, starts its roll from the top, reads the lines
// (the memo's MaxEntries keeps the newest) and shows the backdrop; hiding
// hides both. The credits are over once the roll has gone through, or at
// once when the memo does not roll or is missing.
TEST_F(FrontEndWindows, TheCreditsFillTheMemoAndEndWithItsRoll) {
  TintMemo* memo = MakeCreditsPanels();
  memo->maxEntries = 3;
  memo->AddItemUtf8("left over");
  for (int32_t n = 0; n < 4; ++n) Credit(n, "c" + std::to_string(n));
  auto* window = Bind<TCreditsWindow>();
  window->SetDictionaries(dictionaries);
  ASSERT_EQ(window->GetMemo(), memo);
  TintComponent* background = window->GetBackground();
  ASSERT_NE(background, nullptr);

  window->Show();
  EXPECT_EQ(Entries(memo), (std::vector<std::u16string>{u"c3", u"", u""}));
  EXPECT_TRUE(background->IsVisible());
  EXPECT_TRUE(window->GetRootComponent()->IsVisible());
  EXPECT_FALSE(window->IsRollDone());
  // The memo rolls through: its span is its lines and twice its height (no
  // font here: no lines, 600 pixels at 20 a second).
  memo->SetResourcesResolved(true);
  memo->Relayout();
  int64_t now = 0;
  for (int32_t i = 0; i < 29; ++i) memo->Update(&now, 1000000);
  EXPECT_FALSE(window->IsRollDone());
  for (int32_t i = 0; i < 2; ++i) memo->Update(&now, 1000000);
  EXPECT_TRUE(memo->HasRolledThrough());
  EXPECT_TRUE(window->IsRollDone());
  // Shown again: a fresh roll.
  window->Hide();
  EXPECT_FALSE(background->IsVisible());
  EXPECT_FALSE(window->GetRootComponent()->IsVisible());
  window->Show();
  EXPECT_FALSE(window->IsRollDone());
  memo->autoScroll = 0;
  EXPECT_TRUE(window->IsRollDone());
}

TEST_F(FrontEndWindows, CreditsWithoutTheirPanelsBindNothing) {
  int32_t result = 0;
  auto* window = Bind<TCreditsWindow>(&result);
  EXPECT_EQ(result, E_FAIL);
  window->Show();
  EXPECT_TRUE(window->IsRollDone());
  window->Hide();
  // A panel without memo or backdrop binds, and its credits end at once.
  roots.clear();
  Make<TintPanel>("CreditsWin");
  auto* bare = Bind<TCreditsWindow>(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bare->GetBackground(), nullptr);
  bare->Show();
  EXPECT_TRUE(bare->IsRollDone());
}

// The legal screen takes the presses on it with one listener, which
// unbinding withdraws; without the screen the window binds nothing.
TEST_F(FrontEndWindows, TheLegalScreenTakesPointerPresses) {
  int32_t result = 0;
  Bind<TLegalWindow>(&result);
  EXPECT_EQ(result, -1);
  auto* screen = Make<TintPanel>("LegalScreen");
  auto* window = Bind<TLegalWindow>(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(window->GetRootComponent(), screen);
  EXPECT_EQ(screen->pressListeners.count, 1);
  window->BindComponents(&manager);
  EXPECT_EQ(screen->pressListeners.count, 1);
  screen->pressListeners.CallAll(nullptr);
  window->UnbindComponents();
  EXPECT_EQ(screen->pressListeners.count, 0);
  // A new screen while bound: the listener moves over to it.
  window->BindComponents(&manager);
  screen->SetName("Replaced");
  auto* next = Make<TintPanel>("LegalScreen");
  TEObjectList list;
  for (TERef& ref : roots) list.Add(ref.Get());
  manager.Bind(&list, nullptr);
  window->BindComponents(&manager);
  EXPECT_EQ(window->GetRootComponent(), next);
  EXPECT_EQ(screen->pressListeners.count, 0);
  EXPECT_EQ(next->pressListeners.count, 1);
}

// --- Start-debug window -------------------------------------------------------------

class StartDebugWindow : public FrontEndWindows {
 protected:
  void SetUp() override {
    FrontEndWindows::SetUp();
    auto* root = Make<TintPanel>("StartDebugScreen");
    Make<TintLabel>("VersionLbl", root);
    auto* buttons = Make<TintPanel>("Buttons", root);
    int32_t order = 0;
    for (const char* name : {"DebugMapBtn", "Domain1", "Domain2", "Domain3", "Domain4", "Domain5", "ChooseMapBtn",
                             "ExitBtn"})
      Make<TintButton>(name, buttons)->SetTabOrder(++order);
    {
      testsupport::DebugCapture log;
      window = Bind<TStartDebugWindow>(&bound);
      for (const std::string& line : log.Messages())
        EXPECT_EQ(line.find("Missing interface component"), std::string::npos) << line;
    }
    window->SetOwner(&owner);
    // Domain 1 with two maps, domain 3 named without any.
    held = std::make_unique<TGameplayRS>();
    AddMap(settings().domains[0], "Maps\\First.vmp");
    AddMap(settings().domains[0], "Maps\\Second.vmp");
    AddMap(settings().domains[4], "Maps\\Fifth.vmp");
    settings().domains[0].displayName = TELocalizedString::FromUtf8("Marshes");
    settings().domains[2].displayName = TELocalizedString::FromUtf8("Peaks");
  }
  void TearDown() override {
    held.reset();
    FrontEndWindows::TearDown();
  }
  TGameplayRS& settings() { return *held; }
  static void AddMap(TDomainSettings& domain, const char* path) {
    TERef made;
    TECreateObject<TMapSettings>(made);
    auto* map = made.As<TMapSettings>();
    map->map = path;
    domain.maps.AddItem(map);
  }

  std::unique_ptr<TGameplayRS> held;
  RecordingOwner owner;
  TStartDebugWindow* window = nullptr;
  int32_t bound = 0;
};

TEST_F(StartDebugWindow, ButtonsStartTheDebugMapTheDomainsAndTheScreens) {
  ASSERT_EQ(bound, 0);
  auto* version = static_cast<TintLabel*>(window->GetRootComponent()->FindChild("VersionLbl"));
  EXPECT_EQ(Shown(version->text), u"v");
  EXPECT_EQ(version->GetLeft(), 20);
  EXPECT_EQ(version->GetTop(), 20);
  window->SetupDomains(&settings());
  EXPECT_STREQ(window->GetDebugMapPath().CStr(), "C:\\Maps\\DebugMap.vmp");
  EXPECT_STREQ(window->GetDomainMapPath(0).CStr(), "Maps\\First.vmp");
  EXPECT_EQ(Shown(window->GetDomainButton(0)->text), u"Marshes");
  EXPECT_EQ(Shown(window->GetDomainButton(2)->text), u"Peaks");

  // Shown, the debug map's button has the focus.
  window->Show();
  TintComponent* root = window->GetRootComponent();
  EXPECT_TRUE(static_cast<TintButton*>(root->FindComponent("DebugMapBtn"))->IsFocused());
  for (const char* name : {"DebugMapBtn", "Domain1", "Domain3", "Domain2", "Domain5", "ChooseMapBtn", "ExitBtn"})
    Click(static_cast<TintButton*>(root->FindComponent(name)));
  // The domains without a map start nothing.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start C:\\Maps\\DebugMap.vmp", "start Maps\\First.vmp",
                                                   "start Maps\\Fifth.vmp", "screen ChooseMap", "screen Start"}));
}

// A name the button already shows is not set again: the button is neither
// laid out nor redrawn anew.
TEST_F(StartDebugWindow, AnUnchangedDomainNameIsNotSetAgain) {
  // Before the domains are set up there is no debug map path to start; a
  // window without an owner starts nothing either.
  window->StartDebugMap();
  EXPECT_TRUE(owner.calls.empty());
  window->SetOwner(nullptr);
  window->SetupDomains(&settings());
  window->StartDebugMap();
  window->StartDomain(0);
  window->OpenChooser();
  window->Leave();
  window->SetOwner(&owner);
  window->SetupDomains(&settings());
  TintButton* button = window->GetDomainButton(0);
  button->TintComponent::Relayout();
  button->Invalidate(true, false);
  window->SetupDomains(&settings());
  EXPECT_TRUE(button->IsLayoutValid());
  EXPECT_TRUE(button->IsValid());
  settings().domains[0].displayName = TELocalizedString::FromUtf8("Fens");
  window->SetupDomains(&settings());
  EXPECT_FALSE(button->IsLayoutValid());
  EXPECT_EQ(Shown(button->text), u"Fens");
  // No settings: the debug map only.
  window->SetupDomains(nullptr);
  EXPECT_TRUE(window->GetDomainMapPath(0).IsEmpty());
  window->StartDomain(0);
  window->StartDebugMap();
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start C:\\Maps\\DebugMap.vmp"}));
}

TEST_F(FrontEndWindows, AStartDebugWindowWithoutItsScreenBindsNothing) {
  int32_t result = 0;
  auto* window = Bind<TStartDebugWindow>(&result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(window->GetDomainButton(0), nullptr);
}

// --- Choose-map window ----------------------------------------------------------------

class ChooseMapWindow : public FrontEndWindows {
 protected:
  void SetUp() override {
    FrontEndWindows::SetUp();
    // The page lies deeper than the top level.
    auto* outer = Make<TintPanel>("Frame");
    auto* root = Make<TintPanel>("ChooseMapPage", outer);
    auto* inner = Make<TintPanel>("ChooseMapInnerPanel", root);
    for (int32_t i = 1; i <= 7; ++i) {
      auto* row = Make<TintButton>(("Result" + std::to_string(i) + "Button").c_str(), inner);
      row->SetTabOrder(i);
    }
    for (const char* name : {"ScrollUpButton", "ScrollDownButton", "MapCancelBtn"}) Make<TintButton>(name, root);
    window = Bind<TChooseMapWindow>(&bound);
    window->SetOwner(&owner);
  }
  // The files of the map folder, spelt with a capital as on disk.
  void MakeMaps(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Maps/Map%02d.vmp", i);
      game.MakeFile(name);
    }
  }
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < TChooseMapWindow::kRowCount; ++i) {
      TintButton* row = window->GetRowButton(i);
      if (row->IsVisible() != row->IsEnabled()) ADD_FAILURE() << "row " << i << " half shown";
      if (row->IsVisible()) rows.push_back(row->text.GetText().CStr());
    }
    return rows;
  }
  bool Focused(int32_t row) const { return window->GetRowButton(row)->IsFocused(); }
  bool UpShown() const { return window->GetScrollUpButton()->IsVisible(); }
  bool DownShown() const { return window->GetScrollDownButton()->IsVisible(); }

  testsupport::TempGameFolder game;
  RecordingOwner owner;
  TChooseMapWindow* window = nullptr;
  int32_t bound = 0;
};

// Fifteen maps page as 7, 7 and 1; the scroll buttons show exactly where
// there is a page to go to; the first row is selected on the first page and
// the last shown row on the last.
TEST_F(ChooseMapWindow, FifteenMapsPageSevenSevenAndOne) {
  ASSERT_EQ(bound, 0);
  EXPECT_STREQ(window->GetCancelButton()->text.GetText().CStr(), "-Back-");
  MakeMaps(15);
  game.MakeFile("Maps/Notes.txt");
  game.MakeFolder("Maps/Folder.vmp");
  window->Show();
  ASSERT_EQ(window->GetMapFiles().size(), 15u);
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Map00.vmp", "Map01.vmp", "Map02.vmp", "Map03.vmp", "Map04.vmp",
                                                   "Map05.vmp", "Map06.vmp"}));
  EXPECT_TRUE(Focused(0));
  EXPECT_FALSE(UpShown());
  EXPECT_TRUE(DownShown());

  Click(window->GetScrollDownButton());
  EXPECT_EQ(ShownRows().size(), 7u);
  EXPECT_EQ(ShownRows().front(), "Map07.vmp");
  EXPECT_TRUE(UpShown());
  EXPECT_TRUE(DownShown());
  // Back to the first page from another row: the first row is selected.
  window->GetInnerPanel()->FocusChild(window->GetRowButton(3));
  Click(window->GetScrollUpButton());
  EXPECT_TRUE(Focused(0));
  EXPECT_FALSE(Focused(3));
  Click(window->GetScrollDownButton());

  Click(window->GetScrollDownButton());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Map14.vmp"}));
  EXPECT_TRUE(Focused(0));
  EXPECT_TRUE(UpShown());
  EXPECT_FALSE(DownShown());
  window->ScrollDown();  // no page after the last
  EXPECT_EQ(window->GetOffset(), 14);

  Click(window->GetRowButton(0));
  EXPECT_EQ(owner.calls.back(), "start C:\\maps\\Map14.vmp");
  Click(window->GetScrollUpButton());
  Click(window->GetScrollUpButton());
  EXPECT_EQ(window->GetOffset(), 0);
  EXPECT_TRUE(Focused(0));
  EXPECT_FALSE(UpShown());
  Click(window->GetRowButton(6));
  EXPECT_EQ(owner.calls.back(), "start C:\\maps\\Map06.vmp");

  Click(window->GetCancelButton());
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start C:\\maps\\Map14.vmp", "start C:\\maps\\Map06.vmp",
                                                   "screen StartDebug", "reset input"}));
  window->Hide();
  EXPECT_TRUE(window->GetMapFiles().empty());
}

// The last page's selection goes to its last row; nine maps give 7 and 2.
TEST_F(ChooseMapWindow, TheLastPageSelectsItsLastRow) {
  MakeMaps(9);
  window->Show();
  Click(window->GetScrollDownButton());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Map07.vmp", "Map08.vmp"}));
  EXPECT_TRUE(Focused(1));
  // Exactly seven: one page and no scroll.
  game.MakeFile("Maps/Map09.vmp");
  window->Hide();
  std::remove(game.Host("Maps/Map08.vmp").c_str());
  std::remove(game.Host("Maps/Map09.vmp").c_str());
  std::remove(game.Host("Maps/Map07.vmp").c_str());
  window->Show();
  EXPECT_EQ(ShownRows().size(), 7u);
  EXPECT_FALSE(DownShown());
}

TEST_F(ChooseMapWindow, AnEmptyOrMissingFolderShowsNoRowsAndNoScrollButtons) {
  window->Show();  // no map folder at all
  EXPECT_TRUE(ShownRows().empty());
  EXPECT_FALSE(UpShown());
  EXPECT_FALSE(DownShown());
  window->Hide();
  game.MakeFolder("maps");
  window->Show();
  EXPECT_TRUE(ShownRows().empty());
  EXPECT_FALSE(UpShown());
  EXPECT_FALSE(DownShown());
  window->StartRow(0);
  EXPECT_TRUE(owner.calls.empty());
}

// A host file name may hold what the engine reads as separators or a drive:
// such a name is not listed, so no row can start a file outside the map
// folder.
TEST_F(ChooseMapWindow, ListedNamesStayInsideTheMapFolder) {
  MakeMaps(1);
  game.MakeFile("Escape.vmp");
  game.MakeFile("Maps/..\\Escape.vmp");
  game.MakeFile("Maps/D:Escape.vmp");
  window->Show();
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Map00.vmp"}));
  for (const char* name : {"..", ".", "", "a\\b.vmp", "a/b.vmp", "C:x.vmp"})
    EXPECT_FALSE(TChooseMapWindow::IsPlainMapName(name)) << name;
  EXPECT_TRUE(TChooseMapWindow::IsPlainMapName("a..b.vmp"));
}

// Rows straight under the page (no inner panel): listed and started, with
// no selection to make.
TEST_F(FrontEndWindows, AChooseMapPageWithoutItsInnerPanelStillLists) {
  testsupport::TempGameFolder game;
  game.MakeFile("maps/Only.vmp");
  auto* page = Make<TintPanel>("ChooseMapPage");
  for (int32_t i = 1; i <= 7; ++i) Make<TintButton>(("Result" + std::to_string(i) + "Button").c_str(), page);
  RecordingOwner owner;
  auto* window = Bind<TChooseMapWindow>();
  window->SetOwner(&owner);
  window->Show();
  EXPECT_EQ(window->GetInnerPanel(), nullptr);
  EXPECT_TRUE(window->GetRowButton(0)->IsVisible());
  EXPECT_FALSE(window->GetRowButton(1)->IsVisible());
  Click(window->GetRowButton(0));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start C:\\maps\\Only.vmp"}));
}

TEST_F(FrontEndWindows, AChooseMapWindowWithoutItsPageBindsNothing) {
  int32_t result = 0;
  auto* window = Bind<TChooseMapWindow>(&result);
  EXPECT_EQ(result, E_FAIL);
  window->Show();
  window->ScrollDown();
  window->ScrollUp();
  window->StartRow(0);
  EXPECT_TRUE(window->GetMapFiles().empty());
}

}  // namespace frontenddebugwindowtests
