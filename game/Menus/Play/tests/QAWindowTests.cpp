// The QA cheat window on its panel: the entries each showing builds, the
// rows it fills, scrolling by the buttons and the page keys, focus kept off
// header rows, the highlight of switches that are on, and the commands a
// chosen row queues.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Play/QAWindow.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/QACheats.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Panel.h"

namespace qawindowtests {

// One script cheat adds two entries to the 31 the list has without any, and the cheat itself comes
// last, at index 32.
TEST(QAWindow, ShowingRebuildsTheEntriesAndAChoiceTravelsInACommand) {
  TResourceCheatScriptList cheats;
  TERef cheat;
  TECreateObject<TScriptCheatData>(cheat);
  cheats.Add(cheat.Get());
  TQAWindow window;
  window.cheatScripts = &cheats;
  window.Show();
  EXPECT_TRUE(window.IsShown());
  ASSERT_EQ(33, window.entries.GetCount());
  // Appending to the old list instead would give 66 entries.
  window.Show();
  EXPECT_EQ(33, window.entries.GetCount()) << "each showing builds the list afresh";

  TERef command;
  window.MakeCommand(32, command);
  ASSERT_NE(nullptr, command.As<TQACheatCommand>());
  const TQACheatData& carried = command.As<TQACheatCommand>()->cheatData;
  EXPECT_EQ(24, carried.code);
  EXPECT_EQ(0, carried.value);
  // These are the indices just outside 0 to 32. The reference still holds the command made before,
  // so the check also proves that a bad index clears it.
  for (int32_t index : {-1, 33}) {
    window.MakeCommand(index, command);
    EXPECT_FALSE(command) << index;
  }
}

// Codes of the queued cheats in order. The list outlives a single test, so SetUp clears it.
std::vector<int32_t> g_queued;

class QAMenu : public ::testing::Test {
 protected:
  // The widget classes are registered before any widget is made, and the window binds only after
  // the whole panel is in the manager. Show comes last because it builds the entries and fills the
  // rows.
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    g_queued.clear();
    panel = menustest::MakeWidget<TintPanel>("QAMenu", nullptr, &roots);
    for (const char* name : {"BackBtn", "ScrollUpBtn", "ScrollDownBtn"})
      menustest::MakeWidget<TintButton>(name, panel, &roots);
    // Widget names count from 1 but GetRowButton and GetRowBackground count from 0, so "CheatBtn3"
    // is row 2.
    for (int32_t n = 1; n <= 15; ++n) {
      menustest::MakeWidget<TintImage>(("CheatBtnBackground" + std::to_string(n)).c_str(), panel, &roots);
      menustest::MakeWidget<TintButton>(("CheatBtn" + std::to_string(n)).c_str(), panel, &roots);
    }
    TEObjectList list;
    list.Add(panel);
    manager.Bind(&list, nullptr);
    window = std::make_unique<TQAWindow>();
    window->cheatScripts = &noScripts;
    window->qaState = &state;
    // Stands in for the client's queue and ignores the client pointer. The cast holds only while
    // the window queues nothing but TQACheatCommand objects.
    window->queueCommand = [](TKZClient*, TEObject* command) {
      g_queued.push_back(static_cast<TQACheatCommand*>(command)->cheatData.code);
    };
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->Show();
  }
  // The window goes first because it is bound to these widgets. All widgets are then detached from
  // each other while roots still holds them, and the classes are shut down only after the
  // references are gone.
  void TearDown() override {
    window.reset();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }
  std::string RowText(int32_t row) {
    char buffer[128] = {};
    TELocalizedString text(window->GetRowButton(row)->text);
    text.ToUtf8(buffer, sizeof buffer);
    return buffer;
  }
  // Calls the listeners directly, without asking whether the button is enabled. The name must
  // exist on the panel, since the result is used without a null check.
  void Click(const char* name) {
    auto* button = static_cast<TintButton*>(panel->FindChild(name));
    button->clickListeners.CallAll(button);
  }
  void PadKey(int32_t code) {
    TintPadEvent event;
    event.code = code;
    panel->padButtonDownListeners.CallAll(&event);
  }

  TintManager manager;
  std::vector<TERef> roots;
  TintPanel* panel = nullptr;
  TResourceCheatScriptList noScripts;
  // The window keeps pointers to this state and to noScripts. Both are declared before it, so they
  // are destroyed after it.
  TQAState state;
  std::unique_ptr<TQAWindow> window;
};

TEST_F(QAMenu, ButtonsStopAtTheLastFifteenAndPageKeysGoToTheLastEntry) {
  ASSERT_EQ(window->entries.GetCount(), 31);
  EXPECT_EQ(RowText(0), "-- Debug --");
  // 31 entries on 15 rows give a last top row of 31 - 15 = 16; the other 24 clicks must change
  // nothing.
  for (int32_t i = 0; i < 40; ++i) Click("ScrollDownBtn");
  EXPECT_EQ(window->GetTopRow(), 16);
  EXPECT_EQ(RowText(14), "Generate Localization Report") << "without script cheats the list ends so";
  Click("ScrollUpBtn");
  EXPECT_EQ(window->GetTopRow(), 15);
  // Unlike the buttons, the page keys may pass 16: from 15 a page of fifteen leads to 30, the
  // index of the last entry.
  PadKey(TQAWindow::kPageDown);
  EXPECT_EQ(window->GetTopRow(), 30);
  PadKey(TQAWindow::kPageDown);
  EXPECT_EQ(window->GetTopRow(), 30) << "no page past the last entry";
  EXPECT_EQ(RowText(0), "Generate Localization Report");
  // Only row 0 still has an entry. The rest are hidden and tagged -1, so they no longer refer to
  // entries shown earlier.
  for (int32_t row = 1; row < 15; ++row) {
    EXPECT_FALSE(window->GetRowButton(row)->IsVisible()) << row;
    EXPECT_EQ(window->GetRowButton(row)->GetTag(), -1) << row;
  }
  // Two pages lead from 30 back to 0, and the third press must stay there.
  PadKey(TQAWindow::kPageUp);
  PadKey(TQAWindow::kPageUp);
  PadKey(TQAWindow::kPageUp);
  EXPECT_EQ(window->GetTopRow(), 0);
}

TEST_F(QAMenu, HeaderRowsAreNeverChosenNorFocused) {
  TintButton* header = window->GetRowButton(0);
  EXPECT_FALSE(header->IsEnabled());
  EXPECT_EQ(header->GetTabOrder(), 0);
  EXPECT_EQ(window->GetRowButton(1)->GetTabOrder(), 11);
  // The listener runs although the button is disabled, so the window itself has to refuse the
  // header.
  Click("CheatBtn1");
  EXPECT_TRUE(g_queued.empty());
  // Row 2 holds the focus; five down it shows "-- Stats --" and the focus
  // moves to the first cheat below.
  window->GetRowButton(1)->SetFocused(true);
  // Row 1 moves from entry 1 to entry 6, a header, so the focus passes to row 2 with entry 7.
  for (int32_t i = 0; i < 5; ++i) Click("ScrollDownBtn");
  EXPECT_EQ(RowText(1), "-- Stats --");
  EXPECT_FALSE(window->GetRowButton(1)->IsFocused());
  EXPECT_TRUE(window->GetRowButton(2)->IsFocused());
}

// The menu opens over the play: its panel draws in the frames with the
// scene. The focus runs from the scroll-up button through the rows to the
// scroll-down button and around.
TEST_F(QAMenu, ThePanelDrawsWithTheSceneAndTheFocusRunsThroughTheScrollButtons) {
  EXPECT_EQ(panel->withScene, 1);
  auto* up = static_cast<TintButton*>(panel->FindChild("ScrollUpBtn"));
  auto* down = static_cast<TintButton*>(panel->FindChild("ScrollDownBtn"));
  // Row 0 is a header at this scroll position, which makes row 1 the first that can hold the
  // focus.
  panel->FocusChild(window->GetRowButton(1));
  panel->FocusPrevious(false);
  EXPECT_TRUE(up->IsFocused()) << "before the first choosable row";
  panel->FocusChild(down);
  panel->FocusNext(false);
  EXPECT_TRUE(up->IsFocused()) << "after the scroll-down button, around to the top";
}

TEST_F(QAMenu, ShowFpsHighlightsOnceTheStateReportsIt) {
  ASSERT_EQ(RowText(2), "Show FPS");
  Click("CheatBtn3");
  EXPECT_EQ(g_queued, std::vector<int32_t>{23});
  EXPECT_TRUE(state.IsOn(23)) << "a display switch toggles locally";
  EXPECT_FALSE(window->GetRowBackground(2)->IsVisible()) << "not before the state reports";
  // The background is refreshed here, not in the click, and the update leaves the changed flag
  // down.
  window->Update(0, 0);
  EXPECT_TRUE(window->GetRowBackground(2)->IsVisible());
  EXPECT_FALSE(state.changed);
  // A cheat of the simulation is queued without a local switch.
  Click("CheatBtn8");
  // The list keeps the earlier click, so 23 stands before the new code 1.
  EXPECT_EQ(g_queued, (std::vector<int32_t>{23, 1}));
  EXPECT_FALSE(state.IsOn(1));
  Click("BackBtn");
  EXPECT_FALSE(window->IsShown());
}

}  // namespace qawindowtests
