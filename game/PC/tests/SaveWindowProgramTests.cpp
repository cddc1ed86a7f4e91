// The program on the sample: the loading window's panel while the map loads,
// then the save windows' panel in play: a save made through the game's save
// request is listed by a load window on the client, the empty slots
// disabled, and Enter on the selected slot chooses it; the player's death
// shows the death window with its load button by the number of saves;
// its restart button starts the game again from the save.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>

#include "game/App/Client/Client.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/LoadState.h"
#include "game/App/States/PlayState.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZCore.h"
#include "ui/Widgets/Button.h"

#ifdef VT_VTPACK_PROGRAM
namespace savewindowprogramtests {

class ThreadedSaveWindowProgram : public programtest::SampleGameTest {};

TEST_F(ThreadedSaveWindowProgram, TheLoadingPanelShowsThenAPlayedSaveIsListedAndChosenByKey) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    // The loading window binds "LoadingWin" and shows one model place.
    bool loadingShown = false;
    int32_t models = 0;
    ASSERT_TRUE(FramesUntil(display, [&] {
      TGameSS* game = display.GetGameScreenState();
      TLoadGS* load = game ? game->GetLoadState() : nullptr;
      if (load && game->IsCurrentGameState("Load") && load->GetLoadingWindow().IsShown() &&
          load->GetLoadingWindow().GetRootComponent()) {
        loadingShown = true;
        models = 0;
        for (int32_t i = 0; i < TLoadingWindow::kModelCount; ++i)
          if (TintComponent* model = load->GetLoadingWindow().GetModel(i)) models += model->IsVisible() ? 1 : 0;
      }
      return display.GetCurrentPlay() != nullptr;
    }));
    EXPECT_TRUE(loadingShown);
    EXPECT_EQ(models, 1);

    TPlayGS* play = display.GetGameScreenState()->GetPlayState();
    TClient* client = play->GetClient();
    ASSERT_NE(client, nullptr);
    TSaveGameManager* saves = client->GetSaveGames();
    ASSERT_TRUE(FramesUntil(display, [&] { return saves->GetState() == 2; }));
    TERef message;
    message.Adopt(new TKZCoreMessage(65541));
    ASSERT_EQ(display.GetCore()->PostMessageToMainThread(message.As<TKZCoreMessage>()), 0);
    ASSERT_TRUE(FramesUntil(display, [&] { return play->IsSaveWindowOpen(); }));
    ASSERT_TRUE(FramesUntil(display, [&] { return !play->IsSaveWindowOpen(); }));
    ASSERT_TRUE(saves->HasSlotEntry(0));

    // The list: slot 1 holds the save, the others are disabled; the first
    // row is selected and Enter chooses it.
    TLoadGameSaveWindow load;
    load.AttachTo(display.GetWindowManager());
    load.Open(client);
    ASSERT_TRUE(FramesUntil(display, [&] { return load.state == TSaveWindow::kChoosing; }));
    ASSERT_NE(load.GetRootComponent(), nullptr) << "the sample's SavePnl is bound";
    EXPECT_TRUE(load.GetRootComponent()->IsVisible());
    EXPECT_TRUE(load.GetSlotButton(0)->IsEnabled());
    for (int32_t i = 1; i < TSaveWindow::kSlotCount; ++i) EXPECT_FALSE(load.GetSlotButton(i)->IsEnabled()) << i;
    EXPECT_STRNE(load.GetSlotButton(0)->text.GetKey().CStr(), "SYSTEM_RPK@SAVE@UNAVAILABLE_SLOT");
    EXPECT_TRUE(load.GetSlotButton(0)->IsFocused());
    PlayInput(display, "0 key enter 1\n1 key enter 0\n", 4);
    ASSERT_TRUE(FramesUntil(display, [&] { return load.IsFinished(); }));
    EXPECT_EQ(load.answer, TSaveWindow::kResultDone);
    EXPECT_EQ(saves->GetCurrentSlot(), 0);
    EXPECT_FALSE(load.GetRootComponent()->IsVisible());
    load.CloseSaveWindow();
    load.AttachTo(nullptr);

    // The player's death: the death state's window on "DeathPnl", its load
    // button disabled with the one save, its continue button hidden.
    client->AddPlayRequest(TClient::kRequestDeath);
    ASSERT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Death"); }));
    auto* death = dynamic_cast<TDeathPS*>(play->GetCurrentPlayState());
    ASSERT_NE(death, nullptr);
    TDeathWindow& window = death->GetDeathWindow();
    ASSERT_NE(window.GetRootComponent(), nullptr) << "the sample's DeathPnl is bound";
    EXPECT_TRUE(window.IsShown());
    EXPECT_TRUE(window.GetRootComponent()->IsVisible());
    EXPECT_FALSE(window.GetLoadButton()->IsEnabled());
    EXPECT_TRUE(window.GetRestartButton()->IsEnabled());
    EXPECT_FALSE(window.GetContinueButton()->IsVisible());
    // Its restart button (clicked as the toolkit clicks) restarts the game
    // from the current save: the load state, then play again.
    TintButton* restart = window.GetRestartButton();
    restart->clickListeners.CallAll(&restart);
    TGameSS* game = display.GetGameScreenState();
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("Load"); }));
    EXPECT_TRUE(FramesUntil(display, [&] { return game->IsCurrentGameState("Play") && display.GetCurrentPlay(); }));

    CloseAndShutDown(display);
  }
  ExpectEveryModuleDown();
}

}  // namespace savewindowprogramtests
#endif
