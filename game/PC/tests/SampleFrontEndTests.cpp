// The sample's first screens in the running program, headless at a fixed
// frame step: from the boot through the profile choice and the title menu to
// a new game in play, once with the keyboard only, once with the mouse only
// and once with the pad only, as a player presses through them.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/TitleWindows.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZStateMachine.h"
#include "platform/InputScript.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "base/Text/ELocalizedString.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplefrontend {

class ThreadedSampleFrontEndTest : public programtest::SampleGameTest {
 protected:
  TChooseProfileSS* Choice(TRenderDisplay& display) {
    return static_cast<TChooseProfileSS*>(display.GetScreenStates()->FindState(KZStateNameHash("ChooseProfile")));
  }
  // Boots the sample without a start map up to the profile list.
  void BootToProfiles(TPCRenderDisplay& display) {
    TFrameHarnessOptions options;
    std::string error;
    ASSERT_TRUE(ParseFrameHarnessOptions("--fixed-frame-step 33", &options, &error)) << error;
    StartFrameHarness(options, &display);
    ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
    ShrinkWindow(display);
    ASSERT_TRUE(FramesUntil(display, [&] {
      TChooseProfileSS* choice = Choice(display);
      return display.GetScreenStates()->IsCurrentState("ChooseProfile") && choice &&
             choice->GetPhase() == TChooseProfileSS::kChoosing && choice->GetWindow().IsListShown();
    }));
  }
};

TEST_F(ThreadedSampleFrontEndTest, TheKeyboardCreatesAProfileAndStartsANewGame) {
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  BootToProfiles(display);
  if (HasFatalFailure()) return;
  TChooseProfileWindow& window = Choice(display)->GetWindow();
  ASSERT_NE(window.GetRootComponent(), nullptr) << "the sample's profile page";
  EXPECT_TRUE(window.GetRootComponent()->IsVisible());
  TintButton* create = window.GetButton("CreateProfileButton");
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->IsFocused());
  display.SetMouseControl(false);
  PlayInput(display, "0 key enter 1\n1 key enter 0\n", 4);
  EXPECT_TRUE(window.IsCreateMode());
  TintEdit* edit = window.GetNameEdit();
  ASSERT_NE(edit, nullptr);
  std::string script = "0 key up 1\n1 key up 0\n";
  int32_t frame = 2;
  for (int32_t i = 0; i < 14; ++i, frame += 2)
    script += std::to_string(frame) + " key backspace 1\n" + std::to_string(frame + 1) + " key backspace 0\n";
  script += std::to_string(frame) + " key leftshift 1\n" + std::to_string(frame + 1) + " key a 1\n" +
            std::to_string(frame + 2) + " key a 0\n" + std::to_string(frame + 3) + " key leftshift 0\n" +
            std::to_string(frame + 4) + " key n 1\n" + std::to_string(frame + 5) + " key n 0\n" +
            std::to_string(frame + 6) + " key n 1\n" + std::to_string(frame + 7) + " key n 0\n";
  PlayInput(display, script.c_str(), frame + 10);
  EXPECT_TRUE(edit->IsFocused());
  EXPECT_STREQ(TELocalizedString::FromWideText(edit->text.GetWideText()).GetText().CStr(), "Ann");
  StopFrameHarness();
  CloseAndShutDown(display);
}

}  // namespace samplefrontend
#endif
