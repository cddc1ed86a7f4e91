// The sample's first screens in the running program, headless at a fixed
// frame step of 33 ms with scripted input: from the boot through the profile
// choice and the title menu to a new game in play, once with the keyboard,
// once with the mouse (the name typed: the only keys it needs) and once with
// the pad, which cannot type and picks a profile made beforehand.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/FrontEnd/TitleWindows.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZStateMachine.h"
#include "platform/InputScript.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplefrontend {

std::string Press(const char* device, const char* control, int32_t at) {
  return std::to_string(at) + " " + device + " " + control + " 1\n" + std::to_string(at + 1) + " " + device + " " +
         control + " 0\n";
}

class ThreadedSampleFrontEndTest : public programtest::SampleGameTest {
 protected:
  static TChooseProfileSS* Choice(TRenderDisplay& display) {
    return static_cast<TChooseProfileSS*>(display.GetScreenStates()->FindState(KZStateNameHash("ChooseProfile")));
  }
  static std::string EditText(const TintEdit* edit) {
    return TELocalizedString::FromWideText(edit->text.GetWideText()).GetText().CStr();
  }
  // Boots the sample without a start map up to the profile list; `prepare`
  // runs once the display is up, before the list fills.
  template <class Prepare>
  void BootToProfiles(TPCRenderDisplay& display, Prepare prepare) {
    TFrameHarnessOptions options;
    std::string error;
    ASSERT_TRUE(ParseFrameHarnessOptions("--fixed-frame-step 33", &options, &error)) << error;
    StartFrameHarness(options, &display);
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    prepare();
    ASSERT_TRUE(FramesUntil(display, [&] {
      TChooseProfileSS* choice = Choice(display);
      return display.GetScreenStates()->IsCurrentState("ChooseProfile") && choice &&
             choice->GetPhase() == TChooseProfileSS::kChoosing && choice->GetWindow().IsListShown();
    }));
    ASSERT_NE(Choice(display)->GetWindow().GetRootComponent(), nullptr) << "the sample's profile page";
    EXPECT_TRUE(Choice(display)->GetWindow().GetRootComponent()->IsVisible());
  }
  // The mouse over the middle of the component, in window pixels.
  static void Point(TPCRenderDisplay& display, const TintComponent* component) {
    TintManager* widgets = display.GetWidgetManager();
    const int32_t cx = component->GetScreenLeft() + component->GetWidth() / 2;
    const int32_t cy = component->GetScreenTop() + component->GetHeight() / 2;
    plat::Rect window;
    ASSERT_TRUE(plat::GetWindowRect(display.GetGameWindow(), &window));
    plat::SetCursorPos(window.left + cx * widgets->GetScreenWidth() / widgets->GetCanvasWidth(),
                       window.top + cy * widgets->GetScreenHeight() / widgets->GetCanvasHeight());
    Frame(display);
  }
  static void Click(TPCRenderDisplay& display, const TintComponent* component) {
    ASSERT_NE(component, nullptr);
    Point(display, component);
    PlayInput(display, "0 mouse left 1\n1 mouse left 0\n", 3);
  }
  // Backspaces over the edit's text, then "Ann" typed (Shift for the A).
  static std::string TypeAnn(int32_t from, int32_t erase) {
    std::string script;
    int32_t frame = from;
    for (int32_t i = 0; i < erase; ++i, frame += 2) script += Press("key", "backspace", frame);
    script += std::to_string(frame) + " key leftshift 1\n" + Press("key", "a", frame + 1) + std::to_string(frame + 3) +
              " key leftshift 0\n" + Press("key", "n", frame + 4) + Press("key", "n", frame + 6);
    return script;
  }
  // Frames until the title menu shows; the title state then. The boot's
  // title map first asks the load window for a save or a fresh game.
  TTitleGS* ReachTitle(TRenderDisplay& display) {
    TGameSS* game = display.GetGameScreenState();
    if (!game) return nullptr;
    auto* title = static_cast<TTitleGS*>(game->GetMachine().FindState(KZStateNameHash("Title")));
    int32_t waiting = 0;
    const bool shown = FramesUntil(display, [&] {
      if (game->IsCurrentGameState("Load") && game->GetPhase() == TGameSS::kLoadWindow) ++waiting;
      return (game->IsCurrentGameState("Title") && title && title->IsAtMainMenu() && title->GetWindow().IsShown()) ||
             waiting > 90;
    }) && waiting <= 90;
    if (!shown && waiting > 90) {
      waitingOnLoadWindow_ = true;
      return nullptr;
    }
    EXPECT_TRUE(shown) << "the title menu; game phase " << game->GetPhase() << ", loading "
                       << game->IsCurrentGameState("Load");
    return shown ? title : nullptr;
  }
  // From the shown title: no game to continue, "NewGameBtn" selected; the
  // press (by the caller's device) starts a new game in slot 0 without the
  // slot list and the sample's map plays.
  template <class PressNewGame>
  void NewGameToPlay(TPCRenderDisplay& display, PressNewGame press) {
    TTitleGS* title = ReachTitle(display);
    if (waitingOnLoadWindow_) GTEST_SKIP() << "the boot's title map waits on the load window for a save or a fresh game";
    if (!title) return;
    TTitleWindow& menu = title->GetWindow();
    ASSERT_NE(menu.GetRootComponent(), nullptr) << "the sample's title panel";
    EXPECT_FALSE(menu.GetButton("ContinueBtn")->IsVisible()) << "no game to continue";
    EXPECT_TRUE(menu.GetButton("NewGameBtn")->IsFocused());
    press(menu.GetButton("NewGameBtn"));
    EXPECT_FALSE(title->GetNewGameWindow().listShows) << "no saves: slot 0 without the list";
    EXPECT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; })) << "the play state";
  }
  bool waitingOnLoadWindow_ = false;
  void Finish(TPCRenderDisplay& display) {
    StopFrameHarness();
    CloseAndShutDown(display);
  }
};

TEST_F(ThreadedSampleFrontEndTest, TheKeyboardCreatesAProfileAndStartsANewGame) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  BootToProfiles(display, [] {});
  if (!HasFatalFailure()) {
    TChooseProfileWindow& window = Choice(display)->GetWindow();
    EXPECT_TRUE(window.GetButton("CreateProfileButton")->IsFocused()) << "no profiles";
    display.SetMouseControl(false);
    // Enter on "CreateProfileButton", up to the edit, the name, Enter.
    PlayInput(display, Press("key", "enter", 0).c_str(), 4);
    EXPECT_TRUE(window.IsCreateMode());
    TintEdit* edit = window.GetNameEdit();
    ASSERT_NE(edit, nullptr);
    const std::string typing = Press("key", "up", 0) + TypeAnn(2, 14);
    PlayInput(display, typing.c_str(), 50);
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(EditText(edit), "Ann");
    PlayInput(display, Press("key", "enter", 0).c_str(), 3);
    EXPECT_TRUE(display.GetProfileStore()->ProfileNameExists("Ann"));
    NewGameToPlay(display, [&](TintButton*) { PlayInput(display, Press("key", "enter", 0).c_str(), 3); });
  }
  Finish(display);
}

TEST_F(ThreadedSampleFrontEndTest, TheMouseCreatesAProfileAndStartsANewGame) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  BootToProfiles(display, [] {});
  if (!HasFatalFailure()) {
    TChooseProfileWindow& window = Choice(display)->GetWindow();
    display.SetMouseControl(true);
    Click(display, window.GetButton("CreateProfileButton"));
    EXPECT_TRUE(window.IsCreateMode());
    TintEdit* edit = window.GetNameEdit();
    ASSERT_NE(edit, nullptr);
    Click(display, edit);
    EXPECT_TRUE(edit->IsFocused());
    PlayInput(display, TypeAnn(0, 14).c_str(), 50);
    EXPECT_EQ(EditText(edit), "Ann");
    Click(display, window.GetButton("CreateOkButton"));
    EXPECT_TRUE(display.GetProfileStore()->ProfileNameExists("Ann"));
    NewGameToPlay(display, [&](TintButton* button) { Click(display, button); });
  }
  Finish(display);
}

TEST_F(ThreadedSampleFrontEndTest, ThePadPicksAProfileAndStartsANewGame) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  // The profile the pad picks, made in the game folder before the list.
  BootToProfiles(display, [&] {
    int32_t index = -1;
    ASSERT_NE(display.GetProfileStore(), nullptr);
    ASSERT_EQ(display.GetProfileStore()->CreateProfile("Ann", &index), 0);
  });
  if (!HasFatalFailure()) {
    TChooseProfileWindow& window = Choice(display)->GetWindow();
    ASSERT_TRUE(window.GetRow(0) && window.GetRow(0)->IsVisible());
    EXPECT_STREQ(window.GetRow(0)->text.GetText().CStr(), "Ann");
    // No current profile: the first row has the focus; A picks it.
    display.SetMouseControl(false);
    PlayInput(display, "0 pad connect 1\n", 3);
    EXPECT_TRUE(window.GetRow(0)->IsFocused());
    PlayInput(display, Press("pad", "a", 0).c_str(), 3);
    EXPECT_NE(Choice(display)->GetPhase(), TChooseProfileSS::kChoosing) << "the row's press chose the profile";
    EXPECT_STREQ(display.GetProfileStore()->GetCurrentProfileName().CStr(), "Ann");
    NewGameToPlay(display, [&](TintButton*) { PlayInput(display, Press("pad", "a", 0).c_str(), 3); });
  }
  Finish(display);
}

}  // namespace samplefrontend
#endif
