// The console, announcement, console-actions and timer windows on interface
// trees with a real font: the console's guarded command path, the
// announcement's countdown and half-split, the action slots and layouts, and
// the clock's text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Text/EDictionary.h"
#include "game/Menus/Play/CommandWindows.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "game/Player/PlayerControl.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetworkThread.h"
#include "testsupport/DebugCapture.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace commandwindowtests {

// Tests four windows, each with a fixture that makes the named widgets, calls BindTrees, then
// binds the window and frees it again in Unbind. The console tests type lines and watch which
// reach g_sent through a replaced client service. The other tests pass elapsed time, flags or
// modes straight to the window and read back visibility, position or text. Services, console
// switches and dictionary overrides are global, so whoever changes them puts them back. LabelText
// turns a label's text into UTF-8 for comparing; a null label gives an empty string.
std::string LabelText(TintLabel* label) {
  char text[64] = {};
  if (label) label->text.ToUtf8(text, sizeof text);
  return text;
}

// ---------------------------------------------------------------------------

std::vector<std::string> g_sent;

class Console : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    auto* panel = Make<TintPanel>("CmdPnl");
    // Zero here lets the test see that binding sets the memo's limit to kDefaultMaxEntries.
    MakeMemo("CmdMemo", panel, 10)->maxEntries = 0;
    edit = Make<TintEdit>("CmdEdit", panel);
    BindTrees();
    window = std::make_unique<TCommandWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    // Only the address counts: the service replaced below ignores its client argument. A test that
    // reaches a service which reads the client needs a real one.
    window->SetClient(reinterpret_cast<TKZClient*>(&clientStandIn));
    TWindowClientServices services = GetWindowClientServices();
    saved = services;
    // Only this entry of the copied services changes; the others keep working as before, and the
    // untouched copy in saved goes back in Unbind.
    services.sendConsoleText = [](TKZClient*, const char* text) { g_sent.emplace_back(text); };
    SetWindowClientServices(services);
    g_sent.clear();
  }
  void Unbind() override {
    SetWindowClientServices(saved);
    // Both switches outlive the fixture, so they are turned off here, or a later test would start
    // with cheats or a network match on.
    SetConsoleScriptsAllowed(false);
    SetNetworkGameFlags(false, false);
    window.reset();
  }
  void Type(const char16_t* line) {
    // Replaces the whole text and runs the Enter handlers, the path of a typed line without
    // needing the focus.
    edit->SetText(line);
    edit->enterListeners.CallAll(edit);
  }

  int32_t clientStandIn = 0;
  TintEdit* edit = nullptr;
  std::unique_ptr<TCommandWindow> window;
  TWindowClientServices saved;
};

// A typed line runs only with "QACheats" on and outside network matches;
// refused, it leaves one log line and no command. The edit empties always.
TEST_F(Console, TypedLinesNeedCheatsAndNoNetworkMatch) {
  EXPECT_EQ(window->GetMemo()->maxEntries, TCommandWindow::kDefaultMaxEntries);
  struct Case {
    bool cheats;
    bool network;
    bool sent;
  };
  // A network match refuses the line even with cheats on. The accepted case has to stay last: the
  // window's lines are not cleared between passes, so a refused pass after it would still find its
  // line, and the check behind the loop expects g_sent to hold it.
  for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    SetConsoleScriptsAllowed(c.cheats);
    SetNetworkGameFlags(c.network, false);
    g_sent.clear();
    // A new capture for each pass, so that the count covers the log lines of one typed line only.
    testsupport::DebugCapture capture;
    Type(u"GiveGold(100)");
    EXPECT_EQ(g_sent.size(), c.sent ? 1u : 0u) << c.cheats << c.network;
    EXPECT_EQ(capture.Messages().size(), c.sent ? 0u : 1u) << c.cheats << c.network;
    EXPECT_EQ(window->GetLines().empty(), !c.sent);
    EXPECT_TRUE(edit->GetText().IsEmpty());
  }
  EXPECT_EQ(g_sent, std::vector<std::string>{"GiveGold(100)"});
  Type(u"");
  EXPECT_EQ(g_sent.size(), 1u) << "an empty line sends nothing";
  // The rows are counted after a fresh layout; the one row is the accepted line, as neither the
  // refused lines nor the empty one left any.
  window->GetMemo()->Relayout();
  EXPECT_EQ(window->GetMemo()->GetRowCount(), 1);
}

// ---------------------------------------------------------------------------

class Announcement : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    auto* panel = Make<TintPanel>("AnnouncePnl", nullptr, 800, 100);
    // Narrow enough for one word a line.
    MakeMemo("AnnounceMemo", panel, 10, 130);
    BindTrees();
    window = std::make_unique<TAnnounceWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->SetOwner(&owner);
    // Any announcement but -1 counts as current, and while one is, a window without a display time
    // stays up.
    owner.currentAnnouncement = 5;
  }
  void Unbind() override { window.reset(); }
  // The owner's part: the text, shown, fitted.
  void Announce(const char* key, float seconds) {
    window->SetAnnouncement(key, seconds);
    window->Show();
    // The text has to be wrapped into rows before FitLines can size the window to them, so the
    // layout comes first.
    window->GetRootComponent()->Relayout();
    window->FitLines();
  }

  TAnnounceOwnerState owner;
  std::unique_ptr<TAnnounceWindow> window;
};

TEST_F(Announcement, CountdownIsTheDisplayTimePlusASecond) {
  Announce("A", 2.5f);
  // 2.5 s of display plus 1 s gives 3500000 microseconds. The window is still up one microsecond
  // before the end and hides when the countdown reaches zero.
  EXPECT_EQ(window->GetCountdown(), 3500000);
  window->Update(0, 3500000 - 1);
  EXPECT_TRUE(window->IsShown());
  window->Update(0, 1);
  EXPECT_FALSE(window->IsShown());
  Announce("B", 0.0f);
  // A display time of zero gets no extra second, so the countdown stays at zero and the window's
  // end depends on the owner.
  EXPECT_EQ(window->GetCountdown(), 0);
  window->Update(0, 10000000);
  EXPECT_TRUE(window->IsShown()) << "no countdown while an announcement is current";
  owner.currentAnnouncement = -1;
  // The first update that finds no current announcement starts the linger time in full; its own
  // elapsed microsecond is not taken off.
  window->Update(0, 1);
  EXPECT_EQ(window->GetCountdown(), TAnnounceWindow::kLinger);
}

// Five lines: two first, all five once half the display time has passed.
TEST_F(Announcement, LongTextShowsItsFirstHalfForHalfTheTime) {
  // Five words make five rows, because the memo is only wide enough for one word each. The
  // dictionary is shared, so the override is removed at the end.
  TEDictionaryManager::GetInstance()->SetOverride("ANNOUNCE@FIVE", u"alpha bravo charlie delta echo");
  Announce("ANNOUNCE@FIVE", 4.0f);
  const int32_t lines = window->GetMemo()->GetRowCount();
  ASSERT_EQ(lines, 5);
  const int32_t row = window->GetMemo()->GetRowHeight();
  // The window is two rows high at this point, so what remains is the fixed margin, used again in
  // the height check at the end.
  const int32_t margins = window->GetRootComponent()->GetHeight() - 2 * row;
  EXPECT_TRUE(window->IsSplit());
  // Half of five, rounded down.
  EXPECT_EQ(window->GetSplitLines(), 2);
  EXPECT_EQ(window->GetTotalDisplayTime(), 4000000);
  // Half of the 4000000 display time. At exactly half the first part still shows; the next
  // microsecond switches over. The memo then starts at row 2 and the window is three rows high,
  // for rows 2 to 4.
  window->Update(0, 2000000);
  EXPECT_TRUE(window->IsSplit());
  window->Update(0, 1);
  EXPECT_FALSE(window->IsSplit());
  EXPECT_EQ(window->GetMemo()->GetTopRow(), 2);
  EXPECT_EQ(window->GetRootComponent()->GetHeight(), 3 * row + margins);
  TEDictionaryManager::GetInstance()->RemoveOverride("ANNOUNCE@FIVE");
}

TEST_F(Announcement, ExpansionMovesTheStrip) {
  auto* root = static_cast<TintControl*>(window->GetRootComponent());
  window->SetExpanded(true);
  EXPECT_FLOAT_EQ(root->alLeftPct, 58.0f);
  window->SetExpanded(false);
  EXPECT_FLOAT_EQ(root->alLeftPct, 25.7f);
}

// ---------------------------------------------------------------------------

class ConsoleActions : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    auto* panel = Make<TintPanel>("ConsoleActionsPnl");
    // Four directions with four variants make sixteen images, such as "ActionSlotTopBMounted"; the
    // empty suffix is the plain variant.
    for (const char* direction : {"Top", "Bottom", "Right", "Left"})
      for (const char* variant : {"", "B", "BMounted", "BNonMounted"})
        Make<TintImage>((std::string("ActionSlot") + direction + variant).c_str(), panel);
    for (const char* extra : {"NextSlotUpLeft", "NextSlotDown1", "NextSlotRight", "MinionSubCounter2r", "CounterPnl"})
      Make<TintImage>(extra, panel);
    Make<TintLabel>("CounterLbl", panel);
    BindTrees();
    window = std::make_unique<TConsoleActionsWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  void Unbind() override { window.reset(); }
  bool Shown(int32_t direction, int32_t variant) { return window->GetSlot(direction, variant)->IsVisible(); }

  // The window reads this array through the pointer it was given, so a changed entry counts at the
  // next call without setting the source again. The order is not that of ShowAction's numbers:
  // there 4 is the bottom, which is entry 2 here, and 2 is the right, entry 1.
  uint8_t available[4] = {1, 1, 0, 1};  // top, right, bottom, left
  uint8_t showFlag = 1;
  std::unique_ptr<TConsoleActionsWindow> window;
};

TEST_F(ConsoleActions, ShowActionPicksTheSlotOfTheModeAndKeepsTheOthersB) {
  using W = TConsoleActionsWindow;
  // The images start out visible, so a plain image that still shows means the call changed
  // nothing.
  window->ShowAction(4, 1);
  EXPECT_TRUE(Shown(W::kBottom, W::kPlain)) << "no source: nothing happens";
  window->SetActionSource(available, &showFlag);
  // While entry 2 is zero, asking for the bottom does not take its B image away. Once it is 1, the
  // same call swaps that image for the plain and the mounted one.
  window->ShowAction(4, 1);  // bottom not available
  EXPECT_TRUE(Shown(W::kBottom, W::kB));
  available[2] = 1;
  window->ShowAction(4, 1);
  EXPECT_TRUE(Shown(W::kBottom, W::kPlain));
  EXPECT_TRUE(Shown(W::kBottom, W::kBMounted));
  EXPECT_FALSE(Shown(W::kBottom, W::kB));
  EXPECT_FALSE(Shown(W::kBottom, W::kBNonMounted));
  // The directions not asked for show B alone. The left one does so only while its entry is set,
  // as the step below shows by clearing it.
  for (int32_t d : {W::kTop, W::kRight, W::kLeft}) {
    EXPECT_TRUE(Shown(d, W::kB)) << d;
    EXPECT_FALSE(Shown(d, W::kPlain)) << d;
  }
  available[3] = 0;
  // The second argument picks the variant: 1 gave BMounted above, 2 gives BNonMounted.
  window->ShowAction(2, 2);
  EXPECT_TRUE(Shown(W::kRight, W::kBNonMounted));
  EXPECT_FALSE(Shown(W::kLeft, W::kB));
  // Ends the single choice: the right direction goes back from its plain image to B, and the
  // window itself is shown.
  window->ShowActions();
  EXPECT_TRUE(window->IsShown());
  EXPECT_FALSE(Shown(W::kRight, W::kPlain));
  EXPECT_TRUE(Shown(W::kRight, W::kB));
}

TEST_F(ConsoleActions, LayoutFollowsTheSplitScreenPlayer) {
  struct Case {
    int32_t mode, index;
    float bottom, right;
  };
  auto* root = static_cast<TintControl*>(window->GetRootComponent());
  // In mode 1 player 0 keeps clear of the right half, in mode 2 of the lower half; the other cases
  // get the full-screen values 0 and 8. One window runs through all cases, so each change must
  // also undo the one before: the right edge has to return from 50 to 8 after the second case.
  for (const Case& c : {Case{1, 1, 0, 8}, Case{1, 0, 0, 50}, Case{2, 1, 0, 8}, Case{2, 0, 50, 8}, Case{0, 0, 0, 8}}) {
    window->SetSplitScreenMode(c.mode);
    window->SetPlayerIndex(c.index);
    EXPECT_FLOAT_EQ(root->alBottomPct, c.bottom) << c.mode << c.index;
    EXPECT_FLOAT_EQ(root->alRightPct, c.right) << c.mode << c.index;
  }
}

// ---------------------------------------------------------------------------

class Timer : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    Make<TintLabel>("Label6", Make<TintPanel>("MainTimerPanel"));
    BindTrees();
    window = std::make_unique<TInGameTimerWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  void Unbind() override { window.reset(); }
  std::unique_ptr<TInGameTimerWindow> window;
};

TEST_F(Timer, SecondsReadAsMinutesOrHours) {
  const struct {
    int32_t seconds;
    // 3725 is 3600 + 2 * 60 + 5, so "1:02:05". Minutes are padded to two digits only behind an
    // hour, seconds at all times, and a negative time gives an empty text.
    const char* text;
  } cases[] = {{59, "0:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {600, "10:00"}, {-1, ""}};
  for (const auto& c : cases) {
    window->SetSeconds(c.seconds);
    EXPECT_EQ(LabelText(window->GetLabel()), c.text) << c.seconds;
  }
  // The loop ended on -1, so this 59 is a real change of text. The label is then laid out and must
  // be valid before the same value is set again, because a second write of the text would make the
  // layout invalid.
  window->SetSeconds(59);
  window->GetLabel()->Relayout();
  window->GetLabel()->Invalidate(true, false);
  ASSERT_TRUE(window->GetLabel()->IsLayoutValid());
  window->SetSeconds(59);
  EXPECT_TRUE(window->GetLabel()->IsLayoutValid()) << "the same text is not set again";
}

TEST_F(Timer, SplitModeTwoMovesTheClockDown) {
  auto* root = static_cast<TintControl*>(window->GetRootComponent());
  // Mode 2 puts the clock just above the middle of the screen, 47 percent down; changing to mode 1
  // afterwards shows that it returns to the top.
  window->SetSplitScreenMode(2);
  EXPECT_FLOAT_EQ(root->alTopPct, 47.0f);
  window->SetSplitScreenMode(1);
  EXPECT_FLOAT_EQ(root->alTopPct, 9.0f);
}

}  // namespace commandwindowtests
