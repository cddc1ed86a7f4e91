// The sample's interface pack in the running program: its trees bind under
// the widget manager and "--show-panel" brings the test panel up.
#include <gtest/gtest.h>

#include <string>

#include "game/App/Display/RenderDisplay.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/DebugCapture.h"
#include "ui/WidgetManager.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_interface_program_tests {

class ThreadedSampleInterfaceTest : public programtest::SampleGameTest {};

// The program on the sample with "--show-panel TestPanel": the panel and its
// two children are bound under the manager, the panel is shown (its siblings
// stay hidden) and the log says so.
TEST_F(ThreadedSampleInterfaceTest, ShowPanelBringsUpTheSamplesTestPanel) {
  WriteSettings(true);
  WriteSample();
  testsupport::DebugCapture log;
  {
    TPCRenderDisplay display;
    TFrameHarnessOptions options;
    std::string error;
    ASSERT_TRUE(ParseFrameHarnessOptions("--map Sample.vmp --show-panel TestPanel", &options, &error)) << error;
    StartFrameHarness(options, &display);
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] { return display.IsShownPanelUp(); }));
      TintManager* widgets = display.GetWidgetManager();
      ASSERT_NE(widgets, nullptr);
      TintComponent* panel = widgets->FindChild("TestPanel");
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(panel->IsVisible());
      EXPECT_EQ(panel->GetParent(), widgets);
      EXPECT_EQ(panel->GetResourceManager(), widgets->GetBatcher());
      ASSERT_EQ(panel->GetChildCount(), 2);
      EXPECT_STREQ(panel->GetChild(0)->GetName().CStr(), "Button");
      EXPECT_GT(panel->GetChild(0)->GetId(), 0);
      EXPECT_TRUE(log.Contains(kDebugInfo, "Showing the interface panel TestPanel"));
      // Frames with the panel up draw through the manager's passes.
      const int32_t updates = widgets->GetUpdateCount();
      Frame(display);
      EXPECT_GT(widgets->GetUpdateCount(), updates);
      CloseAndShutDown(display);
    }
    StopFrameHarness();
  }
}

}  // namespace sample_interface_program_tests
#endif
