// The quest message pop-up's queue, timing, icons and fade, and the one-memo
// panels' binding and height fit, on interface trees with a real font.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/Menus/Core/WindowManager.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "game/Menus/Play/ChatWindows.h"
#include "game/Menus/Play/MessageWindows.h"
#include "game/Menus/Play/QAWindow.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Panel.h"

namespace messagewindowtests {

// In the microseconds that Update takes as elapsed time. It must stay equal to the
// SetPopupSeconds(2.0f) of SetUp, since the tests count on Step(kPopup) ending a display exactly.
constexpr int64_t kPopup = 2000000;  // 2 s

// The buffer starts zeroed and the text goes through a copy, so the caller's text is left alone. A
// text has to fit in 512 bytes, which the short ones here do.
std::string Utf8(const TELocalizedString& text) {
  char buffer[512] = {};
  TELocalizedString copy(text);
  copy.ToUtf8(buffer, sizeof buffer);
  return buffer;
}

// The tree must be complete before BindTrees, and the window is bound only after that, because
// BindComponents looks its panel, memo and icons up by name.
class QuestMessages : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    auto* panel = Make<TintPanel>("QuestMsgPnl");
    MakeMemo("DescMemo", panel, 10);
    for (const char* icon : {"Icon1", "Icon2", "Icon3", "Icon4", "Icon5", "Icon6"}) Make<TintImage>(icon, panel);
    BindTrees();
    window = std::make_unique<TQuestMessageWindow>();
    // 0 is also the answer when no panel is there, so this check alone does not prove that the
    // components were found.
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->SetPopupSeconds(2.0f);
    // The owner is whatever was passed first to AddQuestEvent or AddMessage. This callback counts
    // through it as an int32_t, so a test may only pass the address of such a counter, as all do
    // with &closes.
    window->SetCloseRequest([](void* owner) { ++*static_cast<int32_t*>(owner); });
  }
  void Unbind() override { window.reset(); }
  // The three descriptions differ in their ending, so the shown text tells which one an event
  // picked: "A" for event 1, "A done" for event 2, "A evil" for event 4. The vector holds
  // pointers, so the returned reference stays valid when further quests are added.
  TAbstractQuestSettings& Quest(const char* description, int32_t type = 0, bool redemption = false) {
    auto& quest = quests.emplace_back(std::make_unique<TQuestSettings>());
    quest->description = TELocalizedString::FromUtf8(description);
    quest->descriptionDone = TELocalizedString::FromUtf8((std::string(description) + " done").c_str());
    quest->descriptionDoneEvil = TELocalizedString::FromUtf8((std::string(description) + " evil").c_str());
    quest->type = type;
    quest->redemption = redemption;
    return *quest;
  }
  std::string Shown() { return Utf8(window->GetShownText()); }
  // The time of day stays 0: the pop-up's own timing is driven by the elapsed time alone. This
  // does not move the panel's fade on; Frame does that.
  void Step(int64_t elapsed) { window->Update(0, elapsed); }
  TintControl* Panel() { return static_cast<TintControl*>(window->GetRootComponent()); }

  std::unique_ptr<TQuestMessageWindow> window;
  std::vector<std::unique_ptr<TQuestSettings>> quests;
  int32_t closes = 0;
};

// All three events arrive before any Update. The first is shown at once and is no longer counted
// as queued, hence 2 waiting and not 3.
TEST_F(QuestMessages, EventsOfOneFrameShowOldestFirstEachForTheFullTime) {
  window->AddQuestEvent(&closes, 1, Quest("A"));
  window->AddQuestEvent(&closes, 2, Quest("B"));
  window->AddQuestEvent(&closes, 4, Quest("C"));
  EXPECT_EQ(Shown(), "A");
  EXPECT_EQ(window->GetQueuedCount(), 2);
  for (const char* next : {"B done", "C evil"}) {
    // One microsecond short of the full time the text must still stand; the single microsecond
    // after it brings the next one.
    Step(kPopup - 1);
    EXPECT_NE(Shown(), next);
    Step(1);
    EXPECT_EQ(Shown(), next);
    // The next text starts with its whole time, with nothing deducted for the one before it.
    EXPECT_EQ(window->GetDisplayTimeLeft(), kPopup);
  }
  // The empty queue fades out for a second, then asks to close.
  Step(kPopup);
  EXPECT_TRUE(window->IsClosing());
  EXPECT_TRUE(Panel()->IsFadingOut());
  // The owner hears of the close only once the fade is over, not when it begins.
  EXPECT_EQ(closes, 0);
  Step(TQuestMessageWindow::kFadeTime);
  EXPECT_EQ(closes, 1);
}

// A plain message does not overtake quests already waiting: it ends the current display and waits
// behind them. Only one plain message can wait, so a newer one takes the place of the older.
TEST_F(QuestMessages, APlainMessageCutsShortAndWaitsBehindQueuedQuests) {
  // Empty queue: at once.
  window->AddMessage(&closes, TELocalizedString::FromUtf8("plain 1"));
  EXPECT_EQ(Shown(), "plain 1");
  EXPECT_EQ(window->GetShownKind(), TQuestMessageWindow::kPlainMessage);
  window->AddQuestEvent(&closes, 1, Quest("Q1"));
  window->AddQuestEvent(&closes, 1, Quest("Q2"));
  window->AddMessage(&closes, TELocalizedString::FromUtf8("plain 2"));
  window->AddMessage(&closes, TELocalizedString::FromUtf8("plain 3"));
  // Each plain message cut the display short: Q1 then Q2 came up at once,
  // and "plain 2" was dropped for "plain 3".
  EXPECT_EQ(Shown(), "Q2");
  // The one still queued is "plain 3"; a waiting plain message counts as queued like a quest does.
  EXPECT_EQ(window->GetQueuedCount(), 1);
  Step(kPopup);
  EXPECT_EQ(Shown(), "plain 3");
  EXPECT_EQ(window->GetQueuedCount(), 0);
}

TEST_F(QuestMessages, AMessageDuringTheFadeRestoresFullOpacityAndTime) {
  window->AddQuestEvent(&closes, 1, Quest("A"));
  Step(kPopup);
  ASSERT_TRUE(window->IsClosing());
  // Half of the one-second fade: the panel is partly transparent when the next message arrives,
  // which is the state the checks below must see undone.
  Frame(500000);
  EXPECT_LT(Panel()->GetAlpha(), 1.0f);
  window->AddQuestEvent(&closes, 1, Quest("B"));
  EXPECT_EQ(Shown(), "B");
  EXPECT_FALSE(window->IsClosing());
  EXPECT_FALSE(Panel()->IsFadingOut());
  EXPECT_EQ(Panel()->GetAlpha(), 1.0f);
  EXPECT_EQ(window->GetDisplayTimeLeft(), kPopup);
  // Had the earlier close stayed pending, this second would have completed it. "B" is now halfway
  // through its two seconds, so no close may be requested.
  Step(TQuestMessageWindow::kFadeTime);
  EXPECT_EQ(closes, 0);
}

// Event, quest type and redemption together choose the kind. Event 4 gives kind 4 even with type 1
// and redemption set, while redemption turns event 2 from kind 3 into kind 6 and leaves event 0 at
// kind 1.
TEST_F(QuestMessages, KindsAndIcons) {
  struct Case {
    int32_t event, type;
    bool redemption;
    int32_t kind;
  } cases[] = {{1, 0, false, 1}, {1, 3, false, 2}, {2, 0, false, 3}, {4, 1, true, 4},
               {2, 2, false, 5}, {2, 0, true, 6},  {0, 0, true, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TQuestMessageWindow::QuestEventKind(c.event, Quest("x", c.type, c.redemption)), c.kind) << c.event;
  }
  // These kinds have no icon, which is answered with 0; the icons themselves are numbered from 1.
  for (int32_t kind = 7; kind <= 10; ++kind) EXPECT_EQ(TQuestMessageWindow::IconForKind(kind), 0) << kind;
  window->AddQuestEvent(&closes, 2, Quest("x", 0, true));
  // Event 2 with redemption is kind 6, so the sixth icon shows alone.
  for (int32_t icon = 1; icon <= 6; ++icon) EXPECT_EQ(window->GetIcon(icon)->IsVisible(), icon == 6) << icon;
  // With nothing queued the plain message comes up at once, and the icon of the quest before it
  // must go: a plain message uses the first icon.
  window->AddMessage(&closes, TELocalizedString::FromUtf8("plain"));
  for (int32_t icon = 1; icon <= 6; ++icon) EXPECT_EQ(window->GetIcon(icon)->IsVisible(), icon == 1) << icon;
}

TEST_F(QuestMessages, NothingRunsWithoutAClientOrAPanel) {
  // No message has come yet, so there is no owner to ask. Time passing in this state must not
  // start a close.
  Step(kPopup);
  EXPECT_FALSE(window->IsClosing());
  // Binding to nothing is no error, and the message text is kept in the window even with no memo
  // to show it.
  TQuestMessageWindow bare;
  EXPECT_EQ(bare.BindComponents(nullptr), 0);
  bare.SetPopupSeconds(1.0f);
  bare.AddMessage(&closes, TELocalizedString::FromUtf8("m"));
  EXPECT_EQ(Utf8(bare.GetShownText()), "m");
}

// --- The one-memo panels --------------------------------------------------------------------

class MemoPanels : public menustest::FontWindowTest {
 protected:
  void Unbind() override {
    tutorial.reset();
    second.reset();
  }
  std::unique_ptr<TTutMessageWindow> tutorial;
  std::unique_ptr<TTutMessageWindow> second;
};

TEST_F(MemoPanels, TheHeightFollowsTheWrappedLines) {
  auto* panel = Make<TintPanel>("TutMsgPnl");
  auto* frame = Make<TintPanel>("Frame", panel);
  TintMemo* memo = MakeMemo("TutMsgMemo", frame, 12);
  BindTrees();
  tutorial = std::make_unique<TTutMessageWindow>();
  ASSERT_EQ(tutorial->BindComponents(&manager), 0);
  // The memo sits inside "Frame", so a search among the panel's direct children would miss it.
  ASSERT_EQ(tutorial->GetMemo(), memo) << "found below the panel's children";
  tutorial->SetText(TELocalizedString());
  // The 12 given to MakeMemo counts above and below the text. The panel's height is then 24 plus
  // the rows, and just 24 for an empty text.
  const int32_t margins = 2 * 12;
  EXPECT_EQ(panel->GetHeight(), margins);
  tutorial->SetText(TELocalizedString::FromUtf8("word"));
  const int32_t oneLine = panel->GetHeight() - margins;
  ASSERT_GT(oneLine, 0);
  // A text too wide for one line wraps into two.
  tutorial->SetText(TELocalizedString::FromUtf8("wwwwwwwww mmmmmmmmm"));
  // The wrap depends on the memo's width and the font, so the row count is checked before the
  // height is compared with two lines.
  ASSERT_EQ(memo->GetRowCount(), 2);
  EXPECT_EQ(panel->GetHeight() - margins, 2 * oneLine);
}

// A memo lays its text out into rows only once its font is there, which a
// panel never drawn yet lacks when its first text comes: while shown, the
// height follows the rows.
TEST_F(MemoPanels, TheHeightFollowsTheRowsOnceTheMemosFontIsThere) {
  auto* panel = Make<TintPanel>("TutMsgPnl");
  TintMemo* memo = MakeMemo("TutMsgMemo", panel, 12);
  TEObjectList list;
  list.Add(panel);
  // The list is bound by hand, and the panel is still hidden during the frame that follows, so the
  // memo gets no font from it.
  manager.Bind(&list, &names);  // bound hidden: never drawn
  Frame();
  tutorial = std::make_unique<TTutMessageWindow>();
  ASSERT_EQ(tutorial->BindComponents(&manager), 0);
  const int32_t margins = 2 * 12;
  tutorial->SetText(TELocalizedString::FromUtf8("word"));
  tutorial->Show();
  ASSERT_EQ(memo->GetRowCount(), 0) << "no font yet";
  EXPECT_EQ(panel->GetHeight(), margins);
  Frame();
  ASSERT_EQ(memo->GetRowCount(), 1);
  // The frame gave the memo its row; the window fits the panel to it in its own Update.
  tutorial->Update(now, 33000);
  EXPECT_EQ(panel->GetHeight(), margins + memo->GetRowHeight());
}

// The interface pack's trees can arrive after the window manager bound its
// windows: the play's message, chat and QA windows look for their panels
// again when they are next used.
TEST_F(MemoPanels, PlayWindowsFindPanelsThatArriveAfterTheBinding) {
  TERef windowsRef;
  CreateWindowManager(windowsRef);
  auto* windows = windowsRef.As<TWindowManager>();
  tutorial = std::make_unique<TTutMessageWindow>();  // through its text
  second = std::make_unique<TTutMessageWindow>();    // through its showing
  auto chatInput = std::make_unique<TGameChatInputWindow>();
  auto chatOutput = std::make_unique<TGameChatOutputWindow>();
  auto qa = std::make_unique<TQAWindow>();
  TWindow* all[] = {tutorial.get(), second.get(), chatInput.get(), chatOutput.get(), qa.get()};
  for (TWindow* window : all) window->AttachToManager(windows);
  // No tree holds the panels yet. All five windows must take this without failing and stay without
  // a root component.
  windows->BindAll(&manager, nullptr);
  for (TWindow* window : all) EXPECT_EQ(window->GetRootComponent(), nullptr);

  auto* tutorialPanel = Make<TintPanel>("TutMsgPnl");
  TintMemo* tutorialMemo = MakeMemo("TutMsgMemo", tutorialPanel, 0);
  auto* inputPanel = Make<TintPanel>("TextChatInputPanel");
  Make<TintEdit>("InputEdit", inputPanel);
  auto* outputPanel = Make<TintPanel>("TextChatOutputPanel");
  MakeMemo("MessageMemo", outputPanel, 0);
  auto* qaPanel = Make<TintPanel>("QAMenu");
  BindTrees();

  tutorial->SetText(TELocalizedString::FromUtf8("word"));
  EXPECT_EQ(tutorial->GetRootComponent(), tutorialPanel);
  EXPECT_EQ(tutorial->GetMemo(), tutorialMemo);
  second->Show();
  // Both tutorial windows look for the same name, so they end up on the same panel.
  EXPECT_EQ(second->GetRootComponent(), tutorialPanel);
  chatInput->Show();
  EXPECT_EQ(chatInput->GetRootComponent(), inputPanel);
  // This window is never shown directly: enabled and given a line, it finds its panel and comes up
  // by Update.
  chatOutput->SetEnabled(true);
  const uint8_t record[20] = {'b', 'o', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0};
  chatOutput->AddLine(record, 20);
  chatOutput->Update(0, 1);
  EXPECT_EQ(chatOutput->GetRootComponent(), outputPanel);
  EXPECT_TRUE(chatOutput->IsShown());
  TResourceCheatScriptList noScripts;
  qa->cheatScripts = &noScripts;
  qa->Show();
  EXPECT_EQ(qa->GetRootComponent(), qaPanel);
  windowsRef.ReleaseRef();
}

TEST_F(MemoPanels, BindingByNameAndPlayer) {
  auto* first = Make<TintPanel>("TutMsgPnl");
  MakeMemo("TutMsgMemo", first, 0);
  auto* p2 = Make<TintPanel>("P2TutMsgPnl");
  MakeMemo("TutMsgMemo", p2, 0);
  // The window looks the panel up by exactly this spelling, so the name has to stay as it is.
  auto* transition = Make<TintPanel>("TranstionMsgPnl");
  TintMemo* desc = MakeMemo("DescMemo", transition, 0);
  auto* info = Make<TintPanel>("MinionInfoPnl");
  TintMemo* infoMemo = MakeMemo("InfoMemo", info, 4);
  BindTrees();
  second = std::make_unique<TTutMessageWindow>();
  // The index counts from 0 and must be set before binding, as it decides which panel is looked
  // for: 1 leads to the "P2" one, although both panels hold a memo of the same name.
  second->SetPlayerIndex(1);
  ASSERT_EQ(second->BindComponents(&manager), 0);
  EXPECT_EQ(second->GetRootComponent(), p2);
  TTransitionMessageWindow transitionWindow;
  EXPECT_EQ(transitionWindow.BindComponents(&manager), 0);
  EXPECT_EQ(transitionWindow.GetMemo(), desc);
  TMinionInfoWindow infoWindow;
  EXPECT_EQ(infoWindow.BindComponents(&manager), 0);
  EXPECT_EQ(infoWindow.GetMemo(), infoMemo);
  infoWindow.SetLine(TELocalizedString::FromUtf8("Brown 3 Scout (2)"));
  infoWindow.Show();
  EXPECT_GT(info->GetHeight(), 2 * 4);
  // These two windows are locals that Unbind does not reach, so they let go of the trees here.
  transitionWindow.UnbindComponents();
  infoWindow.UnbindComponents();
  // Without a panel nothing is bound and nothing breaks.
  TMinionInfoWindow missing;
  // A manager without trees: binding still answers 0, and setting a line and showing must cope
  // with the missing memo.
  TintManager empty;
  EXPECT_EQ(missing.BindComponents(&empty), 0);
  missing.SetLine(TELocalizedString::FromUtf8("x"));
  missing.Show();
  EXPECT_EQ(missing.GetMemo(), nullptr);
}

}  // namespace messagewindowtests
