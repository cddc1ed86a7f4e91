// The game information screen in the running program on the sample: the
// game-info key (Tab) in play opens the "Game Info" play state, whose window
// is bound to the sample's "MinionReportScreen" and filled from the local
// player's records; "NextBtn" turns to the quests page, Tab closes it, and a
// tracked quest reaches the simulation as the player's followed quest.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include "base/System/EThread.h"
#include "game/App/Client/Client.h"
#include "game/App/Engine/Core.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/World/World.h"
#include "platform/InputScript.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplegameinfo {

class ThreadedSampleGameInfoTest : public programtest::SampleGameTest {};

// The first player's followed quest, read under the tower's lock.
int32_t FollowedQuest() {
  TCore* core = TCore::GetGameCore();
  if (!core) return -2;
  TECriticalSectionGuard guard(core->GetCoreLock());
  auto* world = dynamic_cast<TWorld*>(core->GetWorld());
  TPlayerTower* tower = world ? world->GetFirstPlayerTower() : nullptr;
  if (!tower) return -2;
  tower->GetLock().BeginRead();
  const int32_t quest = tower->tower.activeQuest;
  tower->EndRead();
  return quest;
}

TEST_F(ThreadedSampleGameInfoTest, TheGameInfoKeyOpensTheReportScreenAndTrackingReachesThePlayer) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  StartSampleMap(display);
  if (HasFatalFailure()) return;
  TPlayGS* play = display.GetCurrentPlay();
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }));
  TintComponent* screen = display.GetWidgetManager()->FindChild("MinionReportScreen");
  ASSERT_NE(screen, nullptr) << "the sample's interface pack";
  EXPECT_FALSE(screen->IsVisible());

  PlayInput(display, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(play->IsCurrentPlayState("Game Info"));
  auto* state = dynamic_cast<TGameInfoPS*>(play->GetCurrentPlayState());
  ASSERT_NE(state, nullptr);
  TGameInfoWindow& window = state->GetInfoWindow();
  EXPECT_TRUE(window.IsShown());
  ASSERT_EQ(window.GetRootComponent(), screen);
  EXPECT_TRUE(screen->IsVisible());
  EXPECT_EQ(window.GetPage(), TGameInfoWindow::kStatusPage);
  // Read from the player's tower: its horde limit is never 0.
  EXPECT_GT(window.GetStatus().hordeMax, 0);

  auto* next = dynamic_cast<TintButton*>(screen->FindDescendant("NextBtn"));
  ASSERT_NE(next, nullptr);
  next->clickListeners.CallAll(&next);
  PlayInput(display, "", 2);
  EXPECT_EQ(window.GetPage(), TGameInfoWindow::kQuestsPage);
  EXPECT_TRUE(screen->FindDescendant("QuestPnl")->IsVisible());
  EXPECT_FALSE(screen->FindDescendant("StatsPnl")->IsVisible());

  // The sample's quest, tracked; Tab closes the screen and the selection
  // reaches the simulation.
  const bool hasQuest = !window.GetQuests().empty();
  int32_t tracked = -1;
  if (hasQuest) {
    auto* track = dynamic_cast<TintButton*>(screen->FindDescendant("TrackBtn"));
    ASSERT_NE(track, nullptr);
    window.SelectRow(0);
    track->clickListeners.CallAll(&track);
    tracked = window.GetTrackedQuest();
    EXPECT_TRUE(window.IsTrackRequested());
  }
  PlayInput(display, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }));
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(screen->IsVisible());
  if (hasQuest) EXPECT_TRUE(FramesUntil(display, [&] { return FollowedQuest() == tracked; }));
  CloseAndShutDown(display);
}

}  // namespace samplegameinfo
#endif
