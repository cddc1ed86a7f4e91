// The sample's options menu in the running program, headless at a fixed
// frame step of 33 ms with the mouse: from the title menu into the options,
// the sound window's music volume lowered and accepted (applied at once,
// kept in the player's profile file), back out to the title; then a change
// backed out of and undone through the revert question.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/Text/ELocalizedString.h"
#include "game/App/Client/Client.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/FrontEnd/OptionsWindows.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/World/KZRenderer.h"
#include "platform/File.h"
#include "platform/InputScript.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ScrollBar.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleoptions {

class ThreadedSampleOptionsTest : public programtest::SampleGameTest {
 protected:
  // The mouse at a fraction of the component's width, in window pixels.
  static void Point(TPCRenderDisplay& display, const TintComponent* component, float across = 0.5f) {
    TintManager* widgets = display.GetWidgetManager();
    const int32_t cx = component->GetScreenLeft() + static_cast<int32_t>(static_cast<float>(component->GetWidth()) * across);
    const int32_t cy = component->GetScreenTop() + component->GetHeight() / 2;
    plat::Rect window;
    ASSERT_TRUE(plat::GetWindowRect(display.GetGameWindow(), &window));
    plat::SetCursorPos(window.left + cx * widgets->GetScreenWidth() / widgets->GetCanvasWidth(),
                       window.top + cy * widgets->GetScreenHeight() / widgets->GetCanvasHeight());
    Frame(display);
  }
  static void Click(TPCRenderDisplay& display, const TintComponent* component, float across = 0.5f) {
    ASSERT_NE(component, nullptr);
    Point(display, component, across);
    PlayInput(display, "0 mouse left 1\n1 mouse left 0\n", 3);
  }
  static std::string Caption(const TintLabel* label) {
    TELocalizedString text(label->text);
    return text.GetText().CStr();
  }
  static float Music(TRenderDisplay& display) {
    return display.GetProfileStore()->GetUserStore(0)->GetFloat(TKZPropertyStore::KeyOf("Music Volume"));
  }
  // Boots with a chosen profile up to the shown title menu.
  // Full screen keeps the window the display made (the display window shows
  // its brightness row only there).
  TTitleGS* BootToTitle(TPCRenderDisplay& display, bool shrink = true) {
    TFrameHarnessOptions options;
    std::string error;
    EXPECT_TRUE(ParseFrameHarnessOptions("--fixed-frame-step 33", &options, &error)) << error;
    StartFrameHarness(options, &display);
    EXPECT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    if (shrink) ShrinkWindow(display);
    int32_t index = -1;
    if (!display.GetProfileStore() || display.GetProfileStore()->CreateProfile("Ann", &index) != 0) return nullptr;
    display.SetMouseControl(true);
    auto* choice =
        static_cast<TChooseProfileSS*>(display.GetScreenStates()->FindState(KZStateNameHash("ChooseProfile")));
    EXPECT_TRUE(FramesUntil(display, [&] {
      return display.GetScreenStates()->IsCurrentState("ChooseProfile") && choice &&
             choice->GetPhase() == TChooseProfileSS::kChoosing && choice->GetWindow().IsListShown();
    }));
    if (!choice || !choice->GetWindow().GetRow(0)) return nullptr;
    Click(display, choice->GetWindow().GetRow(0));
    TGameSS* game = display.GetGameScreenState();
    if (!game) return nullptr;
    auto* title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
    int32_t waiting = 0;
    const bool shown = FramesUntil(display, [&] {
      if (game->IsCurrentGameState("Load") && game->GetPhase() == TGameSS::kLoadWindow) ++waiting;
      return (game->IsCurrentGameState("Title") && title && title->IsAtMainMenu() && title->GetWindow().IsShown()) ||
             waiting > 90;
    }) && waiting <= 90;
    if (waiting > 90) waitingOnLoadWindow_ = true;
    return shown ? title : nullptr;
  }
  // Down presses until the control has the focus (at most ten); then Enter
  // when asked.
  static bool FocusByKeys(TPCRenderDisplay& display, const TintControl* control, bool enter) {
    for (int32_t i = 0; i < 10 && control && !control->IsFocused(); ++i)
      PlayInput(display, "0 key down 1\n1 key down 0\n", 3);
    if (!control || !control->IsFocused()) return false;
    if (enter) PlayInput(display, "0 key enter 1\n1 key enter 0\n", 4);
    return true;
  }
  // The same with the pad's d-pad, then A when asked.
  static bool FocusByPad(TPCRenderDisplay& display, const TintControl* control, bool press) {
    for (int32_t i = 0; i < 10 && control && !control->IsFocused(); ++i)
      PlayInput(display, "0 pad down 1\n1 pad down 0\n", 3);
    if (!control || !control->IsFocused()) return false;
    if (press) PlayInput(display, "0 pad a 1\n1 pad a 0\n", 4);
    return true;
  }
  static float GammaLevel(TRenderDisplay& display) {
    return display.GetRenderer() ? display.GetRenderer()->GetGamma()->level : -1.0f;
  }
  void Finish(TPCRenderDisplay& display) {
    StopFrameHarness();
    CloseAndShutDown(display);
  }
  // Whether the boot waited on the load window instead of the title (the
  // display then finished, for the test to skip).
  bool SkipsOnTheLoadWindow(TPCRenderDisplay& display) {
    if (waitingOnLoadWindow_) Finish(display);
    return waitingOnLoadWindow_;
  }
  static constexpr const char* kLoadWindowWait =
      "the boot's title map waits on the load window for a save or a fresh game";
  // From the shown title menu, a new game's play in its default state; null
  // when it did not come.
  TPlayGS* NewGameInPlay(TPCRenderDisplay& display, TTitleGS* title) {
    Click(display, title->GetWindow().GetButton("NewGameBtn"));
    if (!FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; })) return nullptr;
    TPlayGS* play = display.GetCurrentPlay();
    return FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); }) ? play : nullptr;
  }
  bool waitingOnLoadWindow_ = false;
};

TEST_F(ThreadedSampleOptionsTest, TheMouseLowersTheMusicAcceptsItAndUndoesALaterChange) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display);
  if (SkipsOnTheLoadWindow(display)) GTEST_SKIP() << kLoadWindowWait;
  EXPECT_NE(title, nullptr) << "the title menu";
  if (title) {
    TOptionsWindowSet& set = title->GetOptions();
    Click(display, title->GetWindow().GetButton("OptionsBtn"));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    TOptionsWindow* options = set.GetOptionsWindow();
    ASSERT_NE(options->GetRootComponent(), nullptr) << "the sample's options panel";
    EXPECT_TRUE(options->GetRootComponent()->IsVisible());
    EXPECT_FALSE(title->GetWindow().IsShown());
    EXPECT_FALSE(options->GetButton(TOptionsWindow::kSaveSlot)->IsVisible()) << "no save slot from the title";

    Click(display, options->GetButton(TOptionsWindow::kAudio));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kSound);
    TSoundWindow* sound = set.GetSoundWindow();
    TintHScrollBar* music = sound->GetSlider(2);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->position, 100);
    // A click on the track left of the tab pages the volume down.
    Click(display, music, 0.1f);
    EXPECT_LT(music->position, 100);
    const float lowered = Music(display);
    EXPECT_FLOAT_EQ(lowered, static_cast<float>(music->position) * 0.01f);
    EXPECT_TRUE(sound->IsChanged());
    Click(display, sound->GetAcceptButton());
    EXPECT_FALSE(sound->DidLastSaveFail());
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    EXPECT_TRUE(options->IsShown());

    // The profile file holds the accepted volume: a fresh store reads it.
    {
      TKZOptionsStorePC reread;
      reread.SetProfilesFolder(display.GetSaveFolderPath().CStr());
      reread.DeclareOption(TKZPropertyStore::KeyOf("Music Volume"), TKZPropertyStore::kTypeFloat);
      reread.Refresh();
      ASSERT_GE(reread.GetProfileCount(), 1);
      ASSERT_EQ(reread.SelectProfile(0), 0);
      EXPECT_FLOAT_EQ(reread.GetUserStore(0)->GetFloat(TKZPropertyStore::KeyOf("Music Volume")), lowered);
    }

    // A second change, backed out of and undone.
    Click(display, options->GetButton(TOptionsWindow::kAudio));
    Click(display, music, 0.1f);
    EXPECT_LT(Music(display), lowered);
    Click(display, sound->GetBackButton());
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kQuestion);
    auto* client = static_cast<TClient*>(display.GetClient(0));
    ASSERT_TRUE(client && client->messageBox.IsWaiting());
    EXPECT_STREQ(client->messageBox.GetText().GetKey().CStr(), "SYSTEM_RPK@MESSAGES@REVERT_CHANGES");
    PlayInput(display, "0 key enter 1\n1 key enter 0\n", 4);  // Yes
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    EXPECT_FLOAT_EQ(Music(display), lowered);

    Click(display, options->GetButton(TOptionsWindow::kBack));
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
    EXPECT_TRUE(FramesUntil(display, [&] { return title->GetWindow().IsShown(); })) << "the title menu again";
  }
  Finish(display);
}

// Full screen, by keyboard alone: the title's options, the display window
// (its brightness row shown), the right arrow raises the brightness and the
// frame's gamma at once; Escape asks to undo, Enter (Yes) restores both.
TEST_F(ThreadedSampleOptionsTest, TheKeyboardBrightensTheFullScreenFrameAndYesUndoesIt) {
  WriteSettings(false);
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display, false);
  if (SkipsOnTheLoadWindow(display)) GTEST_SKIP() << kLoadWindowWait;
  EXPECT_NE(title, nullptr) << "the title menu";
  if (title) {
    ASSERT_TRUE(display.IsFullScreenDisplay());
    TOptionsWindowSet& set = title->GetOptions();
    ASSERT_TRUE(FocusByKeys(display, title->GetWindow().GetButton("OptionsBtn"), true));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    ASSERT_TRUE(FocusByKeys(display, set.GetOptionsWindow()->GetButton(TOptionsWindow::kDisplay), true));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kDisplay);
    auto* slider = static_cast<TintHScrollBar*>(set.GetDisplayWindow()->GetControl("BrightnessSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsVisibleInTree()) << "full screen shows the brightness row";
    const int32_t before = slider->position;
    const float gamma = GammaLevel(display);
    ASSERT_TRUE(FocusByKeys(display, slider, false));
    PlayInput(display, "0 key right 1\n1 key right 0\n", 3);
    EXPECT_GT(slider->position, before);
    EXPECT_GT(GammaLevel(display), gamma) << "a brighter frame at once";
    PlayInput(display, "0 key escape 1\n1 key escape 0\n", 4);
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kQuestion);
    PlayInput(display, "0 key enter 1\n1 key enter 0\n", 4);  // Yes
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    EXPECT_FLOAT_EQ(GammaLevel(display), gamma) << "the first brightness again";
    PlayInput(display, "0 key escape 1\n1 key escape 0\n", 4);
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
  }
  Finish(display);
}

// In play: Escape pauses, the pause window's tower panel opens the options
// (with the save-slot choice), the sound window's change is accepted, back
// returns to the pause window and Escape resumes.
TEST_F(ThreadedSampleOptionsTest, ThePauseMenuOpensTheOptionsAndResumes) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display);
  if (SkipsOnTheLoadWindow(display)) GTEST_SKIP() << kLoadWindowWait;
  EXPECT_NE(title, nullptr) << "the title menu";
  if (title) {
    TPlayGS* play = NewGameInPlay(display, title);
    ASSERT_NE(play, nullptr) << "the play state's default state";
    PlayInput(display, "0 key escape 1\n1 key escape 0\n", 4);
    ASSERT_TRUE(play->IsCurrentPlayState("Pause"));
    auto* pause = static_cast<TPausePS*>(play->GetCurrentPlayState());
    TPauseWindow& window = pause->GetPauseWindow();
    ASSERT_NE(window.GetRootComponent(), nullptr) << "the sample's pause panel";
    EXPECT_TRUE(window.IsShown());
    EXPECT_TRUE(window.GetTowerPanel()->IsVisible());
    EXPECT_FALSE(window.GetPausePanel()->IsVisible());
    EXPECT_STREQ(window.GetHeaderLabel()->text.GetKey().CStr(), "SYSTEM_RPK@PAUSEMENU@PAUSE_TITLE");
    EXPECT_TRUE(display.IsPaused());

    Click(display, window.GetButton(true, "OptionsBtn"));
    TOptionsWindowSet& set = pause->GetOptions();
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    EXPECT_FALSE(window.IsShown());
    EXPECT_TRUE(set.GetOptionsWindow()->GetButton(TOptionsWindow::kSaveSlot)->IsVisible()) << "from pause";
    Click(display, set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio));
    TintHScrollBar* music = set.GetSoundWindow()->GetSlider(2);
    Click(display, music, 0.1f);
    const float lowered = Music(display);
    EXPECT_LT(lowered, 1.0f);
    Click(display, set.GetSoundWindow()->GetAcceptButton());
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);

    // The pause texts are the interface pack's own language file (no loose
    // copy): the language window reads them again in French, then English.
    EXPECT_EQ(plat::GetFileAttributes("C:\\Language\\Resources\\Interface.xml"), plat::kInvalidFileAttributes);
    EXPECT_EQ(Caption(window.GetHeaderLabel()), "Paused");
    for (const auto& [button, header] : {std::pair<int32_t, const char*>{1, "~ Paused ~"}, {0, "Paused"}}) {
      Click(display, set.GetOptionsWindow()->GetButton(TOptionsWindow::kLanguage));
      ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kLanguage);
      Click(display, set.GetLanguageWindow()->GetButton(button));
      EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
      EXPECT_EQ(Caption(window.GetHeaderLabel()), header);
    }
    PlayInput(display, "0 key escape 1\n1 key escape 0\n", 4);  // the menu's back button
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
    EXPECT_TRUE(window.IsShown());
    EXPECT_FLOAT_EQ(Music(display), lowered);
    Click(display, window.GetButton(true, "ResumeBtn"));
    EXPECT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); })) << "play again";
    EXPECT_FALSE(display.IsPaused());
  }
  Finish(display);
}

// In play by pad alone: start pauses, the tower panel's options button, the
// sound window, the music slider lowered with the d-pad (applied at once), X
// accepts (the profile file read afresh holds it), B backs out to the pause
// window and B again resumes.
TEST_F(ThreadedSampleOptionsTest, ThePadPausesLowersTheMusicAcceptsAndResumes) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  TTitleGS* title = BootToTitle(display);
  if (SkipsOnTheLoadWindow(display)) GTEST_SKIP() << kLoadWindowWait;
  EXPECT_NE(title, nullptr) << "the title menu";
  if (title) {
    TPlayGS* play = NewGameInPlay(display, title);
    ASSERT_NE(play, nullptr) << "the play state's default state";
    // The pad's control: the game reads no pad while the mouse has it.
    display.SetMouseControl(false);
    PlayInput(display, "0 pad connect 1\n2 pad start 1\n3 pad start 0\n", 6);
    ASSERT_TRUE(play->IsCurrentPlayState("Pause"));
    EXPECT_TRUE(display.IsPaused());
    auto* pause = static_cast<TPausePS*>(play->GetCurrentPlayState());
    TPauseWindow& window = pause->GetPauseWindow();
    TOptionsWindowSet& set = pause->GetOptions();
    ASSERT_TRUE(FocusByPad(display, window.GetButton(true, "OptionsBtn"), true));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
    ASSERT_TRUE(FocusByPad(display, set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio), true));
    ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kSound);
    TSoundWindow* sound = set.GetSoundWindow();
    TintHScrollBar* music = sound->GetSlider(2);
    ASSERT_TRUE(FocusByPad(display, music, false));
    const int32_t before = music->position;
    PlayInput(display, "0 pad left 1\n1 pad left 0\n", 3);
    EXPECT_LT(music->position, before);
    const float lowered = Music(display);
    EXPECT_FLOAT_EQ(lowered, static_cast<float>(music->position) * 0.01f) << "applied at once";
    PlayInput(display, "0 pad x 1\n1 pad x 0\n", 4);
    EXPECT_FALSE(sound->DidLastSaveFail());
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu) << "X accepts";
    {
      TKZOptionsStorePC reread;
      reread.SetProfilesFolder(display.GetSaveFolderPath().CStr());
      reread.DeclareOption(TKZPropertyStore::KeyOf("Music Volume"), TKZPropertyStore::kTypeFloat);
      reread.Refresh();
      ASSERT_GE(reread.GetProfileCount(), 1);
      ASSERT_EQ(reread.SelectProfile(0), 0);
      EXPECT_FLOAT_EQ(reread.GetUserStore(0)->GetFloat(TKZPropertyStore::KeyOf("Music Volume")), lowered);
    }
    PlayInput(display, "0 pad b 1\n1 pad b 0\n", 4);
    EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
    EXPECT_TRUE(window.IsShown());
    PlayInput(display, "0 pad b 1\n1 pad b 0\n", 4);
    EXPECT_TRUE(FramesUntil(display, [&] { return play->IsCurrentPlayState("Default"); })) << "play again";
    EXPECT_FALSE(display.IsPaused());
    EXPECT_FLOAT_EQ(Music(display), lowered);
  }
  Finish(display);
}

}  // namespace sampleoptions
#endif
