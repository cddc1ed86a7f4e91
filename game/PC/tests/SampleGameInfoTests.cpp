// The game information screen in the running program on the sample: the
// game-info key (Tab) in play opens the "Game Info" play state, whose window
// is bound to the sample's "MinionReportScreen" and filled from the local
// player's records; "NextBtn" turns to the quests page, Tab closes it, and a
// tracked quest reaches the simulation as the player's followed quest.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <vector>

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

// A quest list of one quest beside the game's own status: what the
// command's road to the simulation needs (the sample opens no quest of its
// own in the first minute).
class OneQuestSource : public TGameInfoSource {
 public:
  void ReadQuests(TKZClient*, int32_t, std::vector<TGameInfoQuest>* out) override {
    out->clear();
    TGameInfoQuest quest;
    quest.id = kQuestId;
    out->push_back(quest);
  }
  static constexpr int32_t kQuestId = 77;
};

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

  // Tab closes the screen; nothing was tracked, so the followed quest stays.
  const int32_t followed = FollowedQuest();
  PlayInput(display, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }));
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(screen->IsVisible());
  PlayInput(display, "", 10);
  EXPECT_EQ(FollowedQuest(), followed);

  // A listed quest tracked with "TrackBtn": closing the screen sends the
  // selection, which the simulation makes the player's followed quest.
  OneQuestSource source;
  state->SetSource(&source);
  PlayInput(display, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(play->IsCurrentPlayState("Game Info"));
  EXPECT_GT(window.GetStatus().hordeMax, 0);
  ASSERT_EQ(window.GetQuests().size(), 1u);
  auto* track = dynamic_cast<TintButton*>(screen->FindDescendant("TrackBtn"));
  ASSERT_NE(track, nullptr);
  track->clickListeners.CallAll(&track);
  EXPECT_TRUE(window.IsTrackRequested());
  EXPECT_EQ(FollowedQuest(), followed);
  PlayInput(display, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }));
  EXPECT_TRUE(FramesUntil(display, [&] { return FollowedQuest() == OneQuestSource::kQuestId; }));
  state->SetSource(nullptr);
  CloseAndShutDown(display);
}

}  // namespace samplegameinfo
#endif
