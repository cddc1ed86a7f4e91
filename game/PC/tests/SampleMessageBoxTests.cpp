// The client's message box in the running program on the sample: a quit
// request in play opens the really-quit state, which asks through the box
// bound to the sample's "MessageBoxPnl"; scripted input answers it through
// the interface as a player does: the pad's B says No (back to play), Enter
// says Yes (the map is left through the play state's exit).
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Client/Client.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"
#include "game/PC/tests/ProgramFixture.h"
#include "platform/InputScript.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplemessagebox {

// The network layer's quit request, as the display's message queue takes it.
constexpr int32_t kQuitRequest = 19;

class ThreadedSampleMessageBoxTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleMessageBoxTest, TheQuitQuestionIsAnsweredNoWithThePadAndYesWithEnter) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  StartSampleMap(display);
  if (HasFatalFailure()) return;
  TPlayGS* play = display.GetCurrentPlay();
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(play && client);
  TMessageBoxWindow& box = client->messageBox;
  ASSERT_TRUE(box.IsBound());
  TintComponent* panel = display.GetWidgetManager()->FindChild("MessageBoxPnl");
  ASSERT_NE(panel, nullptr) << "the sample's interface pack";
  EXPECT_FALSE(box.IsShown());
  EXPECT_FALSE(panel->IsVisible());
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }));
  auto asked = [&] { return play->IsCurrentPlayState("ReallyQuit") && box.IsWaiting(); };

  // Asked, the box shows its Yes and No panel with the question.
  ASSERT_EQ(display.PostDisplayMessage(kQuitRequest, nullptr, 0), 0);
  ASSERT_TRUE(FramesUntil(display, asked));
  ASSERT_EQ(box.GetRootComponent(), panel);
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_EQ(box.GetButtonSet(), TMessageBoxWindow::kYesNo);
  EXPECT_TRUE(box.GetYesNoPanel()->IsVisible());
  EXPECT_FALSE(box.GetOkPanel()->IsVisible());
  EXPECT_STREQ(box.GetText().GetKey().CStr(), "SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE");

  // The pad's B is the No button's binding: back to play, the box hidden.
  display.SetMouseControl(false);
  PlayInput(display, "0 pad connect 1\n2 pad b 1\n3 pad b 0\n", 6);
  EXPECT_EQ(box.GetAnswer(), TMessageBoxWindow::kAnswerNo);
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default") && !box.IsShown(); }));
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(display.GetCurrentPlay(), play) << "still playing";

  // Asked again; Enter is the Yes button's binding: the map is left through
  // the play state's exit.
  ASSERT_EQ(display.PostDisplayMessage(kQuitRequest, nullptr, 0), 0);
  ASSERT_TRUE(FramesUntil(display, asked));
  PlayInput(display, "1 key Enter 1\n2 key Enter 0\n", 4);
  EXPECT_EQ(box.GetAnswer(), TMessageBoxWindow::kAnswerYes);
  bool exited = false;
  EXPECT_TRUE(FramesUntil(display, [&] {
    TPlayGS* now = display.GetCurrentPlay();
    exited = exited || (now && now->IsCurrentPlayState("Exit"));
    return exited && !display.GetCurrentPlay();
  }));
  EXPECT_TRUE(exited) << "left through the play state's exit";
  EXPECT_FALSE(box.IsShown());
  CloseAndShutDown(display);
}

}  // namespace samplemessagebox
#endif
