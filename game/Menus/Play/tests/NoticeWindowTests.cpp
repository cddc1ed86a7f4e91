// The timed message, the saving notice, the match score line and the
// end-game result, on interface trees with a real font.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Text/EDictionary.h"
#include "game/Menus/Play/NoticeWindows.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "game/Player/PlayerImage.h"
#include "kz/Entity/KZImage.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace noticewindowtests {

// A null label reads as an empty string, because the buffer starts zeroed. The text must fit in 96
// bytes with its terminator for a comparison to see all of it.
std::string LabelText(TintLabel* label) {
  char text[96] = {};
  if (label) label->text.ToUtf8(text, sizeof text);
  return text;
}

// The fixture builds the panels of all four windows but leaves the window pointers empty. A test
// creates just the windows it needs and binds them to the manager.
class Notices : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    MakeMemo("MsgMemo", Make<TintPanel>("MsgPnl"), 10);
    MakeMemo("SaveMemo", Make<TintPanel>("SaveMessagePnl"), 10);
    Make<TintLabel>("ScoreLabel", Make<TintPanel>("MultiPlayerScorePanel"));
    auto* result = Make<TintPanel>("VictoryDefeatPanel");
    Make<TintImage>("Victory", result);
    Make<TintImage>("Defeat", result);
    BindTrees();
  }
  // Resetting a pointer that a test never filled does nothing, so this works for whichever windows
  // exist.
  void Unbind() override {
    message.reset();
    save.reset();
    score.reset();
    endGame.reset();
  }
  // The window's own timer and the widgets' fades advance by the same microseconds, so the alpha
  // read after a step matches the time left.
  void Step(TWindow* window, int64_t elapsed) {
    window->Update(0, elapsed);
    Frame(elapsed);
  }

  std::unique_ptr<TMessageWindow> message;
  std::unique_ptr<TSaveMessageWindow> save;
  std::unique_ptr<TMultiplayerScoreWindow> score;
  std::unique_ptr<TEndGameWindow> endGame;
};

// 0 s: three seconds, opaque for two, fading in the third; a second text
// restarts both.
TEST_F(Notices, MessageShowsThreeSecondsAndFadesInTheLast) {
  message = std::make_unique<TMessageWindow>();
  ASSERT_EQ(message->BindComponents(&manager), 0);
  auto* panel = static_cast<TintControl*>(message->GetRootComponent());
  // Zero seconds selects kDefaultTime, as the remaining time after the second text shows.
  message->ShowText(TELocalizedString::FromUtf8("Saved"), 0.0f);
  EXPECT_TRUE(message->IsShown());
  Step(message.get(), 1000000);
  Step(message.get(), 1000000);
  EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
  // 2.5 s in, the fade is half-way through its last second, so alpha is about 0.5.
  Step(message.get(), 500000);
  EXPECT_NEAR(panel->GetAlpha(), 0.5f, 0.05f);
  message->ShowText(TELocalizedString::FromUtf8("Again"), 0.0f);
  EXPECT_FLOAT_EQ(panel->GetAlpha(), 1.0f);
  EXPECT_EQ(message->GetRemaining(), TMessageWindow::kDefaultTime);
  // Three seconds bring the remaining 3000000 to exactly 0, which still shows; one more
  // microsecond takes it to -1 and hides the window.
  Step(message.get(), 3000000);
  EXPECT_TRUE(message->IsShown()) << "hidden once the time is below zero";
  Step(message.get(), 1);
  EXPECT_FALSE(message->IsShown());
}

// Time in microseconds for the save notice. It lives outside the test so that a lambda without
// captures can read it.
int64_t g_clock = 0;

// A save ending after one second keeps the notice until three seconds.
TEST_F(Notices, SaveNoticeStaysItsMinimumTime) {
  save = std::make_unique<TSaveMessageWindow>();
  ASSERT_EQ(save->BindComponents(&manager), 0);
  save->Setup("SAVE@NOTICE", 3.0f);
  save->SetClock([] { return g_clock; });
  g_clock = 5000000;
  save->Show();
  g_clock += 1000000;
  // The notice has been up from 5000000 to 6000000, one second of its three, so this request has
  // to wait for a later update.
  save->Hide();
  EXPECT_TRUE(save->IsShown());
  // Now 7999999, one microsecond short of 5000000 + 3000000. The updates pass 0 as elapsed time,
  // so the clock alone decides.
  g_clock += 1999999;
  save->Update(0, 0);
  EXPECT_TRUE(save->IsShown());
  g_clock += 1;
  save->Update(0, 0);
  EXPECT_FALSE(save->IsShown());
  // The earlier hide request must not carry over into a new showing: ten seconds pass and the
  // notice stays.
  save->Show();
  g_clock += 10000000;
  save->Update(0, 0);
  EXPECT_TRUE(save->IsShown()) << "no hide asked";
}

// Mode 2: gold against the leader's; mode 3: a tie at the top is a victory.
TEST_F(Notices, ScoreLineAndResultCompareWithTheLeader) {
  // A fixed word makes the expected label independent of any loaded dictionary.
  TEDictionaryManager::GetInstance()->SetOverride("SYSTEM_RPK@GENERIC_STRINGS@GOLD", u"Gold");
  TKZImageSelection list;
  TPlayerI me, rival, third;
  me.hud.gold = 120;
  rival.hud.gold = 150;
  third.hud.gold = 10;
  // The leader stands in the middle and the local player last, so list position cannot give the
  // right answer by chance. Comparing with the first entry would give 120 - 10 = +110 instead of
  // -30.
  for (TPlayerI* player : {&third, &rival, &me}) list.Add(player);
  score = std::make_unique<TMultiplayerScoreWindow>();
  ASSERT_EQ(score->BindComponents(&manager), 0);
  score->list = &list;
  score->local = &me;
  score->gameMode = 2;
  score->Show();
  score->Update(0, 33000);
  EXPECT_EQ(LabelText(score->GetLabel()), "Gold: 120 (-30)");
  // Once the local player leads, the difference is taken to the best of the others: 150 - 120 =
  // +30, not 0 against himself.
  me.hud.gold = 150;
  rival.hud.gold = 120;
  score->Update(0, 33000);
  EXPECT_EQ(LabelText(score->GetLabel()), "Gold: 150 (+30)");
  score->gameMode = 4;
  score->Update(0, 33000);
  EXPECT_FALSE(score->GetLabel()->IsVisible());

  endGame = std::make_unique<TEndGameWindow>();
  ASSERT_EQ(endGame->BindComponents(&manager), 0);
  endGame->list = &list;
  endGame->local = &me;
  endGame->gameMode = 3;
  me.hud.matchScore = rival.hud.matchScore = 7;
  endGame->Open();
  EXPECT_TRUE(endGame->GetRootComponent()->FindChild("Victory")->IsVisible());
  EXPECT_FALSE(endGame->GetRootComponent()->FindChild("Defeat")->IsVisible());
  rival.hud.matchScore = 8;
  EXPECT_FALSE(endGame->IsVictory());
  // In mode 1 the scores, still 7 against 8, play no part: the result follows matchEndedByScript.
  endGame->gameMode = 1;
  EXPECT_FALSE(endGame->IsVictory());
  endGame->matchEndedByScript = true;
  EXPECT_TRUE(endGame->IsVictory());
  // The script flag is still set here, yet mode 0 gives no victory.
  endGame->gameMode = 0;
  EXPECT_FALSE(endGame->IsVictory());
  // The dictionary manager is shared by the whole process, so the override would otherwise reach
  // later tests.
  TEDictionaryManager::GetInstance()->RemoveOverride("SYSTEM_RPK@GENERIC_STRINGS@GOLD");
}

// The fixture makes the panels under their bare names only, so a window set to another player
// index finds no panel of its own and reports -1.
TEST_F(Notices, RequiredPanelsMissingFailTheBinding) {
  score = std::make_unique<TMultiplayerScoreWindow>();
  score->SetPlayerIndex(2);
  EXPECT_EQ(score->BindComponents(&manager), -1);
  endGame = std::make_unique<TEndGameWindow>();
  endGame->SetPlayerIndex(1);
  EXPECT_EQ(endGame->BindComponents(&manager), -1);
}

}  // namespace noticewindowtests
