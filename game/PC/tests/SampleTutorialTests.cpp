// The sample's first tutorial message in the running program, headless on
// the fixed clock with scripted input: the sample timer's first tick asks for
// it a second into the map, the client's tutorial manager puts its text into
// the panel bound to the sample's "TutMsgPnl", and the avatar's first steps,
// into the ambush volume on its lane, close it as completed.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>

#include "game/App/Client/Client.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Menus/Play/MessageWindows.h"
#include "game/Player/PlayerImage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Settings/Records/TutorialItems.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Clock.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleScriptMoves.h"
#include "testsupport/SampleTutorials.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampletutorial {

struct AmbushSeen {
  std::mutex lock;
  bool sprung = false;
};

void SeeAmbush(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZMap* map = world->GetMap();
  if (!map) return;
  auto* seen = static_cast<AmbushSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->sprung = map->GetGlobals().GetType(sample::kScriptAmbushSprungGlobal) >= 0 &&
                 map->GetGlobals().GetBool(sample::kScriptAmbushSprungGlobal, false);
}

class ThreadedSampleTutorialTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleTutorialTest, TheFirstMessageShowsAtTheStartAndTheWalkClosesIt) {
  testsupport::DebugCapture capture;
  AmbushSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeAmbush, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      plat::StartFixedClock(33000);
      display.SetFrameYield([](void*) { plat::StepFixedClock(); }, nullptr);
      auto* client = dynamic_cast<TClient*>(display.GetClient(0));
      ASSERT_NE(client, nullptr);
      TTutMessageWindow& window = client->tutorialMessageWindow;
      TintComponent* panel = display.GetWidgetManager()->FindChild("TutMsgPnl");
      ASSERT_NE(panel, nullptr) << "the sample's interface pack";
      // Shown once the flight has given the controls back, with the item's
      // text, and it stays: its seconds are 0.
      ASSERT_TRUE(FramesUntil(display, [&] { return window.IsShown() && panel->IsVisible(); }))
          << window.IsShown() << " entries " << client->tutorialManager.GetEntries().size() << " quest state "
          << client->questState;
      EXPECT_EQ(window.GetRootComponent(), panel);
      const auto& entries = client->tutorialManager.GetEntries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].item->GetId(), sample::kFirstTutorialId);
      EXPECT_EQ(entries[0].state, TTutorialManager::kPending);
      EXPECT_STREQ(window.GetText().GetKey().CStr(), sample::kFirstTutorialKey);
      ASSERT_NE(window.GetMemo(), nullptr);
      EXPECT_GT(window.GetMemo()->GetRowCount(), 0) << "the text in the panel's memo";
      // The brown minion pointed at (image event 20: its id, its name
      // number) fills the minion information line on its panel, which the
      // window finds once the interface pack's trees are there.
      auto* scene = dynamic_cast<TKZScene*>(client->GetScene());
      TKZImage* pointed = scene ? scene->GetImageManager().FindImageById(sample::kPlainBrownMinionId) : nullptr;
      ASSERT_NE(pointed, nullptr);
      ASSERT_TRUE(pointed->IsKindOf(TMinionI::kClassId)) << pointed->GetClassName();
      const int32_t words[2] = {sample::kPlainBrownMinionId, 7};
      TPlayerImageEvent event;
      event.entity = event.value = words[0];
      event.data = words;
      event.length = sizeof words;
      client->OnPlayerImageEvent(20, event);
      EXPECT_EQ(client->questState, 4);
      TMinionInfoWindow& info = client->minionInfoWindow;
      TintComponent* infoPanel = display.GetWidgetManager()->FindChild("MinionInfoPnl");
      ASSERT_NE(infoPanel, nullptr);
      EXPECT_EQ(info.GetRootComponent(), infoPanel);
      EXPECT_TRUE(info.IsShown() && infoPanel->IsVisible());
      PlayInput(display, "", 2);  // drawn: the memo lays its line out
      ASSERT_TRUE(info.GetMemo() && info.GetMemo()->GetRowCount() == 1);
      TELocalizedString line = TMinionInfoWindow::MinionLine(*static_cast<TMinionI*>(pointed), 7);
      TELocalizedString row(*info.GetMemo()->GetRows().GetString(0));
      EXPECT_STREQ(row.GetText().CStr(), line.GetText().CStr());
      EXPECT_NE(std::string(line.GetText().CStr()).find(" ("), std::string::npos) << line.GetText().CStr();
      event = TPlayerImageEvent();
      event.entity = -1;
      client->OnPlayerImageEvent(20, event);
      EXPECT_EQ(client->questState, 0);
      info.Hide();
      // The quest pop-up and the transition text find theirs on showing.
      client->QuestShow("A quest");
      TintComponent* questPanel = display.GetWidgetManager()->FindChild("QuestMsgPnl");
      ASSERT_NE(questPanel, nullptr);
      EXPECT_EQ(client->questMessageWindow.GetRootComponent(), questPanel);
      ASSERT_NE(client->questMessageWindow.GetMemo(), nullptr);
      PlayInput(display, "", 2);
      EXPECT_EQ(client->questMessageWindow.GetMemo()->GetRowCount(), 1);
      client->QuestHide();
      client->ShowTransitionText("Onwards");
      EXPECT_EQ(client->transitionWindow.GetRootComponent(), display.GetWidgetManager()->FindChild("TranstionMsgPnl"));
      EXPECT_NE(client->transitionWindow.GetMemo(), nullptr);
      client->transitionWindow.Hide();
      client->transitionWindow.fadingIn = false;
      PlayInput(display, "", 60);
      EXPECT_TRUE(window.IsShown() && panel->IsVisible()) << "two seconds later";
      // The avatar walks ahead along its lane into the ambush volume.
      PlayInput(display, "0 key W 1\n30 key W 0\n", 31);
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.sprung;
      })) << "the walk reached the ambush volume";
      EXPECT_TRUE(FramesUntil(display, [&] { return !window.IsShown() && !panel->IsVisible(); }))
          << "the walk closed the message";
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].state, TTutorialManager::kDone) << "closed as completed";
      CloseAndShutDown(display);
    }
  }
  plat::StopFixedClock();
  SetWorldTickHook(nullptr, nullptr);
  for (const std::string& line : capture.Messages())
    EXPECT_EQ(std::string::npos, line.find("names no tutorial item")) << line;
}

}  // namespace sampletutorial
#endif
